// CVekVar value operations: storing, skipping, combining and reading a variable's value in the bound
// interview.
#include "common/CheckText.h"
#include "common/DateItem.h"
#include "common/SpanItem.h"
#include "common/TimeItem.h"
#include "common/VekEval.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Locale.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// Display texts stored by SetMissing and by the two skip kinds of SetSpec.
constexpr char kTextEmpty[] = "[Empty]";
constexpr char kTextSkipped[] = "[Skipped]";

// Spec types of SetSpec.
constexpr int kSpecDK = 1;
constexpr int kSpecRef = 2;
constexpr int kSpecNA = 3;
constexpr int kSpecSkip1 = 4;
constexpr int kSpecSkip2 = 5;

// While a combined variable hands its value down to its parts, the parts must
// not re-combine it from their half-set state.
thread_local int t_iNoCombine = 0;

// Scoped guard: it raises the counter on construction and lowers it on destruction, so early
// returns inside its scope still restore the count.
struct NoCombine
{
    NoCombine() { ++t_iNoCombine; }
    ~NoCombine() { --t_iNoCombine; }
    NoCombine(const NoCombine&) = delete;
    NoCombine& operator=(const NoCombine&) = delete;
};

// The variable's value record; with bCreate a fresh one is made when the slot
// has none (a value never stored, or a block that no longer reads).
CVekValue* ValueOf(const CVekVar* pVar, bool bCreate)
{
    // There is no record when the variable has no bound value set or its index lies beyond the
    // set's size; bCreate cannot help in either case.
    CVekIntData* pValues = pVar->GetValues();
    if (!pValues || pVar->GetIndex() >= pValues->GetSize())
        return nullptr;
    CVekValue* pValue = pValues->GetVarData(pVar->GetIndex());
    if (!pValue && bCreate)
        pValue = pValues->NewVarData(pVar->GetIndex());
    return pValue;
}

// Puts a changed value back into the record; false when nothing changed.
bool Store(const CVekVar* pVar, const CVekValue& value, bool bMarkModified = true)
{
    CVekValue* pValue = ValueOf(pVar, true);
    // An identical record is neither rewritten nor marked modified, so callers may set the same
    // value repeatedly without dirtying the interview.
    if (!pValue || *pValue == value)
        return false;
    *pValue = value;
    pVar->GetValues()->ReplaceAt(pVar->GetIndex(), pValue, false);
    if (bMarkModified)
        pVar->GetValues()->SetModified();
    return true;
}

tagRANGE MakeRange(LONG lMin, LONG lMax, LONG lDiv)
{
    tagRANGE r;
    r.lMin = lMin;
    r.lMax = lMax;
    r.lDiv = lDiv;
    return r;
}

// The locale the variable's dates and times are written in: the version's
// language, or the user's when the version names none.
DWORD LcidOf(const CVekVar* pVar)
{
    const CVekVersDict* pDict = pVar->GetDict();
    // A version LCID of 0, or one the platform does not know, falls back to the user's default
    // locale.
    if (pDict && pDict->GetVersion().dwLCID != 0 && platform::locale::IsKnown(pDict->GetVersion().dwLCID))
        return pDict->GetVersion().dwLCID;
    return platform::locale::kLocaleUserDefault;
}

// The special kind (SetSpec type) a value's flags carry; 0 for none.
int SpecOfFlags(WORD wFlags)
{
    // The flags are tested in a fixed order, so a word carrying several kinds reports the first:
    // DK before Ref, before NA, before the two skip kinds.
    if (wFlags & VAL_DK)
        return kSpecDK;
    if (wFlags & VAL_REF)
        return kSpecRef;
    if (wFlags & VAL_NA)
        return kSpecNA;
    if (wFlags & VAL_SKIP1)
        return kSpecSkip1;
    if (wFlags & VAL_SKIP2)
        return kSpecSkip2;
    return 0;
}

QString LabelOf(const CVekVar* pVar, int nIndex)
{
    // A negative index, used when the variable has no such code, gives an empty label rather than
    // failing.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= pVar->m_Labels.size())
        return QString();
    return pVar->m_Labels[static_cast<std::size_t>(nIndex)];
}

// A skip-value condition holds only when it is true; unknown (and any failure,
// which the evaluator reports as unknown) does not.
bool ConditionHolds(const CExpr& expr, CVekIntData* pValues)
{
    CVekEval eval(&expr, pValues);
    return eval.EvaluateCondition() == LOG_TRUE;
}

// The part variables by their unit (bits 20 to 23 of the part's flag word, the
// units of time spans); parts without distinct units count in order.
std::vector<CVekVar*> PartsByUnit(const CVekVar* pVar, const std::vector<int>& units)
{
    // Example: date parts flagged days, years and months, in that order, are returned as year,
    // month, day.
    std::vector<CVekVar*> parts;
    for (int i = 0; i < pVar->GetPartCount(); ++i)
        parts.push_back(pVar->GetPart(i));
    std::vector<CVekVar*> byUnit(units.size(), nullptr);
    bool bDistinct = true;
    // A null part gives an empty vector, and callers that need exactly three entries treat that as
    // failure.
    for (CVekVar* pPart : parts) {
        if (!pPart)
            return {};
        const int nUnit = CSpanItem::UnitOfFlags(pPart->m_dwFlags);
        bool bFound = false;
        for (std::size_t k = 0; k < units.size(); ++k) {
            // A part whose unit is not requested, or whose unit an earlier part already took,
            // clears bDistinct.
            if (units[k] == nUnit && !byUnit[k]) {
                byUnit[k] = pPart;
                bFound = true;
                break;
            }
        }
        bDistinct = bDistinct && bFound;
    }
    if (bDistinct)
        return byUnit;
    // Fallback by position: the first parts fill the slots in order. With fewer parts than units,
    // the trailing slots stay null and PartValue reads them as unset.
    std::vector<CVekVar*> inOrder(units.size(), nullptr);
    for (std::size_t k = 0; k < units.size() && k < parts.size(); ++k)
        inOrder[k] = parts[k];
    return inOrder;
}

std::optional<CVekNumValue> PartValue(const CVekVar* pPart)
{
    if (!pPart)
        return std::nullopt;
    const CVekValue* pValue = ValueOf(pPart, false);
    // A part with no record, or with no value set, has no value; the combiners then fail or use
    // their defaults.
    if (!pValue || !pValue->IsValueSet())
        return std::nullopt;
    return CVekNumValue(pValue->m_range);
}

// A whole number scaled by 10^nDecimals, written with the locale's decimal separator.
QString DecimalText(LONG lVal, UINT nDecimals, DWORD dwLCID)
{
    // Example: lVal 1234 with 2 decimals pads to "1234" and splits at 2, giving "12.34" with the
    // locale's separator. lVal -5 with 2 decimals pads the absolute value to "005", giving "0.05",
    // then "-0.05".
    if (nDecimals == 0)
        return QString::number(lVal);
    const QString strPoint = platform::locale::ToQLocale(dwLCID).decimalPoint();
    const long long llAbs = std::llabs(static_cast<long long>(lVal));
    QString strDigits
        = QString::number(llAbs).rightJustified(static_cast<int>(nDecimals) + 1, QLatin1Char('0'));
    const int nInt = static_cast<int>(strDigits.size()) - static_cast<int>(nDecimals);
    QString str = strDigits.left(nInt) + strPoint + strDigits.mid(nInt);
    return lVal < 0 ? QLatin1Char('-') + str : str;
}

} // namespace

CVekValue* CVekVar::GetVarData() const
{
    return ValueOf(this, false);
}

void CVekVar::SetValue(
    LONG lMin, LONG lMax, LONG lVal, const QString& strDisp, WORD wFlags, bool bDoSubs, LONG lDiv)
{
    // The old record is copied and only the value fields are replaced, so notes, hits, elapsed
    // time and the prev/next links survive. Of the old flags only VAL_KEPT carries over, VAL_SET
    // is always added, and any other kind flag must come in wFlags.
    CVekValue* pOld = ValueOf(this, true);
    if (!pOld)
        return;
    CVekValue value = *pOld;
    value.m_range = MakeRange(lMin, lMax, lDiv);
    value.m_lData = lVal;
    value.m_strDisp = strDisp;
    value.m_wFlags = static_cast<WORD>(wFlags | (pOld->m_wFlags & (VAL_KEPT | VAL_SET)) | VAL_SET);
    Store(this, value);
    // Parts are touched only when the caller asks with bDoSubs; the combiners pass false so that
    // storing a combined result never writes back into the parts it came from.
    if (!bDoSubs || GetPartCount() == 0)
        return;

    // Setting a part can reach SetSpec, through SetCode for DK/Ref/NA codes, and SetSpec would
    // call CheckCombo and recombine this variable from parts that are only partly updated.
    NoCombine guard;
    if (IsCheckAll()) {
        // The combined display text lists each part's value in part order.
        const QStringList codes = ChecksOfText(strDisp, GetPartCount());
        for (int i = 0; i < GetPartCount(); ++i) {
            CVekVar* pPart = GetPart(i);
            if (!pPart || pPart == this)
                continue;
            bool ok = false;
            // An entry missing from the text, or one that is not a number, counts as unchecked.
            // Example: display "101", three parts, check value 1 and not-check value 0 set the
            // parts to 1, 0, 1.
            const LONG lCode = i < codes.size() ? codes[i].trimmed().toInt(&ok) : 0;
            const LONG lSet
                = ok && lCode == pPart->GetCheckVal() ? pPart->GetCheckVal() : pPart->GetNotCheckVal();
            int nCode = -1;
            // When the chosen value is one of the part's codes, SetCode stores it with its label.
            // Otherwise the number itself becomes the display.
            for (std::size_t k = 0; k < pPart->m_Codes.size(); ++k) {
                if (static_cast<LONG>(pPart->m_Codes[k]) == lSet) {
                    nCode = static_cast<int>(k);
                    break;
                }
            }
            if (nCode >= 0)
                pPart->SetCode(nCode);
            else
                pPart->SetValue(lSet, QString::number(lSet));
        }
        return;
    }
    // For other combined variables only a special kind is handed down, the same one to every part;
    // a plain value is not split into the parts.
    const int nSpec = SpecOfFlags(value.m_wFlags);
    if (nSpec == 0)
        return;
    for (int i = 0; i < GetPartCount(); ++i) {
        CVekVar* pPart = GetPart(i);
        if (pPart && pPart != this)
            pPart->SetSpec(nSpec);
    }
}

void CVekVar::SetValue(LONG lVal, const QString& strDisp, LONG lDiv)
{
    // A single value: the range collapses to the value, no extra flags are passed, and the parts
    // are left alone.
    SetValue(lVal, lVal, lVal, strDisp, 0, false, lDiv);
    // Identifier variables also refresh the site, subject and qualifier strings kept on the value
    // set.
    if (IsID())
        CheckIDs(static_cast<int>(GetIndex()), strDisp);
}

void CVekVar::SetCode(int nIndex)
{
    // An index out of range is ignored. The DK, Ref and NA codes go through SetSpec, so they get
    // their special flags and ranges instead of a plain value.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_Codes.size())
        return;
    if (nIndex == m_indexDK)
        return SetSpec(kSpecDK);
    if (nIndex == m_indexRef)
        return SetSpec(kSpecRef);
    if (nIndex == m_indexNA)
        return SetSpec(kSpecNA);
    SetValue(static_cast<LONG>(m_Codes[static_cast<std::size_t>(nIndex)]), LabelOf(this, nIndex));
}

void CVekVar::SetSpec(int nType)
{
    CVekValue* pOld = ValueOf(this, true);
    if (!pOld)
        return;
    // Each special kind replaces the flags whole with VAL_KEPT, VAL_SET and its kind flag. The
    // default case only resets the range to the variable's whole range and keeps the stored number
    // and display.
    CVekValue value = *pOld;
    switch (nType) {
    case kSpecDK:
        value.m_range = MakeRange(m_lMinDK, m_lMaxDK, 1);
        value.m_lData = m_iCodeDK;
        value.m_strDisp = LabelOf(this, m_indexDK);
        value.m_wFlags = VAL_KEPT | VAL_SET | VAL_DK;
        break;
    case kSpecRef:
        value.m_range = MakeRange(m_lMinRef, m_lMaxRef, 1);
        value.m_lData = m_iCodeRef;
        value.m_strDisp = LabelOf(this, m_indexRef);
        value.m_wFlags = VAL_KEPT | VAL_SET | VAL_REF;
        break;
    case kSpecNA:
        value.m_range = MakeRange(m_lMinNA, m_lMaxNA, 1);
        value.m_lData = m_iCodeNA;
        value.m_strDisp = LabelOf(this, m_indexNA);
        value.m_wFlags = VAL_KEPT | VAL_SET | VAL_NA;
        break;
    case kSpecSkip1:
    case kSpecSkip2:
        // The skip range comes from SkipVal, which may evaluate skip conditions against the bound
        // values.
        value.m_range = SkipVal();
        value.m_lData = nType == kSpecSkip1 ? m_lSkip1 : m_lSkip2;
        value.m_strDisp = QString::fromLatin1(kTextSkipped);
        value.m_wFlags = VAL_KEPT | VAL_SET | (nType == kSpecSkip1 ? VAL_SKIP1 : VAL_SKIP2);
        break;
    default:
        value.m_range = MakeRange(GetMinValue(), GetMaxValue(true), 1);
        value.m_wFlags = VAL_KEPT | VAL_SET;
        break;
    }
    Store(this, value);
    // Only a part of a combination (m_iCombo >= 0) tries to recombine, and not while a guard is
    // active.
    if (m_iCombo >= 0 && t_iNoCombine == 0)
        CheckCombo();
}

void CVekVar::SetDK()
{
    SetSpec(kSpecDK);
}

void CVekVar::SetRef()
{
    SetSpec(kSpecRef);
}

void CVekVar::SetNA()
{
    SetSpec(kSpecNA);
}

void CVekVar::SetMissing()
{
    // The flags become VAL_MISSING alone, which clears VAL_KEPT and VAL_SET. If the record was
    // already missing, it is rewritten without marking the interview modified.
    CVekValue* pOld = ValueOf(this, true);
    if (!pOld)
        return;
    const bool bWasMissing = pOld->IsMissing();
    CVekValue value = *pOld;
    value.m_range = MakeRange(GetMinValue(), GetMaxValue(true), 1);
    value.m_lData = 0;
    value.m_strDisp = QString::fromLatin1(kTextEmpty);
    value.m_wFlags = VAL_MISSING;
    Store(this, value, !bWasMissing);
}

void CVekVar::SkipVar(bool bAltCode)
{
    SetSpec(bAltCode ? kSpecSkip2 : kSpecSkip1);
}

tagRANGE CVekVar::SkipVal()
{
    // Without conditions, no choice bit gives the whole range, and exactly one bit gives that
    // choice's range. For example, the min choice gives the single value GetMinValue().
    const tagRANGE whole = MakeRange(GetMinValue(), GetMaxValue(true), 1);
    const DWORD dwChoice = m_dwFlags & VARFLAG_SKIP_MASK;
    auto rangeOf = [&](DWORD dwBit) -> tagRANGE {
        switch (dwBit) {
        case VARFLAG_SKIP_MIN:
            return MakeRange(whole.lMin, whole.lMin, 1);
        case VARFLAG_SKIP_MAX:
            return MakeRange(whole.lMax, whole.lMax, 1);
        case VARFLAG_SKIP_DK:
            return MakeRange(m_lMinDK, m_lMaxDK, 1);
        case VARFLAG_SKIP_REF:
            return MakeRange(m_lMinRef, m_lMaxRef, 1);
        case VARFLAG_SKIP_NA:
            return MakeRange(m_lMinNA, m_lMaxNA, 1);
        default:
            return whole;
        }
    };
    if ((m_dwFlags & VARFLAG_SKIP_CONDITIONAL) == 0) {
        if (dwChoice == 0)
            return whole;
        // Subtracting 1 clears the lowest set bit, so a nonzero result means two or more choice
        // bits are set, and the range collapses to the single value 0.
        if ((dwChoice & (dwChoice - 1)) != 0)
            return MakeRange(0, 0, 1); // more than one choice without conditions
        return rangeOf(dwChoice);
    }
    // Conditional: the first choice whose condition holds; else the first choice
    // without a condition (0x100 to 0x1000); else the whole range.
    for (int k = 0; k < VAR_SKIP_EXPRS; ++k) {
        const DWORD dwBit = VARFLAG_SKIP_MIN << k;
        const CExpr& expr = m_SkipExpr[static_cast<std::size_t>(k)];
        if ((dwChoice & dwBit) && !expr.m_Tokens.isEmpty() && ConditionHolds(expr, m_pValues))
            return rangeOf(dwBit);
    }
    // Second pass: the lowest chosen bit with no condition wins. This pass stops one short of
    // VAR_SKIP_EXPRS, so the last choice is never taken here.
    for (int k = 0; k < VAR_SKIP_EXPRS - 1; ++k) {
        const DWORD dwBit = VARFLAG_SKIP_MIN << k;
        if ((dwChoice & dwBit) && m_SkipExpr[static_cast<std::size_t>(k)].m_Tokens.isEmpty())
            return rangeOf(dwBit);
    }
    return whole;
}

void CVekVar::SetString(const QString& strDisp)
{
    // Strings store 0 as their number and keep the text only as the display.
    SetValue(0, strDisp);
}

void CVekVar::SetDate()
{
    const QDate today = Now().date();
    CDateItem date;
    // If CDateItem rejects today's date, nothing is stored.
    if (date.SetDate(today.year(), today.month(), today.day()))
        SetValue(date.GetDate(), date.GetString(LcidOf(this)));
}

bool CVekVar::SetDate(const QString& strDate)
{
    CDateItem date;
    // A two-digit year is read in the current century.
    const int nCentury = Now().date().year() / 100 * 100;
    if (!date.SetDate(strDate, nCentury) || !date.IsValid())
        return false;
    SetValue(date.GetDate(), date.GetString(LcidOf(this)));
    return true;
}

void CVekVar::SetTime()
{
    const QTime now = Now().time();
    CTimeItem time;
    if (time.SetTime(now.hour(), now.minute(), now.second()))
        SetValue(time.GetTime(), time.GetString(LcidOf(this)));
}

bool CVekVar::SetTime(const QString& strTime)
{
    // Hours and minutes, seconds optional, separated by colons.
    const QStringList parts = strTime.trimmed().split(QLatin1Char(':'));
    // "9:05" gives 9, 5 and 0, and "9:05:30" gives all three numbers. "9" and "1:2:3:4" are
    // rejected, as is any piece that does not parse as a whole number; CTimeItem then judges the
    // ranges.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int n[3] = { 0, 0, 0 };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    CTimeItem time;
    if (!time.SetTime(n[0], n[1], n[2]) || !time.IsValid())
        return false;
    SetValue(time.GetTime(), time.GetString(LcidOf(this)));
    return true;
}

void CVekVar::SetElapsed(DWORD dwElapsed, const QString& strUnits)
{
    // Example: 90 with units "minutes" stores 90 with the display "90 minutes".
    SetValue(static_cast<LONG>(dwElapsed), QStringLiteral("%1 %2").arg(dwElapsed).arg(strUnits));
}

void CVekVar::SetLang()
{
    SetLang(VekValueHooks::Instance().CurrentLanguage());
}

void CVekVar::SetLang(const QString& strLang)
{
    SetString(strLang);
}

void CVekVar::SetNotes(const QString& strNotes)
{
    CVekValue* pOld = ValueOf(this, true);
    // Identical notes return before a copy is made, so nothing is stored or marked.
    if (!pOld || pOld->m_strNotes == strNotes)
        return;
    CVekValue value = *pOld;
    value.m_strNotes = strNotes;
    Store(this, value);
}

void CVekVar::SetAltered(bool bAltered)
{
    CVekValue* pOld = ValueOf(this, true);
    if (!pOld)
        return;
    CVekValue value = *pOld;
    if (bAltered)
        value.m_wFlags |= VAL_ALTERED;
    else
        value.m_wFlags &= static_cast<WORD>(~VAL_ALTERED);
    Store(this, value);
}

void CVekVar::SetAutoChange()
{
    // No record is created here. An existing record is handed back to the value set unchanged and
    // the interview is marked modified even though no field differs.
    CVekValue* pValue = ValueOf(this, false);
    if (!pValue)
        return;
    m_pValues->ReplaceAt(GetIndex(), pValue, false);
    m_pValues->SetModified();
}

void CVekVar::Hit(DWORD dwStartTime)
{
    CVekValue* pOld = ValueOf(this, true);
    if (!pOld)
        return;
    CVekValue value = *pOld;
    // Each call counts one more hit and adds the ticks since dwStartTime to the accumulated
    // elapsed time.
    ++value.m_nHits;
    value.m_dwElapsed += VekValueHooks::Instance().TickCount() - dwStartTime;
    Store(this, value);
}

void CVekVar::SetPrev(int nPrev)
{
    CVekValue* pOld = ValueOf(this, true);
    if (!pOld)
        return;
    CVekValue value = *pOld;
    value.m_nPrev = nPrev;
    Store(this, value);
}

int CVekVar::GetPrev() const
{
    const CVekValue* pValue = GetVarData();
    // -1 stands for "no link" when there is no record; GetNext does the same.
    return pValue ? pValue->m_nPrev : -1;
}

void CVekVar::SetNext(int nNext)
{
    CVekValue* pOld = ValueOf(this, true);
    if (!pOld)
        return;
    CVekValue value = *pOld;
    value.m_nNext = nNext;
    Store(this, value);
}

int CVekVar::GetNext() const
{
    const CVekValue* pValue = GetVarData();
    return pValue ? pValue->m_nNext : -1;
}

void CVekVar::SetPart(int nPart, LONG lVal, const QString& strDisp, bool bCombine)
{
    CVekVar* pPart = GetPart(nPart);
    if (!pPart || pPart == this)
        return;
    {
        // The part is set under a guard so it does not combine on its own. The explicit CheckCombo
        // after the block then combines once, unless an outer guard is still active.
        NoCombine guard;
        pPart->SetValue(lVal, strDisp);
    }
    if (bCombine)
        pPart->CheckCombo();
}

LONG CVekVar::GetValue() const
{
    const CVekValue* pValue = GetVarData();
    return pValue ? pValue->m_lData : 0;
}

double CVekVar::GetBottom() const
{
    const CVekValue* pValue = GetVarData();
    // A record whose divisor is 0, such as one never given a range, reads as 0.0 instead of being
    // turned into a CVekNumValue. GetTop, GetRangeMin and GetRangeMax do the same.
    return pValue && pValue->m_range.lDiv != 0 ? CVekNumValue(pValue->m_range).Bottom() : 0.0;
}

double CVekVar::GetTop() const
{
    const CVekValue* pValue = GetVarData();
    return pValue && pValue->m_range.lDiv != 0 ? CVekNumValue(pValue->m_range).Top() : 0.0;
}

QString CVekVar::GetDisp() const
{
    const CVekValue* pValue = GetVarData();
    return pValue ? pValue->m_strDisp : QString();
}

QString CVekVar::GetNumString() const
{
    // The stored whole number as it is, without applying the range's divisor.
    return QString::number(GetValue());
}

QString CVekVar::GetRangeMin() const
{
    const CVekValue* pValue = GetVarData();
    return pValue && pValue->m_range.lDiv != 0 ? CVekNumValue(pValue->m_range).MinString() : QString();
}

QString CVekVar::GetRangeMax() const
{
    const CVekValue* pValue = GetVarData();
    return pValue && pValue->m_range.lDiv != 0 ? CVekNumValue(pValue->m_range).MaxString() : QString();
}

WORD CVekVar::GetFlags() const
{
    const CVekValue* pValue = GetVarData();
    return pValue ? pValue->m_wFlags : 0;
}

QString CVekVar::GetNotes() const
{
    const CVekValue* pValue = GetVarData();
    return pValue ? pValue->m_strNotes : QString();
}

DWORD CVekVar::GetElapsedTime() const
{
    const CVekValue* pValue = GetVarData();
    return pValue ? pValue->m_dwElapsed : 0;
}

bool CVekVar::HasValues() const
{
    return GetVarData() != nullptr;
}

bool CVekVar::IsValueSet() const
{
    const CVekValue* pValue = GetVarData();
    return pValue && pValue->IsValueSet();
}

bool CVekVar::IsSpecial() const
{
    const CVekValue* pValue = GetVarData();
    return pValue && pValue->IsSpecial();
}

bool CVekVar::IsMissing() const
{
    const CVekValue* pValue = GetVarData();
    return pValue && pValue->IsMissing();
}

bool CVekVar::IsEmpty() const
{
    const CVekValue* pValue = GetVarData();
    // Unlike the other tests here, a variable with no record counts as empty.
    return !pValue || pValue->IsEmpty();
}

bool CVekVar::IsNumber() const
{
    const CVekValue* pValue = GetVarData();
    return pValue && pValue->IsNumber();
}

bool CVekVar::IsSkipped() const
{
    const CVekValue* pValue = GetVarData();
    return pValue && pValue->IsSkipped();
}

bool CVekVar::IsPartialSkips() const
{
    // Null parts, and a part that is this variable itself, are not counted. Example: 1 skipped
    // part out of 3 gives true, while 0 or 3 skipped give false.
    int nSkipped = 0;
    int nParts = 0;
    for (int i = 0; i < GetPartCount(); ++i) {
        const CVekVar* pPart = GetPart(i);
        if (!pPart || pPart == this)
            continue;
        ++nParts;
        if (pPart->IsSkipped())
            ++nSkipped;
    }
    return nSkipped > 0 && nSkipped < nParts;
}

int CVekVar::GetCodeIndex() const
{
    const CVekValue* pValue = GetVarData();
    // Only a single value can match a code; a range, as stored for a date given only to the month,
    // gives -1.
    if (!pValue || pValue->m_range.lMin != pValue->m_range.lMax)
        return -1;
    for (std::size_t k = 0; k < m_Codes.size(); ++k) {
        if (static_cast<LONG>(m_Codes[k]) == pValue->m_lData)
            return static_cast<int>(k);
    }
    return -1;
}

void CVekVar::CheckCombo()
{
    if (t_iNoCombine > 0)
        return;
    CVekVar* pCombo = GetCombo();
    // Combining waits until every part of the combination holds a set value; a null part, or one
    // that is the combination itself, also blocks it.
    if (!pCombo || pCombo == this || !pCombo->IsComboComplete())
        return;
    // Ranking and check-all combinations build a digit list; all others combine the parts as a
    // date, time or span, with date defaults applied.
    if (pCombo->IsRanking())
        pCombo->CombineRanks();
    else if (pCombo->IsCheckAll())
        pCombo->CombineChecks();
    else
        pCombo->CombineParts(true);
}

bool CVekVar::IsComboComplete() const
{
    // A variable with no parts is never complete, so it cannot be combined.
    if (GetPartCount() == 0)
        return false;
    for (int i = 0; i < GetPartCount(); ++i) {
        const CVekVar* pPart = GetPart(i);
        if (!pPart || pPart == this || !pPart->IsValueSet())
            return false;
    }
    return true;
}

void CVekVar::CombineChecks()
{
    std::vector<LONG> values;
    LONG lChecked = 0;
    // The value counts the parts whose value equals their check value. Example: parts 1, 0, 1 with
    // check value 1 give the value 2 and the display "101".
    for (int i = 0; i < GetPartCount(); ++i) {
        const CVekVar* pPart = GetPart(i);
        if (!pPart || pPart == this)
            continue;
        values.push_back(pPart->GetValue());
        if (pPart->GetValue() == pPart->GetCheckVal())
            ++lChecked;
    }
    SetValue(lChecked, lChecked, lChecked, ChecksText(values), 0, false);
}

QString ChecksText(const std::vector<LONG>& values)
{
    // The interview screen records one digit per answer, so every program writes a group that way and its
    // column holds one form whichever program took the interview.
    const bool bDigits
        = std::all_of(values.begin(), values.end(), [](LONG lVal) { return lVal >= 0 && lVal <= 9; });
    QString out;
    for (const LONG lVal : values) {
        if (!bDigits && !out.isEmpty())
            out += QLatin1Char(',');
        out += QString::number(lVal);
    }
    return out;
}

QStringList ChecksOfText(const QString& strText, int nParts)
{
    // Text with a comma, or whose length differs from the part count, is split at commas.
    // Otherwise each character is one entry. Example: "101" with 3 parts gives "1", "0", "1"; "10"
    // with 3 parts gives the single entry "10".
    if (strText.contains(QLatin1Char(',')) || strText.size() != nParts)
        return strText.split(QLatin1Char(','));
    QStringList out;
    for (const QChar c : strText)
        out.append(QString(c));
    return out;
}

void CVekVar::CombineRanks()
{
    QStringList values;
    LONG lRanked = 0;
    // The value counts the parts with a positive rank. Example: ranks 2, 0, 1 give the value 2 and
    // the display "2,0,1".
    for (int i = 0; i < GetPartCount(); ++i) {
        const CVekVar* pPart = GetPart(i);
        if (!pPart || pPart == this)
            continue;
        values.append(pPart->GetNumString());
        if (pPart->GetValue() > 0)
            ++lRanked;
    }
    SetValue(lRanked, lRanked, lRanked, values.join(QLatin1Char(',')), 0, false);
}

bool CVekVar::CombineParts(bool bFixDate)
{
    // A special answer in a part is the answer of the whole.
    for (int i = 0; i < GetPartCount(); ++i) {
        const CVekVar* pPart = GetPart(i);
        if (!pPart || pPart == this)
            return false;
        if (pPart->IsMissing()) {
            SetMissing();
            return true;
        }
        if (const int nSpec = SpecOfFlags(pPart->GetFlags())) {
            SetSpec(nSpec);
            return true;
        }
    }
    if (IsDate())
        return CombineDate(bFixDate);
    if (IsTime())
        return CombineTime();
    return CombineSpan();
}

bool CVekVar::CombineDate(bool bFixDate)
{
    const std::vector<CVekVar*> parts
        = PartsByUnit(this, { CSpanItem::kYears, CSpanItem::kMonths, CSpanItem::kDays });
    // A year and a month must both be set; the day may be unset, and the two-argument SetDate is
    // then used.
    if (parts.size() != 3)
        return false;
    const auto vYear = PartValue(parts[0]);
    const auto vMonth = PartValue(parts[1]);
    const auto vDay = PartValue(parts[2]);
    if (!vYear || !vMonth)
        return false;
    CDateItem date;
    // The defaults stand in for parts answered as a range.
    if (bFixDate) {
        if (m_iDefMonth > 0)
            date.SetDefaultMonth(m_iDefMonth);
        if (m_iDefDay > 0)
            date.SetDefaultDay(m_iDefDay);
    }
    const bool ok = vDay ? date.SetDate(*vYear, *vMonth, *vDay) : date.SetDate(*vYear, *vMonth);
    if (!ok || !date.IsValid())
        return false;
    // A date given as a range stores its low and high bounds, with GetDate() as the number; a full
    // date stores one value three times.
    const LONG lLow = date.IsRange() ? date.GetDateLow() : date.GetDate();
    const LONG lHigh = date.IsRange() ? date.GetDateHigh() : date.GetDate();
    SetValue(lLow, lHigh, date.GetDate(), date.GetString(LcidOf(this)), 0, false);
    return true;
}

bool CVekVar::CombineTime()
{
    const std::vector<CVekVar*> parts
        = PartsByUnit(this, { CSpanItem::kHours, CSpanItem::kMinutes, CSpanItem::kSeconds });
    if (parts.size() != 3)
        return false;
    const auto vHour = PartValue(parts[0]);
    const auto vMinute = PartValue(parts[1]);
    const auto vSecond = PartValue(parts[2]);
    if (!vHour || !vMinute)
        return false;
    CTimeItem time;
    // For a time the two defaults are the minute and the second.
    if (m_iDefMonth >= 0)
        time.SetDefaultMinute(m_iDefMonth);
    if (m_iDefDay >= 0)
        time.SetDefaultSecond(m_iDefDay);
    const bool ok = vSecond ? time.SetTime(*vHour, *vMinute, *vSecond) : time.SetTime(*vHour, *vMinute);
    if (!ok || !time.IsValid())
        return false;
    const LONG lLow = time.IsRange() ? time.GetTimeLow() : time.GetTime();
    const LONG lHigh = time.IsRange() ? time.GetTimeHigh() : time.GetTime();
    SetValue(lLow, lHigh, time.GetTime(), time.GetString(LcidOf(this)), 0, false);
    return true;
}

bool CVekVar::CombineSpan()
{
    CSpanItem span;
    if (m_pDict) {
        const auto& u = m_pDict->m_strUnits;
        span.SetUnitNames(u[UNIT_YEARS], u[UNIT_MONTHS], u[UNIT_WEEKS], u[UNIT_DAYS], u[UNIT_HOURS],
            u[UNIT_MINUTES], u[UNIT_SECONDS]);
    }
    int nParts = 0;
    // nLongest starts at the unit count and drops to the smallest unit number among the parts.
    int nLongest = CSpanItem::kUnitCount;
    for (int i = 0; i < GetPartCount(); ++i) {
        const CVekVar* pPart = GetPart(i);
        const auto v = PartValue(pPart);
        // Any part without a set value, or any part CSpanItem refuses, fails the whole span and
        // leaves the variable unchanged.
        if (!v || pPart == this)
            return false;
        if (!span.SetPart(pPart->m_dwFlags, *v))
            return false;
        nLongest = std::min(nLongest, CSpanItem::UnitOfFlags(pPart->m_dwFlags));
        ++nParts;
    }
    // The count is in the variable's own unit, the one its range is given in,
    // when that lies among the parts' units; else in the smallest part's.
    const int nUnit = CSpanItem::UnitOfFlags(m_dwFlags);
    if (nParts > 0 && nUnit >= nLongest && nUnit <= span.GetSmallestUnit())
        span.SetResultUnit(nUnit);
    if (nParts == 0 || !span.CombineParts(true))
        return false;
    const tagRANGE& r = span.GetRange();
    // The stored range carries the span's divisor, so the Bottom and Top readings scale by it.
    SetValue(r.lMin, r.lMax, span.GetCount(), span.GetString(), 0, false, r.lDiv);
    return true;
}

void CVekVar::CheckIDs(int iIndex, const QString& strVal)
{
    if (!m_pValues || !m_pDict || iIndex < 0)
        return;
    // The site and subject strings copy strVal directly when this index is the dictionary's site
    // or subject variable.
    if (iIndex == m_pDict->m_iSiteID)
        m_pValues->m_strSiteID = strVal;
    if (iIndex == m_pDict->m_iSubjectID)
        m_pValues->m_strSubjectID = strVal;
    bool bQual = false;
    for (UINT nQual : m_pDict->m_QualIDs)
        bQual = bQual || nQual == static_cast<UINT>(iIndex);
    // The qualifier string is rebuilt only when this index is one of the qualifier variables.
    if (!bQual)
        return;
    QStringList parts;
    for (UINT nQual : m_pDict->m_QualIDs) {
        QString str;
        if (nQual == static_cast<UINT>(iIndex)) {
            str = strVal;
        } else if (nQual < m_pValues->GetSize()) {
            const CVekValue* pValue = m_pValues->GetVarData(nQual);
            if (pValue && pValue->IsValueSet())
                str = pValue->m_strDisp;
        }
        parts.append(str.isEmpty() ? QString::fromLatin1(TEXT_ID_UNKNOWN) : str);
    }
    m_pValues->m_strQualIDs = parts.join(QStringLiteral(", "));
}

bool CVekVar::TransferResponse(const IVekSavedResponse* pFromResponse, DWORD dwLCID)
{
    if (!pFromResponse || !m_pValues)
        return false;
    const WORD wFlags = pFromResponse->GetFlags();
    // Skip flags are masked off, so a saved skip is not taken over as a skip; only DK, Ref and NA
    // carry over as special answers.
    if (const int nSpec = SpecOfFlags(wFlags & (VAL_DK | VAL_REF | VAL_NA))) {
        SetSpec(nSpec);
        return true;
    }
    if (wFlags & VAL_MISSING) {
        SetMissing();
        return true;
    }
    if (GetPartCount() > 0 && pFromResponse->GetPartCount() > 0) {
        const int nParts = std::min(GetPartCount(), pFromResponse->GetPartCount());
        // Only the last part asks to combine, so the combination forms once after all copied parts
        // are set. Parts beyond the shorter of the two counts are not touched.
        for (int i = 0; i < nParts; ++i)
            SetPart(i, pFromResponse->GetPartValue(i), pFromResponse->GetPartDisp(i), i == nParts - 1);
        return true;
    }
    // A variable that is neither numeric nor flagged numeric takes the saved display text as a
    // string.
    if (!IsNumeric() && (m_dwFlags & VARFLAG_NUMERIC) == 0) {
        SetString(pFromResponse->GetDisp());
        return true;
    }
    const LONG lMin = pFromResponse->GetMin();
    const LONG lMax = pFromResponse->GetMax();
    // A saved range with its bounds reversed is refused.
    if (lMin > lMax)
        return false;
    // A coded variable accepts only a single saved value equal to one of its codes. A range, or a
    // value matching no code, returns false without storing.
    if (!m_Codes.empty() && !IsDate() && !IsTime()) {
        for (std::size_t k = 0; k < m_Codes.size(); ++k) {
            if (lMin == lMax && static_cast<LONG>(m_Codes[k]) == lMin) {
                SetCode(static_cast<int>(k));
                return true;
            }
        }
        return false;
    }
    // The carried bounds are whole numbers at this variable's decimal places.
    const UINT nDecimals = std::min<UINT>(m_nDecimals, 9);
    // Example: 2 decimals give a divisor of 100. With a range of 0 to 100, the accepted bounds are
    // 0 to 10000, and a saved 1234 displays as "12.34".
    long long llDiv = 1;
    for (UINT i = 0; i < nDecimals; ++i)
        llDiv *= 10;
    if (static_cast<long long>(lMin) < static_cast<long long>(GetMinValue()) * llDiv
        || static_cast<long long>(lMax) > static_cast<long long>(GetMaxValue(true)) * llDiv)
        return false;
    // A saved range keeps the saved display text; only a single value is rewritten in the given
    // locale.
    const QString strDisp = lMin == lMax ? DecimalText(lMin, nDecimals, dwLCID) : pFromResponse->GetDisp();
    SetValue(lMin, lMax, lMin, strDisp, 0, false, static_cast<LONG>(llDiv));
    if (IsID())
        CheckIDs(static_cast<int>(GetIndex()), strDisp);
    return true;
}

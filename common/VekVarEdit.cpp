// CVekVar editing members: copying a definition, data-entry and log texts, and checking typed text.
#include "common/CheckText.h"
#include "common/DateItem.h"
#include "common/SpanItem.h"
#include "common/TimeItem.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekValueSnapshot.h"
#include "common/VekVersDict.h"
#include "platform/Locale.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr char kTextBlank[] = "[BLANK]";

// Special codes of the allowed range of a date or time.
constexpr LONG kLimitToday = 0x7FFFFFFC;
constexpr LONG kLimitNow = 0x7FFFFFFD;
constexpr LONG kLimitZero = 0x7FFFFFFE;

constexpr int kMaxDigits = 9;
constexpr qint64 kLongMax = 0x7FFFFFFF;

// What a check of the variable's own text gives: the status, and whether a
// value was stored (a forced one, or an accepted one).
struct Outcome
{
    int nStatus = VALSTATUS_OK;
    bool bStored = false;
};

bool IsUnknownPart(const QString& str)
{
    return str == QLatin1String("?") || str == QLatin1String("??");
}

// A run of at most nMax digits; false for anything else.
bool ReadDigits(const QString& str, int nMax, LONG& lVal)
{
    if (str.isEmpty() || str.size() > nMax)
        return false;
    qint64 n = 0;
    for (QChar ch : str) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        n = n * 10 + (ch.unicode() - '0');
    }
    lVal = static_cast<LONG>(n);
    return true;
}

DWORD LcidOf(const CVekVar* pVar)
{
    const CVekVersDict* pDict = pVar->GetDict();
    if (pDict && pDict->GetVersion().dwLCID != 0 && platform::locale::IsKnown(pDict->GetVersion().dwLCID))
        return pDict->GetVersion().dwLCID;
    return platform::locale::kLocaleUserDefault;
}


// A status that still leaves a value to store when forced.
bool IsStorable(int nStatus)
{
    return nStatus != VALSTATUS_NOT_NUMERIC && nStatus != VALSTATUS_NOT_POSITIVE
        && nStatus != VALSTATUS_FORMAT;
}

// Whether the variable's answers are its codes. A number keeps its special
// codes in its code list too, yet its answers stay numbers, with the sign and
// the decimals it allows.
bool IsCodeVar(const CVekVar* pVar)
{
    if (pVar->m_Codes.empty() || pVar->IsDate() || pVar->IsTime() || pVar->GetPartCount() != 0)
        return false;
    for (std::size_t k = 0; k < pVar->m_Codes.size(); ++k) {
        const int n = static_cast<int>(k);
        if (n != pVar->m_indexDK && n != pVar->m_indexRef && n != pVar->m_indexNA)
            return true;
    }
    return false;
}

bool IsNumberVar(const CVekVar* pVar)
{
    if (pVar->m_dwFlags & VARFLAG_TEXT)
        return false;
    return (pVar->m_dwFlags & VARFLAG_NUMERIC) != 0 || pVar->IsNumeric() || pVar->IsRanking()
        || pVar->IsCheckAll() || !pVar->m_Codes.empty();
}

// ---- Numbers and codes ----

// A whole number typed for one of the variable's special answers: the code
// designated don't know, refused or not applicable, or, outside the allowed
// range, a skip value. Stores that answer and says so.
bool StoreSpecialCode(CVekVar* pVar, LONG lCode, bool bInRange)
{
    auto codeAt = [pVar](int nIndex) -> std::optional<LONG> {
        if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= pVar->m_Codes.size())
            return std::nullopt;
        return static_cast<LONG>(pVar->m_Codes[static_cast<std::size_t>(nIndex)]);
    };
    auto isSpecial
        = [&](int iCode, int nIndex) { return (iCode >= 0 && lCode == iCode) || codeAt(nIndex) == lCode; };
    if (isSpecial(pVar->m_iCodeDK, pVar->m_indexDK))
        pVar->SetDK();
    else if (isSpecial(pVar->m_iCodeRef, pVar->m_indexRef))
        pVar->SetRef();
    else if (isSpecial(pVar->m_iCodeNA, pVar->m_indexNA))
        pVar->SetNA();
    else if (!bInRange && pVar->m_lSkip1 >= 0 && lCode == pVar->m_lSkip1)
        pVar->SetSpec(4);
    else if (!bInRange && pVar->m_lSkip2 >= 0 && lCode == pVar->m_lSkip2)
        pVar->SetSpec(5);
    else
        return false;
    return true;
}

// A code: digits only, at most nine.
Outcome CheckCode(CVekVar* pVar, const QString& strText, bool bForce)
{
    Outcome out;
    bool bMinus = false, bPoint = false, bOther = false;
    for (QChar ch : strText) {
        if (ch.isDigit() && ch.unicode() < 128)
            continue;
        if (ch == QLatin1Char('-'))
            bMinus = true;
        else if (ch == QLatin1Char('.') || ch == QLatin1Char(','))
            bPoint = true;
        else
            bOther = true;
    }
    if (bOther) {
        out.nStatus = VALSTATUS_NOT_NUMERIC;
        return out;
    }
    if (bMinus) {
        out.nStatus = VALSTATUS_NOT_POSITIVE;
        return out;
    }
    if (bPoint) {
        out.nStatus = VALSTATUS_NOT_INTEGER;
        return out;
    }
    LONG lCode = 0;
    if (!ReadDigits(strText, kMaxDigits, lCode)) {
        out.nStatus = VALSTATUS_FORMAT;
        return out;
    }
    const bool bInRange = lCode >= pVar->GetMinValue() && lCode <= pVar->GetMaxValue();
    if (StoreSpecialCode(pVar, lCode, bInRange)) {
        out.bStored = true;
        return out;
    }

    int nIndex = -1;
    for (std::size_t k = 0; k < pVar->m_Codes.size(); ++k) {
        if (static_cast<LONG>(pVar->m_Codes[k]) == lCode) {
            nIndex = static_cast<int>(k);
            break;
        }
    }
    if (!bInRange)
        out.nStatus = VALSTATUS_RANGE;
    else if (pVar->m_nAutoKind == 3 && nIndex < 0)
        out.nStatus = VALSTATUS_NOT_CODE;
    if (out.nStatus != VALSTATUS_OK && !bForce)
        return out;
    const QString strDisp = nIndex >= 0 && static_cast<std::size_t>(nIndex) < pVar->m_Labels.size()
        ? pVar->m_Labels[static_cast<std::size_t>(nIndex)]
        : QString::number(lCode);
    pVar->SetValue(lCode, strDisp);
    out.bStored = true;
    return out;
}

// A number: sign in front only, at most nine digits before and the variable's
// decimals after the point. bDE takes the data-entry characters, with "." as
// the point; otherwise the version locale's point, the other of "." and ","
// being a grouping mark.
Outcome CheckNumber(CVekVar* pVar, const QString& strText, bool bForce, bool bDE)
{
    Outcome out;
    QChar point = QLatin1Char('.');
    QChar grouping = QChar();
    if (!bDE) {
        const QString strPoint = platform::locale::ToQLocale(LcidOf(pVar)).decimalPoint();
        if (strPoint == QLatin1String(","))
            point = QLatin1Char(',');
        grouping = point == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    }
    bool bNegative = false;
    bool bPoint = false;
    QString strInt, strFrac;
    // The display text is what was typed, without blanks; data entry also drops a
    // plus sign, since its fields hold only what a data file's column can.
    QString strDisp;
    qsizetype nKept = 0;
    for (QChar ch : strText) {
        if (ch.isSpace())
            continue;
        const bool bFirst = nKept++ == 0;
        if (!bDE || ch != QLatin1Char('+'))
            strDisp.append(ch);
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            (bPoint ? strFrac : strInt).append(ch);
        } else if (ch == QLatin1Char('+') || ch == QLatin1Char('-')) {
            if (!bFirst) {
                out.nStatus = VALSTATUS_FORMAT;
                return out;
            }
            bNegative = ch == QLatin1Char('-');
        } else if (ch == point) {
            if (bPoint) {
                out.nStatus = VALSTATUS_FORMAT;
                return out;
            }
            bPoint = true;
        } else if (!grouping.isNull() && ch == grouping && !bPoint) {
            continue;
        } else {
            out.nStatus = VALSTATUS_FORMAT;
            return out;
        }
    }
    while (strInt.size() > 1 && strInt.front() == QLatin1Char('0'))
        strInt.remove(0, 1);
    if (strInt.isEmpty() && strFrac.isEmpty()) {
        out.nStatus = VALSTATUS_FORMAT;
        return out;
    }
    if (strInt.size() > kMaxDigits) {
        out.nStatus = VALSTATUS_FORMAT;
        return out;
    }
    const qsizetype nDecimals = std::min<qsizetype>(pVar->m_nDecimals, kMaxDigits);
    if (!strFrac.isEmpty() && nDecimals == 0)
        out.nStatus = VALSTATUS_NOT_INTEGER;
    else if (strFrac.size() > nDecimals)
        out.nStatus = VALSTATUS_DECIMALS;
    // Even a forced value must fit a stored bound.
    if (strFrac.size() > kMaxDigits) {
        out.nStatus = VALSTATUS_DECIMALS;
        return out;
    }

    qint64 llDiv = 1;
    qint64 llVal = 0;
    for (QChar ch : strInt)
        llVal = llVal * 10 + (ch.unicode() - '0');
    for (QChar ch : strFrac) {
        llVal = llVal * 10 + (ch.unicode() - '0');
        llDiv *= 10;
    }
    if (bNegative)
        llVal = -llVal;
    const qint64 llMin = static_cast<qint64>(pVar->GetMinValue()) * llDiv;
    const LONG lMax = pVar->GetMaxValue();
    const qint64 llMax = lMax == VARLIMIT_NONE ? kLongMax : static_cast<qint64>(lMax) * llDiv;
    const bool bFits = llVal >= -kLongMax && llVal <= kLongMax;
    const bool bInRange = bFits && llVal >= llMin && llVal <= llMax;
    if (out.nStatus == VALSTATUS_OK && strFrac.isEmpty() && bFits
        && StoreSpecialCode(pVar, static_cast<LONG>(llVal), bInRange)) {
        out.bStored = true;
        return out;
    }
    if (out.nStatus == VALSTATUS_OK && !bInRange)
        out.nStatus = VALSTATUS_RANGE;
    if (!bFits || (out.nStatus != VALSTATUS_OK && !bForce))
        return out;
    const LONG lVal = static_cast<LONG>(llVal);
    pVar->SetValue(lVal, lVal, lVal, strDisp, 0, false, static_cast<LONG>(llDiv));
    if (pVar->IsID())
        pVar->CheckIDs(static_cast<int>(pVar->GetIndex()), strDisp);
    out.bStored = true;
    return out;
}

// ---- Limits of dates and times ----

// A limit with today and now resolved for the variable's kind of value.
std::optional<qint64> ResolveLimit(const CVekVar* pVar, LONG lLimit, bool bLowest)
{
    const QDateTime now = CVekVar::Now();
    if (lLimit == kLimitToday || lLimit == kLimitNow) {
        if (pVar->IsTime()) {
            return static_cast<qint64>(now.time().msecsSinceStartOfDay() / 1000);
        }
        CDateItem today;
        if (!today.SetDate(now.date().year(), now.date().month(), now.date().day()))
            return std::nullopt;
        return static_cast<qint64>(today.GetDate());
    }
    if (bLowest)
        return lLimit == kLimitZero ? 0 : static_cast<qint64>(pVar->GetMinValue());
    const LONG lMax = pVar->GetMaxValue(true);
    if (lMax == VARLIMIT_NONE || lMax == kLimitZero)
        return std::nullopt;
    return static_cast<qint64>(lMax);
}

// True when the variable's value lies wholly outside its allowed range.
bool OutsideLimits(const CVekVar* pVar)
{
    const CVekValue* pValue = pVar->GetVarData();
    if (!pValue || pValue->m_range.lDiv <= 0)
        return true;
    const qint64 llDiv = pValue->m_range.lDiv;
    const auto lowest = ResolveLimit(pVar, pVar->m_lMin, true);
    const auto highest = ResolveLimit(pVar, pVar->m_lMax, false);
    if (lowest && static_cast<qint64>(pValue->m_range.lMax) < *lowest * llDiv)
        return true;
    if (highest && static_cast<qint64>(pValue->m_range.lMin) > *highest * llDiv)
        return true;
    return false;
}

// ---- Combined variables ----

// The checks a combined variable makes once all its parts hold values; on
// success the combined value is rebuilt.
int CheckCombination(CVekVar* pCombo, bool bDE)
{
    std::vector<CVekVar*> parts;
    for (int i = 0; i < pCombo->GetPartCount(); ++i) {
        CVekVar* pPart = pCombo->GetPart(i);
        if (!pPart || pPart == pCombo)
            return VALSTATUS_NO_COMBINE;
        parts.push_back(pPart);
    }

    if (pCombo->IsCheckAll()) {
        int nStatus = VALSTATUS_OK;
        for (CVekVar* pPart : parts) {
            if (pPart->IsSpecial() || pPart->IsMissing())
                continue;
            const LONG lVal = pPart->GetValue();
            if (lVal != pPart->GetCheckVal() && lVal != pPart->GetNotCheckVal())
                nStatus = VALSTATUS_CHECKS;
        }
        // Rebuilt whatever the outcome: a forced answer keeps its group in step.
        pCombo->CombineChecks();
        return nStatus;
    }

    if (pCombo->IsRanking()) {
        std::vector<LONG> ranks;
        for (CVekVar* pPart : parts) {
            if (pPart->IsSpecial() || pPart->IsMissing())
                continue;
            if (pPart->GetValue() > 0)
                ranks.push_back(pPart->GetValue());
        }
        std::sort(ranks.begin(), ranks.end());
        int nStatus = VALSTATUS_OK;
        if (std::adjacent_find(ranks.begin(), ranks.end()) != ranks.end()) {
            nStatus = VALSTATUS_RANK_DUPLICATE;
        } else {
            // The ranks given must be 1, 2, ... without a gap.
            for (std::size_t k = 0; k < ranks.size(); ++k) {
                if (ranks[k] != static_cast<LONG>(k + 1)) {
                    nStatus = VALSTATUS_RANKS;
                    break;
                }
            }
        }
        const LONG lCount = static_cast<LONG>(ranks.size());
        if (nStatus == VALSTATUS_OK && (lCount < pCombo->GetMinValue() || lCount > pCombo->GetMaxValue()))
            nStatus = bDE ? VALSTATUS_RANK_COUNT : VALSTATUS_RANGE;
        pCombo->CombineRanks();
        return nStatus;
    }

    if (!pCombo->CombineParts(true))
        return VALSTATUS_NO_COMBINE;
    if (!pCombo->IsNumeric())
        return VALSTATUS_OK;
    // A part holding a special makes the whole special; for a date or a time
    // a missing part does not count.
    const WORD wSpecials = pCombo->IsDate() || pCombo->IsTime()
        ? static_cast<WORD>(VAL_SPECIALS & ~VAL_MISSING)
        : VAL_SPECIALS;
    for (CVekVar* pPart : parts) {
        if (pPart->GetFlags() & wSpecials)
            return VALSTATUS_OK;
    }
    return OutsideLimits(pCombo) ? VALSTATUS_DATE_RANGE : VALSTATUS_OK;
}

// The parts by unit (bits 20 to 23 of their flag words); when the units do not
// tell them apart, in order.
std::vector<CVekVar*> PartsByUnit(CVekVar* pVar, const std::vector<int>& units)
{
    std::vector<CVekVar*> parts;
    for (int i = 0; i < pVar->GetPartCount(); ++i) {
        CVekVar* pPart = pVar->GetPart(i);
        if (!pPart || pPart == pVar)
            return {};
        parts.push_back(pPart);
    }
    std::vector<CVekVar*> byUnit(units.size(), nullptr);
    bool bDistinct = true;
    for (CVekVar* pPart : parts) {
        const int nUnit = CSpanItem::UnitOfFlags(pPart->m_dwFlags);
        bool bFound = false;
        for (std::size_t k = 0; k < units.size(); ++k) {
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
    std::vector<CVekVar*> inOrder(units.size(), nullptr);
    for (std::size_t k = 0; k < units.size() && k < parts.size(); ++k)
        inOrder[k] = parts[k];
    return inOrder;
}

// One part of a date or time read from text: a point, or the whole range of
// the part when it is not known.
struct PartText
{
    LONG lLow = 0;
    LONG lHigh = 0;
    bool bKnown = true;
    bool bAbsent = false; // seconds not written at all
};

void SetPartValue(CVekVar* pPart, const PartText& part)
{
    if (!pPart)
        return;
    if (part.bAbsent) {
        pPart->SetValue(0, QStringLiteral("0"));
        return;
    }
    const QString strDisp = part.bKnown ? QString::number(part.lLow) : QStringLiteral("??");
    pPart->SetValue(part.lLow, part.lHigh, part.lLow, strDisp, 0, false);
}

// A date in the version locale's short-date order and separator; "??" stands
// for a month or day not known. The year must be known, and a day is known only
// with its month. False when the text is not a date's form.
bool ParseDate(const CVekVar* pVar, const QString& strText, PartText (&parts)[3])
{
    namespace loc = platform::locale;
    const DWORD dwLCID = LcidOf(pVar);
    QString strSep = loc::DateSeparator(dwLCID).trimmed();
    if (strSep.isEmpty())
        strSep = QStringLiteral("/");
    QStringList fields = strText.trimmed().split(strSep);
    if (fields.size() != 3)
        return false;
    int iYear = 2, iMonth = 0, iDay = 1;
    switch (loc::ShortDateOrder(dwLCID)) {
    case loc::kDayMonthYear:
        iDay = 0, iMonth = 1, iYear = 2;
        break;
    case loc::kYearMonthDay:
        iYear = 0, iMonth = 1, iDay = 2;
        break;
    default:
        break;
    }
    const QString strYear = fields[iYear].trimmed();
    const QString strMonth = fields[iMonth].trimmed();
    const QString strDay = fields[iDay].trimmed();
    LONG lYear = 0;
    if (!ReadDigits(strYear, 4, lYear))
        return false;
    if (strYear.size() <= 2)
        lYear += CVekVar::Now().date().year() / 100 * 100;
    parts[0] = { lYear, lYear, true };
    LONG lMonth = 0, lDay = 0;
    if (IsUnknownPart(strMonth)) {
        if (!IsUnknownPart(strDay))
            return false;
        parts[1] = { 1, 12, false };
    } else {
        if (!ReadDigits(strMonth, 2, lMonth))
            return false;
        parts[1] = { lMonth, lMonth, true };
    }
    if (IsUnknownPart(strDay)) {
        parts[2] = { 1, 31, false };
    } else {
        if (!ReadDigits(strDay, 2, lDay))
            return false;
        parts[2] = { lDay, lDay, true };
    }
    return true;
}

// A time as hours, minutes and optional seconds with colons, with an optional
// AM or PM designator; "??" stands for minutes or seconds not known. The
// locale's own "%X" text is read first.
bool ParseTime(const CVekVar* pVar, const QString& strText, PartText (&parts)[3])
{
    const DWORD dwLCID = LcidOf(pVar);
    const QLocale locale = platform::locale::ToQLocale(dwLCID);
    const QString strTrim = strText.trimmed();
    const QTime exact = locale.toTime(strTrim, platform::locale::TimeFormat(dwLCID));
    if (exact.isValid()) {
        parts[0] = { exact.hour(), exact.hour(), true };
        parts[1] = { exact.minute(), exact.minute(), true };
        parts[2] = { exact.second(), exact.second(), true };
        return true;
    }
    QString strTime = strTrim;
    int nHalf = 0; // 1 AM, 2 PM
    for (const auto& [strMark, nMark] : { std::pair { locale.amText(), 1 }, std::pair { locale.pmText(), 2 },
             std::pair { QStringLiteral("AM"), 1 }, std::pair { QStringLiteral("PM"), 2 } }) {
        if (!strMark.isEmpty() && strTime.endsWith(strMark, Qt::CaseInsensitive)) {
            strTime.chop(strMark.size());
            nHalf = nMark;
            break;
        }
    }
    const QStringList fields = strTime.trimmed().split(QLatin1Char(':'));
    if (fields.size() < 2 || fields.size() > 3)
        return false;
    LONG lHour = 0;
    if (!ReadDigits(fields[0].trimmed(), 2, lHour))
        return false;
    if (nHalf != 0) {
        if (lHour < 1 || lHour > 12)
            return false;
        lHour = lHour % 12 + (nHalf == 2 ? 12 : 0);
    }
    parts[0] = { lHour, lHour, true };
    bool bUnknownBefore = false;
    for (int i = 1; i < 3; ++i) {
        if (i >= fields.size()) {
            parts[i] = { 0, 0, false, true };
            break;
        }
        const QString str = fields[i].trimmed();
        if (IsUnknownPart(str)) {
            parts[i] = { 0, 59, false };
            bUnknownBefore = true;
            continue;
        }
        LONG lVal = 0;
        // Seconds known while the minutes are not is no time.
        if (bUnknownBefore || !ReadDigits(str, 2, lVal))
            return false;
        parts[i] = { lVal, lVal, true };
    }
    return true;
}

// A span as counts with unit names ("2 Years 3 Months"), or a single count for
// a variable of one part.
bool ParseSpan(CVekVar* pVar, const QString& strText, std::vector<std::pair<CVekVar*, LONG>>& values)
{
    static const char* const kDefaultNames[CSpanItem::kUnitCount]
        = { "Years", "Months", "Weeks", "Days", "Hours", "Minutes", "Seconds" };
    // The dictionary keeps its unit names in its own order.
    static const int kDictIndex[CSpanItem::kUnitCount]
        = { UNIT_YEARS, UNIT_MONTHS, UNIT_WEEKS, UNIT_DAYS, UNIT_HOURS, UNIT_MINUTES, UNIT_SECONDS };
    std::vector<CVekVar*> parts;
    for (int i = 0; i < pVar->GetPartCount(); ++i) {
        CVekVar* pPart = pVar->GetPart(i);
        if (!pPart || pPart == pVar)
            return false;
        parts.push_back(pPart);
    }
    const QStringList words = strText.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    LONG lVal = 0;
    if (words.size() == 1) {
        if (parts.size() != 1 || !ReadDigits(words[0], kMaxDigits, lVal))
            return false;
        values.emplace_back(parts[0], lVal);
        return true;
    }
    if (words.size() % 2 != 0)
        return false;
    for (CVekVar* pPart : parts)
        values.emplace_back(pPart, 0);
    for (qsizetype w = 0; w < words.size(); w += 2) {
        if (!ReadDigits(words[w], kMaxDigits, lVal))
            return false;
        bool bFound = false;
        for (auto& [pPart, lPart] : values) {
            const int nUnit = CSpanItem::UnitOfFlags(pPart->m_dwFlags);
            if (nUnit < 0 || nUnit >= CSpanItem::kUnitCount)
                continue;
            QString strName;
            if (pVar->GetDict())
                strName = pVar->GetDict()->m_strUnits[static_cast<std::size_t>(kDictIndex[nUnit])];
            if (strName.isEmpty())
                strName = QString::fromLatin1(kDefaultNames[nUnit]);
            if (words[w + 1].compare(strName, Qt::CaseInsensitive) == 0) {
                lPart = lVal;
                bFound = true;
                break;
            }
        }
        if (!bFound)
            return false;
    }
    return true;
}

// A list of part values separated by commas, one per part (the display text
// of a check-all or ranking group); an empty entry of a ranking is 0.
bool ParseList(CVekVar* pVar, const QString& strText, std::vector<std::pair<CVekVar*, LONG>>& values)
{
    const QStringList items = pVar->IsCheckAll() ? ChecksOfText(strText, pVar->GetPartCount())
                                                 : strText.split(QLatin1Char(','));
    if (items.size() != pVar->GetPartCount())
        return false;
    for (int i = 0; i < pVar->GetPartCount(); ++i) {
        CVekVar* pPart = pVar->GetPart(i);
        if (!pPart || pPart == pVar)
            return false;
        const QString str = items[i].trimmed();
        LONG lVal = 0;
        if (!(str.isEmpty() && pVar->IsRanking()) && !ReadDigits(str, kMaxDigits, lVal))
            return false;
        values.emplace_back(pPart, lVal);
    }
    return true;
}

QString LabelOfValue(const CVekVar* pVar, LONG lVal)
{
    for (std::size_t k = 0; k < pVar->m_Codes.size() && k < pVar->m_Labels.size(); ++k) {
        if (static_cast<LONG>(pVar->m_Codes[k]) == lVal)
            return pVar->m_Labels[k];
    }
    return QString::number(lVal);
}

// A combined variable's whole text: the parts are set from it and combined.
int CheckCombinedText(CVekVar* pVar, const QString& strText, bool bForce, bool bDE)
{
    CVekValueSnapshot snapshot(pVar);
    int nStatus = VALSTATUS_OK;
    if (pVar->IsCheckAll() || pVar->IsRanking()) {
        std::vector<std::pair<CVekVar*, LONG>> values;
        if (!ParseList(pVar, strText, values))
            return pVar->IsCheckAll() ? VALSTATUS_CHECKS : VALSTATUS_RANKS;
        for (const auto& [pPart, lVal] : values)
            pPart->SetValue(lVal, lVal, lVal, LabelOfValue(pPart, lVal), 0, false);
    } else if (pVar->IsDate() || pVar->IsTime()) {
        PartText parts[3];
        if (!(pVar->IsDate() ? ParseDate(pVar, strText, parts) : ParseTime(pVar, strText, parts)))
            return VALSTATUS_FORMAT;
        const std::vector<CVekVar*> vars = pVar->IsDate()
            ? PartsByUnit(pVar, { CSpanItem::kYears, CSpanItem::kMonths, CSpanItem::kDays })
            : PartsByUnit(pVar, { CSpanItem::kHours, CSpanItem::kMinutes, CSpanItem::kSeconds });
        if (vars.size() != 3)
            return VALSTATUS_NO_COMBINE;
        for (std::size_t k = 0; k < 3; ++k)
            SetPartValue(vars[k], parts[k]);
    } else {
        std::vector<std::pair<CVekVar*, LONG>> values;
        if (!ParseSpan(pVar, strText, values))
            return VALSTATUS_FORMAT;
        for (const auto& [pPart, lVal] : values)
            pPart->SetValue(lVal, QString::number(lVal));
    }
    nStatus = CheckCombination(pVar, bDE);
    if (nStatus != VALSTATUS_OK && (!bForce || !IsStorable(nStatus)))
        snapshot.Restore();
    return nStatus;
}

// A date or time variable of its own (no parts), from its display text.
int CheckDateTimeText(CVekVar* pVar, const QString& strText, bool bForce)
{
    CVekValueSnapshot snapshot(pVar);
    PartText parts[3];
    const DWORD dwLCID = LcidOf(pVar);
    LONG lLow = 0, lHigh = 0, lVal = 0;
    QString strDisp;
    if (pVar->IsDate()) {
        if (!ParseDate(pVar, strText, parts))
            return VALSTATUS_FORMAT;
        CDateItem date;
        if (pVar->m_iDefMonth > 0)
            date.SetDefaultMonth(pVar->m_iDefMonth);
        if (pVar->m_iDefDay > 0)
            date.SetDefaultDay(pVar->m_iDefDay);
        const bool ok = date.SetDate(CVekNumValue(parts[0].lLow, parts[0].lHigh, 1),
            CVekNumValue(parts[1].lLow, parts[1].lHigh, 1), CVekNumValue(parts[2].lLow, parts[2].lHigh, 1));
        if (!ok || !date.IsValid())
            return VALSTATUS_NO_COMBINE;
        lLow = date.GetDateLow();
        lHigh = date.GetDateHigh();
        lVal = date.GetDate();
        strDisp = date.GetString(dwLCID);
    } else {
        if (!ParseTime(pVar, strText, parts))
            return VALSTATUS_FORMAT;
        CTimeItem time;
        if (pVar->m_iDefMonth >= 0)
            time.SetDefaultMinute(pVar->m_iDefMonth);
        if (pVar->m_iDefDay >= 0)
            time.SetDefaultSecond(pVar->m_iDefDay);
        const CVekNumValue vHour(parts[0].lLow, parts[0].lHigh, 1);
        const CVekNumValue vMinute(parts[1].lLow, parts[1].lHigh, 1);
        const bool ok = parts[2].bAbsent
            ? time.SetTime(vHour, vMinute)
            : time.SetTime(vHour, vMinute, CVekNumValue(parts[2].lLow, parts[2].lHigh, 1));
        if (!ok || !time.IsValid())
            return VALSTATUS_NO_COMBINE;
        lLow = time.IsRange() ? time.GetTimeLow() : time.GetTime();
        lHigh = time.IsRange() ? time.GetTimeHigh() : time.GetTime();
        lVal = time.GetTime();
        strDisp = time.GetString(dwLCID);
    }
    pVar->SetValue(lLow, lHigh, lVal, strDisp, 0, false);
    const int nStatus = OutsideLimits(pVar) ? VALSTATUS_DATE_RANGE : VALSTATUS_OK;
    if (nStatus != VALSTATUS_OK && !bForce)
        snapshot.Restore();
    return nStatus;
}

// A text: the pattern's "#" takes a digit, "?" a letter, any other character
// stands for itself. A character that is neither a letter, a digit nor one of
// the pattern's own characters gives 14; any other difference 15.
int CheckPattern(const QString& strPattern, const QString& strText)
{
    if (strPattern.isEmpty())
        return VALSTATUS_OK;
    const auto isSlot = [](QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('?'); };
    int nStatus = strText.size() == strPattern.size() ? VALSTATUS_OK : VALSTATUS_PATTERN;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar ch = strText[i];
        if (!ch.isLetterOrNumber() && (isSlot(ch) || !strPattern.contains(ch)))
            return VALSTATUS_ALPHANUMERIC;
        const QChar slot = i < strPattern.size() ? strPattern[i] : QChar();
        if (slot == QLatin1Char('#') ? !ch.isDigit() : slot == QLatin1Char('?') ? !ch.isLetter() : ch != slot)
            nStatus = VALSTATUS_PATTERN;
    }
    return nStatus;
}

int CheckText(CVekVar* pVar, const QString& strText, bool bForce)
{
    const int nStatus = CheckPattern(pVar->m_strPattern, strText);
    if (nStatus != VALSTATUS_OK && !bForce)
        return nStatus;
    pVar->SetValue(0, strText);
    return nStatus;
}

int CheckValue(CVekVar* pVar, const QString& strVal, bool bForce, bool bDE, bool bCombine)
{
    if (!IsNumberVar(pVar)) {
        if (strVal.isEmpty())
            return VALSTATUS_OK;
        return CheckText(pVar, strVal, bForce);
    }
    const QString strText = strVal.trimmed();
    if (strText.isEmpty())
        return VALSTATUS_OK;
    if (pVar->GetPartCount() > 0)
        return CheckCombinedText(pVar, strText, bForce, bDE);
    if (pVar->IsDate() || pVar->IsTime())
        return CheckDateTimeText(pVar, strText, bForce);

    CVekValueSnapshot snapshot(pVar);
    const Outcome own
        = IsCodeVar(pVar) ? CheckCode(pVar, strText, bForce) : CheckNumber(pVar, strText, bForce, bDE);
    if (!own.bStored || !bCombine || pVar->m_iCombo < 0)
        return own.nStatus;
    CVekVar* pCombo = pVar->GetCombo();
    if (!pCombo || pCombo == pVar || !pCombo->IsComboComplete())
        return own.nStatus;
    const int nCombined = CheckCombination(pCombo, bDE);
    if (nCombined != VALSTATUS_OK && !bForce) {
        snapshot.Restore();
        return nCombined;
    }
    return own.nStatus != VALSTATUS_OK ? own.nStatus : nCombined;
}

} // namespace

CVekVar::CVekVar(const CVekVar& other)
    : CVekVar()
{
    CopyVar(&other);
}

void CVekVar::CopyVar(const CVekVar* pFromVar)
{
    if (!pFromVar || pFromVar == this)
        return;
    CopyDefinition(*pFromVar);
}

QString CVekVar::GetDeString() const
{
    const CVekValue* pValue = GetVarData();
    if (!pValue)
        return QString();
    const WORD wFlags = pValue->m_wFlags;
    if (wFlags & VAL_MISSING)
        return QStringLiteral(".");
    if (wFlags & VAL_DK)
        return QStringLiteral(".D");
    if (wFlags & VAL_REF)
        return QStringLiteral(".R");
    if (wFlags & VAL_NA)
        return QStringLiteral(".N");
    if (wFlags & VAL_SKIPPED)
        return QStringLiteral(".S");
    if (!pValue->IsValueSet())
        return QString();
    if (IsCodeVar(this) && pValue->m_range.lMin == pValue->m_range.lMax)
        return QString::number(pValue->m_lData);
    if (IsNumberVar(this) && !IsDate() && !IsTime() && GetPartCount() == 0) {
        const QString strGroup = platform::locale::ToQLocale(LcidOf(this)).groupSeparator();
        QString str = pValue->m_strDisp;
        if (!strGroup.isEmpty())
            str.remove(strGroup);
        str.remove(QLatin1Char(' '));
        if (str.isEmpty() && pValue->m_range.lDiv > 0 && pValue->IsNumber())
            str = CVekNumValue(pValue->m_range).MinString();
        return str;
    }
    return pValue->m_strDisp;
}

QString CVekVar::GetLogValue() const
{
    QString str = GetDeString();
    const CVekValue* pValue = GetVarData();
    if (!str.isEmpty() && pValue && pValue->IsValueSet() && !pValue->IsSpecial() && !pValue->IsMissing()
        && IsCodeVar(this)) {
        const int nIndex = GetCodeIndex();
        if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < m_Labels.size()) {
            const QString& strLabel = m_Labels[static_cast<std::size_t>(nIndex)];
            if (!strLabel.isEmpty() && strLabel.front().isLetter())
                str += QStringLiteral(" (") + strLabel + QLatin1Char(')');
        }
    }
    return str.isEmpty() ? QString::fromLatin1(kTextBlank) : str;
}

int CVekVar::Validate(const QString& strVal, bool bForce)
{
    return CheckValue(this, strVal, bForce, false, true);
}

int CVekVar::ValidateForDE(const QString& strVal, bool bForce, bool bLastField)
{
    return CheckValue(this, strVal, bForce, true, bLastField);
}

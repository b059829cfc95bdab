// The value editing session of one interview and the value dialog's checks.
#include "warehouse/IntEdit.h"

#include "common/BlockArray.h"
#include "common/DateItem.h"
#include "common/TimeItem.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "warehouse/IntCommands.h"
#include "warehouse/WhDoc.h"

#include <QDateTime>
#include <QLocale>

#include <cstdlib>

namespace {

// Limits of a date or time meaning the day or the moment the value is checked.
constexpr LONG kLimitToday = 0x7FFFFFFC;
constexpr LONG kLimitNow = 0x7FFFFFFD;

// One end of the variable's allowed range as the value dialog shows it: a number,
// or for a date or a time its text in the version's language; empty for a text
// variable and for an end that has no limit.
QString LimitText(const CVekVar& var, bool bLowest)
{
    const bool bDate = var.IsDate();
    const bool bTime = !bDate && var.IsTime();
    if ((var.m_dwFlags & VARFLAG_TEXT) != 0 || ((var.m_dwFlags & VARFLAG_NUMERIC) == 0 && !var.IsNumeric()))
        return {};
    const LONG lStored = bLowest ? var.m_lMin : var.m_lMax;
    LONG l = bLowest ? var.GetMinValue() : var.GetMaxValue();
    if (!bLowest && (l == VARLIMIT_NONE || l == VARLIMIT_ZERO))
        return {};
    if (!bDate && !bTime)
        return QString::number(l);
    const QDateTime now = CVekVar::Now();
    DWORD dwLCID = var.GetDict() ? var.GetDict()->GetVersion().dwLCID : 0;
    if (dwLCID == 0 || !platform::locale::IsKnown(dwLCID))
        dwLCID = platform::locale::kLocaleUserDefault;
    if (bDate) {
        CDateItem date;
        const bool ok = lStored == kLimitToday || lStored == kLimitNow
            ? date.SetDate(now.date().year(), now.date().month(), now.date().day())
            : date.SetDate(l);
        return ok ? date.GetString(dwLCID) : QString::number(l);
    }
    if (lStored == kLimitToday || lStored == kLimitNow)
        l = static_cast<LONG>(now.time().msecsSinceStartOfDay() / 1000);
    CTimeItem time;
    return time.SetTime(l) ? time.GetString(dwLCID) : QString::number(l);
}

// The decimal point a typed number is read with: the version's language's.
QChar DecimalPoint(const CVekVar& var)
{
    DWORD dwLCID = var.GetDict() ? var.GetDict()->GetVersion().dwLCID : 0;
    if (dwLCID == 0 || !platform::locale::IsKnown(dwLCID))
        dwLCID = platform::locale::kLocaleUserDefault;
    return platform::locale::ToQLocale(dwLCID).decimalPoint() == QLatin1String(",") ? QLatin1Char(',')
                                                                                    : QLatin1Char('.');
}

// lScaled / lDiv with as many decimals as the divisor holds (72.50 for 7250 / 100);
// empty when lDiv is not a power of ten.
QString ScaledText(LONG lScaled, LONG lDiv, QChar point)
{
    int nDecimals = 0;
    for (LONG d = lDiv; d > 1; d /= 10) {
        if (d % 10 != 0)
            return {};
        ++nDecimals;
    }
    const qint64 llAbs = std::abs(static_cast<qint64>(lScaled));
    QString str = lScaled < 0 ? QStringLiteral("-") : QString();
    str += QString::number(llAbs / lDiv);
    if (nDecimals > 0)
        str += point + QStringLiteral("%1").arg(llAbs % lDiv, nDecimals, 10, QLatin1Char('0'));
    return str;
}

} // namespace

bool MatchesPattern(const QString& strPattern, const QString& strText)
{
    if (strPattern.size() != strText.size())
        return false;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar p = strPattern[i];
        const QChar c = strText[i];
        if (p == QLatin1Char('#') ? !c.isDigit() : p == QLatin1Char('?') ? !c.isLetter() : c != p)
            return false;
    }
    return true;
}

// ---- CIntEdit ----

CIntEdit::CIntEdit(CWhDoc* pDoc, UINT nEntry, CIntCommands& commands)
    : m_pDoc(pDoc)
    , m_nEntry(nEntry)
    , m_commands(commands)
{
}

CIntEdit::~CIntEdit()
{
    if (HasChanges())
        Discard();
    Unbind();
}

const QString& CIntEdit::GetUser() const
{
    return m_commands.GetUser();
}

DWORD CIntEdit::Now() const
{
    return m_commands.Now();
}

bool CIntEdit::Begin()
{
    const CBlockEntry* pEntry = m_pDoc ? m_pDoc->GetIntEntry(m_nEntry) : nullptr;
    if (!pEntry || !m_pDoc->CheckNotBusy())
        return false;
    if (m_pDoc->IsVersionLocked(pEntry->m_nType)) {
        bool bViews = false;
        if (!m_pDoc->DecodeVersion(pEntry->m_nType, bViews))
            return false;
    }
    if (!m_commands.ReadyToModify(m_pDoc, m_nEntry))
        return false;
    m_pData = m_pDoc->GetInterview(m_nEntry);
    m_pDict = m_pData ? m_pDoc->GetVersion(pEntry->m_nType) : nullptr;
    if (!m_pDict)
        return false;
    m_pPrevBound = m_pDict->GetValues();
    m_pDict->SetValues(m_pData);
    m_pData->SetDict(m_pDict);
    m_bBound = true;
    return true;
}

void CIntEdit::Unbind()
{
    if (m_bBound && m_pDict)
        m_pDict->SetValues(m_pPrevBound);
    m_bBound = false;
}

CVekVar* CIntEdit::GetVar(UINT nIndex) const
{
    return m_bBound ? m_pDict->GetVarInfo(nIndex) : nullptr;
}

std::vector<CIntDetails::Value> CIntEdit::Rows() const
{
    std::vector<CIntDetails::Value> rows;
    if (!m_bBound)
        return rows;
    const int nCharSet = m_pDict->GetVersCharSet();
    for (UINT i = 0; i < m_pDict->GetVarCount(); ++i) {
        CVekVar* pVar = m_pDict->GetVarInfo(i);
        if (pVar && pVar->HasValues())
            rows.push_back(CIntDetails::ValueOf(pVar, nCharSet));
    }
    return rows;
}

void CIntEdit::AddRecord(std::unique_ptr<CAuditRecord> pRecord)
{
    if (pRecord)
        m_records.push_back(std::move(pRecord));
}

void CIntEdit::Discard()
{
    m_records.clear();
    Unbind();
    // The entry still points at the values the file holds: reading them again
    // forgets every change made in memory.
    if (m_pDoc && m_pData)
        m_pDoc->UnloadInterview(m_nEntry);
    m_pData = nullptr;
    m_pDict = nullptr;
}

bool CIntEdit::Commit()
{
    if (!HasChanges()) {
        Unbind();
        return true;
    }
    CBlockEntry* pEntry = m_pDoc->GetIntEntry(m_nEntry);
    if (!pEntry || !m_pData) {
        Discard();
        return false;
    }
    UINT nStatus = m_pData->m_nStatus;
    // An interview already sent on is now a different one from what was sent.
    if (nStatus & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED))
        nStatus = (nStatus | WHST_CHANGED) & ~(WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED);
    m_pData->m_nStatus = nStatus;
    m_pData->m_dwExtra[WHEXTRA_CHANGED] = Now();
    m_pDoc->SetVersEncryption(static_cast<int>(pEntry->m_nType));
    // A refused change leaves no bytes behind: a later recovery of the file would
    // otherwise take the values appended here for the latest.
    platform::File* pFile = m_pDoc->GetFile();
    const std::int64_t nLength = pFile ? pFile->Length() : -1;
    const auto cutBack = [&] {
        if (pFile && nLength >= 0 && pFile->Length() > nLength)
            pFile->SetLength(nLength);
    };
    const DWORD dwTrailer = m_pData->UpdateValues(m_nEntry, pEntry->m_nType);
    if (dwTrailer == 0) {
        Discard();
        cutBack();
        m_pDoc->ShowErrorMesg();
        return false;
    }
    std::size_t nStored = 0;
    while (nStored < m_records.size() && m_pDoc->StoreChange(m_records[nStored].get()))
        ++nStored;
    const bool bAllStored = nStored == m_records.size();
    if (nStored == 0 && !bAllStored) {
        Discard();
        cutBack();
        platform::prompt().Show(QString::fromLatin1(MSG_CHANGE_REFUSED), platform::Icon::Stop);
        return false;
    }
    // Once a record is in the log, the change it names stays: cutting the file back
    // would leave the log's index pointing at bytes that later writes overwrite.
    m_records.clear();
    Unbind();
    pEntry->m_dwOffset = dwTrailer;
    pEntry->m_dwAttributeB = nStatus;
    m_pDoc->RenameEntry(m_nEntry);
    m_pDoc->SetModifiedFlag(true);
    m_pDoc->UpdateAllImages();
    return bAllStored;
}

// ---- CValEdit ----

CValEdit::CValEdit(CIntEdit& edit, UINT nVar)
    : m_edit(edit)
    , m_pVar(edit.GetVar(nVar))
{
    if (!m_pVar)
        return;
    m_pSnapshot = std::make_unique<CVekValueSnapshot>(m_pVar);
    m_strOldDisplay = m_pVar->GetDisp();
    m_pLinked = m_pVar->GetCombo();
    if (m_pLinked == m_pVar)
        m_pLinked = nullptr;
    if (m_pLinked)
        m_strOldLinked = m_pLinked->GetDisp();
}

bool CValEdit::IsKindEnabled(Kind kind) const
{
    if (!m_pVar)
        return false;
    const bool bAuto = (m_pVar->m_iType & VARTYPE_AUTOMATIC) != 0;
    switch (kind) {
    case Kind::Normal:
        return !bAuto;
    case Kind::Calculated:
        return bAuto;
    case Kind::DontKnow:
        return m_pVar->m_indexDK >= 0 || m_pVar->m_iCodeDK >= 0;
    case Kind::Refused:
        return m_pVar->m_indexRef >= 0 || m_pVar->m_iCodeRef >= 0;
    case Kind::NotApplicable:
        return m_pVar->m_indexNA >= 0 || m_pVar->m_iCodeNA >= 0;
    case Kind::Skipped:
    case Kind::NoValue:
        return true;
    }
    return false;
}

CValEdit::Kind CValEdit::CurrentKind() const
{
    const CVekValue* pValue = m_pVar ? m_pVar->GetVarData() : nullptr;
    if (!pValue || pValue->IsEmpty() || pValue->IsMissing())
        return Kind::NoValue;
    const auto special = [&](Kind kind) { return IsKindEnabled(kind) ? kind : Kind::NoValue; };
    if (pValue->m_wFlags & VAL_DK)
        return special(Kind::DontKnow);
    if (pValue->m_wFlags & VAL_REF)
        return special(Kind::Refused);
    if (pValue->m_wFlags & VAL_NA)
        return special(Kind::NotApplicable);
    if (pValue->IsSkipped())
        return Kind::Skipped;
    return (m_pVar->m_iType & VARTYPE_AUTOMATIC) ? Kind::Calculated : Kind::Normal;
}

int CValEdit::TypeCode(const QString& strCode)
{
    m_last = Last::Code;
    m_strTyped = strCode;
    if (!IsCodeTyped()) {
        // Read as display text, a day count or a number of seconds would become
        // another date or time than the one it stands for.
        if (m_pSnapshot)
            m_pSnapshot->Restore();
        return strCode.trimmed().isEmpty() ? VALSTATUS_OK : VALSTATUS_FORMAT;
    }
    return Retype(strCode);
}

bool CValEdit::IsCodeTyped() const
{
    return m_pVar && !m_pVar->IsDate() && !m_pVar->IsTime() && (m_pVar->m_iType & VARTYPE_COUNTED) == 0;
}

int CValEdit::TypeDisplay(const QString& strDisplay)
{
    m_last = Last::Display;
    m_strTyped = strDisplay;
    return Retype(strDisplay);
}

int CValEdit::Retype(const QString& strText)
{
    if (!m_pVar)
        return VALSTATUS_FORMAT;
    // The field's whole text is the answer: what an earlier keystroke stored goes
    // back first, so that a digit typed and erased leaves nothing behind, and an
    // emptied field (which stores nothing) leaves the value as the dialog found it.
    if (m_pSnapshot)
        m_pSnapshot->Restore();
    return m_pVar->Validate(strText, false);
}

void CValEdit::ChooseKind(Kind kind)
{
    if (!m_pVar)
        return;
    m_last = Last::Kind;
    switch (kind) {
    case Kind::DontKnow:
        SetSpecial(1, "Don't Know");
        break;
    case Kind::Refused:
        SetSpecial(2, "Refused");
        break;
    case Kind::NotApplicable:
        SetSpecial(3, "Not Applicable");
        break;
    case Kind::Skipped:
        m_pVar->SetSpec(4);
        break;
    case Kind::NoValue:
        m_pVar->SetMissing();
        break;
    case Kind::Normal:
    case Kind::Calculated:
        m_last = Last::None;
        break;
    }
}

void CValEdit::SetSpecial(int nType, const char* pszName)
{
    m_pVar->SetSpec(nType);
    // A special code may have no label (a number question's don't-know code): the
    // value then shows, and its log record says, which special answer it is.
    const CVekValue* pValue = m_pVar->GetVarData();
    if (!pValue || !pValue->m_strDisp.isEmpty())
        return;
    const CVekValue value = *pValue;
    m_pVar->SetValue(value.m_range.lMin, value.m_range.lMax, value.m_lData, QString::fromLatin1(pszName),
        value.m_wFlags, false, value.m_range.lDiv);
}

QString CValEdit::Code() const
{
    if (!m_pVar)
        return {};
    // A number with decimals is kept scaled (72.50 as 7250 over 100); shown
    // scaled, the code would be typed back, checked against the range and stored
    // 100 times too large.
    const CVekValue* pValue = m_pVar->GetVarData();
    if (pValue && pValue->IsNumber() && IsCodeTyped() && m_pVar->GetPartCount() == 0
        && pValue->m_range.lDiv > 1) {
        const QString str = ScaledText(pValue->m_range.lMin, pValue->m_range.lDiv, DecimalPoint(*m_pVar));
        if (!str.isEmpty())
            return str;
    }
    return m_pVar->GetNumString();
}

QString CValEdit::Display() const
{
    return m_pVar ? m_pVar->GetDisp() : QString();
}

QString CValEdit::RangeMin() const
{
    return m_pVar ? LimitText(*m_pVar, true) : QString();
}

QString CValEdit::RangeMax() const
{
    return m_pVar ? LimitText(*m_pVar, false) : QString();
}

bool CValEdit::IsAltered() const
{
    return m_pVar && (m_pVar->GetFlags() & VAL_ALTERED) != 0;
}

bool CValEdit::Changed() const
{
    const CVekValue* pNow = m_pVar ? m_pVar->GetVarData() : nullptr;
    if (!pNow || !m_pSnapshot)
        return false;
    const CVekValue before = m_pSnapshot->Own();
    const WORD wMask = static_cast<WORD>(~(VAL_SET | VAL_ALTERED));
    return pNow->m_strDisp != before.m_strDisp || pNow->m_lData != before.m_lData
        || (pNow->m_wFlags & wMask) != (before.m_wFlags & wMask);
}

bool CValEdit::Ok(const QString& strReason)
{
    if (!m_pVar)
        return false;
    platform::Prompt& prompt = platform::prompt();
    const auto ask = [&](const QString& text) {
        return prompt.Ask(text, platform::Buttons::YesNo, platform::Icon::Question) == platform::Button::Yes;
    };
    if (m_last == Last::Code && !m_strTyped.trimmed().isEmpty() && !IsCodeTyped()) {
        prompt.Show(QString::fromLatin1(MSG_BAD_CODE), platform::Icon::Warning);
        return false;
    } else if (m_last == Last::Code && !m_strTyped.trimmed().isEmpty()) {
        const int nStatus = m_pVar->Validate(m_strTyped, false);
        if (nStatus == VALSTATUS_RANGE) {
            if (!ask(QString::fromLatin1(MSG_OUT_OF_RANGE)))
                return false;
            m_pVar->Validate(m_strTyped, true);
        } else if (nStatus == VALSTATUS_RANK_DUPLICATE) {
            if (!ask(QString::fromLatin1(MSG_RANK_USED)))
                return false;
            m_pVar->Validate(m_strTyped, true);
        } else if (nStatus != VALSTATUS_OK) {
            prompt.Show(QString::fromLatin1(MSG_BAD_CODE), platform::Icon::Warning);
            return false;
        }
    } else if (m_last == Last::Display && !m_strTyped.isEmpty()) {
        const int nStatus = m_pVar->Validate(m_strTyped, false);
        if (nStatus == VALSTATUS_PATTERN || nStatus == VALSTATUS_ALPHANUMERIC) {
            if (!ask(QString::fromLatin1(MSG_PATTERN).arg(m_pVar->m_strPattern)))
                return false;
            m_pVar->Validate(m_strTyped, true);
            if (m_pVar->GetDisp() != m_strTyped)
                m_pVar->SetString(m_strTyped);
        } else if (nStatus == VALSTATUS_RANGE || nStatus == VALSTATUS_DATE_RANGE) {
            // A date or a time outside its range is asked about as a number is.
            if (!ask(QString::fromLatin1(MSG_OUT_OF_RANGE)))
                return false;
            m_pVar->Validate(m_strTyped, true);
        } else if (nStatus == VALSTATUS_RANK_DUPLICATE) {
            if (!ask(QString::fromLatin1(MSG_RANK_USED)))
                return false;
            m_pVar->Validate(m_strTyped, true);
        } else if (nStatus != VALSTATUS_OK) {
            prompt.Show(QString::fromLatin1(MSG_BAD_DISPLAY), platform::Icon::Warning);
            return false;
        }
    }
    if (!Changed())
        return true;
    const QString strWhy = strReason.trimmed();
    if (m_edit.GetDocument()->m_bReasonModReq && strWhy.isEmpty()) {
        prompt.Show(QString::fromLatin1(MSG_REASON_REQUIRED), platform::Icon::Warning);
        return false;
    }
    m_pVar->SetAltered(true);
    CWhDoc* pDoc = m_edit.GetDocument();
    const CBlockEntry* pEntry = pDoc->GetIntEntry(m_edit.GetEntry());
    const auto record = [&](CVekVar* pVar, const QString& strOld) {
        auto pRecord = std::make_unique<CAuditRecord>();
        pRecord->SetBasicProps(AUDIT_MODIFIED, m_edit.GetEntry(), pEntry ? pEntry->m_nType : 0, m_edit.Now(),
            m_edit.GetUser(), pEntry ? pDoc->IdentifierText(m_edit.GetEntry()) : QString());
        pRecord->SetVariableProps(pVar->m_strText2, pVar->m_strName, strOld, pVar->GetDisp(), strWhy);
        m_edit.AddRecord(std::move(pRecord));
    };
    record(m_pVar, m_strOldDisplay);
    if (m_pLinked && m_pLinked->GetDisp() != m_strOldLinked)
        record(m_pLinked, m_strOldLinked);
    // A second OK in the same dialog compares with what this one stored.
    m_pSnapshot = std::make_unique<CVekValueSnapshot>(m_pVar);
    m_strOldDisplay = m_pVar->GetDisp();
    if (m_pLinked)
        m_strOldLinked = m_pLinked->GetDisp();
    m_last = Last::None;
    return true;
}

void CValEdit::Cancel()
{
    if (m_pSnapshot)
        m_pSnapshot->Restore();
    m_last = Last::None;
}

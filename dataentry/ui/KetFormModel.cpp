#include "dataentry/ui/KetFormModel.h"

#include "dataentry/KetInt.h"

#include "common/VekVar.h"
#include "common/ZecItems.h"
#include "platform/Prompt.h"

#include <algorithm>

namespace {

// The three specials an operator types; a lone "." is left to the engine,
// which stores it as missing.
int SpecialOfTyped(const QString& strText)
{
    const int nSpecial = CKetInt::SpecialOfText(strText);
    return nSpecial == KETSPEC_MISSING ? -1 : nSpecial;
}

QString TextOfSpecial(int nCode)
{
    switch (nCode) {
    case KETSPEC_DONT_KNOW:
        return QStringLiteral(".D");
    case KETSPEC_REFUSED:
        return QStringLiteral(".R");
    case KETSPEC_NOT_APPLICABLE:
        return QStringLiteral(".N");
    default:
        return QStringLiteral(".");
    }
}

bool VarAllows(const CVekVar* pVar, int nSpecial)
{
    if (!pVar)
        return false;
    switch (nSpecial) {
    case KETSPEC_DONT_KNOW:
        return pVar->m_iCodeDK >= 0 || pVar->m_indexDK >= 0;
    case KETSPEC_REFUSED:
        return pVar->m_iCodeRef >= 0 || pVar->m_indexRef >= 0;
    case KETSPEC_NOT_APPLICABLE:
        return pVar->m_iCodeNA >= 0 || pVar->m_indexNA >= 0;
    default:
        return false;
    }
}

// The width of a variable in characters, as the operator keys it: its declared
// width. Every field, a part or a whole question, of text or numbers, is full
// by the same measure; only a variable without one is measured by its range.
int CharsOf(const CVekVar* pVar)
{
    if (!pVar)
        return 1;
    if (pVar->m_nParseSetting > 0)
        return static_cast<int>(std::min<UINT>(pVar->m_nParseSetting, 90));
    if (pVar->IsNumeric() || (pVar->m_dwFlags & VARFLAG_NUMERIC) != 0) {
        const int n = static_cast<int>(
            std::max(QString::number(pVar->m_lMax).size(), QString::number(pVar->m_lMin).size()));
        return std::max(1, n + (pVar->m_nDecimals > 0 ? static_cast<int>(pVar->m_nDecimals) + 1 : 0));
    }
    return 20;
}

// The field kind of a date, a time or a span keyed in parts, and the setting
// of a part that has no missing code.
constexpr UINT kKindParts = 5;
// The field kind of a check list, keyed item by item.
constexpr UINT kKindList = 2;
constexpr DWORD kNoMissingCode = 0xFFFFFFFF;

// The code an empty part of a date, time or span is keyed as: its missing code,
// for any part but the one that leads the value (the year, the hour, the
// longest unit, or the first part kept of a fixed year or hour), whose setting
// is 0 and never a missing code. -1 when the part must be keyed.
LONG EmptyCodeOf(const CZecDataItems& items, const ZecSubField& sub)
{
    if (items.m_nFieldKind != kKindParts || sub.dwSetting == kNoMissingCode)
        return -1;
    for (const ZecSubField& other : items.m_SubFields) {
        if (other.nPart < sub.nPart)
            return static_cast<LONG>(sub.dwSetting);
    }
    return -1;
}

} // namespace

CKetFormModel::CKetFormModel(CKetInt* pKet, KetMetrics metrics)
    : m_pKet(pKet)
    , m_Metrics(std::move(metrics))
{
    if (!m_Metrics.textWidth) {
        const int nUnit = m_Metrics.nCharUnit;
        m_Metrics.textWidth = [nUnit](const QString& s) { return static_cast<int>(s.size()) * nUnit; };
    }
    m_y = m_Metrics.nFirstLine;
}

CVekVar* CKetFormModel::VarOf(int nField) const
{
    if (nField < 0 || nField >= GetFieldCount() || m_Fields[static_cast<std::size_t>(nField)].nVar < 0)
        return nullptr;
    return m_pKet->GetVarInfo(static_cast<UINT>(m_Fields[static_cast<std::size_t>(nField)].nVar));
}

// ---- Layout ----

int CKetFormModel::AddQuestion(UINT nRecord, const CZecDataItems& items)
{
    const KetMetrics& m = m_Metrics;
    const int nFirst = GetFieldCount();
    CKetQues q;
    q.text = items.m_strQuestion;
    if (q.text.size() > m.nMaxQuesChars)
        q.text = q.text.left(std::max(0, m.nMaxQuesChars - 4)) + QStringLiteral("...");
    q.x = 4 * m.nCharUnit;
    q.y = m_y;
    q.width = QuestionWidth(q.text);
    m_Ques.push_back(q);
    m_y += 8 * m.nLineHeight / 5;

    CVekVar* pVar
        = items.m_nVarIndex >= 0 ? m_pKet->GetVarInfo(static_cast<UINT>(items.m_nVarIndex)) : nullptr;
    const UINT nKind = items.m_nFieldKind;
    if ((nKind == 2 || nKind == 5 || nKind == 6) && !items.m_SubFields.empty()) {
        const std::size_t nParts = items.m_SubFields.size();
        for (std::size_t i = 0; i < nParts; ++i) {
            const ZecSubField& sub = items.m_SubFields[i];
            CKetField f;
            f.nRecord = static_cast<int>(nRecord);
            f.nMode = m_pKet->GetMode();
            f.nField = GetFieldCount();
            f.nFirstOfQuestion = nFirst;
            f.nVar = pVar && sub.nPart < pVar->m_Parts.size() ? static_cast<int>(pVar->m_Parts[sub.nPart])
                                                              : items.m_nVarIndex;
            f.wFlags = items.m_wFlags & ~ZEC_FLAG_CHECKS_AFTER;
            f.bValuePart = nKind == kKindParts;
            f.bListItem = nKind == kKindList;
            f.lEmptyCode = EmptyCodeOf(items, sub);
            if (i == 1) {
                f.wFlags &= ~ZEC_FLAG_CODE_LIST;
                if (nKind == 2 || nKind == 6)
                    f.wFlags &= ~ZEC_FLAG_SPECIALS;
            }
            if (i + 1 == nParts)
                f.wFlags |= ZEC_FLAG_CHECKS_AFTER;
            const CVekVar* pPart = f.nVar >= 0 ? m_pKet->GetVarInfo(static_cast<UINT>(f.nVar)) : nullptr;
            const int w = CharsOf(pPart);
            f.width = w <= 1 ? 3 * m.nCharUnit : (w + 1) * m.nCharUnit;
            // A part shows its whole width: in a proportional font a digit is
            // wider than a character unit, and the edit's frame takes its share.
            f.width
                = std::max(f.width, m.textWidth(QString(std::max(w, 1), QLatin1Char('9'))) + m.nEditPadding);
            f.y = m_y;
            CKetQues label;
            label.text = sub.strLabel;
            label.x = 9 * m.nCharUnit + f.width;
            label.y = m_y;
            label.width = QuestionWidth(label.text);
            m_Ques.push_back(label);
            m_Fields.push_back(f);
            m_y += 8 * m.nLineHeight / 5;
        }
        m_y += 2 * m.nLineHeight / 5;
    } else {
        CKetField f;
        f.nRecord = static_cast<int>(nRecord);
        f.nMode = m_pKet->GetMode();
        f.nField = nFirst;
        f.nFirstOfQuestion = nFirst;
        f.nVar = items.m_nVarIndex;
        f.wFlags = items.m_wFlags;
        const bool bText = pVar && !pVar->IsNumeric() && (pVar->m_dwFlags & VARFLAG_NUMERIC) == 0;
        const int nChars = static_cast<int>(std::min<UINT>(std::max<UINT>(items.m_nMaxChars, 1), 90));
        f.width = m.textWidth(QString(nChars, bText ? QLatin1Char('W') : QLatin1Char('9')) + QString(6, ' '));
        f.y = m_y;
        m_Fields.push_back(f);
        m_y += 2 * m.nLineHeight;
    }
    if (m_Refs.empty() || m_y >= m_Refs.back().y + 1000)
        m_Refs.push_back({ m_y, static_cast<int>(m_Ques.size()) - 1, GetFieldCount() - 1 });
    return nFirst;
}

int CKetFormModel::GetFormHeight() const
{
    return m_y + 3 * m_Metrics.nLineHeight;
}

int CKetFormModel::QuestionWidth(const QString& strText) const
{
    // In a proportional font capitals run wider than the character units
    // allow: the line is never narrower than its text in the form font.
    const KetMetrics& m = m_Metrics;
    const int nUnits = (static_cast<int>(strText.size()) + 4) * 5 * m.nCharUnit / 4;
    return std::max(nUnits, m.textWidth(strText) + m.nCharUnit);
}

int CKetFormModel::GetFormWidth() const
{
    // The form scrolls as far as its widest line reaches.
    int nRight = 90 * m_Metrics.textWidth(QStringLiteral("W"));
    for (const CKetQues& q : m_Ques)
        nRight = std::max(nRight, q.x + q.width + m_Metrics.nCharUnit);
    for (const CKetField& f : m_Fields)
        nRight = std::max(nRight, 8 * m_Metrics.nCharUnit + f.width + m_Metrics.nCharUnit);
    return nRight;
}

void CKetFormModel::SetOptions(bool bAutoTab, bool bShowVerifyMessage, bool bShowAllCodes)
{
    m_bAutoTab = bAutoTab;
    m_bShowVerifyMessage = bShowVerifyMessage;
    m_bShowAllCodes = bShowAllCodes;
}

// ---- Field texts and enabling ----

bool CKetFormModel::IsReadOnly() const
{
    return m_pKet->GetMode() == KETMODE_BROWSE || m_pKet->IsDeletedInterview();
}

QString CKetFormModel::DisplayText(int nField)
{
    const CKetField& f = m_Fields[static_cast<std::size_t>(nField)];
    if (m_pKet->GetMode() == KETMODE_VERIFY && nField >= m_nFurthest && (f.wFlags & ZEC_FLAG_NO_VERIFY) == 0)
        return QString();
    CVekVar* pVar = VarOf(nField);
    return pVar ? pVar->GetDeString() : QString();
}

bool CKetFormModel::IsFieldEnabled(int nField) const
{
    const CKetField& f = m_Fields[static_cast<std::size_t>(nField)];
    return !IsReadOnly() && nField <= m_nFurthest && !f.bJumped;
}

void CKetFormModel::SetText(int n, const QString& strText)
{
    CKetField& f = m_Fields[static_cast<std::size_t>(n)];
    if (f.strText == strText)
        return;
    f.strText = strText;
    m_bWriting = true;
    if (onFieldChanged)
        onFieldChanged(n);
    m_bWriting = false;
}

bool CKetFormModel::MayChange()
{
    return !onMayChange || onMayChange();
}

void CKetFormModel::Beep()
{
    if (onBeep)
        onBeep();
}

void CKetFormModel::SelectAll(int n)
{
    if (onSelectAll)
        onSelectAll(n);
}

void CKetFormModel::TextEdited(int nField, const QString& strText)
{
    if (m_bWriting || nField < 0 || nField >= GetFieldCount())
        return;
    CKetField& f = m_Fields[static_cast<std::size_t>(nField)];
    if (!MayChange()) {
        // The edit shows again what the field held.
        m_bWriting = true;
        if (onFieldChanged)
            onFieldChanged(nField);
        m_bWriting = false;
        return;
    }
    f.strText = strText;
    f.bChanged = true;
    if (!m_bAutoTab || nField != m_nCurrent)
        return;
    const QString strClean = Clean(f, strText);
    const CVekVar* pVar = VarOf(nField);
    if (strClean != QLatin1String(".") && strClean.size() >= CharsOf(pVar))
        LeaveField(true);
}

// ---- Moving ----

int CKetFormModel::FieldOfRecord(UINT nRecord) const
{
    return nRecord == 0 ? 0 : static_cast<int>(m_pKet->GetDataWord(nRecord));
}

void CKetFormModel::GoToRecord(UINT nRecord)
{
    const int n = std::clamp(FieldOfRecord(nRecord), 0, GetFieldCount());
    m_nFurthest = n;
    for (CKetField& f : m_Fields) {
        f.bChanged = false;
        f.bJumped = false;
        f.nMode = m_pKet->GetMode();
    }
    for (int i = 0; i < GetFieldCount(); ++i)
        SetText(i, DisplayText(i));
    m_bLastFinished = true;
    GoToField(n);
}

void CKetFormModel::StartInterview(UINT nResume)
{
    if (nResume != 0) {
        GoToRecord(nResume);
        return;
    }
    const int n = m_pKet->RunChecksFrom(0);
    if (n == KET_FATAL) {
        if (onFatal)
            onFatal();
        return;
    }
    if (n >= GetFieldCount()) {
        // The checks passed over every question: there is nothing to key. Ending
        // the interview here would start the next one, which ends the same way,
        // without end; the form waits with no field current until the operator
        // moves on.
        m_nFurthest = -1;
        for (CKetField& f : m_Fields) {
            f.bChanged = false;
            f.bJumped = false;
            f.nMode = m_pKet->GetMode();
        }
        for (int i = 0; i < GetFieldCount(); ++i) {
            SetText(i, DisplayText(i));
            if (onFieldChanged)
                onFieldChanged(i);
        }
        m_bLastFinished = true;
        m_nCurrent = GetFieldCount();
        return;
    }
    // The form starts at the first data record the checks reached.
    GoToRecord(static_cast<UINT>(m_Fields[static_cast<std::size_t>(n)].nRecord));
}

void CKetFormModel::GoToField(int n)
{
    if (n >= GetFieldCount()) {
        if (onComplete)
            onComplete();
        return;
    }
    n = std::max(n, 0);
    m_nCurrent = n;
    CKetField& f = m_Fields[static_cast<std::size_t>(n)];
    m_pKet->SetCurrentRecord(static_cast<UINT>(f.nRecord));
    m_pKet->SetCurrentVar(f.nVar);
    if (!IsReadOnly())
        m_nFurthest = std::max(m_nFurthest, n);
    m_nMismatchField = -1;
    m_strMismatch.clear();
    m_nMismatchSpecial = -1;
    f.bJumped = false;
    if (onShowField)
        onShowField(n);
    if (!IsReadOnly() && m_bShowAllCodes && (f.wFlags & ZEC_FLAG_CODE_LIST)) {
        if (onPostCommand)
            onPostCommand(ID_CODE_SHOW_LIST);
        else
            RunCommand(ID_CODE_SHOW_LIST);
    }
}

void CKetFormModel::FocusField(int nField)
{
    if (nField < 0 || nField >= GetFieldCount())
        return;
    m_nCurrent = nField;
    const CKetField& f = m_Fields[static_cast<std::size_t>(nField)];
    m_pKet->SetCurrentRecord(static_cast<UINT>(f.nRecord));
    m_pKet->SetCurrentVar(f.nVar);
}

QString CKetFormModel::Clean(const CKetField& f, const QString& strText) const
{
    QString s = strText;
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    if ((f.wFlags & ZEC_FLAG_LEADING_BLANKS) == 0) {
        qsizetype i = 0;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        s = s.mid(i);
    }
    if (f.wFlags & ZEC_FLAG_UPPER_CASE)
        s = s.toUpper();
    return s;
}

int CKetFormModel::LastOfQuestion(int n) const
{
    while (n + 1 < GetFieldCount()
        && (m_Fields[static_cast<std::size_t>(n)].wFlags & ZEC_FLAG_CHECKS_AFTER) == 0)
        ++n;
    return n;
}

bool CKetFormModel::PartsDisagree(int n) const
{
    const int nFirst = m_Fields[static_cast<std::size_t>(n)].nFirstOfQuestion;
    if (nFirst == n)
        return false;
    bool bSome = false;
    bool bNone = false;
    for (int i = nFirst; i <= n; ++i) {
        const CVekVar* pVar = VarOf(i);
        const bool bHas = pVar && (pVar->IsValueSet() || pVar->IsMissing());
        (bHas ? bSome : bNone) = true;
    }
    return bSome && bNone;
}

void CKetFormModel::MoveOn(bool bLastPart)
{
    if (!bLastPart) {
        GoToField(m_nCurrent + 1);
        return;
    }
    const int n = m_pKet->RunChecks();
    if (n == KET_FATAL) {
        if (onFatal)
            onFatal();
        return;
    }
    GoToField(n);
}

bool CKetFormModel::LeaveField(bool bForward)
{
    if (m_nCurrent < 0 || m_nCurrent >= GetFieldCount())
        return false;
    const int n = m_nCurrent;
    CKetField& f = m_Fields[static_cast<std::size_t>(n)];

    if (!bForward) {
        int k = n - 1;
        while (k > 0 && !IsReadOnly() && !IsFieldEnabled(k))
            --k;
        GoToField(std::max(k, 0));
        return true;
    }
    if (IsReadOnly()) {
        // Nothing is stored in browse mode or on a deleted interview: the
        // operator only reads on.
        GoToField(n + 1);
        return true;
    }

    const QString strText = Clean(f, f.strText);
    SetText(n, strText);
    if (strText.isEmpty() && (f.wFlags & ZEC_FLAG_MAY_BE_EMPTY) == 0 && f.lEmptyCode < 0) {
        Beep();
        // A part of a date, time or span says what it wants.
        if (f.bValuePart)
            platform::prompt().Show(CKetInt::StatusMessage(VALSTATUS_RANGE, VarOf(n)), platform::Icon::Stop);
        return false;
    }
    const bool bEarlier = n < m_nFurthest;
    const int nFurthest = m_nFurthest;
    if (strText.isEmpty()) {
        QString strCommit;
        if (f.wFlags & ZEC_FLAG_CHECK_MARK) {
            const CVekVar* pVar = VarOf(n);
            strCommit = CodeText(pVar ? pVar->GetNotCheckVal() : 0);
        } else if (f.lEmptyCode >= 0) {
            strCommit = CodeText(f.lEmptyCode);
        } else if (f.wFlags & ZEC_FLAG_EMPTY_IS_ZERO) {
            strCommit = QStringLiteral("0");
        } else if (m_pKet->GetMode() == KETMODE_VERIFY && (f.wFlags & ZEC_FLAG_NO_VERIFY) == 0) {
            // Nothing keyed is a second keying too: over the first keyer's
            // answer it is a difference, or the field would pass as verified
            // with an answer nobody confirmed.
            if (CommitField(QString()) != KETSET_STORED)
                return false;
        }
        if (!strCommit.isEmpty()) {
            SetText(n, strCommit);
            if (CommitField(strCommit) != KETSET_STORED)
                return false;
            if (bEarlier)
                ResetLaterFields(n, nFurthest);
        }
    } else if (f.bChanged) {
        if (bEarlier)
            ResetLaterFields(n, nFurthest);
        if (CommitField(strText) != KETSET_STORED)
            return false;
    }
    // A special typed into a list's item leaves the form on the list's last item.
    const int nAt = m_nCurrent;
    const bool bLast = (m_Fields[static_cast<std::size_t>(nAt)].wFlags & ZEC_FLAG_CHECKS_AFTER) != 0;
    if (bLast && PartsDisagree(nAt)) {
        Beep();
        return false;
    }
    MoveOn(bLast);
    return true;
}

void CKetFormModel::ResetLaterFields(int nCurrent, int nFurthest)
{
    const int nFirst = m_Fields[static_cast<std::size_t>(nCurrent)].nFirstOfQuestion;
    const int nLast = LastOfQuestion(nCurrent);
    for (int i = nFirst; i <= nLast; ++i)
        m_Fields[static_cast<std::size_t>(i)].bChanged = true;
    const int nEnd = std::min(nFurthest, GetFieldCount() - 1);
    for (int i = nLast + 1; i <= nEnd; ++i) {
        CKetField& f = m_Fields[static_cast<std::size_t>(i)];
        f.bJumped = true;
        if (m_pKet->GetMode() == KETMODE_VERIFY)
            f.strText.clear();
        m_bWriting = true;
        if (onFieldChanged)
            onFieldChanged(i);
        m_bWriting = false;
    }
    m_nFurthest = nCurrent;
}

void CKetFormModel::RefreshQuestion(int nFirstField)
{
    if (nFirstField < 0 || nFirstField >= GetFieldCount())
        return;
    const int nLast = LastOfQuestion(nFirstField);
    for (int i = nFirstField; i <= nLast; ++i) {
        CKetField& f = m_Fields[static_cast<std::size_t>(i)];
        const bool bExempt = (f.wFlags & ZEC_FLAG_NO_VERIFY) != 0;
        CVekVar* pVar = VarOf(i);
        QString s = pVar ? pVar->GetDeString() : QString();
        if (m_pKet->GetMode() == KETMODE_VERIFY && !bExempt)
            s.clear();
        if (i > nFirstField)
            f.bJumped = true;
        f.bChanged = false;
        SetText(i, s);
        if (onFieldChanged)
            onFieldChanged(i);
    }
}

// ---- Commits ----

int CKetFormModel::StoreText(const QString& strText)
{
    const int n = m_nCurrent;
    CKetField& f = m_Fields[static_cast<std::size_t>(n)];
    CVekVar* pVar = VarOf(n);
    const bool bForce = (f.wFlags & ZEC_FLAG_NO_VERIFY) != 0;
    int nResult = m_pKet->SetValue(pVar, strText, bForce, (f.wFlags & ZEC_FLAG_CHECKS_AFTER) != 0);
    if (nResult == KETSET_MISMATCH) {
        if (m_nMismatchField == n && m_nMismatchSpecial < 0 && m_strMismatch == strText) {
            nResult = m_pKet->SetValue(pVar, strText, true, (f.wFlags & ZEC_FLAG_CHECKS_AFTER) != 0);
            if (nResult != KETSET_STORED) {
                SelectAll(n);
                return KETSET_REFUSED;
            }
        } else {
            m_nMismatchField = n;
            m_strMismatch = strText;
            m_nMismatchSpecial = -1;
            Beep();
            if (m_bShowVerifyMessage)
                platform::prompt().Show(QString::fromLatin1(MSG_KET_VERIFY_CHECK), platform::Icon::Stop);
            SelectAll(n);
            f.bChanged = true;
            return KETSET_MISMATCH;
        }
    }
    if (nResult == KETSET_STORED) {
        f.bChanged = false;
        m_bLastFinished = (f.wFlags & ZEC_FLAG_CHECKS_AFTER) != 0;
        m_nMismatchField = -1;
        return KETSET_STORED;
    }
    SelectAll(n);
    return nResult;
}

int CKetFormModel::CommitField(const QString& strText)
{
    const int n = m_nCurrent;
    const CKetField& f = m_Fields[static_cast<std::size_t>(n)];
    const int nSpecial = SpecialOfTyped(strText);
    if (nSpecial >= 0 && f.bListItem) {
        // Typed into any item, a special answers the whole list, as the Code
        // menu's command does.
        if (!ListAllows(n, nSpecial)) {
            Beep();
            SelectAll(n);
            return KETSET_REFUSED;
        }
        return StorePartsSpecial(f.nFirstOfQuestion, nSpecial) ? KETSET_STORED : KETSET_REFUSED;
    }
    if (nSpecial >= 0) {
        if ((f.wFlags & ZEC_FLAG_SPECIALS) == 0 || !VarAllows(VarOf(n), nSpecial)) {
            Beep();
            SelectAll(n);
            return KETSET_REFUSED;
        }
        return StoreSpecial(nSpecial);
    }
    return StoreText(strText);
}

int CKetFormModel::StoreSpecial(int nCode)
{
    const int n = m_nCurrent;
    CKetField& f = m_Fields[static_cast<std::size_t>(n)];
    CVekVar* pVar = VarOf(n);
    int nResult = m_pKet->SetMissing(pVar, nCode, false);
    if (nResult == KETSET_MISMATCH) {
        if (m_nMismatchField == n && m_nMismatchSpecial == nCode) {
            nResult = m_pKet->SetMissing(pVar, nCode, true);
        } else {
            m_nMismatchField = n;
            m_nMismatchSpecial = nCode;
            m_strMismatch.clear();
            if (m_bShowVerifyMessage) {
                Beep();
                platform::prompt().Show(QString::fromLatin1(MSG_KET_VERIFY_CHECK), platform::Icon::Stop);
            }
            SelectAll(n);
            return KETSET_MISMATCH;
        }
    }
    if (nResult == KETSET_STORED) {
        f.bChanged = false;
        m_bLastFinished = (f.wFlags & ZEC_FLAG_CHECKS_AFTER) != 0;
        m_nMismatchField = -1;
        return KETSET_STORED;
    }
    Beep();
    SelectAll(n);
    return nResult;
}

int CKetFormModel::CommitSpecial(int nCode)
{
    const int nResult = StoreSpecial(nCode);
    if (nResult == KETSET_STORED)
        MoveOn((m_Fields[static_cast<std::size_t>(m_nCurrent)].wFlags & ZEC_FLAG_CHECKS_AFTER) != 0);
    return nResult;
}

bool CKetFormModel::CommitPending()
{
    if (m_nCurrent < 0 || m_nCurrent >= GetFieldCount() || IsReadOnly())
        return true;
    CKetField& f = m_Fields[static_cast<std::size_t>(m_nCurrent)];
    if (!f.bChanged)
        return true;
    const QString strText = Clean(f, f.strText);
    SetText(m_nCurrent, strText);
    if (strText.isEmpty())
        return true;
    if (m_nCurrent < m_nFurthest)
        ResetLaterFields(m_nCurrent, m_nFurthest);
    if (CommitField(strText) != KETSET_STORED)
        return false;
    // Leaving forward from a question's last field runs the checks: they count
    // the interview as keyed and carry its jumps and automatic values, so an
    // interview left right after its answer is not written as one never begun.
    // The form stays where it is; the interview is being left.
    const int n = m_nCurrent;
    if ((m_Fields[static_cast<std::size_t>(n)].wFlags & ZEC_FLAG_CHECKS_AFTER) == 0 || PartsDisagree(n))
        return true;
    if (m_pKet->RunChecks() == KET_FATAL) {
        if (onFatal)
            onFatal();
        return false;
    }
    return true;
}

// ---- Code menu ----

QString CKetFormModel::CodeText(LONG lValue) const
{
    return QString::number(lValue);
}

bool CKetFormModel::IsCommandEnabled(UINT nCommand) const
{
    if (m_nCurrent < 0 || m_nCurrent >= GetFieldCount())
        return false;
    const CKetField& f = m_Fields[static_cast<std::size_t>(m_nCurrent)];
    const CVekVar* pVar = VarOf(m_nCurrent);
    // A list answers a special as a whole, from any of its items.
    const bool bStart = m_bLastFinished || f.bListItem;
    switch (nCommand) {
    case ID_CODE_DONT_KNOW:
        return bStart && VarAllows(pVar, KETSPEC_DONT_KNOW);
    case ID_CODE_REFUSED:
        return bStart && VarAllows(pVar, KETSPEC_REFUSED);
    case ID_CODE_NOT_APPLICABLE:
        return bStart && VarAllows(pVar, KETSPEC_NOT_APPLICABLE);
    case ID_CODE_MISSING:
        return m_pKet->GetGlobalItems().m_bMissingInNonIds != 0;
    case ID_CODE_SHOW_LIST:
        return (f.wFlags & ZEC_FLAG_CODE_LIST) != 0;
    case ID_CODE_CHECK_MARK:
        return (f.wFlags & ZEC_FLAG_CHECK_MARK) != 0;
    case ID_CODE_CLEAR:
    case ID_CODE_COMMENTS:
        return true;
    default:
        return false;
    }
}

void CKetFormModel::MarkAndShow(const QString& strText)
{
    CKetField& f = m_Fields[static_cast<std::size_t>(m_nCurrent)];
    f.bChanged = true;
    SetText(m_nCurrent, strText);
}

bool CKetFormModel::ListAllows(int n, int nSpecial) const
{
    // The item after the first lays out without the specials' flag: the list's
    // first item says whether the list takes them.
    const CKetField& f = m_Fields[static_cast<std::size_t>(n)];
    const CKetField& first = m_Fields[static_cast<std::size_t>(f.nFirstOfQuestion)];
    return (first.wFlags & ZEC_FLAG_SPECIALS) != 0 && VarAllows(VarOf(n), nSpecial);
}

void CKetFormModel::SpecialCommand(int nCode)
{
    const int n = m_nCurrent;
    const CKetField& f = m_Fields[static_cast<std::size_t>(n)];
    if (f.bListItem) {
        // Don't Know, Refused or Not Applicable is the list's answer, not one
        // item's: every item takes it, those keyed before too, so that no item
        // keeps a check beside the list's special.
        if (!ListAllows(n, nCode))
            return;
        MarkAndShow(TextOfSpecial(nCode));
        if (StorePartsSpecial(f.nFirstOfQuestion, nCode))
            MoveOn(true);
        return;
    }
    if ((f.wFlags & ZEC_FLAG_SPECIALS) == 0)
        return;
    MarkAndShow(TextOfSpecial(nCode));
    const bool bSingle = f.nFirstOfQuestion == n && (f.wFlags & ZEC_FLAG_CHECKS_AFTER) != 0;
    if (bSingle || (f.wFlags & ZEC_FLAG_CHECKS_AFTER) != 0) {
        CommitSpecial(nCode);
        return;
    }
    if (StorePartsSpecial(n, nCode))
        MoveOn(true);
}

bool CKetFormModel::StorePartsSpecial(int nFrom, int nCode)
{
    // A part before the last: it and every later part of the question take the
    // special, then the combined variable itself.
    const int nLast = LastOfQuestion(nFrom);
    for (int i = nFrom; i <= nLast; ++i) {
        m_nCurrent = i;
        m_Fields[static_cast<std::size_t>(i)].bChanged = true;
        SetText(i, TextOfSpecial(nCode));
        const int nResult = StoreSpecial(nCode);
        if (nResult != KETSET_STORED) {
            // A difference from the first keying stops the parts with a beep
            // even when no message says so; a refusal has beeped already.
            if (nResult == KETSET_MISMATCH && !m_bShowVerifyMessage)
                Beep();
            m_nCurrent = i;
            if (onShowField)
                onShowField(i);
            return false;
        }
        if (i > nFrom)
            m_Fields[static_cast<std::size_t>(i)].bJumped = true;
        if (onFieldChanged)
            onFieldChanged(i);
    }
    m_nCurrent = nLast;
    const CKetField& first
        = m_Fields[static_cast<std::size_t>(m_Fields[static_cast<std::size_t>(nFrom)].nFirstOfQuestion)];
    if (first.nRecord >= 0) {
        std::unique_ptr<CBlockItems> pItems = m_pKet->ReadItem(static_cast<UINT>(first.nRecord), false);
        const auto* pData = dynamic_cast<const CZecDataItems*>(pItems.get());
        if (pData && pData->m_nVarIndex >= 0)
            if (CVekVar* pCombo = m_pKet->GetVarInfo(static_cast<UINT>(pData->m_nVarIndex)))
                pCombo->SetSpec(nCode);
    }
    return true;
}

void CKetFormModel::RunCommand(UINT nCommand)
{
    if (!IsCommandEnabled(nCommand) || IsReadOnly())
        return;
    if (nCommand != ID_CODE_COMMENTS && !MayChange())
        return;
    const int n = m_nCurrent;
    CKetField& f = m_Fields[static_cast<std::size_t>(n)];
    switch (nCommand) {
    case ID_CODE_DONT_KNOW:
        SpecialCommand(KETSPEC_DONT_KNOW);
        break;
    case ID_CODE_REFUSED:
        SpecialCommand(KETSPEC_REFUSED);
        break;
    case ID_CODE_NOT_APPLICABLE:
        SpecialCommand(KETSPEC_NOT_APPLICABLE);
        break;
    case ID_CODE_MISSING:
        MarkAndShow(QStringLiteral("."));
        CommitSpecial(KETSPEC_MISSING);
        break;
    case ID_CODE_SHOW_LIST: {
        f.bChanged = true;
        const QString strChoice = onPickCode ? onPickCode() : QString();
        if (strChoice.isEmpty())
            break;
        SetText(n, strChoice);
        if (CommitField(strChoice) == KETSET_STORED)
            MoveOn(true);
        break;
    }
    case ID_CODE_CHECK_MARK:
    case ID_CODE_CLEAR: {
        const CVekVar* pVar = VarOf(n);
        if ((f.wFlags & ZEC_FLAG_CHECK_MARK) == 0) {
            // Clear on any other field only empties it; nothing is stored until
            // the operator leaves it.
            MarkAndShow(QString());
            break;
        }
        const LONG lCode = nCommand == ID_CODE_CHECK_MARK ? (pVar ? pVar->GetCheckVal() : 0)
                                                          : (pVar ? pVar->GetNotCheckVal() : 0);
        MarkAndShow(CodeText(lCode));
        if (CommitField(CodeText(lCode)) == KETSET_STORED)
            MoveOn((f.wFlags & ZEC_FLAG_CHECKS_AFTER) != 0);
        // The field moved to keeps its text and its stored answer: emptying it
        // would overwrite that answer when the operator leaves it.
        break;
    }
    case ID_CODE_COMMENTS:
        if (onComments)
            onComments();
        break;
    default:
        break;
    }
}

// CKetInt, the data-entry controller, and CKetLog, the verification log.
#include "dataentry/KetInt.h"

#include "common/VekValueSnapshot.h"

#include "common/VekEval.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/VersionText.h"
#include "dataentry/PelDoc.h"
#include "platform/File.h"
#include "platform/Locale.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// A text flag settles it first. Otherwise a variable counts as numeric when it is flagged numeric,
// is numeric, ranking or check-all, or has a list of codes.
bool IsNumberVar(const CVekVar* pVar)
{
    if (pVar->m_dwFlags & VARFLAG_TEXT)
        return false;
    return (pVar->m_dwFlags & VARFLAG_NUMERIC) != 0 || pVar->IsNumeric() || pVar->IsRanking()
        || pVar->IsCheckAll() || !pVar->m_Codes.empty();
}

// Compares lA/lDivA with lB/lDivB by cross-multiplying in 64 bits, so two LONG products cannot
// overflow. With a zero or negative divisor both parts must be equal as stored.
bool SameBound(LONG lA, LONG lDivA, LONG lB, LONG lDivB)
{
    if (lDivA <= 0 || lDivB <= 0)
        return lA == lB && lDivA == lDivB;
    return static_cast<qint64>(lA) * lDivB == static_cast<qint64>(lB) * lDivA;
}

// Whether two values of a variable are the same answer: the same special, or the
// same number whatever the typing ("007" and "7", "1.50" and "1.5"), or the same text.
bool SameAnswer(const CVekVar* pVar, const CVekValue& a, const CVekValue& b)
{
    // An answer and an empty value are never the same; two empty values always are.
    if (a.IsValueSet() != b.IsValueSet())
        return false;
    if (!a.IsValueSet())
        return true;
    // The special bits must match exactly; when they do and are non-zero, the numbers and text
    // behind them are not compared.
    if ((a.m_wFlags & VAL_SPECIALS) != (b.m_wFlags & VAL_SPECIALS))
        return false;
    if (a.m_wFlags & VAL_SPECIALS)
        return true;
    // Text variables compare their display strings exactly, so "Yes" and "yes" differ.
    if (!IsNumberVar(pVar))
        return a.m_strDisp == b.m_strDisp;
    // Each bound is compared against its own divisor, so "1.50" stored as 150/100 and "1.5" stored
    // as 15/10 agree: 150*10 == 15*100.
    if (!SameBound(a.m_range.lMin, a.m_range.lDiv, b.m_range.lMin, b.m_range.lDiv)
        || !SameBound(a.m_range.lMax, a.m_range.lDiv, b.m_range.lMax, b.m_range.lDiv))
        return false;
    // Combined values of check and ranking groups differ in their text only.
    return pVar->GetPartCount() == 0 || a.m_strDisp == b.m_strDisp;
}

const CVekValue* ValueOf(const CVekVar* pVar)
{
    // May be null when the variable holds no data; CopyOf turns that into a default value.
    return pVar->GetVarData();
}

CVekValue CopyOf(const CVekVar* pVar)
{
    const CVekValue* pValue = ValueOf(pVar);
    return pValue ? *pValue : CVekValue();
}

// A status that leaves nothing to store even when forced.
bool IsUnstorable(int nStatus)
{
    return nStatus == VALSTATUS_NOT_NUMERIC || nStatus == VALSTATUS_NOT_POSITIVE
        || nStatus == VALSTATUS_FORMAT;
}

WORD SpecialFlag(int nSpecial)
{
    // Maps a keyed special to its value flag. KETSPEC_MISSING and any unknown number fall to
    // VAL_MISSING, so SameAsFirst checks missing apart from the others.
    switch (nSpecial) {
    case KETSPEC_DONT_KNOW:
        return VAL_DK;
    case KETSPEC_REFUSED:
        return VAL_REF;
    case KETSPEC_NOT_APPLICABLE:
        return VAL_NA;
    default:
        return VAL_MISSING;
    }
}

} // namespace

int CKetInt::SpecialOfText(const QString& strText)
{
    // Trimmed and upper-cased, so " .d " counts as don't-know. Any other text, including empty
    // text, yields -1, which SetValue treats as an ordinary answer.
    const QString str = strText.trimmed().toUpper();
    if (str == QLatin1String(".D"))
        return KETSPEC_DONT_KNOW;
    if (str == QLatin1String(".R"))
        return KETSPEC_REFUSED;
    if (str == QLatin1String(".N"))
        return KETSPEC_NOT_APPLICABLE;
    if (str == QLatin1String("."))
        return KETSPEC_MISSING;
    return -1;
}

// ---- CKetLog ----

QString CKetLog::PathFor(const QString& strDataPath)
{
    // The log sits beside the data file, and only the last suffix is replaced: "wave/a.b.dat"
    // gives "wave/a.b.log".
    const QFileInfo info(strDataPath);
    const QString strName = info.completeBaseName() + QStringLiteral(".log");
    // A bare name stays bare, instead of gaining the "./" that QFileInfo::path() would give it.
    if (!strDataPath.contains(QLatin1Char('/')))
        return strName;
    return info.path() + QLatin1Char('/') + strName;
}

bool CKetLog::Open(const QString& strDataPath)
{
    // Closing first writes out the free lines of any earlier log and drops its queue, so nothing
    // queued for one data file reaches another.
    Close();
    m_file.setFileName(PathFor(strDataPath));
    // Unbuffered, so that a write that fails leaves nothing behind to go out later.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // A new log starts with a UTF-16 little-endian byte order mark, matching the byte order Append
    // writes. If the mark fails the file is closed, so IsOpen reports false.
    if (m_file.size() == 0) {
        static const char kBom[] = { '\xFF', '\xFE' };
        if (m_file.write(kBom, 2) != 2 || !m_file.flush()) {
            m_file.close();
            return false;
        }
    }
    return true;
}

void CKetLog::Close()
{
    // Only the leading run of free lines goes out. Changes still waiting on a data store are
    // dropped with the queue.
    if (m_file.isOpen()) {
        WriteReady();
        m_file.close();
    }
    m_queue.clear();
}

bool CKetLog::Append(const QString& strText)
{
    if (!m_file.isOpen())
        return false;
    QByteArray bytes;
    // Each character is written low byte first: 'A' (0x0041) becomes 0x41 0x00.
    bytes.reserve(strText.size() * 2);
    for (QChar ch : strText) {
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
        bytes.append(static_cast<char>(ch.unicode() >> 8));
    }
    // The size before the write is kept so that a failed write can be cut back to it.
    const qint64 nBefore = m_file.size();
    if (m_file.write(bytes) == bytes.size() && m_file.flush())
        return true;
    // Half a line would garble the next one, which is the same line tried again.
    m_file.resize(nBefore);
    return false;
}

bool CKetLog::Queue(const QString& strLine, bool bChange)
{
    // A change waits for the data store; a note is free. WriteReady writes only free lines at the
    // head of the queue, so a note queued behind a waiting change waits too, and the log keeps the
    // order of events.
    m_queue.push_back({ strLine, bChange ? LineState::Waiting : LineState::Free });
    return WriteReady();
}

bool CKetLog::Stored(PelStore what)
{
    // Lines move from Waiting to Written to Free. For example, with [change A waiting, note B
    // free], Written marks A, and Complete frees A and writes A and B together. Discarded drops
    // only the waiting lines, so lines already marked Written stay.
    switch (what) {
    case PelStore::Written:
        for (QueuedLine& line : m_queue) {
            if (line.state == LineState::Waiting)
                line.state = LineState::Written;
        }
        // Marking lines Written frees nothing, so there is nothing to write yet.
        return true;
    case PelStore::Complete:
        for (QueuedLine& line : m_queue) {
            if (line.state == LineState::Written)
                line.state = LineState::Free;
        }
        break;
    case PelStore::Discarded:
        std::erase_if(m_queue, [](const QueuedLine& line) { return line.state == LineState::Waiting; });
        break;
    }
    return WriteReady();
}

bool CKetLog::WriteReady()
{
    std::size_t n = 0;
    QString strText;
    // The free head lines are joined into one Append, so they are written together or not at all.
    while (n < m_queue.size() && m_queue[n].state == LineState::Free)
        strText += m_queue[n++].strLine;
    if (n == 0)
        return true;
    if (!Append(strText))
        return false;
    // Lines leave the queue only after a successful write; after a failure they stay for the next
    // call to try again.
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

// ---- CKetInt: files and data ----

CKetInt::CKetInt()
    : m_pGlobal(std::make_unique<CZecGlobalItems>())
    , m_pLog(std::make_shared<CKetLog>())
{
}

CKetInt::~CKetInt()
{
    // Writes any free lines still queued. The data document's hook holds the log only weakly, so
    // after this it finds nothing to advance.
    m_pLog->Close();
}

bool CKetInt::ReadsWhole()
{
    // The rows the form and the checks read, and the variables a new data file
    // copies its version from: a file that fails later, with a data file half
    // made from it, is refused here instead.
    const UINT nRows = GetRowCount();
    // Each row of the kinds the walk uses is read once; the returned item converts to false when
    // it cannot be read.
    for (UINT r = 0; r < nRows; ++r) {
        const UINT nType = GetDataType(r);
        if (nType != ZEC_KIND_DATA && nType != ZEC_KIND_SKIP && nType != ZEC_KIND_EDIT
            && nType != ZEC_KIND_AUTO)
            continue;
        if (!ReadItem(r, false))
            return false;
    }
    CVekVersDict& dict = CZecDoc::GetDict();
    // Every variable of the dictionary must resolve as well.
    for (UINT i = 0; i < dict.GetVarCount(); ++i) {
        if (!dict.GetVarInfo(i))
            return false;
    }
    return true;
}

bool CKetInt::OpenControlFile(const QString& strPath)
{
    return FinishControlOpen(CZecDoc::OnOpenDocument(strPath), strPath);
}

bool CKetInt::OpenControlFileOn(std::unique_ptr<platform::File> file)
{
    // A null file leaves the path empty for the error message.
    const QString strPath = file ? file->Path() : QString();
    return FinishControlOpen(CZecDoc::OpenOnFile(std::move(file), true), strPath);
}

bool CKetInt::FinishControlOpen(bool bOpened, const QString& strPath)
{
    // Any failure shows the message and clears the control document, so a half-read form is never
    // kept.
    if (!bOpened || !ReadGlobalItems(m_pGlobal.get(), false) || !ReadsWhole()) {
        platform::prompt().Show(QString::fromLatin1(MSG_KET_CANNOT_READ).arg(strPath), platform::Icon::Stop);
        DeleteContents();
        return false;
    }
    // A new control file starts at the first row with nothing reached or verified.
    m_nCurRecord = 0;
    m_nFurthest = 0;
    m_nVerified = 0;
    return true;
}

void CKetInt::SetDataDoc(CPelDoc* pDoc)
{
    // The previous document is detached, so its stores no longer advance this log.
    if (m_pDataDoc && m_pDataDoc != pDoc)
        m_pDataDoc->SetStoreHook({});
    m_pDataDoc = pDoc;
    if (!pDoc)
        return;
    // The mode (enter, verify or browse) comes from the document each time one is set.
    m_nMode = pDoc->GetMode();
    // The document may outlive this controller: the hook holds the log weakly.
    pDoc->SetStoreHook([pWeak = std::weak_ptr<CKetLog>(m_pLog)](PelStore what) {
        const std::shared_ptr<CKetLog> pLog = pWeak.lock();
        if (pLog && !pLog->Stored(what))
            platform::prompt().Show(
                QString::fromLatin1(MSG_KET_LOG_BEHIND).arg(pLog->GetPath()), platform::Icon::Stop);
    });
}

void CKetInt::SetData(CVekVersDict* pDict, CVekIntData* pValues, const QString& strDataPath)
{
    // Working from a dictionary and values without a data document. Detaching any document makes
    // Dict, Values and DataPath fall back to these fields.
    SetDataDoc(nullptr);
    m_pDataDict = pDict;
    m_pDataValues = pValues;
    m_strDataPath = strDataPath;
}

CVekVersDict* CKetInt::Dict() const
{
    // An attached data document always takes precedence over the fields set by SetData.
    return m_pDataDoc ? m_pDataDoc->GetDictInUse() : m_pDataDict;
}

CVekIntData* CKetInt::Values() const
{
    // The order is: the document's record, then explicit values, then the dictionary's own values;
    // it is null if none of them is set.
    if (m_pDataDoc)
        return m_pDataDoc->GetRecord();
    if (m_pDataValues)
        return m_pDataValues;
    return m_pDataDict ? m_pDataDict->GetValues() : nullptr;
}

QString CKetInt::DataPath() const
{
    return m_pDataDoc ? m_pDataDoc->GetPathName() : m_strDataPath;
}

CVekVar* CKetInt::GetVarInfo(UINT nIndex)
{
    CVekVersDict* pDict = Dict();
    return pDict ? pDict->GetVarInfo(nIndex) : nullptr;
}

void CKetInt::ReleaseVar(int nIndex)
{
    // Does nothing when no dictionary is in use.
    if (CVekVersDict* pDict = Dict())
        pDict->Release(nIndex);
}

void CKetInt::Beep()
{
    // A beep callback is optional; without one the call is silent.
    if (m_beep)
        m_beep();
}

void CKetInt::MarkModified()
{
    // The modified flag is what RunChecksFrom and StoreStatus read to decide whether the interview
    // has to be written.
    if (CVekIntData* pData = Values())
        pData->SetModified(true);
}

// ---- Verification log ----

bool CKetInt::OpenVerificationLog(const QString& strDataPath)
{
    // On failure the path is put in with a "%s" replace rather than arg(), and the warning is
    // shown to the operator.
    if (m_pLog->Open(strDataPath))
        return true;
    platform::prompt().Show(
        QString::fromLatin1(MSG_KET_LOG_OPEN).replace(QLatin1String("%s"), CKetLog::PathFor(strDataPath)),
        platform::Icon::Warning);
    return false;
}

bool CKetInt::LogVerifying(const QString& strIdentifiers)
{
    // A note is not tied to any data store, so it goes out as soon as nothing ahead of it is
    // waiting.
    return LogNote(QStringLiteral("Verifying ") + strIdentifiers + QStringLiteral("\r\n"));
}

bool CKetInt::IsReadProtected() const
{
    const CVekVersDict* pDict = Dict();
    // A dictionary encrypted with a password counts as read-protected.
    return pDict && pDict->IsEncUsingPassword();
}

void CKetInt::ReportLogBehind()
{
    platform::prompt().Show(
        QString::fromLatin1(MSG_KET_LOG_BEHIND).arg(m_pLog->GetPath()), platform::Icon::Stop);
}

bool CKetInt::LogLine(const QString& strLine)
{
    // A false return makes the caller refuse the change and restore the variable.
    if (m_pLog->IsOpen()) {
        // Queued lines wait for the store. A failed write here concerns earlier free lines that
        // stay queued, so the change itself still goes ahead.
        if (m_pDataDoc) {
            // The line goes out once the data file holds the change.
            if (!m_pLog->Queue(strLine, true))
                ReportLogBehind();
            return true;
        }
        // Without a data file nothing stands between the change and its line.
        if (m_pLog->GetQueuedCount() == 0 && m_pLog->Append(strLine))
            return true;
    }
    platform::prompt().Show(
        QString::fromLatin1(MSG_KET_LOG_WRITE).arg(m_pLog->GetPath()), platform::Icon::Stop);
    return false;
}

bool CKetInt::LogNote(const QString& strLine)
{
    // Returns false when no log is open, as in enter mode.
    if (!m_pLog->IsOpen())
        return false;
    if (m_pLog->Queue(strLine, false))
        return true;
    ReportLogBehind();
    return false;
}

bool CKetInt::LogChange(const CVekVar* pVar, const QString& strOld, const QString& strNew, bool bInvalid)
{
    // Lines are headed "text2/name" of the variable and end in CR LF.
    const QString strHead = pVar->m_strText2 + QLatin1Char('/') + pVar->m_strName;
    // Values of a read-protected version never reach a file in clear.
    if (IsReadProtected())
        return LogLine(strHead + QStringLiteral(": was changed\r\n"));
    return LogLine(strHead + QStringLiteral(": was changed from ") + strOld + QStringLiteral(" to ")
        + (bInvalid ? QStringLiteral(" the normally invalid ") : QString()) + strNew
        + QStringLiteral("\r\n"));
}

bool CKetInt::LogMissing(const CVekVar* pVar, const QString& strOld)
{
    const QString strHead = pVar->m_strText2 + QLatin1Char('/') + pVar->m_strName;
    if (IsReadProtected())
        return LogLine(strHead + QStringLiteral(": was changed\r\n"));
    return LogLine(
        strHead + QStringLiteral(": was changed from ") + strOld + QStringLiteral(" to missing\r\n"));
}

bool CKetInt::LogEditIgnored()
{
    // Enter mode keeps no log; there is nothing to write to.
    if (!m_pLog->IsOpen())
        return true;
    // With no current variable the note carries an empty head.
    CVekVar* pVar = m_nCurVar >= 0 ? GetVarInfo(static_cast<UINT>(m_nCurVar)) : nullptr;
    const QString strHead = pVar ? pVar->m_strText2 + QLatin1Char('/') + pVar->m_strName : QString();
    return LogNote(QStringLiteral("After ") + strHead + QStringLiteral(": edit check ignored\r\n"));
}

// ---- Messages ----

QString CKetInt::StatusMessage(int nStatus, const CVekVar* pVar)
{
    // Maps a validation status to the operator's message. Unknown statuses give an empty string.
    // The two rank warnings are put as questions because AcceptWarning asks them.
    switch (nStatus) {
    case VALSTATUS_NOT_NUMERIC:
        return QStringLiteral("You must enter a numeric value for this item.");
    case VALSTATUS_NOT_INTEGER:
        return QStringLiteral("You must enter an integer value for this item.");
    case VALSTATUS_NOT_POSITIVE:
        return QStringLiteral("You must enter a positive integer value for this item.");
    case VALSTATUS_DECIMALS:
        return QStringLiteral("You have entered too many digits after the decimal point.");
    case VALSTATUS_FORMAT:
        return QStringLiteral("You entered a value that is not a proper numeric format.");
    case VALSTATUS_RANGE:
        // Without a variable the range shows as 0 - 0.
        return QStringLiteral("You must enter a value within the range %1 - %2 for this item.")
            .arg(pVar ? pVar->GetMinValue() : 0)
            .arg(pVar ? pVar->GetMaxValue() : 0);
    case VALSTATUS_NOT_CODE:
        return QStringLiteral("The value you have entered is not an allowed code for this item.");
    case VALSTATUS_DATE_RANGE:
        return QStringLiteral("The value you have entered for this item will not form a proper date/time in "
                              "the acceptable range.");
    case VALSTATUS_CHECKS:
        return QStringLiteral("The values you have entered do not form a valid check-each response.");
    case VALSTATUS_RANKS:
        return QStringLiteral("The values you have entered do not form a valid rank list.");
    case VALSTATUS_RANK_DUPLICATE:
        return QStringLiteral(
            "Warning:  The rank list contains duplicate values.  Do you want to modify the list?");
    case VALSTATUS_RANK_COUNT:
        return QStringLiteral(
            "Warning:  The number of items ranked is less than required or more than allowed.  "
            "Do you want to modify the list?");
    case VALSTATUS_NO_COMBINE:
        return QString::fromLatin1(MSG_KET_NO_COMBINE);
    case VALSTATUS_ALPHANUMERIC:
        return QStringLiteral("You may only enter letters and/or numbers in this field.");
    case VALSTATUS_PATTERN:
        return QStringLiteral("You must enter a value that matches the following pattern:\n\n%1")
            .arg(pVar ? pVar->m_strPattern : QString());
    default:
        return QString();
    }
}

// ---- Storing keyed text ----

int CKetInt::SetValue(CVekVar* pVar, const QString& strText, bool bForce, bool bLastField)
{
    // Returns one of KETSET_STORED, KETSET_MISMATCH or KETSET_REFUSED.
    if (!pVar)
        return KETSET_REFUSED;
    const int nSpecial = SpecialOfText(strText);
    // A keyed special is handled the same way in every mode, before any validation.
    if (nSpecial >= 0)
        return SetMissing(pVar, nSpecial, bForce);
    switch (m_nMode) {
    case KETMODE_ENTER:
        return EnterValue(pVar, strText, bLastField);
    case KETMODE_VERIFY:
        return VerifyValue(pVar, strText, bForce, bLastField);
    // Browse mode, or any other mode, stores nothing.
    default:
        return KETSET_REFUSED;
    }
}

bool CKetInt::AcceptWarning(CVekVar* pVar, int nStatus)
{
    // Only the two rank warnings can be accepted. Every other status beeps, shows its message and
    // refuses.
    if (nStatus == VALSTATUS_RANK_DUPLICATE || nStatus == VALSTATUS_RANK_COUNT) {
        // Yes: the operator modifies the entry; No: it stands as keyed.
        return platform::prompt().Ask(
                   StatusMessage(nStatus, pVar), platform::Buttons::YesNo, platform::Icon::Warning)
            == platform::Button::No;
    }
    Beep();
    platform::prompt().Show(StatusMessage(nStatus, pVar), platform::Icon::Stop);
    return false;
}

int CKetInt::EnterValue(CVekVar* pVar, const QString& strText, bool bLastField)
{
    // Enter mode never forces: a value is stored only when it is valid or the
    // operator accepts a warning.
    const int nStatus = pVar->ValidateForDE(strText, false, bLastField);
    if (nStatus == VALSTATUS_OK) {
        // A blank but valid entry does not mark the record as modified.
        if (!strText.trimmed().isEmpty())
            MarkModified();
        return KETSET_STORED;
    }
    if (!AcceptWarning(pVar, nStatus))
        return KETSET_REFUSED;
    // The second call forces the text in once the warning has been accepted.
    pVar->ValidateForDE(strText, true, bLastField);
    MarkModified();
    return KETSET_STORED;
}

int CKetInt::VerifyValue(CVekVar* pVar, const QString& strText, bool bForce, bool bLastField)
{
    // Every trial below stores the keyed text into the variable. The snapshot lets the first
    // keying be put back.
    CVekValueSnapshot snapshot(pVar);
    const CVekValue old = snapshot.Own();
    // The log text of the first keying is taken before anything is changed.
    const QString strOld = pVar->GetLogValue();

    // Keying nothing over a stored answer is a difference, and cannot replace it:
    // a value is taken away only by keying a special.
    if (strText.trimmed().isEmpty()) {
        // Nothing stored and nothing keyed is a match.
        if (!old.IsValueSet())
            return KETSET_STORED;
        if (!bForce)
            return KETSET_MISMATCH;
        // Forced blank text is refused: removing a value takes a special.
        Beep();
        return KETSET_REFUSED;
    }

    // Unforced validation; its status decides which path below is taken.
    int nStatus = pVar->ValidateForDE(strText, false, bLastField);
    bool bInvalid = false;
    if (nStatus != VALSTATUS_OK) {
        if (!bForce) {
            if (nStatus == VALSTATUS_RANK_DUPLICATE || nStatus == VALSTATUS_RANK_COUNT) {
                // A warning accepted as keyed is compared like any other answer.
                if (!AcceptWarning(pVar, nStatus))
                    return KETSET_REFUSED;
                pVar->ValidateForDE(strText, true, bLastField);
                const bool bSame = SameAnswer(pVar, old, CopyOf(pVar));
                snapshot.Restore();
                return bSame ? KETSET_STORED : KETSET_MISMATCH;
            }
            // An invalid text is compared too, not refused: keyed the same way
            // a second time it is forced, and only then does the operator decide
            // whether the normally invalid value stands. A text that cannot be
            // stored at all differs from any first keying.
            if (IsUnstorable(nStatus))
                return KETSET_MISMATCH;
            // The variable is cleared so that IsValueSet afterwards reflects only this forced
            // keying, not the value from the first keying.
            snapshot.ClearOwn();
            pVar->ValidateForDE(strText, true, bLastField);
            const bool bSame = pVar->IsValueSet() && SameAnswer(pVar, old, CopyOf(pVar));
            snapshot.Restore();
            return bSame ? KETSET_STORED : KETSET_MISMATCH;
        }
        // Forced, but the text cannot be stored at all.
        if (IsUnstorable(nStatus)) {
            Beep();
            platform::prompt().Show(StatusMessage(nStatus, pVar), platform::Icon::Stop);
            return KETSET_REFUSED;
        }
        // A forced value that is normally invalid needs the operator's consent.
        if (platform::prompt().Ask(QString::fromLatin1(MSG_KET_FORCE_INVALID), platform::Buttons::YesNo,
                platform::Icon::Question)
            != platform::Button::Yes)
            return KETSET_REFUSED;
        snapshot.ClearOwn();
        nStatus = pVar->ValidateForDE(strText, true, bLastField);
        // Forcing left no value, so the first keying is put back and the entry refused.
        if (!pVar->IsValueSet()) {
            snapshot.Restore();
            Beep();
            platform::prompt().Show(StatusMessage(nStatus, pVar), platform::Icon::Stop);
            return KETSET_REFUSED;
        }
        bInvalid = true;
    }

    // For example, with "7" stored, keying "007" compares 7/1 with 7/1 and matches. The restore
    // keeps the stored typing "7".
    if (SameAnswer(pVar, old, CopyOf(pVar))) {
        // The first keying stands as it was stored.
        snapshot.Restore();
        return KETSET_STORED;
    }
    // A difference that is not forced leaves the first keying in place for the operator to key
    // again.
    if (!bForce) {
        snapshot.Restore();
        return KETSET_MISMATCH;
    }
    // A forced difference stays only if its log line is accepted; otherwise the first keying
    // returns.
    if (!LogChange(pVar, strOld, pVar->GetLogValue(), bInvalid)) {
        snapshot.Restore();
        return KETSET_REFUSED;
    }
    MarkModified();
    return KETSET_STORED;
}

// ---- Specials ----

bool CKetInt::AllowsSpecial(const CVekVar* pVar, int nSpecial) const
{
    // A special is allowed when the variable has a code or an index for it.
    switch (nSpecial) {
    case KETSPEC_DONT_KNOW:
        return pVar->m_iCodeDK >= 0 || pVar->m_indexDK >= 0;
    case KETSPEC_REFUSED:
        return pVar->m_iCodeRef >= 0 || pVar->m_indexRef >= 0;
    case KETSPEC_NOT_APPLICABLE:
        return pVar->m_iCodeNA >= 0 || pVar->m_indexNA >= 0;
    case KETSPEC_MISSING:
        // Missing also needs the global setting, and is never allowed for an ID variable.
        return m_pGlobal->m_bMissingInNonIds != 0 && !pVar->IsID();
    default:
        return false;
    }
}

void CKetInt::StoreSpecial(CVekVar* pVar, int nSpecial)
{
    // Missing goes through SetMissing; each other special goes through SetSpec with its number.
    if (nSpecial == KETSPEC_MISSING)
        pVar->SetMissing();
    else
        pVar->SetSpec(nSpecial);
}

bool CKetInt::SameAsFirst(const CVekVar* pVar, int nSpecial) const
{
    const CVekValue* pValue = ValueOf(pVar);
    // With no value and no missing mark there is nothing to match, so any keyed special differs
    // from the first keying.
    if (!pValue || (!pValue->IsValueSet() && !pValue->IsMissing()))
        return false;
    if (nSpecial == KETSPEC_MISSING)
        return pValue->IsMissing();
    // The special bits must equal exactly the flag of the keyed special.
    return (pValue->m_wFlags & VAL_SPECIALS) == SpecialFlag(nSpecial);
}

int CKetInt::SetMissing(CVekVar* pVar, int nSpecial, bool bForce)
{
    // The range check relies on KETSPEC_MISSING .. KETSPEC_NOT_APPLICABLE being the span of valid
    // specials.
    if (!pVar || nSpecial < KETSPEC_MISSING || nSpecial > KETSPEC_NOT_APPLICABLE)
        return KETSET_REFUSED;
    if (m_nMode == KETMODE_ENTER) {
        // In enter mode a special the variable does not allow is refused; there is no override.
        if (!AllowsSpecial(pVar, nSpecial)) {
            Beep();
            return KETSET_REFUSED;
        }
        StoreSpecial(pVar, nSpecial);
        MarkModified();
        return KETSET_STORED;
    }
    if (m_nMode != KETMODE_VERIFY)
        return KETSET_REFUSED;

    // A match stores nothing new and logs nothing.
    if (SameAsFirst(pVar, nSpecial))
        return KETSET_STORED;
    if (!bForce)
        return KETSET_MISMATCH;
    // In verify mode a forced special the variable does not allow needs consent, and is logged as
    // normally invalid.
    const bool bAllowed = AllowsSpecial(pVar, nSpecial);
    if (!bAllowed
        && platform::prompt().Ask(
               QString::fromLatin1(MSG_KET_FORCE_INVALID), platform::Buttons::YesNo, platform::Icon::Question)
            != platform::Button::Yes)
        return KETSET_REFUSED;
    // The snapshot is taken only after consent, so that a refused log line can undo the store.
    CVekValueSnapshot snapshot(pVar);
    const QString strOld = pVar->GetLogValue();
    StoreSpecial(pVar, nSpecial);
    const bool bLogged = nSpecial == KETSPEC_MISSING
        ? LogMissing(pVar, strOld)
        : LogChange(pVar, strOld, pVar->GetLogValue(), !bAllowed);
    if (!bLogged) {
        snapshot.Restore();
        return KETSET_REFUSED;
    }
    MarkModified();
    return KETSET_STORED;
}

// ---- Form and fills ----

bool CKetInt::BuildForm(CKetForm* pForm)
{
    // The form is kept even when null, so SkipRecords and EndOfForm can see that there is none.
    m_pForm = pForm;
    if (!pForm)
        return false;
    const UINT nRows = GetRowCount();
    for (UINT r = 0; r < nRows; ++r) {
        // Only data rows become questions.
        if (GetDataType(r) != ZEC_KIND_DATA)
            continue;
        std::unique_ptr<CBlockItems> pItems = ReadItem(r, false);
        auto* pData = dynamic_cast<CZecDataItems*>(pItems.get());
        // A data row that does not read as data items aborts the build.
        if (!pData)
            return false;
        // Fills are expanded once here, from the values held at build time.
        pData->m_strQuestion = ExpandFills(pData->m_strQuestion);
        // The row's data word holds its field index, which FieldOfRecord reads back.
        SetDataWord(r, static_cast<DWORD>(pForm->AddQuestion(r, *pData)));
    }
    return true;
}

QString CKetInt::ExpandFills(const QString& strText)
{
    // Text without "&" is returned unchanged.
    if (!strText.contains(QLatin1Char('&')))
        return strText;
    QString strOut;
    qsizetype i = 0;
    while (i < strText.size()) {
        const QChar ch = strText[i];
        if (ch != QLatin1Char('&')) {
            strOut.append(ch);
            ++i;
            continue;
        }
        // "&[n]" becomes the display of variable n, or "Question " plus its text2 when it has no
        // value. For example, "Age &[3] & up" with variable 3 showing "42" gives "Age 42  up",
        // because a lone "&" is dropped.
        if (i + 1 < strText.size() && strText[i + 1] == QLatin1Char('[')) {
            const qsizetype nClose = strText.indexOf(QLatin1Char(']'), i + 2);
            // An unclosed "&[" is copied as it stands, together with the rest of the text.
            if (nClose < 0) {
                strOut.append(strText.mid(i));
                break;
            }
            bool bOk = false;
            const uint nVar = strText.mid(i + 2, nClose - i - 2).trimmed().toUInt(&bOk);
            CVekVar* pVar = bOk ? GetVarInfo(nVar) : nullptr;
            // An index that does not parse, or that names no variable, leaves "&[...]" literal.
            if (!pVar)
                strOut.append(strText.mid(i, nClose - i + 1));
            else if (pVar->IsValueSet())
                strOut.append(pVar->GetDisp());
            else
                strOut.append(QStringLiteral("Question ") + pVar->m_strText2);
            i = nClose + 1;
            continue;
        }
        ++i; // any other "&" is dropped
    }
    return strOut;
}

// ---- Moving on ----

int CKetInt::FieldOfRecord(UINT nRecord)
{
    // Reads the field index that BuildForm stored in the row's data word.
    return static_cast<int>(GetDataWord(nRecord));
}

int CKetInt::EndOfForm()
{
    // Reaching the end raises the state to entered or verified, depending on the mode.
    CompleteStatus();
    // The field count acts as one past the last field; without a form the largest int stands in.
    return m_pForm ? m_pForm->GetFieldCount() : std::numeric_limits<int>::max();
}

int CKetInt::Fatal()
{
    // Shows the control file's path; KET_FATAL tells callers to stop the walk.
    platform::prompt().Show(QString::fromLatin1(MSG_KET_READ_ERROR).arg(GetPathName()), platform::Icon::Stop);
    return KET_FATAL;
}

LOGVALUE CKetInt::Evaluate(const CExpr& expr)
{
    const CVekVersDict* pDict = Dict();
    // Uses the version's locale when it has one, and the user's default locale otherwise.
    const DWORD dwLCID = pDict && pDict->GetVersion().dwLCID != 0 ? pDict->GetVersion().dwLCID
                                                                  : platform::locale::kLocaleUserDefault;
    CVekEval eval(&expr, Values(), dwLCID);
    return eval.EvaluateCondition();
}

int CKetInt::RunChecks()
{
    // Called after the current question is answered. It picks one of the row's next-distances from
    // the answer and walks on from there.
    std::unique_ptr<CBlockItems> pItems = ReadItem(m_nCurRecord, false);
    const auto* pData = dynamic_cast<const CZecDataItems*>(pItems.get());
    if (!pData)
        return Fatal();

    int nChoice = ZEC_NEXT_OTHER;
    if (CVekVar* pVar
        = pData->m_nVarIndex >= 0 ? GetVarInfo(static_cast<UINT>(pData->m_nVarIndex)) : nullptr) {
        const WORD wFlags = pVar->GetFlags();
        LONG lDesignated = 0;
        // The designated code is the code at m_indexZero. Without one it is 0, so a numeric answer
        // of 0 then takes the ZEC_NEXT_CODE branch.
        if (pVar->m_indexZero >= 0 && static_cast<std::size_t>(pVar->m_indexZero) < pVar->m_Codes.size())
            lDesignated = static_cast<LONG>(pVar->m_Codes[static_cast<std::size_t>(pVar->m_indexZero)]);
        // Specials take priority in this order: don't-know, refused, then not-applicable or
        // skipped, and only after them the designated code.
        if (wFlags & VAL_DK)
            nChoice = ZEC_NEXT_DONT_KNOW;
        else if (wFlags & VAL_REF)
            nChoice = ZEC_NEXT_REFUSED;
        else if (wFlags & (VAL_NA | VAL_SKIPPED))
            nChoice = ZEC_NEXT_NOT_APPLICABLE;
        else if (pVar->IsNumber() && pVar->GetValue() == lDesignated)
            nChoice = ZEC_NEXT_CODE;
    }
    // The state only ever rises, so an interview never goes back from verified to entered.
    if (m_nMode == KETMODE_ENTER)
        m_nState = std::max(m_nState, KETSTATE_PART_ENTERED);
    else if (m_nMode == KETMODE_VERIFY)
        m_nState = std::max(m_nState, KETSTATE_PART_VERIFIED);

    // The distance is at least 1 and the target is clamped to the form. For example, at row 10
    // with a distance of 3, rows 11 and 12 are skipped and the walk starts at 13. With only 12
    // rows, row 11 is skipped and the walk ends the form.
    const qint64 llDist = std::max<qint64>(1, pData->m_nNext[static_cast<std::size_t>(nChoice)]);
    const qint64 llNext = std::min<qint64>(static_cast<qint64>(m_nCurRecord) + llDist, GetRowCount());
    const UINT nFrom = m_nCurRecord + 1;
    if (!SkipRecords(nFrom, static_cast<int>(llNext - nFrom), m_pGlobal->m_bReplaceWithSkipCode != 0, false))
        return Fatal();
    return Walk(static_cast<UINT>(llNext));
}

int CKetInt::RunChecksFrom(UINT nRow)
{
    // What the walk computes on a new interview before anything is keyed
    // (automatic values, jumps over the first questions, even the end of a form
    // that has no question left to ask) is no interview of its own: it goes into
    // the file with the first keyed answer, and is given up with the interview
    // when the operator leaves it untouched. Otherwise every open and every
    // completed interview would leave an empty one behind.
    CVekIntData* pData = Values();
    // An interview is untouched when it is new and its record holds no change yet.
    const bool bUntouched = pData && !pData->IsModified() && m_pDataDoc && m_pDataDoc->IsNewInterview();
    const int nState = m_nState;
    const int n = Walk(nRow);
    // A fatal walk leaves the flag and the state as the walk left them.
    if (bUntouched && n != KET_FATAL) {
        pData->SetModified(false);
        m_nState = nState;
    }
    return n;
}

int CKetInt::Walk(UINT nRow)
{
    const qint64 llRows = GetRowCount();
    const bool bGlobalOverwrite = m_pGlobal->m_bReplaceWithSkipCode != 0;
    // Rows are only ever walked forward: a correction that goes back returns.
    qint64 r = nRow;
    // Jumps over rows [from, to), clamped to the form.
    auto jump = [&](qint64 llTo, bool bOverwrite, bool bSecond) {
        // Skips only the rows strictly between r and the target. From r=5 to 8, rows 6 and 7 are
        // skipped, and row 8 is then taken by the loop.
        llTo = std::min(llTo, llRows);
        const bool bOk
            = SkipRecords(static_cast<UINT>(r + 1), static_cast<int>(llTo - r - 1), bOverwrite, bSecond);
        r = llTo;
        return bOk;
    };
    while (r < llRows) {
        const UINT nRow = static_cast<UINT>(r);
        const UINT nType = GetDataType(nRow);
        // The walk stops at the first data row and records how far entry, and verification in
        // verify mode, have reached.
        if (nType == ZEC_KIND_DATA) {
            m_nCurRecord = nRow;
            m_nFurthest = std::max(m_nFurthest, nRow);
            if (m_nMode == KETMODE_VERIFY)
                m_nVerified = std::max(m_nVerified, nRow);
            return FieldOfRecord(nRow);
        }
        // Rows of other kinds are passed over.
        if (nType != ZEC_KIND_SKIP && nType != ZEC_KIND_EDIT && nType != ZEC_KIND_AUTO) {
            ++r;
            continue;
        }
        std::unique_ptr<CBlockItems> pItems = ReadItem(nRow, false);
        if (!pItems)
            return Fatal();

        if (const auto* pSkip = dynamic_cast<const CZecSkipItems*>(pItems.get())) {
            // An empty condition always jumps. A target below 1 is raised to 1, so a jump always
            // moves forward.
            const LOGVALUE v = pSkip->m_Expr.m_Tokens.isEmpty() ? LOG_TRUE : Evaluate(pSkip->m_Expr);
            if (v == LOG_TRUE || (v == LOG_UNKNOWN && pSkip->m_nJumpUnknown != 0)) {
                if (!jump(
                        r + std::max(1, pSkip->m_nTarget), pSkip->m_nOverwrite != 0, pSkip->m_nSkipKind != 0))
                    return Fatal();
            } else {
                ++r;
            }
            continue;
        }

        if (const auto* pEdit = dynamic_cast<const CZecEditItems*>(pItems.get())) {
            // A check without a condition has nothing to test and passes.
            const LOGVALUE v = pEdit->m_Expr.m_Tokens.isEmpty() ? LOG_FALSE : Evaluate(pEdit->m_Expr);
            bool bFires = v == LOG_TRUE || (v == LOG_UNKNOWN && pEdit->m_nFireUnknown != 0);
            // Browsing changes nothing and asks nothing.
            if (bFires && m_nMode == KETMODE_BROWSE)
                bFires = false;
            if (bFires && !pEdit->m_strMessage.isEmpty()) {
                const QString strMessage = ExpandFills(pEdit->m_strMessage);
                // A true return from the edit dialog callback means the operator ignores the
                // check; the ignore is logged as a note.
                const bool bIgnore = m_editDlg
                    ? m_editDlg(strMessage)
                    : platform::prompt().Ask(strMessage, platform::Buttons::OkCancel, platform::Icon::Warning)
                        == platform::Button::Ignore;
                if (bIgnore) {
                    LogEditIgnored();
                    bFires = false;
                }
            }
            if (!bFires) {
                // A check that does not fire jumps by its target and uses the global overwrite
                // setting.
                if (!jump(r + std::max(1, pEdit->m_nTarget), bGlobalOverwrite, false))
                    return Fatal();
                continue;
            }
            // Back for correction.
            if (pEdit->m_bCorrectToEnd) {
                // Skips every row that is left, so the loop ends and the form is finished.
                if (!jump(llRows, bGlobalOverwrite, false))
                    return Fatal();
                continue;
            }
            if (pEdit->m_bCorrectToCurrent)
                return FieldOfRecord(m_nCurRecord);
            // A negative target searches from r+target up to r for the earliest data row. For
            // example, at r=20 with -5 it looks at rows 15..19. If none is a data row, the current
            // question stays.
            if (pEdit->m_nTarget < 0) {
                const qint64 llBack = std::max<qint64>(0, r + pEdit->m_nTarget);
                for (qint64 b = llBack; b < r; ++b) {
                    if (GetDataType(static_cast<UINT>(b)) == ZEC_KIND_DATA) {
                        m_nCurRecord = static_cast<UINT>(b);
                        return FieldOfRecord(static_cast<UINT>(b));
                    }
                }
                return FieldOfRecord(m_nCurRecord);
            }
            // A firing check with a positive target and no correction flag goes on to the next
            // row.
            ++r;
            continue;
        }

        if (const auto* pAuto = dynamic_cast<const CZecAutoItems*>(pItems.get())) {
            if (m_nMode != KETMODE_BROWSE)
                ComputeAuto(*pAuto);
            ++r;
            continue;
        }
        // A row of a walked kind whose items match none of the types above is fatal.
        return Fatal();
    }
    return EndOfForm();
}

bool CKetInt::SkipRecords(UINT nFirstRow, int nCount, bool bOverwrite, bool bSecondKind)
{
    const UINT nRows = GetRowCount();
    // A count of zero or less does nothing, and rows past the end are never touched.
    for (qint64 k = 0; k < nCount; ++k) {
        const qint64 llRow = static_cast<qint64>(nFirstRow) + k;
        if (llRow >= nRows)
            break;
        const UINT nRow = static_cast<UINT>(llRow);
        const UINT nType = GetDataType(nRow);
        // Skip and edit rows inside a jumped span are not run. Auto rows are still computed, and
        // data rows are marked skipped.
        if (nType != ZEC_KIND_DATA && nType != ZEC_KIND_AUTO)
            continue;
        std::unique_ptr<CBlockItems> pItems = ReadItem(nRow, false);
        if (!pItems)
            return false;
        if (const auto* pData = dynamic_cast<const CZecDataItems*>(pItems.get())) {
            CVekVar* pVar
                = pData->m_nVarIndex >= 0 ? GetVarInfo(static_cast<UINT>(pData->m_nVarIndex)) : nullptr;
            if (pVar && m_nMode != KETMODE_BROWSE) {
                // Parts first: a part's skip re-combines the whole, which the
                // whole's own skip then settles.
                for (int p = 0; p < pVar->GetPartCount(); ++p) {
                    CVekVar* pPart = pVar->GetPart(p);
                    if (pPart && pPart != pVar)
                        SkipVariable(pPart, bOverwrite, bSecondKind);
                }
                SkipVariable(pVar, bOverwrite, bSecondKind);
            }
            // The form question is refreshed in every mode, browse included.
            if (m_pForm)
                m_pForm->RefreshQuestion(FieldOfRecord(nRow));
        } else if (const auto* pAuto = dynamic_cast<const CZecAutoItems*>(pItems.get())) {
            if (m_nMode != KETMODE_BROWSE)
                ComputeAuto(*pAuto);
        }
    }
    return true;
}

void CKetInt::SkipVariable(CVekVar* pVar, bool bOverwrite, bool bSecondKind)
{
    const CVekValue old = CopyOf(pVar);
    // A real answer survives unless overwrite is set; missing or unset values are always skipped.
    if (old.IsValueSet() && !old.IsMissing() && !bOverwrite)
        return;
    const WORD wKind = bSecondKind ? VAL_SKIP2 : VAL_SKIP1;
    // A value already carrying this skip kind is left alone, so the same jump walked twice logs
    // nothing new.
    if ((old.m_wFlags & VAL_SPECIALS) == wKind)
        return;
    // In verify mode a jump may take away what the first keyer stored: that is
    // a change like any other, and is made only once it is logged.
    if (m_nMode == KETMODE_VERIFY && (old.IsValueSet() || old.IsMissing())) {
        // If the log line is refused, the stored value stays.
        if (!LogChange(pVar, pVar->GetLogValue(), QStringLiteral(".S"), false))
            return;
    }
    pVar->SkipVar(bSecondKind);
    MarkModified();
}

void CKetInt::ComputeAuto(const CZecAutoItems& items)
{
    // Does nothing when no variable or no values are available.
    CVekVar* pVar = items.m_nVarIndex >= 0 ? GetVarInfo(static_cast<UINT>(items.m_nVarIndex)) : nullptr;
    if (!pVar || !pVar->GetValues())
        return;
    // The snapshot and old log text let a logged change be undone in verify mode.
    CVekValueSnapshot snapshot(pVar);
    const CVekValue old = snapshot.Own();
    const QString strOld = pVar->GetLogValue();
    const CVekVersDict* pDict = Dict();
    const DWORD dwLCID = pDict && pDict->GetVersion().dwLCID != 0 ? pDict->GetVersion().dwLCID
                                                                  : platform::locale::kLocaleUserDefault;

    switch (items.m_nKind) {
    case 0:
        pVar->SetDate();
        break;
    case 1:
        pVar->SetTime();
        break;
    case 2: {
        const qint64 llNow = CVekVar::Now().toSecsSinceEpoch();
        const qint64 llStart = pVar->GetValues()->m_dwStartTime;
        // Seconds since the values' start time, or 0 if the clock reads earlier than that start.
        const DWORD dwElapsed = llNow > llStart ? static_cast<DWORD>(llNow - llStart) : 0;
        // The unit name comes from the dictionary, and is "Seconds" when none is set.
        QString strUnits = pDict ? pDict->m_strUnits[UNIT_SECONDS] : QString();
        if (strUnits.isEmpty())
            strUnits = QStringLiteral("Seconds");
        pVar->SetElapsed(dwElapsed, strUnits);
        break;
    }
    case 3:
        pVar->SetLang();
        break;
    case 4:
        pVar->SetMode();
        break;
    case 5:
        pVar->SetString(DataPath());
        break;
    case 6:
        pVar->SetString(items.m_strText);
        break;
    case 8: {
        CVekEval eval(&items.m_Expr, Values(), dwLCID);
        pVar->SetString(eval.EvaluateString());
        break;
    }
    case 9:
        pVar->SetString(GetProgramVersionText());
        break;
    case 7:
    case 10:
    case 11: {
        CVekEval eval(&items.m_Expr, Values(), dwLCID);
        bool bOk = false;
        const CVekNumValue value = eval.EvaluateNumber(&bOk);
        // A failed evaluation stores missing when the expression used a missing value, and
        // otherwise stores the variable's skip1 code shown as "[Undefined]".
        if (!bOk) {
            if (eval.GetFlags() & EVAL_USED_MISSING)
                pVar->SetMissing();
            else
                pVar->SetValue(pVar->m_lSkip1, QStringLiteral("[Undefined]"));
            break;
        }
        QString strDisp;
        if (value.lDiv == 1) {
            strDisp = QString::number(value.lMin);
        } else {
            // "%f" gives six decimals, and the point then becomes the locale's: lMin 15 with lDiv
            // 10 gives "1.500000", and under a comma locale "1,500000".
            strDisp = QString::asprintf("%f", static_cast<double>(value.lMin) / value.lDiv);
            const QString strPoint = platform::locale::ToQLocale(dwLCID).decimalPoint();
            const qsizetype nPoint = strDisp.indexOf(QLatin1Char('.'));
            if (nPoint >= 0 && !strPoint.isEmpty())
                strDisp.replace(nPoint, 1, strPoint);
        }
        pVar->SetValue(value.lMin, value.lMax, value.lMin, strDisp, 0, false, value.lDiv);
        break;
    }
    default:
        // An unknown kind returns before any comparison or logging.
        return;
    }

    // In verify mode a recomputed value that differs from the stored one is a logged change, and
    // it is undone if the log refuses it. Enter mode logs nothing.
    if (m_nMode == KETMODE_VERIFY && (old.IsValueSet() || old.IsMissing())
        && !SameAnswer(pVar, old, CopyOf(pVar))) {
        if (!LogChange(pVar, strOld, pVar->GetLogValue(), false))
            snapshot.Restore();
    }
}

// ---- Entry state ----

int CKetInt::StateOfStatus(UINT nStatus)
{
    // The deleted bit is masked off first; any code not listed counts as a new interview.
    switch (nStatus & ~INTSTATUS_DELETED) {
    case INTSTATUS_CODE2:
        return KETSTATE_PART_ENTERED;
    case INTSTATUS_CODE3:
        return KETSTATE_ENTERED;
    case INTSTATUS_CODE4:
        return KETSTATE_PART_VERIFIED;
    case INTSTATUS_CODE5:
        return KETSTATE_VERIFIED;
    default:
        return KETSTATE_NEW;
    }
}

int CKetInt::CodeOfState(int nState, bool bDeleted)
{
    // The state number is written as the status code, with the deleted bit added when needed.
    return nState | (bDeleted ? static_cast<int>(INTSTATUS_DELETED) : 0);
}

void CKetInt::SetStatus()
{
    const CVekIntData* pData = Values();
    // Loaded from the record at the start of an interview; the stored values are what StoreStatus
    // compares against later.
    m_nStoredStatus = pData ? pData->m_nStatus : 0;
    m_nStoredLast = pData ? pData->m_nLastElem : 0;
    m_bDeleted = (m_nStoredStatus & INTSTATUS_DELETED) != 0;
    m_nState = StateOfStatus(m_nStoredStatus);
    m_nFurthest = m_nStoredLast;
    // A resume point for verification exists only once verification has begun.
    m_nVerified = m_nState >= KETSTATE_PART_VERIFIED ? m_nStoredLast : 0;
}

void CKetInt::CompleteStatus()
{
    // The state only rises: finishing entry on a verified interview keeps it verified.
    if (m_nMode == KETMODE_ENTER)
        m_nState = std::max(m_nState, KETSTATE_ENTERED);
    else if (m_nMode == KETMODE_VERIFY)
        m_nState = std::max(m_nState, KETSTATE_VERIFIED);
}

void CKetInt::StoreStatus()
{
    CVekIntData* pData = Values();
    // Browse mode never writes a status.
    if (!pData || m_nMode == KETMODE_BROWSE)
        return;
    const bool bStateChanged = StateOfStatus(m_nStoredStatus) != m_nState
        || ((m_nStoredStatus & INTSTATUS_DELETED) != 0) != m_bDeleted;
    // Once verification has begun the stored point is the verification's, which
    // entry never moves: a field keyed only once must not count as verified.
    UINT nLast = m_nFurthest;
    if (m_nState >= KETSTATE_PART_VERIFIED)
        nLast = m_nMode == KETMODE_VERIFY ? m_nVerified : m_nStoredLast;
    // Nothing changed and the resume point is the same, so nothing is written.
    if (!pData->IsModified() && !bStateChanged && nLast == m_nStoredLast)
        return;
    // A new interview nobody has keyed has no place to resume from worth writing.
    if (!pData->IsModified() && !bStateChanged && m_pDataDoc && m_pDataDoc->IsNewInterview())
        return;
    // Writes the end time, the status code and the resume point. The written values are then
    // cached so that the next call compares against them.
    pData->EndInterview(static_cast<DWORD>(CVekVar::Now().toSecsSinceEpoch()),
        CodeOfState(m_nState, m_bDeleted), static_cast<int>(nLast));
    m_nStoredStatus = pData->m_nStatus;
    m_nStoredLast = pData->m_nLastElem;
}

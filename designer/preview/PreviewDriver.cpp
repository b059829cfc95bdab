// CPreviewDriver: the checks, the temporary control file, the test values played through the rows before the
// selection, and the runner's calls of one preview.
#include "designer/preview/PreviewDriver.h"

#include "common/Block.h"
#include "common/DateItem.h"
#include "common/TimeItem.h"
#include "common/VekEval.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildHost.h"
#include "designer/build/BuildRows.h"
#include "designer/build/Validator.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/PropItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TransItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/preview/PreviewStrings.h"
#include "designer/products/AutoProcessor.h"
#include "designer/products/CodebookHelper.h"
#include "designer/products/ProductWalk.h"
#include "designer/products/SkipReport.h"
#include "designer/products/TestValue.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicFormatItems.h"
#include "interview/engine/ZicItems.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "preview/VekPrevRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <map>

namespace {

// Flag of a format item the interview passes over when it starts past it.
constexpr DWORD kFormatBeforeStart = 0x800;
// Marker word that CheckLoopBacks compares against an edit's marker after trimming and
// upper-casing it; it is handled apart from the document's marker map.
const QString kLastQues = QStringLiteral("LASTQUES");

// The applicability word of the interview modes (3 personal, 4 self).
bool ModeApplies(const CApplItems& appl, UINT nMode)
{
    // Reads slot 5 of m_arrModes for BUILD_MODE_ACASI and slot 4 for any other mode; a zero there
    // means the element is left out of that mode.
    return appl.m_arrModes[nMode == BUILD_MODE_ACASI ? 5 : 4] != 0;
}

// iGender 0 (not yet known) always applies; 1 reads slot 0 of m_arrModes and any other value reads
// slot 1, so an element with a zero in that slot is hidden from that gender.
bool GenderApplies(const CApplItems& appl, int iGender)
{
    return iGender == 0 || (iGender == 1 ? appl.m_arrModes[0] != 0 : appl.m_arrModes[1] != 0);
}

// Prefers the properties record's title, trimmed, when the record reads back with result 1 and the
// title is not blank; otherwise falls back to the document's file title.
QString SpecTitle(CVekDoc& doc)
{
    CPropItems props;
    if (doc.ReadAuxRecord(AUX_PROPERTIES, &props) == 1 && !props.m_strTitle.trimmed().isEmpty())
        return props.m_strTitle.trimmed();
    return doc.GetFileTitle();
}

// The build's boxes and questions go to the preview's host; a file that cannot
// be made names its folder.
class CPreviewBuildHost : public CBuildHost
{
public:
    explicit CPreviewBuildHost(CPreviewHost& host)
        : m_host(host)
    {
    }
    // Returns an empty name without asking, because the preview passes its control file path
    // straight to BuildPreviewFile.
    QString AskBuildFile(
        UINT, CBuildItems*, DWORD, const QString&, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    bool AskYesNo(UINT nMsgId, const QString& strText) override { return m_host.AskYesNo(nMsgId, strText); }
    void ErrorBox(UINT nMsgId, const QString& strText) override
    {
        // Build message 271 is shown as the preview's cannot-write message with m_strFolder in
        // native separators; every other message goes through unchanged.
        if (nMsgId == 271) {
            m_host.ErrorBox(prevmsg::MSG_CANNOT_WRITE,
                prevmsg::Format(prevmsg::MSG_CANNOT_WRITE, QDir::toNativeSeparators(m_strFolder)));
            return;
        }
        m_host.ErrorBox(nMsgId, strText);
    }
    // Always reports that a save is needed, and the three calls after it do nothing, so the build
    // opens, starts and links nothing of its own during a preview.
    bool SaveNeeded(CVekDoc&) override { return true; }
    void OpenFile(const QString&) override { }
    void StartProgram(const QString&, const QString&) override { }
    bool CheckLink(const QUrl&) override { return false; }
    // Progress calls are passed to the preview host, so cancelling the build's progress cancels
    // the same way as the preview's own.
    void StartProgress(const QString& strTitle, const QString& strMessage, UINT nRange) override
    {
        m_host.StartProgress(strTitle, strMessage, nRange);
    }
    bool StepProgress() override { return m_host.StepProgress(); }
    void EndProgress() override { m_host.EndProgress(); }

    // Set by PreviewBuildControl to the control file's folder before the build runs, so message
    // 271 can name it.
    QString m_strFolder;

private:
    CPreviewHost& m_host;
};

} // namespace

// Only references are kept: the document, host and runner source must outlive the driver.
CPreviewDriver::CPreviewDriver(CVekDoc& doc, CPreviewHost& host, IPreviewRunners& runners)
    : m_doc(doc)
    , m_host(host)
    , m_runners(runners)
{
}

CPreviewDriver::~CPreviewDriver()
{
    // Detaches the dictionary from its values record in case the driver goes while a dictionary is
    // still held.
    if (m_pDict)
        m_pDict->SetValues(nullptr);
}

bool CPreviewDriver::Fail(UINT nMsgId, const QString& strText)
{
    // Shows the error and returns false so a caller can end with a single return of Fail.
    m_host.ErrorBox(nMsgId, strText);
    return false;
}

QString CPreviewDriver::WindowTitle(UINT nMode, const QString& strTitle, UINT nFirst, UINT nLast)
{
    // Rows are shown counted from one: nFirst 0 and nLast 4 give "Element 1 to Element 5".
    return QStringLiteral("Vek %1 Preview %2 Element %3 to Element %4")
        .arg(CBuildAI::ModeName(nMode), strTitle, QString::number(nFirst + 1), QString::number(nLast + 1));
}

bool CPreviewDriver::CanPreview(CVekDoc& doc, bool bListActive, bool bRunning)
{
    // No command while a preview runs, while the element list is not active, or for an empty
    // document.
    if (bRunning || !bListActive || doc.GetElementCount() == 0)
        return false;
    const UINT nFirst = doc.GetFirstSelectedRow();
    // The last selected row is clamped to the last element; when the first selected row lies past
    // it the loop does not run and the result is false.
    const UINT nLast = std::min(doc.GetLastSelectedRow(), doc.GetElementCount() - 1);
    for (UINT n = nFirst; n <= nLast; ++n) {
        // Only a data or information element makes the selection worth previewing; selections of
        // skips, edits or other kinds alone are refused.
        const UINT nKind = doc.GetType(n);
        if (nKind == ITEM_DATA || nKind == ITEM_INFO)
            return true;
    }
    return false;
}

void CPreviewDriver::StopPreview()
{
    // Quits whichever runner is set; with neither set, nothing happens.
    if (m_pAIRunner)
        m_pAIRunner->Quit();
    if (m_pSIRunner)
        m_pSIRunner->Quit();
}

bool CPreviewDriver::OnPreview()
{
    // The selection is put in order, so a selection made upward from row 7 to row 3 previews rows
    // 3 to 7.
    const UINT nFirst = std::min(m_doc.GetFirstSelectedRow(), m_doc.GetLastSelectedRow());
    const UINT nLast = std::max(m_doc.GetFirstSelectedRow(), m_doc.GetLastSelectedRow());
    return OnPreview(nFirst, nLast);
}

bool CPreviewDriver::OnPreview(UINT nFirst, UINT nLast)
{
    // Refuses a second preview while one runs, and any preview of an empty document.
    if (IsRunning() || m_doc.GetElementCount() == 0)
        return false;
    // A selection past the end is cut to the last element: rows 2 to 99 of a ten-element document
    // become 2 to 9; a first row past the end then fails the next test.
    nLast = std::min(nLast, m_doc.GetElementCount() - 1);
    if (nFirst > nLast)
        return false;
    const DWORD dwLCID = m_doc.GetLCID();
    const CPreviewSettings settings = CPreviewSettings::Read(m_doc.GetOptions(), dwLCID);
    const UINT nMode = settings.BuildMode();
    // Taken before validation, because validation may move the list and RestoreAfterWarnings puts
    // the scroll position back.
    m_host.RememberScroll();

    {
        // The validator lives only in this block, so its work is finished before translations are
        // read.
        CVekValidator validator(m_doc, m_host.ValidateDisplay());
        if (!validator.Validate(dwLCID, nMode, true)) {
            // Any error, or a failed validation with no warnings either, stops the preview;
            // warnings alone put the list back and the preview goes on.
            if (validator.GetErrorCount() != 0 || validator.GetWarningCount() == 0)
                return Fail(prevmsg::MSG_SPEC_ERRORS, prevmsg::Get(prevmsg::MSG_SPEC_ERRORS));
            m_host.RestoreAfterWarnings(nFirst, nLast);
        }
    }
    // Read here and freed with FreeTrans at the end of the preview; the test dictionary's unit
    // texts and the value playback use them.
    m_doc.ReadTrans(dwLCID);
    if (!m_doc.GetTranslations())
        return Fail(prevmsg::MSG_NO_TRANSLATIONS, prevmsg::Get(prevmsg::MSG_NO_TRANSLATIONS));

    // Everything of this preview lives in a private folder of its own, which
    // goes, with whatever the runner left in it, when the preview ends.
    m_pDir = std::make_unique<QTemporaryDir>(platform::PrivateTempDir() + QStringLiteral("/preview-XXXXXX"));
    bool bRan = false;
    // A folder that could not be made is reported by naming the private temp folder in which it
    // was to be made.
    if (!m_pDir->isValid()) {
        Fail(prevmsg::MSG_CANNOT_WRITE,
            prevmsg::Format(prevmsg::MSG_CANNOT_WRITE, QDir::toNativeSeparators(platform::PrivateTempDir())));
    } else {
        m_strFolder = m_pDir->path();
        // The file name comes from the string table, with .ELM for the self-interview mode and
        // .MUR for any other.
        const QString strPath = m_strFolder + QLatin1Char('/') + prevmsg::Get(prevmsg::STR_PREVIEW_BASE)
            + (nMode == BUILD_MODE_ACASI ? QStringLiteral(".ELM") : QStringLiteral(".MUR"));
        std::vector<UINT> formats;
        // A copy of nFirst that PreviewSetTestValues may move forward past skipped rows; it then
        // sets the title and the start item.
        UINT nStart = nFirst;
        // The order matters: the build fills m_pRows, which the format search uses, and the
        // dictionary must exist before values are played into it; the first failure ends the
        // chain.
        bool bOk = PreviewBuildControl(nMode, nFirst, nLast, strPath) && MakeTestDictionary(nMode)
            && PreviewSetTestValues(*m_pDict, nMode, nStart, nLast, m_nLastVar, formats);
        // Formats are flagged in the finished control file, so the build must already have written
        // them.
        if (bOk && !formats.empty() && !FlagFormats(strPath, formats))
            bOk = Fail(prevmsg::MSG_CANNOT_WRITE,
                prevmsg::Format(prevmsg::MSG_CANNOT_WRITE, QDir::toNativeSeparators(m_strFolder)));
        // Tracked variables are resolved only when logging is on; a stale name stops the preview.
        if (bOk && settings.bLog)
            bOk = TrackedIndices(settings);
        if (bOk) {
            const QFileInfo info(strPath);
            // Absolute path without the last suffix: ".../preview-ab12/X.MUR" gives
            // ".../preview-ab12/X", which Run passes as both the control and the data file base.
            m_strBase = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
            m_strTitle = WindowTitle(nMode, SpecTitle(m_doc), nStart, nLast);
            const std::vector<UINT> table = m_pRows->StartTable();
            // The start table maps a row to its first item; a row outside the table starts at item
            // 0.
            UINT nItem = nStart < table.size() ? table[nStart] : 0;
            // An entry at or above REDIRECT points to a second slot past the rows: with RowCount
            // 10 and entry REDIRECT + 2, slot 10 + 1 + 2 = 13 is read, or 0 when that slot is
            // missing.
            if (nItem >= CBuildRows::REDIRECT) {
                const size_t i
                    = static_cast<size_t>(m_pRows->RowCount()) + 1 + (nItem - CBuildRows::REDIRECT);
                nItem = i < table.size() ? table[i] : 0;
            }
            m_nStartItem = nItem;
            bRan = Run(nMode, settings);
        }
    }
    // Cleanup runs on every path once the folder was attempted: values are detached before m_pDict
    // and m_pData go, so the dictionary is left pointing at nothing freed.
    if (m_pDict)
        m_pDict->SetValues(nullptr);
    m_pData.reset();
    m_pDict.reset();
    // Removing the temporary folder deletes the control file and whatever the runner wrote beside
    // it.
    m_pDir.reset();
    // Pairs with ReadTrans above; m_pRows is kept, so the last build's rows stay readable after
    // the preview.
    m_doc.FreeTrans();
    return bRan;
}

bool CPreviewDriver::Run(UINT nMode, const CPreviewSettings& settings)
{
    QString strError;
    // The runner source chooses the library by mode; a null runner comes with the reason in
    // strError, which goes into the message.
    IVekPrevRunner* pRunner = m_runners.GetRunner(nMode, strError);
    if (!pRunner)
        return Fail(prevmsg::MSG_NO_LIBRARY, prevmsg::Format(prevmsg::MSG_NO_LIBRARY, strError));
    (nMode == BUILD_MODE_ACASI ? m_pSIRunner : m_pAIRunner) = pRunner;
    m_host.RefreshCommands();

    const std::u16string base = m_strBase.toStdU16String();
    const std::u16string title = m_strTitle.toStdU16String();
    // The control and data files share the base path built by OnPreview.
    pRunner->SetControlFile(base.c_str());
    pRunner->SetDataFile(base.c_str());
    const QDate date = settings.PreviewDate();
    // No date is passed when the settings give none, and the interview then keeps its own date.
    if (date.isValid()) {
        // Written as the interview reads dates back: in the user's short date order and separator.
        const std::u16string text
            = platform::locale::ShortDate(platform::locale::UserDefaultLcid(), date).toStdU16String();
        pRunner->SetPreviewDate(text.c_str());
    }
    bool bRan = false;
    // Values are handed over only once the files are prepared; a failed PrepareFiles ends the
    // preview with nothing run and no message from here.
    if (pRunner->PrepareFiles(title.c_str(), m_nStartItem)) {
        pRunner->PrepareValues(m_pDict.get(), m_nLastVar);
        bool bLog = true;
        if (settings.bLog) {
            const std::u16string folder = settings.strLogFolder.toStdU16String();
            const std::u16string name = m_strLogName.toStdU16String();
            const std::vector<std::uint32_t> indices(m_tracked.begin(), m_tracked.end());
            // The runner fills this zeroed buffer with its reason when the log cannot be prepared;
            // the reason is shown under message id 0 and the preview is not run.
            char16_t error[256] = {};
            bLog = pRunner->PrepareLogFile(folder.c_str(), name.c_str(), &indices, error);
            if (!bLog)
                m_host.ErrorBox(0, QString::fromUtf16(error));
        }
        if (bLog) {
            // Run returns when the interview ends, since the preview runs modally; only then
            // counts the preview as run.
            pRunner->Run();
            bRan = true;
        }
    }
    // Both runners are cleared on every path, so the commands become available again whether or
    // not the runner ran.
    m_pAIRunner = nullptr;
    m_pSIRunner = nullptr;
    m_host.RefreshCommands();
    return bRan;
}

bool CPreviewDriver::TrackedIndices(const CPreviewSettings& settings)
{
    // Fills m_tracked anew; a stale name returns with the indices found so far left in it.
    m_tracked.clear();
    std::vector<UINT> subs;
    CVarDict& dict = m_doc.GetDictionary();
    for (const QString& strName : settings.tracked) {
        CVarItems* pVar = nullptr;
        // A name is looked up trimmed as typed, then in upper case; a name found neither way is
        // stale.
        if (!dict.Lookup(strName.trimmed(), pVar) && !dict.Lookup(strName.trimmed().toUpper(), pVar))
            pVar = nullptr;
        if (!pVar)
            return Fail(prevmsg::MSG_TRACKED_STALE, prevmsg::Get(prevmsg::MSG_TRACKED_STALE));
        m_tracked.push_back(pVar->m_nIndex);
        // Sub-variables are held back and appended after all named variables: A (index 4, subs 9
        // and 10) and B (index 6) give 4, 6, 9, 10.
        subs.insert(subs.end(), pVar->m_arrSubs.begin(), pVar->m_arrSubs.end());
    }
    m_tracked.insert(m_tracked.end(), subs.begin(), subs.end());
    m_strLogName = settings.strLogName;
    // A blank log name becomes the specification title, the language tag and the section text,
    // joined by spaces.
    if (m_strLogName.trimmed().isEmpty())
        m_strLogName = SpecTitle(m_doc) + QLatin1Char(' ') + CBuildAI::LanguageTag(m_doc.GetLCID())
            + QLatin1Char(' ') + prevmsg::Format(prevmsg::STR_PREVIEW_SECTION, settings.strSection);
    return true;
}

bool CPreviewDriver::MakeTestDictionary(UINT nMode)
{
    // Builds one dictionary entry for each document variable, in index order, so index i in the
    // document is index i here.
    m_pDict = std::make_unique<CVekVersDict>();
    const CVarDict& vars = m_doc.GetDictionary();
    for (UINT i = 0; i < vars.GetSize(); ++i) {
        CVekVar* pVar = m_pDict->AddVar();
        // A failed AddVar stops at once; the partly filled dictionary stays in m_pDict until
        // OnPreview resets it.
        if (!pVar)
            return false;
        // A missing source variable still leaves its blank entry in place, so later indices stay
        // aligned.
        if (const CVarItems* pFrom = vars.GetVar(static_cast<int>(i))) {
            pFrom->CopyTo(pVar);
            pVar->SetIndex(i);
            pVar->SetArray(m_pDict.get());
        }
    }
    // The identifier and gender variables are handed over as variable indices from the document.
    m_pDict->m_iSiteID = m_doc.m_nSiteVar;
    m_pDict->m_iSubjectID = m_doc.m_nSubjectVar;
    m_pDict->m_QualIDs = m_doc.m_arrIdVars;
    m_pDict->m_iInterviewerID = m_doc.m_nInterviewerVar;
    m_pDict->m_iIDExtra1 = m_doc.m_nGenderVar;
    static constexpr std::array<UINT, UNIT_COUNT> kUnitTexts = { 8, 9, 10, 14, 15, 16, 57 };
    const CTransItems* pTrans = m_doc.GetTranslations();
    // Each unit text comes from the translation table when one is loaded, else from the default
    // text of the same id.
    for (size_t i = 0; i < kUnitTexts.size(); ++i)
        m_pDict->m_strUnits[i]
            = pTrans ? pTrans->Text(kUnitTexts[i]) : CTransItems::DefaultText(kUnitTexts[i]);
    m_pDict->m_Version.wMode = static_cast<WORD>(nMode);
    m_pDict->m_Version.dwLCID = m_doc.GetLCID();
    m_pData = std::make_unique<CVekIntData>();
    // The interview starts on the current time, with m_pData as its data record; m_pData must
    // outlive the dictionary's use of it, hence the reset order in OnPreview.
    m_pDict->BeginInterview(static_cast<DWORD>(QDateTime::currentSecsSinceEpoch()), m_pData.get(), nullptr);
    return true;
}

// ---- the control file ----

bool CPreviewDriver::CheckTables(UINT nFirst, UINT nLast)
{
    // The selection may not cut a table: rows are expanded to find which row each table starts on
    // and the last row it covers.
    CBuildRows rows;
    UINT nBad = 0;
    // An unreadable element names itself one-based and ends the preview.
    if (!rows.Expand(m_doc, &nBad))
        return Fail(274,
            QStringLiteral("The specifications for Element %1 cannot be read.  No products can be created.")
                .arg(nBad + 1));
    std::map<UINT, UINT> tables; // table row -> last row it covers
    for (const CBuildStep& step : rows.Steps())
        if (step.iTableRow >= 0) {
            // A new table entry starts at zero, so the max keeps the furthest row any of its steps
            // reaches.
            UINT& nTableLast = tables[static_cast<UINT>(step.iTableRow)];
            nTableLast = std::max(nTableLast, step.nRow);
        }
    for (const auto& [nTable, nTableLast] : tables) {
        // With the selection 5 to 9, a table at 7 reaching 12 runs out and one at 3 reaching 6
        // runs in; a table at 3 reaching 12 spans the whole selection and passes.
        const bool bRunsOut = nTable >= nFirst && nTable <= nLast && nTableLast > nLast;
        const bool bRunsIn = nTable < nFirst && nTableLast >= nFirst && nTableLast <= nLast;
        if (bRunsOut || bRunsIn)
            return Fail(
                prevmsg::MSG_TABLE_CUT, prevmsg::Format(prevmsg::MSG_TABLE_CUT, QString::number(nTable + 1)));
    }
    return true;
}

bool CPreviewDriver::CheckLoopBacks(UINT nFirst, UINT nLast)
{
    // An edit that branches back to a row before the selection cannot reach that row in a preview,
    // so the user is asked whether to go on.
    for (UINT nRow = nFirst; nRow <= nLast; ++nRow) {
        if (m_doc.GetType(nRow) != ITEM_EDIT)
            continue;
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        auto* pEdit = dynamic_cast<CEditItems*>(pItems.get());
        if (!pEdit)
            continue;
        bool bBefore = false;
        // Branch mode 3 counts back from the edit's row: row 10 with a count of 7 targets row 3,
        // before a selection starting at 5.
        if (pEdit->m_iBranchMode == 3) {
            bBefore = static_cast<long long>(nRow) - pEdit->m_nBranchCount < static_cast<long long>(nFirst);
        } else if (pEdit->m_iBranchMode == 4) {
            const QString strMarker = pEdit->m_strMarker.trimmed().toUpper();
            if (strMarker == kLastQues) {
                // The last question asked before the check: none inside the selection means one before it.
                bBefore = true;
                // Walks back from the row before the edit down to nFirst; an edit at nFirst has
                // none to look at and stays counted as branching back.
                for (UINT n = nRow; n-- > nFirst;)
                    if (m_doc.GetType(n) == ITEM_DATA) {
                        bBefore = false;
                        break;
                    }
            } else {
                const auto it = m_doc.GetMarkerMap().constFind(strMarker);
                // An unknown marker is not treated as branching back.
                bBefore = it != m_doc.GetMarkerMap().constEnd() && it.value() < nFirst;
            }
        }
        if (bBefore)
            return m_host.AskYesNo(prevmsg::MSG_LOOP_BACK, prevmsg::Get(prevmsg::MSG_LOOP_BACK));
    }
    return true;
}

bool CPreviewDriver::PreviewBuildControl(UINT nMode, UINT nFirst, UINT nLast, const QString& strPath)
{
    // The selection checks come first, so a refused selection writes no file.
    if (!CheckTables(nFirst, nLast) || !CheckLoopBacks(nFirst, nLast))
        return false;
    const DWORD dwLCID = m_doc.GetLCID();
    auto* pOpts = dynamic_cast<CBuildAIItems*>(m_doc.ReadBuildOptions(nMode));
    // Options that cannot be read stop the preview without a message of its own.
    if (!pOpts)
        return false;
    m_doc.SetFontsAndFolders(pOpts, dwLCID);
    pOpts->m_arrLCIDs.Select(dwLCID);
    // Settings are read again from the document, as the caller's copy is not passed in.
    const CPreviewSettings settings = CPreviewSettings::Read(m_doc.GetOptions(), dwLCID);
    CBuildAIPreview preview;
    preview.nFirstRow = nFirst;
    preview.nLastRow = nLast;
    preview.bAppendName = settings.bAppendName;
    preview.bAppendInfoId = settings.bAppendInfoId;
    preview.bAppendEditId = settings.bAppendEditId;
    preview.previewDate = settings.PreviewDate();
    // Captures this, so it is called only while BuildPreviewFile runs.
    preview.maxElems = [this, nMode, nLast](UINT nSoFar) { return PreviewGetMaxElems(nMode, nLast, nSoFar); };
    CPreviewBuildHost host(m_host);
    // Lets the build host name this folder when a file cannot be made.
    host.m_strFolder = QFileInfo(strPath).absolutePath();
    CBuildAI build(m_doc, host);
    const bool bOk = build.BuildPreviewFile(strPath, nMode, *pOpts, preview);
    // Freed whether or not the build worked.
    m_doc.FreeBuildOptions(pOpts);
    // The build's rows are kept even when it failed; PreviewSetTestValues and OnPreview read them
    // for format items and the start table.
    m_pRows = std::make_unique<CBuildRows>(build.Rows());
    m_rowVars = CBuildRows::RowVariables(m_doc.GetDictionary(), m_pRows->RowCount());
    if (!bOk)
        return false;
    // Something of the selection must show in this mode.
    for (size_t i = 0; i < m_pRows->StepCount(); ++i) {
        const CBuildStep& step = m_pRows->Step(i);
        if (step.nRow >= nFirst && step.nRow <= nLast && (step.nKind == ITEM_DATA || step.nKind == ITEM_INFO)
            && m_pRows->ItemStart(i + 1) > m_pRows->ItemStart(i))
            return true;
    }
    return Fail(
        prevmsg::MSG_NONE_FOR_MODE, prevmsg::Format(prevmsg::MSG_NONE_FOR_MODE, CBuildAI::ModeName(nMode)));
}

UINT CPreviewDriver::PreviewGetMaxElems(UINT nMode, UINT nLast, UINT nSoFar)
{
    CBuildRows rows;
    // A document that cannot be expanded adds nothing: the count stays nSoFar.
    if (!rows.Expand(m_doc))
        return nSoFar;
    // Counts from the row after the selection: with nSoFar 40 and 12 question items after nLast,
    // 52.
    return nSoFar + CBuildAI::CountQuestionItems(m_doc, rows, nMode, nLast + 1);
}

bool CPreviewDriver::FlagFormats(const QString& strPath, const std::vector<UINT>& items)
{
    CZicDoc zic;
    // The control file is opened in place, and each item is rewritten in its own record.
    if (!zic.OnOpenDocument(strPath, false))
        return false;
    for (const UINT nItem : items) {
        auto pFormat = zic.ReadItem(nItem, false);
        auto* pItem = dynamic_cast<CZicFormatItems*>(pFormat.get());
        // Any listed item that is not a format item ends with false; items already rewritten keep
        // their flag.
        if (!pItem)
            return false;
        // Sets the flag without clearing others, so flagging twice changes nothing.
        pItem->m_dwFlags |= kFormatBeforeStart;
        CBlock block(GROW_RECORD);
        block.SetStoring(true);
        if (!pItem->PackData(&block) || !zic.UpdateInPlace(nItem, &block))
            return false;
    }
    return true;
}

// ---- the test values ----

namespace {

// The value record's range follows the variable's limits once they are set.
void ResetRange(CVekVar& var)
{
    // Only numeric variables whose value is not yet set take the range from minimum to maximum in
    // steps of 1; a set value keeps its range.
    if (CVekValue* pValue = var.GetVarData();
        pValue && (var.m_dwFlags & VARFLAG_NUMERIC) != 0 && !pValue->IsValueSet())
        pValue->SetRange(var.GetMinValue(), var.GetMaxValue(true), 1);
}

} // namespace

// One visit of the walk: what the start and the format list are decided from.
struct CPreviewDriver::Walk
{
    // The visited row; several visits of one row differ by category.
    UINT nRow = 0;
    // The visit's table category, counted from one; 0 outside tables.
    UINT nCategory = 0;
    UINT nKind = 0;
    // Whether a skip covered the row at this visit.
    bool bSkipped = false;
    bool bShows = false; // a data or information element this mode asks
    // Whether the row shows under the gender known at this visit; with gender still unknown it
    // always does.
    bool bShowsToGender = false;
};

bool CPreviewDriver::PreviewSetTestValues(
    CVekVersDict& dict, UINT nMode, UINT& nFirst, UINT nLast, UINT& nLastVar, std::vector<UINT>& formats)
{
    const DWORD dwLCID = m_doc.GetLCID();
    const CPreviewSettings settings = CPreviewSettings::Read(m_doc.GetOptions(), dwLCID);
    const QDate previewDate = settings.PreviewDate();
    CProductWalk walk(m_doc, dwLCID);
    // An unreadable element names itself one-based and ends the preview.
    if (!walk.Prepare())
        return Fail(274,
            QStringLiteral("The specifications for Element %1 cannot be read.  No products can be created.")
                .arg(walk.FailedRow() + 1));
    bool bCalcWhenSkipped = false;
    QString strDataFile;
    // Test answers are written as the interview will write them: in the
    // language's form when the build formats by language.
    DWORD dwFormatLCID = platform::locale::UserDefaultLcid();
    // Without build options, values use the user's format, nothing is calculated in skips, and the
    // data path is empty.
    if (auto* pOpts = dynamic_cast<CBuildAIItems*>(m_doc.ReadBuildOptions(nMode))) {
        pOpts->m_arrLCIDs.Select(dwLCID);
        bCalcWhenSkipped = pOpts->m_bCalcWhenSkipped != 0;
        // The language's own format is used only when its first font word is non-zero and the
        // platform knows the locale.
        if (const int iLang = pOpts->m_arrLCIDs.GetCurrentIndex(); iLang >= 0
            && static_cast<size_t>(iLang) < pOpts->m_arrLang.size()
            && pOpts->m_arrLang[static_cast<size_t>(iLang)].arrFontWords[0] != 0
            && platform::locale::IsKnown(dwLCID))
            dwFormatLCID = dwLCID;
        // The data folder is the option's folder, else the profile's Admin Path, and gets a
        // separator unless it ends in one.
        QString strDir = pOpts->m_strWord3;
        if (strDir.isEmpty())
            strDir
                = platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Admin Path"));
        if (!strDir.isEmpty() && !strDir.endsWith(QLatin1Char('/')) && !strDir.endsWith(QLatin1Char('\\')))
            strDir += QLatin1Char('/');
        const int nLang = pOpts->m_arrLCIDs.GetCurrentIndex();
        const QString strTitle = nLang >= 0 && static_cast<size_t>(nLang) < pOpts->m_arrLang.size()
            ? pOpts->m_arrLang[static_cast<size_t>(nLang)].strText
            : QString();
        // The language's title names the .ARN file; a blank one uses the build's default title for
        // this specification, language and mode.
        strDataFile = strDir
            + (strTitle.isEmpty()
                    ? CBuildAI::DefaultFileTitle(SpecTitle(m_doc), CBuildAI::LanguageTag(dwLCID), nMode)
                    : strTitle)
            + QStringLiteral(".ARN");
        m_doc.FreeBuildOptions(pOpts);
    }

    // Conditions bound to the dictionary as the build binds them, per category inside tables.
    const auto resolved = [this](const CExpr& from, const CProductVisit& visit) {
        // A copy is bound, so the element's stored expression is left as it is.
        CExpr expr;
        expr.Copy(&from);
        CBuildRows::ResolveExpr(expr, m_doc.GetDictionary());
        if (visit.nCategory > 0)
            expr.TableCat(static_cast<int>(visit.nCategory));
        return expr;
    };
    // The gender variable may be missing; iGender then stays 0 and every element shows to both
    // genders.
    const CVarItems* pGender = m_doc.GetDictionary().GetVar(m_doc.m_nGenderVar);
    int iGender = 0;
    int iLastVar = -1;
    CCodebookHelper helper;
    std::vector<Walk> visits;
    // The range is one step per row up to nLast; a visit past nLast takes no step.
    m_host.StartProgress(prevmsg::Get(112), prevmsg::Get(prevmsg::STR_BUILDING_PREVIEW), nLast + 1);
    for (const CProductVisit& visit : walk.Visits()) {
        const UINT nRow = visit.nRow;
        // Rows past the selection are not played, as nothing after it can change where the preview
        // starts.
        if (nRow > nLast)
            continue;
        // A cancel ends the progress and returns false without a message.
        if (!m_host.StepProgress()) {
            m_host.EndProgress();
            return false;
        }
        Walk w;
        w.nRow = nRow;
        w.nCategory = visit.nCategory;
        w.nKind = m_doc.GetType(nRow);
        CElementItems* pItems = walk.Items(nRow);
        // Updates the skip state for this row before it is read, so a skip set by an earlier row
        // covers this one.
        helper.CheckSkipStatus(nRow);
        const bool bSkip = helper.InSkip();
        w.bSkipped = bSkip;
        // With bIgnorePreceding, skips and edits before the selection do not branch; their rows
        // still receive test values.
        const bool bObey = !(settings.bIgnorePreceding && nRow < nFirst);
        switch (w.nKind) {
        case ITEM_DATA: {
            auto* pData = dynamic_cast<CDataItems*>(pItems);
            const int iVar = walk.VarIndex(nRow, visit.nCategory);
            CVekVar* pVar = iVar >= 0 ? dict.GetVarInfo(static_cast<UINT>(iVar)) : nullptr;
            // An element left out of this mode or of the visit's letter takes no value and does
            // not show.
            if (!pData || !ModeApplies(pData->m_appl, nMode) || !walk.Applies(nRow, visit.chLetter))
                break;
            w.bShows = true;
            w.bShowsToGender = GenderApplies(pData->m_appl, iGender);
            if (!w.bShowsToGender || !pVar)
                break;
            // The variable gets its limits and texts before ResetRange, which needs them.
            pData->SetVarMgmt(pVar, &m_doc.GetOptions(), m_doc.GetTranslations(), 0);
            ApplySkipChoice(*pVar, pData->m_wSkipped);
            pVar->m_lSkip1 = SkipCodeOf(*pData, *pVar);
            // A negative second skip code takes the first.
            if (pVar->m_lSkip2 < 0)
                pVar->m_lSkip2 = pVar->m_lSkip1;
            ResetRange(*pVar);
            iLastVar = std::max(iLastVar, iVar);
            // Inside a skip the variable is marked skipped, unless it already holds a value and
            // the skip keeps values; skip type 1 is passed as true.
            if (bSkip) {
                const CVekValue* pValue = pVar->GetVarData();
                if (!pValue || !pValue->IsValueSet() || helper.ReplaceValues())
                    pVar->SkipVar(helper.GetSkipType() == 1);
                break;
            }
            StoreTestValue(*pData->GetResponseItems(), *pVar, dwFormatLCID, previewDate);
            // Gender is decided by the gender question's answer: the male code gives 1 and any
            // other number gives 2, and later rows show by it.
            if (pGender && pGender->m_nElem == nRow) {
                const auto* pResp = dynamic_cast<const CRespGenderItems*>(pData->GetResponseItems());
                if (pResp && pVar->IsNumber() && pVar->GetValue() == static_cast<LONG>(pResp->m_nMale))
                    iGender = 1;
                else if (pResp && pVar->IsNumber())
                    iGender = 2;
            }
            break;
        }
        case ITEM_INFO: {
            auto* pInfo = dynamic_cast<CInfoItems*>(pItems);
            // In the self-interview mode an information element with m_iToWhom 0 is not shown.
            if (!pInfo || !ModeApplies(pInfo->m_appl, nMode) || !walk.Applies(nRow, visit.chLetter)
                || (nMode == BUILD_MODE_ACASI && pInfo->m_iToWhom == 0))
                break;
            w.bShows = true;
            w.bShowsToGender = GenderApplies(pInfo->m_appl, iGender);
            break;
        }
        case ITEM_AUTO: {
            auto* pAuto = dynamic_cast<CAutoItems*>(pItems);
            // Automatic values use category 0 at every visit.
            const int iVar = walk.VarIndex(nRow, 0);
            CVekVar* pVar = iVar >= 0 ? dict.GetVarInfo(static_cast<UINT>(iVar)) : nullptr;
            if (!pAuto || !pVar)
                break;
            pAuto->SetVarMgmt(pVar, &m_doc.GetOptions(), m_doc.GetTranslations(), 0);
            ResetRange(*pVar);
            // The variable counts as seen even when a skip leaves it without a value.
            iLastVar = std::max(iLastVar, iVar);
            if (bSkip && !bCalcWhenSkipped)
                break;
            CAutoProcessor proc(dwLCID);
            proc.SetExpression(pAuto->m_iAutoKind, resolved(pAuto->m_exprCalc, visit));
            const int iLang = pAuto->m_arrLCIDs.GetCurrentIndex();
            if (iLang >= 0 && static_cast<size_t>(iLang) < pAuto->m_arrStrings.size())
                proc.SetLiteral(pAuto->m_arrStrings[static_cast<size_t>(iLang)]);
            proc.SetPath(strDataFile);
            proc.SetInterviewMode(nMode);
            // With a preview date, today's value comes from it; a zero result from CalcUserDate
            // ends here, and any other result falls through to the normal calculation.
            if (pAuto->m_iAutoKind == AUTO_TODAY && previewDate.isValid()
                && proc.CalcUserDate(pVar, previewDate) == 0)
                break;
            proc.CalcAuto(pVar, dict.GetValues());
            break;
        }
        case ITEM_SKIP: {
            auto* pSkip = dynamic_cast<CSkipItems*>(pItems);
            // A skip inside another skip, or one not obeyed, does nothing.
            if (!pSkip || bSkip || !bObey)
                break;
            const CExpr expr = resolved(pSkip->m_exprCondition, visit);
            CVekEval eval(&expr, dict.GetValues(), dwLCID);
            // An empty condition is taken as true, so the branch is always taken.
            const LOGVALUE verdict = expr.m_Tokens.isEmpty() ? LOG_TRUE : eval.EvaluateCondition();
            if (SkipTaken(verdict, pSkip->m_iBranchOnMaybe != 0)) {
                const CBranchTarget t = walk.Target(visit, pSkip->m_iBranchMode,
                    static_cast<int>(pSkip->m_nBranchCount), pSkip->m_strMarker, CProductKinds {});
                // Fill type 1 is chosen when the skip fills with a value, 0 otherwise.
                helper.SetSkip(nRow, t.nRow, pSkip->m_iFillWith != 0 ? 1 : 0, pSkip->m_iReplaceWithSkip != 0);
            }
            break;
        }
        case ITEM_EDIT: {
            auto* pEdit = dynamic_cast<CEditItems*>(pItems);
            if (!pEdit || bSkip || !bObey)
                break;
            const int iAction = pEdit->m_iBranchMode;
            // Only actions 1, 2 and 5 branch; other edit actions leave the values as they are.
            if (iAction != 1 && iAction != 2 && iAction != 5)
                break;
            const CExpr expr = resolved(pEdit->m_exprCondition, visit);
            CVekEval eval(&expr, dict.GetValues(), dwLCID);
            const LOGVALUE verdict = expr.m_Tokens.isEmpty() ? LOG_TRUE : eval.EvaluateCondition();
            if (!EditActs(verdict, pEdit->m_iPerformOnMaybe != 0, iAction != 5))
                break;
            // Action 5 skips to the walk's end row; 1 branches by count and 2 by marker.
            if (iAction == 5) {
                helper.SetSkip(nRow, walk.EndRow(), 0, true);
            } else {
                const CBranchTarget t = walk.Target(visit, iAction == 1 ? BRANCH_SKIP : BRANCH_MARKER,
                    static_cast<int>(pEdit->m_nBranchCount), pEdit->m_strMarker, CProductKinds {});
                helper.SetSkip(nRow, t.nRow, 0, true);
            }
            break;
        }
        default:
            break;
        }
        // Every visit up to nLast is kept, of whatever kind, for the start search and the format
        // search.
        visits.push_back(w);
    }
    m_host.EndProgress();
    // With no variable seen the last index is 0.
    nLastVar = iLastVar < 0 ? 0 : static_cast<UINT>(iLastVar);

    // Something of the selection must be asked, and the start is its first row
    // that is neither skipped nor a question or text this interview passes over.
    const auto isAsked = [](const Walk& w) { return w.nKind == ITEM_DATA || w.nKind == ITEM_INFO; };
    // Looks only at rows from nFirst not skipped; bAnyKind lets the first row that is not a
    // question or text be the start.
    const auto firstShown = [&](bool bToGender, bool bAnyKind) {
        for (const Walk& w : visits) {
            if (w.nRow < nFirst || w.bSkipped)
                continue;
            if (isAsked(w) ? w.bShows && (!bToGender || w.bShowsToGender) : bAnyKind)
                return static_cast<long long>(w.nRow);
        }
        return -1LL;
    };
    // Without gender the selection must still show something, or all of it is skipped.
    if (firstShown(false, false) < 0)
        return Fail(prevmsg::MSG_ALL_SKIPPED, prevmsg::Get(prevmsg::MSG_ALL_SKIPPED));
    // With some row showing to the gender, the start is the first unskipped row at or after nFirst
    // of any kind that is not a hidden question: a skip at 5 before a data row at 6 starts at 5.
    const long long llStart = firstShown(true, false) < 0 ? -1 : firstShown(true, true);
    // Reached only when the gender answer hid every shown row, so iGender is 1 or 2 here.
    if (llStart < 0) {
        const QString strGender = prevmsg::Get(iGender == 1 ? prevmsg::STR_MALE : prevmsg::STR_FEMALE);
        return Fail(prevmsg::MSG_NONE_FOR_GENDER,
            prevmsg::Format(
                prevmsg::MSG_NONE_FOR_GENDER, { strGender, pGender ? pGender->m_strName : QString() }));
    }
    const UINT nStart = static_cast<UINT>(llStart);
    // A later start is asked for: No ends the preview, Yes moves the caller's start.
    if (nStart > nFirst) {
        if (!m_host.AskYesNo(prevmsg::MSG_PART_SKIPPED,
                prevmsg::Format(prevmsg::MSG_PART_SKIPPED, QString::number(nStart + 1))))
            return false;
        nFirst = nStart;
    }

    // Format items in a skipped stretch before the start are passed over; a
    // question asked after them puts its own format in force again.
    std::vector<std::pair<UINT, UINT>> pending;
    // Rows 3 (skipped format), 4 (asked data) and 6 (skipped format) before a start at 8 leave
    // only row 6 pending.
    for (const Walk& w : visits) {
        if (w.nRow >= nStart)
            break;
        if (w.nKind == ITEM_FORMAT && w.bSkipped)
            pending.emplace_back(w.nRow, w.nCategory);
        else if (w.nKind == ITEM_DATA && w.bShows && !w.bSkipped)
            pending.clear();
    }
    formats.clear();
    // Each pending row and category is matched to the build step that wrote items for it, the
    // step's category plus one matching the visit's; the first match gives the item number to
    // flag.
    if (m_pRows) {
        for (const auto& [nRow, nCategory] : pending) {
            for (size_t i = 0; i < m_pRows->StepCount(); ++i) {
                const CBuildStep& step = m_pRows->Step(i);
                if (step.nRow == nRow && step.iCategory + 1 == static_cast<int>(nCategory)
                    && m_pRows->ItemStart(i + 1) > m_pRows->ItemStart(i)) {
                    formats.push_back(m_pRows->ItemStart(i));
                    break;
                }
            }
        }
    }
    return true;
}

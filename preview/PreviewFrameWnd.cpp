// CPreviewFrameWnd: the preview's frame, the end that discards the data, and the preview log.
#include "preview/PreviewFrameWnd.h"

#include "common/DateItem.h"
#include "common/TextPrep.h"
#include "common/TimeItem.h"
#include "common/UnicodeTextFile.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZaiInt.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "platform/ui/WindowPlacement.h"
#include "preview/NotesDlg.h"
#include "preview/ResultsDlg.h"
#include "preview/SpecialCode.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>

namespace {

// Profile section and key under which the frame's placement is written by SaveFramePlacement and
// read by RestoreFramePlacement.
constexpr char kPreviewSettings[] = "Preview Settings";
constexpr char kFramePos[] = "FramePos";
// A variable that always has its display text logged and listed (automatic values and the like).
constexpr DWORD kVarAlwaysListed = 0x80000000;
// For a numeric variable with no decimals, this flag or kVarAlwaysListed makes UpdateLog write the
// display text instead of the number string.
constexpr DWORD kVarDisplayLogged = 0x20;

struct TextEntry
{
    UINT nId;
    const char* pszText;
};

// Fallback texts used by prevstr::Get when platform::Strings has nothing for an id. The notes
// heading starts with a comma so it can be appended after the last variable name in the log
// header.
constexpr TextEntry kTexts[] = {
    { prevstr::IDS_RESULTS_TITLE, "Response Values" },
    { 2004, "VARIABLE" },
    { 2005, "QUESTION" },
    { 2006, "LABEL" },
    { 2007, "CODE" },
    { 2008, "DISPLAY" },
    { 2009, "MINIMUM" },
    { 2010, "MAXIMUM" },
    { prevstr::IDS_REVIEW_VALUES, "Do you want to review response values before terminating?" },
    { prevstr::IDS_NOT_FOUND, "\"%s\" was not found." },
    { prevstr::IDS_LOG_OPEN_FAILED, "Cannot open preview log file.\n%s" },
    { prevstr::IDS_NOTES_HEADING, ",NOTES" },
    { prevstr::IDS_NOTES_TITLE, "Testing Notes" },
    { prevstr::IDS_LOG_UPDATED, "Response values have been added to log file." },
    { prevstr::IDS_LOG_UPDATED_NOTES, "Response values and notes have been added to log file." },
};

QString Setting(const char* pszSection, const char* pszKey)
{
    return platform::Profile::GetString(QString::fromLatin1(pszSection), QString::fromLatin1(pszKey));
}

} // namespace

// A non-empty platform string wins; otherwise the first matching table entry is used. An id found
// in neither place yields an empty string.
QString prevstr::Get(UINT nId)
{
    const QString str = platform::Strings::Get(nId);
    if (!str.isEmpty())
        return str;
    for (const TextEntry& e : kTexts) {
        if (e.nId == nId)
            return QString::fromUtf8(e.pszText);
    }
    return {};
}

CPreviewFrameWnd::CPreviewFrameWnd(
    const QString& strExt, const QString& strMode, const QString& strFilter, bool bSizable, QWidget* pParent)
    : CZaiMainFrame(strExt, strFilter, pParent)
    , m_strMode(strMode)
{
    // Must come before BuildPreviewMenu, which checks IsSizable.
    SetSizable(bSizable);
    // No sizing border: the frame covers what it is given.
    if (!bSizable)
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    BuildPreviewMenu();
    UpdateCommands();
}

// DeleteInterview must run before DiscardPreviewData, because the .LOG file is removed only when
// no interview remains.
CPreviewFrameWnd::~CPreviewFrameWnd()
{
    CloseLog();
    DeleteInterview();
    DiscardPreviewData();
}

void CPreviewFrameWnd::BuildPreviewMenu()
{
    // The personal-interview preview reaches the values and the log from its menu; the
    // self-interview one from the question at the end and the values' own buttons.
    if (!IsSizable())
        return;
    // Only the sizable frame gets this menu; the early return above skips it for the frameless
    // one.
    QMenu* pMenu = menuBar()->addMenu(tr("&Preview"));
    AddCommand(
        pMenu, tr("&Response Values"), prevcmd::ID_RESPONSE_VALUES, QKeySequence(Qt::CTRL | Qt::Key_R));
    pMenu->addSeparator();
    AddCommand(pMenu, tr("Update &Log"), prevcmd::ID_UPDATE_LOG, QKeySequence(Qt::CTRL | Qt::Key_L));
    AddCommand(pMenu, tr("Update Log With &Notes..."), prevcmd::ID_UPDATE_LOG_NOTES,
        QKeySequence(Qt::CTRL | Qt::Key_T));
}

// ---- the interview ----

bool CPreviewFrameWnd::OpenInterview(
    const QString& strControl, const QString& strExt, const QString& strData, bool bResume)
{
    // Stored before the base open so that a failed open can still remove the data files under this
    // base.
    m_strDataBase = strData;
    if (!CZaiMainFrame::OpenInterview(strControl, strExt, strData, bResume)) {
        DiscardPreviewData();
        return false;
    }
    if (!m_strPreviewDate.isEmpty())
        GetInterview()->SetPreviewDate(m_strPreviewDate);
    UpdateCommands();
    return true;
}

bool CPreviewFrameWnd::EndInterview(bool)
{
    CZaiInt* pInt = GetInterview();
    // The review question is asked only once the status is past open; a declined or unasked
    // question goes straight to teardown.
    if (pInt && pInt->GetStatus() > ZAI_STATUS_OPEN
        && platform::prompt().Ask(
               prevstr::Get(prevstr::IDS_REVIEW_VALUES), platform::Buttons::YesNo, platform::Icon::Question)
            == platform::Button::Yes)
        ShowResults();
    CloseLog();
    if (pInt) {
        // The data file is reverted and closed before DiscardPreviewData, which then deletes
        // whatever .ARN files remain.
        pInt->RevertDataFile();
        pInt->CloseDataDoc();
    }
    DiscardPreviewData();
    // Posted rather than closing here, so the frame closes from event() after the current handler
    // has returned.
    QCoreApplication::postEvent(this, new CWindowMessage(ZAI_MSG_CLOSE_FRAME));
    return true;
}

void CPreviewFrameWnd::OnInterviewComplete()
{
    // A preview never offers a further interview.
    EndInterview(false);
    DeleteInterview();
}

void CPreviewFrameWnd::QuitPreview()
{
    CZaiInt* pInt = GetInterview();
    if (!pInt)
        return;
    // With the status back at open, an EndInterview reached after Exit sees no status past open
    // and does not ask to review values.
    pInt->SetStatus(ZAI_STATUS_OPEN);
    CZaiMainFrame::OnCommand(zaicmd::ID_EXIT);
}

void CPreviewFrameWnd::DiscardPreviewData()
{
    // An empty base means no interview was ever opened, so there are no files to remove.
    if (m_strDataBase.isEmpty())
        return;
    // Reverting removes a data file made for this preview; one that was there
    // before (a left-over of a preview that could not be cleaned up) is the
    // preview's own too, and goes as well.
    for (const char* pszExt : { ".ARN", ".ARNtemp" }) {
        const QString strPath = m_strDataBase + QString::fromLatin1(pszExt);
        if (QFileInfo(strPath).isFile())
            QFile::remove(strPath);
    }
    // The comment log holds nothing but its mark unless a comment was written.
    const QString strNotes = m_strDataBase + QStringLiteral(".LOG");
    const QFileInfo notes(strNotes);
    // Only a notes log of 2 bytes or less is removed (2 bytes goes, 3 stays), and only once no
    // interview holds it.
    if (notes.isFile() && notes.size() <= 2 && !GetInterview())
        QFile::remove(strNotes);
}

// ---- commands ----

std::optional<bool> CPreviewFrameWnd::CommandState(UINT nID) const
{
    // Returning false disables the command. The two log commands are enabled only while the log is
    // open; every other id goes to the base frame.
    switch (nID) {
    // About belongs to the program that hosts the preview: nothing here answers it.
    case zaicmd::ID_NEW_INTERVIEW:
    case zaicmd::ID_COMMENT:
    case zaicmd::ID_ADD_PASSWORDS:
    case zaicmd::ID_REMOVE_PASSWORDS:
    case zaicmd::ID_APP_ABOUT:
        return false;
    case prevcmd::ID_UPDATE_LOG:
    case prevcmd::ID_UPDATE_LOG_NOTES:
        return IsLogOpen();
    default:
        return CZaiMainFrame::CommandState(nID);
    }
}

void CPreviewFrameWnd::OnCommand(UINT nID)
{
    switch (nID) {
    case zaicmd::ID_NEW_INTERVIEW:
    case zaicmd::ID_NEW_INTERVIEW_2:
    case zaicmd::ID_COMMENT:
    case zaicmd::ID_ADD_PASSWORDS:
    case zaicmd::ID_REMOVE_PASSWORDS:
    case zaicmd::ID_APP_ABOUT:
        // Never offered in a preview, whichever way the command arrives.
        return;
    case prevcmd::ID_RESPONSE_VALUES:
        // Without an interview there are no values to show, so the command does nothing.
        if (GetInterview())
            ShowResults();
        return;
    case prevcmd::ID_UPDATE_LOG:
        UpdateLog();
        return;
    case prevcmd::ID_UPDATE_LOG_NOTES:
        UpdateLogWithNotes();
        return;
    default:
        CZaiMainFrame::OnCommand(nID);
        return;
    }
}

bool CPreviewFrameWnd::event(QEvent* pEvent)
{
    const int nType = static_cast<int>(pEvent->type());
    // The notes carried by this event are kept only if the log is open (see SetLogNotes) and go
    // out with the next log row.
    if (nType == PREV_MSG_SET_LOG_NOTES) {
        SetLogNotes(static_cast<CLogNotesEvent*>(pEvent)->Notes());
        return true;
    }
    if (nType == ZAI_MSG_CLOSE_FRAME) {
        // Placement is saved here for the sizable frame even when it is already hidden and close()
        // is skipped.
        if (IsSizable())
            SaveFramePlacement();
        if (isVisible())
            close();
        return true;
    }
    return CZaiMainFrame::event(pEvent);
}

void CPreviewFrameWnd::closeEvent(QCloseEvent* pEvent)
{
    CZaiMainFrame::closeEvent(pEvent);
    // The base frame may refuse the close; then nothing is saved or torn down.
    if (!pEvent->isAccepted())
        return;
    // m_bPlacementSaved stops a second save when PrepareLogFile's failure path or an earlier close
    // has already saved the placement.
    if (IsSizable() && !m_bPlacementSaved)
        SaveFramePlacement();
    m_bPlacementSaved = true;
    CloseLog();
    // While an interview still exists, its files stay; the destructor discards them after deleting
    // it.
    if (!GetInterview())
        DiscardPreviewData();
    emit Closed();
}

// ---- placement ----

void CPreviewFrameWnd::SaveFramePos()
{
    if (IsSizable())
        SaveFramePlacement();
}

void CPreviewFrameWnd::SaveFramePlacement()
{
    const platform::WindowPlacement p = platform::PlacementOf(*this);
    platform::Profile::WriteString(QString::fromLatin1(kPreviewSettings), QString::fromLatin1(kFramePos),
        platform::FormatWindowPlacement(p));
}

bool CPreviewFrameWnd::RestoreFramePlacement()
{
    // Kept on the screen as the interview programs keep theirs: a placement
    // saved on a larger screen still shows the whole frame, Next included.
    return RestorePlacement(Setting(kPreviewSettings, kFramePos));
}

// ---- the log ----

bool CPreviewFrameWnd::IsLogOpen() const
{
    return m_pLogFile && m_pLogFile->IsOpen();
}

void CPreviewFrameWnd::CloseLog()
{
    // Closed before the pointer is reset, so IsLogOpen is false afterwards either way.
    if (m_pLogFile)
        m_pLogFile->Close();
    m_pLogFile.reset();
}

void CPreviewFrameWnd::SetLogNotes(const QString& strNotes)
{
    if (IsLogOpen())
        m_strNotes = strNotes;
}

bool CPreviewFrameWnd::PrepareLogFile(
    const QString& strFolder, const QString& strName, const std::vector<UINT>& indices, QString& strError)
{
    m_strLogFolder = strFolder;
    m_strLogName = strName;
    // Indices are appended, not replaced, so a second call adds to the columns already logged.
    m_LoggedVars.insert(m_LoggedVars.end(), indices.begin(), indices.end());
    CloseLog();
    m_pLogFile = std::make_unique<CCommaSepFile>();
    // The folder comes with its closing separator (a Windows one included).
    QString strFolderPath = strFolder;
    // The folder must end in a separator because the name is appended directly: "C:\logs\" with
    // "run" gives "C:/logs/run.CSV".
    strFolderPath.replace(QChar(u'\\'), QChar(u'/'));
    const QString strPath = strFolderPath + strName + QStringLiteral(".CSV");

    QString strCause;
    bool bNotFound = false;
    bool bOk = m_pLogFile->Open(
        strPath, CUnicodeTextFile::modeWrite | CUnicodeTextFile::shareExclusive, &strCause, &bNotFound);
    if (bOk) {
        // An existing log is opened exclusively and appended to, and no header is written.
        bOk = m_pLogFile->SeekToEnd();
    } else if (bNotFound) {
        // Only a missing file is created; any other failure to open falls through to the error
        // path.
        bOk = m_pLogFile->Open(strPath,
            CUnicodeTextFile::modeCreate | CUnicodeTextFile::modeWrite | CUnicodeTextFile::shareExclusive,
            &strCause);
        if (bOk) {
            QString strHeader;
            if (CZaiInt* pInt = GetInterview()) {
                CVekVersDict& dict = pInt->GetDict();
                bool bFirst = true;
                for (UINT n : m_LoggedVars) {
                    // Indices beyond the dictionary are skipped here and in UpdateLog, so the
                    // header's columns match the data's. For example, variables AGE and SEX give
                    // "AGE,SEX,NOTES".
                    const CVekVar* pVar = n < dict.GetVarCount() ? dict.GetVarInfo(n) : nullptr;
                    if (!pVar)
                        continue;
                    if (!bFirst)
                        strHeader += QChar(u',');
                    strHeader += pVar->m_strName;
                    bFirst = false;
                }
            }
            strHeader += prevstr::Get(prevstr::IDS_NOTES_HEADING);
            strHeader += QStringLiteral("\r\n");
            *m_pLogFile << strHeader;
            bOk = m_pLogFile->IsOk();
            if (!bOk)
                strCause = m_pLogFile->GetErrorText();
        }
    }
    if (bOk) {
        UpdateCommands();
        return true;
    }
    // Falls back to the file's own error text when neither open nor the header write gave a cause.
    if (strCause.isEmpty())
        strCause = m_pLogFile->GetErrorText();
    strError = platform::FormatMessage(prevstr::Get(prevstr::IDS_LOG_OPEN_FAILED), { strCause });
    CloseLog();
    // On failure the whole preview is torn down and the frame closed; the caller gets the
    // formatted message in strError.
    DeleteInterview();
    DiscardPreviewData();
    if (IsSizable())
        SaveFramePlacement();
    // Set before close() so closeEvent does not save the placement a second time.
    m_bPlacementSaved = true;
    close();
    return false;
}

UINT CPreviewFrameWnd::ResponseCharSet() const
{
    CZaiInt* pInt = GetInterview();
    // Without an interview the character set is 1.
    if (!pInt)
        return 1;
    const CRichFontTable& table = pInt->GetGlobal().m_FontTable;
    // Entry 1 of the font table is taken as the response font, matching ShowResults.
    if (table.GetSize() >= 2)
        return table.GetAt(1)->m_nCharSet;
    // Without a response font, the language's own character set.
    return static_cast<UINT>(pInt->GetDict().GetVersCharSet());
}

bool CPreviewFrameWnd::UpdateLog()
{
    CZaiInt* pInt = GetInterview();
    if (!pInt || !IsLogOpen())
        return false;
    CVekVersDict& dict = pInt->GetDict();
    const UINT nCharSet = ResponseCharSet();
    const DWORD dwLCID = dict.GetVersion().dwLCID;
    CCommaSepFile& log = *m_pLogFile;
    bool bField = false;
    for (UINT n : m_LoggedVars) {
        CVekVar* pVar = n < dict.GetVarCount() ? dict.GetVarInfo(n) : nullptr;
        if (!pVar)
            continue;
        // A comma goes before every logged variable except the first, including ones that log only
        // a space.
        if (bField)
            log << u",";
        bField = true;
        const CVekValue* pValue = pVar->GetVarData();
        // An unset value, or a variable with no flags, writes a single space so the later columns
        // stay under their headings.
        if (!pValue || pVar->m_dwFlags == 0 || !pValue->IsValueSet()) {
            log << u" ";
            continue;
        }
        if (pVar->m_dwFlags & VARFLAG_NUMERIC) {
            if (pValue->IsNumber()) {
                if (pVar->m_iType & VARTYPE_DATE) {
                    CDateItem date;
                    date.SetDate(pValue->GetRange());
                    log << date.GetString(dwLCID);
                } else if (pVar->m_iType & VARTYPE_TIME) {
                    CTimeItem time;
                    time.SetTime(pValue->m_lData);
                    log << time.GetString(dwLCID);
                } else if (pVar->m_nDecimals > 0
                    || (pVar->m_dwFlags & (kVarDisplayLogged | kVarAlwaysListed))) {
                    log.WriteEscapedString(pValue->m_strDisp);
                } else {
                    log << pVar->GetNumString();
                }
            } else if (!pValue->IsSpecial() || pValue->IsMissing()) {
                log << pValue->m_strDisp;
            } else if (const std::optional<LONG> code = SpecialCodeOf(*pVar, *pValue)) {
                // Don't know, refused, not applicable, skipped: the special's own code.
                log << QString::number(*code);
            } else {
                // A skip of a variable that has no skip code.
                log << pValue->m_strDisp;
            }
        } else if (pVar->IsFilePath()) {
            log.WriteEscapedString(pValue->m_strDisp);
        } else {
            // Text answers are reduced to plain text in the response character set before
            // escaping; file paths are left as they are.
            log.WriteEscapedString(PlainText(pValue->m_strDisp, nCharSet));
        }
    }
    const bool bNotes = !m_strNotes.isEmpty();
    if (bNotes) {
        if (bField)
            log << u",";
        log.WriteEscapedString(m_strNotes);
        // Cleared after writing so the next row does not repeat the notes.
        m_strNotes.clear();
    }
    log << u"\r\n";
    // One IsOk check covers the whole row; on a write error the error text is shown and no success
    // message follows.
    if (!log.IsOk()) {
        platform::prompt().Show(log.GetErrorText(), platform::Icon::Stop);
        return false;
    }
    platform::prompt().Show(prevstr::Get(bNotes ? prevstr::IDS_LOG_UPDATED_NOTES : prevstr::IDS_LOG_UPDATED),
        platform::Icon::Information);
    return true;
}

void CPreviewFrameWnd::UpdateLogWithNotes()
{
    if (!IsLogOpen())
        return;
    CNotesDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_strNotes = dlg.GetNotes();
    // The notes are kept in m_strNotes and the update runs from a posted command, not directly;
    // UpdateLog writes them as the last column and clears them.
    QCoreApplication::postEvent(this, CWindowMessage::Command(prevcmd::ID_UPDATE_LOG));
}

void CPreviewFrameWnd::ShowResults()
{
    CZaiInt* pInt = GetInterview();
    if (!pInt)
        return;
    std::optional<CRichFontInfo> font;
    const CRichFontTable& table = pInt->GetGlobal().m_FontTable;
    // The response font, when the table has one, is passed on; otherwise the dialog gets no font.
    if (table.GetSize() >= 2)
        font = *table.GetAt(1);
    // IsLogOpen is passed in so the dialog knows whether a log is available.
    CResultsDlg dlg(pInt->GetDict(), ResponseCharSet(), font, IsLogOpen(), this);
    dlg.exec();
}

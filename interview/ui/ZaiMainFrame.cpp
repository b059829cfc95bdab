// CZaiMainFrame: the interview programs' main window, its menus, the end of an interview and chaining.
#include "interview/ui/ZaiMainFrame.h"

#include "common/PasswordKeys.h"
#include "common/VekVersDict.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/PublicKey.h"
#include "interview/engine/SavedResponse.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/ui/VoiceTable.h"
#include "interview/ui/WindowMessage.h"
#include "interview/ui/ZaiArnDialogs.h"
#include "interview/ui/ZaiAssignDlg.h"
#include "interview/ui/ZaiAudioMsg.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiElemSizeDlg.h"
#include "interview/ui/ZaiFrameLogic.h"
#include "interview/ui/ZaiImage.h"
#include "interview/ui/ZaiMessage.h"
#include "interview/ui/ZaiNotes.h"
#include "interview/ui/ZaiOptions.h"
#include "interview/ui/ZaiPassword.h"
#include "interview/ui/ZaiProbe.h"
#include "interview/ui/ZaiReadPassword.h"
#include "interview/ui/ZaiVoiceList.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/PromptTitle.h"
#include "platform/Strings.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <utility>

namespace {

// Profile section for the administrator folder and the probe setting. The probe value is read by
// the constructor and written back by the destructor and by OnOptions.
constexpr char kFileSettings[] = "File Settings";
constexpr char kAdminPath[] = "Admin Path";
constexpr char kProbeKey[] = "Probe";
// The picture option of a question: its picture may be opened from the menu.
constexpr DWORD kPictureOnRequest = 0x10;
// Section and key where SaveFramePos stores the window placement as text, which RestoreFramePos
// reads back.
constexpr char kCapiSettings[] = "CAPI Settings";
constexpr char kFramePos[] = "FramePos";
// Topic passed to m_help.ShowTopic by OnGeneralHelp.
constexpr int kHelpContext = 1094;

// Pairs a message id with the built-in English text that Text falls back on.
struct TextEntry
{
    UINT nId;
    const char* pszText;
};

// The frame's messages; a string table registered by the program may replace them.
constexpr TextEntry kTexts[] = {
    { 19090, "Unable to encrypt selected file." },
    { 19091,
        "Error occurred retrieving public key.  Do you wish to encrypt interview even though you will not be "
        "able to resume?" },
    { 23080, "Cannot read the automated interview specifications in file %1." },
    { IDS_TERMINATE_INTERVIEW, "Are you sure you want to terminate this interview?" },
    { IDS_SAVE_DATA, "Do you want to save the data for this interview?" },
    { IDS_CONTINUE_ANOTHER, "Do you want to continue with another interview?" },
    { IDS_SAVE_FAILED_RETRY, "Interview data could not be saved.  Do you want to try again?" },
    { IDS_DELETE_INTERVIEW,
        "STOP!  If you continue, the data from this interview will be permanently lost.  Are you sure you "
        "want to delete this interview?" },
    { 23110, "An interview summary has been written to file %1.  Would you like to open the document now?" },
    { 23314, "Rich Text Format Document (*.RTF)" },
    { 23315, "File %1 already exists.  Do you want to replace it?" },
    { 23316, "Rename Report File" },
    { 23319, "File Transfer Error:  Unable to open destination file." },
    { 23328, "Are you sure you want to delete password information for '%1'?" },
    { 23329, "Confirm Delete" },
    { 23330, "Unable to install password." },
    { 23331, "Unable to remove password." },
    { 23332, "Password has been installed for file '%1'." },
    { 23333, "All passwords for file '%1' have been removed." },
    { IDS_CONTINUE_NEW, "Do you want to continue with a new interview?" },
};

// The registered string table is asked first. Only when it returns an empty string is kTexts
// searched in order, and the first matching id wins. An id found in neither gives an empty string.
// For example, with no table entry, Text(23329) gives "Confirm Delete".
QString Text(UINT nId)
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

// Substitutes strArg for %1 through platform::FormatMessage. For example, Text(23315, "C:/r.rtf")
// gives "File C:/r.rtf already exists.  Do you want to replace it?".
QString Text(UINT nId, const QString& strArg)
{
    return platform::FormatMessage(Text(nId), { strArg });
}

// True only when the Yes button is the answer. Any other outcome counts as No.
bool AskYes(const QString& strText, platform::Icon icon)
{
    return platform::prompt().Ask(strText, platform::Buttons::YesNo, icon) == platform::Button::Yes;
}

// The question before stored passwords are deleted: its own caption, and No
// as the answer Enter gives.
bool ConfirmDelete(const QString& strText)
{
    platform::ScopedPromptTitle title(Text(23329));
    platform::ScopedSafeDefault safe;
    return AskYes(strText, platform::Icon::Question);
}

// Reads a profile string. Section and key are Latin-1 literals from this file.
QString Setting(const char* pszSection, const char* pszKey)
{
    return platform::Profile::GetString(QString::fromLatin1(pszSection), QString::fromLatin1(pszKey));
}

// The record of a launch travels with its message, owned by it.
class CTransferEvent : public QEvent
{
public:
    // The event type is ZAI_MSG_TRANSFER. event() recognises it and casts back to this class to
    // take the record.
    explicit CTransferEvent(std::unique_ptr<TransferRecord> pRecord)
        : QEvent(static_cast<QEvent::Type>(ZAI_MSG_TRANSFER))
        , m_pRecord(std::move(pRecord))
    {
    }
    // Moves the record out, so a second call yields a null pointer. event() calls it once per
    // event.
    std::unique_ptr<TransferRecord> Take() { return std::move(m_pRecord); }

private:
    std::unique_ptr<TransferRecord> m_pRecord;
};

// Drops the alpha channel and packs red, green and blue through RGB.
COLORREF ColorOf(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// One clock shared by every frame for the life of the program. SetInterviewClock replaces it, and
// OpenInterview uses it only when both tick and waitUntil are set.
ZaiClock& InterviewClock()
{
    static ZaiClock clock;
    return clock;
}

} // namespace

// The client widget is filtered so that its resizes reach eventFilter, which keeps the question
// screen filling it. Menus are built before SetSizable sets the minimum size.
CZaiMainFrame::CZaiMainFrame(const QString& strDefaultExt, const QString& strFilter, QWidget* pParent)
    : QMainWindow(pParent)
    , m_strDefaultExt(strDefaultExt)
    , m_strFilter(strFilter)
{
    m_pClient = new QWidget(this);
    m_pClient->installEventFilter(this);
    setCentralWidget(m_pClient);
    m_pArnDialogs = std::make_unique<CZaiArnDialogs>(this);
    // A probe setting missing from the profile reads as 0.
    m_nProbeSetting
        = platform::Profile::GetInt(QString::fromLatin1(kFileSettings), QString::fromLatin1(kProbeKey), 0);
    // Registers this frame with CWindowMessage. The destructor unregisters it only if it is still
    // the registered window.
    CWindowMessage::SetMainWindow(this);
    BuildMenus();
    SetSizable(true);
}

// Records whether the frame has a sizing border; SaveFramePos stores a position only when it does.
void CZaiMainFrame::SetSizable(bool bSizable)
{
    m_bSizable = bSizable;
    // A frame with a sizing border keeps room for the question screen: at
    // least two thirds of the height and half the width. One without a
    // border covers what it is given.
    const QScreen* pScreen = screen();
    // Example: on a 1920x1080 screen a sizable frame gets a minimum of 960x720. With no screen
    // yet, the minimum is 0x0 even when sizable.
    if (bSizable && pScreen)
        setMinimumSize(pScreen->size().width() / 2, pScreen->size().height() * 2 / 3);
    else
        setMinimumSize(0, 0);
}

CZaiMainFrame::~CZaiMainFrame()
{
    // The interview owns the screen, a child of the client area: it goes before the widgets do.
    m_pEncJob.reset();
    // The interview is released here, before QMainWindow tears down the client area that holds its
    // screen.
    m_pInterview.reset();
    // The probe setting is written back on every destruction, whether or not it changed.
    platform::Profile::WriteInt(
        QString::fromLatin1(kFileSettings), QString::fromLatin1(kProbeKey), m_nProbeSetting);
    // Checks that this frame is still the registered window, so a registration made by another
    // frame is not cleared.
    if (CWindowMessage::MainWindowFor(nullptr) == this)
        CWindowMessage::SetMainWindow(nullptr);
}

// ---- running an interview ----

void CZaiMainFrame::SetInterviewClock(ZaiClock clock)
{
    // Takes effect for the next OpenInterview, which reads the shared clock when it builds the
    // interview.
    InterviewClock() = std::move(clock);
}

// Any previous interview is deleted first. On failure the frame is left with no interview. A data
// file restored in the clear from an encrypted copy is either re-encrypted or removed.
bool CZaiMainFrame::OpenInterview(
    const QString& strControl, const QString& strExt, const QString& strData, bool bResume)
{
    DeleteInterview();
    const ZaiClock& clock = InterviewClock();
    m_pInterview
        = std::make_unique<CZaiInt>(this, clock.tick && clock.waitUntil ? clock : ZaiClock::System());
    // Remembered for OnInterviewComplete, which picks its follow-up question from it.
    m_bResume = bResume;
    if (m_pInterview->OpenInterview(strControl, strExt, strData, bResume))
        return true;
    // A data file just restored from an encrypted copy for this open goes back to being one:
    // the copy it came from, still there, holds the same; another copy would be a
    // second one of the same interview.
    if (m_pInterview->IsResumedFromEncrypted() && m_pInterview->GetDict().IsEncUsingRandom()) {
        // Both values are captured before DeleteInterview, since the interview they come from is
        // gone afterwards.
        const bool bKept = HasKeptCopy(m_pInterview.get());
        const QString strRestored = m_pInterview->GetDataPath();
        // The job is created while the interview still gives its path and keys. With no user
        // window, no local key is asked for. The job only runs in FinishEncryptedCopy, after the
        // interview is deleted.
        if (!bKept)
            StartEncryptedCopy(nullptr);
        DeleteInterview();
        // The clear file is removed only after the interview that had it open is gone.
        if (bKept)
            QFile::remove(strRestored);
        FinishEncryptedCopy();
    } else {
        DeleteInterview();
    }
    return false;
}

// Both paths are split into base and extension. A given data path supplies only its base and its
// extension is dropped; otherwise the data shares the control file's base. Returns false on a bad
// path, a failed open or a failed screen, and true once the interview has run.
bool CZaiMainFrame::StartInterview(const QString& strControlPath, const QString& strDataPath, bool bResume)
{
    QString strBase;
    QString strExt;
    if (!ZaiFrameLogic::SplitControlPath(strControlPath, strBase, strExt))
        return false;
    QString strDataBase = strBase;
    if (!strDataPath.isEmpty()) {
        QString strDataExt;
        if (!ZaiFrameLogic::SplitControlPath(strDataPath, strDataBase, strDataExt))
            return false;
    }
    if (!OpenInterview(strBase, strExt, strDataBase, bResume))
        return false;
    // Without a screen the opened interview is deleted, so no half-started interview stays.
    if (!m_pInterview->CreateScreen()) {
        DeleteInterview();
        return false;
    }
    show();
    RunInterview();
    return true;
}

// m_bRunning is true only while ProcessItems runs. CommandState and the probe, comment, image and
// end handlers depend on it. UniqueConnection keeps a second run on the same screen from
// connecting ItemShown twice.
void CZaiMainFrame::RunInterview()
{
    if (!m_pInterview)
        return;
    m_bRunning = true;
    if (auto* pScreen = dynamic_cast<CZaiElemDialog*>(m_pInterview->GetScreen()))
        connect(
            pScreen, &CZaiElemDialog::ItemShown, this, &CZaiMainFrame::UpdateCommands, Qt::UniqueConnection);
    UpdateCommands();
    m_pInterview->ProcessItems();
    m_bRunning = false;
    // Guards the case where the interview was deleted while its items ran.
    if (!m_pInterview)
        return;
    // The end code is stored before any of the branches below can delete the interview.
    m_nLastEndCode = m_pInterview->GetEndCode();
    UpdateCommands();
    // ZaiFrameLogic maps the interview's end code to one of five follow-ups.
    switch (ZaiFrameLogic::EndCodeAction(m_pInterview->GetEndCode())) {
    case ZaiEndAction::Nothing:
        break;
    case ZaiEndAction::Complete:
        OnInterviewComplete();
        break;
    case ZaiEndAction::ChooseNew:
        // In each ending branch the interview goes before FinishEncryptedCopy, so the job encrypts
        // a data file that is no longer open.
        DeleteInterview();
        FinishEncryptedCopy();
        // Posted, not sent: the next interview must not run inside this one's stack.
        PostCommand(zaicmd::ID_CHOOSE_QUESTIONNAIRE);
        break;
    case ZaiEndAction::Stop:
        DeleteInterview();
        FinishEncryptedCopy();
        break;
    // Deletion and encryption come before CloseFrame, whose m_bClosing lets closeEvent accept.
    case ZaiEndAction::CloseFrame:
        DeleteInterview();
        FinishEncryptedCopy();
        CloseFrame();
        break;
    }
    // Refreshes the menu state after any deletion above, turning off commands that need an
    // interview.
    UpdateCommands();
}

// Returns false only when the exit password dialog is cancelled, and the interview then carries
// on. It returns true in every other case, including a save the user gave up retrying.
bool CZaiMainFrame::EndInterview(bool bUserAsked)
{
    CZaiInt* pInt = m_pInterview.get();
    if (!pInt)
        return true;
    const tagINTERVIEW& settings = pInt->GetGlobal().m_Interview;
    ZaiEndSettings s;
    s.bHasExitPassword = !settings.strExitPassword.isEmpty();
    s.bAlwaysSave = settings.bSaveNoPrompt != 0;
    s.bSummaryReport = settings.bSummaryReports != 0;
    // Encrypted copies are made only for dictionaries that encrypt with a random key.
    s.bEncryptedCopy = pInt->GetDict().IsEncUsingRandom();
    s.bGeneratesNames = pInt->GetGlobal().m_bUniqueDataFile != 0;
    // PlanEnd decides from the status, a pending launch and these settings whether to only revert,
    // ask the exit password, or ask about saving.
    const ZaiEndPlan plan = ZaiFrameLogic::PlanEnd(pInt->GetStatus(), m_bLaunchPending, s);

    // What a data file of encrypted copies still holds in the clear after a revert goes
    // back under cover (a file restored from a copy for resuming, for one): left
    // behind, it would also stand in the way of the next restore.
    const auto coverReverted = [&] {
        // Nothing to cover unless the interview keeps encrypted copies.
        if (!s.bEncryptedCopy)
            return;
        // Restored from a copy that is still there and cut back to what it held: the
        // copy covers it, and a new one would be a second copy of the same interview.
        if (HasKeptCopy(pInt) && QFile::remove(pInt->GetDataPath()))
            return;
        // A new copy is started only when the default data file exists and opens for reading. The
        // job itself runs later, in FinishEncryptedCopy.
        QFile file(pInt->GetDefaultDataPath());
        if (file.open(QIODevice::ReadOnly)) {
            file.close();
            StartEncryptedCopy(nullptr);
        }
    };
    // Revert-only ends also close the data document before covering what remains.
    if (plan.bRevertOnly) {
        pInt->RevertDataFile();
        pInt->CloseDataDoc();
        coverReverted();
        return true;
    }
    if (plan.bAskPassword) {
        CZaiPassword dlg(pInt->GetExitPassword(), bUserAsked, this);
        QWidget* pScreen = dynamic_cast<QWidget*>(pInt->GetScreen());
        // The touch keyboard is turned on when the interview's text input method is 2. It is
        // placed against the question screen.
        dlg.SetTouchKeyboard(pInt->GetGlobal().m_iTextInputMethod == 2, pScreen);
        if (dlg.exec() != QDialog::Accepted)
            return false;
    }
    if (plan.bAskSave) {
        // The helper asks questions by id through this callback. The delete question alone shows
        // the stop icon.
        const ZaiSaveChoice choice = ZaiFrameLogic::AskSaveOrDiscard([](UINT nId) {
            return AskYes(
                Text(nId), nId == IDS_DELETE_INTERVIEW ? platform::Icon::Stop : platform::Icon::Question);
        });
        // A discarded interview is reverted and covered and never reaches the save loop, the
        // report or the rename.
        if (choice == ZaiSaveChoice::Discard) {
            pInt->RevertDataFile();
            coverReverted();
            return true;
        }
    }

    // Save loop.
    CArnDoc* pDoc = pInt->GetArnDoc();
    bool bSaved = false;
    if (pDoc) {
        // Stamps the dictionary with the end time in seconds, the status and the furthest item
        // before the interview is written.
        pInt->GetDict().EndInterview(
            static_cast<DWORD>(QDateTime::currentSecsSinceEpoch()), pInt->GetStatus(), pInt->GetFurthest());
        if (s.bGeneratesNames) {
            QString strName;
            // The control file's own title, not the dictionary's: one specification builds
            // several control files (languages, modes), and their interviews' files differ.
            const QString strControlTitle = QFileInfo(pInt->GetPathName()).completeBaseName();
            // The name is built from the control title, the interview id, the current date and
            // time and the file-name value. Only a successful build sets the final data name.
            if (pDoc->MakeDataFileName(strControlTitle, pInt->GetIdText(), QDateTime::currentDateTime(),
                    pInt->GetFileNameValueText(), strName))
                pInt->SetFinalDataName(strName);
        }
        // The interview is appended once: a retry after the closing write failed only closes again.
        bool bWritten = false;
        // Example: WriteInterview succeeds and OnSaveDocument fails; on Yes the next pass calls
        // only OnSaveDocument again. On No the data file is closed and bSaved stays false.
        for (;;) {
            if (!bWritten)
                bWritten = pDoc->WriteInterview();
            if (bWritten && pDoc->OnSaveDocument(pDoc->GetPathName())) {
                pInt->GetIntData().SetModified(false);
                bSaved = true;
                break;
            }
            if (!AskYes(Text(IDS_SAVE_FAILED_RETRY), platform::Icon::Stop)) {
                pInt->CloseDataFile();
                break;
            }
        }
    }
    // AfterSave chooses from the save outcome and settings whether to write a summary report, and
    // whether to make an encrypted copy or rename the data file.
    const ZaiAfterSave after = ZaiFrameLogic::AfterSave(bSaved, s);
    if (after.bSummaryReport)
        WriteSummaryReport();
    // StartEncryptedCopy clears m_strEncReplaces, so the resumed copy's path is stored after it
    // returns.
    if (after.bEncryptedCopy) {
        // The copy this interview was resumed from goes once its successor is written.
        if (StartEncryptedCopy(this))
            m_strEncReplaces = pInt->GetResumedCopy();
    } else if (after.bRename)
        pInt->RenameDataFile();
    return true;
}

// True only for an interview resumed from an encrypted copy whose copy path is set and still names
// a regular file. A null interview gives false.
bool CZaiMainFrame::HasKeptCopy(CZaiInt* pInt)
{
    return pInt && pInt->IsResumedFromEncrypted() && !pInt->GetResumedCopy().isEmpty()
        && QFileInfo(pInt->GetResumedCopy()).isFile();
}

// The interview is ended without the user's request, deleted and encrypted before the follow-up
// question. A Yes posts the same-questionnaire command so the next run starts outside this call.
void CZaiMainFrame::OnInterviewComplete()
{
    EndInterview(false);
    DeleteInterview();
    FinishEncryptedCopy();
    if (AskYes(Text(ZaiFrameLogic::CompletionQuestion(m_bResume)), platform::Icon::Question))
        PostCommand(zaicmd::ID_SAME_QUESTIONNAIRE);
}

// The member is emptied before the interview is destroyed, so anything called during its
// destruction already sees no interview. UpdateCommands then turns off its commands.
void CZaiMainFrame::DeleteInterview()
{
    if (!m_pInterview)
        return;
    std::unique_ptr<CZaiInt> pGone = std::move(m_pInterview);
    pGone.reset();
    UpdateCommands();
}

// ---- pieces of the end of an interview ----

bool CZaiMainFrame::WriteSummaryReport()
{
    CZaiInt* pInt = m_pInterview.get();
    if (!pInt)
        return false;
    const QString strTitle = CArnDoc::StripNameCharacters(QFileInfo(pInt->GetPathName()).completeBaseName());
    // The path comes from the administrator folder setting, the control file title with name
    // characters stripped, and the interview id.
    QString strPath
        = ZaiFrameLogic::SummaryReportPath(Setting(kFileSettings, kAdminPath), strTitle, pInt->GetIdText());
    // For an existing file, Yes overwrites it. No opens a save dialog, and cancelling that dialog
    // drops the report.
    if (QFileInfo::exists(strPath) && !AskYes(Text(23315, strPath), platform::Icon::Warning)) {
        if (!ChooseReportFile(strPath))
            return false;
    }
    if (!pInt->WriteSummaryReport(strPath))
        return false;
    // The offer to open the report is made only when the interview's settings ask for it.
    if (pInt->GetGlobal().m_Interview.bPromptViewReport
        && AskYes(Text(23110, strPath), platform::Icon::Question))
        OpenDocument(strPath);
    return true;
}

// Copies each of the interview's public keys, skipping null ones. A local key is added only when a
// user window is given and the dictionary allows resuming. When that key cannot be had, the user
// may go on without it or cancel. The job replaces any pending one and runs only in
// FinishEncryptedCopy.
bool CZaiMainFrame::StartEncryptedCopy(QWidget* pUserWnd)
{
    CZaiInt* pInt = m_pInterview.get();
    if (!pInt)
        return false;
    std::vector<std::unique_ptr<CPublicKey>> keys;
    for (UINT i = 0; i < pInt->GetKeyCount(); ++i) {
        if (const CPublicKey* pKey = pInt->GetKey(i))
            keys.push_back(std::make_unique<CPublicKey>(*pKey));
    }
    if (pUserWnd && (pInt->GetDictFlags() & DICT_FLAG_ALLOW_RESUME)) {
        QString strKeyError;
        if (auto pLocal = GetLocalPublicKey({}, &strKeyError)) {
            keys.push_back(std::move(pLocal));
        } else {
            // Which container failed and why (a damaged one names its file), before the choice.
            if (!strKeyError.isEmpty())
                platform::prompt().Show(strKeyError, platform::Icon::Stop);
            if (!AskYes(Text(19091), platform::Icon::Warning))
                return false;
        }
    }
    // The file the interview was written to (a per-interview name included).
    m_pEncJob = std::make_unique<CDataToEncFile>(pInt->GetDataPath(), std::move(keys), this);
    // The replaced path belongs only to the job EndInterview sets it for; each new job starts with
    // none.
    m_strEncReplaces.clear();
    return true;
}

void CZaiMainFrame::FinishEncryptedCopy()
{
    if (!m_pEncJob)
        return;
    // Job and replaced path are taken out of the members first, so nothing stays pending whatever
    // EncryptAndRemove does.
    std::unique_ptr<CDataToEncFile> pJob = std::move(m_pEncJob);
    const QString strReplaced = std::exchange(m_strEncReplaces, QString());
    if (!EncryptAndRemove(*pJob, strReplaced)) {
        const QString strError = pJob->GetErrorText();
        // The job's own error text is preferred; 19090 is shown only when it has none.
        platform::prompt().Show(strError.isEmpty() ? Text(19090) : strError, platform::Icon::Stop);
    }
}

// ---- settings ----

void CZaiMainFrame::SaveFramePos()
{
    // Only frames with a sizing border store their position.
    if (!m_bSizable)
        return;
    const platform::WindowPlacement p = platform::PlacementOf(*this);
    platform::Profile::WriteString(QString::fromLatin1(kCapiSettings), QString::fromLatin1(kFramePos),
        platform::FormatWindowPlacement(p));
}

bool CZaiMainFrame::RestoreFramePos()
{
    return RestorePlacement(Setting(kCapiSettings, kFramePos));
}

// Rejects text that does not parse, and rectangles with no width or height. For example, left 100
// and right 100 returns false and leaves the geometry untouched.
bool CZaiMainFrame::RestorePlacement(const QString& strPlacement)
{
    const auto p = platform::ParseWindowPlacement(strPlacement);
    if (!p || p->right <= p->left || p->bottom <= p->top)
        return false;
    // Right and bottom act as exclusive edges: left 10 and right 810 give a width of 800.
    const QRect saved(p->left, p->top, p->right - p->left, p->bottom - p->top);
    // A placement made on another screen, or the rectangle of a window that
    // was never shown normally, can lie off this one or under its top edge:
    // the frame is kept where its title bar can be reached.
    const QScreen* pScreen = QGuiApplication::screenAt(saved.center());
    // The screen under the saved centre is used, else the primary screen.
    if (!pScreen)
        pScreen = QGuiApplication::primaryScreen();
    // The window's frame, as far as the window system tells it before the
    // window is shown; the title bar at least as high as the style draws it.
    create();
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    frame.setTop(std::max(frame.top(), style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this)));
    // With no screen at all, the saved rectangle is used unchanged.
    setGeometry(pScreen ? KeepOnScreen(saved, pScreen->availableGeometry(), frame) : saved);
    // A show command of 3 is recorded as maximized, which ShowRestored honours.
    m_bRestoredMaximized = p->showCmd == 3;
    return true;
}

void CZaiMainFrame::ShowRestored()
{
    if (m_bRestoredMaximized)
        showMaximized();
    else
        showNormal();
}

// Example: available 1920x1040 at 0,0 and margins 8,30,8,8 give room from x 8 to 1911 and y 30 to
// 1031. A rect of 800x600 at 1800,10 keeps its size and moves to 1112,30, the rightmost x and the
// topmost y that fit.
QRect CZaiMainFrame::KeepOnScreen(const QRect& rect, const QRect& available, const QMargins& frame)
{
    const QRect room = available.marginsRemoved(frame);
    // When the frame leaves no room, the rectangle is returned as it was.
    if (room.isEmpty())
        return rect;
    // A window larger than the room is made to fit it, so that all of it,
    // Next and Back included, can be reached.
    const QSize size(std::min(rect.width(), room.width()), std::min(rect.height(), room.height()));
    const int x = std::clamp(rect.left(), room.left(), room.right() + 1 - size.width());
    const int y = std::clamp(rect.top(), room.top(), room.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

// ---- stored study passwords ----

bool CZaiMainFrame::UpdatePasswords(const QString& strControlPath, bool bRemove)
{
    if (strControlPath.isEmpty())
        return false;
    const QString strName = QFileInfo(strControlPath).fileName();
    std::vector<ZaiStudyPassword> entries;
    {
        // The document is scoped so its contents are dropped before any dialog opens.
        CZicDoc doc;
        if (!doc.OnOpenDocument(strControlPath, true)) {
            platform::prompt().Show(Text(23080, strControlPath), platform::Icon::Stop);
            return false;
        }
        const CVekVersDict& dict = doc.GetDict();
        // Only a version carrying a password yields an entry; otherwise the dialog gets an empty
        // list.
        if (dict.m_Version.HasPassword())
            entries.push_back({ dict.m_Version, dict.m_Password });
        doc.DeleteContents();
    }
    // Removal is confirmed first, with No as the Enter answer, and still needs the password dialog
    // accepted.
    if (bRemove && !ConfirmDelete(Text(23328, strName)))
        return false;
    CZaiReadPassword dlg(strName, entries, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (bRemove) {
        const bool bOk = DeletePasswordKeys(strControlPath);
        platform::prompt().Show(bOk ? Text(23333, strName) : Text(23331),
            bOk ? platform::Icon::Information : platform::Icon::Stop);
        return bOk;
    }
    // Adding needs a version matched by the dialog. The local copy of the password is overwritten
    // with zeros whatever the outcome.
    const tagQVERSION* pVersion = dlg.GetMatchedVersion();
    QString strPassword = dlg.GetPassword();
    const bool bOk = pVersion && StorePassword(strPassword, strControlPath, pVersion->ToByteArray());
    strPassword.fill(QChar(u'\0'));
    platform::prompt().Show(
        bOk ? Text(23332, strName) : Text(23330), bOk ? platform::Icon::Information : platform::Icon::Stop);
    return bOk;
}

bool CZaiMainFrame::StorePassword(
    const QString& strPassword, const QString& strControlPath, const QByteArray& version)
{
    // An empty path would name the group of every stored password.
    if (strControlPath.isEmpty() || strPassword.isEmpty())
        return false;
    return PasswordKeys::Install(strControlPath, version, strPassword);
}

bool CZaiMainFrame::DeletePasswordKeys(const QString& strControlPath)
{
    // Nothing stored is nothing removed.
    if (strControlPath.isEmpty() || !PasswordKeys::HasAny(strControlPath))
        return false;
    return PasswordKeys::Remove(strControlPath);
}

// ---- IZaiHost ----

std::unique_ptr<CZaiElemDialog> CZaiMainFrame::NewScreen(int nMode)
{
    // Mode 3 gets the sizing dialog; every other mode gets the plain question dialog.
    if (nMode == 3)
        return std::make_unique<CZaiElemSizeDlg>();
    return std::make_unique<CZaiElemDialog>();
}

// The screen becomes a child of the client area and fills it. Its control folder ends in a slash
// so that file names can be appended. It starts with the frame's maximized state.
std::unique_ptr<IZaiScreen> CZaiMainFrame::MakeScreen(int nMode)
{
    std::unique_ptr<CZaiElemDialog> pScreen = NewScreen(nMode);
    if (!pScreen)
        return nullptr;
    pScreen->setParent(m_pClient);
    pScreen->setGeometry(m_pClient->rect());
    if (m_pInterview)
        pScreen->SetControlFolder(QFileInfo(m_pInterview->GetPathName()).absolutePath() + QLatin1Char('/'));
    pScreen->SetMaximized(isMaximized());
    pScreen->show();
    return pScreen;
}

// With no interview, or a new one, nothing is asked. A running interview asks to terminate first.
// Other statuses go straight to EndInterview with bUserAsked set.
bool CZaiMainFrame::ConfirmEndInterview()
{
    if (!m_pInterview || m_pInterview->GetStatus() == ZAI_STATUS_NEW)
        return true;
    if (m_pInterview->GetStatus() == ZAI_STATUS_RUNNING
        && !AskYes(Text(IDS_TERMINATE_INTERVIEW), platform::Icon::Question))
        return false;
    return EndInterview(true);
}

void CZaiMainFrame::ShowMessage(
    const QString& strText, const QString& strTitle, DWORD dwFlags, COLORREF crBack)
{
    // Bit 0x1 of dwFlags chooses the picture template over the text one.
    const UINT nTemplate = (dwFlags & 0x1) ? CZaiMessage::IDD_PICTURE : CZaiMessage::IDD_TEXT;
    // The self-interview's screen reads the message out through its player and voice.
    auto* pScreen = m_pInterview ? dynamic_cast<CZaiElemDialog*>(m_pInterview->GetScreen()) : nullptr;
    std::unique_ptr<CZaiMessage> pBox;
    // The audio box is used only when the current question screen has sound.
    if (pScreen && pScreen->HasSound())
        pBox = std::make_unique<CZaiAudioMsg>(pScreen, nTemplate, this);
    else
        pBox = std::make_unique<CZaiMessage>(nTemplate, this);
    if (!strTitle.isEmpty())
        pBox->setWindowTitle(strTitle);
    pBox->SetMessage(strText);
    // Text colour comes from the frame's palette and the background from the caller.
    pBox->SetColors(ColorOf(palette().color(QPalette::WindowText)), crBack);
    pBox->exec();
}

void CZaiMainFrame::MessageBeep()
{
    QApplication::beep();
}

// x and y are in-out: the box starts there and writes back its position only when accepted.
void CZaiMainFrame::ShowProbe(const ZaiProbeRequest& probe, int& x, int& y)
{
    CZaiProbe box(probe.strTitle, probe.strText, this);
    QFont font(probe.font.m_strName);
    // The stored size is halved, so a size of 24 gives 12 points; zero or below keeps the font's
    // default size.
    if (probe.font.m_lSize > 0)
        font.setPointSize(static_cast<int>(probe.font.m_lSize / 2));
    box.SetProbeFont(font);
    box.SetColors(probe.crText, probe.crBack);
    box.SetPosition(x, y);
    if (box.exec() == QDialog::Accepted)
        box.GetPosition(x, y);
}

// strNote changes only when the dialog is accepted.
bool CZaiMainFrame::EditNote(QString& strNote)
{
    CZaiNotes box(strNote, this);
    if (box.exec() != QDialog::Accepted)
        return false;
    strNote = box.GetNote();
    return true;
}

bool CZaiMainFrame::ShowImage(const QString& strPath, COLORREF crBack)
{
    // Widgets live on the GUI thread only: the picture is loaded and shown here.
    CZaiImage box(this);
    if (!box.LoadPicture(strPath))
        return false;
    box.SetColors(0, crBack);
    box.exec();
    return true;
}

// Cancel returns false and leaves strPath as it was. A chosen name with no suffix gets ".RTF", so
// "report" becomes "report.RTF".
bool CZaiMainFrame::ChooseReportFile(QString& strPath)
{
    const QString strFilter = Text(23314);
    const QString strChosen = QFileDialog::getSaveFileName(this, Text(23316), strPath, strFilter);
    if (strChosen.isEmpty())
        return false;
    strPath = strChosen;
    if (QFileInfo(strPath).suffix().isEmpty())
        strPath += QStringLiteral(".RTF");
    return true;
}

// Only http and https strings are opened as URLs. Anything else must be an absolute path to an
// existing file; a relative name such as "notes.rtf" returns false.
bool CZaiMainFrame::OpenDocument(const QString& strPathOrUrl)
{
    const QUrl url(strPathOrUrl, QUrl::StrictMode);
    const QString strScheme = url.scheme();
    if (strScheme == u"http" || strScheme == u"https")
        return platform::shell().OpenUrl(url);
    // A path is opened as a file, never as a command line.
    const QFileInfo info(strPathOrUrl);
    if (!info.isAbsolute() || !info.isFile())
        return false;
    return platform::shell().OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

// A null record is ignored. The queued event owns the record until event() takes it.
void CZaiMainFrame::PostTransfer(std::unique_ptr<TransferRecord> pRecord)
{
    if (pRecord)
        QCoreApplication::postEvent(this, new CTransferEvent(std::move(pRecord)));
}

void CZaiMainFrame::PostImageDone()
{
    QCoreApplication::postEvent(this, new CWindowMessage(static_cast<int>(ZAI_MSG_IMAGE_DONE)));
}

IArnDocDialogs* CZaiMainFrame::GetArnDocDialogs()
{
    return m_pArnDialogs.get();
}

int CZaiMainFrame::PickEncryptedCopy(const std::vector<CPriorEncCopy>& copies)
{
    return m_pArnDialogs->PickEncryptedCopy(copies);
}

// Calls nest: only the first Begin sets the wait cursor and only the matching last End restores
// it. An End at zero does nothing.
void CZaiMainFrame::BeginWaitCursor()
{
    if (m_nWaitCursor++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CZaiMainFrame::EndWaitCursor()
{
    if (m_nWaitCursor > 0 && --m_nWaitCursor == 0)
        QApplication::restoreOverrideCursor();
}

// ---- commands ----

QAction* CZaiMainFrame::ActionFor(UINT nID) const
{
    // Linear search; the first action with the id wins.
    for (const auto& [id, pAction] : m_Actions) {
        if (id == nID)
            return pAction;
    }
    return nullptr;
}

// Gives no value for commands it does not govern. UpdateCommands leaves those as they are, and
// event() treats them as enabled.
std::optional<bool> CZaiMainFrame::CommandState(UINT nID) const
{
    CZaiInt* pInt = m_pInterview.get();
    // Screen-bound commands count only while items are being processed.
    const bool bShown = pInt && m_bRunning;
    // Probe and picture belong to the question on the screen: offered only
    // when it has a probe text, or a picture that its options let be opened.
    const auto* pScreen = bShown ? dynamic_cast<const CZaiElemDialog*>(pInt->GetScreen()) : nullptr;
    const CZicDataItems* pQuestion = pScreen ? pScreen->CurrentQuestion() : nullptr;
    switch (nID) {
    case zaicmd::ID_END_INTERVIEW:
        return pInt != nullptr;
    case zaicmd::ID_PROBE:
        return pQuestion && !pQuestion->m_strProbe.isEmpty();
    case zaicmd::ID_COMMENT:
    case zaicmd::ID_GENERAL_HELP:
        return bShown;
    case zaicmd::ID_SHOW_IMAGE:
        return pQuestion && !pQuestion->m_strPicture.isEmpty()
            && (pQuestion->m_dwPictureFlags & kPictureOnRequest) != 0;
    default:
        return std::nullopt;
    }
}

void CZaiMainFrame::UpdateCommands()
{
    for (const auto& [nID, pAction] : m_Actions) {
        if (const std::optional<bool> bEnabled = CommandState(nID))
            pAction->setEnabled(*bEnabled);
    }
}

// Commands this frame does not handle are passed on through CommandRequested. The second
// choose-questionnaire id is passed on as the first.
void CZaiMainFrame::OnCommand(UINT nID)
{
    using namespace zaicmd;
    switch (nID) {
    case ID_NEW_INTERVIEW:
    case ID_NEW_INTERVIEW_2:
        // Each new-interview id carries its own choose command forward.
        OnNewInterview(nID == ID_NEW_INTERVIEW ? ID_CHOOSE_QUESTIONNAIRE : ID_CHOOSE_QUESTIONNAIRE_2);
        break;
    case ID_EXIT:
        OnExit();
        break;
    case ID_END_INTERVIEW:
        OnEndInterviewCmd();
        break;
    case ID_PROBE:
        OnProbe();
        break;
    case ID_COMMENT:
        OnComment();
        break;
    case ID_SHOW_IMAGE:
        OnShowImage();
        break;
    case ID_OPTIONS:
        OnOptions();
        break;
    case ID_ADD_PASSWORDS:
        OnAddPasswords();
        break;
    case ID_REMOVE_PASSWORDS:
        OnRemovePasswords();
        break;
    case ID_GENERAL_HELP:
        // The respondent's full screen opens no browser.
        if (!m_bSelfInterview)
            OnGeneralHelp();
        break;
    case ID_HELP_CONTENTS:
        // In the self-interview build, contents show only an error, and only when no help location
        // is set.
        if (!m_bSelfInterview)
            OnHelpContents();
        else if (m_help.GetLocation().isEmpty())
            platform::prompt().Show(CVekHelp::Text(19104), platform::Icon::Stop);
        break;
    case ID_WEB_SITE:
    case ID_WEB_SITE_2:
        if (!m_bSelfInterview)
            OnWebSite();
        break;
    case ID_LIST_VOICES:
        // The personal-interview build speaks no questions.
        if (m_bSelfInterview)
            OnListVoices();
        break;
    case ID_CHOOSE_QUESTIONNAIRE_2:
        emit CommandRequested(ID_CHOOSE_QUESTIONNAIRE);
        break;
    default:
        emit CommandRequested(nID);
        break;
    }
}

bool CZaiMainFrame::event(QEvent* pEvent)
{
    const int nType = static_cast<int>(pEvent->type());
    if (pEvent->type() == CWindowMessage::CommandType()) {
        const auto* pCommand = static_cast<CWindowMessage*>(pEvent);
        // A key acts as its menu item would: not while the command is disabled.
        if (pCommand->IsKeyCommand() && !CommandState(pCommand->CommandId()).value_or(true))
            return true;
        OnCommand(pCommand->CommandId());
        return true;
    }
    switch (nType) {
    case ZAI_MSG_COMPLETE:
        OnInterviewComplete();
        return true;
    case ZAI_MSG_CHOOSE:
    case ZAI_MSG_CHOOSE_2:
        OnChooseQuestionnaire(zaicmd::ID_CHOOSE_QUESTIONNAIRE);
        return true;
    case ZAI_MSG_CLOSE_FRAME:
        OnCloseFrame();
        return true;
    // Casts back to the CTransferEvent posted by PostTransfer and takes its record.
    case static_cast<int>(ZAI_MSG_TRANSFER):
        OnLaunchQuestionnaire(static_cast<CTransferEvent*>(pEvent)->Take());
        return true;
    case static_cast<int>(ZAI_MSG_IMAGE_DONE):
        // Focus goes back to the widget OnShowImage saved, and the saved widget is then forgotten.
        if (m_pFocusWnd)
            m_pFocusWnd->setFocus();
        m_pFocusWnd = nullptr;
        return true;
    case ZAI_MSG_SWITCH_KEYBOARD:
        // The question screen switches the answer language's keyboard itself
        // (platform::keyboard::LoadLayout).
        return true;
    case CWindowMessage::WM_SPLASH_HIDDEN:
        // Once the splash is hidden, the questionnaire choice starts at once.
        SendCommand(zaicmd::ID_CHOOSE_QUESTIONNAIRE);
        return true;
    default:
        break;
    }
    return QMainWindow::event(pEvent);
}

bool CZaiMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Minimized resizes are skipped, so the screen keeps its last real size.
    if (pWatched == m_pClient && pEvent->type() == QEvent::Resize && !isMinimized()) {
        // The question screen fills the client area.
        for (QObject* pChild : m_pClient->children()) {
            if (auto* pScreen = qobject_cast<CZaiElemDialog*>(pChild)) {
                pScreen->SetMaximized(isMaximized());
                pScreen->setGeometry(m_pClient->rect());
            }
        }
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CZaiMainFrame::closeEvent(QCloseEvent* pEvent)
{
    // The close is accepted when CloseFrame started it or there is no interview. The position is
    // saved here only in the second case.
    if (m_bClosing || !m_pInterview) {
        if (!m_bClosing)
            SaveFramePos();
        QMainWindow::closeEvent(pEvent);
        return;
    }
    // A running interview ends through its screen, which asks first; the frame
    // closes once the interview has gone.
    pEvent->ignore();
    OnExit();
}

void CZaiMainFrame::changeEvent(QEvent* pEvent)
{
    QMainWindow::changeEvent(pEvent);
}

void CZaiMainFrame::OnNewInterview(UINT nCommand)
{
    // With no interview the choose command runs directly. A new interview ignores the command.
    // Otherwise the screen ends with ZAI_NEW_INTERVIEW, and RunInterview acts on the end code once
    // ProcessItems returns.
    if (!m_pInterview) {
        SendCommand(nCommand);
        return;
    }
    if (m_pInterview->GetStatus() != ZAI_STATUS_NEW)
        EndScreen(ZAI_NEW_INTERVIEW);
}

void CZaiMainFrame::OnExit()
{
    if (!m_pInterview) {
        SaveFramePos();
        CloseFrame();
        return;
    }
    // An interview that is still new ignores Exit.
    if (m_pInterview->GetStatus() == ZAI_STATUS_NEW)
        return;
    // A running screen is ended with ZAI_QUIT, and RunInterview handles the rest after
    // ProcessItems returns.
    if (m_bRunning) {
        EndScreen(ZAI_QUIT);
        return;
    }
    // Opened but not running (nothing on screen): ended here.
    if (ConfirmEndInterview()) {
        DeleteInterview();
        FinishEncryptedCopy();
        SaveFramePos();
        CloseFrame();
    }
}

void CZaiMainFrame::OnEndInterviewCmd()
{
    if (m_pInterview && m_pInterview->GetStatus() != ZAI_STATUS_NEW)
        EndScreen(ZAI_STOP);
}

void CZaiMainFrame::OnProbe()
{
    if (m_pInterview && m_bRunning)
        m_pInterview->ShowProbe();
}

void CZaiMainFrame::OnComment()
{
    if (m_pInterview && m_bRunning)
        m_pInterview->EditNotes();
}

void CZaiMainFrame::OnShowImage()
{
    if (!m_pInterview || !m_bRunning)
        return;
    // Saved here so that the image-done event can give focus back.
    m_pFocusWnd = QApplication::focusWidget();
    m_pInterview->ShowImage();
}

void CZaiMainFrame::OnOptions()
{
    // QPointer, so a widget deleted while the dialog was open is skipped. Focus is restored
    // whether the dialog was accepted or not.
    QPointer<QWidget> pFocus = QApplication::focusWidget();
    CZaiOptions dlg(m_nProbeSetting, this);
    if (dlg.exec() == QDialog::Accepted) {
        m_nProbeSetting = dlg.GetProbeSetting();
        platform::Profile::WriteInt(
            QString::fromLatin1(kFileSettings), QString::fromLatin1(kProbeKey), m_nProbeSetting);
    }
    if (pFocus)
        pFocus->setFocus();
}

void CZaiMainFrame::OnAddPasswords()
{
    ChoosePasswordFile(false);
}

void CZaiMainFrame::OnRemovePasswords()
{
    ChoosePasswordFile(true);
}

void CZaiMainFrame::ChoosePasswordFile(bool bRemove)
{
    ZaiAssignSource source;
    // Yields at most one version: the document's own, and only when the file opens and that
    // version has a password.
    source.studyVersions = [](const QString& strPath) {
        std::vector<tagQVERSION> versions;
        CZicDoc doc;
        if (doc.OnOpenDocument(strPath, true) && doc.GetDict().m_Version.HasPassword())
            versions.push_back(doc.GetDict().m_Version);
        doc.DeleteContents();
        return versions;
    };
    source.storedMatches = [](const QString& strPath, const tagQVERSION& version) {
        // True when a key is stored for this file and version.
        return !PasswordKeys::Find(strPath, version.ToByteArray()).isEmpty();
    };
    CZaiAssignDlg dlg(bRemove, source, m_strFilter, Setting(kFileSettings, kAdminPath), this);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // Only the first selected file is updated.
    UpdatePasswords(dlg.selectedFiles().constFirst(), bRemove);
}

void CZaiMainFrame::OnGeneralHelp()
{
    m_help.ShowTopic(kHelpContext);
}

void CZaiMainFrame::OnHelpContents()
{
    m_help.ShowContents();
}

void CZaiMainFrame::OnWebSite()
{
    CVekHelp::OpenWebSite();
}

void CZaiMainFrame::OnLaunchQuestionnaire(std::unique_ptr<TransferRecord> pRecord)
{
    if (!m_pInterview || !pRecord)
        return;
    // Set while EndInterview runs so that PlanEnd sees the launch.
    m_bLaunchPending = true;
    std::vector<std::unique_ptr<CSavedResponse>> saved;
    // Responses are gathered from the old interview before it ends: its transfer responses, then
    // each variable the record lists.
    m_pInterview->GetTransferResponses(saved);
    for (UINT nVar : pRecord->variables) {
        if (auto p = m_pInterview->GetSavedResponse(nVar))
            saved.push_back(std::move(p));
    }
    // The destination is copied before the record is freed.
    const QString strDestination = pRecord->strDestination;
    pRecord.reset();

    EndInterview(false);
    DeleteInterview();
    FinishEncryptedCopy();
    m_bLaunchPending = false;

    if (ZaiFrameLogic::IsPersonalInterviewFile(strDestination))
        setWindowTitle(ZaiFrameLogic::ChainedTitle(windowTitle(), strDestination));

    QString strBase;
    QString strExt;
    // The destination is opened fresh, not resumed, with its data base equal to its control base.
    if (ZaiFrameLogic::SplitControlPath(strDestination, strBase, strExt)
        && OpenInterview(strBase, strExt, strBase, false) && m_pInterview->CreateScreen()) {
        show();
        bool bAll = true;
        for (const auto& p : saved) {
            // The first response that cannot be put stops the transfer, and the rest are dropped.
            if (!m_pInterview->PutSavedResponse(p.get())) {
                bAll = false;
                break;
            }
        }
        saved.clear();
        if (bAll) {
            RunInterview();
            return;
        }
    }
    saved.clear();
    DeleteInterview();
    platform::prompt().Show(Text(23319), platform::Icon::Stop);
    // The close is posted, so the frame closes after this handler returns.
    QCoreApplication::postEvent(this, new CWindowMessage(ZAI_MSG_CLOSE_FRAME));
}

void CZaiMainFrame::OnChooseQuestionnaire(UINT nCommand)
{
    DeleteInterview();
    SendCommand(nCommand);
}

void CZaiMainFrame::OnCloseFrame()
{
    DeleteInterview();
    FinishEncryptedCopy();
    SaveFramePos();
    CloseFrame();
}

// ---- menus ----

QAction* CZaiMainFrame::AddCommand(QMenu* pMenu, const QString& strText, UINT nID, const QKeySequence& key)
{
    // Each action calls OnCommand with its id. It is recorded in m_Actions for UpdateCommands and
    // ActionFor, and an empty key gives no shortcut.
    QAction* pAction = pMenu->addAction(strText);
    if (!key.isEmpty())
        pAction->setShortcut(key);
    connect(pAction, &QAction::triggered, this, [this, nID] { OnCommand(nID); });
    m_Actions.emplace_back(nID, pAction);
    return pAction;
}

void CZaiMainFrame::ClearMenus()
{
    // The menus go with their actions, so no shortcut of the old bar stays live.
    std::vector<QMenu*> menus;
    // Menus are collected before clear(), which removes the actions that lead to them.
    for (QAction* pAction : menuBar()->actions()) {
        if (QMenu* pMenu = pAction->menu())
            menus.push_back(pMenu);
    }
    menuBar()->clear();
    m_Actions.clear();
    for (QMenu* pMenu : menus)
        delete pMenu;
}

void CZaiMainFrame::UseSelfInterviewMenu()
{
    // The switch happens once only. The new bar drops End, Comment, Options, Probe, Image and the
    // help topics, adds the voice list, and sets no shortcuts.
    if (m_bSelfInterview)
        return;
    m_bSelfInterview = true;
    using namespace zaicmd;
    ClearMenus();
    QMenu* pInterview = menuBar()->addMenu(tr("&Interview"));
    AddCommand(pInterview, tr("&New Interview"), ID_NEW_INTERVIEW);
    pInterview->addSeparator();
    AddCommand(pInterview, tr("E&xit"), ID_EXIT);

    QMenu* pTools = menuBar()->addMenu(tr("&Tools"));
    AddCommand(pTools, tr("Add Pass&words..."), ID_ADD_PASSWORDS);
    AddCommand(pTools, tr("Remove Passwor&ds..."), ID_REMOVE_PASSWORDS);
    pTools->addSeparator();
    AddCommand(pTools, tr("List Text-to-Speech &Voices..."), ID_LIST_VOICES);

    QMenu* pHelp = menuBar()->addMenu(tr("Help"));
    AddCommand(pHelp, tr("&About..."), ID_APP_ABOUT);
    UpdateCommands();
}

void CZaiMainFrame::OnListVoices()
{
    CVoiceTable table;
    // A table with no voices shows its error text instead of the list.
    if (table.LoadVoices() == 0) {
        platform::prompt().Show(table.GetErrorText(), platform::Icon::Stop);
        return;
    }
    CZaiVoiceList dlg(table, this);
    dlg.exec();
}

void CZaiMainFrame::BuildMenus()
{
    using namespace zaicmd;
    QMenu* pInterview = menuBar()->addMenu(tr("&Interview"));
    AddCommand(pInterview, tr("&New Interview"), ID_NEW_INTERVIEW);
    AddCommand(pInterview, tr("&End Interview"), ID_END_INTERVIEW);
    AddCommand(pInterview, tr("&Comment"), ID_COMMENT, QKeySequence(Qt::CTRL | Qt::Key_C));
    pInterview->addSeparator();
    AddCommand(pInterview, tr("E&xit"), ID_EXIT, QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* pTools = menuBar()->addMenu(tr("&Tools"));
    AddCommand(pTools, tr("Add Pass&words..."), ID_ADD_PASSWORDS);
    AddCommand(pTools, tr("Remove Passwor&ds..."), ID_REMOVE_PASSWORDS);
    AddCommand(pTools, tr("&Options..."), ID_OPTIONS);

    QMenu* pHelp = menuBar()->addMenu(tr("&Help"));
    AddCommand(pHelp, tr("Probe for this &question"), ID_PROBE, QKeySequence(Qt::CTRL | Qt::Key_Q));
    AddCommand(pHelp, tr("&Image for this question"), ID_SHOW_IMAGE, QKeySequence(Qt::CTRL | Qt::Key_I));
    pHelp->addSeparator();
    AddCommand(pHelp, tr("&Contents"), ID_HELP_CONTENTS);
    AddCommand(pHelp, tr("&General help"), ID_GENERAL_HELP, QKeySequence(Qt::CTRL | Qt::Key_H));
    QMenu* pWeb = pHelp->addMenu(tr("Brenlow on the &Web"));
    AddCommand(pWeb, tr("&Home Page"), ID_WEB_SITE);
    AddCommand(pWeb, tr("&Support"), ID_WEB_SITE_2);
    pHelp->addSeparator();
    AddCommand(pHelp, tr("&About..."), ID_APP_ABOUT);
    UpdateCommands();
}

// Runs the command synchronously, inside the caller's stack; PostCommand queues it instead.
void CZaiMainFrame::SendCommand(UINT nID)
{
    OnCommand(nID);
}

void CZaiMainFrame::PostCommand(UINT nID)
{
    QCoreApplication::postEvent(this, CWindowMessage::Command(nID));
}

void CZaiMainFrame::EndScreen(int nResult)
{
    // Only a running interview's screen is asked to end its current item with the result.
    if (!m_pInterview || !m_bRunning)
        return;
    if (auto* pScreen = dynamic_cast<CZaiElemDialog*>(m_pInterview->GetScreen()))
        pScreen->EndItem(nResult);
}

void CZaiMainFrame::CloseFrame()
{
    // Set before close() so that closeEvent accepts instead of routing back to OnExit.
    m_bClosing = true;
    close();
}

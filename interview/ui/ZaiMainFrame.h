// CZaiMainFrame, the top-level window of the interview programs: runs one interview at a time and acts on how
// it ended.
#pragma once

#include "interview/engine/EncFile.h"
#include "interview/engine/ZaiScreen.h"
#include "interview/ui/VekHelp.h"
#include "platform/Types.h"

#include <QAction>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CZaiArnDialogs;
class CZaiElemDialog;
class CZaiInt;
class CSavedResponse;
struct TransferRecord;

// Commands of the frame (the menu ids) and of the program shells that the
// frame routes to them through CommandRequested.
namespace zaicmd {
inline constexpr UINT ID_CHOOSE_QUESTIONNAIRE = 31234; // pick a control file and start
inline constexpr UINT ID_CHOOSE_QUESTIONNAIRE_2 = 31236; // routed like 31234
inline constexpr UINT ID_SAME_QUESTIONNAIRE = 31239; // a new interview with the same control file
inline constexpr UINT ID_RESUME = 31243; // posted by the data document
inline constexpr UINT ID_NEW_INTERVIEW = 40961;
inline constexpr UINT ID_GENERAL_HELP = 40963;
inline constexpr UINT ID_PROBE = 40964;
inline constexpr UINT ID_EXIT = 40965;
inline constexpr UINT ID_COMMENT = 40966;
inline constexpr UINT ID_NEW_INTERVIEW_2 = 40967;
inline constexpr UINT ID_END_INTERVIEW = 40987;
inline constexpr UINT ID_ADD_PASSWORDS = 40988;
inline constexpr UINT ID_REMOVE_PASSWORDS = 40989;
inline constexpr UINT ID_OPTIONS = 40990;
inline constexpr UINT ID_SHOW_IMAGE = 40991;
inline constexpr UINT ID_HELP_CONTENTS = 40996;
inline constexpr UINT ID_WEB_SITE = 40997;
inline constexpr UINT ID_WEB_SITE_2 = 40999;
inline constexpr UINT ID_LIST_VOICES = 40998;
inline constexpr UINT ID_APP_ABOUT = 0xE140;
} // namespace zaicmd

// Private messages of the frame, as CWindowMessage numbers.
inline constexpr int ZAI_MSG_COMPLETE = 0x7A01;
inline constexpr int ZAI_MSG_CHOOSE = 0x7A02;
inline constexpr int ZAI_MSG_CLOSE_FRAME = 0x7A03;
inline constexpr int ZAI_MSG_CHOOSE_2 = 0x7A04;
inline constexpr int ZAI_MSG_SWITCH_KEYBOARD = 0x7A09;

// The frame of the personal-interview build. It owns at most one interview;
// the question screen is its central widget while an interview runs.
//
// A program shell creates the frame, connects CommandRequested (choose a
// questionnaire, same questionnaire, resume, About, help), and starts an
// interview with StartInterview (or OpenInterview + CZaiInt::CreateScreen +
// RunInterview). Before leaving an interview it calls ConfirmEndInterview.
class CZaiMainFrame : public QMainWindow, public IZaiHost
{
    Q_OBJECT

public:
    // strDefaultExt: the program's control-file extension with its dot
    // (".MUR"); strFilter: the file-dialog filter ("Files (*.MUR)").
    CZaiMainFrame(const QString& strDefaultExt, const QString& strFilter, QWidget* pParent = nullptr);
    ~CZaiMainFrame() override;

    // ---- running an interview ----
    // Creates the interview and opens it. strControl and strData are paths
    // without extension, strExt the control file's extension with its dot
    // (as CZaiInt::OpenInterview takes them). False: the interview is freed.
    virtual bool OpenInterview(
        const QString& strControl, const QString& strExt, const QString& strData, bool bResume);
    // The shell's one call: opens strControlPath (a full path with its
    // extension; strDataPath empty: the data file beside it), creates the
    // screen, shows the frame and runs the interview. False when it could not
    // be opened or its screen made (the frame stays usable, no interview).
    bool StartInterview(const QString& strControlPath, const QString& strDataPath, bool bResume);
    // Runs the item loop and acts on the end code.
    void RunInterview();
    // Ends the running interview, saving or discarding its data. True when it
    // was ended, false when the interviewer cancelled the exit password.
    virtual bool EndInterview(bool bUserAsked);
    virtual void OnInterviewComplete();
    // Frees the interview (and its screen).
    void DeleteInterview();
    CZaiInt* GetInterview() const { return m_pInterview.get(); }
    // The clock the interviews opened from now on pause by; without tick and
    // wait, the system's. Tests install one that shows them each pause.
    static void SetInterviewClock(ZaiClock clock);
    bool GetResumeFlag() const { return m_bResume; }

    // ---- pieces of the end of an interview ----
    // Writes the summary report into "File Settings"/"Admin Path"; false when
    // none was written.
    bool WriteSummaryReport();
    // Prepares the encrypted copy of the data file; pUserWnd non-null lets the
    // local key be added. False when nothing was started.
    bool StartEncryptedCopy(QWidget* pUserWnd);
    void FinishEncryptedCopy();
    bool HasPendingEncryptedCopy() const { return m_pEncJob != nullptr; }

    // ---- settings ----
    // Writes "CAPI Settings"/"FramePos" (only when the frame is sizable); a
    // frame that keeps its placement elsewhere writes it there.
    virtual void SaveFramePos();
    // Applies a stored "FramePos" to this frame; false when none is stored.
    // The normal rectangle is kept on the screen with room for the title bar
    // above it; a placement saved maximised is restored maximised.
    bool RestoreFramePos();
    // Applies a placement text as RestoreFramePos does; false when it does not
    // read or holds no rectangle. Frames that keep their placement elsewhere
    // restore it through this.
    bool RestorePlacement(const QString& strPlacement);
    // Shows the frame as RestoreFramePos left it: maximised when the placement
    // says so, else normally at its rectangle.
    void ShowRestored();
    // The normal rectangle moved into `available` so that the window with its
    // frame (the title bar is frame.top() high, above the rectangle) lies on
    // it; a rectangle larger than what the frame leaves is made that size.
    static QRect KeepOnScreen(const QRect& rect, const QRect& available, const QMargins& frame);
    // The self-interview menu bar (menu 128) in place of the interviewer's:
    // Interview (New Interview, Exit), Tools (Add Passwords, Remove
    // Passwords, List Text-to-Speech Voices), Help (About). The respondent
    // gets no help, web or interviewer commands from the menu.
    void UseSelfInterviewMenu();
    bool IsSelfInterviewMenu() const { return m_bSelfInterview; }
    // The voice list command: the "Text-to-Speech Voices" box, or 19107 without voices.
    void OnListVoices();
    // A frame without a sizing border never writes "FramePos" and has no minimum size.
    void SetSizable(bool bSizable);
    bool IsSizable() const { return m_bSizable; }
    int GetProbeSetting() const { return m_nProbeSetting; }

    // ---- stored study passwords ----
    bool UpdatePasswords(const QString& strControlPath, bool bRemove);
    bool StorePassword(const QString& strPassword, const QString& strControlPath, const QByteArray& version);
    bool DeletePasswordKeys(const QString& strControlPath);

    // ---- IZaiHost ----
    std::unique_ptr<IZaiScreen> MakeScreen(int nMode) override;
    bool ConfirmEndInterview() override;
    void ShowMessage(
        const QString& strText, const QString& strTitle, DWORD dwFlags, COLORREF crBack) override;
    void MessageBeep() override;
    void ShowProbe(const ZaiProbeRequest& probe, int& x, int& y) override;
    bool EditNote(QString& strNote) override;
    bool ShowImage(const QString& strPath, COLORREF crBack) override;
    bool ChooseReportFile(QString& strPath) override;
    bool OpenDocument(const QString& strPathOrUrl) override;
    void PostTransfer(std::unique_ptr<TransferRecord> pRecord) override;
    void PostImageDone() override;
    IArnDocDialogs* GetArnDocDialogs() override;
    int PickEncryptedCopy(const std::vector<CPriorEncCopy>& copies) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool IsAutoProbeDisabled() const override { return m_nProbeSetting == 1; }

    // The menu action of a command id (null when the build has none).
    QAction* ActionFor(UINT nID) const;
    // Whether a command is enabled now; empty for a command that always is.
    // The menu items and the keys of the question screen both follow it.
    virtual std::optional<bool> CommandState(UINT nID) const;
    // Refreshes the enabled state of the menu items.
    virtual void UpdateCommands();
    // The end code of the interview that ran last (0 before any ended).
    int GetLastEndCode() const { return m_nLastEndCode; }

signals:
    // A command the frame does not handle itself (31234, 31239, 31243, About...).
    void CommandRequested(UINT nID);

public slots:
    // Runs a command as if chosen from the menu.
    virtual void OnCommand(UINT nID);

protected:
    // The question screen of a mode, not yet configured (tests hand out driven ones).
    virtual std::unique_ptr<CZaiElemDialog> NewScreen(int nMode);

    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

    void OnNewInterview(UINT nCommand);
    void OnExit();
    void OnEndInterviewCmd();
    void OnProbe();
    void OnComment();
    void OnShowImage();
    void OnOptions();
    void OnAddPasswords();
    void OnRemovePasswords();
    // The stored-password file picker: add (false) or remove (true) a password.
    void ChoosePasswordFile(bool bRemove);
    void OnGeneralHelp();
    void OnHelpContents();
    void OnWebSite();
    void OnLaunchQuestionnaire(std::unique_ptr<TransferRecord> pRecord);
    void OnChooseQuestionnaire(UINT nCommand);
    void OnCloseFrame();

    QAction* AddCommand(QMenu* pMenu, const QString& strText, UINT nID, const QKeySequence& key = {});

private:
    void BuildMenus();
    void ClearMenus();
    void SendCommand(UINT nID);
    void PostCommand(UINT nID);
    // Ends the shown screen with a navigation result.
    void EndScreen(int nResult);
    void CloseFrame();
    // Whether the interview's data file was restored from an encrypted copy that is
    // still on disk: nothing saved since, it holds what that copy holds.
    static bool HasKeptCopy(CZaiInt* pInt);

    // The client area the question screen fills.
    QWidget* m_pClient = nullptr;
    std::unique_ptr<CZaiInt> m_pInterview;
    std::unique_ptr<CDataToEncFile> m_pEncJob;
    // The encrypted copy the pending one replaces (an interview resumed from it and saved).
    QString m_strEncReplaces;
    std::unique_ptr<CZaiArnDialogs> m_pArnDialogs;
    QPointer<QWidget> m_pFocusWnd;
    QString m_strDefaultExt;
    QString m_strFilter;
    CVekHelp m_help;
    int m_nProbeSetting = 0;
    bool m_bLaunchPending = false;
    bool m_bResume = false;
    bool m_bSizable = true;
    bool m_bRestoredMaximized = false; // the stored placement was maximised
    bool m_bSelfInterview = false;
    bool m_bClosing = false;
    bool m_bRunning = false; // the item loop is running
    int m_nWaitCursor = 0;
    int m_nLastEndCode = 0;
    std::vector<std::pair<UINT, QAction*>> m_Actions;
};

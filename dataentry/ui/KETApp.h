// CKETApp, the data-entry program: the command line, the control and data file it holds, the File > Open
// flow, moving between interviews and closing; CMainFrame, its main window with the menus and status panes.
#pragma once

#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "platform/Types.h"

#include <QLabel>
#include <QMainWindow>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class CKetView;
class CKETApp;
class QAction;
class QMenu;
class QPrinter;

// Profile places of the program.
inline constexpr char KET_FILE_SETTINGS[] = "File Settings";
inline constexpr char KET_DATA_PATH[] = "Data Path";
inline constexpr char KET_CONTROL_FILE[] = "KET Control File";
// The designer keeps its own recent files under "Recent File List" in the same
// profile: the entry program's list stands apart, so neither offers the other's files.
inline constexpr char KET_RECENT_FILES[] = "KET Recent File List";
inline constexpr int KET_RECENT_COUNT = 6;

// Commands of the menus that the application handles.
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_CLOSE = 57602;
inline constexpr UINT ID_FILE_SAVE_RELOAD = 57603;
inline constexpr UINT ID_FILE_PRINT = 57607;
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr UINT ID_FILE_PRINT_SETUP = 57606;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_HELP_CONTENTS = 57667;
inline constexpr UINT ID_HELP_OVERVIEW = 32796;
// The Help menu's web-site submenu: the maker's home page and its support page.
inline constexpr UINT ID_HELP_WEB_HOME = 40997;
inline constexpr UINT ID_HELP_WEB_SUPPORT = 40999;
inline constexpr UINT ID_INTERVIEW_DELETE = 32780;
inline constexpr UINT ID_INTERVIEW_UNDELETE = 32781;
inline constexpr UINT ID_TOOLS_ADD_PASSWORDS = 32797;
inline constexpr UINT ID_TOOLS_REMOVE_PASSWORDS = 32798;

inline constexpr char MSG_KET_MOVED[]
    = "The KET Control File has been moved or deleted.  Press OK then locate the file, or press Cancel.";
inline constexpr char MSG_KET_MISMATCH[]
    = "The KET Control File %1 does not match the specifications used to collect the interviews on file %2.";
inline constexpr char MSG_KET_EQUIVALENT[]
    = "The specifications may be equivalent.  Are you CERTAIN that they are equivalent?";
inline constexpr char MSG_KET_OPEN_OTHER[] = "Open a different file?";
inline constexpr char MSG_KET_CANNOT_OPEN_DATA[] = "Cannot open the interview data file %1.";
inline constexpr char MSG_KET_UPDATE_PASSWORD[] = "Unable to verify password.  Please re-enter.";
inline constexpr char MSG_KET_DISCARD_CHANGES[]
    = "Without the update password your changes to this interview cannot be "
      "stored.  The interview on file stays as it was.  Discard your changes?";

// What the open dialog gave.
struct KetOpenChoice
{
    QString strPath;
    int nMode = KETMODE_ENTER;
    QString strBatch;
};

// File names on a case-sensitive system, as the program derives them.
class CKetNames
{
public:
    // "KET" / "PEL" as the last three characters, any case.
    static bool IsControlName(const QString& strPath);
    static bool IsDataName(const QString& strPath);
    // The existing file whose name matches the path's case-insensitively when the
    // path itself does not exist (and exactly one does); else the path.
    static QString Resolve(const QString& strPath);
    // The path with its extension replaced: an existing file of that name in any
    // case, else the extension in the case of the source's (lower case when the
    // source's is all lower case).
    static QString Derive(const QString& strPath, const QString& strUpperExt);
};

// The main window: the File, Interview, Code, Tools and Help menus, the entry
// view and three status panes.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    explicit CMainFrame(CKETApp* pApp);
    ~CMainFrame() override;

    // Function-key labels on the Code menu; the entry view over the controller.
    bool ShowDataFile(CKetInt* pKet);
    void DestroyView();
    CKetView* GetView() const { return m_pView; }
    // The interview texts of the data document in the three panes.
    void UpdatePanes(const CPelDoc* pDoc);
    void UpdateCommands();
    QAction* Action(UINT nID) const;
    QLabel* Pane(int n) const { return m_Panes[n]; }

protected:
    bool event(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    QAction* AddCommand(QMenu* pMenu, UINT nID, const QString& strText, const QKeySequence& key = {});

    CKETApp* m_pApp;
    CKetView* m_pView = nullptr;
    std::map<UINT, QAction*> m_Actions;
    std::map<UINT, QString> m_Texts;
    QLabel* m_Panes[3] = { nullptr, nullptr, nullptr };
    QAction* m_Recent[KET_RECENT_COUNT] = {};
};

class CKETApp : public QObject
{
    Q_OBJECT

public:
    CKETApp();
    ~CKETApp() override;

    // Starts with the arguments after the program name; without bSplash the
    // open dialog (or the file given) follows at once.
    bool InitInstance(const QStringList& args, bool bSplash = true);
    int ExitInstance();

    // The command line's file split into control and data file; the control file
    // defaults to the last one used.
    void ParseFiles(const QStringList& args);

    bool LoadControlFile(const QString& strPath);
    // Opens the pair of files for a choice of the open dialog and shows the first
    // interview; false when nothing is open afterwards.
    bool OpenFiles(const KetOpenChoice& choice);
    // A file of the recent list, opened to enter new interviews. A file that
    // has gone is dropped from the list after one message.
    bool OpenRecentFile(const QString& strPath);
    // File > Open: the dialog, then OpenFiles (again after "Open a different file?").
    bool OnFileOpen();
    // Commits the field, stores the interview's state, writes the data file and
    // closes both files; false when the field does not commit, or when the data
    // file cannot be written (both files then stay open with the interview).
    bool CloseFiles();
    // Saves the interview left and shows the one the command names.
    bool GoToInterview(UINT nCommand);
    // The frame's end of an interview: its state stored, the next one shown.
    void OnInterviewComplete();
    void OnCommand(UINT nID);
    bool IsCommandEnabled(UINT nID) const;

    // Prints the interview list to the printer.
    void PrintList(QPrinter& printer);
    // The printer chosen in Print Setup, which Print and Print Preview use.
    QPrinter& GetPrinter();

    // An existing interview of a version with an update password may change only
    // once the password has been given (asked through the password dialog).
    bool CheckUpdateGate();
    // Before the current interview is left: a changed existing interview of a
    // version with an update password is stored only once the password is given;
    // without it the operator may discard the changes (the interview stays as the
    // file has it) and go on, or stay on the interview. False means stay;
    // pDiscarded tells whether the changes were given up.
    bool MayLeaveInterview(bool* pDiscarded = nullptr);

    CMainFrame* GetFrame() const { return m_pFrame.get(); }
    CKetInt* GetKet() const { return m_pKet.get(); }
    CPelDoc* GetDataDoc() const { return m_pDataDoc.get(); }
    const QString& GetControlFile() const { return m_strControlFile; }
    const QString& GetDataFile() const { return m_strDataFile; }
    const QString& GetDataPath() const { return m_strDataPath; }
    int GetMode() const { return m_nMode; }
    const QString& GetBatch() const { return m_strBatch; }
    QStringList GetRecentFiles() const;

    // The open dialog's first file, filter from its name.
    QString InitialFileName() const;

protected:
    // The open dialog; false on Cancel.
    virtual bool ChooseFile(KetOpenChoice& choice);
    // The control file for a data file whose own has gone; empty on Cancel.
    virtual QString ChooseMatchingControlFile();
    // The update password of the version in use; empty on Cancel.
    virtual QString AskUpdatePassword();
    // The interview list: a row's index, -1 for Cancel.
    virtual int ChooseInterview(const std::vector<PelInterviewRow>& rows);
    // The password tools.
    virtual void OnPasswords(bool bRemove);

private:
    bool ShowInterview();
    void AddRecentFile(const QString& strPath);
    void RemoveRecentFile(const QString& strPath);
    void WriteRecentFiles(const QStringList& files);
    void CloseAll();

    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<CKetInt> m_pKet;
    std::unique_ptr<CPelDoc> m_pDataDoc;
    QString m_strControlFile;
    QString m_strDataFile;
    QString m_strDataPath;
    QString m_strFileArg;
    int m_nMode = KETMODE_ENTER;
    QString m_strBatch;
    bool m_bOpenOther = false; // the operator chose "Open a different file?"
    std::unique_ptr<QPrinter> m_pPrinter;
};

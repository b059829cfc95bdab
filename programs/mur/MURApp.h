// CMURApp, the personal-interview program: splash, main frame, the choice of control and data file, commands.
#pragma once

#include "platform/Types.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class CZaiMainFrame;
class CZaiOpenDlg;
class QFileDialog;

// Profile places of the program.
inline constexpr char MUR_FILE_SETTINGS[] = "File Settings";
inline constexpr char MUR_ADMIN_PATH[] = "Admin Path";
inline constexpr char MUR_CONTROL_FILE[] = "MUR Control File";

// Commands the frame hands to the program.
inline constexpr UINT MUR_CMD_CHOOSE = 31234;
inline constexpr UINT MUR_CMD_SAME = 31239;
inline constexpr UINT MUR_CMD_RESUME = 31243;
inline constexpr UINT MUR_CMD_ABOUT = 40962;

// What sets one interview program apart from the other; the rest of the
// shell is the same for both.
struct ZaiShellTraits
{
    QString strExt; // "MUR": control files, the frame's default extension
    QString strControlKey; // "MUR Control File"
    QString strTitle; // the main window's
    QString strFrameFilter; // the frame's filter, in the framework's form
    QString strOpenFilter; // the open dialog's
    QString strMatchingFilter; // the matching-control-file dialog's
    QString strNoMatching; // the message before it
    QString strSplashName; // the words on the splash picture
    QString strSplashLines; // ... and the smaller lines under them
    int nAboutTemplate = 191;
    QString strProduct; // the About box's product name
    QString strDescription; // ... and what the program does
    // The self-interview: a full screen without caption or border, shown half
    // a second before anything opens; the title stays; voices can be listed.
    bool bSelfInterview = false;
};

// The splash picture for a desktop colour depth.
struct MurSplashChoice
{
    int nResource = 0; // 102, 195 or 198
    QSize size;
    int nColors = 0; // 256 or 16
    bool operator==(const MurSplashChoice&) const = default;
};

// The program's decisions that need no window.
class CMURRules
{
public:
    // 102 (530 x 327, 256 colours) from 5 bits per pixel; at 4 bits 195 (530 x
    // 327, 16 colours) on a palette display, else 198 (520 x 317, 16 colours);
    // below 4 bits 198.
    static MurSplashChoice SplashFor(int nBitsPerPixel, bool bPalette);
    // The open dialog's first name: the last control file, else the
    // administration folder's "*.MUR", else "./*.MUR".
    static QString InitialFileName(const QString& strLastControl, const QString& strAdminPath);
    static QString InitialFileName(
        const QString& strLastControl, const QString& strAdminPath, const QString& strExt);
    // The data file of a control file ("x.MUR" -> "x.ARN"); empty when the
    // path does not end in ".MUR" (any case).
    static QString DataFileFor(const QString& strControl);
    // The same for control files with the extension strExt ("ELM").
    static QString DataFileFor(const QString& strControl, const QString& strExt);
    static QString ControlFileFor(const QString& strData, const QString& strExt);
    // The control file of a data file ("x.ARN" -> "x.MUR"); empty when the
    // path does not end in ".ARN" (any case).
    static QString ControlFileFor(const QString& strData);
    // The folder of a chosen path without the final separator; empty when the
    // path names no folder.
    static QString FolderOf(const QString& strPath);
    // The administration folder kept for a chosen path: its folder, or "."
    // (the current folder) for a bare file name.
    static QString AdminPathOf(const QString& strPath);
    // Whether the file opens as an interview control file (nothing is shown).
    static bool IsReadableControlFile(const QString& strPath);
};

// What the open dialog gave: the path, the 1-based filter in use (2: data
// files) and the begin (0) or resume (1) choice.
struct MurOpenChoice
{
    QString strPath;
    int nFilter = 1;
    int nChoice = 0;
};

// The application object of mur. One per process; the frame lives until the
// program ends.
class CMURApp : public QObject
{
    Q_OBJECT

public:
    CMURApp();
    ~CMURApp() override;

    // mur's own texts and settings.
    static ZaiShellTraits MurTraits();
    const ZaiShellTraits& Traits() const { return m_traits; }

    // Starts the program with the arguments after the program name. A file on
    // the command line starts its interview once the event loop runs (no
    // splash); otherwise the splash shows and the open dialog follows it.
    // False when the frame cannot be made.
    bool InitInstance(const QStringList& args);
    int ExitInstance();

    // The open dialog and the matching-control-file dialog; false on Cancel
    // or a path that cannot be used.
    bool SelectInterviewFiles();
    // Opens the interview of the current control and data file in the frame
    // and runs it; false when it could not be started.
    bool BeginInterview();

    CZaiMainFrame* GetFrame() const { return m_pFrame.get(); }
    const QString& GetControlFile() const { return m_strControlFile; }
    const QString& GetDataFile() const { return m_strDataFile; }
    const QString& GetAdminPath() const { return m_strAdminPath; }
    bool GetResume() const { return m_bResume; }
    void SetFiles(const QString& strControl, const QString& strData, bool bResume);

public slots:
    // 31239 same questionnaire, 31243 resume, 31234 choose one, 40962 About.
    void OnCommand(UINT nID);

protected:
    explicit CMURApp(ZaiShellTraits traits);
    // The splash picture for the desktop's colour depth.
    virtual MurSplashChoice SplashChoice(int nBitsPerPixel) const;
    // The open dialog with its begin/resume choice; false on Cancel.
    virtual bool ChooseInterviewFile(MurOpenChoice& choice);
    // The dialog that picks the control file for a data file that has none
    // beside it; empty on Cancel.
    virtual QString ChooseMatchingControlFile();

private:
    void StartFromCommandLine(const QString& strFile);
    void ShowSplash();
    QString Setting(const QString& strKey) const;
    void WriteSetting(const QString& strKey, const QString& strValue) const;

    ZaiShellTraits m_traits;
    std::unique_ptr<CZaiMainFrame> m_pFrame;
    QString m_strAdminPath;
    QString m_strControlFile;
    QString m_strDataFile;
    bool m_bResume = false;
};

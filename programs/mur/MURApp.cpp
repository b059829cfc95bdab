// The personal-interview program's application object.
#include "programs/mur/MURApp.h"

#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/ui/CommandLine.h"
#include "interview/ui/Splash.h"
#include "interview/ui/ZaiAbout.h"
#include "interview/ui/ZaiFrameLogic.h"
#include "interview/ui/ZaiMainFrame.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "programs/mur/MurStrings.h"
#include "programs/mur/OpenDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

// ---- rules ----

MurSplashChoice CMURRules::SplashFor(int nBitsPerPixel, bool bPalette)
{
    // A 32-bit display takes this first picture; a 4-bit display takes the second only with
    // bPalette, and 4 bits without a palette, or 1 to 3 bits, fall to the last.
    if (nBitsPerPixel >= 5)
        return { 102, QSize(530, 327), 256 };
    if (nBitsPerPixel == 4 && bPalette)
        return { 195, QSize(530, 327), 16 };
    return { 198, QSize(520, 317), 16 };
}

QString CMURRules::InitialFileName(const QString& strLastControl, const QString& strAdminPath)
{
    return InitialFileName(strLastControl, strAdminPath, QStringLiteral("MUR"));
}

QString CMURRules::InitialFileName(
    const QString& strLastControl, const QString& strAdminPath, const QString& strExt)
{
    if (!strLastControl.isEmpty())
        return strLastControl;
    if (!strAdminPath.isEmpty())
        return strAdminPath + QStringLiteral("/*.") + strExt;
    return QStringLiteral("./*.") + strExt;
}

QString CMURRules::DataFileFor(const QString& strControl)
{
    return DataFileFor(strControl, QStringLiteral("MUR"));
}

QString CMURRules::ControlFileFor(const QString& strData)
{
    return ControlFileFor(strData, QStringLiteral("MUR"));
}

QString CMURRules::DataFileFor(const QString& strControl, const QString& strExt)
{
    // The control path is taken as ending in strExt and given "ARN" instead; when ReplaceExtension
    // yields no value the result is an empty string, which callers test as "not a control file
    // name".
    return ZaiFrameLogic::ReplaceExtension(strControl, strExt, QStringLiteral("ARN")).value_or(QString());
}

QString CMURRules::ControlFileFor(const QString& strData, const QString& strExt)
{
    // The reverse of DataFileFor: "ARN" is replaced by strExt, and an empty string again means the
    // name did not fit.
    return ZaiFrameLogic::ReplaceExtension(strData, QStringLiteral("ARN"), strExt).value_or(QString());
}

QString CMURRules::AdminPathOf(const QString& strPath)
{
    // "report.MUR" has no separator, so FolderOf is empty and "." is kept; "/a/b.MUR" keeps "/a".
    const QString strFolder = FolderOf(strPath);
    return strFolder.isEmpty() ? QStringLiteral(".") : strFolder;
}

bool CMURRules::IsReadableControlFile(const QString& strPath)
{
    // The reading reports its own failures; here only the answer counts, so
    // they go to a prompt that keeps them to itself.
    platform::ScriptedPrompt quiet;
    // The scope is made before the document, so it is undone after the document is destroyed and
    // any message from that destruction also stays quiet.
    platform::ScopedPrompt scope(&quiet);
    // An empty file opens as an empty document: a control file also has its
    // settings record, and a dictionary the data file can take its version from.
    CZicDoc doc;
    CZicGlobalItems global;
    // The checks run in order and stop at the first failure, so the global items are read only
    // from a document that opened.
    const bool bOk = doc.OnOpenDocument(strPath, true) && doc.ReadGlobalItems(&global, false)
        && doc.GetDict().ReadsWhole();
    // The document is emptied on success and failure alike before the answer is returned.
    doc.DeleteContents();
    return bOk;
}

QString CMURRules::FolderOf(const QString& strPath)
{
    // "/a/b.MUR" gives 2 and "/a"; "/x.MUR" gives 0 and "/"; "x.MUR" gives -1 and an empty folder.
    const int n = static_cast<int>(strPath.lastIndexOf(QLatin1Char('/')));
    if (n < 0)
        return QString();
    // The root folder keeps its separator: it is the whole folder name.
    return n == 0 ? QStringLiteral("/") : strPath.left(n);
}

// ---- the application ----

ZaiShellTraits CMURApp::MurTraits()
{
    // bSelfInterview keeps its default false here, so mur's own traits never take the full-screen
    // branch of InitInstance.
    ZaiShellTraits t;
    t.strExt = murstr::Get(murstr::IDS_DEFAULT_EXT);
    t.strControlKey = QString::fromLatin1(MUR_CONTROL_FILE);
    t.strTitle = murstr::Get(murstr::IDS_TITLE);
    t.strFrameFilter = murstr::Get(murstr::IDS_FILTER);
    t.strOpenFilter = QString::fromLatin1(murstr::kOpenFilter);
    t.strMatchingFilter = QString::fromLatin1(murstr::kMatchingFilter);
    t.strNoMatching = murstr::Get(murstr::IDS_NO_MATCHING_CONTROL);
    t.strSplashName = QStringLiteral("Vek CAPI");
    t.strSplashLines = QStringLiteral("Computer Assisted Personal Interview\nBrenlow Research");
    t.nAboutTemplate = 191;
    t.strProduct = QStringLiteral("Vek Computer Assisted Personal Interview");
    t.strDescription
        = QStringLiteral("Runs interviews from Vek control files and keeps the answers in their data files.");
    return t;
}

CMURApp::CMURApp()
    : CMURApp(MurTraits())
{
}

// The traits are fixed for the object's life; every text, filter, key and extension used below is
// read from them.
CMURApp::CMURApp(ZaiShellTraits traits)
    : m_traits(std::move(traits))
{
}

QString CMURApp::Setting(const QString& strKey) const
{
    return platform::Profile::GetString(QString::fromLatin1(MUR_FILE_SETTINGS), strKey);
}

void CMURApp::WriteSetting(const QString& strKey, const QString& strValue) const
{
    platform::Profile::WriteString(QString::fromLatin1(MUR_FILE_SETTINGS), strKey, strValue);
}

MurSplashChoice CMURApp::SplashChoice(int nBitsPerPixel) const
{
    // A Qt display has no palette device: a 16-colour display gets the smaller picture.
    return CMURRules::SplashFor(nBitsPerPixel, false);
}

CMURApp::~CMURApp()
{
    // Resetting here destroys the frame while the file-name members declared after it still exist,
    // instead of after them.
    m_pFrame.reset();
}

void CMURApp::SetFiles(const QString& strControl, const QString& strData, bool bResume)
{
    m_strControlFile = strControl;
    m_strDataFile = strData;
    m_bResume = bResume;
}

bool CMURApp::InitInstance(const QStringList& args)
{
    // The string table and default deliverable are set up before any text is read below.
    murstr::Register();

    CZaiCommandLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(args);
    // Any other shell command from the parser counts as no file: the splash path is taken.
    const bool bFile = cmdInfo.m_nShellCommand == CZaiCommandLineInfo::FileOpen;

    CSplash::EnableSplashScreen(!bFile);
    if (!bFile) {
        const QScreen* pScreen = QGuiApplication::primaryScreen();
        // Without a primary screen a depth of 32 is assumed, which gives the 256-colour picture.
        const int nDepth = pScreen ? pScreen->depth() : 32;
        const MurSplashChoice choice = SplashChoice(nDepth);
        CSplash::SetBitmapResource(CSplash::DrawBitmap(
            choice.size, choice.nColors, m_traits.strSplashName, m_traits.strSplashLines));
        CSplash::SetTimeout(CSplash::kDefaultTimeoutMs);
    }

    m_strAdminPath = Setting(QString::fromLatin1(MUR_ADMIN_PATH));
    // With the extension "MUR" the frame gets ".MUR".
    const QString strExt = QLatin1Char('.') + m_traits.strExt;
    // value(0) hands the frame an empty string when the filter gives no name filter.
    const QStringList filters = FilterToNameFilters(m_traits.strFrameFilter);
    m_pFrame = std::make_unique<CZaiMainFrame>(strExt, filters.value(0));
    if (!m_pFrame)
        return false;
    // Commands arrive from inside the frame's handlers: each runs after they return.
    connect(
        m_pFrame.get(), &CZaiMainFrame::CommandRequested, this, &CMURApp::OnCommand, Qt::QueuedConnection);

    m_pFrame->setWindowTitle(m_traits.strTitle);
    if (m_traits.bSelfInterview) {
        // The respondent stays inside the interview: no caption, no border,
        // the whole screen.
        m_pFrame->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        // Without a sizing border the frame keeps no placement of its own.
        m_pFrame->SetSizable(false);
        m_pFrame->UseSelfInterviewMenu();
        m_pFrame->showFullScreen();
        // The empty screen stands for half a second before anything opens,
        // while the event loop keeps painting it.
        const bool bResume = cmdInfo.m_bResume;
        const QString strFile = cmdInfo.m_strFileName;
        // The command-line values are copied into the lambda because cmdInfo is a local that is
        // gone when the timer fires.
        QTimer::singleShot(500, this, [this, bFile, bResume, strFile] {
            if (bFile) {
                m_bResume = bResume;
                StartFromCommandLine(strFile);
            } else {
                ShowSplash();
            }
        });
        return true;
    }
    // A stored placement restores the frame as it was; without one it opens maximised.
    if (m_pFrame->RestoreFramePos())
        m_pFrame->ShowRestored();
    else
        m_pFrame->showMaximized();

    if (bFile) {
        m_bResume = cmdInfo.m_bResume;
        StartFromCommandLine(cmdInfo.m_strFileName);
    } else {
        ShowSplash();
    }
    return true;
}

// When ShowSplashScreen returns false the choose command is queued with a zero timer, so the open
// dialog starts from the event loop and not inside InitInstance.
void CMURApp::ShowSplash()
{
    // The frame asks for a questionnaire once the splash has gone; without a
    // splash it is asked at once.
    if (!CSplash::ShowSplashScreen(m_pFrame.get()))
        QTimer::singleShot(0, this, [this] { OnCommand(MUR_CMD_CHOOSE); });
}

void CMURApp::StartFromCommandLine(const QString& strFile)
{
    // A relative path is kept as the folder it names now, as later starts
    // from the profile may run elsewhere.
    const QString strControl = QFileInfo(strFile).absoluteFilePath();
    // Both profile entries are written before the data file is checked, so a name without the
    // control extension is still kept as the last control file and its folder as the
    // administration path.
    m_strControlFile = strControl;
    m_strDataFile = CMURRules::DataFileFor(strControl, m_traits.strExt);
    WriteSetting(m_traits.strControlKey, strControl);
    m_strAdminPath = CMURRules::AdminPathOf(strControl);
    WriteSetting(QString::fromLatin1(MUR_ADMIN_PATH), m_strAdminPath);
    // For example "survey.txt" has no data file: the message names it and no interview is queued.
    if (m_strDataFile.isEmpty()) {
        platform::prompt().Show(platform::FormatMessage(QString::fromLatin1(MSG_NOT_A_CONTROL_NAME),
                                    { strControl, m_traits.strExt }),
            platform::Icon::Stop);
        return;
    }
    // The interview runs in the program's event loop, not inside start-up.
    QTimer::singleShot(0, this, [this] { BeginInterview(); });
}

int CMURApp::ExitInstance()
{
    // After this the destructor's reset finds no frame left to destroy.
    m_pFrame.reset();
    return 0;
}

bool CMURApp::ChooseInterviewFile(MurOpenChoice& choice)
{
    const QString strInitial = CMURRules::InitialFileName(m_strControlFile, m_strAdminPath, m_traits.strExt);
    CZaiOpenDlg dlg(true, m_traits.strExt, strInitial, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
        m_traits.strOpenFilter, m_pFrame.get());
    // On Cancel the choice is left as it came in.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    choice.strPath = dlg.GetPathName();
    choice.nFilter = dlg.GetFilterIndex();
    choice.nChoice = dlg.GetChoice();
    return true;
}

QString CMURApp::ChooseMatchingControlFile()
{
    QFileDialog matching(m_pFrame.get());
    PrepareFileDialog(matching, true, m_traits.strExt, QString(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
        m_traits.strMatchingFilter);
    // Accepted with no selected file is treated like Cancel.
    if (matching.exec() != QDialog::Accepted || matching.selectedFiles().isEmpty())
        return QString();
    return matching.selectedFiles().first();
}

bool CMURApp::SelectInterviewFiles()
{
    MurOpenChoice choice;
    if (!ChooseInterviewFile(choice))
        return false;

    // The resume choice is taken before the path is checked, so it stays changed even when the
    // selection then fails.
    m_bResume = choice.nChoice != 0;
    const QString strPath = choice.strPath;
    // Paths shorter than five characters are refused before anything is written to the profile.
    if (strPath.size() < 5)
        return false;
    // A bare file name has no folder and is refused here, unlike the command line, where
    // AdminPathOf turns it into ".".
    const QString strFolder = CMURRules::FolderOf(strPath);
    if (strFolder.isEmpty())
        return false;
    m_strAdminPath = strFolder;
    WriteSetting(QString::fromLatin1(MUR_ADMIN_PATH), strFolder);

    // Filter 2 means a data file was picked; the stored control file is cleared first, so a later
    // Cancel leaves the profile without one.
    if (choice.nFilter == 2) {
        m_strDataFile = strPath;
        WriteSetting(m_traits.strControlKey, QString());
        const QString strMatching = CMURRules::ControlFileFor(strPath, m_traits.strExt);
        // The matching control file must sit beside the data file under the same base name and be
        // a regular file.
        if (!strMatching.isEmpty() && QFileInfo(strMatching).isFile()) {
            m_strControlFile = strMatching;
        } else {
            // Anything but OK ends the selection; m_strDataFile already holds the chosen data
            // file.
            if (platform::prompt().Ask(
                    m_traits.strNoMatching, platform::Buttons::OkCancel, platform::Icon::Warning)
                != platform::Button::Ok)
                return false;
            const QString strChosen = ChooseMatchingControlFile();
            if (strChosen.isEmpty())
                return false;
            m_strControlFile = strChosen;
        }
    } else {
        m_strControlFile = strPath;
        m_strDataFile = CMURRules::DataFileFor(strPath, m_traits.strExt);
        if (m_strDataFile.isEmpty()) {
            platform::prompt().Show(platform::FormatMessage(QString::fromLatin1(MSG_NOT_A_CONTROL_NAME),
                                        { strPath, m_traits.strExt }),
                platform::Icon::Stop);
            return false;
        }
    }
    // Reached only when both files are known; the control file becomes the one the next choose
    // command starts from.
    WriteSetting(m_traits.strControlKey, m_strControlFile);
    return true;
}

bool CMURApp::BeginInterview()
{
    if (!m_pFrame)
        return false;
    QString strControlBase;
    QString strExt;
    QString strDataBase;
    QString strDataExt;
    // The real extensions are cut off (a control file may be "x.mur").
    if (!ZaiFrameLogic::SplitControlPath(m_strControlFile, strControlBase, strExt)
        || !ZaiFrameLogic::SplitControlPath(m_strDataFile, strDataBase, strDataExt))
        return false;
    // Cannot-read goes through the same queued choose command as the splash, so the dialog opens
    // only after this returns.
    if (!CMURRules::IsReadableControlFile(m_strControlFile)) {
        // One message that names the file, then the open dialog again, where
        // Cancel leaves the program as it was before a file was chosen.
        platform::prompt().Show(
            platform::FormatMessage(QString::fromLatin1(MSG_CANNOT_READ_CONTROL), { m_strControlFile }),
            platform::Icon::Stop);
        m_pFrame->setWindowTitle(m_traits.strTitle);
        QTimer::singleShot(0, this, [this] { OnCommand(MUR_CMD_CHOOSE); });
        return false;
    }
    // The self-interview's title never names the respondent's data file.
    if (!m_traits.bSelfInterview)
        m_pFrame->setWindowTitle(
            m_traits.strTitle + QStringLiteral(" [") + strDataBase + QStringLiteral("]"));
    // Only base names and the control extension go to the frame; the resume flag decides between a
    // new and a prior interview.
    if (!m_pFrame->OpenInterview(strControlBase, strExt, strDataBase, m_bResume))
        return false;
    // An interview that opened but has no screen is deleted, so the frame does not keep a
    // half-started one.
    if (!m_pFrame->GetInterview() || !m_pFrame->GetInterview()->CreateScreen()) {
        m_pFrame->DeleteInterview();
        return false;
    }
    m_pFrame->show();
    m_pFrame->RunInterview();
    return true;
}

void CMURApp::OnCommand(UINT nID)
{
    switch (nID) {
    // The same and resume commands reuse the current files and differ only in the resume flag.
    case MUR_CMD_SAME:
        m_bResume = false;
        BeginInterview();
        break;
    case MUR_CMD_RESUME:
        m_bResume = true;
        BeginInterview();
        break;
    case MUR_CMD_CHOOSE:
        // The last control file is read back from the profile first, so the open dialog starts
        // from it; when the profile has none, InitialFileName falls back to the administration
        // folder.
        m_strControlFile = Setting(m_traits.strControlKey);
        if (SelectInterviewFiles())
            BeginInterview();
        break;
    case MUR_CMD_ABOUT:
    // Both the program's own About command and the framework's open the same box.
    case zaicmd::ID_APP_ABOUT: {
        CZaiAbout about(
            m_traits.nAboutTemplate, m_pFrame.get(), m_traits.strProduct, m_traits.strDescription);
        about.DoModal();
        break;
    }
    // Unknown command ids are ignored.
    default:
        break;
    }
}

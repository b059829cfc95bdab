// The designer's application object.
#include "designer/shell/VekApp.h"

#include "designer/model/VekDoc.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekDialogs.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekSeams.h"
#include "designer/shell/VekStrings.h"
#include "interview/ui/CommandLine.h"
#include "interview/ui/Splash.h"
#include "interview/ui/ZaiAbout.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

namespace {

// Set once the program has been asked to end, so long jobs stop.
bool g_bQuitting = false;
// How deep CheckMessages is nested: a job is running and pumping events.
int g_nCheckDepth = 0;

// Notes a request to quit that arrives while a long job pumps events.
class CQuitWatch : public QObject
{
public:
    // Watches the application object for the Quit event. Returning false lets the event go on, so
    // quitting still happens; the flag only tells running jobs to stop.
    bool eventFilter(QObject* pWatched, QEvent* e) override
    {
        if (pWatched == qApp && e->type() == QEvent::Quit)
            g_bQuitting = true;
        return false;
    }
};

} // namespace

CVekApp::CVekApp()
{
    // The string tables are registered at construction, before InitInstance builds the window and
    // the dialogs that read them.
    vekstr::Register();
    RegisterBlockDocStrings();
}

CVekApp::~CVekApp()
{
    // The documents go with their windows, before the seams they use.
    m_pFrame.reset();
    // Clears the block clipboard seam so that nothing is left pointing at m_pClipboard once it is
    // destroyed.
    SetBlockClipboard(nullptr);
}

bool CVekApp::InitInstance(const QStringList& args, bool bSplash)
{
    // The flag lives at file scope, so it is cleared at every start.
    g_bQuitting = false;
    // A "new file" request stays nothing: the designer never makes an empty
    // document by itself.
    CZaiCommandLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(args);
    const bool bFile = cmdInfo.m_nShellCommand == CZaiCommandLineInfo::FileOpen;

    // The clipboard is set before the frame exists. The frame must come before the progress
    // display and the host, which both take it.
    m_pClipboard = std::make_unique<CVekClipboard>();
    SetBlockClipboard(m_pClipboard.get());
    m_pFrame = std::make_unique<CMainFrame>(this);
    m_pProgress = std::make_unique<CVekProgress>(m_pFrame.get());
    m_pHost = std::make_unique<CVekDocHost>(m_pFrame.get());
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { g_bQuitting = true; });

    // The recent list is loaded and put into the menus before the window is placed and shown.
    m_recent.Load();
    m_pFrame->UpdateRecentFileList();
    m_pFrame->InitialPlacement();

    // The splash shows only when asked for and when no file is being opened from the command line.
    CSplash::EnableSplashScreen(bSplash && !bFile);
    if (CSplash::IsEnabled()) {
        const QScreen* pScreen = QGuiApplication::primaryScreen();
        // With no primary screen, a depth of 32 is assumed, which gives 256 colours.
        const int nDepth = pScreen ? pScreen->depth() : 32;
        // 4006 in colour; 4005 (16 colours) at four bits, 4004 (two) below.
        const int nColors = nDepth > 4 ? 256 : (nDepth == 4 ? 16 : 2);
        CSplash::SetBitmapResource(
            CSplash::DrawBitmap(QSize(480, 300), nColors, QStringLiteral("Vek Dividi Dudodi"),
                QStringLiteral("Survey questionnaire designer\nBrenlow Research")));
        CSplash::SetTimeout(1500);
    }
    m_pFrame->show();
    if (CSplash::IsEnabled())
        CSplash::ShowSplashScreen(m_pFrame.get());

    // If the named file fails to open, start-up returns false, even though the window has already
    // been shown.
    if (bFile && !OpenDocumentFile(cmdInfo.m_strFileName))
        return false;
    // One command-state pass, so the menus and strips match the starting state before the first
    // idle tick.
    m_pFrame->OnIdleUpdateCmdUI();
    return true;
}

int CVekApp::ExitInstance()
{
    m_recent.Save();
    return 0;
}

QString CVekApp::ChooseNewFile()
{
    CNewDocDialog dlg(vekstr::IDS_NEW_TITLE, QStringLiteral(".VEK"), vekstr::IDS_SPEC_FILTER, m_pFrame.get());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

QString CVekApp::ChooseOpenFile()
{
    QFileDialog dlg(m_pFrame.get());
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(VekNameFilters(vekstr::Get(vekstr::IDS_SPEC_FILTER)));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

bool CVekApp::OnFileNew()
{
    const QString strPath = ChooseNewFile();
    return !strPath.isEmpty() && NewFile(strPath);
}

bool CVekApp::NewFile(const QString& strPath)
{
    // An existing file is opened as it is. NewOnly makes the create fail rather than empty a file
    // that appears after the check.
    if (!QFileInfo::exists(strPath)) {
        // Made empty and only then opened: an empty file opens as a new specification.
        QFile file(strPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            platform::prompt().Show(vekstr::Get(vekstr::IDS_CANNOT_CREATE), platform::Icon::Stop);
            return false;
        }
        file.close();
    }
    return OpenDocumentFile(strPath);
}

bool CVekApp::OnFileOpen()
{
    const QString strPath = ChooseOpenFile();
    return !strPath.isEmpty() && OpenDocumentFile(strPath);
}

bool CVekApp::OpenDocumentFile(const QString& strPath)
{
    // Comparing by absolute path means a relative name finds the file's open window, and the
    // recent list holds one form of each path.
    const QString strAbs = QFileInfo(strPath).absoluteFilePath();
    if (CVekFrame* pOpen = m_pFrame->FindDocFrame(strAbs)) {
        m_pFrame->GetMdiArea()->setActiveSubWindow(pOpen);
        return true;
    }
    auto pDoc = std::make_unique<CVekDoc>();
    pDoc->SetMainFrame(m_pFrame.get());
    pDoc->SetProgressDisplay(m_pProgress.get());
    pDoc->SetHost(m_pHost.get());
    // On failure the document is freed as the function leaves, and neither the recent list nor the
    // window list changes.
    if (!pDoc->OnOpenDocument(strAbs, false))
        return false;
    m_recent.Add(strAbs);
    // The list is saved at once, not only in ExitInstance.
    m_recent.Save();
    m_pFrame->AddDocument(std::move(pDoc));
    return true;
}

bool CVekApp::OnOpenRecentFile(int n)
{
    const QStringList& entries = m_recent.Entries();
    // n counts from 1, so n 1 is entries[0]; 0 and anything past the last entry are refused.
    if (n < 1 || n > entries.size())
        return false;
    const QString strPath = entries[n - 1];
    if (!QFileInfo(strPath).isFile()) {
        // A file that has gone leaves the list, and both menus show it.
        m_recent.Remove(n - 1);
        m_recent.Save();
        m_pFrame->UpdateRecentFileList();
        return false;
    }
    return OpenDocumentFile(strPath);
}

void CVekApp::OnAppAbout()
{
    CZaiAbout about(150, m_pFrame.get(), QStringLiteral("Vek Dividi Dudodi"),
        QStringLiteral("Designs survey questionnaires and builds the programs that run them."));
    about.DoModal();
}

void CVekApp::OnFilePrintSetup()
{
    QPrintDialog dlg(&GetPrinter(), m_pFrame.get());
    dlg.exec();
}

QPrinter& CVekApp::GetPrinter()
{
    // The printer is made on first use and then kept, so the Print Setup choices carry over to
    // later printing.
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    return *m_pPrinter;
}

bool CVekApp::CheckMessages()
{
    // A local static, so the watcher is made and installed on the first call only; with qApp as
    // its parent, it goes when qApp does.
    static CQuitWatch* pWatch = [] {
        auto* p = new CQuitWatch;
        p->setParent(qApp);
        qApp->installEventFilter(p);
        return p;
    }();
    (void)pWatch;
    // The depth is counted around the pump, so IsCheckingMessages is true for any code run from
    // inside it, nested calls included.
    ++g_nCheckDepth;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --g_nCheckDepth;
    // Returns false once a quit has been asked for, which tells the calling job to stop.
    return !g_bQuitting;
}

bool CVekApp::IsCheckingMessages()
{
    return g_nCheckDepth > 0;
}

// The warehouse manager's application object: start-up, documents, application commands, the multi-file
// transfer, drag and drop, and the window services on the GUI thread.
#include "warehouse/ui/HUXApp.h"

#include "interview/ui/CommandLine.h"
#include "interview/ui/Splash.h"
#include "interview/ui/ZaiAbout.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/Profile.h"
#include "warehouse/EnkDoc.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/ReconDoc.h"
#include "warehouse/ShippingDoc.h"
#include "warehouse/WhDoc.h"
#include "warehouse/ui/AddSelectedThread.h"
#include "warehouse/ui/DlgPasswords.h"
#include "warehouse/ui/DlgReplace.h"
#include "warehouse/ui/DlgVersions.h"
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HuxDialogs.h"
#include "warehouse/ui/HuxRules.h"
#include "warehouse/ui/IntListModel.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace {

// Setting keys are plain ASCII names, so a Latin-1 conversion keeps them exactly as written.
QString Key(const char* psz)
{
    return QString::fromLatin1(psz);
}

// The registered templates in their fixed order: the open dialog's filters. A
// dialog's filter matches regardless of case, so "*.HOB" also shows "study.hob".
QString SourceFilter()
{
    // The filters follow the registered templates in a fixed order, so the first one is the
    // dialog's initial selection; "All Files (*)" comes last so that files with other extensions
    // can still be picked.
    return QStringLiteral("Automated Interview Data Files (*.ARN);;"
                          "Paper Interview Data Files (*.PEL);;"
                          "Interview Shipment Files (*.TRU);;"
                          "Data Warehouse Files (*.HOB);;"
                          "Shipment Receipt Files (*.RCP);;"
                          "Version Reconciliation Files (*.LVN);;"
                          "Encrypted Data Files (*.ENK);;"
                          "All Files (*)");
}

QString WarehouseFilter()
{
    return QStringLiteral("Data Warehouse Files (*.HOB)");
}

QString ShipmentFilter()
{
    return QStringLiteral("Interview Shipment Files (*.TRU)");
}

bool HasSuffix(const QString& path, const char* psz)
{
    // The suffix is what follows the last dot, compared without regard to case: "study.lvn" and
    // "a.b.LVN" both match "LVN", while "LVN" with no dot has an empty suffix and matches nothing.
    return QFileInfo(path).suffix().compare(QLatin1String(psz), Qt::CaseInsensitive) == 0;
}

// The system account's name, for the corrections log.
QString AccountName()
{
    // The password database is tried first; if it has no entry for the user id, the USER
    // environment variable is used, which may be empty.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

} // namespace

// Each recent-file list takes its profile section, an entry name and the most entries it keeps.
// The frame bridge hands window services from the documents to this object.
CHUXApp::CHUXApp()
    : m_recentWarehouses(
        Key(HUX_RECENT_WAREHOUSES), Key(HUX_RECENT_WAREHOUSE_ENTRY), HUX_RECENT_WAREHOUSE_COUNT)
    , m_recentSources(Key(HUX_RECENT_SOURCES), Key(HUX_RECENT_SOURCE_ENTRY), HUX_RECENT_SOURCE_COUNT)
    , m_frameBridge(this, this)
{
}

CHUXApp::~CHUXApp()
{
    // A transfer worker may still be running at shutdown. Events are pumped in slices of at most
    // 50 ms so that any question it is waiting on gets answered on this thread, and only then does
    // AddFinish join and delete it.
    if (m_pThread) {
        // The worker may be waiting for this thread: let it finish with answers.
        while (!m_pThread->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        AddFinish();
    }
    if (m_pMainFrame) {
        // The frames are forced so that none of them asks its save question while it is being
        // destroyed.
        for (CDocFrame* pFrame : m_pMainFrame->GetFrames()) {
            pFrame->SetForceClose(true);
            delete pFrame;
        }
    }
    m_pMainFrame.reset();
    // The global prompt, window-frame and reconciliation services are put back only when
    // InitInstance installed this program's own, so a failed start leaves the previous ones alone.
    if (m_bInstalled) {
        SetWhFrame(m_pPreviousFrame);
        platform::SetPrompt(m_pPreviousPrompt);
        CLocalWhDoc::SetReconciliation(m_pPreviousRecon);
    }
}

bool CHUXApp::InitInstance(const QStringList& args, bool bShow)
{
    // The command line is parsed first, but a file named on it is opened only after the main frame
    // exists, since OpenWarehouseDoc adds frames to it.
    CZaiCommandLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(args);

    // Every question the documents ask, from whichever thread, is answered here.
    m_pPromptBridge = std::make_unique<CPromptBridge>(this, &platform::prompt());
    // The previous services are kept so that the destructor can restore them. These must be
    // installed before any document is opened, because opening can ask questions.
    m_pPreviousPrompt = platform::SetPrompt(m_pPromptBridge.get());
    m_pPreviousFrame = SetWhFrame(&m_frameBridge);
    // Convert and the versions dialog reconcile through the dialogs of this program.
    m_pPreviousRecon = CLocalWhDoc::SetReconciliation(&HuxReconciliation());
    m_bInstalled = true;

    CSplash::EnableSplashScreen(bShow);
    if (bShow) {
        const QScreen* pScreen = QGuiApplication::primaryScreen();
        const int nDepth = pScreen ? pScreen->depth() : 24;
        // A screen depth above 4 bits gets a 256-colour splash; 16 colours otherwise. With no
        // primary screen, a depth of 24 is assumed.
        CSplash::SetBitmapResource(CSplash::DrawBitmap(QSize(420, 260), nDepth > 4 ? 256 : 16,
            QStringLiteral("Vek Warehouse Manager"), QStringLiteral("HUX\nBrenlow Research")));
        CSplash::SetTimeout(2500);
    }

    m_recentWarehouses.Load();
    m_recentSources.Load();
    // The saved data folder becomes the working directory only if it still exists; otherwise the
    // current directory is left as it is.
    m_strDataPath = platform::Profile::GetString(Key(HUX_FILE_SETTINGS), Key(HUX_DATA_PATH));
    if (!m_strDataPath.isEmpty() && QDir(m_strDataPath).exists())
        QDir::setCurrent(m_strDataPath);

    m_pMainFrame = std::make_unique<CMainFrame>(this);
    m_strUserName = AccountName();
    // When no saved placement can be restored, the main window opens at 900 by 600.
    if (!m_pMainFrame->RestorePlacement())
        m_pMainFrame->resize(900, 600);

    if (!cmdInfo.m_strFileName.isEmpty()) {
        // A failed open leaves the program running without a warehouse; InitInstance still returns
        // true.
        if (!OpenWarehouseDoc(cmdInfo.m_strFileName)) {
            // The window still opens, without a warehouse.
        }
    }
    if (bShow) {
        m_pMainFrame->show();
        CSplash::ShowSplashScreen(m_pMainFrame.get());
    }
    return true;
}

void CHUXApp::ExitInstance()
{
    // Recent lists are also saved each time they change, so this final save is a last write of
    // whatever they hold at exit.
    m_recentWarehouses.Save();
    m_recentSources.Save();
}

void CHUXApp::SetDataPath(const QString& strFolder)
{
    // The folder becomes both the working directory and the profile's data path, so the file
    // dialogs and the next start both begin there.
    m_strDataPath = strFolder;
    QDir::setCurrent(strFolder);
    platform::Profile::WriteString(Key(HUX_FILE_SETTINGS), Key(HUX_DATA_PATH), strFolder);
}

// ---- documents ----

std::unique_ptr<CWhDoc> CHUXApp::MakeDocument(const QString& path, HuxTemplate kind)
{
    // The explicit templates choose their document class directly. Source falls through to the
    // extension checks below.
    switch (kind) {
    case HuxTemplate::Warehouse:
        return std::make_unique<CLocalWhDoc>();
    case HuxTemplate::Shipment:
        return std::make_unique<CShippingDoc>();
    case HuxTemplate::Recon:
        return std::make_unique<CReconDoc>();
    case HuxTemplate::Source:
        break;
    }
    // For sources, ".LVN" opens as a reconciliation and ".ENK" as an encrypted file; any other
    // extension opens as a plain CWhDoc.
    if (HasSuffix(path, "LVN"))
        return std::make_unique<CReconDoc>();
    if (HasSuffix(path, "ENK"))
        return std::make_unique<CEnkDoc>();
    return std::make_unique<CWhDoc>();
}

std::unique_ptr<CWhDoc> CHUXApp::MakeTransferSource(const QString& path)
{
    // Returns null for a file that is not a transfer file, so the worker thread, which is given
    // this function, can tell which files it cannot open.
    if (!CHuxRules::IsTransferFile(path))
        return nullptr;
    return MakeDocument(path, HuxTemplate::Source);
}

CDocFrame* CHUXApp::OpenDocument(const QString& path, HuxTemplate kind, bool bCreate)
{
    // A file open already is shown, not opened twice.
    if (m_pMainFrame) {
        // Paths are compared through QFileInfo, so two spellings of the same file count as already
        // open. A Source gets the existing frame back, so callers still record it as recent; any
        // other kind gets null, so OpenWarehouseDoc on a file already shown fails.
        for (CDocFrame* pFrame : m_pMainFrame->GetFrames()) {
            if (QFileInfo(pFrame->GetDocument()->GetPathName()) == QFileInfo(path)) {
                m_pMainFrame->GetMdiArea()->setActiveSubWindow(pFrame);
                return kind == HuxTemplate::Source ? pFrame : nullptr;
            }
        }
    }
    // Opening creates a missing file: only New makes one.
    if (!bCreate && !QFileInfo(path).isFile()) {
        // Without bCreate a path that is missing, or that is a folder, is refused with a warning
        // before any document object is made.
        platform::prompt().Show(QString::fromLatin1(HUX_MSG_OPEN_FAILED), platform::Icon::Warning);
        return nullptr;
    }
    std::unique_ptr<CWhDoc> pDoc = MakeDocument(path, kind);
    // bNew is decided before CreateDocument runs, since creating the file would make exists()
    // true.
    const bool bNew = bCreate && !QFileInfo::exists(path);
    const bool ok = bCreate ? pDoc->CreateDocument(path) : pDoc->OnOpenDocument(path);
    if (!ok)
        return nullptr;
    // A new file holds only its header until its first save; saved now, it opens
    // again even when it is closed before anything goes into it.
    if (bNew) {
        // The flag is set by hand because a fresh document is not modified, and OnSaveDocument
        // would otherwise have nothing to write.
        pDoc->SetModifiedFlag(true);
        if (!pDoc->OnSaveDocument(path)) {
            pDoc->ShowErrorMesg();
            return nullptr;
        }
    }
    // The frame takes over the document as a shared pointer; later windows on it share that
    // pointer, and the document lives until the last of them is destroyed.
    auto* pFrame = new CDocFrame(this, std::move(pDoc));
    m_pMainFrame->AddFrame(pFrame);
    return pFrame;
}

CDocFrame* CHUXApp::OpenWarehouseDoc(const QString& path, bool bCreate)
{
    // m_bOpeningWarehouse is true only while OpenDocument runs for the warehouse, and false again
    // whether the open succeeds or fails.
    m_bOpeningWarehouse = true;
    CDocFrame* pFrame = OpenDocument(path, HuxTemplate::Warehouse, bCreate);
    m_bOpeningWarehouse = false;
    if (!pFrame)
        return nullptr;
    m_pWarehouse = pFrame->GetDocument();
    // The frame's constructor set a title before m_pWarehouse pointed to this document, so the
    // title is set again now.
    pFrame->UpdateTitle();
    // A successful warehouse open moves the data folder, the recent list and the menu to match it;
    // a failed one changes none of these.
    SetDataPath(CHuxRules::FolderOf(path));
    AddToRecentWarehouses(path);
    m_pMainFrame->ResetMenu();
    return pFrame;
}

CDocFrame* CHUXApp::FrameOf(const CWhDoc* pDoc) const
{
    // Returns the first frame found; FramesOf gives every frame of the document when it has
    // several windows.
    if (!m_pMainFrame || !pDoc)
        return nullptr;
    for (CDocFrame* pFrame : m_pMainFrame->GetFrames()) {
        if (pFrame->GetDocument() == pDoc)
            return pFrame;
    }
    return nullptr;
}

QList<CDocFrame*> CHUXApp::FramesOf(const CWhDoc* pDoc) const
{
    QList<CDocFrame*> out;
    if (!m_pMainFrame || !pDoc)
        return out;
    // A document with two windows shows up twice here, once per frame, in the main frame's order.
    for (CDocFrame* pFrame : m_pMainFrame->GetFrames()) {
        if (pFrame->GetDocument() == pDoc)
            out.append(pFrame);
    }
    return out;
}

QList<CIntView*> CHUXApp::ViewsOf(const CWhDoc* pDoc) const
{
    QList<CIntView*> out;
    for (CDocFrame* pFrame : FramesOf(pDoc))
        out.append(pFrame->GetView());
    return out;
}

CDocFrame* CHUXApp::OnWindowNew()
{
    // The new window shares the active frame's document and is refused while a worker writes that
    // document.
    CDocFrame* pActive = m_pMainFrame ? m_pMainFrame->GetActiveFrame() : nullptr;
    if (!pActive || !CanOpenWindowOn(pActive->GetDocument()))
        return nullptr;
    auto* pFrame = new CDocFrame(this, pActive->SharedDocument());
    m_pMainFrame->AddFrame(pFrame);
    return pFrame;
}

bool CHUXApp::CanOpenWindowOn(const CWhDoc* pDoc) const
{
    // A new list reads the document, which a worker may be writing.
    return pDoc && !pDoc->IsWorkerWriting() && !(IsTransferRunning() && pDoc == m_pWarehouse);
}

QStringList CHUXApp::HeldFiles() const
{
    // The list holds every path an open document reads; an encrypted document adds its encrypted
    // path too. Exports and copies check it so that they never overwrite a file in use.
    QStringList held;
    if (!m_pMainFrame)
        return held;
    for (CDocFrame* pFrame : m_pMainFrame->GetFrames()) {
        const CWhDoc* pDoc = pFrame->GetDocument();
        if (!pDoc)
            continue;
        held << pDoc->GetPathName();
        if (const auto* pEnk = dynamic_cast<const CEnkDoc*>(pDoc))
            held << pEnk->GetEncPath();
    }
    return held;
}

void CHUXApp::AddToRecentWarehouses(const QString& path)
{
    // Each addition is written at once, so the list survives even if the program does not exit
    // normally.
    m_recentWarehouses.Add(path);
    m_recentWarehouses.Save();
}

void CHUXApp::AddToRecentFiles(const QString& path)
{
    m_recentSources.Add(path);
    m_recentSources.Save();
}

bool CHUXApp::SaveAllModified()
{
    // The order is shipment, then every other document once, then the warehouse. The first Cancel
    // stops the whole sequence, and documents later in the order are not asked.
    if (m_pShipment && !m_pShipment->SaveModified())
        return false;
    if (m_pMainFrame) {
        QList<CWhDoc*> asked;
        for (CDocFrame* pFrame : m_pMainFrame->GetFrames()) {
            CWhDoc* pDoc = pFrame->GetDocument();
            // A document shown in several windows is asked about once.
            if (pDoc == m_pShipment || pDoc == m_pWarehouse || asked.contains(pDoc))
                continue;
            asked.append(pDoc);
            if (!pDoc->SaveModified())
                return false;
        }
    }
    return !m_pWarehouse || m_pWarehouse->SaveModified();
}

void CHUXApp::CloseFrame(CDocFrame* pFrame)
{
    // Forcing the close skips the questions in closeEvent: callers of this have already asked
    // them, or have decided that none are needed.
    pFrame->SetForceClose(true);
    m_pMainFrame->GetMdiArea()->removeSubWindow(pFrame);
    delete pFrame;
}

void CHUXApp::FrameClosing(CDocFrame* pFrame, bool bLast)
{
    // A drag that started in the closing frame's list is dropped, so that OnDrop never uses a view
    // that is gone.
    if (m_pDragView && pFrame->GetView() == m_pDragView)
        m_pDragView = nullptr;
    // Another window of the same document keeps it open.
    if (!bLast) {
        if (m_pMainFrame)
            QTimer::singleShot(0, m_pMainFrame.get(), [p = m_pMainFrame.get()] { p->ResetMenu(); });
        return;
    }
    // Only when the last frame closes are the shipment and warehouse pointers cleared, since until
    // then the document is still alive.
    if (pFrame->GetDocument() == m_pShipment)
        m_pShipment = nullptr;
    if (pFrame->GetDocument() == m_pWarehouse)
        m_pWarehouse = nullptr;
    if (m_pMainFrame)
        QTimer::singleShot(0, m_pMainFrame.get(), [p = m_pMainFrame.get()] { p->ResetMenu(); });
}

// ---- commands ----

void CHUXApp::OnCommand(UINT nID)
{
    // Key-exchange commands are offered first and take precedence over every ID below.
    if (OnKeyExchangeCommand(nID))
        return;
    // Recent-file commands are ranges: ID_RECENT_WAREHOUSE_FIRST + 2 opens warehouse entry 2,
    // counting from 0.
    if (nID >= ID_RECENT_WAREHOUSE_FIRST && nID <= ID_RECENT_WAREHOUSE_LAST) {
        OnOpenRecentWarehouse(static_cast<int>(nID - ID_RECENT_WAREHOUSE_FIRST));
        return;
    }
    if (nID >= ID_RECENT_SOURCE_FIRST && nID <= ID_RECENT_SOURCE_LAST) {
        OnOpenRecentFile(static_cast<int>(nID - ID_RECENT_SOURCE_FIRST));
        return;
    }
    switch (nID) {
    case ID_NEW_WAREHOUSE:
        OnNewWarehouse();
        break;
    case ID_OPEN_WAREHOUSE:
        OnOpenWarehouse();
        break;
    case ID_CLOSE_WAREHOUSE:
        OnCloseWarehouse();
        break;
    case ID_FILE_OPEN:
        OnFileOpen();
        break;
    case ID_NEW_SHIPMENT:
        OnNewShipment();
        break;
    case ID_OPEN_SHIPMENT:
        OnOpenShipment();
        break;
    case ID_SAVE_RECON:
        OnSaveRecon();
        break;
    case ID_FILE_PRINT_SETUP:
        OnPrintSetup();
        break;
    case ID_WINDOW_NEW:
        OnWindowNew();
        break;
    case ID_ADD_FILES:
        OnAddFiles();
        break;
    case ID_ADD_FOLDER:
        OnAddFilesFromFolder();
        break;
    case ID_APP_EXIT:
        if (m_pMainFrame)
            m_pMainFrame->close();
        break;
    case ID_APP_ABOUT: {
        CZaiAbout about(
            100, m_pMainFrame.get(), QStringLiteral("HUX"), QStringLiteral("Vek Warehouse Manager"));
        about.DoModal();
        break;
    }
    case ID_HELP_CONTENTS:
        m_pMainFrame->Help().ShowContents();
        break;
    case ID_HELP_OVERVIEW:
        m_pMainFrame->Help().ShowTopic(HUX_HELP_OVERVIEW);
        break;
    case ID_HELP_GETTING:
        m_pMainFrame->Help().ShowTopic(HUX_HELP_GETTING);
        break;
    case WH_CMD_FILE_SAVE:
        // Save goes to the active frame's list as the document's own save; with no active frame
        // nothing happens.
        if (CDocFrame* pFrame = m_pMainFrame->GetActiveFrame())
            pFrame->GetView()->OnCommand(ID_FILE_SAVE);
        break;
    default:
        break;
    }
}

void CHUXApp::OnUpdateCmdUI(CVekCmdUI& ui)
{
    // Like OnCommand, key-exchange items are settled first.
    if (UpdateKeyExchangeCommand(ui))
        return;
    // A warehouse is needed for most commands, and a running transfer blocks those that would
    // touch it.
    const bool bWarehouse = m_pWarehouse != nullptr;
    const bool bBusy = IsTransferRunning();
    switch (ui.m_nID) {
    case ID_NEW_WAREHOUSE:
    case ID_OPEN_WAREHOUSE:
        // Only one warehouse can be open at a time, so New and Open Warehouse turn off once one
        // is.
        ui.Enable(!bWarehouse);
        return;
    case ID_CLOSE_WAREHOUSE:
        ui.Enable(bWarehouse && !bBusy);
        return;
    case ID_FILE_OPEN:
        ui.Enable(bWarehouse);
        return;
    case ID_NEW_SHIPMENT:
    case ID_OPEN_SHIPMENT:
        // Example: with a warehouse open, no shipment and no transfer running, New Shipment is
        // enabled; once a shipment opens it turns off until that shipment closes.
        ui.Enable(bWarehouse && !m_pShipment && !bBusy);
        return;
    case ID_SAVE_RECON: {
        // Reconciliations are exported relative to the standard version.
        const auto* pLocal = dynamic_cast<const CLocalWhDoc*>(m_pWarehouse);
        ui.Enable(pLocal && pLocal->CanExport() && !bBusy && !pLocal->IsWorkerWriting());
        return;
    }
    case ID_ADD_FILES:
    case ID_ADD_FOLDER:
        ui.Enable(bWarehouse && !bBusy);
        return;
    case ID_FILE_CLOSE: {
        // The warehouse's own frame closes through Close Warehouse; a second window of it closes alone.
        CDocFrame* pFrame = m_pMainFrame ? m_pMainFrame->GetActiveFrame() : nullptr;
        // Example: with the warehouse shown in one window, Close is off for that window; after
        // Window New gives it two, either window can close.
        ui.Enable(pFrame && (pFrame->GetDocument() != m_pWarehouse || FramesOf(m_pWarehouse).size() > 1));
        return;
    }
    case ID_WINDOW_NEW: {
        CDocFrame* pFrame = m_pMainFrame ? m_pMainFrame->GetActiveFrame() : nullptr;
        ui.Enable(pFrame && CanOpenWindowOn(pFrame->GetDocument()));
        return;
    }
    case ID_FILE_PRINT_SETUP:
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
    case ID_HELP_CONTENTS:
    case ID_HELP_OVERVIEW:
    case ID_HELP_GETTING:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT:
        ui.Enable(true);
        // Toolbar and status-bar items carry a check mark showing whether the bar is visible
        // inside the main frame, not whether it is on screen.
        if (m_pMainFrame && (ui.m_nID == ID_VIEW_TOOLBAR || ui.m_nID == ID_VIEW_STATUS_BAR)) {
            const bool bVisible = ui.m_nID == ID_VIEW_TOOLBAR
                ? m_pMainFrame->findChild<QToolBar*>(QStringLiteral("ToolBar"))
                      ->isVisibleTo(m_pMainFrame.get())
                : m_pMainFrame->statusBar()->isVisibleTo(m_pMainFrame.get());
            ui.SetCheck(bVisible ? 1 : 0);
        }
        return;
    default:
        break;
    }
    // Any ID not handled here is passed to the active list, if there is one, to enable.
    if (CDocFrame* pFrame = m_pMainFrame ? m_pMainFrame->GetActiveFrame() : nullptr)
        pFrame->GetView()->OnUpdateCmdUI(ui);
}

QString CHUXApp::ChooseNewFile(
    const QString& strTitle, const QString& strExt, const QString& strFilter, const QString& strDefaultName)
{
    // The dialog opens in the data folder and, when a name is given, preselects it.
    QFileDialog dlg(m_pMainFrame.get(), strTitle, m_strDataPath, strFilter);
    if (!strDefaultName.isEmpty())
        dlg.selectFile(strDefaultName);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Create"));
    // The extension's leading dot is dropped: ".HOB" becomes "HOB", so a typed "study" is returned
    // as "study.HOB".
    dlg.setDefaultSuffix(strExt.mid(1));
    // Cancelling, or accepting with nothing selected, returns an empty path, which every caller
    // treats as "do nothing".
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

QString CHUXApp::ChooseOpenFile(const QString& strTitle, const QString& strFilter)
{
    return QFileDialog::getOpenFileName(
        m_pMainFrame.get(), strTitle, m_strDataPath, strFilter, nullptr, QFileDialog::DontUseNativeDialog);
}

bool CHUXApp::ChooseAddFiles(QString& strFolder, QStringList& names, bool& bReplaceAll)
{
    CDlgAddFiles dlg(m_strDataPath, m_pMainFrame.get());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    const QStringList files = dlg.selectedFiles();
    // Every selected file is taken to be in the first file's folder; only bare names are passed
    // on, and the transfer joins them to that folder.
    strFolder = QFileInfo(files.first()).absolutePath();
    names.clear();
    for (const QString& f : files)
        names.append(QFileInfo(f).fileName());
    // The replace choice from the dialog decides how duplicates are handled for the whole
    // transfer.
    bReplaceAll = dlg.ReplaceAll();
    return true;
}

bool CHUXApp::ChooseFolder(QString& strFolder, bool& bReplaceAll)
{
    CDlgSelectFolder dlg(m_strDataPath, m_pMainFrame.get());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    strFolder = dlg.selectedFiles().first();
    bReplaceAll = dlg.ReplaceAll();
    return true;
}

void CHUXApp::OnNewWarehouse()
{
    // The menu disables this while a warehouse is open; the check here covers calls that do not go
    // through the menu.
    if (m_pWarehouse)
        return;
    const QString path
        = ChooseNewFile(QStringLiteral("Name of New Warehouse"), QStringLiteral(".HOB"), WarehouseFilter());
    // A new warehouse file is created and saved with its header straight away by OpenDocument.
    if (!path.isEmpty())
        OpenWarehouseDoc(path, true);
}

void CHUXApp::OnOpenWarehouse()
{
    if (m_pWarehouse)
        return;
    const QString path = ChooseOpenFile(QStringLiteral("Warehouse "), WarehouseFilter());
    if (!path.isEmpty())
        OpenWarehouseDoc(path);
}

void CHUXApp::OnCloseWarehouse()
{
    // Nothing closes if a transfer is running or if any save question is cancelled.
    if (!m_pWarehouse || IsTransferRunning() || !SaveAllModified())
        return;
    // The shipment first, then the sources, the warehouse last.
    for (CDocFrame* pFrame : FramesOf(m_pShipment))
        CloseFrame(pFrame);
    // The shipment's pointer is cleared here as well, since these frames close by force and not
    // through FrameClosing's last-frame path alone.
    m_pShipment = nullptr;
    for (CDocFrame* pFrame : m_pMainFrame->GetFrames()) {
        if (pFrame->GetDocument() != m_pWarehouse)
            CloseFrame(pFrame);
    }
    // FramesOf returns a separate list, so deleting frames while iterating it does not disturb the
    // loop.
    for (CDocFrame* pFrame : FramesOf(m_pWarehouse))
        CloseFrame(pFrame);
    m_pWarehouse = nullptr;
    m_pMainFrame->ResetMenu();
}

void CHUXApp::OnFileOpen()
{
    if (!m_pWarehouse)
        return;
    const QString path = ChooseOpenFile(QStringLiteral("Open Source Data"), SourceFilter());
    // A folder or a file that has gone missing is ignored without a message here, while
    // OpenDocument would warn about it.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (OpenDocument(path, HuxTemplate::Source))
        AddToRecentFiles(path);
}

void CHUXApp::OpenSources(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Checked before each file, so the run stops as soon as sources can no longer be opened,
        // for example when the warehouse closes partway through.
        if (!CanOpenSources())
            return;
        if (QFileInfo(path).isFile() && OpenDocument(path, HuxTemplate::Source))
            AddToRecentFiles(path);
    }
}

void CHUXApp::OnNewShipment()
{
    // Only one shipment is open at a time, and only while a warehouse is open.
    if (!m_pWarehouse || m_pShipment)
        return;
    const QString path
        = ChooseNewFile(QStringLiteral("Name of New Shipment"), QStringLiteral(".TRU"), ShipmentFilter());
    if (path.isEmpty())
        return;
    if (CDocFrame* pFrame = OpenDocument(path, HuxTemplate::Shipment, true)) {
        // The shipment pointer is recorded only after a frame exists, so a failed open leaves no
        // pointer behind.
        m_pShipment = pFrame->GetDocument();
        pFrame->UpdateTitle();
    }
}

void CHUXApp::OnOpenShipment()
{
    if (!m_pWarehouse || m_pShipment)
        return;
    const QString path = ChooseOpenFile(QStringLiteral("Shipment to Expand"), ShipmentFilter());
    if (path.isEmpty())
        return;
    if (CDocFrame* pFrame = OpenDocument(path, HuxTemplate::Shipment)) {
        m_pShipment = pFrame->GetDocument();
        pFrame->UpdateTitle();
    }
}

void CHUXApp::OnSaveRecon()
{
    auto* pLocal = dynamic_cast<CLocalWhDoc*>(m_pWarehouse);
    // Export needs the local warehouse able to export, no transfer running and no worker busy on
    // it; CheckNotBusy may tell the user why not.
    if (!pLocal || !pLocal->CanExport() || IsTransferRunning() || !pLocal->CheckNotBusy())
        return;
    const QString path = ChooseNewFile(QStringLiteral("Name of Reconciliation File"), QStringLiteral(".LVN"),
        QStringLiteral("Version Reconciliation Files (*.LVN)"));
    if (path.isEmpty())
        return;
    // Refused when the target is any file an open document holds, so that an export never replaces
    // a file in use.
    for (const QString& held : HeldFiles()) {
        if (platform::SameFile(path, held)) {
            platform::prompt().Show(
                QStringLiteral("%1 is open in this program, so an export cannot replace it.  "
                               "Choose another file name.")
                    .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                platform::Icon::Stop);
            return;
        }
    }
    // The file is written beside the target under another name and only then takes the
    // target's place: a file already there stays whole until the export is complete.
    // Its name is reserved the way every writer's is, so that what a killed export left goes now.
    QString temp;
    {
        QString error;
        // The reserved file is restricted in access. If it cannot be reserved, the export stops
        // before any file is written.
        if (!platform::CreateFreshSiblingTemp(path, &temp, &error, platform::Access::Restricted)) {
            platform::prompt().Show(
                QStringLiteral("Unable to export reconcilations.\n%1").arg(error), platform::Icon::Stop);
            return;
        }
    }
    // Only the name is kept: the reserved file is removed so that the reconciliation document
    // creates the file at that name itself.
    QFile::remove(temp);
    bool ok = false;
    {
        CReconDoc recon;
        recon.m_bWritingRecons = true;
        // m_bSavingRecons is true only while the reconciliation file is created and filled, and it
        // is cleared before the result is checked.
        m_bSavingRecons = true;
        ok = recon.CreateDocument(temp) && recon.SaveRecons(pLocal);
        m_bSavingRecons = false;
    }
    QString error;
    // The target is replaced only after a complete write; on any failure the temporary file is
    // deleted and the old target stays untouched.
    if (ok && !platform::CommitReplace(temp, path, &error)) {
        platform::prompt().Show(
            QStringLiteral("Unable to export reconcilations.\n%1").arg(error), platform::Icon::Stop);
        ok = false;
    }
    if (!ok)
        QFile::remove(temp);
    // The warehouse's lists are redrawn whether the export succeeded or not.
    for (CIntView* pView : ViewsOf(m_pWarehouse))
        pView->GetModel()->UpdateAllImages();
}

QPrinter& CHUXApp::Printer()
{
    // The printer is made on first use and kept, so that settings chosen in Print Setup hold for
    // later prints.
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    return *m_pPrinter;
}

void CHUXApp::OnPrintSetup()
{
    RunPrintSetup(Printer());
}

void CHUXApp::RunPrintSetup(QPrinter& printer)
{
    // The printer is chosen here, with its paper and layout; Print then uses it.
    QPrintDialog dlg(&printer, m_pMainFrame.get());
    // The dialog writes its choices into the printer directly; its result is not needed.
    dlg.exec();
}

void CHUXApp::OnOpenRecentWarehouse(int nIndex)
{
    // Indexes outside the list are ignored. An entry that fails to open is removed, since the file
    // is usually gone or unreadable.
    if (m_pWarehouse || nIndex < 0 || nIndex >= m_recentWarehouses.Entries().size())
        return;
    if (!OpenWarehouseDoc(m_recentWarehouses.Entries()[nIndex])) {
        m_recentWarehouses.Remove(nIndex);
        m_recentWarehouses.Save();
    }
}

void CHUXApp::OnOpenRecentFile(int nIndex)
{
    if (!m_pWarehouse || nIndex < 0 || nIndex >= m_recentSources.Entries().size())
        return;
    const QString path = m_recentSources.Entries()[nIndex];
    // An entry that opens successfully is added again, which by Add moves it to the top of the
    // list.
    if (!OpenDocument(path, HuxTemplate::Source)) {
        m_recentSources.Remove(nIndex);
        m_recentSources.Save();
        return;
    }
    AddToRecentFiles(path);
}

// ---- multi-file transfer ----

void CHUXApp::OnAddFiles()
{
    if (!m_pWarehouse || IsTransferRunning())
        return;
    // The previous transfer's names are cleared before the dialog, so a cancelled choice leaves
    // nothing stale.
    m_addNames.clear();
    QString strFolder;
    QStringList names;
    bool bReplaceAll = false;
    if (!ChooseAddFiles(strFolder, names, bReplaceAll))
        return;
    StartTransfer(strFolder, names, bReplaceAll);
}

void CHUXApp::OnAddFilesFromFolder()
{
    if (!m_pWarehouse || IsTransferRunning())
        return;
    m_addNames.clear();
    QString strFolder;
    bool bReplaceAll = false;
    if (!ChooseFolder(strFolder, bReplaceAll))
        return;
    // The folder is scanned for transfer files; an empty result stops with a message naming the
    // folder in native form.
    const QStringList names = CHuxRules::ListTransferFiles(strFolder);
    if (names.isEmpty()) {
        platform::prompt().Show(
            QString::fromLatin1(HUX_MSG_NO_FILES).arg(QDir::toNativeSeparators(strFolder)),
            platform::Icon::Stop);
        return;
    }
    StartTransfer(strFolder, names, bReplaceAll);
}

bool CHUXApp::StartTransfer(const QString& strFolder, const QStringList& names, bool bReplaceAll)
{
    if (!m_pWarehouse || IsTransferRunning() || names.isEmpty())
        return false;
    m_strAddFolder = strFolder;
    m_addNames = names;
    // The warehouse's duplicate option is saved here and restored by AddFinish. Replace All forces
    // replacement, while -1 leaves each duplicate to be asked about.
    m_nSavedDupOption = m_pWarehouse->m_nDupOption;
    m_pWarehouse->m_nTransferDupOption = bReplaceAll ? static_cast<int>(WH_DUPS_REPLACE) : -1;
    const QList<CIntView*> views = ViewsOf(m_pWarehouse);
    // The transfer's result is reported through the first list of the warehouse; with no list,
    // OnTransferEnded shows it in a message box.
    m_pNotifyView = views.isEmpty() ? nullptr : views.first();
    // The lists of the warehouse read nothing from it while the worker writes.
    for (CIntView* pView : views)
        pView->GetModel()->SetFrozen(true);
    m_pThread = new CAddSelectedThread(
        m_strAddFolder, m_addNames, m_pWarehouse, &CHUXApp::MakeTransferSource, this);
    // Finished is emitted from the worker thread, so the queued connection makes OnTransferEnded
    // run on the GUI thread.
    connect(m_pThread, &CAddSelectedThread::Finished, this, &CHUXApp::OnTransferEnded, Qt::QueuedConnection);
    m_pThread->start();
    // The command states are refreshed at once, so that items depending on IsTransferRunning turn
    // off.
    if (m_pMainFrame)
        m_pMainFrame->UpdateCommands();
    return true;
}

void CHUXApp::OnTransferEnded(const QString& strText)
{
    // With a notify view, that view takes the report; without one, the message is shown and the
    // transfer is cleaned up here.
    if (m_pNotifyView) {
        m_pNotifyView->OnTransferDone(strText);
    } else {
        platform::prompt().Show(strText, platform::Icon::Information);
        AddFinish();
    }
    emit TransferFinished(strText);
}

void CHUXApp::AddFinish()
{
    if (m_pThread) {
        // The thread is joined before it is deleted, so no code of the worker is still running
        // when its object goes away.
        m_pThread->wait();
        delete m_pThread;
        m_pThread = nullptr;
    }
    // The warehouse may have closed in the meantime; only one that is still open gets its
    // duplicate options back.
    if (m_pWarehouse) {
        m_pWarehouse->m_nDupOption = m_nSavedDupOption;
        m_pWarehouse->m_nTransferDupOption = -1;
    }
    m_addNames.clear();
    m_strAddFolder.clear();
    // Every list of the warehouse is updated after the worker has finished writing, and the
    // commands disabled by the transfer become available again.
    for (CIntView* pView : ViewsOf(m_pWarehouse))
        pView->OnUpdate();
    if (m_pMainFrame)
        m_pMainFrame->UpdateCommands();
}

// ---- drag and drop ----

bool CHUXApp::OnDrag(CIntView* pView)
{
    CWhDoc* pDoc = pView ? pView->GetDocument() : nullptr;
    if (!pDoc)
        return false;
    // Shipments, receipts and reconciliations cannot be dragged from; a refused drag also clears
    // any earlier source.
    if (pDoc == m_pShipment || pDoc->IsReceipt() || pDoc->IsRecon()) {
        platform::prompt().Show(QString::fromLatin1(HUX_MSG_NOT_FROM_SHIPMENT), platform::Icon::Warning);
        m_pDragView = nullptr;
        return false;
    }
    m_pDragView = pView;
    return true;
}

void CHUXApp::OnDrop(CIntView* pView)
{
    CIntView* pSource = m_pDragView;
    // The drag source is cleared before any check, so each drag can drop once at most.
    m_pDragView = nullptr;
    if (!pSource || !pView || pSource == pView)
        return;
    CWhDoc* pTarget = pView->GetDocument();
    // Interviews leave the warehouse only for the shipment: example, warehouse to source is
    // refused, while source to warehouse goes through.
    if (pSource->GetDocument() == m_pWarehouse && pTarget != m_pShipment) {
        platform::prompt().Show(QString::fromLatin1(HUX_MSG_ONLY_TO_SHIPMENT), platform::Icon::Warning);
        return;
    }
    // While a transfer runs, no drop may read or write the warehouse.
    if (IsTransferRunning() && (pTarget == m_pWarehouse || pSource->GetDocument() == m_pWarehouse)) {
        platform::prompt().Show(QString::fromLatin1(HUX_MSG_BUSY), platform::Icon::Information);
        return;
    }
    pSource->Transfer(pTarget);
}

// ---- the window services ----

IWhFrame::Upgrade CHUXApp::AskFormatUpgrade(const QString& strPath, bool bUpdateOffered)
{
    // The "File Format" boxes 23553 (Update, Continue, Cancel) and 23554 (Continue, Cancel).
    (void)strPath;
    // The path is not used; the text depends only on whether an update is offered.
    const QString strText
        = QStringLiteral("The file that you have selected was created in a prior version of Vek.  If you "
                         "make changes to this file, it will no longer be compatible with older versions of "
                         "Vek.\n\n")
        + (bUpdateOffered ? QStringLiteral("Choose one of the buttons below to update immmediately, continue "
                                           "without update, or cancel opening the file.")
                          : QStringLiteral("Select Continue if you still wish to open the file."));
    QMessageBox box(QMessageBox::Question, QStringLiteral("File Format"), strText, QMessageBox::NoButton,
        m_pMainFrame.get());
    QPushButton* pUpdate
        = bUpdateOffered ? box.addButton(QStringLiteral("&Update"), QMessageBox::AcceptRole) : nullptr;
    QPushButton* pContinue = box.addButton(QStringLiteral("&Continue"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("C&ancel"), QMessageBox::RejectRole);
    box.setDefaultButton(pContinue);
    box.exec();
    // Update counts only when it was offered and clicked. Closing the box without a button gives
    // Cancel, since the clicked button is then neither Update nor Continue.
    if (pUpdate && box.clickedButton() == pUpdate)
        return Upgrade::Update;
    return box.clickedButton() == pContinue ? Upgrade::Continue : Upgrade::Cancel;
}

IWhFrame::Replace CHUXApp::AskReplace(const QString& strIds, const Duplicate& held, const Duplicate& incoming)
{
    // The dialog's answer is returned however it was closed; CDlgReplace decides what closing
    // without a choice means.
    CDlgReplace dlg(strIds, held, incoming, m_pMainFrame.get());
    dlg.exec();
    return dlg.Answer();
}

bool CHUXApp::AskReadPassword(const QString& strFileName, const QString& strVersionName,
    const CIntPassword& entry, QString& strPassword)
{
    // The entered password is passed back only when the dialog is accepted; otherwise strPassword
    // is left unchanged.
    CDlgReadPsw dlg(entry, strFileName, strVersionName, m_pMainFrame.get());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strPassword = dlg.TakePassword();
    return true;
}

bool CHUXApp::AskSaveCopyAs(
    const QString& strDefaultPath, bool bAllowDiscard, QString& strPath, bool& bDiscard)
{
    // Both outputs are reset first, so every false return leaves them empty and false.
    bDiscard = false;
    strPath.clear();
    if (!ChooseSaveCopy(strDefaultPath, bAllowDiscard, strPath, bDiscard) || strPath.isEmpty())
        return false;
    // A copy never takes the place of a file another open document reads; onto the
    // document's own file it is a plain save.
    CDocFrame* pActive = m_pMainFrame ? m_pMainFrame->GetActiveFrame() : nullptr;
    const QString own = pActive ? pActive->GetDocument()->GetPathName() : QString();
    for (const QString& held : HeldFiles()) {
        // Example: saving a copy onto another open source is refused, while saving onto the active
        // document's own file passes, as a plain save.
        if (platform::SameFile(strPath, held) && !platform::SameFile(held, own)) {
            platform::prompt().Show(
                QStringLiteral(
                    "%1 is open in this program, so a copy cannot replace it.  Choose another file name.")
                    .arg(QDir::toNativeSeparators(QFileInfo(strPath).absoluteFilePath())),
                platform::Icon::Stop);
            strPath.clear();
            bDiscard = false;
            return false;
        }
    }
    return true;
}

bool CHUXApp::ChooseSaveCopy(
    const QString& strDefaultPath, bool bAllowDiscard, QString& strPath, bool& bDiscard)
{
    // The dialog offers Discard only when bAllowDiscard is set; its choice is returned with the
    // path.
    CSaveWhouseDlg dlg(strDefaultPath, bAllowDiscard, m_pMainFrame.get());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    strPath = dlg.selectedFiles().first();
    bDiscard = dlg.Discard();
    return !strPath.isEmpty();
}

void CHUXApp::PostCommand(int nCommand)
{
    // The command runs from the event loop after the caller returns, so a command can be asked for
    // from inside a handler that is still running.
    QTimer::singleShot(0, this, [this, nCommand] { OnCommand(static_cast<UINT>(nCommand)); });
}

void CHUXApp::ShowCounts(UINT nTotal, UINT nLive, UINT nComplete)
{
    // The pane shows the active list's document, whichever document reports: the
    // transfer's worker opens source files of its own, which have no list.
    (void)nTotal;
    (void)nLive;
    (void)nComplete;
    // The counts are not used: the pane is refreshed from the active list, so a report from a
    // document without a list updates nothing of its own.
    if (m_pMainFrame)
        m_pMainFrame->RefreshCounts();
}

void CHUXApp::InterviewAdded(CWhDoc* pDoc, UINT nEntry)
{
    // Each list of the document is told of the new entry; a document with no list, such as a
    // worker's source, has none to tell.
    for (CIntView* pView : ViewsOf(pDoc))
        pView->GetModel()->EntryAdded(nEntry);
}

void CHUXApp::UpdateAllImages(CWhDoc* pDoc)
{
    for (CIntView* pView : ViewsOf(pDoc))
        pView->GetModel()->UpdateAllImages();
}

void CHUXApp::ProgressShow(const QString& strTitle, const QString& strMessage, UINT nCount)
{
    // Any progress window still open is replaced, and the cancel flag is reset for the new run.
    delete m_pProgress;
    m_bProgressCancelled = false;
    m_pProgress = new QProgressDialog(
        strMessage, QStringLiteral("Cancel"), 0, static_cast<int>(nCount), m_pMainFrame.get());
    m_pProgress->setWindowTitle(strTitle);
    // The bar starts at step 1. Example: with nCount 10, the maximum is 10, and nine calls to
    // ProgressStep fill it.
    m_pProgress->setValue(1);
    connect(m_pProgress, &QProgressDialog::canceled, this, [this] { m_bProgressCancelled = true; });
    m_pProgress->show();
}

bool CHUXApp::ProgressStep()
{
    if (m_pProgress)
        m_pProgress->setValue(m_pProgress->value() + 1);
    // Returns false once Cancel is pressed, and keeps returning false until the next ProgressShow.
    return !m_bProgressCancelled;
}

void CHUXApp::ProgressClose()
{
    // Deletes the progress window; ProgressShow replaces it on the next run.
    delete m_pProgress;
}

void CHUXApp::ShipmentClosed(CWhDoc* pDoc)
{
    // Only the current shipment's pointer is cleared; a call for any other document changes
    // nothing.
    if (pDoc == m_pShipment)
        m_pShipment = nullptr;
}

CIntView* CHUXApp::GetDragView() const
{
    // Null when no drag is in progress, after a drop, or after the source frame has closed.
    return m_pDragView;
}

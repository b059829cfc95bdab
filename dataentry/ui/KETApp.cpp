/*
 * Runs the paper-questionnaire entry program: the main window builds the menus and status panes,
 * and every menu command reaches CKETApp::OnCommand through a queued call that first checks
 * IsCommandEnabled. Opening goes OnFileOpen (or a recent file or the command line) → OpenFiles,
 * which loads the control file (CKetInt) and the data document (CPelDoc) in an order that depends
 * on which one was named, checks that their versions match, then hands both to the view. Every
 * move off an interview commits the view's pending edit, stores status, then passes
 * MayLeaveInterview. CloseFiles saves, and CloseAll tears down view, document and interpreter in
 * that order. Settings and the recent-file list live in the profile.
 */
#include "dataentry/ui/KETApp.h"

#include "common/VekIntData.h"
#include "dataentry/ui/KetDialogs.h"
#include "dataentry/ui/KetView.h"
#include "interview/ui/CommandLine.h"
#include "interview/ui/Splash.h"
#include "interview/ui/VekHelp.h"
#include "interview/ui/WindowMessage.h"
#include "interview/ui/ZaiAbout.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "programs/mur/EdgeHelper.h"
#include "programs/mur/OpenDlg.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace {

// Reads one key from the program's settings section of the profile.
QString Setting(const char* key)
{
    return platform::Profile::GetString(QString::fromLatin1(KET_FILE_SETTINGS), QString::fromLatin1(key));
}

void WriteSetting(const char* key, const QString& value)
{
    platform::Profile::WriteString(QString::fromLatin1(KET_FILE_SETTINGS), QString::fromLatin1(key), value);
}

// Draws the splash picture in memory and returns it as BMP bytes. InitInstance passes 135 for a
// screen depth of 24, which gives a dark green 8-bit indexed picture; a depth of 1 gives 133, a
// plain green fill saved as monochrome.
QByteArray SplashPicture(int nResource)
{
    QImage image(QSize(420, 260), QImage::Format_RGB32);
    image.fill(nResource == 135 ? QColor(30, 90, 60) : QColor(0, 128, 0));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"), 24, QFont::Bold);
    painter.setFont(font);
    // The title is centred in the picture less its bottom 40 pixels, so it sits above the middle;
    // the second text is centred in the part below 70 pixels from the top.
    painter.drawText(image.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Vek KET"));
    font.setPointSize(11);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(0, 70, 0, 0), Qt::AlignCenter,
        QStringLiteral("Data entry of paper questionnaires\nBrenlow Research"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(nResource == 135 ? QImage::Format_Indexed8 : QImage::Format_Mono)
        .save(&buffer, "BMP");
    return bytes;
}

} // namespace

// ---- Names ----

bool CKetNames::IsControlName(const QString& strPath)
{
    // Only the last three characters count, case-insensitively, so "study.ket" matches, and so
    // does a name with no dot such as "BASKET".
    return strPath.right(3).compare(QLatin1String("KET"), Qt::CaseInsensitive) == 0;
}

bool CKetNames::IsDataName(const QString& strPath)
{
    return strPath.right(3).compare(QLatin1String("PEL"), Qt::CaseInsensitive) == 0;
}

// Returns the path unchanged when it is empty or exists. Otherwise it looks in its directory for a
// name that matches when case is ignored: "/d/Study.pel" missing with "/d/STUDY.PEL" present gives
// the latter. No match, or two or more matches, gives back the path as asked.
QString CKetNames::Resolve(const QString& strPath)
{
    const QFileInfo info(strPath);
    if (strPath.isEmpty() || info.exists())
        return strPath;
    const QDir dir = info.dir();
    QString strFound;
    // Hidden files are listed too, so a hidden file with the right name is found as well.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) != 0)
            continue;
        if (!strFound.isEmpty())
            return strPath; // more than one: the exact name only
        strFound = name;
    }
    return strFound.isEmpty() ? strPath : dir.filePath(strFound);
}

// Swaps the extension for strUpperExt, keeping lower case only when the old extension was all
// lower case. "/d/s.ket" gives "/d/s.pel", while "/d/S.KET", "/d/s.Ket" and "/d/s.123" give
// ".PEL". The result goes through Resolve.
QString CKetNames::Derive(const QString& strPath, const QString& strUpperExt)
{
    const qsizetype nDot = strPath.lastIndexOf(QLatin1Char('.'));
    const qsizetype nSlash = strPath.lastIndexOf(QLatin1Char('/'));
    // A dot counts only after the last slash: in "/d.x/s" nothing is cut and the new extension is
    // appended. When both are missing, both values are -1 and there is no extension.
    const QString strBase = nDot > nSlash ? strPath.left(nDot) : strPath;
    const QString strExt = nDot > nSlash ? strPath.mid(nDot + 1) : QString();
    const bool bLower = !strExt.isEmpty() && strExt == strExt.toLower() && strExt != strExt.toUpper();
    return Resolve(strBase + QLatin1Char('.') + (bLower ? strUpperExt.toLower() : strUpperExt));
}

// ---- Main frame ----

CMainFrame::CMainFrame(CKETApp* pApp)
    : m_pApp(pApp)
{
    QMenu* pFile = menuBar()->addMenu(QStringLiteral("&File"));
    AddCommand(
        pFile, ID_FILE_OPEN, QStringLiteral("&Open...\tCtrl+O"), QKeySequence(QStringLiteral("Ctrl+O")));
    AddCommand(pFile, ID_FILE_CLOSE, QStringLiteral("&Close"));
    pFile->addSeparator();
    AddCommand(
        pFile, ID_FILE_PRINT, QStringLiteral("&Print...\tCtrl+P"), QKeySequence(QStringLiteral("Ctrl+P")));
    AddCommand(pFile, ID_FILE_PRINT_PREVIEW, QStringLiteral("Print Pre&view"));
    AddCommand(pFile, ID_FILE_PRINT_SETUP, QStringLiteral("P&rint Setup..."));
    pFile->addSeparator();
    // KET_RECENT_COUNT hidden slots are made once. Each slot reads the recent list at click time,
    // so it always opens whatever entry i is then.
    for (int i = 0; i < KET_RECENT_COUNT; ++i) {
        QAction* pRecent = pFile->addAction(QString());
        pRecent->setVisible(false);
        connect(pRecent, &QAction::triggered, this, [this, i] {
            const QString strPath = m_pApp->GetRecentFiles().value(i);
            if (!strPath.isEmpty())
                QTimer::singleShot(0, m_pApp, [this, strPath] { m_pApp->OpenRecentFile(strPath); });
        });
        m_Recent[i] = pRecent;
    }
    connect(pFile, &QMenu::aboutToShow, this, [this] {
        const QStringList files = m_pApp->GetRecentFiles();
        for (int i = 0; i < KET_RECENT_COUNT; ++i) {
            // Slots past the list's length stay hidden; each shown slot is labelled with its
            // 1-based number as mnemonic and only the file's name, e.g. "&1 S.PEL".
            m_Recent[i]->setVisible(i < files.size());
            if (i < files.size())
                m_Recent[i]->setText(
                    QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files.at(i)).fileName()));
        }
    });
    pFile->addSeparator();
    AddCommand(pFile, ID_APP_EXIT, QStringLiteral("E&xit"));

    QMenu* pInt = menuBar()->addMenu(QStringLiteral("&Interview"));
    AddCommand(pInt, ID_INTERVIEW_NEXT, QStringLiteral("&Next interview\tCtrl+PgDn"),
        QKeySequence(QStringLiteral("Ctrl+PgDown")));
    AddCommand(pInt, ID_INTERVIEW_PREVIOUS, QStringLiteral("&Previous interview\tCtrl+PgUp"),
        QKeySequence(QStringLiteral("Ctrl+PgUp")));
    AddCommand(pInt, ID_INTERVIEW_LAST, QStringLiteral("&Last interview\tCtrl+End"),
        QKeySequence(QStringLiteral("Ctrl+End")));
    AddCommand(pInt, ID_INTERVIEW_FIRST, QStringLiteral("&First interview\tCtrl+Home"),
        QKeySequence(QStringLiteral("Ctrl+Home")));
    AddCommand(pInt, ID_INTERVIEW_SELECT, QStringLiteral("&Select interview\tCtrl+I"),
        QKeySequence(QStringLiteral("Ctrl+I")));
    pInt->addSeparator();
    AddCommand(pInt, ID_INTERVIEW_DELETE, QStringLiteral("&Delete Interview"));
    AddCommand(pInt, ID_INTERVIEW_UNDELETE, QStringLiteral("&Undelete Interview"));

    QMenu* pCode = menuBar()->addMenu(QStringLiteral("&Code"));
    AddCommand(pCode, ID_CODE_DONT_KNOW, QStringLiteral("&Don't Know"));
    AddCommand(pCode, ID_CODE_REFUSED, QStringLiteral("&Refused"));
    AddCommand(pCode, ID_CODE_NOT_APPLICABLE, QStringLiteral("&Not Applicable"));
    AddCommand(pCode, ID_CODE_MISSING, QStringLiteral("&Missing"));
    AddCommand(pCode, ID_CODE_SHOW_LIST, QStringLiteral("Show &List"));
    AddCommand(pCode, ID_CODE_CHECK_MARK, QStringLiteral("&Check Mark"));
    AddCommand(pCode, ID_CODE_CLEAR, QStringLiteral("Cl&ear"));
    AddCommand(pCode, ID_CODE_COMMENTS, QStringLiteral("C&omments"));

    QMenu* pTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    AddCommand(pTools, ID_TOOLS_ADD_PASSWORDS, QStringLiteral("&Add Passwords"));
    AddCommand(pTools, ID_TOOLS_REMOVE_PASSWORDS, QStringLiteral("&Remove Passwords"));

    QMenu* pHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    AddCommand(pHelp, ID_HELP_CONTENTS, QStringLiteral("&Contents"));
    AddCommand(pHelp, ID_HELP_OVERVIEW, QStringLiteral("&Overview"));
    QMenu* pWeb = pHelp->addMenu(QStringLiteral("Brenlow on the &Web"));
    AddCommand(pWeb, ID_HELP_WEB_HOME, QStringLiteral("&Home Page"));
    AddCommand(pWeb, ID_HELP_WEB_SUPPORT, QStringLiteral("&Support"));
    pHelp->addSeparator();
    AddCommand(pHelp, ID_APP_ABOUT, QStringLiteral("&About KET..."));
    // Enabled states are worked out again each time a menu opens. The File menu therefore runs two
    // aboutToShow handlers: this one and the recent-file one.
    for (QMenu* pMenu : { pFile, pInt, pCode, pTools, pHelp })
        connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);

    // Three permanent panes, which UpdatePanes fills with the position, status and identifier
    // texts in that order.
    for (int i = 0; i < 3; ++i) {
        m_Panes[i] = new QLabel(this);
        m_Panes[i]->setObjectName(QStringLiteral("pane%1").arg(59142 + i));
        statusBar()->addPermanentWidget(m_Panes[i]);
    }
    resize(800, 600);
    // With no document open yet, only the commands IsCommandEnabled always allows come out
    // enabled.
    UpdateCommands();
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::AddCommand(QMenu* pMenu, UINT nID, const QString& strText, const QKeySequence& key)
{
    // Text after a tab only documents the shortcut. The bare label is shown and kept in m_Texts,
    // so ShowDataFile can later append the function key that the control file assigns.
    const QString strLabel = strText.section(QLatin1Char('\t'), 0, 0);
    QAction* pAction = pMenu->addAction(strLabel);
    if (!key.isEmpty())
        pAction->setShortcut(key);
    m_Actions[nID] = pAction;
    m_Texts[nID] = strLabel;
    // Run once the menu has closed, so a command may open dialogs and windows.
    connect(pAction, &QAction::triggered, this,
        [this, nID] { QTimer::singleShot(0, m_pApp, [this, nID] { m_pApp->OnCommand(nID); }); });
    return pAction;
}

QAction* CMainFrame::Action(UINT nID) const
{
    const auto it = m_Actions.find(nID);
    // An ID that AddCommand never registered gives nullptr, and callers skip it.
    return it == m_Actions.end() ? nullptr : it->second;
}

// Relabels the coding commands with the function keys from the control file's global items, where
// 0 means no key. With m_nDontKnowKey 3 the item reads "Don't Know\tF3", and a check-mark key of 5
// makes Clear show "Shift+F5". It then replaces the view with one on this interpreter.
bool CMainFrame::ShowDataFile(CKetInt* pKet)
{
    const CZecGlobalItems& g = pKet->GetGlobalItems();
    auto label = [this](UINT nID, const QString& strKey) {
        if (QAction* p = Action(nID))
            p->setText(m_Texts[nID] + (strKey.isEmpty() ? QString() : QLatin1Char('\t') + strKey));
    };
    auto fkey = [](UINT n) { return n == 0 ? QString() : QStringLiteral("F%1").arg(n); };
    label(ID_CODE_DONT_KNOW, fkey(g.m_nDontKnowKey));
    label(ID_CODE_REFUSED, fkey(g.m_nRefuseKey));
    label(ID_CODE_NOT_APPLICABLE, fkey(g.m_nNotApplicableKey));
    label(ID_CODE_SHOW_LIST, fkey(g.m_nCodeListKey));
    label(ID_CODE_CHECK_MARK, fkey(g.m_nCheckMarkKey));
    label(ID_CODE_CLEAR, g.m_nCheckMarkKey ? QStringLiteral("Shift+F%1").arg(g.m_nCheckMarkKey) : QString());

    DestroyView();
    m_pView = new CKetView(pKet, this);
    // If the new view cannot initialise it is destroyed as well, leaving the frame with no view,
    // and OpenFiles then closes the files.
    if (!m_pView->OnInitialUpdate()) {
        DestroyView();
        return false;
    }
    m_pView->SetOptions(g);
    // Each attempt to change the form first goes through the update gate, which may ask for the
    // update password.
    m_pView->Model().onMayChange = [this] { return m_pApp->CheckUpdateGate(); };
    // Queued, so the application acts after the view's signal has returned.
    connect(
        m_pView, &CKetView::interviewComplete, m_pApp, &CKETApp::OnInterviewComplete, Qt::QueuedConnection);
    connect(
        m_pView, &CKetView::fatalError, m_pApp, [] { QApplication::exit(1); }, Qt::QueuedConnection);
    setCentralWidget(m_pView);
    m_pView->show();
    UpdateCommands();
    return true;
}

// m_pView is cleared first, so GetView already returns null while the view is taken down.
// takeCentralWidget keeps the main window from deleting it, and deleteLater defers the free to the
// event loop, so a call made while the view's code is still on the stack does not free it under
// itself.
void CMainFrame::DestroyView()
{
    if (!m_pView)
        return;
    CKetView* p = m_pView;
    m_pView = nullptr;
    takeCentralWidget();
    p->Detach();
    p->hide();
    p->deleteLater();
}

void CMainFrame::UpdatePanes(const CPelDoc* pDoc)
{
    m_Panes[0]->setText(pDoc ? pDoc->GetPositionText() : QString());
    m_Panes[1]->setText(pDoc ? pDoc->GetStatusText() : QString());
    m_Panes[2]->setText(pDoc ? pDoc->GetIdentifierText() : QString());
}

void CMainFrame::UpdateCommands()
{
    for (const auto& [nID, pAction] : m_Actions)
        pAction->setEnabled(m_pApp->IsCommandEnabled(nID));
}

bool CMainFrame::event(QEvent* pEvent)
{
    // The open dialog follows the splash window.
    if (pEvent->type() == static_cast<QEvent::Type>(CWindowMessage::WM_SPLASH_HIDDEN)) {
        // The splash has closed: the open dialog is queued to run next.
        QTimer::singleShot(0, m_pApp, [this] { m_pApp->OnFileOpen(); });
        return true;
    }
    return QMainWindow::event(pEvent);
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    // A refused close (pending edit, declined discard, failed save) keeps the window and the
    // program open.
    if (!m_pApp->CloseFiles()) {
        pEvent->ignore();
        return;
    }
    pEvent->accept();
}

// ---- Application ----

CKETApp::CKETApp() = default;

CKETApp::~CKETApp()
{
    CloseAll();
}

// Classifies the command-line file by extension, testing for a control file first, and stores it
// as an absolute, case-resolved path. With no file, or a file of any other kind, the last control
// file from the settings is kept only as the dialog's starting point, and m_strFileArg stays empty
// so nothing opens at once.
void CKETApp::ParseFiles(const QStringList& args)
{
    CZaiCommandLineInfo cmd;
    cmd.ParseCommandLine(args);
    m_strFileArg.clear();
    m_strControlFile.clear();
    m_strDataFile.clear();
    const QString strFile = cmd.m_strFileName;
    if (CKetNames::IsControlName(strFile))
        m_strControlFile = CKetNames::Resolve(QFileInfo(strFile).absoluteFilePath());
    else if (CKetNames::IsDataName(strFile))
        m_strDataFile = CKetNames::Resolve(QFileInfo(strFile).absoluteFilePath());
    if (m_strControlFile.isEmpty() && m_strDataFile.isEmpty())
        m_strControlFile = Setting(KET_CONTROL_FILE);
    else
        m_strFileArg = m_strControlFile.isEmpty() ? m_strDataFile : m_strControlFile;
}

bool CKETApp::InitInstance(const QStringList& args, bool bSplash)
{
    ParseFiles(args);
    m_strDataPath = Setting(KET_DATA_PATH);
    const QScreen* pScreen = QGuiApplication::primaryScreen();
    // With no primary screen, a depth of 24 is assumed.
    const int nDepth = pScreen ? pScreen->depth() : 24;
    CSplash::EnableSplashScreen(bSplash);
    if (bSplash) {
        CSplash::SetBitmapResource(SplashPicture(nDepth >= 5 ? 135 : 133));
        CSplash::SetTimeout(CSplash::kDefaultTimeoutMs);
    }
    m_pFrame = std::make_unique<CMainFrame>(this);
    m_pFrame->setWindowTitle(QStringLiteral("KET"));
    // ket keeps no placement of its own: it opens filling the screen, where the
    // form's question lines have room.
    m_pFrame->showMaximized();

    // A file given on the command line skips the splash. If it fails to open, the open dialog
    // follows.
    if (!m_strFileArg.isEmpty()) {
        // A file given on the command line opens at once, in enter mode.
        const KetOpenChoice choice { m_strFileArg, KETMODE_ENTER, QString() };
        QTimer::singleShot(0, this, [this, choice] {
            if (!OpenFiles(choice))
                OnFileOpen();
        });
        return true;
    }
    // When the splash is shown, the open dialog waits for its splash-hidden event in
    // CMainFrame::event instead.
    if (!bSplash || !CSplash::ShowSplashScreen(m_pFrame.get()))
        QTimer::singleShot(0, this, [this] { OnFileOpen(); });
    return true;
}

int CKETApp::ExitInstance()
{
    // Whatever CloseFiles answers, CloseAll then drops the documents and the window goes.
    CloseFiles();
    CloseAll();
    m_pFrame.reset();
    return 0;
}

bool CKETApp::LoadControlFile(const QString& strPath)
{
    // The old interpreter is released first. On failure m_pKet stays null and the saved
    // control-file setting is left as it was.
    m_pKet.reset();
    auto pKet = std::make_unique<CKetInt>();
    if (!pKet->OpenControlFile(strPath))
        return false;
    m_pKet = std::move(pKet);
    m_strControlFile = strPath;
    WriteSetting(KET_CONTROL_FILE, strPath);
    return true;
}

QString CKETApp::InitialFileName() const
{
    if (!m_strControlFile.isEmpty())
        return m_strControlFile;
    // Without a remembered control file, the dialog starts on a "*.KET" pattern in the data
    // directory, or in the working directory when no data path is set.
    return (m_strDataPath.isEmpty() ? QDir::currentPath() : m_strDataPath) + QStringLiteral("/*.KET");
}

QStringList CKETApp::GetRecentFiles() const
{
    QStringList files;
    for (int i = 1; i <= KET_RECENT_COUNT; ++i) {
        const QString s = platform::Profile::GetString(
            QString::fromLatin1(KET_RECENT_FILES), QStringLiteral("File%1").arg(i));
        // Only the files this program opens.
        if (CKetNames::IsControlName(s) || CKetNames::IsDataName(s))
            files.append(s);
    }
    return files;
}

void CKETApp::WriteRecentFiles(const QStringList& files)
{
    // Slots past the list's end are written as empty, which clears them. Entries beyond
    // KET_RECENT_COUNT are not written, so AddRecentFile's prepend pushes the oldest out.
    for (int i = 0; i < KET_RECENT_COUNT; ++i)
        platform::Profile::WriteString(
            QString::fromLatin1(KET_RECENT_FILES), QStringLiteral("File%1").arg(i + 1), files.value(i));
}

void CKETApp::AddRecentFile(const QString& strPath)
{
    QStringList files = GetRecentFiles();
    files.removeAll(strPath);
    files.prepend(strPath);
    WriteRecentFiles(files);
}

void CKETApp::RemoveRecentFile(const QString& strPath)
{
    QStringList files = GetRecentFiles();
    // The profile is rewritten only when the path was actually in the list.
    if (files.removeAll(strPath) > 0)
        WriteRecentFiles(files);
}

bool CKETApp::ChooseFile(KetOpenChoice& choice)
{
    CKetOpenDlg dlg(InitialFileName(), m_pFrame.get());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    choice.strPath = dlg.GetPathName();
    choice.nMode = dlg.GetMode();
    choice.strBatch = dlg.GetBatch();
    // Cancel, or an accepted dialog with no path, both give false.
    return !choice.strPath.isEmpty();
}

QString CKETApp::ChooseMatchingControlFile()
{
    QFileDialog dlg(m_pFrame.get());
    PrepareFileDialog(dlg, true, QStringLiteral("KET"), m_strDataPath + QStringLiteral("/*.KET"),
        OFN_FILEMUSTEXIST, QStringLiteral("Matching DE Control File (*.KET)|*.KET||"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QString CKETApp::AskUpdatePassword()
{
    // The dialog checks each try through VerifyUpdatePassword on the open document. Cancel gives
    // an empty string.
    CPswDlg dlg(
        QFileInfo(m_strDataFile).fileName(),
        [this](const QString& s) { return m_pDataDoc && m_pDataDoc->VerifyUpdatePassword(s); },
        m_pFrame.get());
    return dlg.exec() == QDialog::Accepted ? dlg.GetPassword() : QString();
}

int CKETApp::ChooseInterview(const std::vector<PelInterviewRow>& rows)
{
    CKetPickInt dlg(m_pFrame.get());
    for (const PelInterviewRow& row : rows)
        dlg.AddRow(row.nIndex, row.strSubject, row.nStatus);
    if (dlg.exec() != QDialog::Accepted)
        return -1;
    // The dialog answers with an interview index. It is mapped back to that row's position in
    // rows, and -1 means cancel or no matching row.
    const int nIndex = dlg.GetChoice();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<int>(rows[i].nIndex) == nIndex)
            return static_cast<int>(i);
    return -1;
}

void CKETApp::OnPasswords(bool bRemove)
{
    RunPasswordTool(bRemove, m_strDataPath, m_pFrame.get());
}

// Drops everything without saving. The view goes first because it works on m_pKet; the interpreter
// is unhooked from document and form before the document is freed, and the document is freed
// before the interpreter. Last, the panes, title and commands are reset.
void CKETApp::CloseAll()
{
    if (m_pFrame)
        m_pFrame->DestroyView();
    if (m_pKet) {
        m_pKet->CloseVerificationLog();
        m_pKet->SetDataDoc(nullptr);
        m_pKet->SetForm(nullptr);
    }
    m_pDataDoc.reset();
    m_pKet.reset();
    if (m_pFrame) {
        m_pFrame->UpdatePanes(nullptr);
        m_pFrame->setWindowTitle(QStringLiteral("KET"));
        m_pFrame->UpdateCommands();
    }
}

bool CKETApp::OpenRecentFile(const QString& strPath)
{
    if (!CloseFiles())
        return false;
    // The stored path is resolved for case before the check. A missing file gets one message and
    // is taken off the recent list under its stored name.
    const QString strFound = CKetNames::Resolve(QFileInfo(strPath).absoluteFilePath());
    if (!QFileInfo(strFound).isFile()) {
        // Opening it would only fail, message after message: one says why, and it goes.
        const char* pText = CKetNames::IsDataName(strPath) ? MSG_KET_CANNOT_OPEN_DATA : MSG_KET_CANNOT_READ;
        platform::prompt().Show(QString::fromLatin1(pText).arg(strPath), platform::Icon::Stop);
        RemoveRecentFile(strPath);
        return false;
    }
    // Recent files always open in enter mode.
    if (OpenFiles({ strPath, KETMODE_ENTER, QString() }))
        return true;
    // "Open a different file?" answered OK: the open dialog follows, as from File > Open.
    return m_bOpenOther && OnFileOpen();
}

// Loops until a file opens, the user cancels, or a failed open was not followed by an OK to "open
// another". Each round first closes and saves what is open.
bool CKETApp::OnFileOpen()
{
    for (;;) {
        if (!CloseFiles())
            return false;
        KetOpenChoice choice;
        if (!ChooseFile(choice))
            return false;
        if (OpenFiles(choice))
            return true;
        // OpenFiles asked "Open a different file?" when that is the way on.
        if (!m_bOpenOther)
            return false;
    }
}

bool CKETApp::OpenFiles(const KetOpenChoice& choice)
{
    // Drops anything open without saving. OnFileOpen and OpenRecentFile have already run
    // CloseFiles before calling here.
    CloseAll();
    // Reset here so that only the version-mismatch answer below can set it.
    m_bOpenOther = false;
    m_nMode = choice.nMode;
    m_strBatch = choice.strBatch;
    const QString strPath = CKetNames::Resolve(QFileInfo(choice.strPath).absoluteFilePath());
    auto pDoc = std::make_unique<CPelDoc>();
    QString strControl;
    QString strData;
    // A data file is opened without a dictionary, and its control file is found from the path the
    // data file holds. If that path is gone, the user may pick a matching control file by hand.
    if (CKetNames::IsDataName(strPath)) {
        strData = strPath;
        if (!pDoc->OpenDataFile(strData, m_nMode, nullptr))
            return false;
        strControl = CKetNames::Resolve(pDoc->GetControlPath());
        if (strControl.isEmpty() || !QFileInfo::exists(strControl)) {
            if (platform::prompt().Ask(
                    QString::fromLatin1(MSG_KET_MOVED), platform::Buttons::OkCancel, platform::Icon::Warning)
                != platform::Button::Ok)
                return false;
            strControl = ChooseMatchingControlFile();
            if (strControl.isEmpty())
                return false;
        }
        if (!LoadControlFile(strControl))
            return false;
    } else {
        // A control file is loaded first, and the data file beside it (same base name, ".PEL") is
        // opened or created against its dictionary.
        strControl = strPath;
        if (!LoadControlFile(strControl))
            return false;
        strData = CKetNames::Derive(strControl, QStringLiteral("PEL"));
        if (!pDoc->OpenDataFile(strData, m_nMode, &m_pKet->GetDict()))
            return false;
    }
    // The data path, the setting and the recent list are all updated before the version check, so
    // they change even when the user then declines the file.
    m_strDataFile = strData;
    m_strDataPath = QFileInfo(strData).absolutePath();
    WriteSetting(KET_DATA_PATH, m_strDataPath);
    AddRecentFile(strData);

    // On a version mismatch, an equivalent version may be accepted with Yes. Anything else drops
    // both files and asks whether to open another; that answer is kept in m_bOpenOther for the
    // caller's loop.
    if (!pDoc->IsSameVersion(&m_pKet->GetDict())) {
        platform::prompt().Show(
            QString::fromLatin1(MSG_KET_MISMATCH).arg(strControl, strData), platform::Icon::Information);
        bool bGoOn = false;
        if (pDoc->IsEquivalentVersion(&m_pKet->GetDict()))
            bGoOn = platform::prompt().Ask(QString::fromLatin1(MSG_KET_EQUIVALENT), platform::Buttons::YesNo,
                        platform::Icon::Question)
                == platform::Button::Yes;
        if (!bGoOn) {
            const bool bOther = platform::prompt().Ask(QString::fromLatin1(MSG_KET_OPEN_OTHER),
                                    platform::Buttons::OkCancel, platform::Icon::Question)
                == platform::Button::Ok;
            pDoc.reset();
            CloseAll();
            m_bOpenOther = bOther;
            return false;
        }
    }
    if (!pDoc->SetUpEncryption(pDoc->GetDictInUse()))
        return false;

    // The verification log; the data file remembers its control file.
    pDoc->SetControlPath(strControl);
    if (m_pFrame) {
        const qsizetype nDot = strData.lastIndexOf(QLatin1Char('.'));
        // The title shows the data path without its extension: "/d/s.PEL" gives "KET Batch /d/s".
        m_pFrame->setWindowTitle(QStringLiteral("KET Batch ") + (nDot > 0 ? strData.left(nDot) : strData));
    }
    // Verify mode cannot go on without its verification log.
    if (m_nMode == KETMODE_VERIFY && !m_pKet->OpenVerificationLog(strData))
        return false;
    // If no starting interview can be reached, the log is closed and the document is saved before
    // it is freed.
    if (!pDoc->GoToInterview(ID_INTERVIEW_START)) {
        m_pKet->CloseVerificationLog();
        pDoc->SaveOnClose();
        return false;
    }
    // The document becomes the application's only after every check. On the earlier returns pDoc
    // frees it, and m_pKet stays loaded until the next CloseAll.
    m_pDataDoc = std::move(pDoc);
    m_pDataDoc->SetInterviewChooser(
        [this](const std::vector<PelInterviewRow>& rows) { return ChooseInterview(rows); });
    m_pKet->SetDataDoc(m_pDataDoc.get());
    // A view that fails to initialise closes the files again.
    if (m_pFrame && !m_pFrame->ShowDataFile(m_pKet.get())) {
        CloseFiles();
        return false;
    }
    return ShowInterview();
}

bool CKETApp::ShowInterview()
{
    if (!m_pDataDoc || !m_pKet)
        return false;
    // In verify mode, each interview shown is written to the log under its identifier.
    if (m_nMode == KETMODE_VERIFY)
        m_pKet->LogVerifying(m_pDataDoc->GetIdentifierText());
    m_pKet->SetStatus();
    if (m_pFrame) {
        m_pFrame->UpdatePanes(m_pDataDoc.get());
        if (CKetView* pView = m_pFrame->GetView())
            pView->StartInterview(m_pDataDoc->GetResumeRecord());
        m_pFrame->UpdateCommands();
    }
    return true;
}

bool CKETApp::CheckUpdateGate()
{
    // Passes when no file is open or updates are already allowed. Otherwise the password must be
    // given and must then leave the document allowing updates; cancel gives false.
    if (!m_pDataDoc || m_pDataDoc->IsUpdateAllowed())
        return true;
    return !AskUpdatePassword().isEmpty() && m_pDataDoc->IsUpdateAllowed();
}

bool CKETApp::MayLeaveInterview(bool* pDiscarded)
{
    if (pDiscarded)
        *pDiscarded = false;
    const CVekIntData* pRecord = m_pDataDoc ? m_pDataDoc->GetRecord() : nullptr;
    // An unmodified record, or one the gate lets through, may always be left. Only modified
    // records that fail the gate bring the discard question.
    if (!pRecord || !pRecord->IsModified() || CheckUpdateGate())
        return true;
    // Refusing here for good would leave the operator no way off the interview
    // (nor out of the program); dropping the changes never touches the file.
    if (platform::prompt().Ask(
            QString::fromLatin1(MSG_KET_DISCARD_CHANGES), platform::Buttons::YesNo, platform::Icon::Question)
        != platform::Button::Yes)
        return false;
    m_pDataDoc->DiscardChanges();
    if (pDiscarded)
        *pDiscarded = true;
    return true;
}

// Order: commit the view's pending edit, store status into the record, pass the leave check, then
// move. A move that fails leaves the operator on the current interview.
bool CKETApp::GoToInterview(UINT nCommand)
{
    if (!m_pDataDoc || !m_pKet)
        return false;
    CKetView* pView = m_pFrame ? m_pFrame->GetView() : nullptr;
    if (pView && !pView->CommitPending())
        return false;
    m_pKet->StoreStatus();
    bool bDiscarded = false;
    if (!MayLeaveInterview(&bDiscarded))
        return false;
    if (!m_pDataDoc->GoToInterview(nCommand)) {
        // The changes given up are gone from the record: the form shows the
        // interview again as the file has it.
        if (bDiscarded)
            ShowInterview();
        else if (m_pFrame)
            m_pFrame->UpdatePanes(m_pDataDoc.get());
        return false;
    }
    return ShowInterview();
}

void CKETApp::OnInterviewComplete()
{
    if (!m_pDataDoc || !m_pKet)
        return;
    m_pKet->StoreStatus();
    if (!MayLeaveInterview())
        return;
    // After a completed interview it goes to the next one; when there is none, the current one is
    // read back in.
    if (!m_pDataDoc->GoToInterview(ID_INTERVIEW_NEXT) && !m_pDataDoc->GoToInterview(ID_INTERVIEW_RELOAD))
        return;
    ShowInterview();
}

bool CKETApp::CloseFiles()
{
    // With no data document open there is nothing to save, so it only tears down.
    if (!m_pDataDoc) {
        CloseAll();
        return true;
    }
    CKetView* pView = m_pFrame ? m_pFrame->GetView() : nullptr;
    if (pView && !pView->CommitPending())
        return false;
    if (m_pKet)
        m_pKet->StoreStatus();
    if (!MayLeaveInterview())
        return false;
    if (!m_pDataDoc->SaveOnClose()) {
        // The message has been shown. Closing now would throw away what did not
        // reach the file (a full disk): the files stay open with the interview on
        // screen, to be closed again once the cause is mended. An interview that
        // was written, or had nothing to write, is let go by the save: it is read
        // back so the form keys into it again.
        if (!m_pDataDoc->GetRecord())
            m_pDataDoc->GoToInterview(ID_INTERVIEW_RELOAD);
        if (m_pFrame)
            m_pFrame->UpdatePanes(m_pDataDoc.get());
        return false;
    }
    CloseAll();
    return true;
}

bool CKETApp::IsCommandEnabled(UINT nID) const
{
    const bool bOpen = m_pDataDoc != nullptr;
    const CKetView* pView = m_pFrame ? m_pFrame->GetView() : nullptr;
    switch (nID) {
    case ID_FILE_OPEN:
    case ID_FILE_PRINT_SETUP:
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
    case ID_HELP_CONTENTS:
    case ID_HELP_OVERVIEW:
    case ID_HELP_WEB_HOME:
    case ID_HELP_WEB_SUPPORT:
        return true;
    // Close needs a view, while printing needs only an open document.
    case ID_FILE_CLOSE:
        return pView != nullptr;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        return bOpen;
    case ID_TOOLS_ADD_PASSWORDS:
    case ID_TOOLS_REMOVE_PASSWORDS:
        // The password tools work only while no data file is open.
        return !bOpen;
    case ID_INTERVIEW_PREVIOUS:
        return bOpen && !m_pDataDoc->IsAtFirst();
    case ID_INTERVIEW_LAST:
    case ID_INTERVIEW_FIRST:
    case ID_INTERVIEW_SELECT:
        return bOpen;
    case ID_INTERVIEW_NEXT:
        // In enter mode Next stays on at the last interview; in the other modes it goes off there.
        return bOpen && !(m_nMode != KETMODE_ENTER && m_pDataDoc->IsAtLast());
    case ID_INTERVIEW_DELETE:
        return bOpen && m_nMode != KETMODE_BROWSE && !m_pDataDoc->IsNewInterview()
            && !m_pDataDoc->IsDeleted();
    case ID_INTERVIEW_UNDELETE:
        return bOpen && m_nMode != KETMODE_BROWSE && m_pDataDoc->IsDeleted();
    default:
        // Every other command belongs to the form's model. It needs an open file and a view, and
        // never runs in browse mode.
        if (!bOpen || !pView || m_nMode == KETMODE_BROWSE)
            return false;
        return const_cast<CKetView*>(pView)->Model().IsCommandEnabled(nID);
    }
}

QPrinter& CKETApp::GetPrinter()
{
    // The printer is made on first use and kept, so setup choices carry over to later prints.
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    return *m_pPrinter;
}

void CKETApp::PrintList(QPrinter& printer)
{
    if (!m_pDataDoc || !m_pFrame || !m_pFrame->GetView())
        return;
    QStringList lines;
    // One title line per interview, in file order.
    for (UINT n = 0; n < m_pDataDoc->GetIntCount(); ++n)
        lines.append(m_pDataDoc->GetInterviewTitle(n));
    m_pFrame->GetView()->PrintList(printer, QFileInfo(m_strDataFile).fileName(), lines);
}

void CKETApp::OnCommand(UINT nID)
{
    // Checked again because the command arrives queued after the menu closed, and the state may
    // have changed since the menu showed it as enabled.
    if (!IsCommandEnabled(nID))
        return;
    CKetView* pView = m_pFrame ? m_pFrame->GetView() : nullptr;
    switch (nID) {
    case ID_FILE_OPEN:
        OnFileOpen();
        break;
    case ID_FILE_CLOSE:
        CloseFiles();
        break;
    case ID_FILE_SAVE_RELOAD:
        // Saves through the same steps as closing, then reads the current interview back in.
        if (m_pDataDoc && (!pView || pView->CommitPending())) {
            m_pKet->StoreStatus();
            if (MayLeaveInterview() && m_pDataDoc->SaveOnClose())
                GoToInterview(ID_INTERVIEW_RELOAD);
        }
        break;
    case ID_FILE_PRINT: {
        QPrintDialog dlg(&GetPrinter(), m_pFrame.get());
        if (dlg.exec() == QDialog::Accepted)
            PrintList(GetPrinter());
        break;
    }
    case ID_FILE_PRINT_PREVIEW: {
        QPrintPreviewDialog dlg(&GetPrinter(), m_pFrame.get());
        // The preview calls PrintList again each time it needs to repaint.
        connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintList(*p); });
        dlg.exec();
        break;
    }
    case ID_FILE_PRINT_SETUP: {
        // The dialog writes the choice into the program's printer only on OK.
        QPrintDialog dlg(&GetPrinter(), m_pFrame.get());
        dlg.exec();
        break;
    }
    case ID_APP_EXIT:
        if (m_pFrame)
            m_pFrame->close();
        break;
    case ID_APP_ABOUT: {
        CZaiAbout about(100, m_pFrame.get(), QStringLiteral("Vek Data Entry"),
            QStringLiteral("Keys paper questionnaires into their data files under Vek data-entry control files, "
                           "with double entry for verification."));
        about.setWindowTitle(QStringLiteral("About KET"));
        about.DoModal();
        break;
    }
    case ID_HELP_CONTENTS:
    case ID_HELP_OVERVIEW: {
        CEdgeHelper helper(QStringLiteral("https://www.brenlow.com/help/ket/index.html"));
        // Contents opens help topic 0 and Overview opens topic 1.
        helper.LaunchTopic(nID == ID_HELP_CONTENTS ? 0 : 1);
        break;
    }
    case ID_HELP_WEB_HOME:
        CVekHelp::OpenWebSite();
        break;
    case ID_HELP_WEB_SUPPORT:
        CVekHelp::OpenWebSite(QString::fromLatin1(CVekHelp::kSupportPage));
        break;
    case ID_INTERVIEW_NEXT:
    case ID_INTERVIEW_PREVIOUS:
    case ID_INTERVIEW_LAST:
    case ID_INTERVIEW_FIRST:
    case ID_INTERVIEW_SELECT:
        GoToInterview(nID);
        break;
    case ID_INTERVIEW_DELETE:
    case ID_INTERVIEW_UNDELETE:
        // Deleting or undeleting follows the same commit, store and gate steps as a change to the
        // form, and the interview is shown again only when the flag was set.
        if (pView && !pView->CommitPending())
            break;
        m_pKet->StoreStatus();
        if (!CheckUpdateGate())
            break;
        if (m_pDataDoc->SetDeleted(nID == ID_INTERVIEW_DELETE))
            ShowInterview();
        break;
    case ID_TOOLS_ADD_PASSWORDS:
    case ID_TOOLS_REMOVE_PASSWORDS:
        OnPasswords(nID == ID_TOOLS_REMOVE_PASSWORDS);
        break;
    default:
        if (pView)
            pView->Model().RunCommand(nID);
        break;
    }
    // Every command, run or refused, leaves the enabled states worked out again.
    if (m_pFrame)
        m_pFrame->UpdateCommands();
}

// The designer's main window: strips built from tables, the idle command-state pass, routing, languages,
// windows, recent files, help, the status bar and the profile flags.
#include "designer/shell/MainFrame.h"

#include "common/ui/StatBar.h"
#include "designer/shell/ErrorView.h"
#include "designer/shell/FindReplace.h"
#include "designer/shell/StripPictures.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekDialogs.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekSeams.h"
#include "designer/shell/VekStrings.h"
#include "interview/ui/RichEdit.h"
#include "interview/ui/WindowMessage.h"
#include "interview/ui/ZaiAbout.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/KeyboardLayout.h"
#include "platform/ui/WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The main route as the int that Route and the menu tables' lambdas carry.
constexpr int kRouteMain = static_cast<int>(VekRoute::Main);

} // namespace

// ---- the strips as the managers see them ----

class CMainFrame::CMenuStripAdapter : public CVekMenuStrip
{
public:
    explicit CMenuStripAdapter(QMenuBar* pBar)
        : m_pBar(pBar)
    {
    }
    // nMenu counts the bar's top-level actions from 0; an index outside them changes nothing.
    void SetTopItemState(int nMenu, bool bEnabled) override
    {
        const QList<QAction*> top = m_pBar->actions();
        if (nMenu >= 0 && nMenu < top.size())
            top[nMenu]->setEnabled(bEnabled);
    }
    // nItem counts every action of the drop-down in order, separators and the hidden list markers
    // included; an out-of-range index or a top item without a drop-down changes nothing, and
    // bChecked reaches only checkable items.
    void SetDropItemState(int nMenu, int nItem, bool bEnabled, bool bChecked) override
    {
        const QList<QAction*> top = m_pBar->actions();
        if (nMenu < 0 || nMenu >= top.size() || !top[nMenu]->menu())
            return;
        const QList<QAction*> items = top[nMenu]->menu()->actions();
        if (nItem < 0 || nItem >= items.size())
            return;
        items[nItem]->setEnabled(bEnabled);
        if (items[nItem]->isCheckable())
            items[nItem]->setChecked(bChecked);
    }

private:
    QMenuBar* m_pBar;
};

class CMainFrame::CToolStripAdapter : public CVekToolStrip
{
public:
    explicit CToolStripAdapter(QToolBar* pBar)
        : m_pBar(pBar)
    {
    }
    // nButton counts the strip's actions in order, so separators and the language box's widget
    // action take an index too; bChecked reaches only checkable buttons.
    void SetButtonState(int nButton, bool bEnabled, bool bChecked) override
    {
        const QList<QAction*> items = m_pBar->actions();
        if (nButton < 0 || nButton >= items.size())
            return;
        items[nButton]->setEnabled(bEnabled);
        if (items[nButton]->isCheckable())
            items[nButton]->setChecked(bChecked);
    }

private:
    QToolBar* m_pBar;
};

class CMainFrame::CFindSide : public CFindWindows
{
public:
    explicit CFindSide(CMainFrame* pFrame)
        : m_pFrame(pFrame)
    {
    }
    // With the validation messages in front, the search is their specification's.
    CFindReplace* ActiveFinder() override
    {
        CVekFrame* p = m_pFrame->WindowListFrame();
        return p ? p->GetFinder() : nullptr;
    }
    CFindHost* ActiveHost() override
    {
        CVekFrame* p = m_pFrame->WindowListFrame();
        return p ? p->GetFindHost() : nullptr;
    }
    // Without a window, or when it has no language font, the dialog gets a default QFont.
    QFont LanguageFont() override
    {
        CVekFrame* p = m_pFrame->WindowListFrame();
        const QFont* pFont = p ? p->GetLanguageFont() : nullptr;
        return pFont ? *pFont : QFont();
    }

private:
    CMainFrame* m_pFrame;
};

// ---- construction ----

CMainFrame::CMainFrame(CVekApp* pApp)
    : m_pApp(pApp)
{
    setObjectName(QStringLiteral("vekMainFrame"));
    setWindowTitle(vekstr::Get(vekstr::IDS_CAPTION));
    // Registers this window as the one CWindowMessage hands out as the main window, which the help
    // links use; the destructor clears it only while it is still this one.
    CWindowMessage::SetMainWindow(this);

    m_pMdi = new QMdiArea(this);
    m_pMdi->setObjectName(QStringLiteral("mdi"));
    setCentralWidget(m_pMdi);
    // Each activation rebuilds the language box: ResetLanguages leaves the user's default language
    // as entry 0, and the document's languages follow, skipping the default so it is not listed
    // twice. When no document window is current (none, or a validation window), the counts pane is
    // reset with 0 and 0.
    connect(m_pMdi, &QMdiArea::subWindowActivated, this, [this] {
        UpdateWindowList();
        if (CVekFrame* pFrame = GetActiveDocFrame()) {
            pFrame->BecomeActiveWindow();
            CVekDoc* pDoc = pFrame->GetDocument();
            ResetLanguages();
            for (DWORD dw : pDoc->GetLanguages()) {
                if (dw != platform::locale::UserDefaultLcid())
                    AddLCID(dw);
            }
            // The box shows the language of the window that became active.
            SetLCID(pFrame->GetLCID());
            pDoc->SetStatusCounts(true);
        } else {
            SetStatusCounts(0, 0);
        }
    });

    // Status bar: messages, element count, and the three lock indicators.
    m_pStatusBar = new CStatBar(this);
    setStatusBar(m_pStatusBar);
    // The message pane gets stretch 1, so it takes the bar's free width while the permanent panes
    // stay at the right.
    m_pMessagePane = new QLabel(vekstr::Get(vekstr::IDS_READY), m_pStatusBar);
    m_pMessagePane->setObjectName(QStringLiteral("messagePane"));
    m_pStatusBar->addWidget(m_pMessagePane, 1);
    m_pCountsPane = new QLabel(m_pStatusBar);
    m_pCountsPane->setObjectName(QStringLiteral("32799"));
    m_pStatusBar->addPermanentWidget(m_pCountsPane);
    // A lock pane shows its name while the lock is on and is blank while it is
    // off; it keeps its width either way, so the bar does not shift.
    const char* kLocks[][2] = { { "59137", "CAP" }, { "59138", "NUM" }, { "59139", "SCRL" } };
    for (const auto& lock : kLocks) {
        auto* pPane = new QLabel(m_pStatusBar);
        pPane->setObjectName(QString::fromLatin1(lock[0]));
        pPane->setProperty("lockText", QString::fromLatin1(lock[1]));
        // The width is the lock name's text width plus 8 pixels, so a blank pane is as wide as a
        // lit one.
        pPane->setMinimumWidth(pPane->fontMetrics().horizontalAdvance(QString::fromLatin1(lock[1])) + 8);
        pPane->setAlignment(Qt::AlignCenter);
        m_pStatusBar->addPermanentWidget(pPane);
        m_lockPanes.append(pPane);
    }
    // A reader of the keyboard's lock states; SetKeyLockReader can replace it.
    m_pLockReader = std::make_unique<CLedKeyLockReader>();
    // The display flags come from the profile and decide which bars show; SaveSettings writes them
    // back.
    m_flags = CVekDisplayFlags::Read();
    m_pStatusBar->setVisible(m_flags.bStatusBar);

    // Both menu strips share the place above the tool strips; one shows at a time.
    m_pMenuHost = new QWidget(this);
    auto* pHostLayout = new QVBoxLayout(m_pMenuHost);
    pHostLayout->setContentsMargins(0, 0, 0, 0);
    pHostLayout->setSpacing(0);
    // Both bars are built from their tables; the empty-state bar shows first and ResetMenu swaps
    // them when the first document window opens or the last one closes.
    m_pMenuEmpty = BuildMenuStrip(CVekMenus::EmptyState(), false);
    m_pMenuEmpty->setObjectName(QStringLiteral("1001"));
    m_pMenuDoc = BuildMenuStrip(CVekMenus::DocumentState(), true);
    m_pMenuDoc->setObjectName(QStringLiteral("1002"));
    m_pMenuDoc->setVisible(false);
    pHostLayout->addWidget(m_pMenuEmpty);
    pHostLayout->addWidget(m_pMenuDoc);

    // The restore and close buttons of a maximised document window.
    auto* pCorner = new QWidget(m_pMenuDoc);
    auto* pCornerLayout = new QHBoxLayout(pCorner);
    pCornerLayout->setContentsMargins(0, 0, 0, 0);
    m_pRestoreButton = new QToolButton(pCorner);
    m_pRestoreButton->setObjectName(QStringLiteral("445"));
    m_pRestoreButton->setIcon(CStripPictures::Icon(445, 16));
    m_pRestoreButton->setToolTip(QStringLiteral("Restore"));
    m_pCloseButton = new QToolButton(pCorner);
    m_pCloseButton->setObjectName(QStringLiteral("444"));
    m_pCloseButton->setIcon(CStripPictures::Icon(444, 16));
    m_pCloseButton->setToolTip(QStringLiteral("Close"));
    pCornerLayout->addWidget(m_pRestoreButton);
    pCornerLayout->addWidget(m_pCloseButton);
    m_pMenuDoc->setCornerWidget(pCorner, Qt::TopRightCorner);
    // Both buttons stay hidden until the idle pass finds the active document window maximised.
    m_pRestoreButton->setVisible(false);
    m_pCloseButton->setVisible(false);
    connect(m_pRestoreButton, &QToolButton::clicked, this, [this] {
        if (CVekFrame* p = GetActiveDocFrame())
            p->showNormal();
    });
    connect(m_pCloseButton, &QToolButton::clicked, this, [this] {
        // The close is queued so it runs after the click has been handled.
        if (CVekFrame* p = GetActiveDocFrame())
            QMetaObject::invokeMethod(p, "close", Qt::QueuedConnection);
    });

    auto* pTop = new QWidget(this);
    auto* pTopLayout = new QVBoxLayout(pTop);
    pTopLayout->setContentsMargins(0, 0, 0, 0);
    pTopLayout->setSpacing(0);
    pTopLayout->addWidget(m_pMenuHost);
    // BuildToolStrip creates m_pLangBox, which ResetLanguages below and the activation handler
    // above both use; the menus are built first, so m_pSelectMenu already exists when the
    // languages are added.
    BuildToolStrip();
    BuildElemStrip();
    pTopLayout->addWidget(m_pToolStrip);
    pTopLayout->addWidget(m_pElemStrip);
    setMenuWidget(pTop);
    m_pToolStrip->setVisible(m_flags.bToolBar);
    m_pElemStrip->setVisible(false);

    // The command-state managers: one over the menu and the standard strip,
    // one over the same menu and the element strip.
    m_pMenuAdapter = std::make_unique<CMenuStripAdapter>(m_pMenuDoc);
    m_pToolAdapter = std::make_unique<CToolStripAdapter>(m_pToolStrip);
    m_pElemAdapter = std::make_unique<CToolStripAdapter>(m_pElemStrip);
    // Both managers share the menu adapter, each with its own strip; each command is registered
    // with its menu, item and button indexes from the tables.
    m_cmdStandard.SetNetControls(m_pMenuAdapter.get(), m_pToolAdapter.get());
    for (const VekCommandPlace& c : CVekMenus::StandardCommands())
        m_cmdStandard.AddCommand(c.nID, c.nMenu, c.nItem, c.nButton);
    m_cmdElement.SetNetControls(m_pMenuAdapter.get(), m_pElemAdapter.get());
    for (const VekCommandPlace& c : CVekMenus::ElementCommands())
        m_cmdElement.AddCommand(c.nID, c.nMenu, c.nItem, c.nButton);

    m_pFindSide = std::make_unique<CFindSide>(this);
    m_pFindRouter = std::make_unique<CFindRouter>(this, m_pFindSide.get());

    // The list of every LCID the locale table knows.
    for (const platform::locale::LocaleInfo& info : platform::locale::Table())
        m_arrSystemLCIDs.push_back(info.lcid);
    // Leaves the box and the language menu holding the user's default language alone.
    ResetLanguages();

    // Single shot, restarted by each SetLanguage, so several quick language choices load the
    // keyboard layout once, 250 ms after the last.
    m_langTimer.setSingleShot(true);
    m_langTimer.setInterval(250);
    connect(&m_langTimer, &QTimer::timeout, this, &CMainFrame::SetKeyboard);
    // The idle pass: the strips follow the commands' states while the program waits.
    m_idleTimer.setInterval(200);
    // Every 200 ms the enabled and checked states of menus and strips are recomputed through
    // OnUpdateCmdUI.
    connect(&m_idleTimer, &QTimer::timeout, this, &CMainFrame::OnIdleUpdateCmdUI);
    m_idleTimer.start();

    SetStatusCounts(0, 0);
    SyncViewChecks();
    // Measured once here; InitialPlacement uses it when no placement is stored.
    m_defaultSize = MeasureDefaultSize();
    // An application-wide filter, so eventFilter sees F1 before the control that has the focus
    // does.
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame()
{
    // The filter goes first so no event of any object reaches the frame while it is being torn
    // down.
    qApp->removeEventFilter(this);
    m_idleTimer.stop();
    m_langTimer.stop();
    // The document windows go while the frame is still whole; their area's
    // signals must not reach a frame that is being taken down.
    disconnect(m_pMdi, nullptr, this, nullptr);
    // The find dialog goes before the windows it searches.
    m_pFindRouter.reset();
    // The document windows are deleted explicitly while m_pMdi and the frame's members still
    // exist.
    for (QMdiSubWindow* p : m_pMdi->subWindowList())
        delete p;
    // Another main window registered later is left in place.
    if (CWindowMessage::MainWindowFor(nullptr) == this)
        CWindowMessage::SetMainWindow(nullptr);
}

QMenuBar* CMainFrame::BuildMenuStrip(std::span<const VekMenu> menus, bool bDocument)
{
    auto* pBar = new QMenuBar(this);
    // A non-native bar stays a widget inside the frame, which the stacking of the two bars in
    // m_pMenuHost and their show and hide rely on.
    pBar->setNativeMenuBar(false);
    for (const VekMenu& menu : menus) {
        QMenu* pMenu = pBar->addMenu(QString::fromLatin1(menu.pszCaption));
        // The File menu is recognised by its caption "&File"; each state keeps its own, since
        // UpdateRecentFileList fills both.
        const bool bFile = QString::fromLatin1(menu.pszCaption) == QStringLiteral("&File");
        if (bFile)
            (bDocument ? m_pFileDoc : m_pFileEmpty) = pMenu;
        for (const VekMenuItem& item : menu.items) {
            QAction* pAction = AddMenuItem(pMenu, item);
            if (item.kind == VekItemKind::RecentFiles)
                (bDocument ? m_pRecentDoc : m_pRecentEmpty) = pAction;
            // Should both tables hold a window list, the document-state bar, built second, is the
            // one kept.
            if (item.kind == VekItemKind::WindowList) {
                m_pWindowMenu = pMenu;
                m_pWindowMarker = pAction;
                // The tick is taken when the menu opens: activation signals
                // come and go with the program's own activation.
                connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::TickActiveWindow);
            }
        }
    }
    return pBar;
}

QAction* CMainFrame::AddMenuItem(QMenu* pMenu, const VekMenuItem& item)
{
    switch (item.kind) {
    case VekItemKind::Separator:
        return pMenu->addSeparator();
    case VekItemKind::RecentFiles:
    case VekItemKind::WindowList: {
        // A hidden marker: the items are inserted before it, and it counts as
        // no item of its own in the indexes the managers use (it comes last).
        QAction* pMarker = pMenu->addAction(QString());
        pMarker->setVisible(false);
        pMarker->setEnabled(false);
        return pMarker;
    }
    case VekItemKind::LanguageSelect: {
        // The submenu starts empty; AddLCID adds one item for each language.
        m_pSelectMenu = pMenu->addMenu(QString::fromLatin1(item.pszCaption));
        return m_pSelectMenu->menuAction();
    }
    case VekItemKind::WebSite: {
        QMenu* pWeb = pMenu->addMenu(QString::fromLatin1(item.pszCaption));
        QAction* pHome = pWeb->addAction(QStringLiteral("Vek &Home Page"));
        // The web items carry their IDs as data like the other items and always go the main route.
        pHome->setData(ID_HELP_WEB_HOME);
        connect(pHome, &QAction::triggered, this, [this] { Route(ID_HELP_WEB_HOME, kRouteMain); });
        QAction* pSupport = pWeb->addAction(QStringLiteral("Technical &Support"));
        pSupport->setData(ID_HELP_WEB_SUPPORT);
        connect(pSupport, &QAction::triggered, this, [this] { Route(ID_HELP_WEB_SUPPORT, kRouteMain); });
        return pWeb->menuAction();
    }
    case VekItemKind::Command:
        break;
    }
    // A Command item carries its ID as data, which SyncViewChecks and UM_STYLECLEAR compare
    // against.
    QAction* pAction = pMenu->addAction(QString::fromLatin1(item.pszCaption));
    pAction->setData(item.nID);
    if (item.pszShortcut)
        pAction->setShortcut(QKeySequence(QString::fromLatin1(item.pszShortcut)));
    if (item.nBitmap != 0) {
        pAction->setIcon(CStripPictures::Icon(item.nBitmap, 16));
        // The "bitmap" property keeps the picture number with the action.
        pAction->setProperty("bitmap", item.nBitmap);
    }
    pAction->setCheckable(item.bCheckable);
    // The prompt shows on hover through SetStatusText and is also the status tip that event()
    // handles.
    const QString strPrompt = vekstr::CommandText(item.nID);
    pAction->setStatusTip(strPrompt);
    connect(pAction, &QAction::hovered, this, [this, strPrompt] { SetStatusText(strPrompt); });
    const UINT nID = item.nID;
    const int nRoute = static_cast<int>(item.route);
    // The ID and route are captured by value, so each action routes its own command.
    connect(pAction, &QAction::triggered, this, [this, nID, nRoute] { Route(nID, nRoute); });
    return pAction;
}

void CMainFrame::BuildToolStrip()
{
    m_pToolStrip = new QToolBar(this);
    m_pToolStrip->setObjectName(QStringLiteral("1003"));
    m_pToolStrip->setIconSize(QSize(32, 32));
    m_pToolStrip->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pToolStrip->setMovable(false);
    for (const VekButton& b : CVekMenus::StandardStrip()) {
        // A table entry with ID 0 is a separator.
        if (b.nID == 0) {
            m_pToolStrip->addSeparator();
            continue;
        }
        // The LANGUAGE_BOX entry becomes the language combo box; changes the code makes under
        // m_bSettingLanguage are ignored, so only a user's choice reaches SetLanguage.
        if (b.nID == LANGUAGE_BOX) {
            m_pLangBox = new QComboBox(m_pToolStrip);
            m_pLangBox->setObjectName(QStringLiteral("languageBox"));
            m_pLangBox->setFixedSize(175, 25);
            connect(m_pLangBox, &QComboBox::currentIndexChanged, this, [this](int nIndex) {
                if (!m_bSettingLanguage && nIndex >= 0)
                    SetLanguage(nIndex);
            });
            m_pToolStrip->addWidget(m_pLangBox);
            continue;
        }
        const QString strTip = vekstr::CommandTip(b.nTipID);
        QAction* pAction = m_pToolStrip->addAction(CStripPictures::Icon(b.nBitmap, 32), strTip);
        pAction->setData(b.nID);
        pAction->setProperty("bitmap", b.nBitmap);
        pAction->setToolTip(strTip);
        // Only the three style buttons are checkable, so only they show the managers' checked
        // state.
        pAction->setCheckable(b.nID >= ID_STYLE_BOLD && b.nID <= ID_STYLE_UNDERLINE);
        const UINT nID = b.nID;
        const int nRoute = static_cast<int>(b.route);
        connect(pAction, &QAction::triggered, this, [this, nID, nRoute] { Route(nID, nRoute); });
    }
}

void CMainFrame::BuildElemStrip()
{
    m_pElemStrip = new QToolBar(this);
    m_pElemStrip->setObjectName(QStringLiteral("1004"));
    m_pElemStrip->setIconSize(QSize(16, 16));
    m_pElemStrip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pElemStrip->setMovable(false);
    for (const VekButton& b : CVekMenus::ElementStrip()) {
        const QString strTip = vekstr::CommandTip(b.nTipID);
        QAction* pAction = m_pElemStrip->addAction(CStripPictures::Icon(b.nBitmap, 16), strTip);
        pAction->setData(b.nID);
        pAction->setProperty("bitmap", b.nBitmap);
        pAction->setToolTip(strTip);
        const UINT nID = b.nID;
        // Every element button takes the main route; OnCommand hands them to the document window
        // through its default case.
        connect(pAction, &QAction::triggered, this, [this, nID] { Route(nID, kRouteMain); });
    }
}

QSize CMainFrame::MeasureDefaultSize() const
{
    // The About box's dialog font gives the dialog units, as the box itself would.
    CZaiAbout about(150);
    const QFontMetrics fm(about.font());
    const int nAlphabet
        = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The width unit is half the average letter width, rounded up: an alphabet 338 pixels wide
    // gives 338 / 26 = 13 and (13 + 1) / 2 = 7; the font's height is the other unit.
    return CVekShellRules::DefaultWindowSize(QSize((nAlphabet / 26 + 1) / 2, fm.height()));
}

void CMainFrame::InitialPlacement()
{
    // A stored placement that parses sets the geometry; otherwise the size comes from
    // m_defaultSize and the screen.
    const auto placement = platform::ParseWindowPlacement(
        platform::Profile::GetString(QString::fromLatin1(VEK_SETTINGS), QString::fromLatin1(VEK_WINDOW_POS)));
    m_bPlacementRestored = placement.has_value();
    if (placement) {
        setGeometry(QRect(placement->left, placement->top, placement->right - placement->left,
            placement->bottom - placement->top));
        // A stored minimised state opens normal.
        if (placement->showCmd == 3 || (placement->flags & 2) != 0)
            setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const QScreen* pScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen, a 1024 by 768 area stands in for the available one.
    const QRect available = pScreen ? pScreen->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(CVekShellRules::InitialGeometry(m_defaultSize, available));
}

void CMainFrame::SaveSettings()
{
    platform::WindowPlacement p = platform::PlacementOf(*this);
    // Flag bit 2 records the maximised state, which InitialPlacement reads back to maximise the
    // window again.
    p.flags = isMaximized() ? 2 : 0;
    platform::Profile::WriteString(QString::fromLatin1(VEK_SETTINGS), QString::fromLatin1(VEK_WINDOW_POS),
        platform::FormatWindowPlacement(p));
    m_flags.Write();
}

// ---- status bar ----

void CMainFrame::SetStatusText(const QString& strText)
{
    m_pMessagePane->setText(strText);
}

void CMainFrame::SetStatusCounts(UINT nCurrent, UINT nCount)
{
    // The counts text is kept in m_strCounts as well as shown.
    m_strCounts = CVekShellRules::StatusCounts(nCurrent, nCount);
    m_pCountsPane->setText(m_strCounts);
}

void CMainFrame::InitProgress(const QString& strMessage, int nLower, int nUpper)
{
    // The bar shows for the progress even when the user has hidden it; DoneProgress restores the
    // user's choice.
    m_pStatusBar->setVisible(true);
    SetStatusText(strMessage);
    // The range runs from 0 to nUpper - nLower; the step and position are set only when the bar
    // could start its progress.
    if (m_pStatusBar->StartProgress(nUpper - nLower)) {
        m_pStatusBar->SetStep(1);
        m_pStatusBar->SetProgressPos(0);
    }
}

void CMainFrame::StepProgress(int nPos)
{
    // nPos is passed unchanged, so callers give it on the 0-based range.
    m_pStatusBar->SetProgressPos(nPos);
}

void CMainFrame::DoneProgress()
{
    m_pStatusBar->StopProgress();
    SetStatusText(vekstr::Get(vekstr::IDS_READY));
    m_pStatusBar->setVisible(m_flags.bStatusBar);
}

// ---- languages ----

DWORD CMainFrame::GetLCID()
{
    // With no current item, or one outside the list, the user's default language answers.
    const int n = m_pLangBox->currentIndex();
    if (n < 0 || n >= static_cast<int>(m_arrLangLCIDs.size()))
        return platform::locale::UserDefaultLcid();
    return m_arrLangLCIDs[static_cast<size_t>(n)];
}

void CMainFrame::SetLCID(DWORD dwLCID)
{
    // An LCID not in the list leaves the box unchanged; the flag keeps this change from calling
    // SetLanguage.
    for (size_t i = 0; i < m_arrLangLCIDs.size(); ++i) {
        if (m_arrLangLCIDs[i] == dwLCID) {
            m_bSettingLanguage = true;
            m_pLangBox->setCurrentIndex(static_cast<int>(i));
            m_bSettingLanguage = false;
            return;
        }
    }
}

// An index outside the list does nothing, and the keyboard timer is not restarted.
void CMainFrame::SetLanguage(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_arrLangLCIDs.size()))
        return;
    m_bSettingLanguage = true;
    m_pLangBox->setCurrentIndex(nIndex);
    m_bSettingLanguage = false;
    if (CVekFrame* pFrame = GetActiveDocFrame()) {
        // The document window may refuse the change; the box is then put back to the language it
        // kept.
        pFrame->SetLCID(m_arrLangLCIDs[static_cast<size_t>(nIndex)]);
        // A page that kept its edits kept its language: the box goes back to it.
        if (pFrame->GetLCID() != m_arrLangLCIDs[static_cast<size_t>(nIndex)])
            SetLCID(pFrame->GetLCID());
    }
    // The keyboard layout follows only after the timer, once no further choice has come in.
    m_langTimer.start();
}

int CMainFrame::AddLCID(DWORD dwLCID)
{
    // m_arrLangLCIDs, the box and the language menu stay parallel: entry i is box item i and the
    // menu item with data ID_LANGUAGE_SELECT_FIRST + i; a name reads like "French (France)".
    m_arrLangLCIDs.push_back(dwLCID);
    const QLocale locale = platform::locale::ToQLocale(dwLCID);
    const QString strName = QStringLiteral("%1 (%2)").arg(
        QLocale::languageToString(locale.language()), QLocale::territoryToString(locale.territory()));
    m_bSettingLanguage = true;
    m_pLangBox->addItem(strName);
    m_bSettingLanguage = false;
    const int nIndex = static_cast<int>(m_arrLangLCIDs.size()) - 1;
    if (m_pSelectMenu) {
        QAction* pAction = m_pSelectMenu->addAction(strName);
        pAction->setData(ID_LANGUAGE_SELECT_FIRST + static_cast<UINT>(nIndex));
        // A menu choice goes through SetLanguage, which also moves the box.
        connect(pAction, &QAction::triggered, this, [this, nIndex] { SetLanguage(nIndex); });
    }
    return nIndex;
}

void CMainFrame::ResetLanguages()
{
    m_bSettingLanguage = true;
    // The flag keeps the clearing from counting as a language choice.
    m_pLangBox->clear();
    m_bSettingLanguage = false;
    m_arrLangLCIDs.clear();
    if (m_pSelectMenu)
        m_pSelectMenu->clear();
    // After a reset the user's default language is entry 0.
    AddLCID(platform::locale::UserDefaultLcid());
}

void CMainFrame::SetKeyboard()
{
    // The keyboard follows the interview language; a push button with the focus
    // hands it to the language box first, as the request goes to the focus.
    if (qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
        m_pLangBox->setFocus();
    platform::keyboard::LoadLayout(GetLCID());
}

// ---- the document side ----

CVekDocFrame::FileFormatChoice CMainFrame::AskFileFormat()
{
    CFileFormatMesg3Buttons box(this);
    // OK means Update, the format dialog's cancel means Cancel, and any other result, such as
    // closing the box, means Continue.
    switch (box.exec()) {
    case VEK_IDOK:
        return FileFormatChoice::Update;
    case VEK_ID_FORMAT_CANCEL:
        return FileFormatChoice::Cancel;
    default:
        return FileFormatChoice::Continue;
    }
}

void CMainFrame::PostCommand(UINT nID)
{
    // A document posts while it opens, before its window exists: the command
    // finds its window once the open has finished.
    QTimer::singleShot(0, this, [this, nID] { Route(nID, static_cast<int>(CVekMenus::RouteOf(nID))); });
}

// ---- windows and menus ----

void CMainFrame::AddDocument(std::unique_ptr<CVekDoc> pDoc)
{
    // The document takes the colour setting before its window exists.
    pDoc->SetLineColor(m_flags.bShowColors);
    auto* pFrame = new CVekFrame(this, std::move(pDoc));
    m_pMdi->addSubWindow(pFrame);
    // The document state's strips first: they take their share of the client area.
    ResetMenu(true);
    PlaceDocWindow(pFrame);
    // Making it active runs the activation handler, which fills the language box from the new
    // document.
    m_pMdi->setActiveSubWindow(pFrame);
    UpdateWindowList();
    pFrame->GetDocument()->SetStatusCounts(true);
}

void CMainFrame::PlaceDocWindow(CVekFrame* pFrame)
{
    // The client area has its size only once the frame's layouts have run.
    for (QWidget* pTop : { m_pMenuHost, menuWidget() }) {
        if (pTop && pTop->layout())
            pTop->layout()->activate();
    }
    if (layout())
        layout()->activate();
    const auto stored = platform::ParseWindowPlacement(platform::Profile::GetString(
        QString::fromLatin1(VEK_SETTINGS), QString::fromLatin1(VEK_DOC_WINDOW_POS)));
    QRect remembered;
    // The stored right and bottom lie one past the window, so they are taken back by 1: left 10
    // and right 410 give a width of 400, the same width RememberDocPlacement wrote as left +
    // width.
    if (stored)
        remembered = QRect(QPoint(stored->left, stored->top), QPoint(stored->right - 1, stored->bottom - 1));
    // With nothing stored, an empty rectangle goes to DocWindowGeometry together with the MDI
    // viewport's area.
    pFrame->setGeometry(CVekShellRules::DocWindowGeometry(remembered, m_pMdi->viewport()->rect()));
    if (stored && (stored->showCmd == 3 || (stored->flags & 2) != 0))
        pFrame->showMaximized();
    else
        pFrame->show();
}

void CMainFrame::RememberDocPlacement(const CVekFrame* pFrame)
{
    const QRect normal = pFrame->NormalPlacement();
    // Without a valid normal placement the profile keeps what it held before.
    if (!normal.isValid())
        return;
    const bool bMaximized = (pFrame->windowState() & Qt::WindowMaximized) != 0;
    platform::WindowPlacement p;
    p.flags = bMaximized ? 2 : 0;
    p.showCmd = bMaximized ? 3 : 1;
    // The minimised and maximised positions are written as -1.
    p.minX = p.minY = p.maxX = p.maxY = -1;
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    platform::Profile::WriteString(QString::fromLatin1(VEK_SETTINGS), QString::fromLatin1(VEK_DOC_WINDOW_POS),
        platform::FormatWindowPlacement(p));
}

CVekFrame* CMainFrame::GetActiveDocFrame() const
{
    // The current window even while the program is not the active one.
    return qobject_cast<CVekFrame*>(m_pMdi->currentSubWindow());
}

QList<CVekFrame*> CMainFrame::GetDocFrames() const
{
    QList<CVekFrame*> frames;
    // Creation order, so the window list and tiling number the windows in the order they opened;
    // validation windows are left out.
    for (QMdiSubWindow* p : m_pMdi->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* pFrame = qobject_cast<CVekFrame*>(p))
            frames.append(pFrame);
    }
    return frames;
}

CVekFrame* CMainFrame::FindDocFrame(const QString& strPath) const
{
    // Paths are compared as absolute paths, so a relative and an absolute path to one file match.
    const QString strAbs = QFileInfo(strPath).absoluteFilePath();
    for (CVekFrame* p : GetDocFrames()) {
        if (QFileInfo(p->GetDocument()->GetPathName()).absoluteFilePath() == strAbs)
            return p;
    }
    return nullptr;
}

QMenuBar* CMainFrame::GetActiveMenu() const
{
    return m_bDocumentState ? m_pMenuDoc : m_pMenuEmpty;
}

void CMainFrame::ResetMenu(bool bRecent, CVekFrame* pGoing)
{
    // pGoing is a window that is closing but still listed; it is left out before deciding whether
    // any document window remains.
    QList<CVekFrame*> frames = GetDocFrames();
    frames.removeAll(pGoing);
    const bool bDocument = !frames.isEmpty();
    // The bars, the element strip and the languages change only when the state changes, not on
    // every call.
    if (bDocument != m_bDocumentState) {
        m_bDocumentState = bDocument;
        m_pMenuDoc->setVisible(bDocument);
        m_pMenuEmpty->setVisible(!bDocument);
        // The element strip shows only in the document state and only while the user has it
        // switched on.
        m_pElemStrip->setVisible(bDocument && m_flags.bElemBar);
        if (!bDocument) {
            SetStatusCounts(0, 0);
            // With the last document gone, the counts clear and the box goes back to the user's
            // default language.
            ResetLanguages();
        }
        SyncViewChecks();
        ResizeView();
    }
    UpdateWindowList(pGoing);
    if (bRecent)
        UpdateRecentFileList();
}

void CMainFrame::UpdateWindowList(CVekFrame* pGoing)
{
    // Old actions are deleted later: the list is rebuilt from the handler of one of them when a
    // choice activates a window.
    for (QAction* p : m_windowActions) {
        m_pWindowMenu->removeAction(p);
        p->deleteLater();
    }
    m_windowActions.clear();
    QList<CVekFrame*> frames = GetDocFrames();
    frames.removeAll(pGoing);
    CVekFrame* pActive = WindowListFrame();
    const QString strPrompt = vekstr::Get(vekstr::IDS_WINDOW_PROMPT);
    for (int i = 0; i < frames.size(); ++i) {
        CVekFrame* pFrame = frames[i];
        auto* pAction
            = new QAction(CVekShellRules::WindowCaption(i + 1, pFrame->windowTitle()), m_pWindowMenu);
        pAction->setData(ID_WINDOW_FIRST + static_cast<UINT>(i));
        pAction->setCheckable(true);
        pAction->setChecked(pFrame == pActive);
        pAction->setStatusTip(strPrompt);
        // The "frame" property lets TickActiveWindow match actions to windows without rebuilding
        // the list.
        pAction->setProperty("frame", QVariant::fromValue(static_cast<QObject*>(pFrame)));
        // The QPointer makes the action do nothing if its window has gone.
        const QPointer<CVekFrame> pTarget(pFrame);
        connect(pAction, &QAction::triggered, this, [this, pTarget] {
            if (pTarget)
                m_pMdi->setActiveSubWindow(pTarget);
            // Choosing the window already active would otherwise untick it.
            TickActiveWindow();
        });
        // Each action goes in before the hidden marker, so the list stands where the marker
        // stands, in creation order.
        m_pWindowMenu->insertAction(m_pWindowMarker, pAction);
        m_windowActions.append(pAction);
    }
}

CVekFrame* CMainFrame::WindowListFrame() const
{
    QMdiSubWindow* pCurrent = m_pMdi->currentSubWindow();
    // A validation window stands for its specification's window, so that window's entry gets the
    // tick.
    if (auto* pErrors = qobject_cast<CErrorFrame*>(pCurrent))
        return pErrors->GetVekFrame();
    return qobject_cast<CVekFrame*>(pCurrent);
}

void CMainFrame::TickActiveWindow()
{
    const QObject* pActive = WindowListFrame();
    for (QAction* p : m_windowActions)
        p->setChecked(pActive && p->property("frame").value<QObject*>() == pActive);
}

void CMainFrame::UpdateRecentFileList()
{
    for (QAction* p : m_recentActions) {
        // Each action is taken out of whichever menu owns it and deleted later, like the window
        // list's.
        if (auto* pMenu = qobject_cast<QMenu*>(p->parent()))
            pMenu->removeAction(p);
        p->deleteLater();
    }
    m_recentActions.clear();
    const QStringList& entries = m_pApp->GetRecentFiles().Entries();
    const QString strPrompt = vekstr::Get(vekstr::IDS_RECENT_PROMPT);
    for (auto [pMenu, pMarker] :
        { std::pair { m_pFileEmpty, m_pRecentEmpty }, std::pair { m_pFileDoc, m_pRecentDoc } }) {
        if (entries.isEmpty()) {
            // With no recent files, each File menu shows one disabled "Recent File" item.
            auto* pNone = new QAction(QStringLiteral("Recent File"), pMenu);
            pNone->setEnabled(false);
            pMenu->insertAction(pMarker, pNone);
            m_recentActions.append(pNone);
            continue;
        }
        for (int i = 0; i < entries.size(); ++i) {
            // Each caption carries its number from 1 and a name shortened against the current
            // directory.
            auto* pAction = new QAction(CVekShellRules::RecentCaption(i + 1,
                                            CVekShellRules::ShortName(entries[i], QDir::currentPath())),
                pMenu);
            pAction->setData(ID_FILE_MRU_FIRST + static_cast<UINT>(i));
            pAction->setStatusTip(strPrompt);
            connect(pAction, &QAction::triggered, this, [this, pAction] {
                // The number comes from the caption, as the item shows it.
                const int n = CVekShellRules::RecentNumber(pAction->text());
                // A caption without a number opens nothing; number 3 routes ID_FILE_MRU_FIRST + 2.
                if (n > 0)
                    Route(ID_FILE_MRU_FIRST + static_cast<UINT>(n) - 1, kRouteMain);
            });
            pMenu->insertAction(pMarker, pAction);
            m_recentActions.append(pAction);
        }
    }
}

void CMainFrame::ResizeView()
{
    // The strips stack under the menu in the frame's top area; the layout
    // follows their visibility.
    if (QWidget* p = menuWidget())
        p->adjustSize();
}

void CMainFrame::SyncViewChecks()
{
    // Both bars are kept in step, so the one that shows next is already right.
    for (QMenuBar* pBar : { m_pMenuEmpty, m_pMenuDoc }) {
        for (QAction* pTop : pBar->actions()) {
            if (!pTop->menu())
                continue;
            for (QAction* p : pTop->menu()->actions()) {
                const UINT nID = p->data().toUInt();
                if (nID == ID_VIEW_TOOLBAR)
                    p->setChecked(m_flags.bToolBar);
                else if (nID == ID_VIEW_STATUS_BAR)
                    p->setChecked(m_flags.bStatusBar);
                else if (nID == ID_VIEW_ELEMBAR)
                    p->setChecked(m_flags.bElemBar);
                else if (nID == ID_VIEW_COLORS)
                    p->setChecked(m_flags.bShowColors);
            }
        }
    }
}

// ---- commands ----

void CMainFrame::Route(UINT nID, int nRoute)
{
    CVekFrame* pDoc = GetActiveDocFrame();
    // A validation window moves through its messages itself; closing it closes its specification.
    auto* pErrors = qobject_cast<CErrorFrame*>(m_pMdi->currentSubWindow());
    // GetActiveDocFrame is null while a validation window is current; all routes but Main and
    // Replace then go to that window, except CloseDoc, which closes its specification's window.
    if (!pDoc && pErrors && nRoute != static_cast<int>(VekRoute::Main)
        && nRoute != static_cast<int>(VekRoute::Replace)) {
        if (static_cast<VekRoute>(nRoute) == VekRoute::CloseDoc) {
            if (CVekFrame* pOwner = pErrors->GetVekFrame())
                QMetaObject::invokeMethod(pOwner, "close", Qt::QueuedConnection);
        } else {
            // A posted event is owned and deleted by Qt's event queue.
            QCoreApplication::postEvent(pErrors, CWindowMessage::Command(nID));
        }
        return;
    }
    switch (static_cast<VekRoute>(nRoute)) {
    case VekRoute::Main:
        // Posted to this frame, it comes back through event() to OnCommand.
        QCoreApplication::postEvent(this, CWindowMessage::Command(nID));
        break;
    case VekRoute::PostDoc:
        if (pDoc)
            QCoreApplication::postEvent(pDoc, CWindowMessage::Command(nID));
        break;
    case VekRoute::SendDoc:
        if (pDoc) {
            // SendDoc is handled before Route returns; sendEvent does not take the event, so the
            // unique_ptr deletes it.
            std::unique_ptr<CWindowMessage> pMessage(CWindowMessage::Command(nID));
            QCoreApplication::sendEvent(pDoc, pMessage.get());
        }
        break;
    case VekRoute::CloseDoc:
        if (pDoc)
            QMetaObject::invokeMethod(pDoc, "close", Qt::QueuedConnection);
        break;
    case VekRoute::Replace:
        // Replace goes as UM_REPLACE to event(), which hands it to the find router.
        QCoreApplication::postEvent(this, new CWindowMessage(UM_REPLACE));
        break;
    }
}

void CMainFrame::OnCommand(UINT nID)
{
    if (nID >= ID_FILE_MRU_FIRST && nID <= ID_FILE_MRU_LAST) {
        // The recent file's number counts from 1: ID_FILE_MRU_FIRST + 2 opens file 3.
        m_pApp->OnOpenRecentFile(static_cast<int>(nID - ID_FILE_MRU_FIRST) + 1);
    } else {
        switch (nID) {
        case ID_FILE_NEW:
            m_pApp->OnFileNew();
            break;
        case ID_FILE_OPEN:
            m_pApp->OnFileOpen();
            break;
        case ID_APP_EXIT:
            close();
            break;
        case ID_APP_ABOUT:
            m_pApp->OnAppAbout();
            break;
        case ID_FILE_PRINT_SETUP:
            m_pApp->OnFilePrintSetup();
            break;
        case ID_WINDOW_CASCADE:
            m_pMdi->cascadeSubWindows();
            break;
        case ID_WINDOW_TILE_HORZ:
        case ID_WINDOW_TILE_VERT:
            // Horizontal tiling only for ID_WINDOW_TILE_HORZ; ID_WINDOW_TILE_VERT passes false.
            TileWindows(nID == ID_WINDOW_TILE_HORZ);
            break;
        case ID_WINDOW_NEW:
            OnWindowNew();
            break;
        case ID_VIEW_TOOLBAR:
        case ID_VIEW_ELEMBAR:
        case ID_VIEW_STATUS_BAR:
            ToggleBar(nID);
            break;
        case ID_VIEW_COLORS:
            OnColors();
            break;
        case ID_HELP_CONTENTS:
            m_help.ShowContents();
            break;
        case ID_HELP_GETTING:
            OnHelp(HELP_GETTING_CONTEXT);
            break;
        case ID_HELP_WEB_HOME:
            CVekHelp::OpenWebSite();
            break;
        case ID_HELP_WEB_SUPPORT:
            CVekHelp::OpenWebSite(QString::fromLatin1(CVekHelp::kSupportPage));
            break;
        case ID_STYLE_BOLD:
        case ID_STYLE_ITALIC:
        case ID_STYLE_UNDERLINE:
            OnStyle(nID);
            break;
        default:
            // The element buttons and the rest of the document's commands; with
            // the validation messages in front, those of their specification.
            if (CVekFrame* pFrame = GetActiveDocFrame()) {
                pFrame->OnCommand(nID);
            } else if (auto* pErrors = qobject_cast<CErrorFrame*>(m_pMdi->currentSubWindow())) {
                // The messages' view gets the first try; a command it does not handle goes to
                // their specification's window.
                if (!pErrors->GetView()->OnCommand(nID) && pErrors->GetVekFrame())
                    pErrors->GetVekFrame()->OnCommand(nID);
            }
            break;
        }
    }
    // The strips follow at once rather than at the next idle pass.
    OnIdleUpdateCmdUI();
}

void CMainFrame::OnUpdateCmdUI(CVekCmdUI& ui)
{
    // The frame answers for its own bars and colours in every state.
    switch (ui.m_nID) {
    case ID_VIEW_TOOLBAR:
        ui.SetCheck(m_flags.bToolBar);
        return;
    case ID_VIEW_ELEMBAR:
        ui.SetCheck(m_flags.bElemBar);
        return;
    case ID_VIEW_STATUS_BAR:
        ui.SetCheck(m_flags.bStatusBar);
        return;
    case ID_VIEW_COLORS:
        ui.SetCheck(m_flags.bShowColors);
        return;
    case ID_STYLE_BOLD:
    case ID_STYLE_ITALIC:
    case ID_STYLE_UNDERLINE:
        // Without a rich-text control registered through UM_STYLEENABLE the style buttons are
        // disabled.
        if (!m_pStyleEdit) {
            ui.Enable(false);
            return;
        }
        // A button is checked only when the control reports Qt::Checked for that style.
        ui.SetCheck((ui.m_nID == ID_STYLE_BOLD            ? m_pStyleEdit->OnUpdateBold()
                            : ui.m_nID == ID_STYLE_ITALIC ? m_pStyleEdit->OnUpdateItal()
                                                          : m_pStyleEdit->OnUpdateULine())
            == Qt::Checked);
        return;
    default:
        break;
    }
    // With no window of either kind current, the frame leaves all other commands as the managers
    // found them.
    if (CVekFrame* pFrame = GetActiveDocFrame()) {
        pFrame->OnUpdateCmdUI(ui);
    } else if (auto* pErrors = qobject_cast<CErrorFrame*>(m_pMdi->currentSubWindow())) {
        // The messages answer for their own commands; every other one is the
        // specification's behind them, as its window would offer it.
        bool bEnabled = false;
        if (pErrors->GetView()->IsCommandEnabled(ui.m_nID, bEnabled))
            ui.Enable(bEnabled);
        else if (ui.m_nID == ID_FILE_CLOSE)
            ui.Enable(true);
        else if (ui.m_nID == ID_TOOLS_VALIDATE)
            ui.Enable(false); // validation runs from the element list only
        else if (CVekFrame* pOwner = pErrors->GetVekFrame())
            pOwner->OnUpdateCmdUI(ui);
        else
            ui.Enable(false);
    }
}

void CMainFrame::OnIdleUpdateCmdUI()
{
    // Both managers ask OnUpdateCmdUI for each of their commands.
    m_cmdStandard.OnIdleUpdate(this, true);
    m_cmdElement.OnIdleUpdate(this, true);
    const bool bMaximised = GetActiveDocFrame() && GetActiveDocFrame()->isMaximized();
    m_pRestoreButton->setVisible(bMaximised);
    m_pCloseButton->setVisible(bMaximised);
    UpdateLockPanes();
}

void CMainFrame::SetKeyLockReader(std::unique_ptr<CKeyLockReader> pReader)
{
    m_pLockReader = std::move(pReader);
    UpdateLockPanes();
}

void CMainFrame::UpdateLockPanes()
{
    // With no reader, every lock reads as off and all three panes are blank.
    const VekKeyLocks locks = m_pLockReader ? m_pLockReader->Read() : VekKeyLocks();
    // The order matches the panes made in the constructor: caps, num, scroll.
    const bool states[] = { locks.bCaps, locks.bNum, locks.bScroll };
    for (int i = 0; i < m_lockPanes.size(); ++i) {
        QLabel* pPane = m_lockPanes[i];
        pPane->setText(states[i] ? pPane->property("lockText").toString() : QString());
    }
}

void CMainFrame::PrintRows(CBlockRowView* pView, bool bPreview)
{
    // Without a view there is nothing to print or preview.
    if (!pView)
        return;
    QPrinter& printer = m_pApp->GetPrinter();
    if (bPreview) {
        QPrintPreviewDialog dlg(&printer, this);
        // The preview paints through the view's Print each time it asks for pages.
        connect(&dlg, &QPrintPreviewDialog::paintRequested, pView, [pView](QPrinter* p) { pView->Print(p); });
        dlg.exec();
        return;
    }
    QPrintDialog dlg(&printer, this);
    // Printing runs only when the dialog is accepted; a failure names the printer, or the output
    // file when no printer name is set.
    if (dlg.exec() == QDialog::Accepted && !pView->Print(&printer))
        platform::prompt().Show(
            QStringLiteral("The rows could not be printed on %1.")
                .arg(printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName()),
            platform::Icon::Warning);
}

void CMainFrame::OnWindowNew()
{
    // WindowListFrame, so with the validation messages in front the new window shows their
    // specification.
    CVekFrame* pActive = WindowListFrame();
    // The new window works on the rows at once: page edits of the window it copies are
    // stored or dropped first.
    if (!pActive || !pActive->GetDocument()->LeaveView())
        return;
    // The new window works on the same document and starts in the language of the window it
    // copies.
    auto* pFrame = new CVekFrame(this, pActive->GetSharedDocument());
    pFrame->SetLCID(pActive->GetLCID());
    m_pMdi->addSubWindow(pFrame);
    PlaceDocWindow(pFrame);
    m_pMdi->setActiveSubWindow(pFrame);
    UpdateWindowList();
}

void CMainFrame::TileWindows(bool bHorizontal)
{
    QList<QMdiSubWindow*> windows;
    // Only visible, non-minimised windows are tiled, in creation order.
    for (QMdiSubWindow* p : m_pMdi->subWindowList(QMdiArea::CreationOrder)) {
        if (p->isVisible() && !p->isMinimized())
            windows.append(p);
    }
    const QList<QRect> rects = CVekShellRules::TileRects(
        m_pMdi->viewport()->rect(), static_cast<int>(windows.size()), bHorizontal);
    // Stops at the shorter of the two lists; a maximised window is restored first so the geometry
    // can take effect.
    for (int i = 0; i < windows.size() && i < rects.size(); ++i) {
        if (windows[i]->isMaximized())
            windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}

void CMainFrame::ToggleBar(UINT nID)
{
    if (nID == ID_VIEW_TOOLBAR) {
        m_flags.bToolBar = !m_flags.bToolBar;
        m_pToolStrip->setVisible(m_flags.bToolBar);
    } else if (nID == ID_VIEW_ELEMBAR) {
        m_flags.bElemBar = !m_flags.bElemBar;
        // The element strip comes back only while a document window is open.
        m_pElemStrip->setVisible(m_flags.bElemBar && m_bDocumentState);
    } else {
        m_flags.bStatusBar = !m_flags.bStatusBar;
        m_pStatusBar->setVisible(m_flags.bStatusBar);
    }
    SyncViewChecks();
    ResizeView();
}

void CMainFrame::OnColors()
{
    m_flags.bShowColors = !m_flags.bShowColors;
    // Each document changes its line colours and its window redraws the rows.
    for (CVekFrame* pFrame : GetDocFrames()) {
        pFrame->GetDocument()->SetLineColor(m_flags.bShowColors);
        pFrame->RefreshRows();
    }
    SyncViewChecks();
}

void CMainFrame::OnStyle(UINT nID)
{
    if (!m_pStyleEdit)
        return;
    if (nID == ID_STYLE_BOLD)
        m_pStyleEdit->OnBold();
    else if (nID == ID_STYLE_ITALIC)
        m_pStyleEdit->OnItal();
    else
        m_pStyleEdit->OnULine();
}

bool CMainFrame::OnSysKeyDown(QChar key)
{
    QMenuBar* pBar = GetActiveMenu();
    QStringList captions;
    for (QAction* p : pBar->actions())
        captions.append(p->text());
    // AltMenuIndex picks the top item of the active bar that answers the letter; -1 means none,
    // and the key is not taken.
    const int nIndex = CVekShellRules::AltMenuIndex(captions, key);
    if (nIndex < 0)
        return false;
    QAction* pTop = pBar->actions()[nIndex];
    pBar->setActiveAction(pTop);
    if (QMenu* pMenu = pTop->menu()) {
        // The first visible item that is no separator is highlighted, which skips the hidden list
        // markers.
        for (QAction* p : pMenu->actions()) {
            if (!p->isSeparator() && p->isVisible()) {
                pMenu->setActiveAction(p);
                break;
            }
        }
    }
    return true;
}

void CMainFrame::OnHelp(int nContext)
{
    m_help.ShowTopic(nContext);
}

void CMainFrame::OnCloseIt()
{
    // The settings are saved and m_bClosing is set before close(), so closeEvent lets this second
    // close through.
    SaveSettings();
    m_bClosing = true;
    close();
}

bool CMainFrame::event(QEvent* e)
{
    const int nType = static_cast<int>(e->type());
    if (e->type() == CWindowMessage::CommandType()) {
        // While a job is pumping messages the command is dropped, though the event still counts as
        // handled.
        if (!CVekApp::IsCheckingMessages())
            OnCommand(static_cast<CWindowMessage*>(e)->CommandId());
        return true;
    }
    switch (nType) {
    case UM_CLOSEIT:
        OnCloseIt();
        return true;
    case UM_EMPTYCLIPBOARD:
        // The clipboard holds what the document put there; nothing else to hand over yet.
        return true;
    case UM_STYLEENABLE: {
        auto* pEdit = qobject_cast<CRichEdit*>(static_cast<CWindowMessage*>(e)->WParam());
        // This control becomes the target of the style buttons until a UM_STYLECLEAR names it.
        m_pStyleEdit = pEdit;
        OnIdleUpdateCmdUI();
        return true;
    }
    case UM_STYLECLEAR:
        // Only a clear naming the registered control forgets it; the style buttons are unchecked
        // either way.
        if (static_cast<CWindowMessage*>(e)->WParam() == m_pStyleEdit.data())
            m_pStyleEdit = nullptr;
        for (QAction* p : m_pToolStrip->actions()) {
            const UINT nID = p->data().toUInt();
            if (nID >= ID_STYLE_BOLD && nID <= ID_STYLE_UNDERLINE)
                p->setChecked(false);
        }
        OnIdleUpdateCmdUI();
        return true;
    case UM_FINDBOX:
    case UM_FINDREPEAT:
    case UM_GOTOBOX:
    case UM_REPLACE:
        // Like a command, a request that arrives while a job pumps events is dropped.
        if (m_pFindRouter && !CVekApp::IsCheckingMessages()) {
            // Go To, Find Next and Replace show their element in the specification
            // window, which comes in front of its validation messages for it.
            auto* pErrors = qobject_cast<CErrorFrame*>(m_pMdi->currentSubWindow());
            if (nType != UM_FINDBOX && pErrors && pErrors->GetVekFrame())
                m_pMdi->setActiveSubWindow(pErrors->GetVekFrame());
            if (nType == UM_FINDBOX)
                m_pFindRouter->OnFindBox();
            else if (nType == UM_FINDREPEAT)
                m_pFindRouter->OnFindRepeat();
            else if (nType == UM_GOTOBOX)
                m_pFindRouter->OnGoToBox();
            else
                m_pFindRouter->OnReplace();
        }
        return true;
    default:
        break;
    }
    if (e->type() == QEvent::StatusTip) {
        const QString strTip = static_cast<QStatusTipEvent*>(e)->tip();
        // An empty tip puts "Ready" back in the message pane.
        SetStatusText(strTip.isEmpty() ? vekstr::Get(vekstr::IDS_READY) : strTip);
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::keyPressEvent(QKeyEvent* e)
{
    // Only Alt with a letter and no other modifier; Qt's key codes for A to Z equal the capital
    // letters' character codes, and the key is taken even when no menu answers it.
    if (e->modifiers() == Qt::AltModifier && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        OnSysKeyDown(QChar(static_cast<char16_t>(e->key())));
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* e)
{
    // F1 is a help request from the control that has the key: its help
    // context, or its nearest parent's, names the topic.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1
        && static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        auto* pWidget = qobject_cast<QWidget*>(pWatched);
        // Only widgets in this window; F1 in a dialog or another window keeps its own handling.
        if (pWidget && pWidget->window() == this) {
            int nContext = 0;
            for (QWidget* p = pWidget; p && nContext == 0; p = p->parentWidget())
                nContext = p->property("helpContext").toInt();
            OnHelp(nContext);
            return true;
        }
    }
    return QMainWindow::eventFilter(pWatched, e);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (!m_bClosing) {
        // Each document window asks about its changes; one that stays keeps the program open.
        for (CVekFrame* pFrame : GetDocFrames()) {
            // The first close asks each document window in turn; a refusal cancels the whole
            // close.
            if (!pFrame->close()) {
                e->ignore();
                return;
            }
        }
        e->ignore();
        // Once every document window has closed, this event is ignored and UM_CLOSEIT is posted;
        // its handler saves the settings and closes again with m_bClosing set.
        QCoreApplication::postEvent(this, new CWindowMessage(UM_CLOSEIT));
        return;
    }
    QMainWindow::closeEvent(e);
}

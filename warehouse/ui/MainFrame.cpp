// The warehouse manager's main window: strips from the program's menu lists, the command-state pass, the
// child windows, placement and help.
#include "warehouse/ui/MainFrame.h"

#include "platform/Profile.h"
#include "warehouse/WhDoc.h"
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/HuxRules.h"
#include "warehouse/ui/IntView.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// Converts a setting name to a QString by Latin-1 decoding; every profile section and key used in
// this window goes through here.
QString Key(const char* psz)
{
    return QString::fromLatin1(psz);
}

// Commands the active child's list handles; the rest go to the application.
bool IsDocumentCommand(UINT nID)
{
    // The listed IDs go to the active child's view through Dispatch; when no child is active they
    // are dropped, never passed to the application.
    switch (nID) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_COPY:
    case 32830:
    case 32839:
    case 32826:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_COPY_TO_WAREHOUSE:
    case ID_SHIP_FROM_WAREHOUSE:
    case ID_POST_RECEIPTS:
    case 32817:
    case 32833:
    case ID_EDIT_SELECT_ALL:
    case ID_EDIT_INVERT:
    case ID_SORT_STATUS:
    case ID_SORT_VERSION:
    case ID_SORT_TIME:
    case ID_SORT_IDS:
    case 32831:
    case 32788:
    case 32842:
    case 32843:
    case 32844:
    case 32841:
    case 32791:
    case 32814:
    case 32815:
    case 32816:
    case 32828:
    case 32827:
        return true;
    default:
        return false;
    }
}

} // namespace

// Builds all three strips before any is shown, so both command managers hold their full tables
// from the first update pass.
CMainFrame::CMainFrame(CHUXApp* pApp)
    : m_pApp(pApp)
    , m_pMdi(new QMdiArea(this))
    , m_pCounts(new QLabel(this))
{
    setWindowTitle(QString::fromLatin1(HUX_TITLE));
    m_pMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdi);
    setAcceptDrops(true);
    statusBar()->addPermanentWidget(m_pCounts);
    BuildDefaultStrip();
    BuildHouseStrip();
    BuildToolStrip();
    m_pCurrent = &m_house; // so that ResetMenu switches to the default strip
    m_bHouse = true;
    // With no child window yet, this installs the default strip, clears the counts pane and runs
    // one command-state pass.
    ResetMenu();
    const QString s = Key(HUX_SETTINGS);
    // A stored 0 hides the bar; a missing setting reads as 1, so both bars show on first run.
    if (platform::Profile::GetInt(s, Key(HUX_STATUS_BAR), 1) == 0)
        statusBar()->hide();
    if (platform::Profile::GetInt(s, Key(HUX_TOOL_BAR), 1) == 0)
        m_pToolBar->hide();
    // Runs on every activation change, including one with no window, so the strip is rechecked
    // whenever a child opens, closes or takes focus.
    connect(m_pMdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* pWindow) {
        if (auto* pFrame = qobject_cast<CDocFrame*>(pWindow)) {
            pFrame->MarkActivated();
            RefreshCounts();
        }
        ResetMenu();
    });
    // The command states follow the documents on idle.
    auto* pIdle = new QTimer(this);
    connect(pIdle, &QTimer::timeout, this, &CMainFrame::UpdateCommands);
    // The pass repeats every 200 ms; each menu also runs it when it is about to show.
    pIdle->start(200);
}

CMainFrame::~CMainFrame() = default;

// ---- strips ----

QMenu* CMainFrame::AddMenu(Strip& strip, const QString& strCaption, QMenu* pParent)
{
    // A top menu is parented to this window and listed in strip.top, so clearing the menu bar in
    // ResetMenu only detaches it; a submenu belongs to its parent menu.
    QMenu* pMenu = pParent ? pParent->addMenu(strCaption) : new QMenu(strCaption, this);
    if (!pParent)
        strip.top.push_back(pMenu);
    // The position in strip.menus becomes the menu index that the command manager passes back to
    // SetDropItemState, so the registration order must not change after items are added.
    strip.menus.push_back(pMenu);
    connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    return pMenu;
}

void CMainFrame::AddItem(Strip& strip, QMenu* pMenu, const QString& strCaption, UINT nID,
    const QString& strShortcut, bool bCheckable)
{
    // pMenu must have come from AddMenu on the same strip, or the search below finds no index for
    // it.
    QAction* pAction = pMenu->addAction(strCaption);
    pAction->setData(nID);
    pAction->setCheckable(bCheckable);
    if (!strShortcut.isEmpty())
        pAction->setShortcut(QKeySequence(strShortcut));
    connect(pAction, &QAction::triggered, this, [this, nID] { Dispatch(nID); });
    const auto itMenu = std::find(strip.menus.begin(), strip.menus.end(), pMenu);
    const int nMenu = static_cast<int>(itMenu - strip.menus.begin());
    // The item index counts every action in the menu, separators and submenu entries included: in
    // the house File menu, Open Source Data File is 0, the Transfer Multiple Data Files submenu is
    // 1 and Import is 2.
    const int nItem = static_cast<int>(pMenu->actions().size()) - 1;
    // -1 as the button index means this entry sets only a menu item, never a toolbar button.
    strip.manager.AddCommand(nID, nMenu, nItem, -1);
}

void CMainFrame::AddKeyExchange(Strip& strip, QMenu* pParent)
{
    // Called for both strips, so each strip gets its own Key Exchange submenu and registers the
    // same three IDs in its own manager.
    QMenu* pKeys = AddMenu(strip, QStringLiteral("&Key Exchange"), pParent);
    AddItem(strip, pKeys, QStringLiteral("&Prepare Control File..."), ID_KEY_PREPARE);
    AddItem(strip, pKeys, QStringLiteral("&Backup Key Pair..."), ID_KEY_BACKUP);
    AddItem(strip, pKeys, QStringLiteral("&Restore Key Pair..."), ID_KEY_RESTORE);
}

void CMainFrame::AddHelpMenu(Strip& strip)
{
    QMenu* pHelp = AddMenu(strip, QStringLiteral("&Help"));
    AddItem(strip, pHelp, QStringLiteral("&Contents"), ID_HELP_CONTENTS, QStringLiteral("F1"));
    AddItem(strip, pHelp, QStringLiteral("Warehouse Manager &Overview"), ID_HELP_OVERVIEW);
    AddItem(strip, pHelp, QStringLiteral("&Getting Help"), ID_HELP_GETTING);
    pHelp->addSeparator();
    AddItem(strip, pHelp, QStringLiteral("&About HUX..."), ID_APP_ABOUT);
}

void CMainFrame::BuildDefaultStrip()
{
    Strip& s = m_default;
    QMenu* pFile = AddMenu(s, QStringLiteral("&File"));
    AddItem(s, pFile, QStringLiteral("&New Warehouse..."), ID_NEW_WAREHOUSE);
    AddItem(s, pFile, QStringLiteral("&Open Warehouse..."), ID_OPEN_WAREHOUSE);
    pFile->addSeparator();
    AddItem(s, pFile, QStringLiteral("P&rint Setup..."), ID_FILE_PRINT_SETUP);
    pFile->addSeparator();
    // Two separators in a row: FillRecent inserts the recent warehouses before this second one, so
    // they sit between the separators just above Exit.
    m_pRecentWarehouseMark = pFile->addSeparator();
    AddItem(s, pFile, QStringLiteral("E&xit"), ID_APP_EXIT, QStringLiteral("Alt+F4"));
    connect(
        pFile, &QMenu::aboutToShow, this, [this, pFile] { FillRecent(pFile, m_pRecentWarehouseMark, true); });
    QMenu* pView = AddMenu(s, QStringLiteral("&View"));
    AddItem(s, pView, QStringLiteral("&Toolbar"), ID_VIEW_TOOLBAR, {}, true);
    AddItem(s, pView, QStringLiteral("&Status Bar"), ID_VIEW_STATUS_BAR, {}, true);
    QMenu* pTools = AddMenu(s, QStringLiteral("&Tools"));
    AddKeyExchange(s, pTools);
    AddHelpMenu(s);
    // No tool strip is given to this manager; the toolbar buttons are registered with the house
    // manager only.
    s.manager.SetNetControls(this, nullptr);
}

void CMainFrame::BuildHouseStrip()
{
    Strip& s = m_house;
    QMenu* pFile = AddMenu(s, QStringLiteral("&File"));
    AddItem(s, pFile, QStringLiteral("&Open Source Data File..."), ID_FILE_OPEN, QStringLiteral("Ctrl+O"));
    QMenu* pMulti = AddMenu(s, QStringLiteral("Transfer &Multiple Data Files"), pFile);
    AddItem(s, pMulti, QStringLiteral("Select F&iles..."), ID_ADD_FILES, QStringLiteral("Ctrl+M"));
    AddItem(s, pMulti, QStringLiteral("Select F&older..."), ID_ADD_FOLDER, QStringLiteral("Ctrl+R"));
    AddItem(s, pFile, QStringLiteral("&Import..."), ID_FILE_IMPORT);
    pFile->addSeparator();
    AddItem(s, pFile, QStringLiteral("&Close"), ID_FILE_CLOSE);
    AddItem(s, pFile, QStringLiteral("Close &Warehouse"), ID_CLOSE_WAREHOUSE);
    pFile->addSeparator();
    AddItem(s, pFile, QStringLiteral("&Save"), ID_FILE_SAVE, QStringLiteral("Ctrl+S"));
    AddItem(s, pFile, QStringLiteral("Save Copy &As..."), ID_FILE_SAVE_COPY);
    AddItem(s, pFile, QStringLiteral("Save and Compact"), 32830);
    AddItem(s, pFile, QStringLiteral("Save Selected &Interview As..."), 32839);
    pFile->addSeparator();
    AddItem(s, pFile, QStringLiteral("&Export Interviews"), 32826);
    AddItem(s, pFile, QStringLiteral("Export &Reconciliations"), ID_SAVE_RECON);
    pFile->addSeparator();
    AddItem(s, pFile, QStringLiteral("&New Shipment"), ID_NEW_SHIPMENT);
    AddItem(s, pFile, QStringLiteral("Add &to Shipment"), ID_OPEN_SHIPMENT);
    pFile->addSeparator();
    AddItem(s, pFile, QStringLiteral("&Print..."), ID_FILE_PRINT, QStringLiteral("Ctrl+P"));
    AddItem(s, pFile, QStringLiteral("Print Pre&view"), ID_FILE_PRINT_PREVIEW);
    AddItem(s, pFile, QStringLiteral("Print Set&up..."), ID_FILE_PRINT_SETUP);
    // Recent source files are inserted before this mark, so they appear right after Print Setup
    // and above the final separator and Exit.
    m_pRecentSourceMark = pFile->addSeparator();
    pFile->addSeparator();
    AddItem(s, pFile, QStringLiteral("E&xit"), ID_APP_EXIT);
    connect(
        pFile, &QMenu::aboutToShow, this, [this, pFile] { FillRecent(pFile, m_pRecentSourceMark, false); });

    QMenu* pEdit = AddMenu(s, QStringLiteral("&Edit"));
    AddItem(s, pEdit, QStringLiteral("&Copy to Warehouse"), ID_COPY_TO_WAREHOUSE);
    AddItem(s, pEdit, QStringLiteral("&Ship from Warehouse"), ID_SHIP_FROM_WAREHOUSE);
    AddItem(s, pEdit, QStringLiteral("&Post Receipts"), ID_POST_RECEIPTS);
    pEdit->addSeparator();
    AddItem(s, pEdit, QStringLiteral("Convert to Standard &Version"), 32817);
    AddItem(s, pEdit, QStringLiteral("De&tails"), 32833, QStringLiteral("Ctrl+T"));
    pEdit->addSeparator();
    AddItem(s, pEdit, QStringLiteral("Select &All"), ID_EDIT_SELECT_ALL, QStringLiteral("Ctrl+A"));
    AddItem(s, pEdit, QStringLiteral("&Invert Selection"), ID_EDIT_INVERT);
    pEdit->addSeparator();
    AddItem(s, pEdit, QStringLiteral("&Delete"), 32791);
    AddItem(s, pEdit, QStringLiteral("&Undelete"), 32814);
    pEdit->addSeparator();
    AddItem(s, pEdit, QStringLiteral("Mark Shipped"), 32815);
    AddItem(s, pEdit, QStringLiteral("Mark Unshipped"), 32816);
    pEdit->addSeparator();
    AddItem(s, pEdit, QStringLiteral("Mark Complete"), 32828);
    AddItem(s, pEdit, QStringLiteral("Mark Verified"), 32827);

    QMenu* pView = AddMenu(s, QStringLiteral("&View"));
    AddItem(s, pView, QStringLiteral("&Toolbar"), ID_VIEW_TOOLBAR, {}, true);
    AddItem(s, pView, QStringLiteral("&Status Bar"), ID_VIEW_STATUS_BAR, {}, true);
    QMenu* pSort = AddMenu(s, QStringLiteral("Sort &by"), pView);
    AddItem(s, pSort, QStringLiteral("Status"), ID_SORT_STATUS);
    AddItem(s, pSort, QStringLiteral("Questionnaire Version"), ID_SORT_VERSION);
    AddItem(s, pSort, QStringLiteral("Interview Date"), ID_SORT_TIME);
    AddItem(s, pSort, QStringLiteral("Case Identifier(s)"), ID_SORT_IDS);
    AddItem(s, pView, QStringLiteral("&Details"), 32831, QStringLiteral("Ctrl+D"));
    AddItem(s, pView, QStringLiteral("&Versions"), 32788);

    QMenu* pTools = AddMenu(s, QStringLiteral("&Tools"));
    QMenu* pLog = AddMenu(s, QStringLiteral("Data Corrections &Log"), pTools);
    AddItem(s, pLog, QStringLiteral("Enter &Name..."), 32842);
    AddItem(s, pLog, QStringLiteral("Insert &Comments..."), 32843);
    AddItem(s, pLog, QStringLiteral("Build &Report..."), 32844);
    AddKeyExchange(s, pTools);
    AddItem(s, pTools, QStringLiteral("&Options..."), 32841);

    QMenu* pWindow = AddMenu(s, QStringLiteral("&Window"));
    AddItem(s, pWindow, QStringLiteral("&New Window"), ID_WINDOW_NEW);
    AddItem(s, pWindow, QStringLiteral("&Cascade"), ID_WINDOW_CASCADE);
    AddItem(s, pWindow, QStringLiteral("Tile &Horizontal"), ID_WINDOW_TILE_HORZ);
    AddItem(s, pWindow, QStringLiteral("Tile &Vertical"), ID_WINDOW_TILE_VERT);
    // The first four actions of this menu are fixed; FillWindowMenu keeps them and rebuilds
    // everything after them on each showing.
    connect(pWindow, &QMenu::aboutToShow, this, [this, pWindow] { FillWindowMenu(pWindow); });
    AddHelpMenu(s);
    s.manager.SetNetControls(this, this);
}

void CMainFrame::BuildToolStrip()
{
    m_pToolBar = addToolBar(QStringLiteral("Standard"));
    m_pToolBar->setObjectName(QStringLiteral("ToolBar"));
    struct Button
    {
        UINT nID;
        const char* pszText;
    };
    // Each button's index in the manager is its position in m_buttons, so the order of this table
    // sets the index the manager reports back in SetButtonState.
    static const Button kButtons[]
        = { { ID_NEW_SHIPMENT, "New Shipment" }, { ID_FILE_OPEN, "Open Source Data" },
              { ID_ADD_FILES, "Select Files" }, { ID_ADD_FOLDER, "Select Folder" }, { ID_FILE_SAVE, "Save" },
              { ID_COPY_TO_WAREHOUSE, "Copy to Warehouse" },
              { ID_SHIP_FROM_WAREHOUSE, "Ship from Warehouse" }, { 32833, "Details" }, { 32791, "Delete" },
              { 32831, "View Details" }, { ID_FILE_PRINT, "Print" }, { ID_HELP_CONTENTS, "Help" } };
    for (const Button& b : kButtons) {
        QAction* pAction = m_pToolBar->addAction(QString::fromLatin1(b.pszText));
        pAction->setData(b.nID);
        const UINT nID = b.nID;
        connect(pAction, &QAction::triggered, this, [this, nID] { Dispatch(nID); });
        // Registered with menu and item -1, so this entry drives only the button; the house
        // manager updates these buttons on every pass, whichever strip is shown.
        m_house.manager.AddCommand(nID, -1, -1, static_cast<int>(m_buttons.size()));
        m_buttons.push_back(pAction);
    }
}

void CMainFrame::SetTopItemState(int nMenu, bool bEnabled)
{
    // The index is checked against the strip now shown; an index outside its menu list is ignored.
    if (m_pCurrent && nMenu >= 0 && static_cast<std::size_t>(nMenu) < m_pCurrent->menus.size())
        m_pCurrent->menus[static_cast<std::size_t>(nMenu)]->setEnabled(bEnabled);
}

void CMainFrame::SetDropItemState(int nMenu, int nItem, bool bEnabled, bool bChecked)
{
    // Both strips are kept up to date; the manager running now names its own strip.
    Strip* pStrip = m_pBuilding ? m_pBuilding : m_pCurrent;
    if (!pStrip || nMenu < 0 || static_cast<std::size_t>(nMenu) >= pStrip->menus.size())
        return;
    const QList<QAction*> actions = pStrip->menus[static_cast<std::size_t>(nMenu)]->actions();
    // nItem counts separators and submenu entries, matching how AddItem numbered it.
    if (nItem < 0 || nItem >= actions.size())
        return;
    actions[nItem]->setEnabled(bEnabled);
    // Only the checkable items, Toolbar and Status Bar, take the checked state; others ignore it.
    if (actions[nItem]->isCheckable())
        actions[nItem]->setChecked(bChecked);
}

void CMainFrame::SetButtonState(int nButton, bool bEnabled, bool bChecked)
{
    if (nButton < 0 || static_cast<std::size_t>(nButton) >= m_buttons.size())
        return;
    m_buttons[static_cast<std::size_t>(nButton)]->setEnabled(bEnabled);
    (void)bChecked;
}

void CMainFrame::UpdateCommands()
{
    // Both managers run on each pass, so switching strips never shows stale enabled states.
    for (Strip* pStrip : { &m_default, &m_house }) {
        m_pBuilding = pStrip;
        pStrip->manager.OnIdleUpdate(m_pApp, true);
    }
    // Cleared so later state calls from outside a pass resolve against the shown strip.
    m_pBuilding = nullptr;
}

QAction* CMainFrame::FindAction(UINT nID) const
{
    if (!m_pCurrent)
        return nullptr;
    for (QMenu* pMenu : m_pCurrent->menus) {
        for (QAction* pAction : pMenu->actions()) {
            // Separators and submenu entries are skipped; the first matching action in
            // registration order is returned, and toolbar buttons are not searched.
            if (!pAction->isSeparator() && !pAction->menu() && pAction->data().toUInt() == nID)
                return pAction;
        }
    }
    return nullptr;
}

void CMainFrame::ResetMenu()
{
    // The house strip is chosen purely by whether any sub-window exists, not by which one is
    // active.
    const bool bHouse = !m_pMdi->subWindowList().isEmpty();
    if (bHouse != m_bHouse || !m_pCurrent) {
        m_bHouse = bHouse;
        m_pCurrent = bHouse ? &m_house : &m_default;
        // Rebuilt only when the strip changes, so repeated calls during activation changes leave
        // the menu bar alone.
        menuBar()->clear();
        for (QMenu* pMenu : m_pCurrent->top)
            menuBar()->addMenu(pMenu);
    }
    if (!bHouse)
        SetInterviewCount(0, 0, 0);
    UpdateCommands();
}

void CMainFrame::FillRecent(QMenu* pMenu, QAction* pBefore, bool bWarehouses)
{
    // One list serves both File menus: each showing deletes whatever recent entries the last
    // showing added, in either menu.
    for (QAction* pAction : m_recentActions)
        delete pAction;
    m_recentActions.clear();
    CVekRecentFiles& list = bWarehouses ? m_pApp->RecentWarehouses() : m_pApp->RecentSources();
    const UINT nFirst = bWarehouses ? ID_RECENT_WAREHOUSE_FIRST : ID_RECENT_SOURCE_FIRST;
    for (int i = 0; i < list.Entries().size(); ++i) {
        auto* pAction = new QAction(CHuxRules::RecentCaption(i, list.Entries()[i]), pMenu);
        // Entry i raises the first ID plus i: the third recent warehouse raises
        // ID_RECENT_WAREHOUSE_FIRST + 2, which Dispatch passes on to the application.
        const UINT nID = nFirst + static_cast<UINT>(i);
        connect(pAction, &QAction::triggered, this, [this, nID] { Dispatch(nID); });
        pMenu->insertAction(pBefore, pAction);
        m_recentActions.push_back(pAction);
    }
}

void CMainFrame::FillWindowMenu(QMenu* pMenu)
{
    const QList<QAction*> actions = pMenu->actions();
    // Index 4 onward holds the separator and window entries from the last showing; deleting them
    // keeps the list from growing each time.
    for (int i = 4; i < actions.size(); ++i)
        delete actions[i];
    const QList<CDocFrame*> frames = GetFrames();
    if (!frames.isEmpty())
        pMenu->addSeparator();
    int n = 0;
    for (CDocFrame* pFrame : frames) {
        // Entries are numbered from 1 in sub-window order, with the active frame checked; choosing
        // one activates that frame.
        QAction* pAction = pMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(pFrame->windowTitle()));
        pAction->setCheckable(true);
        pAction->setChecked(pFrame == GetActiveFrame());
        connect(pAction, &QAction::triggered, this, [this, pFrame] { m_pMdi->setActiveSubWindow(pFrame); });
    }
}

void CMainFrame::Dispatch(UINT nID)
{
    // Order matters: close and the bar toggles are handled here first, then window arrangement,
    // then the document commands; everything else, recent-file IDs included, goes to the
    // application.
    if (nID == ID_FILE_CLOSE) {
        if (CDocFrame* pFrame = GetActiveFrame())
            pFrame->close();
        return;
    }
    if (nID == ID_VIEW_TOOLBAR) {
        // The toggle flips the current visibility; the menu check follows on the next pass through
        // SetDropItemState.
        m_pToolBar->setVisible(!m_pToolBar->isVisible());
        return;
    }
    if (nID == ID_VIEW_STATUS_BAR) {
        statusBar()->setVisible(!statusBar()->isVisible());
        return;
    }
    switch (nID) {
    case ID_WINDOW_CASCADE:
        m_pMdi->cascadeSubWindows();
        return;
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT:
        m_pMdi->tileSubWindows();
        return;
    default:
        break;
    }
    if (IsDocumentCommand(nID)) {
        if (CDocFrame* pFrame = GetActiveFrame())
            pFrame->GetView()->OnCommand(nID);
        return;
    }
    m_pApp->OnCommand(nID);
}

// ---- children ----

void CMainFrame::AddFrame(CDocFrame* pFrame)
{
    // Until it shows, this window has no usable client size, so a frame added while hidden is
    // queued and placed later by showEvent.
    m_pMdi->addSubWindow(pFrame);
    // The house strip first: it takes its share of the client area.
    ResetMenu();
    if (!isVisible()) {
        // The client area has no size of its own until this window shows (a
        // warehouse named on the command line opens first).
        m_unplaced.append(pFrame);
        pFrame->show();
        // ResetMenu runs again after activation so the strip and commands reflect the new active
        // frame.
        m_pMdi->setActiveSubWindow(pFrame);
        ResetMenu();
        return;
    }
    PlaceFrame(pFrame);
    m_pMdi->setActiveSubWindow(pFrame);
    ResetMenu();
}

void CMainFrame::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The list is emptied before placing, so each queued frame is placed once; QPointer lets a
    // frame closed before this window showed be skipped.
    const QList<QPointer<CDocFrame>> frames = std::exchange(m_unplaced, {});
    for (const QPointer<CDocFrame>& pFrame : frames) {
        if (pFrame)
            PlaceFrame(pFrame);
    }
}

void CMainFrame::PlaceFrame(CDocFrame* pFrame)
{
    // The client area has its size only once the frame's layout has run.
    if (layout())
        layout()->activate();
    // Placement is in viewport coordinates of the MDI area.
    const QRect client = m_pMdi->viewport()->rect();
    const auto stored = platform::ParseWindowPlacement(
        platform::Profile::GetString(Key(HUX_SETTINGS), Key(HUX_DOC_WINDOW_POS)));
    // The stored size is clipped to the client area and its corner clamped so the whole window
    // fits: for a client of 800x600, a stored rect from (700,50) to (1100,350) gives width 400,
    // height 300, x clamped to 400 and y kept at 50.
    QRect placed = client;
    // A missing or empty stored rect, or an empty client area, leaves the frame filling the whole
    // client area.
    if (stored && stored->right > stored->left && stored->bottom > stored->top && !client.isEmpty()) {
        const int nWidth = std::min(stored->right - stored->left, client.width());
        const int nHeight = std::min(stored->bottom - stored->top, client.height());
        placed = QRect(std::clamp(stored->left, client.left(), client.left() + client.width() - nWidth),
            std::clamp(stored->top, client.top(), client.top() + client.height() - nHeight), nWidth, nHeight);
    }
    // Never smaller than the window's minimum, which keeps its list usable.
    placed.setSize(placed.size().expandedTo(pFrame->minimumSize()));
    pFrame->setGeometry(placed);
    // showCmd 3 or flag 2 are exactly what RememberDocPlacement writes for a maximised window.
    if (stored && (stored->showCmd == 3 || (stored->flags & 2) != 0))
        pFrame->showMaximized();
    else
        pFrame->show();
}

void CMainFrame::RememberDocPlacement(const QRect& normal, bool bMaximized)
{
    // An invalid rect leaves the previously stored placement untouched.
    if (!normal.isValid())
        return;
    platform::WindowPlacement p;
    p.flags = bMaximized ? 2 : 0;
    p.showCmd = bMaximized ? 3 : 1;
    p.minX = p.minY = p.maxX = p.maxY = -1;
    p.left = normal.left();
    p.top = normal.top();
    // right and bottom are stored one past the last pixel, so PlaceFrame recovers the width as
    // right minus left.
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    platform::Profile::WriteString(
        Key(HUX_SETTINGS), Key(HUX_DOC_WINDOW_POS), platform::FormatWindowPlacement(p));
}

CDocFrame* CMainFrame::GetActiveFrame() const
{
    if (auto* p = qobject_cast<CDocFrame*>(m_pMdi->activeSubWindow()))
        return p;
    // Without a focused window (offscreen, minimised) the newest child counts.
    const QList<QMdiSubWindow*> list = m_pMdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The last entry in activation history is the most recently activated child.
    return list.isEmpty() ? nullptr : qobject_cast<CDocFrame*>(list.last());
}

QList<CDocFrame*> CMainFrame::GetFrames() const
{
    QList<CDocFrame*> out;
    // Sub-windows that are not CDocFrame objects are left out of the result.
    for (QMdiSubWindow* p : m_pMdi->subWindowList())
        if (auto* pFrame = qobject_cast<CDocFrame*>(p))
            out.append(pFrame);
    return out;
}

// ---- status bar ----

void CMainFrame::SetInterviewCount(UINT nTotal, UINT nActive, UINT nComplete)
{
    m_pCounts->setText(CHuxRules::CountsText(nTotal, nActive, nComplete));
}

QString CMainFrame::GetCountsText() const
{
    return m_pCounts->text();
}

void CMainFrame::RefreshCounts()
{
    CDocFrame* pFrame = GetActiveFrame();
    if (!pFrame)
        return;
    CWhDoc* pDoc = pFrame->GetDocument();
    // The warehouse is not read while the transfer worker writes it.
    if (pDoc->IsWorkerWriting() || (m_pApp->IsTransferRunning() && pDoc == m_pApp->GetWarehouse()))
        return;
    // Active is total minus deleted: 10 interviews with 3 deleted and 4 complete show as 10, 7 and
    // 4.
    SetInterviewCount(pDoc->GetIntCount(), pDoc->GetIntCount() - pDoc->GetDelCount(), pDoc->GetCompCount());
}

QString CMainFrame::GetCommandTip(const QString& strText)
{
    const qsizetype n = strText.indexOf(QLatin1Char('\n'));
    // Returns the text after the first line break, or an empty string when there is none:
    // "Open\nOpen a file" yields "Open a file".
    return n < 0 ? QString() : strText.mid(n + 1);
}

// ---- placement ----

bool CMainFrame::RestorePlacement()
{
    const auto placement = platform::ParseWindowPlacement(
        platform::Profile::GetString(Key(HUX_SETTINGS), Key(HUX_WINDOW_POS)));
    // When the setting does not parse, the current geometry is kept and the caller is told nothing
    // was restored.
    if (!placement)
        return false;
    // Width and height come from right minus left and bottom minus top, the same convention
    // SavePlacement writes.
    setGeometry(QRect(placement->left, placement->top, placement->right - placement->left,
        placement->bottom - placement->top));
    // A minimised window comes back normal; one that was maximised comes back so.
    if (placement->showCmd == 3 || (placement->flags & 2) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void CMainFrame::SavePlacement()
{
    platform::WindowPlacement p;
    const bool bMax = isMaximized();
    p.flags = bMax ? 2 : 0;
    // Written as 3 for maximised, 2 for minimised and 1 for normal; RestorePlacement acts only on
    // the maximised case.
    p.showCmd = bMax ? 3 : (isMinimized() ? 2 : 1);
    p.minX = p.minY = p.maxX = p.maxY = -1;
    // The normal geometry is stored so a maximised or minimised window reopens at its restored
    // size; the current geometry serves when no normal geometry is valid.
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.left = r.left();
    p.top = r.top();
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    const QString s = Key(HUX_SETTINGS);
    platform::Profile::WriteString(s, Key(HUX_WINDOW_POS), platform::FormatWindowPlacement(p));
    // isVisibleTo(this) records whether each bar is switched on, independent of whether the main
    // window itself is visible at close.
    platform::Profile::WriteInt(s, Key(HUX_STATUS_BAR), statusBar()->isVisibleTo(this) ? 1 : 0);
    platform::Profile::WriteInt(s, Key(HUX_TOOL_BAR), m_pToolBar->isVisibleTo(this) ? 1 : 0);
}

namespace {

// The local files among what is dragged.
QStringList DroppedFiles(const QMimeData* pMime)
{
    QStringList paths;
    // Anything other than a list of URLs yields an empty list, which every drag handler treats as
    // a refusal.
    if (!pMime || !pMime->hasUrls())
        return paths;
    for (const QUrl& url : pMime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    // A drag is accepted only when it carries at least one local file and the application can open
    // sources now.
    if (!DroppedFiles(e->mimeData()).isEmpty() && m_pApp->CanOpenSources())
        e->acceptProposedAction();
    else
        e->ignore();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* e)
{
    // Rechecked on every move, so a change in whether sources can be opened during the drag is
    // honoured before the drop.
    if (!DroppedFiles(e->mimeData()).isEmpty() && m_pApp->CanOpenSources())
        e->acceptProposedAction();
    else
        e->ignore();
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    const QStringList paths = DroppedFiles(e->mimeData());
    if (paths.isEmpty() || !m_pApp->CanOpenSources()) {
        e->ignore();
        return;
    }
    // Non-local URLs were already filtered out; only local paths reach the application.
    e->acceptProposedAction();
    // Brings this window forward before the sources open.
    activateWindow();
    m_pApp->OpenSources(paths);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // A worker waiting for an answer from this thread, or writing a document, must finish first.
    const QList<CDocFrame*> frames = GetFrames();
    const bool bWriting = std::any_of(
        frames.cbegin(), frames.cend(), [](CDocFrame* p) { return p->GetDocument()->IsWorkerWriting(); });
    // The transfer and writing checks come first, so the save prompt is never shown for a close
    // that would be refused anyway; a false from SaveAllModified also keeps the window open.
    if (m_pApp->IsTransferRunning() || bWriting || !m_pApp->SaveAllModified()) {
        e->ignore();
        return;
    }
    // Placement and bar settings are saved only when the close goes ahead.
    SavePlacement();
    e->accept();
}

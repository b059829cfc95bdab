// CMainFrame, the warehouse manager's main window: the "default" and "house" menu strips, the tool strip,
// the counts pane, the child windows, window placement and help.
#pragma once

#include "common/ui/VekCommandManager.h"
#include "interview/ui/VekHelp.h"
#include "platform/Types.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <map>
#include <vector>

class CDocFrame;
class CHUXApp;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

// The last document window's placement inside the client area ("Warehouse Settings").
inline constexpr char HUX_DOC_WINDOW_POS[] = "DocWindowPos";

class CMainFrame : public QMainWindow, public CVekMenuStrip, public CVekToolStrip
{
    Q_OBJECT

public:
    explicit CMainFrame(CHUXApp* pApp);
    ~CMainFrame() override;

    QMdiArea* GetMdiArea() const { return m_pMdi; }
    // A new document window takes the remembered placement (fitted into the
    // client area), else the whole client area; added before this window is
    // shown, it is placed once the client area has its size.
    void AddFrame(CDocFrame* pFrame);
    // Keeps a closing document window's placement for the next one ("DocWindowPos").
    static void RememberDocPlacement(const QRect& normal, bool bMaximized);
    CDocFrame* GetActiveFrame() const;
    QList<CDocFrame*> GetFrames() const;

    // Shows the "house" strip while a child is open, else the "default" strip.
    void ResetMenu();
    bool IsHouseMenu() const { return m_bHouse; }
    // The counts pane: "Total ... Active ... Complete ...", empty for no interviews.
    void SetInterviewCount(UINT nTotal, UINT nActive, UINT nComplete);
    QString GetCountsText() const;
    // The counts of the active list's document, unless a worker is writing it.
    void RefreshCounts();
    // The first line break of a command's text separates the tip from the prompt.
    static QString GetCommandTip(const QString& strText);
    // The action raising nID in the strip now shown (null when none).
    QAction* FindAction(UINT nID) const;
    // Runs the command-state pass now (it also runs on idle).
    void UpdateCommands();
    // Restores "WindowPos" (only when all ten numbers read); false when nothing was restored.
    bool RestorePlacement();
    void SavePlacement();
    CVekHelp& Help() { return m_help; }

    // CVekMenuStrip / CVekToolStrip: menu index = the strip's menu list (submenus included).
    void SetTopItemState(int nMenu, bool bEnabled) override;
    void SetDropItemState(int nMenu, int nItem, bool bEnabled, bool bChecked) override;
    void SetButtonState(int nButton, bool bEnabled, bool bChecked) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // Files dropped on the window open through the document templates, as Open Source
    // Data opens them.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    struct Strip
    {
        std::vector<QMenu*> menus; // top-level menus, then submenus, as registered
        std::vector<QMenu*> top;
        CVekCommandManager manager;
    };
    void BuildDefaultStrip();
    void BuildHouseStrip();
    void BuildToolStrip();
    QMenu* AddMenu(Strip& strip, const QString& strCaption, QMenu* pParent = nullptr);
    void AddItem(Strip& strip, QMenu* pMenu, const QString& strCaption, UINT nID,
        const QString& strShortcut = {}, bool bCheckable = false);
    void AddHelpMenu(Strip& strip);
    void AddKeyExchange(Strip& strip, QMenu* pParent);
    void FillRecent(QMenu* pMenu, QAction* pBefore, bool bWarehouses);
    void FillWindowMenu(QMenu* pMenu);
    void Dispatch(UINT nID);
    void PlaceFrame(CDocFrame* pFrame);

    CHUXApp* m_pApp;
    QMdiArea* m_pMdi;
    QLabel* m_pCounts;
    QToolBar* m_pToolBar = nullptr;
    Strip m_default;
    Strip m_house;
    Strip* m_pCurrent = nullptr;
    Strip* m_pBuilding = nullptr;
    std::vector<QAction*> m_buttons;
    bool m_bHouse = false;
    QAction* m_pRecentWarehouseMark = nullptr;
    QAction* m_pRecentSourceMark = nullptr;
    std::vector<QAction*> m_recentActions;
    CVekHelp m_help;
    // Document windows added while this window was hidden, placed when it shows.
    QList<QPointer<CDocFrame>> m_unplaced;
};

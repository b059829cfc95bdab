// CMainFrame, the designer's main window: both menu strips, the tool strips, the status bar, languages,
// windows, recent files, help and the command-state pass.
#pragma once

#include "common/ui/VekCommandManager.h"
#include "designer/model/VekDoc.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekShellRules.h"
#include "interview/ui/RichEdit.h"
#include "interview/ui/VekHelp.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

class CBlockRowView;
class CFindRouter;
class CKeyLockReader;
class CStatBar;
class CVekApp;
class CVekFrame;
class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;

// Private messages the main window handles, with their agreed numbers.
inline constexpr int UM_FINDBOX = 31491;
inline constexpr int UM_FINDREPEAT = 31492;
inline constexpr int UM_GOTOBOX = 31493;
inline constexpr int UM_EMPTYCLIPBOARD = 31494;
inline constexpr int UM_CLOSEIT = 31496;
inline constexpr int UM_REPLACE = 31498;
inline constexpr int UM_STYLEENABLE = 45297;
inline constexpr int UM_STYLECLEAR = 45298;

class CMainFrame : public QMainWindow, public CVekDocFrame, public CVekCmdTarget
{
    Q_OBJECT

public:
    explicit CMainFrame(CVekApp* pApp);
    ~CMainFrame() override;

    // ---- status bar ----
    void SetStatusText(const QString& strText);
    void SetStatusCounts(UINT nCurrent, UINT nCount) override;
    const QString& GetCountsText() const { return m_strCounts; }
    void InitProgress(const QString& strMessage, int nLower, int nUpper);
    void StepProgress(int nPos);
    void DoneProgress();
    CStatBar* GetStatusBar() const { return m_pStatusBar; }
    // The Caps, Num and Scroll Lock panes follow this reader at every idle pass.
    void SetKeyLockReader(std::unique_ptr<CKeyLockReader> pReader);

    // ---- languages ----
    DWORD GetLCID() override;
    void SetLanguageSelection(DWORD dwLCID) override { SetLCID(dwLCID); }
    void SetLCID(DWORD dwLCID);
    void SetLanguage(int nIndex);
    int AddLCID(DWORD dwLCID);
    void ResetLanguages();
    const std::vector<DWORD>& GetSystemLCIDs() const { return m_arrSystemLCIDs; }
    QComboBox* GetLanguageBox() const { return m_pLangBox; }

    // ---- the document side ----
    bool GetLineColorState() override { return m_flags.bShowColors; }
    FileFormatChoice AskFileFormat() override;
    void PostCommand(UINT nID) override;

    // ---- windows, menus, recent files ----
    void AddDocument(std::unique_ptr<CVekDoc> pDoc);
    // A new document window takes the remembered placement, else the whole
    // client area; a closing one leaves its placement for the next.
    void PlaceDocWindow(CVekFrame* pFrame);
    void RememberDocPlacement(const CVekFrame* pFrame);
    CVekFrame* GetActiveDocFrame() const;
    QList<CVekFrame*> GetDocFrames() const;
    CVekFrame* FindDocFrame(const QString& strPath) const;
    // Switches between the empty and the document state and rebuilds the
    // window list (pGoing: a window about to close) and, with bRecent, the
    // recent-file items.
    void ResetMenu(bool bRecent, CVekFrame* pGoing = nullptr);
    void UpdateWindowList(CVekFrame* pGoing = nullptr);
    // Ticks the window list's item of the active document window (of the
    // document whose messages are active).
    void TickActiveWindow();
    void UpdateRecentFileList();
    bool IsDocumentState() const { return m_bDocumentState; }

    // ---- commands ----
    void OnCommand(UINT nID);
    void OnUpdateCmdUI(CVekCmdUI& ui) override;
    void OnIdleUpdateCmdUI();
    // File > Print (the print dialog, then the rows on the chosen printer) and
    // Print Preview, on the printer Print Setup chose.
    void PrintRows(CBlockRowView* pView, bool bPreview);
    // Window > New Window: the active specification in a second window.
    void OnWindowNew();
    // Window > Tile Horizontal (bHorizontal) and Tile Vertical.
    void TileWindows(bool bHorizontal);
    // Alt+letter: opens the menu it names and selects its first item; false when none.
    bool OnSysKeyDown(QChar key);
    // Help on a context id: F1, Getting Help and the dialogs' help links.
    Q_INVOKABLE void OnHelp(int nContext);

    // The find, replace and go-to requests and the find dialog they share.
    CFindRouter* GetFindRouter() const { return m_pFindRouter.get(); }

    // ---- for tests ----
    QMenuBar* GetEmptyMenu() const { return m_pMenuEmpty; }
    QMenuBar* GetDocumentMenu() const { return m_pMenuDoc; }
    QMenuBar* GetActiveMenu() const;
    QToolBar* GetToolStrip() const { return m_pToolStrip; }
    QToolBar* GetElemStrip() const { return m_pElemStrip; }
    QMdiArea* GetMdiArea() const { return m_pMdi; }
    const CVekCommandManager& GetStandardManager() const { return m_cmdStandard; }
    const CVekCommandManager& GetElementManager() const { return m_cmdElement; }
    const CVekDisplayFlags& GetFlags() const { return m_flags; }
    QSize GetDefaultSize() const { return m_defaultSize; }
    bool IsPlacementRestored() const { return m_bPlacementRestored; }
    CRichEdit* GetStyleEdit() const { return m_pStyleEdit; }
    QLabel* GetCountsPane() const { return m_pCountsPane; }
    QToolButton* GetRestoreButton() const { return m_pRestoreButton; }
    QToolButton* GetCloseButton() const { return m_pCloseButton; }

    // Places the window: the stored placement when it reads whole, else the
    // default size centred on the screen.
    void InitialPlacement();
    // Writes "WindowPos" and the display flags.
    void SaveSettings();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* pWatched, QEvent* e) override;

private:
    QMenuBar* BuildMenuStrip(std::span<const VekMenu> menus, bool bDocument);
    void BuildToolStrip();
    void BuildElemStrip();
    QAction* AddMenuItem(QMenu* pMenu, const VekMenuItem& item);
    void Route(UINT nID, int route);
    void ResizeView();
    void ToggleBar(UINT nID);
    void OnColors();
    void OnStyle(UINT nID);
    void SetKeyboard();
    void SyncViewChecks();
    void UpdateLockPanes();
    QSize MeasureDefaultSize() const;
    void OnCloseIt();
    CVekFrame* WindowListFrame() const;

    // The strips as the command-state managers set them.
    class CMenuStripAdapter;
    class CToolStripAdapter;
    // The active specification window's search, as the find requests reach it.
    class CFindSide;

    CVekApp* m_pApp;
    QWidget* m_pMenuHost = nullptr;
    QMenuBar* m_pMenuEmpty = nullptr;
    QMenuBar* m_pMenuDoc = nullptr;
    QToolBar* m_pToolStrip = nullptr;
    QToolBar* m_pElemStrip = nullptr;
    QToolButton* m_pRestoreButton = nullptr;
    QToolButton* m_pCloseButton = nullptr;
    QComboBox* m_pLangBox = nullptr;
    QMdiArea* m_pMdi = nullptr;
    CStatBar* m_pStatusBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QLabel* m_pCountsPane = nullptr;
    QList<QLabel*> m_lockPanes; // Caps, Num, Scroll
    std::unique_ptr<CKeyLockReader> m_pLockReader;
    QString m_strCounts;
    CVekDisplayFlags m_flags;
    QPointer<CRichEdit> m_pStyleEdit;
    CVekHelp m_help;
    CVekCommandManager m_cmdStandard;
    CVekCommandManager m_cmdElement;
    std::unique_ptr<CMenuStripAdapter> m_pMenuAdapter;
    std::unique_ptr<CToolStripAdapter> m_pToolAdapter;
    std::unique_ptr<CToolStripAdapter> m_pElemAdapter;
    std::unique_ptr<CFindSide> m_pFindSide;
    std::unique_ptr<CFindRouter> m_pFindRouter;
    std::vector<DWORD> m_arrSystemLCIDs;
    std::vector<DWORD> m_arrLangLCIDs;
    bool m_bSettingLanguage = false;
    QMenu* m_pSelectMenu = nullptr;
    QTimer m_langTimer;
    QTimer m_idleTimer;
    bool m_bDocumentState = false;
    bool m_bClosing = false;
    QSize m_defaultSize;
    bool m_bPlacementRestored = false;
    // Per strip: the File menu and the window menu whose items are rebuilt.
    QMenu* m_pFileEmpty = nullptr;
    QMenu* m_pFileDoc = nullptr;
    QMenu* m_pWindowMenu = nullptr;
    QAction* m_pRecentEmpty = nullptr; // the place markers of the recent files
    QAction* m_pRecentDoc = nullptr;
    QAction* m_pWindowMarker = nullptr;
    QList<QAction*> m_recentActions;
    QList<QAction*> m_windowActions;
};

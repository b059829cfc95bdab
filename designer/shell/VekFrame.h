// CVekFrame, the document window of one specification: its element list, the element view of the active
// element, the current interview language and the attached validation message window.
#pragma once

#include "common/ui/VekCommandManager.h"
#include "designer/build/ErrorList.h"
#include "designer/model/VekDoc.h"
#include "designer/settings/OptionCommands.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <functional>
#include <memory>

class CBlockRowView;
class CBlockSheetView;
class CErrorFrame;
class CFindHost;
class CFindReplace;
class CMainFrame;
class CVekListView;
class QStackedWidget;

class CVekFrame : public QMdiSubWindow, public CBlockFrame
{
    Q_OBJECT

public:
    // Window > New Window shows a document in a second window: the windows share it,
    // and the last of them to close closes the document.
    CVekFrame(CMainFrame* pMainFrame, std::shared_ptr<CVekDoc> pDoc);
    ~CVekFrame() override;

    CVekDoc* GetDocument() const { return m_pDoc.get(); }
    const std::shared_ptr<CVekDoc>& GetSharedDocument() const { return m_pDoc; }
    // The other open windows of the same document.
    QList<CVekFrame*> GetSiblingFrames() const;
    // This window became the one the user works in: the document's commands act
    // through it, once page edits another window of the document holds are settled.
    void BecomeActiveWindow();
    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    CVekListView* GetListView() const { return m_pListView; }
    CBlockSheetView* GetElementView() const { return m_pElemView; }
    // Shows the document's rows again (after a change of colours or content).
    void RefreshRows();
    // The language the window shows and edits its texts in; the caption names it.
    void SetLCID(DWORD dwLCID);
    DWORD GetLCID() const { return m_dwLCID; }
    // The display font of the current language, when the document has one.
    const QFont* GetLanguageFont() const;

    // ---- views ----
    // 0xB001 list, 0xB002 form, 0xB004 sheet.
    UINT GetActiveViewType() const;
    // View List (45057): the element view is left (Yes/No when it has changes).
    bool OnViewList();
    // View Element (45059): the active row's element view.
    void OnViewData();
    // Shows characters nStart..nEnd of a record's text field (iField and iSub as the
    // search gives them, strPlain the field's plain text) selected and focused in the
    // element view's control for it, its page in front; false when the view has none.
    bool SetSelection(int iField, int nStart, int nEnd, int iSub = -1, const QString& strPlain = QString());
    void SaveScrollPosition();
    // The rectangle the window has when neither maximised nor sharing the
    // client area with its messages; invalid before it was first placed.
    QRect NormalPlacement() const;
    UINT GetScrollPosition() const { return m_nScrollBottom; }

    // CBlockFrame
    bool IsShowingMessage() const override { return false; }
    bool IsShowingElementView() const override;
    void SwitchToList() override;
    void SwitchToElementView() override;
    CBlockView* GetActiveView() override;

    // ---- the validation message window ----
    CErrorFrame* ShowErrors(const CErrorList& errors);
    void AddErrorFrame(CErrorFrame* pFrame);
    void RemoveErrorFrame();
    CErrorFrame* GetErrorFrame() const;
    // A message was chosen (bFix: Fix or Enter): its language becomes the
    // window's, its element the active row, and with bFix its element view shows.
    void ShowMessageElement(const CError& error, bool bFix);

    // Stops a running preview of the document before its window closes; the
    // preview driver installs it.
    using PreviewStopHook = std::function<void(CVekDoc*)>;
    static PreviewStopHook SetPreviewStopHook(PreviewStopHook hook);

    // ---- find and replace ----
    // The window's search state and what the search reaches of the window.
    CFindReplace* GetFinder() const { return m_pFinder.get(); }
    CFindHost* GetFindHost() const;
    // The response-card dialog: it opens on a card with a match selected, and
    // while open it takes Find Next and Replace itself (bReplace). The card
    // dialog installs these; without them a card match selects nothing.
    struct CardDialogHooks
    {
        std::function<void(
            CVekFrame* pFrame, const QString& strCard, int iCtrl, int iFirst, int iLast, int iSub)>
            open;
        std::function<bool(CVekFrame* pFrame, bool bReplace)> takes;
    };
    static CardDialogHooks SetCardDialogHooks(CardDialogHooks hooks);

    // Commands a library outside the shell handles for the document window
    // (Build > Codebook and Build > Skip Report): each returns whether it took
    // the command. The program installs them at start.
    struct CommandHooks
    {
        std::function<bool(CVekFrame* pFrame, UINT nID)> run;
        std::function<bool(CVekFrame* pFrame, CVekCmdUI& ui)> update;
    };
    static CommandHooks SetProductCommandHooks(CommandHooks hooks);
    // Commands the page library adds (Tools > Response Cards, the change-history
    // annotation): the hook runs one (bRun), or says whether it is one of its own
    // (-1: not, 0: disabled, 1: enabled).
    using CommandHook = std::function<int(CVekFrame* pFrame, UINT nID, bool bRun)>;
    static CommandHook SetCommandHook(CommandHook hook);

    // Commands routed to the document window; false when it has no handler.
    bool OnCommand(UINT nID);
    void OnUpdateCmdUI(CVekCmdUI& ui);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void NoteNormalPlacement();
    // What the option, language and global-change commands run with.
    COptionCommands::Context OptionContext();
    void ShowElementView(bool bNewInsertion);
    void ShowList();
    void RecalcLayout();
    void UpdateCaption();
    bool OnEditCommand(UINT nID);
    bool IsEditCommandEnabled(UINT nID) const;
    // The search's moves: the row becomes active through the document's own
    // move, and the element view shows what is stored for it.
    bool FindShowRow(UINT nRow);
    // Selects start..end of the field's plain text in the element view's text control of that name.
    bool SelectInControl(const QString& strName, int nStart, int nEnd, const QString& strPlain);
    // A page of another library that shows a field the element view has no named control for
    // selects the match itself ("SelectFound(int,int,int,int)"); false when no page took it.
    bool SelectInPages(int iCtrl, int iFirst, int iLast, int iSub);
    void FindSelectRow(UINT nRow, bool bShow);
    // Tools > Validate: every language, the messages beside the list.
    void OnValidate();
    // Tools > Table Categories: the table's categories window for the page that
    // edits the element's categories; bRun false only asks whether it can.
    bool OnTableCategories(bool bRun);
    // The rows File > Print and Print Preview print: the element list.
    CBlockRowView* PrintView() const;

    class CFindSide;

    CMainFrame* m_pMainFrame;
    std::shared_ptr<CVekDoc> m_pDoc;
    QStackedWidget* m_pStack = nullptr;
    CVekListView* m_pListView = nullptr;
    CBlockSheetView* m_pElemView = nullptr;
    QPointer<CErrorFrame> m_pErrorFrame;
    QRect m_placementBeforeErrors;
    QRect m_normalPlacement;
    DWORD m_dwLCID = 0;
    UINT m_nScrollBottom = 0;
    mutable std::unique_ptr<QFont> m_pLangFont;
    std::unique_ptr<CFindSide> m_pFindHost;
    std::unique_ptr<CFindReplace> m_pFinder;
};

// The generic views of a block document: the scrolling row views (CBlockRowView, CBlockListView) and the
// element views (CBlockSheetView of CBlockPage tabs, CBlockFormView of one page).
#pragma once

#include "designer/model/BlockCommit.h"
#include "designer/model/BlockDoc.h"
#include "designer/model/BlockRowMetrics.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <memory>

class CBlock;
class CBlockItems;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QTabWidget;

inline constexpr UINT VIEW_TYPE_LIST = 0xB001;

// What the pages hand to the main window: Find Next and Replace.
inline constexpr int UM_PAGE_FINDREPEAT = 31492;
inline constexpr int UM_PAGE_REPLACE = 31498;

// Command ids the views handle.
inline constexpr UINT ID_VIEW_LIST = 45057;
inline constexpr UINT ID_VIEW_DATA = 45059;
inline constexpr UINT ID_NEXT_ROW = 45061;
inline constexpr UINT ID_PREV_ROW = 45062;
inline constexpr UINT ID_INSERT_ROW = 45063;
inline constexpr UINT ID_DELETE_ROW = 45064;
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_EDIT_REDO = 57644;

// Rows drawn one under the other, scrolled by whole rows; keys and the mouse
// move the active row, Shift extends the selection from the anchor.
class CBlockRowView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CBlockRowView(QWidget* pParent = nullptr);

    virtual UINT GetRowCount() const = 0;
    virtual UINT GetActiveRow() const = 0;
    virtual UINT GetFirstSelectedRow() const { return GetActiveRow(); }
    virtual UINT GetLastSelectedRow() const { return GetActiveRow(); }
    // Moves the active row (bExtend: the selection grows from the anchor).
    virtual void ChangeSelectionToRow(UINT nRow, bool bExtend) = 0;
    // Enter or a double click on the active row.
    virtual void OnSelected() { emit rowSelected(); }
    // The text of a row; past the last row a row height allows, 23346.
    virtual QString GetRowText(UINT nRow) const = 0;
    QString GetDisplayText(UINT nRow) const;
    virtual int GetRowIndent(UINT nRow) const
    {
        (void)nRow;
        return 0;
    }
    // The text colour of a row (selected rows lie on the highlight colour).
    virtual QColor GetRowTextColor(UINT nRow, bool bSelected) const;
    virtual void OnDrawRowIcon(QPainter& painter, const QRect& rect, UINT nRow)
    {
        (void)painter;
        (void)rect;
        (void)nRow;
    }
    // Width and height of a row in pixels of the view's font.
    virtual QSize GetRowWidthHeight() const;
    UINT GetRowsPerPage() const;
    UINT GetBottomRow() const;
    void SetBottomRow(UINT nRow);
    // Scrolls the active row into view and repaints.
    void UpdateRows();

    // Prints every row under a header line, with "Page %u" under a rule at the foot.
    virtual QString GetPrintHeader() const { return QString(); }
    virtual bool Print(QPrinter* pPrinter);

signals:
    void rowSelected();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void UpdateScrollSizes();
    int RowAt(int y) const;
    void DrawRow(QPainter& painter, const QRect& rect, UINT nRow, bool bSelected, bool bPrinting);
};

// The row list of a block document.
class CBlockListView : public CBlockRowView, public CBlockView
{
    Q_OBJECT

public:
    CBlockListView(CBlockDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent = nullptr);
    ~CBlockListView() override;

    CBlockDoc* GetDocument() const { return m_pDoc; }

    UINT GetRowCount() const override { return m_pDoc->GetRowCount(); }
    UINT GetActiveRow() const override { return m_pDoc->GetActiveRowIndex(); }
    UINT GetFirstSelectedRow() const override;
    UINT GetLastSelectedRow() const override;
    void ChangeSelectionToRow(UINT nRow, bool bExtend) override;
    QString GetRowText(UINT nRow) const override { return m_pDoc->GetTitle(nRow); }
    int GetRowIndent(UINT nRow) const override { return m_pDoc->GetIndent(nRow); }
    // The document's normal and highlight text colours of the row.
    QColor GetRowTextColor(UINT nRow, bool bSelected) const override;
    QString GetPrintHeader() const override { return m_pDoc->GetPathName(); }

    // CBlockView
    UINT GetViewType() const override { return VIEW_TYPE_LIST; }
    void OnUpdate(CBlockView* pSender, const CBlockHint* pHint) override;
    CBlockFrame* GetFrame() override { return m_pFrame; }

    // The kind of a new element (0: cancelled).
    virtual UINT GetNewType() { return 0; }
    // The row commands; false when not handled here.
    virtual bool OnCommand(UINT nID);
    // Enabled state of a row command; false when not a row command.
    virtual bool IsCommandEnabled(UINT nID, bool& bEnabled);

signals:
    // A new element's placeholder row is active: its element view opens.
    void rowInserted();

protected:
    CBlockDoc* m_pDoc;
    CBlockFrame* m_pFrame;
};

// A page of an element view: it moves its part of the record to its controls
// and back.
class CBlockPage : public QWidget
{
    Q_OBJECT

public:
    CBlockPage(UINT nID, const QString& strCaption, QWidget* pParent = nullptr);

    virtual void SetItems(CBlockItems* pItems) { m_pItems = pItems; }
    CBlockItems* GetItems() const { return m_pItems; }
    // bSave false: record to controls; true: controls to record, false when a
    // value is refused (the page keeps the focus on it).
    virtual bool DoItemExchange(bool bSave)
    {
        (void)bSave;
        return true;
    }
    UINT GetID() const { return m_nID; }
    QString GetCaption() const { return m_strCaption; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool b = true) { m_bModified = b; }

protected:
    UINT m_nID;
    QString m_strCaption;
    CBlockItems* m_pItems = nullptr;
    bool m_bModified = false;
};

// A page that keeps the index of its own inner tab.
class CBlockPageExtra : public CBlockPage
{
    Q_OBJECT

public:
    using CBlockPage::CBlockPage;
    int GetTabState() const { return m_nTab; }
    void SetTabState(int n) { m_nTab = n; }

private:
    int m_nTab = 0;
};

// An element view: the active row's record edited through pages on tabs, with
// OK (store silently) and Cancel.
class CBlockSheetView : public QWidget, public CBlockView, public CBlockCommitView
{
    Q_OBJECT

public:
    CBlockSheetView(CBlockDoc* pDoc, CBlockFrame* pFrame, UINT nKind, QWidget* pParent = nullptr);
    ~CBlockSheetView() override;

    CBlockDoc* GetDocument() const { return m_pDoc; }
    UINT GetKind() const { return m_nKind; }
    virtual QString GetSheetTitle() const { return QString(); }
    void SetSheetTitle();

    // ---- pages ----
    void AddPage(CBlockPage* pPage);
    void InsertPage(int nIndex, CBlockPage* pPage);
    void RemovePage(CBlockPage* pPage);
    void SetActivePage(int nIndex);
    int GetActivePage() const;
    void DeletePages();
    int GetPageCount() const;
    CBlockPage* GetPage(int nIndex) const;
    int GetPageIndex(CBlockPage* pPage) const;
    CBlockItems* GetItems() const { return m_pItems.get(); }
    bool IsLoaded() const { return m_bLoaded; }

    // Reads the active row (a new insertion starts from the record's defaults).
    virtual void LoadActiveRow(bool bNewInsertion);
    // block -> record -> pages; false when the record does not parse.
    virtual bool ParseData(CBlock* pBlock);
    virtual bool DidUserModifyData() const;
    // Cancel: a new insertion is undone; other views re-read a changed row.
    virtual void OnCancel();
    virtual void OnOK();
    // Stores, asks or refuses as CBlockCommit decides.
    bool MaybeCommitDirtyBlock(bool bAsk, bool bAllowCancel);

    // CBlockView
    UINT GetViewType() const override { return VIEW_TYPE_ELEMENT; }
    void OnUpdate(CBlockView* pSender, const CBlockHint* pHint) override;
    bool HasUncommittedChanges() override;
    bool CommitChanges(bool bYesNoOnly) override;
    CBlockFrame* GetFrame() override { return m_pFrame; }

    // CBlockCommitView
    bool UpdateData() override;
    bool PackData(CBlock* pBlock) override;
    QString GetRowTitle() override;
    bool IsNewInsertion() const override { return m_bNewInsertion; }
    void OnStored() override;
    void OnInsertDropped() override;
    void OnRefused() override;
    // The frame lets the view go: it no longer reaches the document.
    void Detach();
    // The row and document state the view last read.
    UINT GetLoadedRow() const { return m_nLoadedRow; }

signals:
    // OK or Cancel finished the edit: the frame goes back to the list.
    void editDone();

protected:
    // F3 repeats the search and Shift+F3 replaces: both belong to the main window.
    void keyPressEvent(QKeyEvent* e) override;
    // The pages the view shows for its record (called after the record is made).
    virtual void BuildPages() { }
    void ExchangeToPages();

private:
    // Leaving a page stores it (a refused value keeps its tab in front) and
    // the page brought forward reloads, so that it shows what the others changed.
    void OnPageChanged(int nIndex);
    void NotePageShown();

protected:
    CBlockDoc* m_pDoc;
    CBlockFrame* m_pFrame;
    UINT m_nKind;
    std::unique_ptr<CBlockItems> m_pItems;
    QLabel* m_pTitle = nullptr;
    QTabWidget* m_pTabs = nullptr;
    QPushButton* m_pOK = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bNewInsertion = false;
    bool m_bLoaded = false;
    bool m_bDetached = false;
    UINT m_nLoadedRow = 0xFFFFFFFF;
    UINT m_nLoadedCounter = 0;
    QPointer<CBlockPage> m_pShownPage; // the page in front, as the user left it
    bool m_bPagesChanging = false; // tabs added, removed or put back by the view itself
};

// An element view of one page, shown without tabs.
class CBlockFormView : public CBlockSheetView
{
    Q_OBJECT

public:
    CBlockFormView(CBlockDoc* pDoc, CBlockFrame* pFrame, UINT nKind, QWidget* pParent = nullptr);
    UINT GetViewType() const override { return VIEW_TYPE_FORM; }
};

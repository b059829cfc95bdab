// The specification's element views and list: the kind -> view table, the response type -> pages table,
// CVekSheetView, CDataView with its page swapping, the marker and comment forms, and CVekListView.
#pragma once

#include "designer/shell/BlockViews.h"

#include <QStringList>

#include <functional>
#include <span>

class CVekDoc;
class QMenu;

// One row of the kind -> view table.
struct VekViewKind
{
    UINT nKind;
    const char* pszViewClass;
    UINT nViewType; // VIEW_TYPE_FORM or VIEW_TYPE_ELEMENT
    UINT nTitleId; // 0: none
    std::vector<const char*>
        pages; // page classes in tab order; a data view's response pages follow the first
};

// The response and test page of a response type.
struct VekRespPages
{
    const char* pszResp;
    const char* pszTest;
};

class CVekViewTable
{
public:
    static std::span<const VekViewKind> Kinds();
    // The row of a kind; null for the end row and unknown kinds (the list).
    static const VekViewKind* Find(UINT nKind);
    // The pages of a response type; a card's pages follow its card kind.
    static VekRespPages RespPages(int iRespType, int iCardKind);

    // Makes a page by its class name; the element pages install theirs, tests a
    // fake. Without one, a page that shows nothing and changes nothing stands in.
    using PageMaker = std::function<CBlockPage*(const QString& strClass, QWidget* pParent)>;
    static PageMaker SetPageMaker(PageMaker maker);
    static CBlockPage* MakePage(const QString& strClass, QWidget* pParent);
};

// A sheet element view of the specification: its pages follow the table.
class CVekSheetView : public CBlockSheetView
{
    Q_OBJECT

public:
    CVekSheetView(CVekDoc* pDoc, CBlockFrame* pFrame, const VekViewKind& kind, QWidget* pParent = nullptr);
    // The language the pages edit.
    DWORD GetLCID() const { return m_dwLCID; }
    void SetLCID(DWORD dwLCID) { m_dwLCID = dwLCID; }
    QString GetSheetTitle() const override;
    const VekViewKind& GetKindRow() const { return m_kind; }
    QStringList GetPageClasses() const;

protected:
    void BuildPages() override;

    CVekDoc* m_pVekDoc;
    const VekViewKind& m_kind;
    DWORD m_dwLCID = 0;
};

// The data element view: its response and test pages follow the response type.
class CDataView : public CVekSheetView
{
    Q_OBJECT

public:
    CDataView(CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent = nullptr);
    QString GetSheetTitle() const override;
    // The response type changed on the data page: the old response and test
    // pages give way to the new type's, in their places.
    void ChangeRespType(int iRespType);
    // The card changed (its kind decides the pages).
    void ChangeCard(const QString& strCard, int iCardKind);

protected:
    void BuildPages() override;
    void CheckResponsePage();

private:
    CBlockPage* m_pRespPage = nullptr;
    CBlockPage* m_pTestPage = nullptr;
};

class CFormMarker : public CBlockFormView
{
    Q_OBJECT

public:
    CFormMarker(CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent = nullptr);

protected:
    void BuildPages() override;
};

class CFormComment : public CBlockFormView
{
    Q_OBJECT

public:
    CFormComment(CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent = nullptr);

protected:
    void BuildPages() override;
};

// The element view for a kind (null: the list shows).
CBlockSheetView* MakeElementView(UINT nKind, CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent);

inline constexpr UINT ID_RUN_PREVIEW = 32915;
inline constexpr UINT ID_PROPERTIES = ID_VIEW_DATA;
inline constexpr int HELP_ELEMENT_BASE = 0x20000;

// The specification's element list.
class CVekListView : public CBlockListView
{
    Q_OBJECT

public:
    CVekListView(CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent = nullptr);

    // The new-element dialog fills this; without it Insert does nothing.
    using NewTypeHook = std::function<UINT()>;
    static NewTypeHook SetNewTypeHook(NewTypeHook hook);
    UINT GetNewType() override;
    // An element button: inserts that kind at the active row.
    bool InsertKind(UINT nKind);

    bool OnCommand(UINT nID) override;
    bool IsCommandEnabled(UINT nID, bool& bEnabled) override;
    void OnUpdate(CBlockView* pSender, const CBlockHint* pHint) override;
    void OnDrawRowIcon(QPainter& painter, const QRect& rect, UINT nRow) override;

    // Menu 133 for the active row (the caller owns it).
    QMenu* BuildContextMenu();
    // The help id of a row: 0x20000 + its kind.
    int HelpId(UINT nRow) const;
    // Shows the rows in the specification's font for list views.
    void ApplyListFont();

    // Copies the selected rows, then the cards they answer with.
    bool CopyRows();
    // Pastes the rows, then their cards.
    bool PasteRows();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CVekDoc* m_pVekDoc;
};

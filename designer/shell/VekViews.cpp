// The specification's element views, built from the kind and response-type tables, and its element list.
#include "designer/shell/VekViews.h"

#include "designer/model/BlockDocClipboard.h"
#include "designer/model/CardClipboard.h"
#include "designer/model/ElementRecords.h"
#include "designer/model/VekDoc.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekStrings.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace {

// The kind -> view table is a function-local static, so it is built on first use and its rows keep
// fixed addresses for the rest of the program; CVekSheetView keeps a reference to its row, which
// stays valid for that reason. Each row gives the kind, the view's object name, the view type, the
// string id of the sheet title (0 for none) and the page classes in tab order.
const std::vector<VekViewKind>& KindTable()
{
    static const std::vector<VekViewKind> kinds = {
        { ITEM_DATA, "CDataView", VIEW_TYPE_ELEMENT, 22,
            { "CPageData", "CPageProbe", "CPageImage", "CPageAppl", "CPageStyle", "CPageCalc", "CPageSkipped",
                "CPageMemo" } },
        { ITEM_INFO, "CInfoView", VIEW_TYPE_ELEMENT, 23,
            { "CPageInfo", "CPageImage", "CPageAppl", "CPageMemo" } },
        { ITEM_SKIP, "CSkipView", VIEW_TYPE_ELEMENT, 24, { "CPageSkip", "CPageMemo" } },
        { ITEM_EDIT, "CEditSView", VIEW_TYPE_ELEMENT, 25,
            { "CPageEdit", "CPageEditLaunch", "CPageFormNotes" } },
        { ITEM_MARKER, "CFormMarker", VIEW_TYPE_FORM, 0, { "CPageMarker" } },
        { ITEM_SECTION, "CSectView", VIEW_TYPE_ELEMENT, 27, { "CPageSect", "CPageAppl", "CPageMemo" } },
        { ITEM_FORMAT, "CFormFormat", VIEW_TYPE_ELEMENT, 29,
            { "CPageFormat", "CPageFormShape", "CPageFormColor", "CPageFormNotes" } },
        { ITEM_TABLE, "CTableView", VIEW_TYPE_ELEMENT, 28, { "CPageTable", "CPageAppl", "CPageMemo" } },
        { ITEM_AUTO, "CAutoView", VIEW_TYPE_ELEMENT, 26, { "CPageAuto", "CPageMemo" } },
        { ITEM_COMMENT, "CFormComment", VIEW_TYPE_FORM, 0, { "CPageComment" } },
        { ITEM_REPORT, "CReportView", VIEW_TYPE_ELEMENT, 3079,
            { "CPageReport", "CPageRepDetails", "CPageRepFonts", "CPageAppl", "CPageMemo" } },
    };
    return kinds;
}

// Indexed directly by response type, so the rows must stay in the order of the RT_ values and
// number RT_COUNT; RespPages checks the range before indexing.
constexpr VekRespPages kRespPages[RT_COUNT] = {
    { "CPageRespYesNo", "CPageTestYesNo" },
    { "CPageRespGender", "CPageTestGender" },
    { nullptr, nullptr }, // a card: by its kind
    { "CPageRespPickOne", "CPageTestPickOne" },
    { "CPageRespCheck", "CPageTestCheck" },
    { "CPageRespDate", "CPageTestDate" },
    { "CPageRespTime", "CPageTestTime" },
    { "CPageRespSpan", "CPageTestSpan" },
    { "CPageRespMoney", "CPageTestMoney" },
    { "CPageRespNumber", "CPageTestNumber" },
    { "CPageRespScale", "CPageTestScale" },
    { "CPageRespText", "CPageTestText" },
    { "CPageRespPattern", "CPageTestPattern" },
    { "CPageRespRank", "CPageTestRank" },
};

// The installed page maker lives in a function-local static shared by every view; an empty
// function means no maker is installed.
CVekViewTable::PageMaker& Maker()
{
    static CVekViewTable::PageMaker maker;
    return maker;
}

// Holds the new-element hook shared by all list views; an empty function means GetNewType answers
// 0.
CVekListView::NewTypeHook& NewTypeHookRef()
{
    static CVekListView::NewTypeHook hook;
    return hook;
}

} // namespace

// ---- tables ----

std::span<const VekViewKind> CVekViewTable::Kinds()
{
    return KindTable();
}

const VekViewKind* CVekViewTable::Find(UINT nKind)
{
    // A linear search over the table; the first row with a matching kind wins, and kinds with no
    // row give null.
    for (const VekViewKind& k : KindTable()) {
        if (k.nKind == nKind)
            return &k;
    }
    return nullptr;
}

VekRespPages CVekViewTable::RespPages(int iRespType, int iCardKind)
{
    // A card is resolved by its card kind before the range check: RT_CARD with CARD_SCALE gives
    // the scale pages, and any card kind other than check, scale or rank falls back to the
    // pick-one pages.
    if (iRespType == RT_CARD) {
        switch (iCardKind) {
        case CARD_CHECK:
            return kRespPages[RT_CHECK];
        case CARD_SCALE:
            return kRespPages[RT_SCALE];
        case CARD_RANK:
            return kRespPages[RT_RANK];
        default:
            return kRespPages[RT_PICKONE];
        }
    }
    // A response type outside 0..RT_COUNT-1 gets the yes/no pages instead of reading past the
    // array.
    if (iRespType < 0 || iRespType >= RT_COUNT)
        return kRespPages[RT_YESNO];
    return kRespPages[iRespType];
}

CVekViewTable::PageMaker CVekViewTable::SetPageMaker(PageMaker maker)
{
    // Hands back the maker that was installed before, so a caller can put it back later the way
    // BuildMenuTest's TearDown does.
    PageMaker previous = std::move(Maker());
    Maker() = std::move(maker);
    return previous;
}

CBlockPage* CVekViewTable::MakePage(const QString& strClass, QWidget* pParent)
{
    // When there is no maker, or the maker returns null for this class, the fallback below is
    // used.
    CBlockPage* pPage = Maker() ? Maker()(strClass, pParent) : nullptr;
    if (!pPage) {
        // The fallback caption drops the "CPage" prefix, so "CPageMemo" becomes "Memo"; any other
        // name is used unchanged.
        QString strCaption = strClass;
        if (strCaption.startsWith(QStringLiteral("CPage")))
            strCaption = strCaption.mid(5);
        pPage = new CBlockPage(0, strCaption, pParent);
    }
    // Every page is named after its class, whichever path made it; GetPageClasses and
    // CDataView::CheckResponsePage compare against this name.
    pPage->setObjectName(strClass);
    return pPage;
}

CBlockSheetView* MakeElementView(UINT nKind, CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent)
{
    // A kind with no row in the table gets no view, and the caller shows the list instead.
    const VekViewKind* pKind = CVekViewTable::Find(nKind);
    if (!pKind)
        return nullptr;
    // Data, marker and comment have their own classes; every other kind in the table gets the
    // generic sheet view driven by its row.
    switch (nKind) {
    case ITEM_DATA:
        return new CDataView(pDoc, pFrame, pParent);
    case ITEM_MARKER:
        return new CFormMarker(pDoc, pFrame, pParent);
    case ITEM_COMMENT:
        return new CFormComment(pDoc, pFrame, pParent);
    default:
        return new CVekSheetView(pDoc, pFrame, *pKind, pParent);
    }
}

// ---- CVekSheetView ----

CVekSheetView::CVekSheetView(CVekDoc* pDoc, CBlockFrame* pFrame, const VekViewKind& kind, QWidget* pParent)
    : CBlockSheetView(pDoc, pFrame, kind.nKind, pParent)
    , m_pVekDoc(pDoc)
    , m_kind(kind)
{
    setObjectName(QString::fromLatin1(kind.pszViewClass));
    // The language is taken from the document once, at construction; after that only SetLCID
    // changes it.
    m_dwLCID = pDoc->GetLCID();
}

QString CVekSheetView::GetSheetTitle() const
{
    // A title id of 0 gives an empty title rather than a string lookup.
    return m_kind.nTitleId ? vekstr::Get(m_kind.nTitleId) : QString();
}

QStringList CVekSheetView::GetPageClasses() const
{
    QStringList classes;
    // Reads the pages' object names in their current order, so any swap made by CDataView shows up
    // here.
    for (int i = 0; i < GetPageCount(); ++i)
        classes.append(GetPage(i)->objectName());
    return classes;
}

void CVekSheetView::BuildPages()
{
    for (const char* pszPage : m_kind.pages)
        AddPage(CVekViewTable::MakePage(QString::fromLatin1(pszPage), this));
}

// ---- CDataView ----

CDataView::CDataView(CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent)
    : CVekSheetView(pDoc, pFrame, *CVekViewTable::Find(ITEM_DATA), pParent)
{
}

// Uses the same id as the data row's nTitleId, fixed here and not read from the table.
QString CDataView::GetSheetTitle() const
{
    return vekstr::Get(22);
}

void CDataView::BuildPages()
{
    // The pointers are cleared before the base class rebuilds the pages, so CheckResponsePage
    // treats the sheet as having no response pages and inserts the new ones at index 1, right
    // after the first page, instead of comparing against pages that were already replaced.
    m_pRespPage = nullptr;
    m_pTestPage = nullptr;
    CVekSheetView::BuildPages();
    CheckResponsePage();
}

void CDataView::CheckResponsePage()
{
    DataResponse response;
    // If the items hold no data response, the sheet keeps whatever response pages it has.
    if (!GetDataResponse(GetItems(), response))
        return;
    const VekRespPages pages = CVekViewTable::RespPages(response.iRespType, response.iCardKind);
    int nAt = 1;
    if (m_pRespPage) {
        // If both current pages already carry the class names the response type asks for, nothing
        // is rebuilt.
        if (m_pRespPage->objectName() == QLatin1String(pages.pszResp) && m_pTestPage
            && m_pTestPage->objectName() == QLatin1String(pages.pszTest))
            return;
        // The new pages go where the old response page was, so the tab order of the other pages
        // does not change.
        nAt = GetPageIndex(m_pRespPage);
        RemovePage(m_pRespPage);
        if (m_pTestPage)
            RemovePage(m_pTestPage);
    }
    // The test page is always placed right after the response page.
    m_pRespPage = CVekViewTable::MakePage(QString::fromLatin1(pages.pszResp), this);
    m_pTestPage = CVekViewTable::MakePage(QString::fromLatin1(pages.pszTest), this);
    InsertPage(nAt, m_pRespPage);
    InsertPage(nAt + 1, m_pTestPage);
    // The pages just inserted are given DoItemExchange(false) here, since they were created after
    // the rest of the sheet was built.
    m_pRespPage->DoItemExchange(false);
    m_pTestPage->DoItemExchange(false);
}

void CDataView::ChangeRespType(int iRespType)
{
    DataResponse response;
    if (!GetDataResponse(GetItems(), response))
        return;
    // The new type is written to the items first, because CheckResponsePage reads the response
    // back from them to choose the pages.
    response.iRespType = iRespType;
    SetDataResponse(GetItems(), response);
    CheckResponsePage();
    SetSheetTitle();
}

void CDataView::ChangeCard(const QString& strCard, int iCardKind)
{
    DataResponse response;
    if (!GetDataResponse(GetItems(), response))
        return;
    // Both the card name and its kind are stored; only the kind affects which pages appear,
    // through RespPages.
    response.strCard = strCard;
    response.iCardKind = iCardKind;
    SetDataResponse(GetItems(), response);
    CheckResponsePage();
    SetSheetTitle();
}

// ---- forms ----

CFormMarker::CFormMarker(CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent)
    : CBlockFormView(pDoc, pFrame, ITEM_MARKER, pParent)
{
    setObjectName(QStringLiteral("CFormMarker"));
}

void CFormMarker::BuildPages()
{
    // A marker form has this one page only; it does not consult the table's page list.
    AddPage(CVekViewTable::MakePage(QStringLiteral("CPageMarker"), this));
}

CFormComment::CFormComment(CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent)
    : CBlockFormView(pDoc, pFrame, ITEM_COMMENT, pParent)
{
    setObjectName(QStringLiteral("CFormComment"));
}

void CFormComment::BuildPages()
{
    // The comment form has this one page only, the same way.
    AddPage(CVekViewTable::MakePage(QStringLiteral("CPageComment"), this));
}

// ---- CVekListView ----

CVekListView::CVekListView(CVekDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent)
    : CBlockListView(pDoc, pFrame, pParent)
    , m_pVekDoc(pDoc)
{
    setObjectName(QStringLiteral("rows"));
    // The help context follows the kind of the active row; OnUpdate refreshes it.
    setProperty("helpContext", HelpId(pDoc->GetActiveRowIndex()));
    ApplyListFont();
}

void CVekListView::ApplyListFont()
{
    // The specification's font for list views (Options > Fonts), at its half-point size; what it leaves
    // unset stays as the program's own font has it.
    const CRichFontInfo& info = m_pVekDoc->GetDefaultFont();
    QFont listFont = QApplication::font(this);
    if (!info.m_strName.isEmpty())
        listFont.setFamily(info.m_strName);
    if (info.m_lSize > 0)
        listFont.setPointSizeF(info.m_lSize / 2.0);
    // When nothing changed, the early return skips setting the font and UpdateRows on each
    // OnUpdate.
    if (listFont == font())
        return;
    setFont(listFont);
    UpdateRows();
}

CVekListView::NewTypeHook CVekListView::SetNewTypeHook(NewTypeHook hook)
{
    // Hands back the previous hook so a caller can restore it later.
    NewTypeHook previous = std::move(NewTypeHookRef());
    NewTypeHookRef() = std::move(hook);
    return previous;
}

UINT CVekListView::GetNewType()
{
    return NewTypeHookRef() ? NewTypeHookRef()() : 0;
}

bool CVekListView::InsertKind(UINT nKind)
{
    // Inserting needs a single selection and a kind that has a row in the table; a failed insert
    // in the document leaves the rows as they were and returns false.
    if (!m_pDoc->IsSingleSel() || !CVekViewTable::Find(nKind) || !m_pDoc->InsertAtActive(nKind))
        return false;
    UpdateRows();
    emit rowInserted();
    return true;
}

int CVekListView::HelpId(UINT nRow) const
{
    // For example, a row of type 3 gives 0x20003.
    return HELP_ELEMENT_BASE + static_cast<int>(m_pDoc->GetType(nRow));
}

void CVekListView::OnUpdate(CBlockView* pSender, const CBlockHint* pHint)
{
    // The font is applied before the base update, so rows the base redraws already use it.
    ApplyListFont();
    CBlockListView::OnUpdate(pSender, pHint);
    // Recomputed after the base update, because the update can move the active row.
    setProperty("helpContext", HelpId(m_pDoc->GetActiveRowIndex()));
}

void CVekListView::OnDrawRowIcon(QPainter& painter, const QRect& rect, UINT nRow)
{
    const UINT nType = m_pDoc->GetType(nRow);
    // A row of type 0 gets no icon.
    if (nType == 0)
        return;
    const DWORD c = CVekDoc::GetColorForType(nType);
    // Apart from the SYSCOLOR_FLAG case, the low byte is red, the next byte green and the third
    // byte blue: 0x00FF8000 gives red 0, green 0x80 and blue 0xFF. Flagged values use the
    // palette's text colour.
    const QColor color = (c & SYSCOLOR_FLAG) ? palette().color(QPalette::Text)
                                             : QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    painter.save();
    painter.setPen(color);
    // The rectangle is shrunk by one pixel on the right and bottom so the outline is drawn inside
    // rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.drawText(rect, Qt::AlignCenter, QString::number(nType));
    painter.restore();
}

bool CVekListView::CopyRows()
{
    // The main window is told to empty the clipboard synchronously, through sendEvent, before the
    // document's copy runs.
    if (QWidget* pMain = CWindowMessage::MainWindowFor(this)) {
        CWindowMessage message(UM_EMPTYCLIPBOARD);
        QCoreApplication::sendEvent(pMain, &message);
    }
    if (!m_pDoc->DoCopy())
        return false;
    std::vector<QByteArray> cards;
    // The selection's first and last rows can be in either order, so min and max give an ascending
    // range for Collect.
    const UINT nFirst = std::min(m_pDoc->GetFirstSelectedRow(), m_pDoc->GetLastSelectedRow());
    const UINT nLast = std::max(m_pDoc->GetFirstSelectedRow(), m_pDoc->GetLastSelectedRow());
    if (!CCardClipboard::Collect(*m_pVekDoc, nFirst, nLast, cards))
        return false;
    // When the rows have no cards, the copy still succeeds and the clipboard is left as the row
    // copy set it.
    return cards.empty() || CCardClipboard::AddToClipboard(cards);
}

bool CVekListView::PasteRows()
{
    // Cards are pasted only after the rows were pasted and the list refreshed; the result is that
    // of the card paste.
    if (!m_pDoc->DoPaste())
        return false;
    UpdateRows();
    return CCardClipboard::Paste(*m_pVekDoc, BlockClipboard().GetMimeData());
}

bool CVekListView::OnCommand(UINT nID)
{
    switch (nID) {
    case ID_EDIT_COPY:
        CopyRows();
        return true;
    case ID_EDIT_CUT:
        // Rows are deleted only when the copy succeeded, so a failed cut leaves the document
        // unchanged.
        if (CopyRows())
            m_pDoc->DeleteActiveSelection();
        UpdateRows();
        return true;
    case ID_EDIT_PASTE:
        PasteRows();
        UpdateRows();
        return true;
    default:
        if (nID >= ID_ELEMENT_FIRST && nID <= ID_ELEMENT_LAST) {
            // The element ids map to kinds starting at 1: ID_ELEMENT_FIRST gives kind 1 and
            // ID_ELEMENT_FIRST + 2 gives kind 3. The command counts as handled even when the
            // insert is refused.
            InsertKind(nID - (ID_ELEMENT_FIRST - 1));
            return true;
        }
        return CBlockListView::OnCommand(nID);
    }
}

bool CVekListView::IsCommandEnabled(UINT nID, bool& bEnabled)
{
    if (nID >= ID_ELEMENT_FIRST && nID <= ID_ELEMENT_LAST) {
        // Element commands are enabled only with a single selection; returning true tells the
        // caller the state was decided here.
        bEnabled = m_pDoc->IsSingleSel();
        return true;
    }
    return CBlockListView::IsCommandEnabled(nID, bEnabled);
}

QMenu* CVekListView::BuildContextMenu()
{
    auto* pMenu = new QMenu(this);
    // The menu is named with its resource number.
    pMenu->setObjectName(QStringLiteral("133"));
    struct Item
    {
        const char* pszText;
        UINT nID;
    };
    const Item items[] = { { "Cu&t", ID_EDIT_CUT }, { "&Copy", ID_EDIT_COPY }, { "&Paste", ID_EDIT_PASTE },
        { "Properties", ID_PROPERTIES } };
    for (const Item& item : items) {
        QAction* pAction = pMenu->addAction(QString::fromLatin1(item.pszText));
        pAction->setData(item.nID);
        // Starts as enabled, so an item whose state IsCommandEnabled does not set stays enabled.
        bool bEnabled = true;
        if (item.nID == ID_PROPERTIES)
            bEnabled = m_pDoc->IsSingleSel() && m_pDoc->GetType(m_pDoc->GetActiveRowIndex()) != 0;
        else
            IsCommandEnabled(item.nID, bEnabled);
        pAction->setEnabled(bEnabled);
        const UINT nID = item.nID;
        // nID is captured by value because item is a loop variable.
        connect(pAction, &QAction::triggered, this, [this, nID] {
            if (nID == ID_PROPERTIES) {
                if (m_pFrame)
                    m_pFrame->SwitchToElementView();
            } else {
                OnCommand(nID);
            }
        });
    }
    return pMenu;
}

void CVekListView::contextMenuEvent(QContextMenuEvent* e)
{
    QPoint at = e->globalPos();
    if (e->reason() == QContextMenuEvent::Keyboard) {
        // Shift+F10 and the menu key open it at the active row.
        const UINT nTop = static_cast<UINT>(std::max(0, RowAt(0)));
        // The min keeps the offset from going negative when the active row is above the top. For
        // example, with top row 10, active row 13 and a row height of 20, y is 60 and the menu
        // opens at (20, 70) in viewport coordinates.
        const int y = static_cast<int>(GetActiveRow() - std::min(GetActiveRow(), nTop))
            * GetRowWidthHeight().height();
        at = viewport()->mapToGlobal(
            QPoint(GetRowWidthHeight().height(), y + GetRowWidthHeight().height() / 2));
    } else {
        // A right-click on a row outside the selection moves the selection to that row; a click
        // inside the selection keeps it, so the menu acts on every selected row.
        const int nRow = RowAt(e->pos().y());
        if (nRow >= 0 && static_cast<UINT>(nRow) < GetRowCount()
            && !(m_pDoc->GetFirstSelectedRow() <= static_cast<UINT>(nRow)
                && static_cast<UINT>(nRow) <= m_pDoc->GetLastSelectedRow()))
            ChangeSelectionToRow(static_cast<UINT>(nRow), false);
    }
    QMenu* pMenu = BuildContextMenu();
    // Qt deletes the menu once it closes, which frees the menu BuildContextMenu handed to this
    // caller.
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(at);
}

void CVekListView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        if (QWidget* pMain = CWindowMessage::MainWindowFor(this))
            QCoreApplication::postEvent(pMain, CWindowMessage::Command(ID_RUN_PREVIEW));
        return;
    }
    CBlockListView::keyPressEvent(e);
}

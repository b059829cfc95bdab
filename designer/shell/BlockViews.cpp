// The generic row and element views of a block document.
#include "designer/shell/BlockViews.h"

#include "common/Block.h"
#include "common/BlockItems.h"
#include "designer/model/ElementRecords.h"
#include "designer/settings/PageScroll.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A document colour: a system colour by its index (top bit set) or a COLORREF 0x00BBGGRR.
QColor ResolveColor(DWORD dwColor, const QPalette& palette)
{
    // Flagged values are tested before the COLORREF split. Any flagged index other than the three
    // named here falls back to the palette's text colour.
    if (dwColor & SYSCOLOR_FLAG) {
        switch (dwColor) {
        case SYSCOLOR_HIGHLIGHT:
            return palette.color(QPalette::Highlight);
        case SYSCOLOR_HIGHLIGHTTEXT:
            return palette.color(QPalette::HighlightedText);
        case SYSCOLOR_WINDOW:
            return palette.color(QPalette::Base);
        default:
            return palette.color(QPalette::Text);
        }
    }
    // Red is the low byte. For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The
    // top byte is dropped; flagged values have already returned above.
    return QColor(dwColor & 0xFF, (dwColor >> 8) & 0xFF, (dwColor >> 16) & 0xFF);
}

} // namespace

// ---- CBlockRowView ----

CBlockRowView::CBlockRowView(QWidget* pParent)
    : QAbstractScrollArea(pParent)
{
    // Called before any BlockViewString lookup this view makes, such as the over-limit row text
    // and the print footer.
    RegisterBlockViewStrings();
    setFocusPolicy(Qt::StrongFocus);
    // The scroll bar's value counts rows, not pixels, so one step is one row. RowAt, paintEvent,
    // GetBottomRow and SetBottomRow all rely on this.
    verticalScrollBar()->setSingleStep(1);
    // Any change of the top row, whether from the bar or from code, repaints the viewport.
    // qOverload picks the update slot that takes no arguments.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

QString CBlockRowView::GetDisplayText(UINT nRow) const
{
    // A row beyond what CBlockRowMetrics allows for this row height shows a fixed message, and
    // GetRowText is never called for it.
    if (CBlockRowMetrics::IsPastLimit(nRow, GetRowWidthHeight().height()))
        return BlockViewString(IDS_BLOCKVIEW_TOO_MANY_ROWS);
    return GetRowText(nRow);
}

QColor CBlockRowView::GetRowTextColor(UINT, bool bSelected) const
{
    return palette().color(bSelected ? QPalette::HighlightedText : QPalette::Text);
}

QSize CBlockRowView::GetRowWidthHeight() const
{
    // Both sizes follow the widget's current font. The false passed to RowHeight marks a screen
    // row; Print passes true.
    const QFontMetrics fm(font());
    return QSize(
        CBlockRowMetrics::RowWidth(fm.averageCharWidth()), CBlockRowMetrics::RowHeight(fm.height(), false));
}

UINT CBlockRowView::GetRowsPerPage() const
{
    return CBlockRowMetrics::RowsPerPage(viewport()->height(), GetRowWidthHeight().height());
}

UINT CBlockRowView::GetBottomRow() const
{
    // Example: top 10, 20 rows per page and 25 rows gives 29, clamped to row 24. An empty document
    // gives 0.
    const UINT nTop = static_cast<UINT>(verticalScrollBar()->value());
    const UINT nCount = GetRowCount();
    const UINT nBottom = nTop + GetRowsPerPage() - 1;
    return nCount == 0 ? 0 : std::min(nBottom, nCount - 1);
}

void CBlockRowView::SetBottomRow(UINT nRow)
{
    const UINT nPage = GetRowsPerPage();
    // The top row is chosen so that nRow is the last visible row. For example, row 30 with 20 per
    // page gives top 11, so rows 11 to 30 are shown. Rows on the first page keep top 0.
    const int nTop = nRow + 1 > nPage ? static_cast<int>(nRow + 1 - nPage) : 0;
    verticalScrollBar()->setValue(nTop);
}

void CBlockRowView::UpdateScrollSizes()
{
    const UINT nCount = GetRowCount();
    const UINT nPage = GetRowsPerPage();
    // The maximum is the row count minus one page, so the last row sits at the bottom when fully
    // scrolled. For example, 100 rows and 20 per page gives 0..80. The cap keeps the value within
    // int for QScrollBar.
    const int nMax = nCount > nPage ? static_cast<int>(std::min<UINT>(nCount - nPage, 0x7FFFFFFF)) : 0;
    verticalScrollBar()->setRange(0, nMax);
    verticalScrollBar()->setPageStep(static_cast<int>(nPage));
}

void CBlockRowView::UpdateRows()
{
    // The range is refreshed first so that the setValue calls below are not clamped to a stale
    // range.
    UpdateScrollSizes();
    const UINT nActive = GetActiveRow();
    const UINT nTop = static_cast<UINT>(verticalScrollBar()->value());
    // Scrolling is minimal: an active row above the top becomes the top, one below the bottom
    // becomes the bottom, and otherwise the view stays put.
    if (nActive < nTop)
        verticalScrollBar()->setValue(static_cast<int>(nActive));
    else if (nActive > GetBottomRow())
        SetBottomRow(nActive);
    viewport()->update();
}

int CBlockRowView::RowAt(int y) const
{
    // The max guards against a zero-height font. The result can lie past the last row, so callers
    // check it against GetRowCount.
    const int nHeight = std::max(1, GetRowWidthHeight().height());
    return verticalScrollBar()->value() + y / nHeight;
}

void CBlockRowView::DrawRow(QPainter& painter, const QRect& rect, UINT nRow, bool bSelected, bool bPrinting)
{
    const QPalette& pal = palette();
    // On screen the row paints its own background and colour. Printing leaves the paper unfilled,
    // writes in black and draws no icon.
    if (!bPrinting) {
        painter.fillRect(rect, bSelected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        painter.setPen(GetRowTextColor(nRow, bSelected));
    } else {
        painter.setPen(Qt::black);
    }
    const int nChar = QFontMetrics(painter.font()).averageCharWidth();
    // The icon is a square two-thirds of the row height, starting one-sixth down, indented half a
    // character plus two characters per indent level. Example: char 8, indent 2, height 18 gives
    // left 36, top 3, size 12.
    QRect icon(rect.left() + nChar / 2 + GetRowIndent(nRow) * 2 * nChar, rect.top() + rect.height() / 6,
        rect.height() * 2 / 3, rect.height() * 2 / 3);
    if (!bPrinting)
        OnDrawRowIcon(painter, icon, nRow);
    // Text starts one character past the icon's right edge. In the example above the icon's right
    // is 47, so text starts at 55.
    QRect text = rect.adjusted(icon.right() + nChar - rect.left(), 0, 0, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, GetDisplayText(nRow));
}

void CBlockRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    // The whole viewport is cleared first, so space below the last row shows the base colour.
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    const int nHeight = GetRowWidthHeight().height();
    const UINT nCount = GetRowCount();
    // When the selection is extended upward, the first selected row can lie after the last, so min
    // and max put them in order.
    const UINT nFirst = std::min(GetFirstSelectedRow(), GetLastSelectedRow());
    const UINT nLast = std::max(GetFirstSelectedRow(), GetLastSelectedRow());
    UINT nRow = static_cast<UINT>(verticalScrollBar()->value());
    // Stops at the viewport bottom or the last row, whichever comes first. A partly visible bottom
    // row is drawn and clipped.
    for (int y = 0; y < viewport()->height() && nRow < nCount; y += nHeight, ++nRow) {
        const QRect rect(0, y, viewport()->width(), nHeight);
        DrawRow(painter, rect, nRow, nRow >= nFirst && nRow <= nLast, false);
    }
}

void CBlockRowView::keyPressEvent(QKeyEvent* e)
{
    using Key = CBlockRowMetrics::Key;
    Key key = Key::None;
    // Enter acts on the active row without moving it. Left and Right move like Up and Down.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnSelected();
        return;
    case Qt::Key_Home:
        key = Key::Home;
        break;
    case Qt::Key_End:
        key = Key::End;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        key = Key::Up;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        key = Key::Down;
        break;
    case Qt::Key_PageUp:
        key = Key::PageUp;
        break;
    case Qt::Key_PageDown:
        key = Key::PageDown;
        break;
    default:
        // Keys not mapped here go to the base class and leave the selection alone.
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    // CBlockRowMetrics turns the key, active row, row count and page size into the new active row.
    const UINT nTarget = CBlockRowMetrics::TargetRow(key, GetActiveRow(), GetRowCount(), GetRowsPerPage());
    ChangeSelectionToRow(nTarget, (e->modifiers() & Qt::ShiftModifier) != 0);
    // Runs after the selection changes, so the new active row is scrolled into view.
    UpdateRows();
}

void CBlockRowView::mousePressEvent(QMouseEvent* e)
{
    // A click below the last row changes nothing, but the base class still receives the event.
    const int nRow = RowAt(e->position().toPoint().y());
    if (nRow >= 0 && static_cast<UINT>(nRow) < GetRowCount()) {
        ChangeSelectionToRow(static_cast<UINT>(nRow), (e->modifiers() & Qt::ShiftModifier) != 0);
        UpdateRows();
    }
    QAbstractScrollArea::mousePressEvent(e);
}

void CBlockRowView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int nRow = RowAt(e->position().toPoint().y());
    if (nRow >= 0 && static_cast<UINT>(nRow) < GetRowCount()) {
        // A double click always selects just the clicked row, even with Shift held, before
        // OnSelected fires.
        ChangeSelectionToRow(static_cast<UINT>(nRow), false);
        UpdateRows();
        OnSelected();
    }
}

void CBlockRowView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Rows per page depend on the viewport height, so the range is recomputed after the base class
    // has resized it.
    UpdateScrollSizes();
}

bool CBlockRowView::Print(QPrinter* pPrinter)
{
    QPainter painter;
    // Fails on a null printer or when painting on it cannot begin. A failing newPage also ends the
    // job with false.
    if (!pPrinter || !painter.begin(pPrinter))
        return false;
    painter.setFont(font());
    const QRect page = painter.viewport();
    const QFontMetrics fm(painter.font());
    // Row height comes from the printer painter's font metrics, so it is in printer device units.
    // The true argument marks a printed row.
    const int nRowHeight = CBlockRowMetrics::RowHeight(fm.height(), true);
    const int nHeader = 2 * nRowHeight;
    const int nFooter = 2 * nRowHeight;
    // The header and footer each take two row heights; the rows per page fit in what remains.
    const UINT nPerPage = CBlockRowMetrics::RowsPerPage(page.height() - nHeader - nFooter, nRowHeight);
    const UINT nCount = GetRowCount();
    const UINT nPages = CBlockRowMetrics::PageCount(nCount, nPerPage);
    for (UINT nPage = 0; nPage < nPages; ++nPage) {
        // The first page is opened by begin, so newPage is called only between pages.
        if (nPage > 0 && !pPrinter->newPage())
            return false;
        painter.setPen(Qt::black);
        painter.drawText(QRect(page.left(), page.top(), page.width(), nRowHeight),
            Qt::AlignLeft | Qt::AlignVCenter, GetPrintHeader());
        // The rule lies half a row below the header text, inside the two-row header band.
        painter.drawLine(page.left(), page.top() + nRowHeight + nRowHeight / 2, page.right(),
            page.top() + nRowHeight + nRowHeight / 2);
        // Each page continues from the one before. For example, page index 2 with 46 rows per page
        // starts at row 92, printed as number 93.
        const UINT nFirst = nPage * nPerPage;
        for (UINT n = 0; n < nPerPage && nFirst + n < nCount; ++n) {
            const UINT nRow = nFirst + n;
            const QRect rect(page.left(), page.top() + nHeader + static_cast<int>(n) * nRowHeight,
                page.width(), nRowHeight);
            // The number column is as wide as five zeros and a space. Printed numbers are
            // one-based.
            const int nNumber = fm.horizontalAdvance(QStringLiteral("00000 "));
            painter.drawText(QRect(rect.left(), rect.top(), nNumber, rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, QString::number(nRow + 1));
            // Drawn right of the number column, unselected and in print mode.
            DrawRow(painter, rect.adjusted(nNumber, 0, 0, 0), nRow, false, true);
        }
        // The footer band is the last two rows: a rule half a row into it, then the one-based page
        // number centred in the row below.
        const int nFootTop = page.bottom() - nFooter;
        painter.drawLine(page.left(), nFootTop + nRowHeight / 2, page.right(), nFootTop + nRowHeight / 2);
        painter.drawText(QRect(page.left(), nFootTop + nRowHeight, page.width(), nRowHeight), Qt::AlignCenter,
            platform::FormatMessage(BlockViewString(IDS_BLOCKVIEW_PAGE), { nPage + 1 }));
    }
    // The result of end decides success, so a failure while finishing the job is reported.
    return painter.end();
}

// ---- CBlockListView ----

CBlockListView::CBlockListView(CBlockDoc* pDoc, CBlockFrame* pFrame, QWidget* pParent)
    : CBlockRowView(pParent)
    , m_pDoc(pDoc)
    , m_pFrame(pFrame)
{
    // Registration lets the document call OnUpdate. The destructor unregisters, so the document
    // must outlive this view.
    m_pDoc->AddView(this);
    UpdateScrollSizes();
}

CBlockListView::~CBlockListView()
{
    m_pDoc->RemoveView(this);
}

UINT CBlockListView::GetFirstSelectedRow() const
{
    return m_pDoc->GetFirstSelectedRow();
}

UINT CBlockListView::GetLastSelectedRow() const
{
    return m_pDoc->GetLastSelectedRow();
}

QColor CBlockListView::GetRowTextColor(UINT nRow, bool bSelected) const
{
    // The document gives each row a DWORD colour, one for normal and one for highlighted state.
    const DWORD dwColor = bSelected ? m_pDoc->GetHighlightColor(nRow) : m_pDoc->GetNormalColor(nRow);
    // A system colour that names a background means "the usual text colour".
    if (dwColor == SYSCOLOR_WINDOW || dwColor == SYSCOLOR_HIGHLIGHT)
        return CBlockRowView::GetRowTextColor(nRow, bSelected);
    // Any other value is resolved by ResolveColor, either to a palette colour or by splitting the
    // COLORREF.
    return ResolveColor(dwColor, palette());
}

void CBlockListView::ChangeSelectionToRow(UINT nRow, bool bExtend)
{
    // The document owns the selection, and this view only repaints. Callers follow with UpdateRows
    // to scroll.
    m_pDoc->ChangeSelectionToRow(nRow, bExtend, true);
    viewport()->update();
}

void CBlockListView::OnUpdate(CBlockView*, const CBlockHint*)
{
    // Every document update, whatever its sender or hint, re-ranges the bar and keeps the active
    // row in view.
    UpdateRows();
}

bool CBlockListView::OnCommand(UINT nID)
{
    switch (nID) {
    case ID_INSERT_ROW: {
        // In this class GetNewType returns 0, so nothing is inserted unless a subclass supplies a
        // type. rowInserted is emitted only when the document reports an insertion.
        const UINT nType = GetNewType();
        if (nType != 0 && m_pDoc->InsertAtActive(nType)) {
            UpdateRows();
            emit rowInserted();
        }
        return true;
    }
    case ID_DELETE_ROW:
        m_pDoc->DeleteActiveSelection();
        UpdateRows();
        return true;
    case ID_EDIT_CUT:
        // Rows are deleted only after a successful copy, so a failed copy leaves them in place.
        if (m_pDoc->DoCopy())
            m_pDoc->DeleteActiveSelection();
        UpdateRows();
        return true;
    case ID_EDIT_COPY:
        // Copying leaves the rows unchanged, so no UpdateRows is needed.
        m_pDoc->DoCopy();
        return true;
    case ID_EDIT_PASTE:
        m_pDoc->DoPaste();
        UpdateRows();
        return true;
    case ID_EDIT_UNDO:
        m_pDoc->DoUndo();
        UpdateRows();
        return true;
    case ID_EDIT_REDO:
        m_pDoc->DoRedo();
        UpdateRows();
        return true;
    case ID_NEXT_ROW:
    case ID_PREV_ROW:
        m_pDoc->ChangeSelectionNextRow(nID == ID_NEXT_ROW, false);
        UpdateRows();
        return true;
    default:
        // Returning false lets the caller route the command elsewhere.
        return false;
    }
}

bool CBlockListView::IsCommandEnabled(UINT nID, bool& bEnabled)
{
    // For ids not handled here the result is false and bEnabled is left untouched.
    const UINT nActive = m_pDoc->GetActiveRowIndex();
    const UINT nCount = m_pDoc->GetRowCount();
    switch (nID) {
    case ID_INSERT_ROW:
        bEnabled = m_pDoc->IsSingleSel();
        return true;
    case ID_DELETE_ROW:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
        // A row whose type is 0 cannot be deleted, cut or copied.
        bEnabled = m_pDoc->GetType(nActive) != 0;
        return true;
    case ID_EDIT_PASTE:
        bEnabled = m_pDoc->IsSingleSel() && m_pDoc->CanPaste();
        return true;
    case ID_EDIT_UNDO:
        bEnabled = m_pDoc->CanUndo();
        return true;
    case ID_EDIT_REDO:
        bEnabled = m_pDoc->CanRedo();
        return true;
    case ID_NEXT_ROW:
        // Next is enabled only before the last row. In an empty document with active row 0, both
        // Next and Prev are disabled.
        bEnabled = nActive + 1 < nCount;
        return true;
    case ID_PREV_ROW:
        bEnabled = nActive > 0;
        return true;
    default:
        return false;
    }
}

// ---- CBlockPage ----

CBlockPage::CBlockPage(UINT nID, const QString& strCaption, QWidget* pParent)
    : QWidget(pParent)
    , m_nID(nID)
    , m_strCaption(strCaption)
{
    // The page id is also kept as the Qt dynamic property helpContext, readable from the widget
    // alone.
    setProperty("helpContext", static_cast<int>(nID));
}

// ---- CBlockSheetView ----

CBlockSheetView::CBlockSheetView(CBlockDoc* pDoc, CBlockFrame* pFrame, UINT nKind, QWidget* pParent)
    : QWidget(pParent)
    , m_pDoc(pDoc)
    , m_pFrame(pFrame)
    , m_nKind(nKind)
{
    RegisterBlockViewStrings();
    auto* pLayout = new QVBoxLayout(this);
    m_pTitle = new QLabel(this);
    m_pTitle->setObjectName(QStringLiteral("sheetTitle"));
    pLayout->addWidget(m_pTitle);
    // Every tab stays in sight: a page scrolls inside its tab, under the bar, rather than squeeze its
    // controls into a small window. Only a window narrower than the tabs slides the whole sheet sideways.
    m_pTabs = new QTabWidget;
    ShowAllTabs(m_pTabs);
    auto* pSideways = new QScrollArea(this);
    pSideways->setObjectName(QStringLiteral("sheetSideways"));
    pSideways->setFrameShape(QFrame::NoFrame);
    // With NoFocus, tabbing skips the scroll area itself.
    pSideways->setFocusPolicy(Qt::NoFocus);
    // Only sideways scrolling happens at this level; vertical scrolling lives inside each tab.
    pSideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Resizable content lets the tabs fill the area when it is wide enough, so only overflow
    // scrolls.
    pSideways->setWidgetResizable(true);
    pSideways->setWidget(m_pTabs);
    pLayout->addWidget(pSideways, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    m_pOK = new QPushButton(QStringLiteral("OK"), this);
    m_pOK->setObjectName(QStringLiteral("1"));
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    pButtons->addWidget(m_pOK);
    pButtons->addWidget(m_pCancel);
    pLayout->addLayout(pButtons);
    connect(m_pOK, &QPushButton::clicked, this, &CBlockSheetView::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &CBlockSheetView::OnCancel);
    // Switching tabs stores the page left behind and reloads the one shown, unless
    // m_bPagesChanging is set.
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CBlockSheetView::OnPageChanged);
    m_pDoc->AddView(this);
}

CBlockSheetView::~CBlockSheetView()
{
    // Unregisters only if Detach has not already done so, so removal happens at most once.
    if (!m_bDetached)
        m_pDoc->RemoveView(this);
}

void CBlockSheetView::Detach()
{
    if (!m_bDetached)
        m_pDoc->RemoveView(this);
    m_bDetached = true;
}

void CBlockSheetView::SetSheetTitle()
{
    m_pTitle->setText(GetSheetTitle());
}

void CBlockSheetView::AddPage(CBlockPage* pPage)
{
    InsertPage(m_pTabs->count(), pPage);
}

void CBlockSheetView::InsertPage(int nIndex, CBlockPage* pPage)
{
    // Adding a tab can move the current index and emit currentChanged. The flag makes
    // OnPageChanged ignore that.
    m_bPagesChanging = true;
    InsertScrolledTab(m_pTabs, nIndex, pPage, pPage->GetCaption());
    m_bPagesChanging = false;
    // The new page gets the current record, which is null while nothing is loaded.
    pPage->SetItems(m_pItems.get());
    // OnPageChanged skipped the change, so the shown page is re-noted here.
    NotePageShown();
}

void CBlockSheetView::RemovePage(CBlockPage* pPage)
{
    // The index is -1 when the page is not among the tabs. The page is still scheduled for
    // deletion.
    const int n = GetPageIndex(pPage);
    m_bPagesChanging = true;
    if (n >= 0)
        TakeScrolledTab(m_pTabs, n);
    m_bPagesChanging = false;
    pPage->deleteLater();
    // deleteLater defers deletion to the event loop, while setParent takes the page out of the
    // widget tree at once.
    pPage->setParent(nullptr);
    NotePageShown();
}

void CBlockSheetView::NotePageShown()
{
    m_pShownPage = GetPage(m_pTabs->currentIndex());
}

void CBlockSheetView::OnPageChanged(int nIndex)
{
    if (m_bPagesChanging)
        return;
    // The page left behind is read before m_pShownPage is overwritten.
    CBlockPage* pLeft = m_pShownPage;
    CBlockPage* pShown = GetPage(nIndex);
    m_pShownPage = pShown;
    // Nothing is exchanged before a record is loaded or when the switch lands on the same page.
    if (!m_bLoaded || !m_pItems || pLeft == pShown)
        return;
    // The QPointer is null if the page was deleted. The index check skips a page that is alive but
    // no longer among the tabs.
    if (pLeft && GetPageIndex(pLeft) >= 0) {
        pLeft->SetItems(m_pItems.get());
        if (!pLeft->DoItemExchange(true)) {
            // The page has shown why and keeps the focus: it stays in front.
            m_bPagesChanging = true;
            // Putting the tab back emits currentChanged again; the flag stops that from
            // re-entering this handler.
            m_pTabs->setCurrentIndex(GetPageIndex(pLeft));
            m_bPagesChanging = false;
            m_pShownPage = pLeft;
            return;
        }
    }
    if (pShown) {
        // Reloading is no edit of the user's: the page keeps its own modified state.
        const bool bModified = pShown->IsModified();
        pShown->SetItems(m_pItems.get());
        // Loading into controls cannot be refused, so the result is not checked.
        pShown->DoItemExchange(false);
        pShown->SetModified(bModified);
    }
}

void CBlockSheetView::SetActivePage(int nIndex)
{
    m_pTabs->setCurrentIndex(nIndex);
}

int CBlockSheetView::GetActivePage() const
{
    return m_pTabs->currentIndex();
}

void CBlockSheetView::DeletePages()
{
    m_bPagesChanging = true;
    // The flag keeps OnPageChanged from storing into pages that are being deleted.
    while (m_pTabs->count() > 0) {
        QWidget* p = m_pTabs->widget(0);
        m_pTabs->removeTab(0);
        delete p;
    }
    m_bPagesChanging = false;
    m_pShownPage = nullptr;
}

int CBlockSheetView::GetPageCount() const
{
    return m_pTabs->count();
}

CBlockPage* CBlockSheetView::GetPage(int nIndex) const
{
    return qobject_cast<CBlockPage*>(ScrolledTabPage(m_pTabs, nIndex));
}

int CBlockSheetView::GetPageIndex(CBlockPage* pPage) const
{
    return ScrolledTabIndex(m_pTabs, pPage);
}

void CBlockSheetView::ExchangeToPages()
{
    // A fresh load into every page clears its modified flag, so only later edits count. Every tab
    // is taken to hold a CBlockPage.
    for (int i = 0; i < GetPageCount(); ++i) {
        CBlockPage* pPage = GetPage(i);
        pPage->SetItems(m_pItems.get());
        pPage->DoItemExchange(false);
        pPage->SetModified(false);
    }
}

void CBlockSheetView::LoadActiveRow(bool bNewInsertion)
{
    // Pages are dropped and the view marked unloaded before anything is read. The row and counter
    // are remembered so OnUpdate can tell whether the row changed since.
    DeletePages();
    m_bLoaded = false;
    m_bNewInsertion = bNewInsertion;
    m_nLoadedRow = m_pDoc->GetActiveRowIndex();
    m_nLoadedCounter = m_pDoc->GetRecordCounter();
    // The document's record for the row comes first; failing that, a new record of the view's kind
    // with the document's defaults. If neither exists, the view stays unloaded without pages and
    // its title is not refreshed.
    m_pItems = m_pDoc->MakeRowItems(m_nKind, m_nLoadedRow);
    if (!m_pItems) {
        m_pItems = MakeElementRecord(m_nKind);
        if (!m_pItems)
            return;
        m_pItems->SetDefaults(m_pDoc->GetDefaults());
    }
    if (bNewInsertion) {
        // A new insertion starts from the initialised record, and nothing is read from the
        // document.
        m_pItems->Initialize();
        BuildPages();
        ExchangeToPages();
        m_bLoaded = true;
    } else {
        CBlock block(GROW_RECORD);
        const UINT nRow = m_pDoc->GetActiveRowIndex();
        if (!m_pDoc->GetData(nRow, &block) || !ParseData(&block)) {
            // The view stays empty: nothing of a record that did not read can be stored back.
            m_pItems.reset();
            platform::prompt().Show(BlockViewString(IDS_BLOCKVIEW_READ_FAILED), platform::Icon::Warning);
            SetSheetTitle();
            return;
        }
        m_bLoaded = true;
    }
    SetSheetTitle();
}

bool CBlockSheetView::ParseData(CBlock* pBlock)
{
    // The block is switched to reading and rewound, so the record parses from its first byte.
    pBlock->SetStoring(false);
    pBlock->SetPosition(0);
    if (!m_pItems->ParseData(pBlock, false))
        return false;
    // Pages are built only after a successful parse, so a failed parse leaves none.
    BuildPages();
    ExchangeToPages();
    return true;
}

bool CBlockSheetView::DidUserModifyData() const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        if (GetPage(i)->IsModified())
            return true;
    }
    return false;
}

bool CBlockSheetView::MaybeCommitDirtyBlock(bool bAsk, bool bAllowCancel)
{
    // With nothing loaded there is nothing to store, and callers may proceed.
    if (!m_bLoaded)
        return true;
    // CBlockCommit decides whether to store, ask or refuse, calling back through this view's
    // CBlockCommitView methods.
    return CBlockCommit::MaybeCommitDirtyBlock(*m_pDoc, *this, bAsk, bAllowCancel);
}

void CBlockSheetView::OnOK()
{
    // OK stores without asking and without a cancel choice. editDone follows only on success.
    if (!MaybeCommitDirtyBlock(false, false))
        return;
    emit editDone();
}

void CBlockSheetView::keyPressEvent(QKeyEvent* e)
{
    // Masking out Shift accepts F3 and Shift+F3 only. Other combinations such as Ctrl+F3 fall
    // through to the base class.
    if (e->key() == Qt::Key_F3 && (e->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        // The message is posted, so the main window handles it after this event. The key is
        // consumed even when no main window is found.
        if (QWidget* pMain = CWindowMessage::MainWindowFor(this))
            QCoreApplication::postEvent(pMain,
                new CWindowMessage(
                    (e->modifiers() & Qt::ShiftModifier) ? UM_PAGE_REPLACE : UM_PAGE_FINDREPEAT));
        return;
    }
    QWidget::keyPressEvent(e);
}

void CBlockSheetView::OnCancel()
{
    // An unstored insertion is undone in the document. A changed existing row is broadcast with
    // the reread hint; this view is the sender, so its own OnUpdate skips it.
    if (m_bNewInsertion) {
        m_pDoc->UndoInsert();
        m_bNewInsertion = false;
        m_bLoaded = false;
    } else if (m_bLoaded && DidUserModifyData()) {
        m_bLoaded = false;
        const CBlockHint hint(HINT_REREAD_ROW);
        m_pDoc->UpdateAllViews(this, &hint);
    }
    // Every Cancel path ends with the view unloaded.
    m_bLoaded = false;
    emit editDone();
}

void CBlockSheetView::OnUpdate(CBlockView* pSender, const CBlockHint* pHint)
{
    if (pSender == this)
        return;
    if (m_bDetached)
        return;
    const UINT nActive = m_pDoc->GetActiveRowIndex();
    // A hint for a different row is ignored. No hint, a reread hint or a hint for the active row
    // goes on.
    if (pHint && pHint->m_nRow != HINT_REREAD_ROW && pHint->m_nRow != nActive)
        return;
    // A row already read as it stands is not read again: a new insertion would
    // read its placeholder, and a record that does not parse would say so twice.
    const bool bSame = m_nLoadedRow == nActive && m_nLoadedCounter == m_pDoc->GetRecordCounter();
    if ((pHint && pHint->m_nRow == HINT_REREAD_ROW) || !bSame) {
        // Only a row of this view's kind is loaded. For example, loaded row 4 at counter 7 with
        // active row now 5 reloads if row 5 has this kind.
        if (m_pDoc->GetType(nActive) == m_nKind)
            LoadActiveRow(false);
    }
}

bool CBlockSheetView::HasUncommittedChanges()
{
    // A new insertion counts as uncommitted even when no page was edited.
    return m_bLoaded && (m_bNewInsertion || DidUserModifyData());
}

bool CBlockSheetView::CommitChanges(bool bYesNoOnly)
{
    // Always asks; bYesNoOnly withholds the cancel choice.
    return MaybeCommitDirtyBlock(true, !bYesNoOnly);
}

bool CBlockSheetView::UpdateData()
{
    // Pages are stored in tab order. The first refusal brings its tab forward and stops, leaving
    // later pages unstored.
    for (int i = 0; i < GetPageCount(); ++i) {
        CBlockPage* pPage = GetPage(i);
        pPage->SetItems(m_pItems.get());
        if (!pPage->DoItemExchange(true)) {
            // Brought forward as it is: reloading would drop the value to mend.
            m_bPagesChanging = true;
            SetActivePage(i);
            m_bPagesChanging = false;
            NotePageShown();
            return false;
        }
    }
    return true;
}

bool CBlockSheetView::PackData(CBlock* pBlock)
{
    // Without a record there is nothing to pack, and the result is false.
    return m_pItems && m_pItems->PackData(pBlock);
}

QString CBlockSheetView::GetRowTitle()
{
    // The title falls back from the record's own title, to the document's title for the row
    // (except for a new insertion), to the sheet title.
    QString strTitle = ElementRecordTitle(m_pItems.get());
    if (strTitle.isEmpty() && !m_bNewInsertion)
        strTitle = m_pDoc->GetTitle(m_pDoc->GetActiveRowIndex());
    if (strTitle.isEmpty())
        strTitle = GetSheetTitle();
    return strTitle;
}

void CBlockSheetView::OnStored()
{
    m_bNewInsertion = false;
    // Refreshing the loaded row and counter means the document's update after the store does not
    // reload this view.
    m_nLoadedRow = m_pDoc->GetActiveRowIndex();
    m_nLoadedCounter = m_pDoc->GetRecordCounter();
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->SetModified(false);
}

void CBlockSheetView::OnInsertDropped()
{
    m_bNewInsertion = false;
    m_bLoaded = false;
    // Whatever row becomes active next is read, even at the index the dropped row had.
    m_nLoadedRow = 0xFFFFFFFF;
}

void CBlockSheetView::OnRefused()
{
    // Brings the view's top-level window forward.
    if (QWidget* pWindow = window())
        pWindow->activateWindow();
}

// ---- CBlockFormView ----

CBlockFormView::CBlockFormView(CBlockDoc* pDoc, CBlockFrame* pFrame, UINT nKind, QWidget* pParent)
    : CBlockSheetView(pDoc, pFrame, nKind, pParent)
{
    // Pages still live in the tab widget, so the sheet's page handling is unchanged; only the tab
    // bar and title are hidden.
    m_pTabs->tabBar()->hide();
    m_pTitle->hide();
}

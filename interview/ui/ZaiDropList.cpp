// CZaiDropList and its parts: opening, closing, browsing and choosing a line of the drop-down answer list.
#include "interview/ui/ZaiDropList.h"

#include "interview/ui/ZaiTextButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Rebuilds a QColor from the red, green and blue bytes of a COLORREF; the colour is fully opaque.
QColor ToColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// Draws each line in the answer colours, the selected one in colour item 9.
class CDropLineDelegate : public QStyledItemDelegate
{
public:
    // The delegate is parented to the list box and is deleted with it.
    CDropLineDelegate(CZaiDropList* pOwner, CDropListBox* pListBox)
        : QStyledItemDelegate(pListBox)
        , m_pOwner(pOwner)
        , m_pListBox(pListBox)
    {
    }

    void paint(
        QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool bSelected = (option.state & QStyle::State_Selected) != 0;
        // Selected lines use colour item 9 and all other lines item 8, both read through the
        // owner's ColorItem.
        const CColorRefItem item = m_pOwner->ColorItem(bSelected ? 9 : 8);
        pPainter->save();
        // Unselected lines are filled only while the viewport's base brush is a solid colour, so a
        // patterned brush set by SetBackground shows through behind them.
        if (bSelected || m_pListBox->viewport()->palette().brush(QPalette::Base).style() == Qt::SolidPattern)
            pPainter->fillRect(option.rect, ToColor(item.m_crBackground));
        pPainter->setPen(ToColor(item.m_crForeground));
        pPainter->setFont(option.font);
        // Text is inset four pixels on each side, kept to one line and centred vertically.
        pPainter->drawText(option.rect.adjusted(4, 0, -4, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
        // The focus line gets a dotted frame in the same foreground colour as its text.
        if (option.state & QStyle::State_HasFocus) {
            pPainter->setPen(QPen(ToColor(item.m_crForeground), 1, Qt::DotLine));
            pPainter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        pPainter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Every line takes the list box's fixed line height, so all rows are equal, which
        // CDropWindow::Place relies on when it sizes the window in whole lines.
        size.setHeight(m_pListBox->GetLineHeight());
        return size;
    }

private:
    CZaiDropList* m_pOwner;
    CDropListBox* m_pListBox;
};

} // namespace

// ---- CDropStat ----

CDropStat::CDropStat(CZaiDropList* pOwner)
    : CZaiStatic(pOwner)
    , m_pOwner(pOwner)
{
    // The box can take the keyboard focus so that the keys below can open the list.
    setFocusPolicy(Qt::StrongFocus);
}

void CDropStat::keyPressEvent(QKeyEvent* pEvent)
{
    // F4, Down and Space only ever open the list; when it is already open they go to the base
    // class.
    const bool bOpenKey
        = pEvent->key() == Qt::Key_F4 || pEvent->key() == Qt::Key_Down || pEvent->key() == Qt::Key_Space;
    if (bOpenKey && !m_pOwner->IsOpen()) {
        CZaiParamMessage::Send(m_pOwner, ZAI_MSG_DROP_OPEN, 0, 0, this);
        pEvent->accept();
        return;
    }
    CZaiStatic::keyPressEvent(pEvent);
}

void CDropStat::mousePressEvent(QMouseEvent* pEvent)
{
    // A click toggles: it closes an open list and opens a closed one.
    CZaiParamMessage::Send(m_pOwner, m_pOwner->IsOpen() ? ZAI_MSG_DROP_CLOSE : ZAI_MSG_DROP_OPEN, 0, 0, this);
    pEvent->accept();
}

void CDropStat::paintEvent(QPaintEvent* pEvent)
{
    CZaiStatic::paintEvent(pEvent);
    QPainter painter(this);
    painter.setPen(QColor(Qt::darkGray));
    // Draws a grey border over the static's own painting, and a dotted focus frame two pixels
    // inside it while focused.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        painter.setPen(QPen(QColor(Qt::black), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

// ---- CDropButton ----

CDropButton::CDropButton(CZaiDropList* pOwner)
    : QAbstractButton(pOwner)
    , m_pOwner(pOwner)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &CDropButton::Activate);
}

void CDropButton::Activate()
{
    // Toggles the list in the same way as a click on the box.
    CZaiParamMessage::Send(m_pOwner, m_pOwner->IsOpen() ? ZAI_MSG_DROP_CLOSE : ZAI_MSG_DROP_OPEN, 0, 0, this);
}

void CDropButton::keyPressEvent(QKeyEvent* pEvent)
{
    // Down only opens the list; other keys, such as Space, go to the button base, which clicks and
    // so toggles through Activate.
    if (pEvent->key() == Qt::Key_Down) {
        CZaiParamMessage::Send(m_pOwner, ZAI_MSG_DROP_OPEN, 0, 0, this);
        pEvent->accept();
        return;
    }
    QAbstractButton::keyPressEvent(pEvent);
}

void CDropButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The arrow fills the middle half of the button. For example, a 20 by 20 button gets the arrow
    // in a 10 by 10 rectangle at (5, 5).
    option.rect
        = rect().adjusted(rect().width() / 4, rect().height() / 4, -rect().width() / 4, -rect().height() / 4);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
}

// ---- CDropListBox ----

CDropListBox::CDropListBox(CZaiDropList* pOwner, QWidget* pParent)
    : QListWidget(pParent)
    , m_pOwner(pOwner)
{
    setObjectName(QStringLiteral("DropListBox101"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The list's own scroll bars stay off; CDropWindow shows a separate CDropBar that mirrors the
    // hidden inner bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    // Scrolling moves by whole lines, matching a window sized to a whole number of lines.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setItemDelegate(new CDropLineDelegate(pOwner, this));
    connect(this, &QListWidget::currentRowChanged, this, &CDropListBox::OnRowChanged);
}

void CDropListBox::SetLineHeight(int nHeight)
{
    // The height is kept at 1 or more. doItemsLayout makes the view ask the delegate's sizeHint
    // again with the new height.
    m_nLineHeight = std::max(1, nHeight);
    doItemsLayout();
}

void CDropListBox::SelectSilently(int nLine)
{
    // While m_bSilent is set, OnRowChanged sends nothing, so a selection made by the program is
    // never taken as a choice. A line out of range clears both the current row and the selection.
    m_bSilent = true;
    if (nLine >= 0 && nLine < count()) {
        setCurrentRow(nLine);
        scrollToItem(item(nLine));
    } else {
        setCurrentRow(-1);
        clearSelection();
    }
    m_bSilent = false;
}

void CDropListBox::OnRowChanged()
{
    if (m_bSilent)
        return;
    // Marks that this press already reported a choice, so the matching mouse release does not
    // report it again.
    m_bToldOnPress = true;
    CZaiParamMessage::Send(m_pOwner, ZAI_MSG_DROP_CHOSEN, 0, 0, this);
}

void CDropListBox::keyPressEvent(QKeyEvent* pEvent)
{
    switch (pEvent->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Browsing: the line moves but nothing is chosen yet.
        m_bBrowsing = true;
        // From no line at all the view would start at the first line even for End.
        if (pEvent->key() == Qt::Key_End && currentRow() < 0 && count() > 0) {
            setCurrentRow(count() - 1);
            pEvent->accept();
        } else {
            QListWidget::keyPressEvent(pEvent);
        }
        m_bBrowsing = false;
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Return, Enter and Space choose the current line; with no current line they fall through
        // to the base class.
        if (currentRow() >= 0) {
            CZaiParamMessage::Send(m_pOwner, ZAI_MSG_DROP_CHOSEN, 0, 0, this);
            pEvent->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListWidget::keyPressEvent(pEvent);
}

void CDropListBox::focusInEvent(QFocusEvent* pEvent)
{
    // The view makes its first line current when it gets the focus with none;
    // that is no choice, and with nothing chosen no line is selected.
    const int nBefore = currentRow();
    m_bSilent = true;
    QListWidget::focusInEvent(pEvent);
    m_bSilent = false;
    // The view's default current line is then removed without a choice being reported.
    if (nBefore < 0)
        SelectSilently(-1);
}

void CDropListBox::mousePressEvent(QMouseEvent* pEvent)
{
    // Reset before the base press, which may change the row and report a choice through
    // OnRowChanged.
    m_bToldOnPress = false;
    QListWidget::mousePressEvent(pEvent);
}

void CDropListBox::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // A click on the line already selected changes nothing, yet chooses it.
    const bool bTold = m_bToldOnPress;
    m_bToldOnPress = false;
    QListWidget::mouseReleaseEvent(pEvent);
    // Reports only when the press reported nothing, the list is still visible and the release is
    // over the current line. A drag that ends on another line, or a press that already closed the
    // list, chooses nothing more.
    if (!bTold && isVisible() && currentRow() >= 0
        && indexAt(pEvent->position().toPoint()).row() == currentRow())
        CZaiParamMessage::Send(m_pOwner, ZAI_MSG_DROP_CHOSEN, 0, 0, this);
}

// ---- CDropBar ----

CDropBar::CDropBar(QWidget* pParent)
    : QScrollBar(Qt::Vertical, pParent)
{
    setObjectName(QStringLiteral("DropBar102"));
}

// ---- CDropWindow ----

CDropWindow::CDropWindow(CZaiDropList* pOwner, QWidget* pParent)
    : QFrame(pParent)
    , m_pListBox(new CDropListBox(pOwner, this))
    , m_pBar(new CDropBar(this))
{
    // A one-pixel box frame; Place reads its width back through frameWidth().
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    QScrollBar* pInner = m_pListBox->verticalScrollBar();
    // When the inner bar's range changes, SyncBar copies it to the visible bar. The two value
    // links keep the bars in step both ways, and setValue with an unchanged value emits nothing,
    // so the links do not loop.
    connect(pInner, &QScrollBar::rangeChanged, this, &CDropWindow::SyncBar);
    connect(pInner, &QScrollBar::valueChanged, m_pBar, &QScrollBar::setValue);
    connect(m_pBar, &QScrollBar::valueChanged, pInner, &QScrollBar::setValue);
}

void CDropWindow::SyncBar()
{
    QScrollBar* pInner = m_pListBox->verticalScrollBar();
    m_pBar->setRange(pInner->minimum(), pInner->maximum());
    m_pBar->setPageStep(pInner->pageStep());
    m_pBar->setSingleStep(pInner->singleStep());
    m_pBar->setValue(pInner->value());
}

// Counts the whole lines that fit inside the frame, at least 1. For example, a height of 200,
// lines of 26 and a 1-pixel frame give (200 - 2) / 26 = 7.
int CDropWindow::WholeLines(int nMaxHeight, int nLineHeight, int nFrame)
{
    if (nLineHeight <= 0)
        return 1;
    return std::max(1, (nMaxHeight - 2 * nFrame) / nLineHeight);
}

void CDropWindow::Place(int x, int y, int nWidth, int nMaxHeight, int nBarWidth)
{
    const int nFrame = frameWidth();
    const int nLine = m_pListBox->GetLineHeight();
    // Shows no more lines than there are items, yet at least one for an empty list. With 7 lines
    // fitting and 3 items, the window is 3 * 26 + 2 = 80 pixels high.
    const int nLines = std::min(WholeLines(nMaxHeight, nLine, nFrame), std::max(1, m_pListBox->count()));
    const int nHeight = nLines * nLine + 2 * nFrame;
    setGeometry(x, y, nWidth, nHeight);
    const int nInner = std::max(0, nWidth - 2 * nFrame);
    // The bar takes at most half the inner width. For example, a width of 100 with a 1-pixel frame
    // leaves 98 inside; a bar width of 17 is kept, and the list gets the other 81 pixels.
    const int nBar = std::min(nBarWidth, nInner / 2);
    m_pListBox->setGeometry(nFrame, nFrame, nInner - nBar, nLines * nLine);
    m_pBar->setGeometry(nFrame + nInner - nBar, nFrame, nBar, nLines * nLine);
    SyncBar();
}

// ---- CZaiDropList ----

CZaiDropList::CZaiDropList(QWidget* pParent)
    : QWidget(pParent)
    , m_pStat(new CDropStat(this))
    , m_pButton(new CDropButton(this))
    , m_pWindow(new CDropWindow(this, this))
{
    // The widget itself takes the focus; focusInEvent decides whether that opens the list.
    setFocusPolicy(Qt::StrongFocus);
    m_pWindow->hide();
    // The closed box shows its text in the selection colours of item 9; m_colors is still empty
    // here, so those come from the defaults.
    m_pStat->SetColorItem(ColorItem(9));
}

CColorRefItem CZaiDropList::ColorItem(int nItem) const
{
    // An item number outside m_colors builds a CColorRefItem from the number itself.
    CColorRefItem item = nItem >= 0 && static_cast<size_t>(nItem) < m_colors.size()
        ? m_colors[static_cast<size_t>(nItem)]
        : CColorRefItem(static_cast<DWORD>(nItem));
    // The standard scheme's selection, scroll-bar grey on highlight blue, can
    // hardly be read: a selection left at it takes the palette's highlight.
    if (nItem == 9 && item.Equals(CColorRefItem(9))) {
        // The Active palette group is used, so the colours are the same whether or not the window
        // has the focus.
        const QColor text = palette().color(QPalette::Active, QPalette::HighlightedText);
        const QColor back = palette().color(QPalette::Active, QPalette::Highlight);
        item.m_crForeground = RGB(
            static_cast<BYTE>(text.red()), static_cast<BYTE>(text.green()), static_cast<BYTE>(text.blue()));
        item.m_crBackground = RGB(
            static_cast<BYTE>(back.red()), static_cast<BYTE>(back.green()), static_cast<BYTE>(back.blue()));
    }
    return item;
}

void CZaiDropList::SetItems(
    const QStringList& lines, const QFont& font, const std::vector<CColorRefItem>& colors)
{
    // Replacing the lines resets everything: no line is chosen, the box text is blank and no line
    // is selected.
    m_colors = colors;
    m_font = font;
    CDropListBox* pList = ListBox();
    pList->clear();
    pList->setFont(font);
    // Each line is the font height plus 6 pixels; for example, a font 20 pixels high gives
    // 26-pixel lines.
    pList->SetLineHeight(QFontMetrics(font).height() + 6);
    pList->addItems(lines);
    pList->SelectSilently(-1);
    QPalette pal = pList->viewport()->palette();
    // The viewport's base becomes item 8's background as a solid colour, so the delegate also
    // fills the unselected lines with it.
    pal.setColor(QPalette::Base, ToColor(ColorItem(8).m_crBackground));
    pList->viewport()->setPalette(pal);
    pList->viewport()->setAutoFillBackground(true);
    m_pStat->SetTextFont(font);
    m_pStat->SetColorItem(ColorItem(9));
    m_nChosen = -1;
    m_pStat->SetText(QString());
    LayoutParts();
}

void CZaiDropList::SetBackground(const QBrush& brush)
{
    // Replaces only the viewport's base brush. A non-solid brush makes the delegate stop filling
    // unselected lines, so the brush shows through.
    QPalette pal = ListBox()->viewport()->palette();
    pal.setBrush(QPalette::Base, brush);
    ListBox()->viewport()->setPalette(pal);
    ListBox()->viewport()->update();
}

void CZaiDropList::SetBarWidth(int nWidth)
{
    // Kept at 1 or more, then the parts are laid out again.
    m_nBarWidth = std::max(1, nWidth);
    LayoutParts();
}

int CZaiDropList::GetCount() const
{
    return ListBox()->count();
}

QString CZaiDropList::GetLine(int nLine) const
{
    const QListWidgetItem* pItem = ListBox()->item(nLine);
    return pItem ? pItem->text() : QString();
}

void CZaiDropList::SetCurSel(int nLine)
{
    // Any line out of range, including -1, clears the choice. The box text and the silent
    // selection follow, and no response change is posted.
    m_nChosen = nLine >= 0 && nLine < GetCount() ? nLine : -1;
    m_pStat->SetText(GetLine(m_nChosen));
    ListBox()->SelectSilently(m_nChosen);
}

void CZaiDropList::LayoutParts()
{
    // The box is the font height plus 12 pixels high, but never taller than the widget. The square
    // button takes at most half the width, and the drop window gets whatever height remains below.
    // For example, a 200 by 300 widget with a 20-pixel font gives a 32-pixel box and button, and
    // at most 268 pixels of list.
    const int nStatHeight = std::min(height(), QFontMetrics(m_font).height() + 12);
    const int nButton = std::min(nStatHeight, width() / 2);
    m_pStat->setGeometry(0, 0, width() - nButton, nStatHeight);
    m_pButton->setGeometry(width() - nButton, 0, nButton, nStatHeight);
    m_pWindow->Place(0, nStatHeight, width(), height() - nStatHeight, m_nBarWidth);
}

void CZaiDropList::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    LayoutParts();
}

void CZaiDropList::Open()
{
    // Lays out again before showing, since the size may have changed while the list was hidden. It
    // then brings the window to the top, marks the chosen line silently and moves the focus into
    // the list.
    m_bOpen = true;
    LayoutParts();
    m_pWindow->show();
    m_pWindow->raise();
    ListBox()->SelectSilently(m_nChosen);
    ListBox()->setFocus(Qt::OtherFocusReason);
}

void CZaiDropList::Close()
{
    m_bOpen = false;
    // Closing also drops a choice that keep-open mode left pending.
    m_bChoicePending = false;
    ListBox()->SelectSilently(m_nChosen);
    // The focus leaves the list before it hides, or it would pass to this
    // window, whose focus opens the list again.
    if (m_pWindow->isAncestorOf(QApplication::focusWidget())
        || m_pWindow->isAncestorOf(window()->focusWidget()))
        m_pStat->setFocus(Qt::OtherFocusReason);
    m_pWindow->hide();
}

void CZaiDropList::SetKeepOpen(bool bKeepOpen)
{
    // Leaving keep-open mode with a choice pending closes the list at once and returns the focus
    // to the box.
    m_bKeepOpen = bKeepOpen;
    if (!bKeepOpen && m_bChoicePending) {
        Close();
        m_pStat->setFocus(Qt::OtherFocusReason);
    }
}

void CZaiDropList::ShowLine(int nLine)
{
    // Opens the list if needed and highlights the line without choosing it.
    if (!m_bOpen)
        Open();
    ListBox()->SelectSilently(nLine);
}

void CZaiDropList::OnLineChosen()
{
    CDropListBox* pList = ListBox();
    // Moves made while browsing with the arrow, Home or End keys are not choices.
    if (pList->IsBrowsing())
        return;
    const int nLine = pList->currentRow();
    if (nLine < 0 || nLine >= pList->count())
        return;
    m_nChosen = nLine;
    m_pStat->SetColorItem(ColorItem(9));
    m_pStat->SetText(GetLine(nLine));
    // In keep-open mode the list stays open and the choice is marked pending; otherwise it closes
    // and the focus returns to the box.
    if (m_bKeepOpen) {
        m_bChoicePending = true;
    } else {
        Close();
        m_pStat->setFocus(Qt::OtherFocusReason);
    }
    // The target learns of the new response through a posted message with 1 as its first
    // parameter. m_pTarget may be null here, since data() is read from a guarded pointer.
    CZaiParamMessage::Post(m_pTarget.data(), ZAI_MSG_RESPONSE_CHANGED, 1, 0, this);
}

bool CZaiDropList::event(QEvent* pEvent)
{
    // The drop-list messages are custom event types, so the type is compared as an int.
    switch (static_cast<int>(pEvent->type())) {
    case ZAI_MSG_DROP_CHOSEN:
        OnLineChosen();
        return true;
    case ZAI_MSG_DROP_CLOSE:
        Close();
        // Closing from the box or the button leaves the focus on the box, not on the hidden list.
        m_pStat->setFocus(Qt::OtherFocusReason);
        return true;
    case ZAI_MSG_DROP_OPEN:
        Open();
        return true;
    default:
        return QWidget::event(pEvent);
    }
}

void CZaiDropList::focusInEvent(QFocusEvent* pEvent)
{
    QWidget::focusInEvent(pEvent);
    // There are three cases. A pending choice outside keep-open mode is closed now. An open list
    // takes the focus back, with no line marked when nothing is chosen. A closed list opens, so
    // tabbing onto the widget drops it down; for that reason Close moves the focus to the box
    // first.
    if (m_bChoicePending && !m_bKeepOpen) {
        Close();
        m_pStat->setFocus(Qt::OtherFocusReason);
    } else if (m_bOpen) {
        if (m_nChosen < 0)
            ListBox()->SelectSilently(-1);
        ListBox()->setFocus(Qt::OtherFocusReason);
    } else {
        Open();
    }
}

// The rating-scale group and its track.
#include "interview/ui/ZaiScale.h"

#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/ZaiTextEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

QColor ToColor(COLORREF c)
{
    // Takes the red, green and blue bytes of the COLORREF; the resulting colour is fully opaque.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A label as drawn: "&" marks the key letter, which is underlined.
void DrawLabel(QPainter& p, const QRect& rc, int nAlign, const QString& strLabel)
{
    // TextShowMnemonic makes Qt hide the ampersand and underline the character after it, while
    // "&&" draws a literal ampersand.
    p.drawText(rc, nAlign | Qt::TextShowMnemonic, strLabel);
}

} // namespace

// ---- CZaiScaleChannel ----

CZaiScaleChannel::CZaiScaleChannel(CZaiScaleGroup* pGroup)
    : QWidget(pGroup)
    , m_pGroup(pGroup)
{
    // The track never takes the focus. A click hands the focus to the group, which handles the
    // keys.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Returns -1 for points outside the track. On a vertical track y is flipped so that cell 0 is at
// the bottom: with height 100, y = 99 becomes 0.
int CZaiScaleChannel::CellAtPoint(const QPoint& pt) const
{
    const CZaiScaleLogic& s = m_pGroup->Scale();
    if (!rect().contains(pt))
        return -1;
    if (s.Flags() & ZAI_SCALE_VERTICAL)
        return s.CellAt(height() - 1 - pt.y(), height());
    return s.CellAt(pt.x(), width());
}

// Each cell runs from CellStart(n) to CellStart(n+1), so neighbouring cells share edges with no
// gap. Vertical cells are mirrored so that cell 0 sits at the bottom.
QRect CZaiScaleChannel::CellRect(int nCell) const
{
    const CZaiScaleLogic& s = m_pGroup->Scale();
    if (s.Flags() & ZAI_SCALE_VERTICAL) {
        const int a = s.CellStart(nCell, height());
        const int b = s.CellStart(nCell + 1, height());
        return QRect(0, height() - b, width(), b - a);
    }
    const int a = s.CellStart(nCell, width());
    const int b = s.CellStart(nCell + 1, width());
    return QRect(a, 0, b - a, height());
}

QString CZaiScaleChannel::MarkerText() const
{
    // No text is shown when nothing is selected or when numbers are turned off for the scale.
    if (m_pGroup->Position() < 0 || (m_pGroup->Scale().Flags() & ZAI_SCALE_NUMBERS_NONE))
        return QString();
    return QString::number(m_pGroup->Value());
}

void CZaiScaleChannel::paintEvent(QPaintEvent*)
{
    const CZaiScaleLogic& s = m_pGroup->Scale();
    if (!s.IsValid())
        return;
    QPainter p(this);
    p.setFont(m_pGroup->m_font);
    // Colour item 8 paints the track and item 9 the marker. ColorOf supplies a default for an item
    // missing from the list.
    const QColor face = m_pGroup->ColorOf(8, true);
    const QColor text = m_pGroup->ColorOf(8, false);
    const QColor mark = m_pGroup->ColorOf(9, true);
    const QColor markText = m_pGroup->ColorOf(9, false);
    p.fillRect(rect(), face);
    p.setPen(text);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Cells too narrow for a tick apiece are drawn as one band.
    const int nLength = (s.Flags() & ZAI_SCALE_VERTICAL) ? height() : width();
    // For example, a 300-pixel track draws ticks and numbers for up to 100 cells; with 101 cells
    // it draws neither.
    const bool bTicks = s.Cells() <= nLength / 3;
    for (int i = 0; i < s.Cells(); ++i) {
        const QRect rc = CellRect(i);
        // A point's tick stands at its cell's middle, on the track's edge, clear of its number.
        if (bTicks && s.ShowsTick(i)) {
            const QPoint mid = rc.center();
            if (s.Flags() & ZAI_SCALE_VERTICAL)
                p.drawLine(0, mid.y(), width() / 4, mid.y());
            else
                p.drawLine(mid.x(), height() - 1, mid.x(), height() - 1 - height() / 4);
        }
        if (bTicks && s.ShowsNumber(i))
            DrawLabel(p, rc, Qt::AlignCenter, s.CellNumber(i));
    }
    const int nPos = m_pGroup->Position();
    if (nPos >= 0) {
        const QRect rc = CellRect(nPos);
        const QFontMetrics fm(m_pGroup->m_font);
        const QString strValue = MarkerText();
        QRect marker = rc;
        // The marker is at least as wide as its value.
        const int nNeed = fm.horizontalAdvance(strValue) + 4;
        // A horizontal marker narrower than its value plus 4 pixels is widened around the cell's
        // centre. For example, a 3-pixel cell holding a 12-pixel value gets a 16-pixel marker. A
        // vertical marker grows to at least one text line.
        if (!(s.Flags() & ZAI_SCALE_VERTICAL) && marker.width() < nNeed)
            marker = QRect(rc.center().x() - nNeed / 2, 0, nNeed, height());
        else if ((s.Flags() & ZAI_SCALE_VERTICAL) && marker.height() < fm.height())
            marker = QRect(0, rc.center().y() - fm.height() / 2, width(), fm.height());
        p.fillRect(marker, mark);
        p.setPen(markText);
        p.drawRect(marker.adjusted(0, 0, -1, -1));
        p.drawText(marker, Qt::AlignCenter, strValue);
    }
}

void CZaiScaleChannel::mousePressEvent(QMouseEvent* pEvent)
{
    // Other buttons, or a disabled scale, fall through to QWidget.
    if (pEvent->button() != Qt::LeftButton || !isEnabled())
        return QWidget::mousePressEvent(pEvent);
    m_pGroup->setFocus(Qt::MouseFocusReason);
    const int nCell = CellAtPoint(pEvent->position().toPoint());
    // A click selects with bClick set, which may also advance to the next question. A drag never
    // does.
    if (nCell >= 0)
        m_pGroup->Select(nCell, true);
    pEvent->accept();
}

void CZaiScaleChannel::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!(pEvent->buttons() & Qt::LeftButton) || !isEnabled())
        return QWidget::mouseMoveEvent(pEvent);
    const int nCell = CellAtPoint(pEvent->position().toPoint());
    // Only a change of cell re-selects, so dragging within one cell sends no repeated
    // response-changed messages.
    if (nCell >= 0 && nCell != m_pGroup->Position())
        m_pGroup->Select(nCell, false);
    pEvent->accept();
}

// ---- CZaiScaleGroup ----

CZaiScaleGroup::CZaiScaleGroup(QWidget* pParent)
    : QWidget(pParent)
    , m_pChannel(new CZaiScaleChannel(this))
{
    setFocusPolicy(Qt::StrongFocus);
}

void CZaiScaleGroup::SetUp(const CZaiScaleLogic& scale, QObject* pTarget,
    const std::vector<CColorRefItem>& colors, const QFont& font)
{
    // SetUp clears the selection and the shown value. It then places the track again, because the
    // margins depend on the new labels and font.
    m_Scale = scale;
    m_pTarget = pTarget;
    m_Colors = colors;
    m_font = font;
    m_nPos = -1;
    m_lShown.reset();
    PlaceChannel();
    update();
}

void CZaiScaleGroup::SetEntry(QLineEdit* pEntry)
{
    m_pEntry = pEntry;
}

// The screen has one beep (ZaiBeep); the scale's refused keys go through it.
std::function<void()> CZaiScaleGroup::SetBeep(std::function<void()> beep)
{
    // The beep handler is shared with the rest of the screen, and the previous handler is
    // returned.
    return ZaiSetBeepHandler(std::move(beep));
}

void CZaiScaleGroup::Beep()
{
    ZaiBeep();
}

QColor CZaiScaleGroup::ColorOf(std::size_t nItem, bool bBackground) const
{
    // An index beyond the colour list builds a default item from the index itself.
    const CColorRefItem item
        = nItem < m_Colors.size() ? m_Colors[nItem] : CColorRefItem(static_cast<DWORD>(nItem));
    return ToColor(bBackground ? item.m_crBackground : item.m_crForeground);
}

void CZaiScaleGroup::SetValue(LONG lValue)
{
    // PositionOf returns -1 for a value that is not on the scale. The entry box still shows that
    // value, but m_lShown is cleared.
    m_nPos = m_Scale.PositionOf(lValue);
    m_lShown = m_nPos < 0 ? std::nullopt : std::optional<LONG>(lValue);
    if (m_pEntry)
        m_pEntry->setText(QString::number(lValue));
    m_pChannel->update();
}

void CZaiScaleGroup::Select(int nCell, bool bClick)
{
    // A cell at or beyond Cells() is ignored silently, and a negative cell clears the selection.
    if (!m_Scale.IsValid() || nCell >= m_Scale.Cells())
        return;
    m_nPos = nCell < 0 ? -1 : nCell;
    m_lShown.reset();
    ShowInEntry();
    m_pChannel->update();
    // Clearing the selection notifies no one.
    if (m_nPos < 0)
        return;
    // Tells the target that a response now exists. A click also asks it to move on, unless the
    // scale's click-stays flag is set.
    CZaiParamMessage::Send(m_pTarget.data(), ZAI_MSG_RESPONSE_CHANGED, 1, 0, this);
    if (bClick && !(m_Scale.Flags() & ZAI_SCALE_CLICK_STAYS))
        CZaiParamMessage::Send(m_pTarget.data(), ZAI_MSG_NEXT, 0, 0, this);
}

void CZaiScaleGroup::ShowInEntry()
{
    if (!m_pEntry)
        return;
    m_pEntry->setText(m_nPos < 0 ? QString() : QString::number(Value()));
}

void CZaiScaleGroup::PlaceChannel()
{
    const QFontMetrics fm(m_font);
    const int h = fm.height();
    if (m_Scale.Flags() & ZAI_SCALE_VERTICAL) {
        // Labels to the right of the track; the track spans the height less a
        // line at each end for the end labels.
        const int w = std::max(std::min(2 * h, width() / 3), 1);
        // Room for a line above and below the track, for its end labels.
        const int nTop = std::min(h + 2, height() / 4);
        m_pChannel->setGeometry(4, nTop, w, std::max(height() - 2 * nTop, 1));
        return;
    }
    // The end labels are centred on the track's ends, so the track keeps half
    // the wider of them free at each side; placed outside, it keeps all of it.
    int nMargin = 4;
    if (m_Scale.Points().size() >= 2) {
        const int a = fm.horizontalAdvance(m_Scale.PointLabel(m_Scale.Points()[0]));
        const int b = fm.horizontalAdvance(m_Scale.PointLabel(m_Scale.Points()[1]));
        // Inside end labels need half the wider label, while outside ones need all of it plus 8.
        // For example, with labels of 60 and 40 pixels, inside gives 30+4 = 34 and outside gives
        // 68+4 = 72, clamped to between 4 and a quarter of the width.
        const int nWide = (m_Scale.Flags() & ZAI_SCALE_ANCHORS_OUTSIDE) ? std::max(a, b) + 8 : std::max(a, b) / 2;
        nMargin = std::clamp(nWide + 4, 4, std::max(width() / 4, 4));
    }
    // The track is two lines tall, capped at half the group's height. It is centred and then
    // shifted down half a line, leaving room above it for the labels.
    const int nTrack = std::max(std::min(2 * h, height() / 2), 1);
    m_pChannel->setGeometry(
        nMargin, height() / 2 - nTrack / 2 + h / 2, std::max(width() - 2 * nMargin, 1), nTrack);
}

void CZaiScaleGroup::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    PlaceChannel();
}

int CZaiScaleGroup::LabelFlags(const QString& strLabel, int nWidth) const
{
    // A word wider than the room is broken where it must be, rather than cut off.
    const QFontMetrics fm(m_font);
    // Word-wraps within nWidth. If the result is still wider, a single word is wider than the
    // room, so breaking anywhere is chosen. The huge height keeps height from limiting the
    // measurement.
    const QRect one = fm.boundingRect(QRect(0, 0, std::max(nWidth, 1), 1 << 20), Qt::TextWordWrap, strLabel);
    return one.width() > nWidth ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
}

QRect CZaiScaleGroup::PointLabelRect(std::size_t i) const
{
    const std::vector<ZaiScalePoint>& points = m_Scale.Points();
    // An empty rectangle makes paintEvent skip the label.
    if (!m_Scale.IsValid() || i >= points.size())
        return QRect();
    const QString strLabel = m_Scale.PointLabel(points[i]);
    if (strLabel.isEmpty())
        return QRect();
    const QFontMetrics fm(m_font);
    const QRect track = m_pChannel->geometry();
    const bool bVertical = (m_Scale.Flags() & ZAI_SCALE_VERTICAL) != 0;
    const bool bOutside = (m_Scale.Flags() & ZAI_SCALE_ANCHORS_OUTSIDE) != 0;
    const bool bEnd = i < 2;
    // The two ends stand at the track's ends, the others at their cells.
    const int nCell = i == 0 ? 0 : i == 1 ? m_Scale.Cells() - 1 : m_Scale.PositionOf(points[i].lValue);
    const QRect cell = m_pChannel->CellRect(nCell).translated(track.topLeft());
    // A label keeps to its room: what does not fit on one line goes on to the next.
    const auto sized = [&](int nRoom) {
        // The width is the text width plus 4, capped at nRoom and at least 1. The height is at
        // least one line.
        const int nWidth = std::max(std::min(fm.horizontalAdvance(strLabel) + 4, nRoom), 1);
        const QRect text
            = fm.boundingRect(QRect(0, 0, nWidth, 1 << 20), LabelFlags(strLabel, nWidth), strLabel);
        return QSize(nWidth, std::max(text.height(), fm.height()));
    };
    if (bEnd && bOutside && !bVertical) {
        // Left and right of a level track, in the margin it leaves.
        const QSize size = sized(i == 0 ? track.left() - 8 : width() - track.right() - 9);
        QRect rc(QPoint(0, track.center().y() - size.height() / 2), size);
        if (i == 0)
            rc.moveRight(track.left() - 4);
        else
            rc.moveLeft(track.right() + 4);
        // Keeps the label inside the group vertically.
        rc.moveTop(std::clamp(rc.top(), 0, std::max(height() - rc.height(), 0)));
        return rc;
    }
    if (bEnd && bOutside) {
        // Below and above a vertical track.
        const QSize size = sized(width());
        QRect rc(
            QPoint(
                std::clamp(track.center().x() - size.width() / 2, 0, std::max(width() - size.width(), 0)), 0),
            size);
        if (i == 0)
            rc.moveTop(std::min(track.bottom() + 1, height() - size.height()));
        else
            rc.moveBottom(std::max(track.top() - 1, size.height() - 1));
        return rc;
    }
    if (bVertical) {
        // Labels sit 8 pixels to the right of the track, in whatever width is left.
        const QSize size = sized(std::max(width() - track.right() - 12, 1));
        QRect rc(QPoint(track.right() + 8, cell.center().y() - size.height() / 2), size);
        if (i == 0)
            rc.moveTop(std::min(track.bottom() + 1, height() - size.height()));
        else if (i == 1)
            rc.moveBottom(std::max(track.top() - 1, size.height() - 1));
        return rc;
    }
    // Above a level track, centred on its point as far as the group lets it; an end keeps to its half.
    const QSize size = sized(bEnd ? width() / 2 - 4 : width());
    int x = cell.center().x() - size.width() / 2;
    if (i == 0)
        x = track.left() - size.width() / 2;
    else if (i == 1)
        x = track.right() - size.width() / 2;
    x = std::clamp(x, 0, std::max(width() - size.width(), 0));
    // The label sits 2 pixels above the track, but never above the group's top.
    return QRect(QPoint(x, std::max(track.top() - size.height() - 2, 0)), size);
}

void CZaiScaleGroup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorOf(0, true));
    if (!m_Scale.IsValid())
        return;
    p.setFont(m_font);
    p.setPen(ColorOf(0, false));
    const bool bVertical = (m_Scale.Flags() & ZAI_SCALE_VERTICAL) != 0;
    const bool bOutside = (m_Scale.Flags() & ZAI_SCALE_ANCHORS_OUTSIDE) != 0;
    const std::vector<ZaiScalePoint>& points = m_Scale.Points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QRect rc = PointLabelRect(i);
        if (rc.isNull())
            continue;
        const QString strLabel = m_Scale.PointLabel(points[i]);
        const int nAlign
            = bVertical && !(i < 2 && bOutside) ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        p.drawText(rc, nAlign | LabelFlags(strLabel, rc.width()), strLabel);
    }
    if (m_bFocus) {
        p.setPen(QPen(ColorOf(0, false), 1, Qt::DotLine));
        // The dotted focus frame is inset by one pixel inside the group.
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void CZaiScaleGroup::keyPressEvent(QKeyEvent* pEvent)
{
    if (!m_Scale.IsValid())
        return QWidget::keyPressEvent(pEvent);
    switch (pEvent->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        // StepKey moves from the current position. Left and Down step back, while Right and Up
        // step forward.
        Select(m_Scale.StepKey(m_nPos, -1), false);
        return pEvent->accept();
    case Qt::Key_Right:
    case Qt::Key_Up:
        Select(m_Scale.StepKey(m_nPos, +1), false);
        return pEvent->accept();
    default:
        break;
    }
    // Shift and keypad modifiers are ignored, so digits typed either way count. Any other modifier
    // sends the key to QWidget.
    const Qt::KeyboardModifiers mods = pEvent->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString strText = pEvent->text();
    if (mods == Qt::NoModifier && strText.size() == 1) {
        const ZaiScaleKey key = m_Scale.Char(strText.at(0));
        // Char maps the typed character to a cell, to a refusal that beeps, or to nothing handled.
        if (key.bHandled) {
            if (key.bBeep)
                Beep();
            else
                Select(key.nCell, false);
            return pEvent->accept();
        }
    }
    QWidget::keyPressEvent(pEvent);
}

void CZaiScaleGroup::focusInEvent(QFocusEvent* pEvent)
{
    m_bFocus = true;
    update();
    QWidget::focusInEvent(pEvent);
}

void CZaiScaleGroup::focusOutEvent(QFocusEvent* pEvent)
{
    m_bFocus = false;
    update();
    QWidget* pNew = QApplication::focusWidget();
    // Moving the focus within the scale (to its track, its entry box or the group itself) is not
    // reported. Moving it anywhere else sends the element-focus message.
    if (pNew != m_pChannel && pNew != m_pEntry.data() && pNew != this)
        CZaiParamMessage::Send(m_pTarget.data(), ZAI_MSG_ELEMENT_FOCUS, 0, 0, this);
    QWidget::focusOutEvent(pEvent);
}

// The rating scale's arithmetic and placement.
#include "interview/ui/ZaiScaleLogic.h"

#include "interview/engine/ZicListItems.h"

#include <algorithm>
#include <limits>

namespace {

// Positions are ints; a scale with more cells than that cannot be drawn anyway.
constexpr std::int64_t kMaxCells = std::numeric_limits<int>::max() / 2;

// Pins a 64-bit result to the LONG range, since pos * step + min and the half-step added to it are
// worked out in 64 bits and can pass either LONG end.
LONG ClampToLong(std::int64_t n)
{
    return static_cast<LONG>(
        std::clamp<std::int64_t>(n, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

} // namespace

// Fewer than two points, or more cells than kMaxCells, leave the step at 0, so the scale is not
// valid and m_nCells stays 0. Example: 5 cells with ends 1 and 9 give step (9 - 1) / 4 = 2; ends 1
// and 3 give 2 / 4 = 0, and no cells are kept.
CZaiScaleLogic::CZaiScaleLogic(UINT nCells, DWORD dwFlags, std::vector<ZaiScalePoint> points)
    : m_dwFlags(dwFlags)
    , m_Points(std::move(points))
{
    if (m_Points.size() < 2 || nCells > kMaxCells)
        return;
    m_lMin = m_Points[0].lValue;
    m_lMax = m_Points[1].lValue;
    m_nStep = StepOf(nCells, m_lMin, m_lMax);
    if (m_nStep != 0)
        m_nCells = static_cast<int>(nCells);
}

// Copies each recorded point's value and label in record order, so the first two records become
// the scale's two ends.
CZaiScaleLogic CZaiScaleLogic::FromRecord(const CZicSlideItems& items)
{
    std::vector<ZaiScalePoint> points;
    points.reserve(items.m_Points.size());
    for (const CListButton& point : items.m_Points)
        points.push_back({ point.GetValue(), point.m_strLabel });
    return CZaiScaleLogic(items.m_nCells, items.m_dwFlags, std::move(points));
}

std::int64_t CZaiScaleLogic::StepOf(UINT nCells, LONG lFirst, LONG lLast)
{
    if (nCells < 2)
        return 0;
    return (static_cast<std::int64_t>(lLast) - lFirst) / (static_cast<std::int64_t>(nCells) - 1);
}

LONG CZaiScaleLogic::ValueAt(int nPos) const
{
    if (!IsValid() || nPos < 0)
        return m_lMin;
    if (nPos >= m_nCells - 1)
        return m_lMax;
    // Example: min 1, step 2, nPos 2 gives v = 5. A labelled point of 5 or 6 is returned as it is;
    // with none, the result is 5 + 2 / 2 = 6.
    const std::int64_t v = static_cast<std::int64_t>(nPos) * m_nStep + m_lMin;
    if (m_dwFlags & ZAI_SCALE_NO_SNAP)
        return ClampToLong(v);
    for (const ZaiScalePoint& point : m_Points) {
        if (point.lValue >= v && point.lValue < v + m_nStep)
            return point.lValue;
    }
    return ClampToLong(v + m_nStep / 2);
}

int CZaiScaleLogic::PositionOf(LONG lValue) const
{
    if (!IsValid())
        return -1;
    // Integer division truncates toward zero, and the clamp keeps out-of-range values on an end
    // cell. Example: min 1, step 2, value 6 gives (6 - 1) / 2 = 2.
    const std::int64_t n = (static_cast<std::int64_t>(lValue) - m_lMin) / m_nStep;
    return static_cast<int>(std::clamp<std::int64_t>(n, 0, m_nCells - 1));
}

int CZaiScaleLogic::StepKey(int nPos, int nDirection) const
{
    if (!IsValid())
        return -1;
    const int n = m_nCells;
    // A position outside the cells counts as none. Example: with 5 cells, down gives 1 and up
    // gives 3; with 3 cells, down gives 0, and up gives 1, because 2 would be the top end.
    if (nPos < 0 || nPos >= n) {
        if (nDirection < 0)
            return std::max(n / 2 - 1, 0);
        // Above the middle, but never straight to the top end: on a short
        // scale the first step up stops at the middle cell.
        return n / 2 + 1 >= n - 1 ? std::min(n / 2, n - 1) : n / 2 + 1;
    }
    return std::clamp(nPos + (nDirection < 0 ? -1 : 1), 0, n - 1);
}

bool CZaiScaleLogic::DigitsSelect() const
{
    return IsValid() && static_cast<std::int64_t>(m_lMin) + m_nCells <= 10;
}

ZaiScaleKey CZaiScaleLogic::Char(QChar ch) const
{
    ZaiScaleKey key;
    // Characters that are neither letters nor digits stay unhandled, so they pass on to other key
    // handling.
    if (!ch.isLetterOrNumber())
        return key;
    key.bHandled = true;
    // Example: min 1 and 5 cells (1 + 5 <= 10): '3' selects cell 2, while '0' or '7' beep.
    if (ch >= u'0' && ch <= u'9' && DigitsSelect()) {
        // A digit below the minimum would be a negative cell: it beeps as any
        // digit that names no cell does.
        const std::int64_t nCell = static_cast<std::int64_t>(ch.unicode() - u'0') - m_lMin;
        if (nCell >= 0 && nCell < m_nCells) {
            key.nCell = static_cast<int>(nCell);
            return key;
        }
    }
    key.bBeep = true;
    return key;
}

int CZaiScaleLogic::CellAt(int nAt, int nLength) const
{
    if (!IsValid() || nLength <= 0 || nAt < 0 || nAt >= nLength)
        return -1;
    // Each cell covers an equal share of the length. Example: 5 cells on a 100-pixel track put
    // pixel 39 in cell 195 / 100 = 1.
    return static_cast<int>(static_cast<std::int64_t>(nAt) * m_nCells / nLength);
}

int CZaiScaleLogic::CellStart(int nCell, int nLength) const
{
    if (!IsValid() || nLength <= 0)
        return 0;
    // The first point whose cell is nCell: ceil(nCell * length / N).
    const std::int64_t n = static_cast<std::int64_t>(std::clamp(nCell, 0, m_nCells));
    return static_cast<int>((n * nLength + m_nCells - 1) / m_nCells);
}

int CZaiScaleLogic::CellCentre(int nCell, int nLength) const
{
    return (CellStart(nCell, nLength) + CellStart(nCell + 1, nLength)) / 2;
}

QString CZaiScaleLogic::PointLabel(const ZaiScalePoint& point) const
{
    // With flag 0x100 an unlabelled point keeps its empty text rather than showing its value.
    if (!point.strText.isEmpty() || (m_dwFlags & ZAI_SCALE_NUMBERS_NONE))
        return point.strText;
    return QString::number(point.lValue);
}

QString CZaiScaleLogic::CellNumber(int nCell) const
{
    const QString strNumber = QString::number(ValueAt(nCell));
    // The leading '&' marks the number as the cell's keyboard mnemonic, matching the digits Char
    // accepts.
    return DigitsSelect() ? QLatin1Char('&') + strNumber : strNumber;
}

bool CZaiScaleLogic::IsPointCell(int nCell) const
{
    // Uses the same [v, v + step) window as ValueAt's snapping, so a point cell is one that snaps
    // to a labelled point.
    if (nCell == 0 || nCell == m_nCells - 1)
        return true;
    const std::int64_t v = static_cast<std::int64_t>(nCell) * m_nStep + m_lMin;
    return std::any_of(m_Points.begin(), m_Points.end(),
        [&](const ZaiScalePoint& p) { return p.lValue >= v && p.lValue < v + m_nStep; });
}

bool CZaiScaleLogic::ShowsNumber(int nCell) const
{
    if (!IsValid() || nCell < 0 || nCell >= m_nCells || (m_dwFlags & ZAI_SCALE_NUMBERS_NONE))
        return false;
    // Without snapping every cell shows its number; otherwise only the cells that hold a labelled
    // point do.
    return (m_dwFlags & ZAI_SCALE_NO_SNAP) || IsPointCell(nCell);
}

bool CZaiScaleLogic::ShowsTick(int nCell) const
{
    if (!IsValid() || nCell < 0 || nCell >= m_nCells || (m_dwFlags & ZAI_SCALE_TICKS_NONE))
        return false;
    // Unless ticks are limited to points, every cell gets one.
    return !(m_dwFlags & ZAI_SCALE_TICKS_POINTS) || IsPointCell(nCell);
}

ZaiScaleRects CZaiScaleLayout::Place(const QRect& area, int h, DWORD dwFlags)
{
    ZaiScaleRects out;
    // A height of at least 1 keeps every size derived from h positive.
    h = std::max(h, 1);
    const bool bTyped = (dwFlags & ZAI_SCALE_TYPED) != 0;
    const int l = area.left();
    const int t = area.top();
    const int r = area.left() + area.width(); // exclusive, as the area's right edge
    const int b = area.top() + area.height();
    if (!(dwFlags & ZAI_SCALE_VERTICAL)) {
        int top = t + 4;
        int bottom = b - 4 - 2 * h;
        // A band taller than 5h is cut to 5h about its middle. Example: top 0, height 200, h 20:
        // the band is 4..156, which is cut to 30..130.
        if (bottom - top > 5 * h) {
            const int mid = (top + bottom) / 2;
            top = mid - 5 * h / 2;
            bottom = top + 5 * h;
        }
        // The rectangle is built from inclusive corners, so the exclusive edges lose 1. The max
        // keeps it at least one row high.
        out.group = QRect(QPoint(l + 4, top), QPoint(r - 4 - 1, std::max(bottom, top + 1) - 1));
        if (bTyped) {
            const int w = 3 * h;
            out.entry = QRect(out.group.center().x() - w / 2, out.group.bottom() + 1 + h / 2, w, h);
        }
        return out;
    }
    // The area is narrow when its height exceeds 8/10 of its width. Example: 100 wide by 90 high
    // gives 900 > 800.
    const bool bNarrow = area.height() * 10 > area.width() * 8;
    int left = l + 4;
    if (bTyped)
        left = l + (bNarrow ? 9 * h / 4 : 4 * h) + 4;
    out.group = QRect(QPoint(left, t + 4), QPoint(std::max(r - 4, left + 1) - 1, b - 4 - 1));
    if (bTyped) {
        const int w = bNarrow ? 3 * h / 2 : 3 * h;
        out.entry = QRect(l + 4, out.group.center().y() - h / 2, w, h);
    }
    return out;
}

// The arithmetic of a text answer's area.
#include "interview/ui/ZaiKeyboardLayout.h"

#include <algorithm>
#include <cstdint>

namespace {

// Item flag tested in the constructor: when it is set, a locked question with audio gets no
// on-screen keyboard.
constexpr DWORD kItemKeyboardAtHand = 0x4000;

// Multiplies in 64 bits: a stored character count may be large.
int Scaled(std::int64_t a, std::int64_t b, std::int64_t d)
{
    // A divisor of zero or less gives 0 instead of dividing; the result is clamped to between 0
    // and 2^24.
    if (d <= 0)
        return 0;
    const std::int64_t r = a * b / d;
    return static_cast<int>(std::clamp<std::int64_t>(r, 0, 1 << 24));
}

} // namespace

CZaiKeyboardLayout::CZaiKeyboardLayout(const ZaiKeyboardInput& in)
    : m_in(in)
{
    // The negative size of an inverted rectangle counts as 0.
    const int nWidth = std::max(0, in.rcArea.width());
    const int nHeight = std::max(0, in.rcArea.height());
    // With a width of 0, the field keeps one line. For example, 100 characters with an "x" width
    // of 7 on a 350-pixel area gives 700/350 + 1 = 3 lines; 200 characters would give 5, which is
    // capped at 3.
    if (nWidth > 0)
        m_nLines = std::min(kMaxLines, Scaled(in.nDisplayChars, std::max(0, in.nWidthX), nWidth) + 1);
    // Reserves the larger of a seventh of the height and the field's lines at keypad font height,
    // then splits the rest into six key heights. With height 700 and 3 lines of 30 pixels, it
    // reserves max(100, 90) = 100, so the key height is 100.
    const int nReserved = std::max(nHeight / 7, m_nLines * std::max(0, in.nKeypadFontHeight));
    m_nKeyHeight = (nHeight - nReserved) / 6;
    // At 96 DPI a quarter inch is 24 pixels; the value is at least 1.
    const int nQuarterInch = std::max(1, in.nDpiY / 4);
    if (m_nKeyHeight < nQuarterInch) {
        m_nKeyHeight = nQuarterInch;
        m_bShrinkFont = true;
    }
    // Thirteen units: seven keys at a 1.5-unit pitch end at 10 units, and the side column starts
    // at 11 units and is 2 units wide.
    m_nUnit = nWidth / 13;
    // Setting 0 always builds the keyboard. Other settings build it only when the keyboard is
    // locked, the question has audio and flag 0x4000 is clear.
    m_bKeyboard = in.nSetting == ZAI_KEYBOARD_BUTTONS
        || (in.bKeyboardLocked && in.bHasAudio && (in.dwItemFlags & kItemKeyboardAtHand) == 0);
}

QChar CZaiKeyboardLayout::LabelAt(const QString& strText, int nKey)
{
    // An out-of-range index gives a blank, which hides the key.
    if (nKey < 0 || nKey >= strText.size())
        return QLatin1Char(' ');
    return strText.at(nKey);
}

std::vector<ZaiKeyCell> CZaiKeyboardLayout::Keys(bool bShifted) const
{
    std::vector<ZaiKeyCell> keys;
    if (!m_bKeyboard)
        return keys;
    const QString& strText = bShifted ? m_in.strSigns : m_in.strLetters;
    const QPoint origin = m_in.rcArea.topLeft();
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) {
        // Keys are in row-major order, seven per row: i = 9 is row 1, column 2. With u = 25,
        // column 1 starts at 37 (75/2 truncated) and column 3 at 112.
        const int nRow = i / kColumns;
        const int nColumn = i % kColumns;
        ZaiKeyCell cell;
        // 1.5 units apart, kept exact for odd units.
        cell.rect = QRect(origin.x() + nColumn * 3 * m_nUnit / 2, origin.y() + nRow * 3 * m_nKeyHeight / 2,
            m_nUnit, m_nKeyHeight);
        cell.ch = LabelAt(strText, i);
        // Any blank hides the key, including a space written into the label text itself.
        cell.bVisible = cell.ch != QLatin1Char(' ');
        keys.push_back(cell);
    }
    return keys;
}

std::vector<ZaiSideCell> CZaiKeyboardLayout::SideKeys() const
{
    std::vector<ZaiSideKey> order { ZaiSideKey::Clear, ZaiSideKey::Backspace };
    // The touch setting gets the open-keyboard key instead of Shift and Space, even when the
    // keyboard is built.
    if (m_in.nSetting == ZAI_KEYBOARD_TOUCH) {
        order.push_back(ZaiSideKey::OpenKeyboard);
    } else if (m_bKeyboard) {
        order.push_back(ZaiSideKey::Shift);
        order.push_back(ZaiSideKey::Space);
    }
    std::vector<ZaiSideCell> cells;
    const QPoint origin = m_in.rcArea.topLeft();
    for (std::size_t i = 0; i < order.size(); ++i) {
        ZaiSideCell cell;
        cell.key = order[i];
        // Side keys are stacked in the column at 11 units, with the same 1.5-key-height pitch as
        // the rows.
        cell.rect = QRect(origin.x() + 11 * m_nUnit, origin.y() + static_cast<int>(i) * 3 * m_nKeyHeight / 2,
            2 * m_nUnit, m_nKeyHeight);
        // Shift is hidden without a second text, because shifted keys would all be blank and
        // therefore hidden.
        cell.bVisible = !(cell.key == ZaiSideKey::Shift && m_in.strSigns.isEmpty());
        cells.push_back(cell);
    }
    return cells;
}

QRect CZaiKeyboardLayout::FieldRect() const
{
    const QRect& a = m_in.rcArea;
    // The field goes to the top only for the touch setting without the on-screen keyboard.
    const bool bTop = UsesTouchKeyboard() && !m_bKeyboard;
    // Left of the side-key column, half a unit apart, when the field shares its rows.
    const int nRoom = bTop ? std::max(0, 11 * m_nUnit - m_nUnit / 2) : a.width();
    int nWidth = nRoom;
    // A single line is characters times the width of "W", capped at the room; several lines take
    // the whole room.
    if (m_nLines == 1)
        nWidth = std::min(nRoom, Scaled(m_in.nDisplayChars, std::max(0, m_in.nWidthW), 1));
    // Otherwise the field sits below six key heights, under the keys.
    const int nTop = bTop ? a.top() : a.top() + 6 * m_nKeyHeight;
    return QRect(a.left(), nTop, nWidth, m_nLines * std::max(0, m_in.nLineHeight));
}

CZaiKeyboardLayout::BarPlace CZaiKeyboardLayout::LangBarPlace(
    const QRect& rcField, QSize barSize, QSize smallBarSize, int nMenuHeight)
{
    BarPlace place;
    // QRect::right() is the last pixel, so +1 places the small bar just past the field's edge.
    if (rcField.height() < nMenuHeight + 4) {
        place.bSmall = true;
        place.rect = QRect(QPoint(rcField.right() + 1, rcField.top()), smallBarSize);
    } else {
        // The full bar's bottom touches the field's top.
        place.rect = QRect(QPoint(rcField.left(), rcField.top() - barSize.height()), barSize);
    }
    return place;
}

// Answer-button placement, list labels and keys, display text and check-all masks.
#include "interview/ui/ZaiAnswerLayout.h"

#include "interview/engine/ZicListItems.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Integer square root, exact for every value an area can take.
std::int64_t IntSqrt(std::int64_t n)
{
    // A zero or negative value gives 0. The double square root can be one off for large values, so
    // the two loops move r until r*r <= n < (r+1)*(r+1); for example, n=10 gives 3.
    if (n <= 0)
        return 0;
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

const QString kKeySequence = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");

bool IsBlankKey(QChar c)
{
    return c.isNull() || c == QLatin1Char(' ');
}

} // namespace

ZaiYesNoRects CZaiAnswerLayout::YesNoButtons(const QRect& area)
{
    // The two squares and seven equal gaps fill the width as 2 gaps, a button, 3 gaps, a button, 2
    // gaps. For a 700x400 area: side 100, gap 71, and the buttons start at x+142 and x+455, both
    // centred at y+150.
    const int side = area.height() / 4;
    const int gap = (area.width() - 2 * side) / 7;
    const int top = area.y() + (area.height() - side) / 2;
    ZaiYesNoRects r;
    r.first = QRect(area.x() + 2 * gap, top, side, side);
    r.second = QRect(area.x() + 5 * gap + side, top, side, side);
    return r;
}

int CZaiAnswerLayout::ListColumns(int nAnswers, bool bAutoLayout, const QRect& area)
{
    if (nAnswers <= 1)
        return 1;
    std::int64_t columns;
    // Automatic layout uses one column for up to five answers, two for six to eight, and the
    // integer square root above that (20 answers give 4).
    if (bAutoLayout) {
        if (nAnswers < 6)
            columns = 1;
        else if (nAnswers < 9)
            columns = 2;
        else
            columns = IntSqrt(nAnswers);
    } else {
        const std::int64_t w = std::max(area.width(), 0);
        const std::int64_t h = std::max(area.height(), 0);
        // Each answer gets an equal square of the area; for 800x600 and 12 answers, the square's
        // side is isqrt(40000)=200, so there are 800/200=4 columns. The sums are 64-bit so w*h
        // cannot overflow.
        const std::int64_t side = IntSqrt(w * h / nAnswers);
        // An area too small for one square per answer: one row of them.
        columns = side > 0 ? w / side : nAnswers;
    }
    // The clamp keeps the count between 1 and nAnswers, so a wide area never gives more columns
    // than answers.
    return static_cast<int>(std::clamp<std::int64_t>(columns, 1, nAnswers));
}

ZaiListGrid CZaiAnswerLayout::ListButtons(int nAnswers, bool bAutoLayout, const QRect& area)
{
    ZaiListGrid g;
    if (nAnswers < 1)
        return g;
    const int w = std::max(area.width(), 0);
    const int h = std::max(area.height(), 0);
    g.nColumns = ListColumns(nAnswers, bAutoLayout, area);
    // This is a rounded-up division: 12 answers in 4 columns give 3 rows, and 13 give 4.
    g.nRows = (nAnswers - 1) / g.nColumns + 1;
    // The height divides the area into 3*rows+3 half-height units: 600 high with 3 rows gives
    // 1200/12=100. The width gives each column four fifths of its share: 4*800/(5*4)=160. The
    // products are 64-bit.
    g.nButtonHeight = static_cast<int>(2LL * h / (3LL * g.nRows + 3));
    g.nButtonWidth = static_cast<int>(4LL * w / (5LL * g.nColumns));
    // Manual layout draws square buttons, so both sides take the smaller size: 100 in the example.
    if (!bAutoLayout)
        g.nButtonWidth = g.nButtonHeight = std::min(g.nButtonWidth, g.nButtonHeight);

    // The sizes leave room for a quarter-width gap across and a half-height
    // gap down between buttons; the rest is split evenly around the grid.
    const int gapX = g.nButtonWidth / 4;
    const int gapY = g.nButtonHeight / 2;
    const int gridW = g.nColumns * g.nButtonWidth + (g.nColumns - 1) * gapX;
    const int gridH = g.nRows * g.nButtonHeight + (g.nRows - 1) * gapY;
    // In the example, with 4 columns of 100 and gaps of 25, the grid is 475 wide and 400 high, so
    // x0 is x+162 and y0 is y+100.
    const int x0 = area.x() + (w - gridW) / 2;
    const int y0 = area.y() + (h - gridH) / 2;
    g.buttons.reserve(static_cast<size_t>(nAnswers));
    // Buttons are placed row by row, so answer i sits at row i/columns and column i%columns.
    for (int i = 0; i < nAnswers; ++i) {
        const int row = i / g.nColumns;
        const int col = i % g.nColumns;
        g.buttons.emplace_back(x0 + col * (g.nButtonWidth + gapX), y0 + row * (g.nButtonHeight + gapY),
            g.nButtonWidth, g.nButtonHeight);
    }
    return g;
}

std::vector<QChar> CZaiAnswerLayout::ListKeys(const std::vector<QChar>& ownKeys, bool bAutoLayout)
{
    std::vector<QChar> keys;
    keys.reserve(ownKeys.size());
    qsizetype next = 0;
    for (QChar own : ownKeys) {
        // In manual layout an answer's own non-blank key is kept. Automatic layout, and blank
        // keys, take the next character of the sequence; the counter moves only when a sequence
        // key is used.
        if (!bAutoLayout && !IsBlankKey(own)) {
            keys.push_back(own);
            continue;
        }
        // Past the 36 characters of the sequence, an answer gets a null key and so no mnemonic.
        keys.push_back(next < kKeySequence.size() ? kKeySequence.at(next) : QChar());
        ++next;
    }
    return keys;
}

QString CZaiAnswerLayout::ListLabel(QChar chKey, const QString& strSeparator, const QString& strText)
{
    if (chKey.isNull())
        return strText;
    // The '&' makes Qt underline the key and use it as the button's shortcut: key 'B', separator
    // ". " and text "No" give "&B. No".
    return QLatin1Char('&') + chKey + strSeparator + strText;
}

QString CZaiAnswerLayout::PictureLabel(QChar chKey, bool bKeyboardLocked)
{
    // A locked keyboard or a blank key gives an empty label, so a picture button gets no shortcut.
    if (bKeyboardLocked || IsBlankKey(chKey))
        return QString();
    return QLatin1Char('&') + chKey;
}

QString CZaiAnswerLayout::DisplayText(const QString& strLabel)
{
    QString out;
    out.reserve(strLabel.size());
    // Single '&' marks are dropped and "&&" becomes one '&': "&A. R&&D" shows as "A. R&D", and a
    // trailing lone '&' disappears.
    for (qsizetype i = 0; i < strLabel.size(); ++i) {
        const QChar c = strLabel.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        if (i + 1 < strLabel.size() && strLabel.at(i + 1) == QLatin1Char('&')) {
            out += c;
            ++i;
        }
    }
    return out;
}

QChar CZaiAnswerLayout::Mnemonic(const QString& strLabel)
{
    // The first '&' that is not doubled marks the mnemonic, returned in upper case: "R&&D &b"
    // gives 'B'. A label ending in '&', or one without a mark, gives a null QChar.
    for (qsizetype i = 0; i + 1 < strLabel.size(); ++i) {
        if (strLabel.at(i) != QLatin1Char('&'))
            continue;
        if (strLabel.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return strLabel.at(i + 1).toUpper();
    }
    return QChar();
}

DWORD CZaiAnswerLayout::AnswerMask(const QString& strValue, int nCheckedCode, int nAnswers)
{
    // Only as many characters as the value, the answer count and ZAI_MAX_CHECK_ANSWERS all allow
    // are read; a negative count reads none.
    const qsizetype count
        = std::min<qsizetype>({ strValue.size(), std::max(nAnswers, 0), ZAI_MAX_CHECK_ANSWERS });
    const QChar checked(static_cast<char16_t>(u'0' + nCheckedCode));
    // Bit i is set when character i equals the digit '0'+nCheckedCode: "1021" with code 1 and 4
    // answers gives bits 0 and 3, that is 9.
    DWORD mask = 0;
    for (qsizetype i = 0; i < count; ++i)
        if (strValue.at(i) == checked)
            mask |= DWORD(1) << i;
    return mask;
}

QString CZaiAnswerLayout::MaskToValue(DWORD dwMask, int nAnswers, int nCheckedCode, int nUncheckedCode)
{
    // This is the reverse of AnswerMask: mask 9, 4 answers, checked 1 and unchecked 2 give "1221".
    // Characters are written for every answer, up to ZAI_MAX_CHECK_ANSWERS.
    const int count = std::clamp(nAnswers, 0, ZAI_MAX_CHECK_ANSWERS);
    const QChar checked(static_cast<char16_t>(u'0' + nCheckedCode));
    const QChar unchecked(static_cast<char16_t>(u'0' + nUncheckedCode));
    QString out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out += (dwMask & (DWORD(1) << i)) ? checked : unchecked;
    return out;
}

bool CZaiAnswerLayout::CheckListFits(int nListType, int nAnswers)
{
    // A negative count is refused before it is cast to size_t, where it would wrap to a huge
    // value.
    return nAnswers >= 0 && CZicListItems::FitsAnswerMask(nListType, static_cast<std::size_t>(nAnswers));
}

bool CZaiAnswerLayout::CheckListFits(const CZicListItems& list)
{
    // The choice count is capped at the largest int, so the cast cannot wrap to a negative count.
    return CheckListFits(
        list.m_nListType, static_cast<int>(std::min<size_t>(list.m_Choices.size(), 0x7FFFFFFF)));
}

// CZaiKeypad: the number keypad's arithmetic and labels.
#include "interview/ui/ZaiKeypad.h"

#include "interview/ui/ZaiNumLogic.h"

ZaiKeypadLayout CZaiKeypad::Layout(const QRect& area, bool bPrompt, int nKeypadFontHeight)
{
    ZaiKeypadLayout out;
    const int nHeight = area.height();
    out.u = area.width() / 11;
    // With area height 400, a prompt and font height 250: 200 < 250, so d = 44; otherwise d would
    // be 50.
    out.d = bPrompt && nHeight / 2 < nKeypadFontHeight ? nHeight / 9 : nHeight / 8;
    const int u = out.u;
    const int d = out.d;
    for (int i = 0; i < kKeyCount; ++i) {
        const int nCol = i % 3;
        const int nRow = i / 3;
        // Row-major order, three per row: i = 9 ("-") is row 3, column 0.
        out.keys[static_cast<std::size_t>(i)]
            = QRect(area.left() + u / 2 + nCol * 2 * u, area.top() + d / 2 + nRow * 2 * d, u, d);
    }
    // The key columns end at 5.5u, so this right-hand column starts one unit further, at 6.5u.
    const int x = area.left() + u / 2 + 6 * u;
    int nRow = 0;
    // The post-increment moves the entry down to row 1 when the prompt takes row 0.
    if (bPrompt)
        out.prompt = QRect(x, area.top() + d / 2 + 2 * d * nRow++, 4 * u, d);
    out.entry = QRect(x, area.top() + d / 2 + 2 * d * nRow, 3 * u, d);
    // Clear is fixed on row 3, level with "-", "0" and ".".
    out.clear = QRect(x, area.top() + d / 2 + 6 * d, 3 * u, d);
    return out;
}

QString CZaiKeypad::Label(QChar key, const QString& strDecimal, bool bKeyboardLocked)
{
    if (key == QLatin1Char('-'))
        return bKeyboardLocked ? QStringLiteral("+/-") : QStringLiteral("+/&-");
    if (key == QLatin1Char('.'))
        return bKeyboardLocked ? strDecimal : QLatin1Char('&') + strDecimal;
    return bKeyboardLocked ? QString(key) : QLatin1Char('&') + QString(key);
}

bool CZaiKeypad::KeyEnabled(QChar key, DWORD dwFlags, std::int64_t llMin)
{
    if (key == QLatin1Char('.'))
        return (dwFlags & ZAI_NUM_DECIMALS) != 0;
    if (key == QLatin1Char('-'))
        return llMin < 0;
    return true;
}

QChar CZaiKeypad::KeyChar(QChar key, const QString& strDecimal)
{
    // With an empty separator, "." types itself.
    if (key == QLatin1Char('.') && !strDecimal.isEmpty())
        return strDecimal.at(0);
    return key;
}

// CFontResizer: font fitting arithmetic and its measuring with Qt font metrics.
#include "interview/ui/FontResizer.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>

#include <cmath>
#include <cstdlib>

int CFontResizer::DrawFlags(UINT nMode)
{
    // Word-break mode wraps at word boundaries inside the layout width; otherwise the text is
    // measured as one line, so its measured width can exceed the box.
    int flags = (nMode & MODE_WORDBREAK) ? Qt::TextWordWrap : Qt::TextSingleLine;
    // Centre wins when both MODE_CENTER and MODE_RIGHT are set, and neither bit gives left
    // alignment.
    if (nMode & MODE_CENTER)
        flags |= Qt::AlignHCenter;
    else if (nMode & MODE_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    return flags | Qt::AlignTop;
}

int CFontResizer::FitHeight(int nHeight, const QSize& box, int nLogPixelsY, const Measure& measure)
{
    const int nSign = nHeight < 0 ? -1 : 1;
    int nSize = std::abs(nHeight);
    // The floor is a tenth of an inch at the device's vertical DPI, 9 pixels at 96. A start height
    // already at or below it skips the loop and comes back unchanged.
    const int nFloor = nLogPixelsY / 10;
    while (nSize > nFloor) {
        const QSize used = measure(nSign * nSize);
        // Both sizes must be strictly smaller: with a 100x20 box, text measuring exactly 100 wide
        // still counts as too big.
        if (used.width() < box.width() && used.height() < box.height())
            break;
        --nSize;
    }
    return nSign * nSize;
}

int CFontResizer::MakeItFit(
    const QPaintDevice* pDC, QFont& font, const char* pszText, const QRect& rect, UINT nMode)
{
    return MakeItFit(pDC, font, QString::fromUtf8(pszText ? pszText : ""), rect, nMode);
}

int CFontResizer::MakeItFit(
    const QPaintDevice* pDC, QFont& font, const QString& strText, const QRect& rect, UINT nMode)
{
    // 96 is used only when there is no device and no primary screen.
    int nLogPixelsY = 96;
    if (pDC)
        nLogPixelsY = pDC->logicalDpiY();
    else if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        nLogPixelsY = static_cast<int>(std::lround(pScreen->logicalDotsPerInchY()));

    // Qt's pixel size is the character height, the negative logical height.
    int nHeight = 0;
    // A pixel size takes priority. A point size is converted: 12 pt at 96 DPI gives lround(12 * 96
    // / 72) = 16, so nHeight is -16.
    if (font.pixelSize() > 0)
        nHeight = -font.pixelSize();
    else if (font.pointSizeF() > 0)
        nHeight = -static_cast<int>(std::lround(font.pointSizeF() * nLogPixelsY / 72.0));
    // A font with neither size set is left untouched and 0 is returned.
    if (nHeight == 0)
        return 0;

    const int flags = DrawFlags(nMode);
    // Word-wrapped text is laid out in the box's width and may grow downwards;
    // a single line may grow to the right.
    const QRect layout(0, 0, rect.width(), rect.height());
    const auto measure = [&](int nTry) {
        QFont trial(font);
        trial.setPixelSize(std::abs(nTry));
        const QFontMetrics metrics(trial, pDC);
        return metrics.boundingRect(layout, flags, strText).size();
    };
    nHeight = FitHeight(nHeight, rect.size(), nLogPixelsY, measure);
    // The font always ends up pixel-sized, even if it was point-sized before.
    font.setPixelSize(std::abs(nHeight));
    return nHeight;
}

// The question screen's rectangles and font scaling.
#include "interview/ui/ZaiScreenLayout.h"

#include <algorithm>
#include <cstdint>

// The button pitch d divides 39/40 of the height among N rows; the margin m splits what is left of
// H, after N - 1 pitches and one button, above and below the column. Example: H = 800, N = 4 gives
// d = 800 * 39 / 160 = 195, bh = 175, m = (-585 + 625) / 2 = 20, and the last button spans 605 to
// 780, that is H - m.
ZaiScreenRects CZaiScreenLayout::Compute(const ZaiLayoutInput& in)
{
    const std::int64_t W = std::max(in.nWidth, 0);
    const std::int64_t H = std::max(in.nHeight, 0);
    const std::int64_t N = ClampAtLeastOne(in.nButtonRows);
    const std::int64_t a = ClampAtLeastOne(in.nQuestionArea);

    ZaiScreenRects r;
    const std::int64_t d = H * 39 / (40 * N);
    // Whole pixels: 0.9 d taken as d * 9 / 10, the same value in the margin
    // as in the buttons, so the column ends exactly one margin above H.
    const std::int64_t bh = d * 9 / 10;
    const std::int64_t bw = bh * in.nButtonWidth / 100;
    const std::int64_t m = ((1 - N) * d + H - bh) / 2;
    // A window too narrow for the buttons gets an empty text column rather
    // than an inverted one.
    const std::int64_t e = std::max<std::int64_t>(W - 3 * m - bw, 0);

    r.nPitch = static_cast<int>(d);
    r.nButtonHeight = static_cast<int>(bh);
    r.nButtonWidth = static_cast<int>(bw);
    r.nMargin = static_cast<int>(m);
    r.nTextWidth = static_cast<int>(e);

    // The question height is e * 100 / a, so a = 50 makes it twice its width; questionBottom can
    // pass H - m, and the response height is then 0.
    const std::int64_t questionBottom = m + e * 100 / a;
    r.question
        = QRect(static_cast<int>(m), static_cast<int>(m), static_cast<int>(e), static_cast<int>(e * 100 / a));
    const std::int64_t responseHeight = std::max<std::int64_t>(H - m - questionBottom, 0);
    r.response = QRect(static_cast<int>(m), static_cast<int>(questionBottom), static_cast<int>(e),
        static_cast<int>(responseHeight));

    r.fixedButtons.reserve(static_cast<size_t>(N));
    for (std::int64_t i = 0; i < N; ++i)
        r.fixedButtons.emplace_back(static_cast<int>(W - m - bw), static_cast<int>(m + i * d),
            static_cast<int>(bw), static_cast<int>(bh));
    return r;
}

QRect CZaiScreenLayout::ProgressBar(const ZaiScreenRects& rects, int nHeight)
{
    const QRect& q = rects.question;
    return QRect(q.x() + q.width() / 4, q.y() + q.height(), q.width() / 2, std::max(nHeight, 0));
}

QRect CZaiScreenLayout::PictureHalf(const QRect& question)
{
    return QRect(question.x(), question.y(), question.width() / 2, question.height());
}

QRect CZaiScreenLayout::TextHalf(const QRect& question)
{
    const int half = question.width() / 2;
    return QRect(question.x() + half, question.y(), question.width() - half, question.height());
}

double CZaiScreenLayout::ScaleFontPoints(UINT nStoredDoubled, int nScreenHeight, int nLogPixelsY)
{
    const double points = nStoredDoubled / 2.0;
    // A density of 0 or less would divide by zero, so only the cap applies.
    if (nLogPixelsY <= 0)
        return std::min(points, kMaxFontPoints);
    const double inches = static_cast<double>(std::max(nScreenHeight, 0)) / nLogPixelsY;
    // Example: height 768 at 96 per inch is 8 inches; a stored 20 is 10 points, giving 8 * 10 / 6
    // = 13.3.
    return std::min(inches * points / 6.0, kMaxFontPoints);
}

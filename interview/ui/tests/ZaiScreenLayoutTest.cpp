// Tests of CZaiScreenLayout: the screen's rectangles from window size and control-file counts, and font
// scaling.
#include "interview/ui/ZaiScreenLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of the layout table. Its d, bh, bw, m and e are checked against nPitch, nButtonHeight,
// nButtonWidth, nMargin and nTextWidth. The fields of in are read as W, H, N and a, in that order,
// by the formula below; the fourth field does not enter it.
struct LayoutCase
{
    const char* name;
    ZaiLayoutInput in;
    int d, bh, bw, m, e;
    QRect question;
    QRect response;
    std::vector<QRect> buttons;
};

// Expected values worked by hand from d = H*39/(40N), 0.9d, m = ((1-N)d + H - 0.9d)/2,
// e = W - 3m - button width, question height e*100/a.
const LayoutCase kLayoutCases[] = {
    { "six_rows_800x600", { 800, 600, 6, 200, 250 }, 97, 87, 174, 14, 584, QRect(14, 14, 584, 233),
        QRect(14, 247, 584, 339),
        { QRect(612, 14, 174, 87), QRect(612, 111, 174, 87), QRect(612, 208, 174, 87),
            QRect(612, 305, 174, 87), QRect(612, 402, 174, 87), QRect(612, 499, 174, 87) } },
    { "five_rows_1024x768", { 1024, 768, 5, 150, 200 }, 149, 134, 201, 19, 766, QRect(19, 19, 766, 383),
        QRect(19, 402, 766, 347),
        { QRect(804, 19, 201, 134), QRect(804, 168, 201, 134), QRect(804, 317, 201, 134),
            QRect(804, 466, 201, 134), QRect(804, 615, 201, 134) } },
    // N = 0 and a = 0 from a bad control file count as 1.
    { "zero_counts_clamped", { 400, 300, 0, 100, 0 }, 292, 262, 262, 19, 81, QRect(19, 19, 81, 8100),
        QRect(19, 8119, 81, 0), { QRect(119, 19, 262, 262) } },
    // Too narrow for the button column: the text column is empty, not inverted.
    { "narrow_window", { 100, 600, 2, 300, 100 }, 292, 262, 786, 23, 0, QRect(23, 23, 0, 0),
        QRect(23, 23, 0, 554), { QRect(-709, 23, 786, 262), QRect(-709, 315, 786, 262) } },
};

// No fixture of its own: each test reads one LayoutCase through GetParam().
class LayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

// Worked for six_rows_800x600: d = 600*39/240 = 97, bh = 87, m = (-5*97 + 600 - 87)/2 = 14, bw =
// 2*87 = 174, e = 800 - 42 - 174 = 584. The question is 584*100/250 = 233 high, and the response
// fills 247 to 586. The buttons start at x 612, one pitch apart.
TEST_P(LayoutTest, ComputesRects)
{
    const LayoutCase& c = GetParam();
    const ZaiScreenRects r = CZaiScreenLayout::Compute(c.in);
    EXPECT_EQ(r.nPitch, c.d);
    EXPECT_EQ(r.nButtonHeight, c.bh);
    EXPECT_EQ(r.nButtonWidth, c.bw);
    EXPECT_EQ(r.nMargin, c.m);
    EXPECT_EQ(r.nTextWidth, c.e);
    EXPECT_EQ(r.question, c.question);
    EXPECT_EQ(r.response, c.response);
    // ASSERT rather than EXPECT, so the loop below never indexes past a shorter fixedButtons.
    ASSERT_EQ(r.fixedButtons.size(), c.buttons.size());
    for (size_t i = 0; i < c.buttons.size(); ++i)
        EXPECT_EQ(r.fixedButtons[i], c.buttons[i]) << "button " << i;
}

// Names each instance after its case, so a failure reads as six_rows_800x600 and not as an index.
INSTANTIATE_TEST_SUITE_P(Screen, LayoutTest, ::testing::ValuesIn(kLayoutCases),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the column's end for every button count from 1 to 8. For N = 1: d = 998, bh = 898, m =
// (1024 - 898)/2 = 63, and the bottom edge 961 leaves 63 below.
TEST(ScreenLayout, ButtonColumnEndsOneMarginAboveTheBottom)
{
    for (UINT n = 1; n <= 8; ++n) {
        const ZaiScreenRects r = CZaiScreenLayout::Compute({ 1280, 1024, n, 120, 150 });
        ASSERT_EQ(r.fixedButtons.size(), n);
        const QRect& last = r.fixedButtons.back();
        // Whole-pixel rounding of d and m may leave one pixel over.
        const int below = 1024 - (last.y() + last.height());
        EXPECT_GE(below, r.nMargin) << n;
        EXPECT_LE(below, r.nMargin + 1) << n;
        EXPECT_EQ(last.x() + last.width(), 1280 - r.nMargin) << n;
    }
}

// A zero-sized window with N = 0 still gives one button, because the count is clamped to 1, and a
// pitch of 0.
TEST(ScreenLayout, EmptyWindowDoesNotDivideByZero)
{
    const ZaiScreenRects r = CZaiScreenLayout::Compute({ 0, 0, 0, 0, 0 });
    EXPECT_EQ(r.nPitch, 0);
    EXPECT_EQ(r.question, QRect(0, 0, 0, 0));
    EXPECT_EQ(r.fixedButtons.size(), 1u);
}

// Question width 584, so the bar is 292 wide at x 14 + (584 - 292)/2 = 160. It sits on the
// question's bottom edge, 14 + 233 = 247, with the height passed in.
TEST(ScreenLayout, ProgressBarCentredUnderQuestionAtHalfWidth)
{
    const ZaiScreenRects r = CZaiScreenLayout::Compute({ 800, 600, 6, 200, 250 });
    EXPECT_EQ(CZaiScreenLayout::ProgressBar(r, 16), QRect(160, 247, 292, 16));
}

// With an odd width of 585, the picture takes the floor, 292, and the text half takes the other
// 293 from x 306.
TEST(ScreenLayout, PictureSplitsQuestionArea)
{
    const QRect q(14, 14, 585, 233);
    EXPECT_EQ(CZaiScreenLayout::PictureHalf(q), QRect(14, 14, 292, 233));
    EXPECT_EQ(CZaiScreenLayout::TextHalf(q), QRect(306, 14, 293, 233));
}

struct FontCase
{
    const char* name;
    UINT stored; // points doubled
    int screenHeight;
    int logPixelsY;
    double expected;
};

// Expected points are the screen height in inches times the stored value halved, divided by 6, and
// capped at 24. With no density, the halved stored value is kept, still capped.
const FontCase kFontCases[] = {
    { "twelve_points_1080p", 24, 1080, 96, 22.5 }, // 11.25 in * 12 / 6
    { "ten_points_768", 20, 768, 96, 40.0 / 3.0 }, // 8 in * 10 / 6
    { "capped_at_24", 40, 1080, 96, 24.0 },
    { "small_screen_shrinks", 24, 480, 96, 10.0 }, // 5 in * 12 / 6
    { "no_density_keeps_stored", 20, 1080, 0, 10.0 },
    { "no_density_still_capped", 100, 1080, 0, 24.0 },
};

class FontScaleTest : public ::testing::TestWithParam<FontCase>
{
};

// EXPECT_DOUBLE_EQ allows a few ulps, so the 40/3 case compares equal.
TEST_P(FontScaleTest, Scales)
{
    const FontCase& c = GetParam();
    EXPECT_DOUBLE_EQ(CZaiScreenLayout::ScaleFontPoints(c.stored, c.screenHeight, c.logPixelsY), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Screen, FontScaleTest, ::testing::ValuesIn(kFontCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

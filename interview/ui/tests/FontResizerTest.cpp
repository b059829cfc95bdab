// Tests of CFontResizer: the fitting arithmetic with a fake measure, the mode flags, and real fonts.
#include "interview/ui/FontResizer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A text of `nChars` characters, each half as wide as the font is high, on
// one line; records every height it is asked about.
struct FakeMeasure
{
    // Heights reach the measure negative or positive, and the fake takes the absolute value: 10
    // characters at height 24 measure 120 x 24.
    int nChars = 10;
    std::vector<int> asked;

    // The returned function captures this FakeMeasure, so the fake has to outlive every call made
    // through it.
    CFontResizer::Measure Fn()
    {
        return [this](int nHeight) {
            asked.push_back(nHeight);
            const int h = std::abs(nHeight);
            return QSize(nChars * h / 2, h);
        };
    }
};

struct FitCase
{
    const char* name;
    int nStart;
    QSize box;
    int nLogPixelsY;
    int nChars;
    int nExpected;
};

class FitHeightTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitHeightTest, GivesFinalHeight)
{
    const FitCase& c = GetParam();
    FakeMeasure m;
    m.nChars = c.nChars;
    // The cases cover the floor: with 96 dots per inch it is 9, and the CannotFit case gets -9
    // back without 9 ever being measured. A start of -8, already below the floor, comes back
    // unchanged and is never measured.
    EXPECT_EQ(CFontResizer::FitHeight(c.nStart, c.box, c.nLogPixelsY, m.Fn()), c.nExpected);
    // Never measured below a tenth of an inch.
    for (int h : m.asked)
        EXPECT_GT(std::abs(h), c.nLogPixelsY / 10);
}

// A fit has to be strictly smaller than the box in both directions, and the sign of the start
// height is kept. At 120 dots per inch the floor becomes 12.
INSTANTIATE_TEST_SUITE_P(Cases, FitHeightTest,
    ::testing::Values(
        // 10 chars at height h are 5h wide: below 100 wide needs h <= 19.
        FitCase { "ShrinksToWidth", -24, QSize(100, 40), 96, 10, -19 },
        FitCase { "ShrinksToHeight", -24, QSize(1000, 16), 96, 10, -15 },
        FitCase { "AlreadyFitsKeepsFont", -12, QSize(100, 40), 96, 10, -12 },
        // Equal is not smaller: 20 high in a 20 high box shrinks once.
        FitCase { "EqualIsNotSmaller", -20, QSize(1000, 20), 96, 10, -19 },
        FitCase { "CannotFitStopsAtTenthInch", -40, QSize(5, 5), 96, 10, -9 },
        FitCase { "TenthInchFollowsTheDevice", -40, QSize(5, 5), 120, 10, -12 },
        FitCase { "PositiveHeightKeepsSign", 24, QSize(100, 40), 96, 10, 19 },
        FitCase { "StartBelowFloorUnchanged", -8, QSize(5, 5), 96, 10, -8 },
        FitCase { "ZeroHeightUnchanged", 0, QSize(5, 5), 96, 10, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitHeightTest, FittingLabelIsMeasuredOnce)
{
    FakeMeasure m;
    // A start of -12 gives 60 x 12, which fits a 100 x 40 box at once, so it is measured a single
    // time.
    EXPECT_EQ(CFontResizer::FitHeight(-12, QSize(100, 40), 96, m.Fn()), -12);
    EXPECT_EQ(m.asked, std::vector<int> { -12 });
}

TEST(FitHeightTest, ShrinksOneUnitAtATime)
{
    FakeMeasure m;
    CFontResizer::FitHeight(-22, QSize(100, 40), 96, m.Fn());
    // At 22 the text is 110 wide; each step takes one unit off until 19 gives 95, which is under
    // 100.
    EXPECT_EQ(m.asked, (std::vector<int> { -22, -21, -20, -19 }));
}

struct FlagsCase
{
    UINT nMode;
    int nExpected;
};

class DrawFlagsTest : public ::testing::TestWithParam<FlagsCase>
{
};

TEST_P(DrawFlagsTest, MapsModeBits)
{
    // Bit 0 of the mode turns on word wrap, 2 centres the text and 4 aligns it right; every mode
    // keeps the text at the top.
    EXPECT_EQ(CFontResizer::DrawFlags(GetParam().nMode), GetParam().nExpected);
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawFlagsTest,
    ::testing::Values(FlagsCase { 0, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop },
        FlagsCase { 1, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop },
        FlagsCase { 2, Qt::TextSingleLine | Qt::AlignHCenter | Qt::AlignTop },
        FlagsCase { 3, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop },
        FlagsCase { 4, Qt::TextSingleLine | Qt::AlignRight | Qt::AlignTop },
        FlagsCase { 5, Qt::TextWordWrap | Qt::AlignRight | Qt::AlignTop }));

// The rest draws with the fonts the machine has.
class RealFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests of this fixture are skipped on a machine with no fonts rather than failed.
        if (QFontDatabase::families().isEmpty())
            GTEST_SKIP() << "no fonts installed";
        m_font.setPixelSize(40);
    }

    QSize Measured(int nPixels, const QString& text, const QRect& rect, UINT nMode)
    {
        QFont f(m_font);
        f.setPixelSize(nPixels);
        // The measure uses the resizer's own drawing flags on the same device, so it sees the text
        // as MakeItFit did.
        return QFontMetrics(f, &m_device)
            .boundingRect(QRect(0, 0, rect.width(), rect.height()), CFontResizer::DrawFlags(nMode), text)
            .size();
    }

    QImage m_device { 10, 10, QImage::Format_RGB32 }; // 96 dots per inch
    QFont m_font;
    CFontResizer m_resizer;
};

TEST_F(RealFontTest, LongLabelShrinksUntilItFits)
{
    const QString text = QStringLiteral("Refuse to Answer");
    const QRect box(0, 0, 160, 60);
    // MakeItFit returns the fitted height as a negative number and sets the font to the same size
    // in pixels.
    const int nHeight = m_resizer.MakeItFit(&m_device, m_font, text, box, 0);
    ASSERT_LT(nHeight, -9);
    EXPECT_GT(nHeight, -40);
    EXPECT_EQ(m_font.pixelSize(), -nHeight);
    const QSize fitted = Measured(-nHeight, text, box, 0);
    EXPECT_LT(fitted.width(), box.width());
    EXPECT_LT(fitted.height(), box.height());
    // One pixel more would not have fitted.
    const QSize larger = Measured(-nHeight + 1, text, box, 0);
    // One pixel larger, at least one side is no longer strictly smaller than the box, so the fit
    // is the largest size that works.
    EXPECT_FALSE(larger.width() < box.width() && larger.height() < box.height());
}

TEST_F(RealFontTest, ShortLabelKeepsItsFont)
{
    const int nHeight
        = m_resizer.MakeItFit(&m_device, m_font, QStringLiteral("OK"), QRect(0, 0, 400, 200), 2);
    EXPECT_EQ(nHeight, -40);
    EXPECT_EQ(m_font.pixelSize(), 40);
}

TEST_F(RealFontTest, ImpossibleLabelStopsAtATenthOfAnInch)
{
    const int nHeight
        = m_resizer.MakeItFit(&m_device, m_font, QStringLiteral("Terminate"), QRect(0, 0, 4, 4), 0);
    // A 4 x 4 box cannot hold the word, so the result is the floor of a tenth of the device's
    // vertical dots per inch.
    EXPECT_EQ(nHeight, -(m_device.logicalDpiY() / 10));
}

TEST_F(RealFontTest, WordWrapLetsATextUseSeveralLines)
{
    const QString text = QStringLiteral("Number of items ranked is less than required minimum");
    const QRect box(0, 0, 300, 200);
    QFont single(m_font);
    const int nSingle = m_resizer.MakeItFit(&m_device, single, text, box, 0);
    const int nWrapped = m_resizer.MakeItFit(&m_device, m_font, text, box, CFontResizer::MODE_WORDBREAK);
    // Wrapping lets the long text spread over several lines, so it keeps a larger font than on a
    // single line.
    EXPECT_LT(std::abs(nSingle), std::abs(nWrapped));
}

TEST_F(RealFontTest, PointSizedFontIsFittedInPixels)
{
    QFont font(m_font);
    font.setPointSize(30); // 40 pixels at 96 dots per inch
    // 30 points at 96 dots per inch is 30 x 96 / 72 = 40 pixels, so the fit starts from 40 and
    // keeps it.
    EXPECT_EQ(m_resizer.MakeItFit(&m_device, font, QStringLiteral("OK"), QRect(0, 0, 400, 200), 0), -40);
}

TEST_F(RealFontTest, TextFormForwardsToStringForm)
{
    QFont a(m_font);
    QFont b(m_font);
    const QRect box(0, 0, 120, 50);
    // The form that takes a plain character string gives the same height as the QString form for
    // the same text, box and mode.
    EXPECT_EQ(m_resizer.MakeItFit(&m_device, a, "Previous Question", box, 1),
        m_resizer.MakeItFit(&m_device, b, QStringLiteral("Previous Question"), box, 1));
}

} // namespace

// Tests of CZaiAnswerLayout: yes/no and list placement, hot keys and labels, display text, check-all masks.
#include "interview/ui/ZaiAnswerLayout.h"

#include "interview/engine/ZicListItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each expected rectangle follows the integer steps in the comment below, so 500 / 7 truncates to
// 71 and 250 / 7 to 35; any change in rounding moves the squares.
TEST(YesNo, PlacesTwoSquaresByQuarterHeightAndSevenths)
{
    // a = 400 / 4 = 100; c = (700 - 200) / 7 = 71; x = 10 + 142 and 10 + 355 + 100.
    ZaiYesNoRects r = CZaiAnswerLayout::YesNoButtons(QRect(10, 100, 700, 400));
    // Both squares share one top, centred in the height: 100 + (400 - 100) / 2 = 250.
    EXPECT_EQ(r.first, QRect(152, 250, 100, 100));
    EXPECT_EQ(r.second, QRect(465, 250, 100, 100));
    // a = 50; c = (350 - 100) / 7 = 35.
    r = CZaiAnswerLayout::YesNoButtons(QRect(0, 0, 350, 200));
    // Here the top is (200 - 50) / 2 = 75, and the two lefts are 2 x 35 = 70 and 5 x 35 + 50 =
    // 225.
    EXPECT_EQ(r.first, QRect(70, 75, 50, 50));
    EXPECT_EQ(r.second, QRect(225, 75, 50, 50));
}

// One row of the column-count table; name becomes the test's suffix through the generator below,
// so each name must be unique and made only of letters, digits and underscores.
struct ColumnCase
{
    const char* name;
    int n;
    bool bAuto;
    QRect area;
    int expected;
};

// Every auto row shares one area, so there the count depends on n alone: one column up to 5, then
// steps at 6, 9 and 16, and 5 columns by 30. Fixed rows take a square side as the whole root of
// the area over n and fit width / side columns, capped at n. In the last row, 9 / 20 leaves a side
// of zero, and it still expects one column per answer.
const ColumnCase kColumnCases[] = {
    { "auto_1", 1, true, QRect(0, 0, 600, 300), 1 },
    { "auto_5", 5, true, QRect(0, 0, 600, 300), 1 },
    { "auto_6", 6, true, QRect(0, 0, 600, 300), 2 },
    { "auto_8", 8, true, QRect(0, 0, 600, 300), 2 },
    { "auto_9", 9, true, QRect(0, 0, 600, 300), 3 },
    { "auto_15", 15, true, QRect(0, 0, 600, 300), 3 },
    { "auto_16", 16, true, QRect(0, 0, 600, 300), 4 },
    { "auto_20", 20, true, QRect(0, 0, 600, 300), 4 },
    { "auto_30", 30, true, QRect(0, 0, 600, 300), 5 },
    // 180000 / 12 = 15000, side 122, 600 / 122 = 4.
    { "fixed_12_wide", 12, false, QRect(0, 0, 600, 300), 4 },
    // 90000 / 2 = 45000, side 212, 300 / 212 = 1.
    { "fixed_2_square", 2, false, QRect(0, 0, 300, 300), 1 },
    // 200 x 800 / 8 = 20000, side 141, 200 / 141 = 1.
    { "fixed_tall", 8, false, QRect(0, 0, 200, 800), 1 },
    // Never more columns than answers.
    { "fixed_wide_strip", 3, false, QRect(0, 0, 3000, 10), 3 },
    { "fixed_empty_area", 20, false, QRect(0, 0, 3, 3), 20 },
};

class ColumnTest : public ::testing::TestWithParam<ColumnCase>
{
};

TEST_P(ColumnTest, Columns)
{
    const ColumnCase& c = GetParam();
    EXPECT_EQ(CZaiAnswerLayout::ListColumns(c.n, c.bAuto, c.area), c.expected);
}

// Named from each case, so a failure reports a name such as List/ColumnTest.Columns/auto_9.
INSTANTIATE_TEST_SUITE_P(List, ColumnTest, ::testing::ValuesIn(kColumnCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListGrid, AutoLayoutSizesAndCentres)
{
    // 6 answers: 2 columns, 3 rows; height 800 / 12 = 66, width 2000 / 10 = 200;
    // gaps 50 across and 33 down; grid 450 x 264 centred in 500 x 400.
    const ZaiListGrid g = CZaiAnswerLayout::ListButtons(6, true, QRect(0, 0, 500, 400));
    EXPECT_EQ(g.nColumns, 2);
    EXPECT_EQ(g.nRows, 3);
    EXPECT_EQ(g.nButtonHeight, 66);
    EXPECT_EQ(g.nButtonWidth, 200);
    // Buttons run row by row from the centred corner (25, 68), which is ((500 - 450) / 2, (400 -
    // 264) / 2). The pitch is 250 across (200 plus the 50 gap) and 99 down (66 plus 33).
    const std::vector<QRect> expected
        = { QRect(25, 68, 200, 66), QRect(275, 68, 200, 66), QRect(25, 167, 200, 66),
              QRect(275, 167, 200, 66), QRect(25, 266, 200, 66), QRect(275, 266, 200, 66) };
    ASSERT_EQ(g.buttons.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(g.buttons[i], expected[i]) << i;
}

TEST(ListGrid, FixedLayoutMakesSquareButtons)
{
    // 12 answers in 600 x 300: 4 columns, 3 rows; height 600 / 12 = 50, width
    // 2400 / 20 = 120, square 50; gaps 12 and 25; grid 236 x 200.
    const ZaiListGrid g = CZaiAnswerLayout::ListButtons(12, false, QRect(10, 20, 600, 300));
    EXPECT_EQ(g.nColumns, 4);
    EXPECT_EQ(g.nRows, 3);
    EXPECT_EQ(g.nButtonWidth, 50);
    EXPECT_EQ(g.nButtonHeight, 50);
    ASSERT_EQ(g.buttons.size(), 12u);
    // Index 5 is row 1, column 1, and index 11 is row 2, column 3. The pitch is 62 across and 75
    // down from the corner (10 + 182, 20 + 50), which is half of what the 236 x 200 grid leaves of
    // 600 x 300, added to the area's origin.
    EXPECT_EQ(g.buttons[0], QRect(192, 70, 50, 50));
    EXPECT_EQ(g.buttons[5], QRect(254, 145, 50, 50));
    EXPECT_EQ(g.buttons[11], QRect(378, 220, 50, 50));
}

// Sweeps both layouts over 1 to 40 answers in an area placed off the origin, so a grid that
// ignored the area's corner, or overran it by a rounding step, fails containment.
TEST(ListGrid, ButtonsStayInsideTheArea)
{
    const QRect area(30, 40, 640, 360);
    for (int n = 1; n <= 40; ++n) {
        for (bool bAuto : { true, false }) {
            const ZaiListGrid g = CZaiAnswerLayout::ListButtons(n, bAuto, area);
            // A wrong count stops the test here, before the containment of too few rectangles is
            // checked.
            ASSERT_EQ(g.buttons.size(), static_cast<size_t>(n));
            for (const QRect& b : g.buttons)
                EXPECT_TRUE(area.contains(b)) << n << (bAuto ? " auto" : " fixed");
        }
    }
    // Zero answers must give no buttons at all.
    EXPECT_TRUE(CZaiAnswerLayout::ListButtons(0, true, area).buttons.empty());
}

// A space and a null QChar both count as blank. Blanks draw A, B and so on in turn while own keys
// keep their places, so the sequence advances only on blanks.
TEST(ListKeys, OwnKeysKeptBlanksTakeTheSequence)
{
    const std::vector<QChar> own = { u'X', u' ', u'Z', QChar() };
    EXPECT_EQ(CZaiAnswerLayout::ListKeys(own, false), (std::vector<QChar> { u'X', u'A', u'Z', u'B' }));
}

// In auto layout even real own keys are replaced, position by position, from A.
TEST(ListKeys, AutoLayoutIgnoresOwnKeys)
{
    const std::vector<QChar> own = { u'X', u'Y', u'Z' };
    EXPECT_EQ(CZaiAnswerLayout::ListKeys(own, true), (std::vector<QChar> { u'A', u'B', u'C' }));
}

// Thirty-eight blanks run the sequence out: A to Z fill indices 0 to 25, the digits 1 to 9 and
// then 0 fill 26 to 35, and indices 36 and 37 get a null key.
TEST(ListKeys, SequenceRunsOnToDigitsThenNone)
{
    const std::vector<QChar> keys = CZaiAnswerLayout::ListKeys(std::vector<QChar>(38, u' '), false);
    ASSERT_EQ(keys.size(), 38u);
    EXPECT_EQ(keys[25], QChar(u'Z'));
    EXPECT_EQ(keys[26], QChar(u'1'));
    EXPECT_EQ(keys[35], QChar(u'0'));
    EXPECT_TRUE(keys[36].isNull());
    // A null key gives the text alone, with no ampersand and no separator.
    EXPECT_EQ(CZaiAnswerLayout::ListLabel(keys[36], QStringLiteral(") "), QStringLiteral("Other")),
        QStringLiteral("Other"));
}

// The key follows a single ampersand so it becomes the mnemonic. The text passes through
// untouched, so its own && stays doubled for the button to show one ampersand.
TEST(Labels, ListLabelIsAmpersandKeySeparatorText)
{
    EXPECT_EQ(CZaiAnswerLayout::ListLabel(u'A', QStringLiteral(") "), QStringLiteral("Red")),
        QStringLiteral("&A) Red"));
    EXPECT_EQ(CZaiAnswerLayout::ListLabel(u'7', QStringLiteral(" - "), QStringLiteral("Salt && Pepper")),
        QStringLiteral("&7 - Salt && Pepper"));
}

TEST(Labels, PictureLabel)
{
    EXPECT_EQ(CZaiAnswerLayout::PictureLabel(u'Y', false), QStringLiteral("&Y"));
    // A blank key gives no label, and a true second argument drops even a real key.
    EXPECT_EQ(CZaiAnswerLayout::PictureLabel(u' ', false), QString());
    EXPECT_EQ(CZaiAnswerLayout::PictureLabel(u'Y', true), QString());
}

// One label together with the text expected once its markers are resolved and the mnemonic
// expected from it. The char16_t fields keep the rows as UTF-16 literals for QString::fromUtf16.
struct TextCase
{
    const char* name;
    const char16_t* label;
    const char16_t* display;
    char16_t mnemonic; // 0: none
};

// A single & marks the next character as the mnemonic and is dropped, && shows one &, and a lone
// trailing & vanishes. The &&&b row shows that the mnemonic comes back upper case, B for b.
const TextCase kTextCases[] = {
    { "key_marker_removed", u"&A) Red", u"A) Red", u'A' },
    { "double_kept_as_one", u"Salt && Pepper", u"Salt & Pepper", 0 },
    { "double_then_marker", u"&&&b", u"&b", u'B' },
    { "marker_then_text_with_double", u"&A) R&&D", u"A) R&D", u'A' },
    { "two_doubles", u"a&&&&b", u"a&&b", 0 },
    { "trailing_single", u"Trail&", u"Trail", 0 },
    { "empty", u"", u"", 0 },
};

class TextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(TextTest, DisplayAndMnemonic)
{
    const TextCase& c = GetParam();
    const QString label = QString::fromUtf16(c.label);
    EXPECT_EQ(CZaiAnswerLayout::DisplayText(label), QString::fromUtf16(c.display));
    EXPECT_EQ(CZaiAnswerLayout::Mnemonic(label), c.mnemonic ? QChar(c.mnemonic) : QChar());
}

INSTANTIATE_TEST_SUITE_P(Labels, TextTest, ::testing::ValuesIn(kTextCases),
    [](const auto& info) { return std::string(info.param.name); });

// value holds one digit per answer, and bit i of the mask is set where character i equals the
// checked digit. For 12112 with checked 1, positions 0, 2 and 3 give 1 + 4 + 8 = 0xD.
struct MaskCase
{
    const char* name;
    const char* value;
    int checked;
    int answers;
    DWORD expected;
};

// Only the first answers characters count, and never more than 32. With 3 answers, 12112 sets
// positions 0 and 2 for 0x5; an empty value sets nothing; 40 ones stop at bit 31.
const MaskCase kMaskCases[] = {
    { "checked_one", "12112", 1, 5, 0xD },
    { "checked_two", "12112", 2, 5, 0x12 },
    { "fewer_answers_than_text", "12112", 1, 3, 0x5 },
    { "text_shorter_than_answers", "1", 1, 5, 0x1 },
    { "none_checked", "00000", 1, 5, 0 },
    { "empty_value", "", 1, 5, 0 },
    { "all_32", "11111111111111111111111111111111", 1, 32, 0xFFFFFFFF },
    { "never_past_bit_31", "1111111111111111111111111111111111111111", 1, 40, 0xFFFFFFFF },
    { "bit_31_alone", "00000000000000000000000000000001", 1, 32, 0x80000000 },
};

class MaskTest : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(MaskTest, Mask)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(CZaiAnswerLayout::AnswerMask(QString::fromLatin1(c.value), c.checked, c.answers), c.expected);
}

INSTANTIATE_TEST_SUITE_P(CheckAll, MaskTest, ::testing::ValuesIn(kMaskCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckAll, MaskToValueWritesOneDigitPerAnswer)
{
    // Set bits take the checked digit 1 and clear bits the unchecked digit 2, so 0xD over 5
    // answers turns back into 12112. With 40 answers only 32 digits are written, the width of the
    // mask.
    EXPECT_EQ(CZaiAnswerLayout::MaskToValue(0xD, 5, 1, 2), QStringLiteral("12112"));
    EXPECT_EQ(CZaiAnswerLayout::MaskToValue(0, 3, 1, 0), QStringLiteral("000"));
    EXPECT_EQ(CZaiAnswerLayout::MaskToValue(0xFFFFFFFF, 40, 1, 0).size(), 32);
}

TEST(CheckAll, ListsOver32AnswersAreRefused)
{
    // A list of type 1 is limited to the 32 bits of the mask, while type 0 has no mask and takes
    // any count.
    EXPECT_TRUE(CZaiAnswerLayout::CheckListFits(1, 32));
    EXPECT_FALSE(CZaiAnswerLayout::CheckListFits(1, 33));
    EXPECT_TRUE(CZaiAnswerLayout::CheckListFits(0, 100)); // pick one has no mask

    // The overload reads the list's type and number of choices and must agree with the two-number
    // form.
    CZicListItems list;
    list.m_nListType = 1;
    list.m_Choices.resize(33);
    EXPECT_FALSE(CZaiAnswerLayout::CheckListFits(list));
    list.m_Choices.resize(32);
    EXPECT_TRUE(CZaiAnswerLayout::CheckListFits(list));
    list.m_nListType = 0;
    list.m_Choices.resize(60);
    EXPECT_TRUE(CZaiAnswerLayout::CheckListFits(list));
}

} // namespace

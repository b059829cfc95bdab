// Tests of the text answer's layout arithmetic: lines, key sizes, the on-screen keys, side keys and field.
#include "interview/ui/ZaiKeyboardLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Twenty-six letters and two blanks fill the 28 keys exactly. A blank character hides its key
// instead of leaving a key with no label.
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ  ");
// The shifted text is also 28 characters long, so under Shift every key has a sign.
const QString kSigns = QStringLiteral("1234567890-.,;:?!/'+()*%$#<>");

// A 1300 x 700 area at (10, 20): unit 100, key height (700 - 100) / 6 = 100.
ZaiKeyboardInput Base()
{
    ZaiKeyboardInput in;
    in.rcArea = QRect(10, 20, 1300, 700);
    in.nDisplayChars = 20;
    // Line count is nDisplayChars × nWidthX / area width + 1. Here 20 × 10 = 200, and 200 / 1300 =
    // 0, which gives one line.
    in.nWidthX = 10;
    // The field's one-line width is nDisplayChars × nWidthW: 20 × 16 = 320.
    in.nWidthW = 16;
    // The key height's line term is lines × this height. Here 1 × 20 = 20, which is below the
    // seventh, 700 / 7 = 100, so the seventh is what gets subtracted.
    in.nKeypadFontHeight = 20;
    in.nLineHeight = 30;
    // A quarter inch at 96 dots per inch is 24 pixels, the lowest key height allowed.
    in.nDpiY = 96;
    in.strLetters = kLetters;
    in.strSigns = kSigns;
    return in;
}

TEST(KeyboardLayout, KeysAreOneUnitByOneKeyHeightOneAndAHalfApart)
{
    const CZaiKeyboardLayout l(Base());
    EXPECT_EQ(l.KeyUnit(), 100);
    EXPECT_EQ(l.KeyHeight(), 100);
    EXPECT_FALSE(l.ShrinkFieldFont());
    const auto keys = l.Keys(false);
    ASSERT_EQ(keys.size(), 28u);
    EXPECT_EQ(keys[0].rect, QRect(10, 20, 100, 100));
    // Columns step one and a half units: 10 + 150 = 160.
    EXPECT_EQ(keys[1].rect, QRect(160, 20, 100, 100));
    // Index 8 is 7 + 1: x = 10 + 150 = 160, y = 20 + 150 = 170.
    EXPECT_EQ(keys[8].rect, QRect(160, 170, 100, 100)); // row 2, column 2
    // 27 = 3 × 7 + 6: x = 10 + 6 × 150 = 910, y = 20 + 3 × 150 = 470.
    EXPECT_EQ(keys[27].rect, QRect(910, 470, 100, 100)); // row 4, column 7
    EXPECT_EQ(keys[0].ch, QLatin1Char('A'));
    EXPECT_EQ(keys[25].ch, QLatin1Char('Z'));
    EXPECT_TRUE(keys[25].bVisible);
    // The two blanks of the letters hide their keys.
    EXPECT_FALSE(keys[26].bVisible);
    EXPECT_FALSE(keys[27].bVisible);
}

TEST(KeyboardLayout, ShiftTakesTheSecondTextAndAShortTextHidesTheRest)
{
    ZaiKeyboardInput in = Base();
    // In "12 4", position 2 is a blank and hides its key, and keys 4 to 27 lie past the end of the
    // text.
    in.strSigns = QStringLiteral("12 4");
    const auto keys = CZaiKeyboardLayout(in).Keys(true);
    ASSERT_EQ(keys.size(), 28u);
    EXPECT_EQ(keys[0].ch, QLatin1Char('1'));
    EXPECT_TRUE(keys[1].bVisible);
    EXPECT_FALSE(keys[2].bVisible);
    EXPECT_TRUE(keys[3].bVisible);
    for (std::size_t i = 4; i < keys.size(); ++i)
        EXPECT_FALSE(keys[i].bVisible) << i;
}

TEST(KeyboardLayout, SideKeysStandInAColumnAtElevenUnitsTwoUnitsWide)
{
    const auto side = CZaiKeyboardLayout(Base()).SideKeys();
    ASSERT_EQ(side.size(), 4u);
    EXPECT_EQ(side[0].key, ZaiSideKey::Clear);
    EXPECT_EQ(side[1].key, ZaiSideKey::Backspace);
    EXPECT_EQ(side[2].key, ZaiSideKey::Shift);
    EXPECT_EQ(side[3].key, ZaiSideKey::Space);
    // x = 10 + 11 × 100 = 1110. The width is two units (200) and the height one key height (100).
    // Rows step 150, the same as the letter keys.
    EXPECT_EQ(side[0].rect, QRect(1110, 20, 200, 100));
    EXPECT_EQ(side[1].rect, QRect(1110, 170, 200, 100));
    EXPECT_EQ(side[2].rect, QRect(1110, 320, 200, 100));
    EXPECT_EQ(side[3].rect, QRect(1110, 470, 200, 100));
    for (const auto& s : side)
        EXPECT_TRUE(s.bVisible);
}

TEST(KeyboardLayout, ShiftIsHiddenWhenTheSecondTextIsEmpty)
{
    ZaiKeyboardInput in = Base();
    // With no shifted text, Shift has nothing to offer and is hidden. It still keeps its slot, so
    // Space stays fourth.
    in.strSigns.clear();
    const auto side = CZaiKeyboardLayout(in).SideKeys();
    ASSERT_EQ(side.size(), 4u);
    EXPECT_EQ(side[2].key, ZaiSideKey::Shift);
    EXPECT_FALSE(side[2].bVisible);
    EXPECT_TRUE(side[3].bVisible);
}

TEST(KeyboardLayout, TouchKeyboardSettingGetsTheOpenKeyAndTheFieldAtTheTop)
{
    ZaiKeyboardInput in = Base();
    // On the touch setting no letter keys are built. The third side key becomes OpenKeyboard in
    // Shift's slot at y = 20 + 2 × 150 = 320, and Space is dropped.
    in.nSetting = ZAI_KEYBOARD_TOUCH;
    const CZaiKeyboardLayout l(in);
    EXPECT_FALSE(l.HasKeyboard());
    EXPECT_TRUE(l.Keys(false).empty());
    const auto side = l.SideKeys();
    ASSERT_EQ(side.size(), 3u);
    EXPECT_EQ(side[2].key, ZaiSideKey::OpenKeyboard);
    EXPECT_EQ(side[2].rect, QRect(1110, 320, 200, 100));
    // One line of 20 "W"s (320) at the top of the area.
    EXPECT_EQ(l.FieldRect(), QRect(10, 20, 320, 30));
}

TEST(KeyboardLayout, FieldStandsSixKeyHeightsDownOneLineAsWideAsItsCharacters)
{
    // By default, y = 20 + 6 × 100 = 620, the width is 20 × 16 = 320, and the height is one line
    // of 30.
    EXPECT_EQ(CZaiKeyboardLayout(Base()).FieldRect(), QRect(10, 620, 320, 30));
    ZaiKeyboardInput in = Base();
    in.nDisplayChars = 80; // 80 x 10 = 800 < 1300: still one line, 80 x 16 = 1280 wide
    EXPECT_EQ(CZaiKeyboardLayout(in).FieldRect(), QRect(10, 620, 1280, 30));
    // 100 × 12 = 1200 < 1300 still gives one line, but its width of 100 × 16 = 1600 is clipped to
    // the area's 1300.
    in.nDisplayChars = 100; // one line, but at most the area's width
    in.nWidthX = 12;
    EXPECT_EQ(CZaiKeyboardLayout(in).Lines(), 1);
    EXPECT_EQ(CZaiKeyboardLayout(in).FieldRect().width(), 1300);
}

struct LinesCase
{
    const char* name;
    UINT nChars;
    int nWidthX;
    int nLines;
};

class KeyboardLinesTest : public testing::TestWithParam<LinesCase>
{
};

TEST_P(KeyboardLinesTest, LinesAreCharactersTimesXOverTheWidthPlusOneAtMostThree)
{
    ZaiKeyboardInput in = Base();
    in.nDisplayChars = GetParam().nChars;
    in.nWidthX = GetParam().nWidthX;
    const CZaiKeyboardLayout l(in);
    EXPECT_EQ(l.Lines(), GetParam().nLines);
    // The field height is the line count times nLineHeight 30. Any field of more than one line
    // takes the full width of 1300.
    EXPECT_EQ(l.FieldRect().height(), 30 * GetParam().nLines);
    if (GetParam().nLines > 1) {
        EXPECT_EQ(l.FieldRect().width(), 1300);
    }
}

// 129 × 10 = 1290 gives 0 + 1 = 1 line. 130 × 10 = 1300 gives 2, and 260 × 10 = 2600 gives 3. The
// cap is 3. The largest UINT times 50 does not fit in 32 bits, and the expected 3 requires that
// product not to wrap round to a small count.
INSTANTIATE_TEST_SUITE_P(Lines, KeyboardLinesTest,
    testing::Values(LinesCase { "none", 0, 10, 1 }, LinesCase { "just_below", 129, 10, 1 },
        LinesCase { "exactly_one_width", 130, 10, 2 }, LinesCase { "two", 200, 10, 2 },
        LinesCase { "three", 260, 10, 3 }, LinesCase { "capped", 9999, 10, 3 },
        LinesCase { "huge_count", 0xFFFFFFFFu, 50, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyboardLayout, KeyHeightSubtractsTheLargerOfASeventhAndTheLines)
{
    ZaiKeyboardInput in = Base();
    in.nKeypadFontHeight = 40;
    in.nDisplayChars = 300; // 3 lines x 40 = 120 > 700 / 7
    const CZaiKeyboardLayout l(in);
    EXPECT_EQ(l.Lines(), 3);
    // (700 - 120) / 6 = 96.
    EXPECT_EQ(l.KeyHeight(), (700 - 120) / 6);
}

TEST(KeyboardLayout, KeyHeightBelowAQuarterInchBecomesAQuarterInchAndShrinksTheFont)
{
    ZaiKeyboardInput in = Base();
    in.rcArea = QRect(0, 0, 1300, 150); // (150 - 21) / 6 = 21 < 96 / 4
    const CZaiKeyboardLayout l(in);
    // Raising the height to the quarter inch (24) also asks for the smaller field font.
    EXPECT_EQ(l.KeyHeight(), 24);
    EXPECT_TRUE(l.ShrinkFieldFont());
    // 175 / 7 = 25, and 25 is above one line of 20. Then (175 - 25) / 6 = 25, which is at least
    // 24, so there is no raise and no shrink.
    in.rcArea = QRect(0, 0, 1300, 175); // (175 - 25) / 6 = 25
    EXPECT_EQ(CZaiKeyboardLayout(in).KeyHeight(), 25);
    EXPECT_FALSE(CZaiKeyboardLayout(in).ShrinkFieldFont());
}

struct BuildCase
{
    const char* name;
    int nSetting;
    bool bLocked;
    bool bAudio;
    DWORD dwFlags;
    bool bKeyboard;
};

class KeyboardBuildTest : public testing::TestWithParam<BuildCase>
{
};

TEST_P(KeyboardBuildTest, OnScreenKeyboardIsBuiltAsTheSettingAndModeSay)
{
    ZaiKeyboardInput in = Base();
    in.nSetting = GetParam().nSetting;
    in.bKeyboardLocked = GetParam().bLocked;
    in.bHasAudio = GetParam().bAudio;
    in.dwItemFlags = GetParam().dwFlags;
    const CZaiKeyboardLayout l(in);
    EXPECT_EQ(l.HasKeyboard(), GetParam().bKeyboard);
    EXPECT_EQ(l.Keys(false).size(), GetParam().bKeyboard ? 28u : 0u);
}

// By the rows: setting 0 builds the keys whatever the lock and audio. Setting 1 builds them when
// locked with audio and without the 0x4000 item flag. Setting 2 builds them when locked with
// audio. A keyboard that is not built gives an empty key list, not 28 hidden keys.
INSTANTIATE_TEST_SUITE_P(Settings, KeyboardBuildTest,
    testing::Values(BuildCase { "buttons_always", 0, false, false, 0x4000, true },
        BuildCase { "physical", 1, false, true, 0, false },
        BuildCase { "physical_locked_no_audio", 1, true, false, 0, false },
        BuildCase { "physical_locked_audio", 1, true, true, 0, true },
        BuildCase { "physical_locked_audio_keyboard_flag", 1, true, true, 0x4000, false },
        BuildCase { "touch_locked_audio", 2, true, true, 0, true },
        BuildCase { "touch_unlocked", 2, false, true, 0, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyboardLayout, PhysicalKeyboardKeepsClearAndBackspaceOnly)
{
    ZaiKeyboardInput in = Base();
    // Under the physical setting there is no Shift or Space; only the two editing keys remain.
    in.nSetting = ZAI_KEYBOARD_PHYSICAL;
    const auto side = CZaiKeyboardLayout(in).SideKeys();
    ASSERT_EQ(side.size(), 2u);
    EXPECT_EQ(side[0].key, ZaiSideKey::Clear);
    EXPECT_EQ(side[1].key, ZaiSideKey::Backspace);
}

TEST(KeyboardLayout, LanguageBarAboveTheFieldOrBesideALowOne)
{
    const QSize bar(90, 28);
    // The field is 30 high, so the 90 × 28 bar stands on its top edge: y = 620 - 28 = 592, with
    // left edges aligned.
    auto above = CZaiKeyboardLayout::LangBarPlace(QRect(10, 620, 320, 30), bar, QSize(60, 18), 20);
    EXPECT_FALSE(above.bSmall);
    EXPECT_EQ(above.rect, QRect(10, 592, 90, 28));
    // A field only 23 high takes the small 60 × 18 bar beside it: x = 10 + 320 = 330, with its top
    // at the field's 620.
    auto beside = CZaiKeyboardLayout::LangBarPlace(QRect(10, 620, 320, 23), bar, QSize(60, 18), 20);
    EXPECT_TRUE(beside.bSmall);
    EXPECT_EQ(beside.rect, QRect(330, 620, 60, 18));
}

} // namespace

// Tests of pattern entry without windows: placeholders, slot rules, the caret, erasing, the stored text, and
// where the group's field and keys go.
#include "interview/ui/ZaiPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds each character through TypeChar, ignoring refusals, and returns the display.
QString Typed(CZaiPatternLogic& logic, const char* keys)
{
    for (const char* p = keys; *p; ++p)
        logic.TypeChar(QLatin1Char(*p));
    return logic.Display();
}

// In a pattern, "#" is a digit slot and "?" a letter slot. An empty digit slot shows "_ " and an
// empty letter slot "_" plus a no-break space. Text keeps "#" or "?" for each unfilled slot.
struct DisplayCase
{
    const char* name;
    const char* pattern;
    const char* typed;
    const char* display;
    const char* text;
    bool bComplete;
};

class PatternDisplayTest : public ::testing::TestWithParam<DisplayCase>
{
};

// Each case types its keys, then checks the display, the stored text and whether every slot is
// filled.
TEST_P(PatternDisplayTest, ShowsAndStores)
{
    const DisplayCase& c = GetParam();
    CZaiPatternLogic logic(QString::fromUtf8(c.pattern));
    EXPECT_EQ(Typed(logic, c.typed), QString::fromUtf8(c.display));
    EXPECT_EQ(logic.Text(), QString::fromUtf8(c.text));
    EXPECT_EQ(logic.IsComplete(), c.bComplete);
}

// Case names come from the name field. "#" typed "12" keeps only the 1, and a pattern with no
// slots is complete with nothing typed.
INSTANTIATE_TEST_SUITE_P(Patterns, PatternDisplayTest,
    ::testing::Values(DisplayCase { "DigitSlots", "(###)", "", "(_ _ _ )", "(###)", false },
        DisplayCase { "LetterSlotHasNoBreakSpace", "?-#", "", "_\u00A0-_ ", "?-#", false },
        DisplayCase { "PartlyFilled", "(###)", "1", "(1_ _ )", "(1##)", false },
        DisplayCase { "FilledKeepsLiterals", "(###)", "123", "(123)", "(123)", true },
        DisplayCase { "LiteralsPassedOver", "##-##", "1234", "12-34", "12-34", true },
        DisplayCase { "Mixed", "?\?-###", "ab123", "ab-123", "ab-123", true },
        DisplayCase { "LetterOnDigitSlotRefused", "#?", "a", "_ _\u00A0", "#?", false },
        DisplayCase { "DigitOnLetterSlotRefused", "?#", "1", "_\u00A0_ ", "?#", false },
        DisplayCase { "PastTheLastSlotRefused", "#", "12", "1", "1", true },
        DisplayCase { "NoSlots", "ABC", "", "ABC", "ABC", true }),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// CurrentPosition is the current slot's index in the pattern, and DisplayCaret is its index in the
// display. After "(4" both are 2, and two digit slots remain.
TEST(ZaiPatternLogic, RefusedCharacterLeavesTheCaret)
{
    CZaiPatternLogic logic(QStringLiteral("(###)"));
    EXPECT_EQ(logic.CurrentPosition(), 1);
    EXPECT_EQ(logic.DisplayCaret(), 1);
    EXPECT_FALSE(logic.TypeChar(QChar(u'x')));
    EXPECT_EQ(logic.CurrentPosition(), 1);
    EXPECT_TRUE(logic.TypeChar(QChar(u'4')));
    EXPECT_EQ(logic.CurrentPosition(), 2);
    EXPECT_EQ(logic.DisplayCaret(), 2); // after "(4"
    EXPECT_EQ(logic.CurrentKind(), CZaiPatternLogic::Digit);
    EXPECT_EQ(logic.Remaining(), 2);
}

// Once the last slot is filled there is no current slot (-1), the caret sits at the end of the
// display, and any further character is refused.
TEST(ZaiPatternLogic, FillingTheLastSlotLeavesNoCurrentSlot)
{
    CZaiPatternLogic logic(QStringLiteral("(##)"));
    Typed(logic, "12");
    EXPECT_EQ(logic.CurrentPosition(), -1);
    EXPECT_EQ(logic.DisplayCaret(), 4); // the end of "(12)"
    EXPECT_FALSE(logic.TypeChar(QChar(u'3')));
}

// Backspace returns false when nothing is entered. Otherwise it empties the last filled slot and
// passes over literals, so the caret returns to slot 1. Clear empties every slot.
TEST(ZaiPatternLogic, BackspaceRestoresThePlaceholder)
{
    CZaiPatternLogic logic(QStringLiteral("##-#"));
    EXPECT_FALSE(logic.Backspace()); // nothing entered: a beep
    Typed(logic, "123");
    EXPECT_TRUE(logic.Backspace());
    EXPECT_EQ(logic.Display(), QStringLiteral("12-_ "));
    EXPECT_TRUE(logic.Backspace());
    EXPECT_EQ(logic.Display(), QStringLiteral("1_ -_ "));
    EXPECT_EQ(logic.CurrentPosition(), 1);
    logic.Clear();
    EXPECT_EQ(logic.Display(), QStringLiteral("_ _ -_ "));
    EXPECT_EQ(logic.Remaining(), 3);
}

// SetText accepts only text whose literals, length and slot kinds all match. A refused text leaves
// the last accepted one in place.
TEST(ZaiPatternLogic, RecordedTextFillsTheSlots)
{
    CZaiPatternLogic logic(QStringLiteral("(###)?"));
    EXPECT_TRUE(logic.SetText(QStringLiteral("(456)k")));
    EXPECT_EQ(logic.Display(), QStringLiteral("(456)k"));
    EXPECT_TRUE(logic.IsComplete());
    EXPECT_FALSE(logic.SetText(QStringLiteral("[456]k"))); // a literal differs
    EXPECT_FALSE(logic.SetText(QStringLiteral("(45)k"))); // the length differs
    EXPECT_FALSE(logic.SetText(QStringLiteral("(4x6)k"))); // a letter in a digit slot
    EXPECT_EQ(logic.Text(), QStringLiteral("(456)k"));
}

TEST(ZaiPatternGroupLayout, DigitKeysThreeByThreeWithZeroInTheMiddle)
{
    // Layout is computed from the mask, the area and the width of "W", with no widgets involved.
    const ZaiPatternLayout l = CZaiPatternGroup::Layout(QStringLiteral("(###)"), QSize(900, 600), 20);
    ASSERT_EQ(l.keys.size(), 10u);
    // (5 characters + 3 slots / 3) widths of "W".
    EXPECT_EQ(l.field.width(), 6 * 20);
    // Digit keys sit two key widths apart, and rows are 1.5 key heights apart. Zero gets its own
    // row under the middle column, and there is no Shift.
    const int kw = l.keys[0].width();
    EXPECT_EQ(l.keys[1].left() - l.keys[0].left(), 2 * kw);
    EXPECT_EQ(l.keys[3].top() - l.keys[0].top(), l.keys[0].height() * 3 / 2);
    EXPECT_EQ(l.keys[9].left(), l.keys[1].left()); // "0" under "2", "5", "8"
    EXPECT_GT(l.keys[9].top(), l.keys[8].top());
    EXPECT_TRUE(l.shift.isNull());
    for (const QRect& rc : l.keys)
        EXPECT_TRUE(QRect(0, 0, 900, 600).contains(rc));
    EXPECT_TRUE(QRect(0, 0, 900, 600).contains(l.back));
    EXPECT_FALSE(l.clear.intersects(l.keys[2]));
}

TEST(ZaiPatternGroupLayout, LetterKeysFourRowsOfSevenAndShift)
{
    const ZaiPatternLayout l = CZaiPatternGroup::Layout(QStringLiteral("?\?-##"), QSize(1300, 700), 30);
    ASSERT_EQ(l.keys.size(), 28u);
    // Letter keys sit 1.5 key widths apart in rows of seven, so key 27 falls under key 6. Shift is
    // placed clear of that last column.
    const int kw = l.keys[0].width();
    EXPECT_EQ(l.keys[1].left() - l.keys[0].left(), kw * 3 / 2);
    EXPECT_EQ(l.keys[7].top() - l.keys[0].top(), l.keys[0].height() * 3 / 2);
    EXPECT_EQ(l.keys[27].left(), l.keys[6].left());
    EXPECT_FALSE(l.shift.isNull());
    for (const QRect& rc : l.keys)
        EXPECT_TRUE(QRect(0, 0, 1300, 700).contains(rc));
    EXPECT_TRUE(QRect(0, 0, 1300, 700).contains(l.shift));
    EXPECT_FALSE(l.shift.intersects(l.keys[6]));
}

TEST(ZaiPatternGroupLayout, FieldIsLimitedToTheAreaWidth)
{
    const QString strLong(60, QLatin1Char('#'));
    // Sixty slots would need more than 500 pixels, so the field takes the whole area width.
    EXPECT_EQ(CZaiPatternGroup::Layout(strLong, QSize(500, 400), 20).field.width(), 500);
}

} // namespace

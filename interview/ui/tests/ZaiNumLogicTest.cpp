// Tests of the number entry's rules without windows: typing, stepping, reading and showing values (decimals,
// month names, 12-hour times), reading and judging numbers, the keypad's arithmetic and labels.
#include "interview/ui/ZaiNumLogic.h"
#include "interview/ui/ZaiKeypad.h"
#include "interview/ui/ZaiNumberResponses.h"
#include "interview/ui/ZaiRangeMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds an English locale with "." as the decimal separator and three-letter month names in
// calendar order, so that element 0 is "Jan"; the month cases expect "Mar" to read as 3 and the
// value 3 to show as "Mar".
ZaiNumLocale English()
{
    ZaiNumLocale l;
    l.strDecimal = QStringLiteral(".");
    const char* names[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    for (int i = 0; i < 12; ++i)
        l.months[static_cast<std::size_t>(i)] = QString::fromLatin1(names[i]);
    return l;
}

// Wraps the setup so each case only states flags, bounds and decimals; nDecimals defaults to 0 for
// whole-number fields, and every logic built here uses the English locale.
CZaiNumLogic Logic(DWORD dwFlags, std::int64_t llMin, std::int64_t llMax, UINT nDecimals = 0)
{
    ZaiNumSetup s;
    s.dwFlags = dwFlags;
    s.llMin = llMin;
    s.llMax = llMax;
    s.nDecimals = nDecimals;
    s.locale = English();
    return CZaiNumLogic(s);
}

// ---- typing ----

struct TypeCase
{
    // The case name becomes the gtest suffix through the naming lambda, so each name must be
    // unique and hold only letters, digits or underscores.
    const char* name;
    DWORD dwFlags;
    UINT nDecimals;
    std::int64_t llMin, llMax;
    const char* before;
    // Selection before the key, from nSelStart to nSelEnd; equal values mean a bare caret, for
    // example 1, 1 in "1" puts the caret after the digit.
    int nSelStart, nSelEnd;
    // The key as a UTF-16 unit; rows use 8 for backspace, and other keys are given as character
    // literals.
    char16_t ch;
    const char* after; // the text afterwards
    // Expected caret (nSelEnd) after an accepted key; it is only compared when the key neither
    // beeped nor asked for a step.
    int nCaret;
    bool bBeep;
    // Step request the key turns into: -1 down, 1 up, 0 none; when it is non-zero the text is
    // expected unchanged.
    int nStep;
};

class NumTypeTest : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(NumTypeTest, CharacterRules)
{
    const TypeCase& c = GetParam();
    const CZaiNumLogic logic = Logic(c.dwFlags, c.llMin, c.llMax, c.nDecimals);
    const ZaiNumState before { QString::fromUtf8(c.before), c.nSelStart, c.nSelEnd };
    const ZaiNumTyped typed = logic.TypeChar(before, QChar(c.ch));
    EXPECT_EQ(typed.state.strText, QString::fromUtf8(c.after));
    EXPECT_EQ(typed.bBeep, c.bBeep);
    EXPECT_EQ(typed.nStep, c.nStep);
    // A beep or a step leaves the text as it was, so nCaret in those rows just repeats the old
    // position and is not checked.
    if (!c.bBeep && c.nStep == 0) {
        EXPECT_EQ(typed.state.nSelEnd, c.nCaret);
    }
}

// Single-letter flag aliases keep each table row on one line; rows may combine them, as in S |
// ZAI_NUM_PLUS_STEPS.
constexpr DWORD D = ZAI_NUM_DECIMALS;
constexpr DWORD S = ZAI_NUM_SIGN;
constexpr DWORD H = ZAI_NUM_HOUR12;
constexpr DWORD M = ZAI_NUM_MONTH;

// Worked rows: "DecimalInsertedBeforeLast" types 7 with the caret between "." and "5" in "1.5",
// giving "1.75" with the caret at 3, because two decimals are still within nDecimals = 2. In
// "PastTheLimit" the result "1001" is refused with a beep. Under the sign flag '-' toggles the
// sign: "5" becomes "-5" with the caret at 1, and "-5" becomes "5" with the caret at 0. With
// ZAI_NUM_PLUS_STEPS the same key steps down instead. Letters and blanks are only accepted under
// the 12-hour or month flags.
INSTANTIATE_TEST_SUITE_P(Typing, NumTypeTest,
    ::testing::Values(TypeCase { "Digit", 0, 0, 1, 100, "1", 1, 1, u'2', "12", 2, false, 0 },
        TypeCase { "DigitReplacesSelection", 0, 0, 1, 100, "123", 0, 3, u'7', "7", 1, false, 0 },
        TypeCase { "Backspace", 0, 0, 1, 100, "12", 2, 2, 8, "1", 1, false, 0 },
        TypeCase { "BackspaceSelection", 0, 0, 1, 100, "123", 1, 3, 8, "1", 1, false, 0 },
        TypeCase { "PastTheLimit", 0, 0, 1, 100, "100", 3, 3, u'1', "100", 3, true, 0 },
        TypeCase { "Separator", D, 2, 0, 100, "1", 1, 1, u'.', "1.", 2, false, 0 },
        TypeCase { "SecondSeparatorBeeps", D, 2, 0, 100, "1.5", 3, 3, u'.', "1.5", 3, true, 0 },
        TypeCase { "SeparatorWithoutDecimals", 0, 0, 0, 100, "1", 1, 1, u'.', "1", 1, true, 0 },
        TypeCase { "SeparatorOverSelectedSeparator", D, 2, 0, 100, "1.5", 1, 2, u'.', "1.5", 2, false, 0 },
        TypeCase { "ThirdDecimalBeeps", D, 2, 0, 100, "1.50", 4, 4, u'7', "1.50", 4, true, 0 },
        TypeCase { "DecimalInsertedBeforeLast", D, 2, 0, 100, "1.5", 2, 2, u'7', "1.75", 3, false, 0 },
        TypeCase { "MinusAddsSign", S, 0, -50, 50, "5", 1, 1, u'-', "-5", 1, false, 0 },
        TypeCase { "MinusRemovesSign", S, 0, -50, 50, "-5", 2, 2, u'-', "5", 0, false, 0 },
        TypeCase { "PlusRemovesSign", S, 0, -50, 50, "-5", 2, 2, u'+', "5", 0, false, 0 },
        TypeCase { "PlusOnPositiveBeeps", S, 0, -50, 50, "5", 1, 1, u'+', "5", 1, true, 0 },
        TypeCase { "MinusWithoutSignFlag", 0, 0, -50, 50, "5", 1, 1, u'-', "5", 1, true, 0 },
        TypeCase { "MinusSteps", S | ZAI_NUM_PLUS_STEPS, 0, 1, 9, "5", 1, 1, u'-', "5", 1, false, -1 },
        TypeCase { "GreaterSteps", 0, 0, 1, 9, "5", 1, 1, u'>', "5", 1, false, 1 },
        TypeCase { "LessSteps", 0, 0, 1, 9, "5", 1, 1, u'<', "5", 1, false, -1 },
        TypeCase { "LetterBeeps", 0, 0, 1, 100, "1", 1, 1, u'a', "1", 1, true, 0 },
        TypeCase { "BlankBeeps", 0, 0, 1, 100, "1", 1, 1, u' ', "1", 1, true, 0 },
        TypeCase { "NonAsciiGoesIn", 0, 0, 1, 1000, "1", 1, 1, u'\u0663', "1\u0663", 2, false, 0 },
        TypeCase { "LetterIn12Hour", H, 0, 0, 23, "9 ", 2, 2, u'p', "9 p", 3, false, 0 },
        TypeCase { "BlankIn12Hour", H, 0, 0, 23, "9", 1, 1, u' ', "9 ", 2, false, 0 },
        TypeCase { "LetterInMonth", M, 0, 1, 12, "M", 1, 1, u'a', "Ma", 2, false, 0 }),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

// ---- value text ----

struct ValueCase
{
    // Text as the user left it, and the canonical text ValueText is expected to turn it into
    // before the range check reads it.
    const char* name;
    DWORD dwFlags;
    UINT nDecimals;
    std::int64_t llMin, llMax;
    const char* text;
    const char* value;
};

class NumValueTest : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(NumValueTest, ReadsAsTheCheckDoes)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(Logic(c.dwFlags, c.llMin, c.llMax, c.nDecimals).ValueText(QString::fromUtf8(c.text)),
        QString::fromUtf8(c.value));
}

// Decimals are padded to nDecimals ("1.5" to "1.50", "3." to "3.00"). Month names match in any
// case. A name that matches no month becomes 13, one above the maximum of 12, so the range check
// rejects it. In 12-hour mode "12 AM" becomes 0, "12 PM" becomes 12, and "1 pm" becomes 13. An
// hour above 12, a missing designator or an unknown designator all become 24, one above the
// maximum of 23.
INSTANTIATE_TEST_SUITE_P(Values, NumValueTest,
    ::testing::Values(ValueCase { "EmptyStaysEmpty", D, 2, 0, 100, "", "" },
        ValueCase { "OneDecimalPadded", D, 2, 0, 100, "1.5", "1.50" },
        ValueCase { "SeparatorAdded", D, 2, 0, 100, "2", "2.00" },
        ValueCase { "TrailingSeparator", D, 2, 0, 100, "3.", "3.00" },
        ValueCase { "Plain", 0, 0, 0, 100, "42", "42" },
        ValueCase { "TwoDigits", ZAI_NUM_TWO_DIGITS, 0, 0, 59, "7", "07" },
        ValueCase { "MonthName", M, 0, 1, 12, "Mar", "3" },
        ValueCase { "MonthNameAnyCase", M, 0, 1, 12, "sEP", "9" },
        ValueCase { "MonthNumber", M, 0, 1, 12, "11", "11" },
        ValueCase { "UnknownMonthIsAboveMaximum", M, 0, 1, 12, "Xyz", "13" },
        ValueCase { "TwelveAmIsMidnight", H, 0, 0, 23, "12 AM", "0" },
        ValueCase { "TwelvePmIsNoon", H, 0, 0, 23, "12 PM", "12" },
        ValueCase { "PmAddsTwelve", H, 0, 0, 23, "1 pm", "13" },
        ValueCase { "AmKeepsHour", H, 0, 0, 23, "9 AM", "9" },
        ValueCase { "HourAboveTwelveOutOfRange", H, 0, 0, 23, "13 PM", "24" },
        ValueCase { "TwentyFourIsOutOfRangeToo", H, 0, 0, 23, "24 AM", "24" },
        ValueCase { "NoDesignatorOutOfRange", H, 0, 0, 23, "9", "24" },
        ValueCase { "UnknownDesignatorOutOfRange", H, 0, 0, 23, "9 XM", "24" }),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// ---- display ----

struct ShowCase
{
    const char* name;
    DWORD dwFlags;
    // Mirrors the locale flag that puts the AM/PM designator before the hour, as in "AM 9".
    bool bDesignatorFirst;
    std::int64_t llValue;
    const char* shown;
};

class NumShowTest : public ::testing::TestWithParam<ShowCase>
{
};

TEST_P(NumShowTest, ShowsInTheFieldsForm)
{
    const ShowCase& c = GetParam();
    ZaiNumSetup s;
    s.dwFlags = c.dwFlags;
    s.llMin = 0;
    // The maximum is 24 rather than 23 so the value 24 can be shown; the table expects it to
    // display as "12 AM", the same as 0.
    s.llMax = 24;
    s.locale = English();
    s.locale.bDesignatorFirst = c.bDesignatorFirst;
    EXPECT_EQ(CZaiNumLogic(s).DisplayText(c.llValue), QString::fromUtf8(c.shown));
}

// 12-hour rows trace as follows: 0 and 24 show as "12 AM", 12 as "12 PM", and 13 as "1 PM", so the
// hour shown is the value modulo 12, with 0 shown as 12.
INSTANTIATE_TEST_SUITE_P(Display, NumShowTest,
    ::testing::Values(ShowCase { "MidnightIsTwelveAm", H, false, 0, "12 AM" },
        ShowCase { "TwentyFourIsTwelveAm", H, false, 24, "12 AM" },
        ShowCase { "Morning", H, false, 11, "11 AM" }, ShowCase { "Noon", H, false, 12, "12 PM" },
        ShowCase { "Afternoon", H, false, 13, "1 PM" }, ShowCase { "LastHour", H, false, 23, "11 PM" },
        ShowCase { "DesignatorFirst", H, true, 9, "AM 9" }, ShowCase { "Month", M, false, 3, "Mar" },
        ShowCase { "TwoDigits", ZAI_NUM_TWO_DIGITS, false, 5, "05" },
        ShowCase { "Number", 0, false, 17, "17" }),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

// With the designator first, only "PM 3" parses (to 15); "3 PM" gives no value. The final check
// shows that the displayed form of 0 parses back to 0.
TEST(ZaiNumLogic, DesignatorFirstParsesBothWays)
{
    ZaiNumSetup s;
    s.dwFlags = H;
    s.llMax = 23;
    s.locale = English();
    s.locale.bDesignatorFirst = true;
    const CZaiNumLogic logic(s);
    EXPECT_EQ(logic.ParseHour12(QStringLiteral("PM 3")), 15);
    EXPECT_EQ(logic.ParseHour12(QStringLiteral("3 PM")), std::nullopt);
    EXPECT_EQ(logic.ParseHour12(logic.DisplayText(0)), 0);
}

// ---- stepping ----

TEST(ZaiNumLogic, BigStepsOnOneToHundredEndAtTheLimitThenStartAgain)
{
    // BigStep for the range 1 to 100 is 12. A big step up from 95 clamps to 100. A further step up
    // at the limit beeps, empties the text and reports no value. A small step up from that empty
    // text starts again at the minimum, 1.
    const CZaiNumLogic logic = Logic(0, 1, 100);
    EXPECT_EQ(logic.BigStep(), 12);
    ZaiNumStep step = logic.Step(QStringLiteral("95"), 1, true);
    EXPECT_EQ(step.strText, QStringLiteral("100"));
    EXPECT_FALSE(step.bBeep);
    EXPECT_TRUE(step.bHasValue);
    step = logic.Step(step.strText, 1, true);
    EXPECT_TRUE(step.bBeep);
    EXPECT_TRUE(step.strText.isEmpty());
    EXPECT_FALSE(step.bHasValue);
    step = logic.Step(step.strText, 1, false);
    EXPECT_EQ(step.strText, QStringLiteral("1"));
    EXPECT_FALSE(step.bBeep);
}

struct StepCase
{
    const char* name;
    DWORD dwFlags;
    std::int64_t llMin, llMax;
    const char* from;
    int nDirection;
    bool bBig;
    const char* to;
    bool bBeep;
};

class NumStepTest : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(NumStepTest, Steps)
{
    const StepCase& c = GetParam();
    const ZaiNumStep step
        = Logic(c.dwFlags, c.llMin, c.llMax).Step(QString::fromUtf8(c.from), c.nDirection, c.bBig);
    EXPECT_EQ(step.strText, QString::fromUtf8(c.to));
    EXPECT_EQ(step.bBeep, c.bBeep);
    // In every row, a step either produces a value or beeps, never both and never neither.
    EXPECT_EQ(step.bHasValue, !c.bBeep);
}

// From empty, stepping down shows the maximum, a small step up shows the minimum, and a big step
// up gives 12 on 1 to 100, which equals 0 + 12 counting from one below the minimum. Text above the
// maximum beeps when stepped up but clamps to 100 when stepped down. Big steps are 2 on 1 to 10,
// and 3 for both months and hours.
INSTANTIATE_TEST_SUITE_P(Steps, NumStepTest,
    ::testing::Values(StepCase { "EmptyDownShowsMaximum", 0, 1, 100, "", -1, false, "100", false },
        StepCase { "EmptyBigUpStartsBelowMinimum", 0, 1, 100, "", 1, true, "12", false },
        StepCase { "BigDownClampsAtMinimum", 0, 1, 100, "5", -1, true, "1", false },
        StepCase { "AtMinimumDownBeeps", 0, 1, 100, "1", -1, false, "", true },
        StepCase { "AboveMaximumUpBeeps", 0, 1, 100, "500", 1, false, "", true },
        StepCase { "AboveMaximumDownClamps", 0, 1, 100, "500", -1, true, "100", false },
        StepCase { "SmallBigStepIsTwo", 0, 1, 10, "3", 1, true, "5", false },
        StepCase { "DecimalsStepWholeUnits", D, 0, 100, "1.50", 1, false, "2", false },
        StepCase { "EmptyMonthUpShowsFirstMonth", M, 1, 12, "", 1, false, "Jan", false },
        StepCase { "MonthBigStepIsThree", M, 1, 12, "Jan", 1, true, "Apr", false },
        StepCase { "HourStepsThroughNoon", H, 0, 23, "11 AM", 1, false, "12 PM", false },
        StepCase { "HourBigStepIsThree", H, 0, 23, "12 AM", 1, true, "3 AM", false },
        StepCase { "NegativeRange", S, -5, 5, "-5", 1, false, "-4", false }),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(ZaiNumLogic, TextLimitCoversTheWidestBound)
{
    // Each limit is the length of the widest bound as text: "100" is 3, "-50" is 3, "100.00" is 6,
    // and a 12-hour entry such as "12 AM" is 5.
    EXPECT_EQ(Logic(0, 1, 100).TextLimit(), 3);
    EXPECT_EQ(Logic(S, -50, 5).TextLimit(), 3);
    EXPECT_EQ(Logic(D, 0, 100, 2).TextLimit(), 6);
    EXPECT_EQ(Logic(H, 0, 23).TextLimit(), 5);
}

// ---- reading and judging numbers ----

struct ReadCase
{
    const char* name;
    const char* text;
    UINT nDecimals;
    bool bEmpty;
    // Value multiplied by 10^nDecimals; only compared when the text is not expected to read as
    // empty.
    std::int64_t llScaled;
};

class NumReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(NumReadTest, ReadsScaled)
{
    const ReadCase& c = GetParam();
    // The separator here is "," so that the "OtherSeparatorIsGarbage" row can show "." being
    // rejected.
    const ZaiNumValue v = ZaiReadNumber(QString::fromUtf8(c.text), c.nDecimals, QStringLiteral(","));
    EXPECT_EQ(v.bEmpty, c.bEmpty);
    if (!c.bEmpty) {
        EXPECT_EQ(v.llScaled, c.llScaled);
    }
}

// Scaling traced: "1,50" with 2 decimals gives 150, "7" gives 700, and "-0,05" gives -5. A bare
// sign or any stray character reads as empty rather than as zero. Arabic-Indic digits read as 42.
// The overflowing input is expected to come back as 2^60 instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Read, NumReadTest,
    ::testing::Values(ReadCase { "Decimals", "1,50", 2, false, 150 },
        ReadCase { "NegativeDecimals", "-0,05", 2, false, -5 }, ReadCase { "Whole", "42", 0, false, 42 },
        ReadCase { "MissingDecimalsScaled", "7", 2, false, 700 }, ReadCase { "Empty", "", 0, true, 0 },
        ReadCase { "SignOnly", "-", 0, true, 0 }, ReadCase { "Garbage", "4x2", 0, true, 0 },
        ReadCase { "OtherSeparatorIsGarbage", "1.5", 1, true, 0 },
        ReadCase { "ArabicIndicDigits", "\u0664\u0662", 0, false, 42 },
        ReadCase { "HugeStaysHuge", "99999999999999999999999", 0, false, std::int64_t { 1 } << 60 }),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// bNoMax leaves the optional maximum unset; verdict is the expected outcome against a minimum of 1
// and, otherwise, a maximum of 100.
struct JudgeCase
{
    const char* name;
    const char* text;
    UINT nDecimals;
    bool bNoMax;
    ZaiNumberVerdict verdict;
};

class NumJudgeTest : public ::testing::TestWithParam<JudgeCase>
{
};

TEST_P(NumJudgeTest, AgainstOneToHundred)
{
    const JudgeCase& c = GetParam();
    // Bounds are given in whole units while the text may carry decimals, so with 2 decimals
    // "100.00" is Ok, "100.01" is TooBig and "0.99" is TooSmall.
    ZaiNumberLimits limits;
    limits.llMin = 1;
    if (!c.bNoMax)
        limits.llMax = 100;
    limits.nDecimals = c.nDecimals;
    EXPECT_EQ(ZaiJudgeNumber(QString::fromUtf8(c.text), limits, QStringLiteral(".")).verdict, c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Judge, NumJudgeTest,
    ::testing::Values(JudgeCase { "Inside", "50", 0, false, ZaiNumberVerdict::Ok },
        JudgeCase { "Minimum", "1", 0, false, ZaiNumberVerdict::Ok },
        JudgeCase { "Below", "0", 0, false, ZaiNumberVerdict::TooSmall },
        JudgeCase { "Above", "101", 0, false, ZaiNumberVerdict::TooBig },
        JudgeCase { "Empty", "", 0, false, ZaiNumberVerdict::Empty },
        JudgeCase { "DecimalMaximum", "100.00", 2, false, ZaiNumberVerdict::Ok },
        JudgeCase { "DecimalJustAbove", "100.01", 2, false, ZaiNumberVerdict::TooBig },
        JudgeCase { "DecimalJustBelow", "0.99", 2, false, ZaiNumberVerdict::TooSmall },
        JudgeCase { "NoUpperBound", "99999999", 0, true, ZaiNumberVerdict::Ok }),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

TEST(ZaiNumberRange, MessageShowsScaledBounds)
{
    ZaiNumberLimits limits;
    limits.llMin = 1;
    limits.llMax = 100;
    limits.nDecimals = 2;
    // ZaiNumberRange scales the bounds by 10^2, so 1 and 100 become 100 and 10000. Format then
    // places them back into {0} and {1} as "1.00" and "100.00".
    const ZaiRange range = ZaiNumberRange(limits);
    EXPECT_EQ(range.lMin, 100);
    EXPECT_EQ(range.lMax, 10000);
    const QString strText = CZaiRangeMessage::Format(
        QStringLiteral("You must enter a value from {0} to {1}"), range, ZaiRangeLocale {}, true);
    EXPECT_EQ(strText, QStringLiteral("You must enter a value from 1.00 to 100.00"));

    // With no maximum, the range's upper bound is the ZAI_NO_BOUND sentinel.
    limits.llMax.reset();
    EXPECT_EQ(ZaiNumberRange(limits).lMax, ZAI_NO_BOUND);
}

// ---- keypad ----

TEST(ZaiKeypad, KeysFollowTheUnitAndRowPitch)
{
    // In a 1100 by 800 area, unit and row pitch both come out as 100. Keys sit in a three-column
    // grid with a 200 pitch starting at 50: index 0 is "1" at (50, 50), index 4 is "5" at (250,
    // 250), and index 9 is "-" on the fourth row at y = 650. With the second argument false there
    // is no prompt rectangle.
    const ZaiKeypadLayout k = CZaiKeypad::Layout(QRect(0, 0, 1100, 800), false, 20);
    EXPECT_EQ(k.u, 100);
    EXPECT_EQ(k.d, 100);
    EXPECT_EQ(k.keys[0], QRect(50, 50, 100, 100)); // "1"
    EXPECT_EQ(k.keys[2], QRect(450, 50, 100, 100)); // "3"
    EXPECT_EQ(k.keys[4], QRect(250, 250, 100, 100)); // "5"
    EXPECT_EQ(k.keys[9], QRect(50, 650, 100, 100)); // "-"
    EXPECT_EQ(k.keys[11], QRect(450, 650, 100, 100)); // "."
    EXPECT_TRUE(k.prompt.isNull());
    EXPECT_EQ(k.entry.width(), 300);
    // The entry and clear rectangles must not overlap the keys or each other, and clear must stay
    // inside the area.
    EXPECT_FALSE(k.entry.intersects(k.keys[2]));
    EXPECT_FALSE(k.clear.intersects(k.entry));
    EXPECT_TRUE(QRect(0, 0, 1100, 800).contains(k.clear));
}

TEST(ZaiKeypad, APromptWithALargeFontTakesANinthForTheRowPitch)
{
    // The test name credits a prompt with a large font. With a prompt and 451 as the third
    // argument, the pitch is 900 / 9 = 100. Dropping the prompt, or using 450, gives 112, which is
    // 900 / 8 rounded down.
    const QRect area(10, 20, 1100, 900);
    EXPECT_EQ(CZaiKeypad::Layout(area, true, 451).d, 100);
    EXPECT_EQ(CZaiKeypad::Layout(area, true, 450).d, 112);
    EXPECT_EQ(CZaiKeypad::Layout(area, false, 451).d, 112);
    const ZaiKeypadLayout k = CZaiKeypad::Layout(area, true, 451);
    // Key positions are offset by the area's top-left corner, so key 0 lands at (60, 70).
    EXPECT_EQ(k.keys[0].topLeft(), QPoint(10 + 50, 20 + 50));
    EXPECT_FALSE(k.prompt.isNull());
    EXPECT_GT(k.entry.top(), k.prompt.bottom());
}

TEST(ZaiKeypad, LabelsAndEnabling)
{
    // Labels carry an '&' mnemonic before the key's character unless the last argument is true.
    // The '-' key reads "+/-", and the '.' key shows the locale separator, so with "," it reads
    // "&," and types ','.
    EXPECT_EQ(CZaiKeypad::Label(QChar(u'5'), QStringLiteral("."), false), QStringLiteral("&5"));
    EXPECT_EQ(CZaiKeypad::Label(QChar(u'5'), QStringLiteral("."), true), QStringLiteral("5"));
    EXPECT_EQ(CZaiKeypad::Label(QChar(u'-'), QStringLiteral("."), false), QStringLiteral("+/&-"));
    EXPECT_EQ(CZaiKeypad::Label(QChar(u'-'), QStringLiteral("."), true), QStringLiteral("+/-"));
    EXPECT_EQ(CZaiKeypad::Label(QChar(u'.'), QStringLiteral(","), false), QStringLiteral("&,"));
    EXPECT_EQ(CZaiKeypad::Label(QChar(u'.'), QStringLiteral(","), true), QStringLiteral(","));
    EXPECT_EQ(CZaiKeypad::KeyChar(QChar(u'.'), QStringLiteral(",")), QChar(u','));

    // The '.' key needs ZAI_NUM_DECIMALS. The '-' key is off with the sign flag and 0 as the last
    // argument, but on with no flags and -1. The '0' key is on with no flags and 5.
    EXPECT_FALSE(CZaiKeypad::KeyEnabled(QChar(u'.'), 0, 0));
    EXPECT_TRUE(CZaiKeypad::KeyEnabled(QChar(u'.'), ZAI_NUM_DECIMALS, 0));
    EXPECT_FALSE(CZaiKeypad::KeyEnabled(QChar(u'-'), ZAI_NUM_SIGN, 0));
    EXPECT_TRUE(CZaiKeypad::KeyEnabled(QChar(u'-'), 0, -1));
    EXPECT_TRUE(CZaiKeypad::KeyEnabled(QChar(u'0'), 0, 5));
}

} // namespace

// Tests of the spin rows' plain rules: stepping, reading and showing part texts, clock bounds, part and
// whole-value checks, and the row layout.
#include "interview/ui/ZaiSpinLogic.h"
#include "common/VekVar.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// Builds a format from flags and limits and fills all twelve month names with English three-letter
// names. Every other member keeps its default, and some tests set those afterwards.
ZaiSpinFormat Fmt(DWORD dwFlags, LONG lMin, LONG lMax)
{
    ZaiSpinFormat fmt;
    fmt.dwFlags = dwFlags;
    fmt.lMin = lMin;
    fmt.lMax = lMax;
    const char* names[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    for (std::size_t i = 0; i < 12; ++i)
        fmt.months[i] = QString::fromLatin1(names[i]);
    return fmt;
}

// One spin step: the text before, a direction of +1 or -1, whether it is the big step, the text
// expected after and whether it beeps.
struct StepCase
{
    const char* name;
    DWORD dwFlags;
    LONG lMin;
    LONG lMax;
    const char* before;
    int nDirection;
    bool bBig;
    const char* after;
    bool bBeep;
};

class SpinStep : public ::testing::TestWithParam<StepCase>
{
};

// bHasValue is checked as the opposite of bBeep, so every step in the table either yields a value
// or beeps.
TEST_P(SpinStep, StepsLikeTheNumberEntry)
{
    const StepCase& c = GetParam();
    const ZaiSpinStep step = CZaiSpinLogic::Step(
        QString::fromLatin1(c.before), c.nDirection, c.bBig, Fmt(c.dwFlags, c.lMin, c.lMax));
    EXPECT_EQ(step.strText, QString::fromLatin1(c.after));
    EXPECT_EQ(step.bBeep, c.bBeep);
    EXPECT_EQ(step.bHasValue, !c.bBeep);
}

// Worked steps: 1..100 big step from 50 adds 100/8 = 12 to give 62; 0..10 gives an eighth of 1,
// raised to 2, so 4 goes to 6; a month or 12-hour big step adds 3 (Feb to May, 10 AM to 1 PM) and
// clamps at the maximum. Text "x" reads as maximum + 1, 32, so stepping down lands on 31, while
// "40" stepping up beeps. A minimum above the maximum beeps.
INSTANTIATE_TEST_SUITE_P(Table, SpinStep,
    ::testing::Values(StepCase { "EmptyUpShowsMinimum", 0, 1, 31, "", 1, false, "1", false },
        StepCase { "EmptyDownShowsMaximum", 0, 1, 31, "", -1, false, "31", false },
        StepCase { "CrossedLimitsBeep", 0, 1900, -1, "", 1, false, "", true },
        StepCase { "EmptyBigUpShowsMinimum", 0, 1, 31, "", 1, true, "1", false },
        StepCase { "EmptyBigDownShowsMaximum", 0, 1, 31, "", -1, true, "31", false },
        StepCase { "PastMaximumBeepsAndEmpties", 0, 1, 31, "31", 1, false, "", true },
        StepCase { "PastMinimumBeepsAndEmpties", 0, 1, 31, "1", -1, false, "", true },
        StepCase { "BigStepIsAnEighth", 0, 1, 100, "50", 1, true, "62", false },
        StepCase { "BigStepClampsAtMaximum", 0, 1, 100, "95", 1, true, "100", false },
        StepCase { "BigStepAtMaximumBeeps", 0, 1, 100, "100", 1, true, "", true },
        StepCase { "BigStepAtLeastTwo", 0, 0, 10, "4", 1, true, "6", false },
        StepCase { "EmptyMonthUpShowsFirstName", ZAI_SPIN_MONTH, 1, 12, "", 1, false, "Jan", false },
        StepCase { "MonthBigStepIsThree", ZAI_SPIN_MONTH, 1, 12, "Feb", 1, true, "May", false },
        StepCase { "MonthBigStepClamps", ZAI_SPIN_MONTH, 1, 12, "Nov", 1, true, "Dec", false },
        StepCase { "MonthNameStepsDown", ZAI_SPIN_MONTH, 1, 12, "mar", -1, false, "Feb", false },
        StepCase { "Empty12HourDownShowsMaximum", ZAI_SPIN_HOUR12, 0, 23, "", -1, false, "11 PM", false },
        StepCase { "Empty12HourUpShowsMidnight", ZAI_SPIN_HOUR12, 0, 23, "", 1, false, "12 AM", false },
        StepCase { "ElevenAmUpIsNoon", ZAI_SPIN_HOUR12, 0, 23, "11 AM", 1, false, "12 PM", false },
        StepCase { "HourBigStepIsThree", ZAI_SPIN_HOUR12, 0, 23, "10 AM", 1, true, "1 PM", false },
        StepCase { "TwoDigits", ZAI_SPIN_TWO_DIGITS, 0, 59, "5", 1, false, "06", false },
        StepCase { "OutOfRangeTextStepsUpToBeep", 0, 1, 31, "40", 1, false, "", true },
        StepCase { "NotANumberStepsDownToMaximum", 0, 1, 31, "x", -1, false, "31", false }),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// One read: flags, the text typed, whether Read reports a value and the value expected. Every case
// reads against limits 0..23.
struct ReadCase
{
    const char* name;
    DWORD dwFlags;
    const char* text;
    bool bRead;
    LONG lValue;
};

class SpinRead : public ::testing::TestWithParam<ReadCase>
{
};

// lValue starts at -99, so a Read that reports a value without writing one fails the check.
TEST_P(SpinRead, ReadsTheText)
{
    const ReadCase& c = GetParam();
    LONG lValue = -99;
    EXPECT_EQ(CZaiSpinLogic::Read(QString::fromLatin1(c.text), Fmt(c.dwFlags, 0, 23), &lValue), c.bRead);
    if (c.bRead) {
        EXPECT_EQ(lValue, c.lValue);
    }
}

// Out of range is maximum + 1: 24 for these fields.
INSTANTIATE_TEST_SUITE_P(Table, SpinRead,
    ::testing::Values(ReadCase { "EmptyIsNoValue", 0, "  ", false, 0 },
        ReadCase { "Number", 0, "17", true, 17 }, ReadCase { "NotANumber", 0, "1a", true, 24 },
        ReadCase { "TwelveAmIsZero", ZAI_SPIN_HOUR12, "12 AM", true, 0 },
        ReadCase { "TwelvePmIsTwelve", ZAI_SPIN_HOUR12, "12 PM", true, 12 },
        ReadCase { "PmAddsTwelve", ZAI_SPIN_HOUR12, "3 pm", true, 15 },
        ReadCase { "HourAboveTwelveIsOut", ZAI_SPIN_HOUR12, "24 PM", true, 24 },
        ReadCase { "NoDesignatorIsOut", ZAI_SPIN_HOUR12, "9", true, 24 },
        ReadCase { "UnknownDesignatorIsOut", ZAI_SPIN_HOUR12, "9 XM", true, 24 },
        // The clock's hours run from 1 to 12: hour 0 is below them.
        ReadCase { "HourZeroIsBelow", ZAI_SPIN_HOUR12, "0 AM", true, -1 },
        ReadCase { "MonthName", ZAI_SPIN_MONTH, "sep", true, 9 },
        ReadCase { "MonthDigits", ZAI_SPIN_MONTH, "4", true, 4 },
        ReadCase { "UnknownMonthIsOut", ZAI_SPIN_MONTH, "Foo", true, 24 }),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// 0 and 24 both show as 12 AM, and 12 shows as 12 PM. With bDesignatorFirst the designator leads,
// and Read takes that order back: PM 9 is 21.
TEST(SpinShow, TwelveHourFormsAndDesignatorFirst)
{
    ZaiSpinFormat fmt = Fmt(ZAI_SPIN_HOUR12, 0, 23);
    EXPECT_EQ(CZaiSpinLogic::Show(0, fmt), QStringLiteral("12 AM"));
    EXPECT_EQ(CZaiSpinLogic::Show(24, fmt), QStringLiteral("12 AM"));
    EXPECT_EQ(CZaiSpinLogic::Show(12, fmt), QStringLiteral("12 PM"));
    EXPECT_EQ(CZaiSpinLogic::Show(13, fmt), QStringLiteral("1 PM"));
    fmt.bDesignatorFirst = true;
    fmt.strAM = QStringLiteral("AM");
    EXPECT_EQ(CZaiSpinLogic::Show(9, fmt), QStringLiteral("AM 9"));
    LONG lValue = 0;
    ASSERT_TRUE(CZaiSpinLogic::Read(QStringLiteral("PM 9"), fmt, &lValue));
    EXPECT_EQ(lValue, 21);
}

// Keys typed into a 12-hour field: the digits of the hour, with the designator shown beside them.
struct Hour12Case
{
    // bReplace means the whole text is selected, so the key replaces it; ch is the key, and
    // QChar(8) is backspace. bBeep and bDesignatorFirst default to false for the shorter rows.
    const char* name;
    const char* before;
    bool bReplace;
    QChar ch;
    const char* after;
    bool bBeep = false;
    bool bDesignatorFirst = false;
};

class SpinType12Hour : public ::testing::TestWithParam<Hour12Case>
{
};

// Beyond the expected text and beep, any shown text that has a value must read back no higher than
// 24, the out-of-range value for 0..23.
TEST_P(SpinType12Hour, KeepsTheDesignatorBesideTheHour)
{
    const Hour12Case& c = GetParam();
    ZaiSpinFormat fmt = Fmt(ZAI_SPIN_HOUR12, 0, 23);
    fmt.bDesignatorFirst = c.bDesignatorFirst;
    const ZaiSpinTyped typed
        = CZaiSpinLogic::Type12Hour(QString::fromLatin1(c.before), c.bReplace, c.ch, fmt);
    EXPECT_EQ(typed.strText, QString::fromLatin1(c.after));
    EXPECT_EQ(typed.bBeep, c.bBeep);
    // What the field shows reads back as the hour it stands for.
    LONG lValue = 0;
    if (!typed.bBeep && CZaiSpinLogic::HasValue(typed.strText, fmt)) {
        ASSERT_TRUE(CZaiSpinLogic::Read(typed.strText, fmt, &lValue));
        EXPECT_LE(lValue, 24);
    }
}

// A digit with no designator adds AM. a or p picks the designator in either case. m, a letter both
// designators share, keeps it; x beeps. A third digit beeps. Backspace drops the last digit, and
// with it the designator when no digit is left.
INSTANTIATE_TEST_SUITE_P(Table, SpinType12Hour,
    ::testing::Values(Hour12Case { "ADigitShowsAm", "", false, u'7', "7 AM" },
        Hour12Case { "PPicksPm", "7 AM", false, u'p', "7 PM" },
        Hour12Case { "UpperAPicksAm", "7 PM", false, u'A', "7 AM" },
        Hour12Case { "ALetterOfBothKeepsIt", "7 PM", false, u'm', "7 PM" },
        Hour12Case { "ALetterOfNeitherBeeps", "7 PM", false, u'x', "7 PM", true },
        Hour12Case { "ASecondDigit", "1 PM", false, u'1', "11 PM" },
        Hour12Case { "AThirdDigitBeeps", "11 PM", false, u'2', "11 PM", true },
        Hour12Case { "ADigitOverTheSelectionStartsAgain", "11 PM", true, u'9', "9 AM" },
        Hour12Case { "ALetterOverTheSelectionKeepsTheHour", "12 AM", true, u'p', "12 PM" },
        Hour12Case { "BackspaceOverTheSelectionEmpties", "12 AM", true, QChar(8), "" },
        Hour12Case { "ALetterFirstWaitsForTheHour", "", false, u'p', "PM" },
        Hour12Case { "ThenTheHour", "PM", false, u'8', "8 PM" },
        Hour12Case { "ABlankChangesNothing", "8 PM", false, u' ', "8 PM" },
        Hour12Case { "BackspaceTakesTheLastDigit", "11 PM", false, QChar(8), "1 PM" },
        Hour12Case { "AndWithTheLastTheDesignator", "1 PM", false, QChar(8), "" },
        Hour12Case { "DesignatorFirst", "", false, u'9', "AM 9", false, true },
        Hour12Case { "DesignatorFirstChanged", "AM 9", false, u'p', "PM 9", false, true }),
    [](const ::testing::TestParamInfo<Hour12Case>& info) { return std::string(info.param.name); });

// A 12-hour field's message names the hours as the field takes them.
TEST(SpinType12Hour, TheMessageNamesTheClocksHours)
{
    // PartRange of a 0..23 twelve-hour format is worded as the clock's 1 to 12.
    const ZaiRange day = CZaiSpinLogic::PartRange(Fmt(ZAI_SPIN_HOUR12, 0, 23));
    ZaiRangeLocale locale;
    EXPECT_EQ(
        CZaiRangeMessage::Format(QStringLiteral("You must enter a value from {0} to {1}"), day, locale, true),
        QStringLiteral("You must enter a value from 1 to 12"));
    // Limits 6..14 are worded as clock hours, 6 AM to 2 PM, not as 6 and 14.
    const ZaiRange morning = CZaiSpinLogic::PartRange(Fmt(ZAI_SPIN_HOUR12, 6, 14));
    EXPECT_EQ(CZaiRangeMessage::Format(QStringLiteral("{0} - {1}"), morning, locale, true),
        QStringLiteral("6 AM - 2 PM"));
    // Other fields name their numbers.
    const ZaiRange minutes = CZaiSpinLogic::PartRange(Fmt(0, 0, 59));
    EXPECT_EQ(CZaiRangeMessage::Format(QStringLiteral("{0} - {1}"), minutes, locale, true),
        QStringLiteral("0 - 59"));
    // Hours past the clock's are refused with that message: 13 above it, 0 below.
    const ZaiSpinFormat fmt = Fmt(ZAI_SPIN_HOUR12, 0, 23);
    // Part checks go by clock hours: 13 is above 12 and 0 is below 1, even though both lie within
    // 0..23. 12 AM checks as 0.
    EXPECT_EQ(CZaiSpinLogic::CheckPart(QStringLiteral("13 PM"), fmt, false, 0).status, ZaiPartStatus::TooBig);
    EXPECT_EQ(
        CZaiSpinLogic::CheckPart(QStringLiteral("0 AM"), fmt, false, 0).status, ZaiPartStatus::TooSmall);
    EXPECT_EQ(CZaiSpinLogic::CheckPart(QStringLiteral("12 AM"), fmt, false, 0).lValue, 0);
}

// Plain fields take digits only, not ASCII letters or blanks. Twelve-hour fields take letters and
// the blank between hour and designator; month fields take letters for names.
TEST(SpinKeys, LettersOnlyInNamedFields)
{
    const ZaiSpinFormat plain = Fmt(0, 0, 59);
    EXPECT_TRUE(CZaiSpinLogic::AcceptsChar(QLatin1Char('7'), plain));
    EXPECT_FALSE(CZaiSpinLogic::AcceptsChar(QLatin1Char('a'), plain));
    EXPECT_FALSE(CZaiSpinLogic::AcceptsChar(QLatin1Char(' '), plain));
    EXPECT_TRUE(CZaiSpinLogic::AcceptsChar(QChar(0x00E9), plain)); // non-ASCII goes to the edit
    EXPECT_TRUE(CZaiSpinLogic::AcceptsChar(QLatin1Char('p'), Fmt(ZAI_SPIN_HOUR12, 0, 23)));
    EXPECT_TRUE(CZaiSpinLogic::AcceptsChar(QLatin1Char(' '), Fmt(ZAI_SPIN_HOUR12, 0, 23)));
    EXPECT_TRUE(CZaiSpinLogic::AcceptsChar(QLatin1Char('J'), Fmt(ZAI_SPIN_MONTH, 1, 12)));
}

// The characters a part field takes, counted as the number entry counts them.
TEST(SpinKeys, AFieldTakesItsPartsWidth)
{
    // The limit is the width of the longer bound: 2026 gives 4, and -50 gives 3 with its sign.
    // 0x7FFFFFFE in decimal takes ten digits.
    const struct
    {
        const char* name;
        DWORD dwFlags;
        LONG lMin;
        LONG lMax;
        int nLimit;
    } cases[] = {
        { "year", 0, 1900, 2026, 4 },
        { "day", ZAI_SPIN_TWO_DIGITS, 1, 31, 2 },
        { "one digit", 0, 0, 9, 1 },
        { "month names", ZAI_SPIN_MONTH, 1, 12, 3 },
        { "twelve-hour", ZAI_SPIN_HOUR12, 0, 23, 5 }, // "12 PM"
        { "a sign", ZAI_SPIN_SIGN, -50, 5, 3 },
        { "no bound is a LONG's ten digits", 0, 0, 0x7FFFFFFE, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CZaiSpinLogic::TextLimit(Fmt(c.dwFlags, c.lMin, c.lMax)), c.nLimit);
    }
}

// A clock fixed at 15 June 2026, 14:30:05.
const QDateTime kNow(QDate(2026, 6, 15), QTime(14, 30, 5));

// A maximum of ZAI_BOUND_YEAR becomes kNow's year, so the part check takes 2026, refuses 2027 as
// too big and refuses 1899 as below the stored minimum.
TEST(SpinBounds, YearMaximumIsThisYearFromTheClock)
{
    CVekVar year;
    year.m_iType = VARTYPE_NUMERIC;
    year.m_lMin = 1900;
    year.m_lMax = ZAI_BOUND_YEAR;
    const ZaiSpinFormat fmt = Fmt(0, CZaiSpinLogic::PartMin(year, kNow), CZaiSpinLogic::PartMax(year, kNow));
    EXPECT_EQ(fmt.lMax, 2026);
    EXPECT_EQ(CZaiSpinLogic::CheckPart(QStringLiteral("2026"), fmt, false, 0).status, ZaiPartStatus::Ok);
    EXPECT_EQ(CZaiSpinLogic::CheckPart(QStringLiteral("2027"), fmt, false, 0).status, ZaiPartStatus::TooBig);
    EXPECT_EQ(
        CZaiSpinLogic::CheckPart(QStringLiteral("1899"), fmt, false, 0).status, ZaiPartStatus::TooSmall);
    // The next year on the clock moves the bound with it.
    EXPECT_EQ(CZaiSpinLogic::PartMax(year, kNow.addYears(1)), 2027);
}

// ZAI_BOUND_HOUR as maximum gives kNow's hour, 14. A default QDateTime is invalid, and either
// bound then comes back as -1.
TEST(SpinBounds, ClockBoundsAndUnreadableClock)
{
    CVekVar hour;
    hour.m_lMin = 0;
    hour.m_lMax = ZAI_BOUND_HOUR;
    EXPECT_EQ(CZaiSpinLogic::PartMax(hour, kNow), 14);
    EXPECT_EQ(CZaiSpinLogic::PartMax(hour, QDateTime()), -1);
    CVekVar year;
    year.m_lMin = ZAI_BOUND_YEAR;
    year.m_lMax = 2100;
    EXPECT_EQ(CZaiSpinLogic::PartMin(year, kNow), 2026);
    EXPECT_EQ(CZaiSpinLogic::PartMin(year, QDateTime()), -1);
    // The variable's own special: 0x7FFFFFFE as lowest is 0.
    CVekVar minutes;
    minutes.m_lMin = ZAI_NO_BOUND;
    minutes.m_lMax = 59;
    EXPECT_EQ(CZaiSpinLogic::PartMin(minutes, kNow), 0);
}

// ZaiSetSpinClock returns the clock it replaces. Restoring it keeps later tests on the real clock,
// which the last check assumes does not read kNow.
TEST(SpinBounds, InjectedClockIsRead)
{
    auto previous = ZaiSetSpinClock([] { return kNow; });
    EXPECT_EQ(ZaiSpinNow(), kNow);
    ZaiSetSpinClock(previous);
    EXPECT_NE(ZaiSpinNow(), kNow);
}

// An empty part becomes Defaulted with the given default only when the part may be empty.
// Otherwise it is Empty, even when the text is a single blank. Typed text is checked as usual: 07
// is Ok with 7.
TEST(SpinCheck, EmptyPartDefaultsOnlyWhenItMayBeEmpty)
{
    const ZaiSpinFormat fmt = Fmt(0, 0, 59);
    const ZaiPartCheck optional = CZaiSpinLogic::CheckPart(QString(), fmt, true, 99);
    EXPECT_EQ(optional.status, ZaiPartStatus::Defaulted);
    EXPECT_EQ(optional.lValue, 99);
    EXPECT_EQ(CZaiSpinLogic::CheckPart(QStringLiteral(" "), fmt, false, 99).status, ZaiPartStatus::Empty);
    const ZaiPartCheck typed = CZaiSpinLogic::CheckPart(QStringLiteral("07"), fmt, true, 99);
    EXPECT_EQ(typed.status, ZaiPartStatus::Ok);
    EXPECT_EQ(typed.lValue, 7);
}

// lToday counts days from the epoch date to kNow's date. ZAI_BOUND_TODAY, and ZAI_BOUND_YEAR on a
// date, resolve to it. ZAI_NO_BOUND as minimum lets -100000 pass, and CheckWhole returns 0 for an
// accepted value.
TEST(SpinCheck, WholeRangeResolvesTodayAndNow)
{
    const LONG lToday = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2026, 6, 15)));
    CVekVar date;
    date.m_iType = VARTYPE_DATE;
    date.m_lMin = ZAI_NO_BOUND;
    date.m_lMax = ZAI_BOUND_TODAY;
    ZaiRange range = CZaiSpinLogic::WholeRange(date, kNow);
    EXPECT_EQ(range.kind, ZaiRangeKind::Date);
    EXPECT_EQ(range.lMin, ZAI_NO_BOUND);
    EXPECT_EQ(range.lMax, lToday);
    EXPECT_EQ(CZaiSpinLogic::CheckWhole(lToday, range), 0u);
    EXPECT_EQ(CZaiSpinLogic::CheckWhole(lToday + 1, range), ZAI_RANGE_TOO_BIG);
    EXPECT_EQ(CZaiSpinLogic::CheckWhole(-100000, range), 0u);
    date.m_lMax = ZAI_BOUND_YEAR; // a date's 0x7FFFFFFA is today as well
    EXPECT_EQ(CZaiSpinLogic::WholeRange(date, kNow).lMax, lToday);

    CVekVar time;
    time.m_iType = VARTYPE_TIME;
    // ZAI_BOUND_NOW becomes kNow's seconds since midnight, 14*3600 + 30*60 + 5 = 52205, so 3600 is
    // too small. ZAI_BOUND_ANY leaves the maximum as ZAI_NO_BOUND.
    time.m_lMin = ZAI_BOUND_NOW;
    time.m_lMax = ZAI_BOUND_ANY;
    range = CZaiSpinLogic::WholeRange(time, kNow);
    EXPECT_EQ(range.kind, ZaiRangeKind::Time);
    EXPECT_EQ(range.lMin, 14 * 3600 + 30 * 60 + 5);
    EXPECT_EQ(range.lMax, ZAI_NO_BOUND);
    EXPECT_EQ(CZaiSpinLogic::CheckWhole(3600, range), ZAI_RANGE_TOO_SMALL);

    CVekVar span;
    span.m_iType = VARTYPE_NUMERIC;
    span.m_lMin = 2;
    span.m_lMax = 10;
    // With these flags a numeric variable's range comes back as a Span whose dwFormat equals the
    // flags, and its limits 2..10 still apply.
    span.m_dwFlags = 3u << 20;
    range = CZaiSpinLogic::WholeRange(span, kNow);
    EXPECT_EQ(range.kind, ZaiRangeKind::Span);
    EXPECT_EQ(range.dwFormat, 3u << 20);
    EXPECT_EQ(CZaiSpinLogic::CheckWhole(1, range), ZAI_RANGE_TOO_SMALL);
    EXPECT_EQ(CZaiSpinLogic::CheckWhole(11, range), ZAI_RANGE_TOO_BIG);
}

// Unit 40 fits 14 units in 700, so the block starts at (700 - 560)/2 = 70. Label 4 units, each
// arrow 1, field 3: label 70..230, bigDown 230, down 270, field 310..430, up 430, bigUp 470. A
// false entry leaves that row's label empty, and rows follow one row height apart: 90, 130, 170.
TEST(SpinLayout, RowsOfFourteenUnitsCentred)
{
    const ZaiSpinLayout l = CZaiSpinLogic::Layout(QRect(0, 0, 700, 300), 40, { true, false, true }, 0);
    ASSERT_EQ(l.rows.size(), 3u);
    EXPECT_EQ(l.nUnit, 40);
    EXPECT_EQ(l.nRowHeight, 40);
    // Left edge (700 - 14 * 40) / 2 = 70; first row top (300 - 3 * 40) / 2 = 90.
    EXPECT_EQ(l.rows[0].label, QRect(70, 90, 160, 40));
    EXPECT_EQ(l.rows[0].bigDown, QRect(230, 90, 40, 40));
    EXPECT_EQ(l.rows[0].down, QRect(270, 90, 40, 40));
    EXPECT_EQ(l.rows[0].field, QRect(310, 90, 120, 40));
    EXPECT_EQ(l.rows[0].up, QRect(430, 90, 40, 40));
    EXPECT_EQ(l.rows[0].bigUp, QRect(470, 90, 40, 40));
    EXPECT_TRUE(l.rows[1].label.isEmpty());
    EXPECT_EQ(l.rows[1].field, QRect(310, 130, 120, 40));
    EXPECT_EQ(l.rows[2].bigDown.top(), 170);
}

TEST(SpinLayout, NarrowLowAreaAndWideText)
{
    // 14 units of 40 do not fit 420: the unit is 420 / 15 = 28. Three rows of
    // 40 do not fit 100: the row is 33. A text wider than 3 units widens the field.
    const ZaiSpinLayout l = CZaiSpinLogic::Layout(QRect(10, 20, 420, 100), 40, { true, true, true }, 130);
    EXPECT_EQ(l.nUnit, 28);
    EXPECT_EQ(l.nRowHeight, 33);
    // The field widens to the 130 text width because 3 units of 28 make only 84.
    EXPECT_EQ(l.rows[0].field.width(), 130);
    EXPECT_EQ(l.rows[0].label.left(), 10 + (420 - 14 * 28) / 2);
    // Three rows of 33 leave 1 of 100 spare, and half of that rounds to 0, so the third row starts
    // two rows, 66, below the top 20.
    EXPECT_EQ(l.rows[2].field.top(), 20 + (100 - 99) / 2 + 66);
    // An empty list of rows lays out no rows.
    EXPECT_TRUE(CZaiSpinLogic::Layout(QRect(0, 0, 100, 100), 20, {}, 0).rows.empty());
}

} // namespace

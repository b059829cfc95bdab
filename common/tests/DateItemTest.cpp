// Tests of CDateItem: dates from day numbers, parts, ranges and text, and their numeric and long text.
#include "common/DateItem.h"

#include <gtest/gtest.h>

namespace {

namespace loc = platform::locale;

constexpr DWORD kEnglishUS = 1033; // month-day-year, "/"
constexpr DWORD kEnglishUK = 2057; // day-month-year, "/"
constexpr DWORD kGerman = 1031; // day-month-year, "."
constexpr DWORD kJapanese = 1041; // year-month-day, "/"
constexpr DWORD kHebrew = 1037; // code page 1255
constexpr DWORD kUnknownLcid = 0x7777;

// A point: low and high are the same value.
tagRANGE P(LONG v)
{
    return tagRANGE { v, v, 1 };
}

tagRANGE R(LONG lo, LONG hi)
{
    return tagRANGE { lo, hi, 1 };
}

// An ASSERT in this helper returns only from the helper, so when the item is invalid the part
// checks are skipped and the calling test goes on.
void ExpectDate(const CDateItem& item, int year, int month, int day)
{
    ASSERT_TRUE(item.IsValid());
    EXPECT_EQ(item.GetYear(), year);
    EXPECT_EQ(item.GetMonth(), month);
    EXPECT_EQ(item.GetDay(), day);
}

TEST(DateItem, FromDayNumbers)
{
    CDateItem item;
    EXPECT_FALSE(item.IsValid());
    // Day numbers count whole days from day 0, which is 1899-12-30, so -1 is the day before it and
    // 45358 falls on 2024-03-07.
    ASSERT_TRUE(item.SetDate(LONG(0)));
    ExpectDate(item, 1899, 12, 30);
    ASSERT_TRUE(item.SetDate(LONG(-1)));
    ExpectDate(item, 1899, 12, 29);
    EXPECT_EQ(item.GetDate(), -1);
    ASSERT_TRUE(item.SetDate(LONG(45358)));
    ExpectDate(item, 2024, 3, 7);
    EXPECT_EQ(item.GetDateLow(), 45358);
    EXPECT_EQ(item.GetDateHigh(), 45358);
    // A single day number gives a point date with both the month and the day known.
    EXPECT_FALSE(item.IsRange());
    EXPECT_TRUE(item.IsKnownMonth());
    EXPECT_TRUE(item.IsKnownDay());

    // A day number outside what SetDate accepts fails and leaves the item invalid, with -1 for the
    // year, the month and the day.
    EXPECT_FALSE(item.SetDate(LONG(2958466)));
    EXPECT_FALSE(item.IsValid());
    EXPECT_EQ(item.GetYear(), -1);
    EXPECT_EQ(item.GetMonth(), -1);
    EXPECT_EQ(item.GetDay(), -1);
    EXPECT_FALSE(item.SetDate(LONG(-657435)));
}

TEST(DateItem, FromParts)
{
    CDateItem item;
    // 2000 is a leap year, so 29 February exists and gets day 36585 on the same count; 1900 is not
    // a leap year, so that date fails and the item becomes invalid.
    ASSERT_TRUE(item.SetDate(2000, 2, 29));
    EXPECT_EQ(item.GetDate(), 36585);
    EXPECT_FALSE(item.SetDate(1900, 2, 29));
    EXPECT_FALSE(item.IsValid());
}

TEST(DateItem, MonthPrecisionIsTheLastDayWithTheDayUnknown)
{
    CDateItem item;
    // A year and month alone give the month's last day, the 29th for leap-year 2024, with the day
    // marked as unknown; month 0 is refused.
    ASSERT_TRUE(item.SetDate(2024, 2));
    ExpectDate(item, 2024, 2, 29);
    EXPECT_EQ(item.GetDate(), 45351);
    EXPECT_TRUE(item.IsKnownMonth());
    EXPECT_FALSE(item.IsKnownDay());
    EXPECT_FALSE(item.SetDate(2024, 0));
}

TEST(DateItem, TodayIsValid)
{
    CDateItem item;
    ASSERT_TRUE(item.Today());
    // Only the year is compared with the current time.
    EXPECT_EQ(item.GetYear(), CVekDateTime::GetTickCount().GetYear());
}

// ---- text ---------------------------------------------------------------------

struct TextCase
{
    const char* name;
    DWORD lcid;
    int kind; // 0 full date 2024-03-07, 1 month precision 2024-02, 2 month and day unknown in 2024
    const char* expected;
};

class ShortText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ShortText, FollowsTheLocaleOrder)
{
    const auto& c = GetParam();
    CDateItem item;
    // Kind 2 sets a day range from 2024-01-01 to 2024-03-31 with default month 6 and default day
    // 15, so neither the month nor the day counts as known.
    switch (c.kind) {
    case 0:
        ASSERT_TRUE(item.SetDate(2024, 3, 7));
        break;
    case 1:
        ASSERT_TRUE(item.SetDate(2024, 2));
        break;
    default:
        item.SetDefaultMonth(6);
        item.SetDefaultDay(15);
        ASSERT_TRUE(item.SetDate(CVekNumValue(R(45292, 45382))));
        break;
    }
    EXPECT_EQ(item.GetString(c.lcid), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, ShortText,
    ::testing::Values(TextCase { "MonthDayYear", kEnglishUS, 0, "03/07/2024" },
        TextCase { "DayMonthYear", kEnglishUK, 0, "07/03/2024" },
        TextCase { "DayMonthYearWithDots", kGerman, 0, "07.03.2024" },
        TextCase { "YearMonthDay", kJapanese, 0, "2024/03/07" },
        TextCase { "UnknownDayMonthDayYear", kEnglishUS, 1, "02/\?\?/2024" },
        TextCase { "UnknownDayDayMonthYear", kEnglishUK, 1, "\?\?/02/2024" },
        TextCase { "UnknownDayGerman", kGerman, 1, "??.02.2024" },
        TextCase { "UnknownDayYearMonthDay", kJapanese, 1, "2024/02/??" },
        TextCase { "UnknownMonthAndDay", kEnglishUS, 2, "\?\?/\?\?/2024" },
        TextCase { "UnknownMonthAndDayGerman", kGerman, 2, "??.??.2024" },
        TextCase { "UnknownMonthAndDayYearFirst", kJapanese, 2, "2024/\?\?/??" }),
    [](const auto& info) { return std::string(info.param.name); });

// A year below 1000 is padded to four characters with a leading space, not a zero.
TEST(DateItem, ShortTextPadsAThreeDigitYearWithASpace)
{
    CDateItem item;
    ASSERT_TRUE(item.SetDate(999, 1, 2));
    EXPECT_EQ(item.GetString(kEnglishUS), QStringLiteral("01/02/ 999"));
}

TEST(DateItem, UnknownLocaleFallsBackToTheUserDefault)
{
    // Makes German the user default locale for this test; an LCID the formatter does not know
    // falls back to it, for the short text and the long text alike.
    loc::ScopedUserDefaultLcid german(kGerman);
    CDateItem item;
    ASSERT_TRUE(item.SetDate(2024, 3, 7));
    EXPECT_EQ(item.GetString(kUnknownLcid), QStringLiteral("07.03.2024"));
    EXPECT_EQ(item.GetLongString(kUnknownLcid), item.GetLongString(kGerman));
}

TEST(DateItem, InvalidDateHasNoText)
{
    CDateItem item;
    // 30 February 2023 does not exist, so SetDate fails and both text forms come out empty.
    item.SetDate(2023, 2, 30);
    EXPECT_EQ(item.GetString(kEnglishUS), QString());
    EXPECT_EQ(item.GetLongString(kEnglishUS), QString());
}

TEST(DateItem, LongTextIsTheLocaleLongDate)
{
    CDateItem item;
    ASSERT_TRUE(item.SetDate(2024, 3, 7));
    EXPECT_EQ(item.GetLongString(kEnglishUS), QStringLiteral("Thursday, March 7, 2024"));
    // Compared with the platform's own long date, not a fixed string, so the test does not depend
    // on German month and weekday names.
    EXPECT_EQ(item.GetLongString(kGerman), loc::LongDate(kGerman, QDate(2024, 3, 7)));
}

TEST(DateItem, LongTextReadsRightToLeftForHebrewAndArabic)
{
    CDateItem item;
    ASSERT_TRUE(item.SetDate(2024, 3, 7));
    const QString text = item.GetLongString(kHebrew);
    ASSERT_FALSE(text.isEmpty());
    // U+200F is the right-to-left mark: Hebrew long text starts with it and ends with the
    // platform's long date, and English text does not start with it.
    EXPECT_EQ(text.at(0), QChar(0x200F));
    EXPECT_TRUE(text.endsWith(loc::LongDate(kHebrew, QDate(2024, 3, 7))));
    EXPECT_NE(item.GetLongString(kEnglishUS).at(0), QChar(0x200F));
}

// ---- from text ------------------------------------------------------------------

struct ParseCase
{
    const char* name;
    DWORD userLcid;
    const char* text;
    // Added to a two-digit year: with 1900, 24 becomes 1924; with 2000 it becomes 2024; with 1, 99
    // becomes 100. With 0, a two-digit year such as 24 is refused.
    int century;
    bool valid;
    int year, month, day;
};

class FromText : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(FromText, ReadsTheUserDefaultOrder)
{
    const auto& c = GetParam();
    // The text is read in the order and with the separator of the user default locale, which is
    // set for this case only.
    loc::ScopedUserDefaultLcid user(c.userLcid);
    CDateItem item;
    // The return value and IsValid must agree, so failed text also leaves the item invalid.
    EXPECT_EQ(item.SetDate(QString::fromUtf8(c.text), c.century), c.valid);
    EXPECT_EQ(item.IsValid(), c.valid);
    if (c.valid)
        ExpectDate(item, c.year, c.month, c.day);
}

// Accepted text is three numbers split by exactly two of the locale's separators, with spaces
// allowed around them; another separator, a third separator, letters, a negative year and empty
// text are all refused.
INSTANTIATE_TEST_SUITE_P(Table, FromText,
    ::testing::Values(ParseCase { "MonthDayYear", kEnglishUS, "3/7/2024", 0, true, 2024, 3, 7 },
        ParseCase { "DayMonthYear", kEnglishUK, "7/3/2024", 0, true, 2024, 3, 7 },
        ParseCase { "YearMonthDay", kJapanese, "2024/03/07", 0, true, 2024, 3, 7 },
        ParseCase { "TwoDigitYearNineteenHundreds", kGerman, "07.03.24", 1900, true, 1924, 3, 7 },
        ParseCase { "TwoDigitYearTwoThousands", kGerman, "07.03.24", 2000, true, 2024, 3, 7 },
        ParseCase { "CenturyReachingYear100", kEnglishUS, "1/1/99", 1, true, 100, 1, 1 },
        ParseCase { "TwoDigitYearWithoutCentury", kEnglishUS, "3/7/24", 0, false, 0, 0, 0 },
        ParseCase { "SpacesAroundNumbers", kEnglishUS, " 3 / 7 / 2024 ", 0, true, 2024, 3, 7 },
        ParseCase { "NoLeapDay1900", kEnglishUS, "2/29/1900", 0, false, 0, 0, 0 },
        ParseCase { "OtherSeparator", kEnglishUS, "3-7-2024", 0, false, 0, 0, 0 },
        ParseCase { "GermanTextInAmericanLocale", kEnglishUS, "07.03.2024", 0, false, 0, 0, 0 },
        ParseCase { "OneSeparatorOnly", kEnglishUS, "3/7", 0, false, 0, 0, 0 },
        ParseCase { "NotANumber", kEnglishUS, "a/7/2024", 0, false, 0, 0, 0 },
        ParseCase { "NegativeYear", kEnglishUS, "3/7/-5", 1900, false, 0, 0, 0 },
        ParseCase { "ThirdSeparator", kEnglishUS, "3/7/2024/1", 0, false, 0, 0, 0 },
        ParseCase { "Empty", kEnglishUS, "", 0, false, 0, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- from ranges ----------------------------------------------------------------

struct RangeCase
{
    const char* name;
    int form; // 1 day numbers, 2 year and month, 3 year, month and day
    tagRANGE a, b, c;
    // Defaults fill in a part that is given as a range; kNone means there is no default, and a
    // range in that part then fails.
    int defaultMonth, defaultDay;
    bool valid;
    int year, month, day;
    LONG low, high;
    bool range, knownMonth, knownDay;
};

class FromRanges : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(FromRanges, UsesDefaultsForOpenParts)
{
    const auto& c = GetParam();
    CDateItem item;
    item.SetDefaultMonth(c.defaultMonth);
    item.SetDefaultDay(c.defaultDay);
    bool ok = false;
    // Form 1 passes only day numbers, form 2 a year and a month, form 3 a year, month and day; the
    // parts a form does not use are kNoPart.
    switch (c.form) {
    case 1:
        ok = item.SetDate(CVekNumValue(c.a));
        break;
    case 2:
        ok = item.SetDate(CVekNumValue(c.a), CVekNumValue(c.b));
        break;
    default:
        ok = item.SetDate(CVekNumValue(c.a), CVekNumValue(c.b), CVekNumValue(c.c));
        break;
    }
    ASSERT_EQ(ok, c.valid);
    EXPECT_EQ(item.IsValid(), c.valid);
    // For a failed set only validity is checked, and the case's expected fields are not read.
    if (!c.valid)
        return;
    ExpectDate(item, c.year, c.month, c.day);
    // Low and high are the day numbers of the range ends, and a day range is cut to the month, so
    // R(1, 31) in February 2023 ends at 44985, 28 February.
    EXPECT_EQ(item.GetDateLow(), c.low);
    EXPECT_EQ(item.GetDateHigh(), c.high);
    EXPECT_EQ(item.IsRange(), c.range);
    EXPECT_EQ(item.IsKnownMonth(), c.knownMonth);
    EXPECT_EQ(item.IsKnownDay(), c.knownDay);
}

// Stands for a missing default month or day.
constexpr int kNone = CDateItem::kNoDefault;
// Filler for the parts a form does not pass.
const tagRANGE kNoPart { 0, 0, 1 };

// A range within one month needs only a default day; a range across months also needs a default
// month; a range across years, or a year given as a range, fails. The default month need not lie
// in the range: month 6 is used for days in January to March. With a month range and no day part,
// the day is the last day of the default month, as in 2024-06-30.
INSTANTIATE_TEST_SUITE_P(Table, FromRanges,
    ::testing::Values(
        // Day numbers: 45354 is 2024-03-03, 45371 2024-03-20, 45292 2024-01-01, 45382 2024-03-31.
        RangeCase { "DayPoint", 1, P(45358), kNoPart, kNoPart, kNone, kNone, true, 2024, 3, 7, 45358, 45358,
            false, true, true },
        RangeCase { "DaysInOneMonth", 1, R(45354, 45371), kNoPart, kNoPart, kNone, 15, true, 2024, 3, 15,
            45354, 45371, true, true, false },
        RangeCase { "DaysWithoutDefaultDay", 1, R(45354, 45371), kNoPart, kNoPart, 6, kNone, false, 0, 0, 0,
            0, 0, false, false, false },
        RangeCase { "DaysAcrossMonthsNeedADefaultMonth", 1, R(45292, 45382), kNoPart, kNoPart, kNone, 15,
            false, 0, 0, 0, 0, 0, false, false, false },
        RangeCase { "DaysAcrossMonths", 1, R(45292, 45382), kNoPart, kNoPart, 6, 15, true, 2024, 6, 15, 45292,
            45382, true, false, false },
        RangeCase { "DaysAcrossYears", 1, R(45200, 45382), kNoPart, kNoPart, 6, 15, false, 0, 0, 0, 0, 0,
            false, false, false },
        // Year, month and day: 45383 is 2024-04-01, 45412 2024-04-30.
        RangeCase { "PartsAllPoints", 3, P(2024), P(3), P(7), kNone, kNone, true, 2024, 3, 7, 45358, 45358,
            false, true, true },
        RangeCase { "DayRangeEndsAtTheMonthEnd", 3, P(2024), P(4), R(1, 31), kNone, 15, true, 2024, 4, 15,
            45383, 45412, true, true, false },
        RangeCase { "DayRangeInShortFebruary", 3, P(2023), P(2), R(1, 31), kNone, 10, true, 2023, 2, 10,
            44958, 44985, true, true, false },
        RangeCase { "MonthAndDayRanges", 3, P(2024), R(1, 3), R(1, 31), 2, 10, true, 2024, 2, 10, 45292,
            45382, true, false, false },
        RangeCase { "DayRangeWithoutDefault", 3, P(2024), P(4), R(1, 31), kNone, kNone, false, 0, 0, 0, 0, 0,
            false, false, false },
        RangeCase { "MonthRangeWithoutDefault", 3, P(2024), R(1, 3), P(5), kNone, 10, false, 0, 0, 0, 0, 0,
            false, false, false },
        RangeCase { "YearRangeRefused", 3, R(2023, 2024), P(1), P(1), 6, 15, false, 0, 0, 0, 0, 0, false,
            false, false },
        RangeCase { "DefaultDayMissingInMonth", 3, P(2024), P(2), R(1, 29), kNone, 31, false, 0, 0, 0, 0, 0,
            false, false, false },
        // Year and month: 45473 is 2024-06-30.
        RangeCase { "MonthPoint", 2, P(2024), P(2), kNoPart, kNone, kNone, true, 2024, 2, 29, 45351, 45351,
            false, true, false },
        RangeCase { "MonthRange", 2, P(2024), R(1, 3), kNoPart, 6, kNone, true, 2024, 6, 30, 45292, 45382,
            true, false, false },
        RangeCase { "MonthOnlyRangeWithoutDefault", 2, P(2024), R(1, 3), kNoPart, kNone, kNone, false, 0, 0,
            0, 0, 0, false, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

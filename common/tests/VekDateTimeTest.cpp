// Tests of CVekDateTime and CVekDateTimeSpan: day counts, calendar parts, range, arithmetic and time text.
#include "common/VekDateTime.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// ---- day value to parts --------------------------------------------------------

struct PartsCase
{
    const char* name;
    double day;
    int year, month, dayOfMonth, hour, minute, second, dayOfWeek;
};

class DayToParts : public ::testing::TestWithParam<PartsCase>
{
};

TEST_P(DayToParts, SplitsTheDayValue)
{
    const auto& c = GetParam();
    // The value counts days from day zero, 30 Dec 1899, and its fraction is the time of day.
    const CVekDateTime dt(c.day);
    ASSERT_EQ(dt.GetStatus(), CVekDateTime::valid);
    EXPECT_EQ(dt.GetYear(), c.year);
    EXPECT_EQ(dt.GetMonth(), c.month);
    EXPECT_EQ(dt.GetDay(), c.dayOfMonth);
    EXPECT_EQ(dt.GetHour(), c.hour);
    EXPECT_EQ(dt.GetMinute(), c.minute);
    EXPECT_EQ(dt.GetSecond(), c.second);
    EXPECT_EQ(dt.GetDayOfWeek(), c.dayOfWeek);
}

INSTANTIATE_TEST_SUITE_P(Table, DayToParts,
    ::testing::Values(PartsCase { "DayZero", 0.0, 1899, 12, 30, 0, 0, 0, 7 },
        PartsCase { "DayMinusOne", -1.0, 1899, 12, 29, 0, 0, 0, 6 },
        PartsCase { "FractionCountsForwardBeforeDayZero", -1.25, 1899, 12, 29, 6, 0, 0, 6 },
        PartsCase { "Noon", 1.5, 1899, 12, 31, 12, 0, 0, 1 },
        PartsCase { "NewYear1900", 2.0, 1900, 1, 1, 0, 0, 0, 2 },
        PartsCase { "NoTwentyNinthOfFebruary1900", 61.0, 1900, 3, 1, 0, 0, 0, 5 },
        PartsCase { "Millennium", 36526.0, 2000, 1, 1, 0, 0, 0, 7 },
        PartsCase { "EveningOfAWednesday", 45000.75, 2023, 3, 15, 18, 0, 0, 4 },
        PartsCase { "HalfSecondBeforeMidnightRoundsUp", 0.99999999, 1899, 12, 31, 0, 0, 0, 1 },
        PartsCase { "FirstValidDay", -657434.0, 100, 1, 1, 0, 0, 0, 6 },
        PartsCase { "LastValidDay", 2958465.0, 9999, 12, 31, 0, 0, 0, 6 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VekDateTime, DayOfYear)
{
    // The cases give 366 for the last day of a leap year and 31 + 28 + 1 = 60 for 1 Mar 2023. 29
    // Dec 1899, on the negative side of day zero, is still day 363.
    EXPECT_EQ(CVekDateTime(2024, 12, 31).GetDayOfYear(), 366);
    EXPECT_EQ(CVekDateTime(2023, 3, 1).GetDayOfYear(), 60);
    EXPECT_EQ(CVekDateTime(1899, 12, 29).GetDayOfYear(), 363);
}

TEST(VekDateTime, ValuesOutsideTheRangeAreInvalid)
{
    // Values a hair beyond either end of the valid range are refused, and the parts then read -1.
    for (double day : { 2958465.0001, 2958466.0, 1.0e12, -657434.0001, -657435.0 }) {
        const CVekDateTime dt(day);
        EXPECT_EQ(dt.GetStatus(), CVekDateTime::invalid) << day;
        EXPECT_EQ(dt.GetYear(), -1) << day;
        EXPECT_EQ(dt.GetDayOfWeek(), -1) << day;
    }
}

// ---- parts to day value --------------------------------------------------------

struct FromPartsCase
{
    const char* name;
    int year, month, day, hour, minute, second;
    bool valid;
    double expected;
};

class PartsToDay : public ::testing::TestWithParam<FromPartsCase>
{
};

TEST_P(PartsToDay, CountsFromDayZero)
{
    const auto& c = GetParam();
    CVekDateTime dt;
    EXPECT_EQ(dt.SetDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second), c.valid);
    if (c.valid) {
        EXPECT_EQ(dt.GetStatus(), CVekDateTime::valid);
        EXPECT_DOUBLE_EQ(dt.GetValue(), c.expected);
    } else {
        EXPECT_EQ(dt.GetStatus(), CVekDateTime::invalid);
        EXPECT_EQ(dt.GetYear(), -1);
    }
}

// "TimeBeforeDayZeroCountsBack" is the split above run in reverse: 29 Dec 06:00 gives -1.25, the
// whole part -1 with the time taken further from zero. "LeapDay2000" is 36526 + 31 + 28 = 36585.
// "PastTheLastDay" shows the limit applies to date and time together, since noon on the last valid
// day is refused.
INSTANTIATE_TEST_SUITE_P(Table, PartsToDay,
    ::testing::Values(FromPartsCase { "DayZero", 1899, 12, 30, 0, 0, 0, true, 0.0 },
        FromPartsCase { "TimeBeforeDayZeroCountsBack", 1899, 12, 29, 6, 0, 0, true, -1.25 },
        FromPartsCase { "LeapDay2000", 2000, 2, 29, 0, 0, 0, true, 36585.0 },
        FromPartsCase { "Evening", 2023, 3, 15, 18, 0, 0, true, 45000.75 },
        FromPartsCase { "FirstValidDay", 100, 1, 1, 0, 0, 0, true, -657434.0 },
        FromPartsCase { "LastValidDay", 9999, 12, 31, 0, 0, 0, true, 2958465.0 },
        FromPartsCase { "NoLeapDay1900", 1900, 2, 29, 0, 0, 0, false, 0 },
        FromPartsCase { "NoLeapDay2023", 2023, 2, 29, 0, 0, 0, false, 0 },
        FromPartsCase { "ThirtyFirstOfApril", 2023, 4, 31, 0, 0, 0, false, 0 },
        FromPartsCase { "MonthThirteen", 2023, 13, 1, 0, 0, 0, false, 0 },
        FromPartsCase { "DayZeroOfMonth", 2023, 1, 0, 0, 0, 0, false, 0 },
        FromPartsCase { "Hour24", 2023, 1, 1, 24, 0, 0, false, 0 },
        FromPartsCase { "Minute60", 2023, 1, 1, 0, 60, 0, false, 0 },
        FromPartsCase { "Second60", 2023, 1, 1, 0, 0, 60, false, 0 },
        FromPartsCase { "Year10000", 10000, 1, 1, 0, 0, 0, false, 0 },
        FromPartsCase { "BeforeYear100", 99, 12, 31, 0, 0, 0, false, 0 },
        FromPartsCase { "PastTheLastDay", 9999, 12, 31, 12, 0, 0, false, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VekDateTime, SetDateYearMonthGivesTheLastDay)
{
    struct
    {
        int year, month, day;
    } cases[] = { { 2023, 2, 28 }, { 2024, 2, 29 }, { 1900, 2, 28 }, { 2000, 2, 29 }, { 2023, 4, 30 },
        { 2023, 12, 31 } };
    for (const auto& c : cases) {
        CVekDateTime dt;
        // SetDate with only a year and month picks the month's last day. 1900 is a century year
        // and gets 28 Feb, while 2000 gets 29.
        ASSERT_TRUE(dt.SetDate(c.year, c.month));
        EXPECT_EQ(dt.GetYear(), c.year);
        EXPECT_EQ(dt.GetMonth(), c.month);
        EXPECT_EQ(dt.GetDay(), c.day);
    }
    CVekDateTime bad;
    EXPECT_FALSE(bad.SetDate(2023, 13));
    EXPECT_EQ(bad.GetStatus(), CVekDateTime::invalid);
}

TEST(VekDateTime, SetTimeIsOnDayZero)
{
    CVekDateTime dt;
    ASSERT_TRUE(dt.SetTime(6, 0, 0));
    // A time alone lands on day zero, so 06:00 is 0.25.
    EXPECT_DOUBLE_EQ(dt.GetValue(), 0.25);
    EXPECT_FALSE(dt.SetTime(-1, 0, 0));
}

// ---- arithmetic ----------------------------------------------------------------

TEST(VekDateTime, AddingASpanCrossesDayZeroContinuously)
{
    // 29 Dec 06:00 plus one day is 30 Dec 06:00.
    const CVekDateTime forward = CVekDateTime(-1.25) + CVekDateTimeSpan(1.0);
    EXPECT_EQ(forward.GetStatus(), CVekDateTime::valid);
    // Arithmetic works on the time line, not on the raw value: -1.25 plus one day is 0.25, not
    // -0.25.
    EXPECT_DOUBLE_EQ(forward.GetValue(), 0.25);
    // 30 Dec 12:00 less one day is 29 Dec 12:00.
    const CVekDateTime back = CVekDateTime(0.5) + CVekDateTimeSpan(-1.0);
    // 30 Dec 12:00 (0.5) minus a day lands on the negative side as -1.5, which splits back into 29
    // Dec at hour 12.
    EXPECT_DOUBLE_EQ(back.GetValue(), -1.5);
    EXPECT_EQ(back.GetDay(), 29);
    EXPECT_EQ(back.GetHour(), 12);
    // Six hours back from 30 Dec 00:00.
    const CVekDateTime early = CVekDateTime(0.0) + CVekDateTimeSpan(0, -6, 0, 0);
    // Six hours before day zero's midnight is 29 Dec 18:00. In the value form that is -1 with 0.75
    // taken further from zero, so -1.75.
    EXPECT_DOUBLE_EQ(early.GetValue(), -1.75);
    EXPECT_EQ(early.GetHour(), 18);
}

TEST(VekDateTime, DifferenceOfDatesAcrossDayZero)
{
    // Differences are also measured on the time line: 30 Dec 06:00 minus 29 Dec 06:00 is one day,
    // though the raw values differ by 1.5.
    const CVekDateTimeSpan span = CVekDateTime(0.25) - CVekDateTime(-1.25);
    EXPECT_EQ(span.GetStatus(), CVekDateTimeSpan::valid);
    EXPECT_DOUBLE_EQ(span.GetTotalDays(), 1.0);
    // 28 Dec 12:00 to 29 Dec 06:00.
    EXPECT_DOUBLE_EQ((CVekDateTime(-2.5) - CVekDateTime(-1.25)).GetTotalDays(), -0.75);
    // A year that spans 29 Feb 2024 is 366 days.
    EXPECT_DOUBLE_EQ((CVekDateTime(2024, 3, 7) - CVekDateTime(2023, 3, 7)).GetTotalDays(), 366.0);
}

TEST(VekDateTime, NullAndInvalidPropagate)
{
    CVekDateTime null;
    null.SetStatus(CVekDateTime::null);
    const CVekDateTime invalid(1.0e9);
    CVekDateTimeSpan nullSpan;
    nullSpan.SetStatus(CVekDateTimeSpan::null);
    const CVekDateTime day(10.0);

    // Null wins over invalid, so an invalid date plus a null span is null. Results past either end
    // of the valid range come out invalid.
    EXPECT_EQ((null + CVekDateTimeSpan(1.0)).GetStatus(), CVekDateTime::null);
    EXPECT_EQ((day + nullSpan).GetStatus(), CVekDateTime::null);
    EXPECT_EQ((invalid + CVekDateTimeSpan(1.0)).GetStatus(), CVekDateTime::invalid);
    EXPECT_EQ((invalid + nullSpan).GetStatus(), CVekDateTime::null);
    EXPECT_EQ((day - null).GetStatus(), CVekDateTimeSpan::null);
    EXPECT_EQ((day - invalid).GetStatus(), CVekDateTimeSpan::invalid);
    EXPECT_EQ((CVekDateTime(2958465.0) + CVekDateTimeSpan(1.0)).GetStatus(), CVekDateTime::invalid);
    EXPECT_EQ((CVekDateTime(-657434.0) + CVekDateTimeSpan(-1.0)).GetStatus(), CVekDateTime::invalid);
}

// ---- text and clock ------------------------------------------------------------

TEST(VekDateTime, FormatWritesTheTimeInTheLocale)
{
    const CVekDateTime dt(2024, 3, 7, 14, 5, 9);
    // Locale 1031 writes a 24-hour time with leading zeros. For 1033 the full text comes from the
    // platform formatter, and only its start, "2:05:09", is pinned.
    EXPECT_EQ(dt.Format(1031), QStringLiteral("14:05:09"));
    EXPECT_EQ(dt.Format(1033), platform::locale::TimeString(1033, QTime(14, 5, 9)));
    EXPECT_TRUE(dt.Format(1033).startsWith(QStringLiteral("2:05:09"))) << dt.Format(1033).toStdString();

    // An invalid value formats as "Invalid DateTime.", and a null one as empty text.
    EXPECT_EQ(CVekDateTime(1.0e9).Format(1033), QStringLiteral("Invalid DateTime."));
    CVekDateTime null;
    null.SetStatus(CVekDateTime::null);
    EXPECT_EQ(null.Format(1033), QString());
}

TEST(VekDateTime, FormatUsesTheUserDefaultLocale)
{
    // Format without a locale uses the user default, which is set to 1031 only for the scope of
    // this test.
    platform::locale::ScopedUserDefaultLcid german(1031);
    EXPECT_EQ(CVekDateTime(2024, 3, 7, 9, 30, 0).Format(), QStringLiteral("09:30:00"));
}

TEST(VekDateTime, GetTickCountIsToday)
{
    // The date is read before and after the call so a run that crosses midnight still passes.
    const QDate before = QDate::currentDate();
    const CVekDateTime now = CVekDateTime::GetTickCount();
    const QDate after = QDate::currentDate();
    ASSERT_EQ(now.GetStatus(), CVekDateTime::valid);
    const QDate got(now.GetYear(), now.GetMonth(), now.GetDay());
    EXPECT_TRUE(got == before || got == after);
}

} // namespace

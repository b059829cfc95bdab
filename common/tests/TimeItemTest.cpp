// Tests of CTimeItem: times from seconds, parts and part ranges with default minute and second.
#include "common/TimeItem.h"

#include <gtest/gtest.h>

namespace {

// A default-constructed item holds no time: the hour reads -1 and the text is empty. An item whose
// SetTime failed reads "Invalid DateTime." instead, as the invalid-parts test shows.
TEST(TimeItem, FreshItemHoldsNoTime)
{
    const CTimeItem item;
    EXPECT_FALSE(item.IsValid());
    EXPECT_EQ(item.GetHour(), -1);
    EXPECT_EQ(item.GetString(1033), QString());
}

TEST(TimeItem, FromSecondsSinceMidnight)
{
    CTimeItem item;
    // The LONG cast selects the seconds-since-midnight overload. 3661 = 1*3600 + 1*60 + 1, so the
    // parts are 1:01:01, and time, low and high all equal 3661 because a plain second count is not
    // a range.
    ASSERT_TRUE(item.SetTime(LONG(3661)));
    EXPECT_EQ(item.GetHour(), 1);
    EXPECT_EQ(item.GetMinute(), 1);
    EXPECT_EQ(item.GetSecond(), 1);
    EXPECT_EQ(item.GetTime(), 3661);
    EXPECT_EQ(item.GetTimeLow(), 3661);
    EXPECT_EQ(item.GetTimeHigh(), 3661);
    EXPECT_FALSE(item.IsRange());
    // GetDateTime gives the time as a fraction of a day on day zero, here 3661 / 86400.
    EXPECT_DOUBLE_EQ(item.GetDateTime().GetValue(), 3661.0 / 86400.0);

    // 86399 is the last second of a day, 23:59:59. 86400 is refused, and that failed call also
    // clears the valid time set before it, so the hour drops back to -1.
    ASSERT_TRUE(item.SetTime(LONG(86399)));
    EXPECT_EQ(item.GetHour(), 23);
    EXPECT_FALSE(item.SetTime(LONG(86400)));
    EXPECT_FALSE(item.IsValid());
    EXPECT_EQ(item.GetHour(), -1);
    EXPECT_FALSE(item.SetTime(LONG(-1)));
}

TEST(TimeItem, InvalidPartsMakeItInvalid)
{
    // Each row puts exactly one part one step outside 0..23 for the hour or 0..59 for the minute
    // or second.
    const int bad[][3] = { { 24, 0, 0 }, { -1, 0, 0 }, { 12, 60, 0 }, { 12, -1, 0 }, { 12, 0, 60 } };
    for (const auto& p : bad) {
        CTimeItem item;
        EXPECT_FALSE(item.SetTime(p[0], p[1], p[2])) << p[0] << ":" << p[1] << ":" << p[2];
        EXPECT_FALSE(item.IsValid());
        EXPECT_EQ(item.GetString(1033), QStringLiteral("Invalid DateTime."));
    }
}

TEST(TimeItem, GetStringFormatsInTheLocale)
{
    CTimeItem item;
    ASSERT_TRUE(item.SetTime(14, 5, 9));
    EXPECT_EQ(item.GetString(1031), QStringLiteral("14:05:09"));
    EXPECT_EQ(item.GetString(1033), platform::locale::TimeString(1033, QTime(14, 5, 9)));
}

// Now reads the clock, so only the range of the result is checked: 0 up to but not including 86400
// seconds.
TEST(TimeItem, NowIsValid)
{
    CTimeItem item;
    EXPECT_TRUE(item.Now());
    EXPECT_TRUE(item.IsValid());
    EXPECT_GE(item.GetTime(), 0);
    EXPECT_LT(item.GetTime(), 86400);
}

// ---- from ranges ---------------------------------------------------------------

struct RangeCase
{
    const char* name;
    // The expected outcome is given in seconds since midnight: time is the value GetTime reports,
    // low and high are the range ends, and withSeconds chooses between the three-part and two-part
    // overloads.
    tagRANGE hour, minute, second;
    bool withSeconds;
    int defaultMinute, defaultSecond;
    bool valid;
    LONG time, low, high;
    bool range, knownMinutes, knownSeconds;
};

// P gives a range whose two ends are both v, and R gives lo..hi; both pass 1 as the third member.
tagRANGE P(LONG v)
{
    return tagRANGE { v, v, 1 };
}

tagRANGE R(LONG lo, LONG hi)
{
    return tagRANGE { lo, hi, 1 };
}

class FromRanges : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(FromRanges, UsesDefaultsForOpenParts)
{
    const auto& c = GetParam();
    CTimeItem item;
    // A part left at kNone has no default, and a range in that part then makes SetTime fail, as
    // the two "WithoutDefault" rows show.
    item.SetDefaultMinute(c.defaultMinute);
    item.SetDefaultSecond(c.defaultSecond);
    // The two-part overload never knows the seconds, so both rows that use it expect
    // IsKnownSeconds to be false.
    const bool ok = c.withSeconds
        ? item.SetTime(CVekNumValue(c.hour), CVekNumValue(c.minute), CVekNumValue(c.second))
        : item.SetTime(CVekNumValue(c.hour), CVekNumValue(c.minute));
    ASSERT_EQ(ok, c.valid);
    EXPECT_EQ(item.IsValid(), c.valid);
    if (!c.valid)
        return;
    EXPECT_EQ(item.GetTime(), c.time);
    EXPECT_EQ(item.GetTimeLow(), c.low);
    EXPECT_EQ(item.GetTimeHigh(), c.high);
    EXPECT_EQ(item.IsRange(), c.range);
    EXPECT_EQ(item.IsKnownMinutes(), c.knownMinutes);
    EXPECT_EQ(item.IsKnownSeconds(), c.knownSeconds);
    // Hour and minute are checked against the default-filled time, not the low end, which pins
    // which value inside the range GetTime reports.
    EXPECT_EQ(item.GetHour(), c.time / 3600);
    EXPECT_EQ(item.GetMinute(), c.time / 60 % 60);
}

constexpr int kNone = CTimeItem::kNoDefault;

// Worked row "BothRanges": at 8 h with minutes 10..20 (default 15) and seconds 0..59 (default 30),
// time is 28800+900+30 = 29730, low is 28800+600+0 = 29400 and high is 28800+1200+59 = 30059. In
// "MinuteRangeUsesDefault" the point second 0 fills both ends, so high is 14:59:00 = 53940. An
// hour range is refused whatever the defaults, and a minute range ending at 75 is refused even
// with a default.
INSTANTIATE_TEST_SUITE_P(Table, FromRanges,
    ::testing::Values(RangeCase { "AllPoints", P(14), P(30), P(15), true, kNone, kNone, true, 52215, 52215,
                          52215, false, true, true },
        RangeCase { "MinuteRangeUsesDefault", P(14), R(0, 59), P(0), true, 30, kNone, true, 52200, 50400,
            53940, true, false, true },
        RangeCase { "SecondRangeUsesDefault", P(14), P(5), R(0, 59), true, kNone, 0, true, 50700, 50700,
            50759, true, true, false },
        RangeCase { "BothRanges", P(8), R(10, 20), R(0, 59), true, 15, 30, true, 29730, 29400, 30059, true,
            false, false },
        RangeCase { "MinuteRangeWithoutDefault", P(14), R(0, 59), P(0), true, kNone, 0, false, 0, 0, 0, false,
            false, false },
        RangeCase { "SecondRangeWithoutDefault", P(14), P(0), R(0, 59), true, 0, kNone, false, 0, 0, 0, false,
            false, false },
        RangeCase {
            "HourRangeRefused", R(9, 10), P(0), P(0), true, 0, 0, false, 0, 0, 0, false, false, false },
        RangeCase {
            "MinuteOutOfRange", P(9), P(60), P(0), true, kNone, kNone, false, 0, 0, 0, false, false, false },
        RangeCase { "MinuteRangeEndOutOfRange", P(9), R(0, 75), P(0), true, 30, kNone, false, 0, 0, 0, false,
            false, false },
        RangeCase { "HourAndMinutes", P(9), P(15), P(0), false, kNone, kNone, true, 33300, 33300, 33300,
            false, true, false },
        RangeCase { "HourAndMinuteRange", P(9), R(0, 59), P(0), false, 0, kNone, true, 32400, 32400, 35940,
            true, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

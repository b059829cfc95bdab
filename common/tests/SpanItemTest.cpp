// Tests of CSpanItem: parts in several units combined into one, with and without rounding, and its text.
#include "common/SpanItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts the unit number at bit 20 of the flags word that SetPart reads, so unit 5 becomes
// 0x00500000; UnitOfFlags reads bits 20 to 23 back out.
DWORD UnitFlags(int unit)
{
    return static_cast<DWORD>(unit) << 20;
}

// GetString takes the unit word of its text from these names, as in "150 Minutes".
void Name(CSpanItem& item)
{
    item.SetUnitNames(QStringLiteral("Years"), QStringLiteral("Months"), QStringLiteral("Weeks"),
        QStringLiteral("Days"), QStringLiteral("Hours"), QStringLiteral("Minutes"),
        QStringLiteral("Seconds"));
}

struct PartIn
{
    int unit;
    tagRANGE value;
};

struct CombineCase
{
    const char* name;
    std::vector<PartIn> parts;
    int resultUnit; // kNoUnit: the smallest unit seen
    // The expected range after a truncating combine, each bound divided by lDiv, so { 15, 15, 10 }
    // stands for 1.5.
    tagRANGE truncated;
    LONG countTruncated;
    LONG countRounded;
    const char* text; // with truncation
};

class Combine : public ::testing::TestWithParam<CombineCase>
{
protected:
    // Every part must be accepted. The result unit is set only when the case names one; otherwise
    // CombineParts chooses it.
    CSpanItem Build() const
    {
        CSpanItem item;
        Name(item);
        for (const auto& p : GetParam().parts)
            EXPECT_TRUE(item.SetPart(UnitFlags(p.unit), CVekNumValue(p.value)));
        if (GetParam().resultUnit != CSpanItem::kNoUnit)
            item.SetResultUnit(GetParam().resultUnit);
        return item;
    }
};

TEST_P(Combine, TruncatesTheCount)
{
    const auto& c = GetParam();
    CSpanItem item = Build();
    // The range, count and text checked below mean nothing if combining failed, so the test stops
    // here.
    ASSERT_TRUE(item.CombineParts(false));
    const tagRANGE r = item.GetRange();
    EXPECT_EQ(r.lMin, c.truncated.lMin);
    EXPECT_EQ(r.lMax, c.truncated.lMax);
    EXPECT_EQ(r.lDiv, c.truncated.lDiv);
    EXPECT_EQ(item.GetCount(), c.countTruncated);
    EXPECT_EQ(item.GetString(), QString::fromUtf8(c.text));
}

TEST_P(Combine, RoundsTheCountHalfUp)
{
    CSpanItem item = Build();
    ASSERT_TRUE(item.CombineParts(true));
    // Rounding changes only the count. For example, 1.5 years gives 1 when truncated and 2 when
    // rounded half up.
    EXPECT_EQ(item.GetCount(), GetParam().countRounded);
}

using S = CSpanItem;

INSTANTIATE_TEST_SUITE_P(Table, Combine,
    ::testing::Values(CombineCase { "HoursAndMinutesIntoMinutes",
                          { { S::kHours, { 2, 2, 1 } }, { S::kMinutes, { 30, 30, 1 } } }, S::kNoUnit,
                          { 150, 150, 1 }, 150, 150, "150 Minutes" },
        CombineCase { "YearAndMonthsIntoYears", { { S::kYears, { 1, 1, 1 } }, { S::kMonths, { 6, 6, 1 } } },
            S::kYears, { 15, 15, 10 }, 1, 2, "1 Years" },
        CombineCase { "YearAndMonthsIntoMonths", { { S::kYears, { 1, 1, 1 } }, { S::kMonths, { 6, 6, 1 } } },
            S::kNoUnit, { 18, 18, 1 }, 18, 18, "18 Months" },
        CombineCase { "MonthAndWeekIntoWeeks", { { S::kMonths, { 1, 1, 1 } }, { S::kWeeks, { 1, 1, 1 } } },
            S::kNoUnit, { 53482, 53482, 10000 }, 5, 5, "5 Weeks" },
        CombineCase { "MonthsAndWeeksRoundUp", { { S::kMonths, { 2, 2, 1 } }, { S::kWeeks, { 3, 3, 1 } } },
            S::kWeeks, { 116964, 116964, 10000 }, 11, 12, "11 Weeks" },
        CombineCase { "YearIntoDays", { { S::kYears, { 1, 1, 1 } } }, S::kDays, { 3652488, 3652488, 10000 },
            365, 365, "365 Days" },
        CombineCase { "DayIntoSeconds", { { S::kDays, { 1, 1, 1 } } }, S::kSeconds, { 86400, 86400, 1 },
            86400, 86400, "86400 Seconds" },
        CombineCase { "SecondsIntoMinutesHalf", { { S::kSeconds, { 90, 90, 1 } } }, S::kMinutes,
            { 15, 15, 10 }, 1, 2, "1 Minutes" },
        CombineCase { "MinuteIntoHoursKeepsNineDecimals", { { S::kMinutes, { 1, 1, 1 } } }, S::kHours,
            { 16666666, 16666666, 1000000000 }, 0, 0, "0 Hours" },
        CombineCase { "DecimalPart", { { S::kHours, { 15, 15, 10 } } }, S::kMinutes, { 90, 90, 1 }, 90, 90,
            "90 Minutes" },
        CombineCase { "RangePartMakesARange", { { S::kHours, { 1, 2, 1 } }, { S::kMinutes, { 30, 30, 1 } } },
            S::kNoUnit, { 90, 150, 1 }, 90, 90, "90 Minutes" },
        CombineCase { "ThreeParts",
            { { S::kDays, { 1, 1, 1 } }, { S::kHours, { 2, 2, 1 } }, { S::kMinutes, { 3, 3, 1 } } },
            S::kNoUnit, { 1563, 1563, 1 }, 1563, 1563, "1563 Minutes" }),
    [](const auto& info) { return std::string(info.param.name); });

// Bits outside 20 to 23 are ignored, so 0xFF2FFFFF gives unit 2. Unit 7 is refused, and unit 3 is
// kDays. Adding Years afterwards leaves the smallest unit at Days, so a larger unit number means a
// smaller unit.
TEST(SpanItem, PartUnitIsBitsTwentyToTwentyThree)
{
    EXPECT_EQ(CSpanItem::UnitOfFlags(0x00500000), 5);
    EXPECT_EQ(CSpanItem::UnitOfFlags(0xFF2FFFFF), 2);
    CSpanItem item;
    EXPECT_FALSE(item.SetPart(0x00700000, CVekNumValue(1)));
    EXPECT_TRUE(item.SetPart(0x0F3FFFFF, CVekNumValue(1)));
    EXPECT_EQ(item.GetSmallestUnit(), S::kDays);
    EXPECT_TRUE(item.SetPart(UnitFlags(S::kYears), CVekNumValue(1)));
    EXPECT_EQ(item.GetSmallestUnit(), S::kDays);
}

// Parts with the same unit are all accepted. Only the fourth call is refused, and the part count
// stays at three.
TEST(SpanItem, HoldsThreePartsAtMost)
{
    CSpanItem item;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(item.SetPart(UnitFlags(S::kSeconds), CVekNumValue(1)));
    EXPECT_FALSE(item.SetPart(UnitFlags(S::kSeconds), CVekNumValue(1)));
    EXPECT_EQ(item.GetPartCount(), 3);
}

// With no parts the item is still valid, but it has no smallest unit and no text. Combining fails
// and leaves the text empty.
TEST(SpanItem, NoUnitNoTextAndNothingToCombine)
{
    CSpanItem item;
    Name(item);
    EXPECT_TRUE(item.IsValid());
    EXPECT_EQ(item.GetSmallestUnit(), S::kNoUnit);
    EXPECT_EQ(item.GetString(), QString());
    EXPECT_FALSE(item.CombineParts(false));
    EXPECT_EQ(item.GetString(), QString());
}

// At the table's 365.2488 days a year, 100 years is 3,155,749,632 seconds. That is above the
// 2,147,483,647 a signed 32-bit count holds, so combining has to fail.
TEST(SpanItem, ResultBeyondThirtyTwoBitsFails)
{
    CSpanItem item;
    ASSERT_TRUE(item.SetPart(UnitFlags(S::kYears), CVekNumValue(100)));
    item.SetResultUnit(S::kSeconds);
    EXPECT_FALSE(item.CombineParts(false));
}

} // namespace

// The test-value checks without windows: the type list, number text in two locales, texts and
// patterns, check-each, rankings, dates, times and spans.
#include "designer/pages/TestChecks.h"
#include "designer/model/RespItems.h"

#include <gtest/gtest.h>

namespace {

// Two fixed locales let one case be checked with a point and with a comma as decimal separator,
// independent of the machine's locale.
const QLocale kPoint(QLocale::English, QLocale::UnitedStates);
const QLocale kComma(QLocale::German, QLocale::Germany);

// Turns a calendar date into the day number that date limits use; the check at 348 shows day -1
// falls two days before that count's day 0.
LONG Day(int y, int m, int d)
{
    return DayNumberOf(QDate(y, m, d));
}

// With every special code disallowed, only Yes and No are offered. Allowing SPECIAL_RF appends a
// line whose nType is 3 at index 2. TestTypeLineOf maps a type to its line index and falls back to
// 0 when no line carries that type.
TEST(TestChecks, TheTypeListOffersASpecialTypeOnlyWhileItsCodeIsAllowed)
{
    CRespYesNoItems resp;
    for (CSpecialCode& s : resp.m_arrSpecial)
        s.iAllowed = 0;
    std::vector<TestTypeLine> lines = TestTypeLines(resp);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].strLabel, QStringLiteral("Yes"));
    EXPECT_EQ(lines[1].strLabel, QStringLiteral("No"));

    resp.m_arrSpecial[SPECIAL_RF].iAllowed = 1;
    lines = TestTypeLines(resp);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[2].strLabel, QStringLiteral("Refuse to Answer"));
    EXPECT_EQ(lines[2].nType, 3U);
    EXPECT_EQ(TestTypeLineOf(lines, 3), 2);
    EXPECT_EQ(TestTypeLineOf(lines, 2), 0); // Don't Know has no line: the first shows
}

// CorrectTest returns true when it changed the record: a stored type 2 whose code is no longer
// allowed is reset to type 0.
TEST(TestChecks, AStoredDontKnowTypeWithoutDontKnowIsCorrected)
{
    CRespYesNoItems resp;
    resp.m_arrSpecial[SPECIAL_DK].iAllowed = 0;
    resp.m_nTestType = 2;
    EXPECT_TRUE(resp.CorrectTest());
    EXPECT_EQ(resp.m_nTestType, 0U);
}

// One stored value: lValue is the integer scaled by 10^nDecimals, and the two strings are how it
// must look with each decimal separator.
struct NumberCase
{
    LONG lValue;
    UINT nDecimals;
    const char* pszPoint;
    const char* pszComma;
};

// The decimal point is placed nDecimals digits from the right of the scaled integer. For example,
// 1234 at 2 gives 12.34. -5 at 2 keeps a leading zero as -0.05, and 1200 at 3 keeps its trailing
// zeros as 1.200.
TEST(TestChecks, ANumberShowsScaledInTheLocalesDecimalForm)
{
    const NumberCase cases[] = {
        { 1234, 2, "12.34", "12,34" },
        { -5, 2, "-0.05", "-0,05" },
        { 1200, 3, "1.200", "1,200" },
        { 7, 0, "7", "7" },
        { -40, 0, "-40", "-40" },
    };
    // Each comma form is also parsed back, so formatting and parsing must stay exact inverses.
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.pszPoint);
        EXPECT_EQ(FormatTestNumber(c.lValue, c.nDecimals, kPoint), QString::fromLatin1(c.pszPoint));
        EXPECT_EQ(FormatTestNumber(c.lValue, c.nDecimals, kComma), QString::fromLatin1(c.pszComma));
        // What shows reads back as the stored value.
        LONG l = 0;
        EXPECT_FALSE(ParseTestNumber(QString::fromLatin1(c.pszComma), c.nDecimals, kComma, l).Failed());
        EXPECT_EQ(l, c.lValue);
    }
}

// locale is a reference, which the namespace-level kPoint and kComma outlive; a temporary locale
// here would dangle.
struct ParseCase
{
    const char* pszText;
    UINT nDecimals;
    const QLocale& locale;
    UINT nError;
    LONG lValue;
};

// Text is scaled to the record's decimal places, so "12" at 2 gives 1200 and ".5" at 1 gives 5.
// More fraction digits than allowed fail with 599: "12.345" at 2, "1,234" in the comma locale, and
// "0.5" at 0. Text that is not a number in the given locale fails with 61712. This covers a point
// in the comma locale, letters, a lone minus, and an eleven-digit value.
TEST(TestChecks, TypedNumbersAreReadAtTheRecordsDecimalPlaces)
{
    const ParseCase cases[] = {
        { "12.34", 2, kPoint, 0, 1234 },
        { "12", 2, kPoint, 0, 1200 },
        { ".5", 1, kPoint, 0, 5 },
        { "-0.5", 2, kPoint, 0, -50 },
        { "12,34", 2, kComma, 0, 1234 },
        { "12.345", 2, kPoint, 599, 0 },
        { "1,234", 2, kComma, 599, 0 },
        { "0.5", 0, kPoint, 599, 0 },
        { "12.34", 2, kComma, 61712, 0 },
        { "abc", 0, kPoint, 61712, 0 },
        { "-", 0, kPoint, 61712, 0 },
        { "99999999999", 0, kPoint, 61712, 0 },
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.pszText);
        LONG l = 0;
        const CDdvError e = ParseTestNumber(QString::fromLatin1(c.pszText), c.nDecimals, c.locale, l);
        EXPECT_EQ(e.nId, c.nError);
        if (c.nError == 599) {
            EXPECT_EQ(e.strText, QStringLiteral("Test value exceeds the number of decimal places allowed."));
        }
        // The output value is checked only on success; failed parses make no promise about l.
        if (!c.nError) {
            EXPECT_EQ(l, c.lValue);
        }
    }
}

// This checks keystroke-level input, so partial text such as the empty string passes. A minus is
// accepted only at the front and only one separator is allowed. Exponents and the other locale's
// separator are rejected.
TEST(TestChecks, TheNumberFieldTakesDigitsOneSeparatorAndALeadingMinus)
{
    EXPECT_TRUE(IsTestNumberInput(QStringLiteral("-12.5"), kPoint));
    EXPECT_TRUE(IsTestNumberInput(QString(), kPoint));
    EXPECT_FALSE(IsTestNumberInput(QStringLiteral("1-2"), kPoint));
    EXPECT_FALSE(IsTestNumberInput(QStringLiteral("1.2.3"), kPoint));
    EXPECT_FALSE(IsTestNumberInput(QStringLiteral("1e3"), kPoint));
    EXPECT_TRUE(IsTestNumberInput(QStringLiteral("1,2"), kComma));
    EXPECT_FALSE(IsTestNumberInput(QStringLiteral("1.2"), kComma));
}

// Limits are scaled values like the test value: 500 at 2 decimals is 5.00, and both ends are
// inclusive. With 0 decimals the message says "an integer" instead of "a number".
TEST(TestChecks, ANumberOutsideTheRangeNamesTheLimitsInTheSameForm)
{
    EXPECT_FALSE(CheckTestRange(500, 0, 500, 2, kPoint).Failed());
    const CDdvError e = CheckTestRange(501, 0, 500, 2, kPoint);
    EXPECT_EQ(e.strText, QStringLiteral("Please enter a number between 0.00 and 5.00."));
    EXPECT_EQ(CheckTestRange(-1, 0, 96, 0, kPoint).strText,
        QStringLiteral("Please enter an integer between 0 and 96."));
}

// In the pattern, # matches one digit and ? one letter; any other character must appear literally.
struct PatternCase
{
    const char* pszText;
    const char* pszPattern;
    bool bMatches;
};

// The text must match the pattern at every position and have the same length, so a longer text, a
// shorter one or a missing hyphen all fail. A failure gives error 668, and its message ends with
// the pattern after three spaces.
TEST(TestChecks, APatternIsMatchedPositionByPosition)
{
    const PatternCase cases[] = {
        { "12-AB", "##-??", true },
        { "12-A1", "##-??", false },
        { "12-AB3", "##-??", false },
        { "12AB", "##-??", false },
        { "1a-AB", "##-??", false },
        { "(555) 123", "(###) ###", true },
        { "12345", "#####", true },
        { "1234", "#####", false },
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.pszText);
        const CDdvError e
            = CheckTestPattern(QString::fromLatin1(c.pszText), QString::fromLatin1(c.pszPattern));
        EXPECT_EQ(e.Failed(), !c.bMatches);
        if (!c.bMatches) {
            EXPECT_EQ(e.nId, 668U);
            EXPECT_EQ(e.strText,
                QStringLiteral("Test value does not match custom format:   ")
                    + QString::fromLatin1(c.pszPattern));
        }
    }
    // For a custom pattern the stored pattern is returned. The ZIP5 kind yields its fixed
    // five-digit pattern regardless of the custom text.
    EXPECT_EQ(GetTestFormat(PATTERN_CUSTOM, QStringLiteral("##-??")), QStringLiteral("##-??"));
    EXPECT_EQ(GetTestFormat(PATTERN_ZIP5, QString()), QStringLiteral("#####"));
}

// CheckTestText takes the text by reference and may shorten it, so s is reset before each call.
// Text of only blanks counts as empty, giving 23360 unless blanks are allowed. The
// letters-and-digits option rejects a hyphen (661) but accepts a non-ASCII letter. A text over the
// limit is cut to the limit without error.
TEST(TestChecks, ATextIsRequiredUnlessBlanksAreAllowedAndMayBeLimitedToLettersAndDigits)
{
    QString s = QStringLiteral("  ");
    EXPECT_EQ(CheckTestText(s, 20, false, false).nId, 23360U);
    s = QStringLiteral("  ");
    EXPECT_FALSE(CheckTestText(s, 20, true, false).Failed());
    s = QStringLiteral("ab-c");
    EXPECT_EQ(CheckTestText(s, 20, false, true).nId, 661U);
    s = QStringLiteral("Zoë42");
    EXPECT_FALSE(CheckTestText(s, 20, false, true).Failed());
    s = QStringLiteral("abcdef");
    EXPECT_FALSE(CheckTestText(s, 4, false, false).Failed());
    EXPECT_EQ(s, QStringLiteral("abcd"));
}

// An empty check-each value fails with 281 only when the second argument is true; any nonzero
// count passes.
TEST(TestChecks, NoItemCheckedIsRefusedOnlyWhereNoneCheckedIsDisallowed)
{
    EXPECT_EQ(CheckTestChecked(0, true).nId, 281U);
    EXPECT_FALSE(CheckTestChecked(0, false).Failed());
    EXPECT_FALSE(CheckTestChecked(4, true).Failed());
}

// nAllowed is passed as the highest rank allowed and nMinimum as the least count of ranked items;
// pszMessage is the exact expected text.
struct RankCase
{
    std::vector<UINT> ranks;
    UINT nAllowed;
    UINT nMinimum;
    UINT nError;
    const char* pszMessage;
};

// Zero means unranked. Duplicates fail first with 523. A rank out of range fails with 530, and in
// these rows the upper end shown is the smaller of nAllowed and the number of nonzero ranks:
// {2,0,0} gives "1 to 1". Too few ranks give 525. All-zero passes when the minimum is 0.
TEST(TestChecks, RanksAreDistinctRunFromOneWithoutAGapAndMeetTheMinimum)
{
    const RankCase cases[] = {
        { { 1, 1, 0 }, 3, 0, 523, "Duplicate values are not allowed." },
        { { 1, 3 }, 2, 0, 530, "Input values must be within the range of 1 to 2." },
        { { 2, 0, 0 }, 3, 0, 530, "Input values must be within the range of 1 to 1." },
        { { 1, 2, 3 }, 2, 0, 530, "Input values must be within the range of 1 to 2." },
        { { 1, 0, 0 }, 3, 2, 525, "The number of ranked items is less than required minimum." },
        { { 1, 2, 0 }, 3, 2, 0, "" },
        { { 2, 1, 3 }, 3, 3, 0, "" },
        { { 0, 0, 0 }, 3, 0, 0, "" },
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(JoinTestRanks(c.ranks).toStdString());
        UINT nRanked = 0;
        const CDdvError e = CheckTestRanks(c.ranks, c.nAllowed, c.nMinimum, nRanked);
        EXPECT_EQ(e.nId, c.nError);
        EXPECT_EQ(e.strText, QString::fromLatin1(c.pszMessage));
    }
    // nRanked receives the count of nonzero ranks: {1,2,0} gives 2.
    UINT nRanked = 0;
    EXPECT_FALSE(CheckTestRanks({ 1, 2, 0 }, 3, 0, nRanked).Failed());
    EXPECT_EQ(nRanked, 2U);
}

// Ranks are joined in item order. Splitting yields exactly the given count: unreadable cells
// become 0 and missing ones are padded with 0. An empty rank cell parses as 0 while a negative one
// is refused. RankAllowed returns its first argument when the second is nonzero or the third is
// zero, otherwise the third.
TEST(TestChecks, RanksAreStoredCommaSeparatedInItemOrder)
{
    EXPECT_EQ(JoinTestRanks({ 1, 2, 0 }), QStringLiteral("1,2,0"));
    EXPECT_EQ(SplitTestRanks(QStringLiteral("1,2,0"), 3), (std::vector<UINT> { 1, 2, 0 }));
    EXPECT_EQ(SplitTestRanks(QStringLiteral("3,x"), 3), (std::vector<UINT> { 3, 0, 0 }));
    EXPECT_EQ(SplitTestRanks(QString(), 2), (std::vector<UINT> { 0, 0 }));
    UINT n = 9;
    EXPECT_TRUE(ParseRankCell(QString(), n));
    EXPECT_EQ(n, 0U);
    EXPECT_FALSE(ParseRankCell(QStringLiteral("-1"), n));
    EXPECT_EQ(RankAllowed(5, 0, 3), 3U);
    EXPECT_EQ(RankAllowed(5, 1, 3), 5U);
    EXPECT_EQ(RankAllowed(5, 0, 0), 5U);
}

// iComponents selects precision: 0 a full date, 1 year and month with day 0, 2 year alone with
// month and day 0.
struct DateCase
{
    int y, m, d, iComponents;
    LONG lEarliest, lLatest;
    UINT nError;
};

// today is passed in, so the RESP_LIMIT_TODAY rows do not depend on the clock. Impossible dates
// fail with 256 before any limit check, and a date outside a limit fails with 535. At month or
// year precision the comparison is at that precision: a month-precision date in the latest limit's
// month passes even though the limit's day is mid-month.
TEST(TestChecks, ADateIsValidAndWithinItsLimitsAtItsOwnPrecision)
{
    const QDate today(2026, 12, 13);
    const DateCase cases[] = {
        { 2020, 12, 31, 0, RESP_LIMIT_NONE, Day(2020, 12, 31), 0 },
        { 2021, 1, 1, 0, RESP_LIMIT_NONE, Day(2020, 12, 31), 535 },
        { 1999, 12, 31, 0, Day(2000, 1, 1), RESP_LIMIT_NONE, 535 },
        { 9999, 12, 31, 0, RESP_LIMIT_NONE, RESP_LIMIT_NONE, 0 },
        { 2021, 2, 30, 0, RESP_LIMIT_NONE, RESP_LIMIT_NONE, 256 },
        { 2021, 13, 1, 0, RESP_LIMIT_NONE, RESP_LIMIT_NONE, 256 },
        { 2020, 6, 0, 1, RESP_LIMIT_NONE, Day(2020, 6, 15), 0 }, // month precision: June is within
        { 2020, 7, 0, 1, RESP_LIMIT_NONE, Day(2020, 6, 15), 535 },
        { 2020, 0, 0, 2, Day(2020, 12, 31), RESP_LIMIT_NONE, 0 }, // year precision
        { 2019, 0, 0, 2, Day(2020, 12, 31), RESP_LIMIT_NONE, 535 },
        { 2026, 12, 12, 0, RESP_LIMIT_TODAY, RESP_LIMIT_NONE, 535 }, // CURRENT earliest: today
        { 2026, 12, 13, 0, RESP_LIMIT_TODAY, RESP_LIMIT_NONE, 0 },
        { 2036, 12, 1, 0, RESP_LIMIT_NONE, RESP_LIMIT_TODAY, 0 }, // CURRENT latest: ten years on
        { 2036, 12, 2, 0, RESP_LIMIT_NONE, RESP_LIMIT_TODAY, 535 },
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d << " /" << c.iComponents);
        EXPECT_EQ(
            CheckTestDate(c.y, c.m, c.d, c.iComponents, c.lEarliest, c.lLatest, today, kPoint).nId, c.nError);
    }
    // The message names both limits in the user's date form, an unset latest as 31 December 9999.
    const CDdvError e = CheckTestDate(1999, 12, 31, 0, Day(2000, 1, 1), RESP_LIMIT_NONE, today, kPoint);
    // The message prints both limits with the locale's short date form, so the two locales differ
    // in order and separator.
    EXPECT_EQ(e.strText, QStringLiteral("Enter a date between 1/1/2000 and 12/31/9999."));
    const CDdvError eComma = CheckTestDate(1999, 12, 31, 0, Day(2000, 1, 1), RESP_LIMIT_NONE, today, kComma);
    EXPECT_EQ(eComma.strText, QStringLiteral("Enter a date between 01.01.2000 and 31.12.9999."));
    EXPECT_EQ(DateOfDayNumber(-1), QDate(1899, 12, 29));
    EXPECT_EQ(DateOfDayNumber(Day(2024, 2, 29)), QDate(2024, 2, 29));
}

// Hour 24 and minute 60 are invalid (268), while 23:59:59 is valid. Limits are seconds since
// midnight and inclusive, so 17:00:00 against a latest of 17*3600 passes and one second more fails
// with 538. With RESP_LIMIT_NOW the last argument is taken as the current time: 9:00 before an
// earliest of 10*3600 fails.
TEST(TestChecks, ATimeIsValidAndWithinItsLimits)
{
    EXPECT_EQ(CheckTestTime(24, 0, 0, RESP_LIMIT_NONE, RESP_LIMIT_NONE, 0, kPoint).nId, 268U);
    EXPECT_EQ(CheckTestTime(12, 60, 0, RESP_LIMIT_NONE, RESP_LIMIT_NONE, 0, kPoint).nId, 268U);
    EXPECT_FALSE(CheckTestTime(23, 59, 59, RESP_LIMIT_NONE, RESP_LIMIT_NONE, 0, kPoint).Failed());
    EXPECT_FALSE(CheckTestTime(17, 0, 0, 8 * 3600, 17 * 3600, 0, kPoint).Failed());
    const CDdvError e = CheckTestTime(17, 0, 1, 8 * 3600, 17 * 3600, 0, kPoint);
    EXPECT_EQ(e.nId, 538U);
    EXPECT_TRUE(e.strText.startsWith(QStringLiteral("Enter a time between 8:00:00")))
        << e.strText.toStdString();
    // "CURRENT" stands for the time now.
    EXPECT_EQ(CheckTestTime(9, 0, 0, RESP_LIMIT_NOW, RESP_LIMIT_NONE, 10 * 3600, kPoint).nId, 538U);
}

// Each part is converted to the result unit and summed, for example 1 year + 6 months = 18 months.
// 10 days in weeks gives 1, so a partial unit is dropped.
TEST(TestChecks, ASpanTotalIsInTheResultUnit)
{
    EXPECT_EQ(TestSpanTotal({ { SPAN_YEARS, 1 }, { SPAN_MONTHS, 6 } }, SPAN_MONTHS), 18);
    EXPECT_EQ(TestSpanTotal({ { SPAN_HOURS, 2 }, { SPAN_MINUTES, 30 } }, SPAN_MINUTES), 150);
    EXPECT_EQ(TestSpanTotal({ { SPAN_DAYS, 10 } }, SPAN_WEEKS), 1);
}

} // namespace

// Tests of CZaiRangeMessage (range-message text: signed numbers with decimals, dates, times, spans) and
// FillAnswerText.
#include "interview/ui/ZaiRangeMessage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

constexpr DWORD kEnglishUS = 0x0409;
constexpr DWORD kGerman = 0x0407;

// The unit words run from seconds to years. Span units below index into this list.
ZaiRangeLocale Locale(DWORD lcid, const char* decimal)
{
    ZaiRangeLocale l;
    l.lcid = lcid;
    l.strDecimal = QString::fromLatin1(decimal);
    l.unitWords = { QStringLiteral("seconds"), QStringLiteral("minutes"), QStringLiteral("hours"),
        QStringLiteral("days"), QStringLiteral("weeks"), QStringLiteral("months"), QStringLiteral("years") };
    return l;
}

struct NumberCase
{
    const char* name;
    LONG value;
    UINT decimals;
    const char* sep;
    const char* expected;
};

// The LONG minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
// int.
const NumberCase kNumberCases[] = {
    { "negative_integer", -5, 0, ".", "-5" },
    { "zero_two_decimals_comma", 0, 2, ",", "0,00" },
    { "scaled_max_comma", 9999, 2, ",", "99,99" },
    { "small_negative_decimal", -5, 2, ".", "-0.05" },
    { "three_decimals", 123456, 3, ".", "123.456" },
    { "long_min", -2147483647 - 1, 0, ".", "-2147483648" },
    { "long_max_two_decimals", 2147483647, 2, ".", "21474836.47" },
};

class NumberTest : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(NumberTest, Text)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(CZaiRangeMessage::NumberText(c.value, c.decimals, QString::fromLatin1(c.sep)),
        QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Range, NumberTest, ::testing::ValuesIn(kNumberCases),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatCase
{
    const char* name;
    const char* text;
    ZaiRange range;
    DWORD lcid;
    const char* decimal;
    const char* expected;
};

// Fills the aggregate in the order kind, min, max, decimals, format.
ZaiRange Range(ZaiRangeKind kind, LONG lMin, LONG lMax, UINT decimals = 0, DWORD dwFormat = 0)
{
    return ZaiRange { kind, lMin, lMax, decimals, dwFormat };
}

// Escaped placeholders such as \{0\} in RTF are filled while the other braces stay. Day numbers
// count from 12/30/1899, so ZAI_NO_BOUND shows that day or 12/31/9999, 45000 is 3/15/2023 and -1
// is 12/29/1899. Times are seconds after midnight. For spans, bits 20 and up pick the unit word: 2
// gives hours, 9 gives years and 0 gives seconds.
const FormatCase kFormatCases[] = {
    { "decimals_with_separator", "Enter {0} to {1}.", Range(ZaiRangeKind::Number, 0, 9999, 2), kGerman, ",",
        "Enter 0,00 to 99,99." },
    { "signed_bounds", "From {0} to {1}", Range(ZaiRangeKind::Number, -5, 5), kEnglishUS, ".",
        "From -5 to 5" },
    { "rtf_escaped_braces", "{\\rtf1 From \\{0\\} to \\{1\\}\\par}",
        Range(ZaiRangeKind::Number, -250, 1000, 1), kEnglishUS, ".", "{\\rtf1 From -25.0 to 100.0\\par}" },
    { "bound_used_twice", "{1} is the top; {1}", Range(ZaiRangeKind::Number, 1, 7), kEnglishUS, ".",
        "7 is the top; 7" },
    { "date_missing_bounds", "{0} - {1}", Range(ZaiRangeKind::Date, ZAI_NO_BOUND, ZAI_NO_BOUND), kEnglishUS,
        ".", "12/30/1899 - 12/31/9999" },
    { "date_day_number_us", "{0} - {1}", Range(ZaiRangeKind::Date, 45000, ZAI_NO_BOUND), kEnglishUS, ".",
        "3/15/2023 - 12/31/9999" },
    { "date_german_order", "{0} - {1}", Range(ZaiRangeKind::Date, ZAI_NO_BOUND, 45000), kGerman, ",",
        "30.12.1899 - 15.3.2023" },
    { "date_before_day_zero", "{0}", Range(ZaiRangeKind::Date, -1, 0), kEnglishUS, ".", "12/29/1899" },
    { "time_missing_bounds_24h", "{0} - {1}", Range(ZaiRangeKind::Time, ZAI_NO_BOUND, ZAI_NO_BOUND), kGerman,
        ",", "00:00:00 - 23:59:59" },
    { "time_seconds_24h", "{0} - {1}", Range(ZaiRangeKind::Time, 9 * 3600 + 30 * 60, 17 * 3600 + 5), kGerman,
        ",", "09:30:00 - 17:00:05" },
    { "span_unit_hours", "{0} to {1}", Range(ZaiRangeKind::Span, 1, 10, 0, 2u << 20), kEnglishUS, ".",
        "1 to 10 hours" },
    { "span_unit_above_five", "{0} to {1}", Range(ZaiRangeKind::Span, 0, 3, 0, 9u << 20), kEnglishUS, ".",
        "0 to 3 years" },
    { "span_unit_zero", "{0}-{1}", Range(ZaiRangeKind::Span, 5, 50, 0, 0x000FFFFF), kEnglishUS, ".",
        "5-50 seconds" },
};

class FormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTest, Inserts)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(CZaiRangeMessage::Format(QString::fromLatin1(c.text), c.range, Locale(c.lcid, c.decimal), true),
        QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Range, FormatTest, ::testing::ValuesIn(kFormatCases),
    [](const auto& info) { return std::string(info.param.name); });

// Under the US setting, times show in 12-hour form with AM/PM.
TEST(RangeMessage, TimeInTwelveHourLocale)
{
    const ZaiRangeLocale us = Locale(kEnglishUS, ".");
    const ZaiRange range = Range(ZaiRangeKind::Time, ZAI_NO_BOUND, ZAI_NO_BOUND);
    EXPECT_EQ(CZaiRangeMessage::Format(QStringLiteral("{0} - {1}"), range, us, true),
        QStringLiteral("12:00:00 AM - 11:59:59 PM"));
}

// With insert false the placeholders are left as written.
TEST(RangeMessage, WithoutInsertTextStays)
{
    EXPECT_EQ(CZaiRangeMessage::Format(QStringLiteral("Between {0} and {1}"),
                  Range(ZaiRangeKind::Number, 1, 2), Locale(kEnglishUS, "."), false),
        QStringLiteral("Between {0} and {1}"));
}

// When there is no own text, only the too-big picture takes the big text; too-small and empty both
// take the small one. Any own text wins.
TEST(RangeMessage, ChoosesOwnTextOrDefaultByPicture)
{
    const QString big = QStringLiteral("too big");
    const QString small = QStringLiteral("too small");
    EXPECT_EQ(CZaiRangeMessage::ChooseText(QString(), ZAI_RANGE_TOO_BIG, big, small), big);
    EXPECT_EQ(CZaiRangeMessage::ChooseText(QString(), ZAI_RANGE_TOO_SMALL, big, small), small);
    EXPECT_EQ(CZaiRangeMessage::ChooseText(QString(), ZAI_RANGE_EMPTY, big, small), small);
    EXPECT_EQ(CZaiRangeMessage::ChooseText(QStringLiteral("own"), ZAI_RANGE_TOO_BIG, big, small),
        QStringLiteral("own"));
}

struct FillCase
{
    const char* name;
    const char* text;
    const char* expected;
};

// Only "&[" followed by digits and "]" is replaced. Anything else stays as written, so in
// "&[&[3]]" only the inner fill is replaced.
const FillCase kFillCases[] = {
    { "one_fill", "Hello &[3]!", "Hello Bob!" },
    { "adjacent_fills", "&[1]&[22]", "Ann22nd" },
    { "unclosed_stays", "open &[3 unclosed", "open &[3 unclosed" },
    { "not_a_number_stays", "&[x] and &[]", "&[x] and &[]" },
    { "blank_inside_stays", "a &[ 3 ] &[1]", "a &[ 3 ] Ann" },
    { "nested_open", "&[&[3]]", "&[Bob]" },
    { "unknown_item_empty", "[&[9]]", "[]" },
    { "no_fills", "plain & text [1]", "plain & text [1]" },
    { "empty", "", "" },
};

class FillTest : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(FillTest, Fills)
{
    const std::map<int, QString> values
        = { { 1, QStringLiteral("Ann") }, { 3, QStringLiteral("Bob") }, { 22, QStringLiteral("22nd") } };
    // Unknown numbers give an empty string, so "&[9]" disappears and its surrounding brackets
    // remain.
    const auto lookup = [&](int n) {
        const auto it = values.find(n);
        return it == values.end() ? QString() : it->second;
    };
    const FillCase& c = GetParam();
    EXPECT_EQ(FillAnswerText(QString::fromLatin1(c.text), lookup), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Fill, FillTest, ::testing::ValuesIn(kFillCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

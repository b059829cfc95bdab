// Tests of the string tables and of the message formatter.
#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>

using platform::FormatArg;
using platform::FormatMessage;
using platform::StringEntry;
using platform::Strings;

namespace {

// The shared table, consulted when a deliverable has no row for an id. Id 23318 appears in all
// three tables so that precedence can be tested.
const StringEntry kShared[] = {
    { 647, "The specifications for Element %1!d! cannot be read." },
    { 19104, "Vek help system has not been installed." },
    { 23318, "Shared text that every deliverable overrides." },
};

// Rows for one deliverable. SetUp registers this table under "mur" and the next under "VekPrevSI".
const StringEntry kMur[] = {
    { 23318, "File Transfer Error:  Destination file was not found." },
    { 23342, "Unable to open picture file %1%2." },
};

// Row 30001 holds multi-byte UTF-8, so the lookup test can check that texts are decoded as UTF-8
// and not byte by byte.
const StringEntry kPreview[] = {
    { 23318, "Preview Tool does not support launching another questionnaire." },
    { 30001, "\xC3\x89tude \xE2\x80\x93 %s" },
};

class StringsTest : public ::testing::Test
{
protected:
    // Strings keeps process-wide tables. Each test starts from Clear and registers the same three
    // tables, and TearDown clears again, so no table or default deliverable leaks into the next
    // test.
    void SetUp() override
    {
        Strings::Clear();
        Strings::RegisterShared(kShared);
        Strings::Register(QStringLiteral("mur"), kMur);
        Strings::Register(QStringLiteral("VekPrevSI"), kPreview);
    }
    void TearDown() override { Strings::Clear(); }
};

TEST_F(StringsTest, DeliverableTextWinsOverShared)
{
    EXPECT_EQ(Strings::Get(QStringLiteral("mur"), 23318),
        QStringLiteral("File Transfer Error:  Destination file was not found."));
    EXPECT_EQ(Strings::Get(QStringLiteral("VekPrevSI"), 23318),
        QStringLiteral("Preview Tool does not support launching another questionnaire."));
}

// The lookup order is the deliverable's own row, then the shared row, then a null string. A name
// that was never registered goes straight to the shared table.
TEST_F(StringsTest, LookupFallsBackToSharedThenEmpty)
{
    EXPECT_EQ(Strings::Get(QStringLiteral("mur"), 19104),
        QStringLiteral("Vek help system has not been installed."));
    EXPECT_EQ(Strings::Get(QStringLiteral("never registered"), 19104),
        QStringLiteral("Vek help system has not been installed."));
    // The check is isNull, not just isEmpty: an id found in no table yields a null QString.
    EXPECT_TRUE(Strings::Get(QStringLiteral("mur"), 424242).isNull());
    // One deliverable's texts never show through another's.
    EXPECT_TRUE(Strings::Get(QStringLiteral("VekPrevSI"), 23342).isEmpty());
}

// Get with an id alone uses the default deliverable. Before one is set, only the shared row of
// 23318 is found. Once "mur" is the default, mur's rows win, and 647, absent from mur, still falls
// back to shared.
TEST_F(StringsTest, DefaultDeliverableServesPlainLookups)
{
    EXPECT_EQ(Strings::Get(23318), QStringLiteral("Shared text that every deliverable overrides."));
    Strings::SetDefaultDeliverable(QStringLiteral("mur"));
    EXPECT_EQ(Strings::Get(23318), QStringLiteral("File Transfer Error:  Destination file was not found."));
    EXPECT_EQ(Strings::Get(23342), QStringLiteral("Unable to open picture file %1%2."));
    EXPECT_EQ(Strings::Get(647), QStringLiteral("The specifications for Element %1!d! cannot be read."));
}

// Registering again under a known name merges rows: 23342 is replaced while 23318 from the first
// table stays.
TEST_F(StringsTest, TextsAreUtf8AndLaterRowsReplaceEarlierOnes)
{
    EXPECT_EQ(
        Strings::Get(QStringLiteral("VekPrevSI"), 30001), QString::fromUtf8("\xC3\x89tude \xE2\x80\x93 %s"));
    const StringEntry again[] = { { 23342, "Replaced." } };
    Strings::Register(QStringLiteral("mur"), again);
    EXPECT_EQ(Strings::Get(QStringLiteral("mur"), 23342), QStringLiteral("Replaced."));
    EXPECT_EQ(Strings::Get(QStringLiteral("mur"), 23318),
        QStringLiteral("File Transfer Error:  Destination file was not found."));
}

// Texts from the table go straight into FormatMessage. %1!d! takes the number 12, and %1%2 join
// the two strings with nothing between them.
TEST_F(StringsTest, TableTextFeedsTheFormatter)
{
    EXPECT_EQ(FormatMessage(Strings::Get(QStringLiteral("mur"), 647), { 12 }),
        QStringLiteral("The specifications for Element 12 cannot be read."));
    EXPECT_EQ(FormatMessage(Strings::Get(QStringLiteral("mur"), 23342), { "/pics/", "q1.bmp" }),
        QStringLiteral("Unable to open picture file /pics/q1.bmp."));
}

// format and expected are UTF-8 literals, decoded with fromUtf8 before the comparison.
struct FormatCase
{
    const char* name;
    const char* format; // UTF-8
    QList<FormatArg> args;
    const char* expected; // UTF-8
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class Format : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(Format, FillsPlaceholders)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatMessage(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected));
}

// A 64-bit -1 for the cases that feed a value wider than int. Traced: %lu keeps 32 bits, so -1
// gives 4294967295. %ld of 4294967297 (2^32 + 1) gives 1. %I64u of -1 gives 2^64 - 1. %hd of 70000
// gives 70000 - 65536 = 4464.
const std::int64_t kMinus1 = -1;

// printf placeholders, with the values worked out from the C rules and with
// `l` as 32 bits, the size the texts were written for.
INSTANTIATE_TEST_SUITE_P(Printf, Format,
    ::testing::Values(FormatCase { "NoPlaceholders", "Plain text.", {}, "Plain text." },
        FormatCase { "Unsigned", "%u items", { 5u }, "5 items" }, FormatCase { "Signed", "%d", { -5 }, "-5" },
        FormatCase { "SignedI", "%i", { -5 }, "-5" },
        FormatCase { "UnsignedOfNegativeIs32Bit", "%u", { -1 }, "4294967295" },
        FormatCase { "LongIs32Bit", "%lu|%ld", { kMinus1, std::int64_t(4294967297) }, "4294967295|1" },
        FormatCase { "I64", "time=%I64u", { kMinus1 }, "time=18446744073709551615" },
        FormatCase { "LongLong", "%lld", { std::int64_t(-9000000000) }, "-9000000000" },
        FormatCase { "Short", "%hd|%hu", { 70000, -1 }, "4464|65535" },
        FormatCase { "Hex", "%x|%X|%#x", { 255, 255, 255 }, "ff|FF|0xff" },
        FormatCase { "ZeroPaddedHex", "%08X", { 0x4B2 }, "000004B2" },
        FormatCase { "ZeroPadded", "%02u:%02d", { 7u, 5 }, "07:05" },
        FormatCase { "ZeroPaddedNegative", "%03d", { -5 }, "-05" },
        FormatCase { "Width", "[%4u]", { 42u }, "[  42]" },
        FormatCase { "LeftJustified", "[%-4u]", { 42u }, "[42  ]" },
        FormatCase { "Plus", "%+d", { 5 }, "+5" },
        FormatCase { "AlternateOnDecimalIgnored", "%#d", { 5 }, "5" },
        FormatCase { "Percent", "100%% of %u", { 3u }, "100% of 3" },
        FormatCase { "Strings", "%s and %s", { "a", QStringLiteral("b") }, "a and b" },
        FormatCase { "WideString", "%S", { "wide" }, "wide" },
        FormatCase { "StringPrecision", "{%-12.12s}", { "Question1234567" }, "{Question1234}" },
        FormatCase { "StringPadding", "{%-10.10s}{%5s}", { "Q1", "ab" }, "{Q1        }{   ab}" },
        FormatCase {
            "StringCountsCharacters", "{%-3s}{%.1s}", { "\xC3\xA9", "\xC3\xA9z" }, "{\xC3\xA9  }{\xC3\xA9}" },
        FormatCase { "NumberAsString", "%s", { 42 }, "42" }, FormatCase { "Char", "%c%u", { 'P', 3u }, "P3" },
        FormatCase { "CharNonAscii", "%c", { QChar(0xE9) }, "\xC3\xA9" },
        FormatCase { "Fixed", "%.8f|%14.2f", { 1.5, 1234.5 }, "1.50000000|       1234.50" },
        FormatCase { "FixedFromWhole", "%f", { 3 }, "3.000000" },
        FormatCase { "Exponent", "%e|%g", { 12345.678, 0.5 }, "1.234568e+04|0.5" },
        FormatCase { "OneDigitWidthIsPrintf", "%1d", { 5 }, "5" }),
    [](const auto& info) { return std::string(info.param.name); });

// %N takes one digit, 1 to 9, so %10 is argument 1 followed by "0". An optional !spec! applies a
// printf conversion to that argument, and text after "!" that is not a known spec stays in place.
// Numbered placeholders pick by position whatever printf placeholders have used, so "%s/%1" with
// "a" gives "a/a".
INSTANTIATE_TEST_SUITE_P(Numbered, Format,
    ::testing::Values(FormatCase { "InOrder", "Unable to open picture file %1%2.", { "/pics/", "a.bmp" },
                          "Unable to open picture file /pics/a.bmp." },
        FormatCase { "Reordered", "%2 before %1", { "a", "b" }, "b before a" },
        FormatCase { "Repeated", "%1 and %1", { "x" }, "x and x" },
        FormatCase { "Ninth", "%9", { 1, 2, 3, 4, 5, 6, 7, 8, "ninth" }, "ninth" },
        FormatCase { "NumberAsText", "Element %1", { -3 }, "Element -3" },
        FormatCase { "OneDigitOnly", "%10", { "a" }, "a0" },
        FormatCase { "DigitBeforeText", "%4 items", { "x", "y", "z", "w" }, "w items" },
        FormatCase { "Typed", "Element %1!d! cannot be read.", { 12 }, "Element 12 cannot be read." },
        FormatCase { "TypedWidth", "%1!04u!", { 7u }, "0007" },
        FormatCase { "TypedString", "'%1!s!'", { "x" }, "'x'" },
        FormatCase { "TypedReordered", "%2!x!-%1!d!", { 10, 255 }, "ff-10" },
        FormatCase { "ExclamationAfterNumbered", "Saved %1! Next!", { "x" }, "Saved x! Next!" },
        FormatCase { "ExclamationAtEnd", "Done %1!", { "x" }, "Done x!" },
        FormatCase { "MixedWithPrintf", "%s/%1", { "a" }, "a/a" }),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever is missing, mistyped or not understood stays in the text as it stood.
INSTANTIATE_TEST_SUITE_P(BadInput, Format,
    ::testing::Values(FormatCase { "MissingPrintfArgument", "%u", {}, "%u" },
        FormatCase { "SecondArgumentMissing", "%s %4u", { "a" }, "a %4u" },
        FormatCase { "MissingNumbered", "%1 %2", { "a" }, "a %2" },
        FormatCase { "MissingTyped", "%3!d!", { "a" }, "%3!d!" },
        FormatCase { "TextForNumber", "%1!d!|%d", { "t" }, "%1!d!|%d" },
        FormatCase { "TextForFloat", "%f", { "t" }, "%f" },
        FormatCase { "NumberForChar", "%c", { 0x110000 }, "%c" },
        FormatCase { "UnknownTypedSpec", "%1!q!", { "a" }, "a!q!" },
        FormatCase { "UnknownConversion", "%z %y", { 1 }, "%z %y" },
        FormatCase { "Prose", "50% off %s", { "now" }, "50% off now" },
        FormatCase { "LonePercentAtEnd", "100%", {}, "100%" },
        FormatCase { "ZeroIsNoArgument", "%0", { "a" }, "%0" },
        FormatCase { "HugeWidth", "%99999999d", { 1 }, "%99999999d" },
        FormatCase { "HugePrecision", "%.5000f", { 1.0 }, "%.5000f" },
        FormatCase { "ArgumentsLeftOver", "none", { 1, "two" }, "none" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Tests of the text-answer character filter and of the text check made on Next.
#include "interview/ui/ZaiTextEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using CA = ZaiCharAction;

// One input for ZaiFilterTyped: the case name becomes the test name, typed holds the UTF-16 units
// as sent, and bAlnumOnly limits input to letters and digits.
struct FilterCase
{
    const char* name;
    std::u16string typed;
    bool bAlnumOnly;
    CA expected;
};

class TextFilterTest : public testing::TestWithParam<FilterCase>
{
};

TEST_P(TextFilterTest, TypedCharacterIsAcceptedRefusedOrOk)
{
    const FilterCase& c = GetParam();
    // The conversion keeps surrogate pairs and lone halves unchanged, so the filter sees the same
    // units a key event would carry.
    const QString typed = QString::fromStdU16String(c.typed);
    EXPECT_EQ(ZaiFilterTyped(typed, c.bAlnumOnly), c.expected);
}

// Symbols from 2600 to 27FF and from 2B00 to 2BFF beep, while their neighbours are accepted. Any
// surrogate unit beeps, so a character outside the BMP is refused whole even when it is a letter
// or digit. Backspace is accepted, carriage return gives Ok and other control characters beep.
// Only a single unit is accepted: empty input and two characters both beep.
const FilterCase kFilterCases[] = {
    { "latin_letter", u"a", false, CA::Accept },
    { "printable_sign", u"-", false, CA::Accept },
    { "blank", u" ", false, CA::Accept },
    { "accented", u"\u00E9", false, CA::Accept },
    { "no_break_space", u"\u00A0", false, CA::Accept },
    // The named symbol ranges, at both ends, and their neighbours.
    { "sun_2600", u"\u2600", false, CA::Beep },
    { "dingbat_27ff", u"\u27FF", false, CA::Beep },
    { "geometric_25ff_before", u"\u25FF", false, CA::Accept },
    { "braille_2800_after", u"\u2800", false, CA::Accept },
    { "arrows_2b00", u"\u2B00", false, CA::Beep },
    { "arrows_2bff", u"\u2BFF", false, CA::Beep },
    { "glagolitic_2c00_after", u"\u2C00", false, CA::Accept },
    { "sun_2600_alnum", u"\u2600", true, CA::Beep },
    { "fullwidth_a_ff21", u"\uFF21", false, CA::Accept },
    { "fullwidth_a_ff21_alnum", u"\uFF21", true, CA::Accept },
    // Outside the Basic Multilingual Plane: the surrogate range is refused,
    // so a pair beeps whole, whatever character it stands for.
    { "cjk_ext_b_pair", u"\U00020000", false, CA::Beep },
    { "cjk_ext_b_pair_alnum", u"\U00020000", true, CA::Beep },
    { "deseret_letter_alnum", u"\U00010400", true, CA::Beep },
    { "osmanya_digit_alnum", u"\U000104A0", true, CA::Beep },
    { "emoji_pair", u"\U0001F600", false, CA::Beep },
    { "last_bmp_character", u"\uFFFD", false, CA::Accept },
    { "emoji_pair_alnum", u"\U0001F600", true, CA::Beep },
    { "lone_high_surrogate", std::u16string(1, char16_t(0xD840)), false, CA::Beep },
    { "lone_low_surrogate", std::u16string(1, char16_t(0xDC00)), false, CA::Beep },
    { "pair_reversed", std::u16string { char16_t(0xDC00), char16_t(0xD840) }, false, CA::Beep },
    // Control characters.
    { "backspace", u"\b", false, CA::Accept },
    { "backspace_alnum", u"\b", true, CA::Accept },
    { "enter_ok", u"\r", false, CA::Ok },
    { "enter_ok_alnum", u"\r", true, CA::Ok },
    { "tab", u"\t", false, CA::Beep },
    { "escape", u"\x1b", false, CA::Beep },
    { "ctrl_v", u"\x16", false, CA::Beep },
    { "delete_char", u"\x7f", false, CA::Beep },
    // Letters and digits only.
    { "alnum_digit", u"7", true, CA::Accept },
    { "alnum_letter", u"\u00E9", true, CA::Accept },
    { "alnum_sign", u"-", true, CA::Beep },
    { "alnum_blank", u" ", true, CA::Beep },
    { "empty", u"", false, CA::Beep },
    { "two_characters", u"ab", false, CA::Beep },
};

// Each case's name becomes its test name. Google Test requires these names to be unique and made
// only of letters, digits and underscores, as they all are here.
INSTANTIATE_TEST_SUITE_P(Chars, TextFilterTest, testing::ValuesIn(kFilterCases),
    [](const auto& info) { return std::string(info.param.name); });

// The test reads stored only for Accepted, and nBad and nBadLength only for NotAlnum; for other
// results these fields are not read.
struct CheckCase
{
    const char* name;
    std::u16string text;
    DWORD dwFlags;
    const char* locale;
    ZaiTextCheck::Result result;
    std::u16string stored; // Accepted
    // The UTF-16 index of the first refused character; nBadLength is its length in units. For "ab"
    // followed by an emoji, both are 2, because the emoji is a surrogate pair.
    int nBad; // NotAlnum
    int nBadLength;
};

class TextCheckTest : public testing::TestWithParam<CheckCase>
{
};

TEST_P(TextCheckTest, TextIsCheckedAndPrepared)
{
    const CheckCase& c = GetParam();
    const ZaiTextCheck check
        = ZaiCheckText(QString::fromStdU16String(c.text), c.dwFlags, QLocale(QString::fromLatin1(c.locale)));
    ASSERT_EQ(check.result, c.result);
    if (c.result == ZaiTextCheck::Accepted) {
        EXPECT_EQ(check.strText, QString::fromStdU16String(c.stored));
    }
    if (c.result == ZaiTextCheck::NotAlnum) {
        EXPECT_EQ(check.nBad, c.nBad);
        EXPECT_EQ(check.nBadLength, c.nBadLength);
    }
}

// Short names for the four text flags combined in the table below.
constexpr DWORD kEmpty = ZAI_TEXT_EMPTY_ALLOWED;
constexpr DWORD kTrim = ZAI_TEXT_TRIM;
constexpr DWORD kUpper = ZAI_TEXT_UPPER;
constexpr DWORD kAlnum = ZAI_TEXT_ALNUM_ONLY;
using R = ZaiTextCheck;

// Trimming comes before the empty check, so "   " with trimming is Empty unless empty is allowed,
// while without trimming the blanks are kept as the answer. The letter-and-digit check runs on the
// untrimmed text, so the leading blank in " ab" is refused at index 0.
const CheckCase kCheckCases[] = {
    { "required_empty_refused", u"", 0, "en_US", R::Empty, u"", -1, 0 },
    { "empty_allowed", u"", kEmpty, "en_US", R::Accepted, u"", -1, 0 },
    { "blanks_trimmed_required", u"   ", kTrim, "en_US", R::Empty, u"", -1, 0 },
    { "blanks_trimmed_allowed", u"   ", kTrim | kEmpty, "en_US", R::Accepted, u"", -1, 0 },
    { "blanks_kept_without_trim", u"  ", 0, "en_US", R::Accepted, u"  ", -1, 0 },
    { "trim_both_ends", u"  ab c ", kTrim, "en_US", R::Accepted, u"ab c", -1, 0 },
    { "kept_as_typed", u" Ab ", 0, "en_US", R::Accepted, u" Ab ", -1, 0 },
    { "upper_case", u"abc\u00E9", kUpper, "en_US", R::Accepted, u"ABC\u00C9", -1, 0 },
    { "upper_case_sharp_s", u"stra\u00DFe", kUpper, "de_DE", R::Accepted, u"STRASSE", -1, 0 },
    { "upper_case_turkish_i", u"i", kUpper, "tr_TR", R::Accepted, u"\u0130", -1, 0 },
    { "upper_case_english_i", u"i", kUpper, "en_US", R::Accepted, u"I", -1, 0 },
    { "alnum_passes", u"Ab12\uFF21", kAlnum, "en_US", R::Accepted, u"Ab12\uFF21", -1, 0 },
    { "alnum_sign", u"ab-c", kAlnum, "en_US", R::NotAlnum, u"", 2, 1 },
    { "alnum_blank", u"a b", kAlnum, "en_US", R::NotAlnum, u"", 1, 1 },
    { "alnum_pair_letter", u"a\U00010400b", kAlnum, "en_US", R::Accepted, u"a\U00010400b", -1, 0 },
    { "alnum_pair_symbol", u"ab\U0001F600", kAlnum, "en_US", R::NotAlnum, u"", 2, 2 },
    { "alnum_lone_surrogate", std::u16string { u'a', char16_t(0xD840) }, kAlnum, "en_US", R::NotAlnum, u"", 1,
        1 },
    // Letters and digits are checked before trimming.
    { "alnum_before_trim", u" ab", kAlnum | kTrim, "en_US", R::NotAlnum, u"", 0, 1 },
    { "alnum_empty_required", u"", kAlnum, "en_US", R::Empty, u"", -1, 0 },
};

INSTANTIATE_TEST_SUITE_P(Texts, TextCheckTest, testing::ValuesIn(kCheckCases),
    [](const auto& info) { return std::string(info.param.name); });

// A required answer is missing while its trimmed text is empty. An answer that is not required is
// never missing.
TEST(TextMissing, RequiredAnswerIsMissingWhileItsTrimmedTextIsEmpty)
{
    EXPECT_TRUE(ZaiTextMissing(QString(), true));
    EXPECT_TRUE(ZaiTextMissing(QStringLiteral("  "), true));
    EXPECT_FALSE(ZaiTextMissing(QStringLiteral(" a"), true));
    EXPECT_FALSE(ZaiTextMissing(QString(), false));
}

// Command takes a mode, the current state and a flag that is true for Japanese, and returns the
// new state; ButtonFor maps a state back to its bar button. For Japanese, the alphanumeric mode
// clears all three fields.
TEST(ImeRules, ModeCommandsSetTheConversionModeAndJapaneseOpenStatus)
{
    ZaiImeState s;
    s = CZaiImeRules::Command(ZAI_IME_KATAKANA, s, true);
    EXPECT_EQ(s, (ZaiImeState { true, true, true }));
    EXPECT_EQ(CZaiImeRules::ButtonFor(s, true), ZAI_IME_KATAKANA);
    s = CZaiImeRules::Command(ZAI_IME_NATIVE, s, true);
    EXPECT_EQ(s, (ZaiImeState { true, false, true }));
    EXPECT_EQ(CZaiImeRules::ButtonFor(s, true), ZAI_IME_NATIVE);
    s = CZaiImeRules::Command(ZAI_IME_ALPHANUMERIC, s, true);
    EXPECT_EQ(s, (ZaiImeState { false, false, false }));
    EXPECT_EQ(CZaiImeRules::ButtonFor(s, true), ZAI_IME_ALPHANUMERIC);

    // Korean: the open status is not touched.
    ZaiImeState k;
    k.bOpen = true;
    k = CZaiImeRules::Command(ZAI_IME_ALPHANUMERIC, k, false);
    // With the flag false, the alphanumeric mode clears the first two fields and leaves bOpen, set
    // just above, still true.
    EXPECT_EQ(k, (ZaiImeState { false, false, true }));
    EXPECT_EQ(CZaiImeRules::ButtonFor(k, false), ZAI_IME_ALPHANUMERIC);
    // Open without native counts as native only for Japanese.
    EXPECT_EQ(CZaiImeRules::ButtonFor(k, true), ZAI_IME_NATIVE);
}

// Only the four numbers listed first count as input-method character sets; the six others, 0 among
// them, do not.
TEST(ImeRules, InputMethodCharacterSets)
{
    for (BYTE n : { 128, 129, 134, 136 })
        EXPECT_TRUE(CZaiImeRules::IsImeCharSet(n)) << int(n);
    for (BYTE n : { 0, 1, 130, 161, 177, 238 })
        EXPECT_FALSE(CZaiImeRules::IsImeCharSet(n)) << int(n);
}

} // namespace

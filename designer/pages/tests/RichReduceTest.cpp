// The reduced rich text of report texts: what saving keeps and how loading wraps it.
#include "designer/pages/RichReduce.h"

#include <gtest/gtest.h>

namespace {

// One table row: pszName becomes the test's name suffix, pszRtf is the editor's full RTF, and
// pszStored is the exact reduced text ReduceRtf must return for it.
struct ReduceCase
{
    const char* pszName;
    const char* pszRtf;
    const char* pszStored;
};

class ReduceRtfTest : public testing::TestWithParam<ReduceCase>
{
};

// The input and expected texts are widened with fromLatin1, so each case string must be plain
// Latin-1 and may not hold UTF-8 bytes.
TEST_P(ReduceRtfTest, KeepsOnlyTheStoredControlWords)
{
    const ReduceCase& c = GetParam();
    EXPECT_EQ(ReduceRtf(QString::fromLatin1(c.pszRtf)), QString::fromLatin1(c.pszStored));
}

const ReduceCase kCases[] = {
    { "TablesAndFontsGo",
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\plain\\f0\\fs20 Hello\\par\r\n}",
        "\\uc1 Hello" },
    { "TrailingLineGoes", "{\\rtf1 a\\line}", "a" },
    { "OnlyOneTrailingParGoes", "{\\rtf1 a\\par\\par}", "a\\par" },
    { "SwitchesKept", "{\\rtf1 \\b bold\\b0  \\i it\\i0  \\ul u\\ulnone  end}",
        "\\b bold\\b0  \\i it\\i0  \\ul u\\ulnone  end" },
    { "GroupSwitchesClosedInTheirGroup", "{\\rtf1 a{\\b b}c}", "a\\b b\\b0 c" },
    { "NestedGroups", "{\\rtf1 {\\i x{\\b y}z}w}", "\\i x\\b y\\b0 z\\i0 w" },
    { "AlignmentAndTabs", "{\\rtf1 \\qc a\\tab b\\par \\qr c}", "\\qc a\\tab b\\par\\qr c" },
    { "QuoteWords", "{\\rtf1 \\lquote a\\rquote \\ldblquote b\\rdblquote}",
        "\\u8216?a\\u8217?\\u8220?b\\u8221?" },
    { "QuoteBytes", "{\\rtf1 \\'93q\\'94}", "\\u8220?q\\u8221?" },
    { "UnicodeKeepsItsFallback", "{\\rtf1 \\uc1\\u1488? x}", "\\uc1\\u1488? x" },
    { "PageBreakCharacter", "{\\rtf1 a\\u-8192?b\\u-8192?c}", "a\\page b\\page c" },
    // RTF's number is signed 16-bit, however the editor wrote it.
    { "AboveU7FFFStaysSigned", "{\\rtf1 \\u-10916?\\u-10179?\\u-8704?}", "\\u-10916?\\u-10179?\\u-8704?" },
    { "UnsignedAboveU7FFFIsWrittenSigned", "{\\rtf1 \\u54620?\\u32767?}", "\\u-10916?\\u32767?" },
    { "OtherWordsGo", "{\\rtf1 \\cf1\\highlight2 a\\fs40 b}", "ab" },
    { "EscapesStay", "{\\rtf1 a\\{b\\}c\\\\d}", "a\\{b\\}c\\\\d" },
    { "OnlyUcIsEmpty", "{\\rtf1\\uc1\\pard\\par}", "" },
    { "IgnorableDestinationsGo", "{\\rtf1 {\\*\\generator x;}a}", "a" },
};

// The generator returns pszName as the test name, so every name in kCases must be unique and made
// only of letters, digits or underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Table, ReduceRtfTest, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<ReduceCase>& info) { return std::string(info.param.pszName); });

TEST(ReduceRtf, MalformedTextsGiveWhatTheyHold)
{
    EXPECT_EQ(ReduceRtf(QStringLiteral("{\\rtf1 a\\")), QStringLiteral("a"));
    EXPECT_EQ(ReduceRtf(QStringLiteral("a}}}b")), QStringLiteral("ab"));
    EXPECT_EQ(ReduceRtf(QStringLiteral("{\\rtf1 {\\b a")), QStringLiteral("\\b a"));
    EXPECT_EQ(ReduceRtf(QStringLiteral("{\\rtf1 {\\fonttbl{\\f0 A;}")), QString());
    EXPECT_EQ(ReduceRtf(QStringLiteral("x\\'9")), QStringLiteral("x\\'9"));
    EXPECT_EQ(ReduceRtf(QStringLiteral("\\u")), QString());
}

// WrapRtf puts the font name into \f0, writes the 20 as \fs20 and 0x409 as \deflang1033. Each
// standalone \page word becomes &BRK, while \pagebb is left alone because it is a longer control
// word.
TEST(WrapRtf, WrapsInTheDocumentFontAndMarksPageBreaks)
{
    EXPECT_EQ(WrapRtf(QStringLiteral("a\\page b\\pagebb\\page"), QStringLiteral("Arial"), 0, 20, 0x409),
        QStringLiteral(
            "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\deflang1033\\pard\\plain"
            "\\fs20 a&BRK b\\pagebb&BRK }"));
}

} // namespace

// Tests of the RTF reader: text, runs and their formats from hand-written RTF, and malformed input.
#include "platform/ui/Rtf.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::rtf::Read;
using platform::rtf::ReadResult;

// A run as the tests name it: its text and its format in short words, e.g.
// "b i u 10pt Arial/204 fg=#ff0000 bg=#0000ff href=http://x/".
struct TextRun
{
    std::string text;
    // The words Describe gives for the run's format; an empty string is a format the reader left
    // at its defaults.
    std::string format;

    // Defaulted member-wise comparison, so that EXPECT_EQ can compare whole vectors of runs.
    bool operator==(const TextRun&) const = default;
};

// Lets gtest print a mismatching run as a quoted pair instead of its raw bytes.
void PrintTo(const TextRun& run, std::ostream* os)
{
    *os << "{\"" << run.text << "\", \"" << run.format << "\"}";
}

// Builds the words in a fixed order (effects, size, face, colours, link), naming each property
// only when the reader set it. For example, bold 10-point Times New Roman with charset 204 gives
// "b 10pt Times New Roman/204". Any weight at or above QFont::Bold counts as "b".
std::string Describe(const QTextCharFormat& f)
{
    QStringList words;
    if (f.fontWeight() >= QFont::Bold)
        words << QStringLiteral("b");
    if (f.fontItalic())
        words << QStringLiteral("i");
    if (f.fontUnderline())
        words << QStringLiteral("u");
    // An unset point size reads as 0, so only sizes the RTF gave appear. The RTF counts in
    // half-points, so \fs30 shows as 15pt.
    if (f.fontPointSize() > 0)
        words << QString::number(f.fontPointSize()) + QStringLiteral("pt");
    // Only the first family is named, and the charset follows it. intProperty gives 0 when the
    // charset property is absent, so a face entry without \fcharset shows as "/0".
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty())
        words << families.first() + u'/' + QString::number(f.intProperty(platform::rtf::kCharSetProperty));
    // hasProperty rather than the brush itself, so that a colour appears only when the reader set
    // one. name() gives lower-case #rrggbb.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        words << QStringLiteral("fg=") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        words << QStringLiteral("bg=") + f.background().color().name();
    if (f.isAnchor())
        words << QStringLiteral("href=") + f.anchorHref();
    return words.join(u' ').toStdString();
}

// Paragraphs joined by "\n"; U+2028 and other characters as they are.
std::string TextOf(const QTextDocument& doc)
{
    // Each block is one paragraph; an empty block still adds its separator, so an empty last
    // paragraph leaves a trailing "\n".
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join(u'\n').toStdString();
}

// One run per fragment. QTextDocument joins neighbouring characters of equal format into one
// fragment, so "abc" written in three pieces is still one run. An empty block adds no run at all.
std::vector<TextRun> RunsOf(const QTextDocument& doc)
{
    std::vector<TextRun> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            runs.push_back({ it.fragment().text().toStdString(), Describe(it.fragment().charFormat()) });
    return runs;
}

// One table case: the RTF bytes, the expected paragraph text from TextOf and the expected runs
// from RunsOf.
struct ReadCase
{
    const char* name;
    QByteArray rtf;
    std::string text;
    std::vector<TextRun> runs;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class RtfReadTable : public ::testing::TestWithParam<ReadCase>
{
};

// Every table case must be taken as RTF and read to its closing brace, besides giving the stated
// text and runs.
TEST_P(RtfReadTable, TextAndRuns)
{
    const ReadCase& c = GetParam();
    QTextDocument doc;
    // Read fills the document passed in; each case starts from an empty one.
    const ReadResult result = Read(c.rtf, &doc);
    EXPECT_TRUE(result.isRtf);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(TextOf(doc), c.text);
    EXPECT_EQ(RunsOf(doc), c.runs);
}

// The font and colour tables several cases share.
const QByteArray kFonts = "{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
                          "{\\f1\\froman\\fprq2\\fcharset204 Times New Roman;}"
                          "{\\f2\\fmodern\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}";
// Entry 0 is empty, so \cf1 and \highlight1 pick red, \cf2 and \cb2 pick blue, and \cf0 and
// \highlight0 drop the colour again (the Colours case shows this).
const QByteArray kColors = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

const ReadCase kReadCases[] = {
    { "PlainText", "{\\rtf1 Hello world}", "Hello world", { { "Hello world", "" } } },
    { "EffectsOnAndOff", "{\\rtf1 a\\b b\\i c\\b0 d\\i0\\ul e\\ulnone f\\ul g\\ul0 h}", "abcdefgh",
        { { "a", "" }, { "b", "b" }, { "c", "b i" }, { "d", "i" }, { "e", "u" }, { "f", "" }, { "g", "u" },
            { "h", "" } } },
    { "GroupRestoresFormat", "{\\rtf1 x{\\b y{\\i z}}w}", "xyzw",
        { { "x", "" }, { "y", "b" }, { "z", "b i" }, { "w", "" } } },
    { "PlainResetsCharacterFormat", "{\\rtf1 " + kColors + "\\b\\i\\ul\\cf1\\fs30 a\\plain b}", "ab",
        { { "a", "b i u 15pt fg=#ff0000" }, { "b", "" } } },
    { "DelimiterSpaceIsNotText", "{\\rtf1 \\b  two\\b0\\'41 x}", " twoA x",
        { { " two", "b" }, { "A x", "" } } },
    { "ParagraphsAndFinalMark", "{\\rtf1 a\\par b\\par\r\n}", "a\nb", { { "a", "" }, { "b", "" } } },
    { "EmptyLastParagraph", "{\\rtf1 a\\par\\par}", "a\n", { { "a", "" } } },
    { "NoParagraphMark", "{\\rtf1 \\pard a}", "a", { { "a", "" } } },
    { "BackslashLineEndIsPar", "{\\rtf1 a\\\nb}", "a\nb", { { "a", "" }, { "b", "" } } },
    { "LineAndTab", "{\\rtf1 a\\line b\\tab c}", "a\u2028b\tc", { { "a\u2028b\tc", "" } } },
    { "LineEndsInSourceIgnored", "{\\rtf1 a\r\nb\nc}", "abc", { { "abc", "" } } },
    { "EscapedMarkup", "{\\rtf1 \\{x\\}\\\\y}", "{x}\\y", { { "{x}\\y", "" } } },
    { "SpecialSymbols", "{\\rtf1 a\\~b\\-c\\_d}", "a\u00A0b\u00ADc\u2011d",
        { { "a\u00A0b\u00ADc\u2011d", "" } } },
    { "QuoteWords", "{\\rtf1 \\lquote a\\rquote  \\ldblquote b\\rdblquote\\emdash\\endash\\bullet}",
        "\u2018a\u2019 \u201Cb\u201D\u2014\u2013\u2022",
        { { "\u2018a\u2019 \u201Cb\u201D\u2014\u2013\u2022", "" } } },
    { "FontTableFacesAndSizes", "{\\rtf1\\ansi\\deff0" + kFonts + "\\f1\\fs20 x\\f0 y\\f2 z}", "xyz",
        { { "x", "10pt Times New Roman/204" }, { "y", "10pt Arial/0" },
            { "z", "10pt \uFF2D\uFF33 \u660E\u671D/128" } } },
    { "DefaultFontWithoutF", "{\\rtf1\\ansi\\deff1" + kFonts + "\\pard x\\plain y}", "xy",
        { { "xy", "Times New Roman/204" } } },
    { "FontTableWithoutEntryGroups", "{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times;}\\f1 t}", "t",
        { { "t", "Times/0" } } },
    { "UnknownFontNumber", "{\\rtf1" + kFonts + "\\f9 x}", "x", { { "x", "" } } },
    { "HexInAnsiCodePage", "{\\rtf1\\ansi caf\\'e9 \\'80}", "caf\u00E9 \u20AC",
        { { "caf\u00E9 \u20AC", "" } } },
    { "HexInAnsiCpg", "{\\rtf1\\ansi\\ansicpg1251 \\'cf}", "\u041F", { { "\u041F", "" } } },
    { "HexInFontCodePage", "{\\rtf1\\ansi" + kFonts + "\\f1 \\'cf\\'f0\\'e8\\f0 \\'e9}",
        "\u041F\u0440\u0438\u00E9",
        { { "\u041F\u0440\u0438", "Times New Roman/204" }, { "\u00E9", "Arial/0" } } },
    { "RawHighByteInFontCodePage", "{\\rtf1\\ansi" + kFonts + "\\f1 \xE9}", "\u0439",
        { { "\u0439", "Times New Roman/204" } } },
    { "DoubleByteNeedsTwoEscapes", "{\\rtf1" + kFonts + "\\f2 \\'82\\'a0\\'88\\'9f}", "\u3042\u4E9C",
        { { "\u3042\u4E9C", "\uFF2D\uFF33 \u660E\u671D/128" } } },
    { "DoubleByteLeadBeforeControlWord", "{\\rtf1" + kFonts + "\\f2 \\'82\\par x}", "\uFFFD\nx",
        { { "\uFFFD", "\uFF2D\uFF33 \u660E\u671D/128" }, { "x", "\uFF2D\uFF33 \u660E\u671D/128" } } },
    { "UnicodeWithFallback", "{\\rtf1 \\u1055?x}", "\u041Fx", { { "\u041Fx", "" } } },
    { "UnicodeNegative", "{\\rtf1 \\u-3872?\\u-1?}", "\uF0E0\uFFFF", { { "\uF0E0\uFFFF", "" } } },
    { "UnicodeUnsignedAbove32767", "{\\rtf1 \\u65000?}", "\uFDE8", { { "\uFDE8", "" } } },
    { "UnicodeFallbackHexCountsOne", "{\\rtf1 \\u233\\'e9x}", "\u00E9x", { { "\u00E9x", "" } } },
    { "UnicodeSkipCountTwo", "{\\rtf1 \\uc2\\u1055??x\\u1056 \\'3f\\'3fy}", "\u041Fx\u0420y",
        { { "\u041Fx\u0420y", "" } } },
    { "UnicodeSkipCountZero", "{\\rtf1 \\uc0\\u1055 x}", "\u041Fx", { { "\u041Fx", "" } } },
    { "UnicodeSkipCountIsPerGroup", "{\\rtf1 {\\uc2\\u1055??}\\u1056?x}", "\u041F\u0420x",
        { { "\u041F\u0420x", "" } } },
    { "UnicodeSkipStopsAtGroupEnd", "{\\rtf1 {\\uc3\\u1055?}x}", "\u041Fx", { { "\u041Fx", "" } } },
    { "UnicodeSurrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", "\U0001F600", { { "\U0001F600", "" } } },
    { "Colours", "{\\rtf1" + kColors + "\\cf1 r\\cf2\\highlight1 b\\cf0\\highlight0 n\\cb2 c}", "rbnc",
        { { "r", "fg=#ff0000" }, { "b", "fg=#0000ff bg=#ff0000" }, { "n", "" }, { "c", "bg=#0000ff" } } },
    { "ColourIndexOutOfRange", "{\\rtf1" + kColors + "\\cf7 x}", "x", { { "x", "" } } },
    { "EditControlLoadStream",
        "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}\r\n}"
        "{\\colortbl;\\red255\\green255\\blue255;\\red0\\green0\\blue128;}\\deflang1033"
        "\\pard\\plain\\f0\\fs24 \\cb1\\cf2 Body \\b bold\\b0 .\\par \r\nNext\\par }",
        "Body bold.\nNext",
        { { "Body ", "12pt Arial/0 fg=#000080 bg=#ffffff" },
            { "bold", "b 12pt Arial/0 fg=#000080 bg=#ffffff" }, { ".", "12pt Arial/0 fg=#000080 bg=#ffffff" },
            { "Next", "12pt Arial/0 fg=#000080 bg=#ffffff" } } },
    { "HyperlinkField",
        "{\\rtf1" + kColors
            + "see {\\field{\\*\\fldinst{HYPERLINK \"http://example.org/a?b=1\"}}{\\fldrslt{\\ul\\cf2 "
              "this}}} now}",
        "see this now",
        { { "see ", "" }, { "this", "u fg=#0000ff href=http://example.org/a?b=1" }, { " now", "" } } },
    { "HyperlinkWithLocationAndSwitches",
        "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\\\l \"part2\" \\\\o \"tip\"}{\\fldrslt go}}}", "go",
        { { "go", "href=#part2" } } },
    { "OtherFieldShowsResult", "{\\rtf1 p{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}", "p3",
        { { "p3", "" } } },
    { "IgnorableDestinationsSkipped",
        "{\\rtf1{\\*\\generator Riched20 10.0;}{\\*\\unknown {nested {deeper}} text}a{\\*\\bkmkstart x}b}",
        "ab", { { "ab", "" } } },
    { "KnownDestinationsSkipped",
        "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}{\\header H}a{\\footnote F}b}",
        "ab", { { "ab", "" } } },
    { "StarMarksOnlyTheNextWord", "{\\rtf1 {\\* a\\b b}c}", " abc",
        { { " a", "" }, { "b", "b" }, { "c", "" } } },
    { "UnknownWordsIgnored", "{\\rtf1 \\viewkind4\\sa200\\sl276\\slmult1\\lang9 a\\qc\\foo-12 b}", "ab",
        { { "ab", "" } } },
    { "BinaryDataSkipped", "{\\rtf1 a{\\*\\blob\\bin3 }}}}b}", "ab", { { "ab", "" } } },
    { "BadHexEscapeIgnored", "{\\rtf1 a\\'zzb\\'4}", "azzb4", { { "azzb4", "" } } },
    { "HugeParameters", "{\\rtf1 \\fs99999999999999999999 a\\u99999999999?b\\uc99999999 \\u65?x}",
        "a\uFFFDbA", { { "a\uFFFDbA", "16383.5pt" } } },
    { "TextAfterOuterGroupIgnored", "{\\rtf1 a}b{c}", "a", { { "a", "" } } },
};

// The case name becomes the test's name, so every name must be a valid gtest identifier; the names
// are written without spaces for this.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfReadTable, ::testing::ValuesIn(kReadCases),
    [](const auto& info) { return std::string(info.param.name); });

// Besides the face and charset, the reader keeps the font table's family keyword and \fprq pitch
// as properties of the format.
TEST(RtfReader, FontEntryKeepsFamilyAndPitch)
{
    QTextDocument doc;
    // The only entry is numbered 3, so \f3 must be looked up by its number and not by its position
    // in the table.
    Read(QByteArray("{\\rtf1{\\fonttbl{\\f3\\fmodern\\fprq1\\fcharset238 Courier New;}}\\f3 x}"), &doc);
    // The first fragment of the first block, which holds "x".
    const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
    EXPECT_EQ(f.stringProperty(platform::rtf::kFontFamilyKeywordProperty), QStringLiteral("fmodern"));
    EXPECT_EQ(f.intProperty(platform::rtf::kFontPitchProperty), 1);
    EXPECT_EQ(f.intProperty(platform::rtf::kCharSetProperty), 238);
}

// Read also takes a QString. Characters above ASCII in it are taken as they stand, and only \'
// escapes go through the font's code page.
TEST(RtfReader, TextInputTakesCharactersAboveAsciiAsTheyAre)
{
    // Held as UTF-16 the text is already converted: U+00E9 stays even in a
    // Cyrillic font, where the byte 0xE9 would be U+0439.
    QTextDocument doc;
    // Font 0 has charset 204. Here the literal é and the CJK character are text, while \'e9 is an
    // escaped byte.
    const QString rtf = QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fcharset204 Times;}}\\f0 \u00E9\u4E9C\\'e9}");
    const ReadResult result = Read(rtf, &doc);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(TextOf(doc), "\u00E9\u4E9C\u0439");
}

// Text before the first brace means the input is not RTF. Both flags are false, and the document
// is left empty: "old" is gone, not kept.
TEST(RtfReader, NotRtfReadsNothing)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old"));
    const ReadResult result = Read(QByteArray("Hello {\\rtf1 x}"), &doc);
    EXPECT_FALSE(result.isRtf);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(TextOf(doc), "");
}

// Input that ends inside an open group is not complete, but what was read stays, including the
// bold of the unclosed group.
TEST(RtfReader, TruncatedTextGivesWhatWasRead)
{
    QTextDocument doc;
    const ReadResult result = Read(QByteArray("{\\rtf1 abc\\par {\\b de"), &doc);
    EXPECT_TRUE(result.isRtf);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(TextOf(doc), "abc\nde");
    EXPECT_EQ(RunsOf(doc), (std::vector<TextRun> { { "abc", "" }, { "de", "b" } }));
}

// Groups 200000 deep must be passed over without a call per level. The text inside them ("deep")
// is dropped, while the text around them is kept and the read still counts as complete.
TEST(RtfReader, DeepNestingIsSkippedNotRecursed)
{
    const int depth = 200000;
    QByteArray rtf = "{\\rtf1 a";
    rtf += QByteArray(depth, '{') + "\\b deep" + QByteArray(depth, '}') + "c}";
    QTextDocument doc;
    const ReadResult result = Read(rtf, &doc);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(TextOf(doc), "ac");

    // Never closed: the reader still ends, with what it read.
    QTextDocument open;
    // The same depth never closed: the reader stops at the end of the input and keeps the "a" it
    // read before the groups.
    const ReadResult cut = Read(QByteArray("{\\rtf1 a") + QByteArray(depth, '{') + "b", &open);
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(TextOf(open), "a");
}

// At 50 levels, groups are still read and their formatting applied, so the depth at which the
// reader starts skipping lies above 50.
TEST(RtfReader, ModestNestingIsRead)
{
    QByteArray rtf = "{\\rtf1 a";
    rtf += QByteArray(50, '{') + "\\b b" + QByteArray(50, '}') + "c}";
    QTextDocument doc;
    Read(rtf, &doc);
    EXPECT_EQ(RunsOf(doc), (std::vector<TextRun> { { "a", "" }, { "b", "b" }, { "c", "" } }));
}

// Each prefix, from the empty input to the whole text, is read. complete is true only for the
// whole input; the shorter prefixes must simply read without crashing.
TEST(RtfReader, EveryPrefixOfARichTextReadsWithoutHarm)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0" + kFonts + kColors
        + "\\pard\\plain\\f0\\fs24\\cf1 A\\b b\\'e9\\u1055?\\uc2\\u937\\'3f\\'3f"
          "{\\field{\\*\\fldinst{HYPERLINK \"http://x/\"}}{\\fldrslt{\\ul link}}}"
          "{\\*\\x y}\\f2\\'82\\'a0\\line\\par end}";
    // n runs up to and including the size, so the empty prefix and the full input are both tried.
    for (qsizetype n = 0; n <= rtf.size(); ++n) {
        QTextDocument doc;
        const ReadResult result = Read(rtf.left(n), &doc);
        EXPECT_EQ(result.complete, n == rtf.size()) << n;
    }
    QTextDocument doc;
    Read(rtf, &doc);
    EXPECT_EQ(TextOf(doc), "Ab\u00E9\u041F\u03A9link\u3042\u2028\nend");
}

TEST(RtfReader, RandomBytesNeverCrash)
{
    // Fixed seed: the same inputs every run. Markup characters are frequent so
    // that the inputs reach deep into the reader.
    QRandomGenerator random(20261213);
    // Mostly markup characters, digits and letters found in control words, so that random inputs
    // form control words, escapes and groups. sizeof minus 1 leaves out the terminating NUL.
    const char kAlphabet[] = "{}\\'*;0123456789-abcfilnpqrstuvx \"\xE9\x82\r\n";
    for (int round = 0; round < 2000; ++round) {
        QByteArray rtf = "{\\rtf1 ";
        // bounded(1, 300) gives from 1 to 299 characters after the header.
        const int length = static_cast<int>(random.bounded(1, 300));
        for (int i = 0; i < length; ++i)
            rtf += kAlphabet[random.bounded(static_cast<int>(sizeof(kAlphabet) - 1))];
        QTextDocument doc;
        // The result is not checked; each round only has to return.
        Read(rtf, &doc);
    }
}

// The cursor at position 1 lies between A and B. "xy" goes in at the cursor, \par splits the
// paragraph, and "z" follows. The final \par before the closing brace opens no new paragraph, so
// "z" and "B" end up together: "Axy\nzB".
TEST(RtfReader, InsertPlacesTextAtTheCursor)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("AB"));
    QTextCursor cursor(&doc);
    cursor.setPosition(1);
    const ReadResult result = platform::rtf::Insert(QByteArray("{\\rtf1 x\\b y\\par z\\par}"), cursor);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(TextOf(doc), "Axy\nzB");
}

// Unlike Insert, Read discards both old paragraphs before it writes "new".
TEST(RtfReader, ReadReplacesTheDocument)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old text\nmore"));
    Read(QByteArray("{\\rtf1 new}"), &doc);
    EXPECT_EQ(TextOf(doc), "new");
}

} // namespace

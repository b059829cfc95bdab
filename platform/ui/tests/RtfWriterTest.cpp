// Tests of the RTF writer: hand-written expected RTF, round trips through our reader, and unrtf as an outside
// reader.
#include "platform/ui/Rtf.h"

#include <QBrush>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::rtf::Font;
using platform::rtf::Write;
using platform::rtf::WriteOptions;

// The default font of the table cases. Written out, it is the font table entry
// {\f0\fswiss\fprq2\fcharset0 Arial;} that WholeDocumentForm expects.
Font Arial()
{
    Font f;
    f.face = QStringLiteral("Arial");
    f.charSet = 0;
    f.familyKeyword = QStringLiteral("fswiss");
    f.pitch = 2;
    return f;
}

// Each of these helpers sets a single property, so that Merged can combine them without one
// overriding another.
QTextCharFormat Bold()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    return f;
}

QTextCharFormat Italic()
{
    QTextCharFormat f;
    f.setFontItalic(true);
    return f;
}

QTextCharFormat Underline()
{
    QTextCharFormat f;
    f.setFontUnderline(true);
    return f;
}

// Properties set in b override those in a. a is taken by value, so the caller's format is left
// unchanged.
QTextCharFormat Merged(QTextCharFormat a, const QTextCharFormat& b)
{
    a.merge(b);
    return a;
}

// The writer takes the face from the first family and the \fcharset from kCharSetProperty.
QTextCharFormat Face(const QString& face, int charSet)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList { face });
    f.setProperty(platform::rtf::kCharSetProperty, charSet);
    return f;
}

// In points; the writer counts in half-points, so 9 becomes \fs18 and 14 becomes \fs28.
QTextCharFormat Size(double points)
{
    QTextCharFormat f;
    f.setFontPointSize(points);
    return f;
}

// An invalid QColor leaves that brush unset, so QColor() means "no colour" rather than black.
QTextCharFormat Colours(const QColor& fg, const QColor& bg)
{
    QTextCharFormat f;
    if (fg.isValid())
        f.setForeground(QBrush(fg));
    if (bg.isValid())
        f.setBackground(QBrush(bg));
    return f;
}

// Adds the anchor to any format, so that a link can also carry, for example, bold.
QTextCharFormat Link(const QString& href, QTextCharFormat f = {})
{
    f.setAnchor(true);
    f.setAnchorHref(href);
    return f;
}

// A run for comparison: its text and its format in short words. The default
// font (Arial, as every table case writes it) is left out, so that a run
// without a face and the same run read back with font 0 compare equal.
struct TextRun
{
    std::string text;
    std::string format;

    bool operator==(const TextRun&) const = default;
};

void PrintTo(const TextRun& run, std::ostream* os)
{
    *os << "{\"" << run.text << "\", \"" << run.format << "\"}";
}

// Same words as the reader test's Describe, except that an Arial face is left out (see above).
std::string Describe(const QTextCharFormat& f)
{
    QStringList words;
    if (f.fontWeight() >= QFont::Bold)
        words << QStringLiteral("b");
    if (f.fontItalic())
        words << QStringLiteral("i");
    if (f.fontUnderline())
        words << QStringLiteral("u");
    if (f.fontPointSize() > 0)
        words << QString::number(f.fontPointSize()) + QStringLiteral("pt");
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && families.first() != QStringLiteral("Arial"))
        words << families.first() + u'/' + QString::number(f.intProperty(platform::rtf::kCharSetProperty));
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        words << QStringLiteral("fg=") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        words << QStringLiteral("bg=") + f.background().color().name();
    if (f.isAnchor())
        words << QStringLiteral("href=") + f.anchorHref();
    return words.join(u' ').toStdString();
}

// One run per fragment; empty blocks add none, so the empty paragraphs of a case do not show among
// its runs.
std::vector<TextRun> RunsOf(const QTextDocument& doc)
{
    std::vector<TextRun> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            runs.push_back({ it.fragment().text().toStdString(), Describe(it.fragment().charFormat()) });
    return runs;
}

// Blocks joined by "\n"; leading and trailing empty blocks show as extra separators.
std::string TextOf(const QTextDocument& doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join(u'\n').toStdString();
}

// The text unrtf reads from `rtf`: what its text mode prints after its
// header rule. It prints a character it cannot show as "?".
std::string UnrtfText(const QByteArray& rtf)
{
    // When unrtf is not on the PATH, a failure is recorded and an empty string returned, so the
    // caller's comparison fails as well.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty()) {
        ADD_FAILURE() << "unrtf is not installed (packages.txt lists it)";
        return {};
    }
    // The directory and the file in it are removed when dir leaves scope, after unrtf has
    // finished.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.rtf")));
    // A short write counts as a failure, just as a failed open does.
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size()) {
        ADD_FAILURE() << "cannot write " << file.fileName().toStdString();
        return {};
    }
    file.close();
    QProcess process;
    process.start(unrtf, { QStringLiteral("--text"), file.fileName() });
    // Waits at most 60 seconds. A timeout or a non-zero exit records unrtf's standard error as the
    // failure.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "unrtf failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    const QByteArray out = process.readAllStandardOutput();
    // Everything up to and including the first line of dashes is unrtf's header; only what follows
    // it is compared.
    const QByteArray rule = "-----------------\n";
    const qsizetype at = out.indexOf(rule);
    if (at < 0) {
        ADD_FAILURE() << "unexpected unrtf output: " << out.toStdString();
        return {};
    }
    return out.mid(at + rule.size()).toStdString();
}

// build fills an empty document through a cursor at its start. runs checks that document before
// anything is written, and the round trip must give the same runs back.
struct WriteCase
{
    const char* name;
    std::function<void(QTextCursor&)> build;
    std::vector<TextRun> runs; // of the built document, which the round trip must give back
    std::string unrtf; // what unrtf reads, written from the document by hand
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class RtfWriteTable : public ::testing::TestWithParam<WriteCase>
{
protected:
    // Only the default font is set; the size, the language and everything else stay at
    // WriteOptions' defaults.
    static WriteOptions Options()
    {
        WriteOptions options;
        options.defaultFont = Arial();
        return options;
    }
};

// The order of steps: build the document, check it against the stated runs, write it, require
// 7-bit output, read it back with our reader, then compare with what unrtf prints.
TEST_P(RtfWriteTable, RoundTripsAndUnrtfReadsIt)
{
    const WriteCase& c = GetParam();
    QTextDocument doc;
    QTextCursor cursor(&doc);
    c.build(cursor);
    ASSERT_EQ(RunsOf(doc), c.runs) << "the case builds another document than it states";

    const QByteArray rtf = Write(doc, Options());
    // char may be signed, so a byte above 0x7F is negative and fails ch >= 0x20. Only CR, LF and
    // printable ASCII pass.
    for (const char ch : rtf)
        ASSERT_TRUE(ch == '\r' || ch == '\n' || (ch >= 0x20 && ch < 0x7F))
            << "not 7-bit: " << rtf.toStdString();

    QTextDocument back;
    const auto result = platform::rtf::Read(rtf, &back);
    EXPECT_TRUE(result.complete) << rtf.toStdString();
    EXPECT_EQ(TextOf(back), TextOf(doc)) << rtf.toStdString();
    EXPECT_EQ(RunsOf(back), c.runs) << rtf.toStdString();

    EXPECT_EQ(UnrtfText(rtf), c.unrtf) << rtf.toStdString();
}

const WriteCase kWriteCases[] = {
    { "Paragraphs",
        [](QTextCursor& c) {
            c.insertText(QStringLiteral("First line"));
            c.insertBlock();
            c.insertText(QStringLiteral("Second"));
        },
        { { "First line", "" }, { "Second", "" } }, "First line\nSecond\n" },
    { "EmptyParagraphs",
        [](QTextCursor& c) {
            // Starting with insertBlock leaves an empty first paragraph, and ending with one
            // leaves an empty last paragraph: three blocks, one run.
            c.insertBlock();
            c.insertText(QStringLiteral("x"));
            c.insertBlock();
        },
        { { "x", "" } }, "\nx\n\n" },
    { "Effects",
        [](QTextCursor& c) {
            c.insertText(QStringLiteral("plain "), QTextCharFormat());
            c.insertText(QStringLiteral("bold "), Bold());
            c.insertText(QStringLiteral("both "), Merged(Bold(), Italic()));
            c.insertText(QStringLiteral("under"), Underline());
            c.insertText(QStringLiteral(" end"), QTextCharFormat());
        },
        { { "plain ", "" }, { "bold ", "b" }, { "both ", "b i" }, { "under", "u" }, { " end", "" } },
        "plain bold both under end\n" },
    { "MarkupCharactersEscaped", [](QTextCursor& c) { c.insertText(QStringLiteral("a{b}c\\d \\par x;")); },
        { { "a{b}c\\d \\par x;", "" } }, "a{b}c\\d \\par x;\n" },
    { "NonAsciiAsUnicodeWords",
        [](QTextCursor& c) {
            // QString::fromUtf8 of a narrow literal, so the source's UTF-8 becomes UTF-16; U+1F600
            // takes two code units.
            c.insertText(QString::fromUtf8("caf\u00E9 \u041F\u0440\u0438 \u20AC \u4E9C \U0001F600 \uFDE8!"));
        },
        { { "caf\u00E9 \u041F\u0440\u0438 \u20AC \u4E9C \U0001F600 \uFDE8!", "" } }, "caf? ??? ? ? ?? ?!\n" },
    { "DigitsAfterUnicode", [](QTextCursor& c) { c.insertText(QString::fromUtf8("\u00E912 \u00E9?")); },
        { { "\u00E912 \u00E9?", "" } }, "?12 ??\n" },
    { "TabAndLineBreak", [](QTextCursor& c) { c.insertText(QString::fromUtf8("a\tb\u2028c")); },
        // unrtf's text mode shows a tab as seven blanks and a line end.
        { { "a\tb\u2028c", "" } }, "a       \nb\nc\n" },
    { "SpecialSpacesAndHyphens",
        [](QTextCursor& c) { c.insertText(QString::fromUtf8("a\u00A0b\u00ADc\u2011d")); },
        // unrtf's text mode shows none of the three.
        { { "a\u00A0b\u00ADc\u2011d", "" } }, "abcd\n" },
    { "ControlCharacter", [](QTextCursor& c) { c.insertText(QString::fromUtf8("a\x01z")); },
        { { "a\x01z", "" } }, "a\x01z\n" },
    { "FontsAndSizes",
        [](QTextCursor& c) {
            // Two faces other than the default, so the writer has to add font table entries after
            // Arial for them.
            c.insertText(QStringLiteral("t"), Face(QStringLiteral("Times New Roman"), 204));
            c.insertText(QStringLiteral("j"), Face(QString::fromUtf8("\uFF2D\uFF33 \u660E\u671D"), 128));
            // Size alone with no face: the run keeps the default font.
            c.insertText(QStringLiteral("s"), Size(9));
            c.insertText(QStringLiteral("h"), Size(10.5));
            c.insertText(QStringLiteral("d"), QTextCharFormat());
        },
        { { "t", "Times New Roman/204" }, { "j", "\uFF2D\uFF33 \u660E\u671D/128" }, { "s", "9pt" },
            { "h", "10.5pt" }, { "d", "" } },
        "tjshd\n" },
    { "Colours",
        [](QTextCursor& c) {
            c.insertText(QStringLiteral("r"), Colours(QColor(255, 0, 0), QColor()));
            c.insertText(QStringLiteral("b"), Colours(QColor(0, 0, 255), QColor(255, 255, 0)));
            c.insertText(QStringLiteral("r"), Colours(QColor(255, 0, 0), QColor(255, 255, 0)));
            c.insertText(QStringLiteral("n"), QTextCharFormat());
        },
        { { "r", "fg=#ff0000" }, { "b", "fg=#0000ff bg=#ffff00" }, { "r", "fg=#ff0000 bg=#ffff00" },
            { "n", "" } },
        "rbrn\n" },
    { "Link",
        [](QTextCursor& c) {
            c.insertText(QStringLiteral("see "));
            c.insertText(QStringLiteral("the "), Link(QStringLiteral("http://example.org/a?b=1&c=2")));
            c.insertText(
                QStringLiteral("site"), Link(QStringLiteral("http://example.org/a?b=1&c=2"), Bold()));
            // Bold stays set after the link ends, so the field closes while the bold carries on
            // into " now".
            c.insertText(QStringLiteral(" now"), Bold());
        },
        { { "see ", "" }, { "the ", "href=http://example.org/a?b=1&c=2" },
            { "site", "b href=http://example.org/a?b=1&c=2" }, { " now", "b" } },
        "see \"http://example.org/a?b=1&c=2\" now\n" },
};

// The case names serve as test names; they contain no spaces for this.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfWriteTable, ::testing::ValuesIn(kWriteCases),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the outside reader in its HTML mode, which shows formats.
QString UnrtfHtml(const QByteArray& rtf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.rtf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size())
        return {};
    file.close();
    QProcess process;
    process.start(QStringLiteral("unrtf"), { QStringLiteral("--html"), file.fileName() });
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Checks that unrtf sees faces, effects, sizes and colours as HTML, by searching its output for
// fragments of markup.
TEST(RtfWriter, UnrtfSeesFontsEffectsSizesAndColours)
{
    // ASCII only: unrtf's HTML mode drops the word after a \uN? fallback.
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("plain "), QTextCharFormat());
    c.insertText(QStringLiteral("bold"), Bold());
    c.insertText(QStringLiteral(" "), QTextCharFormat());
    c.insertText(QStringLiteral("slanted"), Italic());
    c.insertText(QStringLiteral(" "), QTextCharFormat());
    c.insertText(QStringLiteral("under"), Underline());
    c.insertText(QStringLiteral(" "), QTextCharFormat());
    // Times New Roman at 9 points in one run, which unrtf shows as a font with a sized span inside
    // it.
    c.insertText(QStringLiteral("roman"), Merged(Face(QStringLiteral("Times New Roman"), 204), Size(9)));
    c.insertText(QStringLiteral("red"), Colours(QColor(255, 0, 0), QColor(0, 0, 255)));
    WriteOptions options;
    options.defaultFont = Arial();
    const QByteArray rtf = Write(doc, options);
    const QString html = UnrtfHtml(rtf);
    for (const char* expected : { "<font face=\"Arial\">plain <b>bold</b> <i>slanted</i> <u>under</u> ",
             "<font face=\"Times New Roman\"><span style=\"font-size:9pt\">roman</span>",
             "<font color=\"#ff0000\"><span style=\"background:#0000ff\">red" })
        EXPECT_TRUE(html.contains(QLatin1StringView(expected))) << expected << "\n" << html.toStdString();
}

TEST(RtfWriter, WholeDocumentForm)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Hello "));
    c.insertText(QStringLiteral("bold"), Bold());
    c.insertText(QString::fromUtf8(" caf\u00E9 {x}"), QTextCharFormat());
    c.insertBlock();
    c.insertText(QStringLiteral("big"), Size(14));
    c.insertText(QStringLiteral("red"), Colours(QColor(255, 0, 0), QColor()));
    WriteOptions options;
    options.defaultFont = Arial();
    // 24 half-points, that is 12pt. The writer repeats it at the start of each paragraph and
    // returns to it after a run with another size.
    options.defaultSizeHalfPoints = 24;
    options.lcid = 1033;
    EXPECT_EQ(Write(doc, options).toStdString(),
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deflang1033\r\n"
        "{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "\\pard\\plain\\f0\\fs24 Hello \\b bold\\b0  caf\\u233? \\{x\\}\\par\r\n"
        "\\pard\\plain\\f0\\fs24 \\fs28 big\\fs24\\cf1 red\\par\r\n"
        "}");
}

// Without a default size, there is no \fsN to return to after 9pt. The writer therefore emits
// \plain\f0 and sets bold again. Without options, font 0 is written with an empty name, \fnil and
// \fprq0.
TEST(RtfWriter, SizeReturningToUnsetGoesThroughPlain)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("a"), Merged(Bold(), Size(9)));
    c.insertText(QStringLiteral("b"), Bold());
    EXPECT_EQ(Write(doc).toStdString(),
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n"
        "{\\fonttbl{\\f0\\fnil\\fprq0\\fcharset0 ;}}\r\n"
        "\\pard\\plain\\f0 \\b\\fs18 a\\plain\\f0\\b b\\par\r\n"
        "}");
}

// In the target, a backslash is written as \\, a brace as \{, and the quote as %22, so that it
// cannot end the quoted HYPERLINK argument. The result text sits in a group of its own inside
// \fldrslt.
TEST(RtfWriter, LinkFieldForm)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("go"), Link(QStringLiteral("http://x/\\{\"")));
    const QByteArray rtf = Write(doc);
    EXPECT_NE(rtf.indexOf("\\pard\\plain\\f0 {\\field{\\*\\fldinst{HYPERLINK \"http://x/\\\\\\{%22\"}}"
                          "{\\fldrslt{go}}}\\par"),
        -1)
        << rtf.toStdString();
}

// Fonts are numbered after the default f0, in the order of first use. Characters of the face that
// would end the entry or a group (;, { and }) are written as \'hh escapes.
TEST(RtfWriter, FaceNamesInTheFontsCodePage)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("x"), Face(QString::fromUtf8("\uFF2D\uFF33 \u660E\u671D"), 128));
    c.insertText(QStringLiteral("y"), Face(QString::fromUtf8("Caf\u00E9;{Face}"), 0));
    c.insertText(QStringLiteral("z"), Face(QString::fromUtf8("\u4E9C"), 0));
    const QByteArray rtf = Write(doc);
    // Both bytes of a double-byte character escaped, so that no reader takes
    // the trail byte as a character of its own.
    EXPECT_NE(rtf.indexOf("{\\f1\\fnil\\fprq0\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}"), -1)
        << rtf.toStdString();
    EXPECT_NE(rtf.indexOf("{\\f2\\fnil\\fprq0\\fcharset0 Caf\\'e9\\'3b\\'7bFace\\'7d;}"), -1)
        << rtf.toStdString();
    // A face its code page cannot hold: as Unicode words.
    EXPECT_NE(rtf.indexOf("{\\f3\\fnil\\fprq0\\fcharset0 \\u20124?;}"), -1) << rtf.toStdString();
}

// The object replacement character U+FFFC is left out, so the paragraph reads "ab".
TEST(RtfWriter, EmbeddedObjectIsNotWritten)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QString::fromUtf8("a\uFFFCb"));
    const QByteArray rtf = Write(doc);
    EXPECT_NE(rtf.indexOf(" ab\\par"), -1) << rtf.toStdString();
}

// An empty document still gives one \pard\plain\f0 paragraph with its \par, and reading that back
// gives exactly one empty block.
TEST(RtfWriter, EmptyDocumentIsOneEmptyParagraph)
{
    QTextDocument doc;
    const QByteArray rtf = Write(doc);
    EXPECT_TRUE(rtf.endsWith("\\pard\\plain\\f0 \\par\r\n}")) << rtf.toStdString();
    QTextDocument back;
    platform::rtf::Read(rtf, &back);
    EXPECT_EQ(back.blockCount(), 1);
    EXPECT_EQ(TextOf(back), "");
}

} // namespace

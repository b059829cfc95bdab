// Tests of the RTF text file: 8-bit control text, escaped plain text, write failures, an outside reader.
#include "common/RichStdioFile.h"
#include "common/RichFontInfo.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Writes through operator<< to an in-memory file and returns the bytes the file received.
QByteArray ControlBytes(const QString& text)
{
    platform::MemFile file;
    CRichStdioFile rtf(file);
    rtf << text;
    EXPECT_TRUE(rtf.IsOk());
    return file.Data();
}

// Does the same through WriteText, which escapes its text; the default line end is Line.
QByteArray PlainBytes(const QString& text, CRichStdioFile::LineEnd lineEnd = CRichStdioFile::LineEnd::Line)
{
    platform::MemFile file;
    CRichStdioFile rtf(file);
    rtf.WriteText(text, lineEnd);
    EXPECT_TRUE(rtf.IsOk());
    return file.Data();
}

struct TextCase
{
    const char* name;
    QString text;
    QByteArray bytes;
};

// ---- control text: operator<< ---------------------------------------------

class ControlText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ControlText, IsWrittenAsItStands)
{
    EXPECT_EQ(vektest::Dump(ControlBytes(GetParam().text)), vektest::Dump(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(RichStdioFile, ControlText,
    ::testing::Values(
        TextCase { "control_words", QStringLiteral("{\\rtf1\\ansi\\par}\n"), "{\\rtf1\\ansi\\par}\n" },
        TextCase { "empty", QString(), QByteArray() },
        TextCase { "e_acute_is_one_byte", QStringLiteral("\u00E9"), vektest::Hex("E9") },
        TextCase { "latin1_top", QStringLiteral("\u00FF\u0080"), vektest::Hex("FF 80") },
        TextCase { "euro_is_seven_bytes", QStringLiteral("\u20AC"), "\\u8364?" },
        TextCase { "first_above_latin1", QStringLiteral("\u0100"), "\\u256?" },
        // RTF's \u number is signed 16-bit: units above U+7FFF are below zero.
        TextCase { "largest_positive", QStringLiteral("\u7FFF"), "\\u32767?" },
        TextCase { "smallest_negative", QStringLiteral("\u8000"), "\\u-32768?" },
        TextCase { "hangul_is_negative", QStringLiteral("\uD55C"), "\\u-10916?" },
        TextCase { "last_unit", QStringLiteral("\uFFFD"), "\\u-3?" },
        TextCase { "surrogate_pair_per_unit", QStringLiteral("\U0001F600"), "\\u-10179?\\u-8704?" },
        TextCase { "markup_is_not_escaped", QStringLiteral("a{b}\\c"), "a{b}\\c" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichStdioFile, NullTextWritesNull)
{
    platform::MemFile file;
    CRichStdioFile rtf(file);
    // Null pointers of either text type write (NULL) rather than nothing.
    rtf << static_cast<const char16_t*>(nullptr) << "|" << static_cast<const char*>(nullptr);
    EXPECT_EQ(file.Data(), QByteArray("(NULL)|(NULL)"));
}

TEST(RichStdioFile, PointerTextsAreWrittenLikeStrings)
{
    platform::MemFile file;
    CRichStdioFile rtf(file);
    // A char16_t text is read as UTF-16 and a char text as UTF-8. Both spell é and € here, and
    // both produce the same bytes as the QString form.
    rtf << u"\u00E9\u20AC" << "\xC3\xA9\xE2\x82\xAC" << QStringLiteral("\\par\n");
    EXPECT_EQ(file.Data(), QByteArray("\xE9\\u8364?\xE9\\u8364?\\par\n"));
}

// ---- plain text: WriteText ---------------------------------------------------

class PlainText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(PlainText, IsEscaped)
{
    EXPECT_EQ(vektest::Dump(PlainBytes(GetParam().text)), vektest::Dump(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(RichStdioFile, PlainText,
    ::testing::Values(TextCase { "ascii", QStringLiteral("Age (years): 42;"), "Age (years): 42;" },
        TextCase { "empty", QString(), QByteArray() },
        TextCase { "braces_and_backslash", QStringLiteral("{a}\\b"), "\\{a\\}\\\\b" },
        TextCase { "control_word_lookalike", QStringLiteral("\\par"), "\\\\par" },
        TextCase { "e_acute", QStringLiteral("caf\u00E9"), "caf\\'e9" },
        TextCase { "latin1_range_ends", QStringLiteral("\u0080\u00FF"), "\\'80\\'ff" },
        TextCase { "euro", QStringLiteral("\u20AC"), "\\u8364\\'3f" },
        TextCase { "largest_positive", QStringLiteral("\u7FFF"), "\\u32767\\'3f" },
        TextCase { "smallest_negative", QStringLiteral("\u8000"), "\\u-32768\\'3f" },
        TextCase { "hangul_is_negative", QStringLiteral("\uD55C"), "\\u-10916\\'3f" },
        TextCase { "last_unit", QStringLiteral("\uFFFD"), "\\u-3\\'3f" },
        TextCase { "surrogate_pair", QStringLiteral("\U0001F600"), "\\u-10179\\'3f\\u-8704\\'3f" },
        TextCase { "tab", QStringLiteral("a\tb"), "a\\tab b" },
        TextCase { "lf", QStringLiteral("a\nb"), "a\\line\r\nb" },
        TextCase { "crlf_is_one_break", QStringLiteral("a\r\nb"), "a\\line\r\nb" },
        TextCase { "lone_cr", QStringLiteral("a\rb"), "a\\line\r\nb" },
        TextCase { "two_breaks", QStringLiteral("a\n\nb"), "a\\line\r\n\\line\r\nb" },
        TextCase { "other_control", QStringLiteral("a\u0001b"), "a\\'01b" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichStdioFile, ParagraphLineEnds)
{
    // With LineEnd::Par each break becomes \par, and a break at the end of the text still writes
    // one.
    EXPECT_EQ(PlainBytes(QStringLiteral("one\r\ntwo\n"), CRichStdioFile::LineEnd::Par),
        QByteArray("one\\par\r\ntwo\\par\r\n"));
}

// ---- write failures ----------------------------------------------------------

TEST(RichStdioFile, FailedWriteIsReportedAndStopsOutput)
{
    // The memory file takes the first 10 bytes and fails any write past them. The opening 7 bytes
    // fit, but the 11 bytes of text would cross the limit. The error names byte 7, the offset
    // where that write began.
    platform::MemFile file(QByteArray(), QStringLiteral("report.rtf"));
    file.FailWritesAfter(10);
    CRichStdioFile rtf(file);
    rtf << "{\\rtf1 ";
    EXPECT_TRUE(rtf.IsOk());
    rtf.WriteText(QStringLiteral("longer text"));
    EXPECT_FALSE(rtf.IsOk());
    EXPECT_EQ(
        rtf.ErrorString(), QStringLiteral("report.rtf: write failed at byte 7: simulated write failure"));

    // Once failed, the file stays failed: with the limit lifted, later output is dropped and IsOk
    // stays false.
    file.FailWritesAfter(-1);
    const qsizetype lengthAfterFailure = file.Data().size();
    rtf << "}";
    EXPECT_FALSE(rtf.IsOk());
    EXPECT_EQ(file.Data().size(), lengthAfterFailure);
}

// ---- buffered output ----------------------------------------------------------

// Every way in writes the same bytes buffered as unbuffered, in the order written,
// across the buffer's edge too.
TEST(RichStdioFile, BufferedOutputHasTheSameBytesInTheSameOrder)
{
    // Each round mixes every kind of input: char, char16_t and null pointers, QString, escaped
    // text in both line-end modes, and empty strings. The 3000 rounds produce more than two
    // buffers' worth.
    const auto write = [](CRichStdioFile& rtf) {
        for (int round = 0; round < 3000; ++round) {
            rtf << "{\\b " << QStringLiteral("caf\u00E9 \u0416 %1").arg(round) << "}";
            rtf << "na\xC3\xAFve " << u"\u65E5 wide" << static_cast<const char*>(nullptr)
                << static_cast<const char16_t*>(nullptr);
            rtf.WriteText(QStringLiteral("{brace} back\\slash\ttab\r\nline \u00FF \u20AC"));
            rtf.WriteText(QStringLiteral("a\nb"), CRichStdioFile::LineEnd::Par);
            rtf << QString() << "";
        }
    };
    platform::MemFile plain;
    {
        CRichStdioFile rtf(plain);
        write(rtf);
        ASSERT_TRUE(rtf.IsOk());
    }
    platform::MemFile buffered;
    CRichStdioFile rtf(buffered);
    rtf.SetBuffered(true);
    write(rtf);
    // More than one buffer's worth went to the file before the end.
    ASSERT_GT(plain.Data().size(), 2 * CRichStdioFile::kBufferBytes);
    // Before Flush, the buffered file already holds at least one buffer's worth, so a full buffer
    // is handed over as it fills rather than only at the end.
    EXPECT_GE(buffered.Data().size(), CRichStdioFile::kBufferBytes);
    EXPECT_TRUE(rtf.Flush());
    EXPECT_EQ(buffered.Data(), plain.Data());
}

// Turned off, a buffered file hands over what it holds before the next piece.
TEST(RichStdioFile, BufferingTurnedOffKeepsTheOrder)
{
    platform::MemFile file;
    CRichStdioFile rtf(file);
    rtf.SetBuffered(true);
    rtf << "{\\rtf1 ";
    rtf.SetBuffered(false);
    rtf << "}";
    EXPECT_EQ(file.Data(), QByteArray("{\\rtf1 }"));
}

// A failed write of the buffer is reported by Flush with the offset where it
// started, and nothing more is written.
TEST(RichStdioFile, BufferedFailedWriteIsReportedByFlush)
{
    platform::MemFile file(QByteArray(), QStringLiteral("report.rtf"));
    // The first piece of 66 x 1000 bytes goes through; the second does not.
    file.FailWritesAfter(2 * CRichStdioFile::kBufferBytes + 10);
    CRichStdioFile rtf(file);
    rtf.SetBuffered(true);
    const QByteArray piece(1000, 'x');
    for (int i = 0; i < 200; ++i)
        rtf << piece.constData();
    // Flush reports the failure of a hand-over that happened during the loop. The offset it names
    // is 66000, where the failing piece started, not where the limit fell.
    EXPECT_FALSE(rtf.Flush());
    EXPECT_FALSE(rtf.IsOk());
    EXPECT_EQ(
        rtf.ErrorString(), QStringLiteral("report.rtf: write failed at byte 66000: simulated write failure"));
    file.FailWritesAfter(-1);
    const qsizetype lengthAfterFailure = file.Data().size();
    // As in the unbuffered case, nothing more is written after a failure, and Flush keeps
    // returning false.
    rtf << "}";
    EXPECT_FALSE(rtf.Flush());
    EXPECT_EQ(file.Data().size(), lengthAfterFailure);
}

// ---- an outside reader ------------------------------------------------------

// The text of unrtf's HTML: breaks as line ends, tags dropped, entities decoded.
const char kHtmlToText[] = R"(import html, re, sys
page = sys.stdin.buffer.read().decode('utf-8')
body = re.search(r'<body>(.*)</body>', page, re.S).group(1)
body = re.sub(r'<br\s*/?>\n?', '\n', body)
body = re.sub(r'<[^>]*>', '', body)
sys.stdout.buffer.write(html.unescape(body).encode('utf-8'))
)";

TEST(RichStdioFileReader, UnrtfReadsFontTableAndEscapedText)
{
    // The test is skipped, not failed, when unrtf is not on the path.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (packages.txt lists it)";

    // One CRichFontInfo is reused for all three entries, so Add must keep its own copy. The third
    // entry keeps fmodern and fixed pitch from the second and changes only its number and its
    // face. That face holds braces and a backslash, which must be escaped.
    CRichFontTable table;
    CRichFontInfo font;
    font.SetFamily(QStringLiteral("fswiss"));
    font.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
    font.SetName(QStringLiteral("Arial"));
    table.Add(font);
    font.m_nFontNumber = 1;
    font.SetFamily(QStringLiteral("fmodern"));
    font.m_nPitch = CRichFontInfo::PITCH_FIXED;
    font.SetName(QStringLiteral("Courier New"));
    table.Add(font);
    font.m_nFontNumber = 2;
    font.SetName(QStringLiteral("Odd {Face} \\x"));
    table.Add(font);

    const QStringList lines = {
        QStringLiteral("Braces {open} and }close{, back\\slash and \\par as text"),
        QStringLiteral("Accents: caf\u00E9 d\u00E9j\u00E0 na\u00EFve \u00FF \u00C5ngstr\u00F6m"),
        QStringLiteral("Scripts: \u0416\u0443\u043A \u03A9\u03BC\u03AD\u03B3\u03B1 \u65E5\u672C\u8A9E "
                       "\uD55C\uAD6D\uC5B4 \u20AC5"),
        QStringLiteral("second line of one paragraph"),
    };

    const QString path = platform::PrivateTempDir() + QStringLiteral("/reader.rtf");
    {
        auto file = platform::DiskFile::Open(
            path, platform::DiskFile::Mode::Create, platform::DiskFile::Share::Exclusive);
        ASSERT_TRUE(file);
        CRichStdioFile rtf(*file);
        rtf << "{\\rtf1\\ansi\\deff0\\deflang1033 " << table.GetControlWords() << "\n";
        rtf << "\\f0\\fs24 ";
        rtf.WriteText(lines[0]);
        rtf << "\\par\n\\f2 ";
        rtf.WriteText(lines[1]);
        rtf << "\\par\n\\f1 ";
        // The newline becomes \line inside one paragraph, and the script turns the resulting break
        // back into a newline, so the reader should return the four lines as written.
        rtf.WriteText(lines[2] + u'\n' + lines[3]);
        rtf << "\\par\n}\n";
        ASSERT_TRUE(rtf.IsOk()) << rtf.ErrorString().toStdString();
        // The file is flushed here and closed at the end of the scope, before unrtf reads it.
        ASSERT_TRUE(file->Flush());
    }

    const QByteArray page = vektest::RunTool(unrtf, { QStringLiteral("--html"), path });
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.contains("font table contains 3 fonts total")) << page.toStdString();
    EXPECT_TRUE(page.contains("face=\"Arial\"")) << page.toStdString();
    EXPECT_TRUE(page.contains("face=\"Courier New\"")) << page.toStdString();

    // The HTML page goes to python3 on standard input. Empty lines left by paragraph breaks are
    // then dropped, so only the text lines are compared.
    const QByteArray text = vektest::RunTool(
        QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QString::fromLatin1(kHtmlToText) }, page);
    ASSERT_FALSE(text.isEmpty());
    const QStringList read = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(read.join(u'\n').toStdString(), lines.join(u'\n').toStdString());
}

// Control text above U+7FFF, and a character beyond the first plane as its two
// surrogate halves, read by unrtf as the characters written.
TEST(RichStdioFileReader, UnrtfReadsControlTextAboveU7FFF)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (packages.txt lists it)";
    const QString path = platform::PrivateTempDir() + QStringLiteral("/above7fff.rtf");
    {
        auto file = platform::DiskFile::Open(
            path, platform::DiskFile::Mode::Create, platform::DiskFile::Share::Exclusive);
        ASSERT_TRUE(file);
        CRichStdioFile rtf(*file);
        // Each character in a group of its own: unrtf's HTML mode drops the
        // letters that follow a "?" fallback.
        rtf << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\uc1\\f0 ";
        // U+9AD8 is 39640, written as 39640 - 65536 = -25896. The emoji's halves give -10179 and
        // -8704, as in the control text cases.
        rtf << "{" << QStringLiteral("\u03A9") << "}{" << QStringLiteral("\u9AD8") << "}{"
            << QStringLiteral("\uD55C") << "}{" << QStringLiteral("\U0001F600") << "}\\par\n}\n";
        ASSERT_TRUE(rtf.IsOk()) << rtf.ErrorString().toStdString();
        ASSERT_TRUE(file->Flush());
    }
    const QByteArray bytes = vektest::ReadFile(path);
    // The check starts after the Omega group, whose code lies below U+7FFF and so stays positive.
    EXPECT_TRUE(bytes.contains("{\\u-25896?}{\\u-10916?}{\\u-10179?\\u-8704?}")) << bytes.toStdString();

    // The page names each character by its code: U+9AD8, U+D55C, and U+1F600 as
    // its two halves in order.
    QString page = QString::fromUtf8(vektest::RunTool(unrtf, { QStringLiteral("--html"), path }));
    // Tags are stripped so that the entities of the four groups sit side by side. Each decimal
    // entity is the unit's unsigned value, such as 54620 for the -10916 written, and the emoji
    // appears as its halves 55357 and 56832.
    page.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    EXPECT_TRUE(page.contains(QStringLiteral("&Omega;&#39640;&#54620;&#55357;&#56832;")))
        << page.toStdString();
}

} // namespace

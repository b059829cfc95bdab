// Tests of the UTF-16 text file and the comma-separated field: bytes against hand-written fixtures, reopening
// an existing file, and Python's csv reader over what was written.
#include "common/UnicodeTextFile.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using vektest::Bytes;

// UTF-16LE bytes of ASCII text, written out by hand from the layout (two bytes a
// character, low byte first), not through the class under test.
QByteArray Le(const char* psz)
{
    // Each byte becomes one two-byte unit with a zero high byte, so only single-byte characters
    // come out right. The loop stops at the terminating NUL without writing it.
    QByteArray out;
    for (const char* p = psz; *p; ++p) {
        out.append(*p);
        out.append('\0');
    }
    return out;
}

// The UTF-16LE byte order mark, FF FE.
const QByteArray kBom = Bytes({ 0xFF, 0xFE });

class UnicodeTextFileTest : public testing::Test
{
protected:
    // Paths point inside the fixture's temporary folder, which is removed along with the fixture.
    QString Path(const char* pszName = "LOG.CSV") const
    {
        return QDir(m_dir.path()).filePath(QString::fromLatin1(pszName));
    }
    QTemporaryDir m_dir;
};

TEST_F(UnicodeTextFileTest, ANewFileStartsWithTheMarkAndWritesLineFeedsAsCrLf)
{
    {
        // The inner block closes the file before its bytes are read back.
        CUnicodeTextFile file;
        ASSERT_TRUE(file.Open(Path(), CUnicodeTextFile::modeCreate | CUnicodeTextFile::modeWrite));
        // Expected bytes, traced: the bare "\n" gains a CR while the existing "\r\n" is kept as
        // is. The three integers are written as "-12", "7" and "8" with nothing between them,
        // giving "-1278". A lone char16_t line feed stays a single 0A 00 with no CR. The narrow
        // "\xe9" becomes one unit, E9 00.
        file << QStringLiteral("A\nB\r\n") << u"\u00e9" << static_cast<std::int32_t>(-12)
             << static_cast<std::uint32_t>(7) << static_cast<std::int64_t>(8) << char16_t(u'\n') << "\xe9";
        // A null pointer, an empty literal and a null QString add no bytes and leave the stream
        // OK.
        file << static_cast<const char16_t*>(nullptr) << u"" << QString();
        EXPECT_TRUE(file.IsOk());
    }
    QByteArray expected = kBom + Le("A\r\nB\r\n") + Bytes({ 0xE9, 0x00 }) + Le("-1278")
        + Bytes({ 0x0A, 0x00 }) + Bytes({ 0xE9, 0x00 });
    EXPECT_EQ(vektest::Dump(vektest::ReadFile(Path())), vektest::Dump(expected));
}

TEST_F(UnicodeTextFileTest, AnExistingFileKeepsItsFirstBytesAndGetsNoSecondMark)
{
    // With its mark, and without one (written by another program): either way the
    // first two bytes are the file's own and stay.
    for (const QByteArray& before : { kBom + Le("A,B,NOTES\r\n"), Le("A,B,NOTES\r\n") }) {
        // Each pass rewrites the starting bytes, then opens the file twice, once with modeWrite
        // alone and once with create plus no-truncate. Both opens keep the content, and after
        // SeekToEnd each appends one "1\r\n".
        ASSERT_TRUE(vektest::WriteFile(Path(), before));
        for (UINT nFlags : { UINT(CUnicodeTextFile::modeWrite),
                 UINT(CUnicodeTextFile::modeCreate | CUnicodeTextFile::modeNoTruncate
                     | CUnicodeTextFile::modeWrite) }) {
            CUnicodeTextFile file;
            // shareExclusive can be asked for on every pass because the previous file object is
            // destroyed, and so closed, at the end of the loop body.
            ASSERT_TRUE(file.Open(Path(), nFlags | CUnicodeTextFile::shareExclusive));
            ASSERT_TRUE(file.SeekToEnd());
            file << QStringLiteral("1\n");
        }
        EXPECT_EQ(vektest::Dump(vektest::ReadFile(Path())), vektest::Dump(before + Le("1\r\n1\r\n")));
    }
}

TEST_F(UnicodeTextFileTest, OpeningAMissingFileWithoutCreateFailsAsNotFound)
{
    CUnicodeTextFile file;
    bool bNotFound = false;
    QString strError;
    // Without modeCreate a missing file fails, sets bNotFound and leaves no file behind.
    EXPECT_FALSE(file.Open(Path(), CUnicodeTextFile::modeWrite, &strError, &bNotFound));
    EXPECT_TRUE(bNotFound);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(QFile::exists(Path()));
    // A folder that does not exist is not "not found" as a file is: nothing can be created there.
    EXPECT_FALSE(file.Open(QDir(m_dir.path()).filePath(QStringLiteral("none/LOG.CSV")),
        CUnicodeTextFile::modeCreate | CUnicodeTextFile::modeWrite, &strError));
    // Only the error text is checked here, since bNotFound is not passed for the missing-folder
    // open.
    EXPECT_FALSE(strError.isEmpty());
}

TEST_F(UnicodeTextFileTest, AnExclusiveOpenRefusesASecondOne)
{
    CUnicodeTextFile first;
    ASSERT_TRUE(first.Open(Path(),
        CUnicodeTextFile::modeCreate | CUnicodeTextFile::modeWrite | CUnicodeTextFile::shareExclusive));
    CUnicodeTextFile second;
    // bNotFound starts true so the check proves Open wrote false into it: a file held by another
    // exclusive open is refused without being reported as missing.
    bool bNotFound = true;
    EXPECT_FALSE(second.Open(
        Path(), CUnicodeTextFile::modeWrite | CUnicodeTextFile::shareExclusive, nullptr, &bNotFound));
    EXPECT_FALSE(bNotFound);
}

struct CrCase
{
    const char* name;
    QString text;
    std::optional<QString> fixed;
};

class FixCarriageReturnsTable : public testing::TestWithParam<CrCase>
{
};

TEST_P(FixCarriageReturnsTable, OnlyBareLineFeedsGetACarriageReturn)
{
    // FixCarriageReturns returns nullopt when nothing needs changing, and the whole corrected text
    // otherwise.
    EXPECT_EQ(CUnicodeTextFile::FixCarriageReturns(GetParam().text), GetParam().fixed);
}

// A lone "\r" and an existing "\r\n" are left alone. Bare line feeds, even two in a row, each
// become "\r\n".
INSTANTIATE_TEST_SUITE_P(Text, FixCarriageReturnsTable,
    testing::Values(CrCase { "empty", QString(), std::nullopt },
        CrCase { "noLineFeed", QStringLiteral("a\rb"), std::nullopt },
        CrCase { "crLfKept", QStringLiteral("a\r\nb"), std::nullopt },
        CrCase { "leadingLf", QStringLiteral("\na"), QStringLiteral("\r\na") },
        CrCase { "mixed", QStringLiteral("a\r\nb\nc\n\n"), QStringLiteral("a\r\nb\r\nc\r\n\r\n") }),
    [](const auto& info) { return std::string(info.param.name); });

struct FieldCase
{
    const char* name;
    QString text;
    QString field;
};

class EscapeTable : public testing::TestWithParam<FieldCase>
{
};

TEST_P(EscapeTable, FieldIsQuotedOnlyWhenItMustBe)
{
    EXPECT_EQ(CCommaSepFile::EscapeField(GetParam().text), GetParam().field);
}

// Line breaks turn into spaces before the quoting check, one space per character, so "\r\n" gives
// two spaces. A field is quoted only for a comma or a double quote, and its own quotes are
// doubled. "x\n,y" thus becomes the quoted "x ,y".
INSTANTIATE_TEST_SUITE_P(Csv, EscapeTable,
    testing::Values(FieldCase { "plain", QStringLiteral("abc"), QStringLiteral("abc") },
        FieldCase { "blank", QStringLiteral(" "), QStringLiteral(" ") },
        FieldCase { "comma", QStringLiteral("a, b"), QStringLiteral("\"a, b\"") },
        FieldCase { "quote", QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"") },
        FieldCase { "lineBreaks", QStringLiteral("a\r\nb\nc\rd"), QStringLiteral("a  b c d") },
        FieldCase { "breakAndComma", QStringLiteral("x\n,y"), QStringLiteral("\"x ,y\"") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnicodeTextFileTest, PythonsCsvReaderReadsTheFieldsBack)
{
    // The values cover a comma, embedded quotes with a comma, a line break, and characters beyond
    // Latin-1.
    const QStringList values = { QStringLiteral("a, b"), QStringLiteral("say \"hi\", twice"),
        QStringLiteral("two\nlines"), QStringLiteral("\u00e9t\u00e9 \u4e2d") };
    {
        CCommaSepFile file;
        ASSERT_TRUE(file.Open(Path(), CUnicodeTextFile::modeCreate | CUnicodeTextFile::modeWrite));
        // Fields are joined by commas and the row ends with CRLF.
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i)
                file << u",";
            file.WriteEscapedString(values[i]);
        }
        file << u"\r\n";
    }
    // Python opens the file as 'utf-16', which reads the byte order mark, and with newline='' as
    // its csv module requires. The test needs python3 at this path.
    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys,json\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    print(json.dumps(list(csv.reader(f))))\n"),
            Path() });
    const QString expected = QStringLiteral(
        "[[\"a, b\", \"say \\\"hi\\\", twice\", \"two lines\", \"\\u00e9t\\u00e9 \\u4e2d\"]]\n");
    EXPECT_EQ(QString::fromUtf8(out), expected);
}

} // namespace

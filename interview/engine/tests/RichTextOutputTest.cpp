// Tests of the report-item writer: the document's frame, every report code, escaping, and report file names.
#include "interview/engine/RichTextOutput.h"

#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicReportItems.h"
#include "interview/engine/tests/ReportTestSupport.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds a font entry that differs from the others only by face and size. With family fswiss and
// variable pitch, the writer emits it as "\fN\fswiss\fprq2\fcharset0 Face;", which kFontTable
// spells out.
CRichFontInfo Font(const QString& strFace, LONG lSize)
{
    CRichFontInfo f;
    f.SetName(strFace);
    f.SetFamily(QStringLiteral("fswiss"));
    f.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
    f.m_lSize = lSize;
    return f;
}

// Seven fonts with distinct sizes: header 30, footer 18, body 22, question 26,
// value 20, note 16, probe 14.
void AddSevenFonts(CZicReportItems& report)
{
    // A font's place in the table is its role, so this order fixes which \fN and \fsN each part
    // gets. In the golden output the header uses \f0 \fs30, the body \f2 \fs22 and a value {\f4
    // \fs20 ...}. Each size is written unchanged after \fs.
    for (LONG size : { 30, 18, 22, 26, 20, 16, 14 })
        report.m_Fonts.Add(Font(QStringLiteral("Arial"), size));
}

// Variables: 0 AGE "42"; 1 NAME with a note; 2 a file-path automatic value;
// 3 a text answer that tries to close the document's groups. Item 1 asks
// variable 0, item 3 asks variable 1.
struct Fixture
{
    // The constructor keeps the order reporttest::Interview needs: every Add, then Begin, then the
    // Answer calls.
    reporttest::Interview iv;
    CZicReportItems report;

    Fixture()
    {
        iv.Add(QStringLiteral("AGE"));
        iv.Add(QStringLiteral("NAME"));
        // Marked as an automatic file-path value so FilePathKeepsItsBackslashes can show that each
        // of its backslashes is still doubled.
        CVekVar* pPath = iv.Add(QStringLiteral("DATAFILE"));
        pPath->m_iType = VARTYPE_AUTOMATIC;
        pPath->m_nAutoKind = AUTOKIND_FILEPATH;
        iv.Add(QStringLiteral("REMARK"));
        iv.Begin();
        iv.Answer(0, QStringLiteral("42"), 42);
        // The note holds braces, so the note code's output shows them escaped as \{ and \}.
        iv.Answer(1, QStringLiteral("Ann"), 0, QStringLiteral("said {maybe}"));
        iv.Answer(2, QStringLiteral("C:\\data\\f.ARN"));
        // This answer is RTF control text. Written out, it must become \}\{\\par so that it cannot
        // close the value group or start a paragraph.
        iv.Answer(3, QStringLiteral("}{\\par"));
    }

    // Supplies the question items the writer looks up. Only items 1 and 3 exist, asking variables
    // 0 and 1. So question and probe codes for variables 2 and 3 find nothing and write nothing,
    // as VariableNeverAsked checks.
    static std::unique_ptr<CZicDataItems> Reader(UINT n)
    {
        if (n != 1 && n != 3)
            return nullptr;
        auto p = std::make_unique<CZicDataItems>();
        p->m_nVarIndex = n == 1 ? 0 : 1;
        // Item 1's question is written as RTF unchanged ("{\f3 \fs26 {\b Age?}}"), while the
        // braces of its probe are escaped ("In years \{whole\}").
        p->m_strQuestion = n == 1 ? QStringLiteral("{\\b Age?}") : QStringLiteral("Name?");
        p->m_strProbe = n == 1 ? QStringLiteral("In years {whole}") : QStringLiteral("Full name");
        return p;
    }

    // The default path has a backslash in its folder, so &FLP shows it doubled, and a space in its
    // name, so &FLN shows the name kept whole. The bytes of the memory file are returned even when
    // WriteReport reports failure.
    QByteArray Write(const QString& strPath = QStringLiteral("/data/my\\dir/Visit S01.RTF"))
    {
        CRichTextOutput out(strPath, report, iv.dict, iv.data, &Fixture::Reader, 5);
        platform::MemFile file;
        EXPECT_TRUE(out.WriteReport(file));
        return file.Data();
    }
};

// What AddSevenFonts yields: seven entries numbered \f0 to \f6 by position, each followed by a
// newline, with the table's closing brace after the last one.
const char kFontTable[] = "{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}\n"
                          "{\\f1\\fswiss\\fprq2\\fcharset0 Arial;}\n"
                          "{\\f2\\fswiss\\fprq2\\fcharset0 Arial;}\n"
                          "{\\f3\\fswiss\\fprq2\\fcharset0 Arial;}\n"
                          "{\\f4\\fswiss\\fprq2\\fcharset0 Arial;}\n"
                          "{\\f5\\fswiss\\fprq2\\fcharset0 Arial;}\n"
                          "{\\f6\\fswiss\\fprq2\\fcharset0 Arial;}\n}";

} // namespace

// Pins the whole byte layout once: prolog, font table, paper size, header, footer, then the body
// in the body font, closed by "\n}\n".
TEST(RichTextOutput, GoldenSmallReport)
{
    Fixture fx;
    AddSevenFonts(fx.report);
    // &PGN and &PGT become PAGE and NUMPAGES fields, each with a stored result of 1.
    fx.report.m_strHeader = QStringLiteral("Report &PGN of &PGT");
    fx.report.m_strFooter = QStringLiteral("&FLN");
    // Body text outside the codes passes through as RTF, so {\b Age:}, \tab and \par stay
    // commands. &[0] becomes the display text 42 in the value font.
    fx.report.m_strBody = QStringLiteral("{\\b Age:}\\tab &[0]\\par ");
    // \deflang1033 comes from the LCID 0x0409 that reporttest::Interview sets, since 0x0409 is
    // 1033 in decimal. The paper is written width 12240 and height 15840.
    const QByteArray expected = QByteArray("{\\rtf1\\ansi\\deff0\\deflang1033") + kFontTable
        + "\\paperw12240\\paperh15840 \n"
          "{\\header \\f0 \\fs30 Report {\\field{\\*\\fldinst { PAGE }}{\\fldrslt { 1 }}} of "
          "{\\field{\\*\\fldinst { NUMPAGES }}{\\fldrslt { 1 }}}\\par}"
          "{\\footer \\f1 \\fs18 Visit S01.RTF\\par}"
          "\\f2 \\fs22 {\\b Age:}\\tab {\\f4 \\fs20 42}\\par "
          "\n}\n";
    const QByteArray got = fx.Write();
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(got.startsWith("{\\rtf1\\ansi\\deff0\\deflang1033"));
    EXPECT_TRUE(got.contains("\\paperw12240\\paperh15840 "));
}

TEST(RichTextOutput, LandscapeSwapsThePaper)
{
    Fixture fx;
    AddSevenFonts(fx.report);
    fx.report.m_nLandscape = 1;
    const QByteArray got = fx.Write();
    // In landscape the width and height trade places and \landscape follows. With no header,
    // footer or body text, the document closes right after the body font switch.
    EXPECT_TRUE(got.contains("}\\paperw15840\\paperh12240\\landscape \n\\f2 \\fs22 \n}\n"));
}

// With no fonts the table is an empty group and the heights fall back to 28 for the header, 20 for
// the footer and 24 for the body. A value gets a bare group {42} with no font switch.
TEST(RichTextOutput, EmptyFontTableGivesDefaultHeights)
{
    Fixture fx;
    fx.report.m_strHeader = QStringLiteral("H");
    fx.report.m_strFooter = QStringLiteral("F");
    fx.report.m_strBody = QStringLiteral("B &[0]");
    EXPECT_EQ(fx.Write(),
        QByteArray("{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl}\\paperw12240\\paperh15840 \n"
                   "{\\header \\f0 \\fs28 H\\par}{\\footer \\f1 \\fs20 F\\par}\\f2 \\fs24 B {42}\n}\n"));
}

// An empty header or footer string produces no group at all, not an empty one.
TEST(RichTextOutput, EmptyHeaderAndFooterAreLeftOut)
{
    Fixture fx;
    AddSevenFonts(fx.report);
    fx.report.m_strBody = QStringLiteral("x");
    const QByteArray got = fx.Write();
    EXPECT_FALSE(got.contains("\\header"));
    EXPECT_FALSE(got.contains("\\footer"));
    EXPECT_TRUE(got.endsWith("\\f2 \\fs22 x\n}\n"));
}

// A report code written into both header and body. In the body the code's output sits in a group
// with its own font. The header holds the same group without a font switch.
struct CodeCase
{
    const char* name;
    const char* text;
    const char* body; // what the body holds between "\f2 \fs22 " and "\n}\n"
    const char* header; // the same text inside the header
};

class RichTextCodes : public ::testing::TestWithParam<CodeCase>
{
};

// The same text goes into the header and the body. The header must appear as one whole group, the
// body must end the document, and the braces of the whole output must balance.
TEST_P(RichTextCodes, WritesTheCode)
{
    const CodeCase& c = GetParam();
    Fixture fx;
    AddSevenFonts(fx.report);
    fx.report.m_strHeader = QString::fromUtf8(c.text);
    fx.report.m_strBody = QString::fromUtf8(c.text);
    const QByteArray got = fx.Write();
    // The header always opens with \f0 \fs30 here, because AddSevenFonts puts size 30 first.
    const QByteArray header = QByteArray("{\\header \\f0 \\fs30 ") + c.header + "\\par}";
    const QByteArray body = QByteArray("\\f2 \\fs22 ") + c.body + "\n}\n";
    EXPECT_TRUE(got.contains(header)) << got.toStdString();
    EXPECT_TRUE(got.endsWith(body)) << got.toStdString();
    EXPECT_TRUE(reporttest::BracesBalance(got)) << got.toStdString();
}

// The lambda turns each case name into the test's name, so names must be unique identifiers. A
// code naming a variable that does not exist writes nothing; 4294967296 is one past the largest
// 32-bit unsigned value, and the empty output shows it does not wrap to variable 0's answer.
// Incomplete or unknown codes and a lone trailing & stay as literal text.
INSTANTIATE_TEST_SUITE_P(All, RichTextCodes,
    ::testing::Values(CodeCase { "Value", "a &[0] b", "a {\\f4 \\fs20 42} b", "a {42} b" },
        CodeCase { "Note", "&\\{1\\}", "{\\f5 \\fs16 said \\{maybe\\}}", "{said \\{maybe\\}}" },
        CodeCase { "Probe", "&*0", "{\\f6 \\fs14 In years \\{whole\\}}", "{In years \\{whole\\}}" },
        CodeCase { "Question", "&?0", "{\\f3 \\fs26 {\\b Age?}}", "{{\\b Age?}}" },
        CodeCase {
            "SecondQuestion", "&?1&*1", "{\\f3 \\fs26 Name?}{\\f6 \\fs14 Full name}", "{Name?}{Full name}" },
        CodeCase { "FileName", "&FLN", "Visit S01.RTF", "Visit S01.RTF" },
        CodeCase { "FolderBackslashEscaped", "&FLP", "/data/my\\\\dir", "/data/my\\\\dir" },
        CodeCase { "PageNumber", "&PGN", "{\\field{\\*\\fldinst { PAGE }}{\\fldrslt { 1 }}}",
            "{\\field{\\*\\fldinst { PAGE }}{\\fldrslt { 1 }}}" },
        CodeCase { "PageCount", "&PGT", "{\\field{\\*\\fldinst { NUMPAGES }}{\\fldrslt { 1 }}}",
            "{\\field{\\*\\fldinst { NUMPAGES }}{\\fldrslt { 1 }}}" },
        CodeCase { "TrailingAmpersand", "a &", "a &", "a &" },
        CodeCase { "MissingVariableWritesNothing", "<&[99]&\\{99\\}&*99&?99&[4294967296]>", "<>", "<>" },
        CodeCase { "VariableNeverAsked", "<&*2&?3>", "<>", "<>" },
        CodeCase { "NotACode", "&x &[12 &[] &FX &PG &\\{1 x", "&x &[12 &[] &FX &PG &\\{1 x",
            "&x &[12 &[] &FX &PG &\\{1 x" },
        CodeCase { "FilePathKeepsItsBackslashes", "&[2]", "{\\f4 \\fs20 C:\\\\data\\\\f.ARN}",
            "{C:\\\\data\\\\f.ARN}" },
        CodeCase { "AnswerCannotCloseGroups", "&[3]", "{\\f4 \\fs20 \\}\\{\\\\par}", "{\\}\\{\\\\par}" }),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// Three fonts still give a body font, but not the value font at index 4, so the value is written
// in a bare group.
TEST(RichTextOutput, FontMissingFromTheTableWritesABareGroup)
{
    Fixture fx;
    fx.report.m_Fonts.Add(Font(QStringLiteral("Arial"), 30));
    fx.report.m_Fonts.Add(Font(QStringLiteral("Arial"), 18));
    fx.report.m_Fonts.Add(Font(QStringLiteral("Arial"), 22));
    fx.report.m_strBody = QStringLiteral("&[0]");
    EXPECT_TRUE(fx.Write().endsWith("\\f2 \\fs22 {42}\n}\n"));
}

// The m_nFontNumber of 9 is ignored: the entry is numbered \f0 from its place in the table.
TEST(RichTextOutput, FontsAreNumberedByTheirPlace)
{
    Fixture fx;
    CRichFontInfo f = Font(QStringLiteral("Times New Roman"), 24);
    f.m_nFontNumber = 9;
    fx.report.m_Fonts.Add(f);
    EXPECT_TRUE(fx.Write().contains("{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Times New Roman;}\n}"));
}

// Writes a real file and reads it back through the external unrtf tool, so this test needs unrtf
// to run. The plain text must show the answer and the note literally, braces and backslashes
// included.
TEST(RichTextOutput, HostileAnswerStaysTextForAnRtfReader)
{
    QTemporaryDir dir;
    Fixture fx;
    AddSevenFonts(fx.report);
    // Overrides variable 3's answer after Begin, which Answer allows as long as the variable
    // exists.
    fx.iv.Answer(3, QStringLiteral("}{\\par} Evil {\\rtf1 x"));
    fx.report.m_strHeader = QStringLiteral("Head &[3]");
    fx.report.m_strBody = QStringLiteral("Remark: &[3]\\par Note: &\\{1\\}\\par ");
    const QString strPath = dir.filePath(QStringLiteral("Hostile 1.RTF"));
    CRichTextOutput out(strPath, fx.report, fx.iv.dict, fx.iv.data, &Fixture::Reader, 5);
    // With no argument, WriteReport writes to the path given to the constructor, and ErrorString
    // explains a failure.
    ASSERT_TRUE(out.WriteReport()) << out.ErrorString().toStdString();
    const QByteArray rtf = reporttest::ReadAll(strPath);
    EXPECT_TRUE(reporttest::BracesBalance(rtf)) << rtf.toStdString();
    const QString text = reporttest::UnrtfText(strPath);
    EXPECT_TRUE(text.contains(QStringLiteral("Remark: }{\\par} Evil {\\rtf1 x"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Note: said {maybe}"))) << text.toStdString();
}

TEST(RichTextOutput, FailedWriteIsReported)
{
    Fixture fx;
    AddSevenFonts(fx.report);
    fx.report.m_strBody = QStringLiteral("&[0]");
    CRichTextOutput out(QStringLiteral("/x/y.RTF"), fx.report, fx.iv.dict, fx.iv.data, &Fixture::Reader, 5);
    platform::MemFile file;
    // Writes are made to fail once the memory file's limit is passed. WriteReport must then return
    // false and leave a non-empty error string.
    file.FailWritesAfter(20);
    EXPECT_FALSE(out.WriteReport(file));
    EXPECT_FALSE(out.ErrorString().isEmpty());
}

TEST(RichTextOutput, FolderThatDoesNotExistWritesNothing)
{
    QTemporaryDir dir;
    Fixture fx;
    const QString strPath = dir.filePath(QStringLiteral("missing/r.RTF"));
    CRichTextOutput out(strPath, fx.report, fx.iv.dict, fx.iv.data, &Fixture::Reader, 5);
    EXPECT_FALSE(out.WriteReport());
    EXPECT_FALSE(out.ErrorString().isEmpty());
    // WriteReport does not create a missing folder, and it leaves no file at the path.
    EXPECT_FALSE(QFile::exists(strPath));
}

TEST(RichTextOutput, ReplacedFileIsWholeAndNoTemporaryIsLeft)
{
    QTemporaryDir dir;
    Fixture fx;
    fx.report.m_strBody = QStringLiteral("new &[0]");
    const QString strPath = dir.filePath(QStringLiteral("r.RTF"));
    // Seeds an older file so that the test shows it replaced by the complete new report.
    ASSERT_TRUE(vektest::WriteFile(strPath, "old content"));
    CRichTextOutput out(strPath, fx.report, fx.iv.dict, fx.iv.data, &Fixture::Reader, 5);
    ASSERT_TRUE(out.WriteReport());
    EXPECT_TRUE(reporttest::ReadAll(strPath).endsWith("new {42}\n}\n"));
    // QDir::Hidden makes the listing include dot-named files too, so a leftover temporary file
    // would show up here.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("r.RTF") });
}

// A report shows answers: a new one is this user's only whatever the umask; a
// report written over an older one keeps that one's mode.
TEST(RichTextOutput, ANewReportIsPrivateAndAReplacedOneKeepsItsMode)
{
    // Worked cases: a file created with mode 0666 under umask 022 would get 0644, yet a new report
    // expects 0600. An older 0664 file under umask 022 stays 0664, not 0644.
    const struct
    {
        mode_t umask;
        mode_t older; // 0: no file there before
        mode_t expected;
    } cases[] = {
        { 022, 0, 0600 },
        { 0, 0, 0600 },
        { 022, 0664, 0664 },
        { 0, 0644, 0644 },
        { 0, 0600, 0600 },
    };
    // Gives each case its own name, r1.RTF to r5.RTF.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << ", older file " << c.older);
        QTemporaryDir dir;
        Fixture fx;
        const QString strPath = dir.filePath(QStringLiteral("r%1.RTF").arg(++n));
        if (c.older) {
            ASSERT_TRUE(vektest::WriteFile(strPath, "old content"));
            // chmod is not masked by the umask, so the older file has exactly the mode in the
            // table.
            ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), c.older), 0);
        }
        bool bWritten = false;
        {
            // The umask applies only while the writer runs. The inner block restores it before the
            // assertions, which may return early.
            vektest::ScopedUmask mask(c.umask);
            bWritten = CRichTextOutput(strPath, fx.report, fx.iv.dict, fx.iv.data, &Fixture::Reader, 5)
                           .WriteReport();
        }
        ASSERT_TRUE(bWritten);
        // Mode bits are compared in full against the table's octal value.
        EXPECT_EQ(vektest::ModeOf(strPath), c.expected);
    }
}

// ---- report file names ----

struct NameCase
{
    const char* name;
    const char* subfolder;
    const char* prefix;
    const char* id;
    const char* expected; // relative to the data folder
};

class ReportPath : public ::testing::TestWithParam<NameCase>
{
};

// The data folder sits two levels below a temporary root, so any path climbing out of it would
// leave an extra entry in a/b or in the root.
TEST_P(ReportPath, StaysInsideTheDataFolder)
{
    const NameCase& c = GetParam();
    QTemporaryDir root;
    const QString strData = root.filePath(QStringLiteral("a/b/data"));
    ASSERT_TRUE(QDir().mkpath(strData));
    QString strPath;
    ASSERT_TRUE(CRichTextOutput::MakeReportPath(strData, QString::fromUtf8(c.subfolder),
        QString::fromUtf8(c.prefix), QString::fromUtf8(c.id), strPath));
    // Judging by the expected names, the file name is the prefix, a space, the identifier and
    // ".RTF", inside the subfolder cleaned the same way.
    EXPECT_EQ(strPath, QDir(strData).filePath(QString::fromUtf8(c.expected)));
    // Nothing was made anywhere but inside the data folder.
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("a/b"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("data") });
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("a") });
}

// "../../up" keeps only "up", the prefix "../../evil/x" becomes "evilx", and the identifier
// "../a/b\c" becomes "abc". Colons, stars, angle brackets, bars, question marks, quotes and
// control characters are dropped. A backslash in the subfolder is dropped rather than splitting
// it. A prefix and identifier of dots alone leave " .RTF".
INSTANTIATE_TEST_SUITE_P(All, ReportPath,
    ::testing::Values(NameCase { "Plain", "", "Visit", "S01 7", "Visit S01 7.RTF" },
        NameCase { "Subfolder", "Reports", "Visit", "S01", "Reports/Visit S01.RTF" },
        NameCase { "ClimbingSubfolder", "../../up", "Visit", "S01", "up/Visit S01.RTF" },
        NameCase { "ClimbingPrefix", "", "../../evil/x", "S01", "evilx S01.RTF" },
        NameCase { "SlashesInIdentifiers", "", "R", "../a/b\\c", "R abc.RTF" },
        NameCase { "OnlyDots", "..", "..", "...", " .RTF" },
        NameCase { "Reserved", "a:b*", "p<r>e|f?\"", "id\x01\n\t", "ab/pref id.RTF" },
        NameCase { "WindowsSubfolder", "Reports\\2024", "V", "1", "Reports2024/V 1.RTF" }),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A subfolder that is not there yet is created as a directory inside the data folder.
TEST(ReportPathChecks, MissingSubfolderIsCreated)
{
    QTemporaryDir dir;
    QString strPath;
    ASSERT_TRUE(CRichTextOutput::MakeReportPath(
        dir.path(), QStringLiteral("Reports"), QStringLiteral("P"), QStringLiteral("1"), strPath));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Reports"))).isDir());
}

// A subfolder that is a symbolic link to a directory outside the data folder makes MakeReportPath
// return false.
TEST(ReportPathChecks, SubfolderLinkLeadingOutIsRefused)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("Reports"))));
    QString strPath;
    EXPECT_FALSE(CRichTextOutput::MakeReportPath(
        dir.path(), QStringLiteral("Reports"), QStringLiteral("P"), QStringLiteral("1"), strPath));
}

// A plain file in place of the subfolder makes MakeReportPath return false.
TEST(ReportPathChecks, SubfolderThatIsAFileIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(vektest::WriteFile(dir.filePath(QStringLiteral("Reports")), "x"));
    QString strPath;
    EXPECT_FALSE(CRichTextOutput::MakeReportPath(
        dir.path(), QStringLiteral("Reports"), QStringLiteral("P"), QStringLiteral("1"), strPath));
}

// An empty data folder path is refused even with no subfolder.
TEST(ReportPathChecks, NoDataFolderIsRefused)
{
    QString strPath;
    EXPECT_FALSE(CRichTextOutput::MakeReportPath(
        QString(), QString(), QStringLiteral("P"), QStringLiteral("1"), strPath));
}

// Tests of the interview summary: its exact layout, which variables it lists, escaping and failures.
#include "interview/engine/SummaryReportWriter.h"

#include "common/RichStdioFile.h"
#include "interview/engine/tests/ReportTestSupport.h"
#include "platform/File.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// A fixed write time keeps the golden text independent of the clock. Footer() formats this same
// value, so the date and time in the footer match whatever the system locale is.
const QDateTime kWhen(QDate(2026, 3, 4), QTime(15, 6));

// Variables: 0 SEX coded and answered with a note; 1 NAME a text answer that
// tries to close the document's groups; 2 an automatic value without a
// question number; 3 a part of a combined variable; 4 AGE asked, not answered;
// 5 CITY with a right-to-left answer; 6 a file-path value with a number and a label of its own.
struct Fixture
{
    reporttest::Interview iv;
    CRichFontInfo response;

    Fixture()
    {
        // A coded answer prints its code and then its label, so the answer 2 below comes out as
        // "2" followed by "Female" on the Value line.
        CVekVar* pSex
            = iv.Add(QStringLiteral("SEX"), QStringLiteral("Q1"), QStringLiteral("Sex of respondent"));
        pSex->m_Codes = { 1, 2 };
        pSex->m_Labels = { QStringLiteral("Male"), QStringLiteral("Female") };
        iv.Add(QStringLiteral("NAME"), QStringLiteral("Q2"), QStringLiteral("Name {given}"));
        // With no question number this variable gets no entry at all: kRest has no line for TODAY.
        iv.Add(QStringLiteral("TODAY"), QString(), QStringLiteral("Calculated"));
        CVekVar* pPart = iv.Add(QStringLiteral("DOB_M"), QStringLiteral("Q9"), QStringLiteral("Month"));
        // Setting m_iCombo marks a part of a combined variable, and such a part is left out. No
        // line for DOB_M appears in the expected text, even though it is answered.
        pPart->m_iCombo = 0;
        // The question column is twelve characters wide. "Q1" is padded with ten spaces before
        // SEX, while this number is cut to its first twelve characters, "Q3 a long nu", with AGE
        // written right after it.
        iv.Add(QStringLiteral("AGE"), QStringLiteral("Q3 a long number"), QStringLiteral("Age"));
        iv.Add(QStringLiteral("CITY"), QStringLiteral("Q4"), QStringLiteral("City"));
        // The builds name an automatic variable's kind in its first text and keep its own label apart.
        CVekVar* pFile
            = iv.Add(QStringLiteral("DATAFILE"), QStringLiteral("Q5"), QStringLiteral("Calculated Variable"));
        // The summary prints m_strText21, "Data file", as the label rather than the first text.
        pFile->m_strText21 = QStringLiteral("Data file");
        pFile->m_iType = VARTYPE_AUTOMATIC;
        pFile->m_nAutoKind = AUTOKIND_FILEPATH;
        iv.Begin();
        // The fourth argument is a note. It is written as an italic line after the value, with its
        // braces escaped, only when comments are asked for.
        iv.Answer(0, QStringLiteral("Female"), 2, QStringLiteral("asked twice {sic}"));
        // Braces and the backslash come out escaped as \}, \{ and \\, so the answer cannot close a
        // group or start a control word in the document.
        iv.Answer(1, QStringLiteral("}{\\par Ann"));
        iv.Answer(2, QStringLiteral("03/04/2026"));
        iv.Answer(3, QStringLiteral("5"), 5);
        iv.Answer(5, QString::fromUtf8("\u05D7\u05D9\u05E4\u05D4"));
        iv.Answer(6, QStringLiteral("C:\\data\\f.ARN"));

        // These settings become the f1 entry of the font table (\fswiss, \fprq2 for variable
        // pitch, Tahoma). Labels and values are written in f1, not f7.
        response.SetName(QStringLiteral("Tahoma"));
        response.SetFamily(QStringLiteral("fswiss"));
        response.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
        response.m_nFontNumber = 7;
        response.m_lSize = 24;
    }

    QByteArray Write(bool bIncludeComments)
    {
        // The path is only a name here; Open(file) sends the output to the in-memory file instead
        // of disk.
        CSummaryReportWriter writer(QStringLiteral("memory"), iv.dict, iv.data, response);
        writer.SetWriteTime(kWhen);
        platform::MemFile file;
        writer.Open(file);
        EXPECT_TRUE(writer.Write(QStringLiteral("Response Data for Interview: S01"), bIncludeComments));
        EXPECT_TRUE(writer.Close());
        return file.Data();
    }
};

// Built with the same QLocale::system() short formats the writer is expected to use: date and time
// separated by six spaces, then a page-number field.
QByteArray Footer()
{
    const QLocale locale = QLocale::system();
    return "{\\footer\\pard\\plain\\f0\\fs20\\qc "
        + CRichStdioFile::EncodePlainText(locale.toString(kWhen.date(), QLocale::ShortFormat)) + "      "
        + CRichStdioFile::EncodePlainText(locale.toString(kWhen.time(), QLocale::ShortFormat))
        + "      Page {\\field{\\*\\fldinst  { page }}}\\par }\n";
}

// Courier New is f0 with fixed pitch for the question and variable columns. The header centres the
// title and sets tab stops at 1350 and 5760 twips for the column titles.
const char kHead[]
    = "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}\n"
      "{\\f1\\fswiss\\fprq2\\fcharset0 Tahoma;}\n}"
      "{\\header\\pard\\plain\\qc\\tx1350\\tx5760\\f0\\fs24 Response Data for Interview: S01 \\par\\par"
      "\\b\\ql\\f0\\fs24 Question\\tab Variable\\tab Label\\par\\par}\n";

const char kSex[] = "{\\f0\\fs20 Q1          SEX\\tab\\f1\\fs20 Sex of respondent\\par}\n"
                    "{\\f1\\fs20\\tab Value:  2          Female\\par}\\par\n";
const char kSexNote[] = "{\\f1\\fs20\\i\\tab asked twice \\{sic\\}\\i0\\par}\\par\n";
// AGE was asked but not answered, so its Value line is empty.
const char kRest[]
    = "{\\f0\\fs20 Q2          NAME\\tab\\f1\\fs20 Name \\{given\\}\\par}\n"
      "{\\f1\\fs20\\tab Value:  \\}\\{\\\\par Ann\\par}\\par\n"
      "{\\f0\\fs20 Q3 a long nuAGE\\tab\\f1\\fs20 Age\\par}\n"
      "\\f1\\fs20\\tab Value:  \\par\\par\n"
      "{\\f0\\fs20 Q4          CITY\\tab\\f1\\fs20 City\\par}\n"
      "{\\f1\\fs20\\tab Value:  \\rtlch\\f1 \\u1495?\\u1497?\\u1508?\\u1492?\\ltrch \\par}\\par\n"
      "{\\f0\\fs20 Q5          DATAFILE\\tab\\f1\\fs20 Data file\\par}\n"
      "{\\f1\\fs20\\tab Value:  C:\\\\data\\\\f.ARN\\par}\\par\n";

} // namespace

TEST(SummaryReport, GoldenWithComments)
{
    Fixture fx;
    // The paragraph setting pulls the first line back by 5760 twips to the margin, so wrapped
    // label and value text lines up under the tab stop at 5760.
    const QByteArray expected
        = kHead + Footer() + "\\ql\\li5760\\fi-5760\\tx5760\n" + kSex + kSexNote + kRest + "}\n";
    EXPECT_EQ(fx.Write(true), expected);
}

TEST(SummaryReport, CommentsLeftOutUnlessAsked)
{
    Fixture fx;
    // Only the note paragraph differs from the golden text with comments.
    const QByteArray expected = kHead + Footer() + "\\ql\\li5760\\fi-5760\\tx5760\n" + kSex + kRest + "}\n";
    EXPECT_EQ(fx.Write(false), expected);
}

TEST(SummaryReport, OnDiskAnRtfReaderSeesTheAnswers)
{
    QTemporaryDir dir;
    Fixture fx;
    const QString strPath = dir.filePath(QStringLiteral("summary.RTF"));
    CSummaryReportWriter writer(strPath, fx.iv.dict, fx.iv.data, fx.response);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write(QStringLiteral("Response Data for Interview: S01"), true));
    // Nothing is in place until the summary is complete.
    EXPECT_FALSE(QFile::exists(strPath));
    ASSERT_TRUE(writer.Close()) << writer.GetErrorText().toStdString();
    const QByteArray rtf = reporttest::ReadAll(strPath);
    // Balanced braces, and the text an RTF reader extracts, show that the escaped answers read
    // back as typed.
    EXPECT_TRUE(reporttest::BracesBalance(rtf));
    const QString text = reporttest::UnrtfText(strPath);
    EXPECT_TRUE(text.contains(QStringLiteral("}{\\par Ann"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("asked twice {sic}"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("C:\\data\\f.ARN"))) << text.toStdString();
    // Hidden files are counted too, so no work file may be left next to the summary after Close.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("summary.RTF") });
}

TEST(SummaryReport, OpenFailureGivesTheMessage)
{
    QTemporaryDir dir;
    Fixture fx;
    const QString strPath = dir.filePath(QStringLiteral("missing/summary.RTF"));
    CSummaryReportWriter writer(strPath, fx.iv.dict, fx.iv.data, fx.response);
    // The directory "missing" does not exist, so Open fails. Write and Close then fail as well.
    EXPECT_FALSE(writer.Open());
    EXPECT_TRUE(writer.GetErrorText().startsWith(QStringLiteral("Unable to open report file: ")));
    EXPECT_TRUE(writer.GetErrorText().contains(strPath));
    EXPECT_FALSE(writer.Write(QStringLiteral("t"), false));
    EXPECT_FALSE(writer.Close());
}

TEST(SummaryReport, WriteFailureIsReportedAndNothingReplaced)
{
    Fixture fx;
    CSummaryReportWriter writer(QStringLiteral("memory"), fx.iv.dict, fx.iv.data, fx.response);
    platform::MemFile file;
    // Writes fail once 100 bytes are in the memory file, which is still inside the header. Write
    // returns false, and its error text starts with the same prefix as an open failure.
    file.FailWritesAfter(100);
    writer.Open(file);
    EXPECT_FALSE(writer.Write(QStringLiteral("t"), true));
    EXPECT_TRUE(writer.GetErrorText().startsWith(QStringLiteral("Unable to open report file: ")));
    EXPECT_FALSE(writer.Close());
}

TEST(SummaryReport, FailedSummaryKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    Fixture fx;
    const QString strPath = dir.filePath(QStringLiteral("summary.RTF"));
    // "earlier" stands for a summary left by a previous run.
    ASSERT_TRUE(vektest::WriteFile(strPath, "earlier"));
    CSummaryReportWriter writer(strPath, fx.iv.dict, fx.iv.data, fx.response);
    ASSERT_TRUE(writer.Open());
    // Closed without a complete document: the earlier file stays.
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(reporttest::ReadAll(strPath), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("summary.RTF") });
}

// Tests of the audit-trail report: the exact RTF it writes, record layouts, and unrtf reading it.
#include "common/AuditTrail.h"

#include "common/RichFontInfo.h"
#include "common/RichStdioFile.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QDate>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Every record belongs to version 0 of interview 0; no keys.
class PlainHost : public CAuditHost
{
public:
    // Ignored: in this file no version has a key, so there is nothing to select.
    void SetVersEncryption(int) override { }
    // Only interview 0 has a version, version 0. Every record in these tests uses interview 0, so
    // -1 never comes into play.
    int GetVersionID(int nInterview) override { return nInterview == 0 ? 0 : -1; }
};

// Report writes this font into the font table as font 0. In the expected prologue, the family
// becomes \fswiss and the variable pitch becomes \fprq2.
CRichFontInfo Arial()
{
    CRichFontInfo font;
    font.SetFamily(QStringLiteral("fswiss"));
    font.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
    font.SetName(QStringLiteral("Arial"));
    return font;
}

// 1600000000 is 13 September 2020, 12:26:40 UTC.
constexpr DWORD kTime = 1600000000;
// The user's short date (English (United States)): no padding of month or day.
const char kDate[] = "9/13/2020 12:26:40 PM";

// Builds a record for interview 0, version 0, stamped with kTime and by operator Ann. The reason
// is set on its own, and an empty reason prints no Reason line, as the layout table shows.
CAuditRecord Record(WORD wFlags, const QString& strIdentifiers, const QString& strReason = QString(),
    const QString& strOperator = QStringLiteral("Ann"), DWORD dwTime = kTime)
{
    CAuditRecord r;
    r.SetBasicProps(wFlags, 0, 0, dwTime, strOperator, strIdentifiers);
    r.SetReason(strReason);
    return r;
}

// SetVariableProps takes the question, variable, old value, new value and reason in that order.
// The report prints them as the Question/Variable pair and the From, To and Reason lines.
CAuditRecord Modified(const QString& strReason)
{
    CAuditRecord r = Record(AUDIT_MODIFIED, QStringLiteral("S1 Q2"));
    r.SetVariableProps(
        QStringLiteral("Q1"), QStringLiteral("V1"), QStringLiteral("1"), QStringLiteral("2"), strReason);
    return r;
}

// The report's fixed opening: font and colour tables, a header with the title and column captions,
// and a footer with today's date and the page number. It is rebuilt on each call because the
// footer date is read from the clock. The header sets tab stops at 2160 and 4320 twips. The body
// adds 6480 and 7200.
QByteArray Prologue()
{
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("M/d/yyyy")).toLatin1();
    return QByteArray(
               "{\\rtf1\\ansi\\deff0\\deflang1033 {\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}\n}\n"
               "{\\colortbl{\\red0\\green0\\blue0;}}\n"
               "{\\header\\pard\\plain\\qc\\f0\\fs24\\b\\i Audit Trail\\i0\\par\\par\\par\n"
               "\\fs22\\ql\\tx2160\\tx4320Date\\tab User\\tab Activity\\b0\\par\\par}\n"
               "{\\footer\\pard\\plain\\f0\\fs20\\i\\tqr\\tx8640 ")
        + today
        + "\\tab Page \\chpgn\\i0\\par }\n"
          "\\ql\\tx2160\\tx4320\\tx6480\\tx7200\n";
}

class AuditReportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Record times print in local time: pin the zone so the expected text is fixed.
        setenv("TZ", "UTC", 1);
        // tzset makes the C library reread TZ, so later local-time conversions use UTC rather than
        // a zone it may already have loaded.
        tzset();
    }

    // ASSERT_TRUE in a void helper returns only from the helper, and the calling test goes on.
    void Add(CAuditRecord r) { ASSERT_TRUE(trail.AddRecord(&r)); }

    // Writes through CRichStdioFile into memory. EXPECT is used rather than ASSERT so the bytes
    // can still be returned on failure. The default title matches the one baked into Prologue.
    QByteArray Report(const QString& strTitle = QStringLiteral("Audit Trail"))
    {
        platform::MemFile out;
        CRichStdioFile rtf(out);
        const CRichFontInfo font = Arial();
        EXPECT_TRUE(trail.Report(&rtf, strTitle, &font));
        return out.Data();
    }

    // What the report writes between the body's tab stops and the closing brace.
    QByteArray Body()
    {
        const QByteArray all = Report();
        const QByteArray prologue = Prologue();
        EXPECT_TRUE(all.startsWith(prologue)) << all.toStdString();
        EXPECT_TRUE(all.endsWith('}'));
        // Drops the prologue and the final closing brace. For an empty trail this leaves an empty
        // string. If the prologue did not match, the cut is still made, and the failure shows up
        // through the EXPECT above together with the full text.
        return all.mid(prologue.size(), all.size() - prologue.size() - 1);
    }

    // Pins the user's default locale that the date column follows, which is what gives kDate its
    // unpadded month and day. It is the first member built and the last one destroyed, so it
    // covers the whole test.
    platform::locale::ScopedUserDefaultLcid lcid { 0x0409 };
    platform::MemFile file { QByteArray(16, 'H') };
    PlainHost host;
    // Declared after file and host, so both exist before the trail is built from them.
    CAuditTrail trail { &file, &host };
};

TEST_F(AuditReportTest, EmptyTrailGivesHeaderAndFooterOnly)
{
    // With no records, the closing brace follows the prologue directly.
    EXPECT_EQ(Report().toStdString(), (Prologue() + "}").toStdString());
}

TEST_F(AuditReportTest, ModifiedRecordLayout)
{
    Add(Modified(QStringLiteral("typo")));
    // Only modified records carry the Subject prefix and the question/variable paragraph. The
    // later lines are indented by li4320, the third column's tab stop, and each indented run ends
    // with \li0.
    EXPECT_EQ(Body().toStdString(),
        std::string("{\\keepn\\f0\\fs18 ") + kDate
            + "\\tab Ann\\tab Modified:  Subject \\f0\\fs18 S1 Q2\\par}"
              "{\\keepn\\li4320\\f0\\fs18 Question:  Q1\\line Variable:  V1\\par\\li0}\n"
              "\\li4320\\f0\\fs18 From:  \\f0\\fs18 1\\line\n"
              "\\f0\\fs18 To: \\f0\\fs18 2\\line\n"
              "\\f0\\fs18 Reason:  typo\\line\n"
              "\\par\\li0");
}

struct LayoutCase
{
    const char* name;
    CAuditRecord record;
    std::string body; // with "DATE" for the date column
};

// Lets gtest print a case by its name instead of dumping the record's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class AuditReportLayout : public AuditReportTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(AuditReportLayout, WritesTheRecordAsLaidOut)
{
    Add(GetParam().record);
    std::string expected = GetParam().body;
    // Every body holds exactly one DATE. Without it, find would give npos and replace would throw.
    expected.replace(expected.find("DATE"), 4, kDate);
    EXPECT_EQ(Body().toStdString(), expected);
}

// The start of the date/operator/activity paragraph shared by every case whose operator is Ann.
// \keepn keeps it on a page with what follows.
const std::string kFirst = "{\\keepn\\f0\\fs18 DATE\\tab Ann\\tab ";

// Worked widths from the table. The operator column keeps 23 characters: "Abcdefghij Klmnopqrst U"
// is 10+1+10+1+1. Identifiers wrap at 39 characters. For the 46-character "Site 12 … Household
// 90", the last blank within the first 39 characters sits after "78", at 33, so the first line
// stops there. With no blank in the first 39, the run is cut at 39 and the six remaining x's open
// the next line. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(Table, AuditReportLayout,
    ::testing::Values(LayoutCase { "ModifiedWithoutReasonHasNoReasonLine", Modified(QString()),
                          kFirst
                              + "Modified:  Subject \\f0\\fs18 S1 Q2\\par}"
                                "{\\keepn\\li4320\\f0\\fs18 Question:  Q1\\line Variable:  V1\\par\\li0}\n"
                                "\\li4320\\f0\\fs18 From:  \\f0\\fs18 1\\line\n"
                                "\\f0\\fs18 To: \\f0\\fs18 2\\line\n"
                                "\\par\\li0" },
        LayoutCase { "Deleted", Record(AUDIT_DELETED, QStringLiteral("S1")),
            kFirst + "Deleted:  \\f0\\fs18 S1\\par}\\par\\li0" },
        LayoutCase { "Undeleted", Record(AUDIT_UNDELETED, QStringLiteral("S1")),
            kFirst + "Undeleted:  \\f0\\fs18 S1\\par}\\par\\li0" },
        LayoutCase {
            "Written", Record(0, QStringLiteral("S1")), kFirst + "Wrote:  \\f0\\fs18 S1\\par}\\par\\li0" },
        LayoutCase { "VersionLevelWritten", Record(AUDIT_VERSION, QStringLiteral("Version 2")),
            kFirst + "Wrote:  \\f0\\fs18 Version 2\\par}\\par\\li0" },
        LayoutCase { "OperatorCutTo23",
            Record(AUDIT_DELETED, QStringLiteral("S1"), QString(),
                QStringLiteral("Abcdefghij Klmnopqrst Uvwxyz12")),
            "{\\keepn\\f0\\fs18 DATE\\tab Abcdefghij Klmnopqrst U\\tab Deleted:  \\f0\\fs18 S1\\par}"
            "\\par\\li0" },
        // 46 characters: broken at the blank before "Household".
        LayoutCase { "LongIdentifiersBreakAtABlank",
            Record(AUDIT_DELETED, QStringLiteral("Site 12 Subject 3456 Qualifier 78 Household 90")),
            kFirst
                + "Deleted:  \\f0\\fs18 Site 12 Subject 3456 Qualifier 78\\par}\n"
                  "\\li4320\\f0\\fs18 Household 90\\line\n"
                  "\\par\\li0" },
        // A blank just at the width still lets the first 39 characters stand.
        LayoutCase { "BlankAtTheWidth",
            Record(0, QStringLiteral("abcdefghij abcdefghij abcdefghij abcdef ghijk")),
            kFirst
                + "Wrote:  \\f0\\fs18 abcdefghij abcdefghij abcdefghij abcdef\\par}\n"
                  "\\li4320\\f0\\fs18 ghijk\\line\n"
                  "\\par\\li0" },
        LayoutCase { "RunWithoutBlankIsCut",
            Record(AUDIT_UNDELETED, QString(45, QLatin1Char('x')) + QStringLiteral(" y")),
            kFirst + "Undeleted:  \\f0\\fs18 " + std::string(39, 'x') + "\\par}\n\\li4320\\f0\\fs18 "
                + std::string(6, 'x') + " y\\line\n\\par\\li0" },
        LayoutCase { "DeletedWithReason",
            Record(AUDIT_DELETED, QStringLiteral("S1"), QStringLiteral("duplicate")),
            kFirst
                + "Deleted:  \\f0\\fs18 S1\\par}\n"
                  "\\li4320\\f0\\fs18 Reason:  duplicate\\line\n"
                  "\\par\\li0" },
        LayoutCase { "PastedEndsWithItsNote", Record(AUDIT_DELETED | AUDIT_PASTED, QStringLiteral("S1")),
            kFirst
                + "Deleted:  \\f0\\fs18 S1\\par}"
                  "\\f0\\fs18 (Correction made prior to add date)\\par\\li0\\par\n" },
        LayoutCase { "MarkupInDataIsEscaped",
            Record(AUDIT_DELETED, QStringLiteral("S{1}"), QStringLiteral("a {b} c\\par d"),
                QStringLiteral("Jos\u00E9 \\b")),
            "{\\keepn\\f0\\fs18 DATE\\tab Jos\\'e9 \\\\b\\tab Deleted:  \\f0\\fs18 S\\{1\\}\\par}\n"
            "\\li4320\\f0\\fs18 Reason:  a \\{b\\} c\\\\par d\\line\n"
            "\\par\\li0" }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(AuditReportTest, NewestRecordComesFirst)
{
    Add(Record(AUDIT_DELETED, QStringLiteral("first")));
    Add(Record(AUDIT_UNDELETED, QStringLiteral("second")));
    Add(Record(0, QStringLiteral("third")));
    const QByteArray body = Body();
    // indexOf finds the first occurrence, and none of these words appears elsewhere in the body. A
    // missing "second" or "first" gives -1 and fails the checks below.
    const qsizetype third = body.indexOf("third");
    const qsizetype second = body.indexOf("second");
    const qsizetype first = body.indexOf("first");
    ASSERT_GE(third, 0);
    EXPECT_LT(third, second);
    EXPECT_LT(second, first);
}

TEST_F(AuditReportTest, LongReasonIsWrittenWhole)
{
    QString strReason;
    // Each entry is "wNN " (four characters), so 80 of them make 320 characters, past 255.
    for (int i = 0; i < 80; ++i)
        strReason += QStringLiteral("w%1 ").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_GT(strReason.size(), 255);
    Add(Record(AUDIT_DELETED, QStringLiteral("S1"), strReason));
    // The reason's trailing blank is kept just before \line, which shows it is neither trimmed nor
    // wrapped.
    EXPECT_TRUE(Body().contains("Reason:  " + strReason.toLatin1() + "\\line\n"));
}

TEST_F(AuditReportTest, FailsWithoutFileDocumentOrFontAndOnAFailedWrite)
{
    platform::MemFile out;
    CRichStdioFile rtf(out);
    const CRichFontInfo font = Arial();
    CAuditTrail noDoc(&file, nullptr);
    CAuditTrail noFile(nullptr, &host);
    EXPECT_FALSE(noDoc.Report(&rtf, QStringLiteral("T"), &font));
    EXPECT_FALSE(noFile.Report(&rtf, QStringLiteral("T"), &font));
    EXPECT_FALSE(trail.Report(nullptr, QStringLiteral("T"), &font));
    EXPECT_FALSE(trail.Report(&rtf, QStringLiteral("T"), nullptr));
    // None of the refused calls wrote a single byte to the output.
    EXPECT_TRUE(out.Data().isEmpty());

    Add(Record(AUDIT_DELETED, QStringLiteral("S1")));
    platform::MemFile full;
    // Writes stop partway through the report, and Report must then return false.
    full.FailWritesAfter(300);
    CRichStdioFile cut(full);
    EXPECT_FALSE(trail.Report(&cut, QStringLiteral("T"), &font));
}

TEST_F(AuditReportTest, TitleIsWrittenAsText)
{
    // The title is escaped like record data: braces become \{ \} and a backslash is doubled.
    EXPECT_TRUE(
        Report(QStringLiteral("Trail {of} C:\\data")).contains("\\b\\i Trail \\{of\\} C:\\\\data\\i0\\par"));
}

TEST_F(AuditReportTest, FontIsEnteredAsFontZero)
{
    CRichFontInfo font = Arial();
    // The caller's font number is ignored, and the font is still entered as f0.
    font.m_nFontNumber = 3;
    platform::MemFile out;
    CRichStdioFile rtf(out);
    ASSERT_TRUE(trail.Report(&rtf, QStringLiteral("Audit Trail"), &font));
    EXPECT_TRUE(out.Data().contains("{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}\n}"));
}

// ---- an outside reader ----

TEST_F(AuditReportTest, UnrtfReadsTheReportWithMarkupInTheData)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    // Skipped rather than failed on machines without the tool.
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (packages.txt lists it)";

    // Braces and backslashes in several fields. If one were left unescaped, the reader would lose
    // track of groups, and the text that follows would go missing or be read as markup.
    Add(Modified(QStringLiteral("open { and back \\ slash")));
    Add(Record(AUDIT_DELETED | AUDIT_PASTED, QStringLiteral("Site 12 Subject 3456 Qualifier 78 Household 90"),
        QStringLiteral("closing } and \\par")));
    Add(Record(0, QStringLiteral("last one")));

    platform::MemFile out;
    CRichStdioFile rtf(out);
    const CRichFontInfo font = Arial();
    ASSERT_TRUE(trail.Report(&rtf, QStringLiteral("Trail {of} C:\\data"), &font));

    // The tool reads from a path, so the report is written to a private temporary directory first.
    const QString path = platform::PrivateTempDir() + QStringLiteral("/audit.rtf");
    ASSERT_TRUE(vektest::WriteFile(path, out.Data()));
    const QByteArray text = vektest::RunTool(unrtf, { QStringLiteral("--text"), path });
    ASSERT_FALSE(text.isEmpty());
    // unrtf's text mode leaves out page headers and footers and prints a run of
    // blanks as one.
    const std::string s = QString::fromUtf8(text).simplified().toStdString();

    // Everything after the markup-laden texts is still read as text, in order.
    const char* expectedInOrder[] = {
        "9/13/2020 12:26:40 PM Ann Wrote: last one",
        "9/13/2020 12:26:40 PM Ann Deleted: Site 12 Subject 3456 Qualifier 78 Household 90",
        "Reason: closing } and \\par",
        "(Correction made prior to add date)",
        "9/13/2020 12:26:40 PM Ann Modified: Subject S1 Q2",
        "Question: Q1 Variable: V1 From: 1 To: 2",
        "Reason: open { and back \\ slash",
    };
    // Each search starts just after the previous match, so the strings must appear in this order.
    // Newest first puts "last one" ahead, and the pasted note follows its record's reason.
    std::size_t at = 0;
    for (const char* expected : expectedInOrder) {
        const std::size_t found = s.find(expected, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << expected << "\n" << s;
        at = found + std::strlen(expected);
    }
}

} // namespace

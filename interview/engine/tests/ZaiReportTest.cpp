// Tests of the interview's report item and summary: where the file goes, the replace question, viewing.
#include "interview/engine/tests/ReportTestSupport.h"
#include "interview/engine/tests/ZaiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// An interview over a built control file, with its data file's base path set
// and a fresh record bound, as the loop has it when it reaches a report item.
class ReportInt : public CZaiInt
{
public:
    using CZaiInt::CZaiInt;

    // Opens the control file and reads its settings record as the interview does; on either
    // failure it returns false before touching the data base path, item count or record.
    bool Load(const QString& strControlBase, const QString& strDataBase)
    {
        if (!OnOpenDocument(strControlBase + QStringLiteral(".MUR"), true)
            || !ReadGlobalItems(&m_Global, false))
            return false;
        // The report writer puts its file beside this base path, so the data folder set here is
        // where the tests look for reports.
        m_strDataBase = strDataBase;
        m_nItemCount = static_cast<UINT>(GetRowDirectory().GetSize());
        // Binds m_IntData as the current record, so the values set in the fixture are the ones the
        // report fills and summary read.
        GetDict().BeginInterview(0, &m_IntData, nullptr);
        return true;
    }
};

// Members are built in declaration order and destroyed in reverse, so root outlives the interview,
// and scoped installs the scripted prompt only after it exists, making it the receiver of every
// message the tests read from Log().
struct Fixture
{
    QTemporaryDir root;
    QString strData; // the data file's folder
    zaitest::ScriptedHost host;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
    std::unique_ptr<ReportInt> pInt;
    CZicReportItems report;

    Fixture()
    {
        // The control file goes into root/study and data into root/study/data, so a run that
        // leaves nothing stray shows exactly "study" in root and "data" plus "SURVEY.MUR" in
        // study.
        strData = root.filePath(QStringLiteral("study/data"));
        EXPECT_TRUE(QDir().mkpath(strData));
        zaitest::ControlBuilder b;
        b.AddText(QStringLiteral("REMARK"));
        // With comments included, the summary prints each value's note; the summary test depends
        // on it.
        b.Global().m_Interview.bIncludeComments = 1;
        const int v = b.AddNumber(QStringLiteral("AGE"));
        b.Var(v)->m_strText2 = QStringLiteral("Q1");
        b.Var(v)->m_strText11 = QStringLiteral("Age");
        b.AddQuestion(v, QStringLiteral("Age?"));
        const QString strControl = b.Write(root.filePath(QStringLiteral("study")));
        pInt = std::make_unique<ReportInt>(&host);
        EXPECT_TRUE(pInt->Load(strControl, QDir(strData).filePath(QStringLiteral("SURVEY"))));
        // REMARK was added first as variable 0, so index 1 is AGE; the braces in its note must
        // come out escaped in the summary's RTF.
        CVekValue* p = pInt->GetIntData().GetVarData(1);
        p->m_strDisp = QStringLiteral("42");
        p->m_wFlags = VAL_SET;
        p->m_strNotes = QStringLiteral("sure {really}");

        CRichFontInfo f;
        f.SetName(QStringLiteral("Arial"));
        // Seven fonts with index i at size 20+2i: 20, 22, …, 32, which is what the font and size
        // pairs in kBodyEnd are checked against.
        for (int i = 0; i < 7; ++i) {
            f.m_lSize = 20 + 2 * i;
            report.m_Fonts.Add(f);
        }
        report.m_strPrefix = QStringLiteral("Visit");
        // "&[1]" is replaced by variable 1's display text, here "42".
        report.m_strBody = QStringLiteral("Age &[1]");
    }

    // The name the report gets in a folder.
    QString Expected(const QString& strFolder) const
    {
        return QDir(strFolder).filePath(
            QStringLiteral("Visit ") + pInt->GetIdText() + QStringLiteral(".RTF"));
    }
    // Hidden files are listed too, so a dot-named leftover would still break an equality check.
    QStringList Entries(const QString& strFolder) const
    {
        return QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Expected tail of every report: the body text in font 2 at size 24 (20+2·2), then the fill "42"
// in its own group in font 4 at size 28 (20+2·4).
const char kBodyEnd[] = "\\f2 \\fs24 Age {\\f4 \\fs28 42}\n}\n";

} // namespace

// With no subfolder and m_nPromptView left as constructed, the file lands in the data folder and
// nothing is asked or opened.
TEST(ZaiReport, WritesTheReportBesideTheDataFile)
{
    Fixture fx;
    fx.pInt->WriteReportItem(&fx.report);
    const QByteArray rtf = reporttest::ReadAll(fx.Expected(fx.strData));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\paperw12240\\paperh15840 "));
    EXPECT_TRUE(rtf.endsWith(kBodyEnd)) << rtf.toStdString();
    EXPECT_TRUE(fx.prompt.Log().isEmpty());
    EXPECT_TRUE(fx.host.opened.empty());
}

// The named subfolder does not exist yet; the writer makes it under the data folder.
TEST(ZaiReport, MissingSubfolderIsCreated)
{
    Fixture fx;
    fx.report.m_strSubfolder = QStringLiteral("Reports");
    fx.pInt->WriteReportItem(&fx.report);
    EXPECT_TRUE(reporttest::ReadAll(fx.Expected(QDir(fx.strData).filePath(QStringLiteral("Reports"))))
                    .endsWith(kBodyEnd));
}

// "../../out" keeps only "out" under the data folder, and the prefix "../../../evil/x" loses its
// dots and separators to become "evilx", so the file is data/out/"evilx <id>.RTF".
TEST(ZaiReport, NamesFromTheControlFileCannotLeaveTheFolder)
{
    Fixture fx;
    fx.report.m_strSubfolder = QStringLiteral("../../out");
    fx.report.m_strPrefix = QStringLiteral("../../../evil/x");
    fx.pInt->WriteReportItem(&fx.report);
    const QString strOut = QDir(fx.strData).filePath(QStringLiteral("out"));
    EXPECT_EQ(fx.Entries(strOut),
        QStringList { QStringLiteral("evilx ") + fx.pInt->GetIdText() + QStringLiteral(".RTF") });
    // Above the data folder only what the test made.
    EXPECT_EQ(fx.Entries(fx.root.path()), QStringList { QStringLiteral("study") });
    // The control folder still holds only what the fixture wrote.
    EXPECT_EQ(fx.Entries(fx.root.filePath(QStringLiteral("study"))),
        (QStringList { QStringLiteral("data"), QStringLiteral("SURVEY.MUR") }));
}

// The subfolder is a symbolic link to a folder outside the data folder; the writer refuses it with
// a Stop message and the outside folder stays empty.
TEST(ZaiReport, SubfolderLeadingOutIsRefusedAndNothingWritten)
{
    Fixture fx;
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), QDir(fx.strData).filePath(QStringLiteral("Reports"))));
    fx.report.m_strSubfolder = QStringLiteral("Reports");
    fx.pInt->WriteReportItem(&fx.report);
    EXPECT_TRUE(fx.Entries(outside.path()).isEmpty());
    ASSERT_EQ(fx.prompt.Log().size(), 1);
    EXPECT_TRUE(fx.prompt.Log()[0].text.startsWith(QStringLiteral("Unable to open report file: ")));
    EXPECT_EQ(fx.prompt.Log()[0].icon, platform::Icon::Stop);
}

// Answering Yes overwrites the existing file in place, and no file dialog is offered.
TEST(ZaiReport, ExistingFileYesReplacesIt)
{
    Fixture fx;
    const QString strPath = fx.Expected(fx.strData);
    ASSERT_TRUE(vektest::WriteFile(strPath, "old"));
    fx.prompt.Answer(platform::Button::Yes);
    fx.pInt->WriteReportItem(&fx.report);
    ASSERT_EQ(fx.prompt.Log().size(), 1);
    EXPECT_EQ(fx.prompt.Log()[0].text,
        QStringLiteral("File %1 already exists.  Do you want to replace it?").arg(strPath));
    EXPECT_EQ(fx.prompt.Log()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(fx.prompt.Log()[0].icon, platform::Icon::Warning);
    EXPECT_TRUE(reporttest::ReadAll(strPath).endsWith(kBodyEnd));
    EXPECT_TRUE(fx.host.reportDialogs.empty());
}

// On No the host's file dialog starts from the original path; the report goes to the chosen path
// and the old file keeps its contents.
TEST(ZaiReport, ExistingFileNoWritesWhereTheDialogSays)
{
    Fixture fx;
    const QString strPath = fx.Expected(fx.strData);
    ASSERT_TRUE(vektest::WriteFile(strPath, "old"));
    QTemporaryDir elsewhere;
    fx.host.strReportChoice = elsewhere.filePath(QStringLiteral("mine.rtf"));
    fx.prompt.Answer(platform::Button::No);
    fx.pInt->WriteReportItem(&fx.report);
    ASSERT_EQ(fx.host.reportDialogs.size(), 1u);
    EXPECT_EQ(fx.host.reportDialogs[0], strPath);
    EXPECT_EQ(reporttest::ReadAll(strPath), QByteArray("old"));
    EXPECT_TRUE(reporttest::ReadAll(fx.host.strReportChoice).endsWith(kBodyEnd));
}

// strReportChoice is empty, so ChooseReportFile returns false: nothing is written, the data folder
// holds only the old file, and the replace question is the only prompt.
TEST(ZaiReport, ExistingFileNoThenCancelWritesNothing)
{
    Fixture fx;
    const QString strPath = fx.Expected(fx.strData);
    ASSERT_TRUE(vektest::WriteFile(strPath, "old"));
    fx.prompt.Answer(platform::Button::No);
    fx.pInt->WriteReportItem(&fx.report);
    EXPECT_EQ(fx.host.reportDialogs.size(), 1u);
    EXPECT_EQ(reporttest::ReadAll(strPath), QByteArray("old"));
    EXPECT_EQ(fx.Entries(fx.strData), QStringList { QFileInfo(strPath).fileName() });
    EXPECT_EQ(fx.prompt.Log().size(), 1);
}

// A fresh fixture for each answer; the single logged prompt shows no replace question came first,
// and only Yes hands the path to the host to open.
TEST(ZaiReport, PromptToViewOpensOnYesOnly)
{
    for (platform::Button answer : { platform::Button::Yes, platform::Button::No }) {
        Fixture fx;
        fx.report.m_nPromptView = 1;
        fx.prompt.Answer(answer);
        fx.pInt->WriteReportItem(&fx.report);
        const QString strPath = fx.Expected(fx.strData);
        ASSERT_EQ(fx.prompt.Log().size(), 1);
        EXPECT_EQ(fx.prompt.Log()[0].text,
            QStringLiteral("Report file %1 has been generated.  Would you like to open the document now?")
                .arg(strPath));
        EXPECT_EQ(fx.prompt.Log()[0].buttons, platform::Buttons::YesNo);
        if (answer == platform::Button::Yes)
            EXPECT_EQ(fx.host.opened, std::vector<QString> { strPath });
        else
            EXPECT_TRUE(fx.host.opened.empty());
    }
}

// Opening fails because a file occupies the subfolder's name; only the error is shown, not as a
// question, and the view prompt never follows even with m_nPromptView set.
TEST(ZaiReport, FailureShowsTheMessageAndTheInterviewGoesOn)
{
    Fixture fx;
    // A file where the subfolder should be.
    ASSERT_TRUE(vektest::WriteFile(QDir(fx.strData).filePath(QStringLiteral("Reports")), "x"));
    fx.report.m_strSubfolder = QStringLiteral("Reports");
    fx.report.m_nPromptView = 1;
    fx.pInt->WriteReportItem(&fx.report);
    ASSERT_EQ(fx.prompt.Log().size(), 1);
    EXPECT_EQ(fx.prompt.Log()[0].text,
        QStringLiteral("Unable to open report file: %1")
            .arg(fx.Expected(QDir(fx.strData).filePath(QStringLiteral("Reports")))));
    EXPECT_FALSE(fx.prompt.Log()[0].question);
    EXPECT_TRUE(fx.host.opened.empty());
}

// The summary has a title line with the interview's identifier, then per variable the Q1 text
// padded before the name, a tab and the label, the value line, and the note in italics with its
// braces escaped.
TEST(ZaiReport, SummaryCarriesTitleAndComments)
{
    Fixture fx;
    const QString strPath = QDir(fx.strData).filePath(QStringLiteral("summary.RTF"));
    ASSERT_TRUE(fx.pInt->WriteSummaryReport(strPath));
    const QByteArray rtf = reporttest::ReadAll(strPath);
    EXPECT_TRUE(rtf.contains((QStringLiteral("\\f0\\fs24 Response Data for Interview: ")
        + fx.pInt->GetIdText() + QStringLiteral(" \\par"))
                                 .toLatin1()));
    EXPECT_TRUE(rtf.contains("{\\f0\\fs20 Q1          AGE\\tab\\f1\\fs20 Age\\par}\n"
                             "{\\f1\\fs20\\tab Value:  42\\par}\\par\n"
                             "{\\f1\\fs20\\i\\tab sure \\{really\\}\\i0\\par}\\par\n"))
        << rtf.toStdString();
    EXPECT_TRUE(fx.prompt.Log().isEmpty());
}

// The parent folder "missing" is not created for a summary, so opening fails, false is returned
// and a Stop message is shown.
TEST(ZaiReport, SummaryFailureShowsTheError)
{
    Fixture fx;
    const QString strPath = QDir(fx.strData).filePath(QStringLiteral("missing/summary.RTF"));
    EXPECT_FALSE(fx.pInt->WriteSummaryReport(strPath));
    ASSERT_EQ(fx.prompt.Log().size(), 1);
    EXPECT_TRUE(fx.prompt.Log()[0].text.startsWith(QStringLiteral("Unable to open report file: ")));
    EXPECT_EQ(fx.prompt.Log()[0].icon, platform::Icon::Stop);
}

// Site and subject identifiers holding dots and both separators still yield one file inside the
// data folder, named with no "..", and nothing appears above it.
TEST(ZaiReport, IdentifierTypedWithSeparatorsStaysInsideTheFolder)
{
    Fixture fx;
    fx.pInt->GetIntData().m_strSiteID = QStringLiteral("..");
    fx.pInt->GetIntData().m_strSubjectID = QStringLiteral("../../up/x\\y");
    fx.pInt->WriteReportItem(&fx.report);
    const QStringList entries = fx.Entries(fx.strData);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral("Visit "))) << entries[0].toStdString();
    EXPECT_FALSE(entries[0].contains(QStringLiteral("..")));
    EXPECT_TRUE(reporttest::ReadAll(QDir(fx.strData).filePath(entries[0])).endsWith(kBodyEnd));
    EXPECT_EQ(fx.Entries(fx.root.path()), QStringList { QStringLiteral("study") });
    EXPECT_EQ(fx.Entries(fx.root.filePath(QStringLiteral("study"))),
        (QStringList { QStringLiteral("data"), QStringLiteral("SURVEY.MUR") }));
}

// ---- through the interview loop ----

struct GenderReportCase
{
    const char* name;
    LONG lAnswer; // 1 man, 2 woman
    QStringList reports;
};

class ZaiReportGender : public ::testing::TestWithParam<GenderReportCase>
{
};

// Each report carries a flag naming the sex it is not for; the answer to SEX decides which flagged
// report the loop passes over.
TEST_P(ZaiReportGender, ReportNotForTheRespondentsSexIsPassedOver)
{
    const GenderReportCase& c = GetParam();
    QTemporaryDir dir;
    zaitest::ControlBuilder b;
    const int g = b.AddCoded(QStringLiteral("SEX"), { QStringLiteral("Male"), QStringLiteral("Female") });
    b.Var(g)->m_indexMale = 0;
    // SEX becomes the identifier extra whose answer GetGender is checked to follow, with code
    // index 0 as male.
    b.Dict().m_iIDExtra1 = g;
    b.AddQuestion(g);
    // Each report gets one font and a body filling variable 0, enough for the writer to produce a
    // file.
    const auto report = [](const QString& strPrefix, DWORD dwFlags) {
        auto p = std::make_unique<CZicReportItems>();
        CRichFontInfo f;
        f.SetName(QStringLiteral("Arial"));
        p->m_Fonts.Add(f);
        p->m_strPrefix = strPrefix;
        p->m_dwFlags = dwFlags;
        p->m_strBody = QStringLiteral("Sex: &[0]");
        return p;
    };
    b.AddReport(report(QStringLiteral("NotWomen"), ZIC_FLAG_NOT_WOMEN));
    b.AddReport(report(QStringLiteral("NotMen"), ZIC_FLAG_NOT_MEN));
    b.AddReport(report(QStringLiteral("All"), 0));
    const QString strControl = b.Write(dir.path());

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    zaitest::ScriptedHost host;
    zaitest::ManualClock clock;
    {
        CZaiInt zai(&host, clock.Make());
        ASSERT_TRUE(zai.OpenInterview(
            strControl, QStringLiteral(".MUR"), dir.filePath(QStringLiteral("DATA")), false));
        ASSERT_TRUE(zai.CreateScreen());
        // A single answer; the completed end code shows the loop needed no more steps.
        host.pScreen->steps = { zaitest::AnswerNumber(c.lAnswer) };
        zai.ProcessItems();
        EXPECT_EQ(zai.GetGender(), c.lAnswer == 2 ? ZAI_GENDER_WOMAN : ZAI_GENDER_MAN);
        EXPECT_EQ(zai.GetEndCode(), ZAI_END_COMPLETED);
    }
    // entryList sorts by name and section keeps the text before the first space, so the identifier
    // drops out and "All" sorts before "NotMen" or "NotWomen".
    QStringList reports = QDir(dir.path()).entryList({ QStringLiteral("*.RTF") }, QDir::Files);
    for (QString& s : reports)
        s = s.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(reports, c.reports);
}

// The case name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Table, ZaiReportGender,
    ::testing::Values(GenderReportCase { "Woman", 2, { QStringLiteral("All"), QStringLiteral("NotMen") } },
        GenderReportCase { "Man", 1, { QStringLiteral("All"), QStringLiteral("NotWomen") } }),
    [](const ::testing::TestParamInfo<GenderReportCase>& info) { return std::string(info.param.name); });

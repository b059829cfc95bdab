// Tests of the interview loop: opening, screen settings, each item kind's step, gender, pause, visits,
// saving, fatal errors and end codes, driven by a scripted screen.
#include "interview/engine/tests/ZaiRunSupport.h"

#include "common/VekEval.h"
#include "interview/engine/ArnDoc.h"
#include "platform/Profile.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zaitest;

namespace {

// Lets an expected list of item numbers be written inline for comparison with ShownIndices().
std::vector<UINT> Indices(std::initializer_list<UINT> list)
{
    return std::vector<UINT>(list);
}

// A step that stores a missing answer, as the screen does for an empty entry.
Step AnswerMissing()
{
    // Returns ZAI_NEXT so the loop moves forward after storing the missing answer.
    return [](const Shown&, CVekValue* pValue) {
        pValue->m_strDisp = QStringLiteral("[Empty]");
        pValue->m_wFlags = static_cast<WORD>(VAL_SET | VAL_MISSING);
        return ZAI_NEXT;
    };
}

// The message expected for fatal error n; the tests use 301 and 202.
QString FatalText(UINT n)
{
    return QStringLiteral("Terminating due to catastrophic error %1. Try rebuilding the control file.")
        .arg(n);
}

} // namespace

// ---- opening ----

TEST(ZaiLoop, OpenReadsSettingsMakesTheScreenAndPointsDatabaseLookupsAtTheControlFolder)
{
    // Opening must copy the settings into the screen setup and the current format: question space
    // 40 becomes the question area, and button shape 120 becomes the button width. The database
    // folder is cleared first, so the comparison below shows that Open set it to the control
    // folder.
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddQuestion(a);
    b.AddQuestion(a);
    b.Global().m_Interview.bReplaceWithSkipCode = 1;
    b.Global().m_Interview.bProbeFirstVisit = 1;
    b.Global().m_Interview.nQuestionSpace = 40;
    b.Global().m_Interview.nButtonShape = 120;
    InterviewRun run;
    VekEvalHooks::Instance().databaseFolder.clear();
    ASSERT_TRUE(run.Open(b));
    EXPECT_EQ(run.Zai().GetStatus(), ZAI_STATUS_OPEN);
    EXPECT_EQ(run.Zai().GetItemCount(), 2u);
    EXPECT_EQ(run.Screen().nItemCount, 2u);
    EXPECT_EQ(run.host.screenModes, std::vector<int>({ 3 }));
    EXPECT_EQ(run.Screen().Setup().settings.bReplaceWithSkipCode, 1);
    EXPECT_TRUE(run.Screen().Setup().strVoiceVendor.isEmpty());
    EXPECT_EQ(QFileInfo(VekEvalHooks::Instance().databaseFolder).canonicalFilePath(),
        QFileInfo(run.Folder()).canonicalFilePath());
    ASSERT_NE(run.Zai().GetCurrentFormat(), nullptr);
    EXPECT_EQ(run.Zai().GetCurrentFormat()->m_nQuestionArea, 40u);
    EXPECT_EQ(run.Zai().GetCurrentFormat()->m_nButtonWidth, 120u);
    EXPECT_EQ(run.Zai().GetFurthest(), 0);
    EXPECT_TRUE(QFileInfo::exists(run.DataBase() + QStringLiteral(".ARN")));
}

// The interview's fonts 1 to 4 come from table entries 0, 2, 1 and 3, which gives sizes 24, 28, 26
// and 30. The screen setup's fonts[1] is font 2, so it is 28.
TEST(ZaiLoop, FontsTakeTableEntriesZeroTwoOneThree)
{
    ControlBuilder b;
    b.AddQuestion(b.AddNumber(QStringLiteral("A")));
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // The builder's table holds sizes 24, 26, 28, 30.
    EXPECT_EQ(run.Zai().GetFont(1).m_lSize, 24);
    EXPECT_EQ(run.Zai().GetFont(2).m_lSize, 28);
    EXPECT_EQ(run.Zai().GetFont(3).m_lSize, 26);
    EXPECT_EQ(run.Zai().GetFont(4).m_lSize, 30);
    EXPECT_EQ(run.Screen().Setup().fonts[1].m_lSize, 28);
}

// With only entries 0 and 1 in the table, fonts 1 and 3 still come from it. Fonts 2 and 4 fall
// back to the default face at twice the question font size (11 gives 22) and twice the response
// font size (9 gives 18).
TEST(ZaiLoop, FontsMissingFromTheTableFallBackToMsSansSerifAtTwiceTheSize)
{
    ControlBuilder b;
    b.AddQuestion(b.AddNumber(QStringLiteral("A")));
    CRichFontTable two;
    two.Add(*b.Global().m_FontTable.GetAt(0));
    two.Add(*b.Global().m_FontTable.GetAt(1));
    b.Global().m_FontTable = two;
    b.Global().m_Interview.nQuestionFontSize = 11;
    b.Global().m_Interview.nResponseFontSize = 9;
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    EXPECT_EQ(run.Zai().GetFont(1).m_lSize, 24);
    EXPECT_EQ(run.Zai().GetFont(3).m_lSize, 26);
    EXPECT_EQ(run.Zai().GetFont(2).m_strName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(run.Zai().GetFont(2).m_lSize, 22);
    EXPECT_EQ(run.Zai().GetFont(4).m_strName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(run.Zai().GetFont(4).m_lSize, 18);
}

// The interview is made directly here, without InterviewRun::Open, and no file exists at that
// base. The last message names the .MUR path.
TEST(ZaiLoop, MissingControlFileIsReportedAndFails)
{
    InterviewRun run;
    ScriptedHost host;
    CZaiInt zai(&host, run.clock.Make());
    const QString base = run.Folder() + QStringLiteral("/NOPE");
    EXPECT_FALSE(zai.OpenInterview(base, QStringLiteral(".MUR"), base, false));
    ASSERT_FALSE(run.prompt.Log().isEmpty());
    EXPECT_EQ(run.prompt.Log().last().text,
        QStringLiteral("Cannot read the automated interview specifications in file %1.").arg(base + ".MUR"));
}

// The reserved text is set before writing so the packed record can be compared with the file.
TEST(ZaiLoop, UnreadableGlobalRecordShows301AndOpenFails)
{
    ControlBuilder b;
    b.AddQuestion(b.AddNumber(QStringLiteral("A")));
    b.Global().m_Interview.strReserved = QStringLiteral("RESERVED-MARKER-TEXT");
    InterviewRun run;
    const QString base = b.Write(run.Folder(), QStringLiteral("BAD"));
    // Damage the settings record's fields inside their intact block.
    QByteArray bytes = vektest::ReadFile(base + QStringLiteral(".MUR"));
    CBlock packed;
    ASSERT_TRUE(b.Global().PackData(&packed));
    const QByteArray record(
        reinterpret_cast<const char*>(packed.GetBuffer()), static_cast<qsizetype>(packed.GetDataLength()));
    // The first 64 bytes of the packed record locate it in the file; its first 24 bytes are then
    // overwritten, which leaves the surrounding block intact.
    const qsizetype at = bytes.indexOf(record.left(64));
    ASSERT_GE(at, 0);
    for (qsizetype i = at; i < at + 24; ++i)
        bytes[i] = '\xFF';
    ASSERT_TRUE(vektest::WriteFile(base + QStringLiteral(".MUR"), bytes));

    ScriptedHost host;
    CZaiInt zai(&host, run.clock.Make());
    EXPECT_FALSE(zai.OpenInterview(base, QStringLiteral(".MUR"), run.Folder() + QStringLiteral("/D"), false));
    EXPECT_TRUE(run.prompt.Texts().contains(FatalText(301)));
    // A failed open leaves the end code at 0 and no data document.
    EXPECT_EQ(zai.GetEndCode(), 0);
    EXPECT_EQ(zai.GetArnDoc(), nullptr);
}

// Each byte of the control file's trailer spoilt in turn: a file that does not
// read whole is refused with the message that names it, before any data file or
// notes log is made beside it; none is taken for a write error of the data file.
TEST(ZaiLoop, ADamagedTrailerIsRefusedBeforeTheDataFileIsMade)
{
    // The last four bytes hold a little-endian offset. Every byte from that offset plus 8 up to
    // eight bytes before the end is flipped in turn, and the control file is opened again.
    ControlBuilder b;
    b.AddQuestion(b.AddNumber(QStringLiteral("A")));
    b.AddQuestion(b.AddText(QStringLiteral("B")));
    b.AddQuestion(b.AddNumber(QStringLiteral("C"), 1, 5));
    InterviewRun run;
    const QString base = b.Write(run.Folder(), QStringLiteral("BAD"));
    const QString strControl = base + QStringLiteral(".MUR");
    const QByteArray good = vektest::ReadFile(strControl);
    ASSERT_GT(good.size(), 16);
    const DWORD dwTrailer = platform::le::Get32(good.constData(), static_cast<std::size_t>(good.size() - 4));
    const qsizetype nStart = static_cast<qsizetype>(dwTrailer) + 8;
    const qsizetype nEnd = good.size() - 8;
    ASSERT_LT(nStart, nEnd);
    const QString strData = run.Folder() + QStringLiteral("/D");
    const QString strNamed
        = QStringLiteral("Cannot read the automated interview specifications in file %1.").arg(strControl);
    int nRefusedByName = 0;
    for (qsizetype at = nStart; at < nEnd; ++at) {
        SCOPED_TRACE(testing::Message() << "byte " << at);
        QByteArray bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
        ASSERT_TRUE(vektest::WriteFile(strControl, bytes));
        run.prompt.Reset();
        bool bOpened = false;
        {
            ScriptedHost host;
            CZaiInt zai(&host, run.clock.Make());
            // The interview is in its own block, so it has closed before the folder is listed
            // below.
            bOpened = zai.OpenInterview(base, QStringLiteral(".MUR"), strData, false);
        }
        for (const QString& text : run.prompt.Texts())
            EXPECT_FALSE(text.startsWith(QStringLiteral("An error occured while trying to write")))
                << text.toStdString();
        // Some single-byte changes still open. Their data file and log are removed so the next
        // round starts from a folder holding only BAD.MUR.
        if (bOpened) {
            QFile::remove(strData + QStringLiteral(".ARN"));
            QFile::remove(strData + QStringLiteral(".LOG"));
            continue;
        }
        EXPECT_EQ(QDir(run.Folder()).entryList(QDir::Files), QStringList { QStringLiteral("BAD.MUR") });
        // A refusal counts only when the one message shown is the one naming the control file. At
        // least one flipped byte must give it.
        if (run.prompt.Texts() == QStringList { strNamed })
            ++nRefusedByName;
        for (const QString& name : QDir(run.Folder()).entryList(QDir::Files))
            if (name != QStringLiteral("BAD.MUR"))
                QFile::remove(run.Folder() + QLatin1Char('/') + name);
    }
    EXPECT_GT(nRefusedByName, 0);
}

// The probe position is read from the profile at open and written back at close. The first run,
// with no key, leaves "-1,-1". The second run overwrites the "0,0" written while it was open with
// the "12,-34" it read.
TEST(ZaiLoop, ProbePositionIsReadFromAndWrittenBackToTheProfile)
{
    ControlBuilder b;
    b.AddQuestion(b.AddNumber(QStringLiteral("A")));
    const QString section = QStringLiteral("CAPI Settings");
    const QString key = QStringLiteral("WindowPos");
    {
        platform::Profile::RemoveKey(section, key);
        InterviewRun run;
        ASSERT_TRUE(run.Open(b));
    }
    EXPECT_EQ(platform::Profile::GetString(section, key), QStringLiteral("-1,-1"));
    ASSERT_TRUE(platform::Profile::WriteString(section, key, QStringLiteral("12,-34")));
    {
        InterviewRun run;
        ASSERT_TRUE(run.Open(b));
        EXPECT_TRUE(platform::Profile::WriteString(section, key, QStringLiteral("0,0")));
    }
    EXPECT_EQ(platform::Profile::GetString(section, key), QStringLiteral("12,-34"));
}

// ---- questions, skips and status ----

TEST(ZaiLoop, FirstItemTrueSkipJumpsBeforeAnyScreenAndSkipsOnlyUnsetQuestions)
{
    // The skip at item 0 passes over A and C, marking both skipped with the "[Skipped]" display,
    // and shows D first. Because D is not the first item, the status is already running when it is
    // shown.
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    const int d = b.AddNumber(QStringLiteral("D"));
    b.AddSkip(3); // 0
    b.AddQuestion(a); // 1
    b.AddQuestion(c); // 2
    b.AddQuestion(d); // 3
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    int statusShown = -1;
    run.Screen().steps = { [&](const Shown& s, CVekValue* p) {
        statusShown = run.Zai().GetStatus();
        return AnswerNumber(5)(s, p);
    } };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 3 }));
    EXPECT_EQ(statusShown, ZAI_STATUS_RUNNING);
    for (int v : { a, c }) {
        EXPECT_TRUE(run.Value(v)->IsSkipped()) << v;
        EXPECT_EQ(run.Value(v)->m_strDisp, QStringLiteral("[Skipped]"));
    }
    EXPECT_EQ(run.Value(d)->m_lData, 5);
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    EXPECT_EQ(run.Zai().GetStatus(), ZAI_STATUS_FINISHED);
}

// Status is recorded at each screen: open on the first item, running on the second. The second
// step's ZAI_STOP ends the interview as stopped.
TEST(ZaiLoop, StatusStaysOpenOnTheFirstItemAndRunsPastIt)
{
    // The screen past the first item may be a question or an information
    // screen: either way the interview is running there, so that ending it
    // keeps the first answer rather than discarding an interview not begun.
    for (const UINT nSecond : { ZIC_KIND_QUESTION, ZIC_KIND_INFO }) {
        SCOPED_TRACE(nSecond == ZIC_KIND_QUESTION ? "question" : "information screen");
        ControlBuilder b;
        const int a = b.AddNumber(QStringLiteral("A"));
        b.AddQuestion(a);
        if (nSecond == ZIC_KIND_QUESTION)
            b.AddQuestion(a);
        else
            b.AddInfo(QStringLiteral("Thank you"));
        InterviewRun run;
        ASSERT_TRUE(run.Open(b));
        std::vector<int> status;
        const auto record = [&](int nResult) -> Step {
            return [&, nResult](const Shown& s, CVekValue* p) {
                status.push_back(run.Zai().GetStatus());
                return AnswerNumber(1, nResult)(s, p);
            };
        };
        run.Screen().steps = { record(ZAI_NEXT), record(ZAI_STOP) };
        run.Run();
        EXPECT_EQ(status, std::vector<int>({ ZAI_STATUS_OPEN, ZAI_STATUS_RUNNING }));
        EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_STOPPED);
    }
}

struct ReplaceCase
{
    const char* name;
    // With bViaEdit false the jump is a skip item, whose own record carries the replace flag.
    bool bViaEdit; // an edit item's jump uses the global option; a skip its record's
    // Turns replacing on, either in the skip record or in the global option.
    bool bReplace;
    // The first answer to A is stored as missing instead of 7.
    bool bMissing;
    // A's value ends up skipped when replacing is on, or when its answer was missing.
    bool bExpectSkipped;
};

class ZaiReplace : public testing::TestWithParam<ReplaceCase>
{
};

// A is asked at item 0 and again at item 2. The jump passes over items 2 and 3, so A's answer
// meets the replace rule. U is always marked skipped, and only items 0 and 4 are shown.
TEST_P(ZaiReplace, JumpOverAnAnsweredQuestion)
{
    const ReplaceCase& c = GetParam();
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int u = b.AddNumber(QStringLiteral("U"));
    const int z = b.AddNumber(QStringLiteral("Z"));
    b.AddQuestion(a); // 0
    if (c.bViaEdit) {
        auto p = std::make_unique<CZicEditItems>();
        p->m_nTarget = 3;
        p->m_Expr = VarEquals(QStringLiteral("A"), static_cast<UINT>(a), 99); // false: the target is taken
        b.AddEdit(std::move(p)); // 1
        b.Global().m_Interview.bReplaceWithSkipCode = c.bReplace ? 1 : 0;
    } else {
        b.AddSkip(3, CExpr(), c.bReplace ? 1 : 0); // 1
    }
    b.AddQuestion(a); // 2, passed over
    b.AddQuestion(u); // 3, passed over
    b.AddQuestion(z); // 4
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().steps = { c.bMissing ? AnswerMissing() : AnswerNumber(7), AnswerNumber(1) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 4 }));
    EXPECT_EQ(run.Value(a)->IsSkipped(), c.bExpectSkipped);
    if (!c.bExpectSkipped) {
        EXPECT_EQ(run.Value(a)->m_lData, 7);
    }
    EXPECT_TRUE(run.Value(u)->IsSkipped());
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
}

// An answer of 7 is kept unless replacing is on. A missing answer is replaced whether the option
// is on or off.
INSTANTIATE_TEST_SUITE_P(Table, ZaiReplace,
    testing::Values(ReplaceCase { "SkipKeeps", false, false, false, false },
        ReplaceCase { "SkipReplaces", false, true, false, true },
        ReplaceCase { "SkipReplacesMissing", false, false, true, true },
        ReplaceCase { "EditOptionOffKeeps", true, false, false, false },
        ReplaceCase { "EditOptionOnReplaces", true, true, false, true },
        ReplaceCase { "EditReplacesMissing", true, false, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- gender ----

struct GenderCase
{
    const char* name;
    // When false, the SEX variable is not named as the gender variable, so its answer sets no
    // gender.
    bool bGenderVariable;
    // SEX has Male at index 0, so answer 1 means a man and answer 2 a woman.
    LONG lAnswer;
    // The item numbers the screen must show, in order.
    std::vector<UINT> shown;
    int nGender;
};

class ZaiGender : public testing::TestWithParam<GenderCase>
{
};

// Once the gender variable's answer sets a gender, questions flagged for the other sex are passed
// over with no screen. For a woman the shown items are 0, 2 and 3, and W's flags stay 0.
TEST_P(ZaiGender, QuestionsNotAskedOfOneSexArePassedOverSilently)
{
    const GenderCase& c = GetParam();
    ControlBuilder b;
    const int g = b.AddCoded(QStringLiteral("SEX"), { QStringLiteral("Male"), QStringLiteral("Female") });
    b.Var(g)->m_indexMale = 0;
    const int w = b.AddNumber(QStringLiteral("W"));
    const int m = b.AddNumber(QStringLiteral("M"));
    const int e = b.AddNumber(QStringLiteral("E"));
    b.Dict().m_iIDExtra1 = c.bGenderVariable ? g : -1;
    b.AddQuestion(g);
    b.AddQuestion(w, QStringLiteral("Not women"), ZIC_FLAG_NOT_WOMEN);
    b.AddQuestion(m, QStringLiteral("Not men"), ZIC_FLAG_NOT_MEN);
    b.AddQuestion(e);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    EXPECT_EQ(run.Zai().GetGender(), ZAI_GENDER_UNKNOWN);
    run.Screen().steps = { AnswerNumber(c.lAnswer), AnswerNumber(3), AnswerNumber(3), AnswerNumber(3) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), c.shown);
    EXPECT_EQ(run.Zai().GetGender(), c.nGender);
    // A question passed over keeps its value as it was.
    if (c.nGender == ZAI_GENDER_WOMAN) {
        EXPECT_EQ(run.Value(w)->m_wFlags, 0);
    }
    if (c.nGender == ZAI_GENDER_MAN) {
        EXPECT_EQ(run.Value(m)->m_wFlags, 0);
    }
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
}

INSTANTIATE_TEST_SUITE_P(Table, ZaiGender,
    testing::Values(GenderCase { "Woman", true, 2, { 0, 2, 3 }, ZAI_GENDER_WOMAN },
        GenderCase { "Man", true, 1, { 0, 1, 3 }, ZAI_GENDER_MAN },
        GenderCase { "NotTheGenderVariable", false, 2, { 0, 1, 2, 3 }, ZAI_GENDER_UNKNOWN }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- information screens ----

struct InfoCase
{
    const char* name;
    int nResult;
    UINT nNext;
};

class ZaiInfoResult : public testing::TestWithParam<InfoCase>
{
};

// An information screen is shown marked as answered. A result of 1 moves on two items to item 2; a
// result of 0 moves one item, to item 1.
TEST_P(ZaiInfoResult, InformationScreenResultMoves)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddInfo(QStringLiteral("Welcome"));
    b.AddQuestion(a);
    b.AddQuestion(a);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().steps = { Result(GetParam().nResult), AnswerNumber(1), AnswerNumber(1) };
    run.Run();
    ASSERT_GE(run.Screen().shown.size(), 2u);
    EXPECT_EQ(run.Screen().shown[0].nKind, ZIC_KIND_INFO);
    EXPECT_EQ(run.Screen().shown[0].dwFlags & ZAI_FLAG_ANSWERED, ZAI_FLAG_ANSWERED);
    EXPECT_EQ(run.Screen().shown[1].nIndex, GetParam().nNext);
}

INSTANTIATE_TEST_SUITE_P(Table, ZaiInfoResult,
    testing::Values(InfoCase { "OneAdvancesTwo", 1, 2 }, InfoCase { "ZeroAdvancesOne", 0, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- pause, visits, saving ----

TEST(ZaiLoop, PauseWaitsBeforeAForwardScreenButNotAfterBack)
{
    // With a 500 ms pause, each forward result waits before the next screen. The clock starts at
    // 1000, so the second screen is at 1500. The back result (-1) shows item 0 at once at 1500,
    // and the last screen is at 2000. There are four results but only three later screens, so the
    // wait cursor ends three times.
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    b.Global().m_Interview.nPause = 500;
    b.AddQuestion(a);
    b.AddQuestion(c);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().clock = [&] { return run.clock.now; };
    run.Screen().steps = { AnswerNumber(1), Result(-1), AnswerNumber(2), AnswerNumber(3) };
    run.Run();
    const auto& shown = run.Screen().shown;
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 1, 0, 1 }));
    EXPECT_EQ(shown[0].tick, 1000u);
    EXPECT_EQ(shown[1].tick, 1500u); // waited 500 ms after the forward result
    EXPECT_EQ(shown[2].tick, 1500u); // back: at once
    EXPECT_EQ(shown[3].tick, 2000u);
    EXPECT_EQ(run.clock.waits, std::vector<std::uint64_t>({ 1500, 2000 }));
    // The wait cursor runs from each result to the next screen.
    EXPECT_EQ(run.host.nWaitBegun, 4);
    EXPECT_EQ(run.host.nWaitEnded, 3);
}

TEST(ZaiLoop, VisitsAndTimeOnScreenAccumulateAndLinksAreRecorded)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    b.AddQuestion(a);
    b.AddQuestion(c);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // Advances the shared clock by ms while the screen is up, then runs the given step.
    auto slow = [&](std::uint64_t ms, Step then) {
        return [&run, ms, then](const Shown& s, CVekValue* p) {
            run.clock.now += ms;
            return then(s, p);
        };
    };
    run.Screen().steps = { slow(250, AnswerNumber(1)), slow(40, Result(ZAI_BACK)), slow(100, AnswerNumber(2)),
        slow(5, AnswerNumber(3)) };
    run.Run();
    // Time is added per visit: A gets 250 + 100 = 350 over two visits and C gets 40 + 5 = 45. A
    // links forward to item 1 and C back to item 0.
    EXPECT_EQ(run.Value(a)->m_nHits, 2u);
    EXPECT_EQ(run.Value(a)->m_dwElapsed, 350u);
    EXPECT_EQ(run.Value(c)->m_nHits, 2u);
    EXPECT_EQ(run.Value(c)->m_dwElapsed, 45u);
    EXPECT_EQ(run.Value(a)->m_nNext, 1);
    EXPECT_EQ(run.Value(c)->m_nPrev, 0);
    EXPECT_EQ(run.Zai().GetFurthest(), 1);
}

TEST(ZaiLoop, EveryAnsweredQuestionIsSavedBeforeTheNextItem)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    b.AddQuestion(a);
    b.AddQuestion(c);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    const QString path = run.DataBase() + QStringLiteral(".ARN");
    qint64 sizeAtSecond = 0;
    QByteArray tail;
    // The file is read while the second screen is up, so its size and tail show what was saved
    // after the first answer.
    run.Screen().steps = { AnswerNumber(41), [&](const Shown& s, CVekValue* p) {
                              const QByteArray bytes = vektest::ReadFile(path);
                              sizeAtSecond = bytes.size();
                              tail = bytes.right(8);
                              return Result(ZAI_STOP)(s, p);
                          } };
    // Confirms the stop, so the interview ends as stopped.
    run.host.confirmAnswers = { true };
    run.Run();
    EXPECT_GT(sizeAtSecond, 0);
    // The crash tail points at the interview: the first answer survives a crash.
    EXPECT_EQ(tail.left(4), vektest::Hex("FA FA FA FA"));
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_STOPPED);
}

TEST(ZaiLoop, FailedSaveAbortsTheInterview)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddQuestion(a);
    b.AddQuestion(a);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().steps = { [&](const Shown& s, CVekValue* p) {
        // The record loses its file: the answer cannot be written.
        run.Zai().GetIntData().SetFile(nullptr);
        return AnswerNumber(1)(s, p);
    } };
    run.Run();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_ABORTED);
    EXPECT_EQ(run.Screen().shown.size(), 1u);
    EXPECT_EQ(run.Zai().GetArnDoc(), nullptr);
}

// ---- automatic values, unknown kinds, end codes ----

TEST(ZaiLoop, AutomaticValueDividingByZeroAsksAndYesCompletes)
{
    // The automatic value divides by zero, and a Yes to the warning question goes on. The
    // interview ends completed without showing item 2, and the status stays running.
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int n = b.AddNumber(QStringLiteral("N"));
    b.AddQuestion(a);
    b.AddAuto(n, 7, DivideByZero());
    b.AddQuestion(a);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.prompt.Answer(platform::Button::Yes);
    run.Screen().steps = { AnswerNumber(1), AnswerNumber(2) };
    run.Run();
    ASSERT_FALSE(run.prompt.Log().isEmpty());
    const auto& asked = run.prompt.Log().last();
    EXPECT_TRUE(asked.question);
    EXPECT_EQ(asked.icon, platform::Icon::Warning);
    EXPECT_TRUE(
        asked.text.startsWith(QStringLiteral("The following error has occurred in automatic variable N")))
        << asked.text.toStdString();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    EXPECT_EQ(run.Zai().GetStatus(), ZAI_STATUS_RUNNING);
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0 }));
}

TEST(ZaiLoop, UnknownItemKindIsFatal202AndTheAnswersStayInTheFile)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddQuestion(a);
    // Item kind 5 with sixteen zero bytes is not a kind the loop handles, so reaching it is fatal
    // 202 after A's answer was saved.
    b.AddRaw(5, QByteArray(16, '\0'));
    b.AddQuestion(a);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().steps = { AnswerNumber(42) };
    run.Run();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_ABORTED);
    EXPECT_TRUE(run.Texts().contains(FatalText(202)));
    EXPECT_EQ(run.Zai().GetArnDoc(), nullptr);

    // The interview is pending in the file: resuming brings the answer back.
    run.prompt.Reset();
    // Reopening with resume set reads back the pending interview with A's answer.
    ASSERT_TRUE(run.OpenAgain(true));
    ASSERT_NE(run.Value(a), nullptr);
    EXPECT_EQ(run.Value(a)->m_lData, 42);
}

TEST(ZaiLoop, EditOpeningADocumentWaitsForTheReturnAndReportsARefusalOnce)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    // Both edits are always true and open a document. The first path leads out of the control
    // folder and must be refused with one message; the second exists inside it.
    for (const char* path : { "../outside.txt", "inside.txt" }) {
        auto p = std::make_unique<CZicEditItems>();
        p->m_nTarget = 1;
        p->m_Expr = AlwaysTrue();
        p->m_dwFlags = ZIC_EDIT_OPEN_DOC;
        p->m_strPath = QString::fromLatin1(path);
        b.AddEdit(std::move(p));
    }
    b.AddQuestion(a);
    InterviewRun run;
    ASSERT_TRUE(vektest::WriteFile(run.Folder() + QStringLiteral("/inside.txt"), QByteArray("notes")));
    ASSERT_TRUE(run.Open(b));
    // The first modal loop is the wait for the person to come back from the document.
    run.Screen().steps = { Result(ZAI_NEXT), AnswerNumber(5) };
    run.Run();
    int nRefused = 0;
    for (const QString& text : run.Texts())
        nRefused += text.startsWith(QStringLiteral("Unable to open")) ? 1 : 0;
    EXPECT_EQ(nRefused, 1);
    ASSERT_EQ(run.host.opened.size(), 1u);
    EXPECT_TRUE(run.host.opened[0].endsWith(QStringLiteral("/inside.txt")));
    // Only the document that opened gave a wait; the refused one gave none.
    EXPECT_EQ(run.Screen().nDocumentWaits, 1);
    EXPECT_EQ(run.Value(a)->m_lData, 5);
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
}

TEST(ZaiLoop, CompletionEndsWith31233)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddQuestion(a);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().steps = { AnswerNumber(3) };
    run.Run();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    EXPECT_EQ(run.Zai().GetStatus(), ZAI_STATUS_FINISHED);
    // The single scripted step was enough, with no screen past the end of the list.
    EXPECT_EQ(run.Screen().nOverrun, 0);
}

struct EndCase
{
    const char* name;
    int nResult;
    int nEndCode;
};

class ZaiEndCode : public testing::TestWithParam<EndCase>
{
};

// The first end result is declined, so item 0 is shown again. The second is confirmed and gives
// the case's end code. Each end request closes the keyboard, and the declined one clears once for
// the reopened screen.
TEST_P(ZaiEndCode, DeclinedStaysConfirmedEnds)
{
    const EndCase& c = GetParam();
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddQuestion(a);
    b.AddQuestion(a);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.host.confirmAnswers = { false, true };
    run.Screen().steps = { Result(c.nResult), Result(c.nResult) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 0 }));
    EXPECT_EQ(run.host.nConfirmAsked, 2);
    EXPECT_EQ(run.Zai().GetEndCode(), c.nEndCode);
    EXPECT_EQ(run.Screen().nKeyboardClosed, 2);
    EXPECT_EQ(run.Screen().nReopenCleared, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ZaiEndCode,
    testing::Values(EndCase { "Stop", ZAI_STOP, ZAI_END_STOPPED },
        EndCase { "NewInterview", ZAI_NEW_INTERVIEW, ZAI_END_NEW },
        EndCase { "Quit", ZAI_QUIT, ZAI_END_ABORTED }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- fills in spoken texts ----

// A self-interview's screen shows its item texts without their own speech tags, and fills as they were typed,
// signs and all; the voice gets the tags, with the fills escaped so that only the item's own tags are tags.
TEST(ZaiLoop, ASpokenSelfInterviewShowsItsTextsWithoutTheirTagsAndTheirFillsAsTyped)
{
    // iMode 4 is the self-interview and bSpeech switches the spoken fallback. bSpoken says whether
    // spoken texts are expected, which is only when both hold.
    struct Row
    {
        int iMode;
        int bSpeech;
        bool bSpoken;
    };
    for (const Row row : { Row { 4, 1, true }, Row { 4, 0, false }, Row { 3, 1, false } }) {
        // The trace shows mode and speech as one number, for example 41.
        SCOPED_TRACE(row.iMode * 10 + row.bSpeech);
        const bool bSelf = row.iMode == 4;
        ControlBuilder b;
        const int name = b.AddText(QStringLiteral("NAME"));
        const int a = b.AddNumber(QStringLiteral("A"));
        const int c = b.AddNumber(QStringLiteral("C"));
        // The fill refers to NAME by its variable number, so its answer appears in the later
        // texts.
        const QString strFill = QStringLiteral("&[%1]").arg(name);
        b.AddQuestion(name, QStringLiteral("Name?"), 0, ZIC_RESP_TEXT);
        b.AddQuestion(a, QStringLiteral("<emph>Hi</emph> ") + strFill);
        b.AddQuestion(c, QStringLiteral("Rate [:rate 150]it <prosody volume=\"silent\">{C}</prosody>"));
        b.AddInfo(QStringLiteral("Bye ") + strFill);
        auto pEdit = std::make_unique<CZicEditItems>();
        pEdit->m_nTarget = 1;
        pEdit->m_Expr = AlwaysTrue();
        pEdit->m_strMessage = QStringLiteral("Check <emph>it</emph> ") + strFill;
        b.AddEdit(std::move(pEdit));
        b.Global().m_Interview.iMode = row.iMode;
        b.Global().m_Interview.bSpeechFallback = row.bSpeech;
        InterviewRun run;
        ASSERT_TRUE(run.Open(b));
        // The typed name holds a tag and an ampersand. The last step answers the information
        // screen, which ends the run after four screens.
        run.Screen().steps = { AnswerText(QStringLiteral("<emph>x</emph> & y")), AnswerNumber(1), AnswerNumber(2),
            Result(ZAI_RECORDED_NEXT) };
        run.Run();
        const std::vector<Shown>& shown = run.Screen().shown;
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_TRUE(shown[0].strSpoken.isEmpty()) << "no tag and no fill, nothing to tell apart";
        // In a self-interview the item's own tags are removed from what is shown, but the fill
        // appears as typed, tag included. Other modes show the item's text unchanged.
        EXPECT_EQ(shown[1].strText,
            bSelf ? QStringLiteral("Hi <emph>x</emph> & y") : QStringLiteral("<emph>Hi</emph> <emph>x</emph> & y"));
        EXPECT_EQ(shown[2].strText,
            bSelf ? QStringLiteral("Rate it {C}")
                  : QStringLiteral("Rate [:rate 150]it <prosody volume=\"silent\">{C}</prosody>"));
        EXPECT_EQ(shown[3].strText, QStringLiteral("Bye <emph>x</emph> & y"));
        // The spoken text keeps the item's tags but escapes the fill's <, > and &, so only the
        // item's own tags act as tags.
        EXPECT_EQ(shown[1].strSpoken,
            row.bSpoken ? QStringLiteral("<emph>Hi</emph> &lt;emph&gt;x&lt;/emph&gt; &amp; y") : QString());
        EXPECT_EQ(shown[2].strSpoken,
            row.bSpoken ? QStringLiteral("Rate [:rate 150]it <prosody volume=\"silent\">{C}</prosody>") : QString());
        EXPECT_EQ(shown[3].strSpoken,
            row.bSpoken ? QStringLiteral("Bye &lt;emph&gt;x&lt;/emph&gt; &amp; y") : QString());
        // The edit message is shown once. A self-interview removes its own tag the same way and
        // leaves the fill as typed.
        ASSERT_EQ(run.host.messages.size(), 1u);
        EXPECT_EQ(run.host.messages[0].strText,
            bSelf ? QStringLiteral("Check it <emph>x</emph> & y")
                  : QStringLiteral("Check <emph>it</emph> <emph>x</emph> & y"));
    }
}

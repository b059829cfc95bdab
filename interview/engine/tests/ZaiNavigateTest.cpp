// Tests of interview navigation: results, forward jumps, the way back through display formats, bad jump
// distances, loops over silent items, fatal errors and end codes.
#include "interview/engine/tests/ZaiRunSupport.h"

#include "interview/engine/ArnDoc.h"

#include <QFileInfo>

using namespace zaitest;

namespace {

// Wraps a brace list as a vector so it compares directly with what ShownIndices() returns.
std::vector<UINT> Indices(std::initializer_list<UINT> list)
{
    return std::vector<UINT>(list);
}

// Builds the exact fatal message for error number n, so tests can match the one text shown to the
// host.
QString FatalText(UINT n)
{
    return QStringLiteral("Terminating due to catastrophic error %1. Try rebuilding the control file.")
        .arg(n);
}

// Builds an edit item that jumps by nTarget items when its expression holds; dwFlags passes
// through unchanged, and the message test below shows flag 0x1 reaching the host message's
// dwFlags.
std::unique_ptr<CZicEditItems> Edit(int nTarget, const CExpr& expr, DWORD dwFlags = 0)
{
    auto p = std::make_unique<CZicEditItems>();
    p->m_nTarget = nTarget;
    p->m_Expr = expr;
    p->m_dwFlags = dwFlags;
    return p;
}

// A format item that changes the two sizes.
std::unique_ptr<CZicFormatItems> SizesFormat(UINT nArea, UINT nWidth)
{
    auto p = std::make_unique<CZicFormatItems>();
    p->m_nFormats = { 0, 1, 0 };
    // The tests read nArea back as GetCurrentFormat()->m_nQuestionArea, and the pair (nArea,
    // nWidth) as the latest entry in Screen().sizes.
    p->m_nLayouts = { nArea, nWidth };
    return p;
}

} // namespace

// Item 1 skips 2, landing on 3, so back from 3 follows the recorded previous item (0) rather than
// stepping to the jumped-over 2.
TEST(ZaiNavigate, BackAfterASkipReturnsToTheRecordedPreviousItem)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    const int d = b.AddNumber(QStringLiteral("D"));
    b.AddQuestion(a); // 0
    b.AddSkip(2); // 1
    b.AddQuestion(c); // 2, jumped over
    b.AddQuestion(d); // 3
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // Steps: answer 1 at item 0, back at 3, answer 2 at 0 (the skip runs again, to 3), answer 3 at
    // 3.
    run.Screen().steps = { AnswerNumber(1), Result(ZAI_BACK), AnswerNumber(2), AnswerNumber(3) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 3, 0, 3 }));
    // The second pass through the skip records 0 again as D's previous item.
    EXPECT_EQ(run.Value(d)->m_nPrev, 0);
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
}

// Same control as the back test; here the second visit to 0 leaves by recorded next instead of a
// new answer.
TEST(ZaiNavigate, RecordedNextRetracesThePathTaken)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    const int d = b.AddNumber(QStringLiteral("D"));
    b.AddQuestion(a); // 0
    b.AddSkip(2); // 1
    b.AddQuestion(c); // 2
    b.AddQuestion(d); // 3
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // 0 -> 3, back to 0, then "recorded next" from 0 lands where the path went.
    run.Screen().steps = { AnswerNumber(1), Result(ZAI_BACK), Result(ZAI_RECORDED_NEXT), AnswerNumber(3) };
    run.Run();
    // Recorded next from 0 lands on 3 again without re-running item 1 as a choice.
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 3, 0, 3 }));
}

TEST(ZaiNavigate, BackOverAFormatRestoresTheEarlierFormat)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    // These global values are the starting sizes that the format at item 1 replaces and that back
    // must bring back.
    b.Global().m_Interview.nQuestionSpace = 50;
    b.Global().m_Interview.nButtonShape = 100;
    b.AddQuestion(a); // 0
    b.AddFormat(SizesFormat(70, 140)); // 1
    b.AddQuestion(c); // 2
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    UINT areaAtSecond = 0;
    run.Screen().steps = { AnswerNumber(1),
        [&](const Shown& s, CVekValue* p) {
            areaAtSecond = run.Zai().GetCurrentFormat()->m_nQuestionArea;
            return Result(ZAI_BACK)(s, p);
        },
        Result(ZAI_STOP) };
    run.Run();
    EXPECT_EQ(areaAtSecond, 70u);
    // Shown: 0, then 2 under the new format, then back to 0 where the stop is issued.
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 2, 0 }));
    ASSERT_FALSE(run.Screen().sizes.empty());
    // The last size change the screen saw is the global pair, 50 and 100, restored on the way
    // back.
    EXPECT_EQ(run.Screen().sizes.back(), std::make_pair(50u, 100u));
    EXPECT_EQ(run.Zai().GetCurrentFormat()->m_nQuestionArea, 50u);
    // Undoing the only format leaves no saved format behind.
    EXPECT_TRUE(run.Zai().GetFormatStack().IsEmpty());
}

TEST(ZaiNavigate, BackByCountRestoresFormatsAndResetsTheFurthestQuestion)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    b.Global().m_Interview.nQuestionSpace = 50;
    b.Global().m_Interview.nButtonShape = 100;
    b.AddQuestion(a); // 0
    b.AddFormat(SizesFormat(70, 140)); // 1
    b.AddQuestion(c); // 2
    b.AddInfo(QStringLiteral("End")); // 3
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    int furthestBefore = -1;
    int furthestAfter = -1;
    // Answers go to items 0 and 2; the third step runs on the information screen at 3 and moves
    // back 3 by returning -3.
    run.Screen().steps = { AnswerNumber(1), AnswerNumber(2),
        [&](const Shown& s, CVekValue* p) {
            furthestBefore = run.Zai().GetFurthest();
            return Result(-3)(s, p);
        },
        [&](const Shown& s, CVekValue* p) {
            furthestAfter = run.Zai().GetFurthest();
            return Result(ZAI_STOP)(s, p);
        } };
    run.Run();
    // Back 3 from the information screen (and its one step on) lands on 1, the
    // format, which the loop applies again before question 2.
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 2, 3, 2 }));
    // Before the move the furthest question reached is item 2.
    EXPECT_EQ(furthestBefore, 2);
    // Reset to the first question at or after the position moved back to.
    EXPECT_EQ(furthestAfter, 0);
    // The first and third entries are the format's pair; only the middle one, the restore, is
    // checked here.
    EXPECT_EQ(run.Screen().sizes.size(), 3u); // applied, restored, applied again
    EXPECT_EQ(run.Screen().sizes[1], std::make_pair(50u, 100u));
}

TEST(ZaiNavigate, BackByCountFromAnInformationScreenResetsTheFurthestQuestion)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddQuestion(a); // 0
    b.AddQuestion(a); // 1
    b.AddInfo(QStringLiteral("End")); // 2
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    int furthest = -1;
    // A negative result is a move back by that many items; from the information screen at 2, 2 - 3
    // would fall before the start.
    run.Screen().steps = { AnswerNumber(1), AnswerNumber(2), Result(-3), [&](const Shown& s, CVekValue* p) {
                              furthest = run.Zai().GetFurthest();
                              return Result(ZAI_STOP)(s, p);
                          } };
    run.Run();
    // Back 3 stops at the first item; the information screen's step on follows.
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 1, 2, 1 }));
    // The furthest question is reset to 0, not left at 1, even though item 1 is shown next.
    EXPECT_EQ(furthest, 0);
}

TEST(ZaiNavigate, LoopBackEditReturnsBeforeTheFormat)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.Global().m_Interview.nQuestionSpace = 50;
    b.AddQuestion(a); // 0
    b.AddFormat(SizesFormat(70, 140)); // 1
    // Target 1 with the loop-back flag, firing when A equals 1; the expected path shows it returns
    // to question 0 rather than moving on one item.
    b.AddEdit(Edit(1, VarEquals(QStringLiteral("A"), static_cast<UINT>(a), 1), ZIC_EDIT_LOOP_BACK)); // 2
    b.AddQuestion(a); // 3
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // A = 1 loops back to the question before the format; A = 2 passes.
    run.Screen().steps = { AnswerNumber(1), AnswerNumber(2), AnswerNumber(2) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 0, 3 }));
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
}

TEST(ZaiNavigate, EditMessageIsShownWithTitleFlagsAndBackground)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    // The background of colour entry 6 is what the host receives as the message's background.
    b.Global().m_Colors[6].m_crBackground = 0x00123456;
    b.AddQuestion(a);
    // Both edits always fire with target 1, so each shows its message once and moves on to the
    // next item.
    auto edit = Edit(1, AlwaysTrue(), 0x1);
    edit->m_strMessage = QStringLiteral("Please check");
    edit->m_strTitle = QStringLiteral("Check");
    b.AddEdit(std::move(edit));
    auto untitled = Edit(1, AlwaysTrue());
    untitled->m_strMessage = QStringLiteral("Again");
    b.AddEdit(std::move(untitled));
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().steps = { AnswerNumber(1) };
    run.Run();
    ASSERT_EQ(run.host.messages.size(), 2u);
    EXPECT_EQ(run.host.messages[0].strText, QStringLiteral("Please check"));
    // The titled edit's flag 0x1 reaches the host unchanged.
    EXPECT_EQ(run.host.messages[0].dwFlags, 0x1u);
    EXPECT_EQ(run.host.messages[0].crBack, 0x00123456u);
    EXPECT_EQ(run.host.nBeeps, 1); // only the untitled one beeps
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
}

// ---- distances that name no item ----

struct DistanceCase
{
    // Test name used for the instantiated case.
    const char* name;
    // True builds an always-true edit as item 0, false builds a skip.
    bool bEdit;
    // Jump distance given to item 0; none of the table's values moves forward past the next item.
    int nTarget;
};

class ZaiZeroDistance : public testing::TestWithParam<DistanceCase>
{
};

TEST_P(ZaiZeroDistance, MeansTheNextItem)
{
    const DistanceCase& c = GetParam();
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int d = b.AddNumber(QStringLiteral("D"));
    if (c.bEdit)
        b.AddEdit(Edit(c.nTarget, AlwaysTrue())); // 0
    else
        b.AddSkip(c.nTarget); // 0, always jumps
    b.AddQuestion(a); // 1
    b.AddQuestion(d); // 2
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().steps = { AnswerNumber(1), AnswerNumber(2) };
    run.Run();
    // Whichever item 0 is, the interview goes straight on to item 1, as if the distance were 1.
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 1, 2 }));
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    // No text is shown, so a zero or negative distance here is not treated as an error.
    EXPECT_TRUE(run.Texts().isEmpty());
}

// Covers a zero skip, a negative skip and a zero edit; a negative edit distance is tested
// separately below.
INSTANTIATE_TEST_SUITE_P(Table, ZaiZeroDistance,
    testing::Values(DistanceCase { "SkipZero", false, 0 }, DistanceCase { "SkipNegative", false, -2 },
        DistanceCase { "EditZero", true, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZaiNavigate, BackwardEditPastTheStartStopsAtTheFirstItem)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    b.AddQuestion(a); // 0
    b.AddQuestion(c); // 1
    // Fires when C equals 1 and jumps 9 back from item 2, which would be 2 - 9 = -7; the expected
    // path shows it stops at item 0.
    b.AddEdit(Edit(-9, VarEquals(QStringLiteral("C"), static_cast<UINT>(c), 1))); // 2
    b.AddQuestion(a); // 3
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // Trace: A=1, C=1 (edit fires, back to 0), A=1, C=2 (edit passes), then 5 at item 3.
    run.Screen().steps
        = { AnswerNumber(1), AnswerNumber(1), AnswerNumber(1), AnswerNumber(2), AnswerNumber(5) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 1, 0, 1, 3 }));
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
}

TEST(ZaiNavigate, BackwardJumpOverItemsThatShowNothingDoesNotLoopForever)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddQuestion(a); // 0
    b.AddSkip(0); // 1: shows nothing
    // The skip at 1 with distance 0 moves to 2 and the edit sends it back to 1, so no screen is
    // ever reached.
    b.AddEdit(Edit(-1, AlwaysTrue())); // 2: back to 1, for ever
    b.AddQuestion(a); // 3
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().steps = { AnswerNumber(1) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0 }));
    // The cycle is caught and ends the interview as aborted with error 104 instead of running
    // without end.
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_ABORTED);
    EXPECT_TRUE(run.Texts().contains(FatalText(104)));
    // After the abort the current index still lies between 0 and the item count.
    EXPECT_GE(run.Zai().GetCurrentIndex(), 0);
    EXPECT_LE(run.Zai().GetCurrentIndex(), static_cast<int>(run.Zai().GetItemCount()));
}

// ---- information screens ----

TEST(ZaiNavigate, DeclinedStopOnAnInformationScreenKeepsTheScreen)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddInfo(QStringLiteral("Hello"));
    b.AddQuestion(a);
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // The only confirmation answer, false, turns down the stop asked for on the first screen.
    run.host.confirmAnswers = { false };
    run.Screen().steps = { Result(ZAI_STOP), Result(ZAI_RECORDED_NEXT), AnswerNumber(1) };
    run.Run();
    // Item 0 is shown again after the refused stop; recorded next then moves on to the question.
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 0, 1 }));
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
}

TEST(ZaiNavigate, BackOnAnInformationScreenWithoutAPreviousItemStepsBackOne)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddInfo(QStringLiteral("One")); // 0
    b.AddInfo(QStringLiteral("Two")); // 1
    b.AddQuestion(a); // 2
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // Trace: next from 0 to 1, back from 1 to 0, back at 0 stays on 0, next to 1, next to 2, then
    // answer.
    run.Screen().steps = { Result(ZAI_RECORDED_NEXT), Result(ZAI_BACK), Result(ZAI_BACK),
        Result(ZAI_RECORDED_NEXT), Result(ZAI_RECORDED_NEXT), AnswerNumber(1) };
    run.Run();
    // Back from the first screen has nowhere to go and stays.
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 1, 0, 0, 1, 2 }));
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
}

TEST(ZaiNavigate, BackOnAnInformationScreenGoesToThePreviousQuestion)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddQuestion(a); // 0
    b.AddSkip(2); // 1
    b.AddInfo(QStringLiteral("Skipped over")); // 2
    b.AddInfo(QStringLiteral("Thanks")); // 3
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // Trace: answer at 0 (the skip jumps to 3), back at 3, answer 1 at 0 (jump to 3 again),
    // recorded next ends.
    run.Screen().steps = { AnswerNumber(1), Result(ZAI_BACK), AnswerNumber(1), Result(ZAI_RECORDED_NEXT) };
    run.Run();
    // Back from information screen 3 returns to question 0, not to the jumped-over screen 2.
    EXPECT_EQ(run.Screen().ShownIndices(), Indices({ 0, 3, 0, 3 }));
}

// ---- fatal errors ----

TEST(ZaiNavigate, JumpOverAnUnreadableQuestionIsFatal109)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddSkip(2); // 0
    // A question record whose bytes do not read as a question, placed where the skip passes over
    // it.
    b.AddRaw(ZIC_KIND_QUESTION, QByteArray(12, '\x7F')); // 1
    b.AddQuestion(a); // 2
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Run();
    // The jump fails before any screen, and the only text shown is error 109, not the 101 a direct
    // read of a question gives.
    EXPECT_TRUE(run.Screen().shown.empty());
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_ABORTED);
    EXPECT_EQ(run.Texts(), QStringList({ FatalText(109) }));
}

struct FatalCase
{
    const char* name;
    // Kind given to the unreadable record added after the question.
    UINT nKind;
    // Error number expected in the fatal text for that kind.
    UINT nError;
};

class ZaiFatal : public testing::TestWithParam<FatalCase>
{
};

TEST_P(ZaiFatal, UnreadableRecordEndsTheInterviewWithItsNumber)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    b.AddQuestion(a);
    // Appended after one good question, so the bad record is reached only after the first answer.
    b.AddRaw(GetParam().nKind, QByteArray(12, '\x7F'));
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    run.Screen().steps = { AnswerNumber(1) };
    run.Run();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_ABORTED);
    EXPECT_TRUE(run.Texts().contains(FatalText(GetParam().nError)));
    // The fatal error closes the data document.
    EXPECT_EQ(run.Zai().GetArnDoc(), nullptr);
    // What was written stays in the file.
    EXPECT_GT(QFileInfo(run.DataBase() + QStringLiteral(".ARN")).size(), 0);
}

// The Auto case reports 201 and the unknown kind number 6 reports 202; the other kinds report
// their own 1xx numbers.
INSTANTIATE_TEST_SUITE_P(Table, ZaiFatal,
    testing::Values(FatalCase { "Question", ZIC_KIND_QUESTION, 101 },
        FatalCase { "Info", ZIC_KIND_INFO, 102 }, FatalCase { "Skip", ZIC_KIND_SKIP, 103 },
        FatalCase { "Edit", ZIC_KIND_EDIT, 104 }, FatalCase { "Report", ZIC_KIND_REPORT, 111 },
        FatalCase { "Format", ZIC_KIND_FORMAT, 112 }, FatalCase { "Auto", ZIC_KIND_AUTO, 201 },
        FatalCase { "UnknownKind", 6, 202 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZaiNavigate, AbortInterviewClosesTheDataKeepingItAndSetsTheEndCode)
{
    ControlBuilder b;
    b.AddQuestion(b.AddNumber(QStringLiteral("A")));
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // Called straight after Open, with no screen run.
    run.Zai().AbortInterview();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_ABORTED);
    EXPECT_EQ(run.Zai().GetArnDoc(), nullptr);
    // The abort closes the data but keeps its .ARN file on disk.
    EXPECT_TRUE(QFileInfo::exists(run.DataBase() + QStringLiteral(".ARN")));
}

// ---- the resume host ----

TEST(ZaiNavigate, ResumeHostReportsAndReopensTheDataFile)
{
    ControlBuilder b;
    b.AddQuestion(b.AddNumber(QStringLiteral("A")));
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    const QString path = run.DataBase() + QStringLiteral(".ARN");
    // The data path is the run's data base name with .ARN added, compared as absolute paths.
    EXPECT_EQ(QFileInfo(run.Zai().GetDataPath()).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
    // True only for the open that made the file; the reopen below reports false.
    EXPECT_TRUE(run.Zai().IsDataFileCreatedNow());
    run.Zai().CloseDataDoc();
    EXPECT_EQ(run.Zai().GetArnDoc(), nullptr);
    ASSERT_TRUE(run.Zai().OpenDataDoc(path));
    ASSERT_NE(run.Zai().GetArnDoc(), nullptr);
    EXPECT_FALSE(run.Zai().IsDataFileCreatedNow());
    // Only sets the resumed-from name; the test checks the flag, not the file.
    run.Zai().SetResumedFromEncrypted(QStringLiteral("study 1_2_2024 10_00_00.ENK"));
    EXPECT_TRUE(run.Zai().IsResumedFromEncrypted());
}

// ---- resuming ----

TEST(ZaiNavigate, ResumedInterviewReplaysFormatsAndGoesOnWhereItStopped)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    const int d = b.AddNumber(QStringLiteral("D"));
    b.Global().m_Interview.nQuestionSpace = 50;
    b.Global().m_Interview.nButtonShape = 100;
    b.AddQuestion(a); // 0
    b.AddFormat(SizesFormat(70, 140)); // 1
    b.AddQuestion(c); // 2
    b.AddQuestion(d); // 3
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // Answers to 0 and 2, then the interviewer stops on question 3; the
    // interview stays pending in the file.
    run.Screen().steps = { AnswerNumber(1), AnswerNumber(2), Result(ZAI_STOP) };
    run.host.confirmAnswers = { true };
    run.Run();
    ASSERT_EQ(run.Zai().GetEndCode(), ZAI_END_STOPPED);

    // Reopening with true resumes the pending interview from the file.
    ASSERT_TRUE(run.OpenAgain(true));
    const UINT nStart = run.Zai().GetArnDoc()->GetStartItem();
    // Resumption starts at or after question 2, past the answers already saved.
    EXPECT_GE(nStart, 2u);
    EXPECT_EQ(run.Zai().GetCurrentFormat()->m_nQuestionArea, 70u);
    // Replaying the format at item 1 while resuming leaves its one saved entry and its sizes in
    // force.
    EXPECT_EQ(run.Zai().GetFormatStack().GetCount(), 1);
    ASSERT_FALSE(run.Screen().sizes.empty());
    EXPECT_EQ(run.Screen().sizes.back(), std::make_pair(70u, 140u));
    run.Screen().steps = { AnswerNumber(3), AnswerNumber(4) };
    run.Run();
    ASSERT_FALSE(run.Screen().shown.empty());
    // The first screen after resuming is the start item the data file reported.
    EXPECT_EQ(run.Screen().shown.front().nIndex, nStart);
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    EXPECT_EQ(run.Zai().GetStatus(), ZAI_STATUS_FINISHED);
    // Answers given before the stop survive the resume.
    EXPECT_EQ(run.Value(a)->m_lData, 1);
    EXPECT_EQ(run.Value(c)->m_lData, 2);
}

// A resumed interview whose first item shows no question yet: Back on an
// information screen, and a loop-back edit, go to the question answered last
// before the interruption, not past the end.
struct ResumeBackCase
{
    const char* name;
    // The two layouts put different item kinds at index 1, the item the resume starts on.
    bool bLoopBackEdit; // else an information screen follows the first question
    // Item indices expected on screen after the resume, compared with ShownIndices().
    std::vector<UINT> shownAfterResume;
};

// Lets gtest print a case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const ResumeBackCase& c)
{
    return os << c.name;
}

class ZaiResumeBack : public testing::TestWithParam<ResumeBackCase>
{
};

TEST_P(ZaiResumeBack, GoesToTheQuestionAnsweredBeforeTheInterruption)
{
    ControlBuilder b;
    const int a = b.AddNumber(QStringLiteral("A"));
    const int c = b.AddNumber(QStringLiteral("C"));
    b.AddQuestion(a); // 0
    if (GetParam().bLoopBackEdit)
        b.AddEdit(Edit(1, VarEquals(QStringLiteral("A"), static_cast<UINT>(a), 1), ZIC_EDIT_LOOP_BACK)); // 1
    else
        b.AddInfo(QStringLiteral("Between")); // 1
    b.AddQuestion(c); // 2
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // The first answer is saved; the interviewer stops on the next screen and
    // the interview stays pending, as after a crash.
    run.Screen().steps = { AnswerNumber(1), Result(ZAI_STOP) };
    run.host.confirmAnswers = { true };
    run.Run();
    ASSERT_EQ(run.Zai().GetEndCode(), ZAI_END_STOPPED);

    ASSERT_TRUE(run.OpenAgain(true));
    // The saved start is item 1, the first item after the answered question.
    ASSERT_EQ(run.Zai().GetArnDoc()->GetStartItem(), 1u);
    if (GetParam().bLoopBackEdit)
        run.Screen().steps = { AnswerNumber(2), AnswerNumber(3) };
    else
        run.Screen().steps
            = { Result(ZAI_BACK), AnswerNumber(2), Result(ZAI_RECORDED_NEXT), AnswerNumber(3) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), GetParam().shownAfterResume);
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    // The second answer replaces the one saved before the interruption.
    EXPECT_EQ(run.Value(a)->m_lData, 2);
    ASSERT_TRUE(run.Value(c)->IsValueSet());
    // Item 2 is answered, not marked skipped, in both cases.
    EXPECT_FALSE(run.Value(c)->IsSkipped());
    EXPECT_EQ(run.Value(c)->m_lData, 3);
}

// Expected paths: information case 1, 0, 1, 2; loop-back case 0, 2.
INSTANTIATE_TEST_SUITE_P(Table, ZaiResumeBack,
    testing::Values(ResumeBackCase { "BackOnAnInformationScreen", false, { 1, 0, 1, 2 } },
        ResumeBackCase { "LoopBackEdit", true, { 0, 2 } }),
    [](const auto& info) { return std::string(info.param.name); });

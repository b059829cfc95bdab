// Tests of the entry engine: storing keyed text and specials by mode, moving on after a question (distances,
// skips, edit checks, automatic values) and the entry state.
#include "KetTestSupport.h"

#include "common/VekIntData.h"

#include <gtest/gtest.h>

using namespace kettest;

namespace {

// The form used by most tests here: a single data row for Q1. The rank tests call SetValue on
// variables that are not rows of this form.
const std::vector<Row> kOneQuestion = { Data(kQ1) };

// ---- SetValue and SetMissing in enter mode ----

struct EnterCase
{
    const char* name;
    UINT nVar;
    const char* text;
    // KETSET_STORED or KETSET_REFUSED. The test also expects the record to be marked modified
    // exactly when the value was stored.
    int nResult;
    const char* deString; // afterwards
    // Each refusal in the table beeps once; every stored case expects no beep.
    int nBeeps;
    const char* message; // shown, or nullptr
};

class KetEnterTest : public KetFixture, public ::testing::WithParamInterface<EnterCase>
{
};

TEST_P(KetEnterTest, StoresOrRefuses)
{
    const EnterCase& c = GetParam();
    Open(kOneQuestion);
    // SetValue's result is compared directly. Afterwards the variable's display string is checked,
    // which stays empty when the text is refused.
    EXPECT_EQ(m_ket->SetValue(Var(c.nVar), QString::fromUtf8(c.text), false, true), c.nResult);
    EXPECT_EQ(De(c.nVar), QString::fromUtf8(c.deString));
    EXPECT_EQ(m_nBeeps, c.nBeeps);
    // A refused value must leave the record unmodified, so a refusal never causes SaveInterview to
    // write.
    EXPECT_EQ(m_data.IsModified(), c.nResult == KETSET_STORED);
    // An expected message must be the only prompt and must use the Stop icon. Without one, a
    // refusal is a beep alone and no prompt may appear.
    if (c.message) {
        ASSERT_EQ(m_prompt.Log().size(), 1);
        EXPECT_EQ(m_prompt.Log()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Stop);
    } else {
        EXPECT_TRUE(m_prompt.Log().isEmpty());
    }
}

// Specials are stored upper-cased (".d" becomes ".D"), a lone "." is missing, and a leading plus
// is dropped ("+5" becomes "5"). Some refusals only beep (".D" where don't-know is barred, "." on
// the identifier). Others also show the range, numeric-format or numeric-value message.
const EnterCase kEnterCases[] = {
    { "CodeAccepted", kQ1, "1", KETSET_STORED, "1", 0, nullptr },
    { "LowerDotDIsDontKnow", kQ1, ".d", KETSET_STORED, ".D", 0, nullptr },
    { "DotRIsRefused", kQ1, ".R", KETSET_STORED, ".R", 0, nullptr },
    { "DotNIsNotApplicable", kQ1, ".n", KETSET_STORED, ".N", 0, nullptr },
    { "DotIsMissing", kQ1, ".", KETSET_STORED, ".", 0, nullptr },
    { "DontKnowNotAllowedBeeps", kF1, ".D", KETSET_REFUSED, "", 1, nullptr },
    { "MissingOnIdentifierBeeps", kId, ".", KETSET_REFUSED, "", 1, nullptr },
    { "OutOfRange", kAge, "200", KETSET_REFUSED, "", 1,
        "You must enter a value within the range 1 - 100 for this item." },
    { "LetterOForZero", kAge, "1O0", KETSET_REFUSED, "", 1,
        "You entered a value that is not a proper numeric format." },
    { "CodeWithLetter", kQ1, "1a", KETSET_REFUSED, "", 1, "You must enter a numeric value for this item." },
    { "PlusSignStored", kAge, "+5", KETSET_STORED, "5", 0, nullptr },
    { "Text", kName, "Smith", KETSET_STORED, "Smith", 0, nullptr },
};

INSTANTIATE_TEST_SUITE_P(Table, KetEnterTest, ::testing::ValuesIn(kEnterCases),
    [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

TEST_F(KetFixture, MissingRefusedWhenTheControlFileDoesNotAllowIt)
{
    // Default-constructed global items with m_bMissingInNonIds cleared. A missing code on the
    // non-identifier Q1 is then refused with one beep, and Q1 ends neither valued nor missing.
    CZecGlobalItems global;
    global.m_bMissingInNonIds = 0;
    Open(kOneQuestion, KETMODE_ENTER, global);
    EXPECT_EQ(m_ket->SetMissing(Var(kQ1), KETSPEC_MISSING, false), KETSET_REFUSED);
    EXPECT_EQ(m_nBeeps, 1);
    EXPECT_FALSE(Var(kQ1)->IsValueSet());
    EXPECT_FALSE(Var(kQ1)->IsMissing());
}

TEST_F(KetFixture, BrowseStoresNothing)
{
    // In browse mode both SetValue and SetMissing are refused. Q1 keeps the "1" stored by First,
    // and the record stays unmodified.
    Open(kOneQuestion, KETMODE_BROWSE);
    First(kQ1, "1");
    EXPECT_EQ(m_ket->SetValue(Var(kQ1), QStringLiteral("2"), true, true), KETSET_REFUSED);
    EXPECT_EQ(m_ket->SetMissing(Var(kQ1), KETSPEC_DONT_KNOW, true), KETSET_REFUSED);
    EXPECT_EQ(De(kQ1), QStringLiteral("1"));
    EXPECT_FALSE(m_data.IsModified());
}

TEST_F(KetFixture, StatusThirteenHasAMessage)
{
    // Checks the status word VALSTATUS_NO_COMBINE against MSG_KET_NO_COMBINE. The second check
    // guards against that constant being empty.
    EXPECT_EQ(CKetInt::StatusMessage(VALSTATUS_NO_COMBINE, nullptr), QString::fromLatin1(MSG_KET_NO_COMBINE));
    EXPECT_FALSE(CKetInt::StatusMessage(VALSTATUS_NO_COMBINE, nullptr).isEmpty());
}

// ---- Statuses 11 and 12: Yes modifies, No (the default) accepts ----

struct WarningCase
{
    const char* name;
    const char* first; // rank 1 and 2 keyed before
    const char* second;
    const char* last;
    int nAnswer; // 0: the script gives nothing (the preselected No)
    int nResult;
    const char* question;
};

class KetWarningTest : public KetFixture, public ::testing::WithParamInterface<WarningCase>
{
};

// Ranks 1 and 2 are stored with the last flag false and raise no prompt, so the single logged
// prompt comes from rank 3. Yes refuses rank 3 so the operator can modify the list. No, or no
// scripted answer, stores it.
TEST_P(KetWarningTest, AsksYesNo)
{
    const WarningCase& c = GetParam();
    Open(kOneQuestion);
    ASSERT_EQ(m_ket->SetValue(Var(kRank1), QString::fromUtf8(c.first), false, false), KETSET_STORED);
    ASSERT_EQ(m_ket->SetValue(Var(kRank2), QString::fromUtf8(c.second), false, false), KETSET_STORED);
    if (c.nAnswer)
        m_prompt.Answer(static_cast<platform::Button>(c.nAnswer));
    EXPECT_EQ(m_ket->SetValue(Var(kRank3), QString::fromUtf8(c.last), false, true), c.nResult);
    // Exactly one prompt: the two earlier ranks must not trigger the warning themselves.
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_TRUE(m_prompt.Log()[0].question);
    EXPECT_EQ(m_prompt.Log()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(m_prompt.Log()[0].text, QString::fromUtf8(c.question));
    EXPECT_EQ(Var(kRank3)->IsValueSet(), c.nResult == KETSET_STORED);
}

const char kDuplicate[]
    = "Warning:  The rank list contains duplicate values.  Do you want to modify the list?";
const char kCount[] = "Warning:  The number of items ranked is less than required or more than allowed.  "
                      "Do you want to modify the list?";

// "1, 1, 2" repeats a rank and raises the duplicate warning. "1, 0, 0" raises the count warning.
const WarningCase kWarningCases[] = {
    { "DuplicateYesModifies", "1", "1", "2", static_cast<int>(platform::Button::Yes), KETSET_REFUSED,
        kDuplicate },
    { "DuplicateNoAccepts", "1", "1", "2", static_cast<int>(platform::Button::No), KETSET_STORED,
        kDuplicate },
    { "DuplicateDefaultAccepts", "1", "1", "2", 0, KETSET_STORED, kDuplicate },
    { "TooFewYesModifies", "1", "0", "0", static_cast<int>(platform::Button::Yes), KETSET_REFUSED, kCount },
    { "TooFewNoAccepts", "1", "0", "0", static_cast<int>(platform::Button::No), KETSET_STORED, kCount },
};

INSTANTIATE_TEST_SUITE_P(Table, KetWarningTest, ::testing::ValuesIn(kWarningCases),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

// ---- Continuation distances ----

struct DistanceCase
{
    const char* name;
    const char* answer; // Q1's value
    UINT nNextRow; // where entry continues
};

class KetDistanceTest : public KetFixture, public ::testing::WithParamInterface<DistanceCase>
{
};

// Q1 at row 0 with distances 2 (don't know), 3 (refused), 4 (not applicable
// or skipped), 5 (designated code 2), 6 (any other); F1..F6 at rows 1..6.
TEST_P(KetDistanceTest, ChoosesByAnswerAndSkipsTheRowsBetween)
{
    const DistanceCase& c = GetParam();
    // Q1's five distances are given in the order listed above, so the answer alone decides the
    // continuation row.
    Open({ Data(kQ1, { 2, 3, 4, 5, 6 }), Data(kF1), Data(kF2), Data(kF3), Data(kF4), Data(kF5), Data(kF6) });
    First(kQ1, c.answer);
    // RunChecks runs from the current record. Resetting it to Q1's row makes the distance count
    // from row 0.
    m_ket->SetCurrentRecord(0);
    EXPECT_EQ(m_ket->RunChecks(), static_cast<int>(c.nNextRow));
    EXPECT_EQ(m_ket->GetFurthestRecord(), c.nNextRow);
    // Every row strictly between Q1 and the continuation row must be skipped and refreshed in
    // order. For example, "9" gives distance 3, so rows 1 and 2 are skipped, m_form.refreshed is
    // {1, 2}, and entry continues at 3.
    std::vector<int> skipped;
    for (UINT row = 1; row < 7; ++row) {
        // Rows r+1 .. r+d-1 are skipped; the row at the distance and later ones are untouched.
        EXPECT_EQ(Var(kF1 + row - 1)->IsSkipped(), row < c.nNextRow) << row;
        if (row < c.nNextRow)
            skipped.push_back(static_cast<int>(row));
    }
    EXPECT_EQ(m_form.refreshed, skipped);
    EXPECT_EQ(m_ket->GetState(), KETSTATE_PART_ENTERED);
}

// For this Q1, "9" selects the refused distance and "7" the not-applicable one. ".S" behaves like
// not applicable, and "." falls to the any-other distance.
const DistanceCase kDistanceCases[] = {
    { "DontKnow", ".D", 2 },
    { "Refused", "9", 3 },
    { "NotApplicable", "7", 4 },
    { "Skipped", ".S", 4 },
    { "DesignatedCode", "2", 5 },
    { "OtherCode", "1", 6 },
    { "MissingCountsAsOther", ".", 6 },
};

INSTANTIATE_TEST_SUITE_P(Table, KetDistanceTest, ::testing::ValuesIn(kDistanceCases),
    [](const ::testing::TestParamInfo<DistanceCase>& info) { return std::string(info.param.name); });

TEST_F(KetFixture, VariableWithoutDesignatedCodeTakesZero)
{
    // F1's designated-code distance is 2 and its other distance is 3. Because F1 has no designated
    // code, "0" takes distance 2.
    Open({ Data(kF1, { 9, 9, 9, 2, 3 }), Data(kF2), Data(kF3) });
    First(kF1, "0");
    EXPECT_EQ(m_ket->RunChecks(), 2);
    First(kF1, "5");
    // The first RunChecks moved the current record on, so it is put back on F1 before checking the
    // second answer.
    m_ket->SetCurrentRecord(0);
    // Distance 3 from row 0 lands past rows 0 to 2. The field count 3 is returned and the
    // interview counts as fully entered.
    EXPECT_EQ(m_ket->RunChecks(), 3); // past the last row: the form's field count
    EXPECT_EQ(m_ket->GetState(), KETSTATE_ENTERED);
}

TEST_F(KetFixture, JumpKeepsValuesUnlessTheControlFileOverwrites)
{
    // All five of Q1's distances are 3, so any answer jumps over F1 and F2.
    const std::vector<Row> rows = { Data(kQ1, { 3, 3, 3, 3, 3 }), Data(kF1), Data(kF2), Data(kF3) };
    Open(rows);
    First(kF1, "12");
    First(kF2, ".");
    First(kQ1, "1");
    EXPECT_EQ(m_ket->RunChecks(), 3);
    EXPECT_EQ(De(kF1), QStringLiteral("12")); // holds a value: kept
    // Without the overwrite flag, only a missing value is turned into the skip code; a real value
    // survives the jump.
    EXPECT_EQ(De(kF2), QStringLiteral(".S")); // missing: skipped

    CZecGlobalItems global = DefaultGlobal();
    global.m_bReplaceWithSkipCode = 1;
    // Same rows, with m_bReplaceWithSkipCode set in the control file's globals. F1's value is now
    // replaced by ".S" and flagged with the first skip kind.
    Open(rows, KETMODE_ENTER, global);
    EXPECT_EQ(m_ket->RunChecks(), 3);
    EXPECT_EQ(De(kF1), QStringLiteral(".S"));
    EXPECT_EQ(Var(kF1)->GetFlags() & VAL_SKIPPED, VAL_SKIP1);
}

// ---- Skip records ----

struct SkipCase
{
    const char* name;
    bool bCondition; // false: the record has no condition
    const char* f1; // F1's value, or "" for none (the condition is then unknown)
    // 1 makes an unknown condition jump; 0 lets it go on.
    int nJumpUnknown;
    bool bJumps;
};

class KetSkipTest : public KetFixture, public ::testing::WithParamInterface<SkipCase>
{
};

// F1 at row 0, the skip at row 1 with target 3 (row 4), F2..F4 at rows 2..4.
TEST_P(KetSkipTest, JumpsByCondition)
{
    const SkipCase& c = GetParam();
    const CExpr cond = c.bCondition ? Equals("F1", kF1, 1) : CExpr();
    // The skip record occupies row 1 but has no field. A jump goes to row 4 (F4, field 3), and
    // going on reaches F2 (field 1).
    Open({ Data(kF1), Skip(3, cond, c.nJumpUnknown), Data(kF2), Data(kF3), Data(kF4) });
    // An empty f1 leaves F1 unset, so Equals cannot be decided and the condition is unknown.
    if (*c.f1)
        First(kF1, c.f1);
    EXPECT_EQ(m_ket->RunChecks(), c.bJumps ? 3 : 1); // fields: F1 0, F2 1, F3 2, F4 3
    EXPECT_EQ(Var(kF2)->IsSkipped(), c.bJumps);
    EXPECT_EQ(Var(kF3)->IsSkipped(), c.bJumps);
    EXPECT_FALSE(Var(kF4)->IsSkipped());
}

// A skip without a condition jumps whatever F1 holds. An unknown condition jumps only with
// nJumpUnknown set.
const SkipCase kSkipCases[] = {
    { "EmptyConditionAlwaysJumps", false, "5", 0, true },
    { "TrueJumps", true, "1", 0, true },
    { "FalseGoesOn", true, "2", 0, false },
    { "UnknownGoesOn", true, "", 0, false },
    { "UnknownJumpsWhenFlagged", true, "", 1, true },
};

INSTANTIATE_TEST_SUITE_P(Table, KetSkipTest, ::testing::ValuesIn(kSkipCases),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

TEST_F(KetFixture, SkipRecordOverwritesWithItsOwnKind)
{
    // A skip at row 1 with target 2 lands on F3 (row 3, field 2). Its trailing arguments make it
    // overwrite F2's "40" and flag it with the second skip kind, not VAL_SKIP1.
    Open({ Data(kF1), Skip(2, CExpr(), 0, 1, 1), Data(kF2), Data(kF3) });
    First(kF2, "40");
    EXPECT_EQ(m_ket->RunChecks(), 2);
    EXPECT_EQ(Var(kF2)->GetFlags() & VAL_SKIPPED, VAL_SKIP2);
    // m_form.refreshed holds field indexes: F2 is row 2 but field 1.
    EXPECT_EQ(m_form.refreshed, std::vector<int>({ 1 }));
}

// ---- Edit-check records ----

struct EditCase
{
    const char* name;
    // The distance from the edit row, in rows; it may be negative.
    int nTarget;
    const char* message;
    const char* f1; // "1" fires, "2" passes, "" unknown
    int nFireUnknown;
    // nToEnd and nToCurrent send a fired check to the end of the form or back to the current
    // field.
    int nToEnd;
    int nToCurrent;
    int nAnswer; // the dialog's answer, 0 none
    int nField; // where entry continues
    bool bAsked;
};

class KetEditTest : public KetFixture, public ::testing::WithParamInterface<EditCase>
{
};

// F1 at row 0, F2 at row 1, the edit check at row 2, F3..F5 at rows 3..5.
TEST_P(KetEditTest, PassesFiresOrIsIgnored)
{
    const EditCase& c = GetParam();
    Open({ Data(kF1), Data(kF2),
        Edit(c.nTarget, Equals("F1", kF1, 1), c.message, c.nFireUnknown, c.nToEnd, c.nToCurrent), Data(kF3),
        Data(kF4), Data(kF5) });
    if (*c.f1)
        First(kF1, c.f1);
    First(kF2, "3");
    if (c.nAnswer)
        m_prompt.Answer(static_cast<platform::Button>(c.nAnswer));
    // Checks start from F2's row, so the edit row 2 is the next one reached.
    m_ket->SetCurrentRecord(1);
    // A check that passes, is answered Ignore, or has a zero distance (counted as one) continues
    // by its distance from row 2. Distance 2 reaches row 4, F4, field 3. A fired check answered Ok
    // goes on with the next row, F3 (field 2), or moves back by a negative distance (-2 gives row
    // 0, field 0).
    EXPECT_EQ(m_ket->RunChecks(), c.nField);
    EXPECT_EQ(m_prompt.Log().size(), c.bAsked ? 1 : 0);
}

constexpr int kOk = static_cast<int>(platform::Button::Ok);
constexpr int kIgnore = static_cast<int>(platform::Button::Ignore);

// Fields: F1 0, F2 1, F3 2, F4 3, F5 4; 5 is past the end.
const EditCase kEditCases[] = {
    { "FalsePassesByItsDistance", 2, "Too big", "2", 0, 0, 0, 0, 3, false },
    { "ZeroDistanceCountsAsOne", 0, "Too big", "2", 0, 0, 0, 0, 2, false },
    { "UnknownPassesWithoutTheFlag", 2, "Too big", "", 0, 0, 0, 0, 3, false },
    { "UnknownFiresWithTheFlag", 2, "Too big", "", 1, 0, 0, kOk, 2, true },
    { "OkGoesOnWithTheNextRow", 2, "Too big", "1", 0, 0, 0, kOk, 2, true },
    { "IgnoreGoesOnAsWhenPassing", 2, "Too big", "1", 0, 0, 0, kIgnore, 3, true },
    { "WithoutMessageNoDialog", 2, "", "1", 0, 0, 0, 0, 2, false },
    { "NegativeDistanceGoesBack", -2, "Too big", "1", 0, 0, 0, kOk, 0, true },
    { "BackToTheCurrentField", 2, "Too big", "1", 0, 0, 1, kOk, 1, true },
    { "ToTheEnd", 2, "Too big", "1", 0, 1, 0, kOk, 5, true },
};

// Each case is named by its first field, so failures read as
// Table/KetEditTest.PassesFiresOrIsIgnored/<name>.
INSTANTIATE_TEST_SUITE_P(Table, KetEditTest, ::testing::ValuesIn(kEditCases),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(KetFixture, EditCheckToTheEndSkipsEveryRemainingRowAndCompletes)
{
    // An empty message shows no dialog. The to-the-end flag skips F2 and F3 and returns the field
    // count 3.
    Open({ Data(kF1), Edit(1, Equals("F1", kF1, 1), "", 0, 1), Data(kF2), Data(kF3) });
    First(kF1, "1");
    EXPECT_EQ(m_ket->RunChecks(), 3);
    EXPECT_TRUE(Var(kF2)->IsSkipped());
    EXPECT_TRUE(Var(kF3)->IsSkipped());
    EXPECT_EQ(m_ket->GetState(), KETSTATE_ENTERED);
}

TEST_F(KetFixture, EditCheckMessageHasItsFillsExpanded)
{
    // As this case shows, &[1] expands to F1's keyed value and &[2] to "Question F2" because F2
    // holds nothing. A lone "&" is dropped, and the unterminated "&[9" stays as typed.
    Open({ Data(kF1), Edit(1, Equals("F1", kF1, 1), "F1 is &[1] & F2 is &[2]; &[9"), Data(kF2) });
    First(kF1, "1");
    EXPECT_EQ(m_ket->RunChecks(), 1);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text, QStringLiteral("F1 is 1  F2 is Question F2; &[9"));
}

TEST_F(KetFixture, EditCheckDialogHookDecides)
{
    Open({ Data(kF1), Edit(2, Equals("F1", kF1, 1), "Too big"), Data(kF2), Data(kF3) });
    First(kF1, "1");
    QString shown;
    // With a hook installed, the prompt is not used. The hook receives the message, and returning
    // true continues as a passing check: distance 2 from row 1 reaches F3, field 2.
    m_ket->SetEditCheckDialog([&](const QString& str) {
        shown = str;
        return true;
    });
    EXPECT_EQ(m_ket->RunChecks(), 2);
    EXPECT_EQ(shown, QStringLiteral("Too big"));
}

// ---- Automatic values ----

TEST_F(KetFixture, AutomaticValuesAreComputedAlsoWhenJumpedOver)
{
    // "2" is Q1's designated code and takes distance 1, continuing through the automatic row 1 to
    // F1 (field 1). "1" takes the any-other distance 3.
    Open({ Data(kQ1, { 1, 1, 1, 1, 3 }), Auto(kCalc, 6, "fixed"), Data(kF1), Auto(kName, 4), Data(kF2) });
    First(kQ1, "2");
    EXPECT_EQ(m_ket->RunChecks(), 1);
    EXPECT_EQ(Var(kCalc)->GetDisp(), QStringLiteral("fixed"));

    m_ket->SetCurrentRecord(0);
    // The stale "old" shows that the automatic value is computed again even when its row is jumped
    // over.
    Var(kCalc)->SetString(QStringLiteral("old"));
    First(kQ1, "1"); // distance 3: rows 1 and 2 jumped over
    EXPECT_EQ(m_ket->RunChecks(), 2);
    EXPECT_EQ(Var(kCalc)->GetDisp(), QStringLiteral("fixed"));
    EXPECT_TRUE(Var(kF1)->IsSkipped());
    EXPECT_TRUE(Var(kName)->IsValueSet()); // row 3 computed on the way to F2
}

TEST_F(KetFixture, BuildFormRemembersEachQuestionsFirstField)
{
    // Rows are: automatic 0, F1 1, skip 2, F2 3. The form records rows 1 and 3 as its fields'
    // first rows and expands F1's question fill.
    Open({ Auto(kCalc, 6, "x"), Data(kF1, { 1, 1, 1, 1, 1 }, "Age of &[1]?"), Skip(1, CExpr()), Data(kF2) });
    EXPECT_EQ(m_form.records, std::vector<UINT>({ 1, 3 }));
    EXPECT_EQ(m_form.questions[0], QStringLiteral("Age of Question F1?"));
    // The start of an interview runs the checks from the first row.
    EXPECT_EQ(m_ket->RunChecksFrom(0), 0);
    EXPECT_EQ(m_ket->GetCurrentRecord(), 1u);
    EXPECT_EQ(Var(kCalc)->GetDisp(), QStringLiteral("x"));
}

// ---- Entry state ----

struct StateCase
{
    UINT nStatus;
    int nState;
    bool bDeleted;
};

class KetStateTest : public KetFixture, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(KetStateTest, MapsStatusWordsBothWays)
{
    const StateCase& c = GetParam();
    EXPECT_EQ(CKetInt::StateOfStatus(c.nStatus), c.nState);
    Open(kOneQuestion);
    // The low bits hold the entry state. 0x8000 is the deleted mark, kept apart from the state;
    // for example 0x8008 maps to verified and deleted.
    m_data.m_nStatus = c.nStatus;
    m_data.m_nLastElem = 0;
    m_ket->SetStatus();
    EXPECT_EQ(m_ket->GetState(), c.nState);
    EXPECT_EQ(m_ket->IsDeletedInterview(), c.bDeleted);
    // Written back the same way when the interview changed.
    First(kQ1, "1");
    m_data.SetModified(true);
    m_ket->SetFurthestRecord(0);
    // StoreStatus writes 0 for a new interview. Otherwise it writes the state's low 15 bits with
    // 0x8000 added back when deleted, so 0x8001 is stored as 0x8001.
    m_ket->StoreStatus();
    const UINT nKnown = c.nState == KETSTATE_NEW ? 0u : c.nStatus & 0x7FFF;
    EXPECT_EQ(m_data.m_nStatus, nKnown | (c.bDeleted ? 0x8000u : 0u));
}

const StateCase kStateCases[] = {
    { 0, KETSTATE_NEW, false },
    { 1, KETSTATE_PART_ENTERED, false },
    { 2, KETSTATE_ENTERED, false },
    { 4, KETSTATE_PART_VERIFIED, false },
    { 8, KETSTATE_VERIFIED, false },
    { 0x8001, KETSTATE_PART_ENTERED, true },
    { 0x8008, KETSTATE_VERIFIED, true },
};

// No name generator here, so the cases appear by their index.
INSTANTIATE_TEST_SUITE_P(Table, KetStateTest, ::testing::ValuesIn(kStateCases));

TEST_F(KetFixture, StateRisesByModeAndIsStoredWithTheFurthestRecord)
{
    const std::vector<Row> rows = { Data(kF1), Data(kF2) };
    Open(rows);
    m_ket->SetStatus();
    EXPECT_EQ(m_ket->GetState(), KETSTATE_NEW);
    First(kF1, "1");
    m_data.SetModified(true);
    // In enter mode, reaching F2 raises the state to part entered. StoreStatus then writes status
    // 1 and the furthest record 1.
    EXPECT_EQ(m_ket->RunChecks(), 1);
    EXPECT_EQ(m_ket->GetState(), KETSTATE_PART_ENTERED);
    m_ket->StoreStatus();
    EXPECT_EQ(m_data.m_nStatus, 1u);
    EXPECT_EQ(m_data.m_nLastElem, 1u);
    // The second RunChecks starts from F2, where the first one stopped, and ends past the last
    // field, giving status 2.
    EXPECT_EQ(m_ket->RunChecks(), 2); // from F2: past the end
    EXPECT_EQ(m_ket->GetState(), KETSTATE_ENTERED);
    m_ket->StoreStatus();
    EXPECT_EQ(m_data.m_nStatus, 2u);

    // Verify mode maps the same progress to the verification states: status 4 part-way, then
    // verified at the end.
    m_ket->SetMode(KETMODE_VERIFY);
    m_ket->SetStatus();
    m_ket->SetCurrentRecord(0);
    EXPECT_EQ(m_ket->RunChecks(), 1);
    EXPECT_EQ(m_ket->GetState(), KETSTATE_PART_VERIFIED);
    m_ket->StoreStatus();
    EXPECT_EQ(m_data.m_nStatus, 4u);
    EXPECT_EQ(m_ket->RunChecks(), 2);
    EXPECT_EQ(m_ket->GetState(), KETSTATE_VERIFIED);
}

TEST_F(KetFixture, UnchangedInterviewStoresNothing)
{
    Open(kOneQuestion);
    m_data.m_nStatus = 2;
    m_data.m_nLastElem = 0;
    // With the record unmodified, StoreStatus changes nothing: the modified mark stays clear and
    // no end time is set.
    m_ket->SetStatus();
    m_ket->StoreStatus();
    EXPECT_FALSE(m_data.IsModified());
    EXPECT_EQ(m_data.m_dwEndTime, 0u);
}

TEST_F(KetFixture, UnreadableControlFileIsReported)
{
    const QString path = m_dir.filePath(QStringLiteral("Broken.KET"));
    QFile f(path);
    // A few bytes of plain text, which OpenControlFile must reject with a message naming the path.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a control file");
    f.close();
    CKetInt ket;
    EXPECT_FALSE(ket.OpenControlFile(path));
    ASSERT_FALSE(m_prompt.Texts().isEmpty());
    EXPECT_EQ(m_prompt.Texts().last(), QStringLiteral("Cannot read the KET Control File %1.").arg(path));
}

// ---- A damaged control file is refused at once ----

// Where the damage lies: a variable's address in the dictionary, or a row's block.
enum class Damage { None, VariablePastTheEnd, VariableInsideItsBlock, VariableAtARow, RowCut };

struct DamageCase
{
    const char* name;
    Damage damage;
};

class KetDamagedControlTest : public KetFixture, public ::testing::WithParamInterface<DamageCase>
{
};

// Opening reads what a data file would be made from and what the form reads,
// so that the data-entry program never makes a data file from a damaged one.
TEST_P(KetDamagedControlTest, IsRefusedWhenOpened)
{
    const QString path = m_dir.filePath(QStringLiteral("Damaged.KET"));
    ASSERT_TRUE(WriteControlFile(path, { Data(kQ1), Data(kAge), Data(kName) }, DefaultGlobal()));
    QByteArray bytes = vektest::ReadFile(path);
    DWORD dwVar = 0;
    {
        // Scoped so the CZecDoc reading kAge's dictionary offset is destroyed before the file is
        // rewritten.
        CZecDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        dwVar = doc.GetDict().GetOffset(kAge);
    }
    // Rows are the 0xB107 blocks, written after the global record.
    const qsizetype nRow = bytes.indexOf(vektest::Hex("BD BD 07 B1"));
    ASSERT_GT(nRow, 0);
    switch (GetParam().damage) {
    case Damage::None:
        break;
    case Damage::VariablePastTheEnd:
        // An offset 64 bytes past the file's end.
        ASSERT_TRUE(RedirectVariable(path, kAge, static_cast<DWORD>(bytes.size() + 64)));
        break;
    case Damage::VariableInsideItsBlock:
        // An offset three bytes into kAge's own block, not at its start.
        ASSERT_TRUE(RedirectVariable(path, kAge, dwVar + 3));
        break;
    case Damage::VariableAtARow:
        // Points kAge at the first row's block.
        ASSERT_TRUE(RedirectVariable(path, kAge, static_cast<DWORD>(nRow)));
        break;
    case Damage::RowCut:
        // The first row's lead claims more bytes than the file holds.
        bytes.replace(nRow + 4, 4, vektest::Hex("F0 FF FF 7F"));
        ASSERT_TRUE(vektest::WriteFile(path, bytes));
        break;
    }
    // Clears prompts left by writing and reading the file, so only this open's messages are
    // compared.
    m_prompt.Reset();
    CKetInt ket;
    const bool bDamaged = GetParam().damage != Damage::None;
    // An intact file opens without any prompt. Each kind of damage fails the open with exactly one
    // message naming the path.
    EXPECT_EQ(ket.OpenControlFile(path), !bDamaged);
    EXPECT_EQ(m_prompt.Texts(),
        bDamaged ? QStringList { QStringLiteral("Cannot read the KET Control File %1.").arg(path) }
                 : QStringList());
}

const DamageCase kDamageCases[] = {
    { "Intact", Damage::None },
    { "VariablePastTheEnd", Damage::VariablePastTheEnd },
    { "VariableInsideItsBlock", Damage::VariableInsideItsBlock },
    { "VariableAtARow", Damage::VariableAtARow },
    { "RowCut", Damage::RowCut },
};

INSTANTIATE_TEST_SUITE_P(Table, KetDamagedControlTest, ::testing::ValuesIn(kDamageCases),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

} // namespace

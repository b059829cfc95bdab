// The entry form's field state machine without windows: one table of the operator's keying and what the
// form stores, refuses and moves to.
#include "dataentry/ui/KetFormModel.h"

#include "dataentry/tests/KetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kettest;

namespace {

// One operator action on the current field.
struct Step
{
    // Any op other than 'T', 'F' or 'B' falls to the default branch of the keying loop, so it runs
    // nCommand.
    char op; // 'T' type text, 'F' leave forward, 'B' leave backward, 'C' a Code command
    // Empty by default, so Fwd, Back and Cmd steps need no text. A 'T' step reads it as UTF-8 and
    // replaces the current field's whole text with it.
    const char* text = "";
    UINT nCommand = 0;
};

// Keeps the pointer, not a copy, so the text must outlive the table; the string literals the cases
// pass do.
inline Step Type(const char* s)
{
    return { 'T', s };
}
// Shared constants, because leaving a field takes neither text nor a command.
inline const Step Fwd { 'F' };
inline const Step Back { 'B' };
inline Step Cmd(UINT n)
{
    return { 'C', "", n };
}

// Declared ahead so Case can hold a check that takes a Probe before Probe's members are known.
struct Probe;

// One row of the table. The name is also the gtest parameter name, so it must be unique and made
// only of characters gtest accepts in names.
struct Case
{
    const char* name;
    std::vector<Row> rows;
    int nMode = KETMODE_ENTER;
    // Stored with First() after the verification log is opened and before BuildForm, so the form
    // starts out over these values.
    std::vector<std::pair<UINT, const char*>> first; // the first keying, stored before the form starts
    std::vector<Step> steps;
    // Runs once, after every step has been applied.
    std::function<void(Probe&)> check;
};

// What a check sees after the steps: the live form and engine, the final beep and select counts,
// the prompt texts, and readers for stored data and the verification log.
struct Probe
{
    CKetFormModel& form;
    CKetInt& ket;
    // Counts beeps from the form's onBeep and from the engine's SetBeep hook together, so a
    // refusal counts whichever side sounds it.
    int nBeeps;
    int nSelects;
    const QStringList& messages;
    // Returns the stored value of a variable through the fixture's De; an empty QString means
    // nothing is stored.
    std::function<QString(UINT)> de;
    std::function<QString()> log;
};

// Builds a one-field row for nVar through Data. It then replaces the row's flags with wFlags and
// caps the field at 5 characters.
Row Field(UINT nVar, WORD wFlags, const char* question = "")
{
    Row r = Data(static_cast<int>(nVar), { 1, 1, 1, 1, 1 }, question);
    // An unchecked downcast, so the items Data puts in the row must be CZecDataItems.
    static_cast<CZecDataItems*>(r.pItems.get())->m_wFlags = wFlags;
    static_cast<CZecDataItems*>(r.pItems.get())->m_nMaxChars = 5;
    return r;
}

// Every field in the table carries ZEC_FLAG_CHECKS_AFTER, plus whatever flags a case is about.
constexpr WORD kLast = ZEC_FLAG_CHECKS_AFTER;

std::string LongText()
{
    return std::string(200, 'q');
}
// Kept in a global so the c_str() pointer given to Field as a question points at storage that
// lives for the whole run.
const std::string g_strLong = LongText();

// Each entry becomes one instance of Keying, named after its name field.
std::vector<Case> Cases()
{
    std::vector<Case> c;
    // The operator types "smith". With ZEC_FLAG_UPPER_CASE both the stored value and the field's
    // text become "SMITH", and leaving the field moves to field 1.
    c.push_back({ "UpperCase", { Field(kName, kLast | ZEC_FLAG_UPPER_CASE), Field(kF1, kLast) },
        KETMODE_ENTER, {}, { Type("smith"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.de(kName), QStringLiteral("SMITH"));
            EXPECT_EQ(p.form.GetFields()[0].strText, QStringLiteral("SMITH"));
            EXPECT_EQ(p.form.GetCurrent(), 1);
        } });
    c.push_back({ "LowerCaseKeptWithoutUpperFlag", { Field(kName, kLast), Field(kF1, kLast) }, KETMODE_ENTER,
        {}, { Type("smith"), Fwd }, [](Probe& p) { EXPECT_EQ(p.de(kName), QStringLiteral("smith")); } });
    // "  ab  " is kept as "  ab". The flag keeps the leading blanks, and the trailing blanks are
    // still dropped.
    c.push_back({ "LeadingBlankKept", { Field(kName, kLast | ZEC_FLAG_LEADING_BLANKS), Field(kF1, kLast) },
        KETMODE_ENTER, {}, { Type("  ab  "), Fwd },
        [](Probe& p) { EXPECT_EQ(p.form.GetFields()[0].strText, QStringLiteral("  ab")); } });
    // Without the flag the text is trimmed at both ends, to "ab" in the field and in the data.
    c.push_back({ "LeadingBlankDropped", { Field(kName, kLast), Field(kF1, kLast) }, KETMODE_ENTER, {},
        { Type("  ab  "), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.form.GetFields()[0].strText, QStringLiteral("ab"));
            EXPECT_EQ(p.de(kName), QStringLiteral("ab"));
        } });
    // An empty field without ZEC_FLAG_MAY_BE_EMPTY is refused even though it has EMPTY_IS_ZERO and
    // CHECK_MARK. Leaving it forward beeps once, stays on field 0 and stores nothing.
    c.push_back({ "TabOnEmptyBeepsAndStays",
        { Field(kF1, kLast | ZEC_FLAG_EMPTY_IS_ZERO | ZEC_FLAG_CHECK_MARK), Field(kF2, kLast) },
        KETMODE_ENTER, {}, { Fwd }, [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 1);
            EXPECT_EQ(p.form.GetCurrent(), 0);
            EXPECT_EQ(p.de(kF1), QString());
        } });
    // With MAY_BE_EMPTY, EMPTY_IS_ZERO turns the empty field into "0" and it moves on without a
    // beep.
    c.push_back({ "TabOnEmptyMayBeEmptyKeysZero",
        { Field(kF1, kLast | ZEC_FLAG_MAY_BE_EMPTY | ZEC_FLAG_EMPTY_IS_ZERO), Field(kF2, kLast) },
        KETMODE_ENTER, {}, { Fwd }, [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 0);
            EXPECT_EQ(p.de(kF1), QStringLiteral("0"));
            EXPECT_EQ(p.form.GetCurrent(), 1);
        } });
    // With CHECK_MARK instead, the empty field is stored as "2".
    c.push_back({ "TabOnEmptyCheckMarkKeysNotChecked",
        { Field(kQ1, kLast | ZEC_FLAG_MAY_BE_EMPTY | ZEC_FLAG_CHECK_MARK), Field(kF2, kLast) }, KETMODE_ENTER,
        {}, { Fwd }, [](Probe& p) {
            EXPECT_EQ(p.de(kQ1), QStringLiteral("2"));
            EXPECT_EQ(p.form.GetCurrent(), 1);
        } });
    // MAY_BE_EMPTY alone moves on and leaves the variable unstored.
    c.push_back({ "TabOnEmptyMayBeEmptyStoresNothing",
        { Field(kF1, kLast | ZEC_FLAG_MAY_BE_EMPTY), Field(kF2, kLast) }, KETMODE_ENTER, {}, { Fwd },
        [](Probe& p) {
            EXPECT_EQ(p.de(kF1), QString());
            EXPECT_EQ(p.form.GetCurrent(), 1);
        } });
    // The first keying was "12" and the verifier keys "13". The form beeps once, stays on the
    // field, leaves "12" stored, selects the text once and marks the field changed.
    c.push_back({ "VerifyDifferRefusedOnceThenStored", { Field(kF1, kLast), Field(kF2, kLast) },
        KETMODE_VERIFY, { { kF1, "12" } }, { Type("13"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 1);
            EXPECT_EQ(p.form.GetCurrent(), 0);
            EXPECT_EQ(p.de(kF1), QStringLiteral("12"));
            EXPECT_EQ(p.nSelects, 1);
            EXPECT_TRUE(p.form.GetFields()[0].bChanged);
        } });
    // Keying the same "13" a second time stands. Only the first leave beeps, "13" is stored, and
    // one line records the change from 12 to 13.
    c.push_back({ "VerifySameAgainStored", { Field(kF1, kLast), Field(kF2, kLast) }, KETMODE_VERIFY,
        { { kF1, "12" } }, { Type("13"), Fwd, Type("13"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 1);
            EXPECT_EQ(p.form.GetCurrent(), 1);
            EXPECT_EQ(p.de(kF1), QStringLiteral("13"));
            EXPECT_EQ(p.log(), QStringLiteral("F1/F1: was changed from 12 to 13\r\n"));
        } });
    // "14" differs from both the first keying and the verifier's own "13", so it is refused again.
    // That makes two beeps, and nothing is stored or logged.
    c.push_back({ "VerifyThirdValueRefused", { Field(kF1, kLast), Field(kF2, kLast) }, KETMODE_VERIFY,
        { { kF1, "12" } }, { Type("13"), Fwd, Type("14"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 2);
            EXPECT_EQ(p.form.GetCurrent(), 0);
            EXPECT_EQ(p.de(kF1), QStringLiteral("12"));
            EXPECT_EQ(p.log(), QString());
        } });
    // A verifier's text equal to the first keying is taken at once, with no beep.
    c.push_back({ "VerifySameAsFirstStoredAtOnce", { Field(kF1, kLast), Field(kF2, kLast) }, KETMODE_VERIFY,
        { { kF1, "12" } }, { Type("12"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 0);
            EXPECT_EQ(p.form.GetCurrent(), 1);
        } });
    // A ZEC_FLAG_NO_VERIFY field takes the verifier's "13" over "12" with no beep and no second
    // keying.
    c.push_back(
        { "VerifyExemptShowsFirstAndStores", { Field(kF1, kLast | ZEC_FLAG_NO_VERIFY), Field(kF2, kLast) },
            KETMODE_VERIFY, { { kF1, "12" } }, { Type("13"), Fwd }, [](Probe& p) {
                EXPECT_EQ(p.nBeeps, 0);
                EXPECT_EQ(p.de(kF1), QStringLiteral("13"));
                EXPECT_EQ(p.form.GetCurrent(), 1);
            } });
    // There are no steps, so this checks the form as GoToRecord leaves it. The exempt field shows
    // the first keying "12", and the verified field starts empty although "5" is stored.
    c.push_back(
        { "VerifyEmptiesUnverifiedFields", { Field(kF1, kLast | ZEC_FLAG_NO_VERIFY), Field(kF2, kLast) },
            KETMODE_VERIFY, { { kF1, "12" }, { kF2, "5" } }, {}, [](Probe& p) {
                EXPECT_EQ(p.form.GetFields()[0].strText, QStringLiteral("12"));
                EXPECT_EQ(p.form.GetFields()[1].strText, QString());
            } });
    // A field that may be left empty, left empty by the verifier over the first
    // keyer's answer, is a difference like any other; over no answer it agrees.
    c.push_back({ "VerifyEmptyOverAnAnswerIsAMismatch",
        { Field(kF1, kLast | ZEC_FLAG_MAY_BE_EMPTY), Field(kF2, kLast) }, KETMODE_VERIFY, { { kF1, "12" } },
        { Fwd }, [](Probe& p) {
            // One refusal: a beep, the field stays current, "12" stays stored and the text is
            // selected once.
            EXPECT_EQ(p.nBeeps, 1);
            EXPECT_EQ(p.form.GetCurrent(), 0);
            EXPECT_EQ(p.de(kF1), QStringLiteral("12"));
            EXPECT_EQ(p.nSelects, 1);
        } });
    // Leaving F1 empty twice is refused both times, so empty is never forced over "12". Then "12"
    // is keyed, matches and moves on to F2.
    c.push_back({ "VerifyEmptyAgainKeepsTheAnswerUntilOneIsKeyed",
        { Field(kF1, kLast | ZEC_FLAG_MAY_BE_EMPTY), Field(kF2, kLast) }, KETMODE_VERIFY,
        { { kF1, "12" }, { kF2, "5" } }, { Fwd, Fwd, Type("12"), Fwd }, [](Probe& p) {
            // Two beeps, F2 current with empty text, both first-keying values still stored, and
            // nothing logged.
            EXPECT_EQ(p.nBeeps, 2);
            EXPECT_EQ(p.form.GetCurrent(), 1);
            EXPECT_EQ(p.form.GetFields()[1].strText, QString());
            EXPECT_EQ(p.de(kF1), QStringLiteral("12"));
            EXPECT_EQ(p.de(kF2), QStringLiteral("5"));
            EXPECT_EQ(p.log(), QString());
        } });
    // With nothing keyed first, an empty answer agrees and the form moves on without a beep.
    c.push_back({ "VerifyEmptyOverNothingMovesOn",
        { Field(kF1, kLast | ZEC_FLAG_MAY_BE_EMPTY), Field(kF2, kLast) }, KETMODE_VERIFY, {}, { Fwd },
        [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 0);
            EXPECT_EQ(p.form.GetCurrent(), 1);
            EXPECT_EQ(p.de(kF1), QString());
        } });
    // On an exempt field, typing "" and leaving keeps the stored "12" rather than clearing it, and
    // moves on silently.
    c.push_back({ "VerifyExemptEmptiedKeepsTheAnswerAndMovesOn",
        { Field(kF1, kLast | ZEC_FLAG_MAY_BE_EMPTY | ZEC_FLAG_NO_VERIFY), Field(kF2, kLast) }, KETMODE_VERIFY,
        { { kF1, "12" } }, { Type(""), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 0);
            EXPECT_EQ(p.form.GetCurrent(), 1);
            EXPECT_EQ(p.de(kF1), QStringLiteral("12"));
        } });
    // ".d" on a field without ZEC_FLAG_SPECIALS is refused: one beep, nothing stored, the field
    // stays current.
    c.push_back({ "DontKnowWithoutSpecialsFlag", { Field(kQ1, kLast), Field(kF2, kLast) }, KETMODE_ENTER, {},
        { Type(".d"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 1);
            EXPECT_EQ(p.de(kQ1), QString());
            EXPECT_EQ(p.form.GetCurrent(), 0);
        } });
    // With SPECIALS, ".d" is stored as ".D", upper-cased although the field has no UPPER_CASE
    // flag.
    c.push_back({ "DontKnowWithSpecialsFlag", { Field(kQ1, kLast | ZEC_FLAG_SPECIALS), Field(kF2, kLast) },
        KETMODE_ENTER, {}, { Type(".d"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.nBeeps, 0);
            EXPECT_EQ(p.de(kQ1), QStringLiteral(".D"));
            EXPECT_EQ(p.form.GetCurrent(), 1);
        } });
    // Keys 1, 2 and 3, steps back twice to F2 (index 1) and keys 5. Leaving forward lands on index
    // 2.
    c.push_back({ "ChangingEarlierAnswerDisablesLater",
        { Field(kF1, kLast), Field(kF2, kLast), Field(kF3, kLast), Field(kF4, kLast) }, KETMODE_ENTER, {},
        { Type("1"), Fwd, Type("2"), Fwd, Type("3"), Fwd, Back, Back, Type("5"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.de(kF2), QStringLiteral("5"));
            EXPECT_EQ(p.form.GetCurrent(), 2);
            // The field after the changed one's next field is disabled and marked jumped. F3 keeps
            // its text and its stored value.
            EXPECT_FALSE(p.form.IsFieldEnabled(3));
            EXPECT_TRUE(p.form.GetFields()[3].bJumped);
            EXPECT_EQ(p.form.GetFields()[2].strText, QStringLiteral("3"));
            EXPECT_EQ(p.de(kF3), QStringLiteral("3")); // stored values stay
        } });
    // In verify mode the operator keys 1, 2 and 3 to match, goes back to F2 and keys "2" again.
    // Even the unchanged value empties F3's text and disables F4, while F3's stored "3" stays.
    c.push_back({ "ChangingEarlierAnswerInVerifyEmptiesLater",
        { Field(kF1, kLast), Field(kF2, kLast), Field(kF3, kLast), Field(kF4, kLast) }, KETMODE_VERIFY,
        { { kF1, "1" }, { kF2, "2" }, { kF3, "3" }, { kF4, "4" } },
        { Type("1"), Fwd, Type("2"), Fwd, Type("3"), Fwd, Back, Back, Type("2"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.form.GetCurrent(), 2);
            EXPECT_EQ(p.form.GetFields()[2].strText, QString());
            EXPECT_FALSE(p.form.IsFieldEnabled(3));
            EXPECT_EQ(p.de(kF3), QStringLiteral("3"));
        } });
    // A 200-character question is shown as 95 characters: 92 'q's followed by "...".
    c.push_back({ "LongQuestionEndsInDots", { Field(kF1, kLast, g_strLong.c_str()) }, KETMODE_ENTER, {}, {},
        [](Probe& p) {
            const QString s = p.form.GetQuestions()[0].text;
            EXPECT_EQ(s.size(), 95);
            EXPECT_TRUE(s.endsWith(QStringLiteral("q...")));
        } });
    // Clear empties the field's text and marks it changed, but the stored "12" stays and the form
    // does not move.
    c.push_back({ "ClearOnPlainFieldStoresNothing", { Field(kF1, kLast), Field(kF2, kLast) }, KETMODE_ENTER,
        { { kF1, "12" } }, { Cmd(ID_CODE_CLEAR) }, [](Probe& p) {
            EXPECT_EQ(p.form.GetFields()[0].strText, QString());
            EXPECT_TRUE(p.form.GetFields()[0].bChanged);
            EXPECT_EQ(p.de(kF1), QStringLiteral("12"));
            EXPECT_EQ(p.form.GetCurrent(), 0);
        } });
    // Clear on a check-mark field stores "2" (not checked) and moves on. The next field's text
    // "12", shown from its stored value, is left as it was and not marked changed.
    c.push_back({ "ClearOnCheckMarkLeavesNextFieldAlone",
        { Field(kQ1, kLast | ZEC_FLAG_CHECK_MARK), Field(kF1, kLast) }, KETMODE_ENTER, { { kF1, "12" } },
        { Cmd(ID_CODE_CLEAR) }, [](Probe& p) {
            EXPECT_EQ(p.de(kQ1), QStringLiteral("2"));
            EXPECT_EQ(p.form.GetCurrent(), 1);
            EXPECT_EQ(p.form.GetFields()[1].strText, QStringLiteral("12"));
            EXPECT_FALSE(p.form.GetFields()[1].bChanged);
            EXPECT_EQ(p.de(kF1), QStringLiteral("12"));
        } });
    // The check-mark command stores "1" and moves on.
    c.push_back({ "CheckMarkKeysChecked", { Field(kQ1, kLast | ZEC_FLAG_CHECK_MARK), Field(kF1, kLast) },
        KETMODE_ENTER, {}, { Cmd(ID_CODE_CHECK_MARK) }, [](Probe& p) {
            EXPECT_EQ(p.de(kQ1), QStringLiteral("1"));
            EXPECT_EQ(p.form.GetCurrent(), 1);
        } });
    // The command is disabled on a field without ZEC_FLAG_CHECK_MARK, and running it anyway stores
    // nothing.
    c.push_back({ "CheckMarkDisabledOnPlainField", { Field(kF1, kLast), Field(kF2, kLast) }, KETMODE_ENTER,
        {}, { Cmd(ID_CODE_CHECK_MARK) }, [](Probe& p) {
            EXPECT_FALSE(p.form.IsCommandEnabled(ID_CODE_CHECK_MARK));
            EXPECT_EQ(p.de(kF1), QString());
        } });
    // "500" for AGE is refused. The field stays current, nothing is stored, its text is selected
    // once and exactly one message is prompted.
    c.push_back({ "OutOfRangeRefusedAndSelected", { Field(kAge, kLast), Field(kF1, kLast) }, KETMODE_ENTER,
        {}, { Type("500"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.form.GetCurrent(), 0);
            EXPECT_EQ(p.de(kAge), QString());
            EXPECT_EQ(p.nSelects, 1);
            EXPECT_EQ(p.messages.size(), 1);
        } });
    // The list stands in for a picker: onPickCode in the test body always answers "2", which is
    // stored and shown before the form moves on.
    c.push_back(
        { "ShowListStoresTheChoiceAndMovesOn", { Field(kQ1, kLast | ZEC_FLAG_CODE_LIST), Field(kF1, kLast) },
            KETMODE_ENTER, {}, { Cmd(ID_CODE_SHOW_LIST) }, [](Probe& p) {
                EXPECT_EQ(p.de(kQ1), QStringLiteral("2"));
                EXPECT_EQ(p.form.GetFields()[0].strText, QStringLiteral("2"));
                EXPECT_EQ(p.form.GetCurrent(), 1);
            } });
    c.push_back(
        { "DontKnowCommandStoresAndMovesOn", { Field(kQ1, kLast | ZEC_FLAG_SPECIALS), Field(kF1, kLast) },
            KETMODE_ENTER, {}, { Cmd(ID_CODE_DONT_KNOW) }, [](Probe& p) {
                EXPECT_EQ(p.de(kQ1), QStringLiteral(".D"));
                EXPECT_EQ(p.form.GetFields()[0].strText, QStringLiteral(".D"));
                EXPECT_EQ(p.form.GetCurrent(), 1);
            } });
    // Unlike kQ1 above, kF1 with SPECIALS leaves the Don't Know command disabled, and running it
    // stores nothing and stays.
    c.push_back({ "DontKnowCommandDisabledWithoutTheCode",
        { Field(kF1, kLast | ZEC_FLAG_SPECIALS), Field(kF2, kLast) }, KETMODE_ENTER, {},
        { Cmd(ID_CODE_DONT_KNOW) }, [](Probe& p) {
            EXPECT_FALSE(p.form.IsCommandEnabled(ID_CODE_DONT_KNOW));
            EXPECT_EQ(p.de(kF1), QString());
            EXPECT_EQ(p.form.GetCurrent(), 0);
        } });
    // Browse mode keeps the stored "12" under the typed "13" and still moves forward, with field 0
    // disabled.
    c.push_back({ "BrowseStoresNothing", { Field(kF1, kLast), Field(kF2, kLast) }, KETMODE_BROWSE,
        { { kF1, "12" } }, { Type("13"), Fwd }, [](Probe& p) {
            EXPECT_EQ(p.de(kF1), QStringLiteral("12"));
            EXPECT_EQ(p.form.GetCurrent(), 1);
            EXPECT_FALSE(p.form.IsFieldEnabled(0));
        } });
    return c;
}

// Gives each Case the KetFixture setup (Open, First, De, LogText and the scripted prompt).
class KetFormModelTest : public KetFixture, public ::testing::WithParamInterface<Case>
{
};

TEST_P(KetFormModelTest, Keying)
{
    const Case& tc = GetParam();
    // A fatal assertion inside Open only ends Open itself, so the test must check for it and stop
    // here.
    Open(tc.rows, tc.nMode);
    if (HasFatalFailure())
        return;
    // The verification log is opened only in verify mode, and before the first keyings, so changes
    // are recorded and Probe::log can read them.
    if (tc.nMode == KETMODE_VERIFY) {
        ASSERT_TRUE(m_ket->OpenVerificationLog(DataPath()));
    }
    for (const auto& [nVar, text] : tc.first)
        First(nVar, text);

    // The form is built after the first keyings, so it starts over those values.
    CKetFormModel form(m_ket.get());
    ASSERT_TRUE(m_ket->BuildForm(&form));
    int nBeeps = 0;
    int nSelects = 0;
    bool bComplete = false;
    form.onBeep = [&] { ++nBeeps; };
    // Counts every select-all request, whichever field it names.
    form.onSelectAll = [&](int) { ++nSelects; };
    form.onComplete = [&] { bComplete = true; };
    // The list picker always answers "2"; ShowListStoresTheChoiceAndMovesOn relies on it.
    form.onPickCode = [] { return QStringLiteral("2"); };
    // Engine beeps go into the same counter as the form's.
    m_ket->SetBeep([&] { ++nBeeps; });
    // Steps apply only after the form is on record 0.
    form.GoToRecord(0);
    for (const Step& s : tc.steps) {
        switch (s.op) {
        case 'T':
            // Text goes to whichever field is current now, so earlier moves and refusals decide
            // where it lands.
            form.TextEdited(form.GetCurrent(), QString::fromUtf8(s.text));
            break;
        case 'F':
            form.LeaveField(true);
            break;
        case 'B':
            form.LeaveField(false);
            break;
        default:
            form.RunCommand(s.nCommand);
            break;
        }
    }
    // The prompt texts are copied once every step has run.
    QStringList messages = m_prompt.Texts();
    // The counts are copied into the Probe by value here, after the last step, so a check sees
    // their final totals.
    Probe p { form, *m_ket, nBeeps, nSelects, messages, [this](UINT n) { return De(n); },
        [this] { return LogText(); } };
    tc.check(p);
}

// Names each instance after Case::name, e.g. Table/KetFormModelTest.Keying/UpperCase.
INSTANTIATE_TEST_SUITE_P(Table, KetFormModelTest, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Questions keyed in parts: one field per sub-field, the flags spread as the
// layout wants, and bookmarks at least 1000 units apart.
TEST_F(KetFixture, PartsAndBookmarksOfTheLayout)
{
    // Turns the kRank row into a question of three sub-fields with kind 2 and its own flags.
    Row rank = Data(static_cast<int>(kRank));
    auto* pItems = static_cast<CZecDataItems*>(rank.pItems.get());
    pItems->m_nFieldKind = 2;
    pItems->m_wFlags = ZEC_FLAG_SPECIALS | ZEC_FLAG_CHECKS_AFTER | ZEC_FLAG_CODE_LIST;
    pItems->m_SubFields = { { 0, QStringLiteral("first"), 0 }, { 1, QStringLiteral("second"), 0 },
        { 2, QStringLiteral("third"), 0 } };
    std::vector<Row> rows { rank };
    // Forty plain fields after it make the form tall enough to need more than one bookmark.
    for (int i = 0; i < 40; ++i)
        rows.push_back(Field(kF1, kLast));
    Open(rows);
    CKetFormModel form(m_ket.get());
    ASSERT_TRUE(m_ket->BuildForm(&form));
    // 43 fields: 3 parts plus 40 plain fields.
    ASSERT_EQ(form.GetFieldCount(), 43);
    const auto& f = form.GetFields();
    // The flags are spread over the parts. The first part keeps all but CHECKS_AFTER, the middle
    // part gets none, and the last part keeps them all.
    EXPECT_EQ(f[0].wFlags, ZEC_FLAG_SPECIALS | ZEC_FLAG_CODE_LIST);
    EXPECT_EQ(f[1].wFlags, 0);
    EXPECT_EQ(f[2].wFlags, ZEC_FLAG_SPECIALS | ZEC_FLAG_CHECKS_AFTER | ZEC_FLAG_CODE_LIST);
    // The parts are keyed into kRank1 to kRank3, not into kRank.
    EXPECT_EQ(f[0].nVar, static_cast<int>(kRank1));
    EXPECT_EQ(f[2].nVar, static_cast<int>(kRank3));
    // The first plain field, at index 3, starts its own question.
    EXPECT_EQ(f[3].nFirstOfQuestion, 3);
    const auto& refs = form.GetReferences();
    // Bookmarks must come in at least two, each at least 1000 units below the one before.
    ASSERT_GE(refs.size(), 2u);
    for (std::size_t i = 1; i < refs.size(); ++i)
        EXPECT_GE(refs[i].y - refs[i - 1].y, 1000);
}

// AGE takes 1..100. In verify mode an out-of-range text is a difference from
// the first keying like any other; keyed the same way again it is forced, and
// the operator decides whether the normally invalid value stands.
struct ForceCase
{
    const char* name;
    // The scripted reply to the force question; de, log and nCurrent are what that reply must
    // leave.
    platform::Button answer;
    const char* de;
    const char* log;
    int nCurrent;
};

class KetVerifyForceTest : public KetFixture, public ::testing::WithParamInterface<ForceCase>
{
};

TEST_P(KetVerifyForceTest, InvalidKeyedTwiceAsksWhetherToForceIt)
{
    const ForceCase& c = GetParam();
    Open({ Field(kAge, kLast), Field(kF1, kLast) }, KETMODE_VERIFY);
    ASSERT_TRUE(m_ket->OpenVerificationLog(DataPath()));
    // The first keyer's AGE is "40", which is in range.
    First(kAge, "40");
    CKetFormModel form(m_ket.get());
    ASSERT_TRUE(m_ket->BuildForm(&form));
    // Options as this test needs them; the table's cases run with the form's defaults.
    form.SetOptions(false, true, false);
    int nBeeps = 0;
    form.onBeep = [&] { ++nBeeps; };
    m_ket->SetBeep([&] { ++nBeeps; });
    form.GoToRecord(0);
    const QString verifyCheck = QString::fromLatin1(MSG_KET_VERIFY_CHECK);

    // "200" differs from "40". The verify-check message is shown, the form beeps once and stays,
    // and "40" stays stored.
    form.TextEdited(0, QStringLiteral("200"));
    form.LeaveField(true);
    EXPECT_EQ(m_prompt.Texts(), QStringList { verifyCheck });
    EXPECT_EQ(nBeeps, 1);
    EXPECT_EQ(form.GetCurrent(), 0);
    EXPECT_EQ(De(kAge), QStringLiteral("40"));

    // Queued before the second keying so the force question gets this reply.
    m_prompt.Answer(c.answer);
    // The same "200" again is the second matching keying, so the form asks whether to force the
    // invalid value.
    form.TextEdited(0, QStringLiteral("200"));
    form.LeaveField(true);
    EXPECT_EQ(m_prompt.Texts(), (QStringList { verifyCheck, QString::fromLatin1(MSG_KET_FORCE_INVALID) }));
    EXPECT_EQ(De(kAge), QString::fromUtf8(c.de));
    EXPECT_EQ(LogText(), QString::fromUtf8(c.log));
    EXPECT_EQ(form.GetCurrent(), c.nCurrent);
}

// Yes stores "200", logs the change and moves to field 1. No keeps "40", logs nothing and stays on
// field 0.
const ForceCase kForceCases[] = {
    { "Yes", platform::Button::Yes, "200", "2/AGE: was changed from 40 to  the normally invalid 200\r\n", 1 },
    { "No", platform::Button::No, "40", "", 0 },
};

INSTANTIATE_TEST_SUITE_P(Table, KetVerifyForceTest, ::testing::ValuesIn(kForceCases),
    [](const ::testing::TestParamInfo<ForceCase>& info) { return std::string(info.param.name); });

} // namespace

// With automatic tab every field, text or number, one character or four, part
// or whole question, moves on once it holds as many characters as its
// variable's declared width, and not before.
TEST_F(KetFixture, AutomaticTabMovesOnAtTheDeclaredWidthOfEveryField)
{
    // m_nParseSetting is each variable's declared width: 1 for NAME and Q1, 2 for F1 and F3, 4 for
    // F2.
    Var(kName)->m_nParseSetting = 1; // a one-character text
    Var(kQ1)->m_nParseSetting = 1;
    Var(kF1)->m_nParseSetting = 2;
    Var(kF2)->m_nParseSetting = 4;
    // Raises F2's maximum so a four-digit value such as 1999 is in range and can move on.
    Var(kF2)->m_lMax = 9999;
    Var(kF3)->m_nParseSetting = 2;
    Open({ Field(kName, kLast), Field(kQ1, kLast), Field(kF1, kLast), Field(kF2, kLast), Field(kF3, kLast) });
    CKetFormModel form(m_ket.get());
    ASSERT_TRUE(m_ket->BuildForm(&form));
    // The first option is the one this test turns on.
    form.SetOptions(true, false, false);
    int nBeeps = 0;
    form.onBeep = [&] { ++nBeeps; };
    form.GoToRecord(0);
    // Each entry replaces the current field's whole text. On F1 (width 2) "4" stays and "42"
    // moves. On F2 (width 4) "199" stays and "1999" moves to index 4.
    const struct
    {
        const char* typed;
        int nCurrent;
    } steps[] = {
        { "x", 1 }, // the one-character text moves on like the one-digit code
        { "2", 2 },
        { "4", 2 }, // not yet full
        { "42", 3 },
        { "199", 3 },
        { "1999", 4 },
    };
    for (const auto& step : steps) {
        form.TextEdited(form.GetCurrent(), QString::fromLatin1(step.typed));
        EXPECT_EQ(form.GetCurrent(), step.nCurrent) << step.typed;
    }
    // No beep at all: every value was in range when the form moved on.
    EXPECT_EQ(nBeeps, 0);
    EXPECT_EQ(De(kName), QStringLiteral("x"));
    EXPECT_EQ(De(kQ1), QStringLiteral("2"));
    EXPECT_EQ(De(kF1), QStringLiteral("42"));
    EXPECT_EQ(De(kF2), QStringLiteral("1999"));
}

// A part keyed in its own box is as wide as its declared width in the form
// font, with the edit's frame: 05/20/1985 shows whole.
TEST_F(KetFixture, PartFieldsShowTheirWholeDeclaredWidth)
{
    // A date-like question of three parts with declared widths 2, 2 and 4.
    Row rank = Data(static_cast<int>(kRank));
    auto* pItems = static_cast<CZecDataItems*>(rank.pItems.get());
    pItems->m_nFieldKind = 2;
    pItems->m_wFlags = ZEC_FLAG_CHECKS_AFTER;
    pItems->m_SubFields = { { 0, QStringLiteral("month"), 0 }, { 1, QStringLiteral("day"), 0 },
        { 2, QStringLiteral("year"), 0 } };
    Var(kRank1)->m_nParseSetting = 2;
    Var(kRank2)->m_nParseSetting = 2;
    Var(kRank3)->m_nParseSetting = 4;
    Open({ rank });
    KetMetrics m;
    // Fixed metrics: a character unit of 10, every character 15 wide, and 8 for the edit frame.
    m.nCharUnit = 10;
    m.textWidth = [](const QString& s) { return 15 * static_cast<int>(s.size()); };
    m.nEditPadding = 8;
    CKetFormModel form(m_ket.get(), m);
    ASSERT_TRUE(m_ket->BuildForm(&form));
    ASSERT_EQ(form.GetFieldCount(), 3);
    // Width is declared characters times 15 plus 8: 38, 38 and 68.
    EXPECT_EQ(form.GetFields()[0].width, 2 * 15 + 8);
    EXPECT_EQ(form.GetFields()[1].width, 2 * 15 + 8);
    EXPECT_EQ(form.GetFields()[2].width, 4 * 15 + 8);
    // The label stands beside its box.
    EXPECT_EQ(form.GetQuestions()[3].x, 9 * 10 + 4 * 15 + 8);
}

// A question of capitals is wider in a proportional font than its character
// units: its line takes its whole text, and the form scrolls as far as it reaches.
TEST_F(KetFixture, QuestionLinesShowTheirWholeText)
{
    // A question of 95 'W's.
    Row rank = Data(static_cast<int>(kRank));
    const QString strText(95, QLatin1Char('W'));
    static_cast<CZecDataItems*>(rank.pItems.get())->m_strQuestion = strText;
    Open({ rank });
    KetMetrics m;
    m.nCharUnit = 10;
    m.textWidth = [](const QString& s) { return 15 * static_cast<int>(s.size()); };
    CKetFormModel form(m_ket.get(), m);
    ASSERT_TRUE(m_ket->BuildForm(&form));
    ASSERT_FALSE(form.GetQuestions().empty());
    const CKetQues& q = form.GetQuestions()[0];
    EXPECT_EQ(q.text, strText);
    // The line must take at least 95 * 15 = 1425 from textWidth, not 95 character units (950).
    EXPECT_GE(q.width, 95 * 15);
    // The form must reach at least to the end of the question line, so scrolling can show all of
    // it.
    EXPECT_GE(form.GetFormWidth(), q.x + q.width);
}

// Don't Know on a part before the last gives it to every later part; in verify mode a part that differs from
// the first keying beeps and stays, whether or not the control file asks for the message, and the command
// used again forces it.
TEST_F(KetFixture, DontKnowOnPartsThatDifferBeepsAndIsForcedTheSecondTime)
{
    // Three parts of kind 5, with their third sub-field values as given.
    Row rank = Data(static_cast<int>(kRank));
    auto* pItems = static_cast<CZecDataItems*>(rank.pItems.get());
    pItems->m_nFieldKind = 5;
    pItems->m_wFlags = ZEC_FLAG_CHECKS_AFTER | ZEC_FLAG_SPECIALS;
    pItems->m_SubFields = { { 0, QStringLiteral("a"), 0xFFFFFFFF }, { 1, QStringLiteral("b"), 0xFFFFFFFF },
        { 2, QStringLiteral("c"), 0xFFFFFFFF } };
    // Each part variable has Don't Know code 5 with the range 5..5.
    for (UINT n : { kRank1, kRank2, kRank3 }) {
        Var(n)->m_iCodeDK = 5;
        Var(n)->m_lMinDK = Var(n)->m_lMaxDK = 5;
    }
    Open({ rank, Field(kF1, kLast) }, KETMODE_VERIFY);
    ASSERT_TRUE(m_ket->OpenVerificationLog(DataPath()));
    // The first keyer's parts are 1, 2 and 3, so a verifier's Don't Know differs from each.
    First(kRank1, "1");
    First(kRank2, "2");
    First(kRank3, "3");
    CKetFormModel form(m_ket.get());
    ASSERT_TRUE(m_ket->BuildForm(&form));
    int nBeeps = 0;
    form.onBeep = [&] { ++nBeeps; };
    form.GoToRecord(0);
    ASSERT_TRUE(form.IsCommandEnabled(ID_CODE_DONT_KNOW));
    // The first Don't Know differs from "1": one beep, the form stays on part 0, and "1" stays
    // stored.
    form.RunCommand(ID_CODE_DONT_KNOW);
    EXPECT_EQ(nBeeps, 1);
    EXPECT_EQ(form.GetCurrent(), 0);
    EXPECT_EQ(De(kRank1), QStringLiteral("1"));
    // The same command again forces it, and ".D" is stored in place of "1".
    form.RunCommand(ID_CODE_DONT_KNOW);
    EXPECT_EQ(De(kRank1), QStringLiteral(".D"));
}

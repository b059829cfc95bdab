// Tests of version reconciliation: the match scores, fill substitution, new names, conflicts and cancels on
// dictionaries in a file, and the whole road with real files: two questionnaire versions built into control
// files, interviews run by the engine, gathered into a warehouse, reconciled, converted and read back.
#include "warehouse/Reconcile.h"

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/tests/IntDocTestSupport.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/tests/ZaiRunSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"
#include "warehouse/IntCommands.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/Versions.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/tests/AgreeingHost.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Answers every question from a script (Yes when it runs out) and records what was asked.
class ScriptedQuestions : public IReconQuestions
{
public:
    // Inform and Error only record their text, so tests can compare them with the exact messages
    // expected, such as the "Reconciling  version #2 to version #1" line.
    void Inform(const QString& strText) override { informed.append(strText); }
    void Error(const QString& strText) override { errors.append(strText); }
    // Logs the tag "discard" and the question text, then answers with bDiscard. It defaults to
    // true, so a variable that matches nothing is dropped unless a test sets bDiscard to false to
    // have it added to the standard.
    bool AskDiscard(const QString& strText) override
    {
        asked.append(QStringLiteral("discard"));
        texts.append(strText);
        return bDiscard;
    }
    // AskEquivalent is logged as "equiv2" and AskSameMeaning as "equiv1". The score table's
    // question column is these tags joined by commas, so the tags must stay in step with
    // kScoreRows. Only the version variable's name goes into texts.
    Answer AskEquivalent(const CVekVar& ver, const CVekVar&) override
    {
        asked.append(QStringLiteral("equiv2"));
        texts.append(ver.m_strName);
        return Next();
    }
    Answer AskSameMeaning(const CVekVar& ver, const CVekVar&) override
    {
        asked.append(QStringLiteral("equiv1"));
        texts.append(ver.m_strName);
        return Next();
    }
    // Answers are taken in order, so { Yes, Cancel } says Yes to the first question and cancels at
    // the second. Once the list is empty every further question gets Yes, which is why most tests
    // leave answers empty.
    Answer Next() { return answers.isEmpty() ? Answer::Yes : answers.takeFirst(); }

    QList<Answer> answers;
    bool bDiscard = true;
    QStringList asked;
    QStringList texts;
    QStringList informed;
    QStringList errors;
};

// A coded question as the standard version has it.
void FillSmoke(CVekVar& var, const QString& strName = QStringLiteral("SMOKE"))
{
    // Fills every compared part of the variable: name, question number, type, three codes with
    // their labels, the don't-know index, both element stamps and the question text. Each score
    // row can then change one or two parts and leave the rest equal.
    var.m_strName = strName;
    var.m_strText2 = QStringLiteral("Q5");
    var.m_iType = VARTYPE_NUMERIC;
    var.m_dwFlags = VARFLAG_NUMERIC;
    var.m_Codes = { 1, 2, 8 };
    var.m_Labels = { QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Don't know") };
    // Indexes m_Codes and m_Labels, so it points at code 8, "Don't know". A row that inserts a
    // code before it must move it, as CodesAddedSameName does with 3.
    var.m_indexDK = 2;
    var.m_dwElemLo = 0x00001111;
    var.m_dwElemHi = 0x05222222;
    var.m_strText21 = QStringLiteral("Do you smoke?");
}

// A standard and a version dictionary in one in-memory file (offset 0 is the file's
// header: no block is ever written there).
struct TwoDicts
{
    // The in-memory file starts with 64 bytes of content, so blocks the dictionaries write land
    // after them.
    platform::MemFile file { QByteArray(64, 'H'), QStringLiteral("/wh/T.HOB") };
    CVekVersDict std;
    CVekVersDict ver;
    TwoDicts()
    {
        // Both dictionaries share the one file. The cancel test can then compare a single byte
        // array to show that neither was written.
        std.Create(&file, 0, BT_AUX_BLOCK, false);
        ver.Create(&file, 0, BT_AUX_BLOCK, false);
    }
    // Returns a reference to the new variable, so callers can change it in place before WriteAll
    // stores it.
    CVekVar& AddStd(const QString& strName = QStringLiteral("SMOKE"))
    {
        CVekVar* p = std.AddVar();
        FillSmoke(*p, strName);
        return *p;
    }
    CVekVar& AddVer(const QString& strName = QStringLiteral("SMOKE"))
    {
        CVekVar* p = ver.AddVar();
        FillSmoke(*p, strName);
        return *p;
    }
    // Short-circuits, so if the standard's blocks fail to write, the version's blocks are not
    // attempted. Tests call it before Reconcile so the file's bytes are a fixed baseline.
    bool WriteAll() { return std.WritePendingBlocks() && ver.WritePendingBlocks(); }
    // Uses a fresh CReconciler each call and reconciles ver to std. The 0 passed is the standard's
    // index, which the tests later expect in ver.m_iStdVersion. "#2" and "#1" are the version
    // names the messages use.
    int Reconcile(ScriptedQuestions& q)
    {
        CReconciler r;
        return r.Reconcile(ver, std, 0, QStringLiteral("#2"), QStringLiteral("#1"), q);
    }
};

// ---- the score table ----

struct ScoreRow
{
    const char* name;
    std::function<void(CVekVar&)> change; // what the version changed
    // What CReconciler::Match returns for the unchanged standard SMOKE against the changed copy.
    int nScore;
    int nState; // after the reconciliation, every question answered Yes
    // The tags of the questions asked, joined by commas, for example "equiv1", or "" when none is
    // asked.
    const char* question; // asked, or empty
};

class MatchScores : public testing::TestWithParam<ScoreRow>
{
};

TEST_P(MatchScores, ScoreStateAndQuestion)
{
    const ScoreRow& row = GetParam();
    TwoDicts d;
    d.AddStd();
    CVekVar& ver = d.AddVer();
    row.change(ver);
    ASSERT_TRUE(d.WriteAll());
    const CVekVar& std = *d.std.GetVarInfo(0);
    // Match is given both texts after fill substitution, as reconciliation sees them. "Do you
    // smoke?" has no fills, so here they equal m_strText21.
    EXPECT_EQ(CReconciler::Match(ver, std, CReconciler::TextSubs(ver.m_strText21, d.ver),
                  CReconciler::TextSubs(std.m_strText21, d.std)),
        row.nScore);

    ScriptedQuestions q;
    // Only a MATCH_RECODE row adds a variable to the standard. Its result is RECON_STD_CHANGED,
    // the target is the new variable at index 1 and the standard has two variables. Every other
    // row targets SMOKE at 0, or nothing (-1) for MATCH_NONE.
    const bool bNew = row.nState == MATCH_RECODE;
    EXPECT_EQ(d.Reconcile(q), bNew ? RECON_STD_CHANGED : RECON_STD_UNCHANGED);
    EXPECT_EQ(q.asked.join(u','), QString::fromLatin1(row.question));
    const CVekVar* pVer = d.ver.GetVarInfo(0);
    ASSERT_NE(pVer, nullptr);
    EXPECT_EQ(GetMatchState(*pVer), row.nState);
    if (row.nState == MATCH_NONE) {
        EXPECT_EQ(GetTarget(*pVer), -1);
    } else {
        EXPECT_EQ(GetTarget(*pVer), bNew ? 1 : 0);
    }
    EXPECT_EQ(d.std.GetVarCount(), bNew ? 2u : 1u);
    // The standard's index is recorded in every row, whatever the variable's state.
    EXPECT_EQ(d.ver.m_iStdVersion, 0);
}

// The expected scores are 40 for an exact copy, and also when only the don't-know label differs. A
// rename alone scores 30, even with a new question number. A reworded text scores 24, or 23 with a
// changed high stamp, and is asked about as meaning. A changed code, label or group label scores
// 19 and is asked about as equivalent. Changed stamps score 13 or 12 and become a new variable. A
// score of 0 is offered for discard.
const ScoreRow kScoreRows[] = {
    { "SameNameCodesTextAndStamps", [](CVekVar&) {}, 40, MATCH_IDENTICAL, "" },
    { "RenamedWithSameCodesTextAndStamps", [](CVekVar& v) { v.m_strName = QStringLiteral("SMOKER"); }, 30,
        MATCH_NAME_CHANGE, "" },
    { "RenamedWithAnotherQuestionNumber",
        [](CVekVar& v) {
            v.m_strName = QStringLiteral("SMOKER");
            v.m_strText2 = QStringLiteral("Q7");
        },
        30, MATCH_NAME_CHANGE, "" },
    { "TextChangedHighStampByteDiffers",
        [](CVekVar& v) {
            v.m_strText21 = QStringLiteral("Do you still smoke?");
            v.m_dwElemHi = 0x06222222;
        },
        23, MATCH_IDENTICAL, "equiv1" },
    { "TextChangedStampsEqual", [](CVekVar& v) { v.m_strText21 = QStringLiteral("Do you still smoke?"); }, 24,
        MATCH_IDENTICAL, "equiv1" },
    { "RenamedAndTextChangedIsAskedAndBecomesANameChange",
        [](CVekVar& v) {
            v.m_strName = QStringLiteral("SMOKER");
            v.m_strText21 = QStringLiteral("Do you still smoke?");
        },
        23, MATCH_NAME_CHANGE, "equiv1" },
    { "StampsDifferEqualTextGivesANewVariable", [](CVekVar& v) { v.m_dwElemLo = 0x9999; }, 13, MATCH_RECODE,
        "" },
    { "StampsDifferRenamedEqualText",
        [](CVekVar& v) {
            v.m_dwElemLo = 0x9999;
            v.m_strName = QStringLiteral("SMOKER");
        },
        12, MATCH_RECODE, "" },
    { "OnlyTheDontKnowLabelDiffers", [](CVekVar& v) { v.m_Labels[2] = QStringLiteral("DK"); }, 40,
        MATCH_IDENTICAL, "" },
    { "ACodeLabelDiffersIsAskedEquivalent", [](CVekVar& v) { v.m_Labels[0] = QStringLiteral("Yes, daily"); },
        19, MATCH_EQUIVALENT, "equiv2" },
    { "ACodeValueDiffers", [](CVekVar& v) { v.m_Codes[1] = 3; }, 19, MATCH_EQUIVALENT, "equiv2" },
    { "CodesAddedSameName",
        [](CVekVar& v) {
            v.m_Codes = { 1, 2, 3, 8 };
            v.m_Labels.insert(v.m_Labels.begin() + 2, QStringLiteral("Sometimes"));
            v.m_indexDK = 3;
        },
        19, MATCH_EQUIVALENT, "equiv2" },
    { "CodesAddedRenamedAndTextChangedGivesANewVariable",
        [](CVekVar& v) {
            v.m_Codes = { 1, 2, 3, 8 };
            v.m_Labels.insert(v.m_Labels.begin() + 2, QStringLiteral("Sometimes"));
            v.m_strName = QStringLiteral("SMOKER");
            v.m_strText2 = QStringLiteral("Q7");
            v.m_strText21 = QStringLiteral("Smoking?");
        },
        12, MATCH_RECODE, "" },
    { "GroupLabelDiffers",
        [](CVekVar& v) {
            v.m_dwFlags |= 0x10;
            v.m_strText11 = QStringLiteral("Drinks: beer");
        },
        19, MATCH_EQUIVALENT, "equiv2" },
    { "NothingAlikeIsOfferedForDiscard",
        [](CVekVar& v) {
            v.m_dwElemLo = 0x9999;
            v.m_strText21 = QStringLiteral("Pets?");
        },
        0, MATCH_NONE, "discard" },
};

// Each case is named after its row, so a failure names the change that caused it.
INSTANTIATE_TEST_SUITE_P(Reconcile, MatchScores, testing::ValuesIn(kScoreRows),
    [](const testing::TestParamInfo<ScoreRow>& info) { return std::string(info.param.name); });

// PETS and PETKIND both match nothing, but only PETS is offered for discard. PETKIND, linked to
// PETS through m_iCombo 0, ends as MATCH_NONE without a question of its own, as the check on
// variable 1 shows.
TEST(Reconcile, ADiscardRefusedMakesANewVariableAndALinkedVariableFollowsItsDiscardedLink)
{
    TwoDicts d;
    d.AddStd();
    CVekVar& other = d.AddVer(QStringLiteral("PETS"));
    other.m_dwElemLo = 0x9999;
    other.m_strText21 = QStringLiteral("Pets?");
    CVekVar& kind = d.AddVer(QStringLiteral("PETKIND"));
    kind.m_dwElemLo = 0x9998;
    kind.m_strText21 = QStringLiteral("Which pets?");
    kind.m_iCombo = 0;
    ASSERT_TRUE(d.WriteAll());
    ScriptedQuestions q;
    EXPECT_EQ(d.Reconcile(q), RECON_STD_UNCHANGED);
    EXPECT_EQ(q.asked, QStringList { QStringLiteral("discard") });
    EXPECT_EQ(q.texts.value(0), QStringLiteral("Variable PETS is not in the standard version.  Discard it?"));
    EXPECT_EQ(GetMatchState(*d.ver.GetVarInfo(1)), MATCH_NONE);

    // Here the discard is refused. PETS is appended to the standard as variable 1, the version's
    // PETS targets it as MATCH_RECODE, and the new standard variable's own state stays
    // MATCH_UNSET.
    TwoDicts e;
    e.AddStd();
    CVekVar& kept = e.AddVer(QStringLiteral("PETS"));
    kept.m_dwElemLo = 0x9999;
    kept.m_strText21 = QStringLiteral("Pets?");
    ASSERT_TRUE(e.WriteAll());
    ScriptedQuestions no;
    no.bDiscard = false;
    EXPECT_EQ(e.Reconcile(no), RECON_STD_CHANGED);
    EXPECT_EQ(e.std.GetVarInfo(1)->m_strName, QStringLiteral("PETS"));
    EXPECT_EQ(GetTarget(*e.ver.GetVarInfo(0)), 1);
    EXPECT_EQ(GetMatchState(*e.ver.GetVarInfo(0)), MATCH_RECODE);
    EXPECT_EQ(GetMatchState(*e.std.GetVarInfo(1)), MATCH_UNSET);
}

// The renamed exact copy SMOKED outranks the reworded SMOKE for standard variable 0. The loser
// gets a new standard variable instead, and is not asked the meaning question. Since SMOKE is
// taken, MakeName names the new variable SMOKE1.
TEST(Reconcile, TheHigherStateKeepsAContestedTargetAndTheOtherGetsANewName)
{
    TwoDicts d;
    d.AddStd();
    // Same name, changed text (asked, 20) against a renamed identical copy (30).
    d.AddVer().m_strText21 = QStringLiteral("Do you still smoke?");
    d.AddVer(QStringLiteral("SMOKED"));
    ASSERT_TRUE(d.WriteAll());
    ScriptedQuestions q;
    EXPECT_EQ(d.Reconcile(q), RECON_STD_CHANGED);
    EXPECT_TRUE(q.asked.isEmpty()) << q.asked.join(u',').toStdString();
    EXPECT_EQ(GetTarget(*d.ver.GetVarInfo(1)), 0);
    EXPECT_EQ(GetMatchState(*d.ver.GetVarInfo(1)), MATCH_NAME_CHANGE);
    EXPECT_EQ(GetTarget(*d.ver.GetVarInfo(0)), 1);
    EXPECT_EQ(GetMatchState(*d.ver.GetVarInfo(0)), MATCH_RECODE);
    EXPECT_EQ(d.std.GetVarInfo(1)->m_strName, QStringLiteral("SMOKE1"));
}

// SMOKED and SMOKES score the same against SMOKE. The earlier one keeps target 0. The later one
// gets new variable 1, which keeps the name SMOKES because it is free.
TEST(Reconcile, OnATieTheLaterVariableGetsTheNewOne)
{
    TwoDicts d;
    d.AddStd();
    d.AddVer(QStringLiteral("SMOKED"));
    d.AddVer(QStringLiteral("SMOKES"));
    ASSERT_TRUE(d.WriteAll());
    ScriptedQuestions q;
    EXPECT_EQ(d.Reconcile(q), RECON_STD_CHANGED);
    EXPECT_EQ(GetTarget(*d.ver.GetVarInfo(0)), 0);
    EXPECT_EQ(GetTarget(*d.ver.GetVarInfo(1)), 1);
    EXPECT_EQ(d.std.GetVarInfo(1)->m_strName, QStringLiteral("SMOKES"));
}

// B carries standard B's stamp 0x2222, so A and B map to standard 0 and 1. GROUP matches nothing
// and, with discard refused, becomes standard variable 2. Its parts {1, 2} are version indexes, so
// they are rewritten through the targets to {0, 1}.
TEST(Reconcile, ANewStandardVariableTakesItsPartsAndLinkByTheirTargets)
{
    TwoDicts d;
    d.AddStd(QStringLiteral("A"));
    d.AddStd(QStringLiteral("B")).m_dwElemLo = 0x2222;
    CVekVar& group = d.AddVer(QStringLiteral("GROUP"));
    group.m_dwElemLo = 0x7777;
    group.m_strText21 = QStringLiteral("Which?");
    group.m_Parts = { 1, 2 };
    d.AddVer(QStringLiteral("A")).m_iCombo = 0;
    CVekVar& b = d.AddVer(QStringLiteral("B"));
    b.m_dwElemLo = 0x2222;
    b.m_iCombo = 0;
    ASSERT_TRUE(d.WriteAll());
    ScriptedQuestions q;
    q.bDiscard = false;
    EXPECT_EQ(d.Reconcile(q), RECON_STD_CHANGED);
    const CVekVar* pMade = d.std.GetVarInfo(2);
    ASSERT_NE(pMade, nullptr);
    EXPECT_EQ(pMade->m_strName, QStringLiteral("GROUP"));
    EXPECT_EQ(pMade->m_Parts, (std::vector<UINT> { 0, 1 }));
}

// NEW matches nothing and, with discard refused, becomes a new standard variable before any
// question. The reworded SMOKE is then asked "equiv1" and DRINK, with a changed label, "equiv2".
// Cancelling at either one must undo everything: the standard keeps two variables, the file's
// bytes, m_iStdVersion and every state are unchanged.
TEST(Reconcile, CancelInAnyQuestionWritesNothingAndChangesNothing)
{
    for (const bool bSecond : { false, true }) {
        SCOPED_TRACE(bSecond ? "second question" : "first question");
        TwoDicts d;
        d.AddStd();
        d.AddStd(QStringLiteral("DRINK")).m_dwElemLo = 0x3333;
        d.AddVer(QStringLiteral("NEW")).m_dwElemLo = 0x4444; // a new variable before the questions
        d.AddVer().m_strText21 = QStringLiteral("Do you still smoke?");
        d.AddVer(QStringLiteral("DRINK")).m_dwElemLo = 0x3333;
        d.ver.GetVarInfo(2)->m_Labels[0] = QStringLiteral("Often");
        ASSERT_TRUE(d.WriteAll());
        const QByteArray before = d.file.Data();
        ScriptedQuestions q;
        q.bDiscard = false;
        using A = IReconQuestions::Answer;
        q.answers = bSecond ? QList<A> { A::Yes, A::Cancel } : QList<A> { A::Cancel };
        EXPECT_EQ(d.Reconcile(q), RECON_CANCELLED);
        EXPECT_EQ(q.asked.size(), bSecond ? 2 : 1);
        EXPECT_EQ(d.file.Data(), before);
        EXPECT_EQ(d.std.GetVarCount(), 2u);
        EXPECT_EQ(d.ver.m_iStdVersion, -1);
        for (UINT i = 0; i < 3; ++i)
            EXPECT_EQ(GetMatchState(*d.ver.GetVarInfo(i)), MATCH_UNSET) << i;
    }
}

// ---- texts and names ----

TEST(Reconcile, FillReferencesAreNormalised)
{
    // TextSubs turns a fill &[n] into [name], where n indexes this dictionary's variables, and
    // keeps &[NAME] as [NAME]. Mode 3 counts from zero, so &[2] is AGE; mode 13 counts from one,
    // so &[1] is SITE. An index past the end only loses its ampersand, and an unclosed fill is
    // left alone.
    platform::MemFile file;
    CVekVersDict dict;
    dict.Create(&file, 0, BT_AUX_BLOCK, false);
    for (const char* name : { "SITE", "NAME", "AGE" })
        dict.AddVar()->m_strName = QString::fromLatin1(name);
    const struct
    {
        WORD wMode;
        const char* in;
        const char* out;
    } rows[] = {
        { 3, "Is &[2] right, &[NAME]?", "Is [AGE] right, [NAME]?" },
        { 3, "&[1]&[0]", "[NAME][SITE]" },
        { 3, "Past the end &[9]", "Past the end [9]" },
        { 3, "Unclosed &[2 stays", "Unclosed &[2 stays" },
        { 3, "No fills", "No fills" },
        { 13, "Web counts from one: &[1]", "Web counts from one: [SITE]" },
    };
    for (const auto& row : rows) {
        dict.m_Version.wMode = row.wMode;
        EXPECT_EQ(CReconciler::TextSubs(QString::fromLatin1(row.in), dict), QString::fromLatin1(row.out))
            << row.in;
    }
}

TEST(Reconcile, MakeNameFindsTheFirstFreeName)
{
    // Names are stored in upper case, and the taken test below upper-cases its argument, so "age"
    // blocks AGE.
    auto allOf = [](QStringList names) {
        QSet<QString> set;
        for (const QString& n : names)
            set.insert(n.toUpper());
        return set;
    };
    // Taking AGE with every one-character suffix forces a two-character suffix, giving AGE01. The
    // same with LONGNAM plus every character forces LONGNA11, which is still eight characters
    // long.
    QStringList ageTaken { QStringLiteral("AGE") };
    for (QChar c : QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        ageTaken.append(QStringLiteral("AGE") + c);
    QStringList longTaken { QStringLiteral("LONGNAME") };
    for (QChar c : QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        longTaken.append(QStringLiteral("LONGNAM") + c);
    const struct
    {
        const char* name;
        QSet<QString> taken;
        const char* expected;
    } rows[] = {
        { "AGE", allOf({ QStringLiteral("HEIGHT") }), "AGE" },
        { "AGE", allOf({ QStringLiteral("age") }), "AGE1" },
        { "AGE", allOf({ QStringLiteral("AGE"), QStringLiteral("AGE1"), QStringLiteral("AGE2") }), "AGE3" },
        { "Q1", allOf({ QStringLiteral("Q1") }), "Q1A" },
        { "Q1", allOf({ QStringLiteral("Q1"), QStringLiteral("Q1A") }), "Q1B" },
        { "LONGNAME", allOf({ QStringLiteral("LONGNAME") }), "LONGNAM1" },
        { "INCOME12", allOf({ QStringLiteral("INCOME12") }), "INCOME1A" },
        { "AGE", allOf(ageTaken), "AGE01" },
        { "LONGNAME", allOf(longTaken), "LONGNA11" },
    };
    // The rows show the rules: a free name is kept, a digit is appended (AGE1, AGE3), and a name
    // already ending in a digit gets a letter (Q1A, Q1B). A name longer than seven characters
    // loses its last one first, so LONGNAME gives LONGNAM1 and INCOME12 gives INCOME1A.
    for (const auto& row : rows) {
        QString out;
        ASSERT_TRUE(CReconciler::MakeName(
            QString::fromLatin1(row.name), [&](const QString& n) { return row.taken.contains(n.toUpper()); },
            out))
            << row.name;
        EXPECT_EQ(out, QString::fromLatin1(row.expected)) << row.name;
    }
    // When every candidate is taken, MakeName reports failure.
    QString out;
    EXPECT_FALSE(CReconciler::MakeName(
        QStringLiteral("AGE"), [](const QString&) { return true; }, out));
}

TEST(Reconcile, ConversionTextsAndValueTypes)
{
    // Match states map to their conversion texts, and the unset states -1 and -2 give an empty
    // text.
    const std::map<int, const char*> conv = { { 0, "No match" }, { 10, "Recode Needed" }, { 20, "Meaning" },
        { 25, "Equivalent" }, { 30, "Name Change" }, { 40, "Identical" }, { -1, "" }, { -2, "" } };
    for (const auto& [state, text] : conv)
        EXPECT_EQ(GetConvType(state), QString::fromLatin1(text)) << state;
    CVekVar var;
    // The value type is read from the type bits. 0x41 still reads as Numeric, 0x1001 gets an
    // "Automatic " prefix, and 0x1000 alone leaves just that prefix. 3, which has two type bits,
    // gives "".
    const std::map<int, const char*> types = { { 1, "Numeric" }, { 2, "Date" }, { 4, "Time of Day" },
        { 8, "Time Span" }, { 16, "Text" }, { 32, "Check List" }, { 0x81, "Rank List" },
        { 0x1001, "Automatic Numeric" }, { 0x41, "Numeric" }, { 0x1000, "Automatic " }, { 3, "" } };
    for (const auto& [type, text] : types) {
        var.m_iType = type;
        EXPECT_EQ(GetValueType(var), QString::fromLatin1(text)) << type;
    }
}

// A converted interview's status word says what the list showed for it in its own version, whatever the
// standard's mode makes of it.
TEST(Reconcile, AConvertedInterviewKeepsTheStatusItWasListedWith)
{
    // The rows show that complete paper data becomes unverified, under an interview standard and
    // under a paper one alike. Verified paper gains complete, a shipped mark survives, and a
    // complete interview becomes verified and complete under a paper standard.
    constexpr WORD kCapi = 3;
    constexpr WORD kPaper = WHMODE_DATA_ENTRY;
    const struct
    {
        const char* what;
        UINT nStatus;
        WORD wFrom, wTo;
        UINT nKept;
        const char* listed; // the list's marks under the standard
    } rows[] = {
        { "keyed paper to an interview standard", WHST_COMPLETE, kPaper, kCapi, WHST_UNVERIFIED, "Unverified" },
        { "verified paper to an interview standard", WHST_VERIFIED, kPaper, kCapi,
            WHST_VERIFIED | WHST_COMPLETE, "Verified, Complete" },
        { "shipped paper keeps its mark", WHST_COMPLETE | WHSTATUS_SHIPPED, kPaper, kCapi,
            WHST_UNVERIFIED | WHSTATUS_SHIPPED, "Shipped, Unverified" },
        { "complete interview to a paper standard", WHST_COMPLETE, kCapi, kPaper, WHST_COMPLETE | WHST_VERIFIED,
            "Verified, Complete" },
        { "incomplete interview to a paper standard", INTSTATUS_CODE2, kCapi, kPaper, INTSTATUS_CODE2,
            "Unverified, Incomplete" },
        { "interview to an interview standard", WHST_COMPLETE, kCapi, kCapi, WHST_COMPLETE, "Complete" },
        { "paper to a paper standard", WHST_COMPLETE, kPaper, kPaper, WHST_UNVERIFIED, "Unverified" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const UINT nKept = ConvertedStatus(row.nStatus, row.wFrom, row.wTo);
        EXPECT_EQ(nKept, row.nKept);
        // The status kept is listed under the standard's mode, which is the text the converted
        // interview will show.
        EXPECT_EQ(IntStatusMarks(ListedStatus(nKept, row.wTo)), QString::fromLatin1(row.listed));
    }
}

// ---- the whole road with real files ----

// What a version asks: name, question text, creation stamp; numbers and one coded item.
struct Item
{
    QString strName;
    QString strQuestion;
    DWORD dwStamp;
    bool bText = false;
    bool bCoded = false;
};

const QString kSurvey = QStringLiteral("Survey");

// Builds the control file of a version through the control document and runs one
// interview over it in the engine; the data file is copied to strTarget.
void RunInterview(const std::vector<Item>& items, DWORD dwModTime, const std::vector<zaitest::Step>& answers,
    const QString& strTarget)
{
    using namespace zaitest;
    // Builds one variable and one question per item. Text items use a text response and the rest
    // buttons; the coded item gets the two labels Male and Female.
    ControlBuilder b;
    b.Dict().m_Version.dwModTime = dwModTime;
    int n = 0;
    for (const Item& item : items) {
        const int v = item.bText ? b.AddText(item.strName)
            : item.bCoded ? b.AddCoded(item.strName, { QStringLiteral("Male"), QStringLiteral("Female") })
                          : b.AddNumber(item.strName, 0, 100000);
        CVekVar* pVar = b.Var(v);
        // The question number follows position, so YEARS and AGE are both Q3. The high stamp is
        // the low one with 0x01000000 added, so items given the same dwStamp in both versions get
        // identical stamps, which is how YEARS is matched to AGE.
        pVar->m_strText2 = QStringLiteral("Q%1").arg(++n);
        pVar->m_strText11 = item.strName.toLower();
        pVar->m_strText21 = item.strQuestion;
        pVar->m_dwElemLo = item.dwStamp;
        pVar->m_dwElemHi = 0x01000000 | item.dwStamp;
        if (item.bText)
            pVar->m_iType = 16;
        b.AddQuestion(v, item.strQuestion, 0, item.bText ? ZIC_RESP_TEXT : ZIC_RESP_BUTTONS);
    }
    // Variables 0 and 1, SITE and SUBJ, identify the interview, so an entry is named like "S2 P2".
    b.Dict().m_iSiteID = 0;
    b.Dict().m_iSubjectID = 1;
    b.AddInfo(QStringLiteral("Thank you"));
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // The given answers run first; one more step is appended after them.
    run.Screen().steps.assign(answers.begin(), answers.end());
    run.Screen().steps.push_back(Result(ZAI_RECORDED_NEXT));
    run.Run();
    ASSERT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    CArnDoc* pDoc = run.Zai().GetArnDoc();
    ASSERT_NE(pDoc, nullptr);
    const QString path = pDoc->GetPathName();
    // The interview is ended and written before the document is saved, so the copied data file
    // holds it.
    run.Zai().GetDict().EndInterview(1700000500, 1, static_cast<int>(run.Zai().GetItemCount()));
    ASSERT_TRUE(pDoc->WriteInterview());
    ASSERT_TRUE(pDoc->OnSaveDocument(path));
    // The engine is released before the copy, and any old target is removed first because
    // QFile::copy does not overwrite an existing file.
    run.pZai.reset();
    QFile::remove(strTarget);
    ASSERT_TRUE(QFile::copy(path, strTarget));
}

// The first version; the second renames AGE to YEARS, drops INCOME and adds PETS.
const std::vector<Item> kFirst = {
    { QStringLiteral("SITE"), QStringLiteral("Site?"), 0x101, true },
    { QStringLiteral("SUBJ"), QStringLiteral("Subject?"), 0x102, true },
    { QStringLiteral("AGE"), QStringLiteral("How old are you?"), 0x103 },
    { QStringLiteral("SEX"), QStringLiteral("Are you male or female?"), 0x104, false, true },
    { QStringLiteral("INCOME"), QStringLiteral("What is your income?"), 0x105 },
};
// The same stamps as kFirst for SITE, SUBJ, YEARS (0x103) and SEX. PETS has the new stamp 0x106,
// and INCOME's 0x105 is absent.
const std::vector<Item> kSecond = {
    { QStringLiteral("SITE"), QStringLiteral("Site?"), 0x101, true },
    { QStringLiteral("SUBJ"), QStringLiteral("Subject?"), 0x102, true },
    { QStringLiteral("YEARS"), QStringLiteral("How old are you?"), 0x103 },
    { QStringLiteral("SEX"), QStringLiteral("Are you male or female?"), 0x104, false, true },
    { QStringLiteral("PETS"), QStringLiteral("How many pets do you have?"), 0x106 },
};

class ReconcileFiles : public testing::Test
{
protected:
    // Runs one interview in each version, with different modification times, and adds both to a
    // new warehouse. The first version added becomes standard 0. bDiscard is set to false so
    // reconciliation keeps PETS as a new standard variable.
    void SetUp() override
    {
        using namespace zaitest;
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("MAIN.HOB"));
        const QString first = m_dir.filePath(QStringLiteral("FIRST.ARN"));
        const QString second = m_dir.filePath(QStringLiteral("SECOND.ARN"));
        RunInterview(kFirst, 0x11111111,
            { AnswerText(QStringLiteral("S1")), AnswerText(QStringLiteral("P1")), AnswerNumber(34),
                AnswerNumber(2), AnswerNumber(52000) },
            first);
        RunInterview(kSecond, 0x22222222,
            { AnswerText(QStringLiteral("S2")), AnswerText(QStringLiteral("P2")), AnswerNumber(61),
                AnswerNumber(1), AnswerNumber(3) },
            second);
        // An ASSERT inside RunInterview returns only from that helper, so the fixture checks for a
        // failure here before going on.
        ASSERT_FALSE(HasFailure());
        m_questions.bDiscard = false;
        CLocalWhDoc wh;
        ASSERT_TRUE(wh.CreateDocument(m_path));
        for (const QString& source : { first, second }) {
            CWhDoc src;
            ASSERT_TRUE(src.OnOpenDocument(source)) << m_prompt.Texts().join(u'|').toStdString();
            ASSERT_EQ(src.GetIntCount(), 1u);
            ASSERT_GE(wh.AddInt(&src, 0), 0) << m_prompt.Texts().join(u'|').toStdString();
        }
        ASSERT_EQ(wh.GetVersCount(), 2u);
        ASSERT_EQ(wh.GetStandard(), 0);
        wh.SetModifiedFlag();
        ASSERT_TRUE(wh.OnSaveDocument(m_path));
    }
    // Uses EXPECT rather than ASSERT because a gtest ASSERT cannot be used in a function that
    // returns a value.
    std::unique_ptr<CLocalWhDoc> Open()
    {
        auto pDoc = std::make_unique<CLocalWhDoc>();
        EXPECT_TRUE(pDoc->OnOpenDocument(m_path)) << m_prompt.Texts().join(u'|').toStdString();
        return pDoc;
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The values of entry n by variable name, read through the document.
    static std::map<QString, QString> Values(CWhDoc& doc, UINT n)
    {
        std::map<QString, QString> out;
        const CBlockEntry* pEntry = doc.GetIntEntry(n);
        CVekIntData* pData = pEntry ? doc.GetInterview(n) : nullptr;
        CVekVersDict* pDict = pData ? doc.GetVersion(pEntry->m_nType) : nullptr;
        if (!pDict)
            return out;
        for (UINT v = 0; v < pDict->GetVarCount(); ++v) {
            const CVekValue* pValue = pData->GetVarData(v);
            const CVekVar* pVar = pDict->GetVarInfo(v);
            if (pValue && pVar && pValue->IsValueSet())
                out[pVar->m_strName] = (pVar->m_dwFlags & VARFLAG_NUMERIC) ? QString::number(pValue->m_lData)
                                                                           : pValue->m_strDisp;
        }
        return out;
    }
    std::vector<int> Targets(CWhDoc& doc, UINT nVersion)
    {
        std::vector<int> out;
        CVekVersDict* pDict = doc.GetVersion(nVersion);
        for (UINT v = 0; pDict && v < pDict->GetVarCount(); ++v)
            out.push_back(GetTarget(*pDict->GetVarInfo(v)));
        return out;
    }

    QTemporaryDir m_dir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
    ScriptedQuestions m_questions;
    // Every reconciliation in these tests answers from m_questions.
    CWhReconciliation m_recon { m_questions };
};

TEST_F(ReconcileFiles, ConvertingPutsEveryValueUnderItsStandardVariable)
{
    {
        auto pDoc = Open();
        IWhReconciliation* pPrevious = CLocalWhDoc::SetReconciliation(&m_recon);
        AgreeingHost host;
        CIntCommands cmds(host);
        // Only one interview is counted as converted: entry 0 is already in the standard version.
        EXPECT_EQ(cmds.Convert(pDoc.get(), { 0, 1 }), 1u);
        CLocalWhDoc::SetReconciliation(pPrevious);
        // The renamed variable is matched without a question; the new one is offered for discard and kept.
        EXPECT_EQ(m_questions.asked, QStringList { QStringLiteral("discard") });
        EXPECT_EQ(m_questions.texts,
            QStringList { QStringLiteral("Variable PETS is not in the standard version.  Discard it?") });
        EXPECT_EQ(m_questions.informed,
            QStringList { QStringLiteral("Reconciling  version #2 to version #1, the current standard.") });
        // After conversion version 1 reports state 2, and the entry's m_nType now names standard
        // 0.
        EXPECT_EQ(pDoc->GetVersionState(1), 2);
        EXPECT_EQ(pDoc->GetIntEntry(1)->m_nType, 0u);
        // Named by its identifier text again after the conversion.
        EXPECT_EQ(pDoc->GetIntEntry(1)->m_strName, QStringLiteral("S2 P2"));
        ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    }
    // Reopened, the standard has six variables, with PETS appended at 5. Version 1's targets map
    // YEARS onto AGE (2) and PETS onto 5, and INCOME (4) is left unanswered in the second
    // interview.
    auto pDoc = Open();
    CVekVersDict* pStd = pDoc->GetVersion(0);
    ASSERT_NE(pStd, nullptr);
    ASSERT_EQ(pStd->GetVarCount(), 6u);
    EXPECT_EQ(pStd->GetVarInfo(5)->m_strName, QStringLiteral("PETS"));
    EXPECT_EQ(Targets(*pDoc, 1), (std::vector<int> { 0, 1, 2, 3, 5 }));
    EXPECT_EQ(GetMatchState(*pDoc->GetVersion(1)->GetVarInfo(2)), MATCH_NAME_CHANGE);
    EXPECT_EQ(GetMatchState(*pDoc->GetVersion(1)->GetVarInfo(4)), MATCH_RECODE);
    const std::map<QString, QString> first = { { QStringLiteral("SITE"), QStringLiteral("S1") },
        { QStringLiteral("SUBJ"), QStringLiteral("P1") }, { QStringLiteral("AGE"), QStringLiteral("34") },
        { QStringLiteral("SEX"), QStringLiteral("2") },
        { QStringLiteral("INCOME"), QStringLiteral("52000") } };
    const std::map<QString, QString> second = { { QStringLiteral("SITE"), QStringLiteral("S2") },
        { QStringLiteral("SUBJ"), QStringLiteral("P2") }, { QStringLiteral("AGE"), QStringLiteral("61") },
        { QStringLiteral("SEX"), QStringLiteral("1") }, { QStringLiteral("PETS"), QStringLiteral("3") } };
    EXPECT_EQ(pDoc->GetIntEntry(0)->m_nType, 0u);
    EXPECT_EQ(pDoc->GetIntEntry(1)->m_nType, 0u);
    EXPECT_EQ(Values(*pDoc, 0), first);
    EXPECT_EQ(Values(*pDoc, 1), second);
    // The converted interview's version header is the standard's.
    EXPECT_EQ(pDoc->GetInterview(1)->m_Version, pStd->GetVersion());
}

TEST_F(ReconcileFiles, AConvertedInterviewKeepsAnIdentifierTheStandardsVariableHasNoValueFor)
{
    auto pDoc = Open();
    // The standard names its subjects by INCOME, which the second version never asked.
    pDoc->GetVersion(0)->m_iSubjectID = 4;
    ASSERT_TRUE(m_recon.Convert(pDoc.get(), 1)) << m_prompt.Texts().join(u'|').toStdString();
    CVekIntData* pData = pDoc->GetInterview(1);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->m_strSiteID, QStringLiteral("S2"));
    EXPECT_EQ(pData->m_strSubjectID, QStringLiteral("P2"));
}

// An interview the standard names by other identifiers than its own version did is renamed by its
// conversion: the twin it duplicated under the old name loses the mark, and so does the interview.
TEST_F(ReconcileFiles, AConvertedInterviewRenamedByTheStandardLeavesNoStaleDuplicate)
{
    auto pDoc = Open();
    // Keeping duplicates lets SECOND.ARN be added a second time as entry 2, and both copies carry
    // the duplicate mark.
    pDoc->m_nDupOption = WH_DUPS_KEEP;
    CWhDoc again;
    ASSERT_TRUE(again.OnOpenDocument(m_dir.filePath(QStringLiteral("SECOND.ARN"))));
    const int nTwin = pDoc->AddInt(&again, 0);
    ASSERT_EQ(nTwin, 2);
    ASSERT_NE(pDoc->GetIntEntry(1)->m_dwAttributeB & WHSTATUS_DUPLICATE, 0u);
    ASSERT_NE(pDoc->GetIntEntry(2)->m_dwAttributeB & WHSTATUS_DUPLICATE, 0u);
    // The standard names its subjects by their age.
    pDoc->GetVersion(0)->m_iSubjectID = 2;
    IWhReconciliation* pPrevious = CLocalWhDoc::SetReconciliation(&m_recon);
    AgreeingHost host;
    CIntCommands cmds(host);
    EXPECT_EQ(cmds.Convert(pDoc.get(), { 1 }), 1u);
    CLocalWhDoc::SetReconciliation(pPrevious);
    EXPECT_EQ(pDoc->GetIntEntry(1)->m_strName, QStringLiteral("S2 61"));
    EXPECT_EQ(pDoc->GetIntEntry(1)->m_dwAttributeB & WHSTATUS_DUPLICATE, 0u);
    EXPECT_EQ(pDoc->GetIntEntry(2)->m_dwAttributeB & WHSTATUS_DUPLICATE, 0u);
}

TEST_F(ReconcileFiles, DeReconcileReturnsToUnreconciledAndTheNextReconcileMapsTheSame)
{
    std::vector<int> before;
    {
        auto pDoc = Open();
        // The first run appends PETS to the standard, hence RECON_STD_CHANGED.
        ASSERT_TRUE(m_recon.Standardize(pDoc.get(), 1));
        EXPECT_EQ(m_recon.LastResult(), RECON_STD_CHANGED);
        before = Targets(*pDoc, 1);
        ASSERT_TRUE(m_recon.DeReconcile(pDoc.get(), 1));
        EXPECT_FALSE(m_recon.Reconciled(pDoc.get(), 1));
        ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    }
    auto pDoc = Open();
    // After DeReconcile and reopening, the version is back to state 1 with no standard index.
    EXPECT_EQ(pDoc->GetVersionState(1), 1);
    EXPECT_EQ(pDoc->GetVersion(1)->m_iStdVersion, -1);
    ASSERT_TRUE(m_recon.Standardize(pDoc.get(), 1));
    // The standard already has the variable the first run made.
    EXPECT_EQ(m_recon.LastResult(), RECON_STD_UNCHANGED);
    EXPECT_EQ(Targets(*pDoc, 1), before);
    EXPECT_EQ(pDoc->GetVersion(0)->GetVarCount(), 6u);
    EXPECT_TRUE(m_recon.Reconciled(pDoc.get(), 1));
}

TEST_F(ReconcileFiles, CancelInAQuestionLeavesTheWarehouseFileByteForByte)
{
    // The second version's age question was reworded: the meaning question is asked.
    const QByteArray before = Bytes(m_path);
    {
        auto pDoc = Open();
        // Renaming YEARS back to AGE and rewording it makes a same-name, changed-text match. That
        // is asked as "equiv1" after the discard question for PETS, and the Cancel answer hits it.
        CVekVersDict* pVer = pDoc->GetVersion(1);
        auto pChanged = std::make_unique<CVekVar>(*pVer->GetVarInfo(2));
        pChanged->m_strName = QStringLiteral("AGE");
        pChanged->m_strText21 = QStringLiteral("Your age?");
        ASSERT_TRUE(pVer->SetVar(2, pChanged.release()));
        m_questions.answers = { IReconQuestions::Answer::Cancel };
        IWhReconciliation* pPrevious = CLocalWhDoc::SetReconciliation(&m_recon);
        AgreeingHost host;
        CIntCommands cmds(host);
        EXPECT_EQ(cmds.Convert(pDoc.get(), { 1 }), 0u);
        CLocalWhDoc::SetReconciliation(pPrevious);
        // After the cancel, nothing is applied: the version stays at state 1, the entry stays in
        // version 1, the standard stays at five variables, the document is not marked modified,
        // and the file is unchanged.
        EXPECT_EQ(m_questions.asked, (QStringList { QStringLiteral("discard"), QStringLiteral("equiv1") }));
        EXPECT_EQ(pDoc->GetVersionState(1), 1);
        EXPECT_EQ(pDoc->GetIntEntry(1)->m_nType, 1u);
        EXPECT_EQ(pDoc->GetVersion(0)->GetVarCount(), 5u);
        EXPECT_FALSE(pDoc->IsModified());
    }
    EXPECT_EQ(Bytes(m_path), before);
}

TEST_F(ReconcileFiles, TheVersionsListRulesAndItsOk)
{
    auto pDoc = Open();
    CVersionsList rows(pDoc.get());
    ASSERT_EQ(rows.Rows().size(), 2u);
    EXPECT_EQ(rows.Rows()[1].strName, QStringLiteral("#2"));
    // The standard shows VPIC_STANDARD, and version 1, still unreconciled, shows
    // VPIC_NOT_RECONCILED. Deleting either is refused, the standard for being the standard and
    // version 1 for holding interviews.
    EXPECT_EQ(rows.Picture(0), VPIC_STANDARD);
    EXPECT_EQ(rows.Picture(1), VPIC_NOT_RECONCILED);
    EXPECT_EQ(rows.ToggleDelete(0), QString::fromLatin1(MSG_STANDARD_NOT_DELETED));
    EXPECT_EQ(rows.ToggleDelete(1), QString::fromLatin1(MSG_VERSION_HAS_INTS));
    // Giving row 1 the standard's name "#1" makes Apply fail and report the clashing row in nBad.
    rows.SetName(1, QStringLiteral("#1"));
    int nBad = -1;
    EXPECT_FALSE(rows.Apply(nBad));
    EXPECT_EQ(nBad, 1);
    rows.SetName(1, QStringLiteral("Second"));
    // Making row 1 the standard is accepted at once in the list. Row 0 is then shown as not
    // reconciled, row 1 can no longer be changed, and Apply writes both the standard and the new
    // name to the document.
    EXPECT_EQ(rows.SetStandard(1), QString());
    EXPECT_EQ(rows.Picture(0), VPIC_NOT_RECONCILED);
    EXPECT_FALSE(rows.CanChange(1));
    ASSERT_TRUE(rows.Apply(nBad));
    EXPECT_EQ(pDoc->GetStandard(), 1);
    EXPECT_EQ(pDoc->GetVersionName(1), QStringLiteral("Second"));
}

// A name the list did not edit is not written back: the version's name as the
// warehouse has it by OK (a version deciphered meanwhile shows its own name, not
// the stand-in "#2") stays.
TEST_F(ReconcileFiles, TheVersionsListWritesOnlyTheNamesEditedInIt)
{
    auto pDoc = Open();
    CVersionsList rows(pDoc.get());
    ASSERT_EQ(rows.Rows().size(), 2u);
    ASSERT_EQ(rows.Rows()[1].strName, QStringLiteral("#2"));
    // The warehouse renames version 1 after the list was built. Only row 0 is edited in the list,
    // so Apply must leave "Wave 2" in place.
    ASSERT_TRUE(pDoc->SetVersionName(1, QStringLiteral("Wave 2")));
    rows.SetName(0, QStringLiteral("Wave 1"));
    int nBad = -1;
    ASSERT_TRUE(rows.Apply(nBad));
    EXPECT_EQ(pDoc->GetVersionName(0), QStringLiteral("Wave 1"));
    EXPECT_EQ(pDoc->GetVersionName(1), QStringLiteral("Wave 2"));
}

TEST_F(ReconcileFiles, TheConversionPageKeepsItsCountsAndMakesVariables)
{
    auto pDoc = Open();
    ASSERT_TRUE(m_recon.Standardize(pDoc.get(), 1));
    // Count(n) is how many of the version's variables target standard variable n. After
    // Standardize YEARS (2) targets AGE (2), so moving it with SetMapping shifts the count from 2
    // to 4 and stores the target and the state in the variable.
    CConvMap map(pDoc->GetVersion(1), pDoc->GetVersion(0));
    EXPECT_EQ(map.Count(2), 1);
    EXPECT_EQ(map.Count(4), 0);
    map.SetMapping(2, 4, MATCH_MEANING);
    EXPECT_EQ(map.Count(2), 0);
    EXPECT_EQ(map.Count(4), 1);
    EXPECT_EQ(GetTarget(*pDoc->GetVersion(1)->GetVarInfo(2)), 4);
    EXPECT_EQ(GetMatchState(*pDoc->GetVersion(1)->GetVarInfo(2)), MATCH_MEANING);
    QString strError;
    // NewTarget appends a standard variable copied from YEARS at index 6, after the six already
    // there, with its state unset.
    EXPECT_EQ(map.NewTarget(2, strError), 6);
    EXPECT_EQ(pDoc->GetVersion(0)->GetVarInfo(6)->m_strName, QStringLiteral("YEARS"));
    EXPECT_EQ(GetMatchState(*pDoc->GetVersion(0)->GetVarInfo(6)), MATCH_UNSET);
    // Both dictionaries are written before the save, so on reopening the standard has seven
    // variables and YEARS still targets 4.
    ASSERT_TRUE(CWhReconciliation::WriteVersionAll(pDoc.get(), 1));
    ASSERT_TRUE(CWhReconciliation::RewriteVersion(pDoc.get(), 0));
    ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    pDoc.reset();
    auto pAgain = Open();
    EXPECT_EQ(pAgain->GetVersion(0)->GetVarCount(), 7u);
    EXPECT_EQ(GetTarget(*pAgain->GetVersion(1)->GetVarInfo(2)), 4);
}

// Once reconciliation has added a variable to the standard, an interview recorded under the standard
// before then holds fewer values than the standard's dictionary. It is still in the standard version:
// every export carries it, the new variable not answered, before the warehouse is saved (read through
// the document) and after it is saved and opened again (read beside the document, from the file).
TEST_F(ReconcileFiles, AnInterviewOlderThanAStandardVariableIsExportedEverywhere)
{
    // pandas reads the text and Stata files; each row as {AGE, PETS}, a missing value as null.
    const QString strPandas
        = QStringLiteral("import json, sys\n"
                         "import pandas as pd\n"
                         "kind, path = sys.argv[1], sys.argv[2]\n"
                         "df = pd.read_stata(path, convert_categoricals=False) if kind == 'dta'"
                         " else pd.read_csv(path, encoding='utf-16')\n"
                         "df.columns = [c.upper() for c in df.columns]\n"
                         "rows = [[None if pd.isna(r[c]) else int(r[c]) for c in ('AGE', 'PETS')]"
                         " for _, r in df.iterrows()]\n"
                         "print(json.dumps({'rows': rows}))\n");
    // The first interview predates PETS, so its PETS is missing (null); the second has AGE 61 and
    // PETS 3.
    const QJsonArray want { QJsonArray { 34, QJsonValue::Null }, QJsonArray { 61, 3 } };
    const auto exportAll = [&](CLocalWhDoc& doc, const QString& strWhen) {
        SCOPED_TRACE(strWhen.toStdString());
        const struct
        {
            UINT nType;
            const char* ext;
        } kinds[] = { { EXPORT_TEXT, "txt" }, { EXPORT_STATA, "dta" }, { EXPORT_SPSS17, "sav" } };
        for (const auto& kind : kinds) {
            const QString path
                = m_dir.filePath(QStringLiteral("%1.%2").arg(strWhen, QString::fromLatin1(kind.ext)));
            // Each export must carry both interviews. pandas reads the text and Stata files, and
            // pspp turns the SPSS file into CSV, where the missing PETS shows as a space.
            const WhExportResult result = CWhExport(doc).Export(kind.nType, path, WH_SUBSET_ALL);
            ASSERT_TRUE(result.bDone) << kind.ext << ": " << result.strReport.toStdString();
            EXPECT_EQ(result.nExported, 2u) << kind.ext << ": " << result.strReport.toStdString();
            EXPECT_EQ(result.nNotExported, 0u) << kind.ext;
            if (kind.nType == EXPORT_SPSS17) {
                const QString csv = path + QStringLiteral(".csv");
                const QString sps = path + QStringLiteral(".sps");
                ASSERT_TRUE(vektest::WriteFile(sps,
                    QStringLiteral("GET FILE='%1'.\nSAVE TRANSLATE /OUTFILE='%2' /TYPE=CSV /FIELDNAMES "
                                   "/CELLS=VALUES /REPLACE /KEEP=AGE PETS.\n")
                        .arg(path, csv)
                        .toUtf8()));
                const QByteArray out
                    = vektest::RunTool(QStringLiteral("pspp"), { QStringLiteral("-b"), sps });
                EXPECT_EQ(vektest::ReadFile(csv), QByteArray("AGE,PETS\n34, \n61,3\n")) << out.toStdString();
                continue;
            }
            const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
                { QStringLiteral("-c"), strPandas, QString::fromLatin1(kind.ext), path });
            EXPECT_EQ(QJsonDocument::fromJson(out).object()[QStringLiteral("rows")].toArray(), want)
                << kind.ext << ": " << out.toStdString();
        }
    };
    {
        // Exports once before saving, read through the document, and once after reopening, read
        // from the file.
        auto pDoc = Open();
        ASSERT_TRUE(m_recon.Convert(pDoc.get(), 1)) << m_prompt.Texts().join(u'|').toStdString();
        ASSERT_EQ(pDoc->GetVersion(0)->GetVarCount(), 6u);
        ASSERT_TRUE(pDoc->IsModified());
        exportAll(*pDoc, QStringLiteral("unsaved"));
        ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    }
    auto pDoc = Open();
    ASSERT_FALSE(pDoc->IsModified());
    ASSERT_EQ(pDoc->GetIntEntry(0)->m_nType, 0u);
    ASSERT_EQ(pDoc->GetIntEntry(1)->m_nType, 0u);
    exportAll(*pDoc, QStringLiteral("reopened"));
}

// Versions whose values are enciphered, each with its own key: the converted interview
// is written under the standard's key and reads back, with nothing in the clear.
TEST(ReconcileEnciphered, ConvertRewritesTheValuesUnderTheStandardsKey)
{
    using namespace intdoctest;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("LOCKED.HOB"));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    // Each version has four numeric variables with stamps 0x100 + v. The second renames variable
    // 2, keeping its stamp, and gives variable 3 a new stamp, so with discard refused that
    // variable becomes standard variable 4.
    auto version = [](DWORD dwModTime, bool bSecond) {
        auto pDict = MakeVersion(dwModTime, 4, PWF_ENCRYPT_DEFAULT);
        for (UINT v = 0; v < 4; ++v) {
            CVekVar* pVar = pDict->GetVarInfo(v);
            pVar->m_iType = VARTYPE_NUMERIC;
            pVar->m_dwFlags = VARFLAG_NUMERIC;
            pVar->m_dwElemLo = 0x100 + v;
            pVar->m_strText21 = QStringLiteral("Question %1?").arg(v);
        }
        if (bSecond) {
            pDict->GetVarInfo(2)->m_strName = QStringLiteral("RENAMED");
            pDict->GetVarInfo(3)->m_dwElemLo = 0x999;
        }
        return pDict;
    };
    {
        CLocalWhDoc doc;
        ASSERT_TRUE(doc.CreateDocument(path));
        doc.SetIdentity(kIdentity);
        auto pFirst = version(1111, false);
        auto pSecond = version(2222, true);
        ASSERT_TRUE(WriteOne(doc, *pFirst, 0));
        ASSERT_TRUE(WriteOne(doc, *pSecond, 1));
        doc.SetStandard(0);
        doc.SetModifiedFlag();
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    ScriptedQuestions questions;
    questions.bDiscard = false;
    CWhReconciliation recon(questions);
    {
        CLocalWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << prompt.Texts().join(u'|').toStdString();
        ASSERT_TRUE(doc.GetVersion(1)->IsEncUsingDefault());
        ASSERT_TRUE(recon.Convert(&doc, 1)) << prompt.Texts().join(u'|').toStdString();
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CLocalWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.GetIntEntry(1)->m_nType, 0u);
    CVekIntData* pData = doc.GetInterview(1);
    ASSERT_NE(pData, nullptr);
    // Pairs of (standard index, version index): version variable 3 now lives at standard 4.
    // Variables 0 and 1 display the site and subject texts.
    const std::pair<UINT, UINT> moved[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 4, 3 } };
    for (const auto& [nStd, nVer] : moved) {
        const CVekValue* pValue = pData->GetVarData(nStd);
        ASSERT_NE(pValue, nullptr) << nStd;
        EXPECT_EQ(pValue->m_lData, ValueOf(1, nVer)) << nStd;
        const QString strDisp = nVer == 0 ? SiteOf(1)
            : nVer == 1                   ? SubjectOf(1)
                                          : QString::number(ValueOf(1, nVer));
        EXPECT_EQ(pValue->m_strDisp, strDisp) << nStd;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The number is searched as UTF-16 bytes, so finding it would mean the value was stored
    // unenciphered.
    const QString clear = QString::number(ValueOf(1, 3));
    EXPECT_FALSE(
        file.readAll().contains(QByteArray(reinterpret_cast<const char*>(clear.utf16()), clear.size() * 2)));
}

} // namespace

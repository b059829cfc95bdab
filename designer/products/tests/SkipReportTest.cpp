// Tests of the skip and edit-check report: verdict rules, scope, relevance, automatic values and the test
// walk over specifications built in memory, read back by unrtf.
#include "designer/products/SkipReport.h"

#include "common/VekEval.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/tests/VekEvalTestSupport.h"
#include "designer/model/VarDict.h"
#include "designer/products/SkipReportBuild.h"
#include "designer/products/tests/ProductTestSpec.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QDate>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace {

// The report language for every builder here; the RTF header carries it as \deflang1033, and the
// German date test also uses it as the user's locale.
constexpr DWORD kEnglish = 1033;

// SkipTaken jumps on TRUE and never on FALSE. On an unknown verdict it jumps only when bMaybe is
// set: LOG_UNKNOWN gives false without it and true with it.
TEST(SkipReportTest, SkipsJumpOnTrueAndOnMaybeOnlyWhenAsked)
{
    struct Case
    {
        LOGVALUE v;
        bool bMaybe;
        bool bTaken;
    };
    const Case cases[] = { { LOG_TRUE, false, true }, { LOG_FALSE, true, false },
        { LOG_UNKNOWN, false, false }, { LOG_UNKNOWN, true, true } };
    // The streamed verdict and flag name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(SkipTaken(c.v, c.bMaybe), c.bTaken) << c.v << c.bMaybe;
}

// Without a skip (bSkip false), an edit acts on TRUE, and on an unknown verdict only when
// bActOnMaybe is set. With a skip, each answer turns over: it acts on FALSE, and on unknown only
// when bActOnMaybe is clear. So LOG_UNKNOWN with both flags set gives false.
TEST(SkipReportTest, EditsActOnTrueWhileTheirSkipsSkipOnFalse)
{
    struct Case
    {
        LOGVALUE v;
        bool bActOnMaybe;
        bool bSkip;
        bool bActs;
    };
    const Case cases[] = {
        { LOG_TRUE, false, false, true },
        { LOG_FALSE, false, false, false },
        { LOG_UNKNOWN, true, false, true },
        { LOG_UNKNOWN, false, false, false },
        { LOG_FALSE, false, true, true },
        { LOG_TRUE, false, true, false },
        { LOG_UNKNOWN, false, true, true },
        { LOG_UNKNOWN, true, true, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditActs(c.v, c.bActOnMaybe, c.bSkip), c.bActs) << c.v << c.bActOnMaybe << c.bSkip;
    // An unknown verdict prints as MAYBE, the word the walk tests below search for.
    EXPECT_EQ(VerdictText(LOG_UNKNOWN), QStringLiteral("MAYBE"));
}

// A default ranger keeps every skip and puts no variable in a section. After SetTarget(5, 2), a
// skip at element 5 is kept; when the first argument is true the third must also be 2, so (true,
// 5, 1) is dropped. Element 4 is dropped either way. SetSection(2, 4) puts element 2's variables
// in the section and keeps skips up to element 4 but not element 5.
TEST(SkipReportTest, RangerScopes)
{
    CSkipReportRanger all;
    EXPECT_TRUE(all.IsSkipInReport(false, 3, 0));
    EXPECT_FALSE(all.IsVarInSection(3));
    CSkipReportRanger target;
    target.SetTarget(5, 2);
    EXPECT_TRUE(target.IsSkipInReport(false, 5, 0));
    EXPECT_TRUE(target.IsSkipInReport(true, 5, 2));
    EXPECT_FALSE(target.IsSkipInReport(true, 5, 1));
    EXPECT_FALSE(target.IsSkipInReport(false, 4, 0));
    CSkipReportRanger section;
    section.SetSection(2, 4);
    EXPECT_TRUE(section.IsVarInSection(2));
    EXPECT_TRUE(section.IsSkipInReport(false, 4, 0));
    EXPECT_FALSE(section.IsSkipInReport(false, 5, 0));
}

TEST(SkipReportTest, TargetHandlerMarksPartsCombinedAndAutomaticSources)
{
    CVarDict dict;
    // Adds a variable to dict and returns what Add returns, the handle that IsRelevant and GetVar
    // take below.
    auto add = [&](const char* name, UINT nElem, int iType, int iLink) {
        auto* p = new CVarItems;
        p->m_strName = QString::fromLatin1(name);
        p->m_nElem = nElem;
        p->m_iType = iType;
        p->m_iTableLink = iLink;
        return dict.Add(p);
    };
    const UINT nDate = add("BDATE", 0, VT_DATE, -1);
    const UINT nPart = add("BDATEY", 0, VT_NUMERIC, -1);
    // BDATEY is a part of BDATE, so naming the date must mark its part as well.
    dict.GetVar(static_cast<int>(nDate))->m_arrSubs = { nPart };
    // A table link of -2 sets T&C apart, and TA links to it by its handle, so naming TA must mark
    // T&C too.
    const UINT nCombined = add("T&C", 1, VT_NUMERIC, -2);
    const UINT nTA = add("TA", 1, VT_NUMERIC, static_cast<int>(nCombined));
    // CALC is automatic and sits at element 4; OTHER is never named and must stay irrelevant.
    const UINT nAuto = add("CALC", 4, VT_AUTOMATIC | VT_NUMERIC, -1);
    const UINT nOther = add("OTHER", 5, VT_NUMERIC, -1);

    CSkipTargetHandler handler(dict.GetSize());
    CExpr expr;
    // Names go in with no dictionary positions. The lower-case "bdate" must still find BDATE, and
    // NONE, absent from the dictionary, adds nothing.
    expr.m_VarNames
        = { QStringLiteral("bdate"), QStringLiteral("TA"), QStringLiteral("CALC"), QStringLiteral("NONE") };
    handler.ProcessExpression(expr, dict);
    for (const UINT n : { nDate, nPart, nCombined, nTA, nAuto })
        EXPECT_TRUE(handler.IsRelevant(n)) << n;
    EXPECT_FALSE(handler.IsRelevant(nOther));
    std::vector<UINT> autos;
    // The first call yields the one referenced automatic, 4. The second call leaves the vector
    // empty, so each referenced automatic comes out only once.
    handler.GetReferencedAutoVars(autos);
    EXPECT_EQ(autos, std::vector<UINT> { 4 });
    handler.GetReferencedAutoVars(autos);
    EXPECT_TRUE(autos.empty());
}

class AutoProcessorTest : public ::testing::Test
{
protected:
    // Returns the fixture variable at index 6 with its first skip code set to 97, the value
    // FailedArithmeticIsUndefinedWithTheSkipCode expects after a failed calculation.
    CVekVar* Target()
    {
        CVekVar* pVar = m_fx.m_dict.GetVarInfo(6);
        pVar->m_lSkip1 = 97;
        return pVar;
    }
    // Evaluation fixture that supplies the dictionary and the data the processors read.
    evaltest::EvalFixture m_fx;
};

// A missing result shows as [Empty] and sets VAL_MISSING in the stored value's flags. The ASSERT
// on GetVarData comes first because the flags are read through that pointer.
TEST_F(AutoProcessorTest, MissingResultIsEmptyWithTheMissingFlag)
{
    CAutoProcessor proc(kEnglish);
    proc.SetExpression(AUTO_NUMERIC, evaltest::Build({ evaltest::Spec(SC_MSG) }));
    CVekVar* pVar = Target();
    ASSERT_TRUE(proc.CalcAuto(pVar, &m_fx.m_data));
    ASSERT_NE(pVar->GetVarData(), nullptr);
    EXPECT_EQ(pVar->GetDisp(), QStringLiteral("[Empty]"));
    EXPECT_EQ(pVar->GetVarData()->m_wFlags & VAL_MISSING, VAL_MISSING);
}

// A divided by zero cannot be computed: the display reads [Undefined] and the value becomes 97,
// the skip code Target set.
TEST_F(AutoProcessorTest, FailedArithmeticIsUndefinedWithTheSkipCode)
{
    CAutoProcessor proc(kEnglish);
    proc.SetExpression(
        AUTO_NUMERIC, evaltest::Build({ evaltest::Op(NOP_DIV), evaltest::V("A"), evaltest::Small(0) }));
    CVekVar* pVar = Target();
    ASSERT_TRUE(proc.CalcAuto(pVar, &m_fx.m_data));
    EXPECT_EQ(pVar->GetDisp(), QStringLiteral("[Undefined]"));
    EXPECT_EQ(pVar->GetValue(), 97);
}

// A + 4 gives 5, so the fixture's A holds 1. The literal is stored with its quotes and displayed
// without them. The mode kind displays the interview mode set on the processor, and an unknown
// kind such as 42 makes CalcAuto fail.
TEST_F(AutoProcessorTest, NumbersAndLiterals)
{
    CAutoProcessor proc(kEnglish);
    proc.SetExpression(
        AUTO_NUMERIC, evaltest::Build({ evaltest::Op(NOP_ADD), evaltest::V("A"), evaltest::Small(4) }));
    CVekVar* pVar = Target();
    ASSERT_TRUE(proc.CalcAuto(pVar, &m_fx.m_data));
    EXPECT_EQ(pVar->GetValue(), 5);
    EXPECT_EQ(pVar->GetDisp(), QStringLiteral("5"));

    CAutoProcessor literal(kEnglish);
    literal.SetExpression(AUTO_LITERAL, CExpr());
    literal.SetLiteral(QStringLiteral("\"hello\""));
    ASSERT_TRUE(literal.CalcAuto(pVar, &m_fx.m_data));
    EXPECT_EQ(pVar->GetDisp(), QStringLiteral("hello"));
    EXPECT_EQ(literal.CalcUserDate(pVar, QDate(2026, 1, 2)), 2);

    CAutoProcessor mode(kEnglish);
    mode.SetExpression(AUTO_MODE, CExpr());
    mode.SetInterviewMode(21);
    ASSERT_TRUE(mode.CalcAuto(pVar, &m_fx.m_data));
    EXPECT_EQ(pVar->GetDisp(), QStringLiteral("21"));
    CAutoProcessor unknown(kEnglish);
    unknown.SetExpression(42, CExpr());
    EXPECT_FALSE(unknown.CalcAuto(pVar, &m_fx.m_data));
}

// The test date is the date the variable holds, whatever the process's locale
// and the user's are: neither a day-month swap nor a year a century off.
struct UserDateCase
{
    QLocale::Language language; // the process's locale
    QLocale::Territory territory;
    DWORD dwUser; // the user's locale
    // The date the variable must end up holding.
    QDate date;
};

// Names a case in gtest's messages; the first case prints as "en_GB / user 1033 / 2026-01-02".
void PrintTo(const UserDateCase& c, std::ostream* os)
{
    *os << QLocale(c.language, c.territory).name().toStdString() << " / user " << c.dwUser << " / "
        << c.date.toString(Qt::ISODate).toStdString();
}

class UserDateTest : public ::testing::TestWithParam<UserDateCase>
{
};

// The process and user locales both change before the fixture and processor are made. The process
// default is put back before any ASSERT can return early, so no later test sees it changed; the
// user's locale returns when user goes out of scope.
TEST_P(UserDateTest, TheVariableHoldsTheTestDate)
{
    const UserDateCase& c = GetParam();
    const QLocale previous;
    QLocale::setDefault(QLocale(c.language, c.territory));
    const platform::locale::ScopedUserDefaultLcid user(c.dwUser);
    evaltest::EvalFixture fx;
    CVekVar* pVar = fx.m_dict.GetVarInfo(6);
    CAutoProcessor proc(kEnglish);
    proc.SetExpression(AUTO_TODAY, CExpr());
    const int nResult = proc.CalcUserDate(pVar, c.date);
    QLocale::setDefault(previous);
    EXPECT_EQ(nResult, 0);
    ASSERT_NE(pVar->GetVarData(), nullptr) << c.date.toString(Qt::ISODate).toStdString();
    // The value is a day number counted from 30 December 1899, so 1 January 1900 would be 2. The
    // display is streamed only to explain a failure.
    EXPECT_EQ(pVar->GetValue(), static_cast<LONG>(QDate(1899, 12, 30).daysTo(c.date)))
        << c.date.toString(Qt::ISODate).toStdString() << " " << pVar->GetDisp().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, UserDateTest,
    ::testing::Values(
        // Day first in the process, month first for the user, and the reverse.
        UserDateCase { QLocale::English, QLocale::UnitedKingdom, 0x0409, QDate(2026, 1, 2) },
        UserDateCase { QLocale::English, QLocale::UnitedStates, 0x0809, QDate(2026, 1, 2) },
        UserDateCase { QLocale::English, QLocale::UnitedStates, 0x0809, QDate(2026, 12, 13) },
        // Another separator.
        UserDateCase { QLocale::German, QLocale::Germany, 0x0409, QDate(2026, 12, 13) },
        // The same locale both ways: a date of another century keeps its year.
        UserDateCase { QLocale::English, QLocale::UnitedStates, 0x0409, QDate(1990, 5, 1) },
        UserDateCase { QLocale::German, QLocale::Germany, 0x0407, QDate(2026, 12, 13) }));

// ---- the test walk ----

CExpr Cond(std::vector<evaltest::Piece> pieces)
{
    // Builds a condition expression from pieces, for an element's m_exprCondition.
    return evaltest::Build(pieces, false);
}

// Builds the report in memory and returns its bytes whether or not the build succeeded. The EXPECT
// compares the outcome with bExpectOk and prints the builder's error on a mismatch. The message id
// and the error string are copied out only when the caller passes somewhere to put them.
QByteArray Report(CVekDoc& doc, const CSkipReportOptions& opt, bool bExpectOk = true,
    UINT* pnMessage = nullptr, QString* pstrError = nullptr)
{
    // One measurer, made once, serves every report built through here.
    static const CFixedTwipsMeasurer fixed(100);
    CSkipReportBuilder builder(doc, kEnglish, opt, fixed);
    platform::MemFile file;
    const bool bOk = builder.BuildOn(file);
    EXPECT_EQ(bOk, bExpectOk) << builder.ErrorString().toStdString();
    if (pnMessage)
        *pnMessage = builder.MessageId();
    if (pstrError)
        *pstrError = builder.ErrorString();
    return file.Data();
}

class SkipWalkTest : public ::testing::Test
{
protected:
    // SUBJECT, AGE (test value 5), S1 empty condition skipping Q1, S2 inside
    // S1's range, Q2, E1 edit "AGE = 7" skipping Q3 when false, Q3, Q4.
    void SetUp() override
    {
        // Rows run SUBJECT 0, AGE 1, S1 2, Q1 3, S2 4, Q2 5, E1 6, Q3 7, Q4 8. So nS2 ends up 4,
        // and S1's two-element branch covers Q1 and S2.
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        spec.Data(QStringLiteral("AGE"), RT_NUMBER, [](CDataItems& data) {
            data.GetResponseItems()->SaveTest(data.GetResponseItems()->GetSpecifyTestType(), 5);
        });
        spec.Skip(QStringLiteral("S1"), BRANCH_SKIP, 2);
        spec.Data(QStringLiteral("Q1"), RT_NUMBER);
        nS2 = spec.Skip(QStringLiteral("S2"), BRANCH_SKIP, 1);
        spec.Data(QStringLiteral("Q2"), RT_NUMBER);
        spec.Add(ITEM_EDIT, [](CElementItems& items) {
            auto& edit = static_cast<CEditItems&>(items);
            edit.m_strItemID = QStringLiteral("E1");
            // With AGE at 5, AGE = 7 is false, which is when an edit with a skip acts (see
            // EditActs); its branch of one element covers Q3.
            edit.m_iBranchMode = 1;
            edit.m_nBranchCount = 1;
            edit.m_exprCondition = Cond({ evaltest::Eq(), evaltest::V("AGE"), evaltest::Small(7) });
        });
        spec.Data(QStringLiteral("Q3"), RT_NUMBER);
        spec.Data(QStringLiteral("Q4"), RT_NUMBER);
        spec.Validate();
    }
    ProductSpec spec;
    UINT nS2 = 0;
};

TEST_F(SkipWalkTest, EmptyConditionIsTakenAndLaterSkipsAreNotProcessed)
{
    // Each later search looks only in a window just after the instruction's heading, 600 or 400
    // bytes, so the match must belong to that instruction.
    const QByteArray rtf = Report(spec.Doc(), {});
    // The report opens with the RTF header carrying the report language.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\deff0\\deflang1033\n"));
    const qsizetype iS1 = rtf.indexOf("{\\b\\i S1}");
    ASSERT_GE(iS1, 0);
    EXPECT_TRUE(rtf.mid(iS1, 600).contains("Result: {\\b TRUE}"));
    EXPECT_TRUE(rtf.mid(iS1, 600).contains("Skip {\\b Q1, S2}"));
    const qsizetype iS2 = rtf.indexOf("{\\b\\i S2}");
    ASSERT_GE(iS2, 0);
    // S2 lies inside S1's taken branch, so the walk never evaluates it.
    EXPECT_TRUE(rtf.mid(iS2, 400).contains("Result: not processed"));
    // Q1 lay in S1's section: it holds its skip code, the not-applicable code.
    EXPECT_TRUE(rtf.contains("\\i Q1\\i0\\b0\\tab 99\\tab")) << rtf.toStdString();
    // AGE holds its test value.
    EXPECT_TRUE(rtf.contains("\\i AGE\\i0\\b0\\tab 5\\tab"));
    // The edit's condition is false: its skip action skips Q3.
    const qsizetype iE1 = rtf.indexOf("{\\b\\i E1}");
    ASSERT_GE(iE1, 0);
    EXPECT_TRUE(rtf.mid(iE1, 600).contains("{\\b FALSE}"));
    EXPECT_TRUE(rtf.mid(iE1, 600).contains("Skip {\\b Q3}"));
    // The closing brace of the outer RTF group ends the file.
    EXPECT_TRUE(rtf.endsWith("}"));
}

// A single-instruction scope naming no skip or edit reports the whole survey,
// with or without ignoring the instructions before the scope.
TEST_F(SkipWalkTest, UnknownIdentifierReportsTheEntireSurvey)
{
    // With no options the report names every instruction and the last question.
    const QByteArray whole = Report(spec.Doc(), {});
    for (const char* name : { "{\\b\\i S1}", "{\\b\\i S2}", "{\\b\\i E1}", "\\i Q4\\i0" })
        EXPECT_TRUE(whole.contains(name)) << name;
    for (const bool bIgnoreLeading : { false, true }) {
        CSkipReportOptions opt;
        opt.iScope = 1;
        opt.strItemId = QStringLiteral("NoSuchSkip");
        opt.bIgnoreLeading = bIgnoreLeading;
        // An identifier that matches no instruction must give, byte for byte, the same report as
        // no scope at all.
        EXPECT_EQ(Report(spec.Doc(), opt), whole) << bIgnoreLeading;
    }
}

TEST_F(SkipWalkTest, SingleInstructionScopeWritesOnlyThatInstruction)
{
    CSkipReportOptions opt;
    opt.iScope = 1;
    // Lower-case e1 still selects E1.
    opt.strItemId = QStringLiteral("e1");
    opt.bIgnoreLeading = true;
    const QByteArray rtf = Report(spec.Doc(), opt);
    EXPECT_TRUE(rtf.contains("{\\b\\i E1}"));
    EXPECT_FALSE(rtf.contains("{\\b\\i S1}"));
    // AGE, which E1's condition reads, still appears, while S1 before the edit and Q4 after it do
    // not.
    EXPECT_TRUE(rtf.contains("\\i AGE\\i0"));
    EXPECT_FALSE(rtf.contains("\\i Q4\\i0"));
}

TEST_F(SkipWalkTest, SectionWithoutVariablesStopsWith579)
{
    CSkipReportOptions opt;
    // Scope 2 is a range of elements from nFirst to nLast. Here it holds only S2, a skip with no
    // variables, so the build fails and the builder reports message 579.
    opt.iScope = 2;
    opt.nFirst = nS2;
    opt.nLast = nS2;
    UINT nMessage = 0;
    Report(spec.Doc(), opt, false, &nMessage);
    EXPECT_EQ(nMessage, 579u);
}

TEST_F(SkipWalkTest, UnrtfReadsTheReport)
{
    // Writes the report to a real file and reads it back with unrtf --text, so the output must
    // parse in another RTF reader. Unlike soffice below, unrtf is run without checking first that
    // it is installed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    static const CFixedTwipsMeasurer fixed(100);
    CSkipReportBuilder builder(spec.Doc(), kEnglish, {}, fixed);
    ASSERT_TRUE(builder.Build(path)) << builder.ErrorString().toStdString();
    const QString text
        = QString::fromUtf8(vektest::RunTool(QStringLiteral("unrtf"), { QStringLiteral("--text"), path }));
    for (const char* s : { "AGE", "S1", "S2", "E1", "TRUE", "FALSE", "not processed" })
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s;
}

// Conditions as the condition page stores them: the variables' names, with no
// dictionary position yet. The report binds them by name, so the condition
// reads and tests the variable it names, not the first of the dictionary
// (SUBJECT, whose test value 9 would turn each verdict around).
struct StoredCondition
{
    const char* pszWhat;
    UINT nKind; // ITEM_SKIP or ITEM_EDIT
    WORD wRel;
    WORD wValue;
    bool bInTable; // the instruction and AGE&C repeat over categories A and B
    const char* pszVerdict;
};

void PrintTo(const StoredCondition& c, std::ostream* os)
{
    *os << c.pszWhat;
}

class StoredConditionTest : public ::testing::TestWithParam<StoredCondition>
{
};

TEST_P(StoredConditionTest, ReadsAndTestsTheVariableItNames)
{
    const StoredCondition& c = GetParam();
    SCOPED_TRACE(c.pszWhat);
    // testValue(w) makes an edit that saves w as the question's test value under the specify test
    // type.
    const auto testValue = [](WORD wValue) {
        return [wValue](CDataItems& data) {
            data.GetResponseItems()->SaveTest(data.GetResponseItems()->GetSpecifyTestType(), wValue);
        };
    };
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER, testValue(9));
    const QString strAge = c.bInTable ? QStringLiteral("AGE&C") : QStringLiteral("AGE");
    // In a table the question follows the table's element; otherwise no table is made and nTable
    // stays 0.
    const UINT nTable = c.bInTable ? spec.Table(QStringLiteral("AB")) : 0;
    spec.Data(strAge, RT_NUMBER, [&](CDataItems& data) {
        if (c.bInTable)
            data.m_strSuffix = QStringLiteral("&C");
        testValue(5)(data);
    });
    CExpr cond = Cond(
        { evaltest::Rel(c.wRel), evaltest::V(strAge.toLatin1().constData()), evaltest::Small(c.wValue) });
    // Every name gets element 0, so the report is left only the name to bind by.
    cond.m_ElemNums = QList<DWORD>(cond.m_VarNames.size(), 0);
    spec.Add(c.nKind, [&](CElementItems& items) {
        if (c.nKind == ITEM_SKIP) {
            auto& skip = static_cast<CSkipItems&>(items);
            skip.m_strItemID = QStringLiteral("CHECK");
            skip.m_iBranchMode = BRANCH_SKIP;
            skip.m_nBranchCount = 1;
            skip.m_exprCondition = cond;
        } else {
            auto& edit = static_cast<CEditItems&>(items);
            edit.m_strItemID = QStringLiteral("CHECK");
            edit.m_iBranchMode = 0;
            edit.m_exprCondition = cond;
        }
    });
    // LAST gives the instruction an element after it.
    spec.Data(QStringLiteral("LAST"), RT_NUMBER);
    if (c.bInTable)
        spec.Doc().SetDataWord(nTable, 2, ROW_IN_TABLE);
    // Validate comes after the last change, so the dictionary read below is up to date.
    spec.Validate();

    const QByteArray rtf = Report(spec.Doc(), {});
    // Each time the instruction is met its condition shows the question number
    // of AGE (of the category's variable inside the table) and tests its value.
    const CVarDict& dict = spec.Doc().GetDictionary();
    QStringList shown;
    for (const char* pszName :
        c.bInTable ? std::vector<const char*> { "AGEA", "AGEB" } : std::vector<const char*> { "AGE" }) {
        const CVarItems* pVar = dict[QString::fromLatin1(pszName)];
        ASSERT_NE(pVar, nullptr) << pszName;
        shown.append(pVar->m_strQNum);
    }
    // SUBJECT's question number must differ from AGE's, or the check below could not tell which
    // variable the condition names.
    ASSERT_NE(shown.first(), dict[QStringLiteral("SUBJECT")]->m_strQNum);
    qsizetype i = 0;
    for (const QString& strQNum : shown) {
        // Starting one past the previous match finds each CHECK block in turn; a block runs to the
        // next \pard\par.
        i = rtf.indexOf("{\\b\\i CHECK", i + 1);
        ASSERT_GE(i, 0) << rtf.toStdString();
        const QByteArray block = rtf.mid(i, rtf.indexOf("\\pard\\par", i) - i);
        EXPECT_TRUE(block.contains("if ( " + strQNum.toLatin1() + " is ")) << block.toStdString();
        EXPECT_TRUE(block.contains(QByteArray("Result: {\\b ") + c.pszVerdict + "}")) << block.toStdString();
    }
    // No CHECK block beyond the expected ones may appear: one per category in a table, one
    // otherwise.
    EXPECT_EQ(rtf.indexOf("{\\b\\i CHECK", i + 1), -1);
}

INSTANTIATE_TEST_SUITE_P(Instructions, StoredConditionTest,
    ::testing::Values(StoredCondition { "skip, true", ITEM_SKIP, REL_EQ, 5, false, "TRUE" },
        StoredCondition { "skip, false", ITEM_SKIP, REL_GT, 7, false, "FALSE" },
        StoredCondition { "edit, true", ITEM_EDIT, REL_LT, 7, false, "TRUE" },
        StoredCondition { "edit, false", ITEM_EDIT, REL_EQ, 9, false, "FALSE" },
        StoredCondition { "skip in a table, true", ITEM_SKIP, REL_EQ, 5, true, "TRUE" },
        StoredCondition { "edit in a table, false", ITEM_EDIT, REL_GT, 5, true, "FALSE" }));

// Min and Max: a date or time whose bounds move with the day (or have none) shows them; a date inside
// fixed bounds and a plain number show nothing there.
TEST(SkipReportTest, MinAndMaxShowOnlyMovingBoundsAndRanges)
{
    // Day numbers, counted from 30 December 1899, of the first days of 2000 and 2010.
    const LONG lFirst = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2000, 1, 1)));
    const LONG lLast = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2010, 1, 1)));
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("SINCE"), RT_DATE, [&](CDataItems& data) {
        auto& date = static_cast<CRespDateItems&>(*data.GetResponseItems());
        date.m_lEarliest = lFirst;
        date.m_lLatest = RESP_LIMIT_TODAY;
        date.m_nTestType = 0; // the earliest date
    });
    spec.Data(QStringLiteral("WAKE"), RT_TIME, [](CDataItems& data) {
        auto& time = static_cast<CRespTimeItems&>(*data.GetResponseItems());
        time.m_lEarliest = RESP_LIMIT_NONE;
        time.m_lLatest = RESP_LIMIT_NOW;
        time.m_nTestType = 3;
        time.m_arrTest = { 7, 30, 0 };
    });
    spec.Data(QStringLiteral("FIXED"), RT_DATE, [&](CDataItems& data) {
        auto& date = static_cast<CRespDateItems&>(*data.GetResponseItems());
        date.m_lEarliest = lFirst;
        date.m_lLatest = lLast;
        date.m_nTestType = 2;
    });
    spec.Data(QStringLiteral("AGE"), RT_NUMBER, [](CDataItems& data) {
        data.GetResponseItems()->SaveTest(data.GetResponseItems()->GetSpecifyTestType(), 5);
    });
    spec.Validate();
    const QByteArray rtf = Report(spec.Doc(), {});
    // The value line of a name: from its italic name up to the next \par.
    const auto line = [&](const QByteArray& name) {
        const qsizetype i = rtf.indexOf("\\i " + name + "\\i0");
        EXPECT_GE(i, 0) << name.toStdString();
        return rtf.mid(i, rtf.indexOf("\\par", i) - i);
    };
    // SINCE's fixed earliest day shows as its day number, and its latest, today, shows as Current.
    EXPECT_TRUE(line("SINCE").endsWith(QStringLiteral("\\tab %1\\tab Current").arg(lFirst).toLatin1()))
        << line("SINCE").toStdString();
    // No earliest bound reads Unlimited, and a latest bound of now reads Current.
    EXPECT_TRUE(line("WAKE").endsWith("\\tab Unlimited\\tab Current")) << line("WAKE").toStdString();
    // Fixed date bounds and a plain number both leave the two columns empty.
    EXPECT_TRUE(line("FIXED").endsWith("\\f1\\tab \\tab ")) << line("FIXED").toStdString();
    EXPECT_TRUE(line("AGE").endsWith("\\f1\\tab \\tab ")) << line("AGE").toStdString();
}

// A skip on a question not yet asked cannot be decided.
class MaybeTest : public ::testing::TestWithParam<bool>
{
};

// Either way the verdict reads MAYBE. With bJump, the skip takes it as a jump over Q1; without it,
// the report says it branches to the next element.
TEST_P(MaybeTest, MaybeIsTakenOnlyWhenTheSkipJumpsOnUnknown)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    const bool bJump = GetParam();
    // S0 skips Q0, whose skip value is then its whole range: "Q0 > 3" is unknown.
    spec.Skip(QStringLiteral("S0"), BRANCH_SKIP, 1);
    spec.Data(QStringLiteral("Q0"), RT_NUMBER, [](CDataItems& data) { data.m_wSkipped = 0; });
    spec.Add(ITEM_SKIP, [&](CElementItems& items) {
        auto& skip = static_cast<CSkipItems&>(items);
        skip.m_strItemID = QStringLiteral("S1");
        skip.m_nBranchCount = 1;
        // The parameter flips only this switch, so the two runs differ only in what S1 does on an
        // unknown verdict.
        skip.m_iBranchOnMaybe = bJump ? 1 : 0;
        skip.m_exprCondition = Cond({ evaltest::Rel(REL_GT), evaltest::V("Q0"), evaltest::Small(3) });
    });
    spec.Data(QStringLiteral("Q1"), RT_NUMBER);
    spec.Data(QStringLiteral("Q2"), RT_NUMBER);
    spec.Validate();
    const QByteArray rtf = Report(spec.Doc(), {});
    const qsizetype i = rtf.indexOf("{\\b\\i S1}");
    ASSERT_GE(i, 0);
    const QByteArray block = rtf.mid(i, 600);
    EXPECT_TRUE(block.contains("Result: {\\b MAYBE}")) << block.toStdString();
    EXPECT_EQ(block.contains("Skip {\\b Q1}"), bJump);
    EXPECT_EQ(block.contains("Branch to next element"), !bJump);
}

INSTANTIATE_TEST_SUITE_P(JumpOnUnknown, MaybeTest, ::testing::Bool());

class ReportReadBack : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ReportReadBack, ReaderFindsEveryVariableAndInstruction)
{
    // The parameter picks the reader. unrtf prints text on its standard output; soffice writes
    // report.txt into dir.
    const QString strReader = QString::fromLatin1(GetParam());
    // soffice is optional, and the test is skipped where it is not found on the path.
    if (strReader == QLatin1String("soffice") && QStandardPaths::findExecutable(strReader).isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    ProductSpec spec;
    AddEveryKind(spec);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    static const CFixedTwipsMeasurer fixed(100);
    CSkipReportBuilder builder(spec.Doc(), kEnglish, {}, fixed);
    ASSERT_TRUE(builder.Build(path)) << builder.ErrorString().toStdString();
    QString text;
    if (strReader == QLatin1String("unrtf")) {
        text = QString::fromUtf8(
            vektest::RunTool(QStringLiteral("unrtf"), { QStringLiteral("--text"), path }));
    } else {
        // -env:UserInstallation points LibreOffice at a profile inside the temporary directory, so
        // the conversion uses a profile of its own.
        vektest::RunTool(QStandardPaths::findExecutable(strReader),
            { QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/lo"),
                QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(), path });
        text = QString::fromUtf8(vektest::ReadFile(dir.filePath(QStringLiteral("report.txt"))));
    }
    // Every question name, the automatic TODAY, and the words of the skip and edit instructions
    // that AddEveryKind built must survive the reader.
    for (const char* s : { "SUBJECT", "BRACES", "SEX", "COLOR", "FRUIT", "BDATE", "WAKE", "YEARS", "INCOME",
             "RATE", "NAME", "PHONE", "ORDER", "SKIPPED", "TODAY", "Calculated", "JUMP", "Edit-1", "TRUE",
             "Alert user", "Please check" })
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s;
    // JUMP's action names the question it skips.
    EXPECT_TRUE(text.contains(QStringLiteral("Skip SKIPPED")));
}

INSTANTIATE_TEST_SUITE_P(Readers, ReportReadBack, ::testing::Values("unrtf", "soffice"));

// The interview date of a German report reads as a German date, though the
// user's locale is English (United States).
TEST(SkipReportTest, DatesTakeTheReportLanguagesForm)
{
    constexpr DWORD kGerman = 0x0407;
    // The specification's one language is German; the process and user locales are set to English
    // (United States) only around the build.
    ProductSpec spec(kGerman);
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Add(ITEM_AUTO, [](CElementItems& items) {
        auto& a = static_cast<CAutoItems&>(items);
        a.m_strVarName = QStringLiteral("TODAY");
        a.m_iAutoKind = AUTO_TODAY;
    });
    spec.Validate();
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const platform::locale::ScopedUserDefaultLcid user(kEnglish);
    CSkipReportOptions opt;
    opt.bTestDate = true;
    opt.testDate = QDate(2026, 12, 13);
    static const CFixedTwipsMeasurer fixed(100);
    CSkipReportBuilder builder(spec.Doc(), kGerman, opt, fixed);
    platform::MemFile file;
    const bool bOk = builder.BuildOn(file);
    // The process default returns before the ASSERT, which could otherwise return with it still
    // changed.
    QLocale::setDefault(previous);
    ASSERT_TRUE(bOk) << builder.ErrorString().toStdString();
    const QByteArray rtf = file.Data();
    const qsizetype i = rtf.indexOf("\\i TODAY\\i0");
    ASSERT_GE(i, 0) << rtf.toStdString();
    const QByteArray line = rtf.mid(i, rtf.indexOf("\\par", i) - i);
    // 13 December 2026 in German form reads 13.12.2026.
    EXPECT_TRUE(line.contains("13.12.2026")) << line.toStdString();
}


// The value line of a variable, up to its paragraph's end; empty when the
// report has none.
QByteArray ValueLine(const QByteArray& rtf, const char* pszName)
{
    const qsizetype i = rtf.indexOf(QByteArray("\\i ") + pszName + "\\i0");
    return i < 0 ? QByteArray() : rtf.mid(i, rtf.indexOf("\\par", i) - i);
}

// A number with decimal places holds its test value at those places: the
// report shows it as the number the author typed and tests it as that number.
TEST(SkipReportTest, ADecimalTestValueIsTheNumberTyped)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("INCOME"), RT_NUMBER, [](CDataItems& data) {
        auto& number = static_cast<CRespNumberItems&>(*data.GetResponseItems());
        number.m_nDecimals = 2;
        number.m_lMin = 0;
        number.m_lMax = 1000; // whole units: 1000.00
        number.SaveTest(number.GetSpecifyTestType(), 1250); // 12.50
    });
    spec.Skip(QStringLiteral("RICH"), BRANCH_SKIP, 1);
    {
        // RICH sits at row 2, after SUBJECT and INCOME. It is read back to give it a condition,
        // made active and written, as Add does.
        std::unique_ptr<CElementItems> pItems = spec.Doc().ReadElement(2);
        static_cast<CSkipItems&>(*pItems).m_exprCondition
            = Cond({ evaltest::Rel(REL_GT), evaltest::V("INCOME"), evaltest::Small(100) });
        spec.Doc().SetActiveRow(2);
        ASSERT_TRUE(spec.Doc().WriteElement(pItems.get()));
    }
    spec.Data(QStringLiteral("SPEND"), RT_NUMBER);
    spec.Validate();
    const QByteArray rtf = Report(spec.Doc(), {});
    const QByteArray line = ValueLine(rtf, "INCOME");
    ASSERT_FALSE(line.isEmpty()) << rtf.toStdString();
    // The value column reads 12.500000 and the display reads 12.50, both from the stored 1250 at
    // two decimal places.
    EXPECT_TRUE(line.contains("\\tab 12.500000\\tab\\f0 12.50\\f1")) << line.toStdString();
    const qsizetype iSkip = rtf.indexOf("{\\b\\i RICH}");
    ASSERT_GE(iSkip, 0);
    // 12.50 > 100 is FALSE; testing the stored 1250 would have made it TRUE.
    EXPECT_TRUE(rtf.mid(iSkip, 600).contains("Result: {\\b FALSE}")) << rtf.mid(iSkip, 600).toStdString();
}

// A date or time answer holds its day number or its seconds, and reads as a
// date or a time; a bound at today takes the report's test date.
TEST(SkipReportTest, DateAndTimeTestValuesAreDatesAndTimes)
{
    // Day number of a date, counted from 30 December 1899.
    const auto days = [](const QDate& date) { return QDate(1899, 12, 30).daysTo(date); };
    struct Case
    {
        const char* pszName;
        int iType;
        std::function<void(CRespItems&)> edit;
        // The number the value column must show: a day number for a date, seconds for a time.
        long long llNumber;
        const char* pszDisplay;
    };
    const Case cases[] = {
        { "BORN", RT_DATE,
            [](CRespItems& resp) {
                auto& date = static_cast<CRespDateItems&>(resp);
                date.m_nTestType = date.GetSpecifyTestType();
                date.m_arrTest = { 1990, 5, 1 };
            },
            days(QDate(1990, 5, 1)), "1990" },
        { "SEEN", RT_DATE,
            [](CRespItems& resp) {
                auto& date = static_cast<CRespDateItems&>(resp);
                date.m_lEarliest = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2000, 1, 1)));
                date.m_lLatest = RESP_LIMIT_TODAY;
                date.m_nTestType = 2; // the latest date: today
            },
            days(QDate(2026, 12, 13)), "2026" },
        { "WAKE", RT_TIME,
            [](CRespItems& resp) {
                auto& time = static_cast<CRespTimeItems&>(resp);
                time.m_nTestType = time.GetSpecifyTestType();
                time.m_arrTest = { 7, 30, 0 };
            },
            7 * 3600 + 30 * 60, "7:30" },
    };
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    for (const Case& c : cases)
        spec.Data(QString::fromLatin1(c.pszName), c.iType,
            [&](CDataItems& data) { c.edit(*data.GetResponseItems()); });
    spec.Validate();
    CSkipReportOptions opt;
    opt.bTestDate = true;
    // SEEN's latest bound, today, takes this date, so its day number is that of 13 December 2026.
    opt.testDate = QDate(2026, 12, 13);
    const QByteArray rtf = Report(spec.Doc(), opt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const QByteArray line = ValueLine(rtf, c.pszName);
        ASSERT_FALSE(line.isEmpty()) << rtf.toStdString();
        // The number follows the end of the bold name and a tab. The display sits between \f0 and
        // \f1 and need only contain the year or the time given.
        EXPECT_TRUE(line.contains("\\b0\\tab " + QByteArray::number(c.llNumber) + "\\tab\\f0 "))
            << line.toStdString();
        const qsizetype iDisp = line.indexOf("\\f0 ");
        EXPECT_TRUE(line.mid(iDisp, line.indexOf("\\f1", iDisp) - iDisp).contains(c.pszDisplay))
            << line.toStdString();
    }
}

// A coded answer displays its label, as the interview shows it.
TEST(SkipReportTest, ACodedTestAnswerDisplaysItsLabel)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("WORK"), RT_YESNO, [](CDataItems& data) {
        CRespItems& resp = *data.GetResponseItems();
        resp.m_nTestType = 0; // yes
    });
    spec.Validate();
    const QByteArray rtf = Report(spec.Doc(), {});
    const QByteArray line = ValueLine(rtf, "WORK");
    ASSERT_FALSE(line.isEmpty()) << rtf.toStdString();
    // A yes answer holds code 1 and displays Yes.
    EXPECT_TRUE(line.contains("\\b0\\tab 1\\tab\\f0 Yes\\f1")) << line.toStdString();
}

} // namespace

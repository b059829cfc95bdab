// Tests of the evaluator's walk: three-valued logic, relations on ranges, specials, texts and lists,
// skipping, damage.
#include "common/VekEval.h"

#include "VekEvalTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace evaltest;

namespace {

// One row of the parameterised condition tests: the name becomes the generated test name, the
// pieces are built into the token array, and expected is the three-valued result EvaluateCondition
// must give.
struct CondCase
{
    const char* name;
    std::vector<Piece> pieces;
    LOGVALUE expected;
};

// Prints only the name, so gtest reports a failing row by its readable name instead of dumping the
// struct's bytes.
std::ostream& operator<<(std::ostream& os, const CondCase& c)
{
    return os << c.name;
}

// Each row gets its own fixture, so the data in m_fx.m_data starts out the same for every case.
class VekEvalCondTest : public ::testing::TestWithParam<CondCase>
{
protected:
    EvalFixture m_fx;
};

TEST_P(VekEvalCondTest, Evaluates)
{
    // Build turns the pieces into a CExpr whose token array the evaluator walks from position 0.
    const CExpr expr = Build(GetParam().pieces);
    CVekEval eval(&expr, &m_fx.m_data);
    const LOGVALUE got = eval.EvaluateCondition();
    EXPECT_EQ(got, GetParam().expected) << "got " << LogName(got);
    // A walk that did not fail stops exactly at the end of the expression.
    try {
        // EvaluateCondition has already moved the position, so it is reset before the second,
        // direct walk through LogExpr.
        eval.SetPosition(0);
        eval.LogExpr();
        // GetPosition counts tokens, so a full walk must land on m_Tokens.size(): it stops neither
        // short of the last operand nor past it.
        EXPECT_EQ(eval.GetPosition(), expr.m_Tokens.size());
    } catch (const CNumValueException&) {
        // LogExpr passes arithmetic failures through as CNumValueException, and EvaluateCondition
        // must have reported those same cases as unknown; a throw in any other case fails here.
        EXPECT_EQ(got, LOG_UNKNOWN);
    }
}

// Shared relation and operator tokens: the second argument of Rel picks a special-code, string or
// list comparison, or a string list with both flags; plain Rel compares numbers and ranges.
const DWORD kGe = Rel(REL_GE);
const DWORD kLe = Rel(REL_LE);
const DWORD kLt = Rel(REL_LT);
const DWORD kGt = Rel(REL_GT);
const DWORD kEqSpec = Rel(REL_EQ, TF_REL_SPECIAL);
const DWORD kNeSpec = Rel(REL_NE, TF_REL_SPECIAL);
const DWORD kEqStr = Rel(REL_EQ, TF_REL_STRING);
const DWORD kNeStr = Rel(REL_NE, TF_REL_STRING);
const DWORD kLtStr = Rel(REL_LT, TF_REL_STRING);
const DWORD kEqList = Rel(REL_EQ, TF_REL_LIST);
const DWORD kNeList = Rel(REL_NE, TF_REL_LIST);
const DWORD kEqStrList = Rel(REL_EQ, TF_REL_LIST | TF_REL_STRING);
const DWORD kNeStrList = Rel(REL_NE, TF_REL_LIST | TF_REL_STRING);
const DWORD kDiv = Op(NOP_DIV);
const DWORD kMul = Op(NOP_MUL);

// A = 1, B = [1, 3]: "A = 2" is false, "B = 2" unknown, "A = 1" true.
INSTANTIATE_TEST_SUITE_P(Logic, VekEvalCondTest,
    ::testing::Values(CondCase { "AndFalseFirstBeatsUnknown",
                          { And(), Eq(), V("A"), Small(2), Eq(), V("B"), Small(2) }, LOG_FALSE },
        CondCase { "AndFalseSecondBeatsUnknown", { And(), Eq(), V("B"), Small(2), Eq(), V("A"), Small(2) },
            LOG_FALSE },
        CondCase {
            "AndUnknownAndTrue", { And(), Eq(), V("B"), Small(2), Eq(), V("A"), Small(1) }, LOG_UNKNOWN },
        CondCase { "AndTrueTrue", { And(), Eq(), V("A"), Small(1), kGe, V("B"), Small(1) }, LOG_TRUE },
        CondCase {
            "OrTrueFirstBeatsUnknown", { Or(), Eq(), V("A"), Small(1), Eq(), V("B"), Small(2) }, LOG_TRUE },
        CondCase {
            "OrTrueSecondBeatsUnknown", { Or(), Eq(), V("B"), Small(2), Eq(), V("A"), Small(1) }, LOG_TRUE },
        CondCase { "OrFalseUnknown", { Or(), Eq(), V("A"), Small(2), Eq(), V("B"), Small(2) }, LOG_UNKNOWN },
        CondCase { "OrFalseFalse", { Or(), Eq(), V("A"), Small(2), Eq(), V("A"), Small(3) }, LOG_FALSE },
        CondCase { "NotSwaps", { Not(), Eq(), V("A"), Small(1) }, LOG_FALSE },
        CondCase { "NotKeepsUnknown", { Not(), Eq(), V("B"), Small(2) }, LOG_UNKNOWN },
        // The skipped operand is not evaluated: its division by zero never happens.
        CondCase { "AndSkipsSecond",
            { And(), Eq(), V("A"), Small(2), Eq(), kDiv, Small(1), Small(0), Small(1) }, LOG_FALSE },
        CondCase { "OrSkipsSecond",
            { Or(), Eq(), V("A"), Small(1), Eq(), kDiv, Small(1), Small(0), Small(1) }, LOG_TRUE },
        CondCase { "DivisionByZeroIsUnknown", { Eq(), kDiv, V("A"), Small(0), Small(1) }, LOG_UNKNOWN },
        CondCase { "DivisionByRangeWithoutZero", { kGt, kDiv, Small(1), V("B"), Small(0) }, LOG_TRUE },
        CondCase {
            "OverflowIsUnknown", { Eq(), kMul, N(2000000000), N(2000000000), Small(1) }, LOG_UNKNOWN }),
    [](const auto& info) { return std::string(info.param.name); });

// Relations on ranges with B = [1, 3]: a relation is definite only when every value in the range
// agrees. For example "B >= 1" is true since the range starts at 1, "B = 2" is unknown because 2
// lies inside, and "B = 5" is false since 5 lies outside.
INSTANTIATE_TEST_SUITE_P(Relations, VekEvalCondTest,
    ::testing::Values(CondCase { "PointEqual", { Eq(), V("A"), Small(1) }, LOG_TRUE },
        CondCase { "RangeEqualInside", { Eq(), V("B"), Small(2) }, LOG_UNKNOWN },
        CondCase { "RangeEqualOutside", { Eq(), V("B"), Small(5) }, LOG_FALSE },
        CondCase { "NotEqualNegates", { Ne(), V("A"), Small(1) }, LOG_FALSE },
        CondCase { "NotEqualKeepsUnknown", { Ne(), V("B"), Small(2) }, LOG_UNKNOWN },
        CondCase { "NotEqualDisjoint", { Ne(), V("B"), Small(5) }, LOG_TRUE },
        CondCase { "GreaterEqualKeepsUnknown", { kGe, V("B"), Small(2) }, LOG_UNKNOWN },
        CondCase { "LessEqualKeepsUnknown", { kLe, V("B"), Small(2) }, LOG_UNKNOWN },
        CondCase { "GreaterEqualAtBottom", { kGe, V("B"), Small(1) }, LOG_TRUE },
        CondCase { "LessEqualAtTop", { kLe, V("B"), Small(3) }, LOG_TRUE },
        CondCase { "LessThan", { kLt, V("A"), Small(2) }, LOG_TRUE },
        CondCase { "LessThanNot", { kLt, V("A"), Small(1) }, LOG_FALSE },
        CondCase { "GreaterThan", { kGt, V("B"), Small(0) }, LOG_TRUE },
        CondCase { "GreaterThanRange", { kGt, V("B"), Small(2) }, LOG_UNKNOWN },
        CondCase { "DecimalConstant", { Eq(), V("C"), N(250, 2) }, LOG_TRUE },
        CondCase { "DecimalConstantDiffers", { kLt, V("C"), N(251, 2) }, LOG_TRUE },
        CondCase {
            "TolerancePlusMinus", { Eq(), Op(NOP_TOLERANCE), V("A"), Small(1), Small(2) }, LOG_UNKNOWN },
        // NOVAL has no value record: its allowed range 5 to 10 stands in.
        CondCase { "NoValueUsesAllowedRange", { kGe, V("NOVAL"), Small(5) }, LOG_TRUE },
        CondCase { "NoValueRangeUnknown", { Eq(), V("NOVAL"), Small(7) }, LOG_UNKNOWN },
        CondCase { "NoValueBelowRange", { kLt, V("NOVAL"), Small(5) }, LOG_FALSE }),
    [](const auto& info) { return std::string(info.param.name); });

// DK holds don't know with code 8 and the range [0, 10], so only the code rule
// makes "= 8" and "= 9" definite.
INSTANTIATE_TEST_SUITE_P(Specials, VekEvalCondTest,
    ::testing::Values(CondCase { "CodeEqualsConstant", { Eq(), V("DK"), Small(8) }, LOG_TRUE },
        CondCase { "CodeDiffersFromConstant", { Eq(), V("DK"), Small(9) }, LOG_FALSE },
        CondCase { "CodeNotEqual", { Ne(), V("DK"), Small(8) }, LOG_FALSE },
        CondCase { "CodeNotEqualOther", { Ne(), V("DK"), Small(9) }, LOG_TRUE },
        CondCase { "CodeFromTable", { Eq(), V("DK"), N(8) }, LOG_TRUE },
        CondCase { "OrderUsesRange", { kLt, V("DK"), Small(9) }, LOG_UNKNOWN },
        CondCase { "ExpressionUsesRange", { Eq(), Op(NOP_ADD), V("DK"), Small(0), Small(9) }, LOG_UNKNOWN },
        CondCase { "IsDK", { kEqSpec, V("DK"), Spec(SC_DK) }, LOG_TRUE },
        CondCase { "IsNotDK", { kNeSpec, V("DK"), Spec(SC_DK) }, LOG_FALSE },
        CondCase { "AnswerIsNotDK", { kEqSpec, V("A"), Spec(SC_DK) }, LOG_FALSE },
        CondCase { "DKIsNotRef", { kEqSpec, V("DK"), Spec(SC_REF) }, LOG_FALSE },
        CondCase { "DKIsNotNA", { kNeSpec, V("DK"), Spec(SC_NA) }, LOG_TRUE },
        CondCase { "SkippedIsSK", { kEqSpec, V("SK"), Spec(SC_SK) }, LOG_TRUE },
        CondCase { "SkippedIsSK1", { kEqSpec, V("SK"), Spec(SC_SK1) }, LOG_TRUE },
        CondCase { "SkippedIsNotSK2", { kEqSpec, V("SK"), Spec(SC_SK2) }, LOG_FALSE },
        CondCase { "MissingIsMSG", { kEqSpec, V("M"), Spec(SC_MSG) }, LOG_TRUE },
        CondCase { "AnswerIsNotMSG", { kEqSpec, V("A"), Spec(SC_MSG) }, LOG_FALSE },
        CondCase { "NoRecordIsNotDK", { kEqSpec, V("NOVAL"), Spec(SC_DK) }, LOG_FALSE }),
    [](const auto& info) { return std::string(info.param.name); });

// Strings compare exactly, so "hello" and "Hello" differ. ListOf(n) is followed by n members; a
// list is true if some member surely equals the left side, and unknown if only a range overlaps
// one. For example B = [1, 3] against (2, 9) gives unknown, while 1 against (B, A) is true because
// A is exactly 1.
INSTANTIATE_TEST_SUITE_P(StringsAndLists, VekEvalCondTest,
    ::testing::Values(CondCase { "StringEqual", { kEqStr, V("S"), S("hello") }, LOG_TRUE },
        CondCase { "StringCaseMatters", { kEqStr, V("S"), S("Hello") }, LOG_FALSE },
        CondCase { "StringNotEqual", { kNeStr, V("S"), S("world") }, LOG_TRUE },
        CondCase { "StringOrder", { kLtStr, V("S"), S("world") }, LOG_TRUE },
        CondCase { "StringConstants", { kEqStr, S("a"), S("a") }, LOG_TRUE },
        CondCase { "ListMember", { kEqList, V("A"), ListOf(3), Small(3), Small(1), Small(2) }, LOG_TRUE },
        CondCase { "ListNoMember", { kEqList, V("A"), ListOf(2), Small(4), Small(5) }, LOG_FALSE },
        CondCase { "ListRangeUnknown", { kEqList, V("B"), ListOf(2), Small(2), Small(9) }, LOG_UNKNOWN },
        CondCase { "ListNone", { kNeList, V("A"), ListOf(2), Small(4), Small(5) }, LOG_TRUE },
        CondCase { "ListNoneFalse", { kNeList, V("A"), ListOf(2), Small(4), Small(1) }, LOG_FALSE },
        CondCase { "ListNoneUnknown", { kNeList, V("B"), ListOf(1), Small(2) }, LOG_UNKNOWN },
        CondCase { "ListVariableMember", { kEqList, Small(1), ListOf(2), V("B"), V("A") }, LOG_TRUE },
        CondCase { "ListSpecialCode", { kEqList, V("DK"), ListOf(2), Small(7), Small(8) }, LOG_TRUE },
        CondCase { "ListSpecialCodeAbsent", { kEqList, V("DK"), ListOf(2), Small(7), Small(9) }, LOG_FALSE },
        CondCase { "StringList", { kEqStrList, V("S"), ListOf(2, true), S("x"), S("hello") }, LOG_TRUE },
        CondCase { "StringListNone", { kNeStrList, V("S"), ListOf(2, true), S("x"), S("y") }, LOG_TRUE }),
    [](const auto& info) { return std::string(info.param.name); });

// Conditions inside if(): the unknown branch.
INSTANTIATE_TEST_SUITE_P(If, VekEvalCondTest,
    ::testing::Values(
        CondCase { "UnknownTakesSecondOfThree",
            { Eq(), Fn(FN_IF, 3), Eq(), V("B"), Small(2), Small(1), Small(2), Small(2) }, LOG_TRUE },
        CondCase { "UnknownTakesThirdOfFour",
            { Eq(), Fn(FN_IF, 4), Eq(), V("B"), Small(2), Small(1), Small(2), Small(3), Small(3) },
            LOG_TRUE },
        CondCase { "TrueTakesFirst",
            { Eq(), Fn(FN_IF, 4), Eq(), V("A"), Small(1), Small(1), Small(2), Small(3), Small(1) },
            LOG_TRUE },
        CondCase { "FalseTakesSecond",
            { Eq(), Fn(FN_IF, 4), Eq(), V("A"), Small(2), Small(1), Small(2), Small(3), Small(2) },
            LOG_TRUE },
        CondCase { "BranchNotTakenIsNotEvaluated",
            { Eq(), Fn(FN_IF, 3), Eq(), V("A"), Small(1), Small(1), kDiv, Small(1), Small(0), Small(1) },
            LOG_TRUE }),
    [](const auto& info) { return std::string(info.param.name); });

// Plain fixture for the single tests that check more than one condition result.
class VekEvalTest : public ::testing::Test
{
protected:
    EvalFixture m_fx;
};

// Missing is both a value and a marker: as a number it is the range [-99, 100] with divisor 1, and
// using it sets EVAL_USED_MISSING in the evaluator's flags.
TEST_F(VekEvalTest, MissingConstantIsAWideRangeAndMarksTheFlag)
{
    const CExpr expr = Build({ Spec(SC_MSG) });
    CVekEval eval(&expr, &m_fx.m_data);
    // Starts false so that ASSERT_TRUE proves EvaluateNumber set it.
    bool ok = false;
    const CVekNumValue v = eval.EvaluateNumber(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v.lMin, -99);
    EXPECT_EQ(v.lMax, 100);
    EXPECT_EQ(v.lDiv, 1);
    EXPECT_EQ(eval.GetFlags() & EVAL_USED_MISSING, EVAL_USED_MISSING);

    // Don't know, used the same way, is the point 0 and leaves the missing flag clear, so the flag
    // follows SC_MSG alone.
    const CExpr other = Build({ Spec(SC_DK) });
    CVekEval eval2(&other, &m_fx.m_data);
    const CVekNumValue zero = eval2.EvaluateNumber(&ok);
    EXPECT_EQ(zero.lMin, 0);
    EXPECT_EQ(zero.lMax, 0);
    EXPECT_EQ(eval2.GetFlags() & EVAL_USED_MISSING, 0);
}

TEST_F(VekEvalTest, ArithmeticFailureGivesNoNumber)
{
    const CExpr expr = Build({ kDiv, Small(1), Small(0) });
    CVekEval eval(&expr, &m_fx.m_data);
    // Starts true so the test sees EvaluateNumber clear it on failure.
    bool ok = true;
    eval.EvaluateNumber(&ok);
    EXPECT_FALSE(ok);
    // The walk's own members leave the failure to the caller.
    eval.SetPosition(0);
    // MathExpr called on its own throws the division-by-zero exception, while EvaluateNumber above
    // caught it and turned it into ok = false.
    EXPECT_THROW(eval.MathExpr(), CDivideByZeroException);
}

TEST_F(VekEvalTest, OlderRecordsFindVariablesByName)
{
    // Passing false to Build leaves m_ElemNums empty, which the assertion checks, so the evaluator
    // has only the names to go by.
    const CExpr expr = Build({ And(), Eq(), V("a"), Small(1), Eq(), V("noval"), Small(7) }, false);
    ASSERT_TRUE(expr.m_ElemNums.isEmpty());
    CVekEval eval(&expr, &m_fx.m_data);
    // Unknown is what A = 1 (true) and NOVAL = 7 (unknown within its range 5 to 10) give together
    // under AND.
    EXPECT_EQ(eval.EvaluateCondition(), LOG_UNKNOWN);
}

// FlushExpr steps over exactly one sub-expression, whatever it holds, and
// evaluates nothing on the way.
TEST_F(VekEvalTest, FlushExprSkipsOneSubExpression)
{
    // Each sample covers a kind of sub-expression: a constant, a variable, a negation, nested
    // logic mixing special, string and list relations, a table number, division by zero on
    // missing, if with nested functions, and collapse with five arguments.
    const std::vector<std::vector<Piece>> cases = {
        { Small(5) },
        { V("A") },
        { Not(), Eq(), V("A"), Small(1) },
        { And(), Or(), kEqSpec, V("DK"), Spec(SC_DK), kEqStr, V("S"), S("x"), Not(), kEqList, V("A"),
            ListOf(3), Small(1), V("B"), N(12345) },
        { Op(NOP_NEGATE), kDiv, Spec(SC_MSG), Small(0) },
        { Fn(FN_IF, 4), Eq(), V("B"), Small(2), Fn(FN_CONCAT, 2), S("a"), S("b"), S("c"), Fn(FN_BOTTOM, 1),
            V("B") },
        { Fn(FN_COLLAPSE, 5), V("A"), Small(1), Small(2), Small(3), Small(4) },
    };
    for (const auto& pieces : cases) {
        const CExpr expr = Build(pieces);
        CExpr withTail = expr;
        // The extra trailing token must be left unread: a skip that ran to the end of the array
        // would fail the position check.
        withTail.m_Tokens.append(Small(99));
        CVekEval eval(&withTail, &m_fx.m_data);
        EXPECT_NO_THROW(eval.FlushExpr());
        EXPECT_EQ(eval.GetPosition(), expr.m_Tokens.size());
        // Zero flags show that nothing was evaluated, above all the SC_MSG under the division in
        // the fifth sample.
        EXPECT_EQ(eval.GetFlags(), 0);
    }
}

// An interview read from a long file holds one value record at a time: loading a
// list member's variable frees the record of the variable on the left. Its special
// code must still decide the constant members after that.
TEST_F(VekEvalTest, SpecialCodeInAListOutlivesLoadingAVariableMember)
{
    // Builds a file-backed copy of the fixture's data, so records are loaded one at a time as the
    // comment above describes.
    platform::MemFile file(QByteArray(4, '\0'));
    CVekIntData data;
    data.Create(&file, m_fx.m_data.GetSize(), BT_DATA_VALUES, true);
    data.SetDict(&m_fx.m_dict);
    // A variable with no value record, such as NOVAL, gives a null pointer and is not copied.
    for (UINT i = 0; i < m_fx.m_data.GetSize(); ++i) {
        if (const CVekValue* pValue = m_fx.m_data.GetVarData(i))
            data.ReplaceAt(i, new CVekValue(*pValue), true);
    }
    ASSERT_TRUE(data.WritePendingBlocks());
    // After the pending blocks are written, ReleaseAll drops the records held in memory, so each
    // lookup during evaluation must load its record again.
    data.ReleaseAll();

    // A is 1 and does not match DK, so only DK's code 8 against the constant member 8 decides
    // these results, and it does so after A's record has been loaded.
    const std::vector<std::pair<std::vector<Piece>, LOGVALUE>> cases = {
        { { kEqList, V("DK"), ListOf(2), V("A"), Small(8) }, LOG_TRUE },
        { { kNeList, V("DK"), ListOf(2), V("A"), Small(8) }, LOG_FALSE },
    };
    for (const auto& [pieces, expected] : cases) {
        const CExpr expr = Build(pieces);
        CVekEval eval(&expr, &data);
        EXPECT_EQ(eval.EvaluateCondition(), expected);
    }
}

// A raw token array for the damage tests; the name labels the generated test.
struct DamageCase
{
    const char* name;
    std::vector<DWORD> tokens;
    bool structural; // the shape itself is broken, so skipping fails too
};

std::ostream& operator<<(std::ostream& os, const DamageCase& c)
{
    return os << c.name;
}

class VekEvalDamageTest : public ::testing::TestWithParam<DamageCase>
{
protected:
    EvalFixture m_fx;
};

// A control file's token array is input like any other: a damaged one gives an
// unknown result, never a crash or a read past the array.
TEST_P(VekEvalDamageTest, DamagedArrayIsUnknown)
{
    // The tokens go into the array exactly as listed, with no check by Build.
    CExpr expr;
    for (DWORD t : GetParam().tokens)
        expr.m_Tokens.append(t);
    // One name and element number make index 0 the only valid variable, so any other variable
    // index lies past the table.
    expr.m_VarNames.append(QStringLiteral("A"));
    expr.m_ElemNums.append(0);
    CVekEval eval(&expr, &m_fx.m_data);
    // All three entry points must turn damage into their failure result: unknown, the text
    // "[Undefined]", or ok cleared.
    EXPECT_EQ(eval.EvaluateCondition(), LOG_UNKNOWN);
    EXPECT_EQ(eval.EvaluateString(), QStringLiteral("[Undefined]"));
    bool ok = true;
    eval.EvaluateNumber(&ok);
    EXPECT_FALSE(ok);
    // Cases not marked structural have a complete shape, so FlushExpr can step over them; only
    // broken shapes must make skipping throw too.
    if (GetParam().structural) {
        eval.SetPosition(0);
        EXPECT_THROW(eval.FlushExpr(), CNumValueException);
    }
}

// 100000 Not tokens in a row with no operand under them, so the array is both deeply nested and
// missing its innermost operand.
std::vector<DWORD> DeepNesting()
{
    std::vector<DWORD> tokens(100000, Not());
    return tokens;
}

// Out-of-range indices, such as variable 5 with one variable or string 0 with no strings, leave
// the shape whole. Counts larger than what follows break it: a list claiming 0xFFFF members with
// one present, or CONCAT claiming 15 arguments with one.
INSTANTIATE_TEST_SUITE_P(Damage, VekEvalDamageTest,
    ::testing::Values(DamageCase { "Empty", {}, true },
        DamageCase { "MissingOperand", { And(), Eq(), Small(1) }, true },
        DamageCase { "VariablePastTable", { Eq(), MakeToken(TT_VAR, 5), Small(1) }, false },
        DamageCase { "StringPastTable", { kEqStr, MakeToken(TT_STRING, 0), MakeToken(TT_STRING, 0) }, false },
        DamageCase { "NumberPastTable", { Eq(), MakeToken(TT_CONST | TF_CONST_TABLE, 3), Small(1) }, false },
        DamageCase { "ListLongerThanArray", { kEqList, Small(1), ListOf(0xFFFF), Small(1) }, true },
        DamageCase { "FunctionArgsPastEnd", { Eq(), Fn(FN_CONCAT, 15), Small(1) }, true },
        DamageCase { "UnknownFunction", { Eq(), Fn(12, 1), Small(1), Small(1) }, false },
        DamageCase { "UnknownToken", { MakeToken(0, 0) }, true },
        DamageCase { "DeepNesting", DeepNesting(), true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

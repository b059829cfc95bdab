// Tests of CParser: one table of texts with the tokens or the error each gives, the
// evaluator walking what was accepted, the fixed name list and the nesting cap.
#include "designer/model/Parser.h"

#include "common/Expr.h"
#include "common/VekEval.h"
#include "common/tests/VekEvalTestSupport.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Chooses the parser entry point in ParseAs: C for ParseLogical, M for ParseMath, S for
// ParseString.
enum Mode { C, M, S };

struct Row
{
    Mode mode = C;
    std::string text;
    // Accepted: the tokens as 8-digit hex words. Refused: empty.
    std::string tokens;
    UINT error = 0; // 400 + number for a refused text
    std::string message; // when the row pins the message
    std::vector<DWORD> numbers; // when the row pins the numeric-constant table
    std::string names; // when the row pins the name table, joined by ","
};

// gtest prints a parameter through PrintTo, so failures name the row by its text instead of
// dumping its bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.text;
}

// An accepted row. An empty tokens string skips the token comparison, but the row is still parsed
// and walked.
Row Ok(Mode mode, std::string text, std::string tokens)
{
    Row row;
    row.mode = mode;
    row.text = std::move(text);
    row.tokens = std::move(tokens);
    return row;
}

// A refused row. An nError of 0 with a message still counts as a refusal, which the blank-text row
// relies on.
Row Bad(Mode mode, std::string text, UINT nError, std::string message = {})
{
    Row row;
    row.mode = mode;
    row.text = std::move(text);
    row.error = nError;
    row.message = std::move(message);
    return row;
}

// Adds the expected numeric-constant table; an empty vector means the table is not compared.
Row WithNumbers(Row row, std::vector<DWORD> numbers)
{
    row.numbers = std::move(numbers);
    return row;
}

// Adds the expected name table, joined by commas; an empty string means it is not compared.
Row WithNames(Row row, std::string names)
{
    row.names = std::move(names);
    return row;
}

// Prints each token as eight uppercase hex digits, zero-padded and separated by single spaces, the
// form the table rows are written in.
std::string Hex(const QList<DWORD>& tokens)
{
    QStringList words;
    for (DWORD t : tokens)
        words << QStringLiteral("%1").arg(t, 8, 16, QChar(u'0')).toUpper();
    return words.join(u' ').toStdString();
}

bool ParseAs(CParser& parser, Mode mode, const QString& text)
{
    switch (mode) {
    case C:
        return parser.ParseLogical(text);
    case M:
        return parser.ParseMath(text);
    case S:
        return parser.ParseString(text);
    }
    // Covers a Mode value outside the three enumerators.
    return false;
}

// Walks the tokens the way the interview programs do, and reports whether the
// whole array was one well-formed expression.
void ExpectWalks(const CExpr& expr, const std::string& text)
{
    evaltest::EvalFixture fixture;
    CVekEval eval(&expr, &fixture.m_data);
    try {
        eval.FlushExpr();
    } catch (const CNumValueException&) {
        ADD_FAILURE() << "the evaluator finds the tokens of \"" << text << "\" damaged";
        return;
    }
    EXPECT_EQ(eval.GetPosition(), expr.m_Tokens.size()) << text;
}

// kName33 is refused with 409. kName31C is also 33 characters long, yet it is accepted and kept
// whole in the name table.
const std::string kName33(33, 'N');
const std::string kName31C = std::string(31, 'N') + "&C";

class ParserRows : public ::testing::TestWithParam<Row>
{
};

// Each row is parsed in its mode into a fresh CExpr, whose four tables the parser fills.
TEST_P(ParserRows, CompilesOrRefuses)
{
    const Row& row = GetParam();
    CExpr expr;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    const QString text = QString::fromStdString(row.text);
    const bool bOk = ParseAs(parser, row.mode, text);
    // A row is a refusal when it gives an error code or a message; the code is compared in both
    // cases.
    if (row.error != 0 || !row.message.empty()) {
        EXPECT_FALSE(bOk) << row.text;
        EXPECT_EQ(parser.GetErrorCode(), row.error)
            << row.text << ": " << parser.GetErrorString().toStdString();
        if (!row.message.empty()) {
            EXPECT_EQ(parser.GetErrorString().toStdString(), row.message) << row.text;
        }
        return;
    }
    // ASSERT, so the table comparisons never run on a failed parse.
    ASSERT_TRUE(bOk) << row.text << ": " << parser.GetErrorCode() << " "
                     << parser.GetErrorString().toStdString();
    EXPECT_EQ(parser.GetErrorCode(), 0u);
    // Each table is compared only when the row supplies it.
    if (!row.tokens.empty()) {
        EXPECT_EQ(Hex(expr.m_Tokens), row.tokens) << row.text;
    }
    if (!row.numbers.empty()) {
        EXPECT_EQ(std::vector<DWORD>(expr.m_NumConsts.begin(), expr.m_NumConsts.end()), row.numbers)
            << row.text;
    }
    if (!row.names.empty()) {
        EXPECT_EQ(expr.m_VarNames.join(u',').toStdString(), row.names) << row.text;
    }
    // The walk runs on every accepted row, so each one must also evaluate as one complete
    // expression.
    expr.m_strText = text;
    ExpectWalks(expr, row.text);
}

// "A = 1 and B = 2 or C = 3" and "((A) = 1 and (B = 2) or C = 3)" compile to identical tokens, as
// do "(A) = 1" and "A = 1": extra parentheses leave no trace. "age" and "AGE" share index 0, with
// one entry in the name table. A number like 12.50 is stored as 1250 in the numeric table.
INSTANTIATE_TEST_SUITE_P(Table, ParserRows,
    ::testing::Values(Ok(C, "A > 3", "100020A0 02000000 01000003"),
        Ok(C, "A = .DK", "10102020 02000000 01100001"), Ok(C, "A ^= .", "10102030 02000000 01200000"),
        Ok(C, "A - B - C > 0", "100020A0 20002400 20002400 02000000 02000001 02000002 01000000"),
        Ok(M, "A + B * C", "20002300 02000000 20002100 02000001 02000002"),
        Ok(M, "A / B / C", "20002200 20002200 02000000 02000001 02000002"),
        Ok(M, "A * B - C ~ 2", "20002500 20002400 20002100 02000000 02000001 02000002 01000002"),
        Ok(C, "(A + 1) * 2 > 3", "100020A0 20002100 20002300 02000000 01000001 01000002 01000003"),
        Ok(C, "((A + 1) * 2 = 3)", "10002020 20002100 20002300 02000000 01000001 01000002 01000003"),
        Ok(C, "(-A + B) * 2 > 3", "100020A0 20002100 20002300 20001500 02000000 02000001 01000002 01000003"),
        Ok(C, "(A) = 1", "10002020 02000000 01000001"),
        Ok(C, "(A = 1) and (B = 2)", "40002001 10002020 02000000 01000001 10002020 02000001 01000002"),
        Ok(C, "((A) = 1 and (B = 2) or C = 3)",
            "40002002 40002001 10002020 02000000 01000001 10002020 02000001 01000002 10002020 02000002 "
            "01000003"),
        Ok(C, "A = 1 or B = 2 or C = 3",
            "40002002 10002020 02000000 01000001 40002002 10002020 02000001 01000002 10002020 02000002 "
            "01000003"),
        Ok(C, "A = 1 and B = 2 or C = 3",
            "40002002 40002001 10002020 02000000 01000001 10002020 02000001 01000002 10002020 02000002 "
            "01000003"),
        Ok(C, "not A = 1", "40001003 10002020 02000000 01000001"),
        Ok(C, "-A > 1", "100020A0 20001500 02000000 01000001"),
        Ok(C, "A = {1, 2, 3}", "18002020 02000000 08000003 01000001 01000002 01000003"),
        Ok(C, "A = {1, 'b'}", "18802020 02000000 08800002 01000001 01800000"),
        Ok(C, "'x' = A", "10802020 01800000 02000000"), Ok(C, "A = 'x'", "10002020 02000000 01800000"),
        WithNumbers(Ok(C, "A > 12.50", "100020A0 02000000 01420000"), { 1250 }),
        WithNumbers(Ok(C, "12345 < A", "10002080 01400000 02000000"), { 12345 }),
        Ok(M, "if(A > 1, 2, 3)", "04030013 100020A0 02000000 01000001 01000002 01000003"),
        Ok(S, "if(A > 1, S, 'y')", "04030013 100020A0 02000000 01000001 02000001 01800000"),
        Ok(S, "substring(S, 1, 2)", "04030018 02000000 01000001 01000002"),
        Ok(M, "collapse(A, B, C)", "04030014 02000000 02000001 02000002"),
        Ok(M, "DbCount('t', 'f', 'v') + 1", "20002300 0403001C 01800000 01800001 01800002 01000001"),
        Ok(C, ".MSG + 1 > A", "100020A0 20002300 01100007 01000001 02000000"), Bad(C, "A > .MSG + 1", 422),
        Bad(C, "A = .MSG + 1", 411),
        WithNames(
            Ok(C, "age > 1 and AGE < 9", "40002001 100020A0 02000000 01000001 10002080 02000000 01000009"),
            "AGE"),
        Bad(C, "A > {1, 2}", 402), Bad(C, "{1} = A", 403), Bad(C, "A > .DK", 422),
        Bad(C, "A +", 410, "Condition ends prematurely"), Bad(C, "A > 3)", 401, "Unmatched parentheses"),
        Bad(C, "(A > 3", 401), Bad(C, "A > 3 B", 411), Bad(C, "A # 1", 404, "Unexpected character \"#\""),
        Bad(C, "A = {1 + 2}", 408), Bad(C, "A = {1, 2 3}", 413), Bad(C, ".DK + 1 > 0", 405),
        Bad(C, "A&X > 1", 405),
        Bad(C, kName33 + " > 1", 409, "Variable name \"" + kName33 + "\" is too long"),
        WithNames(Ok(C, kName31C + " > 1", "100020A0 02000000 01000001"), std::string(31, 'N') + "&C"),
        Bad(C, "A > .foo", 414), Bad(C, "A > 1234567890", 420), Bad(C, "A > 1.12345678", 421),
        Bad(C, "A > 'x", 412), Bad(S, "substring(S, 1)", 418, "Not enough arguments for function substring"),
        Bad(S, "length(S)", 425), Bad(S, "concat(S, 1)", 423),
        Bad(M, "length(S, T)", 417, "Too many arguments for function length"),
        Bad(M, "foo(1)", 416, "Undefined function \"foo\""), Bad(M, "shortdate(D)", 424),
        Bad(M, "collapse(A, A, A, A, A, A, A, A, A, A, A, A, A, A, A)", 417),
        Bad(C, "(A = 1 and B) + 1 = 2", 411), Bad(C, "A = 1 not B = 2", 411),
        Bad(C, "   ", 0, "This field is required.  It may not be left blank.")));

// Fourteen arguments are accepted and walk cleanly, while the table row with fifteen is refused
// with 417.
TEST(Parser, CollapseTakesFourteenArguments)
{
    CExpr expr;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    ASSERT_TRUE(parser.ParseMath(QStringLiteral("collapse(A, A, A, A, A, A, A, A, A, A, A, A, A, A)")));
    EXPECT_EQ(expr.m_Tokens.first(), 0x040E0014u);
    ExpectWalks(expr, "collapse of 14");
}

// With fixed names the name table can't grow: Q is refused with 419, while b matches B
// case-insensitively at index 1 and the table keeps two entries.
TEST(Parser, FixedNameListRefusesUnknownNames)
{
    CExpr expr;
    expr.m_VarNames = QStringList { QStringLiteral("A"), QStringLiteral("B") };
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    parser.SetFixedNames(true);
    EXPECT_FALSE(parser.ParseLogical(QStringLiteral("Q > 1")));
    EXPECT_EQ(parser.GetErrorCode(), 419u);
    EXPECT_EQ(parser.GetErrorString(), QStringLiteral("Variable \"Q\" is not defined"));
    ASSERT_TRUE(parser.ParseLogical(QStringLiteral("b > 1")));
    EXPECT_EQ(Hex(expr.m_Tokens), "100020A0 02000001 01000001");
    EXPECT_EQ(expr.m_VarNames.size(), 2);
}

// The list holds X twice, and a search for x returns 2, the later one. Z is absent: -1 when not
// adding, 3 when adding, since it is appended at the end. Names with two & or a trailing & give -2
// when adding.
TEST(Parser, DictIndexSearchesFromTheEnd)
{
    QList<DWORD> tokens;
    QStringList names { QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("X") };
    QStringList strings;
    QList<DWORD> numbers;
    CParser parser(&tokens, &names, &strings, &numbers);
    EXPECT_EQ(parser.DictIndex(QStringLiteral("x"), false), 2);
    EXPECT_EQ(parser.DictIndex(QStringLiteral("Z"), false), -1);
    EXPECT_EQ(parser.DictIndex(QStringLiteral("z"), true), 3);
    EXPECT_EQ(names.last(), QStringLiteral("Z"));
    EXPECT_EQ(parser.DictIndex(QStringLiteral("A&C&C"), true), -2);
    EXPECT_EQ(parser.DictIndex(QStringLiteral("A&"), true), -2);
}

// Argument i reads the ith nibble from the top and returns it in bits 12 to 15: for 0xEDD00002,
// index 0 gives 0xE000 and index 1 gives 0xD000, while index 3 reads a zero nibble.
TEST(Parser, ArgTypeReadsTheTopNibbles)
{
    EXPECT_EQ(CParser::ArgType(0xEDD00002, 0), 0xE000u);
    EXPECT_EQ(CParser::ArgType(0xEDD00002, 1), 0xD000u);
    EXPECT_EQ(CParser::ArgType(0xEDD00002, 3), 0u);
    // The same word can count as both a numeric and a string function.
    EXPECT_TRUE(CParser::NumFunc(0xCFFB0003));
    EXPECT_TRUE(CParser::StrFunc(0xCFFB0003));
}

// Subtraction and division run left to right when the interview evaluates them.
TEST(Parser, CompiledArithmeticEvaluatesLeftToRight)
{
    // 10 - 3 - 2 is 5 only left to right (10 - (3 - 2) is 9), and 8 / 4 / 2 is 1 only left to
    // right (8 / (4 / 2) is 4), so a true condition proves the order.
    struct Case
    {
        const char* text;
        LONG a, b, c;
    };
    for (const Case& k : { Case { "A - B - C = 5", 10, 3, 2 }, Case { "A / B / C = 1", 8, 4, 2 } }) {
        CExpr expr;
        CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
        ASSERT_TRUE(parser.ParseLogical(QString::fromLatin1(k.text))) << k.text;
        evaltest::EvalFixture fixture;
        fixture.Set(0, k.a, k.a, 1, VAL_SET, k.a, QString::number(k.a));
        fixture.Set(1, k.b, k.b, 1, VAL_SET, k.b, QString::number(k.b));
        fixture.Set(7, k.c, k.c, 1, VAL_SET, k.c, QString::number(k.c));
        CVekEval eval(&expr, &fixture.m_data);
        EXPECT_EQ(eval.EvaluateCondition(), LOG_TRUE) << k.text;
    }
}

// Texts come from specification files written elsewhere: nesting deep enough to
// exhaust the stack must be refused as unmatched parentheses.
TEST(Parser, DeepNestingIsRefusedAtTheCap)
{
    // With 20000 open parentheses, string mode reports 423 and the other modes 401; 20000 unclosed
    // calls give 401 in every mode. The parser is reused, so each code checked comes from the
    // parse just before it.
    for (const Mode mode : { C, M, S }) {
        CExpr expr;
        CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
        const QString open(20000, u'(');
        EXPECT_FALSE(ParseAs(parser, mode, open + QStringLiteral("A")));
        EXPECT_EQ(parser.GetErrorCode(), mode == S ? 423u : 401u);
        QString calls;
        for (int i = 0; i < 20000; ++i)
            calls += mode == S ? QStringLiteral("concat(") : QStringLiteral("if(");
        EXPECT_FALSE(ParseAs(parser, mode, calls));
        EXPECT_EQ(parser.GetErrorCode(), 401u);
    }
    // A long run of one operator nests as deep in the compiled form.
    for (const char* op : { " or A = 1", " + A" }) {
        QString text = QStringLiteral("A = 1");
        for (int i = 0; i < 250; ++i)
            text += QString::fromLatin1(op);
        CExpr expr;
        CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
        EXPECT_FALSE(parser.ParseLogical(text)) << op;
        EXPECT_EQ(parser.GetErrorCode(), 401u) << op;
    }
    {
        // 190 repeats of a mixed or and plus clause stay under the cap, parse, and walk to the
        // end.
        QString text = QStringLiteral("A = 1");
        for (int i = 0; i < 190; ++i)
            text += QStringLiteral(" or A = 1 + A");
        CExpr expr;
        CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
        ASSERT_TRUE(parser.ParseLogical(text));
        ExpectWalks(expr, "190 ORs");
    }
    // Well below the cap still parses.
    CExpr expr;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    // Forty balanced parentheses around a condition are accepted.
    EXPECT_TRUE(parser.ParseLogical(QString(40, u'(') + QStringLiteral("A = 1") + QString(40, u')')));
}

} // namespace

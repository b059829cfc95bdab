// Tests of CTreeExpr: checked texts printed in words, function names by id, the
// variables' printed names, and token arrays cut short, overclaiming or nested
// too deep, which must print without reading past the array.
#include "designer/model/TreeExpr.h"

#include "common/Expr.h"
#include "designer/model/Parser.h"
#include "designer/model/TransItems.h"
#include "designer/model/VarDict.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kEnglish = 0x0409;

enum Mode { C, M, S };

// English standard texts; A, B and C asked as Q1 to Q3, TODAY an automatic
// variable (its question number must not be printed).
class Printer
{
public:
    Printer()
    {
        m_trans.Process(kEnglish);
        Add("A", "1", "Q1", 0x1);
        Add("B", "2", "Q2", 0x1);
        Add("C", "3", "Q3", 0x2);
        Add("TODAY", "4", "Q4", 0x1002);
    }

    CVarItems* Add(const char* pszName, const char* pszQNum, const char* pszQNumTrans, int iType)
    {
        auto* pVar = new CVarItems;
        pVar->m_strName = QString::fromLatin1(pszName);
        pVar->m_strQNum = QString::fromLatin1(pszQNum);
        pVar->m_strQNumTrans = QString::fromLatin1(pszQNumTrans);
        pVar->m_iType = iType;
        m_dict.Add(pVar);
        return pVar;
    }

    // The text printed for the tree at token 0; *pnEnd gets where reading ended.
    std::string Print(const CExpr& expr, UINT* pnEnd = nullptr) const
    {
        UINT nToken = 0;
        const CTreeExpr root(&expr, &nToken);
        if (pnEnd)
            *pnEnd = nToken;
        return root.InFix(0, &m_trans, &m_dict).toStdString();
    }

    CTransItems m_trans;
    CVarDict m_dict;
};

bool Compile(CExpr& expr, Mode mode, const QString& text)
{
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    expr.m_strText = text;
    switch (mode) {
    case C:
        return parser.ParseLogical(text);
    case M:
        return parser.ParseMath(text);
    case S:
        return parser.ParseString(text);
    }
    return false;
}

// An array holding exactly these tokens, so that a read past its end is caught.
QList<DWORD> Exactly(const QList<DWORD>& tokens, qsizetype n)
{
    QList<DWORD> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(tokens[i]);
    out.squeeze();
    return out;
}

DWORD Var(WORD wIndex)
{
    return MakeToken(TT_VAR, wIndex);
}

DWORD Num(WORD wValue)
{
    return MakeToken(TT_CONST, wValue);
}

struct Row
{
    Mode mode;
    const char* text;
    const char* printed;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.text;
}

class PrinterRows : public ::testing::TestWithParam<Row>
{
};

TEST_P(PrinterRows, PrintsInWords)
{
    const Row& row = GetParam();
    CExpr expr;
    ASSERT_TRUE(Compile(expr, row.mode, QString::fromUtf8(row.text))) << row.text;
    Printer printer;
    UINT nEnd = 0;
    EXPECT_EQ(printer.Print(expr, &nEnd), row.printed) << row.text;
    EXPECT_EQ(nEnd, static_cast<UINT>(expr.m_Tokens.size())) << row.text;
}

INSTANTIATE_TEST_SUITE_P(Table, PrinterRows,
    ::testing::Values(Row { C, "A = .DK", "Q1 is equal to \"Don't Know\"" },
        Row { C, "A = .REF", "Q1 is equal to \"Refuse to Answer\"" },
        Row { C, "A ^= .NA", "Q1 is not equal to \"Not Applicable\"" },
        Row { C, "A = .SK", "Q1 is equal to \"skipped\"" },
        Row { C, "A ^= .sk2", "Q1 is not equal to \"skipped\"" },
        Row { C, "A ^= .", "Q1 is not equal to \"missing\"" },
        Row { C, "A = .MSG", "Q1 is equal to \"missing\"" },
        Row { C, "(A + B) * C > 3", "(Q1 + Q2)*Q3 is greater than 3" },
        Row { C, "A > 12.50", "Q1 is greater than 12.50" }, Row { C, "A < 0.05", "Q1 is less than 0.05" },
        Row { C, "A >= 12345", "Q1 is not less than 12345" },
        Row { C, "A <= 1234", "Q1 is not greater than 1234" },
        Row { C, "today > a", "TODAY is greater than Q1" },
        Row { M, "dbcount('db', 'tab', 'c') + 1", "DbCount(db, tab, c) + 1" },
        Row { C, "A - B - C > 0", "Q1 - Q2 - Q3 is greater than 0" },
        Row { C, "A - (B - C) > 0", "Q1 - (Q2 - Q3) is greater than 0" },
        Row { M, "A / (B * C)", "Q1/(Q2*Q3)" }, Row { M, "A * B / C", "Q1*Q2/Q3" },
        Row { M, "-(A + B) * 2", "-(Q1 + Q2)*2" }, Row { M, "A ~ 2", "Q1 +/- 2" },
        Row { C, "not (A = 1 or B = 2)", "not (Q1 is equal to 1 or Q2 is equal to 2)" },
        Row { C, "not A = 1", "not Q1 is equal to 1" },
        Row {
            C, "A = 1 and (B = 2 or C = 3)", "Q1 is equal to 1 and (Q2 is equal to 2 or Q3 is equal to 3)" },
        Row { C, "A = 1 or B = 2 and C = 3", "Q1 is equal to 1 or Q2 is equal to 2 and Q3 is equal to 3" },
        Row { C, "A = {1, 2, 3}", "Q1 is equal to 1, 2, 3" }, Row { C, "A = 'x'", "Q1 is equal to x" },
        Row { M, "if(A > 1, 2, 3)", "If(Q1 is greater than 1, 2, 3)" },
        Row { S, "concat(S, 'x')", "Concatenated(S, x)" },
        Row { M, "collapse(A, B, C)", "Collapse(Q1, Q2, Q3)" }));

// The names go by function id: one missing from the middle of a positional list
// would print every later function under its neighbour's name.
TEST(TreeExpr, FunctionNamesGoById)
{
    const std::vector<std::pair<WORD, const char*>> rows = { { 1, "Bottom" }, { 10, "Trunc" }, { 17, "Date" },
        { 25, "Concatenated" }, { 27, "DbValue" }, { 28, "DbCount" }, { 29, "Age" }, { 30, "Random" },
        { 35, "StringToNumber" }, { 0, "UnknownFunction" }, { 11, "UnknownFunction" },
        { 16, "UnknownFunction" }, { 36, "UnknownFunction" }, { 0xFFFF, "UnknownFunction" } };
    const Printer printer;
    for (const auto& [wId, pszName] : rows) {
        CExpr expr;
        expr.m_Tokens = { MakeToken(TT_FUNC | 2, wId), Num(1), Num(2) };
        EXPECT_EQ(printer.Print(expr), std::string(pszName) + "(1, 2)") << wId;
    }
}

TEST(TreeExpr, TextsComeFromTheLanguageAndVariablesFromTheDictionary)
{
    Printer printer;
    printer.m_trans.m_arrLang[0].arrTexts[42] = QStringLiteral("ist gleich");
    printer.m_trans.m_arrLang[0].arrTexts[17] = QStringLiteral("Weiss nicht");
    printer.Add("D", "5", "", 0x1);

    CExpr expr;
    ASSERT_TRUE(Compile(expr, C, QStringLiteral("A = .DK or D = X")));
    // D has no translated number: its own number; X is not in the dictionary: its name.
    EXPECT_EQ(printer.Print(expr), "Q1 ist gleich \"Weiss nicht\" or 5 ist gleich X");
    EXPECT_EQ(CTreeExpr::Print(expr, nullptr, nullptr).toStdString(),
        "A is equal to \"Don't Know\" or D is equal to X");
}

// A built expression names its variables by element number, which tells apart
// variables of one name; a typed one has only the names and takes the latest.
TEST(TreeExpr, ElementNumbersPickTheVariable)
{
    Printer printer;
    printer.Add("A", "9", "Q9", 0x1);
    CExpr expr;
    ASSERT_TRUE(Compile(expr, C, QStringLiteral("A > 1")));
    EXPECT_EQ(printer.Print(expr), "Q9 is greater than 1");
    expr.m_ElemNums = { 0 };
    EXPECT_EQ(printer.Print(expr), "Q1 is greater than 1");
    expr.m_ElemNums = { 3 };
    EXPECT_EQ(printer.Print(expr), "TODAY is greater than 1");
    expr.m_ElemNums = { 0xFFFFFFFF };
    EXPECT_EQ(printer.Print(expr), "A is greater than 1");
}

// Every cut of a checked expression prints what it holds and reads no token
// past its end (the array is sized exactly, so a read past it is caught).
TEST(TreeExpr, CutTokenArraysAreNotReadPast)
{
    const Printer printer;
    for (const auto& [mode, text] : std::vector<std::pair<Mode, const char*>> {
             { C, "(A + B) * C > 3" }, { M, "if(A > 1, 2, 3)" }, { C, "A = {1, 2, 3} and not B = 'x'" } }) {
        CExpr full;
        ASSERT_TRUE(Compile(full, mode, QString::fromLatin1(text))) << text;
        for (qsizetype n = 0; n <= full.m_Tokens.size(); ++n) {
            CExpr cut;
            cut.m_Tokens = Exactly(full.m_Tokens, n);
            cut.m_VarNames = full.m_VarNames;
            cut.m_StrConsts = full.m_StrConsts;
            cut.m_NumConsts = full.m_NumConsts;
            UINT nEnd = 99;
            const std::string printed = printer.Print(cut, &nEnd);
            EXPECT_EQ(nEnd, static_cast<UINT>(n)) << text << " cut to " << n;
            if (n == full.m_Tokens.size()) {
                EXPECT_EQ(printed, printer.Print(full)) << text;
            }
        }
    }
}

// Counts and indexes that claim more than the arrays hold end with the arrays;
// a token the language does not have stops the reading, and nothing after it is
// read as an operand.
TEST(TreeExpr, OverclaimingTokensStopAtTheArrays)
{
    struct Case
    {
        const char* name;
        std::vector<DWORD> tokens;
        std::string printed;
    };
    const std::vector<Case> cases = {
        { "list of 65535",
            { MakeToken(TT_RELOP | TF_REL_LIST, REL_EQ), Var(0), MakeToken(TT_LIST, 0xFFFF), Num(1), Num(2) },
            "Q1 is equal to 1, 2" },
        { "15 arguments", { MakeToken(TT_FUNC | 0xF, 20), Var(0) }, "Collapse(Q1)" },
        { "name past the names", { MakeToken(TT_RELOP, REL_GT), Var(7), Var(0) }, " is greater than " },
        { "string past the strings", { MakeToken(TT_RELOP, REL_EQ), Var(0), MakeToken(TT_STRING, 3), Var(0) },
            "Q1 is equal to " },
        { "number past the numbers",
            { MakeToken(TT_NUMOP, NOP_ADD), MakeToken(TT_CONST | TF_CONST_TABLE, 1), Var(0) }, " + " },
        { "unknown operator", { MakeToken(TT_RELOP, REL_GT), MakeToken(TT_NUMOP, 0x2600), Var(0), Var(0) },
            " is greater than " },
        { "unknown relation", { MakeToken(TT_LOGOP, LOP_NOT), MakeToken(TT_RELOP, 0x2040), Var(0), Var(0) },
            "not " },
        { "punctuation", { MakeToken(TT_LOGOP, LOP_NOT), MakeToken(TT_PUNC, '('), Var(0) }, "not " },
        { "special 8", { MakeToken(TT_RELOP | TF_REL_SPECIAL, REL_EQ), Var(0), MakeToken(TT_SPECIAL, 8) },
            "Q1 is equal to " },
    };
    const Printer printer;
    for (const Case& k : cases) {
        CExpr expr;
        expr.m_VarNames = { QStringLiteral("A") };
        expr.m_NumConsts = { 12345 };
        expr.m_Tokens = Exactly(
            QList<DWORD>(k.tokens.begin(), k.tokens.end()), static_cast<qsizetype>(k.tokens.size()));
        UINT nEnd = 0;
        EXPECT_EQ(printer.Print(expr, &nEnd), k.printed) << k.name;
        EXPECT_EQ(nEnd, static_cast<UINT>(k.tokens.size())) << k.name;
    }
}

// A token array nested a million deep would exhaust the stack of a printer that
// recursed without a cap; it stops at the cap instead.
TEST(TreeExpr, DeepTokenArraysStopAtTheCap)
{
    const Printer printer;
    struct Case
    {
        DWORD dwRepeated;
        std::string printedEach;
    };
    for (const Case& k : { Case { MakeToken(TT_LOGOP, LOP_NOT), "not " },
             Case { MakeToken(TT_NUMOP, NOP_ADD), " + " }, Case { MakeToken(TT_FUNC | 1, 31), "Round(" } }) {
        CExpr expr;
        expr.m_VarNames = { QStringLiteral("A") };
        expr.m_Tokens = QList<DWORD>(1000000, k.dwRepeated);
        expr.m_Tokens << MakeToken(TT_RELOP, REL_EQ) << Var(0) << Num(1);
        UINT nEnd = 0;
        const std::string printed = printer.Print(expr, &nEnd);
        std::string expected;
        for (UINT i = 0; i < CTreeExpr::kMaxDepth; ++i)
            expected += k.printedEach;
        if (k.printedEach == "Round(")
            expected += std::string(CTreeExpr::kMaxDepth, ')');
        EXPECT_EQ(printed, expected);
        EXPECT_EQ(nEnd, static_cast<UINT>(expr.m_Tokens.size()));
    }

    // The deepest expression the checker accepts still prints whole.
    QString text = QStringLiteral("A = 1");
    for (int i = 0; i < 190; ++i)
        text += QStringLiteral(" or A = 1 + A");
    CExpr expr;
    ASSERT_TRUE(Compile(expr, C, text));
    UINT nEnd = 0;
    const QString printed = QString::fromStdString(printer.Print(expr, &nEnd));
    EXPECT_EQ(nEnd, static_cast<UINT>(expr.m_Tokens.size()));
    EXPECT_EQ(printed.count(QStringLiteral(" or ")), 190);
    EXPECT_TRUE(printed.endsWith(QStringLiteral("Q1 is equal to 1 + Q1")));
}

} // namespace

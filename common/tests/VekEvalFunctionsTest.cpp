// Tests of the expression functions: ranges, dates, times, text, random numbers and database look-ups.
#include "common/VekEval.h"

#include "VekEvalTestSupport.h"
#include "platform/Prompt.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <random>
#include <set>
#include <vector>

using namespace evaltest;

namespace {

constexpr DWORD kEnUs = 0x0409;
constexpr DWORD kDeDe = 0x0407;

// The OLE day number of a date, counted by QDate rather than by our date code.
LONG Day(int y, int m, int d)
{
    // daysTo counts from 30 Dec 1899, which is day zero of the value form, so 1 Jan 1900 gives 2.
    return static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// dateymd(y, m, d) as tokens.
std::vector<Piece> Date(WORD y, WORD m, WORD d)
{
    // Expressions are built in prefix order, a function or operator first and then its operands.
    // The second Fn argument is the number of arguments that follow.
    return { Fn(FN_DATEYMD, 3), Small(y), Small(m), Small(d) };
}

std::vector<Piece> Cat(std::initializer_list<std::vector<Piece>> parts)
{
    // Concatenates piece lists in the given order, which is how one call is nested inside another.
    std::vector<Piece> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Piece> Neg(WORD v)
{
    // Negative numbers are built with the negate operator in front of a small constant.
    return { Op(NOP_NEGATE), Small(v) };
}

constexpr LONG kLongMax = 2147483647;
// The unknown value the tests expect is the span -2147483647..2147483647.
constexpr LONG kUnknownMin = -kLongMax;

struct NumCase
{
    const char* name;
    std::vector<Piece> pieces;
    LONG min;
    LONG max;
    LONG div;
    DWORD lcid = kEnUs;
};

std::ostream& operator<<(std::ostream& os, const NumCase& c)
{
    // Printing only the name keeps gtest output short for cases that hold piece vectors.
    return os << c.name;
}

class VekEvalNumberTest : public ::testing::TestWithParam<NumCase>
{
protected:
    EvalFixture m_fx;
};

TEST_P(VekEvalNumberTest, Evaluates)
{
    const CExpr expr = Build(GetParam().pieces);
    CVekEval eval(&expr, &m_fx.m_data, GetParam().lcid);
    bool ok = false;
    const CVekNumValue v = eval.EvaluateNumber(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v.lMin, GetParam().min);
    EXPECT_EQ(v.lMax, GetParam().max);
    EXPECT_EQ(v.lDiv, GetParam().div);
    // The whole token list must be consumed, so a function that reads too few or too many
    // arguments fails here even when its value is right.
    EXPECT_EQ(eval.GetPosition(), expr.m_Tokens.size());
}

// kRange12 and kRange13 are 1..2 and 1..3, kRangeNeg is -2..-1 built with negation, and kCuts are
// the cut points collapse compares against.
const std::vector<Piece> kRange12 = { Fn(FN_RANGE, 2), Small(1), Small(2) };
const std::vector<Piece> kRange13 = { Fn(FN_RANGE, 2), Small(1), Small(3) };
const std::vector<Piece> kRangeNeg = Cat({ { Fn(FN_RANGE, 2) }, Neg(2), Neg(1) });
// Collapse counts the cuts at or below the value: 15 gives 1, 5 gives 0, 20 gives 2 because a
// value on a cut counts it, and 35 gives 3. The range 15..25 gives 1..2.
const std::vector<Piece> kCuts = { Small(10), Small(20), Small(30) };

// Middle cuts toward zero, so 1..2 gives 1 and -2..-1 gives -1, while midhigh goes away from zero
// to 2 and -2. Middle of 1.5..2 is 1.75, kept as 17 over divisor 10. The rows show restrict and
// raise lifting both ends to at least the first argument, so restrict(5, 1..3) is 5..5. Lower
// lifts only the top, so lower(5, 1..3) is 1..5. C is 2.5, so round gives 3 and -3, halves going
// away from zero, while the range B, 1..3, passes through round unchanged.
INSTANTIATE_TEST_SUITE_P(Ranges, VekEvalNumberTest,
    ::testing::Values(NumCase { "Bottom", { Fn(FN_BOTTOM, 1), V("B") }, 1, 1, 1 },
        NumCase { "Top", { Fn(FN_TOP, 1), V("B") }, 3, 3, 1 },
        NumCase { "MiddleTruncates", Cat({ { Fn(FN_MIDDLE, 1) }, kRange12 }), 1, 1, 1 },
        NumCase { "MiddleTowardZero", Cat({ { Fn(FN_MIDDLE, 1) }, kRangeNeg }), -1, -1, 1 },
        NumCase {
            "MiddleKeepsDecimals", { Fn(FN_MIDDLE, 1), Fn(FN_RANGE, 2), N(15, 1), Small(2) }, 17, 17, 10 },
        NumCase { "Midlow", Cat({ { Fn(FN_MIDLOW, 1) }, kRange12 }), 1, 1, 1 },
        NumCase { "MidhighAwayFromZero", Cat({ { Fn(FN_MIDHIGH, 1) }, kRange12 }), 2, 2, 1 },
        NumCase { "MidhighNegative", Cat({ { Fn(FN_MIDHIGH, 1) }, kRangeNeg }), -2, -2, 1 },
        NumCase { "Range", kRange13, 1, 3, 1 },
        NumCase { "RangeCommonDivisor", { Fn(FN_RANGE, 2), N(15, 1), Small(3) }, 15, 30, 10 },
        NumCase { "RestrictEdge", Cat({ { Fn(FN_RESTRICT, 2), Small(5) }, kRange13 }), 5, 5, 1 },
        NumCase { "RestrictInside", Cat({ { Fn(FN_RESTRICT, 2), Small(2) }, kRange13 }), 2, 3, 1 },
        NumCase { "Raise", Cat({ { Fn(FN_RAISE, 2), Small(2) }, kRange13 }), 2, 3, 1 },
        NumCase { "RaiseBelow", Cat({ { Fn(FN_RAISE, 2), Small(0) }, kRange13 }), 1, 3, 1 },
        NumCase { "Lower", Cat({ { Fn(FN_LOWER, 2), Small(5) }, kRange13 }), 1, 5, 1 },
        NumCase { "LowerInside", Cat({ { Fn(FN_LOWER, 2), Small(2) }, kRange13 }), 1, 3, 1 },
        NumCase { "Truncate", { Fn(FN_TRUNCATE, 1), N(275, 2) }, 2, 2, 1 },
        NumCase { "TruncateNegative", { Fn(FN_TRUNCATE, 1), Op(NOP_NEGATE), N(275, 2) }, -2, -2, 1 },
        NumCase { "RoundHalfUp", { Fn(FN_ROUND, 1), V("C") }, 3, 3, 1 },
        NumCase { "RoundHalfAwayFromZero", { Fn(FN_ROUND, 1), Op(NOP_NEGATE), V("C") }, -3, -3, 1 },
        NumCase { "RoundDown", { Fn(FN_ROUND, 1), N(249, 2) }, 2, 2, 1 },
        NumCase { "RoundLeavesRange", { Fn(FN_ROUND, 1), V("B") }, 1, 3, 1 },
        NumCase { "CollapseBetween", Cat({ { Fn(FN_COLLAPSE, 4), Small(15) }, kCuts }), 1, 1, 1 },
        NumCase { "CollapseBelow", Cat({ { Fn(FN_COLLAPSE, 4), Small(5) }, kCuts }), 0, 0, 1 },
        NumCase { "CollapseOnCut", Cat({ { Fn(FN_COLLAPSE, 4), Small(20) }, kCuts }), 2, 2, 1 },
        NumCase { "CollapseAbove", Cat({ { Fn(FN_COLLAPSE, 4), Small(35) }, kCuts }), 3, 3, 1 },
        NumCase { "CollapseRange",
            Cat({ { Fn(FN_COLLAPSE, 4), Fn(FN_RANGE, 2), Small(15), Small(25) }, kCuts }), 1, 2, 1 },
        NumCase { "IfNumber", { Fn(FN_IF, 3), Eq(), V("A"), Small(1), Small(10), Small(20) }, 10, 10, 1 },
        NumCase { "Length", { Fn(FN_LENGTH, 1), S("hello") }, 5, 5, 1 },
        NumCase { "LengthOfVariable", { Fn(FN_LENGTH, 1), V("S") }, 5, 5, 1 },
        NumCase { "LengthUndefined", { Fn(FN_LENGTH, 1), V("NOTEXT") }, 0, kLongMax, 1 },
        NumCase { "StringToNumber", { Fn(FN_STRINGTONUMBER, 1), S("12.50") }, 125, 125, 10 },
        NumCase { "StringToNumberSigned", { Fn(FN_STRINGTONUMBER, 1), S(" -3 ") }, -3, -3, 1 },
        NumCase { "StringToNumberLocale", { Fn(FN_STRINGTONUMBER, 1), S("2,5") }, 25, 25, 10, kDeDe },
        NumCase {
            "StringToNumberNotANumber", { Fn(FN_STRINGTONUMBER, 1), S("abc") }, kUnknownMin, kLongMax, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

// Dates are day numbers checked against QDate through Day(). 29 Feb 2026 and hour 24 do not exist,
// so they give the unknown range. 1:02:03 is 3600 + 120 + 3 = 3723 seconds. A part of a date range
// spans what the range passes through: Nov 2025..Jan 2026 gives months 1..12, and 20 Mar..5 Apr
// gives days 1..31. Someone born on 29 Feb 2000 is still 0 on 28 Feb 2001.
INSTANTIATE_TEST_SUITE_P(Dates, VekEvalNumberTest,
    ::testing::Values(NumCase { "DateYMD", Date(2026, 3, 15), Day(2026, 3, 15), Day(2026, 3, 15), 1 },
        NumCase { "DateYMDInvalid", Date(2026, 2, 29), kUnknownMin, kLongMax, 1 },
        NumCase { "TimeHMS", { Fn(FN_TIMEHMS, 3), Small(1), Small(2), Small(3) }, 3723, 3723, 1 },
        NumCase { "TimeHMSInvalid", { Fn(FN_TIMEHMS, 3), Small(24), Small(0), Small(0) }, kUnknownMin,
            kLongMax, 1 },
        NumCase { "Year", Cat({ { Fn(FN_YEAR, 1) }, Date(2026, 3, 15) }), 2026, 2026, 1 },
        NumCase { "Month", Cat({ { Fn(FN_MONTH, 1) }, Date(2026, 3, 15) }), 3, 3, 1 },
        NumCase { "Day", Cat({ { Fn(FN_DAY, 1) }, Date(2026, 3, 15) }), 15, 15, 1 },
        NumCase { "MonthOfRangeInYear",
            Cat({ { Fn(FN_MONTH, 1), Fn(FN_RANGE, 2) }, Date(2026, 3, 1), Date(2026, 5, 1) }), 3, 5, 1 },
        NumCase { "MonthOfRangeOverYears",
            Cat({ { Fn(FN_MONTH, 1), Fn(FN_RANGE, 2) }, Date(2025, 11, 20), Date(2026, 1, 5) }), 1, 12, 1 },
        NumCase { "DayOfRangeOverMonths",
            Cat({ { Fn(FN_DAY, 1), Fn(FN_RANGE, 2) }, Date(2026, 3, 20), Date(2026, 4, 5) }), 1, 31, 1 },
        NumCase { "YearOfRange",
            Cat({ { Fn(FN_YEAR, 1), Fn(FN_RANGE, 2) }, Date(2025, 11, 20), Date(2026, 1, 5) }), 2025, 2026,
            1 },
        // 9131 days are 24.9993 years: only the half year makes the birthday count.
        NumCase {
            "AgeOnBirthday", Cat({ { Fn(FN_AGE, 2) }, Date(2001, 3, 15), Date(2026, 3, 15) }), 25, 25, 1 },
        NumCase {
            "AgeDayBefore", Cat({ { Fn(FN_AGE, 2) }, Date(2001, 3, 15), Date(2026, 3, 14) }), 24, 24, 1 },
        NumCase {
            "AgeDayAfter", Cat({ { Fn(FN_AGE, 2) }, Date(2001, 3, 15), Date(2026, 3, 16) }), 25, 25, 1 },
        NumCase { "AgeLeapDay", Cat({ { Fn(FN_AGE, 2) }, Date(2000, 2, 29), Date(2001, 2, 28) }), 0, 0, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase
{
    const char* name;
    std::vector<Piece> pieces;
    const char* expected;
    DWORD lcid = kEnUs;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c)
{
    return os << c.name;
}

class VekEvalTextTest : public ::testing::TestWithParam<TextCase>
{
protected:
    EvalFixture m_fx;
};

TEST_P(VekEvalTextTest, Evaluates)
{
    const CExpr expr = Build(GetParam().pieces);
    CVekEval eval(&expr, &m_fx.m_data, GetParam().lcid);
    EXPECT_EQ(eval.EvaluateString(), QString::fromUtf8(GetParam().expected));
    EXPECT_EQ(eval.GetPosition(), expr.m_Tokens.size());
}

// "[Undefined]" stands for a variable with no record, and substring keeps it. Substring counts
// from 1, so ("abcdef", 2, 3) is "bcd". A start of 0 with a long length is clamped, and a start
// past the end gives empty text. B == 2 is unknown because B is 1..3, so if with three results
// takes the third and with two results takes the second. Numbers show two decimals with the
// locale's grouping, rounded half away from zero: 0.005 gives "0.01", -0.005 gives "-0.01", and
// 2/3 gives "0.67".
INSTANTIATE_TEST_SUITE_P(Text, VekEvalTextTest,
    ::testing::Values(TextCase { "Variable", { V("S") }, "hello" },
        TextCase { "SpecialShowsItsText", { V("DK") }, "Don't know" },
        TextCase { "NoRecord", { V("NOTEXT") }, "[Undefined]" }, TextCase { "Constant", { S("x y") }, "x y" },
        TextCase { "Concat", { Fn(FN_CONCAT, 3), S("a"), V("S"), S("b") }, "ahellob" },
        TextCase { "Substring", { Fn(FN_SUBSTRING, 3), S("abcdef"), Small(2), Small(3) }, "bcd" },
        TextCase { "SubstringClamped", { Fn(FN_SUBSTRING, 3), S("abc"), Small(0), Small(10) }, "abc" },
        TextCase { "SubstringPastEnd", { Fn(FN_SUBSTRING, 3), S("abc"), Small(5), Small(1) }, "" },
        TextCase { "SubstringUndefinedStays", { Fn(FN_SUBSTRING, 3), V("NOTEXT"), Small(1), Small(2) },
            "[Undefined]" },
        TextCase { "IfUnknownThird", { Fn(FN_IF, 4), Eq(), V("B"), Small(2), S("x"), S("y"), S("z") }, "z" },
        TextCase { "IfUnknownSecond", { Fn(FN_IF, 3), Eq(), V("B"), Small(2), S("x"), S("y") }, "y" },
        TextCase { "ShortDate", Cat({ { Fn(FN_SHORTDATE, 1) }, Date(2026, 3, 5) }), "03/05/2026" },
        TextCase {
            "ShortDateGerman", Cat({ { Fn(FN_SHORTDATE, 1) }, Date(2026, 3, 5) }), "05.03.2026", kDeDe },
        TextCase { "ShortDateInvalid", { Fn(FN_SHORTDATE, 1), Op(NOP_NEGATE), N(999999) }, "[Undefined]" },
        TextCase { "LongDate", Cat({ { Fn(FN_LONGDATE, 1) }, Date(2026, 3, 5) }), "Thursday, March 5, 2026" },
        TextCase { "NumberTwoDecimals", { Op(NOP_ADD), V("C"), Small(0) }, "2.50" },
        TextCase { "NumberGroups", { N(1234567) }, "1,234,567.00" },
        TextCase { "NumberGerman", { N(12345, 1) }, "1.234,50", kDeDe },
        TextCase { "NumberRoundsHalfAway", { N(5, 3) }, "0.01" },
        TextCase { "NegativeRoundsHalfAway", { Op(NOP_NEGATE), N(5, 3) }, "-0.01" },
        TextCase { "Quotient", { Op(NOP_DIV), Small(2), Small(3) }, "0.67" },
        TextCase { "NumericFunction", { Fn(FN_LENGTH, 1), S("abc") }, "3.00" }),
    [](const auto& info) { return std::string(info.param.name); });

// Installs a random source for one test and restores the default after it.
class RandomHook
{
public:
    explicit RandomHook(std::function<bool(DWORD*)> source)
    {
        // The hook is shared by every evaluator; the destructor clears it so the next test does
        // not inherit this source.
        VekEvalHooks::Instance().random = std::move(source);
    }
    ~RandomHook() { VekEvalHooks::Instance().random = nullptr; }
};

class VekEvalRandomTest : public ::testing::Test
{
protected:
    CVekNumValue Draw(WORD a, WORD b)
    {
        // Builds random(a, b), evaluates it on the fixture data, and checks that evaluation
        // succeeded.
        const CExpr expr = Build({ Fn(FN_RANDOM, 2), Small(a), Small(b) });
        CVekEval eval(&expr, &m_fx.m_data);
        bool ok = false;
        CVekNumValue v = eval.EvaluateNumber(&ok);
        EXPECT_TRUE(ok);
        return v;
    }

    EvalFixture m_fx;
};

TEST_F(VekEvalRandomTest, SeededSourceRepeatsAndCoversTheRange)
{
    std::vector<LONG> first;
    std::vector<LONG> second;
    for (auto* out : { &first, &second }) {
        // The generator is reseeded with 42 on each pass, so both passes see the same draws. The
        // 600 draws must hit each of 1 through 6.
        std::mt19937 gen(42);
        RandomHook hook([&gen](DWORD* p) {
            *p = static_cast<DWORD>(gen());
            return true;
        });
        for (int i = 0; i < 600; ++i) {
            const CVekNumValue v = Draw(1, 6);
            ASSERT_TRUE(v.IsNumber());
            out->push_back(v.lMin);
        }
    }
    EXPECT_EQ(first, second);
    const std::set<LONG> seen(first.begin(), first.end());
    EXPECT_EQ(seen, (std::set<LONG> { 1, 2, 3, 4, 5, 6 }));
}

TEST_F(VekEvalRandomTest, MapsDrawsWithoutBias)
{
    // Draws are taken round-robin through the list, so the hook never reads past it.
    std::vector<DWORD> draws = { 0xFFFFFFFFu, 7 };
    size_t next = 0;
    RandomHook hook([&](DWORD* p) {
        *p = draws[next++ % draws.size()];
        return true;
    });
    // 0xFFFFFFFF lies past the last whole multiple of 6 and is drawn again.
    const CVekNumValue v = Draw(1, 6);
    // 7 then gives 2, consistent with 1 + 7 mod 6, and next shows exactly two draws were taken.
    EXPECT_EQ(v.lMin, 2);
    EXPECT_EQ(v.lMax, 2);
    EXPECT_EQ(next, 2u);
    // Bounds given the wrong way round still give a number between them.
    const CVekNumValue w = Draw(6, 1);
    EXPECT_GE(w.lMin, 1);
    EXPECT_LE(w.lMin, 6);
}

TEST_F(VekEvalRandomTest, FailureIsReportedAndUnknown)
{
    // The scripted prompt collects messages into a log, which is read back below.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    RandomHook hook([](DWORD*) { return false; });
    // The condition is random(1, 6) == 3. With no draw the comparison has no known outcome.
    const CExpr expr = Build({ Eq(), Fn(FN_RANDOM, 2), Small(1), Small(6), Small(3) });
    CVekEval eval(&expr, &m_fx.m_data);
    EXPECT_EQ(eval.EvaluateCondition(), LOG_UNKNOWN);
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text, QStringLiteral("Function Random failed to return a value."));
}

TEST_F(VekEvalRandomTest, DefaultSourceWorks)
{
    // With no hook installed, the built-in source must still give a value between the bounds.
    const CVekNumValue v = Draw(10, 12);
    EXPECT_GE(v.lMin, 10);
    EXPECT_LE(v.lMin, 12);
}

// Database look-ups against a file made with the sqlite3 tool.
class VekEvalDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database is made by the sqlite3 tool, not by the code under test. Row 3 holds NULL
        // in born and amount for the null cases.
        ASSERT_TRUE(m_dir.isValid());
        m_db = m_dir.filePath(QStringLiteral("lookup.db"));
        Sql("CREATE TABLE people (id INTEGER, name TEXT, score REAL, born DATE, paid BOOLEAN, amount "
            "DECIMAL(10,2));"
            "INSERT INTO people VALUES (1, 'Ann', 2.5, '1990-05-17', 1, '12.25');"
            "INSERT INTO people VALUES (2, 'Bob', 1234.125, '2001-01-02', 0, '0.5');"
            "INSERT INTO people VALUES (3, 'Cy', -1, NULL, 0, NULL);");
        // Look-ups find "lookup.db" in this folder; TearDown clears the hook again.
        VekEvalHooks::Instance().databaseFolder = m_dir.path();
        // A hash of the file's bytes after setup. TearDown compares against it, so any write by a
        // look-up fails the test.
        m_before = Digest();
    }
    void TearDown() override
    {
        VekEvalHooks::Instance().databaseFolder.clear();
        EXPECT_EQ(Digest(), m_before) << "a look-up changed the database";
        // The row count is checked through the tool as a second sign that nothing was deleted.
        EXPECT_EQ(Sql("SELECT count(*) FROM people;").trimmed(), QStringLiteral("3"));
    }

    QString Sql(const char* sql)
    {
        QProcess p;
        // Runs one statement against the file and returns what the tool printed. A nonzero exit or
        // a timeout after 30 seconds fails the current test.
        p.start(QStringLiteral("sqlite3"), { m_db, QString::fromUtf8(sql) });
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QByteArray Digest() const
    {
        QFile f(m_db);
        // A file that cannot be opened hashes to an empty array, which differs from any real
        // digest.
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }

    // dbvalue("lookup.db", table, condition, field) and friends.
    std::vector<Piece> Db(WORD wId, const char* table, const char* condition, const char* field = nullptr)
    {
        // Three arguments, or four when a field is named: database file, table, condition, then
        // the field.
        std::vector<Piece> out = { Fn(wId, field ? 4 : 3), S("lookup.db"), S(table), S(condition) };
        if (field)
            out.push_back(S(field));
        return out;
    }
    CVekNumValue Number(const std::vector<Piece>& pieces)
    {
        const CExpr expr = Build(pieces);
        CVekEval eval(&expr, &m_fx.m_data, kEnUs);
        bool ok = false;
        const CVekNumValue v = eval.EvaluateNumber(&ok);
        EXPECT_TRUE(ok);
        return v;
    }
    QString Text(const std::vector<Piece>& pieces)
    {
        const CExpr expr = Build(pieces);
        CVekEval eval(&expr, &m_fx.m_data, kEnUs);
        return eval.EvaluateString();
    }

    QTemporaryDir m_dir;
    QString m_db;
    QByteArray m_before;
    EvalFixture m_fx;
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, so the prompt exists before it is installed and outlives its
    // removal, since members are destroyed in reverse order.
    platform::ScopedPrompt m_scoped { &m_prompt };
};

void ExpectValue(const CVekNumValue& v, LONG lMin, LONG lMax, LONG lDiv)
{
    EXPECT_EQ(v.lMin, lMin);
    EXPECT_EQ(v.lMax, lMax);
    EXPECT_EQ(v.lDiv, lDiv);
}

TEST_F(VekEvalDbTest, DbValueConvertsByType)
{
    // Each column type is read into number form: REAL 2.5 as 25 over 10, DECIMAL "12.25" as 1225
    // over 100, BOOLEAN as 1, NULL as 0, and DATE as its day number.
    ExpectValue(Number(Db(FN_DBVALUE, "people", "[name] = 'Ann'", "id")), 1, 1, 1);
    ExpectValue(Number(Db(FN_DBVALUE, "people", "[name] = 'Ann'", "score")), 25, 25, 10);
    ExpectValue(Number(Db(FN_DBVALUE, "people", "[name] = 'Ann'", "paid")), 1, 1, 1);
    ExpectValue(Number(Db(FN_DBVALUE, "people", "[name] = 'Ann'", "amount")), 1225, 1225, 100);
    ExpectValue(Number(Db(FN_DBVALUE, "people", "id = 3", "amount")), 0, 0, 1);
    ExpectValue(Number(Db(FN_DBVALUE, "people", "id = 1", "born")), Day(1990, 5, 17), Day(1990, 5, 17), 1);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(VekEvalDbTest, DbValueAsText)
{
    EXPECT_EQ(Text(Db(FN_DBVALUE, "people", "id = 1", "name")), QStringLiteral("Ann"));
    // As text, a REAL shows two grouped decimals, so 1234.125 rounds to "1,234.13". An INTEGER
    // shows no decimals, a DATE shows as a short date, and a NULL date shows as empty text.
    EXPECT_EQ(Text(Db(FN_DBVALUE, "people", "id = 2", "score")), QStringLiteral("1,234.13"));
    EXPECT_EQ(Text(Db(FN_DBVALUE, "people", "id = 2", "id")), QStringLiteral("2"));
    EXPECT_EQ(Text(Db(FN_DBVALUE, "people", "id = 1", "born")), QStringLiteral("05/17/1990"));
    EXPECT_EQ(Text(Db(FN_DBVALUE, "people", "id = 3", "born")), QString());
}

TEST_F(VekEvalDbTest, DbCountCountsMatches)
{
    // Rows 2 and 3 have paid = 0, and no row has an id above 10.
    ExpectValue(Number(Db(FN_DBCOUNT, "people", "paid = 0")), 2, 2, 1);
    ExpectValue(Number(Db(FN_DBCOUNT, "people", "id > 10")), 0, 0, 1);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(VekEvalDbTest, ConditionFromAnAnswer)
{
    // The condition is built from a respondent's answer, as questionnaires do.
    m_fx.m_data.GetVarData(3)->m_strDisp = QStringLiteral("Bob");
    // The data at index 3 is what V("S") reads, so the condition becomes [name] = 'Bob' and finds
    // id 2.
    const std::vector<Piece> pieces = { Fn(FN_DBVALUE, 4), S("lookup.db"), S("people"), Fn(FN_CONCAT, 3),
        S("[name] = '"), V("S"), S("'"), S("id") };
    ExpectValue(Number(pieces), 2, 2, 1);
}

TEST_F(VekEvalDbTest, DbStatusNamesTheOutcome)
{
    // dbstatus returns the outcome as text instead of warning, so even an unknown table leaves the
    // prompt log empty. Its error text begins "DAO Error:" followed by two spaces.
    EXPECT_EQ(Text(Db(FN_DBSTATUS, "people", "id = 1", "name")), QStringLiteral("OK"));
    EXPECT_EQ(Text(Db(FN_DBSTATUS, "people", "id = 9", "name")),
        QStringLiteral("No matching record found in database."));
    EXPECT_TRUE(Text(Db(FN_DBSTATUS, "nosuch", "1", "name")).startsWith(QStringLiteral("DAO Error:  ")));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(VekEvalDbTest, NoMatchWarnsAndGivesZero)
{
    // A look-up that matches nothing gives 0 and raises exactly one message, with the warning
    // icon.
    ExpectValue(Number(Db(FN_DBVALUE, "people", "id = 9", "id")), 0, 0, 1);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text, QStringLiteral("No matching record found in database."));
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Warning);
}

struct AttackCase
{
    const char* name;
    const char* database;
    const char* table;
    const char* answer; // the respondent's answer the condition is built from
};

std::ostream& operator<<(std::ostream& os, const AttackCase& c)
{
    return os << c.name;
}

// Builds on the database fixture, so each case gets the same setup and the unchanged-file checks
// in TearDown.
class VekEvalDbAttackTest : public VekEvalDbTest, public ::testing::WithParamInterface<AttackCase>
{
};

// Whatever the answer or the names hold, the look-up fails with a warning, gives
// 0, and the database stays as it was (checked in TearDown).
TEST_P(VekEvalDbAttackTest, RefusedAndUnchanged)
{
    // The answer is placed between single quotes in the condition, so a quote inside it ends that
    // literal early.
    m_fx.m_data.GetVarData(3)->m_strDisp = QString::fromUtf8(GetParam().answer);
    const std::vector<Piece> pieces = { Fn(FN_DBVALUE, 4), S(GetParam().database), S(GetParam().table),
        Fn(FN_CONCAT, 3), S("[name] = '"), V("S"), S("'"), S("id") };
    ExpectValue(Number(pieces), 0, 0, 1);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_TRUE(m_prompt.Log()[0].text.startsWith(QStringLiteral("DAO Error:  ")))
        << m_prompt.Log()[0].text.toStdString();
    // An ATTACH of a missing file would create evil.db in the folder, so its absence shows no such
    // statement ran.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("evil.db"))));
}

// The answers carry further statements or a function call, one table name holds a closing bracket,
// and two database names point outside the folder. Each case must end with one "DAO Error:"
// message and a 0 result.
INSTANTIATE_TEST_SUITE_P(Attacks, VekEvalDbAttackTest,
    ::testing::Values(AttackCase { "DropInAnswer", "lookup.db", "people", "x'; DROP TABLE people; --" },
        AttackCase { "DeleteInAnswer", "lookup.db", "people", "x' OR 1=1; DELETE FROM people; --" },
        AttackCase { "AttachInAnswer", "lookup.db", "people", "x'; ATTACH DATABASE 'evil.db' AS e; --" },
        AttackCase {
            "WriteFunctionInAnswer", "lookup.db", "people", "x' OR load_extension('evil') IS NULL OR 'a'='" },
        AttackCase { "BracketInTable", "lookup.db", "people] ; attach database 'evil.db' as e; --", "Ann" },
        AttackCase { "FileOutsideFolder", "../lookup.db", "people", "Ann" },
        AttackCase { "AbsolutePathOutside", "/etc/passwd", "people", "Ann" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VekEvalDbTest, WithoutAFolderNothingIsRead)
{
    // With the folder cleared, even a plain count reads nothing and reports an error.
    VekEvalHooks::Instance().databaseFolder.clear();
    ExpectValue(Number(Db(FN_DBCOUNT, "people", "1")), 0, 0, 1);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_TRUE(m_prompt.Log()[0].text.startsWith(QStringLiteral("DAO Error:  ")));
}

} // namespace

// Tests of CVekNumValue: conversion from doubles, pairwise arithmetic, exceptions, comparison and text.
#include "common/VekNumValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// Tests CVekNumValue, which holds a range as two LONG bounds over one shared divisor, so tagRANGE
// {lMin, lMax, lDiv} stands for lMin/lDiv to lMax/lDiv. Most suites are tables of tagRANGE triples
// fed through the constructors and operators, with results checked field by field through
// SameRange and EXPECT_RANGE. Apply maps an Op to its binary operator, so one table drives both
// the plain and the compound forms. The Overflow suite also checks that a throwing compound
// operation leaves its left operand unchanged. Comparisons are checked as three-valued LOGVALUE
// results, and text tests check how each bound is written.
constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();

// Field order is lMin, lMax, lDiv, which keeps the tables compact.
tagRANGE R(LONG lMin, LONG lMax, LONG lDiv)
{
    return tagRANGE { lMin, lMax, lDiv };
}

// All three fields must match, so 25/10 and 250/100 differ here even though they are the same
// number. Expected values must therefore be written in the reduced form the code produces.
bool SameRange(const tagRANGE& a, const tagRANGE& b)
{
    return a.lMin == b.lMin && a.lMax == b.lMax && a.lDiv == b.lDiv;
}

std::string Show(const tagRANGE& r)
{
    return "{" + std::to_string(r.lMin) + ", " + std::to_string(r.lMax) + ", " + std::to_string(r.lDiv) + "}";
}

#define EXPECT_RANGE(actual, expected)                                                                       \
    EXPECT_PRED2(SameRange, actual, expected) << Show(actual) << " vs " << Show(expected)

// ---- from a double ---------------------------------------------------------

struct DoubleCase
{
    const char* name;
    double input;
    tagRANGE expected;
};

class FromDouble : public ::testing::TestWithParam<DoubleCase>
{
};

TEST_P(FromDouble, KeepsTheDecimalsThatFit)
{
    const CVekNumValue v(GetParam().input);
    EXPECT_RANGE(v.Range(), GetParam().expected);
}

// The number of decimals kept shrinks as the magnitude grows. 0.123456789 keeps seven, with the
// last one rounded up (1234568/10^7), and 1234.5678 keeps three (1234568/1000). 300000.75 keeps
// none and is cut toward zero rather than rounded, so -300000.75 gives -300000. Trailing zeros are
// dropped, so 2.50 gives 25/10.
INSTANTIATE_TEST_SUITE_P(Table, FromDouble,
    ::testing::Values(DoubleCase { "TwoAndAHalf", 2.5, R(25, 25, 10) },
        DoubleCase { "TrailingZeroNormalises", 2.50, R(25, 25, 10) },
        DoubleCase { "Hundred", 100.0, R(100, 100, 1) }, DoubleCase { "Zero", 0.0, R(0, 0, 1) },
        DoubleCase { "ThreeDecimalsNotTruncated", 0.011, R(11, 11, 1000) },
        DoubleCase { "NegativeThreeDecimals", -0.011, R(-11, -11, 1000) },
        DoubleCase { "NegativeHalf", -2.5, R(-25, -25, 10) },
        DoubleCase { "LargeKeepsNoDecimals", 300000.75, R(300000, 300000, 1) },
        DoubleCase { "LargeNegativeCutTowardZero", -300000.75, R(-300000, -300000, 1) },
        DoubleCase { "RoundsAtLastKeptDecimal", 0.123456789, R(1234568, 1234568, 10000000) },
        DoubleCase { "ThreeDecimalsAboveAThousand", 1234.5678, R(1234568, 1234568, 1000) },
        DoubleCase { "NineScalingsAtMost", 0.000000001, R(1, 1, 1000000000) }),
    [](const auto& info) { return std::string(info.param.name); });

// Truncating the scaled double got about one three-decimal value in eight wrong.
TEST(FromDouble, EveryThreeDecimalValueIsExact)
{
    // Sweeps every multiple of 0.001 in [-20, 20]. The expected value comes from the exact integer
    // k over 1000, reduced by Normalize; for example, k = 1500 becomes 15/10.
    for (LONG k = -20000; k <= 20000; ++k) {
        CVekNumValue expected(k, k, 1000);
        expected.Normalize();
        // Most of these quotients have no exact binary form, so the double path must round to the
        // nearest thousandth to match.
        const CVekNumValue v(static_cast<double>(k) / 1000.0);
        ASSERT_PRED2(SameRange, v.Range(), expected.Range()) << k << ": " << Show(v.Range());
    }
}

TEST(FromDouble, ValuesBeyondThirtyTwoBitsThrowOverflow)
{
    EXPECT_THROW(CVekNumValue(3.0e9), COverflowException);
    EXPECT_THROW(CVekNumValue(-3.0e9), COverflowException);
    const double notANumber = std::nan("");
    const double infinite = std::numeric_limits<double>::infinity();
    // Braces are needed here: with parentheses, the statement inside EXPECT_THROW would parse as a
    // declaration of a variable named notANumber instead of a construction.
    EXPECT_THROW(CVekNumValue { notANumber }, COverflowException);
    EXPECT_THROW(CVekNumValue { infinite }, COverflowException);
    // The largest LONG converts without throwing, so the range check is inclusive.
    EXPECT_RANGE(CVekNumValue(2147483647.0).Range(), R(kLongMax, kLongMax, 1));
}

// ---- constructors, Normalize, CommonDiv ---------------------------------------

TEST(NumValue, ConstructorsFillTheRange)
{
    // The default value is the point 0/1, and a single LONG gives a point with divisor 1.
    EXPECT_RANGE(CVekNumValue().Range(), R(0, 0, 1));
    EXPECT_RANGE(CVekNumValue(7).Range(), R(7, 7, 1));
    EXPECT_RANGE(CVekNumValue(1, 3, 10).Range(), R(1, 3, 10));
    EXPECT_RANGE(CVekNumValue(R(4, 5, 100)).Range(), R(4, 5, 100));
}

TEST(NumValue, NormalizeStripsCommonTrailingZeros)
{
    // Divides by ten while both bounds and the divisor allow it: 2500, 3500, 1000 becomes 25, 35,
    // 10. In b, 15 is not a multiple of ten, so nothing changes. Zero bounds reduce until the
    // divisor reaches 1.
    CVekNumValue a(2500, 3500, 1000);
    a.Normalize();
    EXPECT_RANGE(a.Range(), R(25, 35, 10));
    CVekNumValue b(10, 15, 10);
    b.Normalize();
    EXPECT_RANGE(b.Range(), R(10, 15, 10));
    CVekNumValue c(0, 0, 1000);
    c.Normalize();
    EXPECT_RANGE(c.Range(), R(0, 0, 1));
}

TEST(NumValue, CenterDropsDecimalsWhileMaxIsAboveTheSquareRoot)
{
    // 123456/1000 becomes 12345/100, and the dropped digit is truncated rather than rounded. 46340
    // is just under the square root of the LONG maximum (46340 squared is 2147395600), so it stays
    // as it is. A divisor of 1 has no decimal left to drop.
    CVekNumValue a(123456, 123456, 1000);
    a.Center();
    EXPECT_RANGE(a.Range(), R(12345, 12345, 100));
    CVekNumValue whole(100000, 100000, 1);
    whole.Center();
    EXPECT_RANGE(whole.Range(), R(100000, 100000, 1));
    CVekNumValue small(46340, 46340, 10);
    small.Center();
    EXPECT_RANGE(small.Range(), R(46340, 46340, 10));
}

TEST(NumValue, CommonDivScalesUpTheSmallerDivisor)
{
    // Only the operand with the smaller divisor is rescaled: 5/1 becomes 500/100, and b keeps its
    // own value.
    CVekNumValue a(5, 5, 1);
    tagRANGE b = R(25, 30, 100);
    a.CommonDiv(&b);
    EXPECT_RANGE(a.Range(), R(500, 500, 100));
    EXPECT_RANGE(b, R(25, 30, 100));
}

TEST(NumValue, CommonDivScalesDownWhenScalingUpWouldOverflow)
{
    // Scaling 2000000000 up by 100 would overflow, so b is scaled down to divisor 1 instead.
    // 159/100 truncates to 1/1, which loses the fraction.
    CVekNumValue a(2000000000, 2000000000, 1);
    tagRANGE b = R(159, 159, 100);
    a.CommonDiv(&b);
    EXPECT_RANGE(a.Range(), R(2000000000, 2000000000, 1));
    EXPECT_RANGE(b, R(1, 1, 1));
}

// ---- arithmetic --------------------------------------------------------------

enum class Op { Add, Sub, Mul, Div, Tolerance };

struct ArithCase
{
    const char* name;
    tagRANGE a;
    Op op;
    tagRANGE b;
    tagRANGE expected;
};

class Arithmetic : public ::testing::TestWithParam<ArithCase>
{
};

// Tolerance maps to operator%.
CVekNumValue Apply(const CVekNumValue& a, Op op, const CVekNumValue& b)
{
    switch (op) {
    case Op::Add:
        return a + b;
    case Op::Sub:
        return a - b;
    case Op::Mul:
        return a * b;
    case Op::Div:
        return a / b;
    case Op::Tolerance:
        return a % b;
    }
    // Reached only for an Op value outside the enumerators.
    return CVekNumValue();
}

TEST_P(Arithmetic, CombinesBoundsPairwise)
{
    const auto& c = GetParam();
    EXPECT_RANGE(Apply(CVekNumValue(c.a), c.op, CVekNumValue(c.b)).Range(), c.expected);
}

TEST_P(Arithmetic, CompoundFormGivesTheSame)
{
    const auto& c = GetParam();
    // No compound form of operator% is checked, so Tolerance cases stop here.
    if (c.op == Op::Tolerance)
        return;
    CVekNumValue v(c.a);
    const CVekNumValue b(c.b);
    switch (c.op) {
    case Op::Add:
        v += b;
        break;
    case Op::Sub:
        v -= b;
        break;
    case Op::Mul:
        v *= b;
        break;
    // Only Div reaches this branch, because Tolerance has already returned.
    default:
        v /= b;
        break;
    }
    EXPECT_RANGE(v.Range(), c.expected);
}

// Examples from the table: 25/10 + 1/1 is taken at divisor 10 and gives 35/10. Subtraction pairs
// min with min and max with max (5-1 = 4, 9-2 = 7). Division also pairs bounds (2/1 = 2, 4/2 = 2).
// 1/3 keeps nine decimals, and 0.1/3 stays at divisor 10^9 with one fewer significant digit.
// Tolerance widens by b's max: 10 % [1, 2] gives 8 to 12.
INSTANTIATE_TEST_SUITE_P(Table, Arithmetic,
    ::testing::Values(ArithCase { "AddAtCommonDivisor", R(25, 25, 10), Op::Add, R(1, 1, 1), R(35, 35, 10) },
        ArithCase { "AddRanges", R(1, 3, 1), Op::Add, R(10, 20, 1), R(11, 23, 1) },
        ArithCase { "SubtractMinFromMinMaxFromMax", R(5, 9, 1), Op::Sub, R(1, 2, 1), R(4, 7, 1) },
        ArithCase { "SubtractDecimals", R(1, 1, 1), Op::Sub, R(25, 25, 100), R(75, 75, 100) },
        ArithCase { "MultiplyNormalises", R(15, 15, 10), Op::Mul, R(2, 2, 1), R(3, 3, 1) },
        ArithCase { "MultiplyRanges", R(1, 2, 1), Op::Mul, R(3, 4, 1), R(3, 8, 1) },
        ArithCase { "MultiplyCentresFirst", R(123456, 123456, 1000), Op::Mul, R(2, 2, 1), R(2469, 2469, 10) },
        ArithCase { "OneThird", R(1, 1, 1), Op::Div, R(3, 3, 1), R(333333333, 333333333, 1000000000) },
        ArithCase { "TenthOverThreeKeepsDivisorIn32Bits", R(1, 1, 10), Op::Div, R(3, 3, 1),
            R(33333333, 33333333, 1000000000) },
        ArithCase {
            "ByDecimalDivisor", R(1, 1, 1), Op::Div, R(3, 3, 10), R(333333333, 333333333, 100000000) },
        ArithCase { "DivideExactly", R(10, 10, 1), Op::Div, R(4, 4, 1), R(25, 25, 10) },
        ArithCase { "DivideNegative", R(-7, -7, 1), Op::Div, R(2, 2, 1), R(-35, -35, 10) },
        ArithCase { "DivideRangesPairwise", R(2, 4, 1), Op::Div, R(1, 2, 1), R(2, 2, 1) },
        ArithCase { "DivideZero", R(0, 0, 1), Op::Div, R(7, 7, 1), R(0, 0, 1) },
        ArithCase { "ToleranceWidensByOtherMax", R(10, 10, 1), Op::Tolerance, R(1, 2, 1), R(8, 12, 1) },
        ArithCase { "ToleranceAtCommonDivisor", R(15, 15, 10), Op::Tolerance, R(1, 1, 1), R(5, 25, 10) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumValue, UnaryMinusNegatesBothBounds)
{
    // Each bound is negated in place without swapping, so lMin (-1) ends up above lMax (-3).
    EXPECT_RANGE((-CVekNumValue(1, 3, 10)).Range(), R(-1, -3, 10));
    // The negation of the LONG minimum has no LONG representation.
    EXPECT_THROW(-CVekNumValue(kLongMin), COverflowException);
}

struct ThrowCase
{
    const char* name;
    tagRANGE a;
    Op op;
    tagRANGE b;
};

class Overflow : public ::testing::TestWithParam<ThrowCase>
{
};

TEST_P(Overflow, ThrowsOverflowAndLeavesTheOperandAlone)
{
    const auto& c = GetParam();
    EXPECT_THROW(Apply(CVekNumValue(c.a), c.op, CVekNumValue(c.b)), COverflowException);
    // Only the Add and Mul cases run a compound form; the other cases reach the check with v
    // untouched.
    CVekNumValue v(c.a);
    try {
        if (c.op == Op::Add)
            v += CVekNumValue(c.b);
        else if (c.op == Op::Mul)
            v *= CVekNumValue(c.b);
    } catch (const COverflowException&) {
    }
    // A += or *= that throws must not leave a partial result in v.
    EXPECT_RANGE(v.Range(), c.a);
}

// Any single overflowing part throws. In AddPastMinBound, only the min bound overflows. In
// MultiplyDivisors, only the product of the divisors (10^10) overflows. In DivideBySmallFraction,
// 2e9 / 0.1 is 2e10.
INSTANTIATE_TEST_SUITE_P(Table, Overflow,
    ::testing::Values(ThrowCase { "AddPastMax", R(kLongMax, kLongMax, 1), Op::Add, R(1, 1, 1) },
        ThrowCase { "AddPastMinBound", R(kLongMin, 0, 1), Op::Add, R(-1, 0, 1) },
        ThrowCase { "SubtractPastMin", R(kLongMin, kLongMin, 1), Op::Sub, R(1, 1, 1) },
        ThrowCase { "MultiplyLarge", R(100000, 100000, 1), Op::Mul, R(100000, 100000, 1) },
        ThrowCase { "MultiplyDivisors", R(1, 1, 100000), Op::Mul, R(1, 1, 100000) },
        ThrowCase { "DivideBySmallFraction", R(2000000000, 2000000000, 1), Op::Div, R(1, 1, 10) },
        ThrowCase { "ToleranceWidensPastMax", R(kLongMax, kLongMax, 1), Op::Tolerance, R(1, 1, 1) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumValue, DivisionByARangeTouchingZeroThrows)
{
    // Any divisor range with a zero bound throws, whatever its own divisor, including a zero at
    // divisor 100.
    const tagRANGE divisors[] = { R(0, 5, 1), R(-5, 0, 1), R(0, 0, 1), R(0, 0, 100) };
    for (const auto& d : divisors) {
        try {
            (void)(CVekNumValue(10) / CVekNumValue(d));
            ADD_FAILURE() << "no exception for " << Show(d);
        } catch (const CDivideByZeroException& e) {
            EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Unable to perform division by zero."));
        }
    }
}

TEST(NumValue, ExceptionsShareABaseAndCarryTheirTexts)
{
    // Catching the CNumValueException base checks that the overflow exception derives from it. The
    // what() text matches GetErrorMessage.
    try {
        (void)(CVekNumValue(kLongMax) + CVekNumValue(1));
        FAIL();
    } catch (const CNumValueException& e) {
        EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Calculation resulted in an overflow."));
        EXPECT_STREQ(e.what(), "Calculation resulted in an overflow.");
    }
    EXPECT_STREQ(CDivideByZeroException().what(), "Unable to perform division by zero.");
}

TEST(NumValue, ADamagedDivisorThrowsInsteadOfCrashing)
{
    // A zero or negative lDiv is reported as division by zero in addition, division and comparison
    // alike.
    EXPECT_THROW(CVekNumValue(1, 1, 0) + CVekNumValue(1), CDivideByZeroException);
    EXPECT_THROW(CVekNumValue(1) / CVekNumValue(3, 3, 0), CDivideByZeroException);
    EXPECT_THROW(
        (void)(CVekNumValue(1, 1, -1) == CVekNumValue(kLongMin, kLongMin, 1)), CDivideByZeroException);
}

// ---- comparison ---------------------------------------------------------------

struct CompareCase
{
    const char* name;
    tagRANGE a;
    tagRANGE b;
    // Expected results of ==, !=, > and <, in that order.
    LOGVALUE eq, ne, gt, lt;
};

class Compare : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(Compare, IsThreeValued)
{
    const auto& c = GetParam();
    const CVekNumValue a(c.a);
    const CVekNumValue b(c.b);
    EXPECT_EQ(a == b, c.eq);
    EXPECT_EQ(a != b, c.ne);
    EXPECT_EQ(a > b, c.gt);
    EXPECT_EQ(a < b, c.lt);
}

constexpr LOGVALUE T = LOG_TRUE;
constexpr LOGVALUE F = LOG_FALSE;
constexpr LOGVALUE U = LOG_UNKNOWN;

// Overlapping ranges give unknown, even two identical non-point ranges. Points compare exactly
// across divisors, so 15/10 equals 150/100. For the touching ranges [1, 2] and [2, 3], a can never
// exceed b, so > is false, but < stays unknown because both could be 2.
INSTANTIATE_TEST_SUITE_P(Table, Compare,
    ::testing::Values(CompareCase { "RangeAroundPoint", R(1, 3, 1), R(2, 2, 1), U, U, U, U },
        CompareCase { "SamePoint", R(1, 1, 1), R(1, 1, 1), T, F, F, F },
        CompareCase { "DisjointBelow", R(1, 2, 1), R(3, 4, 1), F, T, F, T },
        CompareCase { "DisjointAbove", R(3, 4, 1), R(1, 2, 1), F, T, T, F },
        CompareCase { "Touching", R(1, 2, 1), R(2, 3, 1), U, U, F, U },
        CompareCase { "SameRangeIsNotEqual", R(1, 2, 1), R(1, 2, 1), U, U, U, U },
        CompareCase { "PointsAtDifferentDivisors", R(15, 15, 10), R(150, 150, 100), T, F, F, F },
        CompareCase { "PointBelowPoint", R(25, 25, 10), R(3, 3, 1), F, T, F, T }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- text and reading ---------------------------------------------------------

struct TextCase
{
    const char* name;
    tagRANGE value;
    const char* minText;
    const char* maxText;
};

class BoundText : public ::testing::TestWithParam<TextCase>
{
};

// Each bound is written on its own. A fractional value gets no zero before the point (".5",
// "-.05"), trailing zeros are stripped (1250/100 gives "12.5"), and zero at any divisor is written
// "0".
TEST_P(BoundText, WritesNoLeadingZero)
{
    const CVekNumValue v(GetParam().value);
    EXPECT_EQ(v.MinString(), QString::fromLatin1(GetParam().minText));
    EXPECT_EQ(v.MaxString(), QString::fromLatin1(GetParam().maxText));
}

INSTANTIATE_TEST_SUITE_P(Table, BoundText,
    ::testing::Values(TextCase { "NegativeHundredths", R(-5, -5, 100), "-.05", "-.05" },
        TextCase { "Half", R(5, 5, 10), ".5", ".5" },
        TextCase { "TrailingZeroStripped", R(1250, 1250, 100), "12.5", "12.5" },
        TextCase { "Whole", R(100, 100, 1), "100", "100" },
        TextCase { "ZeroWithDecimals", R(0, 0, 1000), "0", "0" },
        TextCase { "NegativeWithWholePart", R(-125, -125, 10), "-12.5", "-12.5" },
        TextCase { "EachBoundOnItsOwn", R(-5, 120, 10), "-.5", "12" },
        TextCase { "Thousandths", R(7, 123, 1000), ".007", ".123" },
        TextCase { "Extremes", R(kLongMin, kLongMax, 1), "-2147483648", "2147483647" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumValue, BottomTopAndIsNumber)
{
    // Bottom and Top are lMin/lDiv and lMax/lDiv as doubles. A range with distinct bounds is not a
    // number, while a point at divisor 100 is.
    const CVekNumValue range(-5, 25, 10);
    EXPECT_DOUBLE_EQ(range.Bottom(), -0.5);
    EXPECT_DOUBLE_EQ(range.Top(), 2.5);
    EXPECT_FALSE(range.IsNumber());
    EXPECT_TRUE(CVekNumValue(4, 4, 100).IsNumber());
}

} // namespace

// Exact decimal range arithmetic: conversion, pairwise operators, three-valued comparison, text.
#include "common/VekNumValue.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Int64 = std::int64_t;

// Bounds are held as 64-bit values so that range checks on 64-bit sums and products compare
// without narrowing.
constexpr Int64 kLongMin = std::numeric_limits<LONG>::min();
constexpr Int64 kLongMax = std::numeric_limits<LONG>::max();

// Above this the double constructor keeps no more decimals: one more digit could
// make a bound of ten digits.
constexpr double kScaleLimit = 214748.0;
// Nine scalings at most, so the divisor stops at 10^9, which still fits a 32-bit LONG.
constexpr int kMaxScalings = 9;
// The integer square root of 2147483647: two bounds below it multiply within 32 bits.
constexpr Int64 kCenterLimit = 46340;
// Division keeps scaling the dividend while it stays below this over the divisor.
constexpr Int64 kDivisionLimit = 214748364;

bool Fits(Int64 v)
{
    return v >= kLongMin && v <= kLongMax;
}

// Every operator computes in 64 bits and narrows through here, so a result outside LONG throws
// instead of wrapping.
LONG Checked(Int64 v)
{
    if (!Fits(v))
        throw COverflowException();
    return static_cast<LONG>(v);
}

// Its inputs come from LONG values, so negating them never overflows 64 bits.
Int64 Abs64(Int64 v)
{
    return v < 0 ? -v : v;
}

// Bounds scale by the divisor's quotients; a divisor below 1 (only a damaged
// stored value carries one) would divide by zero there.
void CheckDivisor(const tagRANGE& r)
{
    if (r.lDiv < 1)
        throw CDivideByZeroException();
}

// Integer division truncates toward zero, so this loses nothing only when all three fields end in
// 0, as Normalize checks; Center calls it without that check and drops real decimals.
void DropDigit(tagRANGE& r)
{
    r.lMin /= 10;
    r.lMax /= 10;
    r.lDiv /= 10;
}

// Strips shared trailing zeros and then prints exact digits. Example: 1250 over 1000 becomes 125
// over 100, two places, "125" with the point inserted gives "1.25".
QString BoundString(LONG lBound, LONG lDiv)
{
    Int64 value = lBound;
    Int64 div = lDiv;
    while (div > 1 && div % 10 == 0 && value % 10 == 0) {
        value /= 10;
        div /= 10;
    }
    int places = 0;
    Int64 rest = div;
    while (rest > 1 && rest % 10 == 0) {
        rest /= 10;
        ++places;
    }
    // A divisor that is not a power of ten has no exact decimal text, so the value is printed
    // through double with ten significant digits.
    if (rest != 1)
        return QString::number(static_cast<double>(lBound) / static_cast<double>(lDiv), 'g', 10);

    QString digits = QString::number(Abs64(value));
    if (places > 0) {
        if (digits.size() < places)
            digits = QString(places - digits.size(), QLatin1Char('0')) + digits;
        digits.insert(digits.size() - places, QLatin1Char('.'));
    }
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

const char* CNumValueException::what() const noexcept
{
    // The message is rebuilt into m_what on each call so the returned pointer outlives this frame;
    // what() is noexcept, so a failing conversion falls back to fixed text.
    try {
        m_what = GetErrorMessage().toUtf8();
    } catch (...) {
        return "arithmetic error";
    }
    return m_what.constData();
}

QString CDivideByZeroException::GetErrorMessage() const
{
    return QStringLiteral("Unable to perform division by zero.");
}

QString COverflowException::GetErrorMessage() const
{
    return QStringLiteral("Calculation resulted in an overflow.");
}

CVekNumValue::CVekNumValue()
    : tagRANGE { 0, 0, 1 }
{
}

CVekNumValue::CVekNumValue(LONG lMin_, LONG lMax_, LONG lDiv_)
    : tagRANGE { lMin_, lMax_, lDiv_ }
{
}

CVekNumValue::CVekNumValue(LONG lVal)
    : tagRANGE { lVal, lVal, 1 }
{
}

CVekNumValue::CVekNumValue(const tagRANGE& range)
    : tagRANGE(range)
{
}

CVekNumValue::CVekNumValue(double dVal)
    : tagRANGE { 0, 0, 1 }
{
    if (!std::isfinite(dVal))
        throw COverflowException();
    double x = dVal;
    int scalings = 0;
    // Example: 0.011 is scaled eight times, to about 1100000 over 10^8; rounding gives 1100000,
    // and Normalize reduces that to 11 over 1000.
    while (std::fabs(x) < kScaleLimit && scalings < kMaxScalings) {
        x *= 10.0;
        lDiv *= 10;
        ++scalings;
    }
    // Truncating the scaled double would turn 0.011 (held as 0.01099999...) into
    // 0.01099999; rounding at the last kept decimal gives the number that was meant.
    // A value that keeps no decimals is cut to its whole part.
    const double kept = scalings > 0 ? std::round(x) : std::trunc(x);
    // Checked before the cast, because converting an out-of-range double to an integer is
    // undefined.
    if (!(kept >= static_cast<double>(kLongMin) && kept <= static_cast<double>(kLongMax)))
        throw COverflowException();
    lMin = lMax = static_cast<LONG>(kept);
    Normalize();
}

// Removes trailing zero decimals without changing the value. Example: {1500, 2500, 100} becomes
// {150, 250, 10}, then {15, 25, 1}.
void CVekNumValue::Normalize()
{
    while (lDiv > 1 && lDiv % 10 == 0 && lMin % 10 == 0 && lMax % 10 == 0)
        DropDigit(*this);
}

void CVekNumValue::Center()
{
    if (lDiv < 2)
        return;
    // Example: {123456, 123456, 1000} drops one digit to {12345, 12345, 100}, which is below
    // 46340.
    while (Abs64(lMax) > kCenterLimit && lDiv > 1 && lDiv % 10 == 0)
        DropDigit(*this);
}

void CVekNumValue::CommonDiv(tagRANGE* numVal)
{
    CheckDivisor(*this);
    CheckDivisor(*numVal);
    // Both divisors are powers of ten, so the larger one divided by the smaller one is an exact
    // factor.
    if (lDiv == numVal->lDiv)
        return;
    tagRANGE* smaller = lDiv < numVal->lDiv ? static_cast<tagRANGE*>(this) : numVal;
    tagRANGE* larger = smaller == numVal ? static_cast<tagRANGE*>(this) : numVal;
    const Int64 factor = larger->lDiv / smaller->lDiv;
    const Int64 scaledMin = smaller->lMin * factor;
    const Int64 scaledMax = smaller->lMax * factor;
    // Scaling the smaller divisor up is exact and is preferred. Only when that overflows is the
    // other side divided down, which truncates its decimals.
    if (Fits(scaledMin) && Fits(scaledMax)) {
        smaller->lMin = static_cast<LONG>(scaledMin);
        smaller->lMax = static_cast<LONG>(scaledMax);
        smaller->lDiv = larger->lDiv;
    } else {
        larger->lMin = static_cast<LONG>(larger->lMin / factor);
        larger->lMax = static_cast<LONG>(larger->lMax / factor);
        larger->lDiv = smaller->lDiv;
    }
}

CVekNumValue& CVekNumValue::operator+=(const CVekNumValue& other)
{
    // Work happens on copies, so if CommonDiv or Checked throws, *this is left unchanged.
    CVekNumValue a(*this);
    CVekNumValue b(other);
    a.CommonDiv(&b);
    *this = CVekNumValue(Checked(Int64(a.lMin) + b.lMin), Checked(Int64(a.lMax) + b.lMax), a.lDiv);
    return *this;
}

CVekNumValue& CVekNumValue::operator-=(const CVekNumValue& other)
{
    CVekNumValue a(*this);
    CVekNumValue b(other);
    a.CommonDiv(&b);
    *this = CVekNumValue(Checked(Int64(a.lMin) - b.lMin), Checked(Int64(a.lMax) - b.lMax), a.lDiv);
    return *this;
}

CVekNumValue& CVekNumValue::operator*=(const CVekNumValue& other)
{
    CheckDivisor(*this);
    CheckDivisor(other);
    CVekNumValue a(*this);
    CVekNumValue b(other);
    // Centring both operands first keeps the products of bounds and of divisors within 32 bits.
    // Example: 1.5 * 2.25 is {15,15,10} * {225,225,100} = {3375,3375,1000}.
    a.Center();
    b.Center();
    CVekNumValue product(
        Checked(Int64(a.lMin) * b.lMin), Checked(Int64(a.lMax) * b.lMax), Checked(Int64(a.lDiv) * b.lDiv));
    product.Normalize();
    *this = product;
    return *this;
}

CVekNumValue& CVekNumValue::operator/=(const CVekNumValue& other)
{
    CheckDivisor(*this);
    CheckDivisor(other);
    // Only a bound exactly equal to 0 is rejected here.
    if (other.lMin == 0 || other.lMax == 0)
        throw CDivideByZeroException();
    CVekNumValue a(*this);
    // Normalizing first frees room for the decimals that the scaling loop adds.
    a.Normalize();
    const Int64 otherDiv = other.lDiv;
    if (a.lMax != 0) {
        const Int64 limit = kDivisionLimit / otherDiv;
        // Each step buys one more decimal of the quotient; stop before a bound or
        // the divisor would leave 32 bits (0.1 / 3 would otherwise need 10^10).
        while (Abs64(a.lMax) < limit) {
            const Int64 nextMin = Int64(a.lMin) * 10;
            const Int64 nextMax = Int64(a.lMax) * 10;
            const Int64 nextDiv = Int64(a.lDiv) * 10;
            if (!Fits(nextMin) || !Fits(nextMax) || !Fits(nextDiv))
                break;
            a.lMin = static_cast<LONG>(nextMin);
            a.lMax = static_cast<LONG>(nextMax);
            a.lDiv = static_cast<LONG>(nextDiv);
        }
    }
    // (a/aDiv)/(o/oDiv) equals a*oDiv/o over aDiv. Example: 1/3 scales a to 10^9 over 10^9, giving
    // 333333333 over 10^9; the integer division truncates.
    CVekNumValue quotient(Checked(Int64(a.lMin) * otherDiv / other.lMin),
        Checked(Int64(a.lMax) * otherDiv / other.lMax), a.lDiv);
    quotient.Normalize();
    *this = quotient;
    return *this;
}

CVekNumValue CVekNumValue::operator+(const CVekNumValue& other) const
{
    CVekNumValue result(*this);
    result += other;
    return result;
}

CVekNumValue CVekNumValue::operator-(const CVekNumValue& other) const
{
    CVekNumValue result(*this);
    result -= other;
    return result;
}

CVekNumValue CVekNumValue::operator*(const CVekNumValue& other) const
{
    CVekNumValue result(*this);
    result *= other;
    return result;
}

CVekNumValue CVekNumValue::operator/(const CVekNumValue& other) const
{
    CVekNumValue result(*this);
    result /= other;
    return result;
}

CVekNumValue CVekNumValue::operator%(const CVekNumValue& other) const
{
    CVekNumValue a(*this);
    CVekNumValue b(other);
    a.CommonDiv(&b);
    // Example: 10 % 0.5 first brings 10 to {100,100,10}, then widens it by 5 to {95,105,10}, which
    // is 9.5 to 10.5. The result is not normalized.
    return CVekNumValue(Checked(Int64(a.lMin) - b.lMax), Checked(Int64(a.lMax) + b.lMax), a.lDiv);
}

CVekNumValue CVekNumValue::operator-() const
{
    // Negating LONG's minimum does not fit, so it throws.
    return CVekNumValue(Checked(-Int64(lMin)), Checked(-Int64(lMax)), lDiv);
}

LOGVALUE CVekNumValue::operator==(const CVekNumValue& other) const
{
    CVekNumValue a(*this);
    CVekNumValue b(other);
    a.CommonDiv(&b);
    // TRUE only when both values are the same single point after the common divisor. Example:
    // {1,3,1} == {2,2,1} overlaps, so the result is UNKNOWN.
    if (a.lMin == a.lMax && b.lMin == b.lMax && a.lMin == b.lMin)
        return LOG_TRUE;
    if (a.lMax < b.lMin || b.lMax < a.lMin)
        return LOG_FALSE;
    return LOG_UNKNOWN;
}

LOGVALUE CVekNumValue::operator!=(const CVekNumValue& other) const
{
    CVekNumValue a(*this);
    CVekNumValue b(other);
    a.CommonDiv(&b);
    if (a.lMax < b.lMin || b.lMax < a.lMin)
        return LOG_TRUE;
    if (a.lMin == a.lMax && b.lMin == b.lMax && a.lMin == b.lMin)
        return LOG_FALSE;
    return LOG_UNKNOWN;
}

LOGVALUE CVekNumValue::operator>(const CVekNumValue& other) const
{
    CVekNumValue a(*this);
    CVekNumValue b(other);
    a.CommonDiv(&b);
    // Example: {5,5,1} > {1,3,1} is TRUE. {2,4,1} > {3,3,1} is UNKNOWN. Two equal points {3,3,1}
    // give FALSE.
    if (a.lMin > b.lMax)
        return LOG_TRUE;
    if (b.lMin < a.lMax)
        return LOG_UNKNOWN;
    return LOG_FALSE;
}

LOGVALUE CVekNumValue::operator<(const CVekNumValue& other) const
{
    CVekNumValue a(*this);
    CVekNumValue b(other);
    a.CommonDiv(&b);
    if (a.lMax < b.lMin)
        return LOG_TRUE;
    if (a.lMin < b.lMax)
        return LOG_UNKNOWN;
    return LOG_FALSE;
}

double CVekNumValue::Bottom() const
{
    return static_cast<double>(lMin) / static_cast<double>(lDiv);
}

double CVekNumValue::Top() const
{
    return static_cast<double>(lMax) / static_cast<double>(lDiv);
}

QString CVekNumValue::MinString() const
{
    return BoundString(lMin, lDiv);
}

QString CVekNumValue::MaxString() const
{
    return BoundString(lMax, lDiv);
}

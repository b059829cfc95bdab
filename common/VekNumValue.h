// CVekNumValue, the exact decimal range every stored number and calculation uses, and its exceptions.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <exception>

// A number known to lie between lMin / lDiv and lMax / lDiv. A point value has
// equal bounds; the divisor is a power of ten.
struct tagRANGE
{
    LONG lMin;
    LONG lMax;
    LONG lDiv;
};

// Result of a comparison of ranges: ranges that overlap without being the same
// point cannot be ordered, so conditions are three-valued.
enum LOGVALUE : int { LOG_TRUE = 0, LOG_FALSE = 1, LOG_UNKNOWN = 2 };

// Base of the arithmetic failures, so the evaluator can catch both with one
// handler and turn the result into an unknown value.
class CNumValueException : public std::exception
{
public:
    // The user-facing text.
    virtual QString GetErrorMessage() const = 0;
    const char* what() const noexcept override;

protected:
    mutable QByteArray m_what;
};

class CDivideByZeroException : public CNumValueException
{
public:
    QString GetErrorMessage() const override;
};

class COverflowException : public CNumValueException
{
public:
    QString GetErrorMessage() const override;
};

// Arithmetic on ranges combines bounds pairwise (min with min, max with max) for
// every operator, as the expression language has always done. Results that leave
// the 32-bit range throw COverflowException; division by a range that touches 0
// throws CDivideByZeroException.
class CVekNumValue : public tagRANGE
{
public:
    CVekNumValue();
    CVekNumValue(LONG lMin, LONG lMax, LONG lDiv);
    explicit CVekNumValue(LONG lVal);
    CVekNumValue(const tagRANGE& range);
    // Keeps as many decimals as fit below 214748 in the scaled value and rounds at
    // the last kept digit; a value too large for a 32-bit bound (or not a number)
    // throws COverflowException.
    explicit CVekNumValue(double dVal);

    void Normalize();
    // Drops decimals until the bounds are small enough that a product of two
    // centred values fits in 32 bits.
    void Center();
    // Brings this value and *numVal to one divisor.
    void CommonDiv(tagRANGE* numVal);

    CVekNumValue& operator+=(const CVekNumValue& other);
    CVekNumValue& operator-=(const CVekNumValue& other);
    CVekNumValue& operator*=(const CVekNumValue& other);
    CVekNumValue& operator/=(const CVekNumValue& other);

    CVekNumValue operator+(const CVekNumValue& other) const;
    CVekNumValue operator-(const CVekNumValue& other) const;
    CVekNumValue operator*(const CVekNumValue& other) const;
    CVekNumValue operator/(const CVekNumValue& other) const;
    // The tolerance operator "~": this value widened by other's upper bound.
    CVekNumValue operator%(const CVekNumValue& other) const;
    // Negates both bounds.
    CVekNumValue operator-() const;

    LOGVALUE operator==(const CVekNumValue& other) const;
    LOGVALUE operator!=(const CVekNumValue& other) const;
    LOGVALUE operator>(const CVekNumValue& other) const;
    LOGVALUE operator<(const CVekNumValue& other) const;

    double Bottom() const;
    double Top() const;
    bool IsNumber() const { return lMin == lMax; }

    QString MinString() const;
    QString MaxString() const;

    const tagRANGE& Range() const { return *this; }
};

// The expression language's functions: ranges, dates and times, text, random numbers and database look-ups.
#include "common/DateItem.h"
#include "common/TimeItem.h"
#include "common/VekEval.h"
#include "platform/Dao.h"
#include "platform/Prompt.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Int64 = std::int64_t;

[[noreturn]] void Damaged()
{
    throw CExprDamagedException();
}

// A number nothing is known about: every comparison with it is unknown.
CVekNumValue UnknownNumber()
{
    return CVekNumValue(-std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max(), 1);
}

// The count comes from the function token's low nibble; any count outside the function's range is
// damage.
void CheckArgs(int nArgs, int nMin, int nMax)
{
    if (nArgs < nMin || nArgs > nMax)
        Damaged();
}

// A divisor of zero or below is reported as division by zero. Every function that splits bounds by
// lDiv checks first.
void CheckDivisor(const CVekNumValue& v)
{
    if (v.lDiv < 1)
        throw CDivideByZeroException();
}

// A bound as a whole number, the decimals cut off.
Int64 Whole(LONG lBound, LONG lDiv)
{
    return static_cast<Int64>(lBound) / lDiv;
}

// A value out of range throws the overflow exception, which the Evaluate members turn into an
// unknown result like any arithmetic failure.
LONG ToLong(Int64 v)
{
    if (v < std::numeric_limits<LONG>::min() || v > std::numeric_limits<LONG>::max())
        throw COverflowException();
    return static_cast<LONG>(v);
}

// Both values at one divisor, for functions that take bounds from each.
void Common(CVekNumValue& a, CVekNumValue& b)
{
    // Both arguments are passed by reference and may be rescaled, which is why Collapse passes a
    // copy of x for each cut point.
    CheckDivisor(a);
    CheckDivisor(b);
    a.CommonDiv(&b);
}

// A single day number as a date item; false when it is no valid date.
bool DayItem(Int64 day, CDateItem* pItem)
{
    // The range test comes before narrowing, so a huge day number cannot wrap into a valid date.
    if (day < std::numeric_limits<LONG>::min() || day > std::numeric_limits<LONG>::max())
        return false;
    return pItem->SetDate(static_cast<LONG>(day)) && pItem->IsValid();
}

void ShowWarning(const QString& text)
{
    // The warning is only shown; evaluation carries on with whatever value the caller returns
    // next.
    platform::prompt().Show(text, platform::Icon::Warning);
}

QString DaoErrorText(const QString& error)
{
    // The error is spliced in with replace rather than a printf call, so a '%' inside it is kept
    // as written.
    return QString::fromLatin1(MSG_DAO_ERROR).replace(QLatin1String("%s"), error);
}

} // namespace

CVekNumValue CVekEval::MathFunction(WORD wId, int nArgs)
{
    switch (wId) {
    case FN_BOTTOM:
    case FN_TOP:
    case FN_MIDDLE:
    case FN_MIDLOW:
    case FN_MIDHIGH:
    case FN_TRUNCATE:
    case FN_ROUND: {
        CheckArgs(nArgs, 1, 1);
        const CVekNumValue x = MathExpr();
        CheckDivisor(x);
        // The sum of the bounds is taken in 64 bits, where two LONG bounds cannot overflow.
        const Int64 sum = static_cast<Int64>(x.lMin) + x.lMax;
        switch (wId) {
        case FN_BOTTOM:
            return CVekNumValue(x.lMin, x.lMin, x.lDiv);
        case FN_TOP:
            return CVekNumValue(x.lMax, x.lMax, x.lDiv);
        case FN_MIDDLE:
        case FN_MIDLOW: {
            // Division truncates toward zero: [1,4] has sum 5 and gives 2, while [-4,-1] has sum
            // -5 and gives -2. The result stays in units of x's divisor.
            const LONG mid = ToLong(sum / 2);
            return CVekNumValue(mid, mid, x.lDiv);
        }
        case FN_MIDHIGH: {
            // Rounds the half away from zero: sum 5 gives 3 and sum -5 gives -3.
            const LONG mid = ToLong(sum >= 0 ? (sum + 1) / 2 : (sum - 1) / 2);
            return CVekNumValue(mid, mid, x.lDiv);
        }
        case FN_TRUNCATE:
            // Each bound loses its decimals toward zero: [2.7, 3.9] becomes [2, 3], and -2.7
            // becomes -2.
            return CVekNumValue(ToLong(Whole(x.lMin, x.lDiv)), ToLong(Whole(x.lMax, x.lDiv)), 1);
        default: {
            // A range comes back unchanged, divisor and all. A single value rounds half away from
            // zero to a whole number: 25/10 has whole 2 and rest 5, and 2·5 ≥ 10 gives 3; -25/10
            // gives -3; 24/10 gives 2.
            if (!x.IsNumber())
                return x;
            const Int64 whole = x.lMin / x.lDiv;
            const Int64 rest = x.lMin % x.lDiv;
            Int64 rounded = whole;
            if (2 * (rest < 0 ? -rest : rest) >= x.lDiv)
                rounded += x.lMin < 0 ? -1 : 1;
            const LONG r = ToLong(rounded);
            return CVekNumValue(r, r, 1);
        }
        }
    }
    case FN_RANGE:
    case FN_RESTRICT:
    case FN_RAISE:
    case FN_LOWER: {
        CheckArgs(nArgs, 2, 2);
        CVekNumValue a = MathExpr();
        CVekNumValue b = MathExpr();
        // After Common both values share b's divisor, so their bounds can be mixed freely. Range
        // runs from a's low bound to b's high bound; the other three pick each bound from a or b,
        // or their maximum, as written.
        Common(a, b);
        switch (wId) {
        case FN_RANGE:
            return CVekNumValue(a.lMin, b.lMax, b.lDiv);
        case FN_RESTRICT:
            return CVekNumValue(std::max(a.lMin, b.lMin), std::max(a.lMax, b.lMax), b.lDiv);
        case FN_RAISE:
            return CVekNumValue(std::max(a.lMin, b.lMin), b.lMax, b.lDiv);
        default:
            return CVekNumValue(b.lMin, std::max(a.lMax, b.lMax), b.lDiv);
        }
    }
    case FN_DATEYMD:
    case FN_TIMEHMS: {
        CheckArgs(nArgs, 3, 3);
        // All three arguments are walked, in order, before either helper runs.
        const CVekNumValue a = MathExpr();
        const CVekNumValue b = MathExpr();
        const CVekNumValue c = MathExpr();
        return wId == FN_DATEYMD ? DateYMD(a, b, c) : TimeHMS(a, b, c);
    }
    case FN_IF: {
        CheckArgs(nArgs, 3, 4);
        const LOGVALUE cond = LogExpr();
        // True takes the first branch and false the second. Unknown takes the third branch when
        // there are four arguments, and the second, as false does, when there are three. nArgs
        // counts the condition.
        const int chosen = cond == LOG_TRUE ? 0 : cond == LOG_FALSE || nArgs == 3 ? 1 : 2;
        CVekNumValue result;
        // Branches not chosen are skipped unread, so their database look-ups and random draws
        // never run.
        for (int i = 0; i < nArgs - 1; ++i) {
            if (i == chosen)
                result = MathExpr();
            else
                FlushExpr();
        }
        return result;
    }
    case FN_COLLAPSE:
        // The first argument is the value; the rest are cut points.
        CheckArgs(nArgs, 2, TF_NIBBLE_MASK);
        return Collapse(nArgs);
    case FN_LENGTH: {
        CheckArgs(nArgs, 1, 1);
        const QString text = StringExpr();
        // An undefined text gives every length from 0 up, not the length of the placeholder.
        // Lengths count UTF-16 code units.
        if (text == QLatin1String(TEXT_UNDEFINED))
            return CVekNumValue(0, std::numeric_limits<LONG>::max(), 1);
        return CVekNumValue(static_cast<LONG>(text.size()));
    }
    case FN_DBVALUE: {
        CheckArgs(nArgs, 4, 4);
        return GetVariant(DbArguments(nArgs));
    }
    case FN_DBCOUNT: {
        CheckArgs(nArgs, 3, 3);
        return GetDBCount(DbArguments(nArgs));
    }
    case FN_AGE: {
        CheckArgs(nArgs, 2, 2);
        const CVekNumValue birth = MathExpr();
        const CVekNumValue date = MathExpr();
        return Age(birth, date);
    }
    case FN_RANDOM: {
        CheckArgs(nArgs, 2, 2);
        const CVekNumValue a = MathExpr();
        const CVekNumValue b = MathExpr();
        return NumberRandom(a, b);
    }
    case FN_MONTH:
    case FN_DAY:
    case FN_YEAR: {
        CheckArgs(nArgs, 1, 1);
        return DatePart(wId, MathExpr());
    }
    case FN_STRINGTONUMBER: {
        CheckArgs(nArgs, 1, 1);
        // Text that is no plain decimal number gives the unknown number, so comparisons with it
        // are unknown rather than made against zero. Too many integer digits throw the overflow
        // exception from DecimalVariantToVekNum.
        const QString text = StringExpr().trimmed();
        CVekNumValue value;
        if (DecimalVariantToVekNum(text, &value))
            return value;
        // The locale's own decimal separator is read too ("2,5" in German).
        const QString point = platform::locale::ToQLocale(m_dwLCID).decimalPoint();
        // Rewritten only when the locale's separator differs from '.' and the text holds no '.',
        // so "1.234,5" is left alone and gives the unknown number.
        if (point != QLatin1String(".") && !text.contains(QLatin1Char('.'))) {
            QString dotted = text;
            dotted.replace(point, QLatin1String("."));
            if (DecimalVariantToVekNum(dotted, &value))
                return value;
        }
        return UnknownNumber();
    }
    default:
        // The text functions have no numeric form, and ids 11 to 16 none at all.
        Damaged();
    }
}

QString CVekEval::StringFunction(WORD wId, int nArgs)
{
    switch (wId) {
    case FN_IF: {
        CheckArgs(nArgs, 3, 4);
        const LOGVALUE cond = LogExpr();
        // Branch choice follows the numeric form of if; the branches not chosen are skipped
        // unread.
        const int chosen = cond == LOG_TRUE ? 0 : cond == LOG_FALSE || nArgs == 3 ? 1 : 2;
        QString result;
        for (int i = 0; i < nArgs - 1; ++i) {
            if (i == chosen)
                result = StringExpr();
            else
                FlushExpr();
        }
        return result;
    }
    case FN_SHORTDATE:
    case FN_LONGDATE: {
        CheckArgs(nArgs, 1, 1);
        const CVekNumValue d = MathExpr();
        return wId == FN_SHORTDATE ? ShortDate(d) : LongDate(d);
    }
    case FN_SUBSTRING: {
        CheckArgs(nArgs, 3, 3);
        // All three arguments are walked and checked before the undefined test, so a zero divisor
        // still fails and the position passes all three. Only lower bounds count. Example:
        // "Hello", 2, 3 gives "ell". A start of 0 or below begins at "H", and a negative count or
        // a start past the end gives an empty text.
        const QString text = StringExpr();
        const CVekNumValue start = MathExpr();
        const CVekNumValue count = MathExpr();
        CheckDivisor(start);
        CheckDivisor(count);
        if (text == QLatin1String(TEXT_UNDEFINED))
            return text;
        // Positions count from 1; a start before the text begins at its first character.
        const Int64 first = std::max<Int64>(Whole(start.lMin, start.lDiv), 1) - 1;
        const Int64 length = std::max<Int64>(Whole(count.lMin, count.lDiv), 0);
        if (first >= text.size())
            return QString();
        // The length is capped at the text's size before narrowing to qsizetype.
        return text.mid(
            static_cast<qsizetype>(first), static_cast<qsizetype>(std::min<Int64>(length, text.size())));
    }
    case FN_CONCAT: {
        CheckArgs(nArgs, 1, TF_NIBBLE_MASK);
        QString result;
        // Parts are joined in order with nothing between them; a part that is "[Undefined]" is
        // kept as that text.
        for (int i = 0; i < nArgs; ++i)
            result += StringExpr();
        return result;
    }
    case FN_DBSTATUS:
        CheckArgs(nArgs, 4, 4);
        return GetDBStatus(DbArguments(nArgs));
    case FN_DBVALUE:
        CheckArgs(nArgs, 4, 4);
        return GetVariantText(DbArguments(nArgs));
    default:
        Damaged();
    }
}

CVekNumValue CVekEval::DateYMD(const CVekNumValue& y, const CVekNumValue& m, const CVekNumValue& d) const
{
    CheckDivisor(y);
    CheckDivisor(m);
    CheckDivisor(d);
    // Bounds pair as in all arithmetic: the earliest date from the low parts,
    // the latest from the high parts.
    CDateItem low;
    CDateItem high;
    // Each part is truncated and clamped just past its valid range before narrowing to int, so a
    // huge part stays out of range instead of wrapping. The result is day numbers with divisor 1;
    // if either end is no date, the result is the unknown number.
    if (!low.SetDate(static_cast<int>(std::clamp<Int64>(Whole(y.lMin, y.lDiv), -1, 10000)),
            static_cast<int>(std::clamp<Int64>(Whole(m.lMin, m.lDiv), -1, 13)),
            static_cast<int>(std::clamp<Int64>(Whole(d.lMin, d.lDiv), -1, 32)))
        || !high.SetDate(static_cast<int>(std::clamp<Int64>(Whole(y.lMax, y.lDiv), -1, 10000)),
            static_cast<int>(std::clamp<Int64>(Whole(m.lMax, m.lDiv), -1, 13)),
            static_cast<int>(std::clamp<Int64>(Whole(d.lMax, d.lDiv), -1, 32))))
        return UnknownNumber();
    return CVekNumValue(low.GetDate(), high.GetDate(), 1);
}

CVekNumValue CVekEval::TimeHMS(const CVekNumValue& h, const CVekNumValue& m, const CVekNumValue& s) const
{
    CheckDivisor(h);
    CheckDivisor(m);
    CheckDivisor(s);
    // Gives seconds since midnight, 0 to 86399: 1, 30, 15 gives 5415. Any part out of range at
    // either end gives the unknown number.
    auto seconds = [](Int64 hour, Int64 minute, Int64 second, LONG* pOut) {
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return false;
        *pOut = static_cast<LONG>(hour * 3600 + minute * 60 + second);
        return true;
    };
    LONG low = 0;
    LONG high = 0;
    if (!seconds(Whole(h.lMin, h.lDiv), Whole(m.lMin, m.lDiv), Whole(s.lMin, s.lDiv), &low)
        || !seconds(Whole(h.lMax, h.lDiv), Whole(m.lMax, m.lDiv), Whole(s.lMax, s.lDiv), &high))
        return UnknownNumber();
    return CVekNumValue(low, high, 1);
}

CVekNumValue CVekEval::NumberRandom(const CVekNumValue& a, const CVekNumValue& b) const
{
    CheckDivisor(a);
    CheckDivisor(b);
    // The lower end comes from a's low bound and the upper from b's high bound, decimals cut.
    // Reversed ends are swapped, so random(10, 1) draws from 1 to 10.
    Int64 low = Whole(a.lMin, a.lDiv);
    Int64 high = Whole(b.lMax, b.lDiv);
    if (low > high)
        std::swap(low, high);
    const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
    // Draws past the last whole multiple of the span are redrawn, so that every
    // number in the range is equally likely.
    const std::uint64_t limit = (std::uint64_t(1) << 32) / span * span;
    for (int attempt = 0; attempt < 64; ++attempt) {
        DWORD draw = 0;
        if (!VekEvalHooks::Instance().Random(&draw))
            break;
        if (draw < limit) {
            const LONG value = ToLong(low + static_cast<Int64>(draw % span));
            return CVekNumValue(value);
        }
    }
    ShowWarning(QString::fromLatin1(MSG_RANDOM_FAILED));
    return UnknownNumber();
}

CVekNumValue CVekEval::DatePart(WORD wId, const CVekNumValue& d) const
{
    CheckDivisor(d);
    CDateItem low;
    CDateItem high;
    if (!DayItem(Whole(d.lMin, d.lDiv), &low) || !DayItem(Whole(d.lMax, d.lDiv), &high))
        return UnknownNumber();
    // The year range is always exact. The month range is exact only within one year, else 1 to 12,
    // and the day range only within one month, else 1 to 31. Example: 28 February to 2 March gives
    // months 2 to 3 and days 1 to 31.
    const bool sameYear = low.GetYear() == high.GetYear();
    switch (wId) {
    case FN_YEAR:
        return CVekNumValue(low.GetYear(), high.GetYear(), 1);
    case FN_MONTH:
        if (sameYear)
            return CVekNumValue(low.GetMonth(), high.GetMonth(), 1);
        return CVekNumValue(1, 12, 1);
    default:
        if (sameYear && low.GetMonth() == high.GetMonth())
            return CVekNumValue(low.GetDay(), high.GetDay(), 1);
        return CVekNumValue(1, 31, 1);
    }
}

CVekNumValue CVekEval::Age(const CVekNumValue& birth, const CVekNumValue& date) const
{
    CheckDivisor(birth);
    CheckDivisor(date);
    // Decimals (the time of day) are cut, so only whole days count.
    const Int64 birthLow = Whole(birth.lMin, birth.lDiv);
    const Int64 birthHigh = Whole(birth.lMax, birth.lDiv);
    const Int64 dateLow = Whole(date.lMin, date.lDiv);
    const Int64 dateHigh = Whole(date.lMax, date.lDiv);

    // On the birthday itself the quarter days of leap years would leave the
    // count just short of the new year; half a year more settles it.
    double extra = 0.0;
    // Only single days get the extra half. Example: ten years with two leap days is 3652 days, and
    // 3652 / 365.25 is 9.9986, which is cut to 9; with the extra half it gives 10.
    if (birthLow == birthHigh && dateLow == dateHigh) {
        CDateItem b;
        CDateItem d;
        if (DayItem(birthLow, &b) && DayItem(dateLow, &d) && b.GetMonth() == d.GetMonth()
            && b.GetDay() == d.GetDay())
            extra = 0.5;
    }
    auto years
        = [extra](Int64 days) { return ToLong(static_cast<Int64>(std::trunc(days / 365.25 + extra))); };
    // The low end pairs the low bounds and the high end the high bounds, and reversed ends are
    // swapped. A date before the birth gives a negative count, truncated toward zero.
    LONG low = years(dateLow - birthLow);
    LONG high = years(dateHigh - birthHigh);
    if (low > high)
        std::swap(low, high);
    return CVekNumValue(low, high, 1);
}

// k counts the cut points, in order, whose lower bound is not above x's lower
// bound, and the upper end counts those whose lower bound is not above x's
// upper bound; both stop after the first cut point that reaches x's upper
// bound. A single value thus falls into a single category.
CVekNumValue CVekEval::Collapse(int nArgs)
{
    CVekNumValue x = MathExpr();
    LONG low = 0;
    LONG high = 0;
    bool bStopped = false;
    for (int i = 1; i < nArgs; ++i) {
        // Cut points after the stop are still walked, so the position passes every argument.
        CVekNumValue cut = MathExpr();
        if (bStopped)
            continue;
        // Example: x = 5 with cuts 3, 7, 9. Cut 3 counts for both ends. Cut 7 counts for neither
        // and stops the count, and 9 is only walked, so the result is 1.
        CVekNumValue at = x;
        Common(at, cut);
        if (cut.lMin <= at.lMin)
            ++low;
        if (cut.lMin <= at.lMax)
            ++high;
        if (cut.lMax >= at.lMax)
            bStopped = true;
    }
    return CVekNumValue(low, high, 1);
}

QString CVekEval::ShortDate(const CVekNumValue& d) const
{
    CheckDivisor(d);
    CDateItem item;
    // Only a single value has a date; a range or an invalid day gives "[Undefined]". The time
    // fraction is cut.
    if (!d.IsNumber() || !DayItem(Whole(d.lMin, d.lDiv), &item))
        return QString::fromLatin1(TEXT_UNDEFINED);
    return item.GetString(m_dwLCID);
}

QString CVekEval::LongDate(const CVekNumValue& d) const
{
    CheckDivisor(d);
    CDateItem item;
    if (!d.IsNumber() || !DayItem(Whole(d.lMin, d.lDiv), &item))
        return QString::fromLatin1(TEXT_UNDEFINED);
    return item.GetLongString(m_dwLCID);
}

bool CVekEval::DecimalVariantToVekNum(const QString& strText, CVekNumValue* pValue)
{
    // Accepts an optional sign, digits, and an optional '.' with digits, after trimming, with at
    // least one digit required. "-12.50", "12." and ".5" match; "+", "1e5" and "1,5" do not.
    static const QRegularExpression kDecimal(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch match = kDecimal.match(strText.trimmed());
    if (!match.hasMatch())
        return false;
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return false;

    Int64 value = 0;
    for (QChar c : whole) {
        // Integer digits beyond LONG throw the overflow exception instead of returning false.
        value = value * 10 + c.digitValue();
        if (value > std::numeric_limits<LONG>::max())
            throw COverflowException();
    }
    // Decimals are kept while the bound and the divisor stay within 32 bits;
    // the rest are cut off, as the conversion of a double does.
    Int64 div = 1;
    for (QChar c : fraction) {
        const Int64 next = value * 10 + c.digitValue();
        // div stops at 10^9, which still fits a LONG. Example: "-12.50" gives 1250 over 100, then
        // negated, then normalized.
        if (next > std::numeric_limits<LONG>::max() || div >= 1000000000)
            break;
        value = next;
        div *= 10;
    }
    if (match.captured(1) == QLatin1String("-"))
        value = -value;
    CVekNumValue result(static_cast<LONG>(value), static_cast<LONG>(value), static_cast<LONG>(div));
    result.Normalize();
    *pValue = result;
    return true;
}

CVekEval::DbArgs CVekEval::DbArguments(int nArgs)
{
    DbArgs args;
    // Read in order: database, table, condition, and then the field only when there are four
    // arguments, since dbcount has three.
    args.database = StringExpr();
    args.table = StringExpr();
    args.condition = StringExpr();
    if (nArgs > 3)
        args.field = StringExpr();
    return args;
}

namespace {

platform::dao::Query MakeQuery(const QString& database, const QString& table, const QString& condition)
{
    return platform::dao::Query { database, VekEvalHooks::Instance().databaseFolder, table, condition };
}

} // namespace

CVekNumValue CVekEval::GetVariant(const DbArgs& args)
{
    const platform::dao::Result r
        = platform::dao::Lookup(MakeQuery(args.database, args.table, args.condition), args.field);
    // A missing record or a failed look-up warns and gives 0, not the unknown number, so the
    // expression carries on with zero.
    switch (r.status) {
    case platform::dao::Status::Ok:
        return VariantToNumber(r.value);
    case platform::dao::Status::NoMatch:
        ShowWarning(QString::fromLatin1(MSG_DAO_NO_MATCH));
        return CVekNumValue(0);
    default:
        ShowWarning(DaoErrorText(r.error));
        return CVekNumValue(0);
    }
}

QString CVekEval::GetVariantText(const DbArgs& args)
{
    const platform::dao::Result r
        = platform::dao::Lookup(MakeQuery(args.database, args.table, args.condition), args.field);
    // Same look-up as GetVariant; failures warn and give an empty text.
    switch (r.status) {
    case platform::dao::Status::Ok:
        return VariantToText(r.value);
    case platform::dao::Status::NoMatch:
        ShowWarning(QString::fromLatin1(MSG_DAO_NO_MATCH));
        return QString();
    default:
        ShowWarning(DaoErrorText(r.error));
        return QString();
    }
}

QString CVekEval::GetDBStatus(const DbArgs& args)
{
    const platform::dao::Result r
        = platform::dao::Lookup(MakeQuery(args.database, args.table, args.condition), args.field);
    // Never warns: the status text itself is the result, "OK" on success.
    switch (r.status) {
    case platform::dao::Status::Ok:
        return QString::fromLatin1(TEXT_DB_OK);
    case platform::dao::Status::NoMatch:
        return QString::fromLatin1(MSG_DAO_NO_MATCH);
    default:
        return DaoErrorText(r.error);
    }
}

CVekNumValue CVekEval::GetDBCount(const DbArgs& args)
{
    const platform::dao::Result r
        = platform::dao::Count(MakeQuery(args.database, args.table, args.condition));
    // Any status other than Ok warns with the error text and gives 0.
    if (r.status != platform::dao::Status::Ok) {
        ShowWarning(DaoErrorText(r.error));
        return CVekNumValue(0);
    }
    return CVekNumValue(ToLong(r.count));
}

CVekNumValue CVekEval::VariantToNumber(const platform::dao::Variant& value) const
{
    using V = platform::dao::Variant;
    CVekNumValue result;
    // Dates and doubles go through CVekNumValue's double constructor. Decimal, currency and text
    // values are parsed exactly and give 0 when they are no plain decimal number; too many integer
    // digits throw overflow.
    switch (value.type) {
    case V::Empty:
        return CVekNumValue(0);
    case V::Double:
    case V::Date:
        return CVekNumValue(value.number);
    case V::Boolean:
        return CVekNumValue(value.integer != 0 ? 1 : 0);
    case V::Integer:
        return CVekNumValue(ToLong(value.integer));
    case V::Decimal:
    case V::Currency:
    case V::Text:
        if (DecimalVariantToVekNum(value.text, &result))
            return result;
        return CVekNumValue(0);
    }
    return CVekNumValue(0);
}

QString CVekEval::VariantToText(const platform::dao::Variant& value) const
{
    using V = platform::dao::Variant;
    const QLocale locale = platform::locale::ToQLocale(m_dwLCID);
    switch (value.type) {
    case V::Empty:
        return QString();
    case V::Integer:
    case V::Boolean:
        return QString::number(value.integer);
    case V::Double: {
        // "%.8f" first: the text keeps what a double shows at eight places.
        CVekNumValue exact;
        // The value is printed at eight places, parsed exactly, then shown by NumberText in the
        // locale's format. The magnitude check keeps the integer digits within LONG, so parsing
        // cannot throw. Larger or non-finite values fall back to plain "%.2f".
        if (std::isfinite(value.number) && std::fabs(value.number) < 2147483647.0
            && DecimalVariantToVekNum(QString::asprintf("%.8f", value.number), &exact))
            return NumberText(exact);
        return QString::asprintf("%.2f", value.number);
    }
    case V::Decimal: {
        CVekNumValue exact;
        if (DecimalVariantToVekNum(value.text, &exact))
            return NumberText(exact);
        return value.text;
    }
    case V::Currency:
        // Currency text goes through a double into the locale's currency format.
        return locale.toCurrencyString(value.text.toDouble());
    case V::Date: {
        CDateItem item;
        // The whole-day part is shown as a short date; anything that is no valid date gives an
        // empty text.
        if (std::isfinite(value.number) && DayItem(static_cast<Int64>(std::trunc(value.number)), &item))
            return item.GetString(m_dwLCID);
        return QString();
    }
    case V::Text:
        return value.text;
    }
    return QString();
}

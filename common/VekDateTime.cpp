// OLE Automation day counts: conversion from and to calendar parts, arithmetic and time text.
#include "common/VekDateTime.h"

#include <QTime>

#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

using Int64 = std::int64_t;

// One day's worth of seconds: a time of day is this many seconds' share of 1.0.
constexpr double kSecondsPerDay = 86400.0;
// Moving a value by half a second before splitting it makes 23:59:59.9999
// read as the next whole second instead of 23:59:59.
constexpr double kHalfSecond = 5.787037e-6;
// Days from 1 January 1970 back to day 0 (30 December 1899).
constexpr Int64 kUnixToOle = 25569;
// Whole days plus this, modulo 7, is 0 on a Sunday.
constexpr Int64 kDayOfWeekOffset = 693958;

bool IsLeapYear(Int64 year)
{
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLength(Int64 year, int month)
{
    static constexpr int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month must be 1..12. SetDateTime tests it before calling here, so the table index stays
    // in range.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1970 in the proleptic Gregorian calendar.
Int64 DaysFromCivil(Int64 year, int month, int day)
{
    // Years are counted from March, which puts the leap day at a year's end. The days then come
    // from 400-year eras of 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01.
    // Example: 1970-01-01 gives era 4, year of era 369, day of year 306, day of era 135080, and
    // 584388 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // The subtraction makes the division floor for negative years.
    const Int64 era = (year >= 0 ? year : year - 399) / 400;
    const Int64 yearOfEra = year - era * 400;
    const Int64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const Int64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(Int64 days, int& year, int& month, int& day)
{
    // This is the inverse of DaysFromCivil: 0 gives 1970, 1, 1.
    days += 719468;
    const Int64 era = (days >= 0 ? days : days - 146096) / 146097;
    const Int64 dayOfEra = days - era * 146097;
    // The divisions remove the leap days of the 4-, 100- and 400-year cycles before dividing by
    // 365.
    const Int64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const Int64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const Int64 mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

bool InRange(double dt)
{
    return dt >= CVekDateTime::kMinDate && dt <= CVekDateTime::kMaxDate;
}

// Before day 0 the fraction counts forward from the start of the day, so -1.25
// lies 0.75 days before day 0: on the continuous scale it is -0.75.
double ToContinuous(double dt)
{
    // Example: -1.25 has ceil -1, and -1 - (-0.25) gives -0.75.
    if (dt >= 0)
        return dt;
    const double whole = std::ceil(dt);
    return whole - (dt - whole);
}

double FromContinuous(double value)
{
    if (value >= 0)
        return value;
    // This is the inverse of ToContinuous: -0.75 has floor -1, and -1 + (-1 + 0.75) gives -1.25.
    const double whole = std::floor(value);
    return whole + (whole - value);
}

} // namespace

CVekDateTimeSpan::CVekDateTimeSpan()
    : m_span(0.0)
    , m_status(valid)
{
}

// A NaN or infinite span is invalid.
CVekDateTimeSpan::CVekDateTimeSpan(double dblSpan)
    : m_span(dblSpan)
    , m_status(std::isfinite(dblSpan) ? valid : invalid)
{
}

// Example: 1 day, 6 hours gives 1.25.
CVekDateTimeSpan::CVekDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_span(lDays + (nHours * 3600.0 + nMins * 60.0 + nSecs) / kSecondsPerDay)
    , m_status(valid)
{
}

CVekDateTime::CVekDateTime()
    : m_dt(0.0)
    , m_status(valid)
{
}

// An out-of-range value is kept but marked invalid.
CVekDateTime::CVekDateTime(double dtSrc)
    : m_dt(dtSrc)
    , m_status(InRange(dtSrc) ? valid : invalid)
{
}

CVekDateTime::CVekDateTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
    : m_dt(0.0)
    , m_status(valid)
{
    // SetDateTime decides the status; bad parts leave 0.0 marked invalid.
    SetDateTime(nYear, nMonth, nDay, nHour, nMinute, nSecond);
}

CVekDateTime CVekDateTime::GetTickCount()
{
    CVekDateTime now;
    const std::time_t t = std::time(nullptr);
    std::tm local {};
    // If the clock or the local-time conversion fails, the result is invalid instead of carrying
    // garbage parts.
    if (t == static_cast<std::time_t>(-1) || localtime_r(&t, &local) == nullptr) {
        now.m_status = invalid;
        return now;
    }
    now.SetDateTime(
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return now;
}

bool CVekDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    // The reset comes first, so every rejection below leaves 0.0 marked invalid.
    m_dt = 0.0;
    m_status = invalid;
    // There is no lower year bound here; InRange rejects dates outside kMinDate..kMaxDate
    // afterwards.
    if (nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > MonthLength(nYear, nMonth)
        || nHour < 0 || nHour > 23 || nMinute < 0 || nMinute > 59 || nSecond < 0 || nSecond > 59)
        return false;
    const Int64 days = DaysFromCivil(nYear, nMonth, nDay) + kUnixToOle;
    const double time = (nHour * 3600.0 + nMinute * 60.0 + nSecond) / kSecondsPerDay;
    // Before day 0 the time is subtracted, matching the scale ToContinuous reads. Example:
    // 1899-12-29 06:00 is days -1, and -1 - 0.25 gives -1.25.
    const double dt = static_cast<double>(days) + (days >= 0 ? time : -time);
    if (!InRange(dt))
        return false;
    m_dt = dt;
    m_status = valid;
    return true;
}

bool CVekDateTime::SetDate(int nYear, int nMonth, int nDay)
{
    return SetDateTime(nYear, nMonth, nDay, 0, 0, 0);
}

bool CVekDateTime::SetDate(int nYear, int nMonth)
{
    // Trying 31 down to 28 lands on the month's last day: February 2024 gives 29.
    for (int day = 31; day >= 28; --day) {
        if (SetDate(nYear, nMonth, day))
            return true;
    }
    return false;
}

bool CVekDateTime::SetTime(int nHour, int nMinute, int nSecond)
{
    // Day 0 makes the value the time's fraction alone: 12:00 gives 0.5.
    return SetDateTime(1899, 12, 30, nHour, nMinute, nSecond);
}

bool CVekDateTime::GetParts(Parts& parts) const
{
    if (m_status != valid || !InRange(m_dt))
        return false;
    // The shift is half a second away from zero. Example: 0.99999999 moves past 1.0 and reads as
    // the next day at 00:00:00, not 23:59:59.
    const double moved = m_dt + (m_dt > 0 ? kHalfSecond : -kHalfSecond);
    // The cast truncates toward zero, so -1.25 gives whole day -1 and a magnitude fraction of
    // 0.25, which is 06:00.
    const auto whole = static_cast<Int64>(moved);
    const double magnitude = std::fabs(moved);
    // Example: 0.5 plus the half second times 86400 is 43200.5, truncated to 43200, which is
    // 12:00:00.
    const int seconds = static_cast<int>((magnitude - std::floor(magnitude)) * kSecondsPerDay);

    CivilFromDays(whole - kUnixToOle, parts.year, parts.month, parts.day);
    parts.hour = seconds / 3600;
    parts.minute = seconds / 60 % 60;
    parts.second = seconds % 60;
    // The result runs from 1 on Sunday to 7 on Saturday. Day 0 gives 693958 % 7 = 6, plus 1, which
    // is 7, a Saturday.
    parts.dayOfWeek = static_cast<int>((whole + kDayOfWeekOffset) % 7) + 1;
    parts.dayOfYear = static_cast<int>(whole - kUnixToOle - DaysFromCivil(parts.year, 1, 1)) + 1;
    return true;
}

int CVekDateTime::GetYear() const
{
    Parts parts;
    // A null or invalid value makes every part getter return -1.
    return GetParts(parts) ? parts.year : -1;
}

int CVekDateTime::GetMonth() const
{
    Parts parts;
    return GetParts(parts) ? parts.month : -1;
}

int CVekDateTime::GetDay() const
{
    Parts parts;
    return GetParts(parts) ? parts.day : -1;
}

int CVekDateTime::GetHour() const
{
    Parts parts;
    return GetParts(parts) ? parts.hour : -1;
}

int CVekDateTime::GetMinute() const
{
    Parts parts;
    return GetParts(parts) ? parts.minute : -1;
}

int CVekDateTime::GetSecond() const
{
    Parts parts;
    return GetParts(parts) ? parts.second : -1;
}

int CVekDateTime::GetDayOfWeek() const
{
    Parts parts;
    return GetParts(parts) ? parts.dayOfWeek : -1;
}

int CVekDateTime::GetDayOfYear() const
{
    Parts parts;
    return GetParts(parts) ? parts.dayOfYear : -1;
}

CVekDateTime CVekDateTime::operator+(const CVekDateTimeSpan& span) const
{
    CVekDateTime result;
    // Null takes precedence over invalid, so null plus an invalid span is null.
    if (m_status == null || span.m_status == CVekDateTimeSpan::null) {
        result.m_status = null;
        return result;
    }
    if (m_status == invalid || span.m_status == CVekDateTimeSpan::invalid) {
        result.m_status = invalid;
        return result;
    }
    // The addition works on the continuous scale, so a span can cross day 0. Example: -1.25
    // (continuous -0.75) plus 1.0 gives 0.25.
    const double dt = FromContinuous(ToContinuous(m_dt) + span.m_span);
    if (!InRange(dt)) {
        result.m_status = invalid;
        return result;
    }
    // The status stays valid from the default constructor.
    result.m_dt = dt;
    return result;
}

CVekDateTimeSpan CVekDateTime::operator-(const CVekDateTime& date) const
{
    CVekDateTimeSpan result;
    if (m_status == null || date.m_status == null) {
        result.m_status = CVekDateTimeSpan::null;
        return result;
    }
    if (m_status == invalid || date.m_status == invalid) {
        result.m_status = CVekDateTimeSpan::invalid;
        return result;
    }
    // Example: 0.25 minus -1.25 (continuous -0.75) gives a span of 1.0.
    result.m_span = ToContinuous(m_dt) - ToContinuous(date.m_dt);
    return result;
}

QString CVekDateTime::Format(DWORD dwLCID) const
{
    if (m_status == null)
        return QString();
    Parts parts;
    if (!GetParts(parts))
        return QStringLiteral("Invalid DateTime.");
    // Only the clock parts are formatted; the date parts are dropped.
    return platform::locale::TimeString(dwLCID, QTime(parts.hour, parts.minute, parts.second));
}

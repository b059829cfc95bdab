// CVekDateTime and CVekDateTimeSpan: dates and times as OLE Automation day counts with a status.
#pragma once

#include "platform/Locale.h"
#include "platform/Types.h"

#include <QString>

// A length of time in days (fractions are the time of day).
class CVekDateTimeSpan
{
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    CVekDateTimeSpan();
    explicit CVekDateTimeSpan(double dblSpan);
    CVekDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    double GetTotalDays() const { return m_span; }
    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    double m_span;
    DateTimeSpanStatus m_status;
};

// Day 0 is 30 December 1899 and the fraction is the time of day. Before day 0 the
// whole part counts back while the fraction still counts forward, so -1.25 is
// 29 December 1899 at 06:00; arithmetic goes through a continuous scale for that
// reason. Nothing here throws: failures set the status, and getters give -1.
class CVekDateTime
{
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // 1 January 100 and 31 December 9999.
    static constexpr double kMinDate = -657434.0;
    static constexpr double kMaxDate = 2958465.0;

    CVekDateTime();
    // Invalid outside the valid range.
    explicit CVekDateTime(double dtSrc);
    CVekDateTime(int nYear, int nMonth, int nDay, int nHour = 0, int nMinute = 0, int nSecond = 0);

    // The current local date and time.
    static CVekDateTime GetTickCount();

    // Each returns true when the result is valid; otherwise the status is invalid.
    bool SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);
    bool SetDate(int nYear, int nMonth, int nDay);
    // The last valid day of the month.
    bool SetDate(int nYear, int nMonth);
    // The time on day 0.
    bool SetTime(int nHour, int nMinute, int nSecond);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    double GetValue() const { return m_dt; }

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 Sunday to 7 Saturday.
    int GetDayOfWeek() const;
    // 1 for 1 January.
    int GetDayOfYear() const;

    CVekDateTime operator+(const CVekDateTimeSpan& span) const;
    CVekDateTimeSpan operator-(const CVekDateTime& date) const;

    // The time of day as "%X" writes it in the locale; "Invalid DateTime." when
    // invalid, empty when null.
    QString Format(DWORD dwLCID = platform::locale::kLocaleUserDefault) const;

    double m_dt;
    DateTimeStatus m_status;

private:
    struct Parts
    {
        int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
    };
    bool GetParts(Parts& parts) const;
};

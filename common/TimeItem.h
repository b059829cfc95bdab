// CTimeItem, a time-of-day response built from seconds, parts or part ranges.
#pragma once

#include "common/VekDateTime.h"
#include "common/VekNumValue.h"

// A time of day, possibly known only within limits: when the minutes (or seconds)
// were answered as a range, the default minute (second) stands in for them and
// the range ends are kept in seconds since midnight.
class CTimeItem
{
public:
    // Default minute and second meaning "none".
    static constexpr int kNoDefault = 60;

    CTimeItem();
    virtual ~CTimeItem();

    // Seconds since midnight.
    bool SetTime(LONG lTime);
    bool SetTime(int nHour, int nMinute, int nSecond);
    bool Now();
    // The hours must be one value; a minute or second range needs its default.
    bool SetTime(const CVekNumValue& vHour, const CVekNumValue& vMinute, const CVekNumValue& vSecond);
    // Hours and minutes only: the seconds are 0 and not known.
    bool SetTime(const CVekNumValue& vHour, const CVekNumValue& vMinute);

    void SetDefaultMinute(int nMinute) { m_nDefaultMinute = nMinute; }
    void SetDefaultSecond(int nSecond) { m_nDefaultSecond = nSecond; }

    virtual bool IsValid() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    LONG GetTime() const { return m_lTime; }
    LONG GetTimeLow() const { return m_lTimeLow; }
    LONG GetTimeHigh() const { return m_lTimeHigh; }
    bool IsRange() const { return m_bRange; }
    bool IsKnownMinutes() const { return m_bKnownMinutes; }
    bool IsKnownSeconds() const { return m_bKnownSeconds; }
    const CVekDateTime& GetDateTime() const { return m_dtTime; }

    // The time as the locale writes it ("%X").
    QString GetString(DWORD dwLCID = platform::locale::kLocaleUserDefault) const;

protected:
    bool Fail();
    bool SetFromParts(int nHour, LONG lMinuteLow, LONG lMinuteHigh, bool bMinuteKnown, LONG lSecondLow,
        LONG lSecondHigh, bool bSecondKnown);

    CVekDateTime m_dtTime; // on day 0
    LONG m_lTime = 0;
    LONG m_lTimeLow = 0;
    LONG m_lTimeHigh = 0;
    bool m_bRange = false;
    bool m_bKnownMinutes = false;
    bool m_bKnownSeconds = false;
    int m_nDefaultMinute = kNoDefault;
    int m_nDefaultSecond = kNoDefault;
};

// CDateItem, a date response built from day numbers, parts, part ranges or text, possibly partly known.
#pragma once

#include "common/VekDateTime.h"
#include "common/VekNumValue.h"

#include <QString>

// A date held as a day number from day 0 (30 December 1899). A date answered only
// to the month, or as a range of days, keeps the known-month and known-day flags
// so its text can show "??" for what was not given; the default month and day
// stand in for the parts a range leaves open.
class CDateItem
{
public:
    // Default month and day meaning "none".
    static constexpr int kNoDefault = 0;

    CDateItem();
    virtual ~CDateItem();

    bool SetDate(LONG lDate);
    bool SetDate(int nYear, int nMonth, int nDay);
    // Month precision: the last day of the month, the day not known.
    bool SetDate(int nYear, int nMonth);
    bool Today();
    // Text in the user default locale's short-date order and separator; a year
    // of at most 99 has nCentury added.
    bool SetDate(const QString& strDate, int nCentury);
    // A range of day numbers.
    bool SetDate(const CVekNumValue& vDate);
    bool SetDate(const CVekNumValue& vYear, const CVekNumValue& vMonth, const CVekNumValue& vDay);
    bool SetDate(const CVekNumValue& vYear, const CVekNumValue& vMonth);

    void SetDefaultMonth(int nMonth) { m_nDefaultMonth = nMonth; }
    void SetDefaultDay(int nDay) { m_nDefaultDay = nDay; }

    virtual bool IsValid() const;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    LONG GetDate() const { return m_lDate; }
    LONG GetDateLow() const { return m_lDateLow; }
    LONG GetDateHigh() const { return m_lDateHigh; }
    bool IsRange() const { return m_bRange; }
    bool IsKnownMonth() const { return m_bKnownMonth; }
    bool IsKnownDay() const { return m_bKnownDay; }
    const CVekDateTime& GetDateTime() const { return m_dtDate; }

    // Numeric date in the locale's short-date order with "??" for unknown parts.
    QString GetString(DWORD dwLCID) const;
    // The locale's long date.
    QString GetLongString(DWORD dwLCID) const;

protected:
    bool Fail();
    // Sets the date and its day number, keeping the range and flags as they are.
    bool SetDateOnly(int nYear, int nMonth, int nDay);
    bool SetPoint();
    LONG DayNumber(const CVekDateTime& date) const;

    CVekDateTime m_dtBase;
    CVekDateTime m_dtDate;
    LONG m_lDate = 0;
    LONG m_lDateLow = 0;
    LONG m_lDateHigh = 0;
    bool m_bRange = false;
    bool m_bKnownMonth = false;
    bool m_bKnownDay = false;
    int m_nDefaultMonth = kNoDefault;
    int m_nDefaultDay = kNoDefault;
};

// Time-of-day responses: from seconds, from parts and from part ranges with default minute and second.
#include "common/TimeItem.h"

namespace {

constexpr LONG kSecondsPerDay = 86400;

// The whole-number bounds of a part value.
bool PartBounds(const CVekNumValue& v, LONG& lLow, LONG& lHigh)
{
    // A divisor below 1 makes the part unusable. Otherwise each bound is the integer quotient,
    // truncated toward zero: lMin 90 with lDiv 10 gives 9.
    if (v.lDiv < 1)
        return false;
    lLow = v.lMin / v.lDiv;
    lHigh = v.lMax / v.lDiv;
    return true;
}

bool InRange(LONG lLow, LONG lHigh, LONG lMax)
{
    // Both ends must lie in 0..lMax. The order of the two ends is not checked here.
    return lLow >= 0 && lHigh >= 0 && lLow <= lMax && lHigh <= lMax;
}

} // namespace

CTimeItem::CTimeItem()
{
    // A new item is null rather than valid, so IsValid stays false until a setter succeeds.
    m_dtTime.SetStatus(CVekDateTime::null);
}

CTimeItem::~CTimeItem() = default;

bool CTimeItem::Fail()
{
    // Fail leaves the item invalid and clears the seconds, ranges and flags. It returns false so
    // that callers can write return Fail(). The default minute and second are kept.
    m_dtTime = CVekDateTime();
    m_dtTime.SetStatus(CVekDateTime::invalid);
    m_lTime = m_lTimeLow = m_lTimeHigh = 0;
    m_bRange = m_bKnownMinutes = m_bKnownSeconds = false;
    return false;
}

bool CTimeItem::SetFromParts(int nHour, LONG lMinuteLow, LONG lMinuteHigh, bool bMinuteKnown, LONG lSecondLow,
    LONG lSecondHigh, bool bSecondKnown)
{
    if (!InRange(lMinuteLow, lMinuteHigh, 59) || !InRange(lSecondLow, lSecondHigh, 59))
        return Fail();
    // An unknown part takes its default, while the range ends keep the answer. Example: hour 9,
    // minutes 10..20 not known, default minute 15, second 0 known. Then m_lTime = 32400 + 900 =
    // 33300, m_lTimeLow = 33000, m_lTimeHigh = 33600, and m_bRange is true.
    const int minute = bMinuteKnown ? lMinuteLow : m_nDefaultMinute;
    const int second = bSecondKnown ? lSecondLow : m_nDefaultSecond;
    // The date object rejects any part outside its limits, including a default left at kNoDefault
    // (60).
    if (!m_dtTime.SetTime(nHour, minute, second))
        return Fail();
    m_lTime = nHour * 3600 + minute * 60 + second;
    m_lTimeLow = nHour * 3600 + lMinuteLow * 60 + lSecondLow;
    m_lTimeHigh = nHour * 3600 + lMinuteHigh * 60 + lSecondHigh;
    m_bRange = m_lTimeLow != m_lTimeHigh;
    m_bKnownMinutes = bMinuteKnown;
    m_bKnownSeconds = bSecondKnown;
    return true;
}

bool CTimeItem::SetTime(LONG lTime)
{
    if (lTime < 0 || lTime >= kSecondsPerDay)
        return Fail();
    // Example: 45296 splits into 12 hours, 34 minutes and 56 seconds.
    return SetTime(
        static_cast<int>(lTime / 3600), static_cast<int>(lTime / 60 % 60), static_cast<int>(lTime % 60));
}

bool CTimeItem::SetTime(int nHour, int nMinute, int nSecond)
{
    // SetFromParts checks only the minutes and seconds before the hour reaches the date object.
    if (nHour < 0 || nHour > 23)
        return Fail();
    return SetFromParts(nHour, nMinute, nMinute, true, nSecond, nSecond, true);
}

bool CTimeItem::Now()
{
    // The local date and time are read, and only the clock part is kept.
    const CVekDateTime now = CVekDateTime::GetTickCount();
    if (now.GetStatus() != CVekDateTime::valid)
        return Fail();
    return SetTime(now.GetHour(), now.GetMinute(), now.GetSecond());
}

bool CTimeItem::SetTime(const CVekNumValue& vHour, const CVekNumValue& vMinute, const CVekNumValue& vSecond)
{
    LONG hourLow, hourHigh, minuteLow, minuteHigh, secondLow, secondHigh;
    // The hours must be a single number; the minutes and seconds may be ranges. Every part needs a
    // divisor of at least 1.
    if (!vHour.IsNumber() || !PartBounds(vHour, hourLow, hourHigh)
        || !PartBounds(vMinute, minuteLow, minuteHigh) || !PartBounds(vSecond, secondLow, secondHigh))
        return Fail();
    const bool minuteKnown = vMinute.IsNumber();
    const bool secondKnown = vSecond.IsNumber();
    // A part that is not a single number can only be stood in for by its default.
    if ((!minuteKnown && m_nDefaultMinute == kNoDefault) || (!secondKnown && m_nDefaultSecond == kNoDefault))
        return Fail();
    if (hourLow < 0 || hourLow > 23)
        return Fail();
    return SetFromParts(
        static_cast<int>(hourLow), minuteLow, minuteHigh, minuteKnown, secondLow, secondHigh, secondKnown);
}

bool CTimeItem::SetTime(const CVekNumValue& vHour, const CVekNumValue& vMinute)
{
    // The seconds enter as a known 0, and the flag is cleared afterwards. The time therefore
    // counts 0 seconds while reporting that the seconds were not answered.
    if (!SetTime(vHour, vMinute, CVekNumValue(0)))
        return false;
    m_bKnownSeconds = false;
    return true;
}

bool CTimeItem::IsValid() const
{
    return m_dtTime.GetStatus() == CVekDateTime::valid;
}

int CTimeItem::GetHour() const
{
    return m_dtTime.GetHour();
}

int CTimeItem::GetMinute() const
{
    return m_dtTime.GetMinute();
}

int CTimeItem::GetSecond() const
{
    return m_dtTime.GetSecond();
}

QString CTimeItem::GetString(DWORD dwLCID) const
{
    // A null item gives empty text; an invalid one gives the date object's invalid text.
    return m_dtTime.Format(dwLCID);
}

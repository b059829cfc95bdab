// Date responses: from day numbers, parts, part ranges and text; numeric and long date text.
#include "common/DateItem.h"

#include <QDate>

#include <cmath>

namespace {

// The ANSI code pages whose long date text GetLongString makes sure starts with the right-to-left
// mark.
constexpr UINT kCodePageHebrew = 1255;
constexpr UINT kCodePageArabic = 1256;
// What DATE_RTLREADING puts in front of the text so it reads right to left.
constexpr char16_t kRightToLeftMark = 0x200F;

// The whole-number bounds of a part value.
bool PartBounds(const CVekNumValue& v, LONG& lLow, LONG& lHigh)
{
    // A divisor below 1 is refused, which also avoids dividing by zero; the bounds use integer
    // division, so lMin 4300, lMax 4310 and lDiv 10 give 430 and 431.
    if (v.lDiv < 1)
        return false;
    lLow = v.lMin / v.lDiv;
    lHigh = v.lMax / v.lDiv;
    return true;
}

bool ReadNumber(const QString& text, int& value)
{
    bool ok = false;
    // Trimming lets spaces stand around the separator; a sign, any non-digit or a value above
    // 99999 is refused.
    const uint n = text.trimmed().toUInt(&ok);
    if (!ok || n > 99999)
        return false;
    value = static_cast<int>(n);
    return true;
}

} // namespace

CDateItem::CDateItem()
{
    // A new item is null rather than invalid; IsValid stays false until a SetDate succeeds.
    m_dtDate.SetStatus(CVekDateTime::null);
}

CDateItem::~CDateItem() = default;

// Fail clears every field and marks the date invalid, then returns false so that setters can end
// with return Fail().
bool CDateItem::Fail()
{
    m_dtDate = CVekDateTime();
    m_dtDate.SetStatus(CVekDateTime::invalid);
    m_lDate = m_lDateLow = m_lDateHigh = 0;
    m_bRange = m_bKnownMonth = m_bKnownDay = false;
    return false;
}

LONG CDateItem::DayNumber(const CVekDateTime& date) const
{
    // The span is rounded to the nearest whole day, so a time of day in either date does not shift
    // the day number down.
    return static_cast<LONG>(std::lround((date - m_dtBase).GetTotalDays()));
}

// Range setters use this to place the held date and then set the bounds and flags themselves.
bool CDateItem::SetDateOnly(int nYear, int nMonth, int nDay)
{
    if (!m_dtDate.SetDate(nYear, nMonth, nDay))
        return Fail();
    m_lDate = DayNumber(m_dtDate);
    return true;
}

// A single point date: low and high both equal the date, and month and day are known.
bool CDateItem::SetPoint()
{
    m_lDate = DayNumber(m_dtDate);
    m_lDateLow = m_lDateHigh = m_lDate;
    m_bRange = false;
    m_bKnownMonth = m_bKnownDay = true;
    return true;
}

bool CDateItem::SetDate(LONG lDate)
{
    // The day number is added to the base date; a number beyond what CVekDateTime can hold gives a
    // status other than valid and fails.
    m_dtDate = m_dtBase + CVekDateTimeSpan(static_cast<double>(lDate));
    if (m_dtDate.GetStatus() != CVekDateTime::valid)
        return Fail();
    return SetPoint();
}

bool CDateItem::SetDate(int nYear, int nMonth, int nDay)
{
    if (!m_dtDate.SetDate(nYear, nMonth, nDay))
        return Fail();
    return SetPoint();
}

bool CDateItem::SetDate(int nYear, int nMonth)
{
    if (!m_dtDate.SetDate(nYear, nMonth))
        return Fail();
    // SetPoint marks the day known, so it is cleared again afterwards.
    SetPoint();
    m_bKnownDay = false;
    return true;
}

bool CDateItem::Today()
{
    // Only the year, month and day of the current time are used, so the time of day is dropped.
    const CVekDateTime now = CVekDateTime::GetTickCount();
    if (now.GetStatus() != CVekDateTime::valid)
        return Fail();
    return SetDate(now.GetYear(), now.GetMonth(), now.GetDay());
}

bool CDateItem::SetDate(const QString& strDate, int nCentury)
{
    namespace loc = platform::locale;
    // Parsing always uses the user default locale, not a locale passed by the caller.
    const DWORD lcid = loc::UserDefaultLcid();
    const QString separator = loc::DateSeparator(lcid);
    if (separator.isEmpty())
        return Fail();
    const qsizetype first = strDate.indexOf(separator);
    if (first < 0)
        return Fail();
    // The second separator is searched for after the first, so text with fewer than two separators
    // fails; everything after the second must be one number, so "1/2/2024 x" fails.
    const qsizetype second = strDate.indexOf(separator, first + separator.size());
    if (second < 0)
        return Fail();
    int numbers[3];
    if (!ReadNumber(strDate.left(first), numbers[0])
        || !ReadNumber(strDate.mid(first + separator.size(), second - first - separator.size()), numbers[1])
        || !ReadNumber(strDate.mid(second + separator.size()), numbers[2]))
        return Fail();

    int year, month, day;
    // Any order other than day-month-year and year-month-day is read as month-day-year.
    switch (loc::ShortDateOrder(lcid)) {
    case loc::kDayMonthYear:
        day = numbers[0], month = numbers[1], year = numbers[2];
        break;
    case loc::kYearMonthDay:
        year = numbers[0], month = numbers[1], day = numbers[2];
        break;
    default:
        month = numbers[0], day = numbers[1], year = numbers[2];
        break;
    }
    // Only years 0 to 99 get the century: "3/4/24" with nCentury 1900 gives 1924, while with
    // nCentury 0 the year stays below 100 and the text is refused.
    if (year <= 99) {
        year += nCentury;
        if (year < 100)
            return Fail();
    }
    return SetDate(year, month, day);
}

bool CDateItem::SetDate(const CVekNumValue& vDate)
{
    LONG low, high;
    if (!PartBounds(vDate, low, high))
        return Fail();
    // A single value is a point date at its low bound.
    if (vDate.IsNumber())
        return SetDate(low);
    // A range never gives its day, so a default day is required.
    if (m_nDefaultDay == kNoDefault)
        return Fail();
    const CVekDateTime lowDate = m_dtBase + CVekDateTimeSpan(static_cast<double>(low));
    const CVekDateTime highDate = m_dtBase + CVekDateTimeSpan(static_cast<double>(high));
    if (lowDate.GetStatus() != CVekDateTime::valid || highDate.GetStatus() != CVekDateTime::valid)
        return Fail();
    // A range must lie within one year; a range spanning months also needs a default month.
    if (lowDate.GetYear() != highDate.GetYear())
        return Fail();
    const bool sameMonth = lowDate.GetMonth() == highDate.GetMonth();
    if (!sameMonth && m_nDefaultMonth == kNoDefault)
        return Fail();
    // For a range covering 1 to 31 March with default day 15, the held date is 15 March with the
    // month known and the day not; the bounds keep the range's own day numbers.
    if (!SetDateOnly(lowDate.GetYear(), sameMonth ? lowDate.GetMonth() : m_nDefaultMonth, m_nDefaultDay))
        return false;
    m_lDateLow = low;
    m_lDateHigh = high;
    m_bRange = true;
    m_bKnownMonth = sameMonth;
    m_bKnownDay = false;
    return true;
}

bool CDateItem::SetDate(const CVekNumValue& vYear, const CVekNumValue& vMonth, const CVekNumValue& vDay)
{
    LONG year, yearHigh, monthLow, monthHigh, dayLow, dayHigh;
    // The year must be a single value; the month and day may be ranges.
    if (!vYear.IsNumber() || !PartBounds(vYear, year, yearHigh) || !PartBounds(vMonth, monthLow, monthHigh)
        || !PartBounds(vDay, dayLow, dayHigh))
        return Fail();
    const bool monthKnown = vMonth.IsNumber();
    const bool dayKnown = vDay.IsNumber();
    if ((!monthKnown && m_nDefaultMonth == kNoDefault) || (!dayKnown && m_nDefaultDay == kNoDefault))
        return Fail();
    // The held date takes the low month and day when they are single values, and the defaults
    // otherwise.
    if (!SetDateOnly(year, monthKnown ? monthLow : m_nDefaultMonth, dayKnown ? dayLow : m_nDefaultDay))
        return false;

    // The low bound uses the low month and low day even when a default placed the held date
    // elsewhere.
    CVekDateTime low(year, monthLow, dayLow);
    if (low.GetStatus() != CVekDateTime::valid)
        return Fail();
    // A high day past the month's end (31 in a 30-day month) means its last day.
    // Three days below 31 reach 28, so an open day in February is not refused.
    CVekDateTime high;
    high.SetStatus(CVekDateTime::invalid);
    // For February 2023 with a high day of 31, days 31, 30 and 29 are invalid and 28 is kept.
    for (LONG day = dayHigh; day >= dayHigh - 3 && high.GetStatus() != CVekDateTime::valid; --day)
        high = CVekDateTime(year, monthHigh, day);
    if (high.GetStatus() != CVekDateTime::valid)
        return Fail();

    m_lDateLow = DayNumber(low);
    m_lDateHigh = DayNumber(high);
    // The item is a range only when its bounds differ, so a single year, month and day give a
    // point.
    m_bRange = m_lDateLow != m_lDateHigh;
    m_bKnownMonth = monthKnown;
    m_bKnownDay = dayKnown;
    return true;
}

bool CDateItem::SetDate(const CVekNumValue& vYear, const CVekNumValue& vMonth)
{
    LONG year, yearHigh, monthLow, monthHigh;
    if (!vYear.IsNumber() || !PartBounds(vYear, year, yearHigh) || !PartBounds(vMonth, monthLow, monthHigh))
        return Fail();
    // A single month becomes a month-precision point date.
    if (vMonth.IsNumber())
        return SetDate(static_cast<int>(year), static_cast<int>(monthLow));
    if (m_nDefaultMonth == kNoDefault)
        return Fail();
    // The range runs from the first day of the low month to the last of the high one.
    CVekDateTime low(year, monthLow, 1);
    CVekDateTime high;
    if (low.GetStatus() != CVekDateTime::valid || !high.SetDate(year, monthHigh))
        return Fail();
    // The held date uses the default month of the same year, while the bounds cover the whole
    // month range.
    if (!m_dtDate.SetDate(year, m_nDefaultMonth))
        return Fail();
    m_lDate = DayNumber(m_dtDate);
    m_lDateLow = DayNumber(low);
    m_lDateHigh = DayNumber(high);
    m_bRange = true;
    m_bKnownMonth = false;
    m_bKnownDay = false;
    return true;
}

bool CDateItem::IsValid() const
{
    return m_dtDate.GetStatus() == CVekDateTime::valid;
}

int CDateItem::GetYear() const
{
    return m_dtDate.GetYear();
}

int CDateItem::GetMonth() const
{
    return m_dtDate.GetMonth();
}

int CDateItem::GetDay() const
{
    return m_dtDate.GetDay();
}

QString CDateItem::GetString(DWORD dwLCID) const
{
    namespace loc = platform::locale;
    if (!IsValid())
        return QString();
    // The separator is passed as UTF-8 because asprintf reads %s arguments as UTF-8.
    const QByteArray separator = loc::DateSeparator(dwLCID).toUtf8();
    const char* sep = separator.constData();
    const auto year = static_cast<unsigned>(GetYear());
    const auto month = static_cast<unsigned>(GetMonth());
    const auto day = static_cast<unsigned>(GetDay());
    const int order = loc::ShortDateOrder(dwLCID);

    if (!m_bKnownMonth) {
        return order == loc::kYearMonthDay ? QString::asprintf("%4u%s??%s??", year, sep, sep)
                                           : QString::asprintf("??%s??%s%4u", sep, sep, year);
    }
    if (!m_bKnownDay) {
        switch (order) {
        case loc::kDayMonthYear:
            return QString::asprintf("??%s%02u%s%4u", sep, month, sep, year);
        case loc::kYearMonthDay:
            return QString::asprintf("%4u%s%02u%s??", year, sep, month, sep);
        default:
            return QString::asprintf("%02u%s??%s%4u", month, sep, sep, year);
        }
    }
    switch (order) {
    case loc::kDayMonthYear:
        // 5 March 2024 in day-month-year order with "." gives "05.03.2024"; %4u pads the year with
        // spaces, not zeros.
        return QString::asprintf("%02u%s%02u%s%4u", day, sep, month, sep, year);
    case loc::kYearMonthDay:
        return QString::asprintf("%4u%s%02u%s%02u", year, sep, month, sep, day);
    default:
        return QString::asprintf("%02u%s%02u%s%4u", month, sep, day, sep, year);
    }
}

QString CDateItem::GetLongString(DWORD dwLCID) const
{
    namespace loc = platform::locale;
    if (!IsValid())
        return QString();
    QString text = loc::LongDate(dwLCID, QDate(GetYear(), GetMonth(), GetDay()));
    const UINT codePage = loc::AnsiCodePage(dwLCID);
    // The mark is added only when the text does not already start with it.
    if ((codePage == kCodePageHebrew || codePage == kCodePageArabic)
        && !text.startsWith(QChar(kRightToLeftMark)))
        text.prepend(QChar(kRightToLeftMark));
    return text;
}

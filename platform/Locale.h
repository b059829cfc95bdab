// Windows locale identifiers (LCIDs) and what the system needs to know about each one.
#pragma once

#include "platform/Types.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <span>

namespace platform::locale {

// LCIDs stay numeric because files store them as DWORDs. These are the
// pseudo-locales that files and control files may carry instead of a real one;
// none is in the table, so each resolves to the user default locale.
constexpr DWORD kLocaleNeutral = 0x0000;
constexpr DWORD kLocaleUserDefault = 0x0400; // LANG_USER_DEFAULT
constexpr DWORD kLocaleSystemDefault = 0x0800;

// The order of the parts of a short date, numbered as LOCALE_IDATE numbers them.
enum DateOrder : int { kMonthDayYear = 0, kDayMonthYear = 1, kYearMonthDay = 2 };

// One row of the LCID table. The short-date separator and date order are the
// ones Windows gives (LOCALE_SDATE, LOCALE_IDATE), which differ from Qt's CLDR
// data for several locales; names and long formats come from QLocale.
struct LocaleInfo
{
    DWORD lcid;
    const char* tag; // BCP-47, also how the QLocale is made
    const char* abbreviation; // LOCALE_SABBREVLANGNAME, e.g. "ENU", "ESN"
    UINT ansiCodePage; // LOCALE_IDEFAULTANSICODEPAGE; 0 = the locale is Unicode only
    BYTE charSet; // GDI character set of the ANSI code page; 0 when Unicode only
    int dateOrder; // DateOrder
    const char* dateSeparator; // UTF-8
};

// Every known locale, in ascending LCID order.
std::span<const LocaleInfo> Table();

// True when the LCID has its own row (pseudo-locales and unknown numbers do not).
bool IsKnown(DWORD lcid);

// The user's default locale: the table row closest to the process's QLocale
// (language and territory, then language alone), English (US) when none fits.
DWORD UserDefaultLcid();
// Fixes the user default (tests, or a program option); 0 returns to the process
// locale. Returns the previous setting (0 when none was fixed).
DWORD SetUserDefaultLcid(DWORD lcid);

// The row for an LCID; an unknown LCID gives the user default locale's row.
const LocaleInfo& Info(DWORD lcid);

QLocale ToQLocale(DWORD lcid);
QString Bcp47(DWORD lcid);
QString Abbreviation(DWORD lcid);
UINT AnsiCodePage(DWORD lcid);
BYTE CharSet(DWORD lcid);
int ShortDateOrder(DWORD lcid);
QString DateSeparator(DWORD lcid);
// True when the locale has no ANSI code page (text for it is only ever Unicode).
bool IsUnicodeOnly(DWORD lcid);

// The locale's short date, as GetDateFormat with DATE_SHORTDATE writes it: the
// locale's own order, separators and padding ("3/7/2024" in English (United
// States), "07.03.2024" in German), the year always in four digits.
QString ShortDate(DWORD lcid, const QDate& date);
// The locale's long date, as GetDateFormat with DATE_LONGDATE writes it.
QString LongDate(DWORD lcid, const QDate& date);
// The locale's time format with hours, minutes and seconds and no time zone
// (QTime::toString syntax); what "%X" formats with.
QString TimeFormat(DWORD lcid);
// A time as "%X" writes it in the locale.
QString TimeString(DWORD lcid, const QTime& time);

// The table row that best matches a QLocale (language and territory, then the
// language's first row); 0 when the language has no row.
DWORD LcidFromLocale(const QLocale& locale);

// Sets the user default for the lifetime of a scope (tests).
class ScopedUserDefaultLcid
{
public:
    explicit ScopedUserDefaultLcid(DWORD lcid);
    ~ScopedUserDefaultLcid();
    ScopedUserDefaultLcid(const ScopedUserDefaultLcid&) = delete;
    ScopedUserDefaultLcid& operator=(const ScopedUserDefaultLcid&) = delete;

private:
    DWORD m_previous;
};

} // namespace platform::locale

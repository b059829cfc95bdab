// What the "Test" pages decide without windows: the test-type list of a response record, the number
// text of CTestNumberEdit, and the checks each response type puts on a specified test value.
#pragma once

#include "designer/model/RespItems.h"
#include "designer/pages/Validators.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <array>
#include <vector>

class CRespItems;

namespace teststr {
inline constexpr UINT IDS_NOT_DATE = 256;
inline constexpr UINT IDS_NOT_TIME = 268;
inline constexpr UINT IDS_CHECK_ONE = 281;
inline constexpr UINT IDS_DUPLICATE = 523;
inline constexpr UINT IDS_TOO_FEW = 525;
inline constexpr UINT IDS_RANK_RANGE = 530;
inline constexpr UINT IDS_DATE_RANGE = 535;
inline constexpr UINT IDS_TIME_RANGE = 538;
inline constexpr UINT IDS_DECIMALS = 599;
inline constexpr UINT IDS_LETTERS_DIGITS = 661;
inline constexpr UINT IDS_PATTERN = 668;
inline constexpr UINT IDS_REQUIRED = 23360;
inline constexpr UINT IDS_INT_RANGE = 0xF114;
inline constexpr UINT IDS_REAL_RANGE = 0xF115;

// The text of nId (the pages' labels and messages); empty when unknown.
QString Get(UINT nId);
} // namespace teststr

// One line of the "In test mode, set response to:" list.
struct TestTypeLine
{
    QString strLabel;
    UINT nType = 0;
};

// The types the record accepts, in type order, each with its label.
std::vector<TestTypeLine> TestTypeLines(const CRespItems& resp);
// The line that shows nType; 0 when no line does.
int TestTypeLineOf(const std::vector<TestTypeLine>& lines, UINT nType);

// ---- numbers, money and scales ----

// A stored whole number scaled by nDecimals places as the locale writes it:
// 1234 at 2 places is "12.34" ("12,34" with a comma separator).
QString FormatTestNumber(LONG lValue, UINT nDecimals, const QLocale& locale);
// Whether text is what CTestNumberEdit lets the user type: digits, at most
// one decimal separator of the locale and a leading minus.
bool IsTestNumberInput(const QString& strText, const QLocale& locale);
// The typed text as the stored whole number: more decimals than allowed give
// 599, text that is no number "Please enter an integer." (61712).
CDdvError ParseTestNumber(const QString& strText, UINT nDecimals, const QLocale& locale, LONG& lValue);
// The value lies within the record's minimum and maximum (all scaled alike).
CDdvError CheckTestRange(LONG lValue, LONG lMin, LONG lMax, UINT nDecimals, const QLocale& locale);

// ---- text and pattern ----

// A specified text: blank only when allowed (23360), at most nMaxLength
// characters (cut, as the field does), and with bLettersDigits nothing but
// letters and digits (661).
CDdvError CheckTestText(QString& strText, UINT nMaxLength, bool bAllowBlank, bool bLettersDigits);
// The pattern a pattern record's test value follows: its custom pattern, or
// "#####" for the five-digit ZIP code.
inline constexpr int PATTERN_ZIP5 = CRespPatternItems::KIND_ZIP;
inline constexpr int PATTERN_CUSTOM = CRespPatternItems::KIND_CUSTOM;
QString GetTestFormat(int iKind, const QString& strCustom);
// "#" takes a digit, "?" a letter, anything else itself, position by position
// over the whole length; else 668 with the pattern.
CDdvError CheckTestPattern(const QString& strText, const QString& strPattern);

// ---- check-each ----

// With "none checked" refused, a test value without any item checked gives 281.
CDdvError CheckTestChecked(DWORD dwItems, bool bNoneRefused);

// ---- ranking ----

// The ranks of the items in item order (0: unranked) from the stored list;
// missing or unreadable entries are 0.
std::vector<UINT> SplitTestRanks(const QString& strStored, size_t nItems);
// The stored form: the ranks in item order joined by commas ("1,2,0").
QString JoinTestRanks(const std::vector<UINT>& ranks);
// A typed rank cell: digits only, empty meaning unranked; false for other text.
bool ParseRankCell(const QString& strText, UINT& nRank);
// No rank twice (523); the ranks used run from 1 without a gap and stay
// within nAllowed (530 with the bound); at least nMinimum ranked (525).
// nRanked receives the number of items ranked.
CDdvError CheckTestRanks(const std::vector<UINT>& ranks, UINT nAllowed, UINT nMinimum, UINT& nRanked);
// The number of items a ranking may rank: every item, or its maximum.
UINT RankAllowed(UINT nItems, int iAllItems, UINT nMaxRank);

// ---- dates, times and spans ----

// The response's date limits as dates: "CURRENT" as the earliest is today,
// as the latest the first of the current month ten years on; an unset
// earliest is the first date there is, an unset latest 31 December 9999.
QDate TestEarliestDate(LONG lEarliest, const QDate& today);
QDate TestLatestDate(LONG lLatest, const QDate& today);
// A stored day number (days from 30 December 1899) as a date, and back.
QDate DateOfDayNumber(LONG lDay);
LONG DayNumberOf(const QDate& date);
// The typed parts (a missing month or day counts as 1) form a valid date
// (256) within the limits, compared by year for year-only dates (components
// 2), by year and month for year-and-month dates (1), else whole (535).
CDdvError CheckTestDate(int nYear, int nMonth, int nDay, int iComponents, LONG lEarliest, LONG lLatest,
    const QDate& today, const QLocale& locale);
// A valid time of day (268) within the limits in seconds of the day (538);
// an unset limit is the start or end of the day, "CURRENT" the time now.
CDdvError CheckTestTime(int nHour, int nMinute, int nSecond, LONG lEarliest, LONG lLatest, int nNowSeconds,
    const QLocale& locale);
// The time-span total in the result unit from the component values of the
// units given (SpanUnit order).
LONG TestSpanTotal(const std::vector<std::pair<int, LONG>>& parts, int iResultUnit);

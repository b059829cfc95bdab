// The test-value checks of the "Test" pages and their string table.
#include "designer/pages/TestChecks.h"

#include "designer/model/RespItems.h"
#include "designer/model/TextTools.h"
#include "designer/pages/PageStrings.h"
#include "platform/Strings.h"

#include <QTime>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// Message texts by id, built once on the first call and read through teststr::Get.
const std::map<UINT, const char*>& Table()
{
    static const std::map<UINT, const char*> table = {
        { 256, "This is not a valid date." },
        { 268, "This is not a valid time of day." },
        { 281, "You must check at least one category." },
        { 523, "Duplicate values are not allowed." },
        { 525, "The number of ranked items is less than required minimum." },
        { 527, "Rank" },
        { 528, "Item" },
        { 529, "Description" },
        { 530, "Input values must be within the range of 1 to %u." },
        { 535, "Enter a date between %s and %s." },
        { 538, "Enter a time between %s and %s." },
        { 599, "Test value exceeds the number of decimal places allowed." },
        { 661, "Only letters and/or numbers are allowed in this field." },
        { 668, "Test value does not match custom format:   %s" },
        { 3005, "Year" },
        { 3006, "Month" },
        { 3007, "Day" },
        { 3008, "Years" },
        { 3009, "Months" },
        { 3010, "Days" },
        { 3011, "Hour" },
        { 3014, "Hours" },
        { 3015, "Minutes" },
        { 3016, "Seconds" },
        { 3057, "Weeks" },
        { 23360, "This field is required.  It may not be left blank." },
        { 0xF114, "Please enter an integer between %1 and %2." },
        { 0xF115, "Please enter a number between %1 and %2." },
    };
    return table;
}

// The help id is the message id. The text is the table entry filled with args, and an id missing
// from the table gives an empty template.
CDdvError Fail(UINT nId, const QList<platform::FormatArg>& args = {})
{
    CDdvError e;
    e.nId = nId;
    e.nHelp = nId;
    e.strText = platform::FormatMessage(teststr::Get(nId), args);
    return e;
}

// The result is capped at 10^9 for n of 9 or more, so it fits in a 32-bit LONG.
LONG Power10(UINT n)
{
    LONG l = 1;
    for (UINT i = 0; i < n && i < 9; ++i)
        l *= 10;
    return l;
}

// The locale's short date with four-digit years, so 9999 and 100 read alike.
QString DateText(const QDate& date, int iComponents, const QLocale& locale)
{
    // Component form 2 shows the year alone.
    if (iComponents == 2)
        return QString::number(date.year());
    QString strFormat = locale.dateFormat(QLocale::ShortFormat);
    // Two-digit years in the locale format are widened, so "dd/MM/yy" becomes "dd/MM/yyyy"; a
    // format that already has "yyyy" is left as it is.
    if (!strFormat.contains(QLatin1String("yyyy")))
        strFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, strFormat);
}

// The comparable key of a date at the precision of its components.
int DateKey(const QDate& date, int iComponents)
{
    // Keys have the form yyyymmdd, with the unused parts set to zero; 2024-05-17 at form 1 gives
    // 20240500, so two days of the same month compare equal.
    if (iComponents == 2)
        return date.year() * 10000;
    if (iComponents == 1)
        return date.year() * 10000 + date.month() * 100;
    return date.year() * 10000 + date.month() * 100 + date.day();
}

} // namespace

// An unknown id gives an empty string.
QString teststr::Get(UINT nId)
{
    const auto it = Table().find(nId);
    return it == Table().end() ? QString() : QString::fromUtf8(it->second);
}

std::vector<TestTypeLine> TestTypeLines(const CRespItems& resp)
{
    std::vector<TestTypeLine> lines;
    // Each type below GetMaxTestTypes is listed only when it is valid and has a label.
    for (UINT n = 0; n < resp.GetMaxTestTypes(); ++n) {
        TestTypeLine line;
        line.nType = n;
        if (resp.IsTypeValid(n, false) && resp.GetTestLabel(n, line.strLabel))
            lines.push_back(line);
    }
    return lines;
}

// When the type is not found, including when the list is empty, the first line's index 0 is
// returned.
int TestTypeLineOf(const std::vector<TestTypeLine>& lines, UINT nType)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].nType == nType)
            return static_cast<int>(i);
    }
    return 0;
}

// ---- numbers ----

QString FormatTestNumber(LONG lValue, UINT nDecimals, const QLocale& locale)
{
    // The value is widened to 64 bits so that negating the most negative LONG cannot overflow.
    const qint64 v = lValue;
    const QString strSign = v < 0 ? QStringLiteral("-") : QString();
    const qint64 a = v < 0 ? -v : v;
    if (nDecimals == 0)
        return strSign + QString::number(a);
    // For -12345 with 2 decimals the result is "-123", the point and "45". For 5 with 3 decimals
    // it is "0" and "005", because the fraction is zero-padded to the number of decimals.
    const qint64 div = Power10(nDecimals);
    return strSign + QString::number(a / div) + locale.decimalPoint()
        + QStringLiteral("%1").arg(
            a % div, static_cast<int>(std::min<UINT>(nDecimals, 9)), 10, QLatin1Char('0'));
}

// Only characters are screened here: digits, at most one locale decimal point (which may be longer
// than one character), and '-' only at position 0. An empty string or "-" alone passes.
bool IsTestNumberInput(const QString& strText, const QLocale& locale)
{
    const QString strPoint = locale.decimalPoint();
    bool bPoint = false;
    for (qsizetype i = 0; i < strText.size();) {
        if (strText.mid(i).startsWith(strPoint)) {
            if (bPoint)
                return false;
            bPoint = true;
            i += strPoint.size();
            continue;
        }
        const QChar c = strText[i];
        if (c == u'-' ? i != 0 : !(c >= u'0' && c <= u'9'))
            return false;
        ++i;
    }
    return true;
}

CDdvError ParseTestNumber(const QString& strText, UINT nDecimals, const QLocale& locale, LONG& lValue)
{
    const QString s = strText.trimmed();
    if (!IsTestNumberInput(s, locale))
        return DdvFail(pagestr::IDS_PARSE_INT);
    const qsizetype nPoint = s.indexOf(locale.decimalPoint());
    QString strWhole = nPoint < 0 ? s : s.left(nPoint);
    QString strFraction = nPoint < 0 ? QString() : s.mid(nPoint + locale.decimalPoint().size());
    // More fraction digits than allowed fail with the decimal-places message; the value is never
    // rounded.
    if (static_cast<UINT>(strFraction.size()) > nDecimals)
        return Fail(teststr::IDS_DECIMALS);
    const bool bNegative = strWhole.startsWith(u'-');
    if (bNegative)
        strWhole.remove(0, 1);
    // Input such as "-" or a bare decimal point has no digits and is rejected.
    if (strWhole.isEmpty() && strFraction.isEmpty())
        return DdvFail(pagestr::IDS_PARSE_INT);
    // The fraction is padded to the scale, so "1.5" with 2 decimals becomes the digits "150",
    // which is 150.
    strFraction = strFraction.leftJustified(static_cast<qsizetype>(nDecimals), u'0');
    bool bOK = true;
    const QString strDigits = (strWhole.isEmpty() ? QStringLiteral("0") : strWhole) + strFraction;
    // Digit strings longer than 12 are turned into -1 and rejected without converting; shorter
    // ones fit in 64 bits and are then checked against the LONG maximum.
    const qint64 v = strDigits.size() > 12 ? -1 : strDigits.toLongLong(&bOK);
    if (!bOK || v < 0 || v > std::numeric_limits<LONG>::max())
        return DdvFail(pagestr::IDS_PARSE_INT);
    // The sign is applied only after the magnitude has passed the range check.
    lValue = static_cast<LONG>(bNegative ? -v : v);
    return {};
}

CDdvError CheckTestRange(LONG lValue, LONG lMin, LONG lMax, UINT nDecimals, const QLocale& locale)
{
    // Both limits are inclusive.
    if (lValue >= lMin && lValue <= lMax)
        return {};
    // Integer or number wording is picked by the decimals, and both limits are shown at the same
    // scale.
    return Fail(nDecimals == 0 ? teststr::IDS_INT_RANGE : teststr::IDS_REAL_RANGE,
        { FormatTestNumber(lMin, nDecimals, locale), FormatTestNumber(lMax, nDecimals, locale) });
}

// ---- text and pattern ----

CDdvError CheckTestText(QString& strText, UINT nMaxLength, bool bAllowBlank, bool bLettersDigits)
{
    // The caller's text is trimmed and silently cut to nMaxLength before any check.
    strText = strText.trimmed();
    if (nMaxLength > 0 && static_cast<UINT>(strText.size()) > nMaxLength)
        strText.truncate(static_cast<qsizetype>(nMaxLength));
    if (strText.isEmpty())
        return bAllowBlank ? CDdvError {} : Fail(teststr::IDS_REQUIRED);
    if (bLettersDigits
        && !std::all_of(strText.begin(), strText.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return Fail(teststr::IDS_LETTERS_DIGITS);
    return {};
}

QString GetTestFormat(int iKind, const QString& strCustom)
{
    // ZIP5 always means five digits; every other kind uses the custom pattern.
    return iKind == PATTERN_ZIP5 ? QStringLiteral("#####") : strCustom;
}

CDdvError CheckTestPattern(const QString& strText, const QString& strPattern)
{
    // The lengths must match exactly. In the pattern, '#' takes an ASCII digit, '?' takes a letter
    // and any other character must match itself.
    bool bMatch = strText.size() == strPattern.size();
    for (qsizetype i = 0; bMatch && i < strText.size(); ++i) {
        const QChar p = strPattern[i];
        const QChar c = strText[i];
        if (p == u'#')
            bMatch = c >= u'0' && c <= u'9';
        else if (p == u'?')
            bMatch = c.isLetter();
        else
            bMatch = c == p;
    }
    return bMatch ? CDdvError {} : Fail(teststr::IDS_PATTERN, { strPattern });
}

// ---- check-each ----

CDdvError CheckTestChecked(DWORD dwItems, bool bNoneRefused)
{
    // No checked items fail only when bNoneRefused is set.
    return bNoneRefused && dwItems == 0 ? Fail(teststr::IDS_CHECK_ONE) : CDdvError {};
}

// ---- ranking ----

std::vector<UINT> SplitTestRanks(const QString& strStored, size_t nItems)
{
    // There is one rank per item, with 0 meaning unranked. Missing or unparsable parts stay 0, and
    // parts beyond nItems are ignored.
    std::vector<UINT> ranks(nItems, 0);
    const QStringList parts = strStored.split(u',');
    for (size_t i = 0; i < nItems && i < static_cast<size_t>(parts.size()); ++i) {
        UINT n = 0;
        if (ParseRankCell(parts[static_cast<qsizetype>(i)].trimmed(), n))
            ranks[i] = n;
    }
    return ranks;
}

QString JoinTestRanks(const std::vector<UINT>& ranks)
{
    QStringList parts;
    for (UINT n : ranks)
        parts.append(QString::number(n));
    return parts.join(u',');
}

bool ParseRankCell(const QString& strText, UINT& nRank)
{
    nRank = 0;
    if (strText.isEmpty())
        return true;
    // A cell holds at most four ASCII digits; an empty cell succeeds as rank 0.
    if (strText.size() > 4
        || !std::all_of(strText.begin(), strText.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    nRank = strText.toUInt();
    return true;
}

CDdvError CheckTestRanks(const std::vector<UINT>& ranks, UINT nAllowed, UINT nMinimum, UINT& nRanked)
{
    nRanked = 0;
    std::vector<UINT> used;
    for (UINT n : ranks) {
        if (n == 0)
            continue;
        // Zero ranks are skipped, and a repeated nonzero rank fails before any range check.
        if (std::find(used.begin(), used.end(), n) != used.end())
            return Fail(teststr::IDS_DUPLICATE);
        used.push_back(n);
    }
    nRanked = static_cast<UINT>(used.size());
    // Distinct ranks run from 1 without a gap exactly when the largest is the count.
    const UINT nBound = std::min(nRanked, nAllowed);
    for (UINT n : used) {
        if (n > nBound)
            return Fail(teststr::IDS_RANK_RANGE, { nBound });
    }
    // The minimum count is checked last, after duplicates and range.
    if (nRanked < nMinimum)
        return Fail(teststr::IDS_TOO_FEW);
    return {};
}

UINT RankAllowed(UINT nItems, int iAllItems, UINT nMaxRank)
{
    // When all items are ranked or the max rank is 0, the item count is used; otherwise the
    // smaller of the max rank and the item count.
    return iAllItems != 0 || nMaxRank == 0 ? nItems : std::min(nMaxRank, nItems);
}

// ---- dates, times and spans ----

QDate DateOfDayNumber(LONG lDay)
{
    // Day 0 is 30 December 1899; day 1 is 31 December 1899, and negative days fall before it.
    return QDate(1899, 12, 30).addDays(lDay);
}

LONG DayNumberOf(const QDate& date)
{
    return static_cast<LONG>(QDate(1899, 12, 30).daysTo(date));
}

QDate TestEarliestDate(LONG lEarliest, const QDate& today)
{
    // A today or now limit gives today. An unlimited earliest date gives 1 January 100, the
    // smallest year CheckTestDate accepts.
    if (lEarliest == RESP_LIMIT_TODAY || lEarliest == RESP_LIMIT_NOW)
        return today;
    if (lEarliest == RESP_LIMIT_NONE || lEarliest == RESP_LIMIT_TOP)
        return QDate(100, 1, 1);
    return DateOfDayNumber(lEarliest);
}

QDate TestLatestDate(LONG lLatest, const QDate& today)
{
    // A today or now latest limit gives the first of the same month ten years on; an unlimited one
    // gives 31 December 9999.
    if (lLatest == RESP_LIMIT_TODAY || lLatest == RESP_LIMIT_NOW)
        return QDate(today.year() + 10, today.month(), 1);
    if (lLatest == RESP_LIMIT_NONE || lLatest == RESP_LIMIT_TOP)
        return QDate(9999, 12, 31);
    return DateOfDayNumber(lLatest);
}

CDdvError CheckTestDate(int nYear, int nMonth, int nDay, int iComponents, LONG lEarliest, LONG lLatest,
    const QDate& today, const QLocale& locale)
{
    // Form 1 or more ignores the day and form 2 ignores the month; a zero day or month also
    // becomes 1. At form 1, 2024-02-30 becomes 2024-02-01 and is valid.
    if (iComponents >= 1 || nDay == 0)
        nDay = 1;
    if (iComponents >= 2 || nMonth == 0)
        nMonth = 1;
    const QDate date(nYear, nMonth, nDay);
    // Years outside 100 to 9999 fail even when QDate would accept them.
    if (nYear < 100 || nYear > 9999 || !date.isValid())
        return Fail(teststr::IDS_NOT_DATE);
    const QDate from = TestEarliestDate(lEarliest, today);
    const QDate to = TestLatestDate(lLatest, today);
    const int nKey = DateKey(date, iComponents);
    // Dates and limits are compared at the same precision, so at form 2 any date in a limit's year
    // passes.
    if (nKey < DateKey(from, iComponents) || nKey > DateKey(to, iComponents))
        return Fail(teststr::IDS_DATE_RANGE,
            { DateText(from, iComponents, locale), DateText(to, iComponents, locale) });
    return {};
}

CDdvError CheckTestTime(
    int nHour, int nMinute, int nSecond, LONG lEarliest, LONG lLatest, int nNowSeconds, const QLocale& locale)
{
    if (!QTime::isValid(nHour, nMinute, nSecond))
        return Fail(teststr::IDS_NOT_TIME);
    // A now or today limit becomes the current seconds. An unset limit, or one outside 0 to 86399,
    // becomes the whole-day bound given as lUnset.
    const auto limit = [nNowSeconds](LONG l, LONG lUnset) {
        if (l == RESP_LIMIT_NOW || l == RESP_LIMIT_TODAY)
            return static_cast<LONG>(nNowSeconds);
        if (l == RESP_LIMIT_NONE || l == RESP_LIMIT_TOP || l < 0 || l > 86399)
            return lUnset;
        return l;
    };
    const LONG lFrom = limit(lEarliest, 0);
    const LONG lTo = limit(lLatest, 86399);
    // Seconds since midnight: 13:05:30 gives 46800 + 300 + 30 = 47130.
    const LONG lTime = nHour * 3600 + nMinute * 60 + nSecond;
    if (lTime < lFrom || lTime > lTo) {
        // The long form shows the seconds; the time zone means nothing for a time of day.
        QString strFormat = locale.timeFormat(QLocale::LongFormat);
        strFormat.remove(QLatin1Char('t'));
        strFormat = strFormat.trimmed();
        const auto text
            = [&locale, &strFormat](LONG l) { return locale.toString(QTime(0, 0).addSecs(l), strFormat); };
        return Fail(teststr::IDS_TIME_RANGE, { text(lFrom), text(lTo) });
    }
    return {};
}

// Each part is converted to the result unit by SpanUnits and summed in 64 bits. The total is
// clamped to the LONG range rather than wrapping.
LONG TestSpanTotal(const std::vector<std::pair<int, LONG>>& parts, int iResultUnit)
{
    std::int64_t total = 0;
    for (const auto& [iUnit, lValue] : parts)
        total += SpanUnits(iUnit, lValue, iResultUnit, false);
    return static_cast<LONG>(
        std::clamp<std::int64_t>(total, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

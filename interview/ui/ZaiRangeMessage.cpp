// The range message's text and the fills of answer texts.
#include "interview/ui/ZaiRangeMessage.h"

#include "platform/Locale.h"

#include <QDate>
#include <QTime>

#include <cstdint>

namespace {

// Day, month and year are written without zero padding and joined by the locale's separator. Any
// order other than day-month-year or year-month-day falls back to month-day-year.
QString DateText(const QDate& date, DWORD lcid)
{
    const QString sep = platform::locale::DateSeparator(lcid);
    const QString d = QString::number(date.day());
    const QString m = QString::number(date.month());
    const QString y = QString::number(date.year());
    switch (platform::locale::ShortDateOrder(lcid)) {
    case platform::locale::kDayMonthYear:
        return d + sep + m + sep + y;
    case platform::locale::kYearMonthDay:
        return y + sep + m + sep + d;
    default:
        return m + sep + d + sep + y;
    }
}

} // namespace

QString CZaiRangeMessage::ChooseText(
    const QString& strMessage, UINT nPicture, const QString& strTooBig, const QString& strTooSmall)
{
    if (!strMessage.isEmpty())
        return strMessage;
    // Only ZAI_RANGE_TOO_BIG picks the too-big text; ZAI_RANGE_TOO_SMALL, ZAI_RANGE_EMPTY and any
    // other picture get the too-small one.
    return nPicture == ZAI_RANGE_TOO_BIG ? strTooBig : strTooSmall;
}

QString CZaiRangeMessage::NumberText(LONG lValue, UINT nDecimals, const QString& strDecimal)
{
    const bool negative = lValue < 0;
    // The negation is done in 64 bits, so the most negative LONG keeps its full magnitude.
    std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(lValue))
                                       : static_cast<std::uint64_t>(lValue);
    // A LONG has at most 10 digits: more decimals only add leading zeros.
    const UINT decimals = nDecimals > 10 ? 10 : nDecimals;
    // Example: -1234 with 2 decimals gives magnitude 1234 and divisor 100, so the text is "-",
    // "12", the separator and "34". 5 with 2 decimals gives "0" and "05", because the remainder is
    // zero-padded to the decimal count.
    std::uint64_t divisor = 1;
    for (UINT i = 0; i < decimals; ++i)
        divisor *= 10;
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(magnitude / divisor);
    if (decimals > 0)
        out += strDecimal
            + QString::number(magnitude % divisor).rightJustified(static_cast<qsizetype>(decimals), u'0');
    return out;
}

QString CZaiRangeMessage::UnitWord(DWORD dwFormat, const ZaiRangeLocale& locale)
{
    // The four bits give 0 to 15. Every value from 6 up reads the seventh word, index 6.
    UINT unit = (dwFormat >> 20) & 0xF;
    if (unit > 5)
        unit = 6;
    return locale.unitWords[unit];
}

QString CZaiRangeMessage::BoundText(
    LONG lValue, bool bUpper, const ZaiRange& range, const ZaiRangeLocale& locale)
{
    const bool missing = lValue == ZAI_NO_BOUND;
    switch (range.kind) {
    case ZaiRangeKind::Date: {
        // Day numbers count from 12/30/1899. A date QDate cannot hold shows the raw number
        // instead.
        const QDate date = missing ? (bUpper ? QDate(9999, 12, 31) : QDate(1899, 12, 30))
                                   : QDate(1899, 12, 30).addDays(lValue);
        return date.isValid() ? DateText(date, locale.lcid) : QString::number(lValue);
    }
    case ZaiRangeKind::Time: {
        if (missing)
            return platform::locale::TimeString(locale.lcid, bUpper ? QTime(23, 59, 59) : QTime(0, 0, 0));
        // Only 0 to 86399 seconds fall within one day; anything else shows the raw number.
        // Example: 3661 becomes 1:01:01 in the locale's time format.
        if (lValue < 0 || lValue >= 86400)
            return QString::number(lValue);
        return platform::locale::TimeString(locale.lcid, QTime::fromMSecsSinceStartOfDay(lValue * 1000));
    }
    case ZaiRangeKind::Number:
    case ZaiRangeKind::Span:
        break;
    }
    // A missing number or span bound leaves its placeholder empty.
    if (missing)
        return QString();
    return NumberText(lValue, range.nDecimals, locale.strDecimal);
}

QString CZaiRangeMessage::Format(
    const QString& strText, const ZaiRange& range, const ZaiRangeLocale& locale, bool bInsert)
{
    if (!bInsert)
        return strText;
    const QString minText
        = range.strMinText.isEmpty() ? BoundText(range.lMin, false, range, locale) : range.strMinText;
    QString maxText
        = range.strMaxText.isEmpty() ? BoundText(range.lMax, true, range, locale) : range.strMaxText;
    // The unit word is added to the maximum only. An empty maximum still gets the blank and the
    // word.
    if (range.kind == ZaiRangeKind::Span)
        maxText += QLatin1Char(' ') + UnitWord(range.dwFormat, locale);
    QString out = strText;
    // The escaped form first, so that its braces are not left behind.
    out.replace(QStringLiteral("\\{0\\}"), minText);
    out.replace(QStringLiteral("\\{1\\}"), maxText);
    out.replace(QStringLiteral("{0}"), minText);
    out.replace(QStringLiteral("{1}"), maxText);
    return out;
}

QString FillAnswerText(const QString& strText, const std::function<QString(int)>& valueText)
{
    QString out;
    out.reserve(strText.size());
    qsizetype i = 0;
    while (i < strText.size()) {
        // Text up to each "&[" is copied unchanged; the rest is scanned from there.
        const qsizetype open = strText.indexOf(QStringLiteral("&["), i);
        if (open < 0)
            break;
        out += QStringView(strText).mid(i, open - i);
        const qsizetype close = strText.indexOf(QLatin1Char(']'), open + 2);
        // With no "]" left, everything from this "&[" on is copied as it stands.
        if (close < 0) {
            i = open;
            break;
        }
        const QStringView inside = QStringView(strText).mid(open + 2, close - open - 2);
        bool ok = false;
        const int n = inside.toInt(&ok);
        // Only ASCII digits pass. So "&[-1]" or "&[+2]" stays text even where toInt would parse
        // it, and a number too large for an int fails toInt.
        bool digitsOnly = !inside.isEmpty();
        for (QChar c : inside)
            digitsOnly = digitsOnly && c.isDigit() && c.unicode() < 0x80;
        if (ok && digitsOnly) {
            // With no valueText, a valid placeholder is dropped.
            out += valueText ? valueText(n) : QString();
            i = close + 1;
        } else {
            // Only the "&[" is emitted and the scan resumes just after it. Example: "&[x&[2]"
            // keeps "&[x" and fills "&[2]" with valueText(2).
            out += QStringLiteral("&[");
            i = open + 2;
        }
    }
    out += QStringView(strText).mid(i);
    return out;
}

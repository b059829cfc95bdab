// The window-free rules of the spin rows: bounds, reading, showing, stepping, checks and layout.
#include "interview/ui/ZaiSpinLogic.h"

#include "common/DateItem.h"
#include "common/VekVar.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// One function-local slot holds the replaceable clock; while it is empty, ZaiSpinNow falls back to
// CVekVar::Now.
std::function<QDateTime()>& ClockSlot()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// Sums and steps are worked in 64 bits: limits may sit at either end of LONG.
LONG Clamp64(long long ll)
{
    // Values past either end of LONG stop at that end, so max + 1 and min - 1 never wrap.
    return static_cast<LONG>(
        std::clamp<long long>(ll, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

bool IsNoBound(LONG l)
{
    // Both stored markers mean "no limit" to the whole-value check.
    return l == ZAI_NO_BOUND || l == ZAI_BOUND_ANY;
}

LONG TodayNumber(const QDateTime& now)
{
    // An unreadable clock gives -1 as the bound.
    if (!now.isValid())
        return -1;
    CDateItem date;
    const QDate d = now.date();
    // A date the day-number type refuses also gives -1.
    if (!date.SetDate(d.year(), d.month(), d.day()))
        return -1;
    return date.GetDate();
}

LONG NowSeconds(const QDateTime& now)
{
    if (!now.isValid())
        return -1;
    // Example: 13:05:30.700 is 47130700 ms, giving 47130 seconds since midnight.
    return now.time().msecsSinceStartOfDay() / 1000;
}

// The designator of a 12-hour text compared without regard to case.
bool SameDesignator(const QString& a, const QString& b)
{
    // An empty designator matches nothing, so a blank word can never pass as AM or PM.
    return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QDateTime ZaiSpinNow()
{
    const std::function<QDateTime()>& clock = ClockSlot();
    return clock ? clock() : CVekVar::Now();
}

std::function<QDateTime()> ZaiSetSpinClock(std::function<QDateTime()> clock)
{
    // The old clock comes back, so a caller can put it back afterwards.
    return std::exchange(ClockSlot(), std::move(clock));
}

ZaiSpinFormat ZaiSpinFormat::FromLocale(DWORD dwFlags, LONG lMin, LONG lMax, const QLocale& locale)
{
    ZaiSpinFormat fmt;
    fmt.dwFlags = dwFlags;
    fmt.lMin = lMin;
    fmt.lMax = lMax;
    // Slot i holds month i + 1.
    for (int i = 0; i < 12; ++i)
        fmt.months[static_cast<std::size_t>(i)] = locale.monthName(i + 1, QLocale::ShortFormat);
    // An empty locale text keeps the default designator.
    if (!locale.amText().isEmpty())
        fmt.strAM = locale.amText();
    if (!locale.pmText().isEmpty())
        fmt.strPM = locale.pmText();
    const QString strTime = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype nAP = strTime.indexOf(QLatin1Char('a'), 0, Qt::CaseInsensitive);
    const qsizetype nHour = strTime.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    // The designator comes first only when the short time format has an 'a' before its first 'h':
    // "AP h:mm" gives true, "h:mm AP" false, and a format without 'a' false.
    fmt.bDesignatorFirst = nAP >= 0 && nHour >= 0 && nAP < nHour;
    return fmt;
}

LONG CZaiSpinLogic::ResolvePartBound(LONG lStored, const QDateTime& now)
{
    if (lStored == ZAI_BOUND_YEAR)
        return now.isValid() ? now.date().year() : -1;
    if (lStored == ZAI_BOUND_HOUR)
        return now.isValid() ? now.time().hour() : -1;
    return lStored;
}

LONG CZaiSpinLogic::PartMin(const CVekVar& part, const QDateTime& now)
{
    // Clock markers skip the variable's own minimum rules and resolve from the screen's clock.
    if (part.m_lMin == ZAI_BOUND_YEAR || part.m_lMin == ZAI_BOUND_HOUR)
        return ResolvePartBound(part.m_lMin, now);
    return part.GetMinValue();
}

LONG CZaiSpinLogic::PartMax(const CVekVar& part, const QDateTime& now)
{
    const LONG lMax = part.GetMaxValue();
    // VARLIMIT_NONE is returned as it is, before the clock markers are looked at.
    if (lMax == VARLIMIT_NONE)
        return lMax;
    if (part.m_lMax == ZAI_BOUND_YEAR || part.m_lMax == ZAI_BOUND_HOUR)
        return ResolvePartBound(part.m_lMax, now);
    return lMax;
}

ZaiRange CZaiSpinLogic::WholeRange(const CVekVar& var, const QDateTime& now)
{
    ZaiRange range;
    // The clock markers resolve only for the matching kind: a date's to today's day number, a
    // time's to the seconds since midnight. Any other value, including a clock marker on a span,
    // goes through the no-bound test or stays as stored.
    auto resolve = [&](LONG l) {
        if (var.IsDate() && (l == ZAI_BOUND_TODAY || l == ZAI_BOUND_YEAR))
            return TodayNumber(now);
        if (var.IsTime() && (l == ZAI_BOUND_NOW || l == ZAI_BOUND_HOUR))
            return NowSeconds(now);
        if (IsNoBound(l))
            return ZAI_NO_BOUND;
        return l;
    };
    range.kind = var.IsDate() ? ZaiRangeKind::Date : var.IsTime() ? ZaiRangeKind::Time : ZaiRangeKind::Span;
    range.lMin = resolve(var.m_lMin);
    range.lMax = resolve(var.m_lMax);
    range.dwFormat = var.m_dwFlags;
    return range;
}

UINT CZaiSpinLogic::CheckWhole(LONG lValue, const ZaiRange& range)
{
    // ZAI_NO_BOUND on either side skips the test on that side.
    if (range.lMin != ZAI_NO_BOUND && lValue < range.lMin)
        return ZAI_RANGE_TOO_SMALL;
    if (range.lMax != ZAI_NO_BOUND && lValue > range.lMax)
        return ZAI_RANGE_TOO_BIG;
    return 0;
}

LONG CZaiSpinLogic::Parse12Hour(const QString& strText, const ZaiSpinFormat& fmt)
{
    // Each failure reads as one past the maximum, so the part check reports it as too big.
    const LONG lOut = Clamp64(static_cast<long long>(fmt.lMax) + 1);
    // simplified() folds runs of blanks, so "9   PM" is still two words.
    const QStringList words = strText.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 2)
        return lOut;
    const QString& strNumber = fmt.bDesignatorFirst ? words[1] : words[0];
    const QString& strMark = fmt.bDesignatorFirst ? words[0] : words[1];
    bool ok = false;
    const int nHour = strNumber.toInt(&ok);
    if (!ok || nHour < 0 || nHour > 12)
        return lOut;
    // Hour 0 with a designator reads as one below the minimum, so it is reported as too small.
    if (nHour == 0 && (SameDesignator(strMark, fmt.strPM) || SameDesignator(strMark, fmt.strAM)))
        return Clamp64(static_cast<long long>(fmt.lMin) - 1);
    // Examples: "9 PM" gives 21, "12 PM" 12, "12 AM" 0, "9 AM" 9. PM is tested first.
    if (SameDesignator(strMark, fmt.strPM))
        return nHour < 12 ? nHour + 12 : nHour;
    if (SameDesignator(strMark, fmt.strAM))
        return nHour == 12 ? 0 : nHour;
    return lOut;
}

bool CZaiSpinLogic::Read(const QString& strText, const ZaiSpinFormat& fmt, LONG* plValue)
{
    const QString str = strText.trimmed();
    if (str.isEmpty())
        return false;
    const LONG lOut = Clamp64(static_cast<long long>(fmt.lMax) + 1);
    // A 12-hour text reads only with its designator.
    if (fmt.Is12Hour()) {
        *plValue = Parse12Hour(str, fmt);
        return true;
    }
    bool ok = false;
    // A plain number is accepted in every other format, so "3" reads as March in a month field.
    const LONG lNumber = str.toInt(&ok);
    if (ok) {
        *plValue = lNumber;
        return true;
    }
    if (fmt.IsMonth()) {
        *plValue = lOut;
        // The loop does not stop at a match, so when two months share a name the later one wins.
        for (int i = 0; i < 12; ++i) {
            if (SameDesignator(str, fmt.months[static_cast<std::size_t>(i)]))
                *plValue = i + 1;
        }
        return true;
    }
    *plValue = lOut;
    return true;
}

QString CZaiSpinLogic::Show(LONG lValue, const ZaiSpinFormat& fmt)
{
    // Outside 1 to 12, or with no name for that month, the value falls through to digits.
    if (fmt.IsMonth() && lValue >= 1 && lValue <= 12
        && !fmt.months[static_cast<std::size_t>(lValue - 1)].isEmpty())
        return fmt.months[static_cast<std::size_t>(lValue - 1)];
    // Examples: 0 shows "12 AM", 12 "12 PM", 13 "1 PM", and 24 "12 AM", because 24 is not below
    // 24.
    if (fmt.Is12Hour() && lValue >= 0 && lValue <= 24) {
        const bool bPM = lValue >= 12 && lValue < 24;
        LONG lShown = lValue % 12;
        if (lShown == 0)
            lShown = 12;
        const QString& strMark = bPM ? fmt.strPM : fmt.strAM;
        return fmt.bDesignatorFirst ? QStringLiteral("%1 %2").arg(strMark).arg(lShown)
                                    : QStringLiteral("%1 %2").arg(lShown).arg(strMark);
    }
    // Only values of 0 or more are padded: 5 becomes "05"; -5 stays "-5".
    if ((fmt.dwFlags & ZAI_SPIN_TWO_DIGITS) && lValue >= 0)
        return QStringLiteral("%1").arg(lValue, 2, 10, QLatin1Char('0'));
    return QString::number(lValue);
}

ZaiSpinStep CZaiSpinLogic::Step(const QString& strText, int nDirection, bool bBig, const ZaiSpinFormat& fmt)
{
    // Any direction of 0 or more counts as up.
    const int nDir = nDirection < 0 ? -1 : 1;
    LONG lValue = 0;
    const bool bRead = Read(strText, fmt, &lValue);
    const long long llCurrent = lValue;

    ZaiSpinStep step;
    // No value fits limits that cross (a clock bound that could not be read).
    if (fmt.lMin > fmt.lMax) {
        step.bBeep = true;
        return step;
    }
    // An empty field, big step or small, shows the limit it starts beside.
    if (!bRead) {
        // Read returns false only for blank text.
        step.strText = Show(nDir > 0 ? fmt.lMin : fmt.lMax, fmt);
        step.bHasValue = true;
        return step;
    }
    // A value at or past the limit it moves toward beeps; text read as maximum + 1 (unreadable)
    // can still step down, clamped to the maximum.
    if ((nDir > 0 && llCurrent >= fmt.lMax) || (nDir < 0 && llCurrent <= fmt.lMin)) {
        step.bBeep = true;
        return step;
    }
    long long llSize = 1;
    if (bBig) {
        if (fmt.IsMonth() || fmt.Is12Hour())
            llSize = 3;
        else
            llSize = std::max<long long>((static_cast<long long>(fmt.lMax) - fmt.lMin) / 8, 2);
    }
    // Example: 2090 stepped up by 25 is 2115, clamped to 2100.
    const long long llNew = std::clamp<long long>(llCurrent + nDir * llSize, fmt.lMin, fmt.lMax);
    step.strText = Show(static_cast<LONG>(llNew), fmt);
    step.bHasValue = true;
    return step;
}

ZaiSpinTyped CZaiSpinLogic::Type12Hour(
    const QString& strText, bool bReplace, QChar ch, const ZaiSpinFormat& fmt)
{
    ZaiSpinTyped out;
    QString strDigits;
    // The hour already shown is rebuilt from the text's digits, and the designator from a
    // case-folded match, PM before AM.
    for (QChar c : strText)
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            strDigits += c;
    const QString strLower = strText.toCaseFolded();
    const QString* pMark = nullptr;
    if (!fmt.strPM.isEmpty() && strLower.contains(fmt.strPM.toCaseFolded()))
        pMark = &fmt.strPM;
    else if (!fmt.strAM.isEmpty() && strLower.contains(fmt.strAM.toCaseFolded()))
        pMark = &fmt.strAM;
    const auto refuse = [&] {
        out.strText = strText;
        out.nCaret = static_cast<int>(strText.size());
        out.bBeep = true;
        return out;
    };
    // A digit or Backspace takes the place of the whole text; a letter only
    // changes the designator of the hour shown.
    const bool bDigit = ch.unicode() >= u'0' && ch.unicode() <= u'9';
    // Replacing drops the old hour and designator; a letter never replaces.
    if (bReplace && (bDigit || ch == QChar(8))) {
        strDigits.clear();
        pMark = nullptr;
    }
    if (bDigit) {
        // A third digit is refused.
        if (strDigits.size() >= 2)
            return refuse();
        strDigits += ch;
        // The first digit brings AM unless a designator is already there.
        if (!pMark)
            pMark = &fmt.strAM;
    } else if (ch == QChar(8)) {
        strDigits.chop(1);
        // Backspace on replaced text, or one that removes the last digit, leaves an empty field
        // with the caret at 0.
        if (bReplace || strDigits.isEmpty())
            return out;
    } else if (ch == QLatin1Char(' ')) {
        // The field puts the blank in itself.
    } else if (ch.isLetter() || ch.unicode() >= 0x80) {
        // With "AM" and "PM", 'p' picks PM, 'm' (in both) keeps the designator, and 'x' (in
        // neither) is refused.
        const QString strKey = QString(ch).toCaseFolded();
        const bool bAM = fmt.strAM.toCaseFolded().contains(strKey);
        const bool bPM = fmt.strPM.toCaseFolded().contains(strKey);
        if (bAM == bPM) {
            if (!bAM)
                return refuse();
        } else {
            pMark = bAM ? &fmt.strAM : &fmt.strPM;
        }
    } else {
        return refuse();
    }
    const QString strMark = pMark ? *pMark : QString();
    // No digits leaves the designator alone; for example 'p' typed into an empty field gives "PM".
    if (strDigits.isEmpty())
        out.strText = strMark;
    else if (strMark.isEmpty())
        out.strText = strDigits;
    else
        out.strText = fmt.bDesignatorFirst ? strMark + QLatin1Char(' ') + strDigits
                                           : strDigits + QLatin1Char(' ') + strMark;
    // The caret stays after the digits, where the next one goes.
    out.nCaret = fmt.bDesignatorFirst || strDigits.isEmpty() ? static_cast<int>(out.strText.size())
                                                             : static_cast<int>(strDigits.size());
    return out;
}

ZaiRange CZaiSpinLogic::PartRange(const ZaiSpinFormat& fmt)
{
    ZaiRange range;
    range.kind = ZaiRangeKind::Number;
    range.lMin = fmt.lMin;
    range.lMax = fmt.lMax;
    if (!fmt.Is12Hour())
        return range;
    // A whole day (min 0 or less, max 23 or more) is named 1 to 12; otherwise the limits appear as
    // shown, e.g. "9 AM" to "5 PM".
    if (fmt.lMin <= 0 && fmt.lMax >= 23) {
        range.strMinText = QStringLiteral("1");
        range.strMaxText = QStringLiteral("12");
    } else {
        range.strMinText = Show(fmt.lMin, fmt);
        range.strMaxText = Show(fmt.lMax, fmt);
    }
    return range;
}

bool CZaiSpinLogic::AcceptsChar(QChar ch, const ZaiSpinFormat& fmt)
{
    if (ch.isDigit() || ch == QChar(8) || ch.unicode() >= 0x80)
        return true;
    if ((fmt.IsMonth() || fmt.Is12Hour()) && (ch.isLetter() || ch == QLatin1Char(' ')))
        return true;
    return false;
}

bool CZaiSpinLogic::HasValue(const QString& strText, const ZaiSpinFormat& fmt)
{
    // Any digit counts as a value; in a month field, any non-blank text does.
    if (std::any_of(strText.begin(), strText.end(), [](QChar c) { return c.isDigit(); }))
        return true;
    return fmt.IsMonth() && !strText.trimmed().isEmpty();
}

int CZaiSpinLogic::TextLimit(const ZaiSpinFormat& fmt)
{
    // Counts decimal digits, at most ten: 2100 gives 4, 0 gives 1.
    auto digits = [](long long ll) {
        unsigned long long u
            = ll < 0 ? static_cast<unsigned long long>(-ll) : static_cast<unsigned long long>(ll);
        int n = 1;
        while (u >= 10 && n < 10) {
            u /= 10;
            ++n;
        }
        return n;
    };
    int n = std::max(digits(fmt.lMin), digits(fmt.lMax));
    if (fmt.lMin < 0)
        ++n;
    if (fmt.IsMonth()) {
        for (const QString& strName : fmt.months)
            n = std::max(n, static_cast<int>(strName.size()));
    }
    if (fmt.Is12Hour())
        n = std::max(n, 2) + 1 + static_cast<int>(std::max(fmt.strAM.size(), fmt.strPM.size()));
    return n;
}

ZaiPartCheck CZaiSpinLogic::CheckPart(
    const QString& strText, const ZaiSpinFormat& fmt, bool bMayBeEmpty, LONG lDefault)
{
    ZaiPartCheck check;
    LONG lValue = 0;
    if (!Read(strText, fmt, &lValue)) {
        check.status = bMayBeEmpty ? ZaiPartStatus::Defaulted : ZaiPartStatus::Empty;
        check.lValue = lDefault;
        return check;
    }
    check.lValue = lValue;
    // The out-of-range results from Read (max + 1, min - 1) land here as TooBig or TooSmall.
    if (lValue < fmt.lMin)
        check.status = ZaiPartStatus::TooSmall;
    else if (lValue > fmt.lMax)
        check.status = ZaiPartStatus::TooBig;
    return check;
}

ZaiSpinLayout CZaiSpinLogic::Layout(
    const QRect& area, int h0, const std::vector<bool>& bLabels, int nTextWidth)
{
    ZaiSpinLayout layout;
    const int n = static_cast<int>(bLabels.size());
    if (n <= 0 || area.isEmpty())
        return layout;
    h0 = std::max(h0, 1);
    // Rows shrink when n of them do not fit: a height of 300, n = 3 and h0 = 120 need 360, so each
    // row is 100.
    const int nRow = n * h0 > area.height() ? std::max(area.height() / n, 1) : h0;
    // The width is budgeted at 14 units of h0; when that does not fit, a unit is width / 15.
    // Example: width 600, h0 = 50 needs 700, so u = 40.
    const int u = 14 * h0 > area.width() ? std::max(area.width() / 15, 1) : h0;
    const int nField = std::max(3 * u, nTextWidth);
    const int nLeft = area.left() + (area.width() - 14 * u) / 2;
    // The block of n rows is centred vertically.
    const int nTop = area.top() + (area.height() - n * nRow) / 2;
    layout.nRowHeight = nRow;
    layout.nUnit = u;
    for (int i = 0; i < n; ++i) {
        ZaiSpinRowRects r;
        const int y = nTop + i * nRow;
        int x = nLeft;
        // An unlabelled row gets an empty label, but x still moves 4 units, so the field columns
        // line up across rows.
        if (bLabels[static_cast<std::size_t>(i)])
            r.label = QRect(x, y, 4 * u, nRow);
        x += 4 * u;
        r.bigDown = QRect(x, y, u, nRow);
        x += u;
        r.down = QRect(x, y, u, nRow);
        x += u;
        r.field = QRect(x, y, nField, nRow);
        x += nField;
        r.up = QRect(x, y, u, nRow);
        x += u;
        r.bigUp = QRect(x, y, u, nRow);
        layout.rows.push_back(r);
    }
    return layout;
}

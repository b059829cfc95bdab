// CZaiNumLogic: typing, stepping, reading and showing the text of a number entry, apart from any window.
#include "interview/ui/ZaiNumLogic.h"

#include "interview/ui/ZaiTextEdit.h"
#include "platform/Locale.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

bool IsAsciiDigit(QChar ch)
{
    // Only '0' to '9'; QChar::isDigit would also take digits of other scripts.
    return ch.unicode() >= u'0' && ch.unicode() <= u'9';
}

int DigitCount(std::int64_t llValue)
{
    // The magnitude is taken in unsigned arithmetic so that the lowest int64 value negates without
    // overflow; 0 counts as one digit, and -12345 gives 5.
    std::uint64_t u
        = llValue < 0 ? 0 - static_cast<std::uint64_t>(llValue) : static_cast<std::uint64_t>(llValue);
    int n = 1;
    while (u >= 10) {
        u /= 10;
        ++n;
    }
    return n;
}

// Where the designator stands in a locale's short time format: before the hours or after them.
bool DesignatorFirst(const QString& strFormat)
{
    // 'A' or 'a' marks the designator. For "AP h:mm" the mark is at 0 and the hour at 3, giving
    // true; a format lacking either gives false.
    const qsizetype nMark = strFormat.indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive);
    const qsizetype nHour = strFormat.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    return nMark >= 0 && nHour >= 0 && nMark < nHour;
}

} // namespace

// The screen has one beep (ZaiBeep); these names stay for the number and pattern controls.
void ZaiNumBeep()
{
    ZaiBeep();
}

std::function<void()> ZaiSetNumBeep(std::function<void()> beep)
{
    // Hands the replacement on and returns the handler it displaced.
    return ZaiSetBeepHandler(std::move(beep));
}

ZaiNumLocale ZaiNumLocale::FromLcid(DWORD dwLcid)
{
    const QLocale locale = platform::locale::ToQLocale(dwLcid);
    ZaiNumLocale out;
    // An empty decimal point from the locale falls back to ".".
    out.strDecimal = locale.decimalPoint();
    if (out.strDecimal.isEmpty())
        out.strDecimal = QStringLiteral(".");
    for (int i = 0; i < 12; ++i)
        out.months[static_cast<std::size_t>(i)] = locale.monthName(i + 1, QLocale::ShortFormat);
    // Empty AM or PM texts keep the struct's defaults, so the designator is never blank unless the
    // setup sets it so.
    if (!locale.amText().isEmpty())
        out.strAM = locale.amText();
    if (!locale.pmText().isEmpty())
        out.strPM = locale.pmText();
    out.bDesignatorFirst = DesignatorFirst(locale.timeFormat(QLocale::ShortFormat));
    return out;
}

CZaiNumLogic::CZaiNumLogic(const ZaiNumSetup& setup)
    : m_setup(setup)
{
    // Flags above the low 24 bits are dropped, and an empty separator becomes ".", so the
    // separator tests below always have a character to compare.
    m_setup.dwFlags &= ZAI_NUM_FLAG_MASK;
    if (m_setup.locale.strDecimal.isEmpty())
        m_setup.locale.strDecimal = QStringLiteral(".");
}

ZaiNumTyped CZaiNumLogic::TypeChar(const ZaiNumState& in, QChar ch) const
{
    ZaiNumTyped out;
    out.state = in;
    const QString& strText = in.strText;
    const int nLength = static_cast<int>(strText.size());
    // The selection ends are ordered and clamped to the text, so a reversed or out-of-range
    // selection cannot index outside it.
    const int nStart = std::clamp(std::min(in.nSelStart, in.nSelEnd), 0, nLength);
    const int nEnd = std::clamp(std::max(in.nSelStart, in.nSelEnd), 0, nLength);
    const DWORD f = m_setup.dwFlags;
    const QString& strSep = m_setup.locale.strDecimal;
    // A refusal restores the incoming state and asks for a beep.
    auto refuse = [&]() {
        out.state = in;
        out.bBeep = true;
        return out;
    };
    // Puts s in place of the selection, unless the text would grow past its
    // limit or hold more decimals than the variable has.
    auto insert = [&](const QString& s) {
        // With nDecimals 2, typing '1' at the end of "3.14" gives "3.141", three digits after the
        // separator, and is refused; only digits are counted after the first separator.
        const QString strNew = strText.left(nStart) + s + strText.mid(nEnd);
        if (strNew.size() > TextLimit())
            return refuse();
        const qsizetype nSep = strNew.indexOf(strSep);
        if (nSep >= 0) {
            int nAfter = 0;
            for (qsizetype i = nSep + strSep.size(); i < strNew.size(); ++i)
                nAfter += strNew.at(i).isDigit() ? 1 : 0;
            if (nAfter > static_cast<int>(m_setup.nDecimals))
                return refuse();
        }
        // The caret lands just after the inserted text with the selection collapsed.
        const int nCaret = nStart + static_cast<int>(s.size());
        out.state = { strNew, nCaret, nCaret };
        return out;
    };

    const char16_t u = ch.unicode();
    // These step whatever the flags and leave the text alone.
    if (u == u'>' || u == u'<') {
        out.nStep = u == u'>' ? 1 : -1;
        return out;
    }
    if (u == u'+' || u == u'-') {
        // The step flag is tested first, so with both flags set '+' and '-' step.
        if (f & ZAI_NUM_PLUS_STEPS) {
            out.nStep = u == u'+' ? 1 : -1;
            return out;
        }
        if (!(f & ZAI_NUM_SIGN))
            return refuse();
        QString strNew = strText;
        const bool bNegative = strNew.startsWith(QLatin1Char('-'));
        // '+' only removes a minus: on an unsigned text it is refused, on "-5" it gives "5"; '-'
        // toggles, "5" to "-5" and back.
        if (u == u'+' && !bNegative)
            return refuse();
        if (bNegative)
            strNew.remove(0, 1);
        else
            strNew.prepend(QLatin1Char('-'));
        if (strNew.size() > TextLimit())
            return refuse();
        // The selection is ignored; the caret goes just after the sign, or to the start.
        const int nCaret = strNew.startsWith(QLatin1Char('-')) ? 1 : 0;
        out.state = { strNew, nCaret, nCaret };
        return out;
    }
    // Only the separator's first character is matched, but the whole separator is inserted.
    if (!strSep.isEmpty() && ch == strSep.at(0)) {
        if (!(f & ZAI_NUM_DECIMALS))
            return refuse();
        // The separator is looked for outside the selection, so typing over a selected separator
        // is allowed.
        if ((strText.left(nStart) + strText.mid(nEnd)).contains(strSep))
            return refuse();
        return insert(strSep);
    }
    // Backspace deletes the selection or the character before the caret; at the start with nothing
    // selected the text stays as it is without a beep.
    if (u == 8) {
        QString strNew = strText;
        int nCaret = nStart;
        if (nStart < nEnd) {
            strNew.remove(nStart, nEnd - nStart);
        } else if (nStart > 0) {
            strNew.remove(nStart - 1, 1);
            nCaret = nStart - 1;
        }
        out.state = { strNew, nCaret, nCaret };
        return out;
    }
    // Any non-ASCII character passes this test whatever the flags; every accepted character still
    // meets the length and decimal checks in insert.
    const bool bAccepted = IsAsciiDigit(ch) || u > 0x7F || (Is12Hour() && (ch.isLetter() || u == u' '))
        || (IsMonth() && ch.isLetter());
    if (!bAccepted)
        return refuse();
    return insert(QString(ch));
}

std::int64_t CZaiNumLogic::BigStep() const
{
    if (IsMonth() || Is12Hour())
        return 3;
    // A range of 0 to 100 gives 12; 0 to 10 gives 1, raised to 2.
    return std::max<std::int64_t>(2, (m_setup.llMax - m_setup.llMin) / 8);
}

ZaiNumStep CZaiNumLogic::Step(const QString& strText, int nDirection, bool bBig) const
{
    ZaiNumStep out;
    const int nDir = nDirection < 0 ? -1 : 1;
    const std::optional<std::int64_t> current = CurrentValue(strText);
    // From an empty entry the first step shows the limit it moves from.
    const std::int64_t llFrom = current ? *current : (nDir > 0 ? m_setup.llMin - 1 : m_setup.llMax + 1);
    // A value already at or past the limit in the step's direction beeps and leaves the text
    // empty.
    if ((nDir > 0 && llFrom >= m_setup.llMax) || (nDir < 0 && llFrom <= m_setup.llMin)) {
        out.bBeep = true;
        return out;
    }
    const std::int64_t llSize = bBig ? BigStep() : 1;
    // A value above the range still steps down: with max 10, "50" steps to 49, clamped to 10.
    const std::int64_t llNew = std::clamp(llFrom + nDir * llSize, m_setup.llMin, m_setup.llMax);
    out.strText = DisplayText(llNew);
    out.bHasValue = true;
    return out;
}

std::optional<std::int64_t> CZaiNumLogic::CurrentValue(const QString& strText) const
{
    const QString t = strText.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const bool bLetters = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); });
    // A month field holding only digits falls through to the number reading below.
    if (IsMonth() && bLetters) {
        const std::optional<int> month = ParseMonth(t);
        return month ? std::int64_t { *month } : m_setup.llMax + 1;
    }
    if (Is12Hour()) {
        // Every non-empty text of a 12-hour field goes through ParseHour12, so "9" without
        // designator reads as max + 1.
        const std::optional<int> hour = ParseHour12(t);
        return hour ? std::int64_t { *hour } : m_setup.llMax + 1;
    }
    // The whole part of the number: the steps move in whole units.
    bool bNegative = false;
    bool bDigits = false;
    std::int64_t llValue = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // Only a leading sign is taken; reading stops at the first non-digit, such as the
        // separator, so "12.7" gives 12.
        if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            bNegative = c == QLatin1Char('-');
            continue;
        }
        // digitValue also accepts decimal digits of other scripts.
        const int nDigit = c.digitValue();
        if (nDigit < 0)
            break;
        bDigits = true;
        // Once the value reaches a hundredth of the int64 maximum further digits are dropped,
        // keeping the multiplication from overflowing.
        if (llValue < std::numeric_limits<std::int64_t>::max() / 100)
            llValue = llValue * 10 + nDigit;
    }
    // A sign with no digits gives nothing.
    if (!bDigits)
        return std::nullopt;
    return bNegative ? -llValue : llValue;
}

QString CZaiNumLogic::ValueText(const QString& strText) const
{
    const QString t = strText.trimmed();
    if (t.isEmpty())
        return QString();
    // Two-digit fields pad 0 to 9 with one zero: 7 gives "07".
    auto number = [this](std::int64_t llValue) {
        if ((m_setup.dwFlags & ZAI_NUM_TWO_DIGITS) && llValue >= 0 && llValue < 10)
            return QStringLiteral("0") + QString::number(llValue);
        return QString::number(llValue);
    };
    const bool bLetters = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); });
    if ((IsMonth() && bLetters) || Is12Hour()) {
        // A month or 12-hour text becomes its number, e.g. "3 PM" gives "15"; an unmatched text
        // gives max + 1 in digits.
        const std::optional<std::int64_t> value = CurrentValue(t);
        return value ? number(*value) : QString();
    }
    if (m_setup.dwFlags & ZAI_NUM_TWO_DIGITS) {
        // Anything other than plain ASCII digits in a two-digit field is passed on unchanged.
        if (std::all_of(t.begin(), t.end(), IsAsciiDigit))
            return number(t.toLongLong());
        return t;
    }
    if (m_setup.nDecimals == 0)
        return t;
    const QString& strSep = m_setup.locale.strDecimal;
    QString out = t;
    qsizetype nSep = out.indexOf(strSep);
    if (nSep < 0) {
        nSep = out.size();
        out += strSep;
    }
    // With nDecimals 2, "3" becomes "3." then "3.00" and "3.5" becomes "3.50"; every character
    // after the separator counts, and a longer tail is not cut.
    const qsizetype nAfter = out.size() - nSep - strSep.size();
    if (nAfter < static_cast<qsizetype>(m_setup.nDecimals))
        out += QString(static_cast<qsizetype>(m_setup.nDecimals) - nAfter, QLatin1Char('0'));
    return out;
}

QString CZaiNumLogic::DisplayText(std::int64_t llValue) const
{
    if (IsMonth() && llValue >= 1 && llValue <= 12) {
        // A month whose locale name is empty falls through to the number.
        const QString& strName = m_setup.locale.months[static_cast<std::size_t>(llValue - 1)];
        if (!strName.isEmpty())
            return strName;
    }
    if (Is12Hour() && llValue >= 0 && llValue <= 24) {
        // 0 gives "12 AM", 12 "12 PM", 13 "1 PM", and 24 wraps to "12 AM"; with the designator
        // first, 9 shows as "AM 9".
        const bool bPM = llValue >= 12 && llValue < 24;
        std::int64_t llHour = llValue % 12;
        if (llHour == 0)
            llHour = 12;
        const QString& strMark = bPM ? m_setup.locale.strPM : m_setup.locale.strAM;
        const QString strHour = QString::number(llHour);
        return m_setup.locale.bDesignatorFirst ? strMark + QLatin1Char(' ') + strHour
                                               : strHour + QLatin1Char(' ') + strMark;
    }
    if ((m_setup.dwFlags & ZAI_NUM_TWO_DIGITS) && llValue >= 0 && llValue < 10)
        return QStringLiteral("0") + QString::number(llValue);
    return QString::number(llValue);
}

bool CZaiNumLogic::HasDigit(const QString& strText)
{
    // Digits of any script count.
    return std::any_of(strText.begin(), strText.end(), [](QChar c) { return c.isDigit(); });
}

std::optional<int> CZaiNumLogic::ParseHour12(const QString& strText) const
{
    // simplified collapses runs of blanks, so exactly one number and one designator must remain.
    const QStringList parts = strText.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const bool bFirst = m_setup.locale.bDesignatorFirst;
    const QString& strNumber = bFirst ? parts.at(1) : parts.at(0);
    const QString& strMark = bFirst ? parts.at(0) : parts.at(1);
    // The number must be one or two ASCII digits.
    if (strNumber.isEmpty() || strNumber.size() > 2
        || !std::all_of(strNumber.begin(), strNumber.end(), IsAsciiDigit))
        return std::nullopt;
    int nHour = strNumber.toInt();
    // Above 12 is no hour of a 12-hour clock, 24 included.
    if (nHour > 12)
        return std::nullopt;
    // Designators compare case-insensitively: "3 pm" gives 15, "12 PM" 12, "12 AM" 0; any other
    // mark gives nothing.
    if (strMark.compare(m_setup.locale.strPM, Qt::CaseInsensitive) == 0) {
        if (nHour < 12)
            nHour += 12;
    } else if (strMark.compare(m_setup.locale.strAM, Qt::CaseInsensitive) == 0) {
        if (nHour == 12)
            nHour = 0;
    } else {
        return std::nullopt;
    }
    return nHour;
}

std::optional<int> CZaiNumLogic::ParseMonth(const QString& strText) const
{
    const QString t = strText.trimmed();
    // Names are tried in order from January; the first match wins and empty names never match.
    for (int i = 0; i < 12; ++i) {
        const QString& strName = m_setup.locale.months[static_cast<std::size_t>(i)];
        if (!strName.isEmpty() && t.compare(strName, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return std::nullopt;
}

int CZaiNumLogic::TextLimit() const
{
    // Bounds beyond ten digits are "no bound": a LONG has ten.
    auto digits = [](std::int64_t ll) { return std::min(DigitCount(ll), 10); };
    // With min -500, max 1000, 2 decimals and ".": four digits, plus one for the sign, plus the
    // separator and two decimals, gives 8.
    int n = std::max(digits(m_setup.llMin), digits(m_setup.llMax));
    if (m_setup.llMin < 0)
        ++n;
    // At most nine decimals are counted, as elsewhere.
    if (m_setup.nDecimals > 0)
        n += static_cast<int>(m_setup.locale.strDecimal.size())
            + static_cast<int>(std::min<UINT>(m_setup.nDecimals, 9));
    if (IsMonth()) {
        // A month field takes at least its longest name.
        for (const QString& strName : m_setup.locale.months)
            n = std::max(n, static_cast<int>(strName.size()));
    }
    if (Is12Hour()) {
        const auto nMark = std::max(m_setup.locale.strAM.size(), m_setup.locale.strPM.size());
        // For 0 to 23 with "AM" and "PM" this gives 2 + 1 + 2 = 5, the length of "12 AM".
        n = std::max(n, 2) + 1 + static_cast<int>(nMark);
    }
    return n;
}

ZaiNumValue ZaiReadNumber(const QString& strValueText, UINT nDecimals, const QString& strDecimal)
{
    ZaiNumValue out;
    // llDiv is 10 to the decimals, at most nine of them.
    const UINT nDec = std::min<UINT>(nDecimals, 9);
    for (UINT i = 0; i < nDec; ++i)
        out.llDiv *= 10;
    QString t = strValueText.trimmed();
    bool bNegative = false;
    // One leading sign is taken off and remembered.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        bNegative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    // The text splits at the first separator into whole and fractional parts.
    const qsizetype nSep = strDecimal.isEmpty() ? -1 : t.indexOf(strDecimal);
    const QString strInt = nSep >= 0 ? t.left(nSep) : t;
    const QString strFrac = nSep >= 0 ? t.mid(nSep + strDecimal.size()) : QString();
    // Beyond this the value lies outside every LONG range whatever its decimals.
    constexpr std::int64_t kCap = std::int64_t { 1 } << 60;
    std::int64_t llInt = 0;
    bool bDigits = false;
    for (QChar c : strInt) {
        const int nDigit = c.digitValue();
        // Any non-digit in the whole part reads as empty, with llScaled 0.
        if (nDigit < 0)
            return ZaiNumValue { true, 0, out.llDiv };
        bDigits = true;
        // The whole part saturates at kCap instead of overflowing.
        llInt = llInt >= kCap / 10 ? kCap : llInt * 10 + nDigit;
    }
    std::int64_t llFrac = 0;
    UINT nTaken = 0;
    for (QChar c : strFrac) {
        const int nDigit = c.digitValue();
        if (nDigit < 0)
            return ZaiNumValue { true, 0, out.llDiv };
        bDigits = true;
        // Fraction digits past the decimals are dropped, not rounded: with 2 decimals "0.125"
        // keeps 12.
        if (nTaken < nDec) {
            llFrac = llFrac * 10 + nDigit;
            ++nTaken;
        }
    }
    // A short fraction is padded: with 2 decimals "3.5" gives 50, so the value is 350 over 100.
    for (; nTaken < nDec; ++nTaken)
        llFrac *= 10;
    // A text with only a sign or a separator stays empty.
    if (!bDigits)
        return out;
    out.bEmpty = false;
    // The scaled value saturates at kCap too, so a huge entry lies outside any LONG range.
    const std::int64_t llScaled = llInt >= kCap / out.llDiv ? kCap : llInt * out.llDiv + llFrac;
    out.llScaled = bNegative ? -llScaled : llScaled;
    return out;
}

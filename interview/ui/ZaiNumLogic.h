// CZaiNumLogic, the window-free rules of the number entry: typing, stepping, reading and showing its text
// (sign, decimals, month names, 12-hour times), and ZaiNumBeep, the one beep of the number and pattern
// entries.
#pragma once

#include "platform/Types.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// Flags of a number entry (the question's flag word, low 24 bits).
inline constexpr DWORD ZAI_NUM_PLUS_STEPS = 0x8; // '+' and '-' step instead of changing the sign
inline constexpr DWORD ZAI_NUM_EMPTY_ALLOWED = 0x400;
inline constexpr DWORD ZAI_NUM_TWO_DIGITS = 0x800; // "%02lu"
inline constexpr DWORD ZAI_NUM_DECIMALS = 0x1000; // the decimal separator may be typed
inline constexpr DWORD ZAI_NUM_SIGN = 0x2000; // '-' and '+' change the sign
inline constexpr DWORD ZAI_NUM_MONTH = 0x4000; // letters allowed, month names shown
inline constexpr DWORD ZAI_NUM_HOUR12 = 0x8000; // AM/PM designator shown
inline constexpr DWORD ZAI_NUM_FLAG_MASK = 0xFFFFFF;

// The beep of a refused key or a step past a limit (MessageBeep MB_ICONHAND).
// QApplication::beep unless a test installs a counter.
void ZaiNumBeep();
// Replaces the beep; an empty function restores the system's. Returns the
// previous one.
std::function<void()> ZaiSetNumBeep(std::function<void()> beep);

// What a number entry needs of the answer locale.
struct ZaiNumLocale
{
    QString strDecimal = QStringLiteral("."); // LOCALE_SDECIMAL
    std::array<QString, 12> months; // abbreviated month names
    QString strAM = QStringLiteral("AM");
    QString strPM = QStringLiteral("PM");
    bool bDesignatorFirst = false; // LOCALE_ITIMEMARKPOSN '1': "AM 9"

    static ZaiNumLocale FromLcid(DWORD dwLcid);
};

struct ZaiNumSetup
{
    DWORD dwFlags = 0;
    // The allowed range as the screen resolved it (64 bits: "maximum + 1" and
    // "minimum - 1" must not wrap).
    std::int64_t llMin = 0;
    std::int64_t llMax = 0;
    UINT nDecimals = 0; // the variable's decimals
    ZaiNumLocale locale;
};

// The text of the entry and its selection (the caret is at nSelEnd).
struct ZaiNumState
{
    QString strText;
    int nSelStart = 0;
    int nSelEnd = 0;
};

// What one typed character did.
struct ZaiNumTyped
{
    ZaiNumState state; // the entry afterwards
    bool bBeep = false;
    int nStep = 0; // +1 or -1: the character asks for a small step instead
};

// What a step leaves in the entry.
struct ZaiNumStep
{
    QString strText;
    bool bBeep = false; // at the limit: the entry is emptied
    bool bHasValue = false; // what 0x7C22 reports
};

class CZaiNumLogic
{
public:
    CZaiNumLogic() = default;
    explicit CZaiNumLogic(const ZaiNumSetup& setup);

    const ZaiNumSetup& Setup() const { return m_setup; }
    bool IsMonth() const { return (m_setup.dwFlags & ZAI_NUM_MONTH) != 0; }
    bool Is12Hour() const { return (m_setup.dwFlags & ZAI_NUM_HOUR12) != 0; }

    // OnChar: digits, Backspace (8) and non-ASCII characters go into the text;
    // the decimal separator once, only with decimals; more digits after it than
    // the decimals beep and leave the text as it was; '-' and '+' change the
    // sign (flag 0x2000) or step (flag 0x8); '>' and '<' step; letters and
    // blanks only in 12-hour fields, letters in month fields; anything else
    // beeps.
    ZaiNumTyped TypeChar(const ZaiNumState& state, QChar ch) const;

    // A step up (+1) or down (-1), small or big, from the entry's text.
    ZaiNumStep Step(const QString& strText, int nDirection, bool bBig) const;
    // The size of a big step: 3 for month and hour fields, else a eighth of the
    // range, at least 2.
    std::int64_t BigStep() const;

    // The value of the text as the entry reads it for stepping: a month name,
    // a 12-hour text, else the whole part of the number. Empty gives nothing; a
    // name or designator that does not match gives maximum + 1.
    std::optional<std::int64_t> CurrentValue(const QString& strText) const;

    // The text the check reads: empty stays empty; a month name gives its
    // number, a 12-hour text its hour 0-23 (or maximum + 1); two-digit fields
    // "%02lu"; with decimals the separator is added and zeros appended up to
    // exactly the decimals.
    QString ValueText(const QString& strText) const;

    // A value in the field's form: a month's name, "12 AM" ..., "%02lu", or the number.
    QString DisplayText(std::int64_t llValue) const;

    // Whether the text holds any digit (Next is enabled by it).
    static bool HasDigit(const QString& strText);

    // The hour 0-23 of a 12-hour text; an hour above 12 or a designator that
    // is neither AM nor PM gives nothing.
    std::optional<int> ParseHour12(const QString& strText) const;
    // The month 1-12 of an abbreviated name (any case); nothing when none matches.
    std::optional<int> ParseMonth(const QString& strText) const;

    // The longest text the entry takes: the widest bound with its sign and
    // decimals, a month name, or an hour with the longer designator and a blank.
    int TextLimit() const;

private:
    ZaiNumSetup m_setup;
};

// A value text read for the check, scaled by 10^decimals.
struct ZaiNumValue
{
    bool bEmpty = true; // no digit at all
    std::int64_t llScaled = 0; // with the separator removed
    std::int64_t llDiv = 1; // 10^decimals
};

// Reads a value text (CZaiNumLogic::ValueText): sign, digits and at most one
// separator. Digits past the decimals are dropped; a number too long for 64
// bits stays at the largest magnitude so that it falls out of any range.
ZaiNumValue ZaiReadNumber(const QString& strValueText, UINT nDecimals, const QString& strDecimal);

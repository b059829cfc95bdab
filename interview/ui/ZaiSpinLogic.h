// CZaiSpinLogic: the window-free rules of the date, time and span spin rows: part bounds from the clock,
// reading, showing and stepping a part's text, checking parts and the whole value, and the row layout.
#pragma once

#include "interview/ui/ZaiRangeMessage.h"
#include "platform/Types.h"

#include <QDateTime>
#include <QLocale>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class CVekVar;

// Part flags of a spin field (the spin record's part flags with the item's).
inline constexpr DWORD ZAI_SPIN_SIGN = 0x2000; // '-' and '+' change the sign
inline constexpr DWORD ZAI_SPIN_MONTH = 0x4000; // month names shown
inline constexpr DWORD ZAI_SPIN_TWO_DIGITS = 0x800; // "%02lu"
inline constexpr DWORD ZAI_SPIN_HOUR12 = 0x8000; // AM/PM designator shown
inline constexpr DWORD ZAI_SPIN_PLUS_STEPS = 0x8; // '+' and '-' step
inline constexpr DWORD ZAI_SPIN_MAY_BE_EMPTY = 0x400;

// Stored bounds that the screen resolves from the clock when an item is shown.
inline constexpr LONG ZAI_BOUND_YEAR = 0x7FFFFFFA; // a part: the current year; a date: today
inline constexpr LONG ZAI_BOUND_HOUR = 0x7FFFFFFB; // a part: the current hour; a time: now
inline constexpr LONG ZAI_BOUND_TODAY = 0x7FFFFFFC;
inline constexpr LONG ZAI_BOUND_NOW = 0x7FFFFFFD;
inline constexpr LONG ZAI_BOUND_ANY = 0x7FFFFFFF; // no upper limit (later parts)

// The clock the spin rows read "this year", "this hour", "today" and "now"
// from. An invalid time means the clock could not be read (bounds become -1).
QDateTime ZaiSpinNow();
// Replaces the clock (tests); an empty function restores the variables' clock
// (CVekVar::Now). Returns the previous one.
std::function<QDateTime()> ZaiSetSpinClock(std::function<QDateTime()> clock);

// How one field reads and shows its text.
struct ZaiSpinFormat
{
    DWORD dwFlags = 0;
    LONG lMin = 0;
    LONG lMax = 0;
    std::array<QString, 12> months; // abbreviated month names
    QString strAM = QStringLiteral("AM");
    QString strPM = QStringLiteral("PM");
    bool bDesignatorFirst = false; // "AM 9" rather than "9 AM"

    bool IsMonth() const { return (dwFlags & ZAI_SPIN_MONTH) != 0; }
    bool Is12Hour() const { return (dwFlags & ZAI_SPIN_HOUR12) != 0; }
    // Month names and designators of a locale.
    static ZaiSpinFormat FromLocale(DWORD dwFlags, LONG lMin, LONG lMax, const QLocale& locale);
};

// What a step leaves in the field.
struct ZaiSpinStep
{
    QString strText;
    bool bBeep = false; // stepped past a limit: the field is emptied
    bool bHasValue = false; // what 0x7C22 reports
};

// What a key typed into a 12-hour field leaves in it.
struct ZaiSpinTyped
{
    QString strText;
    int nCaret = 0;
    bool bBeep = false; // refused: the text stays as it was
};

// A part as the check reads it.
enum class ZaiPartStatus {
    Ok,
    Defaulted, // empty, may be empty: the default is stored
    Empty, // empty and required: picture 23063
    TooSmall, // picture 23062
    TooBig, // picture 23061
};
struct ZaiPartCheck
{
    ZaiPartStatus status = ZaiPartStatus::Ok;
    LONG lValue = 0;
};

// Where the pieces of one spin row go.
struct ZaiSpinRowRects
{
    QRect label; // empty when the part has no label
    QRect bigDown, down, field, up, bigUp;
};

struct ZaiSpinLayout
{
    int nRowHeight = 0;
    int nUnit = 0;
    std::vector<ZaiSpinRowRects> rows;
};

class CZaiSpinLogic
{
public:
    // A part's stored bound: 0x7FFFFFFA the current year and 0x7FFFFFFB the
    // current hour (-1 when the clock cannot be read); any other as stored.
    static LONG ResolvePartBound(LONG lStored, const QDateTime& now);
    // A part variable's limits for its field. The special limits of the
    // variable (0x7FFFFFFE lowest = 0, later parts without an upper limit)
    // follow the variable's own rules; the clock ones the screen's.
    static LONG PartMin(const CVekVar& part, const QDateTime& now);
    static LONG PartMax(const CVekVar& part, const QDateTime& now);

    // The range the whole date, time or span is held against: the question
    // variable's, with 0x7FFFFFFC/0x7FFFFFFA as today for dates (a day number,
    // day 0 = 12/30/1899) and 0x7FFFFFFD/0x7FFFFFFB as now for times (seconds
    // since midnight); 0x7FFFFFFE and 0x7FFFFFFF are no bound.
    static ZaiRange WholeRange(const CVekVar& var, const QDateTime& now);
    // 0 inside, else the range-message picture (23062 below, 23061 above).
    static UINT CheckWhole(LONG lValue, const ZaiRange& range);

    // The number a field's text stands for; empty text gives false. A month
    // name or 12-hour text that does not read, or any other text that is not
    // a number, gives maximum + 1 (out of range).
    static bool Read(const QString& strText, const ZaiSpinFormat& fmt, LONG* plValue);
    // A value as the field shows it: month name, 12-hour text, "%02lu", or digits.
    static QString Show(LONG lValue, const ZaiSpinFormat& fmt);
    // 12-hour text to 0-23: PM adds 12 below 12, AM turns 12 into 0; no
    // designator or an hour above 12 gives maximum + 1, an hour 0 minimum - 1
    // (the clock's hours run from 1 to 12).
    static LONG Parse12Hour(const QString& strText, const ZaiSpinFormat& fmt);
    // One step from the text: an empty field shows the minimum (up) or the
    // maximum (down), whether the step is big or small; big steps are 3 for
    // months and 12-hour fields, else an eighth of the range, at least 2; at
    // the limit the field beeps and empties.
    static ZaiSpinStep Step(const QString& strText, int nDirection, bool bBig, const ZaiSpinFormat& fmt);
    // A key typed into a 12-hour field (digits, Backspace (8), letters and
    // blanks): the field holds the hour's one or two digits and, once it holds
    // any, the designator beside them, AM until a letter picks the other one
    // (a letter found in one designator only; letters both have leave it).
    // bReplace: a digit or Backspace replaces the whole text (it was all
    // selected, or the screen put it there); a letter still keeps the hour.
    static ZaiSpinTyped Type12Hour(const QString& strText, bool bReplace, QChar ch, const ZaiSpinFormat& fmt);
    // The range a 12-hour field's message names: 1 to 12 for a whole day,
    // else its limits as the field shows them.
    static ZaiRange PartRange(const ZaiSpinFormat& fmt);

    // Whether a typed character may go into the field (digits, Backspace and
    // non-ASCII always; letters and blanks in month and 12-hour fields).
    static bool AcceptsChar(QChar ch, const ZaiSpinFormat& fmt);
    // What 0x7C22 reports for a text: some digit, or a month name.
    static bool HasValue(const QString& strText, const ZaiSpinFormat& fmt);
    // The characters a field takes, as the number entry counts them: the digits
    // of its wider limit (at most ten, a LONG's), a sign when the minimum is
    // negative, the longest month name, or the number with a blank and the
    // longer designator for 12-hour fields.
    static int TextLimit(const ZaiSpinFormat& fmt);

    // A part on Next: read and held against its limits; an empty part is
    // refused unless it may be empty, when lDefault stands in.
    static ZaiPartCheck CheckPart(
        const QString& strText, const ZaiSpinFormat& fmt, bool bMayBeEmpty, LONG lDefault);

    // n rows in the response area. h0 is the keypad font height; nTextWidth
    // the widest text a field shows (0: none measured). bLabels[i]: part i has
    // a label.
    static ZaiSpinLayout Layout(const QRect& area, int h0, const std::vector<bool>& bLabels, int nTextWidth);
};

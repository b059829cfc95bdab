// CZaiRangeMessage: the text of the question screen's range message, and FillAnswerText for answer texts.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <array>
#include <functional>

// How a range's bounds are shown.
enum class ZaiRangeKind {
    Number, // signed, scaled by 10^decimals
    Date, // day numbers, day 0 = 12/30/1899
    Time, // seconds since midnight
    Span, // counts, followed by the unit word
};

// A stored bound meaning "no bound".
inline constexpr LONG ZAI_NO_BOUND = 0x7FFFFFFE;

// Range-message pictures.
inline constexpr UINT ZAI_RANGE_TOO_BIG = 23061;
inline constexpr UINT ZAI_RANGE_TOO_SMALL = 23062;
inline constexpr UINT ZAI_RANGE_EMPTY = 23063;

struct ZaiRange
{
    ZaiRangeKind kind = ZaiRangeKind::Number;
    LONG lMin = ZAI_NO_BOUND;
    LONG lMax = ZAI_NO_BOUND;
    UINT nDecimals = 0; // numbers and spans
    DWORD dwFormat = 0; // spans: the unit is bits 20-23
    // The bounds as the field that was refused shows them (an hour on a
    // 12-hour clock); empty: from lMin and lMax.
    QString strMinText;
    QString strMaxText;
};

struct ZaiRangeLocale
{
    DWORD lcid = 1033; // date and time formats
    QString strDecimal = QStringLiteral("."); // the locale's decimal separator
    std::array<QString, 7> unitWords; // span units; the last for every unit above 5
};

class CZaiRangeMessage
{
public:
    // The check's own message, or when empty the default for a value above the
    // maximum (picture 23061) or below the minimum (any other picture).
    static QString ChooseText(
        const QString& strMessage, UINT nPicture, const QString& strTooBig, const QString& strTooSmall);

    // With bInsert, "{0}" becomes the minimum and "{1}" the maximum (in RTF the
    // braces stand escaped, "\{0\}", and are replaced with their backslashes);
    // a span's maximum is followed by a blank and the unit word.
    static QString Format(
        const QString& strText, const ZaiRange& range, const ZaiRangeLocale& locale, bool bInsert);

    // One bound as the message shows it. bUpper picks the stand-in for a missing
    // date or time bound (12/31/9999, 23:59:59; else 12/30/1899, 0:00:00); a
    // missing number or span bound shows empty.
    static QString BoundText(LONG lValue, bool bUpper, const ZaiRange& range, const ZaiRangeLocale& locale);

    // A scaled signed number: -5 with 0 decimals "-5"; 9999 with 2 "99.99".
    static QString NumberText(LONG lValue, UINT nDecimals, const QString& strDecimal);

    // The unit word of a span format (bits 20-23; above 5 the seventh).
    static QString UnitWord(DWORD dwFormat, const ZaiRangeLocale& locale);
};

// Replaces each "&[n]" in an answer text by the current value text of item n
// (valueText(n)); an "&[" without a closing "]", or whose inside is not a
// number, stays as it stands.
QString FillAnswerText(const QString& strText, const std::function<QString(int)>& valueText);

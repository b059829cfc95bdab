// CZaiKeypad: where the number keypad's keys, Clear key, prompt and entry go in the response area, and what
// each key is labelled and whether it is enabled.
#pragma once

#include "platform/Types.h"

#include <QChar>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

struct ZaiKeypadLayout
{
    int u = 0; // key unit: area width / 11
    int d = 0; // row pitch: area height / 8 (or / 9)
    std::array<QRect, 12> keys; // in the order of CZaiKeypad::kKeys
    QRect clear;
    QRect prompt; // empty without a prompt
    QRect entry;
};

class CZaiKeypad
{
public:
    // Four rows of three: "1" to "9", then "-", "0", ".".
    static constexpr const char* kKeys = "123456789-0.";
    static constexpr int kKeyCount = 12;
    // Keys smaller than this make the entry's font shrink to fit "9999999".
    static constexpr int kSmallKeyWidth = 55;
    static constexpr int kSmallKeyHeight = 65;

    // u = width / 11, d = height / 8, or height / 9 when there is a prompt and
    // half the height is less than the keypad font's height. Columns start at
    // left + u/2, 2u apart, keys u wide and d high; rows start d/2 below the
    // top, 2d apart. Prompt, entry (3u wide) and Clear stand in a column to
    // the right of the keys: the prompt on the first key row, the entry on
    // the next free one, Clear on the last.
    static ZaiKeypadLayout Layout(const QRect& area, bool bPrompt, int nKeypadFontHeight);

    // Digits "&1"; "-" is "+/&-"; "." is "&" and the decimal separator;
    // without hot keys in keyboard-locked mode.
    static QString Label(QChar key, const QString& strDecimal, bool bKeyboardLocked);
    // "." only with decimals (flag 0x1000); "-" only when the minimum is negative.
    static bool KeyEnabled(QChar key, DWORD dwFlags, std::int64_t llMin);
    // The character a key types: the separator for ".".
    static QChar KeyChar(QChar key, const QString& strDecimal);
    static bool IsSmallKey(const QRect& key)
    {
        return key.width() < kSmallKeyWidth || key.height() < kSmallKeyHeight;
    }
};

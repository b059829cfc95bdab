// CZaiKeyboardLayout, the arithmetic of a text answer's area: field lines and size, key sizes, the on-screen
// keys with their labels, the side keys and the language bar's place.
#pragma once

#include "platform/Types.h"

#include <QRect>
#include <QString>

#include <array>
#include <vector>

// The text-input settings of the control file (global field 66).
inline constexpr int ZAI_KEYBOARD_BUTTONS = 0; // the on-screen keyboard
inline constexpr int ZAI_KEYBOARD_PHYSICAL = 1;
inline constexpr int ZAI_KEYBOARD_TOUCH = 2; // the system touch keyboard

// What the layout is made from. Sizes in pixels.
struct ZaiKeyboardInput
{
    QRect rcArea; // the response area
    UINT nDisplayChars = 0; // the record's approximate characters on screen
    int nWidthX = 0; // width of "x" in the answer font
    int nWidthW = 0; // width of "W"
    int nKeypadFontHeight = 0;
    int nLineHeight = 0; // one line of the field, its frame included
    int nDpiY = 96; // LOGPIXELSY
    int nSetting = ZAI_KEYBOARD_BUTTONS;
    bool bKeyboardLocked = false;
    bool bHasAudio = false; // the question's audio is not "No Audio"
    DWORD dwItemFlags = 0; // 0x4000: a keyboard is at hand
    QString strLetters; // first key-label text
    QString strSigns; // second key-label text
};

// One on-screen key.
struct ZaiKeyCell
{
    QRect rect;
    QChar ch; // what it types; a blank hides the key
    bool bVisible = false;
};

enum class ZaiSideKey { Clear, Backspace, OpenKeyboard, Shift, Space };

struct ZaiSideCell
{
    ZaiSideKey key = ZaiSideKey::Clear;
    QRect rect;
    bool bVisible = true;
};

class CZaiKeyboardLayout
{
public:
    static constexpr int kRows = 4;
    static constexpr int kColumns = 7;
    static constexpr int kKeys = kRows * kColumns;
    static constexpr int kMaxLines = 3;

    explicit CZaiKeyboardLayout(const ZaiKeyboardInput& in);

    // Lines of the field: characters x width of "x" / area width + 1, at most 3.
    int Lines() const { return m_nLines; }
    // Key height k and key unit u (area width / 13). A key height below a
    // quarter inch becomes a quarter inch and the field's font is shrunk.
    int KeyHeight() const { return m_nKeyHeight; }
    int KeyUnit() const { return m_nUnit; }
    bool ShrinkFieldFont() const { return m_bShrinkFont; }

    // Whether the on-screen keyboard is built: always with setting 0; with 1
    // and 2 only in keyboard-locked mode when the question has audio and its
    // flag 0x4000 is clear.
    bool HasKeyboard() const { return m_bKeyboard; }
    // Whether the field sits at the top for the system touch keyboard.
    bool UsesTouchKeyboard() const { return m_in.nSetting == ZAI_KEYBOARD_TOUCH; }

    // The 28 keys, labelled from the first text, or from the second after
    // Shift. Empty without a keyboard.
    std::vector<ZaiKeyCell> Keys(bool bShifted) const;
    // The side keys: Clear, Backspace, then the open-keyboard key (setting 2)
    // or, with the keyboard, Shift (hidden when the second text is empty) and
    // Space.
    std::vector<ZaiSideCell> SideKeys() const;
    // The field: six key heights down, or at the top of the area left of the
    // side keys with the touch keyboard. One line is (characters x width of
    // "W") wide, at most the room.
    QRect FieldRect() const;

    // The language bar above the field, or beside it (small buttons) when the
    // field is lower than the menu bar + 4.
    struct BarPlace
    {
        QRect rect;
        bool bSmall = false;
    };
    static BarPlace LangBarPlace(const QRect& rcField, QSize barSize, QSize smallBarSize, int nMenuHeight);

    // The label a key takes from a text: its character, blank when the text
    // is shorter.
    static QChar LabelAt(const QString& strText, int nKey);

private:
    ZaiKeyboardInput m_in;
    int m_nLines = 1;
    int m_nKeyHeight = 0;
    int m_nUnit = 0;
    bool m_bShrinkFont = false;
    bool m_bKeyboard = false;
};

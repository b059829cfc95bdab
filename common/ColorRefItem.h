// CColorRefItem, one entry of a colour table (item number, foreground, background) as control files store it.
#pragma once

#include "platform/Types.h"

#include <QString>

class CBlock;

// A colour as the files store it: 0x00BBGGRR.
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c);
}
constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>(c >> 8);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>(c >> 16);
}

// One colour-table entry. The screens use item 0 for the background and the
// prompts, 4 for entry fields, 8-10 for answer controls (normal, selected,
// disabled); 8 and 9 also colour the progress bar.
//
// Stored form (ParseProps / PackProps), one value field each:
//   UINT  item number  0xB204
//   DWORD foreground   0xB206
//   DWORD background   0xB206
class CColorRefItem
{
public:
    // The system colours the defaults are made of.
    enum SystemColor {
        COLOR_SCROLLBAR = 0,
        COLOR_WINDOW = 5,
        COLOR_WINDOWTEXT = 8,
        COLOR_HIGHLIGHT = 13,
        COLOR_BTNFACE = 15,
        COLOR_BTNSHADOW = 16,
        COLOR_BTNTEXT = 18,
    };
    // The colour of a system colour index. Files carry the colours these give,
    // so they are the fixed standard scheme rather than the desktop theme of
    // whichever machine builds the file; unknown indexes give black.
    static COLORREF GetSysColor(int nIndex);

    // Item 0, window text on button face.
    CColorRefItem();
    // The system defaults of the item number.
    explicit CColorRefItem(DWORD dwItem);
    CColorRefItem(DWORD dwItem, COLORREF crForeground, COLORREF crBackground);
    CColorRefItem(const CColorRefItem&) = default;
    CColorRefItem& operator=(const CColorRefItem&) = default;

    // Reads the stored form at the block's position. When a field is missing
    // the position and this item are left as they were and false returned.
    bool ParseProps(CBlock* pBlock);
    void PackProps(CBlock* pBlock) const;

    // "{\colortbl;\red..\green..\blue..;\red..\green..\blue..;}": the background
    // is colour 1 and the foreground colour 2, so a text can say "\cb1\cf2".
    QString FormatAsRTF() const;

    bool Equals(const CColorRefItem& other) const;
    // Both colours back to the system defaults of the item number.
    void RestoreToSystemDefault();

    DWORD m_dwItem = 0;
    COLORREF m_crForeground = 0;
    COLORREF m_crBackground = 0;
};

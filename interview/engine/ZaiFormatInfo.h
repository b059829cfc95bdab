// CZaiFormatInfo, the display format in force during an interview, and CZaiFormatStack, the formats saved
// before it.
#pragma once

#include "common/ColorRefItem.h"
#include "platform/Types.h"

#include <deque>
#include <memory>
#include <vector>

// The fields of a display-format item of the control file (kind 7) that a
// format takes, in stored order. The control-file record hands these over.
struct FormatItemFields
{
    int nLayout = 0; // first format word
    int nSizes = 0; // second format word: the item sets the two sizes
    int nColors = 0; // third format word: the item sets the colours
    UINT nQuestionArea = 0; // percentage of the question area
    UINT nButtonWidth = 0; // button width as a percentage of the button height
    DWORD dwFlags = 0;
    std::vector<CColorRefItem> colors;
    int nLast = 0; // last word: a background texture is in use
};

// The look of the question screen from one display-format item on. The
// interview keeps the current one and saves a copy on the stack each time a
// format item changes it, so that going back restores the one before.
class CZaiFormatInfo
{
public:
    // Copies the colour items, numbering them 0 to n-1.
    explicit CZaiFormatInfo(
        UINT nQuestionArea = 0, UINT nButtonWidth = 0, const std::vector<CColorRefItem>& colors = {});
    CZaiFormatInfo(const CZaiFormatInfo&) = default;
    // Copies every word and the colours. Storage of the colour table is kept
    // when the counts agree, as they do within one interview, so a screen
    // holding on to the entries sees the new colours.
    CZaiFormatInfo& operator=(const CZaiFormatInfo&) = default;

    // Takes the layout value; the two sizes when the item sets sizes; each
    // colour's number, foreground and background when it sets colours; then
    // the item's last word. Colours beyond this format's table are ignored.
    void ApplyFormatItem(const FormatItemFields& item);

    int m_nLayout = 0;
    // Cleared on construction; the interview marks on a saved copy which parts
    // the next format item changes, and the item's last word lands in the third.
    int m_nChangesSizes = 0;
    int m_nChangesColors = 0;
    int m_nTexture = 0;
    // Item positions, -1 for none: where the copy was saved, and the position
    // not yet taken by the current format.
    int m_nPosition = -1;
    int m_nPendingPosition = -1;
    UINT m_nQuestionArea = 0;
    UINT m_nButtonWidth = 0;
    std::vector<CColorRefItem> m_colors;
};

// The saved formats, most recent at the head. The stack owns its entries.
class CZaiFormatStack
{
public:
    CZaiFormatStack() = default;
    CZaiFormatStack(const CZaiFormatStack&) = delete;
    CZaiFormatStack& operator=(const CZaiFormatStack&) = delete;

    bool IsEmpty() const { return m_list.empty(); }
    int GetCount() const { return static_cast<int>(m_list.size()); }

    // Saves a copy of `info` as the new head.
    void AddHead(const CZaiFormatInfo& info);
    // Takes the head off the stack; null when the stack is empty.
    std::unique_ptr<CZaiFormatInfo> RemoveHead();
    // The head, or null when the stack is empty.
    CZaiFormatInfo* GetHead();
    const CZaiFormatInfo* GetHead() const;
    // Entry nIndex counted from the head (0), or null past the ends.
    CZaiFormatInfo* GetAt(int nIndex);
    const CZaiFormatInfo* GetAt(int nIndex) const;
    void RemoveAll() { m_list.clear(); }

private:
    std::deque<std::unique_ptr<CZaiFormatInfo>> m_list;
};

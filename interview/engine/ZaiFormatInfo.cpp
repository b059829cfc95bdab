// CZaiFormatInfo and CZaiFormatStack.
#include "interview/engine/ZaiFormatInfo.h"

#include <algorithm>

CZaiFormatInfo::CZaiFormatInfo(
    UINT nQuestionArea, UINT nButtonWidth, const std::vector<CColorRefItem>& colors)
    : m_nQuestionArea(nQuestionArea)
    , m_nButtonWidth(nButtonWidth)
    , m_colors(colors)
{
    // Each copied colour takes its position as its number, so entry i carries i until a format
    // item overwrites it.
    for (std::size_t i = 0; i < m_colors.size(); ++i)
        m_colors[i].m_dwItem = static_cast<DWORD>(i);
}

void CZaiFormatInfo::ApplyFormatItem(const FormatItemFields& item)
{
    m_nLayout = item.nLayout;
    if (item.nSizes) {
        m_nQuestionArea = item.nQuestionArea;
        m_nButtonWidth = item.nButtonWidth;
    }
    if (item.nColors) {
        // The count comes from the control file; the screen's table does not
        // grow with it.
        const std::size_t n = std::min(m_colors.size(), item.colors.size());
        // Copies only up to the shorter table: with 8 entries here and 10 in the item, 8 are
        // copied; with 5 in the item, entries 5 to 7 keep their old values.
        for (std::size_t i = 0; i < n; ++i) {
            m_colors[i].m_dwItem = item.colors[i].m_dwItem;
            m_colors[i].m_crForeground = item.colors[i].m_crForeground;
            m_colors[i].m_crBackground = item.colors[i].m_crBackground;
        }
    }
    // Unlike the sizes and colours, the texture word is taken from every item.
    m_nTexture = item.nLast;
}

void CZaiFormatStack::AddHead(const CZaiFormatInfo& info)
{
    // The stack holds its own copy, so later changes to the current format leave the saved one as
    // it was.
    m_list.push_front(std::make_unique<CZaiFormatInfo>(info));
}

std::unique_ptr<CZaiFormatInfo> CZaiFormatStack::RemoveHead()
{
    if (m_list.empty())
        return nullptr;
    // Moved out before pop_front, which would otherwise destroy the entry; the caller becomes its
    // owner.
    std::unique_ptr<CZaiFormatInfo> pHead = std::move(m_list.front());
    m_list.pop_front();
    return pHead;
}

CZaiFormatInfo* CZaiFormatStack::GetHead()
{
    return m_list.empty() ? nullptr : m_list.front().get();
}

const CZaiFormatInfo* CZaiFormatStack::GetHead() const
{
    return m_list.empty() ? nullptr : m_list.front().get();
}

CZaiFormatInfo* CZaiFormatStack::GetAt(int nIndex)
{
    // Deque indexing does not check bounds, so out-of-range indexes return null here instead.
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    return m_list[static_cast<std::size_t>(nIndex)].get();
}

const CZaiFormatInfo* CZaiFormatStack::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    return m_list[static_cast<std::size_t>(nIndex)].get();
}

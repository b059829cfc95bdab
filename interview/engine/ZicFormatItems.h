// CZicFormatItems, the display-format record (item kind 7) of an interview control file.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/engine/ZicItems.h"

#include <array>
#include <vector>

// Format flag: the engine passes the item over.
inline constexpr DWORD ZIC_FORMAT_IGNORED = 0x400;

// Display-format record, version 1. Fields in stored order:
//   INT, INT, INT (format words)   UINT, UINT (layout words)   DWORD flags
//   UINT colour count, that many CColorRefItem   INT (the last word)
class CZicFormatItems : public CZicItems
{
public:
    static constexpr WORD VERSION = 1;

    CZicFormatItems();
    bool MoveData(CBlock* pBlock) override;

    std::array<int, 3> m_nFormats {};
    std::array<UINT, 2> m_nLayouts {};
    DWORD m_dwFlags = 0;
    std::vector<CColorRefItem> m_Colors;
    int m_nLast = 0;
};

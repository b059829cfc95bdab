// CZicFormatItems: the display-format record with its colour list.
#include "interview/engine/ZicFormatItems.h"

#include "common/Block.h"
#include "interview/engine/ZicDoc.h"

namespace {

// A colour entry stores three numbers.
constexpr DWORD kMinColor = 3 * zic::MIN_NUMBER;

} // namespace

// The base constructor sets the item kind to format (7) and the version to 1, so a new record
// writes its lead word with both.
CZicFormatItems::CZicFormatItems()
    : CZicItems(ZIC_KIND_FORMAT, VERSION)
{
}

// The colour count goes out from the vector's size when storing; when reading it is read first and
// then decides how many colour entries are parsed.
bool CZicFormatItems::MoveData(CBlock* pBlock)
{
    CBlock& block = *pBlock;
    for (int& nFormat : m_nFormats) {
        if (!block.MoveInt(nFormat))
            return false;
    }
    for (UINT& nLayout : m_nLayouts) {
        if (!block.MoveUint(nLayout))
            return false;
    }
    UINT nCount = static_cast<UINT>(m_Colors.size());
    if (!block.MoveDword(m_dwFlags) || !block.MoveUint(nCount))
        return false;
    if (block.IsStoring()) {
        for (const CColorRefItem& color : m_Colors)
            color.PackProps(pBlock);
    } else {
        // Each colour entry needs at least three numbers, so a count the remaining bytes cannot
        // hold fails before the vector is sized by it.
        if (!zic::CountFits(pBlock, nCount, kMinColor))
            return false;
        m_Colors.assign(nCount, CColorRefItem());
        for (CColorRefItem& color : m_Colors) {
            if (!color.ParseProps(pBlock))
                return false;
        }
    }
    // The last word follows the colour list in both directions.
    return block.MoveInt(m_nLast);
}

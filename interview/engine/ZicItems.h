// CZicItems, the base of every item record of an interview control file, and the helpers the records share.
#pragma once

#include "common/BlockItems.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>

class CBlock;

// Makes the empty record of an item kind (question 1, information 2, skip 3,
// edit 4, format 7, automatic 9, report 11), ready for ParseData; null for a
// kind without a record. Also declared by the control document.
std::unique_ptr<CBlockItems> CreateZicItems(UINT nKind);

// An item record: one 0xB107 block of a control file, led by the lead word
// kind << 16 | version. The kind half is written as the item kind; readers do
// not test it (files from other writers may carry anything there), and a record
// read and written again keeps the kind half it was read with.
class CZicItems : public CBlockItems
{
public:
    // The item kind this record class stands for (the row type of its item).
    UINT GetItemKind() const { return m_nItemKind; }

    // Records compare by their kind; each record class adds its fields.
    bool operator==(const CZicItems& other) const { return m_nItemKind == other.m_nItemKind; }

protected:
    CZicItems(UINT nItemKind, WORD wVersion)
        : m_nItemKind(nItemKind)
    {
        SetKind(static_cast<WORD>(nItemKind));
        SetVersion(wVersion);
    }
    CZicItems(const CZicItems&) = default;
    CZicItems& operator=(const CZicItems&) = default;

private:
    UINT m_nItemKind;
};

namespace zic {

// The records' name for CBlockItems::CountFits.
inline bool CountFits(const CBlock* pBlock, std::uint64_t nCount, DWORD dwMinBytes)
{
    return CBlockItems::CountFits(pBlock, nCount, dwMinBytes);
}

// Stored sizes of the smallest fields, for CountFits.
inline constexpr DWORD MIN_NUMBER = 8; // lead + 4 bytes
inline constexpr DWORD MIN_STRING = 4; // lead of the empty string
inline constexpr DWORD MIN_CHAR = 5; // lead + 1 byte

} // namespace zic

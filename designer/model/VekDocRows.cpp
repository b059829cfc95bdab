// CVekDocRows: keeping the nesting bits of tables and edit checks right through row edits.
#include "designer/model/VekDocRows.h"

#include "common/BlockArray.h"

#include <algorithm>

namespace {

// The two nesting bits that inserts and removes carry through.
constexpr DWORD kRangeFlags[] = { ROW_IN_TABLE, ROW_IN_EDIT };

// The nesting bit a range row gives the rows it covers, 0 for other kinds.
DWORD RangeFlagOf(UINT nType)
{
    return nType == ITEM_TABLE ? ROW_IN_TABLE : nType == ITEM_EDIT ? ROW_IN_EDIT : 0;
}

} // namespace

CBlockEntry* CVekDocRows::Entry(UINT nRow) const
{
    // Rows at or past the count, or past the array, give null, so the readers return 0 for them.
    if (nRow >= m_nRowCount || nRow >= static_cast<UINT>(m_rows.GetSize()))
        return nullptr;
    return m_rows.GetAt(static_cast<int>(nRow));
}

DWORD CVekDocRows::GetFlags(UINT nRow) const
{
    const CBlockEntry* pEntry = Entry(nRow);
    return pEntry ? pEntry->m_dwAttributeC : 0;
}

UINT CVekDocRows::GetType(UINT nRow) const
{
    const CBlockEntry* pEntry = Entry(nRow);
    return pEntry ? pEntry->m_nType : 0;
}

DWORD CVekDocRows::GetRange(UINT nRow) const
{
    // The range is the low 28 flag bits, and it counts only for table and edit-check rows.
    return RangeFlagOf(GetType(nRow)) != 0 ? GetFlags(nRow) & ROW_RANGE_MASK : 0;
}

UINT CVekDocRows::LastFlaggedIndex(UINT nStart, DWORD dwFlag) const
{
    UINT nLast = nStart;
    // The run stops before the end row, so the result is at most the row before it.
    while (nLast + 1 < EndRow() && (GetFlags(nLast + 1) & dwFlag) != 0)
        ++nLast;
    return nLast;
}

// The bounds are 64-bit so that a row plus its range cannot wrap. With 10 rows (end row 9), rows 5
// to 20 become 5 to 8.
void CVekDocRows::SetFlag(ULONGLONG nFirst, ULONGLONG nLast, DWORD dwFlag, bool bOn)
{
    // The end row is never part of a range.
    if (m_nRowCount < 2)
        return;
    nLast = std::min<ULONGLONG>(nLast, EndRow() - 1);
    for (ULONGLONG n = nFirst; n <= nLast; ++n) {
        if (CBlockEntry* pEntry = Entry(static_cast<UINT>(n))) {
            if (bOn)
                pEntry->m_dwAttributeC |= dwFlag;
            else
                pEntry->m_dwAttributeC &= ~dwFlag;
        }
    }
}

// Example: a table at row 2 with range 3 flags rows 3 to 5. Inserting at 4, the new entry takes
// the flag and row 5 loses it, so after the shift rows 3 to 5 are flagged and the old row 5, now
// 6, is not.
void CVekDocRows::BeforeInsert(UINT nRow, CBlockEntry* pEntry)
{
    for (const DWORD dwFlag : kRangeFlags) {
        if (nRow < EndRow() && (GetFlags(nRow) & dwFlag) != 0) {
            pEntry->m_dwAttributeC |= dwFlag;
            const UINT nLast = LastFlaggedIndex(nRow, dwFlag);
            SetFlag(nLast, nLast, dwFlag, false);
        } else {
            pEntry->m_dwAttributeC &= ~dwFlag;
        }
    }
}

void CVekDocRows::AfterInsert(UINT nRow)
{
    const DWORD dwFlag = RangeFlagOf(GetType(nRow));
    const DWORD dwRange = GetRange(nRow);
    if (dwFlag != 0 && dwRange > 0)
        SetFlag(ULONGLONG { nRow } + 1, ULONGLONG { nRow } + dwRange, dwFlag, true);
}

// Example: removing row 4 from a table flagging rows 3 to 5 flags row 6 first, so 3 to 5 stay
// flagged after the shift. The removed row's own range, if any, is cleared.
void CVekDocRows::BeforeRemove(UINT nRow)
{
    if (nRow >= EndRow())
        return;
    for (const DWORD dwFlag : kRangeFlags) {
        if ((GetFlags(nRow) & dwFlag) == 0)
            continue;
        const UINT nLast = LastFlaggedIndex(nRow, dwFlag);
        if (nLast + 1 < EndRow())
            SetFlag(nLast + 1, nLast + 1, dwFlag, true);
    }
    const DWORD dwFlag = RangeFlagOf(GetType(nRow));
    const DWORD dwRange = GetRange(nRow);
    if (dwFlag != 0 && dwRange > 0)
        SetFlag(ULONGLONG { nRow } + 1, ULONGLONG { nRow } + dwRange, dwFlag, false);
}

// Replaces the range in the low bits and keeps the top-nibble flags. Example at row 10: changing
// the range from 5 to 2 sets rows 11 to 12 and clears rows 13 to 15.
void CVekDocRows::SetDataWord(UINT nRow, DWORD dwData, DWORD dwFlag)
{
    CBlockEntry* pEntry = Entry(nRow);
    if (!pEntry || nRow >= EndRow())
        return;
    const DWORD dwOld = pEntry->m_dwAttributeC & ROW_RANGE_MASK;
    DWORD dwNew = dwData & ROW_RANGE_MASK;
    if (dwData == DATA_TO_NEXT_MARKER) {
        dwNew = 0;
        // The count covers the rows up to the next marker or the end row, neither included.
        for (UINT n = nRow + 1; n < EndRow() && GetType(n) != ITEM_MARKER; ++n)
            ++dwNew;
    }
    pEntry->m_dwAttributeC = (pEntry->m_dwAttributeC & ROW_FLAG_MASK) | dwNew;
    const ULONGLONG nFirst = ULONGLONG { nRow } + 1;
    if (dwNew > 0)
        SetFlag(nFirst, nRow + ULONGLONG { dwNew }, dwFlag, true);
    if (dwOld > dwNew)
        SetFlag(nFirst + dwNew, nRow + ULONGLONG { dwOld }, dwFlag, false);
}

void CVekDocRows::RebuildNesting()
{
    // All nesting bits are cleared first, then each row's range is applied again; the end row is
    // left out of the second loop.
    for (UINT n = 0; n < m_nRowCount; ++n) {
        if (CBlockEntry* pEntry = Entry(n))
            pEntry->m_dwAttributeC &= ~(ROW_IN_TABLE | ROW_IN_EDIT);
    }
    for (UINT n = 0; n + 1 < m_nRowCount; ++n)
        AfterInsert(n);
}

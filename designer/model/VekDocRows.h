// CVekDocRows: the nesting rules of a specification's rows (tables and edit checks over the rows they cover).
#pragma once

#include "designer/model/ItemKind.h"
#include "platform/Types.h"

class CBlockArray;
class CBlockEntry;

// Row types of the row directory: the element kinds, and 0 for the end row,
// which has no record.
inline constexpr UINT ITEM_END = 0;
inline constexpr UINT ITEM_DATA = ItemKindData;
inline constexpr UINT ITEM_INFO = ItemKindInfo;
inline constexpr UINT ITEM_SKIP = ItemKindSkip;
inline constexpr UINT ITEM_EDIT = ItemKindEdit;
inline constexpr UINT ITEM_MARKER = ItemKindMarker;
inline constexpr UINT ITEM_SECTION = ItemKindSection;
inline constexpr UINT ITEM_FORMAT = ItemKindFormat;
inline constexpr UINT ITEM_TABLE = ItemKindTable;
inline constexpr UINT ITEM_AUTO = ItemKindAuto;
inline constexpr UINT ITEM_COMMENT = ItemKindComment;
inline constexpr UINT ITEM_REPORT = ItemKindReport;

// A row's flag word (directory attribute C, also kept in the row header): the
// nesting bits in the top nibble, and for a table or edit-check row the number
// of rows that follow it and lie in its range in the low 28 bits.
inline constexpr DWORD ROW_IN_TABLE = 0x20000000;
inline constexpr DWORD ROW_IN_EDIT = 0x40000000;
inline constexpr DWORD ROW_FLAG_MASK = 0xF0000000;
inline constexpr DWORD ROW_RANGE_MASK = 0x0FFFFFFF;
// SetDataWord's "up to the next marker or the end".
inline constexpr DWORD DATA_TO_NEXT_MARKER = 0xF0000000;

// The rules over a row directory whose last row (nRowCount - 1) is the end row.
// Invariants they keep:
//  1. The end row never carries a nesting bit.
//  2. A table (edit-check) row of range length L flags the L rows after it with
//     ROW_IN_TABLE (ROW_IN_EDIT), as far as the row before the end row.
//  3. Inserting or removing a row inside a range keeps the number of flagged
//     rows of that range.
class CVekDocRows
{
public:
    CVekDocRows(CBlockArray& rows, UINT nRowCount)
        : m_rows(rows)
        , m_nRowCount(nRowCount)
    {
    }

    // The flag word of a row; 0 for a row outside the directory or an empty slot.
    DWORD GetFlags(UINT nRow) const;
    UINT GetType(UINT nRow) const;
    // The range length of a table or edit-check row (0 for any other kind).
    DWORD GetRange(UINT nRow) const;

    // The last row after nStart that carries dwFlag without a gap, or the row
    // before the end row when the run reaches it; nStart when the next row
    // lacks the flag.
    UINT LastFlaggedIndex(UINT nStart, DWORD dwFlag) const;

    // Before pEntry is inserted at nRow (nRow <= the end row): gives the new
    // entry the nesting of the row it displaces and takes it from the last row
    // of that range, so the range keeps its number of rows.
    void BeforeInsert(UINT nRow, CBlockEntry* pEntry);
    // After the insertion (the directory and the count hold the new row): a new
    // table or edit check with a range flags the rows it now covers.
    void AfterInsert(UINT nRow);
    // Before the row at nRow (not the end row) is removed.
    void BeforeRemove(UINT nRow);

    // Sets the range of a table or edit-check row: dwData is the length, or
    // DATA_TO_NEXT_MARKER for the rows up to the next marker or the end row.
    void SetDataWord(UINT nRow, DWORD dwData, DWORD dwFlag);

    // Sets every nesting bit again from the range lengths of the table and
    // edit-check rows; for a directory just read.
    void RebuildNesting();

private:
    CBlockEntry* Entry(UINT nRow) const;
    UINT EndRow() const { return m_nRowCount == 0 ? 0 : m_nRowCount - 1; }
    // Rows nFirst to nLast, cut at the row before the end row.
    void SetFlag(ULONGLONG nFirst, ULONGLONG nLast, DWORD dwFlag, bool bOn);

    CBlockArray& m_rows;
    UINT m_nRowCount;
};

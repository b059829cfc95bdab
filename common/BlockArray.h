// CBlockEntry, one row of a block document's directory, and CBlockArray, the directory itself.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <bit>
#include <cstddef>
#include <memory>
#include <vector>

namespace platform {
class File;
}

// One directory row: what kind of row it is, its title and where its block lies.
// Attribute C is kept in memory only; the stored directory does not carry it.
class CBlockEntry
{
public:
    explicit CBlockEntry(UINT nType = 0)
        : m_nType(nType)
    {
    }

    UINT m_nType = 0;
    QString m_strName;
    DWORD m_dwOffset = 0;
    DWORD m_dwAttributeA = 0;
    DWORD m_dwAttributeB = 0;
    DWORD m_dwAttributeC = 0;
};

// An owning array of directory entries that grows in steps, stored as one block:
//
//   UINT count                               (VT_UINT)
//   per slot: UINT index                     (VT_UINT; index == count marks an empty slot)
//             then, only for a filled slot:
//             UINT type                      (VT_UINT)
//             CString name
//             DWORD offset, attribute A, B   (VT_DWORD)
//
// The array owns every entry it holds: replacing, shrinking and RemoveAll delete the
// entries they drop. A slot may be null (an empty row). An index outside the array
// throws std::out_of_range.
class CBlockArray
{
public:
    CBlockArray() = default;
    ~CBlockArray();
    CBlockArray(const CBlockArray&) = delete;
    CBlockArray& operator=(const CBlockArray&) = delete;

    // nGrowBy -1 keeps the grow-by value; 0 grows by a step taken from the size.
    // Size 0 deletes every entry and frees the room.
    void SetSize(int nNewSize, int nGrowBy = -1);
    int GetSize() const { return m_nSize; }
    // The number of slots allocated (the room the array can grow into without copying).
    int GetAllocatedSize() const { return m_nMaxSize; }
    int GetGrowBy() const { return m_nGrowBy; }

    CBlockEntry* GetAt(int nIndex) const;
    CBlockEntry*& ElementAt(int nIndex);
    // Takes ownership of newElement; the entry it replaces is deleted.
    void SetAt(int nIndex, CBlockEntry* newElement);
    void SetAtGrow(int nIndex, CBlockEntry* newElement);
    // Inserts one slot holding newElement (owned) at nIndex and shifts the tail up.
    // An owning array cannot hold one entry in several slots, so there is no count.
    void InsertAt(int nIndex, CBlockEntry* newElement);
    // Removes the slot and hands its entry (may be null) to the caller.
    CBlockEntry* RemoveAt(int nIndex);
    // Removes the slot and deletes its entry.
    void DeleteAt(int nIndex);
    void RemoveAll() { SetSize(0); }

    // Seeks to dwSeek and reads a directory block of wBlockType; every slot then
    // holds an entry (a default one for an empty slot) with attribute C cleared.
    // A missing field, or a count larger than the block can hold, fails the read
    // and leaves the array as it was.
    bool ReadArray(platform::File* pFile, DWORD dwSeek, WORD wBlockType);
    // Appends the first nRowCount slots as one block at the end of the file; slots
    // that are null or lie past the array are stored empty. Returns the block's
    // offset, or 0 when writing failed.
    DWORD WriteArray(platform::File* pFile, WORD wBlockType, UINT nRowCount);

private:
    void CheckIndex(int nIndex) const;

    std::unique_ptr<CBlockEntry*[]> m_pData;
    int m_nSize = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0;
};

// Directory rows held by value in one store, for directories that grow to many rows
// (a data file's interviews): no heap object per row, and a row keeps its address
// while rows are added after it, as a row of CBlockArray does. A slot may be empty.
class CEntryTable
{
public:
    UINT GetSize() const { return static_cast<UINT>(m_filled.size()); }
    // New slots are empty; the rows of dropped slots go.
    void SetSize(UINT nSize);
    void RemoveAll();
    // The slot's row; null for an empty slot or one past the end.
    CBlockEntry* GetAt(UINT nIndex) const;
    // Makes entry the slot's row, growing the table to reach it, and returns the row.
    CBlockEntry* SetAtGrow(UINT nIndex, CBlockEntry entry);
    // The same with a default row, filled in place by the caller (a directory read
    // sets a hundred thousand rows this way without making and moving one each).
    CBlockEntry* MakeRow(UINT nIndex);
    void swap(CEntryTable& other) noexcept;

private:
    // Rows come in chunks: one allocation per chunk, not per few rows (a deque's nodes
    // hold ten rows of this size, and a file of 100,000 interviews made 10,000 of them
    // one by one while it was written). Most tables hold a few rows (every directory a
    // recovery reads gets a table of its own), so the chunks start small and double up
    // to kChunkRows: 16, 16, 32, ... 512 rows, then kChunkRows each.
    static constexpr UINT kFirstRows = 16;
    static constexpr UINT kChunkRows = 1024;
    // The chunks before the first full one (16 + 16 + 32 + ... + 512 == kChunkRows).
    static constexpr std::size_t kSmallChunks = 7;
    static std::size_t ChunkOf(UINT nIndex)
    {
        if (nIndex < kFirstRows)
            return 0;
        if (nIndex < kChunkRows)
            return static_cast<std::size_t>(std::bit_width(nIndex / kFirstRows));
        return kSmallChunks - 1 + nIndex / kChunkRows;
    }
    static std::size_t ChunkStart(std::size_t nChunk)
    {
        if (nChunk == 0)
            return 0;
        if (nChunk < kSmallChunks)
            return std::size_t { kFirstRows } << (nChunk - 1);
        return (nChunk - (kSmallChunks - 1)) * kChunkRows;
    }
    static std::size_t ChunkRows(std::size_t nChunk)
    {
        return nChunk == 0 ? kFirstRows : nChunk < kSmallChunks ? ChunkStart(nChunk) : kChunkRows;
    }
    CBlockEntry& Row(UINT nIndex) const
    {
        const std::size_t nChunk = ChunkOf(nIndex);
        return m_chunks[nChunk][nIndex - ChunkStart(nChunk)];
    }

    std::vector<std::unique_ptr<CBlockEntry[]>> m_chunks; // one row per slot; an empty slot's row is unused
    std::vector<bool> m_filled;
};

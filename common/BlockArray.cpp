// CBlockArray: growth of the owning entry array, and its stored form as one directory block.
#include "common/BlockArray.h"

#include "common/Block.h"
#include "platform/File.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The smallest stored slot: the index field alone (value lead + UINT).
constexpr DWORD kMinSlotBytes = VALUE_LEAD_SIZE + 4;

// A table growing by this many chunks (32,768 rows and more) makes them on up to
// kSpreadThreads threads.
constexpr std::size_t kSpreadChunks = 32;
constexpr std::size_t kSpreadThreads = 4;

} // namespace

CBlockArray::~CBlockArray()
{
    SetSize(0);
}

void CBlockArray::CheckIndex(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nSize)
        throw std::out_of_range("CBlockArray: index out of range");
}

void CBlockArray::SetSize(int nNewSize, int nGrowBy)
{
    if (nNewSize < 0)
        throw std::invalid_argument("CBlockArray: negative size");
    if (nGrowBy >= 0)
        m_nGrowBy = nGrowBy;

    if (nNewSize == 0) {
        for (int i = 0; i < m_nSize; ++i)
            delete m_pData[i];
        m_pData.reset();
        m_nSize = 0;
        m_nMaxSize = 0;
        return;
    }
    if (nNewSize <= m_nMaxSize) {
        for (int i = nNewSize; i < m_nSize; ++i) {
            delete m_pData[i];
            m_pData[i] = nullptr;
        }
        for (int i = m_nSize; i < nNewSize; ++i)
            m_pData[i] = nullptr;
        m_nSize = nNewSize;
        return;
    }

    int nStep = m_nGrowBy;
    if (nStep == 0)
        nStep = std::clamp(m_nSize / 8, 4, 1024);
    const long long nWanted = static_cast<long long>(m_nMaxSize) + nStep;
    const int nNewMax
        = static_cast<int>(std::max<long long>(nNewSize, std::min<long long>(nWanted, INT_MAX)));
    std::unique_ptr<CBlockEntry*[]> pNew(new CBlockEntry*[static_cast<size_t>(nNewMax)]);
    std::copy(m_pData.get(), m_pData.get() + m_nSize, pNew.get());
    std::fill(pNew.get() + m_nSize, pNew.get() + nNewMax, nullptr);
    m_pData = std::move(pNew);
    m_nSize = nNewSize;
    m_nMaxSize = nNewMax;
}

CBlockEntry* CBlockArray::GetAt(int nIndex) const
{
    CheckIndex(nIndex);
    return m_pData[nIndex];
}

CBlockEntry*& CBlockArray::ElementAt(int nIndex)
{
    CheckIndex(nIndex);
    return m_pData[nIndex];
}

void CBlockArray::SetAt(int nIndex, CBlockEntry* newElement)
{
    CheckIndex(nIndex);
    if (m_pData[nIndex] != newElement)
        delete m_pData[nIndex];
    m_pData[nIndex] = newElement;
}

void CBlockArray::SetAtGrow(int nIndex, CBlockEntry* newElement)
{
    if (nIndex < 0)
        throw std::out_of_range("CBlockArray: index out of range");
    if (nIndex >= m_nSize) {
        if (nIndex == INT_MAX)
            throw std::out_of_range("CBlockArray: index out of range");
        SetSize(nIndex + 1);
    }
    SetAt(nIndex, newElement);
}

void CBlockArray::InsertAt(int nIndex, CBlockEntry* newElement)
{
    if (nIndex < 0 || nIndex == INT_MAX || m_nSize == INT_MAX)
        throw std::out_of_range("CBlockArray: index out of range");
    if (nIndex >= m_nSize) {
        // Past the end: the array grows to hold the new slot, as SetAtGrow would.
        SetSize(nIndex + 1);
    } else {
        SetSize(m_nSize + 1);
        std::move_backward(m_pData.get() + nIndex, m_pData.get() + m_nSize - 1, m_pData.get() + m_nSize);
    }
    m_pData[nIndex] = newElement;
}

CBlockEntry* CBlockArray::RemoveAt(int nIndex)
{
    CheckIndex(nIndex);
    CBlockEntry* pEntry = m_pData[nIndex];
    std::move(m_pData.get() + nIndex + 1, m_pData.get() + m_nSize, m_pData.get() + nIndex);
    m_pData[--m_nSize] = nullptr;
    return pEntry;
}

void CBlockArray::DeleteAt(int nIndex)
{
    delete RemoveAt(nIndex);
}

bool CBlockArray::ReadArray(platform::File* pFile, DWORD dwSeek, WORD wBlockType)
{
    if (!pFile || !pFile->Seek(dwSeek))
        return false;
    CBlock block(GROW_RECORD);
    if (!block.ReadBlock(pFile, wBlockType))
        return false;
    block.SetStoring(false);
    UINT nCount = 0;
    if (!block.GetUint(nCount))
        return false;
    // Every slot takes at least its index field: a count the block cannot hold is
    // refused before any room is allocated for it.
    const DWORD dwLeft = block.GetDataLength() - block.GetPosition();
    if (nCount > dwLeft / kMinSlotBytes || nCount > static_cast<UINT>(INT_MAX))
        return false;

    // The entries are read aside first, so a damaged directory leaves the array as it was.
    std::vector<std::unique_ptr<CBlockEntry>> entries;
    entries.reserve(nCount);
    for (UINT i = 0; i < nCount; ++i) {
        auto pEntry = std::make_unique<CBlockEntry>();
        UINT nIndex = 0;
        if (!block.GetUint(nIndex))
            return false;
        if (nIndex != nCount
            && !(block.GetUint(pEntry->m_nType) && block.Get(pEntry->m_strName)
                && block.GetDword(pEntry->m_dwOffset) && block.GetDword(pEntry->m_dwAttributeA)
                && block.GetDword(pEntry->m_dwAttributeB)))
            return false;
        entries.push_back(std::move(pEntry));
    }
    RemoveAll();
    SetSize(static_cast<int>(nCount));
    for (UINT i = 0; i < nCount; ++i)
        m_pData[static_cast<int>(i)] = entries[i].release();
    return true;
}

DWORD CBlockArray::WriteArray(platform::File* pFile, WORD wBlockType, UINT nRowCount)
{
    if (!pFile)
        return 0;
    const unsigned long long nGrow = 4ULL * nRowCount + 4;
    CBlock block(static_cast<DWORD>(std::min<unsigned long long>(nGrow, 0x7FFFFFFF)));
    block.SetStoring(true);
    block.PutUint(nRowCount);
    for (UINT i = 0; i < nRowCount; ++i) {
        const CBlockEntry* pEntry = i < static_cast<UINT>(m_nSize) ? m_pData[static_cast<int>(i)] : nullptr;
        if (!pEntry) {
            block.PutUint(nRowCount);
            continue;
        }
        block.PutUint(i);
        block.PutUint(pEntry->m_nType);
        if (!block.Put(pEntry->m_strName))
            return 0;
        block.PutDword(pEntry->m_dwOffset);
        block.PutDword(pEntry->m_dwAttributeA);
        block.PutDword(pEntry->m_dwAttributeB);
    }
    return block.AppendTo(pFile, wBlockType);
}

void CEntryTable::SetSize(UINT nSize)
{
    if (nSize == 0) {
        std::vector<std::unique_ptr<CBlockEntry[]>>().swap(m_chunks);
        std::vector<bool>().swap(m_filled);
        return;
    }
    const std::size_t nChunks = ChunkOf(nSize - 1) + 1;
    const std::size_t nRoom = ChunkStart(nChunks - 1) + ChunkRows(nChunks - 1);
    // The rows of dropped slots go; those in a chunk that stays are reset, so that
    // a slot made anew starts empty.
    const UINT nKeptEnd = static_cast<UINT>(std::min<std::size_t>(m_filled.size(), nRoom));
    for (UINT i = nSize; i < nKeptEnd; ++i) {
        if (m_filled[i])
            Row(i) = CBlockEntry();
    }
    if (m_chunks.size() > nChunks)
        m_chunks.resize(nChunks);
    const std::size_t nFirstNew = m_chunks.size();
    m_chunks.resize(nChunks);
    const auto makeChunks = [this, nFirstNew, nChunks](std::size_t nFrom, std::size_t nStep) {
        for (std::size_t c = nFirstNew + nFrom; c < nChunks; c += nStep) {
            if (!m_chunks[c])
                m_chunks[c] = std::make_unique<CBlockEntry[]>(ChunkRows(c));
        }
    };
    // A directory of a hundred thousand rows takes megabytes that nothing touched
    // before, and the first touch costs more than making the rows: many chunks are
    // made on a few threads at once.
    const std::size_t nThreads = nChunks - nFirstNew >= kSpreadChunks
        ? std::min<std::size_t>(kSpreadThreads, std::max(1u, std::thread::hardware_concurrency()))
        : 1;
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < nThreads; ++t) {
        try {
            threads.emplace_back([&makeChunks, t, nThreads] {
                try {
                    makeChunks(t, nThreads);
                } catch (const std::bad_alloc&) {
                    // Its chunks are made below.
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    try {
        makeChunks(0, nThreads);
    } catch (const std::bad_alloc&) {
        // Made below, once the threads are done.
    }
    for (std::thread& thread : threads)
        thread.join();
    // A chunk no thread made (one could not be started, or memory ran out) is made
    // here; when that fails too, the table stays as long as it was.
    try {
        makeChunks(0, 1);
    } catch (...) {
        m_chunks.resize(nFirstNew);
        throw;
    }
    m_filled.resize(nSize, false);
}

void CEntryTable::RemoveAll()
{
    SetSize(0);
}

CBlockEntry* CEntryTable::GetAt(UINT nIndex) const
{
    return nIndex < m_filled.size() && m_filled[nIndex] ? &Row(nIndex) : nullptr;
}

CBlockEntry* CEntryTable::SetAtGrow(UINT nIndex, CBlockEntry entry)
{
    if (nIndex == 0xFFFFFFFFu)
        throw std::length_error("CEntryTable: index out of range");
    if (nIndex >= m_filled.size())
        SetSize(nIndex + 1);
    CBlockEntry& row = Row(nIndex);
    row = std::move(entry);
    m_filled[nIndex] = true;
    return &row;
}

CBlockEntry* CEntryTable::MakeRow(UINT nIndex)
{
    if (nIndex == 0xFFFFFFFFu)
        throw std::length_error("CEntryTable: index out of range");
    if (nIndex >= m_filled.size())
        SetSize(nIndex + 1);
    CBlockEntry& row = Row(nIndex);
    // A slot that was never filled, or was emptied, holds a default row already.
    if (m_filled[nIndex])
        row = CBlockEntry();
    m_filled[nIndex] = true;
    return &row;
}

void CEntryTable::swap(CEntryTable& other) noexcept
{
    m_chunks.swap(other.m_chunks);
    m_filled.swap(other.m_filled);
}

// CBlockLocator, a directory of block offsets whose objects are loaded only when asked for.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <memory>
#include <vector>

class CBlock;
namespace platform {
class File;
}

// Per slot a file offset (0: not written yet) and the object loaded from it (null:
// not loaded). Subclasses say what the objects are through ParseNewItems,
// PackItems and DeleteItems. In always-release mode at most one object is held at
// a time, except objects waiting to be written, which cannot be loaded again.
//
// Stored directory, written into a caller's block: UINT count (VT_UINT), then
// count DWORD offsets (VT_DWORD each).
//
// A slot index outside the slots throws std::out_of_range (GetAt returns null).
// The base cannot free objects from its destructor (DeleteItems is the subclass's):
// a subclass calls ReleaseAll in its own destructor.
class CBlockLocator
{
public:
    CBlockLocator() = default;
    virtual ~CBlockLocator();
    CBlockLocator(const CBlockLocator&) = delete;
    CBlockLocator& operator=(const CBlockLocator&) = delete;

    virtual void Create(platform::File* pInFile, UINT nSize, WORD wBlockType, bool bAlwaysRelease);
    virtual void SetFile(platform::File* pFile) { m_pFile = pFile; }
    // New slots are empty; objects of dropped slots are deleted.
    virtual void SetSize(UINT nSize);
    virtual UINT GetSize() const { return m_nSize; }
    // Stores a loaded object (owned); a different object held there is deleted.
    virtual void SetAt(UINT nIndex, void* pItems);
    // Marks the slot to be written again (offset 0) and stores pItems in it.
    virtual void ReplaceAt(UINT nIndex, void* pItems, bool bDeleteOld);
    // Reads the stored directory; all objects are released first. A missing field,
    // or a count larger than the block can hold, fails and leaves the slots as they were.
    virtual bool ParseAddrs(CBlock* pBlock, bool bLoadInfo);
    // The same from the stored directory's bytes at p when it has the form every
    // writer gives it (each field four bytes under its own lead), p then past it;
    // false, with nothing changed, otherwise (ParseAddrs reads the other forms).
    bool TakePlainAddrs(const BYTE*& p, const BYTE* pEnd);
    virtual void PackAddrs(CBlock* pBlock);
    // Reads the slot's block from the file; null when it has no offset or the read fails.
    virtual std::unique_ptr<CBlock> GetBlockAt(UINT nIndex);
    // The block GetBlockAt gave, once its object is parsed: a subclass may keep it
    // for the next read.
    virtual void RecycleBlock(std::unique_ptr<CBlock> pBlock) { (void)pBlock; }
    // The slot's object, loaded when needed; null past the count or when it cannot be loaded.
    virtual void* GetAt(UINT nIndex);
    // The slot's object made straight from bytes already in memory, when a
    // subclass has them in a form it can take without a block; null sends the
    // load through GetBlockAt and ParseNewItems.
    virtual void* LoadFromMemory(UINT nIndex)
    {
        (void)nIndex;
        return nullptr;
    }
    virtual void* ParseNewItems(CBlock* pBlock)
    {
        (void)pBlock;
        return nullptr;
    }
    // Writes the object into the block; false when it cannot be stored.
    virtual bool PackItems(void* pItems, CBlock* pBlock)
    {
        (void)pItems;
        (void)pBlock;
        return true;
    }
    virtual void DeleteItems(void* pItems) { (void)pItems; }
    // Deletes the object of slot iIndex (negative: the current slot).
    virtual void Release(int iIndex = -1);
    virtual void ReleaseAll();
    // Write every slot, or only those not written yet, appending to pOutFile (null:
    // the locator's file). Both stop with false at the first failed write. After
    // writing to another file, bind the locator to it with SetFile.
    virtual bool WriteAllBlocks(platform::File* pOutFile = nullptr);
    virtual bool WritePendingBlocks(platform::File* pOutFile = nullptr);
    // Appends the block at the end of the file with the locator's block type and
    // records its offset in the slot.
    virtual bool WriteBlock(UINT nIndex, CBlock* pBlock);
    virtual bool WriteBlock(UINT nIndex);
    // The same for a block already laid out, lead included, in n bytes at p.
    bool WriteBlockBytes(UINT nIndex, const BYTE* p, std::size_t n);

    platform::File* GetFile() const { return m_pFile; }
    WORD GetBlockType() const { return m_wBlockType; }
    bool IsAlwaysRelease() const { return m_bAlwaysRelease; }
    DWORD GetOffset(UINT nIndex) const
    {
        CheckIndex(nIndex);
        return m_offsets[nIndex];
    }
    // The object held in the slot, without loading it.
    void* GetLoaded(UINT nIndex) const
    {
        CheckIndex(nIndex);
        return m_items[nIndex];
    }
    int GetCurrentIndex() const { return m_iCurrent; }

protected:
    // The slot's object when it is held and asking for it releases nothing (a
    // record that keeps its objects, or the one-at-a-time record's current
    // object), made the current one as GetAt would; null otherwise. Readers
    // ask for every object of every record: this answer needs no call.
    void* HeldAt(UINT nIndex)
    {
        if (nIndex >= m_nSize)
            return nullptr;
        void* pItems = m_items[nIndex];
        if (!pItems || (m_bAlwaysRelease && m_iCurrent != static_cast<int>(nIndex)))
            return nullptr;
        m_iCurrent = static_cast<int>(nIndex);
        return pItems;
    }

private:
    // A reader asks for every value's slot: the check stays inline, the throw does not.
    void CheckIndex(UINT nIndex) const
    {
        if (nIndex >= m_nSize)
            ThrowOutOfRange();
    }
    [[noreturn]] static void ThrowOutOfRange();
    bool WriteSlot(UINT nIndex, platform::File* pOutFile);

    platform::File* m_pFile = nullptr;
    platform::File* m_pOutFile = nullptr; // where WriteBlock appends while a write-all runs
    WORD m_wBlockType = 0;
    bool m_bAlwaysRelease = false;
    UINT m_nSize = 0;
    std::vector<DWORD> m_offsets;
    std::vector<void*> m_items;
    int m_iCurrent = -1;
};

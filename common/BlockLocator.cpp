// CBlockLocator: slot offsets, lazy loading and release, and appending changed objects.
#include "common/BlockLocator.h"

#include "common/Block.h"
#include "platform/File.h"

#include <cstdint>
#include <stdexcept>

namespace {

// One stored offset: value lead + DWORD.
constexpr DWORD kOffsetBytes = VALUE_LEAD_SIZE + 4;

} // namespace

CBlockLocator::~CBlockLocator()
{
    // Subclasses release their objects in their own destructor, while DeleteItems
    // still reaches them; here only the slot arrays go.
}

void CBlockLocator::ThrowOutOfRange()
{
    throw std::out_of_range("CBlockLocator: index out of range");
}

// The old objects are released while DeleteItems can still reach them, then the slots are emptied
// so that SetSize starts from zero and every new slot has offset 0 and no object.
void CBlockLocator::Create(platform::File* pInFile, UINT nSize, WORD wBlockType, bool bAlwaysRelease)
{
    ReleaseAll();
    m_pFile = pInFile;
    m_wBlockType = wBlockType;
    m_bAlwaysRelease = bAlwaysRelease;
    m_offsets.clear();
    m_items.clear();
    m_nSize = 0;
    SetSize(nSize);
}

void CBlockLocator::SetSize(UINT nSize)
{
    // Objects in the slots being cut off are deleted before the resize drops their pointers.
    for (UINT i = nSize; i < m_nSize; ++i) {
        if (m_items[i])
            Release(static_cast<int>(i));
    }
    m_offsets.resize(nSize, 0);
    m_items.resize(nSize, nullptr);
    m_nSize = nSize;
    if (m_iCurrent >= 0 && static_cast<UINT>(m_iCurrent) >= nSize)
        m_iCurrent = -1;
}

void CBlockLocator::SetAt(UINT nIndex, void* pItems)
{
    CheckIndex(nIndex);
    // Storing the same pointer again deletes nothing.
    if (m_items[nIndex] && m_items[nIndex] != pItems)
        DeleteItems(m_items[nIndex]);
    m_items[nIndex] = pItems;
}

void CBlockLocator::ReplaceAt(UINT nIndex, void* pItems, bool bDeleteOld)
{
    CheckIndex(nIndex);
    // Offset 0 makes WritePendingBlocks write the slot again; when bDeleteOld is false the old
    // object stays the caller's to free.
    m_offsets[nIndex] = 0;
    if (m_items[nIndex] != pItems) {
        if (bDeleteOld && m_items[nIndex])
            DeleteItems(m_items[nIndex]);
        m_items[nIndex] = pItems;
    }
}

bool CBlockLocator::ParseAddrs(CBlock* pBlock, bool bLoadInfo)
{
    (void)bLoadInfo;
    if (m_nSize > 0)
        ReleaseAll();
    pBlock->SetStoring(false);
    UINT nCount = 0;
    if (!pBlock->GetUint(nCount))
        return false;
    // Each offset takes a whole field: a count the block cannot hold is refused
    // before room is made for it.
    const DWORD dwLeft = pBlock->GetDataLength() - pBlock->GetPosition();
    if (nCount > dwLeft / kOffsetBytes)
        return false;
    // Every writer stores each offset as a four-byte DWORD field: a directory of
    // those alone is taken straight into the slots, with nothing to undo; any other
    // form goes field by field, the leading DWORD fields taken in one pass.
    const BYTE* const pFields = pBlock->GetBuffer() + pBlock->GetPosition();
    // Each field's lead is compared as one 32-bit word, with the value type VT_DWORD in the low
    // half and the length 4 in the high half, the same test as the two 16-bit reads in the
    // field-by-field loop.
    constexpr std::uint32_t kDwordLead = VT_DWORD | std::uint32_t { 4 } << 16;
    const UINT nFields = nCount;
    UINT nPlain = 0;
    // Counts how many fields from the start are plain DWORD fields, stopping at the first one of
    // another form.
    while (nPlain < nFields && platform::le::Get32(pFields + std::size_t { nPlain } * kOffsetBytes, 0) == kDwordLead)
        ++nPlain;
    // Fast path: each offset is copied from just after its field's lead, and the position moves
    // over all the fields at once.
    if (nPlain == nFields) {
        m_offsets.resize(nFields);
        DWORD* const pOut = m_offsets.data();
        for (UINT i = 0; i < nFields; ++i)
            pOut[i] = platform::le::Get32(pFields + std::size_t { i } * kOffsetBytes, VALUE_LEAD_SIZE);
        pBlock->SetPosition(pBlock->GetPosition() + nFields * kOffsetBytes);
        m_items.assign(nCount, nullptr);
        m_nSize = nCount;
        m_iCurrent = -1;
        return true;
    }
    // The offsets gather in a local vector, so the slots are not touched if a later field fails to
    // read.
    std::vector<DWORD> offsets(nCount, 0);
    UINT nTaken = 0;
    for (const BYTE* p = pFields; nTaken < nCount; ++nTaken, p += kOffsetBytes) {
        if (platform::le::Get16(p, 0) != VT_DWORD || platform::le::Get16(p, 2) != 4)
            break;
        offsets[nTaken] = platform::le::Get32(p, VALUE_LEAD_SIZE);
    }
    // The position skips only the plain fields already taken; GetDword reads the remaining fields,
    // whatever their form.
    pBlock->SetPosition(pBlock->GetPosition() + nTaken * kOffsetBytes);
    for (UINT i = nTaken; i < nCount; ++i) {
        if (!pBlock->GetDword(offsets[i]))
            return false;
    }
    m_offsets = std::move(offsets);
    m_items.assign(nCount, nullptr);
    m_nSize = nCount;
    m_iCurrent = -1;
    return true;
}

// The count must itself be a four-byte VT_UINT field, and every check runs before ReleaseAll, so a
// false return leaves both the slots and p unchanged.
bool CBlockLocator::TakePlainAddrs(const BYTE*& p, const BYTE* pEnd)
{
    constexpr std::uint32_t kUintLead = VT_UINT | std::uint32_t { 4 } << 16;
    constexpr std::uint32_t kDwordLead = VT_DWORD | std::uint32_t { 4 } << 16;
    if (pEnd - p < static_cast<std::ptrdiff_t>(kOffsetBytes) || platform::le::Get32(p, 0) != kUintLead)
        return false;
    const UINT nCount = platform::le::Get32(p, VALUE_LEAD_SIZE);
    const BYTE* const pFields = p + kOffsetBytes;
    if (nCount > static_cast<std::size_t>(pEnd - pFields) / kOffsetBytes)
        return false;
    for (UINT i = 0; i < nCount; ++i) {
        if (platform::le::Get32(pFields + std::size_t { i } * kOffsetBytes, 0) != kDwordLead)
            return false;
    }
    if (m_nSize > 0)
        ReleaseAll();
    m_offsets.resize(nCount);
    DWORD* const pOut = m_offsets.data();
    for (UINT i = 0; i < nCount; ++i)
        pOut[i] = platform::le::Get32(pFields + std::size_t { i } * kOffsetBytes, VALUE_LEAD_SIZE);
    m_items.assign(nCount, nullptr);
    m_nSize = nCount;
    m_iCurrent = -1;
    // p moves past the count field and all the offset fields.
    p = pFields + std::size_t { nCount } * kOffsetBytes;
    return true;
}

void CBlockLocator::PackAddrs(CBlock* pBlock)
{
    // Every slot is written, including offset 0 for a slot not yet written, so reading the
    // directory back gives the same slot count.
    pBlock->PutUint(m_nSize);
    for (UINT i = 0; i < m_nSize; ++i)
        pBlock->PutDword(m_offsets[i]);
}

std::unique_ptr<CBlock> CBlockLocator::GetBlockAt(UINT nIndex)
{
    CheckIndex(nIndex);
    // Offset 0 marks a slot never written, and gives null without reading the file.
    if (m_offsets[nIndex] == 0 || !m_pFile || !m_pFile->Seek(m_offsets[nIndex]))
        return nullptr;
    auto pBlock = std::make_unique<CBlock>(GROW_RECORD);
    if (!pBlock->ReadBlock(m_pFile, m_wBlockType))
        return nullptr;
    return pBlock;
}

void* CBlockLocator::GetAt(UINT nIndex)
{
    // Held objects are returned without touching the release logic or loading anything.
    if (void* pHeld = HeldAt(nIndex))
        return pHeld;
    if (nIndex >= m_nSize)
        return nullptr;
    // An object waiting to be written (offset 0) is the only copy of its data, so
    // it is never dropped here; it goes once written or on an explicit Release.
    if (m_bAlwaysRelease && m_iCurrent >= 0 && static_cast<UINT>(m_iCurrent) != nIndex
        && m_offsets[static_cast<UINT>(m_iCurrent)] != 0)
        Release(m_iCurrent);
    // LoadFromMemory is tried first; the block is read and parsed only when it returns null.
    if (!m_items[nIndex]) {
        void* pItems = LoadFromMemory(nIndex);
        if (!pItems) {
            std::unique_ptr<CBlock> pBlock = GetBlockAt(nIndex);
            if (!pBlock)
                return nullptr;
            pBlock->SetStoring(false);
            pItems = ParseNewItems(pBlock.get());
            // The block goes to RecycleBlock whether or not the parse succeeded.
            RecycleBlock(std::move(pBlock));
            if (!pItems)
                return nullptr;
        }
        SetAt(nIndex, pItems);
    }
    // The slot becomes current, so in always-release mode a later GetAt of another slot releases
    // this object once it has an offset.
    m_iCurrent = static_cast<int>(nIndex);
    return m_items[nIndex];
}

void CBlockLocator::Release(int iIndex)
{
    if (iIndex < 0)
        iIndex = m_iCurrent;
    if (iIndex < 0)
        return;
    CheckIndex(static_cast<UINT>(iIndex));
    void* pItems = m_items[static_cast<UINT>(iIndex)];
    // The slot is cleared before DeleteItems runs.
    m_items[static_cast<UINT>(iIndex)] = nullptr;
    if (pItems)
        DeleteItems(pItems);
    if (m_iCurrent == iIndex)
        m_iCurrent = -1;
}

void CBlockLocator::ReleaseAll()
{
    for (UINT i = 0; i < m_nSize; ++i) {
        if (m_items[i])
            Release(static_cast<int>(i));
    }
    m_iCurrent = -1;
}

bool CBlockLocator::WriteBlock(UINT nIndex, CBlock* pBlock)
{
    CheckIndex(nIndex);
    // m_pOutFile is set only while WriteSlot runs, so every other write appends to the locator's
    // own file.
    platform::File* pFile = m_pOutFile ? m_pOutFile : m_pFile;
    const DWORD dwOffset = pBlock->AppendTo(pFile, m_wBlockType);
    // AppendTo gives 0 on failure, which is also the mark for a slot not written, so the slot
    // keeps its old offset.
    if (dwOffset == 0)
        return false;
    m_offsets[nIndex] = dwOffset;
    return true;
}

bool CBlockLocator::WriteBlockBytes(UINT nIndex, const BYTE* p, std::size_t n)
{
    CheckIndex(nIndex);
    const DWORD dwOffset = CBlock::AppendBytes(m_pOutFile ? m_pOutFile : m_pFile, p, n);
    if (dwOffset == 0)
        return false;
    m_offsets[nIndex] = dwOffset;
    return true;
}

bool CBlockLocator::WriteBlock(UINT nIndex)
{
    CheckIndex(nIndex);
    // The object is loaded through GetAt, which may release another slot's object in
    // always-release mode; a slot with no object that can be loaded gets offset 0 and counts as
    // written.
    void* pItems = GetAt(nIndex);
    if (!pItems) {
        m_offsets[nIndex] = 0;
        return true;
    }
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    if (!PackItems(pItems, &block))
        return false;
    return WriteBlock(nIndex, &block);
}

bool CBlockLocator::WriteSlot(UINT nIndex, platform::File* pOutFile)
{
    m_pOutFile = pOutFile;
    bool ok = false;
    // m_pOutFile is cleared on both the normal path and the throwing path, so an exception from
    // PackItems does not send later writes to pOutFile.
    try {
        ok = WriteBlock(nIndex);
    } catch (...) {
        m_pOutFile = nullptr;
        throw;
    }
    m_pOutFile = nullptr;
    return ok;
}

bool CBlockLocator::WriteAllBlocks(platform::File* pOutFile)
{
    for (UINT i = 0; i < m_nSize; ++i) {
        if (!WriteSlot(i, pOutFile))
            return false;
    }
    return true;
}

bool CBlockLocator::WritePendingBlocks(platform::File* pOutFile)
{
    for (UINT i = 0; i < m_nSize; ++i) {
        // Only slots with offset 0 are written; slots that already have an offset keep their
        // blocks in the file.
        if (m_offsets[i] == 0 && !WriteSlot(i, pOutFile))
            return false;
    }
    return true;
}

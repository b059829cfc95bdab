// CVekVersDict: the saved export subsets of a version, its display font and the version extra block 0xB10F.
#include "common/VekVersDict.h"

#include "common/Block.h"
#include "platform/File.h"

#include <memory>

namespace {

// The bytes one stored offset takes: its value lead plus four data bytes. ReadExtra divides the
// bytes left in the block by this to find the largest subset count the block could really hold.
constexpr DWORD kNumFieldBytes = VALUE_LEAD_SIZE + 4;

// Returns the bytes left to read after the block position. It returns 0 when the position is at or
// past the data length, so the unsigned subtraction never wraps.
DWORD Remaining(const CBlock* pBlock)
{
    return pBlock->GetPosition() < pBlock->GetDataLength() ? pBlock->GetDataLength() - pBlock->GetPosition()
                                                           : 0;
}

// Puts the file position back, so reading an extra block does not move a
// caller that is walking the file.
class PositionScope
{
public:
    // Records the position on construction, and the destructor seeks back to it. ReadExtra
    // therefore restores the caller's position on every return, failures included.
    explicit PositionScope(platform::File* pFile)
        : m_pFile(pFile)
        , m_pos(pFile->Position())
    {
    }
    ~PositionScope() { m_pFile->Seek(m_pos); }
    PositionScope(const PositionScope&) = delete;
    PositionScope& operator=(const PositionScope&) = delete;

private:
    platform::File* m_pFile;
    std::int64_t m_pos;
};

// An offset of 0 means no block was written. It fails like a bad seek or read, so ReadExtra treats
// a zero subset offset as a corrupt extra block.
bool ReadBlockAt(platform::File* pFile, DWORD dwOffset, WORD wType, CBlock& block)
{
    if (dwOffset == 0 || !pFile->Seek(dwOffset))
        return false;
    return block.ReadBlock(pFile, wType);
}

// Sets the name alongside CopyFrom. Callers that need the copy's version or offset set them on the
// result, as WriteExtra does.
std::unique_ptr<CExclusionList> CopyOf(const CExclusionList& list)
{
    auto pCopy = std::make_unique<CExclusionList>();
    pCopy->CopyFrom(list);
    pCopy->SetName(list.GetName());
    return pCopy;
}

} // namespace

// Returns a non-owning pointer, or null when the index is out of range. The pointer is invalid
// once the subset is erased or m_ExLists is replaced by DeleteExList, CopyExLists or ReadExtra.
CExclusionList* CVekVersDict::GetExList(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetNumExLists())
        return nullptr;
    return m_ExLists[static_cast<std::size_t>(nIndex)].get();
}

// Stores a copy, so the caller keeps ownership of pList. A null pointer is ignored.
void CVekVersDict::AddExList(const CExclusionList* pList)
{
    if (pList)
        m_ExLists.push_back(CopyOf(*pList));
}

// An out-of-range index is ignored. The subsets after the erased one move down by one index.
void CVekVersDict::DeleteExList(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetNumExLists())
        return;
    m_ExLists.erase(m_ExLists.begin() + nIndex);
}

// Subsets with hidden texts are never matched, so they are always appended. Any other subset
// replaces this dictionary's same-named subset unless IsSameAs finds them equal. For example,
// target {A, B} and source {A unchanged, B changed, C} gives {A, B', C} and returns true. A
// replaced subset moves to the end, and the result is true only if something was appended.
bool CVekVersDict::CopyExLists(const CVekVersDict* pSource, bool bClear)
{
    // Copying from itself after clearing would drop every subset.
    if (!pSource || pSource == this)
        return false;
    if (bClear)
        m_ExLists.clear();
    bool bAdded = false;
    for (const auto& pFrom : pSource->m_ExLists) {
        auto it = m_ExLists.end();
        if (!pFrom->HasHiddenTexts()) {
            for (auto jt = m_ExLists.begin(); jt != m_ExLists.end(); ++jt) {
                if (!(*jt)->HasHiddenTexts() && (*jt)->GetName() == pFrom->GetName()) {
                    it = jt;
                    break;
                }
            }
        }
        if (it != m_ExLists.end()) {
            if ((*it)->IsSameAs(*pFrom))
                continue;
            m_ExLists.erase(it);
        }
        m_ExLists.push_back(CopyOf(*pFrom));
        bAdded = true;
    }
    return bAdded;
}

// Reads the block version, the version index and the 16-byte identity from the block's start. The
// outputs change only when all three read.
bool CVekVersDict::ParseExtraHead(CBlock* pBlock, UINT& nBlockVersion, UINT& nVersIndex, tagQVERSION& version)
{
    pBlock->SetStoring(false);
    pBlock->SetPosition(0);
    UINT nBlock = 0;
    UINT nIndex = 0;
    tagQVERSION ident;
    if (!pBlock->GetUint(nBlock) || !pBlock->GetUint(nIndex) || !ident.Get(*pBlock))
        return false;
    nBlockVersion = nBlock;
    nVersIndex = nIndex;
    version = ident;
    return true;
}

// Reads in order: the extra block, a check that it belongs to this version, the subset offsets,
// the optional font, then each subset. m_ExLists and m_FontInfo are replaced only after everything
// has read, so any failure leaves both unchanged.
bool CVekVersDict::ReadExtra(DWORD dwOffset)
{
    platform::File* pFile = GetFile();
    if (!pFile || dwOffset == 0)
        return false;
    PositionScope position(pFile);

    std::vector<DWORD> offsets;
    CRichFontInfo font;
    {
        // The extra block itself is plain, so an enciphered version's font still reads.
        CBlockKeyScope plain(nullptr);
        CBlock block(GROW_RECORD);
        if (!ReadBlockAt(pFile, dwOffset, BT_VERSION_EXTRA, block))
            return false;
        UINT nBlockVersion = 0;
        UINT nIndex = 0;
        tagQVERSION ident;
        if (!ParseExtraHead(&block, nBlockVersion, nIndex, ident))
            return false;
        // Refuses a block written in a newer layout, or one written for another version index or
        // identity.
        if (nBlockVersion > EXTRA_BLOCK_VERSION || m_iVersIndex < 0
            || nIndex != static_cast<UINT>(m_iVersIndex) || ident != m_Version)
            return false;
        UINT nCount = 0;
        // A count larger than the remaining bytes could hold is refused before the resize, so a
        // corrupt count cannot allocate a huge vector.
        if (!block.GetUint(nCount) || nCount > Remaining(&block) / kNumFieldBytes)
            return false;
        offsets.resize(nCount);
        for (DWORD& dw : offsets) {
            if (!block.GetDword(dw))
                return false;
        }
        // Nothing follows the font; a block that ends before it was written without one.
        if (nBlockVersion > 0 && Remaining(&block) > 0 && !font.ParseProps(&block))
            return false;
    }

    // Subset blocks do not overlap, so together they cannot be longer than the
    // file; offsets pointing into one another would otherwise let a small file
    // make the reader hold its bytes many times over.
    const std::int64_t fileLength = pFile->Length();
    std::int64_t total = 0;
    std::vector<std::unique_ptr<CExclusionList>> lists;
    lists.reserve(offsets.size());
    for (DWORD dw : offsets) {
        CBlock block(GROW_RECORD);
        if (!ReadBlockAt(pFile, dw, BT_EXCLUSION_LIST, block))
            return false;
        // Each subset counts its block lead plus its data.
        total += BLOCK_LEAD_SIZE + block.GetDataLength();
        if (total > fileLength)
            return false;
        auto pList = std::make_unique<CExclusionList>();
        block.SetPosition(0);
        // Subsets are read with the dictionary's encryption flag, unlike the extra block read
        // above.
        if (!pList->ParseProps(&block, m_bEncrypted))
            return false;
        // Keeping the offset lets WriteExtra reuse this block instead of appending a new one when
        // writing into the same file.
        pList->SetOffset(dw);
        lists.push_back(std::move(pList));
    }

    m_ExLists = std::move(lists);
    m_FontInfo = font;
    return true;
}

// Appends the subset blocks, then the extra block, to pNewVers's file. It returns the extra
// block's offset, or 0 on any failure.
DWORD CVekVersDict::WriteExtra(CVekVersDict* pNewVers, UINT nVersIndex)
{
    if (!pNewVers || !pNewVers->GetFile())
        return 0;
    platform::File* pTarget = pNewVers->GetFile();
    const bool bSameFile = GetFile() == pTarget;

    std::vector<DWORD> offsets;
    std::vector<bool> written;
    offsets.reserve(m_ExLists.size());
    written.reserve(m_ExLists.size());
    for (const auto& pList : m_ExLists) {
        // An offset is reused only within the same file, because it points into this dictionary's
        // file.
        DWORD dwOffset = bSameFile ? pList->GetOffset() : 0;
        // Marks subsets that get a new block. Only those copies take nVersIndex below; reused
        // subsets keep their own version.
        written.push_back(dwOffset == 0);
        if (dwOffset == 0) {
            CExclusionList stored;
            stored.CopyFrom(*pList);
            stored.SetName(pList->GetName());
            stored.SetVersion(static_cast<int>(nVersIndex));
            CBlock block(GROW_RECORD);
            if (!stored.PackProps(&block))
                return 0;
            dwOffset = block.AppendTo(pTarget, BT_EXCLUSION_LIST);
            if (dwOffset == 0)
                return 0;
            // Only an offset into this dictionary's own file is remembered here.
            if (bSameFile) {
                pList->SetVersion(static_cast<int>(nVersIndex));
                pList->SetOffset(dwOffset);
            }
        }
        offsets.push_back(dwOffset);
    }

    DWORD dwExtra = 0;
    {
        // The extra block itself is plain, so an enciphered version's font still reads.
        CBlockKeyScope plain(nullptr);
        CBlock block(GROW_RECORD);
        block.SetStoring(true);
        // The field order must match ParseExtraHead and ReadExtra: block version, index, identity,
        // count, offsets, then font last.
        block.PutUint(EXTRA_BLOCK_VERSION);
        block.PutUint(nVersIndex);
        m_Version.Put(block);
        block.PutUint(static_cast<UINT>(offsets.size()));
        for (DWORD dw : offsets)
            block.PutDword(dw);
        if (!m_FontInfo.PackProps(&block))
            return 0;
        dwExtra = block.AppendTo(pTarget, BT_VERSION_EXTRA);
    }
    if (dwExtra == 0)
        return 0;

    // Copying into another dictionary gives it new copies carrying the offsets just used. When
    // pNewVers is this dictionary, the same-file branch above has already updated its subsets in
    // place.
    if (pNewVers != this) {
        std::vector<std::unique_ptr<CExclusionList>> copies;
        copies.reserve(m_ExLists.size());
        for (std::size_t i = 0; i < m_ExLists.size(); ++i) {
            auto pCopy = CopyOf(*m_ExLists[i]);
            if (written[i])
                pCopy->SetVersion(static_cast<int>(nVersIndex));
            pCopy->SetOffset(offsets[i]);
            copies.push_back(std::move(pCopy));
        }
        pNewVers->m_ExLists = std::move(copies);
        pNewVers->m_FontInfo = m_FontInfo;
    }
    return dwExtra;
}

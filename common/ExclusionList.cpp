// CExclusionList: the per-variable export selection, its comparison and copy, and its stored form.
#include "common/ExclusionList.h"

#include "common/Block.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"

#include <algorithm>

namespace {

constexpr DWORD kUintFieldBytes = VALUE_LEAD_SIZE + 4;
constexpr UINT kVarsPerWord = 16;

// Bytes left after the block's position, or 0 when the position is at or past the end, so the
// subtraction never wraps.
DWORD Remaining(const CBlock* pBlock)
{
    return pBlock->GetPosition() < pBlock->GetDataLength() ? pBlock->GetDataLength() - pBlock->GetPosition()
                                                           : 0;
}

// Passes over one text field; anything else there is a damaged block.
bool SkipText(CBlock* pBlock)
{
    if (Remaining(pBlock) < VALUE_LEAD_SIZE)
        return false;
    // Reads the lead's tag without moving the position, so a non-text field fails before anything
    // is passed over.
    const WORD wTag = platform::le::Get16(pBlock->GetBuffer(), pBlock->GetPosition());
    const bool bText = wTag == VT_STRING || wTag == VT_SECURE_STRING || wTag == VT_STRING_UTF8
        || wTag == VT_SECURE_STRING_UTF8;
    return bText && pBlock->SkipOverValue();
}

// Rounds up: 33 variables give 2 + 1 = 3 words, 16 give exactly 1, and 0 gives 0.
UINT WordsFor(UINT nVars)
{
    return nVars / kVarsPerWord + (nVars % kVarsPerWord != 0 ? 1 : 0);
}

} // namespace

void CExclusionList::Initialize(CVekVersDict* pDict)
{
    if (!pDict)
        return;
    const UINT nCount = pDict->GetVarCount();
    // Every byte is reset to 0 and sized to the dictionary, so no flag from an earlier selection
    // survives.
    m_Flags.assign(nCount, 0);
    m_nCount = static_cast<int>(nCount);
    for (UINT i = 0; i < nCount; ++i) {
        const CVekVar* pVar = pDict->GetVarInfo(i);
        if (pVar && (pVar->m_dwFlags & VARFLAG_EXPORT_EXCLUDED) != 0)
            m_Flags[i] = 1;
    }
    m_nVersion = pDict->GetVersIndex();
}

void CExclusionList::IncludeAll()
{
    std::fill(m_Flags.begin(), m_Flags.end(), BYTE(0));
}

BYTE CExclusionList::Exclude(int n) const
{
    // Bounded by both the count and the vector's size, so an index that fits only one of them
    // still reads as included.
    if (n < 0 || n >= m_nCount || static_cast<std::size_t>(n) >= m_Flags.size())
        return 0;
    return m_Flags[static_cast<std::size_t>(n)];
}

void CExclusionList::SetStatus(bool bExclude, int n)
{
    if (n < 0 || n >= m_nCount || static_cast<std::size_t>(n) >= m_Flags.size())
        return;
    m_Flags[static_cast<std::size_t>(n)] = bExclude ? 1 : 0;
}

void CExclusionList::CopyFrom(const CExclusionList& other)
{
    if (&other == this)
        return;
    m_nCount = other.m_nCount;
    m_Flags = other.m_Flags;
    m_nVersion = other.m_nVersion;
    m_strLabel = other.m_strLabel;
    m_bTextsHidden = other.m_bTextsHidden;
}

bool CExclusionList::IsSameAs(const CExclusionList& other) const
{
    // The name is left out, and flags are compared only as zero or nonzero.
    if (m_strLabel != other.m_strLabel || m_nCount != other.m_nCount)
        return false;
    for (int i = 0; i < m_nCount; ++i) {
        if ((Exclude(i) != 0) != (other.Exclude(i) != 0))
            return false;
    }
    return true;
}

bool CExclusionList::ParseProps(CBlock* pBlock, bool bSkipTexts)
{
    CBlock& b = *pBlock;
    b.SetStoring(false);
    const DWORD dwStart = b.GetPosition();
    // Every failure puts the position back where the record began; members are untouched because
    // all values go into locals until the end.
    auto fail = [&] {
        b.SetPosition(dwStart);
        return false;
    };

    UINT nVersion = 0;
    if (!b.GetUint(nVersion))
        return fail();
    QString strName;
    QString strLabel;
    if (bSkipTexts) {
        if (!SkipText(pBlock) || !SkipText(pBlock))
            return fail();
    } else if (!b.Get(strName) || !b.Get(strLabel)) {
        return fail();
    }
    UINT nCount = 0;
    UINT nWords = 0;
    if (!b.GetUint(nCount) || !b.GetUint(nWords))
        return fail();
    // The word count must be the one the variable count gives, and the words must
    // be in the block, before anything is sized by either.
    if (nWords != WordsFor(nCount) || nWords > Remaining(pBlock) / kUintFieldBytes
        || nCount > static_cast<UINT>(INT_MAX))
        return fail();
    // Sized only after the checks above; for example, a count of 20 must come with 2 words, and
    // those need at least 2 * kUintFieldBytes bytes left in the block.
    std::vector<BYTE> flags(nCount, 0);
    for (UINT k = 0; k < nWords; ++k) {
        UINT nWord = 0;
        if (!b.GetUint(nWord))
            return fail();
        for (UINT j = 0; j < kVarsPerWord; ++j) {
            const UINT nVar = k * kVarsPerWord + j;
            // Variable 18 is word 1 bit j = 2, mask 0x8000 >> 2 = 0x2000; bits past the count in
            // the last word are ignored.
            if (nVar < nCount && (nWord & (0x8000u >> j)) != 0)
                flags[nVar] = 1;
        }
    }

    // Members change only here, once every field has been read.
    m_nVersion = static_cast<int>(nVersion);
    m_strName = strName;
    m_strLabel = strLabel;
    m_bTextsHidden = bSkipTexts;
    m_nCount = static_cast<int>(nCount);
    m_Flags = std::move(flags);
    return true;
}

bool CExclusionList::PackProps(CBlock* pBlock) const
{
    if (m_bTextsHidden)
        return false;
    CBlock& b = *pBlock;
    b.SetStoring(true);
    b.PutUint(static_cast<UINT>(m_nVersion));
    if (!b.Put(m_strName) || !b.Put(m_strLabel))
        return false;
    // A negative count is stored as 0 with no words.
    const UINT nCount = m_nCount > 0 ? static_cast<UINT>(m_nCount) : 0;
    const UINT nWords = WordsFor(nCount);
    b.PutUint(nCount);
    b.PutUint(nWords);
    for (UINT k = 0; k < nWords; ++k) {
        UINT nWord = 0;
        for (UINT j = 0; j < kVarsPerWord; ++j) {
            const UINT nVar = k * kVarsPerWord + j;
            // Going through Exclude keeps the index within the flag vector even if it is shorter
            // than the count.
            if (nVar < nCount && Exclude(static_cast<int>(nVar)) != 0)
                nWord |= 0x8000u >> j;
        }
        b.PutUint(nWord);
    }
    return true;
}

// The spin and spin-extra response records.
#include "interview/engine/ZicSpinItems.h"

#include "common/Block.h"
#include "interview/engine/ZicItems.h"

namespace {

// The fewest stored bytes of a part: label, flags, (no initial value), UINT.
constexpr DWORD kMinPart = zic::MIN_STRING + zic::MIN_NUMBER + zic::MIN_NUMBER;

} // namespace

bool CZicSpinItems::MoveData(CBlock* pBlock, WORD)
{
    CBlock& block = *pBlock;
    for (ZicSpecialInt& slot : m_Specials) {
        if (!block.MoveInt(slot.nCode) || !block.MoveUint(slot.nValue))
            return false;
    }
    // When storing, the count comes from the vector. When reading, MoveUint overwrites it with the
    // stored count.
    UINT nCount = static_cast<UINT>(m_Parts.size());
    if (!block.MoveUint(nCount))
        return false;
    if (!block.IsStoring()) {
        // Before the vector is sized, the stored count is checked against the block at kMinPart
        // bytes per part. A count the block cannot hold fails the read instead of being allocated.
        if (!zic::CountFits(&block, nCount, kMinPart))
            return false;
        // assign drops any parts from an earlier read, so nExtra starts at 0 until the spin-extra
        // record reads it.
        m_Parts.assign(nCount, ZicSpinPart());
    }
    for (ZicSpinPart& part : m_Parts) {
        if (!block.MoveString(part.strLabel) || !block.MoveDword(part.dwFlags))
            return false;
        // The initial value may be absent; the UINT then follows at once.
        if (block.IsStoring()) {
            if (!block.Put(part.strInitial))
                return false;
        } else if (!block.Get(part.strInitial)) {
            part.strInitial.clear();
        }
        if (!block.MoveUint(part.nValue))
            return false;
    }
    return true;
}

bool CZicSpinItems::Equals(const CZicResponseItems& other) const
{
    const auto* p = dynamic_cast<const CZicSpinItems*>(&other);
    return p && BaseEquals(other) && m_Specials == p->m_Specials && m_Parts == p->m_Parts;
}

bool CZicSpinExtraItems::MoveData(CBlock* pBlock, WORD wVersion)
{
    // The extra values come after all the parts, one UINT each in part order, not inside each
    // part.
    if (!CZicSpinItems::MoveData(pBlock, wVersion))
        return false;
    for (ZicSpinPart& part : m_Parts) {
        if (!pBlock->MoveUint(part.nExtra))
            return false;
    }
    return true;
}

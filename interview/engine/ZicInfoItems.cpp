// CZicInfoItems: the information-screen record in its three versions.
#include "interview/engine/ZicInfoItems.h"

#include "common/Block.h"
#include "interview/engine/ZicDoc.h"

CZicInfoItems::CZicInfoItems()
    : CZicItems(ZIC_KIND_INFO, VERSION)
{
}

// A missing variable index on read becomes -1 instead of failing; the version then decides whether
// the picture fields and item number follow.
bool CZicInfoItems::MoveData(CBlock* pBlock)
{
    CBlock& block = *pBlock;
    if (!block.MoveString(m_strText) || !block.MoveString(m_strText2) || !block.MoveInt(m_nRespondent)
        || !block.MoveString(m_strAudio) || !block.MoveDword(m_dwFlags))
        return false;
    if (block.IsStoring())
        block.PutInt(m_nVarIndex);
    else if (!block.GetInt(m_nVarIndex))
        m_nVarIndex = -1;

    // Fields past the index depend on the version the record was read with.
    const WORD wVersion = GetStoredVersion();
    if (wVersion >= 2) {
        if (!block.MoveString(m_strPicture) || !block.MoveDword(m_dwPictureFlags))
            return false;
    } else {
        // Version 1 has no picture, so reads clear any earlier value.
        m_strPicture.clear();
        m_dwPictureFlags = 0;
    }
    if (wVersion >= 3)
        return block.MoveUint(m_nItemNumber);
    // Before version 3 there is no item number; it reads as 0.
    m_nItemNumber = 0;
    return true;
}

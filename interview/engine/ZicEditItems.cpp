// CZicEditItems: the edit-check record, its optional fields and the transfer list of later versions.
#include "interview/engine/ZicEditItems.h"

#include "common/Block.h"
#include "interview/engine/ZicDoc.h"

CZicEditItems::CZicEditItems()
    : CZicItems(ZIC_KIND_EDIT, VERSION)
{
}

bool CZicEditItems::MoveData(CBlock* pBlock)
{
    CBlock& block = *pBlock;
    if (!block.MoveInt(m_nTarget) || !block.MoveInt(m_nMaybe) || !block.MoveString(m_strMessage)
        || !block.MoveString(m_strPath) || !m_Expr.MoveData(pBlock))
        return false;

    if (block.IsStoring()) {
        if (!block.Put(m_strTitle))
            return false;
        block.PutDword(m_dwFlags);
        block.PutInt(m_nOption);
        block.PutInt(m_nTransferVar);
        block.PutUint(static_cast<UINT>(m_TransferVars.size()));
        for (UINT nVar : m_TransferVars)
            block.PutUint(nVar);
        return true;
    }

    // The optional fields end at the first one missing; it and the rest keep their defaults.
    m_strTitle.clear();
    m_dwFlags = 0;
    m_nOption = 0;
    m_nTransferVar = -1;
    if (block.Get(m_strTitle) && block.GetDword(m_dwFlags) && block.GetInt(m_nOption))
        block.GetInt(m_nTransferVar);

    m_TransferVars.clear();
    if (GetStoredVersion() < 3) {
        if (m_nTransferVar >= 0)
            m_TransferVars.push_back(static_cast<UINT>(m_nTransferVar));
        return true;
    }
    UINT nCount = 0;
    if (!block.GetUint(nCount) || !zic::CountFits(pBlock, nCount, zic::MIN_NUMBER))
        return false;
    m_TransferVars.assign(nCount, 0);
    for (UINT& nVar : m_TransferVars) {
        if (!block.GetUint(nVar))
            return false;
    }
    return true;
}

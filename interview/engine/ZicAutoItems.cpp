// CZicAutoItems: the automatic-value record, whose last field depends on the value type.
#include "interview/engine/ZicAutoItems.h"

#include "common/Block.h"
#include "interview/engine/ZicDoc.h"

CZicAutoItems::CZicAutoItems()
    : CZicItems(ZIC_KIND_AUTO, VERSION)
{
}

bool CZicAutoItems::MoveData(CBlock* pBlock)
{
    CBlock& block = *pBlock;
    if (!block.MoveInt(m_nVarIndex) || !block.MoveInt(m_nType))
        return false;
    if (!block.IsStoring()) {
        m_strText.clear();
        m_Expr = CExpr();
    }
    if (HasText(m_nType))
        return block.MoveString(m_strText);
    if (HasExpr(m_nType))
        return m_Expr.MoveData(pBlock);
    return true;
}

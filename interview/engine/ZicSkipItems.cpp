// CZicSkipItems: the skip record.
#include "interview/engine/ZicSkipItems.h"

#include "common/Block.h"
#include "interview/engine/ZicDoc.h"

CZicSkipItems::CZicSkipItems()
    : CZicItems(ZIC_KIND_SKIP, VERSION)
{
}

bool CZicSkipItems::MoveData(CBlock* pBlock)
{
    CBlock& block = *pBlock;
    // Fields go in stored order, with the condition between the jump-on-unknown value and the
    // replace flag. The && chain stops at the first failure, so later fields are left untouched.
    return block.MoveInt(m_nTarget) && block.MoveInt(m_nSkipCode) && block.MoveInt(m_nJumpUnknown)
        && m_Expr.MoveData(pBlock) && block.MoveInt(m_nReplace);
}

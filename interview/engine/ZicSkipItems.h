// CZicSkipItems, the skip record (item kind 3) of an interview control file.
#pragma once

#include "common/Expr.h"
#include "interview/engine/ZicItems.h"

// Skip record, version 1. Fields in stored order:
//   INT target item (1-based; 0 or less none)   INT skip-code choice (1 alternate)
//   INT jump on unknown   the condition (CExpr)   INT replace entered values
class CZicSkipItems : public CZicItems
{
public:
    static constexpr WORD VERSION = 1;

    CZicSkipItems();
    bool MoveData(CBlock* pBlock) override;

    int m_nTarget = 0;
    int m_nSkipCode = 0;
    int m_nJumpUnknown = 0;
    CExpr m_Expr;
    int m_nReplace = 0;
};

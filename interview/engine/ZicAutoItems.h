// CZicAutoItems, the automatic-value record (item kind 9) of an interview control file.
#pragma once

#include "common/Expr.h"
#include "interview/engine/ZicItems.h"

#include <QString>

// Automatic-value record, version 1. Fields in stored order:
//   INT variable index   INT value type
//   type 6: CString, the fixed text value
//   types 7, 8, 10, 11: CExpr, the expression that computes the value
class CZicAutoItems : public CZicItems
{
public:
    static constexpr WORD VERSION = 1;

    CZicAutoItems();
    bool MoveData(CBlock* pBlock) override;

    // Whether a value type carries the text or the expression.
    static bool HasText(int nType) { return nType == 6; }
    static bool HasExpr(int nType) { return nType == 7 || nType == 8 || nType == 10 || nType == 11; }

    int m_nVarIndex = 0;
    int m_nType = 0;
    QString m_strText;
    CExpr m_Expr;
};

// CZicEditItems, the edit-check record (item kind 4) of an interview control file.
#pragma once

#include "common/Expr.h"
#include "interview/engine/ZicItems.h"

#include <QString>

#include <vector>

// Edit flags.
inline constexpr DWORD ZIC_EDIT_LAUNCH = 0x40000000; // launch the next questionnaire
inline constexpr DWORD ZIC_EDIT_LOOP_BACK = 0x80000000;
inline constexpr DWORD ZIC_EDIT_OPEN_DOC = 0x08000000; // open the path as a document

// Edit-check record, version 3. Fields in stored order:
//   INT target (a relative move)   INT maybe switch   CString message   CString path
//   the condition (CExpr)
//   CString title, DWORD flags, INT, INT transfer variable: optional in turn; the
//     first one missing gives it and the rest their defaults ("", 0, 0, -1)
//   v>=3: UINT n and n UINT variable indices carried to the next questionnaire
// Records of versions 1 and 2 read a transfer variable of 0 or more as a list
// of that one index, any other as an empty list.
class CZicEditItems : public CZicItems
{
public:
    static constexpr WORD VERSION = 3;

    CZicEditItems();
    bool MoveData(CBlock* pBlock) override;

    int m_nTarget = 0;
    int m_nMaybe = 0;
    QString m_strMessage;
    QString m_strPath;
    CExpr m_Expr;
    QString m_strTitle;
    DWORD m_dwFlags = 0;
    int m_nOption = 0;
    int m_nTransferVar = -1;
    std::vector<UINT> m_TransferVars;
};

// CTreeExpr, the expression printer: a compiled expression read back into a tree and printed in words.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <memory>
#include <vector>

class CExpr;
class CTransItems;
class CVarDict;

// One node of the tree over a CExpr's prefix-ordered tokens, with its operands as
// children. Products print expressions from specification files that may have
// been written elsewhere, so reading stops, and what is left prints as nothing,
// where the token array ends, where a token is not one the language has, or where
// the nesting reaches kMaxDepth; nothing past the array is ever read.
class CTreeExpr
{
public:
    // Reads the sub-expression at *pnToken and leaves the cursor after it. Once
    // reading has stopped the cursor stays at the end of the array, so no later
    // node reads the rest of a sub-expression as one of its own.
    CTreeExpr(const CExpr* pExpr, UINT* pnToken, UINT nDepth = 0);
    ~CTreeExpr();
    CTreeExpr(const CTreeExpr&) = delete;
    CTreeExpr& operator=(const CTreeExpr&) = delete;

    // The node in words with the current language's standard texts (the built-in
    // English ones without pTrans), in parentheses when nPrec binds tighter than
    // the node. A variable prints as its name when it is automatic, else as its
    // element's translated question number.
    QString InFix(UINT nPrec, const CTransItems* pTrans, const CVarDict* pVarDict) const;

    // The whole expression from its first token.
    static QString Print(const CExpr& expr, const CTransItems* pTrans, const CVarDict* pVarDict);

    // The evaluator refuses deeper token arrays too; the checker produces none
    // deeper than its own cap, which lies below this one.
    static constexpr UINT kMaxDepth = 256;

private:
    void AddNode(UINT* pnToken, UINT nDepth);
    QString Child(std::size_t n, UINT nPrec, const CTransItems* pTrans, const CVarDict* pVarDict) const;
    QString Variable(const CVarDict* pVarDict) const;
    QString Number() const;

    const CExpr* m_pExpr;
    DWORD m_dwToken = 0;
    // False where reading stopped: the node prints as nothing.
    bool m_bRead = false;
    std::vector<std::unique_ptr<CTreeExpr>> m_Children;
};

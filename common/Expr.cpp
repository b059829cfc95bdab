// CExpr: the stored form of a compiled expression and table-category expansion.
#include "common/Expr.h"

#include "common/Block.h"

#include <utility>
#include <vector>

namespace {

// The smallest stored field of each list: a DWORD is a lead and 4 bytes, a string
// at least its lead. A count that could not fit in what is left of the block is
// refused before anything is allocated for it.
constexpr DWORD kMinDwordField = VALUE_LEAD_SIZE + 4;
constexpr DWORD kMinStringField = VALUE_LEAD_SIZE;

DWORD BytesLeft(const CBlock& block)
{
    const DWORD dwLen = block.GetDataLength();
    const DWORD dwPos = block.GetPosition();
    return dwPos < dwLen ? dwLen - dwPos : 0;
}

bool ReadCount(CBlock& block, DWORD dwMinField, UINT& nCount)
{
    UINT n = 0;
    if (!block.GetUint(n))
        return false;
    if (n > BytesLeft(block) / dwMinField)
        return false;
    nCount = n;
    return true;
}

bool ReadDwords(CBlock& block, QList<DWORD>& out)
{
    UINT nCount = 0;
    if (!ReadCount(block, kMinDwordField, nCount))
        return false;
    QList<DWORD> values;
    values.reserve(static_cast<qsizetype>(nCount));
    for (UINT i = 0; i < nCount; ++i) {
        DWORD dw = 0;
        if (!block.GetDword(dw))
            return false;
        values.append(dw);
    }
    out = std::move(values);
    return true;
}

bool ReadStrings(CBlock& block, QStringList& out)
{
    UINT nCount = 0;
    if (!ReadCount(block, kMinStringField, nCount))
        return false;
    QStringList values;
    values.reserve(static_cast<qsizetype>(nCount));
    for (UINT i = 0; i < nCount; ++i) {
        QString str;
        if (!block.Get(str))
            return false;
        values.append(str);
    }
    out = std::move(values);
    return true;
}

void WriteDwords(CBlock& block, const QList<DWORD>& values)
{
    block.PutUint(static_cast<UINT>(values.size()));
    for (DWORD dw : values)
        block.PutDword(dw);
}

bool WriteStrings(CBlock& block, const QStringList& values)
{
    block.PutUint(static_cast<UINT>(values.size()));
    for (const QString& str : values) {
        if (!block.Put(str))
            return false;
    }
    return true;
}

} // namespace

bool CExpr::MoveData(CBlock* pBlock)
{
    CBlock& block = *pBlock;
    if (block.IsStoring()) {
        if (!block.Put(m_strText))
            return false;
        WriteDwords(block, m_Tokens);
        if (!WriteStrings(block, m_VarNames) || !WriteStrings(block, m_StrConsts))
            return false;
        WriteDwords(block, m_NumConsts);
        WriteDwords(block, m_ElemNums);
        return true;
    }

    // Read into a copy so that a record that breaks off halfway changes nothing.
    const DWORD dwStart = block.GetPosition();
    CExpr read;
    bool bOk = block.Get(read.m_strText) && ReadDwords(block, read.m_Tokens)
        && ReadStrings(block, read.m_VarNames) && ReadStrings(block, read.m_StrConsts)
        && ReadDwords(block, read.m_NumConsts);
    if (bOk) {
        // Records written before the element numbers were stored end here. What follows
        // them is the block's end or the owner's next field, which in every record that
        // holds an expression is an int or a string, never a UINT.
        UINT nCount = 0;
        const DWORD dwBeforeCount = block.GetPosition();
        if (block.GetUint(nCount)) {
            block.SetPosition(dwBeforeCount);
            bOk = ReadDwords(block, read.m_ElemNums);
        }
    }
    if (!bOk) {
        block.SetPosition(dwStart);
        return false;
    }
    *this = std::move(read);
    return true;
}

void CExpr::Copy(const CExpr* pCopy)
{
    if (pCopy == this)
        return;
    m_strText = pCopy->m_strText;
    m_Tokens = pCopy->m_Tokens;
    m_VarNames = pCopy->m_VarNames;
    m_StrConsts = pCopy->m_StrConsts;
    m_NumConsts = pCopy->m_NumConsts;
    m_ElemNums = pCopy->m_ElemNums;
}

void CExpr::TableCat(int nCat)
{
    std::vector<bool> shifted(static_cast<std::size_t>(m_ElemNums.size()), false);
    for (DWORD dwToken : m_Tokens) {
        const WORD wType = TokenType(dwToken);
        if (!(wType & TT_VAR) || !(wType & TF_TABLE_CAT))
            continue;
        const WORD wIndex = TokenIndex(dwToken);
        // A token may name an entry that has no element number (a damaged record);
        // there is nothing to shift then.
        if (wIndex >= shifted.size() || shifted[wIndex])
            continue;
        shifted[wIndex] = true;
        m_ElemNums[wIndex] += static_cast<DWORD>(nCat);
    }
}

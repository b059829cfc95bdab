// Fuzz target: CExpr::MoveData reading arbitrary block content, and what it read
// written and read back.
#include "common/Block.h"
#include "common/Expr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Require(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

bool SameDwords(const QList<DWORD>& a, const QList<DWORD>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<BYTE> flat(BLOCK_LEAD_SIZE + size);
    platform::le::Put16(flat.data(), 0, BLOCK_LEAD_MAGIC);
    platform::le::Put16(flat.data(), 2, BT_DATA_VALUES);
    platform::le::Put32(flat.data(), 4, static_cast<DWORD>(size));
    std::copy(data, data + size, flat.begin() + BLOCK_LEAD_SIZE);

    CBlock block;
    if (block.PasteBlock(flat.data(), static_cast<DWORD>(flat.size()), BT_DATA_VALUES) == 0)
        return 0;
    CExpr expr;
    if (!expr.MoveData(&block)) {
        Require(block.GetPosition() == 0);
        return 0;
    }
    Require(block.GetPosition() <= block.GetDataLength());

    expr.TableCat(1);

    // Whatever was read must store and read back with the same tables.
    CBlock out;
    out.SetStoring(true);
    Require(expr.MoveData(&out));
    out.SetStoring(false);
    out.SetPosition(0);
    CExpr again;
    Require(again.MoveData(&out));
    Require(out.GetPosition() == out.GetDataLength());
    Require(SameDwords(again.m_Tokens, expr.m_Tokens));
    Require(SameDwords(again.m_NumConsts, expr.m_NumConsts));
    Require(SameDwords(again.m_ElemNums, expr.m_ElemNums));
    Require(again.m_VarNames.size() == expr.m_VarNames.size());
    Require(again.m_StrConsts.size() == expr.m_StrConsts.size());
    return 0;
}

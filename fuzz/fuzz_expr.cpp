// Fuzz target: CExpr::MoveData reading arbitrary block content, what it read
// written and read back and printed in words without reading past its tokens;
// the same bytes as typed text through the expression checker, whose accepted
// token streams the evaluator must walk and the printer print to their end.
#include "common/Block.h"
#include "common/Expr.h"
#include "common/VekEval.h"
#include "designer/model/Parser.h"
#include "designer/model/TransItems.h"
#include "designer/model/TreeExpr.h"
#include "designer/model/VarDict.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Require(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// English texts and a dictionary holding an asked variable A and an automatic
// variable B, so that both ways of printing a variable are reached.
struct PrintContext
{
    PrintContext()
    {
        trans.Process(0x0409);
        for (const auto& [name, type] : { std::pair { "A", 0x1 }, std::pair { "B", 0x1002 } }) {
            auto* pVar = new CVarItems;
            pVar->m_strName = QString::fromLatin1(name);
            pVar->m_strQNumTrans = QStringLiteral("Q") + pVar->m_strName;
            pVar->m_iType = type;
            dict.Add(pVar);
        }
    }
    CTransItems trans;
    CVarDict dict;
};

const PrintContext& Context()
{
    static const PrintContext context;
    return context;
}

// Prints the tree at token 0 and returns where reading ended, which may never
// lie past the array. The arrays are sized exactly, so that the sanitizer sees a
// read past any of them.
UINT PrintTokens(const CExpr& expr, QString* pText)
{
    CExpr exact = expr;
    exact.m_Tokens.squeeze();
    exact.m_VarNames.squeeze();
    exact.m_StrConsts.squeeze();
    exact.m_NumConsts.squeeze();
    exact.m_ElemNums.squeeze();
    UINT nEnd = 0;
    const CTreeExpr root(&exact, &nEnd);
    Require(nEnd <= static_cast<UINT>(exact.m_Tokens.size()));
    *pText = root.InFix(0, &Context().trans, &Context().dict);
    return nEnd;
}

bool SameDwords(const QList<DWORD>& a, const QList<DWORD>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Whatever the checker accepts is one whole expression whose table indices hold.
void CheckText(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const bool bPrint = std::getenv("VEK_FUZZ_PRINT") != nullptr;
    for (int nMode = 0; nMode < 3; ++nMode) {
        CExpr expr;
        CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
        const bool bOk = nMode == 0 ? parser.ParseLogical(text)
            : nMode == 1            ? parser.ParseMath(text)
                                    : parser.ParseString(text);
        if (!bOk) {
            const UINT nCode = parser.GetErrorCode();
            Require(nCode == 0 || (nCode > 400 && nCode <= 425));
            Require(!parser.GetErrorString().isEmpty());
            continue;
        }
        Require(parser.GetErrorCode() == 0 && !expr.m_Tokens.isEmpty());
        for (const DWORD dwToken : expr.m_Tokens) {
            const WORD wType = TokenType(dwToken);
            const WORD wIndex = TokenIndex(dwToken);
            if ((wType & 0xFF00) == TT_VAR)
                Require(wIndex < expr.m_VarNames.size());
            else if ((wType & 0xFFF0) == TT_STRING)
                Require(wIndex < expr.m_StrConsts.size());
            else if ((wType & 0xFFF0) == (TT_CONST | TF_CONST_TABLE))
                Require(wIndex < expr.m_NumConsts.size());
        }
        CVekEval eval(&expr, nullptr);
        try {
            eval.FlushExpr();
        } catch (const CNumValueException&) {
            std::abort();
        }
        Require(eval.GetPosition() == expr.m_Tokens.size());
        QString strWords;
        Require(PrintTokens(expr, &strWords) == static_cast<UINT>(expr.m_Tokens.size()));
        if (bPrint)
            std::fprintf(stderr, "accepted (%c): %s\n    printed: %s\n", "CMS"[nMode],
                text.toUtf8().constData(), strWords.toUtf8().constData());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    // The checker inserts operators into its output as it goes; typed
    // expressions are short, so long inputs add nothing but time.
    if (size <= 4096)
        CheckText(data, size);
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

    QString strWords;
    PrintTokens(expr, &strWords);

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

// Shared by the evaluator tests: compiled expressions written by hand from the token encoding, and a small
// interview.
#pragma once

#include "common/Block.h"
#include "common/Expr.h"
#include "common/VekEval.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

namespace evaltest {

// Tokens, straight from the encoding: type << 16 | index.
inline DWORD And()
{
    return MakeToken(TT_LOGOP, LOP_AND);
}
inline DWORD Or()
{
    return MakeToken(TT_LOGOP, LOP_OR);
}
inline DWORD Not()
{
    return MakeToken(TT_LOGOP, LOP_NOT);
}
inline DWORD Rel(WORD wRel, WORD wFlags = 0)
{
    return MakeToken(static_cast<WORD>(TT_RELOP | wFlags), wRel);
}
inline DWORD Eq()
{
    return Rel(REL_EQ);
}
inline DWORD Ne()
{
    return Rel(REL_NE);
}
inline DWORD Op(WORD wOp)
{
    return MakeToken(TT_NUMOP, wOp);
}
inline DWORD Fn(WORD wId, int nArgs)
{
    return MakeToken(static_cast<WORD>(TT_FUNC | nArgs), wId);
}
inline DWORD Spec(WORD wSpecial)
{
    return MakeToken(TT_SPECIAL, wSpecial);
}
inline DWORD ListOf(WORD nCount, bool bStrings = false)
{
    return MakeToken(static_cast<WORD>(TT_LIST | (bStrings ? TF_REL_STRING : 0)), nCount);
}
// A whole number small enough to travel in the token itself.
inline DWORD Small(WORD wValue)
{
    return MakeToken(TT_CONST, wValue);
}

// One piece of a hand-written expression: a raw token, or a name, text or
// number that goes into its table.
struct Piece
{
    enum Kind { Raw, Var, Str, Num };
    Kind kind = Raw;
    DWORD token = 0;
    QString text;
    DWORD digits = 0;
    int decimals = 0;

    Piece(DWORD dwToken)
        : token(dwToken)
    {
    }
    Piece(Kind k, QString s)
        : kind(k)
        , text(std::move(s))
    {
    }
    Piece(DWORD dwDigits, int nDecimals)
        : kind(Num)
        , digits(dwDigits)
        , decimals(nDecimals)
    {
    }
};

inline Piece V(const char* name)
{
    return Piece(Piece::Var, QString::fromUtf8(name));
}
inline Piece S(const char* text)
{
    return Piece(Piece::Str, QString::fromUtf8(text));
}
// A number from the numeric-constant table: its digits and the count of decimals.
inline Piece N(DWORD dwDigits, int nDecimals = 0)
{
    return Piece(dwDigits, nDecimals);
}

// The variables of the test interview, in dictionary order.
inline const QStringList& VarNames()
{
    static const QStringList names = { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("DK"),
        QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("SK"), QStringLiteral("NOVAL"),
        QStringLiteral("C"), QStringLiteral("NOTEXT") };
    return names;
}

// Builds a CExpr as the designer's compiler would: names into the name table
// with their dictionary index, texts and long numbers into their tables.
inline CExpr Build(const std::vector<Piece>& pieces, bool bElemNums = true)
{
    CExpr expr;
    for (const Piece& p : pieces) {
        switch (p.kind) {
        case Piece::Raw:
            expr.m_Tokens.append(p.token);
            break;
        case Piece::Var: {
            qsizetype i = expr.m_VarNames.indexOf(p.text);
            if (i < 0) {
                i = expr.m_VarNames.size();
                expr.m_VarNames.append(p.text);
                if (bElemNums)
                    expr.m_ElemNums.append(static_cast<DWORD>(VarNames().indexOf(p.text.toUpper())));
            }
            expr.m_Tokens.append(MakeToken(TT_VAR, static_cast<WORD>(i)));
            break;
        }
        case Piece::Str:
            expr.m_Tokens.append(MakeToken(TT_STRING, static_cast<WORD>(expr.m_StrConsts.size())));
            expr.m_StrConsts.append(p.text);
            break;
        case Piece::Num:
            expr.m_Tokens.append(MakeToken(static_cast<WORD>(TT_CONST | TF_CONST_TABLE | p.decimals),
                static_cast<WORD>(expr.m_NumConsts.size())));
            expr.m_NumConsts.append(p.digits);
            break;
        }
    }
    return expr;
}

// An interview over a small dictionary:
//   A = 1; B = [1, 3]; DK = don't know with code 8 and the range [0, 10];
//   S = "hello"; M missing; SK skipped (first kind); NOVAL has no value record
//   (allowed range 5 to 10); C = 2.5; NOTEXT has no value record.
class EvalFixture
{
public:
    EvalFixture()
    {
        CBlock::SetEncryption(nullptr);
        for (const QString& name : VarNames()) {
            CVekVar* pVar = m_dict.AddVar();
            pVar->m_strName = name;
            pVar->m_iType = VARTYPE_NUMERIC;
        }
        CVekVar* pNoVal = m_dict.GetVarInfo(6);
        pNoVal->m_lMin = 5;
        pNoVal->m_lMax = 10;
        m_data.Create(&m_file, static_cast<UINT>(VarNames().size()), BT_DATA_VALUES, false);
        m_data.SetDict(&m_dict);
        m_dict.SetValues(&m_data);

        Set(0, 1, 1, 1, VAL_SET, 1, QStringLiteral("1"));
        Set(1, 1, 3, 1, VAL_SET, 0, QStringLiteral("1-3"));
        Set(2, 0, 10, 1, static_cast<WORD>(VAL_KEPT | VAL_SET | VAL_DK), 8, QStringLiteral("Don't know"));
        Set(3, 0, 0, 1, VAL_SET, 0, QStringLiteral("hello"));
        Set(4, 0, 0, 1, VAL_MISSING, 0, QStringLiteral("[Empty]"));
        Set(5, 0, 0, 1, static_cast<WORD>(VAL_KEPT | VAL_SET | VAL_SKIP1), 0, QStringLiteral("[Skipped]"));
        Set(7, 25, 25, 10, VAL_SET, 0, QStringLiteral("2.5"));
    }

    CVekValue* Set(
        UINT nIndex, LONG lMin, LONG lMax, LONG lDiv, WORD wFlags, LONG lData, const QString& strDisp)
    {
        CVekValue* pValue = m_data.NewVarData(nIndex);
        pValue->SetRange(lMin, lMax, lDiv);
        pValue->m_wFlags = wFlags;
        pValue->m_lData = lData;
        pValue->m_strDisp = strDisp;
        return pValue;
    }

    platform::MemFile m_file;
    CVekVersDict m_dict;
    CVekIntData m_data;
};

inline const char* LogName(LOGVALUE v)
{
    return v == LOG_TRUE ? "true" : v == LOG_FALSE ? "false" : "unknown";
}

} // namespace evaltest

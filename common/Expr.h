// CExpr, the compiled expression record, and the encoding of its 32-bit tokens.
#pragma once

#include "platform/Types.h"

#include <QList>
#include <QString>
#include <QStringList>

class CBlock;

// A token is type << 16 | index. The type's high bits say what the token is; some
// of its low bits refine it (see the flags below).
constexpr DWORD MakeToken(WORD wType, WORD wIndex)
{
    return (static_cast<DWORD>(wType) << 16) | wIndex;
}
constexpr WORD TokenType(DWORD dwToken)
{
    return static_cast<WORD>(dwToken >> 16);
}
constexpr WORD TokenIndex(DWORD dwToken)
{
    return static_cast<WORD>(dwToken & 0xFFFF);
}

// Token types.
inline constexpr WORD TT_PUNC = 0x8000; // index: the character; 0 = end
inline constexpr WORD TT_LOGOP = 0x4000; // index: LOP_*
inline constexpr WORD TT_NUMOP = 0x2000; // index: NOP_*
inline constexpr WORD TT_RELOP = 0x1000; // index: REL_*; flags TF_REL_*
inline constexpr WORD TT_LIST = 0x0800; // {...}, with = or ^= only
inline constexpr WORD TT_FUNC = 0x0400; // index: function id; low nibble: argument count
inline constexpr WORD TT_VAR = 0x0200; // index: variable-name table; flag TF_TABLE_CAT
inline constexpr WORD TT_CONST = 0x0100; // numeric constant; flag TF_CONST_TABLE
inline constexpr WORD TT_STRING = 0x0180; // index: string-constant table
inline constexpr WORD TT_SPECIAL = 0x0110; // index: SC_*
inline constexpr WORD TT_DOT = 0x0120; // "." alone

// What a token is, read from its type word as every walker of a token array
// reads it: the first type bit set decides, and a constant's further bits tell a
// string, a special answer and "." from a number.
enum class ExprKind { Bad, Punc, LogOp, NumOp, Rel, List, Func, Var, Num, String, Special, Dot };
constexpr ExprKind ExprKindOf(WORD wType)
{
    if (wType & TT_PUNC)
        return ExprKind::Punc;
    if (wType & TT_LOGOP)
        return ExprKind::LogOp;
    if (wType & TT_NUMOP)
        return ExprKind::NumOp;
    if (wType & TT_RELOP)
        return ExprKind::Rel;
    if (wType & TT_LIST)
        return ExprKind::List;
    if (wType & TT_FUNC)
        return ExprKind::Func;
    if (wType & TT_VAR)
        return ExprKind::Var;
    if (wType & TT_CONST) {
        if ((wType & TT_STRING) == TT_STRING)
            return ExprKind::String;
        if ((wType & TT_SPECIAL) == TT_SPECIAL)
            return ExprKind::Special;
        if ((wType & TT_DOT) == TT_DOT)
            return ExprKind::Dot;
        return ExprKind::Num;
    }
    return ExprKind::Bad;
}

// Flags carried in the low bits of a type.
inline constexpr WORD TF_REL_SPECIAL = 0x0010; // relation whose right side is a special constant
inline constexpr WORD TF_REL_STRING = 0x0080; // relation comparing strings
inline constexpr WORD TF_REL_LIST = 0x0800; // relation against a list
inline constexpr WORD TF_TABLE_CAT = 0x0020; // variable of a table category
inline constexpr WORD TF_CONST_TABLE = 0x0040; // numeric constant held in the numeric-constant table
inline constexpr WORD TF_NIBBLE_MASK = 0x000F; // function argument count, or constant decimals (0 to 7)

// Punctuation index that ends the token array.
inline constexpr WORD PUNC_END = 0;

// Logical operators.
inline constexpr WORD LOP_AND = 0x2001; // "and", "&"
inline constexpr WORD LOP_OR = 0x2002; // "or", "|"
inline constexpr WORD LOP_NOT = 0x1003; // "not", "^"

// Arithmetic operators.
inline constexpr WORD NOP_MUL = 0x2100;
inline constexpr WORD NOP_DIV = 0x2200;
inline constexpr WORD NOP_ADD = 0x2300;
inline constexpr WORD NOP_SUB = 0x2400;
inline constexpr WORD NOP_TOLERANCE = 0x2500; // "~"
inline constexpr WORD NOP_NEGATE = 0x1500; // unary minus

// Relations; ^< reads as >= and ^> as <=.
inline constexpr WORD REL_EQ = 0x2020; // =
inline constexpr WORD REL_NE = 0x2030; // ^=
inline constexpr WORD REL_LT = 0x2080; // <
inline constexpr WORD REL_GE = 0x2090; // >=, ^<
inline constexpr WORD REL_GT = 0x20A0; // >
inline constexpr WORD REL_LE = 0x20B0; // <=, ^>

// Special constants.
inline constexpr WORD SC_DK = 1;
inline constexpr WORD SC_REF = 2;
inline constexpr WORD SC_NA = 3;
inline constexpr WORD SC_SK = 4;
inline constexpr WORD SC_SK1 = 5;
inline constexpr WORD SC_SK2 = 6;
inline constexpr WORD SC_MSG = 7;

// A compiled expression: the source text, the tokens in prefix order and the tables
// the tokens point into. It is stored inside its owner's record block; the owner
// calls MoveData at the expression's place among its own fields.
class CExpr
{
public:
    CExpr() = default;

    // Reads or writes the stored form, following the block's storing flag. A failed
    // read leaves the expression as it was. The element-number list may be absent
    // (older files) and then reads as empty.
    bool MoveData(CBlock* pBlock);
    void Copy(const CExpr* pCopy);
    // Shifts the element number of every table-category variable by nCat, once per
    // variable-name entry however many tokens name it.
    void TableCat(int nCat);

    QString m_strText;
    QList<DWORD> m_Tokens;
    QStringList m_VarNames;
    QStringList m_StrConsts;
    QList<DWORD> m_NumConsts;
    // For each variable-name entry, the variable's index in the version dictionary.
    QList<DWORD> m_ElemNums;
};

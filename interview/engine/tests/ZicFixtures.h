// Test helpers for the control-file item records: value fields written from the block layout, and block
// plumbing.
#pragma once

#include "common/Block.h"
#include "common/Expr.h"
#include "platform/Types.h"
#include "testsupport/TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

// Value fields as the block layout defines them: a WORD tag, a WORD length, the
// bytes, all little-endian. Written here from the layout, not by CBlock.
namespace fx {

inline QByteArray Le(std::uint32_t v, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}
inline QByteArray Field(WORD tag, const QByteArray& bytes)
{
    return Le(tag, 2) + Le(static_cast<std::uint32_t>(bytes.size()), 2) + bytes;
}
inline QByteArray Lead(WORD kind, WORD version)
{
    return Field(0xB206, Le((std::uint32_t { kind } << 16) | version, 4));
}
inline QByteArray Uint(std::uint32_t v)
{
    return Field(0xB204, Le(v, 4));
}
inline QByteArray Int(std::int32_t v)
{
    return Field(0xB205, Le(static_cast<std::uint32_t>(v), 4));
}
inline QByteArray Dword(std::uint32_t v)
{
    return Field(0xB206, Le(v, 4));
}
inline QByteArray Long(std::int32_t v)
{
    return Field(0xB207, Le(static_cast<std::uint32_t>(v), 4));
}
inline QByteArray Word(WORD v)
{
    return Field(0xB209, Le(v, 2));
}
inline QByteArray Byte(BYTE v)
{
    return Field(0xB202, Le(v, 1));
}
// An empty text is the empty 1252 string; any other is UTF-8.
inline QByteArray Str(const char* utf8)
{
    const QByteArray bytes(utf8);
    return bytes.isEmpty() ? Field(0xB208, {}) : Field(0xB20E, bytes);
}
inline QByteArray Char(char c)
{
    return Field(0xB20D, QByteArray(1, c));
}

// The expression "A=1": text, tokens (=, A, 1, end), one variable name, no
// string or numeric constants, element number 3.
inline QByteArray ExprA1()
{
    return Str("A=1") + Uint(4) + Dword(0x10002020) + Dword(0x02000000) + Dword(0x01000001)
        + Dword(0x80000000) + Uint(1) + Str("A") + Uint(0) + Uint(0) + Uint(1) + Dword(3);
}
inline CExpr MakeExprA1()
{
    CExpr e;
    e.m_strText = QStringLiteral("A=1");
    e.m_Tokens = { 0x10002020, 0x02000000, 0x01000001, 0x80000000 };
    e.m_VarNames = { QStringLiteral("A") };
    e.m_ElemNums = { 3 };
    return e;
}

} // namespace fx

// A block holding `bytes` as if read from a file, ready to be read from position 0.
inline void Load(CBlock& block, const QByteArray& bytes)
{
    block.SetStoring(true);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    block.SetStoring(false);
}

inline QByteArray Stored(const CBlock& block)
{
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<int>(block.GetDataLength()));
}

// Qt's QList::operator== hands memcmp a null pointer for an empty list, which the
// undefined-behaviour sanitizer stops on; compare as vectors instead.
inline std::vector<DWORD> V(const QList<DWORD>& list)
{
    return std::vector<DWORD>(list.begin(), list.end());
}

inline void ExpectSameExpr(const CExpr& actual, const CExpr& expected)
{
    EXPECT_EQ(actual.m_strText, expected.m_strText);
    EXPECT_EQ(V(actual.m_Tokens), V(expected.m_Tokens));
    EXPECT_EQ(actual.m_VarNames, expected.m_VarNames);
    EXPECT_EQ(actual.m_StrConsts, expected.m_StrConsts);
    EXPECT_EQ(V(actual.m_NumConsts), V(expected.m_NumConsts));
    EXPECT_EQ(V(actual.m_ElemNums), V(expected.m_ElemNums));
}

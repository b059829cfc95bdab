// Value fields and blocks written byte by byte from the documented block layout, for tests that pin stored
// records; never produced by CBlock.
#pragma once

#include "common/Block.h"
#include "common/Expr.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Fields as the block layout defines them: WORD tag, WORD length, the bytes,
// all little-endian.
namespace fx {

inline QByteArray Le(std::uint32_t v, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}
inline QByteArray Field(std::uint16_t tag, const QByteArray& bytes)
{
    return Le(tag, 2) + Le(static_cast<std::uint32_t>(bytes.size()), 2) + bytes;
}
inline QByteArray Byte(BYTE v)
{
    return Field(0xB202, Le(v, 1));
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
inline QByteArray Word(std::uint16_t v)
{
    return Field(0xB209, Le(v, 2));
}
inline QByteArray Char(char c)
{
    return Field(0xB20D, QByteArray(1, c));
}
// The lead word of a record: kind << 16 | version.
inline QByteArray Lead(std::uint16_t kind, std::uint16_t version)
{
    return Dword((std::uint32_t { kind } << 16) | version);
}
// The empty text is the empty 1252 string field; any other text is UTF-8.
inline QByteArray Str(const char* utf8)
{
    const QByteArray bytes(utf8);
    return bytes.isEmpty() ? Field(0xB208, {}) : Field(0xB20E, bytes);
}
// A block in file form: magic BD BD, WORD type, DWORD data length, the data.
inline QByteArray Block(std::uint16_t type, const QByteArray& data)
{
    return Le(0xBDBD, 2) + Le(type, 2) + Le(static_cast<std::uint32_t>(data.size()), 4) + data;
}

// The compiled condition "A=1": text, four tokens (=, A, 1, end), one variable
// name, no string or number constants, element number 3.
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
// The empty condition: no text and every list empty.
inline QByteArray ExprEmpty()
{
    return Str("") + Uint(0) + Uint(0) + Uint(0) + Uint(0) + Uint(0);
}

// A block holding `bytes` as if read from a file, ready to be read from position 0.
inline void Load(CBlock& block, const QByteArray& bytes)
{
    block.Clear();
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

// The same fields chained, for records of many fields:
// FieldChain<F>().U(1).S("a").Data(). Self is the deriving builder, so the
// chain keeps its own helpers.
template <class Self> class FieldChain
{
public:
    Self& B(BYTE v) { return Add(Byte(v)); }
    Self& W(std::uint16_t v) { return Add(Word(v)); }
    Self& I(std::int32_t v) { return Add(Int(v)); }
    Self& U(std::uint32_t v) { return Add(Uint(v)); }
    Self& D(std::uint32_t v) { return Add(Dword(v)); }
    Self& L(std::int32_t v) { return Add(Long(v)); }
    // A string as written now: UTF-8 under 0xB20E, an empty one under 0xB208.
    Self& S(const QByteArray& v) { return Str(v.isEmpty() ? 0xB208 : 0xB20E, v); }
    // A string as older files hold it: Latin-1 under 0xB208.
    Self& Old(const QByteArray& v) { return Str(0xB208, v); }
    Self& Str(std::uint16_t tag, const QByteArray& v) { return Add(Field(tag, v)); }
    Self& Bytes(const QByteArray& v) { return Add(v); }
    const QByteArray& Data() const { return m_bytes; }

private:
    Self& Add(const QByteArray& v)
    {
        m_bytes.append(v);
        return static_cast<Self&>(*this);
    }
    QByteArray m_bytes;
};

class Fields : public FieldChain<Fields>
{
};

} // namespace fx

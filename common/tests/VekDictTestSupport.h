// Helpers shared by the dictionary tests: field-by-field comparison of variables,
// reading a version block back, and a walk over the block leads of a file.
#pragma once

#include "common/Block.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace vektest {

template <typename T> std::vector<T> Vec(const QList<T>& list)
{
    // Copies the list's elements into a std::vector so EXPECT_EQ compares them as a standard
    // container.
    return std::vector<T>(list.begin(), list.end());
}

inline std::vector<QString> Vec(const QStringList& list)
{
    return std::vector<QString>(list.begin(), list.end());
}

// Compares two variables field by field, so a failure names the field that differs rather than
// failing one whole-object comparison.
inline void ExpectSameVar(const CVekVar& a, const CVekVar& b)
{
    EXPECT_EQ(a.GetIndex(), b.GetIndex());
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strText2, b.m_strText2);
    EXPECT_EQ(a.m_nElem, b.m_nElem);
    EXPECT_EQ(a.m_nParseSetting, b.m_nParseSetting);
    EXPECT_EQ(a.m_nCombineSetting, b.m_nCombineSetting);
    EXPECT_EQ(a.m_iType, b.m_iType);
    EXPECT_EQ(a.m_iCombo, b.m_iCombo);
    EXPECT_EQ(a.m_Parts, b.m_Parts);
    EXPECT_EQ(a.m_strPattern, b.m_strPattern);
    EXPECT_EQ(a.m_dwFlags, b.m_dwFlags);
    EXPECT_EQ(a.m_strText11, b.m_strText11);
    EXPECT_EQ(a.m_nDecimals, b.m_nDecimals);
    EXPECT_EQ(a.m_lMin, b.m_lMin);
    EXPECT_EQ(a.m_lMax, b.m_lMax);
    EXPECT_EQ(a.m_nParseSetting2, b.m_nParseSetting2);
    EXPECT_EQ(a.m_indexZero, b.m_indexZero);
    EXPECT_EQ(a.m_indexMale, b.m_indexMale);
    EXPECT_EQ(a.m_indexDK, b.m_indexDK);
    EXPECT_EQ(a.m_indexRef, b.m_indexRef);
    EXPECT_EQ(a.m_indexNA, b.m_indexNA);
    EXPECT_EQ(a.m_Codes, b.m_Codes);
    EXPECT_EQ(a.m_Labels, b.m_Labels);
    EXPECT_EQ(a.m_dwElemLo, b.m_dwElemLo);
    EXPECT_EQ(a.m_dwElemHi, b.m_dwElemHi);
    EXPECT_EQ(a.m_strText21, b.m_strText21);
    EXPECT_EQ(a.m_nAutoKind, b.m_nAutoKind);
    EXPECT_EQ(a.m_iSetting23a, b.m_iSetting23a);
    EXPECT_EQ(a.m_iSetting23b, b.m_iSetting23b);
    EXPECT_EQ(a.m_iCodeDK, b.m_iCodeDK);
    EXPECT_EQ(a.m_lMinDK, b.m_lMinDK);
    EXPECT_EQ(a.m_lMaxDK, b.m_lMaxDK);
    EXPECT_EQ(a.m_iCodeRef, b.m_iCodeRef);
    EXPECT_EQ(a.m_lMinRef, b.m_lMinRef);
    EXPECT_EQ(a.m_lMaxRef, b.m_lMaxRef);
    EXPECT_EQ(a.m_iCodeNA, b.m_iCodeNA);
    EXPECT_EQ(a.m_lMinNA, b.m_lMinNA);
    EXPECT_EQ(a.m_lMaxNA, b.m_lMaxNA);
    EXPECT_EQ(a.m_lSkip1, b.m_lSkip1);
    EXPECT_EQ(a.m_lSkip2, b.m_lSkip2);
    EXPECT_EQ(a.m_iDefMonth, b.m_iDefMonth);
    EXPECT_EQ(a.m_iDefDay, b.m_iDefDay);
    // Each of the VAR_SKIP_EXPRS skip expressions is compared by its text and by each of its five
    // lists.
    for (std::size_t i = 0; i < VAR_SKIP_EXPRS; ++i) {
        const CExpr& x = a.m_SkipExpr[i];
        const CExpr& y = b.m_SkipExpr[i];
        EXPECT_EQ(x.m_strText, y.m_strText);
        EXPECT_EQ(Vec(x.m_Tokens), Vec(y.m_Tokens));
        EXPECT_EQ(Vec(x.m_VarNames), Vec(y.m_VarNames));
        EXPECT_EQ(Vec(x.m_StrConsts), Vec(y.m_StrConsts));
        EXPECT_EQ(Vec(x.m_NumConsts), Vec(y.m_NumConsts));
        EXPECT_EQ(Vec(x.m_ElemNums), Vec(y.m_ElemNums));
    }
}

// Reads the version block 0xB10C at the offset as the data document does:
// version index, header, variable directory.
inline bool ReadVersion(platform::File& file, DWORD dwOffset, CVekVersDict& dict, UINT& nVersIndex)
{
    // The file must be positioned at the block before ReadBlock reads it.
    if (!file.Seek(dwOffset))
        return false;
    CBlock block;
    if (!block.ReadBlock(&file, BT_VERSION))
        return false;
    // The block has just been read, so its position is set back to 0 before its contents are
    // parsed.
    block.SetPosition(0);
    // The dictionary is attached to the same file before it parses anything from the block.
    dict.Create(&file, 0, BT_AUX_BLOCK, false);
    // The version index, properties and addresses are read one after another from the block, so
    // this call order must stay. The first failure skips the rest.
    return block.GetUint(nVersIndex) && dict.ParseProps(&block) && dict.ParseAddrs(&block, false);
}

struct Lead
{
    // One block lead: where it starts, its type, and the length of the data after the eight lead
    // bytes.
    qint64 offset;
    int type;
    quint32 length;
};

// The blocks of a file from an offset on, by their leads.
inline std::vector<Lead> Blocks(const QByteArray& bytes, qint64 from)
{
    std::vector<Lead> out;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    // Each lead is eight bytes: two 0xBD marks, a 16-bit little-endian type, and a 32-bit
    // little-endian length. The next lead follows the data, so bytes 02 00 10 00 00 00 after the
    // marks give type 2 and put the next lead 8 + 16 = 24 bytes on. The walk stops when fewer than
    // eight bytes remain.
    for (qint64 at = from; at + 8 <= bytes.size();) {
        // Missing marks are recorded as failures, but the walk goes on with whatever the bytes
        // say.
        EXPECT_EQ(p[at], 0xBD);
        EXPECT_EQ(p[at + 1], 0xBD);
        const int type = p[at + 2] | (p[at + 3] << 8);
        // The top byte is widened to quint32 before the 24-bit shift so a byte of 0x80 or more
        // cannot overflow a signed int.
        const quint32 len = p[at + 4] | (p[at + 5] << 8) | (p[at + 6] << 16) | (quint32(p[at + 7]) << 24);
        out.push_back({ at, type, len });
        at += 8 + len;
    }
    return out;
}

inline std::vector<int> Types(const std::vector<Lead>& leads)
{
    // Only the types, for comparing the order of blocks in a file.
    std::vector<int> types;
    for (const Lead& l : leads)
        types.push_back(l.type);
    return types;
}

} // namespace vektest

// Test helpers for the control-file item records: value fields written from the block layout, and block
// plumbing.
#pragma once

#include "common/Block.h"
#include "common/Expr.h"
#include "platform/Types.h"
#include "testsupport/BlockFields.h"
#include "testsupport/TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

using fx::Load;
using fx::Stored;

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

// Tests of CExpr: the stored form against hand-written bytes, refusal of damaged
// records, Copy and table-category expansion.
#include "common/Expr.h"
#include "common/Block.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

// The sanitizer allocator's hook installer; absent (null) in a build without it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*)(const volatile void*, std::size_t), void (*)(const volatile void*)) __attribute__((weak));

using vektest::Dump;
using vektest::Hex;

namespace {

// A block holding `bytes` as if read from a file, ready to be read from position 0.
void Load(CBlock& block, const QByteArray& bytes)
{
    // MoveData writes when the block is storing and reads otherwise, so the bytes are put while
    // storing and the block is then switched to reading at position 0.
    block.SetStoring(true);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    block.SetStoring(false);
}

// Only GetDataLength bytes, the part actually written.
QByteArray Stored(const CBlock& block)
{
    return QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength());
}

// AGE >= 18.5 & NAME ^= ""   compiled in prefix order.
CExpr SampleExpr()
{
    CExpr e;
    e.m_strText = QStringLiteral("AGE >= 18.5 & NAME ^= \"\"");
    // Operators come before their operands. TT_VAR and TT_STRING values index m_VarNames and
    // m_StrConsts. The constant takes entry 0 of m_NumConsts with one decimal, so 185 stands for
    // 18.5.
    e.m_Tokens = {
        MakeToken(TT_LOGOP, LOP_AND),
        MakeToken(TT_RELOP, REL_GE),
        MakeToken(TT_VAR, 0),
        MakeToken(TT_CONST | TF_CONST_TABLE | 1, 0),
        MakeToken(TT_RELOP | TF_REL_STRING, REL_NE),
        MakeToken(TT_VAR, 1),
        MakeToken(TT_STRING, 0),
        MakeToken(TT_PUNC, PUNC_END),
    };
    e.m_VarNames = { QStringLiteral("AGE"), QStringLiteral("NAME") };
    e.m_StrConsts = { QString() };
    e.m_NumConsts = { 185 };
    // One element number per variable name, in the order of m_VarNames.
    e.m_ElemNums = { 7, 12 };
    return e;
}

// The same expression as it is stored, written from the layout by hand.
const char* const kSampleText
    = "0E B2 18 00 41 47 45 20 3E 3D 20 31 38 2E 35 20 26 20 4E 41 4D 45 20 5E 3D 20 22 22";
// A count field followed by one field per token, in m_Tokens order.
const char* const kSampleTokens = "04 B2 04 00 08 00 00 00"
                                  " 06 B2 04 00 01 20 00 40" // and
                                  " 06 B2 04 00 90 20 00 10" // >=
                                  " 06 B2 04 00 00 00 00 02" // AGE
                                  " 06 B2 04 00 00 00 41 01" // 18.5 from the table, 1 decimal
                                  " 06 B2 04 00 30 20 80 10" // ^= on strings
                                  " 06 B2 04 00 01 00 00 02" // NAME
                                  " 06 B2 04 00 00 00 80 01" // ""
                                  " 06 B2 04 00 00 00 00 80"; // end
// The variable names, the string constants (one, empty) and the numeric constants, each table led
// by its count.
const char* const kSampleTables = "04 B2 04 00 02 00 00 00 0E B2 03 00 41 47 45 0E B2 04 00 4E 41 4D 45"
                                  " 04 B2 04 00 01 00 00 00 08 B2 00 00"
                                  " 04 B2 04 00 01 00 00 00 06 B2 04 00 B9 00 00 00";
// The element-number table, the last part, which SampleBytes can leave off.
const char* const kSampleElemNums = "04 B2 04 00 02 00 00 00 06 B2 04 00 07 00 00 00 06 B2 04 00 0C 00 00 00";

// Without the element numbers, the bytes are an older record.
QByteArray SampleBytes(bool bWithElemNums = true)
{
    QByteArray bytes = Hex(kSampleText) + Hex(kSampleTokens) + Hex(kSampleTables);
    if (bWithElemNums)
        bytes += Hex(kSampleElemNums);
    return bytes;
}

// Qt's QList<DWORD>::operator== hands memcmp a null pointer for an empty list,
// which the undefined-behaviour sanitizer stops on; compare as vectors instead.
std::vector<DWORD> V(const QList<DWORD>& list)
{
    return std::vector<DWORD>(list.begin(), list.end());
}

void ExpectSameExpr(const CExpr& actual, const CExpr& expected)
{
    // Compares the text and every table, which is all a round trip has to keep.
    EXPECT_EQ(actual.m_strText, expected.m_strText);
    EXPECT_EQ(V(actual.m_Tokens), V(expected.m_Tokens));
    EXPECT_EQ(actual.m_VarNames, expected.m_VarNames);
    EXPECT_EQ(actual.m_StrConsts, expected.m_StrConsts);
    EXPECT_EQ(V(actual.m_NumConsts), V(expected.m_NumConsts));
    EXPECT_EQ(V(actual.m_ElemNums), V(expected.m_ElemNums));
}

struct StoredCase
{
    const char* name;
    CExpr expr;
    QByteArray bytes;
};

class ExprStoredForm : public ::testing::TestWithParam<StoredCase>
{
};

TEST_P(ExprStoredForm, WritesTheDocumentedBytes)
{
    CBlock block;
    block.SetStoring(true);
    CExpr expr = GetParam().expr;
    // The block is storing, so this call writes.
    ASSERT_TRUE(expr.MoveData(&block));
    EXPECT_EQ(Dump(Stored(block)), Dump(GetParam().bytes));
}

TEST_P(ExprStoredForm, ReadsTheDocumentedBytes)
{
    CBlock block;
    Load(block, GetParam().bytes);
    CExpr expr;
    ASSERT_TRUE(expr.MoveData(&block));
    ExpectSameExpr(expr, GetParam().expr);
    // The read must stop exactly at the end of the record, so it takes none of whatever follows.
    EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(GetParam().bytes.size()));
}

// An empty CExpr is still stored as a text and five counted tables, each count zero; the
// element-number table is written even though it is empty.
INSTANTIATE_TEST_SUITE_P(Cases, ExprStoredForm,
    ::testing::Values(StoredCase { "Empty", CExpr(),
                          Hex("08 B2 00 00"
                              " 04 B2 04 00 00 00 00 00 04 B2 04 00 00 00 00 00"
                              " 04 B2 04 00 00 00 00 00 04 B2 04 00 00 00 00 00"
                              " 04 B2 04 00 00 00 00 00") },
        StoredCase { "Sample", SampleExpr(), SampleBytes() }),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST(Expr, RecordWithoutElementNumbersReadsWithEmptyTable)
{
    // An older record: the owner's next field (an int, tag 0xB205) follows the
    // numeric constants directly and must be left for the owner to read.
    CBlock block;
    // The appended field stands for the owner's next field.
    Load(block, SampleBytes(false) + Hex("05 B2 04 00 2A 00 00 00"));
    CExpr expr;
    // A non-empty starting table shows that a record without element numbers clears it rather than
    // keeping it.
    expr.m_ElemNums = { 99 };
    ASSERT_TRUE(expr.MoveData(&block));
    CExpr expected = SampleExpr();
    expected.m_ElemNums.clear();
    ExpectSameExpr(expr, expected);
    int nNext = 0;
    // The owner's field can still be read, so MoveData did not consume it.
    ASSERT_TRUE(block.GetInt(nNext));
    EXPECT_EQ(nNext, 42);
}

TEST(Expr, RecordEndingAtTheBlockEndWithoutElementNumbers)
{
    CBlock block;
    Load(block, SampleBytes(false));
    CExpr expr;
    ASSERT_TRUE(expr.MoveData(&block));
    EXPECT_TRUE(expr.m_ElemNums.isEmpty());
    EXPECT_EQ(expr.m_VarNames.size(), 2);
}

struct BadCase
{
    const char* name;
    QByteArray bytes;
};

class ExprDamaged : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(ExprDamaged, ReadFailsAndChangesNothing)
{
    CBlock block;
    // The owner's field is six bytes long, so the expression starts at position 6.
    Load(block, Hex("09 B2 02 00 01 00") + GetParam().bytes); // an owner's field before the expression
    block.SetPosition(6);
    CExpr expr = SampleExpr();
    EXPECT_FALSE(expr.MoveData(&block));
    // A failed read must put the position back where the expression began, not where reading
    // stopped.
    EXPECT_EQ(block.GetPosition(), 6u);
    // The record starts filled, so any partial overwrite would show.
    ExpectSameExpr(expr, SampleExpr());
}

// Each case damages one part: a missing text, a count too large for the memory or for the bytes
// that follow, a token under another tag, or element numbers cut two bytes short.
INSTANTIATE_TEST_SUITE_P(Cases, ExprDamaged,
    ::testing::Values(BadCase { "TextMissing", Hex(kSampleTokens) + Hex(kSampleTables) },
        BadCase { "TokenCountHuge", Hex(kSampleText) + Hex("04 B2 04 00 FF FF FF FF") },
        BadCase { "TokenCountOneMoreThanStored",
            Hex(kSampleText) + Hex("04 B2 04 00 02 00 00 00 06 B2 04 00 00 00 00 80") },
        BadCase {
            "TokenUnderUintTag", Hex(kSampleText) + Hex("04 B2 04 00 01 00 00 00 04 B2 04 00 00 00 00 80") },
        BadCase {
            "VarNameCountHuge", Hex(kSampleText) + Hex(kSampleTokens) + Hex("04 B2 04 00 00 00 00 40") },
        BadCase { "VarNameCountBeyondBlock",
            Hex(kSampleText) + Hex(kSampleTokens) + Hex("04 B2 04 00 03 00 00 00 08 B2 00 00 08 B2 00 00") },
        BadCase { "StringCountHuge",
            Hex(kSampleText) + Hex(kSampleTokens) + Hex("04 B2 04 00 00 00 00 00 04 B2 04 00 FF FF FF 3F") },
        BadCase { "NumConstCountHuge",
            Hex(kSampleText) + Hex(kSampleTokens)
                + Hex("04 B2 04 00 00 00 00 00 04 B2 04 00 00 00 00 00 04 B2 04 00 00 00 00 10") },
        BadCase { "ElemNumCountHuge", SampleBytes(false) + Hex("04 B2 04 00 00 00 00 10") },
        BadCase { "ElemNumsCutShort", SampleBytes().chopped(2) }),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The allocator's own hooks show whether a stored count was believed before it was
// checked: reserving for it would ask for gigabytes.
std::atomic<bool> g_bWatching { false };
// Atomic because the hooks may be called on any thread.
std::atomic<std::size_t> g_nLargest { 0 };

void OnMalloc(const volatile void*, std::size_t n)
{
    // Records the largest request made while watching.
    if (g_bWatching.load() && n > g_nLargest.load())
        g_nLargest.store(n);
}
void OnFree(const volatile void*)
{
}

TEST(Expr, HugeCountsAreRefusedBeforeAnythingIsAllocated)
{
    // The weak declaration resolves to null where the hook installer does not exist.
    if (!__sanitizer_install_malloc_and_free_hooks)
        GTEST_SKIP() << "needs the sanitizer allocator";
    // Static, so the hooks are installed once per process even when the test repeats.
    static const bool bInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    ASSERT_TRUE(bInstalled);

    // Huge counts in the token, variable-name and element-number tables.
    const QByteArray cases[] = {
        Hex(kSampleText) + Hex("04 B2 04 00 00 00 00 10"),
        Hex(kSampleText) + Hex(kSampleTokens) + Hex("04 B2 04 00 00 00 00 10"),
        SampleBytes(false) + Hex("04 B2 04 00 00 00 00 10"),
    };
    for (const QByteArray& bytes : cases) {
        CBlock block;
        Load(block, bytes);
        CExpr expr;
        // Reset before watching starts, so earlier allocations are not counted.
        g_nLargest = 0;
        g_bWatching = true;
        const bool bRead = expr.MoveData(&block);
        g_bWatching = false;
        EXPECT_FALSE(bRead);
        // Any reservation for the stored count would be far beyond 64 KiB; right(8) prints the
        // count field with the failure.
        EXPECT_LT(g_nLargest.load(), std::size_t { 64 * 1024 }) << Dump(bytes.right(8));
    }
}

TEST(Expr, CopyTakesTextAndEveryTable)
{
    const CExpr source = SampleExpr();
    CExpr copy;
    // Tokens already present must be replaced, not kept or appended to.
    copy.m_Tokens = { 1, 2, 3 };
    copy.Copy(&source);
    ExpectSameExpr(copy, source);
}

TEST(Expr, TableCatShiftsEachTableVariableOnce)
{
    CExpr e;
    // Variable 0 is named twice but must shift once, variable 1 lacks the flag, and index 9 has no
    // entry.
    e.m_Tokens = {
        MakeToken(TT_LOGOP, LOP_OR),
        MakeToken(TT_RELOP, REL_EQ),
        MakeToken(TT_VAR | TF_TABLE_CAT, 0), // named twice
        MakeToken(TT_VAR | TF_TABLE_CAT, 0),
        MakeToken(TT_RELOP, REL_GT),
        MakeToken(TT_VAR, 1), // an ordinary variable
        MakeToken(TT_VAR | TF_TABLE_CAT, 2),
        MakeToken(TT_DOT, 0), // carries 0x0020 but is no variable
        MakeToken(TT_VAR | TF_TABLE_CAT, 9), // no such entry
        MakeToken(TT_PUNC, PUNC_END),
    };
    e.m_VarNames = { QStringLiteral("Q1A"), QStringLiteral("AGE"), QStringLiteral("Q2A") };
    e.m_ElemNums = { 10, 20, 30 };
    const QList<DWORD> tokensBefore = e.m_Tokens;

    // Each flagged variable's element number grows by 3: 10 becomes 13 and 30 becomes 33, while 20
    // (the ordinary variable) stays. The tokens themselves are unchanged.
    e.TableCat(3);

    EXPECT_EQ(V(e.m_ElemNums), (std::vector<DWORD> { 13, 20, 33 }));
    EXPECT_EQ(V(e.m_Tokens), V(tokensBefore));
}

TEST(Expr, TableCatOnARecordWithoutElementNumbersDoesNothing)
{
    CExpr e;
    e.m_Tokens = { MakeToken(TT_VAR | TF_TABLE_CAT, 0) };
    e.m_VarNames = { QStringLiteral("Q1A") };
    // With an empty table nothing is shifted and no entry is added.
    e.TableCat(2);
    EXPECT_TRUE(e.m_ElemNums.isEmpty());
}

} // namespace

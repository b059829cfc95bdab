// Tests of CBlockItems: the lead word, nested records, the version test and its messages.
#include "common/BlockItems.h"

#include "common/Block.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using platform::Icon;
using vektest::Dump;
using vektest::Hex;

// Prompt texts are compared exactly, so these must match the messages CBlockItems shows word for
// word.
const QString kProcess = QStringLiteral("An error occurred trying to process this item.");
const QString kLater = QStringLiteral(
    "This item was created with a later version of the program and cannot be processed by this version.");

// A record of kind 7 whose format version 2 added a DWORD at the end.
class CSampleItems : public CBlockItems
{
public:
    CSampleItems()
    {
        // These become the lead word PackData writes first: kind 7 in the high half and version 2
        // in the low half, giving 0x00070002.
        SetVersion(2);
        SetKind(7);
    }
    // The same method serves both PackData and ParseData. The DWORD is moved only when the stored
    // version is 2 or more, so a version 1 record leaves m_dwExtra at its default.
    bool MoveData(CBlock* pBlock) override
    {
        if (!pBlock->MoveUint(m_nCount) || !pBlock->MoveString(m_strName))
            return false;
        if (GetStoredVersion() >= 2 && !pBlock->MoveDword(m_dwExtra))
            return false;
        return true;
    }

    UINT m_nCount = 0;
    QString m_strName;
    // 99 is 0x63, which shows up in written output whenever the field was never set.
    DWORD m_dwExtra = 99;
};

QByteArray Content(const CBlock& block)
{
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

void Load(CBlock& block, const QByteArray& bytes)
{
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    // Rewinds to 0 so a following parse starts at the first byte loaded.
    block.SetPosition(0);
}

class BlockItemsTest : public ::testing::Test
{
protected:
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, so the scope is set up after the prompt exists and ended before the
    // prompt is destroyed. All messages during a test land in m_prompt.
    platform::ScopedPrompt m_scope { &m_prompt };
};

TEST_F(BlockItemsTest, PackDataAtBlockStartWritesLeadWordThenFields)
{
    CSampleItems items;
    items.m_nCount = 5;
    items.m_strName = QStringLiteral("ab");
    items.m_dwExtra = 42;
    CBlock block;
    // Writing into an empty block at position 0 puts the lead word before the fields and leaves
    // the block in storing mode.
    ASSERT_TRUE(items.PackData(&block));
    EXPECT_TRUE(block.IsStoring());
    EXPECT_EQ(Dump(Content(block)),
        Dump(Hex("06 B2 04 00 02 00 07 00" // lead word 7 << 16 | 2
                 "04 B2 04 00 05 00 00 00" // UINT count
                 "0E B2 02 00 61 62" // name "ab"
                 "06 B2 04 00 2A 00 00 00"))); // version 2 field
    EXPECT_EQ(items.GetLeadWord(), 0x00070002u);
}

TEST_F(BlockItemsTest, NestedRecordIsWrittenAndReadWithoutLeadWord)
{
    CSampleItems inner;
    inner.m_nCount = 1;
    CBlock block;
    // Because the owner's UINT is written first, the nested record does not start at position 0,
    // and PackData writes no lead word for it. The empty name and the default 99 appear as
    // written.
    block.SetStoring(true);
    block.PutUint(3); // the owner's own field comes first
    ASSERT_TRUE(inner.PackData(&block));
    EXPECT_EQ(Dump(Content(block)),
        Dump(Hex("04 B2 04 00 03 00 00 00"
                 "04 B2 04 00 01 00 00 00"
                 "08 B2 00 00"
                 "06 B2 04 00 63 00 00 00")));

    CBlock in;
    Load(in,
        Hex("04 B2 04 00 03 00 00 00"
            "04 B2 04 00 09 00 00 00"
            "0E B2 01 00 5A"
            "06 B2 04 00 05 00 00 00"));
    UINT nOwner = 0;
    // The owner's field is read first, so ParseData starts mid-block and expects no lead word. It
    // still reads the version 2 field.
    ASSERT_TRUE(in.GetUint(nOwner));
    CSampleItems read;
    ASSERT_TRUE(read.ParseData(&in, true));
    EXPECT_EQ(read.m_nCount, 9u);
    EXPECT_EQ(read.m_strName, QStringLiteral("Z"));
    EXPECT_EQ(read.m_dwExtra, 5u);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

struct ParseCase
{
    const char* name;
    const char* bytes;
    bool bReportError;
    bool ok;
    QStringList messages;
    UINT count; // expected fields after a successful read
    DWORD extra;
    WORD kind;
};

class BlockItemsParse : public BlockItemsTest, public ::testing::WithParamInterface<ParseCase>
{
};

TEST_P(BlockItemsParse, ReadsOrRefuses)
{
    const ParseCase& c = GetParam();
    CBlock block;
    Load(block, Hex(c.bytes));
    // Setting storing mode before the parse checks that ParseData switches the block back to
    // reading.
    block.SetStoring(true); // ParseData must clear it
    CSampleItems items;
    EXPECT_EQ(items.ParseData(&block, c.bReportError), c.ok);
    EXPECT_FALSE(block.IsStoring());
    EXPECT_EQ(m_prompt.Texts(), c.messages);
    for (const auto& asked : m_prompt.Log())
        EXPECT_EQ(asked.icon, Icon::Warning);
    if (c.ok) {
        EXPECT_EQ(items.m_nCount, c.count);
        EXPECT_EQ(items.m_dwExtra, c.extra);
        // Kind 3 in the older case shows that ParseData takes the kind from the lead word rather
        // than keeping the constructor's 7.
        EXPECT_EQ(items.GetKind(), c.kind);
    }
}

// Version 3 is above the class's version 2 and is refused with kLater. When bReportError is false,
// every failure here is silent.
INSTANTIATE_TEST_SUITE_P(Cases, BlockItemsParse,
    ::testing::Values(
        ParseCase { "CurrentVersion",
            "06 B2 04 00 02 00 07 00 04 B2 04 00 05 00 00 00 08 B2 00 00 06 B2 04 00 2A 00 00 00", true, true,
            {}, 5, 42, 7 },
        // Version 1 had no extra field: it keeps its default.
        ParseCase { "OlderVersionDefaultsLaterField",
            "06 B2 04 00 01 00 03 00 04 B2 04 00 06 00 00 00 08 B2 00 00", true, true, {}, 6, 99, 3 },
        ParseCase { "LaterVersionRefused",
            "06 B2 04 00 03 00 07 00 04 B2 04 00 05 00 00 00 08 B2 00 00 06 B2 04 00 2A 00 00 00", true,
            false, { kLater }, 0, 0, 0 },
        ParseCase { "LaterVersionSilentWithoutReporting",
            "06 B2 04 00 03 00 07 00 04 B2 04 00 05 00 00 00 08 B2 00 00 06 B2 04 00 2A 00 00 00", false,
            false, {}, 0, 0, 0 },
        // The block starts with a UINT where the lead word belongs.
        ParseCase {
            "MissingLeadWord", "04 B2 04 00 05 00 00 00 08 B2 00 00", true, false, { kProcess }, 0, 0, 0 },
        ParseCase { "EmptyBlock", "", true, false, { kProcess }, 0, 0, 0 },
        ParseCase { "TruncatedFields", "06 B2 04 00 02 00 07 00 04 B2 04 00 05 00", true, false, { kProcess },
            0, 0, 0 },
        // Version 2 requires the extra field.
        ParseCase { "RequiredFieldMissing", "06 B2 04 00 02 00 07 00 04 B2 04 00 05 00 00 00 08 B2 00 00",
            true, false, { kProcess }, 0, 0, 0 },
        ParseCase { "FailureSilentWithoutReporting", "04 B2 04 00 05 00 00 00", false, false, {}, 0, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockItemsTest, ParseVersionReadsOnlyTheLeadWordFromTheStart)
{
    CBlock block;
    Load(block, Hex("06 B2 04 00 01 00 04 00 04 B2 04 00 05 00 00 00"));
    // ParseVersion reads the lead word from position 0 wherever the block stands, and puts the
    // position back to 8 afterwards.
    block.SetPosition(8); // anywhere: it rewinds
    CSampleItems items;
    ASSERT_TRUE(items.ParseVersion(&block, true));
    EXPECT_EQ(items.GetStoredVersion(), 1);
    EXPECT_EQ(items.GetKind(), 4);
    EXPECT_EQ(items.m_nCount, 0u); // fields not read
    EXPECT_EQ(block.GetPosition(), 8u);
}

TEST_F(BlockItemsTest, ParseVersionAlwaysShowsTheLaterVersionMessage)
{
    CBlock block;
    Load(block, Hex("06 B2 04 00 09 00 00 00"));
    CSampleItems items;
    // Even with bReportError false, a later version still shows kLater, unlike ParseData.
    EXPECT_FALSE(items.ParseVersion(&block, false));
    EXPECT_EQ(m_prompt.Texts(), QStringList { kLater });
}

TEST_F(BlockItemsTest, BaseMoveDataFails)
{
    CBlockItems items;
    CBlock block;
    Load(block, Hex("06 B2 04 00 00 00 00 00"));
    // The base MoveData fails, so a valid lead word still ends in kProcess.
    EXPECT_FALSE(items.ParseData(&block, true));
    EXPECT_EQ(m_prompt.Texts(), QStringList { kProcess });
}

TEST_F(BlockItemsTest, WritingAfterReadingAnOlderVersionWritesTheCurrentFormat)
{
    CBlock in;
    Load(in, Hex("06 B2 04 00 01 00 07 00 04 B2 04 00 06 00 00 00 08 B2 00 00"));
    CSampleItems items;
    ASSERT_TRUE(items.ParseData(&in, true));
    CBlock out;
    // After reading version 1, PackData writes the current version 2 lead word and the extra field
    // with its default 0x63.
    ASSERT_TRUE(items.PackData(&out));
    EXPECT_EQ(Dump(Content(out)),
        Dump(Hex("06 B2 04 00 02 00 07 00 04 B2 04 00 06 00 00 00 08 B2 00 00"
                 "06 B2 04 00 63 00 00 00")));
}

} // namespace

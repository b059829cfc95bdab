// Tests of CBlockLocator: the stored offsets, lazy loading, always-release and pending writes.
#include "common/BlockLocator.h"

#include "common/Block.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using vektest::Dump;
using vektest::Hex;

// One DWORD per object; counts how often objects are made and freed.
struct CValue
{
    DWORD v = 0;
};

class CValueLocator : public CBlockLocator
{
public:
    // ReleaseAll runs here because once the base destructor runs, virtual calls no longer reach
    // this class's DeleteItems.
    ~CValueLocator() override { ReleaseAll(); }

    void* ParseNewItems(CBlock* pBlock) override
    {
        auto* p = new CValue;
        // A block without a DWORD gives null, and the half-made object is freed. Only successful
        // parses are counted.
        if (!pBlock->GetDword(p->v)) {
            delete p;
            return nullptr;
        }
        ++m_nParsed;
        return p;
    }
    bool PackItems(void* pItems, CBlock* pBlock) override
    {
        pBlock->PutDword(static_cast<CValue*>(pItems)->v);
        return true;
    }
    void DeleteItems(void* pItems) override
    {
        ++m_nDeleted;
        delete static_cast<CValue*>(pItems);
    }

    int m_nParsed = 0;
    int m_nDeleted = 0;
};

// Two value blocks (0xB107) at offsets 4 and 20, holding 11 and 22.
const char* const kFile = "00 00 00 00"
                          "BD BD 07 B1 08 00 00 00 06 B2 04 00 0B 00 00 00"
                          "BD BD 07 B1 08 00 00 00 06 B2 04 00 16 00 00 00";
// A count of 2, then the offsets 4 and 0x14 = 20, which are where kFile's two blocks begin.
const char* const kAddrs = "04 B2 04 00 02 00 00 00"
                           "06 B2 04 00 04 00 00 00"
                           "06 B2 04 00 14 00 00 00";

DWORD ValueOf(void* p)
{
    return p ? static_cast<CValue*>(p)->v : 0xDEADu;
}

class BlockLocatorTest : public ::testing::Test
{
protected:
    void Bind(bool bAlwaysRelease)
    {
        // Created with no slots. ParseAddrs then takes the slot count and offsets from kAddrs,
        // whose 24 bytes are copied in full.
        m_loc.Create(&m_file, 0, BT_DATA_VALUES, bAlwaysRelease);
        CBlock block;
        block.PutBytes(Hex(kAddrs).constData(), 24);
        block.SetPosition(0);
        ASSERT_TRUE(m_loc.ParseAddrs(&block, true));
    }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
    platform::MemFile m_file { Hex(kFile) };
    // Declared after m_file, so the locator, and the ReleaseAll in its destructor, goes before the
    // file it reads.
    CValueLocator m_loc;
};

TEST_F(BlockLocatorTest, ParseAddrsReadsOffsetsWithNothingLoaded)
{
    // Parsing addresses only fills offsets. Objects load later, on GetAt.
    Bind(false);
    ASSERT_EQ(m_loc.GetSize(), 2u);
    EXPECT_EQ(m_loc.GetOffset(0), 4u);
    EXPECT_EQ(m_loc.GetOffset(1), 20u);
    EXPECT_EQ(m_loc.GetLoaded(0), nullptr);
    EXPECT_EQ(m_loc.GetLoaded(1), nullptr);
    EXPECT_EQ(m_loc.m_nParsed, 0);
}

TEST_F(BlockLocatorTest, PackAddrsWritesCountAndOffsets)
{
    Bind(false);
    CBlock block;
    block.SetStoring(true);
    m_loc.PackAddrs(&block);
    EXPECT_EQ(Dump(QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength())),
        Dump(Hex(kAddrs)));
}

struct BadAddrsCase
{
    const char* name;
    const char* bytes;
};

class BlockLocatorBadAddrs : public BlockLocatorTest, public ::testing::WithParamInterface<BadAddrsCase>
{
};

// A refused address block leaves the two slots and offsets from Bind in place. HugeCount must be
// refused by comparing the count with what the block can hold, before any room is made.
TEST_P(BlockLocatorBadAddrs, FailsAndKeepsTheSlots)
{
    Bind(false);
    CBlock block;
    const QByteArray bytes = Hex(GetParam().bytes);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    EXPECT_FALSE(m_loc.ParseAddrs(&block, true));
    ASSERT_EQ(m_loc.GetSize(), 2u);
    EXPECT_EQ(m_loc.GetOffset(1), 20u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockLocatorBadAddrs,
    ::testing::Values(
        // 4 billion offsets announced in a 16-byte block: refused before any room is made.
        BadAddrsCase { "HugeCount", "04 B2 04 00 FF FF FF FF 06 B2 04 00 04 00 00 00" },
        BadAddrsCase { "OffsetMissing", "04 B2 04 00 02 00 00 00 06 B2 04 00 04 00 00 00" },
        BadAddrsCase { "OffsetWrongTag", "04 B2 04 00 01 00 00 00 04 B2 04 00 04 00 00 00" },
        BadAddrsCase { "NoCount", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockLocatorTest, AlwaysReleaseKeepsOneObjectAndReloadsOnlyOnChange)
{
    // In always-release mode only the current slot keeps its object. Moving to slot 1 deletes slot
    // 0's object, and going back parses slot 0 again, giving 3 parses and 2 deletes.
    Bind(true);
    void* p0 = m_loc.GetAt(0);
    EXPECT_EQ(ValueOf(p0), 11u);
    EXPECT_EQ(m_loc.GetAt(0), p0); // same object, not read again
    EXPECT_EQ(m_loc.m_nParsed, 1);
    EXPECT_EQ(m_loc.m_nDeleted, 0);

    EXPECT_EQ(ValueOf(m_loc.GetAt(1)), 22u);
    EXPECT_EQ(m_loc.m_nParsed, 2);
    EXPECT_EQ(m_loc.m_nDeleted, 1); // slot 0's object went
    EXPECT_EQ(m_loc.GetLoaded(0), nullptr);
    EXPECT_EQ(m_loc.GetCurrentIndex(), 1);

    EXPECT_EQ(ValueOf(m_loc.GetAt(0)), 11u);
    EXPECT_EQ(m_loc.m_nParsed, 3);
    EXPECT_EQ(m_loc.m_nDeleted, 2);
}

TEST_F(BlockLocatorTest, WithoutAlwaysReleaseObjectsStayLoaded)
{
    // Without always-release, each slot keeps its object until ReleaseAll deletes both.
    Bind(false);
    void* p0 = m_loc.GetAt(0);
    m_loc.GetAt(1);
    EXPECT_EQ(m_loc.GetAt(0), p0);
    EXPECT_EQ(m_loc.m_nParsed, 2);
    EXPECT_EQ(m_loc.m_nDeleted, 0);
    m_loc.ReleaseAll();
    EXPECT_EQ(m_loc.m_nDeleted, 2);
}

TEST_F(BlockLocatorTest, GetAtPastTheCountIsNullOtherIndexesThrow)
{
    Bind(false);
    // Index 2, one past the last slot, gives null from GetAt, while the other calls throw
    // std::out_of_range for it.
    EXPECT_EQ(m_loc.GetAt(2), nullptr);
    EXPECT_THROW(m_loc.SetAt(2, nullptr), std::out_of_range);
    EXPECT_THROW(m_loc.ReplaceAt(7, nullptr, true), std::out_of_range);
    EXPECT_THROW(m_loc.Release(2), std::out_of_range);
    EXPECT_THROW(m_loc.WriteBlock(2), std::out_of_range);
    EXPECT_THROW(m_loc.GetBlockAt(2), std::out_of_range);
}

TEST_F(BlockLocatorTest, SlotWithoutOffsetOrWithAnotherBlockTypeLoadsNothing)
{
    // With 3 empty slots there is no offset, so GetBlockAt has nothing to read.
    m_loc.Create(&m_file, 3, BT_AUX_BLOCK, false);
    EXPECT_EQ(m_loc.GetBlockAt(0), nullptr); // no offset yet
    CBlock block;
    block.PutBytes(Hex(kAddrs).constData(), 24);
    block.SetPosition(0);
    ASSERT_TRUE(m_loc.ParseAddrs(&block, false));
    // ParseAddrs replaces the slots with kAddrs's two offsets. The block at offset 4 has the wrong
    // type for this locator, so nothing is parsed.
    EXPECT_EQ(m_loc.GetAt(0), nullptr); // the block there is 0xB107, not 0xB109
    EXPECT_EQ(m_loc.m_nParsed, 0);
}

TEST_F(BlockLocatorTest, ReplacedObjectIsAppendedByWritePendingBlocks)
{
    Bind(false);
    // Replacing clears the slot's offset to 0, which marks the object as waiting to be written.
    m_loc.ReplaceAt(1, new CValue { 0x33 }, true);
    EXPECT_EQ(m_loc.GetOffset(1), 0u);
    EXPECT_EQ(m_loc.m_nDeleted, 0); // nothing was loaded in slot 1
    ASSERT_TRUE(m_loc.WritePendingBlocks());
    EXPECT_EQ(m_loc.GetOffset(0), 4u); // untouched, never loaded
    EXPECT_EQ(m_loc.m_nParsed, 0);
    // kFile is 4 + 16 + 16 = 36 bytes long, so the pending block is appended at 36.
    EXPECT_EQ(m_loc.GetOffset(1), 36u);
    EXPECT_EQ(Dump(m_file.Data()), Dump(Hex(kFile) + Hex("BD BD 07 B1 08 00 00 00 06 B2 04 00 33 00 00 00")));
}

TEST_F(BlockLocatorTest, WriteAllBlocksToAnotherFile)
{
    Bind(true);
    platform::MemFile out(Hex("FF FF"));
    // Each object is loaded from m_file and written after out's two bytes, giving offsets 2 and 18
    // (2 + 16). The offsets now refer to out, and m_file is left unchanged.
    ASSERT_TRUE(m_loc.WriteAllBlocks(&out));
    EXPECT_EQ(Dump(out.Data()),
        Dump(Hex("FF FF"
                 "BD BD 07 B1 08 00 00 00 06 B2 04 00 0B 00 00 00"
                 "BD BD 07 B1 08 00 00 00 06 B2 04 00 16 00 00 00")));
    EXPECT_EQ(m_loc.GetOffset(0), 2u);
    EXPECT_EQ(m_loc.GetOffset(1), 18u);
    EXPECT_EQ(m_file.Data(), Hex(kFile));
}

TEST_F(BlockLocatorTest, EmptySlotWritesAsNoOffset)
{
    m_loc.Create(&m_file, 2, BT_DATA_VALUES, false);
    // A slot with neither object nor offset writes nothing and keeps its offset at 0.
    ASSERT_TRUE(m_loc.WriteBlock(1));
    EXPECT_EQ(m_loc.GetOffset(1), 0u);
    EXPECT_EQ(m_file.Data(), Hex(kFile));
}

// A changed object that was never written is the only copy of its data: moving to
// another slot in always-release mode must not drop it.
TEST_F(BlockLocatorTest, PendingObjectSurvivesAlwaysRelease)
{
    Bind(true);
    auto* p = static_cast<CValue*>(m_loc.GetAt(0));
    p->v = 0x44;
    // Handing back the same object marks it pending. GetAt(1) then must not delete it, and the
    // write appends it at 36.
    m_loc.ReplaceAt(0, p, false);
    m_loc.GetAt(1);
    EXPECT_EQ(m_loc.GetLoaded(0), p);
    ASSERT_TRUE(m_loc.WritePendingBlocks());
    EXPECT_EQ(m_loc.GetOffset(0), 36u);
    EXPECT_EQ(Dump(m_file.Data().mid(36)), Dump(Hex("BD BD 07 B1 08 00 00 00 06 B2 04 00 44 00 00 00")));
}

// An object held in another slot than the current one is not simply handed out in
// always-release mode: asking for it still lets the current object go.
TEST_F(BlockLocatorTest, AlwaysReleaseAskedForAHeldObjectLetsTheCurrentGo)
{
    Bind(true);
    auto* p = static_cast<CValue*>(m_loc.GetAt(0));
    m_loc.ReplaceAt(0, p, false);
    // Slot 0 still holds its pending object while slot 1 becomes current.
    ASSERT_NE(m_loc.GetAt(1), nullptr);
    const int nDeleted = m_loc.m_nDeleted;
    // Asking for slot 0 returns the held object and deletes slot 1's. A second call with slot 0
    // already current deletes nothing more.
    EXPECT_EQ(m_loc.GetAt(0), p);
    EXPECT_EQ(m_loc.m_nDeleted, nDeleted + 1);
    EXPECT_EQ(m_loc.GetLoaded(1), nullptr);
    EXPECT_EQ(m_loc.GetCurrentIndex(), 0);
    EXPECT_EQ(m_loc.GetAt(0), p);
    EXPECT_EQ(m_loc.m_nDeleted, nDeleted + 1);
}

TEST_F(BlockLocatorTest, FailedWriteKeepsTheObjectPending)
{
    Bind(false);
    auto* p = new CValue { 0x55 };
    m_loc.ReplaceAt(0, p, true);
    // The failure falls inside the 8-byte lead, and Cancel ends the write.
    m_file.FailWritesAfter(4);
    m_prompt.Answer(platform::Button::Cancel);
    EXPECT_FALSE(m_loc.WritePendingBlocks());
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Cannot write to file - disk is full.") });
    // The offset stays 0 and the object stays loaded, so a later WritePendingBlocks can still
    // write it.
    EXPECT_EQ(m_loc.GetOffset(0), 0u);
    EXPECT_EQ(m_loc.GetLoaded(0), p);
}

TEST_F(BlockLocatorTest, ShrinkingReleasesDroppedObjects)
{
    Bind(false);
    m_loc.GetAt(1);
    // Shrinking deletes the object loaded in the dropped slot and leaves no current index (-1).
    // Growing again adds slots with offset 0.
    m_loc.SetSize(1);
    EXPECT_EQ(m_loc.m_nDeleted, 1);
    EXPECT_EQ(m_loc.GetCurrentIndex(), -1);
    m_loc.SetSize(3);
    EXPECT_EQ(m_loc.GetOffset(2), 0u);
}

} // namespace

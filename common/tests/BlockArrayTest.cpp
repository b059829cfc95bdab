// Tests of CBlockArray: growth steps, ownership, and the stored directory block.
#include "common/BlockArray.h"

#include "common/Block.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

namespace {

using vektest::Dump;
using vektest::Hex;

// Tests CBlockArray, an owning array of CBlockEntry pointers, and CEntryTable, a table that holds
// rows by value. The CBlockArray tests cover how SetSize picks the allocated room, how insert,
// remove, delete and replace treat ownership, and that indexes outside the array throw
// std::out_of_range. They also check how WriteArray and ReadArray store and load a directory block
// through a platform::MemFile. The CEntryTable tests check that rows keep their address as the
// table grows or shrinks, and that dropped or new slots read back as null. Entry builds a heap
// entry with a name, an offset and three attributes for the directory tests.
CBlockEntry* Entry(UINT nType, const char* name, DWORD dwOffset, DWORD a = 0, DWORD b = 0, DWORD c = 0)
{
    auto* p = new CBlockEntry(nType);
    p->m_strName = QString::fromUtf8(name);
    p->m_dwOffset = dwOffset;
    p->m_dwAttributeA = a;
    p->m_dwAttributeB = b;
    p->m_dwAttributeC = c;
    return p;
}

// One growth case holds the grow-by value given to the first SetSize, the size set first, the size
// grown to, and the room GetAllocatedSize must report afterwards.
struct GrowCase
{
    const char* name;
    int growBy;
    int from;
    int to;
    int allocated;
};

class BlockArrayGrow : public ::testing::TestWithParam<GrowCase>
{
};

// The first SetSize fixes the room at exactly the start size and the last old slot is marked.
// Growing then checks the chosen room, that old pointers were carried over and that new slots are
// null.
TEST_P(BlockArrayGrow, AllocatesTheDocumentedRoom)
{
    const GrowCase& c = GetParam();
    CBlockArray array;
    array.SetSize(c.from, c.growBy);
    ASSERT_EQ(array.GetAllocatedSize(), c.from);
    array.SetAt(c.from - 1, new CBlockEntry(3));
    array.SetSize(c.to);
    EXPECT_EQ(array.GetSize(), c.to);
    EXPECT_EQ(array.GetAllocatedSize(), c.allocated);
    EXPECT_EQ(array.GetAt(c.from - 1)->m_nType, 3u); // old slots copied
    EXPECT_EQ(array.GetAt(c.to - 1), nullptr); // new slots empty
}

// With grow-by 0 the step is an eighth of the current size, clamped to 4..1024. For example, 100/8
// = 12 gives 112, 8/8 = 1 rises to 4 giving 12, and 9000/8 = 1125 falls to 1024 giving 10024.
// Growing 8 to 100 takes 100 because 12 is too small, and an explicit grow-by of 20 on 20 gives
// 40.
INSTANTIATE_TEST_SUITE_P(Cases, BlockArrayGrow,
    ::testing::Values(GrowCase { "StepIsAnEighth", 0, 100, 101, 112 },
        GrowCase { "StepClampedUpToFour", 0, 8, 9, 12 },
        GrowCase { "StepClampedDownTo1024", 0, 9000, 9001, 10024 },
        GrowCase { "AtLeastTheNewSize", 0, 8, 100, 100 }, GrowCase { "GrowByValue", 20, 20, 21, 40 }),
    [](const auto& info) { return std::string(info.param.name); });

// Shrinking deletes the entries past the new size but keeps the room, so regrowing inside that
// room must null the reused slots rather than expose a deleted pointer. Size 0 frees the room.
TEST(BlockArray, GrowingWithinTheRoomZeroesReusedSlots)
{
    CBlockArray array;
    array.SetSize(4, 0);
    array.SetAt(3, new CBlockEntry(1));
    array.SetSize(2); // the entry in slot 3 is deleted, the room kept
    EXPECT_EQ(array.GetAllocatedSize(), 4);
    array.SetSize(4);
    EXPECT_EQ(array.GetAt(3), nullptr);
    array.SetSize(0);
    EXPECT_EQ(array.GetAllocatedSize(), 0);
}

// SetAtGrow pads any gap with null slots and InsertAt shifts later slots up by one. RemoveAt hands
// its entry back to the caller, while DeleteAt destroys it.
TEST(BlockArray, InsertRemoveAndDelete)
{
    CBlockArray array;
    array.SetAtGrow(0, new CBlockEntry(1));
    array.SetAtGrow(2, new CBlockEntry(3));
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array.GetAt(1), nullptr);
    array.InsertAt(1, new CBlockEntry(2));
    ASSERT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array.GetAt(0)->m_nType, 1u);
    EXPECT_EQ(array.GetAt(1)->m_nType, 2u);
    EXPECT_EQ(array.GetAt(2), nullptr);
    EXPECT_EQ(array.GetAt(3)->m_nType, 3u);

    // RemoveAt gives up ownership, so the unique_ptr is what deletes the entry.
    std::unique_ptr<CBlockEntry> removed(array.RemoveAt(1));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->m_nType, 2u);
    // Deleting slot 0 shifts the null slot and the type-3 entry down, leaving a size of 2.
    array.DeleteAt(0);
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array.GetAt(1)->m_nType, 3u);
    array.SetAt(1, new CBlockEntry(4)); // the replaced entry is deleted (LeakSanitizer watches)
    EXPECT_EQ(array.GetAt(1)->m_nType, 4u);
}

// Accessors check the index against the size, not the room. SetAtGrow grows for large indexes but
// still rejects negative ones.
TEST(BlockArray, IndexOutsideTheArrayThrows)
{
    CBlockArray array;
    array.SetSize(2);
    EXPECT_THROW(array.GetAt(2), std::out_of_range);
    EXPECT_THROW(array.GetAt(-1), std::out_of_range);
    EXPECT_THROW(array.ElementAt(2), std::out_of_range);
    EXPECT_THROW(array.RemoveAt(5), std::out_of_range);
    EXPECT_THROW(array.SetAtGrow(-1, nullptr), std::out_of_range);
}

// Three slots, the middle one empty; stored at offset 4 of a file.
const char* const kDirectory = "BD BD 04 B1 69 00 00 00"
                               "04 B2 04 00 03 00 00 00" // count 3
                               // slot 0
                               "04 B2 04 00 00 00 00 00"
                               "04 B2 04 00 01 00 00 00"
                               "0E B2 01 00 41"
                               "06 B2 04 00 10 00 00 00"
                               "06 B2 04 00 02 00 00 00"
                               "06 B2 04 00 03 00 00 00"
                               // slot 1: empty, its index is the count
                               "04 B2 04 00 03 00 00 00"
                               // slot 2
                               "04 B2 04 00 02 00 00 00"
                               "04 B2 04 00 04 00 00 00"
                               "08 B2 00 00"
                               "06 B2 04 00 20 00 00 00"
                               "06 B2 04 00 00 00 00 00"
                               "06 B2 04 00 00 00 00 00";

// Slot 1 is null and three rows are written after four existing bytes. The returned 4 is the
// offset the read test later passes for the same block. kDirectory's own comments mark where the
// null slot is stored as an index equal to the count.
TEST(BlockArray, WriteArrayStoresANullSlotAsTheCount)
{
    CBlockArray array;
    array.SetSize(3);
    array.SetAt(0, Entry(1, "A", 0x10, 2, 3, 9)); // attribute C is not stored
    array.SetAt(2, Entry(4, "", 0x20));
    platform::MemFile file(Hex("00 11 22 33"));
    EXPECT_EQ(array.WriteArray(&file, BT_ROW_DIRECTORY, 3), 4u);
    EXPECT_EQ(Dump(file.Data()), Dump(Hex("00 11 22 33") + Hex(kDirectory)));
}

// Only one row is written when the count is 1, even though slot 1 holds an entry and the room is
// 20. This case also uses the auxiliary block type instead of the row directory.
TEST(BlockArray, WriteArrayWritesOnlyTheGivenRowCount)
{
    CBlockArray array;
    array.SetSize(20, 20);
    array.SetAt(0, Entry(1, "", 0x10));
    array.SetAt(1, Entry(2, "", 0x20));
    platform::MemFile file(Hex("00 11 22 33"));
    EXPECT_EQ(array.WriteArray(&file, BT_AUX_DIRECTORY, 1), 4u);
    EXPECT_EQ(Dump(file.Data()),
        Dump(Hex("00 11 22 33"
                 "BD BD 05 B1 34 00 00 00"
                 "04 B2 04 00 01 00 00 00"
                 "04 B2 04 00 00 00 00 00"
                 "04 B2 04 00 01 00 00 00"
                 "08 B2 00 00"
                 "06 B2 04 00 10 00 00 00"
                 "06 B2 04 00 00 00 00 00"
                 "06 B2 04 00 00 00 00 00")));
}

// Before the read, the array holds five entries with attribute C set and a grow-by of 7. A
// successful read must drop them, leave exactly the three stored slots, keep the grow-by, and zero
// attribute C, since C is never stored.
TEST(BlockArray, ReadArrayFillsEverySlotAndClearsAttributeC)
{
    CBlockArray array;
    array.SetSize(5, 7);
    for (int i = 0; i < 5; ++i)
        array.SetAt(i, Entry(9, "old", 1, 1, 1, 0xFFFF));
    platform::MemFile file(Hex("00 11 22 33") + Hex(kDirectory));
    ASSERT_TRUE(array.ReadArray(&file, 4, BT_ROW_DIRECTORY));
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array.GetGrowBy(), 7);

    const CBlockEntry* p0 = array.GetAt(0);
    EXPECT_EQ(p0->m_nType, 1u);
    EXPECT_EQ(p0->m_strName, QStringLiteral("A"));
    EXPECT_EQ(p0->m_dwOffset, 0x10u);
    EXPECT_EQ(p0->m_dwAttributeA, 2u);
    EXPECT_EQ(p0->m_dwAttributeB, 3u);
    const CBlockEntry* p1 = array.GetAt(1);
    ASSERT_NE(p1, nullptr); // the empty slot becomes a default entry
    EXPECT_EQ(p1->m_nType, 0u);
    EXPECT_TRUE(p1->m_strName.isEmpty());
    EXPECT_EQ(p1->m_dwOffset, 0u);
    EXPECT_EQ(array.GetAt(2)->m_nType, 4u);
    EXPECT_EQ(array.GetAt(2)->m_dwOffset, 0x20u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(array.GetAt(i)->m_dwAttributeC, 0u);
}

// A malformed directory, together with the block type the read asks for.
struct BadDirectoryCase
{
    const char* name;
    const char* bytes; // the file; the directory is read from offset 0
    WORD wType;
};

class BlockArrayBadDirectory : public ::testing::TestWithParam<BadDirectoryCase>
{
};

// ReadArray has to validate the whole block before it changes the array, so each failure leaves
// the two-slot array and its type-5 entry as they were.
TEST_P(BlockArrayBadDirectory, FailsAndLeavesTheArrayAsItWas)
{
    const BadDirectoryCase& c = GetParam();
    CBlockArray array;
    array.SetSize(2);
    array.SetAt(0, new CBlockEntry(5));
    platform::MemFile file(Hex(c.bytes));
    EXPECT_FALSE(array.ReadArray(&file, 0, c.wType));
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array.GetAt(0)->m_nType, 5u);
}

// Each case fails for the reason its name gives: a count too large for the block's length, a count
// above the slots present, a truncated slot, a block with no room for a count, a block of another
// type, a length past the end of the file, or an empty file.
INSTANTIATE_TEST_SUITE_P(Cases, BlockArrayBadDirectory,
    ::testing::Values(
        // A count of 4 billion in a 16-byte block must not allocate 4 billion slots.
        BadDirectoryCase { "HugeCount",
            "BD BD 04 B1 10 00 00 00 04 B2 04 00 00 00 00 F0 04 B2 04 00 00 00 00 00", BT_ROW_DIRECTORY },
        BadDirectoryCase { "CountAboveSlots",
            "BD BD 04 B1 10 00 00 00 04 B2 04 00 02 00 00 00 04 B2 04 00 02 00 00 00", BT_ROW_DIRECTORY },
        BadDirectoryCase { "SlotTruncated",
            "BD BD 04 B1 18 00 00 00 04 B2 04 00 01 00 00 00 04 B2 04 00 00 00 00 00"
            "04 B2 04 00 01 00 00 00",
            BT_ROW_DIRECTORY },
        BadDirectoryCase { "NoCount", "BD BD 04 B1 00 00 00 00", BT_ROW_DIRECTORY },
        BadDirectoryCase {
            "WrongBlockType", "BD BD 05 B1 08 00 00 00 04 B2 04 00 00 00 00 00", BT_ROW_DIRECTORY },
        BadDirectoryCase {
            "BlockPastEndOfFile", "BD BD 04 B1 40 00 00 00 04 B2 04 00 00 00 00 00", BT_ROW_DIRECTORY },
        BadDirectoryCase { "EmptyFile", "", BT_ROW_DIRECTORY }),
    [](const auto& info) { return std::string(info.param.name); });

// An offset far beyond the end of a small file must make ReadArray fail.
TEST(BlockArray, ReadArrayPastTheEndOfTheFileFails)
{
    CBlockArray array;
    platform::MemFile file(Hex(kDirectory));
    EXPECT_FALSE(array.ReadArray(&file, 0x7FFFFFF0, BT_ROW_DIRECTORY));
}

// The file fails its writes partway through the block. The scripted prompt answers Cancel, so the
// disk-full message appears once and WriteArray gives up and returns 0.
TEST(BlockArray, WriteFailureReturnsZero)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    prompt.Answer(platform::Button::Cancel);
    CBlockArray array;
    array.SetSize(1);
    array.SetAt(0, Entry(1, "A", 0x10));
    platform::MemFile file(Hex("00 11 22 33"));
    file.FailWritesAfter(10);
    EXPECT_EQ(array.WriteArray(&file, BT_ROW_DIRECTORY, 1), 0u);
    EXPECT_EQ(prompt.Texts(), QStringList { QStringLiteral("Cannot write to file - disk is full.") });
}

// The table of a data file's interviews: rows by value, each keeping its address
// while later rows come (callers hold a row while the file grows), empty slots null.
TEST(EntryTable, RowsKeepTheirAddressWhileTheTableGrows)
{
    // On an empty table GetAt returns null instead of throwing, unlike CBlockArray.
    CEntryTable table;
    EXPECT_EQ(table.GetAt(0), nullptr);
    CBlockEntry first(3);
    first.m_strName = QStringLiteral("Site 1");
    first.m_dwOffset = 44;
    // SetAtGrow stores the row in the table and returns the address of the stored copy.
    CBlockEntry* pFirst = table.SetAtGrow(0, first);
    ASSERT_NE(pFirst, nullptr);
    // Only even indexes from 2 to 19998 are filled, so odd slots stay null and the table grows
    // many times while pFirst is held.
    for (UINT i = 2; i < 20000; i += 2) {
        CBlockEntry row(1);
        row.m_dwOffset = i;
        table.SetAtGrow(i, std::move(row));
    }
    // The last index filled is 19998, so the size is one more than that.
    EXPECT_EQ(table.GetSize(), 19999u);
    EXPECT_EQ(table.GetAt(0), pFirst);
    EXPECT_EQ(pFirst->m_strName, QStringLiteral("Site 1"));
    EXPECT_EQ(pFirst->m_nType, 3u);
    EXPECT_EQ(pFirst->m_dwOffset, 44u);
    EXPECT_EQ(table.GetAt(1), nullptr) << "a slot never filled is empty";
    ASSERT_NE(table.GetAt(19998), nullptr);
    EXPECT_EQ(table.GetAt(19998)->m_dwOffset, 19998u);
    EXPECT_EQ(table.GetAt(19999), nullptr) << "past the end";

    // Filling a slot again replaces its row in place.
    CBlockEntry again(7);
    // Refilling slot 0 overwrites the stored row in place, so the old name is gone but the address
    // is unchanged.
    EXPECT_EQ(table.SetAtGrow(0, again), pFirst);
    EXPECT_EQ(pFirst->m_nType, 7u);
    EXPECT_TRUE(pFirst->m_strName.isEmpty());

    // Shrinking to 3 keeps rows 0 and 2, and regrowing to 5 must not bring back the row that was
    // at slot 4.
    table.SetSize(3);
    EXPECT_EQ(table.GetSize(), 3u);
    EXPECT_EQ(table.GetAt(0), pFirst);
    EXPECT_NE(table.GetAt(2), nullptr);
    table.SetSize(5);
    EXPECT_EQ(table.GetAt(4), nullptr) << "a slot made anew is empty, whatever it held before";

    CEntryTable other;
    // swap exchanges whole tables, so row addresses move with the contents and the emptied table
    // reports size 0.
    other.swap(table);
    EXPECT_EQ(table.GetSize(), 0u);
    EXPECT_EQ(other.GetAt(0), pFirst);
    other.RemoveAll();
    EXPECT_EQ(other.GetSize(), 0u);
    EXPECT_EQ(other.GetAt(0), nullptr);
}

// Tables of every size across the edges of the table's chunks: each slot holds its own row
// (no two slots share one), keeps it while the table grows far past it, and a slot dropped by
// shrinking comes back empty, in whichever chunk it lies.
TEST(EntryTable, EverySlotKeepsItsOwnRowAcrossChunkEdges)
{
    // Each size is paired with its neighbours by one, so a chunk edge near any of them is crossed.
    const UINT sizes[] = { 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 511, 512, 513, 1023, 1024, 1025, 2047, 2048,
        2049, 3071, 3072, 3073 };
    for (const UINT nSize : sizes) {
        SCOPED_TRACE(nSize);
        CEntryTable table;
        std::vector<CBlockEntry*> rows;
        for (UINT i = 0; i < nSize; ++i) {
            CBlockEntry row(i + 1);
            row.m_dwOffset = i * 3;
            row.m_strName = QString::number(i);
            rows.push_back(table.SetAtGrow(i, std::move(row)));
        }
        // One far slot makes the table grow 5001 slots past the filled rows.
        table.SetAtGrow(nSize + 5000, CBlockEntry(9));
        EXPECT_EQ(table.GetSize(), nSize + 5001);
        // A set drops duplicate pointers, so its size equals nSize only when every slot got its
        // own row.
        EXPECT_EQ(std::set<CBlockEntry*>(rows.begin(), rows.end()).size(), std::size_t { nSize });
        for (UINT i = 0; i < nSize; ++i) {
            ASSERT_EQ(table.GetAt(i), rows[i]) << i;
            ASSERT_EQ(rows[i]->m_nType, i + 1) << i;
            ASSERT_EQ(rows[i]->m_dwOffset, i * 3) << i;
            ASSERT_EQ(rows[i]->m_strName, QString::number(i)) << i;
        }
        for (UINT i = nSize; i < nSize + 5000; ++i)
            ASSERT_EQ(table.GetAt(i), nullptr) << i;

        // Halving and then regrowing drops the upper rows. For size 1 nothing is kept.
        const UINT nKept = nSize / 2;
        table.SetSize(nKept);
        table.SetSize(nSize);
        for (UINT i = 0; i < nSize; ++i) {
            if (i < nKept) {
                ASSERT_EQ(table.GetAt(i), rows[i]) << i;
                ASSERT_EQ(rows[i]->m_dwOffset, i * 3) << i;
            } else {
                ASSERT_EQ(table.GetAt(i), nullptr) << i;
            }
        }
        // A slot filled again after it was dropped holds only what it is given.
        const UINT nLast = nSize - 1;
        // nLast is at or above nKept for every size, so this slot was dropped and must not carry
        // its old name or offset.
        CBlockEntry* pLast = table.SetAtGrow(nLast, CBlockEntry(77));
        EXPECT_EQ(pLast->m_nType, 77u);
        EXPECT_TRUE(pLast->m_strName.isEmpty());
        EXPECT_EQ(pLast->m_dwOffset, 0u);
    }
}

// A table sized in one step for a large directory (its chunks made at once, on several
// threads when there are many) gives every slot a row of its own, made empty and filled
// in place; rows keep their address when the table grows again by many chunks.
TEST(EntryTable, LargeTablesMadeInOneStepGiveEverySlotItsOwnRow)
{
    // The sizes range from a few chunks to many, so table creation is exercised both when there
    // are few chunks and when there are many.
    for (const UINT nSize : { 1000u, 30000u, 40000u, 100000u }) {
        SCOPED_TRACE(nSize);
        CEntryTable table;
        // Slot 3 is filled first, so the large SetSize must extend an existing table and keep that
        // row.
        table.SetAtGrow(3, CBlockEntry(5)); // a few chunks before the many
        table.SetSize(nSize);
        ASSERT_EQ(table.GetSize(), nSize);
        EXPECT_EQ(table.GetAt(0), nullptr);
        ASSERT_NE(table.GetAt(3), nullptr);
        EXPECT_EQ(table.GetAt(3)->m_nType, 5u);
        std::vector<CBlockEntry*> rows;
        for (UINT i = 0; i < nSize; ++i) {
            // MakeRow returns a row at the slot reset to defaults, and the loop then fills that
            // row in place.
            CBlockEntry* pRow = table.MakeRow(i);
            ASSERT_NE(pRow, nullptr) << i;
            ASSERT_EQ(pRow->m_nType, 0u) << i;
            ASSERT_EQ(pRow->m_dwOffset, 0u) << i;
            ASSERT_TRUE(pRow->m_strName.isEmpty()) << i;
            pRow->m_nType = i % 7;
            pRow->m_dwOffset = i * 5;
            rows.push_back(pRow);
        }
        EXPECT_EQ(std::set<CBlockEntry*>(rows.begin(), rows.end()).size(), std::size_t { nSize });
        // Tripling the size adds many chunks, and every recorded address must still point at its
        // row.
        table.SetSize(nSize * 3);
        for (UINT i = 0; i < nSize; ++i) {
            ASSERT_EQ(table.GetAt(i), rows[i]) << i;
            ASSERT_EQ(rows[i]->m_dwOffset, i * 5) << i;
            ASSERT_EQ(rows[i]->m_nType, i % 7) << i;
        }
        // Checking every 997th new slot confirms they are null without walking them all.
        for (UINT i = nSize; i < nSize * 3; i += 997)
            ASSERT_EQ(table.GetAt(i), nullptr) << i;
        CBlockEntry* pLast = table.MakeRow(nSize * 3 - 1);
        ASSERT_NE(pLast, nullptr);
        EXPECT_EQ(pLast->m_dwOffset, 0u);
        // MakeRow on a filled slot resets that same row instead of allocating another one.
        EXPECT_EQ(table.MakeRow(0), rows[0]) << "a filled slot is made anew in place";
        EXPECT_EQ(rows[0]->m_dwOffset, 0u);
    }
}

} // namespace

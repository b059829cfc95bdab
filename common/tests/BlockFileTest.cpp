// Blocks in files: reading, skipping, writing with the Retry/Cancel warning, the
// recovery scan, change detection and the clipboard form.
#include "common/Block.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using platform::MemFile;
using vektest::Dump;
using vektest::Hex;

namespace {

// A data-values block holding PutUint(0x12345678), written by hand from the layout.
const char* const kUintBlock = "BD BD 07 B1 08 00 00 00 04 B2 04 00 78 56 34 12";

// Copies only the first GetDataLength bytes of the buffer. ClipBlock shows that a block made with
// GROW_HEADER can hold a larger buffer than its data, and this keeps any such spare room out of
// the comparisons.
QByteArray Data(const CBlock& b)
{
    return QByteArray(
        reinterpret_cast<const char*>(b.GetBuffer()), static_cast<qsizetype>(b.GetDataLength()));
}

// ---- ReadBlock ----

TEST(BlockRead, LoadsExactlyTheStoredData)
{
    // Two filler bytes before the block and one after it check that ReadBlock starts at the
    // current position and stops exactly at the block's end. That end is 2 filler bytes, 8 lead
    // bytes and 8 data bytes, which gives the expected position 18 and leaves the trailing AA
    // unread.
    MemFile f(Hex("EE EE") + Hex(kUintBlock) + Hex("AA"));
    f.Seek(2);
    CBlock b;
    ASSERT_TRUE(b.ReadBlock(&f, BT_DATA_VALUES));
    EXPECT_EQ(f.Position(), 18);
    EXPECT_EQ(b.GetLength(), 8u);
    EXPECT_EQ(b.GetDataLength(), 8u);
    // After loading, the block's read position is back at 0, so the GetUint that follows reads the
    // first field.
    EXPECT_EQ(b.GetPosition(), 0u);
    UINT v = 0;
    ASSERT_TRUE(b.GetUint(v));
    EXPECT_EQ(v, 0x12345678u);
}

TEST(BlockRead, TypeZeroAcceptsAnyType)
{
    // The type byte here is 0C, not the 07 that kUintBlock carries for BT_DATA_VALUES. Passing 0
    // as the expected type lets the block through anyway.
    MemFile f(Hex("BD BD 0C B1 05 00 00 00 02 B2 01 00 09"));
    CBlock b;
    ASSERT_TRUE(b.ReadBlock(&f, 0));
    BYTE v = 0;
    ASSERT_TRUE(b.GetByte(v));
    EXPECT_EQ(v, 9);
}

TEST(BlockRead, ZeroLengthBlockLeavesTheBufferAsItWas)
{
    // The buffer is filled and positioned before the read, so the test can see that a zero-length
    // stored block changes none of it.
    CBlock b;
    b.PutDword(0xCAFEF00D);
    b.SetPosition(4);
    const BYTE* buf = b.GetBuffer();
    MemFile f(Hex("BD BD 07 B1 00 00 00 00"));
    // The read succeeds and moves the file past the 8-byte lead. The buffer pointer, the position
    // 4 and the bytes PutDword wrote all stay as they were.
    ASSERT_TRUE(b.ReadBlock(&f, BT_DATA_VALUES));
    EXPECT_EQ(f.Position(), 8);
    EXPECT_EQ(b.GetBuffer(), buf);
    EXPECT_EQ(b.GetPosition(), 4u);
    EXPECT_EQ(Dump(Data(b)), Dump(Hex("06 B2 04 00 0D F0 FE CA")));
}

// Describes one damaged file image, the type ReadBlock is asked for, and whether SkipBlock should
// still step over it.
struct BadReadCase
{
    const char* name;
    const char* file; // read from offset 3, after three filler bytes
    WORD wType;
    bool skips; // whether SkipBlock still passes over it
};

class BlockReadRefuses : public testing::TestWithParam<BadReadCase>
{
};

// Records the largest allocation asked for.
class RecordingBlock : public CBlock
{
public:
    // Remembers the largest request before handing it to the real allocator. This lets the test
    // check that a damaged length field never makes ReadBlock ask for more memory than the whole
    // file holds.
    BYTE* Alloc(DWORD dwBytes) override
    {
        m_largest = std::max(m_largest, dwBytes);
        return CBlock::Alloc(dwBytes);
    }
    // Reset by the test after PutWord, so only allocations made during ReadBlock are counted.
    DWORD m_largest = 0;
};

TEST_P(BlockReadRefuses, RestoresFileAndKeepsBuffer)
{
    MemFile f(Hex("11 22 33") + Hex(GetParam().file));
    f.Seek(3);
    RecordingBlock b;
    b.PutWord(0x4242);
    const QByteArray before = Data(b);
    // PutWord has already allocated, so the record starts over here to cover only the refused
    // read.
    b.m_largest = 0;
    // Each refused read must leave the file at offset 3, the start of the damaged block, and leave
    // the buffer's content as PutWord wrote it.
    EXPECT_FALSE(b.ReadBlock(&f, GetParam().wType));
    EXPECT_LE(b.m_largest, static_cast<DWORD>(f.Length())) << "allocated more than the file holds";
    EXPECT_EQ(f.Position(), 3);
    EXPECT_EQ(Dump(Data(b)), Dump(before));
    // SkipBlock takes no type, so only the WrongType image can still be skipped. The other images
    // fail on the lead or on a data length the file cannot supply, and leave the position at 3.
    EXPECT_EQ(b.SkipBlock(&f), GetParam().skips);
    if (!GetParam().skips) {
        EXPECT_EQ(f.Position(), 3);
    }
}

// The lambda names each instance by its name field. In HugeLength the expected type is 0, so the
// only fault left is the length, which is far beyond the 12 bytes the image offers.
INSTANTIATE_TEST_SUITE_P(Damaged, BlockReadRefuses,
    testing::Values(BadReadCase { "ShortLead", "BD BD 07 B1 08", BT_DATA_VALUES, false },
        BadReadCase { "EmptyFile", "", BT_DATA_VALUES, false },
        BadReadCase { "WrongMagic", "BD BC 07 B1 04 00 00 00 01 02 03 04", BT_DATA_VALUES, false },
        BadReadCase { "WrongType", "BD BD 06 B1 04 00 00 00 01 02 03 04", BT_DATA_VALUES, true },
        BadReadCase { "ShortData", "BD BD 07 B1 08 00 00 00 04 B2 04 00 78", BT_DATA_VALUES, false },
        // A damaged length: refused before any memory is taken for it.
        BadReadCase { "HugeLength", "BD BD 07 B1 FF FF FF 7F 01 02 03 04", 0, false }),
    [](const testing::TestParamInfo<BadReadCase>& i) { return std::string(i.param.name); });

class NoMemoryBlock : public CBlock
{
public:
    // Always returns null, so ReadBlock meets a failed allocation after a valid lead.
    BYTE* Alloc(DWORD) override { return nullptr; }
};

TEST(BlockRead, FailedAllocationFailsTheRead)
{
    MemFile f(Hex(kUintBlock));
    NoMemoryBlock b;
    // The failure must be reported and the file must go back to 0, even though the lead itself
    // read correctly.
    EXPECT_FALSE(b.ReadBlock(&f, BT_DATA_VALUES));
    EXPECT_EQ(f.Position(), 0);
}

// ---- SkipBlock ----

TEST(BlockSkipInFile, SeeksPastTheData)
{
    // kUintBlock is followed by an empty block of BT_FILE_TRAILER type. The first skip lands at 16
    // (8 lead bytes plus 8 data bytes) and the second at 24 (16 plus an 8-byte lead).
    MemFile f(Hex(kUintBlock) + Hex("BD BD 03 B1 00 00 00 00"));
    CBlock b;
    ASSERT_TRUE(b.SkipBlock(&f));
    EXPECT_EQ(f.Position(), 16);
    // GetNextBlockType only peeks, so the next SkipBlock still starts at 16.
    EXPECT_EQ(b.GetNextBlockType(&f), BT_FILE_TRAILER);
    ASSERT_TRUE(b.SkipBlock(&f));
    EXPECT_EQ(f.Position(), 24);
    // At the end of the file there is no lead to read. The skip fails and the position stays at
    // 24.
    EXPECT_FALSE(b.SkipBlock(&f));
    EXPECT_EQ(f.Position(), 24);
}

// ---- WriteBlock ----

TEST(BlockWrite, WritesLeadAndDataAtThePosition)
{
    // Seeking to the end first shows that WriteBlock writes at the file's current position, here
    // after the three existing bytes.
    MemFile f(Hex("01 02 03"));
    f.SeekToEnd();
    CBlock b;
    b.PutUint(0x12345678);
    ASSERT_TRUE(b.WriteBlock(&f, BT_DATA_VALUES));
    EXPECT_EQ(Dump(f.Data()), Dump(Hex("01 02 03") + Hex(kUintBlock)));
    // WriteBlock leaves the block's own position where PutUint put it, and leaves its data length
    // unchanged.
    EXPECT_EQ(b.GetPosition(), 8u);
    EXPECT_EQ(b.GetDataLength(), 8u);
}

// A process killed between two writes would leave a lead without its data, and a
// file that no longer opens: small and large blocks each reach the file in one write.
TEST(BlockWrite, LeadAndDataAreOneWrite)
{
    // Records the size of every Write call, so the test can count how many writes one block needs.
    class CountingFile : public MemFile
    {
    public:
        bool Write(const void* buf, std::int64_t count) override
        {
            sizes.push_back(count);
            return MemFile::Write(buf, count);
        }
        std::vector<std::int64_t> sizes;
    };
    const struct
    {
        DWORD dwBytes;
        const char* lead;
    } cases[] = { { 4, "bdbd07b104000000" }, { 5000, "bdbd07b188130000" } };
    for (const auto& c : cases) {
        CountingFile file;
        CBlock b;
        b.SetStoring(true);
        const QByteArray bytes(static_cast<qsizetype>(c.dwBytes), 'v');
        b.PutBytes(bytes.constData(), c.dwBytes);
        ASSERT_TRUE(b.WriteBlock(&file, BT_DATA_VALUES));
        // Exactly one write per block, of 8 lead bytes plus the data, for the small case and the
        // large one alike.
        EXPECT_EQ(file.sizes, std::vector<std::int64_t>({ 8 + static_cast<std::int64_t>(c.dwBytes) }));
        EXPECT_EQ(file.Data().left(8).toHex(), QByteArray(c.lead));
        EXPECT_EQ(file.Data().mid(8), bytes);
    }
}

TEST(BlockWrite, EmptyBlockIsALeadOnly)
{
    MemFile f;
    CBlock b;
    ASSERT_TRUE(b.WriteBlock(&f, BT_FILE_TRAILER));
    // A block with no buffer still writes a full 8-byte lead, with a length of 0.
    EXPECT_EQ(Dump(f.Data()), Dump(Hex("BD BD 03 B1 00 00 00 00")));
}

TEST(BlockWrite, DiskFileRoundTrip)
{
    // The inner braces end the writing handle's lifetime before the same path is opened again for
    // reading.
    const QString path = QDir(platform::PrivateTempDir()).filePath(QStringLiteral("blocks.bin"));
    {
        auto f = platform::DiskFile::Open(
            path, platform::DiskFile::Mode::Create, platform::DiskFile::Share::Exclusive);
        ASSERT_TRUE(f);
        CBlock head(GROW_HEADER), rec;
        head.PutDword(0x00AB0001);
        // The non-ASCII character checks that a string survives the write to disk and the read
        // back.
        rec.Put(QStringLiteral("K\u00F6ln"));
        ASSERT_TRUE(head.WriteBlock(f.get(), BT_FILE_HEADER));
        ASSERT_TRUE(rec.WriteBlock(f.get(), BT_DATA_VALUES));
    }
    auto f = platform::DiskFile::Open(
        path, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite);
    ASSERT_TRUE(f);
    CBlock b;
    ASSERT_TRUE(b.ReadBlock(f.get(), BT_FILE_HEADER));
    DWORD id = 0;
    ASSERT_TRUE(b.GetDword(id));
    EXPECT_EQ(id, 0x00AB0001u);
    ASSERT_TRUE(b.ReadBlock(f.get(), BT_DATA_VALUES));
    QString s;
    ASSERT_TRUE(b.Get(s));
    EXPECT_EQ(s, QStringLiteral("K\u00F6ln"));
    // Reading both blocks in order leaves the file at its end, so nothing extra was written
    // between or after them.
    EXPECT_EQ(f->Position(), f->Length());
}

// Answers from a script; lifts the file's write failure when it answers Retry, as
// a user would after freeing disk space.
class RetryPrompt : public platform::ScriptedPrompt
{
public:
    explicit RetryPrompt(MemFile* f)
        : m_file(f)
    {
    }
    // The scripted answer is taken first, so the question is still logged. Only then, on Retry,
    // are the file's write failures turned off, so WriteBlock's next attempt succeeds.
    platform::Button Ask(const QString& text, platform::Buttons buttons, platform::Icon icon) override
    {
        const platform::Button b = ScriptedPrompt::Ask(text, buttons, icon);
        if (b == platform::Button::Retry)
            m_file->FailWritesAfter(-1);
        return b;
    }

private:
    // Not owned. The MemFile must outlive the prompt.
    MemFile* m_file;
};

struct WriteFailCase
{
    const char* name;
    platform::WriteError error;
    const char* text;
    qint64 failAfter; // bytes that reach the disk before the failure
};

class BlockWriteFails : public testing::TestWithParam<WriteFailCase>
{
};

// The file fails after failAfter bytes of the write have gone through. Depending on the case, that
// point lies in the 8-byte lead (3), at its very start (0), or in the data (9, 11). After Retry,
// the file must hold the five original bytes followed by exactly one copy of the block. The retry
// therefore rewrites from the block's start instead of appending after the partial bytes.
TEST_P(BlockWriteFails, RetryRewritesTheWholeBlockInPlace)
{
    MemFile f(Hex("01 02 03 04 05"));
    f.SeekToEnd();
    f.FailWritesAfter(GetParam().failAfter, GetParam().error);
    RetryPrompt p(&f);
    p.Answer(platform::Button::Retry);
    platform::ScopedPrompt scope(&p);
    CBlock b;
    b.PutUint(0x12345678);
    ASSERT_TRUE(b.WriteBlock(&f, BT_DATA_VALUES));
    // A single question shows that the first retry succeeded.
    ASSERT_EQ(p.Log().size(), 1);
    EXPECT_EQ(p.Log()[0].text, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(p.Log()[0].buttons, platform::Buttons::RetryCancel);
    EXPECT_EQ(p.Log()[0].icon, platform::Icon::Warning);
    EXPECT_EQ(Dump(f.Data()), Dump(Hex("01 02 03 04 05") + Hex(kUintBlock)));
}

TEST_P(BlockWriteFails, CancelReportsFailure)
{
    MemFile f;
    f.FailWritesAfter(GetParam().failAfter, GetParam().error);
    platform::ScriptedPrompt p;
    p.Answer(platform::Button::Cancel);
    platform::ScopedPrompt scope(&p);
    CBlock b;
    b.PutUint(0x12345678);
    // Answering Cancel makes WriteBlock report failure after asking once.
    EXPECT_FALSE(b.WriteBlock(&f, BT_DATA_VALUES));
    ASSERT_EQ(p.Log().size(), 1);
    EXPECT_EQ(p.Log()[0].text, QString::fromUtf8(GetParam().text));
}

// Each write error kind maps to its own message text, which the tests compare exactly.
INSTANTIATE_TEST_SUITE_P(Errors, BlockWriteFails,
    testing::Values(WriteFailCase { "DiskFullInData", platform::WriteError::DiskFull,
                        "Cannot write to file - disk is full.", 11 },
        WriteFailCase {
            "DiskFullInLead", platform::WriteError::DiskFull, "Cannot write to file - disk is full.", 3 },
        WriteFailCase { "Hardware", platform::WriteError::Hardware,
            "A hardware error occurred trying to write to the disk.", 0 },
        WriteFailCase {
            "Other", platform::WriteError::Other, "An error occurred trying to write to the disk.", 9 }),
    [](const testing::TestParamInfo<WriteFailCase>& i) { return std::string(i.param.name); });

// ---- GetNextBlockType ----

struct PeekCase
{
    const char* name;
    const char* lead;
    WORD expected;
};

class BlockPeek : public testing::TestWithParam<PeekCase>
{
};

// Any lead that is short, missing, has the wrong magic pair, or has a type byte outside BT_FIRST
// to BT_SECURE_DATA gives 0. In every case the file goes back to offset 2.
TEST_P(BlockPeek, ReturnsTypeAndRestoresPosition)
{
    MemFile f(Hex("00 00") + Hex(GetParam().lead));
    f.Seek(2);
    CBlock b;
    EXPECT_EQ(b.GetNextBlockType(&f), GetParam().expected);
    EXPECT_EQ(f.Position(), 2);
}

INSTANTIATE_TEST_SUITE_P(Leads, BlockPeek,
    testing::Values(PeekCase { "First", "BD BD 01 B1 00 00 00 00", BT_FIRST },
        PeekCase { "Header", "BD BD 02 B1 10 00 00 00", BT_FILE_HEADER },
        PeekCase { "Last", "BD BD 11 B1 00 00 00 00", BT_SECURE_DATA },
        PeekCase { "TypeAboveRange", "BD BD 12 B1 00 00 00 00", 0 },
        PeekCase { "TypeBelowRange", "BD BD 00 B1 00 00 00 00", 0 },
        PeekCase { "WrongMagic", "BD DB 07 B1 00 00 00 00", 0 },
        PeekCase { "ShortLead", "BD BD 07 B1 00 00 00", 0 }, PeekCase { "AtEnd", "", 0 }),
    [](const testing::TestParamInfo<PeekCase>& i) { return std::string(i.param.name); });

// ---- FindNextBlock ----

struct ScanCase
{
    const char* name;
    int size; // file of filler bytes (never 0xBD)
    int pairAt; // offset of a BD BD pair, or -1
    int start; // where the scan starts
    bool found;
    int position; // file position afterwards
};

class BlockScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P(BlockScan, FindsThePairOrReportsTheEnd)
{
    const ScanCase& c = GetParam();
    // 0x5A filler never forms part of a pair, so the only BD BD in the file is the one placed
    // here.
    QByteArray bytes(c.size, '\x5A');
    if (c.pairAt >= 0) {
        bytes[c.pairAt] = '\xBD';
        bytes[c.pairAt + 1] = '\xBD';
    }
    // A lone BD near the chunk border must not pair with anything.
    const int lone = c.start + 1021;
    if (lone + 1 < c.size && (c.pairAt < 0 || lone < c.pairAt - 1 || lone > c.pairAt + 1))
        bytes[lone] = '\xBD';
    MemFile f(bytes);
    f.Seek(c.start);
    CBlock b;
    // On success the file is left on the pair's first byte. On failure it goes back to the start
    // position, not to the end.
    EXPECT_EQ(b.FindNextBlock(&f), c.found);
    EXPECT_EQ(f.Position(), c.position);
}

// BeforeTheStartIsNotFound shows that the scan only looks forward from the current position: the
// pair at 10 is not found from 20. LastTwoBytes shows that a pair ending at the file's last byte
// still counts.
INSTANTIATE_TEST_SUITE_P(Recovery, BlockScan,
    testing::Values(ScanCase { "AtTheStart", 100, 0, 0, true, 0 },
        ScanCase { "InsideFirstChunk", 3000, 500, 0, true, 500 },
        ScanCase { "AcrossChunkBorder", 3000, 1023, 0, true, 1023 },
        ScanCase { "AcrossChunkBorderFromOffset", 3000, 1030, 7, true, 1030 },
        ScanCase { "EndOfFirstChunk", 3000, 1022, 0, true, 1022 },
        ScanCase { "SecondBorder", 5000, 2045, 0, true, 2045 },
        ScanCase { "DeepInTheFile", 10000, 9000, 0, true, 9000 },
        ScanCase { "LastTwoBytes", 2500, 2498, 0, true, 2498 },
        ScanCase { "BeforeTheStartIsNotFound", 3000, 10, 20, false, 20 },
        ScanCase { "NoneInShortFile", 700, -1, 0, false, 0 },
        ScanCase { "NoneInExactChunk", 1024, -1, 0, false, 0 },
        ScanCase { "NoneInLongFile", 4000, -1, 0, false, 0 }, ScanCase { "EmptyFile", 0, -1, 0, false, 0 }),
    [](const testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

TEST(BlockScanSingle, LoneByteAtTheEndIsNoPair)
{
    // The only BD is the file's final byte, so there is no second byte to pair it with.
    MemFile f(QByteArray(2047, '\x01') + QByteArray(1, '\xBD'));
    CBlock b;
    EXPECT_FALSE(b.FindNextBlock(&f));
}

// ---- ChangedBlock ----

struct ChangedCase
{
    const char* name;
    const char* file;
    WORD wType;
    DWORD dwOffset;
    bool changed;
};

class BlockChanged : public testing::TestWithParam<ChangedCase>
{
};

// The filler byte puts the stored block at offset 1. ChangedBlock must read and compare it, then
// return the file to 1 whatever the result.
TEST_P(BlockChanged, ComparesWithTheStoredBlock)
{
    CBlock b;
    b.PutUint(0x12345678); // the block in memory: 04 B2 04 00 78 56 34 12
    MemFile f(Hex("99") + Hex(GetParam().file));
    f.Seek(1);
    EXPECT_EQ(b.ChangedBlock(&f, GetParam().wType, GetParam().dwOffset), GetParam().changed);
    EXPECT_EQ(f.Position(), 1);
}

// dwOffset is where in the data the comparison starts. In DiffersBeforeOffset and DiffersAtOffset
// the data differ only at index 4 (79 against 78). Starting at 5 finds no change, while starting
// at 4 does. An offset of 9, past the 8 data bytes, counts as changed. So do a wrong type, another
// length, and a short or damaged stored block. Type 0 matches any type.
INSTANTIATE_TEST_SUITE_P(Stored, BlockChanged,
    testing::Values(ChangedCase { "Same", kUintBlock, BT_DATA_VALUES, 0, false },
        ChangedCase { "SameAnyType", kUintBlock, 0, 0, false },
        ChangedCase { "OtherType", kUintBlock, BT_AUX_BLOCK, 0, true },
        ChangedCase {
            "DiffersInTail", "BD BD 07 B1 08 00 00 00 04 B2 04 00 78 56 34 13", BT_DATA_VALUES, 0, true },
        ChangedCase { "DiffersBeforeOffset", "BD BD 07 B1 08 00 00 00 04 B2 04 00 79 56 34 12",
            BT_DATA_VALUES, 5, false },
        ChangedCase {
            "DiffersAtOffset", "BD BD 07 B1 08 00 00 00 04 B2 04 00 79 56 34 12", BT_DATA_VALUES, 4, true },
        ChangedCase { "OtherLength", "BD BD 07 B1 04 00 00 00 04 B2 04 00", BT_DATA_VALUES, 0, true },
        ChangedCase { "ShortRead", "BD BD 07 B1 08 00 00 00 04 B2 04 00 78 56", BT_DATA_VALUES, 0, true },
        ChangedCase { "ShortLead", "BD BD 07 B1", BT_DATA_VALUES, 0, true },
        ChangedCase {
            "WrongMagic", "BD 00 07 B1 08 00 00 00 04 B2 04 00 78 56 34 12", BT_DATA_VALUES, 0, true },
        ChangedCase { "OffsetPastTheEnd", kUintBlock, BT_DATA_VALUES, 9, true }),
    [](const testing::TestParamInfo<ChangedCase>& i) { return std::string(i.param.name); });

// ---- ClipBlock / PasteBlock ----

TEST(BlockClip, NoBufferGivesNothing)
{
    CBlock b;
    // A block that has never been filled has no buffer and yields an empty clip.
    EXPECT_TRUE(b.ClipBlock(BT_DATA_VALUES).isEmpty());
}

TEST(BlockClip, CopiesTheWholeBufferInFileForm)
{
    // The clip uses the whole buffer, not the data length. Its lead therefore says 0x10 = 16
    // bytes, and 8 zero bytes of spare room follow the 8-byte UINT field. WriteBlock, by contrast,
    // writes only the data.
    CBlock b(GROW_HEADER);
    b.PutUint(0x12345678);
    EXPECT_EQ(Dump(b.ClipBlock(BT_DATA_VALUES)),
        Dump(Hex("BD BD 07 B1 10 00 00 00 04 B2 04 00 78 56 34 12 00 00 00 00 00 00 00 00")));
}

// A block read from a file has a buffer exactly as long as its data, so its clip is byte for byte
// the file image it came from.
TEST(BlockClip, ABlockReadFromAFileClipsExactlyItsData)
{
    MemFile f(Hex(kUintBlock));
    CBlock b;
    ASSERT_TRUE(b.ReadBlock(&f, BT_DATA_VALUES));
    EXPECT_EQ(Dump(b.ClipBlock(BT_DATA_VALUES)), Dump(Hex(kUintBlock)));
}

TEST(BlockClip, PasteRoundTrip)
{
    CBlock src(GROW_HEADER);
    src.PutUint(0x12345678);
    src.PutWord(0x0102);
    // The clip is 8 lead bytes plus the 16-byte buffer, which is the 24 PasteBlock must report as
    // consumed.
    const QByteArray clip = src.ClipBlock(BT_DATA_VALUES);
    // Exactly the bytes offered, so reading past them is caught by the sanitizer.
    const std::vector<BYTE> mem(clip.begin(), clip.end());
    CBlock dst;
    // This earlier content must be replaced entirely by the pasted block.
    dst.PutDword(1);
    ASSERT_EQ(dst.PasteBlock(mem.data(), static_cast<DWORD>(mem.size()), BT_DATA_VALUES), 24u);
    // The padding comes across too, so both lengths are 16. The position is rewound to 0 so the
    // fields read back in order.
    EXPECT_EQ(dst.GetLength(), 16u);
    EXPECT_EQ(dst.GetDataLength(), 16u);
    EXPECT_EQ(dst.GetPosition(), 0u);
    UINT u = 0;
    WORD w = 0;
    ASSERT_TRUE(dst.GetUint(u));
    ASSERT_TRUE(dst.GetWord(w));
    EXPECT_EQ(u, 0x12345678u);
    EXPECT_EQ(w, 0x0102u);
    EXPECT_EQ(Dump(dst.ClipBlock(BT_DATA_VALUES)), Dump(clip));
}

struct PasteCase
{
    const char* name;
    const char* bytes;
    WORD wType;
    DWORD result;
};

class BlockPaste : public testing::TestWithParam<PasteCase>
{
};

// PasteBlock returns the bytes it consumed, lead plus data, or 0 when it refuses. For example,
// Whole is 8 + 5 = 13, and TrailingBytesIgnored is 8 + 1 = 9, with the 45 left unread. Unlike
// ReadBlock, a zero-length block is refused here.
TEST_P(BlockPaste, LoadsOnlyWhatWasOffered)
{
    const QByteArray in = Hex(GetParam().bytes);
    const std::vector<BYTE> mem(in.begin(), in.end());
    CBlock b;
    b.PutWord(0x7777);
    const QByteArray before = Data(b);
    EXPECT_EQ(b.PasteBlock(mem.data(), static_cast<DWORD>(mem.size()), GetParam().wType), GetParam().result);
    // After a refusal the earlier PutWord bytes remain, and the position stays at their end.
    if (GetParam().result == 0) {
        EXPECT_EQ(Dump(Data(b)), Dump(before));
        EXPECT_EQ(b.GetPosition(), static_cast<DWORD>(before.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Clipboard, BlockPaste,
    testing::Values(PasteCase { "Whole", "BD BD 07 B1 05 00 00 00 02 B2 01 00 09", BT_DATA_VALUES, 13 },
        PasteCase { "AnyType", "BD BD 09 B1 05 00 00 00 02 B2 01 00 09", 0, 13 },
        PasteCase { "TrailingBytesIgnored", "BD BD 07 B1 01 00 00 00 01 45", BT_DATA_VALUES, 9 },
        PasteCase { "TruncatedData", "BD BD 07 B1 05 00 00 00 02 B2 01 00", BT_DATA_VALUES, 0 },
        PasteCase { "HugeLength", "BD BD 07 B1 FF FF FF FF 02 B2", BT_DATA_VALUES, 0 },
        PasteCase { "TruncatedLead", "BD BD 07 B1 05 00 00", BT_DATA_VALUES, 0 },
        PasteCase { "Nothing", "", BT_DATA_VALUES, 0 },
        PasteCase { "ZeroLength", "BD BD 07 B1 00 00 00 00", BT_DATA_VALUES, 0 },
        PasteCase { "WrongMagic", "BD 0D 07 B1 01 00 00 00 01", BT_DATA_VALUES, 0 },
        PasteCase { "WrongType", "BD BD 09 B1 01 00 00 00 01", BT_DATA_VALUES, 0 }),
    [](const testing::TestParamInfo<PasteCase>& i) { return std::string(i.param.name); });

} // namespace

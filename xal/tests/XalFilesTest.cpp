// Tests of the export's buffered files: reads across buffer edges give the file's bytes, and a failed write
// of the buffer fails the call that made it.
#include "xal/XalFiles.h"

#include "testsupport/TestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Byte i is (7i + i/251) & 0xFF; the i/251 term stops the bytes from repeating every 256, so a
// read taken from the wrong offset shows up as a mismatch.
QByteArray Pattern(qsizetype size)
{
    // Leaving the bytes uninitialized is harmless because the loop below writes every one of them.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(XalReadFileTest, ReadsAtAnyPositionAcrossBufferEdges)
{
    // Two full buffers plus 1000 bytes, so reads can cross two buffer edges and the end of the
    // file falls inside the third buffer.
    const qsizetype size = 2 * CXalReadFile::kBufferSize + 1000;
    const QByteArray bytes = Pattern(size);
    CXalReadFile file(std::make_unique<platform::MemFile>(bytes));
    EXPECT_EQ(file.Length(), size);
    // The fixed seed makes the random reads repeat identically on every run.
    QRandomGenerator random(15);
    const std::int64_t edge = CXalReadFile::kBufferSize;
    // Reads that start before a buffer edge and end past it, backward seeks, a
    // read larger than the buffer, and reads at and past the end.
    const std::vector<std::pair<std::int64_t, std::int64_t>> reads = {
        { 0, 8 },
        { edge - 4, 8 },
        { 10, 100 },
        { edge - 1, 2 * edge },
        { size - 3, 10 },
        { size, 4 },
        { size + 5, 4 },
    };
    // Each read must return the same bytes as bytes.mid(pos, count). For pos = size + 5, mid is
    // empty, so the read must return 0, yet the Seek past the end must still succeed.
    for (const auto& [pos, count] : reads) {
        SCOPED_TRACE(testing::Message() << "read " << count << " at " << pos);
        ASSERT_TRUE(file.Seek(pos));
        QByteArray got(count, '\0');
        const std::int64_t n = file.Read(got.data(), count);
        const QByteArray want = bytes.mid(pos, count);
        ASSERT_EQ(n, want.size());
        EXPECT_EQ(got.left(n), want);
        // Position advances by the bytes actually read, not by the count asked for; for example,
        // 10 asked at size - 3 moves it to size.
        EXPECT_EQ(file.Position(), pos + n);
    }
    for (int i = 0; i < 2000; ++i) {
        // Positions fall in [0, size) and counts in [0, 64), so zero-length reads are included.
        const std::int64_t pos = random.bounded(static_cast<int>(size));
        const std::int64_t count = random.bounded(64);
        ASSERT_TRUE(file.Seek(pos));
        QByteArray got(count, '\0');
        // The expected count is clamped to the bytes left after pos.
        ASSERT_EQ(file.Read(got.data(), count), std::min<std::int64_t>(count, size - pos));
        ASSERT_EQ(got.left(std::min<std::int64_t>(count, size - pos)), bytes.mid(pos, count)) << pos;
    }
}

TEST(XalReadFileTest, RefusesWrites)
{
    const QByteArray bytes = Pattern(100);
    auto mem = std::make_unique<platform::MemFile>(bytes);
    // The raw pointer stays valid after the move because the file now owns the MemFile and
    // outlives these checks.
    platform::MemFile* pMem = mem.get();
    CXalReadFile file(std::move(mem));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.SetLength(0));
    EXPECT_EQ(pMem->Data(), bytes);
}

TEST(XalWriteFileTest, WritesEverythingInOrderOnFlush)
{
    auto mem = std::make_unique<platform::MemFile>();
    platform::MemFile* pMem = mem.get();
    CXalWriteFile file(std::move(mem));
    // Larger than the buffer, so the write after "head" cannot sit entirely in the buffer.
    const QByteArray big = Pattern(CXalWriteFile::kBufferSize + 10);
    ASSERT_TRUE(file.Write("head", 4));
    ASSERT_TRUE(file.Write(big.constData(), big.size()));
    ASSERT_TRUE(file.Write("tail", 4));
    // Position counts buffered bytes too: 4 + big.size() + 4.
    EXPECT_EQ(file.Position(), 8 + big.size());
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(pMem->Data(), QByteArray("head") + big + QByteArray("tail"));
}

TEST(XalWriteFileTest, FailedDrainFailsWithTheDisksReason)
{
    auto mem = std::make_unique<platform::MemFile>();
    mem->FailWritesAfter(10, platform::WriteError::DiskFull);
    CXalWriteFile file(std::move(mem));
    // Buffered: the failure shows when the buffer goes to the file.
    ASSERT_TRUE(file.Write("0123456789abcdef", 16));
    // The 16 bytes fit in the buffer, so the failure set by FailWritesAfter appears only at Flush
    // and carries DiskFull.
    EXPECT_FALSE(file.Flush());
    EXPECT_EQ(file.LastWriteError(), platform::WriteError::DiskFull);
    EXPECT_FALSE(file.ErrorString().isEmpty());

    auto mem2 = std::make_unique<platform::MemFile>();
    mem2->FailWritesAfter(10, platform::WriteError::Hardware);
    CXalWriteFile file2(std::move(mem2));
    // One buffered byte plus a full buffer's worth cannot fit, so this Write must drain the buffer
    // itself and return the Hardware failure.
    const QByteArray big = Pattern(CXalWriteFile::kBufferSize);
    ASSERT_TRUE(file2.Write("x", 1));
    EXPECT_FALSE(file2.Write(big.constData(), big.size()));
    EXPECT_EQ(file2.LastWriteError(), platform::WriteError::Hardware);
}

} // namespace

// Tests of an export's output file: nothing under the target's name until the commit, an earlier file kept
// when the export is abandoned, large writes past the buffer, and the disk started on early and the replaced
// file's pages dropped on the side without changing a byte or leaving a thread behind.
#include "common/ExportFile.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>

namespace {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(ExportFile, TheTargetAppearsOnlyWhenCommitted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.TXT"));
    CExportFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.WriteBom());
    ASSERT_TRUE(file.WriteText(QStringLiteral("A\u00E9\r\n")));
    // A run of bytes longer than the buffer goes straight through, in order.
    const QByteArray big(static_cast<qsizetype>(CExportFile::kBufferSize) + 10, 'x');
    ASSERT_TRUE(file.Write(big.constData(), big.size()));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(file.Length(), 10 + big.size());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(vektest::ReadFile(path), vektest::Hex("FF FE 41 00 E9 00 0D 00 0A 00") + big);
    EXPECT_EQ(Entries(dir.path()), QStringList { QStringLiteral("out.TXT") });
}

TEST(ExportFile, AnAbandonedExportKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.TXT"));
    ASSERT_TRUE(vektest::WriteFile(path, "earlier"));
    {
        CExportFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_TRUE(file.WriteText(QStringLiteral("half")));
        ASSERT_TRUE(file.Flush());
        EXPECT_EQ(Entries(dir.path()).size(), 2);
    }
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier"));
    EXPECT_EQ(Entries(dir.path()), QStringList { QStringLiteral("out.TXT") });

    CExportFile missing;
    QString strWhy;
    EXPECT_FALSE(missing.Create(dir.filePath(QStringLiteral("no/such/folder/x.TXT")), &strWhy));
    EXPECT_FALSE(strWhy.isEmpty());
    EXPECT_FALSE(missing.Write("x", 1));
}

// Bytes laid out in the buffer in place go to the file in order with those
// written as copies, the buffer drained when it has less room than asked for;
// more room than the buffer holds, or room in a file not created, is refused.
TEST(ExportFile, BytesLaidOutInPlaceKeepTheirOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.TXT"));
    CExportFile file;
    EXPECT_EQ(file.Room(1), nullptr);
    ASSERT_TRUE(file.Create(path));
    QByteArray expected;
    const qsizetype sizes[]
        = { 1, 7, 100, CExportFile::kBufferSize - 50, 3, CExportFile::kBufferSize, 64, 0 };
    char fill = 'a';
    for (const qsizetype n : sizes) {
        std::int64_t nRoom = 0;
        char* p = file.Room(n, &nRoom);
        ASSERT_NE(p, nullptr) << n;
        ASSERT_GE(nRoom, n);
        std::fill(p, p + n, fill);
        file.Claim(n);
        expected += QByteArray(n, fill);
        ASSERT_TRUE(file.Write("|", 1));
        expected += '|';
        ++fill;
    }
    EXPECT_EQ(file.Room(CExportFile::kBufferSize + 1), nullptr);
    EXPECT_EQ(file.Length(), expected.size());
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(vektest::ReadFile(path) == expected);
}

// Bytes that differ from one position to the next, so that a piece written
// twice, left out or put in the wrong place shows.
QByteArray Pattern(std::int64_t n, unsigned seed)
{
    QByteArray bytes(static_cast<qsizetype>(n), '\0');
    std::uint32_t x = seed * 2654435761U + 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        x = x * 1103515245U + 12345U;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

int ThreadsOfThisProcess()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A thread that has been joined may stay listed for a moment while the system
// takes it down; one that was left running stays.
bool BackTo(int nThreads)
{
    for (int i = 0; i < 2000 && ThreadsOfThisProcess() != nThreads; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ThreadsOfThisProcess() == nThreads;
}

// Files written in pieces of every kind (copies, runs past the buffer, bytes
// laid out in place) around the sizes at which the disk is asked to start
// writing: just below one step, at it, above it, and over several steps.
TEST(ExportFile, AFileWrittenOverManyWritebackStepsKeepsEveryByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::int64_t step = platform::DiskFile::kWritebackStep;
    const std::int64_t sizes[] = { step - 1, step, step + 1, 3 * step + 12345 };
    unsigned seed = 1;
    for (const std::int64_t size : sizes) {
        SCOPED_TRACE(size);
        const QString path = dir.filePath(QStringLiteral("out%1.dat").arg(size));
        const QByteArray expected = Pattern(size, seed++);
        CExportFile file;
        ASSERT_TRUE(file.Create(path));
        std::int64_t done = 0;
        int kind = 0;
        while (done < size) {
            const std::int64_t left = size - done;
            const char* p = expected.constData() + done;
            if (kind % 3 == 0) {
                const std::int64_t n = std::min<std::int64_t>(left, 1000 + kind);
                ASSERT_TRUE(file.Write(p, n));
                done += n;
            } else if (kind % 3 == 1) {
                const std::int64_t n = std::min<std::int64_t>(left, CExportFile::kBufferSize + 777);
                ASSERT_TRUE(file.Write(p, n));
                done += n;
            } else {
                const std::int64_t n = std::min<std::int64_t>(left, CExportFile::kBufferSize / 3);
                char* room = file.Room(n);
                ASSERT_NE(room, nullptr);
                std::copy(p, p + n, room);
                file.Claim(n);
                done += n;
            }
            ++kind;
        }
        EXPECT_EQ(file.Length(), size);
        ASSERT_TRUE(file.Commit());
        EXPECT_TRUE(vektest::ReadFile(path) == expected);
    }
}

struct TargetCase
{
    const char* name;
    std::int64_t nEarlier; // bytes of an earlier file at the target's name; -1: none
};

void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportTargets : public ::testing::TestWithParam<TargetCase>
{
};

// An earlier file is replaced whole (its pages dropped on the side meanwhile)
// and a name that is free is taken; either way the new bytes are all there is.
TEST_P(ExportTargets, TheFinishedFileTakesTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.sav"));
    if (GetParam().nEarlier >= 0) {
        ASSERT_TRUE(vektest::WriteFile(path, Pattern(GetParam().nEarlier, 7)));
        ASSERT_EQ(vektest::ReadFile(path).size(), GetParam().nEarlier);
    }
    const int nThreads = ThreadsOfThisProcess();
    const QByteArray bytes = Pattern(CExportFile::kBufferSize * 3 + 5, 8);
    CExportFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.Write(bytes.constData(), bytes.size()));
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(vektest::ReadFile(path) == bytes);
    EXPECT_EQ(Entries(dir.path()), QStringList { QStringLiteral("out.sav") });
    EXPECT_TRUE(BackTo(nThreads));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExportTargets,
    ::testing::Values(TargetCase { "None", -1 }, TargetCase { "Empty", 0 }, TargetCase { "Smaller", 100 },
        TargetCase { "Larger", 8 << 20 }),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

// An export abandoned while the earlier file's pages are being dropped, by
// Discard, by a second Create or by going out of scope, leaves that file as it
// was, no temporary file, and no thread.
TEST(ExportFile, AnExportAbandonedDuringTheDropLeavesTheEarlierFileAndNoThread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.sav"));
    const QByteArray earlier = Pattern(8 << 20, 3);
    ASSERT_TRUE(vektest::WriteFile(path, earlier));
    const int nThreads = ThreadsOfThisProcess();
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        {
            CExportFile file;
            ASSERT_TRUE(file.Create(path));
            ASSERT_TRUE(file.Write("partial", 7));
            if (i % 3 == 1) {
                file.Discard();
                EXPECT_TRUE(BackTo(nThreads));
            } else if (i % 3 == 2) {
                ASSERT_TRUE(file.Create(path));
                ASSERT_TRUE(file.Write("again", 5));
            }
        }
        EXPECT_TRUE(BackTo(nThreads));
        EXPECT_EQ(Entries(dir.path()), QStringList { QStringLiteral("out.sav") });
    }
    EXPECT_TRUE(vektest::ReadFile(path) == earlier);
}

} // namespace

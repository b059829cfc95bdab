// Tests of disk and memory files, share modes, write-error messages, atomic replace and the private temporary
// folder.
#include "platform/File.h"

#include "testsupport/FileSizeLimit.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::DiskFile;
using platform::MemFile;
using platform::WriteError;

namespace {

using Mode = DiskFile::Mode;
using Share = DiskFile::Share;

// Fixture for the file tests: each test gets a fresh temporary folder; Put and Get write and read
// whole files through QFile, and Entries lists every name in the folder, hidden ones included.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString PathOf(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // A failed ASSERT here returns from Put only, not from the calling test; the failure is still
    // recorded.
    static void Put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    static QByteArray Get(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as "<missing>", so it never equals any expected
        // contents, an empty file's included.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QStringList Entries() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;
};

using vektest::FileSizeLimit;

// The share mode each open asks for, and whether the second, read-only open is expected to succeed
// while the first is held.
struct ShareCase
{
    const char* name;
    Share first;
    Share second;
    bool secondOpens;
};

void PrintTo(const ShareCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShareModes : public FileTest, public ::testing::WithParamInterface<ShareCase>
{
};

// The first open is read-write with the case's share mode; a refused second open must give the
// in-use message, and its success once the first is gone shows the refusal came from the lock.
TEST_P(ShareModes, SecondOpenWhileFirstIsHeld)
{
    const QString path = PathOf("data.bin");
    Put(path, "content");
    auto first = DiskFile::Open(path, Mode::ReadWrite, GetParam().first);
    ASSERT_TRUE(first);
    QString error;
    auto second = DiskFile::Open(path, Mode::Read, GetParam().second, &error);
    EXPECT_EQ(second != nullptr, GetParam().secondOpens) << error.toStdString();
    if (!GetParam().secondOpens) {
        EXPECT_EQ(error, QStringLiteral("the file is in use"));
        // The lock goes with the first open.
        first.reset();
        EXPECT_TRUE(DiskFile::Open(path, Mode::Read, GetParam().second));
    }
}

// Only two DenyWrite opens may coexist; any pairing with an Exclusive open is refused, whichever
// comes first.
INSTANTIATE_TEST_SUITE_P(Pairs, ShareModes,
    ::testing::Values(ShareCase { "ExclusiveThenExclusive", Share::Exclusive, Share::Exclusive, false },
        ShareCase { "ExclusiveThenDenyWrite", Share::Exclusive, Share::DenyWrite, false },
        ShareCase { "DenyWriteThenExclusive", Share::DenyWrite, Share::Exclusive, false },
        ShareCase { "DenyWriteThenDenyWrite", Share::DenyWrite, Share::DenyWrite, true }),
    [](const auto& info) { return std::string(info.param.name); });

// Create empties the file it opens, as the length of 0 at the end shows, so its refusal while
// another open holds the file must leave "keep me" untouched.
TEST_F(FileTest, RefusedCreateNeverTruncates)
{
    const QString path = PathOf("data.bin");
    Put(path, "keep me");
    auto holder = DiskFile::Open(path, Mode::ReadWrite, Share::DenyWrite);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(DiskFile::Open(path, Mode::Create, Share::Exclusive));
    EXPECT_EQ(Get(path), QByteArray("keep me"));
    holder.reset();

    auto created = DiskFile::Open(path, Mode::Create, Share::Exclusive);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->Length(), 0);
}

// Read and ReadWrite never make a missing file; OpenOrCreate makes it empty the first time and
// opens the six bytes unchanged the second.
TEST_F(FileTest, OpenModesOnMissingAndExistingFiles)
{
    const QString path = PathOf("new.bin");
    QString error;
    EXPECT_FALSE(DiskFile::Open(path, Mode::Read, Share::DenyWrite, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(DiskFile::Open(path, Mode::ReadWrite, Share::Exclusive));
    EXPECT_FALSE(QFile::exists(path));

    auto f = DiskFile::Open(path, Mode::OpenOrCreate, Share::Exclusive);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Length(), 0);
    ASSERT_TRUE(f->Write("abcdef", 6));
    f.reset();

    f = DiskFile::Open(path, Mode::OpenOrCreate, Share::Exclusive);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Length(), 6); // not truncated
}

// Worked: after writing ten bytes the position is 10; from 4, asking for 8 gives the 6 that remain
// and then 0 at the end; from 8, an exact read of 3 fails as only 2 remain; a negative seek is
// refused.
TEST_F(FileTest, ReadWriteSeekAndLength)
{
    auto f = DiskFile::Open(PathOf("rw.bin"), Mode::Create, Share::Exclusive);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Write("0123456789", 10));
    EXPECT_EQ(f->Position(), 10);
    ASSERT_TRUE(f->Seek(4));
    char buf[8] = {};
    EXPECT_EQ(f->Read(buf, 8), 6);
    EXPECT_EQ(QByteArray(buf, 6), QByteArray("456789"));
    EXPECT_EQ(f->Read(buf, 8), 0);
    ASSERT_TRUE(f->Seek(8));
    EXPECT_FALSE(f->ReadExact(buf, 3));
    EXPECT_FALSE(f->Seek(-1));

    ASSERT_TRUE(f->Seek(2));
    // Shrinking to 4 bytes leaves the position at 2 where it was, and the end then lies at 4.
    ASSERT_TRUE(f->SetLength(4));
    EXPECT_EQ(f->Length(), 4);
    EXPECT_EQ(f->Position(), 2);
    ASSERT_TRUE(f->SeekToEnd());
    EXPECT_EQ(f->Position(), 4);
    EXPECT_TRUE(f->Flush());
    f.reset();
    EXPECT_EQ(Get(PathOf("rw.bin")), QByteArray("0123"));
}

// A read at a place gives what Seek and Read give there; a file on disk keeps its position.
TEST_F(FileTest, ReadAtGivesTheBytesOfSeekAndRead)
{
    auto f = DiskFile::Open(PathOf("at.bin"), Mode::Create, Share::Exclusive);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Write("0123456789", 10));
    MemFile mem(QByteArray("0123456789"), QStringLiteral("at.dat"));
    // Each row gives a place, a count asked, the count expected back and the bytes: a count over
    // the end is cut short, a place at or past the end or a count of 0 gives 0, and a negative
    // count or place gives -1.
    const struct
    {
        std::int64_t pos;
        std::int64_t count;
        std::int64_t got;
        const char* bytes;
    } kRows[] = { { 4, 8, 6, "456789" }, { 0, 3, 3, "012" }, { 9, 1, 1, "9" }, { 10, 4, 0, "" },
        { 12, 2, 0, "" }, { 3, 0, 0, "" }, { 3, -1, -1, "" }, { -1, 2, -1, "" } };
    for (const auto& row : kRows) {
        SCOPED_TRACE(testing::Message() << "at " << row.pos << ", " << row.count << " bytes");
        // The disk file is put at 2 before each row, so the later check shows that ReadAt leaves
        // its position alone.
        ASSERT_TRUE(f->Seek(2));
        char buf[8] = {};
        EXPECT_EQ(f->ReadAt(buf, row.count, row.pos), row.got);
        // A result of -1 is taken as 0 so the compared array never has a negative length.
        EXPECT_EQ(QByteArray(buf, std::max<std::int64_t>(row.got, 0)), QByteArray(row.bytes));
        EXPECT_EQ(f->Position(), 2);
        char memBuf[8] = {};
        // The memory file must give the same counts and bytes for the same rows.
        EXPECT_EQ(mem.ReadAt(memBuf, row.count, row.pos), row.got);
        EXPECT_EQ(QByteArray(memBuf, std::max<std::int64_t>(row.got, 0)), QByteArray(row.bytes));
    }
}

// Positioned reads, alone and in batches larger than one call of the kernel takes
// (the open's check of every trailer reads them so): each piece gets the file's
// bytes at its place, a piece over the end what is there, one past it nothing, and
// a disk file keeps its position; a forked child reads its own batches correctly too.
TEST_F(FileTest, PositionedReadsAndBatchesGiveTheBytesAtEachPlace)
{
    // 300,000 bytes; the i / 251 term keeps the pattern from repeating every 256 bytes, so a piece
    // read from a wrong place does not match by chance.
    QByteArray bytes(300 * 1000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    {
        auto w = DiskFile::Open(PathOf("pieces.bin"), Mode::Create, Share::Exclusive);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->Write(bytes.constData(), bytes.size()));
    }
    auto disk = DiskFile::Open(PathOf("pieces.bin"), Mode::Read, Share::DenyWrite);
    ASSERT_TRUE(disk);
    platform::MemFile memory(bytes);
    // Runs the same batch and single reads on any File, memory or disk.
    const auto check = [&](platform::File& f, const char* name) {
        SCOPED_TRACE(name);
        const std::int64_t size = bytes.size();
        // 200 pieces of 537 bytes, 1,400 apart, then the edge cases.
        std::vector<std::pair<std::int64_t, std::int64_t>> asked;
        // Worked: pieces start at 13, 1,413, 2,813 and so on; the two-hundredth starts at 13 + 199
        // × 1,400 = 278,613 and ends at 279,150, well inside the 300,000 bytes.
        for (std::int64_t at = 13; asked.size() < 200; at += 1400)
            asked.emplace_back(at, 537);
        // Starting 100 bytes before the end, this piece gets 100 of the 537 it asks for.
        asked.emplace_back(size - 100, 537); // over the end
        asked.emplace_back(size + 10, 50); // past it
        asked.emplace_back(500, 0);
        asked.emplace_back(0, 70000); // larger than one page
        std::vector<QByteArray> room(asked.size());
        std::vector<platform::ReadPiece> pieces(asked.size());
        for (std::size_t k = 0; k < asked.size(); ++k) {
            // Each buffer is first filled with 0x5A and only its first got bytes are compared, so
            // a piece must report exactly how much it filled.
            room[k] = QByteArray(static_cast<qsizetype>(asked[k].second), '\x5A');
            pieces[k].buf = room[k].data();
            pieces[k].pos = asked[k].first;
            pieces[k].count = asked[k].second;
        }
        f.ReadPieces(pieces.data(), pieces.size());
        for (std::size_t k = 0; k < asked.size(); ++k) {
            const auto [at, n] = asked[k];
            // std::min makes a place past the end give an empty expectation, so a piece there must
            // get 0.
            const QByteArray expected = bytes.mid(std::min(at, size), n);
            ASSERT_EQ(pieces[k].got, expected.size()) << k;
            EXPECT_EQ(room[k].left(expected.size()), expected) << k;
        }
        char buf[16] = {};
        ASSERT_EQ(f.ReadAt(buf, 16, 1000), 16);
        EXPECT_EQ(QByteArray(buf, 16), bytes.mid(1000, 16));
        // Only 4 bytes remain at size - 4, so 4 of the 16 come back.
        EXPECT_EQ(f.ReadAt(buf, 16, size - 4), 4);
    };
    check(memory, "memory");
    // Placing the disk file at 77 first lets the check afterwards show that no positioned read
    // moved it.
    ASSERT_TRUE(disk->Seek(77));
    check(*disk, "disk");
    EXPECT_EQ(disk->Position(), 77);
    // The child uses the open it inherited and reports through its exit code; the parent then runs
    // the whole check again on the same open after the child has finished.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // No gtest in the child: its exit code says whether it read right.
        std::vector<char> got(537);
        platform::ReadPiece pieces[2] = { { got.data(), 537, 4000, -1 }, { got.data(), 537, 4000, -1 } };
        disk->ReadPieces(pieces, 2);
        ::_exit(pieces[0].got == 537 && pieces[1].got == 537 && QByteArray(got.data(), 537) == bytes.mid(4000, 537)
                ? 0
                : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child that crashed or was killed fails here as well as one that exited non-zero.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    check(*disk, "disk after the fork");
}

TEST_F(FileTest, NonRegularFilesAreRefusedWithoutHanging)
{
    // /dev/full would give a real ENOSPC, but it is a device and Open refuses devices.
    QString error;
    EXPECT_FALSE(DiskFile::Open(QStringLiteral("/dev/full"), Mode::ReadWrite, Share::DenyNone, &error));
    EXPECT_EQ(error, QStringLiteral("not a regular file"));
    // A folder is refused too.
    EXPECT_FALSE(DiskFile::Open(m_dir.path(), Mode::Read, Share::DenyNone));

    // Nobody writes to this FIFO: a blocking open would never return.
    const QString fifo = PathOf("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Both a read open and a create must return refused instead of waiting for a writer that never
    // comes.
    EXPECT_FALSE(DiskFile::Open(fifo, Mode::Read, Share::DenyWrite));
    EXPECT_FALSE(DiskFile::Open(fifo, Mode::Create, Share::Exclusive));
}

// An errno value and the write-error class it is expected to map to.
struct ErrnoCase
{
    const char* name;
    int err;
    WriteError expected;
};

void PrintTo(const ErrnoCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrnoMapping : public ::testing::TestWithParam<ErrnoCase>
{
};

// Worked from the cases: ENOSPC, EDQUOT and EFBIG count as a full disk, EIO, ENXIO and ENODEV as
// hardware, and anything else, 0 included, as another error.
TEST_P(ErrnoMapping, Classifies)
{
    EXPECT_EQ(platform::WriteErrorFromErrno(GetParam().err), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Errors, ErrnoMapping,
    ::testing::Values(ErrnoCase { "ENOSPC", ENOSPC, WriteError::DiskFull },
        ErrnoCase { "EDQUOT", EDQUOT, WriteError::DiskFull },
        ErrnoCase { "EFBIG", EFBIG, WriteError::DiskFull }, ErrnoCase { "EIO", EIO, WriteError::Hardware },
        ErrnoCase { "ENXIO", ENXIO, WriteError::Hardware },
        ErrnoCase { "ENODEV", ENODEV, WriteError::Hardware },
        ErrnoCase { "EACCES", EACCES, WriteError::Other }, ErrnoCase { "EBADF", EBADF, WriteError::Other },
        ErrnoCase { "EROFS", EROFS, WriteError::Other }, ErrnoCase { "Zero", 0, WriteError::Other }),
    [](const auto& info) { return std::string(info.param.name); });

// WriteError::None has no text of its own and gets the general message.
TEST(WriteErrorMessage, TheThreeTexts)
{
    EXPECT_EQ(platform::WriteErrorMessage(WriteError::DiskFull),
        QStringLiteral("Cannot write to file - disk is full."));
    EXPECT_EQ(platform::WriteErrorMessage(WriteError::Hardware),
        QStringLiteral("A hardware error occurred trying to write to the disk."));
    EXPECT_EQ(platform::WriteErrorMessage(WriteError::Other),
        QStringLiteral("An error occurred trying to write to the disk."));
    EXPECT_EQ(platform::WriteErrorMessage(WriteError::None),
        QStringLiteral("An error occurred trying to write to the disk."));
}

// A write through a read-only open fails as an Other error with a message and leaves the one-byte
// file as it was.
TEST_F(FileTest, WriteToReadOnlyOpenIsAnOtherError)
{
    const QString path = PathOf("ro.bin");
    Put(path, "x");
    auto f = DiskFile::Open(path, Mode::Read, Share::DenyWrite);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->Write("abc", 3));
    EXPECT_EQ(f->LastWriteError(), WriteError::Other);
    EXPECT_FALSE(f->ErrorString().isEmpty());
    EXPECT_EQ(Get(path), QByteArray("x"));
}

// The first 4,000 bytes fit under the 4,096-byte limit; the second write would reach 8,000 and
// must fail as a full disk, leaving the file at the 4,096 bytes that fitted.
TEST_F(FileTest, WritePastTheSizeLimitIsReportedAsFull)
{
    auto f = DiskFile::Open(PathOf("big.bin"), Mode::Create, Share::Exclusive);
    ASSERT_TRUE(f);
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsSet());
        const QByteArray block(4000, 'a');
        ASSERT_TRUE(f->Write(block.constData(), block.size()));
        EXPECT_EQ(f->LastWriteError(), WriteError::None);
        EXPECT_FALSE(f->Write(block.constData(), block.size()));
        EXPECT_EQ(f->LastWriteError(), WriteError::DiskFull);
        EXPECT_EQ(platform::WriteErrorMessage(f->LastWriteError()),
            QStringLiteral("Cannot write to file - disk is full."));
    }
    // What fitted stays; a later write that succeeds clears the error.
    EXPECT_EQ(f->Length(), 4096);
    // The limit is gone once its scope has ended, so this one-byte write succeeds and clears the
    // error.
    ASSERT_TRUE(f->Write("z", 1));
    EXPECT_EQ(f->LastWriteError(), WriteError::None);
}

// Worked: with a budget of 10 bytes, 8 fit, then of the next 4 only "ab" is stored before the
// write fails with the chosen error; every write after that fails too, until a budget of -1 lifts
// the limit.
TEST(MemFile, WritesFailAfterTheBudgetWithTheChosenError)
{
    MemFile f;
    f.FailWritesAfter(10, WriteError::Hardware);
    ASSERT_TRUE(f.Write("12345678", 8));
    EXPECT_FALSE(f.Write("abcd", 4));
    EXPECT_EQ(f.LastWriteError(), WriteError::Hardware);
    EXPECT_FALSE(f.ErrorString().isEmpty());
    // The bytes that fitted are there, as a real short write would leave them.
    EXPECT_EQ(f.Data(), QByteArray("12345678ab"));
    EXPECT_FALSE(f.Write("x", 1));

    f.FailWritesAfter(-1);
    ASSERT_TRUE(f.Write("x", 1));
    EXPECT_EQ(f.LastWriteError(), WriteError::None);
    EXPECT_EQ(f.Data(), QByteArray("12345678abx"));
}

// A memory file made from bytes reads them back, gives 0 past its end and -1 for a negative count;
// a write at 5 fills the gap at 3 and 4 with zeros, and SetLength(2) cuts it short.
TEST(MemFile, ReadsGivenBytesAndExtendsWithZeros)
{
    MemFile f(vektest::Hex("01 02 03"), QStringLiteral("fixture.dat"));
    EXPECT_EQ(f.Path(), QStringLiteral("fixture.dat"));
    char buf[4] = {};
    EXPECT_EQ(f.Read(buf, 4), 3);
    EXPECT_EQ(f.Read(buf, 4), 0);
    ASSERT_TRUE(f.Seek(100));
    EXPECT_EQ(f.Read(buf, 4), 0);
    EXPECT_EQ(f.Read(buf, -1), -1);
    ASSERT_TRUE(f.Seek(5));
    ASSERT_TRUE(f.Write("\xFF", 1));
    EXPECT_EQ(f.Data(), vektest::Hex("01 02 03 00 00 FF"));
    ASSERT_TRUE(f.SetLength(2));
    EXPECT_EQ(f.Data(), vektest::Hex("01 02"));
}

// Shorter new bytes must leave no trace of the longer old ones, and an empty replacement creates
// the file; the listing shows no temporary file remains.
TEST_F(FileTest, AtomicReplaceReplacesAndLeavesNoTemporaryFile)
{
    const QString path = PathOf("study.dat");
    Put(path, "old content that is longer");
    QString error;
    ASSERT_TRUE(platform::AtomicReplace(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(Get(path), QByteArray("new"));
    EXPECT_EQ(Entries(), QStringList { "study.dat" });

    ASSERT_TRUE(platform::AtomicReplace(PathOf("fresh.dat"), "", &error)) << error.toStdString();
    EXPECT_EQ(Get(PathOf("fresh.dat")), QByteArray());
}

// Under a 1,024-byte limit the 4,096-byte write fails, so the target keeps "old", an error is
// given and the listing holds no half-written temporary file.
TEST_F(FileTest, FailedWriteLeavesTheTargetAsItWas)
{
    const QString path = PathOf("study.dat");
    Put(path, "old");
    QString error;
    {
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(platform::AtomicReplace(path, QByteArray(4096, 'n'), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Get(path), QByteArray("old"));
    EXPECT_EQ(Entries(), QStringList { "study.dat" });
}

TEST_F(FileTest, FailedRenameLeavesTheTargetAsItWas)
{
    // A folder cannot be replaced by a file: the rename fails after the temporary file is complete.
    const QString path = PathOf("target");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("target/inner")));
    QString error;
    EXPECT_FALSE(platform::AtomicReplace(path, "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inner")).isDir());
    EXPECT_EQ(Entries(), QStringList { "target" });

    // When the target's folder does not exist the replace fails and nothing appears in the test
    // folder.
    EXPECT_FALSE(platform::AtomicReplace(PathOf("no/such/folder/file"), "x", &error));
    EXPECT_EQ(Entries(), QStringList { "target" });
}

// The temporary file is made in the target's folder, so the commit is a rename within one file
// system, and its name is a dot, the target's name and a dot; the target is untouched until the
// commit, which moves the temporary file away.
TEST_F(FileTest, SiblingTempCommitMovesIt)
{
    const QString path = PathOf("out.txt");
    Put(path, "before");
    QString error;
    const QString temp = platform::CreateSiblingTemp(path, &error);
    ASSERT_FALSE(temp.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(temp).absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QStringLiteral(".out.txt.")));
    EXPECT_EQ(Get(path), QByteArray("before"));

    Put(temp, "after");
    ASSERT_TRUE(platform::CommitReplace(temp, path, &error)) << error.toStdString();
    EXPECT_EQ(Get(path), QByteArray("after"));
    EXPECT_FALSE(QFile::exists(temp));
}

// Unlike the identity tests' helper, a failed stat here gives 07777, which no case expects, so a
// missing file fails the check.
mode_t ModeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Sets the process's umask for the lifetime of a scope.
class ScopedUmask
{
public:
    // umask returns the mask it replaces, which the destructor puts back.
    explicit ScopedUmask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// One replace: the umask in force, the target's mode before it, the access asked for, which
// replace path is taken, and the mode the finished file must have.
struct ModeCase
{
    const char* name;
    mode_t umask;
    int existing; // the target's mode before the replace; -1: no target
    platform::Access access;
    bool bAtomic; // AtomicReplace, else CreateSiblingTemp + CommitReplace
    mode_t expected;
};

class ReplaceModes : public FileTest, public ::testing::WithParamInterface<ModeCase>
{
};

// A replaced file keeps its mode; a new one gets what any new file in the folder
// gets; a private one is the user's alone. Never the temporary file's own mode.
TEST_P(ReplaceModes, TheFinishedFileHasTheModeItShould)
{
    const ModeCase& c = GetParam();
    // Set before the target is made and before the replace, so any new file's mode is formed under
    // this umask.
    ScopedUmask mask(c.umask);
    const QString path = PathOf("study.dat");
    if (c.existing >= 0) {
        Put(path, "old");
        // chmod sets the exact mode whatever the umask did to the file Put made.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(c.existing)), 0);
    }
    QString error;
    if (c.bAtomic) {
        ASSERT_TRUE(platform::AtomicReplace(path, "new", &error, c.access)) << error.toStdString();
    } else {
        const QString temp = platform::CreateSiblingTemp(path, &error, c.access);
        ASSERT_FALSE(temp.isEmpty()) << error.toStdString();
        Put(temp, "new");
        ASSERT_TRUE(platform::CommitReplace(temp, path, &error, c.access)) << error.toStdString();
    }
    EXPECT_EQ(Get(path), QByteArray("new"));
    EXPECT_EQ(ModeOf(path), c.expected);
    EXPECT_EQ(Entries(), QStringList { "study.dat" });
}

using platform::Access;
// Worked: a kept mode ignores the umask (0664 stays 0664 under 077); a new shared file gets 0666
// less the umask, 0644 under 022 and 0640 under 027; Private gives 0600 even over 0644; Restricted
// keeps an existing 0664 but makes a new file 0600 even under umask 0.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceModes,
    ::testing::Values(ModeCase { "Kept0644", 022, 0644, Access::Shared, true, 0644 },
        ModeCase { "Kept0664UnderStricterUmask", 077, 0664, Access::Shared, true, 0664 },
        ModeCase { "Kept0640", 022, 0640, Access::Shared, false, 0640 },
        ModeCase { "KeptReadOnly", 022, 0444, Access::Shared, false, 0444 },
        ModeCase { "NewFollowsUmask022", 022, -1, Access::Shared, true, 0644 },
        ModeCase { "NewFollowsUmask027", 027, -1, Access::Shared, false, 0640 },
        ModeCase { "PrivateOverShared", 022, 0644, Access::Private, true, 0600 },
        ModeCase { "PrivateNew", 0, -1, Access::Private, false, 0600 },
        ModeCase { "RestrictedKept0664", 022, 0664, Access::Restricted, true, 0664 },
        ModeCase { "RestrictedNewUmask0", 0, -1, Access::Restricted, true, 0600 },
        ModeCase { "RestrictedNewUmask022", 022, -1, Access::Restricted, false, 0600 }),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The temporary file's expected mode, given the umask, the target's mode or its absence, and the
// access asked for.
struct TempModeCase
{
    const char* name;
    mode_t umask;
    int existing; // the target's mode; -1: no target
    platform::Access access;
    mode_t expected; // the temporary file's, from its creation to its commit
};

void PrintTo(const TempModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SiblingTempModes : public FileTest, public ::testing::WithParamInterface<TempModeCase>
{
};

// The temporary file is never readable by anyone the finished file will not let
// read it: it has its access from the moment it exists, not from its rename. Only
// the owner may get more than a read-only target gives, to write the copy.
TEST_P(SiblingTempModes, TheTemporaryFileHasItsAccessBeforeItsFirstByte)
{
    // The mode is checked right after creation, after a write and after a flush, so access set at
    // any later moment fails the test.
    const TempModeCase& c = GetParam();
    ScopedUmask mask(c.umask);
    const QString path = PathOf("study.HOB");
    if (c.existing >= 0) {
        Put(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(c.existing)), 0);
    }
    QString error;
    const QString temp = platform::CreateSiblingTemp(path, &error, c.access);
    ASSERT_FALSE(temp.isEmpty()) << error.toStdString();
    EXPECT_EQ(ModeOf(temp), c.expected) << "created";
    {
        auto f = DiskFile::Open(temp, Mode::ReadWrite, Share::Exclusive, &error);
        ASSERT_NE(f, nullptr) << error.toStdString();
        ASSERT_TRUE(f->Write("interviews", 10));
        EXPECT_EQ(ModeOf(temp), c.expected) << "written";
        ASSERT_TRUE(f->Write(" and more", 9));
        ASSERT_TRUE(f->Flush());
        EXPECT_EQ(ModeOf(temp), c.expected) << "flushed";
    }
    ASSERT_TRUE(platform::CommitReplace(temp, path, &error, c.access)) << error.toStdString();
    EXPECT_EQ(Get(path), QByteArray("interviews and more"));
}

// Worked: an existing target's mode is copied whatever the umask (0664 under 077 stays 0664),
// except that a read-only 0444 target gives 0644 so the owner can write the copy; a new shared
// file gets 0666 less the umask; Restricted new files get 0600 even under 0277, which alone would
// leave 0400; Private gives 0600 even over 0666.
INSTANTIATE_TEST_SUITE_P(Cases, SiblingTempModes,
    ::testing::Values(TempModeCase { "Owner0600Umask022", 022, 0600, Access::Shared, 0600 },
        TempModeCase { "Owner0600Umask0", 0, 0600, Access::Shared, 0600 },
        TempModeCase { "Group0640Umask0", 0, 0640, Access::Shared, 0640 },
        TempModeCase { "Group0664Umask077", 077, 0664, Access::Shared, 0664 },
        TempModeCase { "ReadOnly0444", 022, 0444, Access::Shared, 0644 },
        TempModeCase { "SharedNewUmask0", 0, -1, Access::Shared, 0666 },
        TempModeCase { "SharedNewUmask027", 027, -1, Access::Shared, 0640 },
        TempModeCase { "Restricted0600Umask0", 0, 0600, Access::Restricted, 0600 },
        TempModeCase { "Restricted0660Umask022", 022, 0660, Access::Restricted, 0660 },
        TempModeCase { "RestrictedNewUmask0", 0, -1, Access::Restricted, 0600 },
        TempModeCase { "RestrictedNewUmask277", 0277, -1, Access::Restricted, 0600 },
        TempModeCase { "PrivateOver0666Umask0", 0, 0666, Access::Private, 0600 }),
    [](const ::testing::TestParamInfo<TempModeCase>& info) { return std::string(info.param.name); });

// A failed stat gives (gid_t)-1, which matches no group a file is given here.
gid_t GroupOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
}

// A group this process may give its files but is not its own: any group for root.
constexpr gid_t kOtherGroup = 4242;

// Group access to the temporary file goes to the target's group, not to whatever
// group a new file would get, from the start.
TEST_F(FileTest, TheTemporaryFileBelongsToTheTargetsGroupFromTheStart)
{
    const QString path = PathOf("study.HOB");
    Put(path, "old");
    // Giving the file a group the process is not in needs privilege; without it the test is
    // skipped instead of failing.
    if (::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), kOtherGroup) != 0)
        GTEST_SKIP() << "needs root to give a file to another group";
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // A Restricted temporary file beside a 0640 target is expected to get the target's group and
    // its group read bit from creation, and to keep both after the commit.
    const QString temp = platform::CreateSiblingTemp(path, nullptr, platform::Access::Restricted);
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_EQ(GroupOf(temp), kOtherGroup);
    EXPECT_EQ(ModeOf(temp), 0640u);
    Put(temp, "new");
    ASSERT_TRUE(platform::CommitReplace(temp, path, nullptr, platform::Access::Restricted));
    EXPECT_EQ(GroupOf(path), kOtherGroup);
    EXPECT_EQ(ModeOf(path), 0640u);
}

// A user who is not in the target's group cannot give the new file that group:
// the file's own group (another one) then gets nothing, while it is written and
// once it is in place.
TEST_F(FileTest, AGroupThatCannotFollowGetsNoAccess)
{
    // Changing owners and switching user need root.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t kNobody = 65534;
    const QString folder = PathOf("shared");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("shared")));
    // The test folder is opened to traversal only, so the other user can reach "shared" without
    // listing the test folder.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    // The other user owns "shared", so it may create the temporary file there.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
    const QString path = folder + QStringLiteral("/study.HOB");
    Put(path, "old");
    // The target is the other user's, but its group is one that user is not in once the child
    // drops its groups.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kOtherGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Supplementary groups and the group are dropped before the user, since once the user is
        // switched the process may no longer change them; each exit code from 10 to 15 names the
        // step that failed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(10);
        const QString temp = platform::CreateSiblingTemp(path, nullptr, platform::Access::Shared);
        if (temp.isEmpty())
            ::_exit(11);
        // Though Shared was asked, the temporary file must get no group bits, since its group is
        // the user's own and not the target's.
        if (ModeOf(temp) != 0600 || GroupOf(temp) != kNobody)
            ::_exit(12);
        auto f = DiskFile::Open(temp, Mode::ReadWrite, Share::Exclusive);
        if (!f || !f->Write("new", 3))
            ::_exit(13);
        f.reset();
        if (!platform::CommitReplace(temp, path))
            ::_exit(14);
        ::_exit(ModeOf(path) == 0600 && GroupOf(path) == kNobody ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Get(path), QByteArray("new"));
}

// A new file takes its name only while the name is free; a file that appeared
// meanwhile is left as it is and the new one goes.
TEST_F(FileTest, CommitNewNeverTakesANameThatIsInUse)
{
    const QString path = PathOf("new.HOB");
    QString error;
    QString temp = platform::CreateSiblingTemp(path, &error, platform::Access::Restricted);
    ASSERT_FALSE(temp.isEmpty()) << error.toStdString();
    Put(temp, "complete");
    ASSERT_TRUE(platform::CommitNew(temp, path, &error)) << error.toStdString();
    EXPECT_EQ(Get(path), QByteArray("complete"));
    // A new Restricted file is 0600.
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(Entries(), QStringList { "new.HOB" });

    temp = platform::CreateSiblingTemp(path, &error, platform::Access::Restricted);
    ASSERT_FALSE(temp.isEmpty()) << error.toStdString();
    Put(temp, "second");
    // The name now exists, so this commit is refused; the listing shows the refused temporary file
    // is gone and the first file keeps its bytes.
    EXPECT_FALSE(platform::CommitNew(temp, path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Get(path), QByteArray("complete"));
    EXPECT_EQ(Entries(), QStringList { "new.HOB" });
}

// Umask 0 keeps the umask from producing the 0600: an existing 0666 file is emptied and narrowed
// to 0600, and a new one is made 0600.
TEST_F(FileTest, CreatePrivateClosesAnExistingFileToOthers)
{
    ScopedUmask mask(0);
    const QString path = PathOf("plain.ARN");
    Put(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    auto f = DiskFile::Open(path, Mode::CreatePrivate, Share::Exclusive);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Length(), 0);
    EXPECT_EQ(ModeOf(path), 0600u);
    f.reset();
    auto g = DiskFile::Open(PathOf("new.ARN"), Mode::CreatePrivate, Share::Exclusive);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(ModeOf(PathOf("new.ARN")), 0600u);
}

// Worked from the names: a leftover is a dot, the target's name, a dot and exactly six letters or
// digits, as "Ab12Cd" and "000000"; another suffix, five or seven characters, another target, no
// leading dot or a hyphen keeps the file.
TEST_F(FileTest, LeftoversGoOnlyWhenNobodyHoldsThem)
{
    const QString path = PathOf("study.dat");
    Put(path, "original");
    const char* gone[] = { ".study.dat.Ab12Cd", ".study.dat.000000" };
    for (const char* name : gone)
        Put(PathOf(name), "leftover");
    // Not leftovers of this file, or not ours to judge.
    const char* kept[] = { ".study.dat.bak", ".study.dat.Ab12C", ".study.dat.Ab12Cd7", ".other.dat.Ab12Cd",
        "study.dat.Ab12Cd", ".study.dat.Ab-2Cd" };
    for (const char* name : kept)
        Put(PathOf(name), "other");
    // A rewrite in progress holds its file.
    const QString busy = PathOf(".study.dat.Busy01");
    Put(busy, "in progress");
    auto holder = DiskFile::Open(busy, Mode::ReadWrite, Share::Exclusive);
    ASSERT_NE(holder, nullptr);
    // So does a database engine building one (record locks, no share mode): here
    // another process inside a write transaction.
    const QString building = PathOf(".study.dat.Sqlt01");
    // Made by sqlite3 so the engine started below opens it as a database; the size check tells a
    // missing tool from a failed test.
    vektest::RunTool(QStringLiteral("sqlite3"), { building, QStringLiteral("CREATE TABLE t (x);") });
    ASSERT_TRUE(QFileInfo(building).size() > 0) << "the sqlite3 tool is missing";
    QProcess engine;
    engine.start(QStringLiteral("sqlite3"), { building });
    ASSERT_TRUE(engine.waitForStarted());
    // The engine holds its record locks inside the open transaction, and ".system echo held"
    // reports once the insert has run.
    engine.write("BEGIN IMMEDIATE;\nINSERT INTO t VALUES (1);\n.system echo held\n");
    while (!engine.canReadLine())
        ASSERT_TRUE(engine.waitForReadyRead(30000)) << "sqlite3 never began its transaction";
    ASSERT_EQ(engine.readLine(), QByteArray("held\n"));
    // A link named like a leftover is not followed, nor removed.
    ASSERT_TRUE(QFile::link(PathOf("target.txt"), PathOf(".study.dat.Link01")));
    Put(PathOf("target.txt"), "t");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral(".study.dat.Dir001")));

    // Worked: 2 are removed, the two names in gone; the held file, the file under the engine's
    // transaction, the link and the folder all stay.
    EXPECT_EQ(platform::RemoveLeftoverTemps(path), 2);
    for (const char* name : gone)
        EXPECT_FALSE(QFileInfo::exists(PathOf(name))) << name;
    for (const char* name : kept)
        EXPECT_EQ(Get(PathOf(name)), QByteArray("other")) << name;
    EXPECT_EQ(Get(busy), QByteArray("in progress"));
    EXPECT_TRUE(QFileInfo::exists(building));
    EXPECT_TRUE(QFileInfo(PathOf(".study.dat.Link01")).isSymLink());
    EXPECT_TRUE(QFileInfo(PathOf(".study.dat.Dir001")).isDir());
    EXPECT_EQ(Get(path), QByteArray("original"));

    holder.reset();
    engine.closeWriteChannel();
    ASSERT_TRUE(engine.waitForFinished(30000));
    // Once both holders let go, the two that were held are the 2 removed this time.
    EXPECT_EQ(platform::RemoveLeftoverTemps(path), 2);
    EXPECT_FALSE(QFileInfo::exists(busy));
    EXPECT_FALSE(QFileInfo::exists(building));
}

// A writer that makes its file afresh takes away what a killed one left, never another writer's file in
// progress, and holds its own from the start: a sweep of a second writer leaves it.
TEST_F(FileTest, AFreshWriteTakesTheLeftoversAndHoldsItsOwn)
{
    // A leftover of a killed run and a file another writer holds, both named as temporaries of the
    // target.
    const QString path = PathOf("survey.txt");
    Put(PathOf(".survey.txt.Kill01"), "a killed run's answers");
    const QString busy = PathOf(".survey.txt.Busy01");
    Put(busy, "in progress");
    auto holder = DiskFile::Open(busy, Mode::ReadWrite, Share::Exclusive);
    ASSERT_NE(holder, nullptr);

    QString temp;
    QString error;
    // Expected to remove the unheld leftover, spare the held one, and return its own open
    // temporary file with that file's path in temp.
    auto own = platform::CreateFreshSiblingTemp(path, &temp, &error);
    ASSERT_NE(own, nullptr) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(PathOf(".survey.txt.Kill01")));
    EXPECT_EQ(Get(busy), QByteArray("in progress"));
    // Nothing is removed: the only dot-named files left are held, this writer's own among them.
    EXPECT_EQ(platform::RemoveLeftoverTemps(path), 0);
    EXPECT_TRUE(QFileInfo::exists(temp));

    ASSERT_TRUE(own->Write("new", 3));
    // The commit is made while the writer's own open still holds the temporary file.
    ASSERT_TRUE(platform::CommitReplace(temp, path, &error)) << error.toStdString();
    own.reset();
    EXPECT_EQ(Get(path), QByteArray("new"));
    EXPECT_EQ(Get(busy), QByteArray("in progress"));
}

// Replacing a folder fails, and the temporary file made for it is gone afterwards, leaving only
// the folder.
TEST_F(FileTest, FailedCommitRemovesTheTemporaryFile)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("target/inner")));
    const QString temp = platform::CreateSiblingTemp(PathOf("target"));
    ASSERT_FALSE(temp.isEmpty());
    QString error;
    EXPECT_FALSE(platform::CommitReplace(temp, PathOf("target"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Entries(), QStringList { "target" });
}

// Points the private temporary root at the test folder and restores the old root afterwards, taken
// as the parent of the folder PrivateTempDir returned before the change.
class PrivateTemp : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        m_savedRoot = QFileInfo(platform::PrivateTempDir()).path();
        platform::SetTempRoot(m_dir.path());
    }
    void TearDown() override { platform::SetTempRoot(m_savedRoot); }

    QString m_savedRoot;
};

// lstat is used so a symbolic link in the folder's place would not pass as a directory; the folder
// must be 0700, owned by this user and directly under the root, and a second call must give the
// same path.
TEST_F(PrivateTemp, FolderIsTheUsersAndClosedToOthers)
{
    const QString dir = platform::PrivateTempDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_EQ(QFileInfo(dir).path(), m_dir.path());
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(platform::PrivateTempDir(), dir);
}

// A folder already standing at that name but open to all (0777) is reused and closed to 0700.
TEST_F(PrivateTemp, AnOpenFolderLeftBehindIsClosed)
{
    const QString dir = m_dir.filePath(QStringLiteral("vekora-tmp"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
    ASSERT_EQ(platform::PrivateTempDir(), dir);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(PrivateTemp, WorkFoldersOfAKilledProgramGoAndLivingOnesStay)
{
    // Two work folders with the same prefix, one whose object stays alive and one whose object
    // goes, plus a folder with another name beside them.
    platform::PrivateWorkDir living(QStringLiteral("enk-"));
    ASSERT_TRUE(living.IsValid());
    EXPECT_EQ(ModeOf(living.Path()), 0700u);
    ASSERT_TRUE(vektest::WriteFile(living.Path() + QStringLiteral("/SITE.ARN"), "plain"));
    QString leftover;
    {
        platform::PrivateWorkDir killed(QStringLiteral("enk-"));
        ASSERT_TRUE(killed.IsValid());
        leftover = killed.Path();
        ASSERT_TRUE(vektest::WriteFile(leftover + QStringLiteral("/SITE.ARN"), "plain"));
        // The object goes as a killed program's lock does, leaving its folder behind.
    }
    const QString other = platform::PrivateTempDir() + QStringLiteral("/bench_x");
    ASSERT_TRUE(QDir().mkpath(other));

    // Worked: 1 is removed, the folder whose object has gone; the living one keeps its file and
    // the differently named folder stays.
    EXPECT_EQ(platform::RemoveLeftoverWorkDirs(QStringLiteral("enk-")), 1);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(living.Path() + QStringLiteral("/SITE.ARN")));
    EXPECT_TRUE(QFileInfo(other).isDir());

    const QString path = living.Path();
    // Remove takes the living folder away together with its file.
    living.Remove();
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A symbolic link at the folder's name, pointing to a folder elsewhere, makes PrivateTempDir give
// an empty path instead of using it.
TEST_F(PrivateTemp, ALinkPlantedInItsPlaceIsRefused)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QFile::link(elsewhere.path(), m_dir.filePath(QStringLiteral("vekora-tmp"))));
    EXPECT_TRUE(platform::PrivateTempDir().isEmpty());
}

// A folder at that name owned by another user makes PrivateTempDir give an empty path.
TEST_F(PrivateTemp, AFolderOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    const QString dir = m_dir.filePath(QStringLiteral("vekora-tmp"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
    EXPECT_TRUE(platform::PrivateTempDir().isEmpty());
}

} // namespace

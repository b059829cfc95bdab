// Tests of the same-file test, the probe for another open's lock, and the group replace that puts several
// files in place or none.
#include "platform/FileIdentity.h"
#include "platform/ReplaceGroup.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::DiskFile;

// Fixture shared by the identity, lock and group-replace tests: each test gets a fresh temporary
// folder, and the helpers name paths in it, list what it holds and read a file's permission bits.
class FileIdentityTest : public ::testing::Test
{
protected:
    // Asserting here stops the test before any path is built inside a folder that was never made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    QStringList Entries() const
    {
        // Hidden entries are listed so that a dot-named temporary file or a kept earlier copy
        // shows up in a comparison; "." and ".." are left out, so an empty folder gives an empty
        // list, and sorting by name makes two listings comparable.
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    static mode_t ModeOf(const QString& path)
    {
        struct stat st = {};
        // Masking with 07777 keeps only the permission, set-id and sticky bits and drops the
        // file-type bits; a failed stat gives 0, so a missing file never matches an expected mode
        // such as 0640.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }

    QTemporaryDir m_dir;
};

// One file is reached by its own path, by a path through "sub/..", by a hard link and by a
// symbolic link, and each must count as the same file; a byte-for-byte copy, a missing name and an
// empty name must not.
TEST_F(FileIdentityTest, TheSameFileByAnyOfItsNames)
{
    const QString file = PathOf(QStringLiteral("STUDY.HOB"));
    ASSERT_TRUE(vektest::WriteFile(file, "warehouse"));
    ASSERT_TRUE(vektest::WriteFile(PathOf(QStringLiteral("twin.HOB")), "warehouse"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                  QFile::encodeName(PathOf(QStringLiteral("hard.SAV"))).constData()),
        0);
    ASSERT_TRUE(QFile::link(file, PathOf(QStringLiteral("soft.SAV"))));
    // The "sub" folder must exist for "sub/../STUDY.HOB" to resolve to the file.
    ASSERT_TRUE(QDir().mkpath(PathOf(QStringLiteral("sub"))));
    const struct
    {
        const char* name;
        QString other;
        bool bSame;
    } cases[] = {
        { "the name itself", file, true },
        { "another spelling", PathOf(QStringLiteral("sub/../STUDY.HOB")), true },
        { "a hard link", PathOf(QStringLiteral("hard.SAV")), true },
        { "a symbolic link", PathOf(QStringLiteral("soft.SAV")), true },
        { "the same bytes in another file", PathOf(QStringLiteral("twin.HOB")), false },
        { "a file not there", PathOf(QStringLiteral("none.SAV")), false },
        { "no name", QString(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both argument orders are checked, so the answer must not depend on which side is the
        // link, the missing file or the empty name.
        EXPECT_EQ(platform::SameFile(c.other, file), c.bSame);
        EXPECT_EQ(platform::SameFile(file, c.other), c.bSame);
    }
}

TEST_F(FileIdentityTest, ALockOfAnyOtherOpenIsSeenAndNotDisturbed)
{
    const QString path = PathOf(QStringLiteral("held.DTA"));
    ASSERT_TRUE(vektest::WriteFile(path, "held"));
    EXPECT_FALSE(platform::IsLockedByOther(path)) << "nobody holds it";
    // A missing file reports no lock instead of failing.
    EXPECT_FALSE(platform::IsLockedByOther(PathOf(QStringLiteral("none.DTA"))));
    {
        // An open without a share mode takes no lock.
        auto open = DiskFile::Open(path, DiskFile::Mode::Read, DiskFile::Share::DenyNone);
        ASSERT_NE(open, nullptr);
        EXPECT_FALSE(platform::IsLockedByOther(path));
    }
    // Both locking share modes must be seen, through the plain path and through a "./" spelling of
    // it.
    for (const DiskFile::Share share : { DiskFile::Share::Exclusive, DiskFile::Share::DenyWrite }) {
        SCOPED_TRACE(static_cast<int>(share));
        auto held = DiskFile::Open(path, DiskFile::Mode::ReadWrite, share);
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(platform::IsLockedByOther(path));
        EXPECT_TRUE(platform::IsLockedByOther(PathOf(QStringLiteral("./held.DTA"))));
        // The probe leaves the holder's lock as it was: a second exclusive open still fails.
        EXPECT_EQ(DiskFile::Open(path, DiskFile::Mode::Read, DiskFile::Share::Exclusive), nullptr);
    }
    EXPECT_FALSE(platform::IsLockedByOther(path)) << "the lock went with its holder";

    // Another program's flock, held until its input closes.
    QProcess locker;
    // The flock tool takes its lock on the path and runs the shell command under it; exec makes
    // cat take the shell's place, so the lock lasts until cat reads the end of its input.
    locker.start(QStringLiteral("flock"),
        { path, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo held; exec cat") });
    ASSERT_TRUE(locker.waitForStarted()) << "the flock tool is missing";
    // The "held" line proves the lock is taken before the probe runs; the 30-second bound turns a
    // stuck tool into a failure instead of a hang.
    ASSERT_TRUE(locker.waitForReadyRead(30000));
    ASSERT_EQ(locker.readAll(), QByteArray("held\n"));
    EXPECT_TRUE(platform::IsLockedByOther(path));
    // Closing cat's input ends it, flock then exits and its lock goes, which the last probe
    // checks.
    locker.closeWriteChannel();
    ASSERT_TRUE(locker.waitForFinished(30000));
    EXPECT_FALSE(platform::IsLockedByOther(path));
}

// Another program's record lock (fcntl or lockf, as SQLite, LibreOffice and most
// tools take them), held until the holder's input closes.
struct RecordHolder
{
    const char* name;
    QString program;
    QStringList args; // the path follows
    QByteArray input; // written before the wait for "held"
};

TEST_F(FileIdentityTest, ARecordLockOfAnotherProgramIsSeen)
{
    // With "-c", sys.argv[1] is the kind and sys.argv[2] the path appended when the holder starts;
    // "far" locks one byte at offset 1 << 30 (1,073,741,824), far beyond the small database file,
    // so the probe must see a lock on any range and not only at the file's start. "held" is
    // flushed so the test sees it at once, and reading stdin to its end keeps the lock.
    const QString lockf = QStringLiteral("import fcntl, sys\n"
                                         "f = open(sys.argv[2], 'r+b')\n"
                                         "kind = sys.argv[1]\n"
                                         "if kind == 'ex': fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                         "elif kind == 'sh': fcntl.lockf(f, fcntl.LOCK_SH)\n"
                                         "else: fcntl.lockf(f, fcntl.LOCK_EX, 1, 1 << 30)\n"
                                         "print('held', flush=True)\n"
                                         "sys.stdin.read()\n");
    // An absolute path, so a missing interpreter shows as a failed start.
    const QString python = QStringLiteral("/usr/bin/python3");
    // The SQLite case takes no arguments of its own; its input opens a write transaction, and
    // ".system echo held" prints the line only after the insert, once the engine holds its locks.
    const RecordHolder holders[] = {
        { "a write lock on the whole file", python, { QStringLiteral("-c"), lockf, QStringLiteral("ex") },
            {} },
        { "a read lock", python, { QStringLiteral("-c"), lockf, QStringLiteral("sh") }, {} },
        { "one byte far past the end", python, { QStringLiteral("-c"), lockf, QStringLiteral("far") }, {} },
        // The database engine's own locks, taken inside an open write transaction.
        { "an SQLite write transaction", QStringLiteral("sqlite3"), {},
            "BEGIN IMMEDIATE;\nINSERT INTO t VALUES (1);\n.system echo held\n" },
    };
    for (const RecordHolder& h : holders) {
        SCOPED_TRACE(h.name);
        const QString path = PathOf(QStringLiteral("held.DB"));
        // Each case starts from a new database, so no lock or journal from the case before can
        // remain.
        QFile::remove(path);
        vektest::RunTool(QStringLiteral("sqlite3"), { path, QStringLiteral("CREATE TABLE t (x);") });
        // A file still empty or absent after the tool ran means sqlite3 could not run, which the
        // message reports.
        ASSERT_TRUE(QFileInfo(path).size() > 0) << "the sqlite3 tool is missing";
        EXPECT_FALSE(platform::IsLockedByOther(path)) << "nobody holds it yet";

        QProcess holder;
        // The holder's error output goes to the test's own error stream, so only its standard
        // output is read for the "held" line.
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(h.program, h.args + QStringList { path });
        ASSERT_TRUE(holder.waitForStarted()) << h.program.toStdString();
        holder.write(h.input);
        // Output can arrive in pieces, so the loop waits for a whole line; each wait is bounded so
        // a holder that never answers fails the test.
        while (!holder.canReadLine())
            ASSERT_TRUE(holder.waitForReadyRead(30000)) << "the holder never said it holds the lock";
        ASSERT_EQ(holder.readLine(), QByteArray("held\n"));
        EXPECT_TRUE(platform::IsLockedByOther(path));
        // Asked, not taken: the holder's lock is still there after the probe.
        EXPECT_TRUE(platform::IsLockedByOther(path));
        // Closing the holder's input ends python's read or sqlite3's session, so the holder exits
        // and its lock goes.
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(30000));
        EXPECT_FALSE(platform::IsLockedByOther(path)) << "the lock went with its holder";
    }
}

// Three files replaced as one; bExisted says which targets were there before,
// iFailing which target is a folder (so that its rename fails), -1 none.
struct GroupCase
{
    const char* name;
    std::array<bool, 3> bExisted;
    int iFailing;
};

// Lets gtest print a case by its name in failure messages instead of its raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplaceGroupTest : public FileIdentityTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(ReplaceGroupTest, EveryTargetReplacedOrEveryTargetAsItWas)
{
    const GroupCase& c = GetParam();
    std::vector<platform::ReplaceStep> steps;
    // The failing target is made a folder, and each other existing one gets "earlier i" and mode
    // 0640, so both its bytes and its mode can be checked later; each step starts with no
    // temporary path.
    for (int i = 0; i < 3; ++i) {
        const QString target = PathOf(QStringLiteral("out%1.XML").arg(i));
        if (i == c.iFailing) {
            ASSERT_TRUE(QDir().mkpath(target));
        } else if (c.bExisted[static_cast<std::size_t>(i)]) {
            ASSERT_TRUE(vektest::WriteFile(target, QByteArray("earlier ") + QByteArray::number(i)));
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        }
        steps.push_back({ QString(), target });
    }
    // Taken after the targets exist and before any temporary file does, so a failed commit must
    // leave exactly this listing: its temporary files gone and no earlier file kept beside a
    // target.
    const QStringList before = Entries();
    int n = 0;
    // n counts the temporary files in step order, so target i receives "new i".
    for (platform::ReplaceStep& step : steps) {
        QString error;
        step.tempPath = platform::CreateSiblingTemp(step.target, &error);
        ASSERT_FALSE(step.tempPath.isEmpty()) << error.toStdString();
        ASSERT_TRUE(vektest::WriteFile(step.tempPath, QByteArray("new ") + QByteArray::number(n++)));
    }

    QString error;
    QString failed;
    const bool ok = platform::CommitReplaceGroup(steps, &error, &failed);
    // The commit is expected to succeed exactly when no target is a folder.
    EXPECT_EQ(ok, c.iFailing < 0) << error.toStdString();
    EXPECT_EQ(Entries(),
        c.iFailing < 0 ? QStringList(
            { QStringLiteral("out0.XML"), QStringLiteral("out1.XML"), QStringLiteral("out2.XML") })
                       : before)
        << "no temporary file, no kept earlier file is left";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString& target = steps[static_cast<std::size_t>(i)].target;
        const bool bExisted = c.bExisted[static_cast<std::size_t>(i)];
        // The folder that refused the rename is still a folder and is the one reported in failed.
        if (i == c.iFailing) {
            EXPECT_EQ(failed, target);
            EXPECT_TRUE(QFileInfo(target).isDir());
        } else if (ok) {
            EXPECT_EQ(vektest::ReadFile(target), QByteArray("new ") + QByteArray::number(i));
            if (bExisted) {
                EXPECT_EQ(ModeOf(target), mode_t(0640)) << "a replaced file keeps who may read it";
            }
        } else if (bExisted) {
            EXPECT_EQ(vektest::ReadFile(target), QByteArray("earlier ") + QByteArray::number(i));
            EXPECT_EQ(ModeOf(target), mode_t(0640));
        } else {
            EXPECT_FALSE(QFileInfo::exists(target)) << "a file that was not there is not left behind";
        }
    }
}

// The failing target is tried first, in the middle and last; in the last case the two targets
// ahead of the failing one did not exist, and both must be absent after the failure.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceGroupTest,
    ::testing::Values(GroupCase { "all new", { false, false, false }, -1 },
        GroupCase { "all replaced", { true, true, true }, -1 },
        GroupCase { "the last fails", { true, true, false }, 2 },
        GroupCase { "the middle fails", { true, false, true }, 1 },
        GroupCase { "the first fails", { false, false, true }, 0 },
        GroupCase { "new files before the failing one", { false, false, false }, 2 }),
    [](const auto& info) {
        // gtest test names may hold only letters, digits and underscores, so spaces in a case name
        // become underscores.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(u' ', u'_');
        return name.toStdString();
    });

// Two steps whose targets are one file, by the same path or through a hard link, must be refused:
// the target keeps "earlier", and the unchanged listing shows that both temporary files were
// removed too.
TEST_F(FileIdentityTest, TwoStepsNamingOneFileAreRefusedBeforeAnyRename)
{
    const QString target = PathOf(QStringLiteral("data.XPT"));
    ASSERT_TRUE(vektest::WriteFile(target, "earlier"));
    ASSERT_EQ(::link(QFile::encodeName(target).constData(),
                  QFile::encodeName(PathOf(QStringLiteral("alias.SAS"))).constData()),
        0);
    const QStringList before = Entries();
    for (const QString& second : { target, PathOf(QStringLiteral("alias.SAS")) }) {
        SCOPED_TRACE(second.toStdString());
        // Each temporary file sits beside its own step's target, so for the alias it is made as a
        // sibling of "alias.SAS".
        std::vector<platform::ReplaceStep> steps = { { platform::CreateSiblingTemp(target), target },
            { platform::CreateSiblingTemp(second), second } };
        ASSERT_TRUE(vektest::WriteFile(steps[0].tempPath, "new data"));
        ASSERT_TRUE(vektest::WriteFile(steps[1].tempPath, "new index"));
        EXPECT_FALSE(platform::CommitReplaceGroup(steps));
        EXPECT_EQ(vektest::ReadFile(target), QByteArray("earlier"));
        EXPECT_EQ(Entries(), before);
    }
}

} // namespace

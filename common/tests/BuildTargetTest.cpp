// Tests of CBuildTarget: the new file beside the target, its commit, and everything that leaves the old file
// as it was.
#include "common/BuildTarget.h"

#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using platform::DiskFile;

// Every entry of the folder, hidden ones too.
QStringList Entries(const QTemporaryDir& dir)
{
    // Lists every name in the folder except . and .., hidden and system entries included, so a
    // temporary file left beside the target shows up in the checks that expect the target's name
    // alone.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Keeps only the permission and special bits (mode & 07777) and drops the file-type bits, so the
// result compares directly with 0644 or 0640; a failed stat is recorded as a test failure and
// gives 0, because st starts zeroed.
mode_t ModeOf(const QString& path)
{
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

// A string literal passed here becomes a QByteArray without its terminating null, so only the
// visible characters are written.
bool WriteAll(platform::File& file, const QByteArray& bytes)
{
    return file.Write(bytes.constData(), bytes.size());
}

// A umask of the test's choosing for the test's life.
class ScopedUmask
{
public:
    // umask returns the previous mask, and the destructor puts it back, so the process-wide mask
    // is unchanged after the test.
    explicit ScopedUmask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST(BuildTarget, NewTargetAppearsOnlyAtCommitWithTheModeOfANewFile)
{
    // With umask 022 a newly created file gets 0666 & ~022 = 0644, the mode the committed target
    // must have.
    ScopedUmask mask(022);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("study.MUR"));
    CBuildTarget target;
    std::unique_ptr<DiskFile> file = target.Begin(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(target.IsActive());
    // Only the folders are compared: the temporary file must lie in the target's own folder.
    EXPECT_EQ(QFileInfo(target.GetTempPath()).absolutePath(), QFileInfo(path).absolutePath());
    ASSERT_TRUE(WriteAll(*file, "new build"));
    // Before Commit, writes reach only the temporary file, so the target name does not exist yet.
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(target.Commit());
    EXPECT_FALSE(target.IsActive());
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("new build"));
    EXPECT_EQ(Entries(dir), QStringList { QStringLiteral("study.MUR") });
    // Not the private 0600 of a temporary file: others read control files.
    EXPECT_EQ(ModeOf(path), mode_t(0644));
    // The file handed out now names the target.
    ASSERT_TRUE(WriteAll(*file, "!"));
    ASSERT_TRUE(file->Flush());
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("new build!"));
}

TEST(BuildTarget, ReplacesTheOldFileKeepingItsModeAndLeavesItWhileBuilding)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("study.MUR"));
    ASSERT_TRUE(vektest::WriteFile(path, "old build"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    CBuildTarget target;
    std::unique_ptr<DiskFile> file = target.Begin(path);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteAll(*file, "new build"));
    // While the build runs, the old contents are still what the path holds.
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("old build"));
    // No program opens the old file while it is being replaced.
    EXPECT_EQ(DiskFile::Open(path, DiskFile::Mode::Read, DiskFile::Share::DenyWrite), nullptr);

    ASSERT_TRUE(target.Commit());
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("new build"));
    // After the commit the file keeps the old file's 0640 instead of the 0644 a new file would
    // get.
    EXPECT_EQ(ModeOf(path), mode_t(0640));
    EXPECT_EQ(Entries(dir), QStringList { QStringLiteral("study.MUR") });
}

// One way of ending a build without committing it; end gets the owning pointer so that a case can
// destroy the target itself.
struct EndCase
{
    const char* name;
    void (*end)(std::unique_ptr<CBuildTarget>& target);
};

class BuildTargetGivenUp : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(BuildTargetGivenUp, LeavesTheOldFileByteForByteAndNoNewFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("study.MUR"));
    const QByteArray old = vektest::Hex("BD BD 02 B1 10 00 00 00 C0 CF CF 51");
    ASSERT_TRUE(vektest::WriteFile(path, old));

    auto target = std::make_unique<CBuildTarget>();
    std::unique_ptr<DiskFile> file = target->Begin(path);
    ASSERT_NE(file, nullptr);
    // 5000 bytes is far more than the 12-byte old file, so any partial write into the target would
    // change its length and fail the byte comparison.
    ASSERT_TRUE(WriteAll(*file, QByteArray(5000, 'x')));
    // The handle from Begin is released only after the target has been ended, so every way of
    // ending must cope with that handle still being open.
    GetParam().end(target);
    file.reset();

    EXPECT_EQ(vektest::ReadFile(path), old);
    EXPECT_EQ(Entries(dir), QStringList { QStringLiteral("study.MUR") });
    // And the old file is free again.
    EXPECT_NE(DiskFile::Open(path, DiskFile::Mode::Read, DiskFile::Share::DenyWrite), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildTargetGivenUp,
    ::testing::Values(EndCase { "abandoned", [](std::unique_ptr<CBuildTarget>& t) { t->Abandon(); } },
        EndCase { "destroyed", [](std::unique_ptr<CBuildTarget>& t) { t.reset(); } },
        EndCase { "begun_again_elsewhere",
            [](std::unique_ptr<CBuildTarget>& t) {
                QTemporaryDir other;
                // Beginning again on another path has to drop the first build; the other folder
                // and anything in it are removed when this lambda returns.
                EXPECT_NE(t->Begin(other.filePath(QStringLiteral("other.MUR"))), nullptr);
                t->Abandon();
            } }),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(BuildTarget, TargetHeldOpenByAReaderRefusesTheBuild)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("study.MUR"));
    ASSERT_TRUE(vektest::WriteFile(path, "old build"));
    // A reader that denies writing holds the old file, so Begin has to fail with the message
    // checked below and change nothing.
    std::unique_ptr<DiskFile> reader = DiskFile::Open(path, DiskFile::Mode::Read, DiskFile::Share::DenyWrite);
    ASSERT_NE(reader, nullptr);

    CBuildTarget target;
    QString error;
    EXPECT_EQ(target.Begin(path, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("the file is in use"));
    EXPECT_FALSE(target.IsActive());
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("old build"));
    EXPECT_EQ(Entries(dir), QStringList { QStringLiteral("study.MUR") });
}

TEST(BuildTarget, FolderThatCannotTakeTheFileRefusesTheBuild)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CBuildTarget target;
    QString error;
    // The missing subfolders leave nowhere to create the temporary file.
    EXPECT_EQ(target.Begin(dir.filePath(QStringLiteral("no/such/study.MUR")), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(target.IsActive());
    // A folder where the file should be is no file to replace.
    EXPECT_EQ(target.Begin(dir.path(), &error), nullptr);
    // Neither failed Begin leaves anything behind in the folder.
    EXPECT_EQ(Entries(dir), QStringList {});
}

TEST(BuildTarget, FailedCommitIsReportedAndRemovesTheNewFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("study.MUR"));
    CBuildTarget target;
    std::unique_ptr<DiskFile> file = target.Begin(path);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteAll(*file, "new build"));
    // Something that cannot be renamed over took the name meanwhile.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("study.MUR/inside")));

    QString error;
    // Commit fails because a non-empty folder now holds the name; the target still stops being
    // active, the folder stays, and no temporary file is left beside it.
    EXPECT_FALSE(target.Commit(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(target.IsActive());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(Entries(dir), QStringList { QStringLiteral("study.MUR") });
}

} // namespace

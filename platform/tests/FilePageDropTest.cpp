// Tests of dropping the cached pages of a file about to be replaced: a regular file loses its pages and
// keeps its bytes, and nothing else at that name is followed, read or waited for.
#include "platform/File.h"

#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ReplacedPagesDrop;

namespace {

constexpr qsizetype kFileBytes = 2 << 20;

QByteArray Pattern(qsizetype n)
{
    QByteArray bytes(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return bytes;
}

// How many of the file's pages the page cache holds.
int CachedPages(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st = {};
    int count = -1;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const long page = ::sysconf(_SC_PAGESIZE);
        const std::size_t pages = (static_cast<std::size_t>(st.st_size) + page - 1) / page;
        // Mapped without being touched, so the look itself brings nothing in.
        void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            std::vector<unsigned char> in(pages);
            if (::mincore(map, static_cast<std::size_t>(st.st_size), in.data()) == 0) {
                count = 0;
                for (const unsigned char c : in)
                    count += c & 1;
            }
            ::munmap(map, static_cast<std::size_t>(st.st_size));
        }
    }
    ::close(fd);
    return count;
}

// A file on disk whose pages are all clean and cached, as an earlier export leaves its output.
void MakeCachedFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    ASSERT_TRUE(f.flush());
    ASSERT_EQ(::fsync(f.handle()), 0);
    f.close();
    ASSERT_EQ(vektest::ReadFile(path), bytes);
    ASSERT_GT(CachedPages(path), 0);
}

// Joins the drop; a drop that hangs opening the FIFO `fifo` names is let go by
// opening its other end, and reported, so that a blocking open fails the test instead of
// hanging it.
bool JoinWithoutHanging(ReplacedPagesDrop& drop, const QString& fifo)
{
    std::mutex mutex;
    std::condition_variable joined;
    bool bJoined = false;
    std::atomic<bool> bHung { false };
    std::thread watch([&] {
        std::unique_lock lock(mutex);
        if (joined.wait_for(lock, std::chrono::seconds(20), [&] { return bJoined; }))
            return;
        bHung = true;
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    });
    drop.Join();
    {
        std::lock_guard lock(mutex);
        bJoined = true;
    }
    joined.notify_one();
    watch.join();
    return !bHung;
}

class PageDrop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf("pipe")).constData(), 0600), 0);
    }

    QString PathOf(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
};

TEST_F(PageDrop, ARegularFileLosesItsCachedPagesAndKeepsItsBytes)
{
    const QString path = PathOf("out.sav");
    const QByteArray bytes = Pattern(kFileBytes);
    MakeCachedFile(path, bytes);
    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    ReplacedPagesDrop drop;
    drop.Start(path);
    ASSERT_TRUE(JoinWithoutHanging(drop, path));

    EXPECT_EQ(CachedPages(path), 0);
    struct stat after = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(vektest::ReadFile(path), bytes);
}

struct OtherTarget
{
    const char* name;
    // Makes what stands at the target's name; `cached` is a regular file with cached pages, `pipe` a FIFO.
    void (*make)(const QString& target, const QString& cached, const QString& pipe);
};

void PrintTo(const OtherTarget& c, std::ostream* os)
{
    *os << c.name;
}

class OtherTargets : public PageDrop, public ::testing::WithParamInterface<OtherTarget>
{
};

// Nothing but a regular file at the name itself is dropped: a link is not
// followed (the file it points to keeps its pages), and a FIFO, whose plain
// open waits for a writer, or a folder never hold the drop up.
TEST_P(OtherTargets, AreNeitherFollowedNorWaitedFor)
{
    const QString cached = PathOf("elsewhere.sav");
    const QByteArray bytes = Pattern(kFileBytes);
    MakeCachedFile(cached, bytes);
    const int nCached = CachedPages(cached);
    const QString target = PathOf("out.sav");
    GetParam().make(target, cached, PathOf("pipe"));

    ReplacedPagesDrop drop;
    drop.Start(target);
    EXPECT_TRUE(JoinWithoutHanging(drop, target));

    EXPECT_EQ(CachedPages(cached), nCached);
    EXPECT_EQ(vektest::ReadFile(cached), bytes);
}

void Link(const QString& target, const QString& to)
{
    ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(target).constData()), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OtherTargets,
    ::testing::Values(OtherTarget { "Missing", [](const QString&, const QString&, const QString&) {} },
        OtherTarget { "LinkToARegularFile",
            [](const QString& target, const QString& cached, const QString&) { Link(target, cached); } },
        OtherTarget { "LinkToAFifo",
            [](const QString& target, const QString&, const QString& pipe) { Link(target, pipe); } },
        OtherTarget { "DanglingLink",
            [](const QString& target, const QString& cached, const QString&) {
                Link(target, cached + QStringLiteral(".gone"));
            } },
        OtherTarget { "Fifo",
            [](const QString& target, const QString&, const QString&) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            } },
        OtherTarget { "Folder",
            [](const QString& target, const QString&, const QString&) {
                ASSERT_EQ(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
            } }),
    [](const ::testing::TestParamInfo<OtherTarget>& info) { return std::string(info.param.name); });

} // namespace

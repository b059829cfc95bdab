// The warehouse manager killed while it makes a warehouse, moves interviews into it from data files, saves
// and compacts it: what every kill leaves opens, holds every interview reported saved, and is closed to
// others.
#include "warehouse/LocalWhDoc.h"

#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/tests/WhSaveFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace whsavetest;

namespace {

constexpr DWORD kStart = 1700000000;
constexpr int kRounds = 20;
// A fresh folder every few rounds, so that the making of a warehouse is killed too.
constexpr int kRoundsPerWarehouse = 4;
constexpr UINT kSourcesPerRound = 2;
constexpr UINT kPerSource = 3;

UINT VarsOf(UINT k)
{
    return k % 2 ? kVars + 1 : kVars;
}

mode_t ModeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

class WhKillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_checkDir.isValid());
        m_path = m_dir.filePath(QStringLiteral("STUDY.HOB"));
    }
    void TearDown() override
    {
        SetWhTempOpener({});
        CBlock::SetEncryption(nullptr);
    }
    QStringList Files() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    void ClearFolder()
    {
        for (const QString& name : Files())
            ASSERT_TRUE(QFile::remove(m_dir.filePath(name))) << name.toStdString();
    }
    // Nothing in the folder (the warehouse, the data files, temporary files and
    // leftovers) may be read or written by anyone but this user.
    void ExpectClosedToOthers()
    {
        for (const QString& name : Files())
            EXPECT_EQ(ModeOf(m_dir.filePath(name)) & 077, 0u) << name.toStdString() << " is open to others";
    }
    // Opens a copy of the warehouse as the program opens it (the copy leaves the
    // folder as the kill left it for the next writer) and checks that every
    // interview in it reads whole. Returns the interviews by number, with their
    // deleted state.
    std::map<UINT, bool> OpenCopy()
    {
        std::map<UINT, bool> found;
        const QString copy = m_checkDir.filePath(QStringLiteral("CHECK.HOB"));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(m_path, copy));
        m_prompt.Reset();
        CLocalWhDoc doc;
        const bool ok = doc.OnOpenDocument(copy);
        const QString texts = m_prompt.Texts().join(QLatin1Char('|'));
        EXPECT_TRUE(ok) << texts.toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("Recovery failed"))) << texts.toStdString();
        for (UINT i = 0; ok && i < doc.GetIntCount(); ++i) {
            const CBlockEntry* pEntry = doc.GetIntEntry(i);
            CVekIntData* pData = doc.GetInterview(i);
            EXPECT_NE(pEntry, nullptr);
            EXPECT_NE(pData, nullptr) << "interview " << i << " does not read";
            if (!pEntry || !pData)
                continue;
            const UINT k = pData->m_dwStartTime - kStart;
            ExpectInterview(doc, i, k, VarsOf(k));
            EXPECT_EQ(found.count(k), 0u) << "interview " << k << " is there twice";
            found[k] = (pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0;
        }
        return found;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_checkDir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    ScriptedFrame m_frame;
    ScopedWhFrame m_scopedFrame { &m_frame };
};

// ---- making a warehouse ----

// The warehouse manager's New Warehouse: the document is made, then saved at once.
bool MakeAsHuxDoes(CLocalWhDoc& wh, const QString& path)
{
    if (!wh.CreateDocument(path))
        return false;
    wh.SetModifiedFlag(true);
    return wh.OnSaveDocument(path);
}

// Makes a warehouse at path in a child process that is killed at write nKillAt of
// the making (-1: once the making returned, before the save that follows it).
bool KillMaking(const QString& path, int nKillAt)
{
    return RunKilledAt(nKillAt, [path, nKillAt] {
        ::umask(022);
        CLocalWhDoc wh;
        if (!wh.CreateDocument(path))
            ::_exit(3);
        if (nKillAt < 0)
            ::raise(SIGKILL);
    });
}

// Killed once the making returned, and at every write of it: the name holds an
// empty warehouse that opens, or nothing, never a file that fails to open; and
// what the kill left does not stand in the way of the next making.
TEST_F(WhKillTest, AWarehouseKilledWhileItIsMadeIsThereWholeOrNotAtAll)
{
    int nKillAt = -1;
    for (;; nKillAt = nKillAt < 0 ? 1 : nKillAt + 1) {
        SCOPED_TRACE(testing::Message() << "killed at write " << nKillAt);
        ClearFolder();
        if (!KillMaking(m_path, nKillAt)) {
            // The making needed fewer writes: every one of them has been killed.
            ASSERT_GT(nKillAt, 0) << m_prompt.Texts().join('|').toStdString();
            break;
        }
        ExpectClosedToOthers();
        if (nKillAt < 0) {
            EXPECT_TRUE(QFileInfo::exists(m_path)) << "made without a file";
        }
        if (QFileInfo::exists(m_path)) {
            EXPECT_TRUE(OpenCopy().empty());
        }
        {
            CLocalWhDoc wh;
            ASSERT_TRUE(MakeAsHuxDoes(wh, m_path)) << m_prompt.Texts().join('|').toStdString();
        }
        EXPECT_EQ(Files(), QStringList { QStringLiteral("STUDY.HOB") });
        ExpectClosedToOthers();
        if (HasFailure())
            return;
    }
    EXPECT_GT(nKillAt, 1);
}

// ---- the whole work of the program, killed at random moments ----

void WriteLine(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        ::_exit(20);
}

// A data file as the interview program leaves it: interviews k0 .. k0 + n - 1,
// each in the version its number gives it. Readable by this user only.
bool MakeDataFile(const QString& path, UINT k0, UINT n)
{
    {
        CIntDoc doc;
        doc.SetDataKind(DATAKIND_AUTOMATED);
        doc.SetIdentity(kIdentity);
        if (!doc.OnOpenDocument(path))
            return false;
        auto pDict0 = MakeVersion(1111, VarsOf(0));
        auto pDict1 = MakeVersion(2222, VarsOf(1));
        for (UINT k = k0; k < k0 + n; ++k) {
            if (!WriteOne(doc, k % 2 ? *pDict1 : *pDict0, k))
                return false;
        }
        if (!doc.OnSaveDocument(path))
            return false;
    }
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

struct DataFile
{
    QString path;
    UINT k0 = 0;
    UINT n = 0;
};

// What the warehouse manager does in one session, each step reported on fd once it
// returned: the warehouse made ("m") or opened, the interviews of each data file
// moved in ("a k0 n"), the oldest live interview deleted ("p k" before) and the
// warehouse saved, which removes it ("x k"), then Save and Compact ("c").
[[noreturn]] void RunSession(const QString& path, const std::vector<DataFile>& files, int fd)
{
    ::umask(022);
    platform::ScriptedPrompt prompt;
    platform::SetPrompt(&prompt);
    CLocalWhDoc wh;
    if (!QFileInfo::exists(path)) {
        if (!MakeAsHuxDoes(wh, path))
            ::_exit(10);
        WriteLine(fd, "m");
    } else if (!wh.OnOpenDocument(path)) {
        ::_exit(11);
    }
    wh.m_nThreshold = 0; // every deleted interview leaves at the next save
    wh.m_nDupOption = WH_DUPS_KEEP;
    for (const DataFile& file : files) {
        CWhDoc source;
        UINT nCount = 0;
        if (!source.AutoCopy(file.path, &wh, nCount) || nCount != file.n)
            ::_exit(12);
        WriteLine(fd, "a " + std::to_string(file.k0) + " " + std::to_string(file.n));
    }
    for (UINT i = 0; i < wh.GetIntCount(); ++i) {
        const CBlockEntry* pEntry = wh.GetIntEntry(i);
        CVekIntData* pData = wh.GetInterview(i);
        if (!pEntry || !pData)
            ::_exit(13);
        if (pEntry->m_dwAttributeB & INTSTATUS_DELETED)
            continue;
        const std::string k = std::to_string(pData->m_dwStartTime - kStart);
        WriteLine(fd, "p " + k);
        if (!wh.DeleteInterview(i, true) || !wh.OnSaveDocument(path))
            ::_exit(14);
        WriteLine(fd, "x " + k);
        break;
    }
    wh.BackgroundCopy(nullptr);
    if (wh.m_nSaveResult.load() != WH_SAVE_DONE)
        ::_exit(15);
    WriteLine(fd, "c");
    ::_exit(0);
}

// What the parent knows from the lines of the sessions.
struct Model
{
    bool bMade = false;
    std::set<UINT> saved; // moved in, their warehouse saved
    std::set<UINT> gone; // deleted, the warehouse saved without them
    std::set<UINT> unsure; // deleted by a killed session: there, deleted or gone
    int nCompacted = 0;

    void Apply(const QByteArray& line)
    {
        const QList<QByteArray> parts = line.split(' ');
        if (parts[0] == "m") {
            bMade = true;
        } else if (parts[0] == "a" && parts.size() == 3) {
            for (UINT k = parts[1].toUInt(); k < parts[1].toUInt() + parts[2].toUInt(); ++k)
                saved.insert(k);
        } else if (parts[0] == "p" && parts.size() == 2) {
            unsure.insert(parts[1].toUInt());
        } else if (parts[0] == "x" && parts.size() == 2) {
            unsure.erase(parts[1].toUInt());
            saved.erase(parts[1].toUInt());
            gone.insert(parts[1].toUInt());
        } else if (parts[0] == "c") {
            ++nCompacted;
        } else {
            ADD_FAILURE() << "unknown line " << line.toStdString();
        }
    }
};

QList<QByteArray> ReadLines(int fd)
{
    QByteArray all;
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        all.append(chunk, n);
    }
    QList<QByteArray> lines = all.split('\n');
    // A line cut by the kill is no report.
    lines.removeLast();
    return lines;
}

TEST_F(WhKillTest, SessionsKilledAtRandomMomentsKeepEveryInterviewReportedSaved)
{
    QRandomGenerator random(20260117);
    qint64 nLastUs = 0; // how long the last session that ran to its end took
    int nKilled = 0;
    int nFinished = 0;
    UINT nNext = 0;
    Model model;
    for (int round = 0; round < kRounds; ++round) {
        if (round % kRoundsPerWarehouse == 0) {
            ClearFolder();
            model = Model();
        }
        std::vector<DataFile> files;
        for (UINT s = 0; s < kSourcesPerRound; ++s) {
            DataFile file { m_dir.filePath(QStringLiteral("SITE%1.ARN").arg(nNext)), nNext, kPerSource };
            ASSERT_TRUE(MakeDataFile(file.path, file.k0, file.n));
            files.push_back(file);
            nNext += kPerSource;
        }

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        QElapsedTimer timer;
        timer.start();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            RunSession(m_path, files, fds[1]);
        }
        ::close(fds[1]);
        // The first session runs to its end to learn how long one takes; the kills
        // then fall anywhere within the time the last whole one took, and a little
        // after.
        const qint64 nKillAfterUs
            = nLastUs == 0 ? -1 : static_cast<qint64>(random.bounded(static_cast<quint64>(nLastUs * 5 / 4)));
        if (nKillAfterUs >= 0) {
            ::usleep(static_cast<useconds_t>(nKillAfterUs));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const qint64 nElapsedUs = timer.nsecsElapsed() / 1000;
        const QList<QByteArray> lines = ReadLines(fds[0]);
        ::close(fds[0]);
        const bool bKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(bKilled || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "round " << round << ": the session ended with " << status;
        if (bKilled) {
            ++nKilled;
        } else {
            ++nFinished;
            nLastUs = nElapsedUs;
        }
        for (const QByteArray& line : lines)
            model.Apply(line);
        SCOPED_TRACE(testing::Message() << "round " << round << (bKilled ? " killed" : " finished")
                                        << " after " << lines.size() << " reports");

        ExpectClosedToOthers();
        if (!QFileInfo::exists(m_path)) {
            EXPECT_FALSE(model.bMade) << "the saved warehouse is gone";
            EXPECT_TRUE(model.saved.empty());
        } else {
            const std::map<UINT, bool> found = OpenCopy();
            for (const UINT k : model.saved) {
                if (model.unsure.count(k))
                    continue;
                const auto it = found.find(k);
                EXPECT_TRUE(it != found.end()) << "interview " << k << " reported saved is missing";
                EXPECT_TRUE(it == found.end() || !it->second) << "interview " << k << " is marked deleted";
            }
            for (const UINT k : model.gone)
                EXPECT_EQ(found.count(k), 0u) << "interview " << k << " was removed and is back";
        }
        if (HasFailure())
            return;
    }
    // Kills fell within sessions, and sessions ran to their end.
    EXPECT_GT(nKilled, 0);
    EXPECT_GT(nFinished, 0);
    RecordProperty("killed", nKilled);
    RecordProperty("finished", nFinished);
}

} // namespace

// The warehouse manager killed while it makes a warehouse: what every kill leaves opens and is closed to
// others.
#include "warehouse/LocalWhDoc.h"

#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/tests/WhSaveFixtures.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace whsavetest;

namespace {

constexpr DWORD kStart = 1700000000;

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

} // namespace

// Who may read the files a warehouse writes, at every write: a new warehouse, compactions, Save Copy As and
// the shipment receipt.
#include "warehouse/WhDoc.h"

#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/tests/WhSaveFixtures.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <sys/stat.h>

using namespace whsavetest;

namespace {

// Returns the permission, setuid, setgid and sticky bits of the file at path, with the file type
// masked off by 07777. A path that cannot be stat'ed yields 07777, which matches none of the
// expected modes, so a missing file fails every mode check below.
mode_t ModeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Writes through to a temporary file and, before each write, adds the bits its
// mode has then to everything seen.
class WatchedFile : public platform::File
{
public:
    explicit WatchedFile(std::unique_ptr<platform::File> pInner)
        : m_pInner(std::move(pInner))
    {
    }
    // Shared by every WatchedFile and reset before each measured run, so it collects the modes
    // seen across all temporary files of one run. Since the modes are ORed, one write to a 0644
    // file among 0600 ones leaves 0600 | 0644 = 0644, and the check on it fails.
    static inline mode_t s_seen = 0;
    static inline int s_nWrites = 0;

    std::int64_t Read(void* buf, std::int64_t count) override { return m_pInner->Read(buf, count); }
    // The mode is read before the bytes go out, so even the first write is checked against the
    // mode the file has at that moment.
    bool Write(const void* buf, std::int64_t count) override
    {
        s_seen |= ModeOf(m_pInner->Path());
        ++s_nWrites;
        return m_pInner->Write(buf, count);
    }
    bool Seek(std::int64_t pos) override { return m_pInner->Seek(pos); }
    std::int64_t Position() const override { return m_pInner->Position(); }
    std::int64_t Length() const override { return m_pInner->Length(); }
    bool SetLength(std::int64_t length) override { return m_pInner->SetLength(length); }
    bool Flush() override { return m_pInner->Flush(); }
    QString Path() const override { return m_pInner->Path(); }

private:
    std::unique_ptr<platform::File> m_pInner;
};

using vektest::ScopedUmask;

enum class Work { NewWarehouse, Compaction, SaveAndCompact, SaveCopyAs, Receipt };

struct AccessCase
{
    const char* name;
    Work work;
    mode_t umask;
    mode_t original; // the warehouse's mode, and an existing target's
    bool bNewTarget; // Save Copy As and the receipt: no file there before
    mode_t expected; // every temporary file's, at each write, and the finished file's
};

// Lets gtest print a case by its name in failure messages rather than dumping the struct's bytes.
void PrintTo(const AccessCase& c, std::ostream* os)
{
    *os << c.name;
}

class WhFileAccessTest : public ::testing::TestWithParam<AccessCase>
{
protected:
    void SetUp() override
    {
        // Cleared in both SetUp and TearDown, so no encryption setting carries from one test into
        // another.
        CBlock::SetEncryption(nullptr);
        ASSERT_TRUE(m_dir.isValid());
        WatchedFile::s_seen = 0;
        WatchedFile::s_nWrites = 0;
        // Every file opened through this opener is wrapped so its writes are watched. A failed
        // open returns nullptr, so the caller sees the failure as it would without the wrapper.
        SetWhTempOpener([](const QString& path) -> std::unique_ptr<platform::File> {
            auto pInner = platform::DiskFile::Open(
                path, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive);
            if (!pInner)
                return nullptr;
            return std::make_unique<WatchedFile>(std::move(pInner));
        });
    }
    void TearDown() override
    {
        // An empty opener stops later tests from being wrapped and from adding to the shared
        // counters.
        SetWhTempOpener({});
        CBlock::SetEncryption(nullptr);
    }

    QTemporaryDir m_dir;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    ScriptedFrame m_frame;
    ScopedWhFrame m_scopedFrame { &m_frame };
};

// No temporary file a warehouse writes is ever readable by anyone the file it
// becomes does not let read it: a replacement has its target's mode from its
// first byte, whatever the umask, and a new warehouse or copy is this user's only.
TEST_P(WhFileAccessTest, EveryWriteGoesToAFileNoMoreOpenThanItsTarget)
{
    const AccessCase& c = GetParam();
    const QString path
        = m_dir.filePath(c.work == Work::Receipt ? QStringLiteral("OUT.TRU") : QStringLiteral("STUDY.HOB"));
    QString target = path;
    if (c.work != Work::NewWarehouse) {
        {
            // The starting warehouse is made under a fixed umask and then set to c.original by
            // chmod, so its mode does not depend on the umask of the case.
            ScopedUmask mask(022);
            MakeWarehouse(
                path, 4, { 1 }, c.work == Work::Receipt ? DATAKIND_SHIPMENT : DATAKIND_LOCAL_WAREHOUSE);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.original), 0);
        if (c.work == Work::SaveCopyAs)
            target = m_dir.filePath(QStringLiteral("Archive.HOB"));
        if (c.work == Work::Receipt)
            target = m_dir.filePath(QStringLiteral("OUT.RCP"));
        // Only Save Copy As and the receipt have a target apart from the source. For these, a case
        // either removes the target or gives an existing one the original mode.
        if (target != path) {
            if (c.bNewTarget) {
                QFile::remove(target);
            } else {
                if (!QFileInfo::exists(target)) {
                    ASSERT_TRUE(vektest::WriteFile(target, "an older file"));
                }
                ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.original), 0);
            }
        }
        // Writes made while building the starting files must not count toward the measured run.
        WatchedFile::s_seen = 0;
        WatchedFile::s_nWrites = 0;
    }

    // The case's umask holds for the open and for the work, so a file made with default
    // permissions would show it.
    ScopedUmask mask(c.umask);
    CWhDoc doc;
    if (c.work == Work::NewWarehouse) {
        doc.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
        ASSERT_TRUE(doc.CreateDocument(path)) << m_prompt.Texts().join('|').toStdString();
    } else {
        ASSERT_TRUE(doc.OnOpenDocument(path)) << m_prompt.Texts().join('|').toStdString();
    }
    switch (c.work) {
    case Work::NewWarehouse:
        break;
    case Work::Compaction:
        ASSERT_EQ(doc.CopyCleanFile(path, path), 1) << m_prompt.Texts().join('|').toStdString();
        break;
    case Work::SaveAndCompact:
        doc.BackgroundCopy(nullptr);
        ASSERT_EQ(doc.m_nSaveResult.load(), WH_SAVE_DONE) << m_prompt.Texts().join('|').toStdString();
        break;
    case Work::SaveCopyAs:
        // Save Copy As gets its target through the scripted frame, not through the name passed to
        // DoSave.
        m_frame.m_strCopyTarget = target;
        ASSERT_TRUE(doc.DoSave(QString(), false)) << m_prompt.Texts().join('|').toStdString();
        break;
    case Work::Receipt:
        doc.SetModifiedFlag();
        ASSERT_TRUE(doc.OnSaveDocument(path)) << m_prompt.Texts().join('|').toStdString();
        break;
    }
    // Without writes, an empty s_seen would fail the next check with no sign that nothing was
    // watched.
    EXPECT_GT(WatchedFile::s_nWrites, 0);
    EXPECT_EQ(WatchedFile::s_seen, c.expected);
    EXPECT_EQ(ModeOf(target), c.expected);
    // The source keeps its mode whatever its copy or receipt gets. For example, in
    // NewReceiptUmask0 OUT.TRU stays 0644 while OUT.RCP is 0600.
    EXPECT_EQ(ModeOf(path), c.work == Work::NewWarehouse ? c.expected : c.original);
}

// CompactionOf0640Umask077 shows that a replacement keeps 0640 where the umask alone would give
// 0600. NewCopyUmask022 shows that a new copy of a 0640 warehouse is 0600, not its source's mode.
INSTANTIATE_TEST_SUITE_P(Works, WhFileAccessTest,
    ::testing::Values(AccessCase { "NewWarehouseUmask022", Work::NewWarehouse, 022, 0, true, 0600 },
        AccessCase { "NewWarehouseUmask0", Work::NewWarehouse, 0, 0, true, 0600 },
        AccessCase { "CompactionOf0600Umask022", Work::Compaction, 022, 0600, false, 0600 },
        AccessCase { "CompactionOf0600Umask0", Work::Compaction, 0, 0600, false, 0600 },
        AccessCase { "CompactionOf0640Umask077", Work::Compaction, 077, 0640, false, 0640 },
        AccessCase { "SaveAndCompactOf0600Umask0", Work::SaveAndCompact, 0, 0600, false, 0600 },
        AccessCase { "CopyOver0600Umask0", Work::SaveCopyAs, 0, 0600, false, 0600 },
        AccessCase { "NewCopyUmask022", Work::SaveCopyAs, 022, 0640, true, 0600 },
        AccessCase { "ReceiptOver0600Umask0", Work::Receipt, 0, 0600, false, 0600 },
        AccessCase { "NewReceiptUmask0", Work::Receipt, 0, 0644, true, 0600 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

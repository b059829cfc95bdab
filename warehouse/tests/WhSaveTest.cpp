// Saving a warehouse: the remove-deleted threshold, the shipment receipt, Save Copy As, save-changes and
// revert, kills.
#include "warehouse/WhDoc.h"

#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/tests/WhSaveFixtures.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace whsavetest;

namespace {

// The index of the interview each save test adds. The kill test also tells it apart by its start
// time.
constexpr UINT kNewInterview = 99;

class WhSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("STUDY.HOB"));
    }
    void TearDown() override
    {
        // The temporary-file opener is cleared so later tests do not open temporary files through
        // a kill wrapper.
        SetWhTempOpener({});
        CBlock::SetEncryption(nullptr);
    }
    // Opens the file in a document of its own, which is destroyed on return, so the shot holds no
    // lock on the file.
    WarehouseShot OpenShot(const QString& path)
    {
        CWhDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path)) << m_prompt.Texts().join('|').toStdString();
        return Snapshot(doc);
    }
    // Sorted by name and including hidden files, so any temporary file a save leaves behind makes
    // the list differ.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    ScriptedFrame m_frame;
    ScopedWhFrame m_scopedFrame { &m_frame };
};

// ---- the remove-deleted threshold ----

struct ThresholdCase
{
    const char* name;
    UINT nThreshold;
    std::vector<UINT> deleted; // of 4 interviews
    bool bRemoved;
};

class WhThresholdTest : public WhSaveTest, public ::testing::WithParamInterface<ThresholdCase>
{
};

// Deleted interviews are removed only when their share is strictly over the threshold. With 4
// interviews, one deleted is 25%, which is over 0; two deleted is 50%, which is not over 50; three
// deleted is 75%, which is over 50; and all four is 100%, which is not over 100.
TEST_P(WhThresholdTest, DeletedInterviewsLeaveWhenTheirShareExceedsTheThreshold)
{
    const ThresholdCase& c = GetParam();
    MakeWarehouse(m_path, 4, c.deleted);
    const WarehouseShot before = OpenShot(m_path);
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        doc.m_nThreshold = c.nThreshold;
        doc.SetModifiedFlag();
        ASSERT_TRUE(doc.OnSaveDocument(m_path)) << m_prompt.Texts().join('|').toStdString();
    }
    const WarehouseShot after = OpenShot(m_path);
    EXPECT_EQ(after.nThreshold, c.nThreshold);
    std::vector<InterviewShot> expected;
    for (const InterviewShot& s : before.interviews) {
        // When nothing is removed every interview must come back unchanged; otherwise only those
        // not marked deleted remain, in their order.
        if (!c.bRemoved || !(s.dwB & INTSTATUS_DELETED))
            expected.push_back(s);
    }
    ASSERT_EQ(after.interviews.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(after.interviews[i] == expected[i]) << "interview " << i;
    // The corrections of a removed interview stay, as records of a version.
    EXPECT_EQ(after.audit.size(), before.audit.size());
    int nVersionLevel = 0;
    for (const AuditShot& a : after.audit)
        nVersionLevel += a.strKey.startsWith(QLatin1Char('v')) ? 1 : 0;
    // Each removed interview's record is now keyed by version, so the count of such keys equals
    // the number of removed interviews.
    EXPECT_EQ(nVersionLevel, c.bRemoved ? static_cast<int>(c.deleted.size()) : 0);
}

INSTANTIATE_TEST_SUITE_P(Shares, WhThresholdTest,
    ::testing::Values(ThresholdCase { "zero_removes_any", 0, { 1 }, true },
        ThresholdCase { "hundred_removes_none", 100, { 0, 1, 2, 3 }, false },
        ThresholdCase { "half_at_fifty_stays", 50, { 1, 2 }, false },
        ThresholdCase { "over_fifty_removed", 50, { 0, 1, 3 }, true },
        ThresholdCase { "none_deleted", 0, {}, false }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- receipt, Save Copy As ----

TEST_F(WhSaveTest, ASavedShipmentHasAByteIdenticalReceipt)
{
    // The receipt has the shipment's name with the extension RCP and sits in the same folder.
    const QString ship = m_dir.filePath(QStringLiteral("OUT.TRU"));
    MakeWarehouse(ship, 3, {}, DATAKIND_SHIPMENT);
    const QString receipt = m_dir.filePath(QStringLiteral("OUT.RCP"));
    EXPECT_EQ(ReadAll(receipt), ReadAll(ship));
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(ship));
        EXPECT_TRUE(doc.IsShipFile());
        auto pDict = MakeVersion(1111, kVars);
        ASSERT_TRUE(WriteOne(doc, *pDict, kNewInterview));
        ASSERT_TRUE(doc.OnSaveDocument(ship));
        EXPECT_EQ(ReadAll(receipt), ReadAll(ship));
    }
    // The receipt taken at the second save holds the three original interviews plus the new one.
    EXPECT_EQ(OpenShot(receipt).interviews.size(), 4u);
    EXPECT_EQ(Files(), (QStringList { QStringLiteral("OUT.RCP"), QStringLiteral("OUT.TRU") }));
}

TEST_F(WhSaveTest, AWarehouseGetsNoReceipt)
{
    MakeWarehouse(m_path, 2);
    EXPECT_EQ(Files(), QStringList { QStringLiteral("STUDY.HOB") });
}

TEST_F(WhSaveTest, SaveCopyAsReplacesTheTargetWithTheSavedFileAndKeepsTheDocumentOnItsPath)
{
    MakeWarehouse(m_path, 3);
    const QString target = m_dir.filePath(QStringLiteral("Archive.HOB"));
    ASSERT_TRUE(vektest::WriteFile(target, QByteArray("an older file")));
    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path));
    auto pDict = MakeVersion(1111, kVars);
    ASSERT_TRUE(WriteOne(doc, *pDict, kNewInterview));
    m_frame.m_strCopyTarget = target;
    m_frame.m_bDiscard = true; // not allowed by this warehouse: ignored
    ASSERT_TRUE(doc.DoSave(QString(), false));
    // The offered default is "Copy of" plus the file name, in the warehouse's own folder.
    EXPECT_EQ(m_frame.m_strDefault, QFileInfo(m_path).absolutePath() + QStringLiteral("/Copy of STUDY.HOB"));
    EXPECT_FALSE(m_frame.m_bAllowDiscardSeen);
    EXPECT_EQ(doc.GetPathName(), m_path);
    EXPECT_FALSE(doc.IsModified());
    // The log still has one record for each of the three interviews, because this warehouse does
    // not allow discarding it.
    EXPECT_EQ(doc.GetAuditTrail().GetCount(), 3);
    EXPECT_EQ(ReadAll(target), ReadAll(m_path));
    EXPECT_EQ(Files(), (QStringList { QStringLiteral("Archive.HOB"), QStringLiteral("STUDY.HOB") }));
}

TEST_F(WhSaveTest, SaveCopyAsWithDiscardKeepsTheLogInTheCopyAndDropsItFromTheWarehouse)
{
    MakeWarehouse(m_path, 3);
    const WarehouseShot before = OpenShot(m_path);
    const QString target = m_dir.filePath(QStringLiteral("Archive.HOB"));
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        doc.m_bAllowDiscard = true;
        m_frame.m_strCopyTarget = target;
        m_frame.m_bDiscard = true;
        ASSERT_TRUE(doc.DoSave(QString(), false));
        EXPECT_TRUE(m_frame.m_bAllowDiscardSeen);
        // The discard request is cleared once the save is done, so a later save keeps the log.
        EXPECT_FALSE(doc.m_bDiscardLog);
        EXPECT_EQ(doc.GetAuditTrail().GetCount(), 0);
    }
    const WarehouseShot copy = OpenShot(target);
    const WarehouseShot own = OpenShot(m_path);
    EXPECT_TRUE(copy.audit == before.audit);
    EXPECT_TRUE(own.audit.empty());
    ExpectSameInterviews(before, own);
    ExpectSameInterviews(before, copy);
}

TEST_F(WhSaveTest, SaveCopyAsIsTakenBeforeTheDeletedInterviewsLeave)
{
    // Six deleted out of ten is 60%, over the threshold of 50, so the save keeps 4 interviews
    // while the copy, taken first, keeps all 10.
    MakeWarehouse(m_path, 10, { 0, 2, 3, 5, 7, 9 });
    const WarehouseShot before = OpenShot(m_path);
    const QString target = m_dir.filePath(QStringLiteral("Archive.HOB"));
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        doc.m_nThreshold = 50;
        m_frame.m_strCopyTarget = target;
        ASSERT_TRUE(doc.DoSave(QString(), false)) << m_prompt.Texts().join('|').toStdString();
        EXPECT_EQ(doc.GetIntCount(), 4u);
    }
    const WarehouseShot copy = OpenShot(target);
    ASSERT_EQ(copy.interviews.size(), 10u);
    int nDeleted = 0;
    for (const InterviewShot& s : copy.interviews)
        nDeleted += (s.dwB & INTSTATUS_DELETED) ? 1 : 0;
    EXPECT_EQ(nDeleted, 6);
    ExpectSameInterviews(before, copy);
    EXPECT_EQ(OpenShot(m_path).interviews.size(), 4u);
}

TEST_F(WhSaveTest, AShipmentReceiptIsTakenBeforeTheDeletedInterviewsLeave)
{
    const QString ship = m_dir.filePath(QStringLiteral("OUT.TRU"));
    // Three deleted out of four is 75%, so the shipment keeps 1 interview while its receipt keeps
    // all 4.
    MakeWarehouse(ship, 4, { 1, 2, 3 }, DATAKIND_SHIPMENT);
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(ship));
        doc.m_nThreshold = 50;
        doc.SetModifiedFlag();
        ASSERT_TRUE(doc.OnSaveDocument(ship)) << m_prompt.Texts().join('|').toStdString();
    }
    EXPECT_EQ(OpenShot(m_dir.filePath(QStringLiteral("OUT.RCP"))).interviews.size(), 4u);
    EXPECT_EQ(OpenShot(ship).interviews.size(), 1u);
}

// ---- who may read what a save writes ----

struct SaveModeCase
{
    const char* name;
    mode_t umask;
    mode_t original; // the warehouse's mode
    int target; // Save a Copy As target's mode before the save; -1: new
    mode_t expectedTarget;
};

class WhSaveModeTest : public WhSaveTest, public ::testing::WithParamInterface<SaveModeCase>
{
};

mode_t ModeOf(const QString& path)
{
    struct stat st
    {
    };
    // A path that cannot be stat'ed gives 07777, which matches none of the expected modes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// A save that copies or compacts never takes access away from the other users of
// the study folder: the warehouse keeps its mode, a copy over an old file keeps the
// old file's. A new copy holds interviews: it is this user's only.
TEST_P(WhSaveModeTest, CopiesAndCompactionKeepTheModes)
{
    const SaveModeCase& c = GetParam();
    // The umask is set before the warehouse is made, so it applies to every file the test creates,
    // and it is restored after the save.
    const mode_t old = ::umask(c.umask);
    MakeWarehouse(m_path, 4, { 1, 2, 3 });
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), c.original), 0);
    const QString target = m_dir.filePath(QStringLiteral("Archive.HOB"));
    if (c.target >= 0) {
        ASSERT_TRUE(vektest::WriteFile(target, "an older file"));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), static_cast<mode_t>(c.target)), 0);
    }
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        // The deleted share is over the threshold and the log is discarded: two compactions.
        doc.m_nThreshold = 50;
        doc.m_bAllowDiscard = true;
        m_frame.m_strCopyTarget = target;
        m_frame.m_bDiscard = true;
        ASSERT_TRUE(doc.DoSave(QString(), false)) << m_prompt.Texts().join('|').toStdString();
        EXPECT_EQ(doc.GetIntCount(), 1u);
    }
    ::umask(old);
    EXPECT_EQ(ModeOf(m_path), c.original);
    EXPECT_EQ(ModeOf(target), c.expectedTarget);
    EXPECT_EQ(Files(), (QStringList { QStringLiteral("Archive.HOB"), QStringLiteral("STUDY.HOB") }));
}

// A new copy is always 0600 whatever the umask. An existing target keeps its own mode, and the
// warehouse keeps the mode it was given.
INSTANTIATE_TEST_SUITE_P(Modes, WhSaveModeTest,
    ::testing::Values(SaveModeCase { "Umask022NewCopy", 022, 0644, -1, 0600 },
        SaveModeCase { "Umask022OldCopyKept", 022, 0644, 0640, 0640 },
        SaveModeCase { "GroupWarehouseUmask077", 077, 0660, -1, 0600 },
        SaveModeCase { "GroupCopyKeptUmask077", 077, 0664, 0664, 0664 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhSaveTest, CancellingSaveCopyAsWritesNothing)
{
    MakeWarehouse(m_path, 2);
    const QByteArray bytes = ReadAll(m_path);
    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path));
    // With no copy target scripted, the frame's answer counts as a cancel: the save fails and the
    // file keeps its bytes.
    EXPECT_FALSE(doc.DoSave(QString(), false));
    EXPECT_EQ(ReadAll(m_path), bytes);
}

// ---- save changes, revert ----

TEST_F(WhSaveTest, NoToSavingChangesCutsTheFileBackToWhatWasSaved)
{
    MakeWarehouse(m_path, 3);
    const QByteArray bytes = ReadAll(m_path);
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        auto pDict = MakeVersion(1111, kVars);
        ASSERT_TRUE(WriteOne(doc, *pDict, kNewInterview));
        ASSERT_NE(ReadAll(m_path), bytes);
        m_prompt.Reset();
        // Cancel leaves the document modified and returns false. A following No returns true and
        // cuts the file back to the bytes it had before the interview was added.
        m_prompt.Answer(platform::Button::Cancel);
        EXPECT_FALSE(doc.SaveModified());
        EXPECT_TRUE(doc.IsModified());
        m_prompt.Answer(platform::Button::No);
        EXPECT_TRUE(doc.SaveModified());
        EXPECT_EQ(m_prompt.Texts().first(), QStringLiteral("Save changes to %1?").arg(m_path));
        EXPECT_EQ(m_prompt.Log().first().buttons, platform::Buttons::YesNoCancel);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetIntCount(), 3u);
    }
    EXPECT_EQ(ReadAll(m_path), bytes);
}

TEST_F(WhSaveTest, YesToSavingChangesStoresTheNewInterview)
{
    MakeWarehouse(m_path, 3);
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        auto pDict = MakeVersion(1111, kVars);
        ASSERT_TRUE(WriteOne(doc, *pDict, kNewInterview));
        m_prompt.Answer(platform::Button::Yes);
        EXPECT_TRUE(doc.SaveModified());
    }
    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path));
    ASSERT_EQ(doc.GetIntCount(), 4u);
    ExpectInterview(doc, 3, kNewInterview, kVars);
}

TEST_F(WhSaveTest, RevertingANewFileDeletesIt)
{
    CWhDoc doc;
    doc.SetIdentity(kIdentity);
    ASSERT_TRUE(doc.CreateDocument(m_path));
    auto pDict = MakeVersion(1111, kVars);
    ASSERT_TRUE(WriteOne(doc, *pDict, 0));
    // A file created and never saved is deleted by a revert, and the document lets go of it.
    doc.RevertFile();
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_EQ(doc.GetFile(), nullptr);
}

// ---- kills ----

TEST_F(WhSaveTest, AKillAtAnyWriteOfASaveLeavesAWarehouseWithEveryInterview)
{
    // A save that appends end blocks, removes a deleted interview by compaction and
    // then discards the corrections log by a second compaction.
    MakeWarehouse(m_path, 3, { 1 });
    std::vector<InterviewShot> live;
    for (const InterviewShot& s : OpenShot(m_path).interviews) {
        if (!(s.dwB & INTSTATUS_DELETED))
            live.push_back(s);
    }
    const QByteArray original = ReadAll(m_path);
    int nKillAt = 1;
    // Every write early on, then a widening stride through the rest.
    for (; nKillAt < 3000; nKillAt += 1 + nKillAt / 15) {
        SCOPED_TRACE(testing::Message() << "killed at write " << nKillAt);
        // Every round starts from the original file, so each kill point is tried on the same
        // bytes.
        ASSERT_TRUE(vektest::WriteFile(m_path, original));
        const QString path = m_path;
        const bool bKilled = RunKilledAt(nKillAt, [path] {
            CWhDoc doc;
            if (!doc.OpenOnFile(OpenKillFile(path)))
                ::_exit(3);
            auto pDict = MakeVersion(1111, kVars);
            if (!WriteOne(doc, *pDict, kNewInterview))
                ::_exit(4);
            doc.m_nThreshold = 0;
            doc.m_bDiscardLog = true;
            if (!doc.OnSaveDocument(path))
                ::_exit(5);
        });
        std::vector<InterviewShot> after;
        for (const InterviewShot& s : OpenShot(m_path).interviews) {
            // Deleted interviews are left out, as is the added one, found by its start time
            // 1700000000 + kNewInterview, since whether either survives depends on where the kill
            // fell.
            if (!(s.dwB & INTSTATUS_DELETED) && s.dwStart != 1700000000u + kNewInterview)
                after.push_back(s);
        }
        ASSERT_EQ(after.size(), live.size());
        for (std::size_t i = 0; i < live.size(); ++i)
            EXPECT_TRUE(after[i] == live[i]) << "interview " << i;
        // The loop stops once a child finishes without being killed, because a later kill point
        // would lie past the save's last write.
        if (HasFailure() || !bKilled)
            break;
    }
    // More than 20 kill points were reached, so the loop passed through far more than the save's
    // first writes.
    EXPECT_GT(nKillAt, 20);
    // The save that ran to its end removed the deleted interview and the log.
    const WarehouseShot last = OpenShot(m_path);
    // After the full save, the live interviews plus the added one remain, and the log is empty
    // because it was discarded.
    EXPECT_EQ(last.interviews.size(), live.size() + 1);
    EXPECT_TRUE(last.audit.empty());
}

} // namespace

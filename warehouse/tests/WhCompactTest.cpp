// Compaction of a warehouse: values kept, refused passwords, write failures, kills, the background save and
// progress.
#include "warehouse/WhCompact.h"

#include "common/PasswordKeys.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/tests/WhSaveFixtures.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <random>
#include <thread>

using namespace whsavetest;

namespace {

// Each test gets a fresh temporary folder, with a scripted prompt and a scripted frame installed
// for its whole run through the scoped members. Tests that swap the temporary-file opener or the
// encryption rely on SetUp and TearDown to put them back.
class WhCompactTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears any block encryption an earlier test installed, so every test starts
        // unenciphered. TearDown repeats this after the test.
        CBlock::SetEncryption(nullptr);
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("STUDY.HOB"));
    }
    void TearDown() override
    {
        // Puts back the default temporary-file opener, because several tests replace it with
        // in-memory or counting files. An opener left installed would reroute the next test's
        // compactions.
        SetWhTempOpener({});
        CBlock::SetEncryption(nullptr);
    }
    // Files in the folder other than the warehouse (temporary files left behind).
    QStringList Strays() const
    {
        // QDir::Hidden is included so that hidden temporary files left by a compaction are counted
        // as strays too.
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("STUDY.HOB"));
        return names;
    }
    // Opens the warehouse in a document of its own and snapshots it. If the open fails, the prompt
    // texts are printed so the reason shows in the failure.
    WarehouseShot OpenShot()
    {
        CWhDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(m_path)) << m_prompt.Texts().join('|').toStdString();
        return Snapshot(doc);
    }

    // Members are built in declaration order, so m_prompt and m_frame exist before the scoped
    // installers that take their addresses. The installers are also destroyed first.
    QTemporaryDir m_dir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    ScriptedFrame m_frame;
    ScopedWhFrame m_scopedFrame { &m_frame };
};

TEST_F(WhCompactTest, CompactionKeepsEveryValueOfEveryInterviewAndGivesSpaceBack)
{
    // Nine interviews, each with an audit record, as the two assertions below confirm.
    MakeWarehouse(m_path, 9, { 2, 5 });
    const WarehouseShot before = OpenShot();
    ASSERT_EQ(before.interviews.size(), 9u);
    ASSERT_EQ(before.audit.size(), 9u);
    const qint64 sizeBefore = QFileInfo(m_path).size();

    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        doc.SetCarried(4242); // the trailer's carried value travels with the file
        // Source and destination are the same path, so this compacts in place. A return of 1 is
        // success; the tests below treat -1 as failure.
        EXPECT_EQ(doc.CopyCleanFile(m_path, m_path), 1) << m_prompt.Texts().join('|').toStdString();
        // The document is bound to the new file and reads everything from it.
        const WarehouseShot inMemory = Snapshot(doc);
        ExpectSameInterviews(before, inMemory);
    }
    {
        CWhDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(m_path));
        EXPECT_EQ(reopened.GetCarried(), 4242u);
    }
    // A fresh open must see the same interviews, audit trail and standard, two versions, a
    // strictly smaller file and no leftover temporary file.
    const WarehouseShot after = OpenShot();
    ExpectSameInterviews(before, after);
    EXPECT_TRUE(before.audit == after.audit);
    EXPECT_EQ(after.nVersions, 2u);
    EXPECT_EQ(after.iStandard, before.iStandard);
    EXPECT_LT(QFileInfo(m_path).size(), sizeBefore);
    EXPECT_TRUE(Strays().isEmpty()) << Strays().join(',').toStdString();
}

TEST_F(WhCompactTest, DiscardingTheLogKeepsTheInterviewsAndDropsTheRecords)
{
    MakeWarehouse(m_path, 4);
    const WarehouseShot before = OpenShot();
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        // With m_bDiscardLog set, the compaction drops the audit records but must still carry
        // every interview across.
        doc.m_bDiscardLog = true;
        EXPECT_EQ(doc.CopyCleanFile(m_path, m_path), 1);
    }
    const WarehouseShot after = OpenShot();
    ExpectSameInterviews(before, after);
    EXPECT_TRUE(after.audit.empty());
}

TEST_F(WhCompactTest, ARefusedPasswordLeavesTheFileByteIdentical)
{
    // A version enciphered with a key installed for the user; the warehouse is opened
    // without installed keys, so the version needs its read password.
    auto pDict = MakeVersion(4444, kVars, PWF_ENCRYPT_INSTALLED);
    QString error;
    const QString kControl = QStringLiteral("/studies/HOUSEHOLD.MUR");
    // Installs a read key for kControl, tied to the version's bytes and the password "pw". It is
    // removed at the end of the test so it does not reach other tests.
    ASSERT_TRUE(
        PasswordKeys::Install(kControl, pDict->m_Version.ToByteArray(), QStringLiteral("pw"), &error));
    {
        CWhDoc doc;
        doc.SetIdentity(kIdentity);
        doc.SetKeyControlFile(kControl);
        ASSERT_TRUE(doc.CreateDocument(m_path));
        for (UINT k = 0; k < 3; ++k)
            ASSERT_TRUE(WriteOne(doc, *pDict, k));
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
    }
    const QByteArray bytes = ReadAll(m_path);
    {
        CWhDoc doc;
        // With registry keys disallowed, the installed key is not used here, so version 0 opens
        // locked and the compaction cannot decrypt it.
        doc.SetAllowRegistryKeys(false);
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        ASSERT_TRUE(doc.IsVersionLocked(0));
        m_prompt.Reset();
        // The refusal is reported in two messages: first the password notice with an Information
        // icon, then the general failure naming the warehouse. The document keeps its 3
        // interviews.
        EXPECT_EQ(doc.CopyCleanFile(m_path, m_path), -1);
        ASSERT_FALSE(m_prompt.Texts().isEmpty());
        EXPECT_EQ(m_prompt.Texts().first(),
            QStringLiteral(
                "All version information must be decrypted with the proper read password before file "
                "can be saved."));
        EXPECT_EQ(m_prompt.Log().first().icon, platform::Icon::Information);
        EXPECT_TRUE(m_prompt.Texts().contains(
            QStringLiteral("An error occurred attempting to discard Undo information from file %1.")
                .arg(m_path)));
        EXPECT_EQ(doc.GetIntCount(), 3u);
    }
    // The file must be byte-identical to the saved one, and no temporary file may be left next to
    // it.
    EXPECT_EQ(ReadAll(m_path), bytes);
    EXPECT_TRUE(Strays().isEmpty());
    ASSERT_TRUE(PasswordKeys::Remove(kControl));
}

TEST_F(WhCompactTest, AWriteFailureAtEveryWriteLeavesTheOriginalAndReloadsIt)
{
    MakeWarehouse(m_path, 5, { 1 });
    const QByteArray bytes = ReadAll(m_path);
    const WarehouseShot before = OpenShot();
    // Each run fails the temporary file's writes after a given number of bytes.
    const std::int64_t stride = std::max<std::int64_t>(1, bytes.size() / 25);
    for (std::int64_t budget = 0;; budget += stride) {
        SCOPED_TRACE(testing::Message() << "budget " << budget);
        bool bFailed = false;
        // bFailed is set whenever this opener runs. The assertion below therefore proves that the
        // compaction wrote through the injected file and not to disk.
        SetWhTempOpener([budget, &bFailed](const QString& path) -> std::unique_ptr<platform::File> {
            auto pMem = std::make_unique<platform::MemFile>(QByteArray(), path);
            pMem->FailWritesAfter(budget);
            bFailed = true;
            return pMem;
        });
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        m_prompt.Reset();
        const int nResult = doc.CopyCleanFile(m_path, m_path);
        // The default opener is restored straight after the call, so an assertion that follows
        // cannot leave the failing opener installed.
        SetWhTempOpener({});
        ASSERT_TRUE(bFailed);
        if (nResult == 1)
            break; // the budget now covers the whole file; the memory copy was "committed"
        // Every budget short of the whole copy must give -1, leave the original bytes untouched,
        // and keep the document reading the same interviews.
        EXPECT_EQ(nResult, -1);
        EXPECT_EQ(ReadAll(m_path), bytes);
        ExpectSameInterviews(before, Snapshot(doc));
        // Stops at the first budget that fails, instead of repeating the same report for every
        // later budget.
        if (HasFailure())
            return;
    }
}

// The disk fills at each point of the copy in turn: every message names the
// warehouse, never the hidden temporary file the user has never seen.
TEST_F(WhCompactTest, AFullDiskNamesTheWarehouseNotItsTemporaryFile)
{
    MakeWarehouse(m_path, 3, { 1 });
    const std::int64_t size = QFileInfo(m_path).size();
    // A finer stride than the previous test: about one fortieth of the file. The loop ends once a
    // budget lets the compaction succeed.
    const std::int64_t stride = std::max<std::int64_t>(1, size / 40);
    int nNamedFailures = 0;
    for (std::int64_t budget = 0;; budget += stride) {
        SCOPED_TRACE(testing::Message() << "budget " << budget);
        QString strTemp;
        // strTemp captures the path the compaction chose for its temporary file, so each message
        // can be checked for that file's name.
        SetWhTempOpener([budget, &strTemp](const QString& path) -> std::unique_ptr<platform::File> {
            strTemp = path;
            auto pMem = std::make_unique<platform::MemFile>(QByteArray(), path);
            pMem->FailWritesAfter(budget, platform::WriteError::DiskFull);
            return pMem;
        });
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        m_prompt.Reset();
        const int nResult = doc.CopyCleanFile(m_path, m_path);
        SetWhTempOpener({});
        ASSERT_FALSE(strTemp.isEmpty());
        if (nResult == 1)
            break;
        const QString strTempName = QFileInfo(strTemp).fileName();
        for (const QString& text : m_prompt.Texts())
            EXPECT_FALSE(text.contains(strTempName)) << text.toStdString();
        EXPECT_TRUE(m_prompt.Texts().contains(
            QStringLiteral("An error occurred attempting to discard Undo information from file %1.")
                .arg(m_path)));
        // Counts messages that name the warehouse, apart from the general "An error occurred
        // attempting" line. These are the reports of the failed write itself.
        for (const QString& text : m_prompt.Texts())
            if (text.contains(m_path) && !text.startsWith(QStringLiteral("An error occurred attempting")))
                ++nNamedFailures;
        if (HasFailure())
            return;
    }
    // The write that failed is itself reported against the warehouse.
    EXPECT_GT(nNamedFailures, 0);
}

TEST_F(WhCompactTest, AKillAtAnyWriteLeavesAWarehouseWithEveryInterview)
{
    MakeWarehouse(m_path, 3, { 1 });
    const WarehouseShot before = OpenShot();
    // The step 1 + nKillAt / 15 is 1 up to write 14 and 2 from write 15. So kills land at writes 1
    // through 15, then 17, 19 and so on, and near write 300 the step reaches 21.
    int nKillAt = 1;
    // Every write early on, then a widening stride through the rest.
    for (; nKillAt < 3000; nKillAt += 1 + nKillAt / 15) {
        SCOPED_TRACE(testing::Message() << "killed at write " << nKillAt);
        const QString path = m_path;
        // If the open fails, the lambda ends with _exit(3), which skips destructors and exit
        // handlers. When RunKilledAt reports that no kill happened, the loop stops.
        const bool bKilled = RunKilledAt(nKillAt, [path] {
            CWhDoc doc;
            if (!doc.OpenOnFile(OpenKillFile(path)))
                ::_exit(3);
            doc.CopyCleanFile(path, path);
        });
        ExpectSameInterviews(before, OpenShot());
        if (HasFailure() || !bKilled)
            break;
    }
    // Requires the loop to have passed more than twenty kill points before stopping, so a
    // compaction that ends after only a few writes does not pass unnoticed.
    EXPECT_GT(nKillAt, 20);
}

TEST_F(WhCompactTest, CompactionKeepsTheWarehouseMode)
{
    // A fixed umask of 022 makes the outcome independent of the runner's umask. The old value is
    // restored once the compaction is done.
    const mode_t old = ::umask(022);
    MakeWarehouse(m_path, 3, { 1 });
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0644), 0);
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        EXPECT_EQ(doc.CopyCleanFile(m_path, m_path), 1) << m_prompt.Texts().join('|').toStdString();
    }
    ::umask(old);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so only the mode the file had is compared.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(Strays().isEmpty()) << Strays().join(',').toStdString();
}

TEST_F(WhCompactTest, TheNextOpenRemovesWhatAKilledCompactionLeftAndKeepsEveryInterview)
{
    MakeWarehouse(m_path, 5, { 1, 3 });
    const WarehouseShot before = OpenShot();
    const QByteArray original = ReadAll(m_path);

    // How many writes one compaction makes, counted on a copy.
    const QString counted = m_dir.filePath(QStringLiteral("COUNT.HOB"));
    ASSERT_TRUE(vektest::WriteFile(counted, original));
    // Resets the shared counters before a compaction that must run to completion, so s_nWrites
    // ends up holding that compaction's full write count.
    KillFile::s_nWrites = 0;
    KillFile::s_nKillAt = -1;
    // The temporary file also goes through OpenKillFile, so writes to the copy are counted as well
    // as writes to the warehouse.
    SetWhTempOpener([](const QString& path) { return OpenKillFile(path); });
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OpenOnFile(OpenKillFile(counted)));
        ASSERT_EQ(doc.CopyCleanFile(counted, counted), 1);
    }
    SetWhTempOpener({});
    const int nWrites = KillFile::s_nWrites;
    ASSERT_GT(nWrites, 10);
    ASSERT_TRUE(QFile::remove(counted));

    // A fixed seed gives the same ten kill points on every run, so a failure reproduces.
    std::mt19937 random(20240307);
    // The kill point is drawn uniformly from 1 to nWrites inclusive.
    std::uniform_int_distribution<int> point(1, nWrites);
    for (int kill = 0; kill < 10; ++kill) {
        const int nKillAt = point(random);
        SCOPED_TRACE(testing::Message() << "killed at write " << nKillAt << " of " << nWrites);
        // Each round starts again from the original bytes, whatever the previous killed round left
        // behind.
        ASSERT_TRUE(vektest::WriteFile(m_path, original));
        const QString path = m_path;
        ASSERT_TRUE(RunKilledAt(nKillAt, [path] {
            CWhDoc doc;
            if (!doc.OpenOnFile(OpenKillFile(path)))
                ::_exit(3);
            doc.CopyCleanFile(path, path);
        }));
        // The kill came while the copy was being written: it is still there.
        ASSERT_FALSE(Strays().isEmpty());
        // OpenShot is the "next open": it must bring back every interview, and the check after it
        // shows that the open also removed the leftover file.
        ExpectSameInterviews(before, OpenShot());
        EXPECT_TRUE(Strays().isEmpty()) << Strays().join(',').toStdString();
        if (HasFailure())
            break;
    }
}

TEST_F(WhCompactTest, BackgroundCopyPostsAStepPerItemThenDone)
{
    MakeWarehouse(m_path, 6, { 0 });
    const WarehouseShot before = OpenShot();
    auto pDoc = std::make_unique<CWhDoc>();
    CWhDoc& doc = *pDoc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path));
    // The expected number of progress steps is versions plus interviews plus audit records.
    const int nItems
        = static_cast<int>(doc.GetVersCount() + doc.GetIntCount()) + doc.GetAuditTrail().GetCount();

    CWhCopySignals copySignals;
    QEventLoop loop;
    int nSteps = 0;
    int nDone = 0;
    QObject::connect(&copySignals, &CWhCopySignals::Message, &loop, [&](int nMessage) {
        // The signal is emitted on the worker thread, but the receiver context is &loop, so the
        // handler is queued to the loop's thread.
        EXPECT_EQ(QThread::currentThread(), loop.thread());
        if (nMessage == WH_MSG_COPY_STEP)
            ++nSteps;
        if (nMessage == WH_MSG_COPY_DONE) {
            ++nDone;
            loop.quit();
        }
    });
    // The worker runs the copy while this thread spins the event loop, which delivers the queued
    // messages.
    std::thread worker([&] { doc.BackgroundCopy(&copySignals); });
    // A 60-second cap stops a copy that never posts DONE from hanging the test; nDone then stays 0
    // and the test fails.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // The worker is joined before any check, so nothing is still writing while the results are
    // read.
    worker.join();

    EXPECT_FALSE(doc.IsWorkerWriting());
    EXPECT_EQ(nDone, 1);
    EXPECT_EQ(nSteps, nItems);
    EXPECT_EQ(doc.m_nSaveResult.load(), WH_SAVE_DONE);
    EXPECT_EQ(WhSaveResultText(doc.m_nSaveResult.load()), QStringLiteral("Save procedure complete."));
    ExpectSameInterviews(before, Snapshot(doc));
    // Destroying the document first lets the reopen see the file the document had bound.
    pDoc.reset();
    ExpectSameInterviews(before, OpenShot());
    EXPECT_TRUE(Strays().isEmpty());
}

TEST_F(WhCompactTest, BackgroundCopyCancelledBetweenItemsLeavesTheFileAsItWas)
{
    MakeWarehouse(m_path, 6);
    const QByteArray bytes = ReadAll(m_path);
    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path));

    // The worker's second write waits until the window has handled the first step,
    // so the cancel lands between items whatever the speed of either thread.
    std::promise<void> released;
    std::shared_future<void> gate = released.get_future().share();
    // This flag is shared by the worker's direct handler and every GateFile. Once it is set, each
    // write waits on the gate.
    auto pPosted = std::make_shared<std::atomic<bool>>(false);
    class GateFile : public platform::MemFile
    {
    public:
        GateFile(QString path, std::shared_future<void> gate, std::shared_ptr<std::atomic<bool>> pPosted)
            : MemFile(QByteArray(), std::move(path))
            , m_gate(std::move(gate))
            , m_pPosted(std::move(pPosted))
        {
        }
        bool Write(const void* buf, std::int64_t count) override
        {
            // The wait is capped at 30 seconds so a missing release cannot hang the test. Once the
            // promise is set, wait_for returns at once, so later writes run freely.
            if (m_pPosted->load())
                m_gate.wait_for(std::chrono::seconds(30));
            return MemFile::Write(buf, count);
        }

    private:
        std::shared_future<void> m_gate;
        std::shared_ptr<std::atomic<bool>> m_pPosted;
    };
    SetWhTempOpener(
        [gate, pPosted](const QString& path) { return std::make_unique<GateFile>(path, gate, pPosted); });

    CWhCopySignals copySignals;
    // Runs on the worker as it posts: from then on its writes wait for the window.
    QObject::connect(
        &copySignals, &CWhCopySignals::Message, &copySignals, [pPosted](int) { pPosted->store(true); },
        Qt::DirectConnection);
    QEventLoop loop;
    int nSteps = 0;
    bool bDone = false;
    bool bBusy = false;
    bool bDeleteRefused = false;
    QObject::connect(&copySignals, &CWhCopySignals::Message, &loop, [&](int nMessage) {
        // Only the first step triggers this. The busy check and the refused delete happen while
        // the worker is held at its write.
        if (nMessage == WH_MSG_COPY_STEP && ++nSteps == 1) {
            // The worker waits at its next write: it holds the warehouse, so a
            // command from the window is refused and the file is left alone.
            bBusy = doc.IsWorkerWriting();
            bDeleteRefused = !doc.DeleteInterview(0, true);
            // The cancel is stored before the release, so the worker sees it at the first check
            // after its held write.
            doc.m_nSaveResult.store(WH_SAVE_CANCELLED);
            released.set_value();
        }
        if (nMessage == WH_MSG_COPY_DONE) {
            bDone = true;
            loop.quit();
        }
    });
    std::thread worker([&] { doc.BackgroundCopy(&copySignals); });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();

    EXPECT_TRUE(bDone);
    EXPECT_TRUE(bBusy);
    EXPECT_TRUE(bDeleteRefused);
    EXPECT_FALSE(doc.IsWorkerWriting());
    EXPECT_EQ(nSteps, 2); // the step before the first item, and the one whose check saw the cancel
    EXPECT_EQ(doc.m_nSaveResult.load(), WH_SAVE_CANCELLED);
    EXPECT_EQ(WhSaveResultText(WH_SAVE_CANCELLED), QStringLiteral("Save procedure cancelled."));
    EXPECT_EQ(
        WhSaveResultText(WH_SAVE_IOERROR), QStringLiteral("Save procedure terminated due to I/O error."));
    EXPECT_EQ(ReadAll(m_path), bytes);
    EXPECT_EQ(doc.GetIntCount(), 6u);
    ExpectInterview(doc, 5, 5, kVars + 1);
    EXPECT_TRUE(Strays().isEmpty());
}

// ---- progress ----

struct ProgressCase
{
    const char* name;
    UINT nCount;
    std::int64_t elapsed;
    bool bShown;
};

class WhProgressTest : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(WhProgressTest, TheDialogAppearsOnlyWhenTheRunWouldTakeOverTwoSeconds)
{
    const ProgressCase& c = GetParam();
    ScriptedFrame frame;
    ScopedWhFrame scoped(&frame);
    // The fake clock starts at 5000 and moves only when the test adds to now.
    std::int64_t now = 5000;
    const WhClock previous = SetWhProgressClock([&now] { return now; });
    CWhDoc doc;
    doc.InitProgress(QStringLiteral("Cleaning X.HOB"), QStringLiteral("Cleaning "), c.nCount, nullptr);
    EXPECT_TRUE(doc.StepProgress());
    EXPECT_EQ(frame.m_nShown, 0);
    now += c.elapsed;
    EXPECT_TRUE(doc.StepProgress());
    EXPECT_EQ(frame.m_nShown, c.bShown ? 1 : 0);
    if (c.bShown) {
        EXPECT_EQ(frame.m_strProgressTitle, QStringLiteral("Cleaning X.HOB"));
        EXPECT_EQ(frame.m_nProgressCount, c.nCount);
    }
    frame.m_nCancelAtStep = 2;
    EXPECT_TRUE(doc.StepProgress());
    // Cancel pressed: only a shown dialog can say so.
    EXPECT_EQ(doc.StepProgress(), !c.bShown);
    doc.DoneProgress();
    EXPECT_EQ(frame.m_nClosed, c.bShown ? 1 : 0);
    // Restores the clock returned by the first call, so later tests use the real one.
    SetWhProgressClock(previous);
}

// The lambda names each instance after its case, for example just_over.
INSTANTIATE_TEST_SUITE_P(Thresholds, WhProgressTest,
    ::testing::Values(ProgressCase { "exactly_two_seconds", 10, 250, false },
        ProgressCase { "just_over", 10, 251, true }, ProgressCase { "two_items_never", 2, 100000, false },
        ProgressCase { "three_items_slow", 3, 2001, true },
        ProgressCase { "three_items_two_seconds", 3, 2000, false },
        ProgressCase { "one_item", 1, 100000, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

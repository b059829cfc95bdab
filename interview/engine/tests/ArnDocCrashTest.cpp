// Crash tests of CArnDoc: a file cut at every offset, and a writer process killed at random moments.
#include "interview/engine/ArnDoc.h"

#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr UINT kVars = 5;
const QString kDiscardText
    = QStringLiteral("There is an interrupted interview pending from your last session.  Discard it?");

std::unique_ptr<CVekVersDict> MakeDict()
{
    auto pDict = std::make_unique<CVekVersDict>();
    pDict->m_strTitle = QStringLiteral("Crash Survey");
    pDict->m_Version.dwModTime = 777;
    pDict->m_Version.dwSize = 2048;
    pDict->m_Version.dwLCID = 0x0409;
    pDict->m_Version.wMode = QMODE_CAPI;
    for (UINT i = 0; i < kVars; ++i) {
        if (CVekVar* pVar = pDict->AddVar())
            pVar->m_strName = QStringLiteral("V%1").arg(i);
    }
    pDict->m_iSiteID = 0;
    pDict->m_iSubjectID = 1;
    return pDict;
}

LONG ValueOf(UINT k, UINT q)
{
    return static_cast<LONG>(1000 * k + 10 * q + 3);
}

bool Answer(CArnDoc& doc, CVekIntData& data, UINT k, UINT q)
{
    CVekValue* pValue = data.GetVarData(q);
    if (!pValue)
        return false;
    pValue->m_lData = ValueOf(k, q);
    pValue->SetRange(ValueOf(k, q), ValueOf(k, q), 1);
    // A display text long enough that a cut often falls inside a value block.
    pValue->m_strDisp = QStringLiteral("answer %1 of interview %2 ").arg(q).arg(k).repeated(3);
    pValue->m_wFlags = VAL_SET;
    pValue->m_nNext = static_cast<int>(q + 1);
    return data.PutValues(q) && doc.SaveInterview();
}

bool Finish(CArnDoc& doc, CVekVersDict& dict)
{
    dict.EndInterview(1700000900, 1, static_cast<int>(kVars));
    return doc.WriteInterview() && doc.OnSaveDocument(doc.GetPathName());
}

// What a reopened file must show: the complete interviews read back, and the pending
// one (when questions of it were saved) is offered and resumes with its answers.
void CheckReopened(CArnDoc& doc, CVekVersDict& dict, const QString& control, UINT nDone, int nAnswered,
    platform::ScriptedPrompt& prompt)
{
    const UINT nCount = doc.GetIntCount();
    ASSERT_GE(nCount, nDone);
    ASSERT_LE(nCount, nDone + 1);
    for (UINT n = 0; n < nCount; ++n) {
        CVekIntData* pData = doc.GetInterview(n);
        ASSERT_NE(pData, nullptr) << "interview " << n;
        for (UINT q = 0; q < kVars; ++q) {
            const CVekValue* pValue = pData->GetVarData(q);
            ASSERT_NE(pValue, nullptr);
            EXPECT_EQ(pValue->m_lData, ValueOf(n, q)) << "interview " << n << " variable " << q;
        }
    }
    if (nCount != nDone || nAnswered <= 0)
        return;
    ASSERT_TRUE(doc.IsRecovered());
    CVekIntData data;
    prompt.Reset();
    ASSERT_TRUE(doc.PrepareInterview(control, true, false, &dict, &data));
    EXPECT_GE(doc.GetStartItem(), static_cast<UINT>(nAnswered));
    for (UINT q = 0; q < static_cast<UINT>(nAnswered); ++q) {
        const CVekValue* pValue = data.GetVarData(q);
        ASSERT_NE(pValue, nullptr);
        EXPECT_EQ(pValue->m_lData, ValueOf(nDone, q)) << "pending variable " << q;
    }
    ASSERT_FALSE(prompt.Log().isEmpty());
    EXPECT_TRUE(prompt.Log().last().text.startsWith(QStringLiteral("Resuming interrupted interview from ")));
    dict.SetValues(nullptr);
}

// ---- every cut ----

TEST(ArnDocCrash, FileCutAtEveryOffsetKeepsFinishedAndPendingInterviews)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("CUT"));
    const QString control = dir.filePath(QStringLiteral("CONTROL"));
    const QString path = base + QStringLiteral(".ARN");
    auto pDict = MakeDict();

    // The writes, with the file's length after each step that counts.
    struct Mark
    {
        qsizetype length;
        UINT nDone; // interviews complete once the file is this long
        int nAnswered; // questions of the next interview saved
    };
    std::vector<Mark> marks;
    for (UINT k = 0; k < 3; ++k) {
        CArnDoc doc;
        CVekIntData data;
        ASSERT_TRUE(doc.OpenDataFile(base, false));
        ASSERT_TRUE(doc.PrepareInterview(control, false, false, pDict.get(), &data));
        const UINT nQuestions = k < 2 ? kVars : 3;
        for (UINT q = 0; q < nQuestions; ++q) {
            ASSERT_TRUE(Answer(doc, data, k, q));
            marks.push_back({ QFileInfo(path).size(), k, static_cast<int>(q + 1) });
        }
        if (k < 2) {
            ASSERT_TRUE(Finish(doc, *pDict));
            doc.CloseFile();
            marks.push_back({ QFileInfo(path).size(), k + 1, 0 });
        } else {
            doc.DeleteContents();
        }
        pDict->SetValues(nullptr);
    }
    const QByteArray full = vektest::ReadFile(path);
    ASSERT_EQ(full.size(), marks.back().length);

    // Every cut from the first question of the second interview to the end.
    const qsizetype from = marks[kVars + 1].length - 1;
    int nCuts = 0;
    CArnDoc doc; // one document for every cut: each open starts it afresh
    for (qsizetype cut = from; cut <= full.size(); ++cut) {
        UINT nDone = 0;
        int nAnswered = 0;
        for (const Mark& m : marks) {
            if (m.length <= cut) {
                nDone = m.nDone;
                nAnswered = m.nAnswered;
            }
        }
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << full.size());
        ASSERT_TRUE(doc.OpenOnFile(std::make_unique<platform::MemFile>(full.left(cut), path)));
        CheckReopened(doc, *pDict, control, nDone, nAnswered, prompt);
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
        ++nCuts;
    }
    EXPECT_GT(nCuts, 1000);
}

TEST(ArnDocCrash, NextOpenAsksAboutThePendingInterview)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("ASK"));
    auto pDict = MakeDict();
    {
        CArnDoc doc;
        CVekIntData data;
        ASSERT_TRUE(doc.OpenDataFile(base, false));
        ASSERT_TRUE(doc.PrepareInterview(base, false, false, pDict.get(), &data));
        for (UINT q = 0; q < 3; ++q)
            ASSERT_TRUE(Answer(doc, data, 0, q));
        doc.DeleteContents();
        pDict->SetValues(nullptr);
    }
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(base, false));
    prompt.Reset();
    EXPECT_FALSE(doc.PrepareInterview(base, false, false, pDict.get(), &data));
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text, kDiscardText);
    EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Question);
}

// ---- killed writer ----

// The child: interviews one after another, telling the parent after each saved
// question ("q k n") and each saved interview ("d k"), until it is killed.
[[noreturn]] void RunWriter(CArnDoc& doc, const QString& base, const QString& control, int fd)
{
    platform::ScriptedPrompt prompt;
    platform::SetPrompt(&prompt);
    auto pDict = MakeDict();
    const auto report = [fd](const std::string& line) {
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            ::_exit(3);
    };
    for (UINT k = 0; k < 3; ++k) {
        CVekIntData data;
        if (!doc.OpenDataFile(base, false)
            || !doc.PrepareInterview(control, false, false, pDict.get(), &data))
            ::_exit(2);
        for (UINT q = 0; q < kVars; ++q) {
            if (!Answer(doc, data, k, q))
                ::_exit(2);
            report("q " + std::to_string(k) + " " + std::to_string(q) + "\n");
        }
        if (!Finish(doc, *pDict))
            ::_exit(2);
        doc.CloseFile();
        pDict->SetValues(nullptr);
        report("d " + std::to_string(k) + "\n");
    }
    ::_exit(0);
}

TEST(ArnDocCrash, WriterKilledAtRandomMomentsLeavesARecoverableFile)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("KILL"));
    const QString control = dir.filePath(QStringLiteral("CONTROL"));
    const QString path = base + QStringLiteral(".ARN");
    auto pDict = MakeDict();
    // Made once, before the writers are forked: making a document opens the key
    // container, which costs more than an interview.
    CArnDoc checker;
    QRandomGenerator random(20240303);
    QElapsedTimer clock;
    clock.start();

    // One writer runs to its end to learn how long the whole work takes; the kills
    // then fall anywhere within it.
    qint64 nFullUs = 0;
    {
        QElapsedTimer full;
        full.start();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = ::open("/dev/null", O_WRONLY);
            RunWriter(checker, base, control, fd);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        nFullUs = std::max<qint64>(full.nsecsElapsed() / 1000, 1000);
    }
    int nRuns = 0;
    int nPending = 0;
    // At least 50 kills however slow the machine; more while time allows.
    while (nRuns < 50 || (nRuns < 300 && clock.elapsed() < 45000)) {
        QFile::remove(path);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            RunWriter(checker, base, control, fds[1]);
        }
        ::close(fds[1]);
        QByteArray progress;
        char buf[4096];
        if (nRuns % 2 == 1) {
            // Every other kill waits for the first saved answer, so kills land inside
            // interviews however long a loaded machine takes to start the writer.
            for (ssize_t n; !progress.contains("q ") && (n = ::read(fds[0], buf, sizeof buf)) > 0;)
                progress.append(buf, n);
            ::usleep(static_cast<useconds_t>(random.bounded(static_cast<quint64>(nFullUs / 8 + 1))));
        } else {
            ::usleep(static_cast<useconds_t>(random.bounded(static_cast<quint64>(nFullUs))));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "writer failed with " << WEXITSTATUS(status);

        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            progress.append(buf, n);
        ::close(fds[0]);
        UINT nDone = 0;
        int nAnswered = 0;
        for (const QByteArray& line : progress.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2 && parts[0] == "d") {
                nDone = parts[1].toUInt() + 1;
                nAnswered = 0;
            } else if (parts.size() == 3 && parts[0] == "q") {
                nAnswered = parts[2].toInt() + 1;
            }
        }
        SCOPED_TRACE(
            testing::Message() << "run " << nRuns << ": " << nDone << " done, " << nAnswered << " answered");
        {
            // The pending interview is offered when the file is opened for a new one.
            CArnDoc& doc = checker;
            CVekIntData data;
            prompt.Reset();
            ASSERT_TRUE(doc.OpenDataFile(base, false)) << prompt.Texts().join(QLatin1Char('|')).toStdString()
                                                       << vektest::Dump(vektest::ReadFile(path));
            if (doc.GetIntCount() == nDone && nAnswered > 0) {
                ++nPending;
                prompt.Reset();
                EXPECT_FALSE(doc.PrepareInterview(control, false, false, pDict.get(), &data));
                ASSERT_FALSE(prompt.Log().isEmpty());
                EXPECT_EQ(prompt.Log().last().text, kDiscardText);
                pDict->SetValues(nullptr);
            }
            doc.CloseFile();
        }
        CArnDoc& doc = checker;
        ASSERT_TRUE(doc.OpenDataFile(base, false));
        CheckReopened(doc, *pDict, control, nDone, nAnswered, prompt);
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
        doc.CloseFile();
        ++nRuns;
    }
    EXPECT_GE(nRuns, 50);
    EXPECT_GT(nPending, 0);
    RecordProperty("runs", nRuns);
    RecordProperty("pending", nPending);
}

} // namespace

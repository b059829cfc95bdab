// The entry engine and the data file killed at seeded moments while interviews are keyed and verified, kills
// inside directory writes among them: after every kill each interview reported saved reads back whole, the
// file opens, the verification log names only changes the file holds, and no file of the data file is open to
// others.
#include "KetTestSupport.h"
#include "PelFaultFile.h"

#include "dataentry/PelDoc.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kettest;

namespace {

constexpr int kRounds = 50;
constexpr int kRoundsPerFile = 25;
constexpr int kPerRound = 2;

// Blocks whose writes count as directory writes: the interview and the version directory.
const std::vector<WORD> kDirectoryBlocks = { 0xB104, 0xB105 };
// What is written after an interview's trailer, up to the moment its end blocks are in the file.
const std::set<int> kEndBlockWrites = { 0xB104, 0xB105, 0xB10D, 0xB103, 0 };

// ID, Q1, AGE, NAME and an automatic value: one form field per question.
std::vector<Row> Questionnaire()
{
    return { Data(kId), Data(kQ1), Data(kAge), Data(kName), Auto(kCalc, 6, "paper") };
}

// Interview k (its index in the file) as first keyed, and as the verifier keys it:
// AGE and NAME differ, and the verifier confirms both.
struct Keying
{
    QString id, q1, age, name;
};

Keying FirstKeying(UINT k)
{
    return { QString::number(k + 1), QStringLiteral("1"), QString::number(20 + k % 60),
        QStringLiteral("Name%1").arg(k) };
}

Keying SecondKeying(UINT k)
{
    Keying v = FirstKeying(k);
    v.age = QString::number(21 + k % 60);
    v.name += QLatin1Char('v');
    return v;
}

QStringList ChangeLines(UINT k)
{
    const Keying a = FirstKeying(k);
    const Keying b = SecondKeying(k);
    return { QStringLiteral("2/AGE: was changed from %1 to %2").arg(a.age, b.age),
        QStringLiteral("3/NAME: was changed from %1 to %2").arg(a.name, b.name) };
}

// The blocks of a data file as their leads claim them, for a failure's message:
// the end blocks and interview trailers as "type@offset+length", junk, tails, and
// "!" on a block whose claimed end is past the file or meets neither a lead nor a
// tail (the walk then goes on from inside it).
std::string BlockMap(const QByteArray& bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<uchar>(bytes[i]); };
    const auto isLead
        = [&](qsizetype i) { return i + 2 <= bytes.size() && at(i) == 0xBD && at(i + 1) == 0xBD; };
    const auto isTail = [&](qsizetype i) {
        return i + 8 <= bytes.size() && bytes.mid(i, 4) == vektest::Hex("D0 CF CF 51");
    };
    std::string out;
    qsizetype pos = 0;
    while (pos + 8 <= bytes.size()) {
        if (isTail(pos)) {
            out += " tail@" + std::to_string(pos);
            pos += 8;
            continue;
        }
        if (!isLead(pos)) {
            out += " junk@" + std::to_string(pos);
            const qsizetype next = bytes.indexOf(vektest::Hex("BD BD"), pos + 1);
            if (next < 0)
                break;
            pos = next;
            continue;
        }
        const uint nType = at(pos + 2) | (at(pos + 3) << 8);
        const qint64 llLength
            = at(pos + 4) | (at(pos + 5) << 8) | (at(pos + 6) << 16) | (qint64(at(pos + 7)) << 24);
        const qint64 llEnd = pos + 8 + llLength;
        const bool bWhole
            = llEnd == bytes.size() || (llEnd < bytes.size() && (isLead(llEnd) || isTail(llEnd)));
        if (!bWhole || nType == 0xB103 || nType == 0xB104 || nType == 0xB105 || nType == 0xB108) {
            char text[48];
            std::snprintf(text, sizeof text, " %X@%lld+%lld%s", nType, static_cast<long long>(pos),
                static_cast<long long>(llLength), bWhole ? "" : "!");
            out += text;
        }
        pos = bWhole ? llEnd : pos + 8;
    }
    return out + " end@" + std::to_string(bytes.size());
}

void Tell(int fd, const std::string& line)
{
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        ::_exit(3);
}

// The writer: the steps of the entry program's File > Open, showing, keying and
// leaving each interview, and File > Close, for kPerRound interviews. It tells the
// parent "e k" once new interview k is stored, "v k" once the verification of
// interview k is, "k ..." where it is killed, "n" when nothing is left to verify,
// and "c <ops> <directory writes>" at its end.
[[noreturn]] void RunWriter(CKetInt& ket, CFaultPelDoc& pel, const QString& control, const QString& data,
    int nMode, const FaultPlan& plan, int fd)
{
    platform::ScriptedPrompt prompt;
    platform::SetPrompt(&prompt);
    const auto fail = [&](const char* what) {
        Tell(fd, std::string("f ") + what + " " + prompt.Texts().join(QLatin1Char('|')).toStdString() + "\n");
        ::_exit(2);
    };
    pel.SetPlan(plan, [fd](const std::string& where) { Tell(fd, where); });
    if (!ket.OpenControlFile(control))
        fail("control");
    if (!pel.OpenDataFile(data, nMode, &ket.GetDict()) || !pel.IsSameVersion(&ket.GetDict())
        || !pel.SetUpEncryption(pel.GetDictInUse()))
        fail("open");
    pel.SetControlPath(control);
    const bool bVerify = nMode == KETMODE_VERIFY;
    if (bVerify && !ket.OpenVerificationLog(data))
        fail("log");
    if (!pel.GoToInterview(ID_INTERVIEW_START)) {
        if (bVerify) {
            Tell(fd, "n\n");
            ::_exit(0);
        }
        fail("start");
    }
    ket.SetDataDoc(&pel);
    FakeForm form;
    if (!ket.BuildForm(&form))
        fail("form");
    for (int i = 0; i < kPerRound; ++i) {
        const UINT k = static_cast<UINT>(pel.GetCurrentIndex());
        if (bVerify)
            ket.LogVerifying(pel.GetIdentifierText());
        ket.SetStatus();
        if (ket.RunChecksFrom(pel.GetResumeRecord()) != 0)
            fail("resume");
        const Keying v = bVerify ? SecondKeying(k) : FirstKeying(k);
        int nField = 0;
        const std::pair<UINT, QString> fields[]
            = { { kId, v.id }, { kQ1, v.q1 }, { kAge, v.age }, { kName, v.name } };
        for (const auto& [nVar, text] : fields) {
            CVekVar* pVar = ket.GetVarInfo(nVar);
            ket.SetCurrentVar(static_cast<int>(nVar));
            int nResult = ket.SetValue(pVar, text, false, true);
            if (nResult == KETSET_MISMATCH)
                nResult = ket.SetValue(pVar, text, true, true);
            if (nResult != KETSET_STORED || ket.RunChecks() != ++nField)
                fail("key");
        }
        ket.StoreStatus();
        const bool bMoved = pel.GoToInterview(ID_INTERVIEW_NEXT);
        if (!bMoved && pel.GetRecord() && pel.GetRecord()->IsModified())
            fail("save");
        Tell(fd, std::string(bVerify ? "v " : "e ") + std::to_string(k) + "\n");
        if (!bMoved)
            break;
    }
    if (!pel.SaveOnClose())
        fail("close");
    ket.CloseVerificationLog();
    const CFaultFile* pFile = pel.GetFaultFile();
    Tell(
        fd, "c " + std::to_string(pFile->GetOpCount()) + " " + std::to_string(pFile->GetTypedCount()) + "\n");
    ::_exit(0);
}

// What a writer said.
struct Outcome
{
    std::set<UINT> entered;
    std::set<UINT> verified;
    bool bKilled = false;
    int nKilledType = -1; // the block type of the write killed, 0 for the tail
    bool bKilledAtFlush = false;
    bool bNoneToVerify = false;
    int nOps = 0;
    int nTyped = 0;
    QByteArray failure;
};

class KetKillTest : public KetFixture
{
protected:
    // Runs one writer to its end or its kill. The writer works on its copy of the
    // objects, which are made once, before any fork: making a data document costs
    // more than a round.
    Outcome RunRound(const QString& data, int nMode, const FaultPlan& plan)
    {
        Outcome out;
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        CKetInt& ket = m_writerKet;
        CFaultPelDoc& pel = m_writerPel;
        const pid_t pid = ::fork();
        EXPECT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            RunWriter(ket, pel, Control(), data, nMode, plan, fds[1]);
        }
        ::close(fds[1]);
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        QByteArray said;
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            said.append(buf, n);
        ::close(fds[0]);
        for (const QByteArray& line : said.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2 && parts[0] == "e")
                out.entered.insert(parts[1].toUInt());
            else if (parts.size() == 2 && parts[0] == "v")
                out.verified.insert(parts[1].toUInt());
            else if (parts.size() == 2 && parts[0] == "k")
                out.bKilledAtFlush = true;
            else if (parts.size() == 4 && parts[0] == "k")
                out.nKilledType = parts[1].toInt();
            else if (parts.size() == 3 && parts[0] == "c") {
                out.nOps = parts[1].toInt();
                out.nTyped = parts[2].toInt();
            } else if (line == "n")
                out.bNoneToVerify = true;
            else if (line.startsWith("f "))
                out.failure = line;
        }
        out.bKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(out.bKilled || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "writer failed: " << out.failure.toStdString();
        EXPECT_EQ(out.bKilled, out.bKilledAtFlush || out.nKilledType >= 0);
        return out;
    }

    CKetInt m_writerKet;
    CFaultPelDoc m_writerPel;

    QString Control() const { return m_dir.filePath(QStringLiteral("Paper.KET")); }
    QString CheckPath() const { return m_dir.filePath(QStringLiteral("check/Paper.PEL")); }

    // What the rounds on one data file know of it.
    struct Wave
    {
        QString data;
        QString log;
        std::set<UINT> reportedEntered;
        std::set<UINT> reportedVerified;
        std::set<UINT> wasVerified; // verified in the file after an earlier round
        std::set<UINT> lineless; // verified in the file, the lines lost to a kill in between
        UINT nInFile = 0;
        UINT nVerified = 0;
    };

    // No file of a data file is open to other users: the data file was not.
    void CheckModes()
    {
        for (const QFileInfo& info :
            QDir(m_dir.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (info.filePath() == Control())
                continue;
            struct stat st
            {
            };
            ASSERT_EQ(::stat(QFile::encodeName(info.filePath()).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << info.fileName().toStdString();
        }
    }

    // The file opens (from a copy, so that the next writer meets the file as the
    // kill left it), every interview in it reads back whole, those reported stored
    // are there, and what the file held before stays: verified says which
    // interviews are there, and which of them verified.
    void ReadBack(const Wave& wave, const Outcome& out, std::map<UINT, bool>& verified)
    {
        QFile::remove(CheckPath());
        ASSERT_TRUE(QFile::copy(wave.data, CheckPath()));
        m_prompt.Reset();
        ASSERT_TRUE(m_checker.OpenDataFile(CheckPath(), PELMODE_BROWSE, &m_control.GetDict()))
            << m_prompt.Texts().join(QLatin1Char('|')).toStdString()
            << "\nblocks:" << BlockMap(vektest::ReadFile(wave.data));
        const auto close = qScopeGuard([&] {
            m_checker.DeleteContents();
            if (HasFailure())
                ADD_FAILURE() << "blocks of " << wave.data.toStdString() << ":"
                              << BlockMap(vektest::ReadFile(wave.data));
        });
        const UINT nCount = m_checker.GetIntCount();
        if (nCount > 0) {
            ASSERT_TRUE(m_checker.GoToInterview(ID_INTERVIEW_START));
            CVekVersDict* pDict = m_checker.GetDictInUse();
            for (UINT n = 0;; ++n) {
                SCOPED_TRACE(testing::Message() << "interview " << n);
                ASSERT_EQ(m_checker.GetCurrentIndex(), static_cast<int>(n));
                const UINT nStatus = m_checker.GetStatus();
                ASSERT_TRUE(nStatus == INTSTATUS_CODE3 || nStatus == INTSTATUS_CODE5) << nStatus;
                const bool bVerified = nStatus == INTSTATUS_CODE5;
                const Keying v = bVerified ? SecondKeying(n) : FirstKeying(n);
                EXPECT_EQ(pDict->GetVarInfo(kId)->GetDeString(), v.id);
                EXPECT_EQ(pDict->GetVarInfo(kQ1)->GetDeString(), v.q1);
                EXPECT_EQ(pDict->GetVarInfo(kAge)->GetDeString(), v.age);
                EXPECT_EQ(pDict->GetVarInfo(kName)->GetDeString(), v.name);
                EXPECT_EQ(pDict->GetVarInfo(kCalc)->GetDisp(), QStringLiteral("paper"));
                verified[n] = bVerified;
                if (!m_checker.GoToInterview(ID_INTERVIEW_NEXT))
                    break;
            }
            ASSERT_EQ(verified.size(), nCount);
        }
        for (UINT k : wave.reportedEntered)
            EXPECT_LT(k, nCount) << "interview " << k << " was reported stored";
        for (UINT k : wave.reportedVerified)
            EXPECT_TRUE(verified[k]) << "the verification of interview " << k << " was reported stored";
        // A writer keys one interview at a time: at most the one it was storing is
        // there unreported.
        ASSERT_GE(nCount, wave.nInFile);
        ASSERT_LE(nCount, wave.nInFile + out.entered.size() + 1);
        for (UINT k : wave.wasVerified)
            EXPECT_TRUE(verified[k]) << "interview " << k << " lost its verification";
    }

    // The verification log: the mark, then whole lines; each change line follows
    // the "Verifying" line of its interview, and the file holds that interview's
    // verification. A verification in the file has its two lines, unless the kill
    // fell after the file held it and before they were written.
    void CheckLog(Wave& wave, const Outcome& out, bool bVerify, std::map<UINT, bool>& verified)
    {
        std::map<UINT, int> lines;
        const QByteArray log = vektest::ReadFile(wave.log);
        if (!log.isEmpty()) {
            ASSERT_TRUE(log.startsWith(vektest::Hex("FF FE")));
            ASSERT_EQ(log.size() % 2, 0);
            const QString text = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(log.constData() + 2), (log.size() - 2) / 2);
            ASSERT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));
            int nCurrent = -1;
            for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                if (line.startsWith(QStringLiteral("Verifying "))) {
                    // The identifier text: the site, "/", no subject.
                    nCurrent = line.mid(10).section(QLatin1Char('/'), 0, 0).toInt() - 1;
                    continue;
                }
                ASSERT_GE(nCurrent, 0) << line.toStdString();
                const UINT k = static_cast<UINT>(nCurrent);
                EXPECT_TRUE(ChangeLines(k).contains(line)) << line.toStdString();
                EXPECT_TRUE(verified[k]) << "a line without its change: " << line.toStdString();
                ++lines[k];
            }
        }
        UINT nLast = 0;
        for (const auto& [k, bVerified] : verified)
            nLast = bVerified ? k : nLast;
        for (const auto& [k, bVerified] : verified) {
            if (!bVerified || wave.lineless.count(k))
                continue;
            if (lines[k] == 0 && bVerify && out.bKilled && k == nLast && !wave.reportedVerified.count(k)
                && (out.bKilledAtFlush || kEndBlockWrites.count(out.nKilledType))) {
                wave.lineless.insert(k);
                continue;
            }
            EXPECT_EQ(lines[k], 2) << "interview " << k;
        }
    }

    CZecDoc m_control;
    CPelDoc m_checker;

    // An empty data file that only its owner may read, as the first one is.
    static void MakePrivateFile(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
};

TEST_F(KetKillTest, KeyingAndVerifyingKilledAtSeededMomentsKeepFileAndLogInStep)
{
    ASSERT_TRUE(WriteControlFile(Control(), Questionnaire(), DefaultGlobal()));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("learn")));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("check")));

    // A round of each kind runs to its end on a file of its own, to learn how many
    // writes and flushes, and directory writes, a round makes.
    const QString learn = m_dir.filePath(QStringLiteral("learn/Paper.PEL"));
    MakePrivateFile(learn);
    FaultPlan count;
    count.wTypes = kDirectoryBlocks;
    const Outcome learnEnter = RunRound(learn, KETMODE_ENTER, count);
    const Outcome learnVerify = RunRound(learn, KETMODE_VERIFY, count);
    ASSERT_FALSE(learnEnter.bKilled || learnVerify.bKilled);
    ASSERT_EQ(learnEnter.entered.size(), static_cast<std::size_t>(kPerRound));
    ASSERT_EQ(learnVerify.verified.size(), static_cast<std::size_t>(kPerRound));
    ASSERT_GT(learnEnter.nTyped, 0);
    ASSERT_GT(learnVerify.nTyped, 0);
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("learn"))).removeRecursively());

    ASSERT_TRUE(m_control.OnOpenDocument(Control()));
    QRandomGenerator random(20250611);
    int nKills = 0;
    int nDirectoryKills = 0;
    int nVerifyRounds = 0;
    Wave wave;
    for (int round = 0; round < kRounds; ++round) {
        if (round % kRoundsPerFile == 0) {
            // A new data file now and then: its making is killed too, and a file
            // that stays small keeps the rounds fast.
            const QString name = QStringLiteral("Wave%1").arg(round / kRoundsPerFile);
            wave = Wave();
            wave.data = m_dir.filePath(name + QStringLiteral(".PEL"));
            wave.log = m_dir.filePath(name + QStringLiteral(".log"));
            MakePrivateFile(wave.data);
        }
        const bool bVerify = wave.nVerified < wave.nInFile && random.bounded(2) == 1;
        const Outcome& learned = bVerify ? learnVerify : learnEnter;
        FaultPlan plan;
        plan.action = FaultPlan::Action::Kill;
        plan.dCut = random.generateDouble();
        if (random.bounded(100) < 40) {
            plan.wTypes = kDirectoryBlocks;
            plan.nOccurrence = static_cast<int>(random.bounded(static_cast<quint32>(learned.nTyped)));
        } else {
            plan.nOp
                = static_cast<int>(random.bounded(static_cast<quint32>(learned.nOps + learned.nOps / 4)));
        }
        const Outcome out = RunRound(wave.data, bVerify ? KETMODE_VERIFY : KETMODE_ENTER, plan);
        SCOPED_TRACE(testing::Message()
            << "round " << round << (bVerify ? " verifying" : " keying") << " on " << wave.data.toStdString()
            << ", killed " << (out.bKilledAtFlush ? "at a flush" : "in block ") << out.nKilledType << ", "
            << wave.nInFile << " interviews before");
        ASSERT_FALSE(HasFailure());
        nVerifyRounds += bVerify ? 1 : 0;
        nKills += out.bKilled ? 1 : 0;
        if (out.bKilled
            && std::find(kDirectoryBlocks.begin(), kDirectoryBlocks.end(), out.nKilledType)
                != kDirectoryBlocks.end())
            ++nDirectoryKills;
        wave.reportedEntered.insert(out.entered.begin(), out.entered.end());
        wave.reportedVerified.insert(out.verified.begin(), out.verified.end());

        CheckModes();
        std::map<UINT, bool> verified;
        ReadBack(wave, out, verified);
        ASSERT_FALSE(HasFailure());
        CheckLog(wave, out, bVerify, verified);
        ASSERT_FALSE(HasFailure());
        wave.nInFile = static_cast<UINT>(verified.size());
        wave.nVerified = 0;
        for (const auto& [k, bVerified] : verified) {
            wave.nVerified += bVerified ? 1 : 0;
            if (bVerified)
                wave.wasVerified.insert(k);
        }
    }
    EXPECT_GE(nVerifyRounds, kRounds / 4);
    EXPECT_GE(nKills, kRounds / 2);
    EXPECT_GT(nDirectoryKills, 0);
    RecordProperty("kills", nKills);
    RecordProperty("directory_kills", nDirectoryKills);
}

} // namespace

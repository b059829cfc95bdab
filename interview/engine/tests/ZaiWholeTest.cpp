// Whole questionnaires run to completion, finished as the frame finishes them and read back from the data
// file through a fresh data document; interrupted by a kill, resumed, and killed again at random moments.
#include "interview/engine/tests/ZaiRunSupport.h"

#include "common/IntDoc.h"
#include "interview/engine/ArnDoc.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace zaitest;

namespace {

std::unique_ptr<CZicReportItems> Report(DWORD dwFlags)
{
    auto p = std::make_unique<CZicReportItems>();
    p->m_dwFlags = dwFlags;
    p->m_strPrefix = QStringLiteral("Report");
    p->m_strBody = QStringLiteral("{\\rtf1 Body}");
    CRichFontInfo font;
    font.SetName(QStringLiteral("Arial"));
    font.m_lSize = 20;
    p->m_Fonts.Add(font);
    return p;
}

} // namespace

TEST(ZaiWhole, EveryItemKindRunsToCompletionAndTheDataFileHoldsTheAnswers)
{
    ControlBuilder b;
    const int sex = b.AddCoded(QStringLiteral("SEX"), { QStringLiteral("Male"), QStringLiteral("Female") });
    b.Var(sex)->m_indexMale = 0;
    b.Dict().m_iIDExtra1 = sex;
    const int women = b.AddNumber(QStringLiteral("PREGNANT"));
    const int skipped = b.AddNumber(QStringLiteral("SKIPPED"));
    const int age = b.AddNumber(QStringLiteral("AGE"), 0, 120);
    const int name = b.AddText(QStringLiteral("NAME"));
    const int fixed = b.AddText(QStringLiteral("FIXED"));
    const int last = b.AddNumber(QStringLiteral("LAST"));

    b.AddInfo(QStringLiteral("Welcome")); // 0
    b.AddQuestion(sex, QStringLiteral("Sex?")); // 1
    b.AddQuestion(women, QStringLiteral("Pregnant?"), ZIC_FLAG_NOT_MEN); // 2
    b.AddSkip(2, VarEquals(QStringLiteral("SEX"), static_cast<UINT>(sex), 1)); // 3
    b.AddQuestion(skipped, QStringLiteral("Skipped")); // 4
    b.AddQuestion(age, QStringLiteral("Age?")); // 5
    auto edit = std::make_unique<CZicEditItems>();
    edit->m_nTarget = -1;
    edit->m_Expr = VarRelation(REL_LT, QStringLiteral("AGE"), static_cast<UINT>(age), 18);
    edit->m_strMessage = QStringLiteral("Too young");
    edit->m_strTitle = QStringLiteral("Age");
    b.AddEdit(std::move(edit)); // 6
    auto format = std::make_unique<CZicFormatItems>();
    format->m_nFormats = { 0, 1, 0 };
    format->m_nLayouts = { 60, 130 };
    b.AddFormat(std::move(format)); // 7
    b.AddQuestion(name, QStringLiteral("Name?"), 0, ZIC_RESP_TEXT); // 8
    b.AddAuto(fixed, 6, CExpr(), QStringLiteral("Fixed")); // 9
    b.AddReport(Report(ZIC_FLAG_NOT_MEN)); // 10, not for men
    b.AddReport(Report(0)); // 11
    b.AddQuestion(last, QStringLiteral("Last")); // 12
    b.AddInfo(QStringLiteral("Thank you")); // 13

    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // Age 12 fails the edit and goes back to the age question once.
    run.Screen().steps = { Result(ZAI_RECORDED_NEXT), AnswerNumber(1), AnswerNumber(12), AnswerNumber(34),
        AnswerText(QStringLiteral("Ann")), AnswerNumber(9), Result(ZAI_RECORDED_NEXT) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), std::vector<UINT>({ 0, 1, 5, 5, 8, 12, 13 }));
    ASSERT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    EXPECT_EQ(run.Zai().GetStatus(), ZAI_STATUS_FINISHED);
    EXPECT_EQ(run.Zai().GetGender(), ZAI_GENDER_MAN);
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].strText, QStringLiteral("Too young"));
    EXPECT_EQ(run.Screen().sizes.back(), std::make_pair(60u, 130u));

    // Finished as the frame finishes a completed interview.
    CArnDoc* pDoc = run.Zai().GetArnDoc();
    ASSERT_NE(pDoc, nullptr);
    const QString path = pDoc->GetPathName();
    run.Zai().GetDict().EndInterview(1700000500, 1, static_cast<int>(run.Zai().GetItemCount()));
    ASSERT_TRUE(pDoc->WriteInterview());
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    run.pZai.reset();

    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(reader.OnOpenDocument(path));
    ASSERT_EQ(reader.GetIntCount(), 1u);
    CVekIntData* pData = reader.GetInterview(0);
    ASSERT_NE(pData, nullptr);
    auto value = [&](int v) { return pData->GetVarData(static_cast<UINT>(v)); };
    ASSERT_NE(value(sex), nullptr);
    EXPECT_EQ(value(sex)->m_lData, 1);
    EXPECT_TRUE(value(sex)->IsValueSet());
    ASSERT_NE(value(age), nullptr);
    EXPECT_EQ(value(age)->m_lData, 34);
    EXPECT_EQ(value(age)->m_nHits, 2u);
    EXPECT_EQ(value(age)->m_nPrev, 1); // the skip passed over item 4
    ASSERT_NE(value(name), nullptr);
    EXPECT_EQ(value(name)->m_strDisp, QStringLiteral("Ann"));
    ASSERT_NE(value(last), nullptr);
    EXPECT_EQ(value(last)->m_lData, 9);
    EXPECT_EQ(value(last)->m_nPrev, 8);
    ASSERT_NE(value(skipped), nullptr);
    EXPECT_TRUE(value(skipped)->IsSkipped());
    EXPECT_EQ(value(skipped)->m_strDisp, QStringLiteral("[Skipped]"));
    // Passed over for a man: never stored.
    const CVekValue* pWomen = value(women);
    EXPECT_TRUE(pWomen == nullptr || !pWomen->IsValueSet());
    ASSERT_NE(value(fixed), nullptr);
    EXPECT_EQ(value(fixed)->m_strDisp, QStringLiteral("Fixed"));
}

// Values set without a screen reach the file with the next answered question: a
// kill after a skip and an automatic value, a resume and the end of the interview
// leave both stored.
TEST(ZaiWhole, SkipAndAutomaticValuesSurviveAKillAndAResume)
{
    ControlBuilder b;
    const int first = b.AddNumber(QStringLiteral("FIRST"));
    const int skipped = b.AddNumber(QStringLiteral("SKIPPED"));
    const int fixed = b.AddText(QStringLiteral("FIXED"));
    const int third = b.AddNumber(QStringLiteral("THIRD"));
    const int last = b.AddNumber(QStringLiteral("LAST"));
    // A combined answer: its value block is followed by its parts'.
    const int month = b.AddNumber(QStringLiteral("VISIT_M"), 1, 12);
    const int year = b.AddNumber(QStringLiteral("VISIT_Y"), 1990, 2030);
    const int visit = b.AddNumber(QStringLiteral("VISIT"), 0, 100000);
    b.Var(visit)->m_Parts = { static_cast<UINT>(month), static_cast<UINT>(year) };
    b.Var(month)->m_iCombo = visit;
    b.Var(year)->m_iCombo = visit;
    b.AddQuestion(first); // 0
    b.AddSkip(3); // 1
    b.AddQuestion(skipped); // 2
    b.AddQuestion(visit); // 3
    b.AddAuto(fixed, 6, CExpr(), QStringLiteral("Fixed")); // 4
    b.AddQuestion(third); // 5
    b.AddQuestion(last); // 6

    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    const QString path = run.DataBase() + QStringLiteral(".ARN");
    // What a kill leaves once the last question is on screen: the file as it is then.
    QByteArray killed;
    run.Screen().steps = { AnswerNumber(11), AnswerNumber(33), [&](const Shown& s, CVekValue* p) {
                              QFile file(path);
                              if (file.open(QIODevice::ReadOnly))
                                  killed = file.readAll();
                              return Result(ZAI_STOP)(s, p);
                          } };
    run.host.confirmAnswers = { true };
    run.Run();
    ASSERT_EQ(run.Screen().ShownIndices(), std::vector<UINT>({ 0, 5, 6 }));
    run.pZai.reset();
    ASSERT_FALSE(killed.isEmpty());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(killed), killed.size());
    }

    ASSERT_TRUE(run.OpenAgain(true));
    ASSERT_EQ(run.Zai().GetArnDoc()->GetStartItem(), 6u);
    run.Screen().steps = { AnswerNumber(55) };
    run.Run();
    ASSERT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    CArnDoc* pDoc = run.Zai().GetArnDoc();
    ASSERT_NE(pDoc, nullptr);
    run.Zai().GetDict().EndInterview(1700000500, 1, static_cast<int>(run.Zai().GetItemCount()));
    ASSERT_TRUE(pDoc->WriteInterview());
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    run.pZai.reset();

    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(reader.OnOpenDocument(path));
    ASSERT_GE(reader.GetIntCount(), 1u);
    CVekIntData* pData = reader.GetInterview(reader.GetIntCount() - 1);
    ASSERT_NE(pData, nullptr);
    auto value = [&](int v) { return pData->GetVarData(static_cast<UINT>(v)); };
    for (const auto& [nVar, lData] : { std::pair { first, 11 }, { third, 33 }, { last, 55 } }) {
        ASSERT_NE(value(nVar), nullptr);
        EXPECT_EQ(value(nVar)->m_lData, lData);
    }
    for (const int nVar : { skipped, visit }) {
        ASSERT_NE(value(nVar), nullptr) << "variable " << nVar;
        EXPECT_TRUE(value(nVar)->IsSkipped()) << "variable " << nVar;
    }
    EXPECT_EQ(value(skipped)->m_strDisp, QStringLiteral("[Skipped]"));
    ASSERT_NE(value(fixed), nullptr);
    EXPECT_TRUE(value(fixed)->IsValueSet());
    EXPECT_EQ(value(fixed)->m_strDisp, QStringLiteral("Fixed"));
}

// ---- interviews killed at random moments ----

namespace {

// The killed questionnaire. Every value an interview stores follows from the
// interview's number, so that whatever is in the file can be checked.
struct KillItems
{
    enum : int {
        kWelcome = 0,
        kFirst = 1,
        kSecond = 2,
        kSkip = 3,
        kSkipped = 4,
        kAuto = 5,
        kThird = 6,
        kLast = 7,
        kLastAuto = 8,
        kCount = 9,
    };
    int first = -1, second = -1, skipped = -1, autoFirst = -1, third = -1, last = -1, autoLast = -1;
};
constexpr int kKillRounds = 50;
// How long a line from a writer may take before the test gives up on it: a
// writer under the sanitizers on a machine running the whole suite has been seen
// to take over ten seconds to resume, so only a wait far beyond that is a hang.
constexpr int kLineTimeoutMs = 60000;

LONG KillAnswer(UINT nInterview, int nItem)
{
    return static_cast<LONG>(1000 * nInterview + 10 * static_cast<UINT>(nItem) + 7);
}

CExpr VarExpr(const QString& strVar, int nVar)
{
    CExpr expr;
    expr.m_strText = strVar;
    expr.m_VarNames.append(strVar);
    expr.m_ElemNums.append(static_cast<DWORD>(nVar));
    expr.m_Tokens = { MakeToken(TT_VAR, 0) };
    return expr;
}

KillItems BuildKillQuestionnaire(ControlBuilder& b)
{
    KillItems v;
    v.first = b.AddNumber(QStringLiteral("FIRST"), 0, 99999);
    v.second = b.AddNumber(QStringLiteral("SECOND"), 0, 99999);
    v.skipped = b.AddNumber(QStringLiteral("SKIPPED"), 0, 99999);
    v.autoFirst = b.AddNumber(QStringLiteral("AUTOFIRST"), 0, 99999);
    v.third = b.AddNumber(QStringLiteral("THIRD"), 0, 99999);
    v.last = b.AddNumber(QStringLiteral("LAST"), 0, 99999);
    v.autoLast = b.AddNumber(QStringLiteral("AUTOLAST"), 0, 99999);
    b.AddInfo(QStringLiteral("Welcome"));
    b.AddQuestion(v.first);
    b.AddQuestion(v.second);
    b.AddSkip(2);
    b.AddQuestion(v.skipped);
    b.AddAuto(v.autoFirst, 7, VarExpr(QStringLiteral("FIRST"), v.first));
    b.AddQuestion(v.third);
    b.AddQuestion(v.last);
    b.AddAuto(v.autoLast, 7, VarExpr(QStringLiteral("LAST"), v.last));
    return v;
}

void WriteLine(int fd, const std::string& line)
{
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        ::_exit(3);
}

// The next line from fd; nothing at the end of the stream or after the timeout
// (a negative timeout waits until the stream ends).
std::optional<QByteArray> ReadLine(int fd, QByteArray& buffer, int nTimeoutMs = kLineTimeoutMs)
{
    for (;;) {
        const qsizetype nEnd = buffer.indexOf('\n');
        if (nEnd >= 0) {
            QByteArray line = buffer.left(nEnd);
            buffer.remove(0, nEnd + 1);
            return line;
        }
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, nTimeoutMs) <= 0)
            return std::nullopt;
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, n);
    }
}

// Opening an interview makes its data document, and making one costs more than
// running an interview (it reads the key container). A zygote opens the interview
// up to that point, where the data file is not yet touched, and forks a writer
// there for every round; the writer goes on through the engine as an interview
// program does, and is the process that gets killed.
class ForkingHost : public ScriptedHost
{
public:
    ForkingHost(int cmdFd, int reportFd)
        : m_cmdFd(cmdFd)
        , m_reportFd(reportFd)
    {
    }
    IArnDocDialogs* GetArnDocDialogs() override
    {
        QByteArray buffer;
        for (;;) {
            // A zygote may stay idle for long while the other one runs writers on a
            // loaded machine; it waits for its next command until the parent closes
            // the pipe, since leaving early would make the parent's next command die
            // of a broken pipe.
            const std::optional<QByteArray> command = ReadLine(m_cmdFd, buffer, -1);
            if (!command || !command->startsWith("g "))
                ::_exit(0);
            nInterview = command->mid(2).toUInt();
            const pid_t pid = ::fork();
            if (pid < 0)
                ::_exit(4);
            if (pid == 0) {
                WriteLine(m_reportFd, "o " + std::to_string(::getpid()) + "\n");
                return nullptr;
            }
            int status = 0;
            if (::waitpid(pid, &status, 0) != pid)
                ::_exit(4);
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            WriteLine(m_reportFd, "x " + std::to_string(code) + "\n");
        }
    }

    UINT nInterview = 0;

private:
    int m_cmdFd;
    int m_reportFd;
};

// The zygote, and in each writer forked from it the interview: every screen shown
// is reported ("s k item": every answer before it has been saved), and the
// interview is finished as the frame finishes it and reported once its save
// returned ("d k").
[[noreturn]] void RunZygote(
    const QString& control, const QString& data, bool bResume, int cmdFd, int reportFd)
{
    platform::ScriptedPrompt prompt;
    platform::SetPrompt(&prompt);
    ForkingHost host(cmdFd, reportFd);
    ManualClock clock;
    auto pZai = std::make_unique<CZaiInt>(&host, clock.Make());
    if (!pZai->OpenInterview(control, QStringLiteral(".MUR"), data, bResume) || !pZai->CreateScreen())
        ::_exit(2);
    const UINT k = host.nInterview;
    for (int n = 0; n < KillItems::kCount; ++n) {
        host.pScreen->steps.push_back([reportFd, k](const Shown& s, CVekValue* p) {
            WriteLine(reportFd, "s " + std::to_string(k) + " " + std::to_string(s.nIndex) + "\n");
            if (s.nKind != ZIC_KIND_QUESTION)
                return int(ZAI_RECORDED_NEXT);
            return AnswerNumber(KillAnswer(k, static_cast<int>(s.nIndex)))(s, p);
        });
    }
    pZai->ProcessItems();
    CArnDoc* pDoc = pZai->GetArnDoc();
    if (pZai->GetEndCode() != ZAI_END_COMPLETED || !pDoc)
        ::_exit(2);
    pZai->GetDict().EndInterview(1700000000 + k, pZai->GetStatus(), pZai->GetFurthest());
    if (!pDoc->WriteInterview() || !pDoc->OnSaveDocument(pDoc->GetPathName()))
        ::_exit(2);
    WriteLine(reportFd, "d " + std::to_string(k) + "\n");
    pZai.reset();
    ::_exit(0);
}

struct Zygote
{
    pid_t pid = -1;
    int cmdFd = -1;
};

// The values of interview k that must be stored once screen nReached has been
// shown; every value of a finished interview when nReached is past the last item.
std::vector<std::pair<int, LONG>> ExpectedValues(const KillItems& v, UINT k, int nReached)
{
    std::vector<std::pair<int, LONG>> out;
    if (nReached > KillItems::kFirst)
        out.push_back({ v.first, KillAnswer(k, KillItems::kFirst) });
    if (nReached > KillItems::kSecond)
        out.push_back({ v.second, KillAnswer(k, KillItems::kSecond) });
    if (nReached > KillItems::kThird) {
        // Saved with the third answer: the automatic value computed before it.
        out.push_back({ v.third, KillAnswer(k, KillItems::kThird) });
        out.push_back({ v.autoFirst, KillAnswer(k, KillItems::kFirst) });
    }
    if (nReached >= KillItems::kCount) {
        out.push_back({ v.last, KillAnswer(k, KillItems::kLast) });
        out.push_back({ v.autoLast, KillAnswer(k, KillItems::kLast) });
    }
    return out;
}

void ExpectInterview(CVekIntData& data, const KillItems& v, UINT k, int nReached)
{
    for (const auto& [nVar, lData] : ExpectedValues(v, k, nReached)) {
        const CVekValue* pValue = data.GetVarData(static_cast<UINT>(nVar));
        ASSERT_NE(pValue, nullptr) << "interview " << k << " variable " << nVar;
        EXPECT_TRUE(pValue->IsValueSet()) << "interview " << k << " variable " << nVar;
        EXPECT_EQ(pValue->m_lData, lData) << "interview " << k << " variable " << nVar;
    }
    if (nReached > KillItems::kThird) {
        // The skip value, set by the jump before the third answer.
        const CVekValue* pSkipped = data.GetVarData(static_cast<UINT>(v.skipped));
        ASSERT_NE(pSkipped, nullptr) << "interview " << k;
        EXPECT_TRUE(pSkipped->IsSkipped()) << "interview " << k;
    }
}

} // namespace

TEST(ZaiWhole, InterviewsKilledAtRandomMomentsKeepEverySavedValue)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    QTemporaryDir dir;
    ControlBuilder b;
    const KillItems v = BuildKillQuestionnaire(b);
    const QString control = b.Write(dir.path());
    const QString data = dir.filePath(QStringLiteral("KILLED"));
    const QString path = data + QStringLiteral(".ARN");
    const QString copyBase = dir.filePath(QStringLiteral("CHECKED"));
    const QString copyPath = copyBase + QStringLiteral(".ARN");
    CZicDoc controlDoc;
    ASSERT_TRUE(controlDoc.OnOpenDocument(control + QStringLiteral(".MUR"), true));
    CVekVersDict& dict = controlDoc.GetDict();
    CArnDoc checker; // one document for every check: each open starts it afresh

    // Two zygotes: one opens new interviews, one resumes the pending interview.
    int reportFds[2];
    ASSERT_EQ(::pipe(reportFds), 0);
    Zygote zygotes[2];
    for (int z = 0; z < 2; ++z) {
        int cmdFds[2];
        ASSERT_EQ(::pipe(cmdFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Only the parent may hold a zygote's command pipe open: closing it is
            // what ends the zygote.
            ::close(cmdFds[1]);
            for (int other = 0; other < z; ++other)
                ::close(zygotes[other].cmdFd);
            ::close(reportFds[0]);
            RunZygote(control, data, z == 1, cmdFds[0], reportFds[1]);
        }
        ::close(cmdFds[0]);
        zygotes[z] = { pid, cmdFds[1] };
    }
    ::close(reportFds[1]);
    const auto stopZygotes = qScopeGuard([&] {
        for (Zygote& z : zygotes) {
            ::close(z.cmdFd);
            // After a failure a zygote may still wait for a writer that hangs.
            if (HasFailure())
                ::kill(z.pid, SIGKILL);
        }
        for (Zygote& z : zygotes) {
            int status = 0;
            ::waitpid(z.pid, &status, 0);
        }
        ::close(reportFds[0]);
    });
    QByteArray buffer;

    UINT nSaved = 0; // interviews whose save returned
    std::vector<int> reached(1, -1); // per interview, the furthest screen reported
    bool bPending = false;
    const auto runWriter = [&](qint64 nKillAfterUs, qint64* pElapsedUs) -> int {
        const Zygote& z = zygotes[bPending ? 1 : 0];
        WriteLine(z.cmdFd, "g " + std::to_string(nSaved) + "\n");
        const std::optional<QByteArray> opened = ReadLine(reportFds[0], buffer);
        if (!opened || !opened->startsWith("o "))
            return -1;
        QElapsedTimer timer;
        timer.start();
        if (nKillAfterUs >= 0) {
            ::usleep(static_cast<useconds_t>(nKillAfterUs));
            ::kill(static_cast<pid_t>(opened->mid(2).toInt()), SIGKILL);
        }
        for (;;) {
            const std::optional<QByteArray> line = ReadLine(reportFds[0], buffer);
            if (!line)
                return -1;
            const QList<QByteArray> parts = line->split(' ');
            if (parts.size() == 2 && parts[0] == "x")
                return parts[1].toInt();
            if (parts.size() == 2 && parts[0] == "d") {
                if (pElapsedUs)
                    *pElapsedUs = timer.nsecsElapsed() / 1000;
                nSaved = parts[1].toUInt() + 1;
                reached.resize(nSaved + 1, -1);
            } else if (parts.size() == 3 && parts[0] == "s" && parts[1].toUInt() == nSaved) {
                reached[nSaved] = std::max(reached[nSaved], parts[2].toInt());
            }
        }
    };

    // One writer runs to its end to learn how long a writer takes to save its
    // interview; the kills then fall anywhere within that time and a little after.
    // A resumed writer reads the crash tail first and takes longer, so the first
    // one runs to its end as well and its time is learned apart.
    qint64 nRunUs[2] = { 0, 0 }; // a new interview, a resumed one
    const auto learn = [](qint64 nUs) { return std::max<qint64>(nUs + nUs / 4, 1000); };
    ASSERT_EQ(runWriter(-1, &nRunUs[0]), 0);
    ASSERT_EQ(nSaved, 1u);
    nRunUs[0] = learn(nRunUs[0]);

    QRandomGenerator random(20261213);
    int nPendingChecked = 0;
    int nResumedSaved = 0;
    for (int round = 0; round < kKillRounds; ++round) {
        const bool bResumed = bPending;
        const UINT nSavedBefore = nSaved;
        int code = 0;
        if (bResumed && nRunUs[1] == 0) {
            code = runWriter(-1, &nRunUs[1]);
            ASSERT_EQ(code, 0) << "the first resumed writer failed";
            ASSERT_GT(nSaved, nSavedBefore) << "the first resumed interview was not saved";
            nRunUs[1] = learn(nRunUs[1]);
        } else {
            code = runWriter(
                static_cast<qint64>(random.bounded(static_cast<quint64>(nRunUs[bResumed ? 1 : 0]))), nullptr);
        }
        ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << "writer ended with " << code;
        SCOPED_TRACE(testing::Message()
            << "round " << round << (bResumed ? " (resumed)" : "") << ": " << nSaved << " saved, screen "
            << reached[nSaved] << " of the next reached");

        // Opened as the interview program opens it (from a copy, so that the check
        // leaves the writers' file as the kill left it).
        QFile::remove(copyPath);
        ASSERT_TRUE(QFile::copy(path, copyPath));
        CVekIntData resumed;
        const auto closeChecker = qScopeGuard([&] {
            checker.CloseFile();
            dict.SetValues(nullptr);
        });
        prompt.Reset();
        ASSERT_TRUE(checker.OpenDataFile(copyBase, false))
            << prompt.Texts().join(QLatin1Char('|')).toStdString();

        // Every interview reported saved is there with all its values; one killed
        // after its save returned may be there as well.
        const UINT nCount = checker.GetIntCount();
        ASSERT_GE(nCount, nSaved);
        ASSERT_LE(nCount, nSaved + 1);
        if (nCount > nSaved) {
            nSaved = nCount;
            reached.resize(nSaved + 1, -1);
        }
        for (UINT n = 0; n < nCount; ++n) {
            CVekIntData* pData = checker.GetInterview(n);
            ASSERT_NE(pData, nullptr) << "interview " << n;
            ExpectInterview(*pData, v, n, KillItems::kCount);
        }
        if (bResumed && nSaved > nSavedBefore)
            ++nResumedSaved;

        // The interview after them is pending once an answer of it was saved, and
        // resumes with every value set before that answer: the answers, the skip
        // value and the automatic value.
        bPending = checker.IsRecovered();
        if (!bPending) {
            ASSERT_LE(reached[nSaved], static_cast<int>(KillItems::kFirst)) << "a saved answer was lost";
            reached[nSaved] = -1;
        } else {
            ++nPendingChecked;
            prompt.Reset();
            ASSERT_TRUE(checker.PrepareInterview(control, true, false, &dict, &resumed))
                << prompt.Texts().join(QLatin1Char('|')).toStdString();
            ExpectInterview(resumed, v, nSaved, reached[nSaved]);
        }
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
    }
    // The kills fell within interviews, and resumed interviews were finished.
    EXPECT_GT(nPendingChecked, 0);
    EXPECT_GT(nResumedSaved, 0);
    RecordProperty("saved", static_cast<int>(nSaved));
    RecordProperty("pending", nPendingChecked);
    RecordProperty("resumed_saved", nResumedSaved);
}

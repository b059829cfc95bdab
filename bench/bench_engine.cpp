// Time per item of the interview loop: questionnaires of 500 to 2,000 items with skips, automatic values,
// edit checks and information screens, answered by the scripted screen, every answer saved to the data file.
#include "interview/engine/ZaiInt.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// One block of eight items; the skip's condition is true, so one question in
// each block is passed over.
constexpr int kBlock = 8;

// Builds the condition "variable nVar equals wValue": the operator token comes before its two
// operands, and the variable is entered both by the name V<nVar> and by its element number.
CExpr Equals(UINT nVar, WORD wValue)
{
    CExpr expr;
    expr.m_VarNames.append(QStringLiteral("V%1").arg(nVar));
    expr.m_ElemNums.append(nVar);
    expr.m_Tokens = { MakeToken(TT_RELOP, REL_EQ), MakeToken(TT_VAR, 0), MakeToken(TT_CONST, wValue) };
    return expr;
}

// A constant expression, 2 plus 3, that names no variables; the automatic value is computed from
// it.
CExpr Sum()
{
    CExpr expr;
    expr.m_Tokens = { MakeToken(TT_NUMOP, NOP_ADD), MakeToken(TT_CONST, 2), MakeToken(TT_CONST, 3) };
    return expr;
}

// The control file of nItems items, written once per size.
struct Questionnaire
{
    QString strControl;
    int nScreens = 0;
};

QTemporaryDir& Folder()
{
    static QTemporaryDir dir(platform::PrivateTempDir() + QStringLiteral("/bench_engine_XXXXXX"));
    return dir;
}

// Each size is built and written only once; later calls get the same entry, since references into
// a std::map stay valid.
const Questionnaire& ControlFile(int nItems)
{
    static std::map<int, Questionnaire> made;
    auto it = made.find(nItems);
    if (it != made.end())
        return it->second;
    zaitest::ControlBuilder b;
    Questionnaire q;
    // Only whole blocks are written. For example, 500 would give 62 blocks, that is 496 items, and
    // the 4 left over would be dropped, so the benchmark asks for 496 directly.
    for (int i = 0; i + kBlock <= nItems; i += kBlock) {
        const QString n = QString::number(i);
        const int a = b.AddNumber(QStringLiteral("A") + n);
        const int c = b.AddNumber(QStringLiteral("C") + n);
        const int s = b.AddNumber(QStringLiteral("S") + n);
        const int v = b.AddNumber(QStringLiteral("V") + n);
        const int d = b.AddNumber(QStringLiteral("D") + n);
        b.AddQuestion(a);
        b.AddQuestion(c);
        // The scripted answer to C is 1, so the condition holds and S is passed over.
        b.AddSkip(2, Equals(static_cast<UINT>(c), 1));
        b.AddQuestion(s); // skipped
        b.AddAuto(v, 7, Sum());
        b.AddQuestion(d);
        auto edit = std::make_unique<CZicEditItems>();
        edit->m_nTarget = 1;
        edit->m_Expr = Equals(static_cast<UINT>(d), 9); // false
        b.AddEdit(std::move(edit));
        b.AddInfo(QStringLiteral("Block ") + n);
        // Four screens per block wait for an answer: A, C, D and the information screen. S is
        // skipped, and the automatic value and the edit show no screen.
        q.nScreens += 4;
    }
    q.strControl = b.Write(Folder().path(), QStringLiteral("BENCH%1").arg(nItems));
    return made.emplace(nItems, q).first->second;
}

void BM_InterviewLoop(benchmark::State& state)
{
    const int nItems = static_cast<int>(state.range(0));
    const Questionnaire& q = ControlFile(nItems);
    // Gives each iteration a data file of its own name.
    int nRun = 0;
    for (auto _ : state) {
        // Filling in the script and opening the interview are left out of the timing, so only
        // ProcessItems is measured.
        state.PauseTiming();
        zaitest::ScriptedHost host;
        // One answer of 1 per screen, which makes C equal 1 and D differ from 9.
        for (int i = 0; i < q.nScreens; ++i)
            host.pScreen->steps.push_back(zaitest::AnswerNumber(1));
        const QString strData
            = QDir(Folder().path()).filePath(QStringLiteral("DATA%1_%2").arg(nItems).arg(nRun++));
        auto pZai = std::make_unique<CZaiInt>(&host);
        if (!pZai->OpenInterview(q.strControl, QStringLiteral(".MUR"), strData, false)
            || !pZai->CreateScreen()) {
            state.SkipWithError("the interview did not open");
            break;
        }
        state.ResumeTiming();
        pZai->ProcessItems();
        state.PauseTiming();
        if (pZai->GetEndCode() != ZAI_END_COMPLETED)
            state.SkipWithError("the interview did not complete");
        // The engine is destroyed before its answer and log files are removed, with the timing
        // still paused.
        pZai.reset();
        QFile::remove(strData + QStringLiteral(".ARN"));
        QFile::remove(strData + QStringLiteral(".LOG"));
        state.ResumeTiming();
    }
    // Reports items per second, so runs of different sizes can be compared per item.
    state.SetItemsProcessed(state.iterations() * nItems);
    state.counters["screens"] = q.nScreens;
}
BENCHMARK(BM_InterviewLoop)->Arg(496)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The interview writes its window position to the profile: keep it out of the user's.
    QTemporaryDir profile;
    platform::Profile::SetRoot(profile.path());
    platform::LogPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    benchmark::Initialize(&argc, argv);
    // Stops with 1 before running anything if an argument was not recognized.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

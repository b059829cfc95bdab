// The designer's products on a specification of mixed elements (200, 2,000 and 10,000 elements; the
// generator of the output goldens): validation, the interview build, and the RTF (measured with the real
// fonts) and comma-separated codebooks; and the value-label file alone on as many variables. The time per
// element must not grow with the element count.
#include "common/LabelHandler.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/BuildAI.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/MixedSpec.h"
#include "designer/model/BuildItems.h"
#include "designer/products/Codebook.h"
#include "designer/products/CodebookCsv.h"
#include "designer/products/ui/FontMetricsTwipsMeasurer.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr DWORD kGerman = 0x0407;

struct Spec
{
    explicit Spec(UINT nElements)
        : file(QStringLiteral("BENCH.VEK"), { buildtest::kEnglish, buildtest::kFrench, kGerman })
    {
        buildtest::MakeMixedSpec(file, nElements);
        file.Save();
        CVekValidator validator(file.Doc());
        validator.Validate(0, BUILD_MODE_CAPI, false);
    }
    buildtest::SpecFile file;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
};

Spec& Shared(UINT nElements)
{
    static std::map<UINT, std::unique_ptr<Spec>> specs;
    std::unique_ptr<Spec>& p = specs[nElements];
    if (!p)
        p = std::make_unique<Spec>(nElements);
    return *p;
}

void Rate(benchmark::State& state)
{
    state.counters["elements/s"]
        = benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
}

void BM_Validate(benchmark::State& state)
{
    Spec& s = Shared(static_cast<UINT>(state.range(0)));
    for (auto _ : state) {
        CVekValidator validator(s.file.Doc());
        if (!validator.Validate(0, BUILD_MODE_CAPI, false)) {
            const std::string str = validator.GetErrorList().GetCount() > 0
                ? validator.GetErrorList().Message(0).toStdString()
                : std::string("validation stopped");
            state.SkipWithError(str.c_str());
        }
    }
    Rate(state);
}

void BM_BuildAI(benchmark::State& state)
{
    Spec& s = Shared(static_cast<UINT>(state.range(0)));
    buildtest::TestBuildHost host;
    const QString strPath = s.file.FilePath(QStringLiteral("BENCH.MUR"));
    for (auto _ : state) {
        auto* pOpts = dynamic_cast<CBuildAIItems*>(s.file.Doc().ReadBuildOptions(BUILD_MODE_CAPI));
        s.file.Doc().SetFontsAndFolders(pOpts, s.file.Doc().GetLCID());
        pOpts->m_arrLCIDs.Select(s.file.Doc().GetLCID());
        CBuildAI build(s.file.Doc(), host);
        if (!build.BuildFile(strPath, BUILD_MODE_CAPI, *pOpts))
            state.SkipWithError("the build failed");
        s.file.Doc().FreeBuildOptions(pOpts);
        s.file.Doc().FreeTrans();
    }
    Rate(state);
}

void BM_CodebookRtf(benchmark::State& state)
{
    Spec& s = Shared(static_cast<UINT>(state.range(0)));
    const CFontMetricsTwipsMeasurer measurer;
    const QString strPath = s.file.FilePath(QStringLiteral("BENCH.RTF"));
    for (auto _ : state) {
        CCodebookBuilder builder(s.file.Doc(), buildtest::kEnglish, {}, measurer);
        if (!builder.BuildCBRichText(strPath))
            state.SkipWithError("the codebook failed");
    }
    Rate(state);
}

void BM_CodebookCsv(benchmark::State& state)
{
    Spec& s = Shared(static_cast<UINT>(state.range(0)));
    const QString strPath = s.file.FilePath(QStringLiteral("BENCH.CSV"));
    for (auto _ : state) {
        CCodebookCsvBuilder builder(s.file.Doc(), buildtest::kEnglish, {}, true);
        if (!builder.BuildCBCommaDelimited(strPath))
            state.SkipWithError("the codebook failed");
    }
    Rate(state);
}

// The value-label file alone on a dictionary of as many variables, SAS names asked for: Q1, Q2, ... (a
// final digit is rewritten to a letter, and every rewrite is checked against the variables and the lists
// named so far), five labels each of the variable's own (lists of one size that all differ), every fourth
// variable a shared yes/no list.
void BM_ValueLabels(benchmark::State& state)
{
    const UINT nVars = static_cast<UINT>(state.range(0));
    CVekVersDict dict;
    for (UINT i = 0; i < nVars; ++i) {
        CVekVar* p = dict.AddVar();
        p->m_strName = QStringLiteral("Q%1").arg(i + 1);
        p->m_dwFlags = VARFLAG_NUMERIC;
        p->m_nAutoKind = 9;
        if (i % 4 == 3) {
            p->m_Codes = { 1, 2 };
            p->m_Labels = { QStringLiteral("Yes"), QStringLiteral("No") };
            continue;
        }
        for (UINT k = 1; k <= 5; ++k) {
            p->m_Codes.push_back(k);
            p->m_Labels.push_back(QStringLiteral("Q%1 answer %2").arg(i + 1).arg(k));
        }
    }
    static QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("BENCH_Values.CSV"));
    for (auto _ : state) {
        CLabelHandlerForCSV labels(0, true);
        labels.SetSkipLabel(QStringLiteral("Skipped"));
        bool bOk = labels.Open(strPath) && labels.WriteHeader();
        for (UINT i = 0; i < nVars; ++i)
            labels.AddCodeValues(dict.GetVarInfo(i), false, 0);
        bOk = bOk && labels.WriteLabels() && labels.Close();
        if (!bOk)
            state.SkipWithError("the value labels failed");
    }
    Rate(state);
}

#define VEK_DESIGNER_SIZES ->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Validate) VEK_DESIGNER_SIZES;
BENCHMARK(BM_BuildAI) VEK_DESIGNER_SIZES;
BENCHMARK(BM_CodebookRtf) VEK_DESIGNER_SIZES;
BENCHMARK(BM_CodebookCsv) VEK_DESIGNER_SIZES;
BENCHMARK(BM_ValueLabels) VEK_DESIGNER_SIZES;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

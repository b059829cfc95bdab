// The warehouse manager opening a warehouse of 100,000 interviews of 50 variables: the document alone,
// the document with its interview list shown in the program's window, and the document with every value
// of every interview looked up as an export reads them; next to reading the file once, the floor. Each
// benchmark reports the peak resident memory of its iterations.
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/IntListModel.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr UINT kVars = 50;
constexpr UINT kNumberVars = 30;
constexpr UINT kDateVars = 10;

UINT InterviewCount()
{
    const QByteArray env = qgetenv("VEK_BENCH_INTERVIEWS");
    return env.isEmpty() ? 100000u : static_cast<UINT>(std::strtoul(env.constData(), nullptr, 10));
}

// The warehouse of the export benchmarks (30 numbers, 10 dates, 10 short texts), written
// straight to its file, so that making it holds no copy of it in memory. VEK_BENCH_WAREHOUSE
// names one made before instead (bench_wh_export_process make), of VEK_BENCH_INTERVIEWS
// interviews: a file written in one piece sits in the page cache in larger pieces than one
// written block by block, and reads back faster.
QString WarehouseFile()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    if (const QString strGiven = qEnvironmentVariable("VEK_BENCH_WAREHOUSE"); !strGiven.isEmpty())
        return path = strGiven;
    const QString strPath = dir.filePath(QStringLiteral("STUDY.HOB"));
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
    doc.SetFormat(INTDOC_FORMAT_CURRENT);
    doc.SetIdentity(intdoctest::kIdentity);
    if (!doc.OnOpenDocument(strPath))
        return {};
    auto pDict = intdoctest::MakeVersion(1111, kVars);
    for (UINT v = 0; v < kVars; ++v) {
        CVekVar* pVar = pDict->GetVarInfo(v);
        pVar->m_iType = v < kNumberVars ? VARTYPE_NUMERIC : v < kNumberVars + kDateVars ? VARTYPE_DATE : 0;
        pVar->m_dwFlags = v < kNumberVars + kDateVars ? VARFLAG_NUMERIC : VARFLAG_TEXT;
    }
    const UINT n = InterviewCount();
    for (UINT k = 0; k < n; ++k) {
        CVekIntData data;
        pDict->BeginInterview(1700000000 + k, &data, doc.GetFile());
        doc.SetCurrent(pDict.get(), &data);
        if (!doc.WriteIntHeader())
            return {};
        for (UINT v = 0; v < kVars; ++v) {
            CVekValue& value = *data.GetVarData(v);
            const LONG l
                = v < kNumberVars ? static_cast<LONG>(k % 1000 + v) : static_cast<LONG>(40000 + k % 3000);
            value.SetRange(l, l, v < kNumberVars && v % 4 == 0 ? 2 : 1);
            value.m_lData = l;
            value.m_wFlags = VAL_SET;
            if (v >= kNumberVars + kDateVars)
                value.m_strDisp = QStringLiteral("answer %1, part %2").arg(k).arg(v);
        }
        pDict->EndInterview(1700000100 + k, 2, static_cast<int>(kVars));
        if (!doc.WriteInterview())
            return {};
        doc.SetCurrent(nullptr, nullptr);
        pDict->SetValues(nullptr);
    }
    if (!doc.OnSaveDocument(QString()))
        return {};
    doc.DeleteContents();
    path = strPath;
    return path;
}

// The kernel's count of this process's peak resident memory starts again from what
// it holds now (Linux: writing 5 to clear_refs).
void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// VmHWM or VmRSS of this process, in MiB.
double RssMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
    }
    return 0;
}

// Peak memory of the iterations: "rss_before" what the process held before the first,
// "peak_rss" the highest it held during any (both MiB).
class PeakRss
{
public:
    void Start()
    {
        ResetPeakRss();
        if (m_before == 0)
            m_before = RssMiB("VmRSS");
    }
    void Stop() { m_peak = std::max(m_peak, RssMiB("VmHWM")); }
    void Report(benchmark::State& state) const
    {
        state.counters["rss_before_MiB"] = m_before;
        state.counters["peak_rss_MiB"] = m_peak;
    }

private:
    double m_before = 0;
    double m_peak = 0;
};

void BM_ReadFileOnce(benchmark::State& state)
{
    const QString path = WarehouseFile();
    if (path.isEmpty()) {
        state.SkipWithError("no warehouse file");
        return;
    }
    std::vector<char> buffer(1 << 20);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("no read");
            return;
        }
        qint64 got = 0;
        while ((got = f.read(buffer.data(), static_cast<qint64>(buffer.size()))) > 0)
            bytes += got;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
}

void BM_OpenDocumentAlone(benchmark::State& state)
{
    const QString path = WarehouseFile();
    if (path.isEmpty()) {
        state.SkipWithError("no warehouse file");
        return;
    }
    PeakRss rss;
    for (auto _ : state) {
        state.PauseTiming();
        rss.Start();
        state.ResumeTiming();
        {
            CLocalWhDoc doc;
            if (!doc.OnOpenDocument(path) || doc.GetIntCount() != InterviewCount()) {
                state.SkipWithError("open failed");
                return;
            }
            benchmark::DoNotOptimize(doc.GetIntCount());
            rss.Stop();
        }
    }
    rss.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * InterviewCount());
}

// Opening, then every value of every interview looked up as an export reads them: the
// interview's record, each value by its slot, and the values let go again once read.
// With the argument 1 the record is let go as well (UnloadInterview); with 0 it stays,
// as the export drivers leave them.
void BM_OpenAndReadEveryValue(benchmark::State& state)
{
    const bool bUnload = state.range(0) != 0;
    const QString path = WarehouseFile();
    if (path.isEmpty()) {
        state.SkipWithError("no warehouse file");
        return;
    }
    PeakRss rss;
    std::int64_t nSum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rss.Start();
        state.ResumeTiming();
        CLocalWhDoc doc;
        if (!doc.OnOpenDocument(path) || doc.GetIntCount() != InterviewCount()) {
            state.SkipWithError("open failed");
            return;
        }
        for (UINT i = 0; i < doc.GetIntCount(); ++i) {
            CVekIntData* pData = doc.GetInterview(i);
            if (!pData || pData->GetSize() != kVars) {
                state.SkipWithError("interview does not read");
                return;
            }
            for (UINT v = 0; v < kVars; ++v) {
                const CVekValue* pValue = pData->GetVarData(v);
                if (!pValue) {
                    state.SkipWithError("value does not read");
                    return;
                }
                nSum += pValue->m_lData + pValue->m_strDisp.size();
            }
            for (UINT v = 0; v < kVars; ++v)
                pData->Release(static_cast<int>(v));
            if (bUnload)
                doc.UnloadInterview(i);
        }
        rss.Stop();
    }
    benchmark::DoNotOptimize(nSum);
    rss.Report(state);
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * InterviewCount() * kVars, benchmark::Counter::kIsRate);
}

// The program without its questions: a file of an earlier format is opened as it is.
class BenchApp : public CHUXApp
{
public:
    Upgrade AskFormatUpgrade(const QString&, bool) override { return Upgrade::Continue; }
};

void BM_OpenAndShowList(benchmark::State& state)
{
    const QString path = WarehouseFile();
    if (path.isEmpty()) {
        state.SkipWithError("no warehouse file");
        return;
    }
    BenchApp app;
    app.InitInstance({}, false);
    app.GetMainFrame()->resize(1000, 700);
    app.GetMainFrame()->show();
    PeakRss rss;
    for (auto _ : state) {
        state.PauseTiming();
        rss.Start();
        state.ResumeTiming();
        CDocFrame* pFrame = app.OpenWarehouseDoc(path);
        if (!pFrame) {
            state.SkipWithError("open failed");
            return;
        }
        pFrame->showMaximized();
        // Painted: the visible rows were formatted.
        QApplication::processEvents();
        pFrame->GetView()->viewport()->repaint();
        benchmark::DoNotOptimize(pFrame->GetView()->GetModel()->RowsRead());
        state.PauseTiming();
        rss.Stop();
        app.OnCloseWarehouse();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    rss.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * InterviewCount());
}

BENCHMARK(BM_ReadFileOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
// The open checks the trailers on several threads: its CPU time is the whole process's.
BENCHMARK(BM_OpenDocumentAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OpenAndReadEveryValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAndShowList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir profile;
    platform::Profile::SetRoot(profile.path());
    platform::LogPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

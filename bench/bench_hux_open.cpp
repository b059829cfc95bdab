// The warehouse manager opening a warehouse of 100,000 interviews: the document alone, and the document
// with its interview list shown in the program's window. The list formats only the rows it shows, so the
// two times must stay close.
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

namespace {

UINT InterviewCount()
{
    const QByteArray env = qgetenv("VEK_BENCH_INTERVIEWS");
    return env.isEmpty() ? 100000u : static_cast<UINT>(std::strtoul(env.constData(), nullptr, 10));
}

// A warehouse file of nInterviews interviews of one version of ten variables.
QString WarehouseFile()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
    doc.SetFormat(INTDOC_FORMAT_CURRENT);
    doc.SetIdentity(intdoctest::kIdentity);
    if (!intdoctest::OpenMem(doc, QByteArray()))
        return {};
    auto pDict = intdoctest::MakeVersion(1111, 10);
    const UINT n = InterviewCount();
    for (UINT k = 0; k < n; ++k) {
        if (!intdoctest::WriteOne(doc, *pDict, k))
            return {};
    }
    if (!doc.OnSaveDocument(QString()))
        return {};
    QFile f(dir.filePath(QStringLiteral("STUDY.HOB")));
    const QByteArray bytes = intdoctest::FileBytes(doc);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    path = f.fileName();
    return path;
}

void BM_OpenDocumentAlone(benchmark::State& state)
{
    const QString path = WarehouseFile();
    if (path.isEmpty()) {
        state.SkipWithError("no warehouse file");
        return;
    }
    for (auto _ : state) {
        CLocalWhDoc doc;
        if (!doc.OnOpenDocument(path) || doc.GetIntCount() != InterviewCount()) {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(doc.GetIntCount());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * InterviewCount());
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
    for (auto _ : state) {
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
        app.OnCloseWarehouse();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * InterviewCount());
}

BENCHMARK(BM_OpenDocumentAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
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

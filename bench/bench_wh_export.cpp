// Throughput of the warehouse's text export: 100,000 interviews of 50 variables of the standard version
// written as text, next to a plain write of the same number of bytes.
#include "bench/WarehouseSample.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "warehouse/ExportData.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhExport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace whbench;

struct Sample
{
    QTemporaryDir dir;
    QString strWarehouse;
    QString strText;
    bool ok = false;

    Sample()
    {
        strWarehouse = dir.filePath(QStringLiteral("STUDY.HOB"));
        strText = dir.filePath(QStringLiteral("EXPORT.TXT"));
        ok = WriteSampleWarehouse(strWarehouse, { .bDateTexts = true });
    }
};

Sample& TheSample()
{
    static Sample sample;
    return sample;
}

// The export alone (the warehouse is open, as it is in the program): every
// interview bound and written as a line, the text fsynced and renamed into place.
void BM_WarehouseTextExport(benchmark::State& state)
{
    Sample& sample = TheSample();
    ExportEachIteration(state, sample.ok, sample.strWarehouse, EXPORT_TEXT, sample.strText);
}

// The same bytes in line-sized writes, fsynced and renamed into place as the export does.
void BM_PlainWrite(benchmark::State& state)
{
    Sample& sample = TheSample();
    if (!sample.ok) {
        state.SkipWithError("no sample");
        return;
    }
    if (!QFileInfo::exists(sample.strText)) {
        platform::LogPrompt quiet;
        platform::ScopedPrompt scope(&quiet);
        CLocalWhDoc doc;
        if (!doc.OnOpenDocument(sample.strWarehouse)
            || !CWhExport(doc).Export(EXPORT_TEXT, sample.strText, WH_SUBSET_ALL).bDone) {
            state.SkipWithError("the export to size the write failed");
            return;
        }
    }
    const std::int64_t nTotal = QFileInfo(sample.strText).size();
    const QByteArray line(static_cast<qsizetype>(nTotal / (InterviewCount() + 1)), 'x');
    const QString strOut = sample.dir.filePath(QStringLiteral("PLAIN.TXT"));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const QString strTemp = platform::CreateSiblingTemp(strOut);
        auto file = platform::DiskFile::Open(
            strTemp, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive);
        std::int64_t nLeft = nTotal;
        bool ok = file != nullptr;
        while (ok && nLeft > 0) {
            const std::int64_t n = std::min<std::int64_t>(nLeft, line.size());
            ok = file->Write(line.constData(), n);
            nLeft -= n;
        }
        ok = ok && file->Flush();
        file.reset();
        if (!ok || !platform::CommitReplace(strTemp, strOut)) {
            state.SkipWithError("plain write failed");
            return;
        }
        bytes += nTotal;
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_WarehouseTextExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

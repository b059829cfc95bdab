// Throughput of the SPSS and SQLite exports: 100,000 interviews of 50 variables of a warehouse's standard
// version written as an SPSS 17.0 system file, a relational database and a flat database (values per second);
// the databases also with the warehouse opened by each iteration, beside the I/O floor of each: the warehouse
// read once, the database's bytes written and fsynced. The CPU time of the opening ones is the whole
// process's: the writer inserts on a thread of its own.
#include "bench/WarehouseSample.h"
#include "platform/Prompt.h"
#include "warehouse/ExportData.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhExport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace whbench;

struct Sample
{
    QTemporaryDir dir;
    QString strWarehouse;
    bool ok = false;

    Sample()
    {
        strWarehouse = dir.filePath(QStringLiteral("STUDY.HOB"));
        ok = WriteSampleWarehouse(strWarehouse, { .bDateTexts = true });
    }
};

Sample& TheSample()
{
    static Sample sample;
    return sample;
}

// One export of the open warehouse per iteration, the file put in place each time.
void RunExport(benchmark::State& state, UINT nType, const char* name)
{
    Sample& sample = TheSample();
    ExportEachIteration(
        state, sample.ok, sample.strWarehouse, nType, sample.dir.filePath(QString::fromLatin1(name)));
}

// The whole export as a user runs it: the warehouse opened, then exported, each iteration.
void RunOpenAndExport(benchmark::State& state, UINT nType, const char* name)
{
    Sample& sample = TheSample();
    const QString strOut = sample.dir.filePath(QString::fromLatin1(name));
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    if (!sample.ok) {
        state.SkipWithError("the sample warehouse could not be written");
        return;
    }
    std::int64_t bytes = 0;
    for (auto _ : state) {
        CLocalWhDoc doc;
        if (!doc.OnOpenDocument(sample.strWarehouse)) {
            state.SkipWithError("the sample warehouse could not be opened");
            return;
        }
        const WhExportResult result = CWhExport(doc).Export(nType, strOut, WH_SUBSET_ALL);
        if (!result.bDone || result.nExported != InterviewCount()) {
            state.SkipWithError("export failed");
            return;
        }
        bytes += QFileInfo(strOut).size();
    }
    state.SetBytesProcessed(bytes);
    SetValueRate(state);
}

// The floor under an export: the warehouse read once and a file the size of the export's written and
// fsynced, in 1 MiB pieces.
void RunIoFloor(benchmark::State& state, const char* name)
{
    Sample& sample = TheSample();
    const qint64 nOut = QFileInfo(sample.dir.filePath(QString::fromLatin1(name))).size();
    if (!sample.ok || nOut <= 0) {
        state.SkipWithError("run the export first");
        return;
    }
    const QByteArray in = QFile::encodeName(sample.strWarehouse);
    const QByteArray out = QFile::encodeName(sample.dir.filePath(QStringLiteral("FLOOR.bin")));
    std::vector<char> buffer(1 << 20, 'x');
    for (auto _ : state) {
        const int fdIn = ::open(in.constData(), O_RDONLY | O_CLOEXEC);
        while (fdIn >= 0 && ::read(fdIn, buffer.data(), buffer.size()) > 0) { }
        if (fdIn >= 0)
            ::close(fdIn);
        const int fdOut = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool ok = fdOut >= 0;
        for (qint64 n = 0; ok && n < nOut; n += static_cast<qint64>(buffer.size()))
            ok = ::write(fdOut, buffer.data(),
                     static_cast<std::size_t>(std::min<qint64>(nOut - n, buffer.size())))
                > 0;
        ok = ok && ::fsync(fdOut) == 0;
        if (fdOut >= 0)
            ::close(fdOut);
        if (fdIn < 0 || !ok) {
            state.SkipWithError("the floor's file could not be read or written");
            return;
        }
    }
    ::unlink(out.constData());
    SetValueRate(state);
}

void BM_SpssExport(benchmark::State& state)
{
    RunExport(state, EXPORT_SPSS17, "EXPORT.sav");
}

void BM_SqliteRelationalExport(benchmark::State& state)
{
    RunExport(state, EXPORT_ACCESS_RELATIONAL, "RELATIONAL.sqlite");
}

void BM_SqliteFlatExport(benchmark::State& state)
{
    RunExport(state, EXPORT_ACCESS_FLAT, "FLAT.sqlite");
}

void BM_SqliteRelationalOpenAndExport(benchmark::State& state)
{
    RunOpenAndExport(state, EXPORT_ACCESS_RELATIONAL, "RELATIONAL.sqlite");
}

void BM_SqliteFlatOpenAndExport(benchmark::State& state)
{
    RunOpenAndExport(state, EXPORT_ACCESS_FLAT, "FLAT.sqlite");
}

void BM_SqliteRelationalIoFloor(benchmark::State& state)
{
    RunIoFloor(state, "RELATIONAL.sqlite");
}

void BM_SqliteFlatIoFloor(benchmark::State& state)
{
    RunIoFloor(state, "FLAT.sqlite");
}

BENCHMARK(BM_SpssExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteRelationalExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteFlatExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteRelationalOpenAndExport)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_SqliteFlatOpenAndExport)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_SqliteRelationalIoFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteFlatIoFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

// Throughput of the SPSS and SQLite exports: 100,000 interviews of 50 variables of a warehouse's standard
// version written as an SPSS 17.0 system file, a relational database and a flat database (values per second).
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

BENCHMARK(BM_SpssExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteRelationalExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteFlatExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

// Throughput of the warehouse's Stata export: 100,000 interviews of 50 variables of the standard version
// written as a Stata 10 dataset, in values per second (run_anchors.py sets pandas' DataFrame.to_stata beside
// it).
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
    QString strDta;
    bool ok = false;

    Sample()
    {
        strWarehouse = dir.filePath(QStringLiteral("STUDY.HOB"));
        strDta = dir.filePath(QStringLiteral("EXPORT.DTA"));
        ok = WriteSampleWarehouse(strWarehouse, { .nParseSetting = 24, .bDecimals = true });
    }
};

Sample& TheSample()
{
    static Sample sample;
    return sample;
}

// The export alone (the warehouse is open, as it is in the program): every
// interview bound and written as a record, the file flushed and renamed into place.
void BM_WarehouseStataExport(benchmark::State& state)
{
    Sample& sample = TheSample();
    ExportEachIteration(state, sample.ok, sample.strWarehouse, EXPORT_STATA, sample.strDta);
    state.counters["interviews"] = InterviewCount();
}

BENCHMARK(BM_WarehouseStataExport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

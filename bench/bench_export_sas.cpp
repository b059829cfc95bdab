// Throughput of the SAS transport export: 100,000 interviews of 50 variables in values per second, next to
// pandas writing a table of the same shape with DataFrame.to_stata.
#include "bench/WarehouseSample.h"
#include "platform/Prompt.h"
#include "warehouse/ExportData.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhExport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace whbench;

struct Sample
{
    QTemporaryDir dir;
    QString strWarehouse;
    QString strXpt;
    bool ok = false;

    Sample()
    {
        strWarehouse = dir.filePath(QStringLiteral("STUDY.HOB"));
        strXpt = dir.filePath(QStringLiteral("EXPORT.XPT"));
        ok = WriteSampleWarehouse(strWarehouse, { .bNamed = true, .nParseSetting = 24 });
    }
};

Sample& TheSample()
{
    static Sample sample;
    return sample;
}

// The export alone (the warehouse is open, as it is in the program): every
// interview bound and written as an observation, the file put in place.
void BM_SasTransportExport(benchmark::State& state)
{
    Sample& sample = TheSample();
    ExportEachIteration(state, sample.ok, sample.strWarehouse, EXPORT_SAS_XPORT, sample.strXpt);
}

// The anchor: pandas writing a table of the same shape (30 numbers, 10 dates,
// 10 short texts) with to_stata, timed inside Python so its start-up is left out.
void BM_PandasToStata(benchmark::State& state)
{
    Sample& sample = TheSample();
    const QString strOut = sample.dir.filePath(QStringLiteral("PANDAS.DTA"));
    const QString strScript = QStringLiteral(
        "import sys, time\n"
        "import numpy as np, pandas as pd\n"
        "n = int(sys.argv[2])\n"
        "k = np.arange(n)\n"
        "cols = {}\n"
        "for v in range(30):\n"
        "    cols[f'V{v}'] = ((k % 1000 + v) / (2 if v % 4 == 0 else 1)).astype('float64')\n"
        "for v in range(30, 40):\n"
        "    cols[f'V{v}'] = pd.Timestamp('1899-12-30') + pd.to_timedelta(40000 + k % 3000, unit='D')\n"
        "for v in range(40, 50):\n"
        "    cols[f'V{v}'] = [f'answer {i}, part {v}' for i in range(n)]\n"
        "df = pd.DataFrame(cols)\n"
        "start = time.perf_counter()\n"
        "df.to_stata(sys.argv[1], write_index=False, convert_dates={f'V{v}': 'td' for v in range(30, 40)})\n"
        "print(time.perf_counter() - start)\n");
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"), strScript, strOut, QString::number(InterviewCount()) });
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("pandas did not run");
            return;
        }
        state.SetIterationTime(p.readAllStandardOutput().trimmed().toDouble());
    }
    SetValueRate(state);
}

BENCHMARK(BM_SasTransportExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PandasToStata)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

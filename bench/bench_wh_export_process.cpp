// One warehouse export as a whole process: open the warehouse, export it in one format, put the file in
// place, and print the seconds and peak memory. run_anchors.py --whole-process times it beside readstat,
// pandas and the I/O floor.
//
//   bench_wh_export_process make <warehouse>           writes the sample warehouse (WarehouseSample.h)
//   bench_wh_export_process export <type> <warehouse> <out>
//
// <type> is the stored export type (1 SPSS 6.1, 3 SAS transport, 7 text, 8 SPSS 17.0, 9 Stata, ...).
// The export prints one line: "open <s> export <s> total <s> rss_kib <n> interviews <n>".
#include "bench/WarehouseSample.h"
#include "platform/Prompt.h"
#include "warehouse/ExportData.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhExport.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// The shape every format's whole-process figure is taken on: names of at most
// eight characters, texts of 24, decimals, and dates with their shown text.
const whbench::SampleShape kShape { .nParseSetting = 24, .bDecimals = true, .bDateTexts = true };

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Usage()
{
    std::fprintf(stderr,
        "usage: bench_wh_export_process make <warehouse>\n"
        "       bench_wh_export_process export <type> <warehouse> <out>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    if (args.size() == 3 && args[1] == QLatin1String("make"))
        return whbench::WriteSampleWarehouse(args[2], kShape) ? 0 : 1;
    if (args.size() != 5 || args[1] != QLatin1String("export"))
        return Usage();

    const auto start = std::chrono::steady_clock::now();
    CLocalWhDoc doc;
    if (!doc.OnOpenDocument(args[3])) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(args[3]));
        return 1;
    }
    const double dOpen = Since(start);
    const auto exportStart = std::chrono::steady_clock::now();
    CWhExport exporter(doc);
    // VEK_BENCH_READ_THREADS sets the reading threads (0 or unset: the export's own choice).
    exporter.SetReading(qEnvironmentVariableIntValue("VEK_BENCH_READ_THREADS"), 0);
    const WhExportResult result = exporter.Export(args[2].toUInt(), args[4], WH_SUBSET_ALL);
    const double dExport = Since(exportStart);
    if (!result.bDone) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(result.strReport));
        return 1;
    }
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("open %.3f export %.3f total %.3f rss_kib %ld interviews %u\n", dOpen, dExport, Since(start),
        usage.ru_maxrss, result.nExported);
    return 0;
}

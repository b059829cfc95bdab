// One warehouse export as a whole process: open the warehouse, export it in one format, put the file in
// place, and print the seconds and peak memory. run_anchors.py --whole-process times it beside readstat,
// pandas and the I/O floor.
//
//   bench_wh_export_process make <warehouse>           writes the sample warehouse (WarehouseSample.h)
//   bench_wh_export_process export <type> <warehouse> <out>
//   bench_wh_export_process xal <warehouse> <out>       the data-to-text utility's conversion of the same file
//
// <type> is the stored export type (1 SPSS 6.1, 3 SAS transport, 7 text, 8 SPSS 17.0, 9 Stata, ...).
// The export prints one line: "open <s> export <s> total <s> rss_kib <n> interviews <n> rchar <bytes>
// read_bytes <bytes> warehouse <bytes> read_per_size <ratio> open_read_per_size <ratio>
// export_read_per_size <ratio>" (the bytes read against the warehouse's size: the whole process, the
// open, and the export after it).
#include "bench/WarehouseSample.h"
#include "platform/Prompt.h"
#include "warehouse/ExportData.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhExport.h"
#include "xal/XalDoc.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

// The shape every format's whole-process figure is taken on: names of at most
// eight characters, texts of 24, decimals, and dates with their shown text.
const whbench::SampleShape kShape { .nParseSetting = 24, .bDecimals = true, .bDateTexts = true };

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class NoPasswords : public IXalPasswordProvider
{
public:
    bool GetReadPassword(UINT, const CVekVersDict&, QString&) override { return false; }
};

// Answers every question Yes (replace the earlier text file) and keeps nothing.
class QuietYes : public platform::Prompt
{
public:
    void Show(const QString&, platform::Icon) override { }
    platform::Button Ask(const QString&, platform::Buttons, platform::Icon) override
    {
        return platform::Button::Yes;
    }
};

// One field of /proc/self/io: rchar counts every byte the process's reads returned (the page cache's
// copies included), read_bytes what the reads made the kernel fetch from the disk.
long long ProcessIo(const char* pField)
{
    std::FILE* f = std::fopen("/proc/self/io", "r");
    if (!f)
        return -1;
    char name[64];
    long long n = 0;
    long long found = -1;
    while (std::fscanf(f, "%63[^:]: %lld\n", name, &n) == 2) {
        if (std::strcmp(name, pField) == 0)
            found = n;
    }
    std::fclose(f);
    return found;
}

// The line ends with the bytes the whole process read and the warehouse's size, so that a run shows
// whether the warehouse was read once.
void PrintTimes(double dOpen, double dExport, std::chrono::steady_clock::time_point start, UINT nExported,
    const QString& strWarehouse, long long nReadAtOpen)
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const long long nRead = ProcessIo("rchar");
    const long long nSize = QFileInfo(strWarehouse).size();
    const auto per = [nSize](long long n) { return nSize > 0 ? static_cast<double>(n) / static_cast<double>(nSize) : 0.0; };
    std::printf("open %.3f export %.3f total %.3f rss_kib %ld interviews %u rchar %lld read_bytes %lld "
                "warehouse %lld read_per_size %.3f open_read_per_size %.3f export_read_per_size %.3f\n",
        dOpen, dExport, Since(start), usage.ru_maxrss, nExported, nRead, ProcessIo("read_bytes"), nSize,
        per(nRead), per(nReadAtOpen), per(nRead - nReadAtOpen));
}

// xal's conversion: the file opened as the utility opens it, every interview as text.
int ConvertWithXal(const QString& strData, const QString& strOut)
{
    const auto start = std::chrono::steady_clock::now();
    QuietYes yes;
    platform::ScopedPrompt scope(&yes);
    CXalDoc doc;
    if (!doc.OnOpenDocument(strData)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(strData));
        return 1;
    }
    const double dOpen = Since(start);
    const long long nReadAtOpen = ProcessIo("rchar");
    const auto exportStart = std::chrono::steady_clock::now();
    // VEK_BENCH_READ_THREADS sets the conversion's threads (0 or unset: its own choice).
    doc.SetExportThreads(static_cast<UINT>(qEnvironmentVariableIntValue("VEK_BENCH_READ_THREADS")));
    NoPasswords none;
    if (!doc.ExportToText(strOut, none) || !doc.GetResult().bWritten) {
        std::fprintf(stderr, "conversion failed\n");
        return 1;
    }
    PrintTimes(dOpen, Since(exportStart), start, doc.GetResult().nCopied, strData, nReadAtOpen);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
        "usage: bench_wh_export_process make <warehouse>\n"
        "       bench_wh_export_process export <type> <warehouse> <out>\n"
        "       bench_wh_export_process xal <warehouse> <out>\n");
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
    if (args.size() == 4 && args[1] == QLatin1String("xal"))
        return ConvertWithXal(args[2], args[3]);
    if (args.size() != 5 || args[1] != QLatin1String("export"))
        return Usage();

    const auto start = std::chrono::steady_clock::now();
    CLocalWhDoc doc;
    if (!doc.OnOpenDocument(args[3])) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(args[3]));
        return 1;
    }
    const double dOpen = Since(start);
    const long long nReadAtOpen = ProcessIo("rchar");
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
    PrintTimes(dOpen, dExport, start, result.nExported, args[3], nReadAtOpen);
    return 0;
}

// One warehouse export as a whole process: open the warehouse, export it in one format, put the file in
// place, and print the seconds and peak memory. run_anchors.py --whole-process times it beside readstat,
// pandas and the I/O floor.
//
//   bench_wh_export_process make <warehouse>           writes the sample warehouse (WarehouseSample.h)
//   bench_wh_export_process export <type> <warehouse> <out>
//   bench_wh_export_process xal <warehouse> <out>       the data-to-text utility's conversion of the same file
//
// bench_wh_export_process floor <warehouse> <like> <out> [<piece>] is the I/O floor of an export: the
// warehouse read once in 1 MiB reads, then as many bytes as <like> holds written to <out> in writes of
// <piece> bytes (default 256 KiB) from one buffer, through the export's own file (temporary file,
// writeback, fsync, rename over the earlier file).
//
// <type> is the stored export type (1 SPSS 6.1, 3 SAS transport, 7 text, 8 SPSS 17.0, 9 Stata, ...).
// The export prints one line: "open <s> export <s> total <s> rss_kib <n> interviews <n> rchar <bytes>
// read_bytes <bytes> warehouse <bytes> read_per_size <ratio> open_read_per_size <ratio>
// export_read_per_size <ratio> open_cpu <user> <sys> export_cpu <user> <sys>" (the bytes read against
// the warehouse's size: the whole process, the open, and the export after it; then the processor seconds,
// in user space and in the kernel, of the open and of the export after it). The floor prints "read_cpu
// <user> <sys> write_cpu <user> <sys> writes <n> rss_kib <n>".
#include "bench/WarehouseSample.h"
#include "common/ExportFile.h"
#include "platform/Prompt.h"
#include "warehouse/ExportData.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhExport.h"
#include "xal/XalDoc.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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

// The process's processor seconds so far (every thread), in user space and in the kernel.
struct Cpu
{
    double dUser = 0;
    double dSys = 0;
    static Cpu Now()
    {
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto seconds
            = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
        return { seconds(usage.ru_utime), seconds(usage.ru_stime) };
    }
    Cpu operator-(const Cpu& other) const { return { dUser - other.dUser, dSys - other.dSys }; }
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
    const QString& strWarehouse, long long nReadAtOpen, const Cpu& atStart, const Cpu& atExport)
{
    const Cpu open = atExport - atStart;
    const Cpu exported = Cpu::Now() - atExport;
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const long long nRead = ProcessIo("rchar");
    const long long nSize = QFileInfo(strWarehouse).size();
    const auto per = [nSize](long long n) { return nSize > 0 ? static_cast<double>(n) / static_cast<double>(nSize) : 0.0; };
    std::printf("open %.3f export %.3f total %.3f rss_kib %ld interviews %u rchar %lld read_bytes %lld "
                "warehouse %lld read_per_size %.3f open_read_per_size %.3f export_read_per_size %.3f "
                "open_cpu %.3f %.3f export_cpu %.3f %.3f\n",
        dOpen, dExport, Since(start), usage.ru_maxrss, nExported, nRead, ProcessIo("read_bytes"), nSize,
        per(nRead), per(nReadAtOpen), per(nRead - nReadAtOpen), open.dUser, open.dSys, exported.dUser,
        exported.dSys);
}

// xal's conversion: the file opened as the utility opens it, every interview as text.
int ConvertWithXal(const QString& strData, const QString& strOut)
{
    const auto start = std::chrono::steady_clock::now();
    const Cpu atStart = Cpu::Now();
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
    const Cpu atExport = Cpu::Now();
    // VEK_BENCH_READ_THREADS sets the conversion's threads (0 or unset: its own choice).
    doc.SetExportThreads(static_cast<UINT>(qEnvironmentVariableIntValue("VEK_BENCH_READ_THREADS")));
    NoPasswords none;
    if (!doc.ExportToText(strOut, none) || !doc.GetResult().bWritten) {
        std::fprintf(stderr, "conversion failed\n");
        return 1;
    }
    PrintTimes(
        dOpen, Since(exportStart), start, doc.GetResult().nCopied, strData, nReadAtOpen, atStart, atExport);
    return 0;
}

// What any export of the warehouse to a file of that size cannot do without: the warehouse read once, and
// the output written in writes of one size from memory that stays in the cache, through the same file.
int Floor(const QString& strWarehouse, const QString& strLike, const QString& strOut, std::int64_t nPiece)
{
    const Cpu atStart = Cpu::Now();
    const int fd = ::open(QFile::encodeName(strWarehouse).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(strWarehouse));
        return 1;
    }
    std::vector<char> buffer(std::max<std::int64_t>(nPiece, 1 << 20), 'x');
    while (::read(fd, buffer.data(), 1 << 20) > 0) { }
    ::close(fd);
    const Cpu atWrite = Cpu::Now();
    CExportFile file;
    QString strWhy;
    if (!file.Create(strOut, &strWhy)) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(strOut), qPrintable(strWhy));
        return 1;
    }
    long long nWrites = 0;
    for (std::int64_t nLeft = QFileInfo(strLike).size(); nLeft > 0; nLeft -= nPiece, ++nWrites) {
        if (!file.Write(buffer.data(), std::min(nLeft, nPiece))) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(file.ErrorText()));
            return 1;
        }
    }
    if (!file.Commit(&strWhy)) {
        std::fprintf(stderr, "commit failed: %s\n", qPrintable(strWhy));
        return 1;
    }
    const Cpu read = atWrite - atStart;
    const Cpu written = Cpu::Now() - atWrite;
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("read_cpu %.3f %.3f write_cpu %.3f %.3f writes %lld rss_kib %ld\n", read.dUser, read.dSys,
        written.dUser, written.dSys, nWrites, usage.ru_maxrss);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
        "usage: bench_wh_export_process make <warehouse>\n"
        "       bench_wh_export_process export <type> <warehouse> <out>\n"
        "       bench_wh_export_process xal <warehouse> <out>\n"
        "       bench_wh_export_process floor <warehouse> <like> <out> [<piece>]\n");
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
    if ((args.size() == 5 || args.size() == 6) && args[1] == QLatin1String("floor")) {
        const std::int64_t nPiece = args.size() == 6 ? args[5].toLongLong() : CExportFile::kBufferSize;
        return nPiece > 0 ? Floor(args[2], args[3], args[4], nPiece) : Usage();
    }
    if (args.size() != 5 || args[1] != QLatin1String("export"))
        return Usage();

    const auto start = std::chrono::steady_clock::now();
    const Cpu atStart = Cpu::Now();
    CLocalWhDoc doc;
    if (!doc.OnOpenDocument(args[3])) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(args[3]));
        return 1;
    }
    const double dOpen = Since(start);
    const long long nReadAtOpen = ProcessIo("rchar");
    const auto exportStart = std::chrono::steady_clock::now();
    const Cpu atExport = Cpu::Now();
    CWhExport exporter(doc);
    // VEK_BENCH_READ_THREADS sets the reading threads (0 or unset: the export's own choice).
    exporter.SetReading(qEnvironmentVariableIntValue("VEK_BENCH_READ_THREADS"),
        static_cast<UINT>(qEnvironmentVariableIntValue("VEK_BENCH_READ_CHUNK")));
    const WhExportResult result = exporter.Export(args[2].toUInt(), args[4], WH_SUBSET_ALL);
    const double dExport = Since(exportStart);
    if (!result.bDone) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(result.strReport));
        return 1;
    }
    PrintTimes(dOpen, dExport, start, result.nExported, args[3], nReadAtOpen, atStart, atExport);
    return 0;
}

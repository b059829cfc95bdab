// Throughput of the data-to-text export: 100,000 interviews of 50 variables written as text, next to a plain
// write of the same number of bytes.
#include "platform/File.h"
#include "platform/Prompt.h"
#include "xal/XalDoc.h"
#include "xal/tests/XalTestData.h"

#include <QByteArray>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// 100,000 interviews, or VEK_BENCH_INTERVIEWS of them (peak memory at 500,000 is
// taken with /usr/bin/time -v on such a run).
const UINT kInterviews = [] {
    bool ok = false;
    const UINT n = qEnvironmentVariable("VEK_BENCH_INTERVIEWS").toUInt(&ok);
    return ok && n > 0 ? n : 100000u;
}();
constexpr UINT kVars = 50;
constexpr UINT kNumberVars = 30; // numbers, every fourth with a divisor of 2
constexpr UINT kDateVars = 10; // then dates, then short texts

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

// The data file, written once for every benchmark of the run.
struct Sample
{
    QTemporaryDir dir;
    QString strData;
    QString strText;
    bool ok = false;

    Sample()
    {
        strData = dir.path() + QStringLiteral("/BENCH.ARN");
        strText = dir.path() + QStringLiteral("/BENCH.TXT");
        xaltest::SampleWriter w;
        if (!w.Create(strData))
            return;
        std::vector<xaltest::VarDef> vars;
        for (UINT v = 0; v < kVars; ++v) {
            const QByteArray name = QByteArray("Q") + QByteArray::number(v);
            vars.push_back(v < kNumberVars        ? xaltest::Numeric(name.constData())
                    : v < kNumberVars + kDateVars ? xaltest::Date(name.constData())
                                                  : xaltest::Text(name.constData()));
        }
        const int n = w.AddVersion(1111, vars);
        for (UINT k = 0; k < kInterviews && n >= 0; ++k) {
            const bool bWritten = w.AddInterview(n, [k](CVekIntData& d) {
                for (UINT v = 0; v < kVars; ++v) {
                    CVekValue& value = *d.GetVarData(v);
                    if (v < kNumberVars) {
                        xaltest::SetNumber(value, static_cast<LONG>(k % 1000 + v), v % 4 == 0 ? 2 : 1);
                    } else if (v < kNumberVars + kDateVars) {
                        xaltest::SetNumber(value, static_cast<LONG>(40000 + k % 3000));
                        value.m_strDisp
                            = QStringLiteral("%1/%2/20%3").arg(k % 12 + 1).arg(v % 28 + 1).arg(k % 25);
                    } else {
                        xaltest::SetText(value, QStringLiteral("answer %1, part %2").arg(k).arg(v));
                    }
                }
            });
            if (!bWritten)
                return;
        }
        ok = n >= 0 && w.Save();
    }
};

Sample& TheSample()
{
    static Sample sample;
    return sample;
}

// The whole conversion: the data file opened (versions read), every interview
// written as text, the text fsynced and renamed into place.
void BM_ExportToText(benchmark::State& state)
{
    Sample& sample = TheSample();
    QuietYes prompt;
    platform::ScopedPrompt scope(&prompt);
    NoPasswords passwords;
    if (!sample.ok) {
        state.SkipWithError("the sample data file could not be written");
        return;
    }
    std::int64_t bytes = 0;
    for (auto _ : state) {
        CXalDoc doc;
        if (!doc.OnOpenDocument(sample.strData) || !doc.ExportToText(sample.strText, passwords)
            || doc.GetResult().nCopied != kInterviews) {
            state.SkipWithError("export failed");
            return;
        }
        bytes += QFileInfo(sample.strText).size();
    }
    state.SetBytesProcessed(bytes);
    // For the anchors' script: the sizes its I/O floor reads and writes.
    state.counters["data bytes"] = static_cast<double>(QFileInfo(sample.strData).size());
    state.counters["text bytes"] = static_cast<double>(QFileInfo(sample.strText).size());
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kInterviews * kVars, benchmark::Counter::kIsRate);
}

// The same bytes in line-sized writes, fsynced and renamed into place as the export does.
void BM_PlainWrite(benchmark::State& state)
{
    Sample& sample = TheSample();
    QuietYes prompt;
    platform::ScopedPrompt scope(&prompt);
    NoPasswords passwords;
    {
        CXalDoc doc;
        if (!sample.ok || !doc.OnOpenDocument(sample.strData)
            || !doc.ExportToText(sample.strText, passwords)) {
            state.SkipWithError("the export to size the write failed");
            return;
        }
    }
    const std::int64_t nTotal = QFileInfo(sample.strText).size();
    const QByteArray line(static_cast<qsizetype>(nTotal / (kInterviews + 1)), 'x');
    const QString strOut = sample.dir.path() + QStringLiteral("/PLAIN.TXT");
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
        file.reset();
        if (!ok || !platform::CommitReplace(strTemp, strOut)) {
            state.SkipWithError("plain write failed");
            return;
        }
        bytes += nTotal;
    }
    state.SetBytesProcessed(bytes);
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kInterviews * kVars, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ExportToText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

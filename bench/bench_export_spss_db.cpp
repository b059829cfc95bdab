// Throughput of the SPSS and SQLite exports: 100,000 interviews of 50 variables of a warehouse's standard
// version written as an SPSS 17.0 system file, a relational database and a flat database (values per second).
#include "common/tests/IntDocTestSupport.h"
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

constexpr UINT kVars = 50;
constexpr UINT kNumberVars = 30; // numbers, every fourth with a divisor of 2
constexpr UINT kDateVars = 10; // then dates, then short texts

UINT InterviewCount()
{
    const QByteArray env = qgetenv("VEK_BENCH_INTERVIEWS");
    return env.isEmpty() ? 100000u : static_cast<UINT>(std::strtoul(env.constData(), nullptr, 10));
}

struct Sample
{
    QTemporaryDir dir;
    QString strWarehouse;
    bool ok = false;

    Sample()
    {
        strWarehouse = dir.filePath(QStringLiteral("STUDY.HOB"));
        CIntDoc doc;
        doc.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
        doc.SetFormat(INTDOC_FORMAT_CURRENT);
        doc.SetIdentity(intdoctest::kIdentity);
        if (!intdoctest::OpenMem(doc, QByteArray()))
            return;
        auto pDict = intdoctest::MakeVersion(1111, kVars);
        for (UINT v = 0; v < kVars; ++v) {
            CVekVar* pVar = pDict->GetVarInfo(v);
            pVar->m_iType = v < kNumberVars   ? VARTYPE_NUMERIC
                : v < kNumberVars + kDateVars ? VARTYPE_DATE
                                              : 0;
            pVar->m_dwFlags = v < kNumberVars + kDateVars ? VARFLAG_NUMERIC : VARFLAG_TEXT;
        }
        const UINT n = InterviewCount();
        for (UINT k = 0; k < n; ++k) {
            CVekIntData data;
            pDict->BeginInterview(1700000000 + k, &data, doc.GetFile());
            doc.SetCurrent(pDict.get(), &data);
            if (!doc.WriteIntHeader())
                return;
            for (UINT v = 0; v < kVars; ++v) {
                CVekValue& value = *data.GetVarData(v);
                const LONG l
                    = v < kNumberVars ? static_cast<LONG>(k % 1000 + v) : static_cast<LONG>(40000 + k % 3000);
                const LONG lDiv = v < kNumberVars && v % 4 == 0 ? 2 : 1;
                value.SetRange(l, l, lDiv);
                value.m_lData = l;
                value.m_wFlags = VAL_SET;
                value.m_strDisp = v < kNumberVars ? QString()
                    : v < kNumberVars + kDateVars
                    ? QStringLiteral("%1/%2/20%3").arg(k % 12 + 1).arg(v % 28 + 1).arg(k % 25)
                    : QStringLiteral("answer %1, part %2").arg(k).arg(v);
            }
            pDict->EndInterview(1700000100 + k, 2, static_cast<int>(kVars));
            if (!doc.WriteInterview())
                return;
            doc.SetCurrent(nullptr, nullptr);
            pDict->SetValues(nullptr);
        }
        if (!doc.OnSaveDocument(QString()))
            return;
        QFile f(strWarehouse);
        const QByteArray bytes = intdoctest::FileBytes(doc);
        ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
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
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    CLocalWhDoc doc;
    if (!sample.ok || !doc.OnOpenDocument(sample.strWarehouse)) {
        state.SkipWithError("the sample warehouse could not be written or opened");
        return;
    }
    const QString strOut = sample.dir.filePath(QString::fromLatin1(name));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const WhExportResult result = CWhExport(doc).Export(nType, strOut, WH_SUBSET_ALL);
        if (!result.bDone || result.nExported != InterviewCount()) {
            state.SkipWithError("export failed");
            return;
        }
        bytes += QFileInfo(strOut).size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * InterviewCount() * kVars, benchmark::Counter::kIsRate);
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

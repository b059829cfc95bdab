// Throughput of the warehouse's Stata export: 100,000 interviews of 50 variables of the standard version
// written as a Stata 10 dataset, in values per second (run_anchors.py sets pandas' DataFrame.to_stata beside
// it).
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
constexpr UINT kNumberVars = 30; // numbers, every fourth with a divisor of 2 (a double)
constexpr UINT kDateVars = 10; // then dates, then texts of 24 characters

UINT InterviewCount()
{
    const QByteArray env = qgetenv("VEK_BENCH_INTERVIEWS");
    return env.isEmpty() ? 100000u : static_cast<UINT>(std::strtoul(env.constData(), nullptr, 10));
}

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
            pVar->m_nDecimals = v < kNumberVars && v % 4 == 0 ? 1 : 0;
            pVar->m_nParseSetting = 24;
            pVar->m_lMin = 0;
            pVar->m_lMax = 100000;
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
                value.m_strDisp = v < kNumberVars + kDateVars
                    ? QString()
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

// The export alone (the warehouse is open, as it is in the program): every
// interview bound and written as a record, the file flushed and renamed into place.
void BM_WarehouseStataExport(benchmark::State& state)
{
    Sample& sample = TheSample();
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    CLocalWhDoc doc;
    if (!sample.ok || !doc.OnOpenDocument(sample.strWarehouse)) {
        state.SkipWithError("the sample warehouse could not be written or opened");
        return;
    }
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const WhExportResult result = CWhExport(doc).Export(EXPORT_STATA, sample.strDta, WH_SUBSET_ALL);
        if (!result.bDone || result.nExported != InterviewCount()) {
            state.SkipWithError("export failed");
            return;
        }
        bytes += QFileInfo(sample.strDta).size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * InterviewCount() * kVars, benchmark::Counter::kIsRate);
    state.counters["interviews"] = InterviewCount();
}

BENCHMARK(BM_WarehouseStataExport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

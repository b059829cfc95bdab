// The warehouse the export benchmarks share: 100,000 interviews (VEK_BENCH_INTERVIEWS sets another count)
// of 50 variables of one version: 30 numbers, every fourth with a divisor of 2, then 10 dates, then 10 short
// texts.
#pragma once

#include "common/tests/IntDocTestSupport.h"
#include "platform/Prompt.h"
#include "warehouse/ExportData.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhExport.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace whbench {

constexpr UINT kVars = 50;
constexpr UINT kNumberVars = 30;
constexpr UINT kDateVars = 10;

inline UINT InterviewCount()
{
    const QByteArray env = qgetenv("VEK_BENCH_INTERVIEWS");
    return env.isEmpty() ? 100000u : static_cast<UINT>(std::strtoul(env.constData(), nullptr, 10));
}

// What a format's benchmark needs of the variables beyond their types.
struct SampleShape
{
    bool bNamed = false; // names V0 ... V49 instead of the test version's
    UINT nParseSetting = 0; // 0 keeps the test version's
    bool bDecimals = false; // every fourth number carries one decimal and a range of 0 to 100,000
    bool bDateTexts = false; // dates carry their shown text, as the text export reads it
};

// Writes the sample warehouse to strPath; false when any step fails.
inline bool WriteSampleWarehouse(const QString& strPath, const SampleShape& shape)
{
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
    doc.SetFormat(INTDOC_FORMAT_CURRENT);
    doc.SetIdentity(intdoctest::kIdentity);
    if (!intdoctest::OpenMem(doc, QByteArray()))
        return false;
    auto pDict = intdoctest::MakeVersion(1111, kVars);
    for (UINT v = 0; v < kVars; ++v) {
        CVekVar* pVar = pDict->GetVarInfo(v);
        if (shape.bNamed)
            pVar->m_strName = QStringLiteral("V%1").arg(v);
        pVar->m_iType = v < kNumberVars ? VARTYPE_NUMERIC : v < kNumberVars + kDateVars ? VARTYPE_DATE : 0;
        pVar->m_dwFlags = v < kNumberVars + kDateVars ? VARFLAG_NUMERIC : VARFLAG_TEXT;
        if (shape.nParseSetting != 0)
            pVar->m_nParseSetting = shape.nParseSetting;
        if (shape.bDecimals) {
            pVar->m_nDecimals = v < kNumberVars && v % 4 == 0 ? 1 : 0;
            pVar->m_lMin = 0;
            pVar->m_lMax = 100000;
        }
    }
    const UINT n = InterviewCount();
    for (UINT k = 0; k < n; ++k) {
        CVekIntData data;
        pDict->BeginInterview(1700000000 + k, &data, doc.GetFile());
        doc.SetCurrent(pDict.get(), &data);
        if (!doc.WriteIntHeader())
            return false;
        for (UINT v = 0; v < kVars; ++v) {
            CVekValue& value = *data.GetVarData(v);
            const LONG l
                = v < kNumberVars ? static_cast<LONG>(k % 1000 + v) : static_cast<LONG>(40000 + k % 3000);
            const LONG lDiv = v < kNumberVars && v % 4 == 0 ? 2 : 1;
            value.SetRange(l, l, lDiv);
            value.m_lData = l;
            value.m_wFlags = VAL_SET;
            if (v >= kNumberVars + kDateVars)
                value.m_strDisp = QStringLiteral("answer %1, part %2").arg(k).arg(v);
            else if (v >= kNumberVars && shape.bDateTexts)
                value.m_strDisp = QStringLiteral("%1/%2/20%3").arg(k % 12 + 1).arg(v % 28 + 1).arg(k % 25);
        }
        pDict->EndInterview(1700000100 + k, 2, static_cast<int>(kVars));
        if (!doc.WriteInterview())
            return false;
        doc.SetCurrent(nullptr, nullptr);
        pDict->SetValues(nullptr);
    }
    if (!doc.OnSaveDocument(QString()))
        return false;
    QFile f(strPath);
    const QByteArray bytes = intdoctest::FileBytes(doc);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The "values" counter: values exported per second over the iterations run.
inline void SetValueRate(benchmark::State& state)
{
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * InterviewCount() * kVars, benchmark::Counter::kIsRate);
}

// The export alone, as the program runs it with the warehouse open: one export of
// type nType to strOut per iteration, every interview bound and written, the file
// put in place. bReady says the sample warehouse was written.
inline void ExportEachIteration(
    benchmark::State& state, bool bReady, const QString& strWarehouse, UINT nType, const QString& strOut)
{
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    CLocalWhDoc doc;
    if (!bReady || !doc.OnOpenDocument(strWarehouse)) {
        state.SkipWithError("the sample warehouse could not be written or opened");
        return;
    }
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
    SetValueRate(state);
}

} // namespace whbench

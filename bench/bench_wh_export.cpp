// Throughput of the warehouse's text export: 100,000 interviews of 50 variables of the standard version
// written as text, next to a plain write of the same number of bytes.
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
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
    QString strText;
    bool ok = false;

    Sample()
    {
        strWarehouse = dir.filePath(QStringLiteral("STUDY.HOB"));
        strText = dir.filePath(QStringLiteral("EXPORT.TXT"));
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

// The export alone (the warehouse is open, as it is in the program): every
// interview bound and written as a line, the text fsynced and renamed into place.
void BM_WarehouseTextExport(benchmark::State& state)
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
        const WhExportResult result = CWhExport(doc).Export(EXPORT_TEXT, sample.strText, WH_SUBSET_ALL);
        if (!result.bDone || result.nExported != InterviewCount()) {
            state.SkipWithError("export failed");
            return;
        }
        bytes += QFileInfo(sample.strText).size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * InterviewCount() * kVars, benchmark::Counter::kIsRate);
}

// The same bytes in line-sized writes, fsynced and renamed into place as the export does.
void BM_PlainWrite(benchmark::State& state)
{
    Sample& sample = TheSample();
    if (!sample.ok) {
        state.SkipWithError("no sample");
        return;
    }
    if (!QFileInfo::exists(sample.strText)) {
        platform::LogPrompt quiet;
        platform::ScopedPrompt scope(&quiet);
        CLocalWhDoc doc;
        if (!doc.OnOpenDocument(sample.strWarehouse)
            || !CWhExport(doc).Export(EXPORT_TEXT, sample.strText, WH_SUBSET_ALL).bDone) {
            state.SkipWithError("the export to size the write failed");
            return;
        }
    }
    const std::int64_t nTotal = QFileInfo(sample.strText).size();
    const QByteArray line(static_cast<qsizetype>(nTotal / (InterviewCount() + 1)), 'x');
    const QString strOut = sample.dir.filePath(QStringLiteral("PLAIN.TXT"));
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
        ok = ok && file->Flush();
        file.reset();
        if (!ok || !platform::CommitReplace(strTemp, strOut)) {
            state.SkipWithError("plain write failed");
            return;
        }
        bytes += nTotal;
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_WarehouseTextExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

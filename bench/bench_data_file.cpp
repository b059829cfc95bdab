// Throughput of the interview data file on disk: writing 100,000 interviews of 50 variables, opening (end
// blocks only), reading every value, and recovery from scratch, next to a plain sequential write and read;
// opening a file with junk after its tail, and resuming an interrupted interview of crafted bytes.
#include "common/Block.h"
#include "common/IntDoc.h"
#include "common/OrderedChunks.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ArnDoc.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr UINT kInterviews = 100000;
constexpr UINT kVars = 50;
constexpr std::int64_t kChunk = 1 << 16;

QString DataPath()
{
    return platform::PrivateTempDir() + QStringLiteral("/bench_data_file.ARN");
}

QString PlainPath()
{
    return platform::PrivateTempDir() + QStringLiteral("/bench_plain.bin");
}

std::unique_ptr<CVekVersDict> MakeVersion()
{
    auto pDict = std::make_unique<CVekVersDict>();
    pDict->m_strTitle = QStringLiteral("Benchmark Survey");
    pDict->m_Version.dwModTime = 1700000000;
    pDict->m_Version.dwSize = 65536;
    pDict->m_Version.dwLCID = 0x0409;
    pDict->m_Version.wMode = QMODE_CAPI;
    for (UINT i = 0; i < kVars; ++i)
        pDict->AddVar()->m_strName = QStringLiteral("Q%1").arg(i);
    pDict->m_iSiteID = 0;
    pDict->m_iSubjectID = 1;
    return pDict;
}

// Writes the data file afresh; returns its size, 0 on failure.
std::int64_t WriteDataFile()
{
    QFile::remove(DataPath());
    CIntDoc doc;
    if (!doc.OnOpenDocument(DataPath()))
        return 0;
    auto pDict = MakeVersion();
    // The answers' display texts are made once: the benchmark times the writer, not
    // the formatting of numbers it is handed.
    std::vector<QString> texts(1000 + kVars);
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = QString::number(i);
    for (UINT k = 0; k < kInterviews; ++k) {
        CVekIntData data;
        pDict->BeginInterview(1700000000 + k, &data, doc.GetFile());
        doc.SetCurrent(pDict.get(), &data);
        if (!doc.WriteIntHeader())
            return 0;
        for (UINT v = 0; v < kVars; ++v) {
            CVekValue* pValue = data.GetVarData(v);
            const LONG l = static_cast<LONG>(k % 1000 + v);
            pValue->SetRange(l, l, 1);
            pValue->m_lData = l;
            pValue->m_strDisp = texts[static_cast<std::size_t>(l)];
            pValue->m_wFlags = VAL_SET;
        }
        pDict->EndInterview(1700000600 + k, 2, static_cast<int>(kVars));
        if (!doc.WriteInterview())
            return 0;
        doc.SetCurrent(nullptr, nullptr);
        pDict->SetValues(nullptr);
    }
    if (!doc.OnSaveDocument(DataPath()))
        return 0;
    return doc.GetFile()->Length();
}

// The data file, written once for the benchmarks that only read it.
std::int64_t DataFileSize()
{
    static std::int64_t size = 0;
    if (size == 0 || QFile(DataPath()).size() != size)
        size = WriteDataFile();
    return size;
}

void Report(benchmark::State& state, double dInterviews, double dBytes)
{
    state.counters["interviews/s"] = benchmark::Counter(dInterviews, benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(dBytes / 1e6, benchmark::Counter::kIsRate);
}

void BM_WriteInterviews(benchmark::State& state)
{
    std::int64_t size = 0;
    for (auto _ : state) {
        size = WriteDataFile();
        if (size == 0)
            state.SkipWithError("writing the data file failed");
    }
    Report(state, static_cast<double>(kInterviews) * state.iterations(),
        static_cast<double>(size) * state.iterations());
}
BENCHMARK(BM_WriteInterviews)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenEndBlocks(benchmark::State& state)
{
    const std::int64_t size = DataFileSize();
    for (auto _ : state) {
        CIntDoc doc;
        if (!doc.OnOpenDocument(DataPath()) || doc.GetIntCount() != kInterviews)
            state.SkipWithError("opening the data file failed");
    }
    // Interviews listed per second; the bytes are those of the whole file, which
    // an open does not read.
    Report(state, static_cast<double>(kInterviews) * state.iterations(),
        static_cast<double>(size) * state.iterations());
}
BENCHMARK(BM_OpenEndBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAllValues(benchmark::State& state)
{
    const std::int64_t size = DataFileSize();
    for (auto _ : state) {
        CIntDoc doc;
        doc.SetAlwaysRelease(true);
        if (!doc.OnOpenDocument(DataPath())) {
            state.SkipWithError("opening the data file failed");
            break;
        }
        LONG lSum = 0;
        for (UINT k = 0; k < doc.GetIntCount(); ++k) {
            CVekIntData* pData = doc.GetInterview(k);
            for (UINT v = 0; pData && v < pData->GetSize(); ++v) {
                if (const CVekValue* pValue = pData->GetVarData(v))
                    lSum += pValue->m_lData;
            }
        }
        benchmark::DoNotOptimize(lSum);
        state.counters["loaded at end"] = doc.GetLoadedInterviewCount();
    }
    Report(state, static_cast<double>(kInterviews) * state.iterations(),
        static_cast<double>(size) * state.iterations());
}
BENCHMARK(BM_ReadAllValues)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The data file opened for reading only, as a program that goes through it opens it.
bool OpenForReading(CIntDoc& doc)
{
    doc.SetAlwaysRelease(true);
    auto file = platform::DiskFile::Open(DataPath(), platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite);
    return file && doc.OpenOnFile(std::move(file));
}

// Every value read as the text export reads a whole file: runs of 256 interviews
// read on that many threads besides this one, each through a handle and a document
// of its own that reads by the first document's directory, and taken back in file
// order.
void BM_ReadAllValuesThreads(benchmark::State& state)
{
    constexpr UINT kChunk = 256;
    struct Sum
    {
        LONG lSum = 0;
        void Reset() { lSum = 0; }
    };
    const auto sumOf = [](CIntDoc& doc, UINT c, Sum& out) {
        const UINT nEnd = std::min(doc.GetIntCount(), (c + 1) * kChunk);
        for (UINT k = c * kChunk; k < nEnd; ++k) {
            CVekIntData* pData = doc.GetInterview(k);
            for (UINT v = 0; pData && v < pData->GetSize(); ++v) {
                if (const CVekValue* pValue = pData->GetVarData(v))
                    out.lSum += pValue->m_lData;
            }
        }
    };
    const std::int64_t size = DataFileSize();
    const UINT nThreads = static_cast<UINT>(state.range(0));
    for (auto _ : state) {
        CIntDoc doc;
        if (!OpenForReading(doc)) {
            state.SkipWithError("opening the data file failed");
            break;
        }
        const UINT nChunks = (doc.GetIntCount() + kChunk - 1) / kChunk;
        COrderedChunks<Sum> chunks(nChunks, nThreads);
        for (UINT t = 0; t < nThreads; ++t) {
            auto pCopy = std::make_shared<CIntDoc>();
            chunks.Start([&doc, pCopy, sumOf]() -> COrderedChunks<Sum>::Maker {
                pCopy->SetAlwaysRelease(true);
                if (!pCopy->OpenReaderOf(doc,
                        platform::DiskFile::Open(
                            DataPath(), platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite)))
                    return nullptr;
                return [pCopy, sumOf](UINT c, Sum& out) { sumOf(*pCopy, c, out); };
            });
        }
        LONG lSum = 0;
        for (UINT c = 0; c < nChunks; ++c) {
            lSum += chunks.Take(c, [&](UINT n, Sum& out) { sumOf(doc, n, out); }).lSum;
            chunks.Done(c);
        }
        state.counters["threads reading"] = chunks.Finish();
        benchmark::DoNotOptimize(lSum);
    }
    Report(state, static_cast<double>(kInterviews) * state.iterations(),
        static_cast<double>(size) * state.iterations());
}
BENCHMARK(BM_ReadAllValuesThreads)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecoverFromScratch(benchmark::State& state)
{
    const std::int64_t size = DataFileSize();
    for (auto _ : state) {
        state.PauseTiming();
        CIntDoc doc;
        const bool bOpened = doc.OnOpenDocument(DataPath());
        state.ResumeTiming();
        if (!bOpened || !doc.RecoverFile(doc.GetFile()) || doc.GetIntCount() != kInterviews)
            state.SkipWithError("recovering the data file failed");
    }
    Report(state, static_cast<double>(kInterviews) * state.iterations(),
        static_cast<double>(size) * state.iterations());
}
BENCHMARK(BM_RecoverFromScratch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The disk's own pace for the same number of bytes: 64 KiB writes, one flush at
// the end as the document's save does, and 64 KiB reads.
void BM_PlainSequentialWrite(benchmark::State& state)
{
    const std::int64_t size = DataFileSize();
    std::vector<char> chunk(kChunk, '\x5A');
    for (auto _ : state) {
        auto file = platform::DiskFile::Open(
            PlainPath(), platform::DiskFile::Mode::Create, platform::DiskFile::Share::Exclusive);
        bool ok = file != nullptr;
        for (std::int64_t done = 0; ok && done < size; done += kChunk)
            ok = file->Write(chunk.data(), std::min(kChunk, size - done));
        if (!ok || !file->Flush())
            state.SkipWithError("plain write failed");
    }
    Report(state, static_cast<double>(kInterviews) * state.iterations(),
        static_cast<double>(size) * state.iterations());
}
BENCHMARK(BM_PlainSequentialWrite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSequentialRead(benchmark::State& state)
{
    const std::int64_t size = DataFileSize();
    std::vector<char> chunk(kChunk);
    for (auto _ : state) {
        auto file = platform::DiskFile::Open(
            PlainPath(), platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite);
        std::int64_t total = 0;
        std::int64_t n = 0;
        while (file && (n = file->Read(chunk.data(), kChunk)) > 0)
            total += n;
        if (total < size)
            state.SkipWithError("plain read failed (run the plain write first)");
    }
    Report(state, static_cast<double>(kInterviews) * state.iterations(),
        static_cast<double>(size) * state.iterations());
}
BENCHMARK(BM_PlainSequentialRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- a damaged end, opened by the interview program's document ----

constexpr UINT kJunkFileInterviews = 2800; // about 16 MB of interviews of 50 variables

QString JunkBasePath()
{
    return platform::PrivateTempDir() + QStringLiteral("/bench_junk");
}

// An interview data file of about 16 MB as the interview program leaves it; its
// bytes, kept for the cases that append to them.
const QByteArray& JunkFileBytes()
{
    static QByteArray bytes;
    if (!bytes.isEmpty())
        return bytes;
    const QString path = JunkBasePath() + QStringLiteral(".ARN");
    QFile::remove(path);
    {
        CIntDoc doc;
        doc.SetDataKind(DATAKIND_AUTOMATED);
        if (!doc.OnOpenDocument(path))
            return bytes;
        auto pDict = MakeVersion();
        for (UINT k = 0; k < kJunkFileInterviews; ++k) {
            CVekIntData data;
            pDict->BeginInterview(1700000000 + k, &data, doc.GetFile());
            doc.SetCurrent(pDict.get(), &data);
            if (!doc.WriteIntHeader())
                return bytes;
            for (UINT v = 0; v < kVars; ++v) {
                CVekValue* pValue = data.GetVarData(v);
                const LONG l = static_cast<LONG>(k % 1000 + v);
                pValue->SetRange(l, l, 1);
                pValue->m_lData = l;
                pValue->m_strDisp = QStringLiteral("answer %1").arg(l);
                pValue->m_wFlags = VAL_SET;
            }
            pDict->EndInterview(1700000600 + k, 2, static_cast<int>(kVars));
            if (!doc.WriteInterview())
                return bytes;
            doc.SetCurrent(nullptr, nullptr);
            pDict->SetValues(nullptr);
        }
        if (!doc.OnSaveDocument(path))
            return bytes;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    return bytes;
}

// The file with range(0) bytes of junk after its tail: copies of its own last tail,
// as a file rewritten in place and cut short can hold. Within the last 2048 bytes
// the tail is found by the search back; beyond them the file goes to recovery.
void BM_OpenWithJunkAtTheEnd(benchmark::State& state)
{
    const QByteArray& good = JunkFileBytes();
    if (good.isEmpty()) {
        state.SkipWithError("writing the data file failed");
        return;
    }
    QByteArray junk;
    const QByteArray tail = good.right(8);
    while (junk.size() < state.range(0))
        junk += tail;
    junk.truncate(state.range(0));
    const QString path = JunkBasePath() + QStringLiteral(".ARN");
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(path);
        const bool bWritten = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(good) == good.size() && file.write(junk) == junk.size();
        file.close();
        state.ResumeTiming();
        CArnDoc doc;
        if (!bWritten || !doc.OpenDataFile(JunkBasePath(), false) || doc.GetIntCount() != kJunkFileInterviews)
            state.SkipWithError("opening the data file failed");
        state.PauseTiming();
        doc.DeleteContents();
        state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(good.size() + junk.size()) / 1e6;
}
BENCHMARK(BM_OpenWithJunkAtTheEnd)->Arg(1000)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resuming an interrupted interview whose bytes hold range(0) leads of value blocks,
// each claiming every byte up to the last crash tail: the time per byte must not grow
// with the size.
void BM_ResumeCraftedPending(benchmark::State& state)
{
    const QString base = platform::PrivateTempDir() + QStringLiteral("/bench_pending");
    const QString path = base + QStringLiteral(".ARN");
    const QString control = platform::PrivateTempDir() + QStringLiteral("/bench_control");
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    auto pDict = MakeVersion();
    QByteArray bytes;
    {
        QFile::remove(path);
        CArnDoc doc;
        CVekIntData data;
        if (!doc.OpenDataFile(base, false)
            || !doc.PrepareInterview(control, false, false, pDict.get(), &data)) {
            state.SkipWithError("starting the interview failed");
            return;
        }
        for (UINT v = 0; v < 2; ++v) {
            CVekValue* pValue = data.GetVarData(v);
            pValue->SetRange(5, 5, 1);
            pValue->m_lData = 5;
            pValue->m_wFlags = VAL_SET;
            pValue->m_nNext = static_cast<int>(v + 1);
            data.PutValues(v);
            doc.SaveInterview();
        }
        doc.DeleteContents(); // the program dies here
        pDict->SetValues(nullptr);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    const QByteArray crashTail = bytes.right(8);
    const auto nLeads = static_cast<std::int64_t>(state.range(0));
    QByteArray stray(static_cast<qsizetype>(nLeads * 16), '\0');
    for (std::int64_t i = 0; i < nLeads; ++i) {
        auto* p = reinterpret_cast<BYTE*>(stray.data()) + i * 8;
        platform::le::Put16(p, 0, BLOCK_LEAD_MAGIC);
        platform::le::Put16(p, 2, BT_DATA_VALUES);
        platform::le::Put32(p, 4, static_cast<DWORD>(stray.size() - i * 8 - 8));
    }
    bytes += stray + crashTail;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(path);
        const bool bWritten
            = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        file.close();
        CArnDoc doc;
        CVekIntData data;
        const bool bOpened = bWritten && doc.OpenDataFile(base, false) && doc.IsRecovered();
        state.ResumeTiming();
        if (!bOpened || !doc.PrepareInterview(control, true, false, pDict.get(), &data)
            || doc.GetStartItem() != 2)
            state.SkipWithError("resuming the interview failed");
        state.PauseTiming();
        doc.DeleteContents();
        pDict->SetValues(nullptr);
        state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
}
BENCHMARK(BM_ResumeCraftedPending)->Arg(1 << 14)->Arg(1 << 16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Throughput of CBlock: typed field writing and reading, skipping, and whole blocks
// written to and read from an in-memory file.
#include "common/Block.h"
#include "common/Expr.h"
#include "platform/File.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

// One record's worth of fields, as a variable or control-file item carries them.
void PutRecord(CBlock& block, const QString& name, const QString& text, UINT n)
{
    // Writes the eight fields in a fixed order: dword, uint, int, two strings, word, long, byte.
    // GetRecord reads them back in this same order, so a change to one must be made in the other.
    block.PutDword(0x00010003);
    block.PutUint(n);
    block.PutInt(-static_cast<int>(n));
    block.Put(name);
    block.Put(text);
    block.PutWord(static_cast<WORD>(n));
    block.PutLong(static_cast<LONG>(n) * 7);
    block.PutByte(static_cast<BYTE>(n));
}

// Reads one record in PutRecord's order. The && chain stops at the first Get that returns false,
// and that false is returned. DoNotOptimize keeps the two string reads from being dropped as
// unused.
bool GetRecord(CBlock& block)
{
    DWORD dw = 0;
    UINT u = 0;
    int i = 0;
    QString name;
    QString text;
    WORD w = 0;
    LONG l = 0;
    BYTE b = 0;
    const bool ok = block.GetDword(dw) && block.GetUint(u) && block.GetInt(i) && block.Get(name)
        && block.Get(text) && block.GetWord(w) && block.GetLong(l) && block.GetByte(b);
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(text);
    return ok;
}

// Every record carries these same two strings, so every record has the same size and the block's
// length grows in step with the record count.
const QString kName = QStringLiteral("Q17_AGE");
const QString kText = QStringLiteral("How old were you on your last birthday? Wie alt waren Sie?");

// Fills a block with `nRecords` records and returns it ready for reading.
void FillBlock(CBlock& block, int nRecords)
{
    // Storing is on only while the records are put. It is then switched off and the position reset
    // to 0, so the first Get starts at the first record.
    block.SetStoring(true);
    for (int n = 0; n < nRecords; ++n)
        PutRecord(block, kName, kText, static_cast<UINT>(n));
    block.SetStoring(false);
    block.SetPosition(0);
}

// Measures the cost of putting nRecords records into a block with GROW_RECORD. Bytes are summed
// from each pass's data length.
void BM_PutFields(benchmark::State& state)
{
    const int nRecords = static_cast<int>(state.range(0));
    CBlock block(GROW_RECORD);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // Clear runs on every pass, so each pass writes from an empty block rather than appending
        // to the previous pass's data.
        block.Clear();
        block.SetStoring(true);
        for (int n = 0; n < nRecords; ++n)
            PutRecord(block, kName, kText, static_cast<UINT>(n));
        bytes += block.GetDataLength();
        benchmark::DoNotOptimize(block.GetBuffer());
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * nRecords);
}
BENCHMARK(BM_PutFields)->Arg(1)->Arg(64)->Arg(4096);

// The block is filled once, outside the timed loop, so only the reads are measured.
void BM_GetFields(benchmark::State& state)
{
    const int nRecords = static_cast<int>(state.range(0));
    CBlock block;
    FillBlock(block, nRecords);
    for (auto _ : state) {
        // Each pass rewinds and reads every record again. A failed read reports an error but the
        // pass keeps reading.
        block.SetPosition(0);
        for (int n = 0; n < nRecords; ++n) {
            if (!GetRecord(block))
                state.SkipWithError("a field did not read back");
        }
    }
    // Each pass reads the whole block, so bytes are the iterations times the data length. For
    // example, 3 iterations over a 10,000-byte block give 30,000 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.GetDataLength()));
    state.SetItemsProcessed(state.iterations() * nRecords);
}
BENCHMARK(BM_GetFields)->Arg(1)->Arg(64)->Arg(4096);

void BM_SkipOverValue(benchmark::State& state)
{
    CBlock block;
    FillBlock(block, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        block.SetPosition(0);
        // Skips value after value until SkipOverValue returns false, without reading any value
        // into a variable.
        while (block.SkipOverValue()) { }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.GetDataLength()));
}
BENCHMARK(BM_SkipOverValue)->Arg(4096);

// A whole block appended to a file and read back, as a document saves and loads a row.
void BM_BlockWriteRead(benchmark::State& state)
{
    CBlock block;
    FillBlock(block, static_cast<int>(state.range(0)));
    // Counts BLOCK_LEAD_SIZE on top of the data length for the one block written and read per
    // pass.
    const std::int64_t nBlockBytes = BLOCK_LEAD_SIZE + block.GetDataLength();
    platform::MemFile file;
    for (auto _ : state) {
        // Truncating and rewinding each pass keeps the in-memory file from growing across
        // iterations, and the write starts at 0.
        file.SetLength(0);
        file.Seek(0);
        if (!block.WriteBlock(&file, BT_DATA_VALUES))
            state.SkipWithError("write failed");
        file.Seek(0);
        // A new block on each pass, so every read starts from an empty block.
        CBlock in;
        if (!in.ReadBlock(&file, BT_DATA_VALUES))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(in.GetBuffer());
    }
    // Each pass moves the block's bytes twice: once out, once in.
    state.SetBytesProcessed(state.iterations() * 2 * nBlockBytes);
}
BENCHMARK(BM_BlockWriteRead)->Arg(1)->Arg(64)->Arg(4096);

// A compiled expression stored and read back inside a record block.
void BM_ExprMoveData(benchmark::State& state)
{
    // The expression is built once: 16 TT_VAR tokens whose indices cycle 0, 1, 2, then three
    // variable names, one number constant and three element numbers. MoveData is called with the
    // block storing to write and not storing to read.
    CExpr expr;
    expr.m_strText = QStringLiteral("(AGE >= 18 & SEX = 1) | INCOME > 25000.50");
    for (DWORD n = 0; n < 16; ++n)
        expr.m_Tokens.append(MakeToken(TT_VAR, static_cast<WORD>(n % 3)));
    expr.m_VarNames = { QStringLiteral("AGE"), QStringLiteral("SEX"), QStringLiteral("INCOME") };
    expr.m_NumConsts = { 2500050 };
    expr.m_ElemNums = { 3, 4, 9 };
    CBlock block;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        block.Clear();
        block.SetStoring(true);
        expr.MoveData(&block);
        block.SetStoring(false);
        block.SetPosition(0);
        CExpr back;
        if (!back.MoveData(&block))
            state.SkipWithError("expression did not read back");
        // The block's data is counted twice per pass, once stored and once read back.
        bytes += 2 * static_cast<std::int64_t>(block.GetDataLength());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ExprMoveData);

} // namespace

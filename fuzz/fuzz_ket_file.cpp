// Fuzz target: a data-entry control file (.KET) from arbitrary bytes, opened read-only the way the
// data-entry program opens it (global record, every row and every variable read before it is accepted);
// what opened has its global record and rows written, read back and written again to the same bytes.
//
// With VEK_FUZZ_SEEDS set to a folder, the target writes its seeds there with the project's own
// writer (the bundled sample control file) and ends.
#include "common/Block.h"
#include "common/BlockItems.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/ZecDoc.h"
#include "common/ZecItems.h"
#include "dataentry/KetInt.h"
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzStart.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "tools/make_sample/SampleKet.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void Require(bool bHolds, const char* what)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "fuzz_ket_file: %s\n", what);
    std::abort();
}

// Rows and variables visited per input; enough for what a small input holds.
constexpr UINT kMaxVisits = 256;

QByteArray Bytes(const CBlock& block)
{
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

// A record that was read writes, reads back into a fresh record of its kind and writes again to the
// same bytes.
void RoundTrip(CBlockItems& items, std::unique_ptr<CBlockItems> pFresh)
{
    CBlock first;
    first.SetPosition(0);
    Require(items.PackData(&first), "a record that was read does not write");
    first.SetPosition(0);
    Require(pFresh->ParseData(&first, false), "a written record does not read back");
    CBlock second;
    second.SetPosition(0);
    Require(pFresh->PackData(&second), "a record read back does not write");
    Require(Bytes(first) == Bytes(second), "a record read back writes other bytes");
}

void ReadEverything(CKetInt& ket)
{
    // The current format carries a font table, which records of formats before 5 lack: such a record
    // is read but cannot be written again as it is (an empty font table does not store).
    CZecGlobalItems global = ket.GetGlobalItems();
    if (global.m_FontTable.GetSize() > 0)
        RoundTrip(global, std::make_unique<CZecGlobalItems>());
    const UINT nRows = std::min(ket.GetRowCount(), kMaxVisits);
    for (UINT r = 0; r < nRows; ++r) {
        const UINT nKind = ket.GetDataType(r);
        ket.GetDataWord(r);
        std::unique_ptr<CBlockItems> pItems = ket.ReadItem(r, false);
        if (pItems)
            RoundTrip(*pItems, CreateZecItems(nKind));
    }
    CVekVersDict& dict = ket.GetDict();
    const UINT nVars = std::min(dict.GetVarCount(), kMaxVisits);
    for (UINT n = 0; n < nVars; ++n) {
        Require(dict.GetVarInfo(n) != nullptr, "an accepted file has a variable that does not read");
        dict.Release(static_cast<int>(n));
    }
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteSeed(const QString& folder, const char* name, const QByteArray& bytes)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
        "a seed cannot be written");
}

// The bundled sample control file as the project writes it, and the same cut before its end blocks.
void WriteSeeds(const QString& folder)
{
    QTemporaryDir dir;
    Require(dir.isValid(), "no scratch folder");
    const QString path = dir.filePath(QStringLiteral("SAMPLE.KET"));
    Require(sample::WriteSampleKetFile(path), "the sample control file cannot be written");
    const QByteArray bytes = ReadAll(path);
    Require(!bytes.isEmpty(), "the sample control file is empty");
    QDir().mkpath(folder);
    WriteSeed(folder, "sample", bytes);
    WriteSeed(folder, "sample_cut_short", bytes.left(bytes.size() / 2));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    fuzzstart::QuietApplication(argc, argv);
    fuzzstart::SeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static platform::ScriptedPrompt prompt; // answers every question No
    static platform::ScopedPrompt scoped(&prompt);
    prompt.Reset();
    CBlock::SetEncryption(nullptr);

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // One controller for the whole run, emptied after each input, as the program keeps one.
    static CKetInt* pKet = new CKetInt;
    CKetInt& ket = *pKet;
    if (!ket.OpenControlFileOn(std::make_unique<platform::MemFile>(bytes, QStringLiteral("fuzz.KET")))) {
        Require(!prompt.Log().isEmpty(), "a refused control file shows no message");
        CBlock::SetEncryption(nullptr);
        return 0;
    }
    ReadEverything(ket);
    ket.DeleteContents();
    CBlock::SetEncryption(nullptr);
    return 0;
}

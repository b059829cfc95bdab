// Fuzz target: the warehouse kinds that keep their file open (the local warehouse, the outgoing
// shipment, a reconciliation file while Export Reconciliations writes it) opened from arbitrary bytes
// the way the warehouse manager opens them (recovery included), read, written to, saved (compaction
// and a shipment's receipt included) and opened again.
//
// The first byte chooses the kind (modulo 3: .HOB, .TRU, .LVN); the rest is the file. With
// VEK_FUZZ_SEEDS=<folder> the target writes its seeds there instead, through the warehouse's writers.
#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/ExclusionList.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzStart.h"
#include "fuzz/WhFuzzRead.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/ReconDoc.h"
#include "warehouse/ShippingDoc.h"
#include "warehouse/WhHooks.h"

#include <QCoreApplication>
#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace fuzzfiles;

namespace {

platform::ScriptedPrompt g_prompt; // answers every question No
DecliningFrame g_frame;

enum class Kind { Local, Shipping, Recon };
constexpr const char* kFileNames[] = { "FUZZ.HOB", "FUZZ.TRU", "FUZZ.LVN" };
constexpr UINT kVars = 4;

std::unique_ptr<CWhDoc> Make(Kind kind)
{
    switch (kind) {
    case Kind::Local:
        return std::make_unique<CLocalWhDoc>();
    case Kind::Shipping:
        return std::make_unique<CShippingDoc>();
    case Kind::Recon: {
        // Held open only while Export Reconciliations writes it; opened otherwise it is
        // merged into the open warehouse (fuzz_recon_file).
        auto pRecon = std::make_unique<CReconDoc>();
        pRecon->m_bWritingRecons = true;
        return pRecon;
    }
    }
    return nullptr;
}

QString PathOf(Kind kind)
{
    return Scratch("fuzz_wh_kinds").filePath(QString::fromLatin1(kFileNames[static_cast<int>(kind)]));
}

bool Open(CWhDoc& doc, Kind kind, const QByteArray& bytes)
{
    CBlock::SetEncryption(nullptr);
    return doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes, PathOf(kind)));
}

// What each kind's own commands do with an open file.
void UseKind(CWhDoc& doc, Kind kind)
{
    if (kind == Kind::Local) {
        auto& wh = static_cast<CLocalWhDoc&>(doc);
        wh.GetFileTitle();
        wh.CanExport();
        for (UINT n = 0; n < std::min(wh.GetIntCount(), kMaxVisits); ++n) {
            const int iFound = wh.FindInterview(wh.GetInterview(n));
            if (iFound >= 0) {
                const CBlockEntry* pEntry = wh.GetIntEntry(static_cast<UINT>(iFound));
                Require(pEntry && !(pEntry->m_dwAttributeB & INTSTATUS_DELETED),
                    "FindInterview names a deleted interview");
            }
        }
    } else if (kind == Kind::Shipping) {
        // Interviews of the shipment itself stored again, as a transfer stores a source's.
        auto& ship = static_cast<CShippingDoc&>(doc);
        const UINT nCount = std::min(ship.GetIntCount(), 2u);
        for (UINT n = 0; n < nCount; ++n) {
            if (CVekIntData* pData = ship.GetInterview(n))
                ship.StoreInterview(pData);
        }
    }
}

// ---- seeds ----

QByteArray LocalSeed()
{
    CLocalWhDoc wh;
    Require(Open(wh, Kind::Local, QByteArray()), "new warehouse");
    auto pStd = MakeVersion(1111, kVars);
    auto pOld = MakeVersion(2222, kVars);
    Require(wh.AddVersion(pStd.get(), -1) == 0 && wh.AddVersion(pOld.get(), 0) == 1, "versions");
    wh.SetStandard(0);
    CExclusionList list;
    list.Initialize(wh.GetVersion(0));
    list.SetName(QStringLiteral("Short"));
    list.SetLabel(QStringLiteral("Without Q2"));
    list.SetStatus(true, 2);
    wh.GetVersion(0)->AddExList(&list);
    for (UINT k = 0; k < 3; ++k)
        Require(WriteInterview(wh, k < 2 ? *pStd : *pOld, k), "interview");
    Require(wh.DeleteInterview(1, true), "delete");
    Require(wh.OnSaveDocument(wh.GetPathName()), "save warehouse", &g_prompt);
    return WholeFile(wh.GetFile());
}

QByteArray ShipmentSeed()
{
    CIntDoc source;
    source.SetDataKind(DATAKIND_AUTOMATED);
    source.SetIdentity(kIdentity);
    Require(source.OpenOnFile(std::make_unique<platform::MemFile>(QByteArray(), QStringLiteral("SITE.ARN"))),
        "source");
    auto pDict = MakeVersion(1111, kVars);
    for (UINT k = 0; k < 2; ++k)
        Require(WriteInterview(source, *pDict, k), "source interview");
    CShippingDoc ship;
    Require(Open(ship, Kind::Shipping, QByteArray()), "new shipment");
    for (UINT k = 0; k < 2; ++k)
        Require(ship.StoreInterview(source.GetInterview(k)), "store interview", &g_prompt);
    Require(ship.OnSaveDocument(ship.GetPathName()), "save shipment", &g_prompt);
    return WholeFile(ship.GetFile());
}

QByteArray ReconSeed()
{
    CLocalWhDoc wh;
    Require(Open(wh, Kind::Local, LocalSeed().mid(0)), "warehouse");
    // Export Reconciliations writes a new file by its path.
    const QString path = PathOf(Kind::Recon);
    QFile::remove(path);
    CReconDoc recon;
    recon.m_bWritingRecons = true;
    Require(recon.CreateDocument(path) && recon.SaveRecons(&wh), "export reconciliations", &g_prompt);
    QFile f(path);
    Require(f.open(QIODevice::ReadOnly), "read reconciliations");
    return f.readAll();
}

void WriteSeeds(const QString& folder)
{
    const auto with = [](Kind kind, const QByteArray& bytes) {
        return QByteArray(1, static_cast<char>(kind)) + bytes;
    };
    WriteSeed(folder, "local_two_versions_deleted_interview_subset", with(Kind::Local, LocalSeed()));
    WriteSeed(folder, "shipment_two_interviews", with(Kind::Shipping, ShipmentSeed()));
    WriteSeed(folder, "reconciliations_two_versions", with(Kind::Recon, ReconSeed()));
}

} // namespace

FUZZ_ASAN_DEFAULTS()

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    fuzzstart::QuietApplication(argc, argv);
    static platform::ScopedPrompt scoped(&g_prompt);
    static ScopedWhFrame scopedFrame(&g_frame);
    // A compaction's and a receipt's files beside the document's path go to memory too.
    platform::SetTempRoot(Scratch("fuzz_wh_kinds").path());
    if (const QString folder = SeedFolder(); !folder.isEmpty()) {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const Kind kind = static_cast<Kind>(data[0] % 3);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const fuzzfiles::PromptForInput promptForInput(g_prompt);
    ClearFiles(Scratch("fuzz_wh_kinds").path());

    std::unique_ptr<CWhDoc> pDoc = Make(kind);
    if (!Open(*pDoc, kind, bytes)) {
        CBlock::SetEncryption(nullptr);
        return 0;
    }
    ReadEverything(*pDoc);
    UseKind(*pDoc, kind);

    // What opened must save, and the saved file must open again as the same kind with the same counts.
    pDoc->SetModifiedFlag();
    if (pDoc->OnSaveDocument(pDoc->GetPathName())) {
        const WhCounts saved = CountsOf(*pDoc);
        const QByteArray savedBytes = WholeFile(pDoc->GetFile());
        pDoc.reset();
        std::unique_ptr<CWhDoc> pAgain = Make(kind);
        Require(Open(*pAgain, kind, savedBytes), "the saved file does not open", &g_prompt);
        const WhCounts reopened = CountsOf(*pAgain);
        Require(reopened == saved,
            QByteArray("the saved file opens with other counts: saved " + saved.Text() + ", reopened "
                + reopened.Text())
                .constData(),
            &g_prompt);
        ReadEverything(*pAgain);
    }
    CBlock::SetEncryption(nullptr);
    return 0;
}

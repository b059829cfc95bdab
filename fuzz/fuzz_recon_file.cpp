// Fuzz target: a version reconciliation file (.LVN) from arbitrary bytes opened the way the warehouse
// manager opens one, which merges its reconciliations and subsets into the open warehouse; the
// warehouse then reads, saves and opens again with the same versions.
//
// The open warehouse is made once per run by the warehouse's writers (a standard, a version
// reconciled to it, an unreconciled one, a subset) and opened afresh from those bytes for each input.
// With VEK_FUZZ_SEEDS=<folder> the target writes its seeds there instead: the reconciliations of that
// warehouse, exported by Export Reconciliations.
#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/ExclusionList.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzStart.h"
#include "fuzz/WhFuzzRead.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/ReconDoc.h"
#include "warehouse/WhHooks.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace fuzzfiles;

namespace {

platform::ScriptedPrompt g_prompt; // answers every question No
DecliningFrame g_frame;
QByteArray g_warehouse; // the open warehouse's file as it starts each input

constexpr UINT kVars = 4;

QString WarehousePath()
{
    return Scratch("fuzz_recon_file").filePath(QStringLiteral("MAIN.HOB"));
}

QString ReconPath()
{
    return Scratch("fuzz_recon_file").filePath(QStringLiteral("FUZZ.LVN"));
}

bool OpenWarehouse(CLocalWhDoc& wh, const QByteArray& bytes)
{
    CBlock::SetEncryption(nullptr);
    return wh.OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes, WarehousePath()));
}

void AddSubset(CVekVersDict* pDict, const QString& strName, int iLeftOut)
{
    CExclusionList list;
    list.Initialize(pDict);
    list.SetName(strName);
    list.SetLabel(QStringLiteral("Without Q%1").arg(iLeftOut));
    list.SetStatus(true, iLeftOut);
    pDict->AddExList(&list);
}

// Standard 1111; 2222 reconciled to it, its Q3 renamed; 3333 not reconciled.
QByteArray MakeWarehouse(bool bSecondSubset)
{
    CLocalWhDoc wh;
    Require(OpenWarehouse(wh, QByteArray()), "new warehouse", &g_prompt);
    auto pStd = MakeVersion(1111, kVars);
    auto pOld = MakeVersion(2222, kVars);
    pOld->GetVarInfo(3)->m_strName = QStringLiteral("Q3OLD");
    auto pOther = MakeVersion(3333, kVars + 1);
    Require(wh.AddVersion(pStd.get(), -1) == 0 && wh.AddVersion(pOld.get(), 0) == 1
            && wh.AddVersion(pOther.get(), -1) == 2,
        "versions", &g_prompt);
    wh.SetStandard(0);
    AddSubset(wh.GetVersion(0), QStringLiteral("Short"), 2);
    if (bSecondSubset)
        AddSubset(wh.GetVersion(0), QStringLiteral("NoSubject"), 1);
    for (UINT k = 0; k < 2; ++k)
        Require(WriteInterview(wh, k == 0 ? *pStd : *pOld, k), "interview", &g_prompt);
    Require(wh.OnSaveDocument(wh.GetPathName()), "save warehouse", &g_prompt);
    return WholeFile(wh.GetFile());
}

void WriteSeeds(const QString& folder)
{
    // Exported from a warehouse with one more subset than the run's, so the merge has one to add.
    CLocalWhDoc wh;
    Require(OpenWarehouse(wh, MakeWarehouse(true)), "warehouse", &g_prompt);
    QFile::remove(ReconPath());
    CReconDoc recon;
    recon.m_bWritingRecons = true;
    Require(recon.CreateDocument(ReconPath()) && recon.SaveRecons(&wh), "export reconciliations", &g_prompt);
    QFile f(ReconPath());
    Require(f.open(QIODevice::ReadOnly), "read reconciliations");
    WriteSeed(folder, "reconciliations_three_versions_two_subsets", f.readAll());
}

} // namespace

FUZZ_ASAN_DEFAULTS()

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    fuzzstart::QuietApplication(argc, argv);
    static platform::ScopedPrompt scoped(&g_prompt);
    static ScopedWhFrame scopedFrame(&g_frame);
    platform::SetTempRoot(Scratch("fuzz_recon_file").path());
    if (const QString folder = SeedFolder(); !folder.isEmpty()) {
        WriteSeeds(folder);
        std::exit(0);
    }
    g_warehouse = MakeWarehouse(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const fuzzfiles::PromptForInput promptForInput(g_prompt);
    ClearFiles(Scratch("fuzz_recon_file").path());

    CLocalWhDoc wh;
    Require(OpenWarehouse(wh, g_warehouse), "the warehouse does not open", &g_prompt);
    const UINT nVersions = wh.GetVersCount();
    g_frame.pWarehouse = &wh;
    {
        // As the program opens a .LVN: merged into the open warehouse, never kept open.
        CReconDoc recon;
        const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        Require(!recon.OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes, ReconPath())),
            "a reconciliation file stays open");
        Require(recon.GetFile() == nullptr, "a reconciliation file keeps its file");
    }
    g_frame.pWarehouse = nullptr;
    CBlock::SetEncryption(nullptr);

    // A merge never adds or drops a version, and leaves every link inside the warehouse.
    Require(wh.GetVersCount() == nVersions, "the merge changed the version count", &g_prompt);
    const int nCount = static_cast<int>(wh.GetVersCount());
    for (UINT n = 0; n < wh.GetVersCount(); ++n) {
        if (const CVekVersDict* pDict = wh.GetVersion(n))
            Require(pDict->m_iStdVersion >= -1 && pDict->m_iStdVersion < nCount,
                "a version is reconciled to no version of the warehouse", &g_prompt);
    }
    ReadEverything(wh);

    wh.SetModifiedFlag();
    Require(wh.OnSaveDocument(wh.GetPathName()), "the merged warehouse does not save", &g_prompt);
    const WhCounts saved = CountsOf(wh);
    const QByteArray savedBytes = WholeFile(wh.GetFile());
    CLocalWhDoc again;
    Require(OpenWarehouse(again, savedBytes), "the merged warehouse does not open", &g_prompt);
    const WhCounts reopened = CountsOf(again);
    Require(reopened == saved,
        QByteArray("the merged warehouse opens with other counts: saved " + saved.Text() + ", reopened "
            + reopened.Text())
            .constData(),
        &g_prompt);
    ReadEverything(again);
    CBlock::SetEncryption(nullptr);
    return 0;
}

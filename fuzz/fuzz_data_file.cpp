// Fuzz target: opening an interview data file from arbitrary bytes (repair or recovery as needed), reading
// its versions, interviews, values and audit records, and saving and reopening what opened.
#include "common/AuditTrail.h"
#include "common/Block.h"
#include "common/IntDoc.h"
#include "common/IntDocFile.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "fuzz/FuzzDefaults.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Require(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// Records read per input; enough to cover what a small input can hold.
constexpr UINT kMaxVisits = 256;

void ReadEverything(CIntDoc& doc)
{
    for (UINT n = 0; n < std::min(doc.GetVersCount(), kMaxVisits); ++n) {
        CVekVersDict* pDict = doc.GetVersion(n);
        for (UINT v = 0; pDict && v < std::min(pDict->GetVarCount(), kMaxVisits); ++v)
            pDict->GetVarInfo(v);
    }
    for (UINT n = 0; n < std::min(doc.GetIntCount(), kMaxVisits); ++n) {
        CVekIntData* pData = doc.GetInterview(n);
        for (UINT v = 0; pData && v < std::min(pData->GetSize(), kMaxVisits); ++v)
            pData->GetVarData(v);
    }
    const CAuditTrail& trail = doc.GetAuditTrail();
    for (int n = 0; n < std::min(trail.GetCount(), static_cast<int>(kMaxVisits)); ++n)
        trail.CopyRecord(n);
}

// A document starts each input without the identity and kind the last one adopted.
void Reset(CIntDoc& doc)
{
    doc.DeleteContents();
    doc.SetIdentity(QString());
    doc.SetDataKind(0);
    doc.SetAlwaysRelease(true);
}

} // namespace

FUZZ_ASAN_DEFAULTS()

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static platform::ScriptedPrompt prompt; // answers every question No
    static platform::ScopedPrompt scoped(&prompt);
    // One pair of documents for the whole run: each loads the key container once.
    static CIntDoc* pDoc = new CIntDoc;
    static CIntDoc* pAgain = new CIntDoc;
    prompt.Reset();
    CBlock::SetEncryption(nullptr);

    CIntDoc& doc = *pDoc;
    Reset(doc);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!doc.OpenOnFile(std::make_unique<platform::MemFile>(bytes, QStringLiteral("fuzz.ARN"))))
        return 0;
    ReadEverything(doc);

    // What opened must save, and the saved file must open again with the same counts.
    doc.SetModifiedFlag();
    if (doc.OnSaveDocument(doc.GetPathName())) {
        const auto* pSaved
            = static_cast<const platform::MemFile*>(static_cast<CIntDocFile*>(doc.GetFile())->Inner());
        CIntDoc& again = *pAgain;
        Reset(again);
        Require(again.OpenOnFile(
            std::make_unique<platform::MemFile>(pSaved->Data(), QStringLiteral("again.ARN"))));
        Require(again.GetIntCount() == doc.GetIntCount() && again.GetVersCount() == doc.GetVersCount()
            && again.GetAuditCount() == doc.GetAuditCount());
        ReadEverything(again);
        again.DeleteContents();
    }
    doc.DeleteContents();
    CBlock::SetEncryption(nullptr);
    return 0;
}

// Fuzz target: opening a block document from arbitrary bytes, reading its rows and
// auxiliary records, and saving and reopening what opened.
#include "common/Block.h"
#include "common/BlockDocBase.h"
#include "platform/File.h"
#include "platform/Prompt.h"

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

// Rows and records read per input; enough to cover what a small input can hold.
constexpr UINT kMaxVisits = 256;

void ReadEverything(CBlockDocBase& doc)
{
    const UINT nRows = std::min(doc.GetRowCount(), kMaxVisits);
    for (UINT n = 0; n < nRows; ++n) {
        CBlock block;
        if (doc.GetDataHeader(n, &block)) {
            CBlockEntry entry;
            doc.GetEntryFromHeader(&entry, &block);
        }
        CBlock data;
        doc.GetData(n, &data);
        doc.GetCurrentType();
    }
    CBlockArray& aux = doc.GetAuxDirectory();
    const UINT nAux = std::min({ doc.GetAuxCount(), static_cast<UINT>(aux.GetSize()), kMaxVisits });
    for (UINT n = 0; n < nAux; ++n) {
        const CBlockEntry* pEntry = aux.GetAt(static_cast<int>(n));
        if (pEntry && doc.GetFile()->Seek(pEntry->m_dwOffset)) {
            CBlock block;
            block.ReadBlock(doc.GetFile(), BT_AUX_BLOCK);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static platform::ScriptedPrompt prompt;
    static platform::ScopedPrompt scoped(&prompt);
    prompt.Reset();

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CBlockDocBase doc;
    if (!doc.OpenOnFile(std::make_unique<platform::MemFile>(bytes), false)) {
        // The header check is the one failure the document reports itself.
        Require(prompt.Log().size() <= 1);
        return 0;
    }
    Require(prompt.Log().isEmpty());
    ReadEverything(doc);

    // What opened must save, and the saved file must open again.
    if (!doc.OnSaveDocument(doc.GetPathName()))
        return 0;
    const auto* pSaved = static_cast<const platform::MemFile*>(doc.GetFile());
    CBlockDocBase again;
    Require(again.OpenOnFile(std::make_unique<platform::MemFile>(pSaved->Data()), true));
    Require(again.GetRowCount() == doc.GetRowCount() && again.GetAuxCount() == doc.GetAuxCount());
    return 0;
}

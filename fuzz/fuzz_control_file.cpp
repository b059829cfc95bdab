// Fuzz target: opening an interview control file from arbitrary bytes and reading its items, settings,
// pictures and keys.
#include "common/Block.h"
#include "common/BlockItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicGlobalItems.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <array>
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

// Items, records and variables read per input; enough for what a small input holds.
constexpr UINT kMaxVisits = 256;

void ReadEverything(CZicDoc& doc)
{
    const UINT nRows = std::min(doc.GetRowCount(), kMaxVisits);
    for (UINT n = 0; n < nRows; ++n) {
        CBlock block;
        doc.GetRecord(n, &block);
        doc.GetDataType(n);
        std::unique_ptr<CBlockItems> pItems = doc.ReadItem(n, true);
        if (pItems) {
            // What was read must store again.
            CBlock out;
            pItems->PackData(&out);
        }
    }
    CZicGlobalItems global;
    if (doc.ReadGlobalItems(&global, true)) {
        CBlock out;
        global.PackData(&out);
    }
    const UINT nAux = std::min(doc.GetAuxCount(), kMaxVisits);
    for (UINT n = 0; n < nAux; ++n) {
        std::array<QByteArray, 4> bitmaps;
        doc.GetBitmapSet(n, bitmaps);
        QByteArray pattern;
        doc.GetPatternBytes(n, pattern);
        doc.GetAuxType(n);
    }
    doc.HasPatternBlock();
    const UINT nVars = std::min(doc.GetDict().GetVarCount(), kMaxVisits);
    for (UINT n = 0; n < nVars; ++n) {
        doc.GetVarInfo(n);
        doc.ReleaseVar(static_cast<int>(n));
    }
    for (UINT n = 0; n < doc.GetKeyCount(); ++n)
        Require(doc.GetKey(n) != nullptr);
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
    CZicDoc doc;
    // Read-only, as the interview programs open a control file: an empty input
    // then stays an empty document instead of taking a new header.
    if (!doc.OpenOnFile(std::make_unique<platform::MemFile>(bytes, QStringLiteral("fuzz.MUR")), true))
        return 0;
    Require(doc.GetFormat() == ZIC_FORMAT_NO_KEYS || doc.GetFormat() == ZIC_FORMAT_KEYS);
    ReadEverything(doc);
    return 0;
}

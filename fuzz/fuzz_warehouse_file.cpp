// Fuzz target: opening a warehouse data file from arbitrary bytes (any data-file kind), reading its versions
// with their export subsets and fonts, interviews and audit records, and saving and reopening what opened.
#include "common/Block.h"
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzStart.h"
#include "fuzz/WhFuzzRead.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "warehouse/WhDoc.h"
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

// The file is read from memory; only what a save writes beside it (a compaction's
// new file, which the document then reopens) goes to the scratch folder, in memory too.
QString FilePath()
{
    return Scratch("fuzz_warehouse_file").filePath(QStringLiteral("FUZZ.HOB"));
}

bool Open(CWhDoc& doc, const QByteArray& bytes)
{
    CBlock::SetEncryption(nullptr);
    return doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes, FilePath()));
}

} // namespace

FUZZ_ASAN_DEFAULTS()

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    fuzzstart::QuietApplication(argc, argv);
    static platform::ScopedPrompt scoped(&g_prompt);
    static ScopedWhFrame scopedFrame(&g_frame);
    platform::SetTempRoot(Scratch("fuzz_warehouse_file").path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const fuzzfiles::PromptForInput promptForInput(g_prompt);
    ClearFiles(Scratch("fuzz_warehouse_file").path());

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto pDoc = std::make_unique<CWhDoc>();
    if (!Open(*pDoc, bytes)) {
        CBlock::SetEncryption(nullptr);
        return 0;
    }
    ReadEverything(*pDoc);

    // What opened must save (compaction included), and the saved file must open again with the same counts.
    pDoc->SetModifiedFlag();
    if (pDoc->OnSaveDocument(pDoc->GetPathName())) {
        const WhCounts saved = CountsOf(*pDoc);
        const QByteArray savedBytes = WholeFile(pDoc->GetFile());
        pDoc.reset();
        CWhDoc again;
        Require(Open(again, savedBytes), "the saved file does not open", &g_prompt);
        const WhCounts reopened = CountsOf(again);
        Require(reopened == saved,
            QByteArray("the saved file opens with other counts: saved " + saved.Text() + ", reopened "
                + reopened.Text())
                .constData(),
            &g_prompt);
        ReadEverything(again);
    }
    CBlock::SetEncryption(nullptr);
    return 0;
}

// Fuzz target: a user options file (.OPV) from arbitrary bytes, taken into a specification as Options >
// Reset from User Options takes it. A file that is refused leaves the document's options and textures as
// they were; what was taken writes as a user options file that reads back and writes again to the same
// bytes.
//
// With VEK_FUZZ_SEEDS set to a folder, the target writes its seeds there with the project's own writer
// (the options file a specification saves) and ends.
#include "common/Block.h"
#include "designer/model/OptsItems.h"
#include "designer/model/TextureItems.h"
#include "designer/model/VekDoc.h"
#include "designer/settings/UserOptions.h"
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzStart.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

platform::ScriptedPrompt g_prompt; // answers every question with its safe answer

void Require(bool bHolds, const char* what)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "fuzz_user_options: %s\n", what);
    for (const QString& text : g_prompt.Texts())
        std::fprintf(stderr, "  message: %s\n", qPrintable(text));
    std::abort();
}

// A new specification in memory, as File > New makes one.
std::unique_ptr<CVekDoc> NewDoc()
{
    auto pDoc = std::make_unique<CVekDoc>();
    Require(pDoc->OpenDocumentOnFile(std::make_unique<platform::MemFile>(), false), "no new specification");
    return pDoc;
}

// The document's options and textures as a user options file holds them.
QByteArray FileOf(CVekDoc& doc)
{
    QByteArray bytes;
    Require(CUserOptions::Pack(doc.GetOptions(), doc.GetTextures(), bytes), "the options do not write");
    return bytes;
}

void WriteSeed(const QString& folder, const char* name, const QByteArray& bytes)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
        "a seed cannot be written");
}

// A new specification's options, and options with a question-number prefix, a second language and a
// texture of their own.
void WriteSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    WriteSeed(folder, "new_specification", FileOf(*pDoc));
    COptsItems& opts = pDoc->GetOptions();
    opts.SetString(OPT_QNUM_PREFIX, QStringLiteral("Q"));
    opts.Process(0x040C);
    opts.m_nTextureChoice = 1;
    CTextureItems textures;
    textures.InitData();
    textures.m_textureA = QByteArray("\x55\xAA\x55\xAA\x55\xAA\x55\xAA", 8);
    QByteArray bytes;
    Require(CUserOptions::Pack(opts, &textures, bytes), "the options do not write");
    WriteSeed(folder, "prefix_french_texture", bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    fuzzstart::QuietApplication(argc, argv);
    fuzzstart::SeedsIfAsked([](const QString& strFolder) {
        platform::ScopedPrompt scoped(&g_prompt);
        WriteSeeds(strFolder);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static platform::ScopedPrompt scoped(&g_prompt);
    g_prompt.Reset();
    CBlock::SetEncryption(nullptr);

    // A specification costs more to make than an options file to read: one serves a hundred inputs
    // (each reset writes its options record at the end of the specification's file, which grows).
    static std::unique_ptr<CVekDoc> pDoc;
    static unsigned nInputs = 0;
    if (!pDoc || ++nInputs % 100 == 0)
        pDoc = NewDoc();
    const QByteArray before = FileOf(*pDoc);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!CUserOptions::ResetFromBytes(*pDoc, bytes)) {
        Require(g_prompt.Texts().size() == 1
                && g_prompt.Texts().constFirst() == CUserOptions::Text(CUserOptions::IDS_CORRUPT),
            "a refused file does not say it is damaged");
        Require(FileOf(*pDoc) == before, "a refused file changed the document's options");
        return 0;
    }

    // What was taken writes, reads back into a specification's defaults and writes again the same.
    const QByteArray written = FileOf(*pDoc);
    COptsItems opts;
    opts.SetDocument(pDoc.get());
    opts.InitData();
    CTextureItems textures;
    textures.InitData();
    bool bHasTextures = false;
    Require(CUserOptions::Parse(written, opts, textures, bHasTextures) && bHasTextures,
        "the options written do not read back");
    QByteArray again;
    Require(CUserOptions::Pack(opts, &textures, again), "the options read back do not write");
    Require(again == written, "the options read back write other bytes");
    return 0;
}

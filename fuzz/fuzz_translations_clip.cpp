// Fuzz target: the translations clipboard payload (one language's standard texts) from arbitrary bytes,
// pasted into a translations record as the Language Translations dialog pastes it. A pasted language
// copies back to the clipboard as a payload that reads to the same language, name and texts and copies
// again to the same bytes; the record with the pasted language writes and reads back to the same texts.
//
// With VEK_FUZZ_SEEDS set to a folder, the target writes its seeds there with the project's own writer
// (the payload Copy puts on the clipboard) and ends.
#include "common/Block.h"
#include "designer/model/TransClipboard.h"
#include "designer/model/TransItems.h"
#include "fuzz/FuzzStart.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Require(bool bHolds, const char* what)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "fuzz_translations_clip: %s\n", what);
    std::abort();
}

constexpr DWORD kEnglish = 0x0409;
constexpr DWORD kFrench = 0x040C;

int IndexOf(const CTransItems& trans, DWORD dwLCID)
{
    const std::vector<DWORD>& all = trans.m_arrLCIDs.GetAll();
    const auto it = std::find(all.begin(), all.end(), dwLCID);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

// A specification's record: English with its built-in texts, translated, and French not yet translated.
CTransItems MakeRecord()
{
    CTransItems trans;
    trans.InitData();
    trans.Process(kEnglish);
    trans.Process(kFrench);
    trans.m_arrLang[static_cast<size_t>(IndexOf(trans, kEnglish))].nStatus = 1;
    return trans;
}

QByteArray Bytes(const CBlock& block)
{
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

void WriteSeed(const QString& folder, const char* name, const QByteArray& bytes)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
        "a seed cannot be written");
}

// Copy of the built-in English texts, and of French texts with a few translated and one left empty.
void WriteSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    CTransItems trans = MakeRecord();
    QByteArray english = CTransClipboard::Build(trans, IndexOf(trans, kEnglish), QStringLiteral("English"));
    Require(!english.isEmpty(), "the English texts do not copy");
    WriteSeed(folder, "english_built_in", english);
    CTransItems::Lang& french = trans.m_arrLang[static_cast<size_t>(IndexOf(trans, kFrench))];
    french.nStatus = 1;
    french.arrTexts[1] = QStringLiteral("Oui:");
    french.arrTexts[2] = QStringLiteral("Non:");
    french.arrTexts[17] = QStringLiteral("Ne sait pas:");
    french.arrTexts[39].clear();
    french.arrTexts[78] = QStringLiteral("La valeur doit \u00eatre entre {0} et {1}.");
    QByteArray bytes
        = CTransClipboard::Build(trans, IndexOf(trans, kFrench), QStringLiteral("Fran\u00e7ais"));
    Require(!bytes.isEmpty(), "the French texts do not copy");
    WriteSeed(folder, "french_partly_translated", bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzstart::QuietApplication(argc, argv);
    fuzzstart::SeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static platform::ScriptedPrompt prompt;
    static platform::ScopedPrompt scoped(&prompt);
    static const CTransItems base = MakeRecord();
    prompt.Reset();

    const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CTransClipboard::Entry entry;
    if (!CTransClipboard::Parse(payload, entry))
        return 0;

    CTransItems trans = base;
    CTransClipboard::WouldReplace(trans, entry.dwLCID);
    CTransClipboard::Apply(trans, entry);
    const int n = IndexOf(trans, entry.dwLCID);
    Require(n >= 0 && static_cast<size_t>(n) < trans.m_arrLang.size(),
        "the pasted language is not in the record");
    const CTransItems::Lang& pasted = trans.m_arrLang[static_cast<size_t>(n)];
    Require(pasted.nStatus == 1 && pasted.arrTexts == entry.lang.arrTexts, "the record holds other texts");
    trans.m_arrLCIDs.Select(entry.dwLCID);
    for (UINT id = 0; id <= CTransItems::TEXT_COUNT + 1; ++id)
        trans.Text(id);

    // Copy it back: the same language, name and texts, and the same bytes once more.
    const QByteArray copied = CTransClipboard::Build(trans, n, entry.strName);
    Require(!copied.isEmpty(), "the pasted language does not copy");
    CTransClipboard::Entry again;
    Require(CTransClipboard::Parse(copied, again), "the copied payload does not read");
    Require(again.dwLCID == entry.dwLCID && again.strName == entry.strName && again.lang.nStatus == 1
            && again.lang.arrTexts == entry.lang.arrTexts,
        "the copied payload reads to another language");
    CTransItems other = base;
    CTransClipboard::Apply(other, again);
    Require(CTransClipboard::Build(other, IndexOf(other, again.dwLCID), again.strName) == copied,
        "the payload copied again differs");

    // The record with the pasted language writes and reads back with the same texts.
    CBlock block;
    block.SetPosition(0);
    Require(trans.PackData(&block), "the record does not write");
    const QByteArray packed = Bytes(block);
    block.SetPosition(0);
    CTransItems read;
    Require(read.ParseData(&block, false), "the record written does not read back");
    Require(read.m_arrLCIDs.GetAll() == trans.m_arrLCIDs.GetAll(), "the record reads back other languages");
    Require(read.m_arrLang.size() == trans.m_arrLang.size(), "the record reads back another count");
    for (size_t i = 0; i < read.m_arrLang.size(); ++i)
        Require(read.m_arrLang[i].nStatus == trans.m_arrLang[i].nStatus
                && read.m_arrLang[i].arrTexts == trans.m_arrLang[i].arrTexts,
            "the record reads back other texts");
    return 0;
}

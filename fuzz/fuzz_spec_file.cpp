// Fuzz target: opening a specification file from arbitrary bytes (with recovery), reading its rows into
// their element records, its settings and card records, naming its skips through the records, writing the
// records back, and saving and reopening what opened.
#include "common/Block.h"
#include "designer/model/ElementItems.h"
#include "designer/model/ElementSkipSource.h"
#include "designer/model/PropItems.h"
#include "designer/model/VekDoc.h"
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzFiles.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

void Require(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// Agrees to recovery and to the questions of opening and saving; declines to
// retry a failed write.
class AgreeingPrompt : public platform::Prompt
{
public:
    void Show(const QString&, platform::Icon) override { }
    platform::Button Ask(const QString&, platform::Buttons buttons, platform::Icon) override
    {
        switch (buttons) {
        case platform::Buttons::YesNo:
        case platform::Buttons::YesNoCancel:
            return platform::Button::Yes;
        case platform::Buttons::OkCancel:
            return platform::Button::Ok;
        default:
            return platform::Button::Cancel;
        }
    }
};

// The document's own source, the element records, with a table's row count
// kept small so the pass stays short.
class ShortTableSource : public CElementSkipSource
{
public:
    using CElementSkipSource::CElementSkipSource;
    bool ReadTable(CBlock* pData, UINT& nTableRows, QString& strLabels) override
    {
        if (!CElementSkipSource::ReadTable(pData, nTableRows, strLabels))
            return false;
        nTableRows = std::min<UINT>(nTableRows, 4);
        return true;
    }
};

constexpr UINT kMaxVisits = 256;

std::string Nesting(CVekDoc& doc)
{
    std::string out;
    for (UINT n = 0; n < doc.GetRowCount(); ++n)
        out += static_cast<char>('0' + ((doc.GetRowFlags(n) >> 29) & 3));
    return out;
}

void CheckRows(CVekDoc& doc)
{
    // The end row closes the list and carries no nesting.
    Require(doc.GetRowCount() >= 1);
    const UINT nEnd = doc.GetRowCount() - 1;
    Require(doc.GetType(nEnd) == ITEM_END);
    Require(doc.GetRowFlags(nEnd) == 0);
    Require(doc.GetTitle(nEnd) == QStringLiteral("End of Elements"));
}

void ReadEverything(CVekDoc& doc)
{
    const UINT nRows = std::min(doc.GetRowCount(), kMaxVisits);
    for (UINT n = 0; n < nRows; ++n) {
        CBlock data;
        doc.GetData(n, &data);
        if (std::unique_ptr<CElementItems> pItems = doc.ReadElement(n))
            pItems->Changes(pItems.get());
        doc.GetIndent(n);
        doc.GetNormalColor(n);
        doc.IsInTable(static_cast<int>(n));
        doc.LastFlaggedIndex(n, ROW_IN_TABLE);
    }
    doc.LoadBuildOptions();
    for (const UINT nMode : { 1u, 2u, 3u, 4u, 13u, 14u, 15u, 21u })
        doc.FreeBuildOptions(doc.ReadBuildOptions(nMode));
    doc.UnloadBuildOptions();
    doc.ReadTrans(doc.GetLCID());
    // The records read only by the windows: properties, and the handheld
    // record that is carried as it is stored.
    CPropItems props;
    doc.ReadAuxRecord(AUX_PROPERTIES, &props);
    COpaqueItems handheld;
    doc.ReadAuxRecord(AUX_BUILD_HANDHELD, &handheld);
    QStringList cards;
    for (const auto& [strName, pCard] : doc.GetCardMap())
        cards.append(strName);
    for (qsizetype i = 0; i < std::min<qsizetype>(cards.size(), kMaxVisits); ++i)
        doc.GetCard(cards[i]);
    doc.GetSkipNames();
}

QByteArray Packed(CBlockItems& items)
{
    CBlock block;
    block.SetPosition(0);
    if (!items.PackData(&block))
        return QByteArray();
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

// Every element record that reads is written back (stored only when the
// document finds a change); returns, per row, the record as it then packs.
std::map<UINT, QByteArray> WriteElements(CVekDoc& doc)
{
    std::map<UINT, QByteArray> records;
    const UINT nRows = std::min(doc.GetRowCount(), kMaxVisits);
    for (UINT n = 0; n < nRows; ++n) {
        std::unique_ptr<CElementItems> pItems = doc.ReadElement(n);
        if (!pItems)
            continue;
        doc.SetActiveRow(n);
        // A question's kept response bytes take no language a reader added.
        if (!doc.WriteElement(pItems.get()))
            continue;
        const QByteArray packed = Packed(*pItems);
        Require(!packed.isEmpty());
        records[n] = packed;
    }
    return records;
}

// The dictionary packed at its version.
QByteArray PackedDict(const CVarDict& dict)
{
    CBlock block;
    block.SetPosition(0);
    dict.PackDict(&block);
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

// Every settings record as read (or reset from the options) is written back.
void WriteSettings(CVekDoc& doc)
{
    for (const UINT nMode : { 1u, 2u, 3u, 4u, 13u, 14u, 21u }) {
        CBuildItems* pBuild = doc.ReadBuildOptions(nMode);
        Require(pBuild != nullptr);
        doc.WriteBuildOptions(pBuild);
        doc.FreeBuildOptions(pBuild);
    }
    doc.ReadTrans(doc.GetLCID());
    doc.WriteOptions(false);
    doc.WriteTrans();
    doc.WriteTextures();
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
    static AgreeingPrompt prompt;
    static platform::ScopedPrompt scoped(&prompt);
    // Saving writes the discard-undo setting to the profile: keep it out of the user's,
    // and in memory, since each write syncs the profile to disk.
    static const bool bProfileSet = (platform::Profile::SetRoot(fuzzfiles::Scratch("fuzz_spec_file").path()), true);
    (void)bProfileSet;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CVekDoc doc;
    ShortTableSource source(&doc.GetOptions());
    doc.SetSkipNameSource(&source);
    if (!doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes), false))
        return 0;
    CheckRows(doc);
    ReadEverything(doc);
    CheckRows(doc);
    const std::map<UINT, QByteArray> records = WriteElements(doc);
    CheckRows(doc);

    // What opened must save, and the saved file must open again the same.
    doc.SetModifiedFlag(true, false);
    if (!doc.OnSaveDocument(doc.GetPathName()))
        return 0;
    const auto* pSaved = static_cast<const platform::MemFile*>(doc.GetFile());
    CVekDoc again;
    ShortTableSource againSource(&again.GetOptions());
    again.SetSkipNameSource(&againSource);
    Require(again.OpenDocumentOnFile(std::make_unique<platform::MemFile>(pSaved->Data()), false));
    CheckRows(again);
    Require(again.GetRowCount() == doc.GetRowCount());
    Require(Nesting(again) == Nesting(doc));
    Require(again.GetFileVersion() == doc.GetFileVersion());
    Require(again.GetLanguages() == doc.GetLanguages());
    Require(again.GetCardMap().size() == doc.GetCardMap().size());
    Require(again.GetDictionary().GetSize() == doc.GetDictionary().GetSize());
    Require(PackedDict(again.GetDictionary()) == PackedDict(doc.GetDictionary()));
    Require(again.IsValidated() == doc.IsValidated());
    Require(Packed(again.GetOptions()) == Packed(doc.GetOptions()));
    // Each record written back (or found unchanged) reads back as it was.
    for (const auto& [nRow, packed] : records) {
        std::unique_ptr<CElementItems> pItems = again.ReadElement(nRow);
        Require(pItems != nullptr);
        Require(Packed(*pItems) == packed);
    }

    // The settings records written back save and read back as they were written.
    WriteSettings(again);
    again.SetModifiedFlag(true, false);
    if (!again.OnSaveDocument(again.GetPathName()))
        return 0;
    CVekDoc third;
    ShortTableSource thirdSource(&third.GetOptions());
    third.SetSkipNameSource(&thirdSource);
    Require(third.OpenDocumentOnFile(
        std::make_unique<platform::MemFile>(static_cast<const platform::MemFile*>(again.GetFile())->Data()),
        false));
    Require(Packed(third.GetOptions()) == Packed(again.GetOptions()));
    return 0;
}

// Fuzz target: opening a warehouse data file from arbitrary bytes (any data-file kind), reading its versions
// with their export subsets and fonts, interviews and audit records, and saving and reopening what opened.
#include "common/AuditTrail.h"
#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/ExclusionList.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhHooks.h"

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
#include <vector>

namespace {

platform::ScriptedPrompt g_prompt; // answers every question No

// Stops the run; what failed and the messages shown so far go to the report.
void Require(bool bHolds, const char* what)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "fuzz_warehouse_file: %s\n", what);
    for (const QString& text : g_prompt.Texts())
        std::fprintf(stderr, "  message: %s\n", qPrintable(text));
    std::abort();
}

// Records read per input; enough to cover what a small input can hold.
constexpr UINT kMaxVisits = 256;

// Answers every dialog as a user who declines: Cancel to the format upgrade, No to
// replacing, no password, no Save Copy As. Progress runs on, so a save's compaction
// is exercised to its end.
class DecliningFrame : public CNullWhFrame
{
public:
    Upgrade AskFormatUpgrade(const QString&, bool) override { return Upgrade::Cancel; }
};

// Removed when the run ends normally.
std::unique_ptr<QTemporaryDir> g_pDir;

// The file CWhDoc opens: its open steps after the base open (loading every
// interview, the counts) run only in OnOpenDocument, and its save compacts and
// copies through temporary files beside the file, so the bytes go to disk.
QString FilePath()
{
    return g_pDir->filePath(QStringLiteral("FUZZ.HOB"));
}

// Leaves the folder empty: the file, a shipment's receipt, any temporary left over.
void ClearFolder()
{
    QDir dir(g_pDir->path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

struct Counts
{
    UINT nInterviews = 0;
    UINT nVersions = 0;
    UINT nAudit = 0;
    UINT nDeleted = 0;
    std::vector<int> subsets; // per version; -1 without a dictionary
    bool operator==(const Counts&) const = default;

    QByteArray Text() const
    {
        QByteArray text = QByteArray("interviews ") + QByteArray::number(nInterviews) + " versions "
            + QByteArray::number(nVersions) + " audit " + QByteArray::number(nAudit) + " deleted "
            + QByteArray::number(nDeleted) + " subsets";
        for (int n : subsets)
            text += ' ' + QByteArray::number(n);
        return text;
    }
};

Counts CountsOf(CWhDoc& doc)
{
    Counts counts;
    counts.nInterviews = doc.GetIntCount();
    counts.nVersions = doc.GetVersCount();
    counts.nAudit = doc.GetAuditCount();
    counts.nDeleted = doc.GetDelCount(-1);
    for (UINT n = 0; n < std::min(doc.GetVersCount(), kMaxVisits); ++n) {
        const CVekVersDict* pDict = doc.GetVersion(n);
        counts.subsets.push_back(pDict ? pDict->GetNumExLists() : -1);
    }
    return counts;
}

void ReadEverything(CWhDoc& doc)
{
    for (UINT n = 0; n < std::min(doc.GetVersCount(), kMaxVisits); ++n) {
        CVekVersDict* pDict = doc.GetVersion(n);
        if (!pDict)
            continue;
        doc.GetVersionName(n);
        doc.GetVersionState(n);
        for (UINT v = 0; v < std::min(pDict->GetVarCount(), kMaxVisits); ++v)
            pDict->GetVarInfo(v);
        for (int s = 0; s < std::min(pDict->GetNumExLists(), static_cast<int>(kMaxVisits)); ++s) {
            const CExclusionList* pList = pDict->GetExList(s);
            Require(pList != nullptr, "a subset within the count is missing");
            pList->GetName();
            pList->GetLabel();
            for (int v = 0; v < std::min(pList->GetCount() + 1, static_cast<int>(kMaxVisits)); ++v)
                pList->Exclude(v);
        }
        pDict->GetVersFont().GetControlWords();
    }
    doc.GetStdVersion();
    for (UINT n = 0; n < std::min(doc.GetIntCount(), kMaxVisits); ++n) {
        CVekIntData* pData = doc.GetInterview(n);
        for (UINT v = 0; pData && v < std::min(pData->GetSize(), kMaxVisits); ++v)
            pData->GetVarData(v);
    }
    const CAuditTrail& trail = doc.GetAuditTrail();
    for (int n = 0; n < std::min(trail.GetCount(), static_cast<int>(kMaxVisits)); ++n)
        trail.CopyRecord(n);
    doc.GetCompCount();
}

// A document starts each input without the identity, kind, format and options the
// last one adopted.
void Reset(CWhDoc& doc)
{
    doc.DeleteContents();
    doc.SetIdentity(QString());
    doc.SetDataKind(DATAKIND_WAREHOUSE);
    doc.SetFormat(INTDOC_FORMAT_CURRENT);
    doc.SetDefaultOptions();
    doc.SetAlwaysRelease(true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    const QString root = platform::PrivateTempDir();
    Require(!root.isEmpty(), "no private temporary folder");
    g_pDir = std::make_unique<QTemporaryDir>(root + QStringLiteral("/fuzzwh-XXXXXX"));
    Require(g_pDir->isValid(), "no scratch folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static platform::ScopedPrompt scoped(&g_prompt);
    static DecliningFrame frame;
    static ScopedWhFrame scopedFrame(&frame);
    // One pair of documents for the whole run: each loads the key container once.
    static CWhDoc* pDoc = new CWhDoc;
    static CWhDoc* pAgain = new CWhDoc;
    g_prompt.Reset();
    CBlock::SetEncryption(nullptr);

    CWhDoc& doc = *pDoc;
    Reset(doc);
    ClearFolder();
    const QString path = FilePath();
    {
        QFile f(path);
        Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size))
                    == static_cast<qint64>(size),
            "the input cannot be written");
    }
    if (!doc.OnOpenDocument(path)) {
        doc.DeleteContents();
        CBlock::SetEncryption(nullptr);
        return 0;
    }
    ReadEverything(doc);

    // What opened must save, and the saved file must open again with the same counts.
    doc.SetModifiedFlag();
    if (doc.OnSaveDocument(doc.GetPathName())) {
        const Counts saved = CountsOf(doc);
        doc.DeleteContents();
        CBlock::SetEncryption(nullptr);
        CWhDoc& again = *pAgain;
        Reset(again);
        Require(again.OnOpenDocument(path), "the saved file does not open");
        const Counts reopened = CountsOf(again);
        Require(reopened == saved,
            QByteArray("the saved file opens with other counts: saved " + saved.Text() + ", reopened "
                + reopened.Text())
                .constData());
        ReadEverything(again);
        again.DeleteContents();
    }
    doc.DeleteContents();
    CBlock::SetEncryption(nullptr);
    return 0;
}

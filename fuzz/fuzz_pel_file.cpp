// Fuzz target: a paper-interview data file (.PEL) from arbitrary bytes, opened as the data-entry program
// opens one chosen by name (repair or recovery as needed, no control file yet), its key set up, its list
// of interviews and each interview walked. The first interview is written again as the operator leaving
// it changed would write it; the file closed and opened again must hold the same counts, the same list
// and that interview's values as they were.
//
// With VEK_FUZZ_SEEDS set to a folder, the target writes its seeds there with the project's own writers
// (the bundled sample control file's dictionary, interviews keyed and closed by the data document) and
// ends.
#include "common/Block.h"
#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVersDict.h"
#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzStart.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "tools/make_sample/SampleKet.h"

#include <QByteArray>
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
#include <optional>
#include <vector>

namespace {

platform::ScriptedPrompt g_prompt; // answers every question with its safe answer

void Require(bool bHolds, const char* what)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "fuzz_pel_file: %s\n", what);
    for (const QString& text : g_prompt.Texts())
        std::fprintf(stderr, "  message: %s\n", qPrintable(text));
    std::abort();
}

// Interviews and variables visited per input; enough for what a small input holds.
constexpr UINT kMaxVisits = 256;

struct Snapshot
{
    QString strSite;
    QString strSubject;
    std::vector<std::optional<CVekValue>> values;
    bool operator==(const Snapshot&) const = default;
};

Snapshot SnapshotOf(CVekIntData& data)
{
    Snapshot snap;
    snap.strSite = data.m_strSiteID;
    snap.strSubject = data.m_strSubjectID;
    for (UINT v = 0; v < std::min(data.GetSize(), kMaxVisits); ++v) {
        const CVekValue* pValue = data.GetVarData(v);
        snap.values.push_back(pValue ? std::optional<CVekValue>(*pValue) : std::nullopt);
    }
    return snap;
}

struct Listing
{
    std::vector<UINT> statuses;
    std::vector<QString> subjects;
    bool operator==(const Listing&) const = default;
};

Listing ListingOf(CPelDoc& doc)
{
    Listing listing;
    for (const PelInterviewRow& row : doc.GetInterviewRows()) {
        listing.statuses.push_back(row.nStatus);
        listing.subjects.push_back(row.strSubject);
    }
    for (UINT n = 0; n < std::min(doc.GetIntCount(), kMaxVisits); ++n)
        doc.GetInterviewTitle(n);
    return listing;
}

// Walks the interviews from the first, as Next does, reading every value.
void Walk(CPelDoc& doc)
{
    if (!doc.GoToInterview(ID_INTERVIEW_FIRST))
        return;
    for (UINT n = 0; n < kMaxVisits && !doc.IsNewInterview(); ++n) {
        if (CVekIntData* pData = doc.GetRecord())
            SnapshotOf(*pData);
        doc.GetResumeRecord();
        doc.GetStatus();
        doc.IsDeleted();
        if (!doc.GoToInterview(ID_INTERVIEW_NEXT))
            break;
    }
}

// A document starts each input without the identity and key the last one adopted.
void Reset(CPelDoc& doc)
{
    doc.DeleteContents();
    doc.SetIdentity(QString());
    CBlock::SetEncryption(nullptr);
}

void WriteSeed(const QString& folder, const char* name, const QByteArray& bytes)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
        "a seed cannot be written");
}

// Keys interview k into the current record as the entry controller stores values.
void Key(CPelDoc& doc, UINT k, UINT nStatus)
{
    CVekIntData* pData = doc.GetRecord();
    Require(pData != nullptr, "no record to key");
    for (UINT v = 0; v < pData->GetSize(); ++v) {
        CVekValue* pValue = pData->NewVarData(v);
        Require(pValue != nullptr, "no value to key");
        const LONG l = static_cast<LONG>(k * 10 + v + 1);
        pValue->SetRange(l, l, 1);
        pValue->m_lData = l;
        pValue->m_strDisp = QString::number(l);
        pValue->m_wFlags = VAL_SET;
    }
    pData->m_strSiteID = QStringLiteral("S%1").arg(k);
    pData->m_strSubjectID = QStringLiteral("P%1").arg(k);
    pData->m_nStatus = nStatus;
    pData->m_nLastElem = 2;
    pData->SetModified(true);
}

// The sample control file's version keyed by the data document: no interview, two interviews (one
// partly entered), the same with its end blocks cut off (the recovery walk), and with the second
// interview deleted.
void WriteSeeds(const QString& folder)
{
    QTemporaryDir dir;
    Require(dir.isValid(), "no scratch folder");
    const QString path = dir.filePath(QStringLiteral("SAMPLE.KET"));
    Require(sample::WriteSampleKetFile(path), "the sample control file cannot be written");
    CKetInt ket;
    Require(ket.OpenControlFile(path), "the sample control file does not open");
    QDir().mkpath(folder);
    auto make = [&](UINT nInterviews, bool bDeleteLast) {
        CPelDoc doc;
        auto file = std::make_unique<platform::MemFile>(QByteArray(), QStringLiteral("SAMPLE.PEL"));
        platform::MemFile* pFile = file.get();
        Require(doc.OpenDataFileOn(std::move(file), PELMODE_ENTER, &ket.GetDict()), "no new data file");
        Require(doc.GoToInterview(ID_INTERVIEW_START), "no new interview");
        for (UINT k = 0; k < nInterviews; ++k) {
            Key(doc, k, k == 1 ? INTSTATUS_CODE2 : INTSTATUS_CODE3);
            Require(doc.GoToInterview(ID_INTERVIEW_NEXT), "an interview is not written");
        }
        if (bDeleteLast) {
            Require(doc.GoToInterview(ID_INTERVIEW_LAST) && doc.SetDeleted(true), "no deleted interview");
        }
        Require(doc.SaveOnClose(), "the data file does not close");
        return pFile->Data();
    };
    WriteSeed(folder, "new", make(0, false));
    const QByteArray two = make(2, false);
    WriteSeed(folder, "two_interviews", two);
    // The tail and trailer go: what the recovery walk finds is all there is.
    WriteSeed(folder, "two_interviews_cut_tail", two.left(two.size() - 40));
    WriteSeed(folder, "two_interviews_last_deleted", make(2, true));
}

} // namespace

FUZZ_ASAN_DEFAULTS()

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
    // One pair of documents for the whole run: each loads the key container once.
    static CPelDoc* pDoc = new CPelDoc;
    static CPelDoc* pAgain = new CPelDoc;
    const fuzzfiles::PromptForInput promptForInput(g_prompt);

    CPelDoc& doc = *pDoc;
    Reset(doc);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto file = std::make_unique<platform::MemFile>(bytes, QStringLiteral("fuzz.PEL"));
    const platform::MemFile* pFile = file.get();
    // Chosen by name, a data file opens before its control file is known.
    if (!doc.OpenDataFileOn(std::move(file), PELMODE_ENTER, nullptr)) {
        Reset(doc);
        return 0;
    }
    Require(doc.GetDictInUse() != nullptr, "an open data file has no version in use");
    if (!doc.SetUpEncryption(doc.GetDictInUse())) {
        Reset(doc);
        return 0;
    }
    doc.UpdateFrameTexts();
    ListingOf(doc);
    Walk(doc);

    // The first interview, left changed, is written again; what the file holds of it must not change.
    std::optional<Snapshot> first;
    if (doc.GetIntCount() > 0 && doc.GoToInterview(ID_INTERVIEW_FIRST) && !doc.IsNewInterview()
        && doc.IsUpdateAllowed() && doc.GetRecord()) {
        first = SnapshotOf(*doc.GetRecord());
        doc.GetRecord()->SetModified(true);
        if (!doc.GoToInterview(ID_INTERVIEW_NEXT))
            first.reset();
    }
    if (!doc.SaveOnClose()) {
        Reset(doc);
        return 0;
    }
    const Listing listing = ListingOf(doc);
    const UINT nInterviews = doc.GetIntCount();
    const UINT nVersions = doc.GetVersCount();
    const QByteArray saved = pFile->Data();
    Reset(doc);

    CPelDoc& again = *pAgain;
    Reset(again);
    Require(again.OpenDataFileOn(std::make_unique<platform::MemFile>(saved, QStringLiteral("again.PEL")),
                PELMODE_BROWSE, nullptr),
        "the closed file does not open again");
    Require(again.GetIntCount() == nInterviews && again.GetVersCount() == nVersions,
        "the closed file opens with other counts");
    Require(again.SetUpEncryption(again.GetDictInUse()), "the closed file's key is not set up again");
    Require(ListingOf(again) == listing, "the closed file lists other interviews");
    if (first) {
        Require(again.GoToInterview(ID_INTERVIEW_FIRST) && again.GetRecord() != nullptr,
            "the rewritten interview does not read");
        Require(SnapshotOf(*again.GetRecord()) == *first, "the rewritten interview reads other values");
    }
    Reset(again);
    return 0;
}

// CWhExport: the export driver of the warehouse, with the text export and the interviewer comments log.
#include "warehouse/WhExport.h"

#include "common/BlockArray.h"
#include "common/ExportFile.h"
#include "common/ExportItems.h"
#include "common/IntDoc.h"
#include "common/IntDocFile.h"
#include "common/IntRecordCopy.h"
#include "common/OrderedChunks.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Codepage.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "warehouse/EnkDoc.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportDatabase.h"
#include "warehouse/ExportSASXml.h"
#include "warehouse/ExportSPSS.h"
#include "warehouse/ExportSasFormats.h"
#include "warehouse/ExportSasTransport.h"
#include "warehouse/ExportStata.h"
#include "warehouse/WhDoc.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

const QString kBlankLine = QStringLiteral("\r\n\r\n");

// The designer's "Do not include in exported data set" of an automatic element:
// a bit of the built variable's type bits. On a question's variable the same bit
// marks a pick-one list, which is exported.
constexpr int kVarTypeNoExport = 0x40;

QString Text(const char* format)
{
    return QString::fromUtf8(format);
}

// Whether every value the interview has stored reads. A value never stored (no
// offset) is simply absent; one changed and not yet written is already in memory.
bool AllValuesRead(CVekIntData& data)
{
    for (UINT v = 0; v < data.GetSize(); ++v)
        if (data.GetOffset(v) != 0 && !data.GetLoaded(v) && !data.GetVarData(v))
            return false;
    return true;
}

// The values of one interview as the export's writers read them: a record in
// memory, bound to the standard dictionary, filled from each interview read in
// turn. A slot the interview never stored stays empty, as it reads in the file.
class CInterviewCopy
{
public:
    explicit CInterviewCopy(UINT nSlots) { m_data.Create(nullptr, nSlots, BT_DATA_VALUES, false); }

    // Takes interview source's properties and every value it stored; false, with
    // nothing bound, when a stored value does not read. An interview recorded
    // before reconciliation added variables to the standard stores fewer values
    // than the dictionary holds: the variables it never had are not answered.
    bool Fill(CVekIntData& source)
    {
        const UINT nSlots = m_data.GetSize();
        const UINT nStored = source.GetSize();
        if (nStored > nSlots)
            return false;
        for (UINT v = 0; v < nSlots; ++v) {
            if (v >= nStored || source.GetOffset(v) == 0) {
                if (m_data.GetLoaded(v))
                    m_data.Release(static_cast<int>(v));
                continue;
            }
            // The copy holds its values in memory only: what it has is taken as it
            // lies, and each stored value is decoded once, straight into the copy's
            // slot, whose texts' storage the last interview left for it.
            auto* pCopy = static_cast<CVekValue*>(m_data.GetLoaded(v));
            if (!pCopy)
                pCopy = m_data.NewVarData(v);
            if (!source.ReadValue(v, *pCopy))
                return false;
        }
        CopyRecordHeader(source, m_data);
        return true;
    }

    CVekIntData& Data() { return m_data; }

private:
    CVekIntData m_data;
};

// Past eight threads the writer is what the export waits for.
constexpr UINT kMostReadThreads = 8;
// The values of a run of interviews read at once (256 interviews of 50 variables),
// and the interviews of a run at most.
constexpr std::uint64_t kChunkValues = 12800;
constexpr UINT kMostChunk = 256;
// How far past a run's last trailer its reader's window may reach.
constexpr std::int64_t kRunTrailerReach = 4096;
// Runs of cases made on the threads are this many times longer (see ForEachInterviewRead).
constexpr std::uint64_t kCaseRunScale = 4;
// A run of cases holds about this many bytes at most where the writer says how
// large its cases are: about one write of the export file's buffer. SAS XML's
// elements (2.7 KB for 50 variables) in runs of 1,024 held 2.8 MB each, twelve
// runs waiting doubled the export's peak memory, and the writer's copy of runs
// long out of the cache was a third of the process's samples.
constexpr std::uint64_t kCaseRunBytes = CExportFile::kBufferSize;
// A warehouse of fewer interviews is read on the writer's thread: the threads'
// own readers would take longer to open than the reading they take over.
constexpr UINT kThreadedFrom = 2048;
// Threads that read and make the cases by default, when the machine has the cores
// (three quarters of them, the rest left to the writer and to other work): on a
// warehouse of 100,000 interviews, once the writer's thread only appends the runs,
// six of eight cores took a tenth off the SPSS, Stata, SAS transport and flat
// database exports against four; reading is what they wait for.
constexpr UINT kDefaultReadThreads = 6;
// A writer that reads the records on its own thread (text, the databases) keeps
// that thread busy formatting: two reading threads beside it, on a machine of
// eight cores, took a sixth to a quarter off the text and database exports.
constexpr UINT kDefaultRecordThreads = 2;

// A run of interviews read by one thread: the records of those that read whole,
// in order, and how many were left out. The records are kept for the next run.
// When the writer makes its cases from a record alone, the run holds the cases
// instead, one record being reused for every interview.
struct CReadChunk
{
    std::vector<std::unique_ptr<CInterviewCopy>> copies;
    std::size_t nCopies = 0;
    UINT nNotExported = 0;
    CCaseRun run;
    void Reset()
    {
        nCopies = 0;
        nNotExported = 0;
        run.Reset();
    }
};

// Asks the system to lay the n bytes at p out in huge pages, where it offers them.
void AdviseHugePages(char* p, std::size_t n)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    ::madvise(p, n, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

// Memory for the kept cases in large blocks, each asked of the system at once and
// laid out in huge pages where the system offers them: touched page by page, the
// 56 MB of a large export cost more in page faults than the cases took to make.
class CBigBlock
{
public:
    explicit CBigBlock(qsizetype nBytes)
    {
        constexpr std::size_t kHuge = std::size_t { 2 } << 20;
        std::size_t n = static_cast<std::size_t>(nBytes);
        if (n >= kHuge) {
            n = (n + kHuge - 1) / kHuge * kHuge;
            m_p = static_cast<char*>(std::aligned_alloc(kHuge, n));
            if (m_p)
                AdviseHugePages(m_p, n);
        } else {
            m_p = static_cast<char*>(std::malloc(std::max<std::size_t>(n, 1)));
        }
        if (!m_p)
            throw std::bad_alloc();
        m_nSize = static_cast<qsizetype>(n);
    }
    ~CBigBlock() { std::free(m_p); }
    CBigBlock(const CBigBlock&) = delete;
    CBigBlock& operator=(const CBigBlock&) = delete;

    char* Data() const { return m_p; }
    qsizetype Size() const { return m_nSize; }
    qsizetype nUsed = 0;

private:
    char* m_p = nullptr;
    qsizetype m_nSize = 0;
};

// The cases a format keeps while it counts them, in the order they are written:
// in memory up to a limit, in a temporary file of their own beyond that, so that
// a large warehouse still exports in bounded memory. The file is made in the
// folder given (the output's), removed with the spool, and readable by its owner
// only. Each case is its length (32 bits) and its bytes; a run of cases is never
// split between blocks.
class CRowSpool
{
public:
    CRowSpool(qsizetype nLimit, const QString& strFolder)
        : m_nLimit(std::max<qsizetype>(nLimit, 1))
        , m_file(QDir(strFolder).filePath(QStringLiteral("vek-export-XXXXXX.tmp")))
    {
    }

    // One case.
    bool PutRow(const QByteArray& row)
    {
        const auto n = static_cast<std::uint32_t>(row.size());
        char* p = Room(static_cast<qsizetype>(sizeof n) + row.size());
        std::memcpy(p, &n, sizeof n);
        std::memcpy(p + sizeof n, row.constData(), n);
        return Added(static_cast<qsizetype>(sizeof n) + row.size(), 1);
    }
    // nCases cases, each its length and its bytes.
    bool Put(const QByteArray& bytes, UINT nCases)
    {
        if (bytes.isEmpty())
            return true;
        std::memcpy(Room(bytes.size()), bytes.constData(), static_cast<std::size_t>(bytes.size()));
        return Added(bytes.size(), nCases);
    }
    // Ends the keeping; the cases are taken from the first on.
    bool Rewind()
    {
        m_iTake = 0;
        m_at = 0;
        if (!m_file.isOpen())
            return true;
        if (!Spill() || !m_file.flush() || !m_file.seek(0))
            return false;
        m_buffer.resize(0);
        return true;
    }
    UINT Count() const { return m_nCount; }
    // The next case, where it lies until the next Take.
    bool Take(const char*& pRow, qsizetype& nRow)
    {
        std::uint32_t n = 0;
        if (!m_file.isOpen()) {
            while (m_iTake < m_blocks.size() && m_at >= m_blocks[m_iTake]->nUsed) {
                ++m_iTake;
                m_at = 0;
            }
            if (m_iTake >= m_blocks.size())
                return false;
            const CBigBlock& block = *m_blocks[m_iTake];
            if (block.nUsed - m_at < static_cast<qsizetype>(sizeof n))
                return false;
            std::memcpy(&n, block.Data() + m_at, sizeof n);
            if (block.nUsed - m_at - static_cast<qsizetype>(sizeof n) < static_cast<qsizetype>(n))
                return false;
            pRow = block.Data() + m_at + sizeof n;
            nRow = n;
            m_at += static_cast<qsizetype>(sizeof n + n);
            return true;
        }
        if (!Have(sizeof n))
            return false;
        std::memcpy(&n, m_buffer.constData() + m_at, sizeof n);
        m_at += sizeof n;
        if (!Have(n))
            return false;
        pRow = m_buffer.constData() + m_at;
        nRow = n;
        m_at += n;
        return true;
    }

private:
    // The blocks' size, at most a quarter of the limit; a larger run has a block
    // of its own size.
    static constexpr qsizetype kBlockSize = qsizetype { 8 } << 20;
    // The file is read back in pieces of at most this size.
    static constexpr qsizetype kMostRead = qsizetype { 4 } << 20;

    // Room for n bytes at the end of the last block, or in a new one.
    char* Room(qsizetype n)
    {
        if (m_blocks.empty() || m_blocks.back()->Size() - m_blocks.back()->nUsed < n)
            m_blocks.push_back(std::make_unique<CBigBlock>(std::max(n, std::min(kBlockSize, m_nLimit / 4))));
        CBigBlock& block = *m_blocks.back();
        return block.Data() + block.nUsed;
    }
    bool Added(qsizetype nBytes, UINT nCases)
    {
        m_blocks.back()->nUsed += nBytes;
        m_nCount += nCases;
        m_nHeld += nBytes;
        if (m_nHeld < m_nLimit)
            return true;
        if (!m_file.isOpen() && !m_file.open())
            return false;
        return Spill();
    }
    bool Spill()
    {
        bool ok = true;
        for (const auto& pBlock : m_blocks)
            ok = ok && m_file.write(pBlock->Data(), pBlock->nUsed) == pBlock->nUsed;
        // The last block takes the next cases, in the memory it already has.
        if (!m_blocks.empty()) {
            std::unique_ptr<CBigBlock> pLast = std::move(m_blocks.back());
            pLast->nUsed = 0;
            m_blocks.clear();
            m_blocks.push_back(std::move(pLast));
        }
        m_nHeld = 0;
        return ok;
    }
    // Whether n more bytes are at hand, reading on from the file when not.
    bool Have(qsizetype n)
    {
        if (m_buffer.size() - m_at >= n)
            return true;
        m_buffer.remove(0, m_at);
        m_at = 0;
        while (m_buffer.size() < n) {
            const QByteArray more
                = m_file.read(std::max<qsizetype>(std::min(m_nLimit, kMostRead), n - m_buffer.size()));
            if (more.isEmpty())
                return false;
            m_buffer.append(more);
        }
        return true;
    }

    // What is held in memory at most before it goes to the file.
    const qsizetype m_nLimit;
    QTemporaryFile m_file;
    std::vector<std::unique_ptr<CBigBlock>> m_blocks; // in memory, in order
    qsizetype m_nHeld = 0;
    std::size_t m_iTake = 0;
    QByteArray m_buffer; // read back from the file
    qsizetype m_at = 0;
    UINT m_nCount = 0;
};

} // namespace

CWhExport::CWhExport(CWhDoc& doc)
    : m_doc(doc)
{
}

QStringList CWhExport::SubsetNames()
{
    QStringList names { QStringLiteral("<all variables>"), QStringLiteral("<settings from Dividi Dudodi>") };
    if (CVekVersDict* pDict = m_doc.GetStdVersion()) {
        for (int i = 0; i < pDict->GetNumExLists(); ++i)
            if (const CExclusionList* pList = pDict->GetExList(i))
                names << pList->GetName();
    }
    return names;
}

int CWhExport::SubsetPosition(int iStored)
{
    if (iStored == WH_SUBSET_ALL)
        return 0;
    CVekVersDict* pDict = m_doc.GetStdVersion();
    if (iStored >= 0 && pDict && iStored < pDict->GetNumExLists())
        return iStored + 2;
    return 1;
}

bool CWhExport::BuildSubset(CVekVersDict* pDict, int iSubset, CExclusionList& list)
{
    if (!pDict)
        return false;
    if (iSubset >= 0) {
        const CExclusionList* pSaved = pDict->GetExList(iSubset);
        if (pSaved) {
            list.CopyFrom(*pSaved);
            return true;
        }
    }
    list.Initialize(pDict);
    if (iSubset == WH_SUBSET_ALL) {
        list.IncludeAll();
        return true;
    }
    // The designer's settings also leave out the automatic variables its author
    // kept out of exported data, which the build marks in their type bits.
    for (UINT i = 0; i < pDict->GetVarCount(); ++i) {
        const CVekVar* pVar = pDict->GetVarInfo(i);
        if (pVar && (pVar->m_iType & VARTYPE_AUTOMATIC) != 0 && (pVar->m_iType & kVarTypeNoExport) != 0)
            list.SetStatus(true, static_cast<int>(i));
    }
    return true;
}

void CWhExport::StoreChoices(UINT nType, const QString& strPath, int iSubset, const QByteArray& itemsBefore)
{
    const QString strTitle = QFileInfo(strPath).fileName();
    const bool bChanged = nType != m_doc.m_nExportType || iSubset != m_doc.m_iExportSubset
        || strTitle != QFileInfo(m_doc.m_strExportPath).fileName()
        || PackExportItems(m_doc.m_ExportItems) != itemsBefore;
    m_doc.m_nExportType = nType;
    m_doc.m_strExportPath = strPath;
    m_doc.m_iExportSubset = iSubset;
    if (bChanged)
        m_doc.SetModifiedFlag(true);
}

QString CWhExport::SideReadPath(UINT nStd) const
{
    // What the file holds is what the document holds only while nothing is
    // waiting to be saved; a version under a key is read by the document alone.
    if (m_doc.IsModified() || !m_doc.GetFile() || m_doc.GetCryptData(nStd) != nullptr
        || m_doc.GetCryptState(nStd) != CRYPT_STATE_READY)
        return {};
    return m_doc.GetFile()->Path();
}

std::unique_ptr<CIntDoc> CWhExport::OpenSideReader(const QString& strPath, UINT nStd, UINT nSlots) const
{
    // The document holds the file's lock; this handle only reads beside it.
    auto file = platform::DiskFile::Open(
        strPath, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyNone);
    if (!file)
        return nullptr;
    auto pReader = std::make_unique<CIntDoc>();
    pReader->SetAlwaysRelease(true);
    if (!pReader->OpenReaderOf(m_doc, std::move(file)))
        return nullptr;
    const CVekVersDict* pDict = pReader->GetVersion(nStd);
    if (!pDict || pDict->GetSize() != nSlots || pReader->GetCryptData(nStd) != nullptr
        || pReader->GetCryptState(nStd) != CRYPT_STATE_READY)
        return nullptr;
    return pReader;
}

std::unique_ptr<CIntDoc> CWhExport::SideReader(UINT nStd, UINT nSlots, QString& strPath) const
{
    strPath = SideReadPath(nStd);
    if (strPath.isEmpty())
        return nullptr;
    // What the file has to say as it opens, the document said when it opened it.
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    return OpenSideReader(strPath, nStd, nSlots);
}

struct CWhExport::CaseRuns
{
    // Called on the writer's thread, once for each thread that makes cases.
    std::function<std::unique_ptr<CCaseMaker>()> newMaker;
    // Each case preceded by its length, as the kept cases are.
    bool bLengths = false;
    // The writer's CaseBytes.
    qsizetype nCaseBytes = 0;
    std::function<bool(CCaseRun& run)> take;
};

namespace {

// Makes the case of the interview whose record is values at the end of run.
void MakeCase(CCaseMaker& maker, CVekIntData& values, CCaseRun& run, bool bLengths)
{
    if (!bLengths) {
        maker.Make(values, run);
        return;
    }
    const qsizetype nAt = run.bytes.size();
    run.bytes.resize(nAt + static_cast<qsizetype>(sizeof(std::uint32_t)));
    maker.Make(values, run);
    const auto n = static_cast<std::uint32_t>(run.bytes.size() - nAt - sizeof(std::uint32_t));
    std::memcpy(run.bytes.data() + nAt, &n, sizeof n);
}

} // namespace

bool CWhExport::ForEachCaseRun(CVekVersDict& dict, UINT& nNotExported, const CaseRuns& runs)
{
    const UINT nStd = static_cast<UINT>(m_doc.GetStandard());
    QString strPath;
    if (std::unique_ptr<CIntDoc> pReader = SideReader(nStd, dict.GetSize(), strPath))
        return ForEachInterviewRead(strPath, *pReader, dict, nNotExported, {}, &runs);
    // Through the document's own records, one case a run.
    std::unique_ptr<CCaseMaker> pMaker = runs.newMaker();
    CCaseRun run;
    return ForEachInterview(dict, nNotExported, [&] {
        run.Reset();
        MakeCase(*pMaker, *dict.GetValues(), run, runs.bLengths);
        return runs.take(run);
    });
}

UINT CWhExport::ExpectedInterviews() const
{
    const UINT nStd = static_cast<UINT>(m_doc.GetStandard());
    UINT nExpected = 0;
    for (UINT i = 0; i < m_doc.GetIntCount(); ++i) {
        const CBlockEntry* pEntry = m_doc.GetIntEntry(i);
        if (pEntry && (pEntry->m_dwAttributeB & INTSTATUS_DELETED) == 0 && pEntry->m_nType == nStd)
            ++nExpected;
    }
    return nExpected;
}

bool CWhExport::ForEachInterview(CVekVersDict& dict, UINT& nNotExported, const std::function<bool()>& fn)
{
    const UINT nStd = static_cast<UINT>(m_doc.GetStandard());
    QString strPath;
    if (std::unique_ptr<CIntDoc> pReader = SideReader(nStd, dict.GetSize(), strPath))
        return ForEachInterviewRead(strPath, *pReader, dict, nNotExported, fn);
    std::vector<bool> loadedBefore;
    for (UINT i = 0; i < m_doc.GetIntCount(); ++i) {
        const CBlockEntry* pEntry = m_doc.GetIntEntry(i);
        if (!pEntry || (pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0)
            continue;
        if (pEntry->m_nType != nStd) {
            ++nNotExported;
            continue;
        }
        // A damaged interview is counted with those left out, not shown one box at a time.
        platform::LogPrompt quiet;
        std::optional<platform::ScopedPrompt> scope(std::in_place, &quiet);
        // A record this export loads itself is let go with its line: no window holds
        // it and it carries no unsaved change, so the walk stays in one record's memory.
        const bool bHeldBefore = m_doc.IsInterviewLoaded(i);
        CVekIntData* pData = m_doc.GetInterview(i);
        if (!pData) {
            ++nNotExported;
            continue;
        }
        // The values this export reads are let go again once the line is written,
        // so that a large warehouse exports in the memory of one interview. Values
        // loaded before (a window may show them) and values changed but not yet
        // stored (no offset) stay.
        const UINT nSlots = pData->GetSize();
        loadedBefore.assign(nSlots, false);
        for (UINT v = 0; v < nSlots; ++v)
            loadedBefore[v] = pData->GetLoaded(v) != nullptr;
        const auto releaseRead = [&] {
            if (!bHeldBefore) {
                m_doc.UnloadInterview(i);
                return;
            }
            for (UINT v = 0; v < nSlots && v < pData->GetSize(); ++v) {
                if (!loadedBefore[v] && pData->GetLoaded(v) && pData->GetOffset(v) != 0)
                    pData->Release(static_cast<int>(v));
            }
        };
        // Written with a value missing, a damaged interview would pass for a
        // complete one; it is left out as one that does not read.
        const bool bWhole = AllValuesRead(*pData);
        scope.reset();
        if (!bWhole) {
            releaseRead();
            ++nNotExported;
            continue;
        }
        dict.SetValues(pData);
        const bool ok = fn();
        dict.SetValues(nullptr);
        releaseRead();
        if (!ok)
            return false;
    }
    return true;
}

bool CWhExport::ForEachInterviewRead(const QString& strPath, CIntDoc& reader, CVekVersDict& dict,
    UINT& nNotExported, const std::function<bool()>& fn, const CaseRuns* pRuns)
{
    // The interviews are read in directory order, which is the order the file
    // holds them in, in runs: each run by a thread of its own through a document
    // of its own, with one read window, each value decoded once into records in
    // memory. A writer that makes its cases from a record alone makes them there
    // too; any other reads the records, bound to the dictionary, as often as it
    // likes. The writer takes the runs back in order on this thread. The
    // document's own records, and the values a window may show, are not touched.
    const UINT nStd = static_cast<UINT>(m_doc.GetStandard());
    const UINT nSlots = dict.GetSize();
    const UINT nCount = m_doc.GetIntCount();
    UINT nThreads = m_nReadThreads;
    if (nThreads == 0) {
        // A writer that reads the records itself formats them on its own thread;
        // the threads take the reading off it, a quarter of the cores at most, so
        // that the writer's thread and other work keep the rest.
        const UINT nCores = std::thread::hardware_concurrency();
        if (nCount < kThreadedFrom)
            nThreads = 1;
        else if (pRuns)
            nThreads = std::clamp(nCores * 3 / 4, 1u, kDefaultReadThreads);
        else
            nThreads = std::clamp(nCores / 4, 1u, kDefaultRecordThreads);
    }
    nThreads = std::min(nThreads, kMostReadThreads);
    // Read on the writer's thread, a run of one interview holds the least. Cases
    // made on the threads hold one record a thread, and their runs are longer:
    // each run's reader reads a window past its end, and hands its run over once.
    const std::uint64_t nRunScale = pRuns ? kCaseRunScale : 1;
    std::uint64_t nRunLength = kChunkValues * nRunScale / std::max<UINT>(nSlots, 1);
    if (pRuns && pRuns->nCaseBytes > 0)
        nRunLength = std::min<std::uint64_t>(
            nRunLength, kCaseRunBytes / static_cast<std::uint64_t>(pRuns->nCaseBytes));
    const UINT nChunk = m_nReadChunk > 0 ? m_nReadChunk
        : nThreads == 1 && !pRuns
        ? 1
        : static_cast<UINT>(std::clamp<std::uint64_t>(nRunLength, 1, kMostChunk * nRunScale));
    const UINT nChunks = static_cast<UINT>((std::uint64_t(nCount) + nChunk - 1) / nChunk);
    if (nChunks < 2)
        nThreads = 1;
    const bool bLengths = pRuns && pRuns->bLengths;
    const bool bRunsApart = nThreads > 1;
    const auto make = [nStd, nSlots, nChunk, nCount, bLengths, bRunsApart, pDict = &dict](
                          CIntDoc& from, CCaseMaker* pMaker, UINT c, CReadChunk& chunk) {
        const UINT nBegin = c * nChunk;
        const UINT nEnd = nBegin + std::min(nChunk, nCount - nBegin);
        // Read on several threads, the run's reader reads up to its last trailer
        // and a little more (a trailer of 50 values is about 600 bytes): the
        // file after it is the next run's, which another thread reads.
        auto* pView = bRunsApart ? dynamic_cast<CIntDocFile*>(from.GetFile()) : nullptr;
        if (pView) {
            DWORD dwLast = 0;
            for (UINT i = nBegin; i < nEnd; ++i) {
                if (const CBlockEntry* pEntry = from.GetIntEntry(i))
                    dwLast = std::max(dwLast, pEntry->m_dwOffset);
            }
            pView->SetPassEnd(std::int64_t { dwLast } + kRunTrailerReach);
        }
        for (UINT i = nBegin; i < nEnd; ++i) {
            const CBlockEntry* pEntry = from.GetIntEntry(i);
            if (!pEntry || (pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0)
                continue;
            if (pEntry->m_nType != nStd) {
                ++chunk.nNotExported;
                continue;
            }
            CVekIntData* pData = from.GetInterview(i);
            if (chunk.copies.size() <= chunk.nCopies) {
                chunk.copies.push_back(std::make_unique<CInterviewCopy>(nSlots));
                chunk.copies.back()->Data().SetDict(pDict);
            }
            // Written with a value missing, a damaged interview would pass for a
            // complete one; it is left out as one that does not read.
            if (!pData || !chunk.copies[chunk.nCopies]->Fill(*pData))
                ++chunk.nNotExported;
            else if (pMaker)
                MakeCase(*pMaker, chunk.copies[chunk.nCopies]->Data(), chunk.run, bLengths);
            else
                ++chunk.nCopies;
        }
        if (pView)
            pView->SetPassEnd(-1);
    };

    // A damaged interview is counted with those left out, not shown one box at a
    // time; nothing here or in the writers asks the user anything meanwhile.
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    // Each thread's maker, asked for here on the writer's thread; the last is its own.
    std::vector<std::unique_ptr<CCaseMaker>> makers;
    for (UINT t = 0; pRuns && t <= (nThreads > 1 ? nThreads : 0); ++t)
        makers.push_back(pRuns->newMaker());
    COrderedChunks<CReadChunk> chunks(nChunks, nThreads > 1 ? nThreads : 0);
    for (UINT t = 0; nThreads > 1 && t < nThreads; ++t) {
        CCaseMaker* pMaker = pRuns ? makers[t].get() : nullptr;
        chunks.Start([this, strPath, nStd, nSlots, make, pMaker]() -> COrderedChunks<CReadChunk>::Maker {
            std::shared_ptr<CIntDoc> pOwn = OpenSideReader(strPath, nStd, nSlots);
            if (!pOwn)
                return nullptr;
            return [pOwn, make, pMaker](UINT c, CReadChunk& chunk) { make(*pOwn, pMaker, c, chunk); };
        });
    }
    CCaseMaker* pHere = pRuns ? makers.back().get() : nullptr;
    const auto makeHere = [&](UINT c, CReadChunk& chunk) { make(reader, pHere, c, chunk); };
    bool ok = true;
    for (UINT c = 0; ok && c < nChunks; ++c) {
        CReadChunk& chunk = chunks.Take(c, makeHere);
        nNotExported += chunk.nNotExported;
        if (pRuns)
            ok = pRuns->take(chunk.run);
        for (std::size_t k = 0; ok && k < chunk.nCopies; ++k) {
            dict.SetValues(&chunk.copies[k]->Data());
            ok = fn();
            dict.SetValues(nullptr);
        }
        chunks.Done(c);
    }
    chunks.Finish();
    return ok;
}

int CWhExport::ExportCodePage(const CVekVersDict& dict)
{
    if ((dict.GetVersion().wPlatform & 0x4000) != 0)
        return 0;
    return platform::codepage::CodePageOfCharSet(dict.GetVersCharSet());
}

QString CWhExport::ReportText(UINT nType, const QString& strPath, UINT nExported, UINT nNotExported)
{
    if (nType == EXPORT_COMMENTS)
        return nExported == 0
            ? Text("0 comments were exported to %1.").arg(strPath)
            : Text("Comments from %1 interview(s) have been exported to %2.").arg(nExported).arg(strPath);
    QString str = Text("%1 interview(s) have been exported to %2.").arg(nExported).arg(strPath);
    if (nNotExported == 1)
        str += kBlankLine
            + Text("1 interview was not included in the export because it has not been converted to the "
                   "standard "
                   "version.");
    else if (nNotExported > 1)
        str += kBlankLine
            + Text(
                "%1 interviews were not included in the export because they have not been converted to the "
                "standard version.")
                  .arg(nNotExported);
    if (nType == EXPORT_SAS_XML) {
        const QString strBase = CExportSASXml::BaseOf(strPath);
        str += Text("\r\n\r\nVersion details were written to:\r\n\r\n%1_Map.XML\r\n%1_Fmt.XML\r\n%1.SAS")
                   .arg(strBase);
    }
    return str;
}

QStringList CWhExport::TargetsOf(UINT nType, const QString& strPath)
{
    if (nType != EXPORT_SAS_XML)
        return { strPath };
    const QString strBase = CExportSASXml::BaseOf(strPath);
    return { strPath, strBase + QStringLiteral("_Map.XML"), strBase + QStringLiteral("_Fmt.XML"),
        strBase + QStringLiteral(".SAS") };
}

QStringList CWhExport::HeldFiles() const
{
    QStringList held { m_doc.GetPathName() };
    // An encrypted copy stays the only lasting copy of its interviews while its
    // plain copy is open.
    if (const auto* pEnk = dynamic_cast<const CEnkDoc*>(&m_doc))
        held << pEnk->GetEncPath();
    return held + m_heldFiles;
}

QString CWhExport::RefusedTarget(const QStringList& targets) const
{
    const QStringList held = HeldFiles();
    for (const QString& strTarget : targets) {
        const QString strName = QDir::toNativeSeparators(QFileInfo(strTarget).absoluteFilePath());
        for (const QString& strHeld : held)
            if (!strHeld.isEmpty() && platform::SameFile(strTarget, strHeld))
                return Text("%1 is open in this program, so an export cannot replace it.  Choose another "
                            "file name.")
                    .arg(strName);
        if (platform::IsLockedByOther(strTarget))
            return Text("%1 is in use by another program, so an export cannot replace it.  Choose another "
                        "file name.")
                .arg(strName);
    }
    return {};
}

QString CWhExport::RefusalFor(UINT nType, const QString& strPath) const
{
    return RefusedTarget(TargetsOf(nType, strPath));
}

WhExportResult CWhExport::Export(UINT nType, const QString& strPath, int iSubset)
{
    WhExportResult result;
    const int iStd = m_doc.GetStdVersion() ? m_doc.GetStandard() : -1;
    if (iStd < 0) {
        result.strReport = Text("The warehouse has no standard version to export.");
        return result;
    }
    // Before anything is asked or written: replacing an open file loses what it holds.
    result.strReport = RefusalFor(nType, strPath);
    if (!result.strReport.isEmpty())
        return result;
    if (m_doc.IsVersionLocked(static_cast<UINT>(iStd))) {
        bool bViewsChanged = false;
        if (!m_doc.DecodeVersion(static_cast<UINT>(iStd), bViewsChanged))
            return result; // refused: the password box said why
    }
    CVekVersDict* pDict = m_doc.GetVersion(static_cast<UINT>(iStd));
    if (!pDict) {
        result.strReport = Text("The warehouse has no standard version to export.");
        return result;
    }
    CExclusionList list;
    BuildSubset(pDict, iSubset, list);
    // The comments log takes every variable's notes, and the format library every
    // variable's codes: the subset leaves nothing out of either.
    if (nType != EXPORT_COMMENTS && nType != EXPORT_SAS_FORMATS) {
        bool bAny = false;
        ForEachExported(pDict, &list, [&](const CVekVar&) {
            bAny = true;
            return false;
        });
        if (!bAny) {
            result.strReport = Text(MSG_EXPORT_NO_VARIABLES);
            return result;
        }
    }
    switch (nType) {
    case EXPORT_TEXT:
        return ExportText(*pDict, list, strPath);
    case EXPORT_COMMENTS:
        return ExportComments(*pDict, strPath);
    case EXPORT_SAS_FORMATS: {
        CExportSasFormats formats(m_doc.m_ExportItems, ExportCodePage(*pDict));
        // Before the index is asked for: a library the names refuse is refused
        // before the user has chosen a file for it.
        result.strReport = formats.CheckDictionary(*pDict);
        if (!result.strReport.isEmpty())
            return result;
        QString strIndex = CExportSasFormats::DefaultIndexPath(strPath);
        if (m_askIndexPath) {
            strIndex = m_askIndexPath(strIndex);
            if (strIndex.isEmpty())
                return result; // cancelled: nothing written, nothing to report
        }
        result.strReport = RefusedTarget({ strIndex });
        if (!result.strReport.isEmpty())
            return result;
        return formats.Export(*pDict, strPath, strIndex);
    }
    default:
        return ExportProtocol(nType, *pDict, list, strPath);
    }
}

WhExportResult CWhExport::ExportText(CVekVersDict& dict, const CExclusionList& list, const QString& strPath)
{
    WhExportResult result;
    CExportFile file;
    QString strWhy;
    const auto fail = [&](const QString& strReason) {
        file.Discard();
        result.strReport = Text("Cannot create text file because %1").arg(strReason);
        return result;
    };
    if (!file.Create(strPath, &strWhy))
        return fail(strWhy);
    const CExportItems& items = m_doc.m_ExportItems;
    if (!dict.ASCIIHeader(&file, &items, &list))
        return fail(file.ErrorText());
    UINT nExported = 0;
    const bool ok = ForEachInterview(dict, result.nNotExported, [&] {
        if (!dict.ASCIIValues(&file, &items, &list))
            return false;
        ++nExported;
        return true;
    });
    if (!ok)
        return fail(file.ErrorText());
    if (!file.Commit(&strWhy))
        return fail(strWhy);
    result.bDone = true;
    result.nExported = nExported;
    result.strReport = ReportText(EXPORT_TEXT, strPath, nExported, result.nNotExported);
    return result;
}

WhExportResult CWhExport::ExportComments(CVekVersDict& dict, const QString& strPath)
{
    WhExportResult result;
    CExportFile file;
    QString strWhy;
    const auto fail = [&](const QString& strReason) {
        file.Discard();
        result.strReport = Text("Cannot create Comments log file.");
        if (!strReason.isEmpty())
            result.strReport += QStringLiteral("\r\n") + strReason;
        return result;
    };
    if (!file.Create(strPath, &strWhy))
        return fail(strWhy);
    if (!file.WriteBom() || !file.WriteText(QStringLiteral("ID\tQuestion\tComments\r\n\r\n")))
        return fail(file.ErrorText());
    const int nCharSet = dict.GetVersCharSet();
    UINT nWithNotes = 0;
    const bool ok = ForEachInterview(dict, result.nNotExported, [&] {
        const int nLines = dict.IntComments(&file, nCharSet);
        if (nLines < 0)
            return false;
        if (nLines > 0)
            ++nWithNotes;
        return true;
    });
    if (!ok)
        return fail(file.ErrorText());
    if (!file.Commit(&strWhy))
        return fail(strWhy);
    result.bDone = true;
    result.nExported = nWithNotes;
    result.strReport = ReportText(EXPORT_COMMENTS, strPath, nWithNotes, result.nNotExported);
    return result;
}

WhExportResult CWhExport::ExportProtocol(
    UINT nType, CVekVersDict& dict, const CExclusionList& list, const QString& strPath)
{
    WhExportResult result;
    std::unique_ptr<CExportData> pWriter;
    if (nType == EXPORT_SAS_XML)
        pWriter = std::make_unique<CExportSASXml>(
            m_doc.m_ExportItems, static_cast<UINT>(dict.GetVersCharSet()), dict.GetVersion().dwLCID);
    else if (nType == EXPORT_STATA)
        pWriter = std::make_unique<CExportStata>(m_doc.m_ExportItems,
            static_cast<UINT>(dict.GetVersCharSet()), ExportCodePage(dict), dict.GetVersion().dwLCID);
    else if (nType == EXPORT_SAS_XPORT)
        pWriter = std::make_unique<CExportSasTransport>(m_doc.m_ExportItems, ExportCodePage(dict));
    else if (nType == EXPORT_SPSS61 || nType == EXPORT_SPSS17)
        pWriter = std::make_unique<CExportSPSS>(
            m_doc.m_ExportItems, nType, dict.GetVersCharSet(), dict.GetVersion().dwLCID);
    else if (nType == EXPORT_ACCESS_RELATIONAL)
        pWriter = std::make_unique<CExportDatabase>(m_doc.m_ExportItems, dict.GetVersCharSet());
    else if (nType == EXPORT_ACCESS_FLAT)
        pWriter = std::make_unique<CExportFlatDatabase>(m_doc.m_ExportItems, dict.GetVersCharSet());
    else if (m_factory)
        pWriter = m_factory(nType, m_doc.m_ExportItems, dict);
    if (!pWriter) {
        result.strReport
            = Text("This program cannot write the %1 format.")
                  .arg(QString::fromLatin1(
                      ExportTypes()[static_cast<std::size_t>(ExportFilterOfType(nType))].filter));
        return result;
    }
    UINT nExported = 0;
    // Only the transport file shows its progress, and can be cancelled there.
    const UINT nToWrite = nType == EXPORT_SAS_XPORT && m_progress ? ExpectedInterviews() : 0;
    bool bCancelled = false;
    const auto proceed
        = [&](UINT nDone) { return nType != EXPORT_SAS_XPORT || !m_progress || m_progress(nDone, nToWrite); };
    bool ok = pWriter->Initialize() && pWriter->CheckDictionary(&dict, &list);
    // What a format that counts its cases first keeps of each case while counting:
    // written from here, the interviews are read once.
    std::unique_ptr<CRowSpool> pSpool;
    bool bStreamed = false;
    if (ok && pWriter->NeedsRowCount()) {
        UINT nRows = 0;
        UINT nLeftOut = 0;
        if (m_nKeptPiece > 0)
            pSpool = std::make_unique<CRowSpool>(m_nKeptPiece,
                m_strKeptFolder.isEmpty() ? QFileInfo(strPath).absolutePath() : m_strKeptFolder);
        CaseRuns runs;
        runs.bLengths = true;
        runs.newMaker = [&] { return pWriter->NewCaseMaker(&dict, &list); };
        const bool bMakers = pSpool && pWriter->NewCaseMaker(&dict, &list);
        // The file is written while the cases are counted, in the layout it has
        // when every text fits its declared width, and nothing is kept. When a
        // text does not fit, or an interview does not read, the file is begun
        // again and the interviews are read a second time, their cases kept.
        if (bMakers && pWriter->OpenFile(strPath)
            && pWriter->BeginStream(&dict, &list, ExpectedInterviews())) {
            bool bStreaming = true;
            runs.take = [&](CCaseRun& run) {
                pWriter->MeasureCases(run);
                nRows += run.nCases;
                bStreaming = pWriter->StreamCases(run);
                return bStreaming;
            };
            ForEachCaseRun(dict, nLeftOut, runs);
            bStreamed = bStreaming && pWriter->FinishStream(nRows);
            if (!bStreamed) {
                nRows = 0;
                nLeftOut = 0;
            }
        }
        runs.take = [&](CCaseRun& run) {
            pWriter->MeasureCases(run);
            nRows += run.nCases;
            if (pSpool && !pSpool->Put(run.bytes, run.nCases))
                pSpool.reset();
            return true;
        };
        if (bStreamed) {
            // Every case is in the file already.
        } else if (bMakers) {
            ForEachCaseRun(dict, nLeftOut, runs);
        } else {
            QByteArray row;
            ForEachInterview(dict, nLeftOut, [&] {
                row.resize(0);
                if (pSpool && (!pWriter->SpoolRow(&dict, &list, row) || !pSpool->PutRow(row)))
                    pSpool.reset();
                if (!pSpool)
                    pWriter->MeasureRow(&dict, &list);
                ++nRows;
                return true;
            });
        }
        pWriter->SetRowCount(nRows);
        if (bStreamed) {
            result.nNotExported = nLeftOut;
            nExported = nRows;
            pSpool.reset();
        }
        // A spool given up on the way (a format that keeps nothing, a full disk)
        // leaves the interviews to be read again for the writing.
        else if (pSpool && pSpool->Rewind())
            result.nNotExported = nLeftOut;
        else
            pSpool.reset();
    }
    ok = ok && (bStreamed || (pWriter->OpenFile(strPath) && pWriter->WriteDictionary(&dict, &list)));
    if (bStreamed) {
        // Every case is in the file already.
    } else if (ok && pSpool) {
        const char* pRow = nullptr;
        qsizetype nRow = 0;
        for (UINT r = 0; ok && r < pSpool->Count(); ++r) {
            if (!pSpool->Take(pRow, nRow)) {
                result.strReport = Text("The export's temporary file could not be read back.");
                result.nNotExported = 0;
                return result;
            }
            ok = pWriter->WriteSpooled(&dict, &list, pRow, nRow);
            if (ok)
                ++nExported;
        }
    } else if (ok && !pWriter->NeedsRowCount() && pWriter->NewCaseMaker(&dict, &list)) {
        CaseRuns runs;
        runs.newMaker = [&] { return pWriter->NewCaseMaker(&dict, &list); };
        runs.nCaseBytes = pWriter->CaseBytes();
        runs.take = [&](CCaseRun& run) {
            if (!pWriter->WriteCases(run))
                return false;
            nExported += run.nCases;
            bCancelled = !proceed(nExported);
            return !bCancelled;
        };
        ok = ForEachCaseRun(dict, result.nNotExported, runs);
    } else if (ok) {
        ok = ForEachInterview(dict, result.nNotExported, [&] {
            if (!pWriter->WriteValues(&dict, &list))
                return false;
            ++nExported;
            bCancelled = !proceed(nExported);
            return !bCancelled;
        });
    }
    if (bCancelled)
        return {}; // the writer's files go with it
    if (ok)
        ok = pWriter->CloseFile();
    if (!ok) {
        result.strReport = pWriter->GetErrorMessage();
        result.nNotExported = 0;
        return result;
    }
    result.bDone = true;
    result.nExported = nExported;
    result.strReport = ReportText(nType, strPath, nExported, result.nNotExported);
    if (const QString strNotes = pWriter->GetNotes(); !strNotes.isEmpty())
        result.strReport += kBlankLine + strNotes;
    return result;
}

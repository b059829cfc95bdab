// CWhCompactor, the warehouse compaction copy, with the progress clock and temporary-file seams.
#include "warehouse/WhCompact.h"

#include "common/AuditTrail.h"
#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/EncryptProcess.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "warehouse/WhDoc.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_seamMutex;
WhClock g_clock;
WhTempOpener g_opener;

// A version key the copy uses without owning it: the target document's slot must
// hold a key for the directory names, and the source's key stays the source's.
class CBorrowedKey : public CEncryptProcess
{
public:
    explicit CBorrowedKey(CEncryptProcess* pKey)
        : m_pKey(pKey)
    {
    }
    bool Encrypt(BYTE* pBuffer, DWORD& dwLength, DWORD dwBufferLength, bool bFinal) override
    {
        return m_pKey->Encrypt(pBuffer, dwLength, dwBufferLength, bFinal);
    }
    bool Decrypt(BYTE* pBuffer, DWORD& dwLength, bool bFinal) override
    {
        return m_pKey->Decrypt(pBuffer, dwLength, bFinal);
    }

private:
    CEncryptProcess* m_pKey;
};

int MapIndex(const std::vector<int>& map, UINT n)
{
    return n < map.size() ? map[n] : -1;
}

} // namespace

QString WhSaveResultText(int nResult)
{
    switch (nResult) {
    case WH_SAVE_DONE:
        return QStringLiteral("Save procedure complete.");
    case WH_SAVE_CANCELLED:
        return QStringLiteral("Save procedure cancelled.");
    default:
        return QStringLiteral("Save procedure terminated due to I/O error.");
    }
}

WhClock SetWhProgressClock(WhClock clock)
{
    QMutexLocker lock(&g_seamMutex);
    WhClock previous = std::move(g_clock);
    g_clock = std::move(clock);
    return previous;
}

std::int64_t WhProgressNow()
{
    WhClock clock;
    {
        QMutexLocker lock(&g_seamMutex);
        clock = g_clock;
    }
    if (clock)
        return clock();
    static QElapsedTimer timer;
    static QMutex timerMutex;
    QMutexLocker lock(&timerMutex);
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

WhTempOpener SetWhTempOpener(WhTempOpener opener)
{
    QMutexLocker lock(&g_seamMutex);
    WhTempOpener previous = std::move(g_opener);
    g_opener = std::move(opener);
    return previous;
}

std::unique_ptr<platform::File> WhOpenTemp(const QString& path)
{
    WhTempOpener opener;
    {
        QMutexLocker lock(&g_seamMutex);
        opener = g_opener;
    }
    if (opener)
        return opener(path);
    return platform::DiskFile::Open(
        path, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive);
}

// The new file, as a data document of the warehouse's kind whose trailer carries the
// warehouse's own options (with the standard version renumbered).
class CWhCompactor::Target : public CIntDoc
{
public:
    explicit Target(CWhDoc& source)
        : m_source(source)
    {
    }
    using CIntDoc::SetShownPath;
    bool WriteExtraTrailer(CBlock* pBlock) override
    {
        const int iSaved = m_source.m_iStdVersion;
        if (iSaved != m_iStdVersion)
            m_source.m_iStdVersion = m_iStdVersion;
        const bool ok = m_source.WriteExtraTrailer(pBlock);
        if (m_source.m_iStdVersion != iSaved)
            m_source.m_iStdVersion = iSaved;
        return ok;
    }
    int m_iStdVersion = -1;

protected:
    bool HasWarehouseData() const override { return true; }

private:
    CWhDoc& m_source;
};

UINT CWhCompactor::StepCount(bool bStepLog) const
{
    UINT n = m_doc.GetIntCount() + m_doc.GetVersCount();
    if (bStepLog)
        n += static_cast<UINT>(m_doc.GetAuditTrail().GetCount());
    return n;
}

int CWhCompactor::Copy(std::unique_ptr<platform::File> pTarget, const Options& options)
{
    // The thread's key selection comes back when the copy is done.
    CBlockKeyScope keys;
    m_versMap.assign(m_doc.GetVersCount(), -1);
    m_intMap.assign(m_doc.GetIntCount(), -1);
    m_bDropped.assign(m_doc.GetIntCount(), false);
    if (!pTarget || !pTarget->SetLength(0) || !m_doc.GetFile())
        return -1;

    Target target(m_doc);
    // The file's own kind, not the one the document was opened as: an interview or
    // paper data file opened as a source stays one, and so does a warehouse.
    target.SetDataKind(m_doc.GetStoredKind());
    target.SetIdentity(m_doc.GetIdentity());
    target.SetFormat(m_doc.GetFormat());
    target.SetAllowRegistryKeys(false); // every key comes from the source
    target.SetShownPath(m_doc.GetPathName());
    if (!target.OpenOnFile(std::move(pTarget)))
        return -1;
    target.SetCarried(m_doc.GetCarried());

    int nResult = CopyVersions(target, options);
    if (nResult == 1)
        nResult = CopyInterviews(target, options);
    if (nResult == 1)
        nResult = CopyLog(target, options);
    if (nResult != 1)
        return nResult;

    target.m_iStdVersion = m_doc.m_iStdVersion < 0
        ? m_doc.m_iStdVersion
        : MapIndex(m_versMap, static_cast<UINT>(m_doc.m_iStdVersion));
    target.SetModifiedFlag();
    // The end blocks, the trailer and a flush to disk: the file is complete.
    if (!target.OnSaveDocument(QString()))
        return -1;
    return 1;
}

int CWhCompactor::CopyVersions(Target& target, const Options& options)
{
    // Kept versions are numbered first, so reconciliation targets can point forward.
    const UINT nVers = m_doc.GetVersCount();
    int nNext = 0;
    for (UINT i = 0; i < nVers; ++i) {
        const CBlockEntry* pEntry = m_doc.GetVersEntry(i);
        if (pEntry && pEntry->m_dwOffset != 0 && m_doc.GetVersion(i))
            m_versMap[i] = nNext++;
    }
    for (UINT i = 0; i < nVers; ++i) {
        if (options.step && !options.step())
            return 0;
        if (m_versMap[i] < 0)
            continue;
        // The caller decrypts first: a version without its key cannot be copied.
        if (m_doc.IsVersionLocked(i))
            return -1;
        CVekVersDict* pDict = m_doc.GetVersion(i);
        const CBlockEntry* pEntry = m_doc.GetVersEntry(i);
        const int iRecon
            = pDict->m_iStdVersion < 0 ? -1 : MapIndex(m_versMap, static_cast<UINT>(pDict->m_iStdVersion));
        CBlock::SetEncryption(nullptr);
        const int n = target.AddVersion(pDict, iRecon);
        if (n != m_versMap[i])
            return -1;
        CEncryptProcess* pKey = m_doc.GetCryptData(i);
        target.ResetCryptData(static_cast<UINT>(n), pKey ? std::make_unique<CBorrowedKey>(pKey) : nullptr);
        CVekVersDict* pNew = target.GetVersion(static_cast<UINT>(n));
        CBlockEntry* pNewEntry = target.GetVersEntry(static_cast<UINT>(n));
        if (!pNew || !pNewEntry)
            return -1;
        CBlock::SetEncryption(nullptr);
        const DWORD dwExtra = m_doc.WriteVersionExtra(pDict, pNew, static_cast<UINT>(n));
        if (dwExtra == 0)
            return -1;
        pNewEntry->m_strName = pEntry->m_strName;
        pNewEntry->m_dwAttributeA = dwExtra;
        pNewEntry->m_dwAttributeB = pEntry->m_dwAttributeB;
    }
    return 1;
}

int CWhCompactor::CopyInterviews(Target& target, const Options& options)
{
    const UINT nInts = m_doc.GetIntCount();
    for (UINT j = 0; j < nInts; ++j) {
        if (options.step && !options.step())
            return 0;
        const CBlockEntry* pEntry = m_doc.GetIntEntry(j);
        if (!pEntry)
            continue;
        const int iVersion = MapIndex(m_versMap, pEntry->m_nType);
        // An interview of a version without a block has nothing to read it with.
        if (iVersion < 0)
            continue;
        if (options.bDropDeleted && (pEntry->m_dwAttributeB & INTSTATUS_DELETED)) {
            m_bDropped[j] = true;
            continue;
        }
        // One that does not read fails the copy: the original keeps it.
        CVekIntData* pData = m_doc.GetInterview(j);
        if (!pData)
            return -1;
        m_doc.SetVersEncryption(static_cast<int>(pEntry->m_nType));
        const UINT nNew = target.GetIntCount();
        const DWORD dwTrailer = pData->WriteInterview(target.GetFile(), nNew, static_cast<UINT>(iVersion));
        // The record now belongs to the new file: the source forgets it.
        m_doc.UnloadInterview(j);
        if (dwTrailer == 0)
            return -1;
        target.SetCurrent(nullptr, nullptr);
        const UINT n = target.AddInterview(static_cast<UINT>(iVersion), dwTrailer);
        CBlockEntry* pNewEntry = target.GetIntEntry(n);
        if (!pNewEntry)
            return -1;
        pNewEntry->m_strName = pEntry->m_strName;
        pNewEntry->m_dwAttributeA = pEntry->m_dwAttributeA;
        pNewEntry->m_dwAttributeB = pEntry->m_dwAttributeB;
        m_intMap[j] = static_cast<int>(n);
    }
    return 1;
}

int CWhCompactor::CopyLog(Target& target, const Options& options)
{
    if (options.bDiscardLog)
        return 1;
    const CAuditTrail& source = m_doc.GetAuditTrail();
    CAuditTrail& trail = target.GetAuditTrail();
    platform::File* pFile = target.GetFile();
    // Where the corrections of removed interviews go.
    int iRecode = m_doc.m_iStdVersion < 0 ? -1 : MapIndex(m_versMap, static_cast<UINT>(m_doc.m_iStdVersion));
    for (std::size_t i = 0; iRecode < 0 && i < m_versMap.size(); ++i)
        iRecode = m_versMap[i];
    const int nCount = source.GetCount();
    for (int k = 0; k < nCount; ++k) {
        if (options.bStepLog && options.step && !options.step())
            return 0;
        const CAuditArrayElem* pElem = source.GetAt(k);
        if (!pElem || pElem->m_dwOffset == 0)
            continue;
        std::unique_ptr<CAuditRecord> pRecord = source.CopyRecord(k);
        if (!pRecord)
            return -1;
        if (pRecord->IsVersionLevel()) {
            const int iVersion = MapIndex(m_versMap, pRecord->m_nVersion);
            if (iVersion < 0)
                continue;
            pRecord->m_nVersion = static_cast<UINT>(iVersion);
        } else {
            const int iInterview = MapIndex(m_intMap, pRecord->m_nInterview);
            if (iInterview >= 0) {
                pRecord->m_nInterview = static_cast<UINT>(iInterview);
                pRecord->m_nVersion = static_cast<UINT>(target.GetVersionID(iInterview));
            } else if (pRecord->m_nInterview < m_bDropped.size() && m_bDropped[pRecord->m_nInterview]
                && iRecode >= 0) {
                pRecord->m_wFlags |= AUDIT_VERSION;
                pRecord->m_nVersion = static_cast<UINT>(iRecode);
            } else {
                continue;
            }
        }
        // Written as the trail writes it, but under its own number: numbers are never reused.
        target.SetVersEncryption(static_cast<int>(pRecord->m_nVersion));
        CBlock block(GROW_RECORD);
        block.SetStoring(true);
        const bool bPacked = pRecord->PackProps(&block);
        CBlock::SetEncryption(nullptr);
        const DWORD dwOffset = bPacked ? block.AppendTo(pFile, BT_AUDIT_RECORD) : 0;
        if (dwOffset == 0)
            return -1;
        trail.RecoverRecord(pRecord.get(), dwOffset);
    }
    return 1;
}

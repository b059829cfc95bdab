// CIntDoc: opening and saving the data file, its header, trailer, tail and directories, versions, interviews
// and keys.
#include "common/IntDoc.h"

#include "common/IntDocFile.h"

#include "common/Block.h"
#include "common/BlockDocBase.h"
#include "common/EncryptProcess.h"
#include "common/IntPassword.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/KeyStore.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <future>
#include <system_error>
#include <thread>

namespace {

constexpr std::int64_t kMaxOffset = 0xFFFFFFFFLL;
// The smallest directory slot: its index field.
constexpr DWORD kMinSlotBytes = VALUE_LEAD_SIZE + 4;

const char kMsgWriteFailed[] = "An error occured while trying to write to the interview file %1";

bool IsSecureStringTag(WORD wTag)
{
    return wTag == VT_SECURE_STRING || wTag == VT_SECURE_STRING_UTF8;
}

// A four-byte field (or, for VT_UINT, the two-byte form) at p, as CBlock's typed Get
// takes it; p moves past it. False, p as it was, for anything else.
bool TakeField32(const BYTE*& p, const BYTE* pEnd, WORD wTag, DWORD& v)
{
    if (pEnd - p < static_cast<std::ptrdiff_t>(VALUE_LEAD_SIZE) || platform::le::Get16(p, 0) != wTag)
        return false;
    const WORD wLen = platform::le::Get16(p, 2);
    if ((wLen != 4 && !(wLen == 2 && wTag == VT_UINT))
        || pEnd - p - static_cast<std::ptrdiff_t>(VALUE_LEAD_SIZE) < static_cast<std::ptrdiff_t>(wLen))
        return false;
    v = wLen == 4 ? platform::le::Get32(p, VALUE_LEAD_SIZE) : platform::le::Get16(p, VALUE_LEAD_SIZE);
    p += VALUE_LEAD_SIZE + wLen;
    return true;
}

// The largest directory slot: index, type, the longest name field, three DWORDs.
constexpr std::ptrdiff_t kSlotMost
    = 2 * (VALUE_LEAD_SIZE + 4) + VALUE_LEAD_SIZE + 0xFFFF + 3 * (VALUE_LEAD_SIZE + 4);
// A directory is read from the file a piece at a time: a hundred thousand interviews
// make one of several megabytes, and memory touched for the first time costs more
// than reading the bytes.
constexpr std::ptrdiff_t kDirectoryPiece = 1 << 18;
static_assert(kDirectoryPiece > 2 * kSlotMost);

// A directory block's data: all of it in memory, or the rest of it in the file.
// Ensure keeps at least one whole slot's worth of bytes (or all that are left) in
// [p, pEnd), so that a field is short only where the block itself ends.
class CDirectoryBytes
{
public:
    CDirectoryBytes(const BYTE* pData, DWORD dwLength)
        : p(pData)
        , pEnd(pData + dwLength)
    {
    }
    CDirectoryBytes(platform::File* pFile, DWORD dwLength)
        : m_pFile(pFile)
        , m_left(dwLength)
        , m_piece(static_cast<std::size_t>(std::min<std::int64_t>(dwLength, kDirectoryPiece)))
    {
        p = pEnd = m_piece.data();
    }
    // False when the file does not give the bytes.
    bool Ensure()
    {
        if (!m_pFile || pEnd - p >= kSlotMost || m_left == 0)
            return true;
        const std::size_t nKeep = static_cast<std::size_t>(pEnd - p);
        std::memmove(m_piece.data(), p, nKeep);
        const auto nRead = static_cast<std::int64_t>(
            std::min<std::size_t>(m_piece.size() - nKeep, static_cast<std::size_t>(m_left)));
        if (!m_pFile->ReadExact(m_piece.data() + nKeep, nRead))
            return false;
        m_left -= nRead;
        p = m_piece.data();
        pEnd = p + nKeep + nRead;
        return true;
    }

    const BYTE* p = nullptr;
    const BYTE* pEnd = nullptr;

private:
    platform::File* m_pFile = nullptr;
    std::int64_t m_left = 0;
    std::vector<BYTE> m_piece;
};

// Reads nCount directory slots (a default row for an empty one) into `read`. The
// fields are taken straight from the bytes, with the checks CBlock's own reads make;
// a name in any but the plain forms is read by a block: an interview's enciphered
// name with its version's key, or masked without it (the stored field kept in pRaw
// by slot).
bool ParseSlots(const CIntDoc& doc, CDirectoryBytes& bytes, UINT nCount, bool bInterviews, CEntryTable& read,
    std::unordered_map<UINT, QByteArray>* pRaw)
{
    read.SetSize(nCount);
    for (UINT i = 0; i < nCount; ++i) {
        if (!bytes.Ensure())
            return false;
        const BYTE*& p = bytes.p;
        const BYTE* const pEnd = bytes.pEnd;
        CBlockEntry* pEntry = read.MakeRow(i);
        DWORD nIndex = 0;
        if (!TakeField32(p, pEnd, VT_UINT, nIndex))
            return false;
        if (nIndex == nCount)
            continue;
        if (!TakeField32(p, pEnd, VT_UINT, pEntry->m_nType))
            return false;
        if (!ReadPlainStringField(p, pEnd, pEntry->m_strName)) {
            const std::ptrdiff_t nAvail = pEnd - p;
            if (!bInterviews || nAvail < static_cast<std::ptrdiff_t>(VALUE_LEAD_SIZE)
                || !IsSecureStringTag(platform::le::Get16(p, 0)))
                return false; // no other field reads as a name without a key
            CBlock field(GROW_HEADER);
            field.SetStoring(true);
            field.PutBytes(p,
                static_cast<DWORD>(
                    std::min<std::ptrdiff_t>(nAvail, VALUE_LEAD_SIZE + platform::le::Get16(p, 2))));
            field.SetStoring(false);
            field.SetPosition(0);
            bool bName = false;
            CBlock::SetEncryption(nullptr);
            if (CEncryptProcess* pKey = doc.GetCryptData(pEntry->m_nType)) {
                CBlock::SetEncryption(pKey);
                bName = field.Get(pEntry->m_strName);
                CBlock::SetEncryption(nullptr);
            }
            if (!bName) {
                bName = field.GetMaskForString(pEntry->m_strName);
                if (bName && pRaw) {
                    (*pRaw)[i] = QByteArray(
                        reinterpret_cast<const char*>(p), static_cast<qsizetype>(field.GetPosition()));
                }
            }
            if (!bName)
                return false;
            p += field.GetPosition();
        }
        if (!TakeField32(p, pEnd, VT_DWORD, pEntry->m_dwOffset)
            || !TakeField32(p, pEnd, VT_DWORD, pEntry->m_dwAttributeA)
            || !TakeField32(p, pEnd, VT_DWORD, pEntry->m_dwAttributeB))
            return false;
    }
    return true;
}

// A second handle on the file at strPath, read through a window of its own, when it
// is the file whose last bytes the document read as `end` and whose length is `length`;
// null otherwise (the name may have been given to another file meanwhile).
std::unique_ptr<platform::File> OpenBeside(const QString& strPath, std::int64_t length, const QByteArray& end)
{
    // The document holds the file's lock; this handle only reads beside it.
    std::unique_ptr<platform::File> file = platform::DiskFile::Open(
        strPath, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyNone);
    if (!file || file->Length() != length)
        return nullptr;
    QByteArray theirs(end.size(), '\0');
    if (!file->Seek(length - end.size()) || !file->ReadExact(theirs.data(), theirs.size()) || theirs != end
        || !file->Seek(0))
        return nullptr;
    return std::make_unique<CIntDocFile>(std::move(file));
}

// Below this many interviews to check per thread, another thread costs more than it saves.
constexpr std::size_t kCheckRunMin = 1024;
constexpr UINT kCheckThreadsMost = 8;
// Runs of the file-ordered list per checking thread.
constexpr std::size_t kCheckRunsPerThread = 4;
// How much of the file's end a handle opened beside the document must read as the
// document's own handle does.
constexpr std::int64_t kBesideProbe = 4096;

// Appends the block at the end of the file; its offset, or 0 when it was not written.
DWORD AppendBlock(platform::File* pFile, CBlock& block, WORD wType)
{
    if (!pFile || !pFile->SeekToEnd())
        return 0;
    const std::int64_t pos = pFile->Position();
    if (pos <= 0 || pos > kMaxOffset || !block.WriteBlock(pFile, wType))
        return 0;
    return static_cast<DWORD>(pos);
}

} // namespace

// ---- the records ----

CRecordSlots::CRecordSlots() = default;
CRecordSlots::~CRecordSlots() = default;

void CRecordSlots::clear()
{
    m_pages.clear();
    m_nSize = 0;
}

void CRecordSlots::resize(std::size_t n)
{
    if (n < m_nSize && n % kPage != 0 && m_pages[n / kPage]) {
        Record* page = m_pages[n / kPage].get();
        for (std::size_t i = n % kPage; i < kPage; ++i)
            page[i].reset();
    }
    m_pages.resize((n + kPage - 1) / kPage);
    m_nSize = n;
}

CRecordSlots::Record& CRecordSlots::operator[](std::size_t n)
{
    std::unique_ptr<Record[]>& page = m_pages[n / kPage];
    if (!page)
        page = std::make_unique<Record[]>(kPage);
    return page[n % kPage];
}

CVekIntData* CRecordSlots::Get(std::size_t n) const
{
    const std::unique_ptr<Record[]>& page = m_pages[n / kPage];
    return page ? page[n % kPage].get() : nullptr;
}

void CRecordSlots::ResetAll()
{
    for (std::unique_ptr<Record[]>& page : m_pages)
        if (page)
            for (std::size_t i = 0; i < kPage; ++i)
                page[i].reset();
}

std::size_t CRecordSlots::CountHeld() const
{
    std::size_t n = 0;
    for (const std::unique_ptr<Record[]>& page : m_pages)
        if (page)
            n += static_cast<std::size_t>(
                std::count_if(page.get(), page.get() + kPage, [](const Record& p) { return p != nullptr; }));
    return n;
}

CIntDoc::CIntDoc()
    : m_dwDocType(DOCTYPE_INTERVIEW_DATA)
    , m_auditTrail(nullptr, this)
{
    // The key container is opened when a version first needs an installed key:
    // loading and checking the user's key pair costs more than opening most files.
}

CIntDoc::~CIntDoc()
{
    DeleteContents();
    ReleaseCSP();
}

// ---- key container ----

bool CIntDoc::AcquireCSP()
{
    m_bCSPTried = true;
    m_strCSPError.clear();
    m_bCSPMissing = false;
    QString error;
    if (AcquireDocumentContainer(m_context, &error))
        return true;
    m_strCSPError = error.isEmpty() ? QStringLiteral("key container") : error;
    m_bCSPMissing = !platform::KeyStore().Exists(CKeyContainer::DocumentName());
    return false;
}

void CIntDoc::ReleaseCSP()
{
    m_context.Release();
    m_bCSPTried = false;
}

// ---- messages ----

void CIntDoc::SetErrorMode(int nMode, const QString& strLogPath)
{
    m_nErrorMode = nMode == INTDOC_ERRORS_LOG ? INTDOC_ERRORS_LOG : INTDOC_ERRORS_BOX;
    m_strLogPath = strLogPath;
}

void CIntDoc::ErrorOut(const QString& strText, platform::Icon icon)
{
    if (m_nErrorMode == INTDOC_ERRORS_LOG && !m_strLogPath.isEmpty()) {
        platform::ErrorLogPrompt log(m_strLogPath);
        log.SetSubject(m_strPathName);
        log.Show(strText, icon);
        return;
    }
    platform::prompt().Show(strText, icon);
}

platform::Button CIntDoc::AskOut(const QString& strText, platform::Buttons buttons, platform::Icon icon)
{
    if (m_nErrorMode == INTDOC_ERRORS_LOG) {
        if (m_strLogPath.isEmpty())
            return platform::LogPrompt::SafeAnswer(buttons);
        platform::ErrorLogPrompt log(m_strLogPath);
        log.SetSubject(m_strPathName);
        return log.Ask(strText, buttons, icon);
    }
    return platform::prompt().Ask(strText, buttons, icon);
}

DWORD CIntDoc::GetCurrentDate() const
{
    return static_cast<DWORD>(QDateTime::currentSecsSinceEpoch());
}

// ---- open, save, close ----

bool CIntDoc::OnOpenDocument(const QString& path)
{
    DeleteContents();
    m_bFileRefused = false;
    QString error;
    std::unique_ptr<platform::DiskFile> file = platform::DiskFile::Open(
        path, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive, &error);
    if (!file) {
        // Created without truncation: a file that appeared meanwhile is not cut. A new
        // one holds interviews, so it is closed to others from its first byte.
        file = platform::DiskFile::Open(path, platform::DiskFile::Mode::OpenOrCreateRestricted,
            platform::DiskFile::Share::Exclusive, &error);
    }
    if (!file) {
        m_strPathName = path;
        QString text = QStringLiteral("Unable to open interview file %1").arg(path);
        if (!error.isEmpty())
            text += QLatin1Char('\n') + error;
        ErrorOut(text, platform::Icon::Stop);
        return false;
    }
    return OpenOnFile(std::move(file));
}

void CIntDoc::AttachFile(std::unique_ptr<platform::File> file)
{
    m_pFile = std::make_unique<CIntDocFile>(std::move(file));
    m_strPathName = m_strShownPath.isEmpty() ? m_pFile->Path() : m_strShownPath;
    m_nOpenSize = m_pFile->Length();
    m_auditTrail.SetFile(m_pFile.get());
    m_auditTrail.SetDocument(this);
    m_auditTrail.Delete();
}

bool CIntDoc::OpenReaderOf(const CIntDoc& source, std::unique_ptr<platform::File> file)
{
    DeleteContents();
    if (!file || source.m_pDirSource)
        return false;
    AttachFile(std::move(file));
    PromptScope scope(*this);
    m_pDirSource = &source;
    const bool ok = m_nOpenSize == source.m_nOpenSize && ReadFileHeader(m_pFile.get())
        && ReadEndBlocks(m_pFile.get()) && m_nIntCount == source.m_nIntCount
        && m_dwIntDirOffset == source.m_dwIntDirOffset;
    if (!ok)
        DeleteContents();
    return ok;
}

bool CIntDoc::OpenOnFile(std::unique_ptr<platform::File> file)
{
    DeleteContents();
    if (!file)
        return false;
    AttachFile(std::move(file));
    PromptScope scope(*this);
    m_bFileRefused = false;

    if (m_nOpenSize == 0) {
        InitializeBlocks();
        if (!WriteFileHeader(m_pFile.get())) {
            ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(m_strPathName), platform::Icon::Stop);
            DeleteContents();
            return false;
        }
        m_bNewFile = true;
        m_bNeverSaved = true;
        return true;
    }
    if (!ReadFileHeader(m_pFile.get())) {
        if (!m_bFileRefused)
            ErrorOut(
                QStringLiteral("Unable to read interview file %1").arg(m_strPathName), platform::Icon::Stop);
        DeleteContents();
        return false;
    }
    if (!ReadEndBlocks(m_pFile.get())) {
        ErrorOut(QStringLiteral("Attempting to recover damaged interview file"), platform::Icon::Warning);
        if (!RecoverFile(m_pFile.get())) {
            ErrorOut(QStringLiteral("Recovery failed"), platform::Icon::Stop);
            DeleteContents();
            return false;
        }
        ErrorOut(QStringLiteral("Successful recovery"), platform::Icon::Information);
        return true;
    }
    // A subclass may read its state from a tail further back (a crash tail's) or
    // from none: the blocks after that tail, or after the header, are its own, and
    // only a torn one among them is fenced.
    if (!static_cast<CIntDocFile*>(m_pFile.get())->HasFence())
        FenceFrom(m_nTailEnd >= 0 ? m_nTailEnd : HeaderEnd(), false);
    return true;
}

bool CIntDoc::IsWarehouse() const
{
    return m_dwDataKind == DATAKIND_WAREHOUSE || m_dwDataKind == DATAKIND_LOCAL_WAREHOUSE
        || m_dwDataKind == DATAKIND_SHIPMENT || m_dwDataKind == DATAKIND_RECONCILIATION;
}

DWORD CIntDoc::NewFormat() const
{
    if (!IsWarehouse())
        return std::max(m_dwFormat, INTDOC_FORMAT_CURRENT);
    if (m_dwFormat < INTDOC_FORMAT_AUDIT && (HasWarehouseData() || m_auditTrail.GetCount() > 0))
        return INTDOC_FORMAT_AUDIT;
    return m_dwFormat;
}

bool CIntDoc::OnSaveDocument(const QString& path)
{
    (void)path; // the end blocks always go to the file the document holds open
    if (!m_pFile)
        return false;
    if (!m_bModified && static_cast<UINT>(m_auditTrail.GetCount()) == m_nAuditCount
        && m_dwHeaderFormat == m_dwFormat)
        return true;
    PromptScope scope(*this);

    const UINT nOldAudit = m_nAuditCount;
    const DWORD dwOldFormat = m_dwFormat;
    const DWORD dwNewFormat = NewFormat();
    if (dwNewFormat != dwOldFormat) {
        // A file never saved has no older reader to protect. For an existing file,
        // No keeps its format: the end blocks are written in it, so interviews
        // appended since the open keep a directory.
        bool bRaise = true;
        if (!IsWarehouse() && !m_bNeverSaved) {
            bRaise = AskOut(QStringLiteral("Warning:  Saving this file will make it incompatible with older "
                                           "versions of Vek.  Do you want to proceed?"),
                         platform::Buttons::YesNo, platform::Icon::Warning)
                == platform::Button::Yes;
        }
        if (bRaise)
            m_dwFormat = dwNewFormat;
    }
    // The first two formats have no audit fields: their readers see an empty trail
    // (the record blocks stay in the file, where recovery finds them).
    m_nAuditCount = m_dwFormat >= INTDOC_FORMAT_AUDIT ? static_cast<UINT>(m_auditTrail.GetCount()) : 0;

    // The end blocks go first: a save cut short between the two leaves a header
    // whose format the old reader still understands.
    CIntDocFile::Batch batch(m_pFile.get());
    const bool bEndBlocks = WriteEndBlocks(m_pFile.get());
    if (!batch.End() || !bEndBlocks || !m_pFile->Flush()) {
        m_dwFormat = dwOldFormat;
        m_nAuditCount = nOldAudit;
        ErrorOut(QStringLiteral("An error occurred trying to close the updated interview file."),
            platform::Icon::Stop);
        return false;
    }
    if (m_dwHeaderFormat != m_dwFormat && !UpdateFileHeader()) {
        ErrorOut(QStringLiteral("An error occurred trying to close the updated interview file."),
            platform::Icon::Stop);
        return false;
    }
    m_bModified = false;
    m_bNeverSaved = false;
    m_bNewFile = m_nIntCount == 0;
    return true;
}

bool CIntDoc::OwnsKey(const CEncryptProcess* pKey) const
{
    if (!pKey)
        return false;
    for (const VersionSlot& slot : m_versions) {
        if (slot.pKey.get() == pKey)
            return true;
    }
    return false;
}

void CIntDoc::ClearKeySelection()
{
    CEncryptProcess* pSelected = CBlock::GetEncryption();
    if (!pSelected)
        return;
    for (const VersionSlot& slot : m_versions) {
        if (slot.pKey.get() == pSelected) {
            CBlock::SetEncryption(nullptr);
            return;
        }
    }
}

void CIntDoc::ResetState()
{
    ClearKeySelection();
    m_interviews.clear();
    m_pRecycled.reset();
    m_iLastLoaded = -1;
    m_versions.clear();
    m_storedNames.clear();
    m_intDirectory.RemoveAll();
    m_versDirectory.RemoveAll();
    m_nIntCount = 0;
    m_nVersCount = 0;
    m_nCarried = 0;
    m_nAuditCount = 0;
    m_dwIntDirOffset = 0;
    m_dwVersDirOffset = 0;
    m_dwAuditOffset = 0;
    m_dwTrailerOffset = 0;
    m_nTailEnd = -1;
    m_auditTrail.Delete();
}

void CIntDoc::DeleteContents()
{
    ResetState();
    m_pDirSource = nullptr;
    m_pCurDict = nullptr;
    m_pCurInt = nullptr;
    m_auditTrail.SetFile(nullptr);
    m_pFile.reset();
    m_bNewFile = false;
    m_bNeverSaved = false;
    m_bModified = false;
}

void CIntDoc::InitializeBlocks()
{
    ResetState();
    m_intDirectory.RemoveAll();
    m_versDirectory.RemoveAll();
}

bool CIntDoc::Reload()
{
    if (!m_pFile)
        return false;
    PromptScope scope(*this);
    ResetState();
    m_bModified = false;
    return ReadFileHeader(m_pFile.get()) && ReadEndBlocks(m_pFile.get());
}

// ---- header ----

bool CIntDoc::WriteFileHeader(platform::File* pFile)
{
    if (!pFile)
        return false;
    KeyRestore restore(*this);
    CBlock::SetEncryption(nullptr); // the identity is always plain
    CBlock block(GROW_HEADER);
    block.SetStoring(true);
    block.PutDword(m_dwDocType);
    block.PutDword(m_dwDataKind);
    if (!block.Put(m_strIdentity))
        return false;
    block.PutDword(m_dwFormat);
    if (!pFile->Seek(0) || !block.WriteBlock(pFile, BT_FILE_HEADER))
        return false;
    m_dwHeaderFormat = m_dwFormat;
    return true;
}

bool CIntDoc::ReadFileHeader(platform::File* pFile)
{
    if (!pFile || !pFile->Seek(0))
        return false;
    KeyRestore restore(*this);
    CBlock::SetEncryption(nullptr);
    CBlock block(GROW_HEADER);
    if (!block.ReadBlock(pFile, BT_FILE_HEADER))
        return false;
    block.SetStoring(false);
    DWORD dwType = 0;
    DWORD dwKind = 0;
    QString strIdentity;
    DWORD dwFormat = 0;
    if (!block.GetDword(dwType) || dwType != m_dwDocType || !block.GetDword(dwKind) || !block.Get(strIdentity)
        || !block.GetDword(dwFormat))
        return false;
    if (dwFormat < INTDOC_FORMAT_FIRST || dwFormat > INTDOC_FORMAT_CURRENT)
        return false;
    if (!m_strIdentity.isEmpty() && m_strIdentity.compare(strIdentity, Qt::CaseInsensitive) != 0)
        return false;
    if (m_dwDataKind == 0 || (dwKind == DATAKIND_SHIPMENT && m_dwDataKind == DATAKIND_WAREHOUSE))
        m_dwDataKind = dwKind;
    if (m_strIdentity.isEmpty())
        m_strIdentity = strIdentity;
    m_dwFormat = dwFormat;
    m_dwHeaderFormat = dwFormat;
    return true;
}

std::int64_t CIntDoc::HeaderEnd() const
{
    BYTE lead[BLOCK_LEAD_SIZE];
    if (!m_pFile || !m_pFile->Seek(0) || !m_pFile->ReadExact(lead, sizeof lead)
        || platform::le::Get16(lead, 0) != BLOCK_LEAD_MAGIC)
        return -1;
    return BLOCK_LEAD_SIZE + static_cast<std::int64_t>(platform::le::Get32(lead, 4));
}

bool CIntDoc::UpdateFileHeader()
{
    // Only the format field's four bytes change: the identity stays exactly as it
    // was stored (an older file may hold it in another encoding and length).
    platform::File* pFile = m_pFile.get();
    if (!pFile || !pFile->Seek(0))
        return false;
    CBlock block(GROW_HEADER);
    if (!block.ReadBlock(pFile, BT_FILE_HEADER))
        return false;
    block.SetStoring(false);
    DWORD dw = 0;
    QString str;
    if (!block.GetDword(dw) || !block.GetDword(dw) || !block.SkipOverValue())
        return false;
    const DWORD dwField = block.GetPosition();
    if (!block.GetDword(dw))
        return false;
    BYTE bytes[4];
    platform::le::Put32(bytes, 0, m_dwFormat);
    const std::int64_t at = BLOCK_LEAD_SIZE + dwField + VALUE_LEAD_SIZE;
    if (!pFile->Seek(at) || !pFile->Write(bytes, sizeof bytes) || !pFile->Flush())
        return false;
    m_dwHeaderFormat = m_dwFormat;
    return true;
}

// ---- trailer and tail ----

bool CIntDoc::ParseTrailer(CBlock& block, TrailerFields& fields)
{
    KeyRestore restore(*this);
    CBlock::SetEncryption(nullptr);
    block.SetStoring(false);
    DWORD dwType = 0;
    TrailerFields f;
    if (!block.GetDword(dwType) || dwType != m_dwDocType || !block.Get(f.strIdentity)
        || !block.GetUint(f.nIntCount) || !block.GetUint(f.nCarried) || !block.GetUint(f.nVersCount)
        || !block.GetDword(f.dwIntDir) || !block.GetDword(f.dwVersDir))
        return false;
    if (m_dwFormat >= INTDOC_FORMAT_AUDIT
        && !(block.GetUint(f.nAuditCount) && block.GetDword(f.dwAuditOffset)))
        return false;
    if (!ReadExtraTrailer(&block))
        return false;
    fields = f;
    return true;
}

bool CIntDoc::ReadFileTrailer(platform::File* pFile)
{
    if (!pFile)
        return false;
    const std::int64_t pos = pFile->Position();
    CBlock block(GROW_HEADER);
    if (pos <= 0 || pos > kMaxOffset || !block.ReadBlock(pFile, BT_FILE_TRAILER))
        return false;
    TrailerFields f;
    if (!ParseTrailer(block, f))
        return false;
    m_nIntCount = f.nIntCount;
    m_nCarried = f.nCarried;
    m_nVersCount = f.nVersCount;
    m_dwIntDirOffset = f.dwIntDir;
    m_dwVersDirOffset = f.dwVersDir;
    m_nAuditCount = f.nAuditCount;
    m_dwAuditOffset = f.dwAuditOffset;
    m_dwTrailerOffset = static_cast<DWORD>(pos);
    return true;
}

bool CIntDoc::WriteFileTrailer(platform::File* pFile)
{
    if (!pFile)
        return false;
    KeyRestore restore(*this);
    CBlock::SetEncryption(nullptr);
    CBlock block(GROW_HEADER);
    block.SetStoring(true);
    block.PutDword(m_dwDocType);
    if (!block.Put(m_strIdentity))
        return false;
    block.PutUint(m_nIntCount);
    block.PutUint(m_nCarried);
    block.PutUint(m_nVersCount);
    block.PutDword(m_dwIntDirOffset);
    block.PutDword(m_dwVersDirOffset);
    if (m_dwFormat >= INTDOC_FORMAT_AUDIT) {
        block.PutUint(m_nAuditCount);
        block.PutDword(m_dwAuditOffset);
    }
    if (!WriteExtraTrailer(&block))
        return false;

    const DWORD dwTrailer = AppendBlock(pFile, block, BT_FILE_TRAILER);
    if (dwTrailer == 0)
        return false;
    const std::int64_t tailPos
        = static_cast<std::int64_t>(dwTrailer) + BLOCK_LEAD_SIZE + block.GetDataLength();
    BYTE tail[INTDOC_TAIL_SIZE];
    platform::le::Put32(tail, 0, m_dwDocType);
    platform::le::Put32(tail, 4, dwTrailer);
    for (;;) {
        if (pFile->Seek(tailPos) && pFile->Write(tail, sizeof tail)) {
            m_dwTrailerOffset = dwTrailer;
            return true;
        }
        if (platform::prompt().Ask(platform::WriteErrorMessage(pFile->LastWriteError()),
                platform::Buttons::RetryCancel, platform::Icon::Warning)
            != platform::Button::Retry)
            return false;
    }
}

bool CIntDoc::IsTrailerAt(platform::File* pFile, DWORD dwTrailer, std::int64_t tailPos)
{
    // The trailer is the block that ends where the tail begins; anything else is a
    // stray id inside other data.
    BYTE lead[BLOCK_LEAD_SIZE];
    if (dwTrailer == 0 || static_cast<std::int64_t>(dwTrailer) + BLOCK_LEAD_SIZE > tailPos
        || !pFile->Seek(dwTrailer) || !pFile->ReadExact(lead, sizeof lead))
        return false;
    return platform::le::Get16(lead, 0) == BLOCK_LEAD_MAGIC && platform::le::Get16(lead, 2) == BT_FILE_TRAILER
        && static_cast<std::int64_t>(dwTrailer) + BLOCK_LEAD_SIZE + platform::le::Get32(lead, 4) == tailPos;
}

std::int64_t CIntDoc::FindTail(platform::File* pFile, DWORD& dwTrailer)
{
    const std::int64_t length = pFile->Length();
    if (length < static_cast<std::int64_t>(INTDOC_TAIL_SIZE + BLOCK_LEAD_SIZE))
        return -1;
    BYTE tail[INTDOC_TAIL_SIZE];
    const std::int64_t endTail = length - INTDOC_TAIL_SIZE;
    if (pFile->Seek(endTail) && pFile->ReadExact(tail, sizeof tail)
        && platform::le::Get32(tail, 0) == m_dwDocType
        && IsTrailerAt(pFile, platform::le::Get32(tail, 4), endTail)) {
        dwTrailer = platform::le::Get32(tail, 4);
        return endTail;
    }
    if (length < static_cast<std::int64_t>(INTDOC_TAIL_SEARCH))
        return -1;
    const std::int64_t from = length - INTDOC_TAIL_SEARCH;
    QByteArray window(static_cast<qsizetype>(INTDOC_TAIL_SEARCH), '\0');
    if (!pFile->Seek(from) || !pFile->ReadExact(window.data(), window.size()))
        return -1;
    for (std::int64_t at = endTail - 1; at >= from; --at) {
        const auto i = static_cast<std::size_t>(at - from);
        if (platform::le::Get32(window.constData(), i) != m_dwDocType)
            continue;
        const DWORD dwOffset = platform::le::Get32(window.constData(), i + 4);
        if (IsTrailerAt(pFile, dwOffset, at)) {
            dwTrailer = dwOffset;
            return at;
        }
    }
    return -1;
}

// ---- end blocks ----

bool CIntDoc::ReadEndBlocks(platform::File* pFile)
{
    if (!pFile)
        return false;
    KeyRestore restore(*this);
    DWORD dwTrailer = 0;
    const std::int64_t tailPos = FindTail(pFile, dwTrailer);
    if (tailPos < 0)
        return false;
    const std::int64_t tailEnd = tailPos + INTDOC_TAIL_SIZE;
    const std::int64_t discarded = pFile->Length() - tailEnd;
    if (discarded > 0) {
        // Interviews, versions or audit records written after the last tail would
        // be lost with the bytes: recovery keeps them.
        if (HoldsData(pFile, tailEnd))
            return false;
        ErrorOut(QStringLiteral("Discarding %1 bytes from end of interview file.").arg(discarded));
    }
    if (!pFile->Seek(dwTrailer) || !ReadFileTrailer(pFile))
        return false;
    if (!LoadCryptData(pFile))
        return false;
    if (m_pDirSource) {
        // A reader beside the document that read the directory.
        if (m_nIntCount > m_pDirSource->m_intDirectory.GetSize())
            return false;
    } else if (!ReadDirectory(pFile, m_dwIntDirOffset, BT_ROW_DIRECTORY, m_intDirectory, true)
        || m_nIntCount > static_cast<UINT>(m_intDirectory.GetSize())) {
        return false;
    }
    if (m_dwFormat >= INTDOC_FORMAT_AUDIT) {
        if (!m_auditTrail.Read(m_dwAuditOffset))
            return false;
    } else {
        m_auditTrail.Delete();
    }
    m_interviews.clear();
    m_interviews.resize(m_nIntCount);
    m_pRecycled.reset();
    m_iLastLoaded = -1;
    if (!LoadVersions())
        return false;
    m_nTailEnd = tailEnd;
    // The discarded bytes are often a save cut short: appends go after a fence.
    if (discarded > 0 && pFile == m_pFile.get())
        FenceFrom(tailEnd, true);
    return true;
}

bool CIntDoc::WriteEndBlocks(platform::File* pFile)
{
    if (!pFile)
        return false;
    KeyRestore restore(*this);
    const DWORD dwIntDir = WriteDirectory(pFile, BT_ROW_DIRECTORY, m_intDirectory, m_nIntCount, true);
    if (dwIntDir == 0)
        return false;
    const DWORD dwVersDir = WriteDirectory(pFile, BT_AUX_DIRECTORY, m_versDirectory, m_nVersCount, false);
    if (dwVersDir == 0)
        return false;
    DWORD dwAudit = 0;
    if (m_dwFormat >= INTDOC_FORMAT_AUDIT) {
        dwAudit = m_auditTrail.Write();
        if (dwAudit == 0 && m_auditTrail.GetCount() > 0)
            return false;
    }
    const DWORD dwOldInt = m_dwIntDirOffset;
    const DWORD dwOldVers = m_dwVersDirOffset;
    const DWORD dwOldAudit = m_dwAuditOffset;
    m_dwIntDirOffset = dwIntDir;
    m_dwVersDirOffset = dwVersDir;
    m_dwAuditOffset = dwAudit;
    if (!WriteFileTrailer(pFile)) {
        m_dwIntDirOffset = dwOldInt;
        m_dwVersDirOffset = dwOldVers;
        m_dwAuditOffset = dwOldAudit;
        return false;
    }
    return true;
}

// ---- directories ----

bool CIntDoc::ParseDirectory(
    CBlock& block, bool bInterviews, CEntryTable& entries, std::unordered_map<UINT, QByteArray>* pRaw)
{
    KeyRestore restore(*this);
    block.SetStoring(false);
    UINT nCount = 0;
    if (!block.GetUint(nCount))
        return false;
    const DWORD dwLeft = block.GetDataLength() - block.GetPosition();
    if (nCount > dwLeft / kMinSlotBytes || nCount > static_cast<UINT>(INT_MAX))
        return false;
    CDirectoryBytes bytes(block.GetBuffer() + block.GetPosition(), dwLeft);
    CEntryTable read;
    if (!ParseSlots(*this, bytes, nCount, bInterviews, read, pRaw))
        return false;
    block.SetPosition(static_cast<DWORD>(bytes.p - block.GetBuffer()));
    entries.swap(read);
    return true;
}

bool CIntDoc::ReadDirectory(
    platform::File* pFile, DWORD dwOffset, WORD wType, CEntryTable& directory, bool bInterviews)
{
    if (!pFile || dwOffset == 0 || !pFile->Seek(dwOffset))
        return false;
    // The block's checks, before its data is read piece by piece.
    BYTE lead[BLOCK_LEAD_SIZE];
    if (!pFile->ReadExact(lead, sizeof lead) || platform::le::Get16(lead, 0) != BLOCK_LEAD_MAGIC
        || platform::le::Get16(lead, 2) != wType)
        return false;
    const DWORD dwLength = platform::le::Get32(lead, 4);
    const std::int64_t end = pFile->Position() + static_cast<std::int64_t>(dwLength);
    if (end > pFile->Length())
        return false;
    KeyRestore restore(*this);
    CDirectoryBytes bytes(pFile, dwLength);
    UINT nCount = 0;
    if (!bytes.Ensure())
        return false;
    const BYTE* const pFirst = bytes.p;
    if (!TakeField32(bytes.p, bytes.pEnd, VT_UINT, nCount))
        return false;
    const DWORD dwLeft = dwLength - static_cast<DWORD>(bytes.p - pFirst);
    if (nCount > dwLeft / kMinSlotBytes || nCount > static_cast<UINT>(INT_MAX))
        return false;
    CEntryTable entries;
    std::unordered_map<UINT, QByteArray> raw;
    if (!ParseSlots(*this, bytes, nCount, bInterviews, entries, bInterviews ? &raw : nullptr)
        || !pFile->Seek(end))
        return false;
    directory.swap(entries);
    if (bInterviews)
        m_storedNames = std::move(raw);
    return true;
}

DWORD CIntDoc::WriteDirectory(
    platform::File* pFile, WORD wType, const CEntryTable& directory, UINT nCount, bool bInterviews)
{
    KeyRestore restore(*this);
    CBlock::SetEncryption(nullptr);
    const unsigned long long nGrow = 4ULL * nCount + 4;
    CBlock block(static_cast<DWORD>(std::min<unsigned long long>(nGrow, 0x7FFFFFFF)));
    block.SetStoring(true);
    block.PutUint(nCount);
    for (UINT i = 0; i < nCount; ++i) {
        const CBlockEntry* pEntry = directory.GetAt(i);
        if (!pEntry) {
            block.PutUint(nCount);
            continue;
        }
        block.PutUint(i);
        block.PutUint(pEntry->m_nType);
        const VersionSlot* pSlot = bInterviews ? Slot(pEntry->m_nType) : nullptr;
        const bool bKeyed = pSlot && (pSlot->pKey || pSlot->nState != CRYPT_STATE_READY);
        if (!bKeyed) {
            block.Put(pEntry->m_strName);
        } else if (!pSlot->pKey) {
            // The key is missing, so the name in memory is its mask: the stored
            // field goes back as it was, or empty.
            const auto it = m_storedNames.find(i);
            if (it != m_storedNames.end() && m_dwFormat >= 2)
                block.PutBytes(it->second.constData(), static_cast<DWORD>(it->second.size()));
            else
                block.Put(QString());
        } else if (m_dwFormat < 2) {
            // The first format has no per-entry key: the identifiers stay out of it.
            block.Put(QString());
        } else {
            CBlock::SetEncryption(pSlot->pKey.get());
            const bool bPut = block.Put(pEntry->m_strName);
            CBlock::SetEncryption(nullptr);
            if (!bPut)
                block.Put(QString());
        }
        block.PutDword(pEntry->m_dwOffset);
        block.PutDword(pEntry->m_dwAttributeA);
        block.PutDword(pEntry->m_dwAttributeB);
    }
    return AppendBlock(pFile, block, wType);
}

CBlockEntry* CIntDoc::GetIntEntry(UINT n) const
{
    if (n >= m_nIntCount)
        return nullptr;
    return m_pDirSource ? m_pDirSource->m_intDirectory.GetAt(n) : m_intDirectory.GetAt(n);
}

CBlockEntry* CIntDoc::GetVersEntry(UINT n) const
{
    return n < m_nVersCount ? m_versDirectory.GetAt(n) : nullptr;
}

// ---- keys ----

CIntDoc::VersionSlot* CIntDoc::Slot(UINT n)
{
    return n < m_versions.size() ? &m_versions[n] : nullptr;
}

const CIntDoc::VersionSlot* CIntDoc::Slot(UINT n) const
{
    return n < m_versions.size() ? &m_versions[n] : nullptr;
}

void CIntDoc::EnsureVersionSlots(UINT nCount)
{
    if (m_versions.size() < nCount)
        m_versions.resize(nCount);
}

void CIntDoc::SetVersEncryption(int nVersion)
{
    const VersionSlot* pSlot = nVersion < 0 ? nullptr : Slot(static_cast<UINT>(nVersion));
    CBlock::SetEncryption(pSlot ? pSlot->pKey.get() : nullptr);
}

void CIntDoc::ResetCryptData(UINT n, std::unique_ptr<CEncryptProcess> pKey)
{
    if (n >= m_nVersCount)
        return;
    EnsureVersionSlots(n + 1);
    VersionSlot& slot = m_versions[n];
    if (slot.pKey && CBlock::GetEncryption() == slot.pKey.get())
        CBlock::SetEncryption(nullptr);
    slot.pKey = std::move(pKey);
    slot.nState = CRYPT_STATE_READY;
    slot.bKeyRead = true;
}

int CIntDoc::GetCryptState(UINT n) const
{
    const VersionSlot* pSlot = Slot(n);
    return pSlot ? pSlot->nState : CRYPT_STATE_READY;
}

CEncryptProcess* CIntDoc::GetCryptData(UINT n) const
{
    const VersionSlot* pSlot = Slot(n);
    return pSlot ? pSlot->pKey.get() : nullptr;
}

std::unique_ptr<CEncryptProcess> CIntDoc::DefineEncryption(const BYTE* pbData, DWORD dwLength)
{
    auto pKey = std::make_unique<CEncryptProcess>();
    if (!pbData || !pKey->DeriveKey(pbData, dwLength))
        return nullptr;
    return pKey;
}

std::unique_ptr<CEncryptProcess> CIntDoc::ImportEncryption(const QString& strName, const tagQVERSION& version)
{
    if (!m_context.IsValid() && !m_bCSPTried && !AcquireCSP()) {
        ErrorOut(m_bCSPMissing
                ? QStringLiteral("Warning:  Microsoft's High Encryption Pack has not been installed.")
                : QStringLiteral("Warning:  Access denied to encryption key container."));
    }
    if (!m_context.IsValid())
        return nullptr;
    for (const QByteArray& blob : PasswordKeys::Find(strName, version.ToByteArray())) {
        auto pKey = std::make_unique<CEncryptProcess>();
        if (pKey->ImportKey(
                m_context, reinterpret_cast<const BYTE*>(blob.constData()), static_cast<DWORD>(blob.size())))
            return pKey;
    }
    return nullptr;
}

void CIntDoc::SetKeyFromHeader(UINT n, const CVekVersDict& dict)
{
    EnsureVersionSlots(n + 1);
    VersionSlot& slot = m_versions[n];
    if (slot.pKey && CBlock::GetEncryption() == slot.pKey.get())
        CBlock::SetEncryption(nullptr);
    slot.pKey.reset();
    slot.nState = CRYPT_STATE_READY;
    slot.bKeyRead = true;
    if (!dict.m_Version.HasPassword())
        return;
    const DWORD dwFlags = dict.m_Password.GetFlags();
    if (dwFlags & PWF_ENCRYPT_DEFAULT) {
        BYTE bytes[tagQVERSION::kSize];
        dict.m_Version.ToBytes(bytes);
        slot.pKey = DefineEncryption(bytes, tagQVERSION::kSize);
        if (!slot.pKey) {
            slot.nState = CRYPT_STATE_UNREADABLE;
            ErrorOut(QStringLiteral("Unable to read encrypted data in questionnaire version %1.").arg(n + 1));
        }
    } else if (dwFlags & PWF_ENCRYPT_INSTALLED) {
        if (m_bAllowRegistryKeys)
            slot.pKey = ImportEncryption(GetKeyControlFile(), dict.m_Version);
        if (!slot.pKey)
            slot.nState = CRYPT_STATE_UNREADABLE;
    }
}

std::unique_ptr<CVekVersDict> CIntDoc::ReadVersionBlock(platform::File* pFile, UINT& nIndex)
{
    KeyRestore restore(*this);
    CBlock::SetEncryption(nullptr);
    CBlock block(GROW_RECORD);
    if (!block.ReadBlock(pFile, BT_VERSION))
        return nullptr;
    block.SetStoring(false);
    UINT n = 0;
    if (!block.GetUint(n))
        return nullptr;
    auto pDict = std::make_unique<CVekVersDict>();
    pDict->Create(m_pFile.get(), 0, BT_AUX_BLOCK, false);
    if (m_nErrorMode == INTDOC_ERRORS_LOG)
        pDict->SetASCIILog(m_strLogPath, m_strPathName);
    if (!pDict->ParseProps(&block) || !pDict->ParseAddrs(&block, false))
        return nullptr;
    nIndex = n;
    return pDict;
}

bool CIntDoc::ReadCryptData(platform::File* pFile, DWORD dwOffset, UINT n)
{
    UINT nIndex = 0;
    if (!pFile || dwOffset == 0 || !pFile->Seek(dwOffset))
        return false;
    std::unique_ptr<CVekVersDict> pDict = ReadVersionBlock(pFile, nIndex);
    if (!pDict)
        return false;
    SetKeyFromHeader(n, *pDict);
    return true;
}

bool CIntDoc::LoadCryptData(platform::File* pFile)
{
    KeyRestore restore(*this);
    if (!ReadDirectory(pFile, m_dwVersDirOffset, BT_AUX_DIRECTORY, m_versDirectory, false)
        || m_nVersCount > static_cast<UINT>(m_versDirectory.GetSize()))
        return false;
    m_versions.clear();
    EnsureVersionSlots(m_nVersCount);
    for (UINT i = 0; i < m_nVersCount; ++i) {
        // A slot without a block is a version recovery could not read: it has
        // neither dictionary nor key, and its interviews do not read.
        const CBlockEntry* pEntry = GetVersEntry(i);
        if (pEntry && pEntry->m_dwOffset != 0 && !ReadCryptData(pFile, pEntry->m_dwOffset, i))
            return false;
    }
    return true;
}

// ---- versions ----

bool CIntDoc::LoadVersions()
{
    return LoadVersionsFrom(m_pFile.get(), false);
}

bool CIntDoc::LoadVersionsFrom(platform::File* pFile, bool bTolerant)
{
    if (!pFile)
        return false;
    EnsureVersionSlots(m_nVersCount);
    for (UINT i = 0; i < m_nVersCount; ++i) {
        VersionSlot& slot = m_versions[i];
        CBlockEntry* pEntry = GetVersEntry(i);
        if (!pEntry || pEntry->m_dwOffset == 0)
            continue;
        UINT nIndex = 0;
        std::unique_ptr<CVekVersDict> pDict;
        if (pFile->Seek(pEntry->m_dwOffset))
            pDict = ReadVersionBlock(pFile, nIndex);
        if (!pDict) {
            if (!bTolerant)
                return false;
            // Kept as a slot without a block, so that the saved file reads the same.
            pEntry->m_dwOffset = 0;
            continue;
        }
        pDict->SetVersIndex(static_cast<int>(i));
        if (!slot.bKeyRead)
            SetKeyFromHeader(i, *pDict);
        slot.pDict = std::move(pDict);
    }
    return true;
}

void CIntDoc::UnloadVersions()
{
    // Records point at their dictionaries.
    UnloadInterviews();
    for (VersionSlot& slot : m_versions)
        slot.pDict.reset();
}

CVekVersDict* CIntDoc::GetVersion(UINT n) const
{
    const VersionSlot* pSlot = n < m_nVersCount ? Slot(n) : nullptr;
    return pSlot ? pSlot->pDict.get() : nullptr;
}

int CIntDoc::FindVersion(const tagQVERSION& version) const
{
    for (UINT i = 0; i < m_nVersCount && i < m_versions.size(); ++i) {
        if (m_versions[i].pDict && m_versions[i].pDict->m_Version == version)
            return static_cast<int>(i);
    }
    return -1;
}

int CIntDoc::AddVersion(CVekVersDict* pDict, int iStdVersion)
{
    if (!pDict || !m_pFile)
        return -1;
    PromptScope scope(*this);
    KeyRestore restore(*this);
    CBlock::SetEncryption(nullptr); // dictionaries are stored plain: their keys come from them
    const UINT n = m_nVersCount;
    auto pNew = std::make_unique<CVekVersDict>();
    pNew->Create(m_pFile.get(), 0, BT_AUX_BLOCK, false);
    pNew->CopyAttributes(pDict);
    pNew->m_iStdVersion = iStdVersion;
    if (m_nErrorMode == INTDOC_ERRORS_LOG)
        pNew->SetASCIILog(m_strLogPath, m_strPathName);
    CIntDocFile::Batch batch(m_pFile.get());
    DWORD dwOffset = pDict->WriteVers(pNew.get(), n);
    if (!batch.End())
        dwOffset = 0;
    if (dwOffset == 0) {
        ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(m_strPathName), platform::Icon::Stop);
        return -1;
    }
    CBlockEntry entry(0);
    entry.m_strName = pDict->m_strTitle;
    entry.m_dwOffset = dwOffset;
    m_versDirectory.SetAtGrow(n, std::move(entry));
    m_nVersCount = n + 1;
    EnsureVersionSlots(n + 1);
    pNew->SetVersIndex(static_cast<int>(n));
    SetKeyFromHeader(n, *pNew);
    m_versions[n].pDict = std::move(pNew);
    m_bModified = true;
    return static_cast<int>(n);
}

// ---- interviews ----

void CIntDoc::SetCurrent(CVekVersDict* pDict, CVekIntData* pInterview)
{
    m_pCurDict = pDict;
    m_pCurInt = pInterview;
    if (pDict)
        m_CurVersion = pDict->GetVersion();
}

int CIntDoc::GetVersionID(int nInterview)
{
    if (nInterview < 0)
        return -1;
    const CBlockEntry* pEntry = GetIntEntry(static_cast<UINT>(nInterview));
    if (!pEntry || pEntry->m_nType > static_cast<UINT>(INT_MAX))
        return -1;
    return static_cast<int>(pEntry->m_nType);
}

QString CIntDoc::EntryName(const CVekIntData& data) const
{
    return data.IdString();
}

UINT CIntDoc::AddInterview(UINT nVersion, DWORD dwTrailer)
{
    const UINT n = m_nIntCount;
    CBlockEntry entry(nVersion);
    if (m_pCurInt) {
        entry.m_strName = EntryName(*m_pCurInt);
        entry.m_dwAttributeB = m_pCurInt->m_nStatus;
    }
    entry.m_dwOffset = dwTrailer;
    m_intDirectory.SetAtGrow(n, std::move(entry));
    m_storedNames.erase(n);
    m_nIntCount = n + 1;
    m_interviews.resize(m_nIntCount);
    m_bNewFile = false;
    m_bModified = true;
    return n;
}

bool CIntDoc::WriteIntHeader()
{
    if (!m_pFile || !m_pCurInt)
        return false;
    PromptScope scope(*this);
    CBlock start(CVekIntData::kStartGrow);
    start.SetStoring(true);
    CVekIntData::PackStart(&start, m_nIntCount, m_pCurInt->m_dwStartTime,
        m_pCurDict ? m_pCurDict->GetVersion() : m_pCurInt->m_Version);
    CIntDocFile::Batch batch(m_pFile.get());
    const DWORD dwStart = AppendBlock(m_pFile.get(), start, BT_DATA_HEADER);
    if (!batch.End() || dwStart == 0) {
        ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(m_strPathName), platform::Icon::Stop);
        return false;
    }
    return true;
}

bool CIntDoc::ReadIntHeader(UINT& nIndex, DWORD& dwStartTime, tagQVERSION& version)
{
    if (!m_pFile)
        return false;
    const std::int64_t pos = m_pFile->Position();
    CBlock block(GROW_HEADER);
    if (!block.ReadBlock(m_pFile.get(), BT_DATA_HEADER))
        return false;
    if (!CVekIntData::ParseStart(&block, nIndex, dwStartTime, version)) {
        m_pFile->Seek(pos);
        return false;
    }
    return true;
}

bool CIntDoc::WriteInterview()
{
    if (!m_pFile || !m_pCurDict || !m_pCurInt)
        return false;
    PromptScope scope(*this);
    KeyRestore restore(*this);
    int iVersion = FindVersion(m_pCurDict->GetVersion());
    if (iVersion < 0)
        iVersion = AddVersion(m_pCurDict, -1);
    if (iVersion < 0)
        return false;
    // Without its key an enciphered version's values would go out in the clear.
    if (GetCryptState(static_cast<UINT>(iVersion)) != CRYPT_STATE_READY) {
        ErrorOut(
            QStringLiteral("Unable to read encrypted data in questionnaire version %1.").arg(iVersion + 1),
            platform::Icon::Stop);
        return false;
    }
    SetVersEncryption(iVersion);
    // The value blocks and the trailer reach the file in one write, before the
    // interview is counted.
    CIntDocFile::Batch batch(m_pFile.get());
    DWORD dwTrailer = m_pCurInt->WriteInterview(m_pFile.get(), m_nIntCount, static_cast<UINT>(iVersion));
    if (!batch.End())
        dwTrailer = 0;
    if (dwTrailer == 0) {
        ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(m_strPathName), platform::Icon::Stop);
        return false;
    }
    AddInterview(static_cast<UINT>(iVersion), dwTrailer);
    return true;
}

CVekIntData* CIntDoc::LoadInterview(UINT n)
{
    if (n >= m_nIntCount || !m_pFile)
        return nullptr;
    m_interviews.resize(m_nIntCount);
    const CBlockEntry* pEntry = GetIntEntry(n);
    CVekVersDict* pDict = pEntry ? GetVersion(pEntry->m_nType) : nullptr;
    auto pData = std::make_unique<CVekIntData>();
    UINT nIndex = 0;
    UINT nVersion = 0;
    bool ok = false;
    if (pDict) {
        pData->Create(m_pFile.get(), 0, BT_DATA_VALUES, m_bAlwaysRelease);
        if (m_pRecycled) {
            pData->AdoptBuffers(*m_pRecycled);
            m_pRecycled.reset();
        }
        pData->SetDict(pDict);
        pData->SetMasked(GetCryptData(pEntry->m_nType) == nullptr);
        SetVersEncryption(static_cast<int>(pEntry->m_nType));
        ok = pData->ReadTrailer(pEntry->m_dwOffset, nIndex, nVersion);
    }
    if (!ok) {
        ErrorOut(QStringLiteral("Interview no. %1 is corrupted and will not be read.").arg(n + 1));
        return nullptr;
    }
    m_interviews[n] = std::move(pData);
    return m_interviews[n].get();
}

CVekIntData* CIntDoc::GetInterview(UINT n)
{
    if (n >= m_nIntCount)
        return nullptr;
    m_interviews.resize(m_nIntCount);
    if (m_bAlwaysRelease && m_iLastLoaded >= 0 && static_cast<UINT>(m_iLastLoaded) != n) {
        m_pRecycled = std::move(m_interviews[static_cast<UINT>(m_iLastLoaded)]);
        UnloadInterview(static_cast<UINT>(m_iLastLoaded));
    }
    CVekIntData* pData = m_interviews[n].get();
    if (pData)
        SetVersEncryption(GetVersionID(static_cast<int>(n)));
    else
        pData = LoadInterview(n);
    m_iLastLoaded = pData ? static_cast<int>(n) : -1;
    return pData;
}

void CIntDoc::UnloadInterview(UINT n)
{
    if (n < m_interviews.size() && m_interviews.Get(n))
        m_interviews[n].reset();
    if (m_iLastLoaded == static_cast<int>(n))
        m_iLastLoaded = -1;
}

bool CIntDoc::LoadInterviews()
{
    bool ok = true;
    for (UINT i = 0; i < m_nIntCount; ++i) {
        if (!GetInterview(i))
            ok = false;
    }
    return ok;
}

std::vector<UINT> CIntDoc::CheckTrailers(
    platform::File* pFile, const std::vector<std::pair<DWORD, UINT>>& order, std::size_t from, std::size_t to)
{
    std::vector<UINT> bad;
    CVekIntData scratch;
    // Only the trailers' bytes are read, not the values between them, a batch of
    // trailers at a time.
    std::vector<std::int64_t> trailers;
    trailers.reserve(to - from);
    for (std::size_t k = from; k < to; ++k)
        trailers.push_back(order[k].first);
    const CIntDocFile::Sparse sparse(pFile, std::move(trailers));
    for (std::size_t k = from; k < to; ++k) {
        const auto [dwOffset, n] = order[k];
        const CBlockEntry* pEntry = GetIntEntry(n);
        CVekVersDict* pDict = pEntry ? GetVersion(pEntry->m_nType) : nullptr;
        if (!pDict) {
            bad.push_back(n);
            continue;
        }
        // One at a time: its one block serves every trailer.
        scratch.Create(pFile, 0, BT_DATA_VALUES, true);
        scratch.SetDict(pDict);
        scratch.SetMasked(GetCryptData(pEntry->m_nType) == nullptr);
        SetVersEncryption(static_cast<int>(pEntry->m_nType));
        UINT nIndex = 0;
        UINT nVersion = 0;
        if (!scratch.ReadTrailer(dwOffset, nIndex, nVersion))
            bad.push_back(n);
    }
    return bad;
}

UINT CIntDoc::CheckThreads(std::size_t nCount, UINT nAsked) const
{
    std::size_t nThreads = nAsked;
    if (nThreads == 0) {
        nThreads
            = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), kCheckThreadsMost);
        nThreads = std::min(nThreads, nCount / kCheckRunMin);
    }
    nThreads = std::min(nThreads, nCount);
    if (nThreads < 2)
        return 1;
    // A key deciphers with state of its own: a version with one is read on one thread.
    for (UINT i = 0; i < m_nVersCount; ++i) {
        if (GetCryptData(i))
            return 1;
    }
    // The threads read the file itself: only while it is as the document read it.
    const auto* pView = dynamic_cast<const CIntDocFile*>(m_pFile.get());
    if (!pView || pView->HasFence() || pView->Length() != m_nOpenSize || m_bModified
        || !dynamic_cast<const platform::DiskFile*>(pView->Inner()))
        return 1;
    return static_cast<UINT>(nThreads);
}

bool CIntDoc::CheckInterviews(UINT nThreads)
{
    m_interviews.resize(m_nIntCount);

    // The file-ordered list is cut into runs, a few per thread, that the threads
    // take one after another, each through a handle and a read window of its own,
    // the calling thread through the document's: a thread kept waiting for a core
    // holds up no more than the run it has. The threads start, open their handles
    // and start one another while this one puts the list in order.
    struct Run
    {
        std::size_t from = 0;
        std::size_t to = 0;
        std::vector<UINT> bad;
        bool bDone = false;
        bool bBeside = false; // checked through another handle than the document's
    };
    const UINT nThreadsUsed = m_pFile ? CheckThreads(m_nIntCount, nThreads) : 1;
    std::vector<Run> runs(nThreadsUsed > 1 ? std::size_t { nThreadsUsed } * kCheckRunsPerThread : 1);
    std::atomic<std::size_t> nextRun { 0 };
    QByteArray end;
    if (nThreadsUsed > 1) {
        end.resize(static_cast<qsizetype>(std::min(m_nOpenSize, kBesideProbe)));
        if (!m_pFile->Seek(m_nOpenSize - end.size()) || !m_pFile->ReadExact(end.data(), end.size()))
            end.clear();
    }
    const QString strPath = m_pFile ? m_pFile->Path() : QString();
    std::vector<std::pair<DWORD, UINT>> order;
    // Takes runs until none is left; false when a run could not be finished.
    const auto takeRuns = [this, &order, &runs, &nextRun](platform::File* pFile, bool bBeside) {
        for (std::size_t r = nextRun++; r < runs.size(); r = nextRun++) {
            runs[r].bad = CheckTrailers(pFile, order, runs[r].from, runs[r].to);
            runs[r].bBeside = bBeside;
            runs[r].bDone = true;
        }
    };
    std::promise<void> listed;
    const std::shared_future<void> go = listed.get_future().share();
    const auto work = [this, &strPath, &end, &takeRuns, go] {
        try {
            std::unique_ptr<platform::File> pFile = OpenBeside(strPath, m_nOpenSize, end);
            go.wait();
            if (pFile)
                takeRuns(pFile.get(), true);
        } catch (const std::exception&) {
            // The run it held is checked again on the calling thread.
        }
    };
    // The list is given and the threads joined however this thread's own work ends.
    struct Crew
    {
        explicit Crew(std::promise<void>& promise)
            : listed(promise)
        {
        }
        Crew(const Crew&) = delete;
        Crew& operator=(const Crew&) = delete;
        std::promise<void>& listed;
        bool bListed = false;
        std::thread first;
        void Go()
        {
            if (!bListed) {
                bListed = true;
                listed.set_value();
            }
        }
        void Join()
        {
            Go();
            if (first.joinable())
                first.join();
        }
        ~Crew() { Join(); }
    } crew(listed);
    if (nThreadsUsed > 1 && !end.isEmpty()) {
        try {
            crew.first = std::thread([&work, nThreadsUsed] {
                std::vector<std::thread> others;
                for (UINT t = 2; t < nThreadsUsed; ++t) {
                    try {
                        others.emplace_back(work);
                    } catch (const std::system_error&) {
                        break;
                    }
                }
                work();
                for (std::thread& thread : others)
                    thread.join();
            });
        } catch (const std::system_error&) {
            // Every run is checked on this thread.
        }
    }

    order.reserve(m_nIntCount);
    for (UINT n = 0; n < m_nIntCount; ++n) {
        if (!m_interviews.Get(n)) {
            const CBlockEntry* pEntry = GetIntEntry(n);
            order.emplace_back(pEntry ? pEntry->m_dwOffset : 0, n);
        }
    }
    // Without a file nothing loads, and nothing is said about it.
    if (!m_pFile)
        return order.empty();
    // Interviews are mostly stored in the order they were added.
    if (!std::is_sorted(order.begin(), order.end()))
        std::sort(order.begin(), order.end());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        runs[r].from = order.size() * r / runs.size();
        runs[r].to = order.size() * (r + 1) / runs.size();
    }
    crew.Go();
    takeRuns(m_pFile.get(), false);
    crew.Join();

    std::vector<UINT> bad;
    for (Run& run : runs) {
        if (!run.bDone) {
            // A run whose thread did not finish it.
            run.bad = CheckTrailers(m_pFile.get(), order, run.from, run.to);
        } else if (run.bBeside && !run.bad.empty()) {
            // A trailer another handle did not read is read again through the
            // document's own before it is reported.
            std::vector<std::pair<DWORD, UINT>> again;
            for (UINT n : run.bad) {
                const CBlockEntry* pEntry = GetIntEntry(n);
                again.emplace_back(pEntry ? pEntry->m_dwOffset : 0, n);
            }
            run.bad = CheckTrailers(m_pFile.get(), again, 0, again.size());
        }
        bad.insert(bad.end(), run.bad.begin(), run.bad.end());
    }
    // The key selected afterwards is the one loading them in order leaves: that of
    // the last interview whose version reads.
    for (UINT n = m_nIntCount; n-- > 0;) {
        if (m_interviews.Get(n)) {
            SetVersEncryption(GetVersionID(static_cast<int>(n)));
            break;
        }
        const CBlockEntry* pEntry = GetIntEntry(n);
        if (pEntry && GetVersion(pEntry->m_nType)) {
            SetVersEncryption(static_cast<int>(pEntry->m_nType));
            break;
        }
    }
    std::sort(bad.begin(), bad.end());
    for (UINT n : bad)
        ErrorOut(QStringLiteral("Interview no. %1 is corrupted and will not be read.").arg(n + 1));
    return bad.empty();
}

void CIntDoc::UnloadInterviews()
{
    m_interviews.ResetAll();
    m_iLastLoaded = -1;
}

UINT CIntDoc::GetLoadedInterviewCount() const
{
    return static_cast<UINT>(m_interviews.CountHeld());
}

// CZicDoc: reading and writing an interview control file's items, auxiliary records, dictionary and keys.
#include "interview/engine/ZicDoc.h"

#include "common/Block.h"
#include "common/BlockItems.h"
#include "interview/engine/ZicGlobalItems.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <new>

// The standard button pictures live in the library's resources; a static
// library's resources are registered only when asked for.
static void InitVekBitmaps()
{
    Q_INIT_RESOURCE(VekBitmaps);
}

namespace {

constexpr int kBitmapsPerSet = 4;

// What a bitmap file starts with: "BM", then the rest of its 14-byte file header.
constexpr WORD kBitmapFileType = 0x4D42;

// The letters of a user's four picture files: normal, pressed, focused, disabled.
constexpr char kUserBitmapLetters[] = "UDFX";

// A DWORD field takes its value lead and four bytes.
constexpr std::uint64_t kDwordFieldBytes = VALUE_LEAD_SIZE + 4;

// How much of a standard picture is stored, from its own info header: the
// header, a full colour table for its depth, and the bits. Nothing when the
// header is missing, the depth has no colour table, or the bytes run short.
std::optional<DWORD> StoredDibLength(const QByteArray& dib)
{
    // Offsets 0, 14 and 20 of the standard 40-byte info header hold the header's size, its bits
    // per pixel and its image size.
    constexpr qsizetype kInfoHeaderBytes = 40;
    if (dib.size() < kInfoHeaderBytes)
        return std::nullopt;
    const auto* p = reinterpret_cast<const BYTE*>(dib.constData());
    const WORD wBits = platform::le::Get16(p, 14);
    // Depths of 1 to 8 bits have a colour table of 2^bits entries; 0 or anything deeper is refused
    // rather than sized as 2^bits.
    if (wBits == 0 || wBits > 8)
        return std::nullopt;
    // Each term is widened to 64 bits, so two 32-bit header fields cannot wrap their sum. For a
    // standard picture: 40 + 4 × 16 + 11,400 = 11,504 bytes, which is VEK_BITMAP_BYTES.
    const std::uint64_t nBytes = std::uint64_t(platform::le::Get32(p, 0)) + 4 * (std::uint64_t(1) << wBits)
        + platform::le::Get32(p, 20);
    // The length must lie within the resource, because CopyVekBitmap copies that many bytes from
    // it; any trailing bytes are dropped.
    if (nBytes > std::uint64_t(dib.size()))
        return std::nullopt;
    return static_cast<DWORD>(nBytes);
}

// Shows a Latin-1 message through the platform prompt with the given icon; it returns nothing, and
// callers still return their own failure.
void Report(const char* text, platform::Icon icon)
{
    platform::prompt().Show(QString::fromLatin1(text), icon);
}

// A DWORD field with a byte count, then that many bytes; the count is checked
// against what the block holds before anything is allocated.
bool GetCountedBytes(CBlock& block, QByteArray& bytes)
{
    DWORD dwCount = 0;
    // CountFits with an element size of 1 compares the count to the bytes left in the block. A
    // damaged count fails here before the QByteArray is allocated.
    if (!block.GetDword(dwCount) || !CBlockItems::CountFits(&block, dwCount, 1))
        return false;
    QByteArray data(static_cast<qsizetype>(dwCount), Qt::Uninitialized);
    if (dwCount > 0 && block.GetBytes(data.data(), dwCount) != dwCount)
        return false;
    // The caller's array is assigned only on success, so a failed read leaves it as it was. A
    // count of 0 yields an empty array.
    bytes = std::move(data);
    return true;
}

} // namespace

CZicDoc::CZicDoc()
{
    // Tells the base class which kind of block document this is.
    m_dwDocType = DOCTYPE_CONTROL_FILE;
}

CZicDoc::~CZicDoc()
{
    // The dictionary may hold the file; it lets go before the base closes it.
    m_Dict.Create(nullptr, 0, BT_AUX_BLOCK, false);
    // The file is released before the build is given up.
    m_pFile.reset();
    m_Build.Abandon();
}

void CZicDoc::DeleteContents()
{
    // Creating the dictionary over no file detaches it from the old one before the base clears its
    // own state.
    m_Dict.Create(nullptr, 0, BT_AUX_BLOCK, false);
    m_Dict.InitializeProps();
    m_Keys.clear();
    // Back to format 1; WriteDict raises it to 2 only when the dictionary needs keys.
    m_dwFormat = ZIC_FORMAT_NO_KEYS;
    m_nCurrentItem = 0;
    CBlockDocBase::DeleteContents();
    // A build not saved by now is given up.
    m_Build.Abandon();
}

// ---- reading ----

bool CZicDoc::GetRecord(UINT nRecord, CBlock* pDataBlock)
{
    // The current item follows nRecord even when the read below fails.
    m_nCurrentItem = nRecord;
    SetCurrentRow(nRecord);
    // The bounds test comes first, so the file is never sought to a row that does not exist.
    if (nRecord >= m_nRowCount || !FileSeekRecord(nRecord))
        return false;
    return pDataBlock->ReadBlock(m_pFile.get(), BT_DATA_VALUES);
}

std::unique_ptr<CBlockItems> CZicDoc::ReadItem(UINT nRecord, bool bReportError)
{
    CBlock block(GROW_RECORD);
    std::unique_ptr<CBlockItems> pItems;
    // The item kind comes from the row directory's type. CreateZicItems gives null for a kind
    // without a record, and that is reported like a failed read.
    if (GetRecord(nRecord, &block))
        pItems = CreateZicItems(GetDataType(nRecord));
    if (!pItems) {
        if (bReportError)
            Report(MSG_ITEM_PROCESS_ERROR, platform::Icon::Warning);
        return nullptr;
    }
    // Parsing starts from the block's first byte.
    block.SetPosition(0);
    // No report here; ParseData is told whether to report its own failure.
    if (!pItems->ParseData(&block, bReportError))
        return nullptr;
    return pItems;
}

UINT CZicDoc::GetAuxType(UINT nIndex) const
{
    // Both limits are checked: after a failed picture the directory can hold more entries than
    // m_nAuxCount counts, and the count can exceed the directory.
    if (nIndex >= m_nAuxCount || nIndex >= static_cast<UINT>(m_auxDirectory.GetSize()))
        return 0;
    const CBlockEntry* pEntry = m_auxDirectory.GetAt(static_cast<int>(nIndex));
    // An empty slot reads as type 0, the same as ZIC_AUX_INCOMPLETE.
    return pEntry ? pEntry->m_nType : 0;
}

bool CZicDoc::ReadGlobalItems(CZicGlobalItems* pItems, bool bReportError)
{
    CBlock block(GROW_RECORD);
    // ZIC_AUX_GLOBAL is entry 0, where the settings record is stored.
    if (!ReadAuxBlock(ZIC_AUX_GLOBAL, &block)) {
        if (bReportError)
            Report(MSG_ITEM_PROCESS_ERROR, platform::Icon::Warning);
        return false;
    }
    block.SetPosition(0);
    return pItems->ParseData(&block, bReportError);
}

bool CZicDoc::GetBitmapSet(UINT nIndex, std::array<QByteArray, 4>& bitmaps)
{
    CBlock block(GROW_RECORD);
    if (!ReadAuxBlock(nIndex, &block))
        return false;
    // The block is switched to reading before the four counted fields are taken from its start.
    block.SetStoring(false);
    block.SetPosition(0);
    // The set is read into a local array, so the caller's bitmaps change only when all four are
    // read.
    std::array<QByteArray, kBitmapsPerSet> read;
    for (QByteArray& bitmap : read) {
        if (!GetCountedBytes(block, bitmap))
            return false;
    }
    bitmaps = std::move(read);
    return true;
}

bool CZicDoc::HasPatternBlock() const
{
    // Only the last entry can be the pattern. The zero test keeps m_nAuxCount - 1 from wrapping.
    return m_nAuxCount > 0 && GetAuxType(m_nAuxCount - 1) == ZIC_AUX_PATTERN;
}

bool CZicDoc::GetPatternBytes(UINT nIndex, QByteArray& bytes)
{
    CBlock block(GROW_RECORD);
    bool ok = ReadAuxBlock(nIndex, &block);
    if (ok) {
        block.SetStoring(false);
        block.SetPosition(0);
        ok = GetCountedBytes(block, bytes);
    }
    // One warning covers both a failed block read and a bad byte count.
    if (!ok)
        Report(MSG_PATTERN_NOT_LOADED, platform::Icon::Warning);
    return ok;
}

CPublicKey* CZicDoc::GetKey(UINT i)
{
    // Keys are owned by the document; the pointer lives as long as the key stays in m_Keys.
    return i < m_Keys.size() ? m_Keys[i].get() : nullptr;
}

// ---- writing ----

bool CZicDoc::CreateNewDocument(
    const QString& path, const ZicSourceFile& source, UINT nMode, DWORD dwLangId, int iPlatform)
{
    DeleteContents();
    // Begin gives the new file beside path, or null when the build cannot start.
    std::unique_ptr<platform::DiskFile> file = m_Build.Begin(path);
    if (!file || !StartFile(std::move(file), source, nMode, dwLangId, iPlatform)) {
        // Clearing again also abandons the build, so a half-written new file is not kept.
        DeleteContents();
        return false;
    }
    // StartFile set the path to the build's own file; the document's path becomes the target,
    // which SaveDocument saves to before the build is committed.
    m_strPathName = path;
    return true;
}

bool CZicDoc::CreateOnFile(std::unique_ptr<platform::File> file, const ZicSourceFile& source, UINT nMode,
    DWORD dwLangId, int iPlatform)
{
    DeleteContents();
    return StartFile(std::move(file), source, nMode, dwLangId, iPlatform);
}

bool CZicDoc::StartFile(std::unique_ptr<platform::File> file, const ZicSourceFile& source, UINT nMode,
    DWORD dwLangId, int iPlatform)
{
    if (!file)
        return false;
    m_pFile = std::move(file);
    // CreateOnFile keeps this path, since it starts no build.
    m_strPathName = m_pFile->Path();

    m_Dict.InitializeProps();
    m_Dict.m_strTitle = TitleFromFileName(source.strFullName);
    tagQVERSION version;
    // Time and size are stored as DWORDs, so both are cut to 32 bits.
    version.dwModTime = static_cast<DWORD>(source.modified.toSecsSinceEpoch());
    version.dwSize = static_cast<DWORD>(source.size);
    version.dwLCID = dwLangId;
    version.wMode = static_cast<WORD>(nMode);
    version.wPlatform = static_cast<WORD>(iPlatform);
    m_Dict.SetVersion(version);

    // A control file is built from nothing; appending to an old one would mix two builds.
    if (m_pFile->Length() != 0 || !WriteFileHeader(m_pFile.get())) {
        DeleteContents();
        return false;
    }
    // The block directories are set up only after the header is on disk.
    InitializeBlocks();
    return true;
}

void CZicDoc::InitMgmtDict(UINT nDictSize)
{
    // From here the dictionary writes its blocks into this file.
    m_Dict.Create(m_pFile.get(), nDictSize, BT_AUX_BLOCK, false);
}

bool CZicDoc::PutPattern(UINT nIndex, const BYTE* pBuffer, DWORD dwBytes)
{
    // A null buffer is accepted only with a byte count of 0.
    if (!m_pFile || (dwBytes > 0 && !pBuffer))
        return false;
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    // The count comes first, so GetPatternBytes can read this back with GetCountedBytes.
    block.PutDword(dwBytes);
    block.PutBytes(pBuffer, dwBytes);
    if (!PutAuxValues(nIndex, &block))
        return false;
    // The type is set only after PutAuxValues succeeds and has made the entry.
    m_auxDirectory.GetAt(static_cast<int>(nIndex))->m_nType = ZIC_AUX_PATTERN;
    return true;
}

bool CZicDoc::UpdateInPlace(UINT nRecord, CBlock* pDataBlock)
{
    if (nRecord >= m_nRowCount || !FileSeekRecord(nRecord))
        return false;
    const std::int64_t pos = m_pFile->Position();
    BYTE lead[BLOCK_LEAD_SIZE];
    // The stored lead is checked for its magic word, a values block type and a data length equal
    // to the new block's. For example, a stored 120 bytes against a new 121 is refused.
    if (!m_pFile->ReadExact(lead, sizeof lead) || platform::le::Get16(lead, 0) != BLOCK_LEAD_MAGIC
        || platform::le::Get16(lead, 2) != BT_DATA_VALUES
        || platform::le::Get32(lead, 4) != pDataBlock->GetDataLength())
        return false;
    // The writer seeks back to the lead, so the whole block, lead included, overwrites the old
    // one.
    return m_pFile->Seek(pos) && pDataBlock->WriteBlock(m_pFile.get(), BT_DATA_VALUES);
}

bool CZicDoc::WriteDict()
{
    if (!m_pFile)
        return false;
    if (m_dwFormat == ZIC_FORMAT_NO_KEYS && m_Dict.IsEncUsingRandom()) {
        // Encrypted copies need the key list, which only format 2 promises.
        m_dwFormat = ZIC_FORMAT_KEYS;
        // The header is written again before any dictionary block, keeping invariant 2 of the
        // header.
        if (!WriteFileHeader(m_pFile.get()))
            return false;
    }
    return m_Dict.WriteAllBlocks();
}

bool CZicDoc::SaveDocument()
{
    if (!m_pFile)
        return false;
    // Only CreateNewDocument starts a build. A document made with CreateOnFile is saved on its own
    // file and is not committed.
    const bool bBuild = m_Build.IsActive();
    const bool ok = OnSaveDocument(m_strPathName) && (!bBuild || m_Build.Commit());
    // A failed build is cleared and abandoned. Without a build, a failed save leaves the contents
    // in place.
    if (!ok && bBuild)
        DeleteContents();
    return ok;
}

void CZicDoc::AddKey(std::unique_ptr<CPublicKey> pKey)
{
    // A null key is ignored, so the key count only ever counts real keys.
    if (pKey)
        m_Keys.push_back(std::move(pKey));
}

DWORD CZicDoc::GetDataWord(UINT nRow) const
{
    if (nRow >= m_nRowCount || nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return 0;
    const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow));
    // Attribute C of the row entry; the header says it is kept in memory only.
    return pEntry ? pEntry->m_dwAttributeC : 0;
}

void CZicDoc::SetDataWord(UINT nRow, DWORD dwWord)
{
    if (nRow >= m_nRowCount || nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return;
    if (CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow)))
        pEntry->m_dwAttributeC = dwWord;
}

// ---- button pictures ----

void CZicDoc::PrepareAuxEntry(UINT nEntry)
{
    if (nEntry >= m_nAuxCount) {
        // The count only grows. With a count of 3 and nEntry 5 it becomes 6; entries 3 and 4 keep
        // whatever slots they had, and empty ones read as type 0.
        m_nAuxCount = nEntry + 1;
        if (static_cast<UINT>(m_auxDirectory.GetSize()) < m_nAuxCount)
            m_auxDirectory.SetSize(static_cast<int>(m_nAuxCount));
    }
    CBlockEntry*& pEntry = m_auxDirectory.ElementAt(static_cast<int>(nEntry));
    if (!pEntry)
        pEntry = new CBlockEntry();
    // The entry reads as incomplete until WriteAuxEntry gives it its real type.
    pEntry->m_nType = ZIC_AUX_INCOMPLETE;
}

bool CZicDoc::WriteAuxEntry(UINT nEntry, CBlock* pBlock, UINT nType)
{
    if (!PutAuxValues(nEntry, pBlock))
        return false;
    m_auxDirectory.GetAt(static_cast<int>(nEntry))->m_nType = nType;
    return true;
}

QByteArray CZicDoc::GetVekBitmap(UINT nId)
{
    // The resources are registered once per process, even when several threads ask at the same
    // time.
    static std::once_flag once;
    std::call_once(once, InitVekBitmaps);
    // Standard picture 4011 is looked for as ":/vekbitmaps/4011.dib".
    QFile resource(QStringLiteral(":/vekbitmaps/%1.dib").arg(nId));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

bool CZicDoc::CopyVekBitmap(UINT nIndex, UINT nBase)
{
    if (!m_pFile)
        return false;
    // Entry 0 holds the settings, so picture p goes to entry p + 1.
    const UINT nEntry = nIndex + 1;
    // The count is restored on every failure, so the file never counts an entry without a picture.
    const UINT nCountBefore = m_nAuxCount;
    PrepareAuxEntry(nEntry);
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    for (int k = 0; k < kBitmapsPerSet; ++k) {
        // The set with base 4010 is taken from pictures 4011 to 4014.
        const QByteArray dib = GetVekBitmap(nBase + static_cast<UINT>(k) + 1);
        const std::optional<DWORD> nBytes = StoredDibLength(dib);
        // The block is only in memory so far, so a missing picture leaves nothing written.
        if (!nBytes) {
            m_nAuxCount = nCountBefore;
            return false;
        }
        block.PutDword(*nBytes);
        block.PutBytes(dib.constData(), *nBytes);
    }
    if (!WriteAuxEntry(nEntry, &block, ZIC_AUX_VEK_BITMAPS)) {
        m_nAuxCount = nCountBefore;
        return false;
    }
    return true;
}

QString CZicDoc::UserBitmapPath(const QString& strFolder, const QString& strName, QChar cLetter)
{
    QString strBase = strFolder + strName + cLetter;
    // The replace runs after joining, so backslashes in the name are turned into slashes as well
    // as those in the folder.
    strBase.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString strPath = strBase + QStringLiteral(".bmp");
    if (QFileInfo::exists(strPath))
        return strPath;
    // Pictures copied from Windows often carry ".BMP".
    const QFileInfo base(strBase);
    const QString strStem = base.fileName();
    const QStringList names
        = QDir(base.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& strEntry : names) {
        // A length of the stem plus 4 takes only a dot and three letters after the stem. The stem
        // must match exactly; only the extension may differ in case.
        if (strEntry.size() == strStem.size() + 4 && strEntry.startsWith(strStem)
            && strEntry.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
            return base.path() + QLatin1Char('/') + strEntry;
    }
    // When nothing matches, the lower-case path is returned, and that is the path the user's
    // message names.
    return strPath;
}

std::optional<QByteArray> CZicDoc::ReadDIBFile(platform::File* pFile)
{
    // Reading starts at byte 0 whatever the file's position was.
    if (!pFile || !pFile->Seek(0))
        return std::nullopt;
    const std::int64_t nLength = pFile->Length();
    BYTE header[14];
    if (nLength < static_cast<std::int64_t>(sizeof header) || !pFile->ReadExact(header, sizeof header))
        return std::nullopt;
    // Read little-endian, "BM" is 0x4D42.
    if (platform::le::Get16(header, 0) != kBitmapFileType)
        return std::nullopt;
    // The bitmap is stored behind a DWORD count.
    const std::int64_t nBytes = nLength - static_cast<std::int64_t>(sizeof header);
    // Everything after the file header is kept, and its size must fit the DWORD count it is stored
    // behind.
    if (nBytes > 0xFFFFFFFFLL)
        return std::nullopt;
    QByteArray bytes;
    // A file too large to hold in memory gives nothing rather than throwing.
    try {
        bytes = QByteArray(static_cast<qsizetype>(nBytes), '\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!pFile->ReadExact(bytes.data(), nBytes))
        return std::nullopt;
    return bytes;
}

bool CZicDoc::CopyUserBitmap(UINT nIndex, const QString& strFolder, const QString& strName, UINT nDefaultBase)
{
    if (!m_pFile)
        return false;
    const UINT nEntry = nIndex + 1;
    const UINT nCountBefore = m_nAuxCount;
    PrepareAuxEntry(nEntry);
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    QString strMessage;
    // The loop stops at the first picture that fails, and the message names that file.
    for (int k = 0; k < kBitmapsPerSet && strMessage.isEmpty(); ++k) {
        const QString strPath = UserBitmapPath(strFolder, strName, QLatin1Char(kUserBitmapLetters[k]));
        // Opened with no sharing restriction, so a picture another program holds open can still be
        // read.
        std::unique_ptr<platform::DiskFile> file = platform::DiskFile::Open(
            strPath, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyNone);
        if (!file) {
            strMessage = QString::fromLatin1(MSG_BITMAP_CANNOT_OPEN) + strPath;
            break;
        }
        const std::optional<QByteArray> dib = ReadDIBFile(file.get());
        // The four bitmaps share one block, whose length is a DWORD.
        if (!dib
            || block.GetDataLength() + kDwordFieldBytes + std::uint64_t(dib->size()) + BLOCK_LEAD_SIZE
                > 0xFFFFFFFFu) {
            strMessage = QString::fromLatin1(MSG_BITMAP_CANNOT_USE) + strPath;
            break;
        }
        block.PutDword(static_cast<DWORD>(dib->size()));
        block.PutBytes(dib->constData(), static_cast<DWORD>(dib->size()));
    }
    if (strMessage.isEmpty()) {
        if (WriteAuxEntry(nEntry, &block, ZIC_AUX_USER_BITMAPS))
            return true;
        m_nAuxCount = nCountBefore;
        return false;
    }

    // With no default base, a text button is announced and the result is false.
    if (nDefaultBase == 0) {
        platform::prompt().Show(
            strMessage + QString::fromLatin1(MSG_BITMAP_USE_TEXT), platform::Icon::Warning);
        m_nAuxCount = nCountBefore;
        return false;
    }
    const platform::Button answer
        = platform::prompt().Ask(strMessage + QString::fromLatin1(MSG_BITMAP_USE_STANDARD),
            platform::Buttons::OkCancel, platform::Icon::Warning);
    if (answer != platform::Button::Ok) {
        m_nAuxCount = nCountBefore;
        return false;
    }
    // CopyVekBitmap prepares the same entry again and builds its own block. If it fails, it
    // restores only the count it saw, which was already raised, so the count from before this call
    // is restored here.
    if (!CopyVekBitmap(nIndex, nDefaultBase)) {
        platform::prompt().Show(QString::fromLatin1(MSG_BITMAP_NO_STANDARD), platform::Icon::Stop);
        m_nAuxCount = nCountBefore;
        return false;
    }
    return true;
}

// ---- hooks ----

bool CZicDoc::ReadExtraFileHeader(CBlock* pBlock)
{
    DWORD dwFormat = 0;
    // Only format words 1 and 2 are accepted; any other header is refused.
    if (!pBlock->GetDword(dwFormat) || dwFormat < ZIC_FORMAT_NO_KEYS || dwFormat > ZIC_FORMAT_KEYS)
        return false;
    m_dwFormat = dwFormat;
    return true;
}

bool CZicDoc::WriteExtraFileHeader(CBlock* pBlock)
{
    pBlock->PutDword(m_dwFormat);
    return true;
}

bool CZicDoc::ReadExtraTrailer(CBlock* pBlock)
{
    // The keys are cleared first, so a failed trailer leaves none behind.
    m_Keys.clear();
    // The dictionary's variables are read through the file on demand.
    m_Dict.Create(m_pFile.get(), 0, BT_AUX_BLOCK, false);
    if (!m_Dict.ParseProps(pBlock) || !m_Dict.ParseAddrs(pBlock, false))
        return false;
    UINT nCount = 0;
    if (!pBlock->GetUint(nCount))
        return m_dwFormat == ZIC_FORMAT_NO_KEYS;
    // Each key takes at least two empty strings and two leads; a count the rest
    // of the trailer cannot hold is damage, not a size to allocate.
    constexpr DWORD kMinKeyBytes = 4 * VALUE_LEAD_SIZE;
    // The smallest size a key can take bounds the count before any space is reserved.
    if (!CBlockItems::CountFits(pBlock, nCount, kMinKeyBytes))
        return false;
    // Keys go into a local vector and replace m_Keys only when every one parses.
    std::vector<std::unique_ptr<CPublicKey>> keys;
    keys.reserve(nCount);
    for (UINT i = 0; i < nCount; ++i) {
        auto pKey = std::make_unique<CPublicKey>();
        if (!pKey->ParseProps(pBlock))
            return false;
        keys.push_back(std::move(pKey));
    }
    m_Keys = std::move(keys);
    return true;
}

bool CZicDoc::WriteExtraTrailer(CBlock* pBlock)
{
    if (!m_Dict.PackProps(pBlock))
        return false;
    m_Dict.PackAddrs(pBlock);
    // The key count is written in both formats; the reader takes it whenever it is present.
    pBlock->PutUint(static_cast<UINT>(m_Keys.size()));
    for (const std::unique_ptr<CPublicKey>& pKey : m_Keys) {
        if (!pKey->PackProps(pBlock))
            return false;
    }
    return true;
}

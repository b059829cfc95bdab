// CZicDoc: reading and writing an interview control file's items, auxiliary records, dictionary and keys.
#include "interview/engine/ZicDoc.h"

#include "common/Block.h"
#include "common/BlockItems.h"
#include "interview/engine/ZicGlobalItems.h"
#include "platform/File.h"
#include "platform/Prompt.h"

namespace {

constexpr int kBitmapsPerSet = 4;

void Report(const char* text, platform::Icon icon)
{
    platform::prompt().Show(QString::fromLatin1(text), icon);
}

// A DWORD field with a byte count, then that many bytes; the count is checked
// against what the block holds before anything is allocated.
bool GetCountedBytes(CBlock& block, QByteArray& bytes)
{
    DWORD dwCount = 0;
    if (!block.GetDword(dwCount) || !CBlockItems::CountFits(&block, dwCount, 1))
        return false;
    QByteArray data(static_cast<qsizetype>(dwCount), Qt::Uninitialized);
    if (dwCount > 0 && block.GetBytes(data.data(), dwCount) != dwCount)
        return false;
    bytes = std::move(data);
    return true;
}

} // namespace

CZicDoc::CZicDoc()
{
    m_dwDocType = DOCTYPE_CONTROL_FILE;
}

CZicDoc::~CZicDoc()
{
    // The dictionary may hold the file; it lets go before the base closes it.
    m_Dict.Create(nullptr, 0, BT_AUX_BLOCK, false);
}

void CZicDoc::DeleteContents()
{
    m_Dict.Create(nullptr, 0, BT_AUX_BLOCK, false);
    m_Dict.InitializeProps();
    m_Keys.clear();
    m_dwFormat = ZIC_FORMAT_NO_KEYS;
    m_nCurrentItem = 0;
    CBlockDocBase::DeleteContents();
}

// ---- reading ----

bool CZicDoc::GetRecord(UINT nRecord, CBlock* pDataBlock)
{
    m_nCurrentItem = nRecord;
    SetCurrentRow(nRecord);
    if (nRecord >= m_nRowCount || !FileSeekRecord(nRecord))
        return false;
    return pDataBlock->ReadBlock(m_pFile.get(), BT_DATA_VALUES);
}

std::unique_ptr<CBlockItems> CZicDoc::ReadItem(UINT nRecord, bool bReportError)
{
    CBlock block(GROW_RECORD);
    std::unique_ptr<CBlockItems> pItems;
    if (GetRecord(nRecord, &block))
        pItems = CreateZicItems(GetDataType(nRecord));
    if (!pItems) {
        if (bReportError)
            Report(MSG_ITEM_PROCESS_ERROR, platform::Icon::Warning);
        return nullptr;
    }
    block.SetPosition(0);
    if (!pItems->ParseData(&block, bReportError))
        return nullptr;
    return pItems;
}

UINT CZicDoc::GetAuxType(UINT nIndex) const
{
    if (nIndex >= m_nAuxCount || nIndex >= static_cast<UINT>(m_auxDirectory.GetSize()))
        return 0;
    const CBlockEntry* pEntry = m_auxDirectory.GetAt(static_cast<int>(nIndex));
    return pEntry ? pEntry->m_nType : 0;
}

bool CZicDoc::ReadGlobalItems(CZicGlobalItems* pItems, bool bReportError)
{
    CBlock block(GROW_RECORD);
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
    block.SetStoring(false);
    block.SetPosition(0);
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
    if (!ok)
        Report(MSG_PATTERN_NOT_LOADED, platform::Icon::Warning);
    return ok;
}

CPublicKey* CZicDoc::GetKey(UINT i)
{
    return i < m_Keys.size() ? m_Keys[i].get() : nullptr;
}

// ---- writing ----

bool CZicDoc::CreateNewDocument(
    const QString& path, const ZicSourceFile& source, UINT nMode, DWORD dwLangId, int iPlatform)
{
    DeleteContents();
    std::unique_ptr<platform::DiskFile> file = platform::DiskFile::Open(
        path, platform::DiskFile::Mode::Create, platform::DiskFile::Share::Exclusive);
    if (!file)
        return false;
    return CreateOnFile(std::move(file), source, nMode, dwLangId, iPlatform);
}

bool CZicDoc::CreateOnFile(std::unique_ptr<platform::File> file, const ZicSourceFile& source, UINT nMode,
    DWORD dwLangId, int iPlatform)
{
    DeleteContents();
    if (!file)
        return false;
    m_pFile = std::move(file);
    m_strPathName = m_pFile->Path();

    m_Dict.InitializeProps();
    m_Dict.m_strTitle = TitleFromFileName(source.strFullName);
    tagQVERSION version;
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
    InitializeBlocks();
    return true;
}

void CZicDoc::InitMgmtDict(UINT nDictSize)
{
    m_Dict.Create(m_pFile.get(), nDictSize, BT_AUX_BLOCK, false);
}

bool CZicDoc::PutPattern(UINT nIndex, const BYTE* pBuffer, DWORD dwBytes)
{
    if (!m_pFile || (dwBytes > 0 && !pBuffer))
        return false;
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.PutDword(dwBytes);
    block.PutBytes(pBuffer, dwBytes);
    if (!PutAuxValues(nIndex, &block))
        return false;
    m_auxDirectory.GetAt(static_cast<int>(nIndex))->m_nType = ZIC_AUX_PATTERN;
    return true;
}

bool CZicDoc::UpdateInPlace(UINT nRecord, CBlock* pDataBlock)
{
    if (nRecord >= m_nRowCount || !FileSeekRecord(nRecord))
        return false;
    const std::int64_t pos = m_pFile->Position();
    BYTE lead[BLOCK_LEAD_SIZE];
    if (!m_pFile->ReadExact(lead, sizeof lead) || platform::le::Get16(lead, 0) != BLOCK_LEAD_MAGIC
        || platform::le::Get16(lead, 2) != BT_DATA_VALUES
        || platform::le::Get32(lead, 4) != pDataBlock->GetDataLength())
        return false;
    return m_pFile->Seek(pos) && pDataBlock->WriteBlock(m_pFile.get(), BT_DATA_VALUES);
}

bool CZicDoc::WriteDict()
{
    if (!m_pFile)
        return false;
    if (m_dwFormat == ZIC_FORMAT_NO_KEYS && m_Dict.IsEncUsingRandom()) {
        // Encrypted copies need the key list, which only format 2 promises.
        m_dwFormat = ZIC_FORMAT_KEYS;
        if (!WriteFileHeader(m_pFile.get()))
            return false;
    }
    return m_Dict.WriteAllBlocks();
}

bool CZicDoc::SaveDocument()
{
    return OnSaveDocument(m_strPathName);
}

void CZicDoc::AddKey(std::unique_ptr<CPublicKey> pKey)
{
    if (pKey)
        m_Keys.push_back(std::move(pKey));
}

// ---- hooks ----

bool CZicDoc::ReadExtraFileHeader(CBlock* pBlock)
{
    DWORD dwFormat = 0;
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
    if (!CBlockItems::CountFits(pBlock, nCount, kMinKeyBytes))
        return false;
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
    pBlock->PutUint(static_cast<UINT>(m_Keys.size()));
    for (const std::unique_ptr<CPublicKey>& pKey : m_Keys) {
        if (!pKey->PackProps(pBlock))
            return false;
    }
    return true;
}

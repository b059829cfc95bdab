// CZecDoc: reading and writing a data-entry control file's rows, global settings and dictionary.
#include "common/ZecDoc.h"

#include "common/Block.h"
#include "common/BlockItems.h"
#include "common/ZecItems.h"
#include "platform/File.h"
#include "platform/Prompt.h"

namespace {

// Shown by ReadItem and ReadGlobalItems only when bReportError is set and the block itself cannot
// be read.
void ReportProcessError()
{
    platform::prompt().Show(QString::fromLatin1(MSG_ITEM_PROCESS_ERROR), platform::Icon::Warning);
}

} // namespace

CZecDoc::CZecDoc()
{
    m_dwDocType = DOCTYPE_CONTROL_FILE;
}

// Order matters: the dictionary lets go of the file, then the file is released, then any unsaved
// build is abandoned.
CZecDoc::~CZecDoc()
{
    // The dictionary releases its variables and lets go of the file before the base closes it.
    m_Dict.Create(nullptr, 0, BT_AUX_BLOCK, false);
    m_pFile.reset();
    m_Build.Abandon();
}

// Every failure path in creation and saving calls this, so a failed build is abandoned and no
// half-built dictionary stays.
void CZecDoc::DeleteContents()
{
    m_Dict.Create(nullptr, 0, BT_AUX_BLOCK, false);
    m_Dict.InitializeProps();
    CBlockDocBase::DeleteContents();
    // A build not saved by now is given up.
    m_Build.Abandon();
}

// ---- reading ----

bool CZecDoc::OnOpenDocument(const QString& path)
{
    // Read-only and shared: a second keying station or read-only media must not be locked out.
    return CBlockDocBase::OnOpenDocument(path, true) && RefuseEmptyFile();
}

// Applies the same empty-file check as OnOpenDocument to a file supplied by the caller.
bool CZecDoc::OpenOnFile(std::unique_ptr<platform::File> file, bool bReadOnly)
{
    return CBlockDocBase::OpenOnFile(std::move(file), bReadOnly) && RefuseEmptyFile();
}

// A file shorter than one block lead is rejected with a message, and the document is cleared.
bool CZecDoc::RefuseEmptyFile()
{
    // The base opens an empty file as a new document; for the entry program that
    // would be a questionnaire without settings, rows or dictionary.
    if (m_pFile && m_pFile->Length() >= static_cast<std::int64_t>(BLOCK_LEAD_SIZE))
        return true;
    platform::prompt().Show(
        QStringLiteral("File %1 is not a valid file.").arg(m_strPathName), platform::Icon::Stop);
    DeleteContents();
    return false;
}

// The current row is set even when the read then fails. Rows at or past m_nRowCount are refused.
bool CZecDoc::GetRecord(UINT nRecord, CBlock* pDataBlock)
{
    SetCurrentRow(nRecord);
    if (!m_pFile || nRecord >= m_nRowCount || !FileSeekRecord(nRecord))
        return false;
    return pDataBlock->ReadBlock(m_pFile.get(), BT_DATA_VALUES);
}

// The item type is chosen from the row's data type. Returns null if the row is unreadable, has no
// item type or fails to parse. ParseData reports its own parse errors.
std::unique_ptr<CBlockItems> CZecDoc::ReadItem(UINT nRecord, bool bReportError)
{
    CBlock block(GROW_RECORD);
    std::unique_ptr<CBlockItems> pItems;
    if (GetRecord(nRecord, &block))
        pItems = CreateZecItems(GetDataType(nRecord));
    if (!pItems) {
        if (bReportError)
            ReportProcessError();
        return nullptr;
    }
    block.SetPosition(0);
    if (!pItems->ParseData(&block, bReportError))
        return nullptr;
    return pItems;
}

bool CZecDoc::ReadGlobalItems(CZecGlobalItems* pItems, bool bReportError)
{
    CBlock block(GROW_RECORD);
    if (!ReadAuxBlock(ZEC_AUX_GLOBAL, &block)) {
        if (bReportError)
            ReportProcessError();
        return false;
    }
    block.SetPosition(0);
    return pItems->ParseData(&block, bReportError);
}

// Returns the row directory entry's attribute word. An out-of-range row or missing entry gives 0,
// the same as a stored 0.
DWORD CZecDoc::GetDataWord(UINT nIndex) const
{
    if (nIndex >= m_nRowCount || nIndex >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return 0;
    const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nIndex));
    return pEntry ? pEntry->m_dwAttributeC : 0;
}

// Changes only the in-memory directory entry. An out-of-range index is ignored.
void CZecDoc::SetDataWord(UINT nIndex, DWORD dwWord)
{
    if (nIndex >= m_nRowCount || nIndex >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return;
    if (CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nIndex)))
        pEntry->m_dwAttributeC = dwWord;
}

// ---- writing ----

bool CZecDoc::CreateNewDocument(
    const QString& path, const ZecSourceFile& source, DWORD dwLCID, WORD wPlatform)
{
    DeleteContents();
    // The build supplies the new file. On failure, DeleteContents abandons the build.
    std::unique_ptr<platform::DiskFile> file = m_Build.Begin(path);
    if (!file || !StartFile(std::move(file), source, dwLCID, wPlatform)) {
        DeleteContents();
        return false;
    }
    m_strPathName = path;
    return true;
}

bool CZecDoc::CreateOnFile(
    std::unique_ptr<platform::File> file, const ZecSourceFile& source, DWORD dwLCID, WORD wPlatform)
{
    DeleteContents();
    return StartFile(std::move(file), source, dwLCID, wPlatform);
}

// Takes ownership of the file. The version identity holds the source file's modification time and
// size, each cut to 32 bits.
bool CZecDoc::StartFile(
    std::unique_ptr<platform::File> file, const ZecSourceFile& source, DWORD dwLCID, WORD wPlatform)
{
    if (!file)
        return false;
    m_pFile = std::move(file);
    m_strPathName = m_pFile->Path();

    m_Dict.InitializeProps();
    m_Dict.m_strTitle = TitleFromFileName(source.strFullName);
    tagQVERSION version;
    version.dwModTime = static_cast<DWORD>(source.modified.toSecsSinceEpoch());
    version.dwSize = static_cast<DWORD>(source.size);
    version.dwLCID = dwLCID;
    version.wMode = static_cast<WORD>(ZEC_MODE_DATA_ENTRY);
    version.wPlatform = wPlatform;
    m_Dict.SetVersion(version);

    // A control file is built from nothing; appending to an old one would mix two builds.
    if (m_pFile->Length() != 0 || !WriteFileHeader(m_pFile.get())) {
        DeleteContents();
        return false;
    }
    InitializeBlocks();
    return true;
}

// Needs m_pFile, so it must follow StartFile or CreateOnFile.
void CZecDoc::InitMgmtDict(UINT nDictSize)
{
    m_Dict.Create(m_pFile.get(), nDictSize, BT_AUX_BLOCK, false);
}

bool CZecDoc::WriteDict()
{
    return m_pFile && m_Dict.WriteAllBlocks();
}

bool CZecDoc::SaveDocument()
{
    if (!m_pFile)
        return false;
    const bool bBuild = m_Build.IsActive();
    // A document being built must both save and commit. Otherwise it is cleared and the build
    // abandoned. An opened file only saves.
    const bool ok = OnSaveDocument(m_strPathName) && (!bBuild || m_Build.Commit());
    if (!ok && bBuild)
        DeleteContents();
    return ok;
}

// ---- hooks ----

bool CZecDoc::ReadExtraFileHeader(CBlock* pBlock)
{
    DWORD dwFormat = 0;
    // A header without this format word is refused, so other block files do not open as control
    // files.
    return pBlock->GetDword(dwFormat) && dwFormat == ZEC_FORMAT;
}

bool CZecDoc::WriteExtraFileHeader(CBlock* pBlock)
{
    pBlock->PutDword(ZEC_FORMAT);
    return true;
}

bool CZecDoc::ReadExtraTrailer(CBlock* pBlock)
{
    // The variables are read through the file on demand.
    m_Dict.Create(m_pFile.get(), 0, BT_AUX_BLOCK, false);
    return m_Dict.ParseProps(pBlock) && m_Dict.ParseAddrs(pBlock, false);
}

bool CZecDoc::WriteExtraTrailer(CBlock* pBlock)
{
    // Properties are packed before addresses, the order ReadExtraTrailer reads them in.
    if (!m_Dict.PackProps(pBlock))
        return false;
    m_Dict.PackAddrs(pBlock);
    return true;
}

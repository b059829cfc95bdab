// CBlockDocBase: opening, reading and saving a block document's header, directories, trailer and tail.
#include "common/BlockDocBase.h"

#include "common/Block.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

// FILETIME counts 100 ns from 1601-01-01; this is 1970-01-01 in milliseconds from then.
constexpr ULONGLONG kFileTimeEpochMs = 11644473600000ULL;

// Block offsets are stored as DWORDs, so a file position above this value cannot be recorded in a
// directory, the trailer or the tail; GetData, WriteFileTrailer and FileSeekSpace all refuse such
// positions.
constexpr std::int64_t kMaxOffset = 0xFFFFFFFFLL;

// Where the folder part of a path ends; -1 without one. Stored paths may come
// from Windows, so both separators end a folder.
qsizetype LastSeparator(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so the maximum is -1 only when neither is
    // present; for "C:\data/x.dat" the '/' wins, being further right.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

} // namespace

CBlockDocBase::~CBlockDocBase()
{
    m_pFile.reset();
}

bool CBlockDocBase::OnOpenDocument(const QString& path, bool bReadOnly)
{
    // Any file held from an earlier open is closed first, so a failed open leaves the document
    // with no file rather than the old one.
    DeleteContents();
    QString error;
    std::unique_ptr<platform::DiskFile> file = bReadOnly
        ? platform::DiskFile::Open(
            path, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite, &error)
        : platform::DiskFile::Open(
            path, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive, &error);
    if (!file) {
        platform::prompt().Show(
            QStringLiteral("Cannot open the file %1: %2.").arg(path, error), platform::Icon::Warning);
        return false;
    }
    // The status is taken from the path before OpenOnFile runs, because OpenOnFile clears m_status
    // and fills in only the size.
    const QFileInfo info(path);
    FileStatus status;
    status.created = info.birthTime();
    status.modified = info.lastModified();
    status.accessed = info.lastRead();
    status.size = info.size();
    status.readOnly = !info.isWritable();
    const bool ok = OpenOnFile(std::move(file), bReadOnly);
    // Stored after OpenOnFile, whatever its outcome, so the full status from the path replaces the
    // size-only one.
    m_status = status;
    return ok;
}

bool CBlockDocBase::OpenOnFile(std::unique_ptr<platform::File> file, bool bReadOnly)
{
    if (m_pFile)
        DeleteContents();
    // With a null file the previous file is already closed and the document is left without one.
    if (!file)
        return false;
    m_pFile = std::move(file);
    m_strPathName = m_pFile->Path();
    m_status = FileStatus {};
    m_status.size = m_pFile->Length();

    // A zero-length file counts as a new document: it gets a header (unless read-only) and empty
    // directories, and no end blocks are read.
    if (m_pFile->Length() == 0) {
        // A new document. A read-only file cannot take its header; the empty
        // document then lives in memory only.
        if (!bReadOnly && !WriteFileHeader(m_pFile.get())) {
            DeleteContents();
            return false;
        }
        // Only this new-document path resets the directories and counts; an existing file gets
        // them from ReadEndBlocks instead.
        InitializeBlocks();
        return true;
    }
    // ReadFileHeader seeks to 0 and compares the stored type id with m_dwDocType, so a file of
    // another document type fails here.
    if (!ReadFileHeader(m_pFile.get())) {
        platform::prompt().Show(
            QStringLiteral("File %1 is not a valid file.").arg(m_strPathName), platform::Icon::Stop);
        DeleteContents();
        return false;
    }
    // A file whose end blocks do not read stays open at its old position, so that
    // a subclass can offer to recover it.
    const std::int64_t pos = m_pFile->Position();
    if (!ReadEndBlocks(m_pFile.get())) {
        m_pFile->Seek(pos);
        return false;
    }
    return true;
}

void CBlockDocBase::DeleteContents()
{
    m_pFile.reset();
}

bool CBlockDocBase::OnSaveDocument(const QString& path)
{
    (void)path; // the end blocks always go to the file the document holds open
    // The end blocks are appended to the open file; on failure the modified flag stays set.
    if (!m_pFile || !WriteEndBlocks(m_pFile.get()))
        return false;
    // Written data may still sit in a buffer, so only a successful flush lets the document count
    // as saved.
    if (!m_pFile->Flush()) {
        platform::prompt().Show(
            platform::WriteErrorMessage(m_pFile->LastWriteError()), platform::Icon::Warning);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

UINT CBlockDocBase::GetCurrentType()
{
    return GetDataType(m_nCurrentRow);
}

UINT CBlockDocBase::GetDataType(UINT nIndex) const
{
    // The directory usually has more slots than rows (InitializeBlocks makes 20), so both bounds
    // are checked: with 20 slots and 0 rows, GetDataType(3) gives 0.
    if (nIndex >= m_nRowCount || nIndex >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return 0;
    const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nIndex));
    return pEntry ? pEntry->m_nType : 0;
}

void CBlockDocBase::PutCurrentDate(CBlock* pBlock)
{
    const ULONGLONG ms = static_cast<ULONGLONG>(QDateTime::currentMSecsSinceEpoch());
    // Milliseconds since 1970 plus the offset give milliseconds since 1601, and times 10,000 gives
    // 100 ns units; at ms 0 this is 116,444,736,000,000,000.
    const ULONGLONG ft = (ms + kFileTimeEpochMs) * 10000ULL;
    pBlock->PutDword(static_cast<DWORD>(ft & 0xFFFFFFFFu));
    pBlock->PutDword(static_cast<DWORD>(ft >> 32));
}

QString CBlockDocBase::GetFileTitle()
{
    // With no separator, mid(0) keeps the whole name.
    QString title = m_strPathName.mid(LastSeparator(m_strPathName) + 1);
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    // Only a dot among the last four characters starts an extension: "report.dat" (dot 6, size 10)
    // becomes "report", while "notes.text" (dot 5) stays whole.
    if (dot >= 0 && dot >= title.size() - 4)
        title.truncate(dot);
    return title;
}

QString CBlockDocBase::GetFileDir() const
{
    const qsizetype slash = LastSeparator(m_strPathName);
    // A path with no separator is returned whole, not as an empty folder.
    return slash < 0 ? m_strPathName : m_strPathName.left(slash + 1);
}

QString CBlockDocBase::TitleFromFileName(const QString& strFullName)
{
    QString title = strFullName.mid(LastSeparator(strFullName) + 1);
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "a.tar.gz" gives "a.tar".
    if (dot >= 0)
        title.truncate(dot);
    return title;
}

bool CBlockDocBase::PutNextRecord(UINT nType, CBlock* pDataBlock)
{
    if (!m_pFile)
        return false;
    // FileSeekSpace returns 0 both on failure and for an empty file, so a read-only new document,
    // which has no header, cannot take rows.
    const DWORD dwOffset = FileSeekSpace();
    if (dwOffset == 0)
        return false;
    auto pEntry = std::make_unique<CBlockEntry>(nType);
    pEntry->m_dwOffset = dwOffset;
    // The new row goes at index m_nRowCount; a slot already there (a directory can hold more slots
    // than rows) has its old entry deleted by SetAt.
    const int nIndex = static_cast<int>(m_nRowCount);
    if (nIndex < m_rowDirectory.GetSize())
        m_rowDirectory.SetAt(nIndex, pEntry.release());
    else
        m_rowDirectory.SetAtGrow(nIndex, pEntry.release());
    ++m_nRowCount;
    return PutDataValues(pDataBlock);
}

bool CBlockDocBase::PutAuxValues(UINT nIndex, CBlock* pAuxBlock)
{
    if (!m_pFile)
        return false;
    // Writing past the count raises it to nIndex + 1 and grows the directory with null slots, so
    // entries between stay unwritten.
    if (nIndex >= m_nAuxCount) {
        m_nAuxCount = nIndex + 1;
        if (static_cast<UINT>(m_auxDirectory.GetSize()) < m_nAuxCount)
            m_auxDirectory.SetSize(static_cast<int>(m_nAuxCount));
    }
    // A reference to the slot, so a new entry is stored in place; an existing entry keeps its type
    // and name and only gets a new offset.
    CBlockEntry*& pEntry = m_auxDirectory.ElementAt(static_cast<int>(nIndex));
    if (!pEntry)
        pEntry = new CBlockEntry();
    // When the end cannot be reached, a new entry stays at offset 0, which ReadAuxBlock treats as
    // never written.
    const DWORD dwOffset = FileSeekSpace();
    if (dwOffset == 0)
        return false;
    pEntry->m_dwOffset = dwOffset;
    return pAuxBlock->WriteBlock(m_pFile.get(), BT_AUX_BLOCK);
}

bool CBlockDocBase::ReadAuxBlock(UINT nIndex, CBlock* pAuxBlock)
{
    if (!m_pFile || nIndex >= m_nAuxCount || nIndex >= static_cast<UINT>(m_auxDirectory.GetSize()))
        return false;
    const CBlockEntry* pEntry = m_auxDirectory.GetAt(static_cast<int>(nIndex));
    // Offset 0 marks an entry that was never written, since the header always occupies offset 0.
    if (!pEntry || pEntry->m_dwOffset == 0 || !m_pFile->Seek(pEntry->m_dwOffset))
        return false;
    return pAuxBlock->ReadBlock(m_pFile.get(), BT_AUX_BLOCK);
}

bool CBlockDocBase::GetData(UINT nRow, CBlock* pBlock)
{
    // The current row moves even when the read then fails.
    m_nCurrentRow = nRow;
    if (nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return false;
    const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow));
    m_nLastRow = nRow;
    // A null directory slot is recorded as type 0.
    m_nLastType = pEntry ? pEntry->m_nType : 0;
    if (!GetDataHeader(nRow, pBlock))
        return false;
    // After the row header the file stands at the data block, which follows it directly; that
    // position is kept in m_dwDataPos.
    const std::int64_t pos = m_pFile->Position();
    if (pos < 0 || pos > kMaxOffset)
        return false;
    m_dwDataPos = static_cast<DWORD>(pos);
    return pBlock->ReadBlock(m_pFile.get(), BT_DATA_VALUES);
}

bool CBlockDocBase::GetDataHeader(UINT nRow, CBlock* pBlock)
{
    if (!FileSeekRecord(nRow) || !pBlock->ReadBlock(m_pFile.get(), BT_DATA_HEADER))
        return false;
    pBlock->SetStoring(false);
    DWORD dwFirst = 0;
    DWORD dwSecond = 0;
    // Only the identity pair is taken here; the type, name and attributes stay in the block for
    // GetEntryFromHeader.
    if (!pBlock->GetDword(dwFirst) || !pBlock->GetDword(dwSecond))
        return false;
    m_dwRowId[0] = dwFirst;
    m_dwRowId[1] = dwSecond;
    return true;
}

bool CBlockDocBase::GetEntryFromHeader(CBlockEntry* pEntry, CBlock* pBlock)
{
    pBlock->SetStoring(false);
    // Fields are read into a local entry first, so a header that fails partway leaves pEntry
    // unchanged; its offset and attribute A are never touched.
    CBlockEntry entry;
    if (!pBlock->GetUint(entry.m_nType) || !pBlock->Get(entry.m_strName)
        || !pBlock->GetDword(entry.m_dwAttributeB) || !pBlock->GetDword(entry.m_dwAttributeC))
        return false;
    pEntry->m_nType = entry.m_nType;
    pEntry->m_strName = entry.m_strName;
    pEntry->m_dwAttributeB = entry.m_dwAttributeB;
    pEntry->m_dwAttributeC = entry.m_dwAttributeC;
    return true;
}

bool CBlockDocBase::PutDataHeader(CBlockEntry* pEntry)
{
    if (!m_pFile)
        return false;
    // The header is written at the current file position, not appended, so the caller must seek
    // first.
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.PutDword(m_dwRowId[0]);
    block.PutDword(m_dwRowId[1]);
    block.PutUint(pEntry->m_nType);
    // A name that cannot be stored fails before anything is written.
    if (!block.Put(pEntry->m_strName))
        return false;
    block.PutDword(pEntry->m_dwAttributeB);
    block.PutDword(pEntry->m_dwAttributeC);
    PutCurrentDate(&block);
    return block.WriteBlock(m_pFile.get(), BT_DATA_HEADER);
}

bool CBlockDocBase::PutDataValues(CBlock* pBlock)
{
    return m_pFile && pBlock->WriteBlock(m_pFile.get(), BT_DATA_VALUES);
}

void CBlockDocBase::InitializeBlocks()
{
    // A document object may be reused: nothing of a previous file may survive.
    m_rowDirectory.RemoveAll();
    m_auxDirectory.RemoveAll();
    // Twenty empty slots, growing by twenty, make room for the first rows without reallocating.
    m_rowDirectory.SetSize(20, 20);
    m_nDesignCounter = 0;
    m_nRowCount = 0;
    m_nAuxCount = 0;
    m_nCurrentRow = 0;
    m_dwRowDirOffset = 0;
    m_dwAuxDirOffset = 0;
}

bool CBlockDocBase::ReadEndBlocks(platform::File* pFile)
{
    if (!pFile)
        return false;
    const std::int64_t length = pFile->Length();
    // The file must hold at least the tail and one block lead, or there is no trailer to find.
    if (length < static_cast<std::int64_t>(BLOCK_DOC_TAIL_SIZE + BLOCK_LEAD_SIZE))
        return false;
    const std::int64_t tailPos = length - BLOCK_DOC_TAIL_SIZE;
    BYTE tail[BLOCK_DOC_TAIL_SIZE];
    if (!pFile->Seek(tailPos) || !pFile->ReadExact(tail, sizeof tail))
        return false;
    if (platform::le::Get32(tail, 0) != m_dwDocType)
        return false;
    // The trailer lies before the tail, with at least its lead in between.
    const DWORD dwTrailer = platform::le::Get32(tail, 4);
    // The sum is taken in 64 bits, so an offset near 0xFFFFFFFF cannot wrap around and pass the
    // check.
    if (static_cast<std::int64_t>(dwTrailer) + BLOCK_LEAD_SIZE > tailPos)
        return false;
    // ReadFileTrailer sets the counts and the directory offsets that the reads below depend on.
    if (!pFile->Seek(dwTrailer) || !ReadFileTrailer(pFile))
        return false;
    // Each ReadArray leaves its own array untouched on failure, but a row directory already read
    // stays replaced when the aux directory then fails.
    if (!m_rowDirectory.ReadArray(pFile, m_dwRowDirOffset, BT_ROW_DIRECTORY)
        || !m_auxDirectory.ReadArray(pFile, m_dwAuxDirOffset, BT_AUX_DIRECTORY))
        return false;
    // Callers index the directories by row; counts the directories do not cover
    // mark a damaged file.
    return m_nRowCount <= static_cast<UINT>(m_rowDirectory.GetSize())
        && m_nAuxCount <= static_cast<UINT>(m_auxDirectory.GetSize());
}

bool CBlockDocBase::WriteEndBlocks(platform::File* pFile)
{
    // The row directory stores exactly m_nRowCount slots, even when the array holds more.
    const DWORD dwRowDir = m_rowDirectory.WriteArray(pFile, BT_ROW_DIRECTORY, m_nRowCount);
    if (dwRowDir == 0)
        return false;
    const DWORD dwAuxDir = m_auxDirectory.WriteArray(pFile, BT_AUX_DIRECTORY, m_nAuxCount);
    if (dwAuxDir == 0)
        return false;
    // The offsets change only once both directories are written, so a failed save leaves the
    // previous offsets for the trailer.
    m_dwRowDirOffset = dwRowDir;
    m_dwAuxDirOffset = dwAuxDir;
    return WriteFileTrailer(pFile);
}

bool CBlockDocBase::WriteFileHeader(platform::File* pFile)
{
    if (!pFile)
        return false;
    CBlock block(GROW_HEADER);
    block.SetStoring(true);
    block.PutDword(m_dwDocType);
    if (!WriteExtraFileHeader(&block))
        return false;
    // The block is built completely before the seek, so a failing WriteExtraFileHeader writes
    // nothing; the header is then rewritten in place at offset 0.
    return pFile->Seek(0) && block.WriteBlock(pFile, BT_FILE_HEADER);
}

bool CBlockDocBase::ReadFileHeader(platform::File* pFile)
{
    if (!pFile || !pFile->Seek(0))
        return false;
    CBlock block(GROW_HEADER);
    if (!block.ReadBlock(pFile, BT_FILE_HEADER))
        return false;
    block.SetStoring(false);
    DWORD dwType = 0;
    if (!block.GetDword(dwType) || dwType != m_dwDocType)
        return false;
    return ReadExtraFileHeader(&block);
}

bool CBlockDocBase::WriteFileTrailer(platform::File* pFile)
{
    if (!pFile)
        return false;
    CBlock block(GROW_HEADER);
    block.SetStoring(true);
    block.PutDword(m_dwDocType);
    block.PutUint(m_nDesignCounter);
    block.PutUint(m_nRowCount);
    block.PutUint(m_nAuxCount);
    block.PutDword(m_dwRowDirOffset);
    block.PutDword(m_dwAuxDirOffset);
    if (!WriteExtraTrailer(&block))
        return false;

    if (!pFile->SeekToEnd())
        return false;
    const std::int64_t trailerPos = pFile->Position();
    // A trailer at position 0 would overwrite the header, and one past 32-bit offsets could not be
    // recorded in the tail.
    if (trailerPos <= 0 || trailerPos > kMaxOffset)
        return false;
    if (!block.WriteBlock(pFile, BT_FILE_TRAILER))
        return false;

    // The tail follows the trailer directly: its lead plus its data length.
    const std::int64_t tailPos = trailerPos + BLOCK_LEAD_SIZE + block.GetDataLength();
    BYTE tail[BLOCK_DOC_TAIL_SIZE];
    platform::le::Put32(tail, 0, m_dwDocType);
    platform::le::Put32(tail, 4, static_cast<DWORD>(trailerPos));
    // Each retry seeks back to the same position, so a partial write is overwritten; only Cancel
    // ends the loop with failure.
    for (;;) {
        if (pFile->Seek(tailPos) && pFile->Write(tail, sizeof tail))
            return true;
        const platform::Button answer
            = platform::prompt().Ask(platform::WriteErrorMessage(pFile->LastWriteError()),
                platform::Buttons::RetryCancel, platform::Icon::Warning);
        if (answer != platform::Button::Retry)
            return false;
    }
}

bool CBlockDocBase::ReadFileTrailer(platform::File* pFile)
{
    if (!pFile)
        return false;
    CBlock block(GROW_HEADER);
    if (!block.ReadBlock(pFile, BT_FILE_TRAILER))
        return false;
    block.SetStoring(false);
    DWORD dwType = 0;
    UINT nCounter = 0;
    UINT nRows = 0;
    UINT nAux = 0;
    DWORD dwRowDir = 0;
    DWORD dwAuxDir = 0;
    // A trailer of another document type, or one missing any base field, fails before any member
    // changes.
    if (!block.GetDword(dwType) || dwType != m_dwDocType || !block.GetUint(nCounter) || !block.GetUint(nRows)
        || !block.GetUint(nAux) || !block.GetDword(dwRowDir) || !block.GetDword(dwAuxDir))
        return false;
    // Subclasses read their fields with these in place; a trailer whose own
    // fields do not read leaves the counts as they were, so nothing sizes itself
    // from a half-read trailer.
    const UINT nOldCounter = m_nDesignCounter;
    const UINT nOldRows = m_nRowCount;
    const UINT nOldAux = m_nAuxCount;
    const DWORD dwOldRowDir = m_dwRowDirOffset;
    const DWORD dwOldAuxDir = m_dwAuxDirOffset;
    m_nDesignCounter = nCounter;
    m_nRowCount = nRows;
    m_nAuxCount = nAux;
    m_dwRowDirOffset = dwRowDir;
    m_dwAuxDirOffset = dwAuxDir;
    if (ReadExtraTrailer(&block))
        return true;
    m_nDesignCounter = nOldCounter;
    m_nRowCount = nOldRows;
    m_nAuxCount = nOldAux;
    m_dwRowDirOffset = dwOldRowDir;
    m_dwAuxDirOffset = dwOldAuxDir;
    return false;
}

bool CBlockDocBase::FileSeekRecord(UINT nRow)
{
    if (!m_pFile || nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return false;
    const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow));
    // A null slot or offset 0 means the row has no block to seek to.
    if (!pEntry || pEntry->m_dwOffset == 0)
        return false;
    return m_pFile->Seek(pEntry->m_dwOffset);
}

DWORD CBlockDocBase::FileSeekSpace()
{
    if (!m_pFile || !m_pFile->SeekToEnd())
        return 0;
    const std::int64_t pos = m_pFile->Position();
    // A position of 0 or beyond 32-bit offsets yields 0, which callers treat as failure.
    return pos > 0 && pos <= kMaxOffset ? static_cast<DWORD>(pos) : 0;
}

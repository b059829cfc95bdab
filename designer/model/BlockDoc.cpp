// CBlockDoc: rows edited as transactions appended to the open file, undo and redo, the row clipboard and safe
// save.
#include "designer/model/BlockDoc.h"

#include "common/Block.h"
#include "common/BlockItems.h"
#include "designer/model/BlockDocClipboard.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <vector>

// Category for the warnings written when a compaction is refused or a write-back tail cannot be
// cut off.
Q_LOGGING_CATEGORY(lcBlockDoc, "vek.designer.blockdoc")

namespace {

// Name of the string table the texts below are registered and looked up under.
const QString kDesigner = QStringLiteral("vek");

// Message ids and their texts; the %1 markers are filled by platform::FormatMessage with the
// arguments each caller passes.
constexpr platform::StringEntry kStrings[] = {
    { IDS_BLOCKDOC_NOT_VALID, "File %1 is not a valid file." },
    { IDS_BLOCKDOC_TRY_RECOVER,
        "File %1 has been corrupted, but might be recoverable.  Is it OK to try recovering the file?" },
    { IDS_BLOCKDOC_NOTHING_RECOVERED,
        "Vek was not able to recover any usable information.  Discard file %1?" },
    { IDS_BLOCKDOC_LITTLE_RECOVERED, "Vek was able to recover very little of the file." },
    { IDS_BLOCKDOC_NO_CLIPBOARD, "Cannot  gain access to the Windows clipboard." },
    { IDS_BLOCKDOC_COPY_FAILED, "An error occurred copying data to the Windows clipboard." },
    { IDS_BLOCKDOC_PASTE_FAILED, "An error occurred copying data from the Windows clipboard." },
    { IDS_BLOCKDOC_DISCARD_FAILED, "An error occurred attempting to discard Undo information from file %1." },
    { IDS_BLOCKDOC_DISK_WRITE, "An error occurred trying to write to the disk." },
    { IDS_BLOCKDOC_INSERTION, "Insertion" },
    { IDS_BLOCKDOC_COPY_OF, "Copy of " },
    { IDS_BLOCKDOC_COPYING, "Copying..." },
    { IDS_BLOCKDOC_DISCARDING, "Discarding Undo information from file %s" },
    { IDS_BLOCKDOC_ASK_TO_SAVE, "Save changes to %1?" },
    { IDS_BLOCKDOC_SAVE_FAILED, "Failed to save document." },
    { IDS_BLOCKDOC_SAVE_COPY_TITLE, "Save Copy As" },
    { IDS_BLOCKDOC_OFFER_COPY,
        "The file was not saved; your changes are still open.  Choose OK to save a copy under another name, "
        "or Cancel to go on editing." },
};

// The fields of a transaction block, in their stored order.
struct Transaction
{
    // Transaction kind, one of the TRANS_ values written by PutDataTrans.
    UINT nType = 0;
    // First row the edit applies to; a paste covers nCount rows from here.
    UINT nRow = 0;
    UINT nCount = 0;
    // Type of the row's entry at the time of the edit.
    UINT nEntryType = 0;
    // Offset of the record the edit replaced or deleted; zero for inserts, placeholders and
    // comments, whose records follow the transaction itself.
    DWORD dwRecordOffset = 0;
    // Position of the previous transaction in the undo chain, zero at its start; every reader
    // rejects a link that does not point earlier in the file.
    DWORD dwPrevUndo = 0;
};

// Reads the transaction block at the file position; the file is left after it.
bool ReadTransaction(platform::File* pFile, Transaction& t)
{
    // Only the six leading fields are read; the date PutDataTrans writes after them is read by
    // HistTrans alone. A wrong block type or a short block gives false.
    CBlock block(GROW_RECORD);
    if (!block.ReadBlock(pFile, BT_TRANSACTION))
        return false;
    block.SetStoring(false);
    return block.GetUint(t.nType) && block.GetUint(t.nRow) && block.GetUint(t.nCount)
        && block.GetUint(t.nEntryType) && block.GetDword(t.dwRecordOffset) && block.GetDword(t.dwPrevUndo);
}

// Milliseconds of the steady clock cut to 32 bits; DoPaste is the only user, and only of its low
// byte.
std::uint32_t TickCountMs()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Shows the text for nId, with args filled in, as a warning box.
void Warn(UINT nId, const QList<platform::FormatArg>& args = {})
{
    platform::prompt().Show(platform::FormatMessage(BlockDocString(nId), args), platform::Icon::Warning);
}

} // namespace

// The constructor and every BlockDocString call go through here, so the table is registered before
// any lookup.
void RegisterBlockDocStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { platform::Strings::Register(kDesigner, kStrings); });
}

QString BlockDocString(UINT nId)
{
    RegisterBlockDocStrings();
    return platform::Strings::Get(kDesigner, nId);
}

// The first step's time is projected over the nCount - 2 steps after it, a zero time counting as 1
// ms. For nCount 10 and a first step of 100 ms the estimate is 800 ms, a status bar; at 300 ms it
// is 2400 ms, a dialog; two steps or fewer never show progress.
CProgressEstimate::Display CProgressEstimate::Choose(UINT nCount, std::int64_t nFirstStepMs)
{
    if (nCount <= 2)
        return Display::None;
    const std::int64_t estimate
        = std::max<std::int64_t>(nFirstStepMs, 1) * (static_cast<std::int64_t>(nCount) - 2);
    if (estimate > 2000)
        return Display::Dialog;
    if (estimate > 500)
        return Display::StatusBar;
    return Display::None;
}

CBlockDoc::CBlockDoc()
{
    RegisterBlockDocStrings();
}

// A validation write-back left after the last save is cut off before the document goes.
CBlockDoc::~CBlockDoc()
{
    DropWriteBack();
}

// ---- rows ----

UINT CBlockDoc::GetType(UINT nRow)
{
    // Both the row count and the directory's size bound the index; a row outside them or an empty
    // slot reads as type zero, which callers take as no element.
    if (nRow >= m_nRowCount || nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return 0;
    const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow));
    return pEntry ? pEntry->m_nType : 0;
}

QString CBlockDoc::GetTitle(UINT nRow)
{
    // Same bounds as GetType; an absent row or an empty slot gives an empty title.
    if (nRow >= m_nRowCount || nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return {};
    const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow));
    return pEntry ? pEntry->m_strName : QString();
}

void CBlockDoc::SetTitle(const QString& strTitle)
{
    // Only the active row is renamed; an active row outside the directory leaves everything as it
    // was.
    if (m_nActiveRow >= m_nRowCount || m_nActiveRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return;
    if (CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(m_nActiveRow)))
        pEntry->m_strName = strTitle;
}

// ---- records ----

namespace {

// Milliseconds from the FILETIME epoch (1601) to 1970.
constexpr ULONGLONG kRowIdEpochMs = 11644473600000ULL;

// The last identity pair given out, as one FILETIME, and the pinned time of the tests.
struct RowIdClock
{
    // Guards last and fixed, which every document shares since the clock is one static object.
    std::mutex mutex;
    // Last stamp handed out, in 100 ns units from the FILETIME epoch; zero before the first.
    ULONGLONG last = 0;
    // When valid, every stamp is made from this time instead of the current date.
    QDateTime fixed;
};

// Built on first use and shared by every caller.
RowIdClock& RowClock()
{
    static RowIdClock clock;
    return clock;
}

} // namespace

// Pinning the time also forgets the last stamp, so a test's sequence starts again from the pinned
// value; an invalid date goes back to the current one.
void CBlockDoc::SetFixedRowTime(const QDateTime& dtFixed)
{
    RowIdClock& clock = RowClock();
    std::lock_guard<std::mutex> lock(clock.mutex);
    clock.fixed = dtFixed;
    clock.last = 0;
}

// The current date is written by PutCurrentDate into a scratch block and read back as two dwords,
// low then high, which make one 64-bit stamp.
void CBlockDoc::StampNewRowId()
{
    CBlock block(GROW_HEADER);
    block.SetStoring(true);
    PutCurrentDate(&block);
    block.SetStoring(false);
    block.SetPosition(0);
    DWORD dwLow = 0;
    DWORD dwHigh = 0;
    block.GetDword(dwLow);
    block.GetDword(dwHigh);
    ULONGLONG stamp = (static_cast<ULONGLONG>(dwHigh) << 32) | dwLow;
    // Rows made within one clock tick would share their identity: each new pair
    // lies after the last one given out.
    RowIdClock& clock = RowClock();
    {
        std::lock_guard<std::mutex> lock(clock.mutex);
        if (clock.fixed.isValid())
            stamp = (static_cast<ULONGLONG>(clock.fixed.toMSecsSinceEpoch()) + kRowIdEpochMs) * 10000ULL;
        // Two rows stamped in the same tick both read stamp S: the first keeps S and the second
        // gets S + 1. With a pinned time every call starts from the same stamp, so the pinned run
        // counts up by one each time.
        if (stamp <= clock.last)
            stamp = clock.last + 1;
        clock.last = stamp;
    }
    // The row identity pair is the stamp split into its low and high dwords.
    m_dwRowId[0] = static_cast<DWORD>(stamp & 0xFFFFFFFFu);
    m_dwRowId[1] = static_cast<DWORD>(stamp >> 32);
}

// A row past the count or a header that does not read gives false and leaves dwLow and dwHigh
// untouched; otherwise the pair is what GetRowId returns once GetDataHeader has read the row's
// header.
bool CBlockDoc::ReadRowId(UINT nRow, DWORD& dwLow, DWORD& dwHigh)
{
    if (nRow >= m_nRowCount)
        return false;
    CBlock header(GROW_RECORD);
    if (!GetDataHeader(nRow, &header))
        return false;
    GetRowId(dwLow, dwHigh);
    return true;
}

// Header then values are written at the place FileSeekSpace gives, zero meaning none. Only on
// success does the entry learn where the record lies and its full length: written from 4096 to
// 4400, it gets offset 4096 and m_dwAttributeB 304. A failed write can leave bytes behind, which
// the callers cut off with RollBack.
bool CBlockDoc::AppendRecord(CBlockEntry* pEntry, CBlock* pBlock)
{
    const DWORD dwStart = FileSeekSpace();
    if (dwStart == 0 || !PutDataHeader(pEntry) || !PutDataValues(pBlock))
        return false;
    const std::int64_t end = m_pFile->Position();
    // Entries hold offsets and lengths as DWORDs, so a record must end after its start and within
    // 32 bits.
    if (end <= dwStart || end > 0xFFFFFFFFLL)
        return false;
    pEntry->m_dwOffset = dwStart;
    pEntry->m_dwAttributeB = static_cast<DWORD>(end - dwStart);
    return true;
}

// Reads the record at the file's position into entry, skipping its values. On success the file is
// left just after the record, so calls in a row read records that follow one another; any failure
// seeks back to where it began and leaves entry alone.
bool CBlockDoc::ReadRecordEntry(CBlockEntry& entry)
{
    const std::int64_t start = m_pFile->Position();
    // Position zero is rejected because an offset of zero marks a row with no record.
    if (start <= 0 || start > 0xFFFFFFFFLL)
        return false;
    CBlock header(GROW_RECORD);
    if (!header.ReadBlock(m_pFile.get(), BT_DATA_HEADER))
        return false;
    header.SetStoring(false);
    // The identity pair is read only to reach the entry fields behind it.
    DWORD dwId[2] = {};
    CBlockEntry read;
    if (!header.GetDword(dwId[0]) || !header.GetDword(dwId[1]) || !GetEntryFromHeader(&read, &header)) {
        m_pFile->Seek(start);
        return false;
    }
    CBlock skip(GROW_RECORD);
    if (skip.GetNextBlockType(m_pFile.get()) != BT_DATA_VALUES || !skip.SkipBlock(m_pFile.get())) {
        m_pFile->Seek(start);
        return false;
    }
    const std::int64_t end = m_pFile->Position();
    if (end > 0xFFFFFFFFLL) {
        m_pFile->Seek(start);
        return false;
    }
    entry = read;
    entry.m_dwOffset = static_cast<DWORD>(start);
    // Offset and length describe the whole record, header and values, as AppendRecord sets them.
    entry.m_dwAttributeB = static_cast<DWORD>(end - start);
    return true;
}

// Skips the record's header block and reads the lead of the block after it, which must carry
// BLOCK_LEAD_MAGIC and the values type; dwData is the lead's position and dwDataLen the length
// stored in its bytes 4 to 7. A record offset of zero gives false.
bool CBlockDoc::DataOffsetOfRecord(DWORD dwRecord, DWORD& dwData, DWORD& dwDataLen)
{
    CBlock block(GROW_RECORD);
    if (!m_pFile || dwRecord == 0 || !m_pFile->Seek(dwRecord)
        || block.GetNextBlockType(m_pFile.get()) != BT_DATA_HEADER || !block.SkipBlock(m_pFile.get()))
        return false;
    const std::int64_t pos = m_pFile->Position();
    BYTE lead[BLOCK_LEAD_SIZE];
    if (pos > 0xFFFFFFFFLL || !m_pFile->ReadExact(lead, sizeof lead)
        || platform::le::Get16(lead, 0) != BLOCK_LEAD_MAGIC || platform::le::Get16(lead, 2) != BT_DATA_VALUES)
        return false;
    dwData = static_cast<DWORD>(pos);
    dwDataLen = platform::le::Get32(lead, 4);
    return true;
}

// ---- edits ----

bool CBlockDoc::PutDataTrans(UINT nType, UINT nCount)
{
    // The row, entry type and record offset come from m_nDataRow, m_nEntryType and
    // m_dwRecordOffset, which every caller sets just before; m_dwUndoPos is written as the link
    // back, and the date follows the six fields.
    if (!m_pFile)
        return false;
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.PutUint(nType);
    block.PutUint(m_nDataRow);
    block.PutUint(nCount);
    block.PutUint(m_nEntryType);
    block.PutDword(m_dwRecordOffset);
    block.PutDword(m_dwUndoPos);
    PutCurrentDate(&block);
    const DWORD dwPos = FileSeekSpace();
    if (dwPos == 0 || !block.WriteBlock(m_pFile.get(), BT_TRANSACTION))
        return false;
    // Chain state changes only once the block is written; the old head kept in m_dwLastUndoPos is
    // what PutData and UndoInsert use to take a placeholder out of the chain.
    m_dwLastUndoPos = m_dwUndoPos;
    m_dwUndoPos = dwPos;
    m_nLastTransType = nType;
    // A new edit ends the line of undone edits: redoing one now would replay it
    // over a state it was not made for.
    m_dwRedoPos = 0;
    return true;
}

// Stores the pages' record as a new version of the active row: a transaction, then the record,
// both appended; the directory entry is pointed at the new record only after both are written.
bool CBlockDoc::PutData(CBlock* pBlock)
{
    if (!m_pFile || !pBlock || m_nActiveRow >= m_nRowCount
        || m_nActiveRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return false;
    CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(m_nActiveRow));
    if (!pEntry)
        return false;
    // PutDataTrans writes this row into the transaction.
    m_nDataRow = m_nActiveRow;
    // The new version carries the row's identity pair, whatever row was read last.
    if (pEntry->m_dwOffset != 0) {
        CBlock header(GROW_RECORD);
        if (!GetDataHeader(m_nActiveRow, &header))
            return false;
    } else {
        // An entry with offset zero has never been stored, so it gets a fresh identity pair.
        StampNewRowId();
    }
    const DWORD dwStart = FileSeekSpace();
    if (dwStart == 0)
        return false;
    // The mark keeps the start and the chain fields that RollBack restores.
    const TransMark mark = MarkTransaction(dwStart);
    // True when the last transaction is the placeholder InsertAtActive wrote for this very row.
    // Insert at row 3 and store it: TRANS_INSERT with record offset 0; store row 3 again later:
    // TRANS_REPLACE naming the version just written.
    const bool bInsert = m_nLastTransType == TRANS_PLACEHOLDER && m_nPlaceholderRow == m_nActiveRow;
    m_nEntryType = pEntry->m_nType;
    if (bInsert) {
        // The placeholder leaves the undo chain: undoing the insert removes the row in one step.
        m_dwUndoPos = m_dwLastUndoPos;
        m_dwRecordOffset = 0;
    } else {
        // A replace names the version it supersedes, which DoUndo reads back to restore the row.
        m_dwRecordOffset = pEntry->m_dwOffset;
    }
    // AppendRecord fills in the copy; the live entry is changed only once nothing more can fail.
    CBlockEntry version = *pEntry;
    if (!PutDataTrans(bInsert ? TRANS_INSERT : TRANS_REPLACE, 1) || !AppendRecord(&version, pBlock)) {
        // Nothing half-written stays behind: the file ends where it ended before.
        RollBack(mark);
        return false;
    }
    pEntry->m_dwOffset = version.m_dwOffset;
    pEntry->m_dwAttributeB = version.m_dwAttributeB;
    // Every successful store refreshes the views, bumps the design counter and marks the document
    // modified.
    UpdateAllViewsWithActive();
    ++m_nDesignCounter;
    SetModifiedFlag(true);
    return true;
}

// Appends a comment transaction and its record, flagged ROW_FLAG_COMMENT and named strTitle; no
// row is added to the directory, so the comment shows only in the history walk of HistTrans.
bool CBlockDoc::PutHistoryComments(UINT nEntryType, const QString& strTitle, CBlock* pBlock)
{
    if (!m_pFile || !pBlock)
        return false;
    const DWORD dwStart = FileSeekSpace();
    if (dwStart == 0)
        return false;
    const TransMark mark = MarkTransaction(dwStart);
    m_nDataRow = m_nActiveRow;
    m_nEntryType = nEntryType;
    m_dwRecordOffset = 0;
    CBlockEntry entry(nEntryType);
    entry.m_strName = strTitle;
    entry.m_dwAttributeC = ROW_FLAG_COMMENT;
    if (!PutDataTrans(TRANS_COMMENT, 1)) {
        // PutDataTrans changes no chain state when it fails, so cutting the file back is enough
        // here.
        m_pFile->SetLength(dwStart);
        return false;
    }
    // The comment's record gets a fresh identity pair of its own.
    StampNewRowId();
    if (!AppendRecord(&entry, pBlock)) {
        RollBack(mark);
        return false;
    }
    ++m_nDesignCounter;
    SetModifiedFlag(true);
    return true;
}

// Reads the row with one window read and parses both blocks from memory; any doubt hands the row
// to GetData instead.
bool CBlockDoc::ReadRowData(UINT nRow, CBlock* pBlock)
{
    // Most element records are a few hundred bytes: one read of this window
    // takes the header and data blocks that GetData reads in four system calls
    // each, besides its seeks and length checks.
    constexpr DWORD kWindow = 16384;
    constexpr std::int64_t kMaxDataPos = 0xFFFFFFFFLL;
    if (!m_pFile || !pBlock || nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return GetData(nRow, pBlock);
    const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow));
    if (!pEntry || pEntry->m_dwOffset == 0 || !m_pFile->Seek(pEntry->m_dwOffset))
        return GetData(nRow, pBlock);
    // m_rowWindow is kept between calls, so only the first call allocates it.
    m_rowWindow.resize(kWindow);
    const std::int64_t got = m_pFile->Read(m_rowWindow.data(), kWindow);
    // Anything shorter than two leads cannot hold both blocks.
    if (got < static_cast<std::int64_t>(2 * BLOCK_LEAD_SIZE))
        return GetData(nRow, pBlock);
    const BYTE* const p = m_rowWindow.data();
    const auto avail = static_cast<DWORD>(got);
    // Both leads are checked before pBlock is touched, so a row that does not
    // fit (or does not read) goes to GetData as it came.
    const auto lead = [&](DWORD at, WORD wType, DWORD& dwLen) {
        // The lead must lie whole inside the bytes read, and the length it declares must fit in
        // what follows. With 300 bytes read, a lead at 0 may declare at most 300 - BLOCK_LEAD_SIZE
        // bytes, so a record larger than the window goes to GetData.
        if (at > avail || avail - at < BLOCK_LEAD_SIZE)
            return false;
        dwLen = platform::le::Get32(p + at, 4);
        return platform::le::Get16(p + at, 0) == BLOCK_LEAD_MAGIC && platform::le::Get16(p + at, 2) == wType
            && dwLen <= avail - at - BLOCK_LEAD_SIZE;
    };
    DWORD dwHeadLen = 0;
    DWORD dwDataLen = 0;
    // A header shorter than 8 bytes cannot hold the two identity dwords.
    if (!lead(0, BT_DATA_HEADER, dwHeadLen) || dwHeadLen < 8)
        return GetData(nRow, pBlock);
    // The values lead follows the header block directly: a header of length 40 puts it at
    // BLOCK_LEAD_SIZE + 40.
    const DWORD dwDataAt = BLOCK_LEAD_SIZE + dwHeadLen;
    const std::int64_t dataPos = static_cast<std::int64_t>(pEntry->m_dwOffset) + dwDataAt;
    if (dataPos > kMaxDataPos || !lead(dwDataAt, BT_DATA_VALUES, dwDataLen))
        return GetData(nRow, pBlock);
    // nRow becomes the row read last, the one UpdateInPlace rewrites.
    m_nCurrentRow = nRow;
    m_nLastRow = nRow;
    m_nLastType = pEntry->m_nType;
    if (pBlock->LoadBlock(p, avail, BT_DATA_HEADER) == 0)
        return GetData(nRow, pBlock);
    pBlock->SetStoring(false);
    DWORD dwFirst = 0;
    DWORD dwSecond = 0;
    // The first two dwords of the header are the row's identity pair.
    if (!pBlock->GetDword(dwFirst) || !pBlock->GetDword(dwSecond))
        return GetData(nRow, pBlock);
    m_dwRowId[0] = dwFirst;
    m_dwRowId[1] = dwSecond;
    // IsDataChanged compares against the values block that starts here.
    m_dwDataPos = static_cast<DWORD>(dataPos);
    // An empty values block is not loaded; either way the file is left just past the values, where
    // a sequential read of the record would end.
    if ((dwDataLen > 0 && pBlock->LoadBlock(p + dwDataAt, avail - dwDataAt, BT_DATA_VALUES) == 0)
        || !m_pFile->Seek(dataPos + BLOCK_LEAD_SIZE + dwDataLen))
        return GetData(nRow, pBlock);
    return true;
}

// Any read that fails counts as a change, so a caller stores rather than drops the pages' record.
// Records of different length differ; of equal length, only the bytes after the first eight are
// compared, so two 120-byte records that differ only in their first eight bytes are equal.
bool CBlockDoc::IsDataChanged(CBlock* pBlock)
{
    if (!m_pFile || !pBlock || m_dwDataPos == 0 || !m_pFile->Seek(m_dwDataPos))
        return true;
    CBlock stored(GROW_RECORD);
    if (!stored.ReadBlock(m_pFile.get(), BT_DATA_VALUES))
        return true;
    // The first eight bytes are the record's lead word field, which a page never changes.
    constexpr DWORD kSkip = 8;
    const DWORD dwLen = pBlock->GetDataLength();
    if (dwLen != stored.GetDataLength())
        return true;
    if (dwLen <= kSkip)
        return false;
    return std::memcmp(pBlock->GetBuffer() + kSkip, stored.GetBuffer() + kSkip, dwLen - kSkip) != 0;
}

// Rewrites the row read last, not the active one. A record of the stored values' length overwrites
// that block where it lies, with no transaction and so no undo step.
bool CBlockDoc::UpdateInPlace(CBlock* pBlock)
{
    const UINT nRow = m_nCurrentRow;
    if (!m_pFile || !pBlock || nRow >= m_nRowCount || nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return false;
    const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow));
    DWORD dwData = 0;
    DWORD dwLen = 0;
    if (pEntry && DataOffsetOfRecord(pEntry->m_dwOffset, dwData, dwLen) && dwLen == pBlock->GetDataLength()) {
        if (!m_pFile->Seek(dwData) || !pBlock->WriteBlock(m_pFile.get(), BT_DATA_VALUES))
            return false;
        SetModifiedFlag(true);
        return true;
    }
    // A record of another length cannot be rewritten where it lies without
    // overwriting the block after it: it becomes a new version of the row.
    const std::int64_t before = m_pFile->Length();
    // True when nothing the user wrote lies after the last save or the last write-back. Saved at
    // 10000 bytes, a new version ending at 10500 makes 10500 the write-back end, which
    // DropWriteBack may cut off and SealWriteBack may close.
    const bool bOwnOnly = before == m_nSavedLength || (m_nWriteBackEnd != 0 && before == m_nWriteBackEnd);
    const UINT nActive = m_nActiveRow;
    // PutData stores the active row, so the active row is swapped for the call and put back,
    // leaving the selection where it was.
    m_nActiveRow = nRow;
    const bool ok = PutData(pBlock);
    m_nActiveRow = nActive;
    if (ok && bOwnOnly)
        m_nWriteBackEnd = m_pFile->Length();
    return ok;
}

// Closes a write-back with end blocks so the file ends in a tail again; with nothing to seal it
// returns true.
bool CBlockDoc::SealWriteBack()
{
    // Only a file that holds nothing of the user's after its last tail is
    // sealed: unsaved edits stay for the save or the recovery to deal with.
    if (!m_pFile || m_nWriteBackEnd == 0 || m_nWriteBackEnd == m_nWriteBackSealed
        || m_pFile->Length() != m_nWriteBackEnd)
        return true;
    const std::int64_t before = m_nWriteBackEnd;
    // A save may move a modified document to the current format, header and
    // end blocks together; a seal writes no header, so it keeps the format the
    // file was read in.
    const bool bModified = m_bModified;
    m_bModified = false;
    const bool ok = m_pFile->SeekToEnd() && WriteEndBlocks(m_pFile.get()) && m_pFile->Flush();
    m_bModified = bModified;
    if (!ok) {
        // A failed seal cuts off what it wrote and leaves the write-back open.
        m_pFile->SetLength(before);
        return false;
    }
    // Both marks take the new length, so another call finds nothing to seal.
    m_nWriteBackEnd = m_nWriteBackSealed = m_pFile->Length();
    return true;
}

// Writes a placeholder transaction and a one-word record titled with the IDS_BLOCKDOC_INSERTION
// text at the active row, which may equal the row count. m_nPlaceholderRow then lets the next
// PutData on that row turn it into an insert.
bool CBlockDoc::InsertAtActive(UINT nType)
{
    if (!m_pFile || m_nActiveRow > m_nRowCount)
        return false;
    const DWORD dwStart = FileSeekSpace();
    if (dwStart == 0)
        return false;
    const TransMark mark = MarkTransaction(dwStart);
    m_nDataRow = m_nActiveRow;
    m_nEntryType = nType;
    m_dwRecordOffset = 0;
    // The entry stays owned here until InsertEntry takes it, so every failure path frees it.
    auto pEntry = std::make_unique<CBlockEntry>(nType);
    pEntry->m_strName = BlockDocString(IDS_BLOCKDOC_INSERTION);
    CBlock data(GROW_RECORD);
    data.SetStoring(true);
    data.PutUint(0);
    if (!PutDataTrans(TRANS_PLACEHOLDER, 1)) {
        m_pFile->SetLength(dwStart);
        return false;
    }
    StampNewRowId();
    if (!AppendRecord(pEntry.get(), &data)) {
        RollBack(mark);
        return false;
    }
    InsertEntry(m_nActiveRow, pEntry.release());
    m_nPlaceholderRow = m_nActiveRow;
    ++m_nDesignCounter;
    SetModifiedFlag(true);
    return true;
}

// Takes the placeholder out of the chain by restoring the head before it and drops the active row;
// its bytes stay in the file. Clearing m_nLastTransType keeps a later PutData from taking the row
// for an insert.
void CBlockDoc::UndoInsert()
{
    m_dwUndoPos = m_dwLastUndoPos;
    m_nLastTransType = 0;
    if (m_nActiveRow < m_nRowCount)
        RemoveEntry(m_nActiveRow);
    SetModifiedFlag(true);
}

// Restores the chain head and clears the last type only; the directory is left as it is.
void CBlockDoc::UndoReplace()
{
    m_dwUndoPos = m_dwLastUndoPos;
    m_nLastTransType = 0;
}

// Deletes the selected rows from the last to the first, one TRANS_DELETE each, so the rows still
// to go keep their indices: a selection 2..4 writes rows 4, 3 and 2.
bool CBlockDoc::DeleteActiveSelection()
{
    if (!m_pFile || m_nRowCount == 0)
        return false;
    bool ok = true;
    const UINT nFirst = std::min(m_nFirstSelected, m_nLastSelected);
    const UINT nLast = std::max(m_nFirstSelected, m_nLastSelected);
    // Starts one past the last row, clamped to the row count, and decrements before each pass; it
    // runs down to nFirst, and with nFirst zero it stops without entering the body with a wrapped
    // value.
    for (UINT nRow = std::min(nLast, m_nRowCount - 1) + 1; nRow-- > nFirst;) {
        const CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow));
        m_nDataRow = nRow;
        m_nEntryType = pEntry ? pEntry->m_nType : 0;
        m_dwRecordOffset = pEntry ? pEntry->m_dwOffset : 0;
        // A failed write stops the loop; rows deleted before it stay deleted, and the selection
        // below still collapses.
        if (!PutDataTrans(TRANS_DELETE, 1)) {
            ok = false;
            break;
        }
        RemoveEntry(nRow);
    }
    // The selection collapses to where the first deleted row was, or to the new last row when that
    // lies beyond the end.
    m_nActiveRow = m_nRowCount == 0 ? 0 : std::min(nFirst, m_nRowCount - 1);
    m_nAnchor = m_nFirstSelected = m_nLastSelected = m_nActiveRow;
    SetModifiedFlag(true);
    UpdateAllViews(nullptr);
    return ok;
}

// ---- clipboard ----

bool CBlockDoc::DoCopy()
{
    // Reads the header and values of each selected row and puts them on the clipboard as one
    // payload; a row that does not read, or has an empty block, aborts with a warning before the
    // clipboard is touched.
    if (!m_pFile)
        return false;
    std::vector<CBlockRowsPayload::Row> rows;
    const UINT nFirst = std::min(m_nFirstSelected, m_nLastSelected);
    const UINT nLast = std::max(m_nFirstSelected, m_nLastSelected);
    for (UINT nRow = nFirst; nRow <= nLast; ++nRow) {
        CBlock header(GROW_RECORD);
        CBlock data(GROW_RECORD);
        if (nRow >= m_nRowCount || !FileSeekRecord(nRow) || !header.ReadBlock(m_pFile.get(), BT_DATA_HEADER)
            || !data.ReadBlock(m_pFile.get(), BT_DATA_VALUES) || header.GetLength() == 0
            || data.GetLength() == 0) {
            Warn(IDS_BLOCKDOC_COPY_FAILED);
            return false;
        }
        rows.push_back({ header.ClipBlock(BT_DATA_HEADER), data.ClipBlock(BT_DATA_VALUES) });
    }
    if (!BlockClipboard().SetMimeData(CBlockRowsPayload::ToMimeData(CBlockRowsPayload::Build(rows)))) {
        Warn(IDS_BLOCKDOC_NO_CLIPBOARD);
        return false;
    }
    return true;
}

// True only when the clipboard holds a payload that FromMimeData accepts; the bytes themselves are
// discarded.
bool CBlockDoc::CanPaste()
{
    QByteArray payload;
    return CBlockRowsPayload::FromMimeData(BlockClipboard().GetMimeData(), payload);
}

bool CBlockDoc::DoPaste()
{
    if (!m_pFile)
        return false;
    const QMimeData* pMime = BlockClipboard().GetMimeData();
    if (!pMime) {
        Warn(IDS_BLOCKDOC_NO_CLIPBOARD);
        return false;
    }
    QByteArray payload;
    if (!CBlockRowsPayload::FromMimeData(pMime, payload))
        return false;

    // Everything is checked before the first byte is written: a short or lying
    // payload must not leave an insert transaction that Undo would apply to other rows.
    std::vector<CBlockRowsPayload::Row> rows;
    // One checked row of the payload, built in full before anything is written.
    struct Pasted
    {
        // Owned here until InsertEntry takes it.
        std::unique_ptr<CBlockEntry> entry;
        // Identity pair of the copied row, from the first two header dwords.
        DWORD dwId[2] = {};
        std::unique_ptr<CBlock> data;
    };
    std::vector<Pasted> pasted;
    bool ok = CBlockRowsPayload::Parse(payload, rows) && !rows.empty();
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        CBlock header(GROW_RECORD);
        Pasted p;
        p.entry = std::make_unique<CBlockEntry>();
        p.data = std::make_unique<CBlock>(GROW_RECORD);
        const auto* pHead = reinterpret_cast<const BYTE*>(rows[i].header.constData());
        const auto* pData = reinterpret_cast<const BYTE*>(rows[i].data.constData());
        ok = header.PasteBlock(pHead, static_cast<DWORD>(rows[i].header.size()), BT_DATA_HEADER) != 0
            && p.data->PasteBlock(pData, static_cast<DWORD>(rows[i].data.size()), BT_DATA_VALUES) != 0;
        if (ok) {
            header.SetStoring(false);
            ok = header.GetDword(p.dwId[0]) && header.GetDword(p.dwId[1])
                && GetEntryFromHeader(p.entry.get(), &header) && p.entry->m_nType != 0;
        }
        // A failed row is kept too; ok alone decides whether the loop goes on.
        pasted.push_back(std::move(p));
    }
    // A paste may go at the end, where the active row equals the row count, never beyond it.
    if (!ok || m_nActiveRow > m_nRowCount) {
        Warn(IDS_BLOCKDOC_PASTE_FAILED);
        return false;
    }

    const DWORD dwStart = FileSeekSpace();
    if (dwStart == 0)
        return false;
    const TransMark mark = MarkTransaction(dwStart);
    m_nDataRow = m_nActiveRow;
    m_nFirstSelected = m_nActiveRow;
    m_nEntryType = pasted.front().entry->m_nType;
    m_dwRecordOffset = 0;
    // One TRANS_INSERT covers every pasted row, so DoUndo removes them all in one step.
    bool written = PutDataTrans(TRANS_INSERT, static_cast<UINT>(pasted.size()));
    // The low byte of the tick count is ORed into the top byte of each pasted row's high identity
    // dword: a tick of 0x05 sets the bits of 0x05000000.
    const DWORD dwTick = TickCountMs() & 0xFF;
    for (size_t i = 0; written && i < pasted.size(); ++i) {
        // A pasted row is a new row that remembers where it came from.
        m_dwRowId[0] = pasted[i].dwId[0];
        m_dwRowId[1] = pasted[i].dwId[1] | (dwTick << 24);
        written = AppendRecord(pasted[i].entry.get(), pasted[i].data.get());
    }
    if (!written) {
        RollBack(mark);
        return false;
    }
    // Rows enter the directory only once every record is written, in order from the active row.
    // With the active row 3 and two rows pasted, rows 3 and 4 are new, the selection runs 3..4 and
    // row 4 becomes active.
    for (Pasted& p : pasted) {
        InsertEntry(m_nDataRow, p.entry.release());
        ++m_nDataRow;
        ++m_nDesignCounter;
    }
    SetModifiedFlag(true);
    m_nActiveRow = m_nDataRow - 1;
    m_nLastSelected = m_nActiveRow;
    UpdateAllViews(nullptr);
    return true;
}

// ---- undo and redo ----

bool CBlockDoc::DoUndo()
{
    // A pending page edit is stored first: it would otherwise become a transaction
    // between the one read here and the undo position.
    if (!m_pFile || m_dwUndoPos == 0 || !MaybeCommitDirtyBlock() || !m_pFile->Seek(m_dwUndoPos))
        return false;
    // The transaction undone here becomes the redo position.
    const DWORD dwPos = m_dwUndoPos;
    Transaction t;
    // The chain runs backwards through the file; anything else is damage.
    if (!ReadTransaction(m_pFile.get(), t) || t.dwPrevUndo >= dwPos)
        return false;

    // Everything the undo needs is read first, so a failure leaves the directory as it was.
    std::vector<CBlockEntry> restored;
    switch (t.nType) {
    case TRANS_INSERT:
        // The inserted rows must still be there; the sum is taken in 64 bits so a huge count
        // cannot wrap.
        if (static_cast<std::uint64_t>(t.nRow) + t.nCount > m_nRowCount)
            return false;
        break;
    case TRANS_REPLACE: {
        CBlockEntry entry;
        // The previous version lies at the recorded offset; the restored entry points at it.
        if (t.nRow >= m_nRowCount || !m_pFile->Seek(t.dwRecordOffset) || !ReadRecordEntry(entry))
            return false;
        restored.push_back(entry);
        break;
    }
    case TRANS_DELETE: {
        // Deleted records are read one after another from the recorded offset, t.nCount of them.
        if (t.nRow > m_nRowCount || !m_pFile->Seek(t.dwRecordOffset))
            return false;
        for (UINT i = 0; i < t.nCount; ++i) {
            CBlockEntry entry;
            if (!ReadRecordEntry(entry))
                return false;
            restored.push_back(entry);
        }
        break;
    }
    default:
        // A pending insertion (a placeholder) and a comment are only a step of the
        // chain: the inserted row stays, as its record does, and the rows the older
        // steps name are still where they were.
        break;
    }
    // The selection moves without a commit, since the pending edit was stored above.
    if (!ChangeSelectionToRow(std::min(t.nRow, m_nRowCount), false, false))
        return false;

    switch (t.nType) {
    case TRANS_INSERT:
        // Removing at the same index t.nCount times takes out consecutive rows.
        for (UINT i = 0; i < t.nCount; ++i)
            RemoveEntry(t.nRow);
        break;
    case TRANS_REPLACE:
        ReplaceEntryFromHeader(t.nRow, restored.front());
        break;
    case TRANS_DELETE:
        for (size_t i = 0; i < restored.size(); ++i) {
            const UINT nRow = t.nRow + static_cast<UINT>(i);
            InsertEntry(nRow, new CBlockEntry(restored[i]));
        }
        break;
    default:
        break;
    }
    // The head steps back one link: undoing the step at 5000 whose link is 4200 leaves the undo
    // position 4200 and the redo position 5000.
    m_dwUndoPos = t.dwPrevUndo;
    m_dwRedoPos = dwPos;
    m_nLastTransType = 0;
    // A removed row can leave the active row past the end; it moves to the last row.
    if (m_nActiveRow >= m_nRowCount && m_nRowCount > 0)
        m_nActiveRow = m_nRowCount - 1;
    AdjustRange(false);
    UpdateAllViews(nullptr);
    SetModifiedFlag(true);
    return true;
}

// Reads the record at dwRecord: its header always, its values into pBlock when given and skipped
// otherwise. pdwNext gets the position after the record, where the next record of the same
// transaction begins; of entry's position fields only m_dwOffset is set.
bool CBlockDoc::ReadHistRecord(DWORD dwRecord, CBlockEntry& entry, CBlock* pBlock, DWORD* pdwNext)
{
    CBlock header(GROW_RECORD);
    if (dwRecord == 0 || !m_pFile->Seek(dwRecord) || !header.ReadBlock(m_pFile.get(), BT_DATA_HEADER))
        return false;
    header.SetStoring(false);
    DWORD dwId[2] = {};
    CBlockEntry read;
    if (!header.GetDword(dwId[0]) || !header.GetDword(dwId[1]) || !GetEntryFromHeader(&read, &header))
        return false;
    if (pBlock) {
        if (!pBlock->ReadBlock(m_pFile.get(), BT_DATA_VALUES))
            return false;
        pBlock->SetStoring(false);
        pBlock->SetPosition(0);
    } else {
        CBlock skip(GROW_RECORD);
        if (skip.GetNextBlockType(m_pFile.get()) != BT_DATA_VALUES || !skip.SkipBlock(m_pFile.get()))
            return false;
    }
    const std::int64_t end = m_pFile->Position();
    if (end <= dwRecord || end > 0xFFFFFFFFLL)
        return false;
    if (pdwNext)
        *pdwNext = static_cast<DWORD>(end);
    entry = read;
    entry.m_dwOffset = dwRecord;
    return true;
}

// Walks the history from the undo head, newest first, one row per call: an insert of N rows gives
// N rows, a placeholder none. The cursor carries the walk between calls, and the file position is
// put back on every exit.
bool CBlockDoc::HistTrans(CHistCursor& cursor, CHistRow& row, CBlockEntry& entry, CBlock* pOld, CBlock* pNew)
{
    if (!m_pFile)
        return false;
    const std::int64_t keep = m_pFile->Position();
    const auto done = [&](bool b) {
        if (keep >= 0)
            m_pFile->Seek(keep);
        return b;
    };
    // A fresh cursor starts at the current head of the undo chain.
    if (!cursor.m_bStarted) {
        cursor.m_bStarted = true;
        cursor.m_dwNext = m_dwUndoPos;
        cursor.m_nDone = cursor.m_nCount = 0;
    }
    // The next transaction that has a row to give.
    while (cursor.m_nDone >= cursor.m_nCount) {
        // Transactions that give no row, such as placeholders, leave the count at zero and the
        // loop reads the next link.
        const DWORD dwPos = cursor.m_dwNext;
        if (dwPos == 0 || !m_pFile->Seek(dwPos))
            return done(false);
        CBlock block(GROW_RECORD);
        if (!block.ReadBlock(m_pFile.get(), BT_TRANSACTION))
            return done(false);
        block.SetStoring(false);
        Transaction t;
        DWORD dwTime[2] = {};
        if (!block.GetUint(t.nType) || !block.GetUint(t.nRow) || !block.GetUint(t.nCount)
            || !block.GetUint(t.nEntryType) || !block.GetDword(t.dwRecordOffset)
            || !block.GetDword(t.dwPrevUndo))
            return done(false);
        // A date that does not read gives a time of zero rather than ending the walk.
        if (!block.GetDword(dwTime[0]) || !block.GetDword(dwTime[1]))
            dwTime[0] = dwTime[1] = 0;
        // The chain runs backwards through the file; anything else is damage.
        if (t.dwPrevUndo >= dwPos)
            return done(false);
        const std::int64_t after = m_pFile->Position();
        cursor.m_dwNext = t.dwPrevUndo;
        cursor.m_nType = t.nType;
        cursor.m_nRow = t.nRow;
        cursor.m_nDone = 0;
        cursor.m_nCount = 0;
        cursor.m_nFileTime = (static_cast<std::uint64_t>(dwTime[1]) << 32) | dwTime[0];
        cursor.m_dwOld = t.dwRecordOffset;
        // The records of an insert or comment follow their transaction directly.
        cursor.m_dwNew = after > 0 && after <= 0xFFFFFFFFLL ? static_cast<DWORD>(after) : 0;
        switch (t.nType) {
        case TRANS_INSERT:
            cursor.m_nCount = t.nCount;
            break;
        case TRANS_REPLACE:
        case TRANS_DELETE:
        case TRANS_COMMENT:
            cursor.m_nCount = 1;
            break;
        default:
            // A placeholder is a step of the chain, not a change.
            break;
        }
    }
    row = CHistRow();
    row.nType = cursor.m_nType;
    // Rows of an insert are numbered from its first row: an insert of 3 at row 7 gives rows 7, 8
    // and 9.
    row.nRow = cursor.m_nRow + (cursor.m_nType == TRANS_INSERT ? cursor.m_nDone : 0);
    row.nFileTime = cursor.m_nFileTime;
    bool bOk = true;
    switch (cursor.m_nType) {
    case TRANS_INSERT:
    case TRANS_COMMENT: {
        DWORD dwNext = 0;
        bOk = ReadHistRecord(cursor.m_dwNew, entry, pNew, &dwNext);
        // The next record of the same insert starts where this one ended.
        cursor.m_dwNew = dwNext;
        row.bNew = bOk && pNew;
        break;
    }
    case TRANS_REPLACE: {
        bOk = ReadHistRecord(cursor.m_dwNew, entry, pNew, nullptr);
        row.bNew = bOk && pNew;
        CBlockEntry old;
        // For a replace the old version is optional: failing to read it only leaves bOld false.
        if (bOk && pOld && ReadHistRecord(cursor.m_dwOld, old, pOld, nullptr))
            row.bOld = true;
        break;
    }
    case TRANS_DELETE:
        bOk = ReadHistRecord(cursor.m_dwOld, entry, pOld, nullptr);
        row.bOld = bOk && pOld;
        break;
    default:
        bOk = false;
        break;
    }
    ++cursor.m_nDone;
    if (!bOk) {
        // What cannot be read ends the walk.
        cursor.m_dwNext = 0;
        // With the count equal to done and the link zero, the next call reads position zero and
        // returns false.
        cursor.m_nCount = cursor.m_nDone;
    }
    return done(bOk);
}

// bRecovering marks a replay during recovery: no pending page edit is committed, the active row is
// set without a selection change, and the views are not updated at the end.
bool CBlockDoc::DoRedo(bool bRecovering)
{
    if (!m_pFile || m_dwRedoPos == 0 || (!bRecovering && !MaybeCommitDirtyBlock()) || m_dwRedoPos == 0
        || !m_pFile->Seek(m_dwRedoPos))
        return false;
    const DWORD dwPos = m_dwRedoPos;
    Transaction t;
    if (!ReadTransaction(m_pFile.get(), t)) {
        m_pFile->Seek(dwPos);
        return false;
    }

    if (t.nType == TRANS_PLACEHOLDER) {
        // A placeholder is never a step of its own: its row either became an insert
        // transaction further on or was abandoned.
        CBlockEntry skipped;
        // Reading past its record leaves the file where FindRedoTransaction starts its scan.
        if (!ReadRecordEntry(skipped)) {
            m_pFile->Seek(dwPos);
            return false;
        }
        if (bRecovering)
            return true;
        m_dwRedoPos = FindRedoTransaction();
        return m_dwRedoPos != 0 && DoRedo(false);
    }

    if (t.dwPrevUndo != m_dwUndoPos && !bRecovering) {
        // Not the next step from here: it belongs to a line of edits given up.
        m_dwRedoPos = 0;
        return false;
    }

    // Read every record the transaction brings before changing anything, so a
    // transaction cut short by a crash is not half applied.
    std::vector<CBlockEntry> records;
    // Records that follow the transaction: nCount for an insert, one for a replace or comment,
    // none for a delete, whose rows are only removed.
    UINT nRecords = 0;
    switch (t.nType) {
    case TRANS_INSERT:
        nRecords = t.nCount;
        break;
    case TRANS_REPLACE:
    case TRANS_COMMENT:
        nRecords = 1;
        break;
    default:
        break;
    }
    for (UINT i = 0; i < nRecords; ++i) {
        CBlockEntry entry;
        if (!ReadRecordEntry(entry)) {
            m_pFile->Seek(dwPos);
            return false;
        }
        records.push_back(entry);
    }
    // The end of those records; the file is returned here at the end so the scan for the next redo
    // starts after this step.
    const std::int64_t afterPos = m_pFile->Position();
    if (t.dwPrevUndo != m_dwUndoPos && t.dwPrevUndo < dwPos && ChainReaches(t.dwPrevUndo)) {
        // Replaying a file: the edit was made after undoing back to its predecessor
        // (undos are not written), so undo to there first.
        while (m_dwUndoPos != t.dwPrevUndo) {
            if (!DoUndo())
                break;
        }
        m_dwRedoPos = dwPos;
    } else if (bRecovering && t.dwPrevUndo != m_dwUndoPos && t.dwPrevUndo < dwPos) {
        // Redos are not written either: edits undone before a save and redone
        // after it come before that save in the file, and this edit builds on them.
        ReplayChainTo(t.dwPrevUndo);
        m_dwRedoPos = dwPos;
    }
    // An insert may go at the end; a replace needs its row; a delete needs all of its rows.
    bool bRowOk = true;
    switch (t.nType) {
    case TRANS_INSERT:
        bRowOk = t.nRow <= m_nRowCount;
        break;
    case TRANS_REPLACE:
        bRowOk = t.nRow < m_nRowCount;
        break;
    case TRANS_DELETE:
        bRowOk = static_cast<std::uint64_t>(t.nRow) + t.nCount <= m_nRowCount;
        break;
    default:
        break;
    }
    if (!bRowOk) {
        m_pFile->Seek(dwPos);
        return false;
    }
    if (bRecovering) {
        m_nActiveRow = t.nRow;
    } else if (!ChangeSelectionToRow(t.nRow, false, false)) {
        m_pFile->Seek(dwPos);
        return false;
    }

    switch (t.nType) {
    case TRANS_INSERT: {
        UINT nRow = t.nRow;
        for (const CBlockEntry& entry : records)
            InsertEntry(nRow++, new CBlockEntry(entry));
        break;
    }
    case TRANS_REPLACE:
        ReplaceEntryFromHeader(t.nRow, records.front());
        break;
    case TRANS_DELETE:
        for (UINT i = 0; i < t.nCount; ++i)
            RemoveEntry(t.nRow);
        break;
    default:
        break;
    }
    // This transaction becomes the head of the undo chain.
    m_dwUndoPos = dwPos;
    m_nLastTransType = 0;
    SetModifiedFlag(true);
    if (m_nActiveRow >= m_nRowCount)
        m_nActiveRow = m_nRowCount == 0 ? 0 : m_nRowCount - 1;
    if (bRecovering) {
        // During recovery the caller chooses the next step, so no redo position is kept.
        m_dwRedoPos = 0;
        m_pFile->Seek(afterPos);
        return true;
    }
    AdjustRange(false);
    UpdateAllViews(nullptr);
    m_pFile->Seek(afterPos);
    // The next redo is searched for from just after this step.
    m_dwRedoPos = FindRedoTransaction();
    return true;
}

// Follows the undo chain back from its head until dwTarget or zero; true only when dwTarget lies
// on it, and a target of zero is reached at the chain's start. A link that does not point earlier
// ends the walk with false.
bool CBlockDoc::ChainReaches(DWORD dwTarget)
{
    DWORD dwAt = m_dwUndoPos;
    while (dwAt != 0 && dwAt != dwTarget) {
        Transaction t;
        if (!m_pFile->Seek(dwAt) || !ReadTransaction(m_pFile.get(), t) || t.dwPrevUndo >= dwAt)
            return false;
        dwAt = t.dwPrevUndo;
    }
    return dwAt == dwTarget;
}

// Moves the document onto the line of edits ending at dwTarget: with the chain A, B, C and a
// target E whose links run E, D, B, the shared step is B, so C is undone and D then E are redone
// in recovery mode.
bool CBlockDoc::ReplayChainTo(DWORD dwTarget)
{
    // Every position on the current chain, for finding where the target's line meets it.
    std::set<DWORD> current;
    for (DWORD dwAt = m_dwUndoPos; dwAt != 0;) {
        Transaction t;
        current.insert(dwAt);
        if (!m_pFile->Seek(dwAt) || !ReadTransaction(m_pFile.get(), t) || t.dwPrevUndo >= dwAt)
            return false;
        dwAt = t.dwPrevUndo;
    }
    // The target's chain back to the first step the undo chain also holds; every
    // step lies before the one that follows it, so the walk ends.
    std::vector<DWORD> line;
    DWORD dwShared = dwTarget;
    while (dwShared != 0 && current.count(dwShared) == 0) {
        Transaction t;
        if (!m_pFile->Seek(dwShared) || !ReadTransaction(m_pFile.get(), t) || t.dwPrevUndo >= dwShared)
            return false;
        line.push_back(dwShared);
        dwShared = t.dwPrevUndo;
    }
    while (m_dwUndoPos != dwShared) {
        if (!DoUndo())
            return false;
    }
    // The collected steps are redone oldest first.
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        m_dwRedoPos = *it;
        if (!DoRedo(true))
            return false;
    }
    return true;
}

// Scans from the file's current position to its end; a match found later replaces one found
// earlier, and a position beyond 32 bits is never taken.
DWORD CBlockDoc::FindRedoTransaction()
{
    // Edits are only appended, so every step that can follow the undo position lies
    // after it; the newest of them is the line of edits in force.
    DWORD dwFound = 0;
    const std::int64_t length = m_pFile->Length();
    CBlock scan(GROW_HEADER);
    while (m_pFile->Position() < length) {
        const std::int64_t pos = m_pFile->Position();
        const WORD wType = scan.GetNextBlockType(m_pFile.get());
        if (wType == BT_TRANSACTION) {
            Transaction t;
            if (ReadTransaction(m_pFile.get(), t)) {
                if (t.nType != TRANS_PLACEHOLDER && t.dwPrevUndo == m_dwUndoPos && pos <= 0xFFFFFFFFLL)
                    dwFound = static_cast<DWORD>(pos);
                continue;
            }
        } else if (wType != 0 && scan.SkipBlock(m_pFile.get())) {
            continue;
        }
        // Damaged bytes: step past them to the next lead.
        if (!m_pFile->Seek(pos + 1) || !scan.FindNextBlock(m_pFile.get()))
            break;
    }
    return dwFound;
}

// ---- selection ----

bool CBlockDoc::ChangeSelectionToRow(UINT nRow, bool bExtend, bool bCommit)
{
    // Moving to the row already active only refreshes the views; nothing is committed.
    if (nRow == m_nActiveRow) {
        UpdateAllViewsWithActive();
        return true;
    }
    // The row count before the commit shows whether the commit dropped an insertion: with an
    // unstored row 3 active and row 5 chosen, dropping row 3 makes the target row 4.
    const UINT nRowsBefore = m_nRowCount;
    if (bCommit && !MaybeCommitDirtyBlock())
        return false;
    // A new element the commit dropped took its row with it: the rows after it moved up.
    if (m_nRowCount < nRowsBefore && nRow > m_nActiveRow)
        --nRow;
    m_nActiveRow = nRow;
    AdjustRange(bExtend);
    if (bExtend)
        UpdateAllViews(nullptr);
    else
        UpdateAllViewsWithActive();
    return true;
}

bool CBlockDoc::ChangeSelectionNextRow(bool bForward, bool bExtend)
{
    // Forward stops at the last row, the list's end mark; back stops at row zero.
    if (bForward ? m_nActiveRow + 1 >= m_nRowCount : m_nActiveRow == 0)
        return false;
    const UINT nRowsBefore = m_nRowCount;
    // A commit is attempted only when the editing view reports uncommitted changes.
    if (CheckForAnyChanges() && !MaybeCommitDirtyBlock())
        return false;
    // A new element the commit dropped took its row with it: the next row is already the active one.
    if (!(bForward && m_nRowCount < nRowsBefore))
        m_nActiveRow = bForward ? m_nActiveRow + 1 : m_nActiveRow - 1;
    AdjustRange(bExtend);
    // The views are switched again only while the new active row is not the end mark.
    if (m_nActiveRow + 1 < m_nRowCount)
        MaybeChangeViews();
    if (bExtend)
        UpdateAllViews(nullptr);
    else
        UpdateAllViewsWithActive();
    return true;
}

void CBlockDoc::AdjustRange(bool bExtend)
{
    if (!bExtend) {
        m_nAnchor = m_nFirstSelected = m_nLastSelected = m_nActiveRow;
        return;
    }
    m_nFirstSelected = std::min(m_nActiveRow, m_nAnchor);
    m_nLastSelected = std::max(m_nActiveRow, m_nAnchor);
    // The last row is the list's end mark, never part of a range.
    if (m_nRowCount > 0 && m_nLastSelected == m_nRowCount - 1 && m_nLastSelected > m_nFirstSelected)
        --m_nLastSelected;
}

namespace {

// Only a form or element view edits a row; the document's active view is preferred, then the
// frame's, and any other kind gives null.
CBlockView* EditingView(CBlockView* pActive, CBlockFrame* pFrame)
{
    CBlockView* pView = pActive;
    if (!pView && pFrame)
        pView = pFrame->GetActiveView();
    if (pView && (pView->GetViewType() == VIEW_TYPE_FORM || pView->GetViewType() == VIEW_TYPE_ELEMENT))
        return pView;
    return nullptr;
}

} // namespace

bool CBlockDoc::CheckForAnyChanges()
{
    CBlockFrame* pFrame = GetFrame();
    // While the frame shows a message, no changes are reported, so moving to the next row commits
    // nothing.
    if (pFrame && pFrame->IsShowingMessage())
        return false;
    CBlockView* pView = EditingView(m_pActiveView, pFrame);
    return pView && pView->HasUncommittedChanges();
}

bool CBlockDoc::MaybeCommitDirtyBlock()
{
    CBlockView* pView = EditingView(m_pActiveView, GetFrame());
    // No editing view means nothing to commit.
    return !pView || pView->CommitChanges(false);
}

bool CBlockDoc::LeaveSelection()
{
    // The views edit the active row; the row read last may have been deleted
    // since, and a new element's page has read nothing.
    if (GetCurrentType() == 0 && GetType(m_nActiveRow) == 0)
        return true;
    CBlockView* pView = EditingView(m_pActiveView, GetFrame());
    if (pView && pView->HasUncommittedChanges() && !pView->CommitChanges(false))
        return false;
    UpdateAllViewsWithActive();
    return true;
}

bool CBlockDoc::LeaveView()
{
    if (GetCurrentType() == 0 && GetType(m_nActiveRow) == 0)
        return true;
    CBlockView* pView = EditingView(m_pActiveView, GetFrame());
    // LeaveSelection and LeaveView differ only in the argument passed to CommitChanges.
    if (pView && pView->HasUncommittedChanges() && !pView->CommitChanges(true))
        return false;
    UpdateAllViewsWithActive();
    return true;
}

// ---- directory ----

void CBlockDoc::InsertEntry(UINT nRow, CBlockEntry* pEntry)
{
    // Takes ownership of pEntry; a row past the count is clamped, so with 4 rows an insert at 9
    // lands at 4.
    std::unique_ptr<CBlockEntry> owned(pEntry);
    if (nRow > m_nRowCount)
        nRow = m_nRowCount;
    if (m_nRowCount < static_cast<UINT>(m_rowDirectory.GetSize())
        && m_rowDirectory.GetAt(static_cast<int>(m_nRowCount)) == nullptr) {
        // A spare empty slot past the rows: use it instead of growing the array.
        m_rowDirectory.RemoveAt(static_cast<int>(m_nRowCount));
    }
    m_rowDirectory.InsertAt(static_cast<int>(nRow), owned.release());
    ++m_nRowCount;
}

void CBlockDoc::RemoveEntry(UINT nRow)
{
    // Rows outside the count or the directory are ignored.
    if (nRow >= m_nRowCount || nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return;
    m_rowDirectory.DeleteAt(static_cast<int>(nRow));
    --m_nRowCount;
}

// Copies the header's fields into the slot's existing object, creating one for an empty slot; a
// row out of range is ignored.
void CBlockDoc::ReplaceEntryFromHeader(UINT nRow, const CBlockEntry& fromHeader)
{
    if (nRow >= m_nRowCount || nRow >= static_cast<UINT>(m_rowDirectory.GetSize()))
        return;
    CBlockEntry*& slot = m_rowDirectory.ElementAt(static_cast<int>(nRow));
    if (!slot)
        slot = new CBlockEntry;
    slot->m_nType = fromHeader.m_nType;
    slot->m_strName = fromHeader.m_strName;
    slot->m_dwOffset = fromHeader.m_dwOffset;
    slot->m_dwAttributeB = fromHeader.m_dwAttributeB;
    slot->m_dwAttributeC = fromHeader.m_dwAttributeC;
}

// ---- views ----

void CBlockDoc::AddView(CBlockView* pView)
{
    // A view is added once; null is ignored.
    if (pView && !m_views.contains(pView))
        m_views.append(pView);
}

void CBlockDoc::RemoveView(CBlockView* pView)
{
    m_views.removeAll(pView);
    if (m_pActiveView == pView)
        m_pActiveView = nullptr;
}

// pSender is not told; a view that an earlier view removed during the loop is skipped, since it is
// no longer in m_views.
void CBlockDoc::UpdateAllViews(CBlockView* pSender, const CBlockHint* pHint)
{
    // A view may add or remove views while it updates.
    const QList<CBlockView*> views = m_views;
    for (CBlockView* pView : views) {
        if (pView != pSender && m_views.contains(pView))
            pView->OnUpdate(pSender, pHint);
    }
}

void CBlockDoc::UpdateAllViewsWithActive()
{
    CBlockFrame* pFrame = GetFrame();
    CBlockView* pSender = nullptr;
    // The active view is left out only when a frame shows the element view and the active row is
    // the row the last edit was written for, so the view that stored it is not told to read it
    // again.
    if (pFrame && pFrame->IsShowingElementView() && m_nActiveRow == m_nDataRow)
        pSender = m_pActiveView ? m_pActiveView : pFrame->GetActiveView();
    UpdateAllViewsWithRow(pSender, m_nActiveRow);
}

void CBlockDoc::UpdateAllViewsWithRow(CBlockView* pSender, UINT nRow)
{
    QList<CBlockFrame*> frames;
    for (CBlockView* pView : m_views) {
        CBlockFrame* pFrame = pView->GetFrame();
        if (pFrame && !frames.contains(pFrame))
            frames.append(pFrame);
    }
    for (CBlockFrame* pFrame : frames) {
        if (!pFrame->IsShowingElementView())
            continue;
        // A frame showing the element view switches to the list when there are no rows or the row
        // is the last one, the end mark: with 5 rows, row 4 shows the list and row 3 the element
        // view.
        if (m_nRowCount == 0 || nRow >= m_nRowCount - 1)
            pFrame->SwitchToList();
        else
            pFrame->SwitchToElementView();
    }
    const CBlockHint hint(nRow);
    UpdateAllViews(pSender, &hint);
}

// The active frame wins if any view has it; otherwise the first view frame that is not null.
CBlockFrame* CBlockDoc::GetFrame()
{
    CBlockFrame* pFirst = nullptr;
    for (CBlockView* pView : m_views) {
        CBlockFrame* pFrame = pView->GetFrame();
        if (pFrame && pFrame == m_pActiveFrame)
            return pFrame;
        if (!pFirst)
            pFirst = pFrame;
    }
    return pFirst;
}

void CBlockDoc::MaybeChangeViews()
{
    QList<CBlockFrame*> frames;
    for (CBlockView* pView : m_views) {
        CBlockFrame* pFrame = pView->GetFrame();
        if (pFrame && !frames.contains(pFrame))
            frames.append(pFrame);
    }
    for (CBlockFrame* pFrame : frames) {
        // Only frames already showing the element view are switched again.
        if (pFrame->IsShowingElementView())
            pFrame->SwitchToElementView();
    }
}

// ---- open ----

void CBlockDoc::InitializeBlocks()
{
    // The base resets its blocks first; then the selection and the undo chain start from zero.
    CBlockDocBase::InitializeBlocks();
    m_nActiveRow = m_nDataRow = 0;
    m_nAnchor = m_nFirstSelected = m_nLastSelected = 0;
    m_nEntryType = 0;
    m_dwRecordOffset = 0;
    m_nLastTransType = 0;
    m_dwLastUndoPos = m_dwUndoPos = m_dwRedoPos = 0;
}

// Four dwords in this order: undo position, redo position and the two discard flags; a short
// trailer gives false and changes nothing. The last undo position starts equal to the undo
// position, so an UndoInsert before any edit leaves the chain as read.
bool CBlockDoc::ReadExtraTrailer(CBlock* pBlock)
{
    DWORD dwUndo = 0;
    DWORD dwRedo = 0;
    DWORD dwDiscardAfterCopy = 0;
    DWORD dwAlwaysDiscard = 0;
    if (!pBlock->GetDword(dwUndo) || !pBlock->GetDword(dwRedo) || !pBlock->GetDword(dwDiscardAfterCopy)
        || !pBlock->GetDword(dwAlwaysDiscard))
        return false;
    m_dwUndoPos = dwUndo;
    m_dwRedoPos = dwRedo;
    m_dwLastUndoPos = dwUndo;
    m_nLastTransType = 0;
    m_bDiscardAfterCopy = dwDiscardAfterCopy != 0;
    m_bAlwaysDiscard = dwAlwaysDiscard != 0;
    return true;
}

// Same order as ReadExtraTrailer reads.
bool CBlockDoc::WriteExtraTrailer(CBlock* pBlock)
{
    pBlock->PutDword(m_dwUndoPos);
    pBlock->PutDword(m_dwRedoPos);
    pBlock->PutDword(m_bDiscardAfterCopy ? 1 : 0);
    pBlock->PutDword(m_bAlwaysDiscard ? 1 : 0);
    return true;
}

bool CBlockDoc::OnOpenDocument(const QString& path, bool bReadOnly)
{
    const bool bOpened = CBlockDocBase::OnOpenDocument(path, bReadOnly);
    // Read whole and held exclusively: a copy a killed save left beside it is worth
    // nothing now. A file that needs recovery keeps them, as does a read-only open.
    if (bOpened && !bReadOnly)
        platform::RemoveLeftoverTemps(path);
    return FinishOpen(bOpened);
}

bool CBlockDoc::OpenDocumentOnFile(std::unique_ptr<platform::File> file, bool bReadOnly)
{
    return FinishOpen(OpenOnFile(std::move(file), bReadOnly));
}

// The file counts as saved at the size held in m_status, and the selection starts at row zero. A
// file that did not open is rejected when its first block does not read, and is otherwise offered
// for recovery; refusing or failing discards the contents.
bool CBlockDoc::FinishOpen(bool bOpened)
{
    // Reverting must give back the file as it was found, never delete it.
    MarkSaved(m_status.size);
    m_nActiveRow = m_nDataRow = 0;
    m_nAnchor = m_nFirstSelected = m_nLastSelected = 0;
    m_nLastTransType = 0;
    if (bOpened)
        return true;
    if (!m_pFile)
        return false;
    CBlock probe(GROW_HEADER);
    if (!m_pFile->Seek(0) || probe.GetNextBlockType(m_pFile.get()) == 0) {
        platform::prompt().Show(
            platform::FormatMessage(BlockDocString(IDS_BLOCKDOC_NOT_VALID), { m_strPathName }),
            platform::Icon::Stop);
        DeleteContents();
        return false;
    }
    const platform::Button answer = platform::prompt().Ask(
        platform::FormatMessage(BlockDocString(IDS_BLOCKDOC_TRY_RECOVER), { m_strPathName }),
        platform::Buttons::OkCancel, platform::Icon::Question);
    if (answer != platform::Button::Ok || !RecoverFile(m_strPathName)) {
        DeleteContents();
        return false;
    }
    return true;
}

// ---- save ----

bool CBlockDoc::CopyFileTo(const QString& target)
{
    // Copies the open file byte for byte to a temporary file beside target, then lets
    // CommitReplace put it in target's place.
    QString error;
    // A window or program that holds the target open would go on writing to a
    // file that no longer has its name, and lose that work: such a target is
    // refused, and held until the copy has replaced it.
    std::unique_ptr<platform::DiskFile> held;
    if (QFileInfo::exists(target)) {
        QString lockError;
        held = platform::DiskFile::Open(
            target, platform::DiskFile::Mode::Read, platform::DiskFile::Share::Exclusive, &lockError);
        // A lock that fails on a readable file means another holder; an unreadable one goes on to
        // the copy.
        if (!held && QFileInfo(target).isReadable()) {
            platform::prompt().Show(lockError, platform::Icon::Warning);
            return false;
        }
    }
    const QString temp = platform::CreateSiblingTemp(target, &error);
    bool ok = !temp.isEmpty();
    if (ok) {
        auto out = platform::DiskFile::Open(
            temp, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive, &error);
        ok = out != nullptr && m_pFile->Seek(0);
        // Copied in 64 KiB chunks until a read returns zero.
        QByteArray chunk(64 * 1024, '\0');
        while (ok) {
            const std::int64_t n = m_pFile->Read(chunk.data(), chunk.size());
            if (n < 0) {
                ok = false;
                // A read error has no text of its own, so the generic disk message is shown.
                error.clear();
            } else if (n == 0) {
                break;
            } else if (!out->Write(chunk.constData(), n)) {
                ok = false;
                error = out->ErrorString();
            }
        }
        if (ok && !out->Flush()) {
            ok = false;
            error = out->ErrorString();
        }
        // The temporary file is closed before it replaces target.
        out.reset();
        // The finished copy replaces the target in one step: an old file of that
        // name stays whole until then.
        if (ok)
            ok = platform::CommitReplace(temp, target, &error);
        else
            QFile::remove(temp);
    }
    if (!ok) {
        platform::prompt().Show(
            error.isEmpty() ? BlockDocString(IDS_BLOCKDOC_DISK_WRITE) : error, platform::Icon::Warning);
    }
    return ok;
}

// Returns 1 when done, 0 when stopped through the progress, and -1 on any error. Each stored row's
// header and values, then each aux block, are appended to pTarget, and each entry is pointed at
// its new place as it goes; transactions are not copied.
int CBlockDoc::CopyCleanFile(platform::File* pSource, platform::File* pTarget)
{
    if (!pSource || !pTarget)
        return -1;
    // Set to the row count before the header is written.
    m_nDesignCounter = m_nRowCount;
    if (!WriteFileHeader(pTarget))
        return -1;
    InitProgress(BlockDocString(IDS_BLOCKDOC_COPYING),
        platform::FormatMessage(BlockDocString(IDS_BLOCKDOC_DISCARDING), { GetFileTitle() }),
        m_nRowCount + m_nAuxCount);
    // Appends the blocks of the given types found at dwOffset in pSource to the end of pTarget;
    // dwNew is where they start.
    auto copyBlocks = [&](DWORD dwOffset, std::initializer_list<WORD> types, DWORD& dwNew) {
        if (!pSource->Seek(dwOffset) || !pTarget->SeekToEnd())
            return false;
        const std::int64_t pos = pTarget->Position();
        if (pos <= 0 || pos > 0xFFFFFFFFLL)
            return false;
        for (WORD wType : types) {
            CBlock block(GROW_RECORD);
            if (!block.ReadBlock(pSource, wType) || !block.WriteBlock(pTarget, wType))
                return false;
        }
        dwNew = static_cast<DWORD>(pos);
        return true;
    };
    int result = 1;
    for (UINT nRow = 0; result == 1 && nRow < m_nRowCount; ++nRow) {
        CBlockEntry* pEntry = m_rowDirectory.GetAt(static_cast<int>(nRow));
        if (pEntry && pEntry->m_nType != 0) {
            DWORD dwNew = 0;
            if (pEntry->m_dwOffset != 0) {
                if (!copyBlocks(pEntry->m_dwOffset, { BT_DATA_HEADER, BT_DATA_VALUES }, dwNew))
                    result = -1;
            }
            // A row with a type but no record keeps offset zero in the new file.
            pEntry->m_dwOffset = dwNew;
        } else if (pEntry) {
            // An empty slot keeps no offset into the file it came from.
            pEntry->m_dwOffset = 0;
        }
        if (result == 1 && !StepProgress())
            result = 0;
    }
    for (UINT nAux = 0; result == 1 && nAux < m_nAuxCount; ++nAux) {
        CBlockEntry* pEntry = nAux < static_cast<UINT>(m_auxDirectory.GetSize())
            ? m_auxDirectory.GetAt(static_cast<int>(nAux))
            : nullptr;
        if (pEntry && pEntry->m_dwOffset != 0) {
            DWORD dwNew = 0;
            if (!copyBlocks(pEntry->m_dwOffset, { BT_AUX_BLOCK }, dwNew))
                result = -1;
            else
                pEntry->m_dwOffset = dwNew;
        }
        if (result == 1 && !StepProgress())
            result = 0;
    }
    if (result == 1) {
        // The new file holds no transactions, so the chain is cleared before its end blocks are
        // written.
        m_dwUndoPos = m_dwRedoPos = m_dwLastUndoPos = 0;
        m_nLastTransType = 0;
        if (!WriteEndBlocks(pTarget) || !pTarget->Flush())
            result = -1;
    }
    DoneProgress();
    return result;
}

// Replaces the file by a clean copy without transactions. Offsets and chain state are saved first
// so a failure anywhere before the replace puts them back.
bool CBlockDoc::Compact()
{
    if (!dynamic_cast<platform::DiskFile*>(m_pFile.get())) {
        qCWarning(lcBlockDoc) << "a document held in memory is not compacted";
        return false;
    }
    const QString path = m_strPathName;
    // CopyCleanFile points the entries at the new file; a failed compaction points
    // them back (the directories on disk lack the flag words, so they are not re-read).
    std::vector<DWORD> rowOffsets;
    std::vector<DWORD> auxOffsets;
    for (int i = 0; i < m_rowDirectory.GetSize(); ++i) {
        const CBlockEntry* pEntry = m_rowDirectory.GetAt(i);
        rowOffsets.push_back(pEntry ? pEntry->m_dwOffset : 0);
    }
    for (int i = 0; i < m_auxDirectory.GetSize(); ++i) {
        const CBlockEntry* pEntry = m_auxDirectory.GetAt(i);
        auxOffsets.push_back(pEntry ? pEntry->m_dwOffset : 0);
    }
    const UINT nCounter = m_nDesignCounter;
    const DWORD dwUndo = m_dwUndoPos;
    const DWORD dwRedo = m_dwRedoPos;
    const DWORD dwLastUndo = m_dwLastUndoPos;
    const UINT nLastType = m_nLastTransType;
    // Puts back each saved offset, the design counter and the chain fields.
    auto restore = [&] {
        for (int i = 0; i < m_rowDirectory.GetSize() && i < static_cast<int>(rowOffsets.size()); ++i) {
            if (CBlockEntry* pEntry = m_rowDirectory.GetAt(i))
                pEntry->m_dwOffset = rowOffsets[static_cast<size_t>(i)];
        }
        for (int i = 0; i < m_auxDirectory.GetSize() && i < static_cast<int>(auxOffsets.size()); ++i) {
            if (CBlockEntry* pEntry = m_auxDirectory.GetAt(i))
                pEntry->m_dwOffset = auxOffsets[static_cast<size_t>(i)];
        }
        m_nDesignCounter = nCounter;
        m_dwUndoPos = dwUndo;
        m_dwRedoPos = dwRedo;
        m_dwLastUndoPos = dwLastUndo;
        m_nLastTransType = nLastType;
    };
    QString error;
    const QString temp = platform::CreateSiblingTemp(path, &error);
    std::unique_ptr<platform::DiskFile> out;
    if (!temp.isEmpty())
        out = platform::DiskFile::Open(
            temp, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive, &error);
    if (!out) {
        if (!temp.isEmpty())
            QFile::remove(temp);
        platform::prompt().Show(BlockDocString(IDS_BLOCKDOC_SAVE_FAILED), platform::Icon::Warning);
        return false;
    }
    const int result = CopyCleanFile(m_pFile.get(), out.get());
    out.reset();
    bool ok = result == 1;
    // A stopped copy (0) fails without a message; only an error is reported.
    if (result < 0) {
        platform::prompt().Show(
            platform::FormatMessage(BlockDocString(IDS_BLOCKDOC_DISCARD_FAILED), { path }),
            platform::Icon::Warning);
    }
    if (ok) {
        ok = platform::CommitReplace(temp, path, &error);
        if (!ok)
            platform::prompt().Show(error, platform::Icon::Warning);
    } else {
        QFile::remove(temp);
    }
    if (!ok) {
        restore();
        return false;
    }
    // The old handle is dropped before the replaced path is opened again exclusively; if that open
    // fails, the document is left without a file.
    m_pFile.reset();
    auto reopened = platform::DiskFile::Open(
        path, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive, &error);
    if (!reopened) {
        platform::prompt().Show(
            QStringLiteral("Cannot open the file %1: %2.").arg(path, error), platform::Icon::Warning);
        return false;
    }
    m_pFile = std::move(reopened);
    // The compacted length is the new saved length.
    MarkSaved(m_pFile->Length());
    return true;
}

// Saves the document's own file through the base class, then copies it to path when that names
// another file, and compacts when the flags ask: m_bAlwaysDiscard for an own save,
// m_bDiscardAfterCopy after a copy.
bool CBlockDoc::OnSaveDocument(const QString& path)
{
    if (!m_pFile)
        return false;
    const bool bWasModified = IsModified();
    const std::int64_t before = m_pFile->Length();
    if (!CBlockDocBase::OnSaveDocument(path)) {
        // End blocks written in part describe nothing; the file goes back to its
        // edits, which the next save or a recovery still finds.
        m_pFile->SetLength(before);
        return false;
    }
    bool bCompact = m_bAlwaysDiscard;
    // Absolute paths are compared, so another spelling of the same file is an own save.
    const bool bCopy = !path.isEmpty()
        && QFileInfo(path).absoluteFilePath() != QFileInfo(m_strPathName).absoluteFilePath();
    if (bCopy) {
        if (!CopyFileTo(path)) {
            SetModifiedFlag(bWasModified);
            return false;
        }
        // The document's own file was not saved by the user: it stays as modified as it was.
        SetModifiedFlag(bWasModified);
        bCompact = m_bDiscardAfterCopy;
    } else {
        // The saved length moves to the file's end, so a revert no longer cuts these edits.
        MarkSaved(m_pFile->Length());
    }
    if (!bCompact)
        return true;
    const bool ok = Compact();
    // After a copy the own file keeps the modified state it had; an own save that compacted is no
    // longer modified.
    if (bCopy)
        SetModifiedFlag(bWasModified);
    else if (ok)
        SetModifiedFlag(false);
    return ok;
}

// A pending page edit is committed before asking. Yes saves in place; No reverts the file to its
// saved length; Cancel, or a failed commit, keeps the document open.
bool CBlockDoc::SaveModified()
{
    if (!MaybeCommitDirtyBlock())
        return false;
    if (!IsModified())
        return true;
    const platform::Button answer = platform::prompt().Ask(
        platform::FormatMessage(BlockDocString(IDS_BLOCKDOC_ASK_TO_SAVE), { m_strPathName }),
        platform::Buttons::YesNoCancel, platform::Icon::Question);
    if (answer == platform::Button::Yes)
        return DoSave(m_strPathName);
    if (answer == platform::Button::No) {
        RevertFile();
        return true;
    }
    return false;
}

// Asks only when modified, with OK or Cancel; true when nothing needed saving or the save
// succeeded.
bool CBlockDoc::SaveNeeded()
{
    if (!IsModified())
        return true;
    const platform::Button answer = platform::prompt().Ask(
        platform::FormatMessage(BlockDocString(IDS_BLOCKDOC_ASK_TO_SAVE), { m_strPathName }),
        platform::Buttons::OkCancel, platform::Icon::Question);
    return answer == platform::Button::Ok && DoSave(m_strPathName);
}

// With nothing saved yet, the file is closed and deleted from disk; otherwise it is cut to its
// saved length, closed, and given back the modification time held in m_status. Either way the
// document has no file afterwards and is not modified.
bool CBlockDoc::RevertFile()
{
    if (!m_pFile)
        return false;
    const bool bOnDisk = dynamic_cast<platform::DiskFile*>(m_pFile.get()) != nullptr;
    const QString path = m_strPathName;
    bool ok = true;
    if (m_nSavedLength == 0) {
        m_nWriteBackEnd = 0;
        m_pFile.reset();
        if (bOnDisk)
            ok = QFile::remove(path);
    } else {
        ok = CutToSavedLength();
        m_pFile.reset();
        if (bOnDisk && m_status.modified.isValid()) {
            QFile file(path);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(m_status.modified, QFileDevice::FileModificationTime);
        }
    }
    SetModifiedFlag(false);
    return ok;
}

// The host's dialog fills path and both discard flags; switching always-discard on must also pass
// OkToDiscard, and a refusal keeps the old flags.
bool CBlockDoc::DoPromptFileName(QString& path, const QString& title)
{
    if (!m_pHost)
        return false;
    bool bDiscardAfterCopy = m_bDiscardAfterCopy;
    bool bAlwaysDiscard = m_bAlwaysDiscard;
    if (!m_pHost->PromptSaveName(title, path, bDiscardAfterCopy, bAlwaysDiscard))
        return false;
    if (bAlwaysDiscard && !m_bAlwaysDiscard && !OkToDiscard())
        return false;
    // The flags live in the trailer, so changing them is a change to save.
    SetModifiedFlag(true);
    m_bDiscardAfterCopy = bDiscardAfterCopy;
    m_bAlwaysDiscard = bAlwaysDiscard;
    return true;
}

// With bReplace and a path, saves straight to it. Otherwise it proposes the file's directory, the
// IDS_BLOCKDOC_COPY_OF text, the file title and the old extension, lets the user change that, and
// saves there.
bool CBlockDoc::DoSave(const QString& path, bool bReplace)
{
    if (bReplace && !path.isEmpty())
        return OnSaveDocument(path);
    QString target = GetFileDir() + BlockDocString(IDS_BLOCKDOC_COPY_OF) + GetFileTitle();
    const QString ext = QFileInfo(m_strPathName).suffix();
    if (!ext.isEmpty())
        target += QLatin1Char('.') + ext;
    if (!DoPromptFileName(target, BlockDocString(IDS_BLOCKDOC_SAVE_COPY_TITLE)))
        return false;
    if (target.isEmpty())
        return false;
    const bool bExisted = QFileInfo::exists(target);
    const bool ok = OnSaveDocument(target);
    // A copy that failed leaves nothing under the new name; an old file of that
    // name is kept, since the copy only replaces it once whole.
    if (!ok && !bExisted
        && QFileInfo(target).absoluteFilePath() != QFileInfo(m_strPathName).absoluteFilePath())
        QFile::remove(target);
    return ok;
}

bool CBlockDoc::OnFileSaveAs()
{
    // An empty path with bReplace false always prompts for a name.
    return DoSave(QString(), false);
}

// OK leads to Save As; Cancel returns false and leaves the document open.
bool CBlockDoc::OfferSaveCopy()
{
    const platform::Button answer = platform::prompt().Ask(
        BlockDocString(IDS_BLOCKDOC_OFFER_COPY), platform::Buttons::OkCancel, platform::Icon::Warning);
    return answer == platform::Button::Ok && OnFileSaveAs();
}

// The saved file now holds everything, so no write-back is outstanding.
void CBlockDoc::MarkSaved(std::int64_t nLength)
{
    m_nSavedLength = nLength;
    m_nWriteBackEnd = m_nWriteBackSealed = 0;
}

// Truncates to the saved length and flushes; the write-back marks are cleared even if that fails.
bool CBlockDoc::CutToSavedLength()
{
    m_nWriteBackEnd = m_nWriteBackSealed = 0;
    return m_pFile && m_pFile->SetLength(m_nSavedLength) && m_pFile->Flush();
}

void CBlockDoc::DeleteContents()
{
    // The write-back is cut off before the base class clears the contents.
    DropWriteBack();
    CBlockDocBase::DeleteContents();
}

void CBlockDoc::DropWriteBack()
{
    // Validation fills in what it can and stores it as new versions of rows
    // after the tail; closed without a save, the file would no longer end in
    // a tail and would open as a damaged one. What was only filled in is
    // found again by the next validation, so the saved state is given back.
    if (m_pFile && m_nWriteBackEnd > m_nSavedLength && m_nSavedLength > 0
        && m_pFile->Length() == m_nWriteBackEnd && !CutToSavedLength())
        qCWarning(lcBlockDoc) << m_strPathName << ": the write-back after the last save could not be cut off";
    // The marks are cleared whether or not anything was cut.
    m_nWriteBackEnd = m_nWriteBackSealed = 0;
}

void CBlockDoc::RollBack(const TransMark& mark)
{
    // Nothing half-written stays behind: the file ends where it ended before.
    m_pFile->SetLength(mark.dwStart);
    // The chain fields go back to their values at MarkTransaction, so the failed edit leaves no
    // step behind.
    m_dwUndoPos = mark.dwUndo;
    m_dwLastUndoPos = mark.dwLastUndo;
    m_nLastTransType = mark.nLastType;
    m_dwRedoPos = mark.dwRedo;
}

std::unique_ptr<CBlockItems> CBlockDoc::MakeRowItems(UINT nKind, UINT nRow)
{
    (void)nKind;
    (void)nRow;
    return nullptr;
}

// CBlockDoc::RecoverFile: rebuilding a damaged document by scanning its blocks and replaying its
// transactions.
#include "designer/model/BlockDoc.h"

#include "common/Block.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecovery, "vek.designer.recovery")

// The scan walks the file from the first block after the header to the end. The
// file holds, in the order written, the rows and transactions of every editing
// session and, at each save, the directories and the trailer. Taking each block
// in turn therefore rebuilds the state of the last save (its directories and
// trailer) and replays every transaction after it; a transaction cut short by a
// crash does not read in full and is counted as lost.
bool CBlockDoc::RecoverFile(const QString& path)
{
    if (!m_pFile)
        return false;
    InitializeBlocks();
    platform::File* pFile = m_pFile.get();
    const std::int64_t length = pFile->Length();
    CBlock scan(GROW_HEADER);
    std::int64_t lost = 0;
    bool bRecovered = false;

    // Start after the header; a header that does not read is itself lost bytes.
    std::int64_t pos = 0;
    if (pFile->Seek(0) && scan.GetNextBlockType(pFile) == BT_FILE_HEADER && scan.SkipBlock(pFile))
        pos = pFile->Position();

    while (pos < length && pFile->Seek(pos)) {
        const WORD wType = scan.GetNextBlockType(pFile);
        bool bTaken = false;
        switch (wType) {
        case BT_FILE_TRAILER:
            if (ReadFileTrailer(pFile)) {
                // The counts must stay inside the directories read before.
                m_nRowCount = std::min<UINT>(m_nRowCount, static_cast<UINT>(m_rowDirectory.GetSize()));
                m_nAuxCount = std::min<UINT>(m_nAuxCount, static_cast<UINT>(m_auxDirectory.GetSize()));
                m_nActiveRow = 0;
                m_nLastTransType = 0;
                const std::int64_t after = pFile->Position();
                BYTE tail[BLOCK_DOC_TAIL_SIZE];
                if (pFile->ReadExact(tail, sizeof tail) && platform::le::Get32(tail, 0) == m_dwDocType)
                    pFile->Seek(after + BLOCK_DOC_TAIL_SIZE);
                else
                    pFile->Seek(after);
                bTaken = true;
                bRecovered = true;
            }
            break;
        case BT_ROW_DIRECTORY:
        case BT_AUX_DIRECTORY: {
            CBlockArray& dir = wType == BT_ROW_DIRECTORY ? m_rowDirectory : m_auxDirectory;
            UINT& nCount = wType == BT_ROW_DIRECTORY ? m_nRowCount : m_nAuxCount;
            // A directory that does not read (a save cut short) is lost bytes; the
            // rows rebuilt so far stay, since it would only have repeated them.
            if (dir.ReadArray(pFile, static_cast<DWORD>(pos), wType)) {
                nCount = static_cast<UINT>(dir.GetSize());
                if (nCount > 0)
                    bRecovered = true;
                bTaken = pFile->Seek(pos) && scan.SkipBlock(pFile);
            }
            break;
        }
        case BT_DATA_HEADER: {
            CBlockEntry entry;
            if (ReadRecordEntry(entry)) {
                bTaken = true;
                if (entry.m_nType != 0) {
                    // A row written without a transaction (a compacted file) goes at
                    // the end as it stands; the directory after it will say the same.
                    if (m_nRowCount < static_cast<UINT>(m_rowDirectory.GetSize()))
                        m_rowDirectory.SetAt(static_cast<int>(m_nRowCount), new CBlockEntry(entry));
                    else
                        m_rowDirectory.InsertAt(static_cast<int>(m_nRowCount), new CBlockEntry(entry));
                    ++m_nRowCount;
                    bRecovered = true;
                }
            }
            break;
        }
        case BT_AUX_BLOCK: {
            CBlock block(GROW_RECORD);
            if (block.ReadBlock(pFile, BT_AUX_BLOCK)) {
                block.SetStoring(false);
                UINT nLead = 0;
                if (block.GetUint(nLead)) {
                    const UINT nIndex = nLead >> 16;
                    if (nIndex >= m_nAuxCount) {
                        m_nAuxCount = nIndex + 1;
                        if (static_cast<UINT>(m_auxDirectory.GetSize()) < m_nAuxCount)
                            m_auxDirectory.SetSize(static_cast<int>(m_nAuxCount));
                    }
                    CBlockEntry*& slot = m_auxDirectory.ElementAt(static_cast<int>(nIndex));
                    if (!slot)
                        slot = new CBlockEntry;
                    slot->m_dwOffset = static_cast<DWORD>(pos);
                    bTaken = true;
                    bRecovered = true;
                }
            }
            break;
        }
        case BT_TRANSACTION:
            m_dwRedoPos = static_cast<DWORD>(pos);
            if (DoRedo(true)) {
                bTaken = true;
                bRecovered = true;
            }
            m_dwRedoPos = 0;
            if (!bTaken && pFile->Seek(pos) && scan.SkipBlock(pFile)) {
                // A transaction that did not replay takes its complete records with
                // it: they must not come back as rows of their own.
                CBlockEntry skipped;
                while (scan.GetNextBlockType(pFile) == BT_DATA_HEADER && ReadRecordEntry(skipped)) { }
                lost += pFile->Position() - pos;
                pos = pFile->Position();
                continue;
            }
            break;
        default:
            break;
        }
        if (bTaken && pFile->Position() > pos) {
            pos = pFile->Position();
            continue;
        }
        // Not a block this document can take: count the bytes up to the next lead as lost.
        std::int64_t next = length;
        if (pFile->Seek(pos + 1) && scan.FindNextBlock(pFile))
            next = pFile->Position();
        lost += next - pos;
        pos = next;
    }
    qCInfo(lcRecovery) << path << ": rows" << m_nRowCount << "auxiliary" << m_nAuxCount << "bytes lost"
                       << lost << "of" << length;

    m_nAnchor = m_nFirstSelected = m_nLastSelected = m_nActiveRow = m_nDataRow = 0;
    m_dwRedoPos = 0;
    m_dwLastUndoPos = m_dwUndoPos;
    m_nLastTransType = 0;
    if (!bRecovered) {
        const platform::Button answer = platform::prompt().Ask(
            platform::FormatMessage(BlockDocString(IDS_BLOCKDOC_NOTHING_RECOVERED), { path }),
            platform::Buttons::YesNo, platform::Icon::Stop);
        if (answer != platform::Button::Yes)
            return false;
        InitializeBlocks();
        SetModifiedFlag(true);
        return true;
    }
    if (lost > length / 4)
        platform::prompt().Show(BlockDocString(IDS_BLOCKDOC_LITTLE_RECOVERED), platform::Icon::Warning);
    // The file no longer ends in a tail that describes it.
    SetModifiedFlag(true);
    return true;
}

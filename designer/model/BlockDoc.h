// CBlockDoc, the editable block document: transactions, undo and redo, row clipboard, recovery and safe save.
#pragma once

#include "common/BlockDocBase.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class CBlock;
class CBlockItems;
class QMimeData;

// Transaction types, the first field of a transaction block (BT_TRANSACTION).
inline constexpr UINT TRANS_INSERT = 0xB301; // count rows inserted; count records follow
inline constexpr UINT TRANS_REPLACE = 0xB302; // one row's new version follows
inline constexpr UINT TRANS_DELETE = 0xB303; // one row removed; no record follows
inline constexpr UINT TRANS_PLACEHOLDER = 0xB304; // a new row not yet stored; its "Insertion" record follows
inline constexpr UINT TRANS_COMMENT = 0xB305; // a change-history comment; its record follows

// Flag word (attribute C) of a change-history record.
inline constexpr DWORD ROW_FLAG_COMMENT = 0xB305;

// View types that hold a page edit the document must commit before moving.
inline constexpr UINT VIEW_TYPE_FORM = 0xB002;
inline constexpr UINT VIEW_TYPE_ELEMENT = 0xB004;

// The command id of Save a Copy As.
inline constexpr UINT ID_FILE_SAVE_COPY_AS = 57604;

// The row clipboard: the private format 612 travels as this MIME type.
inline constexpr UINT CF_BLOCK_ROWS = 612;
inline constexpr char BLOCK_ROWS_MIME[] = "application/x-vekora-block-rows";

// Colours: a value with the top bit set names a system colour by its index (as
// GetSysColor numbers them); the view resolves it from its palette.
inline constexpr DWORD SYSCOLOR_FLAG = 0x80000000;
inline constexpr DWORD SYSCOLOR_WINDOW = SYSCOLOR_FLAG | 5;
inline constexpr DWORD SYSCOLOR_WINDOWTEXT = SYSCOLOR_FLAG | 8;
inline constexpr DWORD SYSCOLOR_HIGHLIGHT = SYSCOLOR_FLAG | 13;
inline constexpr DWORD SYSCOLOR_HIGHLIGHTTEXT = SYSCOLOR_FLAG | 14;

// Message ids of the block document (designer string table "vek").
inline constexpr UINT IDS_BLOCKDOC_NOT_VALID = 23347;
inline constexpr UINT IDS_BLOCKDOC_TRY_RECOVER = 23348;
inline constexpr UINT IDS_BLOCKDOC_NOTHING_RECOVERED = 23349;
inline constexpr UINT IDS_BLOCKDOC_LITTLE_RECOVERED = 23350;
inline constexpr UINT IDS_BLOCKDOC_NO_CLIPBOARD = 23352;
inline constexpr UINT IDS_BLOCKDOC_COPY_FAILED = 23353;
inline constexpr UINT IDS_BLOCKDOC_PASTE_FAILED = 23354;
inline constexpr UINT IDS_BLOCKDOC_DISCARD_FAILED = 23359;
inline constexpr UINT IDS_BLOCKDOC_DISK_WRITE = 23363;
inline constexpr UINT IDS_BLOCKDOC_INSERTION = 23441;
inline constexpr UINT IDS_BLOCKDOC_COPY_OF = 23442;
inline constexpr UINT IDS_BLOCKDOC_COPYING = 23443;
inline constexpr UINT IDS_BLOCKDOC_DISCARDING = 23444;
// The framework's texts, kept under their framework ids.
inline constexpr UINT IDS_BLOCKDOC_ASK_TO_SAVE = 0xF103;
inline constexpr UINT IDS_BLOCKDOC_SAVE_FAILED = 0xF102;
inline constexpr UINT IDS_BLOCKDOC_SAVE_COPY_TITLE = 0xF001;
// A save that was refused keeps the edits and offers a copy instead.
inline constexpr UINT IDS_BLOCKDOC_OFFER_COPY = 23490;

// The designer's string table; the block document registers its texts there.
QString BlockDocString(UINT nId);
void RegisterBlockDocStrings();

class CBlockDoc;
class CBlockFrame;

// Which progress display a long loop gets, decided at its second step from the
// time its first step took: the estimate is that time (at least 1 ms) times the
// steps still to come (count - 2). A loop of 2 steps or fewer shows nothing.
class CProgressEstimate
{
public:
    enum class Display { None, StatusBar, Dialog };
    static Display Choose(UINT nCount, std::int64_t nFirstStepMs);
};

// The hint passed with view updates: the row being updated.
class CBlockHint
{
public:
    explicit CBlockHint(UINT nRow)
        : m_nRow(nRow)
    {
    }
    UINT m_nRow;
};

// A view of a block document as the document sees it. Views are not owned by
// the document; a view removes itself (RemoveView) before it goes away.
class CBlockView
{
public:
    virtual ~CBlockView() = default;
    virtual UINT GetViewType() const = 0;
    // The document changed; pHint names the row, or is null for "everything".
    virtual void OnUpdate(CBlockView* pSender, const CBlockHint* pHint) = 0;
    // Whether the user changed the active row's data in this view and not yet stored it.
    virtual bool HasUncommittedChanges() { return false; }
    // Stores the view's pending edits, asking first ("Save changes?"); with
    // bYesNoOnly the question offers Yes and No only. False when storing failed
    // or the user cancelled.
    virtual bool CommitChanges(bool bYesNoOnly)
    {
        (void)bYesNoOnly;
        return true;
    }
    virtual CBlockFrame* GetFrame() { return nullptr; }
};

// A document window that shows one or more views of the document.
class CBlockFrame
{
public:
    virtual ~CBlockFrame() = default;
    // A message box or modal state that must not be interrupted by a commit.
    virtual bool IsShowingMessage() const { return false; }
    virtual bool IsShowingElementView() const { return false; }
    // The frame switches between the row list and the element view of the active row.
    virtual void SwitchToList() { }
    virtual void SwitchToElementView() { }
    virtual CBlockView* GetActiveView() { return nullptr; }
};

// The window side a document asks for a file name (the save dialog with its two
// check boxes). Installed by the designer's shell; without one, no name is given.
class CBlockDocHost
{
public:
    virtual ~CBlockDocHost() = default;
    // path: proposed name in, chosen name out. The flags come in with the document's
    // values and go out with the dialog's. False when the user cancelled.
    virtual bool PromptSaveName(
        const QString& title, QString& path, bool& bDiscardAfterCopy, bool& bAlwaysDiscard)
        = 0;
};

// The system clipboard as the document reaches it. The designer installs a thin
// glue over QClipboard; the default keeps the data inside the process.
class CBlockClipboard
{
public:
    virtual ~CBlockClipboard() = default;
    // Replaces the clipboard's content; false when the clipboard cannot be reached.
    virtual bool SetMimeData(std::unique_ptr<QMimeData> data) = 0;
    // The clipboard's content, or null when it cannot be reached or is empty.
    virtual const QMimeData* GetMimeData() = 0;
};

// One row of a transaction of the undo log, as the change history reads it.
struct CHistRow
{
    UINT nType = 0; // TRANS_INSERT, TRANS_REPLACE, TRANS_DELETE or TRANS_COMMENT
    UINT nRow = 0; // the row the change concerns (0-based)
    std::uint64_t nFileTime = 0; // when the change was made; 0 when not recorded
    bool bOld = false; // the row's old data block was read
    bool bNew = false; // the row's new data block was read
};

// Where a walk of the undo log stands: the next older transaction, and the
// rows of the current one still to give.
class CHistCursor
{
public:
    bool IsStarted() const { return m_bStarted; }

private:
    friend class CBlockDoc;
    bool m_bStarted = false;
    DWORD m_dwNext = 0;
    UINT m_nType = 0;
    UINT m_nRow = 0;
    UINT m_nCount = 0;
    UINT m_nDone = 0;
    DWORD m_dwOld = 0;
    DWORD m_dwNew = 0;
    std::uint64_t m_nFileTime = 0;
};

// The clipboard of this process (not owned); null restores the in-process one.
CBlockClipboard& BlockClipboard();
CBlockClipboard* SetBlockClipboard(CBlockClipboard* p);

// File layout added to the block document base:
//
//   after the rows:  transactions, each a BT_TRANSACTION block (tagged fields):
//       UINT type; UINT row; UINT count; UINT entry type;
//       DWORD record offset before the change; DWORD previous undo position;
//       DWORD FILETIME low; DWORD FILETIME high
//     followed by the records it brings, each a row header BT_DATA_HEADER then a
//     data block BT_DATA_VALUES: count for an insert, one for a replace, a
//     placeholder or a comment, none for a delete.
//   trailer extension: DWORD undo position; DWORD redo position;
//       DWORD discard-after-copy; DWORD always-discard.
//
// Invariants:
//  1. Every edit appends its transaction before its records, and the directory
//     entry is changed only after its record was written in full.
//  2. The undo position is the newest transaction that can be undone; its
//     "previous undo position" field leads to the one before it.
//  3. The redo position is 0 or a transaction whose "previous undo position" is
//     the undo position; a new transaction clears it.
//  4. The saved length is the length of the file when it last described itself
//     (at open, and after every save): truncating to it gives back the last
//     saved state.
//  5. A save that rewrites the file (compaction, Save a Copy As) writes a new file
//     beside the target and renames it over, so either file is whole at any time.
//  6. A close without a save leaves the file as the last save left it when all
//     that came after that save was the document's own write-back (UpdateInPlace
//     storing a new version): nothing of the user's is lost, and the next open
//     needs no recovery. Anything else after the save stays for the recovery.
//  7. A write-back run ends with SealWriteBack: when it appended after the
//     last tail, fresh directories, trailer and tail follow it, so a file the
//     user never changed opens whole after a kill too (invariant 6 still cuts
//     all of it off at a close without a save).
class CBlockDoc : public CBlockDocBase
{
public:
    CBlockDoc();
    ~CBlockDoc() override;

    // ---- rows ----
    virtual UINT GetType(UINT nRow);
    virtual QString GetTitle(UINT nRow);
    // Sets the title of the active row (in the directory only; the next PutData stores it).
    virtual void SetTitle(const QString& strTitle);
    virtual int GetIndent(UINT nRow)
    {
        (void)nRow;
        return 0;
    }
    virtual QSize GetIconSize() { return QSize(0, 0); }
    virtual DWORD GetNormalColor(UINT nRow)
    {
        (void)nRow;
        return SYSCOLOR_WINDOW;
    }
    virtual DWORD GetHighlightColor(UINT nRow)
    {
        (void)nRow;
        return SYSCOLOR_HIGHLIGHT;
    }
    virtual UINT GetActiveRowIndex() { return m_nActiveRow; }
    virtual UINT GetDataRowIndex() { return m_nDataRow; }
    virtual UINT GetFirstSelectedRow() { return m_nFirstSelected; }
    virtual UINT GetLastSelectedRow() { return m_nLastSelected; }
    void SetActiveRow(UINT nRow) { m_nActiveRow = nRow; }

    // ---- edits ----
    // Writes a new version of the active row: a replace transaction, or an insert
    // transaction in place of a pending placeholder of that row. False when a write fails.
    virtual bool PutData(CBlock* pBlock);
    // Writes a change-history comment record that belongs to no row.
    virtual bool PutHistoryComments(UINT nEntryType, const QString& strTitle, CBlock* pBlock);
    // Appends a transaction of nType for the data row; clears the redo position.
    virtual bool PutDataTrans(UINT nType, UINT nCount);
    // GetData for the passes that read every row in turn: the row's header and
    // data blocks taken in one read of the file where both fit in a small
    // window, with GetData's checks and the state it leaves (current, last row
    // and type, identity pair, data position, file position after the data);
    // any other row is read by GetData itself.
    bool ReadRowData(UINT nRow, CBlock* pBlock);
    // Nonzero when pBlock differs, from its ninth byte on, from the data block last read.
    virtual bool IsDataChanged(CBlock* pBlock);
    // Rewrites the current row's data block where it lies when pBlock has exactly the
    // stored length; otherwise stores it as a new version (replace transaction).
    // It is the document's own write-back of what it filled in itself (see invariant 6).
    virtual bool UpdateInPlace(CBlock* pBlock);
    // Ends a run of write-back (see invariant 7); true when there was nothing to
    // seal. A failed seal leaves the file as the write-back left it.
    bool SealWriteBack();
    virtual bool InsertAtActive(UINT nType);
    virtual void UndoInsert();
    virtual void UndoReplace();
    virtual bool DeleteActiveSelection();
    virtual bool DoCopy();
    // True when rows of the private format are on the clipboard.
    virtual bool CanPaste();
    virtual bool DoPaste();
    virtual bool CanUndo() { return m_dwUndoPos != 0; }
    virtual bool DoUndo();
    virtual bool CanRedo() { return m_dwRedoPos != 0; }
    // Reads the next older row of the undo log into entry (its row entry: kind,
    // title), pOld and pNew (the data blocks the change keeps), without
    // changing the document. A transaction of several rows is given row by
    // row; placeholders are passed over. False at the end of the log or when
    // it cannot be read further.
    virtual bool HistTrans(
        CHistCursor& cursor, CHistRow& row, CBlockEntry& entry, CBlock* pOld, CBlock* pNew);
    virtual bool DoRedo(bool bRecovering = false);

    // ---- selection ----
    virtual bool IsSingleSel() { return m_nFirstSelected == m_nLastSelected; }
    virtual bool ChangeSelectionNextRow(bool bForward, bool bExtend);
    virtual bool ChangeSelectionToRow(UINT nRow, bool bExtend, bool bCommit);
    virtual void AdjustRange(bool bExtend);
    virtual bool LeaveSelection();
    virtual bool LeaveView();
    virtual bool MaybeCommitDirtyBlock();
    virtual bool CheckForAnyChanges();

    // ---- directory ----
    // Takes ownership of pEntry.
    virtual void InsertEntry(UINT nRow, CBlockEntry* pEntry);
    virtual void RemoveEntry(UINT nRow);
    // Undo of a replace: the row takes back the fields of its older header.
    virtual void ReplaceEntryFromHeader(UINT nRow, const CBlockEntry& fromHeader);

    // ---- views ----
    void AddView(CBlockView* pView);
    void RemoveView(CBlockView* pView);
    const QList<CBlockView*>& GetViews() const { return m_views; }
    void SetActiveView(CBlockView* pView) { m_pActiveView = pView; }
    void SetActiveFrame(CBlockFrame* pFrame) { m_pActiveFrame = pFrame; }
    void UpdateAllViews(CBlockView* pSender, const CBlockHint* pHint = nullptr);
    virtual void UpdateAllViewsWithActive();
    virtual void UpdateAllViewsWithRow(CBlockView* pSender, UINT nRow);
    virtual CBlockFrame* GetFrame();
    // Frames showing an element view switch it to the active row.
    virtual void MaybeChangeViews();

    // ---- files ----
    // Opens the file; a file whose end blocks do not read is offered for recovery.
    bool OnOpenDocument(const QString& path, bool bReadOnly) override;
    // The same on a file that is already open (a MemFile in tests and fuzzing).
    bool OpenDocumentOnFile(std::unique_ptr<platform::File> file, bool bReadOnly = false);
    bool OnSaveDocument(const QString& path) override;
    // Closes the file, first cutting off a write-back that alone followed the last save.
    void DeleteContents() override;
    void InitializeBlocks() override;
    bool ReadExtraTrailer(CBlock* pBlock) override;
    bool WriteExtraTrailer(CBlock* pBlock) override;
    // Ask to save a modified document (Yes/No/Cancel); No reverts the file.
    virtual bool SaveModified();
    // Ask to save a modified document (OK/Cancel) before an action that needs it saved.
    virtual bool SaveNeeded();
    // Cuts the file back to the saved length and closes it; a file that was new
    // when opened (saved length 0) is deleted.
    virtual bool RevertFile();
    // bReplace false: Save a Copy As (a name is always asked).
    virtual bool DoSave(const QString& path, bool bReplace = true);
    virtual bool OnFileSaveAs();
    virtual bool DoPromptFileName(QString& path, const QString& title);
    virtual bool OkToDiscard() { return true; }
    // After a save was refused: says the edits are kept and offers a copy under
    // another name (OK) or going on editing (Cancel). Returns whether a copy was saved.
    virtual bool OfferSaveCopy();
    virtual bool RecoverFile(const QString& path);
    // Copies the live rows and auxiliary records into pTarget: 1 done, 0 cancelled, -1 failed.
    virtual int CopyCleanFile(platform::File* pSource, platform::File* pTarget);

    // The records the document's new elements take their defaults from.
    virtual CBlockItems* GetDefaults() = 0;
    // The record an element of nKind at nRow is read into or a new one starts
    // from, made as the document makes its own (defaults, place, what it looks
    // up); null where the document leaves it to the caller.
    virtual std::unique_ptr<CBlockItems> MakeRowItems(UINT nKind, UINT nRow);

    // ---- progress of long loops ----
    virtual void InitProgress(const QString& strCaption, const QString& strMessage, UINT nCount)
    {
        (void)strCaption;
        (void)strMessage;
        (void)nCount;
    }
    // False when the user cancelled.
    virtual bool StepProgress() { return true; }
    virtual void DoneProgress() { }

    // ---- state ----
    DWORD GetUndoPos() const { return m_dwUndoPos; }
    DWORD GetRedoPos() const { return m_dwRedoPos; }
    UINT GetRecordCounter() const { return m_nDesignCounter; }
    std::int64_t GetSavedLength() const { return m_nSavedLength; }
    bool GetDiscardAfterCopy() const { return m_bDiscardAfterCopy; }
    void SetDiscardAfterCopy(bool b) { m_bDiscardAfterCopy = b; }
    bool GetAlwaysDiscard() const { return m_bAlwaysDiscard; }
    void SetAlwaysDiscard(bool b) { m_bAlwaysDiscard = b; }
    void SetHost(CBlockDocHost* pHost) { m_pHost = pHost; }
    CBlockDocHost* GetHost() const { return m_pHost; }
    // The identity pair the next row header takes.
    void GetRowId(DWORD& dwLow, DWORD& dwHigh) const
    {
        dwLow = m_dwRowId[0];
        dwHigh = m_dwRowId[1];
    }
    // The identity pair of row nRow, read from its header; false when the row has
    // no record or its header does not read.
    bool ReadRowId(UINT nRow, DWORD& dwLow, DWORD& dwHigh);
    // Pins the time new rows take their identity pairs from, each later row one
    // tick after the one before, for the tests of bytes that carry those pairs (a
    // built control file's variables); an invalid time returns to the clock.
    static void SetFixedRowTime(const QDateTime& dtFixed);

protected:
    // What follows the base's open: the saved length, a fresh selection, recovery.
    bool FinishOpen(bool bOpened);
    // A new identity pair for a new row: the current UTC time as a FILETIME.
    void StampNewRowId();
    // Appends a row header for pEntry then pBlock as its data block at the end of
    // the file; sets the entry's offset and record length.
    bool AppendRecord(CBlockEntry* pEntry, CBlock* pBlock);
    // Reads the record at the file position into a new entry of the directory's
    // form (offset, header fields, record length); the file is left after it.
    bool ReadRecordEntry(CBlockEntry& entry);
    // The data block's offset of a record that starts with its row header.
    bool DataOffsetOfRecord(DWORD dwRecord, DWORD& dwData, DWORD& dwDataLen);
    // The undo log's reader: the record at dwRecord, its entry, its data block
    // (skipped when pBlock is null) and where the next record starts.
    bool ReadHistRecord(DWORD dwRecord, CBlockEntry& entry, CBlock* pBlock, DWORD* pdwNext);
    // Cuts the file back to the saved length, giving back the last saved state.
    bool CutToSavedLength();

    UINT m_nActiveRow = 0;
    UINT m_nDataRow = 0;
    UINT m_nEntryType = 0; // of the transaction being written or replayed
    DWORD m_dwRecordOffset = 0; // of the transaction being written or replayed
    UINT m_nLastTransType = 0;
    UINT m_nPlaceholderRow = 0;
    DWORD m_dwLastUndoPos = 0; // the undo position before the last transaction
    DWORD m_dwUndoPos = 0;
    DWORD m_dwRedoPos = 0;
    UINT m_nAnchor = 0;
    UINT m_nFirstSelected = 0;
    UINT m_nLastSelected = 0;
    bool m_bDiscardAfterCopy = false;
    bool m_bAlwaysDiscard = false;
    std::int64_t m_nSavedLength = 0;

private:
    // The undo and redo positions before a transaction, and where the file ended.
    struct TransMark
    {
        DWORD dwStart;
        DWORD dwUndo;
        DWORD dwLastUndo;
        UINT nLastType;
        DWORD dwRedo;
    };
    TransMark MarkTransaction(DWORD dwStart) const
    {
        return { dwStart, m_dwUndoPos, m_dwLastUndoPos, m_nLastTransType, m_dwRedoPos };
    }
    // Cuts off what a failed transaction wrote and puts the positions back.
    void RollBack(const TransMark& mark);

    // Redo's search: the newest transaction after the file position whose
    // "previous undo position" is the undo position; 0 when there is none.
    DWORD FindRedoTransaction();
    // Whether the undo chain, walked back from the undo position, reaches dwTarget.
    bool ChainReaches(DWORD dwTarget);
    // Replaying a file: brings the rows to the state right after the transaction
    // at dwTarget, by undoing back to the step its chain shares with the undo
    // chain and redoing the rest of its chain. FALSE when the chains do not read.
    bool ReplayChainTo(DWORD dwTarget);
    bool CopyFileTo(const QString& target);
    // ReadRowData's window, kept from row to row.
    std::vector<BYTE> m_rowWindow;
    bool Compact();
    // The file now describes itself at nLength bytes.
    void MarkSaved(std::int64_t nLength);
    // Invariant 6 at a close: cuts off what only the document's write-back appended.
    void DropWriteBack();

    // Where the file ends when nothing but the document's own write-back was
    // appended after the saved length; 0 when there is no such write-back.
    std::int64_t m_nWriteBackEnd = 0;
    // m_nWriteBackEnd as the last SealWriteBack left it.
    std::int64_t m_nWriteBackSealed = 0;

    QList<CBlockView*> m_views;
    CBlockView* m_pActiveView = nullptr;
    CBlockFrame* m_pActiveFrame = nullptr;
    CBlockDocHost* m_pHost = nullptr;
};

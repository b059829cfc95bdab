// CWhDoc, the base of every warehouse document: any data file opened as a source, its options and extra
// trailer.
#pragma once

#include "common/ExportItems.h"
#include "common/IntDoc.h"
#include "common/RichFontInfo.h"
#include "common/VekVersion.h"
#include "platform/Types.h"
#include "warehouse/WhHooks.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CAuditRecord;
class CBlock;
class CEncryptProcess;
class CVekIntData;
class CVekVersDict;
class QObject;
namespace platform::crypto {
class SecretBytes;
}

// Interview directory status bits the warehouse uses (beside INTSTATUS_DELETED 0x8000
// and the completion code in the low bits).
inline constexpr UINT WHSTATUS_DUPLICATE = 0x2000; // another live interview has the same identifiers
inline constexpr UINT WHSTATUS_TRANSFERRED = 0x0200; // moved out of this file into a warehouse
inline constexpr UINT WHSTATUS_SHIPPED = 0x0100;
inline constexpr UINT WHSTATUS_COMPLETE_BITS = 0x0002 | 0x0008 | 0x0010;
// Version directory status bit: the version carries a name of its own.
inline constexpr DWORD WHVERS_NAMED = 0x0002;

// Interview record extra DWORDs (CVekIntData::m_dwExtra).
inline constexpr int WHEXTRA_ADDED = 0; // time added to the warehouse
inline constexpr int WHEXTRA_SHIPPED = 1; // time shipped from the warehouse
inline constexpr int WHEXTRA_CHANGED = 2; // time of the latest change (deletion time when deleted)

// Option defaults.
inline constexpr UINT WH_DEFAULT_THRESHOLD = 50;
inline constexpr UINT WH_DUPS_REPLACE = 0;
inline constexpr UINT WH_DUPS_KEEP = 1;
inline constexpr UINT WH_DUPS_PROMPT = 2;
inline constexpr UINT WH_DEFAULT_EXPORT_TYPE = 8;
inline constexpr int WH_SUBSET_ALL = -2;
inline constexpr int WH_SUBSET_DESIGNER = -1;
inline constexpr UINT WH_TRAILER_VERSION = 2;
// First extra-trailer field of a file without a warehouse trailer.
inline constexpr int WH_NO_TRAILER = -2;

// Save / compaction results.
inline constexpr int WH_SAVE_DONE = 0;
inline constexpr int WH_SAVE_CANCELLED = 1;
inline constexpr int WH_SAVE_IOERROR = 2;

// The base of every warehouse document.
//
// Beyond CIntDoc's layout, the trailer's extra part (WriteExtraTrailer / ReadExtraTrailer),
// typed fields in this order:
//   1 int    standard version index; -2: no warehouse trailer (other programs' files), stop
//   2 UINT   remove-deleted threshold, percent
//   3 UINT   low 24 bits remove unused versions; bits 24-31 extra-trailer version - 1
//   4 UINT   duplicate handling                      (absent: stop, 2)
//   5 text   reserved                                (absent: stop, empty)
//   6 UINT   last export file type; text last export path (either absent: stop)
//   7        export settings record (CExportItems)    (absent: stop)
//   8 format >= 3: int last export subset; UINT user name required, reason for
//            modifications, reason for delete/undelete, allow discard, add incoming corrections
//   9 trailer version > 1: the default display font (CRichFontInfo)
//  10 format > 3: UINT letter case; five texts (Stata codes); format > 4: text data-set name
// "Stop" means the reading ends there with success and the rest keeps its default.
// Each version entry's second DWORD is the offset of its extra block 0xB10F (0: none).
//
// Role flags: a path ending in "RCP" is a receipt, "LVN" a reconciliation file (last
// three characters, any case); a file kind with bit 0x40000000 is a shipment.
class CWhDoc : public CIntDoc
{
public:
    CWhDoc();
    ~CWhDoc() override;

    // ---- opening ----
    bool OnOpenDocument(const QString& path) override;
    // The same on a file already open (a MemFile in tests and fuzzing); the path is the file's.
    bool OpenDocumentOnFile(std::unique_ptr<platform::File> file);
    bool ReadFileHeader(platform::File* pFile) override;
    bool ReadExtraTrailer(CBlock* pBlock) override;
    // The base's trailer; a file whose header names no questionnaire takes the
    // trailer's identity (see WhDoc.cpp).
    bool ReadFileTrailer(platform::File* pFile) override;
    bool WriteExtraTrailer(CBlock* pBlock) override;
    bool LoadVersions() override;
    // The base's recovery, then each version's extra block; one that does not read is
    // dropped and its version kept.
    bool RecoverFile(platform::File* pFile) override;
    void DeleteContents() override;
    // Creates the file when it does not exist (format 5) and opens it. A new file is
    // written whole beside its name (an empty document with this document's kind,
    // identity and options) and only then given the name; it is readable by this
    // user only.
    virtual bool CreateDocument(const QString& path);

    // The options back to their defaults (as a file with no warehouse trailer has them).
    void SetDefaultOptions();

    // ---- versions ----
    virtual void SetStandard(int iVersion);
    // 1 not reconciled, 2 reconciled to the current standard, 3 is the standard.
    virtual int GetVersionState(UINT nVersion);
    // The standard's dictionary; with none set, version 0 becomes the standard.
    virtual CVekVersDict* GetStdVersion();
    // Interviews of version nVersion.
    virtual UINT GetCount(UINT nVersion);
    // Deleted interviews of version nVersion, or of all with -1.
    virtual UINT GetDelCount(int nVersion = -1);
    // Interviews not deleted whose status has any of 0x2, 0x8, 0x10.
    virtual UINT GetCompCount();
    virtual QString GetVersionName(const tagQVERSION& version);
    virtual QString GetVersionName(UINT nVersion);
    // False when another stored version already has the name (case-sensitive).
    virtual bool CheckVersionName(UINT nVersion, const QString& strName);
    virtual bool SetVersionName(UINT nVersion, const QString& strName);
    virtual bool DeleteVersion(UINT nVersion);
    // Asks version nVersion's read password and derives its key through pOwner
    // (this document when null). False when refused or the key cannot be made.
    virtual bool AskForPassword(UINT nVersion, CWhDoc* pOwner, std::unique_ptr<CEncryptProcess>& pKey);
    // Makes version nVersion readable: asks its password and reloads it.
    virtual bool DecodeVersion(UINT nVersion, bool& bViewsChanged);
    // Re-reads pDict's version block and extra block, then its interviews.
    virtual bool ReloadDictionary(CVekVersDict* pDict);
    virtual bool ReloadVars(UINT nVersion);

    // ---- interviews ----
    virtual bool RemoveDeletedInts();
    // Marks duplicates of entry nEntry (bDeleting: nEntry is going away; bReplacing:
    // apply the duplicate option). True unless a write failed.
    virtual bool CheckDups(UINT nEntry, bool bDeleting, bool bReplacing);
    // The identifier text the interview list and the corrections log show: site, a
    // blank and subject ("???" for a missing subject; the subject alone without a
    // site), then a blank and the other identifiers when there are any, as plain
    // text in the version's character set. The directory entry holds the same text
    // (written when an interview is added, converted or has an identifier
    // corrected), and duplicates are found by it. An entry that an earlier version
    // of this program wrote holds the data file's form of the identifiers ("/"
    // between them): it is read as it is and still found as a duplicate.
    static QString IdentifierText(const CVekIntData& data);
    QString EntryName(const CVekIntData& data) const override { return IdentifierText(data); }
    // That text for interview nEntry; the directory's name when its record cannot be
    // read, or its version is under a key not given.
    QString IdentifierText(UINT nEntry);
    virtual bool DeleteInterview(UINT nEntry, bool bDelete);
    // Adds source entry nSourceEntry of pSource; the new entry, or -1.
    int AddInt(CWhDoc* pSource, UINT nSourceEntry);
    // Ends a run of AddInt calls: a "Yes to All" given during the run does not outlast
    // it, nor does a study password given during it.
    void EndAddRun();
    // Opens path as this source document, moves its interviews into pWarehouse, saves
    // the warehouse and only then marks the moved interviews and saves this file. One
    // transfer's files make one run: its caller ends it with pWarehouse->EndAddRun().
    virtual bool AutoCopy(const QString& path, CWhDoc* pWarehouse, UINT& nCount);
    // A warehouse that received this source's interviews was saved, and so were the
    // source's transfer marks.
    virtual void OnTransferCommitted() { }
    // Merges a reconciliation file's reconciliations into this warehouse.
    bool StoreRecons(CWhDoc* pRecon);
    void UpdateAllImages(CWhDoc* pSender = nullptr);

    // ---- corrections log and reconciliation (filled in by their own parts) ----
    // Adds the record to the corrections log; a failure shows 275 and returns false.
    virtual bool StoreChange(CAuditRecord* pRecord);
    // Moves the correction records of interview / version nFrom to version nTo
    // (WhDocReports.cpp); a failure shows 276 / 277.
    virtual bool RecodeAllChanges(UINT nFrom, int nTo);
    virtual bool RecodeAllNotes(UINT nFrom, int nTo);
    // The correction records of entry nEntry, and their copy onto another entry.
    virtual bool GetAuditRecs(UINT nEntry, std::vector<std::unique_ptr<CAuditRecord>>& records);
    virtual bool PutAuditRecs(UINT nEntry, const std::vector<std::unique_ptr<CAuditRecord>>& records);
    // The interview report and the corrections-log report (WhDocReports.cpp); each
    // replaces path only once it is written whole.
    virtual bool WriteInterviewInRTF(UINT nEntry, const QString& path);
    virtual bool WriteAuditDocument(const QString& path, const QString& strTitle = QString());
    // No undo history is kept.
    virtual bool CanUndo() const { return false; }
    virtual void DoUndo() { }
    virtual bool CanRedo() const { return false; }
    virtual void DoRedo() { }

    // The system's text of the last error, else 23363.
    virtual void ShowErrorMesg();

    // ---- refusing commands while a worker writes the file ----
    // Set by the worker's owner around a background save; read from any thread.
    void SetWorkerWriting(bool bWriting) { m_bWorkerWriting.store(bWriting); }
    bool IsWorkerWriting() const { return m_bWorkerWriting.load(); }
    // True when the file may be written now; else shows why not and returns false.
    bool CheckNotBusy();

    // ---- role flags and options ----
    // The kind word the file's header holds (this document's own kind for a file it
    // made): a copy of the file written anew keeps it.
    DWORD GetStoredKind() const { return m_dwStoredKind != 0 ? m_dwStoredKind : GetDataKind(); }
    bool IsLocalWarehouse() const { return m_bIsWarehouse; }
    bool IsShipping() const { return m_bIsShipping; }
    bool IsShipFile() const { return m_bShipFile; }
    bool IsReceipt() const { return m_bIsReceipt; }
    bool IsRecon() const { return m_bIsRecon; }
    int GetStandard() const { return m_iStdVersion; }
    UINT GetTrailerVersion() const { return m_nTrailerVersion; }

    bool m_bIsWarehouse = false; // the local warehouse
    bool m_bIsShipping = false; // the outgoing shipment
    bool m_bShipFile = false; // file kind bit 0x40000000
    bool m_bIsReceipt = false; // path ends in "RCP"
    bool m_bIsRecon = false; // path ends in "LVN"
    bool m_bFromWeb = false; // filled from the web data service
    bool m_bWritingRecons = false; // being written by Export Reconciliations

    int m_iStdVersion = -1;
    UINT m_nThreshold = WH_DEFAULT_THRESHOLD;
    bool m_bRemoveUnused = false;
    UINT m_nDupOption = WH_DUPS_PROMPT;
    // The duplicate option one multi-file transfer runs under in place of m_nDupOption
    // ("Replace all duplicates"); -1: none. It is never stored: the transfer saves the
    // warehouse as it goes, and the file keeps the warehouse's own option.
    int m_nTransferDupOption = -1;
    bool m_bUserNameReq = true;
    bool m_bReasonModReq = true;
    bool m_bReasonDelReq = true;
    bool m_bAllowDiscard = false;
    bool m_bAddCorrections = false;
    UINT m_nExportType = WH_DEFAULT_EXPORT_TYPE;
    QString m_strExportPath;
    int m_iExportSubset = WH_SUBSET_DESIGNER;
    CExportItems m_ExportItems;
    QString m_strReserved;
    UINT m_nTrailerVersion = WH_TRAILER_VERSION;
    CRichFontInfo m_FontInfo;

    // The deleted-interview count kept by DeleteInterview and the loads.
    UINT m_nDelCount = 0;

    // ---- saving and compaction (WhDocSave.cpp) ----
    bool OnSaveDocument(const QString& path) override;
    // bReplace false: Save Copy As.
    virtual bool DoSave(const QString& path, bool bReplace);
    // The save-changes question; false when the close is cancelled.
    virtual bool SaveModified();
    virtual void RevertFile();
    // 1 done, 0 cancelled, -1 failed.
    virtual int CopyCleanFile(const QString& strFrom, const QString& strTo);
    // Save and Compact on a worker thread; posts 1124 / 1125 to pWindow.
    virtual void BackgroundCopy(QObject* pWindow);
    virtual void InitProgress(
        const QString& strTitle, const QString& strMessage, UINT nCount, QObject* pOwner);
    // False once the progress dialog's Cancel was pressed.
    virtual bool StepProgress();
    virtual void DoneProgress();

    bool m_bDiscardLog = false; // set by Save Copy As
    std::atomic<int> m_nSaveResult { WH_SAVE_DONE };
    QString m_strProgressTitle;
    QString m_strProgressMessage;
    UINT m_nProgressCount = 0;
    int m_nProgressState = 0;
    std::int64_t m_nProgressStart = 0;
    QObject* m_pProgressOwner = nullptr;
    bool m_bProgressShown = false;

    // Captures the file's length at open, which RevertFile cuts the file back to.
    bool ReadEndBlocks(platform::File* pFile) override;
    void InitializeBlocks() override;
    // Copies the open file, as saved, to strTarget through a temporary file beside it.
    bool CopyOwnFileTo(const QString& strTarget, QString& strError);
    // A version whose values are enciphered and whose key is not here.
    bool IsVersionLocked(UINT nVersion) const;
    // After a compaction: the document re-reads its file (the new one or the untouched
    // original) and recounts; records bound to the temporary file are dropped.
    bool ReloadAfterCopy(bool bReopen);
    std::int64_t m_nRevertLength = -1; // the length RevertFile restores; -1 unknown
    bool m_bRevertDelete = false; // the file did not exist before it was opened
    bool m_bCompactDropDeleted = false; // the next compaction leaves deleted interviews out
    friend class CWhCompactor;
    // The list commands and the value editor rewrite an entry's trailer and name themselves.
    friend class CIntCommands;
    friend class CIntEdit;
    // ---- end of saving and compaction ----

protected:
    // A data file of another kind, opened only as a source, is no warehouse: it keeps
    // its own format when its transfer marks are saved.
    bool HasWarehouseData() const override { return !m_bForeignSource; }
    void RecoverVersionExtra(CBlock* pBlock, DWORD dwOffset) override;
    // The version dictionary's extra block, through one seam so the dictionary's own
    // reader and writer can be swapped in.
    virtual bool ReadVersionExtra(CVekVersDict* pDict, DWORD dwOffset);
    virtual DWORD WriteVersionExtra(CVekVersDict* pDict, CVekVersDict* pNewDict, UINT nIndex);
    // Rebuilds interview nEntry's directory identifier text from its record.
    void RefreshEntryName(UINT nEntry);
    // The same after nEntry's identifiers may have changed, with its duplicates checked
    // under the new text and the entries it duplicated under the old one checked again.
    void RenameEntry(UINT nEntry);
    // The status-bar counts.
    void ShowCounts();
    // What OnOpenDocument does after the base open: merge of a reconciliation file,
    // loading every interview, the format-upgrade choice, the counts.
    bool FinishOpen();
    // Receipt and reconciliation file by the path, shipment by the kind word.
    void MarkRoles(DWORD dwKind);

    // The kind word this document expects (0x10000000: any kind).
    DWORD m_dwExpectedKind = DATAKIND_WAREHOUSE;

private:
    // The base open (by path or on a file) with the header's refusal filtered, then FinishOpen.
    bool OpenThrough(const std::function<bool()>& open);
    bool ReadTrailerFields(CBlock* pBlock);
    // CreateDocument's new file: written in a temporary file beside path and given
    // the name only while nothing has it.
    bool WriteNewFile(const QString& path, QString& strError);
    // Reads the extra block of every version that has one. With bTolerant a block
    // that does not read is forgotten; otherwise the load fails.
    bool LoadVersionExtras(bool bTolerant);
    // Asks and checks version nVersion's read password; its key bytes.
    bool AskPasswordBytes(UINT nVersion, platform::crypto::SecretBytes& bytes);
    bool DeleteOlder(UINT nOlder);
    // Whether version nVersion's dictionary reads whole, as adding it would copy it;
    // and the same for every version this document's interviews name.
    bool VersionReads(UINT nVersion);
    bool VersionsRead();
    // The entries whose identifier text is strName, deleted ones included.
    std::vector<UINT> EntriesNamed(const QString& strName);
    // The entries that name entry nEntry's identifiers in either form, itself among them.
    std::vector<UINT> EntriesLike(UINT nEntry);
    void ForgetDupIndex();

    bool m_bKindRefused = false;
    // The kind word read from the file's header (0: none read).
    DWORD m_dwStoredKind = 0;
    // The file's stored kind is not a warehouse kind (an interview or paper data file
    // opened as a source): its own extra trailer, kept as read, is what a save writes
    // back, so the program that made the file still finds what it stored there.
    bool m_bForeignSource = false;
    QByteArray m_sourceTrailer;
    // "Yes to All" in the replace dialog: option 0 for the rest of the transfer (-1: none).
    int m_nDupOverride = -1;
    // The study passwords given during the run of AddInt calls, as key bytes by version
    // identity: the files of one transfer ask each password once. Wiped by EndAddRun.
    std::vector<std::pair<tagQVERSION, std::unique_ptr<platform::crypto::SecretBytes>>> m_runPasswords;
    // Entries by identifier text, for the duplicate checks of large warehouses; it
    // covers the first m_nDupIndexed entries and grows with the directory.
    std::unordered_map<QString, std::vector<UINT>> m_dupIndex;
    UINT m_nDupIndexed = 0;

    std::atomic<bool> m_bWorkerWriting { false };
    // Entries of this document that AutoCopy moved and marks once the warehouse is saved.
    std::vector<UINT> m_pendingTransfers;
};

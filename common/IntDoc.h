// CIntDoc, the interview data file: versions, interviews, audit trail and per-version keys in one block file.
#pragma once

#include "common/AuditTrail.h"
#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/PasswordKeys.h"
#include "common/VekVersion.h"
#include "platform/Prompt.h"
#include "platform/Types.h"

#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CBlock;
class CEncryptProcess;
class CVekIntData;
class CVekVersDict;
namespace platform {
class File;
}

// Data-kind words (second field of the header).
inline constexpr DWORD DATAKIND_AUTOMATED = 0x11000000;
inline constexpr DWORD DATAKIND_PAPER = 0x12000000;
inline constexpr DWORD DATAKIND_WAREHOUSE = 0x10000000; // any warehouse kind
inline constexpr DWORD DATAKIND_LOCAL_WAREHOUSE = 0x80000000;
inline constexpr DWORD DATAKIND_SHIPMENT = 0x40000000;
inline constexpr DWORD DATAKIND_RECONCILIATION = 0x20000000;

inline constexpr DWORD INTDOC_FORMAT_FIRST = 1;
inline constexpr DWORD INTDOC_FORMAT_AUDIT = 3; // the first format whose trailer holds the audit fields
inline constexpr DWORD INTDOC_FORMAT_CURRENT = 5;
// How far back from the end of the file a lost tail is looked for.
inline constexpr DWORD INTDOC_TAIL_SEARCH = 2048;
inline constexpr DWORD INTDOC_TAIL_SIZE = 8;

// Error modes: messages to a log file (batch use) or to the user.
inline constexpr int INTDOC_ERRORS_LOG = 1;
inline constexpr int INTDOC_ERRORS_BOX = 2;

// Key states of a version.
inline constexpr int CRYPT_STATE_READY = 0; // no key needed, or the key is there
inline constexpr int CRYPT_STATE_UNREADABLE = 2; // enciphered, and no key could be had

// The records of a document's interviews by interview number, held in pages
// made when a slot of theirs is first written: a reader beside the document (one
// of an export's reading threads, each taking runs of the file) touches only the
// pages of its runs, instead of zeroing a slot for every interview at its open.
class CRecordSlots
{
public:
    using Record = std::unique_ptr<CVekIntData>;
    CRecordSlots();
    ~CRecordSlots();
    CRecordSlots(const CRecordSlots&) = delete;
    CRecordSlots& operator=(const CRecordSlots&) = delete;

    std::size_t size() const { return m_nSize; }
    void clear();
    // Slots from n on let their records go.
    void resize(std::size_t n);
    // Slot n, below size(); its page is made when missing.
    Record& operator[](std::size_t n);
    // The record in slot n, null when none (no page is made).
    CVekIntData* Get(std::size_t n) const;
    void ResetAll();
    std::size_t CountHeld() const;

private:
    static constexpr std::size_t kPage = 1024;
    std::vector<std::unique_ptr<Record[]>> m_pages;
    std::size_t m_nSize = 0;
};

// The interview data file.
//
// File layout (every block is a lead {WORD 0xBDBD, WORD type, DWORD length} and its fields):
//
//   offset 0  0xB102 header   DWORD type id 0x51CFCFD0; DWORD data-kind word; CString identity;
//                             DWORD format version 1..5. Written with no key selected.
//   per version   0xB10B {UINT version index}; one 0xB109 block per variable;
//                 0xB10C {UINT version index; version header; variable directory}
//   per interview 0xB106 start; value blocks 0xB107 / 0xB111; 0xB108 trailer
//   audit         0xB10E records; the 0xB10D index, written with the end blocks
//   end blocks    0xB104 interview directory; 0xB105 version directory; (0xB10D);
//                 0xB103 trailer; 8-byte tail {DWORD 0x51CFCFD0, DWORD trailer offset}
//
// Trailer 0xB103: DWORD type id; CString identity; UINT interview count; UINT carried
// value; UINT version count; DWORD interview-directory offset; DWORD version-directory
// offset; from format 3 on UINT audit count and DWORD audit-index offset (0: no index);
// then the subclass's extra trailer.
//
// Directories: format 1 stores them as CBlockArray blocks (names of interviews of an
// enciphered version are stored empty there, so no identifier is in the clear); from
// format 2 on they have the same field layout but are written entry by entry with the
// entry's version key selected, so an interview name is enciphered with its version's
// key and reads masked ("....") without it. Interview entries: type = version index,
// name = identifier text, offset = the interview trailer 0xB108, attribute B = status.
// Version entries: offset = the 0xB10C block; offset 0 marks a version recovery found
// but could not read (no dictionary, no key; its interviews do not read).
//
// Invariants:
//  1. Blocks are only appended; the one write in place is the format field of the header.
//  2. The last tail that points at a complete trailer is the file's state. Until the
//     next save, interviews, versions and audit records appended after it are found
//     only by recovery, which is why a back-searched tail with complete data blocks
//     after it sends the open to recovery instead of discarding those bytes.
//  3. A save writes the end blocks before the header's format changes, so a save cut
//     short leaves a file the old format's reader still reads.
//  4. A write that fails is reported and returns false; the directories, counts,
//     versions and the caller's interview record in memory stay as they were, so the
//     write can be tried again.
//  5. Nothing is appended after a torn block (one whose lead claims more bytes than
//     were written before a kill): the open finds where the blocks it trusts end
//     (the tail it read, the last block recovery took, or the blocks that follow the
//     tail whole), and bytes after that which a reader could take for a lead are
//     fenced as one skipped block (0xB101) before the first write (CIntDocFile::Fence).
//  6. A block's claimed run never hides the blocks behind it: the walk takes a block
//     whole only when it lies in the file, when no lead inside it begins blocks that
//     go on past its claimed end, and when no other block (a trailer, a directory, an
//     interview trailer's values) or the final tail names a block inside it.
//
// Keys: CBlock's key selection is per thread. SetVersEncryption selects a version's key;
// GetInterview selects the interview's version key, since its values load later, when
// asked for. Dictionaries are written and read with no key selected.
class CIntDoc : public CAuditHost
{
public:
    CIntDoc();
    ~CIntDoc() override;
    CIntDoc(const CIntDoc&) = delete;
    CIntDoc& operator=(const CIntDoc&) = delete;

    // Opens the file read-write exclusive (creating it when missing) and reads it;
    // an empty file becomes a new document. A damaged file is recovered.
    virtual bool OnOpenDocument(const QString& path);
    // The same on a file that is already open (a MemFile in tests and fuzzing).
    bool OpenOnFile(std::unique_ptr<platform::File> file);
    // Opens `file`, a second handle on the file `source` has open for reading, to
    // read its interviews beside it (on another thread): the interview directory
    // is the source's own, not read and held again. The source stays open, its file
    // unchanged, while this reads. False, with nothing recovered or written, when
    // the file is not as the source read it.
    bool OpenReaderOf(const CIntDoc& source, std::unique_ptr<platform::File> file);
    // Appends the end blocks to the open file when the document was modified. The
    // end blocks always go to the file the document holds open.
    virtual bool OnSaveDocument(const QString& path);
    // Closes the file and unloads everything.
    virtual void DeleteContents();

    virtual UINT GetIntCount() const { return m_nIntCount; }
    virtual UINT GetVersCount() const { return m_nVersCount; }
    virtual UINT GetAuditCount() const { return m_nAuditCount; }
    // Now, in seconds since 1970 (UTC).
    virtual DWORD GetCurrentDate() const;
    virtual QString GetPathName() const { return m_strPathName; }
    // Version n's dictionary; null when it is not loaded or n is out of range.
    virtual CVekVersDict* GetVersion(UINT n) const;
    // The current dictionary (the version being written).
    virtual CVekVersDict* GetDict() const { return m_pCurDict; }
    // Interview n's record, loaded on demand, with its version's key selected.
    // In always-release mode the record loaded before is released first, so a
    // pointer from an earlier call is no longer valid.
    virtual CVekIntData* GetInterview(UINT n);
    // Rebuilds the directories by scanning the file's blocks.
    virtual bool RecoverFile(platform::File* pFile);
    virtual bool LoadVersions();
    virtual void UnloadVersions();
    virtual bool LoadInterviews();
    virtual void UnloadInterviews();
    // Reads and checks the trailer of every interview not loaded, as loading it would
    // (each that does not read is reported, in interview order), without keeping the
    // records: they load when asked for. Trailers are read in file order, one record's
    // buffers serving them all, so a large file is checked in one pass over it. A
    // large file on disk that nothing has written to since the open is checked in
    // runs on up to nThreads threads (0: as many as the machine has, at most 8), each
    // reading through a handle of its own; the report and the key selected afterwards
    // are those of the check on one thread.
    bool CheckInterviews(UINT nThreads = 0);
    // Whether interview n's record is held now (GetInterview would not read it).
    bool IsInterviewLoaded(UINT n) const { return n < m_interviews.size() && m_interviews.Get(n) != nullptr; }
    // The version index of interview n, or -1.
    int GetVersionID(int nInterview) override;
    // The index of the version whose identity equals version, or -1.
    virtual int FindVersion(const tagQVERSION& version) const;
    // Writes pDict as a new version of this file; its index, or -1 when writing failed.
    virtual int AddVersion(CVekVersDict* pDict, int iStdVersion);
    // Reads interview n's trailer into a new record (values load when asked for).
    virtual CVekIntData* LoadInterview(UINT n);
    virtual void UnloadInterview(UINT n);
    virtual CBlockEntry* GetIntEntry(UINT n) const;
    virtual CBlockEntry* GetVersEntry(UINT n) const;
    // Selects version n's key for this thread (none for -1 or an unknown version).
    void SetVersEncryption(int nVersion) override;
    // Gives version n the key (null: none) and the ready state.
    virtual void ResetCryptData(UINT n, std::unique_ptr<CEncryptProcess> pKey);
    virtual int GetCryptState(UINT n) const;
    virtual CEncryptProcess* GetCryptData(UINT n) const;

    virtual void InitializeBlocks();
    virtual bool ReadEndBlocks(platform::File* pFile);
    virtual bool WriteEndBlocks(platform::File* pFile);
    virtual bool WriteFileHeader(platform::File* pFile);
    virtual bool ReadFileHeader(platform::File* pFile);
    virtual bool WriteFileTrailer(platform::File* pFile);
    virtual bool ReadFileTrailer(platform::File* pFile);
    virtual bool ReadExtraTrailer(CBlock* pBlock)
    {
        (void)pBlock;
        return true;
    }
    virtual bool WriteExtraTrailer(CBlock* pBlock)
    {
        (void)pBlock;
        return true;
    }
    // The start block 0xB106 {interview index, start time, version} at the current
    // position; ReadIntHeader leaves the position as it was when it fails.
    virtual bool ReadIntHeader(UINT& nIndex, DWORD& dwStartTime, tagQVERSION& version);
    // Appends the start block of the current interview (index = interview count).
    virtual bool WriteIntHeader();
    // Appends the current interview as interview number count under the current
    // dictionary's version (added first when the file lacks it) and its entry.
    virtual bool WriteInterview();
    // Appends an interview entry; returns its index.
    virtual UINT AddInterview(UINT nVersion, DWORD dwTrailer);
    // The name an interview's directory entry takes: a data file's own form of
    // its identifiers, joined by "/"; a warehouse document names its entries its own way.
    virtual QString EntryName(const CVekIntData& data) const;
    // Re-reads the open file.
    virtual bool Reload();
    virtual bool LoadCryptData(platform::File* pFile);
    // Reads the version block at dwOffset and sets version n's key from its password entry.
    virtual bool ReadCryptData(platform::File* pFile, DWORD dwOffset, UINT n);
    // Finds the versions' key blocks during recovery.
    virtual bool ScanForCryptData(platform::File* pFile);
    // A key derived from the bytes; null when it cannot be made.
    virtual std::unique_ptr<CEncryptProcess> DefineEncryption(const BYTE* pbData, DWORD dwLength);
    // The key installed for this control file (a path or a name: PasswordKeys::KeyName) and
    // version, the first installed that opens; null when none is installed.
    virtual std::unique_ptr<CEncryptProcess> ImportEncryption(
        const QString& strName, const tagQVERSION& version);
    virtual bool AcquireCSP();
    virtual void ReleaseCSP();

    // Rewrites the header's format field in place.
    bool UpdateFileHeader();

    // Reports a failure: appended to the log in error mode 1, shown in mode 2.
    void ErrorOut(const QString& strText, platform::Icon icon = platform::Icon::Warning);
    // Asks a question; in error mode 1 the safe answer is taken and the question logged.
    platform::Button AskOut(
        const QString& strText, platform::Buttons buttons, platform::Icon icon = platform::Icon::Question);
    void SetErrorMode(int nMode, const QString& strLogPath = {});
    int GetErrorMode() const { return m_nErrorMode; }

    void SetCurrent(CVekVersDict* pDict, CVekIntData* pInterview);
    CVekIntData* GetCurrentInterview() const { return m_pCurInt; }

    DWORD GetDocType() const { return m_dwDocType; }
    DWORD GetDataKind() const { return m_dwDataKind; }
    void SetDataKind(DWORD dwKind) { m_dwDataKind = dwKind; }
    DWORD GetFormat() const { return m_dwFormat; }
    void SetFormat(DWORD dwFormat) { m_dwFormat = dwFormat; }
    const QString& GetIdentity() const { return m_strIdentity; }
    void SetIdentity(const QString& strIdentity) { m_strIdentity = strIdentity; }
    UINT GetCarried() const { return m_nCarried; }
    void SetCarried(UINT nCarried) { m_nCarried = nCarried; }
    bool IsNewFile() const { return m_bNewFile; }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }
    void SetAllowRegistryKeys(bool bAllow) { m_bAllowRegistryKeys = bAllow; }
    // The control file whose installed password keys open this file's versions
    // (PasswordKeys::KeyName names them). Without one, the data file's own path
    // stands in: the interview programs name a data file after its control file.
    void SetKeyControlFile(const QString& strPath) { m_strKeyControlFile = strPath; }
    QString GetKeyControlFile() const
    {
        return m_strKeyControlFile.isEmpty() ? m_strPathName : m_strKeyControlFile;
    }
    // Always-release: at most one interview record, and one value of it, held at a time.
    void SetAlwaysRelease(bool bAlwaysRelease) { m_bAlwaysRelease = bAlwaysRelease; }
    bool IsAlwaysRelease() const { return m_bAlwaysRelease; }
    // How many interview records are loaded now.
    UINT GetLoadedInterviewCount() const;
    // The document's view of its file (CIntDocFile); blocks are read and written through it.
    platform::File* GetFile() const { return m_pFile.get(); }
    CAuditTrail& GetAuditTrail() { return m_auditTrail; }
    // What acquiring the key container gave (empty until a version needed it).
    const QString& GetCSPError() const { return m_strCSPError; }

protected:
    bool IsWarehouse() const;
    // A ReadFileHeader that has said why it refuses the file marks it so, and the
    // open then adds no message of its own; cleared when an open begins.
    void MarkFileRefused() { m_bFileRefused = true; }
    bool IsFileRefused() const { return m_bFileRefused; }
    // Messages and logs name the files opened from now on by this path instead of
    // their own: a document written into a temporary file names the file that it
    // is to replace, which is the one the user knows.
    void SetShownPath(const QString& path) { m_strShownPath = path; }
    // Per-interview data only warehouse documents keep; raises a warehouse file to format 3.
    virtual bool HasWarehouseData() const { return false; }
    // Recovery met a warehouse version extra block 0xB10F at dwOffset.
    virtual void RecoverVersionExtra(CBlock* pBlock, DWORD dwOffset)
    {
        (void)pBlock;
        (void)dwOffset;
    }

private:
    struct VersionSlot
    {
        std::unique_ptr<CVekVersDict> pDict;
        std::unique_ptr<CEncryptProcess> pKey;
        int nState = CRYPT_STATE_READY;
        bool bKeyRead = false;
    };

    bool OpenFile(std::unique_ptr<platform::File> file, bool bNew);
    // The interviews of order[from, to) (trailer offset, interview) whose trailer does
    // not read through pFile, in that order.
    std::vector<UINT> CheckTrailers(platform::File* pFile, const std::vector<std::pair<DWORD, UINT>>& order,
        std::size_t from, std::size_t to);
    // How many threads check the trailers of nCount interviews (1: the calling thread alone).
    UINT CheckThreads(std::size_t nCount, UINT nAsked) const;
    bool ReadDirectory(
        platform::File* pFile, DWORD dwOffset, WORD wType, CEntryTable& directory, bool bInterviews);
    // Reads a directory block's slots (a default entry for an empty one); the stored
    // name fields read masked are kept in pRaw by slot.
    bool ParseDirectory(
        CBlock& block, bool bInterviews, CEntryTable& entries, std::unordered_map<UINT, QByteArray>* pRaw);
    DWORD WriteDirectory(
        platform::File* pFile, WORD wType, const CEntryTable& directory, UINT nCount, bool bInterviews);
    // The tail at the end of the file, or one found searching back; -1 when none.
    std::int64_t FindTail(platform::File* pFile, DWORD& dwTrailer);
    bool IsTrailerAt(platform::File* pFile, DWORD dwTrailer, std::int64_t tailPos);
    // Whether the bytes from `from` to the end hold a complete block that recovery would keep.
    bool HoldsData(platform::File* pFile, std::int64_t from);
    struct TrailerFields
    {
        QString strIdentity;
        UINT nIntCount = 0;
        UINT nCarried = 0;
        UINT nVersCount = 0;
        DWORD dwIntDir = 0;
        DWORD dwVersDir = 0;
        UINT nAuditCount = 0;
        DWORD dwAuditOffset = 0;
    };
    bool ParseTrailer(CBlock& block, TrailerFields& fields);
    // What the walk trusts beyond a lead that reads whole.
    struct WalkRules
    {
        // Blocks not taken whole, in file order: their run hides a block that
        // something else in the file names.
        const std::vector<DWORD>* pHiding = nullptr;
        // Takes no block with a lead inside, whatever follows the lead: for a look
        // that must not miss a block.
        bool bWary = false;
        // Blocks taken although a lead lies inside them {offset, end}, in file order.
        std::vector<std::pair<DWORD, std::int64_t>>* pSuspects = nullptr;
    };
    struct WalkEnd
    {
        std::int64_t skipped = 0; // bytes stepped over
        std::int64_t trusted = -1; // where the last block taken (with what onBlock took after it) ends
    };
    // Walks the blocks from `from` to the end of the file: each block taken goes to
    // onBlock (type, block, offset, end), which returns where the walk goes on; bytes
    // without a lead it takes are stepped over.
    static WalkEnd WalkBlocks(platform::File* pFile, std::int64_t from,
        const std::function<std::int64_t(WORD, CBlock&, DWORD, std::int64_t)>& onBlock,
        const WalkRules& rules);
    // Whether the walk takes the block read at pos (ending at end) as its lead says.
    static bool TakesBlock(platform::File* pFile, const CBlock& block, std::int64_t pos, std::int64_t end,
        const WalkRules& rules);
    // The blocks whose claimed run holds a block that another block or the final
    // tail names (sorted offsets).
    std::vector<DWORD> FindHidingBlocks(platform::File* pFile);
    // Calls fn with each block offset that the block names: a trailer its
    // directories and audit index, a directory its entries, an interview trailer
    // its values.
    void ForEachNamed(WORD wType, CBlock& block, const std::function<void(DWORD)>& fn);
    // Where appends go from now on: the bytes after `from` that a reader could take
    // for a block are fenced. With bAnyLead any lead there counts; without it the
    // whole blocks after `from` are stepped over first, and only a block that the
    // end of the file cut short where they stop counts (the bytes may be a
    // subclass's own, such as a crash tail).
    void FenceFrom(std::int64_t from, bool bAnyLead);
    // Where the header block ends; -1 when it does not read.
    std::int64_t HeaderEnd() const;
    bool LoadVersionsFrom(platform::File* pFile, bool bTolerant);
    // Reads a version block (0xB10C) at the file position into a new dictionary.
    std::unique_ptr<CVekVersDict> ReadVersionBlock(platform::File* pFile, UINT& nIndex);
    void SetKeyFromHeader(UINT n, const CVekVersDict& dict);
    VersionSlot* Slot(UINT n);
    const VersionSlot* Slot(UINT n) const;
    void EnsureVersionSlots(UINT nCount);
    void ClearKeySelection();
    void ResetState();
    // Takes file as the document's file, before anything of it is read.
    void AttachFile(std::unique_ptr<platform::File> file);
    bool DoRecover(platform::File* pFile);
    bool NeedsFormatQuestion(DWORD dwOldFormat) const;
    DWORD NewFormat() const;
    bool OwnsKey(const CEncryptProcess* pKey) const;
    class PromptScope;
    class KeyRestore;

    DWORD m_dwDocType;
    DWORD m_dwDataKind = 0;
    DWORD m_dwFormat = INTDOC_FORMAT_FIRST;
    DWORD m_dwHeaderFormat = INTDOC_FORMAT_FIRST; // the format the file's header says
    QString m_strPathName;
    bool m_bFileRefused = false;
    QString m_strShownPath;
    QString m_strIdentity;
    std::unique_ptr<platform::File> m_pFile;
    std::int64_t m_nOpenSize = 0;
    // Where the tail the end blocks were read from ends (-1: none read).
    std::int64_t m_nTailEnd = -1;
    // Blocks the recovery under way does not take whole (FindHidingBlocks).
    std::vector<DWORD> m_hiding;

    // Held by value: a file of a million interviews has a million rows.
    CEntryTable m_intDirectory;
    // The document whose interview directory this one reads by (OpenReaderOf).
    const CIntDoc* m_pDirSource = nullptr;
    CEntryTable m_versDirectory;
    UINT m_nIntCount = 0;
    UINT m_nVersCount = 0;
    UINT m_nCarried = 0;
    UINT m_nAuditCount = 0;
    DWORD m_dwIntDirOffset = 0;
    DWORD m_dwVersDirOffset = 0;
    DWORD m_dwAuditOffset = 0;
    DWORD m_dwTrailerOffset = 0;

    std::vector<VersionSlot> m_versions;
    // Name fields of interviews whose version key is missing, as they were stored,
    // so a save writes them back instead of their masked form.
    std::unordered_map<UINT, QByteArray> m_storedNames;
    CRecordSlots m_interviews;
    int m_iLastLoaded = -1;
    // The record released last by a one-at-a-time reader, whose buffers the next
    // record read takes over.
    std::unique_ptr<CVekIntData> m_pRecycled;

    CVekVersDict* m_pCurDict = nullptr;
    CVekIntData* m_pCurInt = nullptr;
    tagQVERSION m_CurVersion;

    bool m_bNewFile = false;
    bool m_bNeverSaved = false;
    bool m_bModified = false;
    bool m_bAllowRegistryKeys = true;
    QString m_strKeyControlFile;
    bool m_bAlwaysRelease = false;
    CAuditTrail m_auditTrail;
    int m_nErrorMode = INTDOC_ERRORS_BOX;
    QString m_strLogPath;
    CKeyContainer m_context;
    QString m_strCSPError;
    bool m_bCSPMissing = false;
    bool m_bCSPTried = false; // acquired once, when a version first needs an installed key
};

// In error mode 1 every question a lower layer puts (the block writer's Retry/Cancel)
// goes to the log and takes its safe answer, as the document's own messages do.
class CIntDoc::PromptScope
{
public:
    explicit PromptScope(const CIntDoc& doc)
    {
        if (doc.m_nErrorMode == INTDOC_ERRORS_LOG && !doc.m_strLogPath.isEmpty()) {
            m_log = std::make_unique<platform::ErrorLogPrompt>(doc.m_strLogPath);
            m_log->SetSubject(doc.m_strPathName);
            m_pPrevious = platform::SetPrompt(m_log.get());
        }
    }
    ~PromptScope()
    {
        if (m_log)
            platform::SetPrompt(m_pPrevious);
    }
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;

private:
    std::unique_ptr<platform::ErrorLogPrompt> m_log;
    platform::Prompt* m_pPrevious = nullptr;
};

// Puts the caller's key selection back when the document is done, unless the key
// it had selected was one of this document's and has been replaced meanwhile.
class CIntDoc::KeyRestore
{
public:
    explicit KeyRestore(const CIntDoc& doc)
        : m_doc(doc)
        , m_pSaved(CBlock::GetEncryption())
        , m_bOwned(doc.OwnsKey(m_pSaved))
    {
    }
    ~KeyRestore() { CBlock::SetEncryption(m_bOwned && !m_doc.OwnsKey(m_pSaved) ? nullptr : m_pSaved); }
    KeyRestore(const KeyRestore&) = delete;
    KeyRestore& operator=(const KeyRestore&) = delete;

private:
    const CIntDoc& m_doc;
    CEncryptProcess* m_pSaved;
    bool m_bOwned;
};

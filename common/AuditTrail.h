// CAuditRecord, one audit-trail record, and CAuditTrail, a data file's trail of records and its index.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <memory>
#include <vector>

class CBlock;
class CRichFontInfo;
class CRichStdioFile;
namespace platform {
class File;
}

// Record flags. None of MODIFIED, DELETED, UNDELETED means the interview was written.
inline constexpr WORD AUDIT_MODIFIED = 0x0001;
inline constexpr WORD AUDIT_DELETED = 0x0002;
inline constexpr WORD AUDIT_UNDELETED = 0x0004;
// Either bit makes a version-level record, keyed by its version index; writers
// differ in which one they set, so readers always test both.
inline constexpr WORD AUDIT_VERSION = 0x0008;
inline constexpr WORD AUDIT_VERSION_ALT = 0x0100;
inline constexpr WORD AUDIT_VERSION_LEVEL = AUDIT_VERSION | AUDIT_VERSION_ALT;
// The correction was made before the record came into this file.
inline constexpr WORD AUDIT_PASTED = 0x0200;

// One correction, deletion, undeletion or write.
//
// Stored form (block 0xB10E; the strings are enciphered while a version key is selected):
//   WORD  flags                 VT_WORD
//   UINT  record number         VT_UINT
//   UINT  interview index       VT_UINT
//   UINT  version index         VT_UINT
//   DWORD time, s since 1970    VT_DWORD
//   seven strings: operator, identifiers, question, variable, old value,
//   new value, reason
class CAuditRecord
{
public:
    // Reads the fixed fields and, unless bRecoveryMode, the seven strings. On
    // failure this record is left as it was.
    bool ParseProps(CBlock* pBlock, bool bRecoveryMode = false);
    // False when a string could not be stored (a cipher failure).
    bool PackProps(CBlock* pBlock) const;

    void SetBasicProps(WORD wFlags, UINT nInterview, UINT nVersion, DWORD dwTime, const QString& strOperator,
        const QString& strIdentifiers);
    void SetVariableProps(const QString& strQuestion, const QString& strVariable, const QString& strOldValue,
        const QString& strNewValue, const QString& strReason);
    void SetReason(const QString& strReason) { m_strReason = strReason; }

    bool IsVersionLevel() const { return (m_wFlags & AUDIT_VERSION_LEVEL) != 0; }
    // The index key: the version index of a version-level record, else the interview index.
    UINT GetKey() const { return IsVersionLevel() ? m_nVersion : m_nInterview; }

    WORD m_wFlags = 0;
    UINT m_nRecord = 0;
    UINT m_nInterview = 0;
    UINT m_nVersion = 0;
    DWORD m_dwTime = 0;
    QString m_strOperator;
    QString m_strIdentifiers;
    QString m_strQuestion;
    QString m_strVariable;
    QString m_strOldValue;
    QString m_strNewValue;
    QString m_strReason;
};

// One index entry, stored as UINT record number (VT_UINT), WORD flags (VT_WORD),
// UINT key (VT_UINT), DWORD time (VT_DWORD), DWORD record block offset (VT_DWORD).
class CAuditArrayElem
{
public:
    UINT m_nRecord = 0;
    WORD m_wFlags = 0;
    UINT m_nKey = 0;
    DWORD m_dwTime = 0;
    DWORD m_dwOffset = 0; // 0: the record is not in the file
};

// What the trail needs from the data document that holds it. The data document
// implements it; tests use a small fake.
class CAuditHost
{
public:
    virtual ~CAuditHost() = default;
    // Selects version n's key for the strings of the blocks read or written next
    // (-1 or an unknown version: no key).
    virtual void SetVersEncryption(int nVersion) = 0;
    // The version index of interview n, or -1 when the file has no such interview.
    virtual int GetVersionID(int nInterview) = 0;
};

// The audit trail of a data file: record blocks (0xB10E) appended as they are
// added, and an index of every record in time order.
//
// Index block 0xB10D: UINT count (VT_UINT), then count index entries.
//
// The index stays in time order: records added now go to the end, pasted records
// (older corrections carried over from another file) are inserted by time.
// Record numbers grow by one per record added and are never reused.
//
// Every operation that selects a version key puts the caller's selection back
// before it returns.
class CAuditTrail
{
public:
    CAuditTrail(platform::File* pFile = nullptr, CAuditHost* pDoc = nullptr)
        : m_pFile(pFile)
        , m_pDoc(pDoc)
    {
    }
    CAuditTrail(const CAuditTrail&) = delete;
    CAuditTrail& operator=(const CAuditTrail&) = delete;

    void SetFile(platform::File* pFile) { m_pFile = pFile; }
    void SetDocument(CAuditHost* pDoc) { m_pDoc = pDoc; }

    // Reads the index block at dwOffset in place of the current index. A missing
    // field, a count the block cannot hold, or a wrong block type fails and leaves
    // the index as it was. Offset 0 (a trailer without an index) gives an empty trail.
    bool Read(DWORD dwOffset);
    // Appends the index block at the end of the file and returns its offset. An
    // empty trail writes nothing and returns 0, which is what the trailer stores
    // then; for a trail with entries 0 means the write failed.
    DWORD Write();
    // Deletes every entry; count and highest record number become 0.
    void Delete();

    // Numbers the record (highest + 1), appends its block with its version's key
    // selected and appends its index entry. False without a file, document or
    // record, or when the write failed (the trail is then unchanged).
    bool AddRecord(CAuditRecord* pRecord);
    // Carries a record over from elsewhere to interview nInterview of this file:
    // takes that interview and its version, numbers the record, adds AUDIT_PASTED,
    // appends its block and inserts its entry before the first entry whose time is
    // not earlier. False for an interview the file does not have, or as AddRecord.
    bool PasteRecord(CAuditRecord* pRecord, UINT nInterview);
    // Reads the record of index entry n with its version's key selected; null for
    // an entry without offset, an index out of range, or a block that does not read.
    std::unique_ptr<CAuditRecord> CopyRecord(int n) const;
    // Copies every readable record of one interview (bVersionLevel false) or one
    // version (true) into `records`, in index order; returns how many were added.
    int Collect(UINT nKey, bool bVersionLevel, std::vector<std::unique_ptr<CAuditRecord>>& records) const;
    // Rewrites every record of one interview or version with wAddFlags added and
    // version nNewVersion, as a new block under the new version's key, and points
    // its entry at it. False when any record could not be read or written; such a
    // record's entry keeps pointing at its old block, unchanged.
    bool ConvertRecs(UINT nKey, bool bVersionLevel, UINT nNewVersion, WORD wAddFlags);
    // File recovery met the record block at dwOffset (read with ParseProps in
    // recovery mode): updates the entry of the same number and time, or inserts a
    // new one after every entry that is not later.
    void RecoverRecord(const CAuditRecord* pRecord, DWORD dwOffset);

    // Writes the whole trail, newest record first, as one RTF document. False
    // without a file, document or font, or when writing failed.
    bool Report(CRichStdioFile* pFileAudit, const QString& strTitle, const CRichFontInfo* pFontInfo) const;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // The entry at n, or null out of range.
    const CAuditArrayElem* GetAt(int n) const;
    UINT GetHighestRecord() const { return m_nHighest; }

private:
    bool WriteRecord(CAuditRecord* pRecord, DWORD& dwOffset) const;
    bool Matches(const CAuditArrayElem& elem, UINT nKey, bool bVersionLevel) const;

    platform::File* m_pFile;
    CAuditHost* m_pDoc;
    std::vector<CAuditArrayElem> m_entries;
    UINT m_nHighest = 0;
};

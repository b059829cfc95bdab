// COpaqueItems and COpaqueDict: records and the variable dictionary carried byte for byte until their own
// classes exist.
#pragma once

#include "common/BlockItems.h"
#include "platform/Types.h"

#include <QByteArray>

#include <map>

class CBlock;

// A record read and written without being understood: the lead word and every
// byte after it are kept, so a record this build cannot interpret yet (an
// element, a settings record, a response card) goes back to the file unchanged.
// Any format version is accepted, since nothing in it is interpreted.
class COpaqueItems : public CBlockItems
{
public:
    COpaqueItems();

    // Reads the lead word and keeps the rest of the block. A block too short to
    // hold a lead word fails (with the processing message when bReportError).
    bool ParseData(CBlock* pBlock, bool bReportError) override;
    // Writes the lead word (at block position 0) and the kept bytes.
    bool PackData(CBlock* pBlock) override;

    // A new record of the given kind and format version holding `body`.
    void SetRecord(WORD wKind, WORD wVersion, const QByteArray& body);
    WORD GetRecordVersion() const { return m_wRecordVersion; }
    const QByteArray& GetBody() const { return m_body; }
    // True once a record was read or set: the counterpart of a real record's
    // non-zero mode, which says "stored, not just defaults".
    bool IsLoaded() const { return m_bLoaded; }

private:
    WORD m_wRecordVersion = 0;
    QByteArray m_body;
    bool m_bLoaded = false;
};

// The specification's variable dictionary in its packed form, kept entry by entry
// as stored bytes:
//
//   UINT n                      highest index + 1 (0: empty)
//   per present entry, indexes rising, the last one being n - 1:
//     UINT index
//     string name, string question number
//     UINT element index, UINT dictionary index, UINT width, UINT second size
//     int value type, int special word
//     [string translated question number]      optional
//     UINT count, count x UINT sub-variable indexes
//     UINT question number integer              dictionary version above 1 only
//
// The dictionary version is the specification's file version. An entry read at
// version 1 gains the question number integer 0 when written at version 2.
class COpaqueDict
{
public:
    void SetVersion(UINT nVersion) { m_nVersion = nVersion; }
    UINT GetVersion() const { return m_nVersion; }
    // n, the highest index + 1.
    UINT GetSize() const { return m_entries.empty() ? 0 : m_entries.rbegin()->first + 1; }
    UINT GetEntryCount() const { return static_cast<UINT>(m_entries.size()); }
    void EmptyDict() { m_entries.clear(); }

    // Reads the packed form at the block's position. On failure shows "An error
    // occurred while reading the variable dictionary.", empties the dictionary
    // and leaves the block position where it was.
    bool ParseDict(CBlock* pBlock);
    void PackDict(CBlock* pBlock) const;

    // Adds or replaces an entry from its stored bytes (after the index) at the
    // given version; for tests and the later dictionary class.
    void SetEntry(UINT nIndex, const QByteArray& fields, UINT nVersion);
    QByteArray GetEntry(UINT nIndex) const;

private:
    struct Entry
    {
        QByteArray fields;
        UINT nVersion = 1;
    };
    std::map<UINT, Entry> m_entries;
    UINT m_nVersion = 2;
};

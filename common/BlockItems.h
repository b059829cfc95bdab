// CBlockItems, the base of every record stored as the content of one block.
#pragma once

#include "platform/Types.h"

#include <cstdint>

class CBlock;

// Messages a record reader shows when it refuses a record.
inline constexpr char MSG_ITEM_PROCESS_ERROR[] = "An error occurred trying to process this item.";
inline constexpr char MSG_ITEM_LATER_VERSION[]
    = "This item was created with a later version of the program and cannot be processed by this version.";

// A record read and written by one MoveData. A record that starts a block (block
// position 0) is led by a DWORD lead word, kind << 16 | format version; a record
// nested inside another record's block has none and follows its owner's version.
//
// The window-side hooks (the active document, a document's title) are not part
// of this core class: the core library has no windows, and a record that needs
// a title gets it from its owner.
class CBlockItems
{
public:
    explicit CBlockItems(CBlockItems* pBaseItems = nullptr)
        : m_pDefaults(pBaseItems)
    {
    }
    virtual ~CBlockItems() = default;

    // Sets the fields to their default values; nothing to set in the base.
    virtual void Initialize() { }
    virtual void Process(DWORD dwParam) { (void)dwParam; }
    virtual void SetDefaults(CBlockItems* pDefItems) { m_pDefaults = pDefItems; }

    // Reads the record from the block's position (lead word first when that is 0).
    // A missing lead word or failing fields give the processing message, a later
    // format version the later-version message, each only when bReportError.
    virtual bool ParseData(CBlock* pBlock, bool bReportError);
    // Reads only the lead word from the start of the block and refuses a later
    // version (that message is always shown); the position is left after the lead.
    virtual bool ParseVersion(CBlock* pBlock, bool bReportError);
    // Writes the record at the block's position (lead word first when that is 0).
    // Returns false when a field could not be stored.
    virtual bool PackData(CBlock* pBlock);
    // Moves the fields in their fixed order; false when a required field is missing.
    virtual bool MoveData(CBlock* pBlock)
    {
        (void)pBlock;
        return false;
    }
    // The highest format version this build writes and understands.
    virtual WORD GetVersion() const { return m_wVersion; }

    CBlockItems* GetDefaults() const { return m_pDefaults; }
    WORD GetKind() const { return m_wKind; }
    void SetKind(WORD wKind) { m_wKind = wKind; }
    // The version of the record as last read (the current version after a write);
    // MoveData tests it to decide which optional fields are present.
    WORD GetStoredVersion() const { return m_wStoredVersion; }
    // For a record read without its lead word, whose version is kept elsewhere
    // (the user options file keeps it beside the record).
    void SetStoredVersion(WORD wVersion) { m_wStoredVersion = wVersion; }
    DWORD GetLeadWord() const { return m_dwLead; }

    // True when nCount entries of at least dwMinBytes stored bytes each can still
    // lie in the block after its position (always with dwMinBytes 0): a count read
    // from a file is checked with this before anything is sized by it.
    static bool CountFits(const CBlock* pBlock, std::uint64_t nCount, DWORD dwMinBytes);

protected:
    // Subclasses call this from their constructor with the format version they write.
    void SetVersion(WORD wVersion)
    {
        m_wVersion = wVersion;
        m_wStoredVersion = wVersion;
    }

    CBlockItems* m_pDefaults = nullptr;
    WORD m_wKind = 0;
    WORD m_wStoredVersion = 0;
    WORD m_wVersion = 0;
    DWORD m_dwLead = 0;

private:
    bool ReadLead(CBlock* pBlock, bool bReportMissing, bool bReportLater);
};

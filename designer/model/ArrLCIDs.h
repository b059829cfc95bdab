// CArrLCIDs, the language list that every settings record with per-language texts begins its languages with.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <vector>

class CBlock;

// The languages of a record, in their stored order, and the one currently in use.
//
// Stored form (Move): UINT count; count x DWORD LCID. The current index is not
// stored; after a read it is the first language.
class CArrLCIDs
{
public:
    // The longest language name GetLanguage gives.
    static constexpr int MAX_LANGUAGE_NAME = 100;

    void Empty();
    // Appends the language and makes it current.
    void Add(DWORD dwLCID);
    void Remove(DWORD dwLCID);
    // Makes the language current when it is in the list.
    bool Find(DWORD dwLCID);
    // Makes the language current, adding it when absent; true when it was there.
    bool Select(DWORD dwLCID);
    // The current language; 0 when the list is empty.
    DWORD GetLCID() const;
    // The language name of entry nIndex (-1: the current one), as the locale
    // names it; empty for an index out of range.
    QString GetLanguage(int nIndex = -1) const;
    void Copy(const CArrLCIDs& other) { *this = other; }

    int GetSize() const { return static_cast<int>(m_arrLCIDs.size()); }
    DWORD GetAt(int nIndex) const { return m_arrLCIDs[static_cast<size_t>(nIndex)]; }
    int GetCurrentIndex() const { return m_nCurrent; }
    const std::vector<DWORD>& GetAll() const { return m_arrLCIDs; }

    // Reads or writes the stored form. A count the block's remaining bytes cannot
    // hold fails before anything is sized by it; on failure the list is left as
    // it was.
    bool Move(CBlock* pBlock);

    bool operator==(const CArrLCIDs& other) const { return m_arrLCIDs == other.m_arrLCIDs; }

private:
    std::vector<DWORD> m_arrLCIDs;
    int m_nCurrent = 0;
};

// CExclusionList, the variables of one version that an export leaves out, and its stored form (block 0xB110).
#pragma once

#include "platform/Types.h"

#include <QString>

#include <vector>

class CBlock;
class CVekVersDict;

// Variable flag word bit: the designer leaves this variable out of exports.
inline constexpr DWORD VARFLAG_EXPORT_EXCLUDED = 0x0040;

// Which variables of one version an export leaves out: one byte per variable,
// 1 excluded, 0 included. A saved subset also has a name (its key among the
// version's subsets) and a label.
//
// Stored form (PackProps / ParseProps), the fields of block 0xB110:
//   UINT  version index
//   text  name
//   text  label
//   UINT  variable count n
//   UINT  word count, ceil(n / 16)
//   UINT  x word count: each word carries 16 variables, variable 16k+j in bit
//         15-j of word k (1 = excluded); the bits past n are 0
// Only the low 16 bits of a word are used.
class CExclusionList
{
public:
    CExclusionList() = default;

    // Sizes the list to the dictionary's variables; a variable is excluded when
    // it exists and its flag word has VARFLAG_EXPORT_EXCLUDED. Takes the
    // dictionary's version index. A null dictionary changes nothing.
    void Initialize(CVekVersDict* pDict);
    void IncludeAll();
    // The byte of variable n; 0 (exported) for an index outside the list.
    BYTE Exclude(int n) const;
    // Sets or clears variable n's exclusion; an index outside the list is ignored.
    void SetStatus(bool bExclude, int n);

    // Takes count, flags, version index and label; the name and the stored
    // offset stay as they were. Whether the texts are known
    // goes with them, so a copy of a list read without its texts is not stored
    // with empty ones.
    void CopyFrom(const CExclusionList& other);
    // Same label, count and flags; the name is not compared.
    bool IsSameAs(const CExclusionList& other) const;

    // Reads the stored form. With bSkipTexts (the version is still enciphered)
    // name and label are passed over unread and the list remembers that its
    // texts are unknown. False, with the list as it was, when a field is missing,
    // the word count does not fit the variable count or exceeds the block.
    bool ParseProps(CBlock* pBlock, bool bSkipTexts = false);
    // Writes the stored form; false when a text cannot be stored, or when the
    // texts were never read (they would be written empty in place of the real ones).
    bool PackProps(CBlock* pBlock) const;

    int GetCount() const { return m_nCount; }
    int GetVersion() const { return m_nVersion; }
    void SetVersion(int nVersion) { m_nVersion = nVersion; }
    const QString& GetName() const { return m_strName; }
    void SetName(const QString& strName) { m_strName = strName; }
    const QString& GetLabel() const { return m_strLabel; }
    void SetLabel(const QString& strLabel) { m_strLabel = strLabel; }
    // Whether name and label were passed over unread.
    bool HasHiddenTexts() const { return m_bTextsHidden; }
    // The offset of the list's 0xB110 block in its dictionary's file; 0 when the
    // list is not stored there (yet).
    DWORD GetOffset() const { return m_dwOffset; }
    void SetOffset(DWORD dwOffset) { m_dwOffset = dwOffset; }

private:
    int m_nCount = 0;
    int m_nVersion = 0;
    DWORD m_dwOffset = 0;
    bool m_bTextsHidden = false;
    QString m_strName;
    QString m_strLabel;
    std::vector<BYTE> m_Flags;
};

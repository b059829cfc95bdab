// CVarItems and CVarDict: the specification's variable dictionary, its packed form, names and namesakes.
#pragma once

#include "common/BlockItems.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class CBlock;
class CVekVar;

// One dictionary entry, stored without a lead word inside the packed dictionary
// and read with the dictionary's version:
//   string name, string question number text, UINT element index,
//   UINT dictionary index, UINT width, UINT second size word, int value type,
//   int special word, [string translated question number]  (optional),
//   UINT count + count x UINT sub-variable indexes,
//   UINT question number integer                           (version above 1)
class CVarItems : public CBlockItems
{
public:
    static constexpr WORD CURRENT_VERSION = 1;

    CVarItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    // The version the fields are read and written with (the file version).
    void SetFieldVersion(WORD wVersion) { m_wStoredVersion = wVersion; }

    // The built variable takes the record version, the dictionary index, the
    // definition fields and the sub-variable list; its value bindings are cleared.
    void CopyTo(CVekVar* pVar) const;

    QString m_strName;
    QString m_strQNum;
    UINT m_nElem = 0;
    UINT m_nIndex = 0;
    UINT m_nWidth = 0;
    UINT m_nSize2 = 0;
    int m_iType = 0;
    int m_iSpecial = -1;
    QString m_strQNumTrans;
    std::vector<UINT> m_arrSubs;
    UINT m_nQNum = 0;
    // The entry of the same name added before this one; -1 none. Not stored:
    // rebuilt as entries are added.
    int m_iNamesake = -1;
    // Not stored: the label a sub-variable is given from its combined variable.
    QString m_strLabel;
    // Not stored, set by validation: the response type of the defining data
    // element (-1 none), and inside a table the index of the combined variable
    // (-2 on the combined variable itself, -1 outside tables).
    int m_iRespType = -1;
    int m_iTableLink = -1;

private:
    friend class CVarDict;
    // The entry's fields as the file held them, and their form as this build
    // writes them at the version they were read with: while that form still
    // matches and the version is the same, the entry goes back as it was read
    // (older files hold 1252 strings and may lack the optional field), so an
    // unchanged dictionary saves byte for byte.
    QByteArray Written(WORD wVersion);
    QByteArray m_readFields;
    QByteArray m_readWritten;
    WORD m_wReadVersion = 0;
};

class CVarDict
{
public:
    CVarDict() = default;
    CVarDict(const CVarDict&) = delete;
    CVarDict& operator=(const CVarDict&) = delete;

    // Null for a gap or an index past the end.
    CVarItems* GetVar(int i) const;
    // The head of the namesake chain of that name; null when no entry has it.
    CVarItems* operator[](const QString& strName) const;
    bool Lookup(const QString& strName) const;
    bool Lookup(const QString& strName, CVarItems*& rValue) const;
    // Takes ownership; the entry's dictionary index becomes its position.
    UINT Add(CVarItems* pItems);
    // A sub-variable named and labelled from the combined variable plus the suffix.
    CVarItems* AddSub(CVarItems* pVarCombo, const QString& strSuffix, UINT nSize);
    UINT GetSize() const { return static_cast<UINT>(m_arrVars.size()); }
    void EmptyDict();
    void SetVersion(UINT nVersion) { m_nVersion = nVersion; }
    UINT GetVersion() const { return m_nVersion; }
    // Reads the packed form at the block's position. On failure shows "An error
    // occurred while reading the variable dictionary.", empties the dictionary
    // and leaves the block position where it was.
    bool ParseDict(CBlock* pBlock);
    // Writes the packed form at the dictionary's version. An entry unchanged
    // since it was read at that version is written with the bytes it was read
    // from; any other in this build's form.
    void PackDict(CBlock* pBlock) const;
    const QHash<QString, int>& GetHashTable() const { return m_mapNames; }
    // The name cut to 7 characters with the first free suffix of up to three
    // characters; the old name when no suffix is free.
    QString MakeName(const QString& strOldName) const;

private:
    void Enter(CVarItems* pItems, UINT nIndex);

    std::vector<std::unique_ptr<CVarItems>> m_arrVars;
    // Name to the index of the latest entry of that name.
    QHash<QString, int> m_mapNames;
    UINT m_nVersion = 2;
};

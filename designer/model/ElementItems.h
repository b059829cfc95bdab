// Element records of a specification's rows and the branching choices they share.
#pragma once

#include "common/Block.h"
#include "common/BlockItems.h"
#include "common/Expr.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/ItemKind.h"
#include "designer/model/TextLocation.h"
#include "platform/Types.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

class COptsItems;
class CTransItems;
class CVekVar;

// Branch modes of the branching triple (data, skip and edit-check elements).
enum BranchMode : int {
    BRANCH_NEXT = 0, // the next element
    BRANCH_SKIP = 1, // skip the branch count of elements
    BRANCH_MARKER = 2, // go to the named marker
};

// The "Branch to" list: index 0 "Next element", 1-5 "Skip 1 element" ...
// "Skip 5 elements", 6 "Marker...".
inline constexpr int BRANCH_LIST_MARKER = 6;

// The list index a branching triple selects: 0 for the next element, 6 for a
// marker, else the count (as stored, so the list shows what the file holds).
int ComboFromBranch(int iBranchMode, UINT nBranchCount);
// The branch mode and count a list index selects. The count changes only for a
// skip; an index outside the list changes nothing.
void BranchFromCombo(int iIndex, int& iBranchMode, UINT& nBranchCount);

// An element's notes: one string, written inside the element's record without a
// lead word.
class CMemoItems
{
public:
    bool Move(CBlock* pBlock) { return pBlock->MoveString(m_strNotes); }

    QString m_strNotes;
};

// Applicability: to whom and in which modes an element applies, written inside
// the element's record without a lead word and read with its stored version.
// Fields: eight ints (men, women, interviewer and self-administered paper, CAPI,
// ACASI, two further modes), int table-category mode, string categories;
// v > 5: int HAPI (older 1); v > 8: int web (older: 1 outside a table, 0 inside).
class CApplItems
{
public:
    static constexpr int MODE_WORDS = 8;

    // The defaults of a new element, from the options (built-in ones without);
    // the table-category mode is -1 outside a table and 0 inside.
    void Initialize(const COptsItems* pOpts, bool bInTable);
    // Writing puts every field, as records are written at the current version;
    // with bParentLayout only the fields a parent of wParentVersion holds, for a
    // record that keeps its stored version.
    bool Move(CBlock* pBlock, WORD wParentVersion, bool bInTable, bool bParentLayout = false);
    bool AnyChange(const CApplItems* pBefore) const;

    std::array<int, MODE_WORDS> m_arrModes = { 1, 1, 1, 1, 1, 1, 1, 1 };
    int m_iCatMode = -1;
    QString m_strCategories;
    int m_iHapi = 0;
    int m_iWeb = 1;
};

// An element's picture, written inside the element's record without a lead word
// and only by records of stored version above 6; an older record has the
// defaults. Each field may be absent and then takes its default.
class CImageItems
{
public:
    static constexpr WORD FIRST_PARENT_VERSION = 7;

    void Initialize();
    bool Move(CBlock* pBlock, WORD wParentVersion);
    bool AnyChange(const CImageItems* pBefore) const;

    int m_iPlacement = 0; // 0 left of the window, 1 right of the text
    int m_iStretch = 1; // stretch or compress to fit
    QString m_strFile;
};

// The change-history summary of one element: the names of the items that
// differ between two versions of its record, in the order the kind lists them,
// joined by ", ". Each record's Changes adds its items one by one:
//
//   CChangeList list;
//   list.Add(m_iToWhom != pBefore->m_iToWhom, "To whom");
//   const bool bTexts = !list.AddLanguages(m_arrLCIDs, pBefore->m_arrLCIDs);
//   list.Add(bTexts && TextsDiffer(...), "Information text");
//   return list.Text();
class CChangeList
{
public:
    void Add(bool bChanged, const char* pszItem);
    // Adds "Language(s)" when the later record has a language the earlier one
    // lacks, and returns true: its per-language texts are then not compared.
    bool AddLanguages(const CArrLCIDs& after, const CArrLCIDs& before);
    // Whether the later record has a language the earlier one lacks, for a
    // kind that lists "Language(s)" after items that compare per-language texts.
    static bool LanguageAdded(const CArrLCIDs& after, const CArrLCIDs& before);
    QString Text() const;

private:
    QStringList m_items;
};

// True when, in some language both records have, their texts differ. Rich
// texts compare by the text they show, so stored markup alone is no change.
bool TextsDiffer(const CArrLCIDs& after, const std::vector<QString>& afterTexts, const CArrLCIDs& before,
    const std::vector<QString>& beforeTexts, bool bRich);
// True when, in some language both records have, differs(later value,
// earlier value) holds for the values of that language.
template <class T, class Differs>
bool LanguagesDiffer(const CArrLCIDs& after, const std::vector<T>& afterValues, const CArrLCIDs& before,
    const std::vector<T>& beforeValues, Differs differs)
{
    const std::vector<DWORD>& earlier = before.GetAll();
    const std::vector<DWORD>& later = after.GetAll();
    for (size_t i = 0; i < later.size() && i < afterValues.size(); ++i) {
        const auto it = std::find(earlier.begin(), earlier.end(), later[i]);
        const auto j = static_cast<size_t>(it - earlier.begin());
        if (it != earlier.end() && j < beforeValues.size() && differs(afterValues[i], beforeValues[j]))
            return true;
    }
    return false;
}
// Branching triples differ in mode, or in the count of a skip or the marker
// of a marker branch (the other words are kept but not used).
bool BranchDiffers(int iMode, UINT nCount, const QString& strMarker, int iModeBefore, UINT nCountBefore,
    const QString& strMarkerBefore);

// The base of the element records: each is made with the document options as
// its default record, from which Initialize copies the defaults it names.
class CElementItems : public CBlockItems, public CTextFieldHost
{
public:
    // No text fields unless the kind has some.
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override
    {
        (void)dwLCID;
        (void)out;
    }
    // Reading also forgets that Process added a language.
    bool ParseData(CBlock* pBlock, bool bReportError) override;
    bool PackData(CBlock* pBlock) override;
    // The change-history summary against the earlier version of the record
    // (same kind); empty for a kind that lists none or another kind's record.
    virtual QString Changes(const CElementItems* pBefore) const
    {
        (void)pBefore;
        return QString();
    }
    // Whether the element lies inside a table's range: its applicability's
    // table-category mode and, in older records, its web mode follow from it.
    void SetInTable(bool bInTable) { m_bInTable = bInTable; }
    bool IsInTable() const { return m_bInTable; }
    // True when Process added a language since the record was last read or
    // written: a caller that only reads the record must not write it back
    // for that reason alone.
    bool LanguageAdded() const { return m_bLanguageAdded; }
    // The languages Process added since the record was last read, in the order
    // they were added: the stored record given them again is this record as it
    // was before any other change.
    const std::vector<DWORD>& AddedLanguages() const { return m_arrAddedLCIDs; }

protected:
    bool FieldsInTable() const override { return m_bInTable; }
    // The options record given as default record; null when there is none.
    const COptsItems* Options() const;
    // Selects the language in the list; when it was not there, notes that one
    // was added and returns true, so the caller extends its per-language arrays.
    bool AddLanguage(CArrLCIDs& arrLCIDs, DWORD dwLCID);
    // Reading sizes a per-language array to the list: false when the block
    // cannot hold that many entries of at least dwMinBytes.
    static bool SizeFits(const CBlock* pBlock, const CArrLCIDs& arrLCIDs, DWORD dwMinBytes);

    bool m_bInTable = false;
    bool m_bLanguageAdded = false;
    std::vector<DWORD> m_arrAddedLCIDs;
};

// Skip: branching triple, fill-with code, branch on "maybe", replace entered
// values (optional, absent reads 1), condition, notes; v > 1: per-table-row name
// flag and item ID.
class CSkipItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 2;

    CSkipItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // "Condition", "Branching", "Fill with", "Notes", "Replace entered values", "Item ID".
    QString Changes(const CElementItems* pBefore) const override;

    int m_iBranchMode = BRANCH_SKIP;
    UINT m_nBranchCount = 1;
    QString m_strMarker;
    int m_iFillWith = 0;
    int m_iBranchOnMaybe = 0;
    int m_iReplaceWithSkip = 1;
    CExpr m_exprCondition;
    CMemoItems m_memo;
    int m_iPerRowName = 0;
    QString m_strItemID;
};

// Marker: marker ID and description, both required.
class CMarkerItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 1;

    CMarkerItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // "Marker ID", "Description".
    QString Changes(const CElementItems* pBefore) const override;

    QString m_strMarkerID;
    QString m_strDescription;
};

// Comment: its description only.
class CCommItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 1;

    CCommItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // "Description".
    QString Changes(const CElementItems* pBefore) const override;

    QString m_strDescription;
};

// Automatic variable: name, dictionary index, kind, label, missing code,
// calculation text and its compiled form, languages with one character string
// per language, v > 1: leave out of exported data; notes.
class CAutoItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 2;

    CAutoItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // Selects the language; one not in the list is added with an empty string.
    void Process(DWORD dwLCID) override;
    // "Variable name", "Calculation type", "Variable label", "Coding", "Numeric
    // calculation", "Option(s)", "Language(s)", "String", "Notes".
    QString Changes(const CElementItems* pBefore) const override;
    // Fills the built variable: the label "Calculated Variable", the variable
    // label, the automatic flag with the kind's value type, the kind as
    // response code, the flag of a variable of an automatic element, and the
    // no-export flag.
    void SetVarMgmt(CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const;

    QString m_strVarName;
    int m_iVarIndex = -1;
    int m_iAutoKind = 0;
    QString m_strLabel;
    LONG m_lMissing = -1;
    QString m_strCalc;
    CExpr m_exprCalc;
    CArrLCIDs m_arrLCIDs;
    std::vector<QString> m_arrStrings; // per language
    int m_iNoExport = 0;
    CMemoItems m_memo;
};

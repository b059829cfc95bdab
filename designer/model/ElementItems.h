// Element records of a specification's rows and the branching choices they share.
#pragma once

#include "common/Block.h"
#include "common/BlockItems.h"
#include "common/Expr.h"
#include "designer/model/ArrLCIDs.h"
#include "platform/Types.h"

#include <QString>

#include <array>
#include <vector>

class COptsItems;
class CTransItems;
class CVekVar;

// The row type of a specification's element; the record kind of its lead word.
enum ItemKind : WORD {
    ItemKindData = 1,
    ItemKindInfo = 2,
    ItemKindSkip = 3,
    ItemKindEdit = 4,
    ItemKindMarker = 5,
    ItemKindSection = 6,
    ItemKindFormat = 7,
    ItemKindTable = 8,
    ItemKindAuto = 9,
    ItemKindComment = 10,
    ItemKindReport = 11,
};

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
    bool Move(CBlock* pBlock, WORD wParentVersion, bool bInTable);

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

    int m_iPlacement = 0; // 0 left of the window, 1 right of the text
    int m_iStretch = 1; // stretch or compress to fit
    QString m_strFile;
};

// The base of the element records: each is made with the document options as
// its default record, from which Initialize copies the defaults it names.
class CElementItems : public CBlockItems
{
protected:
    // The options record given as default record; null when there is none.
    const COptsItems* Options() const;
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
    // Selects the language; one not in the list is added with an empty string.
    void Process(DWORD dwLCID) override;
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

// Element records: the skip, marker, comment and automatic-variable records, the shared branching choices
// and the change-history summary.
#include "designer/model/ElementItems.h"

#include "common/Block.h"
#include "common/TextPrep.h"
#include "common/VekVar.h"
#include "designer/model/OptsItems.h"

#include <algorithm>

// Maps a branch setting to its list index: next gives 0, a marker gives BRANCH_LIST_MARKER, and
// any other mode gives the skip count itself, so skipping 3 elements is index 3.
int ComboFromBranch(int iBranchMode, UINT nBranchCount)
{
    if (iBranchMode == BRANCH_NEXT)
        return 0;
    if (iBranchMode == BRANCH_MARKER)
        return BRANCH_LIST_MARKER;
    return static_cast<int>(nBranchCount);
}

// The inverse of ComboFromBranch. An index outside 0 to BRANCH_LIST_MARKER changes nothing. The
// count changes only for a skip index, so choosing next or a marker keeps the previous count.
void BranchFromCombo(int iIndex, int& iBranchMode, UINT& nBranchCount)
{
    if (iIndex == 0) {
        iBranchMode = BRANCH_NEXT;
    } else if (iIndex == BRANCH_LIST_MARKER) {
        iBranchMode = BRANCH_MARKER;
    } else if (iIndex > 0 && iIndex < BRANCH_LIST_MARKER) {
        iBranchMode = BRANCH_SKIP;
        nBranchCount = static_cast<UINT>(iIndex);
    }
}

// Without an options record every mode applies (1), the handheld mode is 0 and the web applies
// (1). The category mode is 0 inside a table and -1 outside one.
void CApplItems::Initialize(const COptsItems* pOpts, bool bInTable)
{
    // Options fields 12-19 hold the eight mode defaults.
    for (int i = 0; i < MODE_WORDS; ++i)
        m_arrModes[static_cast<size_t>(i)] = pOpts != nullptr ? pOpts->GetInt(12 + static_cast<UINT>(i)) : 1;
    m_iCatMode = bInTable ? 0 : -1;
    m_strCategories.clear();
    m_iHapi = pOpts != nullptr ? static_cast<int>(pOpts->m_arrHandheld[6]) : 0;
    m_iWeb = pOpts != nullptr ? pOpts->m_nWebApplicable : 1;
}

// With bParentLayout, storing writes only what the parent version held: the handheld mode above
// version 5 and the web mode above version 8. Otherwise storing writes every field, and reading
// takes the two later modes only from parents that have them.
bool CApplItems::Move(CBlock* pBlock, WORD wParentVersion, bool bInTable, bool bParentLayout)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring() && !bParentLayout;
    if (b.IsStoring() && bParentLayout) {
        for (int& iMode : m_arrModes)
            b.PutInt(iMode);
        b.PutInt(m_iCatMode);
        if (!b.Put(m_strCategories))
            return false;
        if (wParentVersion > 5)
            b.PutInt(m_iHapi);
        if (wParentVersion > 8)
            b.PutInt(m_iWeb);
        return true;
    }
    for (int& iMode : m_arrModes) {
        if (!b.MoveInt(iMode))
            return false;
    }
    if (!(b.MoveInt(m_iCatMode) && b.MoveString(m_strCategories)))
        return false;
    // Elements made before a mode existed applied to it, except that table
    // categories were never given to the web.
    if (bStoring || wParentVersion > 5) {
        if (!b.MoveInt(m_iHapi))
            return false;
    } else {
        m_iHapi = 1;
    }
    if (bStoring || wParentVersion > 8)
        return b.MoveInt(m_iWeb);
    // Example: a table element under parent version 7 reads its handheld mode from the block but
    // gets web 0. Outside a table it gets web 1.
    m_iWeb = bInTable ? 0 : 1;
    return true;
}

bool CApplItems::AnyChange(const CApplItems* pBefore) const
{
    return m_arrModes != pBefore->m_arrModes || m_iCatMode != pBefore->m_iCatMode
        || m_strCategories != pBefore->m_strCategories || m_iHapi != pBefore->m_iHapi
        || m_iWeb != pBefore->m_iWeb;
}

void CImageItems::Initialize()
{
    m_iPlacement = 0;
    m_iStretch = 1;
    m_strFile.clear();
}

// Storing writes all three fields whatever the parent version. Reading first resets to placement
// 0, stretch 1 and no file. Parents before FIRST_PARENT_VERSION keep those values; later ones
// replace each field only when it reads, so reading never fails.
bool CImageItems::Move(CBlock* pBlock, WORD wParentVersion)
{
    CBlock& b = *pBlock;
    if (b.IsStoring()) {
        b.PutInt(m_iPlacement);
        b.PutInt(m_iStretch);
        return b.Put(m_strFile);
    }
    Initialize();
    if (wParentVersion < FIRST_PARENT_VERSION)
        return true;
    // A field that is not there leaves the position for the next one.
    if (!b.GetInt(m_iPlacement))
        m_iPlacement = 0;
    if (!b.GetInt(m_iStretch))
        m_iStretch = 1;
    if (!b.Get(m_strFile))
        m_strFile.clear();
    return true;
}

bool CImageItems::AnyChange(const CImageItems* pBefore) const
{
    return m_iPlacement != pBefore->m_iPlacement || m_iStretch != pBefore->m_iStretch
        || m_strFile != pBefore->m_strFile;
}

void CChangeList::Add(bool bChanged, const char* pszItem)
{
    if (bChanged)
        m_items.append(QString::fromLatin1(pszItem));
}

// Only an added language counts: a list that lost a language but gained none adds no item and
// returns false.
bool CChangeList::AddLanguages(const CArrLCIDs& after, const CArrLCIDs& before)
{
    if (!LanguageAdded(after, before))
        return false;
    m_items.append(QStringLiteral("Language(s)"));
    return true;
}

bool CChangeList::LanguageAdded(const CArrLCIDs& after, const CArrLCIDs& before)
{
    const std::vector<DWORD>& earlier = before.GetAll();
    for (DWORD dwLCID : after.GetAll()) {
        if (std::find(earlier.begin(), earlier.end(), dwLCID) == earlier.end())
            return true;
    }
    return false;
}

QString CChangeList::Text() const
{
    return m_items.join(QStringLiteral(", "));
}

// For rich texts a change counts only when both the strings and their plain texts differ, so a
// change of markup alone is not reported. Plain texts are compared as they stand.
bool TextsDiffer(const CArrLCIDs& after, const std::vector<QString>& afterTexts, const CArrLCIDs& before,
    const std::vector<QString>& beforeTexts, bool bRich)
{
    // Both sides go through the same code page, so a changed character still
    // shows as changed.
    return LanguagesDiffer(
        after, afterTexts, before, beforeTexts, [bRich](const QString& a, const QString& b) {
            return a != b && (!bRich || PlainText(a, 0) != PlainText(b, 0));
        });
}

// The count matters only for a skip, and the marker only for a marker branch. Two next branches
// with different leftover counts or markers are equal.
bool BranchDiffers(int iMode, UINT nCount, const QString& strMarker, int iModeBefore, UINT nCountBefore,
    const QString& strMarkerBefore)
{
    if (iMode != iModeBefore)
        return true;
    if (iMode == BRANCH_SKIP)
        return nCount != nCountBefore;
    if (iMode == BRANCH_MARKER)
        return strMarker != strMarkerBefore;
    return false;
}

// The added-language record is reset before the base read, so afterwards it holds only languages
// added since this read began.
bool CElementItems::ParseData(CBlock* pBlock, bool bReportError)
{
    m_bLanguageAdded = false;
    m_arrAddedLCIDs.clear();
    return CBlockItems::ParseData(pBlock, bReportError);
}

// The flag clears only after a successful write, and the added LCIDs are kept either way.
bool CElementItems::PackData(CBlock* pBlock)
{
    if (!CBlockItems::PackData(pBlock))
        return false;
    m_bLanguageAdded = false;
    return true;
}

const COptsItems* CElementItems::Options() const
{
    return dynamic_cast<const COptsItems*>(m_pDefaults);
}

// If Select finds the language, nothing was added. Otherwise the language is flagged and
// remembered, and the caller must append one entry to each of its per-language arrays.
bool CElementItems::AddLanguage(CArrLCIDs& arrLCIDs, DWORD dwLCID)
{
    if (arrLCIDs.Select(dwLCID))
        return false;
    m_bLanguageAdded = true;
    m_arrAddedLCIDs.push_back(dwLCID);
    return true;
}

// Checks that the block can hold one value of at least dwMinBytes for each listed language.
bool CElementItems::SizeFits(const CBlock* pBlock, const CArrLCIDs& arrLCIDs, DWORD dwMinBytes)
{
    return CountFits(pBlock, static_cast<std::uint64_t>(arrLCIDs.GetSize()), dwMinBytes);
}

CSkipItems::CSkipItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindSkip);
    Initialize();
}

void CSkipItems::Initialize()
{
    m_iBranchMode = BRANCH_SKIP;
    m_nBranchCount = 1;
    m_strMarker.clear();
    m_iFillWith = 0;
    m_iBranchOnMaybe = 0;
    const COptsItems* pOpts = Options();
    // Without an options record, entered values are replaced with the skip code (1).
    m_iReplaceWithSkip = pOpts != nullptr ? pOpts->m_nReplaceWithSkip : 1;
    m_exprCondition = CExpr();
    m_memo = CMemoItems();
    m_iPerRowName = 0;
    m_strItemID.clear();
}

bool CSkipItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    if (!(b.MoveInt(m_iBranchMode) && b.MoveUint(m_nBranchCount) && b.MoveString(m_strMarker)
            && b.MoveInt(m_iFillWith) && b.MoveInt(m_iBranchOnMaybe)))
        return false;
    // Records made before the setting existed go straight on to the condition,
    // and skipped elements then always took the skip code.
    if (b.IsStoring())
        b.PutInt(m_iReplaceWithSkip);
    else if (!b.GetInt(m_iReplaceWithSkip))
        m_iReplaceWithSkip = 1;
    if (!(m_exprCondition.MoveData(pBlock) && m_memo.Move(pBlock)))
        return false;
    // Version 1 records end after the notes; reading one gives no per-row name and no item ID.
    if (GetStoredVersion() > 1)
        return b.MoveInt(m_iPerRowName) && b.MoveString(m_strItemID);
    if (!b.IsStoring()) {
        m_iPerRowName = 0;
        m_strItemID.clear();
    }
    return true;
}

QString CSkipItems::Changes(const CElementItems* pBefore) const
{
    const auto* p = dynamic_cast<const CSkipItems*>(pBefore);
    if (p == nullptr)
        return QString();
    CChangeList list;
    list.Add(
        m_exprCondition.m_strText != p->m_exprCondition.m_strText || m_iBranchOnMaybe != p->m_iBranchOnMaybe,
        "Condition");
    list.Add(BranchDiffers(m_iBranchMode, m_nBranchCount, m_strMarker, p->m_iBranchMode, p->m_nBranchCount,
                 p->m_strMarker),
        "Branching");
    list.Add(m_iFillWith != p->m_iFillWith, "Fill with");
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    list.Add(m_iReplaceWithSkip != p->m_iReplaceWithSkip, "Replace entered values");
    list.Add(m_strItemID != p->m_strItemID || m_iPerRowName != p->m_iPerRowName, "Item ID");
    return list.Text();
}

CMarkerItems::CMarkerItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindMarker);
}

void CMarkerItems::Initialize()
{
    m_strMarkerID.clear();
    m_strDescription.clear();
}

bool CMarkerItems::MoveData(CBlock* pBlock)
{
    return pBlock->MoveString(m_strMarkerID) && pBlock->MoveString(m_strDescription);
}

QString CMarkerItems::Changes(const CElementItems* pBefore) const
{
    const auto* p = dynamic_cast<const CMarkerItems*>(pBefore);
    if (p == nullptr)
        return QString();
    CChangeList list;
    list.Add(m_strMarkerID != p->m_strMarkerID, "Marker ID");
    list.Add(m_strDescription != p->m_strDescription, "Description");
    return list.Text();
}

CCommItems::CCommItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindComment);
}

void CCommItems::Initialize()
{
    m_strDescription.clear();
}

bool CCommItems::MoveData(CBlock* pBlock)
{
    return pBlock->MoveString(m_strDescription);
}

QString CCommItems::Changes(const CElementItems* pBefore) const
{
    const auto* p = dynamic_cast<const CCommItems*>(pBefore);
    if (p == nullptr)
        return QString();
    CChangeList list;
    list.Add(m_strDescription != p->m_strDescription, "Description");
    return list.Text();
}

CAutoItems::CAutoItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindAuto);
    Initialize();
}

void CAutoItems::Initialize()
{
    // A new automatic element is a variable named TODAY of kind 0, which SetVarMgmt types as a
    // date.
    m_strVarName = QStringLiteral("TODAY");
    m_iVarIndex = -1;
    m_iAutoKind = 0;
    m_strLabel.clear();
    m_lMissing = -1;
    m_strCalc.clear();
    m_exprCalc = CExpr();
    m_arrLCIDs.Empty();
    m_arrStrings.clear();
    m_iNoExport = 0;
    m_memo = CMemoItems();
}

bool CAutoItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    if (!(b.MoveString(m_strVarName) && b.MoveInt(m_iVarIndex) && b.MoveInt(m_iAutoKind)
            && b.MoveString(m_strLabel) && b.MoveLong(m_lMissing) && b.MoveString(m_strCalc)
            && m_exprCalc.MoveData(pBlock)))
        return false;
    if (!m_arrLCIDs.Move(pBlock))
        return false;
    if (!bStoring) {
        // Every string takes at least its field lead.
        if (!CountFits(pBlock, static_cast<std::uint64_t>(m_arrLCIDs.GetSize()), VALUE_LEAD_SIZE))
            return false;
        m_arrStrings.assign(static_cast<size_t>(m_arrLCIDs.GetSize()), QString());
    }
    for (QString& str : m_arrStrings) {
        if (!b.MoveString(str))
            return false;
    }
    if (GetStoredVersion() > 1) {
        if (!b.MoveInt(m_iNoExport))
            return false;
    } else if (!bStoring) {
        m_iNoExport = 0;
    }
    return m_memo.Move(pBlock);
}

void CAutoItems::Process(DWORD dwLCID)
{
    // A newly added language gets an empty string, so the list stays as long as the LCID list.
    if (AddLanguage(m_arrLCIDs, dwLCID))
        m_arrStrings.emplace_back();
}

QString CAutoItems::Changes(const CElementItems* pBefore) const
{
    const auto* p = dynamic_cast<const CAutoItems*>(pBefore);
    if (p == nullptr)
        return QString();
    CChangeList list;
    list.Add(m_strVarName != p->m_strVarName, "Variable name");
    list.Add(m_iAutoKind != p->m_iAutoKind, "Calculation type");
    list.Add(m_strLabel != p->m_strLabel, "Variable label");
    list.Add(m_lMissing != p->m_lMissing, "Coding");
    list.Add(m_strCalc != p->m_strCalc, "Numeric calculation");
    list.Add(m_iNoExport != p->m_iNoExport, "Option(s)");
    const bool bTexts = !list.AddLanguages(m_arrLCIDs, p->m_arrLCIDs);
    list.Add(
        bTexts && TextsDiffer(m_arrLCIDs, m_arrStrings, p->m_arrLCIDs, p->m_arrStrings, false), "String");
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    return list.Text();
}

namespace {

// Value-type bits of a built variable besides the numeric ones of VekVar.h.
constexpr int kVarTypeText = 0x10;
constexpr int kVarTypeNoExport = 0x40;
// Flag-word bit of a variable that an automatic element sets.
constexpr DWORD kVarFlagAutomatic = 0x80000000;
// Full range of a date kind.
constexpr LONG kDateLow = static_cast<LONG>(0x80000000);
constexpr LONG kDateHigh = 0x7FFFFFF8;

} // namespace

// Fills the variable from this element alone: a fixed first text, the label as the second text and
// the kind, with codes and labels cleared. The type, flag family and range come from the kind.
void CAutoItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    (void)pOpts;
    (void)pTrans;
    (void)nCharSet;
    pVar->m_strText11 = QStringLiteral("Calculated Variable");
    pVar->m_strText21 = m_strLabel;
    pVar->m_nAutoKind = static_cast<UINT>(m_iAutoKind);
    pVar->m_Codes.clear();
    pVar->m_Labels.clear();
    int iType = 0;
    DWORD dwFamily = VARFLAG_NUMERIC;
    LONG lMin = 0;
    LONG lMax = 0;
    // The value type each kind stores, as validation types its dictionary entry.
    switch (m_iAutoKind) {
    case 0: // today's date
    case 10:
        iType = m_iAutoKind == 0 ? VARTYPE_DATE : VARTYPE_DATE | VARTYPE_NUMERIC;
        lMin = kDateLow;
        lMax = kDateHigh;
        break;
    case 1: // current time
        iType = VARTYPE_TIME;
        break;
    case 11:
        iType = VARTYPE_TIME | VARTYPE_NUMERIC;
        break;
    case 2: // elapsed time
    case 7: // numeric calculation
        iType = VARTYPE_NUMERIC;
        break;
    default: // language, mode, file name, strings, product version
        iType = kVarTypeText;
        dwFamily = VARFLAG_TEXT;
        break;
    }
    // Example: kind 11 with no-export set gives VARTYPE_AUTOMATIC | VARTYPE_TIME | VARTYPE_NUMERIC
    // | 0x40. With no-export 0, the 0x40 bit is left out.
    pVar->m_iType = VARTYPE_AUTOMATIC | iType | (m_iNoExport != 0 ? kVarTypeNoExport : 0);
    // Flag bits other than the two family bits are kept. Exactly one family bit is set, plus the
    // automatic bit.
    pVar->m_dwFlags = (pVar->m_dwFlags & ~(VARFLAG_NUMERIC | VARFLAG_TEXT)) | dwFamily | kVarFlagAutomatic;
    pVar->m_lMin = lMin;
    pVar->m_lMax = lMax;
}

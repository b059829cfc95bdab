// CVersionsList, CVarSubsets and CConvMap: the versions dialog's and details sheet's rules.
#include "warehouse/Versions.h"

#include "common/BlockArray.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "warehouse/Reconcile.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"

#include <algorithm>

// ---- the versions list ----

CVersionsList::CVersionsList(CWhDoc* pDoc)
    : m_pDoc(pDoc)
{
    if (!pDoc)
        return;
    // Only versions with a nonzero block offset and a dictionary get a row. Row indexes therefore
    // drift from version numbers once one is skipped, and Row::nVersion keeps the link back.
    for (UINT v = 0; v < pDoc->GetVersCount(); ++v) {
        const CBlockEntry* pEntry = pDoc->GetVersEntry(v);
        const CVekVersDict* pDict = pDoc->GetVersion(v);
        if (!pEntry || pEntry->m_dwOffset == 0 || !pDict)
            continue;
        Row row;
        row.nVersion = v;
        row.strName = pDoc->GetVersionName(v);
        row.strShown = row.strName;
        row.strDated = pDict->GetVersDate();
        row.strAdmin = pDict->GetVersLangAbbrev() + QLatin1Char(' ') + pDict->GetVersMode();
        // The standard's row index is the size before push_back. m_nStdRow stays -1 when the
        // warehouse's standard has no row.
        if (static_cast<int>(v) == pDoc->GetStandard())
            m_nStdRow = static_cast<int>(m_rows.size());
        m_rows.push_back(row);
    }
}

void CVersionsList::SetName(int nRow, const QString& strName)
{
    // Out-of-range rows are ignored, and the name is stored trimmed, so DuplicateNameRow and Apply
    // compare trimmed names.
    if (nRow >= 0 && static_cast<size_t>(nRow) < m_rows.size())
        m_rows[static_cast<size_t>(nRow)].strName = strName.trimmed();
}

int CVersionsList::Picture(int nRow) const
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_rows.size())
        return VPIC_NOT_RECONCILED;
    const Row& row = m_rows[static_cast<size_t>(nRow)];
    // A deletion mark wins over every other picture. The standard row cannot carry one, because
    // ToggleDelete refuses it and SetStandard refuses a marked row.
    if (row.bDelete)
        return VPIC_DELETED;
    if (nRow == m_nStdRow)
        return VPIC_STANDARD;
    const CVekVersDict* pDict = m_pDoc->GetVersion(row.nVersion);
    // Reconciliation is judged against the standard marked in this dialog, not the warehouse's.
    // Choosing another standard shows earlier reconciled rows as not reconciled unless their
    // m_iStdVersion names the new one.
    const int iStd = m_nStdRow >= 0 ? static_cast<int>(m_rows[static_cast<size_t>(m_nStdRow)].nVersion) : -1;
    return pDict && iStd >= 0 && pDict->m_iStdVersion == iStd ? VPIC_RECONCILED : VPIC_NOT_RECONCILED;
}

QString CVersionsList::SetStandard(int nRow)
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_rows.size())
        return QString();
    // A row marked for deletion cannot become the standard until its mark is toggled off.
    if (m_rows[static_cast<size_t>(nRow)].bDelete)
        return QString::fromLatin1(MSG_VERSION_DELETED);
    m_nStdRow = nRow;
    return QString();
}

QString CVersionsList::ToggleDelete(int nRow)
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_rows.size())
        return QString();
    Row& row = m_rows[static_cast<size_t>(nRow)];
    if (nRow == m_nStdRow)
        return QString::fromLatin1(MSG_STANDARD_NOT_DELETED);
    // The interview count is checked only when marking, so removing a mark always succeeds.
    if (!row.bDelete && m_pDoc->GetCount(row.nVersion) > 0)
        return QString::fromLatin1(MSG_VERSION_HAS_INTS);
    row.bDelete = !row.bDelete;
    return QString();
}

bool CVersionsList::CanChange(int nRow) const
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_rows.size())
        return false;
    // A standard chosen here is not the warehouse's yet: its details would describe the old state.
    return !(nRow == m_nStdRow
        && static_cast<int>(m_rows[static_cast<size_t>(nRow)].nVersion) != m_pDoc->GetStandard());
}

bool CVersionsList::CanUndoReconcile(int nRow) const
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_rows.size() || nRow == m_nStdRow)
        return false;
    // Only state 2 from GetVersionState allows the undo.
    return m_pDoc->GetVersionState(m_rows[static_cast<size_t>(nRow)].nVersion) == 2;
}

int CVersionsList::DuplicateNameRow() const
{
    // Each row is compared with every earlier one, exactly and case-sensitively, including rows
    // marked for deletion. The later of two equal names is returned: names A, B, A give row 2.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (m_rows[i].strName == m_rows[j].strName)
                return static_cast<int>(i);
        }
    }
    return -1;
}

bool CVersionsList::Apply(int& nBadRow)
{
    nBadRow = DuplicateNameRow();
    if (nBadRow >= 0)
        return false;
    bool ok = true;
    for (const Row& row : m_rows) {
        if (row.bDelete)
            ok = m_pDoc->DeleteVersion(row.nVersion) && ok;
    }
    // The standard is written only when the row marked here names a different version from the
    // warehouse's current one.
    if (m_nStdRow >= 0
        && static_cast<int>(m_rows[static_cast<size_t>(m_nStdRow)].nVersion) != m_pDoc->GetStandard())
        m_pDoc->SetStandard(static_cast<int>(m_rows[static_cast<size_t>(m_nStdRow)].nVersion));
    // Only a name edited here is written: a version whose key came to hand while the
    // list was open has its own name back, not the stand-in the list opened with.
    for (const Row& row : m_rows) {
        if (!row.bDelete && row.strName != row.strShown && row.strName != m_pDoc->GetVersionName(row.nVersion))
            ok = m_pDoc->SetVersionName(row.nVersion, row.strName) && ok;
    }
    return ok;
}

// ---- export subsets ----

CVarSubsets::CVarSubsets(CVekVersDict* pDict, int* piChosen)
    : m_pDict(pDict)
    , m_piChosen(piChosen)
{
    Reset(WH_SUBSET_DESIGNER);
}

int CVarSubsets::State(int nVar) const
{
    const CVekVar* pVar = m_pDict && nVar >= 0 ? m_pDict->GetVarInfo(static_cast<UINT>(nVar)) : nullptr;
    if (pVar && pVar->IsID())
        return 2;
    return m_working.Exclude(nVar) ? 1 : 0;
}

void CVarSubsets::SetExcluded(const std::vector<int>& vars, bool bExclude)
{
    // Identifier variables are skipped, so they stay included whatever is asked.
    for (int n : vars) {
        if (State(n) != 2)
            m_working.SetStatus(bExclude, n);
    }
}

void CVarSubsets::Reset(int nSubset)
{
    // A negative index such as WH_SUBSET_DESIGNER, or one GetExList does not resolve, falls
    // through to building the designer's subset. Only when that build fails, or without a
    // dictionary, is the working list initialized directly.
    const CExclusionList* pList = m_pDict && nSubset >= 0 ? m_pDict->GetExList(nSubset) : nullptr;
    if (pList)
        m_working.CopyFrom(*pList);
    else if (!m_pDict || !CWhExport::BuildSubset(m_pDict, WH_SUBSET_DESIGNER, m_working))
        m_working.Initialize(m_pDict); // the designer's settings, as an export takes them
}

std::vector<std::pair<QString, QString>> CVarSubsets::Subsets() const
{
    std::vector<std::pair<QString, QString>> out;
    // The dictionary is tested on every pass, so without one the result is empty.
    for (int i = 0; m_pDict && i < m_pDict->GetNumExLists(); ++i) {
        const CExclusionList* pList = m_pDict->GetExList(i);
        out.emplace_back(pList->GetName(), pList->GetLabel());
    }
    return out;
}

int CVarSubsets::FindSubset(const QString& strName) const
{
    for (int i = 0; m_pDict && i < m_pDict->GetNumExLists(); ++i) {
        // Only the query is trimmed here; stored names are already trimmed by Save.
        if (m_pDict->GetExList(i)->GetName().compare(strName.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString CVarSubsets::CheckName(const QString& strName)
{
    const QString name = strName.trimmed();
    // Checks run in order and the first failure is returned: "  9x" trims to "9x" and gets
    // MSG_NAME_LETTER. Uniqueness is not checked here; FindSubset answers that.
    if (name.isEmpty())
        return QString::fromLatin1(MSG_FIELD_REQUIRED);
    if (!name.front().isLetter())
        return QString::fromLatin1(MSG_NAME_LETTER);
    return QString();
}

void CVarSubsets::Save(const QString& strName, const QString& strLabel)
{
    if (!m_pDict)
        return;
    CExclusionList list;
    list.CopyFrom(m_working);
    list.SetName(strName.trimmed());
    list.SetLabel(strLabel.trimmed());
    list.SetVersion(m_pDict->GetVersIndex());
    // The match is case-insensitive, so saving "ages" replaces "AGES". The old list is deleted
    // before the new one is added, so the new one lands last.
    const int nOld = FindSubset(strName);
    if (nOld >= 0)
        m_pDict->DeleteExList(nOld);
    m_pDict->AddExList(&list);
    m_bChanged = true;
    // The replaced subset goes to the end of the list under its name.
    if (nOld >= 0 && m_piChosen && *m_piChosen >= 0) {
        // For example, with subsets 0..3, replacing 1: a chosen 1 becomes 3, the new last index,
        // while a chosen 3 becomes 2.
        if (*m_piChosen == nOld)
            *m_piChosen = m_pDict->GetNumExLists() - 1;
        else if (*m_piChosen > nOld)
            --*m_piChosen;
    }
}

void CVarSubsets::Delete(int nSubset)
{
    if (!m_pDict || nSubset < 0 || nSubset >= m_pDict->GetNumExLists())
        return;
    m_pDict->DeleteExList(nSubset);
    m_bChanged = true;
    if (m_piChosen && *m_piChosen >= 0) {
        // Deleting the chosen subset falls back to the designer's settings; later indexes shift
        // down by one.
        if (*m_piChosen == nSubset)
            *m_piChosen = WH_SUBSET_DESIGNER;
        else if (*m_piChosen > nSubset)
            --*m_piChosen;
    }
}

// ---- the conversion page ----

CConvMap::CConvMap(CVekVersDict* pVer, CVekVersDict* pStd)
    : m_pVer(pVer)
    , m_pStd(pStd)
{
    // Counts are sized by the standard's variable count, and targets outside that range are left
    // uncounted.
    m_counts.assign(pStd ? pStd->GetVarCount() : 0, 0);
    for (UINT i = 0; pVer && i < pVer->GetVarCount(); ++i) {
        const CVekVar* pVar = pVer->GetVarInfo(i);
        const int iTarget = pVar ? GetTarget(*pVar) : -1;
        if (iTarget >= 0 && static_cast<size_t>(iTarget) < m_counts.size())
            ++m_counts[static_cast<size_t>(iTarget)];
    }
}

int CConvMap::Count(int nStdVar) const
{
    return nStdVar >= 0 && static_cast<size_t>(nStdVar) < m_counts.size()
        ? m_counts[static_cast<size_t>(nStdVar)]
        : 0;
}

void CConvMap::SetMapping(int nVar, int iTarget, int iState)
{
    const CVekVar* pVar = m_pVer && nVar >= 0 ? m_pVer->GetVarInfo(static_cast<UINT>(nVar)) : nullptr;
    if (!pVar)
        return;
    const int iOld = GetTarget(*pVar);
    // An unchanged mapping returns early, so m_bChanged stays false.
    if (iOld == iTarget && GetMatchState(*pVar) == iState)
        return;
    if (iOld >= 0 && static_cast<size_t>(iOld) < m_counts.size())
        --m_counts[static_cast<size_t>(iOld)];
    if (iTarget >= 0) {
        // A target beyond the counts, such as one just added by NewTarget, grows the vector.
        if (static_cast<size_t>(iTarget) >= m_counts.size())
            m_counts.resize(static_cast<size_t>(iTarget) + 1, 0);
        ++m_counts[static_cast<size_t>(iTarget)];
    }
    // The variable is replaced by a modified copy passed to SetVar rather than edited in place.
    auto pCopy = std::make_unique<CVekVar>(*pVar);
    // Without a target the state is forced to MATCH_NONE, whatever iState says.
    SetMatch(*pCopy, iTarget, iTarget >= 0 ? iState : MATCH_NONE);
    m_pVer->SetVar(static_cast<UINT>(nVar), pCopy.release());
    m_bChanged = true;
}

int CConvMap::NewTarget(int nVar, QString& strError)
{
    const CVekVar* pVar
        = m_pVer && m_pStd && nVar >= 0 ? m_pVer->GetVarInfo(static_cast<UINT>(nVar)) : nullptr;
    if (!pVar)
        return -1;
    const int iNew = CReconciler::MakeVar(*m_pStd, *pVar, &strError);
    // The counts grow to the standard's new size, giving the new variable a count of 0. nVar is
    // not mapped to it here; a later SetMapping counts it.
    if (iNew >= 0)
        m_counts.resize(m_pStd->GetVarCount(), 0);
    return iNew;
}

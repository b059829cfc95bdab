// CLocalWhDoc: the local warehouse's kind, interview look-up, title and reconciliation calls.
#include "warehouse/LocalWhDoc.h"

#include "common/BlockArray.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"

#include <QFileInfo>

namespace {

// Shared by every local warehouse; while it is null, Reconciled, Standardize, Convert and
// DeReconcile all return false without doing anything.
IWhReconciliation* g_pReconciliation = nullptr;

} // namespace

// Returns the service it replaces so a caller can put it back later; passing null removes the
// current service.
IWhReconciliation* CLocalWhDoc::SetReconciliation(IWhReconciliation* pRecon)
{
    IWhReconciliation* pPrevious = g_pReconciliation;
    g_pReconciliation = pRecon;
    return pPrevious;
}

CLocalWhDoc::CLocalWhDoc()
{
    m_dwExpectedKind = DATAKIND_LOCAL_WAREHOUSE;
    m_bIsWarehouse = true;
    SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
}

CLocalWhDoc::~CLocalWhDoc() = default;

int CLocalWhDoc::FindInterview(const CVekIntData* pData)
{
    if (!pData)
        return -1;
    // Scans the entries in order and returns the first live match, so the cost grows with the
    // warehouse's interview count.
    for (UINT n = 0; n < GetIntCount(); ++n) {
        const CBlockEntry* pEntry = GetIntEntry(n);
        // The directory's status is the one kept current by deletions; a deleted
        // interview is no match even though its record still reads.
        if (!pEntry || (pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0)
            continue;
        // Reads each remaining interview's record before comparing it with pData.
        const CVekIntData* pHeld = GetInterview(n);
        if (pHeld && pHeld->SameInt(pData))
            return static_cast<int>(n);
    }
    return -1;
}

bool CLocalWhDoc::Reconciled(UINT nVersion)
{
    return g_pReconciliation && g_pReconciliation->Reconciled(this, nVersion);
}

bool CLocalWhDoc::Standardize(UINT nVersion)
{
    return g_pReconciliation && g_pReconciliation->Standardize(this, nVersion);
}

bool CLocalWhDoc::Convert(UINT nEntry)
{
    return g_pReconciliation && g_pReconciliation->Convert(this, nEntry);
}

bool CLocalWhDoc::DeReconcile(UINT nVersion)
{
    return g_pReconciliation && g_pReconciliation->DeReconcile(this, nVersion);
}

// Takes only the name after the last dot as the extension: "site.hob" gives "site" and "name."
// gives "name", but "data.backup" (six characters after the dot) and a name with no dot come back
// whole.
QString CLocalWhDoc::GetFileTitle() const
{
    const QString strName = QFileInfo(GetPathName()).fileName();
    const qsizetype nDot = strName.lastIndexOf(QLatin1Char('.'));
    if (nDot >= 0 && strName.size() - nDot - 1 <= 3)
        return strName.left(nDot);
    return strName;
}

bool CLocalWhDoc::CanExport() const
{
    // A negative standard index means no standard version, and an index that is set but holds no
    // loaded dictionary also disables Export.
    return GetStandard() >= 0 && GetVersion(static_cast<UINT>(GetStandard())) != nullptr;
}

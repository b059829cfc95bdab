// The values one answer may change, kept and put back.
#include "common/VekValueSnapshot.h"

#include "common/VekIntData.h"
#include "common/VekVar.h"

CVekValueSnapshot::CVekValueSnapshot(CVekVar* pVar)
    : m_pData(pVar->GetValues())
    , m_nOwn(pVar->GetIndex())
{
    // Without a values record the snapshot stays empty, and Restore does nothing.
    if (!m_pData)
        return;
    // This records the variable, its parts, its combo and the combo's parts; Add skips duplicates
    // and indices beyond the record.
    Add(pVar->GetIndex());
    for (UINT n : pVar->m_Parts)
        Add(n);
    if (CVekVar* pCombo = pVar->GetCombo()) {
        Add(pCombo->GetIndex());
        for (UINT n : pCombo->m_Parts)
            Add(n);
    }
    m_strSite = m_pData->m_strSiteID;
    m_strSubject = m_pData->m_strSubjectID;
    m_strQual = m_pData->m_strQualIDs;
    m_bModified = m_pData->IsModified();
}

CVekValue CVekValueSnapshot::Own() const
{
    for (const Slot& slot : m_slots) {
        if (slot.nIndex == m_nOwn)
            return slot.value;
    }
    // The own slot is missing when its index was outside the record.
    return CVekValue();
}

void CVekValueSnapshot::ClearOwn()
{
    if (m_pData && m_nOwn < m_pData->GetSize())
        m_pData->NewVarData(m_nOwn);
}

void CVekValueSnapshot::Restore()
{
    if (!m_pData)
        return;
    for (const Slot& slot : m_slots) {
        // A slot that held a value is written back only when it differs. A slot that was empty is
        // removed only when it is now loaded with offset 0.
        if (slot.bHad) {
            CVekValue* pValue = m_pData->GetVarData(slot.nIndex);
            if (!pValue)
                pValue = m_pData->NewVarData(slot.nIndex);
            if (pValue && *pValue != slot.value) {
                *pValue = slot.value;
                m_pData->ReplaceAt(slot.nIndex, pValue, false);
            }
        } else if (m_pData->GetLoaded(slot.nIndex) && m_pData->GetOffset(slot.nIndex) == 0) {
            m_pData->ReplaceAt(slot.nIndex, nullptr, true);
        }
    }
    m_pData->m_strSiteID = m_strSite;
    m_pData->m_strSubjectID = m_strSubject;
    m_pData->m_strQualIDs = m_strQual;
    m_pData->SetModified(m_bModified);
}

void CVekValueSnapshot::Add(UINT nIndex)
{
    // The constructor calls this only after checking m_pData.
    if (nIndex >= m_pData->GetSize())
        return;
    for (const Slot& slot : m_slots) {
        if (slot.nIndex == nIndex)
            return;
    }
    const CVekValue* pValue = m_pData->GetVarData(nIndex);
    m_slots.push_back({ nIndex, pValue != nullptr, pValue ? *pValue : CVekValue() });
}

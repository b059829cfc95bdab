// CCardItems: reading and writing a response card and copying its response set into an element.
#include "designer/model/CardItems.h"

#include "common/Block.h"

CCardItems::CCardItems()
{
    // The version is set first, so a new record is written as CURRENT_VERSION.
    SetVersion(CURRENT_VERSION);
    InitData();
}

void CCardItems::InitData()
{
    m_strName.clear();
    m_strDescription.clear();
    m_iKind = CARD_PICKONE;
    m_iPhysical = 0;
    m_arrLCIDs.Empty();
    m_arrCodes.clear();
    m_arrChecks.clear();
}

bool CCardItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    // A record of stored version 0 takes the defaults and reads nothing from the block.
    if (!bStoring && GetStoredVersion() == 0) {
        InitData();
        return true;
    }
    // When storing, the count comes from the list the kind uses; when reading, MoveUint overwrites
    // it with the stored count.
    UINT nCount = static_cast<UINT>(HoldsCheckItems() ? m_arrChecks.size() : m_arrCodes.size());
    if (!(b.MoveString(m_strName) && b.MoveString(m_strDescription) && b.MoveInt(m_iKind)
            && b.MoveInt(m_iPhysical) && b.MoveUint(nCount) && m_arrLCIDs.Move(pBlock)))
        return false;
    const int nLanguages = m_arrLCIDs.GetSize();
    bool bOk = true;
    if (bStoring) {
        if (HoldsCheckItems()) {
            for (CCheckItem& item : m_arrChecks)
                bOk = bOk && item.Move(pBlock, nLanguages);
        } else {
            for (CCodeItem& item : m_arrCodes)
                bOk = bOk && item.Move(pBlock, nLanguages);
        }
        return bOk;
    }
    // Every item begins with its code field.
    if (!CountFits(pBlock, nCount, VALUE_LEAD_SIZE + 4))
        return false;
    std::vector<CCodeItem> codes;
    std::vector<CCheckItem> checks;
    // Items are read into local lists and the members are replaced only once every item has read.
    // Both lists are assigned, so the list of the other item class ends empty.
    for (UINT i = 0; i < nCount && bOk; ++i) {
        if (HoldsCheckItems()) {
            checks.emplace_back();
            bOk = checks.back().Move(pBlock, nLanguages);
        } else {
            codes.emplace_back();
            bOk = codes.back().Move(pBlock, nLanguages);
        }
    }
    if (!bOk)
        return false;
    m_arrCodes = std::move(codes);
    m_arrChecks = std::move(checks);
    return true;
}

void CCardItems::Process(DWORD dwLCID)
{
    // A true return from Select leaves the items at their sizes; otherwise every item is resized
    // to the new language count.
    if (m_arrLCIDs.Select(dwLCID))
        return;
    for (CCodeItem& item : m_arrCodes)
        item.SetLanguageCount(m_arrLCIDs.GetSize());
    for (CCheckItem& item : m_arrChecks)
        item.SetLanguageCount(m_arrLCIDs.GetSize());
}

int CCardItems::CopySetTo(std::vector<CCodeItem>* pDest) const
{
    // A null destination, or a card whose items are check items, copies nothing and returns 0.
    if (pDest == nullptr || HoldsCheckItems())
        return 0;
    *pDest = m_arrCodes;
    return static_cast<int>(pDest->size());
}

int CCardItems::CopySetTo(std::vector<CCheckItem>* pDest) const
{
    if (pDest == nullptr || !HoldsCheckItems())
        return 0;
    *pDest = m_arrChecks;
    return static_cast<int>(pDest->size());
}

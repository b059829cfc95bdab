// CElementSkipSource: table labels and row counts, skip and edit-check IDs, read through the element records.
#include "designer/model/ElementSkipSource.h"

#include "common/Block.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/TableItems.h"

namespace {

// Reads the record from the start of the block, lead word first, with the
// defaults a new element of its kind would take.
bool ReadRecord(CElementItems& items, CBlock* pData, CBlockItems* pDefaults)
{
    items.SetDefaults(pDefaults);
    items.Initialize();
    pData->SetPosition(0);
    return items.ParseData(pData, false);
}

} // namespace

bool CElementSkipSource::ReadTable(CBlock* pData, UINT& nTableRows, QString& strLabels)
{
    CTableItems table;
    if (!ReadRecord(table, pData, m_pDefaults))
        return false;
    nTableRows = static_cast<UINT>(table.m_arrItems.size());
    strLabels.clear();
    for (const CTableItem& item : table.m_arrItems)
        strLabels.append(item.m_chSuffix);
    return true;
}

bool CElementSkipSource::ReadSkip(CBlock* pData, CBlockItems* pDefaults, QString& strId, bool& bPerRowName)
{
    CSkipItems skip;
    if (!ReadRecord(skip, pData, pDefaults))
        return false;
    strId = skip.m_strItemID;
    bPerRowName = skip.m_iPerRowName != 0;
    return true;
}

bool CElementSkipSource::ReadEdit(CBlock* pData, QString& strId)
{
    CEditItems edit;
    if (!ReadRecord(edit, pData, m_pDefaults))
        return false;
    strId = edit.m_strItemID;
    return true;
}

// CVekDoc: the element records of the rows, read, defaulted and stored through the document.
#include "designer/model/VekDoc.h"

#include "common/Block.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/ElementRecords.h"
#include "designer/model/ElementSkipSource.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"

#include <cstring>

namespace {

std::unique_ptr<CElementItems> MakeRecord(UINT nKind)
{
    // Every element kind's record is an element record.
    return std::unique_ptr<CElementItems>(static_cast<CElementItems*>(MakeElementRecord(nKind).release()));
}

bool SameBytes(const CBlock& a, const CBlock& b)
{
    return a.GetDataLength() == b.GetDataLength()
        && std::memcmp(a.GetBuffer(), b.GetBuffer(), a.GetDataLength()) == 0;
}

} // namespace

CSkipNameSource* CVekDoc::SkipSource()
{
    if (m_pSkipSource)
        return m_pSkipSource;
    if (!m_pOwnSkipSource)
        m_pOwnSkipSource = std::make_unique<CElementSkipSource>(&m_options);
    return m_pOwnSkipSource.get();
}

bool CVekDoc::IsNewElement(UINT nRow) const
{
    return m_nLastTransType == TRANS_PLACEHOLDER && m_nPlaceholderRow == nRow;
}

std::unique_ptr<CElementItems> CVekDoc::NewElementItems(UINT nKind, bool bInTable)
{
    std::unique_ptr<CElementItems> pItems = MakeRecord(nKind);
    if (!pItems)
        return nullptr;
    pItems->SetDefaults(&m_options);
    pItems->SetInTable(bInTable);
    // A question answered from a response card finds it among this document's cards.
    if (auto* pData = dynamic_cast<CDataItems*>(pItems.get()))
        pData->SetCardSource(this);
    pItems->Initialize();
    return pItems;
}

std::unique_ptr<CBlockItems> CVekDoc::MakeRowItems(UINT nKind, UINT nRow)
{
    return NewElementItems(nKind, IsInTable(static_cast<int>(nRow)));
}

std::unique_ptr<CElementItems> CVekDoc::ReadElement(UINT nRow, bool bReportError)
{
    if (nRow + 1 >= m_nRowCount)
        return nullptr;
    std::unique_ptr<CElementItems> pItems
        = NewElementItems(Rows().GetType(nRow), IsInTable(static_cast<int>(nRow)));
    if (!pItems)
        return nullptr;
    // A new element's row holds a placeholder until its record is first stored.
    if (!IsNewElement(nRow)) {
        CBlock data(GROW_RECORD);
        if (!ReadRowData(nRow, &data))
            return nullptr;
        data.SetPosition(0);
        if (!pItems->ParseData(&data, bReportError))
            return nullptr;
    }
    pItems->Process(GetLCID());
    return pItems;
}

bool CVekDoc::WriteElement(CElementItems* pItems, bool* pbWritten)
{
    if (pbWritten)
        *pbWritten = false;
    const UINT nRow = m_nActiveRow;
    if (!pItems || nRow + 1 >= m_nRowCount || pItems->GetKind() != Rows().GetType(nRow))
        return false;
    const std::vector<DWORD>& added = pItems->AddedLanguages();
    CBlock packed(GROW_RECORD);
    packed.SetPosition(0);
    if (!pItems->PackData(&packed))
        return false;
    CBlock stored(GROW_RECORD);
    if (!IsNewElement(nRow) && ReadRowData(nRow, &stored)) {
        if (!IsDataChanged(&packed))
            return true;
        // The stored record as this build reads and writes it, given the
        // languages the caller's reading added: equal, the caller changed
        // nothing, though an older version or a language a reader selected
        // makes the bytes differ.
        std::unique_ptr<CElementItems> pStored = NewElementItems(pItems->GetKind(), pItems->IsInTable());
        stored.SetPosition(0);
        if (pStored->ParseData(&stored, false)) {
            for (const DWORD dwLCID : added)
                pStored->Process(dwLCID);
            CBlock again(GROW_RECORD);
            again.SetPosition(0);
            if (pStored->PackData(&again) && SameBytes(again, packed))
                return true;
        }
    }
    if (!PutData(&packed))
        return false;
    if (pbWritten)
        *pbWritten = true;
    return true;
}

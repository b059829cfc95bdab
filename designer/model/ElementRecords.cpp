// Element records by kind.
#include "designer/model/ElementRecords.h"

#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"

// Returns a fresh, default-constructed record for each known kind, owned by the caller; an unknown
// kind falls to the default branch and yields null, so callers must check before use.
std::unique_ptr<CBlockItems> MakeElementRecord(UINT nKind)
{
    switch (nKind) {
    case ItemKindData:
        return std::make_unique<CDataItems>();
    case ItemKindInfo:
        return std::make_unique<CInfoItems>();
    case ItemKindSkip:
        return std::make_unique<CSkipItems>();
    case ItemKindEdit:
        return std::make_unique<CEditItems>();
    case ItemKindMarker:
        return std::make_unique<CMarkerItems>();
    case ItemKindSection:
        return std::make_unique<CSectItems>();
    case ItemKindFormat:
        return std::make_unique<CFormatItems>();
    case ItemKindTable:
        return std::make_unique<CTableItems>();
    case ItemKindAuto:
        return std::make_unique<CAutoItems>();
    case ItemKindComment:
        return std::make_unique<CCommItems>();
    case ItemKindReport:
        return std::make_unique<CReportItems>();
    default:
        return nullptr;
    }
}

// The dynamic_cast picks the case: a record of any other kind, or a null pointer (which
// dynamic_cast maps to null), returns false and leaves response as it was.
bool GetDataResponse(const CBlockItems* pItems, DataResponse& response)
{
    const auto* pData = dynamic_cast<const CDataItems*>(pItems);
    if (!pData)
        return false;
    response.iRespType = pData->m_iRespType;
    response.strCard = pData->m_strCard;
    response.iCardKind = pData->m_iCardKind;
    return true;
}

// Only the response type, card and card kind are copied in; every other field of the data record
// keeps its value.
bool SetDataResponse(CBlockItems* pItems, const DataResponse& response)
{
    auto* pData = dynamic_cast<CDataItems*>(pItems);
    if (!pData)
        return false;
    pData->m_iRespType = response.iRespType;
    pData->m_strCard = response.strCard;
    pData->m_iCardKind = response.iCardKind;
    return true;
}

// Only data records carry a title here; any other kind, or null, gives an empty string.
QString ElementRecordTitle(const CBlockItems* pItems)
{
    if (const auto* pData = dynamic_cast<const CDataItems*>(pItems))
        return pData->GetTitle();
    return QString();
}

// The element record of each element kind, made and read without the record headers: views and the card
// clipboard reach the records through here.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <memory>

class CBlockItems;

// The record class of an element kind (1 data ... 11 report); null for any other kind.
std::unique_ptr<CBlockItems> MakeElementRecord(UINT nKind);

// What a data element answers with: its response type and, for a card, the card.
struct DataResponse
{
    int iRespType = 0;
    QString strCard;
    int iCardKind = 0;
};
// False when pItems is not a data element's record.
bool GetDataResponse(const CBlockItems* pItems, DataResponse& response);
bool SetDataResponse(CBlockItems* pItems, const DataResponse& response);
// The title a stored element shows in the list; empty when the record gives none.
QString ElementRecordTitle(const CBlockItems* pItems);

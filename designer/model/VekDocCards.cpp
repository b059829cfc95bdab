// The document's card operations beyond the store itself: reading a card's record, renaming a card in
// the data elements, adding a copy under a free name, and the record of the table around the active row.
#include "designer/model/DataItems.h"
#include "designer/model/ElementRecords.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

namespace {

constexpr char kUpdating[] = "Updating";
constexpr char kUpdatingMessage[] = "Updating data elements that reference current response card";
constexpr char kCannotRead[] = "The specifications for Element %1!d! cannot be read.";
constexpr char kUpdated[] = "%1!u! elements were updated";
constexpr char kCopySuffix[] = " Copy";

} // namespace

std::unique_ptr<CCardItems> CVekDoc::GetCard(const QString& strCard)
{
    const auto it = m_cardMap.find(strCard);
    if (it == m_cardMap.end())
        return nullptr;
    auto pItems = std::make_unique<CCardItems>();
    if (ReadAuxRecord(it->second->GetIndex(), pItems.get()) == 1)
        return pItems;
    // A card whose record is gone or does not parse leaves the map, quietly:
    // the elements that use it then fall back to a type of their own when
    // they are read, instead of meeting the same failure at every read.
    const QString strName = strCard; // the caller may have passed the map's own key
    DeleteCard(strName);
    return nullptr;
}

bool CVekDoc::ChangeCardName(const QString& strOld, const QString& strNew)
{
    const UINT nRows = GetRowCount();
    InitProgress(QString::fromLatin1(kUpdating), QString::fromLatin1(kUpdatingMessage),
        nRows > 0 ? 2 * (nRows - 1) : 0);
    bool bOK = true;
    UINT nUpdated = 0;
    for (UINT nRow = 0; nRow + 1 < nRows; ++nRow) {
        if (GetType(nRow) != ITEM_DATA)
            continue;
        if (!StepProgress()) {
            DoneProgress();
            return false;
        }
        std::unique_ptr<CElementItems> pItems = NewElementItems(ITEM_DATA, IsInTable(static_cast<int>(nRow)));
        auto* pData = dynamic_cast<CDataItems*>(pItems.get());
        // The old name is gone from the map already: a look-up would fall back.
        pData->SetFindCardOnRead(false);
        CBlock data(GROW_RECORD);
        bool bRead = IsNewElement(nRow);
        if (!bRead && GetData(nRow, &data)) {
            data.SetPosition(0);
            bRead = pData->ParseData(&data, false);
        }
        if (!bRead) {
            DoneProgress();
            platform::prompt().Show(
                platform::FormatMessage(QString::fromLatin1(kCannotRead), { static_cast<int>(nRow + 1) }),
                platform::Icon::Stop);
            return false;
        }
        if (pData->m_iRespType != RT_CARD || pData->m_strCard != strOld)
            continue;
        pData->m_strCard = strNew;
        if (!ChangeSelectionToRow(nRow, false, false) || !WriteElement(pData)) {
            bOK = false;
            break;
        }
        ++nUpdated;
    }
    DoneProgress();
    platform::prompt().Show(
        platform::FormatMessage(QString::fromLatin1(kUpdated), { nUpdated }), platform::Icon::None);
    UpdateAllViews(nullptr);
    return bOK;
}

bool CVekDoc::PutCard(CCardItems* pCard, bool bRename)
{
    if (!pCard)
        return false;
    while (CardExists(pCard->m_strName)) {
        if (!bRename)
            return false;
        pCard->m_strName += QString::fromLatin1(kCopySuffix);
    }
    // A copy is a card of its own: it takes a new index.
    pCard->SetKind(0);
    return AddCard(pCard->m_strName, pCard->m_strDescription, pCard);
}

std::unique_ptr<CTableItems> CVekDoc::ReadActiveTable()
{
    const UINT nRow = GetActiveRowIndex();
    if (!IsInTable(static_cast<int>(nRow)))
        return nullptr;
    for (UINT n = nRow; n-- > 0;) {
        if (GetType(n) != ITEM_TABLE)
            continue;
        std::unique_ptr<CElementItems> pItems = ReadElement(n);
        auto* pTable = dynamic_cast<CTableItems*>(pItems.get());
        if (!pTable)
            return nullptr;
        pItems.release();
        return std::unique_ptr<CTableItems>(pTable);
    }
    return nullptr;
}

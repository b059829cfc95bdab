// The response cards on the clipboard: building, checking, collecting and pasting them.
#include "designer/model/CardClipboard.h"

#include "common/Block.h"
#include "designer/model/BlockDocClipboard.h"
#include "designer/model/CardItems.h"
#include "designer/model/ElementRecords.h"
#include "designer/model/VekDoc.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QMimeData>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Message texts for Warn, registered under the "vek" group and keyed by the IDS_CARDCLIP_ ids.
constexpr platform::StringEntry kStrings[] = {
    { IDS_CARDCLIP_READ_BLOCK, "Unable to read data block" },
    { IDS_CARDCLIP_PARSE, "An error occurred while reading the variable dictionary." },
    { IDS_CARDCLIP_EXISTS,
        "Unable to copy response card \"%s\" from source questionnaire because response card already "
        "exists." },
};

void Warn(UINT nId, const QList<platform::FormatArg>& args = {})
{
    // The text is looked up through CardClipboardString, so the first warning also registers the
    // table.
    platform::prompt().Show(platform::FormatMessage(CardClipboardString(nId), args), platform::Icon::Warning);
}

} // namespace

void RegisterCardClipboardStrings()
{
    // call_once registers the table a single time, even when lookups come from several threads;
    // every lookup calls this first.
    static std::once_flag once;
    std::call_once(once, [] { platform::Strings::Register(QStringLiteral("vek"), kStrings); });
}

QString CardClipboardString(UINT nId)
{
    RegisterCardClipboardStrings();
    return platform::Strings::Get(QStringLiteral("vek"), nId);
}

QByteArray CCardClipboard::Build(const std::vector<QByteArray>& cards)
{
    // The count field is zero-filled and then written little-endian; the cards follow back to back
    // with nothing between them. For example, cards of 20 and 30 bytes give 4 + 50 bytes.
    QByteArray out(COUNT_SIZE, '\0');
    platform::le::Put32(out.data(), 0, static_cast<DWORD>(cards.size()));
    for (const QByteArray& card : cards)
        out.append(card);
    return out;
}

bool CCardClipboard::Parse(const QByteArray& payload, std::vector<QByteArray>& cards)
{
    cards.clear();
    // A payload shorter than the count field fails, leaving cards empty.
    if (payload.size() < static_cast<qsizetype>(COUNT_SIZE))
        return false;
    const DWORD dwCount = platform::le::Get32(payload.constData(), 0);
    // Each card needs a lead and at least one byte.
    constexpr qsizetype kMinCard = BLOCK_LEAD_SIZE + 1;
    // Each card takes at least BLOCK_LEAD_SIZE + 1 bytes, so a larger count cannot fit; rejecting
    // it here keeps the reserve below from allocating for it. For example, a count of 1000 in a
    // 100-byte payload fails here.
    if (static_cast<std::uint64_t>(dwCount)
        > static_cast<std::uint64_t>((payload.size() - COUNT_SIZE) / kMinCard))
        return false;
    std::vector<QByteArray> parsed;
    parsed.reserve(dwCount);
    qsizetype at = COUNT_SIZE;
    // Each lead is checked for magic at offset 0, type at 2 and length at 4; the length must be
    // non-zero and fit in what is left after the lead.
    for (DWORD i = 0; i < dwCount; ++i) {
        const qsizetype left = payload.size() - at;
        if (left < static_cast<qsizetype>(BLOCK_LEAD_SIZE))
            return false;
        const char* p = payload.constData() + at;
        const DWORD dwLen = platform::le::Get32(p, 4);
        if (platform::le::Get16(p, 0) != BLOCK_LEAD_MAGIC || platform::le::Get16(p, 2) != BT_DATA_VALUES
            || dwLen == 0
            || static_cast<std::uint64_t>(dwLen) > static_cast<std::uint64_t>(left - BLOCK_LEAD_SIZE))
            return false;
        const qsizetype nBlock = static_cast<qsizetype>(BLOCK_LEAD_SIZE + dwLen);
        // The block is kept with its lead, in the form CardBlock writes it.
        parsed.push_back(payload.mid(at, nBlock));
        at += nBlock;
    }
    // Only zero bytes may follow the last block; any other byte rejects the whole payload.
    for (qsizetype i = at; i < payload.size(); ++i) {
        if (payload.at(i) != 0)
            return false;
    }
    cards = std::move(parsed);
    return true;
}

bool CCardClipboard::Collect(CVekDoc& doc, UINT nFirst, UINT nLast, std::vector<QByteArray>& cards)
{
    cards.clear();
    std::set<QString> seen;
    // The range is clipped to the document's rows; nLast below nFirst yields no rows and true.
    for (UINT nRow = nFirst; nRow <= nLast && nRow < doc.GetRowCount(); ++nRow) {
        if (doc.GetType(nRow) != ITEM_DATA)
            continue;
        CBlock block(GROW_RECORD);
        if (!doc.GetData(nRow, &block)) {
            Warn(IDS_CARDCLIP_READ_BLOCK);
            return false;
        }
        // GetData filled the block; it is switched to reading from its start before the items
        // parse it.
        block.SetStoring(false);
        block.SetPosition(0);
        // Made as the document makes it, so a question finds its card among the document's.
        std::unique_ptr<CBlockItems> pItems = doc.MakeRowItems(ITEM_DATA, nRow);
        DataResponse response;
        if (!pItems->ParseData(&block, false) || !GetDataResponse(pItems.get(), response)) {
            Warn(IDS_CARDCLIP_PARSE);
            return false;
        }
        // Non-card responses, card responses without a name, and cards already taken are skipped;
        // seen keeps each card once even when many rows use it.
        if (response.iRespType != RT_CARD || response.strCard.isEmpty()
            || !seen.insert(response.strCard).second)
            continue;
        std::unique_ptr<CCardItems> pCard = doc.GetCard(response.strCard);
        // A card the document cannot give, or one that does not pack, is skipped rather than
        // ending the collection.
        if (!pCard)
            continue;
        const QByteArray bytes = CardBlock(*pCard);
        if (bytes.isEmpty())
            continue;
        cards.push_back(bytes);
    }
    return true;
}

bool CCardClipboard::AddToClipboard(const std::vector<QByteArray>& cards)
{
    auto data = std::make_unique<QMimeData>();
    // Every format of the current content is carried into the new data; setData then sets the
    // cards format, replacing any cards payload the old content held.
    if (const QMimeData* pOld = BlockClipboard().GetMimeData()) {
        for (const QString& format : pOld->formats())
            data->setData(format, pOld->data(format));
    }
    data->setData(QString::fromLatin1(RESPONSE_CARDS_MIME), Build(cards));
    return BlockClipboard().SetMimeData(std::move(data));
}

bool CCardClipboard::Paste(CVekDoc& doc, const QMimeData* pData, QStringList* pstrAdded)
{
    const QString mime = QString::fromLatin1(RESPONSE_CARDS_MIME);
    // Without data or without the cards format there is nothing to paste, which counts as success.
    if (!pData || !pData->hasFormat(mime))
        return true;
    std::vector<QByteArray> blocks;
    if (!Parse(pData->data(mime), blocks))
        return false;
    // Every record must read before the first card is added: a payload from
    // anywhere must not leave half its cards behind.
    std::vector<std::unique_ptr<CCardItems>> records;
    for (const QByteArray& bytes : blocks) {
        CBlock block(GROW_RECORD);
        // PasteBlock is given the whole lead and record; 0 means it did not take the block, which
        // rejects the payload.
        if (block.PasteBlock(reinterpret_cast<const BYTE*>(bytes.constData()),
                static_cast<DWORD>(bytes.size()), BT_DATA_VALUES)
            == 0)
            return false;
        block.SetStoring(false);
        block.SetPosition(0);
        auto pCard = std::make_unique<CCardItems>();
        // A nameless card is rejected, because the name is what CardExists and AddCard go by.
        if (!pCard->ParseData(&block, false) || pCard->m_strName.isEmpty())
            return false;
        records.push_back(std::move(pCard));
    }
    bool ok = true;
    for (auto& pCard : records) {
        // An existing card is warned about and skipped without making the result false.
        if (doc.CardExists(pCard->m_strName)) {
            Warn(IDS_CARDCLIP_EXISTS, { pCard->m_strName });
            continue;
        }
        // A failed add makes the result false, but the remaining cards are still tried.
        if (!doc.AddCard(pCard->m_strName, pCard->m_strDescription, pCard.get())) {
            ok = false;
            continue;
        }
        if (pstrAdded)
            pstrAdded->append(pCard->m_strName);
    }
    return ok;
}

QByteArray CCardClipboard::CardBlock(CCardItems& card)
{
    CBlock out(GROW_RECORD);
    out.SetStoring(true);
    out.SetPosition(0);
    // An empty result tells callers that packing failed: Collect skips the card and CopyCard
    // returns false.
    if (!card.PackData(&out))
        return {};
    // The block as a file holds it: the lead gives the record's length, not the buffer's.
    const DWORD dwLen = out.GetDataLength();
    // The block is BLOCK_LEAD_SIZE + dwLen bytes, so a 100-byte record gives BLOCK_LEAD_SIZE + 100
    // bytes.
    QByteArray bytes(static_cast<qsizetype>(BLOCK_LEAD_SIZE + dwLen), '\0');
    platform::le::Put16(bytes.data(), 0, BLOCK_LEAD_MAGIC);
    platform::le::Put16(bytes.data(), 2, BT_DATA_VALUES);
    platform::le::Put32(bytes.data(), 4, dwLen);
    std::memcpy(bytes.data() + BLOCK_LEAD_SIZE, out.GetBuffer(), dwLen);
    return bytes;
}

std::unique_ptr<CCardItems> CCardClipboard::ReadCardBlock(const QByteArray& bytes)
{
    // At least one byte must follow the lead.
    if (bytes.size() <= static_cast<qsizetype>(BLOCK_LEAD_SIZE))
        return nullptr;
    const DWORD dwLen = platform::le::Get32(bytes.constData(), 4);
    if (platform::le::Get16(bytes.constData(), 0) != BLOCK_LEAD_MAGIC
        || platform::le::Get16(bytes.constData(), 2) != BT_DATA_VALUES || dwLen == 0
        || static_cast<std::uint64_t>(dwLen) > static_cast<std::uint64_t>(bytes.size() - BLOCK_LEAD_SIZE))
        return nullptr;
    CBlock block(GROW_RECORD);
    // Only the lead and the dwLen bytes it announces are passed, so any bytes after the record are
    // ignored.
    if (block.PasteBlock(reinterpret_cast<const BYTE*>(bytes.constData()),
            static_cast<DWORD>(BLOCK_LEAD_SIZE + dwLen), BT_DATA_VALUES)
        == 0)
        return nullptr;
    block.SetStoring(false);
    block.SetPosition(0);
    auto pCard = std::make_unique<CCardItems>();
    // Unlike Paste, this path accepts a card with an empty name.
    if (!pCard->ParseData(&block, false))
        return nullptr;
    return pCard;
}

bool CCardClipboard::CopyCard(CCardItems& card)
{
    const QByteArray bytes = CardBlock(card);
    if (bytes.isEmpty())
        return false;
    auto data = std::make_unique<QMimeData>();
    // The new content holds only the single-card format, so whatever the clipboard held before is
    // replaced.
    data->setData(QString::fromLatin1(RESPONSE_CARD_MIME), bytes);
    return BlockClipboard().SetMimeData(std::move(data));
}

bool CCardClipboard::HasCard()
{
    const QMimeData* pData = BlockClipboard().GetMimeData();
    return pData && pData->hasFormat(QString::fromLatin1(RESPONSE_CARD_MIME));
}

std::unique_ptr<CCardItems> CCardClipboard::PasteCard()
{
    const QMimeData* pData = BlockClipboard().GetMimeData();
    if (!pData || !pData->hasFormat(QString::fromLatin1(RESPONSE_CARD_MIME)))
        return nullptr;
    return ReadCardBlock(pData->data(QString::fromLatin1(RESPONSE_CARD_MIME)));
}

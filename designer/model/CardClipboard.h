// CCardClipboard, the response cards that travel with copied rows: the private format 515 and its checks.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CCardItems;
class CVekDoc;
class QMimeData;

inline constexpr UINT CF_RESPONSE_CARDS = 515;
inline constexpr char RESPONSE_CARDS_MIME[] = "application/x-vekora-response-cards";

// One card alone, as the card manager and the card dialog copy it (format
// 513): the card's data block, BD BD, WORD 0xB107, DWORD record length, the
// record with its lead word; length + 8 bytes in all.
inline constexpr UINT CF_RESPONSE_CARD = 513;
inline constexpr char RESPONSE_CARD_MIME[] = "application/x-vekora-response-card";

inline constexpr UINT IDS_CARDCLIP_READ_BLOCK = 431;
inline constexpr UINT IDS_CARDCLIP_PARSE = 18967;
inline constexpr UINT IDS_CARDCLIP_EXISTS = 3076;

// Payload of the private clipboard format 515 (RESPONSE_CARDS_MIME):
//
//   offset 0   DWORD  card count n (raw little-endian)
//   then n times:  the card record as a data block in file form: BD BD, WORD
//                  0xB107, DWORD data length, the record with its lead word
//
// Nothing follows the last block but zero bytes (slack of a Windows copy).
class CCardClipboard
{
public:
    static constexpr DWORD COUNT_SIZE = 4;

    static QByteArray Build(const std::vector<QByteArray>& cards);
    // Checks the count against the bytes there are and every lead (magic, type,
    // non-zero length inside the payload) before anything is taken. False leaves
    // `cards` empty.
    static bool Parse(const QByteArray& payload, std::vector<QByteArray>& cards);

    // The cards the data elements of rows nFirst..nLast answer with, each once,
    // as data blocks. A row that does not read gives 431, a record that does not
    // parse 18967; both end the collection (false).
    static bool Collect(CVekDoc& doc, UINT nFirst, UINT nLast, std::vector<QByteArray>& cards);
    // Adds the cards to what the clipboard holds (the copied rows stay): the new
    // content carries every format of the old one and the cards.
    static bool AddToClipboard(const std::vector<QByteArray>& cards);
    // Adds each card of the clipboard's payload that the document lacks; one it
    // has keeps its own record and is reported with 3076. A payload that does not
    // check adds nothing (false). pstrAdded lists the names added.
    static bool Paste(CVekDoc& doc, const QMimeData* pData, QStringList* pstrAdded = nullptr);

    // ---- one card (format 513) ----
    // The card's data block; empty when it does not pack.
    static QByteArray CardBlock(CCardItems& card);
    // The card a block holds; null unless the lead, the length and the record check.
    static std::unique_ptr<CCardItems> ReadCardBlock(const QByteArray& bytes);
    // Replaces the clipboard's content with the card; false when it could not.
    static bool CopyCard(CCardItems& card);
    static bool HasCard();
    // The card on the clipboard; null when there is none or it does not read.
    static std::unique_ptr<CCardItems> PasteCard();
};

void RegisterCardClipboardStrings();
QString CardClipboardString(UINT nId);

// CCardItems, a response card: one response set (codes or items) shared by the data elements that use it.
#pragma once

#include "common/BlockItems.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/RespItems.h"
#include "designer/model/TextLocation.h"
#include "platform/Types.h"

#include <QString>

#include <memory>
#include <vector>

// A card record (auxiliary index 12 and up, version 2); its lead-word kind is
// its auxiliary index.
//
// Stored form: string name; string description; int card kind; int physical
// card; UINT item count n; languages; n items: CCheckItem for kinds 1 and 3,
// CCodeItem for the others. A record of stored version 0 was never stored and
// reads as InitData gives it.
class CCardItems : public CBlockItems, public CTextFieldHost
{
public:
    static constexpr WORD CURRENT_VERSION = 2;

    CCardItems();
    void Initialize() override { InitData(); }
    void InitData();
    bool MoveData(CBlock* pBlock) override;
    // The description and every item's texts in the language.
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // Selects the language, adding it to every item when absent.
    void Process(DWORD dwLCID) override;

    // True for the kinds whose items are check items.
    static bool HoldsCheckItems(int iKind) { return iKind == CARD_CHECK || iKind == CARD_RANK; }
    bool HoldsCheckItems() const { return HoldsCheckItems(m_iKind); }

    // Copies the items, with every per-language text, into an element's
    // response list (replacing it) and returns their count. A list of the other
    // item class is left alone and 0 returned.
    int CopySetTo(std::vector<CCodeItem>* pDest) const;
    int CopySetTo(std::vector<CCheckItem>* pDest) const;

    // Name, TAB, description, as the card list shows it.
    QString GetDisplayText() const { return m_strName + QLatin1Char('\t') + m_strDescription; }

    QString m_strName;
    QString m_strDescription;
    int m_iKind = CARD_PICKONE;
    int m_iPhysical = 0;
    CArrLCIDs m_arrLCIDs;
    std::vector<CCodeItem> m_arrCodes; // kinds other than 1 and 3
    std::vector<CCheckItem> m_arrChecks; // kinds 1 and 3
};

// The document's response cards as a data element reaches them.
class CCardSource
{
public:
    virtual ~CCardSource() = default;
    // True when the document has any card at all.
    virtual bool AnyCards() const = 0;
    virtual bool CardExists(const QString& strCard) const = 0;
    // The card's record (the caller owns it); null when it is not there or did
    // not read (the source has then said so).
    virtual std::unique_ptr<CCardItems> GetCard(const QString& strCard) = 0;
};

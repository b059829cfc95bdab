// CTableItems, the record of a table element, and CTableItem, one of its categories.
#pragma once

#include "designer/model/ArrLCIDs.h"
#include "designer/model/ElementItems.h"

#include <QChar>
#include <QString>

#include <vector>

class CBlock;

// One table category, written inside the table's record: int reserved,
// character suffix (appended to variable names, "&&C"), then per language the
// text substitute ("&&TXT"), the alternate substitute ("&&ALT") and the label of
// the printed table ("&&LBL").
class CTableItem
{
public:
    struct Lang
    {
        QString strText;
        QString strAlt;
        QString strLabel;
    };

    // nLangs languages, each with empty texts.
    void Init(int nLangs);
    // Reads or writes the category with nLangs languages (the table's list). A
    // failed read leaves the category as it was.
    bool Move(CBlock* pBlock, int nLangs);

    int m_iReserved = 0;
    QChar m_chSuffix;
    std::vector<Lang> m_arrLang; // per language
};

// Table, version 9. Fields in stored order:
//   UINT number of elements in the table (the row range length), WORD sequence
//   (bit 0 column-first in automated interviews, bit 1 one element per
//   column), UINT category count n, languages, n categories, applicability,
//   notes
class CTableItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 9;
    static constexpr WORD SEQ_COLUMN_FIRST = 0x1;
    static constexpr WORD SEQ_ELEMENT_PER_COLUMN = 0x2;

    CTableItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // Selects the language; one not in the list gives every category empty
    // texts for it.
    void Process(DWORD dwLCID) override;
    void ClearList() { m_arrItems.clear(); }
    // "Table size/sequence", "Table content", "Language(s)", "Applicability",
    // "Notes".
    QString Changes(const CElementItems* pBefore) const override;

    UINT m_nElements = 1;
    WORD m_wSequence = SEQ_COLUMN_FIRST;
    CArrLCIDs m_arrLCIDs;
    std::vector<CTableItem> m_arrItems;
    CApplItems m_appl;
    CMemoItems m_memo;
};

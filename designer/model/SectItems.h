// CSectItems, the record of a section-header element.
#pragma once

#include "designer/model/ArrLCIDs.h"
#include "designer/model/ElementItems.h"

#include <QString>

#include <vector>

// Section header, version 10. Fields in stored order:
//   int reset question number prefix, string new prefix, int reset question
//   number integer, UINT new integer, int page break, languages
//   per language: heading text
//   applicability, notes
//   v > 6: per language: translated prefix
//   v > 9: int reserved, string item ID
class CSectItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;

    CSectItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // Selects the language; one not in the list is added with an empty heading
    // and prefix.
    void Process(DWORD dwLCID) override;
    // "Question number resets", "Page break", "Language(s)", "Heading",
    // "Applicability", "Notes", "Item ID".
    QString Changes(const CElementItems* pBefore) const override;

    int m_iResetPrefix = 0;
    QString m_strPrefix;
    int m_iResetInteger = 0;
    UINT m_nInteger = 1;
    int m_iPageBreak = 1;
    CArrLCIDs m_arrLCIDs;
    std::vector<QString> m_arrHeadings; // per language
    CApplItems m_appl;
    CMemoItems m_memo;
    std::vector<QString> m_arrPrefixes; // per language
    int m_iReserved = 0;
    QString m_strItemID;
};

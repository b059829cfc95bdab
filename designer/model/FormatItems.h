// CFormatItems, the record of a format element.
#pragma once

#include "common/ColorRefItem.h"
#include "designer/model/ElementItems.h"

#include <QString>

#include <vector>

// Format, version 2. Fields in stored order:
//   int page break, int reserved, UINT reserved, int reset question number
//   integer, UINT new integer, string old notes (always written empty)
//   v > 1: int disable "Previous Question" on the next data element, int
//     modify question text and button size, int modify screen colours,
//     int question text size, int button size, the screen colours (one entry
//     per screen item, no count: always the options' screen colour count),
//     int texture in use, UINT background texture choice, notes
// A version-1 record takes the v > 1 settings from the options and its notes
// from the old notes field.
class CFormatItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 2;

    CFormatItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // "Question number resets", "Page break", "Disable Previous Question",
    // "Question/Button Size", "Color", "Notes".
    QString Changes(const CElementItems* pBefore) const override;

    int m_iPageBreak = 0;
    int m_iReserved = 0;
    UINT m_nReserved = 1;
    int m_iResetInteger = 0;
    UINT m_nInteger = 1;
    int m_iDisablePrevious = 0;
    int m_iModifySize = 0;
    int m_iModifyColor = 0;
    int m_iQuestionSize = 600;
    int m_iButtonSize = 120;
    std::vector<CColorRefItem> m_arrColors; // one per screen item
    int m_iTextureOn = 0;
    UINT m_nTexture = 0;
    CMemoItems m_memo;

private:
    // Fields 7-14 as a new format takes them from the options.
    void InitScreen();
};

// CReportItems, the record of a report element.
#pragma once

#include "common/RichFontInfo.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/ElementItems.h"

#include <QString>

#include <vector>

// Report, version 9. Fields in stored order:
//   int prompt to view the report, int orientation (0 portrait, 1 landscape)
//   v < 7: the old report font block (CReportOldFonts)
//   languages
//   per language: file name prefix, folder name, header text, footer text,
//     content text, UINT header alignment, UINT footer alignment
//   applicability, notes
//   v > 6: per language: the font table of the report's styles (an older
//     record gives every language the table its old font block converts to)
class CReportItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 9;
    // The report's styles: header, footer, body, question texts, values,
    // notes, probe texts.
    static constexpr int STYLE_COUNT = 7;

    struct Lang
    {
        QString strPrefix;
        QString strFolder;
        QString strHeader;
        QString strFooter;
        QString strContent;
        UINT nHeaderAlign = 0;
        UINT nFooterAlign = 0;
        CRichFontTable fonts;
    };

    CReportItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // Selects the language; one not in the list is added with empty texts and
    // every style in the language's paper font from the options.
    void Process(DWORD dwLCID) override;
    // "Option(s)", "Language(s)", "Filename", "Content", "Header", "Footer",
    // "Style", "Applicability", "Notes".
    QString Changes(const CElementItems* pBefore) const override;

    int m_iPromptView = 0;
    int m_iOrientation = 0;
    CArrLCIDs m_arrLCIDs;
    std::vector<Lang> m_arrLang; // per language
    CApplItems m_appl;
    CMemoItems m_memo;

private:
    CRichFontTable NewFonts(DWORD dwLCID) const;
};

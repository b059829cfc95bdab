// CZicReportItems, the report record (item kind 11) of an interview control file.
#pragma once

#include "common/RichFontInfo.h"
#include "interview/engine/ZicItems.h"

#include <QString>

// Report record, version 2. Fields in stored order:
//   INT prompt to view   INT landscape   DWORD flags (gender bits as a question's)
//   CString file-name prefix, subfolder, header, footer, body
//   version 1: the old font list (CReportOldFonts), converted into the table
//   version 2: the font table (CRichFontTable); entries 0 header, 1 footer,
//     2 body, 3 question texts, 4 values, 5 notes, 6 probe texts
// A writer always writes the font table, so the table must have an entry.
class CZicReportItems : public CZicItems
{
public:
    static constexpr WORD VERSION = 2;

    CZicReportItems();
    bool MoveData(CBlock* pBlock) override;

    int m_nPromptView = 0;
    int m_nLandscape = 0;
    DWORD m_dwFlags = 0;
    QString m_strPrefix;
    QString m_strSubfolder;
    QString m_strHeader;
    QString m_strFooter;
    QString m_strBody;
    CRichFontTable m_Fonts;
};

// CZicReportItems: the report record; old records carry the old font list, which becomes a font table.
#include "interview/engine/ZicReportItems.h"

#include "common/Block.h"
#include "common/ReportOldFonts.h"
#include "interview/engine/ZicDoc.h"

CZicReportItems::CZicReportItems()
    : CZicItems(ZIC_KIND_REPORT, VERSION)
{
}

// Eight fields lead in both directions; the fonts that follow depend on direction and version.
bool CZicReportItems::MoveData(CBlock* pBlock)
{
    CBlock& block = *pBlock;
    if (!block.MoveInt(m_nPromptView) || !block.MoveInt(m_nLandscape) || !block.MoveDword(m_dwFlags)
        || !block.MoveString(m_strPrefix) || !block.MoveString(m_strSubfolder)
        || !block.MoveString(m_strHeader) || !block.MoveString(m_strFooter) || !block.MoveString(m_strBody))
        return false;
    // A write always stores the new font table, whatever version the record was read with.
    if (block.IsStoring())
        return m_Fonts.PackProps(pBlock);
    // From version 2 on, a read parses the font table directly.
    if (GetStoredVersion() >= 2)
        return m_Fonts.ParseProps(pBlock);
    // Version 1 holds the old font list, which is parsed first and then turned into the table; a
    // failed parse fails the record.
    CReportOldFonts oldFonts;
    if (!oldFonts.ParseProps(pBlock))
        return false;
    oldFonts.ConvertToTable(m_Fonts);
    return true;
}

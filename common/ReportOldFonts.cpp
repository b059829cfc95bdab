// CReportOldFonts: the old report font list and its conversion into an RTF font table.
#include "common/ReportOldFonts.h"

#include "common/Block.h"
#include "common/RichFontInfo.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// The stored order of the fonts A-G: A, B, C, D, G, E, F.
constexpr std::array<int, CReportOldFonts::FONT_COUNT> kStoredOrder { 0, 1, 2, 3, 6, 4, 5 };

bool HasExtraWord(int nFont)
{
    return nFont == 4 || nFont == 5;
}

} // namespace

bool CReportOldFonts::ParseProps(CBlock* pBlock)
{
    std::array<Font, FONT_COUNT> fonts;
    for (int nFont : kStoredOrder) {
        Font& font = fonts[static_cast<std::size_t>(nFont)];
        if (!pBlock->Get(font.strFace) || !pBlock->GetByte(font.bStyle) || !pBlock->GetLong(font.lSize))
            return false;
        if (HasExtraWord(nFont) && !pBlock->GetWord(font.wExtra))
            return false;
    }
    m_Fonts = fonts;
    return true;
}

bool CReportOldFonts::PackProps(CBlock* pBlock) const
{
    for (int nFont : kStoredOrder) {
        const Font& font = m_Fonts[static_cast<std::size_t>(nFont)];
        if (!pBlock->Put(font.strFace))
            return false;
        pBlock->PutByte(font.bStyle);
        pBlock->PutLong(font.lSize);
        if (HasExtraWord(nFont))
            pBlock->PutWord(font.wExtra);
    }
    return true;
}

void CReportOldFonts::ConvertToTable(CRichFontTable& table) const
{
    table.RemoveEntries();
    for (int i = 0; i < FONT_COUNT; ++i) {
        const Font& font = m_Fonts[static_cast<std::size_t>(i)];
        CRichFontInfo info;
        info.m_nFontNumber = static_cast<UINT>(i);
        info.m_wStyle = font.bStyle & (CRichFontInfo::STYLE_BOLD | CRichFontInfo::STYLE_ITALIC);
        // A damaged size must not overflow when it is doubled.
        const std::int64_t half = std::int64_t { font.lSize } * 2;
        info.m_lSize = static_cast<LONG>(std::clamp<std::int64_t>(
            half, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
        // The old list has no family; "fnil" keeps the table's control words valid RTF.
        info.SetFamily(QStringLiteral("fnil"));
        info.SetName(font.strFace);
        table.Add(info);
    }
}

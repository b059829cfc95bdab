// CBuildOldPaperFonts: reading the old paper-font block and turning it into a font table.
#include "designer/model/BuildOldPaperFonts.h"

#include "common/Block.h"
#include "common/RichFontInfo.h"

#include <algorithm>
#include <cstdint>

bool CBuildOldPaperFonts::ParseProps(CBlock* pBlock)
{
    // Fields are read into a local array so that a block which ends partway leaves m_fonts
    // unchanged; only a full read of all four fonts replaces them at the assignment below.
    std::array<Font, FONT_COUNT> fonts;
    for (int i = 0; i < FONT_COUNT; ++i) {
        Font& font = fonts[static_cast<size_t>(i)];
        if (!pBlock->Get(font.strFace) || !pBlock->GetByte(font.bPitchAndFamily)
            || !pBlock->GetLong(font.lSize))
            return false;
        // Only the fonts at indexes 2 and 3 carry a style word, so fonts 0 and 1 keep wStyle at
        // its default 0.
        if (i >= 2 && !pBlock->GetWord(font.wStyle))
            return false;
    }
    m_fonts = fonts;
    return true;
}

bool CBuildOldPaperFonts::PackProps(CBlock* pBlock) const
{
    for (int i = 0; i < FONT_COUNT; ++i) {
        const Font& font = m_fonts[static_cast<size_t>(i)];
        if (!pBlock->Put(font.strFace))
            return false;
        pBlock->PutByte(font.bPitchAndFamily);
        pBlock->PutLong(font.lSize);
        // The write mirrors the read: the style word follows only fonts 2 and 3, so the block
        // reads back with ParseProps.
        if (i >= 2)
            pBlock->PutWord(font.wStyle);
    }
    return true;
}

void CBuildOldPaperFonts::ConvertToTable(CRichFontTable* pTable) const
{
    pTable->RemoveEntries();
    for (int i = 0; i < FONT_COUNT; ++i) {
        const Font& font = m_fonts[static_cast<size_t>(i)];
        CRichFontInfo info;
        info.m_nFontNumber = static_cast<UINT>(i);
        // For example, a pitch-and-family byte of 0x31 gives a pitch of 1.
        info.m_nPitch = font.bPitchAndFamily & 0x03;
        info.SetFamily(font.bPitchAndFamily);
        // A damaged size must not overflow when doubled.
        info.m_lSize = static_cast<LONG>(
            std::clamp<std::int64_t>(std::int64_t { font.lSize } * 2, INT32_MIN, INT32_MAX));
        info.m_strName = font.strFace;
        pTable->Add(info);
    }
}

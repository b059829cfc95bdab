// CBuildOldPaperFonts, the four paper fonts that options and paper build records of old versions carry.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <array>

class CBlock;
class CRichFontTable;

// Read only: newer records keep a font table per language instead.
//
// Stored form, four fonts, each: string face name; BYTE pitch and family; long
// size in points; fonts 3 and 4 are each followed by a WORD style.
class CBuildOldPaperFonts
{
public:
    struct Font
    {
        QString strFace;
        BYTE bPitchAndFamily = 0;
        LONG lSize = 0; // points
        WORD wStyle = 0; // fonts 3 and 4 only
    };
    static constexpr int FONT_COUNT = 4;

    // Reads the stored form at the block's position; false when a field is missing.
    bool ParseProps(CBlock* pBlock);
    // Writes the stored form (files of the old versions, for tests and tools).
    bool PackProps(CBlock* pBlock) const;
    // Replaces the table's entries by entries 0-3: pitch from the low two bits of
    // the pitch-and-family byte, family from its family nibble, size in half points.
    void ConvertToTable(CRichFontTable* pTable) const;

    std::array<Font, FONT_COUNT> m_fonts;
};

// CReportOldFonts, the font list of old report records, and its conversion into a font table.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <array>

class CBlock;
class CRichFontTable;

// The seven fonts A-G of an old report record (a control file's report of
// version 1, a specification's report element below version 7): 0 header,
// 1 footer, 2 body, 3 question texts, 4 values, 5 notes, 6 probe texts.
//
// Stored form, per font one value field each: CString face name, BYTE style
// (bit 0 bold, bit 1 italic), LONG size in points, and for E and F a WORD. The
// fonts are stored in the order A, B, C, D, G, E, F.
class CReportOldFonts
{
public:
    struct Font
    {
        QString strFace;
        BYTE bStyle = 0;
        LONG lSize = 0; // points
        WORD wExtra = 0; // fonts E and F only

        bool operator==(const Font&) const = default;
    };
    static constexpr int FONT_COUNT = 7;

    // Reads the stored form at the block's position; false when a field is missing.
    bool ParseProps(CBlock* pBlock);
    // Writes the stored form (files of the old version, for tests and tools).
    bool PackProps(CBlock* pBlock) const;
    // Replaces the table's entries by entries 0-6 = A-G: the face, the size in
    // half points and the bold and italic bits.
    void ConvertToTable(CRichFontTable& table) const;

    std::array<Font, FONT_COUNT> m_Fonts;
};

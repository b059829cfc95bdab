// CRichFontInfo, one RTF font-table entry and its logical font, and CRichFontTable, a list of them.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <memory>
#include <vector>

class CBlock;

// The logical font a window or printer is asked for: the fields of a font
// request the suite keeps, free of any windowing library. A negative height
// is the character height in device pixels, as font dialogs report it.
struct VekLogFont
{
    LONG height = 0;
    LONG weight = 0;
    bool italic = false;
    bool underline = false;
    BYTE charset = 0;
    BYTE pitchAndFamily = 0;
    QString faceName;

    bool operator==(const VekLogFont&) const = default;
};

// One font as the RTF products and the control files describe it.
//
// Stored form (ParseProps / PackProps), one value field each:
//   WORD  style bits          0xB209
//   UINT  font number         0xB204
//   UINT  character set       0xB204
//   UINT  pitch               0xB204
//   LONG  size in half points 0xB207
//   text  family keyword      string field
//   text  face name           string field
class CRichFontInfo
{
public:
    // Style bits.
    static constexpr WORD STYLE_BOLD = 0x1;
    static constexpr WORD STYLE_ITALIC = 0x2;
    static constexpr WORD STYLE_UNDERLINE = 0x4;
    // Pitch.
    static constexpr UINT PITCH_DEFAULT = 0;
    static constexpr UINT PITCH_FIXED = 1;
    static constexpr UINT PITCH_VARIABLE = 2;
    // The longest face name a logical font carries.
    static constexpr int MAX_FACE_NAME = 32;

    CRichFontInfo() = default;
    CRichFontInfo(const CRichFontInfo&) = default;
    CRichFontInfo& operator=(const CRichFontInfo&) = default;

    // The family keyword: "froman", "fswiss", "fmodern", "fscript", "fdecor" or "fnil".
    void SetFamily(const QString& strFamily) { m_strFamily = strFamily; }
    // The keyword of a pitch-and-family byte's family nibble; "fnil" for any other.
    void SetFamily(BYTE pitchAndFamily);
    void SetName(const QString& strName) { m_strName = strName; }

    // The font-table entry "{\fN\family\fprqP\fcharsetC face;}" and a line end.
    QString GetControlWords() const;

    // The logical font at `dotsPerInch` vertical pixels per inch (0: no device,
    // so the height is 0).
    void GetLogicalFont(int dotsPerInch, VekLogFont* pLogFont) const;
    // Takes size, style, character set, family, pitch and face from a logical
    // font measured at `dotsPerInch` (0: no device, so the size is 0). The font
    // number is kept.
    void PutLogicalFont(const VekLogFont* pLogFont, int dotsPerInch);

    // Same character set, pitch, size, family and face; style and font number
    // are not compared.
    bool Match(const CRichFontInfo& other) const;

    // Reads the stored form at the block's position. On failure the block's
    // position and this font are left as they were.
    bool ParseProps(CBlock* pBlock);
    // Writes the stored form; false when a text could not be stored.
    bool PackProps(CBlock* pBlock) const;

    WORD m_wStyle = 0;
    UINT m_nFontNumber = 0;
    UINT m_nCharSet = 0;
    UINT m_nPitch = 0;
    LONG m_lSize = 0; // half points
    QString m_strFamily;
    QString m_strName;
};

// The fonts of one RTF document, entry i being font \fi as the products number them.
//
// Stored form: int count (0xB205; a 0xB204 field is accepted), then each
// entry's stored form. A count of 0 does not read, so a table with no entries
// cannot be stored in a form that reads back.
class CRichFontTable
{
public:
    CRichFontTable() = default;
    CRichFontTable(const CRichFontTable& other);
    CRichFontTable& operator=(const CRichFontTable& other);
    CRichFontTable(CRichFontTable&&) noexcept = default;
    CRichFontTable& operator=(CRichFontTable&&) noexcept = default;

    int GetSize() const { return static_cast<int>(m_entries.size()); }
    // The entry at `nIndex`, or null when there is none. The table owns it.
    CRichFontInfo* GetAt(int nIndex);
    const CRichFontInfo* GetAt(int nIndex) const;
    // Appends a copy of `info`; returns its index.
    int Add(const CRichFontInfo& info);
    void RemoveEntries() { m_entries.clear(); }

    // "{\fonttbl" + every entry's control words + "}".
    QString GetControlWords() const;

    // Reads a stored table in place of this one. A count of 0, a count the
    // remaining bytes cannot hold, or a bad entry fails; the block's position
    // and this table are then left as they were.
    bool ParseProps(CBlock* pBlock);
    // Writes the count and the entries. An empty table is written as count 0,
    // which no reader accepts, and reported as false.
    bool PackProps(CBlock* pBlock) const;

private:
    std::vector<std::unique_ptr<CRichFontInfo>> m_entries;
};

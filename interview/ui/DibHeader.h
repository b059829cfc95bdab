// CDibHeader, the checked header of a Windows bitmap file, and the decoding of pictures from untrusted bytes.
#pragma once

#include "interview/ui/DibLayout.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

// Bitmap file layout (little-endian):
//   offset size  field
//   0      2     "BM"
//   2      4     file size (not trusted: files in the wild get it wrong)
//   6      4     reserved
//   10     4     offset of the pixel bits from the start of the file (0: right after the colour table)
//   14           the bitmap header and its colour table, as laid out in DibLayout.h
// A bitmap file may carry any of the header sizes 12 (core), 40, 52, 56, 64,
// 108 and 124, and a core header may hold 16 or 32 bits per pixel.
//
// Every size, count and offset is checked against the bytes present before
// anything is read or allocated, so a damaged bitmap is refused as a whole.
class CDibHeader
{
public:
    static constexpr DWORD kFileHeaderSize = dib::kFileHeaderSize;
    static constexpr DWORD kCoreHeaderSize = dib::kCoreHeaderSize;
    static constexpr DWORD kInfoHeaderSize = dib::kInfoHeaderSize;
    static constexpr DWORD BI_RGB = dib::kBiRgb;
    static constexpr DWORD BI_RLE8 = dib::kBiRle8;
    static constexpr DWORD BI_RLE4 = dib::kBiRle4;
    static constexpr DWORD BI_BITFIELDS = dib::kBiBitfields;
    // The largest picture accepted, in pixels: a texture or splash picture
    // never needs more, and a forged header must not make us allocate gigabytes.
    static constexpr quint64 kMaxPixels = 16u * 1024u * 1024u;
    // A colour table larger than this is not a palette (the halftone palette stands in).
    static constexpr DWORD kMaxPaletteEntries = 256;

    // Reads and checks the header of a bitmap file; false (and this header
    // cleared) when the bytes are not a whole, sound bitmap.
    bool Parse(const QByteArray& bytes);

    // The entries of the bitmap's own palette: the colour table when it has at
    // most 256 entries (its stated size, or 2 to the bit count when it states
    // none); empty when a halftone palette stands in (more entries, as with
    // 16, 24 and 32 bits per pixel without a table).
    QList<QRgb> Palette() const;
    bool UsesHalftonePalette() const { return PaletteSize() > kMaxPaletteEntries; }

    // The picture in `bytes`: a bitmap file only when Parse accepts it; other
    // formats as the image library reads them. A null image when the bytes hold
    // no sound picture.
    static QImage DecodePicture(const QByteArray& bytes);

    int m_nWidth = 0;
    int m_nHeight = 0; // always positive; see m_bTopDown
    bool m_bTopDown = false;
    WORD m_wBitCount = 0;
    DWORD m_dwCompression = BI_RGB;
    DWORD m_dwHeaderSize = 0;
    DWORD m_dwColorsUsed = 0;
    DWORD m_dwBitsOffset = 0;
    QList<QRgb> m_colorTable;

private:
    // The palette size the rules give: the stated table size, else 2 to the bit count.
    quint64 PaletteSize() const;
};

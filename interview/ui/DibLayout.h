// The bitmap header and colour-table check shared by packed DIBs and bitmap files.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QList>
#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <optional>

// BITMAPCOREHEADER (header size 12)
//   off size  meaning
//    0   4    header size
//    4   2    width in pixels (unsigned)
//    6   2    height in pixels (unsigned; rows stored bottom-up)
//    8   2    planes, 1
//   10   2    bits per pixel: 1, 4, 8 or 24
//   colour table: 2^bits entries of 3 bytes (blue, green, red) for 8 bits or fewer
//
// BITMAPINFOHEADER (header size 40; the V4 and V5 forms, 108 and 124, extend it;
// so do the rarer 52 and 56 (V2 and V3) and 64 (OS/2 2.x))
//   off size  meaning
//    0   4    header size
//    4   4    width in pixels (signed, above 0)
//    8   4    height in pixels (signed; negative = rows stored top-down)
//   12   2    planes, 1
//   14   2    bits per pixel: 1, 4, 8, 16, 24 or 32
//   16   4    compression: 0 none, 1 RLE8, 2 RLE4, 3 bit fields
//   20   4    size of the pixel data in bytes (may be 0 when uncompressed)
//   24   8    resolution
//   32   4    colours used (0 = 2^bits for 8 bits or fewer, none above)
//   36   4    colours important
//   40  12    longer headers only: red, green and blue masks
//   after a 40-byte header with bit fields: red, green and blue masks (12 bytes)
//   colour table: the used colours, 4 bytes each (blue, green, red, 0)
//
// Pixel rows are padded to 4 bytes.
namespace dib {

constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kV2HeaderSize = 52;
constexpr DWORD kV3HeaderSize = 56;
constexpr DWORD kOs2V2HeaderSize = 64;
constexpr DWORD kV4HeaderSize = 108;
constexpr DWORD kV5HeaderSize = 124;

constexpr std::size_t kOffCoreWidth = 4;
constexpr std::size_t kOffCoreHeight = 6;
constexpr std::size_t kOffCorePlanes = 8;
constexpr std::size_t kOffCoreBitCount = 10;

constexpr std::size_t kOffWidth = 4;
constexpr std::size_t kOffHeight = 8;
constexpr std::size_t kOffPlanes = 12;
constexpr std::size_t kOffBitCount = 14;
constexpr std::size_t kOffCompression = 16;
constexpr std::size_t kOffSizeImage = 20;
constexpr std::size_t kOffClrUsed = 32;
constexpr std::size_t kOffV4Masks = 40;

constexpr DWORD kBiRgb = 0;
constexpr DWORD kBiRle8 = 1;
constexpr DWORD kBiRle4 = 2;
constexpr DWORD kBiBitfields = 3;

// The 14-byte BITMAPFILEHEADER in front of the header in a .bmp file: "BM",
// DWORD file size, two reserved WORDs, DWORD offset of the pixel rows.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kOffFileBitsOffset = 10;

// Where everything of a checked bitmap lies. Offsets count from the start of
// the bytes handed in, and every one has been checked against the bytes present.
struct Layout
{
    bool bCore = false;
    DWORD dwHeaderSize = 0;
    LONG nWidth = 0;
    LONG nHeight = 0; // number of rows, always above 0
    bool bTopDown = false;
    WORD wBitCount = 0;
    DWORD dwCompression = kBiRgb;
    DWORD dwColorsUsed = 0; // as stored; 0 for core headers
    DWORD dwTableEntries = 0; // entries of the colour table
    DWORD dwEntrySize = 4; // 3 for core headers
    DWORD dwRedMask = 0; // 16 and 32 bits only
    DWORD dwGreenMask = 0;
    DWORD dwBlueMask = 0;
    qsizetype nTableOffset = 0;
    qsizetype nBitsOffset = 0;
    qsizetype nStride = 0; // bytes per uncompressed row
    qsizetype nBitsSize = 0; // bytes of pixel data
};

// What the readers of packed DIBs and of bitmap files accept differently.
struct HeaderRules
{
    // Also the 52-, 56- and 64-byte info headers.
    bool bRareHeaderSizes = false;
    // Also 16 and 32 bits per pixel under a core header.
    bool bCoreHighColour = false;
    // The most pixels a picture may have; 0 for no limit.
    std::uint64_t nMaxPixels = 0;
};

// Checks the bitmap header starting at nHeaderOffset of `bytes` and the colour
// table after it (and the masks between them) against the bytes present.
// nBitsOffset is the end of the colour table and nBitsSize is left 0: where the
// pixel rows lie and how many bytes they take is the caller's to check.
// Nothing when the header is malformed or the table runs past the bytes.
std::optional<Layout> ReadHeaderAndTable(
    const QByteArray& bytes, qsizetype nHeaderOffset, const HeaderRules& rules = {});

// The colour table of a checked layout, as many entries as it holds.
QList<QRgb> ReadColorTable(const QByteArray& bytes, const Layout& layout);

} // namespace dib

// Packed device-independent bitmaps: header checks, colour-table and octree palettes, and the picture.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

#include <cstddef>
#include <memory>
#include <optional>

// A packed DIB is a bitmap header, its colour table and the pixel rows, with
// no file header in front. Control files carry button bitmaps in this form.
//
// BITMAPCOREHEADER (header size 12)
//   off size  meaning
//    0   4    header size
//    4   2    width in pixels (unsigned)
//    6   2    height in pixels (unsigned; rows stored bottom-up)
//    8   2    planes, 1
//   10   2    bits per pixel: 1, 4, 8 or 24
//   colour table: 2^bits entries of 3 bytes (blue, green, red) for 8 bits or fewer
//
// BITMAPINFOHEADER (header size 40; the V4 and V5 forms, 108 and 124, extend it)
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
//   40  12    V4/V5 only: red, green and blue masks
//   after a 40-byte header with bit fields: red, green and blue masks (12 bytes)
//   colour table: the used colours, 4 bytes each (blue, green, red, 0)
//
// Pixel rows are padded to 4 bytes.
namespace dib {

constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kInfoHeaderSize = 40;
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

// The 14-byte BITMAPFILEHEADER that turns a packed DIB into a .bmp file:
// "BM", DWORD file size, two reserved WORDs, DWORD offset of the pixel rows.
constexpr std::size_t kFileHeaderSize = 14;

// Where everything of a checked packed DIB lies. Every offset and size has
// been checked against the bytes present.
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

// Checks the header, colour table and pixel rows of a packed DIB against the
// bytes present; nothing when any part is malformed or cut short.
std::optional<Layout> ReadLayout(const QByteArray& packedDib);

// The bytes of a .bmp file holding the packed DIB, or empty when it is damaged.
QByteArray ToBmpFile(const QByteArray& packedDib);

} // namespace dib

// Size in bytes of the colour table after the header: core headers 3 bytes
// per entry (6, 48 or 768), info headers 4 bytes per used colour or else 8,
// 64 or 1024; 0 above 8 bits without used colours. Nothing when the header
// is malformed or the table runs past the bytes present.
std::optional<DWORD> PaletteSize(const QByteArray& packedDib);

// Palettes for displays of at most 256 colours.
class CMakePalette
{
public:
    static constexpr UINT kMaxColors = 236; // leaves the 20 system colours free
    static constexpr UINT kColorBits = 6; // octree depth

    CMakePalette();
    ~CMakePalette();
    CMakePalette(const CMakePalette&) = delete;
    CMakePalette& operator=(const CMakePalette&) = delete;

    // The bitmap's own colour table: the used colours, else 2, 16 or 256 for
    // 1, 4 and 8 bits. Empty when it has none or the bitmap is damaged.
    QList<QRgb> CreateExactPalette(const QByteArray& packedDib);

    // At most kMaxColors average colours of a 16-, 24- or 32-bit bitmap's
    // pixels. Empty for other depths, compressed rows or a damaged bitmap.
    QList<QRgb> CreateOcttreePalette(const QByteArray& packedDib);

private:
    struct Node;

    void AddColor(std::unique_ptr<Node>& pNode, BYTE r, BYTE g, BYTE b, UINT nLevel);
    void ReduceTree();
    void GetPaletteColors(const Node* pNode, QList<QRgb>& colors) const;
    void DeleteTree();

    std::unique_ptr<Node> m_pTree;
    UINT m_nLeafCount = 0;
    Node* m_pReducibleNodes[kColorBits] = {};
};

// The picture of a packed DIB, or a null image when the bytes do not hold a
// whole, readable bitmap. With pPalette (a display of at most 256 colours)
// the palette to realise is made as well: the bitmap's own table for 8 bits
// or fewer or when it lists 1 to 256 colours, an octree palette otherwise.
QImage GetDDB(const QByteArray& packedDib, QList<QRgb>* pPalette = nullptr);

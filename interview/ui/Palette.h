// Packed device-independent bitmaps: header checks, colour-table and octree palettes, and the picture.
#pragma once

#include "interview/ui/DibLayout.h"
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
// The header layouts are described in DibLayout.h; a packed DIB takes the
// 12-, 40-, 108- and 124-byte headers, of any size of picture.
namespace dib {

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

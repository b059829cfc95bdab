// Packed DIB checks, colour-table and octree palettes, and the picture of a packed DIB.
#include "interview/ui/Palette.h"

#include <bit>
#include <cstdint>
#include <limits>

using platform::le::Get16;
using platform::le::Get32;

namespace {

// Packed DIBs take the 12-, 40-, 108- and 124-byte headers, core headers of at
// most 24 bits, and pictures of any size the bytes hold.
std::optional<dib::Layout> ReadPackedHeader(const QByteArray& d)
{
    return dib::ReadHeaderAndTable(d, 0, dib::HeaderRules {});
}

// One colour channel of a 16- or 32-bit pixel, scaled to 0..255.
struct Channel
{
    DWORD dwMask = 0;
    int nShift = 0;
    DWORD dwMax = 0;

    explicit Channel(DWORD mask)
        : dwMask(mask)
    {
        if (mask) {
            // The shift is the count of trailing zero bits. For the 5-6-5 red mask 0xF800 the
            // shift is 11 and dwMax is 31.
            nShift = std::countr_zero(mask);
            dwMax = mask >> nShift;
        }
    }

    BYTE Of(DWORD pixel) const
    {
        // A zero mask gives 0 for that channel.
        if (!dwMax)
            return 0;
        const std::uint64_t v = (pixel & dwMask) >> nShift;
        // Rounds to the nearest value in 0..255: a raw 31 of 31 gives (7905 + 15) / 31 = 255, and
        // 16 gives 4095 / 31 = 132. The 64-bit product keeps a full 32-bit mask from overflowing.
        return static_cast<BYTE>((v * 255 + dwMax / 2) / dwMax);
    }
};

} // namespace

namespace dib {

std::optional<Layout> ReadLayout(const QByteArray& packedDib)
{
    std::optional<Layout> l = ReadPackedHeader(packedDib);
    if (!l)
        return std::nullopt;
    // These are the bytes left after the colour table (and masks), where the pixel rows must fit.
    const qsizetype nRemain = packedDib.size() - l->nBitsOffset;
    if (l->dwCompression == kBiRle8 || l->dwCompression == kBiRle4) {
        const DWORD dwSizeImage = Get32(packedDib.constData(), kOffSizeImage);
        // Compressed rows take their length from the header's image-size field, which must be
        // non-zero and no longer than the remaining bytes.
        if (dwSizeImage == 0 || std::uint64_t(dwSizeImage) > std::uint64_t(nRemain))
            return std::nullopt;
        l->nBitsSize = static_cast<qsizetype>(dwSizeImage);
    } else {
        // Checked as a division first so that a huge width times a huge height
        // cannot overflow.
        if (l->nStride > nRemain || l->nHeight > nRemain / l->nStride)
            return std::nullopt;
        // Uncompressed size is stride times rows. For example, width 10 at 24 bits is 30 bytes,
        // padded to a 32-byte stride, so 5 rows need 160 bytes.
        l->nBitsSize = l->nStride * l->nHeight;
    }
    return l;
}

QByteArray ToBmpFile(const QByteArray& packedDib)
{
    const std::optional<Layout> l = ReadLayout(packedDib);
    if (!l)
        return {};
    // Only header, table and pixel data are copied, so any trailing bytes after the pixel data are
    // dropped.
    const qsizetype nDib = l->nBitsOffset + l->nBitsSize;
    const std::uint64_t nFile = std::uint64_t(kFileHeaderSize) + std::uint64_t(nDib);
    // The file-size field is a DWORD, so a larger total cannot be written.
    if (nFile > std::numeric_limits<DWORD>::max())
        return {};
    // The two reserved WORDs stay zero from this initial fill.
    QByteArray out(static_cast<qsizetype>(kFileHeaderSize), '\0');
    out[0] = 'B';
    out[1] = 'M';
    // Offset 2 holds the whole file size. Offset 10 (kOffFileBitsOffset) holds where the pixel
    // rows start, counted past the 14-byte file header.
    platform::le::Put32(out.data(), 2, static_cast<DWORD>(nFile));
    platform::le::Put32(out.data(), 10, static_cast<DWORD>(kFileHeaderSize + l->nBitsOffset));
    out.append(packedDib.constData(), nDib);
    return out;
}

} // namespace dib

std::optional<DWORD> PaletteSize(const QByteArray& packedDib)
{
    const std::optional<dib::Layout> l = ReadPackedHeader(packedDib);
    if (!l)
        return std::nullopt;
    // Only the header and table are checked here, not the pixel rows. An 8-bit info header with 0
    // colours used gives 256 * 4 = 1024; a 4-bit core header gives 16 * 3 = 48.
    return l->dwTableEntries * l->dwEntrySize;
}

struct CMakePalette::Node
{
    // A leaf holds the pixel count and channel sums of every colour routed to it. An inner node
    // gets the sums of its children when ReduceTree turns it into a leaf.
    bool bIsLeaf = false;
    std::uint64_t nPixelCount = 0;
    std::uint64_t nRedSum = 0;
    std::uint64_t nGreenSum = 0;
    std::uint64_t nBlueSum = 0;
    std::unique_ptr<Node> pChild[8];
    Node* pNext = nullptr; // next reducible node of the same level
};

CMakePalette::CMakePalette() = default;

CMakePalette::~CMakePalette()
{
    DeleteTree();
}

QList<QRgb> CMakePalette::CreateExactPalette(const QByteArray& packedDib)
{
    const std::optional<dib::Layout> l = ReadPackedHeader(packedDib);
    if (!l)
        return {};
    return dib::ReadColorTable(packedDib, *l);
}

QList<QRgb> CMakePalette::CreateOcttreePalette(const QByteArray& packedDib)
{
    QList<QRgb> colors;
    const std::optional<dib::Layout> l = dib::ReadLayout(packedDib);
    // Only 16-, 24- and 32-bit pixels stored uncompressed or with bit fields are walked; anything
    // else returns an empty list.
    if (!l || (l->wBitCount != 16 && l->wBitCount != 24 && l->wBitCount != 32)
        || (l->dwCompression != dib::kBiRgb && l->dwCompression != dib::kBiBitfields))
        return colors;

    // Clears any earlier tree and reducible-node lists, so each call counts only this bitmap's
    // pixels.
    DeleteTree();
    // The masks serve only 16 and 32 bits; 24-bit pixels are read as blue, green, red bytes
    // directly.
    const Channel red(l->dwRedMask);
    const Channel green(l->dwGreenMask);
    const Channel blue(l->dwBlueMask);
    const auto* bits = reinterpret_cast<const unsigned char*>(packedDib.constData() + l->nBitsOffset);
    // Rows are taken in stored order; whether the picture is top-down does not matter for counting
    // colours.
    for (LONG y = 0; y < l->nHeight; ++y) {
        const unsigned char* row = bits + qsizetype(y) * l->nStride;
        for (LONG x = 0; x < l->nWidth; ++x) {
            BYTE r = 0;
            BYTE g = 0;
            BYTE b = 0;
            if (l->wBitCount == 24) {
                b = row[3 * qsizetype(x)];
                g = row[3 * qsizetype(x) + 1];
                r = row[3 * qsizetype(x) + 2];
            } else {
                const DWORD pixel
                    = l->wBitCount == 16 ? Get16(row, 2 * std::size_t(x)) : Get32(row, 4 * std::size_t(x));
                r = red.Of(pixel);
                g = green.Of(pixel);
                b = blue.Of(pixel);
            }
            AddColor(m_pTree, r, g, b, 0);
            // Reduction runs after every pixel, keeping the leaf count at or below kMaxColors. It
            // loops because merging a node with a single child leaves the count unchanged.
            while (m_nLeafCount > kMaxColors)
                ReduceTree();
        }
    }
    colors.reserve(static_cast<qsizetype>(m_nLeafCount));
    GetPaletteColors(m_pTree.get(), colors);
    DeleteTree();
    return colors;
}

void CMakePalette::AddColor(std::unique_ptr<Node>& pNode, BYTE r, BYTE g, BYTE b, UINT nLevel)
{
    if (!pNode) {
        pNode = std::make_unique<Node>();
        // Leaves sit at depth kColorBits (6), so only the top 6 bits of each channel choose a
        // path. Colours differing only in their low 2 bits share a leaf.
        if (nLevel == kColorBits) {
            pNode->bIsLeaf = true;
            ++m_nLeafCount;
        } else {
            // A new inner node is pushed on the front of its level's list, so the most recent node
            // of a level is reduced first.
            pNode->pNext = m_pReducibleNodes[nLevel];
            m_pReducibleNodes[nLevel] = pNode.get();
        }
    }
    if (pNode->bIsLeaf) {
        ++pNode->nPixelCount;
        pNode->nRedSum += r;
        pNode->nGreenSum += g;
        pNode->nBlueSum += b;
        return;
    }
    // Level n looks at bit 7 - n of each channel. At level 0, r = 200 (bit 7 set), g = 100 and b =
    // 50 (bit 7 clear) give index 4.
    const int nShift = 7 - static_cast<int>(nLevel);
    const int nIndex = (((r >> nShift) & 1) << 2) | (((g >> nShift) & 1) << 1) | ((b >> nShift) & 1);
    AddColor(pNode->pChild[nIndex], r, g, b, nLevel + 1);
}

// Merges the children of the deepest reducible node into it. Nodes below the
// deepest non-empty level are all leaves, so the sums are complete.
void CMakePalette::ReduceTree()
{
    // The search runs from level 5 upwards and stops at level 0, the root, without testing it in
    // the loop; the check below covers it.
    int i = static_cast<int>(kColorBits) - 1;
    while (i > 0 && !m_pReducibleNodes[i])
        --i;
    Node* pNode = m_pReducibleNodes[i];
    if (!pNode) {
        // Only an empty tree has nothing to reduce; stop the caller's loop.
        m_nLeafCount = 0;
        return;
    }
    // The node is popped off its level's list before it becomes a leaf, so it is never reduced
    // twice.
    m_pReducibleNodes[i] = pNode->pNext;
    UINT nChildren = 0;
    for (auto& pChild : pNode->pChild) {
        if (!pChild)
            continue;
        pNode->nPixelCount += pChild->nPixelCount;
        pNode->nRedSum += pChild->nRedSum;
        pNode->nGreenSum += pChild->nGreenSum;
        pNode->nBlueSum += pChild->nBlueSum;
        pChild.reset();
        ++nChildren;
    }
    pNode->bIsLeaf = true;
    // The node's children vanish and the node becomes one leaf: three children lower the count by
    // 2, and one child leaves it unchanged.
    m_nLeafCount -= nChildren - 1;
}

void CMakePalette::GetPaletteColors(const Node* pNode, QList<QRgb>& colors) const
{
    if (!pNode)
        return;
    if (pNode->bIsLeaf) {
        // Guards the division for a leaf that holds no pixels.
        const std::uint64_t n = pNode->nPixelCount ? pNode->nPixelCount : 1;
        colors.append(qRgb(static_cast<int>(pNode->nRedSum / n), static_cast<int>(pNode->nGreenSum / n),
            static_cast<int>(pNode->nBlueSum / n)));
        return;
    }
    for (const auto& pChild : pNode->pChild)
        GetPaletteColors(pChild.get(), colors);
}

void CMakePalette::DeleteTree()
{
    // Resetting the root frees every node through the owning child pointers. The level lists would
    // dangle afterwards, so they are cleared too.
    m_pTree.reset();
    m_nLeafCount = 0;
    for (auto& pList : m_pReducibleNodes)
        pList = nullptr;
}

QImage GetDDB(const QByteArray& packedDib, QList<QRgb>* pPalette)
{
    const std::optional<dib::Layout> l = dib::ReadLayout(packedDib);
    if (!l)
        return {};
    QImage image;
    // Qt decodes the picture from a .bmp built around the packed DIB; the layout read above is
    // still needed to choose the palette.
    if (!image.loadFromData(dib::ToBmpFile(packedDib), "BMP"))
        return {};
    if (pPalette) {
        CMakePalette maker;
        // For example, a 24-bit bitmap listing 200 used colours gets its own table, while a 24-bit
        // bitmap with 0 used colours gets an octree palette.
        if (l->wBitCount <= 8 || (l->dwColorsUsed >= 1 && l->dwColorsUsed <= 256))
            *pPalette = maker.CreateExactPalette(packedDib);
        else
            *pPalette = maker.CreateOcttreePalette(packedDib);
    }
    return image;
}

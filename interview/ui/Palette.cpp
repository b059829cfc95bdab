// Packed DIB checks, colour-table and octree palettes, and the picture of a packed DIB.
#include "interview/ui/Palette.h"

#include <bit>
#include <cstdint>
#include <limits>

using platform::le::Get16;
using platform::le::Get32;

namespace {

// Header fields and the colour table's place, checked against the bytes
// present; the pixel rows are not looked at yet.
std::optional<dib::Layout> ReadHeaderAndTable(const QByteArray& d)
{
    using namespace dib;
    const qsizetype n = d.size();
    if (n < 4)
        return std::nullopt;
    const char* p = d.constData();

    Layout l;
    l.dwHeaderSize = Get32(p, 0);
    WORD wPlanes = 0;
    qsizetype nMaskBytes = 0;
    if (l.dwHeaderSize == kCoreHeaderSize) {
        if (n < static_cast<qsizetype>(kCoreHeaderSize))
            return std::nullopt;
        l.bCore = true;
        l.nWidth = Get16(p, kOffCoreWidth);
        l.nHeight = Get16(p, kOffCoreHeight);
        wPlanes = Get16(p, kOffCorePlanes);
        l.wBitCount = Get16(p, kOffCoreBitCount);
        if (l.wBitCount != 1 && l.wBitCount != 4 && l.wBitCount != 8 && l.wBitCount != 24)
            return std::nullopt;
        l.dwEntrySize = 3;
        l.dwTableEntries = l.wBitCount <= 8 ? 1u << l.wBitCount : 0;
    } else if (l.dwHeaderSize == kInfoHeaderSize || l.dwHeaderSize == kV4HeaderSize
        || l.dwHeaderSize == kV5HeaderSize) {
        if (n < static_cast<qsizetype>(l.dwHeaderSize))
            return std::nullopt;
        l.nWidth = static_cast<LONG>(Get32(p, kOffWidth));
        LONG nHeight = static_cast<LONG>(Get32(p, kOffHeight));
        wPlanes = Get16(p, kOffPlanes);
        l.wBitCount = Get16(p, kOffBitCount);
        l.dwCompression = Get32(p, kOffCompression);
        l.dwColorsUsed = Get32(p, kOffClrUsed);
        const WORD bits = l.wBitCount;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return std::nullopt;
        if (nHeight < 0) {
            if (nHeight == std::numeric_limits<LONG>::min())
                return std::nullopt;
            l.bTopDown = true;
            nHeight = -nHeight;
        }
        l.nHeight = nHeight;
        switch (l.dwCompression) {
        case kBiRgb:
            break;
        case kBiRle8:
        case kBiRle4:
            // Run-length rows are always stored bottom-up.
            if (bits != (l.dwCompression == kBiRle8 ? 8 : 4) || l.bTopDown)
                return std::nullopt;
            break;
        case kBiBitfields:
            if (bits != 16 && bits != 32)
                return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
        if (l.dwCompression == kBiBitfields) {
            // A plain info header keeps its masks after itself; V4 and V5 inside.
            qsizetype nMaskOffset = kOffV4Masks;
            if (l.dwHeaderSize == kInfoHeaderSize) {
                nMaskBytes = 12;
                if (n - static_cast<qsizetype>(kInfoHeaderSize) < nMaskBytes)
                    return std::nullopt;
            }
            l.dwRedMask = Get32(p, nMaskOffset);
            l.dwGreenMask = Get32(p, nMaskOffset + 4);
            l.dwBlueMask = Get32(p, nMaskOffset + 8);
        } else if (bits == 16) {
            l.dwRedMask = 0x7C00;
            l.dwGreenMask = 0x3E0;
            l.dwBlueMask = 0x1F;
        } else if (bits == 32) {
            l.dwRedMask = 0xFF0000;
            l.dwGreenMask = 0xFF00;
            l.dwBlueMask = 0xFF;
        }
        if (bits <= 8) {
            const DWORD dwMax = 1u << bits;
            if (l.dwColorsUsed > dwMax)
                return std::nullopt;
            l.dwTableEntries = l.dwColorsUsed ? l.dwColorsUsed : dwMax;
        } else {
            l.dwTableEntries = l.dwColorsUsed;
        }
    } else {
        return std::nullopt;
    }
    if (wPlanes != 1 || l.nWidth <= 0 || l.nHeight <= 0)
        return std::nullopt;

    l.nTableOffset = static_cast<qsizetype>(l.dwHeaderSize) + nMaskBytes;
    const std::uint64_t nTableBytes = std::uint64_t(l.dwTableEntries) * l.dwEntrySize;
    if (nTableBytes > std::uint64_t(n - l.nTableOffset))
        return std::nullopt;
    l.nBitsOffset = l.nTableOffset + static_cast<qsizetype>(nTableBytes);
    return l;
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
            nShift = std::countr_zero(mask);
            dwMax = mask >> nShift;
        }
    }

    BYTE Of(DWORD pixel) const
    {
        if (!dwMax)
            return 0;
        const std::uint64_t v = (pixel & dwMask) >> nShift;
        return static_cast<BYTE>((v * 255 + dwMax / 2) / dwMax);
    }
};

} // namespace

namespace dib {

std::optional<Layout> ReadLayout(const QByteArray& packedDib)
{
    std::optional<Layout> l = ReadHeaderAndTable(packedDib);
    if (!l)
        return std::nullopt;
    const qsizetype nRemain = packedDib.size() - l->nBitsOffset;
    l->nStride = static_cast<qsizetype>((std::int64_t(l->nWidth) * l->wBitCount + 31) / 32 * 4);
    if (l->dwCompression == kBiRle8 || l->dwCompression == kBiRle4) {
        const DWORD dwSizeImage = Get32(packedDib.constData(), kOffSizeImage);
        if (dwSizeImage == 0 || std::uint64_t(dwSizeImage) > std::uint64_t(nRemain))
            return std::nullopt;
        l->nBitsSize = static_cast<qsizetype>(dwSizeImage);
    } else {
        // Checked as a division first so that a huge width times a huge height
        // cannot overflow.
        if (l->nStride > nRemain || l->nHeight > nRemain / l->nStride)
            return std::nullopt;
        l->nBitsSize = l->nStride * l->nHeight;
    }
    return l;
}

QByteArray ToBmpFile(const QByteArray& packedDib)
{
    const std::optional<Layout> l = ReadLayout(packedDib);
    if (!l)
        return {};
    const qsizetype nDib = l->nBitsOffset + l->nBitsSize;
    const std::uint64_t nFile = std::uint64_t(kFileHeaderSize) + std::uint64_t(nDib);
    if (nFile > std::numeric_limits<DWORD>::max())
        return {};
    QByteArray out(static_cast<qsizetype>(kFileHeaderSize), '\0');
    out[0] = 'B';
    out[1] = 'M';
    platform::le::Put32(out.data(), 2, static_cast<DWORD>(nFile));
    platform::le::Put32(out.data(), 10, static_cast<DWORD>(kFileHeaderSize + l->nBitsOffset));
    out.append(packedDib.constData(), nDib);
    return out;
}

} // namespace dib

std::optional<DWORD> PaletteSize(const QByteArray& packedDib)
{
    const std::optional<dib::Layout> l = ReadHeaderAndTable(packedDib);
    if (!l)
        return std::nullopt;
    return l->dwTableEntries * l->dwEntrySize;
}

struct CMakePalette::Node
{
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
    QList<QRgb> colors;
    const std::optional<dib::Layout> l = ReadHeaderAndTable(packedDib);
    if (!l)
        return colors;
    const char* p = packedDib.constData() + l->nTableOffset;
    colors.reserve(static_cast<qsizetype>(l->dwTableEntries));
    for (DWORD i = 0; i < l->dwTableEntries; ++i) {
        const auto* e = reinterpret_cast<const unsigned char*>(p + qsizetype(i) * l->dwEntrySize);
        colors.append(qRgb(e[2], e[1], e[0]));
    }
    return colors;
}

QList<QRgb> CMakePalette::CreateOcttreePalette(const QByteArray& packedDib)
{
    QList<QRgb> colors;
    const std::optional<dib::Layout> l = dib::ReadLayout(packedDib);
    if (!l || (l->wBitCount != 16 && l->wBitCount != 24 && l->wBitCount != 32)
        || (l->dwCompression != dib::kBiRgb && l->dwCompression != dib::kBiBitfields))
        return colors;

    DeleteTree();
    const Channel red(l->dwRedMask);
    const Channel green(l->dwGreenMask);
    const Channel blue(l->dwBlueMask);
    const auto* bits = reinterpret_cast<const unsigned char*>(packedDib.constData() + l->nBitsOffset);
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
        if (nLevel == kColorBits) {
            pNode->bIsLeaf = true;
            ++m_nLeafCount;
        } else {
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
    const int nShift = 7 - static_cast<int>(nLevel);
    const int nIndex = (((r >> nShift) & 1) << 2) | (((g >> nShift) & 1) << 1) | ((b >> nShift) & 1);
    AddColor(pNode->pChild[nIndex], r, g, b, nLevel + 1);
}

// Merges the children of the deepest reducible node into it. Nodes below the
// deepest non-empty level are all leaves, so the sums are complete.
void CMakePalette::ReduceTree()
{
    int i = static_cast<int>(kColorBits) - 1;
    while (i > 0 && !m_pReducibleNodes[i])
        --i;
    Node* pNode = m_pReducibleNodes[i];
    if (!pNode) {
        // Only an empty tree has nothing to reduce; stop the caller's loop.
        m_nLeafCount = 0;
        return;
    }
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
    m_nLeafCount -= nChildren - 1;
}

void CMakePalette::GetPaletteColors(const Node* pNode, QList<QRgb>& colors) const
{
    if (!pNode)
        return;
    if (pNode->bIsLeaf) {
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
    if (!image.loadFromData(dib::ToBmpFile(packedDib), "BMP"))
        return {};
    if (pPalette) {
        CMakePalette maker;
        if (l->wBitCount <= 8 || (l->dwColorsUsed >= 1 && l->dwColorsUsed <= 256))
            *pPalette = maker.CreateExactPalette(packedDib);
        else
            *pPalette = maker.CreateOcttreePalette(packedDib);
    }
    return image;
}

// Bitmap header and colour-table checks shared by packed DIBs and bitmap files.
#include "interview/ui/DibLayout.h"

#include <limits>

using platform::le::Get16;
using platform::le::Get32;

namespace {

bool InfoHeaderSize(DWORD dwSize, const dib::HeaderRules& rules)
{
    using namespace dib;
    // Sizes 40, V4 and V5 are always accepted; the three rarer sizes are accepted only when the
    // caller's rules ask for them.
    switch (dwSize) {
    case kInfoHeaderSize:
    case kV4HeaderSize:
    case kV5HeaderSize:
        return true;
    case kV2HeaderSize:
    case kV3HeaderSize:
    case kOs2V2HeaderSize:
        return rules.bRareHeaderSizes;
    default:
        return false;
    }
}

bool CoreBitCount(WORD bits, const dib::HeaderRules& rules)
{
    if (bits == 1 || bits == 4 || bits == 8 || bits == 24)
        return true;
    return rules.bCoreHighColour && (bits == 16 || bits == 32);
}

bool InfoBitCount(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

namespace dib {

std::optional<Layout> ReadHeaderAndTable(
    const QByteArray& bytes, qsizetype nHeaderOffset, const HeaderRules& rules)
{
    const qsizetype nTotal = bytes.size();
    // The offset must lie within the bytes, and at least the 4-byte header size field must follow
    // it.
    if (nHeaderOffset < 0 || nHeaderOffset > nTotal)
        return std::nullopt;
    const qsizetype n = nTotal - nHeaderOffset;
    if (n < 4)
        return std::nullopt;
    const char* p = bytes.constData() + nHeaderOffset;

    Layout l;
    l.dwHeaderSize = Get32(p, 0);
    WORD wPlanes = 0;
    qsizetype nMaskBytes = 0;
    // A core header's width and height are unsigned 16-bit values, so they are never negative. Its
    // table entries are 3 bytes, and only bit counts up to 8 carry a table: 4 bits gives 16
    // entries.
    if (l.dwHeaderSize == kCoreHeaderSize) {
        if (n < static_cast<qsizetype>(kCoreHeaderSize))
            return std::nullopt;
        l.bCore = true;
        l.nWidth = Get16(p, kOffCoreWidth);
        l.nHeight = Get16(p, kOffCoreHeight);
        wPlanes = Get16(p, kOffCorePlanes);
        l.wBitCount = Get16(p, kOffCoreBitCount);
        if (!CoreBitCount(l.wBitCount, rules))
            return std::nullopt;
        l.dwEntrySize = 3;
        l.dwTableEntries = l.wBitCount <= 8 ? 1u << l.wBitCount : 0;
    } else if (InfoHeaderSize(l.dwHeaderSize, rules)) {
        if (n < static_cast<qsizetype>(l.dwHeaderSize))
            return std::nullopt;
        // Width is read as signed, so a value with its top bit set becomes negative and is refused
        // by the size check after the header.
        l.nWidth = static_cast<LONG>(Get32(p, kOffWidth));
        LONG nHeight = static_cast<LONG>(Get32(p, kOffHeight));
        wPlanes = Get16(p, kOffPlanes);
        l.wBitCount = Get16(p, kOffBitCount);
        l.dwCompression = Get32(p, kOffCompression);
        l.dwColorsUsed = Get32(p, kOffClrUsed);
        const WORD bits = l.wBitCount;
        if (!InfoBitCount(bits))
            return std::nullopt;
        if (nHeight < 0) {
            // The most negative height has no positive counterpart.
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
            // A plain info header keeps its masks after itself; longer ones inside.
            qsizetype nMaskOffset = kOffV4Masks;
            // Only the 40-byte header needs its 12 mask bytes checked beyond its end, and only
            // then does nMaskBytes push the colour table further back.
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
        // A table may state fewer colours than the bit count allows, never
        // more; above 8 bits any table is optional and only its stated size is present.
        if (bits <= 8) {
            const DWORD dwMax = 1u << bits;
            if (l.dwColorsUsed > dwMax)
                return std::nullopt;
            l.dwTableEntries = l.dwColorsUsed ? l.dwColorsUsed : dwMax;
        } else {
            // At 24 bits, dwColorsUsed 0 means no table, and 2 means a 2-entry table that the
            // bytes must still hold.
            l.dwTableEntries = l.dwColorsUsed;
        }
    } else {
        return std::nullopt;
    }
    if (wPlanes != 1 || l.nWidth <= 0 || l.nHeight <= 0)
        return std::nullopt;
    // A zero limit means no pixel cap. The product is taken in 64 bits, so even two dimensions
    // near 2^31 cannot wrap.
    if (rules.nMaxPixels != 0 && std::uint64_t(l.nWidth) * std::uint64_t(l.nHeight) > rules.nMaxPixels)
        return std::nullopt;
    // Rows are padded to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
    // bytes.
    l.nStride = static_cast<qsizetype>((std::int64_t(l.nWidth) * l.wBitCount + 31) / 32 * 4);

    l.nTableOffset = nHeaderOffset + static_cast<qsizetype>(l.dwHeaderSize) + nMaskBytes;
    // The header length and the mask bytes were both checked against n above, so nTableOffset
    // never passes nTotal and the subtraction stays non-negative. The 64-bit product lets a huge
    // stated count such as 0xFFFFFFFF be refused rather than wrap.
    const std::uint64_t nTableBytes = std::uint64_t(l.dwTableEntries) * l.dwEntrySize;
    if (nTableBytes > std::uint64_t(nTotal - l.nTableOffset))
        return std::nullopt;
    l.nBitsOffset = l.nTableOffset + static_cast<qsizetype>(nTableBytes);
    return l;
}

QList<QRgb> ReadColorTable(const QByteArray& bytes, const Layout& layout)
{
    QList<QRgb> colors;
    // No bounds are checked here, so the layout must come from ReadHeaderAndTable over these same
    // bytes, which proved the whole table present.
    const char* p = bytes.constData() + layout.nTableOffset;
    colors.reserve(static_cast<qsizetype>(layout.dwTableEntries));
    for (DWORD i = 0; i < layout.dwTableEntries; ++i) {
        const auto* e = reinterpret_cast<const unsigned char*>(p + qsizetype(i) * layout.dwEntrySize);
        // Each entry is stored blue, green, red, and any further byte of the entry is skipped;
        // qRgb takes the values in red, green, blue order.
        colors.append(qRgb(e[2], e[1], e[0]));
    }
    return colors;
}

} // namespace dib

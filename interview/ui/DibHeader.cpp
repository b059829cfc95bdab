// Bitmap headers checked against the bytes present, and picture decoding that refuses damaged data.
#include "interview/ui/DibHeader.h"

#include <QBuffer>
#include <QImageReader>

namespace {

using platform::le::Get16;
using platform::le::Get32;

bool KnownHeaderSize(DWORD size)
{
    switch (size) {
    case CDibHeader::kCoreHeaderSize:
    case CDibHeader::kInfoHeaderSize:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

bool KnownBitCount(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

bool CDibHeader::Parse(const QByteArray& bytes)
{
    *this = CDibHeader();
    CDibHeader read;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const quint64 total = static_cast<quint64>(bytes.size());
    if (total < kFileHeaderSize + 4 || p[0] != 'B' || p[1] != 'M')
        return false;

    read.m_dwHeaderSize = Get32(p, 14);
    if (!KnownHeaderSize(read.m_dwHeaderSize) || kFileHeaderSize + quint64(read.m_dwHeaderSize) > total)
        return false;
    const unsigned char* h = p + kFileHeaderSize;

    WORD planes = 0;
    qint64 width = 0;
    qint64 height = 0;
    DWORD entrySize = 4;
    if (read.m_dwHeaderSize == kCoreHeaderSize) {
        width = Get16(h, 4);
        height = Get16(h, 6);
        planes = Get16(h, 8);
        read.m_wBitCount = Get16(h, 10);
        entrySize = 3;
    } else {
        width = static_cast<std::int32_t>(Get32(h, 4));
        height = static_cast<std::int32_t>(Get32(h, 8));
        planes = Get16(h, 12);
        read.m_wBitCount = Get16(h, 14);
        read.m_dwCompression = Get32(h, 16);
        read.m_dwColorsUsed = Get32(h, 32);
    }
    if (planes != 1 || !KnownBitCount(read.m_wBitCount))
        return false;
    if (height < 0) {
        read.m_bTopDown = true;
        height = -height;
    }
    if (width <= 0 || height <= 0 || quint64(width) * quint64(height) > kMaxPixels)
        return false;
    read.m_nWidth = static_cast<int>(width);
    read.m_nHeight = static_cast<int>(height);

    quint64 masks = 0;
    switch (read.m_dwCompression) {
    case BI_RGB:
        break;
    case BI_RLE8:
    case BI_RLE4:
        if (read.m_bTopDown || read.m_wBitCount != (read.m_dwCompression == BI_RLE8 ? 8 : 4))
            return false;
        break;
    case BI_BITFIELDS:
        if (read.m_wBitCount != 16 && read.m_wBitCount != 32)
            return false;
        if (read.m_dwHeaderSize == kInfoHeaderSize)
            masks = 12;
        break;
    default:
        return false;
    }

    // A table may state fewer colours than the bit count allows, never more;
    // above 8 bits any table is optional and only its stated size is present.
    quint64 entries = read.m_dwColorsUsed;
    if (read.m_wBitCount <= 8) {
        const quint64 most = quint64(1) << read.m_wBitCount;
        if (entries > most)
            return false;
        if (entries == 0)
            entries = most;
    }
    const quint64 tableStart = kFileHeaderSize + quint64(read.m_dwHeaderSize) + masks;
    const quint64 tableEnd = tableStart + entries * entrySize;
    if (tableEnd > total)
        return false;

    const quint64 bitsOffset = Get32(p, 10) != 0 ? Get32(p, 10) : tableEnd;
    if (bitsOffset < tableEnd || bitsOffset >= total)
        return false;
    read.m_dwBitsOffset = static_cast<DWORD>(bitsOffset);

    if (read.m_dwCompression == BI_RGB || read.m_dwCompression == BI_BITFIELDS) {
        const quint64 stride = ((quint64(read.m_nWidth) * read.m_wBitCount + 31) / 32) * 4;
        if (stride * quint64(read.m_nHeight) > total - bitsOffset)
            return false;
    }

    if (entries <= kMaxPaletteEntries) {
        read.m_colorTable.reserve(static_cast<qsizetype>(entries));
        for (quint64 i = 0; i < entries; ++i) {
            const unsigned char* e = p + tableStart + i * entrySize;
            read.m_colorTable.append(qRgb(e[2], e[1], e[0]));
        }
    }
    *this = std::move(read);
    return true;
}

quint64 CDibHeader::PaletteSize() const
{
    if (m_dwColorsUsed != 0)
        return m_dwColorsUsed;
    return m_wBitCount < 32 ? quint64(1) << m_wBitCount : quint64(1) << 32;
}

QList<QRgb> CDibHeader::Palette() const
{
    if (UsesHalftonePalette())
        return {};
    return m_colorTable.mid(0, static_cast<qsizetype>(PaletteSize()));
}

QImage CDibHeader::DecodePicture(const QByteArray& bytes)
{
    const bool bitmap = bytes.startsWith("BM");
    if (bitmap) {
        CDibHeader header;
        if (!header.Parse(bytes))
            return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, bitmap ? QByteArray("bmp") : QByteArray());
    const QSize size = reader.size();
    if (size.isValid() && quint64(size.width()) * quint64(size.height()) > kMaxPixels)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// Bitmap headers checked against the bytes present, and picture decoding that refuses damaged data.
#include "interview/ui/DibHeader.h"

#include <QBuffer>
#include <QImageReader>

bool CDibHeader::Parse(const QByteArray& bytes)
{
    *this = CDibHeader();
    const quint64 total = static_cast<quint64>(bytes.size());
    // The 14-byte file header and the 4-byte size field of the bitmap header must both be present
    // before anything else is read.
    if (total < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;

    dib::HeaderRules rules;
    rules.bRareHeaderSizes = true;
    rules.bCoreHighColour = true;
    rules.nMaxPixels = kMaxPixels;
    const std::optional<dib::Layout> l = dib::ReadHeaderAndTable(bytes, kFileHeaderSize, rules);
    if (!l)
        return false;

    // The file header may leave a gap between the colour table and the pixels.
    const quint64 tableEnd = static_cast<quint64>(l->nBitsOffset);
    const DWORD statedOffset = platform::le::Get32(bytes.constData(), dib::kOffFileBitsOffset);
    const quint64 bitsOffset = statedOffset != 0 ? statedOffset : tableEnd;
    // A stated offset that points into the header or the table is refused, and so is one at or
    // past the end, so at least one byte of pixels must follow.
    if (bitsOffset < tableEnd || bitsOffset >= total)
        return false;
    // Only uncompressed rows have a fixed length to check here, because run-length data varies.
    // For example, 100 rows of stride 12 need 1200 bytes after bitsOffset.
    if (l->dwCompression == BI_RGB || l->dwCompression == BI_BITFIELDS) {
        if (quint64(l->nStride) * quint64(l->nHeight) > total - bitsOffset)
            return false;
    }

    CDibHeader read;
    read.m_nWidth = l->nWidth;
    read.m_nHeight = l->nHeight;
    read.m_bTopDown = l->bTopDown;
    read.m_wBitCount = l->wBitCount;
    read.m_dwCompression = l->dwCompression;
    read.m_dwHeaderSize = l->dwHeaderSize;
    read.m_dwColorsUsed = l->dwColorsUsed;
    read.m_dwBitsOffset = static_cast<DWORD>(bitsOffset);
    if (l->dwTableEntries <= kMaxPaletteEntries)
        read.m_colorTable = dib::ReadColorTable(bytes, *l);
    *this = std::move(read);
    return true;
}

quint64 CDibHeader::PaletteSize() const
{
    if (m_dwColorsUsed != 0)
        return m_dwColorsUsed;
    // With 8 bits and no stated count this gives 256, so the bitmap keeps its own palette. With 24
    // bits it gives 16777216, which is above 256, so the halftone palette stands in.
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
    // The size is read before decoding, so an oversized picture is refused without allocating its
    // pixels. When the size is unknown, the code goes on to the read.
    if (size.isValid() && quint64(size.width()) * quint64(size.height()) > kMaxPixels)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

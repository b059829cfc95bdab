// Fuzz target: device-independent bitmaps from arbitrary bytes, read where the programs read stored
// picture bytes: a control file's button pictures (packed DIBs: layout, picture and palette for a display
// of at most 256 colours) and picture files (bitmap files: the header check, the palette, the decoded
// picture, and the bits the interview build stores from such a file). A packed DIB that reads is written
// as a bitmap file whose stored bits read back to the same layout and the same picture.
//
// The first byte chooses the form: even a packed DIB, odd a bitmap file. Picture files in other formats
// go to the image library's own readers and are left out.
//
// With VEK_FUZZ_SEEDS set to a folder, the target writes its seeds there and ends: a standard button
// picture as the suite stores it and its bitmap file, and small packed DIBs of each header kind, depth
// and compression spelled out from the header layout.
#include "fuzz/FuzzStart.h"
#include "interview/engine/ZicDoc.h"
#include "interview/ui/DibHeader.h"
#include "interview/ui/DibLayout.h"
#include "interview/ui/Palette.h"
#include "platform/File.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

void Require(bool bHolds, const char* what)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "fuzz_dib: %s\n", what);
    std::abort();
}

// The largest picture decoded a second time for the comparison.
constexpr qsizetype kMaxCompared = 4 * 1024 * 1024;

bool SameLayout(const dib::Layout& a, const dib::Layout& b)
{
    return a.bCore == b.bCore && a.dwHeaderSize == b.dwHeaderSize && a.nWidth == b.nWidth
        && a.nHeight == b.nHeight && a.bTopDown == b.bTopDown && a.wBitCount == b.wBitCount
        && a.dwCompression == b.dwCompression && a.dwColorsUsed == b.dwColorsUsed
        && a.dwTableEntries == b.dwTableEntries && a.nBitsOffset == b.nBitsOffset
        && a.nBitsSize == b.nBitsSize;
}

// The same size, format, colour table and (bPixels) pixel bytes. (QImage's own comparison looks pixel indices
// up in the colour table, and a bitmap may hold indices past its table.)
bool SamePicture(const QImage& a, const QImage& b, bool bPixels)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.size() != b.size() || a.format() != b.format() || a.colorTable() != b.colorTable())
        return false;
    if (!bPixels)
        return true;
    const auto nBytes = static_cast<std::size_t>((qsizetype(a.width()) * a.depth() + 7) / 8);
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), nBytes) != 0)
            return false;
    }
    return true;
}

void CheckPacked(const QByteArray& packed)
{
    const std::optional<dib::Layout> layout = dib::ReadLayout(packed);
    const std::optional<DWORD> table = PaletteSize(packed);
    QList<QRgb> palette;
    const QImage picture = GetDDB(packed, &palette);
    CMakePalette maker;
    maker.CreateExactPalette(packed);
    CMakePalette octree;
    octree.CreateOcttreePalette(packed);
    const QByteArray file = dib::ToBmpFile(packed);
    if (!layout) {
        Require(
            picture.isNull() && file.isEmpty(), "a packed DIB that does not read gave a picture or a file");
        return;
    }
    Require(table.has_value(), "a packed DIB that reads has no colour table size");
    Require(!file.isEmpty(), "a packed DIB that reads gives no bitmap file");
    Require(palette.size() <= 256, "a palette of more than 256 colours");

    // The bits the build stores from that file read back to the same layout and picture.
    platform::MemFile mem(file);
    const std::optional<QByteArray> stored = CZicDoc::ReadDIBFile(&mem);
    Require(stored.has_value(), "a written bitmap file is not read");
    const std::optional<dib::Layout> again = dib::ReadLayout(*stored);
    Require(again.has_value() && SameLayout(*layout, *again), "the stored bits read as another layout");
    Require(*stored == packed.left(stored->size()), "the stored bits differ from the packed DIB");
    // A packed DIB may be of any size: a few bytes of run-length rows can stand for a picture as large
    // as the image library allocates (Qt's allocation limit). Such a picture is decoded once, not twice.
    // Pixels that run-length rows leave out are left unset by the image library, so two decodes of a
    // compressed bitmap agree only in size, format and colour table.
    const bool bRunLength = layout->dwCompression == dib::kBiRle8 || layout->dwCompression == dib::kBiRle4;
    if (picture.sizeInBytes() <= kMaxCompared)
        Require(SamePicture(GetDDB(*stored), picture, !bRunLength), "the stored bits give another picture");
    Require(dib::ToBmpFile(*stored) == file, "the stored bits write another bitmap file");
}

void CheckFile(const QByteArray& bytes)
{
    CDibHeader header;
    const bool bRead = header.Parse(bytes);
    if (bRead) {
        Require(header.m_nWidth > 0 && header.m_nHeight > 0, "a bitmap file read with no size");
        Require(quint64(header.m_nWidth) * quint64(header.m_nHeight) <= CDibHeader::kMaxPixels,
            "a bitmap file read past the pixel limit");
        Require(header.Palette().size() <= static_cast<qsizetype>(CDibHeader::kMaxPaletteEntries),
            "a bitmap file's palette is too large");
        header.UsesHalftonePalette();
    }
    if (bytes.startsWith("BM")) {
        const QImage picture = CDibHeader::DecodePicture(bytes);
        Require(bRead || picture.isNull(), "a refused bitmap file gave a picture");
        if (!picture.isNull())
            Require(picture.width() == header.m_nWidth && picture.height() == header.m_nHeight,
                "a bitmap file decodes to another size");
    }
    // The interview build stores what follows the file header; the programs read it as a packed DIB.
    platform::MemFile mem(bytes);
    if (const std::optional<QByteArray> stored = CZicDoc::ReadDIBFile(&mem))
        CheckPacked(*stored);
}

// ---- seeds ----

void Put16(QByteArray& out, WORD v)
{
    out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
}
void Put32(QByteArray& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A packed DIB under a 40-byte header (or a 12-byte core header), its table of nColors entries and
// the rows given; stride and size from the layout.
QByteArray Packed(LONG w, LONG h, WORD bits, DWORD compression, int nColors, const QByteArray& rows,
    bool bCore = false, const QByteArray& masks = {})
{
    QByteArray out;
    if (bCore) {
        Put32(out, dib::kCoreHeaderSize);
        Put16(out, static_cast<WORD>(w));
        Put16(out, static_cast<WORD>(h));
        Put16(out, 1);
        Put16(out, bits);
    } else {
        Put32(out, dib::kInfoHeaderSize);
        Put32(out, static_cast<DWORD>(w));
        Put32(out, static_cast<DWORD>(h));
        Put16(out, 1);
        Put16(out, bits);
        Put32(out, compression);
        Put32(out, static_cast<DWORD>(rows.size()));
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, static_cast<DWORD>(nColors));
        Put32(out, 0);
        out.append(masks);
    }
    for (int i = 0; i < nColors; ++i) {
        const char c = static_cast<char>(i * 255 / std::max(1, nColors - 1));
        out.append(c).append(static_cast<char>(255 - c)).append(c);
        if (!bCore)
            out.append('\0');
    }
    return out + rows;
}

QByteArray Rows(LONG w, LONG h, WORD bits, char fill)
{
    const int stride = (w * bits + 31) / 32 * 4;
    QByteArray rows;
    for (LONG y = 0; y < h; ++y)
        for (int x = 0; x < stride; ++x)
            rows.append(static_cast<char>(fill + y * 7 + x));
    return rows;
}

void WriteSeed(const QString& folder, char selector, const char* name, const QByteArray& bytes)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    const QByteArray content = selector + bytes;
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size(),
        "a seed cannot be written");
}

void WriteSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    const QByteArray standard = CZicDoc::GetVekBitmap(4011);
    Require(!standard.isEmpty(), "no standard picture");
    WriteSeed(folder, 0, "standard_4011", standard);
    const QByteArray oneBit = Packed(9, 3, 1, dib::kBiRgb, 2, Rows(9, 3, 1, 0x55));
    const QByteArray eightBit = Packed(5, 2, 8, dib::kBiRgb, 4, Rows(5, 2, 8, 0));
    // RLE8: a run of 3 of colour 1, two literal pixels, end of line; the same; end of bitmap.
    const QByteArray rle8Rows("\x03\x01\x00\x02\x02\x03\x00\x00\x03\x01\x00\x02\x02\x03\x00\x00\x00\x01", 18);
    const QByteArray rle8 = Packed(5, 2, 8, dib::kBiRle8, 4, rle8Rows);
    const QByteArray rle4Rows("\x04\x12\x00\x00\x04\x21\x00\x01", 8);
    const QByteArray rle4 = Packed(4, 2, 4, dib::kBiRle4, 3, rle4Rows);
    QByteArray masks;
    Put32(masks, 0xF800);
    Put32(masks, 0x07E0);
    Put32(masks, 0x001F);
    const QByteArray sixteen = Packed(3, 2, 16, dib::kBiBitfields, 0, Rows(3, 2, 16, 9), false, masks);
    const QByteArray twentyFour = Packed(3, 2, 24, dib::kBiRgb, 0, Rows(3, 2, 24, 1));
    const QByteArray thirtyTwo = Packed(2, 2, 32, dib::kBiRgb, 0, Rows(2, 2, 32, 2));
    const QByteArray core = Packed(6, 2, 4, dib::kBiRgb, 16, Rows(6, 2, 4, 0x12), true);
    WriteSeed(folder, 0, "one_bit", oneBit);
    WriteSeed(folder, 0, "eight_bit", eightBit);
    WriteSeed(folder, 0, "rle8", rle8);
    WriteSeed(folder, 0, "rle4", rle4);
    WriteSeed(folder, 0, "bitfields_16", sixteen);
    WriteSeed(folder, 0, "rgb_24", twentyFour);
    WriteSeed(folder, 0, "rgb_32", thirtyTwo);
    WriteSeed(folder, 0, "core_4", core);
    WriteSeed(folder, 1, "file_eight_bit", dib::ToBmpFile(eightBit));
    WriteSeed(folder, 1, "file_rle4", dib::ToBmpFile(rle4));
    WriteSeed(folder, 1, "file_core_4", dib::ToBmpFile(core));
    WriteSeed(folder, 1, "file_rgb_24", dib::ToBmpFile(twentyFour));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzstart::QuietApplication(argc, argv);
    fuzzstart::SeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    if ((data[0] & 1) == 0)
        CheckPacked(bytes);
    else
        CheckFile(bytes);
    return 0;
}

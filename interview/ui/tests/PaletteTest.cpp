// Tests of packed-DIB checks, palette sizes, exact and octree palettes, and GetDDB.
#include "interview/ui/Palette.h"

#include "interview/engine/ZicDoc.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

using platform::le::Put16;
using platform::le::Put32;

namespace {

// A 40-byte BITMAPINFOHEADER written field by field from the documented layout.
QByteArray InfoHeader(LONG nWidth, LONG nHeight, WORD wBits, DWORD dwCompression = 0, DWORD dwClrUsed = 0,
    DWORD dwSizeImage = 0, WORD wPlanes = 1)
{
    QByteArray h(40, '\0');
    Put32(h.data(), 0, 40);
    Put32(h.data(), 4, static_cast<DWORD>(nWidth));
    Put32(h.data(), 8, static_cast<DWORD>(nHeight));
    Put16(h.data(), 12, wPlanes);
    Put16(h.data(), 14, wBits);
    Put32(h.data(), 16, dwCompression);
    Put32(h.data(), 20, dwSizeImage);
    Put32(h.data(), 32, dwClrUsed);
    return h;
}

// A 12-byte BITMAPCOREHEADER.
QByteArray CoreHeader(WORD wWidth, WORD wHeight, WORD wBits)
{
    QByteArray h(12, '\0');
    Put32(h.data(), 0, 12);
    Put16(h.data(), 4, wWidth);
    Put16(h.data(), 6, wHeight);
    Put16(h.data(), 8, 1);
    Put16(h.data(), 10, wBits);
    return h;
}

QByteArray Zeros(qsizetype n)
{
    return QByteArray(n, '\0');
}

// 2 x 2, 8 bits, three used colours, rows bottom-up:
// top row blue, red; bottom row red, green.
const QByteArray kDib8 = vektest::Hex("28000000 02000000 02000000 0100 0800 00000000 00000000"
                                      "00000000 00000000 03000000 00000000"
                                      "0000FF00 00FF0000 FF000000" // red, green, blue (B G R 0)
                                      "00010000" // bottom row: red, green, padding
                                      "02000000"); // top row: blue, red, padding

// 2 x 2, 24 bits, rows top-down (negative height), each row padded to 8 bytes.
const QByteArray kDib24TopDown = vektest::Hex("28000000 02000000 FEFFFFFF 0100 1800 00000000 00000000"
                                              "00000000 00000000 00000000 00000000"
                                              "302010 605040 0000" // top: (10,20,30) (40,50,60) as B G R
                                              "FFFFFF 000000 0000"); // bottom: white, black

// 2 x 1 core header, 4 bits: 16 three-byte entries, then one row of one byte.
QByteArray CoreDib4()
{
    QByteArray d = vektest::Hex("0C000000 0200 0100 0100 0400");
    for (int i = 0; i < 16; ++i)
        d.append(vektest::Bytes({ i * 16, i * 8, i })); // B G R: entry i is red i, green 8i, blue 16i
    d.append(vektest::Hex("1F000000")); // pixel 0 = entry 1, pixel 1 = entry 15
    return d;
}

std::vector<QRgb> Vec(const QList<QRgb>& list)
{
    return std::vector<QRgb>(list.begin(), list.end());
}

// ---- PaletteSize ----

struct SizeCase
{
    const char* name;
    QByteArray dib;
    std::optional<DWORD> expected;
};

class PaletteSizeTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(PaletteSizeTest, GivesTableBytes)
{
    EXPECT_EQ(PaletteSize(GetParam().dib), GetParam().expected);
}

QByteArray TooManyColours()
{
    // 24 bits with a used-colour count that would overflow four bytes per entry.
    return InfoHeader(1, 1, 24, 0, 0x40000001) + Zeros(64);
}

QByteArray WithHeaderSize(QByteArray d, DWORD dwSize)
{
    Put32(d.data(), 0, dwSize);
    return d;
}

INSTANTIATE_TEST_SUITE_P(Headers, PaletteSizeTest,
    ::testing::Values(SizeCase { "Core1", CoreHeader(1, 1, 1) + Zeros(6), 6u },
        SizeCase { "Core4", CoreHeader(1, 1, 4) + Zeros(48), 48u },
        SizeCase { "Core8", CoreHeader(1, 1, 8) + Zeros(768), 768u },
        SizeCase { "Core24", CoreHeader(1, 1, 24), 0u },
        SizeCase { "Info1", InfoHeader(1, 1, 1) + Zeros(8), 8u },
        SizeCase { "Info4", InfoHeader(1, 1, 4) + Zeros(64), 64u },
        SizeCase { "Info8NoCount", InfoHeader(1, 1, 8) + Zeros(1024), 1024u },
        SizeCase { "Info8Count20", InfoHeader(1, 1, 8, 0, 20) + Zeros(80), 80u },
        SizeCase { "Info24", InfoHeader(1, 1, 24), 0u },
        SizeCase { "Info24Count5", InfoHeader(1, 1, 24, 0, 5) + Zeros(20), 20u },
        SizeCase { "Info16Bitfields", InfoHeader(1, 1, 16, 3) + Zeros(12), 0u },
        SizeCase { "Empty", QByteArray(), std::nullopt },
        SizeCase { "HeaderCut", InfoHeader(1, 1, 8).left(30), std::nullopt },
        SizeCase { "CoreHeaderCut", CoreHeader(1, 1, 4).left(10), std::nullopt },
        SizeCase { "UnknownHeaderSize", WithHeaderSize(InfoHeader(1, 1, 24), 20), std::nullopt },
        SizeCase { "HeaderSize52", WithHeaderSize(InfoHeader(1, 1, 24) + Zeros(12), 52), std::nullopt },
        SizeCase { "HeaderSize56", WithHeaderSize(InfoHeader(1, 1, 24) + Zeros(16), 56), std::nullopt },
        SizeCase { "HeaderSize64", WithHeaderSize(InfoHeader(1, 1, 24) + Zeros(24), 64), std::nullopt },
        SizeCase { "HeaderSize108", WithHeaderSize(InfoHeader(1, 1, 24) + Zeros(68), 108), 0u },
        SizeCase { "TableCut", InfoHeader(1, 1, 8) + Zeros(100), std::nullopt },
        SizeCase { "CoreTableCut", CoreHeader(1, 1, 4) + Zeros(47), std::nullopt },
        SizeCase { "CountAboveBits", InfoHeader(1, 1, 8, 0, 300) + Zeros(1200), std::nullopt },
        SizeCase { "CountOverflows", TooManyColours(), std::nullopt },
        SizeCase { "BitCount3", InfoHeader(1, 1, 3) + Zeros(32), std::nullopt },
        SizeCase { "Core16", CoreHeader(1, 1, 16), std::nullopt },
        SizeCase { "Core32", CoreHeader(1, 1, 32), std::nullopt },
        SizeCase { "TwoPlanes", InfoHeader(1, 1, 24, 0, 0, 0, 2), std::nullopt },
        SizeCase { "ZeroWidth", InfoHeader(0, 1, 24), std::nullopt },
        SizeCase { "BitfieldsMasksCut", InfoHeader(1, 1, 32, 3) + Zeros(8), std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- GetDDB ----

TEST(GetDDBTest, EightBitBottomUpGivesSizeAndColours)
{
    const QImage image = GetDDB(kDib8);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 255, 0));
}

// The designer's standard button pictures, through the reader the question
// screen decodes a control file's pictures with: each state in its colours.
TEST(GetDDBTest, StandardButtonPicturesDecodeInTheirStatesColours)
{
    struct Set
    {
        UINT nBase;
        QPoint symbol; // a point inside the symbol in every state
    };
    const Set sets[]
        = { { 4010, { 62, 82 } }, { 4015, { 62, 82 } }, { 4020, { 75, 57 } }, { 4025, { 75, 57 } },
              { 4030, { 75, 50 } }, { 4035, { 75, 50 } }, { 4040, { 75, 60 } }, { 4045, { 75, 60 } } };
    const QRgb black = qRgb(0, 0, 0);
    const QRgb green = qRgb(0, 0x80, 0);
    const QRgb grey = qRgb(0x80, 0x80, 0x80);
    const QRgb white = qRgb(0xFF, 0xFF, 0xFF);
    // Normal, pressed, focused, disabled: the symbol's colour, and the top left
    // corner, lit on a raised face and dark on the sunken one.
    const QRgb symbol[4] = { black, green, green, grey };
    const QRgb corner[4] = { white, black, white, white };
    for (const Set& set : sets) {
        for (UINT k = 0; k < 4; ++k) {
            const UINT id = set.nBase + k + 1;
            const QImage image = GetDDB(CZicDoc::GetVekBitmap(id));
            ASSERT_EQ(image.size(), QSize(150, 150)) << id;
            EXPECT_EQ(image.pixel(set.symbol), symbol[k]) << id;
            EXPECT_EQ(image.pixel(1, 1), corner[k]) << id;
            EXPECT_EQ(image.pixel(20, 138), qRgb(0xC0, 0xC0, 0xC0)) << id;
        }
    }
}

TEST(GetDDBTest, TwentyFourBitTopDownGivesColours)
{
    const QImage image = GetDDB(kDib24TopDown);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0x40, 0x50, 0x60));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
}

TEST(GetDDBTest, CoreHeaderFourBitGivesColours)
{
    const QImage image = GetDDB(CoreDib4());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(1, 8, 16));
    EXPECT_EQ(image.pixel(1, 0), qRgb(15, 120, 240));
}

TEST(GetDDBTest, SixteenBitUsesFiveFiveFiveMasks)
{
    // One row: pure red (0x7C00), pure blue (0x001F).
    const QByteArray d = InfoHeader(2, 1, 16) + vektest::Hex("007C 1F00");
    const QImage image = GetDDB(d);
    ASSERT_FALSE(image.isNull());
    // The picture library widens five bits by shifting, so full is 248 or more.
    const QRgb red = image.pixel(0, 0);
    const QRgb blue = image.pixel(1, 0);
    EXPECT_GE(qRed(red), 248);
    EXPECT_EQ(qGreen(red) + qBlue(red), 0);
    EXPECT_GE(qBlue(blue), 248);
    EXPECT_EQ(qRed(blue) + qGreen(blue), 0);
}

TEST(GetDDBTest, RunLengthEightBitIsRead)
{
    // Bottom row: two pixels of colour 0, end of line; top row: two of colour 1, end of bitmap.
    const QByteArray d = InfoHeader(2, 2, 8, 1, 2, 8) + vektest::Hex("0000FF00 00FF0000")
        + vektest::Hex("0200 0000 0201 0001");
    const QImage image = GetDDB(d);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
}

TEST(GetDDBTest, BytesAfterThePixelsAreIgnored)
{
    const QImage image = GetDDB(kDib8 + Zeros(50));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
}

TEST(GetDDBTest, BmpFileHeaderPointsAtThePixels)
{
    const QByteArray file = dib::ToBmpFile(kDib8);
    ASSERT_EQ(file.size(), 14 + kDib8.size());
    EXPECT_EQ(vektest::Dump(file.left(14)),
        "42 4d 4a 00 00 00 00 00 00 00 42 00 00 00"); // size 74, bits at 14 + 52
    EXPECT_EQ(file.mid(14), kDib8);
}

struct DamagedCase
{
    const char* name;
    QByteArray dib;
};

class GetDDBDamagedTest : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(GetDDBDamagedTest, GivesNoPicture)
{
    QList<QRgb> palette { qRgb(1, 2, 3) };
    EXPECT_TRUE(GetDDB(GetParam().dib, &palette).isNull());
    EXPECT_FALSE(dib::ReadLayout(GetParam().dib).has_value());
    // A refused bitmap leaves the caller's palette alone.
    ASSERT_EQ(palette.size(), 1);
    EXPECT_EQ(palette[0], qRgb(1, 2, 3));
}

QByteArray Patched(QByteArray d, std::size_t off, DWORD v)
{
    Put32(d.data(), off, v);
    return d;
}

INSTANTIATE_TEST_SUITE_P(Damaged, GetDDBDamagedTest,
    ::testing::Values(DamagedCase { "Empty", QByteArray() }, DamagedCase { "HeaderOnly", kDib8.left(40) },
        DamagedCase { "LastPixelByteMissing", kDib8.left(kDib8.size() - 1) },
        DamagedCase { "TableCut", kDib8.left(48) },
        DamagedCase { "HugeWidth", Patched(kDib8, 4, 0x7FFFFFFF) },
        DamagedCase { "HugeHeight", Patched(kDib8, 8, 0x7FFFFFFF) },
        DamagedCase { "HugeNegativeHeight", Patched(kDib8, 8, 0x80000001) },
        DamagedCase { "LowestHeight", Patched(kDib8, 8, 0x80000000) },
        DamagedCase { "NegativeWidth", Patched(kDib8, 4, static_cast<DWORD>(-2)) },
        DamagedCase { "ZeroHeight", Patched(kDib8, 8, 0) },
        DamagedCase { "ColourCountBeyondData", Patched(kDib8, 32, 256) },
        DamagedCase { "ColourCountAboveBits", Patched(kDib8, 32, 257) },
        DamagedCase { "ColourCountNegative", Patched(kDib24TopDown, 32, 0xFFFFFFFF) },
        DamagedCase { "HeaderSizeBeyondData", Patched(kDib8, 0, 124) },
        DamagedCase { "HeaderSizeHuge", Patched(kDib8, 0, 0xFFFFFFF0) },
        DamagedCase { "Jpeg", Patched(kDib24TopDown, 16, 4) },
        DamagedCase { "BitfieldsOnEightBits", Patched(kDib8, 16, 3) },
        DamagedCase { "Rle8ImageSizeBeyondData", InfoHeader(2, 2, 8, 1, 2, 1000) + Zeros(8) + Zeros(8) },
        DamagedCase { "Rle8ImageSizeZero", InfoHeader(2, 2, 8, 1, 2, 0) + Zeros(8) + Zeros(8) },
        DamagedCase { "Rle8TopDown", InfoHeader(2, -2, 8, 1, 2, 4) + Zeros(8) + vektest::Hex("00010000") },
        DamagedCase { "Rle4OnEightBits", InfoHeader(2, 2, 8, 2, 2, 4) + Zeros(8) + vektest::Hex("00010000") },
        DamagedCase { "CoreWidthZero", QByteArray(CoreDib4()).replace(4, 2, vektest::Hex("0000")) },
        DamagedCase { "CorePixelsCut", CoreDib4().left(12 + 48 + 3) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetDDBTest, PackedDibHasNoPixelCap)
{
    // Run-length pixels of 5000 x 5000 in four bytes: only the stated size is checked.
    const QByteArray d = InfoHeader(5000, 5000, 8, 1, 2, 4) + Zeros(8) + vektest::Hex("00000001");
    const std::optional<dib::Layout> l = dib::ReadLayout(d);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->nWidth, 5000);
    EXPECT_EQ(l->nBitsSize, 4);
}

TEST(GetDDBTest, EveryTruncationGivesNoPicture)
{
    for (const QByteArray& d : { kDib8, kDib24TopDown, CoreDib4() }) {
        for (qsizetype n = 0; n < d.size(); ++n)
            EXPECT_TRUE(GetDDB(d.left(n)).isNull()) << "cut at " << n;
    }
}

TEST(GetDDBTest, AnyHeaderByteChangedNeverReadsPastTheData)
{
    for (const QByteArray& base : { kDib8, kDib24TopDown }) {
        for (int off = 0; off < 40; ++off) {
            for (int v : { 0x00, 0x01, 0x7F, 0x80, 0xFF }) {
                QByteArray d = base;
                d[off] = static_cast<char>(v);
                QList<QRgb> palette;
                const QImage image = GetDDB(d, &palette);
                if (image.isNull())
                    continue;
                // A picture that is made fits in the bytes it came from.
                const std::optional<dib::Layout> l = dib::ReadLayout(d);
                ASSERT_TRUE(l.has_value());
                EXPECT_LE(l->nBitsOffset + l->nBitsSize, d.size());
                EXPECT_LE(qint64(image.width()) * image.height() * l->wBitCount, qint64(d.size()) * 8);
                EXPECT_LE(palette.size(), 256);
            }
        }
    }
}

TEST(GetDDBTest, PaletteDisplayGetsTheColourTableForEightBits)
{
    QList<QRgb> palette;
    ASSERT_FALSE(GetDDB(kDib8, &palette).isNull());
    EXPECT_EQ(Vec(palette), (std::vector<QRgb> { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255) }));
}

TEST(GetDDBTest, PaletteDisplayGetsTheListedColoursOfATrueColourBitmap)
{
    // 24 bits listing two colours: the listed ones are used, not the pixels'.
    const QByteArray d
        = InfoHeader(1, 1, 24, 0, 2) + vektest::Hex("01020300 04050600") + vektest::Hex("FFFFFF00");
    QList<QRgb> palette;
    ASSERT_FALSE(GetDDB(d, &palette).isNull());
    EXPECT_EQ(Vec(palette), (std::vector<QRgb> { qRgb(3, 2, 1), qRgb(6, 5, 4) }));
}

TEST(GetDDBTest, PaletteDisplayGetsAnOctreePaletteForTrueColour)
{
    QList<QRgb> palette;
    ASSERT_FALSE(GetDDB(kDib24TopDown, &palette).isNull());
    const std::set<QRgb> got(palette.begin(), palette.end());
    EXPECT_EQ(got,
        (std::set<QRgb> {
            qRgb(0x10, 0x20, 0x30), qRgb(0x40, 0x50, 0x60), qRgb(255, 255, 255), qRgb(0, 0, 0) }));
}

// ---- CMakePalette ----

TEST(CMakePaletteTest, CoreFourBitWithoutCountGivesSixteenEntries)
{
    CMakePalette maker;
    const QList<QRgb> palette = maker.CreateExactPalette(CoreDib4());
    ASSERT_EQ(palette.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(palette[i], qRgb(i, 8 * i, 16 * i)) << i;
}

TEST(CMakePaletteTest, ExactPaletteSkipsTheBitfieldMasks)
{
    // 16 bits with masks after a 40-byte header and two listed colours.
    const QByteArray d = InfoHeader(1, 1, 16, 3, 2) + vektest::Hex("00F80000 E0070000 1F000000")
        + vektest::Hex("0A0B0C00 0D0E0F00") + vektest::Hex("00000000");
    CMakePalette maker;
    EXPECT_EQ(Vec(maker.CreateExactPalette(d)),
        (std::vector<QRgb> { qRgb(0x0C, 0x0B, 0x0A), qRgb(0x0F, 0x0E, 0x0D) }));
}

TEST(CMakePaletteTest, ExactPaletteOfTrueColourWithoutTableIsEmpty)
{
    CMakePalette maker;
    EXPECT_TRUE(maker.CreateExactPalette(kDib24TopDown).isEmpty());
    EXPECT_TRUE(maker.CreateExactPalette(kDib8.left(50)).isEmpty());
}

// A 24-bit bottom-up bitmap whose pixel (x, y) has colour f(x, y).
template <class F> QByteArray Dib24(int nWidth, int nHeight, F colourOf)
{
    const int nStride = (nWidth * 3 + 3) / 4 * 4;
    QByteArray d = InfoHeader(nWidth, nHeight, 24);
    for (int y = 0; y < nHeight; ++y) {
        QByteArray row(nStride, '\0');
        for (int x = 0; x < nWidth; ++x) {
            const QRgb c = colourOf(x, y);
            row[3 * x] = static_cast<char>(qBlue(c));
            row[3 * x + 1] = static_cast<char>(qGreen(c));
            row[3 * x + 2] = static_cast<char>(qRed(c));
        }
        d.append(row);
    }
    return d;
}

TEST(CMakePaletteTest, TenThousandColoursGiveAtMost236Entries)
{
    const QByteArray d = Dib24(
        100, 100, [](int x, int y) { return qRgb(x * 255 / 99, y * 255 / 99, (x * 37 + y * 11) % 256); });
    CMakePalette maker;
    const QList<QRgb> palette = maker.CreateOcttreePalette(d);
    EXPECT_LE(palette.size(), 236);
    // Reduction merges only as far as needed: the palette is still rich.
    EXPECT_GT(palette.size(), 100);
    // Both dark and light corners of the picture keep a colour near them.
    auto nearest = [&](QRgb c) {
        int best = std::numeric_limits<int>::max();
        for (QRgb p : palette)
            best = std::min(best,
                std::abs(qRed(p) - qRed(c)) + std::abs(qGreen(p) - qGreen(c))
                    + std::abs(qBlue(p) - qBlue(c)));
        return best;
    };
    EXPECT_LT(nearest(qRgb(0, 0, 0)), 100);
    EXPECT_LT(nearest(qRgb(255, 255, 0)), 150);
}

TEST(CMakePaletteTest, FewColoursAreKeptExactly)
{
    const QRgb colours[] = { qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200) };
    const QByteArray d = Dib24(5, 3, [&](int x, int y) { return colours[(x + y) % 3]; });
    CMakePalette maker;
    const QList<QRgb> palette = maker.CreateOcttreePalette(d);
    EXPECT_EQ(std::set<QRgb>(palette.begin(), palette.end()),
        std::set<QRgb>(std::begin(colours), std::end(colours)));
    EXPECT_EQ(palette.size(), 3);
}

TEST(CMakePaletteTest, ColoursSharingALeafAreAveraged)
{
    // Six levels keep the top six bits; these differ only in the low two.
    const QByteArray d = Dib24(2, 1, [](int x, int) { return x ? qRgb(3, 3, 3) : qRgb(0, 0, 0); });
    CMakePalette maker;
    EXPECT_EQ(Vec(maker.CreateOcttreePalette(d)), (std::vector<QRgb> { qRgb(1, 1, 1) }));
}

TEST(CMakePaletteTest, SixteenAndThirtyTwoBitPixelsUseTheirMasks)
{
    CMakePalette maker;
    // 5-5-5 by default: red, then white.
    const QByteArray d16 = InfoHeader(2, 1, 16) + vektest::Hex("007C FF7F");
    const QList<QRgb> p16 = maker.CreateOcttreePalette(d16);
    EXPECT_EQ(
        std::set<QRgb>(p16.begin(), p16.end()), (std::set<QRgb> { qRgb(255, 0, 0), qRgb(255, 255, 255) }));
    // 5-6-5 given as bit fields: pure green is 0x07E0.
    const QByteArray d565
        = InfoHeader(1, 1, 16, 3) + vektest::Hex("00F80000 E0070000 1F000000") + vektest::Hex("E0070000");
    EXPECT_EQ(Vec(maker.CreateOcttreePalette(d565)), (std::vector<QRgb> { qRgb(0, 255, 0) }));
    // 32 bits with red in the low byte by bit fields.
    const QByteArray d32
        = InfoHeader(1, 1, 32, 3) + vektest::Hex("FF000000 00FF0000 0000FF00") + vektest::Hex("FF000000");
    EXPECT_EQ(Vec(maker.CreateOcttreePalette(d32)), (std::vector<QRgb> { qRgb(255, 0, 0) }));
    // 32 bits by default: 0x00RRGGBB.
    const QByteArray d32d = InfoHeader(1, 1, 32) + vektest::Hex("30201000");
    EXPECT_EQ(Vec(maker.CreateOcttreePalette(d32d)), (std::vector<QRgb> { qRgb(0x10, 0x20, 0x30) }));
}

TEST(CMakePaletteTest, OctreeGivesNothingForPalettedOrDamagedBitmaps)
{
    CMakePalette maker;
    EXPECT_TRUE(maker.CreateOcttreePalette(kDib8).isEmpty());
    EXPECT_TRUE(maker.CreateOcttreePalette(kDib24TopDown.left(kDib24TopDown.size() - 1)).isEmpty());
    // The maker is reusable after a refusal.
    EXPECT_EQ(maker.CreateOcttreePalette(kDib24TopDown).size(), 4);
}

} // namespace

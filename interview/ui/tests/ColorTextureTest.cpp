// Tests of background textures and bitmap headers: sound pictures load, damaged bytes give no texture.
#include "interview/ui/BackgroundTexture.h"
#include "interview/ui/DibHeader.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// 2 x 2 pixels, 24 bits, bottom-up: bottom row red, green; top row blue, white.
// 14-byte file header, 40-byte info header, rows of 8 bytes (6 + 2 padding).
const QByteArray kBmp24 = vektest::Hex("42 4D 46 00 00 00 00 00 00 00 36 00 00 00"
                                       "28 00 00 00 02 00 00 00 02 00 00 00 01 00 18 00"
                                       "00 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00"
                                       "00 00 00 00 00 00 00 00"
                                       "00 00 FF 00 FF 00 00 00"
                                       "FF 00 00 FF FF FF 00 00");

// 2 x 1 pixels, 8 bits, a table of two colours (clrUsed 2): pixel 0 is colour 0
// (red 0x10, green 0x20, blue 0x30), pixel 1 colour 1 (0x40, 0x50, 0x60).
const QByteArray kBmp8 = vektest::Hex("42 4D 42 00 00 00 00 00 00 00 3E 00 00 00"
                                      "28 00 00 00 02 00 00 00 01 00 00 00 01 00 08 00"
                                      "00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00"
                                      "02 00 00 00 00 00 00 00"
                                      "30 20 10 00 60 50 40 00"
                                      "00 01 00 00");

// 2 x 1 pixels, 24 bits, with the 12-byte core header: black, white.
const QByteArray kBmpCore = vektest::Hex("42 4D 22 00 00 00 00 00 00 00 1A 00 00 00"
                                         "0C 00 00 00 02 00 01 00 01 00 18 00"
                                         "00 00 00 FF FF FF 00 00");

// kBmp24 with the bytes at `offset` replaced by the little-endian `value` of `size` bytes.
QByteArray Patched(QByteArray bytes, int offset, quint32 value, int size = 4)
{
    // Bytes are written lowest first. For example, value 0x10000 with size 4 at offset 10 writes
    // 00 00 01 00 at offsets 10 to 13. The offsets must lie inside the array.
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(DibHeader, ReadsTheInfoHeader)
{
    CDibHeader h;
    // The offsets the tests patch follow the standard bitmap layout: pixel offset at 10, header
    // size at 14, width at 18, height at 22, planes at 26, bit count at 28, compression at 30 and
    // colours used at 46.
    ASSERT_TRUE(h.Parse(kBmp24));
    EXPECT_EQ(h.m_nWidth, 2);
    EXPECT_EQ(h.m_nHeight, 2);
    EXPECT_FALSE(h.m_bTopDown);
    EXPECT_EQ(h.m_wBitCount, 24);
    // 54 is the 14-byte file header plus the 40-byte info header, with no colour table in between
    // for 24 bits.
    EXPECT_EQ(h.m_dwBitsOffset, 54u);
    // A 24-bit picture states no colour table, so the header reports the halftone palette and an
    // empty palette.
    EXPECT_TRUE(h.UsesHalftonePalette());
    EXPECT_TRUE(h.Palette().isEmpty());
}

TEST(DibHeader, ReadsTheStatedColourTable)
{
    CDibHeader h;
    // The table entries are stored blue, green, red, reserved; the parser has to turn 30 20 10
    // into red 0x10, green 0x20, blue 0x30.
    ASSERT_TRUE(h.Parse(kBmp8));
    EXPECT_FALSE(h.UsesHalftonePalette());
    const QList<QRgb> palette = h.Palette();
    ASSERT_EQ(palette.size(), 2);
    EXPECT_EQ(palette[0], qRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(palette[1], qRgb(0x40, 0x50, 0x60));
}

TEST(DibHeader, ReadsTheCoreHeader)
{
    CDibHeader h;
    ASSERT_TRUE(h.Parse(kBmpCore));
    EXPECT_EQ(h.m_nWidth, 2);
    EXPECT_EQ(h.m_nHeight, 1);
    // Width and height here come from 16-bit fields of the 12-byte core header rather than the
    // 32-bit fields of the info header.
    EXPECT_EQ(h.m_dwHeaderSize, 12u);
}

TEST(DibHeader, TopDownHeightIsPositive)
{
    CDibHeader h;
    // The height -2, written as its unsigned form, marks top-down rows; the header still reports a
    // positive height of 2.
    ASSERT_TRUE(h.Parse(Patched(kBmp24, 22, static_cast<quint32>(-2))));
    EXPECT_TRUE(h.m_bTopDown);
    EXPECT_EQ(h.m_nHeight, 2);
}

// A 1 x 1, 24-bit bitmap file whose info header is `size` bytes long, the
// pixels right after it (pixel offset 0).
QByteArray WithInfoHeaderSize(quint32 size)
{
    // The file is cut to its two headers and then given the new header size, a 1 x 1 picture and,
    // next, a pixel offset of 0.
    QByteArray bytes = Patched(Patched(Patched(kBmp24.left(54), 14, size), 18, 1), 22, 1);
    bytes = Patched(bytes, 10, 0);
    // The header is padded with size - 40 zero bytes and followed by one 4-byte row: 3 pixel bytes
    // and 1 padding byte. With size 124 the pixels start at 14 + 124 = 138, which the test expects
    // the parser to work out from the offset of 0.
    return bytes + QByteArray(static_cast<qsizetype>(size) - 40, '\0') + vektest::Hex("01 02 03 00");
}

// Bitmap files take the rarer header sizes that packed bitmaps refuse.
TEST(DibHeader, ReadsTheRarerInfoHeaderSizes)
{
    for (quint32 size : { 52u, 56u, 64u, 108u, 124u }) {
        CDibHeader h;
        ASSERT_TRUE(h.Parse(WithInfoHeaderSize(size))) << size;
        EXPECT_EQ(h.m_dwHeaderSize, size);
        EXPECT_EQ(h.m_dwBitsOffset, 14 + size);
    }
}

// Bitmap files take 16 and 32 bits under a core header, which packed bitmaps refuse.
TEST(DibHeader, ReadsHighColourCoreHeaders)
{
    for (quint32 bits : { 16u, 32u }) {
        CDibHeader h;
        // Offset 24 in a core file is its bit count: 14 file-header bytes, then 4 for the size and
        // 2 each for width, height and planes.
        ASSERT_TRUE(h.Parse(Patched(kBmpCore, 24, bits, 2))) << bits;
        EXPECT_EQ(h.m_wBitCount, bits);
        EXPECT_TRUE(h.UsesHalftonePalette());
    }
}

// Run-length pixels are not measured against the bytes, so only the cap stops
// a forged size here.
TEST(DibHeader, PicturesAboveSixteenMegapixelsAreRefused)
{
    // With RLE8 compression and a height of 4096, only the width decides whether the cap is
    // passed.
    const QByteArray rle = Patched(Patched(kBmp8, 30, CDibHeader::BI_RLE8), 22, 4096);
    CDibHeader h;
    // 4096 x 4096 is 16,777,216 pixels, exactly at the cap and taken; 4097 x 4096 is 16,781,312
    // and refused, even though the pixel bytes are the same in both.
    EXPECT_TRUE(h.Parse(Patched(rle, 18, 4096)));
    EXPECT_FALSE(h.Parse(Patched(rle, 18, 4097)));
}

TEST(BackgroundTexture, SoundBitmapMakesATextureBrush)
{
    CBackgroundTexture texture;
    QBuffer buffer;
    buffer.setData(kBmp24);
    // The device form of Create reads from an open device, so the buffer is opened first.
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(texture.Create(buffer));
    ASSERT_TRUE(texture.HasTexture());
    const QImage& image = texture.GetImage();
    ASSERT_EQ(image.size(), QSize(2, 2));
    // The file's rows are bottom-up, so its second stored row, blue and white, becomes image row
    // 0.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(texture.GetBrush().style(), Qt::TexturePattern);
    EXPECT_EQ(texture.GetBrush().textureImage().size(), QSize(2, 2));
}

TEST(BackgroundTexture, PalettedBitmapUsesItsTable)
{
    CBackgroundTexture texture;
    ASSERT_TRUE(texture.Create(kBmp8));
    EXPECT_EQ(texture.GetImage().pixel(0, 0), qRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(texture.GetImage().pixel(1, 0), qRgb(0x40, 0x50, 0x60));
}

TEST(BackgroundTexture, OtherFormatsGoToTheImageReader)
{
    // A picture saved as PNG checks that non-bitmap bytes are decoded by the image reader.
    QImage source(3, 2, QImage::Format_RGB32);
    source.fill(qRgb(1, 2, 3));
    QByteArray png;
    QBuffer out(&png);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(source.save(&out, "PNG"));

    CBackgroundTexture texture;
    ASSERT_TRUE(texture.Create(png));
    EXPECT_EQ(texture.GetImage().size(), QSize(3, 2));
    // Half a PNG fails, and the earlier texture made from the whole file is dropped with it.
    EXPECT_FALSE(texture.Create(png.left(png.size() / 2)));
    EXPECT_FALSE(texture.HasTexture());
}

TEST(BackgroundTexture, FailureReplacesTheOldBrushWithNone)
{
    CBackgroundTexture texture;
    ASSERT_TRUE(texture.Create(kBmp24));
    // The two magic bytes alone fail, and the brush left behind has no style at all rather than
    // the old texture.
    EXPECT_FALSE(texture.Create(QByteArray("BM")));
    EXPECT_FALSE(texture.HasTexture());
    EXPECT_EQ(texture.GetBrush().style(), Qt::NoBrush);
}

TEST(BackgroundTexture, APictureThatCannotBeMadeIsReportedOnce)
{
    // The scripted prompt records each message in its log instead of showing it, and the scoped
    // prompt puts it in place for this test only.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CBackgroundTexture texture;
    EXPECT_FALSE(texture.Create(QByteArray("BM not a picture")));
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text, QStringLiteral("Unable to create background pattern."));
    EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Warning);
    // The screen asks again at its next layout: no second box for the same bytes.
    EXPECT_FALSE(texture.Create(QByteArray("BM not a picture")));
    EXPECT_EQ(prompt.Log().size(), 1);
    // No pattern stored is no fault; a sound one makes its brush without a word.
    EXPECT_FALSE(texture.Create(QByteArray()));
    ASSERT_TRUE(texture.Create(kBmp24));
    EXPECT_EQ(prompt.Log().size(), 1);
    // After a success, a failure with other bytes is reported again, making a second message.
    EXPECT_FALSE(texture.Create(QByteArray("GIF89a cut")));
    EXPECT_EQ(prompt.Log().size(), 2);
}

struct DamagedCase
{
    const char* name;
    QByteArray bytes;
};

// Each failing case is printed by its name rather than by its bytes.
void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedBitmap : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(DamagedBitmap, GivesNoTexture)
{
    CDibHeader h;
    // Each damaged file has to be refused both by the header parser and by the texture built from
    // it.
    EXPECT_FALSE(h.Parse(GetParam().bytes));
    CBackgroundTexture texture;
    EXPECT_FALSE(texture.Create(GetParam().bytes));
    EXPECT_FALSE(texture.HasTexture());
}

// Each case's name becomes its test name. Worked sizes: kBmp24 is 70 bytes, so a 124-byte header
// or a height of 3 (24 pixel bytes against 16) runs past the end. An offset of 20 lies inside the
// 54-byte headers, 58 inside kBmp8's table ending at 62, 257 colours exceed the 256 that 8 bits
// allow, and 200 colours need 800 bytes.
INSTANTIATE_TEST_SUITE_P(Table, DamagedBitmap,
    ::testing::Values(DamagedCase { "Empty", QByteArray() }, DamagedCase { "MagicOnly", QByteArray("BM") },
        DamagedCase { "FileHeaderOnly", kBmp24.left(14) },
        DamagedCase { "InfoHeaderCutShort", kBmp24.left(40) },
        DamagedCase { "PixelsCutShortByOne", kBmp24.left(kBmp24.size() - 1) },
        DamagedCase { "HeaderSizeZero", Patched(kBmp24, 14, 0) },
        DamagedCase { "HeaderSizeUnknown", Patched(kBmp24, 14, 41) },
        DamagedCase { "HeaderSizeHuge", Patched(kBmp24, 14, 0xFFFFFFFF) },
        DamagedCase { "HeaderLongerThanFile", Patched(kBmp24, 14, 124) },
        DamagedCase { "WidthZero", Patched(kBmp24, 18, 0) },
        DamagedCase { "WidthNegative", Patched(kBmp24, 18, static_cast<quint32>(-2)) },
        DamagedCase { "HeightZero", Patched(kBmp24, 22, 0) },
        DamagedCase { "HeightMostNegative", Patched(kBmp24, 22, 0x80000000) },
        DamagedCase { "HugeDimensions", Patched(Patched(kBmp24, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF) },
        DamagedCase { "TallerThanTheBytes", Patched(kBmp24, 22, 3) },
        DamagedCase { "PlanesZero", Patched(kBmp24, 26, 0, 2) },
        DamagedCase { "BitCountSeven", Patched(kBmp24, 28, 7, 2) },
        DamagedCase { "BitCountZero", Patched(kBmp24, 28, 0, 2) },
        DamagedCase { "CompressionJpeg", Patched(kBmp24, 30, 4) },
        DamagedCase { "CompressionUnknown", Patched(kBmp24, 30, 0xFFFFFFFF) },
        DamagedCase { "BitfieldsAt24Bits", Patched(kBmp24, 30, 3) },
        DamagedCase { "Rle8At24Bits", Patched(kBmp24, 30, 1) },
        DamagedCase { "TopDownRle", Patched(Patched(kBmp8, 30, 1), 22, static_cast<quint32>(-1)) },
        DamagedCase { "MoreColoursThanBits", Patched(kBmp8, 46, 257) },
        DamagedCase { "ColourTableBeyondTheBytes", Patched(kBmp8, 46, 200) },
        DamagedCase { "ColourCountHuge", Patched(kBmp24, 46, 0xFFFFFFFF) },
        DamagedCase { "PixelOffsetBeyondTheBytes", Patched(kBmp24, 10, 0x10000) },
        DamagedCase { "PixelOffsetHuge", Patched(kBmp24, 10, 0xFFFFFFFF) },
        DamagedCase { "PixelOffsetInsideTheHeader", Patched(kBmp24, 10, 20) },
        DamagedCase { "PixelOffsetInsideTheColourTable", Patched(kBmp8, 10, 58) },
        DamagedCase { "NotAPicture", QByteArray("this is no picture at all") },
        DamagedCase { "PngSignatureOnly", vektest::Hex("89 50 4E 47 0D 0A 1A 0A") },
        DamagedCase { "JpegStartOnly", vektest::Hex("FF D8 FF E0 00 10 4A 46 49 46") }),
    [](const auto& info) { return std::string(info.param.name); });

// Every cut of the sound files, and every header byte set to 0xFF or 0x00,
// reads without a crash; a cut never gives a texture.
TEST(BackgroundTexture, EveryCutAndEveryHeaderByteIsSafe)
{
    for (const QByteArray& good : { kBmp24, kBmp8, kBmpCore }) {
        for (qsizetype n = 0; n < good.size(); ++n) {
            CBackgroundTexture texture;
            // Every proper prefix fails, from the empty array up to one byte short.
            EXPECT_FALSE(texture.Create(good.left(n))) << "cut at " << n;
        }
        // Only the header bytes are overwritten: the first 54, or all 34 bytes of the core file.
        for (qsizetype i = 0; i < 54 && i < good.size(); ++i) {
            for (char v : { '\xFF', '\x00' }) {
                QByteArray bad = good;
                bad[i] = v;
                CBackgroundTexture texture;
                // The result is not checked: a changed byte may still leave a picture that loads,
                // and only finishing without a crash counts.
                texture.Create(bad);
            }
        }
    }
}

// The bounding box of the pixels drawn in `color`.
QRect Painted(const QImage& image, QRgb color)
{
    // The box grows by union with each matching pixel and stays empty when the colour is never
    // drawn.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == color)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(BackgroundTexture, DrawTextCentresWhenAsked)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    // Without antialiasing, each glyph pixel is exactly the drawn colour, so the box matches the
    // text's ink.
    font.setStyleStrategy(QFont::NoAntialias);
    for (bool centred : { true, false }) {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            CBackgroundTexture::DrawText(
                painter, RGB(200, 0, 0), QRect(0, 0, 200, 100), QStringLiteral("HH"), font, centred);
        }
        const QRect box = Painted(image, qRgb(200, 0, 0));
        ASSERT_FALSE(box.isEmpty()) << "centred " << centred;
        if (centred) {
            // Centred text has to land within 4 pixels of the middle across and within 6 down,
            // while uncentred text starts near the top-left corner.
            EXPECT_NEAR(box.center().x(), 100, 4);
            EXPECT_NEAR(box.center().y(), 50, 6);
        } else {
            EXPECT_LT(box.left(), 10);
            EXPECT_LT(box.top(), 15);
        }
    }
}

} // namespace

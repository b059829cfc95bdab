// Tests of the control document's writer members: the standard button pictures, the user's picture files, the
// auxiliary count, the data word and the safe rebuild of a control file on disk.
#include "interview/engine/ZicDoc.h"

#include "common/Block.h"
#include "interview/engine/tests/ZaiRunSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::MemFile;
using vektest::Dump;
using vektest::Hex;

ZicSourceFile Source()
{
    // This source file description, with its path, time and size, is passed to CreateOnFile and
    // CreateNewDocument.
    return { QStringLiteral("C:\\Studies\\Health.VEK"), QDateTime::fromSecsSinceEpoch(0x65A1B2C3, Qt::UTC),
        4096 };
}

QByteArray Le32(DWORD v)
{
    // The value is written as four little-endian bytes, the form of the lengths and offsets in the
    // expected files.
    QByteArray b(4, '\0');
    platform::le::Put32(reinterpret_cast<BYTE*>(b.data()), 0, v);
    return b;
}

// A DWORD value field: tag 0xB206, length 4, the value.
QByteArray DwordField(DWORD v)
{
    return Hex("06 B2 04 00") + Le32(v);
}

// An auxiliary block in its file form: lead (magic, type 0xB109, data length), then the data.
QByteArray AuxBlock(const QByteArray& data)
{
    return Hex("BD BD 09 B1") + Le32(static_cast<DWORD>(data.size())) + data;
}

QByteArray FileBytes(CZicDoc& doc)
{
    // The cast holds only for documents started on a MemFile, as StartDoc and SaveAndOpen do.
    return static_cast<MemFile*>(doc.GetFile())->Data();
}

// The stored block of auxiliary entry n, lead included, as long as the expected one.
QByteArray StoredEntry(CZicDoc& doc, UINT n, qsizetype nLength)
{
    const CBlockEntry* pEntry = doc.GetAuxDirectory().GetAt(static_cast<int>(n));
    // An empty array comes back when entry n is absent, so a missing entry fails the comparison
    // instead of dereferencing null.
    return pEntry ? FileBytes(doc).mid(pEntry->m_dwOffset, nLength) : QByteArray();
}

// A control document on a memory file with its settings record stored.
void StartDoc(CZicDoc& doc)
{
    // The document starts on an empty memory file. The password and management dictionary are set
    // up before the global settings record is written. After that the aux count is 1, so picture n
    // lands in entry n + 1.
    ASSERT_TRUE(doc.CreateOnFile(
        std::make_unique<MemFile>(QByteArray(), QStringLiteral("t.MUR")), Source(), 3, 0x0409, 0x8000));
    doc.GetDict().m_Password.Initialize(nullptr, 0, nullptr, 0, 0);
    doc.InitMgmtDict(0);
    CBlock global;
    global.SetStoring(true);
    global.PutDword(0x12345678);
    ASSERT_TRUE(doc.PutAuxValues(ZIC_AUX_GLOBAL, &global));
}

// Saves the document and opens what it wrote as the interview programs do.
void SaveAndOpen(CZicDoc& doc, CZicDoc& read)
{
    // Reopening reads a copy of the written bytes in a separate MemFile, so the reader never
    // shares the writer's file.
    ASSERT_TRUE(doc.WriteDict());
    ASSERT_TRUE(doc.SaveDocument());
    ASSERT_TRUE(read.OpenOnFile(std::make_unique<MemFile>(FileBytes(doc), QStringLiteral("t.MUR")), true));
}

// A bitmap file written from its layout: the 14-byte file header ("BM", file
// size, two reserved words, offset of the bits), a 40-byte info header for a
// nWidth x 1 picture of 24 bits, and one row of that shade padded to 4 bytes.
QByteArray BmpFile(int nWidth, char shade)
{
    // Rows of a 24-bit bitmap are padded to a multiple of 4 bytes. Width 1 needs 3 bytes, giving a
    // stride of 4; width 2 needs 6, giving 8; width 4 needs 12, which stays 12.
    const int nStride = (3 * nWidth + 3) / 4 * 4;
    // The info header holds size 40, the width, height 1, one plane and 24 bits. Then come zero
    // compression, the image size, and 16 zero bytes for resolution and colour counts.
    QByteArray info = Hex("28 00 00 00") + Le32(static_cast<DWORD>(nWidth)) + Hex("01 00 00 00  01 00 18 00")
        + Hex("00 00 00 00") + Le32(static_cast<DWORD>(nStride)) + QByteArray(16, '\0');
    QByteArray bits(nStride, '\0');
    // The shade fills only the picture bytes, and the padding stays zero.
    bits.replace(0, 3 * nWidth, QByteArray(3 * nWidth, shade));
    // The file size is 14 + 40 + stride, and the bits start at offset 54, right after both
    // headers.
    return QByteArray("BM") + Le32(static_cast<DWORD>(14 + 40 + nStride)) + Le32(0) + Le32(54) + info + bits;
}

// The four picture files of a button, name + "U", "D", "F", "X" + extension.
struct UserPictures
{
    QTemporaryDir dir;
    std::vector<QByteArray> files;

    explicit UserPictures(const QString& strName = QStringLiteral("Yes"),
        const QStringList& exts = { ".bmp", ".bmp", ".BMP", ".bmp" })
    {
        // The letters give the U, D, F and X suffixes. Each file has its own width (1 to 4) and
        // shade, so a picture stored in the wrong slot is caught. The third extension, ".BMP",
        // makes the path lookup match an extension in upper case.
        const char letters[] = "UDFX";
        for (int k = 0; k < 4; ++k) {
            files.push_back(BmpFile(k + 1, static_cast<char>(0x40 + k)));
            EXPECT_TRUE(
                vektest::WriteFile(dir.filePath(strName + QLatin1Char(letters[k]) + exts[k]), files.back()));
        }
    }
    // As the build options keep it: with a closing backslash.
    QString Folder() const { return dir.path() + QLatin1Char('\\'); }
    // The path uses the separators QTemporaryDir gives, with no backslash conversion.
    QString PathOf(const QString& strFile) const { return dir.filePath(strFile); }
};

std::vector<UINT> StandardPictureIds()
{
    std::vector<UINT> ids;
    // Sets start at VEK_BITMAPS_YES and every 5 ids after it, up to VEK_BITMAPS_FEMALE +
    // VEK_BITMAPS_NO_KEYS. Each set's pictures are base + 1 to base + 4, and the base itself is
    // not one. The next test expects 32 ids.
    for (UINT base = VEK_BITMAPS_YES; base <= VEK_BITMAPS_FEMALE + VEK_BITMAPS_NO_KEYS; base += 5) {
        for (UINT k = 1; k <= 4; ++k)
            ids.push_back(base + k);
    }
    return ids;
}

// ---- the standard pictures ----

// The info header every standard picture has: 40 bytes, 150 x 150, one plane,
// 4 bits, uncompressed, 11,400 bytes of bits (rows of 76 bytes), no resolution,
// all 16 colours of the table.
const QByteArray kStandardHeader = Hex("28 00 00 00  96 00 00 00  96 00 00 00  01 00  04 00"
                                       "00 00 00 00  88 2C 00 00  00 00 00 00  00 00 00 00"
                                       "00 00 00 00  00 00 00 00");
// The usual 16-colour table, blue, green, red, 0.
const QByteArray kStandardColours = Hex("00 00 00 00  00 00 80 00  00 80 00 00  00 80 80 00"
                                        "80 00 00 00  80 00 80 00  80 80 00 00  C0 C0 C0 00"
                                        "80 80 80 00  00 00 FF 00  00 FF 00 00  00 FF FF 00"
                                        "FF 00 00 00  FF 00 FF 00  FF FF 00 00  FF FF FF 00");

TEST(VekBitmaps, EveryStandardPictureIsA150By150FourBitBitmapWithAFullColourTable)
{
    const std::vector<UINT> ids = StandardPictureIds();
    ASSERT_EQ(ids.size(), 32u);
    std::vector<QByteArray> seen;
    for (const UINT id : ids) {
        // Each id must give exactly VEK_BITMAP_BYTES with the shared header and colour table. No
        // two ids may give the same picture.
        const QByteArray dib = CZicDoc::GetVekBitmap(id);
        ASSERT_EQ(dib.size(), qsizetype(VEK_BITMAP_BYTES)) << id;
        EXPECT_EQ(Dump(dib.left(40)), Dump(kStandardHeader)) << id;
        EXPECT_EQ(Dump(dib.mid(40, 64)), Dump(kStandardColours)) << id;
        // Each picture is drawn for its own state and set.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), dib), 0) << id;
        seen.push_back(dib);
    }
    // These ids give no picture.
    for (const UINT id : { 0u, 4010u, 4015u, 4045u, 4050u, 4051u })
        EXPECT_TRUE(CZicDoc::GetVekBitmap(id).isEmpty()) << id;
}

TEST(VekBitmaps, AnOutsideReaderSeesEachAs150By150AtFourBits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const UINT id : StandardPictureIds()) {
        const QByteArray dib = CZicDoc::GetVekBitmap(id);
        // A 14-byte file header goes in front so an outside reader can open the bitmap. Its bits
        // start after the 40-byte header and the 64-byte colour table, at offset 118.
        const QByteArray header
            = QByteArray("BM") + Le32(static_cast<DWORD>(14 + dib.size())) + Le32(0) + Le32(14 + 40 + 64);
        ASSERT_TRUE(vektest::WriteFile(dir.filePath(QStringLiteral("%1.bmp").arg(id)), header + dib));
    }
    // The script opens each file with PIL and reads the raw mode of its first tile before loading.
    // It then loads the pixels and prints the name, width, height, mode, raw mode and number of
    // palette colours.
    const char* script = "import glob, os, sys\n"
                         "from PIL import Image\n"
                         "for p in sorted(glob.glob(os.path.join(sys.argv[1], '*.bmp'))):\n"
                         "    im = Image.open(p)\n"
                         "    raw = im.tile[0][3][0]\n"
                         "    im.load()\n"
                         "    print(os.path.basename(p)[:-4], im.size[0], im.size[1], im.mode, raw,\n"
                         "          len(im.getpalette()) // 3)\n";
    const QString out = QString::fromUtf8(vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), dir.path() }));
    QStringList expected;
    for (const UINT id : StandardPictureIds())
        expected << QStringLiteral("%1 150 150 P P;4 16").arg(id);
    // Every picture must show as a 150 x 150 palette image with 4-bit raw data and 16 colours.
    EXPECT_EQ(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

TEST(VekBitmaps, TheCommittedPicturesAreWhatTheDrawingToolMakes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The drawing tool is run into an empty folder, and its output must match the committed
    // bitmaps in file names and bytes.
    vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(VEK_SOURCE_DIR "/tools/button_pictures/make_button_pictures.py"), dir.path() });
    const QDir committed(QStringLiteral(VEK_SOURCE_DIR "/interview/engine/bitmaps"));
    const QStringList names = committed.entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names)
        EXPECT_EQ(vektest::ReadFile(dir.filePath(name)), vektest::ReadFile(committed.filePath(name)))
            << name.toStdString();
}

// ---- CopyVekBitmap ----

TEST(ZicWriter, StandardSetIsStoredAsFourCountedBitmapsOfTypeOne)
{
    CZicDoc doc;
    StartDoc(doc);
    // This is the end of the file before the copy, where the new entry must begin.
    const qsizetype nEnd = FileBytes(doc).size();
    ASSERT_TRUE(doc.CopyVekBitmap(0, VEK_BITMAPS_YES));
    EXPECT_EQ(doc.GetAuxCount(), 2u);
    EXPECT_EQ(doc.GetAuxType(1), ZIC_AUX_VEK_BITMAPS);
    EXPECT_EQ(doc.GetAuxDirectory().GetAt(1)->m_dwOffset, DWORD(nEnd));

    QByteArray data;
    for (UINT k = 1; k <= 4; ++k)
        data += DwordField(11504) + CZicDoc::GetVekBitmap(VEK_BITMAPS_YES + k);
    const QByteArray expected = AuxBlock(data);
    // The total is the 8-byte lead plus four times (8 + 11,504), which gives 46,056 bytes.
    EXPECT_EQ(expected.size(), 8 + 4 * (8 + 11504));
    EXPECT_EQ(StoredEntry(doc, 1, expected.size()), expected);
    // The file grows by exactly the block, with no padding.
    EXPECT_EQ(FileBytes(doc).size(), nEnd + expected.size());
}

TEST(ZicWriter, MissingStandardSetWritesNothingAndKeepsTheCount)
{
    CZicDoc doc;
    StartDoc(doc);
    const QByteArray before = FileBytes(doc);
    // A set number with no standard pictures fails. Nothing is written and the count stays 1, yet
    // directory slot 1 exists and is marked ZIC_AUX_INCOMPLETE.
    EXPECT_FALSE(doc.CopyVekBitmap(0, 4090));
    EXPECT_EQ(doc.GetAuxCount(), 1u);
    EXPECT_EQ(FileBytes(doc), before);
    ASSERT_NE(doc.GetAuxDirectory().GetAt(1), nullptr);
    EXPECT_EQ(doc.GetAuxDirectory().GetAt(1)->m_nType, ZIC_AUX_INCOMPLETE);
}

// ---- CopyUserBitmap ----

TEST(ZicWriter, FourUserFilesGiveOneEntryOfTypeTwoEachWithoutItsFileHeader)
{
    UserPictures pictures;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CZicDoc doc;
    StartDoc(doc);
    // With all four files present no message is shown, and picture 0 becomes entry 1 with the
    // user-bitmap type.
    ASSERT_TRUE(doc.CopyUserBitmap(0, pictures.Folder(), QStringLiteral("Yes"), VEK_BITMAPS_YES));
    EXPECT_TRUE(prompt.Log().isEmpty());
    EXPECT_EQ(doc.GetAuxCount(), 2u);
    EXPECT_EQ(doc.GetAuxType(1), ZIC_AUX_USER_BITMAPS);

    QByteArray data;
    for (const QByteArray& file : pictures.files)
        data += DwordField(static_cast<DWORD>(file.size() - 14)) + file.mid(14);
    const QByteArray expected = AuxBlock(data);
    EXPECT_EQ(Dump(StoredEntry(doc, 1, expected.size())), Dump(expected));

    CZicDoc read;
    // Reading back through a reopened document checks the set as the interview would get it.
    SaveAndOpen(doc, read);
    std::array<QByteArray, 4> set;
    ASSERT_TRUE(read.GetBitmapSet(1, set));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(set[k], pictures.files[k].mid(14)) << k;
}

struct MissingFileCase
{
    const char* name;
    platform::Button answer;
    bool bStored;
};

class ZicWriterMissingFile : public ::testing::TestWithParam<MissingFileCase>
{
};

TEST_P(ZicWriterMissingFile, StandardSetIsOfferedAndOkStoresIt)
{
    const MissingFileCase& c = GetParam();
    UserPictures pictures;
    // The F picture is removed. The message names "YesF.bmp" in lower case, the path the lookup
    // gives when no file matches, as ZicWriterUserPath shows.
    ASSERT_TRUE(QFile::remove(pictures.PathOf(QStringLiteral("YesF.BMP"))));
    platform::ScriptedPrompt prompt;
    prompt.Answer(c.answer);
    platform::ScopedPrompt scoped(&prompt);
    CZicDoc doc;
    StartDoc(doc);
    // Ok must store the standard set in place of all four user pictures and return true. Cancel
    // stores nothing and returns false, leaving the count at 1.
    EXPECT_EQ(doc.CopyUserBitmap(0, pictures.Folder(), QStringLiteral("Yes"), VEK_BITMAPS_YES), c.bStored);

    ASSERT_EQ(prompt.Log().size(), 1);
    const platform::ScriptedPrompt::Asked& asked = prompt.Log().front();
    EXPECT_EQ(asked.text,
        QStringLiteral("Cannot open bitmap file ") + pictures.PathOf(QStringLiteral("YesF.bmp"))
            + QStringLiteral(".\nThe standard Vek bitmap will be substituted."));
    // The offer is an Ok/Cancel question with a warning icon.
    EXPECT_TRUE(asked.question);
    EXPECT_EQ(asked.buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(asked.icon, platform::Icon::Warning);

    EXPECT_EQ(doc.GetAuxCount(), c.bStored ? 2u : 1u);
    CZicDoc read;
    SaveAndOpen(doc, read);
    EXPECT_EQ(read.GetAuxCount(), c.bStored ? 2u : 1u);
    if (c.bStored) {
        EXPECT_EQ(read.GetAuxType(1), ZIC_AUX_VEK_BITMAPS);
        std::array<QByteArray, 4> set;
        ASSERT_TRUE(read.GetBitmapSet(1, set));
        for (UINT k = 0; k < 4; ++k) {
            EXPECT_EQ(set[k].size(), qsizetype(VEK_BITMAP_BYTES));
            // The stored set is all four standard yes pictures, not a mix with the three user
            // files that do exist.
            EXPECT_EQ(set[k], CZicDoc::GetVekBitmap(VEK_BITMAPS_YES + k + 1));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZicWriterMissingFile,
    ::testing::Values(MissingFileCase { "ok_stores_the_standard_set", platform::Button::Ok, true },
        MissingFileCase { "cancel_stores_nothing", platform::Button::Cancel, false }),
    [](const ::testing::TestParamInfo<MissingFileCase>& info) { return std::string(info.param.name); });

TEST(ZicWriter, FileWithoutBmAnnouncesATextButtonAndTheNextPictureTakesTheEntry)
{
    UserPictures bad(QStringLiteral("Pic"));
    const QString strBadPath = bad.PathOf(QStringLiteral("PicU.bmp"));
    // The first file is rewritten with "MB" in place of "BM", so reading it as a bitmap file
    // fails.
    ASSERT_TRUE(vektest::WriteFile(strBadPath, QByteArray("MB") + bad.files[0].mid(2)));
    UserPictures good(QStringLiteral("Other"));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CZicDoc doc;
    StartDoc(doc);

    // A file that is not a bitmap is announced with a plain warning, not a question, and no entry
    // is made.
    EXPECT_FALSE(doc.CopyUserBitmap(0, bad.Folder(), QStringLiteral("Pic"), 0));
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log().front().text,
        QStringLiteral("Cannot use bitmap file ") + strBadPath
            + QStringLiteral(".\nA text button will be substituted."));
    EXPECT_FALSE(prompt.Log().front().question);
    EXPECT_EQ(prompt.Log().front().icon, platform::Icon::Warning);
    EXPECT_EQ(doc.GetAuxCount(), 1u);

    // The same picture number 0 then takes entry 1 with the next call.
    ASSERT_TRUE(doc.CopyUserBitmap(0, good.Folder(), QStringLiteral("Other"), 0));
    EXPECT_EQ(doc.GetAuxCount(), 2u);
    CZicDoc read;
    SaveAndOpen(doc, read);
    EXPECT_EQ(read.GetAuxCount(), 2u);
    EXPECT_EQ(read.GetAuxType(1), ZIC_AUX_USER_BITMAPS);
    std::array<QByteArray, 4> set;
    ASSERT_TRUE(read.GetBitmapSet(1, set));
    EXPECT_EQ(set[0], good.files[0].mid(14));
}

TEST(ZicWriter, StandardSetThatCannotBeLoadedIsASystemError)
{
    UserPictures pictures;
    ASSERT_TRUE(QFile::remove(pictures.PathOf(QStringLiteral("YesX.bmp"))));
    platform::ScriptedPrompt prompt;
    prompt.Answer(platform::Button::Ok);
    platform::ScopedPrompt scoped(&prompt);
    CZicDoc doc;
    StartDoc(doc);
    // The U, D and F files exist, YesX.bmp is missing, and Ok is answered. The standard set under
    // this number cannot be loaded, so a Stop message follows the question and the count stays 1.
    EXPECT_FALSE(doc.CopyUserBitmap(0, pictures.Folder(), QStringLiteral("Yes"), 9000));
    ASSERT_EQ(prompt.Log().size(), 2);
    EXPECT_TRUE(prompt.Log()[0].question);
    EXPECT_EQ(prompt.Log()[1].text,
        QStringLiteral("System Error:  The standard bitmap resources cannot be loaded."));
    EXPECT_EQ(prompt.Log()[1].icon, platform::Icon::Stop);
    EXPECT_EQ(doc.GetAuxCount(), 1u);
}

// A picture that fails under a number whose entry the count already covers
// must not lower the count: that would drop the last picture from the file.
TEST(ZicWriter, FailedPictureLeavesTheCountAsItWasBeforeTheCall)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CZicDoc doc;
    StartDoc(doc);
    // Pictures 0, 1 and 2 fill entries 1 to 3, giving a count of 4.
    for (UINT p = 0; p < 3; ++p)
        ASSERT_TRUE(doc.CopyVekBitmap(p, VEK_BITMAPS_MALE));
    ASSERT_EQ(doc.GetAuxCount(), 4u);

    QTemporaryDir empty;
    // Both failures are for numbers the count already covers, so the count must stay 4.
    EXPECT_FALSE(doc.CopyUserBitmap(0, empty.path() + QLatin1Char('/'), QStringLiteral("Gone"), 0));
    EXPECT_FALSE(doc.CopyVekBitmap(1, 4090));
    EXPECT_EQ(doc.GetAuxCount(), 4u);

    CZicDoc read;
    SaveAndOpen(doc, read);
    ASSERT_EQ(read.GetAuxCount(), 4u);
    std::array<QByteArray, 4> set;
    // Entry 3, the last picture, must still be readable after saving.
    EXPECT_TRUE(read.GetBitmapSet(3, set));
    EXPECT_EQ(set[3], CZicDoc::GetVekBitmap(VEK_BITMAPS_MALE + 4));
}

TEST(ZicWriter, PatternAfterThreePicturesIsEntryFourAndLast)
{
    CZicDoc doc;
    StartDoc(doc);
    // Pictures 0 to 2 take entries 1 to 3, so the pattern under number 4 becomes entry 4 and the
    // count becomes 5.
    ASSERT_TRUE(doc.CopyVekBitmap(0, VEK_BITMAPS_YES));
    ASSERT_TRUE(doc.CopyVekBitmap(1, VEK_BITMAPS_NO));
    ASSERT_TRUE(doc.CopyVekBitmap(2, VEK_BITMAPS_FEMALE + VEK_BITMAPS_NO_KEYS));
    const QByteArray texture = Hex("42 4D 01 02 03 04");
    ASSERT_TRUE(doc.PutPattern(4, reinterpret_cast<const BYTE*>(texture.constData()), 6));
    // The pattern is stored like a picture: the aux lead, a DWORD field with length 6, then the
    // six bytes unchanged.
    EXPECT_EQ(Dump(StoredEntry(doc, 4, 8 + 8 + 6)), Dump(AuxBlock(DwordField(6) + texture)));

    CZicDoc read;
    SaveAndOpen(doc, read);
    EXPECT_EQ(read.GetAuxCount(), 5u);
    EXPECT_TRUE(read.HasPatternBlock());
    EXPECT_EQ(read.GetAuxType(4), ZIC_AUX_PATTERN);
    for (UINT n = 1; n <= 3; ++n)
        EXPECT_EQ(read.GetAuxType(n), ZIC_AUX_VEK_BITMAPS) << n;
    QByteArray pattern;
    ASSERT_TRUE(read.GetPatternBytes(4, pattern));
    EXPECT_EQ(pattern, texture);
}

TEST(ZicWriter, FreshBuildHasFormatOneAndAKeyCountOfZero)
{
    CZicDoc doc;
    StartDoc(doc);
    ASSERT_TRUE(doc.WriteDict());
    ASSERT_TRUE(doc.SaveDocument());
    const QByteArray file = FileBytes(doc);
    // At offset 16 a fresh build holds a DWORD field with value 1.
    EXPECT_EQ(Dump(file.mid(16, 8)), Dump(DwordField(1)));
    // The trailer's last field, just before the 8-byte tail: the UINT key count.
    EXPECT_EQ(Dump(file.mid(file.size() - 16, 8)), Dump(Hex("04 B2 04 00 00 00 00 00")));
}

// ---- reading a user's file ----

struct DibFileCase
{
    const char* name;
    QByteArray file;
    std::optional<QByteArray> bitmap;
};

class ZicWriterDibFile : public ::testing::TestWithParam<DibFileCase>
{
};

TEST_P(ZicWriterDibFile, GivesTheBytesAfterTheFileHeaderOfABitmapFile)
{
    MemFile file(GetParam().file);
    // The position is moved off the start, and the cases show the bitmap is still taken from the
    // start of the file.
    file.Seek(5);
    EXPECT_EQ(CZicDoc::ReadDIBFile(&file), GetParam().bitmap);
}

// The result is nullopt when the file has fewer than 14 bytes or its first two bytes are not
// exactly "BM". Exactly 14 bytes gives an empty bitmap. Otherwise everything after byte 14 comes
// back, whatever the header holds (0x7F here).
INSTANTIATE_TEST_SUITE_P(Cases, ZicWriterDibFile,
    ::testing::Values(DibFileCase { "empty", QByteArray(), std::nullopt },
        DibFileCase { "shorter_than_the_file_header", QByteArray("BM") + QByteArray(11, '\0'), std::nullopt },
        DibFileCase { "file_header_only", QByteArray("BM") + QByteArray(12, '\0'), QByteArray() },
        DibFileCase { "not_bm", QByteArray("MB") + QByteArray(12, '\0') + "abc", std::nullopt },
        DibFileCase { "lower_case_bm", QByteArray("bm") + QByteArray(12, '\0') + "abc", std::nullopt },
        DibFileCase { "bitmap_after_the_header", QByteArray("BM") + QByteArray(12, '\x7F') + "abc",
            QByteArray("abc") }),
    [](const ::testing::TestParamInfo<DibFileCase>& info) { return std::string(info.param.name); });

struct PathCase
{
    const char* name;
    QStringList present;
    const char* found;
};

class ZicWriterUserPath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(ZicWriterUserPath, ExtensionMatchesInAnyCaseAndTheNameExactly)
{
    QTemporaryDir dir;
    for (const QString& name : GetParam().present)
        ASSERT_TRUE(vektest::WriteFile(dir.filePath(name), "x"));
    // The folder is built as the build options store it, with backslashes and a closing backslash,
    // and the lookup must still find files in the real folder.
    const QString strFolder
        = QDir::toNativeSeparators(dir.path()).replace(QLatin1Char('/'), QLatin1Char('\\'))
        + QLatin1Char('\\');
    EXPECT_EQ(CZicDoc::UserBitmapPath(strFolder, QStringLiteral("Pic"), QLatin1Char('D')),
        dir.filePath(QString::fromLatin1(GetParam().found)));
}

// The lower-case ".bmp" wins when both exist, and an extension in any case matches. The case of
// the name matters. When nothing matches, the lower-case path is returned.
INSTANTIATE_TEST_SUITE_P(Cases, ZicWriterUserPath,
    ::testing::Values(PathCase { "lower_case", { "PicD.bmp", "PicD.BMP" }, "PicD.bmp" },
        PathCase { "upper_case", { "PicD.BMP" }, "PicD.BMP" },
        PathCase { "mixed_case", { "PicD.Bmp" }, "PicD.Bmp" },
        PathCase { "none_names_the_lower_case", {}, "PicD.bmp" },
        PathCase { "name_in_another_case_is_another_file", { "picd.bmp" }, "PicD.bmp" },
        PathCase { "another_letter_is_another_file", { "PicU.BMP" }, "PicD.bmp" }),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// ---- the data word ----

TEST(ZicWriter, DataWordIsKeptInMemoryOnlyAndOnlyForItems)
{
    CZicDoc doc;
    StartDoc(doc);
    for (int i = 0; i < 2; ++i) {
        CBlock item;
        item.SetStoring(true);
        item.PutDword(0);
        ASSERT_TRUE(doc.PutNextRecord(ZIC_KIND_INFO, &item));
    }
    // Two item records were put. Of the indices tried only 1 keeps its value, all 32 bits
    // including the high ones, while 0 and 2 read 0.
    doc.SetDataWord(1, 0xF0000003);
    doc.SetDataWord(2, 7);
    EXPECT_EQ(doc.GetDataWord(0), 0u);
    EXPECT_EQ(doc.GetDataWord(1), 0xF0000003u);
    EXPECT_EQ(doc.GetDataWord(2), 0u);

    CZicDoc read;
    SaveAndOpen(doc, read);
    // After saving and reopening even index 1 reads 0, so the word is never written to the file.
    EXPECT_EQ(read.GetDataWord(1), 0u);
}

// ---- rebuilding a control file on disk ----

enum class RebuildEnd { Saved, FailsMidItems, FailsAtSave, GivenUp };

struct RebuildCase
{
    const char* name;
    RebuildEnd end;
};

class ZicWriterRebuild : public ::testing::TestWithParam<RebuildCase>
{
};

// Starts a build of nItems items with a standard picture; not saved yet.
bool BuildItems(CZicDoc& doc, const QString& path, UINT nItems)
{
    // The document is created at a real path with picture 0 and nItems information records of one
    // Uint each. WriteDict runs but SaveDocument does not, so the caller decides whether the build
    // replaces the file.
    if (!doc.CreateNewDocument(path, Source(), 3, 0x0409, 0))
        return false;
    doc.InitMgmtDict(0);
    if (!doc.CopyVekBitmap(0, VEK_BITMAPS_YES))
        return false;
    for (UINT i = 0; i < nItems; ++i) {
        CBlock item;
        item.SetStoring(true);
        item.PutUint(i);
        if (!doc.PutNextRecord(ZIC_KIND_INFO, &item))
            return false;
    }
    return doc.WriteDict();
}

QStringList Entries(const QTemporaryDir& dir)
{
    // Hidden and system entries are listed too, so a leftover temporary file fails the check.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST_P(ZicWriterRebuild, OnlyASavedBuildReplacesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Health.MUR"));
    {
        // The old file holds one item and is saved; the scope closes it before the rebuild starts.
        CZicDoc old;
        ASSERT_TRUE(BuildItems(old, path, 1));
        ASSERT_TRUE(old.SaveDocument());
    }
    const QByteArray before = vektest::ReadFile(path);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);

    auto doc = std::make_unique<CZicDoc>();
    ASSERT_TRUE(BuildItems(*doc, path, 3));
    // Until the save the old file is what is on disk.
    EXPECT_EQ(vektest::ReadFile(path), before);
    switch (GetParam().end) {
    case RebuildEnd::Saved:
        ASSERT_TRUE(doc->SaveDocument());
        doc.reset();
        break;
    case RebuildEnd::FailsMidItems: {
        CBlock big;
        big.SetStoring(true);
        // The record is 4096 bytes while the file may grow only 100 bytes past its current length,
        // so writing it fails in the middle of the items.
        big.PutBytes(QByteArray(4096, 'i').constData(), 4096);
        {
            vektest::FileSizeLimit limit(doc->GetFile()->Length() + 100);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_FALSE(doc->PutNextRecord(ZIC_KIND_INFO, &big));
        }
        doc.reset();
        break;
    }
    case RebuildEnd::FailsAtSave: {
        // Only 10 bytes of growth are allowed, so the save itself fails. While the document is
        // still alive, the folder must hold only the old file.
        vektest::FileSizeLimit limit(doc->GetFile()->Length() + 10);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(doc->SaveDocument());
        EXPECT_EQ(Entries(dir), QStringList { QStringLiteral("Health.MUR") });
        break;
    }
    case RebuildEnd::GivenUp:
        doc.reset();
        break;
    }
    EXPECT_EQ(Entries(dir), QStringList { QStringLiteral("Health.MUR") });
    CZicDoc read;
    ASSERT_TRUE(read.OnOpenDocument(path, true));
    EXPECT_EQ(read.GetAuxType(1), ZIC_AUX_VEK_BITMAPS);
    // A saved rebuild has 3 rows. Every other ending leaves the old file byte for byte, with its
    // one row.
    if (GetParam().end == RebuildEnd::Saved) {
        EXPECT_EQ(read.GetRowCount(), 3u);
    } else {
        EXPECT_EQ(vektest::ReadFile(path), before);
        EXPECT_EQ(read.GetRowCount(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZicWriterRebuild,
    ::testing::Values(RebuildCase { "saved", RebuildEnd::Saved },
        RebuildCase { "fails_mid_items", RebuildEnd::FailsMidItems },
        RebuildCase { "fails_at_save", RebuildEnd::FailsAtSave },
        RebuildCase { "given_up_before_save", RebuildEnd::GivenUp }),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

TEST(ZicWriter, ControlFileOpenInAnInterviewRefusesTheBuild)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Health.MUR"));
    {
        CZicDoc old;
        ASSERT_TRUE(BuildItems(old, path, 1));
        ASSERT_TRUE(old.SaveDocument());
    }
    const QByteArray before = vektest::ReadFile(path);
    CZicDoc reader;
    // The old file is held open, as an interview does.
    ASSERT_TRUE(reader.OnOpenDocument(path, true));

    CZicDoc doc;
    // CreateNewDocument must fail, leave the document without a file, and leave the disk
    // unchanged.
    EXPECT_FALSE(doc.CreateNewDocument(path, Source(), 3, 0x0409, 0));
    EXPECT_EQ(doc.GetFile(), nullptr);
    EXPECT_EQ(vektest::ReadFile(path), before);
    EXPECT_EQ(Entries(dir), QStringList { QStringLiteral("Health.MUR") });
}

// ---- end to end: built with pictures, read by the interview ----

TEST(ZicWriter, InterviewGetsThePicturesAndPatternTheBuildStored)
{
    UserPictures pictures(QStringLiteral("Smile"));
    const QByteArray texture = Hex("42 4D 3A 00 00 00 00 00 00 00 36 00 00 00");
    // The builder writes a control file with one information item. SetPictures runs the picture
    // calls, and SetAfterGlobal runs after the global record.
    zaitest::ControlBuilder builder;
    builder.AddInfo(QStringLiteral("Welcome"));
    builder.SetPictures([&](CZicDoc& doc) {
        EXPECT_TRUE(doc.CopyVekBitmap(0, VEK_BITMAPS_YES));
        EXPECT_TRUE(doc.CopyUserBitmap(1, pictures.Folder(), QStringLiteral("Smile"), 0));
        // Pictures 0, 1 and 2 are the standard yes set, the user's Smile files, and the standard
        // set at VEK_BITMAPS_NO + VEK_BITMAPS_NO_KEYS.
        EXPECT_TRUE(doc.CopyVekBitmap(2, VEK_BITMAPS_NO + VEK_BITMAPS_NO_KEYS));
    });
    builder.SetAfterGlobal([&](CZicDoc& doc) {
        EXPECT_TRUE(doc.PutPattern(
            4, reinterpret_cast<const BYTE*>(texture.constData()), static_cast<DWORD>(texture.size())));
    });

    zaitest::InterviewRun run;
    ASSERT_TRUE(run.Open(builder));
    EXPECT_TRUE(run.Texts().isEmpty());
    const ZaiScreenSetup& setup = run.Screen().Setup();
    // The interview must see three sets in picture order. The user's pictures arrive without their
    // file headers.
    ASSERT_EQ(setup.bitmapSets.size(), 3u);
    for (UINT k = 0; k < 4; ++k) {
        EXPECT_EQ(setup.bitmapSets[0][k], CZicDoc::GetVekBitmap(VEK_BITMAPS_YES + k + 1)) << k;
        EXPECT_EQ(setup.bitmapSets[1][k], pictures.files[k].mid(14)) << k;
        EXPECT_EQ(setup.bitmapSets[2][k], CZicDoc::GetVekBitmap(VEK_BITMAPS_NO + VEK_BITMAPS_NO_KEYS + k + 1))
            << k;
    }
    // The pattern reaches the screen setup with its bytes unchanged.
    EXPECT_EQ(setup.texture, texture);
}

} // namespace

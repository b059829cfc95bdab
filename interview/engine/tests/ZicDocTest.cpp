// Tests of CZicDoc and CPublicKey: the control file's layout, the format word and key list, items, auxiliary
// records, damage.
#include "interview/engine/ZicDoc.h"

#include "common/Block.h"
#include "common/BlockItems.h"
#include "common/VekVar.h"
#include "interview/engine/PublicKey.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/engine/ZicSkipItems.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::MemFile;
using vektest::Dump;
using vektest::Hex;

// A fixed time, so the dictionary's modification time reads back as exactly 0x65A1B2C3.
const QDateTime kSpecTime = QDateTime::fromSecsSinceEpoch(0x65A1B2C3, Qt::UTC);

ZicSourceFile Source()
{
    // The size is wider than 32 bits, and the dictionary keeps 0x23456789, its low 32 bits. The
    // title comes out as Health.Survey: the name without its directory and its last extension.
    return { QStringLiteral("C:\\Studies\\Health.Survey.VEK"), kSpecTime, 0x123456789LL };
}

QByteArray BlockBytes(const CBlock& b)
{
    // Takes the bytes from the buffer's start to its data length, whatever the current position
    // is.
    return QByteArray(reinterpret_cast<const char*>(b.GetBuffer()), b.GetDataLength());
}

QByteArray FileBytes(CZicDoc& doc)
{
    // Every document that calls this here was created or opened on a MemFile, so the cast holds.
    return static_cast<MemFile*>(doc.GetFile())->Data();
}

// A block holding the given bytes, as a writer hands it over.
void Fill(CBlock& b, const QByteArray& bytes)
{
    // Storing mode makes PutBytes append. The position is left at the end, as a packed record
    // leaves it.
    b.SetStoring(true);
    b.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
}

// Returns the same values on every call, so a record read back can be compared with a fresh one.
CZicGlobalItems GlobalRecord()
{
    CZicGlobalItems g;
    g.m_Interview.iMode = 3;
    g.m_Interview.nPause = 500;
    g.m_Interview.strDontKnow = QStringLiteral("Don't Know");
    for (int i = 0; i < 4; ++i) {
        CRichFontInfo font;
        font.m_nFontNumber = static_cast<UINT>(i);
        font.m_lSize = 28;
        font.SetName(QStringLiteral("Arial"));
        g.m_FontTable.Add(font);
    }
    g.m_Colors = { CColorRefItem(0), CColorRefItem(8) };
    return g;
}

// The parts of a small control file, as the designer's build writes them.
struct Built
{
    QByteArray file;
    // The four bitmaps of the set stored at auxiliary entry 1.
    std::array<QByteArray, 4> bitmaps;
    // The bytes stored as the pattern at auxiliary entry 2.
    QByteArray pattern;
};

// Builds the dictionary, three auxiliary entries, three items and one key, then writes the
// dictionary. bSave false skips SaveDocument, which leaves the file without its tail, as
// UnsavedBuildDoesNotOpen checks.
Built BuildFile(bool bSave = true)
{
    Built out;
    CZicDoc doc;
    EXPECT_TRUE(doc.CreateOnFile(
        std::make_unique<MemFile>(QByteArray(), QStringLiteral("t.MUR")), Source(), 3, 0x0409, 0x8000));
    // Flags 0 carry no random keys, so the file stays format 1;
    // RandomKeyStudyTurnsFormatTwoBeforeTheDictionary shows the other case.
    doc.GetDict().m_Password.Initialize(nullptr, 0, nullptr, 0, 0);
    doc.InitMgmtDict(0);
    CVekVar* pVar = doc.GetDict().AddVar();
    EXPECT_NE(pVar, nullptr);
    pVar->m_strName = QStringLiteral("Q1");

    CZicGlobalItems global = GlobalRecord();
    CBlock gb;
    EXPECT_TRUE(global.PackData(&gb));
    EXPECT_TRUE(doc.PutAuxValues(ZIC_AUX_GLOBAL, &gb));

    // One bitmap set: four DWORD-counted bitmaps.
    CBlock bm;
    bm.SetStoring(true);
    for (int i = 0; i < 4; ++i) {
        // Sizes 40 to 43, each filled with a different letter, so a bitmap read from the wrong
        // place or swapped with another shows.
        out.bitmaps[i] = QByteArray(40 + i, static_cast<char>('a' + i));
        bm.PutDword(static_cast<DWORD>(out.bitmaps[i].size()));
        bm.PutBytes(out.bitmaps[i].constData(), static_cast<DWORD>(out.bitmaps[i].size()));
    }
    EXPECT_TRUE(doc.PutAuxValues(1, &bm));
    // This type is what GetAuxType(1) reports after the file is reopened.
    doc.GetAuxDirectory().GetAt(1)->m_nType = ZIC_AUX_VEK_BITMAPS;

    out.pattern = Hex("42 4D 10 20 30 40 50 60");
    EXPECT_TRUE(doc.PutPattern(
        2, reinterpret_cast<const BYTE*>(out.pattern.constData()), static_cast<DWORD>(out.pattern.size())));

    const UINT kinds[] = { ZIC_KIND_INFO, ZIC_KIND_SKIP, ZIC_KIND_QUESTION };
    for (UINT i = 0; i < 3; ++i) {
        CBlock item;
        item.SetStoring(true);
        // The skip item is a real packed record so that ReadItem can parse it back. The other two
        // are only a lead word and one Uint.
        if (kinds[i] == ZIC_KIND_SKIP) {
            CZicSkipItems skip;
            skip.m_nTarget = 4;
            skip.m_nJumpUnknown = 1;
            EXPECT_TRUE(skip.PackData(&item));
        } else {
            // Lead word: kind in the high half, version 1 in the low half. The question item's
            // Uint is 1000 + 2 = 1002, which is the EA 03 00 00 seen in
            // ItemsAreDataBlocksWithoutRowHeaderTypedByKind.
            item.PutDword(kinds[i] << 16 | 1);
            item.PutUint(1000 + i);
        }
        EXPECT_TRUE(doc.PutNextRecord(kinds[i], &item));
    }
    doc.AddKey(std::make_unique<CPublicKey>(
        QStringLiteral("Z-ADMIN-25"), QStringLiteral("Site A"), Hex("06 02 00 00 00 A4 00 00 52 53 41 31")));
    // The dictionary is written before SaveDocument, which then closes the file.
    EXPECT_TRUE(doc.WriteDict());
    if (bSave) {
        EXPECT_TRUE(doc.SaveDocument());
    }
    out.file = FileBytes(doc);
    return out;
}

bool Open(CZicDoc& doc, const QByteArray& bytes)
{
    // Every reading test opens with true; UpdateInPlace's writable open passes false.
    return doc.OpenOnFile(std::make_unique<MemFile>(bytes, QStringLiteral("t.MUR")), true);
}

// ---- layout ----

TEST(ZicDoc, FileStartsWithHeaderAndFormatAndEndsWithTail)
{
    const QByteArray file = BuildFile().file;
    // The first 24 bytes are the header block and the format word, with format 1 in its last four
    // bytes.
    EXPECT_EQ(Dump(file.left(24)),
        Dump(Hex("BD BD 02 B1 10 00 00 00"
                 "06 B2 04 00 C0 CF CF 51"
                 "06 B2 04 00 01 00 00 00")));
    // The tail names the trailer, the last 0xB103 block of the file.
    const qsizetype trailer = file.lastIndexOf(Hex("BD BD 03 B1"));
    ASSERT_GT(trailer, 0);
    // The tail is four fixed bytes and then the trailer's offset as a little-endian 32-bit value,
    // written here at byte 4.
    QByteArray tail = Hex("C0 CF CF 51 00 00 00 00");
    platform::le::Put32(reinterpret_cast<BYTE*>(tail.data()), 4, static_cast<DWORD>(trailer));
    EXPECT_EQ(Dump(file.right(8)), Dump(tail));
}

TEST(ZicDoc, ItemsAreDataBlocksWithoutRowHeaderTypedByKind)
{
    const QByteArray file = BuildFile().file;
    CZicDoc doc;
    ASSERT_TRUE(Open(doc, file));
    ASSERT_EQ(doc.GetRowCount(), 3u);
    const UINT kinds[] = { ZIC_KIND_INFO, ZIC_KIND_SKIP, ZIC_KIND_QUESTION };
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.GetDataType(i), kinds[i]);
        const DWORD dwOffset = doc.GetRowDirectory().GetAt(static_cast<int>(i))->m_dwOffset;
        // Each directory offset points straight at a data block's lead, with no row header before
        // it.
        EXPECT_EQ(Dump(file.mid(dwOffset, 4)), Dump(Hex("BD BD 07 B1"))) << i;
    }
    // A row past the end has kind 0 instead of failing.
    EXPECT_EQ(doc.GetDataType(3), 0u);

    CBlock block;
    ASSERT_TRUE(doc.GetRecord(2, &block));
    // GetRecord also makes the row it read the current item.
    EXPECT_EQ(doc.GetCurrentItem(), 2u);
    EXPECT_EQ(Dump(BlockBytes(block)), Dump(Hex("06 B2 04 00 01 00 01 00  04 B2 04 00 EA 03 00 00")));
    EXPECT_FALSE(doc.GetRecord(3, &block));
}

TEST(ZicDoc, ReadsBackEverythingTheBuildWrote)
{
    const Built built = BuildFile();
    CZicDoc doc;
    ASSERT_TRUE(Open(doc, built.file));
    EXPECT_EQ(doc.GetFormat(), ZIC_FORMAT_NO_KEYS);

    CVekVersDict& dict = doc.GetDict();
    EXPECT_EQ(dict.m_strTitle, QStringLiteral("Health.Survey"));
    EXPECT_EQ(dict.GetVersion().dwModTime, 0x65A1B2C3u);
    EXPECT_EQ(dict.GetVersion().dwSize, 0x23456789u);
    EXPECT_EQ(dict.GetVersion().dwLCID, 0x0409u);
    EXPECT_EQ(dict.GetVersion().wMode, 3);
    EXPECT_EQ(dict.GetVersion().wPlatform, 0x8000);
    ASSERT_EQ(dict.GetVarCount(), 1u);
    ASSERT_NE(doc.GetVarInfo(0), nullptr);
    EXPECT_EQ(doc.GetVarInfo(0)->m_strName, QStringLiteral("Q1"));

    CZicGlobalItems global;
    ASSERT_TRUE(doc.ReadGlobalItems(&global, false));
    EXPECT_TRUE(global.m_Interview == GlobalRecord().m_Interview);
    EXPECT_EQ(global.m_Colors.size(), 2u);

    EXPECT_EQ(doc.GetAuxCount(), 3u);
    EXPECT_EQ(doc.GetAuxType(1), ZIC_AUX_VEK_BITMAPS);
    std::array<QByteArray, 4> bitmaps;
    ASSERT_TRUE(doc.GetBitmapSet(1, bitmaps));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bitmaps[i], built.bitmaps[i]) << i;

    EXPECT_TRUE(doc.HasPatternBlock());
    QByteArray pattern;
    ASSERT_TRUE(doc.GetPatternBytes(2, pattern));
    EXPECT_EQ(pattern, built.pattern);

    ASSERT_EQ(doc.GetKeyCount(), 1u);
    EXPECT_EQ(doc.GetKey(0)->m_strName, QStringLiteral("Z-ADMIN-25"));
    EXPECT_EQ(doc.GetKey(0)->m_strUser, QStringLiteral("Site A"));
    EXPECT_EQ(doc.GetKey(0)->GetKey(), Hex("06 02 00 00 00 A4 00 00 52 53 41 31"));
    EXPECT_EQ(doc.GetKey(1), nullptr);
}

TEST(ZicDoc, ReadItemGivesTheRecordOfTheItemsKind)
{
    CZicDoc doc;
    ASSERT_TRUE(Open(doc, BuildFile().file));
    // Row 1 is the skip item, so ReadItem builds a CZicSkipItems for it.
    std::unique_ptr<CBlockItems> pItems = doc.ReadItem(1, false);
    auto* pSkip = dynamic_cast<CZicSkipItems*>(pItems.get());
    ASSERT_NE(pSkip, nullptr);
    EXPECT_EQ(pSkip->m_nTarget, 4);
    EXPECT_EQ(pSkip->m_nJumpUnknown, 1);

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    // Row 7 doesn't exist. With messages on, the result is null and exactly one processing message
    // is shown.
    EXPECT_EQ(doc.ReadItem(7, true), nullptr);
    EXPECT_EQ(prompt.Texts(), QStringList { QString::fromLatin1(MSG_ITEM_PROCESS_ERROR) });
}

TEST(ZicDoc, ReadItemRefusesALaterRecordVersion)
{
    CZicDoc doc;
    ASSERT_TRUE(doc.CreateOnFile(std::make_unique<MemFile>(), Source(), 3, 0x0409, 0));
    CBlock item;
    // Only the skip kind is known here, so the version is the one thing the reader can refuse.
    Fill(item, Hex("06 B2 04 00 63 00 03 00")); // skip record of version 99
    ASSERT_TRUE(doc.PutNextRecord(ZIC_KIND_SKIP, &item));
    ASSERT_TRUE(doc.SaveDocument());

    CZicDoc read;
    ASSERT_TRUE(Open(read, FileBytes(doc)));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    EXPECT_EQ(read.ReadItem(0, true), nullptr);
    EXPECT_EQ(prompt.Texts(), QStringList { QString::fromLatin1(MSG_ITEM_LATER_VERSION) });
}

TEST(ZicDoc, MissingPatternIsReported)
{
    CZicDoc doc;
    ASSERT_TRUE(Open(doc, BuildFile().file));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    QByteArray bytes;
    // Auxiliary entry 5 doesn't exist. One warning is logged and no message box is expected.
    EXPECT_FALSE(doc.GetPatternBytes(5, bytes));
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log().front().text, QString::fromLatin1(MSG_PATTERN_NOT_LOADED));
    EXPECT_EQ(prompt.Log().front().icon, platform::Icon::Warning);
}

// ---- the format word and the key list ----

// A control file whose extra header and trailer are written as a case asks.
class CCraftedDoc : public CZicDoc
{
public:
    // The format word to write; when empty, the header carries none.
    std::optional<DWORD> m_format;
    // The key count to write; when empty, the trailer ends after the dictionary addresses.
    std::optional<UINT> m_keyCount;
    // Writes one key whatever the count says, so the count and the keys can disagree.
    bool m_bWriteKey = false;

    bool WriteExtraFileHeader(CBlock* pBlock) override
    {
        if (m_format)
            pBlock->PutDword(*m_format);
        return true;
    }
    bool WriteExtraTrailer(CBlock* pBlock) override
    {
        // A failure to pack the dictionary properties fails the whole trailer.
        if (!GetDict().PackProps(pBlock))
            return false;
        GetDict().PackAddrs(pBlock);
        if (m_keyCount)
            pBlock->PutUint(*m_keyCount);
        if (m_bWriteKey)
            CPublicKey(QStringLiteral("K"), QStringLiteral("U"), Hex("01 02")).PackProps(pBlock);
        return true;
    }
};

struct FormatCase
{
    const char* name;
    std::optional<DWORD> format;
    std::optional<UINT> keyCount;
    bool bWriteKey;
    bool bOpens;
    UINT nKeys;
};

class ZicDocFormat : public ::testing::TestWithParam<FormatCase>
{
};

// Builds each crafted file, reopens it with a plain CZicDoc, and compares the opened document with
// the case's expectations.
TEST_P(ZicDocFormat, OpensAsTheFormatWordAndKeyCountSay)
{
    const FormatCase& c = GetParam();
    CCraftedDoc crafted;
    crafted.m_format = c.format;
    crafted.m_keyCount = c.keyCount;
    crafted.m_bWriteKey = c.bWriteKey;
    ASSERT_TRUE(crafted.CreateOnFile(std::make_unique<MemFile>(), Source(), 3, 0x0409, 0));
    ASSERT_TRUE(crafted.SaveDocument());

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CZicDoc doc;
    // Messages are captured by the scoped prompt, so a refused file shows nothing.
    EXPECT_EQ(Open(doc, FileBytes(crafted)), c.bOpens);
    if (c.bOpens) {
        EXPECT_EQ(doc.GetFormat(), *c.format);
        EXPECT_EQ(doc.GetKeyCount(), c.nKeys);
    }
}

// A format-2 file needs the key count, while format 1 can do without it. A count of 1000 runs past
// the trailer. A count of 2 with one key written fails on the second key. Format words 0 and 3, or
// no format word at all, are refused.
INSTANTIATE_TEST_SUITE_P(Cases, ZicDocFormat,
    ::testing::Values(FormatCase { "format1_without_key_count_has_no_keys", 1, std::nullopt, false, true, 0 },
        FormatCase { "format2_without_key_count_fails", 2, std::nullopt, false, false, 0 },
        FormatCase { "format1_with_a_key_count_reads_the_keys", 1, 1, true, true, 1 },
        FormatCase { "format2_with_one_key", 2, 1, true, true, 1 },
        FormatCase { "format2_with_zero_keys", 2, 0, false, true, 0 },
        FormatCase { "format2_key_count_beyond_trailer_fails", 2, 1000, true, false, 0 },
        FormatCase { "format2_damaged_key_fails", 2, 2, true, false, 0 },
        FormatCase { "format0_refused", 0, 0, false, false, 0 },
        FormatCase { "format3_refused", 3, 0, false, false, 0 },
        FormatCase { "missing_format_word_refused", std::nullopt, 0, false, false, 0 }),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(ZicDoc, RandomKeyStudyTurnsFormatTwoBeforeTheDictionary)
{
    CZicDoc doc;
    ASSERT_TRUE(doc.CreateOnFile(std::make_unique<MemFile>(), Source(), 4, 0x0409, 0x8000));
    ASSERT_TRUE(doc.GetDict().m_Password.Initialize(nullptr, 0, nullptr, 0, PWF_RANDOM_KEYS));
    doc.InitMgmtDict(0);
    doc.GetDict().AddVar()->m_strName = QStringLiteral("V");
    // The file's size before WriteDict, which is where the header ends.
    const qsizetype headerEnd = FileBytes(doc).size();
    ASSERT_TRUE(doc.WriteDict());
    EXPECT_EQ(doc.GetFormat(), ZIC_FORMAT_KEYS);
    const QByteArray file = FileBytes(doc);
    // The third eight-byte group of the header now carries format 2.
    EXPECT_EQ(Dump(file.mid(16, 8)), Dump(Hex("06 B2 04 00 02 00 00 00")));
    // The header was rewritten in place: the dictionary's block follows it.
    EXPECT_EQ(Dump(file.mid(headerEnd, 4)), Dump(Hex("BD BD 09 B1")));
    ASSERT_TRUE(doc.SaveDocument());

    CZicDoc read;
    ASSERT_TRUE(Open(read, FileBytes(doc)));
    EXPECT_EQ(read.GetFormat(), ZIC_FORMAT_KEYS);
    EXPECT_TRUE(read.GetDict().IsEncUsingRandom());
}

TEST(ZicDoc, StudyWithoutRandomKeysStaysFormatOne)
{
    CZicDoc doc;
    ASSERT_TRUE(doc.CreateOnFile(std::make_unique<MemFile>(), Source(), 3, 0x0409, 0x8000));
    ASSERT_TRUE(doc.GetDict().m_Password.Initialize(nullptr, 0, nullptr, 0, PWF_ENCRYPT_DEFAULT));
    doc.InitMgmtDict(0);
    ASSERT_TRUE(doc.WriteDict());
    EXPECT_EQ(doc.GetFormat(), ZIC_FORMAT_NO_KEYS);
    EXPECT_EQ(Dump(FileBytes(doc).mid(16, 8)), Dump(Hex("06 B2 04 00 01 00 00 00")));
}

// ---- CPublicKey ----

TEST(PublicKey, StoresNameUserAndTheKeyBetweenItsTwoLeads)
{
    const CPublicKey key(QStringLiteral("A"), QStringLiteral("B"), Hex("11 22 33"));
    CBlock b;
    ASSERT_TRUE(key.PackProps(&b));
    CBlock names;
    names.SetStoring(true);
    names.Put(QStringLiteral("A"));
    names.Put(QStringLiteral("B"));
    EXPECT_EQ(Dump(BlockBytes(b)), Dump(BlockBytes(names) + Hex("0B B2 03 00 11 22 33 0C B2 03 00")));

    // Rewound because PackProps left the position at the end.
    b.SetPosition(0);
    CPublicKey read;
    ASSERT_TRUE(read.ParseProps(&b));
    EXPECT_TRUE(read == key);
}

TEST(PublicKey, LongestKeyRoundTripsAndALongerOneIsRefused)
{
    const QByteArray longest(0xFFFF, '\x5A');
    const CPublicKey key(QStringLiteral("A"), QStringLiteral("B"), longest);
    // 0xFFFF is the largest length the two-byte length field can hold.
    EXPECT_EQ(key.GetKeyLength(), 0xFFFF);
    CBlock b;
    ASSERT_TRUE(key.PackProps(&b));
    b.SetPosition(0);
    CPublicKey read;
    ASSERT_TRUE(read.ParseProps(&b));
    EXPECT_EQ(read.GetKey(), longest);

    CPublicKey tooLong;
    EXPECT_FALSE(tooLong.SetKey(QByteArray(0x10000, '\x01')));
    // A refused key leaves the key empty instead of cut short.
    EXPECT_TRUE(tooLong.GetKey().isEmpty());
}

struct BadKeyCase
{
    const char* name;
    QByteArray afterNames;
};

class PublicKeyDamage : public ::testing::TestWithParam<BadKeyCase>
{
};

// A failed parse must be all or nothing: the position goes back to 0 and no field is changed.
TEST_P(PublicKeyDamage, FailsWithThePositionAndKeyUnchanged)
{
    CBlock b;
    b.SetStoring(true);
    b.Put(QStringLiteral("A"));
    b.Put(QStringLiteral("B"));
    const QByteArray tail = GetParam().afterNames;
    b.PutBytes(tail.constData(), static_cast<DWORD>(tail.size()));
    b.SetPosition(0);
    CPublicKey key(QStringLiteral("old"), QStringLiteral("user"), Hex("01"));
    EXPECT_FALSE(key.ParseProps(&b));
    EXPECT_EQ(b.GetPosition(), 0u);
    EXPECT_EQ(key.m_strName, QStringLiteral("old"));
    EXPECT_EQ(key.GetKey(), Hex("01"));
}

// The stated length is beyond the block, the two lengths differ, the closing lead is missing, or
// the key's tag is wrong.
INSTANTIATE_TEST_SUITE_P(Cases, PublicKeyDamage,
    ::testing::Values(BadKeyCase { "length_beyond_block", Hex("0B B2 FF 00 11 22 33 0C B2 FF 00") },
        BadKeyCase { "closing_length_differs", Hex("0B B2 02 00 11 22 0C B2 03 00") },
        BadKeyCase { "closing_lead_missing", Hex("0B B2 02 00 11 22") },
        BadKeyCase { "wrong_key_tag", Hex("08 B2 02 00 11 22 0C B2 02 00") }),
    [](const ::testing::TestParamInfo<BadKeyCase>& info) { return std::string(info.param.name); });

// ---- writing ----

TEST(ZicDoc, UpdateInPlaceRewritesOnlyABlockOfTheSameLength)
{
    CZicDoc rw;
    ASSERT_TRUE(rw.OpenOnFile(std::make_unique<MemFile>(BuildFile().file), false));
    const QByteArray before = FileBytes(rw);

    CBlock longer;
    Fill(longer, Hex("06 B2 04 00 01 00 01 00  04 B2 04 00 EA 03 00 00  04 B2 04 00 00 00 00 00"));
    // A longer block is refused and leaves the file untouched. Row 3 doesn't exist, so it is
    // refused too.
    EXPECT_FALSE(rw.UpdateInPlace(2, &longer));
    EXPECT_EQ(FileBytes(rw), before);
    EXPECT_FALSE(rw.UpdateInPlace(3, &longer));

    CBlock same;
    Fill(same, Hex("06 B2 04 00 01 00 01 00  04 B2 04 00 FF 00 00 00"));
    // A block of the same length is written over the old one, and the file keeps its size.
    ASSERT_TRUE(rw.UpdateInPlace(2, &same));
    EXPECT_EQ(FileBytes(rw).size(), before.size());
    CBlock block;
    ASSERT_TRUE(rw.GetRecord(2, &block));
    EXPECT_EQ(Dump(BlockBytes(block)), Dump(BlockBytes(same)));
}

TEST(ZicDoc, CreateRefusesAFileThatIsNotEmpty)
{
    CZicDoc doc;
    EXPECT_FALSE(doc.CreateOnFile(std::make_unique<MemFile>(Hex("00")), Source(), 3, 0x0409, 0));
    // A refused create keeps no file attached.
    EXPECT_EQ(doc.GetFile(), nullptr);
}

TEST(ZicDoc, BuildsAndOpensAFileOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("study.MUR"));
    // The file already holds bytes. CreateNewDocument replaces them, whereas CreateOnFile refuses
    // a MemFile that isn't empty.
    ASSERT_TRUE(vektest::WriteFile(path, QByteArray("old build")));
    {
        CZicDoc doc;
        ASSERT_TRUE(doc.CreateNewDocument(path, Source(), 4, 0x0407, 0));
        CBlock item;
        Fill(item, Hex("06 B2 04 00 01 00 02 00"));
        ASSERT_TRUE(doc.PutNextRecord(ZIC_KIND_INFO, &item));
        doc.InitMgmtDict(0);
        ASSERT_TRUE(doc.WriteDict());
        ASSERT_TRUE(doc.SaveDocument());
    }
    CZicDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, true));
    EXPECT_EQ(doc.GetRowCount(), 1u);
    EXPECT_EQ(doc.GetDataType(0), ZIC_KIND_INFO);
    EXPECT_EQ(doc.GetDict().GetVersion().dwLCID, 0x0407u);
    EXPECT_FALSE(doc.HasPatternBlock());
}

// ---- damage ----

// Everything a reader of the file may ask for, on whatever opened.
void ReadEverything(CZicDoc& doc)
{
    // Each loop stops at 64 entries, so a damaged count can't make it run long. Results are
    // ignored: only a crash or a sanitizer report fails the test.
    for (UINT n = 0; n < doc.GetRowCount() && n < 64; ++n) {
        CBlock block;
        doc.GetRecord(n, &block);
        doc.ReadItem(n, true);
    }
    CZicGlobalItems global;
    doc.ReadGlobalItems(&global, true);
    for (UINT n = 0; n < doc.GetAuxCount() && n < 64; ++n) {
        std::array<QByteArray, 4> bitmaps;
        doc.GetBitmapSet(n, bitmaps);
        QByteArray pattern;
        doc.GetPatternBytes(n, pattern);
    }
    doc.HasPatternBlock();
    for (UINT n = 0; n < doc.GetDict().GetVarCount() && n < 64; ++n)
        doc.GetVarInfo(n);
}

TEST(ZicDoc, TruncatedFilesNeverOpenWrongOrCrash)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    const QByteArray file = BuildFile().file;
    // Cuts run from 1 byte to one byte short of the whole file. ReadEverything still runs on each
    // document that failed to open.
    for (qsizetype n = 1; n < file.size(); ++n) {
        CZicDoc doc;
        // Cutting the file loses its tail, so no cut file opens.
        EXPECT_FALSE(Open(doc, file.left(n))) << n;
        ReadEverything(doc);
    }
}

TEST(ZicDoc, DamagedBytesNeverCrash)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    const QByteArray file = BuildFile().file;
    for (qsizetype i = 0; i < file.size(); ++i) {
        for (const char mask : { '\xFF', '\x80' }) {
            QByteArray damaged = file;
            // Each byte is flipped completely, then by its top bit alone.
            damaged[i] = static_cast<char>(damaged[i] ^ mask);
            CZicDoc doc;
            if (Open(doc, damaged))
                ReadEverything(doc);
            // Clears the captured messages before the next damaged file.
            prompt.Reset();
        }
    }
}

TEST(ZicDoc, UnsavedBuildDoesNotOpen)
{
    CZicDoc doc;
    EXPECT_FALSE(Open(doc, BuildFile(false).file));
}

} // namespace

// Tests of one value's stored form: the value block's fields in order, older blocks and damaged ones.
#include "common/VekValue.h"
#include "common/Block.h"
#include "common/VekIntData.h"
#include "common/tests/BlockTestCiphers.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Bytes in front of the blocks, so that no block sits at offset 0 (which a
// directory reads as "not written").
const QByteArray kPrefix = vektest::Hex("AA AA AA AA");

// Content of the value block of variable 2, field by field from the layout.
const char kValueFields[] = "04 B2 04 00 02 00 00 00" // UINT variable index 2
                            "09 B2 02 00 01 88" // WORD flags 0x8801
                            "07 B2 04 00 FF FF FF FF" // LONG min -1
                            "07 B2 04 00 0A 00 00 00" // LONG max 10
                            "07 B2 04 00 01 00 00 00" // LONG divisor 1
                            "07 B2 04 00 08 00 00 00" // LONG data 8
                            "0E B2 03 00 59 65 73" // CString "Yes"
                            "06 B2 04 00 E8 03 00 00" // DWORD elapsed 1000
                            "04 B2 04 00 03 00 00 00" // UINT hits 3
                            "05 B2 04 00 04 00 00 00" // int previous element 4
                            "05 B2 04 00 06 00 00 00"; // int next element 6
const char kNotes[] = "0E B2 02 00 6F 6B"; // CString notes "ok"

QByteArray ValueBlock(bool bNotes)
{
    QByteArray content = vektest::Hex(kValueFields);
    if (bNotes)
        content += vektest::Hex(kNotes);
    QByteArray block = vektest::Hex("BD BD 07 B1");
    const auto n = static_cast<quint32>(content.size());
    block += vektest::Bytes({ int(n & 0xFF), int((n >> 8) & 0xFF), 0, 0 });
    return block + content;
}

CVekValue FixtureValue()
{
    CVekValue v;
    v.m_wFlags = 0x8801;
    v.SetRange(-1, 10, 1);
    v.m_lData = 8;
    v.m_strDisp = QStringLiteral("Yes");
    v.m_dwElapsed = 1000;
    v.m_nHits = 3;
    v.m_nPrev = 4;
    v.m_nNext = 6;
    v.m_strNotes = QStringLiteral("ok");
    return v;
}

class VekValueBlockTest : public ::testing::Test
{
protected:
    void SetUp() override { CBlock::SetEncryption(nullptr); }

    platform::MemFile m_file;
    CVekIntData m_data;
};

TEST(VekValueTest, NewValueHasDocumentedDefaults)
{
    CVekValue v;
    EXPECT_EQ(v.m_dwElapsed, 0u);
    EXPECT_EQ(v.m_nHits, 0u);
    EXPECT_EQ(v.m_nNext, -1);
    EXPECT_EQ(v.m_nPrev, -1);
    EXPECT_EQ(v.m_wFlags, 0);
    EXPECT_EQ(v.m_range.lMin, 0);
    EXPECT_EQ(v.m_range.lMax, 0);
    EXPECT_EQ(v.m_range.lDiv, 1);
    EXPECT_TRUE(v.m_strDisp.isEmpty());
    EXPECT_EQ(v.m_lData, 0);
    EXPECT_TRUE(v.m_strNotes.isEmpty());
    EXPECT_TRUE(v.IsEmpty());
}

TEST_F(VekValueBlockTest, WritesTheFieldsInTheirOrder)
{
    m_file.Data() = kPrefix;
    m_data.Create(&m_file, 3, BT_DATA_VALUES, false);
    *m_data.NewVarData(2) = FixtureValue();
    ASSERT_TRUE(m_data.WriteBlock(2));
    EXPECT_EQ(m_data.GetOffset(2), 4u);
    EXPECT_EQ(vektest::Dump(m_file.Data().mid(4)), vektest::Dump(ValueBlock(true)));
}

// A value written by its record is laid out straight in its bytes when its texts
// are ASCII within a field; those bytes are the ones the block makes, and any
// other text (or one longer than the record lays out itself) goes through the block.
struct PackCase
{
    const char* name;
    QString disp;
    QString notes;
    bool bLaidOut; // laid out directly rather than through the block
};

class VekValuePackTest : public ::testing::TestWithParam<PackCase>
{
};

TEST_P(VekValuePackTest, RecordWritesTheBytesOfTheBlock)
{
    CBlock::SetEncryption(nullptr);
    const PackCase& c = GetParam();
    CVekValue value = FixtureValue();
    value.m_strDisp = c.disp;
    value.m_strNotes = c.notes;

    platform::MemFile viaBlock(kPrefix);
    CBlockSecure block(256);
    block.SetStoring(true);
    block.PutUint(2);
    ASSERT_TRUE(value.MoveData(&block));
    ASSERT_EQ(block.AppendTo(&viaBlock, BT_DATA_VALUES), 4u);

    std::vector<BYTE> out(1 << 17);
    const std::size_t n = value.PackPlainBlock(2, BT_DATA_VALUES, out.data(), out.size());
    EXPECT_EQ(n > 0, c.bLaidOut);
    if (n > 0) {
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(n)),
            viaBlock.Data().mid(4));
        // One byte short of room, nothing is laid out.
        EXPECT_EQ(value.PackPlainBlock(2, BT_DATA_VALUES, out.data(), n - 1), 0u);
    }

    platform::MemFile viaRecord(kPrefix);
    CVekIntData data;
    data.Create(&viaRecord, 3, BT_DATA_VALUES, false);
    *data.NewVarData(2) = value;
    ASSERT_TRUE(data.WriteBlock(2));
    EXPECT_EQ(data.GetOffset(2), 4u);
    EXPECT_EQ(viaRecord.Data(), viaBlock.Data());
}

INSTANTIATE_TEST_SUITE_P(Texts, VekValuePackTest,
    ::testing::Values(PackCase { "Ascii", QStringLiteral("Yes"), QStringLiteral("ok"), true },
        PackCase { "BothEmpty", QString(), QString(), true },
        PackCase { "EmptyDisplayWithNotes", QString(), QStringLiteral("note"), true },
        PackCase { "NotAscii", QStringLiteral("caf\u00e9"), QString(), false },
        PackCase { "NotAsciiNotes", QStringLiteral("Yes"), QStringLiteral("\u4e2d"), false },
        PackCase { "Long", QString(2000, QLatin1Char('a')), QString(100, QLatin1Char('n')), true },
        PackCase { "LongerThanAField", QString(0x8000, QLatin1Char('b')), QString(), false }),
    [](const auto& info) { return std::string(info.param.name); });

// With a key selected the record's value goes through the block and is enciphered.
TEST(VekValuePackKeyTest, AValueUnderAKeyIsEnciphered)
{
    XorCipher key;
    const CBlockKeyScope scope(&key);
    platform::MemFile file(kPrefix);
    CVekIntData data;
    data.Create(&file, 3, BT_DATA_VALUES, false);
    *data.NewVarData(2) = FixtureValue();
    ASSERT_TRUE(data.WriteBlock(2));
    EXPECT_EQ(vektest::Dump(file.Data().mid(4, 4)), vektest::Dump(vektest::Hex("BD BD 11 B1")));
    EXPECT_FALSE(file.Data().contains(vektest::Hex("0E B2 03 00 59 65 73"))); // "Yes" in the clear
}

TEST_F(VekValueBlockTest, ReadsTheFieldsInTheirOrder)
{
    m_file.Data() = kPrefix + ValueBlock(true);
    m_data.Create(&m_file, 3, BT_DATA_VALUES, false);
    ASSERT_TRUE(m_file.Seek(4));
    ASSERT_EQ(m_data.GetValues(), 2);
    EXPECT_EQ(m_data.GetOffset(2), 4u);
    const CVekValue* pValue = m_data.GetVarData(2);
    ASSERT_NE(pValue, nullptr);
    EXPECT_TRUE(*pValue == FixtureValue());
}

// The fields in the other forms the block reads (a 2-byte count, an unsigned tag
// for an element) read as the writers' own form does, into a value that held
// something else; a field of a wrong length fails the read.
TEST(VekValueFormsTest, OtherFieldFormsReadAsTheWritersForm)
{
    const QByteArray fields = vektest::Hex(kValueFields).mid(8) + vektest::Hex(kNotes);
    const QByteArray hits = vektest::Hex("04 B2 04 00 03 00 00 00");
    const QByteArray prev = vektest::Hex("05 B2 04 00 04 00 00 00");
    const QByteArray next = vektest::Hex("05 B2 04 00 06 00 00 00");
    const QByteArray flags = vektest::Hex("09 B2 02 00 01 88");
    struct Row
    {
        const char* name;
        QByteArray from;
        QByteArray to;
        bool bReads;
    };
    const Row rows[] = {
        { "as written", hits, hits, true },
        { "two-byte hits", hits, vektest::Hex("04 B2 02 00 03 00"), true },
        { "unsigned previous", prev, vektest::Hex("04 B2 04 00 04 00 00 00"), true },
        { "two-byte unsigned previous", prev, vektest::Hex("04 B2 02 00 04 00"), true },
        { "two-byte next", next, vektest::Hex("05 B2 02 00 06 00"), true },
        { "four-byte flags", flags, vektest::Hex("09 B2 04 00 01 88 00 00"), false },
        { "signed hits", hits, vektest::Hex("05 B2 04 00 03 00 00 00"), false },
    };
    for (const Row& row : rows) {
        QByteArray bytes = fields;
        const qsizetype at = bytes.indexOf(row.from);
        ASSERT_GE(at, 0) << row.name;
        bytes.replace(at, row.from.size(), row.to);
        CBlock block;
        block.SetStoring(true);
        block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
        block.SetStoring(false);
        block.SetPosition(0);
        CVekValue value;
        value.m_strDisp = QStringLiteral("a longer text held before");
        value.m_nHits = 99;
        EXPECT_EQ(value.MoveData(&block), row.bReads) << row.name;
        if (row.bReads) {
            EXPECT_TRUE(value == FixtureValue()) << row.name;
            EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(bytes.size())) << row.name;
        }
    }
}

// The direct read of the writers' own form gives what the block's field-by-field
// reading gives, and declines every other form so that the block's reading takes it.
TEST(VekValueFormsTest, DirectReadTakesOnlyTheWritersPlainForm)
{
    const QByteArray fields = vektest::Hex(kValueFields).mid(8);
    const QByteArray disp = vektest::Hex("0E B2 03 00 59 65 73");
    const QByteArray notes = vektest::Hex(kNotes);
    const QByteArray hits = vektest::Hex("04 B2 04 00 03 00 00 00");
    struct Row
    {
        const char* name;
        QByteArray bytes;
        bool bDirect; // the direct read takes it
    };
    const auto with = [&](const QByteArray& from, const QByteArray& to, const QByteArray& tail) {
        QByteArray bytes = fields;
        bytes.replace(bytes.indexOf(from), from.size(), to);
        return bytes + tail;
    };
    const Row rows[] = {
        { "with notes", fields + notes, true },
        { "without notes", fields, true },
        { "text in code page 1252", with(disp, vektest::Hex("08 B2 03 00 59 E9 73"), notes), true },
        { "text cut at a NUL", with(disp, vektest::Hex("0E B2 05 00 59 65 73 00 21"), notes), true },
        { "empty text", with(disp, vektest::Hex("08 B2 00 00"), notes), true },
        { "empty text under the UTF-8 tag", with(disp, vektest::Hex("0E B2 00 00"), notes), true },
        { "empty notes", fields + vektest::Hex("08 B2 00 00"), true },
        { "empty notes under the UTF-8 tag", fields + vektest::Hex("0E B2 00 00"), true },
        { "empty notes of another type", fields + vektest::Hex("04 B2 00 00"), false },
        { "empty text of another type", with(disp, vektest::Hex("04 B2 00 00"), notes), false },
        { "enciphered text", with(disp, vektest::Hex("0F B2 03 00 59 65 73"), notes), false },
        { "enciphered notes", fields + vektest::Hex("0F B2 02 00 6F 6B"), false },
        { "two-byte hits", with(hits, vektest::Hex("04 B2 02 00 03 00"), notes), false },
        { "cut inside the text", fields.left(fields.indexOf(disp) + 6), false },
    };
    for (const Row& row : rows) {
        CVekValue direct;
        direct.m_strNotes = QStringLiteral("held before");
        const auto* p = reinterpret_cast<const BYTE*>(row.bytes.constData());
        EXPECT_EQ(direct.ReadPlain(p, p + row.bytes.size()), row.bDirect) << row.name;
        if (!row.bDirect)
            continue;
        CBlock block;
        block.SetStoring(true);
        block.PutBytes(row.bytes.constData(), static_cast<DWORD>(row.bytes.size()));
        block.SetStoring(false);
        block.SetPosition(0);
        CVekValue byBlock;
        ASSERT_TRUE(byBlock.MoveData(&block)) << row.name;
        EXPECT_TRUE(direct == byBlock) << row.name;
    }
}

// Texts of every length up to past two eight-byte steps under both text tags,
// each of one byte class throughout and with one byte of it among letters in
// the middle, last and first: ASCII, DEL, NUL, bytes past ASCII (code page 1252
// or broken UTF-8 by the tag), a UTF-8 character and one cut at the end. Read
// directly into a value that held a text of another or the same length, shared
// with a copy, they give what the block's reading gives, and the copy keeps its text.
TEST(VekValueFormsTest, DirectReadOfEveryTextIsTheBlocksReading)
{
    const QByteArray fields = vektest::Hex(kValueFields).mid(8);
    const QByteArray disp = vektest::Hex("0E B2 03 00 59 65 73");
    const qsizetype at = fields.indexOf(disp);
    ASSERT_GT(at, 0);
    const QByteArray classes[]
        = { QByteArray("a"), QByteArray("\x7F"), QByteArray(1, '\0'), QByteArray("\x80"), QByteArray("\xE9"),
              QByteArray("\xC3\xA9"), QByteArray("\xE2\x9C"), QByteArray("\"") };
    int nRead = 0;
    for (const WORD wTag : { WORD(0xB208), WORD(0xB20E) }) {
        for (int n = 0; n <= 40; ++n) {
            for (const QByteArray& unit : classes) {
                QByteArray all;
                while (all.size() < n)
                    all += unit;
                all.truncate(n);
                QByteArray mid(n, 'x'), last(n, 'y'), first(n, 'z');
                for (QByteArray* pText : { &mid, &last, &first }) {
                    const qsizetype k = pText == &mid ? n / 2 : pText == &last ? n - unit.size() : 0;
                    if (k >= 0 && k + unit.size() <= n)
                        pText->replace(k, unit.size(), unit);
                }
                for (const QByteArray& text : { all, mid, last, first }) {
                    const auto len = static_cast<int>(text.size());
                    const QByteArray field
                        = vektest::Bytes({ wTag & 0xFF, wTag >> 8, len & 0xFF, len >> 8 }) + text;
                    const QByteArray bytes = fields.left(at) + field + fields.mid(at + disp.size()) + field;
                    CBlock block;
                    block.SetStoring(true);
                    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
                    block.SetStoring(false);
                    block.SetPosition(0);
                    CVekValue byBlock;
                    ASSERT_TRUE(byBlock.MoveData(&block));
                    for (const qsizetype nHeld :
                        { qsizetype(0), qsizetype(n), qsizetype(n + 5), qsizetype(n / 2) }) {
                        CVekValue direct;
                        direct.m_strDisp = QString(nHeld, QChar(u'h'));
                        direct.m_strNotes = QString(nHeld, QChar(u'n'));
                        const QString heldDisp = direct.m_strDisp;
                        const auto* p = reinterpret_cast<const BYTE*>(bytes.constData());
                        ASSERT_TRUE(direct.ReadPlain(p, p + bytes.size())) << vektest::Dump(bytes);
                        EXPECT_TRUE(direct == byBlock) << vektest::Dump(bytes) << " held " << nHeld;
                        EXPECT_EQ(heldDisp, QString(nHeld, QChar(u'h')));
                        ++nRead;
                    }
                }
            }
        }
    }
    EXPECT_EQ(nRead, 2 * 41 * 8 * 4 * 4);
}

TEST_F(VekValueBlockTest, OlderBlockWithoutNotesReadsEmptyNotes)
{
    m_file.Data() = kPrefix + ValueBlock(false);
    m_data.Create(&m_file, 3, BT_DATA_VALUES, false);
    ASSERT_TRUE(m_file.Seek(4));
    ASSERT_EQ(m_data.GetValues(), 2);
    CVekValue expected = FixtureValue();
    expected.m_strNotes.clear();
    EXPECT_TRUE(*m_data.GetVarData(2) == expected);
}

TEST_F(VekValueBlockTest, ValueLoadsFromItsOffsetWhenFirstAsked)
{
    m_file.Data() = kPrefix + ValueBlock(true);
    m_data.Create(&m_file, 3, BT_DATA_VALUES, false);
    // Slot 2 at offset 4, the others never written.
    CBlock dir(64);
    dir.SetStoring(true);
    dir.PutUint(3);
    for (DWORD dw : { 0u, 0u, 4u })
        dir.PutDword(dw);
    dir.SetPosition(0);
    ASSERT_TRUE(m_data.ParseAddrs(&dir, false));
    EXPECT_EQ(m_data.GetLoaded(2), nullptr);
    ASSERT_NE(m_data.GetVarData(2), nullptr);
    EXPECT_EQ(m_data.GetVarData(2)->m_strDisp, QStringLiteral("Yes"));
    EXPECT_EQ(m_data.GetVarData(0), nullptr);
    EXPECT_EQ(m_data.GetVarData(3), nullptr);
}

TEST_F(VekValueBlockTest, BlockOfAnotherVariableDoesNotLoadIntoTheSlot)
{
    m_file.Data() = kPrefix + ValueBlock(true); // holds variable 2
    m_data.Create(&m_file, 3, BT_DATA_VALUES, false);
    CBlock dir(64);
    dir.SetStoring(true);
    dir.PutUint(3);
    for (DWORD dw : { 0u, 4u, 0u })
        dir.PutDword(dw);
    dir.SetPosition(0);
    ASSERT_TRUE(m_data.ParseAddrs(&dir, false));
    EXPECT_EQ(m_data.GetVarData(1), nullptr);
    EXPECT_EQ(m_data.GetLoaded(2), nullptr);
}

struct DamagedCase
{
    const char* name;
    QByteArray block;
};

class VekValueDamagedTest : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(VekValueDamagedTest, GetValuesReportsMinusOneAndKeepsTheSlots)
{
    CBlock::SetEncryption(nullptr);
    platform::MemFile file(kPrefix + GetParam().block);
    CVekIntData data;
    data.Create(&file, 3, BT_DATA_VALUES, false);
    ASSERT_TRUE(file.Seek(4));
    EXPECT_EQ(data.GetValues(), -1);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(data.GetOffset(i), 0u);
        EXPECT_EQ(data.GetLoaded(i), nullptr);
    }
}

QByteArray WithLength(const QByteArray& content)
{
    QByteArray block = vektest::Hex("BD BD 07 B1");
    const auto n = static_cast<quint32>(content.size());
    block += vektest::Bytes({ int(n & 0xFF), int((n >> 8) & 0xFF), 0, 0 });
    return block + content;
}

INSTANTIATE_TEST_SUITE_P(Blocks, VekValueDamagedTest,
    ::testing::Values(
        // The block ends in the middle of the fields.
        DamagedCase { "CutAfterTheData", WithLength(vektest::Hex(kValueFields).left(44)) },
        // Variable 9 of a record with 3 slots.
        DamagedCase { "IndexBeyondTheCount",
            WithLength(vektest::Hex("04 B2 04 00 09 00 00 00") + vektest::Hex(kValueFields).mid(8)) },
        // The display text claims more bytes than the block holds.
        DamagedCase { "TextLongerThanTheBlock",
            WithLength(vektest::Hex(kValueFields).left(46) + vektest::Hex("0E B2 FF 7F 59 65 73")) },
        // The lead claims far more bytes than the file holds.
        DamagedCase { "BlockLongerThanTheFile", vektest::Hex("BD BD 07 B1 FF FF FF 7F 04 B2 04 00") },
        DamagedCase { "NotAValueBlock", vektest::Hex("BD BD 08 B1 00 00 00 00") }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

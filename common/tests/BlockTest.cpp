// Tagged fields in a block buffer: byte layouts, typed reads, strings, growth.
#include "common/Block.h"
#include "common/tests/BlockTestCiphers.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <thread>

using vektest::Dump;
using vektest::Hex;

namespace {

// Copies only the first GetDataLength bytes, so spare room in a grown buffer never enters a
// comparison.
QByteArray Data(const CBlock& b)
{
    return QByteArray(
        reinterpret_cast<const char*>(b.GetBuffer()), static_cast<qsizetype>(b.GetDataLength()));
}

// A block holding exactly `bytes`, positioned at 0.
void Load(CBlock& b, const QByteArray& bytes)
{
    // PutBytes copies the raw bytes with no field lead added.
    b.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    // Rewinds so the first read starts at the first byte loaded.
    b.SetPosition(0);
}

// ---- writing: each typed Put against the documented layout ----

struct PutCase
{
    const char* name;
    // Writes one or more fields into an empty block. The whole data must then equal the expected
    // hex.
    std::function<void(CBlock&)> put;
    const char* expected;
};

class BlockPut : public testing::TestWithParam<PutCase>
{
};

// Besides the bytes written, checks that the position ends just past the last byte, so a following
// Put appends rather than overwrites.
TEST_P(BlockPut, WritesLeadAndValue)
{
    CBlock b;
    GetParam().put(b);
    const QByteArray want = Hex(GetParam().expected);
    EXPECT_EQ(Dump(Data(b)), Dump(want));
    EXPECT_EQ(b.GetPosition(), static_cast<DWORD>(want.size()));
}

// Each field is a two-byte little-endian tag, a two-byte little-endian length, then the value.
// Characters are written as UTF-8 of one to three bytes. A lone surrogate becomes the three-byte
// replacement sequence. A non-empty string uses the UTF-8 string tag, and an empty one uses the
// code-page string tag with length 0.
INSTANTIATE_TEST_SUITE_P(Fields, BlockPut,
    testing::Values(PutCase { "Uint", [](CBlock& b) { b.PutUint(0x12345678); }, "04 B2 04 00 78 56 34 12" },
        PutCase { "Byte", [](CBlock& b) { b.PutByte(0xAB); }, "02 B2 01 00 AB" },
        PutCase { "Word", [](CBlock& b) { b.PutWord(0xBEEF); }, "09 B2 02 00 EF BE" },
        PutCase { "IntNegative", [](CBlock& b) { b.PutInt(-2); }, "05 B2 04 00 FE FF FF FF" },
        PutCase { "Dword", [](CBlock& b) { b.PutDword(0xDEADBEEF); }, "06 B2 04 00 EF BE AD DE" },
        PutCase { "LongNegative", [](CBlock& b) { b.PutLong(-1); }, "07 B2 04 00 FF FF FF FF" },
        PutCase { "CharAscii", [](CBlock& b) { b.PutChar(QChar(u'A')); }, "0D B2 01 00 41" },
        PutCase { "CharTwoBytes", [](CBlock& b) { b.PutChar(QChar(u'\u00E9')); }, "0D B2 02 00 C3 A9" },
        PutCase { "CharThreeBytes", [](CBlock& b) { b.PutChar(QChar(u'\u20AC')); }, "0D B2 03 00 E2 82 AC" },
        PutCase { "CharLoneSurrogate", [](CBlock& b) { b.PutChar(QChar(char16_t(0xD83D))); },
            "0D B2 03 00 EF BF BD" },
        PutCase { "EmptyString", [](CBlock& b) { EXPECT_TRUE(b.Put(QString())); }, "08 B2 00 00" },
        PutCase { "StringEAcute", [](CBlock& b) { EXPECT_TRUE(b.Put(QStringLiteral("\u00E9"))); },
            "0E B2 02 00 C3 A9" },
        PutCase { "StringAscii", [](CBlock& b) { EXPECT_TRUE(b.Put(QStringLiteral("Ab 1\x7F\r\n"))); },
            "0E B2 07 00 41 62 20 31 7F 0D 0A" },
        PutCase { "StringAsciiThenEAcute", [](CBlock& b) { EXPECT_TRUE(b.Put(QStringLiteral("ab\u00E9"))); },
            "0E B2 04 00 61 62 C3 A9" },
        PutCase { "StringAsciiAfterAField",
            [](CBlock& b) {
                // Puts a field first, so the string must be written at the current position and
                // not at offset 0.
                b.PutWord(1);
                EXPECT_TRUE(b.Put(QStringLiteral("z")));
            },
            "09 B2 02 00 01 00 0E B2 01 00 7A" },
        PutCase { "StringSurrogatePair", [](CBlock& b) { EXPECT_TRUE(b.Put(QStringLiteral("a\U0001F600"))); },
            "0E B2 05 00 61 F0 9F 98 80" },
        PutCase { "TwoFieldsInOrder",
            [](CBlock& b) {
                b.PutWord(1);
                b.PutByte(2);
            },
            "09 B2 02 00 01 00 02 B2 01 00 02" }),
    [](const testing::TestParamInfo<PutCase>& i) { return std::string(i.param.name); });

// ---- reading: every tag and length combination the readers accept or refuse ----

enum class Kind { Byte, Char, Word, Uint, Int, Dword, Long, String, Mask };

// One byte input with the reader to use, and whether that reader accepts it.
struct GetCase
{
    const char* name;
    const char* input;
    Kind kind;
    bool ok;
    // Used only when ok is true for the numeric kinds; compared after widening to qint64.
    qint64 number = 0; // numeric kinds
    // Holds the expected text for the Char, String and Mask kinds. For Char, only its first unit
    // is compared.
    const char16_t* text {}; // Char, String, Mask
};

class BlockGet : public testing::TestWithParam<GetCase>
{
};

// Runs one typed getter through a member pointer. On success it checks the value and that the
// position reached the input's end. On refusal it checks that the output kept the sentinel and the
// position stayed 0, where Load left it. The sentinel is cast to T, so BYTE and WORD get its low
// bytes.
template <typename T> void CheckNumber(CBlock& b, bool (CBlock::*get)(T&), const GetCase& c, DWORD size)
{
    const T sentinel = static_cast<T>(0x5A5A5A5A);
    T v = sentinel;
    ASSERT_EQ((b.*get)(v), c.ok);
    if (c.ok) {
        EXPECT_EQ(static_cast<qint64>(v), c.number);
        EXPECT_EQ(b.GetPosition(), size);
    } else {
        EXPECT_EQ(v, sentinel);
        EXPECT_EQ(b.GetPosition(), 0u);
    }
}

// For every row, a refused read must leave both the output and the position untouched, and an
// accepted one must consume the whole field.
TEST_P(BlockGet, ReadsOrRefusesLeavingPosition)
{
    const GetCase& c = GetParam();
    CBlock b;
    const QByteArray in = Hex(c.input);
    Load(b, in);
    const auto size = static_cast<DWORD>(in.size());
    switch (c.kind) {
    case Kind::Byte:
        return CheckNumber<BYTE>(b, &CBlock::GetByte, c, size);
    case Kind::Word:
        return CheckNumber<WORD>(b, &CBlock::GetWord, c, size);
    case Kind::Uint:
        return CheckNumber<UINT>(b, &CBlock::GetUint, c, size);
    case Kind::Int:
        return CheckNumber<int>(b, &CBlock::GetInt, c, size);
    case Kind::Dword:
        return CheckNumber<DWORD>(b, &CBlock::GetDword, c, size);
    case Kind::Long:
        return CheckNumber<LONG>(b, &CBlock::GetLong, c, size);
    case Kind::Char: {
        // The sentinel character shows that a refused GetChar does not write its output.
        QChar v(u'#');
        ASSERT_EQ(b.GetChar(v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, QChar(c.text[0]));
            EXPECT_EQ(b.GetPosition(), size);
        } else {
            EXPECT_EQ(v, QChar(u'#'));
            EXPECT_EQ(b.GetPosition(), 0u);
        }
        return;
    }
    case Kind::String:
    case Kind::Mask: {
        QString v = QStringLiteral("unchanged");
        // Mask rows use GetMaskForString. It reads secure string fields without a key and plain
        // ones as text.
        ASSERT_EQ(c.kind == Kind::String ? b.Get(v) : b.GetMaskForString(v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, QString::fromUtf16(c.text));
            EXPECT_EQ(b.GetPosition(), size);
        } else {
            EXPECT_EQ(v, QStringLiteral("unchanged"));
            EXPECT_EQ(b.GetPosition(), 0u);
        }
        return;
    }
    }
}

// The readers are lenient in some places and strict in others. A UINT read takes a 2-byte value
// and zero-extends it. An int read also accepts the UINT tag, sign-extending under its own tag and
// zero-extending under the UINT tag (0xFFFE). DWORD, LONG, WORD and BYTE reads take only their own
// tag and length. Code-page characters and strings decode as code page 1252. Strings stop at a NUL
// byte and drop a cut-off UTF-8 tail. Enciphered strings need a key, while masks give one dot per
// stored byte.
INSTANTIATE_TEST_SUITE_P(Fields, BlockGet,
    testing::Values(GetCase { "UintFour", "04 B2 04 00 78 56 34 12", Kind::Uint, true, 0x12345678 },
        GetCase { "UintTwoZeroExtended", "04 B2 02 00 FE FF", Kind::Uint, true, 0xFFFE },
        GetCase { "UintRefusesIntTag", "05 B2 04 00 01 00 00 00", Kind::Uint, false },
        GetCase { "UintRefusesLengthThree", "04 B2 03 00 01 00 00", Kind::Uint, false },
        GetCase { "UintRefusesDwordTag", "06 B2 04 00 01 00 00 00", Kind::Uint, false },
        GetCase { "UintTruncatedValue", "04 B2 04 00 78 56", Kind::Uint, false },
        GetCase { "UintTruncatedLead", "04 B2", Kind::Uint, false },
        GetCase { "IntFour", "05 B2 04 00 FE FF FF FF", Kind::Int, true, -2 },
        GetCase { "IntAcceptsUintTag", "04 B2 04 00 07 00 00 00", Kind::Int, true, 7 },
        GetCase { "IntTwoSignExtended", "05 B2 02 00 FE FF", Kind::Int, true, -2 },
        GetCase { "IntTwoFromUintTagZeroExtended", "04 B2 02 00 FE FF", Kind::Int, true, 0xFFFE },
        GetCase { "IntRefusesLongTag", "07 B2 04 00 01 00 00 00", Kind::Int, false },
        GetCase { "IntRefusesLengthOne", "05 B2 01 00 01", Kind::Int, false },
        GetCase { "Dword", "06 B2 04 00 EF BE AD DE", Kind::Dword, true, 0xDEADBEEF },
        GetCase { "DwordRefusesLengthTwo", "06 B2 02 00 01 00", Kind::Dword, false },
        GetCase { "DwordRefusesUintTag", "04 B2 04 00 01 00 00 00", Kind::Dword, false },
        GetCase { "Long", "07 B2 04 00 FF FF FF FF", Kind::Long, true, -1 },
        GetCase { "LongRefusesIntTag", "05 B2 04 00 FF FF FF FF", Kind::Long, false },
        GetCase { "Word", "09 B2 02 00 EF BE", Kind::Word, true, 0xBEEF },
        GetCase { "WordRefusesLengthFour", "09 B2 04 00 EF BE 00 00", Kind::Word, false },
        GetCase { "Byte", "02 B2 01 00 AB", Kind::Byte, true, 0xAB },
        GetCase { "ByteRefusesLengthTwo", "02 B2 02 00 AB CD", Kind::Byte, false },
        GetCase { "CharCp1252Euro", "03 B2 01 00 80", Kind::Char, true, 0, u"\u20AC" },
        GetCase { "CharCp1252EAcute", "03 B2 01 00 E9", Kind::Char, true, 0, u"\u00E9" },
        GetCase { "CharCp1252RefusesLengthTwo", "03 B2 02 00 41 42", Kind::Char, false },
        GetCase { "CharUtf8", "0D B2 02 00 C3 A9", Kind::Char, true, 0, u"\u00E9" },
        GetCase { "CharUtf8ThreeBytes", "0D B2 03 00 E2 82 AC", Kind::Char, true, 0, u"\u20AC" },
        GetCase { "CharUtf8RefusesLengthZero", "0D B2 00 00", Kind::Char, false },
        GetCase { "CharUtf8RefusesLengthSeven", "0D B2 07 00 41 41 41 41 41 41 41", Kind::Char, false },
        GetCase { "CharUtf8RefusesTwoCharacters", "0D B2 02 00 41 42", Kind::Char, false },
        GetCase { "CharUtf8RefusesBeyondOneUnit", "0D B2 04 00 F0 9F 98 80", Kind::Char, false },
        GetCase { "CharRefusesStringTag", "0E B2 01 00 41", Kind::Char, false },
        GetCase { "StringEmpty", "08 B2 00 00", Kind::String, true, 0, u"" },
        GetCase { "StringCp1252", "08 B2 03 00 80 41 E9", Kind::String, true, 0, u"\u20ACA\u00E9" },
        GetCase { "StringUtf8", "0E B2 02 00 C3 A9", Kind::String, true, 0, u"\u00E9" },
        GetCase { "StringUtf8EmptyField", "0E B2 00 00", Kind::String, true, 0, u"" },
        GetCase { "StringEndsAtNul", "0E B2 03 00 61 00 62", Kind::String, true, 0, u"a" },
        GetCase { "StringSplitTailDropped", "0E B2 03 00 61 E2 82", Kind::String, true, 0, u"a" },
        GetCase { "StringSecureUtf8NeedsKey", "0F B2 02 00 11 22", Kind::String, false },
        GetCase { "StringSecureCp1252NeedsKey", "0A B2 02 00 11 22", Kind::String, false },
        GetCase { "StringRefusesUintTag", "04 B2 04 00 01 00 00 00", Kind::String, false },
        GetCase { "StringLengthBeyondData", "0E B2 05 00 61 62", Kind::String, false },
        GetCase { "MaskSecureUtf8", "0F B2 05 00 01 02 03 04 05", Kind::Mask, true, 0, u"....." },
        GetCase { "MaskSecureCp1252", "0A B2 03 00 01 02 03", Kind::Mask, true, 0, u"..." },
        GetCase { "MaskPlainReadsText", "0E B2 02 00 68 69", Kind::Mask, true, 0, u"hi" },
        GetCase { "MaskSecureBeyondData", "0F B2 09 00 01 02", Kind::Mask, false }),
    [](const testing::TestParamInfo<GetCase>& i) { return std::string(i.param.name); });

// ---- strings ----

TEST(BlockString, NonEmptyIsNeverWrittenAsPlainCodePageTag)
{
    // A one-character string is written with the UTF-8 tag and read back by the same Get.
    CBlock b;
    ASSERT_TRUE(b.Put(QStringLiteral("x")));
    EXPECT_EQ(Dump(Data(b)), Dump(Hex("0E B2 01 00 78")));
    QString back;
    b.SetPosition(0);
    ASSERT_TRUE(b.Get(back));
    EXPECT_EQ(back, QStringLiteral("x"));
}

// Plain texts are widened into the reading string's own storage, several bytes at a
// step; a byte past ASCII anywhere (in the first step, the last, or a step that
// overlaps the one before) sends the whole text through its decoding. Every length
// up to five steps, a character past ASCII at each kind of place or nowhere, both
// tags, both readers; the string read into held a text another string shares,
// which must keep it.
TEST(BlockString, PlainTextsReadWhateverTheirLengthAndWhereverTheirCharacters)
{
    // Checks both string tags. Lengths go from 0 to 41 bytes.
    for (const bool bCp1252 : { false, true }) {
        for (int n = 0; n <= 41; ++n) {
            // Places the accented character nowhere (-1), at the start, around offsets 7 and 8, in
            // the middle and near the end. Positions that fall outside the text are filtered out
            // below.
            for (const int iAt : { -1, 0, 1, 7, 8, n / 2, n - 8, n - 2, n - 1 }) {
                // For short texts, n - 8 and n - 2 can be below -1, and some positions reach n or
                // beyond. Those combinations are skipped, and repeated positions just repeat a
                // check.
                if (iAt >= n || (iAt < -1))
                    continue;
                QByteArray bytes;
                for (int k = 0; k < n; ++k)
                    bytes.append(static_cast<char>('a' + k % 26));
                // Code page 1252 replaces one byte in place. UTF-8 replaces it with two bytes, so
                // the UTF-8 text is one byte longer than n.
                if (iAt >= 0) {
                    // 'é': one byte in code page 1252, two in UTF-8 (the text gets one longer).
                    if (bCp1252)
                        bytes[iAt] = static_cast<char>(0xE9);
                    else
                        bytes.replace(iAt, 1, QByteArray("\xC3\xA9"));
                }
                // Only 'a' to 'z' and 0xE9 occur here, and Latin-1 and code page 1252 agree on all
                // of them, so fromLatin1 gives the expected code-page text.
                const QString expected = bCp1252 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
                // Builds the 4-byte field lead by hand, the tag and then the byte count, both
                // little-endian, so the reader is tested apart from the writer.
                QByteArray field(4, '\0');
                platform::le::Put16(field.data(), 0, bCp1252 ? VT_STRING : VT_STRING_UTF8);
                platform::le::Put16(field.data(), 2, static_cast<WORD>(bytes.size()));
                field += bytes;
                const std::string where = std::to_string(n) + " bytes, past ASCII at " + std::to_string(iAt)
                    + (bCp1252 ? ", code page 1252" : ", UTF-8");

                QString viaBlock = QStringLiteral("a text held before, shared with another string");
                // QString shares storage between copies. If the reader wrote into viaBlock without
                // detaching first, this copy would change too.
                const QString shared = viaBlock;
                CBlock b;
                b.PutBytes(field.constData(), static_cast<DWORD>(field.size()));
                b.SetPosition(0);
                ASSERT_TRUE(b.Get(viaBlock)) << where;
                EXPECT_EQ(viaBlock, expected) << where;
                EXPECT_EQ(shared, QStringLiteral("a text held before, shared with another string")) << where;

                // The free reader works on a raw byte range and must advance the pointer to the
                // range's end.
                QString direct = QStringLiteral("xy");
                const auto* p = reinterpret_cast<const BYTE*>(field.constData());
                const BYTE* at = p;
                ASSERT_TRUE(ReadPlainStringField(at, p + field.size(), direct)) << where;
                EXPECT_EQ(at, p + field.size()) << where;
                EXPECT_EQ(direct, expected) << where;
            }
        }
    }
}

// A text longer than the limit is cut to MAX_STRING_BYTES instead of being refused. The lead then
// records 0x7FFF as the length.
TEST(BlockString, LongTextIsCutToTheFieldLimit)
{
    CBlock b;
    ASSERT_TRUE(b.Put(QString(0x9000, QLatin1Char('a'))));
    EXPECT_EQ(b.GetDataLength(), VALUE_LEAD_SIZE + MAX_STRING_BYTES);
    EXPECT_EQ(Dump(Data(b).left(4)), Dump(Hex("0E B2 FF 7F")));
    b.SetPosition(0);
    QString back;
    ASSERT_TRUE(b.Get(back));
    EXPECT_EQ(back, QString(0x7FFF, QLatin1Char('a')));
}

TEST(BlockString, CutNeverSplitsACharacter)
{
    // 0x7FFE ASCII bytes then a 2-byte character: the character would straddle the
    // limit, so it is left out whole.
    CBlock b;
    ASSERT_TRUE(b.Put(QString(0x7FFE, QLatin1Char('a')) + QChar(u'\u00E9')));
    EXPECT_EQ(Dump(Data(b).left(4)), Dump(Hex("0E B2 FE 7F")));
    EXPECT_EQ(b.GetDataLength(), VALUE_LEAD_SIZE + 0x7FFE);
    // Three-byte characters: 0x7FFF is a whole number of them (0x2AAA * 3 = 0x7FFE).
    CBlock c;
    // 0x3000 three-byte characters make 0x9000 bytes. Cutting at whole characters keeps 0x2AAA of
    // them, which is 0x7FFE bytes, one below the limit.
    ASSERT_TRUE(c.Put(QString(0x3000, QChar(u'\u20AC'))));
    EXPECT_EQ(Dump(Data(c).left(4)), Dump(Hex("0E B2 FE 7F")));
    c.SetPosition(0);
    QString back;
    ASSERT_TRUE(c.Get(back));
    EXPECT_EQ(back, QString(0x2AAA, QChar(u'\u20AC')));
}

TEST(BlockString, AsciiAtTheLimitIsKeptWhole)
{
    // A growth step of 16 forces many reallocations while the long string is written.
    CBlock b(16); // grown many times on the way
    b.PutUint(7);
    const QString s(0x7FFF, QLatin1Char('q'));
    ASSERT_TRUE(b.Put(s));
    // The 8-byte UINT field comes first, so the string's lead starts at offset 8, followed by
    // 0x7FFF bytes of 'q' (0x71).
    EXPECT_EQ(b.GetDataLength(), 8 + VALUE_LEAD_SIZE + MAX_STRING_BYTES);
    EXPECT_EQ(Dump(Data(b).mid(8, 5)), Dump(Hex("0E B2 FF 7F 71")));
    b.SetPosition(8);
    QString back;
    ASSERT_TRUE(b.Get(back));
    EXPECT_EQ(back, s);
}

TEST(BlockString, ExactlyAtTheLimitIsKeptWhole)
{
    CBlock b;
    // 0x7FFD ASCII bytes plus one 2-byte character make exactly 0x7FFF bytes, so nothing is cut.
    const QString s = QString(0x7FFD, QLatin1Char('a')) + QChar(u'\u00E9');
    ASSERT_TRUE(b.Put(s));
    b.SetPosition(0);
    QString back;
    ASSERT_TRUE(b.Get(back));
    EXPECT_EQ(back, s);
}

// A key is selected only while writing, and then the reads are tried with and without it.
TEST(BlockString, EncipheredWithKeyAndReadBackOnlyWithIt)
{
    XorCipher cipher;
    CBlock b;
    {
        ScopedCipher key(&cipher);
        ASSERT_TRUE(b.Put(QStringLiteral("secret")));
    }
    const QByteArray stored = Data(b);
    // With a key the enciphered string tag is used. XorCipher keeps the length, so the lead still
    // says 6.
    EXPECT_EQ(Dump(stored.left(4)), Dump(Hex("0F B2 06 00")));
    EXPECT_FALSE(stored.contains("secret"));

    QString back = QStringLiteral("unchanged");
    b.SetPosition(0);
    // Without a key, Get refuses the enciphered field and leaves both the string and the position
    // unchanged.
    EXPECT_FALSE(b.Get(back)) << "no key selected";
    EXPECT_EQ(back, QStringLiteral("unchanged"));
    EXPECT_EQ(b.GetPosition(), 0u);

    // The mask reader needs no key and gives one dot for each stored byte.
    ASSERT_TRUE(b.GetMaskForString(back));
    EXPECT_EQ(back, QStringLiteral("......"));

    ScopedCipher key(&cipher);
    b.SetPosition(0);
    ASSERT_TRUE(b.Get(back));
    EXPECT_EQ(back, QStringLiteral("secret"));
    // With the key, the field is deciphered and fully consumed.
    EXPECT_EQ(b.GetPosition(), b.GetDataLength());
}

// Even with a key, an empty string is written plain with the code-page tag and length 0.
TEST(BlockString, EmptyStringStaysPlainWithKey)
{
    XorCipher cipher;
    ScopedCipher key(&cipher);
    CBlock b;
    ASSERT_TRUE(b.Put(QString()));
    EXPECT_EQ(Dump(Data(b)), Dump(Hex("08 B2 00 00")));
}

// If enciphering fails, Put returns false and the block keeps its earlier data and position.
TEST(BlockString, FailingCipherWritesNothing)
{
    FailingCipher cipher;
    ScopedCipher key(&cipher);
    CBlock b;
    b.PutWord(7);
    const QByteArray before = Data(b);
    EXPECT_FALSE(b.Put(QStringLiteral("secret")));
    EXPECT_EQ(Dump(Data(b)), Dump(before));
    EXPECT_EQ(b.GetPosition(), static_cast<DWORD>(before.size()));
}

// A field written with a working cipher is read back with one that fails on deciphering.
TEST(BlockString, FailingDecipherFailsTheRead)
{
    XorCipher good;
    CBlock b;
    {
        ScopedCipher key(&good);
        ASSERT_TRUE(b.Put(QStringLiteral("secret")));
    }
    FailingCipher bad;
    ScopedCipher key(&bad);
    b.SetPosition(0);
    QString back;
    // The failed decipher makes Get return false, and the position stays at the field's start.
    EXPECT_FALSE(b.Get(back));
    EXPECT_EQ(b.GetPosition(), 0u);
}

// Checks that a padding cipher's output still fits the two-byte length field.
TEST(BlockString, PaddingCipherStaysWithinTheFieldLimit)
{
    PaddingCipher cipher;
    ScopedCipher key(&cipher);
    CBlock b;
    ASSERT_TRUE(b.Put(QStringLiteral("abc")));
    // Padding grows 3 plain bytes to 0x10 stored bytes.
    EXPECT_EQ(Dump(Data(b).left(4)), Dump(Hex("0F B2 10 00")));

    // 0x7000 two-byte characters make 0xE000 bytes, far past the limit. Whatever padding adds, the
    // stored length must not exceed MAX_STRING_BYTES, and what reads back must be a leading part
    // of the text.
    const QString longText = QString(0x7000, QChar(u'\u00E9')); // 0xE000 UTF-8 bytes
    CBlock c;
    ASSERT_TRUE(c.Put(longText));
    const WORD stored = platform::le::Get16(c.GetBuffer(), 2);
    EXPECT_LE(stored, MAX_STRING_BYTES);
    c.SetPosition(0);
    QString back;
    ASSERT_TRUE(c.Get(back));
    EXPECT_GE(back.size(), 0x3FF0 - 8);
    EXPECT_TRUE(longText.startsWith(back));
}

// The cut at whole characters also applies when the string is enciphered. The 2-byte character
// that would straddle the limit is dropped.
TEST(BlockString, EncipheredCutKeepsWholeCharacters)
{
    XorCipher cipher;
    ScopedCipher key(&cipher);
    CBlock b;
    ASSERT_TRUE(b.Put(QString(0x7FFE, QLatin1Char('a')) + QChar(u'\u00E9')));
    EXPECT_EQ(Dump(Data(b).left(4)), Dump(Hex("0F B2 FE 7F")));
    b.SetPosition(0);
    QString back;
    ASSERT_TRUE(b.Get(back));
    EXPECT_EQ(back, QString(0x7FFE, QLatin1Char('a')));
}

TEST(BlockString, EncipheredSplitTailStillReads)
{
    // A field written by a byte-count cut: "a" and the first two bytes of a euro sign.
    XorCipher cipher;
    // The field is enciphered by hand, since the writer itself would not cut a character in two.
    QByteArray field = Hex("61 E2 82");
    DWORD len = 3;
    ASSERT_TRUE(cipher.Encrypt(reinterpret_cast<BYTE*>(field.data()), len, 3, true));
    CBlock b;
    Load(b, Hex("0F B2 03 00") + field);
    ScopedCipher key(&cipher);
    QString back;
    ASSERT_TRUE(b.Get(back));
    EXPECT_EQ(back, QStringLiteral("a"));
}

// Runs a write on another thread while this thread has a cipher selected.
TEST(BlockString, KeyIsSelectedPerThread)
{
    XorCipher cipher;
    ScopedCipher key(&cipher);
    QByteArray other;
    std::thread t([&other] {
        CBlock b;
        // This thread has selected no cipher, so its string is written plain, while the main
        // thread's selection stays in place.
        b.Put(QStringLiteral("x"));
        other = Data(b);
    });
    t.join();
    EXPECT_EQ(Dump(other), Dump(Hex("0E B2 01 00 78")));
    EXPECT_EQ(CBlock::GetEncryption(), &cipher);
}

// ---- Move: one routine both ways ----

struct Record
{
    // One field for each Move kind. MoveData writes or reads them all, depending on the block's
    // storing flag.
    BYTE b = 0;
    QChar c;
    WORD w = 0;
    UINT u = 0;
    int i = 0;
    DWORD d = 0;
    LONG l = 0;
    QString s;
    // The chain of && stops at the first failing Move, so a short block fails without touching the
    // later fields.
    bool MoveData(CBlock& blk)
    {
        return blk.MoveByte(b) && blk.MoveChar(c) && blk.MoveWord(w) && blk.MoveUint(u) && blk.MoveInt(i)
            && blk.MoveDword(d) && blk.MoveLong(l) && blk.MoveString(s);
    }
};

TEST(BlockMove, OneRoutineWritesAndReads)
{
    Record out { 0x11, QChar(u'\u00FC'), 0x2233, 0x44556677, -5, 0x8899AABB, -70000,
        QStringLiteral("Z\u00FCrich") };
    CBlock blk;
    // In storing mode each Move writes its field. SetStoring(false) after the rewind turns the
    // same calls into reads.
    blk.SetStoring(true);
    ASSERT_TRUE(out.MoveData(blk));
    blk.SetPosition(0);
    blk.SetStoring(false);
    Record in;
    ASSERT_TRUE(in.MoveData(blk));
    EXPECT_EQ(in.b, out.b);
    EXPECT_EQ(in.c, out.c);
    EXPECT_EQ(in.w, out.w);
    EXPECT_EQ(in.u, out.u);
    EXPECT_EQ(in.i, out.i);
    EXPECT_EQ(in.d, out.d);
    EXPECT_EQ(in.l, out.l);
    EXPECT_EQ(in.s, out.s);
    EXPECT_EQ(blk.GetPosition(), blk.GetDataLength());
    // A missing trailing field is detected, not read from the grown buffer's spare room.
    UINT extra = 9;
    EXPECT_FALSE(blk.MoveUint(extra));
    EXPECT_EQ(extra, 9u);
}

// ---- leads and raw bytes ----

TEST(BlockLead, ReturnsLengthOnMatchAndAdvances)
{
    CBlock b;
    Load(b, Hex("04 B2 04 00 05 B2 02 00"));
    // GetValueLead returns the length when the tag is accepted, here an int read taking the UINT
    // tag, and moves past the 4-byte lead.
    EXPECT_EQ(b.GetValueLead(VT_INT), 4) << "a UINT lead satisfies an int read";
    EXPECT_EQ(b.GetPosition(), 4u);
    // On a tag mismatch it returns 0xFFFF but still moves past the lead. The typed getters are the
    // ones that move the position back.
    EXPECT_EQ(b.GetValueLead(VT_UINT), 0xFFFF);
    EXPECT_EQ(b.GetPosition(), 8u) << "the lead is consumed; typed Gets restore";
    // At the end of the data it returns 0xFFFF and does not move.
    EXPECT_EQ(b.GetValueLead(VT_UINT), 0xFFFF) << "nothing left";
    EXPECT_EQ(b.GetPosition(), 8u);
}

TEST(BlockBytes, ReadsAreBoundedByTheDataNotTheBuffer)
{
    // 1024 is the growth step, so one 5-byte field already allocates 1024 bytes while the data
    // length stays 5.
    CBlock b(1024);
    b.PutByte(1);
    ASSERT_EQ(b.GetLength(), 1024u);
    b.SetPosition(0);
    BYTE buf[8] = {};
    // Asking for 6 bytes when only 5 exist returns 0 and does not move. A partial read is never
    // made.
    EXPECT_EQ(b.GetBytes(buf, 6), 0u);
    EXPECT_EQ(b.GetPosition(), 0u);
    EXPECT_EQ(b.GetBytes(buf, 0), 0u);
    EXPECT_EQ(b.GetBytes(buf, 5), 5u);
    EXPECT_EQ(b.GetPosition(), 5u);
}

TEST(BlockBytes, DataLengthIsTheHighestPositionWritten)
{
    // Rewriting the first field at position 0 leaves the data length at 16, the highest position
    // reached, so the second field can still be read after it.
    CBlock b;
    b.PutDword(1);
    b.PutDword(2);
    b.SetPosition(0);
    b.PutDword(3); // rewriting the first field keeps the second
    EXPECT_EQ(b.GetDataLength(), 16u);
    EXPECT_EQ(b.GetPosition(), 8u);
    DWORD v = 0;
    ASSERT_TRUE(b.GetDword(v));
    EXPECT_EQ(v, 2u);
}

TEST(BlockBytes, ClearKeepsTheBuffer)
{
    // Clear resets the position and data length but keeps the same allocation, so later loads
    // reuse it.
    CBlock b(16);
    b.PutDword(1);
    const BYTE* buf = b.GetBuffer();
    b.Clear();
    EXPECT_EQ(b.GetPosition(), 0u);
    EXPECT_EQ(b.GetDataLength(), 0u);
    EXPECT_EQ(b.GetBuffer(), buf);
    EXPECT_EQ(b.GetLength(), 16u);
    DWORD v = 0;
    EXPECT_FALSE(b.GetDword(v)) << "cleared data is not read back";
}

// ---- growth ----

TEST(BlockGrow, GrowsInWholeSteps)
{
    // No buffer exists until the first write. Growth rounds up to whole steps: 5 and 13 bytes fit
    // in 16, and 21 bytes needs 32. GrowBuffer(100) rounds to 112, the next multiple of 16.
    CBlock b(16);
    EXPECT_EQ(b.GetBuffer(), nullptr);
    EXPECT_EQ(b.GetLength(), 0u);
    b.PutByte(1); // 5 bytes
    EXPECT_EQ(b.GetLength(), 16u);
    b.PutDword(2); // 13
    EXPECT_EQ(b.GetLength(), 16u);
    b.PutDword(3); // 21
    EXPECT_EQ(b.GetLength(), 32u);
    b.GrowBuffer(100);
    EXPECT_EQ(b.GetLength(), 112u);
    b.GrowBuffer(50); // never shrinks
    EXPECT_EQ(b.GetLength(), 112u);
    EXPECT_EQ(b.GetDataLength(), 21u);
}

TEST(BlockGrow, SpareRoomIsZero)
{
    // The gap from 8 to 200 and the room after the data must read as zeros. The data ends at 205,
    // the buffer is 256 (four 64-byte steps), and ClipBlock copies the lead plus the whole buffer.
    CBlock b(64);
    b.PutDword(0xFFFFFFFF);
    b.SetPosition(200); // a gap the next field leaves unwritten
    b.PutByte(0xFF);
    const QByteArray clip = b.ClipBlock(BT_DATA_VALUES);
    ASSERT_EQ(clip.size(), static_cast<qsizetype>(BLOCK_LEAD_SIZE + 256));
    EXPECT_EQ(clip.mid(BLOCK_LEAD_SIZE + 8, 192), QByteArray(192, '\0'));
    EXPECT_EQ(clip.mid(BLOCK_LEAD_SIZE + 205), QByteArray(51, '\0'));
}

TEST(BlockGrow, ZeroStepRaisesMemoryException)
{
    // A growth step of 0 cannot make room, so the first Put throws bad_alloc and leaves the block
    // empty.
    CBlock b(0);
    EXPECT_THROW(b.PutByte(1), std::bad_alloc);
    EXPECT_EQ(b.GetDataLength(), 0u);
    EXPECT_EQ(b.GetPosition(), 0u);
}

TEST(BlockGrow, BeyondFourGigabytesRaises)
{
    CBlock b(16);
    // 0xFFFFFFFA plus an 8-byte field gives 0x100000002, which does not fit a DWORD, so the size
    // check throws before anything is allocated.
    b.SetPosition(0xFFFFFFFAu); // the 8-byte field would end past 4 GB
    EXPECT_THROW(b.PutDword(1), std::bad_alloc);
    EXPECT_EQ(b.GetBuffer(), nullptr);
}

// Overrides the two allocation hooks to fail, which shows that a null result from them is turned
// into bad_alloc.
class NoMemoryBlock : public CBlock
{
public:
    using CBlock::CBlock;
    BYTE* Alloc(DWORD) override { return nullptr; }
    BYTE* Realloc(BYTE*, DWORD) override { return nullptr; }
};

TEST(BlockGrow, FailedAllocationRaisesAndLeavesTheBlock)
{
    NoMemoryBlock b;
    EXPECT_THROW(b.PutUint(1), std::bad_alloc);
    EXPECT_EQ(b.GetDataLength(), 0u);
    EXPECT_EQ(b.GetBuffer(), nullptr);
}

// ---- skipping ----

struct SkipCase
{
    // The input is loaded at position 0, and one field is skipped.
    const char* name;
    const char* input;
    bool ok;
    // The expected position afterwards: the field's end on success, 0 on refusal.
    DWORD position;
};

class BlockSkip : public testing::TestWithParam<SkipCase>
{
};

TEST_P(BlockSkip, SkipsOneField)
{
    CBlock b;
    Load(b, Hex(GetParam().input));
    EXPECT_EQ(b.SkipOverValue(), GetParam().ok);
    EXPECT_EQ(b.GetPosition(), GetParam().position);
}

// Tags 01 through 0F are accepted, and 00, 10 and a lead whose second byte differs are refused. A
// lead with length 0 skips just its 4 bytes. A length past the data, or a lead shorter than 4
// bytes, is refused without moving.
INSTANTIATE_TEST_SUITE_P(Fields, BlockSkip,
    testing::Values(SkipCase { "FirstTag", "01 B2 02 00 AA BB 09 B2", true, 6 },
        SkipCase { "LastTag", "0F B2 01 00 AA", true, 5 },
        SkipCase { "KeyEndLeadOnly", "0C B2 00 00 02 B2", true, 4 },
        SkipCase { "UintField", "04 B2 04 00 01 02 03 04 02 B2 01 00 07", true, 8 },
        SkipCase { "TagBelowRange", "00 B2 00 00", false, 0 },
        SkipCase { "TagAboveRange", "10 B2 00 00", false, 0 },
        SkipCase { "BlockTagIsNoValue", "07 B1 00 00", false, 0 },
        SkipCase { "LengthBeyondData", "0E B2 08 00 61 62", false, 0 },
        SkipCase { "ShortLead", "0E B2 01", false, 0 }),
    [](const testing::TestParamInfo<SkipCase>& i) { return std::string(i.param.name); });

// ---- appending a block at the end of a file ----

TEST(BlockAppend, WritesAtTheEndAndGivesTheOffset)
{
    // The position is left at 1 on purpose. AppendTo still writes at the end of the file and
    // returns the offset where the block starts, 5.
    platform::MemFile f(Hex("01 02 03 04 05"));
    ASSERT_TRUE(f.Seek(1)); // wherever the caller left the file
    CBlock b;
    b.PutUint(0x12345678);
    EXPECT_EQ(b.AppendTo(&f, BT_DATA_VALUES), 5u);
    EXPECT_EQ(Dump(f.Data()), Dump(Hex("01 02 03 04 05  BD BD 07 B1 08 00 00 00  04 B2 04 00 78 56 34 12")));
}

TEST(BlockAppend, EmptyFileGivesZero)
{
    // Offset 0 belongs to the file header, so 0 can mean "not written".
    platform::MemFile f;
    CBlock b;
    b.PutByte(1);
    EXPECT_EQ(b.AppendTo(&f, BT_DATA_VALUES), 0u);
    EXPECT_TRUE(f.Data().isEmpty());
}

// A null file is refused with 0, the same result as a write that did not happen.
TEST(BlockAppend, NoFileGivesZero)
{
    CBlock b;
    EXPECT_EQ(b.AppendTo(nullptr, BT_DATA_VALUES), 0u);
}

// Writes fail after a few bytes. The scripted prompt answers Cancel to the one disk-full message,
// and AppendTo then reports 0.
TEST(BlockAppend, CancelledWriteFailureGivesZero)
{
    platform::MemFile f(Hex("01 02 03 04 05"));
    f.FailWritesAfter(3);
    platform::ScriptedPrompt p;
    p.Answer(platform::Button::Cancel);
    platform::ScopedPrompt scope(&p);
    CBlock b;
    b.PutUint(0x12345678);
    EXPECT_EQ(b.AppendTo(&f, BT_DATA_VALUES), 0u);
    ASSERT_EQ(p.Log().size(), 1);
    EXPECT_EQ(p.Log()[0].text, platform::WriteErrorMessage(platform::WriteError::DiskFull));
}

// A file that only claims a length, for offsets at the 32-bit edge; it counts writes.
class SizedFile : public platform::File
{
public:
    // The file holds no bytes. Writes only move the position and extend the claimed length, so
    // offsets near 4 GB cost no memory.
    explicit SizedFile(std::int64_t length)
        : m_length(length)
    {
    }
    // Any read reports failure. AppendTo never reads through this file in these tests.
    std::int64_t Read(void*, std::int64_t) override { return -1; }
    bool Write(const void*, std::int64_t count) override
    {
        ++m_writes;
        m_pos += count;
        m_length = std::max(m_length, m_pos);
        return true;
    }
    bool Seek(std::int64_t pos) override
    {
        m_pos = pos;
        return pos >= 0;
    }
    std::int64_t Position() const override { return m_pos; }
    std::int64_t Length() const override { return m_length; }
    bool SetLength(std::int64_t length) override
    {
        m_length = length;
        return true;
    }
    bool Flush() override { return true; }
    QString Path() const override { return QStringLiteral("sized"); }
    int Writes() const { return m_writes; }

private:
    std::int64_t m_length;
    std::int64_t m_pos = 0;
    int m_writes = 0;
};

TEST(BlockAppend, LastThirtyTwoBitOffsetIsWritten)
{
    // 0xFFFFFFFF is the largest offset a DWORD can return, so appending there must succeed and
    // actually write.
    SizedFile f(0xFFFFFFFFLL);
    CBlock b;
    b.PutByte(1);
    EXPECT_EQ(b.AppendTo(&f, BT_DATA_VALUES), 0xFFFFFFFFu);
    EXPECT_GT(f.Writes(), 0);
}

TEST(BlockAppend, OffsetBeyondThirtyTwoBitsGivesZeroAndWritesNothing)
{
    // An end at 0x100000000 cannot be returned as a DWORD. AppendTo returns 0 before making any
    // write.
    SizedFile f(0x100000000LL);
    CBlock b;
    b.PutByte(1);
    EXPECT_EQ(b.AppendTo(&f, BT_DATA_VALUES), 0u);
    EXPECT_EQ(f.Writes(), 0);
}

// ---- key selection scopes ----

TEST(BlockKeyScope, PutsBackTheSelectionChangedInside)
{
    XorCipher outer;
    XorCipher inner(0x11);
    ScopedCipher caller(&outer);
    {
        // The default scope only saves the current selection. Whatever is selected inside, it puts
        // the saved one back on leaving.
        CBlockKeyScope keys;
        EXPECT_EQ(CBlock::GetEncryption(), &outer); // only saves
        CBlock::SetEncryption(&inner);
    }
    EXPECT_EQ(CBlock::GetEncryption(), &outer);
}

TEST(BlockKeyScope, SelectsForTheScope)
{
    XorCipher outer;
    XorCipher inner(0x11);
    ScopedCipher caller(&outer);
    {
        // A scope given a cipher selects it. Scopes nest, each restoring the selection that was
        // active when it began, including a null selection.
        CBlockKeyScope keys(&inner);
        EXPECT_EQ(CBlock::GetEncryption(), &inner);
        {
            CBlockKeyScope plain(nullptr);
            EXPECT_EQ(CBlock::GetEncryption(), nullptr);
        }
        EXPECT_EQ(CBlock::GetEncryption(), &inner);
    }
    EXPECT_EQ(CBlock::GetEncryption(), &outer);
}

TEST(BlockKeyScope, PutsBackWhenLeftByAnException)
{
    XorCipher outer;
    XorCipher inner(0x11);
    ScopedCipher caller(&outer);
    try {
        // The destructor runs during stack unwinding, so the caller's key comes back even when the
        // scope is left by a throw.
        CBlockKeyScope keys(&inner);
        throw std::runtime_error("write failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(CBlock::GetEncryption(), &outer);
}

} // namespace

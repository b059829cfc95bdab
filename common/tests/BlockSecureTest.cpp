// CBlockSecure: whole blocks enciphered on disk as BT_SECURE_DATA.
#include "common/Block.h"
#include "common/tests/BlockTestCiphers.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using platform::MemFile;
using vektest::Dump;
using vektest::Hex;

namespace {

// Copies only the bytes up to GetDataLength, not the whole buffer. The buffer can be larger than
// the data (GetLength may exceed it), so comparisons here ignore spare room.
QByteArray Data(const CBlock& b)
{
    return QByteArray(
        reinterpret_cast<const char*>(b.GetBuffer()), static_cast<qsizetype>(b.GetDataLength()));
}

// Writes an 8-byte UINT field (4-byte lead plus 4-byte value) and an 8-character string field
// (4-byte lead plus 8 bytes). That makes 20 data bytes, which the tests below check against
// GetDataLength and the stored lead.
void Fill(CBlockSecure& b)
{
    b.PutUint(0x12345678);
    b.Put(QStringLiteral("Jane Doe"));
}

// Reads the two fields back in the order Fill wrote them, from the block's current position. An
// ASSERT failure here returns only from this helper; the calling test still reports it.
void ExpectFilled(CBlockSecure& b)
{
    UINT u = 0;
    QString s;
    ASSERT_TRUE(b.GetUint(u));
    ASSERT_TRUE(b.Get(s));
    EXPECT_EQ(u, 0x12345678u);
    EXPECT_EQ(s, QStringLiteral("Jane Doe"));
}

// Round trip of a secure block that starts at offset 2 of a file. It also checks that a reader
// without the key is refused and leaves the file position unchanged.
TEST(BlockSecure, StoredEncipheredAsSecureDataAndReadBackWithTheKey)
{
    XorCipher cipher;
    MemFile f(Hex("01 02"));
    // WriteBlock writes at the current position. Seeking to the end keeps the two leading bytes,
    // so the block lands at offset 2, where the later Seek(2) calls find it.
    f.SeekToEnd();
    {
        // Enciphering happens only while a cipher is selected. The selection is dropped again when
        // this scope ends, so the reads below start without a key.
        ScopedCipher key(&cipher);
        CBlockSecure b;
        Fill(b);
        const QByteArray plain = Data(b);
        // BT_DATA_VALUES is asked for, but with a key selected the block is stored under the
        // secure type, as the lead check below shows.
        ASSERT_TRUE(b.WriteBlock(&f, BT_DATA_VALUES));
        const QByteArray stored = f.Data().mid(2);
        // XorCipher keeps the length, so the stored size is the 8-byte block lead plus the 20
        // plain bytes.
        ASSERT_EQ(stored.size(), 8 + plain.size());
        // The lead ends with the stored length: 0x14 = 20, the length Fill produces.
        EXPECT_EQ(Dump(stored.left(8)), Dump(Hex("BD BD 11 B1 14 00 00 00")));
        EXPECT_NE(stored.mid(8), plain);
        EXPECT_FALSE(stored.contains("Jane"));
        // Enciphering is done in place. After WriteBlock the block's own buffer no longer holds
        // readable fields.
        EXPECT_EQ(stored.mid(8), Data(b)) << "the buffer holds the enciphered bytes afterwards";
    }

    CBlockSecure noKey;
    f.Seek(2);
    // Without a key, a secure block is refused even though the plain type was asked for.
    EXPECT_FALSE(noKey.ReadBlock(&f, BT_DATA_VALUES));
    // A refused read puts the file back at the block's start, so a later attempt can read the same
    // block.
    EXPECT_EQ(f.Position(), 2);

    ScopedCipher key(&cipher);
    CBlockSecure b;
    // With the key, the block is deciphered on reading and its fields become readable again.
    ASSERT_TRUE(b.ReadBlock(&f, BT_DATA_VALUES));
    // The read consumes exactly the lead and the stored bytes, leaving nothing after the block.
    EXPECT_EQ(f.Position(), f.Length());
    EXPECT_EQ(b.GetDataLength(), 20u);
    ExpectFilled(b);
    f.Seek(2);
    CBlockSecure again;
    // Asking for BT_SECURE_DATA directly gives the same deciphered result as asking for the plain
    // type.
    ASSERT_TRUE(again.ReadBlock(&f, BT_SECURE_DATA));
    ExpectFilled(again);
}

TEST(BlockSecure, PlainDataValuesBlockLoadsAsIs)
{
    // Written by hand: a data-values block with PutUint(0x12345678).
    MemFile f(Hex("BD BD 07 B1 08 00 00 00 04 B2 04 00 78 56 34 12"));
    // A plain block is accepted whichever of the two data types is asked for.
    for (WORD wType : { BT_DATA_VALUES, BT_SECURE_DATA }) {
        f.Seek(0);
        CBlockSecure b;
        ASSERT_TRUE(b.ReadBlock(&f, wType)) << "no key needed";
        UINT u = 0;
        ASSERT_TRUE(b.GetUint(u));
        EXPECT_EQ(u, 0x12345678u);
    }
    XorCipher cipher;
    ScopedCipher key(&cipher);
    f.Seek(0);
    CBlockSecure b;
    // The stored type decides whether deciphering happens. A selected key alone does not make a
    // plain block get deciphered.
    ASSERT_TRUE(b.ReadBlock(&f, BT_DATA_VALUES)) << "a plain block is not deciphered even with a key";
    UINT u = 0;
    ASSERT_TRUE(b.GetUint(u));
    EXPECT_EQ(u, 0x12345678u);
}

// With no cipher selected, CBlockSecure writes exactly what a plain CBlock would: the plain type
// in the lead and the field bytes unchanged.
TEST(BlockSecure, WithoutKeyWritesAsAPlainBlock)
{
    MemFile f;
    CBlockSecure b;
    b.PutUint(0x12345678);
    ASSERT_TRUE(b.WriteBlock(&f, BT_DATA_VALUES));
    EXPECT_EQ(Dump(f.Data()), Dump(Hex("BD BD 07 B1 08 00 00 00 04 B2 04 00 78 56 34 12")));
}

TEST(BlockSecure, OtherTypesReadAsPlainBlocks)
{
    XorCipher cipher;
    MemFile f;
    {
        ScopedCipher key(&cipher);
        CBlockSecure b;
        Fill(b);
        ASSERT_TRUE(b.WriteBlock(&f, BT_DATA_VALUES));
    }
    ScopedCipher key(&cipher);
    f.Seek(0);
    CBlockSecure b;
    // A type other than the two data types does not match a secure block. The file position goes
    // back to 0 for the next try.
    EXPECT_FALSE(b.ReadBlock(&f, BT_DATA_HEADER)) << "a secure block is no data header";
    EXPECT_EQ(f.Position(), 0);
    // Type 0 accepts whatever type is stored and loads the stored bytes raw. That is why the
    // buffer matches the file after its 8-byte lead.
    ASSERT_TRUE(b.ReadBlock(&f, 0)) << "any type: loaded as stored, not deciphered";
    EXPECT_EQ(Dump(Data(b)), Dump(f.Data().mid(8)));
}

// Makes the cipher fail while writing and checks that nothing is left half done.
TEST(BlockSecure, FailingCipherWritesNothingAndKeepsTheData)
{
    FailingCipher cipher;
    ScopedCipher key(&cipher);
    MemFile f(Hex("01"));
    f.SeekToEnd();
    CBlockSecure b;
    Fill(b);
    const QByteArray plain = Data(b);
    // A cipher failure makes WriteBlock return false before anything reaches the file. Only the
    // one pre-existing byte remains.
    EXPECT_FALSE(b.WriteBlock(&f, BT_DATA_VALUES));
    EXPECT_EQ(Dump(f.Data()), Dump(Hex("01")));
    // The block's buffer still holds the plain fields, so the caller can retry or write it another
    // way.
    EXPECT_EQ(Dump(Data(b)), Dump(plain));
}

// The block is written with a working cipher and read back with one that fails on deciphering.
TEST(BlockSecure, FailingDecipherFailsTheRead)
{
    PaddingCipher good;
    MemFile f;
    {
        ScopedCipher key(&good);
        CBlockSecure b;
        Fill(b);
        ASSERT_TRUE(b.WriteBlock(&f, BT_DATA_VALUES));
    }
    FailingCipher bad;
    ScopedCipher key(&bad);
    f.Seek(0);
    CBlockSecure b;
    // A deciphering failure fails the whole read, and the file position goes back to the block
    // start, as for a missing key.
    EXPECT_FALSE(b.ReadBlock(&f, BT_DATA_VALUES));
    EXPECT_EQ(f.Position(), 0);
}

// Checks that a padding cipher's growth is stored and then removed on reading.
TEST(BlockSecure, PaddingGrowsTheStoredBlockAndShrinksBack)
{
    PaddingCipher cipher;
    ScopedCipher key(&cipher);
    MemFile f;
    CBlockSecure w;
    Fill(w); // 20 bytes, padded to 32
    ASSERT_TRUE(w.WriteBlock(&f, BT_DATA_VALUES));
    // The stored length in the lead is the padded size, 0x20 = 32, not the 20 plain bytes.
    EXPECT_EQ(Dump(f.Data().left(8)), Dump(Hex("BD BD 11 B1 20 00 00 00")));
    // The file holds 8 lead bytes plus 32 padded bytes, 40 in total.
    EXPECT_EQ(f.Length(), 40);
    f.Seek(0);
    CBlockSecure r;
    ASSERT_TRUE(r.ReadBlock(&f, BT_SECURE_DATA));
    // After deciphering, the data length returns to the 20 plain bytes, so the padding is not
    // counted as data.
    EXPECT_EQ(r.GetDataLength(), 20u);
    ExpectFilled(r);
    UINT extra = 0;
    EXPECT_FALSE(r.GetUint(extra)) << "padding is not data";
}

// A secure block that stores zero bytes still reads successfully.
TEST(BlockSecure, EmptySecureBlockReadsAndLeavesTheBuffer)
{
    XorCipher cipher;
    ScopedCipher key(&cipher);
    MemFile f(Hex("BD BD 11 B1 00 00 00 00"));
    CBlockSecure b;
    b.PutWord(3);
    // An empty stored block does not replace or clear what the block held before. The word field
    // written beforehand is still all of its data.
    ASSERT_TRUE(b.ReadBlock(&f, BT_DATA_VALUES));
    EXPECT_EQ(Dump(Data(b)), Dump(Hex("09 B2 02 00 03 00")));
}

// Covers strings inside a secure block and strings enciphered on their own.
TEST(BlockSecure, StringsInsideArePlainAndBlockStringsStillRead)
{
    XorCipher cipher;
    ScopedCipher key(&cipher);
    CBlockSecure b;
    // Inside a CBlockSecure, strings are written with the plain UTF-8 tag even with a key
    // selected, because the whole block is enciphered later.
    ASSERT_TRUE(b.Put(QStringLiteral("ab")));
    // An empty string is written with the other string tag and a zero length.
    ASSERT_TRUE(b.Put(QString()));
    EXPECT_EQ(Dump(Data(b)), Dump(Hex("0E B2 02 00 61 62 08 B2 00 00")));

    // A string enciphered on its own (by a CBlock) is deciphered on reading.
    CBlock plainBlock;
    // A plain CBlock with a key selected enciphers this string field on its own.
    ASSERT_TRUE(plainBlock.Put(QStringLiteral("cd")));
    // PutBytes appends the raw field after the two plain strings. SetPosition(0) then rewinds so
    // all three are read in order.
    b.PutBytes(plainBlock.GetBuffer(), plainBlock.GetDataLength());
    b.SetPosition(0);
    QString s1, s2, s3;
    ASSERT_TRUE(b.Get(s1));
    ASSERT_TRUE(b.Get(s2));
    ASSERT_TRUE(b.Get(s3));
    EXPECT_EQ(s1, QStringLiteral("ab"));
    EXPECT_TRUE(s2.isEmpty());
    EXPECT_EQ(s3, QStringLiteral("cd"));
}

// The string cut at 0x7FFF bytes applies to CBlockSecure too, with no key selected. Here 0x7FFE
// ASCII bytes plus a 2-byte character would be 0x8000 bytes, so the character is dropped whole.
TEST(BlockSecure, CutAtTheFieldLimit)
{
    CBlockSecure b;
    ASSERT_TRUE(b.Put(QString(0x7FFE, QLatin1Char('a')) + QChar(u'\u00E9')));
    EXPECT_EQ(b.GetDataLength(), VALUE_LEAD_SIZE + 0x7FFE);
}

} // namespace

namespace {

// Loading a block from memory is reading it from a file without the file: for every
// row, the same outcome and the same data, whatever bytes follow it.
struct LoadCase
{
    // Used only in the test's failure messages and to name each parameterised case.
    const char* name;
    // Chooses which cipher is selected while reading, not while writing.
    int iCipher; // 0 none, 1 the block's own, 2 one that fails
    // When true, the block is written with the PaddingCipher, so it is stored under the secure
    // type and grows.
    bool bSecure; // written enciphered (with the block's own cipher)
    // The type handed to both ReadBlock and LoadBlock. A value of 0 accepts any stored type.
    WORD wAsked;
    // Removes bytes from the end of the written block, to make truncated input.
    int nCut; // bytes taken off the end
    // Filler bytes (0x5A) appended after the block. Neither reader may count them as part of it.
    int nJunk; // bytes after the block
};

class BlockLoadTest : public ::testing::TestWithParam<LoadCase>
{
};

// ReadBlock on a MemFile is the reference. LoadBlock on the same bytes must succeed exactly when
// it does, consume as many bytes as the file advanced, and produce the same data.
TEST_P(BlockLoadTest, LoadsFromMemoryAsItReadsFromAFile)
{
    const LoadCase& c = GetParam();
    PaddingCipher own;
    FailingCipher failing;
    QByteArray bytes;
    {
        // A null cipher makes the write plain. The selection ends with this scope, so reading
        // picks its own key below.
        ScopedCipher key(c.bSecure ? &own : nullptr);
        MemFile w;
        CBlockSecure b;
        Fill(b);
        ASSERT_TRUE(b.WriteBlock(&w, BT_DATA_VALUES));
        bytes = w.Data();
    }
    // A plain written block is 8 lead bytes plus 20 data bytes, 28 in total. A cut of 20 leaves
    // the 8-byte lead alone, and a cut of 24 leaves half a lead.
    bytes.chop(c.nCut);
    bytes.append(QByteArray(c.nJunk, '\x5A'));
    // Selects no key, the key the block was written with, or one that fails to decipher, depending
    // on the row.
    ScopedCipher key(c.iCipher == 1 ? static_cast<CEncryptProcess*>(&own)
            : c.iCipher == 2        ? static_cast<CEncryptProcess*>(&failing)
                                    : nullptr);
    MemFile f(bytes);
    CBlockSecure read;
    // The file read's outcome and its final position are the expected values for both loads below.
    const bool bRead = read.ReadBlock(&f, c.wAsked);
    // Loads once into a fresh block and once into a cleared block that already has a buffer. The
    // result must not depend on leftover buffer state.
    for (const bool bUsedBefore : { false, true }) {
        CBlockSecure loaded;
        if (bUsedBefore) { // an emptied block keeps its buffer for the next load
            loaded.PutUint(1);
            loaded.PutUint(2);
            loaded.Clear();
        }
        // LoadBlock returns the number of bytes it took, with 0 meaning the load failed.
        const DWORD dwTaken = loaded.LoadBlock(reinterpret_cast<const BYTE*>(bytes.constData()),
            static_cast<DWORD>(bytes.size()), c.wAsked);
        EXPECT_EQ(dwTaken != 0, bRead) << c.name;
        if (bRead) {
            // Bytes taken must equal how far ReadBlock moved the file, so trailing junk is never
            // counted.
            EXPECT_EQ(static_cast<std::int64_t>(dwTaken), f.Position()) << c.name;
            EXPECT_EQ(Dump(Data(loaded)), Dump(Data(read))) << c.name;
        }
    }
}

// One row for each path: plain or secure, key present, missing or failing, an asked type that
// matches, a type of 0 (any), a foreign type, and input cut at the data, inside the data or inside
// the lead.
INSTANTIATE_TEST_SUITE_P(Rows, BlockLoadTest,
    ::testing::Values(LoadCase { "plain", 0, false, BT_DATA_VALUES, 0, 0 },
        LoadCase { "plain with a key", 1, false, BT_DATA_VALUES, 0, 7 },
        LoadCase { "plain asked as secure", 0, false, BT_SECURE_DATA, 0, 0 },
        LoadCase { "secure", 1, true, BT_DATA_VALUES, 0, 3 }, LoadCase { "secure without key", 0, true, BT_DATA_VALUES, 0, 0 },
        LoadCase { "secure with a failing key", 2, true, BT_DATA_VALUES, 0, 0 },
        LoadCase { "secure as any type", 1, true, 0, 0, 0 }, LoadCase { "other type asked", 0, false, BT_DATA_HEADER, 0, 0 },
        LoadCase { "cut by one", 0, false, BT_DATA_VALUES, 1, 0 }, LoadCase { "secure cut by one", 1, true, BT_DATA_VALUES, 1, 0 },
        LoadCase { "lead only", 0, false, BT_DATA_VALUES, 20, 0 }, LoadCase { "half a lead", 0, false, BT_DATA_VALUES, 24, 0 }),
    [](const ::testing::TestParamInfo<LoadCase>& info) {
        // gtest parameter names may contain only letters, digits and underscores, so spaces in the
        // row names become underscores.
        std::string name = info.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

} // namespace

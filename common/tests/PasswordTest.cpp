// Tests of study passwords: password bytes, salted hashes checked with openssl, and the stored password
// entry.
#include "common/Block.h"
#include "common/CnvtToSecret.h"
#include "common/IntPassword.h"
#include "common/PasswordToBytes.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace crypto = platform::crypto;

namespace {

// Copies the secret bytes into a QByteArray so they can be compared and dumped with the other test
// bytes; an empty SecretBytes gives an empty array.
QByteArray ToBytes(const crypto::SecretBytes& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.data()), static_cast<qsizetype>(s.size()));
}

// SHA-1 of `bytes` by the openssl tool, over a temporary file.
QByteArray OpensslSha1(const QByteArray& bytes)
{
    // The temporary directory is removed when dir goes out of scope, taking the input file with
    // it, so the digest has to be read before the function returns.
    QTemporaryDir dir(platform::PrivateTempDir() + QStringLiteral("/sha1-XXXXXX"));
    QFile f(dir.filePath(QStringLiteral("in")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // "-r" prints "<hex> *<file>".
    const QByteArray out = vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-r"), f.fileName() });
    // openssl prints the hex digest first, so only the first space-separated field is decoded; if
    // the tool prints nothing, value(0) yields an empty array and the comparison fails instead of
    // crashing.
    return QByteArray::fromHex(out.split(' ').value(0));
}

// Runs CreateHash with a salt chosen by the caller, into a 64-byte buffer, and returns exactly the
// size bytes it reports, or an empty array when it refuses; ok, when given, receives the success
// flag so a refusal can be told from an empty result.
QByteArray Hash(CCnvtToSecret& secret, const QString& password, const QByteArray& salt, bool* ok = nullptr)
{
    BYTE buf[64] = {};
    DWORD size = 0;
    const bool done = secret.CreateHash(
        password, reinterpret_cast<const BYTE*>(salt.constData()), buf, &size, sizeof buf);
    if (ok)
        *ok = done;
    return done ? QByteArray(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(size)) : QByteArray();
}

// ---- password bytes ----

struct BytesCase
{
    const char* name;
    QString password;
    const char* expected; // hex
};

class PasswordBytesTest : public ::testing::TestWithParam<BytesCase>
{
};

// Each case checks the byte form of a password first. It then checks that the salted word is the
// SHA-1 of those bytes followed by the salt, with the salt appended: 20 digest bytes plus 4 salt
// bytes.
TEST_P(PasswordBytesTest, BytesAndTheirHash)
{
    const BytesCase& c = GetParam();
    const QByteArray expected = vektest::Hex(c.expected);
    CPasswordToBytes plain(c.password);
    crypto::SecretBytes bytes;
    ASSERT_TRUE(plain.GetBytes(bytes));
    EXPECT_EQ(vektest::Dump(ToBytes(bytes)), vektest::Dump(expected));

    // The hash is made over exactly these bytes followed by the salt.
    const QByteArray salt = vektest::Hex("01 02 03 04");
    // The 4 given to the constructor is the salt length, matching the four salt bytes passed to
    // Hash.
    CCnvtToSecret secret(4);
    EXPECT_EQ(Hash(secret, c.password, salt), OpensslSha1(expected + salt) + salt);
}

// The cases show the rule. A password whose characters all lie at or below U+00FF gives one byte
// per character. A single character above it, as in mixed_is_utf16, switches every character to
// two little-endian bytes, so 'a' becomes 61 00. The empty password gives no bytes at all.
INSTANTIATE_TEST_SUITE_P(All, PasswordBytesTest,
    ::testing::Values(BytesCase { "ascii", QStringLiteral("password1"), "70 61 73 73 77 6F 72 64 31" },
        BytesCase { "e_acute", QString(QChar(0x00E9)), "E9" },
        BytesCase { "latin_letters", QStringLiteral("Gr\u00FC\u00DF \u00FF"), "47 72 FC DF 20 FF" },
        BytesCase { "euro_is_utf16", QString(QChar(0x20AC)), "AC 20" },
        BytesCase { "mixed_is_utf16", QStringLiteral("a\u00E9\u20AC"), "61 00 E9 00 AC 20" },
        BytesCase { "empty", QString(), "" }),
    [](const auto& info) { return std::string(info.param.name); });

// 260 characters is the longest length accepted. At 261, GetBytes fails, empties the output it was
// given and sets the error text; IsTooLong reports the same without a call to GetBytes.
TEST(PasswordBytes, LongerThan260CharactersIsRefused)
{
    crypto::SecretBytes bytes;
    EXPECT_TRUE(CPasswordToBytes(QString(260, QLatin1Char('a'))).GetBytes(bytes));
    EXPECT_EQ(bytes.size(), 260u);

    CPasswordToBytes tooLong(QString(261, QLatin1Char('a')));
    EXPECT_TRUE(tooLong.IsTooLong());
    QString error;
    EXPECT_FALSE(tooLong.GetBytes(bytes, &error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(error, QStringLiteral("The password is longer than 260 characters."));
}

// ---- salted hashes ----

TEST(CnvtToSecret, Password1WithKnownSalt)
{
    CCnvtToSecret secret(4);
    ASSERT_TRUE(secret.IsValid());
    const QByteArray salt = vektest::Hex("01 02 03 04");
    // The 24-byte word is 20 SHA-1 bytes followed by the 4 salt bytes; VerifyHash takes the salt
    // from the word itself, so no salt is passed to it.
    const QByteArray word = Hash(secret, QStringLiteral("password1"), salt);
    ASSERT_EQ(word.size(), 24);
    EXPECT_EQ(word, OpensslSha1(QByteArray("password1") + salt) + salt);
    EXPECT_TRUE(
        secret.VerifyHash(QStringLiteral("password1"), reinterpret_cast<const BYTE*>(word.constData()), 24));
}

struct SaltCase
{
    const char* name;
    int saltLen;
    bool ok;
};

class SaltLengthTest : public ::testing::TestWithParam<SaltCase>
{
};

// DefineHash draws its own salt of the configured length. Lengths 4 and 16 succeed with a word of
// 20 + salt bytes. Lengths 3 and 17, just outside that range, fail and leave a message in
// ErrorString.
TEST_P(SaltLengthTest, DefineHash)
{
    const SaltCase& c = GetParam();
    CCnvtToSecret secret(c.saltLen);
    BYTE buf[64] = {};
    DWORD size = 0;
    EXPECT_EQ(secret.DefineHash(QStringLiteral("password1"), buf, &size, sizeof buf), c.ok);
    if (c.ok) {
        EXPECT_EQ(size, static_cast<DWORD>(20 + c.saltLen));
        EXPECT_TRUE(secret.VerifyHash(QStringLiteral("password1"), buf, size));
    } else {
        EXPECT_FALSE(secret.ErrorString().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(All, SaltLengthTest,
    ::testing::Values(SaltCase { "three", 3, false }, SaltCase { "four", 4, true },
        SaltCase { "sixteen", 16, true }, SaltCase { "seventeen", 17, false }),
    [](const auto& info) { return std::string(info.param.name); });

// Two DefineHash calls on the same password give different words because each draws a new salt,
// yet both verify. Verification also rejects a one-letter case change, a length one byte short and
// a single flipped bit.
TEST(CnvtToSecret, NewSaltEachTimeAndBothVerify)
{
    CCnvtToSecret secret(4);
    BYTE a[24], b[24];
    DWORD na = 0, nb = 0;
    ASSERT_TRUE(secret.DefineHash(QStringLiteral("correct horse"), a, &na, sizeof a));
    ASSERT_TRUE(secret.DefineHash(QStringLiteral("correct horse"), b, &nb, sizeof b));
    EXPECT_NE(QByteArray(reinterpret_cast<char*>(a), 24), QByteArray(reinterpret_cast<char*>(b), 24));
    EXPECT_TRUE(secret.VerifyHash(QStringLiteral("correct horse"), a, na));
    EXPECT_TRUE(secret.VerifyHash(QStringLiteral("correct horse"), b, nb));
    EXPECT_FALSE(secret.VerifyHash(QStringLiteral("correct horsE"), a, na));
    EXPECT_FALSE(secret.VerifyHash(QStringLiteral("correct horse"), a, na - 1));
    // Byte 5 lies inside the 20-byte digest, ahead of the salt, so the flip changes the stored
    // hash rather than the salt.
    a[5] ^= 0x40;
    EXPECT_FALSE(secret.VerifyHash(QStringLiteral("correct horse"), a, na));
}

// A 261-character password must make the hash fail with the length message. If its bytes were
// taken as empty, it would hash the same as the empty password; the second half checks that it
// does not verify against that word.
TEST(CnvtToSecret, TooLongPasswordIsRefusedNotTakenAsEmpty)
{
    CCnvtToSecret secret(4);
    const QByteArray salt = vektest::Hex("01 02 03 04");
    bool ok = true;
    Hash(secret, QString(261, QLatin1Char('x')), salt, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(secret.ErrorString(), QStringLiteral("The password is longer than 260 characters."));

    // The word of the empty password does not accept a long one.
    const QByteArray emptyWord = Hash(secret, QString(), salt);
    ASSERT_EQ(emptyWord.size(), 24);
    EXPECT_FALSE(secret.VerifyHash(
        QString(261, QLatin1Char('x')), reinterpret_cast<const BYTE*>(emptyWord.constData()), 24));
}

TEST(CnvtToSecret, BufferTooSmallFails)
{
    CCnvtToSecret secret(4);
    const QByteArray salt = vektest::Hex("01 02 03 04");
    // This buffer is one byte short of the 24 that a SHA-1 word with a 4-byte salt needs, so
    // CreateHash must refuse rather than write past the buffer.
    BYTE buf[23];
    DWORD size = 0;
    EXPECT_FALSE(secret.CreateHash(QStringLiteral("password1"),
        reinterpret_cast<const BYTE*>(salt.constData()), buf, &size, sizeof buf));
}

TEST(CnvtToSecret, Md5Words)
{
    // With MD5 the digest is 16 bytes, so an 8-byte salt also gives a 24-byte word.
    CCnvtToSecret secret(8, crypto::CALG_MD5);
    ASSERT_TRUE(secret.IsValid());
    BYTE buf[64];
    DWORD size = 0;
    ASSERT_TRUE(secret.DefineHash(QStringLiteral("password1"), buf, &size, sizeof buf));
    EXPECT_EQ(size, 24u);
    EXPECT_TRUE(secret.VerifyHash(QStringLiteral("password1"), buf, size));
    // An algorithm id that the class does not know leaves the object invalid.
    EXPECT_FALSE(CCnvtToSecret(4, 0x9999).IsValid());
}

// ---- the stored password entry ----

QByteArray Written(CBlock& block)
{
    // Only the bytes up to GetDataLength are taken, not the whole buffer.
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

// Read word AA BB CC, no update word, flags 0x1011, then one more field that is not ours.
const char* kEntryFixture = "08 B2 03 00 AA BB CC"
                            "08 B2 00 00"
                            "06 B2 04 00 11 10 00 00"
                            "09 B2 02 00 34 12";

// The parse reads the read word, the empty update word and the flags, 7 + 4 + 8 = 19 bytes, and
// must stop there, leaving the trailing field unread for whoever owns it.
TEST(IntPassword, ParsesHandWrittenEntry)
{
    CBlock block(GROW_RECORD);
    const QByteArray fixture = vektest::Hex(kEntryFixture);
    block.PutBytes(fixture.constData(), static_cast<DWORD>(fixture.size()));
    block.SetPosition(0);
    CIntPassword pw;
    ASSERT_TRUE(pw.ParseProps(block));
    EXPECT_EQ(block.GetPosition(), 19u);
    EXPECT_TRUE(pw.IsReadProtected());
    EXPECT_FALSE(pw.IsUpdateProtected());
    EXPECT_TRUE(pw.IsEncryptEnabled());
    EXPECT_TRUE(pw.IsUsesRandomKeys());
    EXPECT_TRUE(pw.CanResumeIncomplete());
    BYTE word[32];
    DWORD size = 0;
    ASSERT_TRUE(pw.GetReadWord(word, &size, sizeof word));
    EXPECT_EQ(
        vektest::Dump(QByteArray(reinterpret_cast<char*>(word), static_cast<qsizetype>(size))), "aa bb cc");
    ASSERT_TRUE(pw.GetUpdateWord(word, &size, sizeof word));
    EXPECT_EQ(size, 0u);
    // Asking for a 3-byte word with a 2-byte buffer fails. A null buffer with size 0 queries the
    // length, which comes back as 3.
    EXPECT_FALSE(pw.GetReadWord(word, &size, 2));
    ASSERT_TRUE(pw.GetReadWord(nullptr, &size, 0));
    EXPECT_EQ(size, 3u);
}

// Packing must write the same three fields in the fixture's order and nothing past its first 19
// bytes, with the flags 0x1011 stored low byte first.
TEST(IntPassword, PacksTheSameBytes)
{
    const BYTE read[3] = { 0xAA, 0xBB, 0xCC };
    CIntPassword pw;
    ASSERT_TRUE(pw.Initialize(read, 3, nullptr, 0, 0x1011));
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    pw.PackProps(block);
    EXPECT_EQ(vektest::Dump(Written(block)), vektest::Dump(vektest::Hex(kEntryFixture).left(19)));
}

// Words made by DefineHash are 24 bytes, under the 32-byte limit, so they survive a pack and a
// parse and still verify against the updater password. PWF_ENCRYPT_INSTALLED on its own leaves
// IsEncryptEnabled false, and the flags come back unchanged.
TEST(IntPassword, DesignerWordsRoundTrip)
{
    CCnvtToSecret secret(4);
    BYTE e[24], u[24];
    DWORD ne = 0, nu = 0;
    ASSERT_TRUE(secret.DefineHash(QStringLiteral("reader pw"), e, &ne, sizeof e));
    ASSERT_TRUE(secret.DefineHash(QStringLiteral("updater pw"), u, &nu, sizeof u));
    CIntPassword pw;
    ASSERT_TRUE(pw.Initialize(e, static_cast<WORD>(ne), u, static_cast<WORD>(nu), PWF_ENCRYPT_INSTALLED));
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    pw.PackProps(block);
    block.SetPosition(0);
    CIntPassword back;
    ASSERT_TRUE(back.ParseProps(block));
    BYTE word[32];
    DWORD size = 0;
    ASSERT_TRUE(back.GetUpdateWord(word, &size, sizeof word));
    EXPECT_TRUE(secret.VerifyHash(QStringLiteral("updater pw"), word, size));
    EXPECT_FALSE(back.IsEncryptEnabled());
    EXPECT_EQ(back.GetFlags(), PWF_ENCRYPT_INSTALLED);
}

struct BadEntryCase
{
    const char* name;
    const char* bytes;
};

class BadEntryTest : public ::testing::TestWithParam<BadEntryCase>
{
};

// The entry first gets a known 2-byte read word and PWF_ENCRYPT_DEFAULT. After a failed parse the
// test can then see that the word, the flags and the block position are all unchanged.
TEST_P(BadEntryTest, FailsAndLeavesEverythingAsItWas)
{
    const QByteArray bytes = vektest::Hex(GetParam().bytes);
    CBlock block(GROW_RECORD);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    const BYTE read[2] = { 0x01, 0x02 };
    CIntPassword pw;
    ASSERT_TRUE(pw.Initialize(read, 2, nullptr, 0, PWF_ENCRYPT_DEFAULT));
    EXPECT_FALSE(pw.ParseProps(block));
    EXPECT_EQ(block.GetPosition(), 0u);
    DWORD size = 0;
    EXPECT_TRUE(pw.GetReadWord(nullptr, &size, 0));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(pw.GetFlags(), PWF_ENCRYPT_DEFAULT);
}

// A 33-byte word: lead 08 B2 21 00 and 33 bytes.
#define WORD33 "08 B2 21 00 000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20"

// Each case breaks one rule. The cases are a read or update word of 33 bytes, one over the limit,
// and a string tag where a word is expected. Others are a word whose length of 5 runs past the 2
// bytes present, a missing flags field and flags under a tag other than 06 B2. The last has no
// bytes at all.
INSTANTIATE_TEST_SUITE_P(All, BadEntryTest,
    ::testing::Values(BadEntryCase { "read_word_33_bytes", WORD33 "08 B2 00 00 06 B2 04 00 00 00 00 00" },
        BadEntryCase { "update_word_33_bytes", "08 B2 00 00 " WORD33 "06 B2 04 00 00 00 00 00" },
        BadEntryCase { "utf8_string_tag", "0E B2 01 00 41 08 B2 00 00 06 B2 04 00 00 00 00 00" },
        BadEntryCase { "word_cut_off", "08 B2 05 00 01 02" },
        BadEntryCase { "flags_missing", "08 B2 00 00 08 B2 00 00" },
        BadEntryCase { "flags_as_uint", "08 B2 00 00 08 B2 00 00 04 B2 04 00 01 00 00 00" },
        BadEntryCase { "empty", "" }),
    [](const auto& info) { return std::string(info.param.name); });

// 32 bytes is the longest word Initialize takes. The copy made afterwards must keep the read word,
// so it still reports read protection.
TEST(IntPassword, InitializeRefusesLongWords)
{
    const QByteArray long33(33, 'w');
    CIntPassword pw;
    EXPECT_FALSE(pw.Initialize(reinterpret_cast<const BYTE*>(long33.constData()), 33, nullptr, 0, 0));
    EXPECT_TRUE(pw.Initialize(reinterpret_cast<const BYTE*>(long33.constData()), 32, nullptr, 0, 0));
    CIntPassword copy(pw);
    EXPECT_TRUE(copy.IsReadProtected());
}

} // namespace

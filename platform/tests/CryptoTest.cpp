// Tests of the crypto service: digests, RC4, AES, RSA and the key-blob codecs, checked against the openssl
// tool.
#include "platform/Crypto.h"

#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::crypto;

namespace {

// Runs the openssl tool; fails the test when it does not succeed.
QByteArray Openssl(const QStringList& args)
{
    return vektest::RunTool(QStringLiteral("openssl"), args);
}

// Each test gets its own fresh directory under PrivateTempDir, so tests can reuse names such as
// "plain" and "cipher" without clashing. Write, Read and Path all resolve names inside that
// directory.
class CryptoTest : public ::testing::Test
{
protected:
    // Returns the full path so it can be passed to openssl. A failed open is only an EXPECT, so
    // the test goes on and fails later at the comparison.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // If the file is missing, the EXPECT records the failure and readAll returns an empty array,
    // which then fails the caller's comparison.
    QByteArray Read(const QString& name)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // "Modulus=ABCD...\n" from openssl -modulus, as bytes.
    static QByteArray ModulusFrom(const QByteArray& out)
    {
        // trimmed drops the newline that openssl prints. mid(8) then skips the eight characters of
        // "Modulus=", and fromHex gives the big-endian bytes, so "Modulus=00FF\n" becomes the two
        // bytes 00 FF.
        const QByteArray line = out.trimmed();
        EXPECT_TRUE(line.startsWith("Modulus=")) << line.toStdString();
        return QByteArray::fromHex(line.mid(8));
    }

    // QTemporaryDir replaces the XXXXXX with random characters and by default removes the
    // directory when the fixture is destroyed.
    QTemporaryDir m_dir { platform::PrivateTempDir() + QStringLiteral("/crypto-XXXXXX") };
};

// A failure of RandomBytes is only an EXPECT, so the caller still gets n bytes, left as zeros.
QByteArray Random(int n)
{
    QByteArray b(n, '\0');
    EXPECT_TRUE(RandomBytes(b.data(), static_cast<std::size_t>(n)));
    return b;
}

// Takes its argument by value, so the caller's array is untouched. It converts between the
// little-endian order that the blobs store and the big-endian order that openssl and Modulus use.
QByteArray Reversed(QByteArray b)
{
    std::reverse(b.begin(), b.end());
    return b;
}

// ---- digests ----

struct DigestCase
{
    // Used as the test-name suffix by the generator passed to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    DWORD alg;
    QByteArray input;
    // Lowercase hex, the form QByteArray::toHex produces, so it compares directly with
    // out.toHex().
    const char* expected;
};

class DigestTest : public ::testing::TestWithParam<DigestCase>
{
};

TEST_P(DigestTest, KnownValues)
{
    const DigestCase& c = GetParam();
    Digest d(c.alg);
    ASSERT_TRUE(d.IsValid()) << d.ErrorString().toStdString();
    // The output buffer is sized from the digest itself: 20 bytes for SHA-1 and 16 for MD5,
    // matching the 40 and 32 hex digits expected.
    QByteArray out(static_cast<qsizetype>(d.Size()), '\0');
    // Fed in two pieces, as passwords and salts are.
    const auto half = c.input.size() / 2;
    ASSERT_TRUE(d.Update(c.input.constData(), static_cast<std::size_t>(half)));
    ASSERT_TRUE(d.Update(c.input.constData() + half, static_cast<std::size_t>(c.input.size() - half)));
    ASSERT_TRUE(d.Final(reinterpret_cast<BYTE*>(out.data())));
    EXPECT_EQ(out.toHex(), QByteArray(c.expected));
}

// The lambda names each case after its name field, so a failure reports which algorithm and input
// broke.
INSTANTIATE_TEST_SUITE_P(All, DigestTest,
    ::testing::Values(DigestCase { "sha1_abc", CALG_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        DigestCase { "sha1_empty", CALG_SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        DigestCase { "md5_abc", CALG_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72" },
        DigestCase { "md5_empty", CALG_MD5, "", "d41d8cd98f00b204e9800998ecf8427e" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Digest, UnknownAlgorithmIsInvalid)
{
    // An algorithm id the Digest does not know must leave it invalid with a message, and Final
    // must then refuse rather than write output.
    Digest d(0x1234);
    EXPECT_FALSE(d.IsValid());
    EXPECT_FALSE(d.ErrorString().isEmpty());
    BYTE out[20];
    EXPECT_FALSE(d.Final(out));
}

// ---- RC4 ----

TEST(Rc4, LegacyProviderIsLoaded)
{
    // The reason for any failure comes back through the error pointer and is printed with the
    // failed expectation.
    QString error;
    EXPECT_TRUE(LegacyProviderAvailable(&error)) << error.toStdString();
}

// Run in a child process whose OpenSSL finds no provider modules: the failure must
// name the legacy provider rather than fail without a reason.
TEST(Rc4, MissingLegacyProviderIsNamed)
{
    // This branch runs only in the child started below, which is the only place the variable is
    // set.
    if (qEnvironmentVariableIsSet("VEK_TEST_NO_LEGACY")) {
        QString error;
        EXPECT_FALSE(LegacyProviderAvailable(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("legacy provider"))) << error.toStdString();
        Rc4 rc4;
        EXPECT_FALSE(rc4.SetKey(reinterpret_cast<const BYTE*>("Key"), 3));
        EXPECT_TRUE(rc4.ErrorString().contains(QStringLiteral("legacy provider")));
        // What the default provider holds still works.
        EXPECT_EQ(Md5("abc").toHex(), "900150983cd24fb0d6963f7d28e17f72");
        return;
    }
    // The parent points OPENSSL_MODULES at an empty directory so OpenSSL cannot load the legacy
    // module. It then reruns this same test binary, filtered to this one test.
    QTemporaryDir empty(platform::PrivateTempDir() + QStringLiteral("/modules-XXXXXX"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEK_TEST_NO_LEGACY"), QStringLiteral("1"));
    env.insert(QStringLiteral("OPENSSL_MODULES"), empty.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=Rc4.MissingLegacyProviderIsNamed") });
    // Allows the child up to 60000 ms.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // A zero exit code plus gtest's summary line show that the child really ran the branch above
    // and that its expectations held.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST(Rc4, KnownVector)
{
    // The classic test vector: key "Key", plaintext "Plaintext".
    Rc4 rc4;
    // The key length is the 3 bytes of "Key", without the terminating zero.
    ASSERT_TRUE(rc4.SetKey(reinterpret_cast<const BYTE*>("Key"), 3)) << rc4.ErrorString().toStdString();
    QByteArray data("Plaintext");
    ASSERT_TRUE(
        rc4.Process(reinterpret_cast<BYTE*>(data.data()), static_cast<std::size_t>(data.size()), true));
    // Comparing the Dump forms makes a mismatch print readable hex.
    EXPECT_EQ(vektest::Dump(data), vektest::Dump(vektest::Hex("BB F3 16 E8 D9 40 AF 0A D3")));
}

TEST_F(CryptoTest, Rc4MatchesOpenssl)
{
    // -K with -nosalt makes openssl use the 16 key bytes directly, with no password derivation.
    // The legacy provider is named because RC4 lives there in OpenSSL 3, and the default provider
    // is added back alongside it.
    const QByteArray key = Random(16);
    const QByteArray plain = Random(1000);
    QByteArray data = plain;
    Rc4 rc4;
    ASSERT_TRUE(rc4.SetKey(reinterpret_cast<const BYTE*>(key.constData()), 16));
    ASSERT_TRUE(
        rc4.Process(reinterpret_cast<BYTE*>(data.data()), static_cast<std::size_t>(data.size()), true));
    Write(QStringLiteral("plain"), plain);
    Openssl({ QStringLiteral("enc"), QStringLiteral("-rc4"), QStringLiteral("-provider"),
        QStringLiteral("legacy"), QStringLiteral("-provider"), QStringLiteral("default"),
        QStringLiteral("-K"), QString::fromLatin1(key.toHex()), QStringLiteral("-nosalt"),
        QStringLiteral("-in"), Path(QStringLiteral("plain")), QStringLiteral("-out"),
        Path(QStringLiteral("cipher")) });
    EXPECT_EQ(data, Read(QStringLiteral("cipher")));
}

TEST(Rc4, FinalCallRestartsTheStream)
{
    // Passing true as the final mark resets the keystream. The second 64-byte message therefore
    // encrypts exactly like the first, which a continuing stream would not do.
    const QByteArray key = vektest::Hex("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
    Rc4 rc4;
    ASSERT_TRUE(rc4.SetKey(reinterpret_cast<const BYTE*>(key.constData()), 16));
    QByteArray a(64, 'x'), b(64, 'x');
    ASSERT_TRUE(rc4.Process(reinterpret_cast<BYTE*>(a.data()), 64, true));
    ASSERT_TRUE(rc4.Process(reinterpret_cast<BYTE*>(b.data()), 64, true));
    EXPECT_EQ(a, b);

    // Without the final mark a message goes on in the same stream.
    QByteArray c(64, 'x');
    // 20 bytes with final false, then the remaining 44 with final true, must give the same 64
    // bytes as one call.
    ASSERT_TRUE(rc4.Process(reinterpret_cast<BYTE*>(c.data()), 20, false));
    ASSERT_TRUE(rc4.Process(reinterpret_cast<BYTE*>(c.data()) + 20, 44, true));
    EXPECT_EQ(a, c);
}

TEST(Rc4, RefusesBadKeysAndWorkWithoutKey)
{
    // Process without a key must fail, and SetKey must refuse a zero-length key.
    Rc4 rc4;
    BYTE data[4] = {};
    EXPECT_FALSE(rc4.Process(data, 4, true));
    EXPECT_FALSE(rc4.SetKey(data, 0));
}

// ---- AES-128-CBC ----

TEST_F(CryptoTest, AesMatchesOpensslAndRestartsAfterFinal)
{
    // The 100 bytes go in two calls, split at 37, with only the second marked final. With padding,
    // 100 bytes round up to seven 16-byte blocks, hence 112.
    const QByteArray key = Random(16), iv = Random(16), plain = Random(100);
    AesCbc aes;
    ASSERT_TRUE(aes.SetKey(
        reinterpret_cast<const BYTE*>(key.constData()), reinterpret_cast<const BYTE*>(iv.constData())));
    QByteArray cipher;
    ASSERT_TRUE(aes.Process(AesCbc::Direction::Encrypt, plain.left(37), cipher, false));
    ASSERT_TRUE(aes.Process(AesCbc::Direction::Encrypt, plain.mid(37), cipher, true));
    EXPECT_EQ(cipher.size(), 112);

    Write(QStringLiteral("plain"), plain);
    // openssl enc pads the same way by default, so the two ciphertexts must match byte for byte.
    Openssl({ QStringLiteral("enc"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-K"),
        QString::fromLatin1(key.toHex()), QStringLiteral("-iv"), QString::fromLatin1(iv.toHex()),
        QStringLiteral("-in"), Path(QStringLiteral("plain")), QStringLiteral("-out"),
        Path(QStringLiteral("cipher")) });
    EXPECT_EQ(cipher, Read(QStringLiteral("cipher")));

    // The next message starts again from the initial vector.
    QByteArray again;
    // A full message after a final call must reproduce cipher exactly, which shows the chaining
    // state went back to the IV.
    ASSERT_TRUE(aes.Process(AesCbc::Direction::Encrypt, plain, again, true));
    EXPECT_EQ(again, cipher);

    QByteArray back;
    ASSERT_TRUE(aes.Process(AesCbc::Direction::Decrypt, cipher, back, true));
    EXPECT_EQ(back, plain);

    // Flipping bits in the last byte garbles the last decrypted block, so its padding is expected
    // not to check out and Process returns false.
    QByteArray damaged = cipher;
    damaged[damaged.size() - 1] = static_cast<char>(damaged.back() ^ 0x55);
    QByteArray bad;
    EXPECT_FALSE(aes.Process(AesCbc::Direction::Decrypt, damaged, bad, true));
}

// ---- RSA and key blobs ----

// One key pair made by openssl, shared by the blob tests.
class RsaBlobTest : public CryptoTest
{
protected:
    // SetUp runs before every test of this fixture, so each test gets a freshly generated 1024-bit
    // key. It also gets that key's private and public MSBLOB files and the modulus as openssl
    // prints it.
    void SetUp() override
    {
        Openssl({ QStringLiteral("genrsa"), QStringLiteral("-out"), Path(QStringLiteral("key.pem")),
            QStringLiteral("1024") });
        Openssl({ QStringLiteral("rsa"), QStringLiteral("-in"), Path(QStringLiteral("key.pem")),
            QStringLiteral("-outform"), QStringLiteral("MSBLOB"), QStringLiteral("-out"),
            Path(QStringLiteral("priv.blob")) });
        Openssl({ QStringLiteral("rsa"), QStringLiteral("-in"), Path(QStringLiteral("key.pem")),
            QStringLiteral("-pubout"), QStringLiteral("-outform"), QStringLiteral("MSBLOB"),
            QStringLiteral("-out"), Path(QStringLiteral("pub.blob")) });
        m_modulus = ModulusFrom(Openssl({ QStringLiteral("rsa"), QStringLiteral("-in"),
            Path(QStringLiteral("key.pem")), QStringLiteral("-noout"), QStringLiteral("-modulus") }));
    }
    // Big-endian, as returned by ModulusFrom.
    QByteArray m_modulus;
};

TEST_F(RsaBlobTest, ReadsBlobsWrittenByOpenssl)
{
    RsaKey pub, priv;
    QString error;
    ASSERT_TRUE(pub.FromPublicBlob(Read(QStringLiteral("pub.blob")), &error)) << error.toStdString();
    ASSERT_TRUE(priv.FromPrivateBlob(Read(QStringLiteral("priv.blob")), &error)) << error.toStdString();
    EXPECT_FALSE(pub.HasPrivate());
    EXPECT_TRUE(priv.HasPrivate());
    EXPECT_EQ(pub.Bits(), 1024);
    EXPECT_EQ(pub.Modulus(), m_modulus);
    EXPECT_EQ(priv.Modulus(), m_modulus);
    // Written back, the blobs are the ones openssl made.
    EXPECT_EQ(pub.ToPublicBlob(), Read(QStringLiteral("pub.blob")));
    EXPECT_EQ(priv.ToPrivateBlob(), Read(QStringLiteral("priv.blob")));
}

TEST_F(CryptoTest, OpensslReadsOurPublicAndPrivateBlobs)
{
    RsaKey key;
    QString error;
    ASSERT_TRUE(key.Generate(2048, &error)) << error.toStdString();
    const QByteArray pub = key.ToPublicBlob();
    // A 2048-bit modulus is 256 bytes, after the 20-byte header.
    ASSERT_EQ(pub.size(), 20 + 256);
    // The header as documented: PUBLICKEYBLOB, version 2, CALG_RSA_KEYX, "RSA1", 2048 bits, 65537.
    EXPECT_EQ(vektest::Dump(pub.left(20)),
        vektest::Dump(vektest::Hex("06 02 00 00 00 A4 00 00 52 53 41 31"
                                   "00 08 00 00 01 00 01 00")));
    Write(QStringLiteral("pub.blob"), pub);
    EXPECT_EQ(ModulusFrom(Openssl({ QStringLiteral("rsa"), QStringLiteral("-pubin"),
                  QStringLiteral("-inform"), QStringLiteral("MSBLOB"), QStringLiteral("-in"),
                  Path(QStringLiteral("pub.blob")), QStringLiteral("-noout"), QStringLiteral("-modulus") })),
        key.Modulus());
    // The modulus is stored little-endian after the header.
    EXPECT_EQ(Reversed(pub.mid(20)), key.Modulus());

    // Without -pubin, openssl must parse the full private layout and get the same modulus back.
    Write(QStringLiteral("priv.blob"), key.ToPrivateBlob());
    EXPECT_EQ(ModulusFrom(Openssl({ QStringLiteral("rsa"), QStringLiteral("-inform"),
                  QStringLiteral("MSBLOB"), QStringLiteral("-in"), Path(QStringLiteral("priv.blob")),
                  QStringLiteral("-noout"), QStringLiteral("-modulus") })),
        key.Modulus());
}

TEST_F(RsaBlobTest, SimpleBlobOpensWithOpenssl)
{
    RsaKey exch;
    // The call without an error pointer shows that the argument is optional.
    ASSERT_TRUE(exch.FromPrivateBlob(Read(QStringLiteral("priv.blob"))));
    const QByteArray raw = vektest::Hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF");
    QByteArray blob;
    ASSERT_TRUE(MakeSimpleBlob(CALG_RC4, reinterpret_cast<const BYTE*>(raw.constData()), 16, exch, blob));
    // The 12-byte header is followed by one RSA block, which is 128 bytes for the 1024-bit
    // exchange key.
    ASSERT_EQ(blob.size(), 12 + 128);
    EXPECT_EQ(
        vektest::Dump(blob.left(12)), vektest::Dump(vektest::Hex("01 02 00 00 01 68 00 00 00 A4 00 00")));

    // The ciphertext is stored byte-reversed; reversed back it is plain PKCS#1 v1.5.
    Write(QStringLiteral("sealed"), Reversed(blob.mid(12)));
    // With no -out, the decrypted key comes back as the tool's output, which Openssl returns.
    const QByteArray opened = Openssl({ QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"),
        QStringLiteral("-inkey"), Path(QStringLiteral("key.pem")), QStringLiteral("-pkeyopt"),
        QStringLiteral("rsa_padding_mode:pkcs1"), QStringLiteral("-in"), Path(QStringLiteral("sealed")) });
    EXPECT_EQ(opened, raw);
}

TEST_F(RsaBlobTest, OpensSimpleBlobSealedByOpenssl)
{
    const QByteArray raw = vektest::Hex("DE AD BE EF 01 02 03 04 05 06 07 08 09 0A 0B 0C");
    Write(QStringLiteral("raw"), raw);
    const QByteArray sealed = Openssl({ QStringLiteral("pkeyutl"), QStringLiteral("-encrypt"),
        QStringLiteral("-inkey"), Path(QStringLiteral("key.pem")), QStringLiteral("-pkeyopt"),
        QStringLiteral("rsa_padding_mode:pkcs1"), QStringLiteral("-in"), Path(QStringLiteral("raw")) });
    ASSERT_EQ(sealed.size(), 128);
    // This is the same 12-byte header that MakeSimpleBlob produced in the test above for CALG_RC4.
    // It is followed by openssl's big-endian ciphertext turned into blob order.
    const QByteArray blob = vektest::Hex("01 02 00 00 01 68 00 00 00 A4 00 00") + Reversed(sealed);

    RsaKey exch;
    ASSERT_TRUE(exch.FromPrivateBlob(Read(QStringLiteral("priv.blob"))));
    DWORD alg = 0;
    SecretBytes key;
    QString error;
    // The algorithm is reported from the header, and the key from the PKCS#1 block.
    ASSERT_TRUE(OpenSimpleBlob(blob, exch, alg, key, &error)) << error.toStdString();
    EXPECT_EQ(alg, CALG_RC4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size())), raw);

    // Another exchange key cannot open it.
    RsaKey other;
    // A different key of the same size is expected to fail the padding check instead of returning
    // some other key.
    ASSERT_TRUE(other.Generate(1024));
    EXPECT_FALSE(OpenSimpleBlob(blob, other, alg, key, &error));
    // Nor can a public key alone.
    RsaKey pub;
    ASSERT_TRUE(pub.FromPublicBlob(Read(QStringLiteral("pub.blob"))));
    // A key loaded from the public blob has no private part, so it cannot decrypt.
    EXPECT_FALSE(OpenSimpleBlob(blob, pub, alg, key, &error));
}

// Each case either sets one byte, changes the size, or both. Grown bytes are zeros.
struct BadBlobCase
{
    const char* name;
    int offset; // byte to change (-1: none)
    int value; // its new value
    int newSize; // size to cut or grow to (-1: unchanged)
};

class BadPublicBlobTest : public RsaBlobTest, public ::testing::WithParamInterface<BadBlobCase>
{
};

TEST_P(BadPublicBlobTest, IsRefused)
{
    const BadBlobCase& c = GetParam();
    // The fixture's public blob is 20 + 128 bytes. So "longer" adds one zero byte, "cut_modulus"
    // drops one, and "header_only" keeps no modulus at all.
    QByteArray blob = Read(QStringLiteral("pub.blob"));
    if (c.offset >= 0)
        blob[c.offset] = static_cast<char>(c.value);
    if (c.newSize >= 0)
        blob.resize(c.newSize, '\0');
    RsaKey key;
    QString error;
    EXPECT_FALSE(key.FromPublicBlob(blob, &error));
    EXPECT_FALSE(error.isEmpty());
    // A refused blob must also leave the key invalid rather than half loaded.
    EXPECT_FALSE(key.IsValid());
}

// Offsets follow the header shown in OpensslReadsOurPublicAndPrivateBlobs. Byte 0 is the type, 1
// the version, 5 part of the algorithm id, 11 the last magic character, 13 the high byte of the
// bit length, and 16 the low byte of the exponent.
INSTANTIATE_TEST_SUITE_P(All, BadPublicBlobTest,
    ::testing::Values(BadBlobCase { "empty", -1, 0, 0 }, BadBlobCase { "header_only", -1, 0, 20 },
        BadBlobCase { "cut_modulus", -1, 0, 20 + 127 }, BadBlobCase { "longer", -1, 0, 20 + 129 },
        BadBlobCase { "private_type", 0, 0x07, -1 }, BadBlobCase { "version_1", 1, 0x01, -1 },
        BadBlobCase { "signature_alg", 5, 0x24, -1 }, BadBlobCase { "magic_rsa2", 11, '2', -1 },
        // bitlen 0x0800 claims 2048 bits for a 1024-bit modulus
        BadBlobCase { "bitlen_too_big", 13, 0x08, -1 }, BadBlobCase { "even_exponent", 16, 0x02, -1 },
        // top byte of the modulus zero: shorter than its header says
        BadBlobCase { "short_modulus", 20 + 127, 0x00, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RsaBlobTest, DamagedPrivateBlobIsRefused)
{
    QByteArray blob = Read(QStringLiteral("priv.blob"));
    RsaKey key;
    // Removing a single trailing byte must already be refused.
    EXPECT_FALSE(key.FromPrivateBlob(blob.left(blob.size() - 1)));
    // A flipped bit in the first prime leaves the lengths right but the key inconsistent.
    blob[20 + 128 + 10] = static_cast<char>(blob[20 + 128 + 10] ^ 0x01);
    QString error;
    EXPECT_FALSE(key.FromPrivateBlob(blob, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SimpleBlob, MalformedBlobsAreRefused)
{
    RsaKey exch;
    ASSERT_TRUE(exch.Generate(1024));
    const QByteArray raw(16, 'k');
    QByteArray blob;
    ASSERT_TRUE(MakeSimpleBlob(CALG_RC4, reinterpret_cast<const BYTE*>(raw.constData()), 16, exch, blob));
    DWORD alg = 0;
    SecretBytes key;
    // The unaltered blob opens. Each variant below changes exactly one thing and must be refused.
    EXPECT_TRUE(OpenSimpleBlob(blob, exch, alg, key));
    EXPECT_FALSE(OpenSimpleBlob(blob.left(12), exch, alg, key));
    EXPECT_FALSE(OpenSimpleBlob(blob.left(blob.size() - 1), exch, alg, key));
    QByteArray wrongType = blob;
    // 0x06 is the public-key type seen in the header test, not the simple-blob type.
    wrongType[0] = 0x06;
    EXPECT_FALSE(OpenSimpleBlob(wrongType, exch, alg, key));
    QByteArray wrongExch = blob;
    // Byte 9 holds the A4 of the exchange algorithm id in the header, so changing it names a
    // different key algorithm.
    wrongExch[9] = 0x24;
    EXPECT_FALSE(OpenSimpleBlob(wrongExch, exch, alg, key));
}

// ---- small helpers ----

TEST(Secrets, ConstantTimeEqualAndCleanse)
{
    const QByteArray a = vektest::Hex("01 02 03 04"), b = vektest::Hex("01 02 03 05");
    EXPECT_TRUE(ConstantTimeEqual(a.constData(), a.constData(), 4));
    EXPECT_FALSE(ConstantTimeEqual(a.constData(), b.constData(), 4));
    // Only the first n bytes are compared. The arrays differ only in their fourth byte, so n = 3
    // gives equal.
    EXPECT_TRUE(ConstantTimeEqual(a.constData(), b.constData(), 3));

    QByteArray secret("secret");
    Cleanse(secret);
    // Cleanse zeroes the contents but keeps the size, here six bytes.
    EXPECT_EQ(secret, QByteArray(6, '\0'));

    SecretBytes s(a.constData(), 4);
    SecretBytes moved = std::move(s);
    // A move must leave the source empty, so no second copy of the secret remains.
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved.data()[3], 4);
}

TEST(Random, DrawsDifferentBytes)
{
    BYTE a[16], b[16];
    ASSERT_TRUE(RandomBytes(a, 16));
    ASSERT_TRUE(RandomBytes(b, 16));
    // Two independent 16-byte draws would be equal only with negligible chance, so equality points
    // to a broken generator.
    EXPECT_FALSE(ConstantTimeEqual(a, b, 16));
}

} // namespace

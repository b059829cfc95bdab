// Tests of CEncryptProcess: RC4 keys from MD5 checked with openssl, sealed key export and import, and
// enciphered blocks.
#include "common/EncryptProcess.h"
#include "common/Block.h"
#include "common/PasswordKeys.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace crypto = platform::crypto;

namespace {

// Fixture for the tests that hand files to the openssl tool. Each test gets its own temporary
// folder, and the helpers below name files inside it so that openssl commands and the test's own
// reads meet on the same paths.
class EncryptProcessTest : public ::testing::Test
{
protected:
    // Writes bytes to a file of that name in the test's folder and returns its full path, so the
    // call can sit directly inside an openssl argument list. A failed open is recorded as a test
    // failure, but the path is still returned.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Reads a whole file from the test's folder, such as the cipher openssl wrote. If the open
    // fails, the failure is recorded and an empty array comes back.
    QByteArray Read(const QString& name)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Store folder for the key containers, kept under the temporary folder so every container
    // acquired in one test shares it.
    QString StoreFolder() const { return m_dir.filePath(QStringLiteral("keys")); }

    // Runs openssl with these arguments and returns the bytes vektest::RunTool yields. The tests
    // parse those bytes as the tool's printed output: a digest line, or the decrypted key.
    static QByteArray Openssl(const QStringList& args)
    {
        return vektest::RunTool(QStringLiteral("openssl"), args);
    }

    // QTemporaryDir replaces the trailing XXXXXX with a unique part, so each fixture gets a fresh
    // folder that is removed when the fixture is destroyed.
    QTemporaryDir m_dir { platform::PrivateTempDir() + QStringLiteral("/encrypt-XXXXXX") };
};

// Adapts Qt's char data and int size to the BYTE pointer and DWORD length that DeriveKey takes.
bool Derive(CEncryptProcess& process, const QByteArray& bytes)
{
    return process.DeriveKey(
        reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<DWORD>(bytes.size()));
}

// Enciphers a copy of data in place and returns it. The size is passed both as the data length and
// as the buffer size, so there is no spare room. The length must come back unchanged, because the
// cipher's output is exactly as long as its input. With bFinal false, the next call continues the
// same stream.
QByteArray Encrypted(CEncryptProcess& process, QByteArray data, bool bFinal = true)
{
    DWORD len = static_cast<DWORD>(data.size());
    EXPECT_TRUE(process.Encrypt(reinterpret_cast<BYTE*>(data.data()), len, len, bFinal))
        << process.ErrorString().toStdString();
    EXPECT_EQ(len, static_cast<DWORD>(data.size()));
    return data;
}

// Deciphers a copy in place, always as a final piece; unlike Encrypted, it does not check the
// length that comes back.
QByteArray Decrypted(CEncryptProcess& process, QByteArray data)
{
    DWORD len = static_cast<DWORD>(data.size());
    EXPECT_TRUE(process.Decrypt(reinterpret_cast<BYTE*>(data.data()), len, true));
    return data;
}

// The key of a version: the 16 bytes of its identity.
const QByteArray kVersion = vektest::Hex("10 32 54 76 00 40 01 00 09 04 00 00 03 00 00 80");

// openssl dgst -r prints the hex digest, then a space, then the file name. That digest becomes the
// raw RC4 key for openssl enc, and CEncryptProcess keyed from the same 16 bytes must produce the
// identical 335-byte cipher (35 bytes of text plus 300 'z').
TEST_F(EncryptProcessTest, DerivedKeyEnciphersAsOpensslRc4WithTheMd5)
{
    const QString md5Line = QString::fromLatin1(Openssl({ QStringLiteral("dgst"), QStringLiteral("-md5"),
        QStringLiteral("-r"), Write(QStringLiteral("version"), kVersion) }));
    // The part before the first space must be 32 hex digits, a 16-byte digest, before it is handed
    // to -K.
    const QString md5Hex = md5Line.section(QLatin1Char(' '), 0, 0);
    ASSERT_EQ(md5Hex.size(), 32);

    const QByteArray plain = QByteArray("Interview values of respondent 17: ") + QByteArray(300, 'z');
    Write(QStringLiteral("plain"), plain);
    // RC4 is in openssl's legacy provider. Naming any provider replaces the defaults, so default
    // is named as well. -nosalt with -K uses the key bytes as given, without deriving anything
    // from a password.
    Openssl({ QStringLiteral("enc"), QStringLiteral("-rc4"), QStringLiteral("-provider"),
        QStringLiteral("legacy"), QStringLiteral("-provider"), QStringLiteral("default"),
        QStringLiteral("-K"), md5Hex, QStringLiteral("-nosalt"), QStringLiteral("-in"),
        Path(QStringLiteral("plain")), QStringLiteral("-out"), Path(QStringLiteral("cipher")) });

    CEncryptProcess process;
    ASSERT_TRUE(Derive(process, kVersion)) << process.ErrorString().toStdString();
    EXPECT_EQ(Encrypted(process, plain), Read(QStringLiteral("cipher")));
}

TEST(EncryptProcess, EachFinalCallStartsANewKeyStream)
{
    CEncryptProcess process;
    ASSERT_TRUE(Derive(process, kVersion));
    const QByteArray plain("the same plaintext, twice");
    const QByteArray first = Encrypted(process, plain);
    EXPECT_NE(first, plain);
    // Enciphering the same text a second time gives the same bytes, so the earlier final call
    // restarted the key stream instead of continuing it.
    EXPECT_EQ(Encrypted(process, plain), first);
    EXPECT_EQ(Decrypted(process, first), plain);
    // A second decipher of the same cipher works for the same reason.
    EXPECT_EQ(Decrypted(process, first), plain);

    // A message given in pieces continues one stream until its final piece.
    QByteArray pieces = Encrypted(process, plain.left(10), false);
    // The second, final piece continues the stream the first piece left open, so the 10 + 15 bytes
    // equal the single-call result.
    pieces += Encrypted(process, plain.mid(10), true);
    EXPECT_EQ(pieces, first);
}

// Encrypt and Decrypt fail before a key is derived and again after DestroyKey. Encrypt also fails
// when the buffer size is below the data length.
TEST(EncryptProcess, RefusesWorkWithoutKeyOrRoom)
{
    CEncryptProcess process;
    BYTE data[8] = {};
    DWORD len = 8;
    EXPECT_FALSE(process.Encrypt(data, len, 8, true));
    EXPECT_FALSE(process.Decrypt(data, len, true));
    ASSERT_TRUE(Derive(process, kVersion));
    // A buffer of 7 cannot take 8 bytes of data, while exactly 8 at the next line is accepted.
    EXPECT_FALSE(process.Encrypt(data, len, 7, true));
    EXPECT_TRUE(process.Encrypt(data, len, 8, true));
    process.DestroyKey();
    EXPECT_FALSE(process.HasKey());
    EXPECT_FALSE(process.Encrypt(data, len, 8, true));
}

// The blob is a 12-byte header followed by a 384-byte sealed part. It imports into any container
// reaching the same exchange key and deciphers what the source enciphered.
TEST_F(EncryptProcessTest, ExportedKeyImportsIntoTheSameContainer)
{
    CKeyContainer container;
    QString error;
    // On failure Acquire fills error, which is streamed into the message. StoreFolder keeps the
    // key store inside the test's temporary folder.
    ASSERT_TRUE(container.Acquire(CKeyContainer::InstallerName(), &error, StoreFolder()))
        << error.toStdString();
    CEncryptProcess source;
    ASSERT_TRUE(Derive(source, QByteArray("secret password")));
    const QByteArray blob = source.ExportKey(container);
    ASSERT_EQ(blob.size(), 12 + 384) << source.ErrorString().toStdString();
    // SIMPLEBLOB, version 2, CALG_RC4, sealed with CALG_RSA_KEYX.
    EXPECT_EQ(
        vektest::Dump(blob.left(12)), vektest::Dump(vektest::Hex("01 02 00 00 01 68 00 00 00 A4 00 00")));
    const QByteArray data("values to protect");
    const QByteArray cipher = Encrypted(source, data);

    // The data document opens the container under the other spelling of its name.
    CKeyContainer document;
    // The import succeeding under DocumentName shows that both names reach the keys stored by
    // InstallerName in the same folder.
    ASSERT_TRUE(document.Acquire(CKeyContainer::DocumentName(), &error, StoreFolder()));
    CEncryptProcess imported;
    ASSERT_TRUE(imported.ImportKey(
        document, reinterpret_cast<const BYTE*>(blob.constData()), static_cast<DWORD>(blob.size())))
        << imported.ErrorString().toStdString();
    EXPECT_EQ(Decrypted(imported, cipher), data);

    // Another container cannot open it, and a damaged blob is refused.
    CKeyContainer other;
    // A container of another name in the same folder cannot unseal the blob. The failed import
    // leaves no key behind, as the check at the next line but one shows.
    ASSERT_TRUE(other.Acquire(QStringLiteral("Another container"), &error, StoreFolder()));
    CEncryptProcess stranger;
    EXPECT_FALSE(stranger.ImportKey(
        other, reinterpret_cast<const BYTE*>(blob.constData()), static_cast<DWORD>(blob.size())));
    EXPECT_FALSE(stranger.HasKey());
    // Only the first 100 of the 396 bytes are passed, so the blob is cut short inside its sealed
    // part.
    EXPECT_FALSE(stranger.ImportKey(document, reinterpret_cast<const BYTE*>(blob.constData()), 100));
}

// Proves that the sealed part is the MD5 of kVersion under PKCS#1 padding. The container's private
// exchange key is written as a private key blob, converted to PEM by openssl rsa -inform MSBLOB,
// and used by pkeyutl to unseal the part.
TEST_F(EncryptProcessTest, ExportedBlobHoldsTheMd5KeyForOpenssl)
{
    CKeyContainer container;
    ASSERT_TRUE(container.Acquire(CKeyContainer::InstallerName(), nullptr, StoreFolder()));
    CEncryptProcess process;
    ASSERT_TRUE(Derive(process, kVersion));
    const QByteArray blob = process.ExportKey(container);
    ASSERT_FALSE(blob.isEmpty());

    Write(QStringLiteral("priv.blob"), container.ExchangeKey().ToPrivateBlob());
    Openssl(
        { QStringLiteral("rsa"), QStringLiteral("-inform"), QStringLiteral("MSBLOB"), QStringLiteral("-in"),
            Path(QStringLiteral("priv.blob")), QStringLiteral("-out"), Path(QStringLiteral("key.pem")) });
    // The sealed part is stored least significant byte first, while pkeyutl expects the RSA
    // ciphertext most significant byte first, so its bytes are reversed before writing.
    QByteArray sealed = blob.mid(12);
    std::reverse(sealed.begin(), sealed.end());
    Write(QStringLiteral("sealed"), sealed);
    const QByteArray raw = Openssl({ QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"),
        QStringLiteral("-inkey"), Path(QStringLiteral("key.pem")), QStringLiteral("-pkeyopt"),
        QStringLiteral("rsa_padding_mode:pkcs1"), QStringLiteral("-in"), Path(QStringLiteral("sealed")) });
    const QString md5Line = QString::fromLatin1(Openssl({ QStringLiteral("dgst"), QStringLiteral("-md5"),
        QStringLiteral("-r"), Write(QStringLiteral("version"), kVersion) }));
    // The unsealed bytes, in hex, must equal the digest printed by dgst, which is the key
    // DeriveKey produced.
    EXPECT_EQ(raw.toHex(), md5Line.section(QLatin1Char(' '), 0, 0).toLatin1());
}

TEST(EncryptProcess, ImportRefusesOtherKinds)
{
    QTemporaryDir dir(platform::PrivateTempDir() + QStringLiteral("/kinds-XXXXXX"));
    CKeyContainer container;
    ASSERT_TRUE(container.Acquire(CKeyContainer::DocumentName(), nullptr, dir.path()));
    // An AES key sealed the same way is not an RC4 key.
    const QByteArray raw(16, 'k');
    QByteArray blob;
    // A blob built the same way but for CALG_AES_128 is refused: ImportKey accepts only RC4.
    ASSERT_TRUE(crypto::MakeSimpleBlob(crypto::CALG_AES_128, reinterpret_cast<const BYTE*>(raw.constData()),
        16, container.ExchangeKey(), blob));
    CEncryptProcess process;
    EXPECT_FALSE(process.ImportKey(
        container, reinterpret_cast<const BYTE*>(blob.constData()), static_cast<DWORD>(blob.size())));
    // Nor is a 20-byte RC4 key one the original provider would take.
    const QByteArray raw20(20, 'k');
    // An RC4 blob holding 20 key bytes instead of 16 is refused as well.
    ASSERT_TRUE(crypto::MakeSimpleBlob(crypto::CALG_RC4, reinterpret_cast<const BYTE*>(raw20.constData()), 20,
        container.ExchangeKey(), blob));
    EXPECT_FALSE(process.ImportKey(
        container, reinterpret_cast<const BYTE*>(blob.constData()), static_cast<DWORD>(blob.size())));
    // Without an open container nothing is exported.
    ASSERT_TRUE(Derive(process, kVersion));
    // A default-constructed container was never acquired, so ExportKey returns an empty array even
    // though the process holds a key.
    EXPECT_TRUE(process.ExportKey(CKeyContainer()).isEmpty());
}

// ---- enciphered blocks with a real key ----

// Selects a cipher for blocks for the length of a test.
class ScopedEncryption
{
public:
    // CBlock::SetEncryption is static, so the cipher applies to every block. The destructor resets
    // it to null, so a failed assertion cannot leave the key in place for later tests.
    explicit ScopedEncryption(CEncryptProcess* p) { CBlock::SetEncryption(p); }
    ~ScopedEncryption() { CBlock::SetEncryption(nullptr); }
};

TEST(EncryptedBlocks, SecureBlockReadsBackOnlyWithTheKey)
{
    CEncryptProcess key;
    ASSERT_TRUE(Derive(key, kVersion));
    platform::MemFile file;
    {
        ScopedEncryption on(&key);
        CBlockSecure block;
        block.SetStoring(true);
        block.PutDword(0x12345678);
        ASSERT_TRUE(block.Put(QStringLiteral("Anna Beispiel")));
        ASSERT_TRUE(block.WriteBlock(&file, BT_DATA_VALUES));
    }
    // Stored as a secure block, without the plain text anywhere.
    ASSERT_GE(file.Data().size(), 8);
    EXPECT_EQ(vektest::Dump(file.Data().left(4)), "bd bd 11 b1");
    // The name stored with Put must not appear in clear anywhere in the file.
    EXPECT_FALSE(file.Data().contains("Anna"));

    {
        ScopedEncryption on(&key);
        file.Seek(0);
        CBlockSecure block;
        // With the same key installed, the block reads back and yields the DWORD and the string in
        // the order they were put.
        ASSERT_TRUE(block.ReadBlock(&file, BT_DATA_VALUES));
        DWORD v = 0;
        QString s;
        EXPECT_TRUE(block.GetDword(v));
        EXPECT_EQ(v, 0x12345678u);
        EXPECT_TRUE(block.Get(s));
        EXPECT_EQ(s, QStringLiteral("Anna Beispiel"));
    }

    file.Seek(0);
    CBlockSecure without;
    // Without a cipher installed, ReadBlock fails and leaves the file at position 0, so the same
    // bytes can be read again.
    EXPECT_FALSE(without.ReadBlock(&file, BT_DATA_VALUES));
    EXPECT_EQ(file.Position(), 0);

    CEncryptProcess wrong;
    ASSERT_TRUE(Derive(wrong, QByteArray("another version")));
    ScopedEncryption on(&wrong);
    CBlockSecure withWrongKey;
    // With a key derived from other bytes, ReadBlock still succeeds. The check is therefore on
    // content: the first DWORD either cannot be read or is not the stored value.
    ASSERT_TRUE(withWrongKey.ReadBlock(&file, BT_DATA_VALUES));
    DWORD v = 0;
    EXPECT_FALSE(withWrongKey.GetDword(v) && v == 0x12345678u);
}

TEST(EncryptedBlocks, EncipheredStringsReadAsDotsWithoutTheKey)
{
    CEncryptProcess key;
    ASSERT_TRUE(Derive(key, kVersion));
    // A plain CBlock, not a CBlockSecure: Put enciphers the string only while a cipher is
    // installed. The cipher is gone again before the reads that follow.
    CBlock block;
    block.SetStoring(true);
    {
        ScopedEncryption on(&key);
        ASSERT_TRUE(block.Put(QStringLiteral("Müller")));
    }
    // "Müller" is 7 UTF-8 bytes, stored enciphered under VT_SECURE_STRING_UTF8.
    ASSERT_EQ(block.GetDataLength(), 4u + 7u);
    EXPECT_EQ(vektest::Dump(QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), 4)), "0f b2 07 00");
    EXPECT_NE(QByteArray(reinterpret_cast<const char*>(block.GetBuffer()) + 4, 7),
        QStringLiteral("Müller").toUtf8());

    block.SetPosition(0);
    QString s;
    // Without the key Get refuses and leaves the position at 0. GetMaskForString then reads the
    // same value as one dot per stored byte: "Müller" has 6 characters but 7 UTF-8 bytes, so 7
    // dots.
    EXPECT_FALSE(block.Get(s));
    EXPECT_EQ(block.GetPosition(), 0u);
    EXPECT_TRUE(block.GetMaskForString(s));
    EXPECT_EQ(s, QStringLiteral("......."));

    block.SetPosition(0);
    ScopedEncryption on(&key);
    // Once the key is installed again, the same bytes read back as the original text.
    EXPECT_TRUE(block.Get(s));
    EXPECT_EQ(s, QStringLiteral("Müller"));
}

} // namespace

// Tests of the key exchange: backup and restore of the admin key pair (checked with openssl), Prepare Control
// File, the password checks and an encrypted copy for the prepared key opened in the warehouse.
#include "warehouse/ControlFileKeys.h"
#include "warehouse/DecodeKeyPairWithRecovery.h"

#include "common/Block.h"
#include "common/CnvtToSecret.h"
#include "common/tests/IntDocTestSupport.h"
#include "interview/engine/EncFile.h"
#include "interview/engine/PublicKey.h"
#include "interview/engine/ZicDoc.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/EnkDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every check that must not rely on the code under test runs this tool through vektest::RunTool to
// compute hashes, ciphers and key conversions.
const QString kOpenssl = QStringLiteral("openssl");
// Password for every backup the fixture makes; among the refused-restore cases, only the
// wrong-password case gives Restore a different one.
const QString kPassword = QStringLiteral("Backup pass 1");

// Writes each UTF-16 code unit as two bytes, low byte first, so "AB" becomes 41 00 42 00; QString
// iterates code units, so a character outside the basic plane comes out as its two surrogate
// units.
QByteArray Utf16(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

// Raw 20-byte SHA-1 digest rather than hex text, because of -binary.
QByteArray Sha1Tool(const QByteArray& bytes)
{
    return vektest::RunTool(
        kOpenssl, { QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-binary") }, bytes);
}

// The backup key as the documented derivation gives it, computed with openssl.
QByteArray BackupKeyByTool(const QString& password)
{
    // The size check guards the XOR loop below, which assumes a 20-byte digest.
    const QByteArray h = Sha1Tool(Utf16(password));
    EXPECT_EQ(h.size(), 20);
    // A 64-byte block of 0x36 bytes with the digest XORed into its first 20; the last 44 bytes
    // stay 0x36.
    QByteArray pad(64, '\x36');
    for (int i = 0; i < h.size(); ++i)
        pad[i] = static_cast<char>(pad[i] ^ h[i]);
    // A second SHA-1 over the 64-byte block, cut to its first 16 bytes, gives the 128-bit key that
    // -aes-128-cbc takes.
    return Sha1Tool(pad).left(16);
}

// The raw key goes in as hex, and the IV is 32 hex zeros (16 bytes); openssl's default padding
// applies both ways, so decrypting also checks and strips the padding.
QByteArray AesTool(bool bEncrypt, const QByteArray& key, const QByteArray& data)
{
    return vektest::RunTool(kOpenssl,
        { QStringLiteral("enc"), bEncrypt ? QStringLiteral("-e") : QStringLiteral("-d"),
            QStringLiteral("-aes-128-cbc"), QStringLiteral("-K"), QString::fromLatin1(key.toHex()),
            QStringLiteral("-iv"), QString(32, u'0') },
        data);
}

// The public key blob openssl makes of a private key blob.
QByteArray PublicOfPrivateBlob(const QByteArray& privateBlob)
{
    // Produces the public part in the same blob format, so it can be compared byte for byte with
    // ExportPublicKey's output.
    return vektest::RunTool(kOpenssl,
        { QStringLiteral("rsa"), QStringLiteral("-inform"), QStringLiteral("MSBLOB"),
            QStringLiteral("-pubout"), QStringLiteral("-outform"), QStringLiteral("MSBLOB") },
        privateBlob);
}

QByteArray Le32(DWORD v)
{
    // Four bytes little-endian, the order in which the backup's length fields are read back with
    // platform::le::Get32.
    QByteArray b(4, '\0');
    platform::le::Put32(b.data(), 0, v);
    return b;
}

// One admin key pair for the binary: making a 3072-bit pair is slow.
const QString& SourceStore()
{
    // Static locals live for the whole test binary: the directory and store are made on the first
    // call and removed at exit, so all tests share one key pair.
    static QTemporaryDir dir;
    static const QString store = dir.filePath(QStringLiteral("store"));
    // Runs once; OpenContainer with false creates the admin container, whereas the true form fails
    // on an empty store, as BackupWithoutContainerGives19073 shows.
    static const bool bMade = [] {
        CDecodeKeyPairWithRecovery pair(store);
        return pair.OpenContainer(CDecodeKeyPairWithRecovery::AdminContainer(), false);
    }();
    // Checked on every call, so each test using the store reports a failed creation, not only the
    // first.
    EXPECT_TRUE(bMade);
    return store;
}

QByteArray AdminPublicKey(const QString& store)
{
    CDecodeKeyPairWithRecovery pair(store);
    // Opens an existing container only; on failure the result is an empty array.
    if (!pair.OpenContainer(CDecodeKeyPairWithRecovery::AdminContainer(), true))
        return {};
    return pair.ExportPublicKey();
}

class KeyBackupTest : public ::testing::Test
{
protected:
    // A path inside this test's own temporary directory that nothing creates, so restores there
    // start from an empty store.
    QString Store() const { return m_dir.filePath(QStringLiteral("empty-store")); }
    QString BackupPath() const { return m_dir.filePath(QStringLiteral("ZKeybackup.bin")); }
    bool ContainerExists() const
    {
        // Asks the key store directly, apart from any CDecodeKeyPairWithRecovery object, so a
        // refused restore is checked for a left-behind container.
        return platform::KeyStore(Store()).Exists(CDecodeKeyPairWithRecovery::AdminContainer());
    }
    void MakeBackup()
    {
        // The backup is always taken from the shared source pair but written into this test's
        // directory, so backups from different tests never collide.
        CDecodeKeyPairWithRecovery pair(SourceStore());
        ASSERT_TRUE(pair.OpenContainer(CDecodeKeyPairWithRecovery::AdminContainer(), true));
        ASSERT_TRUE(pair.Backup(BackupPath(), kPassword)) << pair.GetErrorText().toStdString();
    }

    QTemporaryDir m_dir;
};

TEST_F(KeyBackupTest, BackupFollowsTheLayoutAndOpensWithOpenssl)
{
    MakeBackup();
    const QByteArray file = vektest::ReadFile(BackupPath());
    // At least the 32-byte header plus part of the blob; the reads at offsets 4 to 31 below depend
    // on it.
    ASSERT_GT(file.size(), 40);
    // The layout is a 4-byte verifier length (24), the verifier, a 4-byte blob length at offset
    // 28, then the blob from offset 32.
    EXPECT_EQ(platform::le::Get32(file.constData(), 0), 24u);
    const QByteArray verifier = file.mid(4, 24);
    // The verifier is a 20-byte SHA-1 of the UTF-16 password followed by its salt, the verifier's
    // last 4 bytes.
    const QByteArray salt = verifier.right(4);
    EXPECT_EQ(verifier.left(20), Sha1Tool(Utf16(kPassword) + salt));
    const DWORD m = platform::le::Get32(file.constData(), 28);
    // The blob length must cover every byte after the header, so nothing trails the blob.
    ASSERT_EQ(static_cast<qsizetype>(m), file.size() - 32);
    const QByteArray blob = file.mid(32);
    EXPECT_EQ(vektest::Dump(blob.left(8)), "07 02 00 00 00 a4 00 00") << "the header stays clear";

    // The independently derived key decrypts everything after the 8 clear bytes, and rejoining the
    // clear header must give a complete blob.
    const QByteArray clear = blob.left(8) + AesTool(false, BackupKeyByTool(kPassword), blob.mid(8));
    EXPECT_EQ(clear.mid(8, 4), QByteArray("RSA2"));
    // openssl's public half of the decrypted blob must equal what the source store exports, so the
    // backup holds the same pair.
    EXPECT_EQ(PublicOfPrivateBlob(clear), AdminPublicKey(SourceStore()));
    // The backup must not be readable by group or others.
    EXPECT_EQ(
        QFileInfo(BackupPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST_F(KeyBackupTest, RestoreOnAnEmptyStoreGivesTheSamePublicKey)
{
    MakeBackup();
    CDecodeKeyPairWithRecovery pair(Store());
    // Restore into the empty store leaves this object usable for ExportPublicKey without a
    // separate OpenContainer.
    ASSERT_TRUE(pair.Restore(BackupPath(), kPassword)) << pair.GetErrorText().toStdString();
    EXPECT_EQ(pair.ExportPublicKey(), AdminPublicKey(SourceStore()));
    // A fresh object on the store shows the key was stored, not only held in memory.
    EXPECT_EQ(AdminPublicKey(Store()), AdminPublicKey(SourceStore()));
}

TEST_F(KeyBackupTest, BackupWithoutContainerGives19073)
{
    CDecodeKeyPairWithRecovery pair(Store());
    // With true only an existing container opens, so on the empty store this fails and Backup has
    // no key to write.
    EXPECT_FALSE(pair.OpenContainer(CDecodeKeyPairWithRecovery::AdminContainer(), true));
    EXPECT_FALSE(pair.Backup(BackupPath(), kPassword));
    EXPECT_EQ(pair.GetErrorText(), QStringLiteral("Required key container does not exist."));
    // A refused backup writes no file at all.
    EXPECT_FALSE(QFileInfo::exists(BackupPath()));
}

// Bad backups: each is refused with its exact message and leaves no container.
struct RestoreCase
{
    const char* name;
    // Turns the good backup bytes into the bad ones.
    std::function<QByteArray(const QByteArray& good)> damage;
    // Given to Restore; kPassword in every case except the wrong-password one, so only the damage
    // is tested.
    QString password;
    QString expected; // %1: the backup's path
};

class RestoreRefusedTest : public KeyBackupTest, public ::testing::WithParamInterface<RestoreCase>
{
};

TEST_P(RestoreRefusedTest, LeavesNoContainer)
{
    MakeBackup();
    const RestoreCase& c = GetParam();
    // Overwrites the good backup with the damaged bytes before restoring.
    ASSERT_TRUE(vektest::WriteFile(BackupPath(), c.damage(vektest::ReadFile(BackupPath()))));
    CDecodeKeyPairWithRecovery pair(Store());
    EXPECT_FALSE(pair.Restore(BackupPath(), c.password));
    // arg is applied only to messages with a placeholder; the others are compared as written.
    EXPECT_EQ(pair.GetErrorText(), c.expected.contains(u'%') ? c.expected.arg(BackupPath()) : c.expected);
    // A refusal must neither create the container nor leave the object open.
    EXPECT_FALSE(ContainerExists());
    EXPECT_FALSE(pair.IsOpen());
}

// Leaves the bytes as they are, for the case where only the password is wrong.
QByteArray Same(const QByteArray& good)
{
    return good;
}

// The format message comes from the length fields: 33 differs from the verifier length 24,
// dropping the last byte makes the blob length exceed what is left, and 0x10000 (65536) exceeds
// this file. The last two cases keep every length right, so they get past the format checks and
// fail with the key-pair message instead.
INSTANTIATE_TEST_SUITE_P(KeyBackup, RestoreRefusedTest,
    ::testing::Values(RestoreCase { "WrongPassword", Same, QStringLiteral("Backup pass 2"),
                          QStringLiteral("Unable to verfiy password.") },
        RestoreCase { "VerifierLength33", [](const QByteArray& good) { return Le32(33) + good.mid(4); },
            kPassword, QStringLiteral("Unable to read backup file %1 due to invalid format.") },
        RestoreCase { "Truncated", [](const QByteArray& good) { return good.left(good.size() - 1); },
            kPassword, QStringLiteral("Unable to read backup file %1 due to invalid format.") },
        RestoreCase { "BlobLengthPastTheEnd",
            [](const QByteArray& good) { return good.left(28) + Le32(0x10000) + good.mid(32); }, kPassword,
            QStringLiteral("Unable to read backup file %1 due to invalid format.") },
        RestoreCase { "CipherTextAltered",
            [](const QByteArray& good) {
                QByteArray bad = good;
                // XOR with 0x55 alters one byte 20 bytes before the end, inside the ciphertext,
                // while every length field stays right.
                bad[bad.size() - 20] = static_cast<char>(bad[bad.size() - 20] ^ 0x55);
                return bad;
            },
            kPassword, QStringLiteral("Unable to restore key pair.") },
        RestoreCase { "NotAPrivateKeyBlob",
            [](const QByteArray& good) {
                QByteArray bad = good;
                // Offset 32 is the blob's first header byte, 07 in a good backup; 06 keeps the
                // layout valid but no longer matches the header a backup carries.
                bad[32] = 0x06;
                return bad;
            },
            kPassword, QStringLiteral("Unable to restore key pair.") }),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

TEST_F(KeyBackupTest, RestoreWhileAPairExistsIsRefusedWithoutOpeningTheFile)
{
    // The path names no file: had it been opened, the message would be a file error.
    CDecodeKeyPairWithRecovery pair(SourceStore());
    // Taken before the attempt, to show the refused restore leaves the existing pair untouched.
    const QByteArray before = AdminPublicKey(SourceStore());
    // The object was never opened explicitly, yet Restore still finds the container already in the
    // store.
    EXPECT_FALSE(pair.Restore(m_dir.filePath(QStringLiteral("missing.bin")), kPassword));
    EXPECT_EQ(pair.GetErrorText(), QStringLiteral("Key pair already exists."));
    EXPECT_EQ(AdminPublicKey(SourceStore()), before);
}

TEST_F(KeyBackupTest, HandMadeBackupFromTheDocumentedLayoutRestores)
{
    // Everything with openssl: the key pair, its private key blob, the verifier and the cipher.
    const QByteArray pem = vektest::RunTool(kOpenssl, { QStringLiteral("genrsa"), QStringLiteral("2048") });
    // Converts the PEM key into a blob of the format the backups carry.
    const QByteArray privateBlob = vektest::RunTool(
        kOpenssl, { QStringLiteral("rsa"), QStringLiteral("-outform"), QStringLiteral("MSBLOB") }, pem);
    // The hand-made blob must begin with the same clear header as a backup made by the code.
    ASSERT_EQ(vektest::Dump(privateBlob.left(8)), "07 02 00 00 00 a4 00 00");
    // Non-ASCII letters check that both sides encode the password as UTF-16, not as UTF-8 or
    // Latin-1; each of these letters is one code unit.
    const QString password = QStringLiteral("Ünïcode pässwörd");
    const QByteArray salt = QByteArray::fromHex("a1b2c3d4");
    const QByteArray verifier = Sha1Tool(Utf16(password) + salt) + salt;
    const QByteArray cipher = AesTool(true, BackupKeyByTool(password), privateBlob.mid(8));
    // The blob length counts the 8 clear header bytes plus the ciphertext, which openssl's padding
    // makes a multiple of 16 bytes.
    const QByteArray file
        = Le32(24) + verifier + Le32(static_cast<DWORD>(8 + cipher.size())) + privateBlob.left(8) + cipher;
    ASSERT_TRUE(vektest::WriteFile(BackupPath(), file));

    CDecodeKeyPairWithRecovery pair(Store());
    ASSERT_TRUE(pair.Restore(BackupPath(), password)) << pair.GetErrorText().toStdString();
    const QByteArray expected = vektest::RunTool(kOpenssl,
        { QStringLiteral("rsa"), QStringLiteral("-pubout"), QStringLiteral("-outform"),
            QStringLiteral("MSBLOB") },
        pem);
    // Dumps are compared so a mismatch shows readable hex.
    EXPECT_EQ(vektest::Dump(AdminPublicKey(Store())), vektest::Dump(expected));
}

// ---- Prepare Control File ----

QByteArray PasswordWord(const QString& password)
{
    // Only the first size bytes of the 32-byte buffer are returned, size being what DefineHash
    // reports.
    CCnvtToSecret secret;
    BYTE word[32];
    DWORD size = 0;
    EXPECT_TRUE(secret.DefineHash(password, word, &size, sizeof word));
    return QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(size));
}

// Read password stored in every control file made here; CheckReadPassword is tested against it.
const QString kReadPassword = QStringLiteral("read me now");

// A control file on disk whose study uses random keys (or not), with a read password.
QString MakeControlFile(const QString& folder, DWORD dwFlags)
{
    const QString path = QDir(folder).filePath(QStringLiteral("SURVEY.MUR"));
    CZicDoc doc;
    ZicSourceFile source { QDir(folder).filePath(QStringLiteral("SURVEY.VEK")),
        QDateTime::fromSecsSinceEpoch(0x12345678), 4096 };
    EXPECT_TRUE(doc.CreateNewDocument(path, source, 4, 0x0409, 0x8000));
    const QByteArray word = PasswordWord(kReadPassword);
    // Only the flags vary between files: with PWF_RANDOM_KEYS key exchange accepts the file, and
    // with 0 it refuses it.
    EXPECT_TRUE(doc.GetDict().m_Password.Initialize(reinterpret_cast<const BYTE*>(word.constData()),
        static_cast<WORD>(word.size()), nullptr, 0, dwFlags));
    doc.InitMgmtDict(0);
    doc.GetDict().AddVar()->m_strName = QStringLiteral("Q1");
    EXPECT_TRUE(doc.WriteDict());
    EXPECT_TRUE(doc.SaveDocument());
    // The document lets go of the file here; every test reopens it by path.
    doc.DeleteContents();
    return path;
}

class PrepareControlFileTest : public ::testing::Test
{
protected:
    // CBlock's encryption is set on the class, not on one document, so it is cleared after each
    // test to keep it out of later ones.
    void TearDown() override { CBlock::SetEncryption(nullptr); }
    QTemporaryDir m_dir;
};

TEST_F(PrepareControlFileTest, PreparingTwiceGivesTwoKeyRecords)
{
    const QString path = MakeControlFile(m_dir.path(), PWF_RANDOM_KEYS);
    for (const QString& user : { QStringLiteral("Site A"), QStringLiteral("Site B") }) {
        // A new CControlFileKeys per site: each adds one key record and goes out of scope before
        // the next one opens the file.
        CControlFileKeys keys(SourceStore());
        ASSERT_TRUE(keys.Open(path)) << keys.GetErrorText().toStdString();
        ASSERT_TRUE(keys.AddAdminKey(user)) << keys.GetErrorText().toStdString();
    }
    CControlFileKeys keys(SourceStore());
    ASSERT_TRUE(keys.Open(path));
    // Users come back in the order they were added.
    EXPECT_EQ(keys.Users(), (QStringList { QStringLiteral("Site A"), QStringLiteral("Site B") }));
    EXPECT_EQ(keys.KeyCountText(), QStringLiteral("File SURVEY.MUR contains 2 keys."));
    // Closed before CZicDoc opens the same file.
    keys.Close();

    CZicDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, true));
    ASSERT_EQ(doc.GetKeyCount(), 2u);
    for (UINT i = 0; i < 2; ++i) {
        // Every record gets the same name whatever site it was added for, and each carries the
        // source store's admin public key.
        EXPECT_EQ(doc.GetKey(i)->m_strName, QStringLiteral("Z-ADMIN-25"));
        EXPECT_EQ(doc.GetKey(i)->GetKey(), AdminPublicKey(SourceStore()));
    }
}

TEST_F(PrepareControlFileTest, OneKeyHasItsOwnText)
{
    const QString path = MakeControlFile(m_dir.path(), PWF_RANDOM_KEYS);
    CControlFileKeys keys(SourceStore());
    ASSERT_TRUE(keys.Open(path));
    EXPECT_EQ(keys.KeyCountText(), QStringLiteral("File SURVEY.MUR contains 0 keys."));
    ASSERT_TRUE(keys.AddAdminKey(QStringLiteral("Site A")));
    // One key gives the singular word; zero, like two, gives the plural.
    EXPECT_EQ(keys.KeyCountText(), QStringLiteral("File SURVEY.MUR contains 1 key."));
}

TEST_F(PrepareControlFileTest, RefusedFilesAreLeftAsTheyWere)
{
    const QString plain = MakeControlFile(m_dir.path(), 0);
    const QByteArray before = vektest::ReadFile(plain);
    CControlFileKeys keys(SourceStore());
    // Without PWF_RANDOM_KEYS the file is refused at Open, and its bytes stay as they were.
    EXPECT_FALSE(keys.Open(plain));
    EXPECT_EQ(keys.GetErrorText(),
        QStringLiteral("The Key exchange encryption option was not defined for this file."));
    EXPECT_EQ(vektest::ReadFile(plain), before);

    const QString junk = m_dir.filePath(QStringLiteral("JUNK.MUR"));
    // 100 bytes of 'x' are no control file at all and get a different message from the
    // missing-option case.
    ASSERT_TRUE(vektest::WriteFile(junk, QByteArray(100, 'x')));
    EXPECT_FALSE(keys.Open(junk));
    EXPECT_EQ(keys.GetErrorText(), QStringLiteral("Unable to open control file."));
}

TEST_F(PrepareControlFileTest, ReadPasswordIsCheckedAgainstTheFile)
{
    const QString path = MakeControlFile(m_dir.path(), PWF_RANDOM_KEYS);
    CControlFileKeys keys(SourceStore());
    ASSERT_TRUE(keys.Open(path));
    // By length: 7 characters but wrong gives the verification message, 6 and 128 fall outside 7
    // to 127 and give the length message, and 12 with one character too many gives verification
    // again. The 6-character row shows the length is checked before the password is compared.
    const struct
    {
        QString typed;
        UINT expected;
    } rows[] = {
        { QStringLiteral("read me"), IDS_PSW_VERIFY_FAILED },
        { QStringLiteral("read m"), IDS_PSW_LENGTH },
        { QString(128, u'r'), IDS_PSW_LENGTH },
        { QStringLiteral("read me now!"), IDS_PSW_VERIFY_FAILED },
        { kReadPassword, 0u },
    };
    for (const auto& row : rows)
        EXPECT_EQ(keys.CheckReadPassword(row.typed), row.expected) << row.typed.toStdString();
    EXPECT_EQ(KeyExchangeString(IDS_PSW_LENGTH),
        QStringLiteral("Passwords must be between 7 and 127 characters in length."));
    EXPECT_EQ(KeyExchangeString(IDS_PSW_VERIFY_FAILED),
        QStringLiteral("Unable to verify password.  Please re-enter."));
}

TEST_F(PrepareControlFileTest, EncryptedCopyForThePreparedKeyOpensInTheWarehouse)
{
    const QString path = MakeControlFile(m_dir.path(), PWF_RANDOM_KEYS);
    {
        // The block ends the CControlFileKeys object's life before CZicDoc opens the file.
        CControlFileKeys keys(SourceStore());
        ASSERT_TRUE(keys.Open(path));
        ASSERT_TRUE(keys.AddAdminKey(QStringLiteral("Site A")));
    }
    // What the interview program does: the recipients come from the control file.
    std::vector<std::unique_ptr<CPublicKey>> recipients;
    {
        CZicDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path, true));
        ASSERT_EQ(doc.GetKeyCount(), 1u);
        // The key record is copy-constructed into the vector, so it outlives doc at the end of the
        // block.
        recipients.push_back(std::make_unique<CPublicKey>(*doc.GetKey(0)));
    }
    const QString dataPath = m_dir.filePath(QStringLiteral("SITE.ARN"));
    // Interview data whose count, 2, is checked again after decryption.
    ASSERT_TRUE(vektest::WriteFile(dataPath, intdoctest::MakeFile(2, 3)));
    // recipients is moved into the writer and is empty afterwards.
    CDataToEncFile writer(dataPath, std::move(recipients));
    ASSERT_TRUE(EncryptAndRemove(writer)) << writer.GetErrorText().toStdString();

    // The scripted prompt collects messages instead of showing them; they are printed if opening
    // fails.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CEnkDoc enk;
    // The warehouse looks for the private half in the same store whose public key was added to the
    // control file.
    enk.SetKeyStoreFolder(SourceStore());
    ASSERT_TRUE(enk.OnOpenDocument(writer.GetOutputPath())) << prompt.Texts().join(u'|').toStdString();
    ASSERT_EQ(enk.GetIntCount(), 2u);
    for (UINT k = 0; k < 2; ++k)
        intdoctest::ExpectInterview(enk, k, k, 3);
}

} // namespace

// Tests of the key store: containers made on first use, one file per name, closed to others, damage replaced.
#include "platform/KeyStore.h"

#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::KeyStore;
using platform::crypto::RsaKey;

namespace {

int ModeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

class KeyStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir m_root { platform::PrivateTempDir() + QStringLiteral("/keystore-XXXXXX") };
    QString Folder() const { return m_root.filePath(QStringLiteral("keys")); }
};

TEST_F(KeyStoreTest, CreatesContainerOnFirstUseAndKeepsIt)
{
    KeyStore store(Folder());
    EXPECT_FALSE(store.Exists(QStringLiteral("GfgBevh#88")));
    RsaKey first;
    QString error;
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), first, &error)) << error.toStdString();
    EXPECT_TRUE(first.HasPrivate());
    EXPECT_EQ(first.Bits(), platform::crypto::kExchangeKeyBits);
    EXPECT_TRUE(store.Exists(QStringLiteral("GfgBevh#88")));

    RsaKey again;
    ASSERT_TRUE(KeyStore(Folder()).OpenExchangeKey(QStringLiteral("GfgBevh#88"), again, &error));
    EXPECT_EQ(again.Modulus(), first.Modulus());
}

TEST_F(KeyStoreTest, CreateTakesAGivenPairOnlyForANewContainerAndRemoveDeletesIt)
{
    KeyStore store(Folder());
    RsaKey given;
    ASSERT_TRUE(given.Generate(1024));
    QString error;
    ASSERT_TRUE(store.CreateExchangeKey(QStringLiteral("Z-ADMIN-25"), given, &error)) << error.toStdString();
    EXPECT_EQ(ModeOf(store.PathOf(QStringLiteral("Z-ADMIN-25"))), 0600);
    RsaKey read;
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("z-admin-25"), read));
    EXPECT_EQ(read.Modulus(), given.Modulus());

    RsaKey other;
    ASSERT_TRUE(other.Generate(1024));
    EXPECT_FALSE(store.CreateExchangeKey(QStringLiteral("Z-ADMIN-25"), other, &error));
    EXPECT_EQ(error, QStringLiteral("The key container exists already."));
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("Z-ADMIN-25"), read));
    EXPECT_EQ(read.Modulus(), given.Modulus()) << "an existing pair is never replaced";

    EXPECT_TRUE(store.Remove(QStringLiteral("Z-ADMIN-25")));
    EXPECT_FALSE(store.Exists(QStringLiteral("Z-ADMIN-25")));
    EXPECT_TRUE(store.Remove(QStringLiteral("Z-ADMIN-25"))) << "gone already";
    EXPECT_FALSE(store.CreateExchangeKey(QStringLiteral("Z-ADMIN-25"), RsaKey()));
}

TEST_F(KeyStoreTest, NamesCompareWithoutCase)
{
    KeyStore store(Folder());
    RsaKey doc, installer, other;
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), doc));
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GFGBevh#88"), installer));
    EXPECT_EQ(installer.Modulus(), doc.Modulus());
    EXPECT_EQ(store.PathOf(QStringLiteral("gfgbevh#88")), store.PathOf(QStringLiteral("GfgBevh#88")));

    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#89"), other));
    EXPECT_NE(other.Modulus(), doc.Modulus());
    EXPECT_EQ(QDir(Folder()).entryList({ QStringLiteral("*.key") }, QDir::Files).size(), 2);
}

TEST_F(KeyStoreTest, FolderAndFilesAreClosedToOthers)
{
    KeyStore store(Folder());
    RsaKey key;
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), key));
    EXPECT_EQ(ModeOf(Folder()), 0700);
    EXPECT_EQ(ModeOf(store.PathOf(QStringLiteral("GfgBevh#88"))), 0600);

    // A folder opened up by someone is closed again on the next use.
    ::chmod(QFile::encodeName(Folder()).constData(), 0755);
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), key));
    EXPECT_EQ(ModeOf(Folder()), 0700);
}

TEST_F(KeyStoreTest, NameNeverBecomesAPath)
{
    KeyStore store(Folder());
    const QString crafted = QStringLiteral("../../escape/..\\x");
    const QFileInfo info(store.PathOf(crafted));
    EXPECT_EQ(info.absolutePath(), QFileInfo(Folder()).absoluteFilePath());
    EXPECT_TRUE(info.fileName().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.key$"))))
        << info.fileName().toStdString();
    RsaKey key;
    ASSERT_TRUE(store.OpenExchangeKey(crafted, key));
    EXPECT_TRUE(info.exists());
    EXPECT_FALSE(QFileInfo::exists(m_root.filePath(QStringLiteral("escape"))));
}

TEST_F(KeyStoreTest, EmptyNameIsRefused)
{
    RsaKey key;
    QString error;
    EXPECT_FALSE(KeyStore(Folder()).OpenExchangeKey(QString(), key, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(KeyStoreTest, FileLayout)
{
    KeyStore store(Folder());
    RsaKey key;
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), key));
    QFile f(store.PathOf(QStringLiteral("GfgBevh#88")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // magic, blob length 20 + 9 * 384 / 2 = 1748, then a 3072-bit PRIVATEKEYBLOB, then the check sum.
    ASSERT_EQ(bytes.size(), 12 + 1748 + 20);
    EXPECT_EQ(vektest::Dump(bytes.left(32)),
        vektest::Dump(QByteArray("VEKKEYC1")
            + vektest::Hex("D4 06 00 00  07 02 00 00 00 A4 00 00"
                           "52 53 41 32 00 0C 00 00 01 00 01 00")));

    // The blob inside is one the openssl tool reads, and it is this key.
    QTemporaryDir dir(platform::PrivateTempDir() + QStringLiteral("/blob-XXXXXX"));
    QFile blob(dir.filePath(QStringLiteral("priv.blob")));
    ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
    blob.write(bytes.mid(12, 1748));
    blob.close();
    const QByteArray out = vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("rsa"), QStringLiteral("-inform"), QStringLiteral("MSBLOB"), QStringLiteral("-in"),
            blob.fileName(), QStringLiteral("-noout"), QStringLiteral("-modulus") });
    EXPECT_EQ(out.trimmed(), "Modulus=" + key.Modulus().toHex().toUpper());
}

struct DamageCase
{
    const char* name;
    int offset; // byte to flip (-1: none)
    int keepSize; // bytes kept (-1: all)
};

class KeyStoreDamageTest : public KeyStoreTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(KeyStoreDamageTest, DamagedContainerGetsNewKeyAndIsKeptAside)
{
    const DamageCase& c = GetParam();
    KeyStore store(Folder());
    RsaKey old;
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), old));
    const QString path = store.PathOf(QStringLiteral("GfgBevh#88"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    if (c.offset >= 0)
        bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ 0x01);
    if (c.keepSize >= 0)
        bytes.truncate(c.keepSize);
    ASSERT_TRUE(platform::AtomicReplace(path, bytes));

    RsaKey fresh;
    QString error;
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), fresh, &error)) << error.toStdString();
    EXPECT_NE(fresh.Modulus(), old.Modulus());
    QFile aside(path + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), bytes);
}

INSTANTIATE_TEST_SUITE_P(All, KeyStoreDamageTest,
    ::testing::Values(DamageCase { "empty", -1, 0 }, DamageCase { "magic", 0, -1 },
        DamageCase { "length", 8, -1 }, DamageCase { "truncated", -1, 600 },
        DamageCase { "modulus_bit", 40, -1 }, DamageCase { "check_sum", 12 + 1172, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyStoreTest, DefaultFolderIsSharedByAllPrograms)
{
    EXPECT_TRUE(KeyStore::DefaultFolder().endsWith(QStringLiteral("/vekora/keys")));
    EXPECT_EQ(KeyStore().Folder(), KeyStore::DefaultFolder());
}

} // namespace

// Tests of the key store: containers made on first use, one file per name, closed to others, damage refused.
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

// Returns only the permission bits of the path, or -1 when stat fails; a file whose st_mode is
// 0100600 gives 0600, so tests compare against plain octal modes without the file-type bits.
int ModeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// Each test gets a fresh temporary root that QTemporaryDir deletes when the fixture is destroyed;
// Folder() names a "keys" directory beneath it that the fixture never creates, so any folder the
// tests find was made by the store itself.
class KeyStoreTest : public ::testing::Test
{
protected:
    // QTemporaryDir replaces the XXXXXX suffix with a unique part, so tests running side by side
    // never share a store.
    QTemporaryDir m_root { platform::PrivateTempDir() + QStringLiteral("/keystore-XXXXXX") };
    QString Folder() const { return m_root.filePath(QStringLiteral("keys")); }
};

TEST_F(KeyStoreTest, CreatesContainerOnFirstUseAndKeepsIt)
{
    KeyStore store(Folder());
    EXPECT_FALSE(store.Exists(QStringLiteral("GfgBevh#88")));
    RsaKey first;
    QString error;
    // Asked not to create, a missing container stays missing and nothing is made.
    EXPECT_EQ(store.Open(QStringLiteral("GfgBevh#88"), first, KeyStore::IfMissing::Fail, &error),
        KeyStore::OpenResult::Missing);
    // A Missing result leaves the out key invalid rather than half filled.
    EXPECT_FALSE(first.IsValid());
    // A refused Open does not even create the folder, so IfMissing::Fail has no effect on disk.
    EXPECT_FALSE(QFileInfo::exists(Folder()));
    // The exchange-key call creates both folder and container when absent and hands back a full
    // private pair of the standard exchange size.
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), first, &error)) << error.toStdString();
    EXPECT_TRUE(first.HasPrivate());
    EXPECT_EQ(first.Bits(), platform::crypto::kExchangeKeyBits);
    EXPECT_TRUE(store.Exists(QStringLiteral("GfgBevh#88")));

    RsaKey again;
    // A second store object on the same folder reads the same modulus, so the pair is kept on disk
    // and not only in the first object.
    ASSERT_TRUE(KeyStore(Folder()).OpenExchangeKey(QStringLiteral("GfgBevh#88"), again, &error));
    EXPECT_EQ(again.Modulus(), first.Modulus());
    RsaKey existing;
    // Once the container exists, IfMissing::Fail opens it normally.
    EXPECT_EQ(store.Open(QStringLiteral("GfgBevh#88"), existing, KeyStore::IfMissing::Fail),
        KeyStore::OpenResult::Opened);
    EXPECT_EQ(existing.Modulus(), first.Modulus());
}

TEST_F(KeyStoreTest, CreateTakesAGivenPairOnlyForANewContainerAndRemoveDeletesIt)
{
    KeyStore store(Folder());
    RsaKey given;
    // A 1024-bit pair, not kExchangeKeyBits, is stored and read back as given, so a
    // caller-supplied pair keeps its own size.
    ASSERT_TRUE(given.Generate(1024));
    QString error;
    ASSERT_TRUE(store.CreateExchangeKey(QStringLiteral("Z-ADMIN-25"), given, &error)) << error.toStdString();
    // A newly created container file is readable and writable by its owner only.
    EXPECT_EQ(ModeOf(store.PathOf(QStringLiteral("Z-ADMIN-25"))), 0600);
    RsaKey read;
    // The lower-case spelling finds the container created under upper case.
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("z-admin-25"), read));
    EXPECT_EQ(read.Modulus(), given.Modulus());

    RsaKey other;
    ASSERT_TRUE(other.Generate(1024));
    // Creating over an existing name fails with this exact message, and the stored pair stays the
    // one given first.
    EXPECT_FALSE(store.CreateExchangeKey(QStringLiteral("Z-ADMIN-25"), other, &error));
    EXPECT_EQ(error, QStringLiteral("The key container exists already."));
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("Z-ADMIN-25"), read));
    EXPECT_EQ(read.Modulus(), given.Modulus()) << "an existing pair is never replaced";

    // Remove reports success both when it deletes and when the container is already absent, so it
    // can be repeated.
    EXPECT_TRUE(store.Remove(QStringLiteral("Z-ADMIN-25")));
    EXPECT_FALSE(store.Exists(QStringLiteral("Z-ADMIN-25")));
    EXPECT_TRUE(store.Remove(QStringLiteral("Z-ADMIN-25"))) << "gone already";
    // After removal, creating from a default-constructed RsaKey is still refused.
    EXPECT_FALSE(store.CreateExchangeKey(QStringLiteral("Z-ADMIN-25"), RsaKey()));
}

TEST_F(KeyStoreTest, NamesCompareWithoutCase)
{
    KeyStore store(Folder());
    RsaKey doc, installer, other;
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), doc));
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GFGBevh#88"), installer));
    EXPECT_EQ(installer.Modulus(), doc.Modulus());
    // Both spellings map to one file path, which is why the two opens above return one modulus.
    EXPECT_EQ(store.PathOf(QStringLiteral("gfgbevh#88")), store.PathOf(QStringLiteral("GfgBevh#88")));

    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#89"), other));
    EXPECT_NE(other.Modulus(), doc.Modulus());
    // Exactly two .key files exist: one shared by the two spellings of the first name and one for
    // the name that differs in its last character.
    EXPECT_EQ(QDir(Folder()).entryList({ QStringLiteral("*.key") }, QDir::Files).size(), 2);
}

TEST_F(KeyStoreTest, FolderAndFilesAreClosedToOthers)
{
    KeyStore store(Folder());
    RsaKey key;
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), key));
    // The store creates its folder as 0700 and each container as 0600.
    EXPECT_EQ(ModeOf(Folder()), 0700);
    EXPECT_EQ(ModeOf(store.PathOf(QStringLiteral("GfgBevh#88"))), 0600);

    // A folder opened up by someone is closed again on the next use.
    ::chmod(QFile::encodeName(Folder()).constData(), 0755);
    // The next open sets the folder back to 0700 even though the container already exists.
    ASSERT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), key));
    EXPECT_EQ(ModeOf(Folder()), 0700);
}

TEST_F(KeyStoreTest, NameNeverBecomesAPath)
{
    KeyStore store(Folder());
    // The name mixes "..", forward slashes and a backslash, the pieces that would climb out of the
    // folder if the name were used as a path.
    const QString crafted = QStringLiteral("../../escape/..\\x");
    const QFileInfo info(store.PathOf(crafted));
    // The container's parent is exactly the store folder, and its file name is 64 lowercase hex
    // digits plus ".key", whatever the name held.
    EXPECT_EQ(info.absolutePath(), QFileInfo(Folder()).absoluteFilePath());
    EXPECT_TRUE(info.fileName().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.key$"))))
        << info.fileName().toStdString();
    RsaKey key;
    ASSERT_TRUE(store.OpenExchangeKey(crafted, key));
    EXPECT_TRUE(info.exists());
    // Nothing appeared beside the store folder, so no part of the name was followed as a
    // directory.
    EXPECT_FALSE(QFileInfo::exists(m_root.filePath(QStringLiteral("escape"))));
}

TEST_F(KeyStoreTest, EmptyNameIsRefused)
{
    RsaKey key;
    QString error;
    // An empty name fails with a message instead of mapping to some file.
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
    // Only the first 32 bytes are compared, the eight-byte magic and the 24 bytes after it, both
    // sides rendered by Dump.
    EXPECT_EQ(vektest::Dump(bytes.left(32)),
        vektest::Dump(QByteArray("VEKKEYC1")
            + vektest::Hex("D4 06 00 00  07 02 00 00 00 A4 00 00"
                           "52 53 41 32 00 0C 00 00 01 00 01 00")));

    // The blob inside is one the openssl tool reads, and it is this key.
    QTemporaryDir dir(platform::PrivateTempDir() + QStringLiteral("/blob-XXXXXX"));
    QFile blob(dir.filePath(QStringLiteral("priv.blob")));
    ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
    // Bytes 12 through 1759 are the blob alone, without the 12-byte header or the trailing 20
    // check bytes.
    blob.write(bytes.mid(12, 1748));
    blob.close();
    const QByteArray out = vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("rsa"), QStringLiteral("-inform"), QStringLiteral("MSBLOB"), QStringLiteral("-in"),
            blob.fileName(), QStringLiteral("-noout"), QStringLiteral("-modulus") });
    // openssl prints the modulus as uppercase hex after "Modulus=", so the key's modulus bytes are
    // hex-encoded and upper-cased to match.
    EXPECT_EQ(out.trimmed(), "Modulus=" + key.Modulus().toHex().toUpper());
}

// One good container file for the binary: making a 3072-bit pair takes a while.
const QByteArray& GoodContainer()
{
    // The lambda runs once for the whole test binary; its temporary directory is deleted on return
    // while the copied bytes stay in the static, and an EXPECT failure inside it is charged to
    // whichever test first calls GoodContainer.
    static const QByteArray bytes = [] {
        QTemporaryDir dir(platform::PrivateTempDir() + QStringLiteral("/good-XXXXXX"));
        KeyStore store(dir.filePath(QStringLiteral("keys")));
        RsaKey key;
        EXPECT_TRUE(store.OpenExchangeKey(QStringLiteral("GfgBevh#88"), key));
        return vektest::ReadFile(store.PathOf(QStringLiteral("GfgBevh#88")));
    }();
    return bytes;
}

QByteArray Flip(QByteArray bytes, int at)
{
    // XOR with 1 flips the lowest bit of one byte in the copy taken by value; at must lie inside
    // the array.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

// A container file spoilt the ways a disk, a crash or a hand spoils one.
struct DamageCase
{
    const char* name;
    // Captureless lambdas convert to this plain function pointer, which keeps the table a constant
    // aggregate.
    QByteArray (*damage)(const QByteArray& good);
};

// Nine ways of damage, each crossed with both IfMissing values below, give eighteen test
// instances; offset 0 lies in the magic, 8 in the header field after it, and 40 inside the blob,
// which starts at 12.
const DamageCase kDamage[] = {
    { "empty", [](const QByteArray&) { return QByteArray(); } },
    { "truncated", [](const QByteArray& good) { return good.left(600); } },
    { "garbage", [](const QByteArray& good) { return QByteArray(good.size(), '\x5A'); } },
    { "longer", [](const QByteArray& good) { return good + QByteArray(16, '\0'); } },
    { "far_too_long", [](const QByteArray& good) { return good + QByteArray(64 * 1024, '\0'); } },
    { "magic", [](const QByteArray& good) { return Flip(good, 0); } },
    { "length", [](const QByteArray& good) { return Flip(good, 8); } },
    { "modulus_bit", [](const QByteArray& good) { return Flip(good, 40); } },
    { "check_sum", [](const QByteArray& good) { return Flip(good, 12 + 1172); } },
};

class KeyStoreDamageTest : public KeyStoreTest,
                           public ::testing::WithParamInterface<std::tuple<DamageCase, KeyStore::IfMissing>>
{
protected:
    // Every file in the store, the lock and any temporary file included.
    QStringList Listing() const
    {
        // QDir::Hidden is needed so dot-named files such as ".lock" are listed.
        QStringList names = QDir(Folder()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
};

TEST_P(KeyStoreDamageTest, DamagedContainerIsRefusedAndLeftAsItIs)
{
    const auto& [c, ifMissing] = GetParam();
    KeyStore store(Folder());
    const QString name = QStringLiteral("GfgBevh#88");
    // The damaged file is put exactly where the store looks for this name.
    const QString path = store.PathOf(name);
    const QByteArray bytes = c.damage(GoodContainer());
    ASSERT_TRUE(QDir().mkpath(Folder()));
    // AtomicReplace writes the damaged bytes with private access, the same 0600 mode the store
    // gives its own containers.
    ASSERT_TRUE(platform::AtomicReplace(path, bytes, nullptr, platform::Access::Private));
    // What an earlier damage left beside it stays as well.
    const QString earlier = path + QStringLiteral(".damaged");
    ASSERT_TRUE(vektest::WriteFile(earlier, "set aside before"));
    // The expected listing is the current files plus ".lock", the one file the store may add; any
    // other new, renamed or missing file makes the comparison below fail.
    QStringList before = Listing() << QStringLiteral(".lock");
    before.sort();

    // Asked twice: refused both times, and nothing is written, moved or deleted.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        RsaKey key;
        QString error;
        // Damaged is returned whatever IfMissing says, so the Create path never puts a new pair in
        // place of an unreadable container.
        EXPECT_EQ(store.Open(name, key, ifMissing, &error), KeyStore::OpenResult::Damaged) << attempt;
        EXPECT_FALSE(key.IsValid());
        EXPECT_EQ(
            error, QStringLiteral("The key container %1 is damaged. It has been left as it is.").arg(path));
        EXPECT_EQ(vektest::ReadFile(path), bytes) << attempt;
        EXPECT_EQ(vektest::ReadFile(earlier), "set aside before");
        EXPECT_EQ(Listing(), before) << Listing().join(u' ').toStdString();
    }
    RsaKey key;
    // The exchange-key call, which creates missing containers, refuses too and leaves the bytes
    // unchanged.
    EXPECT_FALSE(store.OpenExchangeKey(name, key));
    EXPECT_EQ(vektest::ReadFile(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(All, KeyStoreDamageTest,
    ::testing::Combine(::testing::ValuesIn(kDamage),
        ::testing::Values(KeyStore::IfMissing::Create, KeyStore::IfMissing::Fail)),
    [](const auto& info) {
        // Names such as "truncated_create" or "magic_no_create" show the damage case and the
        // IfMissing value in test output.
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == KeyStore::IfMissing::Create ? "_create" : "_no_create");
    });

TEST_F(KeyStoreTest, DefaultFolderIsSharedByAllPrograms)
{
    // The default folder ends in "/vekora/keys" wherever its base lies, and a default-constructed
    // store uses it.
    EXPECT_TRUE(KeyStore::DefaultFolder().endsWith(QStringLiteral("/vekora/keys")));
    EXPECT_EQ(KeyStore().Folder(), KeyStore::DefaultFolder());
}

} // namespace

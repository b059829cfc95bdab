// Tests of the key pair of a named container, the local recipient and the AES check.
#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/PublicKey.h"
#include "platform/Crypto.h"
#include "platform/KeyStore.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QDir>

#include <QTemporaryDir>
#include <algorithm>

#include <gtest/gtest.h>

namespace crypto = platform::crypto;

namespace {

// Each test gets its own temporary directory; Store() names a "keys" subdirectory in it that no
// test creates up front, so a key pair can start with a store path that does not exist yet.
class DecodeKeyPairTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    QString Store() const { return m_dir.filePath(QStringLiteral("keys")); }
};

TEST_F(DecodeKeyPairTest, MissingContainerIsNotCreatedWhenAskedNotTo)
{
    CDecodeKeyPair pair(Store());
    // The second argument is the no-create flag (bNoCreate below); with it set, a missing
    // container makes OpenContainer fail instead of creating one.
    EXPECT_FALSE(pair.OpenContainer(QStringLiteral("Warehouse 7"), true));
    EXPECT_EQ(pair.GetErrorText(), QStringLiteral("Required key container does not exist."));
    // A separate KeyStore on the same path confirms that the failed open left no container file
    // behind.
    EXPECT_FALSE(platform::KeyStore(Store()).Exists(QStringLiteral("Warehouse 7")));
    // Without an open container a session key cannot be had either.
    crypto::SecretBytes key;
    // The 20 bytes are arbitrary; the unchanged error text shows that the failure comes from the
    // missing container, not from the bytes.
    EXPECT_FALSE(pair.GetSessionKey(QByteArray(20, '\x01'), key));
    EXPECT_EQ(pair.GetErrorText(), QStringLiteral("Required key container does not exist."));
}

// A damaged container is never replaced, whether the caller may create one or not:
// every copy sealed for its key would be lost with it.
struct DamagedCase
{
    const char* name;
    // Takes the bytes of a valid container file and returns the bytes to write in its place.
    QByteArray (*damage)(const QByteArray& good);
};

// One valid file is damaged three ways: cut to its first 100 bytes, every byte replaced by 0xA5 at
// the same length, and one byte appended.
const DamagedCase kDamaged[] = {
    { "Truncated", [](const QByteArray& good) { return good.left(100); } },
    { "Garbage", [](const QByteArray& good) { return QByteArray(good.size(), '\xA5'); } },
    { "WrongSize", [](const QByteArray& good) { return good + "x"; } },
};

// Each parameter pairs a damage with the no-create flag, so every damage is tried both with and
// without leave to create.
class DamagedContainerTest : public DecodeKeyPairTest,
                             public ::testing::WithParamInterface<std::tuple<DamagedCase, bool>>
{
};

TEST_P(DamagedContainerTest, IsRefusedWith19075NamingTheFileAndLeftAsItIs)
{
    // Built once per process, in a directory of its own that is deleted when the lambda returns;
    // only the container's bytes are kept, and all six cases share them.
    static const QByteArray good = [] {
        QTemporaryDir dir;
        const QString store = dir.filePath(QStringLiteral("keys"));
        CDecodeKeyPair pair(store);
        EXPECT_TRUE(pair.OpenContainer(QStringLiteral("Warehouse 7"), false));
        return vektest::ReadFile(platform::KeyStore(store).PathOf(QStringLiteral("Warehouse 7")));
    }();
    ASSERT_FALSE(good.isEmpty());
    const auto& [c, bNoCreate] = GetParam();
    const QString path = platform::KeyStore(Store()).PathOf(QStringLiteral("Warehouse 7"));
    const QByteArray bytes = c.damage(good);
    // The directory is made here because the fixture's store does not exist until something is
    // written into it.
    ASSERT_TRUE(QDir().mkpath(Store()));
    ASSERT_TRUE(vektest::WriteFile(path, bytes));
    // A snapshot of the store, so that any extra file, such as a replacement container, would show
    // up as a difference.
    const QStringList before = QDir(Store()).entryList(QDir::Files);

    CDecodeKeyPair pair(Store());
    EXPECT_FALSE(pair.OpenContainer(QStringLiteral("Warehouse 7"), bNoCreate));
    EXPECT_FALSE(pair.IsOpen());
    EXPECT_FALSE(pair.IsMissing());
    EXPECT_EQ(pair.GetErrorText(),
        QStringLiteral("Key container creation error (error code 0x8009001a).\n"
                       "The key container %1 is damaged. It has been left as it is.")
            .arg(path));
    EXPECT_TRUE(pair.ExportPublicKey().isEmpty()) << "no new key to hand out";
    // Both the damaged bytes and the directory listing must be exactly as they were written.
    EXPECT_EQ(vektest::ReadFile(path), bytes);
    EXPECT_EQ(QDir(Store()).entryList(QDir::Files), before);
}

INSTANTIATE_TEST_SUITE_P(KeyPair, DamagedContainerTest,
    ::testing::Combine(::testing::ValuesIn(kDamaged), ::testing::Bool()), [](const auto& info) {
        // Names come out as "TruncatedCreate", "TruncatedNoCreate" and so on, six in all.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "NoCreate" : "Create");
    });

TEST_F(DecodeKeyPairTest, PublicKeyBlobReadsInOpenSsl)
{
    CDecodeKeyPair pair(Store());
    ASSERT_TRUE(pair.OpenContainer(QStringLiteral("Warehouse 7"), false))
        << pair.GetErrorText().toStdString();
    const QByteArray blob = pair.ExportPublicKey();
    ASSERT_FALSE(blob.isEmpty());
    // Dump prints each byte as two hex digits and a space, so its first 23 characters cover
    // exactly the first 8 bytes (8 × 3 − 1).
    EXPECT_EQ(vektest::Dump(blob.left(12)).substr(0, 23), "06 02 00 00 00 a4 00 00");
    const QString path = m_dir.filePath(QStringLiteral("pub.blob"));
    ASSERT_TRUE(vektest::WriteFile(path, blob));
    const QByteArray text = vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("rsa"), QStringLiteral("-pubin"), QStringLiteral("-inform"),
            QStringLiteral("MSBLOB"), QStringLiteral("-in"), path, QStringLiteral("-noout"),
            QStringLiteral("-modulus") });
    // The blob holds the modulus little-endian; openssl prints it big-endian in hex.
    QByteArray modulus = blob.mid(20);
    std::reverse(modulus.begin(), modulus.end());
    EXPECT_EQ(text.trimmed(), "Modulus=" + modulus.toHex().toUpper());
    // Opening the container again gives the same key.
    CDecodeKeyPair again(Store());
    // The name differs in case and the no-create flag is set, so the test expects the lookup to
    // find "Warehouse 7" whatever the case and to reuse the container created above.
    ASSERT_TRUE(again.OpenContainer(QStringLiteral("warehouse 7"), true));
    EXPECT_EQ(again.ExportPublicKey(), blob);
}

TEST_F(DecodeKeyPairTest, SessionKeyOpensOnlyWithItsContainer)
{
    CDecodeKeyPair mine(Store());
    CDecodeKeyPair other(Store());
    ASSERT_TRUE(mine.OpenContainer(QStringLiteral("Mine"), false));
    ASSERT_TRUE(other.OpenContainer(QStringLiteral("Other"), false));
    crypto::RsaKey pub;
    // The key is sealed for mine's public key only, so other holds a pair that cannot open it.
    ASSERT_TRUE(pub.FromPublicBlob(mine.ExportPublicKey()));
    const QByteArray raw = vektest::Hex("2b7e151628aed2a6abf7158809cf4f3c");
    QByteArray sealed;
    ASSERT_TRUE(crypto::MakeSimpleBlob(
        crypto::CALG_AES_128, reinterpret_cast<const BYTE*>(raw.constData()), 16, pub, sealed));

    crypto::SecretBytes key;
    ASSERT_TRUE(mine.GetSessionKey(sealed, key)) << mine.GetErrorText().toStdString();
    // Only the first 16 bytes are compared, the length of the AES-128 key sealed above.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key.data()), 16), raw);

    EXPECT_FALSE(other.GetSessionKey(sealed, key));
    // A failed open leaves the output empty rather than holding partial bytes.
    EXPECT_TRUE(key.empty());
    EXPECT_EQ(other.GetErrorText(), QStringLiteral("Unable to decrypt session key (error code 0x80090005)."));

    // A sealed key of another algorithm is no session key of an encrypted copy.
    QByteArray rc4;
    ASSERT_TRUE(crypto::MakeSimpleBlob(
        crypto::CALG_RC4, reinterpret_cast<const BYTE*>(raw.constData()), 16, pub, rc4));
    // The RC4 blob is sealed for mine's own key, so this failure comes from the algorithm alone,
    // and it carries an error code of its own.
    EXPECT_FALSE(mine.GetSessionKey(rc4, key));
    EXPECT_EQ(mine.GetErrorText(), QStringLiteral("Unable to decrypt session key (error code 0x80090008)."));
}

TEST_F(DecodeKeyPairTest, LocalRecipientIsTheLocalContainer)
{
    const auto local = GetLocalPublicKey(Store());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->m_strName, QStringLiteral("Z-LOCAL-25"));
    EXPECT_EQ(local->m_strUser, QStringLiteral("Interviewer"));
    CDecodeKeyPair pair(Store());
    // Opening with the no-create flag succeeds, so GetLocalPublicKey has already created the local
    // container in this store.
    ASSERT_TRUE(pair.OpenContainer(QStringLiteral("Z-LOCAL-25"), true));
    EXPECT_EQ(local->GetKey(), pair.ExportPublicKey());
}

TEST(IsAESAvailableTest, AvailableWithoutMessage)
{
    // ScopedPrompt installs the scripted prompt for this scope; an empty log afterwards means
    // IsAESAvailable showed no message.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    EXPECT_TRUE(IsAESAvailable());
    EXPECT_TRUE(prompt.Log().isEmpty());
}

} // namespace

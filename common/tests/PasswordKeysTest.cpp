// Tests of password keys in the profile: sealed blobs per control file and version, escaped group names,
// removal.
#include "common/PasswordKeys.h"
#include "common/EncryptProcess.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Profile;

namespace {

// Two 16-byte versions that differ only in their first byte, so keys installed under one can be
// told apart from keys under the other.
const QByteArray kVersionA = vektest::Hex("01 00 00 00 02 00 00 00 09 04 00 00 03 00 00 80");
const QByteArray kVersionB = vektest::Hex("05 00 00 00 02 00 00 00 09 04 00 00 03 00 00 80");

// Each test runs against a profile rooted in a fresh temporary folder, and the root is cleared
// afterwards, so every test starts with an empty Passwords section.
class PasswordKeysTest : public ::testing::Test
{
protected:
    // The fixture's members are built before SetUp runs, so m_dir already exists when it becomes
    // the root.
    void SetUp() override { Profile::SetRoot(m_dir.path()); }
    void TearDown() override { Profile::SetRoot(QString()); }

    // Gives the profile file's raw bytes, or an empty array when it cannot be opened, so tests can
    // take whole-file snapshots and search for leaked text.
    static QByteArray ProfileText()
    {
        QFile f(Profile::FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // QTemporaryDir replaces XXXXXX with a unique suffix and removes the folder when the fixture
    // is destroyed.
    QTemporaryDir m_dir { platform::PrivateTempDir() + QStringLiteral("/profile-XXXXXX") };
};

// Deciphers `cipher` with the key a blob holds, opened through the data document's container.
QByteArray DecryptWithBlob(const QByteArray& blob, QByteArray cipher)
{
    // A failed acquire is only recorded, so the import below still runs and reports its own error
    // text.
    CKeyContainer document;
    EXPECT_TRUE(AcquireDocumentContainer(document));
    CEncryptProcess process;
    // On a failed import the test is marked failed and an empty array comes back, which then
    // cannot equal the plaintext.
    if (!process.ImportKey(
            document, reinterpret_cast<const BYTE*>(blob.constData()), static_cast<DWORD>(blob.size()))) {
        ADD_FAILURE() << process.ErrorString().toStdString();
        return {};
    }
    // Decryption works in place on the copied cipher buffer, which is returned as the result.
    DWORD len = static_cast<DWORD>(cipher.size());
    EXPECT_TRUE(process.Decrypt(reinterpret_cast<BYTE*>(cipher.data()), len, true));
    return cipher;
}

// Encrypts plain in place with a key derived directly from the password bytes, so an installed
// blob passes the check below only if it holds that same key.
QByteArray EncryptWithPassword(const QByteArray& passwordBytes, QByteArray plain)
{
    CEncryptProcess process;
    EXPECT_TRUE(process.DeriveKey(
        reinterpret_cast<const BYTE*>(passwordBytes.constData()), static_cast<DWORD>(passwordBytes.size())));
    DWORD len = static_cast<DWORD>(plain.size());
    EXPECT_TRUE(process.Encrypt(reinterpret_cast<BYTE*>(plain.data()), len, len, true));
    return plain;
}

// Three spellings of one control file all land in the single group SURVEY, with subkeys numbered
// 0, 1 and 2 in install order.
TEST_F(PasswordKeysTest, InstallsNumberedSubkeysWithVersionAndSealedBlob)
{
    QString error;
    ASSERT_TRUE(PasswordKeys::Install(
        QStringLiteral("/studies/SURVEY.MUR"), kVersionA, QStringLiteral("first pw"), &error))
        << error.toStdString();
    ASSERT_TRUE(
        PasswordKeys::Install(QStringLiteral("SURVEY.MUR"), kVersionA, QStringLiteral("second pw"), &error));
    ASSERT_TRUE(
        PasswordKeys::Install(QStringLiteral("SURVEY"), kVersionB, QStringLiteral("third pw"), &error));

    EXPECT_EQ(Profile::ChildSections(QStringLiteral("Passwords")), QStringList { QStringLiteral("SURVEY") });
    EXPECT_EQ(Profile::ChildSections(QStringLiteral("Passwords/SURVEY")),
        (QStringList { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2") }));
    // Each subkey holds exactly two values, Blob and Version.
    EXPECT_EQ(Profile::Keys(QStringLiteral("Passwords/SURVEY/0")),
        (QStringList { QStringLiteral("Blob"), QStringLiteral("Version") }));
    EXPECT_EQ(Profile::GetBinary(QStringLiteral("Passwords/SURVEY/1"), QStringLiteral("Version")), kVersionA);
    EXPECT_EQ(Profile::GetBinary(QStringLiteral("Passwords/SURVEY/2"), QStringLiteral("Version")), kVersionB);
    const auto blob = Profile::GetBinary(QStringLiteral("Passwords/SURVEY/0"), QStringLiteral("Blob"));
    ASSERT_TRUE(blob.has_value());
    // Both sides go through vektest::Dump, and the first 12 bytes of the stored blob must equal
    // these fixed bytes exactly.
    EXPECT_EQ(
        vektest::Dump(blob->left(12)), vektest::Dump(vektest::Hex("01 02 00 00 01 68 00 00 00 A4 00 00")));

    // The first key installed for a version comes first; each opens data made with its password.
    const QList<QByteArray> found = PasswordKeys::Find(QStringLiteral("SURVEY.MUR"), kVersionA);
    // Only subkeys 0 and 1 carry kVersionA, so two blobs come back, and subkey 2 under kVersionB
    // is left out.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0], *blob);
    const QByteArray plain("interview values");
    // The same plaintext, encrypted with each password, must decrypt through the matching blob,
    // which ties found[0] to the first password and found[1] to the second.
    EXPECT_EQ(DecryptWithBlob(found[0], EncryptWithPassword("first pw", plain)), plain);
    EXPECT_EQ(DecryptWithBlob(found[1], EncryptWithPassword("second pw", plain)), plain);
    EXPECT_EQ(PasswordKeys::Find(QStringLiteral("SURVEY.MUR"), kVersionB).size(), 1);
    // A different control-file name finds nothing, even when the version matches.
    EXPECT_TRUE(PasswordKeys::Find(QStringLiteral("OTHER.MUR"), kVersionA).isEmpty());
}

// The MD5 of the password must not appear inside any stored value, nor as hex anywhere in the
// profile text, and the password itself must not appear either.
TEST_F(PasswordKeysTest, RawKeyIsNeverStored)
{
    ASSERT_TRUE(PasswordKeys::Install(QStringLiteral("SURVEY.MUR"), kVersionA, QStringLiteral("first pw")));
    // The raw key is the MD5 of the password bytes.
    const QByteArray raw = platform::crypto::Md5("first pw");
    for (const QString& key : Profile::Keys(QStringLiteral("Passwords/SURVEY/0"))) {
        const auto value = Profile::GetBinary(QStringLiteral("Passwords/SURVEY/0"), key);
        ASSERT_TRUE(value.has_value());
        EXPECT_FALSE(value->contains(raw)) << key.toStdString();
    }
    const QByteArray text = ProfileText();
    ASSERT_FALSE(text.isEmpty());
    // Lower-casing the whole text means an upper-case hex spelling of the key is caught as well.
    EXPECT_FALSE(text.toLower().contains(raw.toHex()));
    EXPECT_FALSE(text.contains("first pw"));
}

// name labels the generated test, and keyName is what KeyName must return for controlFile.
struct KeyNameCase
{
    const char* name;
    QString controlFile;
    QString keyName;
};

class PasswordKeysKeyNameTest : public PasswordKeysTest, public ::testing::WithParamInterface<KeyNameCase>
{
};

// However a program names its control file, a key installed by Add Passwords (which
// passes the chosen file's whole path) is the one it finds.
TEST_P(PasswordKeysKeyNameTest, EveryFormOfTheControlFileMeetsUnderOneName)
{
    const KeyNameCase& c = GetParam();
    EXPECT_EQ(PasswordKeys::KeyName(c.controlFile), c.keyName);
    ASSERT_TRUE(
        PasswordKeys::Install(QStringLiteral("/home/field/studies/") + c.keyName + QStringLiteral(".MUR"),
            kVersionA, QStringLiteral("study pw")));
    EXPECT_EQ(PasswordKeys::Find(c.controlFile, kVersionA).size(), 1);
    EXPECT_TRUE(PasswordKeys::HasAny(c.controlFile));
}

// Only the last extension is stripped, so wave.2.MUR gives wave.2; dots in folder names are
// ignored; and a name made only of a leading dot plus text keeps its dot.
INSTANTIATE_TEST_SUITE_P(All, PasswordKeysKeyNameTest,
    ::testing::Values(KeyNameCase { "bare_name", QStringLiteral("SURVEY"), QStringLiteral("SURVEY") },
        KeyNameCase { "name_and_extension", QStringLiteral("SURVEY.MUR"), QStringLiteral("SURVEY") },
        KeyNameCase { "full_path", QStringLiteral("/data/SURVEY.MUR"), QStringLiteral("SURVEY") },
        KeyNameCase { "windows_path", QStringLiteral("C:\\Field\\SURVEY.KET"), QStringLiteral("SURVEY") },
        KeyNameCase { "other_program", QStringLiteral("/data/SURVEY.ELM"), QStringLiteral("SURVEY") },
        KeyNameCase { "long_extension", QStringLiteral("/data/SURVEY.backup"), QStringLiteral("SURVEY") },
        KeyNameCase { "dots_in_name", QStringLiteral("/data/wave.2.MUR"), QStringLiteral("wave.2") },
        KeyNameCase { "dotted_folder", QStringLiteral("/data.v2/SURVEY"), QStringLiteral("SURVEY") },
        KeyNameCase { "leading_dot", QStringLiteral("/data/.SURVEY"), QStringLiteral(".SURVEY") }),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase
{
    const char* name;
    QString controlFile;
    QString group;
};

class PasswordKeysNameTest : public PasswordKeysTest, public ::testing::WithParamInterface<NameCase>
{
};

// A File Settings entry and a separate KEEP key are written first, and both must come through the
// install and removal of the crafted name unchanged.
TEST_P(PasswordKeysNameTest, NameStaysOneGroupAndRemovalTouchesNothingElse)
{
    const NameCase& c = GetParam();
    // Settings that a crafted name must not reach.
    ASSERT_TRUE(Profile::WriteString(
        QStringLiteral("File Settings"), QStringLiteral("MUR Control File"), QStringLiteral("/data/a.MUR")));
    ASSERT_TRUE(PasswordKeys::Install(QStringLiteral("KEEP.MUR"), kVersionA, QStringLiteral("kept pw")));

    QString error;
    ASSERT_TRUE(PasswordKeys::Install(c.controlFile, kVersionA, QStringLiteral("some pw"), &error))
        << error.toStdString();
    EXPECT_TRUE(Profile::ChildSections(QStringLiteral("Passwords")).contains(c.group));
    EXPECT_EQ(
        Profile::ChildSections(QStringLiteral("Passwords/") + c.group), QStringList { QStringLiteral("0") });
    EXPECT_EQ(PasswordKeys::Find(c.controlFile, kVersionA).size(), 1);

    ASSERT_TRUE(PasswordKeys::Remove(c.controlFile, &error)) << error.toStdString();
    EXPECT_TRUE(PasswordKeys::Find(c.controlFile, kVersionA).isEmpty());
    EXPECT_EQ(Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("MUR Control File")),
        QStringLiteral("/data/a.MUR"));
    EXPECT_EQ(PasswordKeys::Find(QStringLiteral("KEEP.MUR"), kVersionA).size(), 1);
}

// Folder parts are dropped whether they are split by / or by \, so both up-path cases end as the
// group File Settings under Passwords; a percent sign is escaped as %25, so 50%2F is stored as
// 50%252F.
INSTANTIATE_TEST_SUITE_P(All, PasswordKeysNameTest,
    ::testing::Values(NameCase { "plain", QStringLiteral("SURVEY.MUR"), QStringLiteral("SURVEY") },
        NameCase { "folders", QStringLiteral("a/b"), QStringLiteral("b") },
        NameCase { "backslashes", QStringLiteral("..\\..\\File Settings"), QStringLiteral("File Settings") },
        NameCase { "percent", QStringLiteral("50%2F"), QStringLiteral("50%252F") },
        NameCase { "section_name", QStringLiteral("File Settings"), QStringLiteral("File Settings") },
        NameCase { "up", QStringLiteral("../File Settings"), QStringLiteral("File Settings") }),
    [](const auto& info) { return std::string(info.param.name); });

// An empty name, a bare slash and a Windows folder ending in a backslash are each refused by
// Install and by Remove with an error text, and HasAny reports no keys for them.
TEST_F(PasswordKeysTest, EmptyNameIsRefused)
{
    ASSERT_TRUE(PasswordKeys::Install(QStringLiteral("KEEP.MUR"), kVersionA, QStringLiteral("kept pw")));
    const QByteArray before = ProfileText();
    QString error;
    // No name at all, or a folder with no file name in it.
    for (const QString& strNoName : { QString(), QStringLiteral("/"), QStringLiteral("C:\\Field\\") }) {
        error.clear();
        EXPECT_FALSE(PasswordKeys::Install(strNoName, kVersionA, QStringLiteral("some pw"), &error));
        EXPECT_FALSE(error.isEmpty());
        error.clear();
        EXPECT_FALSE(PasswordKeys::Remove(strNoName, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(PasswordKeys::HasAny(strNoName));
    }
    // Comparing the whole file catches any write at all, including an empty group.
    EXPECT_EQ(ProfileText(), before);
}

// A 261-character password is refused with this exact message, and a version one byte short of 16
// is refused too; afterwards no Passwords group exists.
TEST_F(PasswordKeysTest, RefusedPasswordsAndVersionsWriteNothing)
{
    QString error;
    EXPECT_FALSE(PasswordKeys::Install(
        QStringLiteral("SURVEY.MUR"), kVersionA, QString(261, QLatin1Char('p')), &error));
    EXPECT_EQ(error, QStringLiteral("The password is longer than 260 characters."));
    EXPECT_FALSE(PasswordKeys::Install(
        QStringLiteral("SURVEY.MUR"), kVersionA.left(15), QStringLiteral("pw"), &error));
    EXPECT_TRUE(Profile::ChildSections(QStringLiteral("Passwords")).isEmpty());
}

TEST_F(PasswordKeysTest, TakenSubkeyNameIsNotOverwritten)
{
    // A hand-edited profile with subkeys "0" and "2": the count (2) is taken already.
    ASSERT_TRUE(
        Profile::WriteBinary(QStringLiteral("Passwords/SURVEY/0"), QStringLiteral("Version"), kVersionB));
    ASSERT_TRUE(
        Profile::WriteBinary(QStringLiteral("Passwords/SURVEY/2"), QStringLiteral("Version"), kVersionB));
    ASSERT_TRUE(Profile::WriteBinary(QStringLiteral("Passwords/SURVEY/2"), QStringLiteral("Blob"), "old"));
    ASSERT_TRUE(PasswordKeys::Install(QStringLiteral("SURVEY.MUR"), kVersionA, QStringLiteral("new pw")));
    EXPECT_EQ(
        Profile::GetBinary(QStringLiteral("Passwords/SURVEY/2"), QStringLiteral("Blob")), QByteArray("old"));
    // The new key lands in subkey 3, so the number 2, which the count alone would pick, is
    // skipped.
    EXPECT_EQ(Profile::GetBinary(QStringLiteral("Passwords/SURVEY/3"), QStringLiteral("Version")), kVersionA);
}

} // namespace

// Tests of encrypted copies opened in the warehouse: private plain copy, when the .ENK and the copy go,
// damage.
#include "warehouse/EnkDoc.h"

#include "common/tests/IntDocTestSupport.h"
#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/EncFile.h"
#include "interview/engine/PublicKey.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/LocalWhDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace intdoctest;

namespace {

constexpr UINT kInterviews = 2;
constexpr UINT kVars = 3;

// One key store for the whole binary: making a key pair is slow.
const QString& Store()
{
    // These are function-local statics, so the folder, the store path and the key pair are made
    // once, on the first call, and live until the binary exits. Every test shares that one key
    // pair. bMade is computed only once, but its expectation is checked on each call.
    static QTemporaryDir dir;
    static const QString store = dir.filePath(QStringLiteral("store"));
    static const bool bMade = GetLocalPublicKey(store) != nullptr;
    EXPECT_TRUE(bMade);
    return store;
}

// Each test starts from a freshly made data file encrypted into its own temporary folder. The
// encryption removes the plain file, so the folder holds only the .ENK.
class EnkDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears any block encryption so the data file is written plain. TearDown clears it again,
        // so a test that sets one leaves none for the next.
        CBlock::SetEncryption(nullptr);
        const QByteArray data = MakeFile(kInterviews, kVars);
        ASSERT_FALSE(data.isEmpty());
        const QString dataPath = m_dir.filePath(QStringLiteral("SITE.ARN"));
        ASSERT_TRUE(vektest::WriteFile(dataPath, data));
        // The only recipient is this machine's key from the shared store. A document given Store()
        // can therefore decrypt, and one given another folder cannot.
        std::vector<std::unique_ptr<CPublicKey>> recipients;
        recipients.push_back(GetLocalPublicKey(Store()));
        ASSERT_NE(recipients.back(), nullptr);
        CDataToEncFile writer(dataPath, std::move(recipients));
        // The writer's clock is fixed so whatever time it records does not vary between runs.
        writer.SetClock([] { return QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9)); });
        ASSERT_TRUE(EncryptAndRemove(writer)) << writer.GetErrorText().toStdString();
        m_strEnc = writer.GetOutputPath();
        // The original bytes are kept so tests can show the .ENK was left unchanged. The damage
        // cases also build their input from them.
        m_enkBytes = vektest::ReadFile(m_strEnc);
        ASSERT_FALSE(m_enkBytes.isEmpty());
    }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    // What the private temporary folder and the copy's folder hold.
    static QStringList PrivateEntries()
    {
        // Hidden entries are listed too, so a dot-named leftover counts. Tests compare the list
        // before and after to show nothing is left in the private folder.
        return QDir(platform::PrivateTempDir())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QStringList CopyFolderEntries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Messages go to the scripted prompt while the fixture lives. m_scope is declared after
    // m_prompt, so it is built after it and destroyed before it. Tests read its texts and log.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
    QTemporaryDir m_dir;
    QString m_strEnc;
    QByteArray m_enkBytes;
};

TEST_F(EnkDocTest, DecryptsIntoThePrivateFolderAndKeepsTheEnk)
{
    // The private folder is snapshotted so the open's single new entry, the copy's folder, can be
    // counted.
    const QStringList before = PrivateEntries();
    CEnkDoc doc;
    doc.SetKeyStoreFolder(Store());
    ASSERT_TRUE(doc.OnOpenDocument(m_strEnc)) << m_prompt.Texts().join(u'|').toStdString();

    // The document's path becomes the plain copy, not the .ENK, so the document reads the
    // decrypted file.
    const QString plain = doc.GetPlainPath();
    EXPECT_EQ(doc.GetPathName(), plain);
    EXPECT_TRUE(plain.startsWith(platform::PrivateTempDir() + QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo::exists(plain));
    // The copy's folder must grant no read to group or others: masking those two bits must leave
    // no permission.
    EXPECT_EQ(
        QFileInfo(QFileInfo(plain).absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
        QFile::Permissions());
    // Nothing plain appears beside the .ENK, and the .ENK is untouched.
    EXPECT_EQ(CopyFolderEntries(), QStringList { QFileInfo(m_strEnc).fileName() });
    EXPECT_EQ(vektest::ReadFile(m_strEnc), m_enkBytes);
    EXPECT_EQ(PrivateEntries().size(), before.size() + 1);

    ASSERT_EQ(doc.GetIntCount(), kInterviews);
    // ExpectInterview checks that entry k holds the values of interview k, with kVars variables.
    for (UINT k = 0; k < kInterviews; ++k)
        ExpectInterview(doc, k, k, kVars);
}

TEST_F(EnkDocTest, EnkGoesOnlyWhenTheTransferIsCommitted)
{
    const QStringList before = PrivateEntries();
    CEnkDoc doc;
    doc.SetKeyStoreFolder(Store());
    ASSERT_TRUE(doc.OnOpenDocument(m_strEnc));
    const QString plain = doc.GetPlainPath();
    // Saving alone leaves the .ENK in place; the test then shows OnTransferCommitted is what
    // removes it.
    ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
    EXPECT_TRUE(QFileInfo::exists(m_strEnc)) << "kept until the warehouse is saved";

    doc.OnTransferCommitted();
    EXPECT_FALSE(QFileInfo::exists(m_strEnc));
    EXPECT_TRUE(QFileInfo::exists(plain)) << "the open document still reads its copy";

    // DeleteContents removes the plain copy and its folder, restoring the private folder's earlier
    // listing, and clears the plain path.
    doc.DeleteContents();
    EXPECT_FALSE(QFileInfo::exists(plain));
    EXPECT_EQ(PrivateEntries(), before);
    EXPECT_TRUE(doc.GetPlainPath().isEmpty());
}

TEST_F(EnkDocTest, ClosingWithoutTransferKeepsTheEnkAndRemovesTheCopy)
{
    const QStringList before = PrivateEntries();
    QString plain;
    {
        CEnkDoc doc;
        doc.SetKeyStoreFolder(Store());
        ASSERT_TRUE(doc.OnOpenDocument(m_strEnc));
        plain = doc.GetPlainPath();
        ASSERT_TRUE(QFileInfo::exists(plain));
    }
    EXPECT_FALSE(QFileInfo::exists(plain));
    EXPECT_EQ(PrivateEntries(), before);
    EXPECT_EQ(vektest::ReadFile(m_strEnc), m_enkBytes);
}

TEST_F(EnkDocTest, ThePlainCopyIsTheUsersAloneWhateverTheUmask)
{
    // A umask of 0 would leave new files fully open, so this checks that the document sets the
    // modes itself. The umask is restored before any assertion, so a failing one cannot leave the
    // process with it at 0.
    const mode_t old = ::umask(0);
    CEnkDoc doc;
    doc.SetKeyStoreFolder(Store());
    const bool ok = doc.OnOpenDocument(m_strEnc);
    ::umask(old);
    ASSERT_TRUE(ok);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(doc.GetPlainPath()).constData(), &st), 0);
    // Owner read and write only on the copy, and owner-only access (0700) on its folder.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(doc.GetPlainPath()).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A warehouse killed with an encrypted copy open leaves the plain copy behind; the
// next one that opens an encrypted copy removes it, but never the copy of a living one.
TEST_F(EnkDocTest, APlainCopyLeftByAKilledProgramGoesWithTheNextOpen)
{
    // A folder like one a killed program would leave, holding a plain file, is placed in the
    // private folder.
    const QString leftover = platform::PrivateTempDir() + QStringLiteral("/enk-K1lled");
    ASSERT_TRUE(QDir().mkpath(leftover));
    ASSERT_TRUE(vektest::WriteFile(leftover + QStringLiteral("/SITE.ARN"), "plain interviews"));
    CEnkDoc living;
    living.SetKeyStoreFolder(Store());
    ASSERT_TRUE(living.OnOpenDocument(m_strEnc));

    // The first open removed the leftover. The second open must not remove the living document's
    // copy, which still reads every interview.
    EXPECT_FALSE(QFileInfo::exists(leftover));
    CEnkDoc second;
    second.SetKeyStoreFolder(Store());
    ASSERT_TRUE(second.OnOpenDocument(m_strEnc));
    EXPECT_TRUE(QFileInfo::exists(living.GetPlainPath()));
    EXPECT_EQ(living.GetIntCount(), kInterviews);
    EXPECT_EQ(vektest::ReadFile(m_strEnc), m_enkBytes);
}

TEST_F(EnkDocTest, AFailedOpenLeavesOtherLeftoversAlone)
{
    const QString leftover = platform::PrivateTempDir() + QStringLiteral("/enk-K1lled");
    ASSERT_TRUE(QDir().mkpath(leftover));
    // Halving the .ENK makes the open fail, and the leftover must survive that failed open.
    ASSERT_TRUE(vektest::WriteFile(m_strEnc, m_enkBytes.left(m_enkBytes.size() / 2)));
    CEnkDoc doc;
    doc.SetKeyStoreFolder(Store());
    EXPECT_FALSE(doc.OnOpenDocument(m_strEnc));
    EXPECT_TRUE(QFileInfo::exists(leftover));
    // The test removes the leftover itself so later tests' private-folder listings are not
    // affected.
    QDir(leftover).removeRecursively();
}

// Opening a second copy in the same document drops the first one's plain copy.
TEST_F(EnkDocTest, ReopeningRemovesThePreviousCopy)
{
    CEnkDoc doc;
    doc.SetKeyStoreFolder(Store());
    ASSERT_TRUE(doc.OnOpenDocument(m_strEnc));
    const QString first = doc.GetPlainPath();
    // A second open in the same document must drop the first plain copy and still read all
    // interviews.
    ASSERT_TRUE(doc.OnOpenDocument(m_strEnc));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(doc.GetPlainPath()));
    EXPECT_EQ(doc.GetIntCount(), kInterviews);
}

// The whole transfer: the warehouse is saved with the interviews, and only then is the
// .ENK deleted; the plain copy goes with the document.
TEST_F(EnkDocTest, AutoCopyDeletesTheEnkAfterTheWarehouseIsSaved)
{
    const QStringList before = PrivateEntries();
    const QString whPath = m_dir.filePath(QStringLiteral("MAIN.HOB"));
    {
        CLocalWhDoc wh;
        ASSERT_TRUE(wh.CreateDocument(whPath));
        QString plain;
        {
            CEnkDoc enk;
            enk.SetKeyStoreFolder(Store());
            UINT nCount = 0;
            // AutoCopy reports the interviews it copied in nCount. Once it succeeds the .ENK is
            // gone, but the plain copy stays until enk is destroyed at the end of the inner scope.
            ASSERT_TRUE(enk.AutoCopy(m_strEnc, &wh, nCount)) << m_prompt.Texts().join(u'|').toStdString();
            EXPECT_EQ(nCount, kInterviews);
            EXPECT_FALSE(QFileInfo::exists(m_strEnc));
            plain = enk.GetPlainPath();
            EXPECT_TRUE(QFileInfo::exists(plain));
            // The warehouse is unmodified after AutoCopy, so it was saved before the source was
            // marked.
            EXPECT_FALSE(wh.IsModified()) << "saved before the source was marked";
        }
        EXPECT_FALSE(QFileInfo::exists(plain));
    }
    EXPECT_EQ(PrivateEntries(), before);
    // Reopening from disk shows the interviews reached the saved warehouse file.
    CLocalWhDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(whPath));
    ASSERT_EQ(reopened.GetIntCount(), kInterviews);
    for (UINT k = 0; k < kInterviews; ++k)
        ExpectInterview(reopened, k, k, kVars);
}

// A warehouse that cannot take the interviews now leaves the .ENK where it was.
TEST_F(EnkDocTest, RefusedTransferKeepsTheEnk)
{
    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(m_dir.filePath(QStringLiteral("MAIN.HOB"))));
    // With worker writing set the transfer fails, nCount stays 0 and the .ENK keeps its bytes. The
    // flag is cleared before the warehouse is destroyed.
    wh.SetWorkerWriting(true);
    CEnkDoc enk;
    enk.SetKeyStoreFolder(Store());
    UINT nCount = 0;
    EXPECT_FALSE(enk.AutoCopy(m_strEnc, &wh, nCount));
    EXPECT_EQ(nCount, 0u);
    EXPECT_EQ(vektest::ReadFile(m_strEnc), m_enkBytes);
    wh.SetWorkerWriting(false);
}

// One damage case: the name used for the test, a function that turns the good .ENK bytes into the
// damaged ones, and whether to open with an empty key store.
struct DamageCase
{
    const char* name;
    std::function<QByteArray(QByteArray)> damage;
    bool bOtherStore; // open without the recipient's key pair
};

class EnkDamageTest : public EnkDocTest, public ::testing::WithParamInterface<DamageCase>
{
};

// Each damaged copy must fail with exactly one Stop message and add no entry in the private folder
// or beside the .ENK. It must also leave the damaged bytes as written and the document empty.
TEST_P(EnkDamageTest, FailsWithItsMessageAndLeavesNothing)
{
    const QByteArray damaged = GetParam().damage(m_enkBytes);
    ASSERT_TRUE(vektest::WriteFile(m_strEnc, damaged));
    const QStringList before = PrivateEntries();
    // otherStore is an empty folder, used only when bOtherStore is set, so the recipient's key
    // pair is not there.
    QTemporaryDir otherStore;
    CEnkDoc doc;
    doc.SetKeyStoreFolder(GetParam().bOtherStore ? otherStore.path() : Store());
    EXPECT_FALSE(doc.OnOpenDocument(m_strEnc));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_FALSE(m_prompt.Log().front().text.isEmpty());
    EXPECT_EQ(m_prompt.Log().front().icon, platform::Icon::Stop);
    EXPECT_EQ(PrivateEntries(), before);
    EXPECT_EQ(CopyFolderEntries(), QStringList { QFileInfo(m_strEnc).fileName() });
    EXPECT_EQ(vektest::ReadFile(m_strEnc), damaged);
    EXPECT_EQ(doc.GetIntCount(), 0u);
    EXPECT_TRUE(doc.GetPlainPath().isEmpty());
}

// The last lambda turns each case's name into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Cases, EnkDamageTest,
    ::testing::Values(DamageCase { "Truncated", [](QByteArray b) { return b.left(b.size() / 2); }, false },
        DamageCase { "CipherTextFlipped",
            [](QByteArray b) {
                // One byte near the end is changed by XOR, so the file keeps its length but its
                // content differs.
                b[b.size() - 60] = static_cast<char>(b[b.size() - 60] ^ 0x5A);
                return b;
            },
            false },
        DamageCase { "Empty", [](QByteArray) { return QByteArray(); }, false },
        DamageCase { "NotACopy", [](QByteArray b) { return QByteArray(b.size(), 'x'); }, false },
        DamageCase { "NoKeyForThisMachine", [](QByteArray b) { return b; }, true }),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// For a path that does not exist, the one message must name the file, and the failed open must not
// create it.
TEST_F(EnkDocTest, MissingCopyFails)
{
    CEnkDoc doc;
    doc.SetKeyStoreFolder(Store());
    EXPECT_FALSE(doc.OnOpenDocument(m_dir.filePath(QStringLiteral("absent.ENK"))));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_TRUE(m_prompt.Log().front().text.contains(QStringLiteral("absent.ENK")))
        << m_prompt.Log().front().text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("absent.ENK"))));
}

} // namespace

// Tests of opening warehouse documents on a file already open (a memory file): the same document and the
// same messages as opening by path.
#include "warehouse/EnkDoc.h"

#include "common/tests/IntDocTestSupport.h"
#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/EncFile.h"
#include "interview/engine/PublicKey.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/ShippingDoc.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace intdoctest;

namespace {

// The number of variables in the single version used by these files.
constexpr UINT kVars = 3;

class WhOpenOnFileTest : public ::testing::Test
{
protected:
    // The encryption is cleared both before and after each test, so a cipher set elsewhere never
    // reaches these files and none set here leaks out.
    void SetUp() override { CBlock::SetEncryption(nullptr); }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    QString PathOf(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    platform::ScriptedPrompt m_prompt;
    // Members are built in declaration order, so the scope is installed after the prompt exists
    // and removed before the prompt is destroyed.
    platform::ScopedPrompt m_scope { &m_prompt };
    QTemporaryDir m_dir;
};

// Each row: the file's kind, the document that opens it, and whether it opens.
struct KindCase
{
    const char* name;
    bool bShipmentFile; // else a local warehouse file
    bool bLocalDoc; // else a shipment document
    bool bOpens;
};

class WhOpenOnFileKindTest : public WhOpenOnFileTest, public ::testing::WithParamInterface<KindCase>
{
protected:
    // A saved file of the case's kind holding two interviews.
    QByteArray MakeKindFile()
    {
        // The made file's extension follows its kind. The file that is opened is always named
        // OPEN.DAT, so a refusal cannot come from the name.
        const QString path = PathOf(GetParam().bShipmentFile ? "MADE.TRU" : "MADE.HOB");
        std::unique_ptr<CWhDoc> pDoc;
        if (GetParam().bShipmentFile)
            pDoc = std::make_unique<CShippingDoc>();
        else
            pDoc = std::make_unique<CLocalWhDoc>();
        EXPECT_TRUE(pDoc->CreateDocument(path));
        auto pDict = MakeVersion(1111, kVars);
        for (UINT k = 0; k < 2; ++k)
            EXPECT_TRUE(WriteOne(*pDoc, *pDict, k));
        EXPECT_TRUE(pDoc->OnSaveDocument(path));
        // The document is destroyed before its file is read back.
        pDoc.reset();
        return vektest::ReadFile(path);
    }
    std::unique_ptr<CWhDoc> MakeDoc() const
    {
        if (GetParam().bLocalDoc)
            return std::make_unique<CLocalWhDoc>();
        return std::make_unique<CShippingDoc>();
    }
};

// The same bytes are opened twice, once by path and once from memory. The two opens must agree on
// the result, the messages shown and the interview count.
TEST_P(WhOpenOnFileKindTest, OpensAndRefusesAsByPath)
{
    const QByteArray bytes = MakeKindFile();
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = PathOf("OPEN.DAT");
    ASSERT_TRUE(vektest::WriteFile(path, bytes));

    // The prompt log is cleared before each open, so each open's messages are compared on their
    // own.
    m_prompt.Reset();
    std::unique_ptr<CWhDoc> pByPath = MakeDoc();
    EXPECT_EQ(pByPath->OnOpenDocument(path), GetParam().bOpens);
    const QStringList byPath = m_prompt.Texts();
    const UINT nByPath = pByPath->GetIntCount();
    pByPath.reset();

    m_prompt.Reset();
    std::unique_ptr<CWhDoc> pOnFile = MakeDoc();
    // The memory file carries the path, so the document reports the same path it would have when
    // opened from disk.
    EXPECT_EQ(pOnFile->OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes, path)), GetParam().bOpens);
    EXPECT_EQ(m_prompt.Texts(), byPath) << "a refused kind shows its one message, not the base's as well";
    EXPECT_EQ(pOnFile->GetIntCount(), nByPath);
    if (GetParam().bOpens) {
        EXPECT_EQ(nByPath, 2u);
        EXPECT_EQ(pOnFile->GetPathName(), path);
        ExpectInterview(*pOnFile, 1, 1, kVars);
    } else {
        // A refused kind shows exactly one message and keeps no file.
        EXPECT_EQ(byPath.size(), 1);
        EXPECT_EQ(pOnFile->GetFile(), nullptr);
    }
}

// Only the two cases where the file's kind matches the document open; each crossed case is
// refused.
INSTANTIATE_TEST_SUITE_P(Kinds, WhOpenOnFileKindTest,
    ::testing::Values(KindCase { "WarehouseAsWarehouse", false, true, true },
        KindCase { "ShipmentAsShipment", true, false, true },
        KindCase { "ShipmentAsWarehouse", true, true, false },
        KindCase { "WarehouseAsShipment", false, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

// An encrypted copy read from memory decrypts into the private folder and opens with its interviews;
// the plain copy goes with the document.
TEST_F(WhOpenOnFileTest, EncryptedCopyOpensFromMemory)
{
    // The key store sits in its own temporary folder, apart from the test's files.
    QTemporaryDir store;
    const QString storePath = store.filePath(QStringLiteral("store"));
    std::vector<std::unique_ptr<CPublicKey>> recipients;
    recipients.push_back(GetLocalPublicKey(storePath));
    ASSERT_NE(recipients.back(), nullptr);
    const QString dataPath = PathOf("SITE.ARN");
    ASSERT_TRUE(vektest::WriteFile(dataPath, MakeFile(2, kVars)));
    // The plain warehouse file is encrypted for the single local recipient, and the encrypted
    // result is then read into memory.
    CDataToEncFile writer(dataPath, std::move(recipients));
    ASSERT_TRUE(writer.SaveAsEncDoc()) << writer.GetErrorText().toStdString();
    const QByteArray enk = vektest::ReadFile(writer.GetOutputPath());
    ASSERT_FALSE(enk.isEmpty());
    const QString enkPath = PathOf("FROM MEMORY.ENK");

    // The key pair is opened from the same store that produced the recipient's public key, so the
    // document can decrypt the copy.
    CDecodeKeyPair pair(storePath);
    ASSERT_TRUE(pair.OpenContainer(LocalKeyName(), true));
    QString plain;
    {
        CEnkDoc doc;
        doc.SetKeyStoreFolder(storePath);
        doc.UseKeyPair(&pair);
        ASSERT_TRUE(doc.OpenOnEncFile(std::make_unique<platform::MemFile>(enk, enkPath), enkPath))
            << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(doc.GetEncPath(), enkPath);
        plain = doc.GetPlainPath();
        // The decrypted copy is written into the private temporary folder, not next to the
        // encrypted path.
        EXPECT_TRUE(plain.startsWith(platform::PrivateTempDir() + QLatin1Char('/')));
        EXPECT_TRUE(QFileInfo::exists(plain));
        ASSERT_EQ(doc.GetIntCount(), 2u);
        ExpectInterview(doc, 1, 1, kVars);
    }
    // Once the document leaves scope, its plain copy has been removed.
    EXPECT_FALSE(QFileInfo::exists(plain));

    // A copy that is not there fails as a missing file does, and leaves no plain copy.
    m_prompt.Reset();
    CEnkDoc missing;
    // A null file stands for a missing copy: exactly one message naming the encrypted path, and no
    // plain path is set.
    EXPECT_FALSE(missing.OpenOnEncFile(nullptr, enkPath));
    ASSERT_EQ(m_prompt.Texts().size(), 1);
    EXPECT_TRUE(m_prompt.Texts().front().contains(enkPath));
    EXPECT_TRUE(missing.GetPlainPath().isEmpty());
}

} // namespace

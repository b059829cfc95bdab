// Tests of reconciliation files: the export's versions, standard and subsets, its failure, and export then
// import.
#include "warehouse/ReconDoc.h"

#include "common/BlockArray.h"
#include "common/CnvtToSecret.h"
#include "common/ExclusionList.h"
#include "common/PasswordToBytes.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhHooks.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace intdoctest;

namespace {

constexpr UINT kVars = 4;
const QString kSubset = QStringLiteral("Short");

// A frame that names the open warehouse and refuses every password.
class Frame : public CNullWhFrame
{
public:
    CWhDoc* OpenWarehouse() override { return pWarehouse; }
    bool AskReadPassword(const QString&, const QString&, const CIntPassword&, QString& strAnswer) override
    {
        ++nPasswordsAsked;
        strAnswer = strPassword;
        return !strPassword.isEmpty();
    }
    CWhDoc* pWarehouse = nullptr;
    int nPasswordsAsked = 0;
    QString strPassword; // given when asked; empty: refused
};

class ReconDocTest : public ::testing::Test
{
protected:
    void SetUp() override { CBlock::SetEncryption(nullptr); }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    QString PathOf(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Adds a version of modification time dwTime reconciled to iStd; its index.
    static int Add(CWhDoc& doc, DWORD dwTime, int iStd, DWORD dwPasswordFlags = 0)
    {
        auto pDict = MakeVersion(dwTime, kVars, dwPasswordFlags);
        return doc.AddVersion(pDict.get(), iStd);
    }

    // A subset of the version leaving out variable 1.
    static void AddSubset(CVekVersDict* pDict)
    {
        CExclusionList list;
        list.Initialize(pDict);
        list.SetName(kSubset);
        list.SetLabel(QStringLiteral("Without Q1"));
        list.SetStatus(true, 1);
        pDict->AddExList(&list);
    }

    static const CExclusionList* FindSubset(const CVekVersDict* pDict)
    {
        for (int i = 0; pDict && i < pDict->GetNumExLists(); ++i) {
            if (pDict->GetExList(i)->GetName() == kSubset)
                return pDict->GetExList(i);
        }
        return nullptr;
    }

    // Exports wh into name and returns the file's path.
    QString Export(CWhDoc& wh, const QString& name)
    {
        const QString path = PathOf(name);
        CReconDoc recon;
        recon.m_bWritingRecons = true;
        EXPECT_TRUE(recon.CreateDocument(path));
        EXPECT_TRUE(recon.SaveRecons(&wh)) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(recon.GetFile(), nullptr) << "closed after the export";
        return path;
    }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
    Frame m_frame;
    ScopedWhFrame m_frameScope { &m_frame };
    QTemporaryDir m_dir;
};

// Versions without a block are left out and the standard indexes follow the new numbering.
TEST_F(ReconDocTest, ExportHoldsReadableVersionsOnly)
{
    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(PathOf(QStringLiteral("MAIN.HOB"))));
    ASSERT_EQ(Add(wh, 1000, -1), 0);
    ASSERT_EQ(Add(wh, 1111, -1), 1);
    ASSERT_EQ(Add(wh, 2222, 1), 2);
    ASSERT_EQ(Add(wh, 3333, -1), 3);
    wh.SetStandard(1);
    AddSubset(wh.GetVersion(1));
    wh.GetVersEntry(0)->m_dwOffset = 0; // a version recovery could not read

    const QString path = Export(wh, QStringLiteral("RECONS.LVN"));

    CReconDoc back;
    back.m_bWritingRecons = true;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(back.GetDataKind(), DATAKIND_RECONCILIATION);
    EXPECT_EQ(back.GetIntCount(), 0u);
    ASSERT_EQ(back.GetVersCount(), 3u);
    EXPECT_EQ(back.GetStandard(), 0);
    const DWORD times[] = { 1111, 2222, 3333 };
    const int stds[] = { -1, 0, -1 };
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CVekVersDict* pDict = back.GetVersion(i);
        ASSERT_NE(pDict, nullptr);
        EXPECT_EQ(pDict->GetVersion().dwModTime, times[i]);
        EXPECT_EQ(pDict->m_iStdVersion, stds[i]);
        EXPECT_EQ(pDict->GetVarCount(), kVars);
        EXPECT_NE(back.GetVersEntry(i)->m_dwAttributeA, 0u) << "every version has its extra block";
    }
    const CExclusionList* pList = FindSubset(back.GetVersion(0));
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->Exclude(1), 1);
    EXPECT_EQ(pList->Exclude(0), 0);
    EXPECT_EQ(FindSubset(back.GetVersion(1)), nullptr);
}

// A version that cannot be read (its password refused) stops the export: 256, and the
// file holds what it held before.
TEST_F(ReconDocTest, RefusedPasswordFailsAndCutsTheFileBack)
{
    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(PathOf(QStringLiteral("MAIN.HOB"))));
    ASSERT_EQ(Add(wh, 1111, -1), 0);
    auto pLocked = MakeVersion(2222, kVars);
    pLocked->m_Version.wPlatform = QPLATFORM_PASSWORD | 1;
    const BYTE word[] = { 'o', 'p', 'e', 'n' };
    ASSERT_TRUE(pLocked->m_Password.Initialize(word, sizeof word, nullptr, 0, 0));
    ASSERT_EQ(wh.AddVersion(pLocked.get(), 0), 1);
    wh.SetStandard(0);

    const QString path = PathOf(QStringLiteral("RECONS.LVN"));
    CReconDoc recon;
    recon.m_bWritingRecons = true;
    ASSERT_TRUE(recon.CreateDocument(path));
    const QByteArray before = vektest::ReadFile(path);
    EXPECT_FALSE(recon.SaveRecons(&wh));
    EXPECT_TRUE(m_prompt.Texts().contains(QStringLiteral("Unable to export reconcilations.")))
        << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(vektest::ReadFile(path), before);
    EXPECT_EQ(recon.GetFile(), nullptr);
    EXPECT_EQ(recon.GetVersCount(), 0u);
}

// A second warehouse with the same versions, numbered differently and unreconciled,
// takes the reconciliation and the standard's subsets when the file is opened.
TEST_F(ReconDocTest, ExportThenImportRoundTrip)
{
    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(PathOf(QStringLiteral("MAIN.HOB"))));
    ASSERT_EQ(Add(wh, 1111, -1), 0);
    ASSERT_EQ(Add(wh, 2222, 0), 1);
    wh.SetStandard(0);
    AddSubset(wh.GetVersion(0));
    const QString lvn = Export(wh, QStringLiteral("RECONS.LVN"));

    const QString otherPath = PathOf(QStringLiteral("SITE.HOB"));
    {
        CLocalWhDoc other;
        ASSERT_TRUE(other.CreateDocument(otherPath));
        ASSERT_EQ(Add(other, 2222, -1), 0);
        ASSERT_EQ(Add(other, 1111, -1), 1);
        other.SetStandard(1);
        ASSERT_TRUE(other.OnSaveDocument(otherPath));
        m_prompt.Reset();

        m_frame.pWarehouse = &other;
        CReconDoc opened;
        EXPECT_FALSE(opened.OnOpenDocument(lvn)) << "merged, not kept open";
        EXPECT_EQ(opened.GetFile(), nullptr);
        ASSERT_FALSE(m_prompt.Texts().isEmpty());
        EXPECT_TRUE(m_prompt.Texts().back().startsWith(
            QStringLiteral("Reconciliation information has been updated for 1 version(s).")))
            << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(other.GetVersion(0)->m_iStdVersion, 1);
        EXPECT_NE(FindSubset(other.GetVersion(1)), nullptr);
        EXPECT_TRUE(other.IsModified());
        ASSERT_TRUE(other.OnSaveDocument(otherPath));
        m_frame.pWarehouse = nullptr;
    }
    CLocalWhDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(otherPath));
    ASSERT_EQ(reopened.GetVersCount(), 2u);
    EXPECT_EQ(reopened.GetStandard(), 1);
    EXPECT_EQ(reopened.GetVersion(0)->m_iStdVersion, 1);
    const CExclusionList* pList = FindSubset(reopened.GetVersion(1));
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->Exclude(1), 1);
    // The file is left as it was.
    EXPECT_TRUE(QFileInfo::exists(lvn));
}

// A standard under a study read password: its subsets travel under the password's key,
// and the warehouse that takes the file reads them with the password and keeps them.
TEST_F(ReconDocTest, ThePasswordStandardsSubsetsArriveReadable)
{
    const QString strPassword = QStringLiteral("secret-77");
    m_frame.strPassword = strPassword;
    BYTE word[CIntPassword::kMaxWord] = {};
    DWORD dwSize = 0;
    CCnvtToSecret secret;
    ASSERT_TRUE(secret.DefineHash(strPassword, word, &dwSize, sizeof word));
    const auto addLocked = [&](CWhDoc& doc) {
        auto pDict = MakeVersion(1111, kVars);
        pDict->m_Version.wPlatform = QPLATFORM_PASSWORD | 1;
        EXPECT_TRUE(pDict->m_Password.Initialize(word, static_cast<WORD>(dwSize), nullptr, 0, 0));
        const int n = doc.AddVersion(pDict.get(), -1);
        EXPECT_EQ(n, 0);
        doc.SetStandard(0);
    };
    const QString mainPath = PathOf(QStringLiteral("MAIN.HOB"));
    QString lvn;
    {
        CLocalWhDoc wh;
        ASSERT_TRUE(wh.CreateDocument(mainPath));
        addLocked(wh);
        bool bChanged = false;
        ASSERT_TRUE(wh.DecodeVersion(0, bChanged));
        AddSubset(wh.GetVersion(0));
        lvn = Export(wh, QStringLiteral("RECONS.LVN"));
    }
    const QString otherPath = PathOf(QStringLiteral("SITE.HOB"));
    {
        CLocalWhDoc other;
        ASSERT_TRUE(other.CreateDocument(otherPath));
        addLocked(other);
        ASSERT_TRUE(other.OnSaveDocument(otherPath));
    }
    {
        CLocalWhDoc other;
        ASSERT_TRUE(other.OnOpenDocument(otherPath));
        m_prompt.Reset();
        m_frame.pWarehouse = &other;
        CReconDoc opened;
        EXPECT_FALSE(opened.OnOpenDocument(lvn)) << "merged, not kept open";
        m_frame.pWarehouse = nullptr;
        EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Export subsets have been updated.") })
            << m_prompt.Texts().join(u'|').toStdString() << " asked " << m_frame.nPasswordsAsked;
        const CExclusionList* pList = FindSubset(other.GetVersion(0));
        ASSERT_NE(pList, nullptr);
        EXPECT_EQ(pList->GetLabel(), QStringLiteral("Without Q1"));
        ASSERT_TRUE(other.OnSaveDocument(otherPath));
        // And it compacts with them.
        EXPECT_EQ(other.CopyCleanFile(otherPath, otherPath), 1) << m_prompt.Texts().join(u'|').toStdString();
    }
    CLocalWhDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(otherPath));
    bool bChanged = false;
    ASSERT_TRUE(reopened.DecodeVersion(0, bChanged));
    const CExclusionList* pList = FindSubset(reopened.GetVersion(0));
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetLabel(), QStringLiteral("Without Q1"));
    EXPECT_EQ(pList->Exclude(1), 1);
}

// The version a standard is reconciled to is an index in its own file's numbering: a
// warehouse that takes a reconciliation file keeps its standard's own, never the file's,
// which may name another of its versions or none at all.
TEST_F(ReconDocTest, ImportKeepsTheStandardsOwnReconciliation)
{
    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(PathOf(QStringLiteral("MAIN.HOB"))));
    ASSERT_EQ(Add(wh, 2222, -1), 0);
    ASSERT_EQ(Add(wh, 3333, -1), 1);
    ASSERT_EQ(Add(wh, 1111, 1), 2); // reconciled to 3333 before it became the standard
    wh.SetStandard(2);
    const QString lvn = Export(wh, QStringLiteral("RECONS.LVN"));

    const QString otherPath = PathOf(QStringLiteral("SITE.HOB"));
    {
        CLocalWhDoc other;
        ASSERT_TRUE(other.CreateDocument(otherPath));
        ASSERT_EQ(Add(other, 1111, -1), 0);
        other.SetStandard(0);
        ASSERT_TRUE(other.OnSaveDocument(otherPath));
        m_frame.pWarehouse = &other;
        CReconDoc opened;
        EXPECT_FALSE(opened.OnOpenDocument(lvn)) << "merged, not kept open";
        EXPECT_EQ(other.GetVersion(0)->m_iStdVersion, -1);
        ASSERT_TRUE(other.OnSaveDocument(otherPath));
        m_frame.pWarehouse = nullptr;
    }
    CLocalWhDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(otherPath));
    ASSERT_EQ(reopened.GetVersCount(), 1u);
    EXPECT_EQ(reopened.GetVersion(0)->m_iStdVersion, -1);
}

// With no warehouse open, opening the file does nothing and keeps nothing open.
TEST_F(ReconDocTest, OpenedWithoutAWarehouseChangesNothing)
{
    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(PathOf(QStringLiteral("MAIN.HOB"))));
    ASSERT_EQ(Add(wh, 1111, -1), 0);
    wh.SetStandard(0);
    const QString lvn = Export(wh, QStringLiteral("RECONS.LVN"));
    const QByteArray bytes = vektest::ReadFile(lvn);
    CReconDoc opened;
    EXPECT_FALSE(opened.OnOpenDocument(lvn));
    EXPECT_EQ(opened.GetFile(), nullptr);
    EXPECT_EQ(vektest::ReadFile(lvn), bytes);
}

} // namespace

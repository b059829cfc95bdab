// Recovering a damaged warehouse: the versions' extra blocks (export subsets and font) come back with them.
#include "warehouse/WhDoc.h"

#include "common/BlockArray.h"
#include "common/ExclusionList.h"
#include "platform/Prompt.h"
#include "warehouse/tests/WhSaveFixtures.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace whsavetest;

namespace {

const QString kSubset = QStringLiteral("NoQ2");

class WhRecoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("STUDY.HOB"));
    }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    // A warehouse of one version with the subset kSubset (variable 2 left out), its
    // extra block written by a compaction.
    void MakeWarehouseWithSubset()
    {
        CWhDoc doc;
        doc.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
        doc.SetIdentity(kIdentity);
        ASSERT_TRUE(doc.CreateDocument(m_path));
        auto pDict = MakeVersion(1111, kVars);
        ASSERT_TRUE(WriteOne(doc, *pDict, 0));
        CExclusionList list;
        list.Initialize(doc.GetVersion(0));
        list.SetName(kSubset);
        list.SetLabel(QStringLiteral("Without Q2"));
        list.SetStatus(true, 2);
        doc.GetVersion(0)->AddExList(&list);
        doc.SetModifiedFlag();
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
        ASSERT_EQ(doc.CopyCleanFile(m_path, m_path), 1);
        ASSERT_NE(doc.GetVersEntry(0)->m_dwAttributeA, 0u);
    }

    // Cuts the last byte, so the end blocks no longer read and the open recovers.
    void CutTail()
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() - 1));
    }

    static void ExpectSubset(CWhDoc& doc)
    {
        const CVekVersDict* pDict = doc.GetVersion(0);
        ASSERT_NE(pDict, nullptr);
        ASSERT_EQ(pDict->GetNumExLists(), 1);
        const CExclusionList* pList = pDict->GetExList(0);
        EXPECT_EQ(pList->GetName(), kSubset);
        EXPECT_EQ(pList->GetLabel(), QStringLiteral("Without Q2"));
        EXPECT_EQ(pList->GetCount(), static_cast<int>(kVars));
        EXPECT_EQ(pList->Exclude(2), 1);
        EXPECT_EQ(pList->Exclude(1), 0);
    }

    QTemporaryDir m_dir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    ScriptedFrame m_frame;
    ScopedWhFrame m_scopedFrame { &m_frame };
};

TEST_F(WhRecoverTest, RecoveredVersionKeepsItsSubsets)
{
    ASSERT_NO_FATAL_FAILURE(MakeWarehouseWithSubset());
    ASSERT_NO_FATAL_FAILURE(CutTail());

    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path)) << m_prompt.Texts().join('|').toStdString();
    ASSERT_TRUE(m_prompt.Texts().contains(QStringLiteral("Attempting to recover damaged interview file")));
    ASSERT_NO_FATAL_FAILURE(ExpectSubset(doc));

    // A compaction writes the version's extra block from what the document holds: the
    // subset must survive it.
    ASSERT_EQ(doc.CopyCleanFile(m_path, m_path), 1);
    doc.DeleteContents();
    CWhDoc again;
    ASSERT_TRUE(again.OnOpenDocument(m_path)) << m_prompt.Texts().join('|').toStdString();
    ExpectSubset(again);
}

} // namespace

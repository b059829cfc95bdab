// Crash safety of the data file: every cut through the last interview and the end blocks, cuts spread over
// the file, and random damage, each opened, read and saved.
#include "common/IntDoc.h"

#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <random>

using namespace intdoctest;

namespace {

constexpr UINT kVars = 3;
constexpr UINT kInterviews = 4;

class IntDocCrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        // Three interviews saved, then a fourth and the save that follows it.
        auto pDict = MakeVersion(8888, kVars);
        CIntDoc doc;
        doc.SetDataKind(DATAKIND_AUTOMATED);
        doc.SetIdentity(kIdentity);
        ASSERT_TRUE(OpenMem(doc, QByteArray()));
        for (UINT k = 0; k < kInterviews; ++k) {
            if (k == kInterviews - 1) {
                ASSERT_TRUE(doc.OnSaveDocument(QString()));
                m_lastStart = FileBytes(doc).size();
            }
            ASSERT_TRUE(WriteOne(doc, *pDict, k));
        }
        ASSERT_TRUE(doc.OnSaveDocument(QString()));
        m_bytes = FileBytes(doc);
        for (UINT k = 0; k < kInterviews; ++k) {
            const DWORD dwTrailer = doc.GetIntEntry(k)->m_dwOffset;
            m_trailerEnd.push_back(
                dwTrailer + BLOCK_LEAD_SIZE + platform::le::Get32(m_bytes.constData(), dwTrailer + 4));
        }
    }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    // Opens the bytes and checks that every interview whose trailer lies whole
    // before `cut` reads back with its values.
    void CheckCut(CIntDoc& doc, std::int64_t cut)
    {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << m_bytes.size());
        m_prompt.Reset();
        ASSERT_TRUE(OpenMem(doc, m_bytes.left(cut))) << m_prompt.Texts().join('|').toStdString();
        UINT nWhole = 0;
        while (nWhole < kInterviews && m_trailerEnd[nWhole] <= cut)
            ++nWhole;
        ASSERT_GE(doc.GetIntCount(), nWhole);
        for (UINT k = 0; k < nWhole; ++k)
            ExpectInterview(doc, k, k, kVars);
    }

    QByteArray m_bytes;
    std::int64_t m_lastStart = 0;
    std::vector<std::int64_t> m_trailerEnd;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

TEST_F(IntDocCrashTest, EveryCutThroughTheLastInterviewAndTheEndBlocksOpens)
{
    CIntDoc doc;
    for (std::int64_t cut = m_lastStart; cut <= m_bytes.size(); ++cut) {
        CheckCut(doc, cut);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(IntDocCrashTest, CutsSpreadOverTheFileOpenOnceAnInterviewIsWhole)
{
    CIntDoc doc;
    const std::int64_t from = m_trailerEnd[0];
    const std::int64_t span = m_lastStart - from;
    for (int i = 0; i < 200; ++i) {
        CheckCut(doc, from + span * i / 200);
        if (HasFatalFailure())
            return;
    }
}

// Opens damaged copies; whatever opens is read through and saved. Only a crash
// (or a sanitizer report) fails this test.
TEST_F(IntDocCrashTest, RandomDamageNeverCrashes)
{
    std::mt19937 random(20240613);
    CIntDoc doc;
    for (int i = 0; i < 300; ++i) {
        QByteArray bytes = m_bytes;
        switch (i % 4) {
        case 0: // scattered byte changes
            for (int n = 0; n < 8; ++n)
                bytes[random() % bytes.size()] = static_cast<char>(random());
            break;
        case 1: { // a run overwritten
            const auto at = static_cast<qsizetype>(random() % bytes.size());
            for (qsizetype j = at; j < std::min<qsizetype>(bytes.size(), at + 64); ++j)
                bytes[j] = static_cast<char>(random());
            break;
        }
        case 2: // cut and followed by noise
            bytes.truncate(static_cast<qsizetype>(random() % bytes.size()));
            for (int n = 0; n < 50; ++n)
                bytes.append(static_cast<char>(random()));
            break;
        default: { // leads and lengths hit
            for (qsizetype j = 0; j + 8 <= bytes.size(); ++j) {
                if (static_cast<BYTE>(bytes[j]) == 0xBD && static_cast<BYTE>(bytes[j + 1]) == 0xBD
                    && random() % 3 == 0)
                    bytes[j + 4 + random() % 4] = static_cast<char>(random());
            }
            break;
        }
        }
        m_prompt.Reset();
        if (!OpenMem(doc, bytes))
            continue;
        for (UINT k = 0; k < doc.GetIntCount(); ++k) {
            CVekIntData* pData = doc.GetInterview(k);
            for (UINT v = 0; pData && v < pData->GetSize(); ++v)
                pData->GetVarData(v);
        }
        for (UINT n = 0; n < doc.GetVersCount(); ++n) {
            CVekVersDict* pDict = doc.GetVersion(n);
            for (UINT v = 0; pDict && v < pDict->GetVarCount(); ++v)
                pDict->GetVarInfo(v);
        }
        doc.SetModifiedFlag();
        if (doc.OnSaveDocument(QString())) {
            const QByteArray saved = FileBytes(doc);
            const UINT nCount = doc.GetIntCount();
            ASSERT_TRUE(OpenMem(doc, saved));
            EXPECT_EQ(doc.GetIntCount(), nCount);
        }
    }
}

} // namespace

// The designer killed while it builds a control file: the hidden new file a kill leaves beside the control
// file goes at the next build of that file, and that build's file is whole, for interviews and data entry.
#include "common/ZecDoc.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildDE.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/RespItems.h"
#include "interview/engine/ZicDoc.h"
#include "platform/Prompt.h"
#include "testsupport/KillWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace buildtest;

constexpr int kRounds = 3;
// Enough questions that a build spends most of its time writing its new file.
constexpr int kQuestions = 400;
constexpr qint64 kPatienceMs = 60000;

struct KillCase
{
    const char* pszName;
    int nMode;
    const char* pszFile;
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.pszName;
}

const KillCase kCases[] = {
    { "interview", BUILD_MODE_CAPI, "S.MUR" },
    { "data entry", DE_BUILD_MODE, "S.KET" },
};

class BuildKillTest : public ::testing::TestWithParam<KillCase>
{
protected:
    void SetUp() override
    {
        m_spec.Subject();
        for (int i = 1; i < kQuestions; ++i)
            m_spec.Data(QStringLiteral("Q%1").arg(i), RT_NUMBER, [](CDataItems& data) {
                auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
                pNumber->m_nDigits = 3;
                pNumber->m_lMin = 0;
                pNumber->m_lMax = 999;
            });
        ASSERT_TRUE(m_spec.Save());
        CVekValidator validator(m_spec.Doc());
        validator.Validate(m_spec.Doc().GetLCID(), GetParam().nMode, false);
        m_host.strAnswerPath = m_spec.FilePath(QString::fromLatin1(GetParam().pszFile));
        ASSERT_TRUE(Build()) << (m_host.errors.empty() ? std::string()
                                                       : m_host.errors[0].second.toStdString());
    }

    // One build, as the Build menu runs it.
    bool Build()
    {
        if (GetParam().nMode == DE_BUILD_MODE) {
            CBuildDE build(m_spec.Doc(), m_host);
            return build.OnBuildDE();
        }
        CBuildAI build(m_spec.Doc(), m_host);
        return build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR"));
    }

    QStringList Hidden() const { return vektest::HiddenFiles(m_spec.Folder()); }

    // The built file opens with a question record per question.
    void ExpectWhole()
    {
        const QString strPath = m_host.strAnswerPath;
        if (GetParam().nMode == DE_BUILD_MODE) {
            CZecDoc zec;
            ASSERT_TRUE(zec.OnOpenDocument(strPath));
            EXPECT_EQ(zec.GetDict().GetVarCount(), static_cast<UINT>(kQuestions));
        } else {
            CZicDoc zic;
            ASSERT_TRUE(zic.OnOpenDocument(strPath, true));
            EXPECT_EQ(zic.GetDict().GetVarCount(), static_cast<UINT>(kQuestions));
        }
    }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    SpecFile m_spec { QStringLiteral("S.VEK") };
    TestBuildHost m_host;
};

TEST_P(BuildKillTest, WhatAKilledBuildLeftGoesAtTheNextBuild)
{
    int nLeft = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_TRUE(vektest::KillWhenAHiddenFileShows(
            m_spec.Folder(), [this] { return Build(); }, kPatienceMs))
            << "the build in the child failed";
        nLeft += Hidden().isEmpty() ? 0 : 1;

        ASSERT_TRUE(Build()) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(Hidden(), QStringList());
        ASSERT_NO_FATAL_FAILURE(ExpectWhole());
    }
    // The kills came while a new file was there to be left.
    EXPECT_GT(nLeft, 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, BuildKillTest, ::testing::ValuesIn(kCases));

} // namespace

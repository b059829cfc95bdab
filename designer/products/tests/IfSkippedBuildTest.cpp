// A question's "if skipped" choice through the interview build: the built variable carries the choice and
// its conditions, and a question the interview jumps over stores the chosen value in the data file.
#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "designer/build/BuildAI.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/ElementItems.h"
#include "designer/model/Parser.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

using namespace buildtest;

enum class Expected { NotApplicable, Minimum, Maximum };

struct IfSkipped
{
    const char* pszWhat;
    WORD wSkipped; // the question's if-skipped flags
    const char* pszMinIf; // the conditions of Minimum and Maximum ("" none)
    const char* pszMaxIf;
    LONG lGate; // GATE's answer; below 5 the interview jumps over Q
    Expected expected; // the value Q then holds
};

void PrintTo(const IfSkipped& c, std::ostream* os)
{
    *os << c.pszWhat;
}

constexpr LONG kMin = 10;
constexpr LONG kMax = 50;
constexpr LONG kDontKnow = 97;
constexpr LONG kRefused = 98;
constexpr LONG kNotApplicable = 99;

class IfSkippedBuildTest : public ::testing::TestWithParam<IfSkipped>
{
};

TEST_P(IfSkippedBuildTest, AQuestionJumpedOverStoresTheChosenValue)
{
    const IfSkipped& c = GetParam();
    SpecFile spec(QStringLiteral("S.VEK"));
    spec.Subject();
    spec.Data(QStringLiteral("GATE"), RT_NUMBER, [](CDataItems& data) {
        auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
        pNumber->m_lMin = 0;
        pNumber->m_lMax = 9;
    });
    spec.Add(ITEM_SKIP, [](CElementItems& items) {
        auto& skip = static_cast<CSkipItems&>(items);
        skip.m_exprCondition = StoredCondition(QStringLiteral("GATE < 5"));
        skip.m_iBranchMode = BRANCH_SKIP;
        skip.m_nBranchCount = 1;
    });
    const UINT nQ = spec.Data(QStringLiteral("Q"), RT_NUMBER, [&](CDataItems& data) {
        auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
        pNumber->m_nDigits = 2;
        pNumber->m_lMin = kMin;
        pNumber->m_lMax = kMax;
        const LONG codes[SPECIAL_COUNT] = { kDontKnow, kRefused, kNotApplicable };
        for (int i = 0; i < SPECIAL_COUNT; ++i) {
            pNumber->m_arrSpecial[static_cast<size_t>(i)].iAllowed = 1;
            pNumber->m_arrSpecial[static_cast<size_t>(i)].lCode = codes[i];
        }
    });
    spec.Data(QStringLiteral("LAST"), RT_NUMBER);
    {
        CVekValidator validator(spec.Doc());
        validator.Validate(spec.Doc().GetLCID(), BUILD_MODE_CAPI, false);
        ASSERT_EQ(validator.GetErrorCount(), 0);
    }
    // The choice is made on the validated specification, as on the If Skipped page.
    SetIfSkipped(spec.Doc(), nQ, c.wSkipped, c.pszMinIf, c.pszMaxIf);
    ASSERT_TRUE(spec.Save());
    TestBuildHost host;
    const QString strMur = spec.FilePath(QStringLiteral("S.MUR"));
    host.strAnswerPath = strMur;
    {
        CBuildAI build(spec.Doc(), host);
        ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
            << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
    }

    zaitest::InterviewRunOnFile run;
    ASSERT_TRUE(run.Open(strMur)) << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
    const int iQ = VarIndex(run.Zai().GetDict(), "Q");
    run.Screen().steps = { Answer(7, QStringLiteral("7")), Answer(c.lGate, QString::number(c.lGate)),
        Answer(1, QStringLiteral("1")) };
    run.Run();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    for (const zaitest::Shown& shown : run.Screen().shown)
        EXPECT_NE(shown.nVar, iQ);
    ASSERT_TRUE(run.Finish());

    // The data file holds Q as skipped, with the value the choice gives: a
    // single bound, or the not-applicable answer's range, none of them the
    // whole allowed range a question with no choice records.
    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(reader.OnOpenDocument(run.DataBase() + QStringLiteral(".ARN")));
    ASSERT_EQ(reader.GetIntCount(), 1u);
    CVekIntData* pData = reader.GetInterview(0);
    ASSERT_NE(pData, nullptr);
    const CVekValue* pValue = pData->GetVarData(static_cast<UINT>(iQ));
    ASSERT_NE(pValue, nullptr);
    EXPECT_NE(pValue->m_wFlags & VAL_SKIP1, 0);
    CVekVersDict* pDict = reader.GetVersion(0);
    ASSERT_NE(pDict, nullptr);
    const CVekVar* pQ = pDict->GetVarInfo(static_cast<UINT>(iQ));
    ASSERT_NE(pQ, nullptr);
    LONG lMin = kMin;
    LONG lMax = kMax;
    switch (c.expected) {
    case Expected::NotApplicable:
        lMin = pQ->m_lMinNA;
        lMax = pQ->m_lMaxNA;
        ASSERT_FALSE(lMin == kMin && lMax == kMax);
        break;
    case Expected::Minimum:
        lMax = kMin;
        break;
    case Expected::Maximum:
        lMin = kMax;
        break;
    }
    EXPECT_EQ(pValue->m_range.lMin, lMin);
    EXPECT_EQ(pValue->m_range.lMax, lMax);
    reader.DeleteContents();
}

INSTANTIATE_TEST_SUITE_P(Choices, IfSkippedBuildTest,
    ::testing::Values(
        IfSkipped { "not applicable", SKIPPED_NOT_APPLICABLE, "", "", 2, Expected::NotApplicable },
        IfSkipped { "minimum", SKIPPED_MINIMUM, "", "", 2, Expected::Minimum },
        IfSkipped { "maximum", SKIPPED_MAXIMUM, "", "", 2, Expected::Maximum },
        // Two choices: the condition that holds picks one (on GATE, not on
        // SUBJECT, the first variable, which holds 7).
        IfSkipped { "maximum by its condition",
            static_cast<WORD>(SKIPPED_BY_CONDITION | SKIPPED_MINIMUM | SKIPPED_MAXIMUM), "GATE = 7",
            "GATE = 2", 2, Expected::Maximum },
        IfSkipped { "minimum by its condition",
            static_cast<WORD>(SKIPPED_BY_CONDITION | SKIPPED_MINIMUM | SKIPPED_MAXIMUM), "GATE = 3",
            "GATE = 7", 3, Expected::Minimum }));

} // namespace

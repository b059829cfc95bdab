// A question that a skip jumps over stores the code its codebook documents for it: the code the question's
// if-skipped choice names (a special code, the minimum or the maximum), for the standard and the alternate
// kind of skip. The specification is built into a .MUR and a .KET; the interview engine and the data-entry
// controller each jump over the question; the interview's data file goes through a warehouse to an SPSS
// file, which pspp reads back with its missing values.
#include "designer/model/SkipCode.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/ZecItems.h"
#include "dataentry/KetInt.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildDE.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/ElementItems.h"
#include "designer/model/Parser.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"
#include "tests/chain/ChainSteps.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace buildtest;

constexpr LONG kMin = 10;
constexpr LONG kMax = 50;
constexpr LONG kDontKnow = 97;
constexpr LONG kRefused = 98;
constexpr LONG kNotApplicable = 99;

struct SkipCodeCase
{
    const char* pszWhat;
    WORD wSkipped; // the question's if-skipped choice
    bool bOnlyNA; // Don't Know and Refused not allowed
    int iFillWith; // the skip's fill: 0 standard, 1 alternate skip code
    LONG lCode; // the code Q stores when jumped over
    const char* pszMissing; // SPSS's missing values of Q, as pspp lists them
    LONG lBound; // for a choice of a bound, the single value Q's range then holds (0: a special's range)
    const char* pszMinIf = ""; // the conditions of Minimum and Maximum
    const char* pszMaxIf = "";
};

void PrintTo(const SkipCodeCase& c, std::ostream* os)
{
    *os << c.pszWhat;
}

const SkipCodeCase kCases[] = {
    { "not applicable, the default choice", SKIPPED_NOT_APPLICABLE, false, 0, kNotApplicable, "97; 98; 99",
        0 },
    { "don't know", SKIPPED_DONT_KNOW, false, 0, kDontKnow, "97; 98; 99", 0 },
    { "refused by the alternate skip", SKIPPED_REFUSED, false, 1, kRefused, "97; 98; 99", 0 },
    { "not applicable by the alternate skip", SKIPPED_NOT_APPLICABLE, false, 1, kNotApplicable, "97; 98; 99",
        0 },
    // A bound as the skip code is a fourth missing value beside three specials, which SPSS cannot take; with
    // one special it is declared.
    { "minimum", SKIPPED_MINIMUM, true, 0, kMin, "99; 10", kMin },
    { "maximum by the alternate skip", SKIPPED_MAXIMUM, true, 1, kMax, "99; 50", kMax },
    // Several choices document no single code: the condition that holds picks the range (on GATE, keyed 2).
    { "maximum by its condition", static_cast<WORD>(SKIPPED_BY_CONDITION | SKIPPED_MINIMUM | SKIPPED_MAXIMUM),
        true, 0, -1, "99", kMax, "GATE = 7", "GATE = 2" },
};

// The entry form: remembers each data record's variable.
class Form : public CKetForm
{
public:
    int AddQuestion(UINT nRecord, const CZecDataItems& items) override
    {
        records.push_back(nRecord);
        vars.push_back(items.m_nVarIndex);
        return static_cast<int>(records.size()) - 1;
    }
    void RefreshQuestion(int) override { }
    int GetFieldCount() const override { return static_cast<int>(records.size()); }

    std::vector<UINT> records;
    std::vector<int> vars;
};

class SkipCodeTest : public ::testing::TestWithParam<SkipCodeCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_out.isValid()); }

    // SUBJECT, GATE (0-9), a skip over Q when GATE < 5, Q (10-50 with its
    // specials), LAST; Q's if-skipped choice made on the validated document.
    void MakeSpecification(const SkipCodeCase& c)
    {
        spec.Subject();
        spec.Data(QStringLiteral("GATE"), RT_NUMBER, [](CDataItems& data) {
            auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
            pNumber->m_lMin = 0;
            pNumber->m_lMax = 9;
        });
        spec.Add(ITEM_SKIP, [&](CElementItems& items) {
            auto& skip = static_cast<CSkipItems&>(items);
            skip.m_exprCondition = StoredCondition(QStringLiteral("GATE < 5"));
            skip.m_iBranchMode = BRANCH_SKIP;
            skip.m_nBranchCount = 1;
            skip.m_iFillWith = c.iFillWith;
        });
        const UINT nQ = spec.Data(QStringLiteral("Q"), RT_NUMBER, [&](CDataItems& data) {
            auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
            pNumber->m_nDigits = 2;
            pNumber->m_lMin = kMin;
            pNumber->m_lMax = kMax;
            const LONG codes[SPECIAL_COUNT] = { kDontKnow, kRefused, kNotApplicable };
            for (int i = 0; i < SPECIAL_COUNT; ++i)
                pNumber->m_arrSpecial[static_cast<size_t>(i)]
                    = { (c.bOnlyNA && i != SPECIAL_NA) ? 0 : 1, codes[i], SPECIAL_BRANCH_DEFAULT };
        });
        spec.Data(QStringLiteral("LAST"), RT_NUMBER);
        for (const int nMode : { BUILD_MODE_CAPI, DE_BUILD_MODE }) {
            CVekValidator validator(spec.Doc());
            validator.Validate(spec.Doc().GetLCID(), nMode, false);
            const CErrorList& list = validator.GetErrorList();
            for (int i = 0; i < list.GetCount(); ++i)
                ADD_FAILURE() << list.Message(i).toStdString();
        }
        m_pQ = SetIfSkipped(spec.Doc(), nQ, c.wSkipped, c.pszMinIf, c.pszMaxIf);
        ASSERT_TRUE(spec.Save());
    }

    QString Out(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }

    // Q's value as jumped over: its stored code, the kind of skip and, for a
    // bound, the range the if-skipped choice gives.
    static void ExpectSkipped(const CVekValue* pValue, const SkipCodeCase& c)
    {
        ASSERT_NE(pValue, nullptr);
        EXPECT_EQ(pValue->m_lData, c.lCode);
        EXPECT_EQ(pValue->m_wFlags & VAL_SKIPPED, c.iFillWith != 0 ? VAL_SKIP2 : VAL_SKIP1);
        if (c.lBound != 0) {
            EXPECT_EQ(pValue->m_range.lMin, c.lBound);
            EXPECT_EQ(pValue->m_range.lMax, c.lBound);
        }
    }

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
    CNullWhFrame frame;
    ScopedWhFrame useFrame { &frame };
    SpecFile spec { QStringLiteral("S.VEK") };
    TestBuildHost host;
    QTemporaryDir m_out;
    std::unique_ptr<CElementItems> m_pQ;
};

TEST_P(SkipCodeTest, TheInterviewStoresAndExportsTheCodebooksSkipCode)
{
    const SkipCodeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeSpecification(c));
    const QString strMur = spec.FilePath(QStringLiteral("S.MUR"));
    host.strAnswerPath = strMur;
    {
        CBuildAI build(spec.Doc(), host);
        ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
            << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
    }

    const QString strArn = Out("S1.ARN");
    {
        zaitest::InterviewRunOnFile run;
        ASSERT_TRUE(run.Open(strMur)) << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
        CVekVersDict& dict = run.Zai().GetDict();
        const int iQ = VarIndex(dict, "Q");
        ASSERT_GE(iQ, 0);
        // The code the codebook prints for Q is the one the build gave it.
        EXPECT_EQ(
            ElementSkipCode(dynamic_cast<const CDataItems&>(*m_pQ), *dict.GetVarInfo(static_cast<UINT>(iQ))),
            c.lCode);
        run.Screen().steps = { Answer(7, QStringLiteral("7")), Answer(2, QStringLiteral("2")),
            Answer(1, QStringLiteral("1")) };
        run.Run();
        EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
        for (const zaitest::Shown& shown : run.Screen().shown)
            EXPECT_NE(shown.nVar, iQ);
        ASSERT_TRUE(run.Finish());
        ASSERT_TRUE(QFile::copy(run.DataBase() + QStringLiteral(".ARN"), strArn));

        CIntDoc reader;
        reader.SetDataKind(DATAKIND_AUTOMATED);
        ASSERT_TRUE(reader.OnOpenDocument(strArn));
        ASSERT_EQ(reader.GetIntCount(), 1u);
        CVekIntData* pData = reader.GetInterview(0);
        ASSERT_NE(pData, nullptr);
        ExpectSkipped(pData->GetVarData(static_cast<UINT>(iQ)), c);
        reader.DeleteContents();
    }

    // Through a warehouse to SPSS: the special codes are written as stored.
    const QString strWh = Out("STUDY.HUX");
    ASSERT_EQ(chain::ArnIntoNewWarehouse(strArn, strWh), 1) << prompt.Texts().join('|').toStdString();
    CWhDoc wh;
    ASSERT_TRUE(wh.OnOpenDocument(strWh)) << prompt.Texts().join('|').toStdString();
    const WhExportResult result = CWhExport(wh).Export(EXPORT_SPSS17, Out("s.sav"), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    const QByteArray pspp = chain::PsppReadBack(Out("s.sav"), Out("values.csv"), Out("read.sps"), QStringLiteral("Q"));
    EXPECT_EQ(vektest::ReadFile(Out("values.csv")).toStdString(),
        "SUBJECT,GATE,Q,LAST\n7,2," + std::to_string(c.lCode) + ",1\n")
        << pspp.toStdString();
    QByteArray missing("(no line)");
    for (const QByteArray& line : pspp.split('\n'))
        if (line.startsWith("Q,"))
            missing = line.mid(line.lastIndexOf(',') + 1).trimmed();
    EXPECT_EQ(missing.toStdString(), c.pszMissing) << pspp.toStdString();
}

TEST_P(SkipCodeTest, DataEntryStoresTheCodebooksSkipCode)
{
    const SkipCodeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeSpecification(c));
    host.strAnswerPath = spec.FilePath(QStringLiteral("S.KET"));
    {
        CBuildDE build(spec.Doc(), host);
        ASSERT_TRUE(build.OnBuildDE()) << build.LastError().toStdString();
    }
    CKetInt ket;
    ASSERT_TRUE(ket.OpenControlFile(host.strAnswerPath)) << prompt.Texts().join('|').toStdString();
    CVekVersDict& dict = ket.GetDict();
    platform::MemFile file;
    CVekIntData data;
    dict.BeginInterview(1, &data, &file);
    ket.SetData(&dict, &data, Out("S.PEL"));
    ket.SetMode(KETMODE_ENTER);
    Form form;
    ASSERT_TRUE(ket.BuildForm(&form));
    const int iGate = VarIndex(dict, "GATE");
    const int iQ = VarIndex(dict, "Q");
    const int iLast = VarIndex(dict, "LAST");
    const auto fieldOf = [&](int iVar) {
        const auto it = std::find(form.vars.begin(), form.vars.end(), iVar);
        return it == form.vars.end() ? -1 : static_cast<int>(it - form.vars.begin());
    };
    const int nGate = fieldOf(iGate);
    ASSERT_GE(nGate, 0);
    ASSERT_GE(fieldOf(iQ), 0);

    // GATE keyed 2: the skip passes over Q and entry goes on at LAST.
    ASSERT_EQ(ket.SetValue(ket.GetVarInfo(static_cast<UINT>(iGate)), QStringLiteral("2"), false, true),
        KETSET_STORED);
    ket.SetCurrentRecord(form.records[static_cast<size_t>(nGate)]);
    EXPECT_EQ(ket.RunChecks(), fieldOf(iLast));
    ExpectSkipped(data.GetVarData(static_cast<UINT>(iQ)), c);
}

INSTANTIATE_TEST_SUITE_P(Choices, SkipCodeTest, ::testing::ValuesIn(kCases));

} // namespace

// Special answers through real files: a specification whose questions allow Don't Know, Refused and Not
// Applicable with codes of its own is built into a .MUR and a .KET, each built dictionary read back, an
// interview answered with special answers stored into an .ARN, and that data file warehoused and exported to
// SPSS, where pspp reads the values and the missing values.
#include "common/ZecDoc.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildDE.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/ElementItems.h"
#include "testsupport/TestSupport.h"
#include "tests/chain/ChainSteps.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace buildtest;

const char* const kHealth[] = { "Excellent", "Very good", "Good", "Fair", "Poor" };

// What a built variable carries for its special answers: the designated codes, where they sit in the code
// list, the values a special answer takes in calculations, and the skip values.
struct VarRow
{
    const char* name;
    int iCodeDK, iCodeRef, iCodeNA;
    int indexDK, indexRef, indexNA;
    LONG lMinDK, lMaxDK, lMinRef, lMaxRef, lMinNA, lMaxNA;
    LONG lSkip; // both kinds of skip
};

// HEALTH: codes 1-5 then DK 7, REF 8, NA 9. AGE: 0-120 with DK 998 and REF 999, NA not allowed. The
// calculation groups are the options' defaults: Don't Know and Refused as the allowed range, Not Applicable
// as zero. A skipped question stores its Not Applicable code (the default if-skipped choice), or no code
// when it allows none.
const VarRow kVars[] = {
    { "HEALTH", 7, 8, 9, 5, 6, 7, 1, 5, 1, 5, 0, 0, 9 },
    { "AGE", 998, 999, -1, 0, 1, -1, 0, 120, 0, 120, 0, 0, -1 },
};

void ExpectSpecials(CVekVersDict& dict, const char* file)
{
    for (const VarRow& r : kVars) {
        SCOPED_TRACE(testing::Message() << file << " " << r.name);
        const int iVar = VarIndex(dict, r.name);
        ASSERT_GE(iVar, 0);
        const CVekVar* p = dict.GetVarInfo(static_cast<UINT>(iVar));
        EXPECT_EQ(p->m_iCodeDK, r.iCodeDK);
        EXPECT_EQ(p->m_iCodeRef, r.iCodeRef);
        EXPECT_EQ(p->m_iCodeNA, r.iCodeNA);
        EXPECT_EQ(p->m_indexDK, r.indexDK);
        EXPECT_EQ(p->m_indexRef, r.indexRef);
        EXPECT_EQ(p->m_indexNA, r.indexNA);
        // Each designated index names the designated code in the code list.
        for (const auto& [index, code] : { std::pair { r.indexDK, r.iCodeDK },
                 std::pair { r.indexRef, r.iCodeRef }, std::pair { r.indexNA, r.iCodeNA } })
            if (index >= 0) {
                ASSERT_LT(static_cast<size_t>(index), p->m_Codes.size());
                EXPECT_EQ(static_cast<int>(p->m_Codes[static_cast<size_t>(index)]), code);
            }
        EXPECT_EQ(p->m_lMinDK, r.lMinDK);
        EXPECT_EQ(p->m_lMaxDK, r.lMaxDK);
        EXPECT_EQ(p->m_lMinRef, r.lMinRef);
        EXPECT_EQ(p->m_lMaxRef, r.lMaxRef);
        EXPECT_EQ(p->m_lMinNA, r.lMinNA);
        EXPECT_EQ(p->m_lMaxNA, r.lMaxNA);
        EXPECT_EQ(p->m_lSkip1, r.lSkip);
        EXPECT_EQ(p->m_lSkip2, r.lSkip);
    }
}

// A step that answers with a special answer as the question screen's special buttons do.
zaitest::Step AnswerSpecial(zaitest::InterviewRunOnFile& run, int nSpecial)
{
    return [&run, nSpecial](const zaitest::Shown& shown, CVekValue*) {
        CVekVar* pVar
            = shown.nVar >= 0 ? run.Zai().GetDict().GetVarInfo(static_cast<UINT>(shown.nVar)) : nullptr;
        EXPECT_NE(pVar, nullptr);
        if (pVar)
            pVar->SetSpec(nSpecial);
        return ZAI_NEXT;
    };
}

class SpecialCodes : public chain::ChainTest
{
protected:
    SpecialCodes()
        : ChainTest(QStringLiteral("HEALTH.VEK"))
    {
    }

    void MakeSpecification()
    {
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        spec.Data(QStringLiteral("HEALTH"), RT_PICKONE, [](CDataItems& data) {
            QStringList texts;
            for (const char* t : kHealth)
                texts << QString::fromLatin1(t);
            SetPickOneCodes(data, texts);
            auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
            const LONG codes[] = { 7, 8, 9 };
            for (int i = 0; i < SPECIAL_COUNT; ++i)
                pPick->m_arrSpecial[static_cast<size_t>(i)] = { 1, codes[i], SPECIAL_BRANCH_DEFAULT };
        });
        spec.Data(QStringLiteral("AGE"), RT_NUMBER, [](CDataItems& data) {
            auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
            pNumber->m_nDigits = 3;
            pNumber->m_lMin = 0;
            pNumber->m_lMax = 120;
            pNumber->m_arrSpecial[0] = { 1, 998, SPECIAL_BRANCH_DEFAULT };
            pNumber->m_arrSpecial[1] = { 1, 999, SPECIAL_BRANCH_DEFAULT };
            pNumber->m_arrSpecial[2] = { 0, 997, SPECIAL_BRANCH_DEFAULT };
        });
        ASSERT_TRUE(spec.Save());
    }

    void Validate(CVekDoc& doc, int nMode)
    {
        CVekValidator validator(doc);
        if (!validator.Validate(doc.GetLCID(), nMode, false)) {
            const CErrorList& list = validator.GetErrorList();
            for (int i = 0; i < list.GetCount(); ++i)
                ADD_FAILURE() << list.Message(i).toStdString();
        }
    }

};

TEST_F(SpecialCodes, SpecialAnswersKeepTheirOwnCodesFromBuildToExport)
{
    ASSERT_NO_FATAL_FAILURE(MakeSpecification());
    const QString strVek = Out("HEALTH.VEK");
    ASSERT_TRUE(QFile::copy(spec.Path(), strVek));
    CVekDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(strVek, false)) << prompt.Texts().join('|').toStdString();

    // The interview build.
    ASSERT_NO_FATAL_FAILURE(Validate(doc, BUILD_MODE_CAPI));
    host.strAnswerPath = Out("HEALTH.MUR");
    {
        CBuildAI build(doc, host);
        ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
            << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
    }

    // The interview: HEALTH answered Don't Know, AGE Refused.
    const QString strArn = Out("SITE1.ARN");
    {
        zaitest::InterviewRunOnFile run;
        ASSERT_TRUE(run.Open(Out("HEALTH.MUR"))) << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
        ASSERT_NO_FATAL_FAILURE(ExpectSpecials(run.Zai().GetDict(), "HEALTH.MUR"));
        run.Screen().steps
            = { Answer(41, QStringLiteral("41")), AnswerSpecial(run, 1), AnswerSpecial(run, 2) };
        run.Run();
        EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
        EXPECT_EQ(run.Screen().nOverrun, 0);
        CVekVersDict& dict = run.Zai().GetDict();
        const struct
        {
            const char* name;
            LONG lData;
            WORD wSpecial;
            int nText;
        } answers[] = { { "HEALTH", 7, VAL_DK, 17 }, { "AGE", 999, VAL_REF, 18 } };
        for (const auto& a : answers) {
            const CVekVar* pVar = dict.GetVarInfo(static_cast<UINT>(VarIndex(dict, a.name)));
            EXPECT_EQ(pVar->GetValue(), a.lData) << a.name;
            EXPECT_EQ(pVar->GetFlags() & 0x3F, a.wSpecial) << a.name;
            EXPECT_EQ(pVar->GetDisp(), CTransItems::DefaultText(a.nText)) << a.name;
        }
        ASSERT_TRUE(run.Finish());
        ASSERT_TRUE(QFile::copy(run.DataBase() + QStringLiteral(".ARN"), strArn));
    }

    // The data-entry build fills its dictionary the same way.
    host.strAnswerPath = Out("HEALTH.KET");
    {
        CBuildDE build(doc, host);
        ASSERT_TRUE(build.OnBuildDE()) << build.LastError().toStdString();
    }
    {
        CZecDoc ket;
        ASSERT_TRUE(ket.OnOpenDocument(host.strAnswerPath)) << prompt.Texts().join('|').toStdString();
        ASSERT_NO_FATAL_FAILURE(ExpectSpecials(ket.GetDict(), "HEALTH.KET"));
    }

    // The data file read back through a warehouse and its SPSS export.
    const QString strWh = Out("STUDY.HUX");
    ASSERT_EQ(chain::ArnIntoNewWarehouse(strArn, strWh), 1) << prompt.Texts().join('|').toStdString();
    CWhDoc wh;
    ASSERT_TRUE(wh.OnOpenDocument(strWh)) << prompt.Texts().join('|').toStdString();
    const WhExportResult result = CWhExport(wh).Export(EXPORT_SPSS17, Out("health.sav"), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    const QByteArray pspp = chain::PsppReadBack(Out("health.sav"), Out("values.csv"), Out("read.sps"), QStringLiteral("HEALTH AGE"));
    EXPECT_EQ(vektest::ReadFile(Out("values.csv")), QByteArray("SUBJECT,HEALTH,AGE\n41,7,999\n"))
        << pspp.toStdString();
    // The Variables table's last column is the missing values: exactly the special codes each allows.
    const auto missingOf = [&pspp](const char* name) {
        for (const QByteArray& line : pspp.split('\n'))
            if (line.startsWith(QByteArray(name) + ','))
                return line.mid(line.lastIndexOf(',') + 1).trimmed();
        return QByteArray("(no line)");
    };
    EXPECT_EQ(missingOf("HEALTH"), QByteArray("7; 8; 9")) << pspp.toStdString();
    EXPECT_EQ(missingOf("AGE"), QByteArray("998; 999")) << pspp.toStdString();
}

} // namespace

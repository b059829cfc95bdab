// Exports that would carry no variable, through real files: a specification whose only variables its author
// kept out of exported data is built into a .MUR, an interview is taken by the engine and warehoused, and
// every export type is asked for: each is refused with its message, writes no file and reports nothing as
// exported. A format library whose variable names SAS refuses is refused before its index file is asked for.
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/ElementItems.h"
#include "designer/model/OptsItems.h"
#include "tests/chain/ChainSteps.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportSasFormats.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"

#include <QDir>
#include <QFile>

#include <deque>

#include <gtest/gtest.h>

namespace {

using namespace buildtest;

// A questionnaire built and taken once, warehoused in STUDY.HUX; edit shapes its elements.
class ExportChain : public chain::ChainTest
{
protected:
    ExportChain()
        : ChainTest(QStringLiteral("SURVEY.VEK"))
    {
    }

    void MakeWarehouse(const std::function<void(buildtest::SpecFile&)>& edit, std::deque<zaitest::Step> steps)
    {
        edit(spec);
        ASSERT_TRUE(spec.Save());
        const QString strVek = Out("SURVEY.VEK");
        ASSERT_TRUE(QFile::copy(spec.Path(), strVek));
        CVekDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(strVek, false)) << prompt.Texts().join('|').toStdString();
        {
            // A questionnaire without a subject variable is warned of, and built.
            CVekValidator validator(doc);
            validator.Validate(doc.GetLCID(), BUILD_MODE_CAPI, false);
            const CErrorList& list = validator.GetErrorList();
            for (int i = 0; i < list.GetCount(); ++i)
                EXPECT_EQ(validator.GetErrorCount(), 0u) << list.Message(i).toStdString();
            host.strAnswerPath = Out("SURVEY.MUR");
            host.yesTo.insert(426); // proceed despite the warning
            CBuildAI build(doc, host);
            ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
                << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
        }
        const QString strArn = Out("S1.ARN");
        {
            zaitest::InterviewRunOnFile run;
            ASSERT_TRUE(run.Open(Out("SURVEY.MUR"))) << run.prompt.Texts().join(u'\n').toStdString();
            run.Screen().steps = std::move(steps);
            run.Run();
            EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
            ASSERT_TRUE(run.Finish());
            ASSERT_TRUE(QFile::copy(run.DataBase() + QStringLiteral(".ARN"), strArn));
        }
        ASSERT_EQ(chain::ArnIntoNewWarehouse(strArn, Out("STUDY.HUX")), 1)
            << prompt.Texts().join('|').toStdString();
        ASSERT_TRUE(m_wh.OnOpenDocument(Out("STUDY.HUX"))) << prompt.Texts().join('|').toStdString();
        ASSERT_TRUE(QDir(m_out.path()).mkdir(QStringLiteral("out")));
    }

    // The folder the exports write to, and what it holds.
    QString Target(const char* name) const
    {
        return m_out.filePath(QStringLiteral("out/") + QLatin1String(name));
    }
    QStringList Written() const
    {
        return QDir(m_out.filePath(QStringLiteral("out")))
            .entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    CWhDoc m_wh;
};

// The interview's date and elapsed time, both kept out of exported data by the author, and no question.
void OnlyUnexported(buildtest::SpecFile& spec)
{
    spec.Doc().GetOptions().SetString(OPT_SUBJECT_VAR, QString());
    ASSERT_TRUE(spec.Doc().WriteOptions(false));
    for (const auto& [name, iKind] : { std::pair { "TODAY", 0 }, std::pair { "ELAPSED", 2 } })
        spec.Add(ITEM_AUTO, [&](CElementItems& items) {
            auto& a = static_cast<CAutoItems&>(items);
            a.m_strVarName = QString::fromLatin1(name);
            a.m_iAutoKind = iKind;
            a.m_iNoExport = 1;
        });
}

struct NothingCase
{
    const char* name;
    UINT nType;
    const char* file;
};

void PrintTo(const NothingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportNothing : public ExportChain, public testing::WithParamInterface<NothingCase>
{
};

TEST_P(ExportNothing, IsRefusedWithItsMessageAndWritesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(MakeWarehouse(OnlyUnexported, {}));
    ASSERT_EQ(m_wh.GetIntCount(), 1u);
    bool bAsked = false;
    CWhExport exporter(m_wh);
    exporter.SetIndexPathAsker([&](const QString& strDefault) {
        bAsked = true;
        return strDefault;
    });
    const WhExportResult result
        = exporter.Export(GetParam().nType, Target(GetParam().file), WH_SUBSET_DESIGNER);
    EXPECT_FALSE(result.bDone);
    EXPECT_EQ(result.nExported, 0u);
    const char* pszMessage
        = GetParam().nType == EXPORT_SAS_FORMATS ? MSG_SAS_FORMATS_NO_VARIABLES : MSG_EXPORT_NO_VARIABLES;
    EXPECT_EQ(result.strReport.toStdString(), pszMessage);
    EXPECT_FALSE(result.strReport.contains(QStringLiteral("exported")));
    EXPECT_FALSE(bAsked);
    EXPECT_TRUE(Written().isEmpty()) << Written().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryType, ExportNothing,
    testing::Values(NothingCase { "Spss61", EXPORT_SPSS61, "survey.sav" },
        NothingCase { "Spss17", EXPORT_SPSS17, "survey.sav" },
        NothingCase { "Stata", EXPORT_STATA, "survey.dta" },
        NothingCase { "SasTransport", EXPORT_SAS_XPORT, "survey.xpt" },
        NothingCase { "SasFormatLibrary", EXPORT_SAS_FORMATS, "formats.xpt" },
        NothingCase { "SasXml", EXPORT_SAS_XML, "survey.xml" },
        NothingCase { "RelationalDatabase", EXPORT_ACCESS_RELATIONAL, "survey.mdb" },
        NothingCase { "FlatDatabase", EXPORT_ACCESS_FLAT, "survey.mdb" },
        NothingCase { "Text", EXPORT_TEXT, "survey.txt" }),
    [](const testing::TestParamInfo<NothingCase>& info) { return std::string(info.param.name); });

// The same version with every variable written: the designer's settings are what left them out.
TEST_F(ExportChain, AllVariablesOfThatVersionExport)
{
    ASSERT_NO_FATAL_FAILURE(MakeWarehouse(OnlyUnexported, {}));
    const WhExportResult result = CWhExport(m_wh).Export(EXPORT_STATA, Target("survey.dta"), WH_SUBSET_ALL);
    EXPECT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.nExported, 1u);
    EXPECT_EQ(Written(), QStringList { QStringLiteral("survey.dta") });
}

// A variable name SAS refuses ends a format library before its index file is asked for.
TEST_F(ExportChain, AFormatLibraryChecksTheNamesBeforeAskingForTheIndex)
{
    ASSERT_NO_FATAL_FAILURE(MakeWarehouse(
        [](buildtest::SpecFile& s) {
            s.Subject();
            s.Data(QStringLiteral("HOUSEHOLD"), RT_YESNO);
        },
        { Answer(7, QStringLiteral("7")), Answer(1, QStringLiteral("Yes")) }));
    bool bAsked = false;
    CWhExport exporter(m_wh);
    exporter.SetIndexPathAsker([&](const QString& strDefault) {
        bAsked = true;
        return strDefault;
    });
    const WhExportResult result = exporter.Export(EXPORT_SAS_FORMATS, Target("formats.xpt"), WH_SUBSET_ALL);
    EXPECT_FALSE(result.bDone);
    EXPECT_EQ(result.strReport.toStdString(),
        "Cannot create export file:\n\nVariable name HOUSEHOLD exceeds 8 character limit in SAS Transport "
        "files.");
    EXPECT_FALSE(bAsked);
    EXPECT_TRUE(Written().isEmpty()) << Written().join(u' ').toStdString();
}

} // namespace

// What the exports write beside the values, through real files: a specification with a number of one decimal
// place and an automatic variable with its own Variable Label is built into a .MUR, two interviews are taken
// by the engine, and the data files are read by xal and through a warehouse: its details, its text export and
// the SPSS, Stata and SAS transport files, each read back by an outside reader.
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/ElementItems.h"
#include "tests/chain/ChainSteps.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"
#include "warehouse/IntDetails.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"
#include "xal/XalDoc.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace buildtest;

// SetUp builds a specification with SUBJECT, a one-decimal WEIGHT and an automatic ELAPSED
// variable into SURVEY.MUR, then runs one interview per subject. Each interview's data file is
// kept under its own name, and both files are copied into a new warehouse that m_wh then holds
// open. The first test exports three transport formats, reads each back with pspp or pandas, and
// checks both labels there and in the interview details. The second compares WEIGHT as xal writes
// it for each data file against the warehouse's text export. Both tests depend on m_arns and m_wh
// as SetUp leaves them.
constexpr char kAutoLabel[] = "Minutes taken (computed)";
constexpr char kWeightLabel[] = "Weight in kilograms";

// Answers every read-password request with false, so no password is ever supplied to the text
// export that receives it.
class NoPasswords : public IXalPasswordProvider
{
public:
    bool GetReadPassword(UINT, const CVekVersDict&, QString&) override { return false; }
};

// The text of a UTF-16LE file without its byte-order marks.
QString Utf16Text(const QString& strPath)
{
    const QByteArray bytes = vektest::ReadFile(strPath);
    // The bytes are taken as QChar units in the host's byte order, which matches UTF-16LE on a
    // little-endian machine; an odd trailing byte is dropped by the halving.
    QString str(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    // Every U+FEFF is removed, wherever it occurs in the text, not just a leading one.
    str.remove(QChar(0xFEFF));
    return str;
}

class ExportTexts : public chain::ChainTest
{
protected:
    ExportTexts()
        : ChainTest(QStringLiteral("SURVEY.VEK"))
    {
    }
    void SetUp() override
    {
        ChainTest::SetUp();
        // If the base fixture already failed fatally, building and interviewing are skipped.
        if (HasFatalFailure())
            return;
        // Assertions inside MakeAndBuild only return from it, so this wrapper is what stops SetUp
        // on a failed build.
        ASSERT_NO_FATAL_FAILURE(MakeAndBuild());
        const struct
        {
            LONG lSubject;
            LONG lTenths;
            const char* disp;
        } people[] = { { 1, 725, "72.5" }, { 2, 900, "90" } };
        for (const auto& p : people) {
            // Gives S1.ARN and S2.ARN, so each interview's data survives as a separate source
            // file.
            const QString strArn = Out("S%1.ARN").arg(p.lSubject);
            zaitest::InterviewRunOnFile run;
            ASSERT_TRUE(run.Open(Out("SURVEY.MUR"))) << run.prompt.Texts().join(u'\n').toStdString();
            // SUBJECT and WEIGHT are the only answered questions; ELAPSED is automatic and takes
            // no step.
            run.Screen().steps = { Answer(p.lSubject, QString::number(p.lSubject)),
                chain::AnswerScaled(p.lTenths, 10, QString::fromLatin1(p.disp)) };
            run.Run();
            EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
            ASSERT_TRUE(run.Finish());
            ASSERT_TRUE(QFile::copy(run.DataBase() + QStringLiteral(".ARN"), strArn));
            m_arns << strArn;
        }
        {
            // The block ends this writing document's life before m_wh opens the same file.
            CWhDoc warehouse;
            warehouse.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
            ASSERT_TRUE(warehouse.CreateDocument(Out("STUDY.HUX")));
            for (const QString& strArn : m_arns) {
                CWhDoc source;
                UINT nCount = 0;
                // Each AutoCopy appends one data file's interviews to the warehouse; the count it
                // reports is not checked.
                ASSERT_TRUE(source.AutoCopy(strArn, &warehouse, nCount))
                    << prompt.Texts().join('|').toStdString();
            }
        }
        ASSERT_TRUE(m_wh.OnOpenDocument(Out("STUDY.HUX"))) << prompt.Texts().join('|').toStdString();
        // One interview per copied data file.
        ASSERT_EQ(m_wh.GetIntCount(), 2u);
    }

    // SUBJECT, WEIGHT (one decimal place) and ELAPSED, the interview's elapsed time, labelled by its author.
    void MakeAndBuild()
    {
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        spec.Data(QStringLiteral("WEIGHT"), RT_NUMBER, [](CDataItems& data) {
            auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
            pNumber->m_nDigits = 3;
            pNumber->m_nDecimals = 1;
            pNumber->m_lMin = 0;
            pNumber->m_lMax = 300;
            data.m_strLabel = QString::fromLatin1(kWeightLabel);
        });
        spec.Add(ITEM_AUTO, [](CElementItems& items) {
            auto& a = static_cast<CAutoItems&>(items);
            a.m_strVarName = QStringLiteral("ELAPSED");
            a.m_iAutoKind = 2;
            a.m_strLabel = QString::fromLatin1(kAutoLabel);
        });
        ASSERT_TRUE(spec.Save());
        const QString strVek = Out("SURVEY.VEK");
        ASSERT_TRUE(QFile::copy(spec.Path(), strVek));
        CVekDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(strVek, false)) << prompt.Texts().join('|').toStdString();
        // Writes SURVEY.MUR, which each interview run opens.
        chain::ValidateAndBuildMur(doc, host, Out("SURVEY.MUR"));
    }

    QStringList m_arns;
    CWhDoc m_wh;
};

TEST_F(ExportTexts, AnAutomaticVariablesOwnLabelReachesEveryExportAndTheDetails)
{
    for (const auto& [nType, name] : { std::pair { EXPORT_SPSS17, "survey.sav" },
             std::pair { EXPORT_STATA, "survey.dta" }, std::pair { EXPORT_SAS_XPORT, "survey.xpt" } }) {
        const WhExportResult result = CWhExport(m_wh).Export(nType, Out(name), WH_SUBSET_ALL);
        ASSERT_TRUE(result.bDone) << name << ": " << result.strReport.toStdString();
    }
    // Only the SPSS file goes to pspp; the Stata and SAS files are read by Python below.
    const QByteArray pspp = chain::PsppReadBack(
        Out("survey.sav"), Out("values.csv"), Out("read.sps"), QStringLiteral("WEIGHT ELAPSED"));
    // The Variables table: name, position, label, ...
    const auto labelOf = [&pspp](const char* name) {
        for (const QByteArray& line : pspp.split('\n'))
            if (line.startsWith(QByteArray(name) + ','))
                return line.split(',').value(2);
        return QByteArray("(no line)");
    };
    EXPECT_EQ(labelOf("ELAPSED"), QByteArray(kAutoLabel)) << pspp.toStdString();
    EXPECT_EQ(labelOf("WEIGHT"), QByteArray(kWeightLabel)) << pspp.toStdString();

    const QJsonObject stata = chain::PythonJson(QStringLiteral("import json, sys\n"
                                                    "import pandas as pd\n"
                                                    "with pd.read_stata(sys.argv[1], iterator=True) as r:\n"
                                                    "    print(json.dumps(r.variable_labels()))\n"),
        Out("survey.dta"));
    // Stata keys are lowercase here while SAS keys below are uppercase, as each export names the
    // variables.
    EXPECT_EQ(stata[QStringLiteral("elapsed")].toString(), QLatin1String(kAutoLabel));
    EXPECT_EQ(stata[QStringLiteral("weight")].toString(), QLatin1String(kWeightLabel));

    const QJsonObject sas
        = chain::PythonJson(QStringLiteral("import json, sys\n"
                                "from pandas.io.sas.sas_xport import XportReader\n"
                                "with XportReader(sys.argv[1]) as r:\n"
                                "    print(json.dumps({f['name'].decode().strip():\n"
                                "        f['label'].decode().strip() for f in r.fields}))\n"),
            Out("survey.xpt"));
    EXPECT_EQ(sas[QStringLiteral("ELAPSED")].toString(), QLatin1String(kAutoLabel));
    EXPECT_EQ(sas[QStringLiteral("WEIGHT")].toString(), QLatin1String(kWeightLabel));

    // The interview details sheet lists each variable with the same label.
    QStringList details;
    // Interview 0 is the first interview warehoused; the expected order WEIGHT then ELAPSED
    // follows the details' order.
    for (const CIntDetails::Value& v : CIntDetails::Values(&m_wh, 0)) {
        if (v.strName == QLatin1String("ELAPSED") || v.strName == QLatin1String("WEIGHT"))
            details << v.strName + QLatin1Char('=') + v.strLabel;
    }
    EXPECT_EQ(details.join(u'|').toStdString(),
        QStringLiteral("WEIGHT=%1|ELAPSED=%2").arg(kWeightLabel, kAutoLabel).toStdString());
}

// The text export's rule for numbers: a whole value as an integer, any other with six decimals, whatever
// the variable's decimal places; xal and the warehouse's text export write the same fields.
TEST_F(ExportTexts, XalAndTheWarehouseWriteOneDecimalNumbersByTheTextExportsRule)
{
    QStringList weights;
    for (const QString& strArn : m_arns) {
        CXalDoc xal;
        ASSERT_TRUE(xal.OnOpenDocument(strArn)) << prompt.Texts().join('|').toStdString();
        NoPasswords none;
        const QString strText = CXalDoc::OutputPathFor(strArn);
        ASSERT_TRUE(xal.ExportToText(strText, none)) << prompt.Texts().join('|').toStdString();
        // Splitting on CRLF with empty parts skipped means a trailing line end adds no row,
        // leaving the header and one data row.
        const QStringList lines = Utf16Text(strText).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << Utf16Text(strText).toStdString();
        const QStringList names = lines[0].split(u',');
        const QStringList values = lines[1].split(u',');
        ASSERT_EQ(names.size(), values.size());
        weights << values[names.indexOf(QStringLiteral("WEIGHT"))];
    }
    // 72.5 is not whole, so it gets six decimals; 90.0 is whole and is written as an integer,
    // despite WEIGHT's one decimal place.
    EXPECT_EQ(weights, (QStringList { QStringLiteral("72.500000"), QStringLiteral("90") }));

    const WhExportResult result = CWhExport(m_wh).Export(EXPORT_TEXT, Out("survey.txt"), WH_SUBSET_ALL);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    const QStringList lines = Utf16Text(Out("survey.txt")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The header line plus one row for each of the two interviews.
    ASSERT_EQ(lines.size(), 3);
    const int nWeight = static_cast<int>(lines[0].split(u',').indexOf(QStringLiteral("WEIGHT")));
    ASSERT_GE(nWeight, 0);
    // The warehouse's rows must give the same WEIGHT fields, in the same order, as the two xal
    // exports.
    EXPECT_EQ((QStringList { lines[1].split(u',')[nWeight], lines[2].split(u',')[nWeight] }), weights);
}

} // namespace

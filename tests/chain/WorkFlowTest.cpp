// The suite's whole work flow through real files: a specification saved as .VEK, built into a .MUR,
// interviews taken by the engine into .ARN data files, those added to a warehouse, and the warehouse exported
// to SPSS, Stata, SAS transport and the relational database, each read back by an outside reader.
#include "designer/build/BuildAI.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/ElementItems.h"
#include "designer/model/Parser.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace buildtest;

// The engine's day number: days since 30 December 1899.
LONG DayNumber(const QDate& date)
{
    return static_cast<LONG>(QDate(1899, 12, 30).daysTo(date));
}

// A number keyed with two decimals, kept scaled as the keypad keeps it.
zaitest::Step AnswerHundredths(LONG lScaled, const QString& strDisp)
{
    return [=](const zaitest::Shown&, CVekValue* pValue) {
        if (pValue) {
            pValue->m_lData = lScaled;
            pValue->SetRange(lScaled, lScaled, 100);
            pValue->m_strDisp = strDisp;
            pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & VAL_KEPT) | VAL_SET);
        }
        return ZAI_NEXT;
    };
}

// One respondent's scripted answers, and what the exports should hold for them.
struct Respondent
{
    LONG lSubject;
    LONG lEmployed; // 1 yes, 2 no: No skips JOBTYPE
    LONG lJob; // asked only when employed
    LONG lWeightHundredths;
    QDate birth;
    QString strName;
};

const Respondent kPeople[] = {
    { 7, 1, 2, 7225, QDate(1980, 3, 15), QStringLiteral("Ann") },
    { 8, 2, 0, 6075, QDate(1975, 12, 1), QStringLiteral("Bob") },
};

const char* const kJobs[] = { "Clerk", "Farmer", "Teacher" };

class WorkFlow : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_out.isValid()); }

    // SUBJECT, EMPLOYED (yes/no), a skip over JOBTYPE for those not employed, JOBTYPE (pick one),
    // WEIGHT (two decimals), BIRTH (date) and NAME (text).
    void MakeSpecification()
    {
        spec.Subject();
        spec.Data(QStringLiteral("EMPLOYED"), RT_YESNO, [](CDataItems& data) {
            auto* pYn = static_cast<CRespYesNoItems*>(data.GetResponseItems());
            pYn->m_nYes = 1;
            pYn->m_nNo = 2;
        });
        spec.Add(ITEM_SKIP, [](CElementItems& items) {
            auto& skip = static_cast<CSkipItems&>(items);
            skip.m_exprCondition.m_strText = QStringLiteral("EMPLOYED = 2");
            CExpr& expr = skip.m_exprCondition;
            CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
            EXPECT_TRUE(parser.ParseLogical(expr.m_strText));
            skip.m_iBranchMode = BRANCH_SKIP;
            skip.m_nBranchCount = 1;
        });
        spec.Data(QStringLiteral("JOBTYPE"), RT_PICKONE, [](CDataItems& data) {
            SetPickOneCodes(data,
                { QString::fromLatin1(kJobs[0]), QString::fromLatin1(kJobs[1]), QString::fromLatin1(kJobs[2]) });
        });
        spec.Data(QStringLiteral("WEIGHT"), RT_NUMBER, [](CDataItems& data) {
            auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
            pNumber->m_nDigits = 3;
            pNumber->m_nDecimals = 2;
            pNumber->m_lMin = 0;
            pNumber->m_lMax = 300;
        });
        spec.Data(QStringLiteral("BIRTH"), RT_DATE, [](CDataItems& data) {
            auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
            pDate->m_lEarliest = DayNumber(QDate(1900, 1, 1));
            pDate->m_lLatest = DayNumber(QDate(2020, 12, 31));
        });
        spec.Data(QStringLiteral("NAME"), RT_TEXT);
        ASSERT_TRUE(spec.Save());
    }

    // The saved specification opened afresh from its file, as the designer opens it, validated and built
    // through the build's gate into SURVEY.MUR beside it.
    void BuildControlFile()
    {
        const QString strVek = Out("SURVEY.VEK");
        ASSERT_TRUE(QFile::copy(spec.Path(), strVek));
        CVekDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(strVek, false)) << prompt.Texts().join('|').toStdString();
        ASSERT_EQ(doc.GetElementCount(), 7u);
        {
            CVekValidator validator(doc);
            if (!validator.Validate(doc.GetLCID(), BUILD_MODE_CAPI, false)) {
                const CErrorList& list = validator.GetErrorList();
                for (int i = 0; i < list.GetCount(); ++i)
                    ADD_FAILURE() << list.Message(i).toStdString();
            }
        }
        host.strAnswerPath = Out("SURVEY.MUR");
        CBuildAI build(doc, host);
        ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
            << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
    }

    // One interview over the control file; its data file is copied to strArn.
    void Interview(const Respondent& who, const QString& strArn)
    {
        zaitest::InterviewRunOnFile run;
        ASSERT_TRUE(run.Open(Out("SURVEY.MUR"))) << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
        std::vector<zaitest::Step> steps = {
            Answer(who.lSubject, QString::number(who.lSubject)),
            Answer(who.lEmployed, who.lEmployed == 1 ? QStringLiteral("Yes") : QStringLiteral("No")),
        };
        if (who.lEmployed == 1)
            steps.push_back(Answer(who.lJob, QString::fromLatin1(kJobs[who.lJob - 1])));
        steps.push_back(AnswerHundredths(who.lWeightHundredths,
            QStringLiteral("%1.%2")
                .arg(who.lWeightHundredths / 100)
                .arg(who.lWeightHundredths % 100, 2, 10, QLatin1Char('0'))));
        steps.push_back(Answer(DayNumber(who.birth), who.birth.toString(QStringLiteral("M/d/yyyy"))));
        steps.push_back(zaitest::AnswerText(who.strName));
        run.Screen().steps.assign(steps.begin(), steps.end());
        run.Run();
        EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
        EXPECT_EQ(run.Screen().nOverrun, 0);
        // Every step was used and none left over: the skip passed over JOBTYPE exactly when it should.
        EXPECT_EQ(run.Screen().shown.size(), steps.size());
        ASSERT_TRUE(run.Finish());
        ASSERT_TRUE(QFile::copy(run.DataBase() + QStringLiteral(".ARN"), strArn));
    }

    QString Out(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
    CNullWhFrame frame;
    ScopedWhFrame useFrame { &frame };
    SpecFile spec { QStringLiteral("SURVEY.VEK") };
    TestBuildHost host;
    QTemporaryDir m_out;
};

// Runs a Python snippet over path and returns its JSON output.
QJsonObject Python(const QString& strScript, const QString& path)
{
    const QByteArray out
        = vektest::RunTool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), strScript, path });
    const QJsonObject got = QJsonDocument::fromJson(out).object();
    EXPECT_FALSE(got.isEmpty()) << out.toStdString();
    return got;
}

TEST_F(WorkFlow, ASpecificationBuiltInterviewedWarehousedAndExportedReadsBackInEveryFormat)
{
    ASSERT_NO_FATAL_FAILURE(MakeSpecification());
    ASSERT_NO_FATAL_FAILURE(BuildControlFile());

    // Two field sites, one interview each.
    QStringList arns;
    for (size_t i = 0; i < std::size(kPeople); ++i) {
        arns << Out(QStringLiteral("SITE%1.ARN").arg(i + 1).toLatin1().constData());
        ASSERT_NO_FATAL_FAILURE(Interview(kPeople[i], arns.back()));
    }

    // A new warehouse receives both data files, as the transfer does.
    const QString strWh = Out("STUDY.HUX");
    {
        CWhDoc warehouse;
        warehouse.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
        ASSERT_TRUE(warehouse.CreateDocument(strWh));
        for (const QString& arn : arns) {
            CWhDoc source;
            UINT nCount = 0;
            ASSERT_TRUE(source.AutoCopy(arn, &warehouse, nCount)) << prompt.Texts().join('|').toStdString();
            EXPECT_EQ(nCount, 1u);
        }
    }
    CWhDoc wh;
    ASSERT_TRUE(wh.OnOpenDocument(strWh)) << prompt.Texts().join('|').toStdString();
    ASSERT_EQ(wh.GetIntCount(), 2u);
    ASSERT_NE(wh.GetStdVersion(), nullptr);

    const struct
    {
        UINT nType;
        const char* name;
    } exports[] = {
        { EXPORT_SPSS17, "survey.sav" },
        { EXPORT_STATA, "survey.dta" },
        { EXPORT_SAS_XPORT, "survey.xpt" },
        { EXPORT_ACCESS_RELATIONAL, "survey.sqlite" },
    };
    for (const auto& e : exports) {
        const WhExportResult result = CWhExport(wh).Export(e.nType, Out(e.name), WH_SUBSET_DESIGNER);
        ASSERT_TRUE(result.bDone) << e.name << ": " << result.strReport.toStdString();
        EXPECT_EQ(result.nExported, 2u) << e.name;
    }

    // SPSS: pspp writes the cases out as values and as their labels.
    const QString strSps = Out("read.sps");
    ASSERT_TRUE(vektest::WriteFile(strSps,
        QStringLiteral("GET FILE='%1'.\n"
                       "SAVE TRANSLATE /OUTFILE='%2' /TYPE=CSV /FIELDNAMES /CELLS=VALUES /REPLACE.\n"
                       "SAVE TRANSLATE /OUTFILE='%3' /TYPE=CSV /FIELDNAMES /CELLS=LABELS /REPLACE.\n")
            .arg(Out("survey.sav"), Out("values.csv"), Out("labels.csv"))
            .toUtf8()));
    const QByteArray pspp = vektest::RunTool(QStringLiteral("pspp"), { QStringLiteral("-b"), strSps });
    // The skipped pick-one carries its skip code, -1, as the default export keeps stored codes.
    EXPECT_EQ(vektest::ReadFile(Out("values.csv")),
        QByteArray("SUBJECT,EMPLOYED,JOBTYPE,WEIGHT,BIRTH,NAME\n"
                   "7,1,2,72.25,03/15/1980,Ann\n"
                   "8,2,-1,60.75,12/01/1975,Bob\n"))
        << pspp.toStdString();
    EXPECT_EQ(vektest::ReadFile(Out("labels.csv")),
        QByteArray("SUBJECT,EMPLOYED,JOBTYPE,WEIGHT,BIRTH,NAME\n"
                   "7,Yes,Farmer,72.25,03/15/1980,Ann\n"
                   "8,No,-1,60.75,12/01/1975,Bob\n"));

    // Stata: pandas, with the value labels.
    const QJsonObject stata
        = Python(QStringLiteral("import json, sys\n"
                                "import pandas as pd\n"
                                "df = pd.read_stata(sys.argv[1], convert_categoricals=False)\n"
                                "with pd.read_stata(sys.argv[1], iterator=True) as r:\n"
                                "    labels = {k: {str(c): t for c, t in v.items()}\n"
                                "              for k, v in r.value_labels().items()}\n"
                                "rows = json.loads(df.to_json(orient='values', date_format='iso'))\n"
                                "print(json.dumps({'columns': list(df.columns), 'rows': rows,\n"
                                "                  'labels': labels}))\n"),
            Out("survey.dta"));
    EXPECT_EQ(stata[QStringLiteral("columns")].toArray(),
        QJsonArray({ "subject", "employed", "jobtype", "weight", "birth", "name" }));
    EXPECT_EQ(stata[QStringLiteral("rows")].toArray(),
        QJsonArray({ QJsonArray({ 7, 1, 2, 72.25, "1980-03-15T00:00:00.000", "Ann" }),
            QJsonArray({ 8, 2, -1, 60.75, "1975-12-01T00:00:00.000", "Bob" }) }));
    const QJsonObject labels = stata[QStringLiteral("labels")].toObject();
    const QJsonObject employed = labels[QStringLiteral("L_employed")].toObject();
    EXPECT_EQ(employed[QStringLiteral("1")].toString(), QStringLiteral("Yes"));
    EXPECT_EQ(employed[QStringLiteral("2")].toString(), QStringLiteral("No"));
    const QJsonObject jobs = labels[QStringLiteral("L_jobtype")].toObject();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(jobs[QString::number(i)].toString(), QLatin1String(kJobs[i - 1]))
            << QJsonDocument(labels).toJson().toStdString();

    // SAS transport: pandas and readstat. Dates are SAS day numbers. pandas guesses the row count of rows
    // shorter than a record from blank words of the last record, and NAME's blanks make it guess one
    // short; it is told the count readstat reads.
    const LONG lSas1 = static_cast<LONG>(QDate(1960, 1, 1).daysTo(kPeople[0].birth));
    const LONG lSas2 = static_cast<LONG>(QDate(1960, 1, 1).daysTo(kPeople[1].birth));
    EXPECT_EQ(vektest::RunTool(QStringLiteral("readstat"), { Out("survey.xpt"), QStringLiteral("-") }),
        QStringLiteral("\"SUBJECT\",\"EMPLOYED\",\"JOBTYPE\",\"WEIGHT\",\"BIRTH\",\"NAME\"\n"
                       "7.000000,1.000000,2.000000,72.250000,%1.000000,\"Ann\"\n"
                       "8.000000,2.000000,-1.000000,60.750000,%2.000000,\"Bob\"\n")
            .arg(lSas1)
            .arg(lSas2)
            .toUtf8());
    const QJsonObject sas
        = Python(QStringLiteral("import json, sys\n"
                                "from pandas.io.sas.sas_xport import XportReader\n"
                                "with XportReader(sys.argv[1]) as r:\n"
                                "    r.nobs = 2\n"
                                "    df = r.read()\n"
                                "rows = json.loads(df.to_json(orient='values'))\n"
                                "print(json.dumps({'columns': list(df.columns), 'rows': rows}))\n"),
            Out("survey.xpt"));
    EXPECT_EQ(sas[QStringLiteral("columns")].toArray(),
        QJsonArray({ "SUBJECT", "EMPLOYED", "JOBTYPE", "WEIGHT", "BIRTH", "NAME" }));
    EXPECT_EQ(sas[QStringLiteral("rows")].toArray(),
        QJsonArray(
            { QJsonArray({ 7, 1, 2, 72.25, lSas1, "Ann" }), QJsonArray({ 8, 2, -1, 60.75, lSas2, "Bob" }) }));

    // The relational database: sqlite3 joins each value to its variable and interview.
    const QByteArray db = vektest::RunTool(QStringLiteral("sqlite3"),
        { QStringLiteral("-bail"), Out("survey.sqlite"),
            QStringLiteral(
                "SELECT i.SubjectID, v.VariableName, x.NumericCode, x.TextDisplay FROM Value x "
                "JOIN Variable v ON v.VariableID = x.VariableID JOIN Interview i ON i.InterviewID = "
                "x.InterviewID ORDER BY i.InterviewID, v.VariableID;") });
    EXPECT_EQ(db,
        QStringLiteral("7|SUBJECT|7.0|7\n7|EMPLOYED|1.0|Yes\n7|JOBTYPE|2.0|Farmer\n7|WEIGHT|72.25|72.25\n"
                       "7|BIRTH|%1.0|3/15/1980\n7|NAME|0.0|Ann\n"
                       "8|SUBJECT|8.0|8\n8|EMPLOYED|2.0|No\n8|JOBTYPE|-1.0|[Skipped]\n8|WEIGHT|60.75|60.75\n"
                       "8|BIRTH|%2.0|12/1/1975\n8|NAME|0.0|Bob\n")
            .arg(DayNumber(kPeople[0].birth))
            .arg(DayNumber(kPeople[1].birth))
            .toUtf8());
}

} // namespace

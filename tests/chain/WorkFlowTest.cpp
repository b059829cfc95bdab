// The suite's whole work flow through real files: a specification saved as .VEK, built into a .MUR, its
// screens shown by the question screen, interviews taken by the engine into .ARN data files, those added to a
// warehouse, and the warehouse exported to SPSS, Stata, SAS transport and the relational database, each read
// back by an outside reader.
#include "designer/build/BuildAI.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BuildItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/Parser.h"
#include "interview/engine/ZicDoc.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiPictButton.h"
#include "interview/ui/tests/ScreenRunSupport.h"
#include "testsupport/TestSupport.h"
#include "tests/chain/ChainSteps.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"

#include <QApplication>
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

// One respondent's scripted answers, and what the exports should hold for them.
struct Respondent
{
    LONG lSubject;
    LONG lSex; // 1 male, 2 female
    LONG lEmployed; // 1 yes, 2 no: No skips JOBTYPE
    LONG lJob; // asked only when employed
    LONG lWeightHundredths;
    QDate birth;
    QString strName;
};

const Respondent kPeople[] = {
    { 7, 2, 1, 2, 7225, QDate(1980, 3, 15), QStringLiteral("Ann") },
    { 8, 1, 2, 0, 6075, QDate(1975, 12, 1), QStringLiteral("Bob") },
};

const char* const kJobs[] = { "Clerk", "Farmer", "Teacher" };

// Each element's Variable Label, which every export carries as its variable's label.
const std::pair<const char*, const char*> kLabels[] = {
    { "SUBJECT", "Subject number" },
    { "SEX", "Sex of the respondent" },
    { "EMPLOYED", "In paid work" },
    { "JOBTYPE", "Kind of job" },
    { "WEIGHT", "Weight in kilograms" },
    { "BIRTH", "Date of birth" },
    { "NAME", "First name" },
};

QString LabelOf(const QString& strName)
{
    for (const auto& [name, label] : kLabels)
        if (strName == QLatin1String(name))
            return QString::fromLatin1(label);
    ADD_FAILURE() << "no label for " << strName.toStdString();
    return QString();
}

// The farmer's choice shows the user's own picture, four bitmap files "FarmerU", "FarmerD", "FarmerF" and
// "FarmerX", each written from the layout: the 14-byte file header ("BM", size, two reserved words, offset of the
// bits), a 40-byte info header of a 2 x 2 picture of 24 bits, and two pixel rows padded to 8 bytes each.
QByteArray BitmapFile(char shade)
{
    const auto le32 = [](quint32 n) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return b;
    };
    const QByteArray info = le32(40) + le32(2) + le32(2) + QByteArray("\x01\x00\x18\x00", 4) + le32(0)
        + le32(16) + QByteArray(16, '\0');
    const QByteArray row = QByteArray(6, shade) + QByteArray(2, '\0');
    return QByteArray("BM") + le32(14 + 40 + 16) + le32(0) + le32(54) + info + row + row;
}
constexpr char kPictureShades[] = { 0x20, 0x50, 0x70, 0x10 }; // normal, pressed, focused, disabled

class WorkFlow : public chain::ChainTest
{
protected:
    WorkFlow()
        : ChainTest(QStringLiteral("SURVEY.VEK"))
    {
    }

    // SUBJECT, SEX (gender), EMPLOYED (yes/no), a skip over JOBTYPE for those not employed, JOBTYPE (pick
    // one, the farmer shown by a picture), WEIGHT (two decimals), BIRTH (date) and NAME (text); each with its
    // Variable Label. The gender question comes before the yes/no one.
    void MakeSpecification()
    {
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        spec.Data(QStringLiteral("SEX"), RT_GENDER, [](CDataItems& data) {
            auto* pG = static_cast<CRespGenderItems*>(data.GetResponseItems());
            pG->m_nMale = 1;
            pG->m_nFemale = 2;
        });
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
            auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
            for (CCodeItem::Lang& lang : pPick->m_arrCodes[1].m_arrLang)
                lang.strButtonFile = QStringLiteral("Farmer");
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
        CVekDoc& doc = spec.Doc();
        for (UINT nRow = 0; nRow < doc.GetElementCount(); ++nRow) {
            std::unique_ptr<CElementItems> pItems = doc.ReadElement(nRow);
            if (auto* pData = dynamic_cast<CDataItems*>(pItems.get())) {
                pData->m_strLabel = LabelOf(pData->m_strVarName);
                doc.SetActiveRow(nRow);
                ASSERT_TRUE(doc.WriteElement(pData));
            }
        }

        // The build takes button pictures from the language's picture folder.
        const QString strPictures = Out("pictures");
        ASSERT_TRUE(QDir().mkpath(strPictures));
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(vektest::WriteFile(
                QDir(strPictures).filePath(QStringLiteral("Farmer%1.bmp").arg(QLatin1Char("UDFX"[k]))),
                BitmapFile(kPictureShades[k])));
        auto* pOpts = dynamic_cast<CBuildAIItems*>(doc.ReadBuildOptions(BUILD_MODE_CAPI));
        ASSERT_NE(pOpts, nullptr);
        doc.SetFontsAndFolders(pOpts, doc.GetLCID());
        pOpts->m_bKeyboard = 1;
        pOpts->m_arrLang[static_cast<size_t>(pOpts->m_arrLCIDs.GetCurrentIndex())].arrTexts[1]
            = strPictures + QLatin1Char('\\');
        EXPECT_TRUE(doc.WriteBuildOptions(pOpts));
        doc.FreeBuildOptions(pOpts);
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
        ASSERT_EQ(doc.GetElementCount(), 8u);
        chain::ValidateAndBuildMur(doc, host, Out("SURVEY.MUR"));
    }

    // One interview over the control file; its data file is copied to strArn.
    void Interview(const Respondent& who, const QString& strArn)
    {
        zaitest::InterviewRunOnFile run;
        ASSERT_TRUE(run.Open(Out("SURVEY.MUR"))) << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
        std::vector<zaitest::Step> steps = {
            Answer(who.lSubject, QString::number(who.lSubject)),
            Answer(who.lSex, who.lSex == 1 ? QStringLiteral("Male") : QStringLiteral("Female")),
            Answer(who.lEmployed, who.lEmployed == 1 ? QStringLiteral("Yes") : QStringLiteral("No")),
        };
        if (who.lEmployed == 1)
            steps.push_back(Answer(who.lJob, QString::fromLatin1(kJobs[who.lJob - 1])));
        steps.push_back(chain::AnswerScaled(who.lWeightHundredths, 100,
            QStringLiteral("%1.%2")
                .arg(who.lWeightHundredths / 100)
                .arg(who.lWeightHundredths % 100, 2, 10, QLatin1Char('0'))));
        steps.push_back(chain::AnswerParts(
            run.Zai().GetDict(), { who.birth.year(), who.birth.month(), who.birth.day() }));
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

    // The built control file on the question screen, as a person goes through it: the subject number typed,
    // Male chosen, Yes chosen, then back from the job question to see Yes still chosen, then the farmer.
    // Each two-button screen shows its own standard pictures (keyboard input on: the sets with the key
    // letter underlined); the farmer's choice shows the user's picture and the other choices are text.
    void LookAtTheScreens()
    {
        screentest::ScreenHost screens;
        screens.bActivate = true;
        zaitest::ManualClock clock;
        QTemporaryDir data;
        auto pZai = std::make_unique<CZaiInt>(&screens, clock.Make());
        ASSERT_TRUE(pZai->OpenInterview(Out("SURVEY"), QStringLiteral(".MUR"), data.filePath("DATA"), false))
            << prompt.Texts().join('|').toStdString();
        ASSERT_TRUE(pZai->CreateScreen());

        const auto answer = [](CZaiElemDialog& s, int n) -> QWidget* {
            const std::size_t row = ZAI_FIXED_COUNT + static_cast<std::size_t>(n);
            return row < s.Elements().size() ? s.Elements()[row].pControl.data() : nullptr;
        };
        const auto click = [](QWidget* p) {
            ASSERT_NE(p, nullptr);
            QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
        };
        const auto standard = [](UINT nBase) {
            std::array<QByteArray, 4> dibs;
            for (UINT k = 0; k < 4; ++k)
                dibs[k] = CZicDoc::GetVekBitmap(nBase + k + 1);
            return dibs;
        };
        std::array<QByteArray, 4> farmer;
        for (int k = 0; k < 4; ++k)
            farmer[static_cast<size_t>(k)] = BitmapFile(kPictureShades[k]).mid(14);
        // Whether the button draws exactly the four pictures of these bitmaps.
        const auto draws = [](QWidget* p, const std::array<QByteArray, 4>& dibs) {
            auto* pButton = qobject_cast<CZaiPictButton*>(p);
            if (!pButton)
                return false;
            CZaiPictButton want;
            if (want.SetBitmaps(dibs) != 4)
                return false;
            for (int k = 0; k < 4; ++k)
                if (!(pButton->Picture(k) == want.Picture(k)))
                    return false;
            return true;
        };
        const auto twoButtons = [&](const char* question, UINT nFirst, UINT nSecond) {
            return [=](CZaiElemDialog& s) {
                EXPECT_EQ(s.ItemElementCount(), 2) << question;
                EXPECT_TRUE(draws(answer(s, 0), standard(nFirst)))
                    << question << ": the first answer's picture";
                EXPECT_TRUE(draws(answer(s, 1), standard(nSecond)))
                    << question << ": the second answer's picture";
            };
        };
        std::vector<std::string> seen;
        screens.pScript->actions = {
            [&](CZaiElemDialog& s) {
                seen.push_back("SUBJECT");
                ASSERT_NE(s.NumberEntry(), nullptr);
                s.NumberEntry()->setFocus();
                QTest::keyClicks(s.NumberEntry(), QStringLiteral("9"));
                QTest::keyClick(s.NumberEntry(), Qt::Key_Return);
            },
            [&](CZaiElemDialog& s) {
                seen.push_back("SEX");
                twoButtons("SEX", 4030, 4040)(s);
                click(answer(s, 0));
            },
            [&](CZaiElemDialog& s) {
                seen.push_back("EMPLOYED");
                twoButtons("EMPLOYED", 4010, 4020)(s);
                click(answer(s, 0));
            },
            [&](CZaiElemDialog& s) {
                seen.push_back("JOBTYPE");
                ASSERT_EQ(s.ItemElementCount(), 3);
                EXPECT_TRUE(draws(answer(s, 1), farmer)) << "the farmer's picture";
                EXPECT_EQ(qobject_cast<CZaiPictButton*>(answer(s, 0)), nullptr) << "the clerk is text";
                EXPECT_EQ(qobject_cast<CZaiPictButton*>(answer(s, 2)), nullptr) << "the teacher is text";
                click(s.FixedButton(ZAI_FIXED_BACK));
            },
            [&](CZaiElemDialog& s) {
                seen.push_back("EMPLOYED again");
                twoButtons("EMPLOYED", 4010, 4020)(s);
                // The stored Yes is the answer that has the focus, drawn with Yes's focused picture.
                EXPECT_EQ(QApplication::focusWidget(), answer(s, 0));
                auto* pYes = qobject_cast<CZaiPictButton*>(answer(s, 0));
                ASSERT_NE(pYes, nullptr);
                EXPECT_EQ(pYes->CurrentPicture(), CZaiPictButton::PICT_FOCUSED);
                click(answer(s, 0));
            },
            [&](CZaiElemDialog& s) {
                seen.push_back("JOBTYPE again");
                click(answer(s, 1));
            },
        };
        pZai->ProcessItems();
        EXPECT_EQ(seen,
            (std::vector<std::string> {
                "SUBJECT", "SEX", "EMPLOYED", "JOBTYPE", "EMPLOYED again", "JOBTYPE again" }));
        // The script ran out at WEIGHT, which ended the interview there.
        EXPECT_EQ(screens.pScript->nOverrun, 1);
        pZai.reset();
    }

};

TEST_F(WorkFlow, ASpecificationBuiltInterviewedWarehousedAndExportedReadsBackInEveryFormat)
{
    ASSERT_NO_FATAL_FAILURE(MakeSpecification());
    ASSERT_NO_FATAL_FAILURE(BuildControlFile());
    ASSERT_NO_FATAL_FAILURE(LookAtTheScreens());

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
    // The skipped pick-one carries its skip code, its Not Applicable code 9 (the default if-skipped choice),
    // as the default export keeps stored codes.
    EXPECT_EQ(vektest::ReadFile(Out("values.csv")),
        QByteArray("SUBJECT,SEX,EMPLOYED,JOBTYPE,WEIGHT,BIRTH,NAME,BIRTHY,BIRTHM,BIRTHD\n"
                   "7,2,1,2,72.25,03/15/1980,Ann,1980,3,15\n"
                   "8,1,2,9,60.75,12/01/1975,Bob,1975,12,1\n"))
        << pspp.toStdString();
    EXPECT_EQ(vektest::ReadFile(Out("labels.csv")).toStdString(),
        std::string("SUBJECT,SEX,EMPLOYED,JOBTYPE,WEIGHT,BIRTH,NAME,BIRTHY,BIRTHM,BIRTHD\n"
                    "7,Female,Yes,Farmer,72.25,03/15/1980,Ann,1980,3,15\n"
                    "8,Male,No,Not Applicable,60.75,12/01/1975,Bob,1975,12,1\n"));

    // Stata: pandas, with the value labels and each variable's label.
    const QJsonObject stata
        = chain::PythonJson(QStringLiteral("import json, sys\n"
                                "import pandas as pd\n"
                                "df = pd.read_stata(sys.argv[1], convert_categoricals=False)\n"
                                "with pd.read_stata(sys.argv[1], iterator=True) as r:\n"
                                "    labels = {k: {str(c): t for c, t in v.items()}\n"
                                "              for k, v in r.value_labels().items()}\n"
                                "    varlabels = r.variable_labels()\n"
                                "rows = json.loads(df.to_json(orient='values', date_format='iso'))\n"
                                "print(json.dumps({'columns': list(df.columns), 'rows': rows,\n"
                                "                  'labels': labels, 'varlabels': varlabels}))\n"),
            Out("survey.dta"));
    EXPECT_EQ(stata[QStringLiteral("columns")].toArray(),
        QJsonArray({ "subject", "sex", "employed", "jobtype", "weight", "birth", "name", "birthy", "birthm",
            "birthd" }));
    EXPECT_EQ(stata[QStringLiteral("rows")].toArray(),
        QJsonArray({ QJsonArray({ 7, 2, 1, 2, 72.25, "1980-03-15T00:00:00.000", "Ann", 1980, 3, 15 }),
            QJsonArray({ 8, 1, 2, 9, 60.75, "1975-12-01T00:00:00.000", "Bob", 1975, 12, 1 }) }));
    // Each variable is labelled with its element's Variable Label, not its question text.
    QJsonObject wantLabels;
    for (const auto& [name, label] : kLabels)
        wantLabels.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(label));
    // The parts of the date are numbers of their own, without a label of their own.
    for (const char* pszPart : { "birthy", "birthm", "birthd" })
        wantLabels.insert(QString::fromLatin1(pszPart), QString());
    EXPECT_EQ(QJsonDocument(stata[QStringLiteral("varlabels")].toObject()).toJson().toStdString(),
        QJsonDocument(wantLabels).toJson().toStdString());
    const QJsonObject labels = stata[QStringLiteral("labels")].toObject();
    const QJsonObject employed = labels[QStringLiteral("L_employed")].toObject();
    EXPECT_EQ(employed[QStringLiteral("1")].toString(), QStringLiteral("Yes"));
    EXPECT_EQ(employed[QStringLiteral("2")].toString(), QStringLiteral("No"));
    const QJsonObject sex = labels[QStringLiteral("L_sex")].toObject();
    EXPECT_EQ(sex[QStringLiteral("1")].toString(), QStringLiteral("Male"));
    EXPECT_EQ(sex[QStringLiteral("2")].toString(), QStringLiteral("Female"));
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
        QStringLiteral(
            "\"SUBJECT\",\"SEX\",\"EMPLOYED\",\"JOBTYPE\",\"WEIGHT\",\"BIRTH\",\"NAME\",\"BIRTHY\","
            "\"BIRTHM\",\"BIRTHD\"\n"
            "7.000000,2.000000,1.000000,2.000000,72.250000,%1.000000,\"Ann\",1980.000000,3.000000,15.000000\n"
            "8.000000,1.000000,2.000000,9.000000,60.750000,%2.000000,\"Bob\",1975.000000,12.000000,1."
            "000000\n")
            .arg(lSas1)
            .arg(lSas2)
            .toUtf8());
    const QJsonObject sas
        = chain::PythonJson(QStringLiteral("import json, sys\n"
                                "from pandas.io.sas.sas_xport import XportReader\n"
                                "with XportReader(sys.argv[1]) as r:\n"
                                "    r.nobs = 2\n"
                                "    df = r.read()\n"
                                "rows = json.loads(df.to_json(orient='values'))\n"
                                "print(json.dumps({'columns': list(df.columns), 'rows': rows}))\n"),
            Out("survey.xpt"));
    EXPECT_EQ(sas[QStringLiteral("columns")].toArray(),
        QJsonArray({ "SUBJECT", "SEX", "EMPLOYED", "JOBTYPE", "WEIGHT", "BIRTH", "NAME", "BIRTHY", "BIRTHM",
            "BIRTHD" }));
    EXPECT_EQ(sas[QStringLiteral("rows")].toArray(),
        QJsonArray({ QJsonArray({ 7, 2, 1, 2, 72.25, lSas1, "Ann", 1980, 3, 15 }),
            QJsonArray({ 8, 1, 2, 9, 60.75, lSas2, "Bob", 1975, 12, 1 }) }));

    // The relational database: sqlite3 joins each value to its variable and interview.
    const QByteArray db = vektest::RunTool(QStringLiteral("sqlite3"),
        { QStringLiteral("-bail"), Out("survey.sqlite"),
            QStringLiteral(
                "SELECT i.SubjectID, v.VariableName, x.NumericCode, x.TextDisplay FROM Value x "
                "JOIN Variable v ON v.VariableID = x.VariableID JOIN Interview i ON i.InterviewID = "
                "x.InterviewID ORDER BY i.InterviewID, v.VariableID;") });
    EXPECT_EQ(db.toStdString(),
        QStringLiteral("7|SUBJECT|7.0|7\n7|SEX|2.0|Female\n7|EMPLOYED|1.0|Yes\n7|JOBTYPE|2.0|Farmer\n"
                       "7|WEIGHT|72.25|72.25\n7|BIRTH|%1.0|03/15/1980\n7|NAME|0.0|Ann\n"
                       "7|BIRTHY|1980.0|1980\n7|BIRTHM|3.0|3\n7|BIRTHD|15.0|15\n"
                       "8|SUBJECT|8.0|8\n8|SEX|1.0|Male\n8|EMPLOYED|2.0|No\n8|JOBTYPE|9.0|[Skipped]\n"
                       "8|WEIGHT|60.75|60.75\n"
                       "8|BIRTH|%2.0|12/01/1975\n8|NAME|0.0|Bob\n"
                       "8|BIRTHY|1975.0|1975\n8|BIRTHM|12.0|12\n8|BIRTHD|1.0|1\n")
            .arg(DayNumber(kPeople[0].birth))
            .arg(DayNumber(kPeople[1].birth))
            .toStdString());
}

} // namespace

// Tests of the interview build over specifications made with the document classes: the gate, names, the
// global record, items and branches of every kind, tables, ACASI keypad parts, pictures and a safe rebuild.
#include "designer/build/BuildAI.h"
#include "common/VekValue.h"
#include "designer/build/BuildMessages.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BuildItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/Parser.h"
#include "designer/model/ReportItems.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicEditItems.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicSkipItems.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "xal/XalDoc.h"
#include "xal/XalPassword.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

using namespace buildtest;

namespace zaitest {

// One interview over a control file the build wrote, with the engine's
// scripted screen and host.
class InterviewRunOnFile
{
    QTemporaryDir m_dir;

public:
    InterviewRunOnFile()
        : m_scoped(&prompt)
    {
    }
    ~InterviewRunOnFile() { pZai.reset(); }

    bool Open(const QString& strControlPath)
    {
        m_strData = m_dir.filePath(QStringLiteral("DATA"));
        host.pNextScreen = std::make_unique<ScriptedScreen>();
        host.pScreen = host.pNextScreen.get();
        pZai = std::make_unique<CZaiInt>(&host, clock.Make());
        const QFileInfo info(strControlPath);
        if (!pZai->OpenInterview(info.absolutePath() + QLatin1Char('/') + info.completeBaseName(),
                QStringLiteral(".MUR"), m_strData, false))
            return false;
        return pZai->CreateScreen();
    }
    void Run() { pZai->ProcessItems(); }
    // Writes the finished interview and closes its data file.
    bool Finish()
    {
        CArnDoc* pDoc = pZai->GetArnDoc();
        if (!pDoc)
            return false;
        pZai->GetDict().EndInterview(1700000500, 1, static_cast<int>(pZai->GetItemCount()));
        const bool bOk = pDoc->WriteInterview() && pDoc->OnSaveDocument(pDoc->GetPathName());
        pZai.reset();
        return bOk;
    }
    ScriptedScreen& Screen() { return *host.pScreen; }
    CZaiInt& Zai() { return *pZai; }
    QString DataBase() const { return m_strData; }

    platform::ScriptedPrompt prompt;

private:
    platform::ScopedPrompt m_scoped;
    QString m_strData;

public:
    ScriptedHost host;
    ManualClock clock;
    std::unique_ptr<CZaiInt> pZai;
};

} // namespace zaitest

namespace {

class NoPasswords : public IXalPasswordProvider
{
public:
    bool GetReadPassword(UINT, const CVekVersDict&, QString&) override { return false; }
};

} // namespace

namespace {

// One item of a built control file.
struct Item
{
    UINT nKind = 0;
    std::unique_ptr<CBlockItems> pRecord;
    template <class T> T* As() const { return dynamic_cast<T*>(pRecord.get()); }
};

std::vector<Item> ReadItems(
    const QString& strPath, CZicGlobalItems* pGlobal = nullptr, CZicDoc* pInto = nullptr)
{
    CZicDoc own;
    CZicDoc& doc = pInto ? *pInto : own;
    std::vector<Item> items;
    EXPECT_TRUE(doc.OnOpenDocument(strPath, true)) << strPath.toStdString();
    if (pGlobal) {
        EXPECT_TRUE(doc.ReadGlobalItems(pGlobal, false));
    }
    for (UINT i = 0; i < doc.GetRowCount(); ++i) {
        Item item;
        item.nKind = doc.GetDataType(i);
        item.pRecord = doc.ReadItem(i, false);
        EXPECT_NE(item.pRecord, nullptr) << "item " << i;
        items.push_back(std::move(item));
    }
    return items;
}

std::string Kinds(const std::vector<Item>& items)
{
    std::string out;
    for (const Item& item : items)
        out += std::to_string(item.nKind);
    return out;
}

class BuildAITest : public ::testing::Test
{
protected:
    // Validates, then builds into strName in the specification's folder.
    bool Build(UINT nMode, const QString& strName = QString())
    {
        {
            CVekValidator validator(spec.Doc());
            if (!validator.Validate(spec.Doc().GetLCID(), nMode, false)) {
                const CErrorList& list = validator.GetErrorList();
                for (int i = 0; i < list.GetCount(); ++i)
                    ADD_FAILURE() << list.Message(i).toStdString();
            }
        }
        const QString strExt = nMode == BUILD_MODE_ACASI ? QStringLiteral("ELM") : QStringLiteral("MUR");
        host.strAnswerPath = spec.FilePath(strName.isEmpty() ? QStringLiteral("X.") + strExt : strName);
        CBuildAI build(spec.Doc(), host);
        const bool bOk = build.BuildAI(nMode, nMode == BUILD_MODE_ACASI ? 6 : 5, strExt);
        m_nItems = build.ItemCount();
        m_strScript = build.ScriptPath();
        m_pictures = build.Pictures();
        return bOk;
    }

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
    SpecFile spec;
    TestBuildHost host;
    UINT m_nItems = 0;
    QString m_strScript;
    QStringList m_pictures;
};

TEST_F(BuildAITest, BuildsAQuestionnaireTheEngineReads)
{
    spec.Subject();
    spec.Data(QStringLiteral("EMPLOYED"), RT_YESNO, [](CDataItems& data) {
        auto* pYn = static_cast<CRespYesNoItems*>(data.GetResponseItems());
        pYn->m_branchNo.iMode = BRANCH_SKIP;
        pYn->m_branchNo.nCount = 1;
    });
    spec.Data(QStringLiteral("JOB"), RT_NUMBER);
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    ASSERT_TRUE(spec.Save());

    ASSERT_TRUE(Build(BUILD_MODE_CAPI))
        << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
    CZicGlobalItems global;
    const std::vector<Item> items = ReadItems(spec.FilePath(QStringLiteral("X.MUR")), &global);
    EXPECT_EQ(Kinds(items), "1111");
    EXPECT_EQ(global.m_Interview.iMode, 3);
    EXPECT_TRUE(global.m_Interview.strExitPassword.isEmpty());
    const auto* pYesNo = items[1].As<CZicDataItems>();
    ASSERT_NE(pYesNo, nullptr);
    const auto* pButtons = dynamic_cast<const CZicButtonItems*>(pYesNo->GetResponseItems());
    ASSERT_NE(pButtons, nullptr);
    EXPECT_EQ(pButtons->m_Specials[3].nValue, 1u); // Yes: the next item
    EXPECT_EQ(pButtons->m_Specials[4].nValue, 2u); // No: over JOB
    EXPECT_EQ(host.started.size(), 0u);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].first, buildmsg::MSG_TRY_IT_OUT);
    // Keyboard input is on for CAPI: the underlined standard pictures.
    EXPECT_EQ(m_pictures, QStringList({ QStringLiteral("#4010"), QStringLiteral("#4020") }));
}

// ---- end to end ----

CExpr Condition(const QString& strText, bool bMath = false)
{
    CExpr expr;
    expr.m_strText = strText;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    EXPECT_TRUE(bMath ? parser.ParseMath(strText) : parser.ParseLogical(strText)) << strText.toStdString();
    return expr;
}

LONG DayNumber(const QDate& date)
{
    return static_cast<LONG>(QDate(1899, 12, 30).daysTo(date));
}

// The questionnaire of the end-to-end tests, in English and French: a yes/no
// whose No skips the pick-one, gender, check-all, number, date, text, a skip
// over INCOME for the young, a two-category table, an edit check looping back
// to AGE above 100, an automatic value and a report.
struct Questionnaire
{
    UINT nAge = 0;
    void Make(SpecFile& spec)
    {
        spec.Subject(); // 0
        spec.Data(QStringLiteral("EMPLOYED"), RT_YESNO, [](CDataItems& data) { // 1
            auto* pYn = static_cast<CRespYesNoItems*>(data.GetResponseItems());
            pYn->m_nYes = 1;
            pYn->m_nNo = 2;
            pYn->m_branchNo.iMode = BRANCH_SKIP;
            pYn->m_branchNo.nCount = 1;
        });
        spec.Data(QStringLiteral("JOBTYPE"), RT_PICKONE, [](CDataItems& data) { // 2
            auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
            pPick->m_arrCodes.clear();
            for (int i = 1; i <= 3; ++i) {
                CCodeItem code;
                code.m_iCode = i;
                code.SetLanguageCount(pPick->m_arrLCIDs.GetSize());
                for (CCodeItem::Lang& lang : code.m_arrLang)
                    lang.strDescription = lang.strButton = QStringLiteral("Job %1").arg(i);
                pPick->m_arrCodes.push_back(code);
            }
            pPick->ListReplaced();
        });
        spec.Data(QStringLiteral("SEX"), RT_GENDER, [](CDataItems& data) { // 3
            static_cast<CRespGenderItems*>(data.GetResponseItems())->SetDeterminesGender(1);
        });
        spec.Data(QStringLiteral("FRUIT"), RT_CHECK, [](CDataItems& data) { // 4
            auto* pCheck = static_cast<CRespCheckItems*>(data.GetResponseItems());
            pCheck->m_arrItems.clear();
            for (const char ch : { 'A', 'B', 'C' }) {
                CCheckItem item;
                item.m_iCode = ch;
                item.SetLanguageCount(pCheck->m_arrLCIDs.GetSize());
                for (CCheckItem::Lang& lang : item.m_arrLang)
                    lang.strDescription = lang.strButton = QStringLiteral("Fruit ") + QLatin1Char(ch);
                pCheck->m_arrItems.push_back(item);
            }
            pCheck->ListReplaced();
        });
        nAge = spec.Data(QStringLiteral("AGE"), RT_NUMBER, [](CDataItems& data) { // 5
            auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
            pNumber->m_nDigits = 3;
            pNumber->m_lMin = 0;
            pNumber->m_lMax = 200;
        });
        spec.Data(QStringLiteral("BIRTH"), RT_DATE, [](CDataItems& data) { // 6
            auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
            pDate->m_lEarliest = DayNumber(QDate(1900, 1, 1));
            pDate->m_lLatest = DayNumber(QDate(2020, 12, 31));
        });
        spec.Data(QStringLiteral("NAME"), RT_TEXT); // 7
        spec.Add(ITEM_SKIP, [](CElementItems& items) { // 8
            auto& skip = static_cast<CSkipItems&>(items);
            skip.m_exprCondition = Condition(QStringLiteral("AGE < 18"));
            skip.m_iBranchMode = BRANCH_SKIP;
            skip.m_nBranchCount = 1;
        });
        spec.Data(QStringLiteral("INCOME"), RT_NUMBER); // 9
        const UINT nTable = spec.Table(QStringLiteral("AB"), CTableItems::SEQ_COLUMN_FIRST); // 10
        spec.Data(QStringLiteral("RATE&C"), RT_NUMBER, [](CDataItems& data) { // 11
            data.m_strSuffix = QStringLiteral("&C");
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("Rate &TXT");
        });
        spec.SetTableRange(nTable, 1);
        spec.Add(ITEM_EDIT, [](CElementItems& items) { // 12
            auto& edit = static_cast<CEditItems&>(items);
            edit.m_exprCondition = Condition(QStringLiteral("AGE > 100"));
            edit.m_iBranchMode = 3;
            edit.m_nBranchCount = 7;
            for (QString& strText : edit.m_arrMessages)
                strText = QStringLiteral("Nobody is that old.");
        });
        spec.Add(ITEM_AUTO, [](CElementItems& items) { // 13
            auto& autoItems = static_cast<CAutoItems&>(items);
            autoItems.m_strVarName = QStringLiteral("DOUBLE");
            autoItems.m_iAutoKind = 7;
            autoItems.m_strCalc = QStringLiteral("AGE * 2");
            autoItems.m_exprCalc = Condition(autoItems.m_strCalc, true);
        });
        spec.Add(ITEM_REPORT, [](CElementItems& items) { // 14
            auto& report = static_cast<CReportItems&>(items);
            for (CReportItems::Lang& lang : report.m_arrLang) {
                lang.strPrefix = QStringLiteral("Summary");
                lang.strContent = QStringLiteral("Age &[AGE]");
            }
        });
    }
};

class BuildAIEndToEnd : public BuildAITest
{
protected:
    BuildAIEndToEnd()
        : spec2(QStringLiteral("X.VEK"), { kEnglish, kFrench })
    {
    }
    SpecFile spec2;
};

int VarIndex(CVekVersDict& dict, const char* name)
{
    for (UINT i = 0; i < dict.GetVarCount(); ++i)
        if (CVekVar* pVar = dict.GetVarInfo(i); pVar && pVar->m_strName == QLatin1String(name))
            return static_cast<int>(i);
    ADD_FAILURE() << "no variable " << name;
    return -1;
}

zaitest::Step Answer(LONG lValue, const QString& strDisp, int nResult = ZAI_NEXT)
{
    return [=](const zaitest::Shown& shown, CVekValue* pValue) {
        (void)shown;
        if (pValue) {
            pValue->m_lData = lValue;
            pValue->SetRange(lValue, lValue, 1);
            pValue->m_strDisp = strDisp;
            pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & VAL_KEPT) | VAL_SET);
        }
        return nResult;
    };
}

TEST_F(BuildAITest, EndToEndTheSpecificationRunsAndExports)
{
    SpecFile two(QStringLiteral("X.VEK"), { kEnglish, kFrench });
    Questionnaire q;
    q.Make(two);
    ASSERT_TRUE(two.Save());
    ASSERT_EQ(two.Doc().GetLanguages().size(), 2u);
    {
        CVekValidator validator(two.Doc());
        if (!validator.Validate(two.Doc().GetLCID(), BUILD_MODE_CAPI, false)) {
            const CErrorList& list = validator.GetErrorList();
            for (int i = 0; i < list.GetCount(); ++i)
                ADD_FAILURE() << list.Message(i).toStdString();
        }
    }
    const QString strMur = two.FilePath(QStringLiteral("X.MUR"));
    host.strAnswerPath = strMur;
    {
        CBuildAI build(two.Doc(), host);
        ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
            << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
    }
    // The ACASI twin with its recording script.
    host.strAnswerPath = two.FilePath(QStringLiteral("X.ELM"));
    QString strScript;
    {
        CBuildAI build(two.Doc(), host);
        ASSERT_TRUE(build.BuildAI(BUILD_MODE_ACASI, 6, QStringLiteral("ELM")));
        strScript = build.ScriptPath();
    }
    EXPECT_TRUE(QFileInfo::exists(two.FilePath(QStringLiteral("X.ELM"))));

    // The interview: No to EMPLOYED jumps over JOBTYPE; AGE 150 trips the edit
    // check, which loops back to AGE; 15 then takes the skip over INCOME.
    // Fifteen items: the skip (3), edit check (4), automatic value (9) and report (11) among the questions.
    EXPECT_EQ(Kinds(ReadItems(strMur)), "1111111131114911");
    zaitest::InterviewRunOnFile run;
    ASSERT_TRUE(run.Open(strMur)) << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
    CVekVersDict& dict = run.Zai().GetDict();
    const int iEmployed = VarIndex(dict, "EMPLOYED");
    const int iIncome = VarIndex(dict, "INCOME");
    run.Screen().steps = {
        Answer(7, QStringLiteral("7")), // SUBJECT
        [&](const zaitest::Shown&, CVekValue* pValue) {
            pValue->m_lData = 2;
            pValue->SetRange(2, 2, 1);
            pValue->m_strDisp = QStringLiteral("No");
            pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & VAL_KEPT) | VAL_SET);
            return 2; // the No button's distance, checked below
        },
        Answer(1, QStringLiteral("Male")), // SEX
        Answer(5, QStringLiteral("5")), // FRUIT
        Answer(150, QStringLiteral("150")), // AGE
        Answer(DayNumber(QDate(1980, 3, 15)), QStringLiteral("3/15/1980")), // BIRTH
        [](const zaitest::Shown&, CVekValue* pValue) {
            return zaitest::AnswerText(QStringLiteral("Ann"))({}, pValue);
        },
        Answer(500, QStringLiteral("500")), // INCOME
        Answer(3, QStringLiteral("3")), // RATEA
        Answer(4, QStringLiteral("4")), // RATEB
        Answer(15, QStringLiteral("15")), // AGE again
        Answer(DayNumber(QDate(1980, 3, 15)), QStringLiteral("3/15/1980")), // BIRTH
        [](const zaitest::Shown&, CVekValue* pValue) {
            return zaitest::AnswerText(QStringLiteral("Ann"))({}, pValue);
        },
        Answer(3, QStringLiteral("3")), // RATEA
        Answer(4, QStringLiteral("4")), // RATEB
    };
    run.Run();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    EXPECT_EQ(
        run.Screen().ShownIndices(), std::vector<UINT>({ 0, 1, 3, 4, 5, 6, 7, 9, 10, 11, 5, 6, 7, 10, 11 }));
    EXPECT_EQ(run.Screen().nOverrun, 0);
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].strText.contains(QStringLiteral("Nobody is that old.")), true);
    std::vector<int> asked;
    for (const zaitest::Shown& shown : run.Screen().shown)
        asked.push_back(shown.nVar);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), iIncome), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), iEmployed), 1);
    ASSERT_TRUE(run.Finish());

    // xal's text export, read by Python's csv module by variable name.
    const QString strArn = run.DataBase() + QStringLiteral(".ARN");
    {
        CXalDoc xal;
        NoPasswords passwords;
        ASSERT_TRUE(xal.OnOpenDocument(strArn));
        ASSERT_TRUE(xal.ExportToText(CXalDoc::OutputPathFor(strArn), passwords));
    }
    const char* script
        = "import csv, json, sys\n"
          "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
          "    rows = list(csv.DictReader(f))\n"
          "print(json.dumps([{k.lstrip('\\ufeff'): v for k, v in r.items()} for r in rows]))\n";
    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), CXalDoc::OutputPathFor(strArn) });
    const QJsonArray rows = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(rows.size(), 1) << out.toStdString();
    const QJsonObject row = rows[0].toObject();
    const std::vector<std::pair<const char*, const char*>> expected = { { "SUBJECT", "7" },
        { "EMPLOYED", "2" }, { "SEX", "1" }, { "AGE", "15" }, { "BIRTH", "3/15/1980" }, { "NAME", "Ann" },
        { "RATEA", "3" }, { "RATEB", "4" }, { "DOUBLE", "30" } };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(row.value(QLatin1String(name)).toString(), QLatin1String(value)) << name << "\n"
                                                                                   << out.toStdString();
    EXPECT_NE(row.value(QStringLiteral("INCOME")).toString(), QStringLiteral("500"));
    (void)strScript;
}

} // namespace

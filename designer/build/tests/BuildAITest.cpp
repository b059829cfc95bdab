// Tests of the interview build over specifications made with the document classes: the gate, names, the
// global record, items and branches of every kind, tables, ACASI keypad parts, pictures and a safe rebuild.
#include "designer/build/BuildAI.h"
#include "common/Block.h"
#include "common/TextPrep.h"
#include "common/VekValue.h"
#include "designer/build/BuildMessages.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BuildItems.h"
#include "designer/model/CardItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/Parser.h"
#include "designer/model/ReportItems.h"
#include "designer/model/TransItems.h"
#include "designer/model/VarDict.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicEditItems.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/engine/ZicInfoItems.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicSkipItems.h"
#include "interview/engine/ZicSpinItems.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "xal/XalDoc.h"
#include "xal/XalPassword.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "testsupport/FileSizeLimit.h"
#include <QCryptographicHash>
#include <QDir>
#include <functional>

#include <gtest/gtest.h>

using namespace buildtest;

namespace {

// Answers every read-password request with false, so the export below goes ahead with no password
// given.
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
    // The row's data type as the control file reports it; Kinds joins these values into one
    // string.
    UINT nKind = 0;
    std::unique_ptr<CBlockItems> pRecord;
    // Returns null when the record is of another class. Tests use this both to pick out question
    // records and to pass over the others.
    template <class T> T* As() const { return dynamic_cast<T*>(pRecord.get()); }
};

std::vector<Item> ReadItems(
    const QString& strPath, CZicGlobalItems* pGlobal = nullptr, CZicDoc* pInto = nullptr)
{
    // pInto lets the caller keep the opened document so it can query the dictionary and pictures
    // afterwards; otherwise a local document is used and dropped. EXPECT stands in for ASSERT
    // because this function returns a value.
    CZicDoc own;
    CZicDoc& doc = pInto ? *pInto : own;
    std::vector<Item> items;
    EXPECT_TRUE(doc.OnOpenDocument(strPath, true)) << strPath.toStdString();
    // The global record is read only when the caller passes somewhere to put it.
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
    // Kinds are joined with no separator, so a two-digit kind such as 11 adds two characters. For
    // example, "1111111131114911" holds fifteen items, not sixteen.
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
            // Validation failures are reported but do not stop the call, so BuildAI's own gate
            // decides whether to build. The inner scope destroys the validator before CBuildAI is
            // made.
            CVekValidator validator(spec.Doc());
            if (!validator.Validate(spec.Doc().GetLCID(), nMode, false)) {
                const CErrorList& list = validator.GetErrorList();
                for (int i = 0; i < list.GetCount(); ++i)
                    ADD_FAILURE() << list.Message(i).toStdString();
            }
        }
        // ACASI builds write .ELM and every other mode writes .MUR. The host hands back
        // strAnswerPath as the name chosen in the save dialog, so the file lands in the
        // specification's folder.
        const QString strExt = nMode == BUILD_MODE_ACASI ? QStringLiteral("ELM") : QStringLiteral("MUR");
        host.strAnswerPath = spec.FilePath(strName.isEmpty() ? QStringLiteral("X.") + strExt : strName);
        CBuildAI build(spec.Doc(), host);
        // BuildAI takes the full path through the gate and the save dialog. The second argument is
        // 6 for ACASI and 5 otherwise, as every caller in this file passes it.
        const bool bOk = build.BuildAI(nMode, nMode == BUILD_MODE_ACASI ? 6 : 5, strExt);
        // Results are copied out while the builder still lives, so the tests can check them after
        // it is destroyed.
        m_nItems = build.ItemCount();
        m_strScript = build.ScriptPath();
        m_pictures = build.Pictures();
        return bOk;
    }

    // Validates (whatever it finds) and builds straight into strName with the
    // mode's build options, changed by edit first; the gate is not asked.
    bool BuildDirect(UINT nMode, const QString& strName, const std::function<void(CBuildAIItems&)>& edit = {},
        SpecFile* pSpec = nullptr)
    {
        // pSpec lets a test build a specification other than the fixture's own, for example a
        // fresh one on each pass of a case loop.
        SpecFile& s = pSpec ? *pSpec : spec;
        CVekValidator validator(s.Doc());
        // The result is ignored, so a specification that fails validation still reaches BuildFile.
        validator.Validate(s.Doc().GetLCID(), nMode, false);
        // A mode whose options are not AI build options gives null here, and the call then reports
        // failure without building.
        auto* pOpts = dynamic_cast<CBuildAIItems*>(s.Doc().ReadBuildOptions(nMode));
        EXPECT_NE(pOpts, nullptr);
        if (!pOpts)
            return false;
        // Fonts, folders and the current language are set before edit runs. That way, edits that
        // index m_arrLang by GetCurrentIndex reach the language being built.
        s.Doc().SetFontsAndFolders(pOpts, s.Doc().GetLCID());
        pOpts->m_arrLCIDs.Select(s.Doc().GetLCID());
        if (edit)
            edit(*pOpts);
        CBuildAI build(s.Doc(), host);
        // BuildFile writes straight to the given path with these options, bypassing the gate and
        // the save dialog that BuildAI goes through.
        const bool bOk = build.BuildFile(s.FilePath(strName), nMode, *pOpts);
        m_nItems = build.ItemCount();
        m_strScript = build.ScriptPath();
        m_pictures = build.Pictures();
        // Options and translations are freed after every build, failed ones included. Repeated
        // calls in one test therefore start again from the document alone.
        s.Doc().FreeBuildOptions(pOpts);
        s.Doc().FreeTrans();
        return bOk;
    }

    // scoped takes prompt's address, so prompt must be declared first. C++ constructs members in
    // declaration order and destroys them in reverse, so scoped ends before prompt does.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
    SpecFile spec;
    TestBuildHost host;
    UINT m_nItems = 0;
    // ScriptPath, Pictures and ItemCount of the most recent Build or BuildDirect call.
    QString m_strScript;
    QStringList m_pictures;
};

TEST_F(BuildAITest, BuildsAQuestionnaireTheEngineReads)
{
    spec.Subject();
    // No on EMPLOYED skips one element, JOB, which is what the No button's distance of 2 checked
    // below reflects.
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
    // Four question records, all of kind 1: SUBJECT, EMPLOYED, JOB and AGE.
    EXPECT_EQ(Kinds(items), "1111");
    EXPECT_EQ(global.m_Interview.iMode, 3);
    EXPECT_TRUE(global.m_Interview.strExitPassword.isEmpty());
    const auto* pYesNo = items[1].As<CZicDataItems>();
    ASSERT_NE(pYesNo, nullptr);
    const auto* pButtons = dynamic_cast<const CZicButtonItems*>(pYesNo->GetResponseItems());
    ASSERT_NE(pButtons, nullptr);
    EXPECT_EQ(pButtons->m_Specials[3].nValue, 1u); // Yes: the next item
    EXPECT_EQ(pButtons->m_Specials[4].nValue, 2u); // No: over JOB
    // No program is started. The only question put to the host after a good build is
    // MSG_TRY_IT_OUT.
    EXPECT_EQ(host.started.size(), 0u);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].first, buildmsg::MSG_TRY_IT_OUT);
    // Keyboard input is on for CAPI: the underlined standard pictures.
    EXPECT_EQ(m_pictures, QStringList({ QStringLiteral("#4010"), QStringLiteral("#4020") }));
}

// ---- end to end ----

CExpr Condition(const QString& strText, bool bMath = false)
{
    // Parses into the expression's own token, name and constant lists. bMath selects the
    // arithmetic grammar used for calculations, otherwise the logical one used for conditions; a
    // parse failure is reported but the expression is still returned.
    CExpr expr;
    expr.m_strText = strText;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    EXPECT_TRUE(bMath ? parser.ParseMath(strText) : parser.ParseLogical(strText)) << strText.toStdString();
    return expr;
}

LONG DayNumber(const QDate& date)
{
    // Days are counted from QDate(1899, 12, 30), which is day 0, so the date two days later gives
    // 2. Date limits and date answers in these tests are all given in this count.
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
            // With yes stored as 1 and no as 2, a No answer saves 2, which the export check
            // expects for EMPLOYED.
            pYn->m_nYes = 1;
            pYn->m_nNo = 2;
            pYn->m_branchNo.iMode = BRANCH_SKIP;
            pYn->m_branchNo.nCount = 1;
        });
        spec.Data(QStringLiteral("JOBTYPE"), RT_PICKONE, [](CDataItems& data) { // 2
            SetPickOneCodes(data, { QStringLiteral("Job 1"), QStringLiteral("Job 2"), QStringLiteral("Job 3") });
        });
        spec.Data(QStringLiteral("SEX"), RT_GENDER, [](CDataItems& data) { // 3
            static_cast<CRespGenderItems*>(data.GetResponseItems())->SetDeterminesGender(1);
        });
        spec.Data(QStringLiteral("FRUIT"), RT_CHECK, [](CDataItems& data) { // 4
            SetCheckItems(data, QStringLiteral("Fruit "), QStringLiteral("ABC"));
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
        // The table has categories A and B. SetTableRange(nTable, 1) below makes it cover the one
        // element after it, so RATE&C is built as RATEA and RATEB.
        const UINT nTable = spec.Table(QStringLiteral("AB"), CTableItems::SEQ_COLUMN_FIRST); // 10
        spec.Data(QStringLiteral("RATE&C"), RT_NUMBER, [](CDataItems& data) { // 11
            // &C in the name becomes each category's letter, and &TXT in the text becomes that
            // category's text.
            data.m_strSuffix = QStringLiteral("&C");
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("Rate &TXT");
        });
        spec.SetTableRange(nTable, 1);
        spec.Add(ITEM_EDIT, [](CElementItems& items) { // 12
            auto& edit = static_cast<CEditItems&>(items);
            edit.m_exprCondition = Condition(QStringLiteral("AGE > 100"));
            // Mode 3 with count 7 from the edit check's item, index 12 in the built file, reaches
            // index 5 (AGE): 12 − 7 = 5. The shown order in the end-to-end test confirms this
            // loop.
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
            // The calculation is parsed with the arithmetic grammar. With AGE 15 it gives DOUBLE
            // 30, which the export check expects.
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

TEST_F(BuildAITest, EndToEndTheSpecificationRunsAndExports)
{
    SpecFile two(QStringLiteral("X.VEK"), { kEnglish, kFrench });
    Questionnaire q;
    q.Make(two);
    ASSERT_TRUE(two.Save());
    // Both English and French must be present; the CAPI and ACASI builds below each use the
    // document's current language.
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
    // The host returns this path from the save dialog, so BuildAI writes the CAPI file here. The
    // ACASI build below switches the answer to X.ELM.
    host.strAnswerPath = strMur;
    {
        // Each build lives in its own scope, so its builder is destroyed before the next one
        // starts.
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
    // The script's name joins the file title X, the language tag En and the word Script.
    EXPECT_EQ(QFileInfo(strScript).fileName(), QStringLiteral("X En Script.RTF"));
    EXPECT_TRUE(QFileInfo::exists(strScript));

    // The interview: No to EMPLOYED jumps over JOBTYPE; AGE 150 trips the edit
    // check, which loops back to AGE; 15 then takes the skip over INCOME.
    // Fifteen items: the skip (3), edit check (4), automatic value (9) and report (11) among the questions.
    EXPECT_EQ(Kinds(ReadItems(strMur)), "1111111131114911");
    zaitest::InterviewRunOnFile run;
    ASSERT_TRUE(run.Open(strMur)) << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
    CVekVersDict& dict = run.Zai().GetDict();
    const int iEmployed = VarIndex(dict, "EMPLOYED");
    const int iIncome = VarIndex(dict, "INCOME");
    // One step per screen in the order shown, each returning the answer. On the second pass AGE,
    // BIRTH, NAME, RATEA and RATEB are answered again, but INCOME is not.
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
    // Item 2 (JOBTYPE) and item 8 (the skip) never show. After 11 the edit check returns to 5, and
    // after AGE 15 the skip goes from 7 over 9 (INCOME) straight to 10.
    EXPECT_EQ(
        run.Screen().ShownIndices(), std::vector<UINT>({ 0, 1, 3, 4, 5, 6, 7, 9, 10, 11, 5, 6, 7, 10, 11 }));
    EXPECT_EQ(run.Screen().nOverrun, 0);
    // The edit check's message is shown once, for the answer 150 only; the answer 15 passes it.
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].strText.contains(QStringLiteral("Nobody is that old.")), true);
    std::vector<int> asked;
    for (const zaitest::Shown& shown : run.Screen().shown)
        asked.push_back(shown.nVar);
    // Each of INCOME and EMPLOYED is asked exactly once, even though the loop replays AGE through
    // RATEB.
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
    // Python reads the UTF-16 export with csv.DictReader and prints the rows as JSON. lstrip
    // removes a byte-order mark that would otherwise stick to the first column's name.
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
    // The values come from the final pass: AGE is 15, not 150; DOUBLE is 15 × 2 = 30; and EMPLOYED
    // is 2 for No.
    const std::vector<std::pair<const char*, const char*>> expected = { { "SUBJECT", "7" },
        { "EMPLOYED", "2" }, { "SEX", "1" }, { "AGE", "15" }, { "BIRTH", "3/15/1980" }, { "NAME", "Ann" },
        { "RATEA", "3" }, { "RATEB", "4" }, { "DOUBLE", "30" } };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(row.value(QLatin1String(name)).toString(), QLatin1String(value)) << name << "\n"
                                                                                   << out.toStdString();
    // INCOME was answered 500 on the first pass. After AGE 15 the skip passes over it, and the
    // exported value must not be 500.
    EXPECT_NE(row.value(QStringLiteral("INCOME")).toString(), QStringLiteral("500"));
}

// ---- names, the gate and the global record ----

// A row whose record is one stray word, as a damaged file holds.
void AddRowOfJunk(CVekDoc& doc)
{
    // Inserts an info row after the last element and stores a record holding only the number 7 as
    // its data. The build then cannot read that row as the element's specifications.
    const UINT nRow = doc.GetElementCount();
    ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_INFO));
    CBlock data(GROW_RECORD);
    data.SetStoring(true);
    data.PutUint(7);
    ASSERT_TRUE(doc.PutData(&data));
}

TEST(BuildAINames, TagsTitlesAndShortNames)
{
    EXPECT_EQ(CBuildAI::LanguageTag(kEnglish), QStringLiteral("En"));
    EXPECT_EQ(CBuildAI::LanguageTag(kFrench), QStringLiteral("Fr"));
    struct Case
    {
        const char* title;
        UINT nMode;
        const char* fileTitle;
        const char* shortName;
    };
    // In these cases the first word is kept whole, followed by the tag and then P (CAPI) or S
    // (ACASI) as length allows. Health plus En makes eight characters with no letter, Abcdefg
    // takes only P, and Questionnaire takes nothing.
    const Case cases[] = {
        { "Health Survey", BUILD_MODE_CAPI, "Health Survey En CAPI", "HealthEn" },
        { "Abc", BUILD_MODE_CAPI, "Abc En CAPI", "AbcEnP" },
        { "Abc", BUILD_MODE_ACASI, "Abc En ACASI", "AbcEnS" },
        { "Questionnaire", BUILD_MODE_ACASI, "Questionnaire En ACASI", "Questionnaire" },
        { "Abcdefg x", BUILD_MODE_CAPI, "Abcdefg x En CAPI", "AbcdefgP" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString strTitle = QString::fromLatin1(c.title);
        EXPECT_EQ(
            CBuildAI::DefaultFileTitle(strTitle, QStringLiteral("En"), c.nMode), QLatin1String(c.fileTitle));
        EXPECT_EQ(
            CBuildAI::DefaultShortName(strTitle, QStringLiteral("En"), c.nMode), QLatin1String(c.shortName));
    }
}

TEST_F(BuildAITest, TheSaveDialogOffersTheDefaultNameAndTheBuildOptionsKeepTheChoice)
{
    spec.Subject();
    ASSERT_TRUE(spec.Save());
    // The first dialog proposes "X En CAPI.MUR", built from the specification title X, the tag En
    // and the mode. The host answers Chosen.MUR.
    ASSERT_TRUE(Build(BUILD_MODE_CAPI, QStringLiteral("Chosen.MUR")));
    ASSERT_EQ(host.saveDialogs.size(), 1u);
    EXPECT_EQ(host.saveDialogs[0].nProduct, BUILD_MODE_CAPI);
    EXPECT_EQ(host.saveDialogs[0].strFileName, QStringLiteral("X En CAPI.MUR"));
    EXPECT_EQ(host.saveDialogs[0].strFilter, QStringLiteral("Automated Interview Control File|*.MUR||"));
    EXPECT_EQ(host.nSaveAsked, 1);
    // The next build proposes the name and folder chosen.
    ASSERT_TRUE(Build(BUILD_MODE_CAPI, QStringLiteral("Chosen.MUR")));
    // The second dialog offers Chosen.MUR in the specification's folder, so the first build's
    // choice carried over.
    ASSERT_EQ(host.saveDialogs.size(), 2u);
    EXPECT_EQ(host.saveDialogs[1].strFileName, QStringLiteral("Chosen.MUR"));
    EXPECT_EQ(QDir(QDir::fromNativeSeparators(host.saveDialogs[1].strDir)).absolutePath(),
        QDir(spec.Folder()).absolutePath());
}

TEST_F(BuildAITest, TheGateStopsAtErrorsAndAsksAboutWarnings)
{
    spec.Data(QStringLiteral("X&C"), RT_NUMBER); // &C outside a table: an error
    ASSERT_TRUE(spec.Save());
    host.strAnswerPath = spec.FilePath(QStringLiteral("X.MUR"));
    {
        CBuildAI build(spec.Doc(), host);
        // BuildAI runs validation first. An error stops it before the save dialog, so nothing is
        // written and only MSG_SPEC_ERRORS is reported.
        EXPECT_FALSE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")));
    }
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].first, buildmsg::MSG_SPEC_ERRORS);
    EXPECT_TRUE(host.saveDialogs.empty());
    EXPECT_FALSE(QFileInfo::exists(spec.FilePath(QStringLiteral("X.MUR"))));
}

TEST_F(BuildAITest, GlobalRecordPasswordsAndPlatformWord)
{
    spec.Subject();
    // The study's arrangement (one site) and both of its switches.
    spec.Doc().GetOptions().SetWord(OPT_SITES, 1);
    // The three option words are all set to 1, and the dictionary's three ID fields checked below
    // all read back as 1.
    spec.Doc().GetOptions().SetWord(5, 1);
    spec.Doc().GetOptions().SetWord(6, 1);
    ASSERT_TRUE(spec.Save());
    for (const UINT nMode : { BUILD_MODE_CAPI, BUILD_MODE_ACASI }) {
        SCOPED_TRACE(nMode);
        const QString strName = nMode == BUILD_MODE_CAPI ? QStringLiteral("G.MUR") : QStringLiteral("G.ELM");
        ASSERT_TRUE(BuildDirect(nMode, strName, [](CBuildAIItems& o) {
            o.m_strExitPassword = QStringLiteral("letmeout");
            o.m_nPause = 750;
        }));
        CZicGlobalItems global;
        CZicDoc zic;
        ReadItems(spec.FilePath(strName), &global, &zic);
        EXPECT_EQ(global.m_Interview.iMode, static_cast<int>(nMode));
        EXPECT_EQ(global.m_Interview.nPause, 750u);
        // The exit password reaches only the ACASI file. The CAPI file gets an empty one even
        // though the same option was set.
        EXPECT_EQ(global.m_Interview.strExitPassword,
            nMode == BUILD_MODE_ACASI ? QStringLiteral("letmeout") : QString());
        EXPECT_EQ(global.m_Interview.strDontKnow, CTransItems::DefaultText(17));
        EXPECT_EQ(global.m_Interview.strRangeMessage, CTransItems::DefaultText(78));
        EXPECT_EQ(zic.GetDict().GetVersion().wMode, nMode);
        // wMode repeats the build mode. The platform word here is 0x8000 alone; the Unicode-only
        // language test expects 0x4000 added to it.
        EXPECT_EQ(zic.GetDict().GetVersion().wPlatform, 0x8000);
        EXPECT_EQ(zic.GetDict().m_iIDSetting, 1);
        EXPECT_EQ(zic.GetDict().m_iIDExtra3, 1);
        EXPECT_EQ(zic.GetDict().m_iIDExtra4, 1);
    }
}

// Every interview control file carries the four interview fonts: built from the Build menu with the default
// options, and built from a record whose table kept one font.
TEST_F(BuildAITest, ControlFilesCarryTheFourInterviewFonts)
{
    spec.Subject();
    ASSERT_TRUE(spec.Save());
    for (const UINT nMode : { BUILD_MODE_CAPI, BUILD_MODE_ACASI }) {
        SCOPED_TRACE(nMode);
        const QString strExt = nMode == BUILD_MODE_CAPI ? QStringLiteral("MUR") : QStringLiteral("ELM");
        ASSERT_TRUE(Build(nMode, QStringLiteral("D.") + strExt));
        zaitest::ExpectFourInterviewFonts(spec.FilePath(QStringLiteral("D.") + strExt));
        // The second build cuts the current language's font table down to its first font, yet the
        // control file must still hold all four interview fonts.
        ASSERT_TRUE(BuildDirect(nMode, QStringLiteral("O.") + strExt, [](CBuildAIItems& o) {
            CRichFontTable& fonts = o.m_arrLang.at(static_cast<size_t>(o.m_arrLCIDs.GetCurrentIndex())).fonts;
            const CRichFontInfo first = *fonts.GetAt(0);
            fonts.RemoveEntries();
            fonts.Add(first);
        }));
        zaitest::ExpectFourInterviewFonts(spec.FilePath(QStringLiteral("O.") + strExt));
    }
}

TEST_F(BuildAITest, ALanguageWrittenOnlyInUnicodeMarksThePlatformWord)
{
    constexpr DWORD kHindi = 0x0439;
    // The test relies on Hindi being Unicode-only; without that, the expected extra 0x4000 bit
    // would have no cause.
    ASSERT_TRUE(CVekDoc::IsLangUnicodeOnly(kHindi));
    SpecFile hindi(QStringLiteral("H.VEK"), { kHindi });
    hindi.Subject();
    ASSERT_TRUE(hindi.Save());
    ASSERT_TRUE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("H.MUR"), {}, &hindi));
    CZicDoc zic;
    ReadItems(hindi.FilePath(QStringLiteral("H.MUR")), nullptr, &zic);
    EXPECT_EQ(zic.GetDict().GetVersion().wPlatform, 0x8000 | 0x4000);
}

// ---- rows, tables and ACASI parts ----

// Question items' variable names in file order.
std::vector<std::string> QuestionVars(const QString& strPath)
{
    // Keeps only question records and maps each m_nVarIndex to its dictionary name, leaving out
    // records whose variable is not found. The document is kept through pInto so the dictionary
    // can still be read.
    CZicDoc zic;
    const std::vector<Item> items = ReadItems(strPath, nullptr, &zic);
    std::vector<std::string> names;
    for (const Item& item : items)
        if (const auto* p = item.As<CZicDataItems>())
            if (CVekVar* pVar = zic.GetVarInfo(static_cast<UINT>(p->m_nVarIndex)))
                names.push_back(pVar->m_strName.toStdString());
    return names;
}

TEST_F(BuildAITest, ACategoriesFirstTableRepeatsItsRowsPerCategoryAndNextCatEndsThePass)
{
    spec.Subject();
    const UINT nTable = spec.Table(QStringLiteral("AB"), CTableItems::SEQ_COLUMN_FIRST);
    for (const char* name : { "E1&C", "E2&C", "E3&C" })
        spec.Data(QString::fromLatin1(name), RT_NUMBER, [name](CDataItems& data) {
            data.m_strSuffix = QStringLiteral("&C");
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("&TXT");
            // Only the second row carries the NEXTCAT marker, so only E2A and E2B end their
            // category's pass early.
            if (QLatin1String(name) == QLatin1String("E2&C")) {
                data.m_iBranchMode = BRANCH_MARKER;
                data.m_strMarker = QStringLiteral("NEXTCAT");
            }
        });
    // The table covers the three elements after it, so LAST stays outside it.
    spec.SetTableRange(nTable, 3);
    spec.Data(QStringLiteral("LAST"), RT_NUMBER);
    ASSERT_TRUE(spec.Save());
    // Through the gate: validation lets NEXTCAT stand in a categories-first table.
    ASSERT_TRUE(Build(BUILD_MODE_CAPI, QStringLiteral("T.MUR")));
    EXPECT_TRUE(host.errors.empty());
    const QString strPath = spec.FilePath(QStringLiteral("T.MUR"));
    EXPECT_EQ(QuestionVars(strPath),
        (std::vector<std::string> { "SUBJECT", "E1A", "E2A", "E3A", "E1B", "E2B", "E3B", "LAST" }));
    const std::vector<Item> items = ReadItems(strPath);
    // E2A sits at index 2; skipping 2 passes E3A and lands on E1B at 4. E2B at 5 lands on LAST at
    // 7.
    EXPECT_EQ(items[2].As<CZicDataItems>()->m_nNext, 2u); // E2A to E1B
    EXPECT_EQ(items[5].As<CZicDataItems>()->m_nNext, 2u); // E2B to LAST
    // E1A has no marker and goes to the next item, E2A.
    EXPECT_EQ(items[1].As<CZicDataItems>()->m_nNext, 1u);
}

// A physical card in CAPI: an instruction to hand it precedes the question, numbered one before it and bound
// to no variable; the question's branches still reach their targets. ACASI and a card kept on screen have
// none.
TEST_F(BuildAITest, APhysicalCardInCapiIsHandedBeforeItsQuestion)
{
    const DWORD dwLCID = spec.Doc().GetLanguages()[0];
    // SHOWN is a physical card and SCREEN is a card kept on screen. Only the first should produce
    // a hand instruction in CAPI.
    for (const auto& [name, physical] : { std::pair { "SHOWN", 1 }, std::pair { "SCREEN", 0 } }) {
        CCardItems card;
        card.m_iKind = CARD_PICKONE;
        card.m_strName = QString::fromLatin1(name);
        card.m_iPhysical = physical;
        card.Process(dwLCID);
        card.m_arrCodes.resize(2);
        for (size_t i = 0; i < 2; ++i) {
            card.m_arrCodes[i].m_iCode = static_cast<int>(i) + 1;
            card.m_arrCodes[i].SetLanguageCount(1);
            card.m_arrCodes[i].m_arrLang[0].strDescription = QStringLiteral("Answer %1").arg(i + 1);
        }
        ASSERT_TRUE(spec.Doc().AddCard(card.m_strName, QStringLiteral("label"), &card));
    }
    spec.Subject();
    // Builds a pick-one question whose answers come from the named card. An nSkip of 0 leaves
    // branching at its default.
    const auto cardQuestion = [&](const char* var, const char* card, UINT nSkip) {
        spec.Data(QString::fromLatin1(var), RT_PICKONE, [&](CDataItems& data) {
            data.SetCardSource(&spec.Doc());
            data.AttachCard(spec.Doc().GetCard(QString::fromLatin1(card)).get());
            if (nSkip > 0) {
                data.m_iBranchMode = BRANCH_SKIP;
                data.m_nBranchCount = nSkip;
            }
        });
    };
    cardQuestion("HANDED", "SHOWN", 1);
    spec.Data(QStringLiteral("SKIPPED"), RT_NUMBER);
    cardQuestion("ONSCREEN", "SCREEN", 0);
    ASSERT_TRUE(spec.Save());
    ASSERT_TRUE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("C.MUR")));
    const std::vector<Item> items = ReadItems(spec.FilePath(QStringLiteral("C.MUR")));
    // The 2 at index 1 is the hand instruction; HANDED follows at 2, then SKIPPED and ONSCREEN.
    ASSERT_EQ(Kinds(items), "12111");
    const auto* pHand = items[1].As<CZicInfoItems>();
    ASSERT_NE(pHand, nullptr);
    EXPECT_EQ(PlainText(pHand->m_strText, 0), QStringLiteral("Hand Card SHOWN"));
    EXPECT_EQ(pHand->m_nVarIndex, -1);
    EXPECT_EQ(pHand->m_nRespondent, 0);
    const auto* pHanded = items[2].As<CZicDataItems>();
    ASSERT_NE(pHanded, nullptr);
    // The instruction's number is one below the question it introduces.
    EXPECT_EQ(pHand->m_nItemNumber + 1, pHanded->m_nQuestionNumber);
    EXPECT_EQ(pHanded->m_nNext, 2u); // over SKIPPED to ONSCREEN
    EXPECT_EQ(items[3].As<CZicDataItems>()->m_nNext, 1u);
    // The first item of HANDED's row is the instruction: SUBJECT's next still reaches it.
    EXPECT_EQ(items[0].As<CZicDataItems>()->m_nNext, 1u);

    ASSERT_TRUE(BuildDirect(BUILD_MODE_ACASI, QStringLiteral("C.ELM")));
    // ACASI writes no instruction row, leaving four question items.
    EXPECT_EQ(Kinds(ReadItems(spec.FilePath(QStringLiteral("C.ELM")))), "1111");
}

// The global record is written before the second pass: its progress count is
// the first pass's count of question records, less one, with the bar on.
TEST_F(BuildAITest, TheProgressCountIsTheQuestionItemsLessOne)
{
    CCardItems card;
    card.m_iKind = CARD_PICKONE;
    card.m_strName = QStringLiteral("SHOWN");
    card.m_iPhysical = 1;
    card.Process(spec.Doc().GetLanguages()[0]);
    card.m_arrCodes.resize(2);
    for (size_t i = 0; i < 2; ++i) {
        card.m_arrCodes[i].m_iCode = static_cast<int>(i) + 1;
        card.m_arrCodes[i].SetLanguageCount(1);
        card.m_arrCodes[i].m_arrLang[0].strDescription = QStringLiteral("Answer %1").arg(i + 1);
    }
    ASSERT_TRUE(spec.Doc().AddCard(card.m_strName, QStringLiteral("label"), &card));
    spec.Subject();
    spec.Data(QStringLiteral("HANDED"), RT_PICKONE, [&](CDataItems& data) {
        data.SetCardSource(&spec.Doc());
        data.AttachCard(spec.Doc().GetCard(QStringLiteral("SHOWN")).get());
    });
    spec.Data(QStringLiteral("D"), RT_DATE, [](CDataItems& data) {
        auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
        pDate->m_iKeypad = 1;
        pDate->m_lEarliest = DayNumber(QDate(1900, 1, 1));
        pDate->m_lLatest = DayNumber(QDate(2020, 1, 1));
    });
    spec.Data(QStringLiteral("N"), RT_NUMBER);
    ASSERT_TRUE(spec.Save());

    struct Case
    {
        UINT nMode;
        int iBar;
        UINT nCount;
    };
    // CAPI: four questions (the card instruction is no question); ACASI: the
    // keypad date asks three; no bar, no count.
    const Case cases[] = { { BUILD_MODE_CAPI, 1, 3 }, { BUILD_MODE_ACASI, 1, 5 }, { BUILD_MODE_CAPI, 0, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nMode << " bar " << c.iBar);
        const QString strName
            = c.nMode == BUILD_MODE_CAPI ? QStringLiteral("P.MUR") : QStringLiteral("P.ELM");
        ASSERT_TRUE(BuildDirect(c.nMode, strName, [&](CBuildAIItems& o) { o.m_bProgressBar = c.iBar; }));
        CZicGlobalItems global;
        const std::vector<Item> items = ReadItems(spec.FilePath(strName), &global);
        // Counts the question records in the built file, to compare with the progress value in the
        // global record.
        const auto nQuestions = static_cast<UINT>(std::count_if(
            items.begin(), items.end(), [](const Item& item) { return item.nKind == ZIC_KIND_QUESTION; }));
        EXPECT_EQ(global.m_bProgressBar, c.iBar);
        EXPECT_EQ(global.m_nProgressValue, c.nCount);
        if (c.iBar != 0) {
            // With the bar on, the count is questions minus one. In CAPI that is 4 − 1 = 3. In
            // ACASI it is 6 − 1 = 5: SUBJECT, HANDED, three date parts and N.
            EXPECT_EQ(global.m_nProgressValue, nQuestions - 1);
        }
    }
}

// The parts of a date and a time are each held against their own variable's range on the screen: a date
// without bounds takes every year a date can be told in, one with bounds the years between them.
TEST_F(BuildAITest, DateAndTimePartsCarryTheRangesTheirFieldsAllow)
{
    spec.Subject();
    const auto fullDate = [](CDataItems& data) {
        auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
        pDate->m_iComponents = 0;
        pDate->m_iYearFormat = 0;
        return pDate;
    };
    spec.Data(QStringLiteral("OPEN"), RT_DATE, [&](CDataItems& data) {
        auto* pDate = fullDate(data);
        pDate->m_lEarliest = RESP_LIMIT_NONE;
        pDate->m_lLatest = RESP_LIMIT_NONE;
    });
    spec.Data(QStringLiteral("BOUND"), RT_DATE, [&](CDataItems& data) {
        auto* pDate = fullDate(data);
        pDate->m_lEarliest = DayNumber(QDate(1950, 6, 1));
        pDate->m_lLatest = DayNumber(QDate(2020, 1, 1));
    });
    spec.Data(QStringLiteral("WHEN"), RT_TIME, [](CDataItems& data) {
        auto* pTime = static_cast<CRespTimeItems*>(data.GetResponseItems());
        pTime->m_iComponents = 0;
        pTime->m_iHourFormat = 0;
    });
    ASSERT_TRUE(spec.Save());
    ASSERT_TRUE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("R.MUR")));
    CZicDoc zic;
    ReadItems(spec.FilePath(QStringLiteral("R.MUR")), nullptr, &zic);
    // Collects, for the named variable, the minimum and maximum of each part variable, in m_Parts
    // order: year, month, day, or hour, minute, second.
    const auto ranges = [&](const char* pszName) {
        std::vector<std::pair<LONG, LONG>> out;
        for (UINT n = 0; n < zic.GetDict().GetVarCount(); ++n) {
            CVekVar* pVar = zic.GetVarInfo(n);
            if (!pVar || pVar->m_strName != QLatin1String(pszName))
                continue;
            for (const UINT nPart : pVar->m_Parts)
                out.emplace_back(zic.GetVarInfo(nPart)->GetMinValue(), zic.GetVarInfo(nPart)->GetMaxValue());
        }
        return out;
    };
    using Ranges = std::vector<std::pair<LONG, LONG>>;
    // An unbounded date allows years 1899 to 9999. BOUND takes 1950 and 2020 from its day limits,
    // while month and day keep 1 to 12 and 1 to 31.
    EXPECT_EQ(ranges("OPEN"), (Ranges { { 1899, 9999 }, { 1, 12 }, { 1, 31 } }));
    EXPECT_EQ(ranges("BOUND"), (Ranges { { 1950, 2020 }, { 1, 12 }, { 1, 31 } }));
    EXPECT_EQ(ranges("WHEN"), (Ranges { { 0, 23 }, { 0, 59 }, { 0, 59 } }));
}

// A span's spin parts are its units in use in unit order, weeks included, each labelled with its unit word.
TEST_F(BuildAITest, ASpanSpinsItsUnitsInUse)
{
    spec.Subject();
    spec.Data(QStringLiteral("HOWLONG"), RT_SPAN, [](CDataItems& data) {
        auto& span = static_cast<CRespSpanItems&>(*data.GetResponseItems());
        span.m_arrComponents = { 1, 0, 0, 1, 1, 0 }; // years, hours, minutes
        span.m_iWeeks = 1;
        span.m_iKeypad = 0;
    });
    ASSERT_TRUE(spec.Save());
    ASSERT_TRUE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("S.MUR")));
    const std::vector<Item> items = ReadItems(spec.FilePath(QStringLiteral("S.MUR")));
    // With the keypad off the span stays a single spin question, so there are only SUBJECT and
    // HOWLONG.
    ASSERT_EQ(items.size(), 2u);
    const auto* pSpin = dynamic_cast<const CZicSpinItems*>(items[1].As<CZicDataItems>()->GetResponseItems());
    ASSERT_NE(pSpin, nullptr);
    std::vector<QString> labels;
    for (const ZicSpinPart& part : pSpin->m_Parts)
        labels.push_back(part.strLabel);
    // Three components plus weeks give four parts, and weeks comes second, between years and
    // hours.
    EXPECT_EQ(labels,
        (std::vector<QString> { CTransItems::DefaultText(8), CTransItems::DefaultText(57),
            CTransItems::DefaultText(14), CTransItems::DefaultText(15) }));
}

TEST_F(BuildAITest, AnElementOfAnotherModeWritesNothingAndBranchesCountNoItemForIt)
{
    spec.Subject();
    spec.Data(QStringLiteral("FIRST"), RT_NUMBER, [](CDataItems& data) {
        data.m_iBranchMode = BRANCH_SKIP;
        data.m_nBranchCount = 2;
    });
    spec.Data(QStringLiteral("SELFONLY"), RT_NUMBER,
        [](CDataItems& data) { SetModes(data.m_appl, { kModeAcasi }); });
    spec.Data(QStringLiteral("SKIPPED"), RT_NUMBER);
    spec.Data(QStringLiteral("LAST"), RT_NUMBER);
    ASSERT_TRUE(spec.Save());
    ASSERT_TRUE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("M.MUR")));
    const QString strPath = spec.FilePath(QStringLiteral("M.MUR"));
    EXPECT_EQ(QuestionVars(strPath), (std::vector<std::string> { "SUBJECT", "FIRST", "SKIPPED", "LAST" }));
    // FIRST skips two elements, SELFONLY and SKIPPED. SELFONLY writes no CAPI item, so the
    // distance of 2 from FIRST at 1 lands on LAST at 3.
    EXPECT_EQ(ReadItems(strPath)[1].As<CZicDataItems>()->m_nNext, 2u);
}

TEST_F(BuildAITest, AKeypadDateInAcasiChainsItsPartsInTheOptionsOrder)
{
    struct Case
    {
        UINT nOrder;
        int iBranchMode;
        std::vector<std::string> vars;
        std::vector<DWORD> bits;
        std::vector<UINT> nexts;
    };
    // Order 0 gives year, month, day; order 2 gives day, month, year; order 1 gives month, day,
    // year.
    const Case cases[] = {
        { 0, BRANCH_NEXT, { "DY", "DM", "DD" }, { 0x10000, 0x20000, 0x40000 }, { 3, 2, 1 } },
        { 2, BRANCH_NEXT, { "DD", "DM", "DY" }, { 0x40000, 0x20000, 0x10000 }, { 3, 2, 1 } },
        { 1, BRANCH_SKIP, { "DM", "DD", "DY" }, { 0x20000, 0x40000, 0x10000 }, { 5, 4, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nOrder);
        SpecFile s;
        s.Subject();
        s.Data(QStringLiteral("D"), RT_DATE, [&](CDataItems& data) {
            auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
            pDate->m_iKeypad = 1;
            pDate->m_lEarliest = DayNumber(QDate(1900, 1, 1));
            pDate->m_lLatest = DayNumber(QDate(2020, 1, 1));
            data.m_iBranchMode = c.iBranchMode;
            data.m_nBranchCount = 2;
        });
        s.Data(QStringLiteral("N1"), RT_NUMBER);
        s.Data(QStringLiteral("N2"), RT_NUMBER);
        ASSERT_TRUE(s.Save());
        ASSERT_TRUE(BuildDirect(
            BUILD_MODE_ACASI, QStringLiteral("D.ELM"),
            [&](CBuildAIItems& o) {
                for (CBuildAIItems::Lang& lang : o.m_arrLang)
                    lang.nDateOrder = c.nOrder;
            },
            &s));
        const QString strPath = s.FilePath(QStringLiteral("D.ELM"));
        const std::vector<std::string> vars = QuestionVars(strPath);
        ASSERT_EQ(vars.size(), 6u);
        // Entries 1 to 3 of the six question variables are the date parts, between SUBJECT and N1,
        // N2.
        EXPECT_EQ(std::vector<std::string>(vars.begin() + 1, vars.begin() + 4), c.vars);
        const std::vector<Item> items = ReadItems(strPath);
        for (size_t i = 0; i < 3; ++i) {
            const auto* p = items[1 + i].As<CZicDataItems>();
            // The bit under 0x770000 follows the part, not its position: DY carries 0x10000 in
            // every order.
            EXPECT_EQ(p->m_dwFlags & 0x770000, c.bits[i]) << i;
            // All three parts point to the same target. With BRANCH_NEXT, 1+3, 2+2 and 3+1 all
            // reach N1 at 4. With the skip of 2, 1+5, 2+4 and 3+3 all reach 6, past N2.
            EXPECT_EQ(p->m_nNext, c.nexts[i]) << i;
            EXPECT_EQ(p->m_nResponseKind, ZIC_RESP_KEYPAD);
        }
    }
}

TEST_F(BuildAITest, LongPickOneListsDropDownWhateverTheirSwitch)
{
    struct Case
    {
        int nCodes;
        int iDropDown;
        bool bFlag;
    };
    // Bit 0x8 is expected for both thirty-code lists, but for the five-code lists only when the
    // switch is 1.
    const Case cases[] = { { 30, 0, true }, { 30, 1, true }, { 5, 0, false }, { 5, 1, true } };
    spec.Subject();
    for (const Case& c : cases)
        spec.Data(QStringLiteral("P%1_%2").arg(c.nCodes).arg(c.iDropDown), RT_PICKONE, [&](CDataItems& data) {
            auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
            pPick->m_arrCodes.clear();
            for (int i = 1; i <= c.nCodes; ++i) {
                CCodeItem code;
                code.m_iCode = i;
                code.SetLanguageCount(pPick->m_arrLCIDs.GetSize());
                for (CCodeItem::Lang& lang : code.m_arrLang)
                    lang.strDescription = QStringLiteral("Code %1").arg(i);
                pPick->m_arrCodes.push_back(code);
            }
            pPick->m_iDropDown = c.iDropDown;
            pPick->ListReplaced();
        });
    ASSERT_TRUE(spec.Save());
    ASSERT_TRUE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("P.MUR")));
    const std::vector<Item> items = ReadItems(spec.FilePath(QStringLiteral("P.MUR")));
    ASSERT_EQ(items.size(), 5u);
    // Item 1 + i holds case i, because the questions are added in the cases' order after SUBJECT.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ((items[1 + i].As<CZicDataItems>()->m_dwFlags & 0x8) != 0, cases[i].bFlag) << i;
}

TEST_F(BuildAITest, APictureSharedByElementsIsStoredOnce)
{
    spec.Subject();
    spec.Data(QStringLiteral("Q1"), RT_YESNO);
    spec.Data(QStringLiteral("Q2"), RT_YESNO);
    spec.Data(QStringLiteral("G"), RT_GENDER);
    ASSERT_TRUE(spec.Save());
    ASSERT_TRUE(
        BuildDirect(BUILD_MODE_ACASI, QStringLiteral("P.ELM"), [](CBuildAIItems& o) { o.m_bKeyboard = 0; }));
    // In ACASI with the keyboard off, the standard pictures are the 4015 series. The CAPI build
    // with the keyboard on gave the 4010 series.
    EXPECT_EQ(m_pictures,
        QStringList({ QStringLiteral("#4015"), QStringLiteral("#4025"), QStringLiteral("#4035"),
            QStringLiteral("#4045") }));
    CZicDoc zic;
    ReadItems(spec.FilePath(QStringLiteral("P.ELM")), nullptr, &zic);
    // Five auxiliary entries: four picture sets plus one more. Q1 and Q2 share the Yes and No
    // pictures, which are stored once.
    EXPECT_EQ(zic.GetAuxCount(), 5u);
}

// A picture file of a button, four bitmap files name + "U", "D", "F", "X" + ".bmp" written from the layout:
// the 14-byte file header ("BM", size, two reserved words, offset of the bits), a 40-byte info header of a
// 1 x 1 picture of 24 bits, and one pixel row padded to 4 bytes.
void WriteButtonPicture(const QString& strFolder, const QString& strName)
{
    // le32 writes the least significant byte first, so 54 becomes the bytes 0x36, 0, 0, 0.
    const auto le32 = [](quint32 n) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return b;
    };
    const QByteArray info = le32(40) + le32(1) + le32(1) + QByteArray("\x01\x00\x18\x00", 4) + le32(0)
        + le32(4) + QByteArray(16, '\0');
    for (const char letter : { 'U', 'D', 'F', 'X' }) {
        // The file size is 14 + 40 + 4 = 58 bytes, and the pixel bits start at 54 = 14 + 40.
        const QByteArray file = QByteArray("BM") + le32(14 + 40 + 4) + le32(0) + le32(54) + info
            + QByteArray("\x20\x40\x60\x00", 4);
        EXPECT_TRUE(
            vektest::WriteFile(QDir(strFolder).filePath(strName + QLatin1Char(letter) + ".bmp"), file));
    }
}

// The two-button record names no picture, so the standard pictures keep fixed numbers in every control file
// that has them, whatever element comes first: 0 Yes and 1 No with yes/no or gender questions, 2 Male and 3
// Female with gender questions; pick-one pictures follow them, and number from 0 in a file without them.
TEST_F(BuildAITest, StandardPicturesKeepFixedNumbersAndPickOnePicturesFollow)
{
    constexpr int kApple = -1; // a pick-one question whose first choice shows the picture APPLE
    constexpr int kGenderAcasi = -2; // a gender question of the self-interview only
    const struct
    {
        const char* name;
        std::vector<int> questions;
        QStringList pictures;
    } cases[] = {
        { "picture_first", { kApple, RT_YESNO }, { "#4010", "#4020", "APPLE" } },
        { "gender_alone", { RT_GENDER }, { "#4010", "#4020", "#4030", "#4040" } },
        { "gender_last", { kApple, RT_YESNO, RT_GENDER }, { "#4010", "#4020", "#4030", "#4040", "APPLE" } },
        { "gender_of_another_mode", { kApple, kGenderAcasi, RT_YESNO }, { "#4010", "#4020", "APPLE" } },
        { "no_two_buttons", { kApple }, { "APPLE" } },
    };
    // Standard set numbers in picture order 0 to 3, used to check every picture that is not APPLE.
    const std::array<UINT, 4> bases = { 4010, 4020, 4030, 4040 };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpecFile file;
        WriteButtonPicture(file.Folder(), QStringLiteral("Apple"));
        file.Subject();
        int n = 0;
        for (const int iQuestion : c.questions) {
            const QString strName = QStringLiteral("Q%1").arg(++n);
            if (iQuestion == kApple) {
                file.Data(strName, RT_PICKONE, [](CDataItems& data) {
                    SetPickOneCodes(data, { QStringLiteral("Apple"), QStringLiteral("Pear") });
                    auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
                    for (CCodeItem::Lang& lang : pPick->m_arrCodes[0].m_arrLang)
                        lang.strButtonFile = QStringLiteral("Apple");
                });
            } else if (iQuestion == kGenderAcasi) {
                file.Data(
                    strName, RT_GENDER, [](CDataItems& data) { SetModes(data.m_appl, { kModeAcasi }); });
            } else {
                file.Data(strName, iQuestion);
            }
        }
        ASSERT_TRUE(file.Save());
        ASSERT_TRUE(BuildDirect(
            BUILD_MODE_CAPI, QStringLiteral("P.MUR"),
            [&](CBuildAIItems& o) {
                // With the keyboard on, the standard sets are the 4010 series listed in the cases.
                o.m_bKeyboard = 1;
                // Text index 1 of the built language is set to the specification's folder with a
                // trailing backslash, which is where WriteButtonPicture put the Apple bitmaps.
                o.m_arrLang[static_cast<size_t>(o.m_arrLCIDs.GetCurrentIndex())].arrTexts[1]
                    = file.Folder() + QLatin1Char('\\');
            },
            &file));
        // The build reports the user's picture in upper case (APPLE), after any standard sets.
        EXPECT_EQ(m_pictures.join(u',').toStdString(), c.pictures.join(u',').toStdString());

        // What the control file holds: the standard sets at their numbers, the user's picture after them,
        // and the pick-one choice pointing at it.
        CZicDoc zic;
        const std::vector<Item> items = ReadItems(file.FilePath(QStringLiteral("P.MUR")), nullptr, &zic);
        // The auxiliary count is the number of pictures plus one, and picture p is read from entry
        // p + 1.
        ASSERT_EQ(zic.GetAuxCount(), static_cast<UINT>(c.pictures.size()) + 1);
        for (int p = 0; p < c.pictures.size(); ++p) {
            std::array<QByteArray, 4> set;
            ASSERT_TRUE(zic.GetBitmapSet(static_cast<UINT>(p + 1), set)) << p;
            if (c.pictures[p] == QLatin1String("APPLE")) {
                // 44 bytes: the 58-byte file without its 14-byte file header.
                EXPECT_EQ(set[0].size(), 40 + 4) << p;
                for (const Item& item : items) {
                    const auto* pData = item.As<CZicDataItems>();
                    const auto* pList
                        = pData ? dynamic_cast<const CZicListItems*>(pData->GetResponseItems()) : nullptr;
                    if (pList) {
                        // The choice's picture number is APPLE's place in the list: 2 after Yes
                        // and No, 4 after a gender's four sets, and 0 when it stands alone.
                        EXPECT_EQ(pList->m_Choices.at(0).m_nPicture, p);
                    }
                }
                continue;
            }
            // Each bitmap k of a standard set is compared with bitmap base + k + 1; for example,
            // Yes at 4010 is compared with 4011 to 4014.
            for (UINT k = 0; k < 4; ++k)
                EXPECT_TRUE(set[k] == CZicDoc::GetVekBitmap(bases[static_cast<size_t>(p)] + k + 1))
                    << "picture " << p << " is not standard set " << bases[static_cast<size_t>(p)];
        }
    }
}

// The control dictionary labels each variable with its element's Variable Label, fills put in (inside a table
// the category's texts), not with the question text; a question without a label keeps its question text.
TEST_F(BuildAITest, VariablesAreLabelledWithTheElementsVariableLabel)
{
    spec.Subject();
    spec.Data(QStringLiteral("COLOUR"), RT_PICKONE, [](CDataItems& data) {
        SetPickOneCodes(data, { QStringLiteral("Red"), QStringLiteral("Blue") });
        data.m_strLabel = QStringLiteral("Favourite colour");
        for (QString& strText : data.m_arrTexts)
            strText = QStringLiteral("What is your favourite colour?");
    });
    spec.Data(QStringLiteral("AGE"), RT_NUMBER, [](CDataItems& data) {
        // With no label, AGE falls back to its question text.
        data.m_strLabel.clear();
        for (QString& strText : data.m_arrTexts)
            strText = QStringLiteral("How old are you?");
    });
    const UINT nTable = spec.Table(QStringLiteral("AB"), CTableItems::SEQ_COLUMN_FIRST);
    spec.Data(QStringLiteral("RATE&C"), RT_NUMBER, [](CDataItems& data) {
        data.m_strSuffix = QStringLiteral("&C");
        // &LBL takes each category's label, giving "Rating of Label A" and "Rating of Label B".
        data.m_strLabel = QStringLiteral("Rating of &LBL");
        for (QString& strText : data.m_arrTexts)
            strText = QStringLiteral("How do you rate the &TXT?");
    });
    spec.SetTableRange(nTable, 1);
    ASSERT_TRUE(spec.Save());
    for (const UINT nMode : { BUILD_MODE_CAPI, BUILD_MODE_ACASI }) {
        SCOPED_TRACE(nMode);
        const QString strName = nMode == BUILD_MODE_CAPI ? QStringLiteral("L.MUR") : QStringLiteral("L.ELM");
        ASSERT_TRUE(BuildDirect(nMode, strName));
        CZicDoc zic;
        ReadItems(spec.FilePath(strName), nullptr, &zic);
        CVekVersDict& dict = zic.GetDict();
        const std::pair<const char*, const char*> labels[] = {
            { "COLOUR", "Favourite colour" },
            { "AGE", "How old are you?" },
            { "RATEA", "Rating of Label A" },
            { "RATEB", "Rating of Label B" },
        };
        for (const auto& [name, label] : labels) {
            const int nVar = VarIndex(dict, name);
            ASSERT_GE(nVar, 0);
            // m_strText11 holds the label: COLOUR gets its label, not its question text.
            EXPECT_EQ(dict.GetVarInfo(static_cast<UINT>(nVar))->m_strText11.toStdString(), label) << name;
        }
    }
}

TEST_F(BuildAITest, InterviewDateAndTimeVariablesAskNothing)
{
    spec.Subject();
    spec.Data(QStringLiteral("STARTED"), RT_DATE, [](CDataItems& data) {
        auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
        pDate->m_lEarliest = DayNumber(QDate(1900, 1, 1));
        pDate->m_lLatest = DayNumber(QDate(2020, 1, 1));
    });
    spec.Data(QStringLiteral("LAST"), RT_NUMBER);
    ASSERT_TRUE(spec.Save());
    CVekValidator validator(spec.Doc());
    validator.Validate(spec.Doc().GetLCID(), BUILD_MODE_CAPI, false);
    CVarItems* pVar = nullptr;
    ASSERT_TRUE(spec.Doc().GetDictionary().Lookup(QStringLiteral("STARTED"), pVar));
    // Entering STARTED's index as the first date-and-time variable means the build writes no
    // question for it, leaving only SUBJECT and LAST.
    spec.Doc().m_arrDateTimeVars[0] = static_cast<int>(pVar->m_nIndex);
    auto* pOpts = dynamic_cast<CBuildAIItems*>(spec.Doc().ReadBuildOptions(BUILD_MODE_CAPI));
    ASSERT_NE(pOpts, nullptr);
    pOpts->m_arrLCIDs.Select(spec.Doc().GetLCID());
    {
        CBuildAI build(spec.Doc(), host);
        ASSERT_TRUE(build.BuildFile(spec.FilePath(QStringLiteral("I.MUR")), BUILD_MODE_CAPI, *pOpts));
    }
    spec.Doc().FreeBuildOptions(pOpts);
    EXPECT_EQ(QuestionVars(spec.FilePath(QStringLiteral("I.MUR"))),
        (std::vector<std::string> { "SUBJECT", "LAST" }));
}

// ---- a safe rebuild ----

QByteArray FileBytes(const QString& strPath)
{
    // Returns empty bytes when the file cannot be opened, so a missing file never equals a real
    // earlier file.
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList FolderFiles(const QString& strFolder)
{
    // Hidden and system files are included and the list is sorted by name, so any leftover
    // temporary file changes the comparison.
    return QDir(strFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST_F(BuildAITest, AFailedRebuildLeavesTheEarlierControlFileAsItWas)
{
    spec.Subject();
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    ASSERT_TRUE(spec.Save());
    const QString strPath = spec.FilePath(QStringLiteral("X.MUR"));
    ASSERT_TRUE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("X.MUR")));
    const QByteArray before = FileBytes(strPath);
    ASSERT_FALSE(before.isEmpty());
    const QStringList filesBefore = FolderFiles(spec.Folder());

    // A write failure while the new file is saved.
    {
        // The limit is 16 bytes below the earlier file's size. The same specification rebuilds to
        // that size, so the write fails before it finishes.
        vektest::FileSizeLimit limit(before.size() - 16);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("X.MUR")));
    }
    ASSERT_FALSE(host.errors.empty());
    // 271 is the code whose text the held-open test below checks: "Cannot create the interview
    // control file".
    EXPECT_EQ(host.errors.back().first, 271u);
    EXPECT_EQ(FileBytes(strPath), before);
    // An unchanged folder list shows that no partial or temporary file was left behind.
    EXPECT_EQ(FolderFiles(spec.Folder()), filesBefore);

    // A row that cannot be read.
    AddRowOfJunk(spec.Doc());
    // The junk row lands at index 2, after SUBJECT and AGE, and the message calls it Element 3.
    // Errors are cleared so that back() belongs to this build.
    host.errors.clear();
    EXPECT_FALSE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("X.MUR")));
    ASSERT_FALSE(host.errors.empty());
    EXPECT_EQ(host.errors.back().first, buildmsg::MSG_BAD_ELEMENT);
    EXPECT_EQ(host.errors.back().second,
        QStringLiteral("The specifications for Element 3 cannot be read.  No products can be created."));
    EXPECT_EQ(FileBytes(strPath), before);
    EXPECT_EQ(FolderFiles(spec.Folder()), filesBefore);
}

TEST_F(BuildAITest, AControlFileHeldOpenByAnInterviewIsNotReplaced)
{
    spec.Subject();
    ASSERT_TRUE(spec.Save());
    const QString strPath = spec.FilePath(QStringLiteral("X.MUR"));
    ASSERT_TRUE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("X.MUR")));
    const QByteArray before = FileBytes(strPath);
    const QStringList filesBefore = FolderFiles(spec.Folder());
    {
        CZicDoc reader; // as an interview program holds it
        ASSERT_TRUE(reader.OnOpenDocument(strPath, true));
        // While the reader holds the file open, the rebuild fails with one 271 error and the
        // earlier bytes stay in place.
        EXPECT_FALSE(BuildDirect(BUILD_MODE_CAPI, QStringLiteral("X.MUR")));
    }
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].first, 271u);
    EXPECT_EQ(host.errors[0].second,
        QStringLiteral("Cannot create the interview control file ") + strPath + QLatin1Char('.'));
    EXPECT_EQ(FileBytes(strPath), before);
    EXPECT_EQ(FolderFiles(spec.Folder()), filesBefore);
}

} // namespace

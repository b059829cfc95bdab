// The data-entry build end to end: a specification made with the document classes is saved, validated and
// built into a .KET, keyed with the entry program's form into a .PEL, and exported with xal for Python's csv
// module; a failed rebuild leaves the earlier file as it was.
#include "designer/build/BuildDE.h"
#include "designer/build/Validator.h"
#include "designer/model/VarDict.h"

#include "common/Block.h"
#include "common/DateItem.h"
#include "common/VekVar.h"
#include "common/ZecDoc.h"
#include "common/ZecItems.h"
#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "dataentry/ui/KetFormModel.h"
#include "designer/build/BuildDERecords.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/ItemKind.h"
#include "designer/model/OptsItems.h"
#include "designer/model/Parser.h"
#include "designer/model/RespItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"
#include "testsupport/TestSupport.h"
#include "xal/XalDoc.h"
#include "xal/XalPassword.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

// Builds specifications in a scratch folder, runs the data-entry build on them and checks what
// comes out: the control file's rows and dictionary, and the data keyed through it. SetUp gives
// each test an empty Health.VEK with one language and SUBJECT as the subject variable. Elements
// are then appended in order through Add, Data or AddTable, so element rows follow the order of
// those calls. Build hands the document to CBuildDE with a FakeHost, which records what the build
// offers, asks and reports, and answers from its public fields. Kinds and DataRecord reopen the
// result as a CZecDoc, and KetSession opens it in the entry program with a data file to key an
// interview.
constexpr DWORD kEnglishUs = 0x0409;
// Indexes into an element's applicability slots as Data fills them: Data always sets slots 0 and
// 1, and these three are the ones a test may pick.
constexpr size_t kApplPaper = 2;
constexpr size_t kApplSelf = 3;
constexpr size_t kApplCapi = 4;

// Answers the build's questions as a test decides.
class FakeHost : public CBuildHost
{
public:
    // The document is not kept; every answer comes from the public fields below.
    explicit FakeHost(CVekDoc& doc) { (void)doc; }
    // Saves the specification to its own path, so a failed save makes the build see false here.
    bool SaveNeeded(CVekDoc& doc) override { return doc.OnSaveDocument(doc.GetPathName()); }
    // Records what the save dialog would be offered and answers with chosen; an empty chosen
    // stands for a cancelled dialog, which makes OnBuildDE return false without writing a control
    // file.
    QString AskBuildFile(UINT nProduct, CBuildItems* pOpts, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter) override
    {
        (void)pOpts;
        (void)dwLCID;
        product = nProduct;
        ext = strExt;
        offeredDir = strDir;
        offeredName = strFileName;
        filter = strFilter;
        return chosen;
    }
    // Message ids and texts go into two parallel lists, so a test can check the id and the wording
    // of the same message by one index.
    void ErrorBox(UINT nMsgId, const QString& strText) override
    {
        errorIds << nMsgId;
        errors << strText;
    }
    // Every question is recorded and answered with bYes, which is false by default, so the offer
    // to try out the control file is declined unless a test sets it.
    bool AskYesNo(UINT nMsgId, const QString& strText) override
    {
        (void)nMsgId;
        questions << strText;
        return bYes;
    }
    void OpenFile(const QString& strPath) override { (void)strPath; }
    // Records the program and control file instead of launching anything, for the try-out check.
    void StartProgram(const QString& strProgram, const QString& strControlFile) override
    {
        program = strProgram;
        tried = strControlFile;
    }
    // Answers every link check with false.
    bool CheckLink(const QUrl& url) override
    {
        (void)url;
        return false;
    }
    // Counts each progress step and answers false only at step nCancelAt, which the build takes as
    // a cancel; e.g. with nCancelAt 5, steps 1 to 4 go on and step 5 stops. At -1 it never
    // matches, since the count starts at 1 and only grows.
    bool StepProgress() override { return ++nSteps != nCancelAt; }

    // The product number the build passed when asking for the file; the first test expects the
    // same number as the control file's mode.
    UINT product = 0;
    QString ext;
    // The path handed back from the save dialog; empty means cancelled, and BuildDETest::Build
    // replaces an empty one with X.KET in the scratch folder.
    QString chosen;
    QString offeredDir;
    QString offeredName;
    QString filter;
    // Kept in step with errors: entry i of each belongs to the same ErrorBox call.
    QList<UINT> errorIds;
    QStringList errors;
    QStringList questions;
    QString program;
    QString tried;
    bool bYes = false;
    // Progress steps seen so far; only StepProgress changes it.
    int nSteps = 0;
    int nCancelAt = -1;
};

// Parses strText into the new expression's token, variable name and constant lists, as a logical
// condition or, with bMath, as arithmetic. A parse failure is recorded as a non-fatal test failure
// and the partly filled expression is still returned.
CExpr Compiled(const QString& strText, bool bMath = false)
{
    CExpr expr;
    expr.m_strText = strText;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    EXPECT_TRUE(bMath ? parser.ParseMath(strText) : parser.ParseLogical(strText)) << strText.toStdString();
    return expr;
}

// Gives no read password for any request made while exporting.
class PasswordsNone : public IXalPasswordProvider
{
public:
    bool GetReadPassword(UINT, const CVekVersDict&, QString&) override { return false; }
};

// The entry program keying into a data file of a built control file: its
// interpreter, the data document at a new interview, and the form.
struct KetSession
{
    CKetInt ket;
    CPelDoc pel;
    // Made only after the interpreter has the data document, since the form is built from the
    // interpreter.
    std::unique_ptr<CKetFormModel> pForm;

    // bControlPath: the data document is told the control file's path.
    void Open(const QString& ketPath, const QString& pelPath, bool bControlPath = false)
    {
        // ASSERT in a void helper only returns from Open; callers wrap it in
        // ASSERT_NO_FATAL_FAILURE so a failed step also stops the test.
        ASSERT_TRUE(ket.OpenControlFile(ketPath));
        // The interpreter is put into entry mode before the data file is opened in the same mode.
        ket.SetMode(KETMODE_ENTER);
        ASSERT_TRUE(pel.OpenDataFile(pelPath, KETMODE_ENTER, &ket.GetDict()));
        // Encryption is set up from the dictionary the data file itself uses.
        ASSERT_TRUE(pel.SetUpEncryption(pel.GetDictInUse()));
        if (bControlPath)
            pel.SetControlPath(ketPath);
        // Positions the data document at a new interview before the interpreter is told of it.
        ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
        ket.SetDataDoc(&pel);
        pForm = std::make_unique<CKetFormModel>(&ket);
        ASSERT_TRUE(ket.BuildForm(pForm.get()));
    }

    // Keys a new interview, one entry a field, and says whether the form completed it.
    bool KeyAll(std::initializer_list<const char*> entries)
    {
        // onComplete is set only while keying, so completion is seen by this call alone.
        bool bComplete = false;
        pForm->onComplete = [&] { bComplete = true; };
        // Status is set before the interview starts, in the same order the first test uses.
        ket.SetStatus();
        pForm->StartInterview(pel.GetResumeRecord());
        for (const char* text : entries) {
            // Each entry goes into whatever field is current, so fields the form jumps over take
            // no entry; the list must name only the fields the form visits.
            pForm->TextEdited(pForm->GetCurrent(), QString::fromUtf8(text));
            pForm->LeaveField(true);
        }
        // The hook captures the local bComplete by reference, so it is cleared before that
        // variable goes out of scope.
        pForm->onComplete = nullptr;
        return bComplete;
    }
};

// Each test gets its own scratch folder, settings root and specification; everything global that
// SetUp changes is put back in TearDown.
class BuildDETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No block encryption left in force by earlier code applies to the files written here.
        CBlock::SetEncryption(nullptr);
        // The user locale is forced to English, US and the old one kept; the order of date parts
        // keyed later follows this locale.
        m_savedLcid = platform::locale::SetUserDefaultLcid(kEnglishUs);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_profile.isValid());
        // Settings go to a scratch root, so a Data Path written by one test reaches no other run.
        platform::Profile::SetRoot(m_profile.path());
        platform::Profile::SetMachineFile(m_profile.filePath(QStringLiteral("machine.ini")));
        // An empty file is created first so OnOpenDocument has a file to open; the first test
        // expects the save dialog to offer Health DE.KET for this specification.
        m_specPath = m_dir.filePath(QStringLiteral("Health.VEK"));
        QFile f(m_specPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.close();
        ASSERT_TRUE(m_doc.OnOpenDocument(m_specPath, false));
        // Data and AddTable size their per-language texts and labels from the languages added
        // here.
        m_doc.AddLanguage(kEnglishUs, m_doc.GetDefaultFont());
        // Names SUBJECT as the subject variable, so tests add a SUBJECT element first; the ID flag
        // test expects the first record to carry the ID flag.
        m_doc.GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
    }
    // Restores the locale and clears the settings paths, which point into folders removed with the
    // fixture.
    void TearDown() override
    {
        platform::locale::SetUserDefaultLcid(m_savedLcid);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }

    // Appends one element of nKind: the new row is the current element count, the element is
    // inserted there, read back, edited and written back to that row. Returns that row number,
    // which tables use for their element count.
    UINT Add(UINT nKind, const std::function<void(CElementItems&)>& edit)
    {
        const UINT nRow = m_doc.GetElementCount();
        EXPECT_TRUE(m_doc.ChangeSelectionToRow(nRow, false, false));
        EXPECT_TRUE(m_doc.InsertAtActive(nKind));
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        EXPECT_NE(pItems, nullptr);
        if (edit)
            edit(*pItems);
        // The row just inserted is made active again before the edited items are written.
        m_doc.SetActiveRow(nRow);
        EXPECT_TRUE(m_doc.WriteElement(pItems.get()));
        return nRow;
    }

    // A table of two categories, A and B, with these labels, categories first; its element count is
    // set once the rows inside it are added.
    UINT AddTable(const char* labelA, const char* labelB)
    {
        return Add(ITEM_TABLE, [labelA, labelB](CElementItems& items) {
            auto& table = static_cast<CTableItems&>(items);
            // Categories first: each category's rows are laid out in turn, giving KIDSA, PETSA,
            // KIDSB, PETSB in the table test.
            table.m_wSequence = CTableItems::SEQ_COLUMN_FIRST;
            table.m_arrItems.resize(2);
            for (size_t i = 0; i < 2; ++i) {
                // Sized to the document's languages before labels are set for each of them.
                table.m_arrItems[i].Init(table.m_arrLCIDs.GetSize());
                // The suffix replaces &C in the names of rows inside the table, so RATE&C becomes
                // RATEA and RATEB.
                table.m_arrItems[i].m_chSuffix = QLatin1Char(i == 0 ? 'A' : 'B');
                for (CTableItem::Lang& lang : table.m_arrItems[i].m_arrLang)
                    lang.strLabel = QString::fromLatin1(i == 0 ? labelA : labelB);
            }
        });
    }

    // Appends a data element whose name and Variable Label are both name and whose question text
    // in every language is "Question " plus the name; iType picks the response items, which edit
    // may then change.
    UINT Data(const char* name, int iType, const std::function<void(CDataItems&)>& edit = {},
        std::initializer_list<size_t> modes = { kApplPaper, kApplSelf, kApplCapi })
    {
        // Captures by reference, which holds because Add calls the lambda before Data returns.
        return Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = QString::fromUtf8(name);
            data.m_strLabel = QString::fromUtf8(name);
            data.m_iRespType = iType;
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("Question ") + QString::fromUtf8(name);
            // Slots 0 and 1 are always on; the listed modes are added, so {kApplCapi} gives {1, 1,
            // 0, 0, 1, 0, 0, 0} and the default turns on all three.
            data.m_appl.m_arrModes = { 1, 1, 0, 0, 0, 0, 0, 0 };
            for (size_t i : modes)
                data.m_appl.m_arrModes[i] = 1;
            data.GetResponseItems();
            if (edit)
                edit(data);
        });
    }

    // The questionnaire: subject, yes/no that skips the next question on No,
    // a number, pick-one, check list, date and text.
    void MakeQuestionnaire()
    {
        Data("SUBJECT", RT_NUMBER);
        Data("SMOKE", RT_YESNO, [](CDataItems& d) {
            auto* r = static_cast<CRespYesNoItems*>(d.GetResponseItems());
            // Yes is code 1 and No code 2, so keying 2 answers No.
            r->m_nYes = 1;
            r->m_nNo = 2;
            // On No, skip one element: the CIGS question added right after.
            r->m_branchNo = { BRANCH_SKIP, 1, {} };
            for (auto& texts : r->m_arrTexts)
                texts = { QStringLiteral("Yes"), QStringLiteral("No") };
        });
        Data("CIGS", RT_NUMBER);
        Data("COLOR", RT_PICKONE, [](CDataItems& d) {
            auto* r = static_cast<CRespPickOneItems*>(d.GetResponseItems());
            // Codes 1 and 2 for Red and Blue, so keying 2 picks Blue.
            r->m_arrCodes.resize(2);
            const char* texts[] = { "Red", "Blue" };
            for (int i = 0; i < 2; ++i) {
                r->m_arrCodes[static_cast<size_t>(i)].m_iCode = i + 1;
                r->m_arrCodes[static_cast<size_t>(i)].SetLanguageCount(1);
                r->m_arrCodes[static_cast<size_t>(i)].m_arrLang[0].strDescription
                    = QString::fromUtf8(texts[i]);
            }
            // Called after the code list is replaced, as every list edit in this file does.
            r->ListReplaced();
        });
        Data("DRINK", RT_CHECK, [](CDataItems& d) {
            auto* r = static_cast<CRespCheckItems*>(d.GetResponseItems());
            // Checked is keyed 1 and unchecked 0; the entry program refuses other codes at the
            // part's field.
            r->m_nChecked = 1;
            r->m_nNotChecked = 0;
            r->m_arrItems.resize(2);
            const char* texts[] = { "Tea", "Coffee" };
            for (int i = 0; i < 2; ++i) {
                // Codes 'A' and 'B' become the part suffixes, giving DRINKA and DRINKB.
                r->m_arrItems[static_cast<size_t>(i)].m_iCode = 'A' + i;
                r->m_arrItems[static_cast<size_t>(i)].SetLanguageCount(1);
                r->m_arrItems[static_cast<size_t>(i)].m_arrLang[0].strDescription
                    = QString::fromUtf8(texts[i]);
            }
            r->ListReplaced();
        });
        Data("DOB", RT_DATE, [](CDataItems& d) {
            auto* r = static_cast<CRespDateItems*>(d.GetResponseItems());
            // With 0 the date gets year, month and day parts, DOBY, DOBM and DOBD, as the first
            // test reads back.
            r->m_iComponents = 0;
            r->m_iYearFormat = 0;
            CDateItem earliest;
            earliest.SetDate(1900, 1, 1);
            r->m_lEarliest = earliest.GetDate();
            // No later than the day of entry; 1980 keyed for the year lies inside this range.
            r->m_lLatest = RESP_LIMIT_TODAY;
        });
        Data("NAME", RT_TEXT, [](CDataItems& d) {
            auto* r = static_cast<CRespTextItems*>(d.GetResponseItems());
            // Up to ten characters, turned to upper case, so keyed smith is exported as SMITH.
            r->m_nMaxLength = 10;
            r->m_iUpper = 1;
        });
    }

    QString KetPath() const { return m_dir.filePath(QStringLiteral("X.KET")); }

    // Defaults an empty chosen to X.KET, so a plain host builds; a new CBuildDE is made on each
    // call.
    bool Build(FakeHost& host)
    {
        if (host.chosen.isEmpty())
            host.chosen = KetPath();
        CBuildDE build(m_doc, host);
        return build.OnBuildDE();
    }

    // The rows of a control file: their record kinds.
    std::vector<UINT> Kinds(const QString& path)
    {
        CZecDoc zec;
        std::vector<UINT> kinds;
        if (!zec.OnOpenDocument(path))
            return kinds;
        for (UINT n = 0; n < zec.GetRowCount(); ++n)
            kinds.push_back(zec.GetDataType(n));
        return kinds;
    }

    // Gives null when the file does not open or the row is not a data record.
    std::unique_ptr<CZecDataItems> DataRecord(const QString& path, UINT nRow)
    {
        CZecDoc zec;
        if (!zec.OnOpenDocument(path))
            return nullptr;
        std::unique_ptr<CBlockItems> p = zec.ReadItem(nRow, false);
        auto* pData = dynamic_cast<CZecDataItems*>(p.get());
        if (!pData)
            return nullptr;
        // Ownership moves from the base pointer to one of the derived type, so the record is freed
        // once.
        p.release();
        return std::unique_ptr<CZecDataItems>(pData);
    }

    // Sorted by name so two listings of the same folder compare equal.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

    // Declared before m_doc, so the document is destroyed before its folder is removed.
    QTemporaryDir m_dir;
    QTemporaryDir m_profile;
    QString m_specPath;
    CVekDoc m_doc;
    DWORD m_savedLcid = 0;
    // Holds the prompts the code shows; failure messages print its texts.
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, so it is built after it and undone before it is destroyed.
    platform::ScopedPrompt m_scoped { &m_prompt };
};

// The full questionnaire goes through build, entry, export and a read-back of the data file.
TEST_F(BuildDETest, BuildsKeysAndExportsTheAnswers)
{
    MakeQuestionnaire();
    FakeHost host(m_doc);
    // On failure, every error box and prompt text is printed to show why the build stopped.
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString()
                             << m_prompt.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(host.offeredName, QStringLiteral("Health DE.KET"));
    EXPECT_EQ(host.filter, QStringLiteral("Data Entry Control File|*.KET||"));
    EXPECT_EQ(host.product, 21u);
    EXPECT_EQ(host.ext, QStringLiteral("KET"));
    EXPECT_TRUE(host.errors.isEmpty());

    // The header with its format word, and the mode word of the dictionary's version.
    const QByteArray bytes = vektest::ReadFile(KetPath());
    // The file must begin with exactly this block; comparing Dumps shows any byte that differs
    // readably.
    const QByteArray header = fx::Block(0xB102, fx::Dword(0x51CFCFC0) + fx::Dword(1));
    EXPECT_EQ(vektest::Dump(bytes.left(header.size())), vektest::Dump(header));
    {
        CKetInt ket;
        ASSERT_TRUE(ket.OpenControlFile(KetPath()));
        // The global items and the dictionary version both carry the same number the build passed
        // as product.
        EXPECT_EQ(ket.GetGlobalItems().m_iMode, 21);
        EXPECT_EQ(ket.GetDict().GetVersion().wMode, 21);
    }
    // Seven data rows, one for each Data element, CIGS included though it may be skipped at entry.
    EXPECT_EQ(Kinds(KetPath()), std::vector<UINT>(7, ZEC_KIND_DATA));

    // Key one interview through the entry program's form.
    const QString pelPath = m_dir.filePath(QStringLiteral("X.PEL"));
    {
        KetSession session;
        // This session also tells the data document the control file's path.
        ASSERT_NO_FATAL_FAILURE(session.Open(KetPath(), pelPath, true));
        CKetInt& ket = session.ket;
        CPelDoc& pel = session.pel;
        CKetFormModel& form = *session.pForm;
        bool bComplete = false;
        int nBeeps = 0;
        form.onComplete = [&] { bComplete = true; };
        form.onBeep = [&] { ++nBeeps; };
        // Beeps from the form or the interpreter each count; the count must stay zero, meaning no
        // entry was refused.
        ket.SetBeep([&] { ++nBeeps; });
        ket.SetStatus();
        form.StartInterview(pel.GetResumeRecord());
        // SUBJECT, SMOKE (No: CIGS is jumped over), COLOR, DRINK (two parts), DOB (month, day, year), NAME.
        for (const char* text : { "17", "2", "2", "1", "0", "3", "15", "1980", "smith" }) {
            // No entry may finish the interview early; the message names the entry keyed when it
            // did.
            ASSERT_FALSE(bComplete) << text;
            form.TextEdited(form.GetCurrent(), QString::fromUtf8(text));
            form.LeaveField(true);
        }
        EXPECT_TRUE(bComplete);
        EXPECT_EQ(nBeeps, 0) << m_prompt.Texts().join(QLatin1Char('\n')).toStdString();
        // As the program does when an interview is complete.
        ket.StoreStatus();
        // The interview must be written out before xal opens the same file.
        ASSERT_TRUE(pel.SaveOnClose());
    }

    // Export with xal and read it back by name.
    {
        CXalDoc xal;
        ASSERT_TRUE(xal.OnOpenDocument(pelPath));
        PasswordsNone none;
        // Writes the export next to the data file, at the path OutputPathFor gives, which the
        // script below reads.
        ASSERT_TRUE(xal.ExportToText(CXalDoc::OutputPathFor(pelPath), none));
    }
    // Reads the export as UTF-16 with the csv module, strips any byte order mark from each cell,
    // and prints the header row zipped with the first data row as one JSON object.
    const char* script = "import csv, json, sys\n"
                         "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                         "    rows = [[c.lstrip('\\ufeff') for c in r] for r in csv.reader(f)]\n"
                         "print(json.dumps(dict(zip(rows[0], rows[1]))))\n";
    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), CXalDoc::OutputPathFor(pelPath) });
    // Unparsable output gives an empty object, which fails the next check with the tool's output
    // shown.
    const QJsonObject row = QJsonDocument::fromJson(out).object();
    ASSERT_FALSE(row.isEmpty()) << out.toStdString();
    const std::map<QString, QString> expected = {
        { QStringLiteral("SUBJECT"), QStringLiteral("17") },
        { QStringLiteral("SMOKE"), QStringLiteral("2") },
        { QStringLiteral("COLOR"), QStringLiteral("2") },
        { QStringLiteral("NAME"), QStringLiteral("SMITH") },
        // The parts of the check list and the date, each with its own range.
        { QStringLiteral("DRINKA"), QStringLiteral("1") },
        { QStringLiteral("DRINKB"), QStringLiteral("0") },
        { QStringLiteral("DOBY"), QStringLiteral("1980") },
        { QStringLiteral("DOBM"), QStringLiteral("3") },
        { QStringLiteral("DOBD"), QStringLiteral("15") },
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(row.value(name).toString(), value) << name.toStdString() << " in " << out.toStdString();
    // CIGS must be present with a non-empty value though it was jumped over at entry.
    EXPECT_NE(row.value(QStringLiteral("CIGS")).toString(), QStringLiteral("")) << out.toStdString();

    // The parts of the check list and the date, as the data file holds them.
    CPelDoc pel;
    // Browse mode with no dictionary given, so the data file's own dictionary is used.
    ASSERT_TRUE(pel.OpenDataFile(pelPath, PELMODE_BROWSE, nullptr));
    ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
    EXPECT_EQ(pel.GetStatus(), 2u); // fully entered
    CVekVersDict* pDict = pel.GetDictInUse();
    auto de = [&](const char* name) {
        for (UINT n = 0; n < pDict->GetVarCount(); ++n) {
            CVekVar* pVar = pDict->GetVarInfo(n);
            if (pVar && pVar->m_strName == QString::fromUtf8(name))
                return pVar->GetDeString();
        }
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(de("DRINKA"), QStringLiteral("1"));
    EXPECT_EQ(de("DRINKB"), QStringLiteral("0"));
    EXPECT_EQ(de("DOBY"), QStringLiteral("1980"));
    EXPECT_EQ(de("DOBM"), QStringLiteral("3"));
    EXPECT_EQ(de("DOBD"), QStringLiteral("15"));
    // The variable at index 2 must be marked skipped, matching CIGS jumped over after the No.
    EXPECT_TRUE(pDict->GetVarInfo(2)->IsSkipped());
}

// Of the three single-mode elements, CAPIONLY gives no record: with SUBJECT that leaves three
// rows, and row 1 is SELFONLY, so PAPERONLY is the third.
TEST_F(BuildDETest, PaperApplicabilityDecidesWhichElementsGiveRecords)
{
    Data("SUBJECT", RT_NUMBER);
    Data("CAPIONLY", RT_NUMBER, {}, { kApplCapi });
    Data("SELFONLY", RT_NUMBER, {}, { kApplSelf });
    Data("PAPERONLY", RT_NUMBER, {}, { kApplPaper });
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(Kinds(KetPath()).size(), 3u);
    std::unique_ptr<CZecDataItems> p = DataRecord(KetPath(), 1);
    ASSERT_NE(p, nullptr);
    // The record points into the control dictionary by the index the specification's dictionary
    // gives SELFONLY.
    EXPECT_EQ(p->m_nVarIndex, static_cast<int>(m_doc.GetDictionary()[QStringLiteral("SELFONLY")]->m_nIndex));
}

TEST_F(BuildDETest, ATwoCategoryTableGivesOneFieldPerCategoryInItsArrangement)
{
    Data("SUBJECT", RT_NUMBER);
    const UINT nTable = Add(ITEM_TABLE, [](CElementItems& items) {
        auto& table = static_cast<CTableItems&>(items);
        table.m_wSequence = CTableItems::SEQ_COLUMN_FIRST; // categories first
        table.m_arrItems.resize(2);
        for (size_t i = 0; i < 2; ++i) {
            table.m_arrItems[i].Init(table.m_arrLCIDs.GetSize());
            table.m_arrItems[i].m_chSuffix = QLatin1Char(i == 0 ? 'A' : 'B');
            for (CTableItem::Lang& lang : table.m_arrItems[i].m_arrLang) {
                // Each category's label and text are the same "Label" and "child", so fills show
                // only that substitution happens, not which category.
                lang.strLabel = QStringLiteral("Label");
                lang.strText = QStringLiteral("child");
            }
        }
    });
    // &C in each name is replaced by the category suffix, giving KIDSA, KIDSB, PETSA and PETSB.
    for (const char* name : { "KIDS&C", "PETS&C" })
        Data(name, RT_NUMBER, [](CDataItems& d) {
            d.m_strSuffix = QStringLiteral("&C");
            // &LBL takes the category label and &TXT the category text; PETSB's question must end
            // "How many for the child?".
            d.m_strLabel = QStringLiteral("Count &LBL");
            for (QString& strText : d.m_arrTexts)
                strText = QStringLiteral("How many for the &TXT?");
        });
    // The table holds the two rows just added; LAST, added after, stays outside it.
    m_doc.SetDataWord(nTable, 2, ROW_IN_TABLE);
    Data("LAST", RT_NUMBER);
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();

    CKetInt ket;
    ASSERT_TRUE(ket.OpenControlFile(KetPath()));
    QStringList names;
    for (UINT n = 0; n < ket.GetRowCount(); ++n) {
        std::unique_ptr<CZecDataItems> p = DataRecord(KetPath(), n);
        ASSERT_NE(p, nullptr);
        CVekVar* pVar = ket.GetDict().GetVarInfo(static_cast<UINT>(p->m_nVarIndex));
        ASSERT_NE(pVar, nullptr);
        names << pVar->m_strName;
        if (pVar->m_strName == QStringLiteral("PETSB")) {
            EXPECT_TRUE(p->m_strQuestion.endsWith(QStringLiteral("How many for the child?")))
                << p->m_strQuestion.toStdString();
        }
        // The 0x80 bit must be set exactly for the variables made from table rows, the ones
        // starting with K or P, and clear for SUBJECT and LAST.
        EXPECT_EQ((pVar->m_dwFlags & 0x80) != 0,
            pVar->m_strName.startsWith(QLatin1Char('K')) || pVar->m_strName.startsWith(QLatin1Char('P')))
            << pVar->m_strName.toStdString();
    }
    // Categories first: category A's two rows, then category B's, between SUBJECT and LAST.
    EXPECT_EQ(names, (QStringList { "SUBJECT", "KIDSA", "PETSA", "KIDSB", "PETSB", "LAST" }));
    // Each variable knows the item that keys it.
    for (UINT n = 0; n < ket.GetRowCount(); ++n) {
        std::unique_ptr<CZecDataItems> p = DataRecord(KetPath(), n);
        ASSERT_NE(p, nullptr);
        // Each variable's element number equals the row of the record that keys it.
        EXPECT_EQ(ket.GetDict().GetVarInfo(static_cast<UINT>(p->m_nVarIndex))->m_nElem, n);
    }
}

// The control dictionary labels each variable with its element's Variable Label, fills put in (inside a table
// the category's texts), not with the question text; a question without a label keeps its question text.
TEST_F(BuildDETest, VariablesAreLabelledWithTheElementsVariableLabel)
{
    // SUBJECT's label is its name, since Data sets both alike.
    Data("SUBJECT", RT_NUMBER);
    Data("COLOUR", RT_NUMBER, [](CDataItems& d) {
        d.m_strLabel = QStringLiteral("Favourite colour");
        for (QString& strText : d.m_arrTexts)
            strText = QStringLiteral("What is your favourite colour?");
    });
    Data("AGE", RT_NUMBER, [](CDataItems& d) {
        d.m_strLabel.clear();
        for (QString& strText : d.m_arrTexts)
            strText = QStringLiteral("How old are you?");
    });
    const UINT nTable = AddTable("tea", "coffee");
    Data("RATE&C", RT_NUMBER, [](CDataItems& d) {
        d.m_strSuffix = QStringLiteral("&C");
        d.m_strLabel = QStringLiteral("Rating of &LBL");
        for (QString& strText : d.m_arrTexts)
            strText = QStringLiteral("How do you rate the &LBL?");
    });
    // Only RATE&C is in the table; the two categories give RATEA "Rating of tea" and RATEB "Rating
    // of coffee".
    m_doc.SetDataWord(nTable, 1, ROW_IN_TABLE);
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();

    CKetInt ket;
    ASSERT_TRUE(ket.OpenControlFile(KetPath()));
    std::map<std::string, std::string> labels;
    for (UINT n = 0; n < ket.GetRowCount(); ++n) {
        std::unique_ptr<CZecDataItems> p = DataRecord(KetPath(), n);
        ASSERT_NE(p, nullptr);
        const CVekVar* pVar = ket.GetDict().GetVarInfo(static_cast<UINT>(p->m_nVarIndex));
        ASSERT_NE(pVar, nullptr);
        labels[pVar->m_strName.toStdString()] = pVar->m_strText11.toStdString();
    }
    EXPECT_EQ(labels,
        (std::map<std::string, std::string> { { "SUBJECT", "SUBJECT" }, { "COLOUR", "Favourite colour" },
            { "AGE", "How old are you?" }, { "RATEA", "Rating of tea" }, { "RATEB", "Rating of coffee" } }));
}

// A skip, an edit check and an automatic value are built into records between the data rows and
// then obeyed at entry.
TEST_F(BuildDETest, SkipsEditChecksAndAutomaticValuesRunInTheEntryProgram)
{
    Data("SUBJECT", RT_NUMBER);
    Data("AGE", RT_NUMBER, [](CDataItems& d) {
        auto* r = static_cast<CRespNumberItems*>(d.GetResponseItems());
        // Three digits, 0 to 200; the entered 10 is in range.
        r->m_nDigits = 3;
        r->m_lMin = 0;
        r->m_lMax = 200;
    });
    Add(ITEM_SKIP, [](CElementItems& items) {
        auto& skip = static_cast<CSkipItems&>(items);
        // Below 18, one element is jumped over: INCOME, added next.
        skip.m_exprCondition = Compiled(QStringLiteral("AGE < 18"));
        skip.m_iBranchMode = BRANCH_SKIP;
        skip.m_nBranchCount = 1;
    });
    Data("INCOME", RT_NUMBER);
    Add(ITEM_EDIT, [](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_exprCondition = Compiled(QStringLiteral("AGE > 100"));
        edit.m_iBranchMode = 3; // loop back
        edit.m_nBranchCount = 3;
        for (QString& strText : edit.m_arrMessages)
            strText = QStringLiteral("Nobody is that old.");
    });
    Add(ITEM_AUTO, [](CElementItems& items) {
        auto& autoItems = static_cast<CAutoItems&>(items);
        autoItems.m_strVarName = QStringLiteral("DOUBLE");
        // The automatic value stores AGE * 2 into DOUBLE, parsed as arithmetic.
        autoItems.m_iAutoKind = 7;
        autoItems.m_strCalc = QStringLiteral("AGE * 2");
        autoItems.m_exprCalc = Compiled(autoItems.m_strCalc, true);
    });
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();
    // One record for each element in order: SUBJECT and AGE, the skip, INCOME, the edit, the
    // automatic value.
    EXPECT_EQ(Kinds(KetPath()), (std::vector<UINT> { 1, 1, 3, 1, 4, 9 }));
    {
        CZecDoc zec;
        ASSERT_TRUE(zec.OnOpenDocument(KetPath()));
        std::unique_ptr<CBlockItems> pSkip = zec.ReadItem(2, false);
        ASSERT_NE(dynamic_cast<CZecSkipItems*>(pSkip.get()), nullptr);
        EXPECT_EQ(static_cast<CZecSkipItems&>(*pSkip).m_nTarget, 2);
        std::unique_ptr<CBlockItems> pEdit = zec.ReadItem(4, false);
        ASSERT_NE(dynamic_cast<CZecEditItems*>(pEdit.get()), nullptr);
        // The edit sits at row 4 and AGE at row 1, so 4 - 3 = 1 sends a failed check back to AGE.
        EXPECT_EQ(static_cast<CZecEditItems&>(*pEdit).m_nTarget, -3); // back to AGE
        EXPECT_EQ(static_cast<CZecEditItems&>(*pEdit).m_strMessage, QStringLiteral("Nobody is that old."));
    }

    // A child: INCOME is jumped over, the check passes and DOUBLE is computed.
    KetSession session;
    ASSERT_NO_FATAL_FAILURE(session.Open(KetPath(), m_dir.filePath(QStringLiteral("X.PEL"))));
    CPelDoc& pel = session.pel;
    // SUBJECT 5 and AGE 10: 10 < 18 jumps INCOME, 10 > 100 is false so the check passes, and
    // DOUBLE becomes 10 * 2 = 20; the form then completes.
    EXPECT_TRUE(session.KeyAll({ "5", "10" }));
    CVekVersDict* pDict = pel.GetDictInUse();
    // Finds a variable by name in the data file's dictionary, or null.
    auto var = [&](const char* name) -> CVekVar* {
        for (UINT n = 0; n < pDict->GetVarCount(); ++n) {
            CVekVar* p = pDict->GetVarInfo(n);
            if (p && p->m_strName == QString::fromUtf8(name))
                return p;
        }
        return nullptr;
    };
    ASSERT_NE(var("INCOME"), nullptr);
    EXPECT_TRUE(var("INCOME")->IsSkipped());
    ASSERT_NE(var("DOUBLE"), nullptr);
    EXPECT_EQ(var("DOUBLE")->GetDeString(), QStringLiteral("20"));
}

// An automatic value inside a table stores into its own variable for every category, as the interview
// build has it, and a table's per-category variable only when it names the table's combined variable:
// the category must never move it onto the variables defined after it.
TEST_F(BuildDETest, AnAutomaticValueInATableStoresIntoItsOwnVariable)
{
    Data("SUBJECT", RT_NUMBER);
    const UINT nTable = AddTable("tea", "coffee");
    Data("RATE&C", RT_NUMBER, [](CDataItems& d) {
        d.m_strSuffix = QStringLiteral("&C");
        for (QString& strText : d.m_arrTexts)
            strText = QStringLiteral("How do you rate the &LBL?");
    });
    // Makes an element editor for an automatic value storing the math expression into name; the
    // string literals it captures live for the whole run.
    const auto calc = [](const char* name, const char* expr) {
        return [name, expr](CElementItems& items) {
            auto& autoItems = static_cast<CAutoItems&>(items);
            autoItems.m_strVarName = QString::fromLatin1(name);
            autoItems.m_iAutoKind = 7;
            autoItems.m_strCalc = QString::fromLatin1(expr);
            autoItems.m_exprCalc = Compiled(autoItems.m_strCalc, true);
        };
    };
    // Added after RATE&C, so it is the table's second row.
    Add(ITEM_AUTO, calc("TWICE", "SUBJECT * 2"));
    // Two rows in the table, RATE&C and the automatic value; LAST follows outside.
    m_doc.SetDataWord(nTable, 2, ROW_IN_TABLE);
    Data("LAST", RT_NUMBER);
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();

    // The specification dictionary's index for name, or -1 when it has none.
    const auto index = [&](const char* name) {
        CVarItems* pVar = nullptr;
        return m_doc.GetDictionary().Lookup(QString::fromLatin1(name), pVar) && pVar
            ? static_cast<int>(pVar->m_nIndex)
            : -1;
    };
    {
        CZecDoc zec;
        ASSERT_TRUE(zec.OnOpenDocument(KetPath()));
        int nAutos = 0;
        for (UINT n = 0; n < zec.GetRowCount(); ++n) {
            if (zec.GetDataType(n) != ZEC_KIND_AUTO)
                continue;
            ++nAutos;
            std::unique_ptr<CBlockItems> pItem = zec.ReadItem(n, false);
            ASSERT_NE(dynamic_cast<CZecAutoItems*>(pItem.get()), nullptr);
            // Every automatic record must store into TWICE itself, not a per-category variable or
            // the variable defined after it.
            EXPECT_EQ(static_cast<CZecAutoItems&>(*pItem).m_nVarIndex, index("TWICE")) << "row " << n;
        }
        // One record for each of the two categories.
        EXPECT_EQ(nAutos, 2); // once for each category
    }

    // Keyed through: LAST keeps what was keyed for it and TWICE holds its value.
    KetSession session;
    ASSERT_NO_FATAL_FAILURE(session.Open(KetPath(), m_dir.filePath(QStringLiteral("X.PEL"))));
    CPelDoc& pel = session.pel;
    // SUBJECT 21, RATEA 3, RATEB 4, LAST 77; the automatic value is never keyed.
    EXPECT_TRUE(session.KeyAll({ "21", "3", "4", "77" }));
    CVekVersDict* pDict = pel.GetDictInUse();
    std::map<std::string, std::string> values;
    for (UINT n = 0; n < pDict->GetVarCount(); ++n) {
        if (CVekVar* p = pDict->GetVarInfo(n))
            values[p->m_strName.toStdString()] = p->GetDeString().toStdString();
    }
    // 21 * 2 = 42, computed from SUBJECT.
    EXPECT_EQ(values["TWICE"], "42");
    EXPECT_EQ(values["RATEA"], "3");
    EXPECT_EQ(values["RATEB"], "4");
    EXPECT_EQ(values["LAST"], "77");
}

// A skip element over the question after a yes/no left at its defaults (No is 0): keyed No, the entry jumps
// over that question to the next, which is keyed; keyed Yes, the question is asked. The skip's condition
// names its variable by the dictionary the build makes, whatever a validation stored with it before.
TEST_F(BuildDETest, ASkipElementAfterAYesNoIsFollowedInTheEntryProgram)
{
    Data("SUBJECT", RT_NUMBER);
    Data("SMOKE", RT_YESNO);
    const UINT nSkip = Add(ITEM_SKIP, [](CElementItems& items) {
        auto& skip = static_cast<CSkipItems&>(items);
        // Tests SMOKE against 0, the No code when the yes/no keeps its defaults.
        skip.m_exprCondition = Compiled(QStringLiteral("SMOKE = 0"));
        skip.m_iBranchMode = BRANCH_SKIP;
        skip.m_nBranchCount = 1;
        skip.m_strItemID = QStringLiteral("NOSMOKE");
    });
    Data("CIGS", RT_NUMBER);
    Data("LAST", RT_NUMBER);
    // The skip as an earlier validation stored it: its variable looked up in a dictionary numbered
    // otherwise than the one the build makes (here SMOKE stood where SUBJECT stands now). A validation
    // that finds nothing to give the skip does not store it again.
    {
        // A validation first, so the skip holds whatever that validation stored with it.
        CVekValidator validator(m_doc);
        validator.Validate(0, 0, false);
        CVarItems* pSubject = nullptr;
        ASSERT_TRUE(m_doc.GetDictionary().Lookup(QStringLiteral("SUBJECT"), pSubject));
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nSkip);
        ASSERT_NE(pItems, nullptr);
        auto& skip = static_cast<CSkipItems&>(*pItems);
        // Overwrites the skip's stored variable numbers with SUBJECT's index, a numbering that
        // does not match the build's; the build must go by SMOKE anyway.
        skip.m_exprCondition.m_ElemNums = { pSubject->m_nIndex };
        m_doc.SetActiveRow(nSkip);
        ASSERT_TRUE(m_doc.WriteElement(pItems.get()));
    }
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString()
                             << m_prompt.Texts().join(QLatin1Char('\n')).toStdString();
    struct Case
    {
        const char* smoke;
        std::vector<const char*> rest; // what is keyed after SMOKE, up to the end of the form
        bool bCigsSkipped;
    };
    // Keyed 0 (No), CIGS is jumped and 9 goes to LAST; keyed 1 (Yes), 20 goes to CIGS and then 9
    // to LAST.
    const Case cases[] = { { "0", { "9" }, true }, { "1", { "20", "9" }, false } };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smoke);
        KetSession session;
        ASSERT_NO_FATAL_FAILURE(
            session.Open(KetPath(), m_dir.filePath(QStringLiteral("S%1.PEL").arg(++n))));
        CKetFormModel& form = *session.pForm;
        form.SetOptions(true, false, false);
        bool bComplete = false;
        form.onComplete = [&] { bComplete = true; };
        session.ket.SetStatus();
        form.StartInterview(session.pel.GetResumeRecord());
        std::vector<const char*> keyed = { "7", c.smoke };
        keyed.insert(keyed.end(), c.rest.begin(), c.rest.end());
        for (const char* text : keyed) {
            ASSERT_FALSE(bComplete) << text;
            // Leaves the field only when the edit did not already move the form on, so one entry
            // never passes over two fields.
            const int nBefore = form.GetCurrent();
            form.TextEdited(nBefore, QString::fromUtf8(text));
            if (form.GetCurrent() == nBefore)
                form.LeaveField(true);
        }
        EXPECT_TRUE(bComplete);
        CVekVersDict* pDict = session.pel.GetDictInUse();
        CVekVar* pCigs = nullptr;
        CVekVar* pLast = nullptr;
        for (UINT v = 0; v < pDict->GetVarCount(); ++v) {
            CVekVar* pVar = pDict->GetVarInfo(v);
            if (pVar && pVar->m_strName == QLatin1String("CIGS"))
                pCigs = pVar;
            if (pVar && pVar->m_strName == QLatin1String("LAST"))
                pLast = pVar;
        }
        ASSERT_NE(pCigs, nullptr);
        ASSERT_NE(pLast, nullptr);
        EXPECT_EQ(pCigs->IsSkipped(), c.bCigsSkipped);
        // LAST must hold 9 in both cases, showing the skip jumped exactly one question.
        EXPECT_EQ(pLast->GetDeString(), QStringLiteral("9"));
    }
}

TEST_F(BuildDETest, StudyPasswordsTravelWithTheirFlags)
{
    Data("SUBJECT", RT_NUMBER);
    COptsItems& opts = m_doc.GetOptions();
    opts.m_readPassword = QByteArray("read-word-bytes");
    opts.m_updatePassword = QByteArray("update-bytes");
    // Both passwords and these flags are stored with the study options and must come out of the
    // control dictionary unchanged.
    opts.m_dwEncryption = ENCRYPT_READ_PASSWORD | ENCRYPT_ALLOW_RESUMPTION;
    ASSERT_TRUE(m_doc.WriteOptions(false));
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();
    CZecDoc zec;
    ASSERT_TRUE(zec.OnOpenDocument(KetPath()));
    const CIntPassword& pw = zec.GetDict().m_Password;
    EXPECT_TRUE(zec.GetDict().GetVersion().HasPassword());
    EXPECT_EQ(pw.GetFlags(), ENCRYPT_READ_PASSWORD | ENCRYPT_ALLOW_RESUMPTION);
    // A buffer of the largest word size; each Get call sets dwSize to the bytes it wrote, and the
    // buffer is reused for the update word.
    BYTE word[CIntPassword::kMaxWord] = {};
    DWORD dwSize = 0;
    ASSERT_TRUE(pw.GetReadWord(word, &dwSize, sizeof word));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(dwSize)),
        QByteArray("read-word-bytes"));
    ASSERT_TRUE(pw.GetUpdateWord(word, &dwSize, sizeof word));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(dwSize)),
        QByteArray("update-bytes"));
}

// A fill naming a variable reaches the entry program by the variable's dictionary index, in question texts
// and edit messages alike, and the entry program expands it; the dictionary carries the study's arrangement
// words.
TEST_F(BuildDETest, FillsReachTheEntryProgramByIndexAndTheStudyWordsTravel)
{
    // These three option words are read back from the control dictionary as its ID setting and its
    // two extra words, each 1.
    m_doc.GetOptions().SetWord(OPT_SITES, 1);
    m_doc.GetOptions().SetWord(5, 1);
    m_doc.GetOptions().SetWord(6, 1);
    Data("SUBJECT", RT_NUMBER);
    Data("AGE", RT_NUMBER);
    Data("AGAIN", RT_NUMBER, [](CDataItems& d) {
        for (QString& strText : d.m_arrTexts)
            strText = QStringLiteral("You said &[AGE] before?");
    });
    Add(ITEM_EDIT, [](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_strItemID = QStringLiteral("E1");
        edit.m_iBranchMode = 0;
        edit.m_exprCondition = Compiled(QStringLiteral("AGE > 150"));
        for (QString& str : edit.m_arrMessages)
            str = QStringLiteral("Is &[AGE] right?");
    });
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();
    const UINT nAge = m_doc.GetDictionary()[QStringLiteral("AGE")]->m_nIndex;
    const QString strFill = QStringLiteral("&[%1]").arg(nAge);
    // Row 2 is AGAIN, after SUBJECT and AGE.
    std::unique_ptr<CZecDataItems> again = DataRecord(KetPath(), 2);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(
        again->m_strQuestion.endsWith(QStringLiteral("You said ") + strFill + QStringLiteral(" before?")))
        << again->m_strQuestion.toStdString();
    CZecDoc zec;
    ASSERT_TRUE(zec.OnOpenDocument(KetPath()));
    // Row 3 is the edit; its message must carry the same index fill as the question.
    std::unique_ptr<CBlockItems> pEdit = zec.ReadItem(3, false);
    auto* pEditItems = dynamic_cast<CZecEditItems*>(pEdit.get());
    ASSERT_NE(pEditItems, nullptr);
    EXPECT_EQ(pEditItems->m_strMessage, QStringLiteral("Is ") + strFill + QStringLiteral(" right?"));
    EXPECT_EQ(zec.GetDict().m_iIDSetting, 1);
    EXPECT_EQ(zec.GetDict().m_iIDExtra3, 1);
    EXPECT_EQ(zec.GetDict().m_iIDExtra4, 1);

    // The entry program's form shows the question whose answer is filled in, until there is one.
    KetSession session;
    ASSERT_NO_FATAL_FAILURE(session.Open(KetPath(), m_dir.filePath(QStringLiteral("X.PEL"))));
    CKetInt& ket = session.ket;
    CKetFormModel& form = *session.pForm;
    // While AGE has no answer, its fill shows as "Question " followed by this text of AGE's; it
    // must not be empty for the check to mean anything.
    const QString strAgeNumber = ket.GetDict().GetVarInfo(nAge)->m_strText2;
    ASSERT_FALSE(strAgeNumber.isEmpty());
    const QString strShown = QStringLiteral("You said Question ") + strAgeNumber + QStringLiteral(" before?");
    // Some question on the form must end with the expanded text.
    EXPECT_TRUE(std::any_of(form.GetQuestions().begin(), form.GetQuestions().end(), [&](const CKetQues& q) {
        return q.text.endsWith(strShown);
    })) << strShown.toStdString();
}

// The keyed parts of a date and a check list carry their own ranges: a month of 13 or a check code that is
// neither checked nor unchecked is refused at its field, a good one taken.
TEST_F(BuildDETest, DateAndCheckListPartsAreCheckedAtTheirField)
{
    Data("SUBJECT", RT_NUMBER);
    Data("DRINK", RT_CHECK, [](CDataItems& d) {
        auto* r = static_cast<CRespCheckItems*>(d.GetResponseItems());
        r->m_nChecked = 1;
        r->m_nNotChecked = 0;
        r->m_arrItems.resize(2);
        for (size_t i = 0; i < 2; ++i) {
            r->m_arrItems[i].m_iCode = 'A' + static_cast<int>(i);
            r->m_arrItems[i].SetLanguageCount(1);
            r->m_arrItems[i].m_arrLang[0].strDescription
                = i == 0 ? QStringLiteral("Tea") : QStringLiteral("Milk");
        }
        r->ListReplaced();
    });
    Data("DOB", RT_DATE, [](CDataItems& d) {
        auto* r = static_cast<CRespDateItems*>(d.GetResponseItems());
        r->m_iComponents = 1; // year and month
        r->m_iYearFormat = 0;
        CDateItem earliest;
        earliest.SetDate(1900, 1, 1);
        r->m_lEarliest = earliest.GetDate();
        r->m_lLatest = RESP_LIMIT_TODAY;
    });
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();
    KetSession session;
    ASSERT_NO_FATAL_FAILURE(session.Open(KetPath(), m_dir.filePath(QStringLiteral("P.PEL"))));
    CKetInt& ket = session.ket;
    CPelDoc& pel = session.pel;
    CKetFormModel& form = *session.pForm;
    int nBeeps = 0;
    form.onBeep = [&] { ++nBeeps; };
    ket.SetBeep([&] { ++nBeeps; });
    ket.SetStatus();
    form.StartInterview(pel.GetResumeRecord());
    // Keys text into the current field and says whether the form moved on; a refused entry leaves
    // it in place.
    const auto key = [&](const char* text) {
        const int nBefore = form.GetCurrent();
        form.TextEdited(form.GetCurrent(), QString::fromUtf8(text));
        form.LeaveField(true);
        return form.GetCurrent() != nBefore;
    };
    EXPECT_TRUE(key("5")); // SUBJECT
    EXPECT_FALSE(key("5")); // DRINKA: neither 0, 1 nor a special code
    EXPECT_GT(nBeeps, 0);
    // Refused 5 leaves DRINKA current, so 1 goes into DRINKA.
    EXPECT_TRUE(key("1"));
    EXPECT_TRUE(key("0")); // DRINKB
    // The month and year of DOB in the locale's order (month first for English, US).
    const int nBeepsBefore = nBeeps;
    // Month 13 is out of 1 to 12 and is refused with a beep; 12 is then taken.
    EXPECT_FALSE(key("13"));
    EXPECT_GT(nBeeps, nBeepsBefore);
    EXPECT_TRUE(key("12"));
}

// Each part of a span or a ranking is keyed as a number of its own range, and is as wide as that range:
// the span's longest unit three digits, months, days, hours and minutes two, weeks one; a rank one digit for
// up to nine items, two beyond.
TEST_F(BuildDETest, SpanAndRankingPartsAreAsWideAsTheirRange)
{
    // Makes an element editor for a ranking of nItems items coded 'A' onwards, which become the
    // part suffixes; 12 items run from A to L.
    const auto rank = [](int nItems) {
        return [nItems](CDataItems& d) {
            auto* r = static_cast<CRespRankItems*>(d.GetResponseItems());
            r->m_arrItems.resize(static_cast<size_t>(nItems));
            for (int i = 0; i < nItems; ++i) {
                CCheckItem& item = r->m_arrItems[static_cast<size_t>(i)];
                item.m_iCode = 'A' + i;
                item.SetLanguageCount(1);
                item.m_arrLang[0].strDescription = QStringLiteral("Item %1").arg(i);
            }
            r->ListReplaced();
        };
    };
    Data("SUBJECT", RT_NUMBER);
    Data("STAY", RT_SPAN, [](CDataItems& d) {
        auto* r = static_cast<CRespSpanItems*>(d.GetResponseItems());
        r->m_arrComponents = { 1, 1, 1, 1, 1, 0 }; // years, months, days, hours, minutes
        // Weeks are included, giving STAYW between months and days.
        r->m_iWeeks = 1;
        // Minutes is the smallest unit, so the hours and minutes parts appear.
        r->m_iUnit = SPAN_MINUTES;
    });
    Data("AWAY", RT_SPAN, [](CDataItems& d) {
        auto* r = static_cast<CRespSpanItems*>(d.GetResponseItems());
        r->m_arrComponents = { 0, 1, 1, 0, 0, 0 }; // months, days
        r->m_iWeeks = 0;
        r->m_iUnit = SPAN_DAYS;
    });
    Data("TOP3", RT_RANK, rank(3));
    Data("TOP12", RT_RANK, rank(12));
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();
    CZecDoc zec;
    ASSERT_TRUE(zec.OnOpenDocument(KetPath()));
    CVekVersDict& dict = zec.GetDict();
    // Lists each part of the named variable in its stored order as "name min-max:width"; an
    // unknown name gives an empty string.
    const auto widths = [&](const char* name) {
        QStringList out;
        for (UINT n = 0; n < dict.GetVarCount(); ++n) {
            const CVekVar* pVar = dict.GetVarInfo(n);
            if (pVar == nullptr || pVar->m_strName != QLatin1String(name))
                continue;
            for (const UINT nPart : pVar->m_Parts)
                if (const CVekVar* pPart = dict.GetVarInfo(nPart))
                    out << QStringLiteral("%1 %2-%3:%4")
                               .arg(pPart->m_strName)
                               .arg(pPart->m_lMin)
                               .arg(pPart->m_lMax)
                               .arg(pPart->m_nParseSetting);
        }
        return out.join(QStringLiteral(", ")).toStdString();
    };
    // The longest unit, years, takes three digits up to 999; weeks run 0 to 4 in one digit; the
    // others take two.
    EXPECT_EQ(
        widths("STAY"), "STAYY 0-999:3, STAYM 0-12:2, STAYW 0-4:1, STAYD 0-31:2, STAYH 0-24:2, STAYN 0-60:2");
    // With years off, months become the longest unit and take 0 to 999.
    EXPECT_EQ(widths("AWAY"), "AWAYM 0-999:3, AWAYD 0-31:2");
    // Three items: each rank 0 to 3, one digit.
    EXPECT_EQ(widths("TOP3"), "TOP3A 0-3:1, TOP3B 0-3:1, TOP3C 0-3:1");
    const std::string strTop12 = widths("TOP12");
    // Twelve items: ranks up to 12 need two digits; only the first and last part are checked.
    EXPECT_NE(strTop12.find("TOP12A 0-12:2,"), std::string::npos) << strTop12;
    EXPECT_NE(strTop12.find("TOP12L 0-12:2"), std::string::npos) << strTop12;
}

TEST_F(BuildDETest, TheIdVariableIsFlagged)
{
    Data("SUBJECT", RT_NUMBER);
    Data("AGE", RT_NUMBER);
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host)) << host.errors.join(QLatin1Char('\n')).toStdString();
    std::unique_ptr<CZecDataItems> id = DataRecord(KetPath(), 0);
    std::unique_ptr<CZecDataItems> age = DataRecord(KetPath(), 1);
    ASSERT_NE(id, nullptr);
    ASSERT_NE(age, nullptr);
    // SUBJECT's record carries the ID flag and AGE's does not.
    EXPECT_EQ(id->m_wFlags & DE_FLAG_ID, DE_FLAG_ID);
    EXPECT_EQ(age->m_wFlags & DE_FLAG_ID, 0);
    // AGE's two settings are both left at zero.
    EXPECT_EQ(age->m_nSettings[0], 0u);
    EXPECT_EQ(age->m_nSettings[1], 0u);
}

TEST_F(BuildDETest, AFailedRebuildLeavesTheEarlierFileAndNoOtherFile)
{
    MakeQuestionnaire();
    FakeHost host(m_doc);
    ASSERT_TRUE(Build(host));
    // Snapshots the good file's bytes and the folder listing before the rebuild.
    const QByteArray before = vektest::ReadFile(KetPath());
    const QStringList filesBefore = Files();

    // Change the questionnaire, then give the build up half way through the rows.
    Data("LATER", RT_NUMBER);
    FakeHost failing(m_doc);
    // Cancels at the fifth progress step, part way through the rows.
    failing.nCancelAt = 5;
    EXPECT_FALSE(Build(failing));
    EXPECT_EQ(vektest::ReadFile(KetPath()), before);
    // The folder listing is the same, so the cancelled build left no file of its own.
    EXPECT_EQ(Files(), filesBefore);

    // A folder that cannot take the file: the build cannot start, and says so.
    FakeHost missing(m_doc);
    // The subfolder does not exist, so the file cannot be created there.
    missing.chosen = m_dir.filePath(QStringLiteral("gone/X.KET"));
    CBuildDE build(m_doc, missing);
    EXPECT_FALSE(build.OnBuildDE());
    ASSERT_EQ(missing.errors.size(), 1);
    EXPECT_EQ(missing.errorIds[0], 349u);
    // The message shows the path with the platform's native separators.
    EXPECT_EQ(missing.errors[0],
        QStringLiteral("Cannot create the data entry control file %1.")
            .arg(QDir::toNativeSeparators(missing.chosen)));
    EXPECT_EQ(vektest::ReadFile(KetPath()), before);
    EXPECT_EQ(Files(), filesBefore);
}

TEST_F(BuildDETest, CancelledSaveDialogBuildsNothingAndTryItOutStartsTheFile)
{
    Data("SUBJECT", RT_NUMBER);
    // No chosen path: the dialog counts as cancelled and no control file appears.
    FakeHost cancel(m_doc);
    CBuildDE build(m_doc, cancel);
    EXPECT_FALSE(build.OnBuildDE());
    EXPECT_FALSE(QFile::exists(KetPath()));

    FakeHost yes(m_doc);
    // Says yes to trying out the built file, so the build starts the entry program.
    yes.bYes = true;
    ASSERT_TRUE(Build(yes));
    ASSERT_FALSE(yes.questions.isEmpty());
    EXPECT_EQ(yes.questions.last(),
        QStringLiteral(
            "The requested product has been built.  Would you like to try out the control file now?"));
    // The entry program "ket" is asked to open the file just built.
    EXPECT_EQ(yes.program, QStringLiteral("ket"));
    EXPECT_EQ(yes.tried, KetPath());
}

TEST_F(BuildDETest, TheSaveDialogStartsInTheDataPathOrBesideTheSpecification)
{
    Data("SUBJECT", RT_NUMBER);
    struct Case
    {
        const char* dataPath;
        QString expected;
    };
    // A data folder inside the scratch folder; the last case writes it as the Data Path.
    const QString strData = m_dir.filePath(QStringLiteral("data"));
    // Beside the specification: its folder with a trailing slash.
    const QString strBeside = m_dir.path() + QLatin1Char('/');
    // Empty, "\\", "/" and "\\data" each make the dialog open beside the specification; the data
    // folder's path is offered with a trailing slash.
    for (const Case& c : { Case { "", strBeside }, Case { "\\", strBeside }, Case { "/", strBeside },
             Case { "\\data", strBeside }, Case { nullptr, strData + QLatin1Char('/') } }) {
        const QString strPath = c.dataPath ? QString::fromUtf8(c.dataPath) : strData;
        // Written under the scratch settings root that SetUp installed.
        ASSERT_TRUE(platform::Profile::WriteString(
            QStringLiteral("File Settings"), QStringLiteral("Data Path"), strPath));
        FakeHost host(m_doc);
        CBuildDE build(m_doc, host);
        // The host's empty chosen cancels the dialog, so only the offered folder is checked.
        EXPECT_FALSE(build.OnBuildDE()); // cancelled in the dialog
        EXPECT_EQ(host.offeredDir, c.expected) << strPath.toStdString();
    }
}

TEST_F(BuildDETest, ErrorsInTheSpecificationStopTheBuild)
{
    Data("AGE", RT_NUMBER); // no Subject ID element
    Data("AGE", RT_NUMBER); // and a duplicate name
    FakeHost host(m_doc);
    EXPECT_FALSE(Build(host));
    ASSERT_FALSE(host.errors.isEmpty());
    // The first message reports errors in the specification; no control file is written.
    EXPECT_EQ(host.errorIds[0], 245u);
    EXPECT_TRUE(host.errors[0].startsWith(QStringLiteral("The specifications contain errors")));
    EXPECT_FALSE(QFile::exists(KetPath()));
}

} // namespace

// Two versions of one questionnaire as a survey team makes them: a specification built for interviews and for
// data entry, then changed (a question added, one removed, one moved, a text, a code list and a range
// changed, a variable renamed) and built again. The versions' variables are matched to the standard's as
// reconciliation scores them; interviews of every version, taken by both engines, are gathered into a
// warehouse, reconciled and converted by its commands and exported, and pspp and pandas read each interview's
// values back in the standard's columns.
#include "warehouse/Versions.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/ZecDoc.h"
#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "dataentry/tests/KetTestSupport.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildDE.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/ElementItems.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZicDoc.h"
#include "interview/ui/ZaiAnswerLayout.h"
#include "platform/File.h"
#include "tests/chain/ChainSteps.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"
#include "warehouse/tests/AgreeingHost.h"
#include "warehouse/IntCommands.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/Reconcile.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"
#include "warehouse/ui/IntStatus.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>

namespace {

using namespace buildtest;

// The control files of both versions, each built for interviews (.MUR) and for data entry (.KET).
const char* const kV1Mur = "V1.MUR";
// Build takes the two names of one version together and writes the interview build to the first
// and the paper build to the second; the change table and the respondents below find these files
// again by the same names.
const char* const kV1Ket = "V1.KET";
const char* const kV2Mur = "V2.MUR";
const char* const kV2Ket = "V2.KET";

// Version 1: SUBJECT, SEX, AGE (0-99), SMOKE, HEALTH (three codes), REGION, CONDS (a check list of three)
// and JOB. Version 2: SEX moved after AGE, AGE up to 120, SMOKE's question reworded, HEALTH with a fourth
// code, REGION renamed AREA, JOB removed and EXERCISE added.
class Versions
{
public:
    // The order matters: MakeSecond edits the document that MakeFirst saved, so version 1 has to
    // be built before those edits. A failed ASSERT inside one of these void members returns only
    // from that member, and construction goes on, so callers check HasFailure afterwards.
    Versions()
    {
        // If the temporary folder is not valid, every path from Out is unusable; the failure is
        // recorded, but construction still goes on.
        EXPECT_TRUE(m_out.isValid());
        MakeFirst();
        Build(kV1Mur, kV1Ket);
        MakeSecond();
        Build(kV2Mur, kV2Ket);
    }

    // Every file of both versions sits in this one temporary folder, which is removed together
    // with the object.
    QString Out(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }
    // MakeFirst, MakeSecond, Edit, RowOf and Build all share this document. Its element rows move
    // as MakeSecond deletes and pastes.
    CVekDoc& Doc() { return m_spec.Doc(); }

private:
    // Codes Yes as 1 and No as 2. The respondents' answers "1" and "2" and the exported SMOKE and
    // EXERCISE values depend on these codes. It is also passed as the set-up function for
    // EXERCISE.
    static void YesNo(CDataItems& data)
    {
        auto* pYn = static_cast<CRespYesNoItems*>(data.GetResponseItems());
        pYn->m_nYes = 1;
        pYn->m_nNo = 2;
    }
    // Sets only the digit count and the range; all other response settings keep their values. AGE
    // gets 0-99 here and 0-120 in version 2, which lets the version 2 answer 110 through.
    static void Number(CDataItems& data, UINT nDigits, LONG lMin, LONG lMax)
    {
        auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
        pNumber->m_nDigits = nDigits;
        pNumber->m_lMin = lMin;
        pNumber->m_lMax = lMax;
    }

    // The order of the elements gives version 1's variable order, SUBJECT, SEX, AGE, SMOKE,
    // HEALTH, REGION, CONDS, JOB. Its Mapping string later lists the variables in that order.
    void MakeFirst()
    {
        m_spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER, [](CDataItems& data) { Number(data, 3, 1, 999); });
        m_spec.Data(QStringLiteral("SEX"), RT_GENDER, [](CDataItems& data) {
            auto* pG = static_cast<CRespGenderItems*>(data.GetResponseItems());
            pG->m_nMale = 1;
            pG->m_nFemale = 2;
        });
        m_spec.Data(QStringLiteral("AGE"), RT_NUMBER, [](CDataItems& data) { Number(data, 3, 0, 99); });
        m_spec.Data(QStringLiteral("SMOKE"), RT_YESNO, [](CDataItems& data) {
            YesNo(data);
            // Every language's question text is set to the same wording, so the rewording in
            // MakeSecond changes all of them.
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("Do you smoke?");
        });
        m_spec.Data(QStringLiteral("HEALTH"), RT_PICKONE, [](CDataItems& data) {
            SetPickOneCodes(data, { QStringLiteral("Good"), QStringLiteral("Fair"), QStringLiteral("Poor") });
        });
        m_spec.Data(QStringLiteral("REGION"), RT_PICKONE, [](CDataItems& data) {
            SetPickOneCodes(data, { QStringLiteral("North"), QStringLiteral("South") });
        });
        // The check list's three items appear in both builds' dictionaries as the parts CONDSA,
        // CONDSB and CONDSC. The change table and the respondents' answers use those names.
        m_spec.Data(QStringLiteral("CONDS"), RT_CHECK, [](CDataItems& data) {
            SetCheckItems(data, QStringLiteral("Condition "), QStringLiteral("ABC"));
        });
        // JOB exists only in version 1. MakeSecond deletes it, and reconciliation then asks
        // whether to discard it.
        m_spec.Data(QStringLiteral("JOB"), RT_NUMBER, [](CDataItems& data) { Number(data, 1, 0, 9); });
        // A failed save returns only from MakeFirst; the constructor still calls Build, which then
        // reports its own failures.
        ASSERT_TRUE(m_spec.Save());
    }

    // Each change made to the element as its page stores it.
    void Edit(const QString& strVar, const std::function<void(CDataItems&)>& edit)
    {
        // RowOf returns -1 when no data element has this name. That is caught here, before the
        // cast to UINT would turn it into a huge row.
        const int nRow = RowOf(strVar);
        ASSERT_GE(nRow, 0) << strVar.toStdString();
        // ReadElement hands back an owned copy. The edit reaches the document only when
        // WriteElement writes the copy back at the active row, so that row is made active first.
        std::unique_ptr<CElementItems> pItems = Doc().ReadElement(static_cast<UINT>(nRow));
        auto* pData = dynamic_cast<CDataItems*>(pItems.get());
        ASSERT_NE(pData, nullptr);
        edit(*pData);
        Doc().SetActiveRow(static_cast<UINT>(nRow));
        ASSERT_TRUE(Doc().WriteElement(pData));
    }

    // Reads every element afresh and skips rows that are not data elements. It returns the first
    // row whose variable name matches, or -1. MakeSecond deletes and pastes rows, so every lookup
    // calls this again and never reuses an earlier row number.
    int RowOf(const QString& strVar)
    {
        for (UINT nRow = 0; nRow < Doc().GetElementCount(); ++nRow) {
            std::unique_ptr<CElementItems> pItems = Doc().ReadElement(nRow);
            if (const auto* pData = dynamic_cast<const CDataItems*>(pItems.get());
                pData && pData->m_strVarName == strVar)
                return static_cast<int>(nRow);
        }
        return -1;
    }

    // The edits must stay in this order. REGION is found by name before it becomes AREA. JOB is
    // deleted and SEX is cut before SMOKE is looked up, so each lookup sees the rows as they stand
    // at that moment.
    void MakeSecond()
    {
        Edit(QStringLiteral("AGE"), [](CDataItems& data) { Number(data, 3, 0, 120); });
        Edit(QStringLiteral("SMOKE"), [](CDataItems& data) {
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("Do you smoke cigarettes?");
        });
        Edit(QStringLiteral("HEALTH"), [](CDataItems& data) {
            SetPickOneCodes(data,
                { QStringLiteral("Good"), QStringLiteral("Fair"), QStringLiteral("Poor"),
                    QStringLiteral("Excellent") });
        });
        // Only the variable name changes, and everything else stays as it was. Reconciliation
        // scores this as MATCH_NAME_CHANGE from REGION to AREA.
        Edit(QStringLiteral("REGION"), [](CDataItems& data) { data.m_strVarName = QStringLiteral("AREA"); });
        // JOB deleted; SEX cut and pasted after AGE.
        ASSERT_TRUE(
            Doc().ChangeSelectionToRow(static_cast<UINT>(RowOf(QStringLiteral("JOB"))), false, false));
        // Removes JOB. Because RowOf is called again for each later selection, the rows that shift
        // after the deletion cause no harm.
        ASSERT_TRUE(Doc().DeleteActiveSelection());
        ASSERT_TRUE(
            Doc().ChangeSelectionToRow(static_cast<UINT>(RowOf(QStringLiteral("SEX"))), false, false));
        // SEX is copied before it is deleted, so the paste below still has it.
        ASSERT_TRUE(Doc().DoCopy());
        ASSERT_TRUE(Doc().DeleteActiveSelection());
        ASSERT_TRUE(
            Doc().ChangeSelectionToRow(static_cast<UINT>(RowOf(QStringLiteral("SMOKE"))), false, false));
        // Pasting with SMOKE selected places SEX before SMOKE, which puts it just after AGE. This
        // is the order SUBJECT, AGE, SEX, SMOKE that the standard's exported columns show.
        ASSERT_TRUE(Doc().DoPaste());
        // EXERCISE goes after the existing elements. In version 2's mapping it follows CONDS and
        // comes before the check list's parts.
        m_spec.Data(QStringLiteral("EXERCISE"), RT_YESNO, YesNo);
        ASSERT_TRUE(m_spec.Save());
    }

    // Build > CAPI Application and Build > Data Entry Application, each behind its validation.
    void Build(const char* pszMur, const char* pszKet)
    {
        // Validation runs for both build modes. A failed validation only adds one failure per
        // message from its error list; the builds below still run.
        for (const int nMode : { BUILD_MODE_CAPI, DE_BUILD_MODE }) {
            CVekValidator validator(Doc());
            if (!validator.Validate(Doc().GetLCID(), nMode, false)) {
                const CErrorList& list = validator.GetErrorList();
                for (int i = 0; i < list.GetCount(); ++i)
                    ADD_FAILURE() << list.Message(i).toStdString();
            }
        }
        // The build host's answer path names the file that the next build writes, so it is set
        // before each build.
        m_host.strAnswerPath = Out(pszMur);
        {
            // The interview build lives in its own block, so it is destroyed before the data entry
            // build is made over the same document.
            CBuildAI build(Doc(), m_host);
            // Only the host's first error is shown when the build fails.
            ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
                << (m_host.errors.empty() ? std::string() : m_host.errors[0].second.toStdString());
        }
        m_host.strAnswerPath = Out(pszKet);
        CBuildDE build(Doc(), m_host);
        ASSERT_TRUE(build.OnBuildDE()) << build.LastError().toStdString();
    }

    // The members are built in the order declared. m_prompt exists before m_scoped takes its
    // address, and m_scoped is destroyed before m_prompt.
    QTemporaryDir m_out;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    SpecFile m_spec { QStringLiteral("SURVEY.VEK") };
    TestBuildHost m_host;
};

// Answers reconciliation's questions as the table says and records each as "<kind> <variable>".
class TableQuestions : public IReconQuestions
{
public:
    // Answers each question with the lists below and records it as "<kind> <variable>". Any error
    // reconciliation reports fails the test.
    void Inform(const QString&) override { }
    void Error(const QString& strText) override { ADD_FAILURE() << strText.toStdString(); }
    // Takes the second space-separated word of the text as the variable's name; for the text "A B
    // C" that is "B". Returns true, meaning discard, only when the name is in the discard list.
    bool AskDiscard(const QString& strText) override
    {
        const QString strName = strText.section(QLatin1Char(' '), 1, 1);
        asked.append(QStringLiteral("discard ") + strName);
        return discard.contains(strName);
    }
    // Records the version's variable name and answers Yes unless that name is in the no list.
    // AskSameMeaning below works the same way.
    Answer AskEquivalent(const CVekVar& ver, const CVekVar&) override
    {
        asked.append(QStringLiteral("equivalent ") + ver.m_strName);
        return no.contains(ver.m_strName) ? Answer::No : Answer::Yes;
    }
    Answer AskSameMeaning(const CVekVar& ver, const CVekVar&) override
    {
        asked.append(QStringLiteral("meaning ") + ver.m_strName);
        return no.contains(ver.m_strName) ? Answer::No : Answer::Yes;
    }

    QStringList discard; // variables discarded when asked
    QStringList no; // variables answered No
    // Every question in the order asked. The tests compare this list as a whole or filter it by
    // variable.
    QStringList asked;
};

// ---- the table of version changes ----

struct ChangeRow
{
    // PrintTo prints this text as the row's parameter, so a failing row is named by its change.
    const char* pszChange;
    const char* pszVersion; // the version reconciled ...
    const char* pszStandard; // ... to this standard
    const char* pszVar; // the version's variable
    bool bNo; // the question about it answered No (discard: kept)
    const char* pszAsked; // the question asked about it, "" for none
    int nState; // the match it gets
    const char* pszTarget; // the standard variable it maps to, "" for none
};

// gtest finds this overload for the parameter type and prints only the change description instead
// of the struct's raw bytes.
void PrintTo(const ChangeRow& row, std::ostream* os)
{
    *os << row.pszChange;
}

// Each row reconciles fresh copies of two built dictionaries, so no row's answers change another
// row's standard. For "text changed, another meaning", SMOKE is in the no list, so AskSameMeaning
// answers No. SMOKE then goes to a new standard variable SMOKE1 as MATCH_RECODE. The "added" rows
// swap the roles: version 2 is reconciled to version 1, so EXERCISE is the variable the standard
// lacks.
const ChangeRow kChanges[] = {
    { "unchanged", kV1Mur, kV2Mur, "SUBJECT", false, "", MATCH_IDENTICAL, "SUBJECT" },
    { "moved", kV1Mur, kV2Mur, "SEX", false, "", MATCH_IDENTICAL, "SEX" },
    { "range widened", kV1Mur, kV2Mur, "AGE", false, "", MATCH_IDENTICAL, "AGE" },
    { "text changed, same meaning", kV1Mur, kV2Mur, "SMOKE", false, "meaning", MATCH_IDENTICAL, "SMOKE" },
    { "text changed, another meaning", kV1Mur, kV2Mur, "SMOKE", true, "meaning", MATCH_RECODE, "SMOKE1" },
    { "code added, equivalent", kV1Mur, kV2Mur, "HEALTH", false, "equivalent", MATCH_EQUIVALENT, "HEALTH" },
    { "code added, not equivalent", kV1Mur, kV2Mur, "HEALTH", true, "equivalent", MATCH_RECODE, "HEALTH1" },
    { "renamed", kV1Mur, kV2Mur, "REGION", false, "", MATCH_NAME_CHANGE, "AREA" },
    { "check list unchanged", kV1Mur, kV2Mur, "CONDS", false, "", MATCH_IDENTICAL, "CONDS" },
    { "check item unchanged", kV1Mur, kV2Mur, "CONDSB", false, "", MATCH_IDENTICAL, "CONDSB" },
    { "removed, kept", kV1Mur, kV2Mur, "JOB", true, "discard", MATCH_RECODE, "JOB" },
    { "removed, discarded", kV1Mur, kV2Mur, "JOB", false, "discard", MATCH_NONE, "" },
    { "added", kV2Mur, kV1Mur, "EXERCISE", true, "discard", MATCH_RECODE, "EXERCISE" },
    { "added question moved the others", kV2Mur, kV1Mur, "SEX", false, "", MATCH_IDENTICAL, "SEX" },
    { "paper build, unchanged", kV1Ket, kV2Mur, "SUBJECT", false, "", MATCH_IDENTICAL, "SUBJECT" },
    { "paper build, check list", kV1Ket, kV2Mur, "CONDS", false, "", MATCH_IDENTICAL, "CONDS" },
    { "paper build, check item", kV1Ket, kV2Mur, "CONDSA", false, "", MATCH_IDENTICAL, "CONDSA" },
    { "paper build, renamed", kV1Ket, kV2Mur, "REGION", false, "", MATCH_NAME_CHANGE, "AREA" },
    { "paper build of the same version", kV2Ket, kV2Mur, "CONDSC", false, "", MATCH_IDENTICAL, "CONDSC" },
};

// The dictionary a control file carries, copied into a file of its own that reconciliation may write.
struct DictCopy
{
    // The copy is created in this in-memory file, not in the control file it was read from.
    // Whatever reconciliation writes stays out of the built files on disk.
    platform::MemFile file { QByteArray(64, 'H'), QStringLiteral("/wh/T.HOB") };
    CVekVersDict dict;

    // Opens the control file with the reader its extension calls for: .MUR with CZicDoc, anything
    // else with CZecDoc. It copies the version and each variable into the new dictionary, then
    // writes the pending blocks.
    explicit DictCopy(const QString& strControl)
    {
        dict.Create(&file, 0, BT_AUX_BLOCK, false);
        // These documents own the dictionary that pBuilt points into, so they have to live until
        // copying ends. That is why they are held here and not inside the branches.
        std::unique_ptr<CZicDoc> pZic;
        std::unique_ptr<CZecDoc> pZec;
        CVekVersDict* pBuilt = nullptr;
        if (strControl.endsWith(QStringLiteral(".MUR"))) {
            pZic = std::make_unique<CZicDoc>();
            EXPECT_TRUE(pZic->OnOpenDocument(strControl, true));
            pBuilt = &pZic->GetDict();
        } else {
            pZec = std::make_unique<CZecDoc>();
            EXPECT_TRUE(pZec->OnOpenDocument(strControl));
            pBuilt = &pZec->GetDict();
        }
        dict.m_Version = pBuilt->GetVersion();
        for (UINT n = 0; n < pBuilt->GetVarCount(); ++n) {
            CVekVar* pNew = dict.AddVar();
            const CVekVar* pVar = pBuilt->GetVarInfo(n);
            EXPECT_NE(pVar, nullptr);
            // A variable that cannot be added or read stops the copy early. The failure is already
            // recorded, and the dictionary is left with fewer variables.
            if (!pNew || !pVar)
                return;
            // CopyVar overwrites the new variable's index with the source's, so the index the new
            // dictionary gave it is put back afterwards.
            const UINT nIndex = pNew->GetIndex();
            pNew->CopyVar(pVar);
            pNew->SetIndex(nIndex);
        }
        EXPECT_TRUE(dict.WritePendingBlocks());
    }
};

// The two versions are built once, for all rows of the table, and deleted when the suite ends.
// Each row only reads the built files through DictCopy.
class VersionChanges : public ::testing::TestWithParam<ChangeRow>
{
protected:
    static void SetUpTestSuite() { s_pVersions = new Versions; }
    static void TearDownTestSuite()
    {
        delete s_pVersions;
        s_pVersions = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(HasFailure()); }

    // Owned by the suite: SetUpTestSuite creates it and TearDownTestSuite deletes it and clears
    // the pointer.
    static Versions* s_pVersions;
    CNullWhFrame m_frame;
    // Declared after the frame it points to, so it is destroyed first. The CNullWhFrame stays in
    // place for the whole of each row.
    ScopedWhFrame m_useFrame { &m_frame };
};

Versions* VersionChanges::s_pVersions = nullptr;

TEST_P(VersionChanges, EachVariableGetsTheMatchItsChangeCallsFor)
{
    const ChangeRow& row = GetParam();
    ASSERT_NE(s_pVersions, nullptr);
    DictCopy ver(s_pVersions->Out(row.pszVersion));
    DictCopy std(s_pVersions->Out(row.pszStandard));
    ASSERT_FALSE(HasFailure());
    const QString strVar = QString::fromLatin1(row.pszVar);
    TableQuestions questions;
    // The variable goes into exactly one list. With bNo, every question about it is answered No
    // and a discard question gets false, which keeps the variable. Otherwise a discard question
    // gets true and the other questions get Yes.
    if (row.bNo)
        questions.no.append(strVar);
    else
        questions.discard.append(strVar);
    CReconciler reconciler;
    const int nResult
        = reconciler.Reconcile(ver.dict, std.dict, 0, QStringLiteral("#2"), QStringLiteral("#1"), questions);
    // A row that adds a variable to the standard, such as "removed, kept" adding JOB, gives
    // RECON_STD_CHANGED. The others give RECON_STD_UNCHANGED, and either result is accepted.
    ASSERT_TRUE(nResult == RECON_STD_CHANGED || nResult == RECON_STD_UNCHANGED) << nResult;

    const int iVar = VarIndex(ver.dict, row.pszVar);
    ASSERT_GE(iVar, 0);
    const CVekVar* pVar = ver.dict.GetVarInfo(static_cast<UINT>(iVar));
    EXPECT_EQ(GetMatchState(*pVar), row.nState);
    // A negative target means the variable maps to nothing. The name then compares as empty, which
    // matches the rows whose target is "".
    const int iTarget = GetTarget(*pVar);
    const CVekVar* pTarget = iTarget >= 0 ? std.dict.GetVarInfo(static_cast<UINT>(iTarget)) : nullptr;
    EXPECT_EQ(pTarget ? pTarget->m_strName : QString(), QString::fromLatin1(row.pszTarget));
    // Keeps only the kind of each question asked about this row's variable, in order. The recorded
    // "discard JOB" gives "discard", and two questions would join as "meaning,equivalent".
    QStringList about;
    for (const QString& strAsked : questions.asked)
        if (strAsked.section(QLatin1Char(' '), 1, 1) == strVar)
            about.append(strAsked.section(QLatin1Char(' '), 0, 0));
    EXPECT_EQ(about.join(QLatin1Char(',')), QString::fromLatin1(row.pszAsked))
        << questions.asked.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Changes, VersionChanges, ::testing::ValuesIn(kChanges));

// ---- the whole road ----

// One respondent of one version: answers by variable name, a check list's by its items ("1" checked, "0"
// not), as typed on paper or chosen on the screen.
struct Respondent
{
    // The extension of this file decides the engine, .MUR for an interview and anything else for
    // keying. pszData names the data file that is written.
    const char* pszControl;
    const char* pszData;
    std::map<QString, QString> answers;
};

// The map sorts the answers by name and does not keep their order. If a name were given twice, the
// later answer would win.
Respondent Person(const char* pszControl, const char* pszData,
    std::initializer_list<std::pair<const char*, const char*>> answers)
{
    Respondent r { pszControl, pszData, {} };
    for (const auto& [name, text] : answers)
        r.answers[QString::fromLatin1(name)] = QString::fromLatin1(text);
    return r;
}

// Each person has ten answers, and three of them belong to the check list's parts. An interview
// therefore has 10 - 2 = 8 questions, while keying enters all ten. Version 2's AGE of 110 and
// HEALTH of 4 are valid only under version 2's range and codes.
const Respondent kPeople[] = {
    Person(kV1Mur, "V1.ARN",
        { { "SUBJECT", "101" }, { "SEX", "1" }, { "AGE", "34" }, { "SMOKE", "1" }, { "HEALTH", "2" },
            { "REGION", "1" }, { "CONDSA", "1" }, { "CONDSB", "0" }, { "CONDSC", "1" }, { "JOB", "5" } }),
    Person(kV1Ket, "V1.PEL",
        { { "SUBJECT", "102" }, { "SEX", "2" }, { "AGE", "51" }, { "SMOKE", "2" }, { "HEALTH", "3" },
            { "REGION", "2" }, { "CONDSA", "0" }, { "CONDSB", "1" }, { "CONDSC", "0" }, { "JOB", "7" } }),
    Person(kV2Mur, "V2.ARN",
        { { "SUBJECT", "201" }, { "AGE", "110" }, { "SEX", "2" }, { "SMOKE", "1" }, { "HEALTH", "4" },
            { "AREA", "2" }, { "CONDSA", "1" }, { "CONDSB", "0" }, { "CONDSC", "0" }, { "EXERCISE", "1" } }),
    Person(kV2Ket, "V2.PEL",
        { { "SUBJECT", "202" }, { "AGE", "27" }, { "SEX", "1" }, { "SMOKE", "2" }, { "HEALTH", "1" },
            { "AREA", "1" }, { "CONDSA", "0" }, { "CONDSB", "0" }, { "CONDSC", "1" }, { "EXERCISE", "2" } }),
};

// What the question screen stores for an answer: a code with its label, a number as typed, a check list as
// its string of check codes with each item's code in its part.
void StoreAnswer(CVekVar& var, CVekValue& value, const std::map<QString, QString>& answers)
{
    // For a check list, each part gets the index of its checked or not-checked code, and the whole
    // gets the number checked. Bit i of the mask is set for part i. With CONDSA 1, CONDSB 0 and
    // CONDSC 1, the mask is binary 101 and lChecked is 2, and the export later reads "101" for
    // this respondent.
    if (var.IsCheckAll()) {
        DWORD dwMask = 0;
        LONG lChecked = 0;
        for (int i = 0; i < var.GetPartCount(); ++i) {
            CVekVar* pPart = var.GetPart(i);
            ASSERT_NE(pPart, nullptr);
            // at throws when a part has no answer, and only the answer "1" counts as checked.
            const bool bChecked = answers.at(pPart->m_strName) == QLatin1String("1");
            const LONG lCode = bChecked ? pPart->GetCheckVal() : pPart->GetNotCheckVal();
            // The code the part would store must be in the part's own code list, because SetCode
            // takes its position in that list and not the code itself.
            const auto it = std::find(pPart->m_Codes.begin(), pPart->m_Codes.end(), static_cast<UINT>(lCode));
            ASSERT_NE(it, pPart->m_Codes.end()) << pPart->m_strName.toStdString();
            pPart->SetCode(static_cast<int>(it - pPart->m_Codes.begin()));
            dwMask |= bChecked ? DWORD(1) << i : 0;
            lChecked += bChecked ? 1 : 0;
        }
        value.m_lData = lChecked;
        value.SetRange(lChecked, lChecked, 1);
        value.m_strDisp = CZaiAnswerLayout::MaskToValue(
            dwMask, var.GetPartCount(), var.GetCheckVal(), var.GetNotCheckVal());
    } else if (var.GetPartCount() > 0) {
        // A date, a time or a span: each spin field's number in its part, combined into the whole.
        for (int i = 0; i < var.GetPartCount(); ++i) {
            CVekVar* pPart = var.GetPart(i);
            ASSERT_NE(pPart, nullptr);
            const LONG lPart = answers.at(pPart->m_strName).toInt();
            pPart->SetValue(lPart, QString::number(lPart));
        }
        // Each part's number is stored with its text before CombineParts builds the whole from the
        // parts.
        ASSERT_TRUE(var.CombineParts(true)) << var.m_strName.toStdString();
        return;
    } else {
        // A plain answer is stored as typed, and toInt gives 0 for text that is not a number. When
        // the number equals one of the codes, the display becomes that code's label, so SEX "2"
        // shows the label given to code 2.
        const auto it = answers.find(var.m_strName);
        ASSERT_NE(it, answers.end()) << var.m_strName.toStdString();
        const LONG lValue = it->second.toInt();
        value.m_lData = lValue;
        value.SetRange(lValue, lValue, 1);
        value.m_strDisp = it->second;
        for (size_t k = 0; k < var.m_Codes.size(); ++k)
            if (static_cast<LONG>(var.m_Codes[k]) == lValue && k < var.m_Labels.size())
                value.m_strDisp = var.m_Labels[k];
    }
    // Keeps only VAL_KEPT of the old flags and adds VAL_SET, so every other flag is cleared.
    value.m_wFlags = static_cast<WORD>((value.m_wFlags & VAL_KEPT) | VAL_SET);
}

// An interview taken by the engine over the control file, ended and saved as the program's frame does.
void Interview(const Respondent& who, const QString& strMur, const QString& strArn, int nQuestions = -1)
{
    // Every screen gets the same step, which answers by the shown variable's name and moves on
    // with ZAI_NEXT. The end is then written and saved explicitly, and the data file is copied
    // only after the engine is released.
    zaitest::InterviewRunOnFile run;
    ASSERT_TRUE(run.Open(strMur)) << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
    CVekVersDict& dict = run.Zai().GetDict();
    QStringList asked;
    // A screen with no variable or no value fails the check and moves on without storing anything.
    const zaitest::Step byName = [&](const zaitest::Shown& shown, CVekValue* pValue) {
        CVekVar* pVar = shown.nVar >= 0 ? dict.GetVarInfo(static_cast<UINT>(shown.nVar)) : nullptr;
        EXPECT_TRUE(pVar && pValue);
        if (pVar && pValue) {
            asked.append(pVar->m_strName);
            StoreAnswer(*pVar, *pValue, who.answers);
        }
        return ZAI_NEXT;
    };
    // Every answer but the two further items of the check list is a question of its own.
    run.Screen().steps.assign(
        nQuestions >= 0 ? static_cast<size_t>(nQuestions) : who.answers.size() - 2, byName);
    run.Run();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    // A screen shown after the steps have run out would count here. The names answered so far help
    // show where that happened.
    EXPECT_EQ(run.Screen().nOverrun, 0) << asked.join(u',').toStdString();
    CArnDoc* pDoc = run.Zai().GetArnDoc();
    ASSERT_NE(pDoc, nullptr);
    // The end of the interview is recorded on the dictionary before the interview is written and
    // the document saved.
    dict.EndInterview(1700000500, run.Zai().GetStatus(), run.Zai().GetFurthest());
    ASSERT_TRUE(pDoc->WriteInterview());
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    run.pZai.reset();
    ASSERT_TRUE(QFile::copy(run.DataBase() + QStringLiteral(".ARN"), strArn));
}

// A paper interview keyed once (not verified) in the entry program over the control file.
void Key(const Respondent& who, const QString& strKet, const QString& strPel)
{
    // Keys one paper interview in entry mode. The control file is opened first, then the data file
    // with the control file's dictionary, then the form is built over both. The keyed status is
    // stored before the file is saved on close.
    CKetInt ket;
    ASSERT_TRUE(ket.OpenControlFile(strKet));
    ket.SetMode(KETMODE_ENTER);
    CPelDoc pel;
    ASSERT_TRUE(pel.OpenDataFile(strPel, KETMODE_ENTER, &ket.GetDict()));
    ASSERT_TRUE(pel.SetUpEncryption(pel.GetDictInUse()));
    ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
    ket.SetDataDoc(&pel);
    kettest::PartsForm form(ket);
    ASSERT_TRUE(ket.BuildForm(&form));
    ket.SetStatus();
    const QStringList keyed
        = kettest::KeyForm(ket, form, [&](const CVekVar& var) {
              const auto it = who.answers.find(var.m_strName);
              if (it != who.answers.end())
                  return it->second;
              ADD_FAILURE() << "no answer for " << var.m_strName.toStdString();
              return QString();
          });
    // Stops the keying steps here if any failure has been recorded so far, including one from the
    // answer lookup.
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The paper form keys every part on its own: ten fields for each person in kPeople, and eight
    // for the dated questionnaire.
    EXPECT_EQ(keyed.size(), static_cast<qsizetype>(who.answers.size())) << keyed.join(u',').toStdString();
    ket.StoreStatus();
    ASSERT_TRUE(pel.SaveOnClose());
}

// The row of an interview as the list shows it: status text and identifiers.
QString ListedRow(CWhDoc& wh, UINT nEntry)
{
    // Builds the text that the status list shows, followed by the interview's name, for example
    // "Complete 101". It gives "(none)" when the entry or its version cannot be found.
    const CBlockEntry* pEntry = wh.GetIntEntry(nEntry);
    const CVekVersDict* pDict = pEntry ? wh.GetVersion(pEntry->m_nType) : nullptr;
    if (!pDict)
        return QStringLiteral("(none)");
    const WORD wMode = pDict->GetVersion().wMode;
    return CIntStatus::Classify(CIntStatus::ForMode(pEntry->m_dwAttributeB, wMode), wMode == 13).strText
        + QLatin1Char(' ') + pEntry->m_strName;
}

// Each variable of a version with the standard variable it maps to and its match state.
QString Mapping(CWhDoc& wh, UINT nVersion)
{
    // Lists each variable as "NAME>TARGET:STATE", with "-" where there is no target, for example
    // "REGION>AREA:30". If either dictionary is missing, the loop never runs and the result is
    // empty.
    CVekVersDict* pVer = wh.GetVersion(nVersion);
    CVekVersDict* pStd = wh.GetStdVersion();
    QStringList out;
    for (UINT v = 0; pVer && pStd && v < pVer->GetVarCount(); ++v) {
        const CVekVar* pVar = pVer->GetVarInfo(v);
        const int iTarget = GetTarget(*pVar);
        const CVekVar* pTarget = iTarget >= 0 ? pStd->GetVarInfo(static_cast<UINT>(iTarget)) : nullptr;
        out.append(QStringLiteral("%1>%2:%3")
                       .arg(pVar->m_strName, pTarget ? pTarget->m_strName : QStringLiteral("-"))
                       .arg(GetMatchState(*pVar)));
    }
    return out.join(QLatin1Char(','));
}

// Each test builds its own two versions. The frame and the prompt are declared first, so they are
// in place while m_versions builds and are destroyed after it.
class TwoVersions : public ::testing::Test
{
protected:
    QString Out(const char* name) const { return m_versions.Out(name); }

    CNullWhFrame m_frame;
    ScopedWhFrame m_useFrame { &m_frame };
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    Versions m_versions;
};

TEST_F(TwoVersions, ReconciledAndConvertedInterviewsExportUnderTheStandardsVariables)
{
    // Stops at once when building the versions failed in the constructor.
    ASSERT_FALSE(HasFailure());
    const QString strWh = Out("STUDY.HOB");
    {
        // The warehouse lives in a block, so it is destroyed after saving and before the file is
        // opened again.
        CLocalWhDoc wh;
        ASSERT_TRUE(wh.CreateDocument(strWh));
        for (const Respondent& who : kPeople) {
            const QString strControl = Out(who.pszControl);
            const QString strData = Out(who.pszData);
            // Interview builds are taken by the interview engine, and paper builds are keyed in
            // the entry program.
            if (strControl.endsWith(QStringLiteral(".MUR")))
                ASSERT_NO_FATAL_FAILURE(Interview(who, strControl, strData));
            else
                ASSERT_NO_FATAL_FAILURE(Key(who, strControl, strData));
            CWhDoc source;
            UINT nCount = 0;
            // Each data file holds one interview, so each copy must report a count of one.
            ASSERT_TRUE(source.AutoCopy(strData, &wh, nCount)) << m_prompt.Texts().join(u'|').toStdString();
            EXPECT_EQ(nCount, 1u);
        }
        wh.SetModifiedFlag();
        ASSERT_TRUE(wh.OnSaveDocument(strWh));
    }

    QStringList before;
    {
        CLocalWhDoc wh;
        ASSERT_TRUE(wh.OnOpenDocument(strWh)) << m_prompt.Texts().join(u'|').toStdString();
        // Each of the four control files comes in as a version of its own, with one interview
        // each.
        ASSERT_EQ(wh.GetIntCount(), 4u);
        ASSERT_EQ(wh.GetVersCount(), 4u);
        // Keeps each interview's version before conversion, because conversion moves every
        // interview to the standard and Mapping below needs the old versions.
        std::vector<UINT> versionOf;
        for (UINT n = 0; n < 4; ++n) {
            before.append(ListedRow(wh, n));
            versionOf.push_back(wh.GetIntEntry(n)->m_nType);
        }
        // Interviews taken by the engine are listed as Complete, and those keyed once as
        // Unverified.
        EXPECT_EQ(before,
            (QStringList { QStringLiteral("Complete 101"), QStringLiteral("Unverified 102"),
                QStringLiteral("Complete 201"), QStringLiteral("Unverified 202") }));

        // View > Versions: version 2's interview build becomes the standard.
        {
            // Finds the list row of the version that interview 2 (V2.MUR) uses and makes it the
            // standard. SetStandard gives an empty message when it accepts.
            CVersionsList list(&wh);
            int nRow = -1;
            for (size_t i = 0; i < list.Rows().size(); ++i)
                if (list.Rows()[i].nVersion == wh.GetIntEntry(2)->m_nType)
                    nRow = static_cast<int>(i);
            ASSERT_GE(nRow, 0);
            EXPECT_EQ(list.SetStandard(nRow), QString());
            int nBad = -1;
            ASSERT_TRUE(list.Apply(nBad));
        }
        const UINT nStd = static_cast<UINT>(wh.GetStandard());
        ASSERT_EQ(nStd, wh.GetIntEntry(2)->m_nType);
        // The standard's variable count before conversion, to measure what conversion adds.
        const UINT nStdVars = wh.GetStdVersion()->GetVarCount();

        // Edit > Select All, Edit > Convert to Standard Version.
        TableQuestions questions;
        // Reconciliation is installed for the warehouse through a static setter and put back right
        // after the conversion, so later code sees the earlier one.
        CWhReconciliation recon(questions);
        IWhReconciliation* pPrevious = CLocalWhDoc::SetReconciliation(&recon);
        AgreeingHost host;
        CIntCommands commands(host);
        // Of the four interviews, the one already under the standard is not converted, so three
        // are.
        const UINT nConverted = commands.Convert(&wh, { 0, 1, 2, 3 });
        CLocalWhDoc::SetReconciliation(pPrevious);
        EXPECT_EQ(nConverted, 3u) << m_prompt.Texts().join(u'|').toStdString();

        // The first version asks about what changed and keeps JOB; its paper build then finds JOB in the
        // standard. Version 2's paper build matches its interview build throughout.
        EXPECT_EQ(questions.asked,
            (QStringList { QStringLiteral("discard JOB"), QStringLiteral("meaning SMOKE"),
                QStringLiteral("equivalent HEALTH"), QStringLiteral("meaning SMOKE"),
                QStringLiteral("equivalent HEALTH") }));
        // Keeping JOB adds it to the standard as its last variable, and the standard gains exactly
        // one.
        ASSERT_EQ(wh.GetStdVersion()->GetVarCount(), nStdVars + 1);
        EXPECT_EQ(wh.GetStdVersion()->GetVarInfo(nStdVars)->m_strName, QStringLiteral("JOB"));
        // After conversion, every interview is of the standard's version.
        for (UINT n = 0; n < 4; ++n)
            EXPECT_EQ(wh.GetIntEntry(n)->m_nType, nStd) << n;
        QStringList after;
        for (UINT n = 0; n < 4; ++n)
            after.append(ListedRow(wh, n));
        // Conversion changes no interview's listed status or name.
        EXPECT_EQ(after, before);
        ASSERT_TRUE(wh.OnSaveDocument(strWh));

        // Each version's variables as they were matched: unchanged ones to themselves without a recode, the
        // changed ones as their changes score, the parts of the check list to the standard's parts.
        const QString strFirst
            = QStringLiteral("SUBJECT>SUBJECT:40,SEX>SEX:40,AGE>AGE:40,SMOKE>SMOKE:40,HEALTH>HEALTH:25,"
                             "REGION>AREA:30,CONDS>CONDS:40,"
                             "JOB>JOB:%1,CONDSA>CONDSA:40,CONDSB>CONDSB:40,CONDSC>CONDSC:40");
        // The two builds of version 1 differ only in JOB. The interview build kept it and recoded
        // it into the new standard variable, and the paper build then found JOB already in the
        // standard. Both score HEALTH:25, because the added code was answered as equivalent.
        EXPECT_EQ(Mapping(wh, versionOf[0]), strFirst.arg(MATCH_RECODE));
        EXPECT_EQ(Mapping(wh, versionOf[1]), strFirst.arg(MATCH_IDENTICAL));
        // Version 2's paper build matches its interview build on every variable, in version 2's
        // order.
        EXPECT_EQ(Mapping(wh, versionOf[3]),
            QStringLiteral(
                "SUBJECT>SUBJECT:40,AGE>AGE:40,SEX>SEX:40,SMOKE>SMOKE:40,HEALTH>HEALTH:40,AREA>AREA:40,"
                "CONDS>CONDS:40,EXERCISE>EXERCISE:40,CONDSA>CONDSA:40,CONDSB>CONDSB:40,CONDSC>CONDSC:40"));
    }

    // The exports of the reopened warehouse: one column per standard variable, each interview's values in it.
    CLocalWhDoc reopened;
    // Reopened from the saved file, so the export reads what was saved.
    ASSERT_TRUE(reopened.OnOpenDocument(strWh)) << m_prompt.Texts().join(u'|').toStdString();
    // Saving and reopening keeps each listed row as it was before conversion.
    for (UINT n = 0; n < 4; ++n)
        EXPECT_EQ(ListedRow(reopened, n), before[static_cast<qsizetype>(n)]);
    const WhExportResult sav
        = CWhExport(reopened).Export(EXPORT_SPSS17, Out("study.sav"), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(sav.bDone) << sav.strReport.toStdString();
    EXPECT_EQ(sav.nExported, 4u);
    // The columns follow the standard's order, with JOB last. Version 1's interviews have no
    // EXERCISE and version 2's have no JOB, and pspp writes those empty cells as a blank.
    const QByteArray pspp
        = chain::PsppReadBack(Out("study.sav"), Out("values.csv"), Out("read.sps"), QStringLiteral("ALL"));
    // The check list's answer is one check code per item, whichever engine took the interview.
    EXPECT_EQ(vektest::ReadFile(Out("values.csv")).toStdString(),
        "SUBJECT,AGE,SEX,SMOKE,HEALTH,AREA,CONDS,EXERCISE,CONDSA,CONDSB,CONDSC,JOB\n"
        "101,34,1,1,2,1,101, ,1,0,1,5\n"
        "102,51,2,2,3,2,010, ,0,1,0,7\n"
        "201,110,2,1,4,2,100,1,1,0,0, \n"
        "202,27,1,2,1,1,001,2,0,0,1, \n")
        << pspp.toStdString();
    // The text export is read back with pandas as UTF-16. dtype=str and keep_default_na=False keep
    // empty cells as "" instead of NaN.
    const WhExportResult txt = CWhExport(reopened).Export(EXPORT_TEXT, Out("study.txt"), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(txt.bDone) << txt.strReport.toStdString();
    EXPECT_EQ(txt.nExported, 4u);
    const QByteArray pandas = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import json, sys\n"
                "import pandas as pd\n"
                "df = pd.read_csv(sys.argv[1], encoding='utf-16', dtype=str, keep_default_na=False)\n"
                "print(json.dumps([list(df.columns)] + df.values.tolist()))\n"),
            Out("study.txt") });
    // The text export holds the same values as SPSS, with empty strings where SPSS had blanks.
    EXPECT_EQ(QString::fromUtf8(pandas).trimmed().toStdString(),
        "[[\"SUBJECT\", \"AGE\", \"SEX\", \"SMOKE\", \"HEALTH\", \"AREA\", \"CONDS\", \"EXERCISE\", "
        "\"CONDSA\", "
        "\"CONDSB\", \"CONDSC\", \"JOB\"], "
        "[\"101\", \"34\", \"1\", \"1\", \"2\", \"1\", \"101\", \"\", \"1\", \"0\", \"1\", \"5\"], "
        "[\"102\", \"51\", \"2\", \"2\", \"3\", \"2\", \"010\", \"\", \"0\", \"1\", \"0\", \"7\"], "
        "[\"201\", \"110\", \"2\", \"1\", \"4\", \"2\", \"100\", \"1\", \"1\", \"0\", \"0\", \"\"], "
        "[\"202\", \"27\", \"1\", \"2\", \"1\", \"1\", \"001\", \"2\", \"0\", \"0\", \"1\", \"\"]]");
}

// ---- dates, times and spans ----

// One questionnaire built for interviews and for paper: SUBJECT, the full date MOVED, the time LEAVE in
// hours and minutes, and the span STAY in years and months.
class DatedVersion
{
public:
    // Saves the specification, validates it for both modes and builds D.MUR and D.KET. EXPECT is
    // used instead of ASSERT, so every step runs even after a failure, and callers check
    // HasFailure.
    DatedVersion()
    {
        EXPECT_TRUE(m_out.isValid());
        m_spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER, [](CDataItems& data) {
            auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
            pNumber->m_nDigits = 3;
            pNumber->m_lMin = 1;
            pNumber->m_lMax = 999;
        });
        m_spec.Data(QStringLiteral("MOVED"), RT_DATE, [](CDataItems& data) {
            auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
            pDate->m_iComponents = 0;
            pDate->m_iYearFormat = 0;
            pDate->m_iKeypad = 0;
            // Day numbers count from 30 December 1899, the same count the engine uses for dates.
            pDate->m_lEarliest = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(1950, 1, 1)));
            pDate->m_lLatest = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2030, 12, 31)));
        });
        m_spec.Data(QStringLiteral("LEAVE"), RT_TIME, [](CDataItems& data) {
            auto* pTime = static_cast<CRespTimeItems*>(data.GetResponseItems());
            pTime->m_iComponents = 1;
            pTime->m_iHourFormat = 0;
            pTime->m_iKeypad = 0;
        });
        m_spec.Data(QStringLiteral("STAY"), RT_SPAN, [](CDataItems& data) {
            auto* pSpan = static_cast<CRespSpanItems*>(data.GetResponseItems());
            // STAY's parts appear in the dictionaries as STAYY and STAYM.
            pSpan->m_arrComponents = { 1, 1, 0, 0, 0, 0 };
            pSpan->m_iUnit = SPAN_YEARS;
            pSpan->m_iKeypad = 0;
        });
        EXPECT_TRUE(m_spec.Save());
        for (const int nMode : { BUILD_MODE_CAPI, DE_BUILD_MODE }) {
            CVekValidator validator(m_spec.Doc());
            if (!validator.Validate(m_spec.Doc().GetLCID(), nMode, false)) {
                const CErrorList& list = validator.GetErrorList();
                for (int i = 0; i < list.GetCount(); ++i)
                    ADD_FAILURE() << list.Message(i).toStdString();
            }
        }
        // The host's answer path is set before each build and names the file it writes.
        m_host.strAnswerPath = Out("D.MUR");
        {
            CBuildAI build(m_spec.Doc(), m_host);
            EXPECT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")));
        }
        m_host.strAnswerPath = Out("D.KET");
        CBuildDE build(m_spec.Doc(), m_host);
        EXPECT_TRUE(build.OnBuildDE()) << build.LastError().toStdString();
    }

    QString Out(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir m_out;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    SpecFile m_spec { QStringLiteral("DATED.VEK") };
    TestBuildHost m_host;
};

// The seven parts that PartFlags reports, in this order.
const char* const kDatedParts[] = { "MOVEDY", "MOVEDM", "MOVEDD", "LEAVEH", "LEAVEM", "STAYY", "STAYM" };

// The flag word a dictionary gives each part of the dated questionnaire, by name.
QStringList PartFlags(CVekVersDict& dict)
{
    // Reports the top four bits of each part's flag word in hex without padding, so a part that is
    // missing or has no family shows as "=0". "MOVEDY=40000000" means those bits hold 4.
    QStringList out;
    for (const char* pszPart : kDatedParts) {
        const int i = VarIndex(dict, pszPart);
        const CVekVar* pVar = i >= 0 ? dict.GetVarInfo(static_cast<UINT>(i)) : nullptr;
        out.append(QStringLiteral("%1=%2")
                       .arg(QLatin1String(pszPart))
                       .arg(pVar ? pVar->m_dwFlags & 0xF0000000u : 0u, 0, 16));
    }
    return out;
}

// Both builds describe each part of a date, a time and a span alike: a number of its own.
TEST(DatedBuilds, BothBuildsGiveEachPartTheNumericFamily)
{
    // Both builds must give every part, including STAY's, the same flag value.
    DatedVersion built;
    ASSERT_FALSE(::testing::Test::HasFailure());
    CZicDoc zic;
    ASSERT_TRUE(zic.OnOpenDocument(built.Out("D.MUR"), true));
    CZecDoc zec;
    ASSERT_TRUE(zec.OnOpenDocument(built.Out("D.KET")));
    const QStringList expected { QStringLiteral("MOVEDY=40000000"), QStringLiteral("MOVEDM=40000000"),
        QStringLiteral("MOVEDD=40000000"), QStringLiteral("LEAVEH=40000000"),
        QStringLiteral("LEAVEM=40000000"), QStringLiteral("STAYY=40000000"),
        QStringLiteral("STAYM=40000000") };
    EXPECT_EQ(PartFlags(zic.GetDict()), expected);
    EXPECT_EQ(PartFlags(zec.GetDict()), expected);
}

// Interview builds once stored the parts of dates and times without a family (flag word 0), and warehouses
// keep versions of that form. A copy of a built dictionary in that form.
void StripDateParts(CVekVersDict& dict)
{
    // Only the date's and the time's parts are stripped; STAY's parts keep their flags. Each part
    // is replaced by a copy whose flag word is 0, and the change is then written to the
    // dictionary's file.
    for (const char* pszPart : { "MOVEDY", "MOVEDM", "MOVEDD", "LEAVEH", "LEAVEM" }) {
        const int i = VarIndex(dict, pszPart);
        ASSERT_GE(i, 0) << pszPart;
        // The copy starts from the stored variable, so only the flag word differs.
        auto pCopy = std::make_unique<CVekVar>(*dict.GetVarInfo(static_cast<UINT>(i)));
        pCopy->m_dwFlags = 0;
        ASSERT_TRUE(dict.SetVar(static_cast<UINT>(i), pCopy.release()));
    }
    ASSERT_TRUE(dict.WritePendingBlocks());
}

struct DatedRow
{
    const char* pszCase;
    const char* pszVersion;
    bool bVersionStored; // the version in the older interview build's form
    const char* pszStandard;
    // Whether the standard is stripped in the same way.
    bool bStandardStored;
    int nDateState; // the match each part of the date and the time gets, to its namesake (0: none)
};

// Names each row by its case in gtest's output.
void PrintTo(const DatedRow& row, std::ostream* os)
{
    *os << row.pszCase;
}

// Only when both sides are in the stripped form do the date and time parts stay unmatched. In
// every other row they match their namesakes.
const DatedRow kDatedRows[] = {
    { "paper version to its interview version", "D.KET", false, "D.MUR", false, MATCH_IDENTICAL },
    { "interview version to its paper version", "D.MUR", false, "D.KET", false, MATCH_IDENTICAL },
    { "paper version to a stored interview standard", "D.KET", false, "D.MUR", true, MATCH_IDENTICAL },
    { "stored interview version to a new standard", "D.MUR", true, "D.MUR", false, MATCH_IDENTICAL },
    { "stored interview version to a stored standard, as before", "D.MUR", true, "D.MUR", true, MATCH_NONE },
};

// The dated questionnaire is built once for all rows. Each row strips only its in-memory DictCopy,
// so the files on disk stay as built for the next row.
class DatedReconcile : public ::testing::TestWithParam<DatedRow>
{
protected:
    static void SetUpTestSuite() { s_pBuilt = new DatedVersion; }
    static void TearDownTestSuite()
    {
        delete s_pBuilt;
        s_pBuilt = nullptr;
    }
    static DatedVersion* s_pBuilt;
    CNullWhFrame m_frame;
    ScopedWhFrame m_useFrame { &m_frame };
};

DatedVersion* DatedReconcile::s_pBuilt = nullptr;

// No variable is added and nothing asked: each part finds its namesake wherever one holds a number, and a
// stored version's part without a family stays out where the standard has none for it either.
TEST_P(DatedReconcile, EachPartMapsToItsNamesakeWithNoVariableAdded)
{
    const DatedRow& row = GetParam();
    ASSERT_NE(s_pBuilt, nullptr);
    DictCopy ver(s_pBuilt->Out(row.pszVersion));
    DictCopy std(s_pBuilt->Out(row.pszStandard));
    if (row.bVersionStored) {
        ASSERT_NO_FATAL_FAILURE(StripDateParts(ver.dict));
    }
    if (row.bStandardStored) {
        ASSERT_NO_FATAL_FAILURE(StripDateParts(std.dict));
    }
    ASSERT_FALSE(HasFailure());
    // Counted before reconciling, to show that nothing is added.
    const UINT nStdVars = std.dict.GetVarCount();
    TableQuestions questions;
    CReconciler reconciler;
    EXPECT_EQ(
        reconciler.Reconcile(ver.dict, std.dict, 0, QStringLiteral("#2"), QStringLiteral("#1"), questions),
        RECON_STD_UNCHANGED);
    EXPECT_EQ(questions.asked, QStringList());
    EXPECT_EQ(std.dict.GetVarCount(), nStdVars);
    for (UINT v = 0; v < ver.dict.GetVarCount(); ++v) {
        const CVekVar* pVar = ver.dict.GetVarInfo(v);
        ASSERT_NE(pVar, nullptr);
        SCOPED_TRACE(pVar->m_strName.toStdString());
        // Selects exactly the six-letter names that start with MOVED or LEAVE: MOVEDY, MOVEDM,
        // MOVEDD, LEAVEH and LEAVEM. The whole MOVED has five letters, and STAY's parts start
        // otherwise, so both expect MATCH_IDENTICAL.
        const bool bDatePart = pVar->m_strName.size() == 6
            && (pVar->m_strName.startsWith(QStringLiteral("MOVED"))
                || pVar->m_strName.startsWith(QStringLiteral("LEAVE")));
        const int nState = bDatePart ? row.nDateState : MATCH_IDENTICAL;
        EXPECT_EQ(GetMatchState(*pVar), nState);
        const int iTarget = GetTarget(*pVar);
        const CVekVar* pTarget = iTarget >= 0 ? std.dict.GetVarInfo(static_cast<UINT>(iTarget)) : nullptr;
        // A matched variable must map to the standard variable of its own name, and an unmatched
        // one to nothing.
        EXPECT_EQ(
            pTarget ? pTarget->m_strName : QString(), nState == MATCH_NONE ? QString() : pVar->m_strName);
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, DatedReconcile, ::testing::ValuesIn(kDatedRows));

// The whole road: an interview on the screen's spin fields and a paper interview keyed part by part, gathered
// into a warehouse, the paper version reconciled to the interview version and converted, exported to SPSS and
// text: one column per variable, each filled for both interviews.
TEST(DatedRoad, APaperVersionExportsItsDatesTimesAndSpansInTheInterviewVersionsColumns)
{
    // The frame and prompt are put in place before the questionnaire is built, and they stay until
    // the test ends.
    CNullWhFrame frame;
    ScopedWhFrame useFrame { &frame };
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
    DatedVersion built;
    ASSERT_FALSE(::testing::Test::HasFailure());
    // Each interview answers by part names. The screen fills the parts of each date, time and
    // span, and the paper form keys them one by one.
    const Respondent people[] = {
        Person("D.MUR", "D.ARN",
            { { "SUBJECT", "301" }, { "MOVEDY", "2021" }, { "MOVEDM", "3" }, { "MOVEDD", "15" },
                { "LEAVEH", "9" }, { "LEAVEM", "30" }, { "STAYY", "2" }, { "STAYM", "6" } }),
        Person("D.KET", "D.PEL",
            { { "SUBJECT", "302" }, { "MOVEDY", "2019" }, { "MOVEDM", "11" }, { "MOVEDD", "2" },
                { "LEAVEH", "17" }, { "LEAVEM", "5" }, { "STAYY", "1" }, { "STAYM", "3" } }),
    };
    const QString strWh = built.Out("DATED.HOB");
    {
        CLocalWhDoc wh;
        ASSERT_TRUE(wh.CreateDocument(strWh));
        for (const Respondent& who : people) {
            const QString strControl = built.Out(who.pszControl);
            const QString strData = built.Out(who.pszData);
            if (strControl.endsWith(QStringLiteral(".MUR")))
                ASSERT_NO_FATAL_FAILURE(Interview(who, strControl, strData, 4));
            else
                ASSERT_NO_FATAL_FAILURE(Key(who, strControl, strData));
            CWhDoc source;
            UINT nCount = 0;
            ASSERT_TRUE(source.AutoCopy(strData, &wh, nCount)) << prompt.Texts().join(u'|').toStdString();
            EXPECT_EQ(nCount, 1u);
        }
        wh.SetModifiedFlag();
        ASSERT_TRUE(wh.OnSaveDocument(strWh));
    }
    {
        CLocalWhDoc wh;
        ASSERT_TRUE(wh.OnOpenDocument(strWh)) << prompt.Texts().join(u'|').toStdString();
        ASSERT_EQ(wh.GetIntCount(), 2u);
        {
            // The interview version (entry 0, D.MUR) becomes the standard, so only the paper
            // interview needs converting.
            CVersionsList list(&wh);
            int nRow = -1;
            for (size_t i = 0; i < list.Rows().size(); ++i)
                if (list.Rows()[i].nVersion == wh.GetIntEntry(0)->m_nType)
                    nRow = static_cast<int>(i);
            ASSERT_GE(nRow, 0);
            EXPECT_EQ(list.SetStandard(nRow), QString());
            int nBad = -1;
            ASSERT_TRUE(list.Apply(nBad));
        }
        const UINT nStdVars = wh.GetStdVersion()->GetVarCount();
        TableQuestions questions;
        CWhReconciliation recon(questions);
        IWhReconciliation* pPrevious = CLocalWhDoc::SetReconciliation(&recon);
        AgreeingHost host;
        CIntCommands commands(host);
        // One interview is converted, no question is asked and the standard keeps its variable
        // count, as the reconciliation table above expects.
        EXPECT_EQ(commands.Convert(&wh, { 0, 1 }), 1u) << prompt.Texts().join(u'|').toStdString();
        CLocalWhDoc::SetReconciliation(pPrevious);
        EXPECT_EQ(questions.asked, QStringList());
        EXPECT_EQ(wh.GetStdVersion()->GetVarCount(), nStdVars);
        ASSERT_TRUE(wh.OnSaveDocument(strWh));
    }

    CLocalWhDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(strWh)) << prompt.Texts().join(u'|').toStdString();
    const WhExportResult sav
        = CWhExport(reopened).Export(EXPORT_SPSS17, built.Out("dated.sav"), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(sav.bDone) << sav.strReport.toStdString();
    EXPECT_EQ(sav.nExported, 2u);
    const QByteArray pspp = chain::PsppReadBack(
        built.Out("dated.sav"), built.Out("dated.csv"), built.Out("dated.sps"), QStringLiteral("ALL"));
    // STAY is exported as years: 2 years 6 months gives 2 + 6/12 = 2.5, and 1 year 3 months gives
    // 1.25. The times read back as 09:30:00 and 17:05:00.
    EXPECT_EQ(vektest::ReadFile(built.Out("dated.csv")).toStdString(),
        "SUBJECT,MOVED,LEAVE,STAY,MOVEDY,MOVEDM,MOVEDD,LEAVEH,LEAVEM,STAYY,STAYM\n"
        "301,03/15/2021,09:30:00,2.5,2021,3,15,9,30,2,6\n"
        "302,11/02/2019,17:05:00,1.25,2019,11,2,17,5,1,3\n")
        << pspp.toStdString();
    const WhExportResult txt
        = CWhExport(reopened).Export(EXPORT_TEXT, built.Out("dated.txt"), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(txt.bDone) << txt.strReport.toStdString();
    const QByteArray pandas = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import json, sys\n"
                "import pandas as pd\n"
                "df = pd.read_csv(sys.argv[1], encoding='utf-16', dtype=str, keep_default_na=False)\n"
                "print(json.dumps([list(df.columns)] + df.values.tolist()))\n"),
            built.Out("dated.txt") });
    // The same values in the text export, where the time is written with AM or PM and the span
    // with six decimals.
    EXPECT_EQ(QString::fromUtf8(pandas).trimmed().toStdString(),
        "[[\"SUBJECT\", \"MOVED\", \"LEAVE\", \"STAY\", \"MOVEDY\", \"MOVEDM\", \"MOVEDD\", \"LEAVEH\", "
        "\"LEAVEM\", \"STAYY\", \"STAYM\"], "
        "[\"301\", \"03/15/2021\", \"9:30:00 AM\", \"2.500000\", \"2021\", \"3\", \"15\", \"9\", \"30\", "
        "\"2\", "
        "\"6\"], "
        "[\"302\", \"11/02/2019\", \"5:05:00 PM\", \"1.250000\", \"2019\", \"11\", \"2\", \"17\", \"5\", "
        "\"1\", "
        "\"3\"]]");
}

} // namespace

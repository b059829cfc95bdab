// Tests of the preview driver with a recording runner: the calls in their order over a private folder, the
// title and start item, the checks that stop a preview (561, 563, 564, 565, 566, 567, 609), the clamped
// branches, the appended name, the format items passed over, and the folder gone however the preview ends.
#include "designer/preview/tests/PreviewTestSpec.h"

#include "common/DateItem.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/BuildAI.h"
#include "designer/model/BuildItems.h"
#include "designer/preview/PreviewStrings.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicFormatItems.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/engine/ZicSkipItems.h"
#include "platform/File.h"
#include "platform/Locale.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

// Short names for the two build modes, passed to Build and compared with the modes the recording
// runners were asked for.
constexpr UINT kCapi = BUILD_MODE_CAPI;
constexpr UINT kAcasi = BUILD_MODE_ACASI;

// Turns Latin-1 names into the QStringList form the recording runners keep, so a whole expected
// call sequence compares in one EXPECT_EQ.
QStringList Calls(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* p : names)
        out << QString::fromLatin1(p);
    return out;
}

// Each test fills spec, runs Preview and then checks the copies Preview took of the driver's
// state, since the driver lives only inside that call.
class PreviewDriverTest : public ::testing::Test
{
protected:
    // Rows 0 SUBJECT, 1 A (yes), 2 .. 7 the numbers B .. G.
    void Plain()
    {
        Number(spec, QStringLiteral("SUBJECT"), 7);
        YesNo(spec, QStringLiteral("A"));
        for (const char* psz : { "B", "C", "D", "E", "F", "G" })
            Number(spec, QString::fromLatin1(psz), 5);
    }

    // Builds a driver over spec, or over pSpec when a case brings its own document, and runs the
    // rows nFirst to nLast; the hook given as during runs inside the runner's Run.
    bool Preview(UINT nFirst, UINT nLast, const std::function<void(CPreviewDriver&)>& during = {},
        SpecFile* pSpec = nullptr)
    {
        CPreviewDriver driver((pSpec ? *pSpec : spec).Doc(), host, runners);
        // Both runners get the hook because the mode decides which of them runs; the lambda is
        // only called from inside OnPreview, while driver still exists.
        for (RecordingRunner* p : { &runners.ai, &runners.si })
            p->onRun = [&] {
                bRunning = driver.IsRunning();
                strFolderDuringRun = driver.Folder();
                // Either control file counts, .MUR for CAPI and .ELM for ACASI, as the font test
                // opens them by mode.
                bControlDuringRun = QFileInfo::exists(driver.BasePath() + QStringLiteral(".MUR"))
                    || QFileInfo::exists(driver.BasePath() + QStringLiteral(".ELM"));
                if (during)
                    during(driver);
            };
        // Everything below is read after OnPreview returns, when the tests expect the folder gone
        // and the runners released, so state during the run comes only from the hook above.
        const bool bRan = driver.OnPreview(nFirst, nLast);
        strTitle = driver.Title();
        nStart = driver.StartItem();
        strBase = driver.BasePath();
        strFolder = driver.Folder();
        strLogName = driver.LogName();
        tracked = driver.Tracked();
        // True only when the driver holds neither runner pointer once the preview is over,
        // whichever way it ended.
        bRunnersClear = driver.AIRunner() == nullptr && driver.SIRunner() == nullptr;
        return bRan;
    }

    // Returns the variable's index in the document's dictionary, or -1 when the lookup fails or
    // yields no item.
    int Var(const char* psz)
    {
        CVarItems* pVar = nullptr;
        return spec.Doc().GetDictionary().Lookup(QString::fromLatin1(psz), pVar) && pVar
            ? static_cast<int>(pVar->m_nIndex)
            : -1;
    }

    SpecFile spec;
    RecordingHost host;
    RecordingRunners runners;
    // The DuringRun fields are filled by the onRun hook, the others after OnPreview returned.
    QString strTitle, strBase, strFolder, strFolderDuringRun, strLogName;
    UINT nStart = 0;
    std::vector<UINT> tracked;
    bool bRunning = false;
    bool bControlDuringRun = false;
    bool bRunnersClear = false;
};

TEST_F(PreviewDriverTest, TheRunnerIsCalledInItsOrderOverAPrivateFolderThatGoesAfterwards)
{
    Plain();
    LONG lA = -1;
    LONG lB = -1;
    // Runs at PrepareValues and reads the values the driver set for A and B, which lie before the
    // selection.
    runners.ai.onValues = [&](CVekVersDict& dict, UINT) {
        lA = dict.GetVarInfo(static_cast<UINT>(Var("A")))->GetValue();
        lB = dict.GetVarInfo(static_cast<UINT>(Var("B")))->GetValue();
    };
    // The host's texts are joined with "|" so a failed run prints what it was told.
    ASSERT_TRUE(Preview(2, 6)) << host.texts.join(QLatin1Char('|')).toStdString();
    // CAPI is the default mode, so only the AI runner is used, and its calls come in this fixed
    // order.
    EXPECT_EQ(runners.ai.calls,
        Calls({ "GetRunner", "SetControlFile", "SetDataFile", "PrepareFiles", "PrepareValues", "Run" }));
    EXPECT_TRUE(runners.si.calls.isEmpty());
    // The control file and the data file are both named by the same base path inside the private
    // folder.
    EXPECT_EQ(strBase, strFolder + QStringLiteral("/VekPreview"));
    EXPECT_EQ(runners.ai.args[1], strBase);
    EXPECT_EQ(runners.ai.args[2], strBase);
    EXPECT_TRUE(strFolder.startsWith(platform::PrivateTempDir() + QLatin1Char('/')))
        << strFolder.toStdString();
    // Rows are counted from 0 but the title from 1: rows 2 to 6 show as Element 3 to Element 7.
    EXPECT_EQ(strTitle,
        QStringLiteral("Vek CAPI Preview %1 Element 3 to Element 7").arg(spec.Doc().GetFileTitle()));
    // SUBJECT and A are items 0 and 1: the selection starts at item 2.
    EXPECT_EQ(runners.ai.args[3], strTitle + QStringLiteral(", 2"));
    EXPECT_EQ(nStart, 2u);
    // The answers before the selection, and the last variable the walk saw.
    EXPECT_EQ(lA, 1);
    EXPECT_EQ(lB, 5);
    // The selection ends at row 6, which is F, so G in row 7 is never reached.
    EXPECT_EQ(runners.ai.args[4], QString::number(Var("F")));
    EXPECT_TRUE(bRunning);
    EXPECT_TRUE(bControlDuringRun);
    EXPECT_EQ(strFolderDuringRun, strFolder);
    EXPECT_TRUE(bRunnersClear);
    // The same folder existed while Run ran, as strFolderDuringRun shows, and is gone once
    // OnPreview returns.
    EXPECT_FALSE(QFileInfo::exists(strFolder));
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(PreviewDriverTest, ADateAndTheLogAddTheirCallsAndAcasiUsesTheSelfInterviewRunner)
{
    Plain();
    QTemporaryDir logs;
    SetSettings(spec.Doc(), [&](CPreviewSettings& s) {
        // Mode 1 is ACASI, which uses the self-interview runner and adds the date and log calls
        // seen below.
        s.iMode = 1;
        s.bDate = true;
        s.SetPreviewDate(QDate(2026, 3, 4));
        s.bLog = true;
        s.strLogFolder = logs.path() + QLatin1Char('/');
        s.strSection = QStringLiteral("Pilot");
        // With no log name set, the driver forms one from the file title, the language and the
        // section, as checked further down.
        s.strLogName.clear();
        s.tracked = QStringList { QStringLiteral("A"), QStringLiteral("B") };
    });
    ASSERT_TRUE(Preview(3, 4)) << host.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(runners.ai.calls.isEmpty());
    EXPECT_EQ(runners.modes, std::vector<UINT> { kAcasi });
    // SetPreviewDate comes before PrepareFiles, and PrepareLogFile after PrepareValues.
    EXPECT_EQ(runners.si.calls,
        Calls({ "GetRunner", "SetControlFile", "SetDataFile", "SetPreviewDate", "PrepareFiles",
            "PrepareValues", "PrepareLogFile", "Run" }));
    // The date goes over in the user's short date form for the user's default locale.
    EXPECT_EQ(runners.si.args[3],
        platform::locale::ShortDate(platform::locale::UserDefaultLcid(), QDate(2026, 3, 4)));
    EXPECT_TRUE(strTitle.startsWith(QStringLiteral("Vek ACASI Preview "))) << strTitle.toStdString();
    EXPECT_EQ(strLogName, spec.Doc().GetFileTitle() + QStringLiteral(" En Preview Pilot"));
    // The log argument is the log folder and the log name joined by a comma and a space.
    EXPECT_EQ(runners.si.args[6], logs.path() + QStringLiteral("/, ") + strLogName);
    // The tracked names become variable indexes, in the order they were listed.
    EXPECT_EQ(runners.si.logged,
        (std::vector<std::uint32_t> { static_cast<UINT>(Var("A")), static_cast<UINT>(Var("B")) }));
    EXPECT_TRUE(bControlDuringRun);
    EXPECT_TRUE(bRunnersClear);
    EXPECT_FALSE(QFileInfo::exists(strFolder));
}

// The interview reads the preview date back in the user's own short date order, whichever order the
// program's display locale has: 4 March must not come back as 3 April, nor be dropped for today's date.
TEST_F(PreviewDriverTest, ThePreviewDateIsHandedOverAsTheInterviewReadsItBack)
{
    Plain();
    SetSettings(spec.Doc(), [&](CPreviewSettings& s) {
        s.bDate = true;
        s.SetPreviewDate(QDate(2026, 3, 4));
    });
    // Each pass sets a different user default locale for its own scope and clears the recorded
    // calls, so args[3] holds this pass's date.
    for (const DWORD lcid : { 0x0409u, 0x0809u, 0x0407u, 0x041Du, 0x0411u }) {
        SCOPED_TRACE(lcid);
        platform::locale::ScopedUserDefaultLcid user(lcid);
        runners.ai.calls.clear();
        runners.ai.args.clear();
        ASSERT_TRUE(Preview(3, 4)) << host.texts.join(QLatin1Char('|')).toStdString();
        ASSERT_GT(runners.ai.args.size(), 3);
        CDateItem date;
        // Parsing the handed-over text back must succeed and give the same year, month and day.
        ASSERT_TRUE(date.SetDate(runners.ai.args[3], 2000)) << runners.ai.args[3].toStdString();
        EXPECT_EQ(QDate(date.GetYear(), date.GetMonth(), date.GetDay()), QDate(2026, 3, 4))
            << runners.ai.args[3].toStdString();
    }
}

// The preview's control file carries the four interview fonts in either mode: the frame's Response Values take
// their font from it.
TEST_F(PreviewDriverTest, ThePreviewControlFileCarriesTheFourInterviewFonts)
{
    Plain();
    // Mode 0 writes the .MUR control file and mode 1 the .ELM one.
    for (const int iMode : { 0, 1 }) {
        SCOPED_TRACE(iMode);
        SetSettings(spec.Doc(), [&](CPreviewSettings& s) { s.iMode = iMode; });
        int nChecked = 0;
        // The fonts are checked inside the run, the only time the control file exists, and
        // nChecked proves the hook ran exactly once.
        ASSERT_TRUE(Preview(2, 4, [&](CPreviewDriver& driver) {
            zaitest::ExpectFourInterviewFonts(
                driver.BasePath() + (iMode == 0 ? QStringLiteral(".MUR") : QStringLiteral(".ELM")));
            ++nChecked;
        })) << host.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(nChecked, 1);
    }
}

TEST_F(PreviewDriverTest, AFailedStepShowsWhyCallsNothingFurtherAndLeavesNoFolder)
{
    Plain();
    QTemporaryDir logs;
    struct Case
    {
        const char* pszName;
        std::function<void()> arrange;
        QStringList calls;
        UINT nError;
    };
    // An nError of UINT(-1) means the host must get no error at all; any other value is the single
    // error it must get.
    const std::vector<Case> cases = {
        { "frame not made", [&] { runners.ai.bPrepareFiles = false; },
            Calls({ "GetRunner", "SetControlFile", "SetDataFile", "PrepareFiles" }), UINT(-1) },
        { "log not opened",
            [&] {
                runners.ai.bPrepareLog = false;
                SetSettings(spec.Doc(), [&](CPreviewSettings& s) {
                    s.bLog = true;
                    s.strLogFolder = logs.path() + QLatin1Char('/');
                    s.strSection = QStringLiteral("S");
                    s.tracked = QStringList { QStringLiteral("A") };
                });
            },
            Calls({ "GetRunner", "SetControlFile", "SetDataFile", "PrepareFiles", "PrepareValues",
                "PrepareLogFile" }),
            0 },
        { "library missing", [&] { runners.bMissing = true; }, QStringList(), prevmsg::MSG_NO_LIBRARY },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Runners and host are reset for each case, but settings written to the spec stay, so the
        // log settings of one case carry into the cases after it.
        runners = RecordingRunners();
        host = RecordingHost();
        c.arrange();
        EXPECT_FALSE(Preview(2, 3));
        EXPECT_EQ(runners.ai.calls, c.calls);
        if (c.nError == UINT(-1)) {
            EXPECT_TRUE(host.errors.empty());
        } else {
            EXPECT_EQ(host.errors, std::vector<UINT> { c.nError });
        }
        EXPECT_TRUE(bRunnersClear);
        // Even with no runner call, a folder was named, and it is gone afterwards.
        EXPECT_FALSE(strFolder.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(strFolder));
    }
    // Only the last case's texts remain because the host is reset each pass; the missing library
    // passes on the loader's own message.
    EXPECT_TRUE(host.texts.join(QString()).contains(QStringLiteral("cannot open shared object")));
}

TEST_F(PreviewDriverTest, WarningsOnlyPutTheSelectionBackAndThePreviewGoesOnWithoutAsking)
{
    Plain();
    // An edit that launches a questionnaire it does not name: a warning, no error.
    spec.Add(ITEM_EDIT, [](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_strItemID = QStringLiteral("Edit-9");
        edit.m_iBranchMode = 5;
        edit.m_exprCondition = IsOne("B");
        for (QString& str : edit.m_arrMessages)
            str = QStringLiteral("Check");
    });
    EXPECT_TRUE(Preview(2, 4)) << host.texts.join(QLatin1Char('|')).toStdString();
    // The selection 2 to 4 is put back exactly once after the warnings.
    EXPECT_EQ(host.restored, (std::vector<std::pair<UINT, UINT>> { { 2u, 4u } }));
    // The position is kept before validation could move the list.
    EXPECT_EQ(host.events,
        QStringList({ QStringLiteral("RememberScroll"), QStringLiteral("RestoreAfterWarnings") }));
    // A warning alone asks nothing, and the runner still reaches Run.
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(runners.ai.calls.value(runners.ai.calls.size() - 1), QStringLiteral("Run"));
}

// Test answers before the selection are written as the interview writes them:
// in the specification language's form when the build formats by language,
// else in the user's; today's date is the preview date.
TEST_F(PreviewDriverTest, TestAnswersAreWrittenInTheFormTheBuildAsksFor)
{
    constexpr DWORD kGerman = 0x0407;
    constexpr DWORD kEnglish = buildtest::kEnglish;
    // The user's default locale stays German for the whole test, so user-formatted output uses the
    // German forms.
    const platform::locale::ScopedUserDefaultLcid user(kGerman);
    Number(spec, QStringLiteral("SUBJECT"), 7);
    Number(spec, QStringLiteral("N"), 1250);
    spec.Data(QStringLiteral("D"), RT_DATE, [](CDataItems& data) {
        auto* pDate = dynamic_cast<CRespDateItems*>(data.GetResponseItems());
        ASSERT_NE(pDate, nullptr);
        // With the earliest date set to today and test type 0, D's test value is the preview date.
        pDate->m_lEarliest = RESP_LIMIT_TODAY;
        pDate->m_nTestType = 0; // the earliest date allowed
    });
    spec.Data(QStringLiteral("DS"), RT_DATE, [](CDataItems& data) {
        auto* pDate = dynamic_cast<CRespDateItems*>(data.GetResponseItems());
        ASSERT_NE(pDate, nullptr);
        pDate->m_nTestType = pDate->GetSpecifyTestType();
        pDate->m_arrTest = { 2026, 7, 4 };
    });
    Number(spec, QStringLiteral("B"));
    // N has two decimals: its test value 1250 is 12.50.
    {
        // N, in row 1, is read back, changed and written to the same row, which SetActiveRow
        // selects before WriteElement.
        std::unique_ptr<CElementItems> pItems = spec.Doc().ReadElement(1);
        auto* pData = dynamic_cast<CDataItems*>(pItems.get());
        ASSERT_NE(pData, nullptr);
        auto* pNumber = dynamic_cast<CRespNumberItems*>(pData->GetResponseItems());
        ASSERT_NE(pNumber, nullptr);
        pNumber->m_nDecimals = 2;
        pNumber->m_lMax = 99999;
        spec.Doc().SetActiveRow(1);
        ASSERT_TRUE(spec.Doc().WriteElement(pData));
    }
    SetSettings(spec.Doc(), [](CPreviewSettings& s) {
        s.bDate = true;
        s.SetPreviewDate(QDate(2027, 2, 28));
    });
    // Day counts from the base date in the code, the form GetValue returns for dates, as the
    // checks below compare.
    const LONG lPreviewDay = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2027, 2, 28)));
    const LONG lSpecifiedDay = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2026, 7, 4)));
    const auto dateText = [](LONG lDay, DWORD dwLCID) {
        CDateItem date;
        EXPECT_TRUE(date.SetDate(lDay));
        return date.GetString(dwLCID);
    };
    // Guards the test: if both locales gave the same text, the two cases could not be told apart.
    ASSERT_NE(dateText(lPreviewDay, kGerman), dateText(lPreviewDay, kEnglish));

    struct Case
    {
        bool bByLanguage;
        const char* pszNumber;
        DWORD dwDates;
    };
    // Formatting by user gives 12,50 under the German user locale; formatting by language gives
    // 12.50 in the English specification language.
    for (const Case& c : { Case { false, "12,50", kGerman }, Case { true, "12.50", kEnglish } }) {
        SCOPED_TRACE(c.bByLanguage ? "by language" : "as the user");
        auto* pBuild = dynamic_cast<CBuildAIItems*>(spec.Doc().ReadBuildOptions(kCapi));
        ASSERT_NE(pBuild, nullptr);
        // The flag goes in the language entry of English, and m_arrLang is grown first when it has
        // no entry at that index yet.
        pBuild->m_arrLCIDs.Select(kEnglish);
        const int iLang = pBuild->m_arrLCIDs.GetCurrentIndex();
        ASSERT_GE(iLang, 0);
        if (static_cast<size_t>(iLang) >= pBuild->m_arrLang.size())
            pBuild->m_arrLang.resize(static_cast<size_t>(iLang) + 1);
        pBuild->m_arrLang[static_cast<size_t>(iLang)].arrFontWords[0] = c.bByLanguage ? 1 : 0;
        ASSERT_TRUE(spec.Doc().WriteBuildOptions(pBuild));
        spec.Doc().FreeBuildOptions(pBuild);

        QString strNumber, strDate, strSpecified;
        LONG lNumber = 0, lDate = 0, lSpecified = 0;
        // Called at PrepareValues; captures both the display text and the stored value of N, D and
        // DS.
        runners.ai.onValues = [&](CVekVersDict& dict, UINT) {
            const CVekVar* pN = dict.GetVarInfo(static_cast<UINT>(Var("N")));
            const CVekVar* pD = dict.GetVarInfo(static_cast<UINT>(Var("D")));
            const CVekVar* pS = dict.GetVarInfo(static_cast<UINT>(Var("DS")));
            ASSERT_TRUE(pN && pD && pS);
            strNumber = pN->GetDisp();
            lNumber = pN->GetValue();
            strDate = pD->GetDisp();
            lDate = pD->GetValue();
            strSpecified = pS->GetDisp();
            lSpecified = pS->GetValue();
        };
        // Row 4 is B, so N, D and DS are all answered before the selection.
        ASSERT_TRUE(Preview(4, 4)) << host.texts.join(QLatin1Char('|')).toStdString();
        // The stored value stays 1250 in both cases; only its display changes.
        EXPECT_EQ(lNumber, 1250);
        EXPECT_EQ(strNumber, QString::fromLatin1(c.pszNumber));
        EXPECT_EQ(lDate, lPreviewDay);
        EXPECT_EQ(strDate, dateText(lPreviewDay, c.dwDates));
        EXPECT_EQ(lSpecified, lSpecifiedDay);
        EXPECT_EQ(strSpecified, dateText(lSpecifiedDay, c.dwDates));
    }
}

TEST_F(PreviewDriverTest, StopPreviewQuitsTheRunnerInUse)
{
    Plain();
    // StopPreview is called from inside Run, so Quit goes to the runner in use and is its last
    // call.
    ASSERT_TRUE(Preview(2, 2, [](CPreviewDriver& driver) { driver.StopPreview(); }));
    EXPECT_EQ(runners.ai.calls.last(), QStringLiteral("Quit"));
}

// The checks before the runner: the message, whether the runner ran, and the
// start that a partial skip moves.
TEST_F(PreviewDriverTest, ChecksStopThePreviewWithTheirMessage)
{
    struct Case
    {
        const char* pszName;
        std::function<void(SpecFile&)> make;
        UINT nFirst, nLast;
        std::function<void(RecordingHost&)> answer;
        std::vector<UINT> errors;
        std::vector<UINT> questions;
        bool bRuns;
        QString strTitleEnd;
    };
    // Rows 0 SUBJECT, 1 A (yes), 2 a skip of three when A = 1, 3 .. 6 B .. E.
    const auto skipping = [](SpecFile& s) {
        Number(s, QStringLiteral("SUBJECT"), 7);
        YesNo(s, QStringLiteral("A"));
        SkipWhenOne(s, "A", 3);
        for (const char* psz : { "B", "C", "D", "E" })
            Number(s, QString::fromLatin1(psz));
    };
    // Rows 0 SUBJECT, 1 a table over 2 and 3, 4 C.
    const auto table = [](SpecFile& s) {
        Number(s, QStringLiteral("SUBJECT"), 7);
        const UINT nTable = s.Table(QStringLiteral("XY"), CTableItems::SEQ_COLUMN_FIRST);
        for (const char* psz : { "T1&C", "T2&C" })
            s.Data(QString::fromLatin1(psz), RT_NUMBER, [](CDataItems& data) {
                data.m_strSuffix = QStringLiteral("&C");
                for (QString& strText : data.m_arrTexts)
                    strText = QStringLiteral("&TXT");
            });
        s.SetTableRange(nTable, 2);
        Number(s, QStringLiteral("C"));
    };
    // Rows 0 SUBJECT, 1 B, 2 C, 3 an edit looping back two elements, 4 D.
    const auto loop = [](SpecFile& s) {
        Number(s, QStringLiteral("SUBJECT"), 7);
        Number(s, QStringLiteral("B"));
        Number(s, QStringLiteral("C"));
        s.Add(ITEM_EDIT, [](CElementItems& items) {
            auto& edit = static_cast<CEditItems&>(items);
            edit.m_strItemID = QStringLiteral("Edit-4");
            edit.m_iBranchMode = 3;
            edit.m_nBranchCount = 2;
            edit.m_exprCondition = IsOne("B");
            for (QString& str : edit.m_arrMessages)
                str = QStringLiteral("Check");
        });
        Number(s, QStringLiteral("D"));
    };
    const std::vector<Case> cases = {
        { "skipped whole", skipping, 3, 5, {}, { prevmsg::MSG_ALL_SKIPPED }, {}, false, {} },
        { "skipped in part, Yes", skipping, 3, 6,
            [](RecordingHost& h) { h.yesTo << prevmsg::MSG_PART_SKIPPED; }, {}, { prevmsg::MSG_PART_SKIPPED },
            true, QStringLiteral("Element 7 to Element 7") },
        { "skipped in part, No", skipping, 3, 6, {}, {}, { prevmsg::MSG_PART_SKIPPED }, false, {} },
        { "table begins inside", table, 1, 2, {}, { prevmsg::MSG_TABLE_CUT }, {}, false, {} },
        { "table ends inside", table, 3, 4, {}, { prevmsg::MSG_TABLE_CUT }, {}, false, {} },
        { "whole table", table, 1, 4, {}, {}, {}, true, QStringLiteral("Element 2 to Element 5") },
        { "loop back, No", loop, 2, 4, {}, {}, { prevmsg::MSG_LOOP_BACK }, false, {} },
        { "loop back, Yes", loop, 2, 4, [](RecordingHost& h) { h.yesTo << prevmsg::MSG_LOOP_BACK; }, {},
            { prevmsg::MSG_LOOP_BACK }, true, QStringLiteral("Element 3 to Element 5") },
        { "loop back inside", loop, 1, 4, {}, {}, {}, true, QStringLiteral("Element 2 to Element 5") },
        { "nothing for CAPI",
            [](SpecFile& s) {
                Number(s, QStringLiteral("SUBJECT"), 7);
                // SELF applies only to ACASI, so a selection of row 1 alone has nothing for the
                // default CAPI mode.
                s.Data(QStringLiteral("SELF"), RT_NUMBER,
                    [](CDataItems& d) { buildtest::SetModes(d.m_appl, { buildtest::kModeAcasi }); });
            },
            1, 1, {}, { prevmsg::MSG_NONE_FOR_MODE }, {}, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case builds its own SpecFile and passes it as pSpec; the fixture's spec stays empty
        // here.
        SpecFile s;
        c.make(s);
        runners = RecordingRunners();
        host = RecordingHost();
        if (c.answer)
            c.answer(host);
        EXPECT_EQ(Preview(c.nFirst, c.nLast, {}, &s), c.bRuns);
        EXPECT_EQ(host.errors, c.errors) << host.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(host.questions, c.questions);
        // A runner is asked for only when the preview gets past every check.
        EXPECT_EQ(runners.ai.calls.contains(QStringLiteral("GetRunner")), c.bRuns);
        if (c.bRuns) {
            EXPECT_TRUE(strTitle.endsWith(c.strTitleEnd)) << strTitle.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(strFolder));
    }
}

TEST_F(PreviewDriverTest, MessagesCarryTheirElementAndMode)
{
    // Format fills the message's placeholders with the arguments given, in order.
    EXPECT_TRUE(prevmsg::Format(prevmsg::MSG_TABLE_CUT, QStringLiteral("2"))
                    .startsWith(QStringLiteral("Preview selection should include all elements associated "
                                               "with Table that begins at Element 2.  ")));
    EXPECT_TRUE(prevmsg::Format(prevmsg::MSG_PART_SKIPPED, QStringLiteral("7"))
                    .contains(QStringLiteral("Preview session will start at Element 7.  Do you")));
    EXPECT_TRUE(prevmsg::Format(prevmsg::MSG_NONE_FOR_MODE, QStringLiteral("CAPI"))
                    .contains(QStringLiteral("current Preview mode (CAPI).")));
    EXPECT_TRUE(
        prevmsg::Format(prevmsg::MSG_NONE_FOR_GENDER, { QStringLiteral("Male"), QStringLiteral("SEX") })
            .contains(QStringLiteral(
                "applicable to Male respondents due to assigned test value for variable SEX.")));
}

TEST_F(PreviewDriverTest, ATrackedNameNoLongerInTheSpecificationGives609)
{
    Plain();
    QTemporaryDir logs;
    SetSettings(spec.Doc(), [&](CPreviewSettings& s) {
        s.bLog = true;
        s.strLogFolder = logs.path() + QLatin1Char('/');
        s.strSection = QStringLiteral("S");
        s.tracked = QStringList { QStringLiteral("A"), QStringLiteral("GONE") };
    });
    // GONE is not in the dictionary, so the preview stops before any runner call.
    EXPECT_FALSE(Preview(2, 3));
    EXPECT_EQ(host.errors, std::vector<UINT> { prevmsg::MSG_TRACKED_STALE });
    EXPECT_TRUE(runners.ai.calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(strFolder));
}

TEST_F(PreviewDriverTest, AGenderThatLeavesNothingToAskGives567)
{
    Number(spec, QStringLiteral("SUBJECT"), 7);
    spec.Data(QStringLiteral("SEX"), RT_GENDER, [](CDataItems& d) {
        // SEX determines gender and saves its test value as shown; the first message names Male
        // respondents, and row 2, PREG, is left with nothing to ask.
        static_cast<CRespGenderItems*>(d.GetResponseItems())->SetDeterminesGender(1);
        d.GetResponseItems()->SaveTest(0, 0);
    });
    spec.Data(QStringLiteral("PREG"), RT_NUMBER, [](CDataItems& d) {
        buildtest::SetModes(d.m_appl, { 4, 5 }, false, true);
    });
    EXPECT_FALSE(Preview(2, 2));
    EXPECT_EQ(host.errors, std::vector<UINT> { prevmsg::MSG_NONE_FOR_GENDER });
    EXPECT_TRUE(host.texts.value(0).contains(QStringLiteral("Male respondents")))
        << host.texts.value(0).toStdString();
}

class PreviewBuildTest : public PreviewDriverTest
{
protected:
    // Validates the document for the mode, builds the preview control file for the rows into dir,
    // and reads every row back; pKinds and pGlobal collect the row kinds and the global record
    // when given.
    std::vector<std::unique_ptr<CBlockItems>> Build(UINT nFirst, UINT nLast,
        std::vector<UINT>* pKinds = nullptr, CZicGlobalItems* pGlobal = nullptr, UINT nMode = kCapi)
    {
        CVekValidator validator(spec.Doc());
        validator.Validate(spec.Doc().GetLCID(), nMode, true);
        CPreviewDriver driver(spec.Doc(), host, runners);
        const QString strPath
            = dir.filePath(nMode == kCapi ? QStringLiteral("P.MUR") : QStringLiteral("P.ELM"));
        EXPECT_TRUE(driver.PreviewBuildControl(nMode, nFirst, nLast, strPath));
        std::vector<std::unique_ptr<CBlockItems>> items;
        CZicDoc zic;
        EXPECT_TRUE(zic.OnOpenDocument(strPath, true));
        if (pGlobal) {
            EXPECT_TRUE(zic.ReadGlobalItems(pGlobal, false));
        }
        for (UINT i = 0; i < zic.GetRowCount(); ++i) {
            if (pKinds)
                pKinds->push_back(zic.GetDataType(i));
            items.push_back(zic.ReadItem(i, false));
        }
        spec.Doc().FreeTrans();
        return items;
    }
    QTemporaryDir dir;
};

TEST_F(PreviewBuildTest, OnlyRowsUpToTheLastAreBuiltAndBranchesBeyondLandAfterTheLastItem)
{
    Number(spec, QStringLiteral("SUBJECT"), 7);
    YesNo(spec, QStringLiteral("A"));
    // Rows are counted from 0, so the skip in row 2 goes past F to row 7.
    SkipWhenOne(spec, "A", 4); // row 2: to row 7
    Number(spec, QStringLiteral("B"));
    Number(spec, QStringLiteral("C"), 5);
    Number(spec, QStringLiteral("D"));
    Number(spec, QStringLiteral("E"));
    Number(spec, QStringLiteral("F"));
    spec.Doc().GetOptions();
    std::vector<UINT> kinds;
    CZicGlobalItems global;
    // With the last row at 4, rows 5 to 7 are left out of the build.
    const auto items = Build(3, 4, &kinds, &global);
    // SUBJECT, A, the skip, B, C: nothing of D, E or F.
    ASSERT_EQ(items.size(), 5u);
    auto* pSkip = dynamic_cast<CZicSkipItems*>(items[2].get());
    ASSERT_NE(pSkip, nullptr);
    // The target is a distance: item 2 to item 5, one past C, is 3.
    EXPECT_EQ(pSkip->m_nTarget, 3); // from item 2 to item 5, the one after C
    auto* pC = dynamic_cast<CZicDataItems*>(items[4].get());
    ASSERT_NE(pC, nullptr);
    // C is the last item built, and its next is 1.
    EXPECT_EQ(pC->m_nNext, 1u);
    // The preview's global record.
    EXPECT_EQ(global.m_Interview.bSaveNoPrompt, 1);
    EXPECT_EQ(global.m_Interview.bNoComments, 1);
    EXPECT_EQ(global.m_Interview.bSummaryReports, 0);
    EXPECT_EQ(global.m_bUniqueDataFile, 0);
}

TEST_F(PreviewBuildTest, TheAppendedNameIsShownInBracesAndNotSpokenOnlyOnSelectedRows)
{
    Number(spec, QStringLiteral("SUBJECT"), 7);
    Number(spec, QStringLiteral("B"));
    Number(spec, QStringLiteral("C"));
    // Only the selected rows get the name: Build(2, 2) appends it to C and not to B.
    SetSettings(spec.Doc(), [](CPreviewSettings& s) { s.bAppendName = true; });
    // A personal interview speaks nothing: its screen gets the name alone, no speech markup.
    const struct
    {
        UINT nMode;
        const char* appended;
    } rows[] = {
        { kCapi, " \\'7B{\\b C}\\'7D" },
        { kAcasi, " <prosody volume=\"silent\"><volume level =\"0\">\\'7B{\\b C}\\'7D</volume></prosody>" },
    };
    for (const auto& row : rows) {
        const auto items = Build(2, 2, nullptr, nullptr, row.nMode);
        ASSERT_EQ(items.size(), 3u) << row.nMode;
        auto* pB = dynamic_cast<CZicDataItems*>(items[1].get());
        auto* pC = dynamic_cast<CZicDataItems*>(items[2].get());
        ASSERT_TRUE(pB && pC);
        EXPECT_FALSE(pB->m_strQuestion.contains(QStringLiteral("'7B"))) << row.nMode;
        EXPECT_TRUE(pC->m_strQuestion.contains(QString::fromLatin1(row.appended)))
            << pC->m_strQuestion.toStdString();
        EXPECT_EQ(pC->m_strQuestion.contains(QStringLiteral("prosody")), row.nMode == kAcasi);
    }
}

TEST_F(PreviewBuildTest, FlaggingAFormatItemKeepsItsLengthAndItsOtherFields)
{
    Number(spec, QStringLiteral("SUBJECT"), 7);
    spec.Add(ITEM_FORMAT, [](CElementItems& items) {
        auto& format = static_cast<CFormatItems&>(items);
        format.m_iModifySize = 1;
        format.m_iQuestionSize = 450;
    });
    Number(spec, QStringLiteral("B"));
    std::vector<UINT> kinds;
    // Rows 0 to 2 are SUBJECT, the format item and B, so the format is record 1.
    Build(0, 2, &kinds);
    ASSERT_EQ(kinds.size(), 3u);
    ASSERT_EQ(kinds[1], static_cast<UINT>(ZIC_KIND_FORMAT));
    const QString strPath = dir.filePath(QStringLiteral("P.MUR"));
    const qint64 nSize = QFileInfo(strPath).size();
    CBlock before(GROW_RECORD);
    {
        CZicDoc zic;
        ASSERT_TRUE(zic.OnOpenDocument(strPath, true));
        ASSERT_TRUE(zic.GetRecord(1, &before));
    }
    // The flag is set in place: the file size and the record length do not change, and m_nFormats
    // and m_nLayouts keep what was built.
    ASSERT_TRUE(CPreviewDriver::FlagFormats(strPath, { 1 }));
    EXPECT_EQ(QFileInfo(strPath).size(), nSize);
    {
        CZicDoc zic;
        ASSERT_TRUE(zic.OnOpenDocument(strPath, true));
        CBlock after(GROW_RECORD);
        ASSERT_TRUE(zic.GetRecord(1, &after));
        EXPECT_EQ(after.GetDataLength(), before.GetDataLength());
        auto pItem = zic.ReadItem(1, false);
        auto* pFormat = dynamic_cast<CZicFormatItems*>(pItem.get());
        ASSERT_NE(pFormat, nullptr);
        EXPECT_EQ(pFormat->m_dwFlags & 0x800u, 0x800u);
        EXPECT_EQ(pFormat->m_nFormats[1], 1);
        EXPECT_EQ(pFormat->m_nLayouts[0], 450u);
        // The data item after it is as it was.
        EXPECT_NE(dynamic_cast<CZicDataItems*>(zic.ReadItem(2, false).get()), nullptr);
    }
    // A data item is not a format: refused, nothing written.
    EXPECT_FALSE(CPreviewDriver::FlagFormats(strPath, { 2 }));
    EXPECT_EQ(QFileInfo(strPath).size(), nSize);
}

TEST_F(PreviewDriverTest, AFormatSkippedBeforeTheStartIsPassedOver)
{
    Number(spec, QStringLiteral("SUBJECT"), 7);
    YesNo(spec, QStringLiteral("A"));
    // The format item sits in row 3, inside the skip, before the start at row 5.
    SkipWhenOne(spec, "A", 2); // row 2: over rows 3 and 4
    spec.Add(ITEM_FORMAT, [](CElementItems& items) { static_cast<CFormatItems&>(items).m_iModifySize = 1; });
    Number(spec, QStringLiteral("B"));
    Number(spec, QStringLiteral("C"));
    DWORD dwFlags = 0;
    runners.ai.onRun = nullptr;
    // While Run runs, the control file's format item in row 3 must already carry the flag.
    const bool bRan = Preview(5, 5, [&](CPreviewDriver& driver) {
        CZicDoc zic;
        ASSERT_TRUE(zic.OnOpenDocument(driver.BasePath() + QStringLiteral(".MUR"), true));
        auto pItem = zic.ReadItem(3, false);
        if (auto* p = dynamic_cast<CZicFormatItems*>(pItem.get()))
            dwFlags = p->m_dwFlags;
    });
    EXPECT_TRUE(bRan) << host.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dwFlags & 0x800u, 0x800u);
}

TEST_F(PreviewDriverTest, ThePreviewIsOfferedForDataOrInformationInTheListOnly)
{
    Plain();
    // Plain fills rows 0 to 7, so the added skip is row 8.
    spec.Add(ITEM_SKIP);
    CVekDoc& doc = spec.Doc();
    ASSERT_TRUE(doc.ChangeSelectionToRow(2, false, false));
    // For a data row, only the call with true then false offers the preview.
    EXPECT_TRUE(CPreviewDriver::CanPreview(doc, true, false));
    EXPECT_FALSE(CPreviewDriver::CanPreview(doc, false, false));
    EXPECT_FALSE(CPreviewDriver::CanPreview(doc, true, true));
    ASSERT_TRUE(doc.ChangeSelectionToRow(8, false, false));
    // Row 8 is the skip item, which is neither data nor information, so no preview is offered.
    EXPECT_FALSE(CPreviewDriver::CanPreview(doc, true, false));
}

} // namespace

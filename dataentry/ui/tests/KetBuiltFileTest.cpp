// The entry program on a control file the designer built: an operator keys two interviews with dates and
// one-character fields by typing only the values and Tab, and every value is read back from the data file.
#include "dataentry/ui/KETApp.h"
#include "dataentry/ui/KetDialogs.h"
#include "dataentry/ui/KetView.h"

#include "common/Block.h"
#include "common/CnvtToSecret.h"
#include "common/DateItem.h"
#include "common/VekIntData.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "dataentry/PelDoc.h"
#include "designer/build/BuildDE.h"
#include "designer/build/BuildHost.h"
#include "designer/build/BuildMessages.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/ItemKind.h"
#include "designer/model/OptsItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/QueuedInput.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

constexpr DWORD kEnglishUs = 0x0409;
constexpr size_t kApplPaper = 2;

// Keeps what the validation found, for the message of a failed build.
class Display : public CValidateDisplay
{
public:
    void StartProgress(const QString&, const QString&, UINT) override { }
    bool StepProgress() override { return true; }
    void EndProgress() override { }
    void ErrorBox(const QString& strText) override { found << strText; }
    void InformationBox(const QString& strText) override { found << strText; }
    void SelectRow(UINT) override { }
    void ShowErrors(CErrorList* pList, bool, const QString&) override
    {
        for (int i = 0; pList && i < pList->GetCount(); ++i)
            found << pList->Message(i);
    }
    QStringList found;
};

// Answers the build: the file name given, the entry options as the test sets them.
class Host : public CBuildHost
{
public:
    CValidateDisplay* ValidateDisplay() override { return &display; }
    Display display;
    bool SaveNeeded(CVekDoc& doc) override { return doc.OnSaveDocument(doc.GetPathName()); }
    QString AskBuildFile(UINT, CBuildItems* pOpts, DWORD, const QString&, const QString&, const QString&,
        const QString&) override
    {
        if (auto* pDE = dynamic_cast<CBuildDEItems*>(pOpts))
            pDE->m_bAutoTab = bAutoTab ? 1 : 0;
        return strPath;
    }
    void ErrorBox(UINT, const QString& strText) override { errors << strText; }
    // Warnings do not stop the build; "Try it out" starts nothing.
    bool AskYesNo(UINT nMsgId, const QString& strText) override
    {
        asked << strText;
        return nMsgId != nTryItOut;
    }
    void OpenFile(const QString&) override { }
    void StartProgram(const QString&, const QString&) override { }
    bool CheckLink(const QUrl&) override { return false; }
    bool StepProgress() override { return true; }

    QString strPath;
    bool bAutoTab = true;
    QStringList errors;
    QStringList asked;
    UINT nTryItOut = buildmsg::MSG_TRY_IT_OUT;
};

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class KetBuiltFileTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        m_savedLcid = platform::locale::SetUserDefaultLcid(kEnglishUs);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_profile.isValid());
        platform::Profile::SetRoot(m_profile.path());
        platform::Profile::SetMachineFile(m_profile.filePath(QStringLiteral("machine.ini")));
        const QString strSpec = m_dir.filePath(QStringLiteral("Health.VEK"));
        QFile f(strSpec);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.close();
        ASSERT_TRUE(m_doc.OnOpenDocument(strSpec, false));
        m_doc.AddLanguage(kEnglishUs, m_doc.GetDefaultFont());
        m_doc.GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
    }
    void TearDown() override
    {
        platform::locale::SetUserDefaultLcid(m_savedLcid);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }

    void Data(const char* name, int iType, const std::function<void(CDataItems&)>& edit = {})
    {
        const UINT nRow = m_doc.GetElementCount();
        ASSERT_TRUE(m_doc.ChangeSelectionToRow(nRow, false, false));
        ASSERT_TRUE(m_doc.InsertAtActive(ITEM_DATA));
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        ASSERT_NE(pItems, nullptr);
        auto& data = static_cast<CDataItems&>(*pItems);
        data.m_strVarName = QString::fromUtf8(name);
        data.m_strLabel = QString::fromUtf8(name);
        data.m_iRespType = iType;
        for (QString& strText : data.m_arrTexts)
            strText = QStringLiteral("Question ") + QString::fromUtf8(name);
        data.m_appl.m_arrModes = { 1, 1, 0, 0, 0, 0, 0, 0 };
        data.m_appl.m_arrModes[kApplPaper] = 1;
        data.GetResponseItems();
        if (edit)
            edit(data);
        m_doc.SetActiveRow(nRow);
        ASSERT_TRUE(m_doc.WriteElement(pItems.get()));
    }

    // Numbers of two and four digits, a gender and a yes/no code, a
    // one-character text, a date in three parts and a longer text.
    QString Build(bool bAutoTab)
    {
        Data("SUBJECT", RT_NUMBER);
        Data("SEX", RT_GENDER);
        Data("SMOKE", RT_YESNO, [](CDataItems& d) {
            auto* r = static_cast<CRespYesNoItems*>(d.GetResponseItems());
            r->m_nYes = 1;
            r->m_nNo = 2;
            for (auto& texts : r->m_arrTexts)
                texts = { QStringLiteral("Yes"), QStringLiteral("No") };
        });
        Data("INITIAL", RT_TEXT, [](CDataItems& d) {
            auto* r = static_cast<CRespTextItems*>(d.GetResponseItems());
            r->m_nWidth = 1;
            r->m_nMaxLength = 1;
        });
        Data("AGE", RT_NUMBER, [](CDataItems& d) {
            auto* r = static_cast<CRespNumberItems*>(d.GetResponseItems());
            r->m_nDigits = 2;
            r->m_lMin = 0;
            r->m_lMax = 99;
        });
        Data("DOB", RT_DATE, [](CDataItems& d) {
            auto* r = static_cast<CRespDateItems*>(d.GetResponseItems());
            r->m_iComponents = 0;
            r->m_iYearFormat = 0;
            CDateItem earliest;
            earliest.SetDate(1900, 1, 1);
            r->m_lEarliest = earliest.GetDate();
            r->m_lLatest = RESP_LIMIT_TODAY;
        });
        // The digit count stays as a new record has it: the build takes the width from the range.
        Data("INCOME", RT_NUMBER, [](CDataItems& d) {
            auto* r = static_cast<CRespNumberItems*>(d.GetResponseItems());
            r->m_lMin = 0;
            r->m_lMax = 9999;
        });
        Data("NAME", RT_TEXT, [](CDataItems& d) {
            auto* r = static_cast<CRespTextItems*>(d.GetResponseItems());
            r->m_nMaxLength = 10;
            r->m_iUpper = 1;
        });
        return BuildFile(bAutoTab);
    }

    // Builds the questions made so far into HEALTH.KET.
    QString BuildFile(bool bAutoTab)
    {
        Host host;
        host.strPath = m_dir.filePath(QStringLiteral("HEALTH.KET"));
        host.bAutoTab = bAutoTab;
        CBuildDE build(m_doc, host);
        EXPECT_TRUE(build.OnBuildDE()) << host.errors.join(QLatin1Char('\n')).toStdString() << " | "
                                       << host.asked.join(QLatin1Char('\n')).toStdString() << " | "
                                       << host.display.found.join(QLatin1Char('\n')).toStdString();
        return host.strPath;
    }

    // Types a value into the current field, then Tab when bTab.
    static void Key(CKETApp& app, const QString& strValue, bool bTab)
    {
        CKetView* pView = app.GetFrame()->GetView();
        ASSERT_NE(pView, nullptr);
        const int nField = pView->Model().GetCurrent();
        CKetEdit* pEdit = pView->EditOf(nField);
        ASSERT_NE(pEdit, nullptr) << strValue.toStdString();
        pEdit->selectAll();
        QTest::keyClicks(pEdit, strValue);
        Settle();
        if (bTab)
            QTest::keyClick(pEdit, Qt::Key_Tab);
        Settle();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_profile;
    CVekDoc m_doc;
    DWORD m_savedLcid = 0;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

TEST_P(KetBuiltFileTest, TwoInterviewsKeyedWithValuesAndTabLandInTheirOwnVariables)
{
    const bool bAutoTab = GetParam();
    const QString strKet = Build(bAutoTab);
    ASSERT_TRUE(QFile::exists(strKet));
    const std::vector<std::vector<QString>> interviews = {
        { "17", "2", "1", "j", "7", "05", "20", "1985", "1500", "smith" },
        { "18", "1", "2", "k", "42", "12", "01", "1990", "9", "jones" },
    };
    {
        CKETApp app;
        ASSERT_TRUE(app.InitInstance({ strKet }, false));
        Settle();
        ASSERT_NE(app.GetFrame()->GetView(), nullptr);
        // The Code menu names the keys the built file gives.
        EXPECT_EQ(app.GetFrame()->Action(ID_CODE_DONT_KNOW)->text(), QStringLiteral("&Don't Know\tF7"));
        CKetView* pView = app.GetFrame()->GetView();
        // The operator keys by the rule: with automatic tab a value as wide as its
        // field goes on by itself, a shorter one takes Tab; without it every one does.
        const int widths[] = { 2, 1, 1, 1, 2, 2, 2, 4, 4, 10 };
        for (const auto& values : interviews) {
            for (std::size_t k = 0; k < values.size(); ++k)
                ASSERT_NO_FATAL_FAILURE(Key(app, values[k], !bAutoTab || values[k].size() < widths[k]));
            pView = app.GetFrame()->GetView();
            // Each part of the date shows its whole width.
            const auto& fields = pView->Model().GetFields();
            for (int n = 0; n < static_cast<int>(fields.size()); ++n) {
                if (const CKetEdit* pEdit = pView->EditOf(n)) {
                    const CVekVar* pVar = pView->Model().VarOf(n);
                    const int nWidth = pVar ? static_cast<int>(pVar->m_nParseSetting) : 0;
                    EXPECT_GE(
                        pEdit->width(), QFontMetrics(pEdit->font()).horizontalAdvance(QString(nWidth, u'9')))
                        << n;
                }
            }
        }
        // The last field ends each interview and the next one starts without a question.
        EXPECT_EQ(app.GetFrame()->Pane(0)->text(), QStringLiteral("Interview 3 of 3"));
        EXPECT_EQ(pView->GetBeepCount(), 0);
        EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();
    }

    CPelDoc pel;
    ASSERT_TRUE(pel.OpenDataFile(m_dir.filePath(QStringLiteral("HEALTH.PEL")), PELMODE_BROWSE, nullptr));
    ASSERT_EQ(pel.GetIntCount(), 2u);
    const char* names[]
        = { "SUBJECT", "SEX", "SMOKE", "INITIAL", "AGE", "DOBM", "DOBD", "DOBY", "INCOME", "NAME" };
    for (UINT i = 0; i < 2; ++i) {
        ASSERT_TRUE(pel.GoToInterview(i == 0 ? ID_INTERVIEW_FIRST : ID_INTERVIEW_NEXT));
        CVekVersDict* pDict = pel.GetDictInUse();
        std::map<QString, QString> stored;
        for (UINT n = 0; n < pDict->GetVarCount(); ++n)
            if (CVekVar* pVar = pDict->GetVarInfo(n))
                stored[pVar->m_strName] = pVar->GetDeString();
        for (std::size_t k = 0; k < std::size(names); ++k) {
            QString expected = interviews[i][k];
            if (k == 9)
                expected = expected.toUpper();
            EXPECT_EQ(stored[QString::fromLatin1(names[k])], expected) << names[k] << " of interview " << i;
        }
    }
}

// A part of a date, a time or a span that may be missing is left empty with Tab and keyed as its missing
// code; a part that must be keyed stays while empty, with a beep and the range it takes.
TEST_P(KetBuiltFileTest, AnEmptyPartThatMayBeMissingIsKeyedAsItsCodeAndARequiredOneSaysWhy)
{
    const bool bAutoTab = GetParam();
    Data("SUBJECT", RT_NUMBER);
    Data("WHEN", RT_TIME, [](CDataItems& d) {
        auto* r = static_cast<CRespTimeItems*>(d.GetResponseItems());
        r->m_iComponents = 0;
        r->m_iHourFormat = 0;
        r->m_iMissingMinutes = 1;
        r->m_nMinutesCode = 30;
        r->m_iMissingSeconds = 1;
        r->m_nSecondsCode = 40;
    });
    Data("BORN", RT_DATE, [](CDataItems& d) {
        auto* r = static_cast<CRespDateItems*>(d.GetResponseItems());
        r->m_iComponents = 0;
        r->m_iYearFormat = 0;
        r->m_iMissingDay = 1;
        r->m_nDayCode = 15;
    });
    Data("LONG", RT_SPAN, [](CDataItems& d) {
        auto* r = static_cast<CRespSpanItems*>(d.GetResponseItems());
        r->m_arrComponents = { 0, 1, 1, 0, 0, 0 }; // months, days
        r->m_iWeeks = 0;
        r->m_arrMissing = { 0, 1, 0, 0, 0 };
        r->m_arrMissingCodes = { 0, 30, 0, 0, 0 };
        r->m_iUnit = SPAN_DAYS;
        r->m_lMin = 0;
        r->m_lMax = 9999;
    });
    const QString strKet = BuildFile(bAutoTab);
    ASSERT_TRUE(QFile::exists(strKet));
    {
        CKETApp app;
        ASSERT_TRUE(app.InitInstance({ strKet }, false));
        Settle();
        CKetView* pView = app.GetFrame()->GetView();
        ASSERT_NE(pView, nullptr);
        // Subject; hour, minutes and seconds; month, day and year (the language's order).
        for (const char* psz : { "7", "10", "", "", "05", "", "1985" })
            ASSERT_NO_FATAL_FAILURE(Key(app, QString::fromLatin1(psz), !bAutoTab || strlen(psz) < 2));
        // The months must be keyed: Tab on the empty field keeps it and says why.
        const int nMonths = pView->Model().GetCurrent();
        ASSERT_NO_FATAL_FAILURE(Key(app, QString(), true));
        EXPECT_EQ(pView->Model().GetCurrent(), nMonths);
        EXPECT_EQ(pView->GetBeepCount(), 1);
        EXPECT_EQ(m_prompt.Texts(),
            QStringList { QStringLiteral("You must enter a value within the range 0 - 999 for this item.") });
        for (const char* psz : { "5", "" })
            ASSERT_NO_FATAL_FAILURE(Key(app, QString::fromLatin1(psz), true));
        EXPECT_EQ(app.GetFrame()->Pane(0)->text(), QStringLiteral("Interview 2 of 2"));
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();
    }
    CPelDoc pel;
    ASSERT_TRUE(pel.OpenDataFile(m_dir.filePath(QStringLiteral("HEALTH.PEL")), PELMODE_BROWSE, nullptr));
    ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_FIRST));
    CVekVersDict* pDict = pel.GetDictInUse();
    std::map<QString, QString> stored;
    for (UINT n = 0; n < pDict->GetVarCount(); ++n)
        if (CVekVar* pVar = pDict->GetVarInfo(n))
            stored[pVar->m_strName] = pVar->GetDeString();
    const std::map<QString, QString> expected = { { QStringLiteral("WHENH"), QStringLiteral("10") },
        { QStringLiteral("WHENM"), QStringLiteral("30") }, { QStringLiteral("WHENS"), QStringLiteral("40") },
        { QStringLiteral("BORNM"), QStringLiteral("05") }, { QStringLiteral("BORND"), QStringLiteral("15") },
        { QStringLiteral("BORNY"), QStringLiteral("1985") }, { QStringLiteral("LONGM"), QStringLiteral("5") },
        { QStringLiteral("LONGD"), QStringLiteral("30") } };
    for (const auto& [strName, strValue] : expected)
        EXPECT_EQ(stored[strName], strValue) << strName.toStdString();
    // The whole time and span hold what the parts make: 10:30:40, and 5 months 30 days in days.
    CVekVar* pWhen = nullptr;
    CVekVar* pLong = nullptr;
    for (UINT n = 0; n < pDict->GetVarCount(); ++n) {
        if (CVekVar* pVar = pDict->GetVarInfo(n); pVar && pVar->m_strName == QLatin1String("WHEN"))
            pWhen = pVar;
        else if (pVar && pVar->m_strName == QLatin1String("LONG"))
            pLong = pVar;
    }
    ASSERT_NE(pWhen, nullptr);
    ASSERT_NE(pLong, nullptr);
    EXPECT_EQ(pWhen->GetValue(), 10 * 3600 + 30 * 60 + 40);
    EXPECT_EQ(pLong->GetValue(), 182); // 5 x 4.3482 x 7 + 30 = 182.19
}

// An answer typed but not yet left when the operator closes the file counts like one left with Tab: the
// interview is written partly entered after a first answer, and fully entered after the last.
TEST_P(KetBuiltFileTest, AnAnswerStillInItsFieldAtCloseCountsTheInterviewAsKeyed)
{
    const bool bAutoTab = GetParam();
    const QString strKet = Build(bAutoTab);
    ASSERT_TRUE(QFile::exists(strKet));
    // Neither answer left in its field fills it, so automatic tab does not move on from it.
    const std::vector<QString> values = { "7", "2", "1", "j", "7", "05", "20", "1985", "1500", "smith" };
    const int widths[] = { 2, 1, 1, 1, 2, 2, 2, 4, 4, 10 };
    const struct
    {
        std::size_t nKeyed; // answers keyed; the last of them is left in its field
        UINT nStatus;
    } cases[] = { { 1, INTSTATUS_CODE2 }, { 10, INTSTATUS_CODE3 } };
    for (const auto& c : cases) {
        QFile::remove(m_dir.filePath(QStringLiteral("HEALTH.PEL")));
        {
            CKETApp app;
            ASSERT_TRUE(app.InitInstance({ strKet }, false));
            Settle();
            ASSERT_NE(app.GetFrame()->GetView(), nullptr);
            for (std::size_t k = 0; k < c.nKeyed; ++k)
                ASSERT_NO_FATAL_FAILURE(Key(app, values[k],
                    k + 1 < c.nKeyed && (!bAutoTab || values[k].size() < widths[k])));
            ASSERT_TRUE(app.CloseFiles());
            app.ExitInstance();
        }
        CPelDoc pel;
        ASSERT_TRUE(pel.OpenDataFile(m_dir.filePath(QStringLiteral("HEALTH.PEL")), PELMODE_BROWSE, nullptr));
        ASSERT_EQ(pel.GetIntCount(), 1u) << c.nKeyed;
        ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_FIRST));
        EXPECT_EQ(pel.GetStatus(), c.nStatus) << c.nKeyed;
        CVekVersDict* pDict = pel.GetDictInUse();
        QString strLast;
        for (UINT n = 0; n < pDict->GetVarCount(); ++n)
            if (CVekVar* pVar = pDict->GetVarInfo(n);
                pVar && pVar->m_strName == QLatin1String(c.nKeyed == 1 ? "SUBJECT" : "NAME"))
                strLast = pVar->GetDeString();
        EXPECT_EQ(strLast, values[c.nKeyed - 1].toUpper()) << c.nKeyed;
    }
}

// A span in years and months, a ranking of three items and a check list that allows Don't Know, keyed as an
// operator types them: with automatic tab the months ("11") and each rank go on by themselves, so the next
// key lands in the next field; Don't Know comes from the function key on the list's second item, after the
// first was keyed, from the Code menu on its first, and typed as ".d" on its second, and answers the whole
// list each way.
TEST_P(KetBuiltFileTest, SpanMonthsRanksAndDontKnowOnACheckListAreKeyedAsTyped)
{
    const bool bAutoTab = GetParam();
    Data("SUBJECT", RT_NUMBER);
    Data("STAY", RT_SPAN, [](CDataItems& d) {
        auto* r = static_cast<CRespSpanItems*>(d.GetResponseItems());
        r->m_arrComponents = { 1, 1, 0, 0, 0, 0 }; // years, months
        r->m_iWeeks = 0;
        r->m_iUnit = SPAN_MONTHS;
        r->m_lMin = 0;
        r->m_lMax = 9999;
    });
    Data("ORDER", RT_RANK, [](CDataItems& d) {
        auto* r = static_cast<CRespRankItems*>(d.GetResponseItems());
        r->m_arrItems.resize(3);
        for (std::size_t i = 0; i < 3; ++i) {
            r->m_arrItems[i].m_iCode = 'A' + static_cast<int>(i);
            r->m_arrItems[i].SetLanguageCount(1);
            r->m_arrItems[i].m_arrLang[0].strDescription = QStringLiteral("Sport %1").arg(i + 1);
        }
        r->ListReplaced();
    });
    Data("DRINK", RT_CHECK, [](CDataItems& d) {
        auto* r = static_cast<CRespCheckItems*>(d.GetResponseItems());
        r->m_nChecked = 1;
        r->m_nNotChecked = 0;
        r->m_arrItems.resize(3);
        for (std::size_t i = 0; i < 3; ++i) {
            r->m_arrItems[i].m_iCode = 'A' + static_cast<int>(i);
            r->m_arrItems[i].SetLanguageCount(1);
            r->m_arrItems[i].m_arrLang[0].strDescription = QStringLiteral("Drink %1").arg(i + 1);
        }
        r->m_arrSpecial[0].iAllowed = 1; // Don't Know
        r->m_arrSpecial[0].lCode = 8;
        r->ListReplaced();
    });
    Data("AGE", RT_NUMBER, [](CDataItems& d) {
        auto* r = static_cast<CRespNumberItems*>(d.GetResponseItems());
        r->m_lMin = 0;
        r->m_lMax = 99;
    });
    const QString strKet = BuildFile(bAutoTab);
    ASSERT_TRUE(QFile::exists(strKet));
    // Subject, years, months, three ranks; the first drink's value where one is keyed; the age.
    enum class DontKnowBy { FunctionKey, CodeMenu, Typed };
    const struct
    {
        std::vector<const char*> before;
        const char* pszFirstDrink; // keyed before Don't Know, or null for none
        DontKnowBy how;
        const char* pszAge;
    } interviews[] = {
        { { "7", "2", "11", "2", "3", "1" }, "1", DontKnowBy::FunctionKey, "40" },
        { { "8", "0", "5", "1", "2", "3" }, nullptr, DontKnowBy::CodeMenu, "33" },
        { { "9", "10", "12", "3", "1", "2" }, "0", DontKnowBy::Typed, "27" },
    };
    const int widths[] = { 2, 3, 2, 1, 1, 1 };
    {
        CKETApp app;
        ASSERT_TRUE(app.InitInstance({ strKet }, false));
        Settle();
        CKetView* pView = app.GetFrame()->GetView();
        ASSERT_NE(pView, nullptr);
        QAction* pDontKnow = app.GetFrame()->Action(ID_CODE_DONT_KNOW);
        for (const auto& interview : interviews) {
            for (std::size_t k = 0; k < interview.before.size(); ++k) {
                const QString strValue = QString::fromLatin1(interview.before[k]);
                ASSERT_NO_FATAL_FAILURE(Key(app, strValue, !bAutoTab || strValue.size() < widths[k]));
            }
            pView = app.GetFrame()->GetView();
            const int nFirstDrink = pView->Model().GetCurrent();
            ASSERT_EQ(pView->Model().VarOf(nFirstDrink)->m_strName.toStdString(), "DRINKA");
            if (interview.pszFirstDrink)
                ASSERT_NO_FATAL_FAILURE(Key(app, QString::fromLatin1(interview.pszFirstDrink), !bAutoTab));
            const int nAt = pView->Model().GetCurrent();
            EXPECT_EQ(nAt, interview.pszFirstDrink ? nFirstDrink + 1 : nFirstDrink);
            app.GetFrame()->UpdateCommands();
            EXPECT_TRUE(pDontKnow->isEnabled()) << nAt;
            if (interview.how == DontKnowBy::CodeMenu) {
                pDontKnow->trigger();
            } else if (interview.how == DontKnowBy::FunctionKey) {
                CKetEdit* pEdit = pView->EditOf(nAt);
                ASSERT_NE(pEdit, nullptr);
                QTest::keyClick(pEdit, Qt::Key_F7);
            } else {
                ASSERT_NO_FATAL_FAILURE(Key(app, QStringLiteral(".d"), !bAutoTab));
            }
            Settle();
            // Every item shows the list's answer and the form waits at the age.
            for (int n = nFirstDrink; n < nFirstDrink + 3; ++n)
                EXPECT_EQ(pView->Model().GetFields()[static_cast<std::size_t>(n)].strText.toStdString(), ".D")
                    << n;
            ASSERT_EQ(pView->Model().VarOf(pView->Model().GetCurrent())->m_strName.toStdString(), "AGE");
            ASSERT_NO_FATAL_FAILURE(Key(app, QString::fromLatin1(interview.pszAge), !bAutoTab));
        }
        EXPECT_EQ(app.GetFrame()->Pane(0)->text(), QStringLiteral("Interview 4 of 4"));
        EXPECT_EQ(pView->GetBeepCount(), 0);
        EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();
    }

    CPelDoc pel;
    ASSERT_TRUE(pel.OpenDataFile(m_dir.filePath(QStringLiteral("HEALTH.PEL")), PELMODE_BROWSE, nullptr));
    ASSERT_EQ(pel.GetIntCount(), 3u);
    const std::map<QString, QString> expected[] = {
        { { "STAYY", "2" }, { "STAYM", "11" }, { "ORDERA", "2" }, { "ORDERB", "3" }, { "ORDERC", "1" },
            { "AGE", "40" } },
        { { "STAYY", "0" }, { "STAYM", "5" }, { "ORDERA", "1" }, { "ORDERB", "2" }, { "ORDERC", "3" },
            { "AGE", "33" } },
        { { "STAYY", "10" }, { "STAYM", "12" }, { "ORDERA", "3" }, { "ORDERB", "1" }, { "ORDERC", "2" },
            { "AGE", "27" } },
    };
    for (UINT i = 0; i < 3; ++i) {
        ASSERT_TRUE(pel.GoToInterview(i == 0 ? ID_INTERVIEW_FIRST : ID_INTERVIEW_NEXT));
        CVekVersDict* pDict = pel.GetDictInUse();
        std::map<QString, CVekVar*> vars;
        for (UINT n = 0; n < pDict->GetVarCount(); ++n)
            if (CVekVar* pVar = pDict->GetVarInfo(n))
                vars[pVar->m_strName] = pVar;
        for (const auto& [strName, strValue] : expected[i]) {
            ASSERT_NE(vars[strName], nullptr) << strName.toStdString();
            EXPECT_EQ(vars[strName]->GetDeString().toStdString(), strValue.toStdString())
                << strName.toStdString() << " of interview " << i;
        }
        // The list and every item hold Don't Know, the first item too where it had been keyed.
        for (const char* name : { "DRINK", "DRINKA", "DRINKB", "DRINKC" }) {
            const CVekVar* pVar = vars[QString::fromLatin1(name)];
            ASSERT_NE(pVar, nullptr) << name;
            EXPECT_TRUE(pVar->IsSpecial()) << name << " of interview " << i;
            EXPECT_EQ(pVar->GetDeString().toStdString(), ".D") << name << " of interview " << i;
        }
    }
}

// In verify mode a version with an update password asks for it at the operator's first key into an
// interview already keyed. The window system holds two more keys for the box as it shows ("7" and "x", keys
// meant for the field); the box drops them and takes only what is typed once it shows, and its prompt's "&E"
// is the edit's mnemonic. The operator then keys the field again and goes on.
TEST_P(KetBuiltFileTest, TheUpdatePasswordBoxTakesOnlyWhatIsTypedOnceItShows)
{
    const bool bAutoTab = GetParam();
    Data("SUBJECT", RT_NUMBER);
    Data("AGE", RT_NUMBER, [](CDataItems& d) {
        auto* r = static_cast<CRespNumberItems*>(d.GetResponseItems());
        r->m_lMin = 0;
        r->m_lMax = 99;
    });
    CCnvtToSecret secret;
    BYTE word[CIntPassword::kMaxWord] = {};
    DWORD dwSize = 0;
    ASSERT_TRUE(secret.DefineHash(QStringLiteral("update"), word, &dwSize, sizeof word));
    m_doc.GetOptions().m_updatePassword
        = QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(dwSize));
    ASSERT_TRUE(m_doc.WriteOptions(false));
    const QString strKet = BuildFile(bAutoTab);
    ASSERT_TRUE(QFile::exists(strKet));
    CKETApp app;
    ASSERT_TRUE(app.InitInstance({ strKet }, false));
    Settle();
    ASSERT_NO_FATAL_FAILURE(Key(app, QStringLiteral("17"), true));
    ASSERT_NO_FATAL_FAILURE(Key(app, QStringLiteral("40"), true));
    ASSERT_TRUE(app.CloseFiles());
    ASSERT_TRUE(app.OpenFiles({ strKet, KETMODE_VERIFY, QString() }));
    Settle();
    CKetView* pView = app.GetFrame()->GetView();
    ASSERT_NE(pView, nullptr);
    CKetEdit* pEdit = pView->EditOf(pView->Model().GetCurrent());
    ASSERT_NE(pEdit, nullptr);

    // The keys the window system holds for the box when it shows.
    struct QueueOnShow : QObject
    {
        bool eventFilter(QObject* pWatched, QEvent* pEvent) override
        {
            if (auto* pDlg = qobject_cast<CPswDlg*>(pWatched); pDlg && pEvent->type() == QEvent::Show) {
                // The box has the keyboard: its edit is where they would go.
                pDlg->Field()->setFocus();
                vektest::QueueKey(pDlg, Qt::Key_7);
                vektest::QueueKey(pDlg, Qt::Key_X);
                ++nShown;
            }
            return false;
        }
        int nShown = 0;
    } queue;
    qApp->installEventFilter(&queue);
    // Once the box takes input the operator types the password and presses Enter; a box that stays up after
    // that has refused the password and is cancelled.
    QString strTyped;
    bool bBuddy = false;
    int nAnswered = 0;
    QTimer operatorAtBox;
    operatorAtBox.setInterval(10);
    QObject::connect(&operatorAtBox, &QTimer::timeout, [&] {
        auto* pDlg = qobject_cast<CPswDlg*>(QApplication::activeModalWidget());
        if (!pDlg || !pDlg->TakesInput())
            return;
        if (nAnswered++ > 0) {
            pDlg->reject();
            return;
        }
        bBuddy = pDlg->PromptLabel()->buddy() == pDlg->Field();
        QTest::keyClicks(pDlg->Field(), QStringLiteral("update"));
        strTyped = pDlg->Field()->text();
        QTest::keyClick(pDlg->Field(), Qt::Key_Return);
    });
    operatorAtBox.start();
    QTest::keyClick(pEdit, Qt::Key_1);
    Settle();
    operatorAtBox.stop();
    qApp->removeEventFilter(&queue);

    EXPECT_EQ(queue.nShown, 1);
    EXPECT_EQ(nAnswered, 1);
    EXPECT_EQ(strTyped.toStdString(), "update");
    EXPECT_TRUE(bBuddy);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(QLatin1Char('\n')).toStdString();
    // The first key stays in the field; the operator keys the rest of the answer and goes on.
    pEdit = pView->EditOf(pView->Model().GetCurrent());
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(pEdit->text().toStdString(), "1");
    QTest::keyClick(pEdit, Qt::Key_7);
    Settle();
    if (!bAutoTab)
        QTest::keyClick(pEdit, Qt::Key_Tab);
    Settle();
    ASSERT_NO_FATAL_FAILURE(Key(app, QStringLiteral("40"), !bAutoTab));
    EXPECT_EQ(pView->GetBeepCount(), 0);
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(app.CloseFiles());
    app.ExitInstance();

    CPelDoc pel;
    ASSERT_TRUE(pel.OpenDataFile(m_dir.filePath(QStringLiteral("HEALTH.PEL")), PELMODE_BROWSE, nullptr));
    ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_FIRST));
    EXPECT_EQ(pel.GetStatus(), INTSTATUS_CODE5); // fully verified
}

INSTANTIATE_TEST_SUITE_P(AutomaticTab, KetBuiltFileTest, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

} // namespace

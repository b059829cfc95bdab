// The "Test" pages offscreen: the type list corrected and rebuilt on load, the specified value shown
// and refused as the user types it, and a test value set through the real specification window.
#include "designer/pages/TestPages.h"
#include "common/Block.h"
#include "designer/model/DataItems.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/tests/PagesWindowFixture.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/Wait.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Pages name their fields by their label text, so lookup is by objectName. A missing child records
// a non-fatal failure naming it and still returns null.
template <class T> T* Find(QWidget* pPage, const char* pszName)
{
    T* p = pPage->findChild<T*>(QString::fromUtf8(pszName));
    EXPECT_NE(p, nullptr) << pszName;
    return p;
}

// A check item with a single language entry, enough for pages that show the description of
// language index 0.
CCheckItem Item(int iCode, const char* pszText)
{
    CCheckItem item;
    item.m_iCode = iCode;
    item.m_arrLang.resize(1);
    item.m_arrLang[0].strDescription = QString::fromUtf8(pszText);
    return item;
}

QStringList Lines(QComboBox* pCombo)
{
    QStringList lines;
    for (int i = 0; i < pCombo->count(); ++i)
        lines.append(pCombo->itemText(i));
    return lines;
}

// m_prompt collects every message the pages show. m_scopedPrompt installs it for the test's life,
// and it must be declared after m_prompt so it is built after and destroyed before it.
class TestPagesTest : public ::testing::Test
{
protected:
    // Loads the page over the record and picks the type line nType.
    std::unique_ptr<CBlockPage> Open(const char* pszClass, CRespItems& resp, UINT nType)
    {
        // The page is made by its class name. SetItems followed by DoItemExchange(false) loads the
        // record into the widgets, and only then is the type line chosen by its item data, so the
        // load cannot overwrite that choice.
        std::unique_ptr<CBlockPage> pPage(MakeTestPage(QString::fromLatin1(pszClass), nullptr));
        EXPECT_NE(pPage, nullptr);
        pPage->SetItems(&resp);
        EXPECT_TRUE(pPage->DoItemExchange(false));
        auto* pType = static_cast<CPageTest*>(pPage.get())->TypeList();
        pType->setCurrentIndex(pType->findData(nType));
        return pPage;
    }
    // QList::value returns an empty string when no message was shown, since the index is then -1.
    QString LastMessage() const { return m_prompt.Texts().value(m_prompt.Texts().size() - 1); }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
};

// Every listed class must come out of MakeElementPage as a CPageTest captioned "Test".
// MakeTestPage must return null for a class that is not a test page.
TEST_F(TestPagesTest, EveryTestPageIsMadeCaptionedTestAndRegisteredForTheViews)
{
    for (const char* psz : { "CPageTestYesNo", "CPageTestGender", "CPageTestNumber", "CPageTestMoney",
             "CPageTestScale", "CPageTestText", "CPageTestPattern", "CPageTestCheck", "CPageTestRank",
             "CPageTestDate", "CPageTestTime", "CPageTestSpan", "CPageTestPickOne" }) {
        SCOPED_TRACE(psz);
        std::unique_ptr<CBlockPage> pPage(MakeElementPage(QString::fromLatin1(psz), nullptr));
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(pPage->GetCaption(), QStringLiteral("Test"));
        EXPECT_NE(dynamic_cast<CPageTest*>(pPage.get()), nullptr);
    }
    EXPECT_EQ(MakeTestPage(QStringLiteral("CPageData"), nullptr), nullptr);
}

TEST_F(TestPagesTest, AYesNoWithoutDontKnowOffersNoDontKnowAndCorrectsAStoredOne)
{
    CRespYesNoItems resp;
    for (CSpecialCode& s : resp.m_arrSpecial)
        s.iAllowed = 0;
    resp.m_arrSpecial[SPECIAL_NA].iAllowed = 1;
    resp.m_nTestType = 2; // Don't Know
    std::unique_ptr<CBlockPage> pPage(MakeTestPage(QStringLiteral("CPageTestYesNo"), nullptr));
    pPage->SetItems(&resp);
    ASSERT_TRUE(pPage->DoItemExchange(false));
    auto* pType = static_cast<CPageTest*>(pPage.get())->TypeList();
    EXPECT_EQ(Lines(pType),
        (QStringList { QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Not Applicable") }));
    EXPECT_EQ(resp.m_nTestType, 0U);
    EXPECT_EQ(pType->currentText(), QStringLiteral("Yes"));

    pType->setCurrentIndex(2);
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_nTestType, 4U);
    EXPECT_TRUE(pPage->IsModified());
}

// The page formats with the system locale, so the expected text uses its decimal point. After each
// refused exchange the message is checked and the stored value stays 1234, which shows a failed
// save writes nothing. "5.6" at two decimals is stored as 560.
TEST_F(TestPagesTest, ANumberShowsInTheUsersDecimalFormAndRefusesExtraDecimals)
{
    CRespNumberItems resp;
    resp.m_nDecimals = 2;
    resp.m_lMin = 0;
    resp.m_lMax = 1000; // whole units: 1000.00
    resp.m_nTestType = 3;
    resp.m_lTestValue = 1234;
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestNumber", resp, 3);
    auto* pValue = Find<CTestNumberEdit>(pPage.get(), "Specified value:");
    const QString strPoint = QLocale::system().decimalPoint();
    EXPECT_EQ(pValue->text(), QStringLiteral("12") + strPoint + QStringLiteral("34"));
    EXPECT_TRUE(pValue->isEnabled());

    // Other keys beep and change nothing.
    QTest::keyClicks(pValue, QStringLiteral("x"));
    EXPECT_EQ(pValue->text(), QStringLiteral("12") + strPoint + QStringLiteral("34"));

    pValue->setText(QStringLiteral("5") + strPoint + QStringLiteral("678"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("Test value exceeds the number of decimal places allowed."));
    EXPECT_EQ(resp.m_lTestValue, 1234);

    pValue->setText(QStringLiteral("1001"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("Please enter a number between")));

    pValue->setText(QStringLiteral("5") + strPoint + QStringLiteral("6"));
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_lTestValue, 560);
    EXPECT_EQ(resp.m_nTestType, 3U);

    // Another type shows the value it stands for, disabled, and keeps the specified one.
    auto* pType = static_cast<CPageTest*>(pPage.get())->TypeList();
    pType->setCurrentIndex(pType->findData(2U));
    EXPECT_FALSE(pValue->isEnabled());
    EXPECT_EQ(pValue->text(), QStringLiteral("1000") + strPoint + QStringLiteral("00"));
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_nTestType, 2U);
    EXPECT_EQ(resp.m_lTestValue, 560);
}

// Before any value is typed, the field shows the pattern itself. Texts are kept per language, so
// the check reads the current language's slot. max(0, …) maps an unset index of -1 to slot 0.
TEST_F(TestPagesTest, ACustomPatternValueMustMatchItsPattern)
{
    CRespPatternItems resp;
    resp.m_iKind = PATTERN_CUSTOM;
    resp.m_strCustom = QStringLiteral("##-??");
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestPattern", resp, 0);
    auto* pValue = Find<QLineEdit>(pPage.get(), "Specified value:");
    EXPECT_EQ(pValue->text(), QStringLiteral("##-??")); // the pattern to follow
    pValue->setText(QStringLiteral("12-A1"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("Test value does not match custom format:   ##-??"));
    pValue->setText(QStringLiteral("12-AB"));
    ASSERT_TRUE(pPage->DoItemExchange(true));
    ASSERT_FALSE(resp.m_arrTestTexts.empty());
    EXPECT_EQ(resp.m_arrTestTexts[static_cast<size_t>(std::max(0, resp.m_arrLCIDs.GetCurrentIndex()))],
        QStringLiteral("12-AB"));
}

// A ZIP5 value is checked against the five-digit pattern and also stored as a number, so "02134"
// becomes 2134 and loses its leading zero.
TEST_F(TestPagesTest, AZipCodeValueHasFiveDigitsAndIsKeptAsANumberToo)
{
    CRespPatternItems resp;
    resp.m_iKind = PATTERN_ZIP5;
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestPattern", resp, 0);
    auto* pValue = Find<QLineEdit>(pPage.get(), "Specified value:");
    pValue->setText(QStringLiteral("1234"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("Test value does not match custom format:   #####"));
    pValue->setText(QStringLiteral("02134"));
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_lTestValue, 2134);
}

// The allowed range runs from the lowest to the highest point code, here 1 to 5. ValidateTest must
// then accept the stored value.
TEST_F(TestPagesTest, AScaleValueLiesBetweenItsLowestAndHighestPoint)
{
    CRespScaleItems resp;
    resp.m_arrPoints.clear();
    for (int i = 1; i <= 5; ++i)
        resp.m_arrPoints.push_back({ i, {} });
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestScale", resp, 3);
    auto* pValue = Find<CTestNumberEdit>(pPage.get(), "Specified value:");
    pValue->setText(QStringLiteral("6"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("Please enter an integer between 1 and 5."));
    pValue->setText(QStringLiteral("4"));
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_lTestValue, 4);
    EXPECT_TRUE(resp.ValidateTest());
}

// Rank cells are in column 0 and descriptions in column 2. Each wrong ranking is refused with its
// own message. A valid one is stored comma-joined in item order, with empty cells as 0, and
// m_lTestValue receives the count of ranked items.
TEST_F(TestPagesTest, RanksAreCheckedAndStoredInItemOrder)
{
    CRespRankItems resp;
    resp.m_arrLCIDs.Add(0x0409);
    resp.m_arrLCIDs.Select(0x0409);
    resp.m_arrItems = { Item(1, "Red"), Item(2, "Green"), Item(3, "Blue") };
    resp.m_nMinRank = 2;
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestRank", resp, 2);
    auto* pList = Find<QTreeWidget>(pPage.get(), "Specified values:");
    ASSERT_EQ(pList->topLevelItemCount(), 3);
    EXPECT_EQ(pList->topLevelItem(1)->text(2), QStringLiteral("Green"));
    EXPECT_EQ(pList->headerItem()->text(0), QStringLiteral("Rank"));
    const auto setRanks = [pList](const QStringList& ranks) {
        for (int i = 0; i < ranks.size(); ++i)
            pList->topLevelItem(i)->setText(0, ranks[i]);
    };
    setRanks({ QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0") });
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("Duplicate values are not allowed."));
    setRanks({ QStringLiteral("1"), QStringLiteral("3"), QString() });
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("Input values must be within the range of 1 to 2."));
    setRanks({ QStringLiteral("1"), QString(), QString() });
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("The number of ranked items is less than required minimum."));
    setRanks({ QStringLiteral("1"), QStringLiteral("2"), QString() });
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_strTestRanking, QStringLiteral("1,2,0"));
    EXPECT_EQ(resp.m_lTestValue, 2);
    EXPECT_TRUE(resp.ValidateTest());

    // The rank cell's editor takes digits only.
    auto* pEditor = pList->itemDelegate()->createEditor(pList, {}, pList->model()->index(0, 0));
    ASSERT_NE(dynamic_cast<CTestRankEdit*>(pEditor), nullptr);
    QTest::keyClicks(pEditor, QStringLiteral("a2-"));
    EXPECT_EQ(static_cast<QLineEdit*>(pEditor)->text(), QStringLiteral("2"));
    delete pEditor;
    EXPECT_EQ(pList->itemDelegate()->createEditor(pList, {}, pList->model()->index(0, 2)), nullptr);
}

// SetToday pins the page's idea of today and is cleared at the end so later tests use the real
// date again. Limits are read from the record at each exchange, so changing resp.m_lLatest between
// exchanges takes effect without reloading.
TEST_F(TestPagesTest, ADateBeyondTheLatestIsRefusedAndAnUnsetLatestMeansTheLastDate)
{
    CPageTestDate::SetToday(QDate(2026, 12, 13));
    CRespDateItems resp;
    resp.m_lEarliest = RESP_LIMIT_NONE;
    resp.m_lLatest = DayNumberOf(QDate(2020, 12, 31));
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestDate", resp, 3);
    auto* pYear = Find<QLineEdit>(pPage.get(), "part 0");
    auto* pMonth = Find<QLineEdit>(pPage.get(), "part 1");
    auto* pDay = Find<QLineEdit>(pPage.get(), "part 2");
    pYear->setText(QStringLiteral("2021"));
    pMonth->setText(QStringLiteral("1"));
    pDay->setText(QStringLiteral("1"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("Enter a date between ")))
        << LastMessage().toStdString();

    resp.m_lLatest = RESP_LIMIT_NONE;
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_arrTest, (std::array<UINT, 3> { 2021, 1, 1 }));
    pYear->setText(QStringLiteral("9999"));
    pMonth->setText(QStringLiteral("12"));
    pDay->setText(QStringLiteral("31"));
    ASSERT_TRUE(pPage->DoItemExchange(true));

    // Without limits the earliest-date type shows nothing and the latest-date type 31 December 9999.
    auto* pType = static_cast<CPageTest*>(pPage.get())->TypeList();
    pType->setCurrentIndex(pType->findData(0U));
    EXPECT_TRUE(pYear->text().isEmpty());
    pType->setCurrentIndex(pType->findData(2U));
    EXPECT_EQ(pYear->text(), QStringLiteral("9999"));
    EXPECT_EQ(pMonth->text(), QStringLiteral("12"));
    pType->setCurrentIndex(pType->findData(0U));
    resp.m_lLatest = DayNumberOf(QDate(2030, 5, 17));
    pType->setCurrentIndex(pType->findData(2U));
    EXPECT_EQ(pYear->text(), QStringLiteral("2030"));
    EXPECT_EQ(pDay->text(), QStringLiteral("17"));
    EXPECT_FALSE(pYear->isEnabled());

    // A year-only date shows one field.
    resp.m_iComponents = 2;
    ASSERT_TRUE(pPage->DoItemExchange(false));
    EXPECT_TRUE(pMonth->isHidden());
    EXPECT_TRUE(pDay->isHidden());
    CPageTestDate::SetToday({});
}

// With m_iNoneRefused set, both type 1 (none checked) and type 2 with no box ticked are refused.
// Ticking the second item gives m_dwTestValue 2.
TEST_F(TestPagesTest, ACheckEachListThatDisallowsNoneCheckedRefusesAnEmptyTestValue)
{
    CRespCheckItems resp;
    resp.m_arrLCIDs.Add(0x0409);
    resp.m_arrLCIDs.Select(0x0409);
    resp.m_arrItems = { Item('A', "Tea"), Item('B', "Coffee") };
    resp.m_iNoneRefused = 1;
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestCheck", resp, 1); // None checked
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("You must check at least one category."));

    auto* pType = static_cast<CPageTest*>(pPage.get())->TypeList();
    pType->setCurrentIndex(pType->findData(2U));
    auto* pList = Find<QListWidget>(pPage.get(), "Specified values:");
    ASSERT_EQ(pList->count(), 2);
    EXPECT_EQ(pList->item(1)->text(), QStringLiteral("Coffee"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    pList->item(1)->setCheckState(Qt::Checked);
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_dwTestValue, 2U);
    EXPECT_EQ(resp.m_nTestType, 2U);
}

// Type 2 (maximum) selects the last row and disables the list; type 3 enables it. The stored value
// is the selected item's code, 20, not its row.
TEST_F(TestPagesTest, APickOneTestValueIsTheSelectedCode)
{
    CRespPickOneItems resp;
    resp.m_arrLCIDs.Add(0x0409);
    resp.m_arrLCIDs.Select(0x0409);
    for (int i = 1; i <= 3; ++i) {
        CCodeItem code;
        code.m_iCode = i * 10;
        code.m_arrLang.resize(1);
        code.m_arrLang[0].strDescription = QStringLiteral("Choice %1").arg(i);
        resp.m_arrCodes.push_back(code);
    }
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestPickOne", resp, 2); // Maximum value
    auto* pList = Find<QListWidget>(pPage.get(), "Specified values:");
    ASSERT_EQ(pList->count(), 3);
    EXPECT_EQ(pList->currentRow(), 2);
    EXPECT_FALSE(pList->isEnabled());
    auto* pType = static_cast<CPageTest*>(pPage.get())->TypeList();
    pType->setCurrentIndex(pType->findData(3U));
    EXPECT_TRUE(pList->isEnabled());
    pList->setCurrentRow(1);
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_lTestValue, 20);
    EXPECT_EQ(resp.m_nTestType, 3U);
}

// Only enabled components get fields, so part 2 is hidden. 1 year and 6 months is stored as the
// total of 18 months plus its parts. 11 years makes 138 months, which is over the maximum of 120,
// and the message names the range in the result unit.
TEST_F(TestPagesTest, ASpanTestValueIsStoredAsItsTotalAndItsParts)
{
    CRespSpanItems resp;
    resp.m_arrComponents = { 1, 1, 0, 0, 0, 0 }; // years and months
    resp.m_iWeeks = 0;
    resp.m_iUnit = SPAN_MONTHS;
    resp.m_lMin = 0;
    resp.m_lMax = 120;
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestSpan", resp, 2);
    EXPECT_TRUE(Find<QLineEdit>(pPage.get(), "part 2")->isHidden());
    Find<QLineEdit>(pPage.get(), "part 0")->setText(QStringLiteral("1"));
    Find<QLineEdit>(pPage.get(), "part 1")->setText(QStringLiteral("6"));
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_lTestValue, 18);
    EXPECT_EQ(resp.m_arrTest, (std::array<int, 3> { 1, 6, 0 }));
    Find<QLineEdit>(pPage.get(), "part 0")->setText(QStringLiteral("11"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("Please enter an integer between 0 and 120."));
}

// A time outside 8:00 to 17:00 is refused. In these cases an untouched seconds field is stored as
// 0.
TEST_F(TestPagesTest, ATimeOutsideItsLimitsIsRefused)
{
    CRespTimeItems resp;
    resp.m_lEarliest = 8 * 3600;
    resp.m_lLatest = 17 * 3600;
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestTime", resp, 3);
    Find<QLineEdit>(pPage.get(), "part 0")->setText(QStringLiteral("18"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("Enter a time between ")))
        << LastMessage().toStdString();
    Find<QLineEdit>(pPage.get(), "part 0")->setText(QStringLiteral("9"));
    Find<QLineEdit>(pPage.get(), "part 1")->setText(QStringLiteral("30"));
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(resp.m_arrTest, (std::array<int, 3> { 9, 30, 0 }));
}

// The selected language is the second, so only slot 1 changes. A blank value is refused because
// blanks are not allowed, and a space is refused by the letters-and-digits rule. Slot 0 stays
// empty after "Paris" is saved.
TEST_F(TestPagesTest, ATextTestValueIsKeptPerLanguage)
{
    CRespTextItems resp;
    resp.m_arrLCIDs.Add(0x0409);
    resp.m_arrLCIDs.Add(0x040C);
    resp.m_arrLCIDs.Select(0x040C);
    resp.m_iNoSpecialChars = 1;
    resp.m_iAllowBlank = 0;
    resp.m_iUpper = 0;
    // A value given once may not be taken away; one never given is no value (a new response has none).
    resp.m_arrTestTexts = { QString(), QStringLiteral("Lyon") };
    std::unique_ptr<CBlockPage> pPage = Open("CPageTestText", resp, 0);
    auto* pValue = Find<QLineEdit>(pPage.get(), "Specified value:");
    pValue->setText(QString());
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("This field is required.  It may not be left blank."));
    pValue->setText(QStringLiteral("a b"));
    EXPECT_FALSE(pPage->DoItemExchange(true));
    EXPECT_EQ(LastMessage(), QStringLiteral("Only letters and/or numbers are allowed in this field."));
    pValue->setText(QStringLiteral("Paris"));
    ASSERT_TRUE(pPage->DoItemExchange(true));
    ASSERT_EQ(resp.m_arrTestTexts.size(), 2U);
    EXPECT_EQ(resp.m_arrTestTexts[1], QStringLiteral("Paris"));
    EXPECT_TRUE(resp.m_arrTestTexts[0].isEmpty());
}

// ---- through the real window ----

class TestPagesWindowTest : public PagesWindowFixture
{
protected:
    // The fixture is set up over the file name "tests.VEK"; each test saves back to m_strPath.
    TestPagesWindowTest()
        : PagesWindowFixture("tests.VEK")
    {
    }
};

// A new row is added through the frame command. The question text and variable name are filled and
// No (type 1) is chosen on the yes/no test page. The view's button named "1" is then clicked. No
// prompt may appear before the document is saved.
TEST_F(TestPagesWindowTest, ATestTypeChosenOnTheDataViewIsSavedInTheFile)
{
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    Find<CRichField>(PageOf("CPageData"), "Text of Question:")->setPlainText(QStringLiteral("Smoker?"));
    Find<QLineEdit>(PageOf("CPageData"), "Variable Name:")->setText(QStringLiteral("SMOKE"));
    auto* pTest = dynamic_cast<CPageTest*>(PageOf("CPageTestYesNo"));
    ASSERT_NE(pTest, nullptr);
    pTest->TypeList()->setCurrentIndex(pTest->TypeList()->findData(1U)); // No
    QTest::mouseClick(View()->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    ASSERT_TRUE(Doc().DoSave(m_strPath));

    // The saved bytes are reopened in a fresh document from memory and element 0 is read back, so
    // this checks the file rather than the in-memory record.
    QFile file(m_strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CVekDoc reopened;
    ASSERT_TRUE(reopened.OpenDocumentOnFile(std::make_unique<platform::MemFile>(file.readAll()), true));
    std::unique_ptr<CElementItems> pItems = reopened.ReadElement(0);
    auto* pData = dynamic_cast<CDataItems*>(pItems.get());
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->GetResponseItems()->m_nTestType, 1U);
}

} // namespace

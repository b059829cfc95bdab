// The options of the number, currency, pattern, check-all, ranking, yes/no and scale Response Set pages, from
// the page to the stored and exported value: each question is made through vek's pages offscreen with its own
// range, decimals, special codes, pattern, values or display choices and its Variable Label, validated into
// the variable its options call for, built into a .MUR, an .ELM and a .KET, answered on the interview
// programs' real question screen and keyed into the entry program's form with automatic tab, and read back
// from the data files, from xal's text of the interview, from the SPSS export through pspp (its Variable
// Label included) and from both codebooks of Build > Codebook.
#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "dataentry/ui/KetFormModel.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildDE.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BuildItems.h"
#include "designer/model/ItemKind.h"
#include "designer/model/RespItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/TestPages.h"
#include "designer/products/CodebookCsv.h"
#include "designer/products/ProductCommands.h"
#include "designer/products/TestValue.h"
#include "designer/products/tests/CsvRows.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "interview/engine/ArnDoc.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiNumberResponses.h"
#include "interview/ui/ZaiPattern.h"
#include "interview/ui/ZaiPictButton.h"
#include "interview/ui/ZaiRank.h"
#include "interview/ui/ZaiScale.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/tests/ScreenRunSupport.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "tests/author/AuthorPages.h"
#include "tests/chain/ChainSteps.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"
#include "xal/XalDoc.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace {

using namespace authortest;

constexpr DWORD kEnglish = 0x0409;

// One question: how its Response Set page is set, the variable validation makes of it, what the interviewer
// and the entry operator type, what the data files, xal's text and SPSS then hold, and what both codebooks
// say of it.
struct OptionCase
{
    const char* name;
    int iType;
    std::function<void(QWidget* pView)> page;
    // A record as an earlier designer saved it: applied to the stored element after the page.
    std::function<void(CRespItems& resp)> saved = {};
    const char* label = ""; // the Variable Label typed on the data page
    int iVarType = VT_NUMERIC;
    UINT nWidth = 0;
    const char* typed = ""; // as the entry operator types it ("\t" leaves a field); the interviewer types the
                            // slots of a pattern only
    const char* stored = ""; // the value's text in the interview data files
    const char* keyed = nullptr; // ... in the entry data file, when it shows the value otherwise
    const char* text = ""; // the field of xal's text line
    const char* spssValue = ""; // as pspp writes it
    const char* spssFormat = nullptr; // nullptr: not checked
    // Answers a question of buttons, a scale or a special code on the interview screen; Next is clicked after
    // it unless the answer moved on by itself. Empty: typed into its entry.
    std::function<void(CZaiElemDialog& s)> press = {};
    QStringList values = {}; // the RTF codebook's "code = meaning" lines, the items' own lines included
    const char* codeTable = ""; // its code-table row: "DataType|ResponseType|Length|Minimum|Maximum"
    QStringList valueLabels = {}; // "value=label" of its list in the value-label file
    // Each item's component row ("VariableLabel|Minimum..Maximum") and the value-label list they all name.
    QStringList items = {};
    QStringList itemLabels = {};
};

// The special codes a number or scale page allows: 0 leaves the row unchecked.
using Specials = std::array<LONG, 3>;
constexpr Specials kNoSpecials { 0, 0, 0 };

const char* const kSpecialRows[] = { "Don't Know", "Refused", "Not Applicable" };

void Check(QCheckBox* p, bool bOn)
{
    ASSERT_NE(p, nullptr);
    if (p->isChecked() != bOn)
        Click(p);
    ASSERT_EQ(p->isChecked(), bOn);
}

// A page's special-code rows: each allowed with its code, or not.
void SpecialRows(QWidget* pPage, const Specials& codes)
{
    for (size_t i = 0; i < codes.size(); ++i) {
        const QString strRow = QString::fromLatin1(kSpecialRows[i]);
        ASSERT_NO_FATAL_FAILURE(
            Check(pPage->findChild<QCheckBox*>(QStringLiteral("Allow ") + strRow), codes[i] != 0));
        if (codes[i] != 0)
            Type(pPage->findChild<QLineEdit*>(strRow + QStringLiteral(" Value:")), QString::number(codes[i]));
    }
}

// The number or currency page: decimal places (numbers only), range and special codes.
std::function<void(QWidget*)> NumberPage(bool bMoney, int nDecimals, LONG lMin, LONG lMax, Specials codes)
{
    return [=](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), bMoney ? "CPageRespMoney" : "CPageRespNumber");
        ASSERT_NE(pPage, nullptr);
        if (bMoney) {
            // Any decimal places stand for cents.
            ASSERT_NO_FATAL_FAILURE(Choose(Find<QRadioButton>(pPage, nDecimals != 0 ? "cents" : "Dollars")));
        } else {
            auto* pDecimals = Find<QSpinBox>(pPage, "Decimal places:");
            ASSERT_NE(pDecimals, nullptr);
            pDecimals->setValue(nDecimals);
        }
        Type(Find<QLineEdit>(pPage, bMoney ? "Minimum amount:" : "Minimum value:"), QString::number(lMin));
        Type(Find<QLineEdit>(pPage, bMoney ? "Maximum amount:" : "Maximum value:"), QString::number(lMax));
        ASSERT_NO_FATAL_FAILURE(SpecialRows(pPage, codes));
    };
}

// The pattern page: the ZIP code, or a custom pattern with or without upper case.
std::function<void(QWidget*)> PatternPage(const char* pszCustom, bool bUpper = false)
{
    return [=](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), "CPageRespPattern");
        ASSERT_NE(pPage, nullptr);
        ASSERT_NO_FATAL_FAILURE(
            Choose(Find<QRadioButton>(pPage, pszCustom ? "Custom:" : "ZIP Code - 5 digits")));
        if (pszCustom)
            Type(Find<QLineEdit>(pPage, "Custom pattern:"), QString::fromLatin1(pszCustom));
        ASSERT_NO_FATAL_FAILURE(Check(Find<QCheckBox>(pPage, "Convert all letters to upper case"), bUpper));
    };
}

// A list page's items, each added through its item dialog.
std::function<void(QWidget*)> ListPage(const char* pszPage, const QStringList& items)
{
    return [=](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), pszPage);
        ASSERT_NE(pPage, nullptr);
        for (const QString& strItem : items)
            ASSERT_NO_FATAL_FAILURE(AddListItem(pPage->findChild<CItemListBase*>(), strItem));
    };
}

// The ranking page: its items, "Other:" for the maximum number of rankings and for the minimum required, and
// its special codes.
std::function<void(QWidget*)> RankPage(const QStringList& items, int nMin, int nMax, Specials codes)
{
    return [=](QWidget* pView) {
        ASSERT_NO_FATAL_FAILURE(ListPage("CPageRespRank", items)(pView));
        QWidget* pPage = PageOf(Sheet(pView), "CPageRespRank");
        // The maximum's "Other:" comes first on the page, the minimum's second.
        const QList<QRadioButton*> others = pPage->findChildren<QRadioButton*>(QStringLiteral("Other:"));
        ASSERT_EQ(others.size(), 2);
        for (QRadioButton* pRadio : others)
            ASSERT_NO_FATAL_FAILURE(Choose(pRadio));
        Type(Find<QLineEdit>(pPage, "Maximum other:"), QString::number(nMax));
        Type(Find<QLineEdit>(pPage, "Minimum other:"), QString::number(nMin));
        ASSERT_NO_FATAL_FAILURE(SpecialRows(pPage, codes));
    };
}

// The yes/no page: the value of each answer.
std::function<void(QWidget*)> YesNoPage(int nYes, int nNo)
{
    return [=](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), "CPageRespYesNo");
        ASSERT_NE(pPage, nullptr);
        Type(Find<QLineEdit>(pPage, "Yes Value:"), QString::number(nYes));
        Type(Find<QLineEdit>(pPage, "No Value:"), QString::number(nNo));
    };
}

// The scale page's choices: "Show numeric values" and "Show tick marks" as their lists name them, anchors
// outside the scale or not, and the two switches.
struct ScaleChoices
{
    const char* numbers;
    const char* ticks;
    bool bOutside;
    bool bVertical = false;
    bool bRequireOK = false;
};

std::function<void(QWidget*)> ScalePage(
    int nPoints, int nLow, const char* pszLow, const char* pszHigh, ScaleChoices choices, Specials codes)
{
    return [=](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), "CPageRespScale");
        ASSERT_NE(pPage, nullptr);
        auto* pPoints = Find<QSpinBox>(pPage, "Number of scale points:");
        auto* pLow = Find<QSpinBox>(pPage, "Low Value");
        ASSERT_TRUE(pPoints && pLow);
        pPoints->setValue(nPoints);
        pLow->setValue(nLow);
        Type(Find<QLineEdit>(pPage, "Low Anchor"), QString::fromLatin1(pszLow));
        Type(Find<QLineEdit>(pPage, "High Anchor"), QString::fromLatin1(pszHigh));
        ASSERT_NO_FATAL_FAILURE(SpecialRows(pPage, codes));
        ASSERT_NO_FATAL_FAILURE(Check(Find<QCheckBox>(pPage, "Vertical scale"), choices.bVertical));
        ASSERT_NO_FATAL_FAILURE(Check(Find<QCheckBox>(pPage, "Require OK"), choices.bRequireOK));
        ASSERT_NO_FATAL_FAILURE(
            Choose(Find<QRadioButton>(pPage, choices.bOutside ? "Outside scale" : "Above/right of scale")));
        for (const auto& [pszList, pszChoice] : { std::pair { "Show numeric values", choices.numbers },
                 std::pair { "Show tick marks", choices.ticks } }) {
            auto* pList = Find<QComboBox>(pPage, pszList);
            ASSERT_NE(pList, nullptr);
            const int i = pList->findText(QString::fromLatin1(pszChoice));
            ASSERT_GE(i, 0) << pszChoice;
            pList->setCurrentIndex(i);
            emit pList->activated(i);
        }
    };
}

// The screen's check-style buttons of the answers given pressed.
void PressChecks(CZaiElemDialog& s, std::initializer_list<int> answers)
{
    std::vector<CZaiTextButton*> checks;
    for (CZaiTextButton* p : s.findChildren<CZaiTextButton*>())
        if (p->IsCheckStyle())
            checks.push_back(p);
    for (int n : answers) {
        ASSERT_LT(static_cast<size_t>(n), checks.size());
        Click(checks[static_cast<size_t>(n)]);
    }
}

// A ranking of at least two and at most three of four topics: one rank is not enough, two are, the fourth
// topic closes with the third rank, and taking the third back leaves Car first and Bus second.
void RankTwoOfFour(CZaiElemDialog& s)
{
    auto* pGroup = s.findChild<CZaiRankGroup*>();
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->Logic().MinRank(), 2);
    EXPECT_EQ(pGroup->Logic().MaxRank(), 3);
    Click(pGroup->TopicButton(1));
    EXPECT_FALSE(pGroup->Logic().IsEnough());
    Click(pGroup->TopicButton(0));
    EXPECT_TRUE(pGroup->Logic().IsEnough());
    ASSERT_TRUE(pGroup->TopicButton(2)->isEnabled());
    Click(pGroup->TopicButton(2));
    EXPECT_EQ(pGroup->Count(), 3);
    EXPECT_FALSE(pGroup->TopicButton(3)->isEnabled());
    Click(pGroup->TopicButton(2));
    EXPECT_EQ(pGroup->Count(), 2);
    EXPECT_TRUE(pGroup->TopicButton(3)->isEnabled());
}

// The yes/no question's second button, No.
void PressNo(CZaiElemDialog& s)
{
    const QList<CZaiPictButton*> buttons = s.findChildren<CZaiPictButton*>();
    ASSERT_EQ(buttons.size(), 2);
    Click(buttons[1]);
}

// What the scale shows as its page chose: the numbers and tick marks at its ends and at a point between them
// (which has no label), and where its anchors stand.
struct ScaleShown
{
    bool bNumberEnd;
    bool bNumberBetween;
    bool bTickEnd;
    bool bTickBetween;
    bool bOutside;
};

// A scale's cell clicked on its track: without Require OK the click answers and moves on.
std::function<void(CZaiElemDialog&)> PressScale(int nCell, ScaleShown shown)
{
    return [=](CZaiElemDialog& s) {
        auto* pGroup = s.findChild<CZaiScaleGroup*>();
        ASSERT_NE(pGroup, nullptr);
        const CZaiScaleLogic& scale = pGroup->Scale();
        EXPECT_EQ(scale.ShowsNumber(0), shown.bNumberEnd);
        EXPECT_EQ(scale.ShowsNumber(1), shown.bNumberBetween);
        EXPECT_EQ(scale.ShowsTick(0), shown.bTickEnd);
        EXPECT_EQ(scale.ShowsTick(1), shown.bTickBetween);
        EXPECT_EQ((scale.Flags() & ZAI_SCALE_ANCHORS_OUTSIDE) != 0, shown.bOutside);
        QTest::mouseClick(pGroup->Channel(), Qt::LeftButton, {}, pGroup->Channel()->CellRect(nCell).center());
        EXPECT_EQ(pGroup->Position(), nCell);
    };
}

// The screen's Don't Know button.
void PressDontKnow(CZaiElemDialog& s)
{
    CZaiTextButton* pButton = s.FixedButton(ZAI_FIXED_DK);
    ASSERT_NE(pButton, nullptr);
    // The self-interview enables it once the question has been read out.
    VEK_WAIT_TRUE(pButton->isVisible() && pButton->isEnabled());
    Click(pButton);
}

const QStringList kSpecials789 = { "7 = Don't Know", "8 = Refuse to Answer", "9 = Not Applicable" };
const QStringList kLabels789 = { "7=Don't Know", "8=Refuse to Answer", "9=Not Applicable" };
const QStringList kSpecials979899 = { "97 = Don't Know", "98 = Refuse to Answer", "99 = Not Applicable" };
const QStringList kLabels979899 = { "97=Don't Know", "98=Refuse to Answer", "99=Not Applicable" };

// The lines of each item of a check-all or ranking question: its variable line (its name, a space, its
// letter, ": " and its text), then its own lines.
QStringList EachItem(const char* pszName, const QStringList& items, const QStringList& lines)
{
    QStringList out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QChar chLetter(static_cast<char16_t>(u'A' + i));
        out << QLatin1String(pszName) + chLetter + QLatin1Char(' ') + chLetter + QStringLiteral(": ")
                + items[i];
        out += lines;
    }
    return out;
}

const std::vector<OptionCase>& Cases()
{
    static const std::vector<OptionCase> cases = {
        // A household ID of three digits.
        { .name = "HHID",
            .iType = RT_NUMBER,
            .page = NumberPage(false, 0, 1, 999, kNoSpecials),
            .label = "Household ID",
            .nWidth = 3,
            .typed = "301",
            .stored = "301",
            .text = "301",
            .spssValue = "301",
            .spssFormat = "F3.0",
            .values = { "1 - 999 = range" },
            .codeTable = "Numeric|Number|3|1|999" },
        // Two digits of range, three of special codes.
        { .name = "AGE",
            .iType = RT_NUMBER,
            .page = NumberPage(false, 0, 18, 99, { 997, 998, 999 }),
            .label = "Age in years",
            .nWidth = 3,
            .typed = "42",
            .stored = "42",
            .text = "42",
            .spssValue = "42",
            .spssFormat = "F3.0",
            .values
            = { "18 - 99 = range", "997 = Don't Know", "998 = Refuse to Answer", "999 = Not Applicable" },
            .codeTable = "Numeric|Number|3|18|99",
            .valueLabels = { "997=Don't Know", "998=Refuse to Answer", "999=Not Applicable" } },
        { .name = "WEIGHT",
            .iType = RT_NUMBER,
            .page = NumberPage(false, 1, 0, 300, kNoSpecials),
            .label = "Weight in kilograms",
            .nWidth = 5,
            .typed = "72.5",
            .stored = "72.5",
            .text = "72.500000",
            .spssValue = "72.5",
            .spssFormat = "F5.1",
            .values = { "0 - 300 = range" },
            .codeTable = "Numeric|Number|5|0|300" },
        // A minus sign takes a place.
        { .name = "TEMP",
            .iType = RT_NUMBER,
            .page = NumberPage(false, 2, -50, 50, kNoSpecials),
            .label = "Outdoor temperature",
            .nWidth = 6,
            .typed = "-12.25",
            .stored = "-12.25",
            .text = "-12.250000",
            .spssValue = "-12.25",
            .spssFormat = "F6.2",
            .values = { "-50 - 50 = range" },
            .codeTable = "Numeric|Number|6|-50|50" },
        // Saved with the digit count the page used to leave at its default.
        { .name = "ROOMS",
            .iType = RT_NUMBER,
            .page = NumberPage(false, 0, 1, 999, kNoSpecials),
            .saved = [](CRespItems& r) { static_cast<CRespNumberItems&>(r).m_nDigits = 2; },
            .label = "Rooms in the building",
            .nWidth = 3,
            .typed = "301",
            .stored = "301",
            .text = "301",
            .spssValue = "301",
            .spssFormat = "F3.0",
            .values = { "1 - 999 = range" },
            .codeTable = "Numeric|Number|3|1|999" },
        { .name = "RENT",
            .iType = RT_MONEY,
            .page = NumberPage(true, 0, 0, 5000, kNoSpecials),
            .label = "Monthly rent",
            .nWidth = 4,
            .typed = "1500",
            .stored = "1500",
            .text = "1500",
            .spssValue = "1500",
            .spssFormat = "F4.0",
            .values = { "0 - 5000 = range" },
            .codeTable = "Numeric|Currency|4|0|5000" },
        { .name = "INCOME",
            .iType = RT_MONEY,
            .page = NumberPage(true, 2, 0, 5000, kNoSpecials),
            .label = "Weekly income",
            .nWidth = 7,
            .typed = "1500.25",
            .stored = "1500.25",
            .text = "1500.250000",
            .spssValue = "1500.25",
            .spssFormat = "F7.2",
            .values = { "0 - 5000 = range" },
            .codeTable = "Numeric|Currency|7|0|5000" },
        { .name = "ZIP",
            .iType = RT_PATTERN,
            .page = PatternPage(nullptr),
            .label = "ZIP code",
            .nWidth = 5,
            .typed = "02134",
            .stored = "02134",
            .text = "2134",
            .spssValue = "2134",
            .values = { "100 - 99999 = range", "999997 = Don't Know", "999998 = Refuse to Answer",
                "999999 = Not Applicable" },
            .codeTable = "Numeric|Pattern|5|100|99999",
            .valueLabels = { "999997=Don't Know", "999998=Refuse to Answer", "999999=Not Applicable" } },
        { .name = "CODE",
            .iType = RT_PATTERN,
            .page = PatternPage("##-??", true),
            .label = "Site code",
            .iVarType = VT_TEXT,
            .nWidth = 5,
            .typed = "12-ab",
            .stored = "12-AB",
            .text = "\"12-AB\"",
            .spssValue = "12-AB",
            .values = QStringList { "5 - 5 = range" } + kSpecials979899,
            .codeTable = "Text|Pattern|5|5|5",
            .valueLabels = kLabels979899 },
        { .name = "PHONE",
            .iType = RT_PATTERN,
            .page = PatternPage("(###) ###-####"),
            .label = "Phone number",
            .iVarType = VT_TEXT,
            .nWidth = 14,
            .typed = "(555) 123-4567",
            .stored = "(555) 123-4567",
            .text = "\"(555) 123-4567\"",
            .spssValue = "(555) 123-4567",
            .values
            = { "14 - 14 = range", "997 = Don't Know", "998 = Refuse to Answer", "999 = Not Applicable" },
            .codeTable = "Text|Pattern|14|14|14",
            .valueLabels = { "997=Don't Know", "998=Refuse to Answer", "999=Not Applicable" } },
        { .name = "POSTAL",
            .iType = RT_PATTERN,
            .page = PatternPage("?#? #?#", true),
            .label = "Postal code",
            .iVarType = VT_TEXT,
            .nWidth = 7,
            .typed = "k1a 0b1",
            .stored = "K1A 0B1",
            .text = "\"K1A 0B1\"",
            .spssValue = "K1A 0B1",
            .values = QStringList { "7 - 7 = range" } + kSpecials979899,
            .codeTable = "Text|Pattern|7|7|7",
            .valueLabels = kLabels979899 },
        // Saved as the custom kind the page used to store.
        { .name = "BADGE",
            .iType = RT_PATTERN,
            .page = PatternPage("?\?-###"),
            .saved = [](CRespItems& r) { static_cast<CRespPatternItems&>(r).m_iKind = 0; },
            .label = "Badge number",
            .iVarType = VT_TEXT,
            .nWidth = 6,
            .typed = "AB-123",
            .stored = "AB-123",
            .text = "\"AB-123\"",
            .spssValue = "AB-123",
            .values = QStringList { "6 - 6 = range" } + kSpecials979899,
            .codeTable = "Text|Pattern|6|6|6",
            .valueLabels = kLabels979899 },
        // One check code per item, whichever program takes the answer; the items' lines give each special
        // code
        // by its last digit, the value labels as the item variables hold it.
        { .name = "CONDS",
            .iType = RT_CHECK,
            .page =
                [](QWidget* pView) {
                    ListPage("CPageRespCheck", { "Asthma", "Diabetes", "Heart" })(pView);
                    SpecialRows(PageOf(Sheet(pView), "CPageRespCheck"), { 97, 98, 99 });
                },
            .label = "Chronic conditions",
            .iVarType = VT_CHECK,
            .nWidth = 3,
            .typed = "101",
            .stored = "101",
            .text = "\"101\"",
            .spssValue = "101",
            .press =
                [](CZaiElemDialog& s) {
                    PressChecks(s, { 0, 2 });
                },
            .values = QStringList { "0 - 3 = number of selected items" } + kSpecials979899
                + EachItem("CONDS", { "Asthma", "Diabetes", "Heart" },
                    QStringList { "0 = No", "1 = Yes" } + kSpecials789),
            .codeTable = "Numeric|Nominal Check Each|1|0|1",
            .valueLabels = kLabels979899,
            .items = { "Chronic conditions: Asthma|0..1", "Chronic conditions: Diabetes|0..1",
                "Chronic conditions: Heart|0..1" },
            .itemLabels = QStringList { "0=No", "1=Yes" } + kLabels979899 },
        // The entry operator keys the ranked topics' ranks, one digit each that goes on by itself, and leaves
        // the others empty.
        { .name = "TRAVEL",
            .iType = RT_RANK,
            .page = RankPage({ "Bus", "Car", "Train", "Walk" }, 2, 3, { 97, 98, 99 }),
            .label = "Ways to work",
            .iVarType = VT_RANKING | VT_NUMERIC,
            .nWidth = 3,
            .typed = "21\t\t",
            .stored = "2,1,0,0",
            .text = "2",
            .spssValue = "2",
            .press = RankTwoOfFour,
            .values = QStringList { "2 - 3 = number of ranked items" } + kSpecials979899
                + EachItem("TRAVEL", { "Bus", "Car", "Train", "Walk" },
                    QStringList { "0 - 3 = range" } + kSpecials979899),
            .codeTable = "Numeric|Ranking|3|2|3",
            .valueLabels = kLabels979899,
            .items = { "Ways to work: Bus|0..3", "Ways to work: Car|0..3", "Ways to work: Train|0..3",
                "Ways to work: Walk|0..3" },
            .itemLabels = kLabels979899 },
        // No pressed on the screen and keyed as its code.
        { .name = "OWNER",
            .iType = RT_YESNO,
            .page = YesNoPage(1, 2),
            .label = "Owns the home",
            .nWidth = 1,
            .typed = "2",
            .stored = "No",
            .keyed = "2",
            .text = "2",
            .spssValue = "2",
            .spssFormat = "F1.0",
            .press = PressNo,
            .values = QStringList { "2 = No", "1 = Yes" } + kSpecials789,
            .codeTable = "Numeric|Yes/No|1|1|2",
            .valueLabels = QStringList { "1=Yes", "2=No" } + kLabels789 },
        // Each scale display choice on at least one row, each answered with a point between its ends.
        { .name = "SAT",
            .iType = RT_SCALE,
            .page = ScalePage(5, 1, "Poor", "Good", { "None", "Coded points only", false }, kNoSpecials),
            .label = "Satisfaction",
            .nWidth = 1,
            .typed = "4",
            .stored = "4",
            .text = "4",
            .spssValue = "4",
            .spssFormat = "F1.0",
            .press = PressScale(3, { false, false, true, false, false }),
            .values = { "1 = Poor", "2 - 4 = unlabeled scale points", "5 = Good" },
            .codeTable = "Numeric|Numeric Rating Scale|1|1|5",
            .valueLabels = { "1=Poor", "5=Good" } },
        // Points of two digits are typed beside the track as well.
        { .name = "PAIN",
            .iType = RT_SCALE,
            .page = ScalePage(
                11, 0, "No pain", "Worst pain", { "Coded points only", "None", true, true }, kNoSpecials),
            .label = "Pain today",
            .nWidth = 2,
            .typed = "7",
            .stored = "7",
            .text = "7",
            .spssValue = "7",
            .spssFormat = "F2.0",
            .press = PressScale(7, { true, false, false, false, true }),
            .values = { "0 = No pain", "1 - 9 = unlabeled scale points", "10 = Worst pain" },
            .codeTable = "Numeric|Numeric Rating Scale|2|0|10",
            .valueLabels = { "0=No pain", "10=Worst pain" } },
        { .name = "TRUST",
            .iType = RT_SCALE,
            .page = ScalePage(7, 1, "Not at all", "Completely",
                { "For all points", "For all points", false, false, true }, kNoSpecials),
            .label = "Trust in neighbours",
            .nWidth = 1,
            .typed = "2",
            .stored = "2",
            .text = "2",
            .spssValue = "2",
            .spssFormat = "F1.0",
            .press = PressScale(1, { true, true, true, true, false }),
            .values = { "1 = Not at all", "2 - 6 = unlabeled scale points", "7 = Completely" },
            .codeTable = "Numeric|Numeric Rating Scale|1|1|7",
            .valueLabels = { "1=Not at all", "7=Completely" } },
        // Don't Know pressed on the screen and keyed as its code.
        { .name = "HAPPY",
            .iType = RT_SCALE,
            .page = ScalePage(5, 1, "Unhappy", "Happy", { "None", "None", true }, { 98, 0, 0 }),
            .label = "Happiness",
            .nWidth = 2,
            .typed = "98",
            .stored = "Don't Know",
            .keyed = ".D",
            .text = "98",
            .spssValue = "98",
            .spssFormat = "F2.0",
            .press = PressDontKnow,
            .values = { "1 = Unhappy", "2 - 4 = unlabeled scale points", "5 = Happy", "98 = Don't Know" },
            .codeTable = "Numeric|Numeric Rating Scale|2|1|5",
            .valueLabels = { "1=Unhappy", "5=Happy", "98=Don't Know" } },
    };
    return cases;
}

// What the interviewer types for a pattern: its slots only, the field passing over the literals.
QString Slots(const QString& strTyped, int iType)
{
    if (iType != RT_PATTERN)
        return strTyped;
    QString s;
    for (QChar ch : strTyped)
        if (ch.isLetterOrNumber())
            s += ch;
    return s;
}

// A key of the screen's keypad or pattern keys pressed: the one labelled with the character ("+/-" for the
// sign), a letter key of either case. A pattern with letter slots shows letter keys only (the control file's
// key labels), so its digits are typed.
void PressKey(CZaiElemDialog& s, QChar ch)
{
    for (CZaiTextButton* p : s.findChildren<CZaiTextButton*>()) {
        const QString strLabel = p->GetLabel().remove(QLatin1Char('&'));
        if (p->isVisible() && p->isEnabled()
            && (strLabel.compare(QString(ch), Qt::CaseInsensitive) == 0
                || (ch == QLatin1Char('-') && strLabel == QLatin1String("+/-")))) {
            Click(p);
            // A key posts its character to the field.
            QCoreApplication::processEvents();
            return;
        }
    }
    ASSERT_TRUE(s.PatternGroup() && ch.isDigit()) << "no key " << QString(ch).toStdString();
    s.PatternGroup()->Field()->setFocus();
    QTest::keyClick(s.PatternGroup()->Field(), ch.toLatin1());
}

class ResponseOptions : public AuthorTest
{
protected:
    void MakeSpecification();
    void ExpectVariables(CVekDoc& doc);
    void Build(CVekDoc& doc);
    QString Interview(const QString& strControl);
    void KeyInEntryProgram();
    void ExpectData(const std::map<QString, QString>& stored, const char* pszWhere, bool bKeyed = false);
    void ExpectText(const QString& strData);
    void ExpectSpss(const QString& strArn);
    void ExpectCodebooks(CVekDoc& doc);

    CNullWhFrame m_whFrame;
    ScopedWhFrame m_useWhFrame { &m_whFrame };
};

// The subject number, then one question per case, each through its pages; the records of earlier designers
// written over the stored element; saved.
void ResponseOptions::MakeSpecification()
{
    std::unique_ptr<CVekApp> pApp;
    CVekFrame* pFrame = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewSpecification(pApp, Path("Options.VEK"), pFrame));
    CMainFrame* pMain = pApp->GetFrame();
    CVekDoc& doc = *pFrame->GetDocument();

    const auto question = [&](const char* pszVar, int iType, const char* pszLabel,
                              const std::function<void(QWidget*)>& page) {
        InsertElement(pFrame, "Data", [&](QWidget* pView) {
            FillQuestion(pView, QStringLiteral("Question %1?").arg(QLatin1String(pszVar)),
                QString::fromLatin1(pszVar), iType);
            Type(Find<QLineEdit>(PageOf(Sheet(pView), "CPageData"), "Variable Label:"),
                QString::fromLatin1(pszLabel));
            if (page)
                page(pView);
        });
    };
    ASSERT_NO_FATAL_FAILURE(question("SUBJECT", RT_NUMBER, "Subject number", {}));
    for (const OptionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(question(c.name, c.iType, c.label, c.page));
    }
    ASSERT_EQ(doc.GetElementCount(), Cases().size() + 1) << m_prompt.All().toStdString();

    for (UINT n = 0; n < Cases().size(); ++n) {
        const OptionCase& c = Cases()[n];
        if (!c.saved)
            continue;
        const UINT nRow = n + 1;
        ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
        std::unique_ptr<CElementItems> pItems = doc.ReadElement(nRow);
        ASSERT_NE(pItems, nullptr);
        auto& data = static_cast<CDataItems&>(*pItems);
        ASSERT_EQ(data.m_strVarName, QLatin1String(c.name));
        c.saved(*data.GetResponseItems());
        doc.SetActiveRow(nRow);
        ASSERT_TRUE(doc.WriteElement(pItems.get()));
    }
    vektest::FindAction(pMain->GetDocumentMenu(), ID_FILE_SAVE)->trigger();
    VEK_WAIT_TRUE(!doc.IsModified()) << m_prompt.All().toStdString();
    pApp.reset();
}

// Validation passes and gives each question the variable its options call for.
void ResponseOptions::ExpectVariables(CVekDoc& doc)
{
    CVekValidator validator(doc);
    validator.Validate(doc.GetLCID(), 0, false);
    QStringList messages;
    for (int i = 0; i < validator.GetErrorList().GetCount(); ++i)
        messages << validator.GetErrorList().Message(i);
    ASSERT_EQ(validator.GetErrorCount(), 0u) << messages.join(u'|').toStdString();
    for (const OptionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const CVarItems* pVar = doc.GetDictionary()[QString::fromLatin1(c.name)];
        ASSERT_NE(pVar, nullptr);
        EXPECT_EQ(pVar->m_iType, c.iVarType);
        EXPECT_EQ(pVar->m_nWidth, c.nWidth);
    }
}

// The builds' save dialogs answered with the file; the self-interview build lets the respondent use the
// keyboard too, since a pattern of letters and digits shows keys for its letters only.
class KeyboardBuildHost : public buildtest::TestBuildHost
{
public:
    QString AskBuildFile(UINT nProduct, CBuildItems* pOpts, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter) override
    {
        if (auto* pAI = dynamic_cast<CBuildAIItems*>(pOpts))
            pAI->m_bKeyboard = 1;
        return TestBuildHost::AskBuildFile(nProduct, pOpts, dwLCID, strDir, strExt, strFileName, strFilter);
    }
};

void ResponseOptions::Build(CVekDoc& doc)
{
    KeyboardBuildHost host;
    for (const auto& [nMode, pszExt] :
        { std::pair { BUILD_MODE_CAPI, "MUR" }, std::pair { BUILD_MODE_ACASI, "ELM" } }) {
        host.strAnswerPath = Path("Options.") + QLatin1String(pszExt);
        CBuildAI build(doc, host);
        ASSERT_TRUE(build.BuildAI(nMode, nMode == BUILD_MODE_CAPI ? 5 : 6, QString::fromLatin1(pszExt)))
            << (host.errors.empty() ? std::string() : host.errors.front().second.toStdString());
    }
    host.strAnswerPath = Path("Options.KET");
    CBuildDE build(doc, host);
    ASSERT_TRUE(build.OnBuildDE()) << build.LastError().toStdString();
}

// One interview on the real question screen: each answer typed into its entry and Next clicked. The data
// file.
QString ResponseOptions::Interview(const QString& strControl)
{
    screentest::ScreenHost screens;
    zaitest::ManualClock clock;
    auto pZai = std::make_unique<CZaiInt>(&screens, clock.Make());
    const QFileInfo info(strControl);
    const QString strBase = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    if (!pZai->OpenInterview(
            strBase, QLatin1Char('.') + info.suffix(), strBase + QLatin1Char('_') + info.suffix(), false)
        || !pZai->CreateScreen()) {
        ADD_FAILURE() << m_prompt.All().toStdString();
        return {};
    }
    std::vector<std::pair<QString, std::function<void(CZaiElemDialog&)>>> answers
        = { { QStringLiteral("7"), {} } };
    for (const OptionCase& c : Cases())
        answers.emplace_back(Slots(QString::fromLatin1(c.typed), c.iType), c.press);
    // The interviewer types on the keyboard; the respondent presses the screen's keys.
    const bool bKeys = info.suffix() == QLatin1String("ELM");
    for (const auto& [strAnswer, press] : answers) {
        screens.pScript->actions.push_back([strAnswer, press, bKeys](CZaiElemDialog& s) {
            if (press) {
                ASSERT_NO_FATAL_FAILURE(press(s)) << strAnswer.toStdString();
                if (!s.IsStopped())
                    Click(s.FixedButton(ZAI_FIXED_NEXT));
                return;
            }
            QWidget* pField = s.NumberEntry();
            if (s.PatternGroup())
                pField = s.PatternGroup()->Field();
            ASSERT_NE(pField, nullptr) << strAnswer.toStdString();
            if (bKeys) {
                for (QChar ch : strAnswer)
                    ASSERT_NO_FATAL_FAILURE(PressKey(s, ch)) << strAnswer.toStdString();
            } else {
                pField->setFocus();
                QTest::keyClicks(pField, strAnswer);
            }
            // What the keys posted reaches the field before Next reads it.
            QCoreApplication::processEvents();
            Click(s.FixedButton(ZAI_FIXED_NEXT));
        });
    }
    pZai->ProcessItems();
    EXPECT_EQ(pZai->GetEndCode(), ZAI_END_COMPLETED) << m_prompt.All().toStdString();
    EXPECT_EQ(screens.pScript->nOverrun, 0) << m_prompt.All().toStdString();
    std::map<UINT, QString> names;
    for (UINT v = 0; v < pZai->GetDict().GetVarCount(); ++v)
        if (const CVekVar* pVar = pZai->GetDict().GetVarInfo(v))
            names[v] = pVar->m_strName;
    const QString strArn = SaveInterview(*pZai);
    pZai.reset();
    if (strArn.isEmpty()) {
        ADD_FAILURE() << "no data file written";
        return {};
    }

    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    EXPECT_TRUE(reader.OnOpenDocument(strArn));
    EXPECT_EQ(reader.GetIntCount(), 1u);
    CVekIntData* pData = reader.GetIntCount() == 1 ? reader.GetInterview(0) : nullptr;
    if (!pData) {
        ADD_FAILURE() << "no interview in " << strArn.toStdString();
        return strArn;
    }
    std::map<QString, QString> stored;
    for (const auto& [v, strName] : names)
        if (const CVekValue* pValue = pData->GetVarData(v))
            stored[strName] = pValue->m_strDisp;
    ExpectData(stored, info.fileName().toUtf8().constData());
    return strArn;
}

// The entry program's form with automatic tab: each answer typed a character at a time into whichever field
// is current, Tab when the field has not gone on by itself.
void ResponseOptions::KeyInEntryProgram()
{
    const QString strPel = Path("Options.PEL");
    {
        CKetInt ket;
        ASSERT_TRUE(ket.OpenControlFile(Path("Options.KET"))) << m_prompt.All().toStdString();
        ket.SetMode(KETMODE_ENTER);
        CPelDoc pel;
        ASSERT_TRUE(pel.OpenDataFile(strPel, KETMODE_ENTER, &ket.GetDict()));
        ASSERT_TRUE(pel.SetUpEncryption(pel.GetDictInUse()));
        ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
        ket.SetDataDoc(&pel);
        CKetFormModel form(&ket);
        ASSERT_TRUE(ket.BuildForm(&form));
        form.SetOptions(true, false, false);
        bool bComplete = false;
        form.onComplete = [&bComplete] { bComplete = true; };
        ket.SetStatus();
        form.StartInterview(0);
        std::vector<QString> answers = { QStringLiteral("7") };
        for (const OptionCase& c : Cases())
            answers.push_back(QString::fromLatin1(c.typed));
        for (const QString& strAnswer : answers) {
            const int nField = form.GetCurrent();
            for (QChar ch : strAnswer) {
                const int n = form.GetCurrent();
                // A tab leaves the field as it is.
                if (ch == QLatin1Char('\t')) {
                    EXPECT_TRUE(form.LeaveField(true)) << m_prompt.All().toStdString();
                } else {
                    form.TextEdited(n, form.GetFields()[static_cast<size_t>(n)].strText + ch);
                }
            }
            if (!bComplete && form.GetCurrent() == nField) {
                EXPECT_TRUE(form.LeaveField(true))
                    << strAnswer.toStdString() << ": " << m_prompt.All().toStdString();
            }
        }
        EXPECT_TRUE(bComplete) << m_prompt.All().toStdString();
        ket.StoreStatus();
        ASSERT_TRUE(pel.SaveOnClose());
    }
    CPelDoc reader;
    ASSERT_TRUE(reader.OpenDataFile(strPel, PELMODE_BROWSE, nullptr));
    ASSERT_TRUE(reader.GoToInterview(ID_INTERVIEW_START));
    CVekVersDict* pDict = reader.GetDictInUse();
    ASSERT_NE(pDict, nullptr);
    std::map<QString, QString> stored;
    for (UINT v = 0; v < pDict->GetVarCount(); ++v) {
        CVekVar* pVar = pDict->GetVarInfo(v);
        if (!pVar)
            continue;
        // A check-all or ranking group's entry text is its count; its answer is the text of its parts.
        const bool bGroup = pVar->IsCheckAll() || pVar->IsRanking();
        stored[pVar->m_strName]
            = bGroup && pVar->GetVarData() ? pVar->GetVarData()->m_strDisp : pVar->GetDeString();
    }
    ExpectData(stored, "Options.PEL", true);
}

void ResponseOptions::ExpectData(const std::map<QString, QString>& stored, const char* pszWhere, bool bKeyed)
{
    for (const OptionCase& c : Cases()) {
        const auto it = stored.find(QString::fromLatin1(c.name));
        ASSERT_NE(it, stored.end()) << c.name << " in " << pszWhere;
        EXPECT_EQ(it->second.toStdString(), bKeyed && c.keyed ? c.keyed : c.stored)
            << c.name << " in " << pszWhere;
    }
}

// The interview's data file through the data-to-text utility: each question's field as the row gives it.
void ResponseOptions::ExpectText(const QString& strData)
{
    class NoPasswords : public IXalPasswordProvider
    {
    public:
        bool GetReadPassword(UINT, const CVekVersDict&, QString&) override { return false; }
    } passwords;
    CXalDoc xal;
    ASSERT_TRUE(xal.OnOpenDocument(strData)) << m_prompt.All().toStdString();
    const QString strText = CXalDoc::OutputPathFor(strData);
    ASSERT_TRUE(xal.ExportToText(strText, passwords)) << m_prompt.All().toStdString();
    const QByteArray bytes = vektest::ReadFile(strText);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    text.remove(QChar(0xFEFF));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << text.toStdString();
    // No field of these rows holds a comma.
    const QStringList names = lines[0].split(QLatin1Char(','));
    const QStringList fields = lines[1].split(QLatin1Char(','));
    ASSERT_EQ(names.size(), fields.size()) << lines[1].toStdString();
    for (const OptionCase& c : Cases()) {
        const qsizetype n = names.indexOf(QLatin1String(c.name));
        ASSERT_GE(n, 0) << c.name;
        EXPECT_EQ(fields[n].toStdString(), c.text) << c.name << " in xal's text";
    }
}

// The personal interview through a warehouse into SPSS, as pspp reads it: each value, and the Variables
// table's line of each variable with its Variable Label and print format.
void ResponseOptions::ExpectSpss(const QString& strArn)
{
    ASSERT_EQ(chain::ArnIntoNewWarehouse(strArn, Path("STUDY.HUX")), 1) << m_prompt.All().toStdString();
    CWhDoc wh;
    ASSERT_TRUE(wh.OnOpenDocument(Path("STUDY.HUX"))) << m_prompt.All().toStdString();
    const WhExportResult result
        = CWhExport(wh).Export(EXPORT_SPSS17, Path("options.sav"), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    QStringList names;
    for (const OptionCase& c : Cases())
        names << QString::fromLatin1(c.name);
    const QByteArray pspp = chain::PsppReadBack(
        Path("options.sav"), Path("values.csv"), Path("read.sps"), names.join(QLatin1Char(' ')));
    const QList<QByteArray> rows = vektest::ReadFile(Path("values.csv")).trimmed().split('\n');
    ASSERT_EQ(rows.size(), 2) << pspp.toStdString();
    const QList<QByteArray> header = rows[0].trimmed().split(',');
    const QList<QByteArray> values = rows[1].trimmed().split(',');
    ASSERT_EQ(header.size(), values.size()) << rows[1].toStdString();
    for (const OptionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const qsizetype i = header.indexOf(QByteArray(c.name));
        ASSERT_GE(i, 0) << rows[0].toStdString();
        EXPECT_EQ(values[i].trimmed().toStdString(), c.spssValue);
        // Name, position, label, measurement level, role, width, alignment, print format, ...
        QList<QByteArray> line;
        // The Variables table comes first: a value-label line of an unlabelled variable begins alike.
        for (const QByteArray& l : pspp.split('\n'))
            if (line.isEmpty() && l.startsWith(QByteArray(c.name) + ','))
                line = l.trimmed().split(',');
        ASSERT_GE(line.size(), 8) << pspp.toStdString();
        EXPECT_EQ(line[2].toStdString(), c.label);
        if (c.spssFormat) {
            EXPECT_EQ(line[7].toStdString(), c.spssFormat);
        }
    }
}

// Build > Codebook's save dialogs, answered with the file whose extension chooses the format.
class CodebookHost : public CProductHost
{
public:
    CValidateDisplay* ValidateDisplay() override { return nullptr; }
    QString AskBuildFile(
        UINT, CBuildItems*, DWORD, const QString&, const QString&, const QString&, const QString&) override
    {
        return strAnswer;
    }
    void ErrorBox(const QString& strText) override { boxes << strText; }
    // Validation's warnings let the build go on; the product is not opened.
    bool AskYesNo(const QString& strText) override { return !strText.contains(QLatin1String("open")); }
    void OpenFile(const QString&) override { }
    const ITwipsMeasurer& Measurer() override { return measurer; }
    void SelectedRows(UINT& nFirst, UINT& nLast) override
    {
        nFirst = 0;
        nLast = 0;
    }

    QString strAnswer;
    QStringList boxes;
    CFixedTwipsMeasurer measurer { 100 };
};

// The "code = meaning" lines of a variable's block in the RTF codebook, and its variable line's label and
// length ("label|length").
std::pair<QString, QStringList> CodebookBlock(const QString& rtf, const QString& strName)
{
    const qsizetype nAt = rtf.indexOf(QStringLiteral("{\\b\\i ") + strName + QLatin1Char('}'));
    if (nAt < 0)
        return { QStringLiteral("(no variable)"), {} };
    const QString block = rtf.mid(nAt, rtf.indexOf(QStringLiteral("\n\\par\\keepn0\\par "), nAt) - nAt);
    static const QRegularExpression kVariable(
        QStringLiteral("^\\{\\\\b\\\\i [^}]*\\}(?:\\\\tab |\\\\line )(.*?)\\\\tab (\\d+)\\\\par "));
    // A value line, or an item's own variable line ("NAME ITEM" in the list).
    static const QRegularExpression kLine(
        QStringLiteral("\\\\tab\\\\b (.*?)\\\\tab\\\\b0 =\\\\tab (.*?)\n\\\\par |\\{\\\\b\\\\i "
                       "([^}]*)\\}\\\\tab (.*?)\\\\par "));
    const QRegularExpressionMatch variable = kVariable.match(block);
    if (!variable.hasMatch())
        return { QStringLiteral("(no variable line)"), {} };
    QStringList lines;
    auto it = kLine.globalMatch(block, variable.capturedEnd());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        lines << (m.hasCaptured(3) ? m.captured(3) + QLatin1Char(' ') + m.captured(4)
                                   : m.captured(1) + QStringLiteral(" = ") + m.captured(2));
    }
    return { variable.captured(1) + QLatin1Char('|') + variable.captured(2), lines };
}

// Both codebooks of Build > Codebook: the RTF codebook's variable line and value lines, the code table's row
// of each variable and of each of its items, and its list in the value-label file (the files read by Python's
// csv module).
void ResponseOptions::ExpectCodebooks(CVekDoc& doc)
{
    CodebookHost host;
    host.strAnswer = Path("Book.RTF");
    ASSERT_TRUE(CProductCommands::OnBuildCB(doc, kEnglish, host)) << host.boxes.join(u'|').toStdString();
    host.strAnswer = Path("Book.CSV");
    ASSERT_TRUE(CProductCommands::OnBuildCB(doc, kEnglish, host)) << host.boxes.join(u'|').toStdString();
    const QString rtf = QString::fromLatin1(vektest::ReadFile(Path("Book.RTF")));
    const std::vector<QStringList> table = ReadCsv(Path("Book.CSV"));
    const std::vector<QStringList> labels = ReadCsv(CCodebookCsvBuilder::ValuesPath(Path("Book.CSV")));
    for (const OptionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto [strVariable, values] = CodebookBlock(rtf, QString::fromLatin1(c.name));
        const QString strLength = QString::fromLatin1(c.codeTable).section(QLatin1Char('|'), 2, 2);
        EXPECT_EQ(strVariable.toStdString(), c.label + ('|' + strLength.toStdString()));
        EXPECT_EQ(values.join(QStringLiteral(" | ")).toStdString(),
            c.values.join(QStringLiteral(" | ")).toStdString());

        QString strRow = QStringLiteral("(no row)");
        QString strFormat;
        QStringList items;
        QSet<QString> itemFormats;
        for (const QStringList& row : table) {
            if (row.size() == 18 && row[3] == QLatin1String(c.name)) {
                EXPECT_EQ(row[4].toStdString(), c.label);
                strRow = QStringList { row[2], row[7], row[13], row[14], row[15] }.join(QLatin1Char('|'));
                strFormat = row[17];
            } else if (row.size() == 18 && row[5] == QLatin1String(c.name)) {
                items << row[4] + QLatin1Char('|') + row[14] + QStringLiteral("..") + row[15];
                itemFormats.insert(row[17]);
            }
        }
        EXPECT_EQ(strRow.toStdString(), c.codeTable);
        EXPECT_EQ(items.join(QStringLiteral(" | ")).toStdString(),
            c.items.join(QStringLiteral(" | ")).toStdString());
        EXPECT_LE(itemFormats.size(), 1);
        const auto listOf = [&labels](const QString& strName) {
            QStringList list;
            for (const QStringList& row : labels)
                if (row.size() == 3 && row[0] == strName && !strName.isEmpty())
                    list << row[1] + QLatin1Char('=') + row[2];
            return list.join(QStringLiteral(" | ")).toStdString();
        };
        EXPECT_EQ(listOf(strFormat), c.valueLabels.join(QStringLiteral(" | ")).toStdString());
        EXPECT_EQ(listOf(itemFormats.isEmpty() ? QString() : *itemFormats.begin()),
            c.itemLabels.join(QStringLiteral(" | ")).toStdString());
    }
}

TEST_F(ResponseOptions, EachOptionOfTheResponsePagesReachesTheDataFilesTheTextTheExportAndTheCodebooks)
{
    ASSERT_NO_FATAL_FAILURE(MakeSpecification());
    CVekDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Options.VEK"), false)) << m_prompt.All().toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectVariables(doc));
    ASSERT_NO_FATAL_FAILURE(Build(doc));

    const QString strArn = Interview(Path("Options.MUR"));
    const QString strElmArn = Interview(Path("Options.ELM"));
    ASSERT_NO_FATAL_FAILURE(KeyInEntryProgram());
    for (const QString& strData : { strArn, strElmArn, Path("Options.PEL") }) {
        SCOPED_TRACE(strData.toStdString());
        ASSERT_NO_FATAL_FAILURE(ExpectText(strData));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSpss(strArn));
    ASSERT_NO_FATAL_FAILURE(ExpectCodebooks(doc));
}

// A number of two decimal places between 30 and 250, made through its pages: a bound typed with decimals is
// refused naming its field; the bounds are stored as typed; the Test page, the value the preview answers
// with, and the built interview's range all read them as 30.00 to 250.00.
TEST_F(ResponseOptions, ANumbersWholeBoundsAreItsRangeAtItsDecimalPlacesFromThePageToTheInterview)
{
    std::unique_ptr<CVekApp> pApp;
    CVekFrame* pFrame = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewSpecification(pApp, Path("Options.VEK"), pFrame));
    CMainFrame* pMain = pApp->GetFrame();
    CVekDoc& doc = *pFrame->GetDocument();
    InsertElement(pFrame, "Data", [](QWidget* pView) {
        FillQuestion(pView, QStringLiteral("Subject?"), QStringLiteral("SUBJECT"), RT_NUMBER);
    });
    InsertElement(pFrame, "Data", [this](QWidget* pView) {
        FillQuestion(pView, QStringLiteral("Weight?"), QStringLiteral("WEIGHT"), RT_NUMBER);
        ASSERT_NO_FATAL_FAILURE(NumberPage(false, 2, 30, 250, kNoSpecials)(pView));
        CBlockSheetView* pSheet = Sheet(pView);
        QWidget* pResp = PageOf(pSheet, "CPageRespNumber");
        auto* pMin = Find<QLineEdit>(pResp, "Minimum value:");
        Type(pMin, QStringLiteral("30.00"));
        m_prompt.texts.clear();
        Click(pView->findChild<QPushButton*>(QStringLiteral("1")));
        QCoreApplication::processEvents();
        EXPECT_EQ(m_prompt.All(),
            QStringLiteral("Minimum value: Please enter an integer between -2147483648 and 2147483639."));
        Type(pMin, QStringLiteral("30"));

        auto* pTest = dynamic_cast<CPageTest*>(PageOf(pSheet, "CPageTestNumber"));
        ASSERT_NE(pTest, nullptr);
        for (int i = 0; i < pSheet->GetPageCount(); ++i)
            if (pSheet->GetPage(i) == pTest)
                pSheet->SetActivePage(i);
        QCoreApplication::processEvents();
        auto* pValue = Find<QLineEdit>(pTest, "Specified value:");
        for (const auto& [nType, pszShown] :
            { std::pair { 2U, "250.00" }, std::pair { 1U, "140.00" }, std::pair { 0U, "30.00" } }) {
            pTest->TypeList()->setCurrentIndex(pTest->TypeList()->findData(nType));
            EXPECT_EQ(pValue->text(), QString::fromLatin1(pszShown)) << nType;
        }
    });
    ASSERT_EQ(doc.GetElementCount(), 2u) << m_prompt.All().toStdString();
    vektest::FindAction(pMain->GetDocumentMenu(), ID_FILE_SAVE)->trigger();
    VEK_WAIT_TRUE(!doc.IsModified()) << m_prompt.All().toStdString();
    pApp.reset();

    CVekDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("Options.VEK"), false)) << m_prompt.All().toStdString();
    ASSERT_TRUE(ValidationErrors(reopened).isEmpty()) << ValidationErrors(reopened).join(u'|').toStdString();
    std::unique_ptr<CElementItems> pItems = reopened.ReadElement(1);
    auto* pData = dynamic_cast<CDataItems*>(pItems.get());
    ASSERT_NE(pData, nullptr);
    const auto* pNumber = dynamic_cast<const CRespNumberItems*>(pData->GetResponseItems());
    ASSERT_NE(pNumber, nullptr);
    EXPECT_EQ(pNumber->m_nDecimals, 2u);
    EXPECT_EQ(pNumber->m_lMin, 30);
    EXPECT_EQ(pNumber->m_lMax, 250);
    EXPECT_EQ(pNumber->m_nTestType, 0u);

    // The built interview's range.
    ASSERT_NO_FATAL_FAILURE(Build(reopened));
    screentest::ScreenHost screens;
    zaitest::ManualClock clock;
    auto pZai = std::make_unique<CZaiInt>(&screens, clock.Make());
    const QString strBase = Path("Options");
    ASSERT_TRUE(pZai->OpenInterview(strBase, QStringLiteral(".MUR"), strBase + QStringLiteral("_MUR"), false))
        << m_prompt.All().toStdString();
    CVekVar* pWeight = nullptr;
    for (UINT v = 0; v < pZai->GetDict().GetVarCount(); ++v)
        if (CVekVar* p = pZai->GetDict().GetVarInfo(v); p && p->m_strName == QLatin1String("WEIGHT"))
            pWeight = p;
    ASSERT_NE(pWeight, nullptr);
    const ZaiNumberLimits limits = ZaiNumberLimitsOf(*pWeight);
    const QString strPoint = QStringLiteral(".");
    EXPECT_EQ(ZaiJudgeNumber(QStringLiteral("29.99"), limits, strPoint).verdict, ZaiNumberVerdict::TooSmall);
    EXPECT_EQ(ZaiJudgeNumber(QStringLiteral("250.00"), limits, strPoint).verdict, ZaiNumberVerdict::Ok);
    EXPECT_EQ(ZaiJudgeNumber(QStringLiteral("250.01"), limits, strPoint).verdict, ZaiNumberVerdict::TooBig);

    // The preview answers with the test value as it puts it into its own dictionary's variable: 30.00,
    // which that range takes as typed.
    pData->SetVarMgmt(pWeight, &reopened.GetOptions(), reopened.GetTranslations(), 0);
    StoreTestValue(*pNumber, *pWeight, kEnglish, QDate());
    EXPECT_EQ(pWeight->GetDisp(), QStringLiteral("30.00"));
    EXPECT_EQ(pWeight->GetValue(), 3000);
    const ZaiNumberJudged judged = ZaiJudgeNumber(pWeight->GetDisp(), limits, strPoint);
    EXPECT_EQ(judged.verdict, ZaiNumberVerdict::Ok);
    EXPECT_EQ(judged.value.llScaled, pWeight->GetValue());
}

} // namespace

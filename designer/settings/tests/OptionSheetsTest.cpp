// Offscreen tests of the option sheets, the password dialogs and the option, language, properties and
// global-change commands, the last through the vek window's menus.
#include "common/Block.h"
#include "common/ui/VekCommandManager.h"
#include "designer/model/ElementItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/PropItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/VekLanguages.h"
#include "designer/model/tests/VekDocTestUtil.h"
#include "designer/settings/AspectControls.h"
#include "designer/settings/BuildPage.h"
#include "designer/settings/DlgLangs.h"
#include "designer/settings/DlgLanguage.h"
#include "designer/settings/DlgPass.h"
#include "designer/settings/OptionCommands.h"
#include "designer/settings/OptsSheets.h"
#include "designer/settings/PassRules.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekViews.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/FitScreen.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vekdoctest;

namespace {

// Turns a UTF-8 literal into a QString, so the expected captions and field texts below can be
// written as plain C strings.
QString S(const char* psz)
{
    return QString::fromUtf8(psz);
}

// Serializes the whole option set into a growing block that starts at position 0 and returns its
// bytes. The tests compare these bytes, so a single stray change to any stored field makes two
// packed sets differ.
QByteArray Packed(COptsItems& opts)
{
    CBlock block(GROW_RECORD);
    block.SetPosition(0);
    // A failed pack is reported but the function still returns whatever bytes the block holds, so
    // the comparison that follows also fails.
    EXPECT_TRUE(opts.PackData(&block));
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<int>(block.GetDataLength()));
}

// Runs act on the next modal dialog of type D and then sets *pbDone. The caller opens the dialog
// with a blocking call, so the check has to come from a timer that fires inside the dialog's own
// event loop.
template <typename D> void WhenModal(const std::function<void(D*)>& act, bool* pbDone)
{
    // The timer has no parent and deletes itself through deleteLater once it has found a dialog.
    // The lambda copies act and the pointer, so the caller's bool must outlive the wait.
    auto* pTimer = new QTimer;
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, act, pbDone] {
        // Each tick looks only at the active modal widget. Until a dialog of type D is active,
        // such as while a message box or a different dialog is in front, the tick does nothing and
        // polling goes on.
        if (auto* pDlg = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopping first means act cannot run twice, even when act itself spins the event
            // loop, for example by opening a nested dialog.
            pTimer->stop();
            pTimer->deleteLater();
            act(pDlg);
            *pbDone = true;
        }
    });
    // Polls every 20 ms.
    pTimer->start(20);
}

class OptionSheetsTest : public ::testing::Test
{
protected:
    // Each test starts from initialized options processed for the same language id that the data
    // sheets below are built with.
    void SetUp() override
    {
        m_opts.InitData();
        m_opts.Process(0x0409);
    }
    // The text of the most recent prompt, or an empty string when nothing has been shown. Failure
    // messages use it to show why a sheet refused OK.
    QString LastShown() const { return m_prompt.Log().isEmpty() ? QString() : m_prompt.Log().back().text; }
    // The scripted prompt records every message box the code under test shows.
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt so the prompt exists before it is installed and is uninstalled
    // before it is destroyed.
    platform::ScopedPrompt m_scoped { &m_prompt };
    COptsItems m_opts;
};

// ---- sheets ----

TEST_F(OptionSheetsTest, SheetsHaveTheirPagesAndAnUntouchedOkChangesNothing)
{
    // Packs the options before any sheet is opened, so the final comparison proves that opening
    // each sheet and pressing OK without edits wrote nothing.
    const QByteArray before = Packed(m_opts);
    {
        COptsIntvSheet sheet(&m_opts);
        EXPECT_EQ(sheet.PageCount(), 5);
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    {
        COptsDataSheet sheet(&m_opts, 0x0409);
        EXPECT_EQ(sheet.PageCount(), 12);
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    {
        COptsProdSheet sheet(&m_opts);
        EXPECT_EQ(sheet.PageCount(), 2);
        // Margins in inches, spacing in points (twice the stored value).
        QStringList shown;
        // Collects every label on the first production page, so the check can look for the
        // formatted margin and spacing texts without knowing which label holds them.
        for (QLabel* p : sheet.Page(0)->findChildren<QLabel*>())
            shown << p->text();
        EXPECT_TRUE(shown.contains(S("3/4\""))) << shown.join(S("|")).toStdString();
        // For example, a stored spacing of 6 must show as "12 pt".
        EXPECT_TRUE(shown.contains(QStringLiteral("%1 pt").arg(2 * m_opts.GetUint(OPT_SPACE_QUESTIONS))));
        // The screen colours in colour samples and the two sizes in aspect controls, none of them editable.
        const QList<CColorBox*> boxes = sheet.Page(1)->findChildren<CColorBox*>();
        // One colour sample for each stored screen colour.
        ASSERT_EQ(boxes.size(), static_cast<qsizetype>(m_opts.m_arrColors.size()));
        const QList<CAspect*> aspects = sheet.Page(1)->findChildren<CAspect*>();
        ASSERT_EQ(aspects.size(), 2);
        EXPECT_EQ(aspects[0]->GetRatio(), m_opts.GetInt(OPT_QUESTION_SIZE));
        EXPECT_EQ(aspects[1]->GetRatio(), m_opts.GetInt(OPT_BUTTON_SIZE));
        EXPECT_FALSE(aspects[0]->isEnabled());
        EXPECT_FALSE(aspects[1]->isEnabled());
        // The second page offers no text field at all, so nothing on it can be typed into.
        EXPECT_FALSE(sheet.Page(1)->findChildren<QLineEdit*>().size() > 0);
        sheet.accept();
    }
    EXPECT_EQ(Packed(m_opts), before);
}

// The study's sites are one of two choices, each with its own label: 1 multiple
// sites, 2 a single site (the default).
TEST_F(OptionSheetsTest, StudySitesOfferTwoChoicesEachWithItsOwnLabel)
{
    // Stored 2 checks radios[1] ("at a single site"); the test then checks radios[0], and OK must
    // store 3 - 2 = 1. The second pass runs the same steps the other way round.
    for (const int iStored : { 2, 1 }) {
        SCOPED_TRACE(iStored);
        // Word 1 is the study-sites option that the sheet shows in the "item1" box.
        m_opts.SetWord(1, static_cast<DWORD>(iStored));
        COptsIntvSheet sheet(&m_opts);
        COptsPage* pPage = sheet.PageByTitle(S("Study Configuration"));
        ASSERT_NE(pPage, nullptr);
        // Controls on the pages are found by the object name "item" plus their option number.
        QWidget* pBox = pPage->findChild<QWidget*>(S("item1"));
        ASSERT_NE(pBox, nullptr);
        const QList<QRadioButton*> radios = pBox->findChildren<QRadioButton*>();
        ASSERT_EQ(radios.size(), 2);
        EXPECT_EQ(radios[0]->text(), S("at multiple sites"));
        EXPECT_EQ(radios[1]->text(), S("at a single site"));
        // The stored choice is the one shown; the other one stores its own value.
        EXPECT_TRUE(radios[iStored - 1]->isChecked());
        EXPECT_FALSE(radios[2 - iStored]->isChecked());
        radios[2 - iStored]->setChecked(true);
        sheet.accept();
        ASSERT_EQ(sheet.result(), QDialog::Accepted) << LastShown().toStdString();
        EXPECT_EQ(m_opts.GetInt(1), 3 - iStored);
    }
}

// One row of the edit table: which sheet and page to open, which numbered control to change, and
// what must then be stored.
struct EditCase
{
    bool bInterview;
    const char* pszPage;
    UINT nItem;
    // For a check box the test only toggles it, so dwExpect is the word after one toggle.
    const char* pszText; // null: toggle the box
    DWORD dwExpect;
    // When set, the field is a string option and dwExpect is ignored.
    const char* pszExpect; // a text field's stored text
};

class SheetEditCases : public OptionSheetsTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(SheetEditCases, OneEditChangesExactlyItsField)
{
    const EditCase c = GetParam();
    // The expected options are a copy of the current ones with just this row's field changed. The
    // packed comparison then fails if the sheet writes anything else.
    COptsItems expected(m_opts);
    if (c.pszExpect)
        expected.SetString(c.nItem, S(c.pszExpect));
    else
        expected.SetWord(c.nItem, c.dwExpect);
    const QByteArray want = Packed(expected);

    std::unique_ptr<COptsSheet> pSheet;
    if (c.bInterview)
        pSheet = std::make_unique<COptsIntvSheet>(&m_opts);
    else
        pSheet = std::make_unique<COptsDataSheet>(&m_opts, 0x0409);
    COptsPage* pPage = pSheet->PageByTitle(S(c.pszPage));
    ASSERT_NE(pPage, nullptr);
    QWidget* pControl = pPage->findChild<QWidget*>(QStringLiteral("item%1").arg(c.nItem));
    ASSERT_NE(pControl, nullptr);
    // Only check boxes and line edits are edited here. A control of any other type is left as it
    // is, and the row then expects a change that never happens.
    if (auto* pBox = qobject_cast<QCheckBox*>(pControl))
        pBox->setChecked(!pBox->isChecked());
    else if (auto* pEdit = qobject_cast<QLineEdit*>(pControl))
        pEdit->setText(S(c.pszText));
    pSheet->accept();
    ASSERT_EQ(pSheet->result(), QDialog::Accepted) << LastShown().toStdString();
    EXPECT_EQ(Packed(m_opts), want);
}

INSTANTIATE_TEST_SUITE_P(Table, SheetEditCases,
    ::testing::Values(EditCase { true, "Study Configuration", 5, nullptr, 1, nullptr },
        EditCase { true, "Identifier Variables", 3, "INTVR", 0, "INTVR" },
        EditCase { true, "Date/Time Variables", 10, " ENDD ", 0, "ENDD" },
        EditCase { true, "Applicability", 13, nullptr, 0, nullptr },
        EditCase { false, "Data Elements", 40, "QN", 0, "QN" },
        EditCase { false, "Standard Codes", 47, "3", 3, nullptr },
        EditCase { false, "Numbers", 97, "500", 500, nullptr },
        EditCase { false, "Text", 101, "40", 40, nullptr }, EditCase { false, "Dates", 57, "1", 1, nullptr },
        EditCase { false, "Special Codes", 106, "8..1", 0, "8..1" },
        EditCase { false, "Calculations", 128, "-5", static_cast<DWORD>(-5), nullptr },
        EditCase { false, "Dates", 61, "800000", 800000, nullptr },
        EditCase { false, "Times", 71, "3600", 3600, nullptr },
        EditCase { false, "Times", 72, "", 0x7FFFFFFE, nullptr }));

// One refused edit on the data sheet: the page, the numbered field, and text that OK must reject.
struct RefusalCase
{
    const char* pszPage;
    UINT nItem;
    const char* pszText;
};

class SheetRefusalCases : public OptionSheetsTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(SheetRefusalCases, ARefusalKeepsTheSheetOpenAndWritesNothing)
{
    const RefusalCase c = GetParam();
    const QByteArray before = Packed(m_opts);
    COptsDataSheet sheet(&m_opts, 0x0409);
    COptsPage* pPage = sheet.PageByTitle(S(c.pszPage));
    ASSERT_NE(pPage, nullptr);
    // Every refusal row names a line edit, so the control is looked up as one directly.
    auto* pEdit = pPage->findChild<QLineEdit*>(QStringLiteral("item%1").arg(c.nItem));
    ASSERT_NE(pEdit, nullptr);
    pEdit->setText(S(c.pszText));
    sheet.accept();
    // A refusal leaves the result unaccepted. The sheet also shows a message, switches to the page
    // of the bad field and writes nothing.
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(LastShown().isEmpty());
    EXPECT_EQ(sheet.CurrentPage(), pPage);
    EXPECT_EQ(Packed(m_opts), before);
}

INSTANTIATE_TEST_SUITE_P(Table, SheetRefusalCases,
    ::testing::Values(RefusalCase { "Standard Codes", 47, "1" }, // equal to yes
        RefusalCase { "Standard Codes", 46, "10" }, RefusalCase { "Text", 101, "0" },
        RefusalCase { "Special Codes", 106, "9x" }, RefusalCase { "Data Elements", 42, "" },
        RefusalCase { "Numbers", 97, "0" }, // not above the low limit
        RefusalCase { "Text", 100, "21" }, // more shown than allowed
        RefusalCase { "Standard Codes", 137, "10" }, RefusalCase { "Dates", 60, "x" }));

TEST_F(OptionSheetsTest, TheDataSheetStoresTheFieldsKeptApartFromTheNumberedOnes)
{
    // The pick-one minimum and the default response type are not among the numbered words.
    COptsItems expected(m_opts);
    // The pick-one minimum is a member of its own, not a numbered word, so it is set directly on
    // the expected copy.
    expected.m_nPickOneMin = 3;
    expected.SetWord(43, RT_NUMBER);
    const QByteArray want = Packed(expected);
    COptsDataSheet sheet(&m_opts, 0x0409);
    // On the sheet, the pick-one minimum is the line edit named item137.
    sheet.PageByTitle(S("Standard Codes"))->findChild<QLineEdit*>(S("item137"))->setText(S("3"));
    auto* pType = sheet.PageByTitle(S("Data Elements"))->findChild<QComboBox*>(S("item43"));
    ASSERT_NE(pType, nullptr);
    // The default response type starts as Yes/No. Choosing "Number" must store RT_NUMBER in word
    // 43.
    EXPECT_EQ(pType->currentText(), S("Yes/No"));
    pType->setCurrentIndex(pType->findText(S("Number")));
    sheet.accept();
    ASSERT_EQ(sheet.result(), QDialog::Accepted) << LastShown().toStdString();
    EXPECT_EQ(Packed(m_opts), want);
}

TEST_F(OptionSheetsTest, TheYearFormsAreTheDateElementsSoAFixedYearReachesNewElements)
{
    COptsDataSheet sheet(&m_opts, 0x0409);
    COptsPage* pPage = sheet.PageByTitle(S("Dates"));
    auto* pBox = pPage->findChild<QWidget*>(S("item54"));
    ASSERT_NE(pBox, nullptr);
    const QList<QRadioButton*> forms = pBox->findChildren<QRadioButton*>();
    // Five year forms. Only the fifth, "Fixed at:", enables the fixed-year field item55.
    ASSERT_EQ(forms.size(), 5);
    EXPECT_EQ(forms[4]->text(), S("Fixed  at:"));
    QWidget* pFixed = pPage->findChild<QWidget*>(S("item55"));
    EXPECT_FALSE(pFixed->isEnabled());
    forms[4]->setChecked(true);
    EXPECT_TRUE(pFixed->isEnabled());
    sheet.accept();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    // Date response items built from the options after OK pick up the chosen form as year format
    // 4, the index of the fifth radio. This is how a fixed year reaches elements created later.
    CRespDateItems date(&m_opts);
    date.Initialize();
    EXPECT_EQ(date.m_iYearFormat, 4);
}

// One click on the Styles page and the whole style word expected after it.
struct StyleCase
{
    // The page is searched for a button with exactly this text, trailing period included.
    const char* pszGroup; // a radio's text, or a check box's
    // The full word after this click, not a single bit. In a list of clicks, the last entry is the
    // final expected word.
    DWORD dwWord;
};

class StylePageCases : public OptionSheetsTest, public ::testing::WithParamInterface<std::vector<StyleCase>>
{
};

// The default word 0x48D00: to the right of the question, circling a value, the list shown with
// special codes, labels to the right, branch to the right, underscores.
TEST_P(StylePageCases, ChoicesMakeTheDocumentedBits)
{
    // Bits 0x03 are set although the page shows no control for them. The final check requires them
    // to survive every choice.
    m_opts.SetWord(OPT_STYLE, 0x48D00 | 0x03); // an indent the page does not show
    COptsDataSheet sheet(&m_opts, 0x0409);
    auto* pPage = qobject_cast<COptsStylePage*>(sheet.PageByTitle(S("Styles")));
    ASSERT_NE(pPage, nullptr);
    DWORD dwWant = 0;
    for (const StyleCase& c : GetParam()) {
        QAbstractButton* pHit = nullptr;
        // The last button whose text matches wins. The check that follows requires that this
        // button is enabled.
        for (QAbstractButton* p : pPage->findChildren<QAbstractButton*>()) {
            if (p->text() == S(c.pszGroup))
                pHit = p;
        }
        ASSERT_NE(pHit, nullptr) << c.pszGroup;
        ASSERT_TRUE(pHit->isEnabled()) << c.pszGroup;
        pHit->click();
        // Only the last case's word is kept, since each entry already includes the effect of the
        // clicks before it.
        dwWant = c.dwWord;
    }
    sheet.accept();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    // For example, "below question." alone gives 0x48C00 | 0x03 = 0x48C03, which is the default
    // with bit 0x100 cleared.
    EXPECT_EQ(m_opts.GetDword(OPT_STYLE), dwWant | 0x03);
}

INSTANTIATE_TEST_SUITE_P(Table, StylePageCases,
    ::testing::Values(std::vector<StyleCase> { { "below question.", 0x48C00 } },
        std::vector<StyleCase> { { "writing the value.", 0x48F00 } },
        std::vector<StyleCase> { { "writing the value.", 0x48F00 }, { "Display list of values.", 0x48B00 } },
        std::vector<StyleCase> { { "circling a label.", 0x148D00 } },
        std::vector<StyleCase> { { "below response set (footnoted).", 0x58D00 } },
        std::vector<StyleCase> { { "to left of response set.", 0x68D00 } },
        std::vector<StyleCase> { { "horizontally.", 0x49D00 }, { "above values.", 0x43D00 } },
        std::vector<StyleCase> { { "writing the value.", 0x48F00 }, { "4-sided box.", 0x88F00 } },
        std::vector<StyleCase> { { "Include special codes in list.", 0x48500 } }));

TEST_F(OptionSheetsTest, StylesPageEnablesTheChoicesThatApply)
{
    COptsDataSheet sheet(&m_opts, 0x0409);
    auto* pPage = qobject_cast<COptsStylePage*>(sheet.PageByTitle(S("Styles")));
    ASSERT_NE(pPage, nullptr);
    // Circling: the list is shown and the written-value choices do not apply.
    EXPECT_TRUE(pPage->DisplayList()->isChecked());
    EXPECT_FALSE(pPage->DisplayList()->isEnabled());
    EXPECT_FALSE(pPage->Written()->button(0)->isEnabled());
    EXPECT_FALSE(pPage->Labels()->button(2)->isVisibleTo(pPage));
    // The second record-by choice turns on the written-value choices and lets the list be
    // switched.
    pPage->RecordBy()->button(1)->click();
    EXPECT_TRUE(pPage->Written()->button(0)->isEnabled());
    EXPECT_TRUE(pPage->DisplayList()->isEnabled());
    // Turning the list off disables the horizontal direction, the special codes and the first
    // label choice. The next click turns the list back on.
    pPage->DisplayList()->click();
    EXPECT_FALSE(pPage->Direction()->button(1)->isEnabled());
    EXPECT_FALSE(pPage->SpecialCodes()->isEnabled());
    EXPECT_FALSE(pPage->Labels()->button(0)->isEnabled());
    pPage->DisplayList()->click();
    pPage->Direction()->button(1)->click();
    // "Above" labels are offered only for a horizontal list.
    EXPECT_TRUE(pPage->Labels()->button(2)->isVisibleTo(pPage));
    pPage->Labels()->button(2)->click();
    // Back to a vertical list: "above" is not offered and the labels go to the left.
    pPage->Direction()->button(0)->click();
    EXPECT_FALSE(pPage->Labels()->button(2)->isVisibleTo(pPage));
    // Switching back to vertical while "above" was chosen moves the labels to the left choice, so
    // the stored word never keeps a placement the page cannot show.
    EXPECT_TRUE(pPage->Labels()->button(0)->isChecked());
}

TEST_F(OptionSheetsTest, OptionCommandsFollowTheActiveView)
{
    auto pDoc = NewDoc();
    struct Row
    {
        UINT nID;
        bool bWithElementView;
    };
    // bWithElementView tells whether the command is also enabled when the element view, not the
    // list view, is active.
    const Row rows[] = { { COptionCommands::ID_OPTIONS_INTERVIEW, true },
        { COptionCommands::ID_OPTIONS_DATA, false }, { COptionCommands::ID_OPTIONS_PRODUCT, true },
        { COptionCommands::ID_OPTIONS_USER_RESET, false }, { COptionCommands::ID_OPTIONS_USER_SAVE, false },
        { COptionCommands::ID_OPTIONS_SYSTEM_RESET, true }, { COptionCommands::ID_OPTIONS_FONT, false } };
    for (const Row& r : rows) {
        for (const bool bList : { true, false }) {
            COptionCommands::Context ctx;
            ctx.pDoc = pDoc.get();
            ctx.bListView = bList;
            CVekCmdUI ui(r.nID, -1, -1, -1);
            // OnUpdateCmdUI returns true when it handles the id. Every option command must be
            // handled.
            ASSERT_TRUE(COptionCommands::OnUpdateCmdUI(ui, ctx));
            EXPECT_EQ(ui.m_bEnabled, bList || r.bWithElementView) << r.nID << " list view " << bList;
            ctx.pDoc = nullptr;
            // The same id with no document must come out disabled, whichever view is active.
            COptionCommands::OnUpdateCmdUI(ui, ctx);
            EXPECT_FALSE(ui.m_bEnabled) << r.nID;
        }
    }
}

TEST_F(OptionSheetsTest, DataDefaultsKeepTheValidationThatInterviewOptionsDrop)
{
    auto pDoc = NewDoc();
    // Marks the document as validated. The data sheet must keep that mark, and the interview sheet
    // must clear it.
    pDoc->SetValidated(true, 0);
    ASSERT_TRUE(pDoc->IsValidated());
    COptionCommands::Context ctx;
    ctx.pDoc = pDoc.get();
    bool bDone = false;
    bool bSheetValidated = false;
    // The handler is armed before the command runs, because the command opens the sheet modally
    // and blocks.
    WhenModal<COptsDataSheet>(
        [&bSheetValidated](COptsDataSheet* p) {
            // The sheet is given the document's validated state while it is open.
            bSheetValidated = p->IsValidated();
            p->PageByTitle(S("Text"))->findChild<QLineEdit*>(S("item101"))->setText(S("30"));
            p->accept();
        },
        &bDone);
    COptionCommands::OnCommand(COptionCommands::ID_OPTIONS_DATA, ctx);
    VEK_WAIT_TRUE(bDone);
    EXPECT_TRUE(bSheetValidated);
    EXPECT_EQ(pDoc->GetOptions().GetUint(101), 30u);
    EXPECT_TRUE(pDoc->IsValidated());

    bDone = false;
    WhenModal<COptsIntvSheet>(
        [](COptsIntvSheet* p) {
            // Toggling item 13 is a change to the interview options, and after OK that change
            // clears the validated mark.
            p->PageByTitle(S("Applicability"))->findChild<QCheckBox*>(S("item13"))->click();
            p->accept();
        },
        &bDone);
    COptionCommands::OnCommand(COptionCommands::ID_OPTIONS_INTERVIEW, ctx);
    VEK_WAIT_TRUE(bDone);
    EXPECT_FALSE(pDoc->IsValidated());
}

TEST_F(OptionSheetsTest, ButtonFilesAndKeysOfTheSheetsLanguage)
{
    // Processing a second language id makes it current at index 1, and the per-language keys and
    // button files below are read from that slot.
    m_opts.Process(0x040C);
    ASSERT_EQ(m_opts.m_arrLCIDs.GetCurrentIndex(), 1);
    // With a stored key of "NN", the field buttonKey1 shows "N". Typing "M" there must store "NM",
    // so that field edits the second character of the current language's key string.
    m_opts.m_arrKeys[1] = QStringLiteral("NN");
    COptsItems expected(m_opts);
    // Button file 0 of language slot 1 becomes "OUI". Nothing else is expected to change.
    expected.m_arrLang[1].arrButtonFiles[0] = QStringLiteral("OUI");
    expected.m_arrKeys[1] = QStringLiteral("NM");
    const QByteArray want = Packed(expected);
    COptsDataSheet sheet(&m_opts, 0x040C);
    COptsPage* pPage = sheet.PageByTitle(S("Standard Codes"));
    EXPECT_EQ(pPage->findChild<QLineEdit*>(S("buttonKey1"))->text(), S("N"));
    pPage->findChild<QLineEdit*>(S("buttonFile0"))->setText(S("OUI"));
    pPage->findChild<QLineEdit*>(S("buttonKey1"))->setText(S("M"));
    sheet.accept();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(Packed(m_opts), want);
}

TEST_F(OptionSheetsTest, SecurityPageFlagsAndPasswords)
{
    COptsIntvSheet sheet(&m_opts);
    auto* pPage = static_cast<CSecurityPage*>(sheet.PageByTitle(S("Security")));
    ASSERT_NE(pPage, nullptr);
    // A fresh option set starts with no encryption. Adding a read password is then disabled
    // because no setting needs one.
    EXPECT_TRUE(pPage->Choice(EncryptChoice::None)->isChecked());
    EXPECT_EQ(pPage->ReadButton()->text(), S("&Add..."));
    EXPECT_FALSE(pPage->ReadButton()->isEnabled());
    EXPECT_TRUE(pPage->Choice(EncryptChoice::Default)->text().contains(S("obfuscation")));

    // Key exchange without a read password is refused.
    pPage->Choice(EncryptChoice::KeyExchange)->click();
    EXPECT_TRUE(pPage->ReadButton()->isEnabled());
    EXPECT_TRUE(pPage->ResumeBox()->isEnabled());
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(LastShown(), S("A read password is required for the current encryption setting."));
    EXPECT_EQ(m_opts.m_dwEncryption, 0u);

    // The read password through the add dialog.
    bool bDone = false;
    // The add dialog opens modally from the button click, so it is filled in through the timer:
    // both fields masked and the same text typed twice.
    WhenModal<CDlgPassAdd>(
        [](CDlgPassAdd* p) {
            EXPECT_EQ(p->Field(0)->echoMode(), QLineEdit::Password);
            EXPECT_EQ(p->Field(1)->echoMode(), QLineEdit::Password);
            p->Field(0)->setText(S("reader password"));
            p->Field(1)->setText(S("reader password"));
            p->accept();
        },
        &bDone);
    pPage->ReadButton()->click();
    VEK_WAIT_TRUE(bDone);
    EXPECT_EQ(m_prompt.Log().back().icon, platform::Icon::Information);
    EXPECT_EQ(LastShown(), S("Password has been saved."));
    EXPECT_EQ(pPage->ReadButton()->text(), S("&Change..."));
    EXPECT_TRUE(pPage->ReadDelete()->isEnabled());
    // Once a read password exists, "No encryption" and "Default" are disabled.
    EXPECT_FALSE(pPage->Choice(EncryptChoice::None)->isEnabled());
    EXPECT_FALSE(pPage->Choice(EncryptChoice::Default)->isEnabled());

    pPage->ResumeBox()->setChecked(true);
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // Key exchange with the resume box checked stores 0x1018. The reminder test below stores 0x18
    // for key exchange chosen without touching that box.
    EXPECT_EQ(m_opts.m_dwEncryption, 0x1018u);
    // The password is kept in a form that Verify can check against the clear text. Here the read
    // password is checked.
    EXPECT_TRUE(CPassRules::Verify(m_opts, true, S("reader password")));
}

// Every encryption choice and back to "No encryption": a password setting chosen by mistake locks nothing,
// and deleting the read password frees "No encryption" and "Default" again, so the sheet can always be left
// with OK.
TEST_F(OptionSheetsTest, SecurityPageWalksEveryChoiceAndBackToNoEncryption)
{
    // True while both choices that need no password can still be picked.
    const auto weakEnabled = [](CSecurityPage* p) {
        return p->Choice(EncryptChoice::None)->isEnabled() && p->Choice(EncryptChoice::Default)->isEnabled();
    };
    {
        COptsIntvSheet sheet(&m_opts);
        auto* pPage = static_cast<CSecurityPage*>(sheet.PageByTitle(S("Security")));
        ASSERT_NE(pPage, nullptr);
        // Going back and forth among the password settings without adding a password must never
        // disable the two choices that need none.
        for (EncryptChoice c : { EncryptChoice::Default, EncryptChoice::ReadPassword,
                 EncryptChoice::KeyExchange, EncryptChoice::ReadPassword, EncryptChoice::Default }) {
            pPage->Choice(c)->click();
            EXPECT_TRUE(pPage->Choice(c)->isChecked());
            EXPECT_TRUE(weakEnabled(pPage)) << static_cast<int>(c);
        }
        // Leaving key exchange chosen without a password makes OK refuse. Choosing "No encryption"
        // then lets the same sheet close with 0 stored.
        pPage->Choice(EncryptChoice::KeyExchange)->click();
        sheet.accept();
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(LastShown(), S("A read password is required for the current encryption setting."));
        pPage->Choice(EncryptChoice::None)->click();
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(m_opts.m_dwEncryption, 0u);
    }

    COptsIntvSheet sheet(&m_opts);
    auto* pPage = static_cast<CSecurityPage*>(sheet.PageByTitle(S("Security")));
    ASSERT_NE(pPage, nullptr);
    pPage->Choice(EncryptChoice::ReadPassword)->click();
    bool bDone = false;
    WhenModal<CDlgPassAdd>(
        [](CDlgPassAdd* p) {
            p->Field(0)->setText(S("reader password"));
            p->Field(1)->setText(S("reader password"));
            p->accept();
        },
        &bDone);
    pPage->ReadButton()->click();
    VEK_WAIT_TRUE(bDone);
    EXPECT_FALSE(pPage->Choice(EncryptChoice::None)->isEnabled());
    EXPECT_FALSE(pPage->Choice(EncryptChoice::Default)->isEnabled());
    // With a password stored, even choosing key exchange keeps "No encryption" and "Default"
    // disabled.
    pPage->Choice(EncryptChoice::KeyExchange)->click();
    EXPECT_FALSE(weakEnabled(pPage));

    bDone = false;
    WhenModal<CDlgPassDel>(
        [](CDlgPassDel* p) {
            p->Field(0)->setText(S("reader password"));
            p->accept();
        },
        &bDone);
    // Deleting the read password needs the current one typed once. Afterwards the weaker choices
    // are enabled again and the button goes back to "&Add...".
    pPage->ReadDelete()->click();
    VEK_WAIT_TRUE(bDone);
    EXPECT_EQ(LastShown(), S("Password has been deleted."));
    EXPECT_TRUE(m_opts.m_readPassword.isEmpty());
    EXPECT_TRUE(weakEnabled(pPage));
    EXPECT_EQ(pPage->ReadButton()->text(), S("&Add..."));
    EXPECT_FALSE(pPage->ReadDelete()->isEnabled());

    // Key exchange is still chosen and has no password now: OK asks for one until "No encryption" is chosen.
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(LastShown(), S("A read password is required for the current encryption setting."));
    pPage->Choice(EncryptChoice::None)->click();
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(m_opts.m_dwEncryption, 0u);
    EXPECT_TRUE(m_opts.m_readPassword.isEmpty());
}

TEST_F(OptionSheetsTest, PasswordDialogsStayOpenOnARefusal)
{
    QString a = S("reader password"), b = a;
    // Adds a read password directly through the rules, then keeps its stored form to prove that
    // the failed dialogs below leave it untouched.
    ASSERT_EQ(CPassRules::Add(m_opts, true, a, b).nMessage, IDS_PASS_SAVED);
    const QByteArray word = m_opts.m_readPassword;

    CDlgPassDel del;
    del.SetItems(&m_opts, true);
    del.Field(0)->setText(S("wrong password"));
    // A wrong password is refused with a message. The dialog stays unaccepted, its field is
    // cleared for re-entry, and the stored password is unchanged.
    del.accept();
    EXPECT_EQ(LastShown(), S("Unable to verify password.  Please re-enter."));
    EXPECT_NE(del.result(), QDialog::Accepted);
    EXPECT_TRUE(del.Field(0)->text().isEmpty());
    EXPECT_EQ(m_opts.m_readPassword, word);

    CDlgPassAdd add;
    // false selects the update password, so mismatched fields must leave m_updatePassword empty.
    add.SetItems(&m_opts, false);
    add.Field(0)->setText(S("abcdefg1"));
    add.Field(1)->setText(S("abcdefg2"));
    add.accept();
    EXPECT_EQ(LastShown(), S("The password fields do not match."));
    EXPECT_TRUE(m_opts.m_updatePassword.isEmpty());

    // Cancel changes nothing and leaves no text in the fields.
    CDlgPassModify modify;
    modify.SetItems(&m_opts, true);
    modify.Field(0)->setText(S("reader password"));
    // Rejecting clears the typed text, so no password stays in a hidden dialog.
    modify.reject();
    EXPECT_TRUE(modify.Field(0)->text().isEmpty());
    EXPECT_EQ(m_opts.m_readPassword, word);
}

TEST_F(OptionSheetsTest, GlobalDialogMakesOneBitSet)
{
    CDlgGlobal dlg;
    // Accepting with no boxes checked reports no changes.
    dlg.accept();
    EXPECT_EQ(dlg.GetChanges(), 0u);
    dlg.Box(0x2)->setChecked(true);
    dlg.Box(0x400)->setChecked(true);
    dlg.Box(0x10)->setChecked(true);
    // Each box adds its own bit: 0x2 | 0x400 | 0x10 = 0x412.
    dlg.accept();
    EXPECT_EQ(dlg.GetChanges(), 0x412u);
}

TEST_F(OptionSheetsTest, FontsDialogCancelKeepsTheChangedFontButNotTheModifiedFlag)
{
    auto pDoc = NewDoc();
    pDoc->SetModifiedFlag(false);
    // Replaces the font chooser with one that always picks "Chosen Face", so no real font dialog
    // opens. The previous chooser is kept and put back afterwards.
    const CDlgFonts::FontPicker previous = CDlgFonts::SetFontPicker([](CRichFontInfo& font, QWidget*) {
        font.m_strName = QStringLiteral("Chosen Face");
        return true;
    });
    CDlgFonts dlg;
    dlg.SetItems(pDoc.get());
    ASSERT_EQ(dlg.List()->topLevelItemCount(), 1);
    // A language change runs the chooser for the selected row at once, and the list shows the new
    // face in column 1.
    dlg.OnLangChange();
    EXPECT_EQ(dlg.List()->topLevelItem(0)->text(1), S("Chosen Face"));
    dlg.reject();
    CDlgFonts::SetFontPicker(previous);
    // After Cancel the document keeps the chosen face but is not marked modified.
    EXPECT_EQ(pDoc->GetFontForLng(pDoc->GetLanguages()[0])->m_strName, S("Chosen Face"));
    EXPECT_FALSE(pDoc->IsModified());
    VekLogFont log;
    log.faceName = S("Face");
    log.height = -24;
    log.weight = 700;
    log.italic = true;
    CRichFontInfo font;
    // A height of -24 gives a size of 24. The style word comes out 0 here even with weight 700 and
    // italic set.
    CDlgFonts::ApplyChoice(font, log);
    EXPECT_EQ(font.m_lSize, 24);
    EXPECT_EQ(font.m_wStyle, 0);
}

// A caption's "&" marks its access key instead of showing: every caption that has one leads to its control.
// The small password dialogs are as wide as their titles need, and the sheets show every tab, at 1024x768.
TEST_F(OptionSheetsTest, CaptionsMarkTheirAccessKeysAndDialogsShowTheirTitlesAndTabs)
{
    auto pDoc = NewDoc();
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<CDlgFonts>());
    dialogs.push_back(std::make_unique<CDlgLangs>(pDoc.get()));
    dialogs.push_back(std::make_unique<CDlgPassAdd>());
    dialogs.push_back(std::make_unique<CDlgPassModify>());
    dialogs.push_back(std::make_unique<CDlgPassDel>());
    dialogs.push_back(std::make_unique<COptsIntvSheet>(&m_opts));
    dialogs.push_back(std::make_unique<COptsDataSheet>(&m_opts, 0x0409));
    dialogs.push_back(std::make_unique<COptsProdSheet>(&m_opts));
    for (const std::unique_ptr<QDialog>& pDialog : dialogs) {
        SCOPED_TRACE(pDialog->windowTitle().toStdString());
        for (QLabel* pLabel : pDialog->findChildren<QLabel*>()) {
            // "&&" shows a literal ampersand, so those pairs are removed first. Any "&" left marks
            // an access key and needs a buddy control to lead to.
            QString strText = pLabel->text();
            strText.remove(S("&&"));
            if (strText.contains(QLatin1Char('&')))
                EXPECT_NE(pLabel->buddy(), nullptr) << pLabel->text().toStdString() << " shows its ampersand";
        }
        // Each dialog is shown on a small screen, checked for a fully visible title and tabs,
        // captured under a name without spaces, and then hidden before the next one.
        fitscreen::ShowDialogOnSmallScreen(pDialog.get());
        fitscreen::ExpectTitleAndTabsShown(pDialog.get());
        fitscreen::Shot(pDialog.get(), S("caption_") + pDialog->windowTitle().remove(QLatin1Char(' ')));
        pDialog->hide();
    }
}

TEST_F(OptionSheetsTest, InterviewOptionsCancelReloadsAndTheReminderFollowsAChangeToKeyExchange)
{
    auto pDoc = NewDoc();
    CVekDoc* pRaw = pDoc.get();
    COptionCommands::Context ctx;
    ctx.pDoc = pRaw;
    pDoc->SetModifiedFlag(false);
    // The file bytes before the sheet opens. A canceled sheet must leave them identical.
    const QByteArray before = FileBytes(*pDoc);

    // A password added while the sheet is open, then Cancel: the stored options come back.
    bool bDone = false;
    WhenModal<COptsIntvSheet>(
        [pRaw](COptsIntvSheet* p) {
            QString a = S("reader password"), b = a;
            // The password is added to the document's options behind the open sheet. Cancel must
            // read the stored options back, so it disappears.
            EXPECT_EQ(CPassRules::Add(pRaw->GetOptions(), true, a, b).nMessage, IDS_PASS_SAVED);
            p->reject();
        },
        &bDone);
    COptionCommands::OnInterviewOptions(ctx);
    // Checked without waiting: the test expects the modal sheet to have been handled by the time
    // the command returns.
    EXPECT_TRUE(bDone);
    EXPECT_TRUE(pDoc->GetOptions().m_readPassword.isEmpty());
    EXPECT_EQ(FileBytes(*pDoc), before);
    EXPECT_FALSE(pDoc->IsModified());

    // Key exchange chosen: OK stores the options and shows the reminder.
    const auto chooseKeyExchange = [pRaw](COptsIntvSheet* p) {
        QString a = S("reader password"), b = a;
        CPassRules::Add(pRaw->GetOptions(), true, a, b);
        auto* pPage = static_cast<CSecurityPage*>(p->PageByTitle(S("Security")));
        pPage->Choice(EncryptChoice::KeyExchange)->click();
        p->accept();
    };
    bDone = false;
    WhenModal<COptsIntvSheet>(chooseKeyExchange, &bDone);
    // The prompt count before the command. A new prompt must follow a change to key exchange.
    const qsizetype nShown = m_prompt.Log().size();
    COptionCommands::OnInterviewOptions(ctx);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(pDoc->GetOptions().m_dwEncryption, 0x18u);
    ASSERT_GT(m_prompt.Log().size(), nShown);
    EXPECT_TRUE(LastShown().startsWith(S("When using Key exchange data encryption")));
    // Reading the options again from the document proves that the encryption and the password were
    // stored, not only held in memory.
    ASSERT_TRUE(pDoc->ReadOptions());
    EXPECT_EQ(pDoc->GetOptions().m_dwEncryption, 0x18u);
    EXPECT_FALSE(pDoc->GetOptions().m_readPassword.isEmpty());

    // The flags unchanged: no reminder.
    bDone = false;
    // OK with unchanged encryption flags must show no further prompt.
    WhenModal<COptsIntvSheet>([](COptsIntvSheet* p) { p->accept(); }, &bDone);
    const qsizetype nAfter = m_prompt.Log().size();
    COptionCommands::OnInterviewOptions(ctx);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(m_prompt.Log().size(), nAfter);
}

// ---- through the vek window ----

class TestVekApp : public CVekApp
{
protected:
    // Returns no file, so no new-file chooser opens during the test.
    QString ChooseNewFile() override { return QString(); }
};

using vektest::FindAction;

// Static, so the file chooser set below can return it without capturing anything.
QString s_strOptionsFile;

TEST_F(OptionSheetsTest, MenusOfTheVekWindowReachTheCommands)
{
    QTemporaryDir dir;
    // Points the profile and machine file into the temporary directory, so the user-options save
    // writes nothing outside the test. Both are cleared at the end.
    platform::Profile::SetRoot(dir.filePath(S("profile")));
    platform::Profile::SetMachineFile(dir.filePath(S("machine.ini")));
    s_strOptionsFile = dir.filePath(S("UserOpts.OPV"));
    // Every save or reset of user options uses this one file in the temporary directory.
    const COptionCommands::FileChooser previous
        = COptionCommands::SetFileChooser([](QWidget*, bool) { return s_strOptionsFile; });
    {
        // The app lives in an inner block, so it is destroyed before the chooser and profile are
        // restored.
        TestVekApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        ASSERT_TRUE(app.NewFile(dir.filePath(S("Survey.VEK"))));
        CMainFrame* pFrame = app.GetFrame();
        QMenuBar* pMenu = pFrame->GetDocumentMenu();
        CVekDoc* pDoc = pFrame->GetActiveDocFrame()->GetDocument();
        pFrame->OnIdleUpdateCmdUI();

        // Refreshes the command state before each trigger, since menu actions are enabled by the
        // idle update. It fails when the action is missing or disabled.
        const auto run = [&](UINT nID) {
            QAction* p = FindAction(pMenu, nID);
            ASSERT_NE(p, nullptr) << nID;
            pFrame->OnIdleUpdateCmdUI();
            ASSERT_TRUE(p->isEnabled()) << nID;
            p->trigger();
        };
        // A template lambda, called as modal.operator()<D>. It arms the handler, triggers the menu
        // command and waits until the dialog of type D has been handled.
        const auto modal = [&]<typename D>(UINT nID, std::function<void(D*)> act) {
            bool bDone = false;
            WhenModal<D>(act, &bDone);
            run(nID);
            VEK_WAIT_TRUE(bDone);
        };

        modal.operator()<COptsIntvSheet>(
            COptionCommands::ID_OPTIONS_INTERVIEW, [](COptsIntvSheet* p) { p->reject(); });
        modal.operator()<COptsDataSheet>(COptionCommands::ID_OPTIONS_DATA, [](COptsDataSheet* p) {
            p->PageByTitle(S("Data Elements"))->findChild<QLineEdit*>(S("item40"))->setText(S("QQ"));
            p->accept();
        });
        // The data sheet opened from the menu wrote the prefix into the active document's options.
        EXPECT_EQ(pDoc->GetOptions().GetString(OPT_QNUM_PREFIX), S("QQ"));
        modal.operator()<COptsProdSheet>(
            COptionCommands::ID_OPTIONS_PRODUCT, [](COptsProdSheet* p) { p->reject(); });

        // Save to and reset from the user options file, then the system reset.
        run(COptionCommands::ID_OPTIONS_USER_SAVE);
        VEK_WAIT_EQ(LastShown(), S("User options have been updated."));
        EXPECT_TRUE(QFile::exists(s_strOptionsFile));
        // Saves "QQ" as the user default, then changes it to "ZZ". The system reset must bring
        // back "Q", and the user reset must bring back "QQ".
        pDoc->GetOptions().SetString(OPT_QNUM_PREFIX, S("ZZ"));
        run(COptionCommands::ID_OPTIONS_SYSTEM_RESET);
        VEK_WAIT_EQ(LastShown(), S("Options have been restored to system defaults."));
        EXPECT_EQ(pDoc->GetOptions().GetString(OPT_QNUM_PREFIX), S("Q"));
        run(COptionCommands::ID_OPTIONS_USER_RESET);
        VEK_WAIT_EQ(LastShown(), S("Options have been restored to user defaults."));
        EXPECT_EQ(pDoc->GetOptions().GetString(OPT_QNUM_PREFIX), S("QQ"));

        // Languages: delete is disabled with one; add one, then delete the current.
        pFrame->OnIdleUpdateCmdUI();
        // Delete stays disabled while the document has only one language.
        EXPECT_FALSE(FindAction(pMenu, COptionCommands::ID_LANGUAGE_DELETE)->isEnabled());
        const DWORD dwFirst = pDoc->GetLanguages()[0];
        modal.operator()<CDlgNewLang>(COptionCommands::ID_LANGUAGE_ADD, [](CDlgNewLang* p) {
            // OK with no row selected keeps the dialog open. Selecting the first row lets the
            // second OK close it.
            p->accept(); // nothing selected: stays
            EXPECT_TRUE(p->isVisible());
            p->List()->setCurrentRow(0);
            p->accept();
        });
        ASSERT_EQ(pDoc->GetLanguages().size(), 2u);
        const DWORD dwAdded = pDoc->GetLanguages()[1];
        // The added language becomes current and gets the default face for that language.
        EXPECT_EQ(pDoc->GetLCID(), dwAdded);
        EXPECT_EQ(pDoc->GetFontForLng(dwAdded)->m_strName, DefaultFaceForLanguage(dwAdded));
        // Deleting the current language leaves the first one, and makes it current again.
        run(COptionCommands::ID_LANGUAGE_DELETE);
        VEK_WAIT_EQ(pDoc->GetLanguages().size(), 1u);
        EXPECT_EQ(pDoc->GetLanguages()[0], dwFirst);
        EXPECT_EQ(pDoc->GetLCID(), dwFirst);

        // The font for list view is the element list's font once the dialog is closed with OK.
        auto* pList = pFrame->GetActiveDocFrame()->findChild<CVekListView*>();
        ASSERT_NE(pList, nullptr);
        // The row height before the font change. A larger list font must make rows taller.
        const int nRowHeight = pList->GetRowWidthHeight().height();
        const CDlgFonts::FontPicker previousPicker
            = CDlgFonts::SetFontPicker([](CRichFontInfo& font, QWidget*) {
                  font.m_strName = S("DejaVu Serif");
                  // 48 half points is the 24.0 point size that the list font must show.
                  font.m_lSize = 48; // half points
                  return true;
              });
        modal.operator()<CDlgFonts>(COptionCommands::ID_OPTIONS_FONT, [](CDlgFonts* p) {
            EXPECT_EQ(p->List()->topLevelItemCount(), 1);
            // Applies the picker to the default row. OK then passes the face and size to the
            // element list.
            p->OnDefaultChange();
            p->accept();
        });
        CDlgFonts::SetFontPicker(previousPicker);
        EXPECT_EQ(pList->font().family(), S("DejaVu Serif"));
        EXPECT_EQ(pList->font().pointSizeF(), 24.0);
        EXPECT_GT(pList->GetRowWidthHeight().height(), nRowHeight);
        modal.operator()<CDlgProps>(COptionCommands::ID_FILE_PROPERTIES, [](CDlgProps* p) {
            p->Title()->setText(S("My survey"));
            p->accept();
        });
        CPropItems props;
        // The title is checked through the stored properties, not the dialog.
        ASSERT_TRUE(CVekLanguages::ReadProperties(*pDoc, props));
        EXPECT_EQ(props.m_strTitle, S("My survey"));

        // Global changes needs an element.
        pFrame->OnIdleUpdateCmdUI();
        EXPECT_FALSE(FindAction(pMenu, COptionCommands::ID_TOOLS_GLOBAL)->isEnabled());
        // Inserts an info element at row 0 and writes it back, so that global changes has an
        // element to work on.
        ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
        ASSERT_TRUE(pDoc->InsertAtActive(ITEM_INFO));
        std::unique_ptr<CElementItems> pInfo = pDoc->ReadElement(0);
        ASSERT_NE(pInfo, nullptr);
        pDoc->SetActiveRow(0);
        ASSERT_TRUE(pDoc->WriteElement(pInfo.get()));
        // OK with no boxes checked changes nothing, and the message pane reports 0 elements.
        modal.operator()<CDlgGlobal>(COptionCommands::ID_TOOLS_GLOBAL, [](CDlgGlobal* p) { p->accept(); });
        auto* pPane = pFrame->findChild<QLabel*>(S("messagePane"));
        ASSERT_NE(pPane, nullptr);
        VEK_WAIT_EQ(pPane->text(), S("0 elements were updated"));
        // Clears the modified flag before the app is destroyed at the end of the block.
        pDoc->SetModifiedFlag(false);
    }
    COptionCommands::SetFileChooser(previous);
    platform::Profile::SetRoot({});
    platform::Profile::SetMachineFile({});
}

} // namespace

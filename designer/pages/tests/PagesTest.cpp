// The element pages offscreen: record -> page -> record keeps every byte, an edit changes exactly its
// field, refused values keep the page open with their message, the new-element dialog, and the pages
// reached through the real specification window with the file saved and reopened.
#include "common/Block.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/FormatPages.h"
#include "designer/pages/NewType.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/tests/PagesWindowFixture.h"
#include "designer/settings/PageScroll.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/FitScreen.h"
#include "testsupport/Wait.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every record selects this language, so each page reads and writes the same per-language slot.
constexpr DWORD kEnglish = 0x0409;

// Packs a record into a growable block from position 0 and returns the bytes. This lets two
// records be compared byte for byte.
QByteArray Packed(CBlockItems* p)
{
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    EXPECT_TRUE(p->PackData(&block));
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetLength()));
}

// Finds a child widget by object name. The fields here are looked up by their caption text. A
// missing one records a failure and returns null.
template <class T> T* Find(QWidget* pPage, const char* pszName)
{
    T* p = pPage->findChild<T*>(QString::fromUtf8(pszName));
    EXPECT_NE(p, nullptr) << pszName;
    return p;
}

// A record of each kind as a document makes it, with the language selected
// and the fields a page requires filled in.
std::unique_ptr<CElementItems> Record(CVekDoc& doc, UINT nKind)
{
    // The selected language's index addresses every per-language array filled below.
    std::unique_ptr<CElementItems> p = doc.NewElementItems(nKind, false);
    const size_t i = static_cast<size_t>(SelectLanguage(p.get(), kEnglish));
    if (auto* d = dynamic_cast<CDataItems*>(p.get())) {
        d->m_arrTexts[i] = QStringLiteral("How old are you?");
        d->m_strVarName = QStringLiteral("AGE");
    } else if (auto* d = dynamic_cast<CInfoItems*>(p.get())) {
        d->m_arrTexts[i] = QStringLiteral("Welcome");
    } else if (auto* d = dynamic_cast<CEditItems*>(p.get())) {
        d->m_exprCondition.m_strText = QStringLiteral("AGE > 100");
        d->m_arrMessages[i] = QStringLiteral("Too old?");
    } else if (auto* d = dynamic_cast<CSectItems*>(p.get())) {
        d->m_arrHeadings[i] = QStringLiteral("Part one");
    } else if (auto* d = dynamic_cast<CTableItems*>(p.get())) {
        // A table gets one item sized to the record's language count, so it has a category. The
        // refusal test clears the list to reach the empty case.
        CTableItem item;
        item.Init(d->m_arrLCIDs.GetSize());
        item.m_chSuffix = QLatin1Char('A');
        (void)i;
        d->m_arrItems.push_back(item);
    } else if (auto* d = dynamic_cast<CAutoItems*>(p.get())) {
        d->m_strVarName = QStringLiteral("TODAY");
    } else if (auto* d = dynamic_cast<CMarkerItems*>(p.get())) {
        d->m_strMarkerID = QStringLiteral("END");
        d->m_strDescription = QStringLiteral("the end");
    }
    return p;
}

// One page over one kind's record: an edit a user makes and what it changes.
struct PageCase
{
    const char* pszClass;
    UINT nKind;
    // edit runs on a page that has just loaded the record; changed inspects the record after the
    // page has stored it back.
    std::function<void(QWidget*)> edit;
    std::function<bool(CElementItems*)> changed;
    bool bChanges = true; // false: the edit leaves a default record as it was
};

const std::vector<PageCase>& PageCases()
{
    // Built once and shared by the offscreen test and the window test. Several pages share a kind:
    // the data kind serves the data, probe, image, style, calc and skipped pages.
    static const std::vector<PageCase> cases = {
        { "CPageData", ITEM_DATA,
            [](QWidget* p) { Find<QLineEdit>(p, "Question Suffix:")->setText(QStringLiteral("a&cb")); },
            [](CElementItems* r) {
                // "a&cb" is stored as "a&Cb", the same raising of "&c" that CheckImageName applies
                // to image names.
                return static_cast<CDataItems*>(r)->m_strSuffix == QStringLiteral("a&Cb");
            } },
        { "CPageInfo", ITEM_INFO, [](QWidget* p) { Find<QRadioButton>(p, "Respondent")->setChecked(true); },
            [](CElementItems* r) { return static_cast<CInfoItems*>(r)->m_iToWhom == 1; } },
        { "CPageSkip", ITEM_SKIP,
            [](QWidget* p) { Find<QLineEdit>(p, "If * :")->setText(QStringLiteral("AGE < 18")); },
            [](CElementItems* r) {
                return static_cast<CSkipItems*>(r)->m_exprCondition.m_strText == QStringLiteral("AGE < 18");
            } },
        { "CPageEdit", ITEM_EDIT,
            [](QWidget* p) {
                Find<QCheckBox>(p, "Perform if condition evaluates to \"maybe\"")->setChecked(true);
            },
            [](CElementItems* r) { return static_cast<CEditItems*>(r)->m_iPerformOnMaybe == 1; } },
        { "CPageEditLaunch", ITEM_EDIT,
            [](QWidget* p) { Find<QLineEdit>(p, "CAPI:")->setText(QStringLiteral("next.mur")); },
            [](CElementItems* r) {
                // Launch file names are kept per language. Entry 0 of the current language's row
                // is where the CAPI field goes.
                return static_cast<CEditItems*>(r)->m_arrLaunch[static_cast<size_t>(
                           static_cast<CEditItems*>(r)->m_arrLCIDs.GetCurrentIndex())][0]
                    == QStringLiteral("next.mur");
            } },
        { "CPageSect", ITEM_SECTION, [](QWidget* p) { Find<QCheckBox>(p, "Page break")->toggle(); },
            [](CElementItems* r) { return static_cast<CSectItems*>(r)->m_iPageBreak == 0; } },
        { "CPageTable", ITEM_TABLE,
            [](QWidget* p) { Find<QSpinBox>(p, "Number of elements in table :")->setValue(7); },
            [](CElementItems* r) { return static_cast<CTableItems*>(r)->m_nElements == 7; } },
        { "CPageAuto", ITEM_AUTO,
            [](QWidget* p) { Find<QCheckBox>(p, "Do not include in exported data set")->setChecked(true); },
            [](CElementItems* r) { return static_cast<CAutoItems*>(r)->m_iNoExport == 1; } },
        { "CPageAppl", ITEM_INFO, [](QWidget* p) { Find<QCheckBox>(p, "Women")->setChecked(false); },
            [](CElementItems* r) { return static_cast<CInfoItems*>(r)->m_appl.m_arrModes[1] == 0; } },
        { "CPageProbe", ITEM_DATA,
            [](QWidget* p) {
                Find<CRichField>(p, "Text of probe(s):")->setPlainText(QStringLiteral("Why?"));
            },
            [](CElementItems* r) {
                return static_cast<CDataItems*>(r)
                    ->m_arrProbes[static_cast<size_t>(
                        static_cast<CDataItems*>(r)->m_arrLCIDs.GetCurrentIndex())]
                    .contains(QStringLiteral("Why?"));
            } },
        { "CPageImage", ITEM_DATA,
            [](QWidget* p) { Find<QLineEdit>(p, "File name:")->setText(QStringLiteral("photo&c.png")); },
            [](CElementItems* r) {
                return static_cast<CDataItems*>(r)->m_image.m_strFile == QStringLiteral("photo&C.png");
            } },
        { "CPageStyle", ITEM_DATA,
            [](QWidget* p) { Find<QComboBox>(p, "Indent this data element")->setCurrentIndex(3); },
            [](CElementItems* r) { return (static_cast<CDataItems*>(r)->m_dwStyle & 0xFF) == 3; } },
        { "CPageCalc", ITEM_DATA,
            [](QWidget* p) {
                // Button 2 of the first button group sets mode 2 on the first calculation row. An
                // empty "To" field is stored as the fixed value checked below.
                p->findChildren<QButtonGroup*>()[0]->button(2)->setChecked(true);
                Find<QLineEdit>(p, "From 0")->setText(QStringLiteral("-5"));
                Find<QLineEdit>(p, "To 0")->setText(QString());
            },
            [](CElementItems* r) {
                const CDataItems::Calc& c = static_cast<CDataItems*>(r)->m_arrCalcs[0];
                return c.iMode == 2 && c.lFrom == -5 && c.lTo == 2147483640;
            } },
        { "CPageSkipped", ITEM_DATA,
            [](QWidget* p) {
                Find<QCheckBox>(p, "Minimum")->setChecked(true);
                Find<QLineEdit>(p, "if 0")->setText(QStringLiteral("AGE > 5"));
            },
            [](CElementItems* r) {
                return static_cast<CDataItems*>(r)->m_wSkipped == (0x8000 | 0x0100 | 0x1000);
            } },
        { "CPageMemo", ITEM_SECTION,
            [](QWidget* p) { Find<QPlainTextEdit>(p, "Notes")->setPlainText(QStringLiteral("check")); },
            [](CElementItems* r) {
                return static_cast<CSectItems*>(r)->m_memo.m_strNotes == QStringLiteral("check");
            } },
        { "CPageFormNotes", ITEM_FORMAT,
            [](QWidget* p) { Find<QPlainTextEdit>(p, "Notes")->setPlainText(QStringLiteral("wide")); },
            [](CElementItems* r) {
                return static_cast<CFormatItems*>(r)->m_memo.m_strNotes == QStringLiteral("wide");
            } },
        { "CPageMarker", ITEM_MARKER,
            [](QWidget* p) { Find<QLineEdit>(p, "Description:")->setText(QStringLiteral("last page")); },
            [](CElementItems* r) {
                return static_cast<CMarkerItems*>(r)->m_strDescription == QStringLiteral("last page");
            } },
        { "CPageComment", ITEM_COMMENT,
            [](QWidget* p) {
                Find<QPlainTextEdit>(p, "Description:")->setPlainText(QStringLiteral("a note"));
            },
            [](CElementItems* r) {
                return static_cast<CCommItems*>(r)->m_strDescription == QStringLiteral("a note");
            } },
        { "CPageFormat", ITEM_FORMAT, [](QWidget* p) { Find<QCheckBox>(p, "Page break")->toggle(); },
            [](CElementItems* r) { return static_cast<CFormatItems*>(r)->m_iPageBreak == 1; } },
        { "CPageFormShape", ITEM_FORMAT,
            [](QWidget* p) { Find<CAspect>(p, "Alter space for questions:")->SetRatio(700); },
            [](CElementItems* r) { return static_cast<CFormatItems*>(r)->m_iQuestionSize == 600; }, false },
        { "CPageFormColor", ITEM_FORMAT, [](QWidget* p) { Find<QRadioButton>(p, "Question Text")->click(); },
            [](CElementItems*) { return true; }, false },
        { "CPageReport", ITEM_REPORT,
            [](QWidget* p) { Find<QLineEdit>(p, "File name prefix:")->setText(QStringLiteral("rep")); },
            [](CElementItems* r) {
                return static_cast<CReportItems*>(r)
                           ->m_arrLang[static_cast<size_t>(
                               static_cast<CReportItems*>(r)->m_arrLCIDs.GetCurrentIndex())]
                           .strPrefix
                    == QStringLiteral("rep");
            } },
        { "CPageRepDetails", ITEM_REPORT,
            [](QWidget* p) {
                // The page break must reach the stored content as a "\page" token.
                auto* pBody = Find<CRichPgLayout>(p, "body");
                pBody->setPlainText(QStringLiteral("Hello"));
                pBody->InsertPageBreak();
            },
            [](CElementItems* r) {
                return static_cast<CReportItems*>(r)
                    ->m_arrLang[static_cast<size_t>(
                        static_cast<CReportItems*>(r)->m_arrLCIDs.GetCurrentIndex())]
                    .strContent.contains(QStringLiteral("\\page"));
            } },
        { "CPageRepFonts", ITEM_REPORT, [](QWidget*) {}, [](CElementItems*) { return true; }, false },
    };
    return cases;
}

// Each test gets an empty in-memory document. Messages go to the scripted prompt, where the tests
// read them from its log. m_prompt is declared before m_scopedPrompt, so the prompt exists before
// the scope takes its address and outlives it.
class PagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A MemFile backs the document, so nothing is read from or written to disk.
        ASSERT_TRUE(m_doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(), false));
    }
    CVekDoc m_doc;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
};

TEST_F(PagesTest, EveryPageGivesBackTheRecordItWasGivenAndAnEditChangesExactlyItsField)
{
    for (const PageCase& c : PageCases()) {
        SCOPED_TRACE(c.pszClass);
        std::unique_ptr<CElementItems> pItems = Record(m_doc, c.nKind);
        const QByteArray before = Packed(pItems.get());
        // The page has no parent and is owned here. The unique_ptr deletes it at the end of each
        // case.
        std::unique_ptr<CBlockPage> pPage(MakeElementPage(QString::fromLatin1(c.pszClass), nullptr));
        ASSERT_NE(pPage, nullptr);
        pPage->SetItems(pItems.get());
        // DoItemExchange(false) loads the record into the page. DoItemExchange(true) stores the
        // fields back and returns false when a value is refused.
        ASSERT_TRUE(pPage->DoItemExchange(false));
        // A load alone must not mark the page as modified.
        EXPECT_FALSE(pPage->IsModified());
        ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
        // Storing a page nobody touched must give back exactly the bytes the record had.
        EXPECT_EQ(Packed(pItems.get()), before);

        // The edit changes its field; everything else packs as before once the field is put back.
        ASSERT_TRUE(pPage->DoItemExchange(false));
        c.edit(pPage.get());
        ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_TRUE(c.changed(pItems.get()));
        // A fresh record given the same edit is the reference. Both start from the same defaults
        // and differ only by the edit, so equal bytes show that the first page wrote nothing else.
        // The return values are not checked here because the first page has already passed.
        std::unique_ptr<CElementItems> pFresh = Record(m_doc, c.nKind);
        std::unique_ptr<CBlockPage> pCheck(MakeElementPage(QString::fromLatin1(c.pszClass), nullptr));
        pCheck->SetItems(pFresh.get());
        pCheck->DoItemExchange(false);
        c.edit(pCheck.get());
        pCheck->DoItemExchange(true);
        EXPECT_EQ(Packed(pFresh.get()), Packed(pItems.get()));
        // No case may show a message at any point, including during the reference edit.
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    }
}

// Refused values: the message, the page kept, the focus on the field.
struct RefusalCase
{
    const char* pszClass;
    UINT nKind;
    std::function<void(QWidget*)> edit;
    const char* pszMessageStart;
};

TEST_F(PagesTest, RefusedValuesShowTheirMessageAndKeepTheRecord)
{
    const RefusalCase cases[] = {
        { "CPageData", ITEM_DATA,
            [](QWidget* p) { Find<QLineEdit>(p, "Question Suffix:")->setText(QStringLiteral("1a")); },
            "Question Number Suffix may not begin with a digit." },
        { "CPageData", ITEM_DATA,
            [](QWidget* p) {
                Find<QComboBox>(p, "Branch to:")->setCurrentIndex(6);
                Find<QLineEdit>(p, "Marker:")->setText(QString());
            },
            "This field is required." },
        { "CPageImage", ITEM_DATA,
            [](QWidget* p) { Find<QLineEdit>(p, "File name:")->setText(QStringLiteral("photo.jpeg")); },
            "Image file name must include a file extension." },
        { "CPageImage", ITEM_DATA,
            [](QWidget* p) { Find<QLineEdit>(p, "File name:")->setText(QStringLiteral("a&b.png")); },
            "In an image file name, \"&\" may only be part of an &C token." },
        { "CPageEdit", ITEM_EDIT,
            [](QWidget* p) {
                Find<QComboBox>(p, "Reconciliation process:")->setCurrentIndex(EDIT_LINK);
                Find<QLineEdit>(p, "File name or URL:")->setText(QString());
            },
            "This field is required." },
        { "CPageEdit", ITEM_EDIT,
            [](QWidget* p) {
                Find<QComboBox>(p, "Reconciliation process:")->setCurrentIndex(EDIT_LINK);
                Find<QLineEdit>(p, "File name or URL:")->setText(QStringLiteral("../up.doc"));
            },
            "This field requires a valid file name or URL" },
        { "CPageSkipped", ITEM_DATA,
            [](QWidget* p) { Find<QCheckBox>(p, "Not Applicable")->setChecked(false); },
            "You must check at least one category." },
        { "CPageSkipped", ITEM_DATA, [](QWidget* p) { Find<QCheckBox>(p, "Missing")->setChecked(true); },
            "You may not leave more than one condition blank." },
        { "CPageAppl", ITEM_DATA,
            [](QWidget* p) {
                Find<QCheckBox>(p, "Men")->setChecked(false);
                Find<QCheckBox>(p, "Women")->setChecked(false);
            },
            "You must check at least one category." },
        { "CPageCalc", ITEM_DATA,
            [](QWidget* p) {
                p->findChildren<QButtonGroup*>()[1]->button(2)->setChecked(true);
                Find<QLineEdit>(p, "From 1")->setText(QStringLiteral("5"));
                Find<QLineEdit>(p, "To 1")->setText(QStringLiteral("1-2"));
            },
            "Please enter an integer." },
        { "CPageAuto", ITEM_AUTO,
            [](QWidget* p) {
                Find<QComboBox>(p, "Type of data to be stored:")->setCurrentIndex(7);
                Find<QLineEdit>(p, "Numeric Calculation/String Expression:")->setText(QStringLiteral("1 +"));
            },
            "Invalid expression:  " },
        { "CPageMarker", ITEM_MARKER,
            [](QWidget* p) { Find<QLineEdit>(p, "Marker ID:")->setText(QStringLiteral("nextcat")); },
            "Marker NEXTCAT has a special meaning" },
        { "CPageTable", ITEM_TABLE, [](QWidget*) {}, "The table contains no categories." },
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.pszClass);
        std::unique_ptr<CElementItems> pItems = Record(m_doc, c.nKind);
        // Clearing the table's list produces the "no categories" refusal with no edit needed.
        if (auto* pTable = dynamic_cast<CTableItems*>(pItems.get()))
            pTable->ClearList();
        const QByteArray before = Packed(pItems.get());
        std::unique_ptr<CBlockPage> pPage(MakeElementPage(QString::fromLatin1(c.pszClass), nullptr));
        pPage->show();
        pPage->SetItems(pItems.get());
        ASSERT_TRUE(pPage->DoItemExchange(false));
        c.edit(pPage.get());
        // Messages left by earlier cases are cleared, so exactly one message is counted for this
        // store.
        m_prompt.Reset();
        // The refusal makes the store fail. The single message must start with the expected text
        // and carry the warning icon.
        EXPECT_FALSE(pPage->DoItemExchange(true));
        ASSERT_EQ(m_prompt.Log().size(), 1);
        EXPECT_TRUE(m_prompt.Log()[0].text.startsWith(QString::fromUtf8(c.pszMessageStart)))
            << m_prompt.Log()[0].text.toStdString();
        EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Warning);
    }
}

TEST_F(PagesTest, EditCheckPageShowsTheStoredModeAndStoresTheChoice)
{
    std::unique_ptr<CElementItems> pItems = Record(m_doc, ITEM_EDIT);
    auto* p = static_cast<CEditItems*>(pItems.get());
    // Mode 4 with a marker must load as loop back with the marker entry. Choosing entry 2 then
    // stores mode 3 with count 3, as in the rules test.
    p->m_iBranchMode = 4;
    p->m_strMarker = QStringLiteral("BACK");
    CPageEdit page;
    page.SetItems(p);
    ASSERT_TRUE(page.DoItemExchange(false));
    auto* pProcess = Find<QComboBox>(&page, "Reconciliation process:");
    auto* pNumber = Find<QComboBox>(&page, "Number of elements:");
    EXPECT_EQ(pProcess->currentIndex(), EDIT_LOOP_BACK);
    EXPECT_EQ(pNumber->currentText(), QStringLiteral("Marker..."));
    pNumber->setCurrentIndex(2);
    ASSERT_TRUE(page.DoItemExchange(true));
    EXPECT_EQ(p->m_iBranchMode, 3);
    EXPECT_EQ(p->m_nBranchCount, 3u);
    // Switching to launch and storing again gives mode 5, without another load in between.
    pProcess->setCurrentIndex(EDIT_LAUNCH);
    ASSERT_TRUE(page.DoItemExchange(true));
    EXPECT_EQ(p->m_iBranchMode, 5);
    // Without a message the number list and "Perform without message" are off.
    pProcess->setCurrentIndex(EDIT_NONE);
    // These enabled states follow the process combo at once, before any store.
    EXPECT_FALSE(pNumber->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(&page, "Perform without message")->isEnabled());
}

TEST_F(PagesTest, StylePageOffersOutsideValuesOnlyForScales)
{
    std::unique_ptr<CElementItems> pItems = Record(m_doc, ITEM_DATA);
    auto* p = static_cast<CDataItems*>(pItems.get());
    // The label bits ask for the "outside values" position, which the rules test shows 0x6000
    // unpacks to. The context here is still the yes/no list.
    p->m_dwStyle = 0x6000 | 0x400;
    CPageStyle page;
    page.SetItems(p);
    ASSERT_TRUE(page.DoItemExchange(false));
    auto* pLabels = Find<QComboBox>(&page, "Position value labels");
    // A yes/no list does not offer "outside values.": the selection falls back to the first entry.
    EXPECT_EQ(pLabels->count(), 2);
    EXPECT_EQ(pLabels->currentText(), QStringLiteral("to left of values."));
    // Turning the value list display on adds a third offer to the label list.
    Find<QComboBox>(&page, "Display value list")->setCurrentIndex(1);
    EXPECT_EQ(pLabels->count(), 3);

    // After the record becomes a scale and the page reloads, "outside values" is offered and
    // selected. The branch-position list is disabled.
    p->m_iRespType = RT_SCALE;
    p->SetResponseItems();
    ASSERT_TRUE(page.DoItemExchange(false));
    EXPECT_EQ(pLabels->currentText(), QStringLiteral("outside values."));
    EXPECT_FALSE(Find<QComboBox>(&page, "Position branch instruction")->isEnabled());
}

TEST_F(PagesTest, LaunchPageFillsTheFieldTheExtensionNamesAndRefusesAnEleventhVariable)
{
    std::unique_ptr<CElementItems> pItems = Record(m_doc, ITEM_EDIT);
    auto* p = static_cast<CEditItems*>(pItems.get());
    // Ten shared variables fill the limit, so any further check must be refused.
    for (int i = 0; i < 10; ++i)
        p->m_arrShared.push_back(QStringLiteral("V%1").arg(i));
    CPageEditLaunch page;
    page.SetItems(p);
    ASSERT_TRUE(page.DoItemExchange(false));
    // TakeControlFile places a file by its extension and keeps only the file name, so the .elm
    // goes into the A-CASI field. A .txt file is refused and leaves the CAPI field empty.
    EXPECT_TRUE(page.TakeControlFile(QStringLiteral("/tmp/report.elm")));
    EXPECT_EQ(Find<QLineEdit>(&page, "A-CASI:")->text(), QStringLiteral("report.elm"));
    EXPECT_FALSE(page.TakeControlFile(QStringLiteral("report.txt")));
    EXPECT_TRUE(Find<QLineEdit>(&page, "CAPI:")->text().isEmpty());
    auto* pList = Find<QTreeWidget>(&page, "Shared variables:");
    // The extra row is added unchecked and made current before it is checked. Checking it is what
    // must raise the limit message and undo the check.
    auto* pExtra = new QTreeWidgetItem(pList, { QString(), QStringLiteral("V10") });
    pExtra->setCheckState(0, Qt::Unchecked);
    pList->setCurrentItem(pExtra);
    pExtra->setCheckState(0, Qt::Checked);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(
        m_prompt.Log()[0].text, QStringLiteral("The maximum number of shared variables allowed is 10."));
    EXPECT_EQ(pExtra->checkState(0), Qt::Unchecked);
    ASSERT_TRUE(page.DoItemExchange(true));
    // The refused eleventh variable never reaches the record.
    EXPECT_EQ(p->m_arrShared.size(), 10u);
}

TEST_F(PagesTest, ReportBodyStoresPageBreaksAndShowsThemAgain)
{
    std::unique_ptr<CElementItems> pItems = Record(m_doc, ITEM_REPORT);
    auto* p = static_cast<CReportItems*>(pItems.get());
    CPageRepDetails page;
    page.SetItems(p);
    ASSERT_TRUE(page.DoItemExchange(false));
    auto* pBody = Find<CRichPgLayout>(&page, "body");
    pBody->setPlainText(QStringLiteral("One"));
    // The cursor is moved to the end so that each page break and each later text go after the text
    // already there.
    pBody->moveCursor(QTextCursor::End);
    pBody->InsertPageBreak();
    pBody->insertPlainText(QStringLiteral("Two"));
    pBody->InsertPageBreak();
    pBody->insertPlainText(QStringLiteral("Three"));
    ASSERT_TRUE(page.DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
    // The two breaks are stored as two "\page" tokens, and the content must not end in "\par".
    EXPECT_EQ(p->m_arrLang[static_cast<size_t>(p->m_arrLCIDs.GetCurrentIndex())].strContent.count(
                  QStringLiteral("\\page")),
        2);
    EXPECT_FALSE(p->m_arrLang[static_cast<size_t>(p->m_arrLCIDs.GetCurrentIndex())].strContent.endsWith(
        QStringLiteral("\\par")));
    // Reloading rebuilds both breaks in the field, and the text after them survives.
    ASSERT_TRUE(page.DoItemExchange(false));
    EXPECT_EQ(pBody->PageBreakCount(), 2);
    EXPECT_TRUE(pBody->toPlainText().contains(QStringLiteral("Three")));
}

TEST_F(PagesTest, NewElementDialogStartsOnDataAndGivesTheIndexPlusOne)
{
    CNewType dialog;
    EXPECT_EQ(dialog.GetIndex(), 0);
    EXPECT_EQ(dialog.GetKind(), static_cast<UINT>(ITEM_DATA));
    for (int i = 0; i < 11; ++i) {
        dialog.SetIndex(i);
        EXPECT_EQ(dialog.GetKind(), static_cast<UINT>(i + 1));
    }
    // A double click chooses and closes as OK.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseDClick(dialog.findChild<QRadioButton*>(QStringLiteral("Report")), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetKind(), static_cast<UINT>(ITEM_REPORT));
}

TEST_F(PagesTest, CardFieldUpperCasesWhatIsTypedKeepsAStoredNameAndShiftF3IsABackspace)
{
    struct Case
    {
        const char* pszStored;
        const char* pszShown; // after loading
        const char* pszTyped;
        const char* pszAfter; // the field and the record after typing
    };
    // Loading shows a stored name as it is, mixed case included. Typing then puts the whole field
    // in capitals, so "Agree" plus "s" becomes "AGREES".
    const Case cases[] = {
        { "", "", "Agrees", "AGREES" },
        { "Agree", "Agree", "s", "AGREES" },
        { "FEEL", "FEEL", "ing", "FEELING" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTyped);
        std::unique_ptr<CElementItems> pItems = Record(m_doc, ITEM_DATA);
        auto* p = static_cast<CDataItems*>(pItems.get());
        p->m_iRespType = RT_CARD;
        p->m_strCard = QString::fromLatin1(c.pszStored);
        CPageData page;
        page.SetItems(p);
        ASSERT_TRUE(page.DoItemExchange(false));
        auto* pCard = Find<QLineEdit>(&page, "Card");
        EXPECT_TRUE(pCard->isEnabled());
        EXPECT_EQ(pCard->text(), QString::fromLatin1(c.pszShown));
        // Loading leaves the record untouched. After typing, the record follows each keystroke
        // without a store.
        EXPECT_EQ(p->m_strCard, QString::fromLatin1(c.pszStored));
        pCard->setCursorPosition(static_cast<int>(pCard->text().size()));
        QTest::keyClicks(pCard, QString::fromLatin1(c.pszTyped));
        EXPECT_EQ(pCard->text(), QString::fromLatin1(c.pszAfter));
        EXPECT_EQ(p->m_strCard, QString::fromLatin1(c.pszAfter));
        // Shift+F3 deletes the last character from both the field and the record.
        QTest::keyClick(pCard, Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(pCard->text(), QString::fromLatin1(c.pszAfter).chopped(1));
        EXPECT_EQ(p->m_strCard, QString::fromLatin1(c.pszAfter).chopped(1));
    }
    // Typing inside the name keeps the caret where the letter went.
    std::unique_ptr<CElementItems> pItems = Record(m_doc, ITEM_DATA);
    auto* p = static_cast<CDataItems*>(pItems.get());
    p->m_iRespType = RT_CARD;
    CPageData page;
    page.SetItems(p);
    ASSERT_TRUE(page.DoItemExchange(false));
    auto* pCard = Find<QLineEdit>(&page, "Card");
    // Typing "ae", moving left once and typing "g" gives "AGE". The caret must stay after each
    // inserted letter while the text is raised to capitals.
    QTest::keyClicks(pCard, QStringLiteral("ae"));
    QTest::keyClick(pCard, Qt::Key_Left);
    QTest::keyClicks(pCard, QStringLiteral("g"));
    EXPECT_EQ(pCard->text(), QStringLiteral("AGE"));
}

// ---- through the real window ----

class PagesWindowTest : public PagesWindowFixture
{
protected:
    PagesWindowTest()
        : PagesWindowFixture("pages.VEK")
    {
        m_nNextKind = 0;
    }
    // Reads one row's stored bytes from the document into a growable block.
    QByteArray RowBytes(CVekDoc& doc, UINT nRow)
    {
        CBlock block(GROW_RECORD);
        EXPECT_TRUE(doc.GetData(nRow, &block));
        return QByteArray(
            reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetLength()));
    }
};

// What a user types into a new element of each kind before OK.
struct NewKindCase
{
    UINT nKind;
    const char* pszFirstPage;
    std::function<void(QWidget*)> fill;
};

TEST_F(PagesWindowTest, EveryKindIsInsertedEditedSavedAndReopenedWithOnlyItsRowChanged)
{
    const NewKindCase kinds[] = {
        { ITEM_DATA, "CPageData",
            [](QWidget* p) {
                Find<CRichField>(p, "Text of Question:")->setPlainText(QStringLiteral("How old are you?"));
                Find<QLineEdit>(p, "Variable Name:")->setText(QStringLiteral("AGE"));
            } },
        { ITEM_INFO, "CPageInfo",
            [](QWidget* p) { Find<CRichField>(p, "Text:")->setPlainText(QStringLiteral("Welcome")); } },
        { ITEM_SKIP, "CPageSkip", [](QWidget*) {} },
        { ITEM_EDIT, "CPageEdit",
            [](QWidget* p) {
                Find<QLineEdit>(p, "If:")->setText(QStringLiteral("AGE > 100"));
                Find<CRichField>(p, "Display message:")->setPlainText(QStringLiteral("Sure?"));
            } },
        { ITEM_MARKER, "CPageMarker",
            [](QWidget* p) {
                Find<QLineEdit>(p, "Marker ID:")->setText(QStringLiteral("END"));
                Find<QLineEdit>(p, "Description:")->setText(QStringLiteral("the end"));
            } },
        { ITEM_SECTION, "CPageSect",
            [](QWidget* p) {
                Find<CRichField>(p, "Text for Heading:")->setPlainText(QStringLiteral("Part one"));
            } },
        { ITEM_FORMAT, "CPageFormat",
            [](QWidget* p) {
                Find<QCheckBox>(p, "Disable \"Previous Question\" button on next data element")
                    ->setChecked(true);
            } },
        { ITEM_AUTO, "CPageAuto",
            [](QWidget* p) { Find<QLineEdit>(p, "Variable Name:")->setText(QStringLiteral("TODAY")); } },
        { ITEM_COMMENT, "CPageComment",
            [](QWidget* p) {
                Find<QPlainTextEdit>(p, "Description:")->setPlainText(QStringLiteral("note"));
            } },
        { ITEM_REPORT, "CPageReport",
            [](QWidget* p) { Find<QLineEdit>(p, "File name prefix:")->setText(QStringLiteral("first")); } },
    };
    // Each new element goes in through Insert and the new-element dialog's choice, at the end.
    for (const NewKindCase& k : kinds) {
        SCOPED_TRACE(k.pszFirstPage);
        // The row count runs one past the elements. The last row is selected, and after the insert
        // the new element is the second-to-last row.
        ASSERT_TRUE(Doc().ChangeSelectionToRow(Doc().GetRowCount() - 1, false, false));
        m_nNextKind = k.nKind;
        m_pFrame->OnCommand(ID_INSERT_ROW);
        // The switch to the element view is waited for, not checked at once.
        VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
        QWidget* pPage = PageOf(k.pszFirstPage);
        ASSERT_NE(pPage, nullptr);
        k.fill(pPage);
        ClickOK();
        VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(Doc().GetType(Doc().GetRowCount() - 2), k.nKind);
    }
    // The document started with no elements, so the count equals the number of kinds inserted.
    ASSERT_EQ(Doc().GetElementCount(), std::size(kinds));
    ASSERT_TRUE(Doc().DoSave(m_strPath));

    // One edit on each page of the elements, each stored and saved, then the file reopened: the edit is
    // in the file and every other row reads as before.
    for (const PageCase& c : PageCases()) {
        // No table was inserted above, and pages whose edit leaves a default record unchanged
        // would not change their row, so both are skipped.
        if (c.nKind == ITEM_TABLE || !c.bChanges)
            continue;
        SCOPED_TRACE(c.pszClass);
        UINT nRow = 0;
        // The first row of the page's kind is the one edited.
        while (nRow < Doc().GetElementCount() && Doc().GetType(nRow) != c.nKind)
            ++nRow;
        ASSERT_LT(nRow, Doc().GetElementCount());
        // Every row's bytes are taken before the edit to compare against after reopening.
        std::vector<QByteArray> before;
        for (UINT n = 0; n < Doc().GetElementCount(); ++n)
            before.push_back(RowBytes(Doc(), n));
        ASSERT_TRUE(Doc().ChangeSelectionToRow(nRow, false, false));
        m_pFrame->OnCommand(ID_VIEW_DATA);
        VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
        QWidget* pPage = PageOf(c.pszClass);
        ASSERT_NE(pPage, nullptr);
        c.edit(pPage);
        ClickOK();
        VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
        ASSERT_TRUE(Doc().DoSave(m_strPath));

        QFile file(m_strPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        CVekDoc reopened;
        // The saved bytes are opened in a separate document, so the checks read what the file
        // holds and not the open document.
        ASSERT_TRUE(reopened.OpenDocumentOnFile(std::make_unique<platform::MemFile>(file.readAll()), true));
        ASSERT_EQ(reopened.GetElementCount(), before.size());
        for (UINT n = 0; n < reopened.GetElementCount(); ++n) {
            // Only the edited row may differ; every other row must read byte for byte as before.
            if (n == nRow)
                EXPECT_NE(RowBytes(reopened, n), before[n]);
            else
                EXPECT_EQ(RowBytes(reopened, n), before[n]) << "row " << n;
        }
        std::unique_ptr<CElementItems> pItems = reopened.ReadElement(nRow);
        ASSERT_NE(pItems, nullptr);
        EXPECT_TRUE(c.changed(pItems.get()));
    }
}

TEST_F(PagesWindowTest, InstalledPagesAnswerTheInsertCommandWithTheNewElementDialog)
{
    InstallElementPages();
    // The queued call runs inside the modal dialog that the insert command opens. It picks the
    // skip entry (the kind minus one, since the kind is the index plus one) and accepts.
    QTimer::singleShot(0, [] {
        auto* pDialog = qobject_cast<CNewType*>(QApplication::activeModalWidget());
        ASSERT_NE(pDialog, nullptr);
        pDialog->SetIndex(ITEM_SKIP - 1);
        pDialog->accept();
    });
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    EXPECT_EQ(View()->GetKind(), static_cast<UINT>(ITEM_SKIP));
    ASSERT_NE(PageOf("CPageSkip"), nullptr);
}

TEST_F(PagesWindowTest, ProcessAndOptionChoicesSwitchTheSheetsTabs)
{
    // The edit check's "Launch" tab only for launching another control file.
    m_nNextKind = ITEM_EDIT;
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    auto* pTabs = View()->findChild<QTabWidget*>();
    ASSERT_NE(pTabs, nullptr);
    // The tab is looked up by its page, not by a fixed position.
    const int nLaunch = ScrolledTabIndex(pTabs, PageOf("CPageEditLaunch"));
    auto* pProcess = Find<QComboBox>(PageOf("CPageEdit"), "Reconciliation process:");
    EXPECT_FALSE(pTabs->isTabEnabled(nLaunch));
    pProcess->setCurrentIndex(EDIT_LAUNCH);
    EXPECT_TRUE(pTabs->isTabEnabled(nLaunch));
    pProcess->setCurrentIndex(EDIT_LINK);
    EXPECT_FALSE(pTabs->isTabEnabled(nLaunch));
    // No is scripted before the button named "2" is clicked, so any question that click raises is
    // answered without a user.
    m_prompt.Answer(platform::Button::No);
    QTest::mouseClick(View()->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());

    // The format element's "Color" tab follows its option and keeps the choices made on it.
    m_nNextKind = ITEM_FORMAT;
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    pTabs = View()->findChild<QTabWidget*>();
    const int nColor = ScrolledTabIndex(pTabs, PageOf("CPageFormColor"));
    auto* pOption = Find<QCheckBox>(PageOf("CPageFormat"), "Modify/restore color of screen items");
    EXPECT_FALSE(pTabs->isTabEnabled(nColor));
    pOption->setChecked(true);
    EXPECT_TRUE(pTabs->isTabEnabled(nColor));
    // A choice made on the color page must survive its tab being disabled and enabled again.
    Find<QRadioButton>(PageOf("CPageFormColor"), "Information Text")->click();
    pOption->setChecked(false);
    EXPECT_FALSE(pTabs->isTabEnabled(nColor));
    pOption->setChecked(true);
    EXPECT_TRUE(pTabs->isTabEnabled(nColor));
    EXPECT_TRUE(Find<QRadioButton>(PageOf("CPageFormColor"), "Information Text")->isChecked());
}

// The colour buttons of the format element's "Color" page are swatches of their colours with their captions
// beside them, so a dark colour cannot hide the caption; a click on one still opens the colour choice.
TEST_F(PagesWindowTest, TheColorPagesButtonsShowTheirCaptionsBesideTheirColours)
{
    // The frame is sized to the fitted screen and shown, so the layout has real geometry for the
    // overlap check and the screenshot.
    m_pApp->GetFrame()->resize(fitscreen::kScreen);
    m_pApp->GetFrame()->show();
    m_nNextKind = ITEM_FORMAT;
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    Find<QCheckBox>(PageOf("CPageFormat"), "Modify/restore color of screen items")->setChecked(true);
    auto* pTabs = View()->findChild<QTabWidget*>();
    QWidget* pPage = PageOf("CPageFormColor");
    pTabs->setCurrentIndex(ScrolledTabIndex(pTabs, pPage));
    QApplication::processEvents();
    auto* pForm = pPage->findChild<QFormLayout*>();
    ASSERT_NE(pForm, nullptr);
    for (const char* pszCaption : { "Item Foreground:", "Item Background:" }) {
        SCOPED_TRACE(pszCaption);
        auto* pButton = Find<QPushButton>(pPage, pszCaption);
        ASSERT_NE(pButton, nullptr);
        EXPECT_TRUE(pButton->text().isEmpty());
        EXPECT_TRUE(pButton->isEnabled());
        // The caption is the form label beside the button, not the button's text. It must be
        // visible and must not overlap the swatch.
        auto* pLabel = qobject_cast<QLabel*>(pForm->labelForField(pButton));
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->text(), QString::fromLatin1(pszCaption));
        EXPECT_TRUE(pLabel->isVisible());
        EXPECT_FALSE(pLabel->geometry().intersects(pButton->geometry()));
    }
    fitscreen::Shot(m_pApp->GetFrame(), QStringLiteral("format_color"));
}

TEST_F(PagesWindowTest, ChoosingAnotherResponseTypeSwapsTheResponsePages)
{
    m_nNextKind = ITEM_DATA;
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    auto* pType = Find<QComboBox>(PageOf("CPageData"), "Response Type:");
    ASSERT_EQ(pType->currentIndex(), RT_YESNO);
    // One Down key moves the type from yes/no to gender. The sheet then swaps the response and
    // test pages at positions 1 and 2 for the gender ones.
    QTest::keyClick(pType, Qt::Key_Down);
    EXPECT_EQ(pType->currentIndex(), RT_GENDER);
    const QStringList classes = static_cast<CVekSheetView*>(View())->GetPageClasses();
    EXPECT_EQ(classes.value(1), QStringLiteral("CPageRespGender"));
    EXPECT_EQ(classes.value(2), QStringLiteral("CPageTestGender"));
}

TEST_F(PagesWindowTest, AChangedQuestionTextOrAudioFileTakesTheValidationCount)
{
    m_nNextKind = ITEM_DATA;
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    Find<CRichField>(PageOf("CPageData"), "Text of Question:")->setPlainText(QStringLiteral("Age?"));
    Find<QLineEdit>(PageOf("CPageData"), "Variable Name:")->setText(QStringLiteral("AGE"));
    ClickOK();
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    Doc().SetValidated(true, 0);
    Doc().SetValidated(true, 0);
    // This is the count after validating. The versions below are compared against it.
    const UINT nCount = Doc().GetValidationCount();
    ASSERT_GT(nCount, 0u);

    // An edit elsewhere leaves the versions alone.
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    m_pFrame->OnCommand(ID_VIEW_DATA);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    Find<QLineEdit>(PageOf("CPageData"), "Question Suffix:")->setText(QStringLiteral("a"));
    ClickOK();
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    std::unique_ptr<CElementItems> pItems = Doc().ReadElement(0);
    auto* p = static_cast<CDataItems*>(pItems.get());
    const size_t iLang = static_cast<size_t>(p->m_arrLCIDs.GetCurrentIndex());
    // An edit to the suffix alone leaves the text and audio versions below the count.
    EXPECT_LT(p->m_arrTextVersions[iLang], nCount);
    EXPECT_LT(p->m_nAudioVersion, nCount);

    m_pFrame->OnCommand(ID_VIEW_DATA);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    Find<CRichField>(PageOf("CPageData"), "Text of Question:")->setPlainText(QStringLiteral("Your age?"));
    Find<QLineEdit>(PageOf("CPageData"), "Audio File Name:")->setText(QStringLiteral("q1"));
    ClickOK();
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    pItems = Doc().ReadElement(0);
    p = static_cast<CDataItems*>(pItems.get());
    // Changing the question text and the audio file name sets both versions to the current count.
    EXPECT_EQ(p->m_arrTextVersions[iLang], nCount);
    EXPECT_EQ(p->m_nAudioVersion, nCount);
    EXPECT_EQ(p->m_strAudio, QStringLiteral("q1"));
}

TEST_F(PagesWindowTest, LaunchPageOffersTheEarlierVariablesOfTheDictionary)
{
    // Two info elements and then an edit check, so the edit check is element 2.
    for (const UINT nKind : { ITEM_INFO, ITEM_INFO, ITEM_EDIT }) {
        m_nNextKind = nKind;
        ASSERT_TRUE(Doc().ChangeSelectionToRow(Doc().GetRowCount() - 1, false, false));
        m_pFrame->OnCommand(ID_INSERT_ROW);
        VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
        if (nKind == ITEM_INFO)
            Find<CRichField>(PageOf("CPageInfo"), "Text:")->setPlainText(QStringLiteral("Hello"));
        else
            Find<QLineEdit>(PageOf("CPageEdit"), "If:")->setText(QStringLiteral("1 = 1"));
        if (nKind == ITEM_EDIT)
            Find<CRichField>(PageOf("CPageEdit"), "Display message:")->setPlainText(QStringLiteral("Sure?"));
        ClickOK();
        VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    }
    Doc().GetOptions().SetString(7, QStringLiteral("CASEID, SITE"));
    struct Var
    {
        const char* pszName;
        const char* pszQNum;
        UINT nElem;
        int iTableLink;
    };
    // Only Q1 and Q5 should be offered. Q&C has an "&", CASEID is in the option's id list, TBL has
    // a table link of -2, and LATER belongs to element 2, the edit check itself.
    const Var vars[] = { { "Q1", "1.", 0, -1 }, { "Q&C", "2.", 0, -1 }, { "CASEID", "3.", 1, -1 },
        { "TBL", "4.", 1, -2 }, { "Q5", "5.", 1, -1 }, { "LATER", "6.", 2, -1 } };
    for (const Var& v : vars) {
        auto* pVar = new CVarItems;
        pVar->m_strName = QString::fromLatin1(v.pszName);
        pVar->m_strQNum = QString::fromLatin1(v.pszQNum);
        pVar->m_nElem = v.nElem;
        pVar->m_iTableLink = v.iTableLink;
        Doc().GetDictionary().Add(pVar);
    }
    ASSERT_TRUE(Doc().ChangeSelectionToRow(2, false, false));
    m_pFrame->OnCommand(ID_VIEW_DATA);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    auto* pList = Find<QTreeWidget>(PageOf("CPageEditLaunch"), "Shared variables:");
    ASSERT_EQ(pList->topLevelItemCount(), 2);
    EXPECT_EQ(pList->topLevelItem(0)->text(0), QStringLiteral("1."));
    EXPECT_EQ(pList->topLevelItem(0)->text(1), QStringLiteral("Q1"));
    EXPECT_EQ(pList->topLevelItem(1)->text(1), QStringLiteral("Q5"));
    // The rows are checked in reverse order. Both the summary line and the stored list follow the
    // list order, Q1 then Q5.
    pList->topLevelItem(1)->setCheckState(0, Qt::Checked);
    pList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(PageOf("CPageEditLaunch")->findChild<QLabel*>(QStringLiteral("sharedLine"))->text(),
        QStringLiteral("Q1, Q5"));
    ClickOK();
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    std::unique_ptr<CElementItems> pItems = Doc().ReadElement(2);
    EXPECT_EQ(static_cast<CEditItems*>(pItems.get())->m_arrShared,
        (std::vector<QString> { QStringLiteral("Q1"), QStringLiteral("Q5") }));
}

} // namespace

TEST_F(PagesWindowTest, TabInTheNotesAndTheReportBodyGoesToThisSheetsOKButton)
{
    // Two specification windows, each showing an element: Tab must stay in its own sheet.
    m_nNextKind = ITEM_DATA;
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    CVekFrame* pFirst = m_pFrame;
    // A second file opens its own frame, which becomes the active one. Each case switches m_pFrame
    // to the window it examines.
    ASSERT_TRUE(m_pApp->NewFile(m_dir.filePath(QStringLiteral("second.VEK"))));
    m_pFrame = m_pApp->GetFrame()->GetActiveDocFrame();
    ASSERT_NE(m_pFrame, pFirst);
    m_nNextKind = ITEM_REPORT;
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());

    struct Case
    {
        bool bFirst; // the first window's question, else the second's report
        const char* pszPage;
        const char* pszField;
    };
    const Case cases[] = {
        { false, "CPageRepDetails", "body" },
        { false, "CPageMemo", "Notes" },
        { true, "CPageMemo", "Notes" },
    };
    CVekFrame* pSecond = m_pFrame;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszPage) + (c.bFirst ? " first" : " second"));
        m_pFrame = c.bFirst ? pFirst : pSecond;
        QWidget* pPage = PageOf(c.pszPage);
        ASSERT_NE(pPage, nullptr);
        // The page holding the field is made active before focus is set, and focus must land on
        // the field.
        View()->SetActivePage(View()->GetPageIndex(static_cast<CBlockPage*>(pPage)));
        auto* pField = pPage->findChild<QWidget*>(QString::fromLatin1(c.pszField));
        ASSERT_NE(pField, nullptr);
        pField->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(pField->window()->focusWidget(), pField);
        QTest::keyClick(pField, Qt::Key_Tab);
        // Only the direct children of the current view are searched. The OK button named "1" must
        // belong to this sheet, not to the other window's sheet.
        auto* pOK = View()->findChild<QPushButton*>(QStringLiteral("1"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(pOK, nullptr);
        EXPECT_EQ(pField->window()->focusWidget(), pOK);
    }
    // The second window's frame is left as m_pFrame after the loop.
    m_pFrame = pSecond;
}

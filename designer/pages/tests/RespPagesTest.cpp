// The response pages, item lists, item dialogs and card dialogs offscreen: a record goes through a page
// unchanged, the special-code clashes, the drop-down lock, digit counts, scale lines, the check-each
// "Disallow", the date's missing parts, the card kinds' conversion, the card manager's rename and copy,
// and the table categories.
#include "designer/pages/RespPages.h"
#include "common/DateItem.h"
#include "common/ui/VekCommandManager.h"
#include "designer/build/BuildAI.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BlockDocClipboard.h"
#include "designer/model/CardClipboard.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementRecords.h"
#include "designer/model/OptsItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/TextLocation.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/CardDialogs.h"
#include "designer/pages/CodeLists.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/HistoryDialog.h"
#include "designer/pages/ItemDialogs.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/TestPages.h"
#include "designer/shell/FindReplace.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekViews.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicListItems.h"
#include "interview/ui/ZaiScale.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/ZaiTextEdit.h"
#include "interview/ui/tests/ScreenRunSupport.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <tuple>

namespace {

// Exercises the designer's response pages, item lists, item dialogs, card dialogs and
// table-category widgets, mostly offscreen. RespPagesTest works on a document over an in-memory
// file: Question makes a data element of one response type, a page loads it with
// DoItemExchange(false) and stores it with DoItemExchange(true), and the scripted prompt keeps
// every message so a test can compare exact texts or demand none. Modal dialogs are answered by
// zero-delay timers queued before the call that opens them. RespWindowTest starts the whole
// application on a temporary file, and its longest tests build a control file and run the
// interview over it.
constexpr DWORD kEnglish = 0x0409;

// Serialises the element into a growing block from position zero and returns its bytes, so two
// calls can be compared to tell whether anything in the record changed; a PackData failure is
// reported, but whatever the block holds is still returned.
QByteArray Packed(CBlockItems* p)
{
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    EXPECT_TRUE(p->PackData(&block));
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetLength()));
}

template <class T> T* Find(QWidget* pParent, const char* pszName)
{
    // The pages name their controls by their label text, such as "Minimum value:", so tests look a
    // control up by the label a user sees.
    T* p = pParent->findChild<T*>(QString::fromUtf8(pszName));
    // A miss is a non-fatal failure naming the control, and the caller still receives nullptr.
    EXPECT_NE(p, nullptr) << pszName;
    return p;
}

// Answers the next modal item dialog: fill runs on it, then OK.
void AnswerDialog(std::function<void(QDialog*)> fill)
{
    // Must be called before the call that opens the dialog: the zero-delay timer fires only once
    // the dialog's own event loop runs, and by then activeModalWidget is that dialog. If no modal
    // is open when it fires, the assertion ends only the lambda, not the test.
    QTimer::singleShot(0, [fill] {
        auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDialog, nullptr);
        fill(pDialog);
        pDialog->accept();
    });
}

// A code with a single language entry, enough for tests that care only about the number and one
// description; the default empty text is used where the description does not matter.
CCodeItem Code(int iCode, const QString& strText = QString())
{
    CCodeItem code;
    code.m_iCode = iCode;
    code.m_arrLang.resize(1);
    code.m_arrLang[0].strDescription = strText;
    return code;
}

// Fixture for page tests without a window: the document lives on an in-memory file, and every
// message goes to m_prompt, which the scoped member installs for the test's lifetime.
class RespPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty MemFile gives each test a fresh document with no file on disk.
        ASSERT_TRUE(m_doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(), false));
    }

    // A question of the response type, its language selected.
    std::unique_ptr<CDataItems> Question(int iType)
    {
        std::unique_ptr<CElementItems> p = m_doc.NewElementItems(ITEM_DATA, false);
        // NewElementItems returns the base type; asking for ITEM_DATA is what makes the downcast
        // to CDataItems hold, and the release hands ownership straight to the new unique_ptr.
        auto* d = static_cast<CDataItems*>(p.release());
        std::unique_ptr<CDataItems> pData(d);
        SelectLanguage(pData.get(), kEnglish);
        // The type is set before SetResponseItems, so the response record it builds is of this
        // type, as the casts of GetResponseItems throughout the tests rely on; Process then runs
        // for the selected language.
        pData->m_iRespType = iType;
        pData->SetResponseItems();
        pData->Process(kEnglish);
        return pData;
    }
    // Makes a page of the given class with no parent and loads it from the element; the page is
    // never shown, and it keeps the element pointer, so the element must outlive it.
    template <class Page> std::unique_ptr<Page> Load(CDataItems* p)
    {
        auto pPage = std::make_unique<Page>();
        pPage->SetItems(p);
        EXPECT_TRUE(pPage->DoItemExchange(false));
        return pPage;
    }

    CVekDoc m_doc;
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, so it is destroyed first and the prompt it installed is taken down
    // before the prompt object itself goes.
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
};

} // namespace

TEST_F(RespPagesTest, EveryResponsePageGivesBackTheRecordItWasGiven)
{
    // The thirteen response types that have a page of their own, each with the page class the
    // maker must return for it.
    const std::pair<int, const char*> pages[] = { { RT_YESNO, "CPageRespYesNo" },
        { RT_GENDER, "CPageRespGender" }, { RT_PICKONE, "CPageRespPickOne" }, { RT_CHECK, "CPageRespCheck" },
        { RT_DATE, "CPageRespDate" }, { RT_TIME, "CPageRespTime" }, { RT_SPAN, "CPageRespSpan" },
        { RT_MONEY, "CPageRespMoney" }, { RT_NUMBER, "CPageRespNumber" }, { RT_SCALE, "CPageRespScale" },
        { RT_TEXT, "CPageRespText" }, { RT_PATTERN, "CPageRespPattern" }, { RT_RANK, "CPageRespRank" } };
    // Each page is loaded and stored back with no edit; the packed record must come out byte for
    // byte as it went in, so any field a page rewrites on a round trip fails here.
    for (const auto& [iType, pszClass] : pages) {
        SCOPED_TRACE(pszClass);
        std::unique_ptr<CDataItems> p = Question(iType);
        // The pick-one and pattern records get content first, so the round trip also covers a code
        // list and a custom pattern.
        if (auto* pPick = dynamic_cast<CRespPickOneItems*>(p->GetResponseItems()))
            pPick->m_arrCodes = { Code(1, QStringLiteral("one")), Code(2, QStringLiteral("two")) };
        if (auto* pPattern = dynamic_cast<CRespPatternItems*>(p->GetResponseItems()))
            pPattern->m_strCustom = QStringLiteral("##-??");
        // Packed before any page touches the record, to compare with the record after the page has
        // stored it.
        const QByteArray before = Packed(p.get());
        std::unique_ptr<CBlockPage> pPage(MakeElementPage(QString::fromLatin1(pszClass), nullptr));
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(pPage->objectName(), QString::fromLatin1(pszClass));
        // Every response page shares this caption.
        EXPECT_EQ(pPage->GetCaption(), QStringLiteral("Response Set"));
        pPage->SetItems(p.get());
        ASSERT_TRUE(pPage->DoItemExchange(false));
        // Loading alone must not mark the page modified.
        EXPECT_FALSE(pPage->IsModified());
        // On a refusal the assertion shows every message the page gave.
        ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(Packed(p.get()), before);
    }
    // Checked once after the loop: no page of any type may have asked or warned.
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
}

// A new question of every response type, left as its response type makes it: its response page and its
// test page take it back with OK, asking nothing.
TEST_F(RespPagesTest, EveryResponseTypeAtItsDefaultsIsAcceptedByItsPages)
{
    const std::tuple<int, const char*, const char*> pages[] = {
        { RT_YESNO, "CPageRespYesNo", "CPageTestYesNo" }, { RT_GENDER, "CPageRespGender", "CPageTestGender" },
        { RT_PICKONE, "CPageRespPickOne", "CPageTestPickOne" }, { RT_CHECK, "CPageRespCheck", "CPageTestCheck" },
        { RT_DATE, "CPageRespDate", "CPageTestDate" }, { RT_TIME, "CPageRespTime", "CPageTestTime" },
        { RT_SPAN, "CPageRespSpan", "CPageTestSpan" }, { RT_MONEY, "CPageRespMoney", "CPageTestMoney" },
        { RT_NUMBER, "CPageRespNumber", "CPageTestNumber" }, { RT_SCALE, "CPageRespScale", "CPageTestScale" },
        { RT_TEXT, "CPageRespText", "CPageTestText" }, { RT_PATTERN, "CPageRespPattern", "CPageTestPattern" },
        { RT_RANK, "CPageRespRank", "CPageTestRank" }
    };
    for (const auto& [iType, pszResp, pszTest] : pages) {
        SCOPED_TRACE(pszResp);
        std::unique_ptr<CDataItems> p = Question(iType);
        // Both pages work on the same record, so the test page loads whatever the response page
        // has just stored.
        for (const char* pszClass : { pszResp, pszTest }) {
            SCOPED_TRACE(pszClass);
            std::unique_ptr<CBlockPage> pPage(MakeElementPage(QString::fromLatin1(pszClass), nullptr));
            ASSERT_NE(pPage, nullptr);
            pPage->SetItems(p.get());
            ASSERT_TRUE(pPage->DoItemExchange(false));
            EXPECT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
        }
    }
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
}

// One special-code case: the page, what is typed, and the message (none: accepted).
struct ClashCase
{
    const char* pszName;
    int iType;
    // Runs on the response record before the page loads it, to give it codes or date limits.
    std::function<void(CRespItems*)> setup;
    // Runs on the loaded page to type values into its controls, most often a special code.
    std::function<void(CRespPage*)> edit;
    // The one message the save must give; nullptr means the save must succeed.
    const char* pszMessage;
};

TEST_F(RespPagesTest, SpecialCodesInsideTheAnswersAreRefused)
{
    // Makes an edit that allows the DK special code and types pszValue into its field; the value
    // is kept as a pointer, which the string literals of the case table outlive.
    const auto dk = [](const char* pszValue) {
        return [pszValue](CRespPage* pPage) {
            pPage->Special(SPECIAL_DK).pAllow->setChecked(true);
            pPage->Special(SPECIAL_DK).pValue->setText(QString::fromLatin1(pszValue));
        };
    };
    // Codes 1 to 5 make the normal range, so DK 3 falls inside it and DK 8 outside.
    const auto codes1to5 = [](CRespItems* r) {
        auto* p = static_cast<CRespPickOneItems*>(r);
        for (int i = 1; i <= 5; ++i)
            p->m_arrCodes.push_back(Code(i));
    };
    // Limits of 2000 and 2010 make a year range against which the DK value is compared: 2005
    // clashes, 2099 does not, and with no limits set 2005 passes as well.
    const auto dates2000to2010 = [](CRespItems* r) {
        auto* p = static_cast<CRespDateItems*>(r);
        CDateItem from, to;
        from.SetDate(2000, 1, 1);
        to.SetDate(2010, 12, 31);
        p->m_lEarliest = from.GetDate();
        p->m_lLatest = to.GetDate();
    };
    const char* kClash = "Special code falls within normal allowable range.";
    const char* kSkip = "Value is identical to skip code.";
    // For check-each the table expects 1 to be inside the answers, a code equal to the skip code 9
    // to get its own message, except the not-applicable code, which may equal it; pick-one has no
    // skip-code rule, so its DK 9 passes.
    const ClashCase cases[] = {
        { "pick-one 1..5, DK 3", RT_PICKONE, codes1to5, dk("3"), kClash },
        { "pick-one 1..5, DK 8", RT_PICKONE, codes1to5, dk("8"), nullptr },
        { "pick-one empty, DK 3", RT_PICKONE, [](CRespItems*) {}, dk("3"), nullptr },
        { "yes/no, DK = yes", RT_YESNO, [](CRespItems*) {}, dk("1"), kClash },
        { "yes/no, DK 7", RT_YESNO, [](CRespItems*) {}, dk("7"), nullptr },
        { "yes = no", RT_YESNO, [](CRespItems*) {},
            [](CRespPage* p) { Find<QLineEdit>(p, "No Value:")->setText(QStringLiteral("1")); },
            "Code values must be mutually exclusive." },
        { "number 0..96, DK 50", RT_NUMBER, [](CRespItems*) {}, dk("50"), kClash },
        { "number 0..96, DK 97", RT_NUMBER, [](CRespItems*) {}, dk("97"), nullptr },
        { "date 2000..2010, DK year 2005", RT_DATE, dates2000to2010, dk("2005"), kClash },
        { "date 2000..2010, DK year 2099", RT_DATE, dates2000to2010, dk("2099"), nullptr },
        { "date without limits, DK year 2005", RT_DATE, [](CRespItems*) {}, dk("2005"), nullptr },
        { "check-each, DK 1", RT_CHECK, [](CRespItems*) {}, dk("1"), kClash },
        { "check-each, DK 7", RT_CHECK, [](CRespItems*) {}, dk("7"), nullptr },
        { "check-each, DK = skip code 9", RT_CHECK, [](CRespItems*) {}, dk("9"), kSkip },
        { "check-each, refused = skip code 9", RT_CHECK, [](CRespItems*) {},
            [](CRespPage* pPage) {
                pPage->Special(SPECIAL_RF).pAllow->setChecked(true);
                pPage->Special(SPECIAL_RF).pValue->setText(QStringLiteral("9"));
            },
            kSkip },
        { "check-each, not applicable = skip code 9", RT_CHECK, [](CRespItems*) {},
            [](CRespPage* pPage) {
                pPage->Special(SPECIAL_NA).pAllow->setChecked(true);
                pPage->Special(SPECIAL_NA).pValue->setText(QStringLiteral("9"));
            },
            nullptr },
        { "check-each checked 9, DK = skip code 99", RT_CHECK, [](CRespItems*) {},
            [&](CRespPage* pPage) {
                // Setting the value if checked to 9 moves both rules: DK 99 now meets the
                // skip-code message, and DK 9 lies inside the values.
                Find<QLineEdit>(pPage, "Value if checked:")->setText(QStringLiteral("9"));
                dk("99")(pPage);
            },
            kSkip },
        { "check-each checked 9, DK 9 inside the values", RT_CHECK, [](CRespItems*) {},
            [&](CRespPage* pPage) {
                Find<QLineEdit>(pPage, "Value if checked:")->setText(QStringLiteral("9"));
                dk("9")(pPage);
            },
            kClash },
        { "pick-one 1..5, DK 9 is no check-each", RT_PICKONE, codes1to5, dk("9"), nullptr },
    };
    for (const ClashCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Cleared for each case, so only this case's messages are compared.
        m_prompt.Reset();
        std::unique_ptr<CDataItems> p = Question(c.iType);
        c.setup(p->GetResponseItems());
        // RespPages gives the type's page classes; only the response page is used here.
        const VekRespPages pages = CVekViewTable::RespPages(c.iType, 0);
        std::unique_ptr<CBlockPage> pPage(MakeElementPage(QString::fromLatin1(pages.pszResp), nullptr));
        pPage->SetItems(p.get());
        ASSERT_TRUE(pPage->DoItemExchange(false));
        // Special belongs to CRespPage, so the edit needs the page as one.
        c.edit(static_cast<CRespPage*>(pPage.get()));
        const bool bSaved = pPage->DoItemExchange(true);
        if (c.pszMessage) {
            EXPECT_FALSE(bSaved);
            // Exactly one message is demanded, so a second warning also fails the case.
            EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(c.pszMessage) });
        } else {
            EXPECT_TRUE(bSaved) << m_prompt.Texts().join(u'|').toStdString();
        }
    }
}

// A scale of 0-4 takes one digit until a two-digit special code is allowed, and goes back to one without it.
TEST_F(RespPagesTest, TheScalePageKeepsRoomForItsSpecialCodes)
{
    // Scale pages keep the digit count in the record's m_nDigits.
    std::unique_ptr<CDataItems> p = Question(RT_SCALE);
    auto* pScale = static_cast<CRespScaleItems*>(p->GetResponseItems());
    auto pPage = Load<CPageRespScale>(p.get());
    // All special codes are switched off first, so only DK decides the width.
    for (int i = 0; i < SPECIAL_COUNT; ++i)
        pPage->Special(i).pAllow->setChecked(false);
    pPage->Special(SPECIAL_DK).pAllow->setChecked(true);
    pPage->Special(SPECIAL_DK).pValue->setText(QStringLiteral("98"));
    ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
    // 98 needs two digits, one more than the points of the default 0-4 scale.
    EXPECT_EQ(pScale->m_nDigits, 2u);
    pPage->Special(SPECIAL_DK).pAllow->setChecked(false);
    ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
    // With DK off the width falls back to 1, so the count is worked out again at every save rather
    // than only grown.
    EXPECT_EQ(pScale->m_nDigits, 1u);
}

TEST_F(RespPagesTest, TheTwentyFifthCodeLocksTheDropDownListAndTwentyFourFreesIt)
{
    std::unique_ptr<CDataItems> p = Question(RT_PICKONE);
    auto* pPick = static_cast<CRespPickOneItems*>(p->GetResponseItems());
    // Twenty-four codes leave the list one short of the count that locks the drop-down choice.
    for (int i = 1; i <= 24; ++i)
        pPick->m_arrCodes.push_back(Code(i));
    for (int i = 0; i < SPECIAL_COUNT; ++i)
        pPick->m_arrSpecial[static_cast<size_t>(i)].lCode = 97 + i;
    auto pPage = Load<CPageRespPickOne>(p.get());
    auto* pDrop = Find<QCheckBox>(pPage.get(), "Use drop-down list");
    EXPECT_FALSE(pDrop->isChecked());
    EXPECT_TRUE(pDrop->isEnabled());
    AnswerDialog(
        [](QDialog* d) { Find<CRichField>(d, "Description (and Value Label):")->setPlainText("25"); });
    // Updating the row after the last one, index 24, adds a code through the code dialog; the
    // twenty-fifth code checks the drop-down choice and disables it.
    ASSERT_TRUE(pPage->List()->UpdateItem(24));
    EXPECT_EQ(pPage->List()->ItemCount(), 25);
    EXPECT_TRUE(pDrop->isChecked());
    EXPECT_FALSE(pDrop->isEnabled());
    // The '.' key deletes the current item; the stored codes start at 2 afterwards, so the deleted
    // one was code 1.
    pPage->List()->VKeyToItem(QLatin1Char('.'), 0);
    EXPECT_EQ(pPage->List()->ItemCount(), 24);
    EXPECT_FALSE(pDrop->isChecked());
    EXPECT_TRUE(pDrop->isEnabled());
    // Saving writes the twenty-four codes left after the delete.
    ASSERT_TRUE(pPage->DoItemExchange(true));
    EXPECT_EQ(pPick->m_arrCodes.size(), 24u);
    EXPECT_EQ(pPick->m_arrCodes.front().m_iCode, 2);
}

TEST_F(RespPagesTest, ALargestCodeReachingTheSpecialCodesAddsADigitAndResetsThem)
{
    std::unique_ptr<CDataItems> p = Question(RT_PICKONE);
    auto* pPick = static_cast<CRespPickOneItems*>(p->GetResponseItems());
    // Codes 1 to 6 fit one digit, leaving 7, 8 and 9 free for the special codes.
    for (int i = 1; i <= 6; ++i)
        pPick->m_arrCodes.push_back(Code(i));
    auto pPage = Load<CPageRespPickOne>(p.get());
    EXPECT_EQ(pPage->GetDigits(), 1);
    EXPECT_EQ(pPage->Special(SPECIAL_DK).pValue->text(), QStringLiteral("7"));
    // The new code's dialog proposes the largest code + 1, 7.
    AnswerDialog([](QDialog* d) { EXPECT_EQ(Find<QSpinBox>(d, "Code Value:")->value(), 7); });
    // Adding code 7 takes the first special code's value, so the page widens to two digits and
    // moves the specials to 97, 98 and 99.
    ASSERT_TRUE(pPage->List()->UpdateItem(6));
    EXPECT_EQ(pPage->GetDigits(), 2);
    EXPECT_EQ(pPage->Special(SPECIAL_DK).pValue->text(), QStringLiteral("97"));
    EXPECT_EQ(pPage->Special(SPECIAL_RF).pValue->text(), QStringLiteral("98"));
    EXPECT_EQ(pPage->Special(SPECIAL_NA).pValue->text(), QStringLiteral("99"));
    ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
    // The reset special code reaches the record when the page is saved.
    EXPECT_EQ(pPick->m_arrSpecial[SPECIAL_DK].lCode, 97);
}

// The number and currency pages keep the record's digit count at what the range and the allowed special codes
// need, a minus sign counted, whatever it held before.
TEST_F(RespPagesTest, TheNumberPagesKeepTheDigitCountTheRangeAndTheSpecialCodesNeed)
{
    struct Row
    {
        const char* name;
        int iType;
        const char* min;
        const char* max;
        std::array<const char*, SPECIAL_COUNT> codes; // nullptr: not allowed
        UINT nDigits;
    };
    // Worked counts: -50 to 50 needs three places, the sign counted; 18 to 99 needs two, but the
    // allowed 997 needs three; 0 to 50 with only 98 allowed needs two; 0 to 5 with 7, 8, 9 needs
    // one; an amount up to 5000 needs four.
    const Row rows[] = {
        { "household ID", RT_NUMBER, "1", "999", { nullptr, nullptr, nullptr }, 3 },
        { "codes wider than the range", RT_NUMBER, "18", "99", { "997", "998", "999" }, 3 },
        { "wide codes not allowed", RT_NUMBER, "0", "50", { nullptr, "98", nullptr }, 2 },
        { "negative", RT_NUMBER, "-50", "50", { nullptr, nullptr, nullptr }, 3 },
        { "one digit", RT_NUMBER, "0", "5", { "7", "8", "9" }, 1 },
        { "currency", RT_MONEY, "0", "5000", { nullptr, nullptr, nullptr }, 4 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CDataItems> p = Question(row.iType);
        auto* pNumber = static_cast<CRespNumberItems*>(p->GetResponseItems());
        // Every row starts from a digit count of 2 and the special codes overwritten, so the
        // result shows what the page works out, not what the record held.
        pNumber->m_nDigits = 2;
        for (CSpecialCode& code : pNumber->m_arrSpecial)
            code = { 0, 99997, SPECIAL_BRANCH_DEFAULT };
        // The second argument makes the currency form of the page, whose bound fields are labelled
        // "amount".
        auto pPage = std::make_unique<CPageRespNumber>(nullptr, row.iType == RT_MONEY);
        pPage->SetItems(p.get());
        ASSERT_TRUE(pPage->DoItemExchange(false));
        Find<QLineEdit>(pPage.get(), row.iType == RT_MONEY ? "Minimum amount:" : "Minimum value:")
            ->setText(QString::fromLatin1(row.min));
        Find<QLineEdit>(pPage.get(), row.iType == RT_MONEY ? "Maximum amount:" : "Maximum value:")
            ->setText(QString::fromLatin1(row.max));
        for (int i = 0; i < SPECIAL_COUNT; ++i) {
            const char* pszCode = row.codes[static_cast<size_t>(i)];
            pPage->Special(i).pAllow->setChecked(pszCode != nullptr);
            if (pszCode)
                pPage->Special(i).pValue->setText(QString::fromLatin1(pszCode));
        }
        ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(pNumber->m_nDigits, row.nDigits);
    }
}

// The minimum and maximum of a number, an amount or a time span are whole units at any decimal places: a
// decimal, an empty or an out-of-range bound is refused by a message that names its field and the whole
// numbers it takes, with that field's text selected, and the record keeps its range.
TEST_F(RespPagesTest, ARangesBoundsTakeWholeNumbersAndARefusalNamesTheField)
{
    struct Row
    {
        const char* name;
        int iType;
        const char* min;
        const char* max;
        bool bMinRefused; // else the maximum
        const char* message;
    };
    // A refused maximum quotes the minimum plus one as its lower bound: a minimum of 30 gives 31,
    // 0 gives 1 and 5 gives 6; a minimum may go up to 2147483639, one below the maximum's cap of
    // 2147483640.
    const Row rows[] = {
        { "decimal minimum", RT_NUMBER, "30.00", "250", true,
            "Minimum value: Please enter an integer between -2147483648 and 2147483639." },
        { "decimal maximum", RT_NUMBER, "30", "250.00", false,
            "Maximum value: Please enter an integer between 31 and 2147483640." },
        { "empty minimum", RT_NUMBER, "", "250", true,
            "Minimum value: Please enter an integer between -2147483648 and 2147483639." },
        { "maximum not above the minimum", RT_NUMBER, "30", "30", false,
            "Maximum value: Please enter an integer between 31 and 2147483640." },
        { "currency", RT_MONEY, "0", "12.50", false,
            "Maximum amount: Please enter an integer between 1 and 2147483640." },
        { "span decimal minimum", RT_SPAN, "1.5", "20", true,
            "Minimum: Please enter an integer between -2147483648 and 2147483639." },
        { "span empty minimum", RT_SPAN, "", "20", true,
            "Minimum: Please enter an integer between -2147483648 and 2147483639." },
        { "span maximum not above the minimum", RT_SPAN, "5", "5", false,
            "Maximum: Please enter an integer between 6 and 2147483640." },
        { "span maximum out of range", RT_SPAN, "0", "2147483641", false,
            "Maximum: Please enter an integer between 1 and 2147483640." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CDataItems> p = Question(row.iType);
        std::unique_ptr<CBlockPage> pPage;
        LONG* pRecordMax = nullptr;
        const char* pszMin = "Minimum:";
        const char* pszMax = "Maximum:";
        // Both records start at 1 to 9, so a refused save can be seen to leave the maximum at 9.
        if (row.iType == RT_SPAN) {
            auto* pSpan = static_cast<CRespSpanItems*>(p->GetResponseItems());
            pSpan->m_lMin = 1;
            pSpan->m_lMax = 9;
            pRecordMax = &pSpan->m_lMax;
            pPage = std::make_unique<CPageRespSpan>();
        } else {
            auto* pNumber = static_cast<CRespNumberItems*>(p->GetResponseItems());
            // Two decimal places, to show that the bounds are still taken as whole units whatever
            // the places.
            pNumber->m_nDecimals = 2;
            pNumber->m_lMin = 1;
            pNumber->m_lMax = 9;
            pRecordMax = &pNumber->m_lMax;
            pPage = std::make_unique<CPageRespNumber>(nullptr, row.iType == RT_MONEY);
            pszMin = row.iType == RT_MONEY ? "Minimum amount:" : "Minimum value:";
            pszMax = row.iType == RT_MONEY ? "Maximum amount:" : "Maximum value:";
        }
        pPage->SetItems(p.get());
        ASSERT_TRUE(pPage->DoItemExchange(false));
        auto* pMin = Find<QLineEdit>(pPage.get(), pszMin);
        auto* pMax = Find<QLineEdit>(pPage.get(), pszMax);
        pMin->setText(QString::fromLatin1(row.min));
        pMax->setText(QString::fromLatin1(row.max));
        // Cleared after loading, so only the save's message is compared.
        m_prompt.Reset();
        EXPECT_FALSE(pPage->DoItemExchange(true));
        EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(row.message) });
        QLineEdit* pRefused = row.bMinRefused ? pMin : pMax;
        // The refused field's whole text is selected, ready to be typed over.
        EXPECT_EQ(pRefused->selectedText(), pRefused->text());
        // pRecordMax points into whichever record type this row built, so one check covers spans
        // and numbers alike.
        EXPECT_EQ(*pRecordMax, 9);
    }

    // Whole bounds are kept as typed, whatever the decimal places.
    std::unique_ptr<CDataItems> p = Question(RT_NUMBER);
    auto* pNumber = static_cast<CRespNumberItems*>(p->GetResponseItems());
    auto pPage = Load<CPageRespNumber>(p.get());
    // Special codes off, so none of them has a say in the save.
    for (int i = 0; i < SPECIAL_COUNT; ++i)
        pPage->Special(i).pAllow->setChecked(false);
    Find<QSpinBox>(pPage.get(), "Decimal places:")->setValue(2);
    Find<QLineEdit>(pPage.get(), "Minimum value:")->setText(QStringLiteral("30"));
    Find<QLineEdit>(pPage.get(), "Maximum value:")->setText(QStringLiteral("250"));
    // The bounds 30 and 250 are stored as typed, not scaled by the two decimal places.
    ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(pNumber->m_nDecimals, 2u);
    EXPECT_EQ(pNumber->m_lMin, 30);
    EXPECT_EQ(pNumber->m_lMax, 250);
}

// "Custom:" stores the custom kind, also over a record an earlier page stored as kind 0; the ZIP code its
// own.
TEST_F(RespPagesTest, ThePatternPageStoresTheKindItShows)
{
    // Each tuple is the kind stored before, the choice clicked and the kind expected after: a
    // stored 5 shows the ZIP choice, and 0 or 6 show "Custom:", which is then stored as 6 even
    // over a record that held 0.
    for (const auto& [iStored, pszChoice, iKind] :
        { std::tuple { 5, "Custom:", 6 }, std::tuple { 0, "Custom:", 6 },
            std::tuple { 0, "ZIP Code - 5 digits", 5 }, std::tuple { 6, "ZIP Code - 5 digits", 5 } }) {
        SCOPED_TRACE(testing::Message() << iStored << " " << pszChoice);
        std::unique_ptr<CDataItems> p = Question(RT_PATTERN);
        auto* pPattern = static_cast<CRespPatternItems*>(p->GetResponseItems());
        pPattern->m_iKind = iStored;
        pPattern->m_strCustom = QStringLiteral("##-??");
        auto pPage = Load<CPageRespPattern>(p.get());
        EXPECT_EQ(
            Find<QRadioButton>(pPage.get(), iStored == 5 ? "ZIP Code - 5 digits" : "Custom:")->isChecked(),
            true);
        Find<QRadioButton>(pPage.get(), pszChoice)->setChecked(true);
        ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(pPattern->m_iKind, iKind);
        // The custom pattern is kept whichever choice is saved.
        EXPECT_EQ(pPattern->m_strCustom, QStringLiteral("##-??"));
    }
}

TEST_F(RespPagesTest, ScaleLinesArePaddedToTheDigitCountAndKeptInOrder)
{
    CCodeList list;
    // Scale mode with three digits pads every code to three places after a leading space, with a
    // tab before the description.
    list.SetScaleMode(true, 3);
    // Codes given as 10 then 5 are listed in value order, with the add row last.
    list.SetCodes({ Code(10, QStringLiteral("ten")), Code(5, QStringLiteral("five")) });
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral(" 005\tfive"));
    EXPECT_EQ(list.item(1)->text(), QStringLiteral(" 010\tten"));
    EXPECT_EQ(list.item(2)->text(), QStringLiteral(" <Add...>"));
    AnswerDialog([](QDialog* d) {
        Find<QSpinBox>(d, "Point Value:")->setValue(7);
        Find<CRichField>(d, "Description (and Value Label):")->setPlainText(QStringLiteral("seven"));
    });
    // Updating the add row, index 2, inserts point 7 between 5 and 10, so the list is kept sorted
    // by value rather than by order of addition.
    ASSERT_TRUE(list.UpdateItem(2));
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.item(1)->text(), QStringLiteral(" 007\tseven"));
    EXPECT_EQ(list.item(2)->text(), QStringLiteral(" 010\tten"));
}

TEST_F(RespPagesTest, CheckEachDisallowSetsTheNoneCheckedWordAndLocksTheGroupsAtDefault)
{
    std::unique_ptr<CDataItems> p = Question(RT_CHECK);
    auto* pCheck = static_cast<CRespCheckItems*>(p->GetResponseItems());
    // Every special code is allowed and branches to 1, so forcing them back to the default can be
    // seen.
    for (CSpecialCode& s : pCheck->m_arrSpecial) {
        s.iAllowed = 1;
        s.iBranch = 1;
    }
    auto pPage = Load<CPageRespCheck>(p.get());
    // The entry at index 7 is the choice this test works: picking it checks button 0 of every
    // special code's branch group and disables both buttons.
    Find<QComboBox>(pPage.get(), "If none checked, branch to:")->setCurrentIndex(7);
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        QButtonGroup* pGroup = pPage->Special(i).pBranch;
        EXPECT_TRUE(pGroup->button(0)->isChecked());
        EXPECT_FALSE(pGroup->button(0)->isEnabled());
        EXPECT_FALSE(pGroup->button(1)->isEnabled());
    }
    ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
    // Saving stores m_iNoneRefused as 1 and each special code's branch as SPECIAL_BRANCH_DEFAULT.
    EXPECT_EQ(pCheck->m_iNoneRefused, 1);
    EXPECT_EQ(pCheck->m_arrSpecial[0].iBranch, SPECIAL_BRANCH_DEFAULT);
    // Another choice frees the groups again.
    Find<QComboBox>(pPage.get(), "If none checked, branch to:")->setCurrentIndex(0);
    EXPECT_TRUE(pPage->Special(0).pBranch->button(1)->isEnabled());
    ASSERT_TRUE(pPage->DoItemExchange(true));
    // Another choice stores 0 again.
    EXPECT_EQ(pCheck->m_iNoneRefused, 0);
}

TEST_F(RespPagesTest, AMissingMonthChecksAndLocksTheMissingDay)
{
    std::unique_ptr<CDataItems> p = Question(RT_DATE);
    auto pPage = Load<CPageRespDate>(p.get());
    auto* pDay = Find<QCheckBox>(pPage.get(), "Allow Missing Day");
    auto* pMonth = Find<QCheckBox>(pPage.get(), "Allow Missing Month");
    EXPECT_FALSE(pDay->isChecked());
    EXPECT_TRUE(pDay->isEnabled());
    // Allowing a missing month checks the missing day and disables it, so a date can't lack its
    // month but keep its day.
    pMonth->setChecked(true);
    EXPECT_TRUE(pDay->isChecked());
    EXPECT_FALSE(pDay->isEnabled());
    ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
    auto* pDate = static_cast<CRespDateItems*>(p->GetResponseItems());
    EXPECT_EQ(pDate->m_iMissingDay, 1);
    EXPECT_EQ(pDate->m_iMissingMonth, 1);
}

// ---- cards ----

TEST_F(RespPagesTest, CardKindsConvertTheirItemsBothWays)
{
    CCardItems card;
    card.m_strName = QStringLiteral("Agree");
    // Three codes, 0 to 2, to be converted to checks and back.
    card.m_arrCodes
        = { Code(0, QStringLiteral("no")), Code(1, QStringLiteral("maybe")), Code(2, QStringLiteral("yes")) };
    CDlgCard dlg(card, 0);
    // Switching to check-all turns codes 0, 1, 2 into checks with suffixes A, B, C, each keeping
    // its description.
    Find<QRadioButton>(&dlg, "Check all that apply")->click();
    EXPECT_EQ(dlg.GetKind(), CARD_CHECK);
    const std::vector<CCheckItem> checks = dlg.CheckList()->GetChecks();
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(QString(checks[0].GetSuffix()) + checks[1].GetSuffix() + checks[2].GetSuffix(),
        QStringLiteral("ABC"));
    EXPECT_EQ(checks[2].m_arrLang.at(0).strDescription, QStringLiteral("yes"));
    // Switching back gives codes 0 to 2 again, descriptions kept.
    Find<QRadioButton>(&dlg, "Pick one")->click();
    const std::vector<CCodeItem> codes = dlg.CodeList()->GetCodes();
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0].m_iCode, 0);
    EXPECT_EQ(codes[2].m_iCode, 2);
    EXPECT_EQ(codes[1].m_arrLang.at(0).strDescription, QStringLiteral("maybe"));
    // Accepting writes the kind shown and clears the checks, since the card now holds codes.
    dlg.accept();
    EXPECT_EQ(card.m_iKind, CARD_PICKONE);
    EXPECT_TRUE(card.m_arrChecks.empty());
}

TEST_F(RespPagesTest, CheckSuffixesFromXOnCountOnFromThePreviousCode)
{
    std::vector<CCheckItem> checks(4);
    // Suffixes stored as character codes, in an order that mixes letters before and after X.
    const char suffixes[] = { 'C', 'X', 'Y', 'B' };
    for (size_t i = 0; i < 4; ++i)
        checks[i].m_iCode = suffixes[i];
    std::vector<CCodeItem> codes;
    // C and B map by letter with A as 0, giving 2 and 1; X and Y count on from the code before
    // them, giving 3 after C and then 4.
    ChecksToCodes(checks, codes);
    ASSERT_EQ(codes.size(), 4u);
    EXPECT_EQ(codes[0].m_iCode, 2);
    EXPECT_EQ(codes[1].m_iCode, 3);
    EXPECT_EQ(codes[2].m_iCode, 4);
    EXPECT_EQ(codes[3].m_iCode, 1);
}

TEST_F(RespPagesTest, MoreThanTwentySixCodesDoNotBecomeChecks)
{
    CCardItems card;
    // Twenty-seven codes, one more than the letters A to Z available as check suffixes.
    for (int i = 0; i < 27; ++i)
        card.m_arrCodes.push_back(Code(i));
    CDlgCard dlg(card, 0);
    // Ranking needs checks, so the dialog refuses it with one message and stays on pick-one with
    // all 27 codes.
    Find<QRadioButton>(&dlg, "Ranking")->click();
    EXPECT_EQ(dlg.GetKind(), CARD_PICKONE);
    EXPECT_TRUE(Find<QRadioButton>(&dlg, "Pick one")->isChecked());
    EXPECT_EQ(dlg.CodeList()->ItemCount(), 27);
    EXPECT_EQ(m_prompt.Texts(), QStringList { CardDialogString(IDS_CARD_TOO_MANY) });
    std::vector<CCheckItem> checks;
    // The conversion itself reports failure for more codes than letters.
    EXPECT_FALSE(CodesToChecks(card.m_arrCodes, checks));
}

TEST_F(RespPagesTest, RenamingACardAndAnsweringNoLeavesTheQuestionsAlone)
{
    CCardItems card;
    card.m_strName = QStringLiteral("Agree");
    card.m_arrCodes = { Code(1) };
    ASSERT_TRUE(m_doc.PutCard(&card, false));
    // A question naming the card.
    ASSERT_TRUE(m_doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(m_doc.InsertAtActive(ITEM_DATA));
    std::unique_ptr<CDataItems> q = Question(RT_CARD);
    q->m_strCard = QStringLiteral("Agree");
    CBlock data(GROW_RECORD);
    data.SetStoring(true);
    data.SetPosition(0);
    ASSERT_TRUE(q->PackData(&data));
    m_doc.SetTitle(QStringLiteral("Question"));
    ASSERT_TRUE(m_doc.PutData(&data));

    CDlgCards cards(m_doc, kEnglish);
    ASSERT_EQ(cards.Selected(), QStringLiteral("Agree"));
    // The scripted answer is queued before the update-references prompt is asked.
    m_prompt.Answer(platform::Button::No);
    AnswerDialog([](QDialog* d) { Find<QLineEdit>(d, "Card:")->setText(QStringLiteral("Consent")); });
    // Edit opens the card dialog, which the timer renames to Consent; answering No renames the
    // card but leaves questions naming Agree untouched.
    cards.OnEdit();
    EXPECT_TRUE(m_doc.CardExists(QStringLiteral("Consent")));
    EXPECT_FALSE(m_doc.CardExists(QStringLiteral("Agree")));
    EXPECT_EQ(m_prompt.Texts(), QStringList { CardDialogString(IDS_CARD_UPDATE_REFS) });
    CBlock block(GROW_RECORD);
    // The stored question is read back from row 0 to see that its card name was not rewritten.
    ASSERT_TRUE(m_doc.GetData(0, &block));
    block.SetPosition(0);
    CDataItems stored;
    // Card lookup on read is switched off, so m_strCard is read as stored.
    stored.SetFindCardOnRead(false);
    ASSERT_TRUE(stored.ParseData(&block, false));
    EXPECT_EQ(stored.m_strCard, QStringLiteral("Agree"));
    EXPECT_EQ(cards.List()->count(), 1);
    EXPECT_TRUE(cards.List()->item(0)->text().startsWith(QStringLiteral("Consent\t")));
}

TEST_F(RespPagesTest, AnEditedCardUnderItsOwnNameKeepsItsIndexAndUnchangedWritesNothing)
{
    CCardItems card;
    card.m_strName = QStringLiteral("Agree");
    card.m_arrCodes = { Code(1) };
    ASSERT_TRUE(m_doc.PutCard(&card, false));
    // The index the card map holds for the card, to compare after each store.
    const UINT nIndex = m_doc.GetCardMap().at(QStringLiteral("Agree"))->GetIndex();
    // The MemFile's size tells whether anything was written; the cast holds because SetUp opened
    // the document on a MemFile.
    const qint64 nSize = static_cast<const platform::MemFile*>(m_doc.GetFile())->Data().size();
    std::unique_ptr<CCardItems> pCard = m_doc.GetCard(QStringLiteral("Agree"));
    bool bRenamed = true;
    // Storing an unchanged card under its own name reports no rename, keeps the index and writes
    // nothing.
    ASSERT_TRUE(StoreEditedCard(m_doc, QStringLiteral("Agree"), *pCard, &bRenamed));
    EXPECT_FALSE(bRenamed);
    EXPECT_EQ(m_doc.GetCardMap().at(QStringLiteral("Agree"))->GetIndex(), nIndex);
    EXPECT_EQ(static_cast<const platform::MemFile*>(m_doc.GetFile())->Data().size(), nSize);
    // A changed one is written again under the same index.
    pCard->m_arrCodes.push_back(Code(2));
    // A changed card is written again, so the file grows, but under the same index.
    ASSERT_TRUE(StoreEditedCard(m_doc, QStringLiteral("Agree"), *pCard, &bRenamed));
    EXPECT_EQ(m_doc.GetCardMap().at(QStringLiteral("Agree"))->GetIndex(), nIndex);
    EXPECT_GT(static_cast<const platform::MemFile*>(m_doc.GetFile())->Data().size(), nSize);
    EXPECT_EQ(m_doc.GetCard(QStringLiteral("Agree"))->m_arrCodes.size(), 2u);
}

TEST_F(RespPagesTest, CardManagerCopiesAddsCopiesUnderAFreeNameAndRemoves)
{
    CMemClipboard clip;
    // The memory clipboard takes the copy, and the previous clipboard is put back at the end.
    CBlockClipboard* pPrevious = SetBlockClipboard(&clip);
    for (const char* pszName : { "Agree", "Agree Copy" }) {
        CCardItems card;
        card.m_strName = QString::fromLatin1(pszName);
        card.m_arrCodes = { Code(1) };
        ASSERT_TRUE(m_doc.PutCard(&card, false));
    }
    CDlgCards cards(m_doc, kEnglish, nullptr, QStringLiteral("Agree"));
    // Copy puts the selected card on the clipboard, from which PasteCard reads it back under its
    // own name.
    cards.OnCopy();
    std::unique_ptr<CCardItems> pCopy = CCardClipboard::PasteCard();
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_strName, QStringLiteral("Agree"));
    // Without leave to rename, the taken name Agree is refused; with it the dialog looks for a
    // free name, skipping "Agree Copy", which also exists, and lands on "Agree Copy Copy".
    EXPECT_FALSE(cards.PutCard(*pCopy, false));
    ASSERT_TRUE(cards.PutCard(*pCopy, true));
    EXPECT_EQ(cards.Selected(), QStringLiteral("Agree Copy Copy"));
    EXPECT_EQ(cards.List()->count(), 3);

    auto* pRemove = Find<QPushButton>(&cards, "Remove");
    // Three removes empty the list with nothing selected by hand, so each remove must leave the
    // next card selected.
    for (int i = 0; i < 3; ++i)
        cards.OnRemove();
    EXPECT_TRUE(m_doc.GetCardMap().empty());
    EXPECT_EQ(cards.List()->count(), 0);
    // An empty list disables Remove, Edit and Copy.
    EXPECT_FALSE(pRemove->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&cards, "Edit")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&cards, "Copy")->isEnabled());
    // Remove called with nothing selected only shows a message.
    cards.OnRemove();
    EXPECT_EQ(m_prompt.Texts(), QStringList { CardDialogString(IDS_CARD_CHOOSE_FIRST) });
    SetBlockClipboard(pPrevious);
}

TEST_F(RespPagesTest, EditingUnderATakenNameKeepsTheOldCardAndReopens)
{
    // Names differing only in case are two separate cards.
    for (const char* pszName : { "Agree", "agree" }) {
        CCardItems card;
        card.m_strName = QString::fromLatin1(pszName);
        ASSERT_TRUE(m_doc.PutCard(&card, false));
    }
    CDlgCards cards(m_doc, kEnglish, nullptr, QStringLiteral("agree"));
    ASSERT_EQ(cards.Selected(), QStringLiteral("agree"));
    int nOpened = 0;
    // While handling the first dialog it arms itself again before accepting, so the reopened
    // dialog finds a timer waiting; the second time it checks that the old name is back and
    // cancels.
    std::function<void()> answer = [&] {
        QTimer::singleShot(0, [&] {
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(pDialog, nullptr);
            ++nOpened;
            if (nOpened == 1) {
                Find<QLineEdit>(pDialog, "Card:")->setText(QStringLiteral("Agree"));
                answer();
                pDialog->accept();
            } else {
                EXPECT_EQ(Find<QLineEdit>(pDialog, "Card:")->text(), QStringLiteral("agree"));
                pDialog->reject();
            }
        });
    };
    answer();
    // Renaming to the taken name Agree is refused with one message and the dialog reopens on the
    // old name; both cards remain.
    cards.OnEdit();
    EXPECT_EQ(nOpened, 2);
    EXPECT_EQ(m_prompt.Texts(), QStringList { CardDialogString(IDS_CARD_EXISTS) });
    EXPECT_TRUE(m_doc.CardExists(QStringLiteral("agree")));
    EXPECT_TRUE(m_doc.CardExists(QStringLiteral("Agree")));
    EXPECT_EQ(m_doc.GetCardMap().size(), 2u);
}

TEST_F(RespPagesTest, CopiedCardPastesIntoAnotherCardAfterAskingToReplaceIt)
{
    CMemClipboard clip;
    CBlockClipboard* pPrevious = SetBlockClipboard(&clip);
    CCardItems from;
    from.m_strName = QStringLiteral("Scale");
    from.m_iKind = CARD_SCALE;
    // A scale card with codes 1 and 5, to be pasted over a card holding one code.
    from.m_arrCodes = { Code(1, QStringLiteral("low")), Code(5, QStringLiteral("high")) };
    {
        // The source dialog copies the card and is destroyed before the target dialog is made.
        CDlgCard dlg(from, 0);
        ASSERT_TRUE(dlg.OnCopyCard());
    }
    CCardItems to;
    to.m_strName = QStringLiteral("Mine");
    to.m_arrCodes = { Code(3) };
    CDlgCard dlg(to, 0);
    EXPECT_TRUE(Find<QPushButton>(&dlg, "Paste Card")->isEnabled());
    // Answering No to the replace question leaves the target's single code.
    m_prompt.Answer(platform::Button::No);
    EXPECT_FALSE(dlg.OnPasteCard());
    EXPECT_EQ(dlg.CodeList()->ItemCount(), 1);
    m_prompt.Answer(platform::Button::Yes);
    // Answering Yes takes the source's kind and codes into the dialog; accepting stores them, but
    // the card keeps its own name Mine.
    ASSERT_TRUE(dlg.OnPasteCard());
    dlg.accept();
    EXPECT_EQ(to.m_strName, QStringLiteral("Mine"));
    EXPECT_EQ(to.m_iKind, CARD_SCALE);
    ASSERT_EQ(to.m_arrCodes.size(), 2u);
    EXPECT_EQ(to.m_arrCodes[1].m_iCode, 5);
    SetBlockClipboard(pPrevious);
}

TEST_F(RespPagesTest, AQuestionWhoseCardIsGoneTakesTheCardPickedInTheChooser)
{
    for (const char* pszName : { "Agree", "Scale" }) {
        CCardItems card;
        card.m_strName = QString::fromLatin1(pszName);
        card.m_arrCodes = { Code(4) };
        ASSERT_TRUE(m_doc.PutCard(&card, false));
    }
    // InstallCardDialogs sets the card chooser that ToCard opens for a card that is gone.
    InstallCardDialogs();
    std::unique_ptr<CDataItems> q = Question(RT_CARD);
    q->m_strCard = QStringLiteral("Gone");
    // The chooser lists both cards in order; picking row 1, Scale, is what ToCard must store.
    QTimer::singleShot(0, [] {
        auto* pChooser = qobject_cast<CDlgRespCard*>(QApplication::activeModalWidget());
        ASSERT_NE(pChooser, nullptr);
        ASSERT_EQ(pChooser->List()->count(), 2);
        EXPECT_TRUE(pChooser->List()->item(1)->text().startsWith(QStringLiteral("Scale\t")));
        pChooser->List()->setCurrentRow(1);
        pChooser->accept();
    });
    EXPECT_TRUE(q->ToCard(true));
    EXPECT_EQ(q->m_strCard, QStringLiteral("Scale"));
    // The card dialog hooks, the command hook and the chooser set by the install are cleared, so
    // later tests start without them.
    CVekFrame::SetCardDialogHooks({});
    CVekFrame::SetCommandHook({});
    SetCardChooser(nullptr);
}

// ---- table categories ----

TEST_F(RespPagesTest, TableCategoriesAreEditedInTheCategoryDialog)
{
    // A new table element with no categories, in the selected language.
    std::unique_ptr<CElementItems> pItems = m_doc.NewElementItems(ITEM_TABLE, false);
    auto* p = static_cast<CTableItems*>(pItems.get());
    SelectLanguage(p, kEnglish);
    CPageTable page;
    page.SetItems(p);
    ASSERT_TRUE(page.DoItemExchange(false));
    auto* pList = Find<CTableList>(&page, "Categories:");
    // The first category's dialog proposes suffix A; only the substitute text is typed.
    AnswerDialog([](QDialog* d) {
        EXPECT_EQ(
            Find<QLineEdit>(d, "Category (C) Suffix (for variable name):")->text(), QStringLiteral("A"));
        Find<QLineEdit>(d, "Text (TXT) substitute (for question/information text):")->setText("Mother");
    });
    // Updating row 0 of the empty list adds the category, marks the page modified and shows "
    // A\tMother".
    ASSERT_TRUE(pList->UpdateItem(0));
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(pList->item(0)->text(), QStringLiteral(" A\tMother"));
    ASSERT_TRUE(page.DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
    ASSERT_EQ(p->m_arrItems.size(), 1u);
    EXPECT_EQ(p->m_arrItems[0].m_chSuffix, QLatin1Char('A'));
    EXPECT_EQ(p->m_arrItems[0].m_arrLang.at(0).strText, QStringLiteral("Mother"));

    // A suffix that is not a letter is refused in the dialog.
    m_prompt.Reset();
    // A suffix of '1' is refused: accept leaves the dialog visible with the message, and reject
    // then closes it, so UpdateItem returns false.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        Find<QLineEdit>(d, "Category (C) Suffix (for variable name):")->setText(QStringLiteral("1"));
        d->accept();
        EXPECT_TRUE(d->isVisible());
        d->reject();
    });
    EXPECT_FALSE(pList->UpdateItem(0));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("A category suffix must be a single letter between A and Z.") });
}

namespace {

// A category list that counts its error beeps.
class BeepCountingTableList : public CTableList
{
public:
    // Counts the beeps instead of sounding them.
    int nBeeps = 0;

protected:
    void Beep() override { ++nBeeps; }
};

} // namespace

TEST_F(RespPagesTest, ATableTakesTwentySevenCategoriesAndAFullListBeepsWithoutADialog)
{
    std::unique_ptr<CElementItems> pItems = m_doc.NewElementItems(ITEM_TABLE, false);
    auto* p = static_cast<CTableItems*>(pItems.get());
    SelectLanguage(p, kEnglish);
    // Builds n categories with suffixes A to Z; from the 27th on the suffix stays Z because of the
    // min, so 27 gives A to Z and a second Z.
    auto categories = [](int n) {
        std::vector<CTableItem> cats(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            cats[static_cast<size_t>(i)].Init(1);
            cats[static_cast<size_t>(i)].m_chSuffix = QChar(static_cast<char16_t>('A' + std::min(i, 25)));
        }
        return cats;
    };
    // Whether the next edit opened a dialog (it is cancelled at once).
    bool bDialog = false;
    // Must be armed before each edit, since it clears the flag and queues one check, which cancels
    // any dialog it finds.
    auto watchDialog = [&bDialog] {
        bDialog = false;
        QTimer::singleShot(0, [&bDialog] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                bDialog = true;
                d->reject();
            }
        });
    };

    // The page's own list, edited with "-" as the user adds a category.
    p->m_arrItems = categories(27);
    CPageTable page;
    page.SetItems(p);
    ASSERT_TRUE(page.DoItemExchange(false));
    auto* pList = Find<CTableList>(&page, "Categories:");
    // The page's list is limited to 27 categories.
    EXPECT_EQ(pList->Model().GetLimit(), 27);
    pList->setCurrentRow(0);
    watchDialog();
    // On the full list the '-' key opens no dialog and adds nothing.
    QTest::keyClick(pList, '-');
    // Lets the queued check run, since no dialog's event loop ran it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(bDialog);
    EXPECT_EQ(pList->ItemCount(), 27);

    // One short of full still opens the category dialog; a full list beeps.
    for (int n : { 26, 27 }) {
        SCOPED_TRACE(n);
        BeepCountingTableList list;
        list.SetCategories(categories(n));
        watchDialog();
        // UpdateItem returns false both times: with 26 the opened dialog is cancelled, with 27 the
        // list beeps once instead of opening one.
        EXPECT_FALSE(list.UpdateItem(n));
        QCoreApplication::processEvents();
        EXPECT_EQ(bDialog, n < 27);
        EXPECT_EQ(list.nBeeps, n < 27 ? 0 : 1);
        EXPECT_EQ(list.ItemCount(), n);
    }
}

TEST_F(RespPagesTest, TableHelperAppendsTheDoubleClickedSuffixToTheField)
{
    std::vector<CTableItem> cats(2);
    for (size_t i = 0; i < 2; ++i) {
        cats[i].Init(1);
        cats[i].m_chSuffix = QLatin1Char(char('A' + i));
        cats[i].m_arrLang[0].strText = i == 0 ? QStringLiteral("Mother") : QStringLiteral("Father");
    }
    QLineEdit field;
    // The callback appends the double-clicked suffix to the field through AppendCategory.
    CTableHelper helper(cats, [&field](QChar c) { AppendCategory(&field, c); });
    ASSERT_EQ(helper.List()->count(), 2);
    EXPECT_EQ(helper.List()->item(1)->text(), QStringLiteral(" B\tFather"));
    // Double-clicking B then A gives "B, A": the first suffix goes into the empty field, later
    // ones after a comma and a space.
    emit helper.List()->itemDoubleClicked(helper.List()->item(1));
    emit helper.List()->itemDoubleClicked(helper.List()->item(0));
    EXPECT_EQ(field.text(), QStringLiteral("B, A"));
    field.setEnabled(false);
    // A disabled field is left as it was.
    emit helper.List()->itemDoubleClicked(helper.List()->item(0));
    EXPECT_EQ(field.text(), QStringLiteral("B, A"));
}

TEST_F(RespPagesTest, TableHelperOfAnElementInATableListsTheTablesCategories)
{
    // A data row and then a table row are inserted at row 0, so the question ends up below the
    // table.
    ASSERT_TRUE(m_doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(m_doc.InsertAtActive(ITEM_DATA));
    ASSERT_TRUE(m_doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(m_doc.InsertAtActive(ITEM_TABLE));
    std::unique_ptr<CElementItems> pTable = m_doc.NewElementItems(ITEM_TABLE, false);
    auto* p = static_cast<CTableItems*>(pTable.get());
    SelectLanguage(p, kEnglish);
    CTableItem cat;
    cat.Init(1);
    cat.m_chSuffix = QLatin1Char('M');
    cat.m_arrLang[0].strText = QStringLiteral("Mother");
    p->m_arrItems.push_back(cat);
    p->m_nElements = 1;
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    ASSERT_TRUE(p->PackData(&block));
    m_doc.SetTitle(QStringLiteral("Table"));
    ASSERT_TRUE(m_doc.PutData(&block));
    // The ROW_IN_TABLE word marks the question as inside the table, so the helper finds the
    // table's categories.
    m_doc.SetDataWord(0, 1, ROW_IN_TABLE);
    ASSERT_TRUE(m_doc.ChangeSelectionToRow(1, false, false));

    QLineEdit field;
    field.setText(QStringLiteral("F"));
    // The helper is built for the selected row, the question, and lists the enclosing table's one
    // category.
    std::unique_ptr<CTableHelper> pHelper(MakeTableHelper(m_doc, &field, nullptr));
    ASSERT_NE(pHelper, nullptr);
    EXPECT_FALSE(pHelper->isModal());
    ASSERT_EQ(pHelper->List()->count(), 1);
    EXPECT_EQ(pHelper->List()->item(0)->text(), QStringLiteral(" M\tMother"));
    emit pHelper->List()->itemDoubleClicked(pHelper->List()->item(0));
    // The field's "F" gets ", M" appended.
    EXPECT_EQ(field.text(), QStringLiteral("F, M"));
    // The helper deletes itself on close; that is switched off so the unique_ptr's delete is the
    // only one.
    pHelper->setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(RespPagesTest, NoTableHelperOutsideATable)
{
    ASSERT_TRUE(m_doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(m_doc.InsertAtActive(ITEM_DATA));
    QLineEdit field;
    // With no table above the question there is no helper.
    EXPECT_EQ(MakeTableHelper(m_doc, &field, nullptr), nullptr);
}

// ---- through the real window ----

class RespWindowTest : public ::testing::Test
{
protected:
    // Sets up as PagesWindowFixture does, plus a memory block clipboard, with every new row a data
    // element.
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_previousMaker = CVekViewTable::SetPageMaker(MakeElementPage);
        m_previousHook = CVekListView::SetNewTypeHook([] { return ITEM_DATA; });
        m_pPreviousClip = SetBlockClipboard(&m_clip);
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        m_strPath = m_dir.filePath(QStringLiteral("cards.VEK"));
        ASSERT_TRUE(m_pApp->NewFile(m_strPath));
        m_pFrame = m_pApp->GetFrame()->GetActiveDocFrame();
        ASSERT_NE(m_pFrame, nullptr);
    }
    void TearDown() override
    {
        // The application goes first, then the clipboard, page maker and hook go back to what they
        // were before the test.
        m_pApp.reset();
        SetBlockClipboard(m_pPreviousClip);
        CVekViewTable::SetPageMaker(m_previousMaker);
        CVekListView::SetNewTypeHook(m_previousHook);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    CVekDoc& Doc() { return *m_pFrame->GetDocument(); }
    QWidget* PageOf(const char* pszClass)
    {
        CBlockSheetView* pView = m_pFrame->GetElementView();
        for (int i = 0; pView && i < pView->GetPageCount(); ++i) {
            if (pView->GetPage(i)->objectName() == QLatin1String(pszClass))
                return pView->GetPage(i);
        }
        ADD_FAILURE() << pszClass;
        return nullptr;
    }
    // A new question at the end with its text, variable and response type.
    void NewQuestion(const char* pszVar, int iType)
    {
        // Selects the last row so the insert lands at the end; the insert opens the element view
        // on the new row.
        ASSERT_TRUE(Doc().ChangeSelectionToRow(Doc().GetRowCount() - 1, false, false));
        m_pFrame->OnCommand(ID_INSERT_ROW);
        VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
        QWidget* pPage = PageOf("CPageData");
        ASSERT_NE(pPage, nullptr);
        Find<CRichField>(pPage, "Text of Question:")->setPlainText(QStringLiteral("Question %1").arg(pszVar));
        Find<QLineEdit>(pPage, "Variable Name:")->setText(QString::fromLatin1(pszVar));
        auto* pType = Find<QComboBox>(pPage, "Response Type:");
        // setCurrentIndex does not emit activated, the user signal the page reacts to, so it is
        // emitted by hand; the combo's index is taken to be the response type.
        pType->setCurrentIndex(iType);
        emit pType->activated(iType);
    }
    // Brings a page of the element view to the front, as a click on its tab does.
    void ShowPage(QWidget* pPage)
    {
        // Activates the page as a tab click does, which stores the page left and reloads the one
        // shown.
        CBlockSheetView* pView = m_pFrame->GetElementView();
        for (int i = 0; i < pView->GetPageCount(); ++i) {
            if (pView->GetPage(i) == pPage)
                pView->SetActivePage(i);
        }
    }
    // Adds an item to a page's list through its dialog.
    static void AddItem(CItemListBase* pList, const QString& strText)
    {
        // The item dialogs each hold one rich field, so it is found without a name.
        AnswerDialog([strText](QDialog* d) { d->findChild<CRichField*>()->setPlainText(strText); });
        // Index ItemCount is the row after the last, which adds a new item.
        ASSERT_TRUE(pList->UpdateItem(pList->ItemCount()));
    }
    void ClickOK()
    {
        // The element view's OK button is named "1".
        QTest::mouseClick(
            m_pFrame->GetElementView()->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        // Waits until the view closes, then demands that the save asked nothing.
        VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    }

    QTemporaryDir m_dir;
    QString m_strPath;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    CMemClipboard m_clip;
    CBlockClipboard* m_pPreviousClip = nullptr;
    CVekViewTable::PageMaker m_previousMaker;
    CVekListView::NewTypeHook m_previousHook;
    std::unique_ptr<CVekApp> m_pApp;
    CVekFrame* m_pFrame = nullptr;
};

// The scripted screen keeping each question's answer list as it is shown: the codes and the labels.
class ListScreen : public zaitest::ScriptedScreen
{
public:
    // Keeps each shown question's choices as value and label pairs before the scripted screen
    // answers; a response kind other than a list, a slide or an order keeps an empty list, so the
    // lists stay one per question.
    void ShowQuestion(CZicDataItems* pItem, CVekValue* pValue, UINT nIndex) override
    {
        const CZicResponseItems* pResp = pItem->GetResponseItems();
        const std::vector<CListButton>* pButtons = nullptr;
        if (const auto* pList = dynamic_cast<const CZicListItems*>(pResp))
            pButtons = &pList->m_Choices;
        else if (const auto* pSlide = dynamic_cast<const CZicSlideItems*>(pResp))
            pButtons = &pSlide->m_Points;
        else if (const auto* pOrder = dynamic_cast<const CZicOrderItems*>(pResp))
            pButtons = &pOrder->m_Topics;
        std::vector<std::pair<int, QString>> list;
        for (const CListButton& button : pButtons ? *pButtons : std::vector<CListButton>())
            list.emplace_back(button.m_nValue, button.m_strLabel);
        lists.push_back(list);
        ScriptedScreen::ShowQuestion(pItem, pValue, nIndex);
    }
    std::vector<std::vector<std::pair<int, QString>>> lists;
};

TEST_F(RespWindowTest, ASpecificationGetsACardPickOneCheckAllScaleAndRankThroughTheDialogsAndRunsWhenBuilt)
{
    // A new card in the card manager, its codes through the code dialog.
    {
        // Add opens a card dialog; the timer fills it and adds two codes through the nested code
        // dialogs that AddItem answers in turn.
        CDlgCards cards(Doc(), kEnglish, m_pFrame);
        QTimer::singleShot(0, [] {
            auto* pCard = qobject_cast<CDlgCard*>(QApplication::activeModalWidget());
            ASSERT_NE(pCard, nullptr);
            Find<QLineEdit>(pCard, "Card:")->setText(QStringLiteral("AGREE"));
            Find<QLineEdit>(pCard, "Description:")->setText(QStringLiteral("Agreement"));
            AddItem(pCard->CodeList(), QStringLiteral("Disagree"));
            AddItem(pCard->CodeList(), QStringLiteral("Agree"));
            pCard->accept();
        });
        cards.OnAdd();
        ASSERT_EQ(cards.List()->count(), 1);
    }
    ASSERT_TRUE(Doc().CardExists(QStringLiteral("AGREE")));

    NewQuestion("SUBJECT", RT_NUMBER);
    // A test value through the number's Test page: a specified 7.
    {
        auto* pTest = dynamic_cast<CPageTest*>(PageOf("CPageTestNumber"));
        ASSERT_NE(pTest, nullptr);
        ShowPage(pTest);
        // The type list entry with data 3, stored later as m_nTestType 3, takes the specified
        // value typed below.
        pTest->TypeList()->setCurrentIndex(pTest->TypeList()->findData(3U));
        Find<CTestNumberEdit>(pTest, "Specified value:")->setText(QStringLiteral("7"));
    }
    ClickOK();

    NewQuestion("AGR", RT_CARD);
    // Typing the card's name turns the response page into the card's pick-one list, two codes.
    QTest::keyClicks(Find<QLineEdit>(PageOf("CPageData"), "Card"), QStringLiteral("AGREE"));
    ASSERT_NE(PageOf("CPageRespPickOne"), nullptr);
    EXPECT_EQ(static_cast<CPageRespPickOne*>(PageOf("CPageRespPickOne"))->List()->ItemCount(), 2);
    ClickOK();

    NewQuestion("FRUIT", RT_CHECK);
    auto* pCheck = static_cast<CPageRespCheck*>(PageOf("CPageRespCheck"));
    ASSERT_NE(pCheck, nullptr);
    AddItem(pCheck->List(), QStringLiteral("Apples"));
    AddItem(pCheck->List(), QStringLiteral("Pears"));
    ClickOK();

    NewQuestion("PAIN", RT_SCALE);
    Find<QLineEdit>(PageOf("CPageRespScale"), "Low Anchor")->setText(QStringLiteral("None"));
    Find<QLineEdit>(PageOf("CPageRespScale"), "High Anchor")->setText(QStringLiteral("Worst"));
    ClickOK();

    NewQuestion("PREF", RT_RANK);
    auto* pRank = static_cast<CPageRespRank*>(PageOf("CPageRespRank"));
    ASSERT_NE(pRank, nullptr);
    ShowPage(pRank);
    AddItem(pRank->List(), QStringLiteral("Price"));
    AddItem(pRank->List(), QStringLiteral("Taste"));
    // The ranking's test value through its Test page: Taste first.
    {
        auto* pTest = dynamic_cast<CPageTest*>(PageOf("CPageTestRank"));
        ASSERT_NE(pTest, nullptr);
        ShowPage(pTest);
        // The entry with data 2 takes specified ranks, typed per item: Price 2, Taste 1.
        pTest->TypeList()->setCurrentIndex(pTest->TypeList()->findData(2U));
        auto* pRanks = Find<QTreeWidget>(pTest, "Specified values:");
        ASSERT_EQ(pRanks->topLevelItemCount(), 2);
        pRanks->topLevelItem(0)->setText(0, QStringLiteral("2"));
        pRanks->topLevelItem(1)->setText(0, QStringLiteral("1"));
    }
    ClickOK();

    // Saved and reopened from the bytes on disk, so the checks read what the file holds, five
    // elements in the order they were added.
    ASSERT_TRUE(Doc().DoSave(m_strPath));
    QFile file(m_strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CVekDoc reopened;
    ASSERT_TRUE(reopened.OpenDocumentOnFile(std::make_unique<platform::MemFile>(file.readAll()), true));
    ASSERT_EQ(reopened.GetElementCount(), 5u);
    const auto read = [&](UINT nRow) {
        std::unique_ptr<CElementItems> p = reopened.ReadElement(nRow);
        EXPECT_NE(p, nullptr);
        return std::unique_ptr<CDataItems>(static_cast<CDataItems*>(p.release()));
    };
    auto pAgr = read(1);
    EXPECT_EQ(pAgr->m_iRespType, RT_CARD);
    EXPECT_EQ(pAgr->m_strCard, QStringLiteral("AGREE"));
    auto* pPick = dynamic_cast<CRespPickOneItems*>(pAgr->GetResponseItems());
    ASSERT_NE(pPick, nullptr);
    ASSERT_EQ(pPick->m_arrCodes.size(), 2u);
    // Codes added through the dialog count from 1, so the second is 2.
    EXPECT_EQ(pPick->m_arrCodes[1].m_iCode, 2);
    auto pFruit = read(2);
    auto* pItems = dynamic_cast<CRespCheckItems*>(pFruit->GetResponseItems());
    ASSERT_NE(pItems, nullptr);
    ASSERT_EQ(pItems->m_arrItems.size(), 2u);
    // Checks take letters in order, so the second is B.
    EXPECT_EQ(pItems->m_arrItems[1].GetSuffix(), QLatin1Char('B'));
    auto pPain = read(3);
    auto* pScale = dynamic_cast<CRespScaleItems*>(pPain->GetResponseItems());
    ASSERT_NE(pScale, nullptr);
    ASSERT_FALSE(pScale->m_arrPoints.empty());
    EXPECT_EQ(pScale->m_arrPoints.back().arrLabels.at(0), QStringLiteral("Worst"));
    auto pPref = read(4);
    auto* pRanks = dynamic_cast<CRespRankItems*>(pPref->GetResponseItems());
    ASSERT_NE(pRanks, nullptr);
    EXPECT_EQ(pRanks->m_arrItems.size(), 2u);

    // The test values as the Test pages stored them, and validation with test values keeps them
    // (a value out of range would have been reset with warning 555).
    auto pSubject = read(0);
    EXPECT_EQ(pSubject->GetResponseItems()->m_nTestType, 3u);
    EXPECT_EQ(static_cast<CRespNumberItems*>(pSubject->GetResponseItems())->m_lTestValue, 7);
    EXPECT_EQ(pRanks->m_nTestType, 2u);
    EXPECT_EQ(pRanks->m_strTestRanking, QStringLiteral("2,1"));
    CVekValidator validator(reopened);
    // Validation with test values must report nothing and keep the values stored.
    EXPECT_TRUE(validator.Validate(0, 0, true)) << validator.GetErrorList().Message(0).toStdString();
    EXPECT_EQ(validator.GetErrorCount(), 0u) << validator.GetErrorList().Message(0).toStdString();
    EXPECT_EQ(static_cast<CRespNumberItems*>(read(0)->GetResponseItems())->m_lTestValue, 7);
    {
        auto pPrefAfter = read(4);
        EXPECT_EQ(static_cast<CRespRankItems*>(pPrefAfter->GetResponseItems())->m_strTestRanking,
            QStringLiteral("2,1"));
    }

    // Built into a CAPI control file through a host that answers the save dialog and the questions.
    {
        // The document must pass validation for this build mode before it is built.
        CVekValidator capi(Doc());
        EXPECT_TRUE(capi.Validate(Doc().GetLCID(), BUILD_MODE_CAPI, false))
            << capi.GetErrorList().Message(0).toStdString();
    }
    buildtest::TestBuildHost host;
    host.strAnswerPath = m_dir.filePath(QStringLiteral("cards.MUR"));
    {
        // Scoped so the builder is gone before the file is looked for.
        CBuildAI build(Doc(), host);
        ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
            << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
    }
    ASSERT_TRUE(QFileInfo::exists(host.strAnswerPath));

    // The engine shows each question with the answer list the dialogs made and keeps what was answered.
    zaitest::InterviewRunOnFile run;
    auto pOwnScreen = std::make_unique<ListScreen>();
    ListScreen* pScreen = pOwnScreen.get();
    ASSERT_TRUE(run.Open(host.strAnswerPath, std::move(pOwnScreen)))
        << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
    // One answer per question in order, each a value and its display.
    run.Screen().steps = {
        buildtest::Answer(7, QStringLiteral("7")), // SUBJECT
        buildtest::Answer(2, QStringLiteral("Agree")), // AGR
        buildtest::Answer(1, QStringLiteral("10")), // FRUIT: Apples only
        buildtest::Answer(3, QStringLiteral("3")), // PAIN
        buildtest::Answer(2, QStringLiteral("2,1")), // PREF: Taste first
    };
    run.Run();
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    EXPECT_EQ(run.Screen().nOverrun, 0);
    // Each question shown once, in order.
    ASSERT_EQ(run.Screen().ShownIndices(), std::vector<UINT>({ 0, 1, 2, 3, 4 }));
    EXPECT_TRUE(run.Screen().shown[1].strText.contains(QStringLiteral("Question AGR")));
    // The item dialogs store the body of their rich descriptions: the labels reach the engine as typed.
    const std::vector<std::vector<std::pair<int, const char*>>> expected
        = { {}, { { 1, "Disagree" }, { 2, "Agree" } }, { { 'A', "Apples" }, { 'B', "Pears" } },
              { { 0, "None" }, { 4, "Worst" } }, { { 'A', "Price" }, { 'B', "Taste" } } };
    ASSERT_EQ(pScreen->lists.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(pScreen->lists[i].size(), expected[i].size()) << "question " << i;
        for (size_t k = 0; k < expected[i].size(); ++k) {
            EXPECT_EQ(pScreen->lists[i][k].first, expected[i][k].first) << "question " << i;
            EXPECT_EQ(pScreen->lists[i][k].second, QLatin1String(expected[i][k].second)) << "question " << i;
        }
    }
    // Each variable's value and display must match the scripted answer.
    CVekVersDict& dict = run.Zai().GetDict();
    const std::vector<std::tuple<const char*, LONG, const char*>> stored = { { "SUBJECT", 7, "7" },
        { "AGR", 2, "Agree" }, { "FRUIT", 1, "10" }, { "PAIN", 3, "3" }, { "PREF", 2, "2,1" } };
    for (const auto& [name, lValue, strDisp] : stored) {
        const int iVar = buildtest::VarIndex(dict, name);
        ASSERT_GE(iVar, 0) << name;
        const CVekVar* pVar = dict.GetVarInfo(static_cast<UINT>(iVar));
        EXPECT_EQ(pVar->GetValue(), lValue) << name;
        EXPECT_EQ(pVar->GetDisp(), QLatin1String(strDisp)) << name;
    }
    EXPECT_TRUE(run.Finish());
}

// Switching tabs stores the page left and reloads the one shown: the Test page
// lists the items just added, and what was typed on either page stays.
TEST_F(RespWindowTest, TheTestPageShowsTheItemsJustAddedAndTypedValuesSurviveSwitching)
{
    NewQuestion("FRUIT", RT_CHECK);
    QWidget* pData = PageOf("CPageData");
    auto* pResp = static_cast<CPageRespCheck*>(PageOf("CPageRespCheck"));
    auto* pTest = dynamic_cast<CPageTest*>(PageOf("CPageTestCheck"));
    ASSERT_NE(pData, nullptr);
    ASSERT_NE(pResp, nullptr);
    ASSERT_NE(pTest, nullptr);
    auto* pValues = Find<QListWidget>(pTest, "Specified values:");
    ASSERT_NE(pValues, nullptr);
    // The labels the Test page lists, read afresh at each call.
    const auto texts = [pValues] {
        QStringList list;
        for (int i = 0; i < pValues->count(); ++i)
            list << pValues->item(i)->text();
        return list;
    };

    ShowPage(pResp);
    AddItem(pResp->List(), QStringLiteral("Apples"));
    AddItem(pResp->List(), QStringLiteral("Pears"));
    ShowPage(pTest);
    // Waits until the Test page has reloaded the two items just added.
    VEK_WAIT_EQ(texts(), (QStringList { QStringLiteral("Apples"), QStringLiteral("Pears") }));

    // A specified value: Pears checked.
    pTest->TypeList()->setCurrentIndex(pTest->TypeList()->findData(2U));
    // Checks Pears on the Test page before switching away.
    pValues->item(1)->setCheckState(Qt::Checked);
    ShowPage(pResp);
    AddItem(pResp->List(), QStringLiteral("Plums"));
    ShowPage(pData);
    Find<CRichField>(pData, "Text of Question:")->setPlainText(QStringLiteral("Which fruit?"));
    ShowPage(pTest);
    VEK_WAIT_EQ(texts(),
        (QStringList { QStringLiteral("Apples"), QStringLiteral("Pears"), QStringLiteral("Plums") }));
    EXPECT_EQ(pTest->TypeList()->currentData().toUInt(), 2u);
    // After Plums is appended, Pears is still the one checked, at index 1, so the specified value
    // survives the switch and reload.
    EXPECT_EQ(pValues->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(pValues->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(pValues->item(2)->checkState(), Qt::Unchecked);
    ShowPage(pData);
    EXPECT_EQ(Find<CRichField>(pData, "Text of Question:")->toPlainText(), QStringLiteral("Which fruit?"));
    EXPECT_EQ(pResp->List()->ItemCount(), 3);
    ClickOK();

    std::unique_ptr<CElementItems> pItems = Doc().ReadElement(0);
    auto* pFruit = dynamic_cast<CDataItems*>(pItems.get());
    ASSERT_NE(pFruit, nullptr);
    auto* pCheck = dynamic_cast<CRespCheckItems*>(pFruit->GetResponseItems());
    ASSERT_NE(pCheck, nullptr);
    EXPECT_EQ(pCheck->m_arrItems.size(), 3u);
    EXPECT_EQ(pCheck->m_nTestType, 2u);
    // Only Pears, the second item, checked is stored as 2.
    EXPECT_EQ(pCheck->m_dwTestValue, 2u);
}

// An item whose text or audio name is changed in its dialog takes the validation count as that
// language's text version or as its audio version, as the element pages date theirs, so the audio
// script and renaming on text change see the edit; what the dialog left alone keeps its date.
TEST_F(RespWindowTest, AnItemDialogDatesTheTextAndAudioNameItChanges)
{
    const auto fill = [](const QString& strText, const QString& strAudio) {
        AnswerDialog([strText, strAudio](QDialog* d) {
            if (!strText.isEmpty())
                d->findChild<CRichField*>()->setPlainText(strText);
            Find<QLineEdit>(d, "Audio File:")->setText(strAudio);
        });
    };
    // The first item's text version in the first language and its audio version, for whichever
    // list record the question has.
    const auto versions = [](CRespItems* pResp) -> std::pair<UINT, UINT> {
        if (auto* p = dynamic_cast<CRespPickOneItems*>(pResp))
            return { p->m_arrCodes.at(0).m_arrLang.at(0).nTextVersion, p->m_arrCodes.at(0).m_nAudioVersion };
        if (auto* p = dynamic_cast<CRespCheckItems*>(pResp))
            return { p->m_arrItems.at(0).m_arrLang.at(0).nTextVersion, p->m_arrItems.at(0).m_nAudioVersion };
        if (auto* p = dynamic_cast<CRespRankItems*>(pResp))
            return { p->m_arrItems.at(0).m_arrLang.at(0).nTextVersion, p->m_arrItems.at(0).m_nAudioVersion };
        ADD_FAILURE();
        return {};
    };
    const std::tuple<const char*, int, const char*> questions[]
        = { { "SPREAD", RT_PICKONE, "CPageRespPickOne" }, { "FRUIT", RT_CHECK, "CPageRespCheck" },
              { "PREF", RT_RANK, "CPageRespRank" } };
    for (const auto& [pszVar, iType, pszPage] : questions) {
        SCOPED_TRACE(pszPage);
        // Each SetValidated is followed by reading the count that the next edits should be dated
        // with; the second count must be higher.
        Doc().SetValidated(true, 0);
        const UINT nFirst = Doc().GetValidationCount();
        NewQuestion(pszVar, iType);
        auto* pList = PageOf(pszPage)->findChild<CItemListBase*>();
        ASSERT_NE(pList, nullptr);
        ShowPage(PageOf(pszPage));
        // A new item with both text and audio name takes the current count as both dates.
        fill(QStringLiteral("Butter"), QStringLiteral("q1"));
        ASSERT_TRUE(pList->UpdateItem(0));
        ClickOK();
        const UINT nRow = Doc().GetActiveRowIndex();
        std::unique_ptr<CElementItems> pItems = Doc().ReadElement(nRow);
        auto* pData = dynamic_cast<CDataItems*>(pItems.get());
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(versions(pData->GetResponseItems()), std::make_pair(nFirst, nFirst));

        // Only the audio name changes: the text keeps its date.
        Doc().SetValidated(true, 0);
        const UINT nSecond = Doc().GetValidationCount();
        ASSERT_GT(nSecond, nFirst);
        // Reopens the element view on the question just made.
        m_pFrame->OnCommand(ID_VIEW_DATA);
        VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
        ShowPage(PageOf(pszPage));
        // An empty text leaves the description alone; only the audio name changes.
        fill(QString(), QStringLiteral("q2"));
        ASSERT_TRUE(PageOf(pszPage)->findChild<CItemListBase*>()->UpdateItem(0));
        ClickOK();
        pItems = Doc().ReadElement(nRow);
        pData = dynamic_cast<CDataItems*>(pItems.get());
        ASSERT_NE(pData, nullptr);
        // The text keeps the first date, the audio takes the second.
        EXPECT_EQ(versions(pData->GetResponseItems()), std::make_pair(nFirst, nSecond));
    }

    // A card's item edited in the card manager's dialogs.
    Doc().SetValidated(true, 0);
    const UINT nCard = Doc().GetValidationCount();
    {
        CDlgCards cards(Doc(), kEnglish, m_pFrame);
        QTimer::singleShot(0, [fill] {
            auto* pCard = qobject_cast<CDlgCard*>(QApplication::activeModalWidget());
            ASSERT_NE(pCard, nullptr);
            Find<QLineEdit>(pCard, "Card:")->setText(QStringLiteral("AGREE"));
            // Inside the card dialog a first code is added with text and audio name, both dated
            // with nCard.
            fill(QStringLiteral("Agree"), QStringLiteral("a1"));
            ASSERT_TRUE(pCard->CodeList()->UpdateItem(0));
            pCard->accept();
        });
        cards.OnAdd();
    }
    std::unique_ptr<CCardItems> pCard = Doc().GetCard(QStringLiteral("AGREE"));
    ASSERT_NE(pCard, nullptr);
    ASSERT_EQ(pCard->m_arrCodes.size(), 1u);
    EXPECT_EQ(pCard->m_arrCodes[0].m_arrLang.at(0).nTextVersion, nCard);
    EXPECT_EQ(pCard->m_arrCodes[0].m_nAudioVersion, nCard);

    // Edited again: only the text changes.
    Doc().SetValidated(true, 0);
    const UINT nEdit = Doc().GetValidationCount();
    {
        CDlgCards cards(Doc(), kEnglish, m_pFrame, QStringLiteral("AGREE"));
        QTimer::singleShot(0, [] {
            auto* pCard = qobject_cast<CDlgCard*>(QApplication::activeModalWidget());
            ASSERT_NE(pCard, nullptr);
            // The text is changed but not the audio name, so only the text takes nEdit.
            AnswerDialog([](QDialog* d) { d->findChild<CRichField*>()->setPlainText(QStringLiteral("Yes")); });
            ASSERT_TRUE(pCard->CodeList()->UpdateItem(0));
            pCard->accept();
        });
        cards.OnEdit();
    }
    pCard = Doc().GetCard(QStringLiteral("AGREE"));
    ASSERT_NE(pCard, nullptr);
    ASSERT_EQ(pCard->m_arrCodes.size(), 1u);
    EXPECT_EQ(pCard->m_arrCodes[0].m_arrLang.at(0).nTextVersion, nEdit);
    EXPECT_EQ(pCard->m_arrCodes[0].m_nAudioVersion, nCard);
}

TEST_F(RespWindowTest, InstalledDialogsOpenTheCardManagerAndShowAFoundCardMatch)
{
    CCardItems card;
    card.m_strName = QStringLiteral("AGREE");
    card.m_strDescription = QStringLiteral("Agreement");
    card.m_arrCodes = { Code(1, QStringLiteral("Disagree")), Code(2, QStringLiteral("Agree")) };
    card.Process(kEnglish);
    ASSERT_TRUE(Doc().PutCard(&card, false));
    InstallCardDialogs();
    // The hooks are read by swapping in empty ones and putting them back at once.
    const CVekFrame::CardDialogHooks hooks = CVekFrame::SetCardDialogHooks({});
    CVekFrame::SetCardDialogHooks(hooks);
    ASSERT_TRUE(hooks.open && hooks.takes);

    // Tools > Response Cards opens the manager on the document's cards.
    QString strFirst;
    QTimer::singleShot(0, [&strFirst] {
        auto* pCards = qobject_cast<CDlgCards*>(QApplication::activeModalWidget());
        ASSERT_NE(pCards, nullptr);
        strFirst = pCards->Selected();
        pCards->accept();
    });
    m_pFrame->OnCommand(ID_RESPONSE_CARDS);
    EXPECT_EQ(strFirst, QStringLiteral("AGREE"));

    // A match in the card's description opens the card dialog with it selected; OK stores the card.
    hooks.open(m_pFrame, QStringLiteral("AGREE"), TFC_CARD_DESCRIPTION, 0, 5, -1);
    QPointer<CDlgCard> pDlg = m_pFrame->findChild<CDlgCard*>();
    ASSERT_NE(pDlg, nullptr);
    auto* pDescription = Find<QLineEdit>(pDlg, "Description:");
    EXPECT_EQ(pDescription->selectedText(), QStringLiteral("Agree"));
    pDescription->insert(QStringLiteral("Consent"));
    pDlg->accept();
    ASSERT_NE(Doc().GetCard(QStringLiteral("AGREE")), nullptr);
    EXPECT_EQ(Doc().GetCard(QStringLiteral("AGREE"))->m_strDescription, QStringLiteral("Consentment"));

    // The card dialog is deleted after it closes, so the test waits before opening another.
    VEK_WAIT_TRUE(pDlg.isNull());

    // A match in an item opens the item's dialog over the card with the match selected.
    bool bShown = false;
    // The same match, but in item 1, the code "Agree", whose dialog opens over the card dialog.
    hooks.open(m_pFrame, QStringLiteral("AGREE"), TFC_RESP_TEXT, 0, 5, 1);
    // Checked once the dialog has shown and selected the match.
    std::function<void()> check = [&bShown, &check] {
        auto* pCode = qobject_cast<CDlgCode*>(QApplication::activeModalWidget());
        auto* pRich = pCode ? pCode->findChild<CRichField*>(QStringLiteral("Description (and Value Label):"))
                            : nullptr;
        if (!pRich || !pRich->textCursor().hasSelection()) {
            QTimer::singleShot(10, check);
            return;
        }
        EXPECT_EQ(pRich->textCursor().selectedText(), QStringLiteral("Agree"));
        bShown = true;
        pCode->reject();
    };
    QTimer::singleShot(0, check);
    VEK_WAIT_TRUE(bShown);
    pDlg = m_pFrame->findChild<CDlgCard*>();
    ASSERT_NE(pDlg, nullptr);
    pDlg->reject();
    VEK_WAIT_TRUE(pDlg.isNull());

    // Find Next with the dialog open closes it and lets the search go on.
    hooks.open(m_pFrame, QStringLiteral("AGREE"), TFC_CARD_DESCRIPTION, 0, 5, -1);
    QPointer<CDlgCard> pAgain = m_pFrame->findChild<CDlgCard*>();
    ASSERT_NE(pAgain, nullptr);
    // takes returns false and closes the open dialog, so the search can carry on.
    EXPECT_FALSE(hooks.takes(m_pFrame, false));
    VEK_WAIT_TRUE(pAgain.isNull() || !pAgain->isVisible());
    CVekFrame::SetCardDialogHooks({});
    CVekFrame::SetCommandHook({});
    SetCardChooser(nullptr);
}

TEST_F(RespWindowTest, FindSelectsAMatchInsideTheQuestionsOwnResponsePages)
{
    NewQuestion("SPREAD", RT_PICKONE);
    auto* pPick = static_cast<CPageRespPickOne*>(PageOf("CPageRespPickOne"));
    ASSERT_NE(pPick, nullptr);
    AddItem(pPick->List(), QStringLiteral("Butter"));
    AddItem(pPick->List(), QStringLiteral("Marmalade"));
    ClickOK();
    NewQuestion("COST", RT_NUMBER);
    Find<QLineEdit>(PageOf("CPageRespNumber"), "Tag:")->setText(QStringLiteral("florins"));
    ClickOK();
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));

    // A match in a code of the list opens that code's dialog with the match selected.
    bool bShown = false;
    int nRow = -1;
    // The frame is captured by value, since the check may run after the test's locals have
    // changed.
    std::function<void()> check = [&bShown, &nRow, &check, pFrame = m_pFrame] {
        auto* pCode = qobject_cast<CDlgCode*>(QApplication::activeModalWidget());
        auto* pRich = pCode ? pCode->findChild<CRichField*>(QStringLiteral("Description (and Value Label):"))
                            : nullptr;
        if (!pRich || !pRich->textCursor().hasSelection()) {
            QTimer::singleShot(10, check);
            return;
        }
        EXPECT_EQ(pRich->textCursor().selectedText(), QStringLiteral("malad"));
        auto* pList = pFrame->GetElementView()->findChild<CCodeList*>();
        nRow = pList ? pList->currentRow() : -1;
        bShown = true;
        pCode->reject();
    };
    // Queued first, since FindNextElement opens the modal code dialog and only returns after it
    // closes.
    QTimer::singleShot(0, check);
    ASSERT_TRUE(m_pFrame->GetFinder()->FindNextElement(QStringLiteral("malad"), 0, false));
    VEK_WAIT_TRUE(bShown);
    // The list's current row is Marmalade, row 1.
    EXPECT_EQ(nRow, 1);
    EXPECT_TRUE(m_pFrame->IsShowingElementView());

    // A match in the number's tag selects it in the tag field of the response page.
    ASSERT_TRUE(m_pFrame->GetFinder()->FindNextElement(QStringLiteral("lorin"), 0, false));
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView() && Doc().GetActiveRowIndex() == 1);
    auto* pTag = Find<QLineEdit>(PageOf("CPageRespNumber"), "Tag:");
    EXPECT_EQ(pTag->selectedText(), QStringLiteral("lorin"));
    CBlockSheetView* pView = m_pFrame->GetElementView();
    EXPECT_EQ(pView->GetPage(pView->GetActivePage()), PageOf("CPageRespNumber"));
}

TEST_F(RespPagesTest, CardListsDrawTheDescriptionAtTheTabStopOfMyCard5)
{
    CCardItems card;
    card.m_strName = QStringLiteral("AGREE");
    card.m_strDescription = QStringLiteral("Agreement");
    card.Process(kEnglish);
    ASSERT_TRUE(m_doc.PutCard(&card, false));
    card.m_strName = QStringLiteral("A_VERY_LONG_CARD_NAME");
    ASSERT_TRUE(m_doc.PutCard(&card, false));
    CDlgCards cards(m_doc, kEnglish);
    auto* pDelegate = qobject_cast<CTabStopDelegate*>(cards.List()->itemDelegate());
    ASSERT_NE(pDelegate, nullptr);
    const QFontMetrics fm(cards.List()->font());
    // The tab stop is the width of "MY_CARD5" in the list's font, and a short name puts its
    // description at that stop.
    const int nStop = fm.horizontalAdvance(QStringLiteral("MY_CARD5"));
    EXPECT_EQ(pDelegate->TabStop(), nStop);
    EXPECT_EQ(pDelegate->DescriptionOffset(fm, QStringLiteral("AGREE")), nStop);
    // A name past the stop puts the description at the next multiple of it, clear of the name.
    const int nLong = pDelegate->DescriptionOffset(fm, QStringLiteral("A_VERY_LONG_CARD_NAME"));
    EXPECT_EQ(nLong % nStop, 0);
    EXPECT_GT(nLong, fm.horizontalAdvance(QStringLiteral("A_VERY_LONG_CARD_NAME")));

    // Drawn: the pixels at the stop carry the description, none of the line's text lies just before it.
    cards.List()->resize(400, 200);
    QListWidgetItem* pItem = cards.List()->item(0);
    ASSERT_TRUE(pItem->text().contains(QLatin1Char('\t')));
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(cards.List());
    option.widget = cards.List();
    // One row high with a little margin, unselected, with black text on white so ink is easy to
    // tell.
    option.rect = QRect(0, 0, 400, fm.height() + 4);
    option.state &= ~QStyle::State_Selected;
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::Text, Qt::black);
    pDelegate->paint(&painter, option, cards.List()->model()->index(cards.List()->row(pItem), 0));
    painter.end();
    // Any pixel darker than mid-grey in columns x0 up to x1 within the row counts as ink.
    const auto inkInColumns = [&image, &option](int x0, int x1) {
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
            for (int y = option.rect.top(); y < option.rect.bottom(); ++y) {
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
            }
        }
        return false;
    };
    const QModelIndex index = cards.List()->model()->index(cards.List()->row(pItem), 0);
    const QRect textRect = pDelegate->TextRect(option, index);
    const QString strName = pItem->text().section(QLatin1Char('\t'), 0, 0);
    const int nNameEnd = textRect.left() + fm.horizontalAdvance(strName);
    const int nDescription = textRect.left() + pDelegate->DescriptionOffset(fm, strName);
    // From two pixels after the name to one before the stop must be blank; the first three
    // letters' width from the stop must hold ink.
    EXPECT_FALSE(inkInColumns(nNameEnd + 2, nDescription - 1));
    EXPECT_TRUE(inkInColumns(nDescription, nDescription + fm.horizontalAdvance(QStringLiteral("Agr"))));
}

TEST_F(RespWindowTest, AnAnnotationIsAddedToTheChangeHistoryFromTheList)
{
    InstallCardDialogs();
    // Runs the frame's update handler for the annotate command and returns whether it enabled it.
    const auto enabled = [this] {
        CVekCmdUI ui(ID_ANNOTATE, -1, -1, -1);
        m_pFrame->OnUpdateCmdUI(ui);
        return ui.m_bEnabled;
    };
    EXPECT_TRUE(enabled());
    const qint64 nBefore = QFileInfo(m_strPath).size();
    const QByteArray before = [this] {
        QFile f(m_strPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // An empty annotation is refused and the dialog stays; a filled one is appended.
    QTimer::singleShot(0, [this] {
        auto* pDlg = qobject_cast<CDlgHistory*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        Find<QLineEdit>(pDlg, "Title")->setText(QStringLiteral("Review"));
        Find<QLineEdit>(pDlg, "User name")->setText(QStringLiteral("Ann"));
        pDlg->accept();
        EXPECT_TRUE(pDlg->isVisible());
        EXPECT_EQ(m_prompt.Texts(),
            QStringList { QStringLiteral("This field is required.  It may not be left blank.") });
        Find<QPlainTextEdit>(pDlg, "Annotation")->setPlainText(QStringLiteral("Checked the cards."));
        pDlg->accept();
    });
    m_pFrame->OnCommand(ID_ANNOTATE);
    EXPECT_EQ(m_prompt.Texts().last(), QStringLiteral("Annotation was added to Change History."));
    EXPECT_TRUE(Doc().IsModified());
    // Saving grows the file, and the new bytes hold the name and text, which the old ones did not.
    ASSERT_TRUE(Doc().DoSave(m_strPath));
    QFile file(m_strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    EXPECT_GT(after.size(), nBefore);
    // The record holds the user name and the text, as stored strings.
    EXPECT_TRUE(after.contains(QByteArray("Checked the cards.")));
    EXPECT_TRUE(after.contains(QByteArray("Ann")));
    EXPECT_FALSE(before.contains(QByteArray("Checked the cards.")));

    // Not while an element view shows, nor when the history is discarded.
    Doc().SetAlwaysDiscard(true);
    EXPECT_FALSE(enabled());
    Doc().SetAlwaysDiscard(false);
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    EXPECT_FALSE(enabled());
    CVekFrame::SetCardDialogHooks({});
    CVekFrame::SetCommandHook({});
    SetCardChooser(nullptr);
}

TEST_F(RespWindowTest, AQuestionSwitchedToTextTakesTheDataDefaultsTestTextAndSavesWithTheTestTabUnopened)
{
    struct Case
    {
        const char* pszVar;
        const char* pszDefault; // the data defaults' test text, null: as the options came
        const char* pszStored;
    };
    const Case cases[] = {
        { "NAME", nullptr, "testing" },
        { "CITY", "Springfield", "Springfield" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszVar);
        COptsItems& opts = Doc().GetOptions();
        ASSERT_FALSE(opts.m_arrLang.empty());
        // The test text goes into the options' current language before the question is made, since
        // the question takes it on becoming a text question.
        if (c.pszDefault)
            opts.m_arrLang[static_cast<size_t>(opts.m_arrLCIDs.GetCurrentIndex())].strTestText
                = QString::fromLatin1(c.pszDefault);
        NewQuestion(c.pszVar, RT_TEXT);
        const UINT nRow = Doc().GetActiveRowIndex();
        // OK is clicked without the Test tab ever shown, and the test text is still stored.
        ClickOK();
        std::unique_ptr<CElementItems> pRead = Doc().ReadElement(nRow);
        auto* pData = dynamic_cast<CDataItems*>(pRead.get());
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(pData->m_iRespType, RT_TEXT);
        auto* pText = dynamic_cast<CRespTextItems*>(pData->GetResponseItems());
        ASSERT_NE(pText, nullptr);
        ASSERT_FALSE(pText->m_arrTestTexts.empty());
        EXPECT_EQ(pText->m_arrTestTexts[static_cast<size_t>(pText->m_arrLCIDs.GetCurrentIndex())],
            QString::fromLatin1(c.pszStored));
    }
}

// ---- a scale's display choices, from its page to the interview's scale ----

namespace {

// One scale question as its Response Set page is set, and the slide flags the control file must carry for it:
// 0x4000 Require OK, 0x1 Vertical scale, 0x2 anchors outside the scale, 0x400/0x200/0x100 for "Show numeric
// values" For all points / Coded points only / None, 0x40/0x20/0x10 for "Show tick marks" likewise.
struct ScaleChoice
{
    const char* pszVar;
    int iNumbers; // "Show numeric values": 0 all points, 1 coded points, 2 none
    int iTicks; // "Show tick marks", the same choices
    bool bVertical;
    bool bRequireOK;
    bool bOutside; // "Place anchors": "Outside scale", else "Above/right of scale"
    DWORD dwFlags;
};

// Each numbers choice with each ticks choice; the other switches vary across the rows.
const ScaleChoice kScaleChoices[] = {
    { "S1", 0, 0, false, false, true, 0x400 | 0x40 | 0x2 },
    { "S2", 0, 1, true, false, false, 0x400 | 0x20 | 0x1 },
    { "S3", 0, 2, false, true, false, 0x400 | 0x10 | 0x4000 },
    { "S4", 1, 0, false, false, false, 0x200 | 0x40 },
    { "S5", 1, 1, false, false, true, 0x200 | 0x20 | 0x2 },
    { "S6", 1, 2, true, true, true, 0x200 | 0x10 | 0x1 | 0x2 | 0x4000 },
    { "S7", 2, 0, true, false, true, 0x100 | 0x40 | 0x1 | 0x2 },
    { "S8", 2, 1, false, true, false, 0x100 | 0x20 | 0x4000 },
    { "S9", 2, 2, false, false, false, 0x100 | 0x10 },
};

// Whether the track paints cell n's number and its tick: the number in the middle half of the cell across the
// track, the tick at the cell's middle on the track's edge (the bottom of a level track, the left side of an
// upright one), each found as a pixel of the picture other than the track's face.
struct CellMarks
{
    bool bNumber = false;
    bool bTick = false;
};

// Clips the rectangle to the image and returns true at the first pixel differing from the face
// colour; a rectangle wholly outside gives false.
bool AnyOther(const QImage& img, const QRect& rc, QRgb face)
{
    for (int y = std::max(rc.top(), 0); y <= std::min(rc.bottom(), img.height() - 1); ++y)
        for (int x = std::max(rc.left(), 0); x <= std::min(rc.right(), img.width() - 1); ++x)
            if (img.pixel(x, y) != face)
                return true;
    return false;
}

CellMarks MarksOf(CZaiScaleChannel* pChannel, bool bVertical, int nCell)
{
    const QImage img = pChannel->grab().toImage();
    const QRect cell = pChannel->CellRect(nCell);
    const QPoint mid = cell.center();
    const int w = pChannel->width();
    const int h = pChannel->height();
    // The face colour is sampled in cell 0 near the top of a level track or near the bottom of an
    // upright one.
    const QRgb face = img.pixel(pChannel->CellRect(0).left() + 2, bVertical ? h - 3 : 2);
    CellMarks marks;
    if (bVertical) {
        marks.bNumber = AnyOther(img, QRect(QPoint(w / 4 + 2, cell.top() + 1), QPoint(w - 3, cell.bottom() - 1)), face);
        marks.bTick = AnyOther(img, QRect(QPoint(2, mid.y() - 1), QPoint(w / 4 - 2, mid.y() + 1)), face);
    } else {
        // For a level track 40 high the number band is y 11 to 28 and the tick band y 31 to 37.
        marks.bNumber
            = AnyOther(img, QRect(QPoint(cell.left() + 2, h / 4 + 1), QPoint(cell.right() - 2, 3 * h / 4 - 2)), face);
        marks.bTick = AnyOther(img, QRect(QPoint(mid.x() - 1, h - h / 4 + 1), QPoint(mid.x() + 1, h - 3)), face);
    }
    return marks;
}

// Whether the anchors are painted beyond the track's ends: left of a level track, above an upright one, in
// the band of the track that an anchor above or to the right of the scale leaves empty.
bool AnchorsOutside(CZaiScaleGroup* pGroup, bool bVertical)
{
    const QImage img = pGroup->grab().toImage();
    // The group's corner pixel is taken as its background.
    const QRgb face = img.pixel(0, 0);
    const QRect track = pGroup->Channel()->geometry();
    // Clear of the focus frame one pixel in from the group's edge.
    if (bVertical)
        return AnyOther(img, QRect(QPoint(track.left(), 3), QPoint(track.right(), track.top() - 2)), face);
    // A level track: the band left of it, from the left edge to just before the track.
    return AnyOther(img, QRect(QPoint(3, track.top()), QPoint(track.left() - 2, track.bottom())), face);
}

} // namespace

// Every display choice of the scale page, made on the page, reaches the control file as its slide flags, and
// the interview's scale shows its numbers, ticks and anchors as chosen: a five-point scale from 1 with "For all
// points" numbers every point (not only its two ends), "None" shows no number at all.
TEST_F(RespWindowTest, EachScaleDisplayChoiceReachesTheControlFileAndTheInterviewsScale)
{
    // A text question comes first, so the scales are rows 1 to 9 and the run's first step answers
    // it.
    NewQuestion("SUBJECT", RT_TEXT);
    ClickOK();
    for (const ScaleChoice& c : kScaleChoices) {
        SCOPED_TRACE(c.pszVar);
        NewQuestion(c.pszVar, RT_SCALE);
        QWidget* pPage = PageOf("CPageRespScale");
        ASSERT_NE(pPage, nullptr);
        ShowPage(pPage);
        Find<QSpinBox>(pPage, "Number of scale points:")->setValue(5);
        Find<QSpinBox>(pPage, "Low Value")->setValue(1);
        Find<QLineEdit>(pPage, "Low Anchor")->setText(QStringLiteral("Low"));
        Find<QLineEdit>(pPage, "High Anchor")->setText(QStringLiteral("High"));
        Find<QCheckBox>(pPage, "Vertical scale")->setChecked(c.bVertical);
        Find<QCheckBox>(pPage, "Require OK")->setChecked(c.bRequireOK);
        Find<QRadioButton>(pPage, c.bOutside ? "Outside scale" : "Above/right of scale")->setChecked(true);
        Find<QComboBox>(pPage, "Show numeric values")->setCurrentIndex(c.iNumbers);
        Find<QComboBox>(pPage, "Show tick marks")->setCurrentIndex(c.iTicks);
        ClickOK();
    }
    {
        CVekValidator validator(Doc());
        validator.Validate(Doc().GetLCID(), BUILD_MODE_CAPI, false);
        EXPECT_EQ(validator.GetErrorCount(), 0u) << validator.GetErrorList().Message(0).toStdString();
    }
    buildtest::TestBuildHost host;
    const QString strPath = m_dir.filePath(QStringLiteral("scales.MUR"));
    {
        // The build options are read for this mode and freed after the build, with the
        // translations.
        auto* pOpts = dynamic_cast<CBuildAIItems*>(Doc().ReadBuildOptions(BUILD_MODE_CAPI));
        ASSERT_NE(pOpts, nullptr);
        // The personal interview takes keys: single-digit points add 0x1000.
        ASSERT_NE(pOpts->m_bKeyboard, 0);
        CBuildAI build(Doc(), host);
        EXPECT_TRUE(build.BuildFile(strPath, BUILD_MODE_CAPI, *pOpts))
            << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
        Doc().FreeBuildOptions(pOpts);
        Doc().FreeTrans();
    }

    // The control file's slide records, read as the interview reads them.
    CZicDoc zic;
    ASSERT_TRUE(zic.OnOpenDocument(strPath, true));
    ASSERT_EQ(zic.GetRowCount(), std::size(kScaleChoices) + 1);
    for (UINT i = 0; i < std::size(kScaleChoices); ++i) {
        const ScaleChoice& c = kScaleChoices[i];
        SCOPED_TRACE(c.pszVar);
        std::unique_ptr<CBlockItems> pItem = zic.ReadItem(i + 1, false);
        auto* pData = dynamic_cast<CZicDataItems*>(pItem.get());
        ASSERT_NE(pData, nullptr);
        const auto* pSlide = dynamic_cast<const CZicSlideItems*>(pData->GetResponseItems());
        ASSERT_NE(pSlide, nullptr);
        EXPECT_EQ(pSlide->m_dwFlags, c.dwFlags | 0x1000) << std::hex << pSlide->m_dwFlags;
        EXPECT_EQ(pSlide->m_nCells, 5u);
        ASSERT_GE(pSlide->m_Points.size(), 2u);
        EXPECT_EQ(pSlide->m_Points[0].m_nValue, 1);
        // The points carry the scale's two ends, 1 and 5.
        EXPECT_EQ(pSlide->m_Points[1].m_nValue, 5);
    }

    // The interview's own scale, question by question: what it shows before an answer, then the fourth point
    // clicked (and Next where OK is required).
    screentest::ScreenRun run(false, false);
    const QFileInfo info(strPath);
    // The run is opened on the path without its extension.
    ASSERT_TRUE(run.Open(info.absolutePath() + QLatin1Char('/') + info.completeBaseName()))
        << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
    const auto next = [](CZaiElemDialog& s) {
        QTest::mouseClick(
            s.FixedButton(ZAI_FIXED_NEXT), Qt::LeftButton, {}, s.FixedButton(ZAI_FIXED_NEXT)->rect().center());
    };
    run.Script({ [next](CZaiElemDialog& s) {
        ASSERT_NE(s.TextControls().pEdit, nullptr);
        s.TextControls().pEdit->setText(QStringLiteral("7"));
        next(s);
    } });
    for (const ScaleChoice& c : kScaleChoices) {
        run.Script({ [&c, next](CZaiElemDialog& s) {
            SCOPED_TRACE(c.pszVar);
            CZaiScaleGroup* pGroup = s.ScaleControls().pGroup;
            ASSERT_NE(pGroup, nullptr);
            CZaiScaleChannel* pChannel = pGroup->Channel();
            ASSERT_EQ(pGroup->Scale().Cells(), 5);
            for (int nCell = 0; nCell < 5; ++nCell) {
                const bool bEnd = nCell == 0 || nCell == 4;
                const CellMarks marks = MarksOf(pChannel, c.bVertical, nCell);
                // "For all points" marks every cell, "Coded points only" only cells 0 and 4,
                // "None" none; ticks follow the same rule.
                EXPECT_EQ(marks.bNumber, c.iNumbers == 0 || (c.iNumbers == 1 && bEnd)) << "number of cell " << nCell;
                EXPECT_EQ(marks.bTick, c.iTicks == 0 || (c.iTicks == 1 && bEnd)) << "tick of cell " << nCell;
            }
            EXPECT_EQ(AnchorsOutside(pGroup, c.bVertical), c.bOutside);
            // Clicking the fourth cell, index 3, answers 4, since the scale starts at 1.
            QTest::mouseClick(pChannel, Qt::LeftButton, {}, pChannel->CellRect(3).center());
            if (c.bRequireOK) {
                // Where OK is required the click does not end the question; Next does.
                EXPECT_FALSE(s.IsStopped());
                next(s);
            }
        } });
    }
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_EQ(run.pZai->GetEndCode(), ZAI_END_COMPLETED);
    for (const ScaleChoice& c : kScaleChoices) {
        const int iVar = buildtest::VarIndex(run.pZai->GetDict(), c.pszVar);
        ASSERT_GE(iVar, 0);
        ASSERT_NE(run.Value(iVar), nullptr) << c.pszVar;
        // Every scale question stores 4, the fourth point clicked.
        EXPECT_EQ(run.Value(iVar)->m_lData, 4) << c.pszVar;
    }
}

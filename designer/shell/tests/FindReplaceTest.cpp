// The window side of find and replace over a real specification, with a fake document window.
#include "designer/shell/FindReplace.h"

#include "designer/model/CardItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"
#include "designer/shell/MainFrame.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The locale every element here is processed in and that the fake host reports; the fixture also
// makes it the user default for the test's lifetime.
constexpr DWORD kEnglish = 0x0409;

// Acts as the document window: each call the finder makes is written to m_log in order as a short
// text such as "view 2" or "sel <ctrl> 8 11 -1", so tests compare the exact sequence of window
// actions.
class FakeHost : public CFindHost
{
public:
    CVekDoc* FindDocument() override { return m_pDoc; }
    DWORD FindLCID() override { return kEnglish; }
    // The finder searches from this row; SelectRow and ShowElementView move it, so a repeated
    // search goes on from the row last shown.
    UINT FindActiveRow() override { return m_nActive; }
    // Always succeeds and logs "commit", so tests can see that pending edits are committed before
    // a replace or a go-to touches the document.
    bool CommitElementView() override
    {
        m_log << QStringLiteral("commit");
        return true;
    }
    void SelectRow(UINT nRow, bool bShow) override
    {
        m_nActive = nRow;
        // bShow prints as 1 or 0, so a shown selection of row 1 reads "select 1 1".
        m_log << QStringLiteral("select %1 %2").arg(nRow).arg(bShow);
    }
    void ShowElementView(UINT nRow) override
    {
        m_nActive = nRow;
        m_log << QStringLiteral("view %1").arg(nRow);
    }
    // The numbers are the control, the first character and the position one past the last, and a
    // sub-index that is -1 for an element's own field; "sel x 2 5 -1" covers "cat" in "A cat.".
    void SetSelection(int iCtrl, int iFirst, int iLast, int iSub) override
    {
        m_log << QStringLiteral("sel %1 %2 %3 %4").arg(iCtrl).arg(iFirst).arg(iLast).arg(iSub);
    }
    // Card matches arrive here rather than through ShowElementView: the card's name comes first,
    // then the same four numbers as SetSelection, with the sub-index naming the code.
    void OpenCardDialog(const QString& strCard, int iCtrl, int iFirst, int iLast, int iSub) override
    {
        m_log
            << QStringLiteral("card %1 %2 %3 %4 %5").arg(strCard).arg(iCtrl).arg(iFirst).arg(iLast).arg(iSub);
    }

    CVekDoc* m_pDoc = nullptr;
    UINT m_nActive = 0;
    QStringList m_log;
};

// Gives the dialog router the finder, the host and the language font it would otherwise ask the
// main window for.
class FakeWindows : public CFindWindows
{
public:
    CFindReplace* ActiveFinder() override { return m_pFinder; }
    CFindHost* ActiveHost() override { return m_pHost; }
    QFont LanguageFont() override { return m_font; }

    CFindReplace* m_pFinder = nullptr;
    CFindHost* m_pHost = nullptr;
    QFont m_font;
};

// Records the private messages posted to the main window.
class MessageSink : public QWidget
{
public:
    // Consumes UM_FINDREPEAT and counts it; any other event goes to QWidget as usual, so the sink
    // still behaves as an ordinary parent window.
    bool event(QEvent* e) override
    {
        if (e->type() == static_cast<QEvent::Type>(UM_FINDREPEAT)) {
            ++m_nRepeats;
            return true;
        }
        return QWidget::event(e);
    }
    int m_nRepeats = 0;
};

class FindWindowTest : public ::testing::Test
{
protected:
    // Opens the document on an empty in-memory file so that FileBytes can compare its stored
    // bytes, then wires the host and the windows to this fixture's document and finder.
    FindWindowTest()
    {
        EXPECT_TRUE(m_doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(), false));
        m_host.m_pDoc = &m_doc;
        m_windows.m_pFinder = &m_finder;
        m_windows.m_pHost = &m_host;
    }
    // Inserts an element of kind nKind before row nRow, so an insert at row 0 pushes the earlier
    // rows down. A nonzero dwRange marks the row ROW_IN_TABLE before its items are built, so
    // NewElementItems sees it as in a table. The items are processed for English before fill runs,
    // and the active row is set so that WriteElement stores them at nRow.
    void AddElement(UINT nRow, UINT nKind, const std::function<void(CElementItems&)>& fill, DWORD dwRange = 0)
    {
        ASSERT_TRUE(m_doc.ChangeSelectionToRow(nRow, false, false));
        ASSERT_TRUE(m_doc.InsertAtActive(nKind));
        if (dwRange != 0)
            m_doc.SetDataWord(nRow, dwRange, ROW_IN_TABLE);
        std::unique_ptr<CElementItems> pItems = m_doc.NewElementItems(nKind, m_doc.IsInTable(int(nRow)));
        pItems->Process(kEnglish);
        fill(*pItems);
        m_doc.SetActiveRow(nRow);
        ASSERT_TRUE(m_doc.WriteElement(pItems.get()));
    }
    // Info elements keep their text in m_arrTexts[0]; capturing strText by reference works because
    // AddElement calls the lambda before it returns.
    void AddInfo(UINT nRow, const QString& strText)
    {
        AddElement(nRow, ITEM_INFO,
            [&](CElementItems& items) { dynamic_cast<CInfoItems&>(items).m_arrTexts[0] = strText; });
    }
    // The cast holds because the constructor opened the document on a MemFile.
    QByteArray FileBytes() { return static_cast<const platform::MemFile*>(m_doc.GetFile())->Data(); }

    // Members are built in declaration order, so the prompt, its scope and the default locale
    // exist before the document and outlive it; m_finder comes after m_host, which it points to.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglish };
    CVekDoc m_doc;
    FakeHost m_host;
    CFindReplace m_finder { &m_host };
    FakeWindows m_windows;
};

TEST_F(FindWindowTest, UpwardSearchShowsEachMatchThenSaysAllWereFound)
{
    AddInfo(0, QStringLiteral("A cat."));
    AddInfo(1, QStringLiteral("A dog."));
    AddInfo(2, QStringLiteral("Another cat."));
    m_host.m_nActive = 0;
    const QString cat = QStringLiteral("cat");
    // The call with false starts at active row 0 and matches "cat" there, characters 2 to 5 of "A
    // cat."; the upward repeat wraps past row 0 to row 2, where "cat" in "Another cat." is 8 to
    // 11.
    ASSERT_TRUE(m_finder.FindNextElement(cat, FIND_UP, false));
    ASSERT_TRUE(m_finder.FindNextElement(cat, FIND_UP, true));
    EXPECT_EQ(m_host.m_log,
        (QStringList { "view 0", QStringLiteral("sel %1 2 5 -1").arg(TFC_INFO), "view 2",
            QStringLiteral("sel %1 8 11 -1").arg(TFC_INFO) }));
    // Showing the matches raised no prompt.
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    // Once both matches have been shown, a third repeat finds nothing new: it returns false and
    // reports that all were found, with an information icon.
    EXPECT_FALSE(m_finder.FindNextElement(cat, FIND_UP, true));
    EXPECT_EQ(m_prompt.Texts(), QStringList { "All instances of \"cat\" have been found." });
    EXPECT_EQ(m_prompt.Log().front().icon, platform::Icon::Information);

    m_prompt.Reset();
    // With flags 0, searching for a word no row contains gives only the cannot-find message.
    EXPECT_FALSE(m_finder.FindNextElement(QStringLiteral("cow"), 0, false));
    EXPECT_EQ(m_prompt.Texts(), QStringList { "Cannot find \"cow\"." });
}

TEST_F(FindWindowTest, ACardMatchOpensTheCardDialogWithTheMatchSelected)
{
    AddInfo(0, QStringLiteral("none here"));
    CCardItems card;
    card.Process(kEnglish);
    CCodeItem code;
    code.SetLanguageCount(1);
    code.m_arrLang[0].strDescription = QStringLiteral("Very much");
    // The same code is pushed twice and the second copy's text is changed, so the card has two
    // codes with different descriptions.
    card.m_arrCodes.push_back(code);
    card.m_arrCodes.push_back(code);
    card.m_arrCodes[1].m_arrLang[0].strDescription = QStringLiteral("Not much");
    ASSERT_TRUE(m_doc.AddCard(QStringLiteral("AGREE"), QStringLiteral("Agreement"), &card));
    // "much" is at 5 to 9 in "Very much" (code 0) and at 4 to 8 in "Not much" (code 1); the info
    // row before the card holds no match, so both finds open card AGREE.
    ASSERT_TRUE(m_finder.FindNextElement(QStringLiteral("much"), 0, false));
    ASSERT_TRUE(m_finder.FindNextElement(QStringLiteral("much"), 0, true));
    EXPECT_EQ(m_host.m_log,
        (QStringList { QStringLiteral("card AGREE %1 5 9 0").arg(TFC_RESP_TEXT),
            QStringLiteral("card AGREE %1 4 8 1").arg(TFC_RESP_TEXT) }));
}

TEST_F(FindWindowTest, AnUnreadableRowShowsOnly3088)
{
    AddInfo(0, QStringLiteral("dog"));
    ASSERT_TRUE(m_doc.ChangeSelectionToRow(1, false, false));
    ASSERT_TRUE(m_doc.InsertAtActive(ITEM_INFO));
    // Replaces row 1's stored data with a block holding a single number, which cannot be read back
    // as an element.
    CBlock junk(GROW_RECORD);
    junk.SetStoring(true);
    junk.PutUint(7);
    ASSERT_TRUE(m_doc.PutData(&junk));
    m_host.m_nActive = 0;
    // The search from row 0 reaches row 1 before any match. It names that row one-based, as
    // Element 2, and stops, and no row is shown or selected.
    EXPECT_FALSE(m_finder.FindNextElement(QStringLiteral("cat"), 0, false));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { "The specifications for Element 2 cannot be read.  Please restore element before "
                      "continuing Find." });
    EXPECT_TRUE(m_host.m_log.isEmpty());
}

TEST_F(FindWindowTest, ReplaceAllReportsTheCount)
{
    AddInfo(0, QStringLiteral("cat"));
    AddInfo(1, QStringLiteral("cat and cat"));
    AddInfo(2, QStringLiteral("bird"));
    // Each pass starts at active row 1. "cow" replaces nothing, "bird" replaces one in row 2, and
    // "cat" replaces three: one in row 0 and two in row 1.
    const std::vector<std::pair<QString, QString>> rows = {
        { "cow", "Nothing was replaced." },
        { "bird", "Replaced 1 instance of \"bird\"." },
        { "cat", "Replaced 3 instances of \"cat\"." },
    };
    for (const auto& [find, expected] : rows) {
        m_prompt.Reset();
        m_host.m_nActive = 1;
        m_finder.ReplaceAll(find, QStringLiteral("fish"), 0);
        EXPECT_EQ(m_prompt.Texts(), QStringList { expected });
    }
    // Row 1 read back after every pass.
    std::unique_ptr<CElementItems> pRow = m_doc.ReadElement(1);
    EXPECT_EQ(dynamic_cast<CInfoItems&>(*pRow).m_arrTexts[0], QStringLiteral("fish and fish"));
    // The view commits first and shows the active row again afterwards.
    EXPECT_EQ(m_host.m_log.first(), QStringLiteral("commit"));
    EXPECT_EQ(m_host.m_log.last(), QStringLiteral("select 1 1"));
}

TEST_F(FindWindowTest, ARefusedReplacementStopsWithTheElementAndItsCheck)
{
    AddInfo(0, QStringLiteral("cat"));
    // Inserted at row 0, the table pushes the "cat" info row to row 1, and dwRange 1 marks the
    // table row as in a table.
    AddElement(
        0, ITEM_TABLE,
        [](CElementItems& items) {
            CTableItem item;
            item.m_chSuffix = u'B';
            item.Init(1);
            // 37 x's plus "cat" is exactly 40 characters; replacing with "cats" would make 41.
            item.m_arrLang[0].strLabel = QString(37, u'x') + QStringLiteral("cat");
            dynamic_cast<CTableItems&>(items).m_arrItems.push_back(item);
        },
        1);
    AddInfo(2, QStringLiteral("a cat"));
    m_host.m_nActive = 1;
    const QByteArray before = FileBytes();
    // The replace starts at active row 1. Rows 1 and 2 change, then it wraps to row 0, whose label
    // check refuses the change; the message counts the 2 already done and names element 1, which
    // is row 0 counted from one.
    m_finder.ReplaceAll(QStringLiteral("cat"), QStringLiteral("cats"), 0);
    // Rows 1 and 2 were replaced before the table's label refused it.
    EXPECT_EQ(m_prompt.Texts(),
        QStringList {
            "Replaced 2 instances of \"cat\".\n\nReplace function was terminated to prevent an error in "
            "element 1:\n\nAn error was found in table category B.  Length of Label exceeds 40 "
            "characters." });
    EXPECT_EQ(m_prompt.Log().front().icon, platform::Icon::Warning);
    // The table keeps its old label, yet the file differs from before because rows 1 and 2 were
    // written.
    std::unique_ptr<CElementItems> pTable = m_doc.ReadElement(0);
    EXPECT_EQ(dynamic_cast<CTableItems&>(*pTable).m_arrItems[0].m_arrLang[0].strLabel,
        QString(37, u'x') + QStringLiteral("cat"));
    EXPECT_NE(FileBytes(), before);
}

TEST_F(FindWindowTest, AnEmptyReplaceStringDoesNothing)
{
    AddInfo(0, QStringLiteral("cat"));
    const QByteArray before = FileBytes();
    // An empty replacement text causes no commit, no prompt and no write.
    m_finder.ReplaceAll(QStringLiteral("cat"), QString(), 0);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    EXPECT_TRUE(m_host.m_log.isEmpty());
    EXPECT_EQ(FileBytes(), before);

    // Nor does the dialog's Replace All.
    CFindRouter router(nullptr, &m_windows);
    // With no main window, the dialog takes its finder from m_windows; Replace All clicked with
    // "cat" and an empty replace box also leaves everything as it was.
    router.OnFindBox();
    ASSERT_NE(router.Dialog(), nullptr);
    router.Dialog()->FindEdit()->setText(QStringLiteral("cat"));
    router.Dialog()->ReplaceAllButton()->click();
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(FindWindowTest, GoToCommitsThenSelectsTheElement)
{
    AddInfo(0, QStringLiteral("a"));
    AddInfo(1, QStringLiteral("b"));
    // Element numbers are one-based: element 2 is row 1, so the host sees a commit and then
    // "select 1 1". Element 3 is past the two elements and causes neither.
    m_finder.GoToElement(2);
    m_finder.GoToElement(3); // past the last element: nothing
    EXPECT_EQ(m_host.m_log, (QStringList { "commit", "select 1 1" }));
}

TEST_F(FindWindowTest, DialogGivesItsFlagsAndTakesTheLanguageFont)
{
    QFont font(QStringLiteral("DejaVu Serif"), 17);
    // The 200-character find text is longer than the dialog keeps, and the flags passed in come
    // back from GetFlags unchanged.
    CFindTextDlg dlg(QString(200, u'x'), QStringLiteral("r"), FIND_UP | FIND_WHOLE_WORD | FIND_SECTION, font);
    EXPECT_EQ(dlg.GetFindString().size(), CFindTextDlg::MAX_CHARS);
    EXPECT_EQ(dlg.FindEdit()->maxLength(), 127);
    // The replace box takes the language font passed in, here 17 points.
    EXPECT_EQ(dlg.ReplaceEdit()->font().pointSize(), 17);
    EXPECT_EQ(dlg.GetFlags(), DWORD(FIND_UP | FIND_WHOLE_WORD | FIND_SECTION));
    const std::vector<std::pair<DWORD, QCheckBox*>> boxes = { { FIND_MATCH_CASE, dlg.MatchCaseBox() },
        { FIND_QUESTION_TEXT, dlg.RestrictBox(FIND_QUESTION_TEXT) },
        { FIND_VAR_NAME, dlg.RestrictBox(FIND_VAR_NAME) },
        { FIND_VAR_LABEL, dlg.RestrictBox(FIND_VAR_LABEL) }, { FIND_CARDS, dlg.RestrictBox(FIND_CARDS) } };
    // Each box sets and clears only its own bit, and each box is checked on its own.
    for (const auto& [dwFlag, pBox] : boxes) {
        ASSERT_NE(pBox, nullptr);
        pBox->setChecked(true);
        EXPECT_TRUE(dlg.GetFlags() & dwFlag);
        pBox->setChecked(false);
        EXPECT_FALSE(dlg.GetFlags() & dwFlag);
    }
}

TEST_F(FindWindowTest, RouterFindsFromTheDialogAndReplacesTheFocusedSelection)
{
    AddInfo(0, QStringLiteral("one cat"));
    AddInfo(1, QStringLiteral("two cats"));
    MessageSink main;
    CFindRouter router(&main, &m_windows);
    // With no find string, F3 opens the dialog; a second request keeps it.
    router.OnFindRepeat();
    ASSERT_NE(router.Dialog(), nullptr);
    CFindTextDlg* pDialog = router.Dialog();
    router.OnFindBox();
    EXPECT_EQ(router.Dialog(), pDialog);
    pDialog->FindEdit()->setText(QStringLiteral("cat"));
    // Two Find Next clicks show row 0 and then row 1, because "cat" also matches inside "cats".
    pDialog->FindNextButton()->click();
    pDialog->FindNextButton()->click();
    EXPECT_EQ(m_host.m_log.filter(QStringLiteral("view")), (QStringList { "view 0", "view 1" }));

    // Shift+F3 replaces the focused control's selection, commits and asks for the next match.
    router.SetStrings(QStringLiteral("cat"), QStringLiteral("dog"), 0);
    // OnReplace acts on whichever widget has the focus, so the test waits up to five seconds for
    // the line edit to get it.
    QLineEdit edit(QStringLiteral("two cats"));
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &edit; }, 5000));
    // Selects characters 4 to 6, the "cat" in "two cats", which "dog" then replaces.
    edit.setSelection(4, 3);
    m_host.m_log.clear();
    router.OnReplace();
    EXPECT_EQ(edit.text(), QStringLiteral("two dogs"));
    EXPECT_EQ(m_host.m_log, QStringList { "commit" });
    // The repeat request is posted, not sent, so it reaches the sink only once events are
    // processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.m_nRepeats == 1; }, 5000));
}

// Where a match found in a field's plain text lies in the text its control shows.
struct ShownRow
{
    const char16_t* pszShown; // the control's raw text: U+2029 ends a paragraph, U+2028 a line
    const char16_t* pszPlain; // the field's plain text as the search read it
    // Index of the match's first character in pszPlain.
    int iPlain;
    // Index expected for the same character in pszShown.
    int iShown;
};

class ShownPositionTest : public ::testing::TestWithParam<ShownRow>
{
};

TEST_P(ShownPositionTest, AMatchInThePlainTextLandsOnTheSameCharactersInTheControl)
{
    const ShownRow& row = GetParam();
    const QString strShown = QString::fromUtf16(row.pszShown);
    const QString strPlain = QString::fromUtf16(row.pszPlain);
    EXPECT_EQ(ShownPosition(strShown, strPlain, row.iPlain), row.iShown);
    // The match's characters read the same in both.
    EXPECT_EQ(strShown.at(row.iShown), strPlain.at(row.iPlain));
}

// Example: "First." followed by U+2029 and "A cat." loses the U+2029 in the plain text, so 'c' at
// plain 8 sits at shown 9. If the plain text holds "\r\n" instead, the break is two characters
// there but one in the control, so plain 10 maps back to shown 9.
INSTANTIATE_TEST_SUITE_P(Texts, ShownPositionTest,
    ::testing::Values(
        // No breaks: the same place.
        ShownRow { u"A cat sat.", u"A cat sat.", 2, 2 },
        // A stored paragraph or line break leaves nothing in the plain text.
        ShownRow { u"First.\u2029A cat.", u"First.A cat.", 8, 9 },
        ShownRow { u"One\u2028two\u2029three cats", u"Onetwothree cats", 12, 14 },
        // The match right after a break starts after it, not on it.
        ShownRow { u"First.\u2029cat", u"First.cat", 6, 7 },
        // Line ends the stored text carries as characters, one or two of them to a break.
        ShownRow { u"First.\u2029A cat.", u"First.\r\nA cat.", 10, 9 },
        ShownRow { u"First.\u2029A cat.", u"First.\nA cat.", 9, 9 },
        // A tab or a page break is one character in both.
        ShownRow { u"Name\tcat", u"Name cat", 5, 5 }));

} // namespace

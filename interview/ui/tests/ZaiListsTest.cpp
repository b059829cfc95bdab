// Tests of the drop-down answer list and of the builders of button and list questions.
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicResponseItems.h"
#include "interview/ui/ZaiAnswerLayout.h"
#include "interview/ui/ZaiDropList.h"
#include "interview/ui/ZaiPictButton.h"
#include "interview/ui/ZaiResponseBuilders.h"
#include "interview/ui/ZaiTextButton.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds n distinct lines "Answer 1" to "Answer n", so a shown text tells which index was chosen;
// row 4 is "Answer 5".
QStringList Lines(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines.append(QStringLiteral("Answer %1").arg(i + 1));
    return lines;
}

class DropListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A 30-line list in a 400 × 300 box, more lines than fit, so the drop window has to
        // scroll. The colour list is empty.
        m_window.resize(600, 400);
        m_pDrop = new CZaiDropList(&m_window);
        m_pDrop->setGeometry(10, 10, 400, 300);
        QFont font;
        font.setPixelSize(14);
        m_pDrop->SetItems(Lines(30), font, {});
        // Choices and changes go to the sink, and m_changed counts its ResponseChanged signals.
        m_pDrop->SetTarget(&m_sink);
        m_window.show();
        m_window.activateWindow();
        // Focus and key events only reach an active window, so every test waits for activation
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        // The drop list took the window's first focus and opened.
        m_pDrop->Close();
        // Focus is parked on the shown text, so each test starts with the list closed and nothing
        // chosen.
        m_pDrop->Stat()->setFocus();
        ASSERT_FALSE(m_pDrop->IsOpen());
    }

    // Posted messages reach the sink.
    void Flush() { QCoreApplication::processEvents(); }

    QWidget m_window;
    CZaiDropList* m_pDrop = nullptr;
    CZaiResponseSink m_sink;
    // Declared after m_sink so that the spy connects to a sink that already exists.
    QSignalSpy m_changed { &m_sink, &CZaiResponseSink::ResponseChanged };
};

TEST_F(DropListTest, KeysBrowseWithoutChoosingThenEnterChooses)
{
    m_pDrop->Stat()->setFocus();
    // Down on the shown text opens the list and moves the focus into it. There is no current row,
    // because nothing has been chosen.
    QTest::keyClick(m_pDrop->Stat(), Qt::Key_Down); // opens
    ASSERT_TRUE(m_pDrop->IsOpen());
    ASSERT_TRUE(m_pDrop->ListBox()->hasFocus());
    EXPECT_EQ(m_pDrop->ListBox()->currentRow(), -1);

    // Three Downs go from no row to rows 0, 1 and 2, and Up returns to 1. Browsing moves only the
    // list's current row: GetCurSel stays -1 and the sink hears nothing.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(m_pDrop->ListBox(), Qt::Key_Down);
    QTest::keyClick(m_pDrop->ListBox(), Qt::Key_Up);
    // Any posted notification arrives only once events are processed, so a count of zero means
    // something only after this.
    Flush();
    EXPECT_EQ(m_pDrop->ListBox()->currentRow(), 1);
    EXPECT_EQ(m_pDrop->GetCurSel(), -1);
    EXPECT_TRUE(m_pDrop->IsOpen());
    EXPECT_EQ(m_changed.count(), 0);

    // Return makes the current row the choice. The list closes, "Answer 2" is shown, the focus
    // goes back to the shown text, and one ResponseChanged with true is sent.
    QTest::keyClick(m_pDrop->ListBox(), Qt::Key_Return);
    Flush();
    EXPECT_EQ(m_pDrop->GetCurSel(), 1);
    EXPECT_FALSE(m_pDrop->IsOpen());
    EXPECT_EQ(m_pDrop->Stat()->GetText(), QStringLiteral("Answer 2"));
    EXPECT_TRUE(m_pDrop->Stat()->hasFocus());
    ASSERT_EQ(m_changed.count(), 1);
    EXPECT_TRUE(m_changed.first().at(0).toBool());
}

TEST_F(DropListTest, FocusOpensTheListAndGivesItTheFocus)
{
    // Focusing the control itself also opens the list. The first Down from no row lands on row 0
    // without choosing it.
    m_pDrop->setFocus();
    EXPECT_TRUE(m_pDrop->IsOpen());
    EXPECT_TRUE(m_pDrop->ListBox()->hasFocus());
    EXPECT_EQ(m_pDrop->ListBox()->currentRow(), -1); // nothing chosen: nothing selected
    QTest::keyClick(m_pDrop->ListBox(), Qt::Key_Down);
    EXPECT_EQ(m_pDrop->ListBox()->currentRow(), 0);
    EXPECT_EQ(m_pDrop->GetCurSel(), -1);
}

TEST_F(DropListTest, EndBrowsesToTheLastLine)
{
    QTest::mouseClick(m_pDrop->Button(), Qt::LeftButton);
    ASSERT_TRUE(m_pDrop->IsOpen());
    // End moves to the last of 30 rows, 29, still without choosing. The keypad Enter then chooses
    // it just as Return does.
    QTest::keyClick(m_pDrop->ListBox(), Qt::Key_End);
    EXPECT_EQ(m_pDrop->ListBox()->currentRow(), 29);
    EXPECT_EQ(m_pDrop->GetCurSel(), -1);
    QTest::keyClick(m_pDrop->ListBox(), Qt::Key_Enter);
    EXPECT_EQ(m_pDrop->GetCurSel(), 29);
}

TEST_F(DropListTest, ClickOnALineChoosesIt)
{
    QTest::mouseClick(m_pDrop->Button(), Qt::LeftButton);
    ASSERT_TRUE(m_pDrop->IsOpen());
    CDropListBox* pList = m_pDrop->ListBox();
    // The click goes to the row's centre in viewport coordinates, which is where item rectangles
    // are measured.
    const QRect line = pList->visualItemRect(pList->item(4));
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
    Flush();
    EXPECT_EQ(m_pDrop->GetCurSel(), 4);
    EXPECT_FALSE(m_pDrop->IsOpen());
    EXPECT_EQ(m_pDrop->Stat()->GetText(), QStringLiteral("Answer 5"));
    ASSERT_EQ(m_changed.count(), 1);

    // Opening again re-selects the chosen line; a click on it chooses it again.
    QTest::mouseClick(m_pDrop->Button(), Qt::LeftButton);
    // Reopening makes the chosen row current again. A click on that same row still counts as a
    // choice, so a second ResponseChanged is sent although the value did not change.
    EXPECT_EQ(pList->currentRow(), 4);
    QTest::mouseClick(
        pList->viewport(), Qt::LeftButton, Qt::NoModifier, pList->visualItemRect(pList->item(4)).center());
    Flush();
    EXPECT_FALSE(m_pDrop->IsOpen());
    EXPECT_EQ(m_changed.count(), 2);
}

TEST_F(DropListTest, ChosenLineShownInColourItemNine)
{
    std::vector<CColorRefItem> colors;
    // Each colour item is built from its index alone, so only item 9 carries colours. The chosen
    // line's shown text takes that item, whichever line is chosen.
    for (DWORD i = 0; i < 11; ++i)
        colors.emplace_back(i);
    colors[9] = CColorRefItem(9, RGB(1, 2, 3), RGB(4, 5, 6));
    QFont font;
    font.setPixelSize(14);
    m_pDrop->SetItems(Lines(5), font, colors);
    m_pDrop->SetCurSel(3);
    EXPECT_EQ(m_pDrop->Stat()->GetColorItem().m_crForeground, RGB(1, 2, 3));
    EXPECT_EQ(m_pDrop->Stat()->GetText(), QStringLiteral("Answer 4"));
}

TEST_F(DropListTest, KeptOpenWhileReadThenPendingChoiceCloses)
{
    m_pDrop->SetKeepOpen(true);
    // ShowLine opens the list at row 2 for reading only. With keep-open set, Return records the
    // choice but leaves the list open and marks the choice pending.
    m_pDrop->ShowLine(2);
    EXPECT_TRUE(m_pDrop->IsOpen());
    EXPECT_EQ(m_pDrop->GetCurSel(), -1); // reading a line chooses nothing
    QTest::keyClick(m_pDrop->ListBox(), Qt::Key_Return);
    Flush();
    EXPECT_EQ(m_pDrop->GetCurSel(), 2);
    EXPECT_TRUE(m_pDrop->IsOpen());
    EXPECT_TRUE(m_pDrop->IsChoicePending());
    // Clearing keep-open completes the pending choice: the list closes and nothing is pending any
    // more.
    m_pDrop->SetKeepOpen(false);
    EXPECT_FALSE(m_pDrop->IsOpen());
    EXPECT_FALSE(m_pDrop->IsChoicePending());
}

TEST_F(DropListTest, WindowHeightIsWholeLines)
{
    m_pDrop->Open();
    CDropWindow* pWindow = m_pDrop->DropWindow();
    const int nLine = m_pDrop->ListBox()->GetLineHeight();
    // The inner height, which is the outer height less the frame on both sides, holds a whole
    // number of lines, so no line is cut off at the bottom.
    EXPECT_EQ((pWindow->height() - 2 * pWindow->frameWidth()) % nLine, 0);
    EXPECT_LE(pWindow->geometry().bottom(), m_pDrop->height());
    EXPECT_EQ(
        m_pDrop->DropWindow()->ScrollBar()->maximum(), m_pDrop->ListBox()->verticalScrollBar()->maximum());
    EXPECT_GT(m_pDrop->DropWindow()->ScrollBar()->maximum(), 0);
}

TEST(DropWindow, WholeLines)
{
    // The third argument comes off the height first. 100 then leaves too little for five lines of
    // 20, while 102 leaves enough. A height too short for one line, or a zero line height, still
    // gives one line.
    EXPECT_EQ(CDropWindow::WholeLines(100, 20, 1), 4);
    EXPECT_EQ(CDropWindow::WholeLines(102, 20, 1), 5);
    EXPECT_EQ(CDropWindow::WholeLines(10, 20, 1), 1);
    EXPECT_EQ(CDropWindow::WholeLines(100, 0, 1), 1);
}

// ---- builders ----

class BuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An 800 × 600 parent, a 600 × 330 answer area at (20, 250), ") " between key and text, a
        // focus displacement of 3 and a 20-pixel answer font.
        m_screen.resize(800, 600);
        m_ctx.pParent = &m_screen;
        m_ctx.pTarget = &m_sink;
        m_ctx.rcResponse = QRect(20, 250, 600, 330);
        m_ctx.settings.strKeySeparator = QStringLiteral(") ");
        m_ctx.settings.nFocusDisplacement = 3;
        m_ctx.answerFont.setPixelSize(20);
    }

    // In these tests list type 0 is pick-one and type 1 is check-all. Codes run from 1 to n, and
    // the numbered labels give each answer distinct text.
    static CZicListItems List(int n, int nType = 0)
    {
        CZicListItems list;
        list.m_nListType = nType;
        for (int i = 0; i < n; ++i)
            list.m_Choices.emplace_back(i + 1, QStringLiteral("Choice number %1").arg(i + 1));
        return list;
    }

    // Clicks and keys reach the buttons only once the window is active.
    void Show()
    {
        m_screen.show();
        m_screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_screen));
    }

    QWidget m_screen;
    CZaiResponseSink m_sink;
    QSignalSpy m_chosen { &m_sink, &CZaiResponseSink::AnswerChosen };
    QSignalSpy m_changed { &m_sink, &CZaiResponseSink::ResponseChanged };
    ZaiResponseContext m_ctx;
};

TEST_F(BuilderTest, YesNoButtonsWhereTheLayoutPutsThem)
{
    CZicButtonItems items;
    items.m_Buttons[0] = { 1, QChar(u'Y'), QStringLiteral("Yes") };
    items.m_Buttons[1] = { 2, QChar(u'N'), QStringLiteral("No") };
    // The last argument is the recorded code. 2 is No's code, so the focus starts on No.
    const ZaiResponseControls out = AddButtonResponses(m_ctx, items, 2);
    ASSERT_EQ(out.elements.size(), 2u);
    const ZaiYesNoRects rects = CZaiAnswerLayout::YesNoButtons(m_ctx.rcResponse);
    EXPECT_EQ(out.elements[0].pControl->geometry(), rects.first);
    EXPECT_EQ(out.elements[1].pControl->geometry(), rects.second);
    auto* pYes = qobject_cast<CZaiPictButton*>(out.elements[0].pControl);
    auto* pNo = qobject_cast<CZaiPictButton*>(out.elements[1].pControl);
    ASSERT_TRUE(pYes && pNo);
    // The label carries the hot key, marked with "&" before it.
    EXPECT_EQ(pYes->GetLabel(), QStringLiteral("&Y"));
    EXPECT_EQ(pNo->GetHotKey(), QChar(u'N'));
    // The focus frame width is taken from the settings' focus displacement, 3.
    EXPECT_EQ(pYes->GetFocusFrame(), 3);
    EXPECT_EQ(out.pFocus, pNo); // the recorded code 2

    Show();
    // Clicking No, and pressing N while Yes has the focus, both send AnswerChosen with 1. That
    // value is the button's position, not its code 2, and a hot key works from either button of
    // the pair.
    QTest::mouseClick(pNo, Qt::LeftButton);
    pYes->setFocus();
    QTest::keyClick(pYes, Qt::Key_N);
    ASSERT_EQ(m_chosen.count(), 2);
    EXPECT_EQ(m_chosen.at(0).at(0).toInt(), 1);
    EXPECT_EQ(m_chosen.at(1).at(0).toInt(), 1);
}

TEST_F(BuilderTest, KeyboardLockedPictureButtonsHaveNoLabel)
{
    // With the keyboard locked, the buttons get no label text. A recorded value of -1 matches no
    // button, so no button is given the focus.
    m_ctx.bKeyboardLocked = true;
    CZicButtonItems items;
    items.m_Buttons[0] = { 1, QChar(u'Y'), QStringLiteral("Yes") };
    items.m_Buttons[1] = { 2, QChar(u' '), QStringLiteral("No") };
    const ZaiResponseControls out = AddButtonResponses(m_ctx, items, -1);
    ASSERT_EQ(out.elements.size(), 2u);
    EXPECT_TRUE(qobject_cast<CZaiPictButton*>(out.elements[0].pControl)->GetLabel().isEmpty());
    EXPECT_EQ(out.pFocus, nullptr);
}

TEST_F(BuilderTest, TwelveAnswersInTheAutoColumnGridLabelledAToL)
{
    const CZicListItems list = List(12);
    ZaiListValue value;
    value.nRecordedIndex = 5;
    const ZaiResponseControls out = AddListResponses(m_ctx, list, value);
    ASSERT_EQ(out.elements.size(), 12u);
    // With automatic layout, twelve answers fill three columns of the layout's grid, and each
    // button sits exactly on its grid cell.
    const ZaiListGrid grid = CZaiAnswerLayout::ListButtons(12, true, m_ctx.rcResponse);
    EXPECT_EQ(grid.nColumns, 3);
    for (int i = 0; i < 12; ++i) {
        auto* pButton = qobject_cast<CZaiTextButton*>(out.elements[size_t(i)].pControl);
        ASSERT_TRUE(pButton) << i;
        EXPECT_EQ(pButton->geometry(), grid.buttons[size_t(i)]) << i;
        const QChar key(u'A' + i);
        // A label is the key letter, the separator ") " and the answer text. No keys are given, so
        // the keys run from A to L by position.
        EXPECT_EQ(pButton->GetLabel(), QString(key) + QStringLiteral(") Choice number %1").arg(i + 1));
        EXPECT_EQ(pButton->GetHotKey(), key);
        EXPECT_EQ(pButton->GetFontHeight(), out.nFontHeight);
        EXPECT_FALSE(pButton->IsCheckStyle());
    }
    // Recorded index 5 puts the focus on the sixth button.
    EXPECT_EQ(out.pFocus, out.elements[5].pControl);

    Show();
    // A click on the eighth button sends its position, 7.
    QTest::mouseClick(qobject_cast<CZaiTextButton*>(out.elements[7].pControl), Qt::LeftButton);
    ASSERT_EQ(m_chosen.count(), 1);
    EXPECT_EQ(m_chosen.first().at(0).toInt(), 7);
}

TEST_F(BuilderTest, GroupTakesTheSmallestFittedFont)
{
    CZicListItems list = List(4);
    // One label long enough to need a smaller font than the others.
    list.m_Choices[2].m_strLabel = QStringLiteral("A very long answer text that has to shrink a good deal "
                                                  "before it fits into its button on the screen");
    const ZaiResponseControls out = AddListResponses(m_ctx, list, ZaiListValue());
    ASSERT_EQ(out.elements.size(), 4u);

    // What each label would get alone.
    int nSmallest = 1000;
    int nLargest = 0;
    // Each label is fitted alone in a spare button of the same size and font. The group has to
    // take the smallest of these heights so that every label shares one size.
    for (const ZaiResponseElement& e : out.elements) {
        auto* pButton = qobject_cast<CZaiTextButton*>(e.pControl);
        CZaiTextButton alone(&m_screen);
        alone.setGeometry(pButton->geometry());
        alone.SetUp(m_ctx.answerFont, nullptr, {});
        const int nAlone = alone.FitText(pButton->text(), CZaiTextButton::ALIGN_LEFT);
        nSmallest = std::min(nSmallest, nAlone);
        nLargest = std::max(nLargest, nAlone);
    }
    // Makes sure the long label really needed a smaller font, so the equality below is not true by
    // accident.
    EXPECT_LT(nSmallest, nLargest);
    EXPECT_EQ(out.nFontHeight, nSmallest);
    for (const ZaiResponseElement& e : out.elements)
        EXPECT_EQ(qobject_cast<CZaiTextButton*>(e.pControl)->GetFontHeight(), nSmallest);
}

TEST_F(BuilderTest, ExplicitKeysKeptAndBlankTakesTheSequence)
{
    CZicListItems list = List(3);
    // An explicit key is kept. A blank key takes the next letter of the sequence, so the second
    // answer gets 'A' rather than the 'B' its position would give.
    list.m_Choices[0].m_chKey = QChar(u'X');
    list.m_Choices[1].m_chKey = QChar(u' ');
    list.m_Choices[2].m_chKey = QChar(u'Z');
    ZaiListValue value;
    value.bAutoLayout = false;
    const ZaiResponseControls out = AddListResponses(m_ctx, list, value);
    ASSERT_EQ(out.elements.size(), 3u);
    EXPECT_EQ(qobject_cast<CZaiTextButton*>(out.elements[0].pControl)->GetHotKey(), QChar(u'X'));
    EXPECT_EQ(qobject_cast<CZaiTextButton*>(out.elements[1].pControl)->GetHotKey(), QChar(u'A'));
    EXPECT_EQ(qobject_cast<CZaiTextButton*>(out.elements[2].pControl)->GetHotKey(), QChar(u'Z'));
}

TEST_F(BuilderTest, CheckAllStartsFromTheRecordedValue)
{
    const CZicListItems list = List(5, 1);
    DWORD dwMask = 0xFFFFFFFF;
    ZaiListValue value;
    // Each character of the recorded text stands for one answer, and those equal to the checked
    // code 2 are set. "20212" sets answers 0, 2 and 4, giving a mask of 1 + 4 + 16 = 0x15. The
    // mask starts as all ones, so every bit is written, not only the set ones.
    value.strRecordedText = QStringLiteral("20212");
    value.nCheckedCode = 2;
    value.pdwMask = &dwMask;
    const ZaiResponseControls out = AddListResponses(m_ctx, list, value);
    ASSERT_EQ(out.elements.size(), 5u);
    EXPECT_EQ(dwMask, 0x15u);
    for (int i = 0; i < 5; ++i) {
        auto* pButton = qobject_cast<CZaiTextButton*>(out.elements[size_t(i)].pControl);
        EXPECT_TRUE(pButton->IsCheckStyle());
        EXPECT_TRUE(out.elements[size_t(i)].bCheckStyle);
        // Every button is a check box, checked as its bit says.
        EXPECT_EQ(pButton->IsChecked(), (0x15u >> i) & 1u) << i;
    }
}

TEST_F(BuilderTest, CheckAllAnsweredWithClicksAndKeys)
{
    const CZicListItems list = List(4, 1);
    DWORD dwMask = 0;
    ZaiListValue value;
    value.pdwMask = &dwMask;
    // Empty answers are not allowed, so ResponseChanged carries false whenever nothing is checked.
    value.bEmptyAllowed = false;
    const ZaiResponseControls out = AddListResponses(m_ctx, list, value);
    ASSERT_EQ(out.elements.size(), 4u);
    Show();
    auto* pFirst = qobject_cast<CZaiTextButton*>(out.elements[0].pControl);
    QTest::mouseClick(pFirst, Qt::LeftButton);
    EXPECT_EQ(dwMask, 0x1u);
    // C is the third answer's key. Pressed while the first button has the focus, it still toggles
    // the third: 0x1 | 0x4 = 0x5. The next click clears bit 0, leaving 0x4, and C then clears bit
    // 2.
    QTest::keyClick(pFirst, Qt::Key_C);
    EXPECT_EQ(dwMask, 0x5u);
    QTest::mouseClick(pFirst, Qt::LeftButton);
    QTest::keyClick(m_screen.focusWidget(), Qt::Key_C);
    EXPECT_EQ(dwMask, 0u);
    // Four toggles send four ResponseChanged signals, and a check-all list never sends
    // AnswerChosen.
    ASSERT_EQ(m_changed.count(), 4);
    EXPECT_TRUE(m_changed.at(0).at(0).toBool());
    EXPECT_TRUE(m_changed.at(2).at(0).toBool());
    // Nothing checked and no empty answer allowed: Next stays off.
    EXPECT_FALSE(m_changed.last().at(0).toBool());
    EXPECT_EQ(m_chosen.count(), 0);
}

TEST_F(BuilderTest, CheckAllOverThirtyTwoIsRefused)
{
    DWORD dwMask = 0;
    ZaiListValue value;
    value.pdwMask = &dwMask;
    // A check-all list of 33 needs more bits than the 32-bit mask has. Nothing is built, no child
    // widget is left on the parent, and the mask stays 0 even though the recorded text holds forty
    // ones.
    value.strRecordedText = QString(40, QLatin1Char('1'));
    EXPECT_TRUE(AddListResponses(m_ctx, List(33, 1), value).elements.empty());
    EXPECT_EQ(dwMask, 0u);
    EXPECT_TRUE(m_screen.findChildren<QWidget*>().isEmpty());
    // A pick-one list of the same length is fine.
    EXPECT_EQ(AddListResponses(m_ctx, List(33, 0), value).elements.size(), 33u);
}

TEST_F(BuilderTest, DropListOverTheResponseArea)
{
    m_ctx.dwItemFlags = ZAI_ITEM_DROP_LIST;
    // fillAnswerText reworks each answer text before it becomes a line; here it appends "!".
    m_ctx.fillAnswerText = [](const QString& s) { return s + QStringLiteral("!"); };
    ZaiListValue value;
    value.nRecordedIndex = 29;
    // With the drop-list flag, the 30 answers become one drop list covering the whole answer area,
    // with the recorded index 29 chosen.
    const ZaiResponseControls out = AddListResponses(m_ctx, List(30), value);
    ASSERT_EQ(out.elements.size(), 1u);
    ASSERT_NE(out.pDropList, nullptr);
    EXPECT_EQ(out.elements[0].nKind, ZaiResponseElement::DropList);
    EXPECT_EQ(out.pDropList->geometry(), m_ctx.rcResponse);
    EXPECT_EQ(out.pDropList->GetCount(), 30);
    EXPECT_EQ(out.pDropList->GetLine(0), QStringLiteral("Choice number 1!"));
    EXPECT_EQ(out.pDropList->GetCurSel(), 29);

    // A check-all list never drops down.
    DWORD dwMask = 0;
    value.pdwMask = &dwMask;
    // The same context, flag included: a check-all list still builds five check buttons.
    const ZaiResponseControls check = AddListResponses(m_ctx, List(5, 1), value);
    EXPECT_EQ(check.pDropList, nullptr);
    EXPECT_EQ(check.elements.size(), 5u);
}

TEST_F(BuilderTest, AudioAndSpeechParts)
{
    CZicListItems list = List(3);
    // A sound file named for the second answer gives it one audio part, tied to its button.
    list.m_Choices[1].m_strText2 = QStringLiteral("two.wav");
    ZaiResponseControls out = AddListResponses(m_ctx, list, ZaiListValue());
    ASSERT_EQ(out.audioParts.size(), 1u);
    EXPECT_EQ(out.audioParts[0].strAudio, QStringLiteral("two.wav"));
    EXPECT_EQ(out.audioParts[0].pControl, out.elements[1].pControl);

    // With spoken answers every answer gets a part, in button order. Answers with text only are
    // spoken from their label, while the answer with a sound file keeps the file rather than
    // speech.
    m_ctx.dwItemFlags = ZAI_ITEM_SPEAK_ANSWERS;
    out = AddListResponses(m_ctx, list, ZaiListValue());
    ASSERT_EQ(out.audioParts.size(), 3u);
    EXPECT_TRUE(out.audioParts[0].bSpeech);
    EXPECT_EQ(out.audioParts[0].strText, QStringLiteral("Choice number 1"));
    EXPECT_FALSE(out.audioParts[1].bSpeech);
}

TEST_F(BuilderTest, PictureAnswerBecomesAPictureButton)
{
    // There are three bitmap sets. Picture 2 is within range and makes a picture button labelled
    // "&B" by its key; picture 7 is past the sets and stays a text button.
    m_ctx.bitmapSets.resize(3);
    CZicListItems list = List(3);
    list.m_Choices[1].m_nPicture = 2;
    list.m_Choices[2].m_nPicture = 7; // no such set: stays a text button
    const ZaiResponseControls out = AddListResponses(m_ctx, list, ZaiListValue());
    ASSERT_EQ(out.elements.size(), 3u);
    EXPECT_EQ(out.elements[1].nKind, ZaiResponseElement::PictButton);
    EXPECT_EQ(qobject_cast<CZaiPictButton*>(out.elements[1].pControl)->GetLabel(), QStringLiteral("&B"));
    EXPECT_EQ(out.elements[2].nKind, ZaiResponseElement::TextButton);
}

} // namespace

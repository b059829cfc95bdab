// Find, replace and Go To through the real main window offscreen: the Edit menu and its keys, the modeless
// find dialog, the matches shown and replaced in the real element, response and card pages of the active
// specification window (also with its validation messages in front), Replace All, and the command states
// with and without a specification.
#include "common/TextPrep.h"
#include "designer/model/CardItems.h"
#include "designer/model/InfoItems.h"
#include "designer/pages/PageInstall.h"
#include "designer/shell/FindReplace.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekDialogs.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr DWORD kEnglish = 0x0409;

using vektest::FindAction;

class VekFindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_previousMaker = CVekViewTable::SetPageMaker(MakeElementPage);
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        m_pMain = m_pApp->GetFrame();
    }
    void TearDown() override
    {
        m_pApp.reset();
        CVekViewTable::SetPageMaker(m_previousMaker);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    CVekFrame* NewSpec(const char* pszName)
    {
        EXPECT_TRUE(m_pApp->NewFile(m_dir.filePath(QString::fromLatin1(pszName))));
        return m_pMain->GetActiveDocFrame();
    }
    // Information elements with these texts, the first one active, the list shown.
    CVekFrame* SpecWith(const QStringList& texts)
    {
        CVekFrame* pFrame = NewSpec("find.VEK");
        if (!pFrame)
            return nullptr;
        CVekDoc& doc = *pFrame->GetDocument();
        for (int i = 0; i < texts.size(); ++i) {
            const UINT nRow = static_cast<UINT>(i);
            EXPECT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
            EXPECT_TRUE(doc.InsertAtActive(ITEM_INFO));
            std::unique_ptr<CElementItems> pItems = doc.NewElementItems(ITEM_INFO, false);
            pItems->Process(kEnglish);
            dynamic_cast<CInfoItems&>(*pItems).m_arrTexts[0] = texts[i];
            doc.SetActiveRow(nRow);
            EXPECT_TRUE(doc.WriteElement(pItems.get()));
        }
        EXPECT_TRUE(doc.ChangeSelectionToRow(0, false, false));
        pFrame->RefreshRows();
        return pFrame;
    }
    // The information text stored for the row, as it reads.
    QString StoredText(CVekFrame* pFrame, UINT nRow)
    {
        std::unique_ptr<CElementItems> pItems = pFrame->GetDocument()->ReadElement(nRow);
        auto* pInfo = dynamic_cast<CInfoItems*>(pItems.get());
        return pInfo && !pInfo->m_arrTexts.empty() ? PlainText(pInfo->m_arrTexts[0], 0) : QString();
    }
    // The information page's text box in the element view shown, or null.
    static QTextEdit* InfoBox(CVekFrame* pFrame)
    {
        if (!pFrame->IsShowingElementView())
            return nullptr;
        return pFrame->GetElementView()->findChild<QTextEdit*>(QStringLiteral("Text:"));
    }
    static QString Selected(CVekFrame* pFrame)
    {
        QTextEdit* pBox = InfoBox(pFrame);
        return pBox ? pBox->textCursor().selectedText() : QString();
    }
    // An Edit menu item as the idle pass left it, as the user finds it.
    QAction* EditItem(UINT nID)
    {
        m_pMain->OnIdleUpdateCmdUI();
        return FindAction(m_pMain->GetDocumentMenu(), nID);
    }
    CFindTextDlg* Dialog() { return m_pMain->GetFindRouter()->Dialog(); }
    void Activate()
    {
        m_pMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pMain));
    }

    QTemporaryDir m_dir;
    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglish };
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    CVekViewTable::PageMaker m_previousMaker;
    std::unique_ptr<CVekApp> m_pApp;
    CMainFrame* m_pMain = nullptr;
};

} // namespace

TEST_F(VekFindTest, CommandsNeedASpecificationAndGoToAnElement)
{
    const UINT kCommands[] = { ID_EDIT_FIND_REPLACE, ID_EDIT_FIND_NEXT, ID_EDIT_REPLACE_AGAIN, ID_EDIT_GOTO };
    QAction* pFindButton = m_pMain->GetToolStrip()->actions()[9];
    m_pMain->OnIdleUpdateCmdUI();
    for (UINT nID : kCommands)
        EXPECT_FALSE(EditItem(nID)->isEnabled()) << nID;
    EXPECT_FALSE(pFindButton->isEnabled());
    // A request with no specification window open finds nothing to search and opens nothing.
    QCoreApplication::postEvent(m_pMain, new CWindowMessage(UM_FINDREPEAT));
    QCoreApplication::postEvent(m_pMain, new CWindowMessage(UM_GOTOBOX));
    QTest::qWait(50);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    CVekFrame* pFrame = NewSpec("states.VEK");
    ASSERT_NE(pFrame, nullptr);
    m_pMain->OnIdleUpdateCmdUI();
    EXPECT_TRUE(EditItem(ID_EDIT_FIND_REPLACE)->isEnabled());
    EXPECT_TRUE(EditItem(ID_EDIT_FIND_NEXT)->isEnabled());
    EXPECT_TRUE(EditItem(ID_EDIT_REPLACE_AGAIN)->isEnabled());
    EXPECT_TRUE(pFindButton->isEnabled());
    // Go To needs an element to go to.
    EXPECT_FALSE(EditItem(ID_EDIT_GOTO)->isEnabled());
    pFrame->OnCommand(ID_ELEMENT_FIRST + ITEM_INFO - 1);
    ASSERT_NE(InfoBox(pFrame), nullptr);
    InfoBox(pFrame)->setPlainText(QStringLiteral("Welcome."));
    pFrame->GetElementView()->OnOK();
    VEK_WAIT_TRUE(!pFrame->IsShowingElementView());
    ASSERT_EQ(pFrame->GetDocument()->GetElementCount(), 1u);
    m_pMain->OnIdleUpdateCmdUI();
    EXPECT_TRUE(EditItem(ID_EDIT_GOTO)->isEnabled());

    // The last window closing takes the commands with it.
    m_prompt.Answer(platform::Button::No);
    ASSERT_TRUE(pFrame->close());
    VEK_WAIT_TRUE(m_pMain->GetDocFrames().isEmpty());
    m_pMain->OnIdleUpdateCmdUI();
    for (UINT nID : kCommands)
        EXPECT_FALSE(EditItem(nID)->isEnabled()) << nID;
    EXPECT_FALSE(pFindButton->isEnabled());
}

TEST_F(VekFindTest, FindNextFromTheDialogShowsEachMatchSelectedInItsElement)
{
    CVekFrame* pFrame = SpecWith({ QStringLiteral("A dog."), QStringLiteral("A cat."),
        QStringLiteral("Concatenate."), QStringLiteral("Another (cat) sat.") });
    ASSERT_NE(pFrame, nullptr);
    ASSERT_EQ(pFrame->GetActiveViewType(), VIEW_TYPE_LIST);
    Activate();

    // Ctrl+F opens the modeless dialog, owned by the main window.
    m_pMain->OnIdleUpdateCmdUI();
    QTest::keyClick(m_pMain, Qt::Key_F, Qt::ControlModifier);
    VEK_WAIT_TRUE(Dialog() && Dialog()->isVisible());
    EXPECT_EQ(Dialog()->parentWidget(), m_pMain);
    EXPECT_FALSE(Dialog()->isModal());
    EXPECT_EQ(Dialog()->windowTitle(), QStringLiteral("Find and Replace"));
    // The Edit menu asks again: the same dialog comes to the front.
    CFindTextDlg* pDialog = Dialog();
    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    QTest::qWait(20);
    EXPECT_EQ(Dialog(), pDialog);

    QTest::keyClicks(pDialog->FindEdit(), QStringLiteral("cat"));
    pDialog->WholeWordBox()->setChecked(true);
    pDialog->FindNextButton()->click();
    // Element 2, its view in place of the list, the match selected and focused.
    EXPECT_EQ(pFrame->GetDocument()->GetActiveRowIndex(), 1u);
    ASSERT_EQ(pFrame->GetActiveViewType(), VIEW_TYPE_ELEMENT);
    ASSERT_NE(InfoBox(pFrame), nullptr);
    EXPECT_EQ(Selected(pFrame), QStringLiteral("cat"));
    EXPECT_EQ(InfoBox(pFrame)->textCursor().selectionStart(), 2);
    VEK_WAIT_TRUE(QApplication::focusWidget() == InfoBox(pFrame));
    // Where the match lies on the screen.
    const auto foundText = [pFrame] {
        QTextEdit* pBox = InfoBox(pFrame);
        QTextCursor start = pBox->textCursor();
        start.setPosition(pBox->textCursor().selectionStart());
        const QRect line = pBox->cursorRect(start);
        return QRect(pBox->viewport()->mapToGlobal(line.topLeft()), line.size());
    };
    EXPECT_FALSE(pDialog->frameGeometry().intersects(foundText()));
    // A dialog over the text of the next match steps aside from it.
    pDialog->move(foundText().topLeft() - QPoint(20, 20));
    ASSERT_TRUE(pDialog->frameGeometry().intersects(foundText()));

    // Whole words: "Concatenate." is passed over, "(cat)" is found.
    pDialog->FindNextButton()->click();
    EXPECT_EQ(pFrame->GetDocument()->GetActiveRowIndex(), 3u);
    EXPECT_EQ(Selected(pFrame), QStringLiteral("cat"));
    EXPECT_EQ(InfoBox(pFrame)->textCursor().selectionStart(), 9);
    EXPECT_FALSE(pDialog->frameGeometry().intersects(foundText()));
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();

    // F3 in the element view repeats the search: it wraps back to where it
    // began and says every instance was found.
    Activate();
    InfoBox(pFrame)->setFocus();
    QTest::keyClick(InfoBox(pFrame), Qt::Key_F3);
    VEK_WAIT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("All instances of \"cat\" have been found.") });
    EXPECT_EQ(pFrame->GetDocument()->GetActiveRowIndex(), 3u);

    // A new find string starts a new search; one that is nowhere says so.
    m_prompt.Reset();
    pDialog->FindEdit()->setText(QStringLiteral("cow"));
    pDialog->FindNextButton()->click();
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Cannot find \"cow\".") });

    // Closing the dialog forgets it; the next request makes a new one with the last strings.
    pDialog->close();
    VEK_WAIT_TRUE(Dialog() == nullptr);
    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    VEK_WAIT_TRUE(Dialog() != nullptr);
    EXPECT_EQ(Dialog()->GetFindString(), QStringLiteral("cow"));
    EXPECT_NE(Dialog()->GetFlags() & FIND_WHOLE_WORD, 0u);
}

TEST_F(VekFindTest, ReplaceAllChangesTheStoredTextsAndMarksTheSpecificationModified)
{
    CVekFrame* pFrame = SpecWith(
        { QStringLiteral("A cat."), QStringLiteral("No dog."), QStringLiteral("A cat and a cat.") });
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    ASSERT_TRUE(doc.DoSave(doc.GetPathName()));
    ASSERT_FALSE(doc.IsModified());
    // The first element's view is shown while the replacements go on under it.
    pFrame->OnCommand(ID_VIEW_DATA);
    ASSERT_NE(InfoBox(pFrame), nullptr);

    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    VEK_WAIT_TRUE(Dialog() && Dialog()->isVisible());
    Dialog()->FindEdit()->setText(QStringLiteral("cat"));
    Dialog()->ReplaceEdit()->setText(QStringLiteral("bird"));
    Dialog()->ReplaceAllButton()->click();
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Replaced 3 instances of \"cat\".") });
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(StoredText(pFrame, 0), QStringLiteral("A bird."));
    EXPECT_EQ(StoredText(pFrame, 1), QStringLiteral("No dog."));
    EXPECT_EQ(StoredText(pFrame, 2), QStringLiteral("A bird and a bird."));
    // The view shows the active element as it is stored now.
    EXPECT_EQ(doc.GetActiveRowIndex(), 0u);
    ASSERT_NE(InfoBox(pFrame), nullptr);
    EXPECT_EQ(InfoBox(pFrame)->toPlainText(), QStringLiteral("A bird."));
    EXPECT_FALSE(pFrame->GetElementView()->HasUncommittedChanges());

    // Without a replace string Replace All does nothing.
    m_prompt.Reset();
    const UINT nCounter = doc.GetRecordCounter();
    Dialog()->FindEdit()->setText(QStringLiteral("bird"));
    Dialog()->ReplaceEdit()->clear();
    Dialog()->ReplaceAllButton()->click();
    EXPECT_TRUE(m_prompt.Texts().isEmpty());
    EXPECT_EQ(doc.GetRecordCounter(), nCounter);
}

TEST_F(VekFindTest, ReplaceStoresTheEditedMatchAndFindsTheNext)
{
    CVekFrame* pFrame = SpecWith({ QStringLiteral("One cat."), QStringLiteral("Two cats.") });
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    Activate();
    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    VEK_WAIT_TRUE(Dialog() && Dialog()->isVisible());
    CFindTextDlg* pDialog = Dialog();
    pDialog->FindEdit()->setText(QStringLiteral("cat"));
    pDialog->ReplaceEdit()->setText(QStringLiteral("dog"));
    pDialog->FindNextButton()->click();
    ASSERT_EQ(doc.GetActiveRowIndex(), 0u);
    ASSERT_EQ(Selected(pFrame), QStringLiteral("cat"));

    // Replace: the selection takes the replace string, the view stores it
    // without asking, and the next match is selected.
    pDialog->ReplaceButton()->click();
    VEK_WAIT_EQ(doc.GetActiveRowIndex(), 1u);
    EXPECT_EQ(StoredText(pFrame, 0), QStringLiteral("One dog."));
    EXPECT_EQ(Selected(pFrame), QStringLiteral("cat"));
    EXPECT_EQ(InfoBox(pFrame)->textCursor().selectionStart(), 4);
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();

    // Replace && Find Again (Shift+F3) does the same from the menu, then finds no more.
    Activate();
    EditItem(ID_EDIT_REPLACE_AGAIN)->trigger();
    VEK_WAIT_EQ(StoredText(pFrame, 1), QStringLiteral("Two dogs."));
    VEK_WAIT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("All instances of \"cat\" have been found.") });
}

TEST_F(VekFindTest, FindNextClearsTheReplaceStringSoShiftF3AsksForIt)
{
    CVekFrame* pFrame = SpecWith({ QStringLiteral("A cat.") });
    ASSERT_NE(pFrame, nullptr);
    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    VEK_WAIT_TRUE(Dialog() != nullptr);
    Dialog()->FindEdit()->setText(QStringLiteral("cat"));
    Dialog()->ReplaceEdit()->setText(QStringLiteral("dog"));
    Dialog()->FindNextButton()->click();
    ASSERT_EQ(Selected(pFrame), QStringLiteral("cat"));
    EXPECT_TRUE(m_pMain->GetFindRouter()->ReplaceString().isEmpty());
    Dialog()->close();
    VEK_WAIT_TRUE(Dialog() == nullptr);
    EditItem(ID_EDIT_REPLACE_AGAIN)->trigger();
    VEK_WAIT_TRUE(Dialog() != nullptr && Dialog()->isVisible());
    EXPECT_EQ(StoredText(pFrame, 0), QStringLiteral("A cat."));
}

TEST_F(VekFindTest, GoToSelectsTheElementInTheListAndInTheElementView)
{
    CVekFrame* pFrame = SpecWith({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    // The Go To box answers with an element number.
    QString strAnswer;
    int nAsked = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* pDlg = qobject_cast<CDlgGoTo*>(QApplication::activeModalWidget())) {
            ++nAsked;
            pDlg->NumberEdit()->setText(strAnswer);
            pDlg->accept();
        }
    });
    poll.start();

    strAnswer = QStringLiteral("3");
    EditItem(ID_EDIT_GOTO)->trigger();
    VEK_WAIT_EQ(nAsked, 1);
    VEK_WAIT_EQ(doc.GetActiveRowIndex(), 2u);
    EXPECT_EQ(pFrame->GetActiveViewType(), VIEW_TYPE_LIST);

    // In an element view the element shown changes with it.
    pFrame->OnCommand(ID_VIEW_DATA);
    ASSERT_NE(InfoBox(pFrame), nullptr);
    strAnswer = QStringLiteral("1");
    EditItem(ID_EDIT_GOTO)->trigger();
    VEK_WAIT_EQ(doc.GetActiveRowIndex(), 0u);
    ASSERT_EQ(pFrame->GetActiveViewType(), VIEW_TYPE_ELEMENT);
    EXPECT_EQ(InfoBox(pFrame)->toPlainText(), QStringLiteral("one"));
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
}

TEST_F(VekFindTest, ACardMatchGoesToTheCardDialogHook)
{
    CVekFrame* pFrame = SpecWith({ QStringLiteral("nothing here") });
    ASSERT_NE(pFrame, nullptr);
    CCardItems card;
    card.Process(kEnglish);
    CCodeItem code;
    code.SetLanguageCount(1);
    code.m_arrLang[0].strDescription = QStringLiteral("Very much");
    card.m_arrCodes.push_back(code);
    ASSERT_TRUE(pFrame->GetDocument()->AddCard(QStringLiteral("AGREE"), QStringLiteral("Agreement"), &card));
    QStringList opened;
    const CVekFrame::CardDialogHooks previous = CVekFrame::SetCardDialogHooks({
        [&](CVekFrame* p, const QString& strCard, int iCtrl, int iFirst, int iLast, int iSub) {
            EXPECT_EQ(p, pFrame);
            opened
                << QStringLiteral("%1 %2 %3 %4 %5").arg(strCard).arg(iCtrl).arg(iFirst).arg(iLast).arg(iSub);
        },
        {},
    });
    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    VEK_WAIT_TRUE(Dialog() != nullptr);
    Dialog()->FindEdit()->setText(QStringLiteral("much"));
    Dialog()->FindNextButton()->click();
    EXPECT_EQ(opened, QStringList { QStringLiteral("AGREE %1 5 9 0").arg(TFC_RESP_TEXT) });
    // The list stays as it was: the match is not in an element.
    EXPECT_EQ(pFrame->GetActiveViewType(), VIEW_TYPE_LIST);
    CVekFrame::SetCardDialogHooks(previous);
}

TEST_F(VekFindTest, AnOpenCardDialogTakesFindNextAndReplace)
{
    CVekFrame* pFrame = SpecWith({ QStringLiteral("A cat.") });
    ASSERT_NE(pFrame, nullptr);
    QList<bool> taken;
    const CVekFrame::CardDialogHooks previous = CVekFrame::SetCardDialogHooks({
        {},
        [&](CVekFrame* p, bool bReplace) {
            EXPECT_EQ(p, pFrame);
            taken << bReplace;
            return true;
        },
    });
    m_pMain->GetFindRouter()->SetStrings(QStringLiteral("cat"), QStringLiteral("dog"), 0);
    EditItem(ID_EDIT_FIND_NEXT)->trigger();
    VEK_WAIT_EQ(taken.size(), 1);
    EditItem(ID_EDIT_REPLACE_AGAIN)->trigger();
    VEK_WAIT_EQ(taken.size(), 2);
    EXPECT_EQ(taken, (QList<bool> { false, true }));
    // The specification window searched and changed nothing.
    EXPECT_EQ(pFrame->GetActiveViewType(), VIEW_TYPE_LIST);
    EXPECT_EQ(StoredText(pFrame, 0), QStringLiteral("A cat."));
    EXPECT_TRUE(m_prompt.Texts().isEmpty());
    CVekFrame::SetCardDialogHooks(previous);
}

TEST_F(VekFindTest, TheDialogsBoxesTakeTheFontOfTheWindowsLanguage)
{
    constexpr DWORD kFrench = 0x040C;
    CVekFrame* pFrame = SpecWith({ QStringLiteral("Un chat.") });
    ASSERT_NE(pFrame, nullptr);
    CRichFontInfo font;
    font.SetName(QStringLiteral("DejaVu Serif"));
    font.m_lSize = 34; // half points
    pFrame->GetDocument()->AddLanguage(kFrench, font);
    pFrame->SetLCID(kFrench);
    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    VEK_WAIT_TRUE(Dialog() != nullptr);
    for (QLineEdit* pEdit : { Dialog()->FindEdit(), Dialog()->ReplaceEdit() }) {
        EXPECT_EQ(pEdit->font().family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(pEdit->font().pointSize(), 17);
        EXPECT_EQ(pEdit->maxLength(), 127);
    }
}

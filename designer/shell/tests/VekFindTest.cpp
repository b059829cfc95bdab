// Find, replace and Go To through the real main window offscreen: the Edit menu and its keys, the modeless
// find dialog, the matches shown and replaced in the real element, response and card pages of the active
// specification window (also with its validation messages in front), Replace All, and the command states
// with and without a specification.
#include "common/TextPrep.h"
#include "designer/build/ErrorList.h"
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/pages/CardDialogs.h"
#include "designer/pages/PageInstall.h"
#include "designer/shell/ErrorView.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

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

// ---- matches shown and replaced in the real pages ----

namespace {

// The selected text of a text control; empty for any other widget.
QString SelectedIn(const QWidget* pControl)
{
    if (auto* pEdit = qobject_cast<const QLineEdit*>(pControl))
        return pEdit->selectedText();
    if (auto* pText = qobject_cast<const QTextEdit*>(pControl))
        return pText->textCursor().selectedText();
    if (auto* pPlain = qobject_cast<const QPlainTextEdit*>(pControl))
        return pPlain->textCursor().selectedText();
    return QString();
}

// An element of that kind at the end of the list, made by the document's builder and filled.
template <class Items> void AddElement(CVekDoc& doc, UINT nKind, const std::function<void(Items&)>& fill)
{
    const UINT nRow = doc.GetRowCount() - 1;
    ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
    ASSERT_TRUE(doc.InsertAtActive(nKind));
    std::unique_ptr<CElementItems> pItems = doc.NewElementItems(nKind, false);
    pItems->Process(kEnglish);
    auto* pTyped = dynamic_cast<Items*>(pItems.get());
    ASSERT_NE(pTyped, nullptr);
    fill(*pTyped);
    doc.SetActiveRow(nRow);
    ASSERT_TRUE(doc.WriteElement(pItems.get()));
}

template <class Items> std::unique_ptr<Items> ReadAs(CVekDoc& doc, UINT nRow)
{
    std::unique_ptr<CElementItems> pItems = doc.ReadElement(nRow);
    if (!dynamic_cast<Items*>(pItems.get()))
        return nullptr;
    return std::unique_ptr<Items>(static_cast<Items*>(pItems.release()));
}

void AddQuestion(CVekDoc& doc, const QString& strText, const QString& strVar,
    const std::function<void(CDataItems&)>& more = {})
{
    AddElement<CDataItems>(doc, ITEM_DATA, [&](CDataItems& data) {
        data.m_arrTexts[0] = strText;
        data.m_strVarName = strVar;
        if (more)
            more(data);
    });
}

// One text field an element page shows: the element holding it, the words found and put in their place, the
// page that comes to the front with the match selected, and the field as stored after Replace.
struct FieldCase
{
    const char* pszField;
    std::function<void(CVekDoc&)> make;
    const char* pszFind;
    const char* pszReplace;
    const char* pszPage;
    std::function<QString(CVekDoc&)> stored; // the field after the replacement, as it reads
    const char* pszStored;
};

std::ostream& operator<<(std::ostream& os, const FieldCase& c)
{
    return os << c.pszField;
}

QString Plain(const QString& strRich)
{
    return PlainText(strRich, 0);
}

const FieldCase kFieldCases[] = {
    { "question text",
        [](CVekDoc& doc) {
            AddQuestion(doc, QStringLiteral("Do you smoke cigarettes?"), QStringLiteral("SMOKE"));
        },
        "cigarettes", "cigars", "CPageData",
        [](CVekDoc& doc) { return Plain(ReadAs<CDataItems>(doc, 0)->m_arrTexts.at(0)); },
        "Do you smoke cigars?" },
    // The second paragraph's words: the page shows the break the plain text leaves out.
    { "question text after a paragraph break",
        [](CVekDoc& doc) {
            AddQuestion(
                doc, QStringLiteral("First line.\\par Do you smoke cigarettes?"), QStringLiteral("SMOKE"));
        },
        "cigarettes", "cigars", "CPageData",
        [](CVekDoc& doc) { return Plain(ReadAs<CDataItems>(doc, 0)->m_arrTexts.at(0)); },
        "First line.Do you smoke cigars?" },
    { "probe text",
        [](CVekDoc& doc) {
            AddQuestion(doc, QStringLiteral("How many?"), QStringLiteral("HOWMANY"),
                [](CDataItems& d) { d.m_arrProbes.at(0) = QStringLiteral("Count the cigarettes."); });
        },
        "cigarettes", "cigars", "CPageProbe",
        [](CVekDoc& doc) { return Plain(ReadAs<CDataItems>(doc, 0)->m_arrProbes.at(0)); },
        "Count the cigars." },
    { "variable name",
        [](CVekDoc& doc) { AddQuestion(doc, QStringLiteral("How many?"), QStringLiteral("CIGS1")); }, "CIGS",
        "PIPE", "CPageData", [](CVekDoc& doc) { return ReadAs<CDataItems>(doc, 0)->m_strVarName; }, "PIPE1" },
    { "variable label",
        [](CVekDoc& doc) {
            AddQuestion(doc, QStringLiteral("How many?"), QStringLiteral("SMOKE"),
                [](CDataItems& d) { d.m_strLabel = QStringLiteral("Cigarettes a day"); });
        },
        "a day", "per day", "CPageData", [](CVekDoc& doc) { return ReadAs<CDataItems>(doc, 0)->m_strLabel; },
        "Cigarettes per day" },
    { "information text",
        [](CVekDoc& doc) {
            AddElement<CInfoItems>(
                doc, ITEM_INFO, [](CInfoItems& i) { i.m_arrTexts[0] = QStringLiteral("Smoking harms."); });
        },
        "harms", "hurts", "CPageInfo",
        [](CVekDoc& doc) { return Plain(ReadAs<CInfoItems>(doc, 0)->m_arrTexts.at(0)); }, "Smoking hurts." },
    { "audio file name",
        [](CVekDoc& doc) {
            AddElement<CInfoItems>(doc, ITEM_INFO, [](CInfoItems& i) {
                i.m_arrTexts[0] = QStringLiteral("Welcome.");
                i.m_strAudio = QStringLiteral("habit.wav");
            });
        },
        "habit", "custom", "CPageInfo", [](CVekDoc& doc) { return ReadAs<CInfoItems>(doc, 0)->m_strAudio; },
        "custom.wav" },
    { "item ID",
        [](CVekDoc& doc) {
            AddElement<CInfoItems>(doc, ITEM_INFO, [](CInfoItems& i) {
                i.m_arrTexts[0] = QStringLiteral("Welcome.");
                i.m_strItemID = QStringLiteral("SMOKEINFO");
            });
        },
        "SMOKE", "HABIT", "CPageInfo", [](CVekDoc& doc) { return ReadAs<CInfoItems>(doc, 0)->m_strItemID; },
        "HABITINFO" },
    { "notes",
        [](CVekDoc& doc) {
            AddElement<CInfoItems>(doc, ITEM_INFO, [](CInfoItems& i) {
                i.m_arrTexts[0] = QStringLiteral("Welcome.");
                i.m_memo.m_strNotes = QStringLiteral("Ask first.\nThen ask about cigarettes.");
            });
        },
        "cigarettes", "cigars", "CPageMemo",
        [](CVekDoc& doc) { return ReadAs<CInfoItems>(doc, 0)->m_memo.m_strNotes; },
        "Ask first.\nThen ask about cigars." },
    { "edit-check message",
        [](CVekDoc& doc) {
            AddQuestion(doc, QStringLiteral("How old are you?"), QStringLiteral("AGE"));
            AddElement<CEditItems>(doc, ITEM_EDIT, [](CEditItems& e) {
                e.m_exprCondition.m_strText = QStringLiteral("AGE > 100");
                e.m_arrMessages.at(0) = QStringLiteral("Too many cigarettes?");
            });
        },
        "cigarettes", "cigars", "CPageEdit",
        [](CVekDoc& doc) { return Plain(ReadAs<CEditItems>(doc, 1)->m_arrMessages.at(0)); },
        "Too many cigars?" },
    { "section heading",
        [](CVekDoc& doc) {
            AddElement<CSectItems>(doc, ITEM_SECTION,
                [](CSectItems& s) { s.m_arrHeadings.at(0) = QStringLiteral("Smoking habits"); });
        },
        "habits", "history", "CPageSect",
        [](CVekDoc& doc) { return Plain(ReadAs<CSectItems>(doc, 0)->m_arrHeadings.at(0)); },
        "Smoking history" },
    { "yes/no button text",
        [](CVekDoc& doc) {
            AddQuestion(doc, QStringLiteral("Do you smoke?"), QStringLiteral("SMOKE"), [](CDataItems& d) {
                d.m_iRespType = RT_YESNO;
                auto* pResp = static_cast<CRespYesNoItems*>(d.GetResponseItems());
                pResp->Process(kEnglish);
                pResp->m_arrTexts.at(0) = { QStringLiteral("Yup"), QStringLiteral("Nope") };
            });
        },
        "yup", "Yes", "CPageRespYesNo",
        [](CVekDoc& doc) {
            auto pData = ReadAs<CDataItems>(doc, 0);
            return static_cast<CRespYesNoItems*>(pData->GetResponseItems())->m_arrTexts.at(0)[0];
        },
        "Yes" },
    { "number's units tag",
        [](CVekDoc& doc) {
            AddQuestion(doc, QStringLiteral("How many?"), QStringLiteral("COUNT"), [](CDataItems& d) {
                d.m_iRespType = RT_NUMBER;
                auto* pResp = static_cast<CRespNumberItems*>(d.GetResponseItems());
                pResp->Process(kEnglish);
                pResp->m_arrTags.at(0) = QStringLiteral("cigarettes");
            });
        },
        "cigarettes", "cigars", "CPageRespNumber",
        [](CVekDoc& doc) {
            auto pData = ReadAs<CDataItems>(doc, 0);
            return static_cast<CRespNumberItems*>(pData->GetResponseItems())->m_arrTags.at(0);
        },
        "cigars" },
};

class VekFindFieldTest : public VekFindTest, public ::testing::WithParamInterface<FieldCase>
{
};

} // namespace

// Find Next brings the field's page to the front with the match selected in the field's own control, which
// keeps the focus of its window; Replace puts the replace string there and the element stores it.
TEST_P(VekFindFieldTest, FindSelectsTheMatchInItsControlAndReplaceStoresTheReplacement)
{
    const FieldCase& c = GetParam();
    CVekFrame* pFrame = NewSpec("fields.VEK");
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    c.make(doc);
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    pFrame->RefreshRows();

    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    VEK_WAIT_TRUE(Dialog() && Dialog()->isVisible());
    Dialog()->FindEdit()->setText(QString::fromUtf8(c.pszFind));
    Dialog()->ReplaceEdit()->setText(QString::fromUtf8(c.pszReplace));
    Dialog()->FindNextButton()->click();
    ASSERT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    ASSERT_TRUE(pFrame->IsShowingElementView());
    CBlockSheetView* pView = pFrame->GetElementView();
    QWidget* pFront = pView->GetPage(pView->GetActivePage());
    EXPECT_EQ(pFront->objectName(), QString::fromUtf8(c.pszPage));
    QWidget* pControl = m_pMain->focusWidget();
    ASSERT_NE(pControl, nullptr);
    EXPECT_TRUE(pFront->isAncestorOf(pControl)) << pControl->objectName().toStdString();
    EXPECT_EQ(SelectedIn(pControl).compare(QString::fromUtf8(c.pszFind), Qt::CaseInsensitive), 0)
        << SelectedIn(pControl).toStdString();

    Dialog()->ReplaceButton()->click();
    VEK_WAIT_EQ(c.stored(doc), QString::fromUtf8(c.pszStored));
    VEK_WAIT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("All instances of \"%1\" have been found.").arg(c.pszFind) });
    EXPECT_FALSE(pFrame->GetElementView()->HasUncommittedChanges());
}

INSTANTIATE_TEST_SUITE_P(Pages, VekFindFieldTest, ::testing::ValuesIn(kFieldCases));

// The walk: Find Next, Replace and Replace && Find Again (Shift+F3) in question and information
// texts, the specification's validation messages in front of its window, each replacement stored and dated
// with the validation count as an edit on the page is.
TEST_F(VekFindTest, ReplaceAndShiftF3ReplaceTheSelectedMatchWithTheMessagesInFront)
{
    CVekFrame* pFrame = NewSpec("smoke.VEK");
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    for (int i = 0; i < 3; ++i)
        doc.SetValidated(true, 0);
    const UINT nNow = doc.GetValidationCount();
    ASSERT_GT(nNow, 0u);
    AddElement<CInfoItems>(
        doc, ITEM_INFO, [](CInfoItems& i) { i.m_arrTexts[0] = QStringLiteral("Welcome."); });
    AddQuestion(doc, QStringLiteral("How many cigarettes a day?"), QStringLiteral("CIGS"));
    AddElement<CInfoItems>(
        doc, ITEM_INFO, [](CInfoItems& i) { i.m_arrTexts[0] = QStringLiteral("Cigarettes and pipes."); });
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    pFrame->RefreshRows();
    CErrorList errors;
    errors.AddError(0, 0, 242);
    CErrorFrame* pErrors = pFrame->ShowErrors(errors);
    ASSERT_NE(pErrors, nullptr);
    m_pMain->findChild<QMdiArea*>()->setActiveSubWindow(pErrors);
    Activate();

    // Ctrl+F with the messages in front opens the dialog for their specification.
    m_pMain->OnIdleUpdateCmdUI();
    QTest::keyClick(m_pMain, Qt::Key_F, Qt::ControlModifier);
    VEK_WAIT_TRUE(Dialog() && Dialog()->isVisible());
    Dialog()->FindEdit()->setText(QStringLiteral("cigarettes"));
    Dialog()->RestrictBox(FIND_QUESTION_TEXT)->setChecked(true);
    Dialog()->FindNextButton()->click();
    ASSERT_TRUE(pFrame->IsShowingElementView());
    ASSERT_EQ(doc.GetActiveRowIndex(), 1u);
    auto* pQuestion = pFrame->GetElementView()->findChild<QTextEdit*>(QStringLiteral("Text of Question:"));
    ASSERT_NE(pQuestion, nullptr);
    EXPECT_EQ(pQuestion->textCursor().selectedText(), QStringLiteral("cigarettes"));
    EXPECT_EQ(pQuestion->textCursor().selectionStart(), 9);

    // Replace: stored, dated, and the next match is selected.
    Dialog()->ReplaceEdit()->setText(QStringLiteral("cigars"));
    Dialog()->ReplaceButton()->click();
    VEK_WAIT_EQ(doc.GetActiveRowIndex(), 2u);
    auto pData = ReadAs<CDataItems>(doc, 1);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(PlainText(pData->m_arrTexts.at(0), 0), QStringLiteral("How many cigars a day?"));
    EXPECT_EQ(pData->m_arrTextVersions.at(0), nNow);
    ASSERT_NE(InfoBox(pFrame), nullptr);
    VEK_WAIT_EQ(Selected(pFrame), QStringLiteral("Cigarettes"));
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();

    // The messages come to the front again; Shift+F3 replaces in the element window all the same.
    m_pMain->findChild<QMdiArea*>()->setActiveSubWindow(pErrors);
    pErrors->GetView()->setFocus();
    EditItem(ID_EDIT_REPLACE_AGAIN)->trigger();
    VEK_WAIT_EQ(StoredText(pFrame, 2), QStringLiteral("cigars and pipes."));
    EXPECT_EQ(ReadAs<CInfoItems>(doc, 2)->m_arrTextVersions.at(0), nNow);
    VEK_WAIT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("All instances of \"cigarettes\" have been found.") });
    // The welcome text was neither searched into nor dated.
    EXPECT_EQ(ReadAs<CInfoItems>(doc, 0)->m_arrTextVersions.at(0), 0u);
}

// Replace with nothing selected where the last match was changes nothing: no text is put at the caret.
TEST_F(VekFindTest, ReplaceWithoutASelectionBeepsAndChangesNothing)
{
    CVekFrame* pFrame = SpecWith({ QStringLiteral("A cat."), QStringLiteral("Another cat.") });
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    VEK_WAIT_TRUE(Dialog() != nullptr);
    Dialog()->FindEdit()->setText(QStringLiteral("cat"));
    Dialog()->FindNextButton()->click();
    ASSERT_EQ(Selected(pFrame), QStringLiteral("cat"));
    QTextCursor cursor = InfoBox(pFrame)->textCursor();
    cursor.clearSelection();
    InfoBox(pFrame)->setTextCursor(cursor);
    const UINT nCounter = doc.GetRecordCounter();
    Dialog()->ReplaceEdit()->setText(QStringLiteral("dog"));
    Dialog()->ReplaceButton()->click();
    QTest::qWait(50);
    EXPECT_EQ(InfoBox(pFrame)->toPlainText(), QStringLiteral("A cat."));
    EXPECT_EQ(StoredText(pFrame, 0), QStringLiteral("A cat."));
    EXPECT_EQ(doc.GetRecordCounter(), nCounter);
    EXPECT_EQ(doc.GetActiveRowIndex(), 0u);
}

namespace {

// Runs act on the first modal dialog of type T that shows a selection in its focused field.
template <class T> class WhenSelected
{
public:
    explicit WhenSelected(std::function<void(T*)> act)
        : m_act(std::move(act))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* pDialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!pDialog || m_done.contains(pDialog) || SelectedIn(pDialog->focusWidget()).isEmpty())
                return;
            m_done.append(pDialog);
            m_selected.append(SelectedIn(pDialog->focusWidget()));
            m_act(pDialog);
        });
        m_poll.start();
    }
    const QStringList& Selected() const { return m_selected; }

private:
    std::function<void(T*)> m_act;
    QTimer m_poll;
    QList<QObject*> m_done;
    QStringList m_selected;
};

} // namespace

// A match in an entry of a response list opens the entry's dialog with the match selected; Shift+F3 there
// replaces it, closes the dialog with OK, stores the element with the entry dated, and the search goes on.
TEST_F(VekFindTest, ShiftF3InAListEntrysDialogReplacesTheMatchAndStoresTheEntry)
{
    CVekFrame* pFrame = NewSpec("list.VEK");
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    for (int i = 0; i < 2; ++i)
        doc.SetValidated(true, 0);
    const UINT nNow = doc.GetValidationCount();
    AddQuestion(doc, QStringLiteral("What do you smoke?"), QStringLiteral("SMOKE"), [](CDataItems& d) {
        d.m_iRespType = RT_PICKONE;
        auto* pResp = static_cast<CRespPickOneItems*>(d.GetResponseItems());
        pResp->Process(kEnglish);
        pResp->m_arrCodes.resize(3);
        // The entry's second paragraph holds the match: the dialog shows the break the plain text leaves out.
        const QString texts[3]
            = { QStringLiteral("Pipes"), QStringLiteral("Rolled\\par Cigarettes"), QStringLiteral("Cigars") };
        for (int i = 0; i < 3; ++i) {
            CCodeItem& code = pResp->m_arrCodes[static_cast<size_t>(i)];
            code.m_iCode = i + 1;
            code.SetLanguageCount(pResp->m_arrLCIDs.GetSize());
            code.m_arrLang[0].strDescription = texts[i];
        }
    });
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    pFrame->RefreshRows();

    WhenSelected<QDialog> replace(
        [](QDialog* pDialog) { QTest::keyClick(pDialog, Qt::Key_F3, Qt::ShiftModifier); });
    m_pMain->GetFindRouter()->SetStrings(QStringLiteral("cigarettes"), QStringLiteral("Cigarillos"), 0);
    EditItem(ID_EDIT_FIND_NEXT)->trigger();
    VEK_WAIT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("All instances of \"cigarettes\" have been found.") });
    EXPECT_EQ(replace.Selected(), QStringList { QStringLiteral("Cigarettes") });
    auto pData = ReadAs<CDataItems>(doc, 0);
    ASSERT_NE(pData, nullptr);
    const auto& codes = static_cast<CRespPickOneItems*>(pData->GetResponseItems())->m_arrCodes;
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(PlainText(codes[1].m_arrLang.at(0).strDescription, 0), QStringLiteral("RolledCigarillos"));
    EXPECT_EQ(codes[1].m_arrLang.at(0).nTextVersion, nNow);
    EXPECT_EQ(codes[2].m_arrLang.at(0).nTextVersion, 0u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(pFrame->GetElementView()->HasUncommittedChanges());
}

// A match in a response card opens the card's dialog with it selected: Replace there stores the card, and a
// match in one of its items is replaced in the item's dialog and stored with the card.
TEST_F(VekFindTest, ReplaceInAResponseCardsDialogStoresTheCard)
{
    CVekFrame* pFrame = SpecWith({ QStringLiteral("nothing here") });
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    InstallCardDialogs();
    CCardItems card;
    card.m_strName = QStringLiteral("SMOKE");
    card.m_strDescription = QStringLiteral("Cigarettes and more");
    CCodeItem code;
    code.m_iCode = 1;
    code.SetLanguageCount(1);
    code.m_arrLang[0].strDescription = QStringLiteral("Cigarettes daily");
    card.m_arrCodes.push_back(code);
    card.Process(kEnglish);
    ASSERT_TRUE(doc.PutCard(&card, false));

    WhenSelected<QDialog> replaceItem(
        [](QDialog* pDialog) { QTest::keyClick(pDialog, Qt::Key_F3, Qt::ShiftModifier); });
    EditItem(ID_EDIT_FIND_REPLACE)->trigger();
    VEK_WAIT_TRUE(Dialog() != nullptr);
    Dialog()->FindEdit()->setText(QStringLiteral("cigarettes"));
    Dialog()->ReplaceEdit()->setText(QStringLiteral("Pipes"));
    Dialog()->FindNextButton()->click();
    QLineEdit* pDescription = nullptr;
    VEK_WAIT_TRUE((pDescription = pFrame->findChild<QLineEdit*>(QStringLiteral("Description:"))) != nullptr
        && pDescription->isVisible());
    EXPECT_EQ(pDescription->selectedText(), QStringLiteral("Cigarettes"));

    Dialog()->ReplaceButton()->click();
    VEK_WAIT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("All instances of \"cigarettes\" have been found.") });
    EXPECT_EQ(replaceItem.Selected(), QStringList { QStringLiteral("Cigarettes") });
    std::unique_ptr<CCardItems> pCard = doc.GetCard(QStringLiteral("SMOKE"));
    ASSERT_NE(pCard, nullptr);
    EXPECT_EQ(pCard->m_strDescription, QStringLiteral("Pipes and more"));
    ASSERT_EQ(pCard->m_arrCodes.size(), 1u);
    EXPECT_EQ(
        PlainText(pCard->m_arrCodes[0].m_arrLang.at(0).strDescription, 0), QStringLiteral("Pipes daily"));
    VEK_WAIT_TRUE(pFrame->findChild<QDialog*>() == nullptr);
    CVekFrame::SetCardDialogHooks({});
    CVekFrame::SetCommandHook({});
    SetCardChooser(nullptr);
}

// A match in a table's category opens the category's dialog with the match in the field that holds it;
// Shift+F3 there replaces it and the table stores the category.
TEST_F(VekFindTest, ShiftF3InATableCategorysDialogReplacesTheMatch)
{
    CVekFrame* pFrame = NewSpec("table.VEK");
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    AddElement<CTableItems>(doc, ITEM_TABLE, [](CTableItems& t) {
        for (const char* pszSuffix : { "A", "B" }) {
            CTableItem item;
            item.Init(t.m_arrLCIDs.GetSize());
            item.m_chSuffix = QLatin1Char(pszSuffix[0]);
            t.m_arrItems.push_back(item);
        }
        t.m_arrItems[0].m_arrLang.at(0).strText = QStringLiteral("Mother");
        t.m_arrItems[1].m_arrLang.at(0).strLabel = QStringLiteral("Father");
        t.m_arrItems[1].m_arrLang.at(0).strAlt = QStringLiteral("his");
    });
    AddQuestion(doc, QStringLiteral("Age of &TXT?"), QStringLiteral("AGE&C"));
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    pFrame->RefreshRows();

    WhenSelected<QDialog> replace(
        [](QDialog* pDialog) { QTest::keyClick(pDialog, Qt::Key_F3, Qt::ShiftModifier); });
    m_pMain->GetFindRouter()->SetStrings(QStringLiteral("father"), QStringLiteral("Parent"), 0);
    EditItem(ID_EDIT_FIND_NEXT)->trigger();
    VEK_WAIT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("All instances of \"father\" have been found.") });
    EXPECT_EQ(replace.Selected(), QStringList { QStringLiteral("Father") });
    auto pTable = ReadAs<CTableItems>(doc, 0);
    ASSERT_NE(pTable, nullptr);
    ASSERT_EQ(pTable->m_arrItems.size(), 2u);
    EXPECT_EQ(pTable->m_arrItems[1].m_arrLang.at(0).strLabel, QStringLiteral("Parent"));
    EXPECT_EQ(pTable->m_arrItems[1].m_arrLang.at(0).strAlt, QStringLiteral("his"));
    EXPECT_EQ(pTable->m_arrItems[0].m_arrLang.at(0).strText, QStringLiteral("Mother"));
}

// Every text field find reaches in an element has its control in the element's view: the text box of that
// name (one only), or, for a list's entries and a response page's texts, a page that selects the match
// itself.
TEST_F(VekFindTest, EveryFieldFindSearchesHasItsControlInTheElementsView)
{
    CVekFrame* pFrame = NewSpec("every.VEK");
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    const UINT kinds[] = { ITEM_DATA, ITEM_INFO, ITEM_SKIP, ITEM_EDIT, ITEM_MARKER, ITEM_SECTION, ITEM_FORMAT,
        ITEM_TABLE, ITEM_AUTO, ITEM_COMMENT, ITEM_REPORT };
    for (UINT nKind : kinds)
        AddElement<CElementItems>(doc, nKind, [](CElementItems&) {});
    for (UINT nRow = 0; nRow < std::size(kinds); ++nRow) {
        ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
        pFrame->OnCommand(ID_VIEW_DATA);
        ASSERT_TRUE(pFrame->IsShowingElementView()) << kinds[nRow];
        std::unique_ptr<CElementItems> pItems = doc.ReadElement(nRow);
        ASSERT_NE(pItems, nullptr);
        std::vector<CTextField> fields;
        pItems->TextFields(kEnglish, fields);
        for (const CTextField& field : fields) {
            // The third control file an edit element keeps has no field on the pages.
            if (field.iCtrl == TFC_LAUNCH && field.iSub == 2)
                continue;
            const QString strName = FieldControlName(field.iCtrl, field.iSub);
            if (strName.isEmpty()) {
                const bool bList = field.iCtrl == TFC_RESP_BUTTON || field.iCtrl == TFC_RESP_TEXT
                    || field.iCtrl == TFC_RESP_TAG || field.iCtrl == TFC_TABLE_TEXT
                    || field.iCtrl == TFC_TABLE_ALT || field.iCtrl == TFC_TABLE_LABEL;
                EXPECT_TRUE(bList) << "kind " << kinds[nRow] << " field " << field.iCtrl;
                continue;
            }
            int nControls = 0;
            for (QWidget* p : pFrame->GetElementView()->findChildren<QWidget*>(strName)) {
                if (qobject_cast<QLineEdit*>(p) || qobject_cast<QTextEdit*>(p)
                    || qobject_cast<QPlainTextEdit*>(p))
                    ++nControls;
            }
            EXPECT_EQ(nControls, 1) << "kind " << kinds[nRow] << ": " << strName.toStdString();
        }
        ASSERT_TRUE(pFrame->OnViewList());
    }
}

// vek's commands through its windows: Validate with its message window, Table Categories, the edit
// commands in multi-line fields, Print and Print Preview read back from PDF, New Window, the two tilings,
// the lock panes and the texture chooser of the build options.
#include "tests/vekmenu/VekMenuFixture.h"

#include "designer/settings/BuildPage.h"
#include "designer/settings/OptionCommands.h"
#include "designer/settings/SettingsCommands.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/BuildCommands.h"
#include "designer/shell/ErrorView.h"
#include "designer/shell/VekDialogs.h"
#include "designer/shell/VekSeams.h"
#include "designer/shell/VekViews.h"
#include "testsupport/FileDialog.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

using namespace vekmenu;

// Runs `act` on the next modal window of type T once it shows.
template <class T> void WhenModal(QObject* pOwner, std::function<void(T*)> act)
{
    // The timer is parented to pOwner, so it is destroyed with the owner even if no window of type
    // T ever shows. Polling every 20 ms lets the check run inside a modal window's own event loop,
    // which holds the caller until the window closes.
    auto* pTimer = new QTimer(pOwner);
    pTimer->setInterval(20);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, act] {
        // qobject_cast gives null both when no modal window is up and when the one in front is of
        // another type, so the timer keeps polling in either case.
        auto* p = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!p)
            return;
        // The timer is stopped and its deletion scheduled before act runs, so act is entered only
        // once, even if act itself turns the event loop or opens another modal window.
        pTimer->stop();
        pTimer->deleteLater();
        act(p);
    });
    pTimer->start();
}

// Extracts the text of a PDF with the pdftotext tool. With -layout the text keeps its place on the
// page, and the trailing "-" asks pdftotext to write to standard output instead of a file. The
// bytes that come back are decoded as UTF-8.
QString PdfText(const QString& strPdf)
{
    return QString::fromUtf8(vektest::RunTool(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), strPdf, QStringLiteral("-") }));
}

// Adds three helpers to the vek menu fixture: showing one element's page, finding the
// table-categories window, and printing through the print dialog into a PDF whose text is
// returned.
class VekCommands : public VekMenuTest
{
protected:
    // The element view of nRow with the page of class pszPage in front.
    CBlockPage* ShowPage(CVekFrame* pFrame, UINT nRow, const char* pszPage)
    {
        // EXPECT rather than ASSERT: gtest's ASSERT macros only compile in functions returning
        // void, and this helper returns a pointer. A failed selection is still reported.
        EXPECT_TRUE(pFrame->GetDocument()->ChangeSelectionToRow(nRow, false, true));
        pFrame->OnViewData();
        CBlockSheetView* pView = pFrame->GetElementView();
        // Null when the element view did not come up, so the caller's ASSERT_NE on the result
        // stops the test.
        if (!pView || !pFrame->IsShowingElementView())
            return nullptr;
        for (int i = 0; i < pView->GetPageCount(); ++i) {
            // Pages are matched by the class name in their meta-object. A page class without its
            // own Q_OBJECT would report its base class's name and never match, which leaves the
            // result null.
            if (QLatin1String(pView->GetPage(i)->metaObject()->className()) == QLatin1String(pszPage)) {
                pView->SetActivePage(i);
                // Lets the events of the page switch run before the caller looks at the page's
                // children or at which commands are enabled.
                QCoreApplication::processEvents();
                return pView->GetPage(i);
            }
        }
        return nullptr;
    }
    // The visible table-categories window, if one is open.
    QWidget* TableWindow()
    {
        // Only a visible window counts, so a table window the user has closed but Qt still keeps
        // reads as absent.
        for (QWidget* p : QApplication::topLevelWidgets())
            if (p->objectName() == QLatin1String("CTableHelper") && p->isVisible())
                return p;
        return nullptr;
    }
    // Prints nID (Print) through its dialog, answered with a PDF file as the printer.
    QString PrintToPdf(const QString& strName)
    {
        // The PDF goes into the fixture's directory m_dir under the given name.
        const QString strPdf = m_dir.filePath(strName);
        bool bAsked = false;
        // The answer is armed before the command runs, because the print dialog is answered from
        // inside Trigger while its modal loop runs. The printer set to PDF format with this file
        // name sends the print there, and done(Accepted) stands for the Print button.
        WhenModal<QPrintDialog>(m_pMain, [&](QPrintDialog* pDlg) {
            bAsked = true;
            pDlg->printer()->setOutputFormat(QPrinter::PdfFormat);
            pDlg->printer()->setOutputFileName(strPdf);
            pDlg->done(QDialog::Accepted);
        });
        Trigger(ID_FILE_PRINT);
        // If no dialog was asked, bAsked stays false and this fails. When no PDF was written the
        // result is an empty string, and every contains check in the caller then fails with the
        // text shown.
        EXPECT_TRUE(bAsked);
        return QFile::exists(strPdf) ? PdfText(strPdf) : QString();
    }
};

// ---- Tools > Validate ----

TEST_F(VekCommands, ValidateListsTheMessagesAndADoubleClickOpensTheElement)
{
    CVekFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    // The validation messages come up in a separate error frame that belongs to the
    // specification's frame.
    Trigger(ID_TOOLS_VALIDATE);
    CErrorFrame* pErrors = pFrame->GetErrorFrame();
    ASSERT_NE(pErrors, nullptr) << m_prompt.Texts().join(u'|').toStdString();
    CErrorView* pView = pErrors->GetView();
    ASSERT_GT(pView->GetRowCount(), 0u);
    // The element in the table lacks its category token: its message names element 2.
    int nRow = -1;
    for (UINT n = 0; n < pView->GetRowCount(); ++n)
        if (pView->GetErrors()[n].HasElement() && pView->GetErrors()[n].GetRow() == 1)
            nRow = static_cast<int>(n);
    ASSERT_GE(nRow, 0);
    EXPECT_TRUE(pView->GetRowText(static_cast<UINT>(nRow)).contains(QStringLiteral("Element 2")))
        << pView->GetRowText(static_cast<UINT>(nRow)).toStdString();
    // The click lands in the middle of message row nRow: nRow times the row height plus half a
    // row. With h = 16 and nRow = 2, for example, y = 40, inside the third row. x = 10 stays near
    // the left edge of the viewport.
    const int h = pView->GetRowWidthHeight().height();
    QTest::mouseDClick(pView->viewport(), Qt::LeftButton, {}, QPoint(10, nRow * h + h / 2));
    QCoreApplication::processEvents();
    // The double-click selects row 1 of the document, opens its element view and brings the
    // specification's frame back in front of the messages.
    EXPECT_EQ(pFrame->GetDocument()->GetActiveRowIndex(), 1u);
    EXPECT_TRUE(pFrame->IsShowingElementView());
    EXPECT_EQ(m_pMain->GetMdiArea()->currentSubWindow(), pFrame);
}

TEST_F(VekCommands, ValidateOfACleanSpecificationSaysSoAndIsNotOfferedAgain)
{
    CVekFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    // Without the table the questions are in order.
    CVekDoc& doc = *pFrame->GetDocument();
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, true, false));
    ASSERT_TRUE(doc.DeleteActiveSelection());
    // Brings the frame's list up to date with the rows the delete removed before Validate runs.
    pFrame->RefreshRows();
    doc.GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("COUNT"));
    // Clears earlier prompts, so the ASSERT compares exactly what this Validate shows.
    m_prompt.Reset();
    Trigger(ID_TOOLS_VALIDATE);
    // Used only in the failure message: if an error frame did open, its first row says what
    // Validate found.
    const QString strMessages
        = pFrame->GetErrorFrame() ? pFrame->GetErrorFrame()->GetView()->GetRowText(0) : QString();
    ASSERT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Specifications have been validated.  No errors were found.") })
        << strMessages.toStdString();
    EXPECT_EQ(pFrame->GetErrorFrame(), nullptr);
    // After a validation without errors the Validate command is greyed.
    EXPECT_FALSE(Action(ID_TOOLS_VALIDATE)->isEnabled());
}

// While the validation messages are in front, the specification's commands act on the specification
// behind them, as they do from its own window, or are greyed: none is offered that does nothing.
TEST_F(VekCommands, TheSpecificationsCommandsWorkFromItsMessageWindow)
{
    CVekFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    // What a command does: the modal windows it opens (each closed at once) and the messages it shows.
    const auto effects = [this](UINT nID) {
        QStringList seen;
        QTimer timer;
        timer.setInterval(20);
        // Dialogs are rejected, as with Cancel. Other modal widgets are closed, so no command is
        // left waiting for an answer.
        QObject::connect(&timer, &QTimer::timeout, [&seen] {
            QWidget* p = QApplication::activeModalWidget();
            if (!p)
                return;
            seen << QString::fromLatin1(p->metaObject()->className());
            if (auto* pDialog = qobject_cast<QDialog*>(p))
                pDialog->reject();
            else
                p->close();
        });
        // Prompts shown before this command are left out by remembering how many there were.
        const qsizetype nBefore = m_prompt.Texts().size();
        timer.start();
        Action(nID)->trigger();
        // Two passes of the event loop: the second runs events that the first pass posted.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The timer is stopped before it goes out of scope, so it cannot fire into a later
        // command.
        timer.stop();
        seen << m_prompt.Texts().mid(nBefore);
        return seen;
    };
    const UINT commands[] = { COptionCommands::ID_OPTIONS_INTERVIEW, COptionCommands::ID_OPTIONS_PRODUCT,
        ID_RUN_PREVIEW, COptionCommands::ID_OPTIONS_USER_RESET, COptionCommands::ID_OPTIONS_USER_SAVE,
        CSettingsCommands::ID_LANGUAGE_TRANSLATIONS, CSettingsCommands::ID_TOOLS_AUDIO_FILES,
        CBuildCommands::ID_BUILD_CAPI, CBuildCommands::ID_BUILD_ACASI };
    // From the specification's window first.
    std::map<UINT, std::pair<bool, QStringList>> fromSpec;
    // The specification's frame is made active again before each command, since a command such as
    // a build may have put another window in front.
    for (const UINT nID : commands) {
        m_pMain->GetMdiArea()->setActiveSubWindow(pFrame);
        QAction* pAction = Action(nID);
        ASSERT_NE(pAction, nullptr) << nID;
        // A disabled command is recorded with an empty list of effects and is never triggered.
        fromSpec[nID] = { pAction->isEnabled(), pAction->isEnabled() ? effects(nID) : QStringList() };
    }
    // At least one command, Build CAPI, has to be enabled here, or the comparison below would
    // compare nothing.
    EXPECT_TRUE(fromSpec[CBuildCommands::ID_BUILD_CAPI].first);

    // Clears the prompts of the commands run above, so the ASSERT's message shows only what
    // Validate said.
    m_prompt.Reset();
    // Validate runs from the element list, not from messages a build left in front.
    m_pMain->GetMdiArea()->setActiveSubWindow(pFrame);
    Trigger(ID_TOOLS_VALIDATE);
    ASSERT_NE(pFrame->GetErrorFrame(), nullptr) << m_prompt.Texts().join(u'|').toStdString();
    for (const UINT nID : commands) {
        SCOPED_TRACE(nID);
        // A build shows its messages in a new window: whichever is there is put in front.
        CErrorFrame* pErrors = pFrame->GetErrorFrame();
        ASSERT_NE(pErrors, nullptr);
        m_pMain->GetMdiArea()->setActiveSubWindow(pErrors);
        ASSERT_EQ(m_pMain->GetMdiArea()->currentSubWindow(), pErrors);
        QAction* pAction = Action(nID);
        // A command that is greyed in front of the messages is allowed. Only an enabled one must
        // match what it did from the specification.
        if (!pAction->isEnabled())
            continue;
        EXPECT_EQ(true, fromSpec[nID].first);
        // The same windows, by class and in the same order, and the same messages as from the
        // specification's own window.
        EXPECT_EQ(effects(nID), fromSpec[nID].second);
    }
    // The Build menu stays offered while the specification has elements.
    ASSERT_NE(pFrame->GetErrorFrame(), nullptr);
    m_pMain->GetMdiArea()->setActiveSubWindow(pFrame->GetErrorFrame());
    EXPECT_TRUE(Action(CBuildCommands::ID_BUILD_CAPI)->isEnabled());
}

// ---- Tools > Table Categories ----

TEST_F(VekCommands, TableCategoriesOpensTheTablesWindowFromTheApplicabilityPageOfAnElementInATable)
{
    CVekFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    // Row 1 is the element inside the table. Its applicability page is the one that shows the
    // categories.
    ASSERT_NE(ShowPage(pFrame, 1, "CPageAppl"), nullptr);
    // The page opens the window by itself; once the user closed it the command brings it back.
    if (QWidget* p = TableWindow())
        p->close();
    // Lets the close take effect, so TableWindow no longer finds the window visible.
    QCoreApplication::processEvents();
    ASSERT_EQ(TableWindow(), nullptr);
    Trigger(ID_TOOLS_TABLE_CATEGORIES);
    QWidget* pWindow = TableWindow();
    ASSERT_NE(pWindow, nullptr);
    auto* pList = pWindow->findChild<QListWidget*>();
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->count(), 2);
    // Each item is a space, the category's token, a tab, then its label.
    EXPECT_EQ(pList->item(0)->text(), QStringLiteral(" M\tMother"));
    EXPECT_EQ(pList->item(1)->text(), QStringLiteral(" F\tFather"));
}

TEST_F(VekCommands, TableCategoriesIsOfferedOnlyWhereTheCategoriesAreEdited)
{
    struct Row
    {
        UINT nRow;
        const char* pszPage;
        bool bEnabled;
    };
    const Row rows[] = {
        { 1, "CPageAppl", true }, // in the table, on the page with the "Categories:" field
        { 1, "CPageData", false }, // in the table, another page
        { 2, "CPageAppl", false }, // outside the table
    };
    CVekFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    // Each row opens its element and page from the list. The enabled state is read while that page
    // is in front.
    for (const Row& r : rows) {
        ASSERT_NE(ShowPage(pFrame, r.nRow, r.pszPage), nullptr) << r.pszPage;
        EXPECT_EQ(Action(ID_TOOLS_TABLE_CATEGORIES)->isEnabled(), r.bEnabled) << r.nRow << ' ' << r.pszPage;
        // Goes back to the list between rows, so every row starts from the same view.
        ASSERT_TRUE(pFrame->OnViewList());
    }
    // With only the list showing, no page is in front and the command is greyed.
    EXPECT_FALSE(Action(ID_TOOLS_TABLE_CATEGORIES)->isEnabled()) << "the list";
}

// ---- Edit commands in a focused field ----

// The Notes of a question and the description of a comment are multi-line fields: the edit
// commands follow their selection, the clipboard and their undo.
TEST_F(VekCommands, EditCommandsFollowAMultiLineField)
{
    struct Row
    {
        UINT nRow;
        const char* pszPage;
    };
    const Row rows[] = { { 2, "CPageMemo" }, { 3, "CPageComment" } };
    CVekFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    for (const Row& r : rows) {
        CBlockPage* pPage = ShowPage(pFrame, r.nRow, r.pszPage);
        ASSERT_NE(pPage, nullptr) << r.pszPage;
        auto* pEdit = pPage->findChild<QPlainTextEdit*>();
        ASSERT_NE(pEdit, nullptr) << r.pszPage;
        // The main window is activated and the wait is needed because QApplication::focusWidget
        // only names a widget of the active window, and the edit commands act on the focused
        // field.
        m_pMain->activateWindow();
        pEdit->setFocus();
        VEK_WAIT_TRUE(QApplication::focusWidget() == pEdit);
        pEdit->setPlainText(QStringLiteral("first"));
        QGuiApplication::clipboard()->setText(QStringLiteral(" second"));
        // The cursor is placed at the end with nothing selected: Copy then has nothing to copy,
        // and Paste adds its text after "first".
        QTextCursor cursor = pEdit->textCursor();
        cursor.movePosition(QTextCursor::End);
        pEdit->setTextCursor(cursor);
        EXPECT_FALSE(Action(ID_EDIT_COPY)->isEnabled()) << r.pszPage << ": nothing selected";
        // The clipboard text starts with a space, so the pasted result reads "first second".
        Trigger(ID_EDIT_PASTE);
        EXPECT_EQ(pEdit->toPlainText(), QStringLiteral("first second")) << r.pszPage;
        // A single Undo takes the whole paste back.
        Trigger(ID_EDIT_UNDO);
        EXPECT_EQ(pEdit->toPlainText(), QStringLiteral("first")) << r.pszPage;
        // Selecting everything and cutting empties the field and leaves "first" on the clipboard
        // in place of " second".
        pEdit->selectAll();
        Trigger(ID_EDIT_CUT);
        EXPECT_EQ(pEdit->toPlainText(), QString()) << r.pszPage;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first")) << r.pszPage;
        // The field's edits are the user's: they go when the view is left with No.
        m_prompt.Answer(platform::Button::No);
        ASSERT_TRUE(pFrame->OnViewList());
    }
}

TEST_F(VekCommands, PasteIntoAOneLineFieldNeedsTextOnTheClipboard)
{
    CVekFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    CBlockPage* pPage = ShowPage(pFrame, 2, "CPageData");
    ASSERT_NE(pPage, nullptr);
    QLineEdit* pEdit = nullptr;
    // Takes the first line edit on the data page that can be typed into: enabled, not read-only
    // and visible.
    for (QLineEdit* p : pPage->findChildren<QLineEdit*>())
        if (p->isEnabled() && !p->isReadOnly() && p->isVisible()) {
            pEdit = p;
            break;
        }
    ASSERT_NE(pEdit, nullptr);
    m_pMain->activateWindow();
    pEdit->setFocus();
    VEK_WAIT_TRUE(QApplication::focusWidget() == pEdit);
    // Rows on the clipboard are no text.
    ASSERT_TRUE(pFrame->GetDocument()->DoCopy());
    EXPECT_FALSE(Action(ID_EDIT_PASTE)->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("X"));
    EXPECT_TRUE(Action(ID_EDIT_PASTE)->isEnabled());
    m_prompt.Answer(platform::Button::No);
}

// ---- File > Print and Print Preview ----

TEST_F(VekCommands, PrintPutsTheElementListOnTheChosenPrinter)
{
    CVekFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    const QString strText = PrintToPdf(QStringLiteral("list.pdf"));
    CVekDoc& doc = *pFrame->GetDocument();
    // n + 1 < count leaves the last row out. The title of every other row must appear in the
    // printed list.
    for (UINT n = 0; n + 1 < doc.GetRowCount(); ++n)
        EXPECT_TRUE(strText.contains(doc.GetTitle(n))) << doc.GetTitle(n).toStdString() << "\n"
                                                       << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("sample.VEK"))) << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("Page 1"))) << strText.toStdString();
}

TEST_F(VekCommands, PrintFromTheMessageWindowPrintsTheMessages)
{
    CVekFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    Trigger(ID_TOOLS_VALIDATE);
    CErrorFrame* pErrors = pFrame->GetErrorFrame();
    ASSERT_NE(pErrors, nullptr);
    // The message window is put in front, so Print acts on it and not on the element list.
    m_pMain->GetMdiArea()->setActiveSubWindow(pErrors);
    const QString strText = PrintToPdf(QStringLiteral("messages.pdf"));
    EXPECT_TRUE(strText.contains(QStringLiteral("Validation Errors for"))) << strText.toStdString();
    EXPECT_TRUE(strText.contains(pErrors->GetView()->GetRowText(0).left(20))) << strText.toStdString();
}

TEST_F(VekCommands, PrintPreviewShowsThePagesOfTheList)
{
    ASSERT_NE(Start(), nullptr);
    int nPages = -1;
    // updatePreview lays the pages out before pageCount is read. The dialog is then rejected, so
    // the command returns.
    WhenModal<QPrintPreviewDialog>(m_pMain, [&](QPrintPreviewDialog* pDlg) {
        auto* pPreview = pDlg->findChild<QPrintPreviewWidget*>();
        if (pPreview) {
            pPreview->updatePreview();
            nPages = pPreview->pageCount();
        }
        pDlg->reject();
    });
    Trigger(ID_FILE_PRINT_PREVIEW);
    // nPages stays -1 until the handler has run. If the preview widget is not found it stays -1 as
    // well, and the wait fails.
    VEK_WAIT_TRUE(nPages >= 0);
    EXPECT_EQ(nPages, 1);
}

// ---- Window > New Window ----

TEST_F(VekCommands, NewWindowIsASecondViewOfTheSameDocument)
{
    CVekFrame* pFirst = Start();
    ASSERT_NE(pFirst, nullptr);
    CVekDoc* pDoc = pFirst->GetDocument();
    const UINT nRows = pDoc->GetRowCount();
    // The new window is a second frame on the same CVekDoc, not a copy of it, and it becomes the
    // active frame.
    Trigger(ID_WINDOW_NEW);
    const QList<CVekFrame*> frames = m_pMain->GetDocFrames();
    ASSERT_EQ(frames.size(), 2);
    CVekFrame* pSecond = frames.back();
    ASSERT_NE(pSecond, pFirst);
    EXPECT_EQ(pSecond->GetDocument(), pDoc);
    EXPECT_EQ(m_pMain->GetActiveDocFrame(), pSecond);
    // A row deleted in the second window is gone from both lists.
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(2, false, false));
    // The delete acts on the shared document, so both frames' list views lose the row.
    Trigger(ID_DELETE_ROW);
    EXPECT_EQ(pDoc->GetRowCount(), nRows - 1);
    EXPECT_EQ(pFirst->GetListView()->GetRowCount(), nRows - 1);
    EXPECT_EQ(pSecond->GetListView()->GetRowCount(), nRows - 1);
    // Closing the second window leaves the document open, unsaved changes and all, in the first.
    m_prompt.Reset();
    Trigger(ID_FILE_CLOSE);
    // Runs pending deleteLater calls, so the closed frame is gone from GetDocFrames before it is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // No prompt at all: another window still shows the document, so nothing is asked about its
    // changes.
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    ASSERT_EQ(m_pMain->GetDocFrames(), QList<CVekFrame*> { pFirst });
    EXPECT_EQ(pFirst->GetDocument()->GetRowCount(), nRows - 1);
    EXPECT_TRUE(pFirst->GetDocument()->IsModified());
    // The last window asks about the changes.
    m_prompt.Answer(platform::Button::Yes);
    Trigger(ID_FILE_CLOSE);
    QCoreApplication::processEvents();
    // Exactly one question is asked, and with Yes the document's last frame closes.
    EXPECT_EQ(m_prompt.Log().size(), 1);
    EXPECT_TRUE(m_pMain->GetDocFrames().isEmpty());
}

// Two windows share the rows: edits one window's page holds are settled (Save changes?) before
// the other window works on them, and a Yes stores them.
TEST_F(VekCommands, AnotherWindowOfTheDocumentSettlesThePageEditsFirst)
{
    CVekFrame* pFirst = Start();
    ASSERT_NE(pFirst, nullptr);
    Trigger(ID_WINDOW_NEW);
    ASSERT_EQ(m_pMain->GetDocFrames().size(), 2);
    CVekFrame* pSecond = m_pMain->GetDocFrames().back();
    // The first frame is put back in front, since New Window left the second one active.
    m_pMain->GetMdiArea()->setActiveSubWindow(pFirst);
    QCoreApplication::processEvents();
    CBlockPage* pPage = ShowPage(pFirst, 2, "CPageMemo");
    ASSERT_NE(pPage, nullptr);
    auto* pNotes = pPage->findChild<QPlainTextEdit*>();
    ASSERT_NE(pNotes, nullptr);
    // Typing into the Notes leaves the edit held in the page: the view has uncommitted changes
    // while the document itself is still unmodified.
    QTest::keyClicks(pNotes, QStringLiteral("Ask the oldest"));
    ASSERT_TRUE(pFirst->GetElementView()->HasUncommittedChanges());
    CVekDoc* pDoc = pFirst->GetDocument();
    ASSERT_FALSE(pDoc->IsModified());
    m_prompt.Reset();
    // The Yes is queued before the switch, because activating the second window asks the question.
    m_prompt.Answer(platform::Button::Yes);
    m_pMain->GetMdiArea()->setActiveSubWindow(pSecond);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Save changes?") });
    // Yes moves the page's edit into the document, so the document is now modified and the edit
    // can be undone.
    EXPECT_FALSE(pFirst->GetElementView()->HasUncommittedChanges());
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_TRUE(pDoc->CanUndo());
}

// ---- Window > Tile ----

TEST_F(VekCommands, TileHorizontalStacksTheWindowsAndTileVerticalSetsThemSideBySide)
{
    ASSERT_NE(Start(), nullptr);
    // Two copies of the specification are opened beside the first, giving three frames to tile.
    for (const char* pszName : { "two.VEK", "three.VEK" }) {
        const QString strPath = m_dir.filePath(QString::fromLatin1(pszName));
        ASSERT_TRUE(QFile::copy(m_strSpec, strPath));
        ASSERT_TRUE(m_pApp->OpenDocumentFile(strPath));
    }
    const QList<CVekFrame*> frames = m_pMain->GetDocFrames();
    ASSERT_EQ(frames.size(), 3);
    const QRect area = m_pMain->GetMdiArea()->viewport()->rect();
    // nNext starts at the area's top or left edge and moves one past each frame's bottom or right
    // edge, so each frame must start where the previous one ended. QRect's bottom() is top() +
    // height() - 1. With an area height of 600, for example, the frames span 0 to 199, 200 to 399
    // and 400 to 599, and nNext ends at 600.
    for (const bool bHorizontal : { true, false }) {
        Trigger(bHorizontal ? ID_WINDOW_TILE_HORZ : ID_WINDOW_TILE_VERT);
        int nNext = bHorizontal ? area.top() : area.left();
        for (CVekFrame* p : frames) {
            const QRect r = p->geometry();
            if (bHorizontal) {
                EXPECT_EQ(r.left(), area.left());
                EXPECT_EQ(r.width(), area.width());
                EXPECT_EQ(r.top(), nNext);
                // A tolerance of two pixels allows for the rounding when the area's height is not
                // divisible by three.
                EXPECT_NEAR(r.height(), area.height() / 3, 2);
                nNext = r.bottom() + 1;
            } else {
                EXPECT_EQ(r.top(), area.top());
                EXPECT_EQ(r.height(), area.height());
                EXPECT_EQ(r.left(), nNext);
                EXPECT_NEAR(r.width(), area.width() / 3, 2);
                nNext = r.right() + 1;
            }
        }
        EXPECT_EQ(nNext, bHorizontal ? area.bottom() + 1 : area.right() + 1) << "the area is filled";
    }
}

// ---- the lock panes ----

class FakeLocks : public CKeyLockReader
{
public:
    // Read returns whatever the pointed-to state holds at the time of the call, so the test
    // changes the locks by assigning to that state after handing the reader over.
    explicit FakeLocks(VekKeyLocks* pState)
        : m_pState(pState)
    {
    }
    VekKeyLocks Read() override { return *m_pState; }

private:
    VekKeyLocks* m_pState;
};

TEST_F(VekCommands, TheLockPanesShowWhichLocksAreOn)
{
    struct Row
    {
        VekKeyLocks locks;
        const char* pszCaps;
        const char* pszNum;
        const char* pszScroll;
    };
    const Row rows[] = {
        { { false, false, false }, "", "", "" },
        { { true, false, false }, "CAP", "", "" },
        { { false, true, false }, "", "NUM", "" },
        { { false, false, true }, "", "", "SCRL" },
        { { true, true, true }, "CAP", "NUM", "SCRL" },
    };
    ASSERT_NE(Start(), nullptr);
    VekKeyLocks state;
    // The main window takes ownership of the reader. state must stay in scope while the main
    // window keeps reading through it.
    m_pMain->SetKeyLockReader(std::make_unique<FakeLocks>(&state));
    auto pane = [this](const char* pszName) {
        auto* p = m_pMain->statusBar()->findChild<QLabel*>(QString::fromLatin1(pszName));
        return p ? p->text() : QStringLiteral("<none>");
    };
    for (const Row& r : rows) {
        // All three panes are joined with "|" so one wait compares them together. A lock that is
        // off shows empty text, so Num alone gives "|NUM|".
        state = r.locks;
        // The panes follow at the idle pass.
        VEK_WAIT_EQ(pane("59137") + u'|' + pane("59138") + u'|' + pane("59139"),
            QStringLiteral("%1|%2|%3")
                .arg(QString::fromLatin1(r.pszCaps), QString::fromLatin1(r.pszNum),
                    QString::fromLatin1(r.pszScroll)));
    }
}

TEST(KeyLockLeds, AKeyboardLightThatIsLitTurnsItsLockOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Builds the layout the reader scans: one directory per keyboard light, each holding a
    // brightness file with its value.
    const auto led = [&](const char* pszName, const char* pszValue) {
        QDir().mkpath(dir.filePath(QString::fromLatin1(pszName)));
        QFile f(dir.filePath(QString::fromLatin1(pszName) + QStringLiteral("/brightness")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pszValue);
    };
    led("input3::capslock", "0\n");
    // A lit light on any keyboard turns its lock on, even though the first keyboard's Caps Lock is
    // dark.
    led("input7::capslock", "1\n"); // a second keyboard with Caps Lock lit
    led("input3::numlock", "1\n");
    led("input3::scrolllock", "0\n");
    // A lit light other than the three locks changes none of them.
    led("input3::kana", "1\n");
    const VekKeyLocks locks = CLedKeyLockReader(dir.path()).Read();
    EXPECT_TRUE(locks.bCaps);
    EXPECT_TRUE(locks.bNum);
    EXPECT_FALSE(locks.bScroll);
    // A directory that does not exist reads as all three locks off.
    const VekKeyLocks none = CLedKeyLockReader(dir.filePath(QStringLiteral("missing"))).Read();
    EXPECT_FALSE(none.bCaps || none.bNum || none.bScroll);
}

// ---- the texture chooser of the build options ----

TEST(BuildTexture, TheChooserTakesOnlyPicturesOfAtMostTenMegabytes)
{
    struct Row
    {
        const char* pszName;
        qint64 nBytes;
        const char* pszRefusal; // empty: taken
    };
    // The extension check ignores case, since PAPER.TIFF is taken. The size limit includes its own
    // value: 10485760 bytes, which is 10 × 1024 × 1024, is taken, and one byte more is refused.
    const Row rows[] = {
        { "paper.png", 64, "" },
        { "PAPER.TIFF", 64, "" },
        { "photo.final.jpg", 64, "File extension is invalid." },
        { "paper.pcx", 64, "File extension is invalid." },
        { "huge.bmp", 10485761, "File size exceeds allowed maximum of 10 MB." },
        { "edge.bmp", 10485760, "" },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    for (const Row& r : rows) {
        const QString strPath = dir.filePath(QString::fromLatin1(r.pszName));
        {
            QFile f(strPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // resize gives the file exactly the row's size without writing its content.
            ASSERT_TRUE(f.resize(r.nBytes));
        }
        prompt.Reset();
        // A new button for each row, so the pattern starts empty and a refused file leaves it at
        // size 0.
        CBuildTextureFile button;
        bool bSeen = false;
        bool bStayed = false;
        WhenModal<QFileDialog>(&button, [&](QFileDialog* pDlg) {
            bSeen = qobject_cast<CFillOpenDialog*>(pDlg) != nullptr;
            // If OfferFile reports that the chooser did not take the file, the dialog is still
            // open and is rejected here, so click can return.
            bStayed = !vektest::OfferFile(pDlg, strPath);
            if (bStayed)
                pDlg->reject();
        });
        button.click();
        EXPECT_TRUE(bSeen) << r.pszName;
        // An empty refusal text means the file must be taken.
        const bool bTaken = *r.pszRefusal == 0;
        EXPECT_EQ(bStayed, !bTaken) << r.pszName;
        // A taken file's whole content becomes the pattern, so its size equals the file's bytes.
        EXPECT_EQ(button.GetPattern().size(), bTaken ? r.nBytes : 0) << r.pszName;
        if (bTaken)
            EXPECT_TRUE(prompt.Texts().isEmpty()) << r.pszName;
        else
            EXPECT_TRUE(prompt.Texts().value(0).startsWith(QString::fromLatin1(r.pszRefusal)))
                << r.pszName << ": " << prompt.Texts().join(u'|').toStdString();
    }
}

} // namespace

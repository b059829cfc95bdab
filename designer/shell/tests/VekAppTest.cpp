// The designer program driven offscreen: start-up states, the built menus and strips against their tables,
// command states, Alt keys, File > New / Save / Close / recent files, help through a fake shell and the
// profile.
#include "designer/shell/VekApp.h"
#include "common/ui/StatBar.h"
#include "designer/shell/HelpLinks.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekSeams.h"
#include "designer/shell/VekStrings.h"
#include "designer/shell/VekViews.h"
#include "interview/ui/RichEdit.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

// Screenshots go in a screenshots folder beside the test executable; mkpath creates it on first
// use and leaves an existing one alone.
QString ShotFolder()
{
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    return strFolder;
}

// Pending events are processed first so that layout and painting queued by earlier steps appear in
// the image; a failed save fails the test.
void Shot(QWidget* p, const QString& name)
{
    QApplication::processEvents();
    EXPECT_TRUE(p->grab().toImage().save(ShotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The program with its file dialogs answered by the test.
class TestVekApp : public CVekApp
{
public:
    // The path that File > New (and, in the next field, File > Open) gets instead of a dialog
    // answer; tests set it before they trigger the command.
    QString m_strNewFile;
    QString m_strOpenFile;

protected:
    QString ChooseNewFile() override { return m_strNewFile; }
    QString ChooseOpenFile() override { return m_strOpenFile; }
};

using vektest::FindAction;

// Reads only the bar's first top menu and keeps, in menu order, the captions of items whose
// command ID lies in the recent-file range, so index 0 is the file used last.
QStringList RecentCaptions(QMenuBar* pBar)
{
    QStringList captions;
    for (QAction* p : pBar->actions().constFirst()->menu()->actions()) {
        const UINT nID = p->data().toUInt();
        if (nID >= ID_FILE_MRU_FIRST && nID <= ID_FILE_MRU_LAST)
            captions.append(p->text());
    }
    return captions;
}

class VekAppTest : public ::testing::Test
{
protected:
    // Points the profile and the machine settings into the temporary folder, so nothing the
    // program reads or writes there touches the user's own; tests write machine.ini before Start
    // to set a help path.
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
    }
    // The program is destroyed first, so any profile use during its shutdown still reaches the
    // temporary paths; only then are the paths cleared.
    void TearDown() override
    {
        m_pApp.reset();
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    // A second call builds a new program and then destroys the earlier one; the profile test
    // relies on the second start reading what the first stored.
    CMainFrame* Start(const QStringList& args = {})
    {
        m_pApp = std::make_unique<TestVekApp>();
        EXPECT_TRUE(m_pApp->InitInstance(args, false));
        return m_pApp->GetFrame();
    }
    QString Path(const char* pszName) const { return m_dir.filePath(QString::fromLatin1(pszName)); }
    // A saved, closed, empty specification.
    void MakeSpec(const QString& strPath)
    {
        // A separate program that is gone when the function returns, so the file is saved and
        // closed, and, as the recent-file test relies on, entered in the profile's recent list.
        TestVekApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        ASSERT_TRUE(app.NewFile(strPath));
        CVekFrame* pFrame = app.GetFrame()->GetActiveDocFrame();
        ASSERT_NE(pFrame, nullptr);
        ASSERT_TRUE(pFrame->GetDocument()->DoSave(strPath));
    }

    // Declared first so that it is removed last; m_pApp is declared last, so it goes before the
    // prompt and shell scopes end.
    QTemporaryDir m_dir;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    platform::FakeShell m_shell;
    platform::ScopedShell m_scopedShell { &m_shell };
    std::unique_ptr<TestVekApp> m_pApp;
};

} // namespace

// ---- start-up ----

TEST_F(VekAppTest, StartsWithoutAFileInTheEmptyStateAndAltLettersOpenMenus)
{
    CMainFrame* pFrame = Start();
    EXPECT_TRUE(pFrame->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(pFrame->IsDocumentState());
    EXPECT_TRUE(pFrame->GetEmptyMenu()->isVisible());
    EXPECT_FALSE(pFrame->GetDocumentMenu()->isVisible());
    EXPECT_FALSE(pFrame->GetElemStrip()->isVisible());
    EXPECT_EQ(pFrame->GetCountsPane()->text(), QStringLiteral("No questionnaire "));
    EXPECT_EQ(pFrame->windowTitle(), QStringLiteral(" Vek Dividi Dudodi 5.1"));

    // Alt+F sent to the frame opens the empty state's first menu with New highlighted; the popup
    // opens asynchronously, so the test waits for it.
    QKeyEvent altF(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    QApplication::sendEvent(pFrame, &altF);
    QMenu* pFile = pFrame->GetEmptyMenu()->actions().constFirst()->menu();
    VEK_WAIT_TRUE(pFile->isVisible());
    ASSERT_NE(pFile->activeAction(), nullptr);
    EXPECT_EQ(pFile->activeAction()->data().toUInt(), ID_FILE_NEW);
    pFile->hide();
    VEK_WAIT_TRUE(!pFile->isVisible());

    // A letter that begins no menu opens none.
    EXPECT_FALSE(pFrame->OnSysKeyDown(QLatin1Char('Q')));
    // Sent as a key event as well, Alt+Q leaves every top menu closed and raises no prompt.
    QKeyEvent altQ(QEvent::KeyPress, Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"));
    QApplication::sendEvent(pFrame, &altQ);
    QApplication::processEvents();
    for (QAction* pTop : pFrame->GetEmptyMenu()->actions())
        EXPECT_FALSE(pTop->menu()->isVisible());
    EXPECT_TRUE(m_prompt.Texts().isEmpty());
}

TEST_F(VekAppTest, AFileOnTheCommandLineOpensAndOneThatDoesNotReadEndsTheStart)
{
    // The file that MakeSpec saved opens as the only document window, in the document state.
    const QString strSpec = Path("given.VEK");
    MakeSpec(strSpec);
    CMainFrame* pFrame = Start({ strSpec });
    ASSERT_EQ(pFrame->GetDocFrames().size(), 1);
    EXPECT_TRUE(pFrame->IsDocumentState());
    EXPECT_EQ(pFrame->GetActiveDocFrame()->GetDocument()->GetPathName(), strSpec);

    const QString strBad = Path("bad.VEK");
    ASSERT_TRUE(vektest::WriteFile(strBad, "not a specification at all"));
    TestVekApp app;
    // A file that does not read as a specification makes the start fail.
    EXPECT_FALSE(app.InitInstance({ strBad }, false));
}

// ---- the built strips against their tables ----

namespace {

// Walks one menu strip against its table; the recent-file and window items
// sit before their hidden place markers.
void WalkMenus(QMenuBar* pBar, std::span<const VekMenu> menus)
{
    // The top-level menus must match the table in count and caption. Within each menu, n indexes
    // the built items and moves once per table entry, plus over any runs of visible recent-file or
    // window items, so n must finish equal to the item count, which rules out extra items.
    const QList<QAction*> top = pBar->actions();
    ASSERT_EQ(top.size(), static_cast<qsizetype>(menus.size()));
    for (size_t m = 0; m < menus.size(); ++m) {
        SCOPED_TRACE(menus[m].pszCaption);
        EXPECT_EQ(top[m]->text(), QString::fromLatin1(menus[m].pszCaption));
        ASSERT_NE(top[m]->menu(), nullptr);
        const QList<QAction*> items = top[m]->menu()->actions();
        qsizetype n = 0;
        for (const VekMenuItem& item : menus[m].items) {
            ASSERT_LT(n, items.size());
            switch (item.kind) {
            case VekItemKind::Separator:
                EXPECT_TRUE(items[n]->isSeparator()) << n;
                break;
            case VekItemKind::RecentFiles:
                // Skips the visible recent-file items; the hidden item after them is the marker
                // this table entry corresponds to.
                while (n < items.size() && items[n]->isVisible())
                    ++n; // the recent files (or the disabled "Recent File")
                ASSERT_LT(n, items.size());
                EXPECT_FALSE(items[n]->isVisible());
                break;
            case VekItemKind::WindowList:
                // The window list is skipped the same way, but its marker's visibility is not
                // checked.
                while (n < items.size() && items[n]->isVisible())
                    ++n;
                ASSERT_LT(n, items.size());
                break;
            case VekItemKind::LanguageSelect:
                ASSERT_NE(items[n]->menu(), nullptr);
                EXPECT_EQ(items[n]->text(), QStringLiteral("&Select"));
                break;
            case VekItemKind::WebSite:
                ASSERT_NE(items[n]->menu(), nullptr);
                EXPECT_EQ(items[n]->text(), QStringLiteral("Vek &Web Site"));
                EXPECT_EQ(items[n]->menu()->actions().size(), 2);
                break;
            // A command item matches its table row in caption, ID, shortcut (none when the table
            // gives none), bitmap property and status text.
            case VekItemKind::Command:
                EXPECT_EQ(items[n]->text(), QString::fromLatin1(item.pszCaption)) << n;
                EXPECT_EQ(items[n]->data().toUInt(), item.nID) << item.pszCaption;
                EXPECT_EQ(items[n]->shortcut(),
                    item.pszShortcut ? QKeySequence(QString::fromLatin1(item.pszShortcut)) : QKeySequence())
                    << item.pszCaption;
                EXPECT_EQ(items[n]->property("bitmap").toUInt(), item.nBitmap) << item.pszCaption;
                EXPECT_EQ(items[n]->statusTip(), vekstr::CommandText(item.nID)) << item.pszCaption;
                break;
            }
            ++n;
        }
        EXPECT_EQ(n, items.size());
    }
}

} // namespace

TEST_F(VekAppTest, BuiltMenusAndStripsFollowTheirTables)
{
    CMainFrame* pFrame = Start();
    WalkMenus(pFrame->GetEmptyMenu(), CVekMenus::EmptyState());
    ASSERT_TRUE(m_pApp->NewFile(Path("walk.VEK")));
    ASSERT_TRUE(pFrame->IsDocumentState());
    WalkMenus(pFrame->GetDocumentMenu(), CVekMenus::DocumentState());

    // The captions and shortcuts the tables hold, spot-checked against the written-out list.
    QAction* pReplace = FindAction(pFrame->GetDocumentMenu(), ID_EDIT_REPLACE_AGAIN);
    ASSERT_NE(pReplace, nullptr);
    EXPECT_EQ(pReplace->text(), QStringLiteral("Replace && Find &Again"));
    EXPECT_EQ(pReplace->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // Two commands are looked up by their raw IDs; their shortcuts must be Ctrl+A and F5.
    EXPECT_EQ(FindAction(pFrame->GetDocumentMenu(), 45063)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(FindAction(pFrame->GetDocumentMenu(), 32915)->shortcut(), QKeySequence(Qt::Key_F5));

    // Every registered place names the item or button of its command.
    const QList<QAction*> top = pFrame->GetDocumentMenu()->actions();
    const QList<QAction*> buttons = pFrame->GetToolStrip()->actions();
    // A negative nMenu or nButton means the command has no place there. Otherwise nMenu indexes
    // the document bar's top menus, nItem the items in that menu, and nButton the standard strip.
    for (const VekCommandPlace& c : CVekMenus::StandardCommands()) {
        if (c.nMenu >= 0) {
            const QList<QAction*> items = top[c.nMenu]->menu()->actions();
            ASSERT_LT(c.nItem, items.size()) << c.nID;
            EXPECT_EQ(items[c.nItem]->data().toUInt(), c.nID) << c.nMenu << "," << c.nItem;
        }
        if (c.nButton >= 0) {
            ASSERT_LT(c.nButton, buttons.size());
            // The Find button sends Find/Replace.
            EXPECT_EQ(buttons[c.nButton]->data().toUInt(), c.nID) << c.nButton;
        }
    }

    // The standard strip: 32 x 32 images only, separators and the language box in their places.
    EXPECT_EQ(pFrame->GetToolStrip()->iconSize(), QSize(32, 32));
    EXPECT_EQ(pFrame->GetToolStrip()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // A zero ID is a separator, LANGUAGE_BOX is the embedded 175 x 25 combo box at index 22, and
    // every other entry must carry its ID, bitmap and tooltip.
    const auto standard = CVekMenus::StandardStrip();
    ASSERT_EQ(buttons.size(), static_cast<qsizetype>(standard.size()));
    for (size_t i = 0; i < standard.size(); ++i) {
        const VekButton& b = standard[i];
        if (b.nID == 0) {
            EXPECT_TRUE(buttons[i]->isSeparator()) << i;
        } else if (b.nID == LANGUAGE_BOX) {
            EXPECT_EQ(i, 22u);
            EXPECT_EQ(pFrame->GetToolStrip()->widgetForAction(buttons[i]), pFrame->GetLanguageBox());
            EXPECT_EQ(pFrame->GetLanguageBox()->size(), QSize(175, 25));
        } else {
            EXPECT_EQ(buttons[i]->data().toUInt(), b.nID) << i;
            EXPECT_EQ(buttons[i]->property("bitmap").toUInt(), b.nBitmap) << i;
            EXPECT_EQ(buttons[i]->toolTip(), vekstr::CommandTip(b.nTipID)) << i;
        }
    }
    // Index 9 is the Find button: its tooltip reads Find while its command is Find/Replace.
    EXPECT_EQ(buttons[9]->toolTip(), QStringLiteral("Find"));
    EXPECT_EQ(buttons[9]->data().toUInt(), ID_EDIT_FIND_REPLACE);

    // The element strip: 16 x 16 with text, one button per element kind.
    QToolBar* pElem = pFrame->GetElemStrip();
    EXPECT_EQ(pElem->iconSize(), QSize(16, 16));
    EXPECT_EQ(pElem->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    const char* kKinds[] = { "Data", "Information", "Skip Instruction", "Edit Element", "Marker",
        "Section Header", "Format", "Table", "Automatic Variable", "Comment", "Report" };
    // IDs run on from ID_ELEMENT_FIRST, so Table at index 7 is ID_ELEMENT_FIRST + 7 with bitmap
    // 437. The bitmaps rise with the kinds except Section Header (436) and Format (435).
    const UINT kBitmaps[] = { 430, 431, 432, 433, 434, 436, 435, 437, 438, 439, 440 };
    ASSERT_EQ(pElem->actions().size(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(pElem->actions()[i]->data().toUInt(), ID_ELEMENT_FIRST + static_cast<UINT>(i));
        EXPECT_EQ(pElem->actions()[i]->text(), QString::fromLatin1(kKinds[i]));
        EXPECT_EQ(pElem->actions()[i]->property("bitmap").toUInt(), kBitmaps[i]);
    }
}

TEST_F(VekAppTest, IdlePassDisablesCommandsWithoutHandlers)
{
    CMainFrame* pFrame = Start();
    ASSERT_TRUE(m_pApp->NewFile(Path("states.VEK")));
    // The idle update is called directly rather than waiting for the event loop to go idle.
    pFrame->OnIdleUpdateCmdUI();
    QMenuBar* pMenu = pFrame->GetDocumentMenu();
    const QList<QAction*> buttons = pFrame->GetToolStrip()->actions();
    EXPECT_TRUE(FindAction(pMenu, ID_FILE_SAVE)->isEnabled());
    EXPECT_TRUE(buttons[2]->isEnabled());
    EXPECT_TRUE(buttons[25]->isEnabled()); // Print: the element list prints
    EXPECT_FALSE(FindAction(pMenu, 57643)->isEnabled()); // Undo
    EXPECT_TRUE(FindAction(pMenu, 32883)->isEnabled()); // Find Next: the document window has it
    // No rich-text control: the style tools are off and never checked.
    for (UINT nID : { ID_STYLE_BOLD, ID_STYLE_ITALIC, ID_STYLE_UNDERLINE }) {
        EXPECT_FALSE(FindAction(pMenu, nID)->isEnabled());
        EXPECT_FALSE(FindAction(pMenu, nID)->isChecked());
    }
    // The element buttons insert into the list: one selected row enables them.
    for (QAction* p : pFrame->GetElemStrip()->actions())
        EXPECT_TRUE(p->isEnabled());
    // View toggles are handled and checked from the flags.
    EXPECT_TRUE(FindAction(pMenu, ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(FindAction(pMenu, ID_VIEW_STATUS_BAR)->isChecked());
    EXPECT_FALSE(FindAction(pMenu, ID_VIEW_ELEMBAR)->isChecked());
    EXPECT_TRUE(FindAction(pMenu, ID_VIEW_COLORS)->isChecked());

    // Any count above the total reads as the end: 2 of 5 shows "Element 2 of 5", but 6 of 5 shows
    // "End of Elements".
    pFrame->SetStatusCounts(2, 5);
    EXPECT_EQ(pFrame->GetCountsPane()->text(), QStringLiteral("Element 2 of 5"));
    pFrame->SetStatusCounts(6, 5);
    EXPECT_EQ(pFrame->GetCountsPane()->text(), QStringLiteral("End of Elements"));
}

// ---- File > New, save, close, reopen ----

TEST_F(VekAppTest, NewSaveCloseAndReopenFromTheRecentFiles)
{
    CMainFrame* pFrame = Start();
    pFrame->resize(900, 600);
    Shot(pFrame, QStringLiteral("vek_empty_state"));
    const QString strSpec = Path("fresh.VEK");
    m_pApp->m_strNewFile = strSpec;

    // File > New takes m_strNewFile; the new document's list holds a single row, the
    // end-of-elements line.
    FindAction(pFrame->GetEmptyMenu(), ID_FILE_NEW)->trigger();
    VEK_WAIT_EQ(pFrame->GetDocFrames().size(), 1);
    EXPECT_TRUE(pFrame->IsDocumentState());
    EXPECT_TRUE(pFrame->GetDocumentMenu()->isVisible());
    EXPECT_FALSE(pFrame->GetEmptyMenu()->isVisible());
    CVekFrame* pDoc = pFrame->GetActiveDocFrame();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(pDoc->GetListView()->GetRowCount(), 1u);
    EXPECT_EQ(pDoc->GetListView()->GetDisplayText(0), QStringLiteral("End of Elements"));
    // The caption: the document's title, a colon and the current language's full name.
    const QLocale locale = platform::locale::ToQLocale(pFrame->GetLCID());
    // For a current language of English (United States) this gives "fresh.VEK: English (United
    // States)".
    const QString strCaption = QStringLiteral("fresh.VEK: %1 (%2)")
                                   .arg(QLocale::languageToString(locale.language()),
                                       QLocale::territoryToString(locale.territory()));
    EXPECT_EQ(pDoc->windowTitle(), strCaption);
    // The window list shows it, checked.
    QAction* pWindowItem = FindAction(pFrame->GetDocumentMenu(), ID_WINDOW_FIRST);
    ASSERT_NE(pWindowItem, nullptr);
    // The window list numbers its first entry "&1 " followed by the window's caption.
    EXPECT_EQ(pWindowItem->text(), QStringLiteral("&1 ") + strCaption);
    Shot(pFrame, QStringLiteral("vek_document_state"));

    // Saving clears the modified flag and leaves a non-empty file; closing afterwards returns to
    // the empty state with no prompt, since nothing is unsaved.
    FindAction(pFrame->GetDocumentMenu(), ID_FILE_SAVE)->trigger();
    VEK_WAIT_TRUE(!pDoc->GetDocument()->IsModified());
    EXPECT_GT(QFileInfo(strSpec).size(), 0);

    FindAction(pFrame->GetDocumentMenu(), ID_FILE_CLOSE)->trigger();
    VEK_WAIT_EQ(pFrame->GetDocFrames().size(), 0);
    EXPECT_FALSE(pFrame->IsDocumentState());
    EXPECT_TRUE(pFrame->GetEmptyMenu()->isVisible());
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();

    // The closed file is now the only recent entry, numbered &1 and the same in both menu bars;
    // choosing it reopens the file unmodified.
    const QStringList recent = RecentCaptions(pFrame->GetEmptyMenu());
    ASSERT_EQ(recent.size(), 1);
    EXPECT_TRUE(recent[0].startsWith(QStringLiteral("&1 "))) << recent[0].toStdString();
    EXPECT_TRUE(recent[0].endsWith(QStringLiteral("fresh.VEK")));
    EXPECT_EQ(RecentCaptions(pFrame->GetDocumentMenu()), recent);

    FindAction(pFrame->GetEmptyMenu(), ID_FILE_MRU_FIRST)->trigger();
    VEK_WAIT_EQ(pFrame->GetDocFrames().size(), 1);
    EXPECT_EQ(pFrame->GetActiveDocFrame()->GetDocument()->GetPathName(), strSpec);
    EXPECT_FALSE(pFrame->GetActiveDocFrame()->GetDocument()->IsModified());
}

TEST_F(VekAppTest, NewOnAnExistingFileOpensItUnchangedAndAnUncreatableNameSays10)
{
    const QString strSpec = Path("kept.VEK");
    MakeSpec(strSpec);
    const QByteArray before = vektest::ReadFile(strSpec);
    ASSERT_FALSE(before.isEmpty());

    CMainFrame* pFrame = Start();
    m_pApp->m_strNewFile = strSpec;
    // New on a path that already exists opens that file rather than rewriting it: its bytes are
    // unchanged both after opening and after closing.
    ASSERT_TRUE(m_pApp->OnFileNew());
    ASSERT_EQ(pFrame->GetDocFrames().size(), 1);
    EXPECT_FALSE(pFrame->GetActiveDocFrame()->GetDocument()->IsModified());
    EXPECT_EQ(vektest::ReadFile(strSpec), before);
    ASSERT_TRUE(pFrame->GetActiveDocFrame()->close());
    EXPECT_EQ(vektest::ReadFile(strSpec), before);

    // A path inside a folder that does not exist makes the command fail with a message and create
    // nothing.
    m_pApp->m_strNewFile = Path("no/such/folder/x.VEK");
    EXPECT_FALSE(m_pApp->OnFileNew());
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Cannot create new file.") });
    EXPECT_FALSE(QFileInfo::exists(m_pApp->m_strNewFile));
}

TEST_F(VekAppTest, ARecentFileThatHasGoneShortensTheList)
{
    const QString strA = Path("a.VEK");
    const QString strB = Path("b.VEK");
    MakeSpec(strA);
    MakeSpec(strB);
    CMainFrame* pFrame = Start();
    // Both MakeSpec calls entered their files in the profile's recent list before Start.
    ASSERT_EQ(RecentCaptions(pFrame->GetEmptyMenu()).size(), 2);
    // b was opened last: it is item 1.
    ASSERT_TRUE(QFile::remove(strB));
    // Choosing the missing file opens no window and drops it from the list, and a.VEK moves up to
    // &1.
    FindAction(pFrame->GetEmptyMenu(), ID_FILE_MRU_FIRST)->trigger();
    VEK_WAIT_EQ(RecentCaptions(pFrame->GetEmptyMenu()).size(), 1);
    EXPECT_TRUE(RecentCaptions(pFrame->GetEmptyMenu())[0].endsWith(QStringLiteral("a.VEK")));
    EXPECT_TRUE(RecentCaptions(pFrame->GetEmptyMenu())[0].startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(pFrame->GetDocFrames().isEmpty());
    EXPECT_EQ(m_pApp->GetRecentFiles().Entries(), QStringList { strA });
}

// ---- help ----

TEST_F(VekAppTest, HelpWithoutHelpPathSays19104)
{
    // With no help path in machine.ini, Getting Help shows a message and opens no URL.
    CMainFrame* pFrame = Start();
    FindAction(pFrame->GetEmptyMenu(), ID_HELP_GETTING)->trigger();
    VEK_WAIT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Vek help system has not been installed.") });
    EXPECT_TRUE(m_shell.Urls().isEmpty());
}

TEST_F(VekAppTest, F1OnAControlOpensItsTopicAndGettingHelpOpens1436)
{
    // The machine file sets the help path; each help URL is that file with a cshid fragment naming
    // the topic.
    ASSERT_TRUE(vektest::WriteFile(Path("machine.ini"), "[General]\nHelp Path=/opt/vek/help/index.htm\n"));
    CMainFrame* pFrame = Start();
    // The key reaches the control, as it would with the focus there.
    QWidget* pControl = pFrame->GetLanguageBox();
    // F1 on a control opens the topic in its helpContext property, here 4321.
    pControl->setProperty("helpContext", 4321);
    QTest::keyClick(pControl, Qt::Key_F1);
    ASSERT_EQ(m_shell.Urls().size(), 1);
    EXPECT_EQ(m_shell.Urls()[0].toLocalFile(), QStringLiteral("/opt/vek/help/index.htm"));
    EXPECT_EQ(m_shell.Urls()[0].fragment(), QStringLiteral("cshid=4321"));

    FindAction(pFrame->GetEmptyMenu(), ID_HELP_GETTING)->trigger();
    VEK_WAIT_EQ(m_shell.Urls().size(), 2);
    EXPECT_EQ(m_shell.Urls()[1].fragment(), QStringLiteral("cshid=1436"));
    // Contents opens the help file itself, with no fragment.
    FindAction(pFrame->GetEmptyMenu(), ID_HELP_CONTENTS)->trigger();
    VEK_WAIT_EQ(m_shell.Urls().size(), 3);
    EXPECT_FALSE(m_shell.Urls()[2].hasFragment());
    EXPECT_TRUE(m_prompt.Texts().isEmpty());
}

// ---- profile ----

TEST_F(VekAppTest, ClosingStoresTheFlagsAndAFullPlacement)
{
    CMainFrame* pFrame = Start();
    EXPECT_FALSE(pFrame->IsPlacementRestored());
    // Hiding the toolbar before closing shows that the stored flags follow the current state;
    // closing also writes WindowPos as ten comma-separated numbers.
    FindAction(pFrame->GetEmptyMenu(), ID_VIEW_TOOLBAR)->trigger();
    VEK_WAIT_TRUE(!pFrame->GetToolStrip()->isVisible());
    EXPECT_FALSE(FindAction(pFrame->GetEmptyMenu(), ID_VIEW_TOOLBAR)->isChecked());
    pFrame->close();
    VEK_WAIT_TRUE(!pFrame->isVisible());
    const QString s = QString::fromLatin1(VEK_SETTINGS);
    EXPECT_EQ(platform::Profile::GetInt(s, QStringLiteral("ToolBar"), -1), 0);
    EXPECT_EQ(platform::Profile::GetInt(s, QStringLiteral("StatusBar"), -1), 1);
    EXPECT_EQ(platform::Profile::GetInt(s, QStringLiteral("ElemBar"), -1), 0);
    EXPECT_EQ(platform::Profile::GetInt(s, QStringLiteral("ShowColors"), -1), 1);
    const QString strPos = platform::Profile::GetString(s, QStringLiteral("WindowPos"));
    EXPECT_EQ(strPos.split(u',').size(), 10) << strPos.toStdString();

    // The next start restores the placement and keeps the strip hidden.
    CMainFrame* pNext = Start();
    EXPECT_TRUE(pNext->IsPlacementRestored());
    EXPECT_FALSE(pNext->GetToolStrip()->isVisible());
    FindAction(pNext->GetEmptyMenu(), ID_VIEW_TOOLBAR)->trigger();
    VEK_WAIT_TRUE(pNext->GetToolStrip()->isVisible());
    pNext->close();
    VEK_WAIT_TRUE(!pNext->isVisible());
    // A strip shown again is stored as 2, not 1.
    EXPECT_EQ(platform::Profile::GetInt(s, QStringLiteral("ToolBar"), -1), 2);
}

TEST_F(VekAppTest, WindowPosWithNineNumbersGivesTheDefaultSize)
{
    // Nine numbers instead of ten are not restored. The frame takes InitialGeometry of its default
    // size within the available screen area, not the 300 x 0 that reading 10,20,310 as a partial
    // rectangle would give.
    platform::Profile::WriteString(QString::fromLatin1(VEK_SETTINGS), QStringLiteral("WindowPos"),
        QStringLiteral("0,1,-1,-1,-1,-1,10,20,310"));
    CMainFrame* pFrame = Start();
    EXPECT_FALSE(pFrame->IsPlacementRestored());
    const QRect available = pFrame->screen()->availableGeometry();
    EXPECT_EQ(pFrame->geometry().size(),
        CVekShellRules::InitialGeometry(pFrame->GetDefaultSize(), available).size());
    EXPECT_NE(pFrame->geometry().size(), QSize(300, 0));
}

// ---- languages, style tools, colours, long jobs ----

TEST_F(VekAppTest, LanguageBoxNamesLocalesAndHandsTheChoiceToTheDocumentWindow)
{
    // English (United States) as the user default, so the language box starts with that single
    // entry.
    platform::locale::ScopedUserDefaultLcid lcid(0x0409);
    CMainFrame* pFrame = Start();
    EXPECT_EQ(pFrame->GetSystemLCIDs().size(), platform::locale::Table().size());
    QComboBox* pBox = pFrame->GetLanguageBox();
    ASSERT_EQ(pBox->count(), 1);
    EXPECT_EQ(pBox->itemText(0), QStringLiteral("English (United States)"));
    ASSERT_TRUE(m_pApp->NewFile(Path("lang.VEK")));
    // AddLCID returns the new entry's index, 1. The Select submenu, the first item of the fifth
    // top menu, then lists both languages, the second with ID ID_LANGUAGE_SELECT_FIRST + 1.
    EXPECT_EQ(pFrame->AddLCID(0x040C), 1);
    EXPECT_EQ(pBox->itemText(1), QStringLiteral("French (France)"));
    QMenu* pSelectMenu = pFrame->GetDocumentMenu()->actions()[4]->menu()->actions()[0]->menu();
    ASSERT_NE(pSelectMenu, nullptr);
    ASSERT_EQ(pSelectMenu->actions().size(), 2);
    QAction* pSelect = pSelectMenu->actions()[1];
    EXPECT_EQ(pSelect->text(), QStringLiteral("French (France)"));
    EXPECT_EQ(pSelect->data().toUInt(), ID_LANGUAGE_SELECT_FIRST + 1);
    // A choice from the menu or from the box sets both the frame's language and the active
    // document window's.
    pSelect->trigger();
    EXPECT_EQ(pFrame->GetLCID(), 0x040Cu);
    EXPECT_EQ(pFrame->GetActiveDocFrame()->GetLCID(), 0x040Cu);
    pBox->setCurrentIndex(0);
    EXPECT_EQ(pFrame->GetActiveDocFrame()->GetLCID(), 0x0409u);
    // The frame's own selection does not come back as a choice.
    pFrame->SetLCID(0x040C);
    EXPECT_EQ(pFrame->GetLCID(), 0x040Cu);
    EXPECT_EQ(pFrame->GetActiveDocFrame()->GetLCID(), 0x0409u);
}

TEST_F(VekAppTest, StyleToolsFollowTheRichTextControlThatHasTheFocus)
{
    CMainFrame* pFrame = Start();
    // Owned by the frame as its parent and deleted at the end of the test.
    auto* pEdit = new CRichEdit(pFrame);
    pEdit->setPlainText(QStringLiteral("text"));
    pEdit->selectAll();
    // UM_STYLEENABLE makes this control the target of the style tools; button 20 on the strip is
    // Bold, enabled but unchecked for plain text.
    CWindowMessage enable(UM_STYLEENABLE, pEdit);
    QApplication::sendEvent(pFrame, &enable);
    EXPECT_EQ(pFrame->GetStyleEdit(), pEdit);
    QAction* pBoldButton = pFrame->GetToolStrip()->actions()[20];
    EXPECT_TRUE(pBoldButton->isEnabled());
    EXPECT_FALSE(pBoldButton->isChecked());
    // Bold is applied to the selected text, and the button's check follows what the control
    // reports.
    pFrame->OnCommand(ID_STYLE_BOLD);
    EXPECT_EQ(pEdit->OnUpdateBold(), Qt::Checked);
    EXPECT_TRUE(pBoldButton->isChecked());

    // UM_STYLECLEAR removes the target, so Bold is disabled and unchecked again.
    CWindowMessage clear(UM_STYLECLEAR, pEdit);
    QApplication::sendEvent(pFrame, &clear);
    EXPECT_EQ(pFrame->GetStyleEdit(), nullptr);
    EXPECT_FALSE(pBoldButton->isEnabled());
    EXPECT_FALSE(pBoldButton->isChecked());
    delete pEdit;
}

TEST_F(VekAppTest, ColorsReachEveryOpenSpecification)
{
    CMainFrame* pFrame = Start();
    ASSERT_TRUE(m_pApp->NewFile(Path("c1.VEK")));
    ASSERT_TRUE(m_pApp->NewFile(Path("c2.VEK")));
    ASSERT_EQ(pFrame->GetDocFrames().size(), 2);
    // New documents start with line colours on; View > Colors turns them off in every open
    // document and in the frame's own state.
    for (CVekFrame* p : pFrame->GetDocFrames())
        EXPECT_TRUE(p->GetDocument()->GetLineColor());
    FindAction(pFrame->GetDocumentMenu(), ID_VIEW_COLORS)->trigger();
    VEK_WAIT_TRUE(!pFrame->GetFlags().bShowColors);
    for (CVekFrame* p : pFrame->GetDocFrames())
        EXPECT_FALSE(p->GetDocument()->GetLineColor());
    EXPECT_FALSE(pFrame->GetLineColorState());
    // The window list numbers both, the active one checked.
    EXPECT_TRUE(FindAction(pFrame->GetDocumentMenu(), ID_WINDOW_FIRST)
                    ->text()
                    .startsWith(QStringLiteral("&1 c1.VEK: ")));
    EXPECT_TRUE(FindAction(pFrame->GetDocumentMenu(), ID_WINDOW_FIRST + 1)
                    ->text()
                    .startsWith(QStringLiteral("&2 c2.VEK: ")));
    // c2 was created last, so it is the active window and its entry is checked.
    EXPECT_TRUE(FindAction(pFrame->GetDocumentMenu(), ID_WINDOW_FIRST + 1)->isChecked());
}

TEST_F(VekAppTest, CheckMessagesDropsCommandsAndSeesAQuit)
{
    CMainFrame* pFrame = Start();
    ASSERT_TRUE(pFrame->GetToolStrip()->isVisible());
    // A command clicked while a job pumps events does not run inside the job.
    QCoreApplication::postEvent(pFrame, CWindowMessage::Command(ID_VIEW_TOOLBAR));
    // With no quit pending, CheckMessages returns true; the command posted to the frame is
    // discarded rather than run, so the toolbar stays shown, and the checking flag is clear again
    // afterwards.
    EXPECT_TRUE(CVekApp::CheckMessages());
    EXPECT_TRUE(pFrame->GetToolStrip()->isVisible());
    EXPECT_FALSE(CVekApp::IsCheckingMessages());

    // A pending Quit makes it return false.
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    EXPECT_FALSE(CVekApp::CheckMessages());
}

TEST_F(VekAppTest, ProgressGoesToTheStatusPaneOrAHiddenDialogOnTheClock)
{
    CMainFrame* pFrame = Start();
    std::int64_t now = 0;
    // The clock reads the test's variable, so time moves only when the test sets now, here in
    // milliseconds.
    CVekProgress progress(pFrame, [&now] { return now; });
    // Status-pane progress over 10 steps: one step sets the bar to 1, and ending removes the
    // progress from the pane.
    progress.StartStatus(QStringLiteral("Counting"), 10);
    EXPECT_TRUE(pFrame->GetStatusBar()->IsInProgress());
    progress.StepStatus();
    EXPECT_EQ(pFrame->GetStatusBar()->GetProgress()->value(), 1);
    progress.EndStatus();
    EXPECT_FALSE(pFrame->GetStatusBar()->IsInProgress());

    progress.OpenDialog(QStringLiteral("Checking"), QStringLiteral("Elements"), 100, 1);
    ASSERT_NE(progress.GetDialog(), nullptr);
    EXPECT_FALSE(progress.GetDialog()->isVisible());
    // Ten milliseconds after the first step, the dialog stays hidden.
    now = 10;
    EXPECT_TRUE(progress.StepDialog());
    EXPECT_FALSE(progress.GetDialog()->isVisible());
    now = 1000; // 2 of 100 after a second: far more than two seconds to go
    EXPECT_TRUE(progress.StepDialog());
    EXPECT_TRUE(progress.GetDialog()->isVisible());
    EXPECT_EQ(progress.GetDialog()->windowTitle(), QStringLiteral("Checking"));
    // Cancel makes the next step return false, and CloseDialog discards the dialog.
    progress.GetDialog()->CancelButton()->click();
    EXPECT_FALSE(progress.StepDialog());
    progress.CloseDialog();
    EXPECT_EQ(progress.GetDialog(), nullptr);
}

TEST_F(VekAppTest, HelpLinksAskTheMainWindowAndStaticLinksOpenThroughTheShell)
{
    ASSERT_TRUE(vektest::WriteFile(Path("machine.ini"), "[General]\nHelp Path=/opt/vek/help/index.htm\n"));
    CMainFrame* pFrame = Start();
    // A help link opens its context, here 2200, through the main window's help and marks itself
    // visited; once it is disabled, even an emitted clicked opens nothing.
    auto* pLink = new CHelpLinkCtrl(QStringLiteral("More about this"), 2200, pFrame);
    pLink->click();
    ASSERT_EQ(m_shell.Urls().size(), 1);
    EXPECT_EQ(m_shell.Urls()[0].fragment(), QStringLiteral("cshid=2200"));
    EXPECT_TRUE(pLink->IsVisited());
    pLink->setEnabled(false);
    emit pLink->clicked();
    EXPECT_EQ(m_shell.Urls().size(), 1);

    // A static link opens its address through the shell, and it is marked visited only when the
    // shell reports success, as the second link shows after SetResult(false).
    CStaticLink site(QStringLiteral("https://www.brenlow.com/"));
    QTest::mouseClick(&site, Qt::LeftButton);
    ASSERT_EQ(m_shell.Urls().size(), 2);
    EXPECT_EQ(m_shell.Urls()[1], QUrl(QStringLiteral("https://www.brenlow.com/")));
    EXPECT_TRUE(site.IsVisited());
    m_shell.SetResult(false);
    CStaticLink other(QStringLiteral("Support"), QStringLiteral("https://www.brenlow.com/support/"));
    QTest::mouseClick(&other, Qt::LeftButton);
    ASSERT_EQ(m_shell.Urls().size(), 3);
    EXPECT_EQ(m_shell.Urls()[2], QUrl(QStringLiteral("https://www.brenlow.com/support/")));
    EXPECT_FALSE(other.IsVisited());
}

TEST_F(VekAppTest, AMaximisedDocumentWindowShowsRestoreAndCloseOnTheMenuStrip)
{
    CMainFrame* pFrame = Start();
    ASSERT_TRUE(m_pApp->NewFile(Path("max.VEK")));
    // The restore and close buttons on the menu strip appear only after an idle update while the
    // document window is maximised.
    pFrame->OnIdleUpdateCmdUI();
    EXPECT_FALSE(pFrame->GetRestoreButton()->isVisible());
    pFrame->GetActiveDocFrame()->showMaximized();
    pFrame->OnIdleUpdateCmdUI();
    EXPECT_TRUE(pFrame->GetRestoreButton()->isVisible());
    EXPECT_TRUE(pFrame->GetCloseButton()->isVisible());
    // The new specification was never saved: Cancel keeps it, No closes it and drops the new file.
    pFrame->GetCloseButton()->click();
    // The first close asks Yes/No/Cancel and, with no answer queued, the window stays open.
    VEK_WAIT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].buttons, platform::Buttons::YesNoCancel);
    EXPECT_EQ(pFrame->GetDocFrames().size(), 1);
    // No is queued for the next prompt, so the second close shuts the window and removes the file
    // that was never saved; the next idle update hides the close button.
    m_prompt.Answer(platform::Button::No);
    pFrame->GetCloseButton()->click();
    VEK_WAIT_TRUE(pFrame->GetDocFrames().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path("max.VEK")));
    pFrame->OnIdleUpdateCmdUI();
    EXPECT_FALSE(pFrame->GetCloseButton()->isVisible());
}

TEST_F(VekAppTest, PrintSetupShowsThePrintDialog)
{
    CMainFrame* pFrame = Start();
    bool bShown = false;
    // trigger does not return while the modal print dialog is open, so a timer started beforehand
    // checks every 10 ms for that dialog and rejects it, which lets trigger return.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* pDlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            bShown = true;
            pDlg->reject();
        }
    });
    poll.start();
    FindAction(pFrame->GetEmptyMenu(), ID_FILE_PRINT_SETUP)->trigger();
    VEK_WAIT_TRUE(bShown);
}

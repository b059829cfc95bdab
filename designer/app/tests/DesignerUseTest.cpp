// The designer with its real pages and product commands, driven offscreen through keys and clicks.
#include "designer/build/BuildAI.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/OptsItems.h"
#include "designer/pages/PageInstall.h"
#include "designer/products/ui/ProductInstall.h"
#include "designer/settings/SaveBuildDlg.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "designer/shell/tests/SubjectSpec.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/FileDialog.h"
#include "testsupport/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Installed as the user default locale for every test through m_lcid, so the English menu and
// dialog texts below can be matched.
constexpr DWORD kEnglish = 0x0409;

using vektest::FindAction;

// Finds the top-level menu titled "&Window"; returns null when there is none.
QMenu* WindowMenu(QMenuBar* pBar)
{
    for (QAction* pTop : pBar->actions())
        if (pTop->menu() && pTop->text() == QLatin1String("&Window"))
            return pTop->menu();
    return nullptr;
}

// The window list's items and whether each is ticked.
QList<std::pair<QString, bool>> WindowItems(QMenuBar* pBar)
{
    // Keeps only actions whose id lies in [ID_WINDOW_FIRST, ID_WINDOW_FIRST + 100). Each keeps the
    // second space-separated word of its text, so "&1 b.VEK:" gives "b.VEK:".
    QList<std::pair<QString, bool>> items;
    for (QAction* p : WindowMenu(pBar)->actions()) {
        const UINT nID = p->data().toUInt();
        if (nID >= ID_WINDOW_FIRST && nID < ID_WINDOW_FIRST + 100)
            items.append({ p->text().section(QLatin1Char(' '), 1, 1), p->isChecked() });
    }
    return items;
}

// The outline and the bright parts of a picture: what tells two pictures apart
// once their colours are set aside.
QByteArray Shape(const QIcon& icon, int nSize)
{
    // The icon is rendered at the strip's size as ARGB32, so pixel() gives alpha and colour.
    const QImage image = icon.pixmap(nSize, nSize).toImage().convertToFormat(QImage::Format_ARGB32);
    // First pass: the darkest and brightest gray among the opaque pixels (alpha above 128).
    int nMin = 255;
    int nMax = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                nMin = std::min(nMin, qGray(image.pixel(x, y)));
                nMax = std::max(nMax, qGray(image.pixel(x, y)));
            }
    // Second pass, one character per pixel: '.' for transparent, 'o' at or above the midpoint
    // gray, 'x' below it. With grays 40..200, a gray of 120 gives 240 >= 240, so 'o'. Hue plays no
    // part.
    QByteArray shape;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            shape.append(qAlpha(px) <= 128 ? '.' : (2 * qGray(px) >= nMin + nMax ? 'o' : 'x'));
        }
    return shape;
}

QString ShotFolder()
{
    // A folder beside the test executable, created if missing.
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    return strFolder;
}

void Shot(QWidget* p, const QString& name)
{
    // Lets pending paints finish before the widget is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(p->grab().toImage().save(ShotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

class DesignerUseTest : public ::testing::Test
{
protected:
    // Runs once per suite, before any test creates the application.
    static void SetUpTestSuite()
    {
        InstallElementPages();
        InstallProductCommands();
    }
    void SetUp() override
    {
        // Profile and machine settings go to the test's temporary folder, so each test starts from
        // empty settings.
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        m_pMain = m_pApp->GetFrame();
        // A fixed size so geometry expectations and screenshots are the same on every run.
        m_pMain->resize(1270, 990);
        m_pMain->show();
    }
    void TearDown() override
    {
        // The application goes first, while the profile still points at the temporary folder.
        m_pApp.reset();
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }

    // A saved specification holding one numeric question.
    CVekFrame* Spec(const char* pszName = "use.VEK")
    {
        return vekshelltest::NewSubjectSpec(*m_pApp, *m_pMain, m_dir.filePath(QString::fromLatin1(pszName)));
    }

    // The program started again over the same profile.
    void Restart()
    {
        // The old instance is destroyed before the new one starts over the same profile, so the
        // new one reads what the old one left.
        m_pApp.reset();
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        m_pMain = m_pApp->GetFrame();
        m_pMain->resize(1270, 990);
        m_pMain->show();
    }
    QRect ClientArea() const { return m_pMain->GetMdiArea()->viewport()->rect(); }

    // Answers the next save-build dialog: notes its filters, picks the filter
    // at nFilter (-1: leaves it) with the keyboard, types strName, accepts.
    void AnswerSaveDialog(const QString& strName, int nFilter = -1, const QString& strDir = QString())
    {
        // Parented to the main frame and started before the command, so it fires while the dialog
        // is open. Each tick checks whether a save-build dialog is the active modal widget.
        auto* pTimer = new QTimer(m_pMain);
        pTimer->setInterval(20);
        QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, strName, nFilter, strDir, this] {
            auto* pDialog = qobject_cast<CSaveBuildDlg*>(QApplication::activeModalWidget());
            if (!pDialog)
                return;
            // Stopped and deleted on its first hit, so it answers exactly one dialog.
            pTimer->stop();
            pTimer->deleteLater();
            // The filters and the default choice are noted before any keys change them.
            m_filters = pDialog->nameFilters();
            m_strSelectedFilter = pDialog->selectedNameFilter();
            // Keeps a repeated build into the same file from asking about overwriting.
            pDialog->setOption(QFileDialog::DontConfirmOverwrite);
            if (nFilter >= 0) {
                auto* pTypes = pDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                ASSERT_NE(pTypes, nullptr);
                pTypes->setFocus();
                // Presses Down nFilter times from the default filter. With RTF first, nFilter 1
                // picks CSV.
                for (int i = 0; i < nFilter; ++i)
                    QTest::keyClick(pTypes, Qt::Key_Down);
            }
            // Picks the bare name, or the name joined to strDir when a folder is given.
            vektest::ChooseFile(pDialog, strDir.isEmpty() ? strName : QDir(strDir).filePath(strName));
        });
        pTimer->start();
    }
    // True if any prompt text so far starts with strStart.
    bool Asked(const QString& strStart) const
    {
        for (const QString& s : m_prompt.Texts())
            if (s.startsWith(strStart))
                return true;
        return false;
    }

    QStringList m_filters;
    QString m_strSelectedFilter;
    QTemporaryDir m_dir;
    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglish };
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, so it installs an already built prompt. m_pApp is declared later,
    // so it is destroyed before the prompt is uninstalled.
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    std::unique_ptr<CVekApp> m_pApp;
    CMainFrame* m_pMain = nullptr;
};

} // namespace

// ---- document windows ----

TEST_F(DesignerUseTest, ANewDocumentWindowFillsTheClientAreaOrTakesTheRememberedPlacement)
{
    CVekFrame* pFrame = Spec("first.VEK");
    ASSERT_NE(pFrame, nullptr);
    // A new document window fills the MDI client area exactly.
    EXPECT_EQ(pFrame->geometry(), ClientArea());
    Shot(m_pMain, QStringLiteral("vek_new_document_window"));

    struct Row
    {
        const char* pszWhat;
        QRect placed; // set by the user before closing; empty: maximised
        QRect expected; // invalid: the client area
        bool bMaximized;
    };
    // In the third row the window is pulled back to 670,502, so its right edge is at 670 + 600 =
    // 1270 and its bottom at 502 + 400 = 902. The check then intersects it with the client area.
    const Row rows[] = {
        { "moved and sized", QRect(40, 30, 700, 500), QRect(40, 30, 700, 500), false },
        { "maximised", QRect(), QRect(40, 30, 700, 500), true },
        { "partly outside the area", QRect(900, 600, 600, 400), QRect(670, 502, 600, 400), false },
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pszWhat);
        // An invalid rect means the user maximised the window instead.
        if (r.placed.isValid())
            pFrame->setGeometry(r.placed);
        else
            pFrame->showMaximized();
        QApplication::processEvents();
        // Closing saves the placement, and the restart reopens the file to see whether it was
        // kept.
        pFrame->close();
        VEK_WAIT_EQ(m_pMain->GetDocFrames().size(), 0);
        // The placement is the program's: a new start finds it.
        Restart();
        ASSERT_TRUE(m_pApp->OpenDocumentFile(m_dir.filePath(QStringLiteral("first.VEK"))));
        pFrame = m_pMain->GetActiveDocFrame();
        ASSERT_NE(pFrame, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(pFrame->isMaximized(), r.bMaximized);
        if (!r.bMaximized) {
            const QRect area = ClientArea();
            EXPECT_EQ(pFrame->geometry(), r.expected.intersected(area)) << ++n;
        }
        // Restored so the next row's setGeometry applies to a normal window.
        if (r.bMaximized)
            pFrame->showNormal();
    }
}

// ---- the modified flag around builds ----

TEST_F(DesignerUseTest, ABuildSavesWhatItWritesBackAndNothingAsksToSaveAfterIt)
{
    CVekFrame* pFrame = Spec();
    ASSERT_NE(pFrame, nullptr);
    CVekDoc* pDoc = pFrame->GetDocument();
    ASSERT_FALSE(pDoc->IsModified());
    // Refreshes command state before the action is looked up by its numeric id.
    m_pMain->OnIdleUpdateCmdUI();
    QAction* pCapi = FindAction(m_pMain->GetDocumentMenu(), 32778);
    ASSERT_NE(pCapi, nullptr);

    const QString strMur = m_dir.filePath(QStringLiteral("out/Built.MUR"));
    const QString strOut = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("out"))));
    // Builds twice. Each round must show only the completion message and leave the document
    // unmodified.
    for (int nBuild = 1; nBuild <= 2; ++nBuild) {
        SCOPED_TRACE(nBuild);
        m_prompt.Reset();
        m_prompt.Answer(platform::Button::No); // not tried out
        AnswerSaveDialog(QStringLiteral("Built.MUR"), -1, strOut);
        pCapi->trigger();
        VEK_WAIT_TRUE(Asked(QStringLiteral("The requested product has been built.")))
            << m_prompt.Texts().join(u'|').toStdString();
        // Each product type of the build is its own entry.
        EXPECT_EQ(m_filters,
            (QStringList { QStringLiteral("Automated Interview Control File (*.MUR)"),
                QStringLiteral("All Files (*)") }));
        // Exactly one prompt each round, so nothing asked to save.
        EXPECT_EQ(m_prompt.Texts().size(), 1) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_FALSE(pDoc->IsModified());
    }
    EXPECT_TRUE(QFileInfo::exists(strMur));

    // File > Close right after asks nothing, and the file holds the folder the build chose.
    m_prompt.Reset();
    FindAction(m_pMain->GetDocumentMenu(), ID_FILE_CLOSE)->trigger();
    VEK_WAIT_EQ(m_pMain->GetDocFrames().size(), 0);
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    ASSERT_TRUE(m_pApp->OpenDocumentFile(m_dir.filePath(QStringLiteral("use.VEK"))));
    CVekDoc* pReopened = m_pMain->GetActiveDocFrame()->GetDocument();
    // The options read back must be freed with FreeBuildOptions.
    CBuildItems* pItems = pReopened->ReadBuildOptions(BUILD_MODE_CAPI);
    auto* pAI = dynamic_cast<CBuildAIItems*>(pItems);
    ASSERT_NE(pAI, nullptr);
    // The build's output folder is written back, with a trailing slash.
    EXPECT_EQ(QDir::fromNativeSeparators(pAI->m_strWord3),
        m_dir.filePath(QStringLiteral("out")) + QLatin1Char('/'));
    pReopened->FreeBuildOptions(pItems);
}

TEST_F(DesignerUseTest, AnEditBeforeABuildIsStillAskedAbout)
{
    CVekFrame* pFrame = Spec();
    ASSERT_NE(pFrame, nullptr);
    CVekDoc* pDoc = pFrame->GetDocument();
    // An unsaved edit made before the build.
    pDoc->SetModifiedFlag(true);
    m_pMain->OnIdleUpdateCmdUI();
    // Cancel to the save question leaves the edit unsaved, so the document stays modified.
    m_prompt.Answer(platform::Button::Cancel); // keep the edit unsaved: no build
    FindAction(m_pMain->GetDocumentMenu(), 32778)->trigger();
    VEK_WAIT_TRUE(!m_prompt.Texts().isEmpty());
    EXPECT_TRUE(Asked(QStringLiteral("Save changes"))) << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_TRUE(pDoc->IsModified());
}

TEST_F(DesignerUseTest, TheCodebookDialogOffersRtfAndCsvApartAndTheChoiceMakesTheFile)
{
    CVekFrame* pFrame = Spec();
    ASSERT_NE(pFrame, nullptr);
    m_pMain->OnIdleUpdateCmdUI();
    QAction* pCodebook = FindAction(m_pMain->GetDocumentMenu(), 32865);
    ASSERT_NE(pCodebook, nullptr);
    // Four No answers are queued ahead of the command.
    for (int i = 0; i < 4; ++i)
        m_prompt.Answer(platform::Button::No);
    // Filter 1 is CSV, so "book" becomes book.CSV and no RTF file is written.
    AnswerSaveDialog(QStringLiteral("book"), 1);
    pCodebook->trigger();
    VEK_WAIT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("book.CSV"))))
        << m_prompt.Texts().join(u'|').toStdString() << " " << m_filters.join(u'|').toStdString();
    EXPECT_EQ(m_filters,
        (QStringList { QStringLiteral("Codebook Rich Text Format (*.RTF)"),
            QStringLiteral("Codebook CSV (Comma delimited) (*.CSV)"), QStringLiteral("All Files (*)") }));
    // Read before the keyboard moved it, so this is the dialog's default.
    EXPECT_EQ(m_strSelectedFilter, QStringLiteral("Codebook Rich Text Format (*.RTF)"));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("book.RTF"))));
}

// The save dialogs of the printed products are titled after what they save.
TEST_F(DesignerUseTest, TheProductsSaveDialogsAreTitledAfterWhatTheySave)
{
    CVekFrame* pFrame = Spec();
    ASSERT_NE(pFrame, nullptr);
    // Command ids paired with the title each save dialog must have; two ids share a title.
    const std::pair<UINT, const char*> products[] = { { 32865, "Codebook" }, { 32892, "SQL Script File" },
        { 32776, "Questionnaire Rich Text File" }, { 32874, "Questionnaire Rich Text File" } };
    for (const auto& [nID, pszTitle] : products) {
        SCOPED_TRACE(nID);
        m_pMain->OnIdleUpdateCmdUI();
        QAction* pAction = FindAction(m_pMain->GetDocumentMenu(), nID);
        ASSERT_NE(pAction, nullptr);
        ASSERT_TRUE(pAction->isEnabled());
        m_prompt.Reset();
        QString strTitle;
        // A local poll that records the dialog's title and rejects it, so nothing is saved.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto* pDialog = qobject_cast<CSaveBuildDlg*>(QApplication::activeModalWidget())) {
                strTitle = pDialog->windowTitle();
                pDialog->reject();
            }
        });
        poll.start();
        pAction->trigger();
        VEK_WAIT_TRUE(!strTitle.isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(strTitle, QString::fromLatin1(pszTitle));
    }
}

// ---- status bar and window list ----

TEST_F(DesignerUseTest, TheCountsPaneNamesTheElementsOfAnOpenSpecification)
{
    ASSERT_TRUE(m_pApp->NewFile(m_dir.filePath(QStringLiteral("empty.VEK"))));
    // An open but empty specification reads "End of Elements".
    EXPECT_EQ(m_pMain->GetCountsPane()->text(), QStringLiteral("End of Elements"));
    CVekFrame* pFrame = Spec("one.VEK");
    ASSERT_NE(pFrame, nullptr);
    // Selecting the only row shows "Element 1 of 1".
    pFrame->GetDocument()->ChangeSelectionToRow(0, false, false);
    EXPECT_EQ(m_pMain->GetCountsPane()->text(), QStringLiteral("Element 1 of 1"));
    Shot(m_pMain, QStringLiteral("vek_counts_pane"));
    // Answers the save question for the empty specification, which was never saved.
    m_prompt.Answer(platform::Button::No); // the empty one was never saved
    for (CVekFrame* p : m_pMain->GetDocFrames())
        p->close();
    VEK_WAIT_EQ(m_pMain->GetDocFrames().size(), 0);
    // The trailing blank is part of the expected text.
    EXPECT_EQ(m_pMain->GetCountsPane()->text(), QStringLiteral("No questionnaire "));
}

TEST_F(DesignerUseTest, TheWindowMenuTicksTheActiveWindow)
{
    ASSERT_NE(Spec("a.VEK"), nullptr);
    ASSERT_NE(Spec("b.VEK"), nullptr);
    QMenuBar* pBar = m_pMain->GetDocumentMenu();
    QMenu* pMenu = WindowMenu(pBar);
    ASSERT_NE(pMenu, nullptr);
    // The ticked items when the menu opens.
    auto ticked = [pBar, pMenu] {
        // Emits aboutToShow as opening the menu would, then reads which items are ticked.
        emit pMenu->aboutToShow();
        QStringList names;
        for (const auto& [strName, bTicked] : WindowItems(pBar))
            if (bTicked)
                names.append(strName);
        return names;
    };
    // The window opened last, b.VEK, starts out active.
    EXPECT_EQ(ticked(), QStringList { QStringLiteral("b.VEK:") });
    // Rows: the item the user chooses (0 = "&1"), then the one ticked.
    const struct
    {
        UINT nItem;
        const char* pszTicked;
    } rows[] = {
        { 1, "b.VEK:" }, // the active window chosen again
        { 0, "a.VEK:" },
        { 0, "a.VEK:" },
        { 1, "b.VEK:" },
    };
    for (const auto& r : rows) {
        // Item n is the action with id ID_WINDOW_FIRST + n.
        QAction* pItem = FindAction(pBar, ID_WINDOW_FIRST + r.nItem);
        ASSERT_NE(pItem, nullptr);
        pItem->trigger();
        QApplication::processEvents();
        EXPECT_EQ(ticked(), QStringList { QString::fromLatin1(r.pszTicked) }) << r.nItem;
    }
}

// ---- tool strips ----

TEST_F(DesignerUseTest, EveryStripCommandHasAPictureOfItsOwnAndItsTip)
{
    ASSERT_NE(Spec(), nullptr);
    // The element strip shown as well, for the screenshot.
    FindAction(m_pMain->GetDocumentMenu(), ID_VIEW_ELEMBAR)->trigger();
    for (QToolBar* pStrip : { m_pMain->GetToolStrip(), m_pMain->GetElemStrip() }) {
        // Pictures are compared at the strip's own icon size.
        const int nSize = pStrip->iconSize().width();
        std::map<QByteArray, QString> seen;
        int nButtons = 0;
        for (QAction* p : pStrip->actions()) {
            // Separators and actions with no command id are not buttons.
            if (p->isSeparator() || p->data().toUInt() == 0)
                continue;
            ++nButtons;
            SCOPED_TRACE(p->toolTip().toStdString());
            EXPECT_FALSE(p->toolTip().isEmpty());
            EXPECT_FALSE(p->icon().isNull());
            // A shape already in the map fails the emplace and names the tip of the button that
            // had it.
            const auto [it, bNew] = seen.emplace(Shape(p->icon(), nSize), p->toolTip());
            EXPECT_TRUE(bNew) << "same picture as " << it->second.toStdString();
        }
        // Each strip must have at least 11 buttons.
        EXPECT_GE(nButtons, 11);
    }
    Shot(m_pMain, QStringLiteral("vek_tool_strips"));
}

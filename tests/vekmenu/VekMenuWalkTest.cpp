// Every item of vek's menus and tool strips, triggered with a specification open: each enabled item opens a
// window or dialog, asks something, or changes the windows, the document, the clipboard or the files.
#include "tests/vekmenu/VekMenuFixture.h"

#include "designer/shell/ErrorView.h"
#include "designer/shell/FindReplace.h"
#include "designer/shell/VekViews.h"
#include "testsupport/CommandWalk.h"

#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>

#include <set>

namespace {

using namespace vekmenu;

// Items whose whole work is a state the user already sees, reviewed one by one: choosing the
// language the window shows, the window that is active, or the file that is open (its window
// is activated).
const std::set<UINT> kToggles = { ID_LANGUAGE_SELECT_FIRST, ID_WINDOW_FIRST, ID_FILE_MRU_FIRST };

QString Hash(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

class VekMenuWalk : public VekMenuTest
{
protected:
    // What a user can see change: the strips, every window with its view, rows and
    // selection, the other top-level windows, the clipboard and the files.
    QStringList Observe(const QString& strFolder)
    {
        QStringList out;
        if (!m_pApp || !m_pApp->GetFrame())
            return out << QStringLiteral("no program");
        CMainFrame* pMain = m_pApp->GetFrame();
        out << QStringLiteral("main %1 doc %2 strips %3 %4 %5 colors %6 language %7/%8 counts %9")
                   .arg(pMain->isVisible())
                   .arg(pMain->IsDocumentState())
                   .arg(pMain->GetToolStrip()->isVisibleTo(pMain))
                   .arg(pMain->GetElemStrip()->isVisibleTo(pMain))
                   .arg(pMain->statusBar()->isVisibleTo(pMain))
                   .arg(pMain->GetLineColorState())
                   .arg(pMain->GetLanguageBox()->currentIndex())
                   .arg(pMain->GetLanguageBox()->count())
                   .arg(pMain->GetCountsText());
        for (QMdiSubWindow* pWindow : pMain->GetMdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            QString line
                = QStringLiteral("window %1 %2 %3,%4,%5,%6 current %7")
                      .arg(QString::fromLatin1(pWindow->metaObject()->className()), pWindow->windowTitle())
                      .arg(pWindow->x())
                      .arg(pWindow->y())
                      .arg(pWindow->width())
                      .arg(pWindow->height())
                      .arg(pWindow == pMain->GetMdiArea()->currentSubWindow());
            if (auto* pFrame = qobject_cast<CVekFrame*>(pWindow)) {
                CVekDoc* pDoc = pFrame->GetDocument();
                QStringList rows;
                for (UINT n = 0; n < pDoc->GetRowCount(); ++n)
                    rows << QStringLiteral("%1:%2").arg(pDoc->GetType(n)).arg(pDoc->GetTitle(n));
                line += QStringLiteral(" view %1 rows %2 active %3 sel %4-%5 modified %6 undo %7 redo %8")
                            .arg(pFrame->GetActiveViewType())
                            .arg(rows.join(u','))
                            .arg(pDoc->GetActiveRowIndex())
                            .arg(pDoc->GetFirstSelectedRow())
                            .arg(pDoc->GetLastSelectedRow())
                            .arg(pDoc->IsModified())
                            .arg(pDoc->CanUndo())
                            .arg(pDoc->CanRedo());
            } else if (auto* pErrors = qobject_cast<CErrorFrame*>(pWindow)) {
                line += QStringLiteral(" messages %1").arg(pErrors->GetView()->GetRowCount());
            }
            out << line;
        }
        QStringList recent;
        for (QAction* p : vektest::MenuActions(pMain->GetDocumentMenu())) {
            const UINT nID = p->data().toUInt();
            if (nID >= ID_FILE_MRU_FIRST && nID <= ID_FILE_MRU_LAST)
                recent << p->text();
        }
        out << QStringLiteral("recent ") + recent.join(u'|');
        QStringList others;
        for (QWidget* p : QApplication::topLevelWidgets())
            if (p != pMain && p->isVisible())
                others << QString::fromLatin1(p->metaObject()->className()) + QLatin1Char(' ')
                        + p->windowTitle();
        others.sort();
        out << QStringLiteral("top-level ") + others.join(u'|');
        if (const QMimeData* pData = QGuiApplication::clipboard()->mimeData()) {
            for (const QString& strFormat : pData->formats())
                out << QStringLiteral("clipboard %1 %2").arg(strFormat, Hash(pData->data(strFormat)));
        }
        const QFileInfoList files = QDir(strFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& info : files) {
            QFile f(info.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                out << QStringLiteral("file %1 %2").arg(info.fileName(), Hash(f.readAll()));
        }
        out << QStringLiteral("shell %1 %2").arg(m_shell.Urls().size()).arg(m_shell.Programs().size());
        return out;
    }

    // The items of the document's menus, then the standard and the element strip's buttons.
    QList<QAction*> Actions()
    {
        QList<QAction*> out;
        const QList<QAction*> all = vektest::MenuActions(m_pMain->GetDocumentMenu())
            + vektest::StripActions(m_pMain->GetToolStrip()) + vektest::StripActions(m_pMain->GetElemStrip());
        for (QAction* p : all)
            if (!qobject_cast<QWidgetAction*>(p) && p->isVisible())
                out << p;
        return out;
    }

    // A fresh copy of the sample in its own folder, opened in a fresh vek: the window
    // smaller than the client area, row 2 on the clipboard, row 0 selected.
    CVekFrame* StartRun(const QTemporaryDir& run)
    {
        const QString strSpec = run.filePath(QStringLiteral("sample.VEK"));
        EXPECT_TRUE(QFile::copy(m_strSpec, strSpec));
        CVekFrame* pFrame = Start(strSpec);
        if (!pFrame)
            return nullptr;
        pFrame->setGeometry(20, 20, 400, 300);
        CVekDoc* pDoc = pFrame->GetDocument();
        EXPECT_TRUE(pDoc->ChangeSelectionToRow(2, false, false));
        EXPECT_TRUE(pDoc->DoCopy());
        EXPECT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
        pFrame->RefreshRows();
        QCoreApplication::processEvents();
        m_pMain->OnIdleUpdateCmdUI();
        return pFrame;
    }
    void EndRun()
    {
        m_pApp.reset();
        for (QWidget* p : QApplication::topLevelWidgets())
            if (p->isVisible())
                p->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

TEST_F(VekMenuWalk, EveryEnabledItemDoesItsWork)
{
    int nActions = 0;
    {
        QTemporaryDir first;
        ASSERT_NE(StartRun(first), nullptr);
        nActions = static_cast<int>(Actions().size());
        EndRun();
    }
    ASSERT_GT(nActions, 80);
    QStringList idle;
    QStringList walked;
    for (int i = 0; i < nActions; ++i) {
        QTemporaryDir run;
        ASSERT_TRUE(run.isValid());
        m_prompt.Reset();
        ASSERT_NE(StartRun(run), nullptr);
        QAction* pAction = Actions().value(i);
        ASSERT_NE(pAction, nullptr) << i;
        m_pMain->OnIdleUpdateCmdUI();
        if (pAction->isEnabled()) {
            // The item may go while it runs (the window list is rebuilt).
            const QString strName = vektest::ActionName(pAction);
            const UINT nID = pAction->data().toUInt();
            walked << strName;
            const QStringList before = Observe(run.path());
            const qsizetype nPrompts = m_prompt.Log().size();
            const int nAsked = m_pApp->nAsked;
            const int nModal = vektest::TriggerClosingModals(pAction, 2);
            const bool bDid = nModal > 0 || m_pApp->nAsked != nAsked || m_prompt.Log().size() != nPrompts
                || Observe(run.path()) != before;
            if (!bDid && kToggles.count(nID) == 0)
                idle << strName;
        }
        EndRun();
    }
    EXPECT_GT(walked.size(), 50) << walked.join(u'|').toStdString();
    EXPECT_TRUE(idle.isEmpty()) << "enabled without doing anything: " << idle.join(u'|').toStdString();
}

// With the validation messages in front, Edit > Go To, Find Next and Replace && Find Again work on the
// specification behind them, whose window comes in front; Validate waits for its element list.
TEST_F(VekMenuWalk, WithTheMessagesInFrontTheSearchWorksOnTheirSpecification)
{
    for (UINT nID : { ID_EDIT_GOTO, ID_EDIT_FIND_NEXT, ID_EDIT_REPLACE_AGAIN }) {
        QTemporaryDir run;
        CVekFrame* pFrame = StartRun(run);
        ASSERT_NE(pFrame, nullptr);
        // A Subject ID no element defines: validation has a message to show.
        pFrame->GetDocument()->GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("NOSUCH"));
        Trigger(ID_TOOLS_VALIDATE);
        QMdiArea* pArea = m_pMain->GetMdiArea();
        ASSERT_NE(qobject_cast<CErrorFrame*>(pArea->currentSubWindow()), nullptr);
        EXPECT_FALSE(Action(ID_TOOLS_VALIDATE)->isEnabled());
        // The search text is on row 2; nothing to replace it with yet.
        m_pMain->GetFindRouter()->SetStrings(QStringLiteral("live here"), QString(), 0);
        QAction* pAction = Action(nID);
        ASSERT_NE(pAction, nullptr) << nID;
        ASSERT_TRUE(pAction->isEnabled()) << vektest::ActionName(pAction).toStdString();
        const int nModal = vektest::TriggerClosingModals(pAction, 2);
        EXPECT_EQ(pArea->currentSubWindow(), pFrame) << nID;
        CFindTextDlg* pDialog = m_pMain->GetFindRouter()->Dialog();
        switch (nID) {
        case ID_EDIT_GOTO:
            EXPECT_EQ(nModal, 1);
            break;
        case ID_EDIT_FIND_NEXT:
            EXPECT_TRUE(pFrame->IsShowingElementView());
            EXPECT_EQ(pFrame->GetDocument()->GetActiveRowIndex(), 2u);
            break;
        default:
            // Replace asks for the text to put in.
            EXPECT_TRUE(pDialog && pDialog->isVisible());
            break;
        }
        EndRun();
    }
}

// The strip shown while no specification is open: every enabled item does its work too.
TEST_F(VekMenuWalk, EveryEnabledItemWithoutASpecificationDoesItsWork)
{
    const auto start = [this] {
        m_pApp = std::make_unique<TestVekApp>();
        if (!m_pApp->InitInstance({}, false))
            return false;
        m_pMain = m_pApp->GetFrame();
        m_pMain->resize(1100, 800);
        m_pMain->show();
        m_pMain->OnIdleUpdateCmdUI();
        return !m_pMain->IsDocumentState();
    };
    ASSERT_TRUE(start());
    const auto items = [this] {
        QList<QAction*> out;
        for (QAction* p : vektest::MenuActions(m_pMain->GetEmptyMenu()))
            if (p->isVisible())
                out << p;
        return out;
    };
    const int nActions = static_cast<int>(items().size());
    EndRun();
    QStringList idle;
    int nWalked = 0;
    for (int i = 0; i < nActions; ++i) {
        m_prompt.Reset();
        ASSERT_TRUE(start());
        QAction* pAction = items().value(i);
        ASSERT_NE(pAction, nullptr);
        if (pAction->isEnabled()) {
            ++nWalked;
            const QString strName = vektest::ActionName(pAction);
            const QStringList before = Observe(m_dir.path());
            const qsizetype nPrompts = m_prompt.Log().size();
            const int nAsked = m_pApp->nAsked;
            const int nModal = vektest::TriggerClosingModals(pAction);
            const bool bDid = nModal > 0 || m_pApp->nAsked != nAsked || m_prompt.Log().size() != nPrompts
                || Observe(m_dir.path()) != before;
            if (!bDid)
                idle << strName;
        }
        EndRun();
    }
    EXPECT_GE(nWalked, 10);
    EXPECT_TRUE(idle.isEmpty()) << "enabled without doing anything: " << idle.join(u'|').toStdString();
}

// The items that had no handler are offered where they can work.
TEST_F(VekMenuWalk, ValidatePrintAndNewWindowAreOffered)
{
    QTemporaryDir run;
    ASSERT_NE(StartRun(run), nullptr);
    for (UINT nID : { ID_TOOLS_VALIDATE, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_WINDOW_NEW }) {
        QAction* p = Action(nID);
        ASSERT_NE(p, nullptr) << nID;
        EXPECT_TRUE(p->isEnabled()) << nID;
    }
    EndRun();
}

} // namespace

// The warehouse manager's commands through its window: every enabled item of the menus and the tool strip
// does its work, Save Copy As with the corrections-log discard, Save and Compact, Export Reconciliations
// read back by another warehouse, Print Setup and New Window.
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/HuxDialogs.h"
#include "warehouse/ui/IntListModel.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"
#include "warehouse/ui/tests/FilledWarehouse.h"

#include "common/BlockArray.h"
#include "common/ExclusionList.h"
#include "common/VekVersDict.h"
#include "platform/Prompt.h"
#include "testsupport/CommandWalk.h"
#include "warehouse/IntCommands.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhDoc.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <set>

namespace {

using huxtest::NewFileApp;

// hux whose file and set-up dialogs are answered by the test; every one asked is counted.
class TestApp : public NewFileApp
{
public:
    int nAsked = 0;
    bool bCancelAll = false;
    // The Save Copy As answer.
    QString strCopyPath;
    bool bDiscard = false;
    bool bAllowDiscardSeen = false;
    // Print Setup: the orientation it chooses.
    QPageLayout::Orientation orientation = QPageLayout::Landscape;

protected:
    bool ChooseSaveCopy(const QString&, bool bAllowDiscard, QString& strPath, bool& bDiscardOut) override
    {
        ++nAsked;
        bAllowDiscardSeen = bAllowDiscard;
        if (bCancelAll || strCopyPath.isEmpty())
            return false;
        strPath = strCopyPath;
        bDiscardOut = bDiscard;
        return true;
    }
    QString ChooseNewFile(const QString& a, const QString& b, const QString& c, const QString& d) override
    {
        ++nAsked;
        return bCancelAll ? QString() : NewFileApp::ChooseNewFile(a, b, c, d);
    }
    QString ChooseOpenFile(const QString&, const QString&) override
    {
        ++nAsked;
        return {};
    }
    bool ChooseAddFiles(QString&, QStringList&, bool&) override
    {
        ++nAsked;
        return false;
    }
    bool ChooseFolder(QString&, bool&) override
    {
        ++nAsked;
        return false;
    }
    bool RunAddKey(CControlFileKeys&, QString&) override
    {
        ++nAsked;
        return false;
    }
    bool AskNewPassword(QString&) override
    {
        ++nAsked;
        return false;
    }
    bool AskPassword(QString&) override
    {
        ++nAsked;
        return false;
    }
    QString RunImport() override
    {
        ++nAsked;
        return {};
    }
    void RunPrintSetup(QPrinter& printer) override
    {
        ++nAsked;
        printer.setPageOrientation(orientation);
    }
};

// Everything a command can change that a user sees: windows, lists, documents and files.
QStringList Observe(TestApp& app, const QTemporaryDir& dir)
{
    QStringList out;
    CMainFrame* pMain = app.GetMainFrame();
    out << QStringLiteral("main %1 %2 %3 %4")
               .arg(pMain->isVisible())
               .arg(pMain->IsHouseMenu())
               .arg(pMain->findChild<QToolBar*>(QStringLiteral("ToolBar"))->isVisibleTo(pMain))
               .arg(pMain->statusBar()->isVisibleTo(pMain));
    out << QStringLiteral("wh %1 ship %2")
               .arg(app.GetWarehouse() != nullptr)
               .arg(app.GetShipment() != nullptr);
    for (CDocFrame* pFrame : pMain->GetFrames()) {
        CWhDoc* pDoc = pFrame->GetDocument();
        CIntView* pView = pFrame->GetView();
        QStringList rows;
        for (int r = 0; r < pView->GetModel()->rowCount(); ++r)
            rows << QString::number(pView->GetModel()->EntryOfRow(r));
        QStringList sel;
        for (UINT n : pView->SelectedEntries())
            sel << QString::number(n);
        QStringList status;
        for (UINT i = 0; i < pDoc->GetIntCount(); ++i)
            status << QString::number(pDoc->GetIntEntry(i) ? pDoc->GetIntEntry(i)->m_dwAttributeB : 0);
        out << QStringLiteral(
            "frame %1 %2 active %3 modified %4 rows %5 sel %6 sort %7 status %8 geometry %9")
                   .arg(pFrame->windowTitle())
                   .arg(pDoc->GetPathName())
                   .arg(pFrame == pMain->GetActiveFrame())
                   .arg(pDoc->IsModified())
                   .arg(rows.join(u','), sel.join(u','))
                   .arg(pView->GetModel()->SortColumn())
                   .arg(status.join(u','))
                   .arg(QStringLiteral("%1,%2,%3,%4")
                            .arg(pFrame->x())
                            .arg(pFrame->y())
                            .arg(pFrame->width())
                            .arg(pFrame->height()));
    }
    const QFileInfoList files = QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        QFile f(info.absoluteFilePath());
        f.open(QIODevice::ReadOnly);
        out << QStringLiteral("file %1 %2")
                   .arg(info.fileName(),
                       QString::fromLatin1(
                           QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex()));
    }
    return out;
}

// The menu items (submenus walked) and then the tool strip's buttons, in order.
QList<QAction*> Actions(CMainFrame* pMain)
{
    return vektest::MenuActions(pMain->menuBar())
        + vektest::StripActions(pMain->findChild<QToolBar*>(QStringLiteral("ToolBar")));
}

class HuxCommands : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The data folder of another run is not this one's.
        scoped = std::make_unique<platform::ScopedPrompt>(&prompt);
    }
    void TearDown() override
    {
        pApp.reset();
        scoped.reset();
    }
    // hux with STUDY.HOB holding three interviews of SITE.ARN (open as a source),
    // the warehouse's window active with its first row selected.
    void Open() { OpenIn(dir); }
    void OpenIn(const QTemporaryDir& in)
    {
        pApp = std::make_unique<TestApp>();
        huxtest::OpenFilledWarehouse(in, *pApp, pWh, pExport);
        ASSERT_NE(pWh, nullptr);
        // Shown, as a user has it: the bars and the child windows have a place.
        pApp->GetMainFrame()->resize(900, 600);
        pApp->GetMainFrame()->show();
        CDocFrame* pFrame = pApp->FrameOf(pWh);
        pFrame->mdiArea()->setActiveSubWindow(pFrame);
        pFrame->GetView()->SelectEntries({ 0 });
        pApp->GetMainFrame()->UpdateCommands();
    }
    QAction* Action(UINT nID)
    {
        pApp->GetMainFrame()->UpdateCommands();
        return pApp->GetMainFrame()->FindAction(nID);
    }
    // Triggers nID's item, which must be enabled.
    void Trigger(UINT nID)
    {
        QAction* p = Action(nID);
        ASSERT_NE(p, nullptr) << nID;
        ASSERT_TRUE(p->isEnabled()) << nID;
        p->trigger();
    }
    // Deletes the warehouse's interview nEntry through its list, with no reason asked.
    void DeleteInterview(UINT nEntry)
    {
        pWh->m_bReasonDelReq = false;
        pWh->m_bUserNameReq = false;
        CDocFrame* pActive = pApp->GetMainFrame()->GetActiveFrame();
        ASSERT_NE(pActive, nullptr);
        ASSERT_EQ(pActive->GetDocument(), pWh);
        pActive->GetView()->SelectEntries({ nEntry });
        Trigger(INTCMD_DELETE);
    }
    QStringList Identifiers(CWhDoc& doc)
    {
        QStringList out;
        for (UINT i = 0; i < doc.GetIntCount(); ++i)
            if (const CBlockEntry* p = doc.GetIntEntry(i))
                out << p->m_strName
                        + ((p->m_dwAttributeB & INTSTATUS_DELETED) ? QStringLiteral(" deleted") : QString());
        out.sort();
        return out;
    }

    QTemporaryDir dir;
    platform::ScriptedPrompt prompt;
    std::unique_ptr<platform::ScopedPrompt> scoped;
    std::unique_ptr<TestApp> pApp;
    CWhDoc* pWh = nullptr;
    QAction* pExport = nullptr;
};

// Items whose whole work is a state a later command reads, reviewed one by one. Empty:
// each item's effect shows in the window, the documents or the files.
const std::set<UINT> kToggles = {};

// Every enabled item of the menus and the tool strip, run on a fresh window each, opens a
// window or dialog, or changes what the window, a document or the files hold.
TEST_F(HuxCommands, EveryEnabledItemDoesItsWork)
{
    Open();
    const int nActions = static_cast<int>(Actions(pApp->GetMainFrame()).size());
    ASSERT_GT(nActions, 40);
    TearDown();
    QStringList idle;
    int nWalked = 0;
    for (int i = 0; i < nActions; ++i) {
        QTemporaryDir run;
        ASSERT_TRUE(run.isValid());
        scoped = std::make_unique<platform::ScopedPrompt>(&prompt);
        prompt.Reset();
        OpenIn(run);
        if (HasFatalFailure())
            return;
        pApp->bCancelAll = true;
        QAction* pAction = Actions(pApp->GetMainFrame()).value(i);
        ASSERT_NE(pAction, nullptr);
        pApp->GetMainFrame()->UpdateCommands();
        if (pAction->isEnabled()) {
            ++nWalked;
            const QStringList before = Observe(*pApp, run);
            const qsizetype nPrompts = prompt.Log().size();
            const int nAsked = pApp->nAsked;
            const int nModal = vektest::TriggerClosingModals(pAction);
            const bool bDid = nModal > 0 || pApp->nAsked != nAsked || prompt.Log().size() != nPrompts
                || (pApp->GetMainFrame() && Observe(*pApp, run) != before);
            if (!bDid && kToggles.count(pAction->data().toUInt()) == 0)
                idle << vektest::ActionName(pAction);
        }
        // A Save and Compact that started ends before the window goes.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !pApp->GetWarehouse() || !pApp->GetWarehouse()->IsWorkerWriting(); }, 60000))
            << "still writing after " << vektest::ActionName(pAction).toStdString();
        TearDown();
    }
    EXPECT_GT(nWalked, 30);
    EXPECT_TRUE(idle.isEmpty()) << "enabled without doing anything: " << idle.join(u'|').toStdString();
}

// The strip shown while no warehouse is open: every enabled item does its work too.
TEST_F(HuxCommands, EveryEnabledItemWithoutAWarehouseDoesItsWork)
{
    const auto start = [this] {
        pApp = std::make_unique<TestApp>();
        pApp->bCancelAll = true;
        if (!pApp->InitInstance({}, false))
            return false;
        pApp->GetMainFrame()->resize(900, 600);
        pApp->GetMainFrame()->show();
        pApp->GetMainFrame()->UpdateCommands();
        return !pApp->GetMainFrame()->IsHouseMenu();
    };
    ASSERT_TRUE(start());
    const int nActions = static_cast<int>(Actions(pApp->GetMainFrame()).size());
    QStringList idle;
    int nWalked = 0;
    for (int i = 0; i < nActions; ++i) {
        pApp.reset();
        prompt.Reset();
        ASSERT_TRUE(start());
        QAction* pAction = Actions(pApp->GetMainFrame()).value(i);
        ASSERT_NE(pAction, nullptr);
        // The tool strip's buttons belong to the warehouse's strip.
        if (!pAction->isEnabled() || pAction->parent() == pApp->GetMainFrame()->findChild<QToolBar*>())
            continue;
        ++nWalked;
        const QStringList before = Observe(*pApp, dir);
        const qsizetype nPrompts = prompt.Log().size();
        const int nAsked = pApp->nAsked;
        const int nModal = vektest::TriggerClosingModals(pAction);
        const bool bDid = nModal > 0 || pApp->nAsked != nAsked || prompt.Log().size() != nPrompts
            || Observe(*pApp, dir) != before;
        if (!bDid && kToggles.count(pAction->data().toUInt()) == 0)
            idle << vektest::ActionName(pAction);
    }
    EXPECT_GE(nWalked, 10);
    EXPECT_TRUE(idle.isEmpty()) << "enabled without doing anything: " << idle.join(u'|').toStdString();
}

// The items that were greyed are enabled with a warehouse open.
TEST_F(HuxCommands, SavingPrintSetupAndNewWindowAreEnabled)
{
    Open();
    for (UINT nID :
        { ID_FILE_SAVE_COPY, INTCMD_COMPACT, ID_FILE_PRINT_SETUP, ID_WINDOW_NEW, ID_SAVE_RECON }) {
        QAction* p = Action(nID);
        ASSERT_NE(p, nullptr) << nID;
        EXPECT_TRUE(p->isEnabled()) << nID;
    }
}

struct CopyRow
{
    bool bAllow; // the warehouse allows discarding its log
    bool bAsk; // the box is ticked
    bool bDiscarded; // the warehouse's own log is gone afterwards
};

class HuxSaveCopy : public HuxCommands, public testing::WithParamInterface<CopyRow>
{
};

// The copy holds every interview and the log as saved; the warehouse's own log is
// discarded only when it allows that and the box was ticked.
TEST_P(HuxSaveCopy, TheCopyReopensWithEveryInterviewAndTheLogRuleHolds)
{
    const CopyRow row = GetParam();
    Open();
    DeleteInterview(1);
    const int nLog = pWh->GetAuditTrail().GetCount();
    ASSERT_GT(nLog, 0);
    pWh->m_bAllowDiscard = row.bAllow;
    const QStringList ids = Identifiers(*pWh);
    ASSERT_EQ(ids.size(), 3);
    const QString copy = dir.filePath(QStringLiteral("COPY.HOB"));
    pApp->strCopyPath = copy;
    pApp->bDiscard = row.bAsk;
    Trigger(ID_FILE_SAVE_COPY);
    EXPECT_EQ(pApp->bAllowDiscardSeen, row.bAllow);
    EXPECT_EQ(pWh->GetPathName(), dir.filePath(QStringLiteral("STUDY.HOB"))) << "stays on its own file";
    EXPECT_EQ(pWh->GetAuditTrail().GetCount(), row.bDiscarded ? 0 : nLog);
    const QString own = pWh->GetPathName();
    pApp.reset();
    {
        CLocalWhDoc back;
        ASSERT_TRUE(back.OnOpenDocument(copy));
        EXPECT_EQ(Identifiers(back), ids);
        EXPECT_EQ(back.GetAuditTrail().GetCount(), nLog);
    }
    CLocalWhDoc own2;
    ASSERT_TRUE(own2.OnOpenDocument(own));
    EXPECT_EQ(own2.GetAuditTrail().GetCount(), row.bDiscarded ? 0 : nLog);
    EXPECT_EQ(own2.GetIntCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Rows, HuxSaveCopy,
    testing::Values(CopyRow { false, false, false }, CopyRow { false, true, false },
        CopyRow { true, false, false }, CopyRow { true, true, true }));

TEST(HuxSaveCopyDialog, TheDiscardBoxCountsOnlyWhenTheWarehouseAllowsIt)
{
    for (const bool bAllow : { false, true }) {
        CSaveWhouseDlg dlg(QStringLiteral("/tmp/Copy of STUDY.HOB"), bAllow);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Save Copy As"));
        ASSERT_NE(dlg.DiscardBox(), nullptr);
        EXPECT_EQ(
            dlg.DiscardBox()->text(), QStringLiteral("Discard data corrections &log after saving copy"));
        EXPECT_EQ(dlg.DiscardBox()->isEnabled(), bAllow);
        dlg.DiscardBox()->setChecked(true);
        EXPECT_EQ(dlg.Discard(), bAllow);
    }
}

// Save and Compact runs on its worker, reports its end, and leaves a file that reopens
// with every live interview; the deleted one is gone.
TEST_F(HuxCommands, SaveAndCompactLeavesEveryLiveInterview)
{
    Open();
    DeleteInterview(2);
    pWh->m_nThreshold = 0;
    QStringList live = Identifiers(*pWh);
    live.removeIf([](const QString& s) { return s.endsWith(QStringLiteral(" deleted")); });
    ASSERT_EQ(live.size(), 2);
    const QString own = pWh->GetPathName();
    prompt.Reset();
    Trigger(INTCMD_COMPACT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.Texts().isEmpty(); }, 30000));
    EXPECT_EQ(prompt.Texts(), QStringList { QStringLiteral("Save procedure complete.") });
    EXPECT_FALSE(pWh->IsWorkerWriting());
    EXPECT_EQ(Identifiers(*pWh), live);
    EXPECT_EQ(pApp->FrameOf(pWh)->GetView()->GetModel()->rowCount(), 2);
    pApp.reset();
    CLocalWhDoc back;
    ASSERT_TRUE(back.OnOpenDocument(own));
    EXPECT_EQ(Identifiers(back), live);
    // Nothing is left beside the warehouse.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("STUDY")),
        QStringList { QStringLiteral("STUDY.HOB") });
}

// Export Reconciliations writes an .LVN that another warehouse of the same study takes
// in when it is opened there.
TEST_F(HuxCommands, ExportedReconciliationsAreImportedByAnotherWarehouse)
{
    Open();
    ASSERT_GE(pWh->GetStandard(), 0);
    CVekVersDict* pStd = pWh->GetVersion(static_cast<UINT>(pWh->GetStandard()));
    ASSERT_NE(pStd, nullptr);
    CExclusionList list;
    list.Initialize(pStd);
    list.SetName(QStringLiteral("Short"));
    list.SetLabel(QStringLiteral("Without the first number"));
    list.SetStatus(true, 2);
    pStd->AddExList(&list);
    const QString lvn = dir.filePath(QStringLiteral("RECONS.LVN"));
    pApp->strNewFile = lvn;
    Trigger(ID_SAVE_RECON);
    ASSERT_TRUE(QFileInfo(lvn).isFile()) << prompt.Texts().join(u'|').toStdString();
    pApp.reset();

    // The other warehouse holds the same interviews, without the subset.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    pApp = std::make_unique<TestApp>();
    huxtest::OpenFilledWarehouse(other, *pApp, pWh, pExport);
    ASSERT_NE(pWh, nullptr);
    CVekVersDict* pOtherStd = pWh->GetVersion(static_cast<UINT>(pWh->GetStandard()));
    ASSERT_EQ(pOtherStd->GetNumExLists(), 0);
    prompt.Reset();
    EXPECT_EQ(pApp->OpenDocument(lvn, HuxTemplate::Source), nullptr) << "merged, not kept open";
    EXPECT_TRUE(prompt.Texts().join(u'|').contains(QStringLiteral("Export subsets")))
        << prompt.Texts().join(u'|').toStdString();
    ASSERT_EQ(pOtherStd->GetNumExLists(), 1);
    EXPECT_EQ(pOtherStd->GetExList(0)->GetName(), QStringLiteral("Short"));
    EXPECT_EQ(pOtherStd->GetExList(0)->GetLabel(), QStringLiteral("Without the first number"));
}

// An export over an open file is refused and the file stays as it was.
TEST_F(HuxCommands, ExportReconciliationsNeverReplacesAnOpenFile)
{
    Open();
    const QString own = pWh->GetPathName();
    ASSERT_TRUE(pWh->OnSaveDocument(own));
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    pApp->strNewFile = own;
    prompt.Reset();
    Trigger(ID_SAVE_RECON);
    ASSERT_EQ(prompt.Texts().size(), 1);
    EXPECT_TRUE(prompt.Texts().first().contains(QStringLiteral("is open in this program")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Save Copy As onto the file of another open document is refused and that file stays as it was.
TEST_F(HuxCommands, SaveCopyAsNeverReplacesAnotherOpenFile)
{
    Open();
    const QString src = dir.filePath(QStringLiteral("SITE.ARN"));
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    pApp->strCopyPath = src;
    prompt.Reset();
    Trigger(ID_FILE_SAVE_COPY);
    ASSERT_EQ(prompt.Texts().size(), 1);
    EXPECT_TRUE(prompt.Texts().first().contains(QStringLiteral("is open in this program")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Print Setup changes the printer Print then uses.
TEST_F(HuxCommands, PrintSetupSetsTheSharedPrinter)
{
    Open();
    pApp->orientation = QPageLayout::Landscape;
    Trigger(ID_FILE_PRINT_SETUP);
    EXPECT_EQ(pApp->Printer().pageLayout().orientation(), QPageLayout::Landscape);
    pApp->orientation = QPageLayout::Portrait;
    Trigger(ID_FILE_PRINT_SETUP);
    EXPECT_EQ(pApp->Printer().pageLayout().orientation(), QPageLayout::Portrait);
}

// New Window shows the same document in a second list; each list follows the document,
// and closing one window leaves the document open in the other.
TEST_F(HuxCommands, NewWindowIsASecondListOfTheSameDocument)
{
    Open();
    CDocFrame* pFirst = pApp->FrameOf(pWh);
    Trigger(ID_WINDOW_NEW);
    const QList<CDocFrame*> frames = pApp->FramesOf(pWh);
    ASSERT_EQ(frames.size(), 2);
    CDocFrame* pSecond = frames.back() == pFirst ? frames.front() : frames.back();
    EXPECT_EQ(pSecond->GetDocument(), pWh);
    EXPECT_EQ(pSecond->GetView()->GetModel()->rowCount(), 3);
    pApp->GetMainFrame()->GetMdiArea()->setActiveSubWindow(pSecond);
    DeleteInterview(0);
    for (CDocFrame* pFrame : frames) {
        CIntListModel* pModel = pFrame->GetView()->GetModel();
        const QModelIndex index = pModel->index(pModel->RowOfEntry(0), INTCOL_STATUS);
        EXPECT_TRUE(pModel->data(index, Qt::DisplayRole).toString().startsWith(QStringLiteral("Deleted")));
    }
    // The second window closes alone; the warehouse stays open in the first.
    pApp->GetMainFrame()->GetMdiArea()->setActiveSubWindow(pSecond);
    ASSERT_EQ(pApp->GetMainFrame()->GetActiveFrame(), pSecond);
    Trigger(ID_FILE_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(pApp->GetWarehouse(), pWh);
    ASSERT_EQ(pApp->FramesOf(pWh).size(), 1);
    EXPECT_EQ(pApp->FramesOf(pWh).front(), pFirst);
}

} // namespace

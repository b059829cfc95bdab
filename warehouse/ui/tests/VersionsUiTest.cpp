// The Questionnaire Versions dialog and the version details sheet driven through hux's real main window,
// offscreen: a version reconciled from Details and its conversion page read, and an export subset of the
// standard saved from the variables page and kept in the warehouse file.
#include "warehouse/ui/DlgVersions.h"
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"
#include "warehouse/ui/VersSheet.h"

#include "common/BlockArray.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/Prompt.h"
#include "testsupport/FitScreen.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"
#include "warehouse/IntCommands.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/Reconcile.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace intdoctest;

namespace {

// Variables 0-3 with stamps and texts; the second version renames variable 2 and
// gives variable 3 a new stamp and question.
std::unique_ptr<CVekVersDict> Version(DWORD dwModTime, bool bSecond)
{
    // The four variables come from MakeVersion; the test below expects them to be named Q0 to Q3.
    // Each variable is made numeric, and variable v gets the stamp 0x100+v, so variable 2 gets
    // 0x102.
    auto pDict = MakeVersion(dwModTime, 4);
    for (UINT v = 0; v < 4; ++v) {
        CVekVar* pVar = pDict->GetVarInfo(v);
        pVar->m_iType = VARTYPE_NUMERIC;
        pVar->m_dwFlags = VARFLAG_NUMERIC;
        pVar->m_dwElemLo = 0x100 + v;
        pVar->m_strText21 = QStringLiteral("Question %1?").arg(v);
    }
    // Variable 2 keeps its stamp under a new name, which the conversion page shows as "Name
    // Change". Variable 3 keeps its name but gets a new stamp and text, shown as "Recode Needed"
    // with the target Q3A.
    if (bSecond) {
        pDict->GetVarInfo(2)->m_strName = QStringLiteral("RENAMED");
        pDict->GetVarInfo(3)->m_dwElemLo = 0x999;
        pDict->GetVarInfo(3)->m_strText21 = QStringLiteral("Something new?");
    }
    return pDict;
}

// Answers the modal dialogs by their kind: each handler runs once per dialog shown.
class Answerer
{
public:
    Answerer()
    {
        // Every 20 ms the timer looks for a modal widget that has not been handled yet.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(20);
    }
    std::function<void(CDlgVersions*)> onVersions;
    std::function<void(CVersSheet*)> onSheet;
    std::function<void(CDlgExclSave*)> onSave;
    std::function<void(CDlgConv*)> onConv;
    std::function<void(CDlgSelVar*)> onSelVar;
    // The kinds of dialog seen, in the order they appeared; the tests compare this whole list.
    QStringList seen;

private:
    // m_done makes each modal widget get exactly one handler. The handler is posted with the
    // dialog as its context, so it runs after Tick returns, inside the dialog's own event loop.
    // The casts are tried in this order, and the first match wins.
    void Tick()
    {
        QWidget* pModal = QApplication::activeModalWidget();
        if (!pModal || m_done.contains(pModal))
            return;
        m_done.append(pModal);
        if (auto* p = qobject_cast<CDlgSelVar*>(pModal)) {
            seen.append(QStringLiteral("selvar"));
            QTimer::singleShot(0, p, [this, p] { onSelVar(p); });
        } else if (auto* p = qobject_cast<CDlgConv*>(pModal)) {
            seen.append(QStringLiteral("conv"));
            QTimer::singleShot(0, p, [this, p] { onConv(p); });
        } else if (auto* p = qobject_cast<CDlgExclSave*>(pModal)) {
            seen.append(QStringLiteral("save"));
            QTimer::singleShot(0, p, [this, p] { onSave(p); });
        } else if (auto* p = qobject_cast<CVersSheet*>(pModal)) {
            seen.append(QStringLiteral("sheet"));
            QTimer::singleShot(0, p, [this, p] { onSheet(p); });
        } else if (auto* p = qobject_cast<CDlgVersions*>(pModal)) {
            seen.append(QStringLiteral("versions"));
            QTimer::singleShot(0, p, [this, p] { onVersions(p); });
        }
    }
    QTimer m_timer;
    QList<QWidget*> m_done;
};

class TestApp : public CHUXApp
{
};

class VersionsUi : public testing::Test
{
protected:
    // A warehouse file is built holding two versions: stamp 1111 at index 0, which is made the
    // standard, and stamp 2222 at index 1. The file is saved, then opened in a full app, and its
    // frame is made the active subwindow.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("STUDY.HOB"));
        {
            CLocalWhDoc doc;
            ASSERT_TRUE(doc.CreateDocument(m_path));
            doc.SetIdentity(kIdentity);
            auto pFirst = Version(1111, false);
            auto pSecond = Version(2222, true);
            ASSERT_TRUE(WriteOne(doc, *pFirst, 0));
            ASSERT_TRUE(WriteOne(doc, *pSecond, 1));
            doc.SetStandard(0);
            doc.SetModifiedFlag();
            ASSERT_TRUE(doc.OnSaveDocument(m_path));
        }
        m_pApp = std::make_unique<TestApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        ASSERT_NE(m_pApp->OpenWarehouseDoc(m_path), nullptr);
        m_pWh = m_pApp->GetWarehouse();
        ASSERT_NE(m_pWh, nullptr);
        CDocFrame* pFrame = m_pApp->FrameOf(m_pWh);
        pFrame->mdiArea()->setActiveSubWindow(pFrame);
    }
    void TearDown() override { m_pApp.reset(); }
    // The commands are updated first so that the action's enabled state is current. A missing or
    // disabled action returns false without being triggered. Modal dialogs opened by the action
    // are answered by an Answerer's timer.
    bool Trigger(UINT nID)
    {
        m_pApp->GetMainFrame()->UpdateCommands();
        QAction* pAction = m_pApp->GetMainFrame()->FindAction(nID);
        if (!pAction || !pAction->isEnabled())
            return false;
        pAction->trigger();
        return true;
    }

    QTemporaryDir m_dir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    // Members are destroyed in reverse order. So the scope ends before m_prompt is destroyed, and
    // m_pApp goes before both.
    platform::ScopedPrompt m_scope { &m_prompt };
    std::unique_ptr<TestApp> m_pApp;
    CWhDoc* m_pWh = nullptr;
};

TEST_F(VersionsUi, DetailsReconcilesAVersionAndItsConversionPageShowsTheMapping)
{
    Answerer answerer;
    QStringList conversion;
    bool bCancelDisabled = false;
    int nPictureBefore = -1;
    int nPictureAfter = -1;
    answerer.onVersions = [&](CDlgVersions* pDlg) {
        QTreeWidget* pList = pDlg->GetList();
        // UserRole+1 of row 1, the second version, holds its picture code, which is compared with
        // the VPIC_ values.
        nPictureBefore = pList->topLevelItem(1)->data(0, Qt::UserRole + 1).toInt();
        pList->setCurrentItem(pList->topLevelItem(1));
        // "Reconcile now?" Yes, and variable 3 is kept as a new standard variable.
        m_prompt.Answer(platform::Button::Yes);
        m_prompt.Answer(platform::Button::No);
        // OnDetails is called inside the Versions dialog's loop. It reconciles the version using
        // the two queued answers and opens the sheet, and the Answerer hands that sheet to
        // onSheet.
        pDlg->OnDetails();
        nPictureAfter = pList->topLevelItem(1)->data(0, Qt::UserRole + 1).toInt();
        // After a reconcile the Cancel button is off, which is checked below.
        bCancelDisabled
            = !pDlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->isEnabled();
        pDlg->accept();
    };
    answerer.onSheet = [&](CVersSheet* pSheet) {
        EXPECT_EQ(pSheet->windowTitle(), QStringLiteral("Version Details"));
        EXPECT_EQ(pSheet->GetTabs()->count(), 4);
        QTreeWidget* pList = pSheet->GetConvPage()->GetList();
        for (int r = 0; r < pList->topLevelItemCount(); ++r) {
            QTreeWidgetItem* pItem = pList->topLevelItem(r);
            // Each row's three columns are joined with '>'. For example, the renamed variable
            // becomes "RENAMED>Q2>Name Change".
            conversion.append(pItem->text(0) + u'>' + pItem->text(1) + u'>' + pItem->text(2));
        }
        pSheet->accept();
    };
    ASSERT_TRUE(Trigger(INTCMD_VERSIONS));
    // The wait polls until both the Versions dialog and the sheet have been seen.
    VEK_WAIT_TRUE(answerer.seen.size() >= 2);
    EXPECT_EQ(answerer.seen, (QStringList { QStringLiteral("versions"), QStringLiteral("sheet") }));
    EXPECT_EQ(nPictureBefore, VPIC_NOT_RECONCILED);
    EXPECT_EQ(nPictureAfter, VPIC_RECONCILED);
    EXPECT_TRUE(bCancelDisabled);
    EXPECT_EQ(conversion,
        (QStringList { QStringLiteral("Q0>Q0>Identical"), QStringLiteral("Q1>Q1>Identical"),
            QStringLiteral("RENAMED>Q2>Name Change"), QStringLiteral("Q3>Q3A>Recode Needed") }));
    EXPECT_EQ(m_pWh->GetVersionState(1), 2);
    EXPECT_TRUE(
        m_prompt.Texts().contains(QStringLiteral("Variable Q3 is not in the standard version.  Discard it?")))
        << m_prompt.Texts().join(u'|').toStdString();

    // Convert from the menu moves the interview to the standard.
    m_pApp->FrameOf(m_pWh)->GetView()->SelectEntries({ 1 });
    ASSERT_TRUE(Trigger(INTCMD_CONVERT));
    EXPECT_EQ(m_pWh->GetIntEntry(1)->m_nType, 0u);
    const CVekValue* pMoved = m_pWh->GetInterview(1)->GetVarData(4);
    ASSERT_NE(pMoved, nullptr);
    EXPECT_EQ(pMoved->m_lData, ValueOf(1, 3));
}

TEST_F(VersionsUi, ASubsetSavedFromTheStandardsVariablesPageIsKeptInTheFile)
{
    Answerer answerer;
    answerer.onVersions = [&](CDlgVersions* pDlg) {
        // Row 0 is the standard. Its sheet has three tabs, one fewer than a non-standard version's
        // four.
        pDlg->GetList()->setCurrentItem(pDlg->GetList()->topLevelItem(0));
        pDlg->OnDetails();
        pDlg->accept();
    };
    answerer.onSheet = [&](CVersSheet* pSheet) {
        EXPECT_EQ(pSheet->GetTabs()->count(), 3);
        QTreeWidget* pList = pSheet->GetVarsPage()->GetList();
        pList->topLevelItem(3)->setSelected(true);
        pSheet->GetVarsPage()->OnExclude();
        EXPECT_EQ(pList->topLevelItem(3)->text(0), QStringLiteral("*"));
        // Identifiers stay included.
        pList->clearSelection();
        pList->topLevelItem(0)->setSelected(true);
        pSheet->GetVarsPage()->OnExclude();
        EXPECT_EQ(pList->topLevelItem(0)->text(0), QStringLiteral("ID"));
        // OnSave opens CDlgExclSave, which is answered by onSave. The sheet is then printed to a
        // PDF that is read back below.
        pSheet->GetVarsPage()->OnSave();
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("details.pdf")));
        pSheet->Print(printer);
        pSheet->accept();
    };
    answerer.onSave = [&](CDlgExclSave* pDlg) {
        pDlg->NameEdit()->setText(QStringLiteral("1st"));
        pDlg->accept(); // refused: 288
        // After the refusal the dialog stays open, so the same dialog takes the valid name and
        // label.
        pDlg->NameEdit()->setText(QStringLiteral("Short"));
        pDlg->LabelEdit()->setText(QStringLiteral("Without Q3"));
        pDlg->accept();
    };
    ASSERT_TRUE(Trigger(INTCMD_VERSIONS));
    EXPECT_TRUE(m_prompt.Texts().contains(QStringLiteral("Name must begin with a letter.")));
    CVekVersDict* pStd = m_pWh->GetVersion(0);
    ASSERT_EQ(pStd->GetNumExLists(), 1);
    EXPECT_EQ(pStd->GetExList(0)->GetName(), QStringLiteral("Short"));
    EXPECT_EQ(pStd->GetExList(0)->Exclude(3), 1);
    // The file is saved and the app destroyed, so the reopen below reads only what was written to
    // disk.
    ASSERT_TRUE(m_pWh->OnSaveDocument(m_path));
    m_pApp.reset();

    // The printed sheet, read back by an outside reader.
    const QString printed = QString::fromUtf8(vektest::RunTool(
        QStringLiteral("pdftotext"), { m_dir.filePath(QStringLiteral("details.pdf")), QStringLiteral("-") }));
    for (const char* line : { "Vek Warehouse Manager Version Details", "Total Interviews", "Standard", "Q3" })
        EXPECT_TRUE(printed.contains(QString::fromLatin1(line))) << line << "\n" << printed.toStdString();

    CLocalWhDoc again;
    ASSERT_TRUE(again.OnOpenDocument(m_path));
    ASSERT_EQ(again.GetVersion(0)->GetNumExLists(), 1);
    EXPECT_EQ(again.GetVersion(0)->GetExList(0)->GetLabel(), QStringLiteral("Without Q3"));
    EXPECT_EQ(again.GetVersion(0)->GetExList(0)->Exclude(3), 1);
    EXPECT_EQ(again.GetVersion(0)->GetExList(0)->Exclude(2), 0);
}

TEST_F(VersionsUi, AVariableMadeOnTheConversionPageIsKeptAfterACancelAndUndoReconcilesTheVersion)
{
    Answerer answerer;
    bool bUndoEnabled = false;
    answerer.onVersions = [&](CDlgVersions* pDlg) {
        pDlg->GetList()->setCurrentItem(pDlg->GetList()->topLevelItem(1));
        m_prompt.Answer(platform::Button::Yes); // reconcile now
        m_prompt.Answer(platform::Button::No); // keep variable 3
        pDlg->OnDetails();
        // Whether undo is offered is checked right after the reconcile, before it is used.
        bUndoEnabled = pDlg->GetRows().CanUndoReconcile(1);
        m_prompt.Answer(platform::Button::Yes); // undo the reconciliation
        pDlg->OnUndoReconcile();
        pDlg->accept();
    };
    answerer.onSheet = [&](CVersSheet* pSheet) {
        QTreeWidget* pList = pSheet->GetConvPage()->GetList();
        // Row 2 is RENAMED. OnEdit opens CDlgConv, whose OnChange opens CDlgSelVar. There OnNew
        // makes a new standard variable named after RENAMED and selects it. Both dialogs are then
        // cancelled.
        pList->setCurrentItem(pList->topLevelItem(2));
        pSheet->GetConvPage()->OnEdit();
        pSheet->accept();
    };
    answerer.onConv = [&](CDlgConv* pDlg) {
        pDlg->OnChange();
        pDlg->reject();
    };
    answerer.onSelVar = [&](CDlgSelVar* pDlg) {
        pDlg->OnNew();
        EXPECT_EQ(pDlg->GetList()->currentItem()->text(), QStringLiteral("RENAMED"));
        pDlg->reject();
    };
    ASSERT_TRUE(Trigger(INTCMD_VERSIONS));
    EXPECT_EQ(answerer.seen,
        (QStringList { QStringLiteral("versions"), QStringLiteral("sheet"), QStringLiteral("conv"),
            QStringLiteral("selvar") }));
    EXPECT_TRUE(bUndoEnabled);
    // After the undo the version is back to state 1, not the state 2 it had after reconciling.
    EXPECT_EQ(m_pWh->GetVersionState(1), 1);
    // The cancelled dialogs changed no mapping.
    EXPECT_EQ(GetTarget(*m_pWh->GetVersion(1)->GetVarInfo(2)), 2);
    // The standard has six variables: the four first ones, Q3A from the reconcile and RENAMED from
    // OnNew. Both added variables stay after the cancels and the undo, and the reopen below shows
    // they are saved too.
    ASSERT_EQ(m_pWh->GetVersion(0)->GetVarCount(), 6u);
    ASSERT_TRUE(m_pWh->OnSaveDocument(m_path));
    m_pApp.reset();

    CLocalWhDoc again;
    ASSERT_TRUE(again.OnOpenDocument(m_path));
    ASSERT_EQ(again.GetVersion(0)->GetVarCount(), 6u);
    EXPECT_EQ(again.GetVersion(0)->GetVarInfo(4)->m_strName, QStringLiteral("Q3A"));
    EXPECT_EQ(again.GetVersion(0)->GetVarInfo(5)->m_strName, QStringLiteral("RENAMED"));
    EXPECT_EQ(again.GetVersionState(1), 1);
}

// Version Details opens wide enough for its title, its four tabs and the columns of its lists.
TEST_F(VersionsUi, TheDetailsSheetOpensWideEnoughForItsTabsAndColumns)
{
    // The sheet is built directly for version 1, without the Versions dialog, and shown so that
    // its sizes are real.
    CVersSheet sheet(m_pWh, 1);
    ASSERT_EQ(sheet.GetTabs()->count(), 4);
    sheet.show();
    QApplication::processEvents();
    fitscreen::ExpectTitleAndTabsShown(&sheet);
    EXPECT_LE(sheet.width(), fitscreen::kDialogRoom.width());
    for (QWidget* pPage :
        { static_cast<QWidget*>(sheet.GetVarsPage()), static_cast<QWidget*>(sheet.GetConvPage()) }) {
        sheet.GetTabs()->setCurrentWidget(pPage);
        QApplication::processEvents();
        auto* pList = pPage->findChild<QTreeWidget*>();
        ASSERT_NE(pList, nullptr);
        QHeaderView* pHeader = pList->header();
        // Each column must start inside the viewport and show its first 60 px, or all of it if
        // narrower. For example, a 40 px column at x=500 must end by 540.
        for (int c = 0; c < pHeader->count(); ++c) {
            SCOPED_TRACE(pList->headerItem()->text(c).toStdString());
            EXPECT_GE(pHeader->sectionViewportPosition(c), 0);
            EXPECT_LE(pHeader->sectionViewportPosition(c) + std::min(pHeader->sectionSize(c), 60),
                pList->viewport()->width());
        }
    }
}

// A standard chosen in the dialog is not the warehouse's until OK: no version's details are offered
// meanwhile, since they would still call the old standard "Standard".
TEST_F(VersionsUi, DetailsWaitForAStandardChosenHereToBeApplied)
{
    // The dialog is used without exec. The Details button is found by its text, mnemonic included.
    CDlgVersions dlg(m_pWh);
    QPushButton* pDetails = nullptr;
    for (QPushButton* p : dlg.findChildren<QPushButton*>())
        if (p->text() == QStringLiteral("De&tails..."))
            pDetails = p;
    ASSERT_NE(pDetails, nullptr);
    QTreeWidget* pList = dlg.GetList();
    pList->setCurrentItem(pList->topLevelItem(0));
    EXPECT_TRUE(pDetails->isEnabled());
    pList->setCurrentItem(pList->topLevelItem(1));
    // OnStandard marks row 1 as standard only within the dialog. Afterwards Details is off for
    // both rows, and the warehouse standard stays 0 because the dialog is never accepted.
    dlg.OnStandard();
    for (int r = 0; r < 2; ++r) {
        pList->setCurrentItem(pList->topLevelItem(r));
        EXPECT_FALSE(pDetails->isEnabled()) << r;
    }
    EXPECT_EQ(m_pWh->GetStandard(), 0);
}

} // namespace

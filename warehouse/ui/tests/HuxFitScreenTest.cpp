// At 1024x768 hux's interview list shows every column, the dialogs of its commands show all their
// controls with OK and Cancel in sight, and the Interview Details sheet opened through its command is wide
// enough for every column of its values.
#include "warehouse/ui/AuditDialogs.h"
#include "warehouse/ui/DlgPasswords.h"
#include "warehouse/ui/DlgReplace.h"
#include "warehouse/ui/DlgVersions.h"
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/HuxDialogs.h"
#include "warehouse/ui/IntSheet.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"
#include "warehouse/ui/SaveExportDlg.h"
#include "warehouse/ui/VersSheet.h"
#include "warehouse/ui/tests/NewFileApp.h"

#include "common/tests/IntDocTestSupport.h"
#include "platform/Prompt.h"
#include "testsupport/FitScreen.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"
#include "warehouse/ExportData.h"
#include "warehouse/IntCommands.h"
#include "warehouse/IntEdit.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace fitscreen;

// Fixture that builds a three-interview warehouse through hux's own commands. It does this inside
// a main window sized to kScreen, so each test measures widgets at the size under test rather than
// at a default window size.
class HuxFitScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder holds both the generated source file and the new warehouse, so
        // every path below depends on it being valid.
        ASSERT_TRUE(m_dir.isValid());
        const QString src = m_dir.filePath(QStringLiteral("SITE.ARN"));
        // The counts checked later, three interviews in the warehouse and four rows on the values
        // page, both come from the file written here.
        ASSERT_TRUE(vektest::WriteFile(src, intdoctest::MakeFile(3, 4)));
        m_pApp = std::make_unique<huxtest::NewFileApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        CMainFrame* pMain = m_pApp->GetMainFrame();
        // The main frame is resized and shown before any document opens, so the warehouse frame is
        // laid out inside a window of the tested size.
        pMain->resize(kScreen);
        pMain->show();
        // Set before ID_NEW_WAREHOUSE is sent, so the command already has the path when it runs.
        m_pApp->strNewFile = m_dir.filePath(QStringLiteral("STUDY.HOB"));
        m_pApp->OnCommand(ID_NEW_WAREHOUSE);
        m_pWh = m_pApp->GetWarehouse();
        ASSERT_NE(m_pWh, nullptr);
        CDocFrame* pSource = m_pApp->OpenDocument(src, HuxTemplate::Source);
        ASSERT_NE(pSource, nullptr);
        // Every interview of the source is selected and transferred, which is what gives the
        // warehouse the three interviews asserted next.
        pSource->GetView()->selectAll();
        pSource->GetView()->Transfer(m_pWh);
        ASSERT_EQ(m_pWh->GetIntCount(), 3u);
        CDocFrame* pFrame = m_pApp->FrameOf(m_pWh);
        // The warehouse frame is made active and maximised, and pending events are processed. This
        // settles its layout and column widths before any test measures them.
        pFrame->mdiArea()->setActiveSubWindow(pFrame);
        pFrame->showMaximized();
        QApplication::processEvents();
        m_pView = pFrame->GetView();
        // TearDown clears the user again, so the name set here does not carry into later tests.
        HuxCommands().SetUser(QStringLiteral("tester"));
    }
    void TearDown() override
    {
        HuxCommands().SetUser(QString());
        // The transfer left the warehouse modified, so the flag is cleared before the application
        // is destroyed along with its documents.
        m_pWh->SetModifiedFlag(false);
        m_pApp.reset();
    }

    QTemporaryDir m_dir;
    // m_prompt is declared before m_scope, so it already exists when m_scope installs it and it
    // outlives m_scope at destruction.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
    std::unique_ptr<huxtest::NewFileApp> m_pApp;
    CWhDoc* m_pWh = nullptr;
    CIntView* m_pView = nullptr;
};

// Every column of a list or header starts inside its viewport, and the last shows at least nLast pixels.
void ExpectColumnsShown(QHeaderView* pHeader, int nViewport, int nLast, const char* pszWhat)
{
    SCOPED_TRACE(pszWhat);
    // An empty header would pass the loop below without checking anything, so it fails here
    // instead.
    ASSERT_GT(pHeader->count(), 0);
    for (int c = 0; c < pHeader->count(); ++c) {
        const int nLeft = pHeader->sectionViewportPosition(c);
        EXPECT_GE(nLeft, 0) << "column " << c;
        // Capping at nLast lets a wide last column run past the edge while its first nLast pixels
        // show. A 300-pixel column at 900 in a 1000-pixel viewport passes with nLast 60 (960 ≤
        // 1000) but fails with nLast 1000 (1200 > 1000).
        EXPECT_LE(nLeft + std::min(pHeader->sectionSize(c), nLast), nViewport)
            << "column " << c << " at " << nLeft << " of " << nViewport;
    }
}

TEST_F(HuxFitScreen, TheMaximisedListShowsEveryColumn)
{
    // An nLast of 1000 means each column, up to 1000 pixels of it, must lie wholly inside the
    // list's viewport.
    ExpectColumnsShown(m_pView->horizontalHeader(), m_pView->viewport()->width(), 1000, "the list");
    Shot(m_pApp->GetMainFrame(), QStringLiteral("hux_list"));
}

// Opened through its command, the sheet shows the values' every column, on the values page.
TEST_F(HuxFitScreen, TheDetailsSheetOpensWideEnoughForItsColumns)
{
    // The sheet is modal, so trigger() does not return until the sheet closes. The timer runs its
    // checks from inside that modal loop, and bSeen keeps them to the first tick that finds the
    // sheet.
    bool bSeen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* pSheet = qobject_cast<CIntSheet*>(QApplication::activeModalWidget());
        if (!pSheet || bSeen)
            return;
        bSeen = true;
        auto* pTabs = pSheet->findChild<QTabWidget*>();
        ASSERT_NE(pTabs, nullptr);
        // The values page is made current and events are processed, so its list has its real size
        // before it is measured.
        pTabs->setCurrentWidget(pSheet->GetValsPage());
        QApplication::processEvents();
        EXPECT_LE(pSheet->width(), kDialogRoom.width());
        EXPECT_LE(pSheet->height(), kDialogRoom.height());
        QTreeWidget* pList = pSheet->GetValsPage()->GetList();
        EXPECT_EQ(pList->topLevelItemCount(), 4);
        // Only the first 60 pixels of the last value column have to show, so a long last column
        // can still pass.
        ExpectColumnsShown(pList->header(), pList->viewport()->width(), 60, "the values");
        Shot(pSheet, QStringLiteral("hux_details"));
        // Accepting closes the sheet, which ends the modal loop and lets trigger() return to the
        // test.
        pSheet->accept();
    });
    poll.start();
    m_pView->SelectEntries({ 1 });
    // UpdateCommands is run after the selection, so the Details action's enabled state reflects
    // interview 1 being selected before it is checked.
    m_pApp->GetMainFrame()->UpdateCommands();
    QAction* pAction = m_pApp->GetMainFrame()->FindAction(INTCMD_DETAILS);
    ASSERT_NE(pAction, nullptr);
    ASSERT_TRUE(pAction->isEnabled());
    pAction->trigger();
    // Stays false if trigger() returned without the sheet ever becoming the active modal widget.
    EXPECT_TRUE(bSeen);
}

TEST_F(HuxFitScreen, EveryDialogOfTheListsCommandsFits)
{
    // Checks the dialog as it opens, then again on every tab page, since each page can need a
    // different size. It then saves a screenshot named after the dialog's class and hides the
    // dialog before the next one is checked.
    const auto fits = [](QDialog* pDialog, bool bOkCancel) {
        ExpectDialogFits(pDialog);
        ExpectTitleAndTabsShown(pDialog);
        if (bOkCancel)
            ExpectButtonsVisible(pDialog, OkCancel(pDialog));
        if (auto* pTabs = pDialog->findChild<QTabWidget*>()) {
            for (int i = 0; i < pTabs->count(); ++i) {
                pTabs->setCurrentIndex(i);
                QApplication::processEvents();
                SCOPED_TRACE(pTabs->tabText(i).toStdString());
                ExpectDialogFits(pDialog);
            }
        }
        // className gives each dialog type its own screenshot name, for example hux_CIntSheet.
        Shot(pDialog, QStringLiteral("hux_") + QString::fromLatin1(pDialog->metaObject()->className()));
        pDialog->hide();
    };
    {
        // The edit has to begin before the sheet and the value dialog are built on it. The block
        // ends all three before the other dialogs are checked.
        CIntEdit edit(m_pWh, 1, HuxCommands());
        ASSERT_TRUE(edit.Begin());
        CIntSheet sheet(m_pWh, 1, &edit, true);
        fits(&sheet, true);
        CDlgVal val(edit, 2);
        fits(&val, true);
    }
    CDlgOpts opts(m_pWh);
    fits(&opts, true);
    CDlgAuditName name(QStringLiteral("tester"), true);
    fits(&name, true);
    CDlgAuditReason reason;
    fits(&reason, true);
    CDlgAuditComments comments;
    fits(&comments, true);
    CDlgVersions versions(m_pWh);
    fits(&versions, true);
    CVersSheet vers(m_pWh, 0);
    // Dialogs passed with false are still checked for size and title, but are not checked for an
    // OK/Cancel pair.
    fits(&vers, false);
    CWhExport exporter(*m_pWh);
    CSaveExportDlg save(
        exporter.SubsetNames(), 1, m_dir.path(), QString(), EXPORT_SPSS17, m_pWh->m_ExportItems);
    fits(&save, false);
    // Every export type gets its options dialog checked, except the two types that have no
    // options.
    for (const ExportTypeInfo& info : ExportTypes()) {
        if (info.nType == EXPORT_SAS_FORMATS || info.nType == EXPORT_COMMENTS)
            continue; // no options
        SCOPED_TRACE(info.filter);
        CDlgExportOpts dlg(info.nType, m_pWh->m_ExportItems);
        fits(&dlg, true);
    }
    CDlgAddFiles add(m_dir.path());
    fits(&add, false);
    CDlgSelectFolder folder(m_dir.path());
    fits(&folder, false);
}

TEST_F(HuxFitScreen, TheDuplicateQuestionAndThePasswordBoxesFit)
{
    // The same duplicate description serves as both sides of the replace question.
    const IWhFrame::Duplicate side { QStringLiteral("12/15/2026 02:40PM"), 0x4001, 3 };
    CDlgReplace replace(QStringLiteral("Site 1 12"), side, side);
    ExpectDialogFits(&replace);
    ExpectTitleAndTabsShown(&replace);
    // The question's buttons are checked in two pairs, so both Yes and Yes to All are each checked
    // against No.
    ExpectButtonsVisible(&replace, { replace.YesButton(), replace.NoButton() });
    ExpectButtonsVisible(&replace, { replace.YesToAllButton(), replace.NoButton() });
    Shot(&replace, QStringLiteral("hux_CDlgReplace"));
    replace.hide();
    CDlgModifyPsw modify(CIntPassword(), QStringLiteral("tester"), QStringLiteral("Version 2"), true);
    CDlgReadPsw read(CIntPassword(), QStringLiteral("STUDY.HOB"), QStringLiteral("Version 2"));
    CDlgEnterPsw enter;
    CDlgCheckPsw check;
    // Each of the four password boxes goes through the same size, title, OK/Cancel and screenshot
    // checks.
    for (QDialog* pBox : std::initializer_list<QDialog*> { &modify, &read, &enter, &check }) {
        ExpectDialogFits(pBox);
        ExpectTitleAndTabsShown(pBox);
        ExpectButtonsVisible(pBox, OkCancel(pBox));
        Shot(pBox, QStringLiteral("hux_") + QString::fromLatin1(pBox->metaObject()->className()));
        pBox->hide();
    }
}

} // namespace

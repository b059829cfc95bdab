// Export Interviews driven through hux's real main window, offscreen: the menu entry, the save dialog
// answered, the text file written, the choices kept and the folder remembered.
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/tests/NewFileApp.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"
#include "warehouse/ui/SaveExportDlg.h"

#include "common/tests/IntDocTestSupport.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/FileDialog.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestApp = huxtest::NewFileApp;

// hux started with a new warehouse at strWarehouse.
std::unique_ptr<TestApp> StartWithNewWarehouse(const QString& strWarehouse)
{
    // On failure this records a nonfatal failure and returns nullptr, and the caller asserts on
    // that.
    auto pApp = std::make_unique<TestApp>();
    if (!pApp->InitInstance({}, false)) {
        ADD_FAILURE() << "hux did not start";
        return nullptr;
    }
    // strNewFile is set after InitInstance and before ID_NEW_WAREHOUSE, the command that reads it
    // through ChooseNewFile.
    pApp->strNewFile = strWarehouse;
    pApp->OnCommand(ID_NEW_WAREHOUSE);
    return pApp;
}

// Every interview of the data file src transferred into the warehouse through the
// source's window; the warehouse's window is then the active one.
void TransferAll(TestApp& app, CWhDoc* pWh, const QString& src)
{
    // This helper uses ASSERT macros, so it can only return void. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so that its failures stop the test.
    CDocFrame* pSource = app.OpenDocument(src, HuxTemplate::Source);
    ASSERT_NE(pSource, nullptr);
    pSource->GetView()->selectAll();
    // Transfer takes the rows selected by the line before. Without selectAll, nothing would move.
    pSource->GetView()->Transfer(pWh);
    CDocFrame* pFrame = app.FrameOf(pWh);
    pFrame->mdiArea()->setActiveSubWindow(pFrame);
    // Refreshing the commands after switching windows is what lets the callers find Export
    // Interviews enabled.
    app.GetMainFrame()->UpdateCommands();
}

// A folder of the test's own, and the boxes hux shows recorded.
class ExportUi : public testing::Test
{
protected:
    // A failed assertion in SetUp skips the test body, so no test writes into an invalid folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // "SITE.ARN" in the folder with nInterviews interviews of four numeric
    // variables, which the exports carry; empty when it could not be written.
    QString Source(UINT nInterviews)
    {
        // The same steps as the Stata test's source, but every variable is flagged numeric and the
        // number of interviews comes from the caller.
        CIntDoc doc;
        doc.SetDataKind(DATAKIND_AUTOMATED);
        doc.SetIdentity(intdoctest::kIdentity);
        if (!intdoctest::OpenMem(doc, QByteArray()))
            return {};
        auto pDict = intdoctest::MakeVersion(1111, 4);
        for (UINT v = 0; v < pDict->GetVarCount(); ++v)
            pDict->GetVarInfo(v)->m_dwFlags = VARFLAG_NUMERIC;
        for (UINT k = 0; k < nInterviews; ++k)
            if (!intdoctest::WriteOne(doc, *pDict, k))
                return {};
        if (!doc.OnSaveDocument(QString()))
            return {};
        const QString src = dir.filePath(QStringLiteral("SITE.ARN"));
        // An empty string tells the caller that writing failed, and the callers assert on it.
        return vektest::WriteFile(src, intdoctest::FileBytes(doc)) ? src : QString();
    }

    // Members are destroyed in reverse order, so the scope that installs prompt ends before prompt
    // itself, and the folder is removed last.
    QTemporaryDir dir;
    platform::ScriptedPrompt prompt;
    // The scope installs prompt for the fixture's whole life, so every box the program shows is
    // recorded rather than displayed.
    platform::ScopedPrompt scope { &prompt };
};

TEST_F(ExportUi, TheMenuEntryExportsThroughTheSaveDialogAndKeepsTheChoices)
{
    const QString src = Source(3);
    ASSERT_FALSE(src.isEmpty());
    auto pApp = StartWithNewWarehouse(dir.filePath(QStringLiteral("STUDY.HOB")));
    ASSERT_NE(pApp, nullptr);
    CWhDoc* pWh = pApp->GetWarehouse();
    ASSERT_NE(pWh, nullptr);
    CMainFrame* pMain = pApp->GetMainFrame();
    CDocFrame* pFrame = pApp->FrameOf(pWh);
    pFrame->mdiArea()->setActiveSubWindow(pFrame);
    pMain->UpdateCommands();
    QAction* pAction = pMain->FindAction(ID_EXPORT_INTERVIEWS);
    ASSERT_NE(pAction, nullptr);
    // Before any transfer the warehouse has no version, and the export command is off.
    EXPECT_FALSE(pAction->isEnabled()) << "no version yet";

    ASSERT_NO_FATAL_FAILURE(TransferAll(*pApp, pWh, src));
    ASSERT_EQ(pWh->GetIntCount(), 3u);
    // The flag is cleared here so that IsModified below shows the export itself marked the
    // warehouse changed.
    pWh->SetModifiedFlag(false);
    pMain->UpdateCommands();
    ASSERT_TRUE(pAction->isEnabled());

    const QString path = dir.filePath(QStringLiteral("wave1.TXT"));
    // The -1 remains if the dialog never opens.
    int nSubsetShown = -1;
    bool bAnswered = false;
    // Each call queues one answer. With bAccept false, the dialog is rejected after its subset
    // index has been recorded.
    const auto answer = [&](bool bAccept) {
        QTimer::singleShot(0, [&, bAccept] {
            auto* pDlg = qobject_cast<CSaveExportDlg*>(QApplication::activeModalWidget());
            if (!pDlg)
                return;
            // The index is read before anything is changed, so it shows the subset the dialog
            // opened with.
            nSubsetShown = pDlg->SubsetList()->currentIndex();
            bAnswered = true;
            if (!bAccept)
                return pDlg->reject();
            const QString filter = pDlg->nameFilters().at(ExportFilterOfType(EXPORT_TEXT));
            pDlg->selectNameFilter(filter);
            emit pDlg->filterSelected(filter);
            pDlg->SubsetList()->setCurrentIndex(0);
            // ChooseFile completes the dialog with the path, after the type and subset have been
            // set.
            vektest::ChooseFile(pDlg, path);
        });
    };
    answer(true);
    pAction->trigger();
    ASSERT_TRUE(bAnswered) << "the save dialog did not open";
    // On the first open the dialog shows subset 1, the designer's settings. This test changes it
    // to 0.
    EXPECT_EQ(nSubsetShown, 1) << "the designer's settings come first";
    ASSERT_TRUE(QFileInfo::exists(path)) << prompt.Texts().join('|').toStdString();
    EXPECT_TRUE(prompt.Texts().contains(QStringLiteral("3 interview(s) have been exported to %1.").arg(path)))
        << prompt.Texts().join('|').toStdString();
    EXPECT_EQ(pWh->m_nExportType, UINT(EXPORT_TEXT));
    // Subset 0 chosen in the dialog is stored as WH_SUBSET_ALL, and the next opening shows that
    // choice again.
    EXPECT_EQ(pWh->m_iExportSubset, WH_SUBSET_ALL);
    EXPECT_TRUE(pWh->IsModified());
    // The profile keeps the folder of the exported file, so the next dialog opens there.
    EXPECT_EQ(platform::Profile::GetString(
                  QString::fromLatin1(EXPORT_PROFILE_SECTION), QString::fromLatin1(EXPORT_PROFILE_DIR)),
        QFileInfo(path).absolutePath());

    // Reopened, the dialog shows "<all variables>" again; Cancel writes nothing.
    bAnswered = false;
    // The second opening only records the shown subset and cancels. The recorded index of 0 shows
    // that the previous choice was kept.
    answer(false);
    pAction->trigger();
    ASSERT_TRUE(bAnswered);
    EXPECT_EQ(nSubsetShown, 0);
    // The first export left the warehouse modified, so the flag is cleared before the program
    // closes.
    pWh->SetModifiedFlag(false);
    pApp.reset();
}

// With no export remembered, the save dialog opens in the warehouse's folder.
TEST_F(ExportUi, TheFirstExportOpensInTheWarehousesFolder)
{
    // An empty profile entry means no folder is remembered from earlier tests or runs.
    platform::Profile::WriteString(
        QString::fromLatin1(EXPORT_PROFILE_SECTION), QString::fromLatin1(EXPORT_PROFILE_DIR), QString());
    const QString folder = dir.filePath(QStringLiteral("study"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString src = Source(2);
    ASSERT_FALSE(src.isEmpty());
    // The warehouse is placed in a subfolder, so its folder differs from the one that holds the
    // source.
    auto pApp = StartWithNewWarehouse(QDir(folder).filePath(QStringLiteral("STUDY.HOB")));
    ASSERT_NE(pApp, nullptr);
    CWhDoc* pWh = pApp->GetWarehouse();
    ASSERT_NE(pWh, nullptr);
    ASSERT_NO_FATAL_FAILURE(TransferAll(*pApp, pWh, src));
    QAction* pAction = pApp->GetMainFrame()->FindAction(ID_EXPORT_INTERVIEWS);
    ASSERT_NE(pAction, nullptr);
    ASSERT_TRUE(pAction->isEnabled());
    QString strShown;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<CSaveExportDlg*>(QApplication::activeModalWidget());
        if (!pDlg)
            return;
        // Only the folder the dialog opened in is recorded. The dialog is then rejected, and
        // nothing is exported.
        strShown = pDlg->directory().absolutePath();
        pDlg->reject();
    });
    pAction->trigger();
    // Both sides are absolute paths, so relative forms cannot make them differ.
    EXPECT_EQ(strShown, QFileInfo(folder).absoluteFilePath());
    pWh->SetModifiedFlag(false);
    pApp.reset();
}

// The transport export shows "Exporting " and its file while it writes; Cancel there
// leaves no file and no report, and the next export writes it and reports.
TEST_F(ExportUi, TheTransportExportShowsItsProgressAndCancelWritesNothing)
{
    const QString src = Source(3);
    ASSERT_FALSE(src.isEmpty());
    auto pApp = StartWithNewWarehouse(dir.filePath(QStringLiteral("STUDY.HOB")));
    ASSERT_NE(pApp, nullptr);
    CWhDoc* pWh = pApp->GetWarehouse();
    ASSERT_NE(pWh, nullptr);
    ASSERT_NO_FATAL_FAILURE(TransferAll(*pApp, pWh, src));
    ASSERT_EQ(pWh->GetIntCount(), 3u);
    QAction* pAction = pApp->GetMainFrame()->FindAction(ID_EXPORT_INTERVIEWS);
    ASSERT_NE(pAction, nullptr);
    ASSERT_TRUE(pAction->isEnabled());

    const QString path = dir.filePath(QStringLiteral("wave1.xpt"));
    // The first pass cancels during writing and the second lets the export finish, both to the
    // same path.
    for (const bool bCancel : { true, false }) {
        SCOPED_TRACE(bCancel ? "cancelled" : "written");
        prompt.Reset();
        QString strLabel;
        // A repeating zero-interval timer is used because two windows appear in turn: first the
        // save dialog, then the progress dialog that the export shows while it writes. Each tick
        // checks which of them is up.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* pDlg = qobject_cast<CSaveExportDlg*>(QApplication::activeModalWidget())) {
                const QString filter = pDlg->nameFilters().at(ExportFilterOfType(EXPORT_SAS_XPORT));
                pDlg->selectNameFilter(filter);
                emit pDlg->filterSelected(filter);
                vektest::ChooseFile(pDlg, path);
                // A tick that answers the save dialog ends there. The progress dialog is looked
                // for on later ticks.
                return;
            }
            for (QWidget* pWidget : QApplication::topLevelWidgets()) {
                auto* pProgress = qobject_cast<QProgressDialog*>(pWidget);
                if (pProgress && pProgress->objectName() == QLatin1String("ExportProgress")
                    && pProgress->isVisible() && strLabel.isEmpty()) {
                    strLabel = pProgress->labelText();
                    if (bCancel)
                        pProgress->cancel();
                }
            }
        });
        watch.start();
        pAction->trigger();
        // The timer is stopped once trigger() returns, so it does not keep running into the next
        // pass.
        watch.stop();
        // The label is "Exporting " followed by the path in native separators.
        EXPECT_EQ(strLabel, QStringLiteral("Exporting ") + QDir::toNativeSeparators(path));
        if (bCancel) {
            // A cancelled export leaves no file and shows no box, not even the count report.
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_TRUE(prompt.Texts().isEmpty()) << prompt.Texts().join('|').toStdString();
        } else {
            EXPECT_TRUE(QFileInfo::exists(path));
            EXPECT_TRUE(
                prompt.Texts().contains(QStringLiteral("3 interview(s) have been exported to %1.").arg(path)))
                << prompt.Texts().join('|').toStdString();
        }
    }
    pWh->SetModifiedFlag(false);
    pApp.reset();
}

} // namespace

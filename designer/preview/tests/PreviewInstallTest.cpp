// Tests of the preview's hooks in the specification window: closing the specification of a running preview
// quits its runner first, closing another one does not, and the commands the preview does not handle go on
// to the hook installed before it; after a validation with warnings only the list shows the rows it showed.
#include "designer/preview/tests/PreviewTestSpec.h"

#include "designer/preview/ui/PreviewInstall.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekViews.h"
#include "platform/Profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

TEST(PreviewInstallTest, ClosingTheSpecificationOfARunningPreviewQuitsItFirst)
{
    int nEarlierStops = 0;
    CVekFrame::SetPreviewStopHook([&](CVekDoc*) { ++nEarlierStops; });
    CVekFrame::SetCommandHook([](CVekFrame*, UINT nID, bool) { return nID == 1234 ? 1 : -1; });
    InstallPreviewCommands();
    const CVekFrame::PreviewStopHook stop = CVekFrame::SetPreviewStopHook({});
    const CVekFrame::CommandHook commands = CVekFrame::SetCommandHook({});
    ASSERT_TRUE(stop);
    ASSERT_TRUE(commands);

    SpecFile spec;
    SpecFile other;
    Number(spec, QStringLiteral("SUBJECT"), 7);
    Number(spec, QStringLiteral("B"));
    RecordingHost host;
    RecordingRunners runners;
    CPreviewDriver driver(spec.Doc(), host, runners);
    runners.ai.onRun = [&] {
        EXPECT_EQ(RunningPreview(), &driver);
        stop(&other.Doc());
        EXPECT_FALSE(runners.ai.calls.contains(QStringLiteral("Quit")));
        stop(&spec.Doc());
    };
    {
        CRunningPreviewScope running(driver);
        ASSERT_TRUE(driver.OnPreview(1, 1)) << host.texts.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(runners.ai.calls.last(), QStringLiteral("Quit"));
    EXPECT_EQ(RunningPreview(), nullptr);
    EXPECT_EQ(nEarlierStops, 2);
    // Closing with nothing running quits nothing.
    stop(&spec.Doc());
    EXPECT_EQ(runners.ai.calls.count(QStringLiteral("Quit")), 1);
    // Another command goes to the hook before.
    EXPECT_EQ(commands(nullptr, 1234, false), 1);
    EXPECT_EQ(commands(nullptr, 4321, false), -1);
}

TEST(PreviewInstallTest, AfterWarningsOnlyTheListIsWhereTheAuthorLeftItWithTheSelectionBack)
{
    QTemporaryDir dir;
    platform::Profile::SetRoot(dir.filePath(QStringLiteral("profile")));
    platform::Profile::SetMachineFile(dir.filePath(QStringLiteral("machine.ini")));
    const CVekViewTable::PageMaker previous = CVekViewTable::SetPageMaker(
        [](const QString& strClass, QWidget* pParent) { return new CBlockPage(0, strClass, pParent); });
    {
        CVekApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        ASSERT_TRUE(app.NewFile(dir.filePath(QStringLiteral("scroll.VEK"))));
        CVekFrame* pFrame = app.GetFrame()->GetActiveDocFrame();
        ASSERT_NE(pFrame, nullptr);
        CVekDoc& doc = *pFrame->GetDocument();
        for (UINT nRow = 0; nRow < 80; ++nRow) {
            ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
            ASSERT_TRUE(doc.InsertAtActive(ITEM_INFO));
        }
        pFrame->RefreshRows();
        CVekListView* pList = pFrame->GetListView();
        // The author has scrolled well past the selection's last row.
        ASSERT_TRUE(doc.ChangeSelectionToRow(40, false, false));
        ASSERT_TRUE(doc.ChangeSelectionToRow(42, true, false));
        pFrame->RefreshRows();
        pList->SetBottomRow(70);
        const UINT nBottom = pList->GetBottomRow();
        ASSERT_GT(nBottom, 42u);

        CPreviewWindowHost host(&doc, pFrame);
        host.RememberScroll();
        // Validation's messages move the active row and the list with it.
        ASSERT_TRUE(doc.ChangeSelectionToRow(2, false, false));
        pFrame->RefreshRows();
        pList->SetBottomRow(2);
        ASSERT_NE(pList->GetBottomRow(), nBottom);

        host.RestoreAfterWarnings(40, 42);
        EXPECT_EQ(pList->GetBottomRow(), nBottom);
        EXPECT_EQ(doc.GetActiveRowIndex(), 42u);
    }
    CVekViewTable::SetPageMaker(previous);
    platform::Profile::SetRoot({});
    platform::Profile::SetMachineFile({});
}

} // namespace

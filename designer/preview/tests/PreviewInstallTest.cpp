// Tests of the preview's hooks in the specification window: closing the specification of a running preview
// quits its runner first, closing another one does not, and the commands the preview does not handle go on
// to the hook installed before it.
#include "designer/preview/tests/PreviewTestSpec.h"

#include "designer/preview/ui/PreviewInstall.h"
#include "designer/shell/VekFrame.h"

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

} // namespace

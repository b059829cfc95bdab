// Tests of Tools > Preview Options offscreen: the pages load the settings, the log page's controls follow its
// switch and the selection, OK refuses an empty folder (23360) and keeps the sheet open, and OK writes the
// settings back with the log file name made from the title, language and section.
#include "designer/preview/tests/PreviewTestSpec.h"

#include "designer/preview/PreviewStrings.h"
#include "designer/preview/ui/PrevOptsSheet.h"
#include "platform/Prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

// Installs a ScriptedPrompt through ScopedPrompt, so messages are recorded as text instead of
// waiting for a user. prompt is declared before scoped, so it is destroyed after the object that
// refers to it.
class PrevOptsSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Number(spec, QStringLiteral("SUBJECT"), 7);
        YesNo(spec, QStringLiteral("A"));
        Number(spec, QStringLiteral("B"));
        CVekValidator validator(spec.Doc());
        validator.Validate(spec.Doc().GetLCID(), 3, false);
    }
    SpecFile spec;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
};

// The folder field stays disabled until the log switch is on.
TEST_F(PrevOptsSheetTest, TheLogPageFollowsItsSwitchAndTheSelection)
{
    CPrevOptsSheet sheet(spec.Doc());
    CDlgPrevLog* pLog = sheet.Log();
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Preview Options"));
    EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(sheet.Tabs()->tabText(1), QStringLiteral("Log"));
    ASSERT_EQ(pLog->m_pList->topLevelItemCount(), 3);
    EXPECT_EQ(pLog->m_pList->headerItem()->text(0), QStringLiteral("Question Number"));
    EXPECT_FALSE(pLog->m_pFolder->isEnabled());
    pLog->m_pLogOn->setChecked(true);
    EXPECT_TRUE(pLog->m_pFolder->isEnabled());
    EXPECT_FALSE(pLog->m_pInclude->isEnabled());
    pLog->m_pList->topLevelItem(0)->setSelected(true);
    // With only row 0 selected, Include stays off; adding row 2 turns it on. Including then gives
    // SUBJECT and B, so row 0 was already tracked.
    EXPECT_FALSE(pLog->m_pInclude->isEnabled());
    pLog->m_pList->topLevelItem(2)->setSelected(true);
    EXPECT_TRUE(pLog->m_pInclude->isEnabled());
    pLog->m_pInclude->click();
    EXPECT_EQ(pLog->Tracked(), (QStringList { QStringLiteral("SUBJECT"), QStringLiteral("B") }));
    // All tracks all 3 rows. Exclude, with rows 0 and 2 still selected, leaves only A, and Clear
    // empties the list.
    pLog->m_pAll->click();
    EXPECT_EQ(pLog->Tracked().size(), 3);
    pLog->m_pExclude->click();
    EXPECT_EQ(pLog->Tracked(), QStringList { QStringLiteral("A") });
    pLog->m_pClear->click();
    EXPECT_TRUE(pLog->Tracked().isEmpty());
}

TEST_F(PrevOptsSheetTest, OkRefusesAnEmptyFolderThenWritesTheSettings)
{
    QTemporaryDir logs;
    CPrevOptsSheet sheet(spec.Doc());
    // The sheet is shown so that isVisible can tell whether accept closed it.
    sheet.show();
    sheet.General()->m_pMode->button(1)->setChecked(true);
    sheet.General()->m_pAppendName->setChecked(true);
    CDlgPrevLog* pLog = sheet.Log();
    pLog->m_pLogOn->setChecked(true);
    pLog->m_pSection->setText(QStringLiteral("Pilot"));
    pLog->m_pList->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // The log folder is still empty, so OK is refused. The sheet stays open on the Log tab,
    // exactly one prompt with the 23360 text appears, and nothing is written, which is why the
    // mode still reads 0.
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.Tabs()->currentWidget(), pLog);
    ASSERT_EQ(prompt.Texts().size(), 1);
    EXPECT_EQ(prompt.Texts()[0], prevmsg::Get(prevmsg::MSG_REQUIRED));
    EXPECT_EQ(CPreviewSettings::Read(spec.Doc().GetOptions(), spec.Doc().GetLCID()).iMode, 0);

    // The folder is given without a separator; the settings then store it with "/" added.
    pLog->m_pFolder->setText(logs.path());
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    const CPreviewSettings s = CPreviewSettings::Read(spec.Doc().GetOptions(), spec.Doc().GetLCID());
    EXPECT_EQ(s.iMode, 1);
    EXPECT_TRUE(s.bAppendName);
    EXPECT_TRUE(s.bLog);
    EXPECT_EQ(s.strLogFolder, logs.path() + QLatin1Char('/'));
    EXPECT_EQ(s.tracked, QStringList { QStringLiteral("A") });
    // The log name is built from the file title, "En" for the document's language, "Preview" and
    // the section.
    EXPECT_EQ(s.strLogName, spec.Doc().GetFileTitle() + QStringLiteral(" En Preview Pilot"));
}

} // namespace

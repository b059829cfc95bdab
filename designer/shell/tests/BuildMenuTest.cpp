// Build > CAPI Application through the real main window offscreen: the command's state, the save dialog
// answered, the control file written, and "Try it out" starting the interview program with the file.
#include "designer/model/DataItems.h"
#include "designer/model/OptsItems.h"
#include "designer/settings/SaveBuildDlg.h"
#include "designer/shell/BuildCommands.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekViews.h"
#include "designer/shell/tests/SubjectSpec.h"
#include "interview/engine/ZicDoc.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/FileDialog.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr DWORD kEnglish = 0x0409;

using vektest::FindAction;

class BuildMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_previousMaker = CVekViewTable::SetPageMaker(
            [](const QString& strClass, QWidget* pParent) { return new CBlockPage(0, strClass, pParent); });
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        m_pMain = m_pApp->GetFrame();
    }
    void TearDown() override
    {
        m_pApp.reset();
        CVekViewTable::SetPageMaker(m_previousMaker);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }

    // A specification with its Subject ID question, saved.
    CVekFrame* Spec()
    {
        return vekshelltest::NewSubjectSpec(*m_pApp, *m_pMain, m_dir.filePath(QStringLiteral("menu.VEK")));
    }

    // Answers the save dialog, once it shows, with strPath.
    void AnswerSaveDialog(const QString& strPath)
    {
        auto* pTimer = new QTimer(m_pMain);
        pTimer->setInterval(20);
        QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, strPath, this] {
            auto* pDialog = qobject_cast<CSaveBuildDlg*>(QApplication::activeModalWidget());
            if (!pDialog)
                return;
            pTimer->stop();
            pTimer->deleteLater();
            m_strProposed = pDialog->ProposedName();
            // The user agrees to replace an earlier build.
            pDialog->setOption(QFileDialog::DontConfirmOverwrite);
            vektest::ChooseFile(pDialog, strPath);
        });
        pTimer->start();
    }

    QTemporaryDir m_dir;
    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglish };
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    platform::FakeShell m_shell;
    platform::ScopedShell m_scopedShell { &m_shell };
    CVekViewTable::PageMaker m_previousMaker;
    std::unique_ptr<CVekApp> m_pApp;
    CMainFrame* m_pMain = nullptr;
    QString m_strProposed;
};

TEST_F(BuildMenuTest, TheMenuBuildsTheControlFileChosenInTheSaveDialog)
{
    ASSERT_NE(Spec(), nullptr);
    m_pMain->OnIdleUpdateCmdUI();
    QAction* pCapi = FindAction(m_pMain->GetDocumentMenu(), CBuildCommands::ID_BUILD_CAPI);
    ASSERT_NE(pCapi, nullptr);
    EXPECT_TRUE(pCapi->isEnabled());

    const QString strPath = m_dir.filePath(QStringLiteral("Built.MUR"));
    AnswerSaveDialog(strPath);
    m_prompt.Answer(platform::Button::No); // not tried out yet
    pCapi->trigger();
    VEK_WAIT_TRUE(QFileInfo::exists(strPath)) << m_prompt.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_strProposed, QStringLiteral("menu En CAPI.MUR"));
    {
        CZicDoc zic;
        ASSERT_TRUE(zic.OnOpenDocument(strPath, true));
        EXPECT_EQ(zic.GetRowCount(), 1u);
    }
    ASSERT_FALSE(m_prompt.Log().isEmpty());
    EXPECT_TRUE(
        m_prompt.Log().back().text.startsWith(QStringLiteral("The requested product has been built.")));
    EXPECT_TRUE(m_shell.Programs().isEmpty());

    // Built again and tried out: the interview program of this build tree gets the file as its argument.
    AnswerSaveDialog(strPath);
    m_prompt.Reset();
    m_prompt.Answer(platform::Button::Yes);
    pCapi->trigger();
    VEK_WAIT_TRUE(m_shell.Programs().size() == 1) << m_prompt.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_shell.Programs()[0], QStringList({ QStringLiteral(VEK_MUR_EXE), strPath }));

    // A program that cannot be started is reported with the places it was looked for in.
    m_shell.SetResult(false);
    AnswerSaveDialog(strPath);
    m_prompt.Reset();
    m_prompt.Answer(platform::Button::Yes);
    pCapi->trigger();
    VEK_WAIT_TRUE(m_shell.Programs().size() == 2);
    VEK_WAIT_TRUE(m_prompt.Texts().size() >= 2);
    const QString strShown = m_prompt.Texts().constLast();
    EXPECT_TRUE(strShown.startsWith(QStringLiteral("Cannot start mur. It was looked for in:\n")))
        << strShown.toStdString();
    EXPECT_TRUE(strShown.contains(QFileInfo(QStringLiteral(VEK_MUR_EXE)).absolutePath()))
        << strShown.toStdString();
}

// Build > ACASI Application: Yes to the recording script's question opens the
// script through the desktop; where nothing can open it, the user is told where
// it was written instead of being left with no answer at all.
TEST_F(BuildMenuTest, YesToTheRecordingScriptOpensItOrSaysWhereItIs)
{
    ASSERT_NE(Spec(), nullptr);
    m_pMain->OnIdleUpdateCmdUI();
    QAction* pAcasi = FindAction(m_pMain->GetDocumentMenu(), CBuildCommands::ID_BUILD_ACASI);
    ASSERT_NE(pAcasi, nullptr);
    ASSERT_TRUE(pAcasi->isEnabled());
    const QString strPath = m_dir.filePath(QStringLiteral("Built.ELM"));
    const QString strScript = m_dir.filePath(QStringLiteral("menu En Script.RTF"));
    const auto build = [&] {
        AnswerSaveDialog(strPath);
        m_prompt.Reset();
        m_prompt.Answer(platform::Button::Yes); // open the script
        m_prompt.Answer(platform::Button::No); // not tried out
        pAcasi->trigger();
        VEK_WAIT_TRUE(
            m_prompt.Texts().filter(QStringLiteral("The requested product has been built.")).size() == 1)
            << m_prompt.Texts().join(QLatin1Char('|')).toStdString();
    };

    build();
    EXPECT_TRUE(QFileInfo::exists(strScript));
    ASSERT_EQ(m_shell.Urls().size(), 1);
    EXPECT_EQ(m_shell.Urls()[0], QUrl::fromLocalFile(strScript));
    EXPECT_TRUE(m_prompt.Texts().filter(QStringLiteral("No program could be found")).isEmpty());

    m_shell.SetResult(false);
    build();
    EXPECT_EQ(m_shell.Urls().size(), 2);
    const QStringList said = m_prompt.Texts().filter(QStringLiteral("No program could be found to open it."));
    ASSERT_EQ(said.size(), 1) << m_prompt.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(strScript))) << said[0].toStdString();
}

} // namespace

// Build > Data Entry Application from the designer's menu, offscreen: the save dialog answered, the control
// file built beside the specification.
#include "designer/build/BuildDE.h"
#include "designer/model/DataItems.h"
#include "designer/model/ItemKind.h"
#include "designer/model/OptsItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "designer/settings/SaveBuildDlg.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/FileDialog.h"
#include "testsupport/Wait.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// An app whose New dialog returns m_strNewFile and whose Open dialog returns nothing, so File >
// New needs no dialog.
class TestVekApp : public CVekApp
{
public:
    QString m_strNewFile;

protected:
    QString ChooseNewFile() override { return m_strNewFile; }
    QString ChooseOpenFile() override { return {}; }
};

using vektest::FindAction;

// Settings go to a temporary profile and machine file, and the user locale is set to 0x0409; all
// three are put back at the end.
TEST(BuildDEMenu, BuildsFromTheMenuWithTheSaveDialogAnswered)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::Profile::SetRoot(dir.filePath(QStringLiteral("profile")));
    platform::Profile::SetMachineFile(dir.filePath(QStringLiteral("machine.ini")));
    const DWORD dwSaved = platform::locale::SetUserDefaultLcid(0x0409);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scopedPrompt { &prompt };
    platform::FakeShell shell;
    platform::ScopedShell scopedShell { &shell };
    // Prompt answers are consumed in the order they are queued.
    prompt.Answer(platform::Button::Ok); // save the specification first
    prompt.Answer(platform::Button::No); // not tried out
    const QString strSpec = dir.filePath(QStringLiteral("Survey.VEK"));
    const QString strKet = dir.filePath(QStringLiteral("Survey DE.KET"));
    {
        // The app lives in the inner block, so it is destroyed before the profile and locale are
        // restored.
        auto pApp = std::make_unique<TestVekApp>();
        ASSERT_TRUE(pApp->InitInstance({}, false));
        CMainFrame* pFrame = pApp->GetFrame();
        // Set before File > New fires, because ChooseNewFile reads it then.
        pApp->m_strNewFile = strSpec;
        FindAction(pFrame->GetEmptyMenu(), ID_FILE_NEW)->trigger();
        VEK_WAIT_EQ(pFrame->GetDocFrames().size(), 1);
        CVekDoc* pDoc = pFrame->GetActiveDocFrame()->GetDocument();
        // The subject variable option names the variable the data element below declares.
        pDoc->GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
        ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
        ASSERT_TRUE(pDoc->InsertAtActive(ITEM_DATA));
        std::unique_ptr<CElementItems> pItems = pDoc->ReadElement(0);
        ASSERT_NE(pItems, nullptr);
        // The cast is valid because row 0 was just inserted as ITEM_DATA.
        auto& data = static_cast<CDataItems&>(*pItems);
        data.m_strVarName = QStringLiteral("SUBJECT");
        data.m_iRespType = RT_NUMBER;
        for (QString& str : data.m_arrTexts)
            str = QStringLiteral("Subject number");
        // Called after the response type is set, once the texts are filled in.
        data.GetResponseItems();
        pDoc->SetActiveRow(0);
        ASSERT_TRUE(pDoc->WriteElement(pItems.get()));

        // The save dialog offers the name and is answered as soon as it shows.
        QString strOffered;
        // The save dialog is modal, so a timer polling every 20 ms answers it from inside its
        // event loop and stops itself once it finds the dialog.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* pDlg = qobject_cast<CSaveBuildDlg*>(QApplication::activeModalWidget());
            if (!pDlg)
                return;
            answer.stop();
            strOffered = pDlg->ProposedName();
            vektest::ChooseFile(pDlg, strKet);
        });
        answer.start(20);
        QAction* pBuild = FindAction(pFrame->GetDocumentMenu(), ID_BUILD_DE);
        ASSERT_NE(pBuild, nullptr);
        EXPECT_EQ(pBuild->text(), QStringLiteral("&Data Entry Application"));
        // The idle pass enables the command once the specification has an element.
        VEK_WAIT_TRUE(pBuild->isEnabled());
        pBuild->trigger();
        VEK_WAIT_TRUE(QFile::exists(strKet));
        EXPECT_TRUE(strOffered.startsWith(QStringLiteral("Survey DE"))) << strOffered.toStdString();
        // The build's closing question is logged after the file exists, so it is waited for
        // separately.
        VEK_WAIT_TRUE(prompt.Log().size() >= 1);
        EXPECT_EQ(prompt.Log().constLast().text,
            QStringLiteral(
                "The requested product has been built.  Would you like to try out the control file now?"));
        // The document is marked unmodified before the app is destroyed at the end of the block,
        // so teardown finds no unsaved changes.
        pDoc->SetModifiedFlag(false);
    }
    // Restored only after the block, once the app is gone.
    platform::locale::SetUserDefaultLcid(dwSaved);
    platform::Profile::SetRoot({});
    platform::Profile::SetMachineFile({});
}

} // namespace

// Export Interviews through hux's real main window, offscreen, aimed at files the program has open: the save
// dialog refuses them before its overwrite question, and the warehouse reopens with all its interviews.
#include "warehouse/ui/tests/FilledWarehouse.h"

#include "platform/Prompt.h"
#include "warehouse/ExportData.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

namespace {

using TestApp = huxtest::NewFileApp;

TEST(ExportSafetyUi, TheOpenWarehouseAndItsSourceAreRefusedAndTheWarehouseKeepsItsInterviews)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    auto pApp = std::make_unique<TestApp>();
    CWhDoc* pWh = nullptr;
    QAction* pAction = nullptr;
    ASSERT_NO_FATAL_FAILURE(huxtest::OpenFilledWarehouse(dir, *pApp, pWh, pAction));
    // Saved, so that the file on disk holds the three interviews.
    pApp->FrameOf(pWh)->GetView()->OnCommand(ID_FILE_SAVE);
    ASSERT_FALSE(pWh->IsModified()) << prompt.Texts().join('|').toStdString();
    const QString whPath = pWh->GetPathName();
    ASSERT_EQ(whPath, dir.filePath(QStringLiteral("STUDY.HOB")));

    for (const QString& target : { whPath, dir.filePath(QStringLiteral("SITE.ARN")) }) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray bytes = vektest::ReadFile(target);
        prompt.Reset();
        // Were the replace question asked, it would be answered Yes.
        prompt.Answer(platform::Button::Yes);
        bool bAnswered = false;
        bool bStayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto* pDlg = qobject_cast<CSaveExportDlg*>(QApplication::activeModalWidget());
            if (!pDlg)
                return;
            bAnswered = true;
            const QString filter = pDlg->nameFilters().at(ExportFilterOfType(EXPORT_SPSS17));
            pDlg->selectNameFilter(filter);
            emit pDlg->filterSelected(filter);
            pDlg->selectFile(target);
            pDlg->accept();
            bStayedOpen = pDlg->isVisible();
            if (bStayedOpen)
                pDlg->reject();
        });
        pAction->trigger();
        ASSERT_TRUE(bAnswered) << "the save dialog did not open";
        EXPECT_TRUE(bStayedOpen) << "the dialog took a file the program has open";
        EXPECT_EQ(prompt.Log().size(), 1) << prompt.Texts().join('|').toStdString();
        ASSERT_FALSE(prompt.Log().isEmpty());
        EXPECT_FALSE(prompt.Log().constFirst().question) << "no overwrite question";
        EXPECT_EQ(prompt.Log().constFirst().text.toStdString(),
            QStringLiteral("%1 is open in this program, so an export cannot replace it.  Choose another file "
                           "name.")
                .arg(QDir::toNativeSeparators(target))
                .toStdString());
        EXPECT_TRUE(vektest::ReadFile(target) == bytes) << "the file was written";
    }
    pWh->SetModifiedFlag(false);
    pApp.reset();

    // Reopened by hux: every interview and its values are there.
    prompt.Reset();
    auto pAgain = std::make_unique<TestApp>();
    ASSERT_TRUE(pAgain->InitInstance({}, false));
    ASSERT_NE(pAgain->OpenWarehouseDoc(whPath), nullptr) << prompt.Texts().join('|').toStdString();
    CWhDoc* pReopened = pAgain->GetWarehouse();
    ASSERT_NE(pReopened, nullptr);
    ASSERT_EQ(pReopened->GetIntCount(), 3u);
    for (UINT k = 0; k < 3; ++k) {
        CVekIntData* pData = pReopened->GetInterview(k);
        ASSERT_NE(pData, nullptr) << k;
        for (UINT v = 0; v < 4; ++v) {
            const CVekValue* pValue = pData->GetVarData(v);
            ASSERT_NE(pValue, nullptr) << k << ' ' << v;
            EXPECT_EQ(pValue->m_lData, intdoctest::ValueOf(k, v)) << k << ' ' << v;
        }
    }
    pAgain.reset();
}

} // namespace

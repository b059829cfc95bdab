// The protocol exports driven through hux's real main window, offscreen: a warehouse filled from a data file,
// the save dialog answered with a format's entry, and what was written read back by outside readers.
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/tests/FilledWarehouse.h"
#include "warehouse/ui/tests/NewFileApp.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"
#include "warehouse/ui/SaveExportDlg.h"

#include "common/tests/IntDocTestSupport.h"
#include "platform/Prompt.h"
#include "testsupport/FileDialog.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TestApp = huxtest::NewFileApp;
using huxtest::OpenFilledWarehouse;

// Hands the index dialog to answer once it shows; it opens after the save dialog has closed.
void WhenIndexDialogShows(const std::function<void(QFileDialog*)>& answer)
{
    // Polls every 20 ms because the index dialog opens only later, inside the export that the save
    // dialog starts. Parenting the timer to qApp keeps it alive after this function returns.
    auto* pTimer = new QTimer(qApp);
    pTimer->setInterval(20);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, answer] {
        // Matching the object name tells the index dialog apart from the save dialog, which is
        // also a modal file dialog.
        auto* pIndex = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!pIndex || pIndex->objectName() != QStringLiteral("FormatIndexDialog"))
            return;
        // Stopping and deleting the timer before answering means answer runs at most once.
        pTimer->stop();
        pTimer->deleteLater();
        answer(pIndex);
    });
    pTimer->start();
}

// Answers the export dialog with the type, the name typed without an extension, then hands the
// index dialog (when the type asks for one) to answerIndex.
void AnswerSaveDialog(bool& bAnswered, UINT nType, const QString& strTyped,
    const std::function<void(QFileDialog*)>& answerIndex = {})
{
    // A zero-delay shot fires once the save dialog's modal loop is running inside
    // pAction->trigger(). bAnswered is captured by reference, which holds because the test stays
    // blocked in trigger() until the dialog closes.
    QTimer::singleShot(0, [&bAnswered, nType, strTyped, answerIndex] {
        auto* pDlg = qobject_cast<CSaveExportDlg*>(QApplication::activeModalWidget());
        if (!pDlg)
            return;
        bAnswered = true;
        // ExportFilterOfType gives the filter's position for the export type.
        const QString filter = pDlg->nameFilters().at(ExportFilterOfType(nType));
        pDlg->selectNameFilter(filter);
        // The signal is emitted by hand so that code connected to filterSelected reacts as it
        // would to a user's choice.
        emit pDlg->filterSelected(filter);
        // The subset list can be disabled; when it is enabled, its first entry is chosen.
        if (pDlg->SubsetList()->isEnabled())
            pDlg->SubsetList()->setCurrentIndex(0);
        // The index watcher is armed only when a file was chosen and the caller asked to answer
        // the index dialog.
        if (vektest::ChooseFile(pDlg, strTyped) && answerIndex)
            WhenIndexDialogShows(answerIndex);
    });
}

TEST(ExportProtocolUi, TheSaveDialogsStataEntryWritesADatasetPandasAndReadstatRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The scripted prompt records every message the export shows, so the report text can be
    // checked without a real message box.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    auto pApp = std::make_unique<TestApp>();
    CWhDoc* pWh = nullptr;
    QAction* pAction = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenFilledWarehouse(dir, *pApp, pWh, pAction));

    // The name is typed without an extension: the dialog's type gives ".DTA".
    const QString path = dir.filePath(QStringLiteral("wave1.DTA"));
    bool bAnswered = false;
    // The typed name has no extension, so the ".DTA" in path must come from the Stata type chosen
    // in the dialog.
    AnswerSaveDialog(bAnswered, EXPORT_STATA, dir.filePath(QStringLiteral("wave1")));
    pAction->trigger();
    ASSERT_TRUE(bAnswered) << "the save dialog did not open";
    // On failure, the recorded prompt texts are printed to show why nothing was written.
    ASSERT_TRUE(QFileInfo::exists(path)) << prompt.Texts().join('|').toStdString();
    EXPECT_TRUE(prompt.Texts().contains(QStringLiteral("3 interview(s) have been exported to %1.").arg(path)))
        << prompt.Texts().join('|').toStdString();
    // The chosen export type is kept on the warehouse.
    EXPECT_EQ(pWh->m_nExportType, UINT(EXPORT_STATA));

    // A separate Python process reads the file with pandas, so the dataset is checked by a reader
    // outside this program.
    const QByteArray pandas = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys\n"
                           "import pandas as pd\n"
                           "df = pd.read_stata(sys.argv[1])\n"
                           "print(df.to_csv(index=False), end='')\n"),
            path });
    // Each row i holds Site i, Alice i, then 1000*i+2 and 1000*i+3; for example, row 1 gives 1002
    // and 1003.
    const QByteArray expected = "q0,q1,q2,q3\n"
                                "Site0,Alice0,2,3\n"
                                "Site1,Alice1,1002,1003\n"
                                "Site2,Alice2,2002,2003\n";
    EXPECT_EQ(pandas.toStdString(), expected.toStdString());
    const QString csv = dir.filePath(QStringLiteral("wave1.csv"));
    // readstat converts the same file to CSV, quoting the strings and leaving the numbers bare.
    vektest::RunTool(QStringLiteral("readstat"), { path, csv });
    EXPECT_EQ(vektest::ReadFile(csv).toStdString(),
        "\"q0\",\"q1\",\"q2\",\"q3\"\n"
        "\"Site0\",\"Alice0\",2,3\n"
        "\"Site1\",\"Alice1\",1002,1003\n"
        "\"Site2\",\"Alice2\",2002,2003\n");
    // The modified flag is cleared so that tearing down the app has no unsaved changes to ask
    // about.
    pWh->SetModifiedFlag(false);
    pApp.reset();
}

TEST(ExportProtocolUi, TheFormatLibraryAsksWhereItsIndexGoesAndACancelWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    auto pApp = std::make_unique<TestApp>();
    CWhDoc* pWh = nullptr;
    QAction* pAction = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenFilledWarehouse(dir, *pApp, pWh, pAction));

    // Cancelled at the index: neither file, and no report.
    bool bAnswered = false;
    bool bOffered = false;
    AnswerSaveDialog(
        bAnswered, EXPORT_SAS_FORMATS, dir.filePath(QStringLiteral("fmts")), [&](QFileDialog* pIndex) {
            // The index dialog should open already holding the data file's name with ".SAS" in the
            // same folder.
            bOffered = pIndex->selectedFiles().value(0) == dir.filePath(QStringLiteral("fmts.SAS"));
            // Rejecting the index dialog must abandon the whole export.
            pIndex->reject();
        });
    pAction->trigger();
    ASSERT_TRUE(bAnswered);
    EXPECT_TRUE(bOffered) << "the index dialog did not offer the data file's name with .SAS";
    // After the cancel, neither the data file nor the index exists, and no report was shown.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("fmts.XPT"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("fmts.SAS"))));
    EXPECT_TRUE(prompt.Texts().isEmpty()) << prompt.Texts().join('|').toStdString();

    // The index named elsewhere, typed without its extension.
    bAnswered = false;
    bool bIndexAnswered = false;
    const QString index = dir.filePath(QStringLiteral("index.SAS"));
    AnswerSaveDialog(
        bAnswered, EXPORT_SAS_FORMATS, dir.filePath(QStringLiteral("fmts")), [&](QFileDialog* pIndex) {
            bIndexAnswered = true;
            // The index name is typed without an extension, so the expected ".SAS" comes from the
            // index dialog.
            vektest::ChooseFile(pIndex, dir.filePath(QStringLiteral("index")));
        });
    pAction->trigger();
    ASSERT_TRUE(bAnswered);
    ASSERT_TRUE(bIndexAnswered) << "the index dialog did not open";
    // The data file keeps its ".XPT" name, and the index is written only where the index dialog
    // said.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("fmts.XPT"))));
    EXPECT_TRUE(QFileInfo::exists(index));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("fmts.SAS"))));
    // Exactly one report is shown, and it names the index path.
    ASSERT_EQ(prompt.Texts().size(), 1) << prompt.Texts().join('|').toStdString();
    EXPECT_TRUE(prompt.Texts().constFirst().contains(index)) << prompt.Texts().constFirst().toStdString();
    pWh->SetModifiedFlag(false);
    // The app is destroyed here, after its warehouse was marked unmodified, so closing it raises
    // no save question.
    pApp.reset();
}

} // namespace

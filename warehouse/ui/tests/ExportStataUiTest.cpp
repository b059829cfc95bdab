// The Stata export driven through hux's real main window, offscreen: a warehouse filled from a data file, the
// save dialog answered with the Stata entry, and the dataset read back by pandas and by readstat.
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"
#include "warehouse/ui/SaveExportDlg.h"

#include "common/tests/IntDocTestSupport.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Overriding ChooseNewFile lets New Warehouse take strNewFile as its path without showing a file
// dialog.
class TestApp : public CHUXApp
{
public:
    QString strNewFile;

protected:
    QString ChooseNewFile(const QString&, const QString&, const QString&, const QString&) override
    {
        // strNewFile must be set before ID_NEW_WAREHOUSE runs, because this returns whatever it
        // holds at that moment.
        return strNewFile;
    }
};

// Three interviews of a version with a site and a subject text and two whole numbers.
QByteArray SourceFile()
{
    // The three interviews are written into an in-memory document and then saved. The byte array
    // returned is what goes into SITE.ARN.
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    doc.SetIdentity(intdoctest::kIdentity);
    if (!intdoctest::OpenMem(doc, QByteArray()))
        return {};
    // Version 1111 is given four variables. The loop makes the first two text and the last two
    // numeric.
    auto pDict = intdoctest::MakeVersion(1111, 4);
    for (UINT v = 0; v < 4; ++v) {
        CVekVar* pVar = pDict->GetVarInfo(v);
        // The type and the flags change together: text variables take type 0 with VARFLAG_TEXT,
        // and numeric ones take VARTYPE_NUMERIC with VARFLAG_NUMERIC.
        pVar->m_iType = v < 2 ? 0 : VARTYPE_NUMERIC;
        pVar->m_dwFlags = v < 2 ? VARFLAG_TEXT : VARFLAG_NUMERIC;
        pVar->m_nParseSetting = 10;
        pVar->m_lMax = 9999;
    }
    // An empty array is returned when any step fails, and the test's WriteFile assertion sees that
    // as a failure.
    for (UINT k = 0; k < 3; ++k)
        if (!intdoctest::WriteOne(doc, *pDict, k))
            return {};
    if (!doc.OnSaveDocument(QString()))
        return {};
    return intdoctest::FileBytes(doc);
}

TEST(ExportStataUi, TheSaveDialogsStataEntryWritesADatasetPandasAndReadstatRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    const QString src = dir.filePath(QStringLiteral("SITE.ARN"));
    // The source file must exist on disk before the program opens it as a source.
    ASSERT_TRUE(vektest::WriteFile(src, SourceFile()));
    auto pApp = std::make_unique<TestApp>();
    ASSERT_TRUE(pApp->InitInstance({}, false));
    // The warehouse path is set only after InitInstance succeeds, and before the New Warehouse
    // command that reads it.
    pApp->strNewFile = dir.filePath(QStringLiteral("STUDY.HOB"));
    pApp->OnCommand(ID_NEW_WAREHOUSE);
    CWhDoc* pWh = pApp->GetWarehouse();
    ASSERT_NE(pWh, nullptr);
    CMainFrame* pMain = pApp->GetMainFrame();
    CDocFrame* pFrame = pApp->FrameOf(pWh);
    CDocFrame* pSource = pApp->OpenDocument(src, HuxTemplate::Source);
    ASSERT_NE(pSource, nullptr);
    pSource->GetView()->selectAll();
    // Transfer copies every selected row into the warehouse, so selectAll must come first for the
    // count of three to hold.
    pSource->GetView()->Transfer(pWh);
    ASSERT_EQ(pWh->GetIntCount(), 3u);
    // Export Interviews is checked as enabled only after the warehouse window is active and the
    // command states are refreshed.
    pFrame->mdiArea()->setActiveSubWindow(pFrame);
    pMain->UpdateCommands();
    QAction* pAction = pMain->FindAction(ID_EXPORT_INTERVIEWS);
    ASSERT_NE(pAction, nullptr);
    ASSERT_TRUE(pAction->isEnabled());

    // The name is typed without an extension: the dialog's type gives ".DTA".
    const QString path = dir.filePath(QStringLiteral("wave1.DTA"));
    bool bAnswered = false;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<CSaveExportDlg*>(QApplication::activeModalWidget());
        if (!pDlg)
            return;
        bAnswered = true;
        const QString filter = pDlg->nameFilters().at(ExportFilterOfType(EXPORT_STATA));
        pDlg->selectNameFilter(filter);
        emit pDlg->filterSelected(filter);
        // Index 0 of the subset list is the all-variables entry, so every variable is exported.
        pDlg->SubsetList()->setCurrentIndex(0);
        pDlg->selectFile(dir.filePath(QStringLiteral("wave1")));
        // The dialog is accepted directly, with no file-exists check in between, because wave1.DTA
        // does not exist yet.
        pDlg->accept();
    });
    pAction->trigger();
    ASSERT_TRUE(bAnswered) << "the save dialog did not open";
    ASSERT_TRUE(QFileInfo::exists(path)) << prompt.Texts().join('|').toStdString();
    // The completion box reports the interview count and the final path, including the extension
    // the dialog added.
    EXPECT_TRUE(prompt.Texts().contains(QStringLiteral("3 interview(s) have been exported to %1.").arg(path)))
        << prompt.Texts().join('|').toStdString();
    // The chosen type is stored on the warehouse for its next export.
    EXPECT_EQ(pWh->m_nExportType, UINT(EXPORT_STATA));

    // python3 runs a short script that reads the dataset with pandas and prints it as CSV without
    // the index column.
    const QByteArray pandas = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys\n"
                           "import pandas as pd\n"
                           "df = pd.read_stata(sys.argv[1])\n"
                           "print(df.to_csv(index=False), end='')\n"),
            path });
    // The two text columns come first. For interview k and numeric variable v the value is
    // 1000k+v: interview 1 gives 1002 and 1003.
    const QByteArray expected = "q0,q1,q2,q3\n"
                                "Site0,Alice0,2,3\n"
                                "Site1,Alice1,1002,1003\n"
                                "Site2,Alice2,2002,2003\n";
    EXPECT_EQ(pandas.toStdString(), expected.toStdString());
    const QString csv = dir.filePath(QStringLiteral("wave1.csv"));
    // readstat converts the same dataset to a CSV file. Its output quotes every header and text
    // field, but not the numbers.
    vektest::RunTool(QStringLiteral("readstat"), { path, csv });
    EXPECT_EQ(vektest::ReadFile(csv).toStdString(),
        "\"q0\",\"q1\",\"q2\",\"q3\"\n"
        "\"Site0\",\"Alice0\",2,3\n"
        "\"Site1\",\"Alice1\",1002,1003\n"
        "\"Site2\",\"Alice2\",2002,2003\n");
    // The export marks the warehouse modified. Clearing the flag keeps its destruction from asking
    // to save.
    pWh->SetModifiedFlag(false);
    pApp.reset();
}

} // namespace

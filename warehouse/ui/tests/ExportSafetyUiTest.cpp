// Export Interviews through hux's real main window, offscreen, aimed at files the program has open: the save
// dialog refuses them before its overwrite question, and the warehouse reopens with all its interviews.
#include "testsupport/FileDialog.h"
#include "warehouse/ui/tests/FilledWarehouse.h"

#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/EncFile.h"
#include "interview/engine/PublicKey.h"
#include "platform/Prompt.h"
#include "warehouse/EnkDoc.h"
#include "warehouse/ExportData.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

namespace {

using TestApp = huxtest::NewFileApp;

// Answers the save dialog with the type and the path; bStayedOpen tells whether
// the dialog refused the name and kept itself open (then it is cancelled).
void AnswerSaveDialog(bool& bAnswered, bool& bStayedOpen, UINT nType, const QString& strPath)
{
    // The answer is queued on a zero timer so that it runs inside the modal dialog's own event
    // loop once trigger() opens it. The flags are captured by reference, so they must outlive that
    // trigger() call; the type and path are captured by value.
    QTimer::singleShot(0, [&bAnswered, &bStayedOpen, nType, strPath] {
        // When no CSaveExportDlg is the active modal widget, the lambda leaves bAnswered false,
        // and the tests report that as the dialog never having opened.
        auto* pDlg = qobject_cast<CSaveExportDlg*>(QApplication::activeModalWidget());
        if (!pDlg)
            return;
        bAnswered = true;
        // ExportFilterOfType maps the export type to a position in the dialog's filter list, so
        // that mapping and the dialog's filter order must agree.
        const QString filter = pDlg->nameFilters().at(ExportFilterOfType(nType));
        pDlg->selectNameFilter(filter);
        // The signal is emitted by hand because selectNameFilter alone does not emit
        // filterSelected, and the dialog reacts to that signal as it would to a type the user
        // chose.
        emit pDlg->filterSelected(filter);
        // OfferFile's false means the dialog kept itself open instead of taking the path. The
        // dialog is then rejected so that its modal loop ends and trigger() can return.
        bStayedOpen = !vektest::OfferFile(pDlg, strPath);
        if (bStayedOpen)
            pDlg->reject();
    });
}

// The refusal text the tests expect. The path is given in native separators, so the comparison
// matches the box's text on any platform.
QString OpenHere(const QString& path)
{
    return QStringLiteral("%1 is open in this program, so an export cannot replace it.  Choose another file "
                          "name.")
        .arg(QDir::toNativeSeparators(path));
}

// The warehouse is saved first, so its file on disk is a known state. Each open target is then
// offered, and at the end the file is reopened by a fresh program to show that the refusals left
// it whole.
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
    // A save that failed would leave the warehouse modified. Whatever boxes it showed are printed
    // to explain such a failure.
    ASSERT_FALSE(pWh->IsModified()) << prompt.Texts().join('|').toStdString();
    const QString whPath = pWh->GetPathName();
    ASSERT_EQ(whPath, dir.filePath(QStringLiteral("STUDY.HOB")));

    // Both targets are files the program holds open: the warehouse itself, and SITE.ARN, which
    // OpenFilledWarehouse leaves open as a source.
    for (const QString& target : { whPath, dir.filePath(QStringLiteral("SITE.ARN")) }) {
        SCOPED_TRACE(target.toStdString());
        // The bytes read before the attempt are compared with the file afterwards, to show that no
        // export touched it.
        const QByteArray bytes = vektest::ReadFile(target);
        // The log is cleared for each target, so the one-box count below is counted per target.
        prompt.Reset();
        // Were the replace question asked, it would be answered Yes.
        prompt.Answer(platform::Button::Yes);
        bool bAnswered = false;
        bool bStayedOpen = false;
        // The answer must be queued before trigger(), because trigger() blocks in the dialog's
        // modal loop until the dialog closes.
        AnswerSaveDialog(bAnswered, bStayedOpen, EXPORT_SPSS17, target);
        pAction->trigger();
        ASSERT_TRUE(bAnswered) << "the save dialog did not open";
        EXPECT_TRUE(bStayedOpen) << "the dialog took a file the program has open";
        // Exactly one box is expected: the refusal. An overwrite question would add a second
        // entry, or the first entry would be marked as a question.
        EXPECT_EQ(prompt.Log().size(), 1) << prompt.Texts().join('|').toStdString();
        // This assertion guards constFirst() below, because the EXPECT above does not stop the
        // test when the log is empty.
        ASSERT_FALSE(prompt.Log().isEmpty());
        EXPECT_FALSE(prompt.Log().constFirst().question) << "no overwrite question";
        EXPECT_EQ(prompt.Log().constFirst().text.toStdString(), OpenHere(target).toStdString());
        EXPECT_TRUE(vektest::ReadFile(target) == bytes) << "the file was written";
    }
    // Clearing the modified flag keeps the closing program from asking to save. Destroying the
    // program makes the next instance read the warehouse from disk.
    pWh->SetModifiedFlag(false);
    pApp.reset();

    // Reopened by hux: every interview and its values are there.
    prompt.Reset();
    // A second program instance, started without a command line, opens the saved warehouse.
    auto pAgain = std::make_unique<TestApp>();
    ASSERT_TRUE(pAgain->InitInstance({}, false));
    ASSERT_NE(pAgain->OpenWarehouseDoc(whPath), nullptr) << prompt.Texts().join('|').toStdString();
    CWhDoc* pReopened = pAgain->GetWarehouse();
    ASSERT_NE(pReopened, nullptr);
    // SourceFile wrote three interviews of four variables each. Each value is checked against
    // intdoctest::ValueOf for its interview k and variable v.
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

// A data file is encrypted to this user's own public key and opened as a source. Both the
// encrypted file and the plain path that its CEnkDoc reports must be refused as export targets.
TEST(ExportSafetyUi, AnOpenEncryptedCopyIsRefusedAsWellAsItsPlainCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    auto pApp = std::make_unique<TestApp>();
    CWhDoc* pWh = nullptr;
    QAction* pAction = nullptr;
    ASSERT_NO_FATAL_FAILURE(huxtest::OpenFilledWarehouse(dir, *pApp, pWh, pAction));

    // A data file sent as an encrypted copy to this user, open as a source.
    const QString plainSource = dir.filePath(QStringLiteral("SITE2.ARN"));
    // intdoctest::MakeFile(2, 3) supplies the plain data file that the writer encrypts.
    ASSERT_TRUE(vektest::WriteFile(plainSource, intdoctest::MakeFile(2, 3)));
    std::vector<std::unique_ptr<CPublicKey>> recipients;
    recipients.push_back(GetLocalPublicKey());
    ASSERT_NE(recipients.back(), nullptr);
    // The recipient list is moved into the writer, so recipients must not be used after this line.
    CDataToEncFile writer(plainSource, std::move(recipients));
    ASSERT_TRUE(EncryptAndRemove(writer)) << writer.GetErrorText().toStdString();
    // The writer reports where it put the encrypted copy, and that path is opened as a source.
    const QString enk = writer.GetOutputPath();
    // If the open fails, the prompt texts printed with the failure give the reason.
    CDocFrame* pEnkFrame = pApp->OpenDocument(enk, HuxTemplate::Source);
    ASSERT_NE(pEnkFrame, nullptr) << prompt.Texts().join('|').toStdString();
    // The document behind the frame must be a CEnkDoc, because GetPlainPath below comes from it.
    const auto* pEnk = dynamic_cast<const CEnkDoc*>(pEnkFrame->GetDocument());
    ASSERT_NE(pEnk, nullptr);
    const QByteArray enkBytes = vektest::ReadFile(enk);
    // The source window opened last. Making the warehouse's window active again and refreshing the
    // commands runs the export from the warehouse, as OpenFilledWarehouse left it.
    pApp->FrameOf(pWh)->mdiArea()->setActiveSubWindow(pApp->FrameOf(pWh));
    pApp->GetMainFrame()->UpdateCommands();

    // The encrypted file and its plain counterpart are each offered in turn, with the text export
    // type.
    for (const QString& target : { enk, pEnk->GetPlainPath() }) {
        SCOPED_TRACE(target.toStdString());
        prompt.Reset();
        prompt.Answer(platform::Button::Yes);
        bool bAnswered = false;
        bool bStayedOpen = false;
        AnswerSaveDialog(bAnswered, bStayedOpen, EXPORT_TEXT, target);
        pAction->trigger();
        ASSERT_TRUE(bAnswered) << "the save dialog did not open";
        EXPECT_TRUE(bStayedOpen) << "the dialog took a file the program has open";
        // The prompt texts joined must equal the refusal alone, so any second box, such as an
        // overwrite question, fails this check.
        EXPECT_EQ(prompt.Texts().join('|').toStdString(), OpenHere(target).toStdString());
    }
    // This is checked once, after both attempts, so neither attempt may have written the encrypted
    // copy.
    EXPECT_TRUE(vektest::ReadFile(enk) == enkBytes) << "the encrypted copy was written";
    pWh->SetModifiedFlag(false);
    pApp.reset();
}

} // namespace

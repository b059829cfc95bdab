// The file dialog driver of the widget tests: it hands over the typed file whichever control has the focus
// and whatever the dialog had chosen before, and a dialog that does not take the file fails the test at
// once instead of leaving exec() waiting.
#include "testsupport/FileDialog.h"
#include "testsupport/TestSupport.h"

#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Qt's own dialog, as the programs make theirs.
void MakeOwnDialog(QFileDialog& dlg, QFileDialog::AcceptMode mode, QFileDialog::FileMode files)
{
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(mode);
    dlg.setFileMode(files);
}

// Where the keyboard focus sits when the file is handed over.
enum class Focus {
    NameField, // the field has it: selectFile would leave the field alone
    List, // the list has it: typing without dropping the list's choice would lose to it
};

struct HandOverCase
{
    const char* pszName;
    Focus focus;
    QFileDialog::AcceptMode mode;
    QFileDialog::FileMode files;
    const char* pszChosen; // the file typed
    const char* pszTaken; // what the dialog gives after accepting
};

class FileDialogHandOver : public ::testing::TestWithParam<HandOverCase>
{
};

TEST_P(FileDialogHandOver, TheTypedFileIsTakenWhateverHadTheFocusOrWasProposed)
{
    const HandOverCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* pszName : { "proposed.png", "wanted.png" })
        ASSERT_TRUE(vektest::WriteFile(dir.filePath(QString::fromLatin1(pszName)), "x"));
    QFileDialog dlg(nullptr, QStringLiteral("Choose"), dir.path());
    MakeOwnDialog(dlg, c.mode, c.files);
    dlg.setDefaultSuffix(QStringLiteral("png"));
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    // The dialog proposes a file of its own, chosen in its list once the folder is read.
    dlg.selectFile(QStringLiteral("proposed.png"));
    bool bReady = false;
    QString strTaken;
    QObject::connect(&dlg, &QFileDialog::fileSelected, [&strTaken](const QString& s) { strTaken = s; });
    QTimer::singleShot(0, &dlg, [&] {
        auto* pList = dlg.findChild<QListView*>(QStringLiteral("listView"));
        QLineEdit* pField = vektest::FileNameField(&dlg);
        if (!pList || !pField) {
            ADD_FAILURE() << "not Qt's own dialog";
            return dlg.reject();
        }
        dlg.activateWindow();
        if (!QTest::qWaitForWindowActive(&dlg, 30000)) {
            ADD_FAILURE() << "the dialog never became active";
            return dlg.reject();
        }
        // The list shows as a list or as details, each a view of its own over one selection.
        auto* pDetails = dlg.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        QWidget* pShownList = pDetails && pDetails->isVisible() ? pDetails : static_cast<QWidget*>(pList);
        QWidget* pFocus = c.focus == Focus::NameField ? static_cast<QWidget*>(pField) : pShownList;
        pFocus->setFocus();
        // The proposal is chosen in the list once the folder is read.
        const QString strProposed = dir.filePath(QStringLiteral("proposed.png"));
        if (!QTest::qWaitFor(
                [&] {
                    return pFocus->hasFocus() && pList->selectionModel()->hasSelection()
                        && dlg.selectedFiles().value(0) == strProposed;
                },
                30000)) {
            ADD_FAILURE() << "never focused with the proposal chosen: "
                          << dlg.selectedFiles().join(u'|').toStdString();
            return dlg.reject();
        }
        bReady = true;
        vektest::ChooseFile(&dlg, dir.filePath(QString::fromLatin1(c.pszChosen)));
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(bReady);
    EXPECT_EQ(strTaken, dir.filePath(QString::fromLatin1(c.pszTaken)));
}

INSTANTIATE_TEST_SUITE_P(Rows, FileDialogHandOver,
    ::testing::Values(HandOverCase { "OpenWithTheFieldFocused", Focus::NameField, QFileDialog::AcceptOpen,
                          QFileDialog::ExistingFile, "wanted.png", "wanted.png" },
        HandOverCase { "OpenWithTheListFocused", Focus::List, QFileDialog::AcceptOpen,
            QFileDialog::ExistingFile, "wanted.png", "wanted.png" },
        HandOverCase { "SaveANewNameWithTheFieldFocused", Focus::NameField, QFileDialog::AcceptSave,
            QFileDialog::AnyFile, "new", "new.png" },
        HandOverCase { "SaveANewNameWithTheListFocused", Focus::List, QFileDialog::AcceptSave,
            QFileDialog::AnyFile, "new", "new.png" }),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.pszName); });

// A dialog that keeps itself open whatever it is given, as one does that refuses a file.
class RefusingDialog : public QFileDialog
{
public:
    int nAccepts = 0;

protected:
    void accept() override { ++nAccepts; }
};

struct RefusalCase
{
    const char* pszName;
    bool bRefusing; // the dialog's accept never closes it
    QFileDialog::AcceptMode mode;
    QFileDialog::FileMode files;
    const char* pszChosen;
    std::vector<const char*> failures; // what the test is failed with, in order
};

class FileDialogRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(FileDialogRefusal, ADialogStillOpenFailsTheTestAtOnceAndIsCancelled)
{
    const RefusalCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(vektest::WriteFile(dir.filePath(QStringLiteral("there.png")), "x"));
    std::unique_ptr<QFileDialog> pDlg;
    if (c.bRefusing)
        pDlg = std::make_unique<RefusingDialog>();
    else
        pDlg = std::make_unique<QFileDialog>();
    MakeOwnDialog(*pDlg, c.mode, c.files);
    ::testing::TestPartResultArray failures;
    bool bChosen = true;
    QTimer::singleShot(0, pDlg.get(), [&] {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        bChosen = vektest::ChooseFile(pDlg.get(), dir.filePath(QString::fromLatin1(c.pszChosen)));
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(pDlg->exec(), QDialog::Rejected);
    // Without the driver's own checks the dialog would wait for ctest's timeout.
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_FALSE(bChosen);
    EXPECT_FALSE(pDlg->isVisible());
    if (c.bRefusing) {
        EXPECT_EQ(static_cast<RefusingDialog*>(pDlg.get())->nAccepts, 1);
    }
    ASSERT_EQ(static_cast<std::size_t>(failures.size()), c.failures.size());
    for (int i = 0; i < failures.size(); ++i) {
        EXPECT_TRUE(failures.GetTestPartResult(i).nonfatally_failed()) << i;
        EXPECT_NE(std::string(failures.GetTestPartResult(i).message())
                      .find(c.failures[static_cast<std::size_t>(i)]),
            std::string::npos)
            << failures.GetTestPartResult(i).message();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FileDialogRefusal,
    ::testing::Values(RefusalCase { "TheDialogsOwnAcceptKeepsItOpen", true, QFileDialog::AcceptOpen,
                          QFileDialog::ExistingFile, "there.png", { "stayed open" } },
        // Qt's own boxes would wait for a user inside accept: each is closed, answering No.
        RefusalCase { "QtFindsNoSuchFile", false, QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
            "missing.png", { "asked: ", "stayed open" } },
        RefusalCase { "QtAsksWhetherToReplace", false, QFileDialog::AcceptSave, QFileDialog::AnyFile,
            "there.png", { "already exists", "stayed open" } }),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.pszName); });

} // namespace

// Widget tests of the xal program: its open dialog and password dialog answered as a user would, through the
// whole run from the open dialog to the count message.
#include "xal/app/XalDialogs.h"

#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/FileDialog.h"
#include "testsupport/TestSupport.h"
#include "xal/XalApp.h"
#include "xal/XalStrings.h"
#include "xal/tests/XalTestData.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace xaltest;

namespace {

// The read password that SetUp gives the second version.
constexpr char kPassword[] = "open sesame";

// Calls `handle` with each modal dialog that comes up while the program runs;
// the dialog is answered there, so exec() returns.
class DialogDriver
{
public:
    explicit DialogDriver(std::function<void(QWidget*)> handle)
        : m_handle(std::move(handle))
    {
        // Timer events also run inside the nested event loop of a modal exec(), which is how the
        // handler reaches a dialog that blocks the test's own thread.
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* pModal = QApplication::activeModalWidget();
            // Each modal widget is handed over once. m_pLast resets when no modal is up, so a
            // later dialog at the same address is still handed over.
            if (pModal && pModal != m_pLast) {
                m_pLast = pModal;
                m_handle(pModal);
            } else if (!pModal) {
                m_pLast = nullptr;
            }
        });
        m_timer.start();
    }

    // A dialog kept open (a refused password) is handed over again.
    void Again() { m_pLast = nullptr; }

private:
    std::function<void(QWidget*)> m_handle;
    QTimer m_timer;
    QWidget* m_pLast = nullptr;
};

class XalFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The working directory is saved because a test may change it; TearDown puts it back.
        m_strFolder = QDir::currentPath();
        ASSERT_TRUE(m_dir.isValid());
        // Version 1 is plain with one interview (ID 1, NAME "Ann"); version 2 is read-protected by
        // kPassword with one interview (X 42).
        m_path = m_dir.path() + QStringLiteral("/SURVEY.ARN");
        SampleWriter w;
        ASSERT_TRUE(w.Create(m_path));
        const int v1 = w.AddVersion(1111, { Numeric("ID"), Text("NAME") });
        const int v2 = w.AddVersion(2222, { Numeric("X") }, QString::fromLatin1(kPassword));
        ASSERT_TRUE(w.AddInterview(v1, [](CVekIntData& d) {
            SetNumber(*d.GetVarData(0), 1);
            SetText(*d.GetVarData(1), QStringLiteral("Ann"));
        }));
        ASSERT_TRUE(w.AddInterview(v2, [](CVekIntData& d) { SetNumber(*d.GetVarData(0), 42); }));
        ASSERT_TRUE(w.Save());
        // The open dialog starts in the profile's data folder.
        ASSERT_TRUE(platform::Profile::WriteString(
            QStringLiteral("File Settings"), QStringLiteral("Data Path"), m_dir.path()));
    }
    void TearDown() override
    {
        // Removing the key keeps the next test from inheriting this data folder.
        platform::Profile::RemoveKey(QStringLiteral("File Settings"), QStringLiteral("Data Path"));
        QDir::setCurrent(m_strFolder);
    }

    static void Type(QWidget* pDialog, const QString& strPassword)
    {
        // The edit is found by the object name CXalPassword gives it. Clicking OK runs accept and
        // its password check, as a user's click would.
        auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("password"));
        ASSERT_NE(pEdit, nullptr);
        pEdit->setText(strPassword);
        auto* pButtons = pDialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(pButtons, nullptr);
        pButtons->button(QDialogButtonBox::Ok)->click();
    }

    QString m_strFolder;
    QTemporaryDir m_dir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, so it is built after it and destroyed before it: the scripted
    // prompt is installed for the whole test.
    platform::ScopedPrompt m_scoped { &m_prompt };
};

QString LabelText(QWidget* pDialog, const char* name)
{
    auto* pLabel = pDialog->findChild<QLabel*>(QLatin1String(name));
    // Empty when the dialog has no label of that name.
    return pLabel ? pLabel->text() : QString();
}

TEST_F(XalFlowTest, OpenDialogThenPasswordThenCountMessage)
{
    QStringList seen;
    QString strStartFolder;
    QString strPrompt;
    QString strMode;
    int nPasswordTries = 0;
    // The handler needs the driver, which does not exist yet when the handler is made; the pointer
    // is set once it does.
    DialogDriver* pDriver = nullptr;
    DialogDriver driver([&](QWidget* pModal) {
        if (auto* pOpen = qobject_cast<QFileDialog*>(pModal)) {
            seen << pOpen->windowTitle();
            strStartFolder = pOpen->directory().absolutePath();
            vektest::ChooseFile(pOpen, QStringLiteral("SURVEY.ARN"));
        } else if (qobject_cast<CXalPassword*>(pModal)) {
            seen << pModal->windowTitle();
            strPrompt = LabelText(pModal, "prompt");
            strMode = LabelText(pModal, "mode");
            // First a wrong password: the dialog says so and stays open.
            if (nPasswordTries++ == 0) {
                Type(pModal, QStringLiteral("not the password"));
                pDriver->Again();
            } else {
                Type(pModal, QString::fromLatin1(kPassword));
            }
        } else {
            // The test fails but the dialog is closed, so its exec() returns and the run does not
            // hang.
            ADD_FAILURE() << "unexpected dialog " << pModal->metaObject()->className();
            pModal->close();
        }
    });
    pDriver = &driver;

    CXalWidgetUi ui;
    CXALApp app(ui);
    // InitInstance returns false once the run is over, whatever its outcome.
    EXPECT_FALSE(app.InitInstance());

    // The password dialog's title appears twice because the refused password keeps the same dialog
    // open and Again hands it over once more.
    EXPECT_EQ(seen,
        QStringList({ QStringLiteral("Convert Vek Data to ASCII Text"), QStringLiteral("Enter Read Password"),
            QStringLiteral("Enter Read Password") }));
    // The open dialog starts in the profile's data path that SetUp wrote, not in the test's
    // working directory.
    EXPECT_EQ(strStartFolder, QFileInfo(m_dir.path()).absoluteFilePath());
    EXPECT_EQ(strPrompt, QStringLiteral("Version #2 is password protected."));
    EXPECT_EQ(strMode, QStringLiteral("CAPI"));
    const QString out = m_dir.path() + QStringLiteral("/SURVEY.TXT");
    // The wrong-password message goes through the scripted prompt, not a modal box, so the driver
    // sees only the two dialogs.
    EXPECT_EQ(m_prompt.Texts(),
        QStringList({ QStringLiteral("Unable to verify password.  Please re-enter."),
            QStringLiteral("2 interview(s) were copied to the ASCII file %1.").arg(out) }));
    // Each version's block starts its header with a byte-order mark, lines end in CR LF, and text
    // values are quoted.
    const QString expected = QStringLiteral("\uFEFFID,NAME\r\n1,\"Ann\"\r\n\uFEFFX\r\n42\r\n");
    EXPECT_EQ(vektest::ReadFile(out),
        QByteArray(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2));
}

TEST_F(XalFlowTest, CancelledPasswordSkipsThatVersion)
{
    DialogDriver driver([&](QWidget* pModal) {
        if (auto* pOpen = qobject_cast<QFileDialog*>(pModal)) {
            vektest::ChooseFile(pOpen, m_path);
        } else if (auto* pDialog = qobject_cast<QDialog*>(pModal)) {
            // Any other dialog, here the password dialog, is cancelled. The provider then answers
            // false, version 2 is skipped, and only version 1's one interview is counted.
            pDialog->reject();
        }
    });
    CXalWidgetUi ui;
    CXALApp app(ui);
    app.InitInstance();
    const QString out = m_dir.path() + QStringLiteral("/SURVEY.TXT");
    EXPECT_EQ(m_prompt.Texts(),
        QStringList({ QStringLiteral("Unable to decrypt data.  Skipping version #2..."),
            QStringLiteral("1 interview(s) were copied to the ASCII file %1.").arg(out) }));
}

TEST_F(XalFlowTest, CancelledOpenDialogEndsTheProgram)
{
    // The open dialog itself is cancelled: no message is shown and no text file is made.
    DialogDriver driver([](QWidget* pModal) {
        if (auto* pDialog = qobject_cast<QDialog*>(pModal))
            pDialog->reject();
    });
    CXalWidgetUi ui;
    CXALApp app(ui);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/SURVEY.TXT")));
}

TEST_F(XalFlowTest, OpenDialogFiltersMatchAnyCase)
{
    ASSERT_TRUE(vektest::WriteFile(m_dir.path() + QStringLiteral("/lower.arn"), "x"));
    ASSERT_TRUE(vektest::WriteFile(m_dir.path() + QStringLiteral("/notes.txt"), "x"));
    QStringList shown;
    DialogDriver driver([&](QWidget* pModal) {
        auto* pOpen = qobject_cast<QFileDialog*>(pModal);
        if (!pOpen) {
            pModal->close();
            return;
        }
        // With the automated filter, lower.arn must be listed despite its case and notes.txt must
        // not.
        pOpen->selectNameFilter(QStringLiteral("Automated Interview (*.ARN)"));
        auto* pModel = pOpen->findChild<QFileSystemModel*>();
        if (pModel) {
            const QModelIndex folder = pModel->index(m_dir.path());
            // The model lists the folder in the background, so the test waits up to five seconds
            // for at least two rows.
            EXPECT_TRUE(QTest::qWaitFor([&] { return pModel->rowCount(folder) >= 2; }, 5000));
            for (int r = 0; r < pModel->rowCount(folder); ++r)
                shown << pModel->index(r, 0, folder).data().toString();
        }
        // Cancelling ends the program once the folder has been read.
        pOpen->reject();
    });
    CXalWidgetUi ui;
    CXALApp app(ui);
    app.InitInstance();
    shown.sort();
    EXPECT_EQ(shown, QStringList({ QStringLiteral("SURVEY.ARN"), QStringLiteral("lower.arn") }));
}

} // namespace

TEST_F(XalFlowTest, EveryDataFileNamedOnTheCommandLineIsConverted)
{
    // Two plain files, named relative to the caller's folder; the profile's
    // data folder is elsewhere.
    QStringList named;
    // Each file has one plain version and one interview, so no password dialog comes up.
    for (const char* name : { "FIRST.ARN", "SECOND.ARN" }) {
        SampleWriter w;
        const QString strPath = m_dir.path() + QLatin1Char('/') + QLatin1String(name);
        ASSERT_TRUE(w.Create(strPath));
        const int v = w.AddVersion(3333, { Numeric("ID") });
        ASSERT_TRUE(w.AddInterview(v, [](CVekIntData& d) { SetNumber(*d.GetVarData(0), 7); }));
        ASSERT_TRUE(w.Save());
        named << QLatin1String(name);
    }
    QTemporaryDir elsewhere;
    // The profile's data folder is elsewhere, so the relative names can only be found through the
    // working directory.
    ASSERT_TRUE(platform::Profile::WriteString(
        QStringLiteral("File Settings"), QStringLiteral("Data Path"), elsewhere.path()));
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    // Any modal that does come up is closed, so the run cannot hang; none is expected for named
    // files.
    DialogDriver driver([](QWidget* pModal) { pModal->close(); });
    CXalWidgetUi ui;
    CXALApp app(ui);
    app.InitInstance(named);
    // Each named file gets its own text file beside it.
    for (const char* name : { "FIRST.TXT", "SECOND.TXT" })
        EXPECT_TRUE(QFileInfo::exists(m_dir.path() + QLatin1Char('/') + QLatin1String(name))) << name;
}

// Tests of the key-exchange commands and password boxes of the warehouse manager, and of the import box
// against a local HTTPS server.
#include "warehouse/ui/AuditDialogs.h"
#include "warehouse/ui/DlgAddKey.h"
#include "warehouse/ui/DlgImport.h"
#include "warehouse/ui/DlgPasswords.h"
#include "warehouse/ui/HUXApp.h"

#include "common/Block.h"
#include "common/CnvtToSecret.h"
#include "common/VekVar.h"
#include "interview/engine/ZicDoc.h"
#include "platform/KeyStore.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/MessageBoxPrompt.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"
#include "warehouse/ControlFileKeys.h"
#include "warehouse/DecodeKeyPairWithRecovery.h"
#include "warehouse/WhDoc.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Two distinct passwords, hashed into the read and modify words of the entry, so each box can be
// shown to accept only its own word.
const QString kRead = QStringLiteral("read me now");
const QString kModify = QStringLiteral("modify me now");

QByteArray Word(const QString& password)
{
    // DefineHash writes up to 32 bytes into word and reports how many in size.
    CCnvtToSecret secret;
    BYTE word[32];
    DWORD size = 0;
    EXPECT_TRUE(secret.DefineHash(password, word, &size, sizeof word));
    // Returns only the bytes DefineHash reported, so a size left at 0 gives an empty array.
    return QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(size));
}

// Builds a fresh password entry whose read word comes from kRead and whose modify word comes from
// kModify.
CIntPassword Entry()
{
    const QByteArray read = Word(kRead);
    const QByteArray modify = Word(kModify);
    CIntPassword entry;
    EXPECT_TRUE(entry.Initialize(reinterpret_cast<const BYTE*>(read.constData()),
        static_cast<WORD>(read.size()), reinterpret_cast<const BYTE*>(modify.constData()),
        static_cast<WORD>(modify.size()), PWF_RANDOM_KEYS));
    return entry;
}

// Writes a control file named SURVEY.MUR holding one variable, Q1, and the password entry from
// Entry, then returns its path. The document's contents are released before returning.
QString MakeControlFile(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("SURVEY.MUR"));
    CZicDoc doc;
    ZicSourceFile source { QDir(folder).filePath(QStringLiteral("SURVEY.VEK")),
        QDateTime::fromSecsSinceEpoch(0x12345678), 4096 };
    EXPECT_TRUE(doc.CreateNewDocument(path, source, 4, 0x0409, 0x8000));
    doc.GetDict().m_Password = Entry();
    doc.InitMgmtDict(0);
    doc.GetDict().AddVar()->m_strName = QStringLiteral("Q1");
    EXPECT_TRUE(doc.WriteDict());
    EXPECT_TRUE(doc.SaveDocument());
    doc.DeleteContents();
    return path;
}

// The scripted prompt collects every message the boxes raise, in order, for tests to read back
// through Texts.
class KeyDialogs : public ::testing::Test
{
protected:
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

struct EnterCase
{
    const char* name;
    const char* password;
    const char* confirm;
    // The one message expected when the box refuses, or nullptr when it accepts.
    const char* message; // nullptr: accepted
};

class EnterPswTest : public KeyDialogs, public ::testing::WithParamInterface<EnterCase>
{
};

TEST_P(EnterPswTest, ChecksLengthAndConfirmation)
{
    const EnterCase& c = GetParam();
    CDlgEnterPsw dlg;
    dlg.Field()->setText(QString::fromUtf8(c.password));
    dlg.ConfirmField()->setText(QString::fromUtf8(c.confirm));
    // accept() runs the box's checks; a refusal leaves the result Rejected and raises exactly one
    // message.
    dlg.accept();
    if (c.message) {
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromUtf8(c.message) });
        return;
    }
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(m_prompt.Texts().isEmpty());
    EXPECT_TRUE(dlg.Field()->text().isEmpty()) << "the fields are wiped when the box closes";
    // TakePassword hands the password out once and then returns empty.
    EXPECT_EQ(dlg.TakePassword(), QString::fromUtf8(c.password));
    EXPECT_TRUE(dlg.TakePassword().isEmpty());
}

const char kLength[] = "Passwords must be between 7 and 127 characters in length.";

// ConfirmationShort shows that a six-character confirmation is refused for its length even though
// it also differs from the password.
INSTANTIATE_TEST_SUITE_P(KeyDialogs, EnterPswTest,
    ::testing::Values(EnterCase { "SixCharacters", "123456", "123456", kLength },
        EnterCase { "ConfirmationShort", "1234567", "123456", kLength },
        EnterCase { "Differ", "1234567", "1234568", "The password fields do not match." },
        EnterCase { "Same", "1234567", "1234567", nullptr }),
    [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

TEST_F(KeyDialogs, CheckPswRefusesSixCharacters)
{
    CDlgCheckPsw dlg;
    dlg.Field()->setText(QStringLiteral("123456"));
    dlg.accept();
    // Six characters are refused with the length message.
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(kLength) });
    // 127 characters, the top of the allowed range, are accepted.
    dlg.Field()->setText(QString(127, u'x'));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.TakePassword(), QString(127, u'x'));
}

TEST_F(KeyDialogs, ReadPswVerifiesTheReadWord)
{
    CDlgReadPsw dlg(Entry(), QStringLiteral("SITE.ARN"), QStringLiteral("1"));
    // The modify password typed into the read box cannot be verified, so the box does not accept.
    dlg.Field()->setText(kModify);
    dlg.accept();
    EXPECT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("Unable to verify password.  Please re-enter.") });
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.Field()->setText(kRead);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(KeyDialogs, ModifyPswNeedsTheNameAndTheUpdateWord)
{
    CDlgModifyPsw dlg(Entry(), QString(), QStringLiteral("2"), true);
    dlg.Field()->setText(kModify);
    // With an empty name, even the right modify password is refused, with the name message first.
    dlg.accept();
    EXPECT_EQ(m_prompt.Texts().value(0), QStringLiteral("Name is required for data corrections log."));
    // The padded name is stored trimmed as "Ann".
    dlg.NameField()->setText(QStringLiteral("  Ann  "));
    // The read password is refused as a modify word.
    dlg.Field()->setText(kRead);
    dlg.accept();
    EXPECT_EQ(m_prompt.Texts().value(1), QStringLiteral("Unable to verify password.  Please re-enter."));
    dlg.Field()->setText(kModify);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetUserName(), QStringLiteral("Ann"));
}

// Types each text in turn into the password field of the open box of type Box and presses OK,
// one text a tick, so a refused text leaves the box open for the next.
template <class Box> class BoxAnswerer
{
public:
    // Types one text per tick and presses OK. Once the list is empty it leaves the box alone, and
    // seenTitle holds the title of the last box answered.
    explicit BoxAnswerer(QStringList texts)
        : m_texts(std::move(texts))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* pBox = qobject_cast<Box*>(QApplication::activeModalWidget());
            if (!pBox || m_texts.isEmpty())
                return;
            seenTitle = pBox->windowTitle();
            pBox->Field()->setText(m_texts.takeFirst());
            pBox->accept();
        });
        m_timer.start(10);
    }
    QString seenTitle;

private:
    QStringList m_texts;
    QTimer m_timer;
};

// The warehouse asks for a version's passwords with the authorization boxes, which refuse a wrong
// password and stay open until the right one is typed.
TEST_F(KeyDialogs, WarehousePromptsUseTheAuthorizationBoxes)
{
    // Constructed without InitInstance; only the password prompt is exercised.
    CHUXApp app;
    QString strPassword;
    {
        // kModify is refused, and kRead is accepted on the next tick.
        BoxAnswerer<CDlgReadPsw> answer({ kModify, kRead });
        ASSERT_TRUE(
            app.AskReadPassword(QStringLiteral("STUDY.HOB"), QStringLiteral("2"), Entry(), strPassword));
        EXPECT_EQ(answer.seenTitle, QStringLiteral("Read Authorization"));
    }
    EXPECT_EQ(strPassword, kRead);
    // The one refusal left exactly one message.
    EXPECT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("Unable to verify password.  Please re-enter.") });

    // strUser is already "Ann", so the modify box has a name, and its result shows the name comes
    // back unchanged.
    CHuxCmdHost host;
    QString strUser = QStringLiteral("Ann");
    strPassword.clear();
    {
        BoxAnswerer<CDlgModifyPsw> answer({ kRead, kModify });
        ASSERT_TRUE(host.AskModifyPassword(QStringLiteral("2"), Entry(), true, strPassword, strUser));
        EXPECT_EQ(answer.seenTitle, QStringLiteral("Data Update Authorization"));
    }
    EXPECT_EQ(strPassword, kModify);
    EXPECT_EQ(strUser, QStringLiteral("Ann"));
    // One refusal in each part, two messages in all.
    EXPECT_EQ(m_prompt.Texts().size(), 2);
}

// The key backup's save box proposes the documented file name.
TEST_F(KeyDialogs, BackupSaveBoxProposesTheDefaultName)
{
    // The local subclass only makes the protected ChooseNewFile callable from the test.
    class App : public CHUXApp
    {
    public:
        using CHUXApp::ChooseNewFile;
    } app;
    QString strProposed;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* pBox = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!pBox)
            return;
        // The proposed name is read from the file box's selection before the box is rejected, and
        // a rejected box gives an empty result.
        strProposed = QFileInfo(pBox->selectedFiles().value(0)).fileName();
        pBox->reject();
    });
    timer.start(10);
    EXPECT_TRUE(app.ChooseNewFile(QStringLiteral("Key Exchange Backup File"), QStringLiteral(".bin"),
                       QStringLiteral("Binary (*.BIN)"), QStringLiteral("ZKeybackup.bin"))
                    .isEmpty());
    EXPECT_EQ(strProposed, QStringLiteral("ZKeybackup.bin"));
}

TEST_F(KeyDialogs, AddKeyNeedsANameAndTheReadPassword)
{
    QTemporaryDir dir;
    CControlFileKeys keys(dir.filePath(QStringLiteral("store")));
    ASSERT_TRUE(keys.Open(MakeControlFile(dir.path())));
    CDlgAddKey dlg(keys);
    dlg.PasswordField()->setText(kRead);
    // No name yet, so the box refuses with "This field is required."
    dlg.accept();
    dlg.NameField()->setText(QStringLiteral("Site A"));
    dlg.PasswordField()->setText(QStringLiteral("short"));
    // "short" has five characters, under the seven the length check needs.
    dlg.accept();
    dlg.PasswordField()->setText(kModify);
    dlg.accept();
    EXPECT_EQ(m_prompt.Texts(),
        (QStringList { QStringLiteral("This field is required."), QString::fromLatin1(kLength),
            QStringLiteral("Unable to verify password.  Please re-enter.") }));
    // Only the read password verifies for adding a key, and the password field is emptied once the
    // box accepts.
    dlg.PasswordField()->setText(kRead);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetUserName(), QStringLiteral("Site A"));
    EXPECT_TRUE(dlg.PasswordField()->text().isEmpty());
}

// ---- the commands ----

class KeyApp : public CHUXApp
{
public:
    QString strOpenFile;
    QString strNewFile;
    QString strProposedName;
    QString strUser = QStringLiteral("Site A");
    QString strPassword = QStringLiteral("backup password");
    QString strImported;

protected:
    // Records the default name the command proposes and returns the path the test has set.
    QString ChooseNewFile(const QString&, const QString&, const QString&, const QString& strDefault) override
    {
        strProposedName = strDefault;
        return strNewFile;
    }
    QString ChooseOpenFile(const QString&, const QString&) override { return strOpenFile; }
    // Also checks that the control file takes kRead (0), then returns the test's user name.
    bool RunAddKey(CControlFileKeys& keys, QString& strOut) override
    {
        EXPECT_EQ(keys.CheckReadPassword(kRead), 0u);
        strOut = strUser;
        return true;
    }
    bool AskNewPassword(QString& strOut) override
    {
        strOut = strPassword;
        return true;
    }
    bool AskPassword(QString& strOut) override
    {
        strOut = strPassword;
        return true;
    }
};

TEST(KeyCommands, PrepareBackupAndRestoreThroughTheCommands)
{
    QTemporaryDir dir;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    KeyApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    const QString admin = CDecodeKeyPairWithRecovery::AdminContainer();
    // The admin container is removed first, so the first backup finds no key container.
    platform::KeyStore().Remove(admin);

    app.OnCommand(ID_KEY_BACKUP);
    // Backing up without a container raises the missing-container message as the first text.
    EXPECT_EQ(prompt.Texts().value(0), QStringLiteral("Required key container does not exist."));

    app.strOpenFile = MakeControlFile(dir.path());
    app.OnCommand(ID_KEY_PREPARE);
    // Prepare opens the control file the test set, adds a public key under the name "Site A", and
    // reports it as the second message.
    EXPECT_TRUE(prompt.Texts().value(1).startsWith(QStringLiteral("Public Key Has Been Added")));
    {
        CZicDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(app.strOpenFile, true));
        ASSERT_EQ(doc.GetKeyCount(), 1u);
        EXPECT_EQ(doc.GetKey(0)->m_strUser, QStringLiteral("Site A"));
    }

    app.strNewFile = dir.filePath(QStringLiteral("ZKeybackup.bin"));
    // No answers the backup question, and no file is written.
    prompt.Answer(platform::Button::No);
    app.OnCommand(ID_KEY_BACKUP);
    EXPECT_FALSE(QFileInfo::exists(app.strNewFile)) << "No ends the backup";
    prompt.Answer(platform::Button::Yes);
    app.OnCommand(ID_KEY_BACKUP);
    // Yes lets the backup write its file, and the proposed name is the documented default.
    EXPECT_EQ(prompt.Texts().last(),
        QStringLiteral("Your key exchange keys have been saved to %1.").arg(app.strNewFile));
    EXPECT_EQ(app.strProposedName, QStringLiteral("ZKeybackup.bin"));

    app.strOpenFile = app.strNewFile;
    app.OnCommand(ID_KEY_RESTORE);
    // Restoring over an existing key pair is refused.
    EXPECT_EQ(prompt.Texts().last(), QStringLiteral("Key pair already exists."));

    ASSERT_TRUE(platform::KeyStore().Remove(admin));
    app.OnCommand(ID_KEY_RESTORE);
    // Once the container is removed, the restore recreates it from the backup file.
    EXPECT_EQ(prompt.Texts().last(), QStringLiteral("Your key exchange keys have been restored."));
    EXPECT_TRUE(platform::KeyStore().Exists(admin));
    app.ExitInstance();
}

TEST(KeyCommands, ADamagedContainerIsNamedToTheUserAndNeverReplaced)
{
    QTemporaryDir dir;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    KeyApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    const QString admin = CDecodeKeyPairWithRecovery::AdminContainer();
    platform::KeyStore store;
    const QString container = store.PathOf(admin);
    ASSERT_TRUE(QDir().mkpath(store.Folder()));
    // Bytes that do not make up a whole container, written where the admin container belongs.
    const QByteArray damaged("VEKKEYC1 and then nothing of a key");
    ASSERT_TRUE(vektest::WriteFile(container, damaged));
    const QString expected = QStringLiteral("Key container creation error (error code 0x8009001a).\n"
                                            "The key container %1 is damaged. It has been left as it is.")
                                 .arg(container);

    // Prepare Control File adds no key, Backup Key Pair writes no file, Restore touches nothing.
    app.strOpenFile = MakeControlFile(dir.path());
    const QByteArray control = vektest::ReadFile(app.strOpenFile);
    app.OnCommand(ID_KEY_PREPARE);
    app.strNewFile = dir.filePath(QStringLiteral("ZKeybackup.bin"));
    prompt.Answer(platform::Button::Yes);
    app.OnCommand(ID_KEY_BACKUP);
    app.OnCommand(ID_KEY_RESTORE);
    // Prepare and backup each name the damaged container; restore refuses because the container
    // exists.
    EXPECT_EQ(
        prompt.Texts(), (QStringList { expected, expected, QStringLiteral("Key pair already exists.") }));
    EXPECT_EQ(vektest::ReadFile(app.strOpenFile), control);
    EXPECT_FALSE(QFileInfo::exists(app.strNewFile));
    EXPECT_EQ(vektest::ReadFile(container), damaged);
    // The store folder still holds only the damaged file, so nothing was written beside it.
    EXPECT_EQ(QDir(store.Folder()).entryList(QDir::Files), QStringList { QFileInfo(container).fileName() });
    // Removed at the end so later tests do not find the damaged container.
    ASSERT_TRUE(store.Remove(admin));
    app.ExitInstance();
}

// ---- the import box ----

QString Doc(const QString& root, const QString& inner)
{
    // Wraps inner in an element named root, with kWebNamespace as its default namespace.
    return QStringLiteral("<?xml version=\"1.0\"?><%1 xmlns=\"%2\">%3</%1>")
        .arg(root, QString::fromLatin1(kWebNamespace), inner);
}

TEST(ImportDialog, RequiredFieldsAndTheSurveyListFromAWorker)
{
    // Removes any URL, user or CA file left in the settings by earlier runs.
    platform::Profile::RemoveSection(QStringLiteral("Warehouse Settings"));
    QTemporaryDir dir;
    const vektest::TestPki pki = vektest::MakeTestPki(dir.path(), QStringLiteral("ui"));
    // The server expects the given Basic authorization on each request.
    vektest::HttpsTestServer server(pki, "Basic " + QByteArray("QmiSibc:Rw4!tGz8m").toBase64());
    server.SetReply(QStringLiteral("/svc/list/"),
        Doc(QStringLiteral("Qmisibc"),
            QStringLiteral("<user>u</user><surveys><survey>Alpha</survey><survey>Beta</survey></surveys>"))
            .toUtf8());
    // The test CA's certificate is stored as WebCaFile, which the dialog's HTTPS client is
    // expected to trust.
    platform::Profile::WriteString(
        QStringLiteral("Warehouse Settings"), QStringLiteral("WebCaFile"), pki.caCert);

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CDlgImport dlg(dir.path());
    // Listing with empty fields raises the blank-field message.
    dlg.ListButton()->click();
    EXPECT_EQ(
        prompt.Texts(), QStringList { QStringLiteral("This field is required.  It may not be left blank.") });
    dlg.UrlField()->setText(server.Base() + QStringLiteral("/svc"));
    dlg.UserField()->setText(QStringLiteral("dbuser"));
    dlg.PasswordField()->setText(QStringLiteral("db secret"));
    // Import with no survey chosen asks for a selection.
    dlg.ImportButton()->click();
    EXPECT_EQ(prompt.Texts().value(1), QStringLiteral("Please select a survey from the list."));

    QSignalSpy finished(&dlg, &CDlgImport::workerFinished);
    dlg.ListButton()->click();
    // While the worker runs, the state is Working and the List button is disabled.
    EXPECT_EQ(dlg.GetState(), CDlgImport::State::Working);
    EXPECT_FALSE(dlg.ListButton()->isEnabled());
    // Waits up to 30000 ms for the single workerFinished signal.
    VEK_WAIT_TRUE_MS(finished.count() == 1, 30000);
    EXPECT_EQ(dlg.GetState(), CDlgImport::State::Idle);
    ASSERT_EQ(dlg.SurveyList()->count(), 2);
    EXPECT_EQ(dlg.SurveyList()->item(1)->text(), QStringLiteral("Beta"));
    // A successful list adds no message, so there are still only two.
    EXPECT_EQ(prompt.Texts().size(), 2) << prompt.Texts().join(u'|').toStdString();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    // Only one request is made, and its body carries the database password given in the box.
    EXPECT_TRUE(requests[0].body.contains("<password>db secret</password>"));
}

// A version without variables and without interviews: the smallest survey the service sends.
QByteArray EmptySurvey()
{
    // Every index and count is 0 or false, and the vars element is empty.
    QString dict = QStringLiteral(
        "<versionIndex>1</versionIndex><qxName>ALPHA</qxName><specs>"
        "<specFileDateTime>5</specFileDateTime><specFileSize>6</specFileSize>"
        "<specLangCode>1033</specLangCode><specMode>7</specMode><specPlatform>0</specPlatform>"
        "</specs><indexSite>0</indexSite><indexSubject>0</indexSubject>"
        "<indexGender>0</indexGender><numQual>0</numQual>"
        "<indexStartDate>0</indexStartDate><indexStartTime>0</indexStartTime>"
        "<indexEndDate>0</indexEndDate><indexEndTime>0</indexEndTime>"
        "<studyConfig>0</studyConfig><indexInterviewer>0</indexInterviewer>"
        "<subWithinSite>false</subWithinSite><multipleInts>false</multipleInts>");
    // Adds one trans element per time unit, each holding its own word.
    for (const char* word : { "Years", "Months", "Days", "Hours", "Minutes", "Seconds", "Weeks" })
        dict += QStringLiteral("<trans%1>%1</trans%1>").arg(QString::fromLatin1(word));
    dict += QStringLiteral("<vars/>");
    return Doc(QStringLiteral("Veksurvey"),
        QStringLiteral("<questName>Alpha</questName><version>%1</version><numInterviews>0</numInterviews>")
            .arg(dict))
        .toUtf8();
}

TEST(ImportDialog, ImportOnAWorkerClosesTheBoxAndSavesTheValues)
{
    platform::Profile::RemoveSection(QStringLiteral("Warehouse Settings"));
    QTemporaryDir dir;
    const vektest::TestPki pki = vektest::MakeTestPki(dir.path(), QStringLiteral("ui"));
    vektest::HttpsTestServer server(pki, "Basic " + QByteArray("QmiSibc:Rw4!tGz8m").toBase64());
    server.SetReply(QStringLiteral("/svc/survey/Alpha"), EmptySurvey());
    platform::Profile::WriteString(
        QStringLiteral("Warehouse Settings"), QStringLiteral("WebCaFile"), pki.caCert);

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CDlgImport dlg(dir.path());
    dlg.UrlField()->setText(server.Base() + QStringLiteral("/svc"));
    dlg.UserField()->setText(QStringLiteral("dbuser"));
    dlg.PasswordField()->setText(QStringLiteral("db secret"));
    // The survey is put in the list directly, so no list request is needed before the import.
    dlg.SurveyList()->addItem(QStringLiteral("Alpha"));
    dlg.SurveyList()->setCurrentRow(0);
    QSignalSpy finished(&dlg, &CDlgImport::workerFinished);
    dlg.ImportButton()->click();
    VEK_WAIT_TRUE_MS(finished.count() == 1, 30000);
    EXPECT_TRUE(prompt.Texts().isEmpty()) << prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The shipment path the dialog reports names a file that now exists.
    EXPECT_TRUE(QFileInfo::exists(dlg.GetShipmentPath()));
    EXPECT_EQ(platform::Profile::GetString(QStringLiteral("Warehouse Settings"), QStringLiteral("WebUrl")),
        server.Base() + QStringLiteral("/svc"));
    EXPECT_EQ(platform::Profile::GetString(QStringLiteral("Warehouse Settings"), QStringLiteral("WebUser")),
        QStringLiteral("dbuser"));
    // The import stores the URL, the user and WebMesgSize, which must read back as 4.
    EXPECT_EQ(
        platform::Profile::GetInt(QStringLiteral("Warehouse Settings"), QStringLiteral("WebMesgSize"), 0), 4);
    // No key is named WebPassword, and no stored value equals the password typed in the box.
    EXPECT_FALSE(platform::Profile::Keys(QStringLiteral("Warehouse Settings"))
                     .contains(QStringLiteral("WebPassword")));
    for (const QString& key : platform::Profile::Keys(QStringLiteral("Warehouse Settings")))
        EXPECT_NE(platform::Profile::GetString(QStringLiteral("Warehouse Settings"), key),
            QStringLiteral("db secret"));
}

// ---- where the keys go ----

// A password box as it opens, and where the cursor belongs after Enter with the box as it opened.
struct FocusCase
{
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    // The test expects the Tab chain to reach these fields first, in this order, and then only
    // buttons.
    std::function<QList<QLineEdit*>(QDialog*)> fields; // in the order Tab visits them
    std::function<QLineEdit*(QDialog*)> atFault; // the field Enter refuses when the password is "typo"
    const char* message;
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

// For boxes with a single password field.
template <class Box> std::function<QList<QLineEdit*>(QDialog*)> OnlyField()
{
    return [](QDialog* p) { return QList<QLineEdit*> { static_cast<Box*>(p)->Field() }; };
}

// The field Enter refuses is the password field itself.
template <class Box> std::function<QLineEdit*(QDialog*)> PasswordField()
{
    return [](QDialog* p) { return static_cast<Box*>(p)->Field(); };
}

class PasswordFocusTest : public KeyDialogs, public ::testing::WithParamInterface<FocusCase>
{
protected:
    // Keys as the window system hands them to the box: to whichever widget the box holds its focus in.
    static void Type(QDialog* pBox, const QString& text)
    {
        // Sent to the window, not a widget, so each key goes wherever the box's focus is.
        for (QChar ch : text)
            QTest::keyClick(pBox->windowHandle(), ch.toLatin1());
    }
};

TEST_P(PasswordFocusTest, KeysTypedAtOnceAndAfterARefusalLandInTheField)
{
    const FocusCase& c = GetParam();
    std::unique_ptr<QDialog> pBox = c.make();
    pBox->show();
    ASSERT_NE(pBox->windowHandle(), nullptr);
    const QList<QLineEdit*> fields = c.fields(pBox.get());
    // The box opens with focus in the first field.
    EXPECT_EQ(pBox->focusWidget(), fields.first());

    // Tab goes through the fields first, then the buttons.
    QList<QWidget*> chain;
    QWidget* pWidget = fields.first();
    // Walks the focus chain once round from the first field, keeping visible widgets that take Tab
    // focus.
    do {
        if (pWidget->isVisible() && (pWidget->focusPolicy() & Qt::TabFocus) != 0)
            chain << pWidget;
        pWidget = pWidget->nextInFocusChain();
    } while (pWidget != fields.first());
    // At least two buttons must follow the fields.
    ASSERT_GE(chain.size(), fields.size() + 2);
    for (qsizetype i = 0; i < fields.size(); ++i)
        EXPECT_EQ(chain[i], fields[i]) << i;
    for (qsizetype i = fields.size(); i < chain.size(); ++i)
        EXPECT_NE(qobject_cast<QPushButton*>(chain[i]), nullptr) << i;

    Type(pBox.get(), QStringLiteral("secret"));
    EXPECT_EQ(fields.first()->text(), QStringLiteral("secret"));
    fields.first()->clear();

    // Enter with too short a password (or without the name) is refused, and the next keys replace what the
    // field at fault holds.
    QLineEdit* pFault = c.atFault(pBox.get());
    // "typo" has four characters, under the seven-character minimum; the nameless modify box
    // refuses on the name instead.
    fields.first()->setText(QStringLiteral("typo"));
    QTest::keyClick(pBox->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(c.message) });
    EXPECT_TRUE(pBox->isVisible());
    EXPECT_NE(pBox->result(), QDialog::Accepted);
    // After the refusal, focus is in the field at fault.
    EXPECT_EQ(pBox->focusWidget(), pFault);
    Type(pBox.get(), QStringLiteral("again"));
    // The text must be exactly "again", so the new keys replace whatever the field held rather
    // than adding to it.
    EXPECT_EQ(pFault->text(), QStringLiteral("again"));
}

INSTANTIATE_TEST_SUITE_P(KeyDialogs, PasswordFocusTest,
    ::testing::Values(FocusCase { "CheckPsw", [] { return std::make_unique<CDlgCheckPsw>(); },
                          OnlyField<CDlgCheckPsw>(), PasswordField<CDlgCheckPsw>(), kLength },
        FocusCase { "EnterPsw", [] { return std::make_unique<CDlgEnterPsw>(); },
            [](QDialog* p) {
                auto* pBox = static_cast<CDlgEnterPsw*>(p);
                return QList<QLineEdit*> { pBox->Field(), pBox->ConfirmField() };
            },
            PasswordField<CDlgEnterPsw>(), kLength },
        FocusCase { "ReadPsw",
            [] {
                return std::make_unique<CDlgReadPsw>(
                    Entry(), QStringLiteral("SITE.ARN"), QStringLiteral("1"));
            },
            OnlyField<CDlgReadPsw>(), PasswordField<CDlgReadPsw>(), kLength },
        // The name the corrections log needs is refused before the password is looked at.
        FocusCase { "ModifyPswWithoutName",
            [] { return std::make_unique<CDlgModifyPsw>(Entry(), QString(), QStringLiteral("2"), true); },
            [](QDialog* p) {
                auto* pBox = static_cast<CDlgModifyPsw*>(p);
                return QList<QLineEdit*> { pBox->Field(), pBox->NameField() };
            },
            [](QDialog* p) { return static_cast<CDlgModifyPsw*>(p)->NameField(); },
            "Name is required for data corrections log." },
        FocusCase { "ModifyPswWithName",
            [] {
                return std::make_unique<CDlgModifyPsw>(
                    Entry(), QStringLiteral("Ann"), QStringLiteral("2"), true);
            },
            [](QDialog* p) {
                auto* pBox = static_cast<CDlgModifyPsw*>(p);
                return QList<QLineEdit*> { pBox->Field(), pBox->NameField() };
            },
            PasswordField<CDlgModifyPsw>(), kLength }),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

// The backup question (317) has No preselected: Enter on it makes no backup file, since the file carries the
// private key.
TEST(KeyCommands, EnterOnTheBackupQuestionMakesNoBackup)
{
    QTemporaryDir dir;
    // Real message boxes are used instead of the scripted prompt, so Enter meets the box's actual
    // default button.
    platform::MessageBoxPrompt boxes(QStringLiteral("HUX"));
    platform::ScopedPrompt scope(&boxes);
    KeyApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    const QString admin = CDecodeKeyPairWithRecovery::AdminContainer();
    // Creates the admin container if it is missing, so the backup command gets as far as its
    // question.
    if (!platform::KeyStore().Exists(admin)) {
        CDecodeKeyPair pair;
        ASSERT_TRUE(pair.OpenContainer(admin, false));
        ASSERT_FALSE(pair.ExportPublicKey().isEmpty());
    }
    ASSERT_TRUE(platform::KeyStore().Exists(admin));
    app.strNewFile = dir.filePath(QStringLiteral("ZKeybackup.bin"));
    QString strAsked;
    QString strDefault;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!pBox)
            return;
        // The question comes first; any box after it is closed too.
        if (strAsked.isEmpty()) {
            strAsked = pBox->text();
            if (QAbstractButton* pDefault = pBox->defaultButton())
                strDefault = pDefault->text();
        }
        // Return is pressed on every box, so any box that follows the question closes as well.
        QTest::keyClick(pBox->windowHandle(), Qt::Key_Return);
    });
    timer.start(10);
    app.OnCommand(ID_KEY_BACKUP);
    timer.stop();
    EXPECT_TRUE(strAsked.endsWith(QStringLiteral("Do you wish to continue with this operation?")))
        << strAsked.toStdString();
    // The ampersand is the mnemonic marker in the button text; a No default means Enter declines.
    EXPECT_EQ(strDefault.toStdString(), "&No");
    // Declining leaves no backup file.
    EXPECT_FALSE(QFileInfo::exists(app.strNewFile));
    app.ExitInstance();
}

} // namespace

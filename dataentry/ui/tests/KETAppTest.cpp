// The data-entry program end to end on the sample control file: the command line, keying an interview through
// key events into the data file, verifying it with its log, printing the interview list, and the dialogs.
#include "dataentry/ui/KETApp.h"
#include "dataentry/ui/KetDialogs.h"
#include "dataentry/ui/KetView.h"

#include "common/CnvtToSecret.h"
#include "common/PasswordKeys.h"
#include "common/VekIntData.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/tests/IntDocTestSupport.h"
#include "dataentry/tests/KetTestSupport.h"
#include "interview/ui/ZaiAbout.h"
#include "interview/ui/ZaiAssignDlg.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TestSupport.h"
#include "tools/make_sample/SampleKet.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace sample;

void PrintTo(const QString& str, std::ostream* pOut)
{
    *pOut << '"' << str.toStdString() << '"';
}

namespace {

QByteArray HashOf(const QString& strPassword)
{
    CCnvtToSecret secret;
    BYTE word[CIntPassword::kMaxWord];
    DWORD dwSize = 0;
    EXPECT_TRUE(secret.DefineHash(strPassword, word, &dwSize, sizeof word));
    return QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(dwSize));
}

// The program without its modal file dialogs.
class TestApp : public CKETApp
{
public:
    QString strMatching;
    int nChooseFile = 0;

    std::vector<KetOpenChoice> choices; // the open dialog's answers in turn, then Cancel

protected:
    bool ChooseFile(KetOpenChoice& choice) override
    {
        if (static_cast<std::size_t>(nChooseFile) >= choices.size()) {
            ++nChooseFile;
            return false;
        }
        choice = choices[static_cast<std::size_t>(nChooseFile++)];
        return true;
    }
    QString ChooseMatchingControlFile() override { return strMatching; }
};

class KETAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(WriteSampleKetFile(Control()));
    }

    QString Control() const { return m_dir.filePath(QStringLiteral("x.KET")); }
    QString Data() const { return m_dir.filePath(QStringLiteral("x.PEL")); }
    QString Log() const { return m_dir.filePath(QStringLiteral("x.log")); }

    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Types into the current field's edit and presses Tab, as the operator does.
    static void Key(CKETApp& app, const char* text)
    {
        CKetView* pView = app.GetFrame()->GetView();
        ASSERT_NE(pView, nullptr);
        CKetEdit* pEdit = pView->EditOf(pView->Model().GetCurrent());
        ASSERT_NE(pEdit, nullptr) << text;
        pEdit->selectAll();
        QTest::keyClicks(pEdit, QString::fromUtf8(text));
        QTest::keyClick(pEdit, Qt::Key_Tab);
        Settle();
    }

    static void KeyInterview(CKETApp& app, const char* id, const char* age)
    {
        Key(app, id);
        Key(app, "1");
        Key(app, age);
        Key(app, "2"); // No: the number smoked is jumped over
        Key(app, "smith");
    }

    bool Open(CKETApp& app, int nMode) { return app.OpenFiles({ Control(), nMode, QString() }); }

    // Keys in enter mode what key types, then closes ket again.
    void KeyAndClose(const std::function<void(CKETApp&)>& key)
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        Settle(); // the open dialog that follows start-up is cancelled
        ASSERT_TRUE(Open(app, KETMODE_ENTER));
        key(app);
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();
    }

    // The data file with one interview keyed in enter mode, and ket closed again.
    void KeyOneInterviewAndClose()
    {
        KeyAndClose([](CKETApp& app) { KeyInterview(app, "17", "40"); });
    }

    QByteArray LogBytes() const
    {
        QFile f(Log());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString LogText() const
    {
        const QByteArray b = LogBytes();
        return b.size() < 2
            ? QString()
            : QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + 2), (b.size() - 2) / 2);
    }

    QTemporaryDir m_dir;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

// A lower-case "ket" argument opens the control file as it is spelled on disk, and
// the data file is named after it.
TEST_F(KETAppTest, CommandLineControlFileInAnyCase)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({ m_dir.filePath(QStringLiteral("x.ket")) }, false));
    Settle();
    EXPECT_EQ(app.GetControlFile(), Control());
    EXPECT_EQ(app.GetDataFile(), Data());
    EXPECT_TRUE(QFile::exists(Data()));
    ASSERT_NE(app.GetFrame()->GetView(), nullptr);
    // The form opens filling the screen.
    EXPECT_TRUE(app.GetFrame()->isMaximized());
    EXPECT_EQ(app.GetFrame()->Pane(0)->text(), QStringLiteral("Interview 1 of 1"));
    EXPECT_EQ(app.nChooseFile, 0);
    // The Code menu shows the control file's function keys; the commands follow the state.
    EXPECT_EQ(app.GetFrame()->Action(ID_CODE_DONT_KNOW)->text(), QStringLiteral("&Don't Know\tF2"));
    EXPECT_EQ(app.GetFrame()->Action(ID_CODE_CLEAR)->text(), QStringLiteral("Cl&ear\tShift+F6"));
    EXPECT_FALSE(app.IsCommandEnabled(ID_TOOLS_ADD_PASSWORDS));
    EXPECT_TRUE(app.IsCommandEnabled(ID_FILE_CLOSE));
    EXPECT_FALSE(app.IsCommandEnabled(ID_INTERVIEW_DELETE)); // the new interview
    ASSERT_TRUE(app.CloseFiles());
    EXPECT_TRUE(app.IsCommandEnabled(ID_TOOLS_ADD_PASSWORDS));
    EXPECT_FALSE(app.IsCommandEnabled(ID_FILE_CLOSE));
    EXPECT_FALSE(app.IsCommandEnabled(ID_INTERVIEW_NEXT));
    app.ExitInstance();
}

// The Help menu's web-site submenu opens the maker's pages.
TEST_F(KETAppTest, HelpMenuOpensTheMakersWebSite)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle(); // the open dialog that follows start-up is cancelled
    QMenu* pHelp = nullptr;
    for (QAction* pAction : app.GetFrame()->menuBar()->actions()) {
        if (pAction->text() == QStringLiteral("&Help"))
            pHelp = pAction->menu();
    }
    ASSERT_NE(pHelp, nullptr);
    QMenu* pWeb = nullptr;
    for (QAction* pAction : pHelp->actions()) {
        if (pAction->menu())
            pWeb = pAction->menu();
    }
    ASSERT_NE(pWeb, nullptr);
    const std::pair<UINT, const char*> items[] = {
        { ID_HELP_WEB_HOME, "https://www.brenlow.com/" },
        { ID_HELP_WEB_SUPPORT, "https://www.brenlow.com/support/" },
    };
    for (const auto& [nID, url] : items) {
        QAction* pItem = app.GetFrame()->Action(nID);
        ASSERT_NE(pItem, nullptr) << nID;
        EXPECT_TRUE(pWeb->actions().contains(pItem)) << nID;
        EXPECT_TRUE(pItem->isEnabled()) << nID;
        platform::FakeShell shell;
        platform::ScopedShell scoped(&shell);
        app.OnCommand(nID);
        EXPECT_EQ(shell.Urls(), QList<QUrl> { QUrl(QString::fromLatin1(url)) }) << nID;
    }
    app.ExitInstance();
}

// Help > About KET names the data-entry product, not an interview program.
TEST_F(KETAppTest, TheAboutBoxNamesTheDataEntryProduct)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle(); // the open dialog that follows start-up is cancelled
    QAction* pAbout = app.GetFrame()->Action(ID_APP_ABOUT);
    ASSERT_NE(pAbout, nullptr);
    EXPECT_EQ(pAbout->text(), QStringLiteral("&About KET..."));
    QString strTitle;
    QString strProduct;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* pBox = qobject_cast<CZaiAbout*>(QApplication::activeModalWidget());
        if (!pBox)
            return;
        strTitle = pBox->windowTitle();
        if (auto* pName = pBox->findChild<QLabel*>(QStringLiteral("product")))
            strProduct = pName->text();
        pBox->accept();
    });
    watch.start();
    pAbout->trigger(); // runs once the menu would have closed
    EXPECT_TRUE(QTest::qWaitFor([&] { return !strTitle.isEmpty(); }, 10000));
    watch.stop();
    EXPECT_EQ(strTitle, QStringLiteral("About KET"));
    EXPECT_EQ(strProduct, QStringLiteral("<b>Vek Data Entry</b>"));
    app.ExitInstance();
}

TEST_F(KETAppTest, DataFileOpensItsStoredControlFile)
{
    {
        TestApp app;
        ASSERT_TRUE(Open(app, KETMODE_ENTER));
        ASSERT_TRUE(app.CloseFiles());
    }
    TestApp app;
    ASSERT_TRUE(app.InitInstance({ Data() }, false));
    Settle();
    EXPECT_EQ(app.GetControlFile(), Control());
    EXPECT_EQ(app.GetDataFile(), Data());
    EXPECT_NE(app.GetFrame()->GetView(), nullptr);
    EXPECT_EQ(app.GetRecentFiles().value(0), Data());
    // The recent list opens the same pair again.
    ASSERT_TRUE(app.OpenRecentFile(Data()));
    EXPECT_EQ(app.GetControlFile(), Control());
    app.ExitInstance();
}

// The recent list holds only the files this program opens: the designer's list
// in the same profile is not offered, and a file that has gone is dropped after
// one message.
TEST_F(KETAppTest, RecentListOffersOnlyEntryFilesAndDropsOneThatHasGone)
{
    const QString strSpec = m_dir.filePath(QStringLiteral("HEALTH.VEK"));
    ASSERT_TRUE(
        platform::Profile::WriteString(QStringLiteral("Recent File List"), QStringLiteral("File1"), strSpec));
    const QString strGone = m_dir.filePath(QStringLiteral("gone.PEL"));
    for (int i = 1; i <= KET_RECENT_COUNT; ++i)
        platform::Profile::RemoveKey(QString::fromLatin1(KET_RECENT_FILES), QStringLiteral("File%1").arg(i));
    {
        TestApp app;
        ASSERT_TRUE(Open(app, KETMODE_ENTER));
        ASSERT_TRUE(app.CloseFiles());
    }
    ASSERT_TRUE(platform::Profile::WriteString(
        QString::fromLatin1(KET_RECENT_FILES), QStringLiteral("File2"), strGone));
    ASSERT_TRUE(platform::Profile::WriteString(
        QString::fromLatin1(KET_RECENT_FILES), QStringLiteral("File3"), strSpec));
    TestApp app;
    EXPECT_EQ(app.GetRecentFiles(), (QStringList { Data(), strGone }));
    EXPECT_FALSE(app.OpenRecentFile(strGone));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Cannot open the interview data file %1.").arg(strGone) });
    EXPECT_EQ(app.GetRecentFiles(), QStringList { Data() });
    // The designer's own list is left as it was.
    EXPECT_EQ(
        platform::Profile::GetString(QStringLiteral("Recent File List"), QStringLiteral("File1")), strSpec);
    platform::Profile::RemoveKey(QStringLiteral("Recent File List"), QStringLiteral("File1"));
}

TEST_F(KETAppTest, MovedControlFileIsAskedFor)
{
    {
        TestApp app;
        ASSERT_TRUE(Open(app, KETMODE_ENTER));
        ASSERT_TRUE(app.CloseFiles());
    }
    const QString strMoved = m_dir.filePath(QStringLiteral("moved.KET"));
    ASSERT_TRUE(QFile::rename(Control(), strMoved));
    {
        TestApp app;
        m_prompt.Answer(platform::Button::Cancel);
        EXPECT_FALSE(app.OpenFiles({ Data(), KETMODE_ENTER, QString() }));
        ASSERT_EQ(m_prompt.Texts().size(), 1);
        EXPECT_EQ(m_prompt.Texts().first(), QString::fromLatin1(MSG_KET_MOVED));
    }
    TestApp app;
    app.strMatching = strMoved;
    m_prompt.Answer(platform::Button::Ok);
    EXPECT_TRUE(app.OpenFiles({ Data(), KETMODE_ENTER, QString() }));
    EXPECT_EQ(app.GetControlFile(), strMoved);
    ASSERT_TRUE(app.CloseFiles());
}

// A control file whose dictionary address points nowhere is refused before a data
// file is made from it, and the message names the control file.
TEST_F(KETAppTest, DamagedControlFileMakesNoDataFile)
{
    ASSERT_TRUE(kettest::RedirectVariable(Control(), KET_AGE, 0x7FFFFF00));
    TestApp app;
    EXPECT_FALSE(Open(app, KETMODE_ENTER));
    EXPECT_FALSE(QFile::exists(Data()));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Cannot read the KET Control File %1.").arg(Control()) });
    EXPECT_EQ(app.GetDataDoc(), nullptr);
}

// Reached through its data file, the damaged control file leaves that file as it was.
TEST_F(KETAppTest, DamagedControlFileLeavesItsDataFileUntouched)
{
    ASSERT_NO_FATAL_FAILURE(KeyOneInterviewAndClose());
    const QByteArray before = vektest::ReadFile(Data());
    ASSERT_TRUE(kettest::RedirectVariable(Control(), KET_AGE, 0x7FFFFF00));
    m_prompt.Reset();
    for (const int nMode : { KETMODE_ENTER, KETMODE_VERIFY }) {
        TestApp app;
        EXPECT_FALSE(app.OpenFiles({ Data(), nMode, QString() }));
        EXPECT_EQ(vektest::ReadFile(Data()), before);
    }
    EXPECT_EQ(m_prompt.Texts(),
        QStringList(2, QStringLiteral("Cannot read the KET Control File %1.").arg(Control())));
    EXPECT_FALSE(QFile::exists(Log()));
}

// A data file whose dictionary does not read is opened for nothing: reached through
// itself or through its control file, in every mode, it is refused with one message
// naming it, and neither it nor a verification log is written.
TEST_F(KETAppTest, DataFileWithADamagedDictionaryIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(KeyOneInterviewAndClose());
    ASSERT_TRUE(kettest::DamageDataVariable(Data(), KET_AGE));
    const QByteArray before = vektest::ReadFile(Data());
    for (const QString& strOpened : { Data(), Control() }) {
        for (const int nMode : { KETMODE_ENTER, KETMODE_VERIFY, KETMODE_BROWSE }) {
            SCOPED_TRACE(strOpened.toStdString() + " mode " + std::to_string(nMode));
            m_prompt.Reset();
            TestApp app;
            EXPECT_FALSE(app.OpenFiles({ strOpened, nMode, QString() }));
            EXPECT_EQ(m_prompt.Texts(),
                QStringList { QStringLiteral("The interview data file %1 is corrupted.").arg(Data()) });
            EXPECT_EQ(app.GetDataDoc(), nullptr);
            EXPECT_EQ(vektest::ReadFile(Data()), before);
            EXPECT_FALSE(QFile::exists(Log()));
        }
    }
}

// Another kind of file renamed to .PEL is said to be what it is, instead of being
// taken for a data file whose control file has moved; it is left as it was.
TEST_F(KETAppTest, FileOfAnotherKindNamedPelSaysWhatItIs)
{
    struct Case
    {
        DWORD dwKind; // the data file's kind word; 0: the control file itself
        const char* phrase;
    };
    const Case cases[] = {
        { DATAKIND_AUTOMATED, "an automated interview data file" },
        { DATAKIND_LOCAL_WAREHOUSE, "a data warehouse" },
        { DATAKIND_SHIPMENT, "a shipment file" },
        { 0, "a control file" },
    };
    const QString path = m_dir.filePath(QStringLiteral("other.PEL"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase);
        QByteArray bytes = c.dwKind == 0 ? vektest::ReadFile(Control()) : intdoctest::MakeFile(2, 3);
        ASSERT_FALSE(bytes.isEmpty());
        if (c.dwKind != 0)
            platform::le::Put32(reinterpret_cast<BYTE*>(bytes.data()), 20, c.dwKind);
        ASSERT_TRUE(vektest::WriteFile(path, bytes));
        m_prompt.Reset();
        TestApp app;
        EXPECT_FALSE(app.OpenFiles({ path, KETMODE_ENTER, QString() }));
        EXPECT_EQ(m_prompt.Texts(),
            QStringList { QStringLiteral("File %1 is %2, not a paper interview data file.")
                              .arg(path, QString::fromLatin1(c.phrase)) });
        EXPECT_EQ(app.GetDataDoc(), nullptr);
        EXPECT_EQ(vektest::ReadFile(path), bytes);
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("other.log"))));
    }
}

// A data file keyed under another version of the questionnaire: the operator is
// told, and "Open a different file?" takes him back to the open dialog.
TEST_F(KETAppTest, VersionMismatchOffersAnotherFile)
{
    {
        TestApp app;
        ASSERT_TRUE(Open(app, KETMODE_ENTER));
        ASSERT_TRUE(app.CloseFiles());
    }
    const QString strOther = m_dir.filePath(QStringLiteral("other.KET"));
    ASSERT_TRUE(WriteSampleKetFile(strOther, { {}, HashOf(QStringLiteral("update")) }));
    TestApp app;
    app.strMatching = strOther;
    ASSERT_TRUE(QFile::rename(Control(), m_dir.filePath(QStringLiteral("gone.KET"))));
    app.choices = { { Data(), KETMODE_ENTER, QString() } };
    m_prompt.Answer(platform::Button::Ok); // locate the moved control file
    m_prompt.Answer(platform::Button::Ok); // open a different file
    EXPECT_FALSE(app.OnFileOpen());
    EXPECT_EQ(app.nChooseFile, 2);
    const QStringList texts = m_prompt.Texts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts.at(1), QString::fromLatin1(MSG_KET_MISMATCH).arg(strOther, Data()));
    EXPECT_EQ(texts.at(2), QString::fromLatin1(MSG_KET_OPEN_OTHER));
    EXPECT_EQ(app.GetDataDoc(), nullptr);

    // From the recent list the same answer leads to the open dialog too; Cancel there gives up.
    m_prompt.Reset();
    m_prompt.Answer(platform::Button::Ok); // locate the moved control file
    m_prompt.Answer(platform::Button::Ok); // open a different file
    EXPECT_FALSE(app.OpenRecentFile(Data()));
    EXPECT_EQ(app.nChooseFile, 3);
    EXPECT_EQ(m_prompt.Texts().size(), 3);
    EXPECT_EQ(app.GetDataDoc(), nullptr);
}

// The operator keys a whole interview through key events; the values are in the
// data file when it is read again.
TEST_F(KETAppTest, KeyedInterviewIsStoredInTheDataFile)
{
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        Settle(); // the open dialog that follows start-up is cancelled
        ASSERT_TRUE(Open(app, KETMODE_ENTER));
        KeyInterview(app, "17", "40");
        // The interview is complete: the form starts on the next, new one.
        EXPECT_EQ(app.GetFrame()->Pane(0)->text(), QStringLiteral("Interview 2 of 2"));
        EXPECT_EQ(app.GetFrame()->GetView()->GetBeepCount(), 0);
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();
    }
    CPelDoc pel;
    ASSERT_TRUE(pel.OpenDataFile(Data(), PELMODE_BROWSE, nullptr));
    ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
    EXPECT_EQ(pel.GetIntCount(), 1u);
    EXPECT_EQ(pel.GetStatus(), 2u); // fully entered
    CVekVersDict* pDict = pel.GetDictInUse();
    EXPECT_EQ(pDict->GetVarInfo(KET_ID)->GetDeString(), QStringLiteral("17"));
    EXPECT_EQ(pDict->GetVarInfo(KET_SEX)->GetDeString(), QStringLiteral("1"));
    EXPECT_EQ(pDict->GetVarInfo(KET_AGE)->GetDeString(), QStringLiteral("40"));
    EXPECT_EQ(pDict->GetVarInfo(KET_SMOKE)->GetDeString(), QStringLiteral("2"));
    EXPECT_TRUE(pDict->GetVarInfo(KET_CIGS)->IsSkipped());
    EXPECT_EQ(pDict->GetVarInfo(KET_NAME)->GetDeString(), QStringLiteral("SMITH"));
    EXPECT_EQ(pel.GetControlPath(), Control());
}

// A form whose checks pass over every question from the start (here a skip without
// a condition over the only one, or no question at all) has nothing to key. The
// interview does not end by itself: ending it would show the next one, which ends
// the same way, for ever (writing an interview each time, or in verify mode a
// "Verifying" line each time).
TEST_F(KETAppTest, FormWithNothingToKeyWaitsForTheOperator)
{
    using namespace kettest;
    const std::vector<Row> forms[] = {
        { Skip(2, CExpr()), kettest::Data(kId), Auto(kCalc, 6, "paper") },
        { Auto(kCalc, 6, "paper") },
    };
    const QString strControl = m_dir.filePath(QStringLiteral("none.KET"));
    const QString strData = m_dir.filePath(QStringLiteral("none.PEL"));
    const QString strLog = m_dir.filePath(QStringLiteral("none.log"));
    for (const std::vector<Row>& rows : forms) {
        SCOPED_TRACE(rows.size());
        for (const QString& path : { strControl, strData, strLog })
            QFile::remove(path);
        ASSERT_TRUE(WriteControlFile(strControl, rows, DefaultGlobal()));
        {
            TestApp app;
            ASSERT_TRUE(app.InitInstance({}, false));
            Settle(); // the open dialog that follows start-up is cancelled
            ASSERT_TRUE(app.OpenFiles({ strControl, KETMODE_ENTER, QString() }));
            for (int i = 0; i < 10; ++i)
                Settle();
            ASSERT_NE(app.GetDataDoc(), nullptr);
            EXPECT_EQ(app.GetDataDoc()->GetIntCount(), 0u);
            EXPECT_TRUE(app.GetDataDoc()->IsNewInterview());
            ASSERT_TRUE(app.CloseFiles());
            app.ExitInstance();
        }
        {
            // One interview on file, fully entered, for the verify run.
            CKetInt ket;
            ASSERT_TRUE(ket.OpenControlFile(strControl));
            CPelDoc pel;
            ASSERT_TRUE(pel.OpenDataFile(strData, PELMODE_ENTER, &ket.GetDict()));
            EXPECT_EQ(pel.GetIntCount(), 0u);
            ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
            pel.GetRecord()->EndInterview(1700000000, KETSTATE_ENTERED, 0);
            ASSERT_TRUE(pel.SaveOnClose());
        }
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        Settle();
        ASSERT_TRUE(app.OpenFiles({ strControl, KETMODE_VERIFY, QString() }));
        for (int i = 0; i < 10; ++i)
            Settle();
        QFile log(strLog);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        EXPECT_EQ(QString::fromUtf16(
                      reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                      .count(QStringLiteral("Verifying")),
            1);
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();
    }
}

// A data file that cannot take the interview (or its end blocks) when it is closed,
// as on a full disk, is not closed: the interview stays on screen as keyed and goes
// on to the file once the disk has room, whether it had changes to write or not.
TEST_F(KETAppTest, AFileThatCannotBeWrittenOnCloseStaysOpenWithTheInterview)
{
    for (const bool bKeyFirst : { true, false }) {
        SCOPED_TRACE(bKeyFirst);
        QFile::remove(Data());
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        Settle(); // the open dialog that follows start-up is cancelled
        ASSERT_TRUE(Open(app, KETMODE_ENTER));
        if (bKeyFirst) {
            Key(app, "17");
            Key(app, "1");
        }
        const qint64 llSize = QFileInfo(Data()).size();
        {
            vektest::FileSizeLimit limit(llSize);
            ASSERT_TRUE(limit.IsSet());
            m_prompt.Reset();
            EXPECT_FALSE(app.CloseFiles());
            EXPECT_FALSE(m_prompt.Texts().isEmpty());
        }
        EXPECT_EQ(QFileInfo(Data()).size(), llSize);
        ASSERT_NE(app.GetDataDoc(), nullptr);
        ASSERT_NE(app.GetDataDoc()->GetRecord(), nullptr);
        ASSERT_NE(app.GetFrame()->GetView(), nullptr);
        if (!bKeyFirst) {
            Key(app, "17");
            Key(app, "1");
        }
        EXPECT_EQ(app.GetKet()->GetVarInfo(KET_ID)->GetDeString(), QStringLiteral("17"));
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();

        CPelDoc pel;
        ASSERT_TRUE(pel.OpenDataFile(Data(), PELMODE_BROWSE, nullptr));
        ASSERT_EQ(pel.GetIntCount(), 1u);
        ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
        EXPECT_EQ(pel.GetDictInUse()->GetVarInfo(KET_ID)->GetDeString(), QStringLiteral("17"));
        EXPECT_EQ(pel.GetDictInUse()->GetVarInfo(KET_SEX)->GetDeString(), QStringLiteral("1"));
    }
}

// Opening a data file and closing it again without keying anything writes
// nothing to it, in every mode: not even the end blocks it already ends with.
TEST_F(KETAppTest, OpeningAndClosingADataFileLeavesItByteForByte)
{
    KeyAndClose([](CKETApp& app) {
        KeyInterview(app, "17", "40");
        KeyInterview(app, "18", "50");
        Key(app, "19"); // the third one partially entered
        Key(app, "1");
    });
    const QByteArray before = vektest::ReadFile(Data());
    ASSERT_FALSE(before.isEmpty());
    for (const int nMode : { KETMODE_ENTER, KETMODE_VERIFY, KETMODE_BROWSE }) {
        SCOPED_TRACE(nMode);
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        Settle(); // the open dialog that follows start-up is cancelled
        ASSERT_TRUE(Open(app, nMode));
        ASSERT_NE(app.GetDataDoc(), nullptr);
        EXPECT_EQ(app.GetDataDoc()->GetIntCount(), 3u);
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();
        EXPECT_EQ(vektest::ReadFile(Data()), before);
    }
}

// A second keying with one different answer writes one change line; the log
// begins with the byte-order mark once and the next run appends to it.
TEST_F(KETAppTest, VerificationLogsOneChangeAndIsAppended)
{
    KeyAndClose([](CKETApp& app) {
        KeyInterview(app, "17", "40");
        KeyInterview(app, "18", "50");
    });
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        Settle(); // the open dialog that follows start-up is cancelled
        ASSERT_TRUE(Open(app, KETMODE_VERIFY));
        Key(app, "17");
        Key(app, "1");
        Key(app, "41"); // differs: refused once, with the verification message
        EXPECT_EQ(app.GetFrame()->GetView()->Model().GetCurrent(), 2);
        EXPECT_EQ(m_prompt.Texts().count(QString::fromLatin1(MSG_KET_VERIFY_CHECK)), 1);
        Key(app, "41"); // the same again: stored
        Key(app, "2");
        Key(app, "smith");
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();
    }
    const QString strFirst
        = QStringLiteral("Verifying 17/\r\n3/AGE: was changed from 40 to 41\r\nVerifying 18/\r\n");
    EXPECT_TRUE(LogBytes().startsWith(vektest::Hex("FF FE")));
    EXPECT_EQ(LogText(), strFirst);
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        Settle(); // the open dialog that follows start-up is cancelled
        ASSERT_TRUE(Open(app, KETMODE_VERIFY));
        ASSERT_TRUE(app.CloseFiles());
        app.ExitInstance();
    }
    EXPECT_EQ(LogText(), strFirst + QStringLiteral("Verifying 18/\r\n"));
    EXPECT_EQ(LogBytes().count(vektest::Hex("FF FE")), 1);

    CPelDoc pel;
    ASSERT_TRUE(pel.OpenDataFile(Data(), PELMODE_BROWSE, nullptr));
    ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
    EXPECT_EQ(pel.GetStatus(), 8u);
    EXPECT_EQ(pel.GetDictInUse()->GetVarInfo(KET_AGE)->GetDeString(), QStringLiteral("41"));
}

TEST_F(KETAppTest, PrintingOneInterviewGivesOnePage)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle();
    ASSERT_TRUE(Open(app, KETMODE_ENTER));
    KeyInterview(app, "17", "40");
    const QString strPdf = m_dir.filePath(QStringLiteral("list.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(strPdf);
        app.PrintList(printer);
    }
    const QString strText = QString::fromUtf8(vektest::RunTool(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), strPdf, QStringLiteral("-") }));
    EXPECT_EQ(strText.count(QLatin1Char('\f')), 1) << strText.toStdString(); // one page
    EXPECT_TRUE(strText.contains(QStringLiteral("Record"))) << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("Interview Status")));
    EXPECT_TRUE(strText.contains(QStringLiteral("Fully entered")));
    EXPECT_TRUE(strText.contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(strText.contains(QStringLiteral("Page 2")));
    ASSERT_TRUE(app.CloseFiles());
    app.ExitInstance();
}

// The foot of a printed page: the page number in the last line, under a rule
// 1 1/4 lines above the bottom edge. The page is rendered from the PDF and its
// rules found as rows inked across the printable width.
TEST_F(KETAppTest, PageNumberStandsUnderTheFootRule)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle();
    ASSERT_TRUE(Open(app, KETMODE_ENTER));
    KeyInterview(app, "17", "40");
    const QString strPdf = m_dir.filePath(QStringLiteral("foot.pdf"));
    QRectF paint; // the printable area in points
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(strPdf);
        paint = printer.pageLayout().paintRect(QPageLayout::Point);
        app.PrintList(printer);
    }
    ASSERT_TRUE(app.CloseFiles());
    app.ExitInstance();
    constexpr int kDpi = 144;
    const QString strPng = m_dir.filePath(QStringLiteral("foot"));
    vektest::RunTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-aa"), QStringLiteral("no"),
            QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-r"), QString::number(kDpi),
            QStringLiteral("-singlefile"), strPdf, strPng });
    const QImage image(strPng + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    const double scale = kDpi / 72.0;
    const int nLeft = qRound(paint.left() * scale);
    const int nRight = qRound(paint.right() * scale);
    const int nTop = qRound(paint.top() * scale);
    const int nBottom = qRound(paint.bottom() * scale);
    auto inked = [&](int y) {
        int n = 0;
        for (int x = nLeft; x < nRight; ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    };
    std::vector<int> rules; // the first row of each rule
    for (int y = nTop; y < nBottom; ++y)
        if (inked(y) > (nRight - nLeft) * 9 / 10 && (rules.empty() || y > rules.back() + 1 + 2))
            rules.push_back(y);
    ASSERT_EQ(rules.size(), 3u);
    const double line = (rules[1] - rules[0]) / 1.25;
    EXPECT_NEAR(rules[2], nBottom - 1.25 * line, 3);
    // Nothing is drawn in the line above the foot rule; the page number is
    // drawn below it, within the last line.
    std::vector<int> below;
    for (int y = qRound(rules[2] - line); y < rules[2] - 1; ++y)
        EXPECT_EQ(inked(y), 0) << y;
    for (int y = rules[2] + 4; y <= nBottom; ++y)
        if (inked(y) > 0)
            below.push_back(y);
    ASSERT_FALSE(below.empty());
    EXPECT_GE(below.front(), nBottom - line - 1);
}

// Print Setup chooses the printer that Print then prints on: here a PDF file.
TEST_F(KETAppTest, PrintUsesThePrinterChosenInPrintSetup)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle();
    ASSERT_TRUE(Open(app, KETMODE_ENTER));
    KeyInterview(app, "17", "40");
    const QString strPdf = m_dir.filePath(QStringLiteral("chosen.pdf"));
    // Print Setup: the operator picks a PDF file as the printer and presses OK.
    bool bSetup = false;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        pDlg->printer()->setOutputFormat(QPrinter::PdfFormat);
        pDlg->printer()->setOutputFileName(strPdf);
        pDlg->done(QDialog::Accepted);
        bSetup = true;
    });
    app.OnCommand(ID_FILE_PRINT_SETUP);
    ASSERT_TRUE(bSetup);
    // Print: the dialog shows that printer, and OK prints on it.
    QString strShown;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        strShown = pDlg->printer()->outputFileName();
        pDlg->done(QDialog::Accepted);
    });
    app.OnCommand(ID_FILE_PRINT);
    EXPECT_EQ(strShown, strPdf);
    ASSERT_TRUE(QFile::exists(strPdf));
    const QString strText = QString::fromUtf8(vektest::RunTool(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), strPdf, QStringLiteral("-") }));
    EXPECT_TRUE(strText.contains(QStringLiteral("Interview Status"))) << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("Fully entered"))) << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("Page 1")));
    ASSERT_TRUE(app.CloseFiles());
    app.ExitInstance();
}

// Ctrl+Home and Ctrl+End typed in a form field, through the window's key
// handling, go to the first and the last interview.
TEST_F(KETAppTest, CtrlHomeAndCtrlEndFromAFieldMoveBetweenInterviews)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle();
    ASSERT_TRUE(Open(app, KETMODE_ENTER));
    KeyInterview(app, "17", "40");
    KeyInterview(app, "18", "50");
    CMainFrame* pFrame = app.GetFrame();
    pFrame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pFrame));
    ASSERT_EQ(pFrame->Pane(0)->text(), QStringLiteral("Interview 3 of 3"));
    const struct
    {
        Qt::Key key;
        const char* pane;
        const char* id;
    } steps[] = {
        { Qt::Key_Home, "Interview 1 of 2", "17" },
        { Qt::Key_End, "Interview 2 of 2", "18" },
        { Qt::Key_Home, "Interview 1 of 2", "17" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.pane);
        CKetView* pView = pFrame->GetView();
        CKetEdit* pEdit = pView->EditOf(pView->Model().GetCurrent());
        ASSERT_NE(pEdit, nullptr);
        pEdit->setFocus();
        ASSERT_TRUE(pEdit->hasFocus());
        QTest::keyClick(pEdit, step.key, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(pFrame->Pane(0)->text(), QString::fromUtf8(step.pane));
        EXPECT_EQ(pFrame->GetView()->EditOf(0)->text(), QString::fromUtf8(step.id));
    }
    ASSERT_TRUE(app.CloseFiles());
    app.ExitInstance();
}

// Previous interview is offered everywhere but on the first interview.
TEST_F(KETAppTest, PreviousInterviewIsDisabledOnTheFirst)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle();
    ASSERT_TRUE(Open(app, KETMODE_ENTER));
    const auto previous = [&] {
        app.GetFrame()->UpdateCommands();
        EXPECT_EQ(app.GetFrame()->Action(ID_INTERVIEW_PREVIOUS)->isEnabled(),
            app.IsCommandEnabled(ID_INTERVIEW_PREVIOUS));
        return app.IsCommandEnabled(ID_INTERVIEW_PREVIOUS);
    };
    EXPECT_FALSE(previous()) << "the new interview of an empty file";
    KeyInterview(app, "17", "40");
    KeyInterview(app, "18", "50");
    EXPECT_TRUE(previous()) << "the new interview after two";
    const struct
    {
        UINT nCommand;
        const char* pane;
        bool bPrevious;
    } steps[] = {
        { ID_INTERVIEW_FIRST, "Interview 1 of 2", false },
        { ID_INTERVIEW_NEXT, "Interview 2 of 2", true },
        { ID_INTERVIEW_PREVIOUS, "Interview 1 of 2", false },
    };
    for (const auto& step : steps) {
        app.OnCommand(step.nCommand);
        Settle();
        EXPECT_EQ(app.GetFrame()->Pane(0)->text(), QString::fromUtf8(step.pane));
        EXPECT_EQ(previous(), step.bPrevious) << step.pane;
    }
    ASSERT_TRUE(app.CloseFiles());
    app.ExitInstance();
}

// Types a password into the password dialog once it is up, and presses OK.
void AnswerPassword(const QString& strPassword, int nDelay = 0)
{
    QTimer::singleShot(nDelay, [strPassword] {
        auto* pDlg = qobject_cast<CPswDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        pDlg->Field()->setText(strPassword);
        pDlg->accept();
    });
}

// A version with an update password: deleting an interview already in the file
// first asks for it in the password dialog, which stays up on a wrong one.
TEST_F(KETAppTest, UpdatePasswordIsAskedBeforeAnExistingInterviewChanges)
{
    QFile::remove(Control());
    ASSERT_TRUE(WriteSampleKetFile(Control(), { {}, HashOf(QStringLiteral("update")) }));
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle();
    ASSERT_TRUE(Open(app, KETMODE_ENTER));
    KeyInterview(app, "17", "40"); // a new interview needs no password
    ASSERT_TRUE(app.GoToInterview(ID_INTERVIEW_FIRST));
    ASSERT_TRUE(app.IsCommandEnabled(ID_INTERVIEW_DELETE));
    m_prompt.Reset();
    AnswerPassword(QStringLiteral("wrong"));
    AnswerPassword(QStringLiteral("update"), 50);
    app.OnCommand(ID_INTERVIEW_DELETE);
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_KET_PSW_FAILED) });
    EXPECT_TRUE(app.GetDataDoc()->IsDeleted());
    EXPECT_EQ(app.GetFrame()->Pane(1)->text(), QStringLiteral("Deleted"));
    ASSERT_TRUE(app.CloseFiles());
    app.ExitInstance();
}

// Cancel in the password dialog leaves the interview as it was.
TEST_F(KETAppTest, UpdatePasswordCancelledChangesNothing)
{
    QFile::remove(Control());
    ASSERT_TRUE(WriteSampleKetFile(Control(), { {}, HashOf(QStringLiteral("update")) }));
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle();
    ASSERT_TRUE(Open(app, KETMODE_ENTER));
    KeyInterview(app, "17", "40");
    ASSERT_TRUE(app.GoToInterview(ID_INTERVIEW_FIRST));
    int nAsked = 0;
    auto cancel = [&nAsked] {
        QTimer::singleShot(0, [&nAsked] {
            auto* pDlg = qobject_cast<CPswDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            ++nAsked;
            pDlg->reject();
        });
    };
    // Typing into the interview asks first; Cancel leaves the field as it was.
    CKetView* pView = app.GetFrame()->GetView();
    CKetEdit* pEdit = pView->EditOf(pView->Model().GetCurrent());
    ASSERT_NE(pEdit, nullptr);
    const QString strBefore = pEdit->text();
    cancel();
    QTest::keyClicks(pEdit, QStringLiteral("9"));
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(pEdit->text(), strBefore);
    EXPECT_FALSE(pView->Model().GetFields()[static_cast<std::size_t>(pView->Model().GetCurrent())].bChanged);
    cancel();
    app.OnCommand(ID_INTERVIEW_DELETE);
    EXPECT_EQ(nAsked, 2);
    EXPECT_FALSE(app.GetDataDoc()->IsDeleted());
    ASSERT_TRUE(app.CloseFiles());
    app.ExitInstance();
}

// A change that reached an existing interview of a version with an update password
// (the engine stores it as a field commit does), then the interview is left in one
// of the ways the operator has: the password stores the change; Cancel then Yes to
// the question drops it and the program goes on with the file untouched; Cancel
// then No keeps the operator on the interview with the change.
TEST_F(KETAppTest, LeavingAChangedInterviewWithoutTheUpdatePassword)
{
    enum Answer { Password, Discard, Stay };
    struct Row
    {
        const char* name;
        UINT nLeave; // the command that leaves the interview
        Answer answer;
    };
    const Row rows[] = {
        { "next, password", ID_INTERVIEW_NEXT, Password },
        { "next, discard", ID_INTERVIEW_NEXT, Discard },
        { "next, stay", ID_INTERVIEW_NEXT, Stay },
        { "close, password", ID_FILE_CLOSE, Password },
        { "close, discard", ID_FILE_CLOSE, Discard },
        { "close, stay", ID_FILE_CLOSE, Stay },
        { "exit, discard", ID_APP_EXIT, Discard },
        { "exit, stay", ID_APP_EXIT, Stay },
        { "open, discard", ID_FILE_OPEN, Discard },
    };
    QFile::remove(Control());
    ASSERT_TRUE(WriteSampleKetFile(Control(), { {}, HashOf(QStringLiteral("update")) }));
    const auto fileBytes = [this] {
        QFile f(Data());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto storedAge = [this] {
        CPelDoc pel;
        if (!pel.OpenDataFile(Data(), PELMODE_BROWSE, nullptr) || !pel.GoToInterview(ID_INTERVIEW_START))
            return QStringLiteral("<unreadable>");
        return pel.GetDictInUse()->GetVarInfo(KET_AGE)->GetDeString();
    };
    int nAsked = 0;
    const auto cancelPassword = [&nAsked] {
        QTimer::singleShot(0, [&nAsked] {
            auto* pDlg = qobject_cast<CPswDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            ++nAsked;
            pDlg->reject();
        });
    };
    const QString strDiscard = QString::fromLatin1(MSG_KET_DISCARD_CHANGES);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(Data());
        QFile::remove(Log());
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        Settle();
        ASSERT_TRUE(Open(app, KETMODE_ENTER));
        KeyInterview(app, "17", "40"); // a new interview needs no password
        ASSERT_TRUE(app.GoToInterview(ID_INTERVIEW_FIRST));
        const QByteArray before = fileBytes();
        ASSERT_FALSE(before.isEmpty());

        CKetInt* pKet = app.GetKet();
        ASSERT_EQ(
            pKet->SetValue(pKet->GetVarInfo(KET_AGE), QStringLiteral("41"), false, false), KETSET_STORED);
        ASSERT_TRUE(app.GetDataDoc()->GetRecord()->IsModified());

        m_prompt.Reset();
        nAsked = 0;
        if (row.answer == Password) {
            AnswerPassword(QStringLiteral("update"));
        } else {
            cancelPassword();
            m_prompt.Answer(row.answer == Discard ? platform::Button::Yes : platform::Button::No);
        }
        app.OnCommand(row.nLeave);
        Settle();

        if (row.answer == Stay) {
            EXPECT_EQ(nAsked, 1);
            ASSERT_EQ(m_prompt.Texts(), QStringList { strDiscard });
            ASSERT_NE(app.GetDataDoc(), nullptr);
            EXPECT_EQ(app.GetFrame()->Pane(0)->text(), QStringLiteral("Interview 1 of 1"));
            EXPECT_TRUE(app.GetDataDoc()->GetRecord()->IsModified());
            EXPECT_EQ(fileBytes(), before);
            // The password given later stores the change after all.
            AnswerPassword(QStringLiteral("update"));
            ASSERT_TRUE(app.CloseFiles());
            EXPECT_EQ(storedAge(), QStringLiteral("41"));
        } else if (row.answer == Discard) {
            EXPECT_EQ(nAsked, 1);
            ASSERT_EQ(m_prompt.Texts(), QStringList { strDiscard });
            if (row.nLeave == ID_INTERVIEW_NEXT) {
                ASSERT_NE(app.GetDataDoc(), nullptr);
                EXPECT_EQ(app.GetFrame()->Pane(0)->text(), QStringLiteral("Interview 2 of 2"));
                EXPECT_EQ(fileBytes(), before);
                // Back on it, the interview shows what the file holds.
                ASSERT_TRUE(app.GoToInterview(ID_INTERVIEW_FIRST));
                EXPECT_EQ(pKet->GetVarInfo(KET_AGE)->GetDeString(), QStringLiteral("40"));
                EXPECT_FALSE(app.GetDataDoc()->GetRecord()->IsModified());
                ASSERT_TRUE(app.CloseFiles());
            } else {
                EXPECT_EQ(app.GetDataDoc(), nullptr);
            }
            // Closing adds the file's end blocks after what it held, the
            // interview's stored copy among it, byte for byte.
            EXPECT_TRUE(fileBytes().startsWith(before));
            EXPECT_EQ(storedAge(), QStringLiteral("40"));
        } else {
            EXPECT_EQ(m_prompt.Texts(), QStringList {});
            if (row.nLeave == ID_INTERVIEW_NEXT) {
                ASSERT_TRUE(app.CloseFiles());
            }
            EXPECT_EQ(app.GetDataDoc(), nullptr);
            EXPECT_EQ(storedAge(), QStringLiteral("41"));
        }
        app.ExitInstance();
    }
}

// Add Passwords lists a read-protected control file until its key is installed;
// Remove Passwords lists it from then on.
TEST_F(KETAppTest, PasswordToolsListReadProtectedFilesByInstalledKey)
{
    const QString strPath = m_dir.filePath(QStringLiteral("p.KET"));
    ASSERT_TRUE(WriteSampleKetFile(strPath, { HashOf(QStringLiteral("read")), {} }));
    CKetControlScan scan;
    const ZaiAssignSource source = KetAssignSource(scan);
    EXPECT_TRUE(ZaiAssignKeepsFile(strPath, false, source));
    EXPECT_FALSE(ZaiAssignKeepsFile(strPath, true, source));
    const CKetControlScan::Info info = scan.Get(strPath);
    ASSERT_TRUE(info.bReadProtected);
    ASSERT_TRUE(PasswordKeys::Install(strPath, info.version.ToByteArray(), QStringLiteral("read")));
    EXPECT_FALSE(ZaiAssignKeepsFile(strPath, false, source));
    EXPECT_TRUE(ZaiAssignKeepsFile(strPath, true, source));
    EXPECT_EQ(scan.GetReadCount(), 1);
}

// Only the fields of the visible band have edits, wherever the form is scrolled.
TEST_F(KETAppTest, OnlyTheVisibleBandHasEdits)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    Settle();
    ASSERT_TRUE(Open(app, KETMODE_ENTER));
    CKetView* pView = app.GetFrame()->GetView();
    app.GetFrame()->resize(600, 240);
    Settle();
    ASSERT_LT(pView->viewport()->height(), 200);
    const int nFields = pView->Model().GetFieldCount();
    ASSERT_EQ(nFields, 6);
    EXPECT_LT(static_cast<int>(pView->GetEdits().size()), nFields);
    EXPECT_NE(pView->EditOf(0), nullptr);
    pView->ScrollTo(pView->Model().GetFormHeight());
    EXPECT_EQ(pView->EditOf(0), nullptr);
    EXPECT_NE(pView->EditOf(nFields - 1), nullptr);
    ASSERT_TRUE(app.CloseFiles());
    app.ExitInstance();
}

// Derived names keep the case of the source's extension unless a file of the
// name exists in another case; control and data names are told in any case.
TEST_F(KETAppTest, DerivedNamesFollowTheSourceOrTheDisk)
{
    QFile(m_dir.filePath(QStringLiteral("z.Pel"))).open(QIODevice::WriteOnly);
    struct Row
    {
        const char* source;
        const char* derived;
    } rows[] = {
        { "a.ket", "a.pel" },
        { "a.KET", "a.PEL" },
        { "a.Ket", "a.PEL" },
        { "z.KET", "z.Pel" }, // the file on disk
        { "z.ket", "z.Pel" },
        { "noext", "noext.PEL" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(CKetNames::Derive(m_dir.filePath(QString::fromLatin1(r.source)), QStringLiteral("PEL")),
            m_dir.filePath(QString::fromLatin1(r.derived)))
            << r.source;
    EXPECT_EQ(CKetNames::Resolve(m_dir.filePath(QStringLiteral("X.KeT"))), Control());
    EXPECT_EQ(CKetNames::Resolve(m_dir.filePath(QStringLiteral("none.KET"))),
        m_dir.filePath(QStringLiteral("none.KET")));
    EXPECT_TRUE(CKetNames::IsControlName(QStringLiteral("/a/b.kEt")));
    EXPECT_TRUE(CKetNames::IsDataName(QStringLiteral("b.pel")));
    EXPECT_FALSE(CKetNames::IsControlName(QStringLiteral("b.pel")));
}

// ---- Dialogs ----

TEST_F(KETAppTest, OpenDialogOnLowerCaseDataName)
{
    CKetOpenDlg pel(m_dir.filePath(QStringLiteral("x.pel")));
    EXPECT_EQ(pel.GetFilterIndex(), 2);
    EXPECT_FALSE(pel.BatchEdit()->isEnabled());
    CKetOpenDlg ket(Control());
    EXPECT_EQ(ket.GetFilterIndex(), 1);
    EXPECT_TRUE(ket.BatchEdit()->isEnabled());
    ket.ModeButton(1)->setChecked(true);
    EXPECT_EQ(ket.GetMode(), 1);
}

TEST_F(KETAppTest, PasswordCheckedOnItsFirst127Characters)
{
    QStringList seen;
    CPswDlg dlg(QStringLiteral("x.KET"), [&](const QString& s) {
        seen.append(s);
        return s == QString(127, QLatin1Char('a'));
    });
    EXPECT_EQ(dlg.FileLabel()->text(), QStringLiteral("x.KET:"));
    dlg.show();
    dlg.Field()->setText(QString(200, QLatin1Char('a')));
    dlg.accept();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().size(), 127);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetPassword().size(), 127);
}

TEST_F(KETAppTest, PasswordDialogStaysOpenOnAWrongPassword)
{
    CPswDlg dlg(QStringLiteral("x.KET"), [](const QString&) { return false; });
    dlg.show();
    dlg.Field()->setText(QStringLiteral("wrong"));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_KET_PSW_FAILED) });
    EXPECT_TRUE(dlg.GetPassword().isEmpty());
}

TEST_F(KETAppTest, ListDialogsIgnoreOkWithNothingSelected)
{
    CKetPickInt ints;
    ints.AddRow(0, QStringLiteral("17"), 2);
    ints.show();
    ints.List()->clearSelection();
    ints.accept();
    EXPECT_TRUE(ints.isVisible());
    EXPECT_EQ(ints.GetChoice(), -1);

    CKetPickCode codes(QApplication::font());
    codes.AddRow(1, QStringLiteral("Male"));
    codes.show();
    codes.List()->clearSelection();
    codes.accept();
    EXPECT_TRUE(codes.isVisible());
    codes.List()->topLevelItem(0)->setSelected(true);
    codes.accept();
    EXPECT_FALSE(codes.isVisible());
    EXPECT_EQ(codes.GetChoice(), 1);
}

TEST_F(KETAppTest, InterviewListSortsByStatusNumbers)
{
    CKetPickInt dlg;
    dlg.AddRow(0, QStringLiteral("b"), 8);
    dlg.AddRow(1, QStringLiteral("a"), 2);
    dlg.AddRow(2, QStringLiteral("c"), 1);
    dlg.AddRow(10, QStringLiteral("d"), 4);
    dlg.SortBy(2);
    EXPECT_EQ(dlg.List()->topLevelItem(0)->text(2), QStringLiteral("Partially entered"));
    EXPECT_EQ(dlg.List()->topLevelItem(3)->text(2), QStringLiteral("Fully verified"));
    dlg.SortBy(0); // 11 after 3, as numbers
    EXPECT_EQ(dlg.List()->topLevelItem(3)->text(0), QStringLiteral("11"));
    dlg.List()->topLevelItem(2)->setSelected(true);
    dlg.accept();
    EXPECT_EQ(dlg.GetChoice(), 2);
}

// The password tools list only read-protected control files, and read a file
// again only when it changed.
TEST_F(KETAppTest, PasswordToolsHideUnprotectedAndCacheByModification)
{
    int nReads = 0;
    CKetControlScan scan([&nReads](const QString& s) {
        ++nReads;
        return CKetControlScan::ReadControlFile(s);
    });
    const ZaiAssignSource source = KetAssignSource(scan);
    EXPECT_FALSE(ZaiAssignKeepsFile(Control(), false, source));
    EXPECT_FALSE(ZaiAssignKeepsFile(Control(), true, source));
    const CKetControlScan::Info info = scan.Get(Control());
    EXPECT_TRUE(info.bControl);
    EXPECT_FALSE(info.bReadProtected);
    EXPECT_EQ(nReads, 1);

    // Not a control file: dropped, and nothing is shown for it.
    const QString strJunk = m_dir.filePath(QStringLiteral("junk.KET"));
    {
        QFile f(strJunk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a control file at all");
    }
    EXPECT_FALSE(ZaiAssignKeepsFile(strJunk, false, source));
    EXPECT_FALSE(scan.Get(strJunk).bControl);
    EXPECT_EQ(nReads, 2);
    EXPECT_TRUE(m_prompt.Texts().isEmpty());

    // A changed file is read again.
    {
        QFile f(strJunk);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("more");
    }
    scan.Get(strJunk);
    EXPECT_EQ(nReads, 3);
}

} // namespace

// Tests of the mur program as a whole: started from a command line or the open dialog, run on the bundled
// sample with clicks, stopped, resumed, finished, and the data file read back.
#include "programs/mur/MURApp.h"
#include "programs/mur/OpenDlg.h"
#include "programs/mur/tests/ShellTestSupport.h"

#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicDoc.h"
#include "interview/ui/Splash.h"
#include "interview/ui/ZaiDropList.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiMainFrame.h"
#include "interview/ui/ZaiPickInt.h"
#include "interview/ui/ZaiPictButton.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "testsupport/QueuedInput.h"
#include "testsupport/TestSupport.h"
#include "tools/make_sample/SampleQuestionnaire.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace shelltest;

QString ShotFolder()
{
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    return strFolder;
}

void Shot(QWidget* p, const QString& name)
{
    QApplication::processEvents();
    EXPECT_TRUE(p->grab().toImage().save(ShotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

using ScreenAction = std::function<void(CZaiElemDialog&, CZaiMainFrame&)>;
using DialogAction = std::function<void(QWidget*)>;

// Acts as a person in front of the program: each time a question screen
// waits, the action for its item runs; each modal dialog gets the next
// dialog action. Runs until the program sits idle with no interview, or a
// step limit is reached (then everything open is closed, and the test fails).
class Person : public QObject
{
public:
    explicit Person(CMURApp& app)
        : m_app(app)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    }

    std::map<int, ScreenAction> screens;
    std::deque<DialogAction> dialogs;
    std::vector<int> visited;
    bool bTimedOut = false;
    int nUnexpectedDialogs = 0;

    // Runs the event loop until the program is idle again.
    void Run()
    {
        m_nTicks = 0;
        m_nIdle = 0;
        m_bStarted = false;
        m_timer.start();
        m_loop.exec();
        m_timer.stop();
    }

private:
    void Tick()
    {
        if (++m_nTicks > 3000) {
            bTimedOut = true;
            if (QWidget* pModal = QApplication::activeModalWidget())
                pModal->close();
            if (m_app.GetFrame())
                m_app.GetFrame()->OnCommand(zaicmd::ID_END_INTERVIEW);
            m_loop.quit();
            return;
        }
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            m_nIdle = 0;
            if (m_pHandledModal == pModal)
                return;
            m_pHandledModal = pModal;
            m_bStarted = true;
            if (dialogs.empty()) {
                ++nUnexpectedDialogs;
                if (auto* pDialog = qobject_cast<QDialog*>(pModal))
                    QTimer::singleShot(0, pDialog, &QDialog::reject);
                return;
            }
            DialogAction action = std::move(dialogs.front());
            dialogs.pop_front();
            QTimer::singleShot(0, pModal, [action, pModal] { action(pModal); });
            return;
        }
        m_pHandledModal = nullptr;
        CZaiMainFrame* pFrame = m_app.GetFrame();
        CZaiInt* pInt = pFrame ? pFrame->GetInterview() : nullptr;
        auto* pScreen = pInt ? dynamic_cast<CZaiElemDialog*>(pInt->GetScreen()) : nullptr;
        if (pInt)
            m_bStarted = true;
        if (!pScreen) {
            // Idle a while after something happened; or nothing at all
            // (the splash takes 2.5 s before the open dialog).
            if ((m_bStarted && !pInt && ++m_nIdle > 10) || (!m_bStarted && m_nTicks > 1500))
                m_loop.quit();
            return;
        }
        m_nIdle = 0;
        const int nIndex = pInt->GetCurrentIndex();
        // The screen is waiting on an item not acted on yet: a new item, or
        // the same one shown again after the screen stopped in between.
        if (pScreen->IsStopped() || pScreen != m_pActedScreen || nIndex != m_nActedIndex)
            m_bActed = false;
        if (pScreen->IsStopped() || m_bActed)
            return;
        m_bActed = true;
        m_pActedScreen = pScreen;
        m_nActedIndex = nIndex;
        visited.push_back(nIndex);
        auto it = screens.find(nIndex);
        if (it == screens.end()) {
            pFrame->OnCommand(zaicmd::ID_END_INTERVIEW);
            return;
        }
        it->second(*pScreen, *pFrame);
    }

    CMURApp& m_app;
    QTimer m_timer;
    QEventLoop m_loop;
    int m_nTicks = 0;
    int m_nIdle = 0;
    bool m_bStarted = false;
    bool m_bActed = false;
    const CZaiElemDialog* m_pActedScreen = nullptr;
    int m_nActedIndex = -1;
    QWidget* m_pHandledModal = nullptr;
};

void Click(QWidget* p)
{
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
}

ScreenAction ClickAnswer(int n)
{
    return [n](CZaiElemDialog& s, CZaiMainFrame&) { Click(Element(s, n)); };
}
ScreenAction ClickNext()
{
    return [](CZaiElemDialog& s, CZaiMainFrame&) { Click(s.FixedButton(ZAI_FIXED_NEXT)); };
}
ScreenAction Quit()
{
    return [](CZaiElemDialog&, CZaiMainFrame& f) { f.OnCommand(zaicmd::ID_END_INTERVIEW); };
}

// A folder with a copy of the bundled sample and its own profile values.
class MurProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_strControl = m_dir.filePath(QStringLiteral("SAMPLE.MUR"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEK_SAMPLE_FILE), m_strControl))
            << "the sample is written by the build: " << VEK_SAMPLE_FILE;
        m_scoped = std::make_unique<platform::ScopedPrompt>(&prompt);
        platform::Profile::RemoveKey(
            QString::fromLatin1(MUR_FILE_SETTINGS), QString::fromLatin1(MUR_ADMIN_PATH));
        platform::Profile::RemoveKey(
            QString::fromLatin1(MUR_FILE_SETTINGS), QString::fromLatin1(MUR_CONTROL_FILE));
    }
    void TearDown() override { m_scoped.reset(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_strControl;
    AnswerPrompt prompt;
    std::unique_ptr<platform::ScopedPrompt> m_scoped;
};

// The first session: Next, Female, Yes, 5 to 10, not pregnant, then quit at
// the fruit question.
void FirstSession(Person& person)
{
    person.screens = {
        { 0, ClickNext() },
        { 1, ClickAnswer(1) },
        { 2, ClickAnswer(0) },
        { 4, ClickAnswer(1) },
        { 5, ClickAnswer(1) },
        { 6, Quit() },
    };
}

TEST_F(MurProgram, WholeInterviewStoppedResumedAndFinishedKeepsEveryAnswer)
{
    // Session one: started with the control file, a new interview.
    {
        CMURApp app;
        ASSERT_TRUE(app.InitInstance({ m_strControl }));
        EXPECT_EQ(CSplash::Current(), nullptr);
        Person person(app);
        FirstSession(person);
        person.screens[2] = [](CZaiElemDialog& s, CZaiMainFrame& f) {
            Shot(&f, QStringLiteral("mur_frame"));
            Click(Element(s, 0));
        };
        person.Run();
        EXPECT_FALSE(person.bTimedOut) << prompt.texts.join(u'|').toStdString();
        EXPECT_EQ(person.visited, std::vector<int>({ 0, 1, 2, 4, 5, 6 }));
        EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
        EXPECT_TRUE(app.GetFrame()->isVisible()); // stopped: the program stays open
        app.ExitInstance();
    }
    ASSERT_TRUE(QFileInfo::exists(Path(QStringLiteral("SAMPLE.ARN"))));

    // Session two: started again with the resume switch; the prior interview
    // is picked and finished.
    {
        CMURApp app;
        ASSERT_TRUE(app.InitInstance({ m_strControl, QStringLiteral("-r") }));
        Person person(app);
        bool bPicker = false;
        // The one pending interview is chosen as the list opens: OK alone resumes it.
        person.dialogs.push_back([&](QWidget* p) {
            auto* pPick = qobject_cast<CZaiPickInt*>(p);
            bPicker = pPick != nullptr;
            if (!pPick)
                return;
            ASSERT_EQ(pPick->List()->topLevelItemCount(), 1);
            QTreeWidgetItem* pFirst = pPick->List()->topLevelItem(0);
            EXPECT_EQ(pPick->List()->currentItem(), pFirst);
            EXPECT_TRUE(pFirst->isSelected());
            auto* pOk = pPick->findChild<QPushButton*>(QStringLiteral("IDOK"));
            ASSERT_NE(pOk, nullptr);
            Click(pOk);
        });
        person.screens = {
            { 0, ClickNext() },
            { 1, ClickAnswer(1) },
            { 2, ClickAnswer(0) },
            { 4, ClickAnswer(1) },
            { 5, ClickAnswer(1) },
            // Apples and cherries.
            { 6,
                [](CZaiElemDialog& s, CZaiMainFrame&) {
                    Click(Element(s, 0));
                    Click(Element(s, 2));
                    Click(s.FixedButton(ZAI_FIXED_NEXT));
                } },
            // Canada from the drop list.
            { 8,
                [](CZaiElemDialog& s, CZaiMainFrame&) {
                    CZaiDropList* pDrop = s.DropList();
                    ASSERT_NE(pDrop, nullptr);
                    if (!pDrop->IsOpen())
                        Click(pDrop->Button());
                    CDropListBox* pBox = pDrop->ListBox();
                    pBox->scrollToItem(pBox->item(3));
                    QTest::mouseClick(
                        pBox->viewport(), Qt::LeftButton, {}, pBox->visualItemRect(pBox->item(3)).center());
                    QApplication::processEvents();
                    Click(s.FixedButton(ZAI_FIXED_NEXT));
                } },
            { 9, ClickAnswer(1) },
            { 14, ClickNext() },
        };
        person.Run();
        EXPECT_FALSE(person.bTimedOut);
        EXPECT_TRUE(bPicker) << "the resume choice was not shown";
        ASSERT_FALSE(person.visited.empty());
        EXPECT_EQ(person.visited.back(), 14);
        EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
        // The completion question of a resumed interview.
        EXPECT_TRUE(prompt.texts.contains(QLatin1String(kContinueNew)))
            << prompt.texts.join(u'|').toStdString();
        app.ExitInstance();
    }

    SampleAnswers answers;
    answers.Open(Path(QStringLiteral("SAMPLE.ARN")), m_strControl);
    if (HasFatalFailure())
        return;
    answers.ExpectTheWholeInterview();
    ASSERT_NE(answers.Value(sample::kSource), nullptr);
    EXPECT_EQ(answers.Value(sample::kSource)->m_strDisp, QString::fromLatin1(sample::kSourceText));
}

TEST_F(MurProgram, CommandLineWithResumeSwitchSetsTheProfileAndOpensTheResumeChoice)
{
    // A data file with a stopped interview in it.
    {
        CMURApp app;
        ASSERT_TRUE(app.InitInstance({ m_strControl }));
        Person person(app);
        FirstSession(person);
        person.Run();
        app.ExitInstance();
    }
    CMURApp app;
    ASSERT_TRUE(app.InitInstance({ m_strControl, QStringLiteral("-r") }));
    EXPECT_EQ(CSplash::Current(), nullptr);
    EXPECT_FALSE(CSplash::IsEnabled());
    EXPECT_EQ(Setting(MUR_ADMIN_PATH), m_dir.path());
    EXPECT_EQ(Setting(MUR_CONTROL_FILE), m_strControl);
    EXPECT_TRUE(app.GetResume());
    Person person(app);
    bool bPicker = false;
    // Cancel in the resume choice: the program stays open with no interview.
    person.dialogs.push_back([&](QWidget* p) {
        bPicker = qobject_cast<CZaiPickInt*>(p) != nullptr;
        static_cast<QDialog*>(p)->reject();
    });
    person.Run();
    EXPECT_TRUE(bPicker);
    EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
    EXPECT_TRUE(app.GetFrame()->isVisible());
    EXPECT_TRUE(person.visited.empty());
}

TEST_F(MurProgram, UpperCaseRIsNotTheResumeSwitch)
{
    CMURApp app;
    ASSERT_TRUE(app.InitInstance({ m_strControl, QStringLiteral("-R") }));
    EXPECT_FALSE(app.GetResume());
    Person person(app);
    person.screens = { { 0, Quit() } };
    person.Run();
    // A new interview began at the first item: no resume choice.
    EXPECT_EQ(person.visited, std::vector<int>({ 0 }));
    EXPECT_EQ(person.nUnexpectedDialogs, 0);
}

// The program with its two file choices answered as a person would answer the
// dialogs (the dialogs themselves are driven in the Cancel test below).
class ChoosingApp : public CMURApp
{
public:
    MurOpenChoice choice;
    QString strMatching; // empty: Cancel in the matching dialog
    int nOpenAsked = 0;
    int nMatchingAsked = 0;

protected:
    bool ChooseInterviewFile(MurOpenChoice& c) override
    {
        ++nOpenAsked;
        c = choice;
        return true;
    }
    QString ChooseMatchingControlFile() override
    {
        ++nMatchingAsked;
        return strMatching;
    }
};

TEST_F(MurProgram, ChoosingADataFileWithItsControlFileBesideRunsWithoutAsking)
{
    {
        CMURApp app;
        ASSERT_TRUE(app.InitInstance({ m_strControl }));
        Person person(app);
        FirstSession(person);
        person.Run();
        app.ExitInstance();
    }
    prompt.texts.clear();
    ChoosingApp app;
    app.choice = { Path(QStringLiteral("SAMPLE.ARN")), 2, 1 };
    ASSERT_TRUE(app.InitInstance({}));
    Person person(app);
    bool bPicker = false;
    // Nothing is asked about the control file; the resume choice comes up and is cancelled.
    person.dialogs.push_back([&](QWidget* p) {
        bPicker = qobject_cast<CZaiPickInt*>(p) != nullptr;
        static_cast<QDialog*>(p)->reject();
    });
    person.Run();
    EXPECT_EQ(app.nOpenAsked, 1);
    EXPECT_EQ(app.nMatchingAsked, 0);
    EXPECT_TRUE(bPicker);
    EXPECT_EQ(person.nUnexpectedDialogs, 0);
    EXPECT_EQ(app.GetControlFile(), m_strControl);
    EXPECT_EQ(app.GetDataFile(), Path(QStringLiteral("SAMPLE.ARN")));
    EXPECT_TRUE(app.GetResume());
    EXPECT_FALSE(prompt.texts.contains(platform::Strings::Get(QStringLiteral("mur"), 32777)));
    EXPECT_EQ(Setting(MUR_CONTROL_FILE), m_strControl);
    EXPECT_EQ(Setting(MUR_ADMIN_PATH), m_dir.path());
    EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
    EXPECT_TRUE(app.GetFrame()->isVisible());
}

struct MissingControlCase
{
    const char* name;
    platform::Button answer; // to 32777
    bool bMatchingAsked;
};

class MurMissingControl : public MurProgram, public testing::WithParamInterface<MissingControlCase>
{
};

TEST_P(MurMissingControl, ADataFileWithoutItsControlFileAsksAndCancelLeavesTheProgramOpen)
{
    const MissingControlCase& c = GetParam();
    QFile data(Path(QStringLiteral("OTHER.ARN")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();
    ChoosingApp app;
    app.choice = { Path(QStringLiteral("OTHER.ARN")), 2, 0 };
    ASSERT_TRUE(app.InitInstance({}));
    Person person(app);
    prompt.nextAnswer = c.answer;
    person.Run();
    EXPECT_EQ(app.nOpenAsked, 1);
    EXPECT_EQ(person.nUnexpectedDialogs, 0);
    ASSERT_TRUE(prompt.texts.contains(platform::Strings::Get(QStringLiteral("mur"), 32777)));
    EXPECT_EQ(app.nMatchingAsked, c.bMatchingAsked ? 1 : 0);
    EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
    EXPECT_TRUE(app.GetFrame()->isVisible());
    // The data file was being matched: the last control file was cleared.
    EXPECT_EQ(Setting(MUR_CONTROL_FILE), QString());
}

INSTANTIATE_TEST_SUITE_P(Table, MurMissingControl,
    testing::Values(MissingControlCase { "CancelAt32777", platform::Button::Cancel, false },
        MissingControlCase { "CancelInTheMatchingDialog", platform::Button::Ok, true }),
    [](const testing::TestParamInfo<MissingControlCase>& info) { return std::string(info.param.name); });

struct BadControlCase
{
    const char* name;
    int nBytes; // of the sample kept; -1: a text file; -2: the whole sample, one
                // variable's address in its trailer pointing past the end
};

class MurBadControl : public MurProgram, public testing::WithParamInterface<BadControlCase>
{
};

TEST_P(MurBadControl, AnUnreadableControlFileGivesOneMessageNamingItThenTheOpenDialog)
{
    const BadControlCase& c = GetParam();
    const QString strBad = Path(QStringLiteral("BAD.MUR"));
    QByteArray bytes = c.nBytes == -2 ? WithVariableRedirected(m_strControl, 1, 0x7FFFFF00)
        : c.nBytes < 0                ? QByteArray("This is not a questionnaire.\r\n")
                                      : vektest::ReadFile(m_strControl).left(c.nBytes);
    ASSERT_FALSE(c.nBytes == -2 && bytes.isEmpty());
    ASSERT_TRUE(vektest::WriteFile(strBad, bytes));
    CMURApp app;
    ASSERT_TRUE(app.InitInstance({ strBad }));
    Person person(app);
    bool bOpen = false;
    person.dialogs.push_back([&](QWidget* p) {
        bOpen = qobject_cast<CZaiOpenDlg*>(p) != nullptr;
        static_cast<QDialog*>(p)->reject();
    });
    person.Run();
    EXPECT_FALSE(person.bTimedOut);
    EXPECT_EQ(prompt.texts,
        QStringList {
            QStringLiteral("Cannot read the automated interview specifications in file %1.").arg(strBad) });
    EXPECT_TRUE(bOpen) << "the open dialog was not offered again";
    EXPECT_EQ(person.nUnexpectedDialogs, 0);
    EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
    EXPECT_TRUE(person.visited.empty());
    // No data file, nor notes log, is begun from a control file that does not read.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("BAD.ARN"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("BAD.LOG"))));
}

INSTANTIATE_TEST_SUITE_P(Files, MurBadControl,
    testing::Values(BadControlCase { "Empty", 0 }, BadControlCase { "Truncated", 300 },
        BadControlCase { "NotAControlFile", -1 }, BadControlCase { "VariableAddressDamaged", -2 }),
    [](const testing::TestParamInfo<BadControlCase>& info) { return std::string(info.param.name); });

TEST_F(MurProgram, CancelInTheOpenDialogLeavesTheProgramOpenWithNoInterview)
{
    CMURApp app;
    ASSERT_TRUE(app.InitInstance({}));
    Person person(app);
    bool bOpen = false;
    person.dialogs.push_back([&](QWidget* p) {
        bOpen = qobject_cast<CZaiOpenDlg*>(p) != nullptr;
        Shot(p, QStringLiteral("mur_open_dialog"));
        static_cast<QDialog*>(p)->reject();
    });
    person.Run();
    EXPECT_TRUE(bOpen);
    EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
    EXPECT_TRUE(app.GetFrame()->isVisible());
    EXPECT_EQ(Setting(MUR_CONTROL_FILE), QString());
}

} // namespace

// ---- the whole road: mur with keys only, then xal from the command line ----

namespace {

// How many pixels of an image have exactly this colour.
int PixelsOf(const QImage& image, const QColor& color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
    }
    return n;
}

// Keys as a person presses them, each to whatever has the keyboard focus.
ScreenAction Keys(std::vector<int> keys)
{
    return [keys](CZaiElemDialog& s, CZaiMainFrame& f) {
        if (!f.isActiveWindow()) {
            f.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        }
        for (int key : keys) {
            QWidget* pTarget = QApplication::focusWidget();
            QTest::keyClick(pTarget ? pTarget : static_cast<QWidget*>(&s), static_cast<Qt::Key>(key));
            QApplication::processEvents();
            if (s.IsStopped())
                return;
        }
    };
}

} // namespace

TEST_F(MurProgram, TheSampleAnsweredWithKeysOnlyReachesXalsTextAsAnswered)
{
    {
        CMURApp app;
        ASSERT_TRUE(app.InitInstance({ m_strControl }));
        Person person(app);
        person.screens = {
            { 0, Keys({ Qt::Key_PageDown }) },
            // Next is not offered on a question nobody answered yet, so Enter
            // cannot pass it; the buttons show their answers' standard
            // pictures (the built sample stores them) with their key letters.
            { 1,
                [](CZaiElemDialog& s, CZaiMainFrame& f) {
                    QStringList labels;
                    for (CZaiPictButton* p : s.findChildren<CZaiPictButton*>()) {
                        labels << p->GetLabel();
                        EXPECT_TRUE(p->HasPicture(CZaiPictButton::PICT_NORMAL));
                    }
                    labels.sort();
                    EXPECT_EQ(labels, QStringList({ QStringLiteral("&F"), QStringLiteral("&M") }));
                    CZaiTextButton* pNext = s.FixedButton(ZAI_FIXED_NEXT);
                    EXPECT_FALSE(pNext->isVisible() && pNext->isEnabled());
                    EXPECT_NE(QApplication::focusWidget(), pNext);
                    Keys({ Qt::Key_F })(s, f); // Female
                } },
            { 2, Keys({ Qt::Key_Y }) }, // smokes
            { 4, Keys({ Qt::Key_B }) }, // 5 to 10
            { 5, Keys({ Qt::Key_N }) }, // not pregnant
            { 6, Keys({ Qt::Key_A, Qt::Key_C, Qt::Key_PageDown }) }, // apples and cherries
            // Canada: Down opens the list on its first line, three more down, Enter chooses.
            // The chosen line reads in the palette's highlight colours, not grey on blue.
            { 8,
                [](CZaiElemDialog& s, CZaiMainFrame& f) {
                    Keys({ Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return })(s, f);
                    CZaiDropList* pDrop = s.DropList();
                    ASSERT_NE(pDrop, nullptr);
                    const QImage chosen = pDrop->Stat()->grab().toImage();
                    const QPalette& pal = pDrop->palette();
                    EXPECT_GT(PixelsOf(chosen, pal.color(QPalette::Active, QPalette::Highlight)), 0);
                    EXPECT_GT(PixelsOf(chosen, pal.color(QPalette::Active, QPalette::HighlightedText)), 0);
                    EXPECT_EQ(PixelsOf(chosen, QColor(200, 200, 200)), 0);
                    Keys({ Qt::Key_PageDown })(s, f);
                } },
            { 9, Keys({ Qt::Key_B }) }, // very good
            { 14, Keys({ Qt::Key_PageDown }) },
        };
        person.Run();
        EXPECT_FALSE(person.bTimedOut) << prompt.texts.join(u'|').toStdString();
        EXPECT_EQ(person.visited, std::vector<int>({ 0, 1, 2, 4, 5, 6, 8, 9, 14 }));
        EXPECT_TRUE(prompt.texts.contains(QLatin1String(kContinueAnother)))
            << prompt.texts.join(u'|').toStdString();
        app.ExitInstance();
    }
    // The report item is named by the interview's identifier.
    const QStringList reports = QDir(m_dir.path()).entryList({ QStringLiteral("Sample Report*.RTF") });
    ASSERT_EQ(reports.size(), 1) << reports.join(u'|').toStdString();
    EXPECT_NE(reports[0], QStringLiteral("Sample Report .RTF"));

    // xal as a person starts it; its closing message box is never answered, so
    // the finished text (written whole, then renamed into place) is waited for.
    const QString strData = Path(QStringLiteral("SAMPLE.ARN"));
    const QString strText = Path(QStringLiteral("SAMPLE.TXT"));
    QProcess xal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    xal.setProcessEnvironment(env);
    xal.setWorkingDirectory(m_dir.path());
    xal.start(QStringLiteral(VEK_XAL_EXE), { QStringLiteral("SAMPLE.ARN") });
    ASSERT_TRUE(xal.waitForStarted(60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(strText); }, 120000));
    xal.kill();
    xal.waitForFinished(30000);
    ASSERT_TRUE(QFileInfo::exists(strText)) << xal.readAllStandardError().toStdString();

    // Read by Python's csv module: the header and one row, by name.
    const QByteArray json = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    rows = list(csv.reader(f))\n"
                           "print(json.dumps(rows))\n"),
            strText });
    const QJsonArray rows = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(rows.size(), 2) << json.toStdString();
    const QJsonArray header = rows[0].toArray();
    const QJsonArray row = rows[1].toArray();
    ASSERT_EQ(header.size(), row.size());
    std::map<QString, QString> values;
    for (qsizetype i = 0; i < header.size(); ++i)
        values[header[i].toString()] = row[i].toString();
    const std::vector<std::pair<const char*, const char*>> expected
        = { { sample::kSex, "2" }, { sample::kSmoke, "1" }, { sample::kCigarettes, "2" },
              { sample::kPregnant, "2" }, { sample::kFruit, "12122" }, { sample::kCountry, "4" },
              { sample::kHealth, "2" }, { sample::kSource, sample::kSourceText } };
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(values.count(QLatin1String(name))) << name << " in " << json.toStdString();
        EXPECT_EQ(values[QLatin1String(name)], QLatin1String(value)) << name;
    }
    EXPECT_FALSE(values[QLatin1String(sample::kIdentifier)].isEmpty());
}

// ---- what the interviewer does before a screen is shown answers nothing ----

namespace {

// Keys made as the window system makes them: queued, taken in by the event loop later.
ScreenAction QueuedKeys(std::vector<int> keys)
{
    return [keys](CZaiElemDialog& s, CZaiMainFrame&) {
        for (int key : keys)
            vektest::QueueKey(&s, key);
    };
}

} // namespace

TEST_F(MurProgram, KeysClicksAndTouchesMadeBeforeAScreenIsShownAnswerNothingOnIt)
{
    {
        CMURApp app;
        PauseClock clock(app);
        ASSERT_TRUE(app.InitInstance({ m_strControl }));
        Person person(app);
        QPointer<CZaiElemDialog> pConnected;
        QPoint firstAnswer; // in the frame's window, where screen 1's first answer was
        std::vector<int> laidOut;
        person.screens = {
            // Next, and at once Male: the key comes while the information screen closes.
            { 0,
                [&](CZaiElemDialog& s, CZaiMainFrame& f) {
                    if (!f.isActiveWindow()) {
                        f.activateWindow();
                        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
                    }
                    // A key put in while the next screen is laid out, before it is shown.
                    pConnected = &s;
                    QObject::connect(&s, &CZaiElemDialog::ItemShown, &s, [&] {
                        const int nIndex = app.GetFrame()->GetInterview()->GetCurrentIndex();
                        laidOut.push_back(nIndex);
                        if (nIndex == 5)
                            vektest::QueueKey(pConnected, Qt::Key_Y); // pregnant: yes
                    });
                    vektest::QueueClick(s.FixedButton(ZAI_FIXED_NEXT));
                    vektest::QueueKey(&s, Qt::Key_M);
                } },
            // Female, typed on the screen shown.
            { 1,
                [&](CZaiElemDialog& s, CZaiMainFrame& f) {
                    QWidget* pFirst = Element(s, 0);
                    ASSERT_NE(pFirst, nullptr);
                    firstAnswer = pFirst->mapTo(&f, pFirst->rect().center());
                    QueuedKeys({ Qt::Key_F })(s, f);
                } },
            // No, typed once the question shows.
            { 2, QueuedKeys({ Qt::Key_N }) },
            { 5, QueuedKeys({ Qt::Key_N }) },
            { 6, Quit() },
        };
        // During the pause before the smoking question: Yes by key, by a click and
        // by a finger where its Yes button comes, and Ctrl+C for a comment.
        clock.during[2] = [&] {
            CZaiMainFrame* pFrame = app.GetFrame();
            vektest::QueueKey(pFrame, Qt::Key_Y);
            vektest::QueueClickAt(pFrame->windowHandle(), firstAnswer);
            vektest::QueueTap(pFrame->windowHandle(), firstAnswer);
            vektest::QueueKey(pFrame, Qt::Key_C, Qt::ControlModifier);
            EXPECT_GT(vektest::QueuedInputCount(), 0);
        };
        // Before the pregnancy question: a click where its Yes button comes.
        clock.during[5] = [&] { vektest::QueueClickAt(app.GetFrame()->windowHandle(), firstAnswer); };
        person.Run();
        EXPECT_FALSE(person.bTimedOut) << prompt.texts.join(u'|').toStdString();
        EXPECT_EQ(person.visited, std::vector<int>({ 0, 1, 2, 5, 6 }));
        // No comment box came up for the Ctrl+C.
        EXPECT_EQ(person.nUnexpectedDialogs, 0);
        for (int nIndex : { 2, 5 }) {
            EXPECT_NE(std::find(clock.pausedBefore.begin(), clock.pausedBefore.end(), nIndex),
                clock.pausedBefore.end())
                << "no pause before " << nIndex;
        }
        EXPECT_NE(std::find(laidOut.begin(), laidOut.end(), 5), laidOut.end());
        app.ExitInstance();
    }
    SampleAnswers answers;
    answers.Open(Path(QStringLiteral("SAMPLE.ARN")), m_strControl);
    if (HasFatalFailure())
        return;
    const std::vector<std::pair<const char*, LONG>> typed
        = { { sample::kSex, 2 }, { sample::kSmoke, 2 }, { sample::kPregnant, 2 } };
    for (const auto& [name, expected] : typed) {
        CVekValue* p = answers.Value(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_TRUE(p->IsValueSet()) << name;
        EXPECT_EQ(p->m_lData, expected) << name;
        EXPECT_EQ(p->m_nHits, 1u) << name << " was shown more than once";
    }
}

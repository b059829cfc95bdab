// Tests of the elm program as a whole: its full screen without a frame, the half-second wait before a file
// opens, its profile values, and the bundled self-interview sample read aloud by a fake voice and answered to
// the end, with the data file read back.
#include "programs/elm/ELMApp.h"
#include "programs/mur/tests/ShellTestSupport.h"

#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "interview/ui/ZaiAbout.h"
#include "interview/ui/ZaiDropList.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiMainFrame.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiPictButton.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/AudioPlayer.h"
#include "platform/ui/Shell.h"
#include "platform/ui/Speech.h"
#include "tools/make_sample/SampleQuestionnaire.h"
#include "testsupport/QueuedInput.h"
#include "testsupport/Wait.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>

using platform::audio::FakeAudioPlayer;
using platform::speech::FakeVoice;

namespace {

using namespace shelltest;

using ScreenAction = std::function<void(CZaiElemDialog&)>;

// The respondent: hears each item out (the fake voice and player end what
// they were given), then acts on the item once it has been read.
class Respondent : public QObject
{
public:
    Respondent(CMURApp& app, QPointer<FakeVoice>& voice, QPointer<FakeAudioPlayer>& player)
        : pVoice(voice)
        , pPlayer(player)
        , m_app(app)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    }

    std::map<int, ScreenAction> screens;
    std::vector<int> visited;
    QStringList heard;
    bool bTimedOut = false;
    bool bActedWhileReading = false;

    void Run()
    {
        m_timer.start();
        m_loop.exec();
        m_timer.stop();
    }

    // The screen makes its voice and player when the interview starts.
    QPointer<FakeVoice>& pVoice;
    QPointer<FakeAudioPlayer>& pPlayer;

private:
    void Tick()
    {
        if (++m_nTicks > 4000) {
            bTimedOut = true;
            if (QWidget* pModal = QApplication::activeModalWidget())
                pModal->close();
            if (m_app.GetFrame())
                m_app.GetFrame()->OnCommand(zaicmd::ID_END_INTERVIEW);
            m_loop.quit();
            return;
        }
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            if (auto* pDialog = qobject_cast<QDialog*>(pModal))
                QTimer::singleShot(0, pDialog, &QDialog::reject);
            return;
        }
        if (pVoice) {
            for (qsizetype i = heard.size(); i < pVoice->m_aSpoken.size(); ++i)
                heard.append(pVoice->m_aSpoken.at(i).text);
            if (pVoice->IsSpeaking())
                pVoice->EndSpeech();
        }
        if (pPlayer && pPlayer->IsPlaying())
            pPlayer->EndMedia();
        CZaiMainFrame* pFrame = m_app.GetFrame();
        CZaiInt* pInt = pFrame ? pFrame->GetInterview() : nullptr;
        auto* pScreen = pInt ? dynamic_cast<CZaiElemDialog*>(pInt->GetScreen()) : nullptr;
        if (pInt)
            m_bStarted = true;
        if (!pScreen) {
            if (m_bStarted && !pInt && ++m_nIdle > 10)
                m_loop.quit();
            return;
        }
        m_nIdle = 0;
        const int nIndex = pInt->GetCurrentIndex();
        if (pScreen->IsStopped() || nIndex != m_nActedIndex)
            m_bActed = false;
        if (pScreen->IsStopped() || m_bActed || pScreen->IsReadingItem())
            return;
        m_bActed = true;
        m_nActedIndex = nIndex;
        visited.push_back(nIndex);
        auto it = screens.find(nIndex);
        if (it == screens.end()) {
            pFrame->OnCommand(zaicmd::ID_END_INTERVIEW);
            return;
        }
        it->second(*pScreen);
    }

    CMURApp& m_app;
    QTimer m_timer;
    QEventLoop m_loop;
    int m_nTicks = 0;
    int m_nIdle = 0;
    bool m_bStarted = false;
    bool m_bActed = false;
    int m_nActedIndex = -1;
};

void Click(QWidget* p)
{
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isEnabled());
    QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
}

ScreenAction ClickAnswer(int n)
{
    return [n](CZaiElemDialog& s) { Click(Element(s, n)); };
}
ScreenAction ClickNext()
{
    return [](CZaiElemDialog& s) { Click(s.FixedButton(ZAI_FIXED_NEXT)); };
}

// The four pictures of the designer's standard set at nBase, as a picture button decodes them.
std::array<QImage, 4> StandardPictures(UINT nBase)
{
    CZaiPictButton button;
    std::array<QByteArray, 4> dibs;
    for (UINT k = 0; k < 4; ++k)
        dibs[k] = CZicDoc::GetVekBitmap(nBase + k + 1);
    EXPECT_EQ(button.SetBitmaps(dibs), 4);
    std::array<QImage, 4> pictures;
    for (int k = 0; k < 4; ++k)
        pictures[static_cast<size_t>(k)] = button.Picture(k);
    return pictures;
}

// The screen's two answer buttons draw the standard sets at nFirst and nSecond.
ScreenAction ExpectPictures(const char* question, UINT nFirst, UINT nSecond, std::vector<std::string>& seen)
{
    return [=, &seen](CZaiElemDialog& s) {
        seen.push_back(question);
        for (int i = 0; i < 2; ++i) {
            auto* pButton = qobject_cast<CZaiPictButton*>(Element(s, i));
            ASSERT_NE(pButton, nullptr) << question;
            const std::array<QImage, 4> want = StandardPictures(i == 0 ? nFirst : nSecond);
            bool bSame = true;
            for (int k = 0; k < 4; ++k)
                bSame = bSame && !want[static_cast<size_t>(k)].isNull()
                    && pButton->Picture(k) == want[static_cast<size_t>(k)];
            EXPECT_TRUE(bSame) << question << ": answer " << i << " is not standard set "
                               << (i == 0 ? nFirst : nSecond);
        }
    };
}

ScreenAction Then(ScreenAction first, ScreenAction second)
{
    return [=](CZaiElemDialog& s) {
        first(s);
        second(s);
    };
}

class ElmProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_strControl = m_dir.filePath(QStringLiteral("SAMPLE.ELM"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEK_SAMPLE_ELM_FILE), m_strControl))
            << "the sample is written by the build: " << VEK_SAMPLE_ELM_FILE;
        m_scoped = std::make_unique<platform::ScopedPrompt>(&prompt);
        for (const char* key : { MUR_ADMIN_PATH, ELM_CONTROL_FILE, MUR_CONTROL_FILE })
            platform::Profile::RemoveKey(QString::fromLatin1(MUR_FILE_SETTINGS), QString::fromLatin1(key));
        CZaiElemDialog::SetSoundServices({
            [this] {
                auto p = std::make_unique<FakeVoice>();
                m_pVoice = p.get();
                return std::unique_ptr<platform::speech::Voice>(std::move(p));
            },
            [this] {
                auto p = std::make_unique<FakeAudioPlayer>();
                m_pPlayer = p.get();
                return std::unique_ptr<platform::audio::AudioPlayer>(std::move(p));
            },
        });
    }
    void TearDown() override
    {
        CZaiElemDialog::SetSoundServices({});
        m_scoped.reset();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_strControl;
    AnswerPrompt prompt;
    std::unique_ptr<platform::ScopedPrompt> m_scoped;
    QPointer<FakeVoice> m_pVoice;
    QPointer<FakeAudioPlayer> m_pPlayer;
};

TEST_F(ElmProgram, TheSampleIsASelfInterviewThatTurnsSpeechOn)
{
    CZicDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_strControl, true));
    CZicGlobalItems global;
    ASSERT_TRUE(doc.ReadGlobalItems(&global, false));
    EXPECT_EQ(global.m_Interview.iMode, 4);
    EXPECT_EQ(global.m_Interview.bSpeechFallback, 1);
    doc.DeleteContents();
}

TEST_F(ElmProgram, TheFrameIsFullScreenWithoutFrameAndOpensTheFileHalfASecondAfterShowing)
{
    for (const bool bFile : { false, true }) {
        CELMApp app;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(app.InitInstance(bFile ? QStringList { m_strControl } : QStringList {}));
        CZaiMainFrame* pFrame = app.GetFrame();
        ASSERT_NE(pFrame, nullptr);
        EXPECT_TRUE(pFrame->windowFlags().testFlag(Qt::FramelessWindowHint)) << bFile;
        EXPECT_TRUE(pFrame->isFullScreen()) << bFile;
        EXPECT_EQ(pFrame->windowTitle(), QStringLiteral(" Vek Audio Computer Administered Self Interview"));
        if (!bFile) {
            // The Tools menu lists the installed voices.
            bool bVoices = false;
            for (QAction* pAction : pFrame->findChildren<QAction*>())
                bVoices = bVoices || pAction->text() == QStringLiteral("List Text-to-Speech &Voices...");
            EXPECT_TRUE(bVoices);
            app.ExitInstance();
            continue;
        }
        QTest::qWait(350);
        // A loaded machine may wake late: only a wait that ended early tells.
        if (clock.elapsed() < 500) {
            EXPECT_EQ(pFrame->GetInterview(), nullptr) << "opened before the half second";
        }
        // The interview runs in its own loop: it is looked at and ended from a timer.
        qint64 nOpenedAt = -1;
        QString strTitle;
        bool bFrameless = false;
        bool bFullScreen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (nOpenedAt >= 0 || !pFrame->GetInterview())
                return;
            nOpenedAt = clock.elapsed();
            strTitle = pFrame->windowTitle();
            bFrameless = pFrame->windowFlags().testFlag(Qt::FramelessWindowHint);
            bFullScreen = pFrame->isFullScreen();
            pFrame->OnCommand(zaicmd::ID_END_INTERVIEW);
        });
        poll.start();
        VEK_WAIT_TRUE_MS(nOpenedAt >= 0 && !pFrame->GetInterview(), 5000);
        poll.stop();
        EXPECT_GE(nOpenedAt, 500);
        EXPECT_TRUE(bFrameless);
        EXPECT_TRUE(bFullScreen);
        // The interview leaves the title as it was.
        EXPECT_EQ(strTitle, QStringLiteral(" Vek Audio Computer Administered Self Interview"));
        EXPECT_EQ(Setting(ELM_CONTROL_FILE), m_strControl);
        EXPECT_EQ(Setting(MUR_CONTROL_FILE), QString()) << "mur's last questionnaire is its own";
        EXPECT_EQ(Setting(MUR_ADMIN_PATH), m_dir.path());
        app.ExitInstance();
    }
}

TEST_F(ElmProgram, AControlFileWithAnotherExtensionIsRefusedWithAMessage)
{
    // "study" would have become "stARN" by cutting three characters.
    const QString strOther = Path(QStringLiteral("study"));
    ASSERT_TRUE(QFile::copy(m_strControl, strOther));
    CELMApp app;
    ASSERT_TRUE(app.InitInstance({ strOther }));
    VEK_WAIT_EQ_MS(prompt.texts.size(), 1, 3000);
    EXPECT_TRUE(prompt.texts.first().contains(QStringLiteral(".ELM"))) << prompt.texts.first().toStdString();
    EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("stARN"))));
    app.ExitInstance();
}

TEST_F(ElmProgram, AControlFileWhoseTrailerDoesNotReadMakesNoDataFile)
{
    const QString strBad = Path(QStringLiteral("BAD.ELM"));
    const QByteArray bytes = WithVariableRedirected(m_strControl, 1, 0x7FFFFF00);
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(vektest::WriteFile(strBad, bytes));
    // Whatever dialog follows the refusal is closed: only the files matter here.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            pDialog->reject();
    });
    closer.start();
    CELMApp app;
    ASSERT_TRUE(app.InitInstance({ strBad }));
    VEK_WAIT_TRUE_MS(!prompt.texts.isEmpty(), 5000);
    closer.stop();
    EXPECT_EQ(prompt.texts,
        QStringList {
            QStringLiteral("Cannot read the automated interview specifications in file %1.").arg(strBad) });
    EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("BAD.ARN"))));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("BAD.LOG"))));
    app.ExitInstance();
}

TEST(ElmRules, DataFilesAndAdminPathsOfElmControlFiles)
{
    EXPECT_EQ(CMURRules::DataFileFor(QStringLiteral("/p/s.ELM"), QStringLiteral("ELM")),
        QStringLiteral("/p/s.ARN"));
    EXPECT_EQ(CMURRules::DataFileFor(QStringLiteral("/p/s.elm"), QStringLiteral("ELM")),
        QStringLiteral("/p/s.ARN"));
    EXPECT_EQ(CMURRules::DataFileFor(QStringLiteral("/p/study"), QStringLiteral("ELM")), QString());
    EXPECT_EQ(CMURRules::DataFileFor(QStringLiteral("/p/s.MUR"), QStringLiteral("ELM")), QString());
    EXPECT_EQ(CMURRules::ControlFileFor(QStringLiteral("/p/s.arn"), QStringLiteral("ELM")),
        QStringLiteral("/p/s.ELM"));
    EXPECT_EQ(CMURRules::AdminPathOf(QStringLiteral("s.ELM")), QStringLiteral("."));
    EXPECT_EQ(CMURRules::AdminPathOf(QStringLiteral("/p/s.ELM")), QStringLiteral("/p"));
    EXPECT_EQ(
        CMURRules::InitialFileName(QString(), QString(), QStringLiteral("ELM")), QStringLiteral("./*.ELM"));
    EXPECT_EQ(CELMApp::SplashFor(8, false).nResource, 181);
    EXPECT_EQ(CELMApp::SplashFor(4, true).nResource, 103);
    EXPECT_EQ(CELMApp::SplashFor(4, false).nResource, 179);
    EXPECT_EQ(CELMApp::SplashFor(1, true).nResource, 179);
}

// The sample asks the gender question first, then two yes/no questions: each draws its own standard pictures
// (keyboard input on: the sets with the key letter underlined).
TEST_F(ElmProgram, TheSamplesYesNoQuestionsDrawYesAndNoAndItsGenderQuestionMaleAndFemale)
{
    constexpr UINT kYes = 4010;
    constexpr UINT kNo = 4020;
    constexpr UINT kMale = 4030;
    constexpr UINT kFemale = 4040;
    std::vector<std::string> seen;
    CELMApp app;
    ASSERT_TRUE(app.InitInstance({ m_strControl }));
    Respondent person(app, m_pVoice, m_pPlayer);
    person.screens = {
        { 0, ClickNext() },
        { 1, Then(ExpectPictures("Are you a man or a woman?", kMale, kFemale, seen), ClickAnswer(1)) },
        { 2, Then(ExpectPictures("Do you smoke cigarettes?", kYes, kNo, seen), ClickAnswer(1)) },
        { 5, Then(ExpectPictures("Are you pregnant?", kYes, kNo, seen), ClickAnswer(1)) },
    };
    person.Run();
    EXPECT_FALSE(person.bTimedOut) << prompt.texts.join(u'|').toStdString();
    EXPECT_EQ(seen.size(), 3u);
    app.ExitInstance();
}

// elm on a machine without a sound device, with the installed voice and player: every text still ends, the
// interview goes on, and the missing device is shown once however many texts and items follow.
TEST_F(ElmProgram, WithoutASoundDeviceTheProblemIsShownOnceAndTheInterviewGoesOn)
{
    CZaiElemDialog::SetSoundServices({});
    struct NoOutput
    {
        NoOutput() { platform::audio::SimulateNoOutput(true); }
        ~NoOutput() { platform::audio::SimulateNoOutput(false); }
    } noOutput;
    CELMApp app;
    ASSERT_TRUE(app.InitInstance({ m_strControl }));
    Respondent person(app, m_pVoice, m_pPlayer);
    person.screens = {
        { 0, ClickNext() },
        { 1, ClickAnswer(1) },
        { 2, ClickAnswer(1) },
        { 5, ClickAnswer(1) },
    };
    person.Run();
    EXPECT_FALSE(person.bTimedOut) << prompt.texts.join(u'|').toStdString();
    EXPECT_EQ(person.visited, std::vector<int>({ 0, 1, 2, 5, 6 }));
    EXPECT_EQ(prompt.texts.count(QStringLiteral("There is no audio output device.")), 1)
        << prompt.texts.join(u'|').toStdString();
    app.ExitInstance();
}

TEST_F(ElmProgram, TheSampleIsHeardAndAnsweredToTheEndAndTheDataFileHoldsTheAnswers)
{
    CELMApp app;
    ASSERT_TRUE(app.InitInstance({ m_strControl }));
    Respondent person(app, m_pVoice, m_pPlayer);
    person.screens = {
        { 0, ClickNext() },
        { 1, ClickAnswer(1) },
        { 2, ClickAnswer(0) },
        { 4, ClickAnswer(1) },
        { 5, ClickAnswer(1) },
        { 6,
            [](CZaiElemDialog& s) {
                Click(Element(s, 0));
                Click(Element(s, 2));
                Click(s.FixedButton(ZAI_FIXED_NEXT));
            } },
        { 8,
            [](CZaiElemDialog& s) {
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
    EXPECT_FALSE(person.bTimedOut) << prompt.texts.join(u'|').toStdString();
    EXPECT_EQ(person.visited, std::vector<int>({ 0, 1, 2, 4, 5, 6, 8, 9, 14 }));
    // Every item was heard, and the answers of the questions that ask for them.
    EXPECT_TRUE(person.heard.contains(QStringLiteral("Are you a man or a woman?")))
        << person.heard.join(u'|').toStdString();
    EXPECT_TRUE(person.heard.contains(QStringLiteral("Female")));
    EXPECT_TRUE(person.heard.contains(QStringLiteral("Thank you. This is the end of the sample interview.")));
    EXPECT_EQ(app.GetFrame()->GetInterview(), nullptr);
    app.ExitInstance();

    SampleAnswers answers;
    answers.Open(Path(QStringLiteral("SAMPLE.ARN")), m_strControl);
    if (HasFatalFailure())
        return;
    answers.ExpectTheWholeInterview();
}

} // namespace

namespace {

// The menu bar as text: a menu's title, then its items ("-" a separator).
QStringList MenuBarText(const QMenuBar& bar)
{
    QStringList menus;
    for (const QAction* pTitle : bar.actions()) {
        QStringList items;
        if (const QMenu* pMenu = pTitle->menu()) {
            for (const QAction* pItem : pMenu->actions())
                items.append(pItem->isSeparator() ? QStringLiteral("-") : pItem->text());
        }
        menus.append(pTitle->text() + QStringLiteral(": ") + items.join(QStringLiteral(" | ")));
    }
    return menus;
}

} // namespace

TEST_F(ElmProgram, TheMenuBarIsTheSelfInterviewMenuAndEveryEnabledItemDoesItsWork)
{
    platform::FakeShell shell;
    platform::ScopedShell scopedShell(&shell);
    CELMApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CZaiMainFrame* pFrame = app.GetFrame();
    ASSERT_NE(pFrame, nullptr);

    // What a command showed: the class of the box it opened, a message, or the frame gone.
    QString strSeen;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            if (strSeen.isEmpty())
                strSeen = QString::fromLatin1(pModal->metaObject()->className());
            if (auto* pDialog = qobject_cast<QDialog*>(pModal))
                pDialog->reject();
            else
                pModal->close();
        }
    });
    watch.start();
    // With no file the questionnaire is asked for once the splash has gone.
    VEK_WAIT_EQ_MS(strSeen, QStringLiteral("CZaiOpenDlg"), 10000);

    EXPECT_EQ(MenuBarText(*pFrame->menuBar()),
        (QStringList { QStringLiteral("&Interview: &New Interview | - | E&xit"),
            QStringLiteral(
                "&Tools: Add Pass&words... | Remove Passwor&ds... | - | List Text-to-Speech &Voices..."),
            QStringLiteral("Help: &About...") }));
    // The interviewer's keys (Comment, Probe, Image, General help) went with their menu.
    for (const QAction* pAction : pFrame->findChildren<QAction*>())
        EXPECT_TRUE(pAction->shortcut().isEmpty()) << pAction->text().toStdString();

    const QString strNoVoices = QStringLiteral("Unable to find any TTS voices on your system.");
    const std::map<QString, QStringList> expected = {
        { QStringLiteral("&New Interview"), { QStringLiteral("CZaiOpenDlg") } },
        { QStringLiteral("Add Pass&words..."), { QStringLiteral("CZaiAssignDlg") } },
        { QStringLiteral("Remove Passwor&ds..."), { QStringLiteral("CZaiAssignDlg") } },
        // The voice list, or the message that there is none, by what the machine has.
        { QStringLiteral("List Text-to-Speech &Voices..."),
            { QStringLiteral("CZaiVoiceList"), QStringLiteral("message: ") + strNoVoices } },
        { QStringLiteral("&About..."), { QStringLiteral("CZaiAbout") } },
        { QStringLiteral("E&xit"), { QStringLiteral("closed") } },
    };
    std::vector<QAction*> actions;
    QAction* pExit = nullptr;
    for (QAction* pTitle : pFrame->menuBar()->actions()) {
        for (QAction* pItem : pTitle->menu()->actions()) {
            if (pItem->isSeparator() || !pItem->isEnabled())
                continue;
            if (pItem->text() == QStringLiteral("E&xit"))
                pExit = pItem;
            else
                actions.push_back(pItem);
        }
    }
    ASSERT_NE(pExit, nullptr);
    actions.push_back(pExit); // last: it closes the frame
    EXPECT_EQ(actions.size(), expected.size());
    for (QAction* pAction : actions) {
        const QString strText = pAction->text();
        strSeen.clear();
        const qsizetype nTexts = prompt.texts.size();
        pAction->trigger();
        // Whether anything came is what the table below checks.
        static_cast<void>(QTest::qWaitFor(
            [&] { return !strSeen.isEmpty() || prompt.texts.size() > nTexts || !pFrame->isVisible(); },
            5000));
        if (strSeen.isEmpty() && prompt.texts.size() > nTexts)
            strSeen = QStringLiteral("message: ") + prompt.texts.at(nTexts);
        if (strSeen.isEmpty() && !pFrame->isVisible())
            strSeen = QStringLiteral("closed");
        const auto it = expected.find(strText);
        ASSERT_NE(it, expected.end()) << strText.toStdString();
        EXPECT_TRUE(it->second.contains(strSeen))
            << strText.toStdString() << " showed " << strSeen.toStdString();
    }
    watch.stop();
    EXPECT_TRUE(shell.Urls().isEmpty());
    app.ExitInstance();
}

namespace {

struct AboutCase
{
    const char* name;
    bool bSelfInterview;
    const char* product;
};

class AboutBox : public ElmProgram, public testing::WithParamInterface<AboutCase>
{
};

} // namespace

TEST_P(AboutBox, TheAboutCommandNamesTheProgramsOwnProduct)
{
    const AboutCase& c = GetParam();
    std::unique_ptr<CMURApp> pApp
        = c.bSelfInterview ? std::make_unique<CELMApp>() : std::make_unique<CMURApp>();
    QString strProduct;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* pAbout = qobject_cast<CZaiAbout*>(QApplication::activeModalWidget());
        if (!pAbout)
            return;
        if (auto* pName = pAbout->findChild<QLabel*>(QStringLiteral("product")))
            strProduct = pName->text();
        pAbout->accept();
    });
    watch.start();
    pApp->OnCommand(MUR_CMD_ABOUT);
    watch.stop();
    EXPECT_EQ(strProduct, QStringLiteral("<b>%1</b>").arg(QLatin1String(c.product)));
}

INSTANTIATE_TEST_SUITE_P(Programs, AboutBox,
    testing::Values(AboutCase { "Mur", false, "Vek Computer Assisted Personal Interview" },
        AboutCase { "Elm", true, "Vek Audio Computer Administered Self Interview" }),
    [](const testing::TestParamInfo<AboutCase>& info) { return std::string(info.param.name); });

// What the respondent does before a screen is shown, typed into the window system's queue while elm pauses
// between screens or lays the next one out, answers nothing; what is typed on a screen once it takes input is
// kept. A question already answered, shown again after Back, takes input at once, without being read first.
TEST_F(ElmProgram, KeysClicksAndTouchesMadeBeforeAScreenIsShownAnswerNothingOnIt)
{
    {
        CELMApp app;
        PauseClock clock(app);
        ASSERT_TRUE(app.InitInstance({ m_strControl }));
        Respondent person(app, m_pVoice, m_pPlayer);
        QPoint firstAnswer; // in the frame, where the gender question's first answer was
        std::vector<int> laidOut;
        int nPregnancyVisits = 0;
        auto keys = [](std::vector<int> list) {
            return [list](CZaiElemDialog& s) {
                for (int key : list)
                    vektest::QueueKey(&s, key);
            };
        };
        person.screens = {
            // Next, and at once Male: the key comes while the welcome screen closes.
            { 0,
                [&](CZaiElemDialog& s) {
                    QObject::connect(&s, &CZaiElemDialog::ItemShown, &s, [&, pScreen = &s] {
                        const int nIndex = app.GetFrame()->GetInterview()->GetCurrentIndex();
                        laidOut.push_back(nIndex);
                        // Yes by key and by a click, put in while the screen is laid out: the
                        // smoking question shown again after Back, and the pregnancy question.
                        if (nIndex == 2 || nIndex == 5) {
                            vektest::QueueKey(pScreen, Qt::Key_Y);
                            vektest::QueueClickAt(pScreen->window()->windowHandle(), firstAnswer);
                        }
                    });
                    vektest::QueueClick(s.FixedButton(ZAI_FIXED_NEXT));
                    vektest::QueueKey(&s, Qt::Key_M);
                } },
            { 1,
                [&](CZaiElemDialog& s) {
                    QWidget* pFirst = Element(s, 0);
                    ASSERT_NE(pFirst, nullptr);
                    firstAnswer = pFirst->mapTo(s.window(), pFirst->rect().center());
                    vektest::QueueKey(&s, Qt::Key_F);
                } },
            { 2, keys({ Qt::Key_N }) },
            // Back to the smoking question the first time, No the second.
            { 5,
                [&](CZaiElemDialog& s) {
                    keys({ ++nPregnancyVisits == 1 ? Qt::Key_PageUp : Qt::Key_N })(s);
                } },
        };
        clock.during[2] = [&] {
            CZaiMainFrame* pFrame = app.GetFrame();
            vektest::QueueKey(pFrame, Qt::Key_Y);
            vektest::QueueClickAt(pFrame->windowHandle(), firstAnswer);
            vektest::QueueTap(pFrame->windowHandle(), firstAnswer);
            EXPECT_GT(vektest::QueuedInputCount(), 0);
        };
        clock.during[5] = [&] { vektest::QueueClickAt(app.GetFrame()->windowHandle(), firstAnswer); };
        person.Run();
        EXPECT_FALSE(person.bTimedOut) << prompt.texts.join(u'|').toStdString();
        EXPECT_EQ(person.visited, std::vector<int>({ 0, 1, 2, 5, 2, 5, 6 }));
        for (int nIndex : { 2, 5 }) {
            EXPECT_NE(std::find(clock.pausedBefore.begin(), clock.pausedBefore.end(), nIndex),
                clock.pausedBefore.end())
                << "no pause before " << nIndex;
        }
        EXPECT_EQ(std::count(laidOut.begin(), laidOut.end(), 2), 2);
        app.ExitInstance();
    }
    SampleAnswers answers;
    answers.Open(Path(QStringLiteral("SAMPLE.ARN")), m_strControl);
    if (HasFatalFailure())
        return;
    const struct
    {
        const char* name;
        LONG nValue;
        UINT nShown;
    } typed[] = { { sample::kSex, 2, 1 }, { sample::kSmoke, 2, 2 }, { sample::kPregnant, 2, 2 } };
    for (const auto& row : typed) {
        CVekValue* p = answers.Value(row.name);
        ASSERT_NE(p, nullptr) << row.name;
        EXPECT_TRUE(p->IsValueSet()) << row.name;
        EXPECT_EQ(p->m_lData, row.nValue) << row.name;
        EXPECT_EQ(p->m_nHits, row.nShown) << row.name;
    }
}

// elm's full screen has no sizing border: it leaves no placement behind, and mur, started next on the same
// profile, opens maximised or with all of its window on the screen, also over a placement as large as the
// screen that an earlier elm left.
TEST_F(ElmProgram, MurStartedAfterElmOnTheSameProfileOpensMaximisedOrWholeOnTheScreen)
{
    const QString kSection = QStringLiteral("CAPI Settings");
    const QString kKey = QStringLiteral("FramePos");
    platform::Profile::RemoveKey(kSection, kKey);
    {
        CELMApp elm;
        ASSERT_TRUE(elm.InitInstance({ m_strControl }));
        CZaiMainFrame* pFrame = elm.GetFrame();
        // No minimum of its own (what is left is the menu bar's).
        EXPECT_FALSE(pFrame->IsSizable());
        EXPECT_EQ(pFrame->minimumWidth(), 0);
        EXPECT_LT(pFrame->minimumHeight(), pFrame->screen()->size().height() / 3);
        // The interview runs in its own loop: it is ended from a timer, then elm is closed.
        bool bOpened = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!bOpened && pFrame->GetInterview()) {
                bOpened = true;
                pFrame->OnCommand(zaicmd::ID_END_INTERVIEW);
            }
        });
        poll.start();
        VEK_WAIT_TRUE_MS(bOpened && !pFrame->GetInterview(), 10000);
        poll.stop();
        pFrame->close();
        EXPECT_FALSE(platform::Profile::Contains(kSection, kKey));
        elm.ExitInstance();
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QStringList placements = { QString(),
        QStringLiteral("0,1,-1,-1,-1,-1,0,0,%1,%2").arg(screen.width()).arg(screen.height()),
        QStringLiteral("0,1,-1,-1,-1,-1,40,30,%1,%2").arg(screen.width() * 2).arg(screen.height() * 2) };
    for (const QString& strPlacement : placements) {
        if (strPlacement.isEmpty())
            platform::Profile::RemoveKey(kSection, kKey);
        else
            ASSERT_TRUE(platform::Profile::WriteString(kSection, kKey, strPlacement));
        CMURApp mur;
        ASSERT_TRUE(mur.InitInstance({ m_strControl }));
        // Looked at before the event loop starts the interview.
        CZaiMainFrame* pFrame = mur.GetFrame();
        const QRect available = pFrame->screen()->availableGeometry();
        EXPECT_TRUE(pFrame->isMaximized() || available.contains(pFrame->frameGeometry()))
            << strPlacement.toStdString() << ": " << pFrame->frameGeometry().width() << "x"
            << pFrame->frameGeometry().height() << " at " << pFrame->frameGeometry().y();
        mur.ExitInstance();
    }
    platform::Profile::RemoveKey(kSection, kKey);
}

// A number question read out to the respondent: once it takes input, digits typed go into its entry wherever
// the focus rests on the screen (a box that came up while it was read, as the missing sound device's does,
// hands the focus back to the screen itself), and Next stores them.
TEST_F(ElmProgram, DigitsTypedOnANumberScreenGoIntoItsEntryWhereverTheFocusRests)
{
    zaitest::ControlBuilder b;
    tagINTERVIEW& settings = b.Global().m_Interview;
    settings.iMode = 4;
    settings.bSpeechFallback = 1;
    settings.bKeyboardInput = 1;
    settings.strNext = QStringLiteral("Next");
    settings.strPrevious = QStringLiteral("Back");
    b.Dict().m_Version.wMode = 4;
    const int nVar = b.AddNumber(QStringLiteral("AGE"), 0, 999);
    b.AddQuestion(nVar, QStringLiteral("How old are you?"), 0, ZIC_RESP_KEYPAD);
    const QString strControl = Path(QStringLiteral("AGE.ELM"));
    ASSERT_TRUE(QFile::rename(b.Write(m_dir.path(), QStringLiteral("AGE")) + QStringLiteral(".MUR"), strControl));
    CELMApp app;
    ASSERT_TRUE(app.InitInstance({ strControl }));
    Respondent person(app, m_pVoice, m_pPlayer);
    QString strTyped;
    person.screens = { { 0, [&](CZaiElemDialog& s) {
                            ASSERT_NE(s.NumberEntry(), nullptr);
                            const std::vector<QWidget*> rests
                                = { &s, static_cast<QWidget*>(s.FixedButton(ZAI_FIXED_NEXT)) };
                            for (QWidget* pRest : rests) {
                                pRest->setFocus();
                                QTest::keyClick(pRest, Qt::Key_4, Qt::NoModifier);
                            }
                            QTest::keyClick(&s, Qt::Key_2, Qt::NoModifier);
                            strTyped = s.NumberEntry()->text();
                            QTest::keyClick(s.NumberEntry(), Qt::Key_Return);
                        } } };
    person.Run();
    EXPECT_FALSE(person.bTimedOut) << prompt.texts.join(u'|').toStdString();
    EXPECT_EQ(strTyped, QStringLiteral("442"));
    app.ExitInstance();
    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(reader.OnOpenDocument(Path(QStringLiteral("AGE.ARN"))));
    ASSERT_GE(reader.GetIntCount(), 1u);
    CVekIntData* pData = reader.GetInterview(reader.GetIntCount() - 1);
    ASSERT_NE(pData, nullptr);
    const CVekValue* pValue = pData->GetVarData(static_cast<UINT>(nVar));
    ASSERT_NE(pValue, nullptr);
    EXPECT_TRUE(pValue->IsValueSet());
    EXPECT_EQ(pValue->m_lData, 442);
}

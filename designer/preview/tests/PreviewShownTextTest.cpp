// What the preview's screen shows and what its voice reads when the variable name is appended to the question
// text: a control file built by the designer's preview build, run in this process by the preview's runner
// (as the preview libraries run it) over a fake voice.
#include "designer/preview/tests/PreviewTestSpec.h"

#include "designer/build/BuildAI.h"

#include "interview/engine/ZaiInt.h"
#include "interview/ui/RichEdit.h"
#include "interview/ui/ZaiElemDialog.h"
#include "platform/ui/AudioPlayer.h"
#include "platform/ui/Speech.h"
#include "preview/PreviewFrameWnd.h"
#include "preview/PreviewRunner.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace previewtest;

// Lets googletest print a QString in a failed expectation as its text in double quotes, converted
// through a standard string.
void PrintTo(const QString& str, std::ostream* pOut)
{
    *pOut << '"' << str.toStdString() << '"';
}

namespace {

// Short names for the two build modes: the cases carry one of them, and the runner set and the
// preview settings are chosen from it.
constexpr UINT kCapi = BUILD_MODE_CAPI;
constexpr UINT kAcasi = BUILD_MODE_ACASI;

// The preview library's runner, in this process, so that the screen's voice can be a fake one.
class InProcessRunner : public IVekPrevRunner
{
public:
    // The traits are moved into the wrapped preview runner, which keeps them for its whole life.
    explicit InProcessRunner(PreviewTraits traits)
        : m_core(std::move(traits))
    {
    }
    // Each override passes its arguments unchanged to the wrapped runner, so the driver drives the
    // same runner code the preview libraries would, only in this process.
    void SetControlFile(const char16_t* p) override { m_core.SetControlFile(p); }
    void SetDataFile(const char16_t* p) override { m_core.SetDataFile(p); }
    void SetPreviewDate(const char16_t* p) override { m_core.SetPreviewDate(p); }
    bool PrepareFiles(const char16_t* p, std::uint32_t n) override { return m_core.PrepareFiles(p, n); }
    void PrepareValues(void* p, std::uint32_t n) override { m_core.PrepareValues(p, n); }
    bool PrepareLogFile(const char16_t* a, const char16_t* b, const void* c, char16_t* d) override
    {
        return m_core.PrepareLogFile(a, b, c, d);
    }
    void Run() override { m_core.Run(); }
    void Quit() override { m_core.Quit(); }
    // Gives the test's timer the runner's frame, from which it reaches the interview and its
    // current screen.
    CPreviewRunner& Core() { return m_core; }

private:
    CPreviewRunner m_core;
};

// GetRunner hands out the si runner for kAcasi and the ai runner for any other mode; it never
// returns null and never writes the error text.
class InProcessRunners : public IPreviewRunners
{
public:
    IVekPrevRunner* GetRunner(UINT nMode, QString&) override { return nMode == kAcasi ? &si : &ai; }
    // The two runners differ only in their traits: the control file's extension, the mode's label
    // and the two flags.
    InProcessRunner ai { PreviewTraits { QStringLiteral(".MUR"), QStringLiteral("CAPI"), true, false } };
    InProcessRunner si { PreviewTraits { QStringLiteral(".ELM"), QStringLiteral("ACASI"), false, true } };
};

struct ShownCase
{
    const char* name;
    UINT nMode;
    const char* spoken; // what the voice gets; "" for a screen that reads nothing
};

class PreviewShownText : public testing::TestWithParam<ShownCase>
{
protected:
    // The voice factory keeps a pointer to the fake voice it last made, so the timer can read what
    // that voice was given; audio goes to a fake player.
    void SetUp() override
    {
        CZaiElemDialog::SetSoundServices({
            [this] {
                auto p = std::make_unique<platform::speech::FakeVoice>();
                m_pVoice = p.get();
                return std::unique_ptr<platform::speech::Voice>(std::move(p));
            },
            [] { return std::unique_ptr<platform::audio::AudioPlayer>(new platform::audio::FakeAudioPlayer); },
        });
    }
    // Clears the services again so later tests do not get this fixture's fakes or a pointer into a
    // fixture that no longer exists.
    void TearDown() override { CZaiElemDialog::SetSoundServices({}); }

    // Stays null until the screen asks for a voice; the timer checks it before reading.
    platform::speech::FakeVoice* m_pVoice = nullptr;
};

TEST_P(PreviewShownText, TheAppendedNameIsShownBoldInBracesAndTheVoicePassesOverIt)
{
    const ShownCase& c = GetParam();
    SpecFile spec;
    Number(spec, QStringLiteral("SUBJECT"), 7); // element 1
    // SaveTest(0, 0) gives the yes/no question its test value, and every text in m_arrTexts gets
    // the same question, so the expected text does not depend on the language.
    spec.Data(QStringLiteral("SMOKE"), RT_YESNO, [](CDataItems& data) {
        data.GetResponseItems()->SaveTest(0, 0);
        for (QString& strText : data.m_arrTexts)
            strText = QStringLiteral("Do you smoke cigarettes?");
    });
    SetSettings(spec.Doc(), [&](CPreviewSettings& s) {
        // The ACASI case stores 1 and any other case 0, the same mapping the options page uses for
        // iMode.
        s.iMode = c.nMode == kAcasi ? 1 : 0;
        s.bAppendName = true;
    });

    InProcessRunners runners;
    RecordingHost host;
    CPreviewDriver driver(spec.Doc(), host, runners);
    InProcessRunner& runner = c.nMode == kAcasi ? runners.si : runners.ai;
    QString strShown;
    bool bNameBold = false;
    QStringList spoken;
    bool bSpokenAsMarkup = false;
    // OnPreview runs the preview while this timer fires every 10 ms; each tick closes a modal
    // widget if one is open, otherwise waits for a screen with a current question and takes its
    // text once.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            pModal->close();
            return;
        }
        CPreviewFrameWnd* pFrame = runner.Core().GetFrame();
        CZaiInt* pInt = pFrame ? pFrame->GetInterview() : nullptr;
        auto* pScreen = pInt ? dynamic_cast<CZaiElemDialog*>(pInt->GetScreen()) : nullptr;
        // A non-empty strShown means the text was taken already, so no later tick reads it again
        // or stops the preview a second time.
        if (!pScreen || !pScreen->CurrentQuestion() || !strShown.isEmpty())
            return;
        // A self-interview reads the question before anything else.
        if (c.nMode == kAcasi && (!m_pVoice || m_pVoice->m_aSpoken.isEmpty()))
            return;
        const QTextDocument* pDoc = pScreen->QuestionText()->document();
        strShown = pDoc->toPlainText();
        // The search is case-sensitive, so the lowercase "smoke" in the question does not match;
        // in "Do you smoke cigarettes? {SMOKE}" it finds 26, and the cursor at 27 reads the format
        // of that "S".
        const qsizetype nName = strShown.indexOf(QStringLiteral("SMOKE"));
        if (nName >= 0) {
            QTextCursor cursor(const_cast<QTextDocument*>(pDoc));
            cursor.setPosition(static_cast<int>(nName) + 1);
            bNameBold = cursor.charFormat().fontWeight() >= QFont::Bold;
        }
        if (m_pVoice) {
            for (const auto& t : m_pVoice->m_aSpoken)
                spoken << t.text;
            // Only the first spoken entry decides whether the voice got markup.
            bSpokenAsMarkup = !m_pVoice->m_aSpoken.isEmpty() && m_pVoice->m_aSpoken.front().bMarkup;
        }
        // Ends the run, so OnPreview returns and the captured values are checked below.
        driver.StopPreview();
    });
    timer.start();
    const bool bRan = driver.OnPreview(1, 1);
    timer.stop();
    ASSERT_TRUE(bRan) << host.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(strShown, QStringLiteral("Do you smoke cigarettes? {SMOKE}"));
    EXPECT_TRUE(bNameBold);
    // An empty spoken string marks a case whose screen must read nothing.
    if (*c.spoken) {
        EXPECT_EQ(spoken, QStringList { QString::fromLatin1(c.spoken) });
        EXPECT_TRUE(bSpokenAsMarkup);
    } else {
        EXPECT_TRUE(spoken.isEmpty()) << spoken.join(QLatin1Char('|')).toStdString();
    }
}

// The name generator gives each case its name field, so the tests are named after the mode.
INSTANTIATE_TEST_SUITE_P(Modes, PreviewShownText,
    testing::Values(ShownCase { "Capi", kCapi, "" },
        ShownCase { "Acasi", kAcasi,
            "Do you smoke cigarettes? <prosody volume=\"silent\"><volume level =\"0\">{SMOKE}</volume></prosody>" }),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

} // namespace

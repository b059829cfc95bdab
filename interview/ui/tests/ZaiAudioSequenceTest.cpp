// Tests of the self-interview screen's audio sequence: the item and its answers read in turn through a
// fake player and a fake voice, the answers made available as they are read, Replay, and the paths and
// spoken texts the sequence is built from.
#include "interview/ui/ZaiElemDialog.h"

#include "interview/ui/ZaiAudioMsg.h"

#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicListItems.h"
#include "interview/ui/RichEdit.h"
#include "interview/ui/SpeechVoice.h"
#include "interview/ui/ZaiRangeMessage.h"
#include "interview/ui/ZaiResponseBuilders.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/Prompt.h"
#include "platform/ui/AudioPlayer.h"
#include "platform/ui/Speech.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using platform::audio::FakeAudioPlayer;
using platform::speech::FakeVoice;

namespace {

// A self-interview screen over a fake player and voice, with a media folder
// holding the recording "HAVE.WAV".
class SoundScreen : public testing::Test
{
protected:
    // HAVE.WAV holds only the four bytes RIFF. It needs to exist so that HAVE counts as a
    // recording while GONE does not.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile wav(m_dir.filePath(QStringLiteral("HAVE.WAV")));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write("RIFF");
        wav.close();
        // The services are static factories. The voice is made with the screen and noted in
        // pVoice. The player copies bFailPlay when it is made, so a test must set bFailPlay before
        // any player exists.
        CZaiElemDialog::SetSoundServices({
            [this] {
                auto p = std::make_unique<FakeVoice>();
                pVoice = p.get();
                return std::unique_ptr<platform::speech::Voice>(std::move(p));
            },
            [this] {
                auto p = std::make_unique<FakeAudioPlayer>();
                p->m_bFailPlay = bFailPlay;
                pPlayer = p.get();
                return std::unique_ptr<platform::audio::AudioPlayer>(std::move(p));
            },
        });
    }
    void TearDown() override
    {
        // The screen goes first, while the factories that made its voice and player are still
        // installed. It must also go before m_dir and m_item, which are declared after pScreen and
        // so would otherwise be destroyed before the screen that points at the item.
        pScreen.reset();
        // Clearing the factories keeps later tests from calling lambdas that hold this fixture's
        // pointer.
        CZaiElemDialog::SetSoundServices({});
    }

    void Make()
    {
        ZaiScreenSetup setup;
        // settings is copied here, so a test that changes it, as with bReadChoices, must do so
        // before calling Make.
        setup.settings = settings;
        pScreen = std::make_unique<CZaiElemDialog>();
        pScreen->resize(1024, 768);
        // Given with a trailing slash, in the same form as the /q/ control folder in the path
        // table below.
        pScreen->SetControlFolder(m_dir.path() + QLatin1Char('/'));
        ASSERT_TRUE(pScreen->Create(setup, nullptr));
        ASSERT_NE(pVoice, nullptr);
        // The player is made with the first recording.
        EXPECT_EQ(pPlayer, nullptr);
    }

    // A pick-one list question whose answers carry these audio names.
    void ShowList(const QString& strText, const std::vector<QString>& audio, DWORD dwFlags)
    {
        // Kept in the fixture so the item outlives its display, since the screen is handed only a
        // raw pointer.
        m_item = std::make_unique<CZicDataItems>();
        m_item->m_strQuestion = strText;
        m_item->m_nVarIndex = -1;
        m_item->m_nNext = 1;
        m_item->m_dwFlags = dwFlags;
        auto* pList = static_cast<CZicListItems*>(m_item->SetResponseItems(ZIC_RESP_LIST));
        for (std::size_t i = 0; i < audio.size(); ++i) {
            // Choices are numbered from 1 and titled Choice 1, Choice 2 and so on, the texts
            // spoken when an answer is read from text. m_strText2 carries each one's audio name.
            CListButton choice(static_cast<int>(i + 1), QStringLiteral("Choice %1").arg(i + 1));
            choice.m_strText2 = audio[i];
            pList->m_Choices.push_back(choice);
        }
        pScreen->ShowQuestion(m_item.get(), nullptr, 0);
    }

    QWidget* Answer(int n) const
    {
        // Answer controls follow the ZAI_FIXED_COUNT fixed elements in Elements(), in answer
        // order.
        return pScreen->Elements()[ZAI_FIXED_COUNT + static_cast<std::size_t>(n)].pControl.data();
    }
    QStringList Spoken() const
    {
        // Only the texts are compared here; the markup flags are checked directly through
        // m_aSpoken.
        QStringList texts;
        for (const FakeVoice::SpokenText& t : pVoice->m_aSpoken)
            texts.append(t.text);
        return texts;
    }

    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    // Built once per fixture and copied into each screen by Make.
    tagINTERVIEW settings = [] {
        tagINTERVIEW s;
        s.iMode = 4;
        s.bSpeechFallback = 1;
        s.bKeyboardInput = 1;
        s.strNext = QStringLiteral("Next");
        s.strRepeat = QStringLiteral("Replay");
        return s;
    }();
    bool bFailPlay = false;
    platform::ScriptedPrompt prompt;
    // Sends any prompt the screen raises to the script above for the fixture's life, so an empty
    // prompt.Texts() shows that no prompt came up. It is declared after prompt, so it is built
    // after it and removed before it.
    platform::ScopedPrompt scoped { &prompt };
    // A QPointer turns null when the screen deletes the voice or the player, which is how Make
    // checks that no player exists yet.
    QPointer<FakeVoice> pVoice;
    QPointer<FakeAudioPlayer> pPlayer;
    std::unique_ptr<CZaiElemDialog> pScreen;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CZicDataItems> m_item;
};

TEST_F(SoundScreen, AnswersAreReadInTurnAndBecomeAvailableAsTheyAreRead)
{
    Make();
    // A recording, a missing recording, "no audio" in two spellings, and no
    // name on a question that asks for spoken answers.
    ShowList(QStringLiteral("Pick one"),
        { QStringLiteral("HAVE"), QStringLiteral("GONE"), QStringLiteral("no audio"),
            QStringLiteral("NO AUDIO"), QString() },
        ZAI_ITEM_SPEAK_ANSWERS);
    // AudioParts holds one part per answer, without the question. A file that is found is played
    // by its path, a missing one falls back to its text, and no audio in either case gives a
    // speech part with no text, which stays silent.
    const std::vector<ZaiAudioPart>& parts = pScreen->AudioParts();
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_FALSE(parts[0].bSpeech);
    EXPECT_EQ(parts[0].strAudio, Path(QStringLiteral("HAVE.WAV")));
    EXPECT_TRUE(parts[1].bSpeech) << "a missing recording is spoken from its text";
    EXPECT_EQ(parts[1].strText, QStringLiteral("Choice 2"));
    EXPECT_TRUE(parts[2].bSpeech && parts[2].strText.isEmpty());
    EXPECT_TRUE(parts[3].bSpeech && parts[3].strText.isEmpty());

    // Nothing is available until the sequence reaches it.
    EXPECT_TRUE(pScreen->IsReadingItem());
    // Until its part is reached each answer stays disabled, and Replay stays off while the item is
    // being read.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Answer(i)->isEnabled()) << i;
    EXPECT_FALSE(pScreen->FixedButton(ZAI_FIXED_REPLAY)->isEnabled());
    VEK_WAIT_EQ(Spoken(), QStringList { QStringLiteral("Pick one") });
    EXPECT_EQ(pScreen->GetAudioState(), ZAI_AUDIO_RUNNING);

    // Ending the question's speech starts the first part, and the player is made only now, for the
    // first recording.
    pVoice->EndSpeech();
    VEK_WAIT_TRUE(pPlayer != nullptr);
    EXPECT_EQ(pPlayer->m_aPlayed, QStringList { Path(QStringLiteral("HAVE.WAV")) });
    EXPECT_TRUE(Answer(0)->isEnabled());
    EXPECT_FALSE(Answer(1)->isEnabled());

    // The recording's end moves on to Choice 2, spoken because GONE.WAV is missing, and enables
    // answer 1.
    pPlayer->EndMedia();
    VEK_WAIT_EQ(Spoken().size(), 2);
    EXPECT_EQ(Spoken().last(), QStringLiteral("Choice 2"));
    EXPECT_TRUE(Answer(1)->isEnabled());
    EXPECT_FALSE(Answer(2)->isEnabled());

    // The two silent parts pass without a word; the last answer is spoken.
    pVoice->EndSpeech();
    // A single end passes both silent parts and starts Choice 5, spoken because it has no name
    // under ZAI_ITEM_SPEAK_ANSWERS. An answer is enabled as its reading starts, so all five are on
    // while the item is still being read.
    VEK_WAIT_EQ(Spoken().size(), 3);
    EXPECT_EQ(Spoken().last(), QStringLiteral("Choice 5"));
    EXPECT_TRUE(Answer(2)->isEnabled());
    EXPECT_TRUE(Answer(3)->isEnabled());
    EXPECT_TRUE(Answer(4)->isEnabled());
    EXPECT_TRUE(pScreen->IsReadingItem());

    // The last end finishes the item: the state returns to idle, Replay turns on, nothing more is
    // spoken and no prompt was raised.
    pVoice->EndSpeech();
    VEK_WAIT_TRUE(!pScreen->IsReadingItem());
    EXPECT_EQ(pScreen->GetAudioState(), ZAI_AUDIO_IDLE);
    EXPECT_TRUE(pScreen->FixedButton(ZAI_FIXED_REPLAY)->isEnabled());
    EXPECT_EQ(Spoken().size(), 3);
    EXPECT_TRUE(prompt.Texts().isEmpty());
}

TEST_F(SoundScreen, ReplayDuringSpeechSkipsThePurgedEndAndTheNextEndGoesOn)
{
    Make();
    // Next is allowed at once: the item is read without holding the answers back.
    ShowList(QStringLiteral("Ready?"), { QString() }, ZAI_ITEM_SPEAK_ANSWERS | ZAI_ITEM_NEXT);
    // With ZAI_ITEM_NEXT the answers are on at once and the question is spoken within
    // ShowQuestion, so the ASSERT below needs no wait.
    EXPECT_FALSE(pScreen->IsReadingItem());
    EXPECT_TRUE(Answer(0)->isEnabled());
    ASSERT_EQ(Spoken(), QStringList { QStringLiteral("Ready?") });

    // Replay stops the running speech once and starts again at the question. The stopped speech's
    // own end is still to come, so the state marks that end to be skipped.
    pScreen->OnReplay();
    EXPECT_EQ(pVoice->m_nStops, 1);
    EXPECT_EQ(Spoken(), QStringList({ QStringLiteral("Ready?"), QStringLiteral("Ready?") }));
    EXPECT_EQ(pScreen->GetAudioState(), ZAI_AUDIO_SKIP_END);
    // The purged speech's end arrives: skipped, nothing more is read.
    VEK_WAIT_EQ(pScreen->GetAudioState(), static_cast<int>(ZAI_AUDIO_RUNNING));
    // The skipped end did not advance the sequence: only two texts have been spoken so far.
    EXPECT_EQ(Spoken().size(), 2);

    // This end belongs to the replayed question, so the answer is read next.
    pVoice->EndSpeech();
    VEK_WAIT_EQ(Spoken().size(), 3);
    EXPECT_EQ(Spoken().last(), QStringLiteral("Choice 1"));
}

TEST_F(SoundScreen, AnItemRecordingThatDoesNotPlayIsSpokenFromItsText)
{
    // Set before Make so that the player made for this item refuses to play. The item's text is
    // then spoken within the same call, with no wait.
    bFailPlay = true;
    Make();
    auto item = std::make_unique<CZicDataItems>();
    item->m_strQuestion = QStringLiteral("Heard anyway");
    item->m_strAudio = QStringLiteral("HAVE");
    item->m_dwFlags = ZAI_ITEM_NEXT;
    auto* pList = static_cast<CZicListItems*>(item->SetResponseItems(ZIC_RESP_LIST));
    pList->m_Choices.emplace_back(1, QStringLiteral("One"));
    pScreen->ShowQuestion(item.get(), nullptr, 0);
    // The item's audio name resolves to the recording in the control folder, with .WAV added.
    EXPECT_EQ(pScreen->ItemAudioPath(), Path(QStringLiteral("HAVE.WAV")));
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_EQ(pPlayer->m_aPlayed, QStringList { Path(QStringLiteral("HAVE.WAV")) });
    EXPECT_EQ(Spoken(), QStringList { QStringLiteral("Heard anyway") });

    // Ending the item silences what is being read.
    pScreen->EndItem(ZAI_NEXT);
    // EndItem stops the voice once; the state reaches idle only afterwards, hence the wait.
    EXPECT_EQ(pVoice->m_nStops, 1);
    VEK_WAIT_EQ(pScreen->GetAudioState(), static_cast<int>(ZAI_AUDIO_IDLE));
}

TEST_F(SoundScreen, AnItemWithNoAudioInAnyCaseIsSilentAndItsAnswersAreAvailable)
{
    // Each spelling gets a fresh screen, reset at the end of the pass, so that Make's check that
    // no player exists holds again.
    for (const char* name : { "No Audio", "no audio", "NO AUDIO" }) {
        Make();
        auto item = std::make_unique<CZicDataItems>();
        item->m_strQuestion = QStringLiteral("Silent");
        item->m_strAudio = QString::fromLatin1(name);
        auto* pList = static_cast<CZicListItems*>(item->SetResponseItems(ZIC_RESP_LIST));
        pList->m_Choices.emplace_back(1, QStringLiteral("One"));
        pScreen->ShowQuestion(item.get(), nullptr, 0);
        // The item is not held back: nothing reaches the voice, no player is made, the answer is
        // on and Replay stays off.
        VEK_WAIT_TRUE(!pScreen->IsReadingItem());
        EXPECT_TRUE(pVoice->m_aSpoken.isEmpty()) << name;
        EXPECT_EQ(pPlayer, nullptr) << name;
        EXPECT_TRUE(Answer(0)->isEnabled()) << name;
        EXPECT_FALSE(pScreen->FixedButton(ZAI_FIXED_REPLAY)->isEnabled()) << name;
        pScreen.reset();
    }
}

TEST_F(SoundScreen, AVerticalScaleSpeaksItsPointsLastToFirstAfterTheQuestion)
{
    // Set before Make, which copies the settings; with it the scale's points are appended to the
    // spoken question.
    settings.bReadChoices = 1;
    Make();
    for (const bool bVertical : { false, true }) {
        auto item = std::make_unique<CZicDataItems>();
        item->m_strQuestion = QStringLiteral("How sure?");
        item->m_dwFlags = ZAI_ITEM_NEXT;
        item->m_nResponseKind = ZIC_RESP_SLIDE;
        auto* pSlide = static_cast<CZicSlideItems*>(item->SetResponseItems(ZIC_RESP_SLIDE));
        // A flag value of 1 is what this test uses for a vertical scale; the points are P1 to P3
        // in both passes.
        pSlide->m_dwFlags = bVertical ? 1 : 0;
        pSlide->m_nCells = 3;
        for (int i = 1; i <= 3; ++i)
            pSlide->m_Points.emplace_back(i, QStringLiteral("P%1").arg(i));
        pScreen->ShowQuestion(item.get(), nullptr, 0);
        // The points follow the question after two spaces, each ending in a full stop and
        // separated by two spaces; a vertical scale lists them from last to first.
        EXPECT_EQ(pScreen->ItemSpokenText(),
            bVertical ? QStringLiteral("How sure?  P3.  P2.  P1.")
                      : QStringLiteral("How sure?  P1.  P2.  P3."));
        // Ends the item so the next pass can show its own item on the same screen.
        pScreen->EndItem(ZAI_NEXT);
    }
}

TEST_F(SoundScreen, AMessageBoxClosesOnlyAfterItsSpeechHasEnded)
{
    Make();
    CZaiAudioMsg box(pScreen.get());
    // The message is RTF; the voice receives its plain text, Too big, without the control words.
    box.SetMessage(QStringLiteral("{\\rtf1\\ansi Too {\\b big}}"));
    box.show();
    VEK_WAIT_EQ(Spoken(), QStringList { QStringLiteral("Too big") });
    EXPECT_FALSE(box.IsAudioDone());
    // While the speech runs, OK is ignored: after 600 ms the box is still shown, and reject, the
    // path Escape takes, is held back as well.
    box.OkButton()->click();
    QTest::qWait(600);
    EXPECT_TRUE(box.isVisible()) << "OK waits for the end of the speech";
    box.reject();
    EXPECT_TRUE(box.isVisible());

    // Once the speech has ended the box is done, and OK accepts and closes it.
    pVoice->EndSpeech();
    VEK_WAIT_TRUE(box.IsAudioDone());
    box.OkButton()->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.Texts().isEmpty());
}

// One audio-name case for a message box: the name given and whether the player refuses, together
// with what should then be played, spoken or waited for.
struct AudioMsgCase
{
    const char* audioName;
    bool bFailPlay;
    bool bPlays; // HAVE.WAV goes to the player
    bool bSpeaks; // the message's text goes to the voice
    bool bDoneAtOnce; // nothing to wait for: OK works at once
};

TEST_F(SoundScreen, AMessageBoxPlaysSpeaksOrStaysSilentByItsAudioName)
{
    const AudioMsgCase cases[] = {
        { "HAVE", false, true, false, false },
        { "GONE", false, false, true, false }, // the recording is missing: spoken from its text
        { "", false, false, true, false }, // no name: spoken
        { "no audio", false, false, false, true }, // silent, in any case
        { "No Audio", false, false, false, true }, // silent
        { "HAVE", true, true, false, true }, // the device refuses: nothing traps the person
    };
    for (const AudioMsgCase& c : cases) {
        // Labels any failure with the row's audio name, which is needed because HAVE appears in
        // two rows.
        SCOPED_TRACE(c.audioName);
        bFailPlay = c.bFailPlay;
        Make();
        CZaiAudioMsg box(pScreen.get());
        box.SetMessage(QStringLiteral("Out of range"));
        box.SetAudioName(QString::fromLatin1(c.audioName));
        box.show();
        // Waits until the box has started its audio, so the checks below see what was played or
        // spoken.
        VEK_WAIT_TRUE(box.HasStarted());
        EXPECT_EQ(
            pPlayer != nullptr && pPlayer->m_aPlayed == QStringList { Path(QStringLiteral("HAVE.WAV")) },
            c.bPlays);
        EXPECT_EQ(Spoken(), c.bSpeaks ? QStringList { QStringLiteral("Out of range") } : QStringList());
        EXPECT_EQ(box.IsAudioDone(), c.bDoneAtOnce);
        box.OkButton()->click();
        // OK closes at once only when there is nothing to wait for. Otherwise the recording or the
        // speech must end first, through whichever service was used.
        EXPECT_EQ(box.isVisible(), !c.bDoneAtOnce);
        if (!c.bDoneAtOnce) {
            if (c.bPlays)
                pPlayer->EndMedia();
            else
                pVoice->EndSpeech();
            VEK_WAIT_TRUE(box.IsAudioDone());
            box.OkButton()->click();
            EXPECT_FALSE(box.isVisible());
        }
        pScreen.reset();
    }
}

TEST_F(SoundScreen, AOneButtonRangeMessageIsReadOutBeforeItCloses)
{
    Make();
    bool bSeen = false;
    // FormatRangeMessage shows a modal box and returns only when it closes, so the checks run from
    // a zero-delay timer inside that modal loop.
    QTimer::singleShot(0, pScreen.get(), [&] {
        auto* pBox = qobject_cast<CZaiAudioMsg*>(QApplication::activeModalWidget());
        // Any other modal dialog is accepted so the call can return; bSeen then stays false and
        // the test fails.
        if (!pBox) {
            if (auto* pOther = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                pOther->accept();
            return;
        }
        bSeen = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Spoken().size() == 1; }));
        EXPECT_EQ(Spoken(), QStringList { QStringLiteral("Too large") });
        pBox->OkButton()->click();
        // Inside the modal loop too, OK does nothing while the speech is running.
        EXPECT_TRUE(pBox->isVisible());
        pVoice->EndSpeech();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pBox->IsAudioDone(); }));
        pBox->OkButton()->click();
    });
    // The call gives 1 once the box is accepted, and its audio must have been handled without
    // raising any prompt.
    EXPECT_EQ(pScreen->FormatRangeMessage(nullptr, 1, QStringLiteral("Too large"), 0, false, {}), 1);
    EXPECT_TRUE(bSeen);
    EXPECT_TRUE(prompt.Texts().isEmpty());
}

TEST_F(SoundScreen, FillsHoldingMarkupSignsAreSpokenAsTextAndTheItemsOwnTagsStayMarkup)
{
    Make();
    struct Row
    {
        const char* shown; // the item text as the interview shows it: its own tags left out, the fill as typed
        const char* spoken; // the text with its tags and the fill escaped for the voice
        const char* heard; // what reaches the voice
    };
    // Each row sets the shown question and a separate spoken text. The voice must get the spoken
    // text unchanged and, in every row, as markup, while the screen shows the question as given.
    const Row rows[] = {
        { "Say <emph>x</emph> & y", "<emph>Say</emph> &lt;emph&gt;x&lt;/emph&gt; &amp; y",
            "<emph>Say</emph> &lt;emph&gt;x&lt;/emph&gt; &amp; y" },
        // Tags alone: shown without them, read with them.
        { "Smoke? SMOKE", "Smoke? <prosody volume=\"silent\">SMOKE</prosody>",
            "Smoke? <prosody volume=\"silent\">SMOKE</prosody>" },
        // The fill held the only signs: still markup, or the entities would be read out.
        { "Value <b>", "Value &lt;b&gt;", "Value &lt;b&gt;" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        auto item = std::make_unique<CZicDataItems>();
        item->m_strQuestion = QString::fromLatin1(row.shown);
        item->m_strSpokenText = QString::fromLatin1(row.spoken);
        item->m_dwFlags = ZAI_ITEM_NEXT;
        auto* pList = static_cast<CZicListItems*>(item->SetResponseItems(ZIC_RESP_LIST));
        pList->m_Choices.emplace_back(1, QStringLiteral("One"));
        // Cleared for each row, so the single-text check sees only this item.
        pVoice->m_aSpoken.clear();
        pScreen->ShowQuestion(item.get(), nullptr, 0);
        EXPECT_EQ(pScreen->QuestionText()->toPlainText(), QString::fromLatin1(row.shown));
        ASSERT_EQ(pVoice->m_aSpoken.size(), 1);
        EXPECT_EQ(pVoice->m_aSpoken[0].text, QString::fromLatin1(row.heard));
        EXPECT_TRUE(pVoice->m_aSpoken[0].bMarkup);
        pScreen->EndItem(ZAI_NEXT);
    }
}

// In the second call the points come out from last to first, R&D before <1>, each one escaped,
// while the question's own tags are kept.
TEST(ZaiElemRules, SpokenScalePointsAreEscapedInsideMarkup)
{
    // Without markup, a point's < stays as typed; the point follows the question after two spaces
    // and ends in a full stop.
    EXPECT_EQ(CZaiElemRules::SpokenScaleText(QStringLiteral("Rate"), { QStringLiteral("a<b") }, false),
        QStringLiteral("Rate  a<b."));
    // In a question sent as markup a label's signs stay words, never tags.
    EXPECT_EQ(CZaiElemRules::SpokenScaleText(QStringLiteral("<emph>Rate</emph>"),
                  { QStringLiteral("<1>"), QStringLiteral("R&D") }, true),
        QStringLiteral("<emph>Rate</emph>  R&amp;D.  &lt;1&gt;."));
}

struct AudioPathCase
{
    const char* audioFolder;
    const char* name;
    const char* expected; // below the control folder "/q/"; "" for none
};

class AudioPathTest : public testing::TestWithParam<AudioPathCase>
{
};

// The name gets .WAV added. A relative audio folder goes under the control folder, with
// backslashes turned into slashes. A folder starting with a slash replaces the control folder, and
// its trailing slash is not doubled. An empty name gives no path at all.
TEST_P(AudioPathTest, MediaFolderNameAndExtension)
{
    const AudioPathCase& c = GetParam();
    EXPECT_EQ(CZaiElemRules::MakeAudioPath(
                  QStringLiteral("/q/"), QString::fromLatin1(c.audioFolder), QString::fromLatin1(c.name)),
        QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, AudioPathTest,
    testing::Values(AudioPathCase { "", "", "" }, AudioPathCase { "", "Q1", "/q/Q1.WAV" },
        AudioPathCase { "media", "Q1", "/q/media/Q1.WAV" },
        AudioPathCase { "media\\sub", "Q1", "/q/media/sub/Q1.WAV" },
        AudioPathCase { "/m", "Q1", "/m/Q1.WAV" }, AudioPathCase { "/m/", "Q1", "/m/Q1.WAV" }));

// The whole text must be the phrase, in any case; one extra character, or an empty string, does
// not count.
TEST(ZaiElemRules, NoAudioIsRecognisedInAnyCase)
{
    EXPECT_TRUE(CZaiElemRules::IsNoAudio(QStringLiteral("No Audio")));
    EXPECT_TRUE(CZaiElemRules::IsNoAudio(QStringLiteral("no audio")));
    EXPECT_TRUE(CZaiElemRules::IsNoAudio(QStringLiteral("NO AUDIO")));
    EXPECT_FALSE(CZaiElemRules::IsNoAudio(QStringLiteral("No Audio2")));
    EXPECT_FALSE(CZaiElemRules::IsNoAudio(QString()));
}

// An answer's fills are escaped for the voice like the item's: a value holding
// "<" or "&" is read as words, and the answer then goes to the voice as markup.
TEST(ZaiAudioParts, AnswerFillsAreEscapedForTheVoice)
{
    struct Row
    {
        const char* label; // the answer as the control file has it
        const char* value; // the value its fill shows
        const char* spoken; // what the part holds
        bool bMarkup;
    };
    // The fill &[0] marks where the value goes. Markup is expected only in the first row, where
    // escaping changed the value; R&D has no fill and keeps its & raw.
    const Row rows[] = {
        { "Pick &[0]", "<emph>x</emph> & y", "Pick &lt;emph&gt;x&lt;/emph&gt; &amp; y", true },
        { "Pick &[0]", "plain", "Pick plain", false },
        { "R&D", "<b>", "R&D", false }, // no fill: spoken as shown
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const QString strValue = QString::fromUtf8(row.value);
        ZaiResponseContext ctx;
        ctx.dwItemFlags = ZAI_ITEM_SPEAK_ANSWERS;
        // The shown text fills in the raw value, and the spoken text fills in its form escaped by
        // CSpeechVoice::EscapeText.
        ctx.fillAnswerText
            = [&](const QString& s) { return FillAnswerText(s, [&](int) { return strValue; }); };
        ctx.spokenAnswerText = [&](const QString& s) {
            return FillAnswerText(s, [&](int) { return CSpeechVoice::EscapeText(strValue); });
        };
        const QString strLabel = QString::fromUtf8(row.label);
        std::vector<ZaiAudioPart> parts;
        // Spoken because the question asks for spoken answers, and because its recording is missing.
        QueueAudioPart(ctx, parts, nullptr, QString(), ctx.fillAnswerText(strLabel), strLabel);
        // Set only for the second call, which names MISSING. This path leads to no file, so that
        // part falls back to speech as well.
        ctx.makeAudioPath = [](const QString&) { return QStringLiteral("/nowhere/MISSING.WAV"); };
        QueueAudioPart(
            ctx, parts, nullptr, QStringLiteral("MISSING"), ctx.fillAnswerText(strLabel), strLabel);
        // Both routes to speech must give the same escaped text and the same markup flag.
        ASSERT_EQ(parts.size(), 2u);
        for (const ZaiAudioPart& part : parts) {
            EXPECT_TRUE(part.bSpeech);
            EXPECT_EQ(part.strText, QString::fromUtf8(row.spoken));
            EXPECT_EQ(part.bMarkup, row.bMarkup);
        }
    }
}

} // namespace

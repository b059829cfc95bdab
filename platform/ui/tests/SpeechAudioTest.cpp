// The espeak-ng voice and the Qt Multimedia player against the real libraries, and their fakes.
#include "platform/ui/AudioPlayer.h"
#include "platform/ui/Speech.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>

// Qt Multimedia keeps the PulseAudio context of a failed connection to the
// end of the process; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpulse.so\n";
}

namespace {

using platform::speech::FakeVoice;
using platform::speech::Voice;

// Counts the end events a voice sends and the thread they arrive on.
struct EndReceiver
{
    explicit EndReceiver(Voice& voice)
    {
        QObject::connect(&voice, &Voice::SpeechEnded, &context, [this] {
            ++nEnds;
            bOnGuiThread = bOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }
    bool WaitFor(int nWanted, int nMs = 20000)
    {
        for (int i = 0; i < nMs / 10 && nEnds < nWanted; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return nEnds >= nWanted;
    }
    QObject context;
    int nEnds = 0;
    bool bOnGuiThread = true;
};

TEST(EspeakVoice, SpeaksWithoutAnAudioDeviceAndEndsOnTheGuiThread)
{
    std::unique_ptr<Voice> pVoice = platform::speech::CreateVoice();
    ASSERT_TRUE(pVoice) << "espeak-ng or its data are missing";
    EXPECT_FALSE(pVoice->Voices().isEmpty());
    EXPECT_EQ(pVoice->CurrentVoice().vendor, QString::fromLatin1(platform::speech::kEspeakVendor));

    EndReceiver receiver(*pVoice);
    ASSERT_TRUE(pVoice->Speak(QStringLiteral("Thank you for taking part."), false));
    EXPECT_TRUE(pVoice->IsSpeaking());
    EXPECT_EQ(receiver.nEnds, 0) << "the end must not come from inside Speak";
    ASSERT_TRUE(receiver.WaitFor(1));
    EXPECT_TRUE(receiver.bOnGuiThread);
    EXPECT_GT(pVoice->LastMessageSamples(), 1000);
    EXPECT_FALSE(pVoice->IsSpeaking());
}

TEST(EspeakVoice, MarkupIsReadAsTagsAndEntities)
{
    std::unique_ptr<Voice> pVoice = platform::speech::CreateVoice();
    ASSERT_TRUE(pVoice);
    EndReceiver receiver(*pVoice);
    ASSERT_TRUE(pVoice->Speak(QStringLiteral("<emph>Yes</emph> &lt; no &amp; maybe"), true));
    ASSERT_TRUE(receiver.WaitFor(1));
    const qint64 nMarkup = pVoice->LastMessageSamples();
    EXPECT_GT(nMarkup, 1000);
    // The same words as plain text also speak "less than" and "and", so they run longer
    // only when the entities were decoded; tags spoken as text would run much longer.
    ASSERT_TRUE(pVoice->Speak(QStringLiteral("emph Yes emph less than no and maybe"), false));
    ASSERT_TRUE(receiver.WaitFor(2));
    EXPECT_LT(nMarkup, pVoice->LastMessageSamples());
}

TEST(EspeakVoice, EveryPurgedMessageStillEndsOnce)
{
    std::unique_ptr<Voice> pVoice = platform::speech::CreateVoice();
    ASSERT_TRUE(pVoice);
    EndReceiver receiver(*pVoice);
    const QString strLong
        = QStringLiteral("This is a long question that the next one interrupts. ").repeated(20);
    ASSERT_TRUE(pVoice->Speak(strLong, false));
    ASSERT_TRUE(pVoice->Speak(QStringLiteral("Second."), false));
    ASSERT_TRUE(pVoice->Speak(strLong, false));
    ASSERT_TRUE(pVoice->Stop());
    EXPECT_FALSE(pVoice->IsSpeaking());
    ASSERT_TRUE(receiver.WaitFor(3));
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(receiver.nEnds, 3);
}

TEST(EspeakVoice, InstalledVoicesNameTheEngineAndALanguage)
{
    const QList<platform::speech::VoiceEntry> aVoices = platform::speech::InstalledVoices();
    ASSERT_FALSE(aVoices.isEmpty());
    bool bEnglish = false;
    for (const auto& entry : aVoices) {
        EXPECT_FALSE(entry.name.isEmpty());
        EXPECT_FALSE(entry.identifier.isEmpty());
        bEnglish = bEnglish || entry.language.startsWith(QLatin1String("en"));
    }
    EXPECT_TRUE(bEnglish);
    std::unique_ptr<Voice> pVoice = platform::speech::CreateVoice();
    ASSERT_TRUE(pVoice);
    EXPECT_FALSE(pVoice->SetVoice(QStringLiteral("no-such-voice")));
    EXPECT_TRUE(pVoice->SetVoice(aVoices.front().identifier));
    EXPECT_EQ(pVoice->CurrentVoice().identifier, aVoices.front().identifier);
}

TEST(FakeVoice, RecordsCallsAndEndsWhenTold)
{
    FakeVoice voice;
    EndReceiver receiver(voice);
    voice.Speak(QStringLiteral("a"), false);
    voice.Speak(QStringLiteral("<b>x</b>"), true);
    ASSERT_EQ(voice.m_aSpoken.size(), 2);
    EXPECT_TRUE(voice.m_aSpoken[1].bMarkup);
    EXPECT_TRUE(voice.IsSpeaking());
    ASSERT_TRUE(receiver.WaitFor(1, 200)); // the purged first message
    voice.EndSpeech();
    EXPECT_FALSE(voice.IsSpeaking());
    ASSERT_TRUE(receiver.WaitFor(2, 200));
    EXPECT_EQ(receiver.nEnds, 2);
}

// A 16-bit mono PCM file of `nSamples` samples of a tone, laid out as the RIFF
// WAVE format documents it: "RIFF", size, "WAVE", a 16-byte "fmt " chunk, "data".
QByteArray WavFile(quint32 nRate, quint32 nSamples)
{
    QByteArray bytes;
    auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](quint16 v) {
        bytes.append(char(v & 0xFF));
        bytes.append(char(v >> 8));
    };
    const quint32 nData = nSamples * 2;
    bytes.append("RIFF");
    put32(36 + nData);
    bytes.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(nRate);
    put32(nRate * 2); // bytes per second
    put16(2); // block align
    put16(16); // bits per sample
    bytes.append("data");
    put32(nData);
    for (quint32 i = 0; i < nSamples; ++i)
        put16(quint16(qint16(8000 * std::sin(i * 0.1))));
    return bytes;
}

TEST(AudioPlayer, AWavFileEndsWithOneFinishedOrReportsTheDeviceOnce)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("Q1.WAV"));
    {
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray wav = WavFile(8000, 1600);
        ASSERT_EQ(wav.size(), 44 + 3200);
        file.write(wav);
    }
    // Two screens, each with its own player, play the file in turn.
    int nFinished = 0;
    QStringList aErrors;
    for (int nRound = 0; nRound < 2; ++nRound) {
        std::unique_ptr<platform::audio::AudioPlayer> pPlayer = platform::audio::CreateAudioPlayer();
        QObject::connect(
            pPlayer.get(), &platform::audio::AudioPlayer::Finished, [&nFinished] { ++nFinished; });
        QObject::connect(pPlayer.get(), &platform::audio::AudioPlayer::Error,
            [&aErrors](const QString& str) { aErrors.append(str); });
        if (pPlayer->Play(strPath)) {
            for (int i = 0; i < 1000 && nFinished == nRound; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(pPlayer->IsPlaying());
    }
    // Either both files played to their end, or the missing device was reported once.
    if (aErrors.isEmpty())
        EXPECT_EQ(nFinished, 2);
    else
        EXPECT_EQ(aErrors.size(), 1) << aErrors.join(QLatin1Char('|')).toStdString();
}

// On a machine without an audio output every message and file still ends, and the missing output is shown
// once between the voices and the player; a problem nobody listens for is not counted as shown.
TEST(AudioOutput, WithoutOneEveryMessageEndsAndTheVoicesAndThePlayerReportItOnce)
{
    platform::audio::SimulateNoOutput(true);
    QTemporaryDir dir;
    const QString strWav = dir.filePath(QStringLiteral("Q1.WAV"));
    {
        QFile file(strWav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WavFile(8000, 800));
    }
    QStringList aErrors;
    {
        // Unheard: spoken before anyone listens.
        std::unique_ptr<Voice> pQuiet = platform::speech::CreateVoice();
        ASSERT_TRUE(pQuiet);
        EndReceiver receiver(*pQuiet);
        ASSERT_TRUE(pQuiet->Speak(QStringLiteral("Nobody hears this."), false));
        ASSERT_TRUE(receiver.WaitFor(1));
    }
    for (int nRound = 0; nRound < 2; ++nRound) {
        std::unique_ptr<Voice> pVoice = platform::speech::CreateVoice();
        ASSERT_TRUE(pVoice);
        QObject::connect(
            pVoice.get(), &Voice::Error, [&aErrors](const QString& str) { aErrors.append(str); });
        EndReceiver receiver(*pVoice);
        ASSERT_TRUE(pVoice->Speak(QStringLiteral("Do you smoke cigarettes?"), false));
        ASSERT_TRUE(pVoice->Speak(QStringLiteral("Yes."), false));
        ASSERT_TRUE(receiver.WaitFor(2)) << nRound;
        EXPECT_FALSE(pVoice->IsSpeaking());

        std::unique_ptr<platform::audio::AudioPlayer> pPlayer = platform::audio::CreateAudioPlayer();
        QObject::connect(pPlayer.get(), &platform::audio::AudioPlayer::Error,
            [&aErrors](const QString& str) { aErrors.append(str); });
        EXPECT_FALSE(pPlayer->Play(strWav));
        EXPECT_FALSE(pPlayer->IsPlaying());
    }
    EXPECT_EQ(aErrors, QStringList { QStringLiteral("There is no audio output device.") });
    platform::audio::SimulateNoOutput(false);
}

TEST(AudioPlayer, AMissingFileIsReportedEveryTime)
{
    std::unique_ptr<platform::audio::AudioPlayer> pPlayer = platform::audio::CreateAudioPlayer();
    QSignalSpy errors(pPlayer.get(), &platform::audio::AudioPlayer::Error);
    EXPECT_FALSE(pPlayer->Play(QStringLiteral("/nonexistent/Q1.WAV")));
    EXPECT_FALSE(pPlayer->Play(QStringLiteral("/nonexistent/Q2.WAV")));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_FALSE(pPlayer->IsPlaying());
}

} // namespace

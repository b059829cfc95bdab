// platform::speech: the text-to-speech service (espeak-ng), a null voice and a fake for tests.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace platform::speech {

// One installed voice as the engine describes it.
struct VoiceEntry
{
    QString name; // what the person picks ("English (America)")
    QString identifier; // what the engine selects by ("gmw/en-US")
    QString language; // BCP-47 tag of the voice's first language ("en-us")
    QString vendor; // the engine's name
};

// The name espeak-ng voices give as their vendor.
inline constexpr char kEspeakVendor[] = "eSpeak NG";

// A voice that speaks asynchronously. Every accepted Speak ends with exactly
// one SpeechEnded, also when a later Speak or Stop purged it, so a caller
// that counts ends stays in step. SpeechEnded is always emitted from the
// event loop of the thread the voice lives in (the GUI thread), never from
// inside Speak or Stop. A message whose sound cannot reach an audio output
// still ends; the output problem comes as Error with a text to show, only the
// first time in the process (shared with the audio player,
// platform::audio::FirstOutputProblem).
class Voice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Voice() override = default;

    virtual QList<VoiceEntry> Voices() const = 0;
    // The voice in use; at creation the engine's default.
    virtual VoiceEntry CurrentVoice() const = 0;
    // Uses the installed voice with this identifier; false when the engine refuses it.
    virtual bool SetVoice(const QString& strIdentifier) = 0;
    // Purges what is still being spoken, then speaks `strText`; `bMarkup`
    // sends it as XML (tags are instructions, entities are decoded).
    virtual bool Speak(const QString& strText, bool bMarkup) = 0;
    // Purges everything queued or being spoken.
    virtual bool Stop() = 0;
    virtual bool IsSpeaking() const = 0;
    // The samples the last synthesized message gave (diagnostics).
    virtual qint64 LastMessageSamples() const { return 0; }

signals:
    void SpeechEnded();
    void Error(const QString& strText);
};

// The espeak-ng voice; null when the engine or its data cannot be loaded.
// Synthesis runs on a worker thread; the samples are played through the
// default audio output, or dropped when there is none (reported as Error the
// first time), so the end event comes either way.
std::unique_ptr<Voice> CreateVoice();

// The voices espeak-ng has installed (empty without its data).
QList<VoiceEntry> InstalledVoices();

// For machines without speech: accepts everything and ends each message at once.
class NullVoice : public Voice
{
    Q_OBJECT
public:
    using Voice::Voice;
    QList<VoiceEntry> Voices() const override { return {}; }
    VoiceEntry CurrentVoice() const override { return {}; }
    bool SetVoice(const QString&) override { return false; }
    bool Speak(const QString& strText, bool bMarkup) override;
    bool Stop() override { return true; }
    bool IsSpeaking() const override { return false; }
};

// A voice for tests: records every call, answers from settable results and
// ends a message only when the test says so (EndSpeech), as the engine would
// some time later.
class FakeVoice : public Voice
{
    Q_OBJECT
public:
    struct SpokenText
    {
        QString text;
        bool bMarkup = false;
    };

    using Voice::Voice;
    QList<VoiceEntry> Voices() const override { return m_aVoices; }
    VoiceEntry CurrentVoice() const override { return m_current; }
    bool SetVoice(const QString& strIdentifier) override;
    bool Speak(const QString& strText, bool bMarkup) override;
    bool Stop() override;
    bool IsSpeaking() const override { return m_nPending > 0; }

    // Emits the end of the oldest message still pending (queued, as the engine does).
    void EndSpeech();

    QList<VoiceEntry> m_aVoices;
    VoiceEntry m_current;
    QList<SpokenText> m_aSpoken;
    QStringList m_aSetVoice;
    int m_nStops = 0;
    int m_nPending = 0;
    bool m_bFailSpeak = false;
    bool m_bFailSetVoice = false;
    bool m_bFailStop = false;
};

} // namespace platform::speech

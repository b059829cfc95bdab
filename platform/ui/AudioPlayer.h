// platform::audio: playing a recorded WAV file (Qt Multimedia), a null player and a fake for tests.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAudioDevice;

namespace platform::audio {

// The output the player and the voice play to: the system's default one, null
// without one (or while SimulateNoOutput holds).
QAudioDevice DefaultOutput();
// A problem with the audio output is shown to the person once in the process,
// by the player or the voice, whichever meets it first: true for the first
// call, false after. A problem met with nobody listening is not counted.
bool FirstOutputProblem();
// For tests: every later start finds no audio output (bNone), or the real one
// again; either way the next output problem is shown afresh.
void SimulateNoOutput(bool bNone);

// Plays one file at a time. A file that started ends with exactly one
// Finished, at its end or when playing it failed part way, so a sequence
// waiting for it goes on; Stop ends a file silently. Failures come as Error
// with a text to show: a file that cannot be played every time, an output
// device that cannot be opened only the first time in the process (shared
// with the voice, FirstOutputProblem), so a questionnaire full of recordings
// on a machine without sound does not stop at every item.
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Closes what played before and starts `strPath`; false when it cannot start.
    virtual bool Play(const QString& strPath) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;

signals:
    void Finished();
    void Error(const QString& strText);
};

// The Qt Multimedia player on the default audio output.
std::unique_ptr<AudioPlayer> CreateAudioPlayer();

// For machines without sound: nothing starts, nothing is reported.
class NullAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;
    bool Play(const QString&) override { return false; }
    void Stop() override { }
    bool IsPlaying() const override { return false; }
};

// A player for tests: records the calls and ends a file when the test says so.
class FakeAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;
    bool Play(const QString& strPath) override;
    void Stop() override;
    bool IsPlaying() const override { return m_bPlaying; }

    // The playing file reaches its end: Finished, queued as the real one comes.
    void EndMedia();

    QStringList m_aPlayed;
    int m_nStops = 0;
    bool m_bPlaying = false;
    bool m_bFailPlay = false;
};

} // namespace platform::audio

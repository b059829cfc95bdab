// The Qt Multimedia audio player, and the fake that tests drive.
#include "platform/ui/AudioPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMetaMethod>
#include <QUrl>

#include <atomic>

Q_LOGGING_CATEGORY(lcAudio, "vek.platform.audio")

namespace platform::audio {

namespace {

// While true, DefaultOutput returns a null device, so every later Play fails with a device problem
// instead of starting; only SimulateNoOutput changes it.
std::atomic<bool> s_bNoOutput { false };
// Shared by the player and the voice: set by the first FirstOutputProblem call and cleared only by
// SimulateNoOutput.
std::atomic<bool> s_bOutputProblemShown { false };

} // namespace

QAudioDevice DefaultOutput()
{
    return s_bNoOutput ? QAudioDevice() : QMediaDevices::defaultAudioOutput();
}

bool FirstOutputProblem()
{
    // exchange sets the flag and returns its old value in one step, so one caller gets true and
    // each later caller false, even across threads.
    return !s_bOutputProblemShown.exchange(true);
}

void SimulateNoOutput(bool bNone)
{
    s_bNoOutput = bNone;
    s_bOutputProblemShown = false;
}

namespace {

class QtAudioPlayer : public AudioPlayer
{
public:
    QtAudioPlayer()
    {
        m_player.setAudioOutput(&m_output);
        // EndOfMedia and InvalidMedia both go through handlers guarded by m_bPlaying, so if
        // errorOccurred also reports the same failure, Finished is still emitted once.
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                EndOfFile();
            else if (status == QMediaPlayer::InvalidMedia)
                Failed(m_player.errorString());
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& strText) { Failed(strText); });
    }

    bool Play(const QString& strPath) override
    {
        // Stop clears m_bPlaying before stopping, so status changes from the old file emit neither
        // Finished nor Error.
        Stop();
        const QFileInfo info(strPath);
        // Rejected before playing starts: Error is emitted but no Finished, because nothing
        // started.
        if (!info.isFile() || !info.isReadable()) {
            emit Error(QStringLiteral("Unable to open audio file %1.").arg(strPath));
            return false;
        }
        const QAudioDevice device = DefaultOutput();
        if (device.isNull()) {
            ReportDevice(QStringLiteral("There is no audio output device."));
            return false;
        }
        m_output.setDevice(device);
        m_player.setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        // Set before play() so that a failure reported during play() passes the m_bPlaying guard
        // in Failed.
        m_bPlaying = true;
        m_player.play();
        return true;
    }

    void Stop() override
    {
        m_bPlaying = false;
        m_player.stop();
        m_player.setSource(QUrl());
    }

    bool IsPlaying() const override { return m_bPlaying; }

private:
    void EndOfFile()
    {
        // Stop or an earlier failure has already ended this file; returning here keeps it to one
        // Finished.
        if (!m_bPlaying)
            return;
        m_bPlaying = false;
        emit Finished();
    }

    void Failed(const QString& strText)
    {
        if (!m_bPlaying)
            return;
        qCWarning(lcAudio) << "playing" << m_player.source() << "failed:" << strText;
        m_bPlaying = false;
        // A resource error is taken as an output device problem, shown once per process; any other
        // error is shown every time, and Finished follows either way.
        if (m_player.error() == QMediaPlayer::ResourceError)
            ReportDevice(strText);
        else
            emit Error(strText);
        emit Finished();
    }

    // Once per process: a screen makes a new player for every item.
    void ReportDevice(const QString& strText)
    {
        // The && short-circuits, so with no slot on Error the once-per-process flag is left for
        // the voice or a later player.
        if (isSignalConnected(QMetaMethod::fromSignal(&AudioPlayer::Error)) && FirstOutputProblem())
            emit Error(strText);
    }

    QMediaPlayer m_player;
    QAudioOutput m_output;
    bool m_bPlaying = false;
};

} // namespace

std::unique_ptr<AudioPlayer> CreateAudioPlayer()
{
    return std::make_unique<QtAudioPlayer>();
}

bool FakeAudioPlayer::Play(const QString& strPath)
{
    m_aPlayed.append(strPath);
    // m_bFailPlay makes Play fail, but the path is still recorded in m_aPlayed.
    m_bPlaying = !m_bFailPlay;
    return m_bPlaying;
}

void FakeAudioPlayer::Stop()
{
    ++m_nStops;
    m_bPlaying = false;
}

void FakeAudioPlayer::EndMedia()
{
    if (!m_bPlaying)
        return;
    m_bPlaying = false;
    // Queued, so Finished arrives from the event loop after EndMedia returns, as the real player's
    // does.
    QMetaObject::invokeMethod(
        this, [this] { emit Finished(); }, Qt::QueuedConnection);
}

} // namespace platform::audio

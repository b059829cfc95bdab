// The espeak-ng voice: one synthesis thread per process, samples played on the GUI thread; the null and fake
// voices.
#include "platform/ui/Speech.h"

#include "platform/ui/AudioPlayer.h"

#include <espeak-ng/speak_lib.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// QtInfoMsg as the default level keeps the qCDebug messages below hidden unless the category is
// enabled.
Q_LOGGING_CATEGORY(lcSpeech, "vek.platform.speech", QtInfoMsg)

namespace platform::speech {

namespace {

// A finished synthesis, handed from the worker to the GUI thread.
struct SynthResult
{
    // The voice's own job number, compared with that voice's m_nLive on delivery.
    quint64 nJob = 0;
    QByteArray samples; // 16-bit mono at the engine's rate
    // Set when the generation moved on before or during synthesis; the samples may then be partial
    // or empty.
    bool bPurged = false;
};

class EspeakVoice;

// espeak-ng keeps one global state, so the process has one engine: a worker
// thread that runs every synthesis in the library's synchronous mode (which
// needs no audio device) and hands the samples to the voice that asked, on
// the GUI thread. A purge only raises the generation; the synthesis callback
// sees it and aborts, so stopping never waits for the worker.
class Engine
{
public:
    // One message to synthesize; nGeneration is the engine generation read at submission, and the
    // worker drops the job once the generation differs.
    struct Job
    {
        quint64 nJob = 0;
        quint64 nGeneration = 0;
        quint64 nVoice = 0;
        QByteArray identifier;
        QByteArray text; // UTF-8, NUL-terminated
        bool bMarkup = false;
    };

    static Engine* Instance();

    int SampleRate() const { return m_nSampleRate; }
    QList<VoiceEntry> Voices();
    VoiceEntry DefaultVoice();
    bool CanUse(const QString& strIdentifier);

    // The generation is shared by every voice, so a Purge from any voice (each Speak calls Stop)
    // also drops the jobs other voices have pending.
    quint64 Purge() { return ++m_nGeneration; }
    quint64 Generation() const { return m_nGeneration; }
    void Submit(Job job);

    // Ids come from a counter and are never reused, so a result delivered after a voice
    // unregistered finds no entry.
    quint64 Register(EspeakVoice* pVoice);
    void Unregister(quint64 nVoice) { m_voices.remove(nVoice); }

private:
    Engine() = default;
    bool Start();
    void Shutdown();
    void Run();
    SynthResult Synthesize(const Job& job);
    void Deliver(quint64 nVoice, SynthResult result);

    static int OnSamples(short* pWav, int nSamples, espeak_EVENT* pEvents);

    // The rate espeak_Initialize reports; PlaySamples builds its audio format from it.
    int m_nSampleRate = 0;
    std::mutex m_lib; // every espeak call
    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    // Guarded by m_queueLock, and read inside the worker's wait predicate.
    bool m_bQuit = false;
    std::thread m_worker;
    // Atomic because the GUI thread raises it while the worker and the synthesis callback read it.
    std::atomic<quint64> m_nGeneration { 0 };
    QByteArray m_currentVoice; // worker only
    // GUI thread only.
    QHash<quint64, EspeakVoice*> m_voices;
    quint64 m_nNextVoice = 0;
};

// What the synthesis callback fills; reached through the event's user data.
struct SynthContext
{
    Engine* pEngine;
    quint64 nGeneration;
    QByteArray* pSamples;
    // Set by OnSamples when it aborted the synthesis.
    bool bPurged = false;
};

// The identifier falls back to the name. The language stays empty when the list's first byte is 0;
// otherwise +1 skips the priority byte.
VoiceEntry FromEspeak(const espeak_VOICE* pVoice)
{
    VoiceEntry entry;
    entry.name = QString::fromUtf8(pVoice->name);
    entry.identifier = QString::fromUtf8(pVoice->identifier ? pVoice->identifier : pVoice->name);
    // languages: a priority byte and a NUL-terminated name, repeated; the first one counts.
    if (pVoice->languages && pVoice->languages[0])
        entry.language = QString::fromUtf8(pVoice->languages + 1);
    entry.vendor = QString::fromLatin1(kEspeakVendor);
    return entry;
}

class EspeakVoice : public Voice
{
public:
    // Initialisation follows declaration order, so Register runs before DefaultVoice and m_nId is
    // already set.
    EspeakVoice(Engine* pEngine)
        : m_pEngine(pEngine)
        , m_nId(pEngine->Register(this))
        , m_current(pEngine->DefaultVoice())
    {
    }

    // Unregistering first makes results already queued for this id find nothing; Purge aborts its
    // synthesis in progress. Disconnecting keeps the sink's stop from calling back into a voice
    // being destroyed.
    ~EspeakVoice() override
    {
        m_pEngine->Unregister(m_nId);
        m_pEngine->Purge();
        if (m_pSink) {
            m_pSink->disconnect(this);
            m_pSink->stop();
        }
    }

    QList<VoiceEntry> Voices() const override { return m_pEngine->Voices(); }
    VoiceEntry CurrentVoice() const override { return m_current; }

    // CanUse selects the voice in the library as its test. An accepted identifier missing from the
    // list, such as a bare language, gets an entry that uses it as both name and identifier, with
    // an empty language.
    bool SetVoice(const QString& strIdentifier) override
    {
        if (!m_pEngine->CanUse(strIdentifier))
            return false;
        for (const VoiceEntry& entry : m_pEngine->Voices()) {
            if (entry.identifier == strIdentifier) {
                m_current = entry;
                return true;
            }
        }
        m_current
            = VoiceEntry { strIdentifier, strIdentifier, QString(), QString::fromLatin1(kEspeakVendor) };
        return true;
    }

    // Stop comes first, so the generation read next is already the raised one. For example, a
    // generation of 4 becomes 5 and the new job carries 5, while the old job with 4 is dropped.
    // The old message still ends, because m_nOutstanding counts it.
    bool Speak(const QString& strText, bool bMarkup) override
    {
        Stop();
        Engine::Job job;
        job.nJob = ++m_nLastJob;
        job.nGeneration = m_pEngine->Generation();
        job.nVoice = m_nId;
        job.identifier = m_current.identifier.toUtf8();
        job.text = strText.toUtf8();
        job.bMarkup = bMarkup;
        m_nLive = job.nJob;
        ++m_nOutstanding;
        m_pEngine->Submit(std::move(job));
        return true;
    }

    // Clearing m_nLive makes any result still to come count as purged. m_nOutstanding is
    // untouched, since each stopped message still ends through Synthesized or the sink.
    bool Stop() override
    {
        m_nLive = 0;
        m_pEngine->Purge();
        if (m_pSink && m_pSink->state() != QAudio::StoppedState) {
            // The stopped playback still reports its end, as a purged message does.
            m_pSink->stop();
        }
        return true;
    }

    bool IsSpeaking() const override { return m_nLive != 0; }

    // The worker finished (or dropped) a message of this voice.
    void Synthesized(SynthResult result)
    {
        // Only the result for the newest job, not purged, is played; every other result ends at
        // once. So each submitted job ends exactly once, here or through the sink.
        const bool bCurrent = result.nJob == m_nLive && !result.bPurged;
        qCDebug(lcSpeech) << "message" << result.nJob << "synthesized:" << result.samples.size() / 2
                          << "samples" << (bCurrent ? "" : "(purged)");
        // Samples are 2 bytes each; this is recorded for purged results too.
        m_nLastSamples = result.samples.size() / 2;
        if (!bCurrent || !PlaySamples(result.samples))
            EndMessage();
    }

    qint64 LastMessageSamples() const override { return m_nLastSamples; }

private:
    // Returns true when the sink's StoppedState will end the message, and false when the caller
    // must end it; empty samples give false.
    bool PlaySamples(const QByteArray& samples)
    {
        if (samples.isEmpty())
            return false;
        const QAudioDevice device = audio::DefaultOutput();
        if (device.isNull()) {
            ReportOutput(QStringLiteral("There is no audio output device."));
            return false;
        }
        QAudioFormat format;
        format.setSampleRate(m_pEngine->SampleRate());
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            ReportOutput(
                QStringLiteral("The audio output device %1 cannot play speech.").arg(device.description()));
            return false;
        }
        // Replacing the sink deletes the previous one, together with its connection.
        m_pSink.reset(new QAudioSink(device, format));
        // QBuffer refuses setData while it is open, so it is closed first and reopened over the
        // new samples.
        m_buffer.close();
        m_buffer.setData(samples);
        m_buffer.open(QIODevice::ReadOnly);
        QAudioSink* pSink = m_pSink.get();
        // Signals from a sink that has already been replaced or released fail the pSink check and
        // are ignored. Idle means the buffer has drained, and stopping it then leads to
        // StoppedState and the message's end.
        connect(pSink, &QAudioSink::stateChanged, this, [this, pSink](QAudio::State state) {
            if (pSink != m_pSink.get())
                return;
            if (state == QAudio::IdleState)
                pSink->stop();
            else if (state == QAudio::StoppedState) {
                if (pSink->error() == QAudio::OpenError || pSink->error() == QAudio::FatalError)
                    ReportOutput(QStringLiteral("The audio output device could not be opened."));
                // release and deleteLater keep the sink from being deleted inside its own signal.
                m_pSink.release()->deleteLater();
                EndMessage();
            }
        });
        pSink->start(&m_buffer);
        // start can stop the sink synchronously; the handler has then released m_pSink and posted
        // the end already.
        if (m_pSink.get() != pSink)
            return true; // stopped at once: the end is on its way
        // Here the sink is released without an end posted, so returning false makes Synthesized
        // end the message.
        if (pSink->error() != QAudio::NoError) {
            ReportOutput(QStringLiteral("The audio output device could not be opened."));
            m_pSink.release()->deleteLater();
            return false;
        }
        return true;
    }

    void ReportOutput(const QString& strText)
    {
        qCDebug(lcSpeech) << "speech is not heard:" << strText;
        // The connection test comes first, so FirstOutputProblem is asked only when someone
        // listens; the debug log is written either way.
        if (isSignalConnected(QMetaMethod::fromSignal(&Voice::Error)) && audio::FirstOutputProblem())
            emit Error(strText);
    }

    // An end arriving when none is outstanding is ignored. m_nLive is cleared only when the last
    // outstanding end arrives. For example, after Speak A and Speak B the count is 2: A's purged
    // result brings it to 1 with B still live, and B's end brings it to 0.
    void EndMessage()
    {
        if (m_nOutstanding == 0)
            return;
        if (--m_nOutstanding == 0)
            m_nLive = 0;
        // Queued: a sink stopped inside Stop or Speak reports at once, and a
        // caller must never get the end before the call returns.
        QMetaObject::invokeMethod(
            this, [this] { emit SpeechEnded(); }, Qt::QueuedConnection);
    }

    Engine* m_pEngine;
    quint64 m_nId;
    VoiceEntry m_current;
    quint64 m_nLastJob = 0;
    quint64 m_nLive = 0; // the message being spoken, 0 when none
    int m_nOutstanding = 0; // messages whose end is still to come
    qint64 m_nLastSamples = 0;
    std::unique_ptr<QAudioSink> m_pSink;
    QBuffer m_buffer;
};

// The function-local static is initialised once and thread-safely. A failed start is cached as
// null, so later calls never retry. The Engine is never deleted; the post routine stops its worker
// when the application object is destroyed.
Engine* Engine::Instance()
{
    static Engine* pEngine = [] {
        auto* p = new Engine;
        if (!p->Start()) {
            delete p;
            return static_cast<Engine*>(nullptr);
        }
        // The worker posts to the application object, so it stops before that goes.
        qAddPostRoutine([] {
            if (Engine* q = Instance())
                q->Shutdown();
        });
        return p;
    }();
    return pEngine;
}

bool Engine::Start()
{
    std::lock_guard lock(m_lib);
    // In synchronous mode espeak_Synth hands the samples to the callback and plays nothing;
    // DONT_EXIT makes a missing data folder an error return.
    m_nSampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (m_nSampleRate <= 0) {
        qCWarning(lcSpeech) << "espeak-ng could not be initialized";
        return false;
    }
    espeak_SetSynthCallback(&Engine::OnSamples);
    if (const espeak_VOICE* pVoice = espeak_GetCurrentVoice(); !pVoice || !pVoice->name) {
        // Without a default voice nothing can be spoken; the data are missing.
        if (espeak_SetVoiceByName("en") != EE_OK) {
            qCWarning(lcSpeech) << "espeak-ng has no usable voice";
            espeak_Terminate();
            return false;
        }
    }
    // The worker is started last, so it exists only when initialisation succeeded.
    m_worker = std::thread([this] { Run(); });
    return true;
}

// m_bQuit makes a second call return at once. It is set under the queue lock so the waiting worker
// sees it. Purge aborts a synthesis in progress so join does not wait for a whole message, and
// espeak is terminated only after the worker has finished. Jobs still queued are discarded.
void Engine::Shutdown()
{
    {
        std::lock_guard lock(m_queueLock);
        if (m_bQuit)
            return;
        m_bQuit = true;
    }
    Purge();
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    std::lock_guard lock(m_lib);
    espeak_Terminate();
}

QList<VoiceEntry> Engine::Voices()
{
    std::lock_guard lock(m_lib);
    QList<VoiceEntry> aVoices;
    // The list is null-terminated; a null list gives an empty result.
    if (const espeak_VOICE** ppVoices = espeak_ListVoices(nullptr)) {
        for (; *ppVoices; ++ppVoices)
            aVoices.append(FromEspeak(*ppVoices));
    }
    return aVoices;
}

VoiceEntry Engine::DefaultVoice()
{
    std::lock_guard lock(m_lib);
    const espeak_VOICE* pVoice = espeak_GetCurrentVoice();
    // With no current voice the entry falls back to "en" for name, identifier and language.
    if (!pVoice || !pVoice->name)
        return VoiceEntry { QStringLiteral("en"), QStringLiteral("en"), QStringLiteral("en"),
            QString::fromLatin1(kEspeakVendor) };
    VoiceEntry entry = FromEspeak(pVoice);
    if (!pVoice->identifier) {
        // The current voice often carries only its language; name it by that.
        entry.identifier = entry.language.isEmpty() ? entry.name : entry.language;
    }
    return entry;
}

bool Engine::CanUse(const QString& strIdentifier)
{
    std::lock_guard lock(m_lib);
    const QByteArray id = strIdentifier.toUtf8();
    // Selecting the voice is the test, and it changes the library's current voice; an empty
    // identifier is refused.
    if (id.isEmpty() || espeak_SetVoiceByName(id.constData()) != EE_OK)
        return false;
    // Clearing the remembered voice forces the worker to select its next job's voice again,
    // overriding the one selected here.
    m_currentVoice.clear(); // the worker selects its job's voice again
    return true;
}

quint64 Engine::Register(EspeakVoice* pVoice)
{
    const quint64 nId = ++m_nNextVoice;
    m_voices.insert(nId, pVoice);
    return nId;
}

void Engine::Submit(Job job)
{
    {
        std::lock_guard lock(m_queueLock);
        m_queue.push_back(std::move(job));
    }
    // The notification is sent after the lock is released, so the woken worker need not wait for
    // it.
    m_wake.notify_one();
}

void Engine::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_queueLock);
            m_wake.wait(lock, [this] { return m_bQuit || !m_queue.empty(); });
            // Quit is tested before the queue, so jobs left behind are neither synthesized nor
            // delivered.
            if (m_bQuit)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Deliver(job.nVoice, Synthesize(job));
    }
}

SynthResult Engine::Synthesize(const Job& job)
{
    SynthResult result;
    result.nJob = job.nJob;
    // A job purged while queued is skipped without taking the library lock and is reported as
    // purged with no samples.
    if (job.nGeneration != m_nGeneration) {
        result.bPurged = true;
        return result;
    }
    std::lock_guard lock(m_lib);
    if (job.identifier != m_currentVoice) {
        // An empty identifier keeps the current voice. A failed selection leaves m_currentVoice
        // unchanged, and synthesis then runs in whatever voice the library already holds.
        if (job.identifier.isEmpty() || espeak_SetVoiceByName(job.identifier.constData()) == EE_OK)
            m_currentVoice = job.identifier;
    }
    SynthContext context { this, job.nGeneration, &result.samples };
    unsigned int flags = espeakCHARS_UTF8 | espeakENDPAUSE;
    if (job.bMarkup)
        flags |= espeakSSML;
    // The size plus one passes QByteArray's terminating NUL along with the text.
    const espeak_ERROR err = espeak_Synth(job.text.constData(), static_cast<size_t>(job.text.size()) + 1, 0,
        POS_CHARACTER, 0, flags, nullptr, &context);
    if (err != EE_OK)
        qCWarning(lcSpeech) << "espeak_Synth failed with" << err;
    // The generation is tested again, because a purge after the last callback would otherwise go
    // unnoticed.
    result.bPurged = context.bPurged || job.nGeneration != m_nGeneration;
    return result;
}

// Returning 1 asks espeak to abort, and 0 to continue; each sample is 2 bytes, so 512 samples
// append 1024 bytes. Without a context it continues and stores nothing.
int Engine::OnSamples(short* pWav, int nSamples, espeak_EVENT* pEvents)
{
    auto* pContext = pEvents ? static_cast<SynthContext*>(pEvents->user_data) : nullptr;
    if (!pContext)
        return 0;
    if (pContext->nGeneration != pContext->pEngine->m_nGeneration) {
        pContext->bPurged = true;
        return 1; // abort
    }
    if (pWav && nSamples > 0)
        pContext->pSamples->append(
            reinterpret_cast<const char*>(pWav), qsizetype(nSamples) * qsizetype(sizeof(short)));
    return 0;
}

void Engine::Deliver(quint64 nVoice, SynthResult result)
{
    QCoreApplication* pApp = QCoreApplication::instance();
    if (!pApp)
        return;
    // The lambda runs on the application object's thread, the GUI thread, where m_voices is kept.
    // The voice is looked up there by id, so one destroyed meanwhile gets nothing, and without an
    // application object the result is dropped.
    QMetaObject::invokeMethod(
        pApp,
        [this, nVoice, result = std::move(result)]() mutable {
            if (EspeakVoice* pVoice = m_voices.value(nVoice))
                pVoice->Synthesized(std::move(result));
        },
        Qt::QueuedConnection);
}

} // namespace

// Returns null when the engine could not start; each voice shares the one engine.
std::unique_ptr<Voice> CreateVoice()
{
    Engine* pEngine = Engine::Instance();
    if (!pEngine)
        return nullptr;
    return std::make_unique<EspeakVoice>(pEngine);
}

QList<VoiceEntry> InstalledVoices()
{
    Engine* pEngine = Engine::Instance();
    return pEngine ? pEngine->Voices() : QList<VoiceEntry>();
}

bool NullVoice::Speak(const QString&, bool)
{
    // Queued, so the end never arrives before Speak returns.
    QMetaObject::invokeMethod(
        this, [this] { emit SpeechEnded(); }, Qt::QueuedConnection);
    return true;
}

bool FakeVoice::SetVoice(const QString& strIdentifier)
{
    // Each call is recorded, including failing ones. An identifier missing from m_aVoices is
    // accepted without changing m_current, and with duplicate identifiers the last entry wins.
    m_aSetVoice.append(strIdentifier);
    if (m_bFailSetVoice)
        return false;
    for (const VoiceEntry& entry : m_aVoices) {
        if (entry.identifier == strIdentifier)
            m_current = entry;
    }
    return true;
}

bool FakeVoice::Speak(const QString& strText, bool bMarkup)
{
    m_aSpoken.append({ strText, bMarkup });
    // A failing Speak is recorded but purges nothing and leaves m_nPending unchanged.
    if (m_bFailSpeak)
        return false;
    // A new message purges the one before, which still reports its end.
    while (m_nPending > 0)
        EndSpeech();
    m_nPending = 1;
    return true;
}

bool FakeVoice::Stop()
{
    // Each call is counted, failing ones too.
    ++m_nStops;
    if (m_bFailStop)
        return false;
    while (m_nPending > 0)
        EndSpeech();
    return true;
}

void FakeVoice::EndSpeech()
{
    // Nothing is emitted when no message is pending.
    if (m_nPending == 0)
        return;
    --m_nPending;
    QMetaObject::invokeMethod(
        this, [this] { emit SpeechEnded(); }, Qt::QueuedConnection);
}

} // namespace platform::speech

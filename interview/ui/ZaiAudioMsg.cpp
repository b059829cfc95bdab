// CZaiAudioMsg: the message box read out through the question screen before OK takes effect.
#include "interview/ui/ZaiAudioMsg.h"

#include "common/TextPrep.h"
#include "interview/ui/WindowMessage.h"
#include "interview/ui/ZaiElemDialog.h"
#include "platform/ui/AudioPlayer.h"
#include "platform/ui/Speech.h"

#include <QCoreApplication>
#include <QFileInfo>

CZaiAudioMsg::CZaiAudioMsg(CZaiElemDialog* pScreen, UINT nTemplate, QWidget* pParent)
    : CZaiMessage(nTemplate, pParent)
    , m_pScreen(pScreen)
{
    setObjectName(QStringLiteral("ZaiAudioMsg"));
    // The device and the voice report no end to the box: it asks every half
    // second instead, without ever blocking the window.
    m_timer.setInterval(kCheckMs);
    connect(&m_timer, &QTimer::timeout, this,
        [this] { QCoreApplication::postEvent(this, new CWindowMessage(WM_CHECK_AUDIO)); });
}

CZaiAudioMsg::~CZaiAudioMsg()
{
    // A box taken away while it still sounds leaves nothing playing behind.
    if (m_pScreen && m_bStarted && !m_bDone && IsStillSounding()) {
        if (m_strPlaying.isEmpty())
            m_pScreen->StopSpeech();
        else
            m_pScreen->StopAudio();
    }
}

void CZaiAudioMsg::paintEvent(QPaintEvent* pEvent)
{
    CZaiMessage::paintEvent(pEvent);
    if (!m_bPosted) {
        m_bPosted = true;
        QCoreApplication::postEvent(this, new CWindowMessage(CWindowMessage::WM_PLAY_AUDIO));
    }
}

bool CZaiAudioMsg::event(QEvent* pEvent)
{
    if (auto* pMessage = dynamic_cast<CWindowMessage*>(pEvent); pMessage && !pMessage->IsCommand()) {
        if (pMessage->Message() == CWindowMessage::WM_PLAY_AUDIO) {
            StartPlayback();
            return true;
        }
        if (pMessage->Message() == WM_CHECK_AUDIO) {
            CheckPlayback();
            return true;
        }
    }
    return CZaiMessage::event(pEvent);
}

void CZaiAudioMsg::StartPlayback()
{
    if (m_bStarted)
        return;
    m_bStarted = true;
    if (!m_pScreen) {
        m_bDone = true;
        return;
    }
    // Whatever the screen was reading gives way to the message; its purged
    // speech reports an end the screen then ignores.
    m_pScreen->StopAudio();
    m_pScreen->StopSpeech();

    bool bSounding = false;
    if (!CZaiElemRules::IsNoAudio(m_strAudioName)) {
        const QString strPath = m_pScreen->MakeAudioPath(m_strAudioName);
        if (!strPath.isEmpty() && QFileInfo(strPath).isFile()) {
            m_strPlaying = strPath;
            bSounding = m_pScreen->PlayAudioFile(strPath);
        } else {
            // No recording: the words are read, without the speech engines' commands.
            const QString strText
                = m_strSpoken.isEmpty() ? StripSpeechMarkup(GetPlainText()).trimmed() : m_strSpoken;
            bSounding = !strText.trimmed().isEmpty() && m_pScreen->Speak(strText);
        }
    }
    if (!bSounding) {
        m_bDone = true;
        return;
    }
    m_timer.start();
}

bool CZaiAudioMsg::IsStillSounding() const
{
    if (!m_pScreen)
        return false;
    if (!m_strPlaying.isEmpty()) {
        const platform::audio::AudioPlayer* pPlayer = m_pScreen->AudioPlayer();
        return pPlayer && pPlayer->IsPlaying();
    }
    const platform::speech::Voice* pVoice = m_pScreen->Voice();
    return pVoice && pVoice->IsSpeaking();
}

void CZaiAudioMsg::CheckPlayback()
{
    if (m_bDone || IsStillSounding())
        return;
    m_timer.stop();
    m_bDone = true;
}

void CZaiAudioMsg::done(int nResult)
{
    // Until the message has been heard, OK (and Escape, and closing) wait.
    if (!m_bDone)
        return;
    m_timer.stop();
    if (m_pScreen && !m_strPlaying.isEmpty()) {
        const platform::audio::AudioPlayer* pPlayer = m_pScreen->AudioPlayer();
        if (pPlayer && pPlayer->IsPlaying())
            m_pScreen->StopAudio();
    }
    CZaiMessage::done(nResult);
}

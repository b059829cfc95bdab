// CZaiAudioMsg, the self-interview's spoken message box: the message is heard before OK can close it.
#pragma once

#include "interview/ui/ZaiMessage.h"

#include <QPointer>
#include <QString>
#include <QTimer>

class CZaiElemDialog;

// A CZaiMessage read out through the question screen's player and voice.
// Once the box is painted it plays the audio name's recording when there is
// one, else speaks its text, and OK (or any other way of closing it) waits
// until that has ended: the person hears the whole message. A start that
// fails counts as ended, so a broken device or a missing voice never traps
// the person in the box.
class CZaiAudioMsg : public CZaiMessage
{
    Q_OBJECT

public:
    // Checks whether the playback or speech has ended.
    static constexpr int WM_CHECK_AUDIO = 0x465;
    static constexpr int kCheckMs = 500;

    explicit CZaiAudioMsg(CZaiElemDialog* pScreen, UINT nTemplate = IDD_TEXT, QWidget* pParent = nullptr);
    ~CZaiAudioMsg() override;

    // The recording's name ("No Audio" in any case, or none, for speech).
    void SetAudioName(const QString& strName) { m_strAudioName = strName; }
    // What is spoken when there is no recording; by default the message's
    // words without speech markup.
    void SetSpokenText(const QString& strText) { m_strSpoken = strText; }

    bool HasStarted() const { return m_bStarted; }
    // The message has been heard (or could not be): OK closes the box.
    bool IsAudioDone() const { return m_bDone; }
    // The recording being played, empty when the text is spoken.
    const QString& PlayingPath() const { return m_strPlaying; }

    void done(int nResult) override;

protected:
    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void StartPlayback();
    void CheckPlayback();
    bool IsStillSounding() const;

    QPointer<CZaiElemDialog> m_pScreen;
    QString m_strAudioName;
    QString m_strSpoken;
    QString m_strPlaying;
    QTimer m_timer;
    bool m_bPosted = false;
    bool m_bStarted = false;
    bool m_bDone = false;
};

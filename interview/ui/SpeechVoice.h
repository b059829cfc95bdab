// CSpeechVoice, the self-interview's text-to-speech voice: voice choice, text preparation, speaking and end
// events.
#pragma once

#include "interview/ui/WindowMessage.h"
#include "platform/Types.h"
#include "platform/ui/Speech.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

// Wraps one platform voice for a question screen. Every call that can fail
// returns false and leaves the message to show in GetErrorText.
class CSpeechVoice : public QObject
{
    Q_OBJECT
public:
    // The screen's event for "a spoken text has ended" (wParam and lParam 0).
    static constexpr int WM_SPEECH_END = CWindowMessage::WM_SPEECH_END;
    // The vendor whose voices read "<" and ">" through their own math markup.
    static constexpr char kNaturalVendor[] = "AT&T Labs";

    CSpeechVoice() = default;
    ~CSpeechVoice() override;

    // Creates the voice over the installed engine, or over `pVoice` (tests,
    // machines without sound); remembers the default voice's name. 23405 when
    // there is no engine.
    bool Create(std::unique_ptr<platform::speech::Voice> pVoice = {});
    // An empty name keeps the default voice; otherwise the first installed
    // voice with this name (and this vendor, when one is given) is used.
    // 23407 when none matches, 23408 when it cannot be used; the default
    // voice stays in both cases.
    bool SelectVoice(const QString& strVendor, const QString& strName);
    // How a "<" or ">" that is not part of a tag is read, for the chosen voice.
    void ChooseMarkup();

    // Whether a text goes to the voice as markup: it holds "<" or ">".
    static bool HasMarkup(const QString& strText);
    // A fill or answer text to be put into a text that HasMarkup: "&", "<"
    // and ">" as entities, so the text can never open or break a tag.
    static QString EscapeText(const QString& strText);
    // The text as markup: every "<" ... ">" pair stays a tag, every other "<"
    // and ">" becomes the voice's replacement (from the end backwards, the
    // positions kept in GetReplacedPositions), and an "&" that does not start
    // an entity reference becomes "&amp;".
    QString PrepareText(const QString& strText);
    const QList<qsizetype>& GetReplacedPositions() const { return m_aReplaced; }

    // Speaks asynchronously, purging what was being spoken. 23406 without a
    // voice, 23409 when the voice refuses the text.
    // bMarkup sends the text as markup even without a "<" or ">" (a text
    // whose escaped fills hold the only signs).
    bool Speak(const QString& strText, bool bMarkup = false);
    // Purges what is queued or being spoken; 23410 on failure. The purged
    // text still sends its end event.
    bool Stop();
    // 23411 (and false) without a voice.
    bool IsSpeaking();
    // Posts WM_SPEECH_END to `pWnd` when a spoken text ends: 23412 without a
    // window, 23413 without a voice, 23414 when the window lives on another
    // thread than the voice.
    bool SetNotifyWindow(QObject* pWnd);

    const QString& GetErrorText() const { return m_strError; }
    const QString& GetVoiceName() const { return m_strVoiceName; }
    const QString& GetDefaultVoiceName() const { return m_strDefaultName; }
    const QString& GetLessThan() const { return m_strLess; }
    const QString& GetGreaterThan() const { return m_strGreater; }
    platform::speech::Voice* GetVoice() const { return m_pVoice.get(); }

private:
    bool Fail(const QString& strText);

    std::unique_ptr<platform::speech::Voice> m_pVoice;
    QPointer<QObject> m_pNotify;
    QMetaObject::Connection m_notifyConnection;
    QString m_strError;
    QString m_strVoiceName;
    QString m_strDefaultName;
    QString m_strLess = QStringLiteral("&lt; ");
    QString m_strGreater = QStringLiteral("&gt; ");
    QList<qsizetype> m_aReplaced;
};

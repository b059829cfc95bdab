// CSpeechVoice over the platform's voice service.
#include "interview/ui/SpeechVoice.h"

#include "interview/ui/SpeechStrings.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Strings.h"

#include <QCoreApplication>
#include <QThread>

// Checks at compile time that the end-of-speech id lies within the range Qt leaves for application
// event types.
static_assert(CSpeechVoice::WM_SPEECH_END >= QEvent::User && CSpeechVoice::WM_SPEECH_END <= QEvent::MaxUser);

namespace {

// The engine's generic failure code, shown in 23409 when the voice gives none.
constexpr UINT kSpeakFailure = 0x80004005;

// An "&" starts an entity reference when a name or a character number and
// ";" follow it ("&amp;", "&#60;", "&#x3C;").
bool StartsEntity(const QString& str, qsizetype nAt)
{
    // "&amp;", "&#60;" and "&#x3C;" pass. "&#;", "&#x;", "&a b;" and an "&" at the end of the text
    // fail, because at least one name character or digit must come right before the ";". Named
    // references accept only ASCII letters and digits.
    qsizetype i = nAt + 1;
    if (i < str.size() && str.at(i) == QLatin1Char('#')) {
        ++i;
        const bool bHex = i < str.size() && (str.at(i) == QLatin1Char('x') || str.at(i) == QLatin1Char('X'));
        if (bHex)
            ++i;
        const qsizetype nFirst = i;
        while (i < str.size()
            && (str.at(i).isDigit() || (bHex && QStringLiteral("abcdefABCDEF").contains(str.at(i)))))
            ++i;
        return i > nFirst && i < str.size() && str.at(i) == QLatin1Char(';');
    }
    const qsizetype nFirst = i;
    while (i < str.size() && str.at(i).unicode() < 128 && (str.at(i).isLetterOrNumber()))
        ++i;
    return i > nFirst && i < str.size() && str.at(i) == QLatin1Char(';');
}

} // namespace

CSpeechVoice::~CSpeechVoice()
{
    // The end-event connection is cut before the voice stops, so the text this stop purges posts
    // nothing to the screen.
    QObject::disconnect(m_notifyConnection);
    if (m_pVoice)
        m_pVoice->Stop();
}

bool CSpeechVoice::Fail(const QString& strText)
{
    // Keeps the message for GetErrorText and returns false, so each failure path can end with
    // "return Fail(...)". A later success does not clear the message.
    m_strError = strText;
    return false;
}

bool CSpeechVoice::Create(std::unique_ptr<platform::speech::Voice> pVoice)
{
    // A null `pVoice` means the platform's own voice. If that is also null, 23405 is kept and
    // m_pVoice stays null, so the other calls then report their own "no voice" messages.
    m_pVoice = pVoice ? std::move(pVoice) : platform::speech::CreateVoice();
    if (!m_pVoice)
        return Fail(SpeechString(IDS_TTS_INIT_FAILED));
    m_strDefaultName = m_pVoice->CurrentVoice().name;
    m_strVoiceName = m_strDefaultName;
    return true;
}

bool CSpeechVoice::SelectVoice(const QString& strVendor, const QString& strName)
{
    if (!m_pVoice)
        return Fail(SpeechString(IDS_TTS_NOT_INITIALIZED));
    // An empty name succeeds without touching the voice.
    if (strName.isEmpty())
        return true;
    // Names and vendors match as the voice registry matched its attributes: whole, in any case.
    for (const platform::speech::VoiceEntry& entry : m_pVoice->Voices()) {
        if (entry.name.compare(strName, Qt::CaseInsensitive) != 0)
            continue;
        if (!strVendor.isEmpty() && entry.vendor.compare(strVendor, Qt::CaseInsensitive) != 0)
            continue;
        // The first entry whose name matches, and whose vendor matches when one is given, decides
        // the result. For example, "mary" with no vendor takes the first "Mary" of any vendor. A
        // refused SetVoice ends the search without trying later matches.
        if (!m_pVoice->SetVoice(entry.identifier))
            return Fail(platform::FormatMessage(
                SpeechString(IDS_TTS_VOICE_NOT_USABLE), { strName, m_strDefaultName }));
        // The installed spelling is kept, not the caller's.
        m_strVoiceName = entry.name;
        return true;
    }
    return Fail(
        platform::FormatMessage(SpeechString(IDS_TTS_VOICE_NOT_FOUND), { strName, m_strDefaultName }));
}

void CSpeechVoice::ChooseMarkup()
{
    // Without a voice, the entity forms are chosen.
    const bool bNatural = m_pVoice
        && m_pVoice->CurrentVoice().vendor.compare(QLatin1String(kNaturalVendor), Qt::CaseInsensitive) == 0;
    if (bNatural) {
        m_strLess = QStringLiteral("<say-as type=\"ATT_Math\"> < </say-as>");
        m_strGreater = QStringLiteral("<say-as type=\"ATT_Math\"> > </say-as>");
    } else {
        m_strLess = QStringLiteral("&lt; ");
        m_strGreater = QStringLiteral("&gt; ");
    }
}

bool CSpeechVoice::HasMarkup(const QString& strText)
{
    return strText.contains(QLatin1Char('<')) || strText.contains(QLatin1Char('>'));
}

QString CSpeechVoice::EscapeText(const QString& strText)
{
    QString str;
    str.reserve(strText.size());
    for (const QChar c : strText) {
        if (c == QLatin1Char('&'))
            str += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            str += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            str += QLatin1String("&gt;");
        else
            str += c;
    }
    return str;
}

QString CSpeechVoice::PrepareText(const QString& strText)
{
    // Which characters are markup: a ">" closes the latest "<" still open;
    // what is left open or closes nothing is text.
    QList<qsizetype> aOpen;
    QList<bool> aInTag(strText.size(), false);
    for (qsizetype i = 0; i < strText.size(); ++i) {
        if (strText.at(i) == QLatin1Char('<')) {
            aOpen.append(i);
        } else if (strText.at(i) == QLatin1Char('>')) {
            if (!aOpen.isEmpty()) {
                for (qsizetype j = aOpen.takeLast(); j <= i; ++j)
                    aInTag[j] = true;
            }
        }
    }
    // From the end backwards, so every position found still points into the
    // original text. Bare ampersands are judged on the original too, so the
    // entities of the replacements are never taken for them.
    QString str = strText;
    m_aReplaced.clear();
    // For example, in "x<y & z" the "<" is never closed, so it counts as text. Going backwards,
    // the "&" becomes "&amp;" and then the "<" becomes the less-than replacement. With the
    // defaults this gives "x&lt; y &amp; z", and m_aReplaced holds [1]. Positions are therefore
    // stored in descending order.
    for (qsizetype i = strText.size() - 1; i >= 0; --i) {
        const QChar c = strText.at(i);
        if (aInTag[i])
            continue;
        if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            str.replace(i, 1, c == QLatin1Char('<') ? m_strLess : m_strGreater);
            m_aReplaced.append(i);
        } else if (c == QLatin1Char('&') && !StartsEntity(strText, i)) {
            str.replace(i, 1, QLatin1String("&amp;"));
        }
    }
    return str;
}

bool CSpeechVoice::Speak(const QString& strText, bool bAsMarkup)
{
    if (!m_pVoice)
        return Fail(SpeechString(IDS_TTS_NOT_INITIALIZED));
    // A text without "<" or ">" goes unchanged and as plain text unless bAsMarkup is set. Only the
    // markup path rewrites m_aReplaced.
    const bool bMarkup = bAsMarkup || HasMarkup(strText);
    if (!m_pVoice->Speak(bMarkup ? PrepareText(strText) : strText, bMarkup))
        return Fail(platform::FormatMessage(SpeechString(IDS_TTS_SPEAK_FAILED), { kSpeakFailure }));
    return true;
}

bool CSpeechVoice::Stop()
{
    // A missing voice and a refused stop give the same message.
    if (!m_pVoice || !m_pVoice->Stop())
        return Fail(SpeechString(IDS_TTS_STOP_FAILED));
    return true;
}

bool CSpeechVoice::IsSpeaking()
{
    // Only a missing voice sets an error. The false returned then looks like "not speaking" except
    // through GetErrorText.
    if (!m_pVoice) {
        Fail(SpeechString(IDS_TTS_STATUS_FAILED));
        return false;
    }
    return m_pVoice->IsSpeaking();
}

bool CSpeechVoice::SetNotifyWindow(QObject* pWnd)
{
    if (!pWnd)
        return Fail(SpeechString(IDS_TTS_NO_CALLBACK_WINDOW));
    if (!m_pVoice)
        return Fail(SpeechString(IDS_TTS_NO_END_EVENTS));
    if (pWnd->thread() != m_pVoice->thread())
        return Fail(SpeechString(IDS_TTS_BAD_CALLBACK_WINDOW));
    // Dropping the earlier connection means only the latest window receives end events. m_pNotify
    // is a QPointer, so it reads null once that window is destroyed.
    QObject::disconnect(m_notifyConnection);
    m_pNotify = pWnd;
    // With `this` as the context object, the lambda runs in this object's thread and is
    // disconnected when this object is destroyed.
    m_notifyConnection = connect(m_pVoice.get(), &platform::speech::Voice::SpeechEnded, this, [this] {
        // Posted like the message it stands for; a screen that has gone gets nothing.
        if (QObject* pTarget = m_pNotify.data())
            QCoreApplication::postEvent(pTarget, new CWindowMessage(WM_SPEECH_END));
    });
    return true;
}

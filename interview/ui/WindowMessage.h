// CWindowMessage, the private window messages the interview windows send each other, as Qt events.
#pragma once

#include "platform/Types.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

// A private message keeps the number the modules agreed on as its event type
// (all of them lie in Qt's user range); a command (the framework's WM_COMMAND)
// is one registered event type carrying the command id.
class CWindowMessage : public QEvent
{
public:
    // The splash window has gone.
    static constexpr int WM_SPLASH_HIDDEN = 0x4C8;
    // Start the question screen's audio sequence (wParam 1: go on with the answers).
    static constexpr int WM_PLAY_AUDIO = 0x464;
    // A spoken text has ended (wParam and lParam 0).
    static constexpr int WM_SPEECH_END = 0x466;
    // A rich-text control took the focus (wParam: the control) / lost it or went away.
    static constexpr int WM_RICHEDIT_FOCUS = 45297;
    static constexpr int WM_RICHEDIT_KILLFOCUS = 45298;

    // A message with its number; `pWParam` is the object it names, if any.
    explicit CWindowMessage(int nMessage, QObject* pWParam = nullptr);
    // A command with its id; bKey: sent by a key (an accelerator), which acts
    // only while its command is enabled.
    static CWindowMessage* Command(UINT nID, bool bKey = false);

    static QEvent::Type CommandType();
    bool IsCommand() const { return type() == CommandType(); }
    int Message() const { return static_cast<int>(type()); }
    UINT CommandId() const { return m_nCommand; }
    bool IsKeyCommand() const { return m_bKey; }
    // Only for comparing: the object may be gone by the time a posted message arrives.
    QObject* WParam() const { return m_pWParam; }

    // The window these messages go to when no other target is named: the
    // program's main frame, set by the program shell. Without one, the
    // top-level window of the sender.
    static void SetMainWindow(QWidget* pWnd);
    static QWidget* MainWindowFor(const QWidget* pSender);

private:
    CWindowMessage(QEvent::Type type, UINT nCommand);

    QObject* m_pWParam = nullptr;
    UINT m_nCommand = 0;
    bool m_bKey = false;
};

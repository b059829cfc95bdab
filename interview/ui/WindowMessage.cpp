// Private window messages as Qt events, and the main window they go to.
#include "interview/ui/WindowMessage.h"

namespace {

QPointer<QWidget>& MainWindowSlot()
{
    // A QPointer empties itself when the main window is destroyed, so MainWindowFor then falls
    // back to the sender's top-level window.
    static QPointer<QWidget> wnd;
    return wnd;
}

} // namespace

// The fixed message numbers are used directly as event types, so they must lie inside Qt's user
// range. The rich-text pair is checked by its first and its last number.
static_assert(
    CWindowMessage::WM_SPLASH_HIDDEN >= QEvent::User && CWindowMessage::WM_SPLASH_HIDDEN <= QEvent::MaxUser);
static_assert(CWindowMessage::WM_RICHEDIT_FOCUS >= QEvent::User
    && CWindowMessage::WM_RICHEDIT_KILLFOCUS <= QEvent::MaxUser);

CWindowMessage::CWindowMessage(int nMessage, QObject* pWParam)
    : QEvent(static_cast<QEvent::Type>(nMessage))
    , m_pWParam(pWParam)
{
}

CWindowMessage::CWindowMessage(QEvent::Type type, UINT nCommand)
    : QEvent(type)
    , m_nCommand(nCommand)
{
}

CWindowMessage* CWindowMessage::Command(UINT nID, bool bKey)
{
    // The message is allocated with new; whoever posts or deletes it owns it.
    auto* pMessage = new CWindowMessage(CommandType(), nID);
    pMessage->m_bKey = bKey;
    return pMessage;
}

QEvent::Type CWindowMessage::CommandType()
{
    // The type is registered once, on first use, so every command shares it and IsCommand can
    // compare against it.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void CWindowMessage::SetMainWindow(QWidget* pWnd)
{
    MainWindowSlot() = pWnd;
}

QWidget* CWindowMessage::MainWindowFor(const QWidget* pSender)
{
    if (QWidget* main = MainWindowSlot().data())
        return main;
    return pSender ? pSender->window() : nullptr;
}

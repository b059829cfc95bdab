// The input rules of the splash window: what hides it, what it swallows.
#include "interview/ui/SplashLogic.h"

#include <QKeyEvent>
#include <QMouseEvent>

// Only the left, right and middle buttons hide the window; a press of any other button goes
// through as PassOn, even while the window is shown.
bool CSplashLogic::IsHidingButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

CSplashLogic::Action CSplashLogic::Filter(const QEvent* e, bool bSplashShown)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent*>(e)->key();
        // A key remembered from an earlier shortcut check: another ShortcutOverride for it is
        // swallowed and stays pending, and its KeyPress is swallowed and ends the wait. A press of
        // a different key also ends the wait, then is judged afresh below.
        if (m_bPendingKey) {
            const bool same = key == m_nPendingKey;
            if (e->type() == QEvent::KeyPress)
                m_bPendingKey = false;
            if (same)
                return Swallow;
        }
        // The pending checks above run first, so the rest of a key that hid the window is still
        // swallowed after the window has gone.
        if (!bSplashShown)
            return PassOn;
        // A shortcut check comes before its press: the press is still to come.
        m_bPendingKey = e->type() == QEvent::ShortcutOverride;
        m_nPendingKey = key;
        return HideAndSwallow;
    }
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
        const Qt::MouseButton button = static_cast<const QMouseEvent*>(e)->button();
        if (!bSplashShown || !IsHidingButton(button))
            return PassOn;
        // A right press is later followed by a context-menu request; the flag lets the ContextMenu
        // case swallow it.
        m_bPendingContextMenu = button == Qt::RightButton;
        return HideAndSwallow;
    }
    case QEvent::MouseButtonRelease:
        // Releasing the right button ends the wait for that request; the release itself is always
        // passed on.
        if (static_cast<const QMouseEvent*>(e)->button() == Qt::RightButton)
            m_bPendingContextMenu = false;
        return PassOn;
    case QEvent::ContextMenu:
        if (m_bPendingContextMenu) {
            m_bPendingContextMenu = false;
            return Swallow;
        }
        return PassOn;
    default:
        return PassOn;
    }
}

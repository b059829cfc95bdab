// CSplashLogic, which input hides the splash window and which input it swallows.
#pragma once

#include <QEvent>

// The first key press or left, right or middle click anywhere in the program
// hides a shown splash window and goes no further. One key press reaches the
// program as a shortcut check followed by the press itself, and a right click
// as the press followed by a context-menu request; the follow-up is swallowed
// too, so neither a shortcut nor a menu fires from the input that hid the window.
class CSplashLogic
{
public:
    enum Action {
        PassOn, // deliver as usual
        HideAndSwallow, // hide the splash window, deliver nothing
        Swallow, // the rest of an input that already hid it
    };

    Action Filter(const QEvent* e, bool bSplashShown);
    // Part of a swallowed input is still to come.
    bool IsPending() const { return m_bPendingKey || m_bPendingContextMenu; }

    static bool IsHidingButton(Qt::MouseButton button);

private:
    bool m_bPendingKey = false;
    int m_nPendingKey = 0;
    bool m_bPendingContextMenu = false;
};

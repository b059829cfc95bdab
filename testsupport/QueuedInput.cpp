// Input queued through the window system's own path (QPA's QWindowSystemInterface).
#include "testsupport/QueuedInput.h"

#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace vektest {

namespace {

using Async = QWindowSystemInterface::AsynchronousDelivery;

// Gives the text that goes with a key event. A letter key gives its lower-case letter, a digit key
// its digit, and space gives " ". Any other key, or any key pressed with Ctrl or Alt held, gives
// empty text, so a shortcut types nothing. For example, Qt::Key_C with no modifiers gives "c".
QString KeyText(int nKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return {};
    if (nKey >= Qt::Key_A && nKey <= Qt::Key_Z)
        return QString(QChar(u'a' + static_cast<char16_t>(nKey - Qt::Key_A)));
    if (nKey >= Qt::Key_0 && nKey <= Qt::Key_9)
        return QString(QChar(u'0' + static_cast<char16_t>(nKey - Qt::Key_0)));
    if (nKey == Qt::Key_Space)
        return QStringLiteral(" ");
    return {};
}

// Events are queued to the top-level window's native handle, not to the widget itself. This is
// null when there is no widget or when its top level has no window handle.
QWindow* WindowOf(QWidget* pWidget)
{
    QWidget* pTop = pWidget ? pWidget->window() : nullptr;
    return pTop ? pTop->windowHandle() : nullptr;
}

// The touch device is created on first use and kept for the whole process, so every tap comes from
// one device.
const QPointingDevice* TouchScreen()
{
    static QPointingDevice* pDevice = QTest::createTouchDevice();
    return pDevice;
}

} // namespace

void QueueKey(QWidget* pWidget, int nKey, Qt::KeyboardModifiers modifiers)
{
    QWindow* pWindow = WindowOf(pWidget);
    // Without a window nothing is queued, and the call returns quietly.
    if (!pWindow)
        return;
    const QString text = KeyText(nKey, modifiers);
    QWindowSystemInterface::handleKeyEvent<Async>(pWindow, QEvent::KeyPress, nKey, modifiers, text);
    QWindowSystemInterface::handleKeyEvent<Async>(pWindow, QEvent::KeyRelease, nKey, modifiers, text);
}

void QueueClick(QWidget* pWidget, QPoint pos)
{
    QWindow* pWindow = WindowOf(pWidget);
    if (!pWindow)
        return;
    // The default (-1, -1) means the widget's centre. For a 100x40 widget, rect() runs to (99,
    // 39), so the click lands at (49, 19).
    if (pos == QPoint(-1, -1))
        pos = pWidget->rect().center();
    // The point is mapped into top-level coordinates because the window, not the widget, receives
    // the event.
    QueueClickAt(pWindow, pWidget->mapTo(pWidget->window(), pos));
}

void QueueClickAt(QWindow* pWindow, QPoint pos)
{
    if (!pWindow)
        return;
    const QPointF local(pos);
    const QPointF global(pWindow->mapToGlobal(pos));
    QWindowSystemInterface::handleMouseEvent<Async>(
        pWindow, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    // On release no buttons are held any more, while Qt::LeftButton is still named as the button
    // that changed.
    QWindowSystemInterface::handleMouseEvent<Async>(
        pWindow, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

void QueueTap(QWindow* pWindow, QPoint pos)
{
    if (!pWindow)
        return;
    QWindowSystemInterface::TouchPoint point;
    point.id = 1;
    const QPointF global(pWindow->mapToGlobal(pos));
    // The touch area is a 4x4 square centred on the global point. A global point of (100, 50)
    // gives an area from (98, 48) to (102, 52).
    point.area = QRectF(global - QPointF(2, 2), QSizeF(4, 4));
    point.pressure = 1;
    point.state = QEventPoint::State::Pressed;
    // Press and release share id 1, so together they form one touch point.
    QWindowSystemInterface::handleTouchEvent<Async>(pWindow, TouchScreen(), { point });
    point.pressure = 0;
    point.state = QEventPoint::State::Released;
    QWindowSystemInterface::handleTouchEvent<Async>(pWindow, TouchScreen(), { point });
}

int QueuedInputCount()
{
    // This count includes queued events of every kind, not only the ones queued here.
    return QWindowSystemInterface::windowSystemEventsQueued();
}

} // namespace vektest

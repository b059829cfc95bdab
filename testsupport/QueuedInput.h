// Input as the window system hands it to a program: queued, and delivered only when the program's event loop
// next takes in events (QTest sends its keys and clicks to a widget at once instead).
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;
class QWindow;

namespace vektest {

// A key pressed and released on the window that holds pWidget; the key's text
// is its letter or digit.
void QueueKey(QWidget* pWidget, int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A left click at pos of pWidget (its centre when pos is left out), made in
// the window that holds it.
void QueueClick(QWidget* pWidget, QPoint pos = QPoint(-1, -1));
// A left click at a point of a window (wherever the program shows what).
void QueueClickAt(QWindow* pWindow, QPoint pos);
// A finger laid on a point of a window and lifted.
void QueueTap(QWindow* pWindow, QPoint pos);
// Events the window system holds for the program and has not delivered yet.
int QueuedInputCount();

} // namespace vektest

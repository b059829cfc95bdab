// Reading in the input the window system holds.
#include "interview/ui/ZaiInputDrain.h"

#include <QAbstractEventDispatcher>
#include <QThread>

void CZaiInputDrain::TakeIn(QThread* pThread)
{
    QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance(pThread);
    if (!pDispatcher)
        return;
    // Input read from the display in one pass is delivered in the next: a few
    // passes, until one finds nothing.
    constexpr int kMaxPasses = 16;
    for (int i = 0; i < kMaxPasses; ++i) {
        if (!pDispatcher->processEvents(QEventLoop::X11ExcludeTimers))
            break;
    }
}

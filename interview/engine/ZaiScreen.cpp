// The system clock of the interview engine.
#include "interview/engine/ZaiScreen.h"

#include <QElapsedTimer>
#include <QThread>

ZaiClock ZaiClock::System()
{
    // Started once, on the first call, and shared by every clock returned, so ticks count
    // milliseconds from that first call.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    ZaiClock clock;
    clock.tick = [] { return static_cast<std::uint64_t>(timer.elapsed()); };
    clock.waitUntil = [](std::uint64_t until) {
        // The time is checked again after each sleep, so a wake-up before the target sleeps for
        // the remainder.
        for (;;) {
            const auto now = static_cast<std::uint64_t>(timer.elapsed());
            if (now >= until)
                return;
            QThread::msleep(static_cast<unsigned long>(until - now));
        }
    };
    return clock;
}

// Takes in the input the window system still holds, so that a window's filter can drop it.
#pragma once

class QThread;

class CZaiInputDrain
{
public:
    // What a person typed or clicked while the event loop stood still waits in the
    // window system's queue; this reads it in and delivers it now, leaving timers
    // where they are. The caller's filter, armed for the call, drops what comes.
    static void TakeIn(QThread* pThread);
};

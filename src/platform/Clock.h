#pragma once

// Time, sleeping and waiting, injectable so that timed behaviour is tested without real waits.

#include <QDateTime>

namespace quenmar::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds since an arbitrary origin.
    virtual double now() = 0;
    // The current wall-clock time, UTC.
    virtual QDateTime currentDateTime() = 0;
    // Blocks the calling thread.
    virtual void sleep(double seconds) = 0;
    // Processes the calling thread's events for this long (sleeps when the thread has no event loop).
    virtual void runEventLoop(double seconds) = 0;
};

// The real clock.
Clock& systemClock();

// To call after a wait that ran the calling thread's events within another event's handling (a wait within
// a wait): Qt's event dispatcher forgets, in such a wait, that an outer loop was told to stop, and that loop
// would then sleep until some other event came. Waking the dispatcher once lets the outer loop see it.
void wakeOuterLoop();

}  // namespace quenmar::platform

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

}  // namespace quenmar::platform

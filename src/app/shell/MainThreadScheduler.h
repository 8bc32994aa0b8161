#pragma once

// Delayed steps on the main thread (the short waits of the shortcut and the rewrite road), injectable so
// that tests move time themselves.

#include <QObject>

#include <functional>

namespace quenmar {

class MainThreadScheduler {
public:
    virtual ~MainThreadScheduler() = default;
    // Runs `work` on the main thread's event loop after `seconds` (never inside this call), unless
    // `context` has been destroyed by then.
    virtual void after(double seconds, QObject* context, std::function<void()> work) = 0;
};

// The event loop's own timers.
class EventLoopScheduler final : public MainThreadScheduler {
public:
    void after(double seconds, QObject* context, std::function<void()> work) override;
};

}  // namespace quenmar

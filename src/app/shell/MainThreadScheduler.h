#pragma once

// Delayed steps on the main thread (the short waits of the shortcut and the rewrite road), and work that
// waits on other programs (the shortcut's capture), injectable so that tests move time themselves.

#include <QObject>

#include <functional>

namespace quenmar {

class MainThreadScheduler {
public:
    virtual ~MainThreadScheduler() = default;
    // Runs `work` on the main thread's event loop after `seconds` (never inside this call), unless
    // `context` has been destroyed by then.
    virtual void after(double seconds, QObject* context, std::function<void()> work) = 0;
    // Runs `work` where it may wait on other programs without holding the main thread, then `done` on the
    // main thread (never inside this call), unless `context` has been destroyed by then.
    virtual void offMainThread(QObject* context, std::function<void()> work, std::function<void()> done) = 0;
};

// The event loop's own timers, and Qt's pool.
class EventLoopScheduler final : public MainThreadScheduler {
public:
    void after(double seconds, QObject* context, std::function<void()> work) override;
    void offMainThread(QObject* context, std::function<void()> work, std::function<void()> done) override;
};

}  // namespace quenmar

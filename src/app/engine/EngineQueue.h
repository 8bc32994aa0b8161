#pragma once

// The background queue of engine requests. Each request holds a thread while its process runs, so the
// queue has threads of its own, as many as there is work (up to a limit), apart from Qt's global pool.
//
// Quitting ends it: the first time work arrives while an application object exists, shutdown() is tied
// to the application's aboutToQuit; at the latest it runs when the program's statics are destroyed.

#include <chrono>
#include <functional>

namespace quenmar {

struct EngineQueue {
    static constexpr std::chrono::milliseconds kStopGrace{2000};

    // Runs `work` on a thread of the queue. Once the queue is shutting down, runs it at once on the
    // caller's thread (it can start no engine any more, so it ends quickly).
    static void run(std::function<void()> work);

    // Starts no engine from now on, asks every running engine to stop (SIGTERM), kills those still there
    // after `grace` (SIGKILL), lets the requests in hand finish with their failures, and joins every
    // thread of the queue. Later calls return at once.
    static void shutdown(std::chrono::milliseconds grace = kStopGrace);

    // Runs `hook` at the start of shutdown(), on its thread, before any engine is asked to stop: for work
    // that must still reach the engine (the last saves of conversations). The hook bounds its own wait.
    // Gives the number to remove it with; a hook added after shutdown began never runs.
    static int addBeforeShutdown(std::function<void()> hook);
    static void removeBeforeShutdown(int hook);
};

}  // namespace quenmar

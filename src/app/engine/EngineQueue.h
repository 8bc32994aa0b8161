#pragma once

// The background queue of engine requests. Each request holds a thread while its process runs, so the
// queue has threads of its own, as many as there is work (up to a limit), apart from Qt's global pool.
//
// Two lanes: single-shot requests (a rewrite, a question, a summary: one per runner at most) and
// background work (extension runs, the small queries). Background work never takes the last threads, so
// however many background reads are stuck, a single-shot request still starts at once.
//
// Quitting ends it: the first time work arrives while an application object exists, shutdown() is tied
// to the application's aboutToQuit; at the latest it runs when the program's statics are destroyed.

#include "app/engine/EngineLimits.h"

#include <chrono>
#include <cstddef>
#include <functional>

namespace quenmar {

struct EngineQueue {
    enum class Lane { singleShot, background };

    static constexpr std::chrono::milliseconds kStopGrace = kEngineKillDelay;
    // Threads at most; background work uses at most kBackgroundThreads of them at a time.
    static constexpr size_t kMaximumThreads = 64;
    static constexpr size_t kBackgroundThreads = 48;

    // Runs `work` on a thread of the queue. Once the queue is shutting down, runs it at once on the
    // caller's thread (it can start no engine any more, so it ends quickly).
    static void run(std::function<void()> work, Lane lane);

    // Starts no engine from now on, asks every running engine to stop (SIGTERM), kills those still there
    // after `grace` (SIGKILL), lets the requests in hand finish with their failures, and joins every
    // thread of the queue. Later calls return at once.
    static void shutdown(std::chrono::milliseconds grace = kStopGrace);

    // Runs `hook` at the start of shutdown(), on its thread, before any engine is asked to stop: for work
    // that must still reach the engine (the last saves of conversations). The hook bounds its own wait.
    // Gives the number to remove it with; a hook added after shutdown began never runs.
    static int addBeforeShutdown(std::function<void()> hook);
    static void removeBeforeShutdown(int hook);

    // Waits until no work is queued or running, at most `bound`; false when work was still there. For
    // owners that must outlive the work they started (tests ending their fixtures).
    static bool waitUntilIdle(std::chrono::milliseconds bound);
};

}  // namespace quenmar

#include "app/engine/EngineQueue.h"

#include "app/engine/EngineProcess.h"

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

namespace quenmar {
namespace {

// A thread without work for this long ends.
constexpr std::chrono::seconds kIdleExpiry{30};

// The work and the threads, handed over under a std::mutex so that the race detector sees every handoff.
struct Queue {
    std::mutex mutex;
    std::condition_variable wake;  // work arrived, or the queue is shutting down
    std::deque<std::function<void()>> singleShot;
    std::deque<std::function<void()>> background;
    size_t backgroundRunning = 0;
    std::list<std::thread> threads;      // started and not yet joined
    std::vector<std::thread::id> ended;  // threads that left their loop, to be joined
    size_t idle = 0;                     // threads waiting for work
    std::map<int, std::function<void()>> beforeShutdown;
    int nextHook = 0;
    bool quitHooked = false;
    bool stopping = false;
};

Queue& queue() {
    // Never destroyed: threads may still touch it while the program's statics go.
    static Queue* const created = new Queue();
    return *created;
}

thread_local bool onQueueThread = false;

// Whether background work may take a thread now: below its share, or at the end, when everything left
// is run to its (quick) failure.
bool backgroundMayRun(const Queue& q) {
    return !q.background.empty() && (q.backgroundRunning < EngineQueue::kBackgroundThreads || q.stopping);
}

bool hasRunnableWork(const Queue& q) {
    return !q.singleShot.empty() || backgroundMayRun(q);
}

// How many items could start now: every single-shot one, and background ones up to its share.
size_t runnableCount(const Queue& q) {
    const size_t share = q.backgroundRunning < EngineQueue::kBackgroundThreads
                             ? EngineQueue::kBackgroundThreads - q.backgroundRunning
                             : 0;
    return q.singleShot.size() + std::min(q.background.size(), share);
}

// Takes the threads that have left their loop out of the list; the caller joins them without the lock.
std::vector<std::thread> takeEnded(Queue& q) {
    std::vector<std::thread> ended;
    for (const std::thread::id id : q.ended) {
        for (auto it = q.threads.begin(); it != q.threads.end(); ++it) {
            if (it->get_id() == id) {
                ended.push_back(std::move(*it));
                q.threads.erase(it);
                break;
            }
        }
    }
    q.ended.clear();
    return ended;
}

void workLoop(Queue& q) {
    onQueueThread = true;
    ::pthread_setname_np(::pthread_self(), "quenmar-engine");
    std::unique_lock lock(q.mutex);
    for (;;) {
        ++q.idle;
        q.wake.wait_for(lock, kIdleExpiry, [&] { return hasRunnableWork(q) || q.stopping; });
        --q.idle;
        if (!hasRunnableWork(q)) break;  // idle too long, or shutting down with nothing left
        const bool background = q.singleShot.empty();
        std::deque<std::function<void()>>& lane = background ? q.background : q.singleShot;
        std::function<void()> next = std::move(lane.front());
        lane.pop_front();
        if (background) ++q.backgroundRunning;
        lock.unlock();
        next();
        next = nullptr;  // its captures go before the lock is taken again
        lock.lock();
        if (background) --q.backgroundRunning;
    }
    q.ended.push_back(std::this_thread::get_id());
}

// Joins the threads at exit when the application's quit did not (no event loop ran, or no application).
struct ShutdownAtExit {
    ~ShutdownAtExit() { EngineQueue::shutdown(); }
};

void hookQuit(Queue& q) {
    // Called with the lock held; connecting from any thread is safe, and the hook runs on the main thread
    // as the event loop ends, while the objects that completions report to still exist.
    if (q.quitHooked) return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    q.quitHooked = true;
    QObject::connect(application, &QCoreApplication::aboutToQuit, [] { EngineQueue::shutdown(); });
}

}  // namespace

void EngineQueue::run(std::function<void()> work, Lane lane) {
    static ShutdownAtExit atExit;
    Queue& q = queue();
    std::vector<std::thread> ended;
    {
        std::unique_lock lock(q.mutex);
        if (q.stopping) {
            lock.unlock();
            work();
            return;
        }
        hookQuit(q);
        ended = takeEnded(q);
        std::deque<std::function<void()>>& queued = lane == Lane::singleShot ? q.singleShot : q.background;
        queued.push_back(std::move(work));
        // Every idle thread takes one item of work; more work than that needs another thread.
        if (runnableCount(q) > q.idle && q.threads.size() < kMaximumThreads) {
            try {
                q.threads.emplace_back(workLoop, std::ref(q));
            } catch (const std::system_error&) {
                // No thread to be had: the work waits for a busy one, or, with none at all, runs here.
                if (q.threads.empty()) {
                    std::function<void()> now = std::move(queued.back());
                    queued.pop_back();
                    lock.unlock();
                    for (std::thread& thread : ended) thread.join();
                    now();
                    return;
                }
            }
        }
        q.wake.notify_one();
    }
    for (std::thread& thread : ended) thread.join();
}

void EngineQueue::shutdown(std::chrono::milliseconds grace) {
    Queue& q = queue();
    std::map<int, std::function<void()>> hooks;
    {
        std::lock_guard lock(q.mutex);
        if (q.stopping) return;
        q.stopping = true;
        q.wake.notify_all();
        hooks.swap(q.beforeShutdown);
    }
    // Engines still start while the hooks run: only stopAll() below refuses them.
    for (auto& [number, hook] : hooks) hook();
    // The requests in hand now end quickly: their engines are gone and no new one starts. The threads
    // finish the work already queued (it fails the same way) and leave.
    EngineProcess::stopAll(grace);
    std::list<std::thread> threads;
    {
        std::lock_guard lock(q.mutex);
        threads.swap(q.threads);
        q.ended.clear();
    }
    for (std::thread& thread : threads) {
        if (onQueueThread && thread.get_id() == std::this_thread::get_id()) {
            thread.detach();  // shutdown from inside a request: this thread ends when its work returns
        } else {
            thread.join();
        }
    }
}

int EngineQueue::addBeforeShutdown(std::function<void()> hook) {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    const int number = ++q.nextHook;
    if (!q.stopping) q.beforeShutdown.emplace(number, std::move(hook));
    return number;
}

void EngineQueue::removeBeforeShutdown(int hook) {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.beforeShutdown.erase(hook);
}

bool EngineQueue::waitUntilIdle(std::chrono::milliseconds bound) {
    Queue& q = queue();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        {
            std::lock_guard lock(q.mutex);
            const size_t running = q.threads.size() - q.ended.size() - q.idle;
            if (q.singleShot.empty() && q.background.empty() && running == 0) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace quenmar

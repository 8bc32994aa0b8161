#include "app/conversations/ConversationsQueue.h"

#include "app/engine/EngineQueue.h"

#include <QCoreApplication>

#include <pthread.h>

namespace quenmar {

ConversationsQueue::ConversationsQueue() = default;

ConversationsQueue::~ConversationsQueue() {
    stop();
}

ConversationsQueue& ConversationsQueue::shared() {
    // At exit at the latest, the engine the work under way waits for is stopped before the queue ends.
    struct Shared {
        ConversationsQueue queue;
        ~Shared() { EngineQueue::shutdown(); }
    };
    static Shared shared;
    ConversationsQueue& queue = shared.queue;
    static std::once_flag hooked;
    std::call_once(hooked, [] {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            // The work under way may wait for an engine: it ends once the engines are stopped. Answers must
            // not be posted to an application that is gone, so the queue ends with the event loop.
            QObject::connect(application, &QCoreApplication::aboutToQuit, [] {
                EngineQueue::shutdown();
                queue.stop();
            });
        }
    });
    return queue;
}

void ConversationsQueue::submit(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    work_.push_back(std::move(work));
    if (!thread_.joinable()) thread_ = std::thread(&ConversationsQueue::loop, this);
    wake_.notify_one();
}

bool ConversationsQueue::waitUntilIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, bound, [this] { return work_.empty() && !busy_; });
}

void ConversationsQueue::stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        work_.clear();
        thread.swap(thread_);
        wake_.notify_all();
    }
    if (thread.joinable()) thread.join();
    idle_.notify_all();
}

void ConversationsQueue::loop() {
    ::pthread_setname_np(::pthread_self(), "conversations");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !work_.empty() || stopping_; });
        if (work_.empty()) return;
        std::function<void()> next = std::move(work_.front());
        work_.pop_front();
        busy_ = true;
        lock.unlock();
        next();
        next = nullptr;  // its captures go before the lock is taken again
        lock.lock();
        busy_ = false;
        if (work_.empty()) idle_.notify_all();
    }
}

}  // namespace quenmar

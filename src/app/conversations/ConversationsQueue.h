#pragma once

// The serial queue of the saved conversations: one worker thread that runs store operations one after
// another, in the order they were handed in, so that the window never waits for the engine and at most one
// store operation runs at a time (making the store key relies on that). Results go back to the main thread
// through deliverOn.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quenmar {

class ConversationsQueue {
public:
    ConversationsQueue();
    // Work not yet started is dropped; the work under way is waited for.
    ~ConversationsQueue();
    ConversationsQueue(const ConversationsQueue&) = delete;
    ConversationsQueue& operator=(const ConversationsQueue&) = delete;

    // The application's queue, made on first use. When the application quits, every engine is stopped
    // (EngineQueue::shutdown, which first lets the last saves run) and the queue ends.
    static ConversationsQueue& shared();

    // Runs `work` on the queue's thread after everything handed in before. Dropped once the queue ended.
    void submit(std::function<void()> work);
    // Waits until everything handed in so far has run; false when `bound` passed first.
    bool waitUntilIdle(std::chrono::milliseconds bound);
    // Drops the work not yet started, waits for the work under way and ends the thread; later work is
    // dropped.
    void stop();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;  // work arrived, or stopping
    std::condition_variable idle_;  // the queue ran dry
    std::deque<std::function<void()>> work_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quenmar

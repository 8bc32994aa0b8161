#include "common/ResumeOnMainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace quenmar {
namespace {

// The least coroutine type: starts at once, frees its frame when it ends.
struct Detached {
    struct promise_type {
        Detached get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};

struct Outcome {
    std::optional<int> value;
    QThread* thread = nullptr;
    bool ended = false;
};

using Start = std::function<void(std::function<void(int)>)>;

Detached await(Start start, Outcome* outcome) {
    auto waiting = resumeOnMainThread<int>(std::move(start), -1);
    outcome->value = co_await waiting;
    outcome->thread = QThread::currentThread();
    outcome->ended = true;
}

bool processEventsUntil(const bool& done) {
    QDeadlineTimer deadline(5000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done;
}

TEST(ResumeOnMainThread, AnAnswerKnownAtOnceResumesLater) {
    Outcome outcome;
    await([](std::function<void(int)> completion) { completion(7); }, &outcome);
    EXPECT_FALSE(outcome.ended);  // never inside the call that started the work
    ASSERT_TRUE(processEventsUntil(outcome.ended));
    EXPECT_EQ(outcome.value, 7);
}

TEST(ResumeOnMainThread, AnAnswerFromAnotherThreadResumesOnTheMainThread) {
    Outcome outcome;
    std::thread worker;
    await(
        [&worker](std::function<void(int)> completion) {
            worker = std::thread([completion] {
                completion(3);
                completion(4);  // a second call changes nothing
            });
        },
        &outcome);
    worker.join();
    ASSERT_TRUE(processEventsUntil(outcome.ended));
    EXPECT_EQ(outcome.value, 3);
    EXPECT_EQ(outcome.thread, QCoreApplication::instance()->thread());
}

TEST(ResumeOnMainThread, ACompletionDroppedUncalledResumesWithTheFallback) {
    Outcome outcome;
    std::function<void(int)> kept;
    await([&kept](std::function<void(int)> completion) { kept = std::move(completion); }, &outcome);
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome.ended);  // still waiting while somebody may answer
    std::thread([dropped = std::move(kept)]() mutable { dropped = nullptr; }).join();
    ASSERT_TRUE(processEventsUntil(outcome.ended));
    EXPECT_EQ(outcome.value, -1);
    EXPECT_EQ(outcome.thread, QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace quenmar

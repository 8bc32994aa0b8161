#include "common/DeliverOn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace quenmar {
namespace {

// Runs queued calls until `done` holds, for at most five seconds.
template <class Condition>
bool processEventsUntil(Condition done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Notes the thread it is destroyed on, to see where a completion's captures go.
struct Tracker {
    std::shared_ptr<QThread*> record;
    explicit Tracker(std::shared_ptr<QThread*> where) : record(std::move(where)) {}
    Tracker(const Tracker&) = delete;
    ~Tracker() { *record = QThread::currentThread(); }
};

TEST(DeliverOn, AnAnswerKnownAtOnceArrivesLaterAndIsNeverReentered) {
    QObject context;
    QList<int> calls;
    bool insideProducer = false;
    bool reentered = false;
    auto completion = deliverOn(&context, [&](int value) {
        reentered = reentered || insideProducer;
        calls.append(value);
    });

    // A producer that answers on the caller's stack, as a busy runner does.
    insideProducer = true;
    completion(1);
    completion(2);
    insideProducer = false;
    EXPECT_TRUE(calls.isEmpty());

    ASSERT_TRUE(processEventsUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (QList<int>{1, 2}));
    EXPECT_FALSE(reentered);
}

TEST(DeliverOn, BackgroundAnswersArriveOnTheMainThreadInOrder) {
    QObject context;
    QList<QString> texts;
    QList<QThread*> threads;
    std::function<void(const QString&)> completion = deliverOn(&context, [&](QString text) {
        texts.append(text);
        threads.append(QThread::currentThread());
    });

    std::thread producer([completion] {
        for (int i = 0; i < 50; ++i) completion(QString::number(i));
    });
    producer.join();

    ASSERT_TRUE(processEventsUntil([&] { return texts.size() == 50; }));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(texts[i], QString::number(i));
    for (QThread* thread : threads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST(DeliverOn, ADeadContextGetsNothing) {
    auto context = std::make_unique<QObject>();
    int calls = 0;
    auto completion = deliverOn(context.get(), [&](int) { ++calls; });

    completion(1);  // queued while the context lives, dropped because it is gone when the call comes up
    std::thread([completion] { completion(2); }).join();
    context.reset();
    completion(3);  // made after the context died

    QObject witness;
    bool witnessed = false;
    deliverOn(&witness, [&] { witnessed = true; })();
    ASSERT_TRUE(processEventsUntil([&] { return witnessed; }));
    EXPECT_EQ(calls, 0);
}

TEST(DeliverOn, TheCompletionIsDestroyedOnTheMainThread) {
    QObject context;
    auto destroyedOn = std::make_shared<QThread*>(nullptr);
    bool delivered = false;
    auto completion = deliverOn(
        &context, [&delivered, tracker = std::make_shared<Tracker>(destroyedOn)] { delivered = true; });
    // The producer answers, and lets go of the callable on its own thread only after the answer has
    // been delivered, so that its copy is the last one.
    std::promise<void> delivery;
    std::thread producer([completion = std::move(completion), done = delivery.get_future()]() mutable {
        completion();
        done.wait();
        auto dropped = std::move(completion);
    });
    const bool arrived = processEventsUntil([&] { return delivered; });
    delivery.set_value();
    producer.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(*destroyedOn, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return *destroyedOn != nullptr; }));
    EXPECT_EQ(*destroyedOn, QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace quenmar

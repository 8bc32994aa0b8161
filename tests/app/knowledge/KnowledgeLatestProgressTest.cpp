// Progress from a streamed run reaches the main thread as its newest value only, about ten times a second
// at most: a flood of lines from the engine's thread neither queues every line nor redraws for each.

#include "app/knowledge/core/KnowledgeLatestProgress.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace quenmar::test {
namespace knowledge_latest_progress_test {
namespace {

TEST(KnowledgeLatestProgress, AFloodArrivesAsItsNewestLinesAFewTimesASecond) {
    QObject context;
    QStringList delivered;
    const auto progressed = latestOnMainThread<QString>(&context, [&](QString line) { delivered << line; });
    constexpr int kLines = 200000;
    QElapsedTimer clock;
    clock.start();
    std::thread engine([&] {
        for (int i = 1; i <= kLines; ++i)
            progressed(QStringLiteral("Embedding sections: %1 of %2 ").arg(i).arg(kLines) +
                       QString(200, u'.'));
    });
    engine.join();
    ASSERT_TRUE(waitUntil([&] { return !delivered.isEmpty() && delivered.last().contains(u"200000 of"); }));
    const qint64 elapsed = clock.elapsed();
    // One delivery may be queued when the flood starts, then one per interval at most.
    EXPECT_LE(delivered.size(), elapsed / kProgressInterval.count() + 2) << elapsed << " ms";
}

TEST(KnowledgeLatestProgress, NothingArrivesOnceTheReceiverIsGone) {
    int delivered = 0;
    std::function<void(int)> progressed;
    {
        QObject context;
        progressed = latestOnMainThread<int>(&context, [&](int) { ++delivered; });
        progressed(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(delivered, 1);
        progressed(2);  // waits for the interval
        QCoreApplication::processEvents();
        EXPECT_EQ(delivered, 1);
        progressed(3);
    }
    progressed(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace knowledge_latest_progress_test
}  // namespace quenmar::test

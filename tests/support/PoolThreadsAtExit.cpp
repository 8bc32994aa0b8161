#include "support/PoolThreadsAtExit.h"

#include <QDir>
#include <QThreadPool>

#include <chrono>
#include <thread>

namespace quenmar::test {

void endPoolThreads() {
    QThreadPool::globalInstance()->waitForDone();
    // The system lists a thread until it has ended: waits until the count stops falling (a second at most).
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    auto last = threads();
    for (int look = 0; look < 100; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = threads();
        if (now == last) return;
        last = now;
    }
}

}  // namespace quenmar::test

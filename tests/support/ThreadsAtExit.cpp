#include "support/ThreadsAtExit.h"

#include <QDir>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quenmar::test {
namespace {

void waitForEndingThreads() {
    // The system lists a thread until it has ended: waits until the count stops falling (two seconds at
    // most).
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    auto last = threads();
    for (int look = 0; look < 100; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = threads();
        if (now == last) return;
        last = now;
    }
}

}  // namespace

void waitForEndingThreadsAtExit() {
    // Functions registered to run at exit run in the reverse order: this one after whatever Qt registers
    // later.
    std::atexit(waitForEndingThreads);
}

}  // namespace quenmar::test

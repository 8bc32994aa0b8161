#include "platform/Clock.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace quenmar::platform {
namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { elapsed_.start(); }

    double now() override { return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9; }

    QDateTime currentDateTime() override { return QDateTime::currentDateTimeUtc(); }

    void sleep(double seconds) override {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    void runEventLoop(double seconds) override {
        if (seconds <= 0) return;
        if (!QAbstractEventDispatcher::instance(QThread::currentThread())) {
            sleep(seconds);
            return;
        }
        QEventLoop loop;
        const auto ms = std::max<std::int64_t>(1, std::llround(seconds * 1000.0));
        QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        wakeOuterLoop();
    }

private:
    QElapsedTimer elapsed_;
};

}  // namespace

void wakeOuterLoop() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace quenmar::platform

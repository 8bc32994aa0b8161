/*
 * Waits for a job on the caller's thread, running the event loop on the application's thread and
 * sleeping in poll elsewhere. In both cases the done flag ends the wait, and the descriptor merely
 * wakes it.
 */
#include "platform/linux/ReadJob.h"

#include "platform/Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <poll.h>

namespace quenmar::platform {

void awaitJob(ReadJob& job) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && QAbstractEventDispatcher::instance()) {
        QSocketNotifier notifier(job.ended, QSocketNotifier::Read);
        // Once is enough to wake the wait below (the descriptor stays readable).
        QObject::connect(&notifier, &QSocketNotifier::activated, &notifier,
                         [&notifier] { notifier.setEnabled(false); });
        // Unrelated events also end a pass, so the flag is tested after each.
        while (!job.done.load(std::memory_order_acquire))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        wakeOuterLoop();
        return;
    }
    while (!job.done.load(std::memory_order_acquire)) {
        // A signal can interrupt poll early; the loop then tests the flag and waits again, without
        // a time limit.
        pollfd p{job.ended, POLLIN, 0};
        ::poll(&p, 1, -1);
    }
}

}  // namespace quenmar::platform

#include "selection/PasteboardConsumptionTracker.h"

#include "platform/Pasteboard.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <chrono>
#include <thread>

namespace quenmar {

QByteArray PasteboardConsumptionTracker::provideData(const QString& type) {
    if (type != platform::pasteboard::StringType) return {};
    {
        std::lock_guard lock(mutex_);
        if (!reader_) consumed_ = true;
    }
    condition_.notify_all();
    return data_;
}

bool PasteboardConsumptionTracker::isConsumed() const {
    std::lock_guard lock(mutex_);
    return consumed_;
}

void PasteboardConsumptionTracker::noteRead(const QString& type, const QList<std::int32_t>& readerProcesses) {
    if (type != platform::pasteboard::StringType) return;
    bool late = false;
    {
        std::lock_guard lock(mutex_);
        readers_.insert(readerProcesses.cbegin(), readerProcesses.cend());
        if (reader_ && isProcess(readerProcesses, *reader_, readerNumbers_)) {
            readerRead_ = true;
            late = awaitingTarget_ && !consumed_;
            consumed_ = true;
        }
    }
    condition_.notify_all();
    if (late) tellLateOutcome(true);
}

bool PasteboardConsumptionTracker::readBy(std::int32_t process) const {
    std::lock_guard lock(mutex_);
    if (reader_ == process) return readerRead_;
    return readers_.count(process) > 0;
}

bool PasteboardConsumptionTracker::isProcess(const QList<std::int32_t>& process, std::int32_t target,
                                             const QList<std::int32_t>& targetNumbers) {
    if (process.isEmpty()) return false;
    if (!targetNumbers.isEmpty()) return process.first() == targetNumbers.first();
    return process.first() == target || process.last() == target;
}

void PasteboardConsumptionTracker::holdUntilChecked() {
    std::lock_guard lock(mutex_);
    checking_ = true;
}

void PasteboardConsumptionTracker::checked(bool awaitTarget) {
    bool takenMeanwhile = false;
    {
        std::lock_guard lock(mutex_);
        checked_ = true;
        awaitingTarget_ = awaitTarget && !consumed_;
        // The check runs on the write's thread: the target's read may have come after it found the paste
        // not taken and before this. That read is the late outcome, told here, on the checking thread.
        takenMeanwhile = awaitTarget && consumed_;
    }
    condition_.notify_all();
    if (takenMeanwhile) tellLateOutcome(true);
}

void PasteboardConsumptionTracker::whenLateOutcome(std::function<void(bool taken)> handler) {
    std::optional<bool> known;
    {
        std::lock_guard lock(mutex_);
        if (lateOutcome_) {
            known = lateOutcome_;
        } else {
            lateHandler_ = std::move(handler);
        }
    }
    if (known && handler) handler(*known);
}

void PasteboardConsumptionTracker::released() {
    bool late = false;
    {
        std::lock_guard lock(mutex_);
        late = awaitingTarget_ && !consumed_;
    }
    if (late) tellLateOutcome(false);
}

void PasteboardConsumptionTracker::tellLateOutcome(bool taken) {
    std::function<void(bool)> handler;
    {
        std::lock_guard lock(mutex_);
        if (lateOutcome_) return;
        lateOutcome_ = taken;
        handler = std::move(lateHandler_);
        lateHandler_ = {};
    }
    if (handler) handler(taken);
}

void PasteboardConsumptionTracker::stopWaiting() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    condition_.notify_all();
}

bool PasteboardConsumptionTracker::restoreDue(double elapsed, double graceWait) const {
    std::lock_guard lock(mutex_);
    return dueLocked(elapsed, graceWait);
}

bool PasteboardConsumptionTracker::dueLocked(double elapsed, double graceWait) const {
    if (stopped_ || elapsed >= kLongestCheck) return true;
    if (checking_) return checked_ && (consumed_ || !awaitingTarget_);
    return consumed_ || elapsed >= graceWait;
}

void PasteboardConsumptionTracker::whenReleasable(double minimumWait, double graceWait,
                                                  std::function<void()> then, QThreadPool* pool) {
    using namespace std::chrono;
    auto self = shared_from_this();
    auto wait = [self, minimumWait, graceWait, then = std::move(then)] {
        const auto start = steady_clock::now();
        const auto minimum = duration_cast<steady_clock::duration>(duration<double>(minimumWait));
        {
            std::unique_lock lock(self->mutex_);
            for (;;) {
                const double elapsed = duration<double>(steady_clock::now() - start).count();
                if (self->dueLocked(elapsed, graceWait)) break;
                // The rule can change by itself only at the grace time and at the longest check.
                const double next = elapsed < graceWait ? graceWait : kLongestCheck;
                self->condition_.wait_until(
                    lock, start + duration_cast<steady_clock::duration>(duration<double>(next)));
            }
        }
        const auto elapsed = steady_clock::now() - start;
        if (elapsed < minimum) std::this_thread::sleep_for(minimum - elapsed);
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, then, Qt::QueuedConnection);
        } else {
            then();
        }
    };
    (pool ? pool : QThreadPool::globalInstance())->start(std::move(wait));
}

}  // namespace quenmar

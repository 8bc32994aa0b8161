/*
 * Hands out one staged text and latches, under one mutex, the moment it counts as consumed. With
 * no designated reader, the first string request to provideData sets the latch; with one, only a
 * noteRead that matches that process does. Either way the notice runs at most once, on the calling
 * thread.
 */
#include "selection/PasteboardConsumptionTracker.h"

#include "platform/Pasteboard.h"

namespace quenmar {

QByteArray PasteboardConsumptionTracker::provideData(const QString& type) {
    if (type != platform::pasteboard::StringType) return {};
    bool consumed = false;
    {
        std::lock_guard lock(mutex_);
        consumed = !reader_ && !consumed_;
        if (!reader_) consumed_ = true;
    }
    if (consumed) consumedNow();
    return data_;
}

bool PasteboardConsumptionTracker::isConsumed() const {
    std::lock_guard lock(mutex_);
    return consumed_;
}

void PasteboardConsumptionTracker::noteRead(const QString& type, const QList<std::int32_t>& readerProcesses) {
    if (type != platform::pasteboard::StringType) return;
    bool consumed = false;
    {
        std::lock_guard lock(mutex_);
        readers_.insert(readerProcesses.cbegin(), readerProcesses.cend());
        if (reader_ && isProcess(readerProcesses, *reader_, readerNumbers_)) {
            readerRead_ = true;
            consumed = !consumed_;
            consumed_ = true;
        }
    }
    if (consumed) consumedNow();
}

bool PasteboardConsumptionTracker::readBy(std::int32_t process) const {
    std::lock_guard lock(mutex_);
    // The set also holds inner namespace numbers, so another sandbox's process could match there
    // by number alone.
    if (reader_ == process) return readerRead_;
    return readers_.count(process) > 0;
}

// The latch flips once, so a notice stored after that is not called.
void PasteboardConsumptionTracker::whenConsumed(std::function<void()> notice) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
}

void PasteboardConsumptionTracker::consumedNow() {
    std::function<void()> notice;
    {
        std::lock_guard lock(mutex_);
        // Copied out so the notice can call isConsumed or readBy without deadlocking on the mutex.
        notice = notice_;
    }
    if (notice) notice();
}

bool PasteboardConsumptionTracker::isProcess(const QList<std::int32_t>& process, std::int32_t target,
                                             const QList<std::int32_t>& targetNumbers) {
    if (process.isEmpty()) return false;
    // Readers {5200, 7} and target {4100, 7} differ here despite the shared 7.
    if (!targetNumbers.isEmpty()) return process.first() == targetNumbers.first();
    return process.first() == target || process.last() == target;
}

}  // namespace quenmar

/*
 * Keeps one process-wide table of capture codes and counts behind a mutex, so threads can write
 * and read it at once. An absent key counts as 0, which is why a reset can just empty the table.
 */
#include "selection/SelectionCaptureTrace.h"

namespace quenmar {

SelectionCaptureTrace& SelectionCaptureTrace::shared() {
    static SelectionCaptureTrace instance;
    return instance;
}

void SelectionCaptureTrace::set(Key key, std::int64_t value) {
    std::lock_guard guard(lock_);
    values_[key] = value;
}

void SelectionCaptureTrace::increment(Key key) {
    std::lock_guard guard(lock_);
    // A missing key is created as 0 first, so the first increment after a reset gives 1.
    ++values_[key];
}

std::int64_t SelectionCaptureTrace::value(Key key) const {
    std::lock_guard guard(lock_);
    const auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

QList<QPair<QString, std::int64_t>> SelectionCaptureTrace::snapshot() const {
    std::lock_guard guard(lock_);
    QList<QPair<QString, std::int64_t>> pairs;
    for (Key key : allCases<Key>()) {
        const auto it = values_.find(key);
        pairs.append({rawValue(key), it == values_.end() ? 0 : it->second});
    }
    return pairs;
}

void SelectionCaptureTrace::reset() {
    std::lock_guard guard(lock_);
    values_.clear();
}

}  // namespace quenmar

/*
 * Keeps the latest guard result as four integers under fixed keys, in an instance shared across
 * the process. Recording overwrites the previous result, and one lock covers recording, reading
 * and clearing, so a snapshot never mixes two results.
 */
#include "selection/ReplacementGuardTrace.h"

namespace quenmar {

namespace {
const QString kReason = QStringLiteral("reason");
const QString kError = QStringLiteral("error");
const QString kExpected = QStringLiteral("expected_chars");
const QString kCurrent = QStringLiteral("current_chars");
}  // namespace

std::optional<ReplacementGuardTrace::Reason> ReplacementGuardTrace::reasonFromRawValue(std::int64_t raw) {
    // Checked before the cast, so that only 1 to 5 become a Reason; 0 and 6 both give nothing.
    if (raw < 1 || raw > 5) return std::nullopt;
    return static_cast<Reason>(raw);
}

ReplacementGuardTrace& ReplacementGuardTrace::shared() {
    static ReplacementGuardTrace instance;
    return instance;
}

void ReplacementGuardTrace::record(Reason reason, std::int64_t error, std::int64_t expectedChars,
                                   std::int64_t currentChars) {
    std::lock_guard guard(lock_);
    values_[kReason] = static_cast<std::int64_t>(reason);
    values_[kError] = error;
    values_[kExpected] = expectedChars;
    values_[kCurrent] = currentChars;
}

QList<QPair<QString, std::int64_t>> ReplacementGuardTrace::snapshot() const {
    std::lock_guard guard(lock_);
    QList<QPair<QString, std::int64_t>> pairs;
    // The order of the pairs is fixed by this list. Missing keys read as 0, so after a reset the
    // reason is 0, which reasonFromRawValue rejects.
    for (const QString& key : {kReason, kError, kExpected, kCurrent}) {
        const auto it = values_.find(key);
        pairs.append({key, it == values_.end() ? 0 : it->second});
    }
    return pairs;
}

void ReplacementGuardTrace::reset() {
    std::lock_guard guard(lock_);
    values_.clear();
}

}  // namespace quenmar

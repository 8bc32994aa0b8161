/*
 * Turns the preference entries for saved conversations and parallel questions into checked values,
 * and writes the retention back. For the retention and the parallel questions, the cap function is
 * asked first: it gives a value only when the key is managed and the value can act as a limit. The
 * plain reader takes that cap if there is one, and otherwise falls back to the stored value or a
 * default. Nothing is cached, so two calls in a row may see different settings.
 */
#include "app/conversations/ConversationsSettings.h"

#include <algorithm>
#include <cmath>

namespace quenmar::ConversationsSettings {

namespace {

// A raw text outside the table, such as "14", reads as none just like a missing entry, so callers
// need only one fallback.
std::optional<Retention> storedRetention(const platform::Preferences& defaults) {
    const std::optional<QString> raw = defaults.stringValue(kRetentionKey);
    return raw ? fromRawValue<Retention>(*raw) : std::nullopt;
}

// The stored number of parallel questions, cut to a whole number; anything that is not a number reads as 0.
qint64 storedParallel(const platform::Preferences& defaults) {
    const std::optional<double> number = defaults.numberValue(kParallelQuestionsKey);
    // 0 lies outside 1 to 4: parallelCap takes it as no cap, and parallelQuestions raises it to 1.
    if (!number) return 0;
    // Only 1 to 4 matter to the readers; far-out values are held in range rather than overflowing.
    return static_cast<qint64>(std::trunc(std::clamp(*number, -1e9, 1e9)));
}

}  // namespace

std::optional<int> days(Retention retention) {
    if (retention == Retention::untilDeleted) return std::nullopt;
    // The raw texts of the bounded cases are plain digits, so "90" becomes 90; a new case without
    // digits needs its own branch above.
    return rawValue(retention).toInt();
}

QString title(Retention retention) {
    if (retention == Retention::untilDeleted) return QStringLiteral("Until I delete them");
    return rawValue(retention) + QStringLiteral(" days");
}

bool keep(const platform::Preferences& defaults) {
    return defaults.boolValue(kKeepKey).value_or(false);
}

bool keepFiles(const platform::Preferences& defaults) {
    return defaults.boolValue(kKeepFilesKey).value_or(false);
}

std::optional<Retention> retentionCap(const platform::Preferences& defaults, const ManagedTest& managed) {
    if (!managed(defaults, kRetentionKey)) return std::nullopt;
    const std::optional<Retention> forced = storedRetention(defaults);
    // A forced "forever" limits nothing, so it is no cap; retention() then reads the same entry
    // itself and still returns untilDeleted.
    if (forced == Retention::untilDeleted) return std::nullopt;
    return forced;
}

Retention retention(const platform::Preferences& defaults, const ManagedTest& managed) {
    if (const std::optional<Retention> cap = retentionCap(defaults, managed)) return *cap;
    return storedRetention(defaults).value_or(Retention::days30);
}

void setRetention(Retention retention, platform::Preferences& defaults, const ManagedTest& managed) {
    if (managed(defaults, kRetentionKey)) return;
    defaults.setValue(kRetentionKey, rawValue(retention));
}

std::optional<int> parallelCap(const platform::Preferences& defaults, const ManagedTest& managed) {
    if (!managed(defaults, kParallelQuestionsKey) || !defaults.contains(kParallelQuestionsKey))
        return std::nullopt;
    const qint64 forced = storedParallel(defaults);
    // A forced 6 gives no cap, while parallelQuestions clamps the same 6 to 4.
    if (forced < 1 || forced > 4) return std::nullopt;
    return static_cast<int>(forced);
}

int parallelQuestions(const platform::Preferences& defaults, const ManagedTest& managed) {
    if (const std::optional<int> cap = parallelCap(defaults, managed)) return *cap;
    if (!defaults.contains(kParallelQuestionsKey)) return 1;
    return static_cast<int>(std::clamp<qint64>(storedParallel(defaults), 1, 4));
}

QList<int> parallelOffered(const platform::Preferences& defaults, const ManagedTest& managed) {
    if (const std::optional<int> cap = parallelCap(defaults, managed)) return {*cap};
    return {1, 2, 3, 4};
}

}  // namespace quenmar::ConversationsSettings

#pragma once

// Why the last guarded replacement was refused, as four integers (never any of the user's text). Cleared at
// the start of every guard run and filled only on a refusal.

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace quenmar {

class ReplacementGuardTrace {
public:
    enum class Reason : std::int64_t {
        notFrontmost = 1,
        rereadFailed = 2,
        applicationChanged = 3,
        textChanged = 4,
        activityOrRange = 5,
    };
    static std::optional<Reason> reasonFromRawValue(std::int64_t raw);

    static ReplacementGuardTrace& shared();

    // Writes "reason", "error", "expected_chars" and "current_chars" together.
    void record(Reason reason, std::int64_t error, std::int64_t expectedChars, std::int64_t currentChars);
    // Four pairs in the order "reason", "error", "expected_chars", "current_chars"; unwritten keys read 0.
    QList<QPair<QString, std::int64_t>> snapshot() const;
    void reset();

private:
    ReplacementGuardTrace() = default;
    mutable std::mutex lock_;
    std::map<QString, std::int64_t> values_;
};

}  // namespace quenmar

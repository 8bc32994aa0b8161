#pragma once

// The tasks that work on the user's selected text outside a chat. The raw value names the task to the
// engine ("--task") and in the status menu's item identifiers.

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace quenmar {

enum class AssistTask { explain, draftReply, translate };

inline constexpr std::array<AssistTask, 3> kAllAssistTasks{AssistTask::explain, AssistTask::draftReply,
                                                           AssistTask::translate};

inline QString rawValue(AssistTask task) {
    switch (task) {
        case AssistTask::explain:
            return QStringLiteral("explain");
        case AssistTask::draftReply:
            return QStringLiteral("draft-reply");
        case AssistTask::translate:
            return QStringLiteral("translate");
    }
    return {};
}

// Exact, case-sensitive.
inline std::optional<AssistTask> assistTaskFromRawValue(const QString& raw) {
    for (AssistTask task : kAllAssistTasks) {
        if (rawValue(task) == raw) return task;
    }
    return std::nullopt;
}

inline size_t qHash(AssistTask task, size_t seed = 0) noexcept {
    return qHash(rawValue(task), seed);
}

}  // namespace quenmar

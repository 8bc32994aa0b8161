#pragma once

// The tasks that work on the user's selected text outside a chat. The raw value names the task to the
// engine ("--task") and in the status menu's item identifiers.

#include "common/RawValues.h"

#include <QHashFunctions>

namespace quenmar {

enum class AssistTask { explain, draftReply, translate };

constexpr RawValueTable<AssistTask, 3> rawValueTable(AssistTask) {
    return {{{AssistTask::explain, "explain"},
             {AssistTask::draftReply, "draft-reply"},
             {AssistTask::translate, "translate"}}};
}

inline size_t qHash(AssistTask task, size_t seed = 0) noexcept {
    return qHash(rawValue(task), seed);
}

}  // namespace quenmar

/*
 * Flattens a decoded reply and the task that was run into one value, so that callers need not
 * handle absent warnings, reasoning or omitted counts.
 */
#pragma once

// The result of an assist run (explain, draft a reply, translate) handed to the caller.

#include "app/conversations/core/AssistTask.h"
#include "app/engine/AssistResponsePayload.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistResult {
    AssistTask task = AssistTask::explain;
    QString text;  // unchanged
    qint64 omittedCharacters = 0;
    QStringList warnings;
    std::optional<QString> targetLanguageName;
    QString model;
    QString reasoning;

    bool operator==(const AssistResult&) const = default;

    // The values are matched to the members by position. Text, model and reasoning share a type,
    // so swapping them would still compile. The language name stays optional, which keeps "none"
    // apart from an empty name.
    static AssistResult from(AssistTask task, const AssistResponsePayload& reply) {
        return AssistResult{task,
                            reply.text,
                            reply.omittedCharacters.value_or(0),
                            reply.warnings.value_or(QStringList{}),
                            reply.targetLanguageName,
                            reply.model,
                            reply.reasoning.value_or(QString{})};
    }
};

}  // namespace quenmar

#pragma once

// One database statement the engine read (or refused) for an answer.

#include "app/conversations/core/AssistSource.h"
#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct AssistDatabaseQuery {
    QString status;  // the statement's state word, in the engine's words
    std::optional<QString> sql;
    std::optional<QString> reason;  // why it was refused or failed
    std::optional<QString> detail;
    std::optional<bool> exploring;
    std::optional<AssistSource> source;  // the connection it ran against

    bool operator==(const AssistDatabaseQuery&) const = default;

    QJsonObject toJson() const;
    static std::optional<AssistDatabaseQuery> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

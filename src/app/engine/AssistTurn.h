#pragma once

// One turn of an Assist conversation's history, as the engine returns it.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct AssistTurn {
    QString role;  // the speaker, as the engine names it
    QString content;

    bool operator==(const AssistTurn&) const = default;

    QJsonObject toJson() const;
    static std::optional<AssistTurn> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

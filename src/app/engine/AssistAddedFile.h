#pragma once

// One file the user added to an Assist conversation.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct AssistAddedFile {
    QString name;  // the name the file goes by in the conversation
    QString text;

    bool operator==(const AssistAddedFile&) const = default;

    QJsonObject toJson() const;
    static std::optional<AssistAddedFile> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

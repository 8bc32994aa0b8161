#pragma once

// One extension connection attached to an Assist conversation.

#include "common/RecordJson.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace quenmar {

struct AssistSource {
    QString command;  // the engine command word, such as "pg" or "es"
    QString name;     // the connection's name

    bool operator==(const AssistSource&) const = default;

    // command, a colon and the name ("pg:orders"): how reports and turns are filed per source.
    QString key() const { return command + QLatin1Char(':') + name; }

    QJsonObject toJson() const;
    static std::optional<AssistSource> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

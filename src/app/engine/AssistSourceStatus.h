#pragma once

// How one attached source stands: the whole reply of "source-status", and each element of a chat
// reply's "sourceStatus".

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct AssistSourceStatus {
    QString command;
    QString name;
    QString title;                  // short status text
    QString tooltip;                // longer explanation
    bool ok = true;                 // a reply that leaves it out, or gives null, means usable
    std::optional<QString> readAt;  // as the engine writes it

    bool operator==(const AssistSourceStatus&) const = default;

    QJsonObject toJson() const;
    static std::optional<AssistSourceStatus> fromJson(const QJsonValue& value,
                                                      JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

#pragma once

// The whole reply of "plain-web-status": whether a question without sources may search the web.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct PlainWebStatus {
    bool available = false;
    std::optional<QString> reason;   // the engine's word; "policy" and "source" are told apart by the window
    std::optional<QString> message;  // shown in place of the window's own text
    std::optional<bool> approval;    // web accesses wait for the user's approval

    bool operator==(const PlainWebStatus&) const = default;

    QJsonObject toJson() const;
    static std::optional<PlainWebStatus> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

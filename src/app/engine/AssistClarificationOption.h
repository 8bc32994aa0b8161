#pragma once

// A choice the engine offers when it needs the user to say which thing was meant.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct AssistClarificationOption {
    QString label;  // shown for the choice
    QString value;  // sent as the next question when the user picks it

    bool operator==(const AssistClarificationOption&) const = default;

    QJsonObject toJson() const;
    static std::optional<AssistClarificationOption> fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

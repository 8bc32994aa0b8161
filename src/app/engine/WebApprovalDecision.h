#pragma once

// The user's answer to one pending web access, sent with the next request.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct WebApprovalDecision {
    QString approvalId;
    bool approved = false;    // "Allow" or "Skip"
    std::optional<bool> all;  // true for "Allow all for this question"; left out otherwise

    bool operator==(const WebApprovalDecision&) const = default;

    QJsonObject toJson() const;
    static std::optional<WebApprovalDecision> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

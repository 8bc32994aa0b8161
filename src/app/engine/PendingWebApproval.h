#pragma once

// A web access (a search or the fetch of a page) the engine waits for the user to approve.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct PendingWebApproval {
    QString approvalId;
    QString tool;  // the kind of access, in the engine's words
    QString text;  // the description shown to the user
    std::optional<QString> query;
    std::optional<QString> url;

    bool operator==(const PendingWebApproval&) const = default;

    QJsonObject toJson() const;
    static std::optional<PendingWebApproval> fromJson(const QJsonValue& value,
                                                      JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

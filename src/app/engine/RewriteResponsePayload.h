#pragma once

// Standard output of "rewrite-request".

#include "common/RecordJson.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct RewriteResponsePayload {
    // What the engine put in place of hosts, addresses and secrets (the "sanitize" mode).
    std::optional<QStringList> placeholders;
    QString replacementText;

    QJsonObject toJson() const;
    static std::optional<RewriteResponsePayload> fromJson(const QJsonValue& value,
                                                          JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

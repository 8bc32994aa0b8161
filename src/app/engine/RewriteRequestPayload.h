#pragma once

// Standard input of "rewrite-request". The mode travels as the "--mode" argument.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct RewriteRequestPayload {
    QString selectedText;
    QString contextBefore;  // "" when surrounding text is not to be sent
    QString contextAfter;   // "" when surrounding text is not to be sent
    QString sourceApplication;

    QJsonObject toJson() const;
    static std::optional<RewriteRequestPayload> fromJson(const QJsonValue& value,
                                                         JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

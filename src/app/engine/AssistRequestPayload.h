#pragma once

// Standard input of "assist-request". Task, language and detail travel as arguments.

#include "app/conversations/core/AssistRequest.h"
#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct AssistRequestPayload {
    QString selectedText;
    QString contextBefore;
    QString contextAfter;

    // The caller decided what surrounding text to send; the texts go out unchanged.
    static AssistRequestPayload from(const AssistRequest& request) {
        return AssistRequestPayload{request.selectedText, request.contextBefore, request.contextAfter};
    }

    QJsonObject toJson() const;
    static std::optional<AssistRequestPayload> fromJson(const QJsonValue& value,
                                                        JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

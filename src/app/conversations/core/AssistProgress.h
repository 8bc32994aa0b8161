#pragma once

// One progress line of the engine's "assist-chat" output: what the engine is doing while it answers
// (resolving the request, running a database statement, thinking, compacting, drafting the answer).

#include "app/conversations/core/AssistSource.h"
#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct AssistProgress {
    std::optional<QString> requestID;
    std::optional<QString> question;
    std::optional<QString> contextRequestID;
    std::optional<QString> type;  // "progress" on every progress line
    std::optional<QString> status;
    std::optional<QString> sql;
    std::optional<QString> reason;
    std::optional<qint64> number;
    std::optional<bool> exploring;
    std::optional<QString> detail;
    std::optional<AssistSource> source;
    std::optional<QString> text;  // the answer drafted so far ("answer-draft")

    // A line is a progress event only when it decodes and its type is exactly "progress".
    bool isProgress() const { return type == QStringLiteral("progress"); }

    QJsonObject toJson() const;
    // A present value of the wrong type fails the whole line; such a line is no progress record.
    static std::optional<AssistProgress> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

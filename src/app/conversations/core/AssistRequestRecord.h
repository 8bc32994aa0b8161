#pragma once

// One question of an Assist conversation's request history, as sent to the engine and saved with the
// conversation.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

// The status words of a request record. A record starts "pending" and moves once to one final status.
namespace requestStatus {
inline QString pending() {
    return QStringLiteral("pending");
}
inline QString completed() {
    return QStringLiteral("completed");
}
inline QString incomplete() {
    return QStringLiteral("incomplete");
}
inline QString failed() {
    return QStringLiteral("failed");
}
inline QString cancelled() {
    return QStringLiteral("cancelled");
}

// "completed", "incomplete", "failed" or "cancelled".
bool isFinal(const QString& status);
// Only answered requests can be the context of a later question.
bool canBeContext(const QString& status);
}  // namespace requestStatus

struct AssistRequestRecord {
    QString id;
    QString question;
    QString status;
    std::optional<QString> contextRequestID;

    bool operator==(const AssistRequestRecord&) const = default;

    QJsonObject toJson() const;
    static std::optional<AssistRequestRecord> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

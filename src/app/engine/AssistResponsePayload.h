#pragma once

// Standard output of "assist-request".

#include "common/RecordJson.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistResponsePayload {
    QString text;
    std::optional<QString> targetLanguageName;
    std::optional<qint64> omittedCharacters;  // characters from the middle of the selection not sent
    std::optional<QStringList> warnings;
    QString model;
    std::optional<QString> reasoning;
    std::optional<qint64> promptTokens;      // for the diagnostic log only
    std::optional<qint64> completionTokens;  // for the diagnostic log only

    QJsonObject toJson() const;
    static std::optional<AssistResponsePayload> fromJson(const QJsonValue& value,
                                                         JsonDecodeError* error = nullptr);
};

}  // namespace quenmar

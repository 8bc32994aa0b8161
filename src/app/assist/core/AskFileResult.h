#pragma once

// The engine's reply to "ask-file": the text of one file the user added to a conversation.

#include "app/assist/core/AskFileFailure.h"
#include "common/RecordJson.h"

#include <QString>

#include <optional>
#include <variant>

namespace quenmar {

// A file that was read: the name it goes by and its text.
struct AskFileContent {
    QString name;
    QString text;

    bool operator==(const AskFileContent&) const = default;
};

using AskFileOutcome = std::variant<AskFileContent, AskFileFailure>;

struct AskFileResult {
    bool ok = false;
    std::optional<QString> name;
    std::optional<QString> text;
    std::optional<qint64> bytes;
    std::optional<QString> error;

    QJsonObject toJson() const;
    static std::optional<AskFileResult> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);

    // Takes the reply as text (empty when the output was not UTF-8), trimmed before decoding.
    static AskFileOutcome parse(const QString& reply);
};

}  // namespace quenmar

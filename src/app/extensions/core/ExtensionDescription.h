#pragma once

// One entry of the engine's extension catalogue, and the getting-started text shown with it.

#include "common/RecordJson.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct ExtensionDescription {
    QString command;      // the engine command word, also the slash command ("pg", "k8s", "knowledge", ...)
    QString label;        // display name
    QString argument;     // what follows the command in its help line; may be empty
    QString summary;      // one line
    QStringList sources;  // the configured connections or sources
    std::optional<QStringList> tips;  // absent when missing or null; an empty list is not absent

    bool operator==(const ExtensionDescription&) const = default;

    static std::optional<ExtensionDescription> fromJson(const QJsonValue& value,
                                                        JsonDecodeError* error = nullptr);
};

// "\n\nGetting started with <label>:\n• tip\n• tip", or the empty text when the entry has no tips.
QString extensionTips(const ExtensionDescription& extension);

}  // namespace quenmar

#include "app/extensions/core/ExtensionDescription.h"

namespace quenmar {

std::optional<ExtensionDescription> ExtensionDescription::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    ExtensionDescription description;
    description.command = reader.text(QStringLiteral("command"));
    description.label = reader.text(QStringLiteral("label"));
    description.argument = reader.text(QStringLiteral("argument"));
    description.summary = reader.text(QStringLiteral("summary"));
    description.sources = reader.texts(QStringLiteral("sources"));
    description.tips = reader.optionalTexts(QStringLiteral("tips"));
    if (!reader.ok()) return std::nullopt;
    return description;
}

QString extensionTips(const ExtensionDescription& extension) {
    if (!extension.tips || extension.tips->isEmpty()) return {};
    QStringList lines;
    lines.reserve(extension.tips->size());
    for (const QString& tip : *extension.tips) lines << QStringLiteral("\u2022 ") + tip;
    return QStringLiteral("\n\nGetting started with ") + extension.label + QStringLiteral(":\n") +
           lines.join(QLatin1Char('\n'));
}

}  // namespace quenmar

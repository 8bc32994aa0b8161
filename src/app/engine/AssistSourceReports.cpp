/*
 * Converts one source's reports to and from JSON under the same three keys in both directions.
 * Reading fills a local record and checks the reader once at the end, so a failure gives nullopt
 * instead of a partly filled record.
 */
#include "app/engine/AssistSourceReports.h"

#include <QJsonArray>

namespace quenmar {

QJsonObject AssistSourceReports::toJson() const {
    return QJsonObject{{QStringLiteral("command"), command},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("reports"), QJsonArray::fromStringList(reports)}};
}

std::optional<AssistSourceReports> AssistSourceReports::fromJson(const QJsonValue& value,
                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistSourceReports item;
    item.command = reader.text(QStringLiteral("command"));
    item.name = reader.text(QStringLiteral("name"));
    item.reports = reader.texts(QStringLiteral("reports"));
    if (!reader.ok()) return std::nullopt;
    return item;
}

}  // namespace quenmar

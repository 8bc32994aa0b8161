/*
 * Converts a directory login to and from JSON and brings URLs into one form for comparison.
 */
#include "app/extensions/core/SplunkLogin.h"

#include "common/TrimBlanks.h"

namespace quenmar {

std::optional<SplunkLogin> SplunkLogin::fromJson(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue connection = object.value(QStringLiteral("connection"));
    const QJsonValue username = object.value(QStringLiteral("username"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    // The types are checked first because toString() would quietly turn a number or missing key
    // into an empty string.
    if (!connection.isString() || !username.isString() || !url.isString()) return std::nullopt;
    return SplunkLogin{connection.toString(), username.toString(), url.toString()};
}

QJsonObject SplunkLogin::toJson() const {
    return QJsonObject{
        {QStringLiteral("connection"), connection},
        {QStringLiteral("username"), username},
        {QStringLiteral("url"), url},
    };
}

QString SplunkLogin::normalized(const QString& url) {
    QString text = trimSpaceSeparators(url).toLower();
    while (text.endsWith(u'/')) text.chop(1);
    return text;
}

}  // namespace quenmar

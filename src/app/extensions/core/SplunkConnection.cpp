/*
 * Converts Splunk connections to and from JSON, derives from the auth word how a deployment signs
 * in and what the list shows for it, and decodes test replies with the indexes found. Each decoder
 * reads its fields first and asks the reader once at the end, so one bad required field rejects
 * the whole record.
 */
#include "app/extensions/core/SplunkConnection.h"

#include "app/extensions/core/ConnectionArguments.h"

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<SplunkConnection> SplunkConnection::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    SplunkConnection c;
    c.name = reader.text(QStringLiteral("name"));
    c.url = reader.text(QStringLiteral("url"));
    c.app = reader.optionalText(QStringLiteral("app"));
    c.owner = reader.optionalText(QStringLiteral("owner"));
    c.username = reader.optionalText(QStringLiteral("username"));
    c.searchTimeoutSeconds = reader.optionalInteger(QStringLiteral("searchTimeoutSeconds"));
    c.auth = reader.optionalText(QStringLiteral("auth"));
    c.sessionExpired = reader.optionalFlag(QStringLiteral("sessionExpired"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject SplunkConnection::toJson() const {
    QJsonObject o{{QStringLiteral("name"), name}, {QStringLiteral("url"), url}};
    insertIfPresent(o, QStringLiteral("app"), app);
    insertIfPresent(o, QStringLiteral("owner"), owner);
    insertIfPresent(o, QStringLiteral("username"), username);
    insertIfPresent(o, QStringLiteral("searchTimeoutSeconds"), searchTimeoutSeconds);
    insertIfPresent(o, QStringLiteral("auth"), auth);
    insertIfPresent(o, QStringLiteral("sessionExpired"), sessionExpired);
    return o;
}

bool SplunkConnection::usesLogin() const {
    // An absent auth also differs from "token", so a record with just a user name counts as a
    // directory login. User ann gives true with auth "session" or none, and false with "token".
    return auth != QStringLiteral("token") && isNonEmpty(username);
}

QString SplunkConnection::state() const {
    // An absent auth becomes an empty string, which matches no case below and ends as "no
    // credential", as does an unknown word.
    const QString kind = auth.value_or(QString());
    if (kind == QLatin1String("token")) return QStringLiteral("token");
    if (kind == QLatin1String("session")) {
        // Comparing the optional with true makes an absent flag count as not expired.
        return sessionExpired == true ? QStringLiteral("session expired \u2014 log in")
                                      : QStringLiteral("logged in");
    }
    if (kind == QLatin1String("login")) return QStringLiteral("not logged in");
    return QStringLiteral("no credential");
}

std::optional<SplunkIndex> SplunkIndex::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    SplunkIndex index;
    index.name = reader.text(QStringLiteral("name"));
    index.events = reader.optionalNumber(QStringLiteral("events"));
    // The JSON key is "internal", unlike the member's name.
    index.internalIndex = reader.optionalFlag(QStringLiteral("internal"));
    if (!reader.ok()) return std::nullopt;
    return index;
}

std::optional<SplunkTestReply> SplunkTestReply::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    SplunkTestReply reply;
    // The reply is flat: server fields and the index list sit side by side in one object, so the
    // nested server is filled here and has no decoder of its own.
    reply.server.name = reader.text(QStringLiteral("name"));
    reply.server.version = reader.text(QStringLiteral("version"));
    reply.server.roles = reader.optionalTexts(QStringLiteral("roles"));
    reply.server.note = reader.optionalText(QStringLiteral("note"));
    reply.indexes = reader.optionalRecords<SplunkIndex>(QStringLiteral("indexes"));
    reply.server.testedNote = reader.optionalText(QStringLiteral("testedNote"));
    if (!reader.ok()) return std::nullopt;
    return reply;
}

}  // namespace quenmar

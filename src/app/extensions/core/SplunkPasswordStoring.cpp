/*
 * Applies the rules for stored Splunk logins on top of the load and save that a concrete store
 * supplies. A form gets a password back only for a matching login, a secret change is checked
 * before it is saved, and a question's first Splunk source fills the engine variables.
 */
#include "app/extensions/core/SplunkPasswordStoring.h"

#include "app/extensions/core/SplunkConnection.h"

#include <QJsonDocument>

namespace quenmar {
namespace {

constexpr char passwordVariable[] = "QUENMAR_SPLUNK_PASSWORD";
constexpr char loginVariable[] = "QUENMAR_SPLUNK_LOGIN";

}  // namespace

std::optional<QString> SplunkPasswordStoring::password(const QString& connection, const QString& username,
                                                       const QString& url) {
    const auto stored = load(connection);
    // Two layers are tested: the load may fail, or succeed and hold no login.
    if (!stored || !stored->has_value()) return std::nullopt;
    const StoredSplunkLogin& entry = **stored;
    if (entry.login.connection != connection || entry.login.username != username ||
        SplunkLogin::normalized(entry.login.url) != SplunkLogin::normalized(url)) {
        return std::nullopt;
    }
    return entry.password;
}

Result<void, APIKeyStoreError> SplunkPasswordStoring::keep(const QString& account, const QString& secret,
                                                           const QJsonObject& details) {
    const std::optional<SplunkLogin> login = SplunkLogin::fromJson(details);
    // The login names its own connection, and save files it under that name, so a mismatch would
    // store the password under a different account.
    if (!login || login->connection != account) return APIKeyStoreError::missing();
    return save(secret, *login);
}

QStringList SplunkPasswordStoring::engineVariables() const {
    return {QLatin1String(passwordVariable), QLatin1String(loginVariable)};
}

QMap<QString, QString> SplunkPasswordStoring::engineVariablesFor(const QList<AttachedConnection>& attached) {
    for (const AttachedConnection& connection : attached) {
        if (connection.command != SplunkConnection::word()) continue;
        const auto stored = load(connection.name);
        // Returns instead of continuing, so a second Splunk source is not tried when the first has
        // no login.
        if (!stored || !*stored) return {};
        const QByteArray login = QJsonDocument((*stored)->login.toJson()).toJson(QJsonDocument::Compact);
        return {{QLatin1String(passwordVariable), (*stored)->password},
                {QLatin1String(loginVariable), QString::fromUtf8(login)}};
    }
    return {};
}

}  // namespace quenmar

#include "app/extensions/core/SplunkPasswordStoring.h"

namespace quenmar {

std::optional<QString> SplunkPasswordStoring::password(const QString& connection, const QString& username,
                                                       const QString& url) {
    const auto stored = load(connection);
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
    if (!login || login->connection != account) return APIKeyStoreError::missing();
    return save(secret, *login);
}

}  // namespace quenmar

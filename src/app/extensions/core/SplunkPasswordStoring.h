#pragma once

// Stored Splunk directory logins, one per connection name, with the rule that tells whether a stored
// password belongs to the login a form shows, and the sign-in a question's first attached Splunk source
// sends the engine.

#include "app/config/APIKeyStoreError.h"
#include "app/extensions/core/SecretStores.h"
#include "app/extensions/core/SplunkLogin.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

struct StoredSplunkLogin {
    SplunkLogin login;
    QString password;
};

// In the extensions' bundle of secret stores under `storeName`; a change made there keeps the login
// (SplunkLogin::toJson) as its details, under the connection name.
class SplunkPasswordStoring : public NamedSecretStore {
public:
    static inline const QString storeName = QStringLiteral("splunk logins");

    // The login stored for a connection name, or nothing.
    virtual Result<std::optional<StoredSplunkLogin>, APIKeyStoreError> load(const QString& connection) = 0;
    // Stores the login under its connection name, replacing any earlier one.
    virtual Result<void, APIKeyStoreError> save(const QString& password, const SplunkLogin& login) = 0;
    // Removing the login of a connection that has none succeeds.
    virtual Result<void, APIKeyStoreError> remove(const QString& connection) = 0;

    // The stored password when the stored login is exactly this connection and user name and the same URL
    // (compared normalized); nothing otherwise, and nothing when the store fails.
    std::optional<QString> password(const QString& connection, const QString& username, const QString& url);

    // Details that are not a login keep nothing and fail as a missing key.
    Result<void, APIKeyStoreError> keep(const QString& account, const QString& secret,
                                        const QJsonObject& details) final;
    Result<void, APIKeyStoreError> forget(const QString& account) final { return remove(account); }

    // "QUENMAR_SPLUNK_PASSWORD" and "QUENMAR_SPLUNK_LOGIN" (the login's JSON): only the first attached
    // Splunk source signs in; a missing login, or a store that fails, sends nothing.
    QStringList engineVariables() const final;
    QMap<QString, QString> engineVariablesFor(const QList<AttachedConnection>& attached) final;
};

}  // namespace quenmar

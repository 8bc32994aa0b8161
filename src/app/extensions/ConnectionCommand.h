#pragma once

// One engine command of a connection family as its builder describes it, and the connection-secret
// changes that follow once the engine accepted it. Builders are pure: a family says what to run and what
// to keep; ConnectionFamilyCommands runs it.

#include "app/config/APIKeyStoreError.h"
#include "app/engine/EngineEnvironment.h"
#include "app/extensions/core/SecretStores.h"
#include "common/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

class ConnectionSecretStoring;

struct SecretChange {
    enum class Kind { save, remove };
    // What a failing change does to the ones after it: `stop` fails the command there; `tryTheRest` goes
    // on and fails with the first error at the end (a secret must not outlive its connection because an
    // earlier one could not be removed); `ignore` goes on as if it had worked (a clean-up).
    enum class OnFailure { stop, tryTheRest, ignore };

    Kind kind = Kind::save;
    QString account;
    QString secret;  // for save
    OnFailure onFailure = OnFailure::stop;
    // Where the change is made: empty for the connection-secret store, else the name of a store in the
    // pane's bundle (SecretStores), which keeps `details` beside the secret.
    QString store = {};
    QJsonObject details = {};  // for a save in a named store

    static SecretChange save(QString account, QString secret) {
        return {Kind::save, std::move(account), std::move(secret), OnFailure::stop};
    }
    static SecretChange remove(QString account, OnFailure onFailure = OnFailure::stop) {
        return {Kind::remove, std::move(account), {}, onFailure};
    }
    static SecretChange saveIn(QString store, QString account, QString secret, QJsonObject details) {
        return {Kind::save,      std::move(account), std::move(secret),
                OnFailure::stop, std::move(store),   std::move(details)};
    }
    static SecretChange removeFrom(QString store, QString account, OnFailure onFailure) {
        return {Kind::remove, std::move(account), {}, onFailure, std::move(store)};
    }

    bool operator==(const SecretChange&) const = default;
};

struct ConnectionCommand {
    QStringList arguments;            // between the command word and the closing "--json"
    std::optional<QByteArray> input;  // standard input; none gives the engine no input at all
    ConnectionSecrets secrets;        // typed secrets for this run only, never in the arguments
    QList<SecretChange> changes;      // in order, once the engine accepted the command
    // A second command run once the first one's changes are made (a login after its add); its
    // failure is the command's, and the first one's changes stand.
    std::shared_ptr<const ConnectionCommand> then;

    // A typed secret (present, not empty, never trimmed) handed to this run under its account; false when
    // none was typed.
    bool hand(const QString& account, const std::optional<QString>& secret);
    // The same, and kept under the account once the engine accepted the command; a secret not typed leaves
    // the stored one as it is.
    bool handAndKeep(const QString& account, const std::optional<QString>& secret);

    // "remove" and the name; then every account of the connection, each tried even when an earlier one
    // could not be removed, the first error reported: a secret must not outlive its connection.
    static ConnectionCommand removal(const QString& name, const QStringList& accounts);

    bool operator==(const ConnectionCommand& other) const {
        return arguments == other.arguments && input == other.input && secrets == other.secrets &&
               changes == other.changes &&
               (then == other.then || (then && other.then && *then == *other.then));
    }
};

// The client key's passphrase of a save (PostgreSQL, MySQL): a typed one is handed and kept; without one
// and without a key file the stored one goes (nothing is left to open); with a key file it stays. True
// when one was handed.
bool keepKeyPassphrase(ConnectionCommand& command, const QString& account,
                       const std::optional<QString>& passphrase, const std::optional<QString>& keyFile);

// The one secret of a member with a choice of authentication (Elasticsearch, InfluxDB): a typed one is
// handed and kept; with authentication "none" the stored one goes once the engine accepted the save, since
// the runner hands every stored secret to every run; otherwise the stored one stays.
void keepSecretUnlessUnauthenticated(ConnectionCommand& command, const QString& account, const QString& auth,
                                     const std::optional<QString>& secret);

// What a person is told when the engine holds a change whose secret could not follow it: the command's
// first argument ("add", "remove", ...) and the store's failure. "prod was saved, but its password could
// not be kept: the keyring is locked. Unlock it and save again."; none for a command that changes no
// connection or an error that does not say which secret it concerns.
std::optional<QString> halfMadeChange(const QString& action, const APIKeyStoreError& error);

// Makes the changes in order through their stores (`store`, or the one of `stores` a change names), by
// their failure rules; the first error that counts. Without a store there is nothing to change in it.
Result<void, APIKeyStoreError> applySecretChanges(const QList<SecretChange>& changes,
                                                  ConnectionSecretStoring* store,
                                                  const SecretStores& stores = {});

}  // namespace quenmar

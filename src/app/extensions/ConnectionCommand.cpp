#include "app/extensions/ConnectionCommand.h"

#include "app/config/ConnectionSecretStoring.h"
#include "app/extensions/core/SplunkPasswordStoring.h"

namespace quenmar {

bool ConnectionCommand::hand(const QString& account, const std::optional<QString>& secret) {
    if (!secret || secret->isEmpty()) return false;
    secrets.insert(account, *secret);
    return true;
}

bool ConnectionCommand::handAndKeep(const QString& account, const std::optional<QString>& secret) {
    if (!hand(account, secret)) return false;
    changes << SecretChange::save(account, *secret);
    return true;
}

ConnectionCommand ConnectionCommand::removal(const QString& name, const QStringList& accounts) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("remove"), name};
    for (const QString& account : accounts) {
        command.changes << SecretChange::remove(account, SecretChange::OnFailure::tryTheRest);
    }
    return command;
}

bool keepKeyPassphrase(ConnectionCommand& command, const QString& account,
                       const std::optional<QString>& passphrase, const std::optional<QString>& keyFile) {
    if (command.handAndKeep(account, passphrase)) return true;
    if (!keyFile || keyFile->isEmpty()) command.changes << SecretChange::remove(account);
    return false;
}

namespace {

Result<void, APIKeyStoreError> apply(const SecretChange& change, ConnectionSecretStoring* store,
                                     SplunkPasswordStoring* splunkLogins) {
    const bool saving = change.kind == SecretChange::Kind::save;
    if (change.store == SecretChange::Store::splunkLogins) {
        if (!splunkLogins) return {};
        return saving ? splunkLogins->save(change.secret, change.login)
                      : splunkLogins->remove(change.account);
    }
    if (!store) return {};
    return saving ? store->save(change.secret, change.account) : store->remove(change.account);
}

}  // namespace

Result<void, APIKeyStoreError> applySecretChanges(const QList<SecretChange>& changes,
                                                  ConnectionSecretStoring* store,
                                                  SplunkPasswordStoring* splunkLogins) {
    std::optional<APIKeyStoreError> first;
    for (const SecretChange& change : changes) {
        const Result<void, APIKeyStoreError> done = apply(change, store, splunkLogins);
        if (done) continue;
        switch (change.onFailure) {
            case SecretChange::OnFailure::stop:
                return first ? *first : done.error();
            case SecretChange::OnFailure::tryTheRest:
                if (!first) first = done.error();
                break;
            case SecretChange::OnFailure::ignore:
                break;
        }
    }
    if (first) return *first;
    return {};
}

void keepSecretUnlessUnauthenticated(ConnectionCommand& command, const QString& account, const QString& auth,
                                     const std::optional<QString>& secret) {
    if (auth == QLatin1String("none")) {
        command.changes.append(SecretChange::remove(account));
        return;
    }
    command.handAndKeep(account, secret);
}

}  // namespace quenmar

/*
 * Builds a connection command together with the secrets handed along with it and a list of changes
 * to the stored secrets. Building stores nothing: applySecretChanges carries out the list in
 * order. The messages of halfMadeChange say that the connection itself was already saved or
 * removed, so the list has to be applied after that has succeeded.
 */
#include "app/extensions/ConnectionCommand.h"

#include "app/config/ConnectionSecretName.h"
#include "app/config/ConnectionSecretStoring.h"
#include "platform/Keychain.h"

namespace quenmar {

// A missing or empty secret is not handed over, and false tells the caller so.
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
        // One account that cannot be deleted must not keep the others from being tried.
        command.changes << SecretChange::remove(account, SecretChange::OnFailure::tryTheRest);
    }
    return command;
}

bool keepKeyPassphrase(ConnectionCommand& command, const QString& account,
                       const std::optional<QString>& passphrase, const std::optional<QString>& keyFile) {
    if (command.handAndKeep(account, passphrase)) return true;
    // With no new passphrase and no key file, the stored one has nothing left to open and is
    // removed. With a key file it stays as it is.
    if (!keyFile || keyFile->isEmpty()) command.changes << SecretChange::remove(account);
    return false;
}

std::optional<QString> halfMadeChange(const QString& action, const APIKeyStoreError& error) {
    const bool saving = action == QLatin1String("add");
    // No text for other actions, or when the error does not name both an operation and an account.
    if ((!saving && action != QLatin1String("remove")) || !error.operation() || error.account().isEmpty()) {
        return std::nullopt;
    }
    const ConnectionSecretName secret = ConnectionSecretName::of(error.account());
    const bool kept = *error.operation() == APIKeyStoreError::Operation::keep;
    QString text =
        secret.owner +
        (saving ? QStringLiteral(" was saved, but its ") : QStringLiteral(" was removed, but its ")) +
        secret.kind +
        (kept ? QStringLiteral(" could not be kept: ") : QStringLiteral(" could not be deleted: ")) +
        error.reason() + QLatin1Char('.');
    // Advice follows only when keeping a secret failed during "add", as only then does saving
    // again help. A failed delete ends with the reason.
    if (!saving || !kept) return text;
    const bool locked = error.status() == platform::errSecInteractionNotAllowed ||
                        error.status() == platform::errSecUserCanceled;
    return text + (locked ? QStringLiteral(" Unlock it and save again.")
                          : QStringLiteral(" Save again to keep it."));
}

namespace {

Result<void, APIKeyStoreError> apply(const SecretChange& change, ConnectionSecretStoring* store,
                                     const SecretStores& stores) {
    const bool saving = change.kind == SecretChange::Kind::save;
    if (!change.store.isEmpty()) {
        NamedSecretStore* named = stores.find(change.store);
        if (!named) return {};
        return saving ? named->keep(change.account, change.secret, change.details)
                      : named->forget(change.account);
    }
    // Without a store to work on, the change counts as done.
    if (!store) return {};
    return saving ? store->save(change.secret, change.account) : store->remove(change.account);
}

}  // namespace

Result<void, APIKeyStoreError> applySecretChanges(const QList<SecretChange>& changes,
                                                  ConnectionSecretStoring* store,
                                                  const SecretStores& stores) {
    std::optional<APIKeyStoreError> first;
    for (const SecretChange& change : changes) {
        const Result<void, APIKeyStoreError> done = apply(change, store, stores);
        if (done) continue;
        switch (change.onFailure) {
            case SecretChange::OnFailure::stop:
                // Ends the list, leaving later changes untried. An earlier failure wins: if A
                // failed under tryTheRest and B then fails under stop, A's error is returned.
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
    // With "none" the secret is not handed over even if given, and its stored entry goes.
    if (auth == QLatin1String("none")) {
        command.changes.append(SecretChange::remove(account));
        return;
    }
    // A missing or empty secret changes nothing, so a stored one remains.
    command.handAndKeep(account, secret);
}

}  // namespace quenmar

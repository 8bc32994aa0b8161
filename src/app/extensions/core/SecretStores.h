#pragma once

// The secret stores of the extensions beside the connection-secret store, each under its own name: the
// shell makes them once and hands the same bundle to every pane and to the engine's environment; a member
// looks up its own store by the name it gives it, the frame makes a change in whichever store the change
// names without knowing what the store keeps, and the engine's environment asks every store what it adds
// to a run.
//
//   SecretStores stores;
//   stores.add(LoginStore::storeName, std::make_shared<KeychainLoginStore>(keychain));
//   std::shared_ptr<LoginStore> logins = stores.find<LoginStore>(LoginStore::storeName);

#include "app/config/APIKeyStoreError.h"
#include "common/Result.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace quenmar {

// A connection attached to a conversation's question, as a store sees it.
struct AttachedConnection {
    QString command;  // the engine command word
    QString name;
};

// A store a secret change can be made in: the secret kept under an account, with what the store keeps
// beside it (`details`, in the store's own terms), or the account's secret forgotten.
class NamedSecretStore {
public:
    virtual ~NamedSecretStore() = default;
    virtual Result<void, APIKeyStoreError> keep(const QString& account, const QString& secret,
                                                const QJsonObject& details) = 0;
    // Forgetting an account that holds nothing succeeds.
    virtual Result<void, APIKeyStoreError> forget(const QString& account) = 0;

    // The engine variables the store fills in for a question's attached connections (a stored sign-in):
    // no engine inherits them from our own environment, so only the values the store gives reach it.
    // None by default.
    virtual QStringList engineVariables() const { return {}; }
    // Their values for these connections; none when the store has nothing for them. May wait on the
    // keyring: called on the engine's thread.
    virtual QMap<QString, QString> engineVariablesFor(const QList<AttachedConnection>& attached) {
        (void)attached;
        return {};
    }
};

class SecretStores {
public:
    // Replaces a store of the same name.
    void add(const QString& name, std::shared_ptr<NamedSecretStore> store) {
        stores_[name] = std::move(store);
    }
    // The store of that name, or null.
    NamedSecretStore* find(const QString& name) const {
        const auto found = stores_.find(name);
        return found == stores_.end() ? nullptr : found->second.get();
    }
    // The store of that name as the type its member gave it, or null (also for another type).
    template <class Store>
    std::shared_ptr<Store> find(const QString& name) const {
        const auto found = stores_.find(name);
        return found == stores_.end() ? nullptr : std::dynamic_pointer_cast<Store>(found->second);
    }
    // Every store, in the order of their names.
    QList<std::shared_ptr<NamedSecretStore>> all() const {
        QList<std::shared_ptr<NamedSecretStore>> stores;
        for (const auto& entry : stores_) stores.append(entry.second);
        return stores;
    }

private:
    std::map<QString, std::shared_ptr<NamedSecretStore>> stores_;
};

}  // namespace quenmar

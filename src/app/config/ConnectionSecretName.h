#pragma once

// What the secret kept under a connection-secret account is, in words: "pg/prod" holds the password of
// prod, "k8s/dev" the token of dev. Accounts of a word this build does not know hold "the secret of" their
// name.

#include <QString>

namespace quenmar {

struct ConnectionSecretName {
    QString kind;   // "password", "key passphrase", "token", ...
    QString owner;  // the connection's or source's name: what follows the first "/"

    static ConnectionSecretName of(const QString& account);
    // "the password of prod"
    QString text() const;

    friend bool operator==(const ConnectionSecretName&, const ConnectionSecretName&) = default;
};

}  // namespace quenmar

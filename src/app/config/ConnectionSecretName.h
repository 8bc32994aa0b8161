#pragma once

// What the secret kept under a connection-secret account is, in words: "pg/prod" holds the password of
// prod, "k8s/dev" the token of dev; and whether it can be made again without the user. The kinds of the
// account words come from the extensions' registry, which hands them over at start-up; accounts of a word
// without a kind hold "the secret of" their name and are not recreatable.

#include <QList>
#include <QString>

namespace quenmar {

// The kind of secret an account word holds: "pg" holds a "password".
struct SecretKind {
    QString accountWord;
    QString kind;
    // A value that can be made again (a saved sign-in): a failed read of it yields no value instead of an
    // error, and is never retried with the user's interaction.
    bool recreatable = false;

    friend bool operator==(const SecretKind&, const SecretKind&) = default;
};

struct ConnectionSecretName {
    QString kind;   // "password", "key passphrase", "token", ...
    QString owner;  // the connection's or source's name: what follows the first "/"

    // The kinds every account word holds, replacing any given before. Safe beside lookups on other
    // threads (a failing keyring is worded wherever the store ran).
    static void useKinds(QList<SecretKind> kinds);

    static ConnectionSecretName of(const QString& account);
    // Whether the account's word holds a recreatable kind.
    static bool isRecreatable(const QString& account);
    // "the password of prod"
    QString text() const;

    friend bool operator==(const ConnectionSecretName&, const ConnectionSecretName&) = default;
};

}  // namespace quenmar

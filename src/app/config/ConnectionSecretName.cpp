/*
 * Splits an account at its first slash and looks up the word before it in one process-wide,
 * mutex-guarded list of kinds, which useKinds() must fill before of() and isRecreatable() can tell
 * kinds apart.
 */
#include "app/config/ConnectionSecretName.h"

#include <QStringView>

#include <mutex>
#include <optional>

namespace quenmar {
namespace {

struct Kinds {
    std::mutex lock;
    QList<SecretKind> list;
};

Kinds& kinds() {
    static Kinds shared;
    return shared;
}

// The kind installed for the account's word (what precedes its first "/"), if any.
std::optional<SecretKind> kindOf(const QString& account) {
    const qsizetype slash = account.indexOf(QLatin1Char('/'));
    if (slash < 0) return std::nullopt;
    const QStringView word = QStringView(account).left(slash);
    Kinds& shared = kinds();
    const std::lock_guard guard(shared.lock);
    for (const SecretKind& known : std::as_const(shared.list)) {
        // Handed out as a copy, since useKinds() may replace the list as soon as the lock is
        // released.
        if (word == known.accountWord) return known;
    }
    return std::nullopt;
}

}  // namespace

void ConnectionSecretName::useKinds(QList<SecretKind> list) {
    Kinds& shared = kinds();
    const std::lock_guard guard(shared.lock);
    shared.list = std::move(list);
}

ConnectionSecretName ConnectionSecretName::of(const QString& account) {
    const qsizetype slash = account.indexOf(QLatin1Char('/'));
    // Without a slash the whole account becomes the owner: "prod" reads "the secret of prod".
    if (slash < 0) return {QStringLiteral("secret"), account};
    const std::optional<SecretKind> known = kindOf(account);
    // Later slashes stay in the owner: "pg/a/b" gives "a/b".
    return {known ? known->kind : QStringLiteral("secret"), account.mid(slash + 1)};
}

bool ConnectionSecretName::isRecreatable(const QString& account) {
    const std::optional<SecretKind> known = kindOf(account);
    return known && known->recreatable;
}

QString ConnectionSecretName::text() const {
    return QStringLiteral("the ") + kind + QStringLiteral(" of ") + owner;
}

}  // namespace quenmar

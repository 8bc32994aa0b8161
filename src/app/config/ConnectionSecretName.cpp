#include "app/config/ConnectionSecretName.h"

#include <mutex>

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

}  // namespace

void ConnectionSecretName::useKinds(QList<SecretKind> list) {
    Kinds& shared = kinds();
    const std::lock_guard guard(shared.lock);
    shared.list = std::move(list);
}

ConnectionSecretName ConnectionSecretName::of(const QString& account) {
    const qsizetype slash = account.indexOf(QLatin1Char('/'));
    if (slash < 0) return {QStringLiteral("secret"), account};
    const QString word = account.left(slash);
    const QString owner = account.mid(slash + 1);
    Kinds& shared = kinds();
    const std::lock_guard guard(shared.lock);
    for (const SecretKind& known : std::as_const(shared.list)) {
        if (word == known.accountWord) return {known.kind, owner};
    }
    return {QStringLiteral("secret"), owner};
}

QString ConnectionSecretName::text() const {
    return QStringLiteral("the ") + kind + QStringLiteral(" of ") + owner;
}

}  // namespace quenmar

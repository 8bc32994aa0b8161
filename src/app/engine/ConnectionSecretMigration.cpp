/*
 * Runs a chain of two engine commands: "secrets export" delivers the accounts, each is put in the
 * store unless it has a value there, and "secrets forget" then names the ones that are held. Each
 * way out goes through finish, so the caller hears of the end but not of the outcome.
 */
#include "app/engine/ConnectionSecretMigration.h"

#include "app/config/ConnectionSecretStoring.h"
#include "common/JsonRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quenmar {
namespace {

// The "secrets export" reply: {"secrets": {account: secret, ...}}; anything else is no reply.
std::optional<QList<std::pair<QString, QString>>> exportedSecrets(const QString& output) {
    const std::optional<QJsonValue> document = parseStrictJson(output.toUtf8());
    if (!document || !document->isObject()) return std::nullopt;
    const QJsonValue secrets = document->toObject().value(QLatin1String("secrets"));
    if (!secrets.isObject()) return std::nullopt;
    QList<std::pair<QString, QString>> accounts;
    const QJsonObject object = secrets.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not text rejects the whole reply, so nothing is moved from it.
        if (!it.value().isString()) return std::nullopt;
        accounts.append({it.key(), it.value().toString()});
    }
    return accounts;
}

}  // namespace

void ConnectionSecretMigration::run(const std::shared_ptr<ExtensionRuns>& runner,
                                    std::function<void()> done) {
    // The callback may be empty, and calling an empty std::function throws.
    auto finish = [done] {
        if (done) done();
    };
    runner->runExtension(
        {QStringLiteral("secrets"), QStringLiteral("export")}, std::nullopt, {}, false,
        [runner, finish](Result<QString, ExtensionRunError> exported) {
            if (!exported) return finish();
            const auto secrets = exportedSecrets(*exported);
            const std::shared_ptr<ConnectionSecretStoring>& store = runner->connectionSecrets();
            if (!secrets || !store) return finish();

            QJsonArray moved;
            for (const auto& [account, secret] : *secrets) {
                // A value already in the store stays as it is; the engine's copy may go.
                const auto stored = store->load(account);
                // An account whose save fails is not listed, so the engine is not told to forget
                // it. Forgetting comes after saving for the same reason.
                if ((stored && *stored) || store->save(secret, account)) moved.append(account);
            }
            if (moved.isEmpty()) return finish();
            runner->runExtension({QStringLiteral("secrets"), QStringLiteral("forget")},
                                 QJsonDocument(moved).toJson(QJsonDocument::Compact), {}, false,
                                 [finish](Result<QString, ExtensionRunError>) { finish(); });
        });
}

}  // namespace quenmar

#include "app/extensions/ExtensionEnvironment.h"

#include "app/extensions/core/CapacityHistory.h"
#include "app/extensions/core/ExtensionsTrustedCA.h"
#include "platform/Preferences.h"

namespace quenmar {
namespace {

EnvironmentVariables settings(const platform::Preferences& preferences) {
    const QString trustedCA = ExtensionsTrustedCA::read(preferences);
    EnvironmentVariables variables{
        {QLatin1String(engine_variable::capacityHistoryDays),
         QString::number(CapacityHistory::storedDays(preferences))},
        {QLatin1String(engine_variable::tlsCA), trustedCA},
    };
    if (!trustedCA.isEmpty()) variables.insert(QLatin1String(engine_variable::nodeExtraCACerts), trustedCA);
    return variables;
}

EnvironmentVariables storesVariables(const SecretStores& stores, const QList<AssistSource>& sources) {
    QList<AttachedConnection> attached;
    attached.reserve(sources.size());
    for (const AssistSource& source : sources) attached.append({source.command, source.name});
    EnvironmentVariables variables;
    for (const std::shared_ptr<NamedSecretStore>& store : stores.all())
        variables.insert(store->engineVariablesFor(attached));
    return variables;
}

}  // namespace

EngineEnvironmentContributions extensionEnvironment(const platform::Preferences& preferences,
                                                    SecretStores stores) {
    EngineEnvironmentContributions contributions;
    // Only a sign-in the application holds may reach the engine, never one inherited from our own
    // environment.
    for (const std::shared_ptr<NamedSecretStore>& store : stores.all())
        contributions.owned << store->engineVariables();
    contributions.everyRun = [preferences = &preferences] { return settings(*preferences); };
    contributions.attachedSources = [stores = std::move(stores)](const QList<AssistSource>& sources) {
        return storesVariables(stores, sources);
    };
    return contributions;
}

}  // namespace quenmar

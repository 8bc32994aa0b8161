#include "app/extensions/ExtensionEnvironment.h"

#include "app/extensions/SplunkFamily.h"
#include "app/extensions/core/CapacityHistory.h"
#include "app/extensions/core/ExtensionsTrustedCA.h"
#include "app/extensions/core/SplunkPasswordStoring.h"
#include "platform/Preferences.h"

#include <QJsonDocument>

namespace quenmar {
namespace {

// A conversation's sign-in to its Splunk source.
constexpr char splunkPassword[] = "QUENMAR_SPLUNK_PASSWORD";
constexpr char splunkLogin[] = "QUENMAR_SPLUNK_LOGIN";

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

// Only the first Splunk source signs in; a missing login, or a store that fails, sends nothing.
EnvironmentVariables splunkSignIn(const QList<AssistSource>& sources, SplunkPasswordStoring* logins) {
    if (!logins) return {};
    for (const AssistSource& source : sources) {
        if (source.command != SplunkFamily::word()) continue;
        const auto stored = logins->load(source.name);
        if (!stored || !*stored) return {};
        const QByteArray login = QJsonDocument((*stored)->login.toJson()).toJson(QJsonDocument::Compact);
        return {{QLatin1String(splunkPassword), (*stored)->password},
                {QLatin1String(splunkLogin), QString::fromUtf8(login)}};
    }
    return {};
}

}  // namespace

EngineEnvironmentContributions extensionEnvironment(const platform::Preferences& preferences,
                                                    SecretStores stores) {
    EngineEnvironmentContributions contributions;
    // Only a sign-in the application holds may reach the engine, never one inherited from our own
    // environment.
    contributions.owned = {QLatin1String(splunkPassword), QLatin1String(splunkLogin)};
    contributions.everyRun = [preferences = &preferences] { return settings(*preferences); };
    contributions.attachedSources = [logins =
                                         SplunkFamily::logins(stores)](const QList<AssistSource>& sources) {
        return splunkSignIn(sources, logins.get());
    };
    return contributions;
}

}  // namespace quenmar

#pragma once

// Builds the configuration from the preferences (the user's values and the ones an administrator forces),
// the environment captured when the store was made (the QUENMAR_ variables) and the built-in defaults;
// writes the user settings back; tells which switches are locked; and snapshots the forced values so that
// an administrator's change can be noticed.
//
// Precedence: a user setting takes a forced value first, then the user's stored value, then its
// environment variable, then the default; a switch is read as its row in the settings table says.
// Administrator settings take only a forced value, else their variable; blank counts as unset for
// administrator texts only.

#include "app/config/AppConfiguration.h"
#include "platform/Preferences.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace quenmar {

struct SwitchSetting;

class AppConfigurationStore {
public:
    struct Key {
        // The keys whose forced values `managedSnapshot()` reads, in order. "tlsTrustedCA",
        // "metricEmbeddingUsesModelKey" and the last five are no configuration fields; they are watched so
        // that a change an administrator makes to them is noticed too (the settings window locks them).
        static const QStringList& managed();
    };

    AppConfigurationStore(platform::Preferences& defaults, QProcessEnvironment environment);

    // Never fails; validation is `AppConfiguration::validated()`.
    AppConfiguration load() const;
    // What the loaded configuration runs on: each value that fails its check set aside, the administrator's
    // last (`AppConfiguration::validatedSettingAside`).
    SettledConfiguration loadSettled() const;
    // Where the value in force under a key comes from, as `load()` reads it.
    SettingSource sourceOf(const QString& key) const;

    // Writes the user settings. Locked switches, `extensionsEnabled` and the administrator fields are not
    // written, nor an endpoint with a user name or password that is the environment's
    // (`isEnvironmentEndpoint`): stored, it would become the person's own to mend. Nor is a value that
    // only gave way (`loadSettled`) where `configuration` holds the one in force in its place: it stays
    // the person's own, as stored, to come back once what it gave way to is gone.
    void save(const AppConfiguration& configuration);
    // Writes only the three metric-embedding keys: never a forced one, a key whose value is the one in
    // force already only when the user holds it (so an environment value does not become a stored
    // choice), and the provider only when it is "off", "builtin" or "organization". An endpoint this save
    // would store as the person's own that carries a user name or password is refused and nothing is
    // written: its password would reach every engine run's environment.
    std::optional<AppConfigurationError> saveMetricEmbedding(const AppConfiguration& configuration);
    // Writes only the two consent keys from `configuration` (an absent value removes its key): agreeing to
    // an endpoint stores that agreement and nothing else, so that a value launch set aside or one the
    // environment supplies does not become the person's stored choice.
    void saveConsent(const AppConfiguration& configuration);
    // Rewrites the person's own stored consent address without its user name and password when it carries
    // them (an earlier version kept it so); nothing else is written, and a forced value is left alone. True
    // when it wrote.
    bool removeLoginFromStoredConsent();
    // For every watched key an administrator forces: the key to the text of its value (empty when it has
    // none). The administrator's file is read again first, so that polling sees changes made on disk.
    QMap<QString, QString> managedSnapshot() const;

    // Whether `endpoint` is the one the environment sets (as set, or as validation writes it for
    // `provider`) while neither the person nor an administrator holds an endpoint of their own.
    bool isEnvironmentEndpoint(const QString& endpoint, AIProvider provider) const;

    // Whether an administrator's forced value, or for a switch its variable decides a recognised boolean
    // there, holds the switch.
    bool isLocked(const SwitchSetting& row) const;

    // One line for the settings window, for example
    // "Privacy gateway: managed config · verified at use · expected policy p · revision 7+ · receipts off".
    QString privacyGatewaySummary() const;

    // "$XDG_DATA_HOME/Quenmar/privacy-policy-state" of the captured environment.
    QString defaultPrivacyPolicyStateDirectory() const;

    // Trimmed and lowercased: "1", "true", "yes", "on" are true; "0", "false", "no", "off" are false.
    static std::optional<bool> booleanValue(const QString& text);
    // An optional sign and decimal digits, nothing else, within the signed 64-bit range.
    static std::optional<qint64> decimalInteger(const QString& text);

    platform::Preferences& defaults() const { return defaults_; }
    const QProcessEnvironment& environment() const { return environment_; }

private:
    std::optional<QString> variable(const QString& name) const;
    // The keys of the values of the person's that are not in force (set aside, or gone with a provider
    // that gave way) where `configuration` holds the value in force in their place: not changed, so not
    // chosen. Whoever changed anything of the connection chose the connection shown, provider and all.
    QStringList keysLeftAsStored(const AppConfiguration& configuration) const;
    bool loadedSwitch(const SwitchSetting& row) const;
    std::optional<QString> managedString(const QString& key, const QString& environmentKey) const;
    std::optional<qint64> managedInteger(const QString& key, const QString& environmentKey) const;
    std::optional<QString> managedJSON(const QString& key, const QString& environmentKey) const;
    std::optional<QString> managedExtensionLimits() const;
    QString loadedEmbeddingProvider() const;

    platform::Preferences& defaults_;
    const QProcessEnvironment environment_;
};

}  // namespace quenmar

/*
 * Merges the stored preferences and the environment variables into one configuration, and writes a
 * configuration back without disturbing what the person did not change. For ordinary settings a
 * stored value comes before a variable and a variable before the built-in default, while
 * administrator settings accept a forced value or a variable. load() does the merge without
 * judging ranges, and loadSettled() then sets aside the values that fail validation, using
 * sourceOf() to learn whose they are. save() repeats that settlement before it writes, so that a
 * value which merely gave way is not replaced by its fallback.
 */
#include "app/config/AppConfigurationStore.h"

#include "app/config/AppSettingsTable.h"
#include "app/config/UrlUserInfo.h"
#include "common/JsonRules.h"
#include "platform/XdgPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <limits>

namespace quenmar {
namespace {

// Keys and variables of the settings that are no switches, one place each (the switches' are in their
// table).
namespace key {
const QString provider = QStringLiteral("provider");
const QString ollamaURL = QStringLiteral("ollamaURL");
const QString model = QStringLiteral("model");
const QString timeoutMilliseconds = QStringLiteral("timeoutMilliseconds");
const QString temperature = QStringLiteral("temperature");
// Companion of the temperature: true records a deliberate choice of the provider's default, which
// a missing number alone could not tell from no choice at all.
const QString temperatureUsesDefault = QStringLiteral("temperatureUsesDefault");
const QString contextTokens = QStringLiteral("contextTokens");
const QString metricEmbeddingURL = QStringLiteral("metricEmbeddingURL");
const QString metricEmbeddingModel = QStringLiteral("metricEmbeddingModel");
const QString metricEmbeddingProvider = QStringLiteral("metricEmbeddingProvider");
const QString hotKey = QStringLiteral("hotKey");
const QString cloudConsentProvider = QStringLiteral("cloudConsentProvider");
const QString cloudConsentEndpoint = QStringLiteral("cloudConsentEndpoint");
const QString anthropicWorkspaceID = QStringLiteral("anthropicWorkspaceID");
const QString privacyPolicyPath = QStringLiteral("privacyPolicyPath");
const QString privacyPolicyPublicKeyPath = QStringLiteral("privacyPolicyPublicKeyPath");
const QString privacyPolicyID = QStringLiteral("privacyPolicyID");
const QString privacyPolicyMinimumRevision = QStringLiteral("privacyPolicyMinimumRevision");
const QString privacyPolicyStateDirectory = QStringLiteral("privacyPolicyStateDirectory");
const QString privacyReceiptPath = QStringLiteral("privacyReceiptPath");
const QString extensionLimits = QStringLiteral("extensionLimits");
const QString auditForward = QStringLiteral("auditForward");
const QString auditRequired = QStringLiteral("auditRequired");
const QString knowledgeEmbedding = QStringLiteral("knowledgeEmbedding");
}  // namespace key

namespace variable {
const QString provider = QStringLiteral("QUENMAR_PROVIDER");
// Read ahead of the variable below, which counts when this one is not set. Set but empty still
// counts as set.
const QString endpointURL = QStringLiteral("QUENMAR_ENDPOINT_URL");
const QString ollamaURL = QStringLiteral("QUENMAR_OLLAMA_URL");
const QString model = QStringLiteral("QUENMAR_MODEL");
const QString timeout = QStringLiteral("QUENMAR_TIMEOUT_MS");
const QString temperature = QStringLiteral("QUENMAR_TEMPERATURE");
const QString contextTokens = QStringLiteral("QUENMAR_CONTEXT_TOKENS");
const QString metricEmbeddingURL = QStringLiteral("QUENMAR_METRIC_EMBEDDING_URL");
const QString metricEmbeddingModel = QStringLiteral("QUENMAR_METRIC_EMBEDDING_MODEL");
const QString metricEmbeddingProvider = QStringLiteral("QUENMAR_METRIC_EMBEDDING_PROVIDER");
const QString hotKey = QStringLiteral("QUENMAR_HOTKEY");
const QString privacyPolicyPath = QStringLiteral("QUENMAR_PRIVACY_POLICY_PATH");
const QString privacyPolicyPublicKeyPath = QStringLiteral("QUENMAR_PRIVACY_POLICY_PUBLIC_KEY_PATH");
const QString privacyPolicyID = QStringLiteral("QUENMAR_PRIVACY_POLICY_ID");
const QString privacyPolicyMinimumRevision = QStringLiteral("QUENMAR_PRIVACY_POLICY_MIN_REVISION");
const QString privacyPolicyStateDirectory = QStringLiteral("QUENMAR_PRIVACY_POLICY_STATE_DIR");
const QString privacyReceiptPath = QStringLiteral("QUENMAR_PRIVACY_RECEIPT_PATH");
const QString extensionLimits = QStringLiteral("QUENMAR_EXTENSION_LIMITS");
const QString auditForward = QStringLiteral("QUENMAR_AUDIT_FORWARD");
const QString auditRequired = QStringLiteral("QUENMAR_AUDIT_REQUIRED");
}  // namespace variable

// The provider and what goes with it (`AppConfiguration::ProviderFields`).
bool isConnection(const QString& name) {
    // For a switch its table row decides alone; the names below are the connection settings that
    // have no row there.
    if (const SwitchSetting* row = switchSetting(name)) return row->place == SwitchPlace::connection;
    return name == key::provider || name == key::ollamaURL || name == key::model ||
           name == key::anthropicWorkspaceID;
}

// A floating-point number written without surrounding blanks, read the same in every locale.
std::optional<double> floatingPoint(const QString& text) {
    // The empty test has to come first, because front() and back() need a character to look at.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
    QByteArray bytes = text.toUtf8();
    // from_chars takes a minus sign only.
    if (bytes.startsWith('+')) {
        // Once the plus is dropped a minus must be refused, or "+-1" would be read as -1.
        bytes.remove(0, 1);
        if (bytes.startsWith('-')) return std::nullopt;
    }
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, value);
    // The whole text must be consumed: "0.7" gives 0.7, while "0,7" stops at the comma and gives
    // none. Whether the number suits the provider is left to validation.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// JSON text of an object or array, keys sorted.
std::optional<QString> serializedContainer(const QJsonValue& value) {
    if (value.isObject()) {
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A string, number, boolean or null is no container and gives none, which managedJSON() passes
    // on as an absent setting.
    return std::nullopt;
}

// Gives a value a text form by which two snapshots can be compared. An absent value, null and an
// empty string all come out as empty text.
QString describe(const std::optional<QJsonValue>& value) {
    if (!value) return {};
    switch (value->type()) {
        case QJsonValue::String:
            return value->toString();
        case QJsonValue::Bool:
            return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            // A number that jsonInteger() accepts is written as plain digits. Otherwise 17
            // significant digits are used, enough to keep two different doubles apart: 0.1 becomes
            // 0.10000000000000001.
            if (const auto whole = jsonInteger(*value)) return QString::number(*whole);
            return QString::number(value->toDouble(), 'g', 17);
        case QJsonValue::Object:
        case QJsonValue::Array:
            return serializedContainer(*value).value_or(QString());
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return {};
    }
    return {};
}

}  // namespace

// managedSnapshot() walks this list, so a forced key missing from it would never show up as a
// change. The list is built on the first call and shared by reference afterwards.
const QStringList& AppConfigurationStore::Key::managed() {
    static const QStringList keys = [] {
        QStringList names{
            key::provider,    key::ollamaURL,     key::model, key::timeoutMilliseconds,
            key::temperature, key::contextTokens,
        };
        // Taking the switches from their table means a new row is covered here without a second
        // edit.
        for (const SwitchSetting& row : switchSettings()) names.append(row.key);
        names.append({
            key::privacyPolicyPath,
            key::privacyPolicyPublicKeyPath,
            key::privacyPolicyID,
            key::privacyPolicyMinimumRevision,
            key::privacyPolicyStateDirectory,
            key::privacyReceiptPath,
            key::extensionLimits,
            key::auditForward,
            key::auditRequired,
            key::knowledgeEmbedding,
            QStringLiteral("tlsTrustedCA"),
            key::metricEmbeddingURL,
            key::metricEmbeddingModel,
            key::metricEmbeddingProvider,
            QStringLiteral("metricEmbeddingUsesModelKey"),
            // Locked in the settings window too, which must reload when they change.
            key::hotKey,
            key::anthropicWorkspaceID,
            QStringLiteral("showDockIconWhileRunning"),
            QStringLiteral("notifyWhenWorkFinishes"),
            QStringLiteral("includeQuestionInNotifications"),
            QStringLiteral("assistTabs"),
            QStringLiteral("assistTabsLayout"),
        });
        return names;
    }();
    return keys;
}

// The environment is taken by value, so variables changed in the process later on are not noticed
// by this store.
AppConfigurationStore::AppConfigurationStore(platform::Preferences& defaults, QProcessEnvironment environment)
    : defaults_(defaults), environment_(std::move(environment)) {}

// Case and surrounding blanks do not matter: " Yes " is true. Other text, such as "2" or an empty
// string, gives none rather than false, so that callers can go on to their next source.
std::optional<bool> AppConfigurationStore::booleanValue(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes") ||
        word == QLatin1String("on")) {
        return true;
    }
    if (word == QLatin1String("0") || word == QLatin1String("false") || word == QLatin1String("no") ||
        word == QLatin1String("off")) {
        return false;
    }
    return std::nullopt;
}

// Reads one optional sign followed by ASCII digits and nothing else: "+42" gives 42 and "-5" gives
// -5. The characters are checked by hand because toLongLong() by itself would accept blanks around
// the number.
std::optional<qint64> AppConfigurationStore::decimalInteger(const QString& text) {
    qsizetype start = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) start = 1;
    // Covers both the empty text and a lone sign, neither of which holds a digit.
    if (start == text.size()) return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Digits alone do not guarantee a fit: 9223372036854775808 is one above the largest qint64 and
    // is refused, not wrapped.
    if (!ok) return std::nullopt;
    return value;
}

// Keeps a variable that is set but empty apart from one that is not set. The fallback chains in
// load() stop at the first and pass over the second.
std::optional<QString> AppConfigurationStore::variable(const QString& name) const {
    if (!environment_.contains(name)) return std::nullopt;
    return environment_.value(name);
}

bool AppConfigurationStore::isLocked(const SwitchSetting& row) const {
    if (defaults_.objectIsForced(row.key)) return true;
    // A switch whose stored value comes first can still be changed by the person, whatever its
    // variable says.
    if (row.source != SwitchSource::variableFirst) return false;
    const auto text = variable(row.variable);
    // The variable locks the switch only if its text can be read as a boolean. With "maybe" the
    // switch stays free, matching loadedSwitch(), which then goes on to the stored value.
    return text && booleanValue(*text);
}

bool AppConfigurationStore::loadedSwitch(const SwitchSetting& row) const {
    // A row may have no variable; its empty name is not looked up.
    const std::optional<QString> text = row.variable.isEmpty() ? std::nullopt : variable(row.variable);
    switch (row.source) {
        case SwitchSource::variableFirst:
            // An unreadable word gives none just as an absent variable does, and the stored value
            // or the row's default then decides.
            if (auto fromEnvironment = booleanValue(text.value_or(QString()))) return *fromEnvironment;
            return defaults_.boolValue(row.key).value_or(row.defaultValue);
        case SwitchSource::storedFirst:
            if (auto stored = defaults_.boolValue(row.key)) return *stored;
            // The row's own converter interprets the text here, and it also receives text that is
            // set but empty. A row without a converter takes its default.
            if (text && row.fromVariable) return row.fromVariable(*text);
            return row.defaultValue;
    }
    return row.defaultValue;
}

// The result is trimmed, and blank text counts as absent. A forced value that is blank therefore
// gives none and does not fall back to the variable.
std::optional<QString> AppConfigurationStore::managedString(const QString& key,
                                                            const QString& environmentKey) const {
    std::optional<QString> raw;
    if (defaults_.objectIsForced(key)) {
        // The user's own value under a forced key is never seen here, and neither is the environment.
        raw = defaults_.stringValue(key);
    } else {
        raw = variable(environmentKey);
    }
    if (!raw) return std::nullopt;
    const QString trimmed = raw->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<qint64> AppConfigurationStore::managedInteger(const QString& key,
                                                            const QString& environmentKey) const {
    // A present value that is not a positive integer becomes 0, the state that blocks requests; it is never
    // dropped, so a mistyped revision pin cannot silently turn the pin off.
    if (defaults_.objectIsForced(key)) {
        const auto value = defaults_.value(key);
        // A key that is forced but holds no value counts as not configured, which differs from the
        // 0 returned for a value of the wrong type.
        if (!value) return std::nullopt;
        if (!value->isDouble()) return 0;
        // The fraction is cut off before the range test: 3.9 becomes revision 3, while 0.5 becomes
        // 0 and so blocks.
        const double number = std::trunc(value->toDouble());
        // The upper bound is 2 to the power of 63, the first double beyond qint64. Converting it
        // or anything larger, or a number that is not finite, would be undefined behaviour.
        if (!std::isfinite(number) || number < 1 || number >= 9223372036854775808.0) return 0;
        return static_cast<qint64>(number);
    }
    const auto text = variable(environmentKey);
    if (!text) return std::nullopt;
    // Text is read more strictly than a profile's number: "3.9" is no decimal integer and gives 0,
    // as does a variable that is set but empty.
    const auto number = decimalInteger(*text);
    if (!number || *number <= 0) return 0;
    return *number;
}

// Returns the JSON as text without parsing it when it comes from a string or the variable, so
// malformed JSON passes through to whoever reads the field.
std::optional<QString> AppConfigurationStore::managedJSON(const QString& key,
                                                          const QString& environmentKey) const {
    if (defaults_.objectIsForced(key)) {
        const auto value = defaults_.value(key);
        if (!value) return std::nullopt;
        if (value->isString()) return value->toString();
        // A profile may also write the object or array directly, in which case it is turned into
        // text here. A number or boolean gives none.
        return serializedContainer(*value);
    }
    return variable(environmentKey);
}

std::optional<QString> AppConfigurationStore::managedExtensionLimits() const {
    return managedJSON(key::extensionLimits, variable::extensionLimits);
}

QString AppConfigurationStore::loadedEmbeddingProvider() const {
    const QString raw = defaults_.stringValue(key::metricEmbeddingProvider)
                            .value_or(variable(variable::metricEmbeddingProvider).value_or(QString()));
    // An administrator who fixes the address and the model but names no provider has in effect
    // chosen the organization's service. This outranks a choice the person stored earlier, which
    // would otherwise leave the forced pair unused.
    if (defaults_.objectIsForced(key::metricEmbeddingURL) &&
        defaults_.objectIsForced(key::metricEmbeddingModel) &&
        !defaults_.objectIsForced(key::metricEmbeddingProvider)) {
        return rawValue(MetricEmbeddingProvider::organization);
    }
    // An unknown word counts as not chosen. The stored text was preferred before this test, so an
    // unknown stored word does not bring the variable back into play.
    if (fromRawValue<MetricEmbeddingProvider>(raw)) return raw;
    return {};
}

QString AppConfigurationStore::defaultPrivacyPolicyStateDirectory() const {
    return platform::xdgDataHome(environment_) + QStringLiteral("/Quenmar/privacy-policy-state");
}

// The provider has to be settled first, since the default endpoint and model depend on it. Numbers
// are taken over without range checks, so the result may be invalid until it is settled or
// validated.
AppConfiguration AppConfigurationStore::load() const {
    AppConfiguration c;
    auto& d = defaults_;

    // A stored name that matches no provider is passed over in favour of the variable, unlike a
    // stored endpoint or model, which is kept whatever it says.
    if (auto stored = d.stringValue(key::provider); stored && fromRawValue<AIProvider>(*stored)) {
        c.provider = *fromRawValue<AIProvider>(*stored);
    } else if (auto fromEnvironment =
                   fromRawValue<AIProvider>(variable(variable::provider).value_or(QString()))) {
        c.provider = *fromEnvironment;
    } else {
        c.provider = AIProvider::ollama;
    }

    // A stored endpoint is used as stored, even empty: validation then decides.
    c.ollamaURL =
        d.stringValue(key::ollamaURL)
            .value_or(variable(variable::endpointURL)
                          .value_or(variable(variable::ollamaURL).value_or(defaultEndpoint(c.provider))));
    c.model =
        d.stringValue(key::model).value_or(variable(variable::model).value_or(defaultModel(c.provider)));

    // A stored 5 is kept as 5 for validation to judge. The 30000 applies when nothing is stored
    // and the variable is absent or no integer.
    if (auto stored = d.integerValue(key::timeoutMilliseconds)) {
        c.timeoutMilliseconds = *stored;
    } else {
        c.timeoutMilliseconds =
            decimalInteger(variable(variable::timeout).value_or(QString())).value_or(30000);
    }

    if (auto stored = d.numberValue(key::temperature)) {
        c.temperature = *stored;
    } else if (d.boolValue(key::temperatureUsesDefault) == true) {
        // Without this step a temperature the person had cleared would come back from the variable
        // at the next start.
        c.temperature = std::nullopt;
    } else {
        c.temperature = floatingPoint(variable(variable::temperature).value_or(QString()));
    }

    // With neither a stored number nor a readable variable the field stays unset, and the model is
    // asked.
    if (auto stored = d.integerValue(key::contextTokens)) {
        c.contextTokens = *stored;
    } else {
        c.contextTokens = decimalInteger(variable(variable::contextTokens).value_or(QString()));
    }

    c.metricEmbeddingURL = d.stringValue(key::metricEmbeddingURL)
                               .value_or(variable(variable::metricEmbeddingURL).value_or(QString()));
    c.metricEmbeddingModel = d.stringValue(key::metricEmbeddingModel)
                                 .value_or(variable(variable::metricEmbeddingModel).value_or(QString()));
    c.metricEmbeddingProvider = loadedEmbeddingProvider();

    // An unknown stored name does not end the search: the variable is tried next, then the
    // built-in shortcut.
    if (auto stored = d.stringValue(key::hotKey); stored && fromRawValue<HotKeyChoice>(*stored)) {
        c.hotKey = *fromRawValue<HotKeyChoice>(*stored);
    } else {
        c.hotKey = fromRawValue<HotKeyChoice>(variable(variable::hotKey).value_or(QString()))
                       .value_or(HotKeyChoice::commandShiftR);
    }

    // Consent has no variable, so the environment cannot accept the data warning on the person's
    // behalf. An unknown provider name reads as no consent.
    c.cloudConsentProvider =
        fromRawValue<AIProvider>(d.stringValue(key::cloudConsentProvider).value_or(QString()));
    c.cloudConsentEndpoint = d.stringValue(key::cloudConsentEndpoint);
    c.anthropicWorkspaceID = d.stringValue(key::anthropicWorkspaceID);

    // Each row carries a pointer to its member, so this one loop fills the switches and a new row
    // needs no code here.
    for (const SwitchSetting& row : switchSettings()) c.*row.member = loadedSwitch(row);

    c.privacyPolicyPath = managedString(key::privacyPolicyPath, variable::privacyPolicyPath);
    c.privacyPolicyPublicKeyPath =
        managedString(key::privacyPolicyPublicKeyPath, variable::privacyPolicyPublicKeyPath);
    c.privacyPolicyID = managedString(key::privacyPolicyID, variable::privacyPolicyID);
    c.privacyPolicyMinimumRevision =
        managedInteger(key::privacyPolicyMinimumRevision, variable::privacyPolicyMinimumRevision);
    c.privacyPolicyStateDirectory =
        managedString(key::privacyPolicyStateDirectory, variable::privacyPolicyStateDirectory);
    // The default directory is filled in only when a policy is configured; otherwise the field
    // stays unset.
    if (!c.privacyPolicyStateDirectory && c.privacyPolicyPath) {
        c.privacyPolicyStateDirectory = defaultPrivacyPolicyStateDirectory();
    }
    c.privacyReceiptPath = managedString(key::privacyReceiptPath, variable::privacyReceiptPath);
    c.extensionLimits = managedExtensionLimits();
    c.auditForward = managedJSON(key::auditForward, variable::auditForward);
    // A profile can set this to true or false, but the variable can only turn it on: "1" gives
    // true, and other text leaves the field unset.
    if (d.objectIsForced(key::auditRequired)) {
        c.auditRequired = d.boolValue(key::auditRequired);
    } else if (variable(variable::auditRequired) == QStringLiteral("1")) {
        c.auditRequired = true;
    }
    c.knowledgeEmbeddingManaged = ManagedKnowledgeEmbedding::read(d.objectIsForced(key::knowledgeEmbedding),
                                                                  d.value(key::knowledgeEmbedding));

    // This has to follow the loading of the provider, the consent and the switches. Done earlier,
    // the acceptance and the remote access it grants would be overwritten by the stored values.
    if (d.objectIsForced(key::ollamaURL)) c.acceptAdministratorsEndpoint();
    return c;
}

// Tests the holders from strongest to weakest, and the first match wins. validatedSettingAside()
// relies on the answer to decide whose value gives way first.
SettingSource AppConfigurationStore::sourceOf(const QString& name) const {
    if (defaults_.objectIsForced(name)) return SettingSource::administrator;
    // A readable variable outranks the settings file for these switches, so it must be tested
    // before the stored value is.
    const SwitchSetting* row = switchSetting(name);
    if (row && row->source == SwitchSource::variableFirst && isLocked(*row))
        return SettingSource::environment;
    if (defaults_.contains(name)) return SettingSource::settingsFile;
    // A switch has at most one variable, while another setting may list several, as the endpoint
    // does. A name in neither table has none and ends up as built in.
    const QStringList variables = row ? QStringList{row->variable}
                                      : (valueSetting(name) ? valueSetting(name)->variables : QStringList());
    for (const QString& set : variables) {
        if (!set.isEmpty() && environment_.contains(set)) return SettingSource::environment;
    }
    return SettingSource::builtIn;
}

// The settlement asks for sources by key, so it gets a callback into this store, which is used
// only while the call runs.
SettledConfiguration AppConfigurationStore::loadSettled() const {
    return load().validatedSettingAside([this](const QString& name) { return sourceOf(name); });
}

// Tells whether the endpoint shown is the environment's and not one the person typed. save() uses
// this to keep a password from such an address out of the settings file.
bool AppConfigurationStore::isEnvironmentEndpoint(const QString& endpoint, AIProvider provider) const {
    // A stored endpoint hides the variables in load(), so the address in force cannot be theirs.
    if (defaults_.contains(key::ollamaURL)) return false;
    const std::optional<QString> set =
        variable(variable::endpointURL) ? variable(variable::endpointURL) : variable(variable::ollamaURL);
    if (!set) return false;
    // Both spellings are compared because the configuration may have been through validated()
    // already, which for Ollama turns a bare server address into its chat endpoint.
    return endpoint == *set || endpoint == AppConfiguration::normalizedEndpoint(*set, provider);
}

// Lists the keys that save() must not touch: the person left them alone, and what is stored
// differs from the fallback in force. With a stored timeout of 500 the form shows 30000; saving it
// unchanged keeps 500 in the file, while typing 60000 replaces it.
QStringList AppConfigurationStore::keysLeftAsStored(const AppConfiguration& c) const {
    const AppConfiguration theirs = load();
    const SettledConfiguration settled =
        theirs.validatedSettingAside([this](const QString& name) { return sourceOf(name); });
    // With nothing set aside the form showed the loaded values themselves, so there is no stored
    // value to protect.
    if (settled.setAside.isEmpty()) return {};
    const AppConfiguration& inForce = settled.configuration;
    // The provider and what goes with it are chosen together: whoever changed any of them chose the
    // connection shown, its provider included.
    const bool connectionChosen =
        c.provider != inForce.provider ||
        AppConfiguration::fields(c.provider, c) != AppConfiguration::fields(inForce.provider, inForce);
    // The yardstick for the last test in the loop, computed once because the configuration in
    // force does not change there.
    const AppConfiguration::Validation running = inForce.validated();
    QStringList kept;
    for (const TableSetting& setting : everySetting()) {
        // A newly chosen connection is written as a whole. Holding back one part would mix the old
        // endpoint or model with the new provider.
        if (connectionChosen && isConnection(setting.key)) continue;
        // Copies this one setting from the form onto the values in force. A difference means the
        // person changed it, and it must be written.
        AppConfiguration saved = inForce;
        setting.copy(c, saved);
        if (saved != inForce) continue;  // changed
        // Theirs, where it is no other spelling of the value in force (a trimmed model, say).
        AppConfiguration own = inForce;
        setting.copy(theirs, own);
        // The loaded value is put in alone and validated. An equal outcome means it was just
        // another spelling and may be overwritten; an error or a different result means it is
        // worth keeping.
        if (own.validated() != running) kept << setting.key;
    }
    return kept;
}

// The keys to leave alone are worked out before the first write, because that reads the same
// preferences this method is about to change.
void AppConfigurationStore::save(const AppConfiguration& c) {
    auto& d = defaults_;
    // A value that only gave way stays the person's own, as stored.
    const QStringList leftAsStored = keysLeftAsStored(c);
    const auto writes = [&](const QString& name) { return !leftAsStored.contains(name); };
    // No value removes the key instead of storing an empty text, which load() would take for a
    // stored value.
    const auto setOrRemove = [&](const QString& name, const std::optional<QString>& text) {
        if (text) {
            d.setValue(name, *text);
        } else {
            d.remove(name);
        }
    };

    if (writes(key::provider) && !d.objectIsForced(key::provider))
        d.setValue(key::provider, rawValue(c.provider));
    // The environment's password stays in the environment.
    if (writes(key::ollamaURL) && !d.objectIsForced(key::ollamaURL) &&
        !(urlCarriesUserInfo(c.ollamaURL) && isEnvironmentEndpoint(c.ollamaURL, c.provider)))
        d.setValue(key::ollamaURL, c.ollamaURL);
    // An administrator's model is not copied into the person's settings, where it would outlast
    // the profile that set it.
    if (writes(key::model) && !d.objectIsForced(key::model)) d.setValue(key::model, c.model);
    if (writes(key::timeoutMilliseconds)) d.setValue(key::timeoutMilliseconds, c.timeoutMilliseconds);
    // The flag goes with the temperature.
    if (writes(key::temperature)) {
        // The flag is true exactly when there is no number. Clearing the field stores true and
        // removes the number; 0.7 stores false and 0.7. Writing one without the other would let
        // load() pick up an old choice.
        d.setValue(key::temperatureUsesDefault, !c.temperature);
        if (c.temperature) {
            d.setValue(key::temperature, *c.temperature);
        } else {
            d.remove(key::temperature);
        }
    }
    if (writes(key::contextTokens)) {
        if (c.contextTokens) {
            d.setValue(key::contextTokens, *c.contextTokens);
        } else {
            // With the key gone, the next load consults the variable again before leaving the
            // choice to the model.
            d.remove(key::contextTokens);
        }
    }
    if (writes(key::hotKey)) d.setValue(key::hotKey, rawValue(c.hotKey));
    // Consent is written without asking writes(), so it follows the configuration passed in even
    // where other connection values are left as stored.
    saveConsent(c);
    if (writes(key::anthropicWorkspaceID)) setOrRemove(key::anthropicWorkspaceID, c.anthropicWorkspaceID);
    d.setValue(key::metricEmbeddingURL, c.metricEmbeddingURL);
    d.setValue(key::metricEmbeddingModel, c.metricEmbeddingModel);
    // Not chosen leaves an earlier choice in place.
    if (fromRawValue<MetricEmbeddingProvider>(c.metricEmbeddingProvider)) {
        d.setValue(key::metricEmbeddingProvider, c.metricEmbeddingProvider);
    }
    // A switch its variable decides is left as stored; the others are written as they always were.
    for (const SwitchSetting& row : switchSettings()) {
        // Rows not marked savedByStore are left untouched here. Storing a switch decided by its
        // variable would turn the environment's choice into the person's own once the variable is
        // gone.
        if (!row.savedByStore || (row.source == SwitchSource::variableFirst && isLocked(row))) continue;
        if (!writes(row.key)) continue;
        d.setValue(row.key, c.*row.member);
    }
}

// Both halves are written or removed in one call. A half left behind would bring part of a
// withdrawn consent back with the next load.
void AppConfigurationStore::saveConsent(const AppConfiguration& c) {
    if (c.cloudConsentProvider) {
        defaults_.setValue(key::cloudConsentProvider, rawValue(*c.cloudConsentProvider));
    } else {
        defaults_.remove(key::cloudConsentProvider);
    }
    if (c.cloudConsentEndpoint) {
        defaults_.setValue(key::cloudConsentEndpoint, *c.cloudConsentEndpoint);
    } else {
        defaults_.remove(key::cloudConsentEndpoint);
    }
}

// Returns true only when the stored consent was rewritten or removed. A forced, missing or
// login-free address is left as it is and gives false.
bool AppConfigurationStore::removeLoginFromStoredConsent() {
    if (defaults_.objectIsForced(key::cloudConsentEndpoint)) return false;
    const std::optional<QString> stored = defaults_.stringValue(key::cloudConsentEndpoint);
    if (!stored || !urlCarriesUserInfo(*stored)) return false;
    // An address whose login cannot be taken out counts as no consent: it goes, password and all.
    if (const auto plain = AppConfiguration::consentAddress(stored->trimmed())) {
        defaults_.setValue(key::cloudConsentEndpoint, *plain);
    } else {
        defaults_.remove(key::cloudConsentEndpoint);
    }
    return true;
}

// The login check comes before the first write, so a refusal leaves all three embedding settings
// as they were.
std::optional<AppConfigurationError> AppConfigurationStore::saveMetricEmbedding(const AppConfiguration& c) {
    auto& d = defaults_;
    const AppConfiguration inForce = load();
    // Written as the person's own: not forced, and a change or a value they already hold.
    const auto theirs = [&](const QString& name, const QString& value, const QString& current) {
        // An unchanged value that came from a variable or a default is not stored, so it keeps
        // following its source. If the key is already stored, or the text differs from the one in
        // force, it is written.
        return !d.objectIsForced(name) && (value != current || d.contains(name));
    };
    // Only what this save would store is judged: an administrator's or the environment's endpoint is not
    // the person's to fix, and refusing it would refuse every save.
    if (theirs(key::metricEmbeddingURL, c.metricEmbeddingURL, inForce.metricEmbeddingURL) &&
        urlCarriesUserInfo(c.metricEmbeddingURL))
        return AppConfigurationError::metricEmbeddingEndpointCarriesUserInfo;
    const auto write = [&](const QString& name, const QString& value, const QString& current) {
        if (theirs(name, value, current)) d.setValue(name, value);
    };
    write(key::metricEmbeddingURL, c.metricEmbeddingURL, inForce.metricEmbeddingURL);
    write(key::metricEmbeddingModel, c.metricEmbeddingModel, inForce.metricEmbeddingModel);
    // An empty provider means not chosen and is not written, so an earlier choice stays in the
    // file.
    if (fromRawValue<MetricEmbeddingProvider>(c.metricEmbeddingProvider)) {
        write(key::metricEmbeddingProvider, c.metricEmbeddingProvider, inForce.metricEmbeddingProvider);
    }
    return std::nullopt;
}

QMap<QString, QString> AppConfigurationStore::managedSnapshot() const {
    // The reload comes before the loop so that the forced test and the values read below both work
    // on the refreshed state.
    defaults_.reloadManaged();
    QMap<QString, QString> snapshot;
    for (const QString& name : Key::managed()) {
        // Keys that are not forced are left out altogether, so lifting a lock alters the snapshot
        // just as a new value does.
        if (defaults_.objectIsForced(name)) snapshot.insert(name, describe(defaults_.value(name)));
    }
    return snapshot;
}

// Describes the configuration as loaded and does not open the policy, which is why the text says
// it is verified at use.
QString AppConfigurationStore::privacyGatewaySummary() const {
    const AppConfiguration c = load();
    if (!c.privacyPolicyPath) return QStringLiteral("Privacy gateway: Not configured");
    // managedString() accepts a forced value or the variable and nothing else, so a path that is
    // not forced must come from the environment.
    const QString source = defaults_.objectIsForced(key::privacyPolicyPath)
                               ? QStringLiteral("managed config")
                               : QStringLiteral("environment config");
    const QString identity = c.privacyPolicyID ? QStringLiteral("expected policy ") + *c.privacyPolicyID
                                               : QStringLiteral("identity checked at request time");
    QString revision;
    if (!c.privacyPolicyMinimumRevision) {
        revision = QStringLiteral("revision not pinned");
    } else if (*c.privacyPolicyMinimumRevision < 1) {
        revision = QStringLiteral("invalid revision policy (requests blocked)");
    } else {
        revision =
            QStringLiteral("revision ") + QString::number(*c.privacyPolicyMinimumRevision) + QLatin1Char('+');
    }
    const QString receipts =
        c.privacyReceiptPath ? QStringLiteral("metadata receipts on") : QStringLiteral("receipts off");
    const QString separator = QStringLiteral(" \u00B7 ");
    return QStringLiteral("Privacy gateway: ") + source + separator + QStringLiteral("verified at use") +
           separator + identity + separator + revision + separator + receipts;
}

}  // namespace quenmar

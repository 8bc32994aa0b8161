/*
 * Two fixed tables describe the user settings: one for on/off switches, one for the other values.
 * A row ties a preference key to its `AppConfiguration` field, its window control and title, any
 * environment variables, and the validation errors on which the setting may give way. Callers walk
 * a table or look a row up by key, and `everySetting()` flattens both into one list whose rows
 * copy a single field from one configuration to another. Each table is built on its first use and
 * stays unchanged, so the spans and row pointers handed out remain valid while the program runs.
 */
#include "app/config/AppSettingsTable.h"

#include <array>
#include <vector>

namespace quenmar {
namespace {

// The field is a template argument, not a parameter, so each instantiation is an ordinary function
// with the same signature whatever the field's type. That lets rows for fields of different types
// keep it in one `copy` slot. Nothing checks that the field matches the row's key: a mismatched
// pair would compile and copy the wrong field.
template <auto member>
void copyMember(const AppConfiguration& from, AppConfiguration& to) {
    to.*member = from.*member;
}

}  // namespace

// `source` picks whether the stored value or the variable is consulted first. Where `fromVariable`
// is given, it turns the variable's text into the switch: for `allowRemoteOllama`, "TRUE" gives
// true but "1" gives false, narrower than `AppConfigurationStore::booleanValue`. For
// `authenticateWithAPIKey` any non-empty text gives true, even "0", because the variable holds a
// key and not a boolean.
std::span<const SwitchSetting> switchSettings() {
    using enum SwitchSource;
    using enum SwitchPlace;
    // The array takes its size from the rows, so adding one needs no count changed. Designated
    // initialisers must follow the order in which the struct declares its fields, and a field left
    // out takes its default. `extensionsEnabled` names no variable, and its `savedByStore = false`
    // matches `AppConfigurationStore::save`, which leaves that key unwritten.
    static const std::array rows{
        SwitchSetting{
            .key = QStringLiteral("allowRemoteOllama"),
            .member = &AppConfiguration::allowRemoteOllama,
            .defaultValue = false,
            .source = storedFirst,
            .variable = QStringLiteral("QUENMAR_ALLOW_REMOTE_OLLAMA"),
            .fromVariable = [](const QString& text) { return text.toLower() == QLatin1String("true"); },
            // The switch belongs to the endpoint.
            .lockedWith = QStringLiteral("ollamaURL"),
            .control = QStringLiteral("remoteCheckbox"),
            .place = connection,
            .title = QStringLiteral("Allow Ollama on another device"),
        },
        SwitchSetting{
            .key = QStringLiteral("authenticateWithAPIKey"),
            .member = &AppConfiguration::authenticateWithAPIKey,
            .defaultValue = false,
            .source = storedFirst,
            // A key in the environment means the endpoint wants one.
            .variable = QStringLiteral("QUENMAR_API_KEY"),
            .fromVariable = [](const QString& text) { return !text.isEmpty(); },
            .control = QStringLiteral("authenticationCheckbox"),
            .place = connection,
            .title = QStringLiteral("Authenticate with a Bearer API key"),
            // Anthropic's endpoints take nothing else, and a plain-HTTP endpoint cannot carry a key.
            .fallsBackOn = {AppConfigurationError::cloudProviderRequiresAuthentication,
                            AppConfigurationError::authenticationRequiresHTTPS},
        },
        SwitchSetting{
            .key = QStringLiteral("allowClipboardFallback"),
            .member = &AppConfiguration::allowClipboardFallback,
            .defaultValue = true,
            .source = variableFirst,
            .variable = QStringLiteral("QUENMAR_ALLOW_CLIPBOARD_FALLBACK"),
            .control = QStringLiteral("clipboardFallbackCheckbox"),
            .place = behaviour,
            .title = QStringLiteral("Allow keyboard/clipboard fallback for compatible apps"),
            .help = QStringLiteral(
                "Some browsers and editors require a temporary clipboard operation. Quenmar marks staged "
                "content as concealed and transient, then restores your clipboard after the paste is "
                "consumed."),
        },
        SwitchSetting{
            .key = QStringLiteral("sendsSurroundingText"),
            .member = &AppConfiguration::sendsSurroundingText,
            .defaultValue = false,
            .source = variableFirst,
            .variable = QStringLiteral("QUENMAR_SEND_SURROUNDING_TEXT"),
            .control = QStringLiteral("surroundingTextCheckbox"),
            .place = behaviour,
            .title = QStringLiteral("Send the text around my selection"),
            .help = QStringLiteral(
                "Off by default: only what you highlight is read and sent. Turned on, Quenmar also sends up "
                "to 500 characters either side, which helps a rewrite match the tone around it and lets a "
                "reply see its thread. With an external provider configured, that surrounding text leaves "
                "your device too. Explain and translate never use it."),
        },
        SwitchSetting{
            .key = QStringLiteral("extensionsEnabled"),
            .member = &AppConfiguration::extensionsEnabled,
            .defaultValue = true,
            .source = storedFirst,
            .savedByStore = false,
            .control = QStringLiteral("extensionsCheckbox"),
            .place = behaviour,
            .title = QStringLiteral("Let Quenmar read databases and other systems"),
            .help = QStringLiteral(
                "Connect Quenmar to systems it may read, such as a PostgreSQL database. Turned off, the "
                "Extensions tab and the /pg command are not there at all."),
            .heldWhileTesting = false,
        },
        SwitchSetting{
            .key = QStringLiteral("checksQuenmarSite"),
            .member = &AppConfiguration::checksQuenmarSite,
            .defaultValue = true,
            .source = variableFirst,
            .variable = QStringLiteral("QUENMAR_CHECK_FOR_UPDATES"),
            .control = QStringLiteral("siteCheckCheckbox"),
            .place = behaviour,
            .title = QStringLiteral("Tell me when a new version is available"),
            .help = QStringLiteral(
                "While this is on, Quenmar asks its website once a day for the number of the current "
                "version. The request carries nothing that identifies you or this computer.\n\n"
                "Turned off, Quenmar cannot tell you when a new version or a fix is published."),
            .heldWhileTesting = false,
        },
    };
    // The span owns nothing, so the array has to be static; a local one would be gone once the
    // function returned.
    return rows;
}

// Null for a key without a switch row, value keys such as "model" included, so callers must test
// the result. The pointer is into the static table and is not the caller's to delete.
const SwitchSetting* switchSetting(const QString& key) {
    for (const SwitchSetting& row : switchSettings()) {
        // The comparison is exact and case-sensitive, and the first match wins, so a key must
        // appear only once in the table.
        if (row.key == key) return &row;
    }
    return nullptr;
}

// One error can be listed by several rows: `authenticationRequiresHTTPS` stands under `provider`,
// `ollamaURL` and the `authenticateWithAPIKey` switch, since changing any of them may cure it. The
// table does not say which gives way first. `hotKey` lists no errors, so none makes it give way.
std::span<const ValueSetting> valueSettings() {
    using enum AppConfigurationError::Case;
    // `keptWith` names a companion key that has no row of its own: looking up
    // "temperatureUsesDefault" finds nothing in either table.
    static const std::array rows{
        ValueSetting{.key = QStringLiteral("provider"),
                     .variables = {QStringLiteral("QUENMAR_PROVIDER")},
                     .control = QStringLiteral("providerPopup"),
                     .copy = copyMember<&AppConfiguration::provider>,
                     .title = QStringLiteral("AI provider"),
                     // What the endpoint and the key must be depends on the provider; it gives way to
                     // another provider, never to its default alone (see `validatedSettingAside`).
                     .fallsBackOn = {remoteEndpointRequiresOptIn, localEndpointMustUseHTTP,
                                     authenticationRequiresHTTPS, cloudProviderRequiresAuthentication}},
        ValueSetting{
            .key = QStringLiteral("ollamaURL"),
            .variables = {QStringLiteral("QUENMAR_ENDPOINT_URL"), QStringLiteral("QUENMAR_OLLAMA_URL")},
            .control = QStringLiteral("endpointField"),
            .copy = copyMember<&AppConfiguration::ollamaURL>,
            .title = QStringLiteral("Endpoint"),
            // The provider's own endpoint is on this computer for Ollama and HTTPS for the others.
            .fallsBackOn = {invalidEndpoint, remoteEndpointRequiresOptIn, localEndpointMustUseHTTP,
                            authenticationRequiresHTTPS}},
        ValueSetting{.key = QStringLiteral("model"),
                     .variables = {QStringLiteral("QUENMAR_MODEL")},
                     .control = QStringLiteral("modelField"),
                     .copy = copyMember<&AppConfiguration::model>,
                     .title = QStringLiteral("Model"),
                     .fallsBackOn = {invalidModel}},
        ValueSetting{.key = QStringLiteral("timeoutMilliseconds"),
                     .variables = {QStringLiteral("QUENMAR_TIMEOUT_MS")},
                     .control = QStringLiteral("timeoutField"),
                     .copy = copyMember<&AppConfiguration::timeoutMilliseconds>,
                     .title = QStringLiteral("Timeout"),
                     .fallsBackOn = {invalidTimeout}},
        ValueSetting{.key = QStringLiteral("temperature"),
                     .variables = {QStringLiteral("QUENMAR_TEMPERATURE")},
                     .control = QStringLiteral("temperatureField"),
                     .keptWith = {QStringLiteral("temperatureUsesDefault")},
                     .copy = copyMember<&AppConfiguration::temperature>,
                     .title = QStringLiteral("Temperature"),
                     .fallsBackOn = {invalidTemperature}},
        ValueSetting{.key = QStringLiteral("contextTokens"),
                     .variables = {QStringLiteral("QUENMAR_CONTEXT_TOKENS")},
                     .control = QStringLiteral("contextTokensField"),
                     .copy = copyMember<&AppConfiguration::contextTokens>,
                     .title = QStringLiteral("Context window"),
                     .fallsBackOn = {invalidContextTokens}},
        ValueSetting{.key = QStringLiteral("hotKey"),
                     .variables = {QStringLiteral("QUENMAR_HOTKEY")},
                     .control = QStringLiteral("hotKeyPopup"),
                     .copy = copyMember<&AppConfiguration::hotKey>,
                     .title = QStringLiteral("Global shortcut")},
        ValueSetting{.key = QStringLiteral("anthropicWorkspaceID"),
                     .control = QStringLiteral("workspaceIDField"),
                     .copy = copyMember<&AppConfiguration::anthropicWorkspaceID>,
                     .title = QStringLiteral("Workspace ID"),
                     .fallsBackOn = {invalidAnthropicWorkspaceID}},
    };
    return rows;
}

// Switch keys give null here, which lets `settingTitle` go on to the other table.
const ValueSetting* valueSetting(const QString& key) {
    for (const ValueSetting& row : valueSettings()) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

// Overwrites one field of `to` and leaves the rest as it was.
void TableSetting::copy(const AppConfiguration& from, AppConfiguration& to) const {
    // The function must be tested first: value rows carry one and leave `member` unset, while
    // switch rows carry a null function and a member pointer.
    if (copyValue) {
        copyValue(from, to);
    } else {
        to.*member = from.*member;
    }
}

// Values come before switches, each in its table's order: 8 and 6 rows make 14, with `provider` at
// index 0 and `allowRemoteOllama` at index 8.
std::span<const TableSetting> everySetting() {
    // The lambda runs once, when the static is initialised, so the vector is complete before a
    // span of it is handed out and cannot reallocate afterwards.
    static const std::vector<TableSetting> rows = [] {
        std::vector<TableSetting> all;
        // These initialisers are positional, so reordering the fields of `TableSetting` means
        // changing both loops.
        for (const ValueSetting& row : valueSettings()) all.push_back({row.key, row.fallsBackOn, row.copy});
        for (const SwitchSetting& row : switchSettings())
            all.push_back({row.key, row.fallsBackOn, nullptr, row.member});
        return all;
    }();
    return rows;
}

// No key is in both tables, so the order of the two lookups does not affect the result.
QString settingTitle(const QString& key) {
    if (const ValueSetting* row = valueSetting(key)) return row->title;
    if (const SwitchSetting* row = switchSetting(key)) return row->title;
    // An unknown key yields an empty title and no error.
    return {};
}

}  // namespace quenmar

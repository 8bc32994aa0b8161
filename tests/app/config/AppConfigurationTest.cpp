/*
 * Checks how the application settings are validated, normalised, repaired and described to the
 * person. Validation yields either a normalised copy or the first error found, and two small
 * helpers unpack that result for the tests. Many tests are tables whose rows change a default
 * configuration and state the outcome. The repair tests build the expected configuration by hand
 * and compare it, once validated, with the settled one. The rest cover host classification, the
 * notices and consent that depend on the endpoint, the starting fields of each provider, and the
 * managed embedding value with the environment variables made from it.
 */
#include "app/config/AppConfiguration.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace quenmar;
using Exposure = AppConfiguration::EndpointExposure;

namespace {

// Gives nullopt when validation passed, so one table field can state either a pass or the exact
// error.
std::optional<AppConfigurationError> errorOf(const AppConfiguration::Validation& validation) {
    if (const auto* error = std::get_if<AppConfigurationError>(&validation)) return *error;
    return std::nullopt;
}

// Returns the normalised copy, not the input. When validation fails it records a test failure and
// returns the defaults, so the caller carries on without a null pointer. The message may
// dereference the error because gtest evaluates streamed text only when the expectation has
// failed.
AppConfiguration validOrFail(const AppConfiguration& configuration) {
    const auto validation = configuration.validated();
    const auto* valid = std::get_if<AppConfiguration>(&validation);
    EXPECT_NE(valid, nullptr) << "error: " << errorOf(validation)->message().toStdString();
    return valid ? *valid : AppConfiguration{};
}

// The ollamaURL field holds the endpoint of whichever provider is selected, not just Ollama's. The
// model keeps its default, which is not blank and so passes validation.
AppConfiguration openAIAt(const QString& endpoint, bool authenticate) {
    AppConfiguration c;
    c.provider = AIProvider::openAI;
    c.ollamaURL = endpoint;
    c.authenticateWithAPIKey = authenticate;
    return c;
}

// Anthropic needs both HTTPS and the key switch, so a test aimed at some later check has to pass
// an https endpoint and true here.
AppConfiguration anthropicAt(const QString& endpoint, bool authenticate) {
    AppConfiguration c;
    c.provider = AIProvider::anthropic;
    c.ollamaURL = endpoint;
    c.authenticateWithAPIKey = authenticate;
    return c;
}

}  // namespace

TEST(AppConfiguration, DefaultsAreTheBuiltInConfiguration) {
    const AppConfiguration c;
    EXPECT_EQ(c.provider, AIProvider::ollama);
    EXPECT_EQ(c.ollamaURL, "http://127.0.0.1:11434/api/chat");
    EXPECT_EQ(c.model, "gemma3");
    EXPECT_FALSE(c.allowRemoteOllama);
    EXPECT_EQ(c.timeoutMilliseconds, 30000);
    EXPECT_FALSE(c.temperature);
    EXPECT_FALSE(c.contextTokens);
    EXPECT_EQ(c.hotKey, HotKeyChoice::commandShiftR);
    EXPECT_TRUE(c.allowClipboardFallback);
    EXPECT_FALSE(c.sendsSurroundingText);
    EXPECT_TRUE(c.checksQuenmarSite);
    EXPECT_TRUE(c.extensionsEnabled);
    EXPECT_EQ(c.knowledgeEmbeddingManaged, ManagedKnowledgeEmbedding::absent());
    // The defaults have to pass validation themselves, because repair puts them in place of values
    // that fail.
    EXPECT_EQ(errorOf(c.validated()), std::nullopt);
}

TEST(AppConfiguration, ValidationChecksRunInOrderAndTheFirstFailureDecides) {
    struct Case {
        const char* name;
        // Applied to a default configuration, which passes as it stands, so an error can come only
        // from what the row changes. Some rows replace the whole record through the helpers above.
        std::function<void(AppConfiguration&)> change;
        std::optional<AppConfigurationError> expected;
    };
    using E = AppConfigurationError;
    // The rows with several bad values fix the order: model before endpoint, temperature before
    // context window, context window before timeout. The numeric ranges are tested on both sides
    // of their limits, as in 511 refused and 512 accepted. NaN has its own row because it compares
    // false with both limits, so a test for "below 0 or above 2" would let it through.
    const Case cases[] = {
        {"blank model before bad endpoint",
         [](auto& c) {
             // Both values are bad, and the model's error is the one reported. A name made only of
             // blanks counts as no name.
             c.model = " \n";
             c.ollamaURL = "nonsense";
         },
         E::invalidModel},
        {"no scheme", [](auto& c) { c.ollamaURL = "localhost:11434"; }, E::invalidEndpoint},
        {"no host", [](auto& c) { c.ollamaURL = "http://"; }, E::invalidEndpoint},
        {"ftp", [](auto& c) { c.ollamaURL = "ftp://127.0.0.1/"; }, E::invalidEndpoint},
        {"space in host", [](auto& c) { c.ollamaURL = "http://local host/"; }, E::invalidEndpoint},
        {"empty endpoint", [](auto& c) { c.ollamaURL = ""; }, E::invalidEndpoint},
        {"ollama 127.0.0.2 without opt-in", [](auto& c) { c.ollamaURL = "http://127.0.0.2:11434/api/chat"; },
         E::remoteEndpointRequiresOptIn},
        {"ollama https localhost", [](auto& c) { c.ollamaURL = "https://localhost:11434/api/chat"; },
         E::localEndpointMustUseHTTP},
        {"ollama remote with opt-in over http",
         [](auto& c) {
             // With the opt-in, Ollama on another host may use plain HTTP as long as no key is
             // sent.
             c.allowRemoteOllama = true;
             c.ollamaURL = "http://gpu.example.com:11434/api/chat";
         },
         std::nullopt},
        {"ollama local with key over http", [](auto& c) { c.authenticateWithAPIKey = true; },
         E::authenticationRequiresHTTPS},
        {"ollama remote with key over https",
         [](auto& c) {
             // Sending a key is what brings in the HTTPS requirement; this row has the opt-in, the
             // key and https, so it passes.
             c.allowRemoteOllama = true;
             c.authenticateWithAPIKey = true;
             c.ollamaURL = "https://gpu.example.com/api/chat";
         },
         std::nullopt},
        {"openai local http without key",
         [](auto& c) { c = openAIAt("http://localhost:8080/v1/responses", false); }, std::nullopt},
        {"openai local http with key",
         [](auto& c) { c = openAIAt("http://localhost:8080/v1/responses", true); }, std::nullopt},
        {"openai private http", [](auto& c) { c = openAIAt("http://10.0.0.5/v1/responses", false); },
         E::authenticationRequiresHTTPS},
        {"openai http on a name beginning 127.",
         [](auto& c) { c = openAIAt("http://127.attacker.example/v1/responses", true); },
         E::authenticationRequiresHTTPS},
        {"anthropic http without key",
         [](auto& c) { c = anthropicAt("http://api.anthropic.com/v1/messages", false); },
         E::authenticationRequiresHTTPS},
        {"anthropic https without key",
         [](auto& c) { c = anthropicAt("https://api.anthropic.com/v1/messages", false); },
         E::cloudProviderRequiresAuthentication},
        {"anthropic bad workspace",
         [](auto& c) {
             c = anthropicAt("https://api.anthropic.com/v1/messages", true);
             // Trimming leaves ws_123, which still lacks the wrkspc_ prefix, so it is the prefix
             // that fails and not the blanks.
             c.anthropicWorkspaceID = " ws_123 ";
         },
         E::invalidAnthropicWorkspaceID},
        {"anthropic bare prefix workspace",
         [](auto& c) {
             c = anthropicAt("https://api.anthropic.com/v1/messages", true);
             // Only the prefix is checked; nothing has to follow it.
             c.anthropicWorkspaceID = "wrkspc_";
         },
         std::nullopt},
        {"openai ignores workspace",
         [](auto& c) {
             c = openAIAt("https://api.openai.com/v1/responses", true);
             // The workspace is judged for Anthropic alone, so a value that would fail there
             // passes here.
             c.anthropicWorkspaceID = "not-checked";
         },
         std::nullopt},
        {"temperature 1.5 openai",
         [](auto& c) {
             c = openAIAt("https://api.openai.com/v1/responses", true);
             // The upper limit depends on the provider: 1.5 lies within 0 to 2 here, but fails for
             // Anthropic in the next row, where the limit is 1.
             c.temperature = 1.5;
         },
         std::nullopt},
        {"temperature 1.5 anthropic",
         [](auto& c) {
             c = anthropicAt("https://api.anthropic.com/v1/messages", true);
             c.temperature = 1.5;
         },
         E::invalidTemperature},
        {"temperature 1 anthropic",
         [](auto& c) {
             c = anthropicAt("https://api.anthropic.com/v1/messages", true);
             // Anthropic's upper limit is itself allowed.
             c.temperature = 1.0;
         },
         std::nullopt},
        {"temperature 0", [](auto& c) { c.temperature = 0.0; }, std::nullopt},
        {"temperature 2", [](auto& c) { c.temperature = 2.0; }, std::nullopt},
        {"temperature negative", [](auto& c) { c.temperature = -0.1; }, E::invalidTemperature},
        {"temperature nan", [](auto& c) { c.temperature = std::nan(""); }, E::invalidTemperature},
        {"temperature infinite", [](auto& c) { c.temperature = std::numeric_limits<double>::infinity(); },
         E::invalidTemperature},
        {"temperature before context",
         [](auto& c) {
             // All three values are out of range, so the answer shows which check runs first.
             c.temperature = 3.0;
             c.contextTokens = 1;
             c.timeoutMilliseconds = 1;
         },
         E::invalidTemperature},
        {"context 511", [](auto& c) { c.contextTokens = 511; }, E::invalidContextTokens},
        {"context 512", [](auto& c) { c.contextTokens = 512; }, std::nullopt},
        {"context 2000000", [](auto& c) { c.contextTokens = 2000000; }, std::nullopt},
        {"context 2000001", [](auto& c) { c.contextTokens = 2000001; }, E::invalidContextTokens},
        {"context before timeout",
         [](auto& c) {
             c.contextTokens = 1;
             c.timeoutMilliseconds = 1;
         },
         E::invalidContextTokens},
        {"timeout 999", [](auto& c) { c.timeoutMilliseconds = 999; }, E::invalidTimeout},
        {"timeout 1000", [](auto& c) { c.timeoutMilliseconds = 1000; }, std::nullopt},
        {"timeout 300000", [](auto& c) { c.timeoutMilliseconds = 300000; }, std::nullopt},
        {"timeout 300001", [](auto& c) { c.timeoutMilliseconds = 300001; }, E::invalidTimeout},
    };
    for (const Case& test : cases) {
        AppConfiguration c;
        test.change(c);
        EXPECT_EQ(errorOf(c.validated()), test.expected) << test.name;
    }
}

// A password in an endpoint is refused where it is typed, never in what is stored: a store an earlier
// version wrote with one must not fail launch, whose fallback would lose every other setting.
TEST(AppConfiguration, AUserNameOrPasswordInAnEndpointIsRefusedOnlyAsTyped) {
    using E = AppConfigurationError;
    // Both endpoints carry a user name and password, so the two ways of validating can be compared
    // on the same record.
    AppConfiguration stored;
    stored.provider = AIProvider::openAI;
    stored.authenticateWithAPIKey = true;
    stored.ollamaURL = "https://u:p@gw.example/v1";
    stored.metricEmbeddingURL = "https://svc:pw@embed.example/v1/embeddings";
    // Plain validation accepts the user information and leaves it in both URLs unchanged.
    const AppConfiguration valid = validOrFail(stored);
    EXPECT_EQ(valid.ollamaURL, "https://u:p@gw.example/v1");
    EXPECT_EQ(valid.metricEmbeddingURL, stored.metricEmbeddingURL);
    // An administrator's endpoint is not typed in the window: the same as stored.
    EXPECT_EQ(errorOf(stored.validatedAsTyped(false)), std::nullopt);
    // The embedding endpoint is not the General tab's to judge.
    EXPECT_EQ(errorOf(stored.validatedAsTyped(true)), E::endpointCarriesUserInfo);

    struct Case {
        const char* name;
        QString endpoint;
        QString model;
        std::optional<AppConfigurationError> expected;
    };
    // The rows place the user information check after the model and before the rest of the
    // endpoint checks. An @ counts only in front of the host: in the query of /api/chat?for=a@b it
    // is ordinary text and passes.
    const Case cases[] = {
        {"password", "http://admin:pw@127.0.0.1:11434/api/chat", "gemma3", E::endpointCarriesUserInfo},
        // Said before the URL is read at all: a password typed anywhere in it is the news.
        {"user in an endpoint that does not parse", "ftp://admin@local host/", "gemma3",
         E::endpointCarriesUserInfo},
        {"the model first", "http://admin:pw@127.0.0.1:11434/", " ", E::invalidModel},
        {"an @ in the path", "http://127.0.0.1:11434/api/chat?for=a@b", "gemma3", std::nullopt},
        {"the other checks follow", "ftp://127.0.0.1/", "gemma3", E::invalidEndpoint},
    };
    for (const Case& c : cases) {
        AppConfiguration typed;
        typed.ollamaURL = c.endpoint;
        typed.model = c.model;
        // The argument says whether the endpoint was typed by the person; true adds the user
        // information check.
        EXPECT_EQ(errorOf(typed.validatedAsTyped(true)), c.expected) << c.name;
    }
}

TEST(AppConfiguration, EveryErrorHasItsSentence) {
    using E = AppConfigurationError;
    // Written out by hand, so an error added later is covered only once it has a row here. The
    // limits quoted in the sentences, such as 1,000 and 300,000, must stay in step with the checks
    // tested above.
    const std::pair<E, const char*> texts[] = {
        {E::invalidEndpoint, "Enter a valid HTTP or HTTPS provider endpoint."},
        {E::invalidModel, "Enter a model name."},
        {E::remoteEndpointRequiresOptIn, "Enable remote Ollama access to connect outside this computer."},
        {E::localEndpointMustUseHTTP, "The local Ollama endpoint must use HTTP."},
        {E::invalidTimeout, "Timeout must be between 1,000 and 300,000 milliseconds."},
        {E::invalidTemperature,
         "Temperature must be between 0 and 2 (Anthropic: 0 to 1), or blank for defaults."},
        {E::invalidContextTokens,
         "Context window must be between 512 and 2,000,000 tokens, or blank to ask the model."},
        {E::invalidHotKey, "Choose a valid global shortcut."},
        {E::authenticationRequiresHTTPS,
         "Remote OpenAI-compatible endpoints and API-key authentication require HTTPS."},
        {E::cloudProviderRequiresAuthentication, "Anthropic endpoints require API key authentication."},
        {E::cloudConsentRequired, "Review and accept the endpoint data warning before using this provider."},
        {E::invalidAnthropicWorkspaceID, "Anthropic Workspace ID must start with wrkspc_."},
        {E::endpointCarriesUserInfo,
         "Endpoint must not contain a user name or password: use an API key instead."},
        {E::metricEmbeddingEndpointCarriesUserInfo,
         "Embedding endpoint must not contain a user name or password: use the Embedding key field instead."},
        {E::invalidTrustedCA, "Trusted CA must be the full path of an existing file of at most 1 MB."},
    };
    for (const auto& [error, text] : texts) EXPECT_EQ(error.message(), QString::fromUtf8(text));
}

TEST(AppConfiguration, ValidationNormalisesEndpointModelWorkspaceAndConsent) {
    // None of these has a path of its own: the first has nothing after the port, the second just
    // the root slash, the third is padded with blanks. Each becomes the same full chat address.
    for (const char* bare :
         {"http://localhost:11434", "http://localhost:11434/", "  http://localhost:11434\n"}) {
        AppConfiguration c;
        c.ollamaURL = bare;
        EXPECT_EQ(validOrFail(c).ollamaURL, "http://localhost:11434/api/chat") << bare;
    }
    AppConfiguration withPath;
    // An endpoint that already names a path keeps it, so a gateway with its own route is not
    // redirected to /api/chat.
    withPath.ollamaURL = "http://localhost:11434/v1/chat";
    EXPECT_EQ(validOrFail(withPath).ollamaURL, "http://localhost:11434/v1/chat");

    // Only Ollama gets the chat path.
    EXPECT_EQ(validOrFail(openAIAt("http://localhost:8080", false)).ollamaURL, "http://localhost:8080");

    AppConfiguration c = anthropicAt(" https://api.anthropic.com/v1/messages ", true);
    c.model = "  claude \t";
    c.anthropicWorkspaceID = "  wrkspc_42 ";
    // Normalised in the same way as the endpoint. Consent is compared as exact text, so trimming
    // one and not the other would make an accepted endpoint look new.
    c.cloudConsentEndpoint = " https://api.anthropic.com/v1/messages ";
    // This path and the audit setting below are carried through as given; the normalised copy must
    // not drop fields that validation does not judge.
    c.privacyPolicyPath = QString("/etc/policy.json");
    c.auditRequired = true;
    const AppConfiguration valid = validOrFail(c);
    EXPECT_EQ(valid.ollamaURL, "https://api.anthropic.com/v1/messages");
    EXPECT_EQ(valid.model, "claude");
    EXPECT_EQ(valid.anthropicWorkspaceID, QString("wrkspc_42"));
    EXPECT_EQ(valid.cloudConsentEndpoint, QString("https://api.anthropic.com/v1/messages"));
    EXPECT_EQ(valid.privacyPolicyPath, c.privacyPolicyPath);
    EXPECT_EQ(valid.auditRequired, true);

    // Blank workspace becomes unset for every provider; an unparsable consent endpoint is kept as it was.
    AppConfiguration blanks;
    blanks.anthropicWorkspaceID = "   ";
    // Not an endpoint that can be normalised, yet no error either: a stale consent record does not
    // stop the configuration from validating.
    blanks.cloudConsentEndpoint = "not a url";
    const AppConfiguration validBlanks = validOrFail(blanks);
    EXPECT_EQ(validBlanks.anthropicWorkspaceID, std::nullopt);
    EXPECT_EQ(validBlanks.cloudConsentEndpoint, QString("not a url"));

    // Validating a validated configuration changes nothing.
    EXPECT_EQ(validOrFail(valid), valid);
}

TEST(AppConfiguration, FallbackKeepsTheSwitchesAndAdministratorFields) {
    // The endpoint and the blank model would both fail validation, and the other fields are then
    // set so that any loss or reset shows up.
    AppConfiguration c = openAIAt("bad", true);
    c.model = "";
    c.hotKey = HotKeyChoice::commandShiftV;
    c.allowRemoteOllama = true;
    c.allowClipboardFallback = false;
    c.sendsSurroundingText = true;
    c.checksQuenmarSite = false;
    c.extensionsEnabled = false;
    c.privacyPolicyPath = QString("/p");
    c.privacyPolicyPublicKeyPath = QString("/k");
    c.privacyPolicyID = QString("id");
    // Zero here, and false for auditRequired below, are values that a truth test would take for
    // unset; they have to survive as they are.
    c.privacyPolicyMinimumRevision = 0;
    c.privacyPolicyStateDirectory = QString("/s");
    c.privacyReceiptPath = QString("/r");
    c.extensionLimits = QString("{}");
    c.auditForward = QString("{\"a\":1}");
    c.auditRequired = false;
    c.knowledgeEmbeddingManaged = ManagedKnowledgeEmbedding::failed("why");

    // Starts from a full copy and resets six fields, so a change to any other field compared by
    // equality fails the test. The shortcut and the remote Ollama opt-in are among those reset,
    // while the clipboard, surrounding text, site check and extension switches are kept.
    AppConfiguration expected = c;
    const AppConfiguration defaults;
    expected.provider = defaults.provider;
    expected.ollamaURL = defaults.ollamaURL;
    expected.model = defaults.model;
    expected.authenticateWithAPIKey = defaults.authenticateWithAPIKey;
    expected.allowRemoteOllama = defaults.allowRemoteOllama;
    expected.hotKey = defaults.hotKey;
    EXPECT_EQ(c.fallbackPreservingManagedControls(), expected);
}

// Each value that fails a check falls back alone, to what its provider starts with; the check that judges
// a pair (an endpoint and its key, a provider and its key) sets aside the one the table names first whose
// default passes that check, and every other value is kept.
TEST(AppConfiguration, AValueThatFailsFallsBackAlone) {
    using E = AppConfigurationError;
    struct Case {
        const char* name;
        std::function<void(AppConfiguration&)> arrange;
        // The values expected to be replaced, each with the error that caused it, in the order
        // they are reported.
        QList<SetAsideValue> setAside;
        std::function<void(AppConfiguration&)> fallBack;  // what the result differs in from `arrange`'s
    };
    // Captured by reference in one row, which is fine because the table does not outlive this
    // function.
    const QString local = defaultEndpoint(AIProvider::ollama);
    // When a check judges a pair, the outcome depends on whether the provider's default endpoint
    // would pass. Ollama's default is plain HTTP, so swapping the endpoint cannot allow a key and
    // the key switch goes off. The OpenAI default is HTTPS, so there the endpoint is swapped and
    // the key stays on.
    const Case cases[] = {
        {"nothing fails", [](AppConfiguration&) {}, {}, [](AppConfiguration&) {}},
        {"a key over the local endpoint's plain HTTP",
         [](AppConfiguration& c) { c.authenticateWithAPIKey = true; },
         {{"authenticateWithAPIKey", E::authenticationRequiresHTTPS}},
         [](AppConfiguration& c) { c.authenticateWithAPIKey = false; }},
        // The endpoint's default would fail the same way: the endpoint is kept and the key goes.
        {"a key over the local endpoint's plain HTTP, spelled another way",
         [](AppConfiguration& c) {
             c.ollamaURL = "http://localhost:11434/api/chat";
             c.authenticateWithAPIKey = true;
         },
         {{"authenticateWithAPIKey", E::authenticationRequiresHTTPS}},
         [](AppConfiguration& c) { c.authenticateWithAPIKey = false; }},
        {"a key over Ollama elsewhere on plain HTTP",
         [](AppConfiguration& c) {
             c.ollamaURL = "http://10.0.0.5:11434/api/chat";
             // The opt-in stays on, so once the key is off this remote HTTP endpoint is valid and
             // does not have to be replaced.
             c.allowRemoteOllama = true;
             c.authenticateWithAPIKey = true;
         },
         {{"authenticateWithAPIKey", E::authenticationRequiresHTTPS}},
         [](AppConfiguration& c) { c.authenticateWithAPIKey = false; }},
        {"Anthropic without its key",
         [](AppConfiguration& c) {
             // The key switch starts on for Anthropic, so falling back to the provider's starting
             // value turns it on here, where the Ollama rows turn it off.
             c.provider = AIProvider::anthropic;
             c.ollamaURL = defaultEndpoint(AIProvider::anthropic);
             c.model = "claude-x";
         },
         {{"authenticateWithAPIKey", E::cloudProviderRequiresAuthentication}},
         [](AppConfiguration& c) { c.authenticateWithAPIKey = true; }},
        {"Ollama elsewhere without remote access",
         [](AppConfiguration& c) { c.ollamaURL = "http://10.0.0.5:11434/api/chat"; },
         {{"ollamaURL", E::remoteEndpointRequiresOptIn}},
         [&](AppConfiguration& c) { c.ollamaURL = local; }},
        {"OpenAI-compatible over plain HTTP elsewhere",
         [](AppConfiguration& c) {
             c = openAIAt("http://10.0.0.5/v1/responses", true);
             // The model is the person's own and passes its check, so it stays when the endpoint
             // is replaced.
             c.model = "gpt-corp";
         },
         {{"ollamaURL", E::authenticationRequiresHTTPS}},
         [](AppConfiguration& c) { c.ollamaURL = defaultEndpoint(AIProvider::openAI); }},
        {"every value a check judges alone, at once",
         [](AppConfiguration& c) {
             // The provider and key are sound and the six other values set here are bad. Plain
             // validation would stop at the model; settling goes on until all six are replaced and
             // lists them in the order the checks run.
             c.provider = AIProvider::anthropic;
             c.ollamaURL = "http://api.example/v1/messages";
             c.authenticateWithAPIKey = true;
             c.model = " ";
             c.anthropicWorkspaceID = "w";
             c.temperature = 1.5;
             c.contextTokens = 10;
             c.timeoutMilliseconds = -1;
         },
         {{"model", E::invalidModel},
          {"ollamaURL", E::authenticationRequiresHTTPS},
          {"anthropicWorkspaceID", E::invalidAnthropicWorkspaceID},
          {"temperature", E::invalidTemperature},
          {"contextTokens", E::invalidContextTokens},
          {"timeoutMilliseconds", E::invalidTimeout}},
         [](AppConfiguration& c) {
             // The replacements for the model and the endpoint come from the provider that was
             // kept, Anthropic, and not from the built-in Ollama configuration.
             c.model = defaultModel(AIProvider::anthropic);
             c.ollamaURL = defaultEndpoint(AIProvider::anthropic);
             c.anthropicWorkspaceID.reset();
             c.temperature.reset();
             c.contextTokens.reset();
             c.timeoutMilliseconds = 30000;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values no check judges, which a fallback of the whole record would lose.
        AppConfiguration loaded;
        c.arrange(loaded);
        // Set after arrange has run, because some rows assign a whole new record and would wipe
        // anything set earlier.
        loaded.hotKey = HotKeyChoice::controlOptionR;
        loaded.metricEmbeddingURL = "https://embed.example/v1/embeddings";
        loaded.metricEmbeddingModel = "nomic-embed-text";
        loaded.sendsSurroundingText = true;
        loaded.privacyPolicyPath = QString("/p");
        // Copied after the extra values are in place, so only what the row's fallBack changes may
        // differ in the result.
        AppConfiguration expected = loaded;
        c.fallBack(expected);

        const SettledConfiguration settled = loaded.validatedSettingAside();
        // What is set aside, and by which check (the words are the notice's).
        QList<SetAsideValue> found = settled.setAside;
        // The rows leave the reason blank, so it is cleared on this copy before comparing. The
        // wording is checked in the administrator test below.
        for (SetAsideValue& value : found) value.reason.clear();
        EXPECT_EQ(found, c.setAside);
        // Settling returns a normalised configuration, so the expected one is validated too. This
        // also proves that the repaired record passes.
        EXPECT_EQ(settled.configuration, validOrFail(expected));
    }
}

// An administrator's value gives way only where none of the person's can: theirs go first, down to their
// provider, which gives way to another the administrator's values work with, taking along what no one set.
TEST(AppConfiguration, AnAdministratorsValueGivesWayLast) {
    using E = AppConfigurationError;
    using S = SettingSource;
    struct Case {
        const char* name;
        // Who set each value decides what may move. A built-in value can follow the provider to
        // its new defaults, while one the person set stays unless it fails a check.
        QMap<QString, S> sources;  // anything else is the person's
        std::function<void(AppConfiguration&)> arrange;
        // Each entry holds the name of the value, the error, the names of the administrator's
        // values it gave way to, and the sentence for the notice.
        QList<SetAsideValue> setAside;
        std::function<void(AppConfiguration&)> fallBack;
    };
    const QString local = "http://127.0.0.1:11434/api/chat";
    const Case cases[] = {
        {"an administrator's local endpoint under the person's Anthropic",
         {{"ollamaURL", S::administrator}, {"model", S::builtIn}, {"anthropicWorkspaceID", S::builtIn}},
         [&](AppConfiguration& c) {
             // Anthropic needs HTTPS, but the administrator fixed a plain HTTP endpoint, so the
             // provider moves to Ollama. The key switch then still fails over HTTP and is set
             // aside in turn, which is why this row lists two values. The model was built in and
             // changes to Ollama's default.
             c.provider = AIProvider::anthropic;
             c.ollamaURL = local;
             c.model = defaultModel(AIProvider::anthropic);
             c.authenticateWithAPIKey = true;
         },
         {{"provider", E::authenticationRequiresHTTPS, {"ollamaURL"}, "Anthropic endpoints require HTTPS."},
          {"authenticateWithAPIKey",
           E::authenticationRequiresHTTPS,
           {"ollamaURL"},
           "API-key authentication requires HTTPS."}},
         [](AppConfiguration& c) {
             c.provider = AIProvider::ollama;
             c.model = defaultModel(AIProvider::ollama);
             c.authenticateWithAPIKey = false;
         }},
        {"an administrator's remote endpoint and no key under the person's Anthropic",
         {{"ollamaURL", S::administrator}, {"authenticateWithAPIKey", S::administrator}},
         [](AppConfiguration& c) {
             // Both the endpoint and the switched-off key are the administrator's, and Anthropic
             // requires a key, so only the provider can give way. The model has no source listed
             // and therefore counts as the person's, so claude-x stays even under Ollama.
             c.provider = AIProvider::anthropic;
             c.ollamaURL = "https://llm.corp.example/api/chat";
             c.model = "claude-x";
         },
         {{"provider",
           E::cloudProviderRequiresAuthentication,
           {"authenticateWithAPIKey"},
           "Anthropic endpoints require API key authentication."}},
         // The administrator's endpoint counts as allowed off this computer for Ollama too.
         [](AppConfiguration& c) {
             c.provider = AIProvider::ollama;
             c.allowRemoteOllama = true;
         }},
        {"an administrator's key under the person's local Ollama",
         {{"authenticateWithAPIKey", S::administrator}, {"ollamaURL", S::builtIn}, {"model", S::builtIn}},
         [](AppConfiguration& c) { c.authenticateWithAPIKey = true; },
         {{"provider",
           E::authenticationRequiresHTTPS,
           {"authenticateWithAPIKey"},
           "API-key authentication requires HTTPS."}},
         [](AppConfiguration& c) {
             // The key has to stay on, which plain HTTP Ollama does not allow, so the provider
             // moves to one whose default endpoint is HTTPS. Anthropic's defaults would accept a
             // key as well, so this row also fixes which provider is tried first. The endpoint and
             // the model were built in and move along.
             c.provider = AIProvider::openAI;
             c.ollamaURL = defaultEndpoint(AIProvider::openAI);
             c.model = defaultModel(AIProvider::openAI);
         }},
        // The person's endpoint mends it alone: the provider stays.
        {"an administrator's provider over the person's plain HTTP",
         {{"provider", S::administrator}},
         [](AppConfiguration& c) {
             // The provider is fixed, so the person's endpoint is replaced by Anthropic's default.
             // The entry names "provider" as the value it gave way to.
             c.provider = AIProvider::anthropic;
             c.ollamaURL = "http://gw.example/v1/messages";
             c.authenticateWithAPIKey = true;
         },
         {{"ollamaURL", E::authenticationRequiresHTTPS, {"provider"}, "Anthropic endpoints require HTTPS."}},
         [](AppConfiguration& c) { c.ollamaURL = defaultEndpoint(AIProvider::anthropic); }},
        // Nothing of the person's can mend a bad value of the administrator's: it gives way, and only it.
        {"an administrator's time-out beside the person's Anthropic",
         {{"timeoutMilliseconds", S::administrator}},
         [](AppConfiguration& c) {
             c.provider = AIProvider::anthropic;
             c.ollamaURL = defaultEndpoint(AIProvider::anthropic);
             c.authenticateWithAPIKey = true;
             // The bad value conflicts with no other, so the list of names is empty and the reason
             // is the error's general sentence. The provider, endpoint and key stay as they are.
             c.timeoutMilliseconds = -1;
         },
         {{"timeoutMilliseconds", E::invalidTimeout, {}, E(E::invalidTimeout).message()}},
         [](AppConfiguration& c) { c.timeoutMilliseconds = 30000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppConfiguration loaded;
        c.arrange(loaded);
        loaded.hotKey = HotKeyChoice::controlOptionR;
        AppConfiguration expected = loaded;
        c.fallBack(expected);
        // The callback tells settling where each value came from; names the row does not list
        // count as read from the person's settings file.
        const SettledConfiguration settled = loaded.validatedSettingAside(
            [&](const QString& key) { return c.sources.value(key, S::settingsFile); });
        // Unlike the test above, this compares the entries whole, including the names they gave
        // way to and the wording.
        EXPECT_EQ(settled.setAside, c.setAside);
        // The administrator's endpoint counts as accepted for the provider it now runs with.
        if (c.sources.value("ollamaURL", S::settingsFile) == S::administrator)
            expected.acceptAdministratorsEndpoint();
        EXPECT_EQ(settled.configuration, validOrFail(expected));
    }
}

TEST(AppConfiguration, LoopbackHosts) {
    const std::pair<const char*, bool> hosts[] = {
        {"localhost", true},
        {"api.localhost", true},
        {"127.0.0.1", true},
        {"127.255.3.4", true},
        {"::1", true},
        {"[::1]", true},
        {"0:0:0:0:0:0:0:1", true},
        {"::0.0.0.1", true},
        // A URL's host may name the interface.
        {"::1%lo", true},
        {"[::1%lo]", true},
        {"::1%lo%eth0", false},
        // The IPv4 loopback address mapped into IPv6 is no spelling of ::1.
        {"::ffff:127.0.0.1", false},
        {"::00001", false},
        {"[::1", false},
        // A name that only looks like a loopback address is resolved by DNS.
        {"127.example.com", false},
        {"127.0.0.1.example.com", false},
        {"127.0.0", false},
        {"127.0.0.256", false},
        // Leading zeros read as octal: 0127.0.0.1 is 87.0.0.1.
        {"0127.0.0.1", false},
        {"127.00.0.1", false},
        {"128.0.0.1", false},
        {"localhost.example.com", false},
        {"mylocalhost", false},
        {"::2", false},
        {"::ffff:10.0.0.1", false},
        {"", false},
    };
    for (const auto& [host, loopback] : hosts) {
        EXPECT_EQ(AppConfiguration::isLoopbackHost(host), loopback) << host;
    }
}

TEST(AppConfiguration, PrivateHosts) {
    // 172.16 and 172.31 are the two ends of that private range; 172.15 and 172.32 in the next list
    // lie just outside it. The IPv6 rows cover unique local addresses, with and without brackets,
    // and a link-local one.
    for (const char* host : {"10.1.2.3", "172.31.0.1", "172.16.0.1", "169.254.1.1", "192.168.0.1",
                             "[fd00::1]", "fe80::1", "fc00::5"}) {
        EXPECT_TRUE(AppConfiguration::isPrivateHost(host)) << host;
    }
    // "fc" and fdexample.com begin like private IPv6 addresses but are not addresses at all, so
    // matching the first letters is not enough. The numeric rows add too few parts, too many, a
    // part above 255 and a part that is not a number.
    for (const char* host : {"172.32.0.1", "172.15.0.1", "10.1.2", "10.1.2.3.4", "256.1.1.1", "fc",
                             "fdexample.com", "192.169.0.1", "8.8.8.8", "10.a.2.3", ""}) {
        EXPECT_FALSE(AppConfiguration::isPrivateHost(host)) << host;
    }
}

TEST(AppConfiguration, ExposureOfEndpoints) {
    // The host is matched without regard to case.
    EXPECT_EQ(AppConfiguration::exposure("http://LOCALHOST:11434/api/chat"), Exposure::local());
    EXPECT_EQ(AppConfiguration::exposure("http://[::1]:8080/"), Exposure::local());
    EXPECT_EQ(AppConfiguration::exposure("http://127.0.0.5/"), Exposure::local());
    // A private exposure carries the host, so that the notice can name it.
    EXPECT_EQ(AppConfiguration::exposure("http://192.168.1.20:11434/"),
              Exposure::privateNetwork("192.168.1.20"));
    // The host is reported in lower case and without its brackets.
    EXPECT_EQ(AppConfiguration::exposure("https://[FD00::1]/v1"), Exposure::privateNetwork("fd00::1"));
    EXPECT_EQ(AppConfiguration::exposure("http://127.attacker.example/"), Exposure::publicAddress());
    EXPECT_EQ(AppConfiguration::exposure("https://api.openai.com/v1/responses"), Exposure::publicAddress());
    // Text that yields no host counts as public, so the person gets the stronger warning and not
    // the mild local one.
    EXPECT_EQ(AppConfiguration::exposure("not a url"), Exposure::publicAddress());
    EXPECT_EQ(AppConfiguration::exposure("http://"), Exposure::publicAddress());
    EXPECT_EQ(AppConfiguration::exposure(""), Exposure::publicAddress());
}

TEST(AppConfiguration, NoticesForEachExposureAndProvider) {
    EXPECT_EQ(
        AppConfiguration::notice(Exposure::local(), AIProvider::openAI, "http://localhost/"),
        "Local first hop. Quenmar sends text to an endpoint on this computer. Quenmar cannot see whether "
        "that endpoint forwards it elsewhere.");
    // The host in the text comes from the exposure. The endpoint passed here is just "x", so it
    // cannot have come from the URL.
    EXPECT_EQ(
        AppConfiguration::notice(Exposure::privateNetwork("10.0.0.5"), AIProvider::anthropic, "x"),
        QString::fromUtf8("Private network. Quenmar sends text to 10.0.0.5, which is not a public address. "
                          "Quenmar cannot see what that endpoint does with it — if it forwards to a cloud "
                          "provider, that provider's terms apply."));
    // A public exposure carries no host, so here the name is taken from the endpoint.
    EXPECT_EQ(
        AppConfiguration::notice(Exposure::publicAddress(), AIProvider::ollama, "http://gpu.example.com/"),
        "Public address. Quenmar sends text to gpu.example.com, which is outside your private network. "
        "Confirm you trust that endpoint and the path to it before use.");
    // With no host to be found in the endpoint, the sentence falls back to "another network" and
    // still reads properly.
    EXPECT_EQ(AppConfiguration::notice(Exposure::publicAddress(), AIProvider::ollama, "junk"),
              "Public address. Quenmar sends text to another network, which is outside your private network. "
              "Confirm you trust that endpoint and the path to it before use.");
    // For a public Anthropic endpoint the text names the provider and not the host, even when the
    // host is another one.
    EXPECT_EQ(
        AppConfiguration::notice(Exposure::publicAddress(), AIProvider::anthropic, "https://x.example/"),
        "Selected text, bounded surrounding context, and rewrite instructions leave this computer and are "
        "sent to Anthropic API. Your provider account, contract, retention settings, and organization policy "
        "apply.");
    // OpenAI's own host, matched without regard to case, gets the provider's summary. Other hosts
    // that speak the same protocol get the text naming their operator, as in the next check.
    EXPECT_EQ(AppConfiguration::notice(Exposure::publicAddress(), AIProvider::openAI,
                                       "https://API.OpenAI.com/v1/responses"),
              privacySummary(AIProvider::openAI));
    EXPECT_EQ(
        AppConfiguration::notice(Exposure::publicAddress(), AIProvider::openAI, "https://llm.example.net/v1"),
        "Public OpenAI-compatible endpoint. Quenmar sends text to llm.example.net. The endpoint operator's "
        "routing, retention and organization policies apply.");
    EXPECT_EQ(
        AppConfiguration::notice(Exposure::publicAddress(), AIProvider::openAI, ""),
        "Public OpenAI-compatible endpoint. Quenmar sends text to the configured endpoint. The endpoint "
        "operator's routing, retention and organization policies apply.");
    EXPECT_EQ(privacySummary(AIProvider::ollama),
              "Local or organization-managed inference. Quenmar sends text only to the configured Ollama "
              "endpoint.");
}

TEST(AppConfiguration, ConsentOffDeviceAndDestination) {
    AppConfiguration c = openAIAt("https://api.openai.com/v1/responses", true);
    EXPECT_FALSE(c.hasCurrentEndpointConsent());
    c.cloudConsentProvider = AIProvider::openAI;
    // Consent needs both parts to match, the provider and the endpoint; the checks below break one
    // at a time.
    c.cloudConsentEndpoint = c.ollamaURL;
    EXPECT_TRUE(c.hasCurrentEndpointConsent());
    // The comparison is exact, so a single added slash is a different endpoint and the person has
    // to accept it again.
    c.ollamaURL += "/";
    EXPECT_FALSE(c.hasCurrentEndpointConsent());
    c.cloudConsentEndpoint = c.ollamaURL;
    // The endpoint matches again here, so the provider alone makes the consent invalid.
    c.cloudConsentProvider = AIProvider::anthropic;
    EXPECT_FALSE(c.hasCurrentEndpointConsent());
    EXPECT_TRUE(c.sendsContentOffDevice());
    EXPECT_EQ(c.inferenceDestinationDescription(),
              "the configured OpenAI-compatible endpoint at api.openai.com");

    AppConfiguration ollama;
    // The default local Ollama configuration counts as consented although no consent was recorded.
    EXPECT_TRUE(ollama.hasCurrentEndpointConsent());
    ollama.ollamaURL = "http://localhost:11434/api/chat";
    EXPECT_FALSE(ollama.sendsContentOffDevice());
    EXPECT_EQ(ollama.inferenceDestinationDescription(), "the configured Ollama endpoint at localhost");
    // The host is a name that merely begins with 127., so DNS decides where it leads and it is
    // treated as off this computer.
    ollama.ollamaURL = "http://127.attacker.example:11434/api/chat";
    EXPECT_TRUE(ollama.sendsContentOffDevice());
    // An endpoint that cannot be read is assumed to send text off this computer.
    ollama.ollamaURL = "garbage";
    EXPECT_TRUE(ollama.sendsContentOffDevice());
}

TEST(AppConfiguration, ExplicitMetricEmbeddingProvider) {
    AppConfiguration c;
    EXPECT_EQ(c.explicitMetricEmbeddingProvider(), std::nullopt);
    // An endpoint and a model without a named provider are taken to mean the organization's own
    // service. The blanks around the address do not prevent that.
    c.metricEmbeddingURL = " https://embed.example.com ";
    c.metricEmbeddingModel = "m";
    EXPECT_EQ(c.explicitMetricEmbeddingProvider(), MetricEmbeddingProvider::organization);
    // A provider named outright wins over what the endpoint and model suggest.
    c.metricEmbeddingProvider = "builtin";
    EXPECT_EQ(c.explicitMetricEmbeddingProvider(), MetricEmbeddingProvider::builtin);
    // The name is matched by case, so "Builtin" is not recognised, and the model, blank after
    // trimming, leaves the endpoint and model pair incomplete. With neither route left the answer
    // is unset.
    c.metricEmbeddingProvider = "Builtin";
    c.metricEmbeddingModel = "  ";
    EXPECT_EQ(c.explicitMetricEmbeddingProvider(), std::nullopt);
}

TEST(AppConfiguration, ProviderFieldsFromSavedOrDefaults) {
    AppConfiguration saved = anthropicAt("https://gateway.example.com/v1/messages", true);
    saved.model = "mine";
    saved.anthropicWorkspaceID = "wrkspc_1";
    // Asked for the provider that was saved, so the saved endpoint, model and workspace come back
    // instead of the defaults.
    const auto same = AppConfiguration::fields(AIProvider::anthropic, saved);
    EXPECT_EQ(same, (AppConfiguration::ProviderFields{"https://gateway.example.com/v1/messages", "mine",
                                                      false, true, QString("wrkspc_1")}));
    // For a different provider the saved values are ignored altogether, so the Anthropic gateway,
    // model and workspace do not leak into Ollama's fields.
    EXPECT_EQ(AppConfiguration::fields(AIProvider::ollama, saved),
              (AppConfiguration::ProviderFields{"http://127.0.0.1:11434/api/chat", "gemma3", false, false,
                                                std::nullopt}));
    EXPECT_EQ(AppConfiguration::fields(AIProvider::openAI, saved),
              (AppConfiguration::ProviderFields{"https://api.openai.com/v1/responses", "gpt-5-mini", false,
                                                false, std::nullopt}));
    const AppConfiguration ollama;
    // The second flag is the key switch. It starts on for Anthropic, which refuses to run without
    // a key, and off for the other two.
    EXPECT_EQ(AppConfiguration::fields(AIProvider::anthropic, ollama),
              (AppConfiguration::ProviderFields{"https://api.anthropic.com/v1/messages", "claude-sonnet-5",
                                                false, true, std::nullopt}));
    // Each provider's defaults validate once the anthropic key switch is on.
    for (AIProvider provider : allCases<AIProvider>()) {
        AppConfiguration c;
        c.provider = provider;
        c.ollamaURL = defaultEndpoint(provider);
        c.model = defaultModel(provider);
        // It cannot simply be on for all providers: Ollama's default endpoint is plain HTTP, where
        // a key is refused.
        c.authenticateWithAPIKey = provider == AIProvider::anthropic;
        EXPECT_EQ(errorOf(c.validated()), std::nullopt) << rawValue(provider).toStdString();
    }
}

TEST(ManagedKnowledgeEmbedding, ReadsTheForcedValue) {
    using M = ManagedKnowledgeEmbedding;
    // The first argument says whether the value is forced. When it is not, the value is ignored
    // even though it is well formed.
    EXPECT_EQ(M::read(false, QJsonValue("{\"a\":1}")), M::absent());
    EXPECT_EQ(M::read(true, std::nullopt), M::failed("the managed value is empty"));
    // Text is parsed only to make sure it is a JSON object, then kept exactly as given, inner and
    // outer blanks included.
    EXPECT_EQ(M::read(true, QJsonValue(" {\"b\": 2} ")), M::present(" {\"b\": 2} "));
    // A dictionary is written out as compact JSON. Its keys come out sorted, so a precedes z
    // although z was given first, and the text is the same whatever order the keys were set in.
    EXPECT_EQ(M::read(true, QJsonValue(QJsonObject{{"z", 1}, {"a", "x"}})),
              M::present("{\"a\":\"x\",\"z\":1}"));
    EXPECT_EQ(M::read(true, QJsonValue(QJsonArray{1, 2})),
              M::failed("the managed value is not a JSON object"));
    // An array inside text is refused for the same reason as a real array above: the top level
    // must be an object.
    EXPECT_EQ(M::read(true, QJsonValue("[1]")), M::failed("the managed value is not a JSON object"));
    EXPECT_EQ(M::read(true, QJsonValue("")), M::failed("the managed value is not a JSON object"));
    // Numbers, and the boolean below, are neither text nor a dictionary, so they get a different
    // message from values that are merely not an object.
    EXPECT_EQ(M::read(true, QJsonValue(3)), M::failed("the managed value is not text or a dictionary"));
    EXPECT_EQ(M::read(true, QJsonValue(true)), M::failed("the managed value is not text or a dictionary"));
}

TEST(ManagedKnowledgeEmbedding, EngineVariables) {
    using M = ManagedKnowledgeEmbedding;
    const QString state = "QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_STATE";
    // The state is given even when there is no managed value, so the engine is told so outright
    // and need not infer it from an unset variable.
    EXPECT_EQ(M::absent().environment(), (QMap<QString, QString>{{state, "absent"}}));
    EXPECT_EQ(M::present("{}").environment(),
              (QMap<QString, QString>{{state, "present"}, {"QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED", "{}"}}));
    // The error travels in a variable of its own and the value variable is left out, so the reason
    // for a failure cannot be read as configuration.
    EXPECT_EQ(
        M::failed("why").environment(),
        (QMap<QString, QString>{{state, "failed"}, {"QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_ERROR", "why"}}));
}

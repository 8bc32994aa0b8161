// Test & Load Models against a real HTTP server on the loopback address: the engine's check first, then
// the model list and, for Ollama, the models in memory; only the current run reports, on the line beside
// the button.

#include "SettingsFixture.h"
#include "app/config/ModelDiscoveryError.h"
#include "app/settings/SettingsTexts.h"
#include "support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using enum SettingsControl;

// The names are out of alphabetical order on purpose: the tests expect gemma3, llama3, qwen3 in
// the box, which shows that the list is sorted on its way there.
const QByteArray kTags = R"({"models":[{"name":"llama3"},{"name":"gemma3"},{"name":"qwen3"}]})";

// Kept apart from the gtest class so that a table-driven test can build a fresh rig for each case,
// with its own server, settings and window, and nothing carries over from the case before.
struct ConnectionRig : SettingsFixture {
    // The settings are stored before make() and show(), so the window opens with them as saved
    // values. The address goes under "ollamaURL" whichever provider is given; the OpenAI tests
    // rely on that too.
    void openWith(AIProvider provider, const QString& path, const QString& model = "gemma3") {
        defaults.setValue("provider", rawValue(provider));
        defaults.setValue("ollamaURL", server.url(path).toString());
        defaults.setValue("model", model);
        make().show(SettingsTab::general);
    }
    // Presses the button and waits until the run ends, or `until` holds.
    void test(std::function<bool()> until = {}) {
        view->click(testButton);
        // Reaching the deadline fails nothing by itself. A run that hangs shows up in the
        // expectations that follow the call.
        const QDeadlineTimer deadline(kConnectionTestWaitMilliseconds);
        // With `until` the wait can stop while the run is still going, which is how a test gets to
        // act in the middle of one.
        const auto done = [&] { return until ? until() : !controller().isTestingConnection(); };
        while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more pass delivers what was queued just as the condition came true.
        QCoreApplication::processEvents();
    }
    QStringList items() const {
        QStringList names;
        for (const auto& item : (*this)[modelField].items) names << item.title;
        return names;
    }

    LocalHttpServer server;
};

struct SettingsConnectionTest : ConnectionRig, ::testing::Test {};

// The catalogue at /api/tags is asked first, and its answer decides whether the run goes on to
// /api/ps. What is in memory, not the catalogue, fills the list.
TEST_F(SettingsConnectionTest, RepliesBecomeOneStatusLineAndTheModelList) {
    struct Case {
        const char* name;
        int tagsStatus;
        QByteArray tags;
        std::optional<std::pair<int, QByteArray>> ps;  // none: no in-memory list asked (not Ollama)
        // The model saved before the test; boxText is what the field holds after it. They differ
        // only where the saved model is missing from a list that has others: llama3 becomes qwen3.
        QString model;
        QString status;
        bool error;
        QStringList items;
        QString boxText;
    };
    const QByteArray ps = R"({"models":[{"name":"qwen3"},{"name":"gemma3"}]})";
    // In the first case the catalogue has three models but two are in memory, so the line says 2
    // and the box lists gemma3 and qwen3. A 404 for the catalogue is told in the ordinary tone,
    // since a name can still be typed, while a 503 is an error.
    const Case cases[] = {
        {"model in memory",
         200,
         kTags,
         std::pair{200, ps},
         "gemma3",
         "Connected. Loaded 2 models. gemma3 is available. These are the models currently in memory.",
         false,
         {"gemma3", "qwen3"},
         "gemma3"},
        {"model not in memory",
         200,
         kTags,
         std::pair{200, QByteArray(R"({"models":[{"name":"qwen3"}]})")},
         "llama3",
         "Connected. Loaded 1 model. llama3 is not available here, so qwen3 is selected. These are the "
         "models "
         "currently in memory.",
         false,
         {"qwen3"},
         "qwen3"},
        {"nothing in memory",
         200,
         kTags,
         std::pair{200, QByteArray(R"({"models":[]})")},
         "llama3",
         SettingsTexts::nothingInMemory,
         false,
         {},
         "llama3"},
        {"in-memory list unreadable",
         200,
         kTags,
         std::pair{500, QByteArray("{}")},
         "llama3",
         "Connected to the model catalogue, but could not read Ollama's in-memory models: The model-list "
         "endpoint returned HTTP 500.",
         true,
         {},
         "llama3"},
        {"no model list",
         404,
         "not found",
         std::nullopt,
         "llama3",
         SettingsTexts::noModelList,
         false,
         {},
         "llama3"},
        {"no models",
         200,
         R"({"models":[]})",
         std::nullopt,
         "llama3",
         "Connected successfully, but the endpoint returned no models. You can still enter a model name "
         "manually.",
         false,
         {},
         "llama3"},
        {"server error",
         503,
         "{}",
         std::nullopt,
         "llama3",
         "Connection failed: The model-list endpoint returned HTTP 503.",
         true,
         {},
         "llama3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRig t;
        t.server.reply("/api/tags", c.tagsStatus, c.tags);
        // The three cases without this reply expect their whole outcome from the catalogue's
        // answer alone.
        if (c.ps) t.server.reply("/api/ps", c.ps->first, c.ps->second);
        // The saved address is the chat one; the run has to derive /api/tags and /api/ps from it
        // on the same server.
        t.openWith(AIProvider::ollama, "/api/chat", c.model);
        t.test();
        EXPECT_EQ(t[testResultLabel].text, c.status);
        EXPECT_EQ(t[testResultLabel].tone, c.error ? ui::Tone::red : ui::Tone::secondary);
        EXPECT_TRUE(t[testResultLabel].look.shown);
        EXPECT_EQ(t[statusLabel].text, QString()) << "the status line at the foot is Save's";
        EXPECT_EQ(t.items(), c.items);
        EXPECT_EQ(t[modelField].text, c.boxText);
        // The form is held during a run and has to be given back after every outcome, the failed
        // ones included.
        EXPECT_TRUE(t[saveButton].look.enabled);
        EXPECT_TRUE(t[providerPopup].look.enabled);
        EXPECT_TRUE(t[testButton].look.enabled);
    }
}

TEST_F(SettingsConnectionTest, TheEngineCheckComesFirstAndATrustFailureEndsTheTest) {
    // The list is ready to be served, so a download that wrongly went ahead would succeed and be
    // seen in the requests.
    server.reply("/api/tags", 200, kTags);
    // Set before the button is pressed: the fixture's engine check answers with this value at
    // once.
    reachability = EndpointReachability{false, std::nullopt, "certificate", "untrusted issuer"};
    openWith(AIProvider::ollama, "/api/chat");
    test();
    // An assertion, because first() on an empty list is not allowed.
    ASSERT_EQ(checks.size(), 1);
    // The engine is asked about the address of the model list, not the chat address that was
    // typed.
    EXPECT_EQ(checks.first(), std::pair(server.url("/api/tags").toString(), qint64(30000)));
    EXPECT_TRUE((*this)[testResultLabel].text.startsWith(
        "Your system trusts this endpoint's certificate, but Quenmar's engine does not yet, so Explain"));
    EXPECT_TRUE(server.requests().isEmpty()) << "no download after a trust failure";
}

TEST_F(SettingsConnectionTest, OnlyTheCurrentRunReports) {
    // The request is taken but not answered until release(), which keeps the run open for as long
    // as the test needs.
    server.hold("/api/tags");
    openWith(AIProvider::ollama, "/api/chat");
    test([&] { return server.received("/api/tags"); });
    EXPECT_FALSE((*this)[saveButton].look.enabled) << "the form is held while a test runs";
    EXPECT_FALSE((*this)[testButton].look.enabled);
    // Opening the window again ends the test at once; the held reply then reports nothing.
    controller().show(SettingsTab::general);
    EXPECT_TRUE((*this)[saveButton].look.enabled);
    server.release("/api/tags", 200, kTags);
    // Answered as well, so a stale run that carried on past the catalogue would get its second
    // reply and could report.
    server.reply("/api/ps", 200, R"({"models":[]})");
    // Nothing is expected to happen, so there is no condition to wait for; the late reply gets
    // half a second to do harm.
    const QDeadlineTimer settle(500);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(items().isEmpty());
    EXPECT_EQ((*this)[testResultLabel].text, QString());
    EXPECT_FALSE((*this)[testResultLabel].look.shown);

    // Cancel while the engine check is held: the same.
    holdCheck = true;
    view->click(testButton);
    // The click has stored the check's callback by now. Calling an empty std::function would
    // throw, hence the assertion.
    ASSERT_TRUE(heldCheck);
    view->click(cancelButton);
    EXPECT_TRUE((*this)[saveButton].look.enabled);
    // The late answer is a success, the one that would lead on to the download if the cancelled
    // run still listened.
    heldCheck(EndpointReachability{true, 200, std::nullopt, std::nullopt});
    const QDeadlineTimer later(500);
    while (!later.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The line still has the words the run began with: unlike opening the window again, Cancel
    // does not clear it, and the late answer adds nothing.
    EXPECT_EQ((*this)[testResultLabel].text, SettingsTexts::connectingAndLoading);
}

TEST_F(SettingsConnectionTest, AModelChosenFromTheLoadedListIsTheModelSaved) {
    server.reply("/api/tags", 200, kTags);
    server.reply("/api/ps", 200, kTags);
    openWith(AIProvider::ollama, "/api/chat", "gemma3");
    test();
    // Index 2 below means qwen3 only in this order, so a different list has to stop the test here.
    ASSERT_EQ(items(), (QStringList{"gemma3", "llama3", "qwen3"}));
    view->choose(modelField, 2);
    EXPECT_EQ(controller().control(modelField).text, QString("qwen3"));
    view->click(saveButton);
    // The choice has to reach both the configuration handed to onSave and the stored settings.
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first().model, QString("qwen3"));
    EXPECT_EQ(defaults.userValue("model"), QJsonValue("qwen3"));
}

TEST_F(SettingsConnectionTest, AStoredKeyGoesOnlyWhereItWasSavedFor) {
    struct Case {
        const char* name;
        QString path;   // typed endpoint on the test server; empty: another origin
        QString typed;  // the key field
        bool sent;
    };
    // The key is saved for /v1/responses on the rig's server. Another path there still gets it,
    // the second server does not, and a key typed by hand goes to that same second server.
    const Case cases[] = {
        {"same origin, other path", "/v1/chat/completions", "", true},
        {"a new origin", "", "", false},
        {"a typed key goes anywhere", "", "sk-typed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRig t;
        LocalHttpServer other;
        // Both servers offer the same list, so only the requests they received tell where the run
        // went.
        t.server.reply("/v1/models", 200, R"({"data":[{"id":"gpt-corp"}]})");
        other.reply("/v1/models", 200, R"({"data":[{"id":"gpt-corp"}]})");
        t.defaults.setValue("authenticateWithAPIKey", true);
        t.apiKeys->keys[AIProvider::openAI] = "sk-stored";
        t.openWith(AIProvider::openAI, "/v1/responses", "gpt-corp");
        // Edited after the window opened, so the typed address differs from the one the stored key
        // belongs to.
        t.view->edit(endpointField,
                     (c.path.isEmpty() ? other.url("/v1/responses") : t.server.url(c.path)).toString());
        if (!c.typed.isEmpty()) t.view->edit(apiKeyField, c.typed);
        t.test([&] { return !t.controller().isTestingConnection() && t[testButton].look.enabled; });
        const LocalHttpServer& reached = c.path.isEmpty() ? other : t.server;
        // Where the key may not go, no request is made at all, not even one without the key.
        EXPECT_EQ(!reached.requests().isEmpty(), c.sent);
        if (c.sent) {
            const QByteArray key = c.typed.isEmpty() ? "sk-stored" : c.typed.toUtf8();
            EXPECT_EQ(reached.requests().first().header("Authorization"), "Bearer " + key);
            EXPECT_EQ(t[testResultLabel].text, QString("Connected. Loaded 1 model. gpt-corp is available."));
            EXPECT_EQ(t.controller().markedControl(), std::nullopt);
        } else {
            EXPECT_EQ(t[testResultLabel].text, SettingsTexts::typeKeyToTest);
            EXPECT_EQ(t[testResultLabel].tone, ui::Tone::red);
            // The field the line asks for is marked.
            EXPECT_EQ(t.controller().markedControl(), std::optional(apiKeyField));
            EXPECT_EQ(t[apiKeyField].problem, SettingsTexts::typeKeyToTest);
            // The refusal comes before the engine check, the first step of a normal run.
            EXPECT_TRUE(t.checks.isEmpty());
        }
    }
}

// An endpoint that sends the request on to another server gets no key there, and the line says why without
// naming the key or the address.
TEST_F(SettingsConnectionTest, ARedirectToAnotherServerIsNotFollowed) {
    LocalHttpServer other;
    // Two models wait here, so following the redirect would show in the list as well as in the
    // connection count.
    other.reply("/v1/models", 200, R"({"data":[{"id":"gpt-elsewhere"},{"id":"gpt-other"}]})");
    const QByteArray location = other.url("/v1/models").toEncoded();
    server.redirect("/v1/models", location);
    defaults.setValue("authenticateWithAPIKey", true);
    apiKeys->keys[AIProvider::openAI] = "sk-stored";
    openWith(AIProvider::openAI, "/v1/chat/completions", "gpt-corp");
    test([&] { return !controller().isTestingConnection() && (*this)[testButton].look.enabled; });
    EXPECT_EQ(server.requests().size(), 1);
    // Connections are counted rather than requests: the other server must not even be contacted.
    EXPECT_EQ(other.connections(), 0);
    EXPECT_EQ((*this)[testResultLabel].text,
              SettingsTexts::connectionFailed + ModelDiscoveryError::redirectedElsewhere().message());
    EXPECT_EQ((*this)[testResultLabel].tone, ui::Tone::red);
    EXPECT_FALSE((*this)[testResultLabel].text.contains("sk-stored"));
    EXPECT_FALSE((*this)[testResultLabel].text.contains(QString::fromUtf8(location)));
    EXPECT_EQ(items(), QStringList());
}

// Redirects on the endpoint's own server: a chain is followed to the list; a loop is told in words, never
// as a status no server sent.
TEST_F(SettingsConnectionTest, RedirectsOnTheEndpointsOwnServer) {
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> redirects;
        QString line;
        QStringList items;
    };
    // The first chain goes from /v1/models to /v1/models/ and on to /v2/models, which answers. In
    // the second the slash path points back to the start, so the run has to give up by itself.
    const Case cases[] = {
        {"a path normalised twice",
         {{"/v1/models", "/v1/models/"}, {"/v1/models/", "/v2/models"}},
         "Connected. Loaded 1 model. gpt-corp is available.",
         {"gpt-corp"}},
        {"a loop",
         {{"/v1/models", "/v1/models/"}, {"/v1/models/", "/v1/models"}},
         SettingsTexts::connectionFailed + ModelDiscoveryError::tooManyRedirects().message(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRig t;
        for (const auto& [path, location] : c.redirects) t.server.redirect(path, location, 301);
        // Served in the loop case too, where no redirect leads to it.
        t.server.reply("/v2/models", 200, R"({"data":[{"id":"gpt-corp"}]})");
        t.openWith(AIProvider::openAI, "/v1/chat/completions", "gpt-corp");
        t.test([&] { return !t.controller().isTestingConnection() && t[testButton].look.enabled; });
        EXPECT_EQ(t[testResultLabel].text, c.line);
        EXPECT_EQ(t.items(), c.items);
    }
}

}  // namespace
}  // namespace quenmar::test

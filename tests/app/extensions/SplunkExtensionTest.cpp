// The Splunk commands through real engine processes, as one table: every engine run's arguments and
// standard input (a typed secret goes there, never in the secrets map), and what the connection-secret
// store and the login store were asked, in one log; then the test's stored password and refusal wording,
// and the replies.

#include "app/extensions/FamilyCommandsFixture.h"
#include "app/extensions/SecretStoresTesting.h"
#include "app/extensions/SplunkFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

const QString kURL = "https://splunk.example.com:8089";

// An empty secret stands for a field left blank, which leaves the save to decide from the saved
// record whether a token is already kept.
SplunkForm tokenForm(const QString& secret = {}) {
    SplunkForm form;
    form.name = "prod";
    form.url = kURL;
    form.secret = secret;
    return form;
}

SplunkForm directoryForm(const QString& secret = {}) {
    SplunkForm form = tokenForm(secret);
    form.directoryLogin = true;
    form.username = "jane";
    return form;
}

SplunkConnection saved(const QString& auth, const QString& url = kURL) {
    SplunkConnection c;
    c.name = "prod";
    c.url = url;
    c.auth = auth;
    return c;
}

// Both fake stores write to one log: logTo points the login store at the log of the
// connection-secret store. storeLog() therefore shows the order of calls across the two, which
// separate logs could not.
struct SplunkFixture : FamilyCommandsFixture {
    SplunkFixture() {
        fake.splunk->logTo = fake.secrets.get();
        // The upper-case scheme and the two trailing slashes differ from kURL, so the lookup finds
        // this login for kURL only when both URLs are normalized before they are compared.
        fake.splunk->logins["prod"] = {{"prod", "jane", "HTTPS://splunk.example.com:8089//"}, "stored pw"};
    }
    // Every run's arguments and input.
    QList<std::pair<QStringList, QByteArray>> runs() const {
        QList<std::pair<QStringList, QByteArray>> all;
        for (const FakeEngineRun& run : fake.engine.runs())
            all.append({run.arguments, run.input.value_or("")});
        return all;
    }
};

// Each row saves one form and compares the outcome, the engine runs in order, and the store log. A
// failing step must end the save there, so the log of a failing row stops at that step.
TEST(SplunkExtension, Saves) {
    using Runs = QList<std::pair<QStringList, QByteArray>>;
    const QStringList add{"splunk", "add", "prod", "--url", kURL};
    const QStringList login{"splunk", "login", "prod", "--password-stdin", "--json"};
    const QString refused = "Quenmar: the server refused it";
    struct Row {
        const char* name;
        SplunkForm form;
        std::optional<SplunkConnection> saved;
        Runs runs;
        QStringList log;
        QString outcome = "ok";
        QStringList failingSaves = {};
        bool loginFails = false;
        bool addFails = false;
    };
    // The non-ASCII letter and the blank at the end show that the token reaches standard input as
    // UTF-8 and untrimmed.
    SplunkForm everything = tokenForm("t\u00f6k en ");
    everything.app = "search";
    everything.owner = "nobody";
    everything.searchTimeout = 600;
    const QList<Row> rows{
        {"a typed token goes to standard input, then is kept and the login dropped",
         everything,
         std::nullopt,
         {{add + QStringList{"--app", "search", "--owner", "nobody", "--search-timeout", "600",
                             "--token-stdin", "--json"},
           QString("t\u00f6k en ").toUtf8()}},
         {"save splunk/prod", "remove login prod"}},
        {"a re-save of a token deployment at its URL keeps the token",
         tokenForm(),
         saved("token", "https://SPLUNK.example.com:8089/"),
         {{add + QStringList{"--json"}, ""}},
         {"remove login prod"}},
        {"the mend: no stored token for a new URL, and no run",
         tokenForm(),
         saved("token", "https://old.example.com:8089"),
         {},
         {},
         "Type the token to save this URL. A stored token is only sent to the URL it was saved with."},
        {"a first save without a token",
         tokenForm(),
         std::nullopt,
         {},
         {},
         "A token connection needs a token the first time it is saved."},
        {"a refused add changes nothing",
         tokenForm("tok"),
         std::nullopt,
         {{add + QStringList{"--token-stdin", "--json"}, "tok"}},
         {},
         refused,
         {},
         false,
         true},
        {"a token the store refuses ends the save there",
         tokenForm("tok"),
         std::nullopt,
         {{add + QStringList{"--token-stdin", "--json"}, "tok"}},
         {"save splunk/prod"},
         "prod was saved, but its token could not be kept: the keyring is locked. Unlock it and save again.",
         {"splunk/prod"}},
        {"a directory login from a token: clear it, drop it, log in, keep the login",
         directoryForm("pw"),
         saved("token"),
         {{add + QStringList{"--username", "jane", "--clear-token", "--json"}, ""}, {login, "pw"}},
         {"remove splunk/prod", "save login prod"}},
        {"a directory login without a password only adds",
         directoryForm(),
         saved("session"),
         {{add + QStringList{"--username", "jane", "--json"}, ""}},
         {"remove splunk/prod"}},
        {"a failed login leaves the login store alone",
         directoryForm("pw"),
         std::nullopt,
         {{add + QStringList{"--username", "jane", "--json"}, ""}, {login, "pw"}},
         {"remove splunk/prod"},
         refused,
         {},
         true},
        {"a login the store refuses",
         directoryForm("pw"),
         std::nullopt,
         {{add + QStringList{"--username", "jane", "--json"}, ""}, {login, "pw"}},
         {"remove splunk/prod", "save login prod"},
         APIKeyStoreError::keychain(-25299).message(),
         {"login prod"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SplunkFixture f;
        // Both fakes get the same list. The rows name a connection secret as "splunk/prod" and a
        // login as "login prod", so the spelling picks the store that fails.
        f.fake.secrets->failingSaves = row.failingSaves;
        f.fake.splunk->failingSaves = row.failingSaves;
        FakeEngineScript script;
        // The login rule is added ahead of the catch-all, so in a row with loginFails the add
        // still succeeds and just the second run is refused.
        if (row.loginFails) script.when({"splunk", "login", "..."}).readInput().err(refused.toUtf8()).exit(1);
        // The refusal text goes to standard error even when the exit code is 0, so the rows that
        // end in "ok" also show that the exit code decides and not the text.
        script.whenAny().readInput().out("{}").err(refused.toUtf8()).exit(row.addFails ? 1 : 0);
        f.fake.engine.setScript(script);
        const auto done = f.await<void>([&](auto runner, auto completion) {
            SplunkExtension::save(row.form, row.saved ? &*row.saved : nullptr, runner, completion,
                                  withLogins(f.fake.splunk));
        });
        EXPECT_EQ(done ? QStringLiteral("ok") : failure(done.error()), row.outcome);
        EXPECT_EQ(f.runs(), row.runs);
        // Only stored secrets reach the engine's environment; a typed one never does.
        for (const FakeEngineRun& run : f.fake.engine.runs()) {
            // A run that saw no secrets gives an empty map and passes. A name that stored() lacks
            // looks up as an empty string, so a typed secret under a new name would fail the
            // comparison.
            const QMap<QString, QString> seen =
                FamilyCommandsFixture::secretsSeen(run).value_or(QMap<QString, QString>());
            for (auto it = seen.begin(); it != seen.end(); ++it)
                EXPECT_EQ(FamilyCommandsFixture::stored().value(it.key()), it.value());
        }
        EXPECT_EQ(f.storeLog(), row.log);
    }
}

// The second pass makes both stores fail their removals. The result must still be a success and
// the log the same, so a failed removal of the login must not keep the connection secret from
// being removed too.
TEST(SplunkExtension, RemoveIgnoresTheStores) {
    for (const bool failing : {false, true}) {
        SplunkFixture f;
        if (failing) {
            f.fake.secrets->failingRemovals = {"splunk/prod"};
            f.fake.splunk->failingRemovals = {"prod"};
        }
        const auto done = f.await<void>([&](auto runner, auto completion) {
            SplunkExtension::remove("prod", runner, completion, withLogins(f.fake.splunk));
        });
        EXPECT_TRUE(done);
        EXPECT_EQ(f.lastRun().arguments, (QStringList{"splunk", "remove", "prod", "--json"}));
        EXPECT_EQ(f.storeLog(), (QStringList{"remove login prod", "remove splunk/prod"}));
    }
}

TEST(SplunkExtension, Tests) {
    const QByteArray reply = R"({"name":"sh-1","version":"9.2.1"})";
    struct Row {
        const char* name;
        SplunkForm form;
        QStringList arguments;
        QByteArray input;
        QByteArray engineError = {};
        QString outcome = "ok";
    };
    SplunkForm elsewhere = directoryForm();
    elsewhere.url = "https://other.example.com:8089";
    const QStringList test{"splunk", "test", "prod", "--indexes", "--url", kURL};
    // A secret and its flag go together: --password-stdin or --token-stdin appears when a secret
    // is sent, and the row for another URL has neither flag and empty input. The engine's message
    // about a session is replaced by passwordNeeded("prod") even though the stored password was
    // sent, while "Quenmar: bad token" passes through unchanged.
    const QList<Row> rows{
        {"the stored password of this name, user and URL", directoryForm(),
         test + QStringList{"--username", "jane", "--password-stdin", "--json"}, "stored pw"},
        {"a typed password wins", directoryForm("typed"),
         test + QStringList{"--username", "jane", "--password-stdin", "--json"}, "typed"},
        {"another URL: no secret",
         elsewhere,
         {"splunk", "test", "prod", "--indexes", "--url", "https://other.example.com:8089", "--username",
          "jane", "--json"},
         ""},
        {"a typed token", tokenForm("tok"), test + QStringList{"--token-stdin", "--json"}, "tok"},
        {"a refused saved session asks for the password", directoryForm(),
         test + QStringList{"--username", "jane", "--password-stdin", "--json"}, "stored pw",
         "Quenmar: session not old enough to have expired", SplunkFamily::passwordNeeded("prod")},
        {"other errors as they are", tokenForm("tok"), test + QStringList{"--token-stdin", "--json"}, "tok",
         "Quenmar: bad token", "Quenmar: bad token"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SplunkFixture f;
        f.reply(reply, row.engineError.isEmpty() ? 0 : 1, row.engineError);
        const auto done = f.await<SplunkTestResult>([&](auto runner, auto completion) {
            SplunkExtension::test(row.form, nullptr, runner, completion, withLogins(f.fake.splunk));
        });
        EXPECT_EQ(done ? QStringLiteral("ok") : failure(done.error()), row.outcome);
        EXPECT_EQ(f.lastRun().arguments, row.arguments);
        EXPECT_EQ(f.lastRun().input.value_or(""), row.input);
        // The reply has no index list, and that reads as an empty list. A missing version, tested
        // below, makes the whole reply unreadable.
        if (done) {
            EXPECT_TRUE(done->indexes.isEmpty());
        }
    }

    SplunkFixture f;
    const QByteArray noVersion = R"({"name":"sh-1"})";
    f.reply(noVersion);
    const auto undecoded = f.await<SplunkTestResult>([&](auto runner, auto completion) {
        SplunkExtension::test(tokenForm("t"), nullptr, runner, completion, withLogins(f.fake.splunk));
    });
    EXPECT_EQ(failure(undecoded.error()), kUnreadableReply);
    // An entry without its URL is unusable and left out.
    const QByteArray noURL = R"({"connections":[{"name":"prod"}]})";
    f.reply(noURL);
    const auto listed = f.await<QList<SplunkConnection>>(
        [](auto runner, auto completion) { SplunkExtension::list(runner, completion); });
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->isEmpty());
}

TEST(SplunkExtension, RecordTexts) {
    struct Case {
        std::optional<QString> auth;
        std::optional<bool> expired;
        QString state;
    };
    // Expiry changes the text of a session but not of a token, and a session without the flag
    // counts as logged in. The words match by exact case, so "Token" falls through to "no
    // credential".
    const QList<Case> cases{{"token", true, "token"},
                            {"session", true, "session expired \u2014 log in"},
                            {"session", std::nullopt, "logged in"},
                            {"login", false, "not logged in"},
                            {std::nullopt, std::nullopt, "no credential"},
                            {"Token", std::nullopt, "no credential"}};
    for (const Case& c : cases) {
        SplunkConnection connection = saved("");
        connection.auth = c.auth;
        connection.sessionExpired = c.expired;
        EXPECT_EQ(connection.state(), c.state);
    }
    // usesLogin() needs both the word "login" and a user name, so the same record gives false,
    // then true once jane is set, then false again when the word is "token".
    SplunkConnection login = saved("login");
    EXPECT_FALSE(login.usesLogin());
    login.username = "jane";
    EXPECT_TRUE(login.usesLogin());
    login.auth = "token";
    EXPECT_FALSE(login.usesLogin());

    // One trailing slash and letter case only.
    EXPECT_TRUE(
        SplunkFamily::storedTokenApplies(tokenForm(), saved("token", "HTTPS://splunk.example.com:8089/")));
    // Removing one slash from kURL + "//" still leaves one, so the URLs differ and the token does
    // not apply. The password lookup is looser and drops any number of trailing slashes.
    EXPECT_FALSE(SplunkFamily::storedTokenApplies(tokenForm(), saved("token", kURL + "//")));
    EXPECT_FALSE(SplunkFamily::storedTokenApplies(tokenForm(), saved("session")));
}

}  // namespace
}  // namespace quenmar::test

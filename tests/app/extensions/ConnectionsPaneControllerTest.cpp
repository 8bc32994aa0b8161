// The connection panes' frame, on its PostgreSQL member: the help-panel protocol with its 30-second rule,
// list reads that a newer read or hiding supersedes, one status with its tone, and the save, remove and
// test flows, over held engine runs and a fake clock.

#include "app/config/InMemoryConnectionSecretStore.h"
#include "app/extensions/KubernetesFamily.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/PrometheusFamily.h"
#include "app/extensions/RecordingPaneViews.h"
#include "app/extensions/RedisFamily.h"
#include "support/GTestQtPrinters.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace connections_pane_controller_test {

using quenmar::testing::FakeExtensionRuns;
namespace {

using Fixture = PaneFixture<PostgresFamily>;

const QString kTwo =
    R"({"connections":[{"name":"prod","host":"db","port":5432,"database":"shop","user":"monitor"},)"
    R"({"name":"stage","host":"db2","port":6432,"database":"shop","user":"monitor","sslMode":"require"}]})";
const QString kServer =
    R"({"connection":"prod","server":{"version":"16.2","database":"shop","user":"monitor",)"
    R"("isReplica":false,"isSuperuser":false,"sessions":4,"maxConnections":100}})";

ui::StatusText secondary(const QString& text) {
    return {text, ui::Tone::secondary};
}
ui::StatusText red(const QString& text) {
    return {text, ui::Tone::red};
}
ExtensionRunError engineFailure(const QString& message) {
    return ExtensionFailure::failed(message);
}

void typeForm(Fixture& f, const QString& name, const QString& password = {}) {
    f.form.form.name = name;
    f.form.form.host = "db";
    f.form.form.database = "shop";
    f.form.form.user = "monitor";
    f.form.form.password = password;
}

TEST(ConnectionsPaneController, ANewFormChecksTheServer) {
    Fixture f;
    EXPECT_EQ(f.form.fills, 1);
    EXPECT_EQ(f.form.form, PostgresFamily::newForm());
    EXPECT_EQ(f.form.form.tlsMode, "verify-full");
    EXPECT_TRUE(f.runs->runs.empty());
}

TEST(ConnectionsPaneController, StaticHelpAndTheThirtySecondRule) {
    // No connections: the list says it in itself, the status line stays empty.
    struct Case {
        std::optional<int> count;
        QString text;
        QString inTheList;
    };
    const Case cases[] = {
        {std::nullopt, "Reading the list\u2026", ""},
        {3, "3 connections. Reading\u2026", ""},
        {1, "1 connection. Reading\u2026", ""},
        {0, "", "No connections yet. Fill the form and press Save Connection."},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.controller.showStaticHelp(c.count);
        EXPECT_EQ(f.pane.status(), secondary(c.text));
        EXPECT_EQ(f.pane.emptyList, c.inTheList);
        EXPECT_TRUE(f.runs->runs.empty());
    }

    Fixture f;
    f.controller.showStaticHelp(3);
    f.controller.refreshIfStale(30);
    ASSERT_EQ(f.runs->runs.size(), 1u);
    EXPECT_EQ(f.arguments(0), (QStringList{"pg", "list", "--json"}));
    f.finish(0, kTwo);
    EXPECT_EQ(f.pane.status(), secondary("2 connections."));
    EXPECT_EQ(f.pane.rows, (QStringList{"prod   monitor@db:5432/shop", "stage   monitor@db2:6432/shop"}));

    // Opened again 10 seconds later: the list's own count, no read.
    f.advance(10);
    f.controller.showStaticHelp(5);
    EXPECT_EQ(f.pane.status(), secondary("2 connections."));
    f.controller.refreshIfStale(30);
    EXPECT_EQ(f.runs->runs.size(), 1u);
    // After a catalogue read: 2 seconds is stale by now.
    f.controller.refreshIfStale(2);
    EXPECT_EQ(f.runs->runs.size(), 2u);
    f.finish(1, kTwo);
    // Thirty seconds after that read: the catalogue's count again, and a read.
    f.advance(30);
    f.controller.showStaticHelp(5);
    EXPECT_EQ(f.pane.status(), secondary("5 connections. Reading\u2026"));
    f.controller.refreshIfStale(30);
    EXPECT_EQ(f.runs->runs.size(), 3u);
    // A failed read forgets when the list was read: the next refresh reads whatever the age.
    f.finish(2, engineFailure("Quenmar: the list is locked"));
    EXPECT_EQ(f.pane.status(), red("Quenmar: the list is locked"));
    EXPECT_EQ(f.controller.refreshedAt(), std::nullopt);
    EXPECT_EQ(f.pane.rows.size(), 2);
    f.controller.refreshIfStale(1e9);
    EXPECT_EQ(f.runs->runs.size(), 4u);
    f.controller.refreshIfStale(0);
    EXPECT_EQ(f.runs->runs.size(), 5u);
}

TEST(ConnectionsPaneController, SupersededReadsChangeNothing) {
    struct Case {
        const char* name;
        bool hide;  // hidden while the read runs, else a newer read starts
        Result<QString, ExtensionRunError> late;
    };
    const Case cases[] = {
        {"hidden, late list", true, kTwo},
        {"hidden, late error", true, engineFailure("Quenmar: gone")},
        {"superseded, late list", false, kTwo},
        {"superseded, late error", false, engineFailure("Quenmar: gone")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.controller.showStaticHelp(2);
        f.controller.refreshIfStale(30);
        if (c.hide) {
            f.controller.panelWasHidden();
        } else {
            f.controller.reload();
        }
        const qsizetype statuses = f.pane.statuses.size();
        f.finish(0, c.late);
        EXPECT_EQ(f.pane.statuses.size(), statuses);
        EXPECT_EQ(f.pane.rowUpdates, 0);
        EXPECT_TRUE(f.controller.connections().isEmpty());
        EXPECT_EQ(f.controller.refreshedAt(), std::nullopt);
        if (!c.hide) {
            f.finish(1, R"({"connections":[]})");
            EXPECT_EQ(f.pane.status(), secondary(""));
            EXPECT_EQ(f.pane.emptyList, "No connections yet. Fill the form and press Save Connection.");
        }
    }
}

TEST(ConnectionsPaneController, SelectionFillsTheFormAndAReloadLeavesIt) {
    Fixture f;
    f.controller.reload();
    f.finish(0, kTwo);
    f.pane.actions.select(1);
    EXPECT_EQ(f.form.form.name, "stage");
    EXPECT_EQ(f.form.form.port, "6432");
    EXPECT_EQ(f.form.form.tlsMode, "require");
    EXPECT_EQ(f.form.form.password, "");
    const int fills = f.form.fills;
    f.pane.actions.select(2);
    f.pane.actions.select(-1);
    EXPECT_EQ(f.form.fills, fills);
    // A reload shows the rows anew (the view clears its selection) and leaves the form as it is.
    f.form.form.password = "typed";
    f.controller.reload();
    f.finish(1, kTwo);
    EXPECT_EQ(f.pane.rowUpdates, 2);
    EXPECT_EQ(f.form.fills, fills);
    EXPECT_EQ(f.form.form.password, "typed");
}

const PaneControls kButtons{PaneControl::testButton, PaneControl::saveButton, PaneControl::removeButton};

// A save right after a test that succeeded with exactly the saved values does not ask for another test;
// any change since, or a test that failed, does.
TEST(ConnectionsPaneController, ASaveAfterASuccessfulTestOfTheSameValuesAsksForNoTest) {
    struct Case {
        const char* name;
        Result<QString, ExtensionRunError> tested;
        QString hostSaved;
        QString saved;
    };
    const Case cases[] = {
        {"tested as saved", kServer, "db", "Saved prod."},
        {"edited since", kServer, "db2", "Saved prod. Press Test Connection to check it."},
        {"the test failed", engineFailure("Quenmar: refused"), "db",
         "Saved prod. Press Test Connection to check it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        typeForm(f, "prod", "pw");
        f.pane.actions.test();
        ASSERT_EQ(f.runs->runs.size(), 1u);
        f.finish(0, c.tested);
        f.form.form.host = c.hostSaved;
        f.pane.actions.save();
        ASSERT_EQ(f.runs->runs.size(), 2u);
        f.finish(1, QString("{}"));
        EXPECT_EQ(f.pane.status(), secondary(c.saved));
        f.finish(2, kTwo);
    }
}

TEST(ConnectionsPaneController, SaveHoldsThePaneUntilTheListIsReadAgainAndKeepsItsText) {
    Fixture f;
    typeForm(f, " prod ", "pw");
    f.pane.actions.save();
    ASSERT_EQ(f.runs->runs.size(), 1u);
    EXPECT_EQ(f.arguments(0).mid(0, 3), (QStringList{"pg", "add", "prod"}));
    EXPECT_EQ(f.runs->runs.at(0).secrets, (ConnectionSecrets{{"pg/prod", "pw"}}));
    EXPECT_EQ(f.pane.disabled, kButtons);
    EXPECT_EQ(f.pane.busy, QList<bool>{true});
    // Nothing else starts meanwhile, whichever way the action is reached.
    f.pane.actions.save();
    f.pane.actions.remove();
    f.pane.actions.test();
    EXPECT_EQ(f.runs->runs.size(), 1u);
    f.finish(0, QString("{}"));
    EXPECT_EQ(f.pane.status(), secondary("Saved prod. Press Test Connection to check it."));
    ASSERT_EQ(f.runs->runs.size(), 2u);
    EXPECT_EQ(f.arguments(1), (QStringList{"pg", "list", "--json"}));
    EXPECT_EQ(f.pane.disabled, kButtons);
    f.finish(1, kTwo);
    EXPECT_EQ(f.pane.rows.size(), 2);
    EXPECT_EQ(f.pane.status(), secondary("Saved prod. Press Test Connection to check it."));
    EXPECT_TRUE(f.pane.disabled.isEmpty());
    EXPECT_EQ(f.pane.busy, (QList<bool>{true, false}));
    EXPECT_EQ(f.form.form.password, "pw");

    // A save the engine refused is read again too (the engine may hold a part of it); the refusal stays.
    f.pane.actions.save();
    f.finish(2, engineFailure("Quenmar: role has superuser rights"));
    EXPECT_EQ(f.pane.status(), red("Quenmar: role has superuser rights"));
    ASSERT_EQ(f.runs->runs.size(), 4u);
    f.finish(3, kTwo);
    EXPECT_EQ(f.pane.status(), red("Quenmar: role has superuser rights"));
    EXPECT_TRUE(f.pane.disabled.isEmpty());
    // No engine at all: nothing can have changed, nothing is read.
    f.pane.actions.save();
    f.finish(4, ExtensionRunError(ExtensionFailure::engineUnavailable()));
    EXPECT_EQ(f.runs->runs.size(), 5u);
    EXPECT_TRUE(f.pane.disabled.isEmpty());

    // Refusals run nothing.
    f.form.form.port = "5433x";
    f.pane.actions.save();
    EXPECT_EQ(f.pane.status(), red("The port is a whole number from 1 to 65535, or blank for 5432."));
    f.form.form.name = "\t";
    f.pane.actions.save();
    EXPECT_EQ(f.pane.status(), red("A connection needs a name."));
    EXPECT_EQ(f.runs->runs.size(), 5u);
}

TEST(ConnectionsPaneController, RemoveActsOnTheTypedName) {
    Fixture f;
    typeForm(f, " ");
    f.pane.actions.remove();
    EXPECT_EQ(f.pane.status(), red("Select a connection, or type its name."));
    EXPECT_TRUE(f.runs->runs.empty());

    typeForm(f, "\told-one ");
    f.form.form.port = "not a port";  // the remove reads only the name
    f.pane.actions.remove();
    ASSERT_EQ(f.runs->runs.size(), 1u);
    EXPECT_EQ(f.arguments(0), (QStringList{"pg", "remove", "old-one", "--json"}));
    EXPECT_EQ(f.pane.disabled, kButtons);
    f.finish(0, QString("{}"));
    EXPECT_EQ(f.pane.status(), secondary("Removed old-one."));
    // The removed connection leaves the form.
    EXPECT_EQ(f.form.form, PostgresFamily::newForm());
    ASSERT_EQ(f.runs->runs.size(), 2u);
    f.finish(1, engineFailure("Quenmar: cannot read the list"));
    EXPECT_EQ(f.pane.status(), secondary("Removed old-one."));
    EXPECT_TRUE(f.pane.disabled.isEmpty());

    typeForm(f, "old-one");
    f.pane.actions.remove();
    f.finish(2, engineFailure("Quenmar: no such connection"));
    EXPECT_EQ(f.pane.status(), red("Quenmar: no such connection"));
    EXPECT_EQ(f.form.form.name, "old-one");
    EXPECT_EQ(f.runs->runs.size(), 4u);
}

TEST(ConnectionsPaneController, AListedNameTheRuleRefusesIsShownButNeverSentBack) {
    Fixture f;
    f.controller.reload();
    f.finish(0,
             R"({"connections":[{"name":"--help","host":"db","port":5432,"database":"shop","user":"m"}]})");
    EXPECT_EQ(f.pane.rows, QStringList{"--help   m@db:5432/shop"});
    f.pane.actions.select(0);
    EXPECT_EQ(f.form.form.name, "--help");
    f.form.form.password = "pw";
    for (const auto& action : {f.pane.actions.save, f.pane.actions.remove, f.pane.actions.test}) {
        action();
        EXPECT_EQ(f.pane.status(), red(ConnectionName::listedRefusal()));
    }
    // Typed by the person, it is the rule that answers.
    f.form.form.name = "-x";
    f.pane.actions.remove();
    EXPECT_EQ(f.pane.status(), red(ConnectionName::rule()));
    EXPECT_EQ(f.runs->runs.size(), 1u);
}

TEST(ConnectionsPaneController, ABadRowHidesNoOtherAndARowIsBounded) {
    Fixture f;
    const QString huge(1 << 20, 'x');
    f.controller.reload();
    f.finish(0, R"({"connections":[{"name":"prod","host":"db","port":5432,"database":"shop","user":"m"},)"
                R"({"name":"broken","host":"db","port":9223372036854775808,"database":"shop","user":"m"},)"
                R"({"host":"db","port":1,"database":"shop"},)"
                R"({"name":")" +
                    huge + R"(","host":"db","port":1,"database":"d","user":"m"}]})");
    ASSERT_EQ(f.pane.rows.size(), 4);
    EXPECT_EQ(f.pane.rows.at(0), "prod   m@db:5432/shop");
    EXPECT_EQ(f.pane.rows.at(1), QString(199, 'x') + QChar(0x2026));
    EXPECT_EQ(f.pane.rows.at(2),
              "broken   unusable: the engine listed it in a form this version cannot read");
    EXPECT_EQ(f.pane.rows.at(3),
              "(no name)   unusable: the engine listed it in a form this version cannot read");
    EXPECT_EQ(f.pane.status(), secondary("2 connections."));
    // Only the readable rows select.
    f.pane.actions.select(2);
    EXPECT_EQ(f.form.fills, 1);
}

// Saves a typed form of a member and returns the status once the save and its list read are done.
template <class Family>
ui::StatusText savedStatus(const typename Family::Form& typed) {
    PaneFixture<Family> f;
    f.form.form = typed;
    f.pane.actions.save();
    EXPECT_EQ(f.runs->runs.size(), 1u);
    f.finish(0, QString("{}"));
    f.finish(1, QString(R"({"connections":[]})"));
    return f.pane.status();
}

TEST(ConnectionsPaneController, ASecretSentUnencryptedIsWarnedOf) {
    RedisForm redis = RedisFamily::newForm();
    redis.name = "cache";
    redis.password = "pw";
    redis.tlsMode = "disable";
    const ui::StatusText plainRedis = savedStatus<RedisFamily>(redis);
    EXPECT_EQ(plainRedis.tone, ui::Tone::orange);
    EXPECT_TRUE(
        plainRedis.text.startsWith("Saved cache. Press Test Connection to check it. Not encrypted: "));
    redis.tlsMode = "verify-full";
    EXPECT_EQ(savedStatus<RedisFamily>(redis).tone, ui::Tone::secondary);
    redis.tlsMode = "disable";
    redis.password.clear();
    EXPECT_EQ(savedStatus<RedisFamily>(redis).tone, ui::Tone::secondary);

    PrometheusForm prom = PrometheusFamily::newForm();
    prom.name = "metrics";
    prom.url = "HTTP://prom:9090";
    prom.token = "tok";
    EXPECT_EQ(savedStatus<PrometheusFamily>(prom).tone, ui::Tone::orange);
    prom.url = "https://prom:9090";
    EXPECT_EQ(savedStatus<PrometheusFamily>(prom).tone, ui::Tone::secondary);

    KubernetesForm k8s = KubernetesFamily::newForm();
    k8s.name = "dev";
    k8s.source = "token";
    k8s.server = "http://k8s:8080";
    k8s.token = "tok";
    EXPECT_EQ(savedStatus<KubernetesFamily>(k8s).tone, ui::Tone::orange);
}

const QString kKeep = "leave blank to keep the stored password";

// The list read (prod and stage), a password stored for stage only, and stage selected: the form offers to
// keep it.
struct StoredPasswordFixture : Fixture {
    std::shared_ptr<InMemoryConnectionSecretStore> store = std::make_shared<InMemoryConnectionSecretStore>();

    StoredPasswordFixture() {
        EXPECT_TRUE(store->save("pw", "pg/stage"));
        runs->secretStore = store;
        controller.reload();
        finish(0, kTwo);
        pane.actions.select(1);
        EXPECT_TRUE(waitUntil([this] { return form.placeholder == kKeep; }));
    }
};

TEST(ConnectionsPaneController, TheKeepPlaceholderOnlyWhileASecretIsStored) {
    StoredPasswordFixture f;
    f.pane.actions.select(0);  // prod has none
    ASSERT_TRUE(waitUntil([&] { return f.form.placeholder.isEmpty(); }));

    // A typed password kept by a save gives it; a removal takes it away with the form.
    f.form.form.password = "pw";
    f.pane.actions.save();
    ASSERT_TRUE(f.store->save("pw", "pg/prod"));  // as the runner keeps it once the engine accepted the save
    f.finish(1, QString("{}"));
    f.finish(2, kTwo);
    ASSERT_TRUE(waitUntil([&] { return f.form.placeholder == kKeep; }));
    f.pane.actions.remove();
    f.finish(3, QString("{}"));
    EXPECT_TRUE(f.form.placeholder.isEmpty());
}

// The placeholder speaks of the name now in the form. A form filled from a connection whose password is
// stored, saved under a new name with the password blank, would give a connection without one while its
// person believes it kept: refused once with why; typed, or saved again as it is, it goes through.
TEST(ConnectionsPaneController, ARenamedFormNeitherPromisesNorSilentlyLosesTheStoredPassword) {
    StoredPasswordFixture f;
    f.form.typeName("stage-copy");
    EXPECT_TRUE(f.form.placeholder.isEmpty());
    f.form.typeName(" stage ");
    EXPECT_EQ(f.form.placeholder, kKeep);

    const auto refusal = [](const QString& name) {
        return red(
            QString("No password is stored for %1: the one saved with stage stays with stage. Type the "
                    "password to keep it with %1, or press Save Connection again to save %1 without "
                    "one.")
                .arg(name));
    };
    struct Case {
        const char* what;
        QString name;
        QString password;
        bool refused;
    };
    const Case cases[] = {
        {"renamed, password blank", "stage-copy", {}, true},
        {"renamed, password typed", "stage-copy", "pw2", false},
        {"its own name", "stage", {}, false},
        {"another listed name", "prod", {}, false},
    };
    size_t run = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.pane.actions.select(1);
        f.form.typeName(c.name);
        f.form.form.password = c.password;
        f.pane.actions.save();
        if (c.refused) {
            EXPECT_EQ(f.runs->runs.size(), run);
            EXPECT_EQ(f.pane.status(), refusal(c.name));
            continue;
        }
        ASSERT_EQ(f.runs->runs.size(), run + 1);
        EXPECT_EQ(f.arguments(run).mid(1, 2), (QStringList{"add", c.name}));
        f.finish(run, QString("{}"));
        f.finish(run + 1, kTwo);
        run += 2;
    }

    // Pressed again with the same values, the person meant a connection without a password.
    f.pane.actions.select(1);
    f.form.typeName("stage-b");
    f.pane.actions.save();
    EXPECT_EQ(f.pane.status(), refusal("stage-b"));
    f.pane.actions.save();
    ASSERT_EQ(f.runs->runs.size(), run + 1);
    EXPECT_EQ(f.arguments(run).mid(1, 2), (QStringList{"add", "stage-b"}));
    EXPECT_TRUE(f.runs->runs.at(run).secrets.isEmpty());
}

TEST(ConnectionsPaneController, TestHoldsTheButtonsWhileItRuns) {
    Fixture f;
    f.controller.reload();
    f.finish(0, kTwo);

    // Not saved and nothing to sign in with.
    typeForm(f, "new");
    f.pane.actions.test();
    EXPECT_EQ(f.pane.status(), red("Type the password to test a connection that is not saved yet."));
    EXPECT_EQ(f.runs->runs.size(), 1u);

    // A listed name is tested by name, with its stored settings.
    typeForm(f, "prod");
    f.form.form.host = "edited.example";
    f.pane.actions.test();
    EXPECT_EQ(f.pane.status(), secondary("Connecting\u2026"));
    EXPECT_EQ(f.pane.disabled, kButtons);
    ASSERT_EQ(f.runs->runs.size(), 2u);
    EXPECT_EQ(f.arguments(1), (QStringList{"pg", "test", "prod", "--json"}));
    f.pane.actions.save();
    EXPECT_EQ(f.runs->runs.size(), 2u);
    f.finish(1, kServer);
    EXPECT_TRUE(f.pane.disabled.isEmpty());
    EXPECT_EQ(f.pane.status(),
              secondary("Connected. PostgreSQL 16.2 \u2014 primary \u2014 4 of 100 sessions.\n"
                        "Read-only is enforced per transaction, not merely defaulted.\n"));

    // An unsaved one with a password: the form's settings, the hint to save, and the failure in red.
    typeForm(f, "new", "pw");
    f.pane.actions.test();
    ASSERT_EQ(f.runs->runs.size(), 3u);
    EXPECT_TRUE(f.arguments(2).contains("--password-handed"));
    f.finish(2, kServer);
    EXPECT_TRUE(f.pane.status().text.endsWith("\nPress Save Connection to keep this connection."));
    f.pane.actions.test();
    f.finish(3, engineFailure("Quenmar: password authentication failed"));
    EXPECT_EQ(f.pane.status(), red("Quenmar: password authentication failed"));
    EXPECT_TRUE(f.pane.disabled.isEmpty());
}

TEST(ConnectionsPaneController, ResultsAfterTheControllerIsGoneAreDropped) {
    auto runs = std::make_shared<FakeExtensionRuns>();
    FakeClock clock;
    RecordingPane pane;
    RecordingForm<PostgresForm> form;
    {
        ConnectionsPaneController<PostgresFamily> controller(runs, clock, pane, form);
        controller.reload();
        form.form.name = "prod";
        pane.actions.remove();
    }
    const qsizetype statuses = pane.statuses.size();
    runs->finish(0, kTwo);
    runs->finish(1, QString("{}"));
    Fixture::settle();
    EXPECT_EQ(pane.statuses.size(), statuses);
    EXPECT_EQ(pane.rowUpdates, 0);
}

}  // namespace
}  // namespace connections_pane_controller_test
}  // namespace quenmar::test

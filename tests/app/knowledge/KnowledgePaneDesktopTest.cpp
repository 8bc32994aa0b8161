// A central store added and removed through the knowledge pane, over the headless session's real keyring
// and engine processes: the password reaches the engine only on standard input and the keyring only after
// the engine accepted the store.

#include "app/config/KeychainConnectionSecretStore.h"
#include "app/engine/EngineTestSupport.h"
#include "app/knowledge/KnowledgeViewController.h"
#include "support/FakeClock.h"
#include "support/WaitUntil.h"
#include "support/knowledge/RecordingKnowledgePaneView.h"
#include "support/knowledge/ScriptedKnowledgeDialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Drives one store through three stages on the same controller: refused by the engine, accepted,
// then removed. The controller works through a RewriteRunner that starts a scripted engine
// process, while the test reads the keyring directly and inspects the recorded runs. The stages
// build on each other: removal needs the row and the password that the accepted add left behind.
// Since the engine is a separate process, each stage waits for the controller to stop working
// before it checks anything.
TEST(KnowledgePaneDesktopTest, TheStorePasswordFollowsTheEngine) {
    if (!qEnvironmentVariableIsSet("HS_DIR")) GTEST_SKIP() << "needs the headless session's scratch keyring";
    FakeEngineRunner fake;
    auto keyring = std::make_shared<KeychainConnectionSecretStore>();
    RewriteRunner::Dependencies dependencies;
    dependencies.location.packagedEnginePath = FakeEngine::executablePath();
    dependencies.location.projectRoot = fake.root.path();
    dependencies.preferences = &fake.preferences;
    dependencies.apiKeyStore = fake.apiKeys;
    // The runner and the test share this one store object, so the loads below read what the runner
    // saved.
    dependencies.connectionSecrets = keyring;
    dependencies.embeddingKeys = fake.embeddingKeys;
    const std::shared_ptr<RewriteRunner> runner = RewriteRunner::create(std::move(dependencies));

    // The process id keeps test processes running at the same time from sharing a keyring entry:
    // process 4711 uses the account kb/kb-desktop-4711.
    const QString name = QStringLiteral("kb-desktop-%1").arg(QCoreApplication::applicationPid());
    const QString account = "kb/" + name;
    // The non-ASCII letter shows up a wrong encoding on the way to the engine, and the space shows
    // up any splitting.
    const QString password = "p\u00e4ss word";
    FakeClock clock;
    testing::RecordingKnowledgePaneView view;
    testing::ScriptedKnowledgeDialogs dialogs;
    // Declared after the runner, clock, view and dialogs it works with, so it is destroyed before
    // them.
    KnowledgeViewController pane(runner, fake.preferences, clock, view, dialogs.record());
    const KnowledgeStoreForm form{name, "db.example", 5432, "knowledge", "kb_admin", password, "verify-full"};
    const QString list = QString(R"({"sources":[{"name":"%1","store":"postgres"}]})").arg(name);

    // The engine refuses the store: nothing is kept.
    fake.engine.setScript(FakeEngineScript()
                              .when({"knowledge", "add", "..."})
                              .readInput()
                              .err("could not reach db.example")
                              .exit(1)
                              .whenAny()
                              .out(R"({"sources":[]})"));
    dialogs.stores.push_back(form);
    pane.addCentralStore();
    ASSERT_TRUE(waitUntil([&] { return !pane.working(); }));
    EXPECT_EQ(view.status, (ui::StatusText{"could not reach db.example", ui::Tone::red}));
    // An empty optional inside the result means the keyring was read and has no entry for the
    // account.
    EXPECT_EQ(*keyring->load(account), std::optional<QString>());

    // Accepted: the password went over standard input only, and is kept.
    fake.engine.setScript(FakeEngineScript()
                              .when({"knowledge", "add", "..."})
                              .readInput()
                              .out("{}")
                              .when({"knowledge", "list", "--json"})
                              .out(list.toUtf8())
                              .whenAny()
                              .out(R"({"sources":[]})"));
    dialogs.stores.push_back(form);
    pane.addCentralStore();
    // Waits for the row as well as for the end of the work, because the list is read again and
    // selectRow(0) below needs that row.
    ASSERT_TRUE(waitUntil([&] { return !pane.working() && view.rows.size() == 1; }));
    EXPECT_EQ(view.status.text, "Saved " + name + ". Press Test to check it, then Update to load a bundle.");
    FakeEngineRun added;
    // Keeps the last matching run, the accepted add. If there is none, the empty record fails the
    // check for --password-stdin.
    for (const FakeEngineRun& run : fake.engine.runs())
        if (run.arguments.mid(0, 2) == QStringList{"knowledge", "add"}) added = run;
    EXPECT_TRUE(added.arguments.contains("--password-stdin"));
    EXPECT_EQ(added.input, password.toUtf8());
    // The arguments are joined so that the password is also found inside a longer one, or split at
    // its space over two.
    EXPECT_FALSE(added.arguments.join(' ').contains(password));
    for (const QString& value : added.environment) EXPECT_FALSE(value.contains(password));
    EXPECT_EQ(*keyring->load(account), std::optional<QString>(password));

    // Removed: the keyring forgets it.
    view.selectRow(0);
    // Queued before the removal starts, as the answer to its confirmation.
    dialogs.confirmations = {true};
    view.actions.remove();
    ASSERT_TRUE(waitUntil([&] { return !pane.working(); }));
    EXPECT_EQ(view.status.text, "Removed " + name + ".");
    EXPECT_EQ(*keyring->load(account), std::optional<QString>());
    // The reads the removal started end before the runner and its preferences go.
    EXPECT_TRUE(waitUntil([&] { return pane.pendingReads() == 0; }));
}

}  // namespace
}  // namespace quenmar::test

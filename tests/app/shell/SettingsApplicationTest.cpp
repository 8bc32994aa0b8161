// Settings application, managed-settings polling and the extension catalogue, through the fake engine.

#include "ShellTestSupport.h"
#include "app/extensions/core/KeychainSplunkPasswordStore.h"
#include "app/settings/SettingsTexts.h"
#include "support/assistwindow/FakeAssistTabHost.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Each test launches the application delegate inside a ShellFixture, whose fake defaults, engine,
// hot keys, dialogs and windows record what the delegate does to them. A test scripts the engine
// or forces a default, triggers the delegate or a view, then checks the configuration, the
// runners, the stored values and the recorded calls together. Engine reads finish later, so tests
// wait on a condition before they look at a result. Scripts, forced values and dialog answers have
// to be in place before the action that consumes them.
QByteArray catalogue(const QByteArray& entries, const QByteArray& extra = {}) {
    // The extra text is spliced in after the closing bracket, so when it isn't empty it must start
    // with its own comma. With no arguments beyond {} the result is {"extensions":[]}, a valid
    // catalogue that lists nothing.
    return R"({"extensions":[)" + entries + "]" + extra + "}";
}
// One complete entry with a single source. Tests that need a longer source list build their own
// entry for the same command.
const QByteArray kPg =
    R"({"command":"pg","label":"PostgreSQL","argument":"","summary":"s","sources":["orders"]})";

// Turns the callback-style reload into a blocking call. The optional tells "not answered yet" from
// "answered with an empty list", which a plain list could not; a timeout is recorded as a failure
// and an empty list is returned so that the test can go on.
QList<ExtensionDescription> reload(AppDelegate& delegate) {
    std::optional<QList<ExtensionDescription>> result;
    delegate.reloadExtensionCatalog([&](const QList<ExtensionDescription>& list) { result = list; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result.value_or(QList<ExtensionDescription>{});
}

// Counts runs whose whole argument list is equal, not those that merely begin with it:
// {"extensions"} does not count a run that has further arguments.
int runsOf(const FakeEngine& engine, const QStringList& arguments) {
    int count = 0;
    for (const FakeEngineRun& run : engine.runs()) count += run.arguments == arguments ? 1 : 0;
    return count;
}

TEST(SettingsApplicationTest, AnUnchangedSnapshotReadsNothing) {
    ShellFixture fixture;
    // Forced before the launch, so the value belongs to the snapshot the application starts with
    // and is not a change later.
    fixture.defaults.force("model", "managed-model");
    AppDelegate& delegate = fixture.launch();
    const AppConfiguration before = delegate.configuration();
    fixture.defaults.setValue("model", "user-model");  // shadowed; no reload may pick it up as a change
    delegate.reapplyManagedSettingsIfChanged();
    delegate.applicationBecameActive();
    delegate.applicationBecameActive();
    // Lets queued work run first, so a reload that was merely posted would still show up in the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.configuration(), before);
    // The bare prefix covers both the "changed" and the "shortcut.failed" entries of managed
    // settings.
    EXPECT_FALSE(fixture.log().contains("settings.managed"));
    EXPECT_EQ(fixture.hotKeys.registerCalls, 1);
}

// The Splunk page keeps its logins in the application's keychain, where the engine's sign-in reads them.
TEST(SettingsApplicationTest, TheSettingsViewGetsTheKeychainsSplunkLoginStore) {
    ShellFixture fixture;
    fixture.launch().showSettings();
    ASSERT_TRUE(fixture.settingsContext.has_value());
    // The store is looked up by interface and name in the context handed to the settings view, so
    // this exercises what the page itself would receive.
    const std::shared_ptr<SplunkPasswordStoring> logins =
        fixture.settingsContext->secretStores.find<SplunkPasswordStoring>(SplunkPasswordStoring::storeName);
    ASSERT_NE(logins, nullptr);
    const SplunkLogin login{"ops", "jane", "https://splunk.example.com:8089"};
    ASSERT_TRUE(logins->save("pw", login));
    // A second store object over the same keychain does the reading. It can find the login only if
    // save wrote it to the keychain, not if the first object merely kept it in memory.
    const auto stored = KeychainSplunkPasswordStore(fixture.keychain).load("ops");
    // Two levels are checked: the read itself gave a result, and that result holds a login. Both
    // must hold before the password is dereferenced.
    ASSERT_TRUE(stored && stored.value());
    EXPECT_EQ(stored.value()->password, "pw");
}

TEST(SettingsApplicationTest, AManagedChangeIsLoggedAndApplied) {
    ShellFixture fixture;
    AppDelegate& delegate = fixture.launch();
    // Started before the change, so this runner begins with the old configuration and must be
    // updated in place, not just created with the new one.
    fixture.assist->startAskSession(false, false);  // a conversation, with a runner of its own
    const auto conversationRunner = fixture.assist->runnerOf(fixture.assist->active());
    delegate.showSettings();
    fixture.defaults.force("model", "managed-model");
    fixture.defaults.force("timeoutMilliseconds", 60000);
    delegate.applicationBecameActive();
    ASSERT_TRUE(waitUntil([&] { return delegate.configuration().model == "managed-model"; }));
    EXPECT_EQ(delegate.runner()->configuration().model, QString("managed-model"));
    EXPECT_EQ(conversationRunner->configuration().model, QString("managed-model"));
    // Two keys were forced, model and timeoutMilliseconds, so the snapshot holds 2 entries and the
    // log line says keys=2.
    EXPECT_EQ(delegate.managedSnapshot().size(), 2);
    EXPECT_TRUE(fixture.log().contains("settings.managed.changed keys=2"));
    // The visible window reloaded its form, and locks what is forced.
    EXPECT_EQ(fixture.settings->shown.at(SettingsControl::modelField).text, QString("managed-model"));
    EXPECT_FALSE(fixture.settings->shown.at(SettingsControl::modelField).look.enabled);
    EXPECT_EQ(fixture.hotKeys.registerCalls, 1);  // same shortcut: not registered again
    // The part before the dot is the read epoch. Both keys arrive in one pass, so they move it
    // once, to 1, and not once for each key.
    EXPECT_EQ(delegate.runner()->readGeneration({"pg", "list", "--json"}), QString("1.0"));
}

// A read started before an administrator's or the policy's change never joins one started after it, also
// while the settings window, built on first use, was never opened.
TEST(SettingsApplicationTest, ManagedAndPolicyChangesMoveTheReadEpochWithoutTheSettingsWindow) {
    ShellFixture fixture;
    AppDelegate& delegate = fixture.launch();
    // Keeps only the part before the dot, so "1.0" gives "1". The checks compare it with the
    // starting value and count the moves from there.
    const auto epoch = [&] {
        return delegate.runner()->readGeneration({"pg", "list", "--json"}).section('.', 0, 0);
    };
    const QString before = epoch();

    fixture.defaults.force("model", "managed-model");
    delegate.reapplyManagedSettingsIfChanged();
    EXPECT_EQ(epoch().toInt(), before.toInt() + 1) << "an administrator's change";
    // The snapshot equals the one just applied, so this call must leave the epoch alone; otherwise
    // each poll would separate reads that could share a run.
    delegate.reapplyManagedSettingsIfChanged();
    EXPECT_EQ(epoch().toInt(), before.toInt() + 1) << "no change, no move";

    // A catalogue that is managed and lists nothing is what bars extensions. That is a policy
    // change learned from the engine, not from the defaults.
    fixture.engine.setScript(FakeEngineScript()
                                 .when({"extensions"})
                                 .out(catalogue({}, R"(,"managed":true,"reason":"Off by policy")")));
    reload(delegate);
    ASSERT_TRUE(delegate.managedByPolicy());
    EXPECT_EQ(epoch().toInt(), before.toInt() + 2) << "extensions barred";
    // The same answer again. The epoch follows the change of state, not the number of catalogue
    // reads, so it stays at +2.
    reload(delegate);
    EXPECT_EQ(epoch().toInt(), before.toInt() + 2) << "still barred";
    fixture.engine.setScript(FakeEngineScript().when({"extensions"}).out(catalogue({})));
    reload(delegate);
    ASSERT_FALSE(delegate.managedByPolicy());
    EXPECT_EQ(epoch().toInt(), before.toInt() + 3) << "extensions allowed again";

    // Neither the controller nor its view was built during the test, so the three moves counted
    // above cannot have come from them.
    EXPECT_EQ(delegate.settingsController(), nullptr);
    EXPECT_EQ(fixture.settings, nullptr);
}

TEST(SettingsApplicationTest, AManagedShortcutThatFailsIsLoggedAndTheRestApplied) {
    ShellFixture fixture;
    AppDelegate& delegate = fixture.launch();
    // Marked as taken before the setting is forced, so that registering the managed shortcut fails
    // while the model forced along with it can still be applied.
    fixture.hotKeys.taken = {{15, 0x1800}};
    fixture.defaults.force("hotKey", rawValue(HotKeyChoice::controlOptionR));
    fixture.defaults.force("model", "managed-model");
    delegate.reapplyManagedSettingsIfChanged();
    EXPECT_EQ(delegate.configuration().model, QString("managed-model"));
    // The two values differ on purpose after a failure: the configuration holds the shortcut that
    // was asked for, while hotKeyChoice() keeps reporting the one still registered.
    EXPECT_EQ(delegate.configuration().hotKey, HotKeyChoice::controlOptionR);
    EXPECT_EQ(delegate.hotKeyChoice(), HotKeyChoice::commandShiftR);
    EXPECT_EQ(delegate.runner()->configuration().model, QString("managed-model"));
    EXPECT_TRUE(
        fixture.log().contains("settings.managed.shortcut.failed type=GlobalHotKeyError message=Could not "
                               "register Ctrl+Alt+R: the key is taken by another program. "
                               "Choose another shortcut."));
    // The tool tip still names the shortcut in force.
    EXPECT_TRUE(fixture.status->toolTip.endsWith(title(HotKeyChoice::commandShiftR)));
}

TEST(SettingsApplicationTest, SavingTheSettingsWindow) {
    using enum SettingsControl;
    ShellFixture fixture;
    AppDelegate& delegate = fixture.launch();
    fixture.delegate->showSettings();
    RecordingSettingsView& view = *fixture.settings;
    ASSERT_TRUE(view.visible);

    // Same shortcut: applied without registering again, then stored; the window goes.
    view.chooseValue(providerPopup, "openai");
    view.edit(endpointField, "https://api.openai.com/v1");
    view.edit(modelField, "llama3");
    // Queued before the click, because the alert is raised while the save is being handled.
    fixture.dialogs.answerNextAlert(0);  // the consent an external endpoint asks for once
    view.click(saveButton);
    EXPECT_EQ(view[statusLabel].text, QString());
    EXPECT_FALSE(view.visible);
    // Still the one registration made at launch: saving with an unchanged shortcut must not touch
    // it.
    EXPECT_EQ(fixture.hotKeys.registerCalls, 1);
    EXPECT_EQ(delegate.configuration().model, QString("llama3"));
    EXPECT_EQ(fixture.defaults.userValue("model"), QJsonValue("llama3"));
    EXPECT_EQ(fixture.status->toolTip,
              QString("Quenmar \u2014 OpenAI-compatible \u2014 ") + title(HotKeyChoice::commandShiftR));

    // A shortcut that cannot be registered changes nothing and is shown.
    fixture.delegate->showSettings();
    fixture.hotKeys.taken = {{9, 0x0300}};
    view.chooseValue(hotKeyPopup, rawValue(HotKeyChoice::commandShiftV));
    // Edited together with the failing shortcut to show that a save is all or nothing: "other"
    // must reach neither the configuration, the stored value nor the runner, which stay at
    // "llama3".
    view.edit(modelField, "other");
    view.click(saveButton);
    EXPECT_EQ(view[statusLabel].text, QString("Could not register Super+Shift+V: the key is taken by another "
                                              "program. Choose another shortcut."));
    EXPECT_EQ(view[statusLabel].tone, ui::Tone::red);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(delegate.configuration().model, QString("llama3"));
    EXPECT_EQ(fixture.defaults.userValue("model"), QJsonValue("llama3"));
    EXPECT_EQ(delegate.runner()->configuration().model, QString("llama3"));

    // Launch at login is stored with a successful save.
    fixture.hotKeys.taken.clear();
    // The window stayed open after the failure, so this save goes out with the pending shortcut
    // and model as well. With the key no longer taken it succeeds and clears the red status text.
    view.toggle(launchAtLoginCheckbox);
    view.click(saveButton);
    EXPECT_EQ(view[statusLabel].text, QString());
    EXPECT_EQ(fixture.login->state, platform::LoginItemStatus::enabled);
}

TEST(SettingsApplicationTest, ExtensionsOffAndOn) {
    ShellFixture fixture;
    // The export answer is scripted too, because the first catalogue that lists an extension sets
    // off the migration of connection secrets, which runs that command.
    fixture.engine.setScript(FakeEngineScript()
                                 .when({"extensions"})
                                 .out(catalogue(kPg))
                                 .when({"secrets", "export"})
                                 .out("{\"secrets\":{}}"));
    AppDelegate& delegate = fixture.launch();
    EXPECT_EQ(reload(delegate).size(), 1);
    // A window built after the read, on first use, carries the catalogue too.
    fixture.assist->startAskSession(false, false);
    EXPECT_EQ(fixture.firstAssistWindow().availableExtensions.size(), 1);

    AppConfiguration off = delegate.configuration();
    off.extensionsEnabled = false;
    // applyConfiguration returns an optional error, so having no value means it succeeded.
    ASSERT_FALSE(delegate.applyConfiguration(off).has_value());
    EXPECT_FALSE(fixture.status->extensionsVisible);
    // Switching off empties the list in windows that are already open, without waiting for another
    // read.
    EXPECT_TRUE(fixture.firstAssistWindow().availableExtensions.isEmpty());
    EXPECT_TRUE(delegate.extensionCatalog().isEmpty());

    AppConfiguration on = off;
    on.extensionsEnabled = true;
    ASSERT_FALSE(delegate.applyConfiguration(on).has_value());
    EXPECT_TRUE(fixture.status->extensionsVisible);
    EXPECT_TRUE(delegate.extensionCatalog().isEmpty());  // until the next load
    // Switching on makes the status item visible at once but does not restore the old list; the
    // entry comes back to the application and to the open window only with this read.
    EXPECT_EQ(reload(delegate).size(), 1);
    EXPECT_EQ(fixture.firstAssistWindow().availableExtensions.size(), 1);
}

TEST(SettingsApplicationTest, ManagedCatalogues) {
    ShellFixture fixture;
    fixture.engine.setScript(FakeEngineScript()
                                 .when({"extensions"})
                                 .out(catalogue({}, R"(,"managed":true,"reason":"Off by policy")")));
    AppDelegate& delegate = fixture.launch();
    EXPECT_TRUE(reload(delegate).isEmpty());
    // Managed and empty together count as barred by policy. The reason is kept separately, since
    // it can also accompany a catalogue that does list extensions.
    EXPECT_TRUE(delegate.managedByPolicy());
    EXPECT_EQ(delegate.extensionPolicyReason(), QString("Off by policy"));
    EXPECT_FALSE(fixture.status->extensionsVisible);
    // The settings window, built after the read, knows.
    delegate.showSettings();
    // Under the policy the switch is hidden, not just disabled, and the Extensions tab is left out
    // as well.
    EXPECT_FALSE(fixture.settings->shown.at(switchControl(&AppConfiguration::extensionsEnabled)).look.shown);
    EXPECT_FALSE(fixture.settings->shownTabs.contains(SettingsTab::extensions));
    EXPECT_TRUE(delegate.settingsController()->extensionsManagedByPolicy);

    // Managed but still listing extensions: offered, with the reason kept.
    fixture.engine.setScript(FakeEngineScript()
                                 .when({"extensions"})
                                 .out(catalogue(kPg, R"(,"managed":true,"reason":"Audited")"))
                                 .when({"secrets", "export"})
                                 .out("{\"secrets\":{}}"));
    // The settings window is open this time, so the read must also bring the hidden switch back in
    // a view that already exists.
    EXPECT_EQ(reload(delegate).size(), 1);
    EXPECT_FALSE(delegate.managedByPolicy());
    EXPECT_EQ(delegate.extensionPolicyReason(), QString("Audited"));
    EXPECT_TRUE(fixture.status->extensionsVisible);
    EXPECT_TRUE(fixture.settings->shown.at(switchControl(&AppConfiguration::extensionsEnabled)).look.shown);

    // A failing read clears the policy state.
    fixture.engine.setScript(FakeEngineScript().when({"extensions"}).err("broken").exit(1));
    // The application's own failed read drops the list, the barred state and the reason. A failed
    // read by the Extensions tab behaves differently and keeps the last good copy.
    EXPECT_TRUE(reload(delegate).isEmpty());
    EXPECT_FALSE(delegate.managedByPolicy());
    EXPECT_FALSE(delegate.extensionPolicyReason().has_value());
}

TEST(SettingsApplicationTest, TheSecretMigrationRunsOnceAfterTheFirstListedCatalogue) {
    ShellFixture fixture;
    fixture.engine.setScript(FakeEngineScript().when({"extensions"}).out(catalogue({})));
    AppDelegate& delegate = fixture.launch();
    reload(delegate);
    // An empty catalogue does not use up the one migration; it stays pending until a read lists an
    // extension.
    EXPECT_FALSE(delegate.migratedConnectionSecrets());
    fixture.engine.setScript(FakeEngineScript()
                                 .when({"extensions"})
                                 .out(catalogue(kPg))
                                 .when({"secrets", "export"})
                                 .out("{\"secrets\":{}}"));
    reload(delegate);
    // The second listing read finds the migration done, so the export count stays at 1.
    reload(delegate);
    EXPECT_TRUE(delegate.migratedConnectionSecrets());
    EXPECT_EQ(runsOf(fixture.engine, {"secrets", "export"}), 1);
}

// The Extensions tab's reads are the application's too: the Assist windows' chips and "/" commands and the
// policy state follow the tab's read, without a read of the application's own.
TEST(SettingsApplicationTest, TheExtensionsTabsReadsReachTheApplication) {
    ShellFixture fixture;
    fixture.engine.setScript(FakeEngineScript()
                                 .when({"extensions"})
                                 .out(catalogue(kPg))
                                 .when({"secrets", "export"})
                                 .out("{\"secrets\":{}}"));
    AppDelegate& delegate = fixture.launch();
    // Showing the tab starts its read. The test never asks the application to reload, so what
    // arrives in its catalogue comes from the tab.
    delegate.showExtensions();
    ExtensionsViewController* tab = delegate.settingsController()->extensionsView();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(waitUntil([&] { return delegate.extensionCatalog().size() == 1; }));
    EXPECT_TRUE(delegate.migratedConnectionSecrets());
    // One run in total shows that the application took over the tab's result and did not read
    // again for itself.
    EXPECT_EQ(runsOf(fixture.engine, {"extensions"}), 1);

    // A pane saved a connection: the tab's next read brings the new list, and a policy's reason with it.
    const QByteArray saved =
        R"({"command":"pg","label":"PostgreSQL","argument":"","summary":"s","sources":["orders","billing"]})";
    fixture.engine.setScript(FakeEngineScript()
                                 .when({"extensions"})
                                 .out(catalogue(saved, R"(,"managed":true,"reason":"Audited")")));
    tab->reload();
    // Waits for the new sources, not for the size: the catalogue has one entry both before and
    // after, so its size would not tell the old list from the new.
    ASSERT_TRUE(waitUntil([&] {
        return !delegate.extensionCatalog().isEmpty() &&
               delegate.extensionCatalog().first().sources == QStringList{"orders", "billing"};
    }));
    EXPECT_EQ(delegate.extensionPolicyReason(), QString("Audited"));
    EXPECT_EQ(runsOf(fixture.engine, {"extensions"}), 2);
    EXPECT_EQ(runsOf(fixture.engine, {"secrets", "export"}), 1);

    // A read of the tab that fails leaves the application's copy as it was.
    fixture.engine.setScript(FakeEngineScript().when({"extensions"}).err("broken").exit(1));
    tab->reload();
    // The note appearing marks the end of the tab's failed read. Only after that, and after queued
    // events have run, does an unchanged catalogue prove anything.
    ASSERT_TRUE(waitUntil([&] { return tab->look().noteShown; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(delegate.extensionCatalog().size(), 1);
    EXPECT_EQ(delegate.extensionCatalog().first().sources, (QStringList{"orders", "billing"}));
    EXPECT_EQ(delegate.extensionPolicyReason(), QString("Audited"));
    // The three runs are the first read, the one after the save and the failed one; the
    // application added none.
    EXPECT_EQ(runsOf(fixture.engine, {"extensions"}), 3);
}

// The extensions' settings reach every engine run.
TEST(SettingsApplicationTest, EngineRunsCarryTheExtensionsSettings) {
    ShellFixture fixture;
    // Stored before the launch, so the configuration loaded at start already carries the path.
    fixture.defaults.setValue("tlsTrustedCA", "/etc/ssl/certs/corp-root.pem");
    fixture.engine.setScript(FakeEngineScript().when({"extensions"}).out(catalogue({})));
    AppDelegate& delegate = fixture.launch();
    reload(delegate);
    // Stops the test if nothing ran, since last() must not be called on an empty list.
    ASSERT_FALSE(fixture.engine.runs().isEmpty());
    EXPECT_EQ(fixture.engine.runs().last().environment.value("QUENMAR_TLS_CA"),
              QString("/etc/ssl/certs/corp-root.pem"));
}

TEST(SettingsApplicationTest, ClosingTheSettingsWindowLoadsTheCatalogue) {
    ShellFixture fixture;
    fixture.engine.setScript(FakeEngineScript().when({"extensions"}).out(catalogue({})));
    AppDelegate& delegate = fixture.launch();
    bool loaded = false;
    // Connected before the window closes, so the signal cannot be missed.
    QObject::connect(&delegate, &AppDelegate::extensionCatalogLoaded, [&] { loaded = true; });
    delegate.showSettings();
    fixture.settings->closeFromTitleBar();
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    // Launching, opening the window and closing it cost one catalogue read together.
    EXPECT_EQ(runsOf(fixture.engine, {"extensions"}), 1);
    // Extensions… selects the Extensions tab.
    delegate.showExtensions();
    EXPECT_EQ(fixture.settings->selected, SettingsTab::extensions);
}

// Unticking Tabs in Ask in the settings window asks first when the Ask tabs it would close hold a question
// typed and not sent: the settings window learns of them from the application's conversations. Cancel
// keeps tabs on, the tabs open and the question where it was typed.
TEST(SettingsApplicationTest, SwitchingTabsOffAsksAboutTheQuestionsTypedInTheOpenTabs) {
    FakeAssistTabHost host;  // outlives the windows it holds
    ShellFixture fixture;
    // Set before the launch so that the windows opened below go into this host as tabs.
    fixture.assistTabHost = &host;
    fixture.defaults.setValue("assistTabs", true);
    AppDelegate& delegate = fixture.launch();
    ASSERT_TRUE(delegate.performMenuAction("openNewAssistTab"));
    ASSERT_TRUE(delegate.performMenuAction("openNewAssistTab"));
    ASSERT_EQ(fixture.assist->openCount(), 2);
    // The tab behind the front one holds the question.
    fixture.assistWindows.first()->composer = "Why is the disk full?";

    delegate.showSettings();
    ASSERT_NE(fixture.settings, nullptr);
    // The answer must be waiting before the toggle, which leads to the question.
    fixture.dialogs.answerNextAlert(SettingsTexts::cancel);
    fixture.settings->toggle(SettingsControl::tabsInAskCheckbox);
    // Several rounds, because handling one queued event may post another; a late question, or a
    // tab closing late, gets its chance before the checks.
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    ASSERT_EQ(fixture.dialogs.asked.size(), 1) << "switched off without asking";
    EXPECT_EQ(fixture.dialogs.asked.first().alert.title, SettingsTexts::tabsOffQuestion);
    // Two tabs are open but only one holds typed text, so the warning counts 1.
    EXPECT_EQ(fixture.dialogs.asked.first().alert.text, SettingsTexts::tabsOffLoses(1));
    // The stored value has to survive as well as the open tabs, or tabs would be off at the next
    // launch despite Cancel.
    EXPECT_EQ(fixture.defaults.userValue("assistTabs"), QJsonValue(true)) << "Cancel switched tabs off";
    EXPECT_EQ(fixture.assist->openCount(), 2) << "a tab closed";
    EXPECT_EQ(fixture.assistWindows.first()->composer, "Why is the disk full?");
}

}  // namespace
}  // namespace quenmar::test

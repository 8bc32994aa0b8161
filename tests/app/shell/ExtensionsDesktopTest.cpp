// The Extensions tab in the whole application on a real display: settings from the tray, the engine's
// catalogue as tiles, a PostgreSQL connection saved in its pane with the password only in the secrets map
// and then in the session's keyring, the tiles and the next Assist window following it, and the security
// review's report written through the save panel and opened; a documents source added in the knowledge
// pane, its progress streamed, reaching a conversation that is open.

#include "WholeApplicationFixture.h"
#include "app/config/KeychainConnectionSecretStore.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/views/ExtensionTile.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "app/shell/AssistConversationServices.h"
#include "support/widgets/WidgetTesting.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace quenmar::test {
namespace {

// Drives the whole application against a scripted fake engine and checks what reaches the widgets,
// the engine's command line and the delegate's copy of the catalogue. Each test sets its script
// before launch(), opens the Extensions tab, works in one tile's pane and then waits for the
// result. The two tests that add something hold the engine at a gate file, so its arguments can be
// inspected and a second script put in place before the run ends. The JSON built here is the
// answer to the `extensions` command, with the source names as the part that changes between
// scripts.
QByteArray catalogue(const QStringList& postgresSources, const QStringList& knowledgeSources = {}) {
    // PostgreSQL has to stay first: the connection test reads its sources with known.first().
    const QJsonArray extensions{
        QJsonObject{{"command", "pg"},
                    {"label", "PostgreSQL"},
                    {"argument", "<connection>"},
                    {"summary", "Read-only questions about your databases"},
                    {"sources", QJsonArray::fromStringList(postgresSources)}},
        QJsonObject{{"command", "knowledge"},
                    {"label", "Knowledge"},
                    {"argument", "<source>"},
                    {"summary", "Answers from your own documents"},
                    {"sources", QJsonArray::fromStringList(knowledgeSources)}},
        QJsonObject{{"command", "security"},
                    {"label", "Security review"},
                    {"argument", ""},
                    {"summary", "What every connection may read"},
                    {"sources", QJsonArray()}},
    };
    return QJsonDocument(QJsonObject{{"extensions", extensions}}).toJson(QJsonDocument::Compact) + '\n';
}

// Whether any entry of the menu or its submenus names the text.
bool offers(const AssistMenu& menu, const QString& text) {
    // Descends through submenus until a match is found; an entry without a submenu ends its
    // branch. A source listed two levels down is therefore found as well as a top entry.
    return std::ranges::any_of(menu.entries, [&](const AssistMenuEntry& entry) {
        return entry.title.contains(text) || entry.rows.contains(text) ||
               (entry.submenu && offers(*entry.submenu, text));
    });
}

// Presses the button of the next application-modal box that has it, once the box runs its own loop.
void pressInNextModalBox(const QString& buttonText) {
    // Call this before the action that opens the box, since that action may not return until the
    // box is closed. The timer then ticks inside the box's own event loop. It belongs to qApp
    // because this function has returned long before the first useful tick.
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, buttonText] {
        QWidget* modal = QApplication::activeModalWidget();
        // No modal box yet: leave the timer running and look again in 20 ms. The same happens when
        // a modal is up but has no such button.
        if (!modal) return;
        for (QPushButton* button : modal->findChildren<QPushButton*>()) {
            // The whole text must match, any mnemonic ampersand included, so "Add" does not press
            // a button labelled "Add source".
            if (button->text() == buttonText) {
                // Stopped before the click, because the click can run further event loops in which
                // another tick would press again. The timer is deleted later since this code runs
                // inside its own signal.
                poll->stop();
                poll->deleteLater();
                button->click();
                return;
            }
        }
    });
    poll->start();
}

// The latest engine run whose arguments begin with `command`: a run started after it (a list refreshed
// meanwhile) may already stand last.
FakeEngineRun latestRun(FakeEngine& engine, const QStringList& command) {
    const QList<FakeEngineRun> runs = engine.runs();
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        // An argument list shorter than the command yields a shorter prefix and so does not match.
        if (run->arguments.mid(0, command.size()) == command) return *run;
    }
    // No such run gives an empty one, so callers check its arguments before they rely on them.
    return {};
}

bool anyLabelContains(const QWidget* root, const QString& text) {
    // Searches descendants at every depth, hidden labels included.
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    return std::ranges::any_of(labels, [&](const QLabel* label) { return label->text().contains(text); });
}

// Adds the steps by which the tests reach the tab, its tiles and their panes. Widgets are looked
// up by object name on each call rather than kept, so the lookups can be repeated inside waitUntil
// while the page is still filling.
class ExtensionsDesktop : public WholeApplicationFixture {
protected:
    // The Extensions tab of the Settings window; a window or page that never came fails the test.
    ExtensionsPage& openExtensionsTab() {
        triggerTrayItem(QStringLiteral("Settings…"));
        EXPECT_TRUE(waitUntil([&] { return settingsWindow && settingsWindow->isVisible(); }));
        // The function returns a reference, so GoogleTest's ASSERT macros, which return nothing,
        // cannot be used here. Throwing ends the test at once, and GoogleTest reports it as
        // failed.
        if (!settingsWindow) throw std::runtime_error("no Settings window opened");
        settingsWindow->tabWidget()->setCurrentWidget(settingsWindow->page(SettingsTab::extensions));
        ExtensionsPage* page = settingsWindow->extensionsView();
        if (!page) {
            ADD_FAILURE() << "the Settings window has no Extensions page";
            throw std::runtime_error("the Settings window has no Extensions page");
        }
        return *page;
    }
    static ExtensionTile* tile(const ExtensionsPage& page, const QString& command) {
        // The object name is made from the engine's command, as in "tile-pg"; the result is null
        // until that tile exists.
        return page.findChild<ExtensionTile*>(QStringLiteral("tile-") + command);
    }
    static QString countOf(const ExtensionsPage& page, const QString& command) {
        const ExtensionTile* found = tile(page, command);
        const QLabel* count = found ? found->findChild<QLabel*>(QStringLiteral("tileCount")) : nullptr;
        // A missing tile or label reads as an empty string, which differs from "none yet", so a
        // wait for the count simply goes on until the tile has come.
        return count ? count->text() : QString();
    }
    // Opens the tile's pane and waits until it shows.
    QWidget* openPane(ExtensionsPage& page, const QString& command) {
        // The tiles follow from the engine's answer to `extensions`, so the wanted one may not be
        // there as soon as the page is.
        EXPECT_TRUE(waitUntil([&] { return tile(page, command) != nullptr; }));
        if (!tile(page, command)) return nullptr;
        QTest::mouseClick(tile(page, command), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] {
            const QWidget* pane = page.paneWidget(command);
            return pane && pane->isVisible();
        }));
        // May be null after a failed wait, which is why each test asserts on the pane before using
        // it.
        return page.paneWidget(command);
    }
};

// Runs in two phases around the gate: while `pg add` is held, its arguments and environment are
// checked; once it is released, the second script answers as an engine that knows the connection.
TEST_F(ExtensionsDesktop, APostgresConnectionSavedInItsPaneReachesTheTilesAndTheNextAssistWindow) {
    if (!qEnvironmentVariableIsSet("HS_DIR")) GTEST_SKIP() << "needs the headless session's scratch keyring";
    // The process id keeps the name, and the keyring account derived from it, apart from other
    // runs: process 4242 uses "orders4242".
    const QString name = QStringLiteral("orders%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("s3cret words");
    // The test's own store, used to read the password back independently of the application.
    KeychainConnectionSecretStore keyring;
    const QString account = PostgresFamily::passwordAccount(name);
    // `pg add` touches "added" once its input is read, then blocks until "gate" exists. The test
    // waits for the first file to know the run has begun and creates the second to let it finish.
    engine.setScript(FakeEngineScript()
                         .when({"extensions"})
                         .out(catalogue({}))
                         .when({"pg", "list", "--json"})
                         .out(R"({"connections":[]})")
                         .when({"pg", "add", "..."})
                         .readInput()
                         .touch(engine.path("added"))
                         .waitForFile(engine.path("gate"))
                         .out("{}")
                         .whenAny()
                         .readInput()
                         .out("{}"));
    // Set before launch(), so that the password the application saves can be read back through the
    // store above.
    realKeyring = true;
    launch();
    ExtensionsPage& page = openExtensionsTab();
    ASSERT_TRUE(waitUntil([&] { return countOf(page, "pg") == QStringLiteral("none yet"); }));
    QWidget* pane = openPane(page, QStringLiteral("pg"));
    ASSERT_NE(pane, nullptr);

    const std::pair<const char*, QString> typed[] = {{"nameField", name},
                                                     {"hostField", QStringLiteral("db.example")},
                                                     {"databaseField", QStringLiteral("shop")},
                                                     {"userField", QStringLiteral("reader")},
                                                     {"passwordField", password}};
    for (const auto& [field, text] : typed) QTest::keyClicks(child<QLineEdit>(pane, field), text);
    QTest::mouseClick(child<QPushButton>(pane, "saveButton"), Qt::LeftButton);
    ASSERT_TRUE(engine.waitFor("added"));
    const FakeEngineRun add = latestRun(engine, {"pg", "add"});
    // Asserted rather than expected: with no matching run the arguments are empty, and last()
    // below must not be called on an empty list.
    ASSERT_EQ(add.arguments.mid(0, 3), (QStringList{"pg", "add", name}));
    EXPECT_EQ(add.arguments.last(), QString("--json"));
    EXPECT_FALSE(add.arguments.join(' ').contains(password)) << "never on the command line";
    EXPECT_TRUE(add.environment.value("QUENMAR_CONNECTION_SECRETS").contains(password));

    // From now on the engine keeps the connection.
    engine.setScript(
        FakeEngineScript()
            .when({"extensions"})
            .out(catalogue({name}))
            .when({"pg", "list", "--json"})
            .out(QStringLiteral(R"({"connections":[{"name":"%1","host":"db.example","port":5432,)"
                                R"("database":"shop","user":"reader"}]})")
                     .arg(name)
                     .toUtf8())
            .whenAny()
            .readInput()
            .out("{}"));
    // Opened only after the new script is in place. Were it opened earlier, a refresh after the
    // save could still get the empty list, and the name would not appear.
    engine.open("gate");
    auto* list = child<QListWidget>(pane, "connectionList");
    ASSERT_TRUE(waitUntil([&] { return !list->findItems(name, Qt::MatchContains).isEmpty(); }));
    // Read once the row shows, because the password may not be in the keyring while the engine is
    // still held.
    EXPECT_EQ(*keyring.load(account), std::optional<QString>(password));

    QTest::mouseClick(child<QPushButton>(&page, "extensionsBackButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return countOf(page, "pg") == QStringLiteral("1 configured"); }));
    // The application's own copy of the catalogue followed the tiles.
    ASSERT_TRUE(waitUntil([&] {
        // The emptiness check comes first, as first() is not allowed on an empty list; the
        // PostgreSQL entry is the catalogue's first.
        const QList<ExtensionDescription>& known = delegate->extensionCatalog();
        return !known.isEmpty() && known.first().sources == QStringList{name};
    }));

    delegate->conversations()->startAskSession(false, false);
    ASSERT_FALSE(windows.empty());
    AssistWindowController& window = newest();
    ASSERT_TRUE(waitUntil([&] { return window.window().isShown(); }));
    EXPECT_TRUE(offers(window.makePlusMenu(), name));
    ask(window, QStringLiteral("/pg ") + name);
    EXPECT_TRUE(waitUntil([&] { return window.controls().chips.systemCommand == QStringLiteral("pg"); }));
    EXPECT_TRUE(window.controls().chips.systemTitle.contains(name))
        << window.controls().chips.systemTitle.toStdString();

    (void)keyring.remove(account);
}

// The fake engine only touches the report file, so this covers the path from the button to the
// opened file and not the report's content.
TEST_F(ExtensionsDesktop, TheSecurityReviewReportIsWrittenThroughTheSavePanelAndOpened) {
    const QString report = home.path() + QStringLiteral("/review.html");
    // The review command is scripted with the exact output path. A run with other arguments would
    // fall to the catch-all, which creates no report.
    engine.setScript(FakeEngineScript()
                         .when({"extensions"})
                         .out(catalogue({}))
                         .when({"security", "review", "--format", "html", "--output", report})
                         .touch(report)
                         .out("The report was written.\n")
                         .whenAny()
                         .readInput()
                         .out("{}"));
    launch();
    ExtensionsPage& page = openExtensionsTab();
    QWidget* pane = openPane(page, QStringLiteral("security"));
    ASSERT_NE(pane, nullptr);
    // The answer is queued before the click, since the click is what leads to the save panel.
    dialogs.answerNextSavePanel(report);
    QTest::mouseClick(child<QPushButton>(pane, "reportButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !openedURLs.isEmpty(); }));
    // Comparing the whole list also proves that the report was opened once and nothing else was.
    EXPECT_EQ(openedURLs, QList<QUrl>{QUrl::fromLocalFile(report)});
    EXPECT_TRUE(QFile::exists(report));
}

TEST_F(ExtensionsDesktop, ADocumentsSourceAddedInTheKnowledgePaneReachesAnOpenConversation) {
    const QString folder = home.path() + QStringLiteral("/handbook");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("handbook");
    const QByteArray noSources = R"({"sources":[]})";
    // `knowledge add` prints one progress line, 1 of 2, and is then held at the gate. That keeps
    // the pane in its working state long enough for the progress label to be checked.
    engine.setScript(FakeEngineScript()
                         .when({"extensions"})
                         .out(catalogue({}))
                         .when({"knowledge", "list", "--json"})
                         .out(noSources)
                         .when({"knowledge", "status", "--json"})
                         .out(noSources)
                         .when({"knowledge", "embedding", "show", "--json"})
                         .out(R"({"mode":"bundled"})")
                         .when({"knowledge", "add", "..."})
                         .out(R"({"type":"progress","stage":"embed","done":1,"of":2})"
                              "\n")
                         .touch(engine.path("adding"))
                         .waitForFile(engine.path("gate"))
                         .out(R"({"chunks":12,"documents":{"total":2}})"
                              "\n")
                         .whenAny()
                         .readInput()
                         .out("{}"));
    launch();
    // A conversation is open before the source exists.
    delegate->conversations()->startAskSession(false, false);
    ASSERT_FALSE(windows.empty());
    // Kept to the end of the test: the last check asks this same window for its menu, not one
    // opened after the source was added.
    AssistWindowController& window = newest();
    ASSERT_TRUE(waitUntil([&] { return window.window().isShown(); }));

    ExtensionsPage& page = openExtensionsTab();
    QWidget* pane = openPane(page, QStringLiteral("knowledge"));
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(child<QPushButton>(pane, "addSourceButton"), Qt::LeftButton);
    QMenu* menu = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (menu = pane->findChild<QMenu*>(QStringLiteral("paneMenu"))) != nullptr; }));
    QAction* documents = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Documents (files or folders)\u2026")) documents = action;
    ASSERT_NE(documents, nullptr);
    dialogs.answerNextOpenPanel(QStringList{folder});
    // Both the folder answer and the button press are arranged before trigger(), which may not
    // return until the dialogs it opens are closed.
    pressInNextModalBox(QStringLiteral("Add"));
    documents->trigger();

    // The engine's progress shows while it reads.
    ASSERT_TRUE(engine.waitFor("adding"));
    const FakeEngineRun add = latestRun(engine, {"knowledge", "add"});
    // The test types no name: "handbook" is the last part of the chosen folder's path.
    EXPECT_EQ(add.arguments, (QStringList{"knowledge", "add", name, "--folder", folder, "--json"}));
    EXPECT_TRUE(waitUntil([&] { return anyLabelContains(pane, QStringLiteral("Embedding sections")); }));

    // From now on the engine holds the source.
    const QByteArray held = QStringLiteral(R"({"sources":[{"name":"%1","kind":"documents","chunks":12,)"
                                           R"("documents":2}]})")
                                .arg(name)
                                .toUtf8();
    engine.setScript(FakeEngineScript()
                         .when({"extensions"})
                         .out(catalogue({}, {name}))
                         .when({"knowledge", "list", "--json"})
                         .out(held)
                         .when({"knowledge", "status", "--json"})
                         .out(noSources)
                         .when({"knowledge", "embedding", "show", "--json"})
                         .out(R"({"mode":"bundled"})")
                         .whenAny()
                         .readInput()
                         .out("{}"));
    engine.open("gate");
    auto* list = child<QListWidget>(pane, "sourceList");
    ASSERT_TRUE(waitUntil([&] { return !list->findItems(name, Qt::MatchContains).isEmpty(); }));
    // The status command still answers with no sources, so the 2 has to come from the list's entry
    // or from the closing line of the add run.
    EXPECT_TRUE(anyLabelContains(pane, QStringLiteral("2 documents")));

    // The open conversation followed the announcement.
    ASSERT_TRUE(waitUntil([&] {
        // Found by command because the knowledge entry is not first in the catalogue; while it is
        // absent the wait goes on.
        for (const ExtensionDescription& known : delegate->extensionCatalog())
            if (known.command == QStringLiteral("knowledge")) return known.sources == QStringList{name};
        return false;
    }));
    EXPECT_TRUE(offers(window.makePlusMenu(), name));
}

}  // namespace
}  // namespace quenmar::test

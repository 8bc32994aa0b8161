// The panes as the Extensions tab makes them: each factory builds its pane inside the page from the
// application's services, a connection pane with its controller as help panel reading through the
// services' runs (the Splunk one over the login store of the services' bundle), the security review with
// none; and the registry as a whole, handed down to the glyphs, the secrets' wording and the gateway's
// systems.

#include "app/engine/EngineTestSupport.h"
#include "app/engine/ExtensionCommand.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/SecretStoresTesting.h"
#include "app/extensions/views/SecurityReviewPane.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QAccessible>
#include <QHash>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>

namespace quenmar::test {

using quenmar::testing::FakeExtensionRuns;
namespace {

struct Services {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakeClock clock;
    FakeDialogs dialogs;
    QList<QUrl> opened;

    ExtensionPaneServices services() {
        return {runs, clock, dialogs, [this](const QUrl& url) { opened.append(url); }};
    }
};

TEST(ExtensionPanesUi, EveryExtensionRegistersOnceWithItsGlyphSecretKindsAndStore) {
    QStringList words;
    QStringList stores;
    QHash<QString, ui::ExtensionGlyph::Drawing> glyphs;
    QSet<QString> accountWords;
    for (const ExtensionRegistration& entry : extensionRegistrations()) {
        words << entry.word;
        EXPECT_TRUE(entry.makePane) << entry.word.toStdString();
        glyphs.insert(entry.word, entry.glyph);
        for (const SecretKind& kind : entry.secretKinds)
            EXPECT_FALSE(accountWords.contains(kind.accountWord)) << kind.accountWord.toStdString();
        for (const SecretKind& kind : entry.secretKinds) accountWords.insert(kind.accountWord);
        if (entry.makeStore) stores << entry.storeName;
    }
    EXPECT_EQ(words, (QStringList{"pg", "mysql", "mssql", "redis", "es", "influx", "k8s", "splunk", "prom",
                                  "security"}));
    // Every word has a drawing of its own.
    EXPECT_EQ(QSet<ui::ExtensionGlyph::Drawing>(glyphs.begin(), glyphs.end()).size(), words.size());
    EXPECT_FALSE(glyphs.values().contains(ui::ExtensionGlyph::Drawing::cylinder));
    EXPECT_EQ(stores, QStringList{SplunkPasswordStoring::storeName});

    // Handed down, the registry's glyphs, kinds and systems are what the lower tiers draw, say and track.
    useRegistrations(extensionRegistrations());
    EXPECT_EQ(ui::ExtensionGlyph::drawingOf("pg"), ui::ExtensionGlyph::Drawing::elephant);
    EXPECT_EQ(ui::ExtensionGlyph::drawingOf("PG"), ui::ExtensionGlyph::Drawing::cylinder);
    EXPECT_EQ(ConnectionSecretName::of("pgkey/prod").text(), "the key passphrase of prod");
    EXPECT_EQ(ConnectionSecretName::of("splunksession/ops").text(), "the saved sign-in of ops");
    EXPECT_EQ(ConnectionSecretName::of("nope/x").text(), "the secret of x");
    QStringList recreatable;
    for (const char* account : {"pg/a", "pgkey/a", "splunk/a", "splunksession/a", "nope/a"})
        if (ConnectionSecretName::isRecreatable(account)) recreatable << account;
    EXPECT_EQ(recreatable, QStringList{"splunksession/a"});
    QStringList systems;
    for (const QString& word : words)
        if (ExtensionCommand::isSystem(word)) systems << word;
    EXPECT_EQ(systems, (QStringList{"pg", "mysql", "mssql", "redis", "es", "k8s", "splunk", "prom"}));
}

TEST(ExtensionPanesUi, EachConnectionFactoryMakesItsMembersPaneInsideThePage) {
    const struct {
        QString word, title;
    } cases[] = {
        {"pg", "PostgreSQL"},    {"mysql", "MySQL"},     {"mssql", "SQL Server"}, {"redis", "Redis"},
        {"es", "Elasticsearch"}, {"influx", "InfluxDB"}, {"k8s", "Kubernetes"},   {"splunk", "Splunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        Services s;
        QWidget page;
        const ExtensionsPage::Pane pane = paneFactory(c.word, s.services())(&page);
        auto* connections = qobject_cast<ConnectionsPane*>(pane.widget);
        ASSERT_NE(connections, nullptr);
        EXPECT_EQ(connections->parentWidget(), &page);
        EXPECT_EQ(connections->windowTitle(), c.title);
        ASSERT_EQ(pane.panel, &connections->helpPanel());
        pane.panel->refreshIfStale(30);
        ASSERT_GE(s.runs->runs.size(), 1u);
        EXPECT_EQ(s.runs->runs.at(0).arguments, (QStringList{c.word, "list", "--json"}));
    }
}

// What a screen reader meets in each pane as it opens and reads its list: nothing that takes the keyboard
// (the focusable state a reader reports) is nameless and empty; a status line saying nothing yet is no
// exception.
TEST(ExtensionPanesUi, NoPaneHoldsAFocusableControlWithNoNameAndNoText) {
    for (const ExtensionRegistration& entry : extensionRegistrations()) {
        SCOPED_TRACE(entry.word.toStdString());
        Services s;
        QWidget page;
        page.resize(900, 1400);
        const ExtensionsPage::Pane pane = paneFactory(entry.word, s.services())(&page);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        if (pane.panel) pane.panel->refreshIfStale(30);
        QStringList found;
        std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* node) {
            if (!node) return;
            const QAccessible::State state = node->state();
            if (state.focusable && !state.invisible && node->text(QAccessible::Name).trimmed().isEmpty() &&
                node->text(QAccessible::Value).trimmed().isEmpty() &&
                node->text(QAccessible::Description).trimmed().isEmpty()) {
                QObject* object = node->object();
                found << QStringLiteral("%1 (%2, role %3)")
                             .arg(object ? object->objectName() : QString(),
                                  object ? QString::fromLatin1(object->metaObject()->className()) : QString())
                             .arg(int(node->role()));
            }
            for (int child = 0; child < node->childCount(); ++child) visit(node->child(child));
        };
        visit(QAccessible::queryAccessibleInterface(pane.widget));
        EXPECT_EQ(found, QStringList()) << "focusable, yet with nothing to say";
    }
}

TEST(ExtensionPanesUi, TheSplunkPaneFindsItsLoginStoreInTheServicesBundle) {
    Services s;
    auto logins = std::make_shared<FakeSplunkPasswordStore>();
    logins->logins["ops"] = {{"ops", "jane", "https://splunk.example.com:8089"}, "pw"};
    ExtensionPaneServices services = s.services();
    services.secretStores = withLogins(logins);
    QWidget page;
    const ExtensionsPage::Pane pane = paneFactory("splunk", services)(&page);
    pane.panel->refreshIfStale(30);
    ASSERT_EQ(s.runs->runs.size(), 1u);
    s.runs->finish(0, QString(R"({"connections":[{"name":"ops","url":"https://splunk.example.com:8089",)"
                              R"("username":"jane","auth":"session"}]})"));
    // The row's login state is read off the main thread.
    for (int i = 0; i < 4; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    auto* list = child<QListWidget>(pane.widget, "connectionList");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "ops   https://splunk.example.com:8089   password in the keyring");
}

// Like every pane, it scrolls with the page it is shown in: no box of its own around it.
TEST(ExtensionPanesUi, ThePrometheusFactoryMakesItsPaneOnThePage) {
    Services s;
    QWidget page;
    const ExtensionsPage::Pane pane = paneFactory("prom", s.services())(&page);
    auto* connections = qobject_cast<ConnectionsPane*>(pane.widget);
    ASSERT_NE(connections, nullptr);
    EXPECT_EQ(connections->parentWidget(), &page);
    EXPECT_EQ(connections->windowTitle(), "Prometheus");
    ASSERT_EQ(pane.panel, &connections->helpPanel());
    pane.panel->refreshIfStale(30);
    ASSERT_EQ(s.runs->runs.size(), 1u);
    EXPECT_EQ(s.runs->runs.at(0).arguments, (QStringList{"prom", "list", "--json"}));
}

TEST(ExtensionPanesUi, TheSecurityReviewFactoryMakesAPaneWithoutAHelpPanel) {
    Services s;
    QWidget page;
    const ExtensionsPage::Pane pane = paneFactory("security", s.services())(&page);
    auto* review = qobject_cast<SecurityReviewPane*>(pane.widget);
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->parentWidget(), &page);
    EXPECT_EQ(pane.panel, nullptr);
    page.show();
    QTest::mouseClick(child<QPushButton>(review, "runButton"), Qt::LeftButton);
    ASSERT_EQ(s.runs->runs.size(), 1u);
    EXPECT_EQ(s.runs->runs.at(0).arguments.mid(0, 2), (QStringList{"security", "review"}));
}

}  // namespace
}  // namespace quenmar::test

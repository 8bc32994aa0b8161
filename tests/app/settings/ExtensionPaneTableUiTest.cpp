// The registry as the settings window gathers it: every registered word is one the tab opens and gives a
// tile, each pane is made inside the page on its first opening, with a help panel except the security
// review, and any other word opens nothing; the knowledge pane registers its glyph and secret kinds too.

#include "app/extensions/ExtensionsViewController.h"
#include "app/settings/views/ExtensionPaneTable.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/ui/FakeDialogs.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using testing::FakeExtensionRuns;

TEST(ExtensionPaneTableUi, EveryPaneOfTheTableOpensInsideThePage) {
    auto runs = std::make_shared<FakeExtensionRuns>();
    FakePreferences defaults;
    FakeClock clock;
    FakeDialogs dialogs;
    ExtensionsViewController controller(runs, defaults);
    ExtensionsPage page(controller);
    registerExtensionPanes(page, {runs, clock, dialogs, [](const QUrl&) {}}, defaults);

    QStringList served;
    for (const ExtensionRegistration& entry : registeredExtensions()) {
        const QString& command = entry.word;
        EXPECT_TRUE(page.opensPane(command));
        SCOPED_TRACE(command.toStdString());
        const std::optional<ExtensionHelpPanel*> panel = page.embedPane(command);
        if (!panel) continue;
        served << command;
        QWidget* pane = page.paneWidget(command);
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(page.isAncestorOf(pane));
        EXPECT_EQ(*panel == nullptr, command == QStringLiteral("security"));
        page.removePane();
    }
    for (const char* command :
         {"pg", "mysql", "mssql", "redis", "es", "influx", "k8s", "splunk", "prom", "knowledge", "security"})
        EXPECT_TRUE(served.contains(QLatin1String(command))) << command;
    EXPECT_FALSE(page.embedPane(QStringLiteral("postgres")).has_value());
    EXPECT_FALSE(page.opensPane(QStringLiteral("postgres")));
}

TEST(ExtensionPaneTableUi, InstallingHandsDownEveryGlyphAndSecretKind) {
    installExtensionRegistry();
    EXPECT_EQ(ui::ExtensionGlyph::drawingOf("knowledge"), ui::ExtensionGlyph::Drawing::book);
    EXPECT_EQ(ui::ExtensionGlyph::drawingOf("security"), ui::ExtensionGlyph::Drawing::shield);
    const std::pair<const char*, const char*> said[] = {
        {"kbe/docs", "the embedding key of docs"},
        {"kbwiki/wiki", "the sign-in of wiki"},
        {"k8s/dev", "the token of dev"},
        {"es/logs", "the password or API key of logs"},
    };
    for (const auto& [account, text] : said)
        EXPECT_EQ(ConnectionSecretName::of(QString::fromLatin1(account)).text(), QString::fromLatin1(text));
}

}  // namespace
}  // namespace quenmar::test

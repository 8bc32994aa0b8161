// The table of the Extensions tab's panes: every command word it serves is one the tab opens, each pane is
// made inside the page on its first opening, with a help panel except the security review, and any other
// word opens nothing.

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
    for (const QString& command : ExtensionsViewController::paneCommands()) {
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
}

}  // namespace
}  // namespace quenmar::test

// The MySQL and SQL Server panes are the frame with their descriptions: one wiring case each (the
// catalogue's count while reading, then the list's), and SQL Server's stored mode saved back as it was.

#include "app/extensions/MssqlFamily.h"
#include "app/extensions/MysqlFamily.h"
#include "app/extensions/RecordingPaneViews.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Takes one family's pane from its static help to a loaded list, and checks the status line, the
// list's arguments, the row text and the form's TLS mode on the way. The order matters: the
// refresh starts run 0, and only then can finish(0, ...) answer it. The second test uses the same
// fixture for a longer path: load, select, change one field, save.
template <class Family>
void expectWiring(const QString& word, const QString& list, const QString& firstRow) {
    PaneFixture<Family> f;
    f.controller.showStaticHelp(3);
    EXPECT_EQ(f.pane.status(), (ui::StatusText{"3 connections. Reading\u2026", ui::Tone::secondary}));
    f.controller.refreshIfStale(30);
    ASSERT_EQ(f.runs->runs.size(), 1u);
    EXPECT_EQ(f.arguments(0), (QStringList{word, "list", "--json"}));
    f.finish(0, list);
    EXPECT_EQ(f.pane.status(), (ui::StatusText{"1 connection.", ui::Tone::secondary}));
    EXPECT_EQ(f.pane.rows, QStringList{firstRow});
    // No row has been selected, so this is the mode of a form nobody has filled: the strictest
    // one.
    EXPECT_EQ(f.form.form.tlsMode, "verify-full");
}

TEST(MemberPanes, Wiring) {
    expectWiring<MysqlFamily>("mysql",
                              R"({"connections":[{"name":"orders","host":"db","port":3306,"user":"monitor",)"
                              R"("database":"shop"}]})",
                              "orders   monitor@db:3306/shop");
    // With an instance the row shows the instance in place of the port, so 1433 does not appear in
    // the expected text.
    expectWiring<MssqlFamily>("mssql",
                              R"({"connections":[{"name":"sales","host":"sql","port":1433,"user":"monitor",)"
                              R"("instance":"REPORTS"}]})",
                              "sales   monitor@sql\\REPORTS");
}

TEST(MemberPanes, AStoredSqlServerModeIsSavedBackAsItWas) {
    PaneFixture<MssqlFamily> f;
    f.controller.reload();
    f.finish(0, QString(R"({"connections":[{"name":"sales","host":"sql","port":1433,"user":"monitor",)"
                        R"("sslMode":"disable"}]})"));
    f.pane.actions.select(0);
    // Guards the assertion on the saved arguments: the mode has to reach the form from the stored
    // record before a save can send it back.
    EXPECT_EQ(f.form.form.tlsMode, "disable");
    f.form.form.queryTimeout = "45";
    f.pane.actions.save();
    // Run 0 was the list, so the save is run 1. The assertion stops the test before the second run
    // is read if none was started.
    ASSERT_EQ(f.runs->runs.size(), 2u);
    EXPECT_EQ(f.arguments(1),
              (QStringList{"mssql", "add", "sales", "--host", "sql", "--port", "1433", "--user", "monitor",
                           "--ssl-mode", "disable", "--query-timeout-seconds", "45", "--json"}));
}

}  // namespace
}  // namespace quenmar::test

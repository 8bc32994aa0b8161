// The Elasticsearch pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): the
// section's mode controls never shown, the authentication and URL rules on the user's own changes and after
// a selection, the capacity table filled from a listed connection.

#include "app/extensions/ElasticsearchFamily.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/views/ElasticsearchConnectionForm.h"
#include "app/extensions/views/HardwareCapacityView.h"
#include "app/ui/views/GroupedForm.h"
#include "support/GTestQtPrinters.h"

#include <QCheckBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace elasticsearch_connections_ui_test {
namespace {

using Ui = PaneUi<ElasticsearchFamily, ElasticsearchConnectionForm>;

// Two connections that differ on each rule checked below: the first is plain http with basic
// authentication and two capacity profiles, the second is https with an API key, "verify" false
// and no profiles.
const QString kTwo =
    R"({"connections":[{"name":"logs","url":"http://es-lab.internal:9200","auth":"basic","user":"quenmar_monitor",)"
    R"("logIndices":["logs-*","winlogbeat-*"],"capacityProfiles":[)"
    R"({"resource":"es-data-1 /dev/nvme0n1","source":"cloud volume settings","checkedAt":"2025-02-03",)"
    R"("confidence":"provisioned","storageType":"NVMe","readMiBPerSecond":250,"iops":3000},)"
    R"({"resource":"es-data-2 /dev/nvme0n1","source":"fio test","checkedAt":"2025-02-04",)"
    R"("confidence":"measured","writeMiBPerSecond":180.5,"networkGbitPerSecond":10}]},)"
    R"({"name":"prod","url":"https://es.example.com:9200","auth":"apikey","verify":false}]})";

// Steps through the entries with arrow keys, because setCurrentIndex would not send the activated
// signal that a user's choice sends. The index must exist in the popup: past the last entry
// Key_Down changes nothing and the loop would not end.
void pickAuth(Ui& ui, int index) {
    QComboBox* popup = ui.find<QComboBox>("authPopup");
    popup->setFocus();
    while (popup->currentIndex() < index) QTest::keyClick(popup, Qt::Key_Down);
    while (popup->currentIndex() > index) QTest::keyClick(popup, Qt::Key_Up);
}

// True needs all four controls enabled; false tells only that at least one of them is disabled.
bool certificatesEnabled(Ui& ui) {
    return ui.find<QLineEdit>("caField")->isEnabled() && ui.find<QLineEdit>("certField")->isEnabled() &&
           ui.find<QLineEdit>("keyField")->isEnabled() &&
           ui.find<QComboBox>("verificationPopup")->isEnabled();
}

TEST(ElasticsearchConnectionsUi, TheSectionsModeControlsNeverShow) {
    Ui ui;
    EXPECT_FALSE(ui.find<QComboBox>("tlsModePopup")->isVisible());
    EXPECT_FALSE(ui.find<QCheckBox>("insecureCheckbox")->isVisible());
}

TEST(ElasticsearchConnectionsUi, RulesFollowTheUser) {
    Ui ui;
    // A new form starts with an API key and no URL, so the secret is open, the user is closed and
    // there is nothing to warn about.
    EXPECT_FALSE(ui.find<QLineEdit>("userField")->isEnabled());
    EXPECT_TRUE(ui.find<QLineEdit>("secretField")->isEnabled());
    EXPECT_FALSE(ui.find<QLabel>("httpWarning")->isVisible());
    // Entry 1 is basic, which needs a user and a secret; entry 2 is no authentication, which
    // closes both fields.
    pickAuth(ui, 1);
    EXPECT_TRUE(ui.find<QLineEdit>("userField")->isEnabled());
    pickAuth(ui, 2);
    EXPECT_FALSE(ui.find<QLineEdit>("userField")->isEnabled());
    EXPECT_FALSE(ui.find<QLineEdit>("secretField")->isEnabled());

    // The leading blanks and the capitals are deliberate: the scheme must still be recognised as
    // http.
    ui.type("urlField", "  HTTP://es:9200");
    EXPECT_TRUE(ui.find<QLabel>("httpWarning")->isVisible());
    EXPECT_FALSE(certificatesEnabled(ui));
    ui.type("urlField", "https://es:9200");
    EXPECT_FALSE(ui.find<QLabel>("httpWarning")->isVisible());
    EXPECT_TRUE(certificatesEnabled(ui));

    // A selection runs the rules too.
    ui.pane->helpPanel().refreshIfStale(30);
    // Answers the list run that the refresh above started, so it has to come after it; the rows
    // exist only from here on.
    ui.finish(0, kTwo);
    ui.select(0);
    // Before the selection the URL was https and authentication was off, so the warning and the
    // open user field can only come from the selected row.
    EXPECT_TRUE(ui.find<QLabel>("httpWarning")->isVisible());
    EXPECT_TRUE(ui.find<QLineEdit>("userField")->isEnabled());
    EXPECT_EQ(ui.find<QLineEdit>("logIndicesField")->text(), "logs-*, winlogbeat-*");
    EXPECT_EQ(ui.find<QTableWidget>("capacityTable")->rowCount(), 2);
    // Moving to the second row must undo the first: the warning goes, "verify" false without a
    // "verification" shows as None, and the two capacity rows are cleared.
    ui.select(1);
    EXPECT_FALSE(ui.find<QLabel>("httpWarning")->isVisible());
    EXPECT_EQ(ui.find<QComboBox>("verificationPopup")->currentText(), "None: don't check it (a lab)");
    EXPECT_EQ(ui.find<QTableWidget>("capacityTable")->rowCount(), 0);
}

}  // namespace
}  // namespace elasticsearch_connections_ui_test
}  // namespace quenmar::test

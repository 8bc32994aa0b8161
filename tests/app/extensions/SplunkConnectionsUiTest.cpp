// The Splunk pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): the
// authentication switch (the user row, the secret's label, placeholder and tooltip, nothing cleared), a
// listed directory login in the form, its save with the password on standard input.

#include "app/config/InMemoryConnectionSecretStore.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/SplunkFamily.h"
#include "app/extensions/views/SplunkConnectionForm.h"
#include "support/GTestQtPrinters.h"

#include <QThreadPool>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace splunk_connections_ui_test {
namespace {

using Ui = PaneUi<SplunkFamily, SplunkConnectionForm, SplunkConnectionsViewController>;

const QString kListed =
    R"({"connections":[{"name":"prod","url":"https://splunk.example.com:8089","auth":"token"},)"
    R"({"name":"ops","url":"https://splunk-ops.example.com:8089","username":"jane@example.com",)"
    R"("auth":"session","sessionExpired":true}]})";

void settle() {
    for (int i = 0; i < 4; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

QLabel* secretLabel(Ui& ui) {
    auto* grid = ui.pane->findChild<QGridLayout*>();
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(ui.find<QLineEdit>("secretField")), &row, &column, &rowSpan,
                          &columnSpan);
    return qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
}

TEST(SplunkConnectionsUi, TheAuthenticationSwitch) {
    Ui ui;
    EXPECT_EQ(ui.pane->windowTitle(), "Splunk");
    auto* secret = ui.find<QLineEdit>("secretField");
    EXPECT_FALSE(ui.find<QLineEdit>("usernameField")->isVisible());
    EXPECT_EQ(secretLabel(ui)->text(), "Token");
    // Nothing is stored for a new deployment: blank would keep nothing.
    EXPECT_EQ(secret->placeholderText(), "Splunk token");
    EXPECT_TRUE(secret->toolTip().contains("in plain text"));
    ui.type("secretField", "kept");
    auto* auth = ui.find<QComboBox>("authField");
    auth->setCurrentIndex(1);
    emit auth->activated(1);
    EXPECT_TRUE(ui.find<QLineEdit>("usernameField")->isVisible());
    EXPECT_EQ(secretLabel(ui)->text(), "Password");
    EXPECT_EQ(secret->placeholderText(), "kept in the keyring once Splunk accepts it");
    EXPECT_EQ(secret->text(), "kept");
}

// "leave blank to keep the stored token" only for a deployment whose token is in the keyring.
TEST(SplunkConnectionsUi, TheStoredTokenIsOfferedOnlyWhereOneIsStored) {
    Ui ui;
    const auto keyring = std::make_shared<InMemoryConnectionSecretStore>();
    ASSERT_TRUE(keyring->save("tok", "splunk/prod"));
    ui.runs->secretStore = keyring;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, R"({"connections":[{"name":"prod","url":"https://splunk.example.com:8089","auth":"token"},)"
                 R"({"name":"stage","url":"https://splunk-stage.example.com:8089","auth":"token"}]})");
    settle();
    auto* secret = ui.find<QLineEdit>("secretField");
    ui.select(0);
    settle();
    EXPECT_EQ(secret->placeholderText(), "leave blank to keep the stored token");
    // It follows the name as it is typed: the stored token is prod's, not another name's.
    auto* name = ui.find<QLineEdit>("nameField");
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, "2");
    EXPECT_EQ(secret->placeholderText(), "Splunk token");
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(secret->placeholderText(), "leave blank to keep the stored token");
    ui.select(1);
    settle();
    EXPECT_EQ(secret->placeholderText(), "Splunk token");
}

TEST(SplunkConnectionsUi, ADirectoryLoginIsSavedWithItsPasswordOnStandardInput) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kListed);
    settle();
    ui.select(0);
    ui.select(1);
    EXPECT_EQ(ui.find<QComboBox>("authField")->currentIndex(), 1);
    EXPECT_EQ(ui.find<QLineEdit>("usernameField")->text(), "jane@example.com");
    ui.type("secretField", "pass word");
    ui.click("saveButton");
    EXPECT_FALSE(ui.find<QPushButton>("testButton")->isEnabled());
    EXPECT_EQ(ui.runs->runs.at(1).arguments,
              (QStringList{"splunk", "add", "ops", "--url", "https://splunk-ops.example.com:8089",
                           "--username", "jane@example.com", "--json"}));
    ui.finish(1, QString());
    EXPECT_EQ(ui.runs->runs.at(2).arguments,
              (QStringList{"splunk", "login", "ops", "--password-stdin", "--json"}));
    EXPECT_EQ(ui.runs->runs.at(2).input, QByteArray("pass word"));
    EXPECT_TRUE(ui.runs->runs.at(2).secrets.isEmpty());
}

}  // namespace
}  // namespace splunk_connections_ui_test
}  // namespace quenmar::test

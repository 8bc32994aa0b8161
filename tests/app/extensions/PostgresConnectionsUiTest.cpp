// The PostgreSQL pane by real clicks and typing: a new form at Verify full, typed fields saved with the
// exact arguments and secrets, a listed row filling the form, the test button off while a test runs; and
// its picture.

#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/views/PostgresConnectionForm.h"
#include "support/GTestQtPrinters.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace quenmar::test {

namespace {

const QString kThree =
    R"({"connections":[{"name":"prod","host":"db.example","port":5432,"database":"shop","user":"quenmar_monitor",)"
    R"("sslMode":"verify-full","sslCa":"/home/me/.postgresql/root.crt","queryTimeoutSeconds":30},)"
    R"({"name":"reporting","host":"10.0.4.12","port":6432,"database":"warehouse","user":"reader","ssl":"no-verify",)"
    R"("bloatReadBudgetGb":0.5},)"
    R"({"name":"stage","host":"stage-db.internal","port":5432,"database":"shop","user":"quenmar_monitor"}]})";

using PaneFixture = PaneUi<PostgresFamily, PostgresConnectionForm>;

TEST(PostgresConnectionsUi, ANewFormAtVerifyFull) {
    PaneFixture f;
    EXPECT_EQ(f.pane->windowTitle(), "PostgreSQL");
    auto* mode = f.find<QComboBox>("tlsModePopup");
    EXPECT_EQ(mode->currentText(), "Verify full: trusted CA and matching host name");
    auto* insecure = f.find<QCheckBox>("insecureCheckbox");
    EXPECT_FALSE(insecure->isChecked());
    EXPECT_TRUE(insecure->isEnabled());
    EXPECT_EQ(f.find<QLineEdit>("portField")->placeholderText(), "5432");
    EXPECT_EQ(f.find<QLineEdit>("passwordField")->echoMode(), QLineEdit::Password);
    // Require stays one click away.
    QTest::mouseClick(insecure, Qt::LeftButton);
    EXPECT_EQ(mode->currentText(), "Require: encrypt, don't check the certificate");
}

TEST(PostgresConnectionsUi, TypedFieldsAreSavedExactly) {
    PaneFixture f;
    f.type("nameField", " prod ");
    f.type("hostField", "db.example");
    f.type("portField", "6432");
    f.type("databaseField", "shop");
    f.type("userField", "quenmar_monitor");
    f.type("passwordField", " s3cret ");
    f.type("caField", "/home/me/my certs/ca.pem");
    f.type("passphraseField", "key words");
    f.type("keyField", "/home/me/client.key");
    f.type("bloatBudgetField", "0.25");
    f.type("queryTimeoutField", "default");
    f.type("resultWaitField", "90");
    f.click("saveButton");
    ASSERT_EQ(f.runs->runs.size(), 1u);
    EXPECT_EQ(f.runs->runs.at(0).arguments, (QStringList{"pg",
                                                         "add",
                                                         "prod",
                                                         "--host",
                                                         "db.example",
                                                         "--port",
                                                         "6432",
                                                         "--database",
                                                         "shop",
                                                         "--user",
                                                         "quenmar_monitor",
                                                         "--ssl-mode",
                                                         "verify-full",
                                                         "--ssl-ca",
                                                         "/home/me/my certs/ca.pem",
                                                         "--ssl-key",
                                                         "/home/me/client.key",
                                                         "--bloat-read-budget-gb",
                                                         "0.25",
                                                         "--query-timeout",
                                                         "default",
                                                         "--result-wait",
                                                         "90",
                                                         "--ssl-key-passphrase-handed",
                                                         "--json"}));
    EXPECT_EQ(f.runs->runs.at(0).secrets,
              (ConnectionSecrets{{"pg/prod", " s3cret "}, {"pgkey/prod", "key words"}}));
    f.finish(0, QString("{}"));
    EXPECT_EQ(f.status(), "Saved prod. Press Test Connection to check it.");

    // A port that is no port is refused in red; nothing runs.
    f.type("portField", "5433x");
    f.click("saveButton");
    EXPECT_EQ(f.status(), "The port is a whole number from 1 to 65535, or blank for 5432.");
    EXPECT_EQ(f.runs->runs.size(), 2u);
}

TEST(PostgresConnectionsUi, ARowFillsTheFormAndATestTakesItsButton) {
    PaneFixture f;
    f.pane->helpPanel().showStaticHelp(3);
    EXPECT_EQ(f.status(), "3 connections. Reading\u2026");
    f.pane->helpPanel().refreshIfStale(30);
    f.finish(0, kThree);
    auto* list = f.find<QListWidget>("connectionList");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "reporting   reader@10.0.4.12:6432/warehouse");
    f.type("passwordField", "typed");
    f.select(1);
    EXPECT_EQ(f.find<QLineEdit>("nameField")->text(), "reporting");
    EXPECT_EQ(f.find<QLineEdit>("portField")->text(), "6432");
    EXPECT_EQ(f.find<QLineEdit>("passwordField")->text(), "");
    EXPECT_EQ(f.find<QLineEdit>("bloatBudgetField")->text(), "0.5");
    // The older "no-verify" is Require, with the box ticked.
    EXPECT_EQ(f.find<QComboBox>("tlsModePopup")->currentText(),
              "Require: encrypt, don't check the certificate");
    EXPECT_TRUE(f.find<QCheckBox>("insecureCheckbox")->isChecked());

    f.click("testButton");
    EXPECT_EQ(f.runs->runs.at(1).arguments, (QStringList{"pg", "test", "reporting", "--json"}));
    EXPECT_FALSE(f.find<QPushButton>("testButton")->isEnabled());
    EXPECT_TRUE(f.find<QPushButton>("saveButton")->isEnabled());
    EXPECT_EQ(f.status(), "Connecting\u2026");
    f.finish(1, ExtensionRunError(ExtensionFailure::failed("Quenmar: the server refused the connection")));
    EXPECT_TRUE(f.find<QPushButton>("testButton")->isEnabled());
    EXPECT_EQ(f.status(), "Quenmar: the server refused the connection");

    // A reload clears the selection and leaves the form.
    f.pane->helpPanel().refreshIfStale(0);
    f.finish(2, kThree);
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(f.find<QLineEdit>("nameField")->text(), "reporting");
}

TEST(PostgresConnectionsUi, Screenshot) {
    PaneFixture f;
    f.pane->helpPanel().refreshIfStale(30);
    f.finish(0, kThree);
    f.select(0);
    f.click("testButton");
    f.finish(
        1,
        QString(
            R"({"connection":"prod","server":{"version":"16.2","database":"shop","user":"quenmar_monitor",)"
            R"("isReplica":false,"isSuperuser":false,"sessions":14,"maxConnections":200,"tls":"TLSv1.3"}})"));
    f.pane->resize(f.pane->sizeHint());
    const Screenshots shots = saveScreenshots(*f.pane, QStringLiteral("postgres-pane"));
    EXPECT_FALSE(shots.light.isNull());
}

}  // namespace
}  // namespace quenmar::test

// The frame of the connection panes by real clicks and typing, once over the nine members: the title and
// the form's rows in order, typed fields saved with the exact arguments and secrets, a port that is no port
// refused with nothing run, a listed row filling the form, a test that holds its button until it ends, a
// reload that clears the selection, and each member's picture. Each member gives its own cases; what only
// one member does stays in that member's file.

#include "app/config/InMemoryConnectionSecretStore.h"
#include "app/extensions/ElasticsearchFamily.h"
#include "app/extensions/InfluxFamily.h"
#include "app/extensions/KubernetesFamily.h"
#include "app/extensions/MssqlFamily.h"
#include "app/extensions/MysqlFamily.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/PrometheusFamily.h"
#include "app/extensions/RedisFamily.h"
#include "app/extensions/SplunkFamily.h"
#include "app/extensions/views/ConnectionsPane.h"
#include "app/extensions/views/ElasticsearchConnectionForm.h"
#include "app/extensions/views/FormFields.h"
#include "app/extensions/views/InfluxConnectionForm.h"
#include "app/extensions/views/KubernetesConnectionForm.h"
#include "app/extensions/views/MssqlConnectionForm.h"
#include "app/extensions/views/MysqlConnectionForm.h"
#include "app/extensions/views/PostgresConnectionForm.h"
#include "app/extensions/views/PrometheusConnectionForm.h"
#include "app/extensions/views/RedisConnectionForm.h"
#include "app/extensions/views/SplunkConnectionForm.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/SettingsScrollContent.h"
#include "app/ui/views/TonedLabel.h"
#include "support/GTestQtPrinters.h"
#include "support/knowledge/LiteralTextProbe.h"
#include "support/widgets/WindowChecks.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quenmar::test::connection_panes_ui_test {
namespace {

// A control by object name and what it shows: a field's text, a popup's choice, a box's "checked". Entered
// into a button, the value is the engine's reply to the run the button starts.
struct Shown {
    QString control;
    QString value;
};

// A run the engine is asked for once it accepted the save, and what it is given on standard input.
struct FollowingRun {
    QStringList arguments;
    // None and an empty array differ here, because the test compares the optionals: std::nullopt
    // demands a run that was given no standard input at all.
    std::optional<QByteArray> input;
};

// Typing into fields, choosing from lists, clicking boxes, then Save: the exact arguments and secrets, and
// the status once the engine accepted it (none: not waited for). Then the list as the engine gives it back
// (none: not read) and what its first row shows once selected: the same as the screen held before. A
// secret that goes on standard input is the save's `input`; the runs the save leads to follow it; `kept`
// is what the keyring holds once the engine accepted them all (none: not looked at).
struct SaveCase {
    // Entered in this order and before any of `clicks`. The order counts where one control changes
    // another: PostgreSQL's case chooses Verify CA first, and the Insecure box clicked later turns
    // that into Require.
    QList<Shown> typed;
    // Each entry is one click, so a box named twice is ticked and then unticked again, as in
    // MySQL's second case.
    QStringList clicks;
    QStringList arguments;
    ConnectionSecrets secrets;
    // With neither this nor `listedAfter` given, the save is compared and the case ends there: the
    // run is not answered, and `following` and `kept` would not be looked at.
    std::optional<QString> savedStatus = std::nullopt;
    // Giving a list also turns on the check that the case drives every control the form shows, so
    // a control added to a form fails the test until a case enters something into it.
    std::optional<QString> listedAfter = std::nullopt;
    // Only the controls named here are compared after reopening. Secret fields are listed with an
    // empty value, since the list from the engine does not carry secrets back.
    QList<Shown> reopened = {};
    std::optional<QByteArray> input = std::nullopt;
    QList<FollowingRun> following = {};
    // An empty map is a demand, not a gap: it says the keyring must hold nothing, as for a
    // Kubernetes connection through a kubeconfig. Only std::nullopt skips the comparison.
    std::optional<QMap<QString, QString>> kept = std::nullopt;
};

// A port typed and the red refusal it gets.
struct PortRefusal {
    QString typed;
    QString refusal;
};

// A listed connection selected after something was typed: its row's text and what the form shows.
struct RowCase {
    // Counted from 0 in the order of the member's `listed`, so PostgreSQL's 1 is "reporting", the
    // second of its three connections.
    int row = 0;
    // Left empty, the row's text is not compared and only the form is checked.
    QString rowText;
    QList<Shown> typedBefore;
    QList<Shown> shown;
};

struct ShotCase {
    QString name;
    // Selected one after the other in this order, so the last one is what the form shows in the
    // picture; those before it only take their turn.
    QList<int> selected;
    QList<Shown> typed;
    // The test's reply; none: the picture is taken without a test.
    std::optional<Result<QString, ExtensionRunError>> testReply;
};

// What the typed tests ask of a member, with defaults for what it may leave out. Nothing here is
// virtual: a member's own static of the same name hides the one below, and the tests reach it
// through TypeParam. `title`, `listed` and `shot` have no default, so a member without one of them
// does not compile.
template <class F, class W, class C = ConnectionsPaneController<F>>
struct MemberOf {
    using Family = F;
    using Form = W;
    using Controller = C;
    using Ui = PaneUi<F, W, C>;
    // Between the steps of a picture: nothing, unless the member works off the main thread.
    static void step() {}
    // Just before a picture is taken.
    static void prepare(Ui&) {}
    // Empty means that the rows are not compared for this member, not that its form has none.
    static QStringList formRows() { return {}; }
    // The default keeps the loop over cases quiet, but ASavedSecretNeverTravelsIntoTheNextDraft
    // asserts that there is at least one case and that its first one types a secret.
    static QList<SaveCase> saves() { return {}; }
    // With no entries the port test passes without building a pane, which suits the members whose
    // form takes a URL and has no port field.
    static QList<PortRefusal> portRefusals() { return {}; }
    static QList<RowCase> rowCases() { return {}; }
    // The locale the picture's figures are written in; none: the test's own.
    static std::optional<QLocale> locale() { return std::nullopt; }
    // The picture at 1.5 times the font, if the member has one taken.
    static inline const QString largeFontShot = {};
};

// ---- the members' cases ----------------------------------------------------------------------------------

const QString kTlsFileRows[] = {
    "CA certificate: optional: CA certificate (.pem) for a private CA [Choose\u2026]",
    "Client certificate: optional: client certificate (.pem), if the server asks for one [Choose\u2026]",
    "Client key: the client certificate's key (.key or .pem) [Choose\u2026]",
};

struct Postgres : MemberOf<PostgresFamily, PostgresConnectionForm> {
    // Besides being the window title and part of the sentence shown at quitting, this exact text
    // picks the one member whose empty list is photographed in AnEmptyListSaysSoInItself. A
    // changed title would silently end that picture.
    static inline const QString title = "PostgreSQL";
    // Hides the empty default, which makes the 1.5 times pass of the keyboard and font test save a
    // picture under this name.
    static inline const QString largeFontShot = "postgres-pane-font-150";
    // The three rows differ in how they state TLS: "prod" with sslMode, "reporting" with the older
    // ssl key, and "stage" with neither. The first one is what the tests that select row 0 work
    // on.
    static inline const QString listed =
        R"({"connections":[{"name":"prod","host":"db.example","port":5432,"database":"shop","user":"quenmar_monitor",)"
        R"("sslMode":"verify-full","sslCa":"/home/me/.postgresql/root.crt","queryTimeoutSeconds":30},)"
        R"({"name":"reporting","host":"10.0.4.12","port":6432,"database":"warehouse","user":"reader","ssl":"no-verify",)"
        R"("bloatReadBudgetGb":0.5},)"
        R"({"name":"stage","host":"stage-db.internal","port":5432,"database":"shop","user":"quenmar_monitor"}]})";
    // Blanks round the name are dropped (" prod " is sent as prod), while the password keeps its
    // own. The passphrase shows in the arguments only as --ssl-key-passphrase-handed; its text
    // goes with the secrets under pgkey/prod. A query timeout typed as "default" is sent as that
    // word, is absent from the list that comes back, and so reopens as an empty field.
    static QList<SaveCase> saves() {
        // Every control: Verify CA chosen from the list, then Insecure ticked, which makes it Require.
        return {{{{"nameField", " prod "},
                  {"hostField", "db.example"},
                  {"portField", "6432"},
                  {"databaseField", "shop"},
                  {"userField", "quenmar_monitor"},
                  {"passwordField", " s3cret "},
                  {"tlsModePopup", "Verify CA: certificate signed by a trusted CA"},
                  {"caField", "/home/me/my certs/ca.pem"},
                  {"certField", "/home/me/client.crt"},
                  {"passphraseField", "key words"},
                  {"keyField", "/home/me/client.key"},
                  {"bloatBudgetField", "0.25"},
                  {"queryTimeoutField", "default"},
                  {"resultWaitField", "90"}},
                 {"insecureCheckbox"},
                 {"pg",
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
                  "require",
                  "--ssl-ca",
                  "/home/me/my certs/ca.pem",
                  "--ssl-cert",
                  "/home/me/client.crt",
                  "--ssl-key",
                  "/home/me/client.key",
                  "--bloat-read-budget-gb",
                  "0.25",
                  "--query-timeout",
                  "default",
                  "--result-wait",
                  "90",
                  "--ssl-key-passphrase-handed",
                  "--json"},
                 {{"pg/prod", " s3cret "}, {"pgkey/prod", "key words"}},
                 "Saved prod. Press Test Connection to check it.",
                 R"({"connections":[{"name":"prod","host":"db.example","port":6432,"database":"shop",)"
                 R"("user":"quenmar_monitor","sslMode":"require","sslCa":"/home/me/my certs/ca.pem",)"
                 R"("sslCert":"/home/me/client.crt","sslKey":"/home/me/client.key","bloatReadBudgetGb":0.25,)"
                 R"("resultWaitSeconds":90}]})",
                 {{"nameField", "prod"},
                  {"hostField", "db.example"},
                  {"portField", "6432"},
                  {"databaseField", "shop"},
                  {"userField", "quenmar_monitor"},
                  {"passwordField", ""},
                  {"tlsModePopup", "Require: encrypt, don't check the certificate"},
                  {"insecureCheckbox", "checked"},
                  {"caField", "/home/me/my certs/ca.pem"},
                  {"certField", "/home/me/client.crt"},
                  {"keyField", "/home/me/client.key"},
                  {"passphraseField", ""},
                  {"bloatBudgetField", "0.25"},
                  {"queryTimeoutField", ""},
                  {"resultWaitField", "90"}},
                 std::nullopt,
                 {},
                 QMap<QString, QString>{{"pg/prod", " s3cret "}, {"pgkey/prod", "key words"}}}};
    }
    static QList<PortRefusal> portRefusals() {
        // The digits alone would be a valid port, so this fails for any reading that stops at the
        // first letter and takes 5433.
        return {PortRefusal{"5433x", "The port is a whole number from 1 to 65535, or blank for 5432."}};
    }
    // The password typed before the selection must be gone afterwards: nothing of one connection's
    // secret may stand in the form of another. The row's text is the name, then user, host, port
    // and database joined as user@host:port/database.
    static QList<RowCase> rowCases() {
        // The older "no-verify" is Require, with the box ticked.
        return {RowCase{1,
                        "reporting   reader@10.0.4.12:6432/warehouse",
                        {{"passwordField", "typed"}},
                        {{"nameField", "reporting"},
                         {"portField", "6432"},
                         {"passwordField", ""},
                         {"bloatBudgetField", "0.5"},
                         {"tlsModePopup", "Require: encrypt, don't check the certificate"},
                         {"insecureCheckbox", "checked"}}}};
    }
    // Row 0 is "prod", and the reply names the same connection and database, so the form and the
    // test report in the picture belong together.
    static ShotCase shot() {
        return {"postgres-pane",
                {0},
                {},
                QString(R"({"connection":"prod","server":{"version":"16.2","database":"shop",)"
                        R"("user":"quenmar_monitor","isReplica":false,"isSuperuser":false,"sessions":14,)"
                        R"("maxConnections":200,"tls":"TLSv1.3"}})")};
    }
};

struct Mysql : MemberOf<MysqlFamily, MysqlConnectionForm> {
    static inline const QString title = "MySQL";
    static inline const QString listed =
        R"({"connections":[{"name":"orders","host":"mysql-1.internal","port":3306,"user":"quenmar_monitor",)"
        R"("database":"shop","sslMode":"verify-full","sslCa":"/home/me/.mysql/ca.pem"},)"
        R"({"name":"legacy","host":"10.0.7.3","port":3307,"user":"reader","ssl":"require"}]})";
    // Compared as one list from top to bottom, so a row moved, added or reworded fails. A row
    // whose text begins with a colon has no label of its own. The three file rows are shared with
    // Redis through kTlsFileRows; the TLS row is not, as a new form starts at Verify identity here
    // and at Disable there.
    static QStringList formRows() {
        return QStringList{"# Connection",
                           "Name: name, e.g. prod",
                           "Host: host",
                           "Port: 3306",
                           "Schema: optional",
                           "User: quenmar_monitor",
                           "Password: password",
                           "# Security",
                           "TLS: Verify identity: trusted CA and matching host name",
                           ": Insecure: don't check the server's certificate"} +
               QStringList(std::begin(kTlsFileRows), std::end(kTlsFileRows)) +
               QStringList{"Key passphrase: only if the key is protected by one", "# Limits",
                           "Query timeout (s): 15 (default)"};
    }
    // The first case puts a no-break space before the name and blanks round the 30, and both are
    // sent trimmed. It ends once the run is compared. In the second, ticking Insecure and
    // unticking it does not bring back the Verify CA chosen before: the mode ends at verify-full,
    // and that is what the list returns and the form shows again.
    static QList<SaveCase> saves() {
        // Require is one click away.
        return {
            {{{"nameField", "\u00a0orders "},
              {"hostField", "mysql-1.internal"},
              {"portField", "3307"},
              {"databaseField", "shop"},
              {"userField", "quenmar_monitor"},
              {"passwordField", "pass word"},
              {"queryTimeoutField", " 30 "}},
             {"insecureCheckbox"},
             {"mysql", "add", "orders", "--host", "mysql-1.internal", "--port", "3307", "--user",
              "quenmar_monitor", "--database", "shop", "--ssl-mode", "require", "--query-timeout-seconds",
              "30", "--json"},
             {{"mysql/orders", "pass word"}}},
            // Every control: Verify CA chosen from the list, then Insecure ticked (Required) and
            // unticked again, which makes it Verify identity; the three files and the passphrase.
            {{{"nameField", "orders"},
              {"hostField", "mysql-1.internal"},
              {"portField", "3307"},
              {"databaseField", "shop"},
              {"userField", "quenmar_monitor"},
              {"passwordField", "pass word"},
              {"tlsModePopup", "Verify CA: certificate signed by a trusted CA"},
              {"caField", "/etc/mysql/ca.pem"},
              {"certField", "/etc/mysql/client.pem"},
              {"keyField", "/etc/mysql/client.key"},
              {"passphraseField", "key words"},
              {"queryTimeoutField", "30"}},
             {"insecureCheckbox", "insecureCheckbox"},
             {"mysql",
              "add",
              "orders",
              "--host",
              "mysql-1.internal",
              "--port",
              "3307",
              "--user",
              "quenmar_monitor",
              "--database",
              "shop",
              "--ssl-mode",
              "verify-full",
              "--ssl-ca",
              "/etc/mysql/ca.pem",
              "--ssl-cert",
              "/etc/mysql/client.pem",
              "--ssl-key",
              "/etc/mysql/client.key",
              "--ssl-key-passphrase-handed",
              "--query-timeout-seconds",
              "30",
              "--json"},
             {{"mysql/orders", "pass word"}, {"mysqlkey/orders", "key words"}},
             std::nullopt,
             R"({"connections":[{"name":"orders","host":"mysql-1.internal","port":3307,)"
             R"("user":"quenmar_monitor","database":"shop","sslMode":"verify-full","sslCa":"/etc/mysql/ca.pem",)"
             R"("sslCert":"/etc/mysql/client.pem","sslKey":"/etc/mysql/client.key","queryTimeoutSeconds":30}]})",
             {{"nameField", "orders"},
              {"portField", "3307"},
              {"databaseField", "shop"},
              {"userField", "quenmar_monitor"},
              {"passwordField", ""},
              {"tlsModePopup", "Verify identity: trusted CA and matching host name"},
              {"insecureCheckbox", "unchecked"},
              {"caField", "/etc/mysql/ca.pem"},
              {"certField", "/etc/mysql/client.pem"},
              {"keyField", "/etc/mysql/client.key"},
              {"queryTimeoutField", "30"}},
             std::nullopt,
             {},
             QMap<QString, QString>{{"mysql/orders", "pass word"}, {"mysqlkey/orders", "key words"}}}};
    }
    static QList<PortRefusal> portRefusals() {
        // A whole number, but above 65535: this is the case for the upper bound, where
        // PostgreSQL's and Redis's cases are for text that is no number.
        return {PortRefusal{"70000", "The port is a whole number from 1 to 65535, or blank for 3306."}};
    }
    // Row 1 is "legacy", which has no database, so its text ends after the port without a slash.
    // Its mode comes under the older ssl key, and "require" there means more than sslMode
    // "require" does: the form shows Verify identity and not the unchecked kind.
    static QList<RowCase> rowCases() {
        // The older "require" is Verify identity.
        return {RowCase{
            1,
            "legacy   reader@10.0.7.3:3307",
            {},
            {{"tlsModePopup", "Verify identity: trusted CA and matching host name"}, {"portField", "3307"}}}};
    }
    static ShotCase shot() {
        return {"mysql-pane",
                {0},
                {},
                QString(R"({"server":{"version":"10.11.6-MariaDB","flavour":"mariadb","role":"primary",)"
                        R"("user":"quenmar_monitor","sessions":18,"maxConnections":151,"tls":"TLSv1.3"}})")};
    }
};

struct Mssql : MemberOf<MssqlFamily, MssqlConnectionForm> {
    static inline const QString title = "SQL Server";
    static inline const QString listed =
        R"({"connections":[{"name":"sales","host":"sql01.corp.example","port":1433,"instance":"REPORTS",)"
        R"("database":"sales","user":"quenmar_monitor","sslMode":"disable","queryTimeoutSeconds":20},)"
        R"({"name":"hr","host":"10.0.9.4","port":1433,"user":"quenmar_monitor"}]})";
    // The encrypt popup and the trust box under it are two rows but one setting: the save sends a
    // single --ssl-mode for both. No client certificate rows stand here, so the shared
    // kTlsFileRows do not fit.
    static QStringList formRows() {
        return {"# Connection",
                "Name: name, e.g. prod",
                "Host: host",
                "Port: 1433",
                "Instance: optional: a named instance, instead of the port",
                "Database: optional: master",
                "User: quenmar_monitor",
                "Password: password",
                "# Security",
                "Encrypt: Mandatory: always encrypt",
                ": Trust server certificate (don't check it)",
                "CA certificate: optional: CA certificate (.pem) for a private CA [Choose\u2026]",
                "Host name in certificate: optional: the name on the certificate, if not the host above",
                "# Limits",
                "Query timeout (s): 15 (default)"};
    }
    // Port and instance are both filled and both sent, although the placeholder calls the instance
    // a replacement for the port. On reopening, sslMode "require" is split into its two controls
    // again: the popup reads Mandatory and the trust box is checked. The popup alone would not
    // show that the certificate goes unchecked.
    static QList<SaveCase> saves() {
        // Every control: Mandatory chosen from the list, then the certificate trusted, which makes it
        // Require.
        return {
            {{{"nameField", "sales"},
              {"hostField", "sql01.corp.example"},
              {"portField", "1444"},
              {"instanceField", "REPORTS"},
              {"databaseField", "sales"},
              {"userField", "quenmar_monitor"},
              {"passwordField", "pass word"},
              {"encryptPopup", "Mandatory: always encrypt"},
              {"caField", "/etc/mssql/ca.pem"},
              {"hostNameField", "sql.corp.example"},
              {"queryTimeoutField", "20"}},
             {"trustCheckbox"},
             {"mssql",
              "add",
              "sales",
              "--host",
              "sql01.corp.example",
              "--port",
              "1444",
              "--user",
              "quenmar_monitor",
              "--instance",
              "REPORTS",
              "--database",
              "sales",
              "--ssl-mode",
              "require",
              "--ssl-ca",
              "/etc/mssql/ca.pem",
              "--host-name-in-certificate",
              "sql.corp.example",
              "--query-timeout-seconds",
              "20",
              "--json"},
             {{"mssql/sales", "pass word"}},
             std::nullopt,
             R"({"connections":[{"name":"sales","host":"sql01.corp.example","port":1444,)"
             R"("user":"quenmar_monitor","instance":"REPORTS","database":"sales","sslMode":"require",)"
             R"("sslCa":"/etc/mssql/ca.pem","sslServerName":"sql.corp.example","queryTimeoutSeconds":20}]})",
             {{"nameField", "sales"},
              {"hostField", "sql01.corp.example"},
              {"portField", "1444"},
              {"instanceField", "REPORTS"},
              {"databaseField", "sales"},
              {"userField", "quenmar_monitor"},
              {"passwordField", ""},
              {"encryptPopup", "Mandatory: always encrypt"},
              {"trustCheckbox", "checked"},
              {"caField", "/etc/mssql/ca.pem"},
              {"hostNameField", "sql.corp.example"},
              {"queryTimeoutField", "20"}},
             std::nullopt,
             {},
             QMap<QString, QString>{{"mssql/sales", "pass word"}}}};
    }
    static QList<PortRefusal> portRefusals() {
        // Zero is a whole number just under the range, so this is the case for the lower bound of
        // 1.
        return {PortRefusal{"0", "The port is a whole number from 1 to 65535, or blank for 1433."}};
    }
    // The reply is a failure here, so this picture shows the red report. "wrong" is typed after
    // row 0 was selected, because selecting fills the form anew and would remove it.
    static ShotCase shot() {
        return {
            "mssql-pane",
            {0},
            {{"passwordField", "wrong"}},
            ExtensionRunError(ExtensionFailure::failed(
                "Login failed for user 'quenmar_monitor'. The password is wrong or the login is disabled."))};
    }
};

struct Redis : MemberOf<RedisFamily, RedisConnectionForm> {
    static inline const QString title = "Redis";
    // The first row has a user and TLS with key sampling on; "queue" has an empty user and no
    // mode. Row 0 is the one the form is checked against in rowCases.
    static inline const QString listed =
        R"({"connections":[{"name":"sessions","host":"redis-1.internal","port":6380,"user":"quenmar_monitor",)"
        R"("sslMode":"verify-full","sslCa":"/home/me/.redis/ca.pem","keySample":true},)"
        R"({"name":"queue","host":"10.0.7.9","port":6379,"user":""}]})";
    // The key-sample box takes the whole width, which its row states in place of a label. The
    // limits hold only a command timeout, and there is no passphrase row as MySQL has.
    static QStringList formRows() {
        return QStringList{"# Connection",
                           "Name: name, e.g. prod",
                           "Host: host",
                           "Port: 6379",
                           "User: optional: quenmar_monitor",
                           "Password: password",
                           "<both columns>: Sample key shapes (patterns and sizes, never names or values)",
                           "# Security",
                           "TLS: Disable: a plain port",
                           ": Insecure: don't check the server's certificate"} +
               QStringList(std::begin(kTlsFileRows), std::end(kTlsFileRows)) +
               QStringList{"# Limits", "Command timeout (s): 10 (default)"};
    }
    // In the first case the port is emptied and the timeout never touched: the run still names
    // both, the port as 6379 and the timeout as "default", so what is left blank is sent as a
    // default and not left out. In the second case both boxes are clicked after the fields, and
    // Insecure turns the chosen Verify CA into require while the CA file is still sent.
    static QList<SaveCase> saves() {
        return {{{{"nameField", "sessions "},
                  {"hostField", "redis-1.internal"},
                  {"userField", "quenmar_monitor"},
                  {"passwordField", "pass word"},
                  {"portField", ""}},
                 {"keySampleCheckbox"},
                 {"redis", "add", "sessions", "--host", "redis-1.internal", "--port", "6379", "--user",
                  "quenmar_monitor", "--ssl-mode", "disable", "--key-sample", "--command-timeout-seconds",
                  "default", "--json"},
                 {{"redis/sessions", "pass word"}}},
                // Every control: Verify CA chosen from the list, then Insecure ticked, which makes it
                // Require; the three files kept.
                {{{"nameField", "sessions"},
                  {"hostField", "redis-1.internal"},
                  {"portField", "6380"},
                  {"userField", "quenmar_monitor"},
                  {"passwordField", "pass word"},
                  {"tlsModePopup", "Verify CA: certificate signed by a trusted CA"},
                  {"caField", "/etc/redis/ca.pem"},
                  {"certField", "/etc/redis/client.pem"},
                  {"keyField", "/etc/redis/client.key"},
                  {"queryTimeoutField", "20"}},
                 {"keySampleCheckbox", "insecureCheckbox"},
                 {"redis",
                  "add",
                  "sessions",
                  "--host",
                  "redis-1.internal",
                  "--port",
                  "6380",
                  "--user",
                  "quenmar_monitor",
                  "--ssl-mode",
                  "require",
                  "--ssl-ca",
                  "/etc/redis/ca.pem",
                  "--ssl-cert",
                  "/etc/redis/client.pem",
                  "--ssl-key",
                  "/etc/redis/client.key",
                  "--key-sample",
                  "--command-timeout-seconds",
                  "20",
                  "--json"},
                 {{"redis/sessions", "pass word"}},
                 std::nullopt,
                 R"({"connections":[{"name":"sessions","host":"redis-1.internal","port":6380,)"
                 R"("user":"quenmar_monitor","sslMode":"require","sslCa":"/etc/redis/ca.pem",)"
                 R"("sslCert":"/etc/redis/client.pem","sslKey":"/etc/redis/client.key","keySample":true,)"
                 R"("queryTimeoutSeconds":20}]})",
                 {{"nameField", "sessions"},
                  {"portField", "6380"},
                  {"userField", "quenmar_monitor"},
                  {"passwordField", ""},
                  {"keySampleCheckbox", "checked"},
                  {"tlsModePopup", "Require: encrypt, don't check the certificate"},
                  {"insecureCheckbox", "checked"},
                  {"caField", "/etc/redis/ca.pem"},
                  {"certField", "/etc/redis/client.pem"},
                  {"keyField", "/etc/redis/client.key"},
                  {"queryTimeoutField", "20"}},
                 std::nullopt,
                 {},
                 QMap<QString, QString>{{"redis/sessions", "pass word"}}}};
    }
    static QList<PortRefusal> portRefusals() {
        // The same kind of refusal as PostgreSQL's "5433x", with this member's own default port in
        // the message.
        return {PortRefusal{"6380x", "The port is a whole number from 1 to 65535, or blank for 6379."}};
    }
    // The first row is used, so the selection has to fill the form even for index 0. verify-full
    // in the list reads "Verify full" here, where MySQL words the same mode as "Verify identity".
    static QList<RowCase> rowCases() {
        return {RowCase{0,
                        "sessions   quenmar_monitor@redis-1.internal:6380",
                        {{"passwordField", "typed"}},
                        {{"tlsModePopup", "Verify full: trusted CA and matching host name"},
                         {"portField", "6380"},
                         {"passwordField", ""},
                         {"keySampleCheckbox", "checked"}}}};
    }
    static ShotCase shot() {
        return {"redis-pane",
                {0},
                {},
                QString(R"({"server":{"version":"7.2.4","product":"Redis 7.2.4","user":"quenmar_monitor",)"
                        R"("clients":42,"keys":18250,"tls":"TLSv1.3"}})")};
    }
};

struct Elasticsearch : MemberOf<ElasticsearchFamily, ElasticsearchConnectionForm> {
    static inline const QString title = "Elasticsearch";
    // "logs" has two capacity profiles with different figures filled in, so the hardware table has
    // rows in the picture; "prod" has none and gives its missing certificate check as verify
    // false, not as a verification word.
    static inline const QString listed =
        R"({"connections":[{"name":"logs","url":"http://es-lab.internal:9200","auth":"basic","user":"quenmar_monitor",)"
        R"("logIndices":["logs-*","winlogbeat-*"],"capacityProfiles":[)"
        R"({"resource":"es-data-1 /dev/nvme0n1","source":"cloud volume settings","checkedAt":"2025-02-03",)"
        R"("confidence":"provisioned","storageType":"NVMe","readMiBPerSecond":250,"iops":3000},)"
        R"({"resource":"es-data-2 /dev/nvme0n1","source":"fio test","checkedAt":"2025-02-04",)"
        R"("confidence":"measured","writeMiBPerSecond":180.5,"networkGbitPerSecond":10}]},)"
        R"({"name":"prod","url":"https://es.example.com:9200","auth":"apikey","verify":false}]})";
    // The row after the URL has neither label nor text on a new form, and the capacity table
    // stands as a bare full-width row. Both are listed all the same, since leaving them out would
    // shift the comparison.
    static QStringList formRows() {
        return {
            "# Connection",
            "Name: name, e.g. prod",
            "URL: https://es.example.com:9200",
            ": ",
            "Authentication: API key",
            "User: quenmar_monitor",
            "Secret: API key (encoded, or id:key) or password",
            "# Security",
            "CA certificate: optional: /path/to/ca.crt for a private certificate authority [Choose\u2026]",
            "Client certificate: optional: client certificate (.pem), if the server asks for one "
            "[Choose\u2026]",
            "Client key: the client certificate's key (.key or .pem) [Choose\u2026]",
            "Verification: Full: trusted CA and matching host name",
            "# Limits",
            "Log indices: optional: logs-*, winlogbeat-*",
            "Request timeout (s): 15 (default)",
            "# Hardware capacity",
            "<both columns>: "};
    }
    // The log indices "logs-*, ,winlogbeat-*" lose the blank piece between the commas and are sent
    // as "logs-*,winlogbeat-*"; the list returns them as an array and the form joins them with a
    // comma and a blank. The user is trimmed, the secret is not. An untouched verification is left
    // out of the run, while an untouched timeout is sent as "default".
    static QList<SaveCase> saves() {
        return {
            {{{"nameField", "prod "},
              {"urlField", " https://es.example.com:9200"},
              {"authPopup", "User and password"},
              {"userField", " monitor "},
              {"secretField", " pass word "},
              {"logIndicesField", "logs-*, ,winlogbeat-*"}},
             {},
             {"es", "add", "prod", "--url", "https://es.example.com:9200", "--auth", "basic", "--user",
              "monitor", "--log-indices", "logs-*,winlogbeat-*", "--request-timeout-seconds", "default",
              "--capacity-profiles-json", "[]", "--json"},
             {{"es/prod", " pass word "}}},
            // Every control of the connection (the capacity table has its own tests).
            {{{"nameField", "prod"},
              {"urlField", "https://es.example.com:9200"},
              {"authPopup", "User and password"},
              {"userField", "monitor"},
              {"secretField", "pass word"},
              {"caField", "/etc/es/ca.crt"},
              {"certField", "/etc/es/client.pem"},
              {"keyField", "/etc/es/client.key"},
              {"verificationPopup", "Certificate: trusted CA, any host name"},
              {"logIndicesField", "logs-*, winlogbeat-*"},
              {"queryTimeoutField", "30"}},
             {},
             {"es",
              "add",
              "prod",
              "--url",
              "https://es.example.com:9200",
              "--auth",
              "basic",
              "--user",
              "monitor",
              "--ca",
              "/etc/es/ca.crt",
              "--cert",
              "/etc/es/client.pem",
              "--key",
              "/etc/es/client.key",
              "--verification",
              "certificate",
              "--log-indices",
              "logs-*,winlogbeat-*",
              "--request-timeout-seconds",
              "30",
              "--capacity-profiles-json",
              "[]",
              "--json"},
             {{"es/prod", "pass word"}},
             std::nullopt,
             R"({"connections":[{"name":"prod","url":"https://es.example.com:9200","auth":"basic",)"
             R"("user":"monitor","ca":"/etc/es/ca.crt","cert":"/etc/es/client.pem","key":"/etc/es/client.key",)"
             R"("verification":"certificate","logIndices":["logs-*","winlogbeat-*"],"queryTimeoutSeconds":30}]})",
             {{"nameField", "prod"},
              {"urlField", "https://es.example.com:9200"},
              {"authPopup", "User and password"},
              {"userField", "monitor"},
              {"secretField", ""},
              {"caField", "/etc/es/ca.crt"},
              {"certField", "/etc/es/client.pem"},
              {"keyField", "/etc/es/client.key"},
              {"verificationPopup", "Certificate: trusted CA, any host name"},
              {"logIndicesField", "logs-*, winlogbeat-*"},
              {"queryTimeoutField", "30"}},
             std::nullopt,
             {},
             QMap<QString, QString>{{"es/prod", "pass word"}}}};
    }
    // No reply means that the Test button is not pressed: the picture shows the pane as it stands
    // with row 0 selected.
    static ShotCase shot() { return {"elasticsearch-pane", {0}, {}, std::nullopt}; }
};

struct Influx : MemberOf<InfluxFamily, InfluxConnectionForm> {
    static inline const QString title = "InfluxDB";
    // A single connection, so the tests that go through the rows see just one here. Its mode is
    // verify-ca, which differs from the Full that a new form starts with.
    static inline const QString listed =
        R"({"connections":[{"name":"monitoring","url":"https://influx.internal:8086","auth":"token","org":"ops",)"
        R"("database":"telegraf","sslMode":"verify-ca"}]})";
    // Unlike the other certificate rows above, the CA row here ends without a Choose button, and
    // there are no rows for a client certificate or its key.
    static QStringList formRows() {
        return {"# Connection",
                "Name: name, e.g. monitoring",
                "URL: http://influx.example.com:8086",
                ": ",
                "Authentication: API token (2.x)",
                "User: 1.x user",
                "Token or password: API token or password",
                "Organisation: optional (2.x): organisation name",
                "Default database: optional: the bucket or database a question is about when it names none",
                "# Security",
                "CA certificate: optional: /path/to/ca.crt for a private certificate authority",
                "Verification: Full: trusted CA and matching host name",
                "# Limits",
                "Request timeout (s): 30 (default)"};
    }
    // The first case leaves both popups alone and still gets --auth token and --tls-mode
    // verify-full, so the form's starting choices are sent and not left to the engine. The blank
    // before the URL is dropped, while its upper-case scheme is kept as typed. The second case
    // changes both popups, and only there does a --user appear.
    static QList<SaveCase> saves() {
        return {
            {{{"nameField", "monitoring"},
              {"urlField", " HTTPS://influx.internal:8086"},
              {"secretField", "tok en"},
              {"orgField", "ops"},
              {"caField", "/etc/ssl/influx-ca.pem"}},
             {},
             {"influx", "add", "monitoring", "--url", "HTTPS://influx.internal:8086", "--auth", "token",
              "--org", "ops", "--tls-mode", "verify-full", "--ca", "/etc/ssl/influx-ca.pem",
              "--request-timeout-seconds", "default", "--json"},
             {{"influx/monitoring", "tok en"}}},
            // Every control: a 1.x user, the certificate checked without the name.
            {{{"nameField", "monitoring"},
              {"urlField", "https://influx.internal:8086"},
              {"authPopup", "User and password (1.x)"},
              {"userField", "reader"},
              {"secretField", "pass word"},
              {"orgField", "ops"},
              {"databaseField", "telegraf"},
              {"caField", "/etc/ssl/influx-ca.pem"},
              {"tlsPopup", "Certificate: trusted CA, any host name"},
              {"queryTimeoutField", "45"}},
             {},
             {"influx",
              "add",
              "monitoring",
              "--url",
              "https://influx.internal:8086",
              "--auth",
              "basic",
              "--user",
              "reader",
              "--org",
              "ops",
              "--database",
              "telegraf",
              "--tls-mode",
              "verify-ca",
              "--ca",
              "/etc/ssl/influx-ca.pem",
              "--request-timeout-seconds",
              "45",
              "--json"},
             {{"influx/monitoring", "pass word"}},
             std::nullopt,
             R"({"connections":[{"name":"monitoring","url":"https://influx.internal:8086","auth":"basic",)"
             R"("user":"reader","org":"ops","database":"telegraf","sslMode":"verify-ca",)"
             R"("sslCa":"/etc/ssl/influx-ca.pem","queryTimeoutSeconds":45}]})",
             {{"nameField", "monitoring"},
              {"urlField", "https://influx.internal:8086"},
              {"authPopup", "User and password (1.x)"},
              {"userField", "reader"},
              {"secretField", ""},
              {"orgField", "ops"},
              {"databaseField", "telegraf"},
              {"caField", "/etc/ssl/influx-ca.pem"},
              {"tlsPopup", "Certificate: trusted CA, any host name"},
              {"queryTimeoutField", "45"}},
             std::nullopt,
             {},
             QMap<QString, QString>{{"influx/monitoring", "pass word"}}}};
    }
    // One database in the reply is marked as a system one and another as not mapped, so the
    // picture shows how the report treats each kind beside the plain names.
    static ShotCase shot() {
        return {"influx-pane",
                {0},
                {},
                QString(R"({"server":{"version":"2.7.5","build":"OSS","family":"2.x","tls":"TLSv1.3"},)"
                        R"("databases":[{"name":"_monitoring","system":true},{"name":"telegraf"},)"
                        R"({"name":"iot-sensors","mapped":false},{"name":"ci-metrics"}]})")};
    }
};

struct Kubernetes
    : MemberOf<KubernetesFamily, KubernetesConnectionForm, KubernetesConnectionsViewController> {
    static inline const QString title = "Kubernetes";
    // One connection for each way to connect. "prod" carries a server with its CA file, "lab" only
    // the name of a context and an empty namespace list, so selecting them in turn fills quite
    // different parts of the form.
    static inline const QString listed =
        R"({"connections":[{"name":"prod","source":"token","server":"https://api.prod.example:6443",)"
        R"("ca":"/etc/k8s/prod-ca.crt","verification":"certificate","namespaces":["shop","payments"],"logs":true,)"
        R"("queryTimeoutSeconds":30},)"
        R"({"name":"lab","source":"kubeconfig","context":"kind-lab","namespaces":[],"logs":false}]})";
    // In the second case loadContextsButton starts a run of its own, answered with the JSON beside
    // it. It must stand before contextPopup, because "kind-lab" can be chosen only once the reply
    // has put it in the list. The reply marks prod as the current context, so the choice differs
    // from it. That run also comes before the save, which therefore is not run 0.
    static QList<SaveCase> saves() {
        // Every control of each way to connect: a server and a token; a kubeconfig whose contexts are read,
        // one of them chosen.
        return {
            {{{"nameField", "prod"},
              {"sourcePopup", "A server and a service-account token"},
              {"serverField", "https://api.prod.example:6443"},
              {"caField", "/etc/k8s/prod-ca.crt"},
              {"tokenField", "tok en"},
              {"verificationPopup", "Certificate only"},
              {"namespacesField", "shop, payments"},
              {"queryTimeoutField", "30"}},
             {"logsCheckbox"},
             {"k8s", "add", "prod", "--server", "https://api.prod.example:6443", "--ca",
              "/etc/k8s/prod-ca.crt", "--verification", "certificate", "--namespaces", "shop,payments",
              "--logs", "--token-handed", "--request-timeout-seconds", "30", "--json"},
             {{"k8s/prod", "tok en"}},
             std::nullopt,
             R"({"connections":[{"name":"prod","source":"token","server":"https://api.prod.example:6443",)"
             R"("ca":"/etc/k8s/prod-ca.crt","verification":"certificate","namespaces":["shop","payments"],)"
             R"("logs":true,"queryTimeoutSeconds":30}]})",
             {{"nameField", "prod"},
              {"sourcePopup", "A server and a service-account token"},
              {"serverField", "https://api.prod.example:6443"},
              {"caField", "/etc/k8s/prod-ca.crt"},
              {"tokenField", ""},
              {"verificationPopup", "Certificate only"},
              {"namespacesField", "shop, payments"},
              {"logsCheckbox", "checked"},
              {"queryTimeoutField", "30"}},
             std::nullopt,
             {},
             QMap<QString, QString>{{"k8s/prod", "tok en"}}},
            {{{"nameField", "lab"},
              {"sourcePopup", "A context in a kubeconfig"},
              {"kubeconfigField", "~/.kube/lab config"},
              {"loadContextsButton",
               R"({"contexts":[{"name":"prod","current":true},{"name":"kind-lab","current":false}]})"},
              {"contextPopup", "kind-lab"},
              {"namespacesField", "ci"},
              {"queryTimeoutField", "10"}},
             {"logsCheckbox"},
             {"k8s", "add", "lab", "--kubeconfig", "~/.kube/lab config", "--context", "kind-lab",
              "--namespaces", "ci", "--logs", "--request-timeout-seconds", "10", "--json"},
             {},
             std::nullopt,
             R"({"connections":[{"name":"lab","source":"kubeconfig","kubeconfig":"~/.kube/lab config",)"
             R"("context":"kind-lab","namespaces":["ci"],"logs":true,"queryTimeoutSeconds":10}]})",
             {{"nameField", "lab"},
              {"sourcePopup", "A context in a kubeconfig"},
              {"kubeconfigField", "~/.kube/lab config"},
              {"contextPopup", "kind-lab"},
              {"namespacesField", "ci"},
              {"logsCheckbox", "checked"},
              {"queryTimeoutField", "10"}},
             std::nullopt,
             {},
             QMap<QString, QString>{}}};
    }
    // The reply reports secrets and clusterWide as not readable, but logs and metrics as readable,
    // so the picture has both outcomes side by side.
    static ShotCase shot() {
        return {"k8s-page-token",
                {0},
                {},
                QString(R"({"cluster":{"version":"1.29","platform":"eks","nodes":3,"user":"quenmar-reader",)"
                        R"("namespaces":["shop","payments"],"meshes":["istio"],)"
                        R"("reads":{"secrets":false,"logs":true,"clusterWide":false,"metrics":true}}})")};
    }
};

struct Prometheus
    : MemberOf<PrometheusFamily, PrometheusConnectionForm, PrometheusConnectionsViewController> {
    static inline const QString title = "Prometheus";
    // The typed token is in neither the secrets nor the standard input expected of the save. Even
    // so the keyring must hold it under prom/prod once the engine accepted, so it is stored by a
    // way other than the run. A test that looked only at the run would not notice it being lost.
    static QList<SaveCase> saves() {
        // Every control of the server section (the capacity table has its own tests).
        return {
            {{{"nameField", "prod"},
              {"urlField", "https://prom.prod.example:9090"},
              {"backendPopup", "Thanos"},
              {"queryTimeoutField", "60"},
              {"quantilesPopup", "p95 and p99"},
              {"tokenField", "bearer words"},
              {"alertmanagerField", "https://am.prod.example:9093"}},
             {"burstAccuracyCheckbox"},
             {"prom", "add", "prod", "--url", "https://prom.prod.example:9090", "--backend", "thanos",
              "--query-timeout-seconds", "60", "--burst-accuracy", "on", "--histogram-quantiles", "both",
              "--alertmanager-url", "https://am.prod.example:9093", "--capacity-profiles-json", "[]",
              "--json"},
             {},
             std::nullopt,
             R"({"connections":[{"name":"prod","url":"https://prom.prod.example:9090","backend":"thanos",)"
             R"("queryTimeoutSeconds":60,"burstAccuracy":true,"histogramQuantiles":"both",)"
             R"("alertmanagerUrl":"https://am.prod.example:9093"}]})",
             {{"nameField", "prod"},
              {"urlField", "https://prom.prod.example:9090"},
              {"backendPopup", "Thanos"},
              {"queryTimeoutField", "60"},
              {"quantilesPopup", "p95 and p99"},
              {"burstAccuracyCheckbox", "checked"},
              {"tokenField", ""},
              {"alertmanagerField", "https://am.prod.example:9093"}},
             std::nullopt,
             {},
             QMap<QString, QString>{{"prom/prod", "bearer words"}}}};
    }
    // The series count 52340 in the reply is written by locale, so the picture would change with
    // the machine's settings if this were left open.
    static std::optional<QLocale> locale() { return QLocale(QLocale::English, QLocale::UnitedStates); }
    // Declared after saves() and still usable in the tests, since a static member of the class is
    // reached by name through the type. "prod" brings one capacity profile for the table, "lab"
    // only a name and a URL.
    static inline const QString listed =
        R"({"connections":[{"name":"prod","url":"https://prom.prod.example:9090","backend":"thanos",)"
        R"("queryTimeoutSeconds":60,"burstAccuracy":true,"histogramQuantiles":"p99","alertmanagerUrl":"",)"
        R"("capacityProfiles":[{"resource":"node-1 /dev/nvme0n1","disk":"nvme0n1","source":"cloud volume settings",)"
        R"("checkedAt":"2025-02-03","confidence":"provisioned","storageType":"NVMe","iops":3000,)"
        R"("readMiBPerSecond":250}]},)"
        R"({"name":"lab","url":"http://lab.example:9090"}]})";
    // The reply repeats the URL of "prod", the selected row, so the report fits the connection the
    // form shows.
    static ShotCase shot() {
        return {
            "prometheus-page",
            {0},
            {},
            QString(
                R"({"server":{"version":"0.34.1","url":"https://prom.prod.example:9090","series":52340}})")};
    }
};

struct Splunk : MemberOf<SplunkFamily, SplunkConnectionForm, SplunkConnectionsViewController> {
    static inline const QString title = "Splunk";
    // One row for each authentication: "prod" with a token, "ops" with a user and a session marked
    // as expired, which gives the picture below something to say about the login.
    static inline const QString listed =
        R"({"connections":[{"name":"prod","url":"https://splunk.example.com:8089","auth":"token"},)"
        R"({"name":"ops","url":"https://splunk-ops.example.com:8089","username":"jane@example.com",)"
        R"("auth":"session","sessionExpired":true}]})";
    // The token is the save's own standard input, announced by --token-stdin, and the test's
    // keyring holds it afterwards. The password takes another path: the save has neither flag nor
    // input for it, the login run that follows gets it with --password-stdin, and the test's
    // keyring must stay empty. In both cases the save's `secrets` stay empty too.
    static QList<SaveCase> saves() {
        // Every control of each authentication: the token and the password go on standard input only, the
        // password to the login that follows the save.
        return {
            {{{"nameField", "prod"},
              {"urlField", "https://splunk.example.com:8089"},
              {"appField", "search"},
              {"ownerField", "quenmar"},
              {"timeoutField", "300"},
              {"authField", "Splunk token"},
              {"secretField", "tok en"}},
             {},
             {"splunk", "add", "prod", "--url", "https://splunk.example.com:8089", "--app", "search",
              "--owner", "quenmar", "--search-timeout", "300", "--token-stdin", "--json"},
             {},
             "Saved prod. Press Test Connection to check it.",
             R"({"connections":[{"name":"prod","url":"https://splunk.example.com:8089","app":"search",)"
             R"("owner":"quenmar","searchTimeoutSeconds":300,"auth":"token"}]})",
             {{"nameField", "prod"},
              {"urlField", "https://splunk.example.com:8089"},
              {"appField", "search"},
              {"ownerField", "quenmar"},
              {"timeoutField", "300"},
              {"authField", "Splunk token"},
              {"secretField", ""}},
             QByteArray("tok en"),
             {},
             QMap<QString, QString>{{"splunk/prod", "tok en"}}},
            {{{"nameField", "ops"},
              {"urlField", "https://splunk-ops.example.com:8089"},
              {"appField", "search"},
              {"ownerField", "nobody"},
              {"timeoutField", "90"},
              {"authField", "Directory login"},
              {"usernameField", "jane@example.com"},
              {"secretField", "pass word"}},
             {},
             {"splunk", "add", "ops", "--url", "https://splunk-ops.example.com:8089", "--app", "search",
              "--owner", "nobody", "--search-timeout", "90", "--username", "jane@example.com", "--json"},
             {},
             "Saved ops and logged in. Your password is in the keyring, not in Quenmar's files, and is used "
             "for Test Connection and for questions.",
             R"({"connections":[{"name":"ops","url":"https://splunk-ops.example.com:8089","app":"search",)"
             R"("owner":"nobody","searchTimeoutSeconds":90,"username":"jane@example.com","auth":"session"}]})",
             {{"nameField", "ops"},
              {"urlField", "https://splunk-ops.example.com:8089"},
              {"appField", "search"},
              {"ownerField", "nobody"},
              {"timeoutField", "90"},
              {"authField", "Directory login"},
              {"usernameField", "jane@example.com"},
              {"secretField", ""}},
             std::nullopt,
             {{{"splunk", "login", "ops", "--password-stdin", "--json"}, QByteArray("pass word")}},
             QMap<QString, QString>{}}};
    }
    // The stored logins are read on a pool thread.
    static void step() {
        // Waiting for the pool does not deliver what a job left for the main thread, and handling
        // that may start another job. The two therefore take turns; a single round would stop
        // after the first link of such a chain.
        for (int i = 0; i < 4; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }
    static ShotCase shot() {
        return {
            "splunk-page-directory",
            {0, 1},
            {},
            QString(R"({"name":"sh-ops-1","version":"9.2.1","roles":["quenmar_reader"],)"
                    R"("indexes":[{"name":"main"},{"name":"web"},{"name":"_internal","internal":true}]})")};
    }
};

// ---- the frame, once for every member ---------------------------------------------------------------------

template <class Member>
class ConnectionPanesUi : public ::testing::Test {
protected:
    using Ui = typename Member::Ui;

    // Goes by the control's kind, so that one expected string serves for fields, popups and boxes
    // alike. A null widget gives null from each cast and ends in the failure below, not in a
    // crash.
    static QString shownBy(Ui& ui, const QString& control) {
        QWidget* widget = ui.template find<QWidget>(control);
        if (auto* field = qobject_cast<QLineEdit*>(widget)) return field->text();
        if (auto* popup = qobject_cast<QComboBox*>(widget)) return popup->currentText();
        if (auto* box = qobject_cast<QAbstractButton*>(widget))
            return box->isChecked() ? "checked" : "unchecked";
        // This failure does not stop the test: the empty string goes back to the caller, whose
        // comparison then goes on with the other controls of the case.
        ADD_FAILURE() << "no value to read in " << control.toStdString();
        return {};
    }
    // Types into a field, opens a popup's list and clicks the entry with this title, or clicks a button and
    // answers the run it starts with this reply.
    static void enter(Ui& ui, const Shown& typed) {
        QWidget* widget = ui.template find<QWidget>(typed.control);
        // Asked first, and only for push buttons: a check box is no QPushButton, so one entered
        // here by mistake would fall through to ui.type. Boxes belong in the case's `clicks` and
        // go through toggle.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // The number of runs before the click is the index of the run the click starts. It is
            // taken now because earlier entries may have started runs too.
            const size_t before = ui.runs->runs.size();
            QTest::mouseClick(button, Qt::LeftButton);
            // A failed ASSERT leaves only this function and the calling test goes on. It keeps
            // finish() below from being asked for a run that does not exist.
            ASSERT_EQ(ui.runs->runs.size(), before + 1) << typed.control.toStdString();
            ui.finish(before, typed.value);
            Member::step();
            return;
        }
        if (auto* popup = qobject_cast<QComboBox*>(widget)) {
            // findText looks for the whole title with its case and gives -1 if there is none, so
            // the cases must spell an entry completely, explanation included.
            const int wanted = popup->findText(typed.value);
            ASSERT_GE(wanted, 0) << typed.value.toStdString();
            // The list has to be open before the entry's place is asked for, as the click is aimed
            // at its rectangle in the visible view.
            popup->showPopup();
            QAbstractItemView* list = popup->view();
            ASSERT_TRUE(list->isVisible());
            // A combo box may show a column other than the first of its model, so the index is
            // built with modelColumn(); the rectangle it gives is in the coordinates of the
            // viewport, which is why the click goes there and not to the list itself.
            const QRect item = list->visualRect(list->model()->index(wanted, popup->modelColumn()));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
            Ui::settle();
            EXPECT_FALSE(list->isVisible());
            // The index is compared and not the text, so two entries with the same words could not
            // pass for one another.
            EXPECT_EQ(popup->currentIndex(), wanted) << typed.control.toStdString();
            return;
        }
        ui.type(typed.control, typed.value);
    }
    // A box toggled by a click on it, as a person does.
    static void toggle(Ui& ui, const QString& box) {
        auto* button = ui.template find<QAbstractButton>(box);
        // A check box reacts only near its indicator and text, and the layout may stretch it far
        // beyond them. A click in the middle of the widget, the default, could then miss; 8 pixels
        // from the left lands on the indicator.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // The form's controls a person can change here: its fields, lists and boxes, shown and enabled (the
    // capacity table has its own tests).
    static QStringList formControls(Ui& ui) {
        QStringList names;
        for (QWidget* control : ui.pane->template findChildren<QWidget*>()) {
            const bool kind = qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
                              qobject_cast<QCheckBox*>(control);
            // Hidden controls are passed over because a form shows only the fields of the chosen
            // way to connect: a case with a token need not drive the fields of a kubeconfig.
            if (!kind || !control->isVisible() || !control->isEnabled()) continue;
            // An editable popup has a QLineEdit of its own as a child. It belongs to the popup,
            // which is counted already, and would turn up as a second control that no case names.
            if (qobject_cast<QComboBox*>(control->parentWidget())) continue;
            bool inCapacity = false;
            // Climbs through all the ancestors, as a control may sit several widgets deep in the
            // table. The class is matched by its name as text, so renaming it would still compile
            // but would make the cases answer for the table's controls.
            for (QWidget* up = control->parentWidget(); up; up = up->parentWidget())
                inCapacity = inCapacity || up->inherits("quenmar::HardwareCapacityView");
            if (!inCapacity) names << control->objectName();
        }
        return names;
    }
    static void read(Ui& ui) {
        ui.pane->helpPanel().refreshIfStale(30);
        // The list is taken to be run 0, so this has to be called on a new pane, before anything
        // else has started a run. After it the next run is 1.
        ui.finish(0, Member::listed);
        Member::step();
    }
    // The list read, its first row chosen and tested by a click: the test is the second run.
    static void testFirstRow(Ui& ui) {
        // The order is fixed by what each step needs: rows to select from, then a form filled from
        // the row, then the test of that form. The member's step comes between so that work off
        // the main thread is finished before the next click.
        read(ui);
        ui.select(0);
        Member::step();
        ui.click("testButton");
        Member::step();
    }
};

using Members =
    ::testing::Types<Postgres, Mysql, Mssql, Redis, Elasticsearch, Influx, Kubernetes, Prometheus, Splunk>;
// Each TYPED_TEST below is built once for each type in Members, with the member as TypeParam. A
// member that is not in that list has its cases compiled but never run.
TYPED_TEST_SUITE(ConnectionPanesUi, Members);

// The title is checked for each member, the rows only where the member lists them. The form is
// looked at before anything was read or typed, so the rows show placeholders and starting choices.
TYPED_TEST(ConnectionPanesUi, TitleAndFormRows) {
    typename TestFixture::Ui ui;
    EXPECT_EQ(ui.pane->windowTitle(), TypeParam::title);
    if (const QStringList rows = TypeParam::formRows(); !rows.isEmpty()) {
        EXPECT_EQ(ui.formRows(), rows);
    }
}

// What the screen shows is what Save sends, for every control of the form, and what the pane shows again
// once the engine lists it.
TYPED_TEST(ConnectionPanesUi, TypedFieldsAreSavedExactly) {
    for (const SaveCase& c : TypeParam::saves()) {
        typename TestFixture::Ui ui;
        // The keyring lives in memory and is new for each case, so `kept` can be compared as a
        // whole map: a secret left by an earlier case cannot stand in it. It is put in place
        // before any entry, as an entry may already start a run.
        const auto keyring = std::make_shared<InMemoryConnectionSecretStore>();
        ui.runs->secretStore = keyring;
        // Fields and popups come first and boxes after them. The cases are written for this order;
        // the other way round a popup choice would override the box.
        for (const Shown& typed : c.typed) TestFixture::enter(ui, typed);
        for (const QString& box : c.clicks) TestFixture::toggle(ui, box);
        if (c.listedAfter) {
            // Whatever was clicked or typed counts as driven, and the form is asked only after the
            // entries, because they decide which controls are shown. With this a new control
            // cannot slip in without a case.
            QStringList driven = c.clicks;
            for (const Shown& typed : c.typed) driven << typed.control;
            for (const QString& control : TestFixture::formControls(ui))
                EXPECT_TRUE(driven.contains(control)) << "not driven: " << control.toStdString();
        }
        // Not simply 0: the Kubernetes case that loads contexts has already made a run by now, and
        // its save is run 1.
        const size_t save = ui.runs->runs.size();
        ui.click("saveButton");
        ASSERT_EQ(ui.runs->runs.size(), save + 1);
        EXPECT_EQ(ui.runs->runs.at(save).arguments, c.arguments);
        EXPECT_EQ(ui.runs->runs.at(save).secrets, c.secrets);
        EXPECT_EQ(ui.runs->runs.at(save).input, c.input);
        // Cases that give neither a status nor a list end here, with the save still unanswered.
        // What follows needs the engine's acceptance.
        if (!c.savedStatus && !c.listedAfter) continue;
        ui.finish(save, QString("{}"));
        TypeParam::step();
        // The runs that the save leads to come straight after it, so the one at i has the index
        // save + 1 + i. Each is answered before the next is looked at, since the next may start
        // only on that answer. For Splunk's login the save is run 0 and the login run 1.
        for (qsizetype i = 0; i < c.following.size(); ++i) {
            const size_t run = save + 1 + size_t(i);
            ASSERT_GT(ui.runs->runs.size(), run);
            EXPECT_EQ(ui.runs->runs.at(run).arguments, c.following.at(i).arguments);
            EXPECT_EQ(ui.runs->runs.at(run).input, c.following.at(i).input);
            ui.finish(run, QString("{}"));
            TypeParam::step();
        }
        // Looked at only after the last following run was accepted, because a member may store a
        // secret that late.
        if (c.kept) {
            EXPECT_EQ(keyring->all().value(), *c.kept);
        }
        if (c.savedStatus) {
            EXPECT_EQ(ui.status(), *c.savedStatus);
        }
        if (!c.listedAfter) continue;
        // With 0 even a list that was just read counts as out of date. The newest run is then the
        // one answered, as how many came before it depends on the member and the case.
        ui.pane->helpPanel().refreshIfStale(0);
        ui.finish(ui.runs->runs.size() - 1, *c.listedAfter);
        TypeParam::step();
        // Row 0 is the saved connection, since each listedAfter holds just one. Selecting it
        // replaces the typed values with the listed ones, so the comparison below is about what
        // came back and not what was typed.
        ui.select(0);
        TypeParam::step();
        for (const Shown& shown : c.reopened)
            EXPECT_EQ(TestFixture::shownBy(ui, shown.control), shown.value) << shown.control.toStdString();
        // The stored secret is looked for off the main thread.
        QThreadPool::globalInstance()->waitForDone();
    }
}

// The refusal is red and nothing runs.
TYPED_TEST(ConnectionPanesUi, APortThatIsNoPortRunsNothing) {
    for (const PortRefusal& c : TypeParam::portRefusals()) {
        typename TestFixture::Ui ui;
        // Name and host are valid, so that the port is the only thing left to refuse; with them
        // empty another refusal could come first and hide this one.
        ui.type("nameField", "prod");
        ui.type("hostField", "db.example");
        ui.type("portField", c.typed);
        ui.click("saveButton");
        EXPECT_EQ(ui.status(), c.refusal);
        EXPECT_EQ(ui.template find<ui::StatusLine>("statusLabel")->tone(), ui::Tone::red);
        // Nothing was read in this test either, so the whole record of runs must be empty, not
        // just free of a save.
        EXPECT_TRUE(ui.runs->runs.empty());
    }
}

// Only the user's selection fills the form; a secret typed before is gone.
TYPED_TEST(ConnectionPanesUi, ASelectedRowFillsTheForm) {
    for (const RowCase& c : TypeParam::rowCases()) {
        typename TestFixture::Ui ui;
        // The list is read first and the typing done after it, so it is the selection, and not the
        // arrival of the list, that has to clear the typed secret.
        TestFixture::read(ui);
        auto* list = ui.template find<QListWidget>("connectionList");
        if (!c.rowText.isEmpty()) {
            EXPECT_EQ(list->item(c.row)->text(), c.rowText);
        }
        // The text is set directly, with no key presses: all that matters is that something stands
        // in the field when the row is chosen.
        for (const Shown& typed : c.typedBefore)
            ui.template find<QLineEdit>(typed.control)->setText(typed.value);
        ui.select(c.row);
        TypeParam::step();
        for (const Shown& shown : c.shown)
            EXPECT_EQ(TestFixture::shownBy(ui, shown.control), shown.value) << shown.control.toStdString();
    }
}

// An answer of a few lines, each long enough to wrap, is shown whole at the default font and at 1.5 times
// it: no line of it is left under the status line's foot (a test report's warning once lost its last line
// there, the line being as tall as four lines however many its text wrapped into).
TYPED_TEST(ConnectionPanesUi, AnAnswerOfAFewLinesIsShownWhole) {
    const QString answer =
        "Quenmar: the server answered the connection with a long explanation of why it would not serve "
        "this user from this address at this time.\nIt said so twice, in a second sentence quite as long "
        "as the first one, so that both wrap.\nNot encrypted: with TLS off the password and every answer "
        "cross the network in plain text. Pick a TLS mode if the server offers it.";
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        // The font has to be in force before the pane is built, as sizes that are worked out
        // during construction would otherwise stay at the normal scale.
        const ScaledApplicationFont font(scale);
        typename TestFixture::Ui ui;
        TestFixture::testFirstRow(ui);
        // Run 1 is the test started by testFirstRow. It is answered with a failure because such a
        // text is shown as it came, without the member's own report round it.
        ui.finish(1, ExtensionRunError(ExtensionFailure::failed(answer)));
        TypeParam::step();
        layOutAsPage(*ui.pane);
        auto* status = ui.template find<ui::StatusLine>("statusLabel");
        EXPECT_EQ(status->text(), answer);
        // The height the label needs depends on how its text wraps at the width it was given, so
        // the two are compared after the page was laid out. A label lower than this would lose its
        // last lines.
        EXPECT_GE(status->height(), status->heightForWidth(status->width()));
        EXPECT_EQ(clippedViews(*ui.pane), QStringList{});
    }
    // A text of more lines than the line shows (a traceback) is cut at a line's end, whole in its tip.
    typename TestFixture::Ui ui;
    TestFixture::testFirstRow(ui);
    // One heading and twenty frames, 21 lines with a line break after each: far more than the
    // status line is meant to show.
    const QString traceback = "Quenmar: failed\n" + QString("  at a frame\n").repeated(20);
    ui.finish(1, ExtensionRunError(ExtensionFailure::failed(traceback)));
    TypeParam::step();
    auto* status = ui.template find<ui::StatusLine>("statusLabel");
    // Line breaks stand between lines, so a text of statusLines lines has one fewer. The cut is
    // made by lines and marked by the ellipsis that the next check asks for.
    EXPECT_EQ(status->text().count('\n'), TypeParam::Family::statusLines - 1);
    EXPECT_TRUE(status->text().endsWith(QChar(0x2026)));
    // Both sides are trimmed, since the traceback ends with a line break that need not survive;
    // the text in between must be complete.
    EXPECT_EQ(status->wholeText().trimmed(), traceback.trimmed());
}

// A saved secret is kept in the keyring, not in the form: once the engine accepted the save, the form's
// secret fields are empty, and the form edited on into another connection saves none of them.
TYPED_TEST(ConnectionPanesUi, ASavedSecretNeverTravelsIntoTheNextDraft) {
    const QList<SaveCase> saves = TypeParam::saves();
    ASSERT_FALSE(saves.isEmpty());
    // The first case is enough here, as long as it types a secret. What it does with its list or
    // status plays no part.
    const SaveCase& c = saves.first();
    typename TestFixture::Ui ui;
    QStringList secrets;
    for (const Shown& typed : c.typed) {
        const auto* field = qobject_cast<QLineEdit*>(ui.template find<QWidget>(typed.control));
        // A secret field is known by not echoing its text, not by its name, so passwordField,
        // secretField and tokenField are all found without a list of names. Empty entries are left
        // out, because every input contains an empty string.
        if (field && field->echoMode() != QLineEdit::Normal && !typed.value.isEmpty()) secrets << typed.value;
    }
    // Without a secret to look for, the checks below would pass whatever the pane did.
    ASSERT_FALSE(secrets.isEmpty()) << "the case types a secret";
    const auto keyring = std::make_shared<InMemoryConnectionSecretStore>();
    ui.runs->secretStore = keyring;
    // Whether a run is handed any of the typed secrets, in its secrets or on its standard input.
    const auto carries = [&](size_t run) {
        // Both ways are searched, since members differ: most hand a secret over with the run's
        // secrets, Splunk on standard input. The input is bytes, so the secret is turned into
        // UTF-8 before it is looked for.
        const FakeExtensionRuns::Run& made = ui.runs->runs.at(run);
        for (const QString& secret : secrets) {
            if (made.secrets.values().contains(secret)) return true;
            if (made.input && made.input->contains(secret.toUtf8())) return true;
        }
        return false;
    };
    for (const Shown& typed : c.typed) TestFixture::enter(ui, typed);
    for (const QString& box : c.clicks) TestFixture::toggle(ui, box);
    const size_t save = ui.runs->runs.size();
    ui.click("saveButton");
    ASSERT_EQ(ui.runs->runs.size(), save + 1);
    // A save, what it leads to, and the list read after it, each accepted.
    const auto accept = [&](size_t from) {
        // The size is asked again on each turn, because answering a run may start the next one: a
        // save can lead to a login and then to the list. The loop ends when an answer starts
        // nothing more.
        for (size_t run = from; run < ui.runs->runs.size(); ++run) {
            // The arguments begin with the member's word, so the command is at index 1. value()
            // gives an empty string where there is none, while at() would not allow it.
            const bool list = ui.runs->runs.at(run).arguments.value(1) == "list";
            // The list is answered as empty, so the saved connection has no row. What the form
            // holds afterwards is therefore its own and not filled in from a selection.
            ui.finish(run, list ? QString(R"({"connections":[]})") : QString("{}"));
            TypeParam::step();
        }
        QThreadPool::globalInstance()->waitForDone();
        TypeParam::step();
    };
    accept(save);
    // Every line edit of the pane is asked, also those hidden by the current choice: a secret left
    // in a hidden field would come back with a change of the popup.
    for (QLineEdit* field : ui.pane->template findChildren<QLineEdit*>()) {
        if (field->echoMode() != QLineEdit::Normal) {
            EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
        }
    }
    // Only the name changes, which makes the form a different connection while everything else in
    // it is left as the save left it.
    ui.type("nameField", "another");
    const size_t next = ui.runs->runs.size();
    ui.click("saveButton");
    // However many runs the second save starts, none may carry a secret of the first, neither the
    // save itself nor a login after it.
    for (size_t run = next; run < ui.runs->runs.size(); ++run) {
        EXPECT_FALSE(carries(run)) << run;
    }
    accept(next);
    const QMap<QString, QString> kept = keyring->all().value();
    // The secrets of the first connection are still in the keyring and belong there. Only keys
    // ending in "/another", such as pg/another, are those of the second one.
    for (auto entry = kept.cbegin(); entry != kept.cend(); ++entry) {
        if (entry.key().endsWith("/another")) {
            EXPECT_FALSE(secrets.contains(entry.value())) << entry.key().toStdString();
        }
    }
}

// "Connecting…" and the Test button off until the test ends; the engine's failure in red.
TYPED_TEST(ConnectionPanesUi, ATestHoldsItsButtonUntilItEnds) {
    typename TestFixture::Ui ui;
    TestFixture::testFirstRow(ui);
    // Exactly two: the list and the test. A second press or a repeated reading would show as a
    // third.
    ASSERT_EQ(ui.runs->runs.size(), 2u);
    // Only the first two words are compared, as the arguments after them differ between members
    // and have their own cases.
    EXPECT_EQ(ui.runs->runs.at(1).arguments.mid(0, 2), (QStringList{TypeParam::Family::word(), "test"}));
    // Checked while run 1 is unanswered. The same two questions are asked again after the failure,
    // so an error, too, has to give the button back.
    EXPECT_FALSE(ui.template find<QPushButton>("testButton")->isEnabled());
    EXPECT_EQ(ui.status(), TypeParam::Family::testingText());
    ui.finish(1, ExtensionRunError(ExtensionFailure::failed("Quenmar: the server refused the connection")));
    TypeParam::step();
    EXPECT_TRUE(ui.template find<QPushButton>("testButton")->isEnabled());
    EXPECT_EQ(ui.status(), "Quenmar: the server refused the connection");
    EXPECT_EQ(ui.template find<ui::StatusLine>("statusLabel")->tone(), ui::Tone::red);
}

// A server's failure far longer than a status: the status line shows an excerpt and a bounded tooltip,
// whatever the member makes of its statuses (Prometheus and Splunk make every status its own tooltip), and
// keeps the whole text.
TYPED_TEST(ConnectionPanesUi, ALongFailureIsShownAsAnExcerpt) {
    typename TestFixture::Ui ui;
    TestFixture::testFirstRow(ui);
    // 1 << 16 is 65536 characters after the nine of "Quenmar: ", 65545 in one word with no place
    // to break, which also tests the cut where there are no lines.
    const QString huge = "Quenmar: " + QString(1 << 16, 'x');
    ui.finish(1, ExtensionRunError(ExtensionFailure::failed(huge)));
    TypeParam::step();
    auto* status = ui.template find<ui::StatusLine>("statusLabel");
    EXPECT_EQ(status->text(), ui::excerpt(huge, ui::StatusLine::kMaximumCharacters));
    // The tooltip has a limit of its own, and it is checked as an upper bound because some members
    // set a tooltip for a status and others may leave it empty.
    EXPECT_LE(status->toolTip().size(), ui::StatusLine::kMaximumToolTipCharacters);
    // Shortening is for the display alone: the complete text must still be there for whoever asks
    // the status line for it.
    EXPECT_EQ(status->wholeText(), huge);
}

// The catalogue's count while reading, then the list's rows; a reload clears the selection and leaves the
// form as it was.
TYPED_TEST(ConnectionPanesUi, AReloadClearsTheSelectionAndLeavesTheForm) {
    typename TestFixture::Ui ui;
    // Called before any list was read; afterwards the count comes from the list itself.
    ui.pane->helpPanel().showStaticHelp(3);
    // The member's own count of what the catalogue lists, while the list is read.
    EXPECT_EQ(ui.status(), TypeParam::Family::listStatus(3) + " Reading\u2026");
    TestFixture::read(ui);
    EXPECT_EQ(ui.runs->runs.at(0).arguments, (QStringList{TypeParam::Family::word(), "list", "--json"}));
    auto* list = ui.template find<QListWidget>("connectionList");
    ui.select(0);
    TypeParam::step();
    const QString name = ui.template find<QLineEdit>("nameField")->text();
    EXPECT_FALSE(name.isEmpty());
    // The second reading is run 1, which holds because choosing a row starts no run. The same rows
    // come back, so a selection that survived by its index would be seen here.
    ui.pane->helpPanel().refreshIfStale(0);
    ui.finish(1, TypeParam::listed);
    TypeParam::step();
    // -1 is Qt's value for no current row. The name is compared next, since clearing the selection
    // must not be taken for the choice of an empty connection.
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(ui.template find<QLineEdit>("nameField")->text(), name);
}

// Text from the engine or a server is shown as it is, wherever it lands: a listed name in the list, a
// failure in the status line and its tooltip (which Prometheus and Splunk fill with every status). An image
// in it is never loaded, a link never made.
TYPED_TEST(ConnectionPanesUi, OutsideTextIsShownLiterally) {
    const LiteralTextProbe probe;
    // Each text gets a pane of its own, so that what one of them left in the list or the status
    // cannot help the next to pass.
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        typename TestFixture::Ui ui;
        ui.pane->helpPanel().refreshIfStale(30);
        QString listed = TypeParam::listed;
        // Takes the first name in the member's JSON, whatever it is, so that no member has to
        // provide a list for this. Up to the next quotation mark is enough, as the names in
        // `listed` contain none.
        const QRegularExpression firstName(R"("name":"[^"]*")");
        ASSERT_TRUE(listed.contains(firstName));
        const qsizetype at = listed.indexOf(firstName);
        // Writing a JSON array that holds just the text gives it quoted and escaped by Qt, as
        // ["..."]. Taking off the first and last byte leaves the quoted string alone, so a text
        // with quotation marks or line breaks still makes valid JSON.
        const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        listed.replace(at, firstName.match(listed).capturedLength(),
                       "\"name\":" + QString::fromUtf8(quoted.mid(1, quoted.size() - 2)));
        ui.finish(0, listed);
        TypeParam::step();
        auto* list = ui.template find<QListWidget>("connectionList");
        // The row also holds a user, host or URL, so the text has to be contained and not equal.
        // The grab after it paints the row, because an image would be loaded only when something
        // draws it.
        EXPECT_TRUE(list->item(0)->text().contains(text)) << list->item(0)->text().toStdString();
        (void)list->grab();

        ui.pane->helpPanel().refreshIfStale(0);
        // The second reading fails with the same text, which brings it to the status line by the
        // path any failure of the engine takes.
        ui.finish(ui.runs->runs.size() - 1, ExtensionRunError(ExtensionFailure::failed(text)));
        TypeParam::step();
        auto* status = ui.template find<QLabel>("statusLabel");
        // A QLabel left at its default guesses from the text whether it is rich text, and would
        // then turn tags into images and links. The format must be fixed before such a text
        // arrives.
        EXPECT_EQ(status->textFormat(), Qt::PlainText);
        EXPECT_EQ(status->text(), text);
        // Qt applies the same guess to tooltips, so a literal text may have to be stored in
        // another form there. What is compared is therefore the text as the tooltip would show it.
        EXPECT_EQ(shownAsToolTip(status->toolTip()), text);
        (void)status->grab();
    }
    // Asked once at the end, after each text has been painted in the list and in the status line,
    // so that a load caused by any of them counts.
    probe.expectFifoUntouched();
}

// Usable by keyboard, by screen reader and with a large font: Tab reaches every control going down the
// pane as it reads, a reader has a name for each, nothing is cut, nothing scrolls inside the pane (the page
// around it does), the pane fits a 1280-wide screen, and its label column is that of every member.
TYPED_TEST(ConnectionPanesUi, UsableByKeyboardScreenReaderAndLargeFont) {
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        const ScaledApplicationFont font(scale);
        typename TestFixture::Ui ui;
        // The list is read first, so that the walk also goes through a pane with rows. No row is
        // selected.
        TestFixture::read(ui);
        layOutAsPage(*ui.pane);
        const KeyboardWalk walk = walkByTab(*ui.pane);
        // The names of the controls are compared with an empty list, and not merely counted, so
        // that a failure says which control cannot be reached.
        EXPECT_EQ(KeyboardWalk::objectNames(walk.unreachable), QStringList{});
        EXPECT_EQ(KeyboardWalk::objectNames(walk.unnamed), QStringList{});
        // The order is judged by position: the controls Tab reached are placed by their top left
        // corner in the pane and must come in reading order.
        EXPECT_EQ(outOfReadingOrder(*ui.pane, fromTopLeft(*ui.pane, walk.reached)), QStringList{});
        EXPECT_EQ(clippedViews(*ui.pane), QStringList{});
        // Each Remove says what it removes (the connection, a capacity profile beside it).
        QStringList removes;
        for (QWidget* control : walk.reached) {
            const auto* button = qobject_cast<QAbstractButton*>(control);
            if (button && button->text() == "Remove") removes << accessibleName(*control);
        }
        // A set drops duplicates, so equal sizes mean that no two Remove buttons share a name. The
        // bare "Remove" is refused separately, since a single button with it would pass this
        // check.
        EXPECT_EQ(QSet<QString>(removes.begin(), removes.end()).size(), removes.size())
            << removes.join(", ").toStdString();
        EXPECT_FALSE(removes.contains("Remove"));
        // Only QScrollArea is looked for. The connection list scrolls its rows by way of another
        // base class and is not counted here.
        EXPECT_EQ(ui.pane->template findChildren<QScrollArea*>().size(), 0);
        // 1200 pixels at both scales; the other 80 are left for what surrounds the pane on a
        // screen 1280 wide. The minimum is asked, as the pane may well prefer to be wider.
        EXPECT_LE(ui.pane->minimumSizeHint().width(), 1280 - 80);
        // Its left edge stands for the whole column of fields: margin, label column and spacing
        // added up must give the same place in each member's form.
        auto* name = ui.template find<QLineEdit>("nameField");
        // The pane's margin and the form's spacing grow with the font, as its label column does.
        EXPECT_EQ(name->mapTo(ui.pane.get(), QPoint()).x(),
                  ui::scaled(20) + connectionLabelColumnWidth(name->font()) + ui::scaled(10));
        // Taken only in the pass at 1.5, and only for a member that names a picture; at present
        // that is PostgreSQL.
        if (scale > 1 && !TypeParam::largeFontShot.isEmpty()) {
            EXPECT_FALSE(saveScreenshots(*ui.pane, TypeParam::largeFontShot).light.isNull());
        }
    }
}

// Pressed from the keyboard, a button that its own flow disables keeps the focus in the pane (on the
// spinner, "Working") instead of passing it on to the window's other controls, and has it back once the
// flow ends.
TYPED_TEST(ConnectionPanesUi, AButtonItsFlowDisablesHasTheFocusBack) {
    for (const QString button : {"testButton", "saveButton", "removeButton"}) {
        SCOPED_TRACE(button.toStdString());
        typename TestFixture::Ui ui;
        TestFixture::read(ui);
        ui.select(0);
        TypeParam::step();
        auto* pressed = ui.template find<QPushButton>(button);
        // The focus is set and then the key pressed, as a mouse click might move the focus by
        // itself and would blur what is tested.
        pressed->setFocus();
        // focusWidget() of the pane tells which of its children has the focus or would get it, so
        // it can be asked even where the test's window is not the active one.
        ASSERT_EQ(ui.pane->focusWidget(), pressed);
        const size_t run = ui.runs->runs.size();
        QTest::keyClick(pressed, Qt::Key_Space);
        TypeParam::step();
        ASSERT_EQ(ui.runs->runs.size(), run + 1);
        // Disabling a focused widget makes Qt move the focus on to the next one. The spinner takes
        // it instead, so that it stays in the pane while the run lasts.
        EXPECT_FALSE(pressed->isEnabled());
        EXPECT_EQ(ui.pane->focusWidget(), ui.template find<QWidget>("busyIndicator"));
        // The flow is ended by a failure, since a success may change the list or the form: a
        // removed connection, for instance, would leave nothing for the button to act on.
        ui.finish(run, ExtensionRunError(ExtensionFailure::failed("Quenmar: refused")));
        TypeParam::step();
        // A change that failed reads the list again before it ends.
        if (ui.runs->runs.size() > run + 1) {
            // For a change the flow ends only with this second answer, so the button and the focus
            // are looked at after it and not after the failure.
            ui.finish(run + 1, TypeParam::listed);
            TypeParam::step();
        }
        EXPECT_TRUE(pressed->isEnabled());
        EXPECT_EQ(ui.pane->focusWidget(), pressed);
    }
}

// A list without connections says so inside itself, in the member's own words, and the status line under
// the form does not repeat it; once connections are listed the rows alone show.
TYPED_TEST(ConnectionPanesUi, AnEmptyListSaysSoInItself) {
    typename TestFixture::Ui ui;
    auto* list = ui.template find<QListWidget>("connectionList");
    // Taken before anything was read, when the list has nothing to say yet. The later picture must
    // differ from it, which proves that the words are painted and not just set as a description.
    const QImage blank = list->grab().toImage();
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, QString(R"({"connections":[]})"));
    TypeParam::step();
    EXPECT_EQ(list->count(), 0);
    // The sentence is drawn and is no item of the list, so a screen reader gets it through the
    // description. The count of 0 above makes sure that it was not added as a row.
    EXPECT_EQ(list->accessibleDescription(), TypeParam::Family::listStatus(0));
    EXPECT_NE(list->grab().toImage(), blank);
    EXPECT_EQ(ui.status(), "");
    // The typed test runs once for each member, and one picture of the empty list is enough; the
    // title picks who takes it.
    if (TypeParam::title == "PostgreSQL") {
        ui.pane->resize(ui.pane->sizeHint());
        EXPECT_FALSE(saveScreenshots(*ui.pane, "connections-pane-empty").light.isNull());
    }
    // Later, the catalogue's count while the list is read again: the list no longer claims to be empty.
    ui.clock.runEventLoop(31);
    // The clock has moved on by 31, past the 30 the first reading was asked with, so the empty
    // answer is no longer fresh. The catalogue's 2 may then take its place until the new list
    // comes.
    ui.pane->helpPanel().showStaticHelp(2);
    EXPECT_EQ(list->accessibleDescription(), "");
    EXPECT_EQ(ui.status(), TypeParam::Family::listStatus(2) + " Reading\u2026");
    ui.pane->helpPanel().refreshIfStale(0);
    // Run 1, as nothing but the two readings has run. Now that there are rows the description must
    // stay empty and the status line has the words again.
    ui.finish(1, TypeParam::listed);
    TypeParam::step();
    EXPECT_GT(list->count(), 0);
    EXPECT_EQ(list->accessibleDescription(), "");
    EXPECT_FALSE(ui.status().isEmpty());
}

// On the settings window's page, the answer to a press comes wholly into sight once it has its height: a
// failure of four lines that follows the one line of "Connecting…". Choosing a saved row afterwards leaves
// the page where the person put it, whatever the row's note says.
TYPED_TEST(ConnectionPanesUi, TheAnswerToAPressIsWhollyInSightAndChoosingARowMovesNothing) {
    typename TestFixture::Ui ui;
    // The scroll page owns the widget it was given, and the test's pane is owned by `ui` as well.
    // Taking it out before the page is deleted keeps it from being deleted twice.
    const auto release = [](ui::SettingsScrollContent* page) {
        page->takeWidget();
        delete page;
    };
    // Declared after `ui`, so it is destroyed before it, while the pane that has to be taken out
    // still exists.
    const std::unique_ptr<ui::SettingsScrollContent, decltype(release)> page(
        new ui::SettingsScrollContent(ui.pane.get()), release);
    // Wide enough that nothing has to move sideways, and only 300 high, so that the form is taller
    // than the view and the status line has to be scrolled to.
    page->resize(ui.pane->minimumSizeHint().width() + 40, 300);
    page->show();
    TestFixture::testFirstRow(ui);
    ASSERT_EQ(ui.runs->runs.size(), 2u);
    const QString answer =
        "Quenmar: the server refused the connection.\nIt has too many clients.\nTry again later,\nor ask "
        "its administrator.";
    ui.finish(1, ExtensionRunError(ExtensionFailure::failed(answer)));
    TypeParam::step();
    auto* status = ui.template find<ui::StatusLine>("statusLabel");
    // Makes sure that the answer has arrived before its place is measured; otherwise the short
    // text of the running test could pass in its stead.
    ASSERT_EQ(status->wholeText(), answer);
    // Translated into the viewport's coordinates, where the visible part begins at 0: a label half
    // scrolled out has a negative top or a bottom beyond the height.
    const QRect shown(status->mapTo(page->viewport(), QPoint()), status->size());
    EXPECT_TRUE(page->viewport()->rect().contains(shown))
        << "the status line from y " << shown.top() << " to " << shown.bottom() << " in a view of height "
        << page->viewport()->height();

    auto* list = ui.template find<QListWidget>("connectionList");
    for (int row = 0; row < list->count(); ++row) {
        // Back to the top before each row, so that the check below shows what this one selection
        // did and not what remained from the row before.
        page->verticalScrollBar()->setValue(0);
        ui.select(row);
        TypeParam::step();
        EXPECT_EQ(page->verticalScrollBar()->value(), 0) << "row " << row;
    }
}

// A pane that is left takes its rows out of what a screen reader sees: none of them still says it shows
// or has the focus, whichever row was current or chosen.
TYPED_TEST(ConnectionPanesUi, ALeftPanesRowsNeitherShowNorHaveTheFocus) {
    typename TestFixture::Ui ui;
    TestFixture::read(ui);
    auto* list = ui.template find<QListWidget>("connectionList");
    ASSERT_GT(list->count(), 0);
    ui.select(0);
    TypeParam::step();
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(rows, nullptr);
    // Collects what the rows say of themselves into one string, so that a failure prints the
    // names. With no claims the list joins to nothing and only the suffix is left, " (left)" for
    // instance, which is what the comparisons below look for.
    const auto claims = [&](const char* what) {
        QStringList found;
        for (int i = 0; i < rows->childCount(); ++i) {
            QAccessibleInterface* row = rows->child(i);
            // The list may answer with no interface for a child, or with children that are not
            // rows; both are passed over.
            if (!row || row->role() != QAccessible::ListItem) continue;
            const QAccessible::State state = row->state();
            if (!state.invisible) found << row->text(QAccessible::Name) + " shows";
            if (state.focused) found << row->text(QAccessible::Name) + " has the focus";
        }
        return found.join(QStringLiteral("; ")).toStdString() + " (" + what + ")";
    };
    // The rows of the visible pane must claim something first. If they never did, the empty answer
    // after hiding would prove nothing.
    ASSERT_NE(claims("shown"), std::string(" (shown)")) << "the rows of a shown pane show";
    ui.pane->hide();
    EXPECT_EQ(claims("left"), std::string(" (left)"));
    // Back again, the chosen row is the current one.
    ui.pane->show();
    TypeParam::step();
    // Hiding may take the current row away for the reader's sake, but the choice itself has to be
    // there again, both as current and as selected.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->isSelected());
}

// What the pane shows on return is what is there: a chosen row the form still shows stays chosen; a form
// edited since (an unsaved draft) is kept, and no saved row stands highlighted over it.
TYPED_TEST(ConnectionPanesUi, BackInThePaneADraftIsUnderNoSavedRow) {
    typename TestFixture::Ui ui;
    TestFixture::read(ui);
    auto* list = ui.template find<QListWidget>("connectionList");
    // Follows a pane that is left and opened again: it is told first and hidden after, then shown,
    // given the catalogue's count and asked to refresh. No run is answered in here, so the rows
    // stay those of the first reading.
    const auto leaveAndComeBack = [&] {
        ui.pane->helpPanel().panelWasHidden();
        ui.pane->hide();
        TypeParam::step();
        ui.pane->show();
        ui.pane->helpPanel().showStaticHelp(list->count());
        ui.pane->helpPanel().refreshIfStale(30);
        TypeParam::step();
    };
    ui.select(0);
    TypeParam::step();
    leaveAndComeBack();
    EXPECT_TRUE(list->item(0)->isSelected()) << "the chosen row, still in the form";

    // Typing over the name turns the chosen connection into a draft. The row it came from still
    // exists, which is what makes a wrong highlight possible.
    ui.type("nameField", "draft-copy");
    leaveAndComeBack();
    // Qt keeps the selected rows and the current row apart, and either can be highlighted, so both
    // must be gone.
    EXPECT_EQ(list->selectedItems().size(), 0);
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(ui.template find<QLineEdit>("nameField")->text(), "draft-copy") << "the draft is kept";
}

// Quit names the form while it holds what was typed and not saved, and only then: not a new form, nor one
// holding only blanks, not a saved connection chosen (whatever its controls make of it, blanks added to it
// or not), not a form the engine just saved.
TYPED_TEST(ConnectionPanesUi, QuitNamesAFormTypedInAndNotSaved) {
    typename TestFixture::Ui ui;
    // Asked anew at each step, as the answer depends on the form at that moment.
    const auto atQuit = [&] { return ui.pane->helpPanel().unsavedWork(); };
    // An optional, so that it can be compared directly with what the pane gives; no unsaved work
    // is std::nullopt and not an empty text.
    const std::optional<QString> typed =
        QStringLiteral("The %1 connection form in Settings, not saved yet").arg(TypeParam::title);
    EXPECT_EQ(atQuit(), std::nullopt) << "a new form";
    // Typed before the list is read, so there is no saved connection that the blanks could be
    // compared with.
    ui.type("nameField", "   ");
    EXPECT_EQ(atQuit(), std::nullopt) << "a new form holding only blanks";
    TestFixture::read(ui);
    const int rows = ui.template find<QListWidget>("connectionList")->count();
    // Goes through all the rows, because each may hold values the controls write differently, such
    // as an older TLS word. Showing such a row must not count as an edit.
    for (int row = 0; row < rows; ++row) {
        ui.select(row);
        TypeParam::step();
        EXPECT_EQ(atQuit(), std::nullopt) << "the saved connection of row " << row;
    }
    auto* name = ui.template find<QLineEdit>("nameField");
    // Sent as key presses to what the field already holds, while ui.type below puts in a new name.
    QTest::keyClicks(name, "  ");
    EXPECT_EQ(atQuit(), std::nullopt) << "blanks after a saved connection's name";
    ui.type("nameField", "draft");
    EXPECT_EQ(atQuit(), typed);
    ui.pane->helpPanel().panelWasHidden();
    EXPECT_EQ(atQuit(), typed) << "the pane left keeps the draft";

    // Selecting rows starts no save, but the list was read, so the index is taken from the number
    // of runs so far.
    const size_t save = ui.runs->runs.size();
    ui.click("saveButton");
    ASSERT_EQ(ui.runs->runs.size(), save + 1) << ui.status().toStdString();
    // Pressing Save is not enough: until the run is answered the engine could still refuse, and
    // quitting would lose the form.
    EXPECT_EQ(atQuit(), typed) << "not saved while the engine has not said so";
    ui.finish(save, QString("{}"));
    TypeParam::step();
    EXPECT_EQ(atQuit(), std::nullopt) << "saved";
}

// Follows the order a person would: read, select, type, test. The typing comes after the selection
// because a selection fills the form anew.
TYPED_TEST(ConnectionPanesUi, Screenshot) {
    const ShotCase c = TypeParam::shot();
    // A QLocale made without arguments takes the default in force at this moment, so it keeps what
    // has to be put back at the end.
    const QLocale before;
    // Changed before the pane is built, so that figures written during its construction follow it
    // as well.
    if (const std::optional<QLocale> locale = TypeParam::locale()) QLocale::setDefault(*locale);
    typename TestFixture::Ui ui;
    TestFixture::read(ui);
    for (int row : c.selected) ui.select(row);
    for (const Shown& typed : c.typed) ui.type(typed.control, typed.value);
    if (c.testReply) {
        ui.click("testButton");
        TypeParam::step();
        // Run 0 was the list, so the test is run 1. This holds for cases whose selecting and
        // typing start no run.
        ui.finish(1, *c.testReply);
        TypeParam::step();
    }
    TypeParam::prepare(ui);
    ui.pane->resize(ui.pane->sizeHint());
    const Screenshots shots = saveScreenshots(*ui.pane, c.name);
    EXPECT_FALSE(shots.light.isNull());
    // The default locale is shared by the whole process and would reach the tests that follow. The
    // check above is an EXPECT, so a picture that failed does not skip this.
    QLocale::setDefault(before);
}

// Tab goes down the pane as it reads, also through a form or a foot whose controls were made in another
// order than they stand in (a row added above later); the pane once chained them by creation.
TEST(ConnectionsPaneTabs, TabFollowsTheRowsNotTheOrderTheControlsWereMadeIn) {
    // Makes the lower field first and places it second. Qt chains widgets for Tab in the order
    // they were made, so without further care Tab would go from bottom to top here.
    const auto madeBottomUp = [](const QString& top, const QString& bottom) {
        auto* block = new QWidget;
        auto* lower = new QLineEdit(block);
        lower->setObjectName(bottom);
        auto* upper = new QLineEdit(block);
        upper->setObjectName(top);
        auto* grid = new QGridLayout(block);
        grid->addWidget(upper, 0, 0);
        grid->addWidget(lower, 1, 0);
        return block;
    };
    ConnectionsPane pane({QStringLiteral("Family"), QStringLiteral("Its connections.")},
                         madeBottomUp(QStringLiteral("hostField"), QStringLiteral("portField")));
    // The foot gets the same treatment as the form, since both come from outside the pane and can
    // bring a wrong order with them.
    pane.setFoot(madeBottomUp(QStringLiteral("metricField"), QStringLiteral("labelField")));
    QWidget* first = pane.findChild<QWidget*>(QStringLiteral("connectionList"));
    ASSERT_TRUE(first);
    QStringList order;
    // The focus chain is a ring, so the walk starts at the list and ends when it is back there.
    // The list itself is counted because the loop checks only after its first turn.
    QWidget* at = first;
    do {
        // The chain also holds labels, containers and the inner parts of other widgets, which Tab
        // passes over. The pane is never shown here, so isVisible() would be false throughout;
        // isVisibleTo asks whether a control would show if the pane did.
        if ((at->focusPolicy() & Qt::TabFocus) && pane.isAncestorOf(at) && at->isVisibleTo(&pane))
            order << at->objectName();
        at = at->nextInFocusChain();
    } while (at != first);
    // The form's fields come between the list and the buttons, the foot after them, and in both
    // blocks the upper field precedes the lower one that was made before it.
    EXPECT_EQ(order, (QStringList{"connectionList", "hostField", "portField", "testButton", "saveButton",
                                  "removeButton", "metricField", "labelField"}));
}

}  // namespace
}  // namespace quenmar::test::connection_panes_ui_test

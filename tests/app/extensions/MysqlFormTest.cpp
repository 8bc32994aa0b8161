// The MySQL form's rules without a widget: reading as one table, filling from a listed connection (the
// older setting's table), the refusals and the test report.

#include "app/extensions/MysqlFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace mysql_form_test {
namespace {

// Checks the MySQL form's rules through plain calls to MysqlFamily. Typed text goes through
// record(), which gives either a connection or the sentence that refuses it, and form() goes the
// other way, from a listed connection to filled fields. testRefusal() decides whether a test may
// start, and testReport() words its outcome. The helpers build the inputs, and each table of cases
// runs through one loop that compares whole texts, so a changed word in a message fails here.
MysqlConnection named(const QString& name, qint64 port = 3306) {
    MysqlConnection c;
    c.name = name;
    c.host = "db";
    c.port = port;
    c.user = "monitor";
    return c;
}

// Leaves the TLS version, the note and the supported flag at their defaults; a case that needs
// them sets them afterwards.
MysqlServer server(const QString& version, std::optional<QString> flavour, const QString& role,
                   qint64 sessions, qint64 maxConnections) {
    MysqlServer s;
    s.version = version;
    s.flavour = std::move(flavour);
    s.role = role;
    s.user = "monitor";
    s.sessions = sessions;
    s.maxConnections = maxConnections;
    return s;
}

// Name and host carry blanks at both ends, a no-break space among them, so each accepted case also
// proves the trimming. The edit runs last and can therefore replace any of these values.
MysqlForm typed(std::function<void(MysqlForm&)> edit) {
    MysqlForm form = MysqlFamily::newForm();
    form.name = "\u00a0prod ";
    form.host = " db.example\t";
    form.user = "monitor";
    edit(form);
    return form;
}

TEST(MysqlForm, Reading) {
    const QString port = "The port is a whole number from 1 to 65535, or blank for 3306.";
    const QString limit =
        "The query timeout is a whole number of seconds from 1 to 86400, or blank for the default.";
    struct Case {
        const char* name;
        std::function<void(MysqlForm&)> edit;
        QString refusal;  // empty: read
        qint64 port = 3306;
        std::optional<qint64> limit = std::nullopt;
    };
    // The edges are tried from outside: 70000 is above 65535, and 0 and 86401 lie one step beyond
    // the timeout's range. A plus sign is accepted, so "+80" reads as 80, while trailing letters
    // as in "3307x" refuse the whole text.
    const Case cases[] = {
        {"blanks", [](MysqlForm&) {}, {}},
        {"port +80", [](MysqlForm& f) { f.port = "+80"; }, {}, 80},
        {"port 3307x", [](MysqlForm& f) { f.port = "3307x"; }, port},
        {"port 70000", [](MysqlForm& f) { f.port = "70000"; }, port},
        {"limit 0", [](MysqlForm& f) { f.queryTimeout = "0"; }, limit},
        {"limit 86401", [](MysqlForm& f) { f.queryTimeout = "86401"; }, limit},
        {"limit 1.5", [](MysqlForm& f) { f.queryTimeout = "1.5"; }, limit},
        {"limit blank", [](MysqlForm& f) { f.queryTimeout = ""; }, {}},
        {"limit 30 with blanks", [](MysqlForm& f) { f.queryTimeout = " 30 "; }, {}, 3306, 30},
        {"a name of blanks first",
         [](MysqlForm& f) {
             // Nothing is left of this name after trimming. Port and timeout are wrong as well, so
             // the refusal shows that the name is checked first.
             f.name = " \u2003\t";
             f.port = "x";
             f.queryTimeout = "0";
         },
         "A connection needs a name."},
        {"the port before the limit",
         [](MysqlForm& f) {
             f.port = "x";
             f.queryTimeout = "0";
         },
         port},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<MysqlConnection, QString> record = MysqlFamily::record(typed(c.edit));
        // A refused case has no record to look into, so the loop moves on before the value checks.
        if (!c.refusal.isEmpty()) {
            ASSERT_FALSE(record.has_value());
            EXPECT_EQ(record.error(), c.refusal);
            continue;
        }
        ASSERT_TRUE(record.has_value()) << record.error().toStdString();
        EXPECT_EQ(record->name, "prod");
        EXPECT_EQ(record->host, "db.example");
        EXPECT_EQ(record->port, c.port);
        EXPECT_EQ(record->queryTimeoutSeconds, c.limit);
        EXPECT_EQ(record->database, "");
        // No case edits the TLS mode, so this is the value newForm() gave, carried into the
        // record. The older setting stays absent because a record made from a new form speaks only
        // through the mode.
        EXPECT_EQ(record->sslMode, "verify-full");
        EXPECT_EQ(record->ssl, std::nullopt);
    }
}

TEST(MysqlForm, FilledFromAListedConnection) {
    struct Case {
        std::optional<QString> sslMode;
        std::optional<QString> ssl;
        QString mode;
    };
    // A mode that is present wins, so "prefer" beside "require" stays "prefer". Without one the
    // older setting is translated: "no-verify" becomes "require", "true" becomes "prefer", and
    // "require" becomes "verify-full".
    const Case cases[] = {
        {std::nullopt, std::nullopt, "verify-full"},
        {std::nullopt, "require", "verify-full"},
        {std::nullopt, "no-verify", "require"},
        {std::nullopt, "no", "disable"},
        {std::nullopt, "disable", "disable"},
        {std::nullopt, "true", "prefer"},
        {"prefer", "require", "prefer"},
        {"verify-full", std::nullopt, "verify-full"},
    };
    for (const Case& c : cases) {
        MysqlConnection listed = named("prod", 3307);
        listed.sslMode = c.sslMode;
        listed.ssl = c.ssl;
        // Secrets on a listed connection must not reach the form; both fields are expected blank
        // below.
        listed.password = "never";
        listed.sslKeyPassphrase = "never";
        const MysqlForm form = MysqlFamily::form(listed);
        EXPECT_EQ(form.tlsMode, c.mode);
        EXPECT_EQ(form.password, "");
        EXPECT_EQ(form.sslKeyPassphrase, "");
        EXPECT_EQ(form.database, "");
        EXPECT_EQ(form.port, "3307");
    }
    // A new form checks the server.
    EXPECT_EQ(MysqlFamily::newForm().tlsMode, "verify-full");
    // No schema is set at first, so the row text ends at the port; with one, "/shop" is appended.
    MysqlConnection withSchema = named("prod");
    EXPECT_EQ(MysqlFamily::rowText(withSchema), "prod   monitor@db:3306");
    withSchema.database = "shop";
    EXPECT_EQ(MysqlFamily::rowText(withSchema), "prod   monitor@db:3306/shop");
}

TEST(MysqlForm, RefusalsAndReports) {
    MysqlConnection form = named("new");
    // Copied before the certificate is set, so the listed connection differs from the form later
    // on.
    const MysqlConnection listed = form;
    EXPECT_EQ(MysqlFamily::testRefusal(form, nullptr),
              "Type the password to test a connection that is not saved yet.");
    EXPECT_EQ(MysqlFamily::testRefusal(form, &listed), std::nullopt);
    // A client certificate takes the place of the typed password, and the same unsaved form is no
    // longer refused.
    form.sslCert = "/k/client.pem";
    EXPECT_EQ(MysqlFamily::testRefusal(form, nullptr), std::nullopt);

    struct Case {
        const char* name;
        MysqlServer reply;
        bool saved;
        QString text;
    };
    MysqlServer mariadb = server("10.11.6", "mariadb", "primary", 7, 151);
    mariadb.supported = false;
    MysqlServer full = server("8.0.36", "percona", "replica", 3, 500);
    // The note follows the sentence about read-only statements, while the TLS version closes the
    // first line.
    full.testedNote = "Performance schema is off.";
    full.tls = "TLSv1.3";
    full.supported = true;
    const Case cases[] = {
        {"MariaDB, old, saved", mariadb, true,
         "Connected. MariaDB 10.11.6 \u2014 primary \u2014 7 of 151 connections.\n"
         "The account cannot write or administer; every statement runs read-only. This version is older than "
         "Quenmar supports (8.0 and later).\n"},
        {"TLS and a note, unsaved", full, false,
         "Connected. Percona Server 8.0.36 \u2014 replica \u2014 3 of 500 connections. TLS: TLSv1.3.\n"
         "The account cannot write or administer; every statement runs read-only. Performance schema is "
         "off.\n"
         "Press Save Connection to keep this connection."},
    };
    // The listed connection decides the ending: without it the report adds the hint to press Save
    // Connection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MysqlFamily::testReport(c.reply, form, c.saved ? &listed : nullptr),
                  (ui::StatusText{c.text, ui::Tone::secondary}));
    }
}

}  // namespace
}  // namespace mysql_form_test
}  // namespace quenmar::test

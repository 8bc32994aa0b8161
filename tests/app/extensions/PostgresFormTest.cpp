// The PostgreSQL form's rules without a widget: reading and refusing, filling from a listed connection, the
// list row and the test report.

#include "app/extensions/PostgresFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Checks how PostgresFamily turns a form's text into a connection record and a record back into a
// form, and how it words the list row, the test refusal and the test report. Each test keeps a
// local table of cases: a case edits a fresh valid value, the family function runs on it, and the
// outcome is compared in full. named() supplies valid records and typed() a valid form, so a case
// differs from them only by its own edit. Refusals are compared as whole sentences, which means a
// change of wording in the family needs the same change here.
PostgresConnection named(const QString& name, const QString& host, qint64 port) {
    PostgresConnection c;
    c.name = name;
    c.host = host;
    c.port = port;
    c.database = "shop";
    c.user = "monitor";
    return c;
}

// Holds only what a readable form needs; the port, the limits and the TLS mode stay as newForm()
// sets them. The host's outer blanks show in the first case that record() trims them.
PostgresForm typed() {
    PostgresForm form = PostgresFamily::newForm();
    // Blanks and the tab are trimmed away, giving "prod". A line break is not trimmed: "prod\n" in
    // a later case reaches the name rule with the break still there and is refused.
    form.name = " prod\t";
    form.host = " db.example ";
    form.database = "shop";
    form.user = "monitor";
    return form;
}

// One text serves several kinds of bad port: trailing letters, values outside 1 to 65535, and
// 9223372036854775808, which is one more than a signed 64-bit integer holds. An overflowing number
// must therefore be refused like any other and not wrap into the range.
QString portRefusal() {
    return "The port is a whole number from 1 to 65535, or blank for 5432.";
}

TEST(PostgresForm, ReadingAndRefusals) {
    struct Case {
        const char* name;
        std::function<void(PostgresForm&)> edit;
        QString refusal;  // empty: read
        // Runs only for a record that was read. The default does nothing, so a refused case can
        // stop after its refusal text.
        std::function<void(const PostgresConnection&)> check = [](const PostgresConnection&) {};
    };
    // Also the answer to "inf" and to "1e400", which is beyond the range of a double. A budget has
    // to be finite as well as 0 or more, though the text does not say so.
    const QString budget =
        "The bloat read budget is a number of GB, 0 or more (0 means estimates only), or blank for the "
        "default.";
    // The upper bound is not in the text either: 2147483 is read and 2147484 is refused.
    // Multiplied by 1000, the first gives 2147483000, which fits a signed 32-bit integer, and the
    // second gives 2147484000, which does not. The word "Default" reads like a blank field.
    const QString queryTimeout =
        "The query timeout is a whole number of seconds, 1 or more, or blank for the default.";
    const QString resultWait =
        "The result delivery wait is a whole number of seconds, 1 or more, or blank for the default.";
    const Case cases[] = {
        {"blank port and limits",
         [](PostgresForm&) {},
         {},
         [](const PostgresConnection& c) {
             EXPECT_EQ(c.name, "prod");
             EXPECT_EQ(c.host, "db.example");
             // A blank port is replaced by its number at once, while the blank limits below stay
             // nullopt. The record can so tell "use the default" from a typed value, and a budget
             // of 0 from no budget.
             EXPECT_EQ(c.port, 5432);
             EXPECT_EQ(c.sslMode, "verify-full");
             EXPECT_EQ(c.bloatReadBudgetGb, std::nullopt);
             EXPECT_EQ(c.queryTimeoutSeconds, std::nullopt);
             // The older setting stays unset when a form is read; the form's choice goes into
             // sslMode alone.
             EXPECT_EQ(c.ssl, std::nullopt);
             EXPECT_EQ(c.password, "");
         }},
        {"a port with blanks",
         [](PostgresForm& f) { f.port = " 5433 "; },
         {},
         [](const PostgresConnection& c) { EXPECT_EQ(c.port, 5433); }},
        {"a signed port",
         [](PostgresForm& f) { f.port = "+5433"; },
         {},
         [](const PostgresConnection& c) { EXPECT_EQ(c.port, 5433); }},
        {"port 5433x", [](PostgresForm& f) { f.port = "5433x"; }, portRefusal()},
        {"port 0", [](PostgresForm& f) { f.port = "0"; }, portRefusal()},
        {"port -1", [](PostgresForm& f) { f.port = "-1"; }, portRefusal()},
        {"port 65536", [](PostgresForm& f) { f.port = "65536"; }, portRefusal()},
        {"port 2^63", [](PostgresForm& f) { f.port = "9223372036854775808"; }, portRefusal()},
        {"a name of blanks before a bad port",
         [](PostgresForm& f) {
             // Both fields are bad here. The name is trimmed to nothing and refused first, so the
             // port's text must not appear.
             f.name = " \t ";
             f.port = "x";
         },
         "A connection needs a name."},
        {"a port refused before a budget",
         [](PostgresForm& f) {
             // Again two bad fields: the port is checked before the budget, and only the first
             // failure is reported.
             f.port = "x";
             f.bloatBudget = "-1";
         },
         portRefusal()},
        {"budget -1", [](PostgresForm& f) { f.bloatBudget = "-1"; }, budget},
        {"budget inf", [](PostgresForm& f) { f.bloatBudget = "inf"; }, budget},
        {"budget 1e400", [](PostgresForm& f) { f.bloatBudget = "1e400"; }, budget},
        {"budget x", [](PostgresForm& f) { f.bloatBudget = "x"; }, budget},
        {"budget 0.25",
         [](PostgresForm& f) { f.bloatBudget = " 0.25 "; },
         {},
         [](const PostgresConnection& c) { EXPECT_EQ(c.bloatReadBudgetGb, 0.25); }},
        {"budget 0",
         [](PostgresForm& f) { f.bloatBudget = "0"; },
         {},
         [](const PostgresConnection& c) { EXPECT_EQ(c.bloatReadBudgetGb, 0.0); }},
        {"query timeout Default",
         [](PostgresForm& f) { f.queryTimeout = "Default"; },
         {},
         [](const PostgresConnection& c) { EXPECT_EQ(c.queryTimeoutSeconds, std::nullopt); }},
        {"query timeout 2147483",
         [](PostgresForm& f) { f.queryTimeout = "2147483"; },
         {},
         [](const PostgresConnection& c) { EXPECT_EQ(c.queryTimeoutSeconds, 2147483); }},
        {"query timeout 2147484", [](PostgresForm& f) { f.queryTimeout = "2147484"; }, queryTimeout},
        {"query timeout 0", [](PostgresForm& f) { f.queryTimeout = "0"; }, queryTimeout},
        {"query timeout -5", [](PostgresForm& f) { f.queryTimeout = "-5"; }, queryTimeout},
        {"query timeout 2.5", [](PostgresForm& f) { f.queryTimeout = "2.5"; }, queryTimeout},
        {"result wait x", [](PostgresForm& f) { f.resultWait = "x"; }, resultWait},
        {"secrets as typed, paths trimmed",
         [](PostgresForm& f) {
             // Outer blanks can be part of a password or passphrase, so these two must come
             // through unchanged. The path below loses its leading tab and trailing blank but
             // keeps the blank inside "my ca.pem".
             f.password = " pw ";
             f.sslKeyPassphrase = " key ";
             f.sslCa = "\t/k/my ca.pem ";
             f.tlsMode = "require";
         },
         {},
         [](const PostgresConnection& c) {
             EXPECT_EQ(c.password, " pw ");
             EXPECT_EQ(c.sslKeyPassphrase, " key ");
             EXPECT_EQ(c.sslCa, "/k/my ca.pem");
             EXPECT_EQ(c.sslMode, "require");
         }},
        {"a name ending in a line break keeps it, and the name rule refuses it",
         [](PostgresForm& f) { f.name = "prod\n"; }, ConnectionName::rule(),
         [](const PostgresConnection&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case keeps one case's edit from reaching the next.
        PostgresForm form = typed();
        c.edit(form);
        const Result<PostgresConnection, QString> record = PostgresFamily::record(form);
        if (c.refusal.isEmpty()) {
            // The assertion must come before value(), since a refused record has none. It ends the
            // whole test, so the cases after a failing one do not run.
            ASSERT_TRUE(record.has_value()) << record.error().toStdString();
            c.check(record.value());
        } else {
            ASSERT_FALSE(record.has_value());
            EXPECT_EQ(record.error(), c.refusal);
        }
    }
}

TEST(PostgresForm, FilledFromAListedConnection) {
    struct Case {
        const char* name;
        std::function<void(PostgresConnection&)> edit;
        // The mode shown comes from sslMode if that is set, otherwise from the older ssl value:
        // "no-verify" becomes "require", "no" and "disable" become "disable", a value it does not
        // know becomes "prefer", and "require" or no value at all becomes "verify-full". The older
        // "require" and the mode "require" are thus not the same thing.
        QString mode;
        // The expected text of the budget field, empty when the record has no budget. Whole
        // numbers show no decimals, and very large or small ones use an exponent, as in 1e+20.
        QString budget;
    };
    const Case cases[] = {
        {"no mode, no older setting", [](PostgresConnection&) {}, "verify-full", ""},
        {"older require", [](PostgresConnection& c) { c.ssl = "require"; }, "verify-full", ""},
        {"older no-verify", [](PostgresConnection& c) { c.ssl = "no-verify"; }, "require", ""},
        {"older no", [](PostgresConnection& c) { c.ssl = "no"; }, "disable", ""},
        {"older disable", [](PostgresConnection& c) { c.ssl = "disable"; }, "disable", ""},
        {"older unknown", [](PostgresConnection& c) { c.ssl = "allow"; }, "prefer", ""},
        {"a mode wins",
         [](PostgresConnection& c) {
             // Taken alone, this older value would give "disable"; the mode set next to it
             // overrides it.
             c.ssl = "no";
             c.sslMode = "verify-ca";
         },
         "verify-ca", ""},
        {"budget 5", [](PostgresConnection& c) { c.bloatReadBudgetGb = 5; }, "verify-full", "5"},
        {"budget 0.5", [](PostgresConnection& c) { c.bloatReadBudgetGb = 0.5; }, "verify-full", "0.5"},
        {"budget -0", [](PostgresConnection& c) { c.bloatReadBudgetGb = -0.0; }, "verify-full", "0"},
        {"budget 1e20", [](PostgresConnection& c) { c.bloatReadBudgetGb = 1e20; }, "verify-full", "1e+20"},
        {"budget 1e-7", [](PostgresConnection& c) { c.bloatReadBudgetGb = 1e-7; }, "verify-full", "1e-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostgresConnection listed = named("prod", "db", 6432);
        // Both secrets are set so that the empty form fields checked below prove that form()
        // leaves them out, not that there was nothing to show.
        listed.password = "never shown";
        listed.sslKeyPassphrase = "never shown";
        listed.sslCa = "/k/ca.pem";
        listed.queryTimeoutSeconds = 30;
        c.edit(listed);
        const PostgresForm form = PostgresFamily::form(listed);
        EXPECT_EQ(form.tlsMode, c.mode);
        EXPECT_EQ(form.bloatBudget, c.budget);
        EXPECT_EQ(form.port, "6432");
        EXPECT_EQ(form.password, "");
        EXPECT_EQ(form.sslKeyPassphrase, "");
        EXPECT_EQ(form.sslCa, "/k/ca.pem");
        EXPECT_EQ(form.queryTimeout, "30");
        // No result wait was stored, so its field is blank, unlike the query timeout, which shows
        // its 30.
        EXPECT_EQ(form.resultWait, "");
        // What is shown reads back as what was stored.
        if (!c.budget.isEmpty()) {
            PostgresForm back = form;
            back.name = "prod";
            // Negative zero passes too: it is shown as "0" and read as 0.0, which compares equal
            // to -0.0.
            EXPECT_EQ(PostgresFamily::record(back)->bloatReadBudgetGb, listed.bloatReadBudgetGb);
        }
    }
    // The row is the name, three blanks, then user@host:port/database. The port is written even
    // when it is the default 5432.
    EXPECT_EQ(PostgresFamily::rowText(named("prod", "db.example", 5432)),
              "prod   monitor@db.example:5432/shop");
}

TEST(PostgresForm, TestPreconditionAndReport) {
    PostgresConnection form = named("prod", "db", 5432);
    // Copied before the edits below, so the saved connection keeps neither the certificate nor the
    // typed password.
    const PostgresConnection listed = form;
    const QString refusal = "Type the password to test a connection that is not saved yet.";
    // The second argument is the saved connection, or null if there is none. Without one, the test
    // needs a typed password or a client certificate; with one, nothing has to be typed.
    EXPECT_EQ(PostgresFamily::testRefusal(form, nullptr), refusal);
    EXPECT_EQ(PostgresFamily::testRefusal(form, &listed), std::nullopt);
    form.sslCert = "/k/client.pem";
    EXPECT_EQ(PostgresFamily::testRefusal(form, nullptr), std::nullopt);
    form.sslCert = "";
    // The certificate is cleared first so that the password alone decides. A single blank counts
    // as typed, in line with record() keeping a password's blanks.
    form.password = " ";
    EXPECT_EQ(PostgresFamily::testRefusal(form, nullptr), std::nullopt);

    struct Case {
        const char* name;
        // Decides whether testReport() gets the saved connection or null; with null the text ends
        // with the hint to press Save Connection.
        bool saved;
        // When unset, the first line ends after the session count, with no "TLS:" part.
        std::optional<QString> tls;
        // Follows the read-only sentence on the same line after one blank. Without a note or the
        // hint, the text still ends in a line break.
        std::optional<QString> note;
        bool replica;
        QString text;
    };
    const Case cases[] = {
        {"saved, plain", true, std::nullopt, std::nullopt, false,
         "Connected. PostgreSQL 16.2 \u2014 primary \u2014 4 of 100 sessions.\n"
         "Read-only is enforced per transaction, not merely defaulted.\n"},
        {"unsaved, TLS and a note", false, "TLSv1.3", "Statistics were reset today.", true,
         "Connected. PostgreSQL 16.2 \u2014 replica \u2014 4 of 100 sessions. TLS: TLSv1.3.\n"
         "Read-only is enforced per transaction, not merely defaulted. Statistics were reset today.\n"
         "Press Save Connection to keep this connection."},
        {"saved with TLS", true, "TLSv1.2", std::nullopt, false,
         "Connected. PostgreSQL 16.2 \u2014 primary \u2014 4 of 100 sessions. TLS: TLSv1.2.\n"
         "Read-only is enforced per transaction, not merely defaulted.\n"},
        {"unsaved with a note", false, std::nullopt, "n", false,
         "Connected. PostgreSQL 16.2 \u2014 primary \u2014 4 of 100 sessions.\n"
         "Read-only is enforced per transaction, not merely defaulted. n\n"
         "Press Save Connection to keep this connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostgresServer server;
        server.testedNote = c.note;
        server.version = "16.2";
        server.database = "shop";
        server.user = "monitor";
        server.isReplica = c.replica;
        server.sessions = 4;
        server.maxConnections = 100;
        server.tls = c.tls;
        const ui::StatusText status = PostgresFamily::testReport(server, form, c.saved ? &listed : nullptr);
        EXPECT_EQ(status.text, c.text);
        // The tone is the same in each case, with or without TLS, a note or a saved connection.
        EXPECT_EQ(status.tone, ui::Tone::secondary);
    }
}

}  // namespace
}  // namespace quenmar::test

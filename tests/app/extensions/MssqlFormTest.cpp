// The SQL Server form's rules without a widget: reading as one table, filling from a listed connection,
// the refusals and the test report.

#include "app/extensions/MssqlFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace mssql_form_test {
namespace {

// Checks the way between the SQL Server form's text and a connection record in both directions,
// and the texts around a connection test, with no engine run. Typed text goes through
// MssqlFamily::record, which gives either a record or the refusal to show; a listed connection
// goes back through MssqlFamily::form. The last test passes the listed connection, or null for one
// not saved yet, since both the refusal and the report depend on it.
MssqlConnection named(const QString& name) {
    MssqlConnection c;
    c.name = name;
    c.host = "sql";
    c.port = 1433;
    c.user = "monitor";
    return c;
}

// Sets only what both reports need. Edition, TLS, the support flag and the note stay unset, so a
// test must add them to see their sentences.
MssqlServer server(const QString& version, const QString& product, qint64 sessions) {
    MssqlServer s;
    s.version = version;
    s.product = product;
    s.user = "monitor";
    s.sessions = sessions;
    return s;
}

// Starts from the new form's defaults and pads the name, host and instance with spaces or a tab,
// so every accepted case also checks trimming. The edit runs last and can overwrite any of it. It
// must not be empty, as it is called without a check.
MssqlForm typed(std::function<void(MssqlForm&)> edit) {
    MssqlForm form = MssqlFamily::newForm();
    form.name = " prod\t";
    form.host = "sql.example ";
    form.user = "monitor";
    form.instance = " REPORTS ";
    edit(form);
    return form;
}

TEST(MssqlForm, Reading) {
    const QString port = "The port is a whole number from 1 to 65535, or blank for 1433.";
    const QString limit =
        "The query timeout is a whole number of seconds from 1 to 86400, or blank for the default.";
    struct Case {
        const char* name;
        std::function<void(MssqlForm&)> edit;
        // Empty means the form must be accepted. Only then are the port and limit below compared,
        // and their defaults are what blank fields should give.
        QString refusal;
        qint64 port = 1433;
        std::optional<qint64> limit = std::nullopt;
    };
    // Numbers are read whole or refused: "+80" gives 80, but "3307x" is not cut down to 3307. The
    // refused values sit just outside the ranges, such as 0 and 86401 for a limit of 1 to 86400,
    // while " 30 " is trimmed and gives 30.
    const Case cases[] = {
        {"blanks", [](MssqlForm&) {}, {}},
        {"port +80", [](MssqlForm& f) { f.port = "+80"; }, {}, 80},
        {"port 3307x", [](MssqlForm& f) { f.port = "3307x"; }, port},
        {"port 0", [](MssqlForm& f) { f.port = "0"; }, port},
        {"port 70000", [](MssqlForm& f) { f.port = "70000"; }, port},
        {"limit 0", [](MssqlForm& f) { f.queryTimeout = "0"; }, limit},
        {"limit 86401", [](MssqlForm& f) { f.queryTimeout = "86401"; }, limit},
        {"limit 1.5", [](MssqlForm& f) { f.queryTimeout = "1.5"; }, limit},
        {"limit 30", [](MssqlForm& f) { f.queryTimeout = " 30 "; }, {}, 1433, 30},
        // Only spaces and tabs are trimmed here: a no-break space is part of the name.
        {"a name of spaces first",
         [](MssqlForm& f) {
             // The name is blank once trimmed and the port is wrong as well. Getting the name's
             // refusal shows that the name is checked first.
             f.name = " \t ";
             f.port = "x";
         },
         "A connection needs a name."},
        {"the port before the limit",
         [](MssqlForm& f) {
             // Both numbers are wrong and only the port's refusal comes back, so the user sees one
             // problem at a time, in a fixed order.
             f.port = "x";
             f.queryTimeout = "0";
         },
         port},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<MssqlConnection, QString> record = MssqlFamily::record(typed(c.edit));
        if (!c.refusal.isEmpty()) {
            ASSERT_FALSE(record.has_value());
            EXPECT_EQ(record.error(), c.refusal);
            // A refused form has no record, so the field checks below must be skipped.
            continue;
        }
        // The streamed error is evaluated only when the assertion fails, which is the one case
        // where the result holds an error.
        ASSERT_TRUE(record.has_value()) << record.error().toStdString();
        EXPECT_EQ(record->name, "prod");
        EXPECT_EQ(record->host, "sql.example");
        EXPECT_EQ(record->instance, "REPORTS");
        // A blank database reads as an empty string and not as unset. The commands treat the two
        // alike, but this comparison does not.
        EXPECT_EQ(record->database, "");
        EXPECT_EQ(record->port, c.port);
        EXPECT_EQ(record->queryTimeoutSeconds, c.limit);
        // No case touches the mode, so this is the new form's default carried into the record.
        EXPECT_EQ(record->sslMode, "verify-full");
        EXPECT_EQ(record->sslCert, std::nullopt);
        EXPECT_EQ(record->sslKey, std::nullopt);
    }
    // A no-break space is not trimmed, and the name rule refuses it.
    EXPECT_EQ(MssqlFamily::record(typed([](MssqlForm& f) { f.name = "\u00a0prod"; })).error(),
              ConnectionName::rule());
}

TEST(MssqlForm, FilledFromAListedConnection) {
    struct Case {
        std::optional<QString> sslMode;
        QString mode;
    };
    // An unset mode is shown as the strictest one, while a stored mode is shown unchanged, even
    // "disable", so that opening a connection does not alter it.
    const Case cases[] = {{std::nullopt, "verify-full"},
                          {"prefer", "prefer"},
                          {"verify-full", "verify-full"},
                          {"disable", "disable"}};
    for (const Case& c : cases) {
        MssqlConnection listed = named("prod");
        listed.sslMode = c.sslMode;
        // Even if a listed record carries a password, it must not reach the form: the field stays
        // blank.
        listed.password = "never";
        const MssqlForm form = MssqlFamily::form(listed);
        EXPECT_EQ(form.tlsMode, c.mode);
        EXPECT_EQ(form.password, "");
        EXPECT_EQ(form.instance, "");
    }
}

TEST(MssqlForm, RefusalsAndReports) {
    MssqlConnection form = named("new");
    // Copied before the password is set below, so it stands for the saved connection throughout
    // the test.
    const MssqlConnection listed = form;
    const QString refusal = "Type the password to test a connection that is not saved yet.";
    // A test without a typed password needs a saved connection. The three checks cover neither, a
    // saved one, and a typed password alone; only the first is refused.
    EXPECT_EQ(MssqlFamily::testRefusal(form, nullptr), refusal);
    EXPECT_EQ(MssqlFamily::testRefusal(form, &listed), std::nullopt);
    form.password = "pw";
    EXPECT_EQ(MssqlFamily::testRefusal(form, nullptr), std::nullopt);

    struct Case {
        const char* name;
        MssqlServer reply;
        bool saved;
        QString text;
    };
    const MssqlServer plain = server("13.0.5026.0", "SQL Server 2016", 12);
    MssqlServer full = server("15.0.2000.5", "SQL Server 2019", 31);
    full.testedNote = "Query Store is off.";
    full.edition = "Enterprise Edition";
    full.tls = "TLS 1.2";
    // An explicit false adds the sentence about old versions. The plain reply leaves the flag
    // unset, and its report says nothing about support.
    full.supported = false;
    // The report has three lines, the last being the advice to save. For a saved connection that
    // line is empty, but the line break before it remains, so the expected text ends in "\n".
    const Case cases[] = {
        {"plain, saved", plain, true,
         "Connected. SQL Server 2016 (13.0.5026.0) \u2014 12 user sessions.\n"
         "The login cannot write or administer; every statement is planned first and rolled back.\n"},
        {"edition, TLS, old, a note, unsaved", full, false,
         "Connected. SQL Server 2019 (15.0.2000.5, Enterprise Edition) \u2014 31 user sessions. TLS: TLS "
         "1.2.\n"
         "The login cannot write or administer; every statement is planned first and rolled back. This "
         "version is "
         "older than Quenmar supports (2016 and later). Query Store is off.\n"
         "Press Save Connection to keep this connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tone is the same in both cases: an old version or a note changes the wording only.
        EXPECT_EQ(MssqlFamily::testReport(c.reply, form, c.saved ? &listed : nullptr),
                  (ui::StatusText{c.text, ui::Tone::secondary}));
    }
}

}  // namespace
}  // namespace mssql_form_test
}  // namespace quenmar::test

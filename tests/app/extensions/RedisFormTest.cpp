// The Redis form's rules without a widget: reading as one table (the frame's port rule, spaces and tabs
// trimmed), filling from a listed connection, the refusals and the test report; and the pane's wiring.

#include "app/extensions/RecordingPaneViews.h"
#include "app/extensions/RedisFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// A form that reads without a refusal unless the edit spoils it. The blanks around each value make
// every case a trimming check as well. The edit runs last and is called without a check, so it
// must not be empty.
RedisForm typed(std::function<void(RedisForm&)> edit) {
    RedisForm form = RedisFamily::newForm();
    form.name = "\tprod ";
    form.host = " cache.example\t";
    form.user = " monitor ";
    form.password = " pw ";
    edit(form);
    return form;
}

TEST(RedisForm, Reading) {
    const QString port = "The port is a whole number from 1 to 65535, or blank for 6379.";
    const QString limit =
        "The command timeout is a whole number of seconds from 1 to 86400, or blank for the default.";
    struct Case {
        const char* name;
        std::function<void(RedisForm&)> edit;
        QString refusal;  // empty: read
        // What a case expects when it names neither: port 6379 and no limit.
        qint64 port = 6379;
        std::optional<qint64> limit = std::nullopt;
    };
    // A sign or a blank around a number is accepted, so "+80" is 80 and " 30 " is 30. Trailing
    // letters refuse the whole value: "6380x" is not read as 6380. 70000 is above 65535, 0 below 1
    // and 90000 above 86400, while a limit of spaces counts as blank.
    const Case cases[] = {
        {"blanks", [](RedisForm&) {}, {}},
        {"port +80", [](RedisForm& f) { f.port = "+80"; }, {}, 80},
        {"port with a tab", [](RedisForm& f) { f.port = "6380\t"; }, {}, 6380},
        {"port 6380x", [](RedisForm& f) { f.port = "6380x"; }, port},
        {"port 70000", [](RedisForm& f) { f.port = "70000"; }, port},
        {"port abc", [](RedisForm& f) { f.port = "abc"; }, port},
        {"limit 0", [](RedisForm& f) { f.queryTimeout = "0"; }, limit},
        {"limit 90000", [](RedisForm& f) { f.queryTimeout = "90000"; }, limit},
        {"limit of spaces", [](RedisForm& f) { f.queryTimeout = "  "; }, {}},
        {"limit 30", [](RedisForm& f) { f.queryTimeout = " 30 "; }, {}, 6379, 30},
        // A no-break space is not trimmed here: the name keeps it.
        {"a name of spaces first",
         [](RedisForm& f) {
             f.name = " \t ";
             // The port is wrong too, but the name is checked first and only its refusal is given.
             f.port = "x";
         },
         "A connection needs a name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<RedisConnection, QString> record = RedisFamily::record(typed(c.edit));
        if (!c.refusal.isEmpty()) {
            ASSERT_FALSE(record.has_value());
            EXPECT_EQ(record.error(), c.refusal);
            // A refused form has no record, so the field checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(record.has_value()) << record.error().toStdString();
        EXPECT_EQ(record->name, "prod");
        EXPECT_EQ(record->host, "cache.example");
        EXPECT_EQ(record->user, "monitor");
        // The one text that is not trimmed, since blanks can be part of a password.
        EXPECT_EQ(record->password, " pw ");
        EXPECT_EQ(record->port, c.port);
        EXPECT_EQ(record->queryTimeoutSeconds, c.limit);
        // A new form starts on the plain port. Compare a listed connection without a mode, which
        // fills the form with verify-full.
        EXPECT_EQ(record->sslMode, "disable");
        EXPECT_EQ(record->sslCa, "");
        EXPECT_EQ(record->keySample, false);
    }
    // A no-break space is not trimmed, and the name rule refuses it.
    EXPECT_EQ(RedisFamily::record(typed([](RedisForm& f) { f.name = "\u00a0prod"; })).error(),
              ConnectionName::rule());
}

TEST(RedisForm, FilledFromAListedConnection) {
    RedisConnection listed;
    listed.name = "prod";
    listed.host = "cache";
    listed.port = 6380;
    listed.user = "";
    // Set only to prove that filling the form drops it: the password field must come out empty.
    listed.password = "never";
    RedisForm form = RedisFamily::form(listed);
    // The listed connection has no mode, and the strictest one is chosen for it.
    EXPECT_EQ(form.tlsMode, "verify-full");
    EXPECT_EQ(form.password, "");
    EXPECT_EQ(form.port, "6380");
    EXPECT_FALSE(form.keySample);
    EXPECT_EQ(form.queryTimeout, "");
    // Without a user the row shows host and port alone. Once a user is set, below, "monitor@" goes
    // in front.
    EXPECT_EQ(RedisFamily::rowText(listed), "prod   cache:6380");

    listed.user = "monitor";
    listed.sslMode = "verify-ca";
    listed.sslCa = "/k/ca.pem";
    listed.keySample = true;
    listed.queryTimeoutSeconds = 20;
    // The form is a copy and does not follow later changes to the connection, so it is made again.
    form = RedisFamily::form(listed);
    EXPECT_EQ(form.tlsMode, "verify-ca");
    EXPECT_EQ(form.sslCa, "/k/ca.pem");
    EXPECT_TRUE(form.keySample);
    EXPECT_EQ(form.queryTimeout, "20");
    EXPECT_EQ(RedisFamily::rowText(listed), "prod   monitor@cache:6380");
}

TEST(RedisForm, RefusalsAndReports) {
    // Dereferenced without a check, which holds because typed() gives a readable form and a blank
    // password is no reason for refusal.
    RedisConnection form = *RedisFamily::record(typed([](RedisForm& f) { f.password = ""; }));
    const RedisConnection listed = form;
    // An unsaved connection needs something to sign in with. Being saved is enough, as the next
    // check shows, and so is a client certificate on an unsaved one.
    EXPECT_EQ(RedisFamily::testRefusal(form, nullptr),
              "Type the password to test a connection that is not saved yet.");
    EXPECT_EQ(RedisFamily::testRefusal(form, &listed), std::nullopt);
    form.sslCert = "/k/client.pem";
    EXPECT_EQ(RedisFamily::testRefusal(form, nullptr), std::nullopt);

    RedisServer plain;
    plain.version = "7.2.4";
    plain.product = "Redis";
    plain.user = "monitor";
    plain.clients = 12;
    plain.keys = 4021;
    plain.supported = true;
    // Copied, so the 12 clients and 4021 keys stay the same and the two reports differ only
    // through the fields changed below.
    RedisServer old = plain;
    old.product = "Valkey";
    old.supported = false;
    old.tls = "TLSv1.3";
    old.testedNote = "Slow log is off.";
    struct Case {
        const char* name;
        RedisServer reply;
        bool saved;
        QString text;
    };
    // The optional parts appear only when their field asks for them: TLS after the counts, then
    // the version warning, then the note. The last line is for unsaved connections; for a saved
    // one it stays empty, so that text ends with a newline.
    const Case cases[] = {
        {"plain, saved", plain, true,
         "Connected. Redis \u2014 12 clients, 4021 keys.\nThe user cannot administer the server; Quenmar "
         "sends "
         "only read commands and never reads keys.\n"},
        {"old, TLS, a note, unsaved", old, false,
         "Connected. Valkey \u2014 12 clients, 4021 keys. TLS: TLSv1.3.\nThe user cannot administer the "
         "server; "
         "Quenmar sends only read commands and never reads keys. This version is older than Quenmar supports "
         "(Redis 6 and later). Slow log is off.\nPress Save Connection to keep this connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tone is secondary in both cases, even when the version is too old.
        EXPECT_EQ(RedisFamily::testReport(c.reply, form, c.saved ? &listed : nullptr),
                  (ui::StatusText{c.text, ui::Tone::secondary}));
    }
}

// Follows one connection through the controller: the list is read, its row chosen, the form filled
// and a test begun, all without a widget.
TEST(RedisForm, PaneWiring) {
    PaneFixture<RedisFamily> f;
    // Nothing has been done yet, so this mode comes from the new form the pane opens with.
    EXPECT_EQ(f.form.form.tlsMode, "disable");
    f.controller.showStaticHelp(std::nullopt);
    EXPECT_EQ(f.pane.status(), (ui::StatusText{"Reading the list\u2026", ui::Tone::secondary}));
    f.controller.refreshIfStale(30);
    ASSERT_EQ(f.runs->runs.size(), 1u);
    EXPECT_EQ(f.arguments(0), (QStringList{"redis", "list", "--json"}));
    // Answers the held list run and lets the result arrive, so the status and rows can be checked
    // at once.
    f.finish(0, QString(R"({"connections":[{"name":"cache","host":"r1","port":6379,"user":"",)"
                        R"("keySample":true}]})"));
    EXPECT_EQ(f.pane.status(), (ui::StatusText{"1 connection.", ui::Tone::secondary}));
    EXPECT_EQ(f.pane.rows, QStringList{"cache   r1:6379"});
    // The pane's actions are the callbacks the controller gave it, and calling one stands for a
    // click.
    f.pane.actions.select(0);
    EXPECT_TRUE(f.form.form.keySample);
    f.pane.actions.test();
    ASSERT_EQ(f.runs->runs.size(), 2u);
    // No password was typed and the connection is listed, so it is tested by name.
    EXPECT_EQ(f.arguments(1), (QStringList{"redis", "test", "cache", "--json"}));
    // The test run is left unanswered on purpose: the controls are off only while it is going.
    EXPECT_EQ(f.pane.disabled, ConnectionFamilyDefaults::oneAtATime());
}

}  // namespace
}  // namespace quenmar::test

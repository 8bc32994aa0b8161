// The InfluxDB form's rules without a widget: reading and refusals, the authentication and URL rules,
// filling from a listed connection, the test report's variants (red for an unsupported server); and the
// pane's wiring.

#include "app/extensions/InfluxFamily.h"
#include "app/extensions/RecordingPaneViews.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace influx_form_test {
namespace {

using Family = InfluxFamily;

// Checks the form's rules as plain function calls, then once through the pane. This helper fills a
// new form with padded texts and lets the caller alter it; Family::record turns it into a
// connection or a refusal. Such connections, and hand-built listed ones, go on to the test
// refusals, the reports and the way back into a form. The last test presses Test on a pane fixture
// to show that the arguments and the report pass through the same rules.
InfluxForm typed(std::function<void(InfluxForm&)> edit) {
    InfluxForm form = Family::newForm();
    form.name = "\tmonitoring ";
    form.url = " http://influx:8086\t";
    form.user = " reader ";
    form.secret = " tok ";
    edit(form);
    return form;
}

TEST(InfluxForm, Reading) {
    const QString limit =
        "The request timeout is a whole number of seconds from 1 to 86400, or blank for the default.";
    // Each edit spoils one field of an otherwise valid form, so the refusal can only come from
    // that field. A name of blanks counts as missing, "0" lies below the range, and "30s" is not a
    // whole number.
    const std::pair<std::function<void(InfluxForm&)>, QString> refusals[] = {
        {[](InfluxForm& f) { f.name = " \t"; }, "A connection needs a name."},
        {[](InfluxForm& f) { f.url = ""; }, "A connection needs a URL."},
        {[](InfluxForm& f) { f.queryTimeout = "0"; }, limit},
        {[](InfluxForm& f) { f.queryTimeout = "30s"; }, limit},
    };
    for (const auto& [edit, refusal] : refusals) {
        const auto record = Family::record(typed(edit));
        ASSERT_FALSE(record.has_value());
        EXPECT_EQ(record.error(), refusal);
    }
    const InfluxConnection token = *Family::record(typed([](InfluxForm&) {}));
    EXPECT_EQ(token.name, "monitoring");
    EXPECT_EQ(token.url, "http://influx:8086");
    EXPECT_EQ(token.auth, "token");
    // The form does hold a user, but token authentication drops it.
    EXPECT_EQ(token.user, std::nullopt);
    // Names and addresses are trimmed, the secret is not: a blank may be part of it.
    EXPECT_EQ(token.secret, " tok ");
    EXPECT_EQ(token.org, "");
    EXPECT_EQ(token.database, "");
    EXPECT_EQ(token.sslCa, "");
    EXPECT_EQ(token.sslMode, "verify-full");  // kept for an http address too
    const InfluxConnection basic = *Family::record(typed([](InfluxForm& f) {
        f.auth = "basic";
        f.org = " ops ";
        f.queryTimeout = " 45 ";
    }));
    EXPECT_EQ(basic.user, "reader");
    EXPECT_EQ(basic.org, "ops");
    EXPECT_EQ(basic.queryTimeoutSeconds, 45);
    // Without authentication the typed secret is dropped, so it cannot be handed on or stored.
    EXPECT_EQ(Family::record(typed([](InfluxForm& f) { f.auth = "none"; }))->secret, std::nullopt);
}

TEST(InfluxForm, AuthenticationAndUrlRules) {
    const QString warning =
        "Not encrypted: the token or password and every answer cross the network in plain text. Use https:// "
        "if "
        "the server offers it.";
    // The warning speaks of a plain http:// address only, not of a field still empty or half typed.
    struct Case {
        QString auth;
        QString url;
        bool user;
        bool secret;
        // True only for an https address, which is what makes the certificate fields usable.
        bool encrypted;
        bool warned;
    };
    // Addresses are given raw, as the field holds them: leading blanks and capitals must not
    // change the outcome. "influx:8086" has no scheme, so it gets neither the warning nor the
    // certificate fields.
    const Case cases[] = {
        {"token", "  HTTP://x", false, true, false, true},
        {"basic", " HTTPS://x", true, true, true, false},
        {"none", "", false, false, false, false},
        {"token", "", false, true, false, false},
        {"token", "http", false, true, false, false},
        {"token", "influx:8086", false, true, false, false},
        {"basic", "https://influx:8086", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.auth + " " + c.url).toStdString());
        const family_forms::WebControls controls = Family::controls(c.auth, c.url);
        EXPECT_EQ(controls.userEnabled, c.user);
        EXPECT_EQ(controls.secretEnabled, c.secret);
        EXPECT_EQ(controls.certificatesEnabled, c.encrypted);
        EXPECT_EQ(controls.warning, c.warned ? warning : QString());
    }
}

TEST(InfluxForm, FilledFromAListedConnection) {
    InfluxConnection listed;
    listed.name = "monitoring";
    listed.url = "https://influx:8086";
    listed.auth = "basic";
    // A value that must not surface: the form's secret is expected to be empty below.
    listed.secret = "never";
    InfluxForm form = Family::form(listed);
    // A listed connection without a TLS mode opens with the strictest one.
    EXPECT_EQ(form.tlsMode, "verify-full");
    EXPECT_EQ(form.secret, "");
    // A missing user becomes an empty field, and the row text keeps its "@" with nothing before
    // it.
    EXPECT_EQ(form.user, "");
    EXPECT_EQ(Family::rowText(listed), "monitoring   @https://influx:8086");
    listed.user = "reader";
    listed.sslMode = "require";
    listed.database = "telegraf";
    listed.queryTimeoutSeconds = 60;
    form = Family::form(listed);
    EXPECT_EQ(form.tlsMode, "require");
    EXPECT_EQ(form.database, "telegraf");
    EXPECT_EQ(form.queryTimeout, "60");
    EXPECT_EQ(Family::rowText(listed), "monitoring   reader@https://influx:8086");
    // The user "reader" is still set, but the row now shows the word "token" in its place.
    listed.auth = "token";
    EXPECT_EQ(Family::rowText(listed), "monitoring   token @ https://influx:8086");
}

TEST(InfluxForm, RefusalsAndReports) {
    InfluxConnection form = *Family::record(typed([](InfluxForm& f) { f.secret = ""; }));
    // A copy that stands for the saved connection. With it an untyped secret is no obstacle to
    // testing; without it the secret must be typed.
    const InfluxConnection listed = form;
    const QString needed = "Type the token or password to test a connection that is not saved yet.";
    EXPECT_EQ(Family::testRefusal(form, nullptr), needed);
    EXPECT_EQ(Family::testRefusal(form, &listed), std::nullopt);
    form.secret = " ";  // spaces count as typed
    EXPECT_EQ(Family::testRefusal(form, nullptr), std::nullopt);
    form.secret.reset();
    // With nothing to authenticate, a missing secret is no reason to refuse.
    form.auth = "none";
    EXPECT_EQ(Family::testRefusal(form, nullptr), std::nullopt);

    const auto database = [](const QString& name, std::optional<bool> system, std::optional<bool> mapped) {
        return InfluxDatabase{name, system, mapped};
    };
    InfluxTestResult two;
    two.server.version = "2.7.5";
    two.server.build = "OSS";
    two.server.family = "2.x";
    two.server.tls = "TLSv1.3";
    // Four entries give "3 buckets", as the system one is left out. Only "iot" is reported as
    // unmapped: "_monitoring" is a system bucket, and "logs" has no mapped value, which does not
    // count as false.
    two.databases =
        QList<InfluxDatabase>{database("_monitoring", true, false), database("telegraf", {}, true),
                              database("iot", {}, false), database("logs", false, {})};
    // Family 1.x speaks of databases rather than buckets, in the singular for one. The missing
    // build leaves two spaces after the version.
    InfluxTestResult one;
    one.server.version = "1.8.10";
    one.server.family = "1.x";
    one.server.testedNote = "Retention is 7 days.";
    one.databases = QList<InfluxDatabase>{database("_internal", true, {}), database("metrics", {}, {})};
    // An unset supported flag is not taken as unsupported; only an explicit false turns the report
    // red.
    InfluxTestResult none;  // nothing known, no databases key
    InfluxTestResult old;
    old.server.supported = false;
    InfluxTestResult reasoned;
    reasoned.server.supported = false;
    // The reason takes the place of the standard wording after "Connected, but".
    reasoned.server.unsupportedReason = "InfluxDB 3 speaks SQL, which Quenmar does not read yet.";
    struct Case {
        const char* name;
        InfluxTestResult result;
        // Chooses whether testReport gets the listed connection; without one, a supported server's
        // report ends by asking for a save.
        bool saved;
        ui::StatusText status;
    };
    const Case cases[] = {
        {"2.x with an unmapped bucket, saved",
         two,
         true,
         {"Connected. InfluxDB 2.7.5 OSS (2.x): 3 buckets, 1 with no database mapping and not readable by "
          "InfluxQL: iot. TLSv1.3.\nReads are SHOW and SELECT only; use a token that cannot write.",
          ui::Tone::secondary}},
        {"1.x, one database, unsaved",
         one,
         false,
         {"Connected. InfluxDB 1.8.10  (1.x): 1 database.\nReads are SHOW and SELECT only; use a token that "
          "cannot write. Retention is 7 days. Press Save Connection to keep this connection.",
          ui::Tone::secondary}},
        {"nothing known",
         none,
         true,
         {"Connected. InfluxDB   (): 0 databases.\nReads are SHOW and SELECT only; use a token that cannot "
          "write.",
          ui::Tone::secondary}},
        {"unsupported", old, false, {"Connected, but this version is not supported yet.", ui::Tone::red}},
        {"unsupported with a reason",
         reasoned,
         true,
         {"Connected, but InfluxDB 3 speaks SQL, which Quenmar does not read yet.", ui::Tone::red}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Family::testReport(c.result, form, c.saved ? &listed : nullptr), c.status);
    }
}

TEST(InfluxForm, PaneWiring) {
    PaneFixture<Family> f;
    EXPECT_EQ(f.form.form.auth, "token");
    EXPECT_EQ(f.form.form.tlsMode, "verify-full");
    // Without authentication the test can start although no connection has been saved, and the
    // typed secret adds no "--secret-handed" to the arguments.
    f.form.form = typed([](InfluxForm& form) { form.auth = "none"; });
    f.pane.actions.test();
    ASSERT_EQ(f.runs->runs.size(), 1u);
    EXPECT_EQ(f.arguments(0),
              (QStringList{"influx", "test", "monitoring", "--url", "http://influx:8086", "--auth", "none",
                           "--request-timeout-seconds", "default", "--json"}));
    // The command itself succeeds with exit code 0, so the red status comes from the reply's
    // content.
    f.finish(0, QString(R"({"server":{"supported":false}})"));
    EXPECT_EQ(f.pane.status(),
              (ui::StatusText{"Connected, but this version is not supported yet.", ui::Tone::red}));
    EXPECT_TRUE(f.pane.disabled.isEmpty());
}

}  // namespace
}  // namespace influx_form_test
}  // namespace quenmar::test

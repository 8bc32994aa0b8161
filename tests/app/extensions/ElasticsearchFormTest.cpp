// The Elasticsearch form's rules without a widget: reading and refusals, the authentication and URL rules,
// filling from a listed connection, the test report as a table; and the pane's wiring.

#include "app/extensions/ElasticsearchFamily.h"
#include "app/extensions/RecordingPaneViews.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace elasticsearch_form_test {
namespace {

using Family = ElasticsearchFamily;

// A form that would be accepted, with different blanks around its values: a no-break space, a tab
// and plain spaces. The edit runs last, so a case can replace any of them. Authentication stays as
// a new form has it, an API key.
ElasticsearchForm typed(std::function<void(ElasticsearchForm&)> edit) {
    ElasticsearchForm form = Family::newForm();
    form.name = "\u00a0prod\t";
    form.url = " https://es.example:9200 ";
    form.user = " monitor ";
    form.secret = " key ";
    edit(form);
    return form;
}

TEST(ElasticsearchForm, Reading) {
    const QString limit =
        "The request timeout is a whole number of seconds from 1 to 86400, or blank for the default.";
    struct Case {
        const char* name;
        std::function<void(ElasticsearchForm&)> edit;
        QString refusal;
    };
    // Each case spoils an otherwise valid form. The timeouts 0 and 86401 lie just outside the
    // range of 1 to 86400, and 1.5 is not whole. U+2003 is an em space: a name made only of
    // Unicode blanks counts as empty.
    const Case refusals[] = {
        {"a name of blanks", [](ElasticsearchForm& f) { f.name = " \u2003"; }, "A connection needs a name."},
        {"a URL of blanks", [](ElasticsearchForm& f) { f.url = "\t "; }, "A connection needs a URL."},
        {"timeout 0", [](ElasticsearchForm& f) { f.queryTimeout = "0"; }, limit},
        {"timeout 86401", [](ElasticsearchForm& f) { f.queryTimeout = "86401"; }, limit},
        {"timeout 1.5", [](ElasticsearchForm& f) { f.queryTimeout = "1.5"; }, limit},
        {"the URL before the timeout",
         [](ElasticsearchForm& f) {
             // Both fields are wrong here, and the expected message is the URL's, which fixes the
             // order of the checks.
             f.url = "";
             f.queryTimeout = "x";
         },
         "A connection needs a URL."},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto record = Family::record(typed(c.edit));
        ASSERT_FALSE(record.has_value());
        EXPECT_EQ(record.error(), c.refusal);
    }

    // An API key: no user; the secret as typed; indices split and trimmed; every path present.
    const ElasticsearchConnection key = *Family::record(typed([](ElasticsearchForm& f) {
        // Splits at the commas into four parts, "logs-*", a blank, "winlogbeat-* " and an empty
        // end; trimming and dropping the empty ones leaves two.
        f.logIndices = "logs-*, ,winlogbeat-* ,";
        f.cert = " /k/client.pem ";
    }));
    EXPECT_EQ(key.name, "prod");
    EXPECT_EQ(key.url, "https://es.example:9200");
    EXPECT_EQ(key.auth, "apikey");
    // The form does hold " monitor ", but the record leaves the user unset, not empty, because an
    // API key has none.
    EXPECT_EQ(key.user, std::nullopt);
    // Unlike the name and the URL, the secret is not trimmed, since its blanks may be part of it.
    EXPECT_EQ(key.secret, " key ");
    EXPECT_EQ(key.logIndices, (QStringList{"logs-*", "winlogbeat-*"}));
    // An untouched path is read as an empty string, not as unset.
    EXPECT_EQ(key.ca, "");
    EXPECT_EQ(key.cert, "/k/client.pem");
    EXPECT_EQ(key.key, "");
    EXPECT_EQ(key.verification, "full");
    EXPECT_EQ(key.verify, true);
    // The profiles are likewise present though empty; a save sends such a list as "[]" and leaves
    // the flag out only when the field is unset.
    EXPECT_EQ(key.capacityProfiles, QList<HardwareCapacityProfile>());

    const ElasticsearchConnection basic = *Family::record(typed([](ElasticsearchForm& f) {
        f.auth = "basic";
        // The mode and the older verify flag are written together: "none" gives verify = false,
        // while "full" above gave true.
        f.verification = "none";
        f.queryTimeout = " 30 ";
    }));
    EXPECT_EQ(basic.user, "monitor");
    EXPECT_EQ(basic.verify, false);
    EXPECT_EQ(basic.queryTimeoutSeconds, 30);
    const ElasticsearchConnection open =
        *Family::record(typed([](ElasticsearchForm& f) { f.auth = "none"; }));
    // The form still holds a typed user and secret; choosing no authentication leaves both out of
    // the record.
    EXPECT_EQ(open.user, std::nullopt);
    EXPECT_EQ(open.secret, std::nullopt);
}

TEST(ElasticsearchForm, AuthenticationAndUrlRules) {
    const QString warning =
        "Not encrypted: the secret and every answer cross the network in plain text. Use https:// if the "
        "cluster offers it.";
    struct Case {
        QString auth;
        QString url;
        bool user;
        bool secret;
        bool certificates;
    };
    // After the method and the URL come the expected states of the user, the secret and the
    // certificates. The method decides the first two and the URL alone the third. An empty URL or
    // one without a scheme does not count as http, so the certificates stay enabled.
    const Case cases[] = {
        {"apikey", "  HTTP://x", false, true, false},
        {"basic", "https://x", true, true, true},
        {"none", "", false, false, true},
        {"apikey", "es.example:9200", false, true, true},
        {"basic", "\thttp://es:9200", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.auth + " " + c.url).toStdString());
        const family_forms::WebControls controls = Family::controls(c.auth, c.url);
        EXPECT_EQ(controls.userEnabled, c.user);
        EXPECT_EQ(controls.secretEnabled, c.secret);
        EXPECT_EQ(controls.certificatesEnabled, c.certificates);
        // The warning and the certificates are opposites: plain http shows the one and disables
        // the other, so a single column covers both.
        EXPECT_EQ(controls.warning, c.certificates ? QString() : warning);
    }
}

TEST(ElasticsearchForm, FilledFromAListedConnection) {
    struct Case {
        std::optional<bool> verify;
        std::optional<QString> verification;
        QString shown;
    };
    // A listed mode wins, so "certificate" stands although verify is false. Without a mode, verify
    // = false shows as "none", and true or unset shows as "full".
    const Case cases[] = {
        {std::nullopt, std::nullopt, "full"},
        {false, std::nullopt, "none"},
        {true, std::nullopt, "full"},
        {false, "certificate", "certificate"},
    };
    for (const Case& c : cases) {
        ElasticsearchConnection listed;
        listed.name = "prod";
        listed.url = "https://es:9200";
        listed.auth = "basic";
        // Even if a listed record carried a secret, it must not be put into the form, where the
        // field stays blank.
        listed.secret = "never";
        listed.verify = c.verify;
        listed.verification = c.verification;
        EXPECT_EQ(Family::form(listed).verification, c.shown);
        EXPECT_EQ(Family::form(listed).secret, "");
    }
    ElasticsearchConnection listed;
    listed.name = "logs";
    listed.url = "https://es:9200";
    listed.auth = "basic";
    listed.logIndices = QStringList{"logs-*", "winlogbeat-*"};
    listed.queryTimeoutSeconds = 20;
    const ElasticsearchForm form = Family::form(listed);
    EXPECT_EQ(form.logIndices, "logs-*, winlogbeat-*");
    EXPECT_EQ(form.queryTimeout, "20");
    // Fields the listing left unset become blank text or an empty list in the form.
    EXPECT_EQ(form.user, "");
    EXPECT_TRUE(form.capacityProfiles.isEmpty());

    // The row text changes with the method: an API key is named, and no authentication shows the
    // bare URL. This record has no user, so nothing stands before the @ in the basic row.
    const std::pair<QString, QString> summaries[] = {
        {"basic", "logs   @https://es:9200"},
        {"apikey", "logs   API key @ https://es:9200"},
        {"none", "logs   https://es:9200"},
    };
    for (const auto& [auth, row] : summaries) {
        listed.auth = auth;
        EXPECT_EQ(Family::rowText(listed), row);
    }
}

TEST(ElasticsearchForm, RefusalsAndReports) {
    ElasticsearchConnection form = *Family::record(typed([](ElasticsearchForm& f) { f.secret = ""; }));
    // Copied before the method changes below, so it goes on standing for the saved API key
    // connection.
    const ElasticsearchConnection listed = form;
    // Null means that the connection is not saved yet, so there is no stored secret to fall back
    // on and a blank one is refused. With a listed connection the same blank form may be tested.
    EXPECT_EQ(Family::testRefusal(form, nullptr),
              "Type the API key or password to test a connection that is not saved yet.");
    EXPECT_EQ(Family::testRefusal(form, &listed), std::nullopt);
    // Without authentication there is no secret to ask for, saved or not. The form keeps this
    // method for the reports below.
    form.auth = "none";
    EXPECT_EQ(Family::testRefusal(form, nullptr), std::nullopt);

    ElasticsearchServer healthy;
    healthy.version = "8.13.0";
    healthy.clusterName = "logs";
    healthy.status = "green";
    healthy.nodes = 3;
    healthy.activeShards = 42;
    healthy.tls = "TLSv1.3";
    // Status, node count and shards stay unset here, so the report has to say that the health is
    // unknown instead of printing blanks or zeros.
    ElasticsearchServer open;
    open.product = "OpenSearch";
    open.version = "2.11.1";
    open.clusterName = "lab";
    open.security = false;
    open.supported = false;
    open.testedNote = "Snapshots are not configured.";
    struct Case {
        const char* name;
        ElasticsearchServer reply;
        bool saved;
        QString text;
    };
    // The first line gives product, version, cluster and health; the second collects the remarks.
    // Security being off replaces the sentence about the account, and the hint to save appears
    // only for an unsaved connection. The last case shows that a reply with no details still makes
    // a report, with empty places between the dashes.
    const Case cases[] = {
        {"healthy, saved", healthy, true,
         "Connected. Elasticsearch 8.13.0 \u2014 logs \u2014 green, 3 nodes, 42 active shards. TLSv1.3.\n"
         "The account cannot write or administer; requests are checked against an allowlist."},
        {"health unknown, security off, unsaved", open, false,
         "Connected. OpenSearch 2.11.1 \u2014 lab \u2014 health unknown.\n"
         "Security is off on this cluster: anyone who can reach it can change it. This version is older than "
         "Quenmar supports. Snapshots are not configured. Press Save Connection to keep this connection."},
        {"nothing known, saved", ElasticsearchServer(), true,
         "Connected. Elasticsearch  \u2014  \u2014 health unknown.\n"
         "The account cannot write or administer; requests are checked against an allowlist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tone is the same in each case, even when the report says that security is off.
        EXPECT_EQ(Family::testReport(c.reply, form, c.saved ? &listed : nullptr),
                  (ui::StatusText{c.text, ui::Tone::secondary}));
    }
}

TEST(ElasticsearchForm, PaneWiring) {
    PaneFixture<Family> f;
    EXPECT_EQ(f.form.form.auth, "apikey");
    EXPECT_EQ(f.form.form.verification, "full");
    f.controller.refreshIfStale(30);
    // Run 0 is the list started by the refresh. Its answer must arrive before the selection, which
    // needs the row.
    f.finish(0, QString(R"({"connections":[{"name":"logs","url":"http://es:9200","auth":"none",)"
                        R"("capacityProfiles":[{"resource":"n1","source":"s","checkedAt":"2025-02-03",)"
                        R"("confidence":"measured","iops":5}]}]})"));
    EXPECT_EQ(f.pane.rows, QStringList{"logs   http://es:9200"});
    f.pane.actions.select(0);
    // Stops here if the profile did not reach the form, as the save below sends what the form
    // holds.
    ASSERT_EQ(f.form.form.capacityProfiles.size(), 1);
    f.pane.actions.save();
    // The save must have started a second run before its arguments are read by index 1.
    ASSERT_EQ(f.runs->runs.size(), 2u);
    // Compares only the first seven arguments, up to the method; the profiles flag comes later and
    // is looked for on its own.
    EXPECT_EQ(f.arguments(1).mid(0, 7),
              (QStringList{"es", "add", "logs", "--url", "http://es:9200", "--auth", "none"}));
    EXPECT_TRUE(f.arguments(1).contains("--capacity-profiles-json"));
}

}  // namespace
}  // namespace elasticsearch_form_test
}  // namespace quenmar::test

// The Splunk pane's controller over held engine runs: its texts (trimmed, with their tooltips), the form's
// rules, the save and test refusals with the stored-token rule, the whole page held by a save or test,
// the rows' login states, the save's texts by the login store, and the list read again after a change
// without touching the status.

#include "app/engine/EngineTestSupport.h"
#include "app/extensions/RecordingPaneViews.h"
#include "app/extensions/SecretStoresTesting.h"
#include "app/extensions/SplunkFamily.h"
#include "support/GTestQtPrinters.h"

#include <QThreadPool>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// A form held in memory: the test writes the fields as if typed, and the controller reads and
// fills the same copy. clearSecrets empties only the secret, so the name, URL and login survive a
// save.
class RecordingSplunkForm final : public ConnectionFormView<SplunkFormFields> {
public:
    SplunkFormFields read() const override { return form; }
    void fill(const SplunkFormFields& filled) override { form = filled; }
    void setLocked(bool value) override { locked = value; }
    void clearSecrets() override { form.secret.clear(); }

    SplunkFormFields form;
    bool locked = false;
};

// The controller refers to the pane and the form, so it is declared last and goes first. It is
// created in the constructor body, once the login store holds its entry.
struct Fixture {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    std::shared_ptr<FakeSplunkPasswordStore> logins = std::make_shared<FakeSplunkPasswordStore>();
    FakeClock clock;
    RecordingPane pane;
    RecordingSplunkForm form;
    std::unique_ptr<SplunkConnectionsViewController> controller;

    Fixture() {
        // Only ops has a stored password. Its URL is written in lower case and without the final
        // slash, unlike the listed one, so the row's "password in the keyring" depends on the two
        // being taken as the same URL.
        logins->logins["ops"] = {{"ops", "jane", "https://splunk.example.com:8089"}, "pw"};
        controller = std::make_unique<SplunkConnectionsViewController>(runs, clock, pane, form);
        controller->useSecretStores(withLogins(logins));
    }
    // Results come back through the main thread, some after a step on a pool thread.
    static void settle() {
        // One round waits for the pool and then delivers what it posted to the main thread. That
        // delivery may start another pool step, so a single round could stop halfway through a
        // chain.
        for (int i = 0; i < 4; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }
    void finish(size_t run, Result<QString, ExtensionRunError> result) {
        // Settling first lets a run that starts only after a pool step be in the list before it is
        // looked up by index. Settling again afterwards brings its result to the pane.
        settle();
        runs->finish(run, std::move(result));
        settle();
    }
    QStringList arguments(size_t run) const { return runs->runs.at(run).arguments; }
    // Sets three fields and leaves the others as they were. Leaving out the secret blanks it,
    // which for a token connection means using the stored one.
    void type(const QString& name, const QString& url, const QString& secret = {}) {
        form.form.name = name;
        form.form.url = url;
        form.form.secret = secret;
    }
};

// One deployment for each login state: prod uses a token, ops has a session and a stored password,
// and lab has a user but no stored password.
const QString kListed =
    R"({"connections":[{"name":"prod","url":"https://splunk.example.com:8089","auth":"token"},)"
    R"({"name":"ops","url":"https://SPLUNK.example.com:8089/","username":"jane","auth":"session"},)"
    R"({"name":"lab","url":"https://lab:8089","username":"sam","auth":"login"}]})";

// A refusal repeats its whole text as the tooltip.
ui::StatusText red(const QString& text) {
    return {text, ui::Tone::red, text};
}

TEST(SplunkConnectionsViewController, ListRowsAndTexts) {
    Fixture f;
    f.controller->showStaticHelp(0);
    EXPECT_EQ(f.pane.emptyList, "No deployments yet. Fill the form and press Save Connection.");
    EXPECT_EQ(f.pane.status(), (ui::StatusText{"", ui::Tone::secondary, ""}));
    // Nothing has been read yet, so this starts the list as run 0. The 30 is the age up to which
    // an earlier read would still do.
    f.controller->refreshIfStale(30);
    f.finish(0, kListed);
    EXPECT_EQ(f.pane.rows, (QStringList{"prod   https://splunk.example.com:8089   token",
                                        "ops   https://SPLUNK.example.com:8089/   password in the keyring",
                                        "lab   https://lab:8089   not logged in"}));
    EXPECT_EQ(f.pane.status().text, "3 deployments. Attach one in the Ask window with /splunk <name>.");
    // Row 1 is ops, whose "session" in the list must turn on the directory login in the form and
    // bring its username along.
    f.pane.actions.select(1);
    EXPECT_TRUE(f.form.form.directoryLogin);
    EXPECT_EQ(f.form.form.username, "jane");
}

TEST(SplunkConnectionsViewController, FormRulesAndRefusals) {
    struct Case {
        const char* name;
        SplunkFormFields fields;
        // True presses Save, false presses Test Connection. The two word the stored-token refusal
        // differently.
        bool save;
        QString refusal;
    };
    const QString url = "https://splunk.example.com:8089";
    const QString tokenElsewhere =
        "Type the token to test this URL. A stored token is only sent to the URL it was saved with.";
    // The fields are given by position: name and URL first, the search timeout fifth, then the
    // directory login switch, the username and the secret. The timeouts 0 and 601 lie just outside
    // the allowed 1 to 600, and a name or URL of white space alone counts as missing.
    const QList<Case> cases{
        {"no name", {" \t", url}, true, "A deployment needs a name."},
        {"no URL",
         {"x", " "},
         true,
         "A deployment needs its management URL, such as https://splunk.example.com:8089."},
        {"timeout 0",
         {"x", url, {}, {}, "0"},
         true,
         "Search timeout must be 1\u2013600 seconds, or blank for the default."},
        {"timeout 601",
         {"x", url, {}, {}, "601"},
         true,
         "Search timeout must be 1\u2013600 seconds, or blank for the default."},
        {"timeout a word",
         {"x", url, {}, {}, "ten"},
         true,
         "Search timeout must be 1\u2013600 seconds, or blank for the default."},
        {"a directory login without a user",
         {"x", url, {}, {}, {}, true},
         true,
         "A directory login needs a username."},
        {"a first token save without a token",
         {"new", url},
         true,
         "A token connection needs a token the first time it is saved."},
        {"the mend: a saved token, another URL",
         {"prod", "https://other:8089"},
         true,
         "Type the token to save this URL. A stored token is only sent to the URL it was saved with."},
        {"a test of a saved token at another URL", {"prod", "https://other:8089"}, false, tokenElsewhere},
        {"a test of a new deployment without a token", {"new", url}, false, tokenElsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.controller->refreshIfStale(30);
        // The list has to be read first, because the rule for prod compares the typed URL with the
        // one it was saved with.
        f.finish(0, kListed);
        f.form.form = c.fields;
        if (c.save) {
            f.controller->saveConnection();
        } else {
            f.controller->testConnection();
        }
        EXPECT_EQ(f.pane.status(), red(c.refusal));
        // The single run is the list itself: a refused save or test never reaches the engine.
        EXPECT_EQ(f.runs->runs.size(), 1u);
    }
}

TEST(SplunkConnectionsViewController, SaveHoldsThePageAndReadsTheListQuietly) {
    struct Case {
        const char* name;
        SplunkFormFields fields;
        QString saving;
        QString saved;
    };
    const QString url = "https://splunk.example.com:8089";
    // In the first case the typed URL differs from the saved one only by capitals and a final
    // slash. That counts as the same URL, so the blank token is accepted and the stored one kept.
    const QList<Case> cases{
        {"a token at its URL",
         {"prod", "https://SPLUNK.example.com:8089/"},
         "Saving\u2026",
         "Saved prod. Press Test Connection to check it."},
        {"a directory login with a password",
         {"ops", url, {}, {}, {}, true, "jane", "pw2"},
         "Saving and logging in\u2026",
         "Saved ops and logged in. Your password is in the keyring, not in Quenmar's files, and is used for "
         "Test Connection and for questions."},
        {"a directory login with a stored password",
         {"ops", url, {}, {}, {}, true, "jane"},
         "Saving\u2026",
         "Saved ops. Press Test Connection to check it."},
        {"a directory login with none stored",
         {"lab", "https://lab:8089", {}, {}, {}, true, "sam"},
         "Saving\u2026",
         "Saved lab. Type your password and press Save again to log in."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.controller->refreshIfStale(30);
        f.finish(0, kListed);
        // Kept to compare at the end. Time is moved on just below, so that a later read which
        // renewed this mark would show up as a different value.
        const double readAt = *f.controller->refreshedAt();
        f.clock.runEventLoop(5);
        f.form.form = c.fields;
        f.controller->saveConnection();
        EXPECT_EQ(f.pane.status().text, c.saving);
        EXPECT_EQ(f.pane.disabled.size(), 4);
        EXPECT_TRUE(f.form.locked);
        f.finish(1, QString());
        // A typed password logs in after the add.
        size_t list = 2;
        // Run 0 was the list and run 1 the add. With a typed password run 2 is the login and the
        // new list is run 3; without one the list is already run 2.
        if (!c.fields.secret.isEmpty()) {
            EXPECT_EQ(f.arguments(2),
                      (QStringList{"splunk", "login", c.fields.name, "--password-stdin", "--json"}));
            // The password goes to the engine on standard input and so stays out of the command's
            // arguments.
            EXPECT_EQ(f.runs->runs.at(2).input, c.fields.secret.toUtf8());
            f.finish(2, QString());
            list = 3;
        }
        EXPECT_EQ(f.pane.status().text, c.saved);
        EXPECT_EQ(f.form.form.secret, "");
        // The list again, unguarded, and the status stays the save's.
        EXPECT_EQ(f.arguments(list), (QStringList{"splunk", "list", "--json"}));
        // The panel is hidden while the list is still running. The reply must be applied all the
        // same, which the emptied rows show.
        f.controller->panelWasHidden();
        f.finish(list, R"({"connections":[]})");
        EXPECT_TRUE(f.pane.rows.isEmpty());
        EXPECT_EQ(f.pane.status().text, c.saved);
        // The quiet read replaces the rows but does not count as a refresh, so the time of the
        // first read stands.
        EXPECT_EQ(*f.controller->refreshedAt(), readAt);
        EXPECT_TRUE(f.pane.disabled.isEmpty());
        EXPECT_FALSE(f.form.locked);
    }
}

TEST(SplunkConnectionsViewController, TestReport) {
    Fixture f;
    f.controller->refreshIfStale(30);
    f.finish(0, kListed);
    // The secret is left blank and the URL differs from the saved one only by its final slash, so
    // the test may go ahead with the stored token.
    f.type("prod", "https://splunk.example.com:8089/");
    f.controller->testConnection();
    EXPECT_EQ(f.pane.status().text, "Connecting\u2026");
    // Of the three indexes two are marked internal, which gives "1 readable index and 2 internal".
    // The roles go in brackets after the version, and the two notes are joined on the last line.
    f.finish(1,
             R"({"name":"sh-1","version":"9.2.1","roles":["reader","power"],"note":"Searches are capped.",)"
             R"("testedNote":"TLS 1.3.","indexes":[{"name":"main"},{"name":"_internal","internal":true},)"
             R"({"name":"_audit","internal":true}]})");
    EXPECT_EQ(f.pane.status().text,
              "Connected. sh-1 \u2014 Splunk 9.2.1 (reader, power).\n1 readable index and 2 internal.\n"
              "Searches are capped. TLS 1.3.");
    // This name is not in the list, so the report ends by asking for a save. The reply has no
    // roles and no indexes: the brackets disappear, and the text speaks of a permission instead of
    // counting.
    f.type("new", "https://new:8089", "tok");
    f.controller->testConnection();
    f.finish(2, R"({"name":"sh-2","version":"9.1"})");
    EXPECT_EQ(
        f.pane.status().text,
        "Connected. sh-2 \u2014 Splunk 9.1.\nThis credential can read no indexes. That is a permission, not "
        "an empty deployment.\n\nPress Save Connection to keep this deployment.");
    EXPECT_EQ(f.pane.status().toolTip, f.pane.status().text);
    f.type("new", "https://new:8089", "tok");
    f.controller->testConnection();
    // A single internal index is enough to bring the counts back, with 0 readable ones.
    f.finish(3, R"({"name":"sh-2","version":"9.1","indexes":[{"name":"_internal","internal":true}]})");
    EXPECT_TRUE(f.pane.status().text.contains("\n0 readable indexes and 1 internal.\n"));
    // Saved just as it was tested: no test is asked for.
    f.controller->saveConnection();
    // Runs 0 to 3 were the list and the three tests, so the add is run 4.
    f.finish(4, QString());
    EXPECT_EQ(f.pane.status().text, "Saved new.");
}

}  // namespace
}  // namespace quenmar::test

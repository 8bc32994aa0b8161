// The knowledge pane's single-shot actions and its website and Confluence flows over held engine runs:
// the central store's checks, the test with its wiki check, removal (and a store password the keyring
// keeps), the rebuild cycle's questions, and the sheets' sessions with their late reports.

#include "app/knowledge/KnowledgeConfluenceSession.h"
#include "app/knowledge/KnowledgePaneFixture.h"
#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "app/knowledge/core/KnowledgeDocumentLinks.h"
#include "support/GTestQtPrinters.h"

namespace quenmar::test {
namespace knowledge_view_controller_actions_test {
namespace {

// Plays the pane against recorded engine runs that stay open until a test replies, so the state
// can be checked both before and after an answer. Dialog answers are queued on the fixture before
// an action is triggered, because the action asks its question during the call; an empty queue
// acts as a cancel. An action leads to a run, the reply to that run sets the status line, and a
// change to the sources is announced and followed by fresh reads. Website and Confluence sheets
// work differently: they stay open until their recorded close is called, and the tests drive their
// sessions directly.
const QString nameRule =
    "A name may contain letters, numbers, dot, dash and underscore, and must start with a letter or number.";

// Searches from the newest run back, so a command that was sent twice yields its latest run, and
// gives -1 when none matches. Comparing only the leading arguments lets a test find a run without
// spelling out its later flags.
int lastRunStartingWith(const KnowledgePaneFixture& f, const QStringList& prefix) {
    // The size becomes an int before 1 is taken off, so an empty list starts at -1 and skips the
    // loop; unsigned arithmetic would wrap to a huge index.
    for (int i = int(f.runs->runs.size()) - 1; i >= 0; --i)
        if (f.runs->runs[size_t(i)].arguments.mid(0, prefix.size()) == prefix) return i;
    return -1;
}

TEST(KnowledgeViewControllerActions, ACentralStoreIsCheckedBeforeAnythingIsSent) {
    struct Case {
        KnowledgeStoreForm form;
        QString refusal;
    };
    const QString missing = "A central store needs a host, a database and a user.";
    // The first row breaks both rules, since ".team" starts with a dot and the other fields are
    // empty, and it expects the name sentence: the name is checked first. The second is complete
    // but for its name. The last two each leave out one of the database and the host.
    const Case cases[] = {
        {{".team", "", 5432, "", "", "", "verify-full"}, nameRule},
        {{"", "db", 5432, "kb", "me", "", "verify-full"}, nameRule},
        {{"team", "db", 5432, "", "me", "pw", "verify-full"}, missing},
        {{"team", "", 5432, "kb", "me", "pw", "verify-full"}, missing},
    };
    for (const Case& c : cases) {
        // A new pane for each row, so a status or run left by one refusal cannot pass for the next
        // one's.
        KnowledgePaneFixture f;
        f.dialogs.stores.push_back(c.form);
        f.pane->addCentralStore();
        EXPECT_EQ(f.view.status, (ui::StatusText{c.refusal, ui::Tone::red})) << c.form.name.toStdString();
        EXPECT_TRUE(f.runs->runs.empty());
    }
    KnowledgePaneFixture f;
    f.dialogs.stores.push_back(KnowledgeStoreForm{"team", "db", 5433, "kb", "me", "pw", "verify-full"});
    f.pane->addCentralStore();
    EXPECT_EQ(f.view.status, (ui::StatusText{"Saving team…", ui::Tone::secondary}));
    EXPECT_TRUE(f.pane->working());
    ASSERT_FALSE(f.runs->runs.empty());
    const auto& run = f.runs->runs.back();
    // Other programs can list a process's arguments, so the password goes in as the run's input.
    // The check looks for "pw" anywhere in the joined arguments, so no other value in this form
    // may contain those letters.
    EXPECT_FALSE(run.arguments.join(' ').contains("pw"));
    EXPECT_EQ(run.input, QByteArray("pw"));
    f.reply(int(f.runs->runs.size()) - 1, QString("{}"));
    EXPECT_EQ(f.view.status.text, "Saved team. Press Test to check it, then Update to load a bundle.");
    // The "kb/" in the key is a fixed prefix and not this form's database, which happens to be
    // "kb" too: the removal test finds the same key for a source that names no database.
    EXPECT_EQ(f.secrets->values.value("kb/team"), "pw");
    EXPECT_EQ(f.announcements(), (QList<QStringList>{{"team"}}));
    // Three reads follow a change: the list, the status and the embedding setting. They do not
    // count as work, so the pane is free again while they are still pending.
    EXPECT_EQ(f.pendingCount(), 3);
    EXPECT_FALSE(f.pane->working());
}

// A store typed and not added (the question cancelled, or its form refused) is kept: the next question opens
// with it and Quit names it, until a store is added.
TEST(KnowledgeViewControllerActions, AStoreTypedAndNotAddedIsKeptAndNamedUntilAdded) {
    KnowledgePaneFixture f;
    const QString named = QStringLiteral("A central store typed in Knowledge, not added yet");
    KnowledgeQuestions::StoreSheetValues typed;
    typed.name = QStringLiteral("team");
    // The two queues go together: storeTyping is what the question was left holding, stores is
    // what it returned. Here a name was typed and the question then cancelled.
    f.dialogs.storeTyping.push_back(typed);
    f.dialogs.stores.push_back(std::nullopt);
    f.pane->addCentralStore();
    EXPECT_EQ(f.pane->unsavedWork(), named);

    // Refused for want of a host: still kept.
    typed.user = QStringLiteral("me");
    f.dialogs.storeTyping.push_back(typed);
    // The form now has a name and a user but neither host nor database, so it gets past the
    // question and is refused by the pane's own check.
    f.dialogs.stores.push_back(KnowledgeQuestions::storeForm(typed));
    f.pane->addCentralStore();
    EXPECT_EQ(f.pane->unsavedWork(), named);

    typed.host = QStringLiteral("db");
    typed.database = QStringLiteral("kb");
    f.dialogs.storeTyping.push_back(typed);
    f.dialogs.stores.push_back(KnowledgeQuestions::storeForm(typed));
    f.pane->addCentralStore();
    ASSERT_EQ(f.dialogs.storesOpenedWith.size(), 3);
    // Each question opens with what the one before it held: nothing the first time, then the name,
    // then the name and user. The entry at index 2 therefore shows the refused form, not the
    // complete one typed into it.
    EXPECT_EQ(f.dialogs.storesOpenedWith[0], KnowledgeQuestions::StoreSheetValues{});
    EXPECT_EQ(f.dialogs.storesOpenedWith[1].name, QStringLiteral("team"));
    EXPECT_EQ(f.dialogs.storesOpenedWith[2].user, QStringLiteral("me"));
    ASSERT_FALSE(f.runs->runs.empty());
    // The third form is complete and has started a run. Its success is what lets go of the typed
    // values, so the reply has to come before the last check.
    f.reply(int(f.runs->runs.size()) - 1, QString("{}"));
    EXPECT_EQ(f.pane->unsavedWork(), std::nullopt) << "the store was added";
}

TEST(KnowledgeViewControllerActions, AConfluenceTestAddsTheWikiCheck) {
    KnowledgePaneFixture f;
    // The status has no Confluence record: the list entry's is used (a password sign-in).
    f.showWith(
        R"({"sources":[{"name":"wiki","kind":"confluence","confluence":{"auth":{"method":"password"}}}]})",
        R"({"sources":[{"name":"wiki","store":"sqlite"}]})");
    f.view.selectRow(0);
    // Test on a Confluence source takes two runs, one after the other: the engine's own test, then
    // the check of the wiki. The final status joins both results.
    f.view.actions.test();
    EXPECT_EQ(f.view.status.text, "Testing wiki…");
    f.reply(QStringList{"knowledge", "test", "wiki", "--json"},
            QString(R"({"source":"wiki","ok":false,"checks":[]})"));
    // Looked up only after the first reply, because pressing Test starts a single run and the wiki
    // check follows its answer, even when that answer is a failure.
    const int wiki = lastRunStartingWith(f, {"knowledge", "confluence", "test", "wiki"});
    ASSERT_GE(wiki, 0);
    // The flag follows from the "password" method in the list entry; without that record the pane
    // could not tell which sign-in the wiki uses.
    EXPECT_TRUE(f.runs->runs[size_t(wiki)].arguments.contains("--password-handed"));
    f.reply(wiki, QString(R"({"type":"test","url":"https://w.example"})"));
    EXPECT_TRUE(f.view.status.text.startsWith("wiki failed.\n\nWiki check:\n"))
        << f.view.status.text.toStdString();
    EXPECT_EQ(f.view.status.tone, ui::Tone::red);  // a good wiki check does not mend a failed test
    EXPECT_FALSE(f.pane->working());
    // Testing changes no source, so listeners are told nothing.
    EXPECT_TRUE(f.announcements().isEmpty());
}

// A saved source at a plain http:// address: Test asks, as adding and updating do, before its kept
// sign-in goes there; "Cancel" sends nothing. An https:// address, or one in another case of "http", asks
// nothing or the same.
TEST(KnowledgeViewControllerActions, AConfluenceTestOverPlainHttpAsksFirst) {
    struct Case {
        const char* name;
        QString address;
        std::optional<bool> answer;  // none: not asked
        bool runs;
    };
    // The second row has spaces around the address and an upper-case scheme. It must still count
    // as plain http, so a comparison that is exact about case or spaces would let it through
    // without a question.
    const Case cases[] = {
        {"http, cancelled", "http://wiki.internal", false, false},
        {"HTTP, sent", " HTTP://wiki.internal ", true, true},
        {"https", "https://wiki.example", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnowledgePaneFixture f;
        f.showWith(R"({"sources":[{"name":"wiki","kind":"confluence","confluence":{"baseUrl":")" + c.address +
                       R"(","auth":{"method":"token"}}}]})",
                   R"({"sources":[{"name":"wiki","store":"sqlite"}]})");
        f.view.selectRow(0);
        // Counted after showWith, whose own reads are already in the list, so the difference is
        // what Test alone has started.
        const size_t before = f.runs->runs.size();
        if (c.answer) f.dialogs.confirmations = {*c.answer};
        f.view.actions.test();
        EXPECT_EQ(f.dialogs.asked,
                  c.answer ? QStringList{"confirmPlainHttpSignIn: " + c.address.trimmed()} : QStringList{});
        EXPECT_EQ(f.runs->runs.size(), before + (c.runs ? 1u : 0u));
        EXPECT_EQ(f.pane->working(), c.runs);
    }
}

TEST(KnowledgeViewControllerActions, RemovalTellsARefusalFromAPasswordLeftInTheKeyring) {
    struct Case {
        const char* name;
        Result<QString, ExtensionRunError> engine;
        QStringList failingRemovals;
        ui::StatusText status;
        bool forgotten;
    };
    const QString keyringError = "The password of team could not be deleted: the keyring refused access.";
    // The engine and the keyring can fail separately. In the last row the source is really gone
    // and only its password remains, so the status is red but starts with "Removed team.", and
    // everything else goes as in a plain removal.
    const Case cases[] = {
        {"removed", QString("{}"), {}, {"Removed team.", ui::Tone::secondary}, true},
        {"refused", engineFailure("in use"), {}, {"in use", ui::Tone::red}, false},
        {"removed, password left",
         QString("{}"),
         {"kb/team"},
         {"Removed team. " + keyringError, ui::Tone::red},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnowledgePaneFixture f;
        f.secrets->values = {{"kb/team", "pw"}};
        f.secrets->failingRemovals = c.failingRemovals;
        // Roots are remembered beforehand so that the test can see whether the removal forgets
        // them; a refused removal must keep them for a later update.
        KnowledgeDocumentLinks::remember(KnowledgeDocumentRoots{{"/d"}, {}}, "team", f.preferences);
        f.showWith(R"({"sources":[{"name":"team","store":"postgres","kind":"documents"}]})");
        f.view.selectRow(0);
        // No confirmation is queued yet, so this first attempt counts as declined and the run
        // count stays at the three reads made by showWith.
        f.view.actions.remove();
        EXPECT_EQ(f.dialogs.asked, (QStringList{"confirmRemove: team"}));
        EXPECT_TRUE(f.runs->runs.size() == 3u);  // cancelled: nothing sent

        f.dialogs.confirmations = {true};
        f.view.actions.remove();
        f.reply(QStringList{"knowledge", "remove", "team", "--json"}, c.engine);
        EXPECT_EQ(f.view.status, c.status);
        // Forgetting the roots, announcing and reading again depend on the engine's answer alone.
        // The keyring's refusal in the third row changes the status and nothing else.
        EXPECT_EQ(KnowledgeDocumentLinks::load(f.preferences).contains("team"), !c.forgotten);
        EXPECT_EQ(f.announcements().size(), c.forgotten ? 1 : 0);
        EXPECT_EQ(f.pendingCount(), c.forgotten ? 3 : 0);
        EXPECT_FALSE(f.pane->working());
    }
}

TEST(KnowledgeViewControllerActions, TheRebuildCycle) {
    // A plan that is not null leads to a question before anything is rebuilt, while "plan":null
    // means there is nothing to do. The same text serves both the declined and the accepted round.
    const QString plan =
        R"({"plan":{"from":"a","to":"b","destination":{"kind":"sqlite"},)"
        R"("work":{"sections":1,"requests":0,"seconds":1,"basis":"b"},)"
        R"("rollback":{"available":true,"how":"h"},"resume":{"supported":true,"text":"t"}}})";
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[{"name":"pg","shipped":true},{"name":"mine"}]})");
    // A shipped bundle is copied: the name is asked first, and a cancel starts nothing.
    f.view.selectRow(0);
    // No name is queued, so the question is cancelled. The status still holds the count from the
    // load and no run joins the first three, which shows that the name comes before the plan.
    f.pane->rebuildWithProfile();
    EXPECT_EQ(f.dialogs.asked.last(),
              "askName: pg-org | Name the copy | The bundle shipped with the app is never "
              "changed. The copy is indexed with the default for new sources.");
    EXPECT_EQ(f.view.status.text, "2 sources.");
    EXPECT_EQ(f.runs->runs.size(), 3u);

    f.view.selectRow(1);
    // A source that is not shipped is rebuilt in place, so no name is asked and the plan is
    // requested at once.
    f.pane->rebuildWithProfile();
    EXPECT_EQ(f.view.status.text, "Checking what a rebuild of mine would do. Nothing is sent or changed.");
    const QStringList planArguments = {"knowledge", "rebuild", "mine", "--embedding", "default", "--json"};
    f.reply(planArguments, QString(R"({"plan":null})"));
    EXPECT_EQ(f.view.status.text, "mine already uses this profile, so there is nothing to rebuild.");
    EXPECT_EQ(f.dialogs.rebuildPlans.size(), 0);

    f.pane->rebuildWithProfile();
    // The confirmation queue is empty, which declines the plan, so the sentence says nothing was
    // changed and not that something failed.
    f.reply(planArguments, plan);  // declined
    EXPECT_EQ(f.view.status.text, "Nothing was changed.");

    f.dialogs.confirmations = {true};
    f.pane->rebuildWithProfile();
    f.reply(planArguments, plan);
    ASSERT_FALSE(f.runs->runs.empty());
    // The rebuild is the plan's command with "--yes" added. Without that flag the engine only
    // describes the work, so the flag may appear only after the confirmation.
    EXPECT_EQ(f.runs->runs.back().arguments,
              (QStringList{"knowledge", "rebuild", "mine", "--embedding", "default", "--yes", "--json"}));
    EXPECT_TRUE(f.runs->runs.back().streamed);
    EXPECT_EQ(f.view.progress.text, "Rebuilding mine…");
    EXPECT_TRUE(f.pane->working());

    f.reply(int(f.runs->runs.size()) - 1, engineFailure("no"));
    // The failed rebuild is followed by a status that reports a previous index for "mine", and the
    // menu then offers Roll Back for the row that is still selected.
    f.answerReads(R"({"sources":[{"name":"pg","shipped":true},{"name":"mine"}]})",
                  R"({"sources":[{"name":"mine","store":"sqlite","previousIndex":true}]})");
    f.view.actions.more();
    EXPECT_TRUE(f.view.pick("Roll Back"));
    f.reply(QStringList{"knowledge", "rollback", "mine", "--json"},
            QString(R"({"retained":{"text":"Kept x."}})"));
    EXPECT_EQ(f.view.status,
              (ui::StatusText{"mine is back on its previous index.\nKept x.", ui::Tone::secondary}));
    f.dialogs.confirmations = {true};
    f.pane->finishRebuild();
    EXPECT_EQ(f.dialogs.asked.last(), "confirmFinish: mine");
    f.reply(lastRunStartingWith(f, {"knowledge", "rebuild", "mine", "--finish"}), QString("[]"));
    // The reply "[]" brings no further text, so the sentence ends in the line break that would
    // have come before it.
    EXPECT_EQ(f.view.status.text, "The rollback window of mine has ended.\n");
}

TEST(KnowledgeViewControllerActions, AWebsiteSheetKeepsThePaneBusyUntilItCloses) {
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[{"name":"site","kind":"website","website":{"seeds":["https://docs.example/a/"],
               "host":"docs.example","mode":"section","includePaths":["/a/"]}}]})");
    f.view.actions.addSource();
    ASSERT_TRUE(f.view.pick("Website…"));
    ASSERT_EQ(f.dialogs.websiteSheets.size(), 1);
    // The session is held here so that its flags can be read while the sheet is open. An add
    // starts with the embedding free to choose; the update further down has it locked.
    const auto adding = f.dialogs.websiteSheets[0].session;
    EXPECT_TRUE(adding->kind().isAdd());
    EXPECT_FALSE(adding->embeddingLocked());
    EXPECT_EQ(f.dialogs.websiteSheets[0].parent, &f.view.window);
    EXPECT_TRUE(f.pane->working());
    // A second sheet cannot open over it.
    f.pane->addWebsite();
    f.pane->addConfluence();
    // Both calls are dropped without a question: the list still holds just the first sheet,
    // because the open one keeps the pane working.
    EXPECT_EQ(f.dialogs.asked, (QStringList{"website"}));
    f.dialogs.websiteSheets[0].close();
    EXPECT_FALSE(f.pane->working());
    EXPECT_FALSE(f.pane->websiteSession());

    // Updating a source the status list does not describe: the form comes from the list's summary.
    f.view.selectRow(0);
    f.view.actions.update();
    ASSERT_EQ(f.dialogs.websiteSheets.size(), 2);
    const auto updating = f.dialogs.websiteSheets[1].session;
    EXPECT_EQ(updating->kind().name(), "site");
    EXPECT_TRUE(updating->embeddingLocked());
    // The status given to showWith has no entry for the site, so the address is the first seed of
    // the list's website summary.
    EXPECT_EQ(updating->form().url, "https://docs.example/a/");
    // The index run ended: announced, notified and read again.
    updating->onFinished(true);
    // The reports arrive in the order of a real run, the command's end and then the index outcome.
    // Together they queue one set of three reads, not two.
    updating->onIndexFinished(WorkEvent::Outcome::finished);
    EXPECT_EQ(f.pendingCount(), 3);
    // The notification is delivered later than the report, so pending events have to run before it
    // is read.
    f.settle();
    EXPECT_EQ(f.notifications.centre->bodies, (QStringList{"site: indexing finished"}));
    // Another source selected: the update's run is stopped, the sheet stays.
    f.answerReads(R"({"sources":[{"name":"site","kind":"website"},{"name":"other"}]})");
    f.view.selectRow(1);
    EXPECT_EQ(f.pane->websiteSession(), updating);
    EXPECT_TRUE(f.pane->working());
    // A replaced session's late reports and close change nothing.
    const auto close = f.dialogs.websiteSheets[1].close;
    close();
    EXPECT_FALSE(f.pane->working());
    // The same report queued three reads while the sheet was open. Now it queues none, because the
    // pane listens only to the session it currently holds; a report from a closed sheet must not
    // reload the list.
    updating->onFinished(true);
    EXPECT_EQ(f.pendingCount(), 0);
}

TEST(KnowledgeViewControllerActions, AConfluenceSourceIsAnnouncedUnderTheNameItWasMadeWith) {
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[]})");
    f.pane->addConfluence();
    ASSERT_EQ(f.dialogs.confluenceSheets.size(), 1);
    const auto session = f.dialogs.confluenceSheets[0].session;
    EXPECT_TRUE(session->kind().isAdd());
    auto form = session->form();
    // An add has no source name when its sheet opens, so the name has to be read from the form
    // when the run ends. A name taken at opening would leave the notification without one.
    form.name = "typed-later";
    session->setForm(form);
    // The outcome picks the wording: stopped gives "indexing stopped", where finished gives
    // "indexing finished".
    session->onIndexFinished(WorkEvent::Outcome::stopped);
    f.settle();
    EXPECT_EQ(f.notifications.centre->bodies, (QStringList{"typed-later: indexing stopped"}));
}

// Quit names an open sheet that holds what was typed and never taken, by what it adds or updates; a sheet
// opened and left as it came, or closed, holds nothing.
TEST(KnowledgeViewControllerActions, QuitNamesAnOpenSheetTypedIn) {
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[{"name":"site","kind":"website"}]})");
    EXPECT_EQ(f.pane->unsavedWork(), std::nullopt);

    f.pane->addConfluence();
    ASSERT_EQ(f.dialogs.confluenceSheets.size(), 1);
    const auto wiki = f.dialogs.confluenceSheets[0].session;
    EXPECT_EQ(f.pane->unsavedWork(), std::nullopt) << "opened, nothing typed";
    KnowledgeConfluenceForm typed = wiki->form();
    typed.name = "team-wiki";
    typed.url = "https://wiki.example";
    // The form is copied, changed and put back, and the session then differs from how it opened.
    // That difference is what counts as typed work.
    wiki->setForm(typed);
    EXPECT_EQ(f.pane->unsavedWork(),
              std::optional<QString>("A Confluence wiki typed in Knowledge, not added yet"));
    f.dialogs.confluenceSheets[0].close();
    EXPECT_EQ(f.pane->unsavedWork(), std::nullopt) << "closed";

    f.pane->addWebsite();
    ASSERT_EQ(f.dialogs.websiteSheets.size(), 1);
    // Fields not named here keep their defaults; a name and an address are enough to count as
    // typed.
    f.dialogs.websiteSheets[0].session->replaceForm({.name = "docs", .url = "https://docs.example/"});
    EXPECT_EQ(f.pane->unsavedWork(), std::optional<QString>("A website typed in Knowledge, not added yet"));
    f.dialogs.websiteSheets[0].close();

    f.view.selectRow(0);
    f.view.actions.update();
    ASSERT_EQ(f.dialogs.websiteSheets.size(), 2);
    const auto updating = f.dialogs.websiteSheets[1].session;
    // An update opens with its fields already filled from the source. That filled form is the
    // starting point, so it does not count as typed.
    EXPECT_EQ(f.pane->unsavedWork(), std::nullopt);
    KnowledgeWebsiteForm changed = updating->form();
    // One changed field is enough, and the sentence now names the source, because an update has
    // one from the start.
    changed.maxPages = "50";
    updating->replaceForm(changed);
    EXPECT_EQ(f.pane->unsavedWork(),
              std::optional<QString>("Changes to site typed in Knowledge, not saved yet"));
}

}  // namespace
}  // namespace knowledge_view_controller_actions_test
}  // namespace quenmar::test

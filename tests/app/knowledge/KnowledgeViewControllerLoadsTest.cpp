// The knowledge pane's streamed loads over held engine runs: the arguments each action gives, progress,
// Stop, the end of a run (status, roots, announcement, notification, reload), the typed-name rule, the
// update of a documents source, the rerun after unverified downloads, and the whole-source replacement.

#include "app/knowledge/KnowledgePaneFixture.h"
#include "app/knowledge/core/KnowledgeDocumentLinks.h"
#include "support/GTestQtPrinters.h"

#include <QDir>
#include <QTemporaryDir>

namespace quenmar::test {
namespace knowledge_view_controller_loads_test {
namespace {

// Follows loads that report while they run, from the dialogs through the engine's arguments to
// what the pane shows at the end. A test queues the answers, triggers an action and takes the
// newest streamed run; it may then start that run, send it lines or stop it before replying. The
// reply decides the status, the announcement and the notification, and in two cases leads on to a
// second attempt: a confirmed rerun or a whole replacement. Reads are not streamed, so they never
// count as loads here.
const QString progressLine = R"({"type":"progress","stage":"embed","done":1200,"of":3400})";
const QString nameRule =
    "A name may contain letters, numbers, dot, dash and underscore, and must start with a letter or number.";

// Gives the newest load and passes over the plain reads around it, or -1 when no load was started.
// An index goes stale once another load starts, so the tests look it up again after each one.
int lastStreamed(const KnowledgePaneFixture& f) {
    for (int i = int(f.runs->runs.size()) - 1; i >= 0; --i)
        if (f.runs->runs[size_t(i)].streamed) return i;
    return -1;
}

TEST(KnowledgeViewControllerLoads, AddingDocumentsRunsToTheEnd) {
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[]})");
    f.dialogs.documents.push_back(KnowledgeDocumentRoots{{"/home/me/docs"}, {"/home/me/a.md"}});
    f.dialogs.names.push_back(QString("my-docs"));
    f.view.actions.addSource();
    ASSERT_TRUE(f.view.pick("Documents (files or folders)…"));
    // The suggested name is the last part of the chosen folder, so "/home/me/docs" gives "docs";
    // the typed name replaces it.
    EXPECT_EQ(f.dialogs.asked,
              (QStringList{"chooseDocuments: Choose a folder, or HTML, Word, PDF, Markdown and text files",
                           "askName: docs | Name this source | Reading docs."}));
    const int run = lastStreamed(f);
    ASSERT_GE(run, 0);
    EXPECT_EQ(f.runs->runs[size_t(run)].arguments,
              (QStringList{"knowledge", "add", "my-docs", "--folder", "/home/me/docs", "--file",
                           "/home/me/a.md", "--json"}));
    EXPECT_EQ(f.view.progress, (KnowledgeProgressLook{"Reading documents into my-docs…", true, false, true}));
    EXPECT_EQ(f.view.status.text, "");
    // Starting the run hands the pane a live engine. Stop has something to act on only from here,
    // and the events must settle before the pane shows it.
    f.runs->start(size_t(run));
    f.settle();
    EXPECT_TRUE(f.view.progress.stopShown);
    f.runs->emitLine(size_t(run), progressLine);
    f.settle();
    // The stage "embed" picks the words and the counts get thousands separators, so 1200 of 3400
    // reads "1,200 of 3,400".
    EXPECT_EQ(f.view.progress.text, "Embedding sections: 1,200 of 3,400");

    f.reply(run, QString(R"({"chunks":40,"documents":{"total":3}})"));
    EXPECT_EQ(f.view.status,
              (ui::StatusText{"my-docs now has 3 documents, 40 sections.", ui::Tone::secondary}));
    // The progress goes back to its default look, so neither the last count nor Stop remains after
    // the end.
    EXPECT_EQ(f.view.progress, KnowledgeProgressLook{});
    EXPECT_FALSE(f.pane->working());
    // The roots are kept under the typed name, so that a later update knows where the documents
    // came from.
    EXPECT_EQ(KnowledgeDocumentLinks::load(f.preferences).value("my-docs"),
              (KnowledgeDocumentRoots{{"/home/me/docs"}, {"/home/me/a.md"}}));
    EXPECT_EQ(f.announcements(), (QList<QStringList>{{"my-docs"}}));
    EXPECT_EQ(f.pendingCount(), 3);  // the list is read again
    f.settle();
    EXPECT_EQ(f.notifications.centre->bodies, (QStringList{"my-docs: indexing finished"}));
}

TEST(KnowledgeViewControllerLoads, StopEndsTheRunAsStopped) {
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[]})");
    f.dialogs.files.push_back(QString("/b/vendor.qnb"));
    f.dialogs.names.push_back(QString("vendor"));
    f.pane->addBundle();
    const int run = lastStreamed(f);
    ASSERT_GE(run, 0);
    EXPECT_EQ(f.runs->runs[size_t(run)].arguments,
              (QStringList{"knowledge", "add", "vendor", "--bundle", "/b/vendor.qnb", "--json"}));
    f.pane->stop();  // no engine yet: nothing to stop
    const auto engine = f.runs->start(size_t(run));
    f.settle();
    f.view.actions.stop();
    // One termination for two calls to stop, because the call made before the engine started did
    // nothing and was not saved up for later.
    EXPECT_EQ(engine->terminations, 1);
    EXPECT_EQ(f.view.progress, (KnowledgeProgressLook{"Stopping…", true, true, false}));
    // A terminated engine reports a failure like any other. Because Stop was pressed, the pane
    // shows its own sentence in the secondary tone in place of the red error text.
    f.reply(run, engineFailure("terminated"));
    EXPECT_EQ(f.view.status, (ui::StatusText{"Stopped. Press Test to see what the source holds, and import "
                                             "again to finish.",
                                             ui::Tone::secondary}));
    // A stopped load is announced just like a finished one, since the source may already hold part
    // of the bundle.
    EXPECT_EQ(f.announcements(), (QList<QStringList>{{"vendor"}}));
    f.settle();
    EXPECT_EQ(f.notifications.centre->bodies, (QStringList{"vendor: indexing stopped"}));
}

TEST(KnowledgeViewControllerLoads, TypedNamesFollowTheRule) {
    // The valid name starts with a digit and uses all three permitted signs. The others fail in
    // turn on a leading dash, a space, a sign outside the rule and an empty name.
    const std::pair<QString, bool> names[] = {
        {"9.docs-v_2", true}, {"-docs", false}, {"my docs", false}, {"docs!", false}, {"", false}};
    for (const auto& [name, valid] : names) {
        KnowledgePaneFixture f;
        f.dialogs.files.push_back(QString("/b/x.sqlite"));
        f.dialogs.names.push_back(name);
        f.pane->addBundle();
        EXPECT_EQ(lastStreamed(f) >= 0, valid) << name.toStdString();
        if (!valid) {
            EXPECT_EQ(f.view.status, (ui::StatusText{nameRule, ui::Tone::red}));
        }
    }
    // A cancelled name starts nothing and says nothing.
    KnowledgePaneFixture f;
    f.dialogs.files.push_back(QString("/b/x.sqlite"));
    // With no name queued the question is cancelled. That differs from the empty name above, which
    // was entered and is therefore refused in red.
    f.pane->addBundle();
    EXPECT_TRUE(f.runs->runs.empty());
    EXPECT_EQ(f.view.status.text, "");
}

TEST(KnowledgeViewControllerLoads, UpdatingDocumentsWhoseFolderIsGone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This path is never created, so the source's only recorded root does not exist.
    const QString gone = dir.filePath("gone");
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[{"name":"notes","kind":"documents"}]})",
               QString(R"({"sources":[{"name":"notes","store":"sqlite","roots":["%1"]}]})").arg(gone));
    f.view.selectRow(0);
    f.view.actions.update();
    const QString sentence =
        "notes was made from " + gone + ", which no longer exists. Choose where its documents are now.";
    // No documents are queued, so the choice is cancelled. The sentence serves both as the
    // question's text and as the status.
    EXPECT_EQ(f.dialogs.asked, (QStringList{"chooseDocuments: " + sentence}));
    EXPECT_EQ(f.view.status, (ui::StatusText{sentence, ui::Tone::red}));  // stays after the cancel
    EXPECT_EQ(lastStreamed(f), -1);

    // Chosen anew: a folder, so the removal box is offered and "--sync" passed.
    ASSERT_TRUE(QDir(dir.path()).mkdir("moved"));
    f.dialogs.documents.push_back(KnowledgeDocumentRoots{{dir.filePath("moved")}, {}});
    // The answer true stands for the removal box being ticked, and that is what adds "--sync" to
    // the arguments below.
    f.dialogs.documentUpdates.push_back(true);
    f.view.actions.update();
    EXPECT_EQ(f.dialogs.asked.last(),
              "confirmDocumentUpdate: notes | " + dir.filePath("moved") + " | removable");
    EXPECT_EQ(
        f.runs->runs[size_t(lastStreamed(f))].arguments,
        (QStringList{"knowledge", "import", "notes", "--folder", dir.filePath("moved"), "--sync", "--json"}));
    EXPECT_EQ(f.view.progress.text, "Updating notes…");
}

TEST(KnowledgeViewControllerLoads, UpdatingDocumentsMadeOfFilesNeverSyncs) {
    QTemporaryDir dir;
    KnowledgePaneFixture f;
    // The status lists no roots for this source, so the update has to take them from what was
    // remembered at an earlier load.
    KnowledgeDocumentLinks::remember(KnowledgeDocumentRoots{{}, {dir.filePath("a.md")}}, "notes",
                                     f.preferences);
    f.showWith(R"({"sources":[{"name":"notes","kind":"documents"}]})");
    f.view.selectRow(0);
    // The box is answered with true on purpose: a source made of single files is shown as "fixed",
    // and "--sync" must stay out of the arguments even so.
    f.dialogs.documentUpdates.push_back(true);
    f.pane->updateDocuments();
    EXPECT_EQ(f.dialogs.asked,
              (QStringList{"confirmDocumentUpdate: notes | " + dir.filePath("a.md") + " | fixed"}));
    EXPECT_EQ(f.runs->runs[size_t(lastStreamed(f))].arguments,
              (QStringList{"knowledge", "import", "notes", "--file", dir.filePath("a.md"), "--json"}));
}

TEST(KnowledgeViewControllerLoads, UnverifiedDownloadsAreBuiltOnceConfirmed) {
    // A sha256 is 64 hexadecimal digits long, so this made-up one has the right length to be read
    // out of the refusal.
    const QString sha = QString(64, 'a');
    const QString refusal =
        "postgresql-15.1.tar.bz2 has no published sha256 on ftp.postgresql.org; downloaded over "
        "https, sha256 " +
        sha;
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[]})");
    f.dialogs.versions.push_back(QStringList{"17", "15"});
    // One confirmation only. If the pane asked again after the second refusal, the extra question
    // would show in the count of what was asked.
    f.dialogs.confirmations = {true};
    f.pane->addPostgresqlDocs();
    EXPECT_EQ(f.dialogs.asked, (QStringList{"chooseVersions: "}));
    int run = lastStreamed(f);
    // The argument lists the versions in ascending order, "15,17", while the progress text keeps
    // the order in which they were chosen, "17, 15".
    const QStringList first = {"knowledge", "add", "postgresql-docs", "--postgresql", "15,17", "--json"};
    EXPECT_EQ(f.runs->runs[size_t(run)].arguments, first);
    EXPECT_EQ(f.view.progress.text, "Building PostgreSQL 17, 15 documentation in postgresql-docs…");
    f.reply(run, engineFailure(refusal));
    EXPECT_EQ(f.dialogs.asked.last(), "confirmUnverified: postgresql-15.1.tar.bz2");
    run = lastStreamed(f);
    // The file name and hash are taken from the refusal text and passed on, so the consent covers
    // the download that was shown and not whatever a later one brings.
    EXPECT_EQ(f.runs->runs[size_t(run)].arguments,
              first + QStringList({"--allow-unverified-docs-tarball", "--unverified-sha256",
                                   "postgresql-15.1.tar.bz2=" + sha}));
    EXPECT_EQ(f.view.progress.text, "Building PostgreSQL 17, 15 documentation in postgresql-docs…");
    // Refused again: a plain failure, no second question.
    f.reply(run, engineFailure(refusal));
    EXPECT_EQ(f.view.status, (ui::StatusText{refusal, ui::Tone::red}));
    EXPECT_EQ(f.dialogs.asked.size(), 2);
    f.settle();
    // Two runs, one notification: the first refusal led to a rerun and was not an end, so only the
    // second one is reported.
    EXPECT_EQ(f.notifications.centre->bodies, (QStringList{"postgresql-docs: indexing stopped: failed"}));

    // No version chosen.
    f.dialogs.versions.push_back(QStringList{});
    f.pane->addPostgresqlDocs();
    EXPECT_EQ(f.view.status, (ui::StatusText{"Choose at least one PostgreSQL version.", ui::Tone::red}));
}

TEST(KnowledgeViewControllerLoads, ARefusedBundleIsOfferedAsAWholeReplacementOnce) {
    const QString mismatch = "The bundle uses another embedding model; load it with --replace.";
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[{"name":"vendor"}]})");
    f.view.selectRow(0);
    f.dialogs.files.push_back(QString("/b/new.qnb"));
    f.view.actions.update();
    // The list entry has no kind, so Update asks for a bundle file and not for documents.
    EXPECT_EQ(f.dialogs.asked, (QStringList{"openFile: Choose a bundle to load into vendor | sqlite,qnb"}));
    EXPECT_EQ(f.view.progress.text, "Adding versions to vendor…");
    f.reply(lastStreamed(f), engineFailure(mismatch));
    // The offer keeps both the source and the path, so Replace can run without asking for the file
    // again.
    EXPECT_EQ(f.pane->replaceOffer(), (KnowledgeExtension::ReplaceOffer{"vendor", "/b/new.qnb"}));
    EXPECT_TRUE(f.view.buttons[KnowledgeButton::replace].shown);

    f.dialogs.confirmations = {true};
    f.view.actions.replace();
    EXPECT_EQ(
        f.runs->runs[size_t(lastStreamed(f))].arguments,
        (QStringList{"knowledge", "import", "vendor", "--bundle", "/b/new.qnb", "--replace", "--json"}));
    // The offer goes as soon as the replacement starts, so it cannot be used twice.
    EXPECT_FALSE(f.view.buttons[KnowledgeButton::replace].shown);
    // The same refusal after a replacement makes no new offer. Otherwise the pane could go on
    // offering a step that has just failed.
    f.reply(lastStreamed(f), engineFailure(mismatch));
    EXPECT_FALSE(f.pane->replaceOffer());
    EXPECT_FALSE(f.view.buttons[KnowledgeButton::replace].shown);
}

TEST(KnowledgeViewControllerLoads, WhatWasNotIndexedSelectsTheSourceAfterTheReload) {
    KnowledgePaneFixture f;
    f.showWith(R"({"sources":[{"name":"a"},{"name":"b"}]})");
    f.view.selectRow(0);
    f.dialogs.documents.push_back(KnowledgeDocumentRoots{{"/d"}, {}});
    // The typed name is that of the second source while the first is selected, so a selection that
    // merely stayed put would show up as row 0.
    f.dialogs.names.push_back(QString("b"));
    f.pane->addDocuments();
    f.reply(lastStreamed(f),
            QString(R"({"chunks":2,"documents":{"total":1},"unindexed":{"sections":2,"documents":1}})"));
    EXPECT_TRUE(f.view.status.text.contains("Not searchable:"));
    // The row can only be chosen once the new list is in. "b" is at index 1 there, so the sentence
    // about what is not searchable stands beside the source it concerns.
    f.answerReads(R"({"sources":[{"name":"a"},{"name":"b"}]})");
    EXPECT_EQ(f.view.selected, 1);
}

TEST(KnowledgeViewControllerLoads, ASentenceThatAsksForTestComesWithTestShown) {
    struct Case {
        const char* what;
        bool stop;
        Result<QString, ExtensionRunError> outcome;
    };
    // Both outcomes end in a sentence that says "Press Test". In the first, documents is a plain
    // number, where the other loads give an object with a total.
    const Case cases[] = {
        {"loaded", false, QString(R"({"chunks":40,"documents":12})")},
        {"stopped", true, engineFailure("terminated")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KnowledgePaneFixture f;
        f.showWith(R"({"sources":[{"name":"a"}]})");
        // Nothing is selected at this point, so Test is hidden, and the sentence would ask for a
        // button that is not there.
        EXPECT_FALSE(f.view.buttons[KnowledgeButton::test].shown);
        f.dialogs.files.push_back(QString("/b/vendor.qnb"));
        f.dialogs.names.push_back(QString("vendor"));
        f.pane->addBundle();
        const int run = lastStreamed(f);
        ASSERT_GE(run, 0);
        f.runs->start(size_t(run));
        f.settle();
        // Stop has to come after the start has settled, because without an engine it does nothing
        // and the failure would then be shown as an error.
        if (c.stop) f.view.actions.stop();
        f.reply(run, c.outcome);
        EXPECT_TRUE(f.view.status.text.contains("Press Test")) << f.view.status.text.toStdString();
        // The new source first appears in this reload, as the second entry, so it becomes row 1
        // and Test is shown for it. The sentence must survive the reload, which otherwise shows a
        // count of sources.
        f.answerReads(R"({"sources":[{"name":"a"},{"name":"vendor"}]})");
        EXPECT_EQ(f.view.selected, 1);
        EXPECT_TRUE(f.view.buttons[KnowledgeButton::test].shown);
        EXPECT_TRUE(f.view.status.text.contains("Press Test"));
    }
}

}  // namespace
}  // namespace knowledge_view_controller_loads_test
}  // namespace quenmar::test

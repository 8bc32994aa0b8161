// The knowledge pane over the real gateway and engine processes (the scripted fake engine): adding
// documents from the Add menu to the reads that follow.

#include "app/engine/EngineTestSupport.h"
#include "app/knowledge/KnowledgeViewController.h"
#include "app/knowledge/core/KnowledgeDocumentLinks.h"
#include "app/knowledge/core/KnowledgeSourcesAnnouncer.h"
#include "support/FakeClock.h"
#include "support/GTestQtPrinters.h"
#include "support/WaitUntil.h"
#include "support/knowledge/RecordingKnowledgePaneView.h"
#include "support/knowledge/RecordingWorkCentre.h"
#include "support/knowledge/ScriptedKnowledgeDialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Runs one add through the real gateway and a scripted engine process, from the menu choice to the
// reads that refresh the list. The dialogs answer from queues filled beforehand, the pane starts
// the engine, and the engine's last output line becomes the status sentence. Success then stores
// the chosen roots, announces the source and starts three reads. Processes answer in their own
// time, so the test waits on conditions before it checks any results.
TEST(KnowledgeViewControllerEngine, AddingDocumentsEndToEnd) {
    FakeEngineRunner fake;
    const QByteArray list =
        R"({"sources":[{"name":"my-docs","kind":"documents","chunks":40,"documents":3}]})";
    // Replies are chosen by arguments, and "..." stands for whatever follows "add". The add prints
    // a progress line and then its result, whose total of 3 and 40 chunks become "3 documents, 40
    // sections" in the status.
    fake.engine.setScript(FakeEngineScript()
                              .when({"knowledge", "add", "..."})
                              .out(R"({"type":"progress","stage":"embed","done":1,"of":2})"
                                   "\n"
                                   R"({"chunks":40,"documents":{"total":3}})"
                                   "\n")
                              .when({"knowledge", "list", "--json"})
                              .out(list)
                              .when({"knowledge", "status", "--json"})
                              .out(R"({"sources":[]})")
                              .when({"knowledge", "embedding", "show", "--json"})
                              .out(R"({"mode":"bundled"})"));
    FakeClock clock;
    testing::RecordingKnowledgePaneView view;
    testing::ScriptedKnowledgeDialogs dialogs;
    testing::SharedWorkNotifications notifications;
    QObject listener;
    QList<QStringList> announced;
    // The announcer is reached through a static call and outlives this test, so the connection is
    // tied to the local listener and ends with it.
    QObject::connect(&KnowledgeSourcesAnnouncer::center(), &KnowledgeSourcesAnnouncer::sourcesChanged,
                     &listener, [&announced](const QStringList& names) { announced << names; });
    KnowledgeViewController pane(fake.runner, fake.preferences, clock, view, dialogs.record());

    dialogs.documents.push_back(KnowledgeDocumentRoots{{"/home/me/docs"}, {"/home/me/notes.md"}});
    dialogs.names.push_back(QString("my-docs"));
    view.actions.addSource();
    ASSERT_TRUE(view.pick("Documents (files or folders)…"));
    // All three conditions are needed. The pane stops working when the add ends, which is before
    // the reads are back; the row shows that the list arrived, and the pending count that the
    // other reads did too.
    ASSERT_TRUE(
        waitUntil([&] { return !pane.working() && view.rows.size() == 1 && pane.pendingReads() == 0; }));

    const QList<FakeEngineRun> runs = fake.engine.runs();
    // One add and three reads. A higher count would mean that the list was read twice for one
    // change.
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].arguments, (QStringList{"knowledge", "add", "my-docs", "--folder", "/home/me/docs",
                                              "--file", "/home/me/notes.md", "--json"}));
    QStringList reads;
    for (const FakeEngineRun& run : runs.mid(1)) reads << run.arguments.join(' ');
    // The three reads are not bound to an order, so they are sorted before the comparison; only
    // the add has a fixed place, at the front.
    reads.sort();
    EXPECT_EQ(reads, (QStringList{"knowledge embedding show --json", "knowledge list --json",
                                  "knowledge status --json"}));
    EXPECT_EQ(KnowledgeDocumentLinks::load(fake.preferences).value("my-docs"),
              (KnowledgeDocumentRoots{{"/home/me/docs"}, {"/home/me/notes.md"}}));
    EXPECT_EQ(announced, (QList<QStringList>{{"my-docs"}}));
    EXPECT_EQ(view.status,
              (ui::StatusText{"my-docs now has 3 documents, 40 sections.", ui::Tone::secondary}));
    // The notification comes by a separate path and may arrive after the reads have settled, so it
    // gets a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return !notifications.centre->bodies.isEmpty(); }));
    EXPECT_EQ(notifications.centre->bodies, QStringList{"my-docs: indexing finished"});
}

}  // namespace
}  // namespace quenmar::test

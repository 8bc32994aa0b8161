/*
 * Types /knowledge commands and checks what they leave behind: the note in the transcript, the
 * session's knowledge list and the engine reads they started. A test types a command and then
 * answers the pending read, which it picks by its argument list. The session's list is optional:
 * no value leaves the choice of sources automatic, an empty list ends it, and names replace it.
 * Names not in the stored catalogue lead to a reload through the fake host, which some tests
 * answer by hand and one leaves to a scripted engine.
 */
#include "SourceCommandsFixture.h"
#include "app/engine/EngineTestSupport.h"
#include "app/engine/ExtensionFailure.h"
#include "app/knowledge/core/KnowledgeDocumentLinks.h"
#include "app/knowledge/core/KnowledgeText.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

const QString addedFiles = QStringLiteral(
    "Remove the added files first. They can only be asked about without a system or knowledge source "
    "attached.");

// The argument list is also the key: runsOf() and answer() find a read by it, so it has to match
// what the command passes word for word.
QStringList status(const QString& name) {
    return {"knowledge", "status", name, "--json"};
}

QString statusReply(const QString& name, const QStringList& roots) {
    return QString::fromUtf8(
        QJsonDocument(
            QJsonObject{{"sources", QJsonArray{QJsonObject{{"name", name},
                                                           {"store", "sqlite"},
                                                           {"roots", QJsonArray::fromStringList(roots)}}}}})
            .toJson(QJsonDocument::Compact));
}

class AssistKnowledgeCommandsTest : public SourceCommandsFixture {};

TEST_F(AssistKnowledgeCommandsTest, NotesThatNeedNoRead) {
    const QString usage = QStringLiteral("/knowledge <name>…: Read Knowledge\n");
    struct Case {
        const char* name;
        bool withSession;
        bool withFile;
        std::optional<QStringList> sources;  // of the catalogue's entry; none: no entry
        std::optional<QString> policyReason;
        const char* text;
        QString note;
        // Compared as an optional: no value means the session's choice was never made, a present
        // empty list that it was switched off, and the two are not equal.
        std::optional<QStringList> knowledgeAfter = std::nullopt;
    };
    // The last case types stray spaces around docs, and the note names it without them. Though
    // docs was not in use, the off still leaves an empty list behind.
    const Case cases[] = {
        {"usage", true, false, QStringList{"a", "b"}, std::nullopt, "/knowledge",
         usage + "Configured: a, b.\n\nGetting started with Knowledge:\n• Add a folder."},
        {"usage without sources", true, false, QStringList{}, std::nullopt, "/knowledge",
         usage + "None are configured yet. Add one in Settings, under Extensions.\n\nGetting started with "
                 "Knowledge:\n• Add a folder."},
        {"no entry", true, false, std::nullopt, std::nullopt, "/knowledge a",
         "/knowledge is not a command. Type /help for the ones that are."},
        {"no entry under a policy", true, false, std::nullopt, QString("Managed."), "/knowledge a",
         "/knowledge is not available. Managed."},
        {"added files", true, true, QStringList{"a"}, std::nullopt, "/knowledge a", addedFiles},
        {"nothing to stop without a session", false, false, QStringList{"a"}, std::nullopt, "/knowledge off",
         "Nothing to stop."},
        {"named source not in use", true, false, QStringList{"docs"}, std::nullopt, "/knowledge off  docs ",
         "Nothing to stop: docs is not attached.", QStringList()},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // All cases share one host, so the entry of the case before is taken out; otherwise
        // entries would pile up and a no-entry case would find one.
        host.catalogue.removeIf(
            [](const ExtensionDescription& entry) { return entry.command == "knowledge"; });
        if (each.sources)
            host.catalogue.append(
                extension("knowledge", "Knowledge", "<name>…", *each.sources, QStringList{"Add a folder."}));
        host.policyReason = each.policyReason;
        const auto conversation = conversations->makeConversation();
        if (each.withSession) conversation->session = AssistSession{};
        if (each.withFile) conversation->session->addedFiles = {{"a.txt", "text"}};
        type(conversation, each.text);
        drain();
        ASSERT_EQ(bubblesOf(*conversation).size(), 1);
        EXPECT_EQ(lastBubble(*conversation), each.note) << qPrintable(lastBubble(*conversation));
        if (each.withSession) {
            // Only an off ends the automatic choice.
            EXPECT_EQ(conversation->session->knowledge, each.knowledgeAfter);
        }
    }
    EXPECT_TRUE(mainExtensions->runs.empty());
    EXPECT_EQ(host.catalogueReloads, 0);
}

TEST_F(AssistKnowledgeCommandsTest, OffInAPostgresSessionEndsTheAutomaticChoice) {
    const auto chat = chatWith({{"pg", "prod"}});
    type(chat, "/knowledge off");
    EXPECT_TRUE(bubblesOf(*chat).isEmpty());  // waits for the automatic sources
    answer(knowledgeList,
           knowledgeListReply({{"pgdocs", "sqlite", "postgresql"}, {"other", "sqlite", "mysql"}}));
    EXPECT_EQ(
        lastBubble(*chat),
        "No longer looking documentation up from any source. What it returned stays in the conversation.");
    EXPECT_EQ(chat->session->knowledge, QStringList());

    // Nothing is left to stop now; without a PostgreSQL system nothing is read.
    type(chat, "/knowledge Off pgdocs");
    // The list is read again though the automatic choice has already ended: an attached pg source
    // is enough for that.
    answer(knowledgeList, knowledgeListReply({{"pgdocs", "sqlite", "postgresql"}}));
    EXPECT_EQ(lastBubble(*chat), "Nothing to stop: pgdocs is not attached.");
    const auto plain = chatWith({}, QStringList{"a", "b"});
    type(plain, "/knowledge OFF a");
    EXPECT_EQ(lastBubble(*plain),
              "No longer looking documentation up from a. What it returned stays in the conversation.");
    EXPECT_EQ(plain->session->knowledge, QStringList{"b"});
    // `runs` keeps answered reads too: two from the PostgreSQL chat, none from the plain one.
    EXPECT_EQ(mainExtensions->runs.size(), 2u);
}

// A word that merely starts with off is a name. An unknown name reloads the catalogue before it is
// refused; with no `catalogueRuns` the reload returns the list unchanged, hence the same three
// names in the note.
TEST_F(AssistKnowledgeCommandsTest, OfflineIsASourceName) {
    const auto chat = openChat();
    type(chat, "/knowledge offline");
    drain();
    EXPECT_EQ(host.catalogueReloads, 1);
    EXPECT_EQ(lastBubble(*chat), "There is no knowledge source called offline. Configured: a, b, docs.");
    EXPECT_FALSE(chat->session->knowledge);
}

// Newly typed names replace the attached ones instead of joining them: docs gives way to a and b,
// then a and b to docs.
TEST_F(AssistKnowledgeCommandsTest, AttachesNamesAndReadsTheirStatusesInTurn) {
    const auto chat = chatWith({}, QStringList{"docs"});
    type(chat, "/knowledge a  b");
    ASSERT_EQ(runsOf(status("a")).size(), 1u);
    EXPECT_TRUE(runsOf(status("b")).empty());                      // one after the other
    EXPECT_EQ(chat->session->knowledge, (QStringList{"a", "b"}));  // stored before the reads
    answer(status("a"), statusReply("a", {"/srv/a"}));
    // A source whose status cannot be read stays attached; it only gets no stored document roots.
    answer(status("b"), ExtensionRunError(ExtensionFailure::failed("gone")));  // skipped silently
    EXPECT_EQ(KnowledgeDocumentLinks::loadEngine(defaults).value("a"), QStringList{"/srv/a"});
    EXPECT_FALSE(KnowledgeDocumentLinks::loadEngine(defaults).contains("b"));
    EXPECT_EQ(lastBubble(*chat), KnowledgeText::replacementNote({"a", "b"}, {"docs"}) +
                                     " Only attached sources are searched; /knowledge off <name> stops it.");
    // Spelled out as well, because the comparison above takes its expected text from KnowledgeText
    // and could not notice a change there.
    EXPECT_TRUE(lastBubble(*chat).startsWith("Looking documentation up from a, b. Replaced docs: what it"));

    type(chat, "/knowledge docs");
    answer(status("docs"), statusReply("docs", {}));
    // A single name is put into the hint itself; with several, as above, a placeholder stands
    // there.
    EXPECT_EQ(lastBubble(*chat), KnowledgeText::replacementNote({"docs"}, {"a", "b"}) +
                                     " Only attached sources are searched; /knowledge off docs stops it.");

    // Without a session the note is shown all the same, and nothing is stored.
    const auto sessionless = conversations->makeConversation();
    type(sessionless, "/knowledge a");
    answer(status("a"), statusReply("a", {}));
    EXPECT_EQ(
        lastBubble(*sessionless),
        "Looking documentation up from a. Only attached sources are searched; /knowledge off a stops it.");
}

TEST_F(AssistKnowledgeCommandsTest, ANameMissingFromTheStoredCatalogueReloadsOnce) {
    test::FakeEngineRunner engine;
    QList<ExtensionDescription> fresh = host.catalogue;
    // Index 4 relies on the knowledge entry being fifth in the fixture's catalogue.
    fresh[4].sources = {"a", "z"};
    fresh[4].tips = QStringList{"Ask about z."};
    engine.engine.setScript(
        test::FakeEngineScript().when({"extensions"}).out(catalogueReply(fresh).toUtf8()));
    host.catalogueRuns = engine.runner;
    // Prepared in advance, since the status reads start inside the event loop below, where the
    // test does not answer them by hand.
    mainExtensions->replies.emplace(status("z"), statusReply("z", {"/srv/z"}));
    mainExtensions->replies.emplace(status("a"), statusReply("a", {}));
    const auto chat = openChat();

    type(chat, "/knowledge a z");
    // The loop pumps events until the note appears; the 20 seconds only bound a run in which it
    // never does.
    QDeadlineTimer deadline(20000);
    while (bubblesOf(*chat).isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_EQ(engine.engine.runCount(), 1);
    EXPECT_EQ(chat->session->knowledge, (QStringList{"a", "z"}));
    // The tips are the fresh entry's.
    EXPECT_EQ(lastBubble(*chat),
              "Looking documentation up from a, z. Only attached sources are searched; "
              "/knowledge off <name> stops it.\n\nGetting started with Knowledge:\n• Ask about z.");
    EXPECT_EQ(KnowledgeDocumentLinks::loadEngine(defaults).value("z"), QStringList{"/srv/z"});
}

// First x is missing, and the reload brings an entry whose only source is x. Then y is still
// missing, and the second reload fails, which makes the host store the empty catalogue. So the
// note says none are configured, and x is not attached although it was found.
TEST_F(AssistKnowledgeCommandsTest, EachMissingNameReloadsAgainAndAFailedReloadConfiguresNothing) {
    host.catalogueRuns = mainExtensions;
    const auto chat = openChat();
    type(chat, "/knowledge x y");
    QList<ExtensionDescription> fresh = host.catalogue;
    fresh[4].sources = {"x"};
    answer({"extensions"}, catalogueReply(fresh));
    answer({"extensions"}, ExtensionRunError(ExtensionFailure::failed("gone")));
    EXPECT_EQ(host.catalogueReloads, 2);
    EXPECT_EQ(lastBubble(*chat), "There is no knowledge source called y. None are configured yet.");
    EXPECT_FALSE(chat->session->knowledge);
}

TEST_F(AssistKnowledgeCommandsTest, EveryPathEndsWithTheChipsAndASave) {
    const auto chat = openChat();
    // Taken after openChat(), so saves made while opening do not count; the two commands add one
    // each.
    const int saves = keeper->saves;
    type(chat, "/knowledge");
    type(chat, "/knowledge a");
    answer(status("a"), statusReply("a", {}));
    EXPECT_EQ(keeper->saves, saves + 2);
    EXPECT_EQ(windowOf(*chat).chipState().attached, QStringList{"a"});
}

}  // namespace
}  // namespace quenmar::testing

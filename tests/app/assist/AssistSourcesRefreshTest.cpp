/*
 * Checks how open sessions follow changes to the Knowledge sources. An announcement makes the
 * refresher, if it is open, start an "extensions" run; the reply is merged by dropping removed
 * names from the sessions that listed them, writing a note there and replacing the host's
 * catalogue. Announcing again or closing the last holding conversation makes a running read
 * worthless, and its reply is dropped. Tests control the timing by finishing the runs in
 * mainExtensions themselves.
 */
#include "SourceCommandsFixture.h"
#include "app/engine/ExtensionFailure.h"

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

// Arguments of the run that reads the catalogue, used both to find the pending runs and to answer
// them.
const QStringList catalogueRead{"extensions"};

// Holds the steps the tests share: a reply with chosen Knowledge sources, a conversation that
// keeps the refresher open, and an announcement.
class AssistSourcesRefreshTest : public SourceCommandsFixture {
protected:
    // The catalogue once Knowledge lists these sources.
    QList<ExtensionDescription> withKnowledge(const QStringList& sources) const {
        QList<ExtensionDescription> fresh = host.catalogue;
        // Index 4 is the Knowledge entry, the last one in the fixture's catalogue. The other
        // entries stay equal, so a merge can only find differences here.
        fresh[4].sources = sources;
        return fresh;
    }
    // An Ask session was started: the refresher follows announcements from now on.
    std::shared_ptr<AssistConversation> startChat(std::optional<QStringList> knowledge) {
        const auto conversation = chatWith({}, std::move(knowledge));
        // The mark and the open() call belong together: closing a conversation closes the
        // refresher only when no other one still carries the mark.
        conversation->holdsSourcesRefresher = true;
        controller->sourcesRefresher().open();
        return conversation;
    }
    void announce() {
        // The same name is announced in every test, even where docs is what disappears. What was
        // removed follows from the catalogue read afterwards, not from the announcement.
        announcer.announceChange({"b"});
        drain();
    }
};

TEST_F(AssistSourcesRefreshTest, NothingIsReadWhileNoSessionIsOpen) {
    // Brings the refresher into being without opening it, so the announcement meets one that
    // exists but must not react.
    controller->sourcesRefresher();
    announce();
    EXPECT_TRUE(mainExtensions->runs.empty());
    EXPECT_EQ(controller->sourcesRefresher().generation, 0);
}

// Reopening from History has to open the refresher and reload the catalogue once, as sources may
// have gone while the conversation was closed.
TEST_F(AssistSourcesRefreshTest, AConversationBackFromHistoryFollowsAnnouncements) {
    const auto reopened = chatWith({}, QStringList{"a", "b"});
    reopened->holdsSourcesRefresher = true;  // as the History window marks it
    const int reloads = host.catalogueReloads;
    controller->conversationReopened();
    EXPECT_TRUE(controller->sourcesRefresher().isOpen);
    EXPECT_EQ(host.catalogueReloads, reloads + 1);
    drain();

    announce();
    ASSERT_EQ(runsOf(catalogueRead).size(), 1u);
    answer(catalogueRead, catalogueReply(withKnowledge({"a"})));
    EXPECT_EQ(reopened->session->knowledge, QStringList{"a"});
}

// Sets four kinds of session side by side: one naming a and b, one without a Knowledge list, one
// with an empty list, and a standalone window. Only those that named b may change or get a note.
TEST_F(AssistSourcesRefreshTest, RemovedSourcesLeaveTheSessionsThatNamedThem) {
    const auto chat = startChat(QStringList{"a", "b"});
    const auto automatic = chatWith({{"pg", "prod"}});
    const auto none = chatWith({}, QStringList());
    const auto standalone = conversations->makeConversation();
    conversations->standaloneWindows.push_back(standalone);
    // Takes the window out of the common list, so it can be reached only through standaloneWindows
    // and the merge has to visit both.
    conversations->all.erase(std::find(conversations->all.begin(), conversations->all.end(), standalone));
    standalone->session = AssistSession{};
    standalone->session->knowledge = QStringList{"b", "docs"};

    announce();
    ASSERT_EQ(runsOf(catalogueRead).size(), 1u);
    answer(catalogueRead, catalogueReply(withKnowledge({"a", "docs"})));
    EXPECT_EQ(chat->session->knowledge, QStringList{"a"});
    EXPECT_EQ(lastBubble(*chat),
              "b was removed from Knowledge, so it is no longer attached. What it returned stays in the "
              "conversation.");
    EXPECT_EQ(standalone->session->knowledge, QStringList{"docs"});
    EXPECT_EQ(lastBubble(*standalone), lastBubble(*chat));
    EXPECT_TRUE(bubblesOf(*automatic).isEmpty());
    // No list at all and an empty list are different states, and a merge must not turn one into
    // the other.
    EXPECT_FALSE(automatic->session->knowledge);
    EXPECT_TRUE(bubblesOf(*none).isEmpty());
    EXPECT_EQ(host.catalogue, withKnowledge({"a", "docs"}));
    // Two sessions lost a source, but the catalogue is replaced once per merge and not once per
    // session.
    EXPECT_EQ(host.catalogueSets, 1);

    announce();
    answer(catalogueRead, catalogueReply(withKnowledge({})));
    EXPECT_EQ(lastBubble(*standalone),
              "docs was removed from Knowledge, so it is no longer attached. What it returned stays in the "
              "conversation.");
    // Losing the last name leaves an empty list, not an absent one.
    EXPECT_EQ(standalone->session->knowledge, QStringList());
}

// Calls the merge on a bare session, without windows or a controller, and checks the note and the
// list that remains.
TEST_F(AssistSourcesRefreshTest, TheNoteCountsTheRemovedNames) {
    struct Case {
        std::optional<QStringList> knowledge;
        std::optional<QStringList> configured;  // none: the catalogue has no knowledge entry
        std::optional<QString> note;
        std::optional<QStringList> after;
    };
    // In the last case the fresh catalogue has no Knowledge entry at all. That does not count as a
    // removal: a stays and no note is written.
    const Case cases[] = {
        {QStringList{"a", "b"}, QStringList{"a"},
         QString("b was removed from Knowledge, so it is no longer attached. What it returned stays in the "
                 "conversation."),
         QStringList{"a"}},
        {QStringList{"a", "b", "c"}, QStringList{"c"},
         QString(
             "a, b were removed from Knowledge, so it is no longer attached. What they returned stays in the "
             "conversation."),
         QStringList{"c"}},
        {std::nullopt, QStringList{}, std::nullopt, std::nullopt},
        {QStringList{}, QStringList{}, std::nullopt, QStringList{}},
        {QStringList{"a"}, std::nullopt, std::nullopt, QStringList{"a"}},
    };
    for (const Case& each : cases) {
        QList<ExtensionDescription> fresh = host.catalogue;
        // Drops the Knowledge entry, which is last, so each case can add its own or leave it out.
        fresh.removeLast();
        if (each.configured) fresh.append(extension("knowledge", "Knowledge", "", *each.configured));
        AssistSession session;
        session.knowledge = each.knowledge;
        const AssistKnowledgeSync::Outcome outcome =
            AssistKnowledgeSync::apply(host.catalogue, fresh, session);
        EXPECT_EQ(outcome.note(), each.note);
        EXPECT_EQ(session.knowledge, each.after);
    }
}

TEST_F(AssistSourcesRefreshTest, OnlyTheReadOfTheLastAnnouncementIsMerged) {
    const auto chat = startChat(QStringList{"a", "b"});
    announce();
    announce();
    ASSERT_EQ(runsOf(catalogueRead).size(), 2u);
    // Both runs are looked up before either is finished, because runsOf lists only those still
    // pending and the positions would shift.
    const size_t first = runsOf(catalogueRead)[0];
    const size_t second = runsOf(catalogueRead)[1];
    mainExtensions->finish(second, catalogueReply(withKnowledge({"a", "b"})));
    drain();
    EXPECT_EQ(host.catalogueSets, 1);
    // The superseded read answers last and is dropped: b stays.
    mainExtensions->finish(first, catalogueReply(withKnowledge({"a"})));
    drain();
    EXPECT_EQ(host.catalogueSets, 1);
    EXPECT_EQ(host.catalogue, withKnowledge({"a", "b"}));
    EXPECT_EQ(chat->session->knowledge, (QStringList{"a", "b"}));
    EXPECT_TRUE(bubblesOf(*chat).isEmpty());
}

// The refresher is shared by the conversations that hold it, so it closes with the last of them
// and not with the first.
TEST_F(AssistSourcesRefreshTest, ClosingTheLastSessionVoidsTheRead) {
    const auto chat = startChat(QStringList{"a", "b"});
    const auto other = startChat(QStringList{"b"});
    announce();
    chat->controller().closeOrCancel();
    EXPECT_TRUE(controller->sourcesRefresher().isOpen);  // the other conversation still holds it
    answer(catalogueRead, catalogueReply(withKnowledge({"a"})));
    // The read started before the first close still counts, since the refresher stayed open
    // throughout.
    EXPECT_EQ(host.catalogueSets, 1);

    announce();
    other->controller().closeOrCancel();
    EXPECT_FALSE(controller->sourcesRefresher().isOpen);
    answer(catalogueRead, catalogueReply(withKnowledge({})));
    // The reply came after the last holder had closed, so the count stays at 1.
    EXPECT_EQ(host.catalogueSets, 1);
    announce();
    EXPECT_TRUE(runsOf(catalogueRead).empty());
}

// A failed read must not pass for an empty catalogue, which would take b away from the session.
TEST_F(AssistSourcesRefreshTest, AFailedReadChangesNothing) {
    const auto chat = startChat(QStringList{"b"});
    announce();
    answer(catalogueRead, ExtensionRunError(ExtensionFailure::failed("gone")));
    EXPECT_EQ(host.catalogueSets, 0);
    EXPECT_EQ(chat->session->knowledge, QStringList{"b"});
}

// Merges directly, first with no conversation, then with one that has no session, and last with a
// session that names no Knowledge source. Only the last replaces the catalogue.
TEST_F(AssistSourcesRefreshTest, TheCatalogueIsTakenOnlyWhenASessionWasVisited) {
    controller->mergeKnowledgeSources(withKnowledge({}));
    EXPECT_EQ(host.catalogueSets, 0);
    const auto sessionless = conversations->makeConversation();
    controller->mergeKnowledgeSources(withKnowledge({}));
    EXPECT_EQ(host.catalogueSets, 0);
    // A change no session uses only replaces the catalogue.
    chatWith({{"pg", "prod"}});
    controller->mergeKnowledgeSources(withKnowledge({}));
    EXPECT_EQ(host.catalogueSets, 1);
    EXPECT_TRUE(bubblesOf(*sessionless).isEmpty());
}

// The reply arrives after the controller is gone and must not reach the host.
TEST_F(AssistSourcesRefreshTest, AReadOutlivingTheControllerEndsQuietly) {
    startChat(QStringList{"b"});
    announce();
    controller.reset();
    answer(catalogueRead, catalogueReply(withKnowledge({})));
    EXPECT_EQ(host.catalogueSets, 0);
}

}  // namespace
}  // namespace quenmar::testing

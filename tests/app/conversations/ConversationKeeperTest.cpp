// The conversation keeper over the real store and queue, with the engine's conversations runs in memory
// (held at a gate where a test needs a slow or hung engine) and the Assist conversations as fakes.

#include "app/conversations/ConversationKeeper.h"
#include "app/conversations/ConversationsNotifier.h"
#include "app/conversations/ConversationsSettings.h"
#include "app/conversations/KeychainConversationsKey.h"
#include "app/conversations/LocaleTexts.h"
#include "app/engine/EngineTestSupport.h"
#include "common/InternetDateTime.h"
#include "support/FakeKeychain.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/conversations/ConversationsTesting.h"
#include "support/conversations/FakeConversations.h"
#include "support/conversations/FakeConversationsEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace quenmar::test {
namespace {

using Reply = FakeConversationsEngine::Reply;

class ConversationKeeperTest : public ::testing::Test, protected ConversationsRig {
protected:
    ConversationKeeperTest() {
        defaults.setValue(ConversationsSettings::kKeepKey, true);
        defaults.setValue(ConversationKeeper::tabsKey, true);
        tabs.keeper = keeper.get();
        QObject::connect(&ConversationsNotifier::shared(), &ConversationsNotifier::conversationsDidChange,
                         keeper.get(), [this] { ++announced; });
    }

    void settle() { ASSERT_TRUE(test::settle(queue)); }

    std::shared_ptr<FakeConversation> addAsked(
        const QString& question = QStringLiteral("Why is the disk full?")) {
        return tabs.add(FakeConversation::asked(question));
    }

    QStringList savedTitles() const {
        QStringList titles;
        for (const auto& run : engine->runs("save"))
            titles << QJsonDocument::fromJson(run.input.value()).object().value("title").toString();
        return titles;
    }

    std::unique_ptr<ConversationKeeper> keeper = std::make_unique<ConversationKeeper>(store, defaults, queue);
    FakeOpenConversations tabs;
    int announced = 0;
};

TEST_F(ConversationKeeperTest, SavesOnlyWhatMayBeSavedNow) {
    struct Case {
        const char* name;
        std::function<void(FakeConversation&)> change;
        bool saved;
    };
    const Case cases[] = {
        {"a conversation with an answer", [](FakeConversation&) {}, true},
        {"keeping off",
         [this](FakeConversation&) { defaults.setValue(ConversationsSettings::kKeepKey, false); }, false},
        {"standalone", [](FakeConversation& c) { c.standalone = true; }, false},
        {"tabs off, never saved", [this](FakeConversation&) { tabs.tabs = false; }, false},
        {"tabs off, saved before",
         [this](FakeConversation& c) {
             tabs.tabs = false;
             c.state.savedID = "OLD";
         },
         true},
        {"no owner", [](FakeConversation& c) { c.ownedBy = nullptr; }, false},
        {"no session", [](FakeConversation& c) { c.assistSession.reset(); }, false},
        {"an empty session", [](FakeConversation& c) { c.assistSession = AssistSession(); }, false},
        {"only knowledge chosen",
         [](FakeConversation& c) {
             c.assistSession = AssistSession();
             c.assistSession->knowledge = QStringList{"docs"};
         },
         true},
        {"a question running", [](FakeConversation& c) { c.processing = true; }, false},
        {"waiting for web approval",
         [](FakeConversation& c) { c.assistSession->pendingWebQuestion = "Search?"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setValue(ConversationsSettings::kKeepKey, true);
        tabs.tabs = true;
        auto conversation = addAsked();
        c.change(*conversation);
        const qsizetype before = engine->runs("save").size();
        keeper->save(conversation);
        settle();
        EXPECT_EQ(engine->runs("save").size() - before, c.saved ? 1 : 0);
        EXPECT_EQ(conversation->state.savedID.has_value(),
                  c.saved || c.name == std::string("tabs off, saved before"));
    }
}

TEST_F(ConversationKeeperTest, WritesOneAtATimeAndOnlyTheNewestWaitingState) {
    engine->closeGate();
    auto first = addAsked("First");
    keeper->save(first);
    ASSERT_TRUE(engine->waitForRuns(1));
    first->title = "Second";
    keeper->save(first);
    first->title = "Third";
    keeper->save(first);
    // Another conversation waits for the queue.
    auto other = addAsked("Other");
    keeper->save(other);
    engine->openGate();
    ASSERT_TRUE(waitUntil([&] { return engine->runs("save").size() == 3; }));
    settle();
    settle();
    EXPECT_EQ(savedTitles(), (QStringList{"First", "Other", "Third"}));
    EXPECT_EQ(announced, 3);
    // The saved identifier is the conversation's from its first snapshot on: an upper-case UUID.
    const auto saves = engine->runs("save");
    ASSERT_GE(saves.size(), 3);
    ASSERT_TRUE(saves[0].input && saves[2].input);
    const QString id = QJsonDocument::fromJson(*saves[0].input).object().value("id").toString();
    EXPECT_EQ(first->state.savedID, id);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(QJsonDocument::fromJson(*saves[2].input).object().value("id").toString(), id);
    // The document is the conversation's, its name the custom title.
    const auto document =
        SavedConversation::fromJson(QJsonDocument::fromJson(*saves[2].input).object().value("document"));
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->name, "Third");
    EXPECT_EQ(document->session.turns.size(), 2);
}

// A save under way holds its snapshot, not its conversation: a conversation its owners let go of (its window
// closed, the program ending) goes at once, with everything it holds, rather than with the save's answer,
// wherever that waits. The save still ends and is announced, and the next conversation's save follows.
TEST_F(ConversationKeeperTest, ASaveUnderWayDoesNotKeepItsConversation) {
    engine->closeGate();
    auto conversation = addAsked("Closed while saved");
    keeper->save(conversation);
    ASSERT_TRUE(engine->waitForRuns(1));
    const std::weak_ptr<FakeConversation> gone = conversation;
    tabs.conversations.clear();
    tabs.selectedConversation.reset();
    conversation.reset();
    EXPECT_TRUE(gone.expired()) << "the save under way keeps the conversation";

    auto next = addAsked("Next");
    keeper->save(next);
    engine->openGate();
    ASSERT_TRUE(waitUntil([&] { return engine->runs("save").size() == 2; }));
    settle();
    settle();
    EXPECT_EQ(savedTitles(), (QStringList{"Closed while saved", "Next"}));
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(next->state.savedID.has_value());
}

TEST_F(ConversationKeeperTest, AFailedSaveIsToldOncePerGeneration) {
    engine->answer("save", QByteArray(R"({"ok":false,"error":"The disk is full."})"));
    auto conversation = addAsked();
    keeper->save(conversation);
    settle();
    keeper->save(conversation);
    settle();
    EXPECT_EQ(conversation->notes, QStringList{"The disk is full."});

    // After a success a later failure is told again.
    engine->answer("save", QByteArray(R"({"ok":true})"));
    keeper->save(conversation);
    settle();
    EXPECT_FALSE(conversation->state.saveFailureShown);
    engine->answer("save", ConversationsRunError::notRun("The engine could not be started."));
    keeper->save(conversation);
    settle();
    EXPECT_EQ(conversation->notes,
              (QStringList{"The disk is full.",
                           "Conversations could not be used: The engine could not be started."}));

    // A write taken before the conversation was cleared says nothing.
    conversation->state.saveFailureShown = false;
    engine->closeGate();
    const int runsBefore = int(engine->runs().size());
    keeper->save(conversation);
    ASSERT_TRUE(engine->waitForRuns(runsBefore + 1));
    ASSERT_TRUE(conversation->state.savedID);
    const QString id = *conversation->state.savedID;
    keeper->cleared(conversation);
    EXPECT_FALSE(conversation->state.savedID.has_value());
    engine->openGate();
    settle();
    settle();
    EXPECT_EQ(conversation->notes.size(), 2);
    ASSERT_EQ(engine->runs("delete").size(), 1);
    ASSERT_TRUE(engine->runs("delete")[0].input);
    EXPECT_EQ(QJsonDocument::fromJson(*engine->runs("delete")[0].input).object(), QJsonObject({{"id", id}}));
    EXPECT_FALSE(engine->runs("delete")[0].key.has_value());

    // A closed conversation hears nothing either.
    conversation->shown = false;
    keeper->save(conversation);
    settle();
    EXPECT_EQ(conversation->notes.size(), 2);
}

TEST_F(ConversationKeeperTest, ClearingAnnouncesTheDeleteEvenWhenItFails) {
    auto saved = addAsked();
    saved->state.savedID = "S1";
    saved->state.rememberedFiles.insert("a.txt", SavedFile{"a.txt", 3, "abc", std::nullopt});
    saved->state.forgottenSystems = {"orders"};
    engine->answer("delete", QByteArray(R"({"ok":false,"error":"No."})"));
    keeper->cleared(saved);
    settle();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(saved->state.saveGeneration, 1);
    EXPECT_TRUE(saved->state.rememberedFiles.isEmpty());
    EXPECT_TRUE(saved->state.forgottenSystems.isEmpty());

    // Never saved: only the generation moves.
    auto fresh = addAsked();
    keeper->cleared(fresh);
    settle();
    EXPECT_EQ(fresh->state.saveGeneration, 1);
    EXPECT_EQ(engine->runs("delete").size(), 1);
    EXPECT_EQ(announced, 1);

    // Cleared while its first save runs: it never counts as kept, and the copy is deleted after the write.
    engine->closeGate();
    auto writing = addAsked();
    // Counted before the save: its run may start before the next line.
    const int runsBefore = int(engine->runs().size());
    keeper->save(writing);
    ASSERT_TRUE(engine->waitForRuns(runsBefore + 1));
    EXPECT_FALSE(writing->state.savedID.has_value());
    const std::optional<QString> id = writing->state.firstSaveID;
    ASSERT_TRUE(id.has_value());
    keeper->cleared(writing);
    engine->openGate();
    settle();
    settle();
    EXPECT_FALSE(writing->state.savedID.has_value());
    EXPECT_FALSE(writing->state.firstSaveID.has_value());
    ASSERT_EQ(engine->runs("delete").size(), 2);
    ASSERT_TRUE(engine->runs("delete")[1].input);
    EXPECT_EQ(QJsonDocument::fromJson(*engine->runs("delete")[1].input).object(), QJsonObject({{"id", *id}}));
}

TEST_F(ConversationKeeperTest, RemembersTheOpenTabs) {
    auto first = addAsked();
    keeper->save(first);
    settle();
    ASSERT_TRUE(first->state.savedID);
    const QString id = *first->state.savedID;
    EXPECT_EQ(defaults.value(ConversationKeeper::openTabsKey), QJsonArray{id});
    EXPECT_EQ(defaults.value(ConversationKeeper::selectedTabKey), id);
    EXPECT_EQ(keeper->rememberedTabs(), QStringList{id});
    EXPECT_EQ(keeper->rememberedSelectedTab(), id);

    // A selected tab without a saved copy is not remembered as selected.
    auto unsaved = tabs.add(std::make_shared<FakeConversation>());
    keeper->rememberOpenTabs(&tabs);
    EXPECT_EQ(defaults.value(ConversationKeeper::openTabsKey), QJsonArray{id});
    EXPECT_FALSE(defaults.contains(ConversationKeeper::selectedTabKey));

    // What is remembered is read only while keeping (and, for the tabs, Tabs in Ask) is on.
    defaults.setValue(ConversationKeeper::tabsKey, false);
    EXPECT_TRUE(keeper->rememberedTabs().isEmpty());
    defaults.setValue(ConversationKeeper::tabsKey, true);

    // Closing every tab removes the list.
    first->shown = false;
    unsaved->shown = false;
    keeper->rememberOpenTabs(&tabs);
    EXPECT_FALSE(defaults.contains(ConversationKeeper::openTabsKey));

    // Nothing is remembered with keeping off, or once the application quits.
    first->shown = true;
    defaults.setValue(ConversationsSettings::kKeepKey, false);
    keeper->rememberOpenTabs(&tabs);
    EXPECT_FALSE(defaults.contains(ConversationKeeper::openTabsKey));
    EXPECT_TRUE(keeper->rememberedTabs().isEmpty());
    EXPECT_EQ(keeper->rememberedSelectedTab(), std::nullopt);
    defaults.setValue(ConversationsSettings::kKeepKey, true);
    keeper->finishSaving();
    keeper->rememberOpenTabs(&tabs);
    EXPECT_FALSE(defaults.contains(ConversationKeeper::openTabsKey));
}

TEST(ConversationKeeperTitle, FirstQuestionElseSelectionElseNewConversation) {
    const auto message = [](const char* role, std::optional<QString> text) {
        return SavedTranscriptEntry{"message", QString(role), text, std::nullopt};
    };
    struct Case {
        const char* name;
        QList<SavedTranscriptEntry> transcript;
        QString selected;
        QString title;
    };
    const QString long45 = QString(45, u'x');
    const Case cases[] = {
        {"the first question",
         {message("quenmar", "Hi"), message("you", "  Why   the\ndisk? "), message("you", "Later")},
         "",
         "Why the disk?"},
        {"a long question", {message("you", long45)}, "", QString(40, u'x') + "…"},
        {"a question without text", {message("you", std::nullopt)}, "Selected words", "Selected words"},
        {"no question", {message("quenmar", "Hi")}, "", "New conversation"},
        {"an empty question", {message("you", "")}, "", "New conversation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConversation conversation;
        conversation.assistSession = AssistSession();
        conversation.assistSession->selectedText = c.selected;
        EXPECT_EQ(ConversationKeeper::title(conversation, c.transcript), c.title);
    }
}

TEST_F(ConversationKeeperTest, LoadAndReopenOpenOnlyThisVersionsDocuments) {
    SavedConversation saved;
    saved.session.turns = {AssistTurn{"user", "Why?"}};
    const QByteArray mine = saved.encoded();
    SavedConversation foreign = saved;
    foreign.format = "mac-2";
    engine->answer("reopen",
                   QByteArray(R"({"ok":true,"conversations":[)"
                              R"({"id":"A","updatedAt":"2024-05-01T10:00:00Z","document":)" +
                              mine + R"(},{"id":"B","updatedAt":"x","document":)" + foreign.encoded() +
                              R"(},{"id":"C","document":{"format":"mac-1"}},)"
                              R"({"id":"D","updatedAt":"nonsense","document":)" +
                              mine + "}]}"));
    std::optional<Result<ConversationKeeper::Reopened, ConversationsFailure>> reopened;
    keeper->reopen({"A", "B"}, true, {"Z"}, 8, [&](auto result) { reopened = std::move(result); });
    ASSERT_TRUE(waitUntil([&] { return reopened.has_value(); }));
    ASSERT_TRUE(reopened->has_value());
    const auto& pairs = reopened->value();
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[0].first, "A");
    EXPECT_EQ(pairs[0].second.notes.last(),
              "Reopened from " + savedTimeText(*parseInternetDateTime("2024-05-01T10:00:00Z")) + ".");
    EXPECT_EQ(pairs[1].first, "D");
    EXPECT_EQ(pairs[1].second.notes.last(), "Reopened.");

    struct LoadCase {
        const char* name;
        Reply reply;
        std::optional<QString> failure;
    };
    const LoadCase loads[] = {
        {"this version", QByteArray(R"({"ok":true,"conversation":{"document":)" + mine + "}}"), std::nullopt},
        {"another version",
         QByteArray(R"({"ok":true,"conversation":{"document":)" + foreign.encoded() + "}}"),
         "This conversation was saved by another version of Quenmar and cannot be opened here."},
        {"not a conversation", QByteArray(R"({"ok":true,"conversation":{"document":{"format":"mac-1"}}})"),
         "This conversation cannot be read: what is stored is not a conversation Quenmar can open."},
        {"a reply of the wrong shape", QByteArray(R"({"ok":true})"),
         "This conversation cannot be read: what is stored is not a conversation Quenmar can open."},
        {"the store's failure", QByteArray(R"({"ok":false,"error":"Locked."})"), "Locked."},
    };
    for (const LoadCase& c : loads) {
        SCOPED_TRACE(c.name);
        engine->answer("load", c.reply);
        std::optional<Result<ReopenedConversation, ConversationsFailure>> loaded;
        keeper->load("A", std::nullopt, [&](auto result) { loaded = std::move(result); });
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
        if (c.failure) {
            ASSERT_FALSE(loaded->has_value());
            EXPECT_EQ(loaded->error().message(), *c.failure);
        } else {
            ASSERT_TRUE(loaded->has_value());
            EXPECT_EQ(loaded->value().session.turns, saved.session.turns);
        }
    }
}

TEST_F(ConversationKeeperTest, ListAndDeleteAnswerOnTheMainThread) {
    engine->answer("list",
                   QByteArray(R"({"ok":true,"conversations":[{"id":"A","createdAt":"c","updatedAt":"u",)"
                              R"("sources":[],"bytes":1}]})"));
    std::optional<Result<ConversationKeeper::Rows, ConversationsFailure>> listed;
    keeper->list([&](auto result) { listed = std::move(result); });
    EXPECT_FALSE(listed.has_value());  // never inside the call
    ASSERT_TRUE(waitUntil([&] { return listed.has_value(); }));
    ASSERT_EQ(listed->value().size(), 1);

    engine->answer("list", QByteArray(R"({"ok":true,"conversations":[{"id":"A"}]})"));
    listed.reset();
    keeper->list([&](auto result) { listed = std::move(result); });
    ASSERT_TRUE(waitUntil([&] { return listed.has_value(); }));
    EXPECT_EQ(listed->error().message(),
              "The engine's answer could not be read: \"conversations[0].createdAt\" is missing.");

    int announcedWhenAnswered = -1;
    std::optional<std::optional<ConversationsFailure>> removed;
    keeper->remove("A", [&](auto failure) {
        announcedWhenAnswered = announced;
        removed = failure;
    });
    ASSERT_TRUE(waitUntil([&] { return removed.has_value(); }));
    EXPECT_EQ(*removed, std::nullopt);
    EXPECT_EQ(announcedWhenAnswered, 1);

    engine->answer("delete", QByteArray(R"({"ok":false})"));
    removed.reset();
    keeper->remove("A", [&](auto failure) { removed = failure; });
    ASSERT_TRUE(waitUntil([&] { return removed.has_value(); }));
    EXPECT_EQ(*removed, ConversationsFailure("Conversations could not be used."));
    EXPECT_EQ(announced, 1);
}

TEST_F(ConversationKeeperTest, AtQuitTheWaitingSnapshotsAreWrittenBeforeTheEnginesStop) {
    engine->closeGate();
    auto conversation = addAsked("First");
    keeper->save(conversation);
    ASSERT_TRUE(engine->waitForRuns(1));
    conversation->title = "Last words";
    keeper->save(conversation);
    // The engine answers a moment later; quitting waits for both writes.
    std::thread slowEngine([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine->openGate();
    });
    keeper->finishSaving();
    EXPECT_EQ(savedTitles(), (QStringList{"First", "Last words"}));
    slowEngine.join();
    EXPECT_TRUE(keeper->isQuitting());
}

TEST_F(ConversationKeeperTest, QuittingWaitsForAHungEngineOnlySoLong) {
    keeper->setQuitWait(std::chrono::milliseconds(200));
    engine->closeGate();
    auto conversation = addAsked();
    keeper->save(conversation);
    ASSERT_TRUE(engine->waitForRuns(1));
    keeper->save(conversation);
    QElapsedTimer timer;
    timer.start();
    keeper->finishSaving();
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(engine->runs("save").size(), 1);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::_Exit(1);
}

// Runs in a child process (quitting is final); exits 0 when everything held.
[[noreturn]] void quitWhileASaveHangs() {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript()
                              .when({"conversations", "save"})
                              .readInput()
                              .touch(fake.engine.path("saving"))
                              .hang()
                              .whenAny()
                              .out(R"({"ok":true})"));
    testing::FakeKeychain keychain;
    storeConversationsKey(keychain);
    FakePreferences defaults;
    defaults.setValue(ConversationsSettings::kKeepKey, true);
    defaults.setValue(ConversationKeeper::tabsKey, true);
    ConversationKeeper keeper(std::make_shared<ConversationsStore>(
                                  fake.runner, std::make_shared<KeychainConversationsKey>(keychain)),
                              defaults);
    keeper.setQuitWait(std::chrono::milliseconds(300));
    FakeOpenConversations tabs;
    tabs.keeper = &keeper;
    auto conversation = tabs.add(FakeConversation::asked());
    keeper.save(conversation);
    if (!fake.engine.waitFor("saving")) fail("the save did not start");
    conversation->title = "Last words";
    keeper.save(conversation);

    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    if (timer.elapsed() < 300) fail("quitting did not wait for the last saves");
    if (timer.elapsed() > 10000) fail("quitting waited too long for a hung engine");
    const qint64 pid = fake.engine.runs().value(0).pid;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) fail("the hung engine is still there");
    if (!keeper.isQuitting()) fail("the keeper did not see the quit");
    fake.removeFiles();
    std::_Exit(0);
}

TEST(ConversationKeeperDeathTest, QuittingBoundsTheWaitForAHungEngineAndStopsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWhileASaveHangs(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quenmar::test

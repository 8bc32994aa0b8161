// The Assist conversations through the real conversation keeper and History controller: questions asked
// over fake runners, the store's engine runs in memory acting as a small store (what is saved can be
// loaded and reopened).

#include "AssistFixture.h"
#include "app/assist/AssistConversationKeeper.h"
#include "app/assist/AssistTabHistory.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "app/conversations/ConversationHistory.h"
#include "app/conversations/ConversationsSettings.h"
#include "support/conversations/ConversationsTesting.h"
#include "support/ui/FakeDialogs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <mutex>

namespace quenmar::testing {
namespace {

QJsonObject inputOf(const test::FakeConversationsEngine::Run& run) {
    return QJsonDocument::fromJson(run.input.value_or(QByteArray())).object();
}

QByteArray replyOf(const QJsonObject& reply) {
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// What the engine keeps: the saved documents by identifier, answering load and reopen from them. The
// engine's runs come on the conversations queue's thread.
class SavedDocuments {
public:
    explicit SavedDocuments(test::FakeConversationsEngine& engine) {
        using Run = test::FakeConversationsEngine::Run;
        engine.answer("save", [this](const Run& run) -> test::FakeConversationsEngine::Reply {
            const QJsonObject input = inputOf(run);
            const std::lock_guard lock(mutex_);
            const QString id = input.value("id").toString();
            if (!documents_.contains(id)) order_ << id;
            documents_.insert(id, input.value("document"));
            return replyOf({{"ok", true}});
        });
        engine.answer("load", [this](const Run& run) -> test::FakeConversationsEngine::Reply {
            const QString id = inputOf(run).value("id").toString();
            const std::lock_guard lock(mutex_);
            return replyOf({{"ok", true}, {"conversation", QJsonObject{{"document", documents_.value(id)}}}});
        });
        answerReopen(engine);
    }

    // Reopen answers from the saved documents (again, after a test made it fail).
    void answerReopen(test::FakeConversationsEngine& engine) {
        using Run = test::FakeConversationsEngine::Run;
        engine.answer("reopen", [this](const Run& run) -> test::FakeConversationsEngine::Reply {
            const QJsonObject input = inputOf(run);
            const QJsonArray skip = input.value("skip").toArray();
            QJsonArray conversations;
            const std::lock_guard lock(mutex_);
            for (const QJsonValue& id : input.value("ids").toArray()) {
                if (skip.contains(id) || !documents_.contains(id.toString())) continue;
                conversations.append(QJsonObject{{"id", id},
                                                 {"updatedAt", "2024-05-01T10:00:00Z"},
                                                 {"document", documents_.value(id.toString())}});
            }
            return replyOf({{"ok", true}, {"conversations", conversations}});
        });
    }

    QStringList ids() const {
        const std::lock_guard lock(mutex_);
        return order_;
    }

private:
    mutable std::mutex mutex_;
    QStringList order_;
    QHash<QString, QJsonValue> documents_;
};

AssistAnswer answerOf(const QString& question, const QString& text) {
    AssistAnswer answer;
    answer.text = text;
    answer.requestOutcome = "completed";
    answer.turns = {AssistTurn{"user", question}, AssistTurn{"assistant", text}};
    return answer;
}

class KeptConversationTest : public AssistFixture {
protected:
    KeptConversationTest() {
        tabs = true;
        defaults.setValue(ConversationsSettings::kKeepKey, true);
        defaults.setValue(ConversationKeeper::tabsKey, true);
        conversations->keeper = std::make_shared<AssistConversationKeeper>(keeper);
    }

    // Engine answers on the main thread, then the store's writes and their answers.
    void settleAll() {
        settle();
        ASSERT_TRUE(test::settle(rig.queue));
    }

    // Asks in the conversation and lets the engine answer.
    void askAndAnswer(const std::shared_ptr<AssistConversation>& conversation, const QString& question,
                      const QString& answer) {
        windowOf(*conversation).askHandler(question);
        runnerOf(*conversation).finishChat(answerOf(question, answer));
        settleAll();
    }

    QList<QJsonObject> saves() const {
        QList<QJsonObject> inputs;
        for (const auto& run : rig.engine->runs("save")) inputs << inputOf(run);
        return inputs;
    }

    QStringList rememberedTabs() const {
        QStringList ids;
        for (const QJsonValue& id :
             defaults.value(ConversationKeeper::openTabsKey).value_or(QJsonValue()).toArray())
            ids << id.toString();
        return ids;
    }

    test::ConversationsRig rig;
    SavedDocuments saved{*rig.engine};
    ConversationKeeper keeper{rig.store, defaults, rig.queue};
    test::FakeDialogs dialogs;
    QList<std::function<void()>> steps;
    QList<KeptConversationPointer> reopened;
    ConversationHistory history{{.keeper = keeper,
                                 .manager = conversations->openConversations(),
                                 .dialogs = dialogs,
                                 .makeView = [] { return std::unique_ptr<ConversationHistoryView>(); },
                                 .model = [] { return QStringLiteral("gpt-test"); },
                                 .reopened = [this](const KeptConversationPointer& c) { reopened << c; },
                                 .hop = [this](std::function<void()> step) { steps << std::move(step); }}};
};

TEST_F(KeptConversationTest, AnAnsweredQuestionIsSavedUnderOneIdentity) {
    const auto chat = openChat();
    windowOf(*chat).askHandler("Why is the disk full?");
    settleAll();
    EXPECT_TRUE(saves().isEmpty());  // nothing while the question runs

    runnerOf(*chat).finishChat(answerOf("Why is the disk full?", "Old logs."));
    settleAll();
    ASSERT_EQ(saves().size(), 1);
    const QJsonObject first = saves().at(0);
    ASSERT_TRUE(chat->saveState.savedID);
    const QString id = *chat->saveState.savedID;
    EXPECT_EQ(first.value("id").toString(), id);
    EXPECT_EQ(first.value("title").toString(), "Why is the disk full?");
    const QJsonObject document = first.value("document").toObject();
    const QJsonArray transcript = document.value("transcript").toArray();
    // The question, its activity and the answer.
    ASSERT_EQ(transcript.size(), 3);
    EXPECT_EQ(transcript.at(0).toObject().value("text").toString(), "Why is the disk full?");
    EXPECT_EQ(transcript.at(1).toObject().value("kind").toString(), "activity");
    EXPECT_EQ(transcript.at(2).toObject().value("text").toString(), "Old logs.");
    EXPECT_EQ(document.value("session").toObject().value("turns").toArray().size(), 2);
    EXPECT_EQ(rememberedTabs(), QStringList{id});
    EXPECT_EQ(defaults.stringValue(ConversationKeeper::selectedTabKey), id);

    askAndAnswer(chat, "And the tmp folder?", "Empty.");
    ASSERT_EQ(saves().size(), 2);
    EXPECT_EQ(saves().at(1).value("id").toString(), id);
    EXPECT_EQ(saves().at(1).value("title").toString(), "Why is the disk full?");
    EXPECT_EQ(saved.ids(), QStringList{id});

    // Keeping switched off: the next answer is not saved.
    defaults.setValue(ConversationsSettings::kKeepKey, false);
    askAndAnswer(chat, "Anything else?", "No.");
    EXPECT_EQ(saves().size(), 2);
}

TEST_F(KeptConversationTest, AFailedSaveIsShownOnceInTheConversation) {
    rig.engine->answer("save", replyOf({{"ok", false}, {"error", "The disk is full."}}));
    const auto chat = openChat();
    askAndAnswer(chat, "First?", "One.");
    askAndAnswer(chat, "Second?", "Two.");
    EXPECT_EQ(saves().size(), 2);
    EXPECT_EQ(notesOf(*chat), QStringList{"The disk is full."});
    EXPECT_TRUE(chat->saveState.saveFailureShown);

    // Nothing was kept: closing speaks of no kept copy, and the tab is not brought back at the next start.
    EXPECT_FALSE(chat->saveState.savedID);
    std::optional<AssistCloseRequest> asked;
    conversations->closeConfirmer = [&](const AssistCloseRequest& request, AssistWindowController*,
                                        std::function<void(bool)>) { asked = request; };
    EXPECT_TRUE(windowOf(*chat).closeTabHandler());
    EXPECT_EQ(asked, (AssistCloseRequest{1, std::nullopt, false}));

    // The next save that succeeds keeps it, under the identifier the failed ones tried.
    const QString tried = saves().last().value("id").toString();
    rig.engine->answer("save", replyOf({{"ok", true}}));
    askAndAnswer(chat, "Third?", "Three.");
    EXPECT_EQ(chat->saveState.savedID, tried);
    EXPECT_EQ(rememberedTabs(), QStringList{tried});
}

TEST_F(KeptConversationTest, HalvesOfSurrogatePairsNeverStopAConversationBeingKept) {
    // Another application's text, an answer or a file may hold half a pair; the store's strict JSON
    // check refuses the escape Qt writes for it, so it is kept as U+FFFD.
    const QString half(QChar(0xD800));
    const QString replaced(QChar::ReplacementCharacter);
    const auto chat = openChat();
    chat->session->selectedText = "disk " + half;
    askAndAnswer(chat, "Why" + half + "?", half + "Old logs.");
    ASSERT_EQ(saves().size(), 1);
    EXPECT_TRUE(notesOf(*chat).isEmpty());
    ASSERT_TRUE(chat->saveState.savedID);
    const QString id = *chat->saveState.savedID;
    EXPECT_EQ(saves().at(0).value("title").toString(), "Why" + replaced + "?");

    windowOf(*chat).closeOrCancel();
    history.open(ConversationHistoryRow{.id = id, .title = "Why?"});
    settleAll();
    EXPECT_TRUE(history.statusText().isEmpty());
    const auto shown = conversations->open();
    ASSERT_EQ(shown.size(), 1u);
    const std::shared_ptr<AssistConversation>& back = shown.front();
    ASSERT_TRUE(back->session);
    EXPECT_EQ(back->session->selectedText, "disk " + replaced);
    ASSERT_EQ(back->session->turns.size(), 2);
    EXPECT_EQ(back->session->turns[0].content, "Why" + replaced + "?");
    EXPECT_EQ(back->session->turns[1].content, replaced + "Old logs.");
}

TEST_F(KeptConversationTest, ClearingAConversationDeletesItsSavedCopy) {
    const auto chat = openChat();
    askAndAnswer(chat, "Why is the disk full?", "Old logs.");
    const QString id = chat->saveState.savedID.value_or(QString());
    const qint64 generation = chat->saveState.saveGeneration;

    windowOf(*chat).clearTranscriptHandler();
    settleAll();
    const auto deletes = rig.engine->runs("delete");
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(inputOf(deletes[0]).value("id").toString(), id);
    EXPECT_FALSE(chat->saveState.savedID);
    EXPECT_GT(chat->saveState.saveGeneration, generation);

    askAndAnswer(chat, "Again?", "Yes.");
    ASSERT_EQ(saves().size(), 2);
    EXPECT_NE(saves().at(1).value("id").toString(), id);  // a new saved copy
}

TEST_F(KeptConversationTest, ReopenedFromTheHistoryItsTranscriptAndSessionComeBack) {
    const auto chat = openChat();
    chat->session->sources = {{"pg", "prod"}};
    askAndAnswer(chat, "Why is the disk full?", "Old logs.");
    const QString id = chat->saveState.savedID.value_or(QString());
    const AssistSession asked = *chat->session;
    const QList<SavedTranscriptEntry> transcript = windowOf(*chat).transcriptRecord();
    ASSERT_EQ(transcript.size(), 3);  // the question, its activity and the answer

    windowOf(*chat).closeOrCancel();
    ASSERT_FALSE(chat->isOpen);
    EXPECT_FALSE(chat->session);
    EXPECT_FALSE(chat->saveState.savedID);

    bool done = false;
    history.open(ConversationHistoryRow{.id = id, .title = "Why is the disk full?"}, [&] { done = true; });
    settleAll();
    ASSERT_TRUE(done);
    EXPECT_TRUE(history.statusText().isEmpty());
    const auto shown = conversations->open();
    ASSERT_EQ(shown.size(), 1u);
    const std::shared_ptr<AssistConversation>& back = shown.front();
    EXPECT_EQ(back->saveState.savedID, id);
    ASSERT_TRUE(back->session);
    EXPECT_EQ(back->session->turns, asked.turns);
    // A connection is not attached again by itself: it is remembered as read earlier.
    EXPECT_TRUE(back->session->sources.isEmpty());
    EXPECT_EQ(back->saveState.forgottenSystems, QStringList{"prod"});
    EXPECT_EQ(windowOf(*back).transcriptRecord(), transcript);
    EXPECT_EQ(windowOf(*back).controls().status, AssistWindowTexts::chatStatus("gpt-test"));
    EXPECT_TRUE(back->holdsSourcesRefresher);
    EXPECT_EQ(conversations->selected.lock(), back);
    ASSERT_EQ(reopened.size(), 1);
    EXPECT_EQ(assistConversation(reopened[0]), back);
    EXPECT_EQ(rememberedTabs(), QStringList{id});

    // Opening it again only shows it.
    const int presented = viewOf(*back).count("present");
    history.open(ConversationHistoryRow{.id = id, .title = "Why is the disk full?"});
    settleAll();
    EXPECT_EQ(viewOf(*back).count("present"), presented + 1);
    EXPECT_EQ(rig.engine->runs("load").size(), 1);

    // It goes on being saved under its identifier.
    askAndAnswer(back, "And the tmp folder?", "Empty.");
    const QJsonObject last = saves().last();
    EXPECT_EQ(last.value("id").toString(), id);
    // Two questions, each with its activity and its answer.
    EXPECT_EQ(last.value("document").toObject().value("transcript").toArray().size(), 6);
}

TEST_F(KeptConversationTest, OpenTabsAreRememberedAndBroughtBack) {
    const auto first = openChat();
    askAndAnswer(first, "First?", "One.");
    const auto second = openChat();
    ASSERT_NE(second, first);
    askAndAnswer(second, "Second?", "Two.");
    const QStringList ids = saved.ids();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(rememberedTabs(), ids);
    EXPECT_EQ(keeper.rememberedTabs(), ids);

    windowOf(*first).becameKeyHandler();
    EXPECT_EQ(keeper.rememberedSelectedTab(), ids[0]);

    // The next start: nothing open.
    const QStringList remembered = keeper.rememberedTabs();
    windowOf(*second).closeOrCancel();
    windowOf(*first).closeOrCancel();
    EXPECT_TRUE(conversations->open().empty());
    EXPECT_TRUE(rememberedTabs().isEmpty());

    bool fellBack = false;
    history.bringBackTabs(remembered, ids[0], true, [&](int added) { fellBack = added == 0; });
    settleAll();
    while (!steps.isEmpty()) steps.takeFirst()();
    EXPECT_FALSE(fellBack);
    const auto order = conversations->openInTabOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]->saveState.savedID, ids[0]);
    EXPECT_EQ(order[1]->saveState.savedID, ids[1]);
    EXPECT_EQ(order[1]->session->turns.last().content, "Two.");
    EXPECT_EQ(conversations->selected.lock(), order[0]);
    EXPECT_GE(viewOf(*order[0]).count("present"), 1);
    EXPECT_EQ(rememberedTabs(), ids);
    EXPECT_EQ(keeper.rememberedSelectedTab(), ids[0]);
}

// The first Ask of a run while the engine is slow to read the remembered tabs back.
class SlowRestoreTest : public KeptConversationTest {
protected:
    ~SlowRestoreTest() override {
        // A run still held would answer from documents already gone.
        rig.engine->openGate();
        EXPECT_TRUE(test::settle(rig.queue));
        controller->setConversations(conversations.get());
    }

    // The opening of a new run of the application: its controller has restored nothing yet.
    void newRun() {
        asking = nullptr;
        AssistController::Dependencies dependencies;
        dependencies.host = &host;
        dependencies.runner = {mainRunner, queries, mainSettings, mainExtensions};
        dependencies.knowledgeChanges = &announcer;
        dependencies.defaults = &defaults;
        dependencies.history = [this] { return &tabHistory; };
        asking = std::make_unique<AssistController>(std::move(dependencies));
        asking->setConversations(conversations.get());
    }
    // Two answered conversations remembered as the open tabs of the last run, none open now.
    void rememberTwo() {
        const auto first = openChat();
        askAndAnswer(first, "First?", "One.");
        const auto second = openChat();
        askAndAnswer(second, "Second?", "Two.");
        ids = saved.ids().mid(saved.ids().size() - 2);
        ASSERT_EQ(ids.size(), 2);
        windowOf(*second).closeOrCancel();
        windowOf(*first).closeOrCancel();
        defaults.setValue(ConversationKeeper::openTabsKey, QJsonArray::fromStringList(ids));
        ASSERT_TRUE(conversations->open().empty());
    }

    // Asks while the engine holds its runs; the window asked for, shown before any answer.
    std::shared_ptr<AssistConversation> askWhileTheEngineIsSlow() {
        rig.engine->closeGate();
        const int before = int(rig.engine->runs().size());
        asking->startAskSession(false, false);
        EXPECT_TRUE(rig.engine->waitForRuns(before + 1)) << "the restore was asked for";
        return conversations->selected.lock();
    }

    // Lets the held engine answer and the restore step through.
    void engineAnswers() {
        rig.engine->openGate();
        settleAll();
        while (!steps.isEmpty()) {
            steps.takeFirst()();
            settleAll();
        }
    }

    // The saved identifiers of the open conversations in tab order (empty for one never saved).
    QStringList openIDs() const {
        QStringList open;
        for (const auto& conversation : conversations->openInTabOrder())
            open << conversation->saveState.savedID.value_or(QString());
        return open;
    }

    ConversationTabHistory tabHistory{keeper, history};
    std::unique_ptr<AssistController> asking;
    QStringList ids;
};

// The window asked for stays the new conversation it is, untouched or with a question typed meanwhile: the
// remembered conversations come back as tabs behind it, never into it.
class SlowRestoreInFrontTest : public SlowRestoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SlowRestoreInFrontTest, TheWindowShowsAtOnceAndTheRememberedTabsJoinItOnceBehindIt) {
    const bool typed = GetParam();
    newRun();
    rememberTwo();
    const auto asked = askWhileTheEngineIsSlow();
    ASSERT_TRUE(asked) << "no window before the engine answered";
    EXPECT_EQ(conversations->open().size(), 1u);
    EXPECT_GE(viewOf(*asked).count("present"), 1);
    EXPECT_GE(viewOf(*asked).count("focus"), 1);
    if (typed) viewOf(*asked).composer = QStringLiteral("Third?");
    windowOf(*asked).becameKeyHandler();
    EXPECT_EQ(rememberedTabs(), ids) << "the window shown meanwhile does not overwrite them";

    engineAnswers();
    EXPECT_EQ(rig.engine->runs("reopen").size(), 1);
    EXPECT_EQ(openIDs(), (QStringList{QString(), ids[0], ids[1]})) << "each once, beside the one asked for";
    EXPECT_EQ(conversations->selected.lock(), asked) << "the window asked for stays in front";
    EXPECT_EQ(viewOf(*asked).composer, typed ? "Third?" : "");
    for (const auto& conversation : conversations->open()) {
        if (conversation != asked) {
            EXPECT_EQ(viewOf(*conversation).count("present"), 0) << "behind";
        }
    }
    EXPECT_EQ(rememberedTabs(), ids);
}

INSTANTIATE_TEST_SUITE_P(UntouchedOrTyped, SlowRestoreInFrontTest, ::testing::Bool());

// A restore that fails, or that answers once every Ask window is closed, brings nothing back then; the
// next Ask brings each back once.
class SlowRestoreAgainTest : public SlowRestoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SlowRestoreAgainTest, NothingLostTheNextAskRestoresEachOnce) {
    const bool fails = GetParam();
    newRun();
    rememberTwo();
    if (fails) rig.engine->answer("reopen", replyOf({{"ok", false}, {"error", "The store is locked."}}));
    const auto asked = askWhileTheEngineIsSlow();
    ASSERT_TRUE(asked);
    if (!fails) windowOf(*asked).closeOrCancel();
    engineAnswers();
    const QStringList left = fails ? QStringList{QString()} : QStringList{};
    EXPECT_EQ(openIDs(), left) << "nothing brought back";

    saved.answerReopen(*rig.engine);
    if (fails) windowOf(*asked).closeOrCancel();
    asking->startAskSession(false, false);
    engineAnswers();
    EXPECT_EQ(openIDs(), QStringList{QString()} + ids) << "each once, beside the window asked for";
    EXPECT_EQ(rig.engine->runs("reopen").size(), 2);
}

INSTANTIATE_TEST_SUITE_P(FailsOrClosed, SlowRestoreAgainTest, ::testing::Bool());

TEST_F(KeptConversationTest, TheKeeperMeetsTheSameObjectForTheSameConversation) {
    const auto chat = openChat();
    const KeptConversationPointer kept = keptPointer(chat);
    EXPECT_EQ(kept.get(), &chat->kept());
    EXPECT_EQ(conversations->openConversations().active(), kept);
    EXPECT_EQ(conversations->openConversations().open(), QList<KeptConversationPointer>{kept});
    EXPECT_EQ(chat->kept().owner(), &conversations->openConversations());
    EXPECT_EQ(assistConversation(kept), chat);
    // The keeper's pointer owns the conversation itself.
    EXPECT_FALSE(kept.owner_before(chat) || chat.owner_before(kept));
    EXPECT_FALSE(assistConversation(nullptr));
}

}  // namespace
}  // namespace quenmar::testing

// The remembered tabs of a run come back while the person types in the first Ask window: they join it as
// tabs behind the one in front and never take the keyboard, so every key typed lands in the question box
// the person types in, and Return sends it from there. Real windows in the real tab host, the History's own
// restore over the keeper and its store, the store's answer held until the test lets it come.

#include "AssistFixture.h"

#include "app/assist/AssistTabHistory.h"
#include "app/assistwindow/views/AssistComposer.h"
#include "app/assistwindow/views/AssistComposerArea.h"
#include "app/assistwindow/views/AssistWindow.h"
#include "app/assistwindow/views/AssistWindowTabHost.h"
#include "app/conversations/ConversationHistory.h"
#include "app/conversations/ConversationKeeper.h"
#include "app/conversations/ConversationsSettings.h"
#include "app/conversations/KeychainConversationsKey.h"
#include "app/conversations/SavedConversation.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "support/FakeKeychain.h"
#include "support/conversations/ConversationsTesting.h"
#include "support/conversations/FakeConversationsEngine.h"

#include <QApplication>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTest>

namespace quenmar::testing {
namespace {

// The store's answer to a reopen: one saved question for each id.
QByteArray reopenReply(const QStringList& ids) {
    QByteArray items;
    for (const QString& id : ids) {
        SavedConversation saved;
        saved.session.turns = {AssistTurn{"user", "Question " + id}, AssistTurn{"assistant", "Because."}};
        saved.transcript = {SavedTranscriptEntry{"message", "you", "Question " + id, std::nullopt}};
        if (!items.isEmpty()) items += ',';
        items += R"({"id":")" + id.toUtf8() + R"(","updatedAt":"2024-05-01T10:00:00Z","document":)" +
                 saved.encoded() + "}";
    }
    return R"({"ok":true,"conversations":[)" + items + "]}";
}

class RestoredTabs : public AssistFixture {
protected:
    RestoredTabs() {
        MenuWindowPresenter::reset();
        tabs = true;
        keeper->keeps = true;
        defaults.setValue("assistTabs", true);
        defaults.setValue(ConversationsSettings::kKeepKey, true);
        defaults.setValue(ConversationKeeper::openTabsKey, QJsonArray{"S1", "S2"});
        test::storeConversationsKey(keychain);
        conversations->tabHost = &tabHost;
        conversations->makeController = [this]() -> std::shared_ptr<AssistWindowController> {
            return AssistWindow::makeController({defaults, dialogs});
        };
        // Every window a real one: the fixture's first conversation has a recording window.
        conversations->all.clear();
        conversations->makeConversation();
        AssistController::Dependencies dependencies;
        dependencies.host = &host;
        dependencies.runner = {mainRunner, queries, mainSettings, mainExtensions};
        dependencies.knowledgeChanges = &announcer;
        dependencies.defaults = &defaults;
        dependencies.workspace = &workspace;
        dependencies.capture = capture;
        dependencies.history = [this] { return &tabHistory; };
        opener = std::make_unique<AssistController>(std::move(dependencies));
        opener->setConversations(conversations.get());
    }
    ~RestoredTabs() override {
        engine->openGate();
        EXPECT_TRUE(test::settle(queue));
        for (const auto& open : conversations->open()) open->controller().closeOrCancel();
        settle();
        controller->setConversations(conversations.get());
        conversations->tabHost = nullptr;
        MenuWindowPresenter::reset();
    }

    static AssistWindow& widgetOf(const AssistConversation& conversation) {
        return dynamic_cast<AssistWindow&>(conversation.controller().window());
    }
    QWidget* topOf(const AssistConversation& conversation) {
        return qobject_cast<QWidget*>(tabHost.windowOf(&widgetOf(conversation)));
    }
    static QPlainTextEdit* questionBox(const AssistConversation& conversation) {
        return widgetOf(conversation).composerArea()->composer()->textEdit();
    }
    // The conversations open besides `first`, brought back from the store.
    std::vector<std::shared_ptr<AssistConversation>> restored(const AssistConversation& first) const {
        std::vector<std::shared_ptr<AssistConversation>> others;
        for (const auto& open : conversations->open())
            if (open.get() != &first) others.push_back(open);
        return others;
    }
    // What the person typed, key by key, into the window that has the keyboard.
    static void type(QWidget* window, const QString& text) {
        for (const QChar letter : text) QTest::keyClick(window->windowHandle(), letter.toLatin1());
    }

    AssistWindowTabHost tabHost;
    testing::FakeKeychain keychain;
    std::shared_ptr<test::FakeConversationsEngine> engine = std::make_shared<test::FakeConversationsEngine>();
    ConversationsQueue queue;
    ConversationKeeper saved{
        std::make_shared<ConversationsStore>(engine, std::make_shared<KeychainConversationsKey>(keychain)),
        defaults, queue};
    ConversationHistory history{{.keeper = saved,
                                 .manager = conversations->openConversations(),
                                 .dialogs = dialogs,
                                 .makeView = [] { return std::unique_ptr<ConversationHistoryView>(); },
                                 .model = [] { return QStringLiteral("llama3.1"); },
                                 .reopened = {}}};
    ConversationTabHistory tabHistory{saved, history};
    std::unique_ptr<AssistController> opener;
};

TEST_F(RestoredTabs, TheyNeverTakeTheKeyboardFromAPersonTyping) {
    engine->answer("reopen", reopenReply({"S1", "S2"}));
    engine->closeGate();
    opener->startAskSession(false, false);
    settle();
    ASSERT_EQ(conversations->open().size(), 1u);
    const std::shared_ptr<AssistConversation> first = conversations->open().front();
    QWidget* window = topOf(*first);
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(engine->waitForRuns(1)) << "the remembered tabs were not asked for";

    // The person begins a question; the remembered tabs come back meanwhile.
    type(window, "h");
    ASSERT_EQ(questionBox(*first)->toPlainText(), "h");
    engine->openGate();
    ASSERT_TRUE(test::waitUntil([&] { return conversations->open().size() == 3; }))
        << conversations->open().size() << " open";
    settle();
    ASSERT_EQ(restored(*first).size(), 2u);

    // The rest of what the person types goes where they typed the first letter, and Return sends it there.
    type(window, "ang quit 4");
    EXPECT_EQ(questionBox(*first)->toPlainText(), "hang quit 4") << "the keys went elsewhere";
    for (const auto& other : restored(*first)) {
        EXPECT_EQ(questionBox(*other)->toPlainText(), QString())
            << "a restored tab took keys: " << other->controller().window().title().toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), questionBox(*first));
    EXPECT_TRUE(tabHost.isSelectedTab(&widgetOf(*first))) << "a restored tab came in front";

    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    settle();
    QStringList asked;
    for (const auto& runner : runners)
        for (const FakeChatRuns::Chat& chat : runner->chats) asked << chat.question;
    EXPECT_EQ(asked, QStringList{"hang quit 4"});
    EXPECT_EQ(questionBox(*first)->toPlainText(), QString()) << "Return did not send the question";
    for (const auto& other : restored(*first)) EXPECT_FALSE(other->controller().isProcessing());
}

}  // namespace
}  // namespace quenmar::testing

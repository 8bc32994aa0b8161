// Opening a chat, bringing the remembered tabs back, the tab commands and export.

#include "TabFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quenmar::testing {
namespace {

class FakeTabHistory final : public AssistTabHistory {
public:
    QStringList remembered;
    std::optional<QString> selected;
    QList<QStringList> restores;
    QList<QStringList> bringBacks;
    int shows = 0;
    std::function<void(int)> done;

    QStringList rememberedTabs() const override { return remembered; }
    std::optional<QString> rememberedSelectedTab() const override { return selected; }
    void restoreTabs(const QStringList& ids, std::function<void(int)> answer) override {
        restores << ids;
        done = std::move(answer);
    }
    void bringBackTabs(const QStringList& ids, const std::optional<QString>&, bool inFront) override {
        EXPECT_FALSE(inFront);
        bringBacks << ids;
    }
    void show() override { ++shows; }
};

class OpenRestoreTest : public TabFixture {
protected:
    OpenRestoreTest() {
        for (int i = 0; i < 10; ++i) history.remembered << QStringLiteral("id%1").arg(i);
        // A controller made with the history and the prompts of these tests.
        AssistController::Dependencies dependencies;
        dependencies.host = &host;
        dependencies.runner = {mainRunner, queries, mainSettings, mainExtensions};
        dependencies.knowledgeChanges = &announcer;
        dependencies.defaults = &defaults;
        dependencies.workspace = &workspace;
        dependencies.capture = capture;
        dependencies.history = [this] { return &history; };
        dependencies.renamePrompt = [this](const AssistNameQuestion& question, QObject* window,
                                           std::function<void(std::optional<QString>)> done) {
            prompted << question.title + ": " + question.current + " [" + question.confirm + "]";
            promptedOver = window;
            renamed = std::move(done);
        };
        dependencies.exportPanel = [this](QObject*,
                                          const AssistController::Dependencies::ExportRequest& request,
                                          std::function<void(std::optional<QString>)> done) {
            exports.push_back(request);
            done(chosenPath);
        };
        tabsController = std::make_unique<AssistController>(std::move(dependencies));
        tabsController->setConversations(conversations.get());
    }
    ~OpenRestoreTest() override { controller->setConversations(conversations.get()); }

    void setTabs(bool on) {
        tabs = on;
        defaults.setValue("assistTabs", on);
    }

    FakeTabHistory history;
    QStringList prompted;
    QObject* promptedOver = nullptr;
    // The open prompt's answer.
    std::function<void(std::optional<QString>)> renamed;
    std::vector<AssistController::Dependencies::ExportRequest> exports;
    std::optional<QString> chosenPath;
    std::unique_ptr<AssistController> tabsController;
};

TEST_F(OpenRestoreTest, TheFirstOpeningRestoresTheFirstEightRememberedTabsOnce) {
    setTabs(true);
    keeper->keeps = true;
    tabsController->startAskSession(false, false);
    ASSERT_EQ(history.restores.size(), 1);
    EXPECT_EQ(history.restores[0], history.remembered.mid(0, 8));
    EXPECT_EQ(conversations->open().size(), 1u) << "the chat opens without waiting for the restore";

    conversations->open().front()->saveState.savedID = QStringLiteral("id3");
    history.done(0);
    tabsController->startAskSession(false, false);
    EXPECT_EQ(history.restores.size(), 1) << "once per run";
}

// The remembered tabs come back while the new chat stands empty in front: each comes as a tab of its own,
// never into the chat the person asked for, which stays in front with its keyboard.
TEST_F(OpenRestoreTest, RememberedTabsComeBesideTheEmptyChatAskedForNeverIntoIt) {
    setTabs(true);
    keeper->keeps = true;
    tabsController->startAskSession(false, false);
    ASSERT_EQ(history.restores.size(), 1);
    ASSERT_EQ(conversations->open().size(), 1u);
    const auto asked = conversations->open().front();
    ASSERT_TRUE(asked->isEmpty());

    // As the history asks for each remembered tab.
    const auto restored = conversations->conversationForRestore();
    ASSERT_TRUE(restored);
    EXPECT_NE(restored, asked) << "a remembered tab took the place of the chat asked for";
    EXPECT_EQ(conversations->active(), asked);
    history.done(1);
    EXPECT_FALSE(conversations->restoringBesideOpen);
}

TEST_F(OpenRestoreTest, WithoutKeepingTheFirstOpeningGoesStraightToAConversation) {
    setTabs(true);
    tabsController->startAskSession(false, false);
    EXPECT_TRUE(history.restores.isEmpty());
    EXPECT_EQ(conversations->open().size(), 1u);
    keeper->keeps = true;
    windowOf(*conversations->open().front()).hasContent = true;
    tabsController->startAskSession(false, false);
    EXPECT_TRUE(history.restores.isEmpty()) << "the one restore of the run is spent";
}

TEST_F(OpenRestoreTest, TurningTabsOnBringsTheTabsBackOrDefersThemToTheNextOpening) {
    keeper->keeps = true;
    setTabs(true);
    tabsController->tabsSettingMayHaveChanged();
    tabsController->startAskSession(false, false);
    EXPECT_EQ(history.restores.size(), 1) << "none open: the next opening restores";

    openTab();
    setTabs(false);
    tabsController->tabsSettingMayHaveChanged();
    setTabs(true);
    tabsController->tabsSettingMayHaveChanged();
    EXPECT_EQ(history.bringBacks, QList<QStringList>{history.remembered});
}

// New Tab refused at eight tabs says why in the transcript and in the status line, which a reader hears;
// refused again, it is said again, still as one note, at the end. The note is never saved, stands in one tab
// at most, and goes once it no longer holds: a tab closed, or tabs switched off.
TEST_F(OpenRestoreTest, NewTabAtEightShowsOneNoteWhileTheLimitHolds) {
    tabsController->openNewAssistTab();
    EXPECT_TRUE(conversations->open().empty());

    setTabs(true);
    for (int i = 0; i < 8; ++i) openTab();
    const auto active = conversations->active();
    const QString status = viewOf(*active).controls.status;
    const QString limit = QStringLiteral("8 tabs are open. Close one to start another.");
    tabsController->openNewAssistTab();
    EXPECT_EQ(conversations->open().size(), 8u);
    EXPECT_EQ(notesOf(*active).last(), limit);
    EXPECT_GE(viewOf(*active).count("present"), 1);
    EXPECT_EQ(viewOf(*active).controls.status, limit);
    EXPECT_EQ(viewOf(*active).controls.statusTone, ui::Tone::orange);

    windowOf(*active).appendBubble(MessageRole::quenmar, QStringLiteral("An answer."));
    tabsController->openNewAssistTab();
    EXPECT_EQ(notesOf(*active).count(limit), 1) << "one note, however often it is refused";
    EXPECT_EQ(viewOf(*active).outline().last(), QStringLiteral("note:") + limit) << "said again at the end";
    EXPECT_EQ(viewOf(*active).outline().count(QStringLiteral("note:") + limit), 1);
    EXPECT_EQ(viewOf(*active).count("announce"), 1) << "the status line holds the same words: told again";
    for (const SavedTranscriptEntry& saved : windowOf(*active).transcriptRecord())
        EXPECT_NE(saved.text, limit) << "the note is saved with the conversation";

    // Refused in another tab: the note moves there.
    const auto first = conversations->open().front();
    conversations->show(first);
    tabsController->openNewAssistTab();
    EXPECT_EQ(notesOf(*first).count(limit), 1);
    EXPECT_EQ(notesOf(*active).count(limit), 0);
    EXPECT_EQ(viewOf(*active).controls.status, status);

    // A tab closes: the limit no longer holds.
    windowOf(*active).closeOrCancel();
    EXPECT_EQ(notesOf(*first).count(limit), 0);
    EXPECT_NE(viewOf(*first).controls.status, limit);

    // Back at the limit, then tabs switched off: the note goes with them.
    openTab();
    const auto front = conversations->active();
    tabsController->openNewAssistTab();
    ASSERT_EQ(notesOf(*front).count(limit), 1);
    setTabs(false);
    conversations->settingsChanged();
    for (const auto& conversation : conversations->all) {
        EXPECT_EQ(notesOf(*conversation).count(limit), 0);
        EXPECT_NE(viewOf(*conversation).controls.status, limit);
    }
}

// History refuses to reopen a conversation at eight tabs with the same note: one note, while it holds.
TEST_F(OpenRestoreTest, HistoryAtEightTabsSaysTheLimitAsOneNote) {
    setTabs(true);
    for (int i = 0; i < 8; ++i) openTab();
    const auto active = conversations->active();
    const QString limit = QStringLiteral("8 tabs are open. Close one to start another.");
    for (int i = 0; i < 2; ++i) keptPointer(active)->showTabLimit();
    EXPECT_EQ(notesOf(*active).count(limit), 1);
    windowOf(*conversations->open().front()).closeOrCancel();
    EXPECT_EQ(notesOf(*active).count(limit), 0);
}

// A chat asked for while a tab's close prompt is open (Explain / Ask… from the tray) does not open a tab
// under the prompt: the prompt's window comes forward, and the chat opens once the prompt is answered.
TEST_F(OpenRestoreTest, AChatAskedForWhileAClosePromptIsOpenWaitsForItsAnswer) {
    struct Case {
        const char* what;
        std::optional<bool> answer;  // none: the prompt went without one
        std::size_t openAfter;
    };
    const Case cases[] = {
        {"Cancel", false, 2},
        {"Close and Delete", true, 1},
        {"no answer", std::nullopt, 2},
    };
    setTabs(true);
    keeper->savable = true;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const auto& open : conversations->open()) windowOf(*open).closeOrCancel();
        settle();
        const auto asked = openTab();
        std::function<void(bool)> answer;
        conversations->closeConfirmer = [&](const AssistCloseRequest&, AssistWindowController*,
                                            std::function<void(bool)> completion) {
            answer = std::move(completion);
        };
        ASSERT_TRUE(windowOf(*asked).closeTabHandler());
        tabHost.calls.clear();

        tabsController->startAskSession(false, false);
        settle();
        EXPECT_EQ(conversations->open().size(), 1u) << "a tab opened under the prompt";
        EXPECT_TRUE(tabHost.calls.contains("present " + page(asked)->objectName()))
            << tabHost.calls.join(", ").toStdString();

        if (k.answer) {
            answer(*k.answer);
        } else {
            answer = nullptr;
        }
        settle();
        EXPECT_EQ(conversations->open().size(), k.openAfter);
        const auto front = conversations->active();
        EXPECT_TRUE(front->isOpen);
        EXPECT_FALSE(windowOf(*front).hasContent) << "the new chat is not the one in front";
    }
}

// Rename Tab… asks over the tab's window and holds nothing up while it asks: the name typed goes to the tab
// that asked, nothing to a tab that closed or stopped being a tab meanwhile, and a name of nothing brings
// the automatic title back.
TEST_F(OpenRestoreTest, RenameTabAsksOverItsWindowAndNamesTheTabThatAsked) {
    setTabs(true);
    const auto tab = openTab();
    windowOf(*tab).setCustomTitle(QStringLiteral("Budget"));
    tabsController->renameAssistTab();
    EXPECT_EQ(prompted, QStringList{"Rename Tab: Budget [Rename]"});
    EXPECT_EQ(promptedOver, page(tab));
    ASSERT_TRUE(renamed);
    const auto other = openTab();
    EXPECT_EQ(conversations->active(), other) << "the application goes on while the prompt asks";
    std::exchange(renamed, nullptr)(QStringLiteral("Trips"));
    EXPECT_EQ(windowOf(*tab).customTitle(), QStringLiteral("Trips"));
    EXPECT_EQ(windowOf(*other).customTitle(), std::nullopt);

    conversations->show(tab);
    tabsController->renameAssistTab();
    std::exchange(renamed, nullptr)(QString());
    EXPECT_EQ(windowOf(*tab).customTitle(), std::nullopt) << "nothing typed: the automatic title";

    windowOf(*tab).setCustomTitle(QStringLiteral("Budget"));
    tabsController->renameAssistTab();
    const auto answer = std::exchange(renamed, nullptr);
    windowOf(*tab).setTabbed(false);
    answer(QStringLiteral("Other"));
    EXPECT_EQ(windowOf(*tab).customTitle(), QStringLiteral("Budget")) << "a window that is not a tab";

    windowOf(*tab).setTabbed(true);
    tabsController->renameAssistTab();
    const auto late = std::exchange(renamed, nullptr);
    windowOf(*tab).closeOrCancel();
    late(QStringLiteral("Gone"));
    EXPECT_NE(windowOf(*tab).customTitle(), QStringLiteral("Gone")) << "a closed tab";
}

TEST_F(OpenRestoreTest, WithTabsOffARunningConversationIsShownNotStartedAgain) {
    const auto chat = openTab();
    windowOf(*chat).showAsking("running", std::nullopt, [] {});
    conversations->requestStarted(*chat);
    const auto session = chat->session->logSessionKey;
    const QStringList shown = viewOf(*chat).outline();
    const int presented = viewOf(*chat).count("present");

    tabsController->startAskSession(false, false);
    EXPECT_EQ(viewOf(*chat).outline(), shown) << "no new chat shown over it";
    EXPECT_EQ(chat->session->logSessionKey, session) << "the running question keeps its session";
    EXPECT_TRUE(tabHost.isVisible(page(chat)));
    EXPECT_TRUE(windowOf(*chat).isProcessing());
    EXPECT_GE(tabHost.calls.count("present w1") + viewOf(*chat).count("present") - presented, 1);
    conversations->requestEnded(chat.get());
}

TEST_F(OpenRestoreTest, ExportOffersTheTypeOfTheTranscriptAndSaysOnlyCopyOnlyWhenItIs) {
    QTemporaryDir folder;
    chosenPath = folder.filePath("out.md");
    const auto chat = openTab();
    tabsController->saveTranscript("# Session\n", chat);
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].suggestedName, "Quenmar session.md");
    EXPECT_EQ(exports[0].filter, "Markdown (*.md)");
    EXPECT_EQ(exports[0].message, "This is the only copy. Quenmar did not save the session anywhere else.");
    QFile written(*chosenPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "# Session\n");

    qputenv("QUENMAR_MARKDOWN_TRANSCRIPT", "0");
    chat->saveState.savedID = QStringLiteral("A1");
    chosenPath = folder.filePath("missing/out.txt");
    tabsController->saveTranscript("text", chat);
    qunsetenv("QUENMAR_MARKDOWN_TRANSCRIPT");
    EXPECT_EQ(exports[1].suggestedName, "Quenmar session.md");
    EXPECT_EQ(exports[1].filter, "Plain text (*.txt)");
    EXPECT_EQ(exports[1].message, std::nullopt) << "a saved conversation has another copy";
    EXPECT_EQ(windowOf(*chat).controls().statusTone, ui::Tone::red) << "a failed write says so";
}

}  // namespace
}  // namespace quenmar::testing

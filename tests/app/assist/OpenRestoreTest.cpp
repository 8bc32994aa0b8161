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
        dependencies.renamePrompt = [this](const QString& current, const QString& title, const QString&) {
            prompted << title + ": " + current;
            return typed;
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
    std::optional<QString> typed;
    QStringList prompted;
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
// refused again, it is said again.
TEST_F(OpenRestoreTest, NewTabAtEightShowsTheNoteAndDoesNothingWithTabsOff) {
    tabsController->openNewAssistTab();
    EXPECT_TRUE(conversations->open().empty());

    setTabs(true);
    for (int i = 0; i < 8; ++i) openTab();
    tabsController->openNewAssistTab();
    EXPECT_EQ(conversations->open().size(), 8u);
    const auto active = conversations->active();
    const QString limit = QStringLiteral("8 tabs are open. Close one to start another.");
    EXPECT_EQ(notesOf(*active).last(), limit);
    EXPECT_GE(viewOf(*active).count("present"), 1);
    EXPECT_EQ(viewOf(*active).controls.status, limit);
    EXPECT_EQ(viewOf(*active).controls.statusTone, ui::Tone::orange);

    tabsController->openNewAssistTab();
    EXPECT_EQ(notesOf(*active).count(limit), 2);
    EXPECT_EQ(viewOf(*active).count("announce"), 1) << "the status line holds the same words: told again";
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

TEST_F(OpenRestoreTest, RenamingToNothingBringsTheAutomaticTitleBack) {
    setTabs(true);
    const auto tab = openTab();
    windowOf(*tab).setCustomTitle(QStringLiteral("Budget"));
    typed = QString();
    tabsController->renameAssistTab();
    EXPECT_EQ(prompted, QStringList{"Rename Tab: Budget"});
    EXPECT_EQ(windowOf(*tab).customTitle(), std::nullopt);

    windowOf(*tab).setTabbed(false);
    typed = QStringLiteral("Other");
    tabsController->renameAssistTab();
    EXPECT_EQ(windowOf(*tab).customTitle(), std::nullopt) << "a window that is not a tab keeps its title";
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

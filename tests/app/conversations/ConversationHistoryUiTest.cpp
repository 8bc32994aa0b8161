// The History window with its controller: the list, the filter, the buttons, opening and deleting saved
// conversations, and bringing remembered tabs back, over the real keeper and store (the engine's
// conversations runs in memory) and fake Assist conversations.

#include "app/conversations/ConversationHistory.h"
#include "app/conversations/ConversationsSettings.h"
#include "app/conversations/KeychainConversationsKey.h"
#include "app/conversations/views/ConversationHistoryWindow.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "support/FakeKeychain.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/conversations/ConversationsTesting.h"
#include "support/conversations/FakeConversations.h"
#include "support/conversations/FakeConversationsEngine.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// An absent title leaves its key out altogether, and "unreadable" is written only when true.
// Either one makes the list show "Cannot be read", so a test can reach that state both ways.
QJsonObject storedRow(const QString& id, const std::optional<QString>& title, const QString& updatedAt,
                      const QStringList& sources = {}, bool unreadable = false) {
    QJsonObject row{{"id", id},
                    {"createdAt", "2024-01-01T00:00:00Z"},
                    {"updatedAt", updatedAt},
                    {"sources", QJsonArray::fromStringList(sources)},
                    {"bytes", 2048}};
    if (title) row.insert("title", *title);
    if (unreadable) row.insert("unreadable", true);
    return row;
}

// No rows give a successful reply with an empty array, which the window treats differently from a
// failed one.
QByteArray listReply(const QList<QJsonObject>& rows) {
    QJsonArray array;
    for (const QJsonObject& row : rows) array.append(row);
    return QJsonDocument(QJsonObject{{"ok", true}, {"conversations", array}}).toJson(QJsonDocument::Compact);
}

// A saved document of one question.
QByteArray document(const QString& question) {
    SavedConversation saved;
    saved.session.turns = {AssistTurn{"user", question}, AssistTurn{"assistant", "Because."}};
    saved.transcript = {SavedTranscriptEntry{"message", "you", question, std::nullopt}};
    return saved.encoded();
}

// Put together as text because document() already gives encoded JSON, which goes in unquoted as a
// nested value. The ids are not escaped, so they must be plain letters and digits. The comma comes
// before each item but the first, so an empty list of ids still gives a valid, empty array.
QByteArray reopenReply(const QStringList& ids) {
    QByteArray items;
    for (const QString& id : ids) {
        if (!items.isEmpty()) items += ',';
        items += R"({"id":")" + id.toUtf8() + R"(","updatedAt":"2024-05-01T10:00:00Z","document":)" +
                 document("Question " + id) + "}";
    }
    return R"({"ok":true,"conversations":[)" + items + "]}";
}

// Wires a keeper, a store and the history together anew for each test. The rig is a base class and
// so is built before the members, which lets `keeper` take `engine`, `keychain`, `defaults` and
// `queue` from it. `history` is given `keeper`, `tabs` and `dialogs`, so it is declared after them
// and destroyed before them. A test sets the engine's replies, acts, and calls settle() before it
// looks at results that come through the queue.
class ConversationHistoryTest : public ::testing::Test, protected ConversationsRig {
protected:
    // The presenter's count of visible windows is static and outlives a test, so it is reset
    // before and after each one. Otherwise visibleCount() could include windows of another test.
    ConversationHistoryTest() {
        MenuWindowPresenter::reset();
        // Both settings start out on. A test that needs keeping off changes the value later and
        // expects the next call to follow it.
        defaults.setValue(ConversationsSettings::kKeepKey, true);
        defaults.setValue(ConversationKeeper::tabsKey, true);
        tabs.keeper = &keeper;
    }
    ~ConversationHistoryTest() override { MenuWindowPresenter::reset(); }

    // An ASSERT in a helper leaves only the helper: if the queue does not settle, the failure is
    // recorded and the calling test goes on.
    void settle() { ASSERT_TRUE(test::settle(queue)); }

    // The reply has to be in place before show(), which asks for the list. It also serves later
    // calls of show(), until the test sets another one.
    void showWith(const QList<QJsonObject>& rows) {
        engine->answer("list", listReply(rows));
        history.show();
        settle();
    }

    // Runs the restore steps handed to `hop`, one by one, until none is left.
    void runSteps() {
        while (!steps.isEmpty()) steps.takeFirst()();
    }

    // Usable only after the first show(), since `window` is null until `makeView` has run.
    QTableView* table() const { return child<QTableView>(window, "table"); }
    QStringList shownTitles() const {
        QStringList titles;
        for (int row = 0; row < table()->model()->rowCount(); ++row)
            titles << table()->model()->index(row, 0).data().toString();
        return titles;
    }
    void select(int row) { table()->selectRow(row); }
    bool openEnabled() const { return child<QPushButton>(window, "openButton")->isEnabled(); }
    bool deleteEnabled() const { return child<QPushButton>(window, "deleteButton")->isEnabled(); }

    ConversationKeeper keeper{
        std::make_shared<ConversationsStore>(engine, std::make_shared<KeychainConversationsKey>(keychain)),
        defaults, queue};
    FakeOpenConversations tabs;
    FakeDialogs dialogs;
    // Restoring hands each further conversation to `hop`, which only collects it here, so a test
    // can look at the state between two steps. runSteps() takes a step off the list before calling
    // it, because that step may add the next one.
    QList<std::function<void()>> steps;
    QList<KeptConversationPointer> reopened;
    // Does not own the window: `history` receives it as a unique_ptr, and this pointer serves only
    // to look inside it.
    ConversationHistoryWindow* window = nullptr;
    ConversationHistory history{{.keeper = keeper,
                                 .manager = tabs,
                                 .dialogs = dialogs,
                                 .makeView =
                                     [this] {
                                         auto made = std::make_unique<ConversationHistoryWindow>();
                                         window = made.get();
                                         return made;
                                     },
                                 .model = [] { return QStringLiteral("llama3.1"); },
                                 .reopened = [this](const KeptConversationPointer& c) { reopened << c; },
                                 .hop = [this](std::function<void()> step) { steps << std::move(step); }}};
};

TEST_F(ConversationHistoryTest, ListsNewestFirstAndFiltersByTitle) {
    showWith({storedRow("A", "Disk space on db-2", "2024-05-01T10:00:00Z", {"pg:orders"}),
              storedRow("B", "Café au lait rota", "2024-05-03T08:00:00.250Z"),
              storedRow("C", std::nullopt, "2024-05-02T09:00:00Z"),
              storedRow("D", "Kept but broken", "2024-04-01T00:00:00Z", {}, true),
              storedRow("E", "Odd time", "yesterday")});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Conversation History");
    EXPECT_EQ(MenuWindowPresenter::visibleCount(), 1);
    // By the text of "updatedAt": "yesterday" sorts above the dates.
    EXPECT_EQ(shownTitles(), (QStringList{"Odd time", "Café au lait rota", "Cannot be read",
                                          "Disk space on db-2", "Cannot be read"}));
    // Column 0 is the title, 1 the date and 2 the systems. Row 3 is A, behind E, B and C; row 0 is
    // E, whose "yesterday" gives no date to show.
    EXPECT_EQ(table()->model()->index(3, 2).data().toString(), "pg:orders");
    EXPECT_EQ(table()->model()->index(0, 1).data().toString(), "");
    EXPECT_FALSE(table()->model()->index(1, 1).data().toString().isEmpty());
    EXPECT_EQ(child<QLabel>(window, "status")->text(), "");
    // Showing the list chooses no row, so both buttons start out disabled.
    EXPECT_FALSE(openEnabled());
    EXPECT_FALSE(deleteEnabled());

    struct Case {
        const char* filter;
        QStringList titles;
    };
    // The filter goes by the title as shown: "cannot be READ" finds both C and D, though D was
    // stored as "Kept but broken". The last case stays in the field and is the text checked after
    // the window is shown again.
    const Case cases[] = {
        {"CAFE", {"Café au lait rota"}},
        {"  disk ", {"Disk space on db-2"}},
        {"cannot be READ", {"Cannot be read", "Cannot be read"}},
        {"   ", {"Odd time", "Café au lait rota", "Cannot be read", "Disk space on db-2", "Cannot be read"}},
        {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        child<QLineEdit>(window, "search")->setText(c.filter);
        EXPECT_EQ(shownTitles(), c.titles);
    }
    // The filter stays when the window is shown again.
    window->close();
    EXPECT_EQ(MenuWindowPresenter::visibleCount(), 0);
    history.show();
    settle();
    EXPECT_EQ(history.history().filter, "nothing like it");
}

TEST_F(ConversationHistoryTest, AnOpenWindowListsAConversationOnceItIsKept) {
    showWith({storedRow("A", "Disk space on db-2", "2024-05-01T10:00:00Z")});
    // From here on the engine lists both conversations, so the second row can appear only if a
    // finished save makes the open window ask for the list again.
    engine->answer("list", listReply({storedRow("A", "Disk space on db-2", "2024-05-01T10:00:00Z"),
                                      storedRow("B", "Backups", "2024-05-02T10:00:00Z")}));
    engine->answer("save", QByteArray(R"({"ok":true})"));
    keeper.save(tabs.add(FakeConversation::asked("Backups")));
    settle();
    EXPECT_EQ(shownTitles(), (QStringList{"Backups", "Disk space on db-2"}));

    // A closed window is not listed again until it is shown.
    window->close();
    // Counted after the close, so that earlier listings do not matter; the save that follows must
    // not add one.
    const qsizetype lists = engine->runs("list").size();
    keeper.save(tabs.add(FakeConversation::asked("Restores")));
    settle();
    EXPECT_EQ(engine->runs("list").size(), lists);
}

TEST_F(ConversationHistoryTest, EmptyAndFailedListsSaySo) {
    showWith({});
    EXPECT_EQ(child<QLabel>(window, "status")->text(), "No conversations are saved yet.");
    // Where kept conversations come from, so that an empty list after a selection task explains itself.
    EXPECT_TRUE(child<QLabel>(window, "keptNote")->isVisible());
    EXPECT_EQ(child<QLabel>(window, "keptNote")->text(),
              "Conversations asked in Ask tabs are kept here. An explanation, a reply or a translation of a "
              "selection opens in a window of its own and is not kept.");
    // The window is still open here: show() asks for the list again all the same, and the engine's
    // own message replaces the text about nothing being saved.
    engine->answer("list", QByteArray(R"({"ok":false,"error":"The store is locked."})"));
    history.show();
    settle();
    EXPECT_EQ(history.statusText(), "The store is locked.");
    EXPECT_EQ(table()->model()->rowCount(), 0);
}

TEST_F(ConversationHistoryTest, ButtonsFollowTheSelection) {
    showWith({storedRow("A", "Readable", "2024-05-02T00:00:00Z"),
              storedRow("B", std::nullopt, "2024-05-01T00:00:00Z")});
    select(0);
    EXPECT_TRUE(openEnabled());
    EXPECT_TRUE(deleteEnabled());
    // Row 1 is B, which has no title and so cannot be read. It can still be deleted, since
    // otherwise this window would offer no way to get rid of it.
    select(1);
    EXPECT_FALSE(openEnabled());
    EXPECT_TRUE(deleteEnabled());
    // Return opens only what can be opened.
    QTest::keyClick(table(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(engine->runs("load").isEmpty());
}

TEST_F(ConversationHistoryTest, OpeningARow) {
    engine->answer("load", QByteArray(R"({"ok":true,"conversation":{"document":)" + document("Why?") + "}}"));
    showWith({storedRow("S1", "Why?", "2024-05-01T10:00:00Z", {"pg:orders"})});

    // Open already: shown, nothing loaded.
    auto open = tabs.add(FakeConversation::asked());
    // A tab is matched to a row by `savedID`, not by its title or question. Changing the id to
    // "OTHER" further down makes S1 a conversation that no tab holds, so the second open has to
    // load it.
    open->state.savedID = "S1";
    select(0);
    QTest::keyClick(table(), Qt::Key_Return);
    settle();
    EXPECT_EQ(tabs.shownConversations, (QList<std::shared_ptr<FakeConversation>>{open}));
    EXPECT_TRUE(engine->runs("load").isEmpty());

    // Loaded into a new tab, with the model, remembered among the open tabs.
    open->state.savedID = "OTHER";
    child<QPushButton>(window, "openButton")->click();
    settle();
    ASSERT_EQ(engine->runs("load").size(), 1);
    ASSERT_EQ(tabs.conversations.size(), 2);
    const auto target = tabs.conversations.last();
    ASSERT_EQ(target->reopenings.size(), 1);
    EXPECT_EQ(target->reopenings[0].id, "S1");
    EXPECT_EQ(target->reopenings[0].model, "llama3.1");
    // False for a row opened from the list; tabs that come back through bringBackTabs() have it
    // true.
    EXPECT_FALSE(target->reopenings[0].placed);
    EXPECT_EQ(tabs.selectedConversation, target);
    EXPECT_EQ(target->refreshed, 1);
    EXPECT_TRUE(target->holdsRefresher);
    EXPECT_EQ(reopened, (QList<KeptConversationPointer>{target}));
    // In the order of the tabs: the conversation that was already there, then the new one.
    EXPECT_EQ(defaults.value(ConversationKeeper::openTabsKey), (QJsonArray{"OTHER", "S1"}));
    ASSERT_FALSE(target->notes.isEmpty());
    EXPECT_TRUE(target->notes.last().startsWith("Reopened from "));
}

TEST_F(ConversationHistoryTest, OpeningIsRefusedWithANoteWhenNoTabCanTakeIt) {
    engine->answer("load", QByteArray(R"({"ok":true,"conversation":{"document":)" + document("Why?") + "}}"));
    // Made by hand, since open() works from the row it is given and needs neither a window nor a
    // listing.
    const ConversationHistoryRow row{.id = "NEW", .title = "Why?"};

    // Eight tabs are the limit, the same number that a restore sends to the engine. The refusal is
    // written into the last tab, and that tab is shown, as the note might go unseen otherwise.
    tabs.addSaved(8);
    int completions = 0;
    history.open(row, [&] { ++completions; });
    settle();
    ASSERT_FALSE(tabs.conversations.isEmpty());
    const auto active = tabs.conversations.last();
    EXPECT_EQ(active->notes, QStringList{"8 tabs are open. Close one to start another."});
    ASSERT_FALSE(tabs.shownConversations.isEmpty());
    EXPECT_EQ(tabs.shownConversations.last(), active);

    // A busy conversation keeps its question: the active one, empty and so taken for new work.
    active->assistSession = AssistSession();
    active->processing = true;
    history.open(row, [&] { ++completions; });
    settle();
    ASSERT_FALSE(active->notes.isEmpty());
    EXPECT_EQ(active->notes.last(),
              "A question is running in this conversation. Wait for it to finish, or stop it, then open the "
              "conversation again.");
    EXPECT_TRUE(active->reopenings.isEmpty());

    // A failed load says why in the status line; an unreadable row is not even loaded.
    engine->answer("load", QByteArray(R"({"ok":false,"error":"Locked."})"));
    history.open(row, [&] { ++completions; });
    settle();
    EXPECT_EQ(history.statusText(), "Locked.");
    const qsizetype loads = engine->runs("load").size();
    // No settle() follows, so an unreadable row has to be refused, and its completion called,
    // before open() returns. The four opens in this test give four completions, one for each
    // refusal, so a caller that waits for one is not left waiting.
    history.open(ConversationHistoryRow{.id = "X", .title = "Cannot be read", .unreadable = true},
                 [&] { ++completions; });
    EXPECT_EQ(engine->runs("load").size(), loads);
    EXPECT_EQ(completions, 4);
}

TEST_F(ConversationHistoryTest, DeletingAfterTheQuestion) {
    auto open = tabs.add(FakeConversation::asked());
    open->state.savedID = "S1";
    tabs.add(FakeConversation::asked("Another"));
    showWith({storedRow("S1", "Open one", "2024-05-02T00:00:00Z"),
              storedRow("S2", "Closed one", "2024-05-01T00:00:00Z")});

    // Cancelled: nothing happens.
    select(0);
    // The answer has to be ready before the click that brings up the question.
    dialogs.answerNextAlert("Cancel");
    child<QPushButton>(window, "deleteButton")->click();
    settle();
    ASSERT_EQ(dialogs.asked.size(), 1);
    const FakeDialogs::Question& question = dialogs.asked[0];
    EXPECT_TRUE(question.sheet);
    EXPECT_EQ(question.window, window);
    EXPECT_EQ(question.alert.title, "Delete this saved conversation?");
    // The last sentence depends on a tab holding the conversation. The question about S2 further
    // down, which no tab holds, ends at "undone."
    EXPECT_EQ(question.alert.text,
              "This removes it from this computer. It cannot be undone. Its tab will be closed.");
    EXPECT_EQ(question.alert.buttonTitles(), (QStringList{"Delete", "Cancel"}));
    EXPECT_TRUE(question.alert.buttons[0].destructive);
    EXPECT_TRUE(engine->runs("delete").isEmpty());

    // Confirmed, with tabs on: deleted, its tab closed and its copy forgotten.
    select(0);
    dialogs.answerNextAlert("Delete");
    child<QPushButton>(window, "deleteButton")->click();
    settle();
    // The delete, and the keeper's delete of the copy of the conversation it forgets.
    ASSERT_EQ(engine->runs("delete").size(), 2);
    for (const auto& run : engine->runs("delete")) {
        ASSERT_TRUE(run.input);
        EXPECT_EQ(QJsonDocument::fromJson(*run.input).object(), QJsonObject({{"id", "S1"}}));
    }
    // The tab's conversation also loses its `savedID`, so nothing ties it to the deleted copy any
    // more. Its generation goes from 0 to 1, unlike in the test without tabs, where it stays at 0.
    EXPECT_EQ(open->closed, 1);
    EXPECT_FALSE(open->state.savedID.has_value());
    EXPECT_EQ(open->state.saveGeneration, 1);
    // The reply given to showWith() still names S1, so listing again would not make the row go
    // away; it has to be taken out of the rows already held.
    EXPECT_EQ(shownTitles(), QStringList{"Closed one"});
    EXPECT_EQ(history.statusText(), "");

    // A failed delete leaves the row and says why.
    engine->answer("delete", QByteArray(R"({"ok":false,"error":"The store is locked."})"));
    // S2 has moved up to row 0. Its delete fails, so the conversation is still stored and its row
    // must not disappear.
    select(0);
    dialogs.answerNextAlert("Delete");
    child<QPushButton>(window, "deleteButton")->click();
    settle();
    EXPECT_EQ(dialogs.asked.last().alert.text, "This removes it from this computer. It cannot be undone.");
    EXPECT_EQ(shownTitles(), QStringList{"Closed one"});
    EXPECT_EQ(history.statusText(), "The store is locked.");

    // The last row gone: the status says nothing is saved.
    engine->answer("delete", QByteArray(R"({"ok":true})"));
    ASSERT_FALSE(history.history().rows.isEmpty());
    // remove() deletes at once; the question belongs to the button, so no answer is prepared here.
    history.remove(history.history().rows[0]);
    settle();
    EXPECT_EQ(history.statusText(), "No conversations are saved yet.");
}

TEST_F(ConversationHistoryTest, DeletingTheOnlyConversationWithoutTabsKeepsItOpen) {
    // Without tabs the only conversation stays on show when its saved copy is deleted. It loses
    // its `savedID`, but it is not closed, and its generation stays at 0.
    tabs.tabs = false;
    auto only = tabs.add(FakeConversation::asked());
    only->state.savedID = "S1";
    history.remove(ConversationHistoryRow{.id = "S1", .title = "t"});
    settle();
    EXPECT_EQ(only->closed, 0);
    EXPECT_TRUE(only->shown);
    EXPECT_FALSE(only->state.savedID.has_value());
    EXPECT_EQ(only->state.saveGeneration, 0);
}

TEST_F(ConversationHistoryTest, RestoringTabsStepByStep) {
    auto busy = std::make_shared<FakeConversation>();
    // The reply names S1 although the request asks to skip it, so the restore itself has to pass
    // over a conversation that is already open. Otherwise S1 would stand in two tabs.
    engine->answer("reopen", reopenReply({"S1", "S2", "S3"}));
    tabs.addSaved(1);  // S1 is open already
    tabs.selectedConversation = tabs.conversations[0];
    QList<int> completions;
    history.bringBackTabs({"S1", "S2", "S3"}, QStringLiteral("S3"), true,
                          [&](int added) { completions << added; });
    settle();
    ASSERT_FALSE(engine->runs("reopen").isEmpty());
    ASSERT_TRUE(engine->runs("reopen")[0].input);
    const auto sent = QJsonDocument::fromJson(*engine->runs("reopen")[0].input).object();
    EXPECT_EQ(sent.value("skip"), QJsonArray{"S1"});
    EXPECT_EQ(sent.value("fill"), true);
    EXPECT_EQ(sent.value("limit"), 8);
    // The first conversation comes back at once, each other one a step later; meanwhile no tab is
    // remembered.
    ASSERT_EQ(tabs.conversations.size(), 2);
    // A list of open tabs written at this moment would hold S1 and S2 but not S3, which has yet to
    // come back. The pause lasts until the last step is done.
    EXPECT_TRUE(keeper.rememberingPaused());
    ASSERT_FALSE(tabs.conversations[1]->reopenings.isEmpty());
    EXPECT_EQ(tabs.conversations[1]->reopenings[0].id, "S2");
    EXPECT_TRUE(tabs.conversations[1]->reopenings[0].placed);
    // Of the two to bring back, S2 is in place, which leaves a single step for S3.
    ASSERT_EQ(steps.size(), 1);
    runSteps();
    EXPECT_FALSE(keeper.rememberingPaused());
    ASSERT_EQ(tabs.conversations.size(), 3);
    ASSERT_EQ(tabs.finishes.size(), 1);
    // The conversation open before keeps the front.
    EXPECT_EQ(tabs.finishes[0].selecting, tabs.conversations[0]);
    EXPECT_TRUE(tabs.finishes[0].inFront);
    // S2 came back as well, but only S3, the last one placed, is passed to `reopened`.
    EXPECT_EQ(reopened, (QList<KeptConversationPointer>{tabs.conversations[2]}));
    EXPECT_EQ(defaults.value(ConversationKeeper::openTabsKey), (QJsonArray{"S1", "S2", "S3"}));

    // Nothing comes back.
    engine->answer("reopen", reopenReply({}));
    history.bringBackTabs({"S9"}, std::nullopt, true, [&](int added) { completions << added; });
    settle();
    // The first restore counts S2 and S3 but not S1, which was open before. The empty reply still
    // completes, with 0.
    EXPECT_EQ(completions, (QList<int>{2, 0}));
}

TEST_F(ConversationHistoryTest, ANewerRestoreStopsTheOlderOne) {
    engine->answer("reopen", reopenReply({"A1", "A2", "A3"}));
    QList<int> completions;
    history.bringBackTabs({"A1"}, std::nullopt, false, [&](int added) { completions << added; });
    settle();
    ASSERT_EQ(steps.size(), 1);  // A1 restored, A2 waits
    engine->answer("reopen", reopenReply({"B1"}));
    history.bringBackTabs({"B1"}, std::nullopt, false, [&](int added) { completions << added; });
    // B1 comes back at once, while the step for A2 still waits in `steps`. Nothing takes it out of
    // that list, so when runSteps() calls it, it has to notice that a newer restore has begun and
    // do nothing.
    settle();
    runSteps();
    QStringList restored;
    for (const auto& conversation : tabs.conversations)
        for (const auto& reopening : conversation->reopenings) restored << reopening.id;
    EXPECT_EQ(restored, (QStringList{"A1", "B1"}));
    // Only the newer restore completes: it added one, counted from its own start.
    EXPECT_EQ(completions, QList<int>{1});
    // The older restore does not complete, so ending the pause must not depend on its completion;
    // otherwise open tabs would no longer be remembered.
    EXPECT_FALSE(keeper.rememberingPaused());
}

TEST_F(ConversationHistoryTest, BringingBackTabsSavesTheOpenOnesFirst) {
    engine->answer("reopen", reopenReply({"R1"}));
    auto empty = tabs.add(std::make_shared<FakeConversation>());
    auto unsaved = tabs.add(FakeConversation::asked("Unsaved"));
    QList<int> completions;
    history.bringBackTabs({"R1"}, QStringLiteral("R1"), false, [&](int added) { completions << added; });
    settle();
    // The save has to finish before "reopen" is sent, because the request lists under "skip" the
    // ids of what is already open, and this conversation has none until it is saved. The empty
    // conversation is not saved and so is not in that list.
    ASSERT_TRUE(unsaved->state.savedID.has_value());
    EXPECT_FALSE(empty->state.savedID.has_value());
    ASSERT_FALSE(engine->runs("reopen").isEmpty());
    ASSERT_TRUE(engine->runs("reopen")[0].input);
    const auto sent = QJsonDocument::fromJson(*engine->runs("reopen")[0].input).object();
    EXPECT_EQ(sent.value("skip"), QJsonArray{*unsaved->state.savedID});
    runSteps();
    EXPECT_EQ(completions, QList<int>{1});
    // Conversations were open, so the remembered selection is not forced on the user; not in front, the
    // previous selection stays.
    ASSERT_EQ(tabs.finishes.size(), 1);
    EXPECT_EQ(tabs.finishes[0].selecting, nullptr);

    // With 8 open nothing comes back, and the completion still comes.
    tabs.addSaved(8);
    history.bringBackTabs({"R1"}, std::nullopt, false, [&](int added) { completions << added; });
    settle();
    runSteps();
    EXPECT_EQ(completions, (QList<int>{1, 0}));

    // Without keeping, or without tabs, nothing happens at all.
    defaults.setValue(ConversationsSettings::kKeepKey, false);
    const qsizetype reopens = engine->runs("reopen").size();
    history.bringBackTabs({"R1"}, std::nullopt, false, [&](int added) { completions << added; });
    settle();
    EXPECT_EQ(engine->runs("reopen").size(), reopens);
    // With keeping off, the completion is not called at all, unlike the restore that found no
    // room, which reported 0. The count therefore stays at 2.
    EXPECT_EQ(completions.size(), 2);
}

TEST_F(ConversationHistoryTest, UsableByKeyboardAndScreenReader) {
    showWith({storedRow("A", "Why is the disk filling up?", "2024-05-03T08:00:00Z"),
              storedRow("B", "Draft a reply", "2024-05-02T17:45:00Z")});
    // With a readable row chosen, Open and Delete are both enabled. Disabled buttons take no
    // focus, so the walk by Tab would pass them by.
    select(0);
    const KeyboardWalk walk = walkByTab(*window);
    const QList<QWidget*> cycle = fromTopLeft(*window, walk.reached);
    EXPECT_EQ(KeyboardWalk::objectNames(cycle),
              (QStringList{"search", "table", "deleteButton", "openButton"}));
    EXPECT_EQ(outOfReadingOrder(*window, cycle), QStringList{});
    EXPECT_EQ(KeyboardWalk::objectNames(walk.unreachable), QStringList{});
    EXPECT_EQ(KeyboardWalk::objectNames(walk.unnamed), QStringList{});

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Conversation History");
}

// The row that has the keyboard is the chosen one, as in any list, and Open and Delete act on it.
TEST_F(ConversationHistoryTest, TheArrowKeysChooseTheRow) {
    engine->answer("load", QByteArray(R"({"ok":true,"conversation":{"document":)" + document("Why?") + "}}"));
    showWith({storedRow("A", "Disk space on db-2", "2024-05-03T00:00:00Z"),
              storedRow("B", "Backups", "2024-05-02T00:00:00Z"),
              storedRow("C", "Backup rota", "2024-05-01T00:00:00Z")});
    // A widget gets the keyboard focus only in an active window. Without the wait, focusWidget()
    // below might not be the field or the table.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* search = child<QLineEdit>(window, "search");
    // selectedRow() counts the rows shown, so it is a place in visible() and not in all rows. With
    // no row chosen it is -1, for which value() gives an empty row instead of failing.
    const auto chosen = [this] { return history.history().visible().value(window->selectedRow()).title; };
    // Looks up the focus at each press, so after a key that moves the focus the next one goes to
    // the new widget, as it would for a user.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    // Entered by Tab, the list has its first row chosen; the arrow keys move the choice.
    search->setFocus();
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), table());
    EXPECT_EQ(chosen(), "Disk space on db-2");
    EXPECT_TRUE(openEnabled());
    EXPECT_TRUE(deleteEnabled());
    // There are three rows, so the third Down and the last Up find no further row. The choice
    // stays where it is and does not go round to the other end.
    const struct {
        Qt::Key key;
        const char* title;
    } moves[] = {{Qt::Key_Down, "Backups"},          {Qt::Key_Down, "Backup rota"},
                 {Qt::Key_Down, "Backup rota"},      {Qt::Key_Up, "Backups"},
                 {Qt::Key_Up, "Disk space on db-2"}, {Qt::Key_Up, "Disk space on db-2"}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.title);
        press(move.key);
        EXPECT_EQ(chosen(), move.title);
    }

    // From the filter, Down goes on into what the filter shows, and Delete asks about that row.
    search->setFocus();
    QTest::keyClicks(search, "backup");
    // Typing has dropped the choice: "Disk space on db-2" is no longer shown, and no other row is
    // chosen in its place. With nothing chosen there is nothing to delete.
    EXPECT_EQ(window->selectedRow(), -1);
    EXPECT_FALSE(deleteEnabled());
    press(Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), table());
    EXPECT_EQ(chosen(), "Backups");
    press(Qt::Key_Down);
    dialogs.answerNextAlert("Delete");
    child<QPushButton>(window, "deleteButton")->click();
    settle();
    ASSERT_EQ(engine->runs("delete").size(), 1);
    ASSERT_TRUE(engine->runs("delete")[0].input);
    // Under the filter the second row is C, while in the full list it is B. Taking the row's
    // number for a place in the full list would delete the wrong conversation.
    EXPECT_EQ(QJsonDocument::fromJson(*engine->runs("delete")[0].input).object(), QJsonObject({{"id", "C"}}));

    // A list of one row: chosen as it takes the keyboard, so that Return opens it.
    search->setText("backups");
    search->setFocus();
    press(Qt::Key_Tab);
    EXPECT_EQ(chosen(), "Backups");
    press(Qt::Key_Return);
    settle();
    ASSERT_EQ(engine->runs("load").size(), 1);
    ASSERT_TRUE(engine->runs("load")[0].input);
    // Here, too, the filtered row counts: row 0 is B under "backups", but A in the full list.
    EXPECT_EQ(QJsonDocument::fromJson(*engine->runs("load")[0].input).object().value("id"), "B");
}

// Escape closes the window, which loses nothing: the filter and the rows are there at the next show.
TEST_F(ConversationHistoryTest, EscapeClosesTheWindowAndKeepsTheFilter) {
    showWith({storedRow("A", "Disk space on db-2", "2024-05-03T00:00:00Z"),
              storedRow("B", "Backups", "2024-05-02T00:00:00Z")});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* search = child<QLineEdit>(window, "search");
    search->setFocus();
    QTest::keyClicks(search, "disk");
    // Escape is tried from the field and from the table, because each handles keys of its own and
    // must let this one through to the window.
    for (QWidget* focus : {static_cast<QWidget*>(search), static_cast<QWidget*>(table())}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(MenuWindowPresenter::visibleCount(), 0);
        history.show();
        settle();
        // `search` was looked up before the first close, so this also needs the same window to
        // come back and not a new one with an empty field.
        EXPECT_EQ(search->text(), "disk");
        EXPECT_EQ(shownTitles(), QStringList{"Disk space on db-2"});
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    EXPECT_TRUE(engine->runs("delete").isEmpty());
}

TEST_F(ConversationHistoryTest, FitsItsScreenAndClipsNothingAtALargerFont) {
    // Comes before showWith(), so that the window is built and its columns are measured at the
    // larger font.
    const ScaledApplicationFont font(1.5);
    showWith({storedRow("A", "Why is the disk filling up?", "2024-05-03T08:00:00Z"),
              storedRow("B", "Backups", "2024-12-28T23:58:00Z", {"pg:orders"}),
              storedRow("C", "Rota", "2024-11-30T12:45:00Z")});
    select(0);
    // No date is cut, nor the column's title.
    const int date = 1;
    // The header is measured apart from the cells, since its title can be wider than the dates
    // below it.
    EXPECT_GE(table()->columnWidth(date), table()->horizontalHeader()->sectionSizeHint(date));
    for (int row = 0; row < table()->model()->rowCount(); ++row) {
        const QModelIndex cell = table()->model()->index(row, date);
        SCOPED_TRACE(cell.data().toString().toStdString());
        EXPECT_GE(table()->columnWidth(date), table()->sizeHintForIndex(cell).width());
    }
    // As it opens at the larger font.
    saveScreenshots(*window, QStringLiteral("conversation-history-large-font"));

    // Asked to be larger than the screen, it is shown within the screen's free area.
    window->resize(3000, 2000);
    history.show();
    // Lets the new geometry take effect before it is measured. The check uses frameGeometry(), so
    // the title bar and borders have to fit as well, not just the contents.
    QApplication::processEvents();
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    EXPECT_LE(window->minimumSizeHint().height(), 693) << "taller than a 1280 × 720 screen under a panel";
    EXPECT_EQ(clippedViews(*window), QStringList{});
}

// The date column grows to the widest date as the table draws it, wherever that one is among many rows.
TEST_F(ConversationHistoryTest, TheDateColumnTakesTheWidestDateOfManyRows) {
    QList<QJsonObject> rows;
    // Days and hours stay between 1 and 9 and so have one digit: i = 10 gives 2 May, 02:10 UTC.
    // The row inserted below has two digits in its month, day and hour.
    for (int i = 0; i < 300; ++i) {
        const QDateTime saved(QDate(2024, 5, 1 + i % 9), QTime(1 + i % 9, i % 60), Qt::UTC);
        rows << storedRow(QString::number(i), QString("Conversation %1").arg(i), saved.toString(Qt::ISODate));
    }
    // The oldest, listed last, has the most digits.
    rows.insert(120, storedRow("old", "Oldest", "2023-12-28T22:58:00Z"));
    showWith(rows.mid(0, 1));
    const int date = 1;
    // Made too narrow by hand while a single row is listed, so a fitting width at the end can come
    // only from the second listing.
    table()->setColumnWidth(date, 10);
    window->close();
    showWith(rows);
    // Takes the header and all 301 rows into account, not just those in view. The row from 2023
    // sorts to the very end, so a width worked out from the first rows alone could fall short.
    int widest = table()->horizontalHeader()->sectionSizeHint(date);
    for (int row = 0; row < table()->model()->rowCount(); ++row)
        widest = std::max(widest, table()->sizeHintForIndex(table()->model()->index(row, date)).width());
    EXPECT_EQ(table()->columnWidth(date), widest);
}

TEST_F(ConversationHistoryTest, Screenshots) {
    showWith({storedRow("A", "Why is the disk on db-2 filling up so fast this week?", "2024-05-03T08:00:00Z",
                        {"pg:orders", "prom:main"}),
              storedRow("B", "Draft a reply to the vendor about the renewal", "2024-05-02T17:45:00Z"),
              storedRow("C", std::nullopt, "2024-05-02T09:00:00Z"),
              storedRow("D", "Explain the Kubernetes rollout failure", "2024-04-28T11:20:00Z", {"k8s:prod"}),
              storedRow("E", "Translate the release notes to Spanish", "2024-04-20T15:05:00Z")});
    // Row 1 is B, which can be read, so both buttons are drawn enabled. Row 2 has no title and
    // would leave Open disabled.
    select(1);
    child<QLineEdit>(window, "search")->setFocus();
    const Screenshots shots = saveScreenshots(*window, QStringLiteral("conversation-history"));
    ASSERT_FALSE(shots.light.isNull());
    // The window has not been resized, so the picture has the size at which it opens, and a change
    // of that size shows up here.
    EXPECT_EQ(shots.light.size(), QSize(640, 420));
}

}  // namespace
}  // namespace quenmar::test

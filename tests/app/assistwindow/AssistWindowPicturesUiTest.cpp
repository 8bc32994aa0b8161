// Pictures of the Assist window, light and dark: a chat with an answer and its opened activity, an
// explanation of a selection, a failed task, and what a tab says when it stays or is refused.

#include "AssistWindowSteps.h"
#include "AssistWindowUiFixture.h"
#include "app/assistwindow/ActivityFixtures.h"

#include "app/assistwindow/views/AssistDetailsBlock.h"
#include "app/assistwindow/views/AssistSuggestionsView.h"
#include "support/widgets/WidgetTesting.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {
namespace {

TEST(AssistWindowPictures, Chat) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3.1:8b", false, true);
    AssistSourceStatus orders;
    orders.command = "pg";
    orders.name = "orders-db";
    orders.title = "orders-db";
    orders.tooltip = "PostgreSQL orders-db, read 2 minutes ago";
    f.c().setChips({{"pg", "orders-db"}}, {}, "llama3.1:8b", {}, {}, {{"pg", orders}});
    f.c().configureWebToggle(true, true, "Web search is on for this conversation. Click to turn it off.");
    f.owner->source = "orders-db";
    f.c().submit("Why did checkout get slower after Tuesday's deploy?");
    f.c().showStep(
        progress("running", "SELECT count(*) FROM orders WHERE created_at > now() - interval '7 days'"));
    f.c().showStep(
        progress("ran", "SELECT count(*) FROM orders WHERE created_at > now() - interval '7 days'"));
    f.c().showStep(progress("running", "SELECT wait_event, count(*) FROM pg_stat_activity GROUP BY 1"));
    f.c().showStep(progress("ran", "SELECT wait_event, count(*) FROM pg_stat_activity GROUP BY 1"));
    f.c().showDatabaseQueries(
        {query("ran", QString("SELECT count(*) FROM orders WHERE created_at > now() - interval '7 days'")),
         query("ran", QString("SELECT wait_event, count(*) FROM pg_stat_activity GROUP BY 1"))},
        "orders-db");
    AssistContext context;
    context.fraction = 0.62;
    context.percent = 62;
    context.used = 79360;
    context.remaining = 48640;
    context.state = "ok";
    context.window = "128K tokens";
    f.c().appendAnswer(
        "Checkout slowed because **row locks on `orders`** now last longer.\n\n"
        "- Since Tuesday, 38% of sessions wait on `Lock:transactionid`.\n"
        "- The new coupon check holds its transaction open while it calls the pricing service.\n\n"
        "Move the pricing call out of the transaction, or give it a timeout.",
        context, "Read from orders-db.", "",
        "F1 lock waits: 38% of sessions (was 4%)\nF2 orders written per minute: unchanged");
    // The activity of the question, opened.
    auto* activity = f.last<AssistActivityView>();
    ASSERT_NE(activity, nullptr);
    activity->toggleExpanded();
    f.window->resize(560, 720);
    f.settle();
    saveScreenshots(*f.window, "assist-window-chat");
    EXPECT_TRUE(f.window->composerArea()->contextMeter()->isVisible());
    EXPECT_EQ(f.window->composerArea()->contextMeter()->value(), 62);
}

// Just opened: the question box has the keyboard and its frame shows it.
TEST(AssistWindowPictures, OpenedWithTheKeyboardInTheQuestionBox) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3.1:8b", false, false);
    f.window->resize(560, 640);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window));
    f.settle();
    QWidget* question = child<QWidget>(f.window, QStringLiteral("composerText"));
    EXPECT_TRUE(question->hasFocus());
    saveScreenshots(*f.window, "assist-window-opened");
}

// The logos are drawn in the text colour: a desktop turned dark while the window is open redraws them,
// rather than leave a black glyph on a dark window.
// A tab with a question typed, after Escape: the status line says why the tab stays; and a tab refused a
// new tab at the limit, its one note at the end.
TEST(AssistWindowPictures, WhyEscapeKeepsATabAndTheTabLimitNote) {
    AssistWindowUiFixture f;
    f.c().setTabbed(true);
    f.c().showChat("llama3.1:8b", false, true);
    f.window->show();
    QTest::keyClicks(child<QWidget>(f.window, QStringLiteral("composerText")), "Which region grew fastest?");
    QTest::keyClick(f.window, Qt::Key_Escape);
    f.window->resize(560, 640);
    f.settle();
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.window->statusLabel()->text(),
              "The question typed here is not sent yet: Return sends it, Ctrl+W closes the tab.");
    saveScreenshots(*f.window, "assist-window-escape-kept");

    AssistWindowUiFixture limit;
    limit.c().setTabbed(true);
    limit.c().showChat("llama3.1:8b", false, true);
    limit.c().showRefusalNote("8 tabs are open. Close one to start another.");
    limit.c().showRefusalNote("8 tabs are open. Close one to start another.");
    limit.window->resize(560, 640);
    limit.settle();
    saveScreenshots(*limit.window, "assist-window-tab-limit");
}

TEST(AssistWindowPictures, TheLogosFollowThePalette) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3.1:8b", false, false);
    f.settle();
    const QPalette original = QApplication::palette();
    for (const char* name : {"logoView", "emptyStateLogo"}) {
        SCOPED_TRACE(name);
        QLabel* logo = child<QLabel>(f.window, QString::fromLatin1(name));
        QApplication::setPalette(lightPalette());
        QApplication::processEvents();
        const QImage light = logo->pixmap().toImage();
        QApplication::setPalette(darkPalette());
        QApplication::processEvents();
        const QImage dark = logo->pixmap().toImage();
        EXPECT_NE(light, dark);
    }
    QApplication::setPalette(original);
}

TEST(AssistWindowPictures, Task) {
    AssistWindowUiFixture f;
    AssistResult result;
    result.task = AssistTask::explain;
    result.model = "llama3.1:8b";
    result.omittedCharacters = 1234;
    result.text =
        "This paragraph says the service **retries a failed payment three times**, waiting longer each time "
        "(1 s, 4 s, 16 s), and gives up after that.\n\nThe phrase *idempotency key* means every retry "
        "carries "
        "the same key, so the payment provider charges the card at most once.";
    f.c().showResult(result, true);
    f.window->resize(540, 600);
    f.settle();
    saveScreenshots(*f.window, "assist-window-task");
}

TEST(AssistWindowPictures, Error) {
    AssistWindowUiFixture f;
    f.c().showRunning(AssistTask::translate, f.owner->cancelHandler());
    f.c().showError(
        "Could not reach the model at http://localhost:11434. The connection was refused, which usually "
        "means "
        "the model server is not running. Start it, or choose another provider in Settings, then try again.");
    f.window->resize(540, 600);
    f.settle();
    saveScreenshots(*f.window, "assist-window-error");
}

QList<ExtensionDescription> pictureCatalogue() {
    return {
        {"pg", "Postgres", "<connection>", "PostgreSQL databases", {"orders-db", "billing-db"}, std::nullopt},
        {"es", "Elastic", "<index>", "Elasticsearch indexes", {"logs"}, std::nullopt},
        {"knowledge", "Knowledge", "<source>", "Documents you keep", {"handbook"}, std::nullopt}};
}

TEST(AssistWindowPictures, Suggestions) {
    AssistWindowUiFixture f;
    f.c().availableExtensions = pictureCatalogue();
    f.c().showChat("llama3.1:8b", false, false);
    f.c().setChips({}, {}, "llama3.1:8b", {}, {}, {});
    f.window->resize(540, 600);
    f.window->show();
    f.settle();
    QTest::keyClicks(f.window->composerArea()->composer()->textEdit(), "/");
    QTest::keyClick(f.window->composerArea()->composer()->textEdit(), Qt::Key_Down);
    f.settle();
    ASSERT_TRUE(f.window->suggestions()->isShowing());
    saveScreenshots(*f.window, "assist-window-suggestions");
}

TEST(AssistWindowPictures, PlusMenu) {
    AssistWindowUiFixture f;
    f.c().availableExtensions = pictureCatalogue();
    f.c().historyAvailable = [] { return true; };
    f.c().setChips({{"pg", "orders-db"}}, {}, "llama3.1:8b", {}, {}, {});
    std::unique_ptr<QMenu> menu(f.window->composerArea()->composer()->plusMenuProvider());
    menu->popup(QPoint(100, 100));
    f.settle();
    saveScreenshots(*menu, "assist-plus-menu");
    menu->close();
}

TEST(AssistWindowPictures, Translation) {
    AssistWindowUiFixture f;
    AssistResult result;
    result.task = AssistTask::translate;
    result.model = "llama3.1:8b";
    result.targetLanguageName = "Spanish";
    result.text =
        "Gracias por el informe. Revisaremos el pago duplicado y le escribiremos antes del viernes.";
    f.c().showResult(result, false);
    f.window->resize(540, 600);
    f.settle();
    saveScreenshots(*f.window, "assist-window-translation");
}

}  // namespace
}  // namespace quenmar::test

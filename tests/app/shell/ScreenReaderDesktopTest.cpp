// What screen readers are told by the Assist, History and Document Summary windows on a desktop with
// accessibility on: a status line that changes after an action reports its new text (a name change, as a
// live region would), once per change, and nothing while its text stays the same; why Escape leaves the
// Document Summary window is told at every press.

#include "app/assistwindow/views/AssistWindow.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/conversations/views/ConversationHistoryWindow.h"
#include "app/shell/DocumentSummaryWindowController.h"
#include "app/shell/views/DocumentSummaryWindow.h"
#include "app/ui/views/AccessibleAnnouncement.h"
#include "support/FakePreferences.h"
#include "support/ui/FakeDialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace screen_reader_desktop_test {
namespace {

// The accessibility events of this process while it lives, in place of their way to the desktop.
class Events {
public:
    Events() {
        recorded().clear();
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            recorded().append({event->object(), event->type()});
        });
    }
    ~Events() { QAccessible::installUpdateHandler(previous_); }

    int nameChanges(const QObject* of) const { return count(of, QAccessible::NameChanged); }
    // Told that it shows: what a reader speaks of a notification unasked.
    int shows(const QObject* of) const { return count(of, QAccessible::ObjectShow); }

private:
    static int count(const QObject* of, QAccessible::Event event) {
        int count = 0;
        for (const auto& [object, type] : recorded()) count += object == of && type == event;
        return count;
    }
    static QList<std::pair<const QObject*, QAccessible::Event>>& recorded() {
        static QList<std::pair<const QObject*, QAccessible::Event>> events;
        return events;
    }
    QAccessible::UpdateHandler previous_;
};

// The status lines after each step, and how often a reader was told of a new text by then.
struct Step {
    QString status;
    int told;
};

template <typename Window>
void expectTold(Window& window, const QLabel& line,
                const QList<std::pair<std::function<void()>, Step>>& steps) {
    // The desktop's accessibility is asked for over the bus as the application starts.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "accessibility is off in this session";
    window.show();
    const Events events;
    for (const auto& [act, step] : steps) {
        SCOPED_TRACE(step.status.toStdString());
        act();
        EXPECT_EQ(line.text(), step.status);
        EXPECT_EQ(events.nameChanges(&line), step.told);
    }
}

TEST(ScreenReaderDesktopTest, AssistStatusLine) {
    FakePreferences defaults;
    FakeDialogs dialogs;
    auto controller = AssistWindow::makeController({defaults, dialogs});
    AssistWindowController& c = *controller;
    c.askHandler = [&c](const QString& question) { c.showAsking(question, std::nullopt, [] {}); };
    c.showChat("llama3", false, false);
    auto& window = static_cast<AssistWindow&>(c.window());
    AssistProgress answering;
    answering.type = "progress";
    answering.status = "answering";
    AssistProgress compacting = answering;
    compacting.status = "compacting";
    expectTold(window, *window.statusLabel(),
               {{[&] { c.submit("Why?"); }, {"Thinking…", 1}},
                {[&] { c.showStep(answering); }, {"Thinking…", 1}},
                {[&] { c.showStep(compacting); }, {"Making room in the conversation…", 2}},
                {[&] { c.appendAnswer("Because.", {}, std::nullopt, "", ""); }, {"", 3}}});
}

TEST(ScreenReaderDesktopTest, HistoryAndSummaryStatusLines) {
    ConversationHistoryWindow history;
    const auto* historyLine = history.findChild<QLabel*>("status");
    ASSERT_NE(historyLine, nullptr);
    expectTold(history, *historyLine,
               {{[&] { history.showStatus("2 conversations"); }, {"2 conversations", 1}},
                {[&] { history.showStatus("2 conversations"); }, {"2 conversations", 1}},
                {[&] { history.showStatus(""); }, {"", 2}},
                {[&] { history.showStatus("Deleted."); }, {"Deleted.", 3}}});

    DocumentSummaryWindow summary;
    const auto* summaryLine = summary.findChild<QLabel*>("statusLabel");
    ASSERT_NE(summaryLine, nullptr);
    DocumentSummaryViewState state;
    const auto show = [&summary, &state](const QString& status) {
        state.status = status;
        summary.setState(state, false);
    };
    expectTold(
        summary, *summaryLine,
        {{[&] { show("Reading report.pdf…"); }, {"Reading report.pdf…", 1}},
         {[&] { show("Summarizing 1,200 words with Ollama…"); }, {"Summarizing 1,200 words with Ollama…", 2}},
         {[&] { show("Summarizing 1,200 words with Ollama…"); },
          {"Summarizing 1,200 words with Ollama…", 2}}});
}

TEST(ScreenReaderDesktopTest, EveryEscapeOverAnUnkeptSummaryIsToldToAReader) {
    FakeDialogs dialogs;
    auto made = std::make_unique<DocumentSummaryWindow>();
    DocumentSummaryWindow* window = made.get();
    DocumentSummaryWindowController controller({&dialogs, {}}, std::move(made));
    controller.showProcessing("Report.pdf", 120, "Ollama", [] {});
    controller.showResult({"The summary.", 1, 10, "llama3"});
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "accessibility is off in this session";
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto* line = window->findChild<QLabel*>("statusLabel");
    ASSERT_NE(line, nullptr);
    const Events events;
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(line->text(),
                  "The summary is not copied or saved yet: Copy or Save\u2026 keeps it, Close discards it.");
        EXPECT_EQ(events.shows(line), press);
    }
    controller.discard();
}

TEST(ScreenReaderDesktopTest, ALineWithANameOfItsOwnIsToldByTheHelper) {
    // Qt reports no text change of a label named otherwise: the helper does.
    QLabel line;
    line.setAccessibleName("Connection status");
    expectTold(line, line,
               {{[&] { ui::setAnnouncedText(line, "Testing…"); }, {"Testing…", 1}},
                {[&] { ui::setAnnouncedText(line, "Testing…"); }, {"Testing…", 1}},
                {[&] { ui::setAnnouncedText(line, "Connected."); }, {"Connected.", 2}}});
}

}  // namespace
}  // namespace screen_reader_desktop_test
}  // namespace quenmar::test

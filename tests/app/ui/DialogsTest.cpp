// The scripted Dialogs every controller test uses: answers in order, sheets through the event loop, and
// loud failures for questions nobody scripted.
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using ui::Alert;
using ui::AlertAnswer;

// These tests script a FakeDialogs, run dialogs against it and read back what it recorded. Answers
// are queued first, each later dialog call takes one, and `asked` keeps the request in call order
// with its kind, its content and whether it was a sheet. Sheets take their answers from the same
// script but deliver them through the event loop. The alert built here is the shared subject: its
// button order fixes the indices, 0 for "Close and Delete" and 1 for "Cancel".
Alert closeAlert() {
    return {QStringLiteral("Close “Notes”?"),
            QStringLiteral("Its conversation will be deleted permanently."),
            {{QStringLiteral("Close and Delete"), true}, {QStringLiteral("Cancel")}},
            ui::AlertStyle::warning};
}

TEST(Alert, WithoutButtonsItShowsOK) {
    EXPECT_EQ(Alert{}.buttonTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(closeAlert().buttonTitles(),
              (QStringList{QStringLiteral("Close and Delete"), QStringLiteral("Cancel")}));
}

TEST(FakeDialogs, AnswersInTheOrderScriptedByIndexOrTitle) {
    FakeDialogs dialogs;
    dialogs.answerNextAlert(1);
    // A title is matched against the buttons of the alert being shown, so this one comes back as
    // index 0.
    dialogs.answerNextAlert(QStringLiteral("Close and Delete"));
    dialogs.answerNextOpenPanel(QStringList{QStringLiteral("/tmp/a.pdf")});
    // An empty optional scripts a cancelled panel, which is an answer like the others and not a
    // missing one.
    dialogs.answerNextSavePanel(std::nullopt);

    EXPECT_EQ(dialogs.runAlert(closeAlert()), 1);
    EXPECT_EQ(dialogs.runAlert(closeAlert()), 0);
    EXPECT_EQ(dialogs.runOpenPanel({.message = QStringLiteral("Choose a document")}),
              QStringList{QStringLiteral("/tmp/a.pdf")});
    EXPECT_EQ(dialogs.runSavePanel({.message = QStringLiteral("Save the summary")}), std::nullopt);

    ASSERT_EQ(dialogs.asked.size(), 4);
    EXPECT_EQ(dialogs.asked[0].kind, FakeDialogs::Kind::alert);
    EXPECT_EQ(dialogs.asked[0].alert, closeAlert());
    EXPECT_FALSE(dialogs.asked[0].sheet);
    EXPECT_EQ(dialogs.asked[2].openPanel.message, QStringLiteral("Choose a document"));
    EXPECT_EQ(dialogs.asked[3].kind, FakeDialogs::Kind::savePanel);
}

TEST(FakeDialogs, SheetsAnswerFromTheEventLoopNeverInsideTheCall) {
    FakeDialogs dialogs;
    QObject window;
    dialogs.answerNextAlert(0);
    dialogs.answerNextSavePanel(QStringLiteral("/tmp/summary.txt"));
    std::optional<AlertAnswer> alertAnswer;
    // The outer optional tells whether the handler ran, the inner one whether a path was chosen,
    // so a cancelled panel would not look like a handler still waiting.
    std::optional<std::optional<QString>> saveAnswer;
    dialogs.beginAlertSheet(closeAlert(), &window, [&](AlertAnswer answer) { alertAnswer = answer; });
    dialogs.beginSavePanelSheet({}, &window, [&](std::optional<QString> path) { saveAnswer = path; });
    EXPECT_FALSE(alertAnswer);
    EXPECT_FALSE(saveAnswer);

    QCoreApplication::processEvents();
    EXPECT_EQ(alertAnswer, 0);
    EXPECT_EQ(saveAnswer, std::optional<QString>(QStringLiteral("/tmp/summary.txt")));
    EXPECT_TRUE(dialogs.asked[0].sheet);
    EXPECT_EQ(dialogs.asked[0].window, &window);
}

TEST(FakeDialogs, UnscriptedOrImpossibleAnswersFailAndCancel) {
    // The macro wants exactly one failure containing the given text. The inner check must
    // therefore hold, since a second failure would break the count.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDialogs dialogs;
            EXPECT_EQ(dialogs.runAlert(closeAlert()), ui::noButton);
        },
        "unexpected alert");
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDialogs dialogs;
            dialogs.answerNextAlert(QStringLiteral("Delete"));
            EXPECT_EQ(dialogs.runAlert(closeAlert()), ui::noButton);
        },
        "has no button \"Delete\"");
    // The alert has buttons 0 and 1, so 2 is the first index past the end.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDialogs dialogs;
            dialogs.answerNextAlert(2);
            EXPECT_EQ(dialogs.runAlert(closeAlert()), ui::noButton);
        },
        "has no button 2");
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDialogs dialogs;
            EXPECT_EQ(dialogs.runOpenPanel({}), std::nullopt);
        },
        "unexpected open panel");
    // No panel is run here, so the answer is still queued when the fake goes out of scope inside
    // the macro.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDialogs dialogs;
            dialogs.answerNextSavePanel(QStringLiteral("/tmp/x"));
        },
        "nobody asked for");
}

TEST(FakeDialogs, ASheetOfADestroyedFakeNeverAnswers) {
    bool answered = false;
    {
        FakeDialogs dialogs;
        dialogs.answerNextAlert(0);
        // The window is null, so only the end of the fake itself can drop the pending answer
        // before the loop runs.
        dialogs.beginAlertSheet(closeAlert(), nullptr, [&](AlertAnswer) { answered = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace quenmar::test

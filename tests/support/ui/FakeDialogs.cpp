/*
 * Answers alerts, open panels and save panels from three separate queues, so only the order within
 * one kind matters. Modal and sheet variants share the same answer functions, which record the
 * question, take the next answer and fail the test when there is none. A modal call returns the
 * answer directly, while a sheet passes it to its completion through later. Alert answers may be
 * an index or a title, and are checked against the alert's buttons only when it is asked.
 */
#include "support/ui/FakeDialogs.h"

#include "common/DeliverOn.h"

#include <gtest/gtest.h>

#include <utility>

namespace quenmar::test {

// Catches a test whose expected question never came, which would otherwise pass unnoticed.
FakeDialogs::~FakeDialogs() {
    if (!alertAnswers_.isEmpty() || !openAnswers_.isEmpty() || !saveAnswers_.isEmpty())
        ADD_FAILURE() << "FakeDialogs: scripted answers nobody asked for: " << alertAnswers_.size()
                      << " alert(s), " << openAnswers_.size() << " open panel(s), " << saveAnswers_.size()
                      << " save panel(s)";
}

void FakeDialogs::answerNextAlert(ui::AlertAnswer buttonIndex) {
    alertAnswers_.append(buttonIndex);
}

void FakeDialogs::answerNextAlert(const QString& buttonTitle) {
    alertAnswers_.append(buttonTitle);
}

void FakeDialogs::answerNextOpenPanel(std::optional<QStringList> paths) {
    openAnswers_.append(std::move(paths));
}

void FakeDialogs::answerNextSavePanel(std::optional<QString> path) {
    saveAnswers_.append(std::move(path));
}

// The question is recorded before an answer is looked for, so even an unexpected alert appears in
// asked.
ui::AlertAnswer FakeDialogs::alertAnswer(const ui::Alert& alert, bool sheet, QObject* window) {
    asked.append({Kind::alert, sheet, window, alert, {}, {}});
    if (alertAnswers_.isEmpty()) {
        ADD_FAILURE() << "FakeDialogs: unexpected alert \"" << alert.title.toStdString() << "\"";
        return ui::noButton;
    }
    // Taken off the queue before it is checked, so an answer that does not fit fails this alert
    // alone and the next alert still gets its own.
    const auto scripted = alertAnswers_.takeFirst();
    const QStringList titles = alert.buttonTitles();
    if (const auto* index = std::get_if<ui::AlertAnswer>(&scripted)) {
        // With two buttons, indexes 0 and 1 are accepted, while 2 fails the test and comes back as
        // no button.
        if (*index >= 0 && *index < titles.size()) return *index;
        ADD_FAILURE() << "FakeDialogs: alert \"" << alert.title.toStdString() << "\" has no button "
                      << *index;
        return ui::noButton;
    }
    // A title is turned into its position: "Delete" among "Cancel" and "Delete" answers 1. The
    // match is exact, including case.
    const QString& title = std::get<QString>(scripted);
    const int index = int(titles.indexOf(title));
    if (index < 0)
        ADD_FAILURE() << "FakeDialogs: alert \"" << alert.title.toStdString() << "\" has no button \""
                      << title.toStdString()
                      << "\", only: " << titles.join(QStringLiteral(", ")).toStdString();
    return index < 0 ? ui::noButton : index;
}

std::optional<QStringList> FakeDialogs::openAnswer(const ui::OpenPanel& panel, bool sheet, QObject* window) {
    asked.append({Kind::openPanel, sheet, window, {}, panel, {}});
    if (!openAnswers_.isEmpty()) return openAnswers_.takeFirst();
    ADD_FAILURE() << "FakeDialogs: unexpected open panel \"" << panel.message.toStdString() << "\"";
    return std::nullopt;
}

std::optional<QString> FakeDialogs::saveAnswer(const ui::SavePanel& panel, bool sheet, QObject* window) {
    asked.append({Kind::savePanel, sheet, window, {}, {}, panel});
    if (!saveAnswers_.isEmpty()) return saveAnswers_.takeFirst();
    ADD_FAILURE() << "FakeDialogs: unexpected save panel \"" << panel.message.toStdString() << "\"";
    return std::nullopt;
}

// deliverOn wraps the call in a function tied to this object, and the trailing parentheses invoke
// that wrapper straight away.
void FakeDialogs::later(std::function<void()> call) {
    deliverOn(this, std::move(call))();
}

ui::AlertAnswer FakeDialogs::runAlert(const ui::Alert& alert) {
    if (whileNextAlertOpen) {
        // Cleared before it runs, so an alert opened from inside the callback does not start it
        // again, and the callback can set a new one for the following alert.
        const std::function<void()> meanwhile = std::exchange(whileNextAlertOpen, nullptr);
        meanwhile();
    }
    // Recorded and answered only after the callback, so an alert raised inside it comes earlier in
    // asked and takes the earlier scripted answer.
    return alertAnswer(alert, false, nullptr);
}

std::optional<QStringList> FakeDialogs::runOpenPanel(const ui::OpenPanel& panel) {
    return openAnswer(panel, false, nullptr);
}

std::optional<QString> FakeDialogs::runSavePanel(const ui::SavePanel& panel) {
    return saveAnswer(panel, false, nullptr);
}

void FakeDialogs::beginAlertSheet(const ui::Alert& alert, QObject* window,
                                  std::function<void(ui::AlertAnswer)> done) {
    // The answer is taken while the lambda is being built, at the moment of asking; only its
    // delivery goes through later. Two sheets begun in a row therefore use up answers in the order
    // they were begun, and a missing answer fails the test here.
    later([done = std::move(done), answer = alertAnswer(alert, true, window)] { done(answer); });
}

void FakeDialogs::beginOpenPanelSheet(const ui::OpenPanel& panel, QObject* window,
                                      std::function<void(std::optional<QStringList>)> done) {
    later([done = std::move(done), answer = openAnswer(panel, true, window)] { done(answer); });
}

void FakeDialogs::beginSavePanelSheet(const ui::SavePanel& panel, QObject* window,
                                      std::function<void(std::optional<QString>)> done) {
    later([done = std::move(done), answer = saveAnswer(panel, true, window)] { done(answer); });
}

}  // namespace quenmar::test

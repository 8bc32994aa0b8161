/*
 * Stands in for a window's owner by filling the controller's handlers with lambdas that append to
 * one shared list, so a test reads from it what was reported and in what order. Asking also calls
 * back into the controller and hands it the function that a later cancel runs. The second helper
 * supplies a delay that queues work until the test releases it. The lambdas capture `this`, so
 * each helper must stay in place for as long as its handlers or delay can be called.
 */
#include "FakeAssistOwner.h"

#include <QPointer>
#include <QTimer>

namespace quenmar::test {

FakeAssistOwner::FakeAssistOwner(AssistWindowController& controller) : controller_(controller) {
    AssistWindowController& c = controller;
    c.askHandler = [this](const QString& question) {
        calls.append(QStringLiteral("ask: ") + question);
        // Runs after the line is recorded, so "ask: " comes before anything the controller reports
        // from inside showAsking.
        if (answersQuestions) controller_.showAsking(question, source, cancelHandler());
    };
    c.exportHandler = [this](const QString&) { calls.append(QStringLiteral("export")); };
    c.languageHandler = [this](TranslationLanguage language) {
        calls.append(QStringLiteral("language: ") + rawValue(language));
    };
    c.replaceHandler = [this](const QString& answer) { calls.append(QStringLiteral("replace: ") + answer); };
    c.sessionEndedHandler = [this] { calls.append(QStringLiteral("sessionEnded")); };
    c.clearTranscriptHandler = [this] { calls.append(QStringLiteral("clear")); };
    // The bool is formatted as a number: the line reads "web: 1" or "web: 0".
    c.webToggleHandler = [this](bool on) { calls.append(QStringLiteral("web: %1").arg(on)); };
    c.addFilesHandler = [this](const QList<QUrl>& files) {
        calls.append(QStringLiteral("addFiles: %1").arg(files.size()));
    };
    c.removeFileHandler = [this](const QString& name) {
        calls.append(QStringLiteral("removeFile: ") + name);
    };
    c.commandHandler = [this](const QString& command) {
        calls.append(QStringLiteral("command: ") + command);
    };
    c.sidebarChanged = [this] { calls.append(QStringLiteral("sidebarChanged")); };
    c.becameKeyHandler = [this] { calls.append(QStringLiteral("becameKey")); };
    c.newTabHandler = [this] { calls.append(QStringLiteral("newTab")); };
    c.closeWindowHandler = [this] {
        calls.append(QStringLiteral("closeWindow"));
        // Read at each call, so a test can change the answer between two closes.
        return closeWindowAnswer;
    };
    c.closeTabHandler = [this] {
        calls.append(QStringLiteral("closeTab"));
        return closeTabAnswer;
    };
    c.regenerateHandler = [this](AnswerDetail detail) {
        calls.append(QStringLiteral("regenerate: ") + rawValue(detail));
    };
    c.historyHandler = [this] { calls.append(QStringLiteral("history")); };
    c.detachAllHandler = [this] { calls.append(QStringLiteral("detachAll")); };
}

QStringList FakeAssistOwner::callsStartingWith(const QString& prefix) const {
    QStringList found;
    for (const QString& call : calls)
        if (call.startsWith(prefix)) found.append(call);
    return found;
}

std::function<void()> FakeAssistOwner::cancelHandler() {
    return [this] {
        calls.append(QStringLiteral("cancel"));
        // Also read when the cancel arrives; when off, nothing here ends the run.
        if (!answersCancel) return;
        // The run ends as cancelled, and its completion reaches the window later.
        QTimer::singleShot(0, &controller_, [controller = QPointer(&controller_)] {
            if (controller) controller->showStopped();
        });
    };
}

AssistWindowController::Delay ManualDelay::delay() {
    return [this](std::chrono::milliseconds delay, QObject* context, std::function<void()> work) {
        last_ = delay;
        pending_.append({context, std::move(work)});
    };
}

bool ManualDelay::runDue() {
    // Emptied before anything runs, so work that schedules itself again waits for the next call:
    // one such entry gives true and leaves waiting() at 1.
    const QList<Pending> due = std::exchange(pending_, {});
    for (const Pending& pending : due)
        if (pending.context) pending.work();
    // Tells what was taken, not what ran: a single entry whose context has gone is dropped, yet
    // the answer is true.
    return !due.isEmpty();
}

}  // namespace quenmar::test

#pragma once

// The owner of an Assist window in tests: installs every handler, records each call as a line ("ask: Why?",
// "sessionEnded", "cancel", ...) and answers as the Assist conversations do: a question is shown as asked
// at once, and a cancel ends in "Stopped" on a later turn of the event loop.
//
//   FakeAssistOwner owner(controller);
//   controller.submit(u"Why?"_s);           // owner.calls == {"ask: Why?"}, the window shows the question
//   controller.stopRunning();               // "cancel"
//   QCoreApplication::processEvents();      // showStopped()

#include "app/assistwindow/AssistWindowController.h"

#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>

namespace quenmar::test {

class FakeAssistOwner {
public:
    explicit FakeAssistOwner(AssistWindowController& controller);

    QStringList calls;
    int count(const QString& call) const { return int(calls.count(call)); }
    // Calls whose line starts with `prefix`.
    QStringList callsStartingWith(const QString& prefix) const;

    // What the close handlers answer: true takes the close over, so the window stays.
    bool closeWindowAnswer = false;
    bool closeTabAnswer = false;
    // Answer a question with showAsking, and a cancel with showStopped (later), as the conversations do.
    bool answersQuestions = true;
    bool answersCancel = true;
    // The source a question is asked of.
    std::optional<QString> source;

    // The cancel handler a busy show operation gets: records "cancel" and answers like the conversations.
    std::function<void()> cancelHandler();

private:
    AssistWindowController& controller_;
};

// A delay that waits for the test: `runDue()` runs what was scheduled, unless its context has gone.
class ManualDelay {
public:
    AssistWindowController::Delay delay();
    // Runs the waiting work; true when there was some.
    bool runDue();
    qsizetype waiting() const { return pending_.size(); }
    std::chrono::milliseconds lastDelay() const { return last_; }

private:
    struct Pending {
        QPointer<QObject> context;
        std::function<void()> work;
    };
    QList<Pending> pending_;
    std::chrono::milliseconds last_{0};
};

}  // namespace quenmar::test

#include "selection/AppSelectionSession.h"

#include "selection/ClipboardHold.h"
#include "selection/GuardedReplacementRequest.h"
#include "selection/LatePasteLook.h"
#include "selection/MacOSAccessibilityAdapter.h"

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <QThread>
#include <QThreadPool>

#include <deque>
#include <mutex>

namespace quenmar {

namespace {
constexpr std::int64_t kContextLimit = 500;
constexpr unsigned long kBusyApplicationRetryMs = 1100;
constexpr int kBusyApplicationAttempts = 4;

// Work handed to Qt's global pool through a queue of our own under a standard mutex: the pool's own queue is
// not instrumented, so whatever a task carried through it would look unordered to the thread sanitizer. The
// task Qt runs carries nothing; it takes the oldest job from this queue.
struct OffMainThread {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
};

OffMainThread& offMainThread() {
    static OffMainThread queue;
    return queue;
}

void runOffMainThread(std::function<void()> job) {
    {
        std::lock_guard lock(offMainThread().mutex);
        offMainThread().jobs.push_back(std::move(job));
    }
    QThreadPool::globalInstance()->start([] {
        std::function<void()> next;
        {
            std::lock_guard lock(offMainThread().mutex);
            next = std::move(offMainThread().jobs.front());
            offMainThread().jobs.pop_front();
        }
        next();
    });
}
}  // namespace

AppSelectionSession::AppSelectionSession(std::shared_ptr<MacOSAccessibilityAdapter> adapter,
                                         SelectionSnapshot snapshot, bool allowClipboardFallback)
    : adapter_(std::move(adapter)),
      snapshot_(std::move(snapshot)),
      allowClipboardFallback_(allowClipboardFallback),
      expectedInputActivity_(snapshot_.payload.inputActivity) {
    const SelectionPayload& p = snapshot_.payload;
    captured_ = CapturedText::from(p.selectedText);
    details_.applicationName = p.applicationName.value_or(QString());
    details_.selectedText = captured_.text;
    details_.contextBefore = withoutNul(p.contextBefore);
    details_.contextAfter = withoutNul(p.contextAfter);
    details_.selectionMethod = p.selectionMethod;
    details_.usesClipboardFallback = snapshot_.replacementStrategy == ReplacementStrategy::keyboardClipboard;
}

bool anotherProgramInFront(platform::Workspace* workspace, std::optional<std::int32_t> target,
                           std::int32_t ownProcess) {
    if (!target || !workspace) return false;
    // The process alone: asked often, on the main thread, it must not wait on the program in front.
    const std::optional<std::int32_t> front = workspace->frontmostProcess();
    return front && *front != *target && *front != ownProcess;
}

BridgeResult<void> AppSelectionSession::replaceIfCurrentOnceAnswering(const QString& replacement) {
    BridgeResult<void> written = replaceIfCurrent(replacement);
    for (int attempt = 1; attempt < kBusyApplicationAttempts && !written &&
                          written.error().code() == platform::kAXErrorCannotComplete;
         ++attempt) {
        QThread::msleep(kBusyApplicationRetryMs);
        written = replaceIfCurrent(replacement);
    }
    return written;
}

void AppSelectionSession::markSubmitted() {
    // The mark first: a press between the two is after the mark, and judged by where it went.
    pressMark_ = adapter_->markPresses();
    expectedInputActivity_ = adapter_->readInputActivity();
}

void AppSelectionSession::personMovedOn() {
    movedOn_ = true;
}

void AppSelectionSession::whenLatePasteOutcome(std::function<void(LatePaste)> handler) {
    if (!lastPaste_ || !isUnverified(lastWrite_.check)) return;
    // The hold ends on the main thread, mostly: the look waits for the program, so it runs elsewhere.
    lastPaste_->whenLateOutcome(
        [look = lastWrite_.latePasteLook, handler = std::move(handler)](LatePaste late) mutable {
            runOffMainThread(
                [look, late, handler = std::move(handler)] { handler(look ? look->lookAgain(late) : late); });
        });
}

BridgeResult<void> AppSelectionSession::replaceIfCurrent(const QString& replacement) {
    lastPaste_.reset();
    if (movedOn_) {
        lastWrite_ = {};
        lastError_ = BridgeError::movedOn();
        return unexpected(*lastError_);
    }
    const SelectionPayload& p = snapshot_.payload;
    GuardedReplacementRequest request;
    request.expectedText = p.selectedText;
    request.expectedProcessIdentifier = p.processIdentifier;
    request.expectedBundleIdentifier = p.bundleIdentifier;
    request.expectedSelectedRange = p.selectedRange;
    request.expectedInputActivity = expectedInputActivity_;
    request.replacementText = captured_.fit(replacement);
    auto written =
        adapter_->replaceSelectionIfCurrent(request, kContextLimit, kContextLimit, allowClipboardFallback_,
                                            &lastWrite_, snapshot_.window, pressMark_);
    lastError_ = written ? std::nullopt : std::optional<BridgeError>(written.error());
    if (lastWrite_.route == ReplacementStrategy::keyboardClipboard)
        lastPaste_ = adapter_->keyboardClipboardFallback().lastPaste();
    return written;
}

bool AppSelectionSession::raiseWindow() {
    if (movedOn_) return false;
    // One request to the window manager, without the guard's settling pause: this runs on the main thread.
    return snapshot_.window &&
           snapshot_.window->performAction(platform::ax::RaiseAction) == platform::kAXErrorSuccess;
}

}  // namespace quenmar

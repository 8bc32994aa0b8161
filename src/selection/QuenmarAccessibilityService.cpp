/*
 * Turns outside requests to capture, read, replace or diagnose the selection into calls on one
 * shared adapter, and hands back sessions, text or JSON bytes, with the adapter's errors passed on
 * unchanged. The service and the clipboard fallback inside the adapter share one release
 * scheduler, so what a paste schedules there can be waited for here. After a replacement, the
 * caller may pass its write record on to learn of a late paste. Before exiting, it may wait for
 * pending clipboard restores. Both waits keep the event loop running, because the results they
 * wait for can be delivered through it.
 */
#include "selection/QuenmarAccessibilityService.h"

#include "selection/CompatibilityDiagnosticPayload.h"
#include "selection/GuardedReplacementRequest.h"
#include "selection/JsonWriter.h"

#include <mutex>

namespace quenmar {

namespace {
constexpr std::int64_t kCompatibilityContextLimit = 500;
// The slice given to the event loop on each turn of the two waits below. Conditions and deadlines
// are looked at only between slices, so a wait can end slightly after its timeout.
constexpr double kRestorePollSlice = 0.02;
}  // namespace

QuenmarAccessibilityService::QuenmarAccessibilityService(platform::Desktop desktop,
                                                         std::shared_ptr<ReleaseScheduler> releaseScheduler)
    : desktop_(desktop),
      releaseScheduler_(releaseScheduler ? std::move(releaseScheduler)
                                         : std::make_shared<ThreadReleaseScheduler>()) {
    // The fallback must get the same scheduler that this service keeps: with one of its own,
    // hasPendingPasteboardRestore would answer without knowing of its pastes. The desktop's
    // pointers are dereferenced here, so these four must be set before construction.
    auto fallback = std::make_shared<KeyboardClipboardFallback>(
        *desktop_.pasteboard, *desktop_.keyEvents, *desktop_.workspace, *desktop_.clock, releaseScheduler_);
    adapter_ = std::make_shared<MacOSAccessibilityAdapter>(desktop_, std::move(fallback));
}

bool QuenmarAccessibilityService::hasPermission(bool prompt) {
    return adapter_->isProcessTrusted(prompt);
}

// Shared by both public captures, which differ only in the purpose they pass. The session receives
// the snapshot by move and shares ownership of the adapter.
BridgeResult<std::shared_ptr<AppSelectionSession>> QuenmarAccessibilityService::capture(
    std::int64_t beforeLimit, std::int64_t afterLimit, bool allowClipboardFallback,
    SelectionPurpose purpose) {
    auto snapshot = adapter_->readSelection(beforeLimit, afterLimit, allowClipboardFallback, purpose);
    if (!snapshot) return unexpected(snapshot.error());
    return std::make_shared<AppSelectionSession>(adapter_, std::move(snapshot).value(),
                                                 allowClipboardFallback);
}

BridgeResult<std::shared_ptr<AppSelectionSession>> QuenmarAccessibilityService::captureSelection(
    std::int64_t beforeLimit, std::int64_t afterLimit, bool allowClipboardFallback) {
    return capture(beforeLimit, afterLimit, allowClipboardFallback, SelectionPurpose::plain);
}

BridgeResult<std::shared_ptr<AppSelectionSession>> QuenmarAccessibilityService::captureSelectionOrChat(
    std::int64_t beforeLimit, std::int64_t afterLimit, bool allowClipboardFallback) {
    return capture(beforeLimit, afterLimit, allowClipboardFallback, SelectionPurpose::shortcut);
}

BridgeResult<QString> QuenmarAccessibilityService::readSelectionText(std::int64_t beforeLimit,
                                                                     std::int64_t afterLimit) {
    // The clipboard fallback is allowed here without asking the caller, unlike in the captures,
    // where it is a parameter.
    const auto snapshot = adapter_->readSelection(beforeLimit, afterLimit, true, SelectionPurpose::plain);
    if (!snapshot) return unexpected(snapshot.error());
    return snapshot->payload.selectedText;
}

BridgeResult<QByteArray> QuenmarAccessibilityService::readSelectionJSON(std::int64_t beforeLimit,
                                                                        std::int64_t afterLimit) {
    const auto snapshot = adapter_->readSelection(beforeLimit, afterLimit, true, SelectionPurpose::plain);
    if (!snapshot) return unexpected(snapshot.error());
    return JsonWriter::prettySorted(snapshot->payload.toJson(), {.escapeSlashes = false});
}

BridgeResult<void> QuenmarAccessibilityService::replaceCurrentSelection(const QString& replacement,
                                                                        std::int64_t beforeLimit,
                                                                        std::int64_t afterLimit,
                                                                        ReplacementWrite* write) {
    if (replacement.isEmpty()) return unexpected(BridgeError::invalidInput(bridge_text::emptyReplacement));
    // Refused before the read, which may take keys there (Emacs's copy key also ends its region).
    if (write) *write = {};
    // With no frontmost application there is nothing to ask about, and the read below goes ahead
    // and decides. A refusal fills the caller's record when there is one, otherwise a throwaway.
    if (const auto front = adapter_->desktop().workspace->frontmostApplication()) {
        ReplacementWrite refused;
        if (const auto error = adapter_->notReplaceable(front->processIdentifier, write ? *write : refused))
            return unexpected(*error);
    }
    const auto snapshot = adapter_->readSelection(beforeLimit, afterLimit, true, SelectionPurpose::plain);
    if (!snapshot) return unexpected(snapshot.error());
    // Gives the adapter a record to fill even when the caller passed none.
    ReplacementWrite unreported;
    ReplacementWrite& outcome = write ? *write : unreported;
    auto replaced = adapter_->replaceSelection(*snapshot, replacement, true, false, &outcome);
    return replaced;
}

BridgeResult<void> QuenmarAccessibilityService::replaceSelectionIfCurrent(const QByteArray& requestData,
                                                                          std::int64_t beforeLimit,
                                                                          std::int64_t afterLimit,
                                                                          ReplacementWrite* write) {
    // Malformed JSON and empty texts are turned away before the adapter is called, so neither
    // causes a read or a write. The comparison with the expected text is left to the adapter,
    // which gets the whole request.
    const auto request = GuardedReplacementRequest::fromJsonBytes(requestData);
    if (!request) return unexpected(BridgeError::invalidInput(bridge_text::invalidRequestJson));
    if (request->expectedText.isEmpty() || request->replacementText.isEmpty()) {
        return unexpected(BridgeError::invalidInput(bridge_text::emptyExpectedOrReplacement));
    }
    ReplacementWrite unreported;
    ReplacementWrite& outcome = write ? *write : unreported;
    auto replaced = adapter_->replaceSelectionIfCurrent(*request, beforeLimit, afterLimit, true, &outcome);
    return replaced;
}

BridgeResult<QByteArray> QuenmarAccessibilityService::selectionDiagnosticJSON() {
    const auto diagnostic = adapter_->diagnoseSelection();
    if (!diagnostic) return unexpected(diagnostic.error());
    return JsonWriter::prettySorted(diagnostic->toJson());
}

BridgeResult<QByteArray> QuenmarAccessibilityService::compatibilityDiagnosticJSON() {
    // Goes through the ordinary read, clipboard fallback included, so a failed read returns its
    // error and no diagnostic.
    const auto snapshot = adapter_->readSelection(kCompatibilityContextLimit, kCompatibilityContextLimit,
                                                  true, SelectionPurpose::plain);
    if (!snapshot) return unexpected(snapshot.error());
    return JsonWriter::prettySorted(
        CompatibilityDiagnosticPayload::fromSelection(snapshot->payload).toJson());
}

bool QuenmarAccessibilityService::hasPendingPasteboardRestore() const {
    return releaseScheduler_->hasPending();
}

std::optional<LatePaste> QuenmarAccessibilityService::waitForLatePasteOutcome(const ReplacementWrite& write,
                                                                              double timeoutSeconds) {
    // The record is not matched against the paste: lastPaste() is whichever came last, so this has
    // to be called before another replacement pastes. Direct writes and pastes whose check reached
    // a verdict leave here at once.
    const auto& paste = adapter_->keyboardClipboardFallback().lastPaste();
    if (write.route != ReplacementStrategy::keyboardClipboard || !isUnverified(write.check) || !paste)
        return std::nullopt;
    // Held by shared pointers because the callback can outlive this call: after a timeout it may
    // still run, and must then find its result slot and mutex alive.
    auto outcome = std::make_shared<std::optional<LatePaste>>();
    auto mutex = std::make_shared<std::mutex>();
    const bool told = paste->whenLateOutcome([outcome, mutex](LatePaste late) {
        std::lock_guard lock(*mutex);
        *outcome = late;
    });
    // A paste whose hold ended with its check has nothing more to tell.
    if (!told) return std::nullopt;
    // Returns a copy taken under the lock, since the callback may be storing the outcome on
    // another thread.
    auto known = [&] {
        std::lock_guard lock(*mutex);
        return *outcome;
    };
    // The outcome is asked for before the clock. With a timeout of 0 the event loop never runs,
    // yet an outcome already stored is still returned.
    const double deadline = desktop_.clock->now() + timeoutSeconds;
    while (!known() && desktop_.clock->now() < deadline) desktop_.clock->runEventLoop(kRestorePollSlice);
    // Read once more after the loop, so an outcome that came during the last slice counts even if
    // the deadline has passed.
    const std::optional<LatePaste> late = known();
    // The program may have pasted while the clipboard kept the rewrite for it: the document says.
    if (late && write.latePasteLook) return write.latePasteLook->lookAgain(*late);
    // Either the outcome as the hold told it, when the write carries no look at the document, or
    // nothing after a timeout.
    return late;
}

void QuenmarAccessibilityService::waitForPendingPasteboardRestores(double timeoutSeconds) {
    const double deadline = desktop_.clock->now() + timeoutSeconds;
    // Running the event loop is what lets the count fall: the thread-based scheduler queues the
    // final action to the main thread and lowers its count only after that action has run.
    // Sleeping here instead would use up the whole timeout. Nothing is returned at the deadline,
    // so a caller that needs to know asks hasPendingPasteboardRestore again.
    while (releaseScheduler_->hasPending() && desktop_.clock->now() < deadline) {
        desktop_.clock->runEventLoop(kRestorePollSlice);
    }
}

}  // namespace quenmar

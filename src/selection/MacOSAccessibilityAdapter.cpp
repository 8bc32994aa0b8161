#include "selection/MacOSAccessibilityAdapter.h"

#include "selection/AXAttributes.h"
#include "selection/AppSelectionSession.h"
#include "selection/LatePasteLook.h"
#include "selection/PastedText.h"
#include "selection/ReplacementGuardTrace.h"
#include "selection/SelectionCaptureTrace.h"
#include "selection/ShortcutSelectionPolicy.h"
#include "selection/TextMeasure.h"
#include "selection/WebContentCompatibility.h"

#include <QCoreApplication>

#include <deque>

namespace quenmar {

using namespace platform;
using namespace ax_attributes;
using Key = SelectionCaptureTrace::Key;

namespace {

// How often the write reads a selection whose range did not answer (about a second in all).
constexpr int kRangeRereadAttempts = 10;
// How long a paste the target has not read may take to show in its text (the target asks for the
// clipboard's contents first). The clipboard keeps the rewrite for it longer than that (ClipboardHold), so a
// target that reads it late still gets the rewrite, never the person's old contents.
constexpr double kPasteReadBackTime = 3.0;
// A target that read the staged text may be pasting it: a busy one may show it in its text later than that.
constexpr double kReadPasteReadBackTime = 8.0;
// A paste that arrived in the text around the caret, but not where the selection was, is told once
// that text stayed the same this long: a program that pastes in steps has made its last one by then.
constexpr double kSettledPasteTime = 0.5;
constexpr double kPasteReadBackSlice = 0.02;

// The capture trace's code for a failed direct read.
std::int64_t traceErrorCode(const BridgeError& error) {
    switch (error.kind()) {
        case BridgeError::Case::noTextSelected:
            return 1;
        case BridgeError::Case::selectedTextUnavailable:
            return 2;
        case BridgeError::Case::focusedElementUnavailable:
            return 3;
        default:
            return 4;
    }
}

}  // namespace

MacOSAccessibilityAdapter::MacOSAccessibilityAdapter(Desktop desktop,
                                                     std::shared_ptr<KeyboardClipboardFallback> fallback)
    : desktop_(desktop), keyboardClipboardFallback_(std::move(fallback)) {}

InputActivitySnapshot MacOSAccessibilityAdapter::readInputActivity() {
    return InputActivitySnapshot::read(*desktop_.inputCounters);
}

std::optional<std::uint64_t> MacOSAccessibilityAdapter::markPresses() {
    return desktop_.inputCounters->markPresses();
}

bool MacOSAccessibilityAdapter::isProcessTrusted(bool prompt) {
    return desktop_.accessibility->isProcessTrusted(prompt);
}

BridgeResult<SelectionSnapshot> MacOSAccessibilityAdapter::readSelection(std::int64_t beforeLimit,
                                                                         std::int64_t afterLimit,
                                                                         bool allowClipboardFallback,
                                                                         SelectionPurpose purpose) {
    // One deadline for all of the read through accessibility (the front program's kind, the focused element,
    // its text, the Copy item in the menus), however many calls it takes and however slowly the program
    // answers them; the copy route takes over after it.
    std::optional<platform::AccessibilityReadDeadline> deadline;
    deadline.emplace(desktop_.accessibility, kAccessibilityReadSeconds);
    const auto front = desktop_.workspace->frontmostApplication();
    if (purpose == SelectionPurpose::shortcut && ShortcutSelectionPolicy::isFileManager(front)) {
        return unexpected(BridgeError::noTextSelected());
    }
    // Emacs shows no text to accessibility and copies with a key of its own: its window is not searched for a
    // text element, nor its menus for a Copy item (seconds on a large frame, while the panel waits).
    if (front && front->family == ApplicationFamily::emacs) {
        deadline.reset();
        SelectionCaptureTrace::shared().set(Key::route,
                                            SelectionCaptureTrace::routeFallbackAfterDirectFailure);
        auto copied = readSelectionWithKeyboardClipboardFallback(front, allowClipboardFallback,
                                                                 clipboardPolicy(purpose), std::nullopt);
        if (copied) rememberWindow(*copied);
        return copied;
    }

    emptySelectionInFocusedText_ = false;
    auto direct = readDirectSelection(beforeLimit, afterLimit, allowClipboardFallback, purpose);
    if (direct) {
        rememberWindow(*direct);
        return direct;
    }
    const BridgeError& error = direct.error();
    const auto errorCase = error.kind();
    const bool lookForCopy =
        (purpose == SelectionPurpose::shortcut || purpose == SelectionPurpose::guardedReread) &&
        (errorCase == BridgeError::Case::focusedElementUnavailable ||
         errorCase == BridgeError::Case::selectedTextUnavailable ||
         errorCase == BridgeError::Case::noTextSelected);
    // A program that answered this read's calls late, or ran one out of time, is asked nothing more for a
    // moment: its menus would answer nothing after a pause of ours, and its window is looked for at the
    // write.
    const bool answersLate = front && desktop_.accessibility->answersNothingForNow(front->processIdentifier);
    std::optional<CopyCommand> copyCommand;
    if (lookForCopy && !answersLate) copyCommand = findCopyCommandTwice(front);

    auto& trace = SelectionCaptureTrace::shared();
    trace.set(Key::error, traceErrorCode(error));
    const bool copyDisabled = copyCommand && copyCommand->isEnabled == false;
    if (lookForCopy) {
        trace.set(Key::copyItem, !copyCommand   ? SelectionCaptureTrace::copyItemNotFound
                                 : copyDisabled ? SelectionCaptureTrace::copyItemDisabled
                                                : SelectionCaptureTrace::copyItemEnabled);
    }

    switch (errorCase) {
        case BridgeError::Case::focusedElementUnavailable:
        case BridgeError::Case::selectedTextUnavailable:
            break;
        case BridgeError::Case::noTextSelected:
            // A disabled Copy item says there really is nothing selected, where the empty selection was that
            // of the text holding the focus. Found no further than a text beside the focus, the selection may
            // be elsewhere, and a program may leave its menu items' states as they were when last opened.
            if (purpose == SelectionPurpose::shortcut && copyDisabled && emptySelectionInFocusedText_)
                return direct;
            break;
        default:
            return direct;
    }

    trace.set(Key::route, SelectionCaptureTrace::routeFallbackAfterDirectFailure);
    // The copy route's own questions to the program (its kind, its menu item pressed) have a deadline of
    // their own: the one above may be spent.
    deadline.reset();
    deadline.emplace(desktop_.accessibility, kCopyRouteAccessibilitySeconds);
    auto copied = readSelectionWithKeyboardClipboardFallback(
        front, allowClipboardFallback, clipboardPolicy(purpose), copyDisabled ? std::nullopt : copyCommand);
    // The text is known: a late program's window is not waited for before the panel shows it.
    if (copied && !answersLate) rememberWindow(*copied);
    return copied;
}

void MacOSAccessibilityAdapter::rememberWindow(SelectionSnapshot& snapshot) {
    const std::int32_t pid = snapshot.payload.processIdentifier;
    if (pid == 0) return;
    snapshot.window =
        copyOptionalElementAttribute(desktop_.accessibility->applicationElement(pid), ax::FocusedWindow);
}

bool MacOSAccessibilityAdapter::movedOnFrom(std::int32_t processIdentifier) {
    return anotherProgramInFront(desktop_.workspace, processIdentifier,
                                 std::int32_t(QCoreApplication::applicationPid()));
}

std::optional<BridgeError> MacOSAccessibilityAdapter::notReplaceable(std::int32_t processIdentifier,
                                                                     ReplacementWrite& write) {
    const auto application = desktop_.workspace->runningApplication(processIdentifier);
    if (ShortcutSelectionPolicy::isTerminal(application)) {
        write.check = WriteCheck::terminal;
        return BridgeError::terminalSelectionNotReplaceable();
    }
    if (application &&
        (application->family == ApplicationFamily::emacs || application->family == ApplicationFamily::tk)) {
        write.check = WriteCheck::pastesBeside;
        return BridgeError::pastesBesideSelection();
    }
    return std::nullopt;
}

BridgeResult<SelectionSnapshot> MacOSAccessibilityAdapter::readDirectSelection(std::int64_t beforeLimit,
                                                                               std::int64_t afterLimit,
                                                                               bool allowClipboardFallback,
                                                                               SelectionPurpose purpose) {
    if (!desktop_.accessibility->isProcessTrusted(false)) {
        return unexpected(BridgeError::accessibilityPermissionRequired());
    }
    auto focused = focusedElement();
    if (!focused) return unexpected(focused.error());
    AXElementRef element = focused->element;
    const std::optional<RunningApplication> application = focused->application;

    auto data = readSelectionData(element);
    if (application && (!data || data->text.isEmpty())) {
        const AXElementRef applicationElement =
            desktop_.accessibility->applicationElement(application->processIdentifier);
        if (!data) {
            const AXElementRef descendant = findFocusedTextDescendant(applicationElement);
            if (!descendant) return unexpected(data.error());
            data = readSelectionData(descendant);
            if (!data) return unexpected(data.error());
            element = descendant;
        } else if (const AXElementRef descendant = findFocusedTextDescendant(applicationElement)) {
            auto descendantData = readSelectionData(descendant);
            if (descendantData && !descendantData->text.isEmpty()) {
                element = descendant;
                data = descendantData;
            } else if (!descendantData) {
                const AXElementRef second = findFocusedTextDescendant(applicationElement);
                if (!second) return unexpected(descendantData.error());
                data = readSelectionData(second);
                if (!data) return unexpected(data.error());
                element = second;
            }
        }
    }

    if (!data) return unexpected(data.error());
    const QString text = data->text;
    if (text.isEmpty() ||
        (purpose == SelectionPurpose::shortcut &&
         !ShortcutSelectionPolicy::isGenuineTextSelection(application, text, data->range))) {
        emptySelectionInFocusedText_ = data->range.has_value() && isFocused(element);
        return unexpected(BridgeError::noTextSelected());
    }

    auto& trace = SelectionCaptureTrace::shared();
    if (WebContentCompatibility::requiresClipboard(application)) {
        // The accessibility text of these applications is not reliable; the target copies it instead.
        trace.set(Key::route, SelectionCaptureTrace::routeWebClipboard);
        trace.set(Key::web, 1);
        const auto copyCommand = findCopyCommandTwice(application);
        return readSelectionWithKeyboardClipboardFallback(application, allowClipboardFallback,
                                                          clipboardPolicy(purpose), copyCommand);
    }

    trace.set(Key::route, SelectionCaptureTrace::routeDirect);
    // The context is read as one window around the selection: a long document is never read whole.
    std::optional<AXSelectionContext> context;
    if (element && beforeLimit >= 0 && afterLimit >= 0) {
        AXSelectionContext around;
        if (element->copySelectionContext(beforeLimit, afterLimit, around) == kAXErrorSuccess &&
            around.range == data->range)
            context = around;
    }
    std::int32_t pid = 0;
    if (!element || element->processIdentifier(pid) != kAXErrorSuccess) pid = 0;
    const std::optional<RunningApplication> owner =
        application ? application : desktop_.workspace->runningApplication(pid);
    bool writable = false;
    if (!element || element->isAttributeSettable(ax::SelectedText, writable) != kAXErrorSuccess)
        writable = false;
    // The text could be read but never written back.
    if (!writable && !allowClipboardFallback) return unexpected(BridgeError::clipboardFallbackDisabled());

    SelectionSnapshot snapshot;
    snapshot.element = element;
    SelectionPayload& payload = snapshot.payload;
    payload.applicationName = owner ? owner->localizedName : std::nullopt;
    payload.bundleIdentifier = owner ? owner->bundleIdentifier : std::nullopt;
    payload.processIdentifier = pid;
    payload.selectedText = text;
    if (context) {
        payload.contextBefore = context->before;
        payload.contextAfter = context->after;
    }
    if (data->range)
        payload.selectedRange = SelectionRangePayload{data->range->location, data->range->length};
    payload.inputActivity = readInputActivity();
    payload.supportsDirectReplacement = writable;
    payload.selectionMethod = selection_method::accessibility;
    snapshot.replacementStrategy =
        writable ? ReplacementStrategy::directAccessibility : ReplacementStrategy::keyboardClipboard;
    return snapshot;
}

std::pair<AXElementRef, AXError> MacOSAccessibilityAdapter::readFocusedUIElement(
    const AXElementRef& element) {
    AXError code = kAXErrorSuccess;
    for (int attempt = 1; attempt <= focusedElementAttempts; ++attempt) {
        const AXResult r = copyAttribute(element, ax::FocusedUIElement);
        if (r.ok()) {
            const auto* focused = std::get_if<AXElementRef>(&r.value);
            if (focused && *focused) return {*focused, kAXErrorSuccess};
            return {nullptr, kAXErrorSuccess};
        }
        code = r.error;
        if (code != kAXErrorCannotComplete) break;
        // A program asked nothing for now (it ran a call out of time, or answered late call after call)
        // would answer the next attempts the same; the system-wide element asks the program in front.
        std::int32_t pid = 0;
        if (!element || element->processIdentifier(pid) != kAXErrorSuccess)
            pid = desktop_.workspace->frontmostProcess().value_or(0);
        if (pid > 0 && desktop_.accessibility->answersNothingForNow(pid)) break;
        if (attempt < focusedElementAttempts) desktop_.clock->sleep(busyRetryPause);
    }
    return {nullptr, code};
}

BridgeResult<MacOSAccessibilityAdapter::FocusedElement> MacOSAccessibilityAdapter::focusedElement() {
    const auto front = desktop_.workspace->frontmostApplication();
    if (!front) {
        const auto [element, code] = readFocusedUIElement(desktop_.accessibility->systemWideElement());
        if (element) return FocusedElement{element, std::nullopt};
        return unexpected(BridgeError::focusedElementUnavailable(code));
    }
    const AXElementRef applicationElement =
        desktop_.accessibility->applicationElement(front->processIdentifier);
    const auto [element, code] = readFocusedUIElement(applicationElement);
    if (element) return FocusedElement{element, front};

    const BridgeError noted = BridgeError::focusedElementUnavailable(code, front->localizedName);
    if (const AXElementRef descendant = findFocusedTextDescendant(applicationElement)) {
        return FocusedElement{descendant, front};
    }
    const auto [systemWideFocus, systemWideCode] =
        readFocusedUIElement(desktop_.accessibility->systemWideElement());
    if (systemWideFocus) return FocusedElement{systemWideFocus, front};
    return unexpected(noted);
}

AXElementRef MacOSAccessibilityAdapter::findFocusedTextDescendant(const AXElementRef& applicationElement) {
    QList<AXElementRef> roots;
    if (const AXElementRef focusedWindow =
            copyOptionalElementAttribute(applicationElement, ax::FocusedWindow)) {
        roots.append(focusedWindow);
    } else {
        roots = copyOptionalElementArrayAttribute(applicationElement, ax::Windows);
    }
    if (roots.isEmpty() && applicationElement) roots.append(applicationElement);

    std::deque<std::pair<AXElementRef, int>> queue;
    for (const auto& root : roots) queue.emplace_back(root, 0);
    AXElementRef focusedCandidate;
    AXElementRef firstCandidate;
    int examined = 0;
    // Each step is a call into the target: a program that answers slowly is not searched for long.
    const double deadline = desktop_.clock->now() + maximumSearchSeconds;
    while (!queue.empty() && examined < maximumSearchNodes && desktop_.clock->now() < deadline) {
        const auto [node, depth] = queue.front();
        queue.pop_front();
        ++examined;

        const AXResult selected = copyAttribute(node, ax::SelectedText);
        const QString* selectedText = selected.ok() ? std::get_if<QString>(&selected.value) : nullptr;
        const auto range = copySelectedRange(node);
        if (selectedText || range) {
            if (selectedText && !selectedText->isEmpty()) return node;
            if (range && range->length >= 1) return node;
            if (!focusedCandidate && isFocused(node)) focusedCandidate = node;
            if (!firstCandidate) firstCandidate = node;
        }
        if (depth <= maximumExpandedDepth) {
            for (const auto& child : copyOptionalElementArrayAttribute(node, ax::Children)) {
                queue.emplace_back(child, depth + 1);
            }
        }
    }
    return focusedCandidate ? focusedCandidate : firstCandidate;
}

BridgeResult<MacOSAccessibilityAdapter::SelectionData> MacOSAccessibilityAdapter::readSelectionData(
    const AXElementRef& element) {
    const auto range = copySelectedRange(element);

    const AXResult selected = copyAttribute(element, ax::SelectedText);
    const QString* text = selected.ok() ? std::get_if<QString>(&selected.value) : nullptr;
    if (text && !text->isEmpty()) return SelectionData{*text, range};

    std::optional<BridgeError> noted;
    if (!text) noted = BridgeError::selectedTextUnavailable(selected.ok() ? kAXErrorSuccess : selected.error);

    // Some elements report a range but no selected text: the text within the range.
    if (range && range->length > 0 && element) {
        AXSelectionContext within;
        if (element->copySelectionContext(0, 0, within) == kAXErrorSuccess && within.range == range &&
            within.selected.size() == range->length)
            return SelectionData{within.selected, range};
    }
    if (text) return SelectionData{QString(), range};
    return unexpected(*noted);
}

BridgeResult<SelectionSnapshot> MacOSAccessibilityAdapter::readSelectionWithKeyboardClipboardFallback(
    const std::optional<RunningApplication>& application, bool allowed, ClipboardSelectionReadPolicy policy,
    const std::optional<CopyCommand>& copyCommand) {
    if (!allowed) return unexpected(BridgeError::clipboardFallbackDisabled());
    if (!desktop_.accessibility->isProcessTrusted(false)) {
        return unexpected(BridgeError::accessibilityPermissionRequired());
    }
    const auto target = application ? application : desktop_.workspace->frontmostApplication();
    if (!target) return unexpected(BridgeError::focusedApplicationUnavailable(kAXErrorNoValue));

    KeyboardClipboardFallback::CopyAction copyAction;
    if (copyCommand) {
        const AXElementRef item = copyCommand->element;
        copyAction = [item]() -> BridgeResult<void> {
            if (!item || item->performAction(ax::PressAction) != kAXErrorSuccess) {
                return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::copyCommandUnavailable));
            }
            return {};
        };
    }
    if (programEnding())
        return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::couldNotSaveClipboard));
    auto text = keyboardClipboardFallback_->readSelectedText(target->processIdentifier, policy, copyAction);
    if (!text) return unexpected(text.error());

    SelectionSnapshot snapshot;
    snapshot.element = desktop_.accessibility->applicationElement(target->processIdentifier);
    SelectionPayload& payload = snapshot.payload;
    payload.applicationName = target->localizedName;
    payload.bundleIdentifier = target->bundleIdentifier;
    payload.processIdentifier = target->processIdentifier;
    payload.selectedText = *text;
    payload.inputActivity = readInputActivity();
    payload.supportsDirectReplacement = false;
    payload.selectionMethod = selection_method::keyboardClipboardFallback;
    snapshot.replacementStrategy = ReplacementStrategy::keyboardClipboard;
    return snapshot;
}

std::optional<MacOSAccessibilityAdapter::CopyCommand> MacOSAccessibilityAdapter::findCopyCommandTwice(
    const std::optional<RunningApplication>& application) {
    auto command = findCopyCommand(application);
    if (!command) {
        // Menus are sometimes rebuilt right after an application comes to the front.
        desktop_.clock->sleep(copyCommandRetryPause);
        command = findCopyCommand(application);
    }
    return command;
}

std::optional<MacOSAccessibilityAdapter::CopyCommand> MacOSAccessibilityAdapter::findCopyCommand(
    const std::optional<RunningApplication>& application) {
    if (!application) return std::nullopt;
    const AXElementRef applicationElement =
        desktop_.accessibility->applicationElement(application->processIdentifier);
    const AXElementRef menuBar = copyOptionalElementAttribute(applicationElement, ax::MenuBar);
    const QList<AXElementRef> barItems = copyOptionalElementArrayAttribute(menuBar, ax::Children);
    if (barItems.isEmpty()) return std::nullopt;

    QList<AXElementRef> ordered;
    QList<AXElementRef> others;
    for (const auto& item : barItems) {
        if (copyOptionalStringAttribute(item, ax::Title) == QStringLiteral("Edit")) {
            ordered.append(item);
        } else {
            others.append(item);
        }
    }
    ordered.append(others);

    int counted = 0;
    for (const auto& barItem : ordered) {
        for (const auto& menu : copyOptionalElementArrayAttribute(barItem, ax::Children)) {
            for (const auto& item : copyOptionalElementArrayAttribute(menu, ax::Children)) {
                if (++counted > maximumMenuItems) return std::nullopt;
                const auto character = copyOptionalStringAttribute(item, ax::MenuItemCmdChar);
                if (!character || character->isEmpty()) continue;
                // 0 means the Command key alone; anything else is another shortcut.
                const auto modifiers = copyOptionalNumberAttribute(item, ax::MenuItemCmdModifiers);
                if (modifiers && *modifiers != 0) continue;
                if (character->toLower() == QStringLiteral("c")) {
                    return CopyCommand{item, copyOptionalBoolAttribute(item, ax::Enabled)};
                }
            }
        }
    }
    return std::nullopt;
}

BridgeError MacOSAccessibilityAdapter::refuseGuard(ReplacementGuardTrace::Reason reason, std::int64_t error,
                                                   std::int64_t expectedChars, std::int64_t currentChars) {
    ReplacementGuardTrace::shared().record(reason, error, expectedChars, currentChars);
    return BridgeError::selectionChanged();
}

BridgeResult<SelectionSnapshot> MacOSAccessibilityAdapter::rereadForGuard(
    const GuardedReplacementRequest& request, std::int64_t beforeLimit, std::int64_t afterLimit,
    bool allowClipboardFallback, const AXElementRef& window) {
    using Reason = ReplacementGuardTrace::Reason;
    const auto front = desktop_.workspace->frontmostApplication();
    if (!front || front->processIdentifier != request.expectedProcessIdentifier ||
        (request.expectedBundleIdentifier && front->bundleIdentifier != request.expectedBundleIdentifier)) {
        const BridgeError refused = refuseGuard(Reason::notFrontmost);
        // The person went on in another program: theirs to keep, and no selection changed.
        if (movedOnFrom(request.expectedProcessIdentifier)) return unexpected(BridgeError::movedOn());
        return unexpected(refused);
    }
    // The window that held the selection, when it is known and still there; else the program's own.
    if (!raiseWindow(window)) raiseFocusedWindow(front->processIdentifier);

    auto reread =
        readSelection(beforeLimit, afterLimit, allowClipboardFallback, SelectionPurpose::guardedReread);
    // A person who brought another program up meanwhile is not followed there, nor taken back.
    if (movedOnFrom(request.expectedProcessIdentifier)) {
        ReplacementGuardTrace::shared().record(Reason::notFrontmost, 0, 0, 0);
        return unexpected(BridgeError::movedOn());
    }
    if (!reread) return unexpected(refuseGuard(Reason::rereadFailed, traceErrorCode(reread.error())));
    if (reread->payload.processIdentifier != front->processIdentifier ||
        reread->payload.bundleIdentifier != request.expectedBundleIdentifier)
        return unexpected(refuseGuard(Reason::applicationChanged));
    askRangeAgain(*reread, request);
    return reread;
}

void MacOSAccessibilityAdapter::askRangeAgain(SelectionSnapshot& reread,
                                              const GuardedReplacementRequest& request) {
    // The window was just raised: an application busy with that can give the selected text but not yet
    // its range. Its range is asked again before the guard falls back on the input activity, which the
    // keys that chose the rewrite may have moved.
    if (!request.expectedSelectedRange || reread.payload.selectedRange ||
        reread.replacementStrategy != ReplacementStrategy::directAccessibility ||
        !canonicallyEqual(reread.payload.selectedText, request.expectedText))
        return;
    for (int attempt = 1; attempt < kRangeRereadAttempts; ++attempt) {
        desktop_.clock->sleep(busyRetryPause);
        const auto data = readSelectionData(reread.element);
        if (!data || !canonicallyEqual(data->text, request.expectedText)) return;
        if (data->range) {
            reread.payload.selectedRange = SelectionRangePayload{data->range->location, data->range->length};
            return;
        }
    }
}

BridgeResult<void> MacOSAccessibilityAdapter::replaceSelectionIfCurrent(
    const GuardedReplacementRequest& request, std::int64_t beforeLimit, std::int64_t afterLimit,
    bool allowClipboardFallback, ReplacementWrite* write, const AXElementRef& window,
    std::optional<std::uint64_t> pressMark) {
    using Reason = ReplacementGuardTrace::Reason;
    if (write) *write = {};
    const bool activityUnchanged = readInputActivity() == request.expectedInputActivity ||
                                   (pressMark && desktop_.inputCounters->onlyOwnPressesSince(*pressMark));
    ReplacementGuardTrace::shared().reset();
    // Nothing is raised, read or typed for a program no write can replace the selection of.
    ReplacementWrite refused;
    if (const auto error = notReplaceable(request.expectedProcessIdentifier, write ? *write : refused))
        return unexpected(*error);

    const auto reread = rereadForGuard(request, beforeLimit, afterLimit, allowClipboardFallback, window);
    if (!reread) return unexpected(reread.error());
    const SelectionPayload& current = reread->payload;
    if (!canonicallyEqual(current.selectedText, request.expectedText)) {
        return unexpected(refuseGuard(Reason::textChanged, 0, characterCount(request.expectedText),
                                      characterCount(current.selectedText)));
    }
    // A range proves the selection did not move; without one, any input since the capture might have.
    const bool keyboardRoute = reread->replacementStrategy == ReplacementStrategy::keyboardClipboard;
    bool passes = false;
    if (request.expectedSelectedRange && current.selectedRange) {
        passes = *request.expectedSelectedRange == *current.selectedRange;
    } else if (request.expectedSelectedRange) {
        passes = activityUnchanged;
    } else if (!keyboardRoute) {
        passes = activityUnchanged;
    } else {
        passes = !current.selectedRange || activityUnchanged;
    }
    if (!passes) return unexpected(refuseGuard(Reason::activityOrRange));

    return replaceSelection(*reread, request.replacementText, allowClipboardFallback, keyboardRoute, write);
}

MacOSAccessibilityAdapter::TextProbe MacOSAccessibilityAdapter::textProbe(std::int32_t processIdentifier,
                                                                          const QString& selectedText) {
    TextProbe probe;
    const std::int64_t reach = kPasteAnchorLength + kPasteMovedBy;
    const AXElementRef applicationElement = desktop_.accessibility->applicationElement(processIdentifier);
    auto [element, code] = readFocusedUIElement(applicationElement);
    std::int32_t owner = 0;
    // Accessibility may know a sandboxed program by another of its numbers than the workspace does.
    if (element && (element->processIdentifier(owner) != kAXErrorSuccess ||
                    !PasteboardConsumptionTracker::isProcess(
                        {owner}, processIdentifier, desktop_.workspace->processNumbers(processIdentifier))))
        element = nullptr;
    AXSelectionContext around;
    AXError read = element ? element->copySelectionContext(reach, reach, around) : kAXErrorNoValue;
    // A program that names no focused text (its menu may hold the focus a moment after a copy) is searched
    // for the text element holding the selection, as a capture does. What is found there lies inside the
    // program's own windows, though another process may draw it: a browser's page is one.
    if (read != kAXErrorSuccess && code != kAXErrorCannotComplete && read != kAXErrorCannotComplete) {
        if (const AXElementRef inside = findFocusedTextDescendant(applicationElement)) {
            element = inside;
            read = element->copySelectionContext(reach, reach, around);
        }
    }
    if (!element || read != kAXErrorSuccess) {
        if (code == kAXErrorCannotComplete || read == kAXErrorCannotComplete)
            probe.missing = WriteCheck::readFailed;
        return probe;
    }
    probe.element = element;
    probe.around = around;
    probe.anchors = pasteAnchors(TextAround{around, reach, reach}, selectedText);
    return probe;
}

WriteCheck MacOSAccessibilityAdapter::waitForPastedText(const TextProbe& probe, const QString& replacement,
                                                        std::int32_t processIdentifier) {
    KeyboardClipboardFallback& fallback = *keyboardClipboardFallback_;
    const double started = desktop_.clock->now();
    const std::int64_t reach = kPasteAnchorLength + kPasteMovedBy;
    bool read = false;
    // The text last read while the paste stood there elsewhere, and since when it read so.
    std::optional<QString> elsewhere;
    double elsewhereSince = 0;
    for (;;) {
        // The target's read of the clipboard: no proof of a paste, but a sign that one may be on its way.
        const bool targetRead = fallback.lastPasteRead(processIdentifier);
        // Only the text around the caret is read: the paste leaves it after the replacement (or selects
        // it), wherever the rest of the document moved.
        AXSelectionContext around;
        if (probe.element->copySelectionContext(replacement.size() + reach, reach, around) ==
            kAXErrorSuccess) {
            read = true;
            const TextAround now{around, replacement.size() + reach, reach};
            if (holdsPastedReplacement(now, *probe.anchors, replacement, targetRead, probe.around))
                return WriteCheck::seenInPlace;
            if (targetRead && probe.beforePaste &&
                holdsReplacementElsewhere(now, *probe.beforePaste, replacement)) {
                const QString seen = around.before + around.selected + around.after;
                if (elsewhere != seen) {
                    elsewhere = seen;
                    elsewhereSince = desktop_.clock->now();
                } else if (desktop_.clock->now() - elsewhereSince >= kSettledPasteTime) {
                    return WriteCheck::seenAbsent;
                }
            } else {
                elsewhere.reset();
            }
        }
        if (!targetRead && fallback.lastPasteOverwritten()) return WriteCheck::pasteNotTaken;
        const double waited = desktop_.clock->now() - started;
        if (waited >= kReadPasteReadBackTime || (waited >= kPasteReadBackTime && !targetRead) ||
            programEnding()) {
            if (!targetRead) return WriteCheck::pasteNotTaken;
            return read ? WriteCheck::readNotSeen : WriteCheck::readFailed;
        }
        // The event loop keeps turning meanwhile, as in every wait of this library: on the main thread, a
        // hold's end comes through it.
        desktop_.clock->runEventLoop(kPasteReadBackSlice);
    }
}

bool MacOSAccessibilityAdapter::waitForPasteRead(std::int32_t processIdentifier) {
    KeyboardClipboardFallback& fallback = *keyboardClipboardFallback_;
    const double started = desktop_.clock->now();
    while (!fallback.lastPasteRead(processIdentifier)) {
        if (desktop_.clock->now() - started >= kPasteReadBackTime || fallback.lastPasteOverwritten() ||
            programEnding())
            return false;
        desktop_.clock->runEventLoop(kPasteReadBackSlice);
    }
    return true;
}

WriteCheck MacOSAccessibilityAdapter::checkPaste(const TextProbe& probe, const QString& replacement,
                                                 std::int32_t processIdentifier) {
    KeyboardClipboardFallback& fallback = *keyboardClipboardFallback_;
    WriteCheck check = WriteCheck::pasteNotTaken;
    if (probe.anchors) {
        check = waitForPastedText(probe, replacement, processIdentifier);
    } else if (waitForPasteRead(processIdentifier)) {
        // No text to read back: the target's read is all there is to know, and it is no proof of a paste.
        check = probe.missing;
    }
    // Seen arriving: the paste keys were handled, and the person's clipboard may come back. Not seen: the
    // clipboard keeps the rewrite for a paste handled late (a busy program pastes what the clipboard holds by
    // then), unless someone copied over it, whose copy it would paste instead.
    const bool seen = check == WriteCheck::seenInPlace || check == WriteCheck::seenAbsent;
    const auto ended = fallback.lastPasteChecked(seen);
    // Not seen, and the clipboard holds something else by now: another rewrite of ours took the person's
    // clipboard over, or someone copied over the rewrite (their copy may be what the target pastes).
    if (ended == ClipboardHold::Ending::handedOn) return WriteCheck::pasteSuperseded;
    if (ended == ClipboardHold::Ending::newerCopyKept) return WriteCheck::pasteOverwritten;
    return check == WriteCheck::pasteNotTaken ? WriteCheck::pasteNotYetTaken : check;
}

BridgeResult<void> MacOSAccessibilityAdapter::paste(const SelectionSnapshot& snapshot,
                                                    const QString& replacement, bool allowClipboardFallback,
                                                    bool justVerified, ReplacementWrite& write) {
    const SelectionPayload& payload = snapshot.payload;
    if (!allowClipboardFallback) return unexpected(BridgeError::clipboardFallbackDisabled());
    // The program is ending and hands the person's clipboard over: nothing of ours goes on it any more.
    if (programEnding()) return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::couldNotStage));
    // Keys go where the keyboard is: not into a program the person turned to meanwhile.
    if (movedOnFrom(payload.processIdentifier)) return unexpected(BridgeError::movedOn());
    if (!justVerified) {
        const auto text = keyboardClipboardFallback_->readSelectedText(
            payload.processIdentifier, ClipboardSelectionReadPolicy::plain, {});
        if (!text) return unexpected(text.error());
        if (!canonicallyEqual(*text, payload.selectedText))
            return unexpected(BridgeError::selectionChanged());
    }
    // Posted keys say nothing about what the target did with them: the text around its selection is read
    // before and after, where accessibility shows it.
    TextProbe probe = textProbe(payload.processIdentifier, payload.selectedText);
    if (probe.anchors) {
        const std::int64_t reach = kPasteAnchorLength + kPasteMovedBy;
        AXSelectionContext around;
        if (probe.element->copySelectionContext(replacement.size() + reach, reach, around) == kAXErrorSuccess)
            probe.beforePaste = TextAround{around, replacement.size() + reach, reach};
    }
    write.route = ReplacementStrategy::keyboardClipboard;
    // The clipboard keeps the rewrite until the check below has seen it arrive: what it says must be what
    // the target got, and a target that pastes late would otherwise paste the person's old contents.
    const auto pasted =
        keyboardClipboardFallback_->replaceSelectedText(replacement, payload.processIdentifier, true);
    if (!pasted) return pasted;
    write.check = checkPaste(probe, replacement, payload.processIdentifier);
    // Not seen, the paste may still land: a later look goes by what was read before it, since a program busy
    // enough to miss the check may answer nothing right after it either.
    if (isUnverified(write.check)) {
        const qsizetype reach = kPasteAnchorLength + kPasteMovedBy;
        LatePasteLook::Bearings bearings{probe.element, probe.anchors,
                                         probe.beforePaste.value_or(TextAround{probe.around, reach, reach}),
                                         probe.missing == WriteCheck::readFailed};
        write.latePasteLook = LatePasteLook::after(desktop_, keyboardClipboardFallback_->lastPaste(),
                                                   std::move(bearings), payload.selectedText, replacement);
    }
    if (write.readBack() || isUnverified(write.check)) return {};
    return unexpected(BridgeError::replacementNotApplied());
}

BridgeResult<void> MacOSAccessibilityAdapter::replaceSelection(const SelectionSnapshot& snapshot,
                                                               const QString& replacement,
                                                               bool allowClipboardFallback, bool justVerified,
                                                               ReplacementWrite* write) {
    ReplacementWrite unreported;
    ReplacementWrite& outcome = write ? *write : unreported;
    outcome = {};
    const SelectionPayload& payload = snapshot.payload;
    if (const auto error = notReplaceable(payload.processIdentifier, outcome)) return unexpected(*error);
    // A rewrite that changes nothing is not written: there is nothing to check, and a paste that a busy
    // program takes late could only do harm.
    if (canonicallyEqual(replacement, payload.selectedText)) {
        outcome.check = WriteCheck::seenInPlace;
        return {};
    }
    if (snapshot.replacementStrategy == ReplacementStrategy::keyboardClipboard)
        return paste(snapshot, replacement, allowClipboardFallback, justVerified, outcome);

    if (!payload.supportsDirectReplacement) return unexpected(BridgeError::directReplacementUnsupported());
    auto data = readSelectionData(snapshot.element);
    if (!data) return unexpected(data.error());
    // A range the application could not give a moment after it gave one (it may still be busy with the
    // window the guard just raised, and answer nothing for a while) is no change; only a range that reads
    // differently is. The same text without a readable range is read again before it is refused.
    for (int attempt = 1; attempt < kRangeRereadAttempts && payload.selectedRange && !data->range &&
                          canonicallyEqual(data->text, payload.selectedText);
         ++attempt) {
        desktop_.clock->sleep(busyRetryPause);
        data = readSelectionData(snapshot.element);
        if (!data) return unexpected(data.error());
    }
    if (!canonicallyEqual(data->text, payload.selectedText))
        return unexpected(BridgeError::selectionChanged());
    // A range only the reread could not get (the application was slow to answer) proves no change: the
    // guard already accepted the selection without it.
    if (data->range && payload.selectedRange) {
        if (payload.selectedRange->location != data->range->location ||
            payload.selectedRange->length != data->range->length) {
            return unexpected(BridgeError::selectionChanged());
        }
    } else if (payload.selectedRange) {
        return unexpected(BridgeError::selectionChanged());
    }
    if (pastesBetter(snapshot, allowClipboardFallback)) {
        // The selection was just read where it stands. A paste goes wherever the keyboard focus is: a copy
        // proves the selection there first, unless this element holds the focus.
        SelectionSnapshot byPaste = snapshot;
        byPaste.replacementStrategy = ReplacementStrategy::keyboardClipboard;
        return paste(byPaste, replacement, true, isFocused(snapshot.element), outcome);
    }
    // The element reads its text back after writing it (see Accessibility.h): success means it holds it.
    outcome.route = ReplacementStrategy::directAccessibility;
    const AXError result = snapshot.element->setAttributeValue(ax::SelectedText, replacement);
    switch (result) {
        case kAXErrorSuccess:
            outcome.check = WriteCheck::seenInPlace;
            return {};
        case kAXErrorWriteUnconfirmed:
            outcome.check = WriteCheck::unconfirmed;
            return {};
        case kAXErrorWriteUnread:
            outcome.check = WriteCheck::readFailed;
            return {};
        case kAXErrorWriteElsewhere:
            // Pasting now would put a second copy into the document.
            outcome.check = WriteCheck::elsewhere;
            return {};
        default:
            break;
    }
    outcome.check = WriteCheck::refused;
    // A target that could not be reached wrote nothing, and the caller may try again; one that refused the
    // write (its text as it was, the selection made again) may still take a paste, which the copy before it
    // proves to go over the same selection.
    if (result == kAXErrorCannotComplete || !allowClipboardFallback)
        return unexpected(BridgeError::replacementFailed(result));
    SelectionSnapshot byPaste = snapshot;
    byPaste.replacementStrategy = ReplacementStrategy::keyboardClipboard;
    outcome.route.reset();
    const auto pasted = paste(byPaste, replacement, true, false, outcome);
    if (!pasted && !outcome.route) {
        outcome.route = ReplacementStrategy::directAccessibility;
        outcome.check = WriteCheck::refused;
        return unexpected(BridgeError::replacementFailed(result));
    }
    return pasted;
}

bool MacOSAccessibilityAdapter::pastesBetter(const SelectionSnapshot& snapshot, bool allowClipboardFallback) {
    if (!allowClipboardFallback || !snapshot.element) return false;
    const auto role = copyOptionalStringAttribute(snapshot.element, ax::Role);
    if (role == QStringLiteral("AXTextArea")) return true;
    // A one-line field's program takes a paste back with its undo too, where a direct write may not be
    // undone at all. A password field shows no text to read a paste back by.
    return role == QStringLiteral("AXTextField") &&
           copyOptionalStringAttribute(snapshot.element, ax::Subrole) != QStringLiteral("AXSecureTextField");
}
BridgeResult<AccessibilityDiagnosticPayload> MacOSAccessibilityAdapter::diagnoseSelection() {
    if (!desktop_.accessibility->isProcessTrusted(false)) {
        return unexpected(BridgeError::accessibilityPermissionRequired());
    }
    const auto front = desktop_.workspace->frontmostApplication();
    if (!front) return unexpected(BridgeError::focusedApplicationUnavailable(kAXErrorNoValue));
    const AXElementRef applicationElement =
        desktop_.accessibility->applicationElement(front->processIdentifier);

    QList<AXElementRef> roots;
    if (const AXElementRef focusedWindow =
            copyOptionalElementAttribute(applicationElement, ax::FocusedWindow)) {
        roots.append(focusedWindow);
    } else {
        roots = copyOptionalElementArrayAttribute(applicationElement, ax::Windows);
    }
    if (roots.isEmpty() && applicationElement) roots.append(applicationElement);

    struct Queued {
        AXElementRef element;
        std::int64_t depth;
        QString path;
    };
    std::deque<Queued> queue;
    for (int i = 0; i < roots.size(); ++i) queue.push_back({roots[i], 0, QString::number(i)});
    std::int64_t queued = roots.size();

    AccessibilityDiagnosticPayload payload;
    payload.applicationName = front->localizedName;
    payload.bundleIdentifier = front->bundleIdentifier;
    payload.processIdentifier = front->processIdentifier;
    std::int64_t visited = 0;
    while (!queue.empty() && visited < maximumSearchNodes) {
        const Queued current = queue.front();
        queue.pop_front();
        ++visited;
        const AXElementRef& element = current.element;

        const QList<AXElementRef> children = copyOptionalElementArrayAttribute(element, ax::Children);
        const AXResult selected = copyAttribute(element, ax::SelectedText);
        bool settable = false;
        const bool settableKnown =
            element && element->isAttributeSettable(ax::SelectedText, settable) == kAXErrorSuccess;

        AccessibilityNodeDiagnostic node;
        node.path = current.path;
        node.depth = current.depth;
        node.selectedTextStatus = selected.error;
        if (const auto* text = selected.ok() ? std::get_if<QString>(&selected.value) : nullptr) {
            node.selectedTextLength = text->size();
        }
        node.selectedTextSettable = settableKnown && settable;
        if (const auto range = copySelectedRange(element)) {
            node.selectedRange = SelectionRangePayload{range->location, range->length};
        }
        node.role = copyOptionalStringAttribute(element, ax::Role);
        node.subrole = copyOptionalStringAttribute(element, ax::Subrole);
        node.identifier = copyOptionalStringAttribute(element, ax::Identifier);
        node.focused = isFocused(element);
        if (const auto value = copyOptionalStringAttribute(element, ax::Value))
            node.valueLength = value->size();
        node.childCount = children.size();
        if (isRelevantDiagnostic(node)) payload.relevantNodes.append(node);

        if (current.depth <= maximumExpandedDepth) {
            for (int i = 0; i < children.size(); ++i) {
                queue.push_back(
                    {children[i], current.depth + 1, current.path + QLatin1Char('.') + QString::number(i)});
            }
            queued += children.size();
        }
    }
    payload.scannedNodeCount = visited;
    payload.truncated = visited < queued;
    return payload;
}

bool MacOSAccessibilityAdapter::isRelevantDiagnostic(const AccessibilityNodeDiagnostic& node) {
    if (node.focused || node.selectedTextStatus == kAXErrorSuccess || node.selectedRange) return true;
    static const QStringList textRoles = {QStringLiteral("AXTextArea"), QStringLiteral("AXTextField"),
                                          QStringLiteral("AXWebArea"), QStringLiteral("AXStaticText")};
    if (node.role && textRoles.contains(*node.role)) return true;
    return node.identifier && node.identifier->contains(QStringLiteral("editor"), Qt::CaseInsensitive);
}

bool MacOSAccessibilityAdapter::raiseWindow(const AXElementRef& window) {
    if (!window) return false;
    // A window closed since is gone: the caller raises the program's own then.
    if (window->performAction(ax::RaiseAction) == kAXErrorInvalidUIElement) return false;
    window->setAttributeValue(ax::Main, true);
    window->setAttributeValue(ax::Focused, true);
    desktop_.clock->sleep(windowRaisePause);
    return true;
}

void MacOSAccessibilityAdapter::raiseFocusedWindow(std::int32_t processIdentifier) {
    const AXElementRef applicationElement = desktop_.accessibility->applicationElement(processIdentifier);
    AXElementRef window = copyOptionalElementAttribute(applicationElement, ax::FocusedWindow);
    if (!window) window = copyOptionalElementAttribute(applicationElement, ax::MainWindow);
    raiseWindow(window);
}

}  // namespace quenmar

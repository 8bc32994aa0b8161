// The rewrite road: from the shortcut or the status menu to a rewritten selection. The road may start only
// when nothing else runs outside the Assist conversations, asks once for consent before text leaves for an
// endpoint other than Ollama, captures the selection of the application in front, opens the panel and
// carries out the chosen action. A rewrite goes back into the document only while the selection is
// unchanged; otherwise the rewritten text waits in an Assist window for copying. A window of ours in front
// (the notice of a second shortcut) changes no selection: the write waits until it has gone, as long as a
// paste may wait for its program, and no longer.

#include "app/assist/WriteBackTexts.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "app/config/DiagnosticLog.h"
#include "app/shell/AppDelegate.h"
#include "common/DeliverOn.h"
#include "selection/AppSelectionSession.h"
#include "selection/ClipboardHold.h"
#include "selection/ReplacementGuardTrace.h"
#include "selection/SelectionCaptureTrace.h"
#include "selection/WriteOutcome.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QThreadPool>

#include <cmath>

namespace quenmar {
namespace {

constexpr std::int64_t kContextLimit = 500;
constexpr double kFocusRestoration = 0.08;
constexpr double kReleaseStep = 0.04;
constexpr int kReleaseAttempts = 25;
// How long another program must stay in front, unbroken, for the person to have moved on to it: a window
// that another program raised for a moment (a dialog that closes itself, a notification that takes the
// focus), or a window manager slow to give the focus back, is in front for less. While another program is
// in front and this time has not passed, the road goes on looking, also past its wait for the target.
constexpr double kMovingOnTime = 0.5;
// The fake clock adds its steps up in binary fractions.
constexpr double kTimeSlack = 1e-6;
// How often a write-back waiting behind a window of ours looks whether it has gone.
constexpr double kOwnWindowStep = 0.1;
DiagnosticLog::Fields logFields(const QList<QPair<QString, std::int64_t>>& pairs) {
    DiagnosticLog::Fields fields;
    for (const auto& [key, value] : pairs) fields.append({key, value});
    return fields;
}

// How a write reached the document, as the diagnostic log writes it: 1 through accessibility, 2 pasted,
// 0 not written.
qint64 routeCode(const std::optional<ReplacementStrategy>& route) {
    if (!route) return 0;
    return *route == ReplacementStrategy::directAccessibility ? 1 : 2;
}

// Why a rewrite that waited behind a window of ours was not written: the person stayed at work in it.
const QString kOurWindowStayed = QStringLiteral(
    "A Quenmar window stayed in front of your document, so your document was left as it is and nothing was "
    "written anywhere.");

const QString kLookAtDocument =
    QStringLiteral(" Look at your document: Copy puts the rewrite on the clipboard, Show opens it.");

// The program gave no copy at all: what it has selected, if anything, could not be read.
bool meansNoCopy(const BridgeError& error) {
    return error.isCopyNotAnswered();
}

// A capture that found nothing to copy opens the panel without a selection.
bool meansNothingSelected(const BridgeError& error) {
    return error.kind() == BridgeError::Case::noTextSelected || meansNoCopy(error);
}

// No new read in the same program can get the selection: no key can copy there (a terminal that takes
// Ctrl+C for an interrupt, a desktop that cannot send keys). The sentence says what works instead.
bool readingAgainHelps(const BridgeError& error) {
    return error.kind() != BridgeError::Case::terminalCopyInterrupts &&
           error.kind() != BridgeError::Case::keyboardEventPermissionRequired;
}

}  // namespace

RewritePanelController& AppDelegate::panel() {
    if (panelController_) return *panelController_;
    panelController_ = std::make_unique<RewritePanelController>(
        services_.makeRewritePanelView ? services_.makeRewritePanelView() : nullptr);
    // The panel took the keyboard focus for its keys; Escape gives it back to the application it works on.
    panelController_->onEscaped = [this] {
        if (rewriteTargetApplication_ && services_.workspace)
            services_.workspace->activate(*rewriteTargetApplication_);
    };
    return *panelController_;
}

void AppDelegate::showRewritePanel() {
    if (!launched_) return;
    if (panel().presentationState() == PresentationState::actions) return;
    if (selectionCaptureInProgress || shortcutHandling_) return;
    const QScopedValueRollback<bool> handling(shortcutHandling_, true);
    if (!mayStartOutsideTab()) {
        showRequestInProgressNotice();
        return;
    }
    if (!ensureEndpointConsent()) return;
    // Only the process: describing the program may ask it over accessibility, which a slow one answers late.
    if (services_.workspace) {
        const std::optional<std::int32_t> front = services_.workspace->frontmostProcess();
        if (front && *front != services_.processIdentifier) rewriteTargetApplication_ = *front;
    }
    const QString modelSummary =
        PanelContext::describe(configuration_.provider, configuration_.model, configuration_.ollamaURL);
    selectionCaptureInProgress = true;
    finishShowingRewritePanel(modelSummary);
}

void AppDelegate::finishShowingRewritePanel(const QString& modelSummary) {
    SelectionCaptureTrace::shared().reset();
    const double started = clock().now();
    const bool allowClipboardFallback = runner_->configuration().allowClipboardFallback;
    // The capture waits on the program in front (its accessibility answers, its copy): off this thread, so
    // that the tray, its menu and every window of ours answer meanwhile. Until it ends, another shortcut
    // opens nothing (selectionCaptureInProgress).
    using Captured = BridgeResult<std::shared_ptr<AppSelectionSession>>;
    auto captured = std::make_shared<std::optional<Captured>>();
    scheduler().offMainThread(
        this,
        [accessibility = accessibility_, captured, allowClipboardFallback] {
            captured->emplace(accessibility ? accessibility->captureSelectionOrChat(
                                                  kContextLimit, kContextLimit, allowClipboardFallback)
                                            : Captured(BridgeError::noTextSelected()));
        },
        [this, captured, modelSummary, started] {
            showCapture(std::move(**captured), modelSummary, started);
        });
}

void AppDelegate::showCapture(BridgeResult<std::shared_ptr<AppSelectionSession>> captured,
                              const QString& modelSummary, double started) {
    std::shared_ptr<AppSelectionSession> session;
    std::optional<PanelContext> context;
    if (captured) {
        session = captured.value();
        const AppSelectionDetails& details = session->details();
        context =
            PanelContext::forSelection(details.selectedText, details.usesClipboardFallback, modelSummary);
    } else if (meansNothingSelected(captured.error())) {
        context = PanelContext::withoutSelection(modelSummary, meansNoCopy(captured.error()));
    } else {
        // Only what this capture found: nothing of an earlier one stays beside the message.
        panel().showCaptureError(captured.error().message(), modelSummary,
                                 readingAgainHelps(captured.error()));
    }
    if (context) {
        panel().show(*context, [self = QPointer<AppDelegate>(this), session](PanelAction action) {
            if (self) self->panelActionChosen(action, session);
        });
    }

    DiagnosticLog::Fields fields = logFields(SelectionCaptureTrace::shared().snapshot());
    // The accessibility code of a failure shown to the person, which the sentence leaves out.
    if (!captured && captured.error().code() != 0)
        fields.append({QStringLiteral("code"), qint64(captured.error().code())});
    fields.append({QStringLiteral("ms"), qint64(std::floor((clock().now() - started) * 1000))});
    DiagnosticLog::record(QStringLiteral("shortcut.capture"), fields);
    selectionCaptureInProgress = false;
}

void AppDelegate::panelActionChosen(PanelAction action,
                                    const std::shared_ptr<AppSelectionSession>& selection) {
    if (!selection) {
        // Without a selection only Explain / Ask does something: a plain chat.
        if (action != PanelAction::assist(AssistTask::explain)) return;
        panel().dismiss();
        conversations_->startAskSession(false, false);
        return;
    }
    // Looked at while the panel is still ours in front: a program other than ours and the target's there
    // means the person went on to it before the choice was taken up (a busy machine handles it late).
    const bool rewrite =
        action.kind() == PanelAction::Kind::rewrite && action.mode() != RewriteMode::sanitize;
    const bool anotherInFront =
        rewrite &&
        anotherProgramInFront(services_.workspace, rewriteTargetApplication_, services_.processIdentifier);
    panel().dismiss();
    if (action.kind() == PanelAction::Kind::assist) {
        conversations_->startAssist(action.task(), selection, std::nullopt, std::nullopt);
        return;
    }
    if (action.mode() == RewriteMode::sanitize) {
        startRedaction(selection);
        return;
    }
    requestInProgress = true;
    conversations_->outsideStarted();
    updateBusyIndicator();
    FocusWait wait;
    // Nothing is raised over a program the person may be at work in: the target comes back only once no
    // other program is in front (it may have been there a moment).
    if (anotherInFront) {
        wait.anotherSince = clock().now();
    } else {
        raiseRewriteTarget(*selection);
        wait.raised = true;
    }
    prepareRewriteAfterFocusRestoration(action.mode(), selection, wait);
}

void AppDelegate::raiseRewriteTarget(AppSelectionSession& selection) {
    // The window that held the selection, not just its program: a program's other window may come up.
    if (!selection.raiseWindow() && rewriteTargetApplication_ && services_.workspace)
        services_.workspace->activate(*rewriteTargetApplication_);
}

void AppDelegate::prepareRewriteAfterFocusRestoration(RewriteMode mode,
                                                      std::shared_ptr<AppSelectionSession> selection,
                                                      FocusWait wait) {
    // The target application needs a moment to take the focus back (a busy window manager takes longer
    // than the first step; reading before it has would find our own panel), and keys still held (the
    // panel's Control) would mix with the keys a paste sends.
    scheduler().after(wait.attempt == 0 ? kFocusRestoration : kReleaseStep, this,
                      [this, mode, selection, wait] {
                          FocusWait next = wait;
                          const std::optional<bool> movedOn = lookForTarget(next, *selection);
                          if (!movedOn) {
                              prepareRewriteAfterFocusRestoration(mode, selection, next);
                              return;
                          }
                          if (*movedOn) selection->personMovedOn();
                          selection->markSubmitted();
                          startRewrite(mode, selection);
                      });
}

std::optional<bool> AppDelegate::lookForTarget(FocusWait& wait, AppSelectionSession& selection) {
    const double now = clock().now();
    const bool another =
        anotherProgramInFront(services_.workspace, rewriteTargetApplication_, services_.processIdentifier);
    if (!another) {
        wait.anotherSince.reset();
    } else if (!wait.anotherSince) {
        wait.anotherSince = now;
    }
    // The person brought another program up only if it stayed in front: the road then does not take the
    // person back, and the rewrite is offered rather than written.
    const bool movedOn = another && now - *wait.anotherSince + kTimeSlack >= kMovingOnTime;
    const bool undecided = another && !movedOn;
    // No other program in front (any longer): the target is raised if it was not yet.
    if (!another && !wait.raised) {
        raiseRewriteTarget(selection);
        wait.raised = true;
    }
    const bool held = services_.heldKeys && services_.heldKeys->modifiersHeld();
    if (undecided || (!movedOn && (held || !targetIsFront()) && wait.attempt < kReleaseAttempts)) {
        ++wait.attempt;
        return std::nullopt;
    }
    return movedOn;
}

bool AppDelegate::targetIsFront() const {
    if (!rewriteTargetApplication_ || !services_.workspace) return true;
    const std::optional<std::int32_t> front = services_.workspace->frontmostProcess();
    return front && *front == *rewriteTargetApplication_;
}

void AppDelegate::startRewrite(RewriteMode mode, std::shared_ptr<AppSelectionSession> selection) {
    requestInProgress = true;
    updateBusyIndicator();
    const double started = clock().now();
    runner_->run(
        mode, selection, true,
        deliverOn(this, [this, mode, selection, started](Result<RewrittenText, RewriteRunnerError> result) {
            if (!result && result.error().kind() != RewriteRunnerError::Case::selectionChanged) {
                endRewriteRequest();
                panel().showError(result.error().message());
                return;
            }
            const QString text = result ? result->text : result.error().payload();
            // Refused only because a window of ours (or none) was in front: the person answered our notice,
            // say, while their selection stands as it was. Written once they are back at it.
            if (!result && refusedForOurWindow(*selection)) {
                writeBackAgain(mode, text, selection, started, {}, clock().now());
                return;
            }
            rewriteEnded(mode, text, result.has_value(), *selection, started);
        }));
}

void AppDelegate::endRewriteRequest() {
    requestInProgress = false;
    conversations_->outsideEnded();
    updateBusyIndicator();
}

bool AppDelegate::refusedForOurWindow(const AppSelectionSession& selection) const {
    const std::optional<BridgeError>& error = selection.lastError();
    if (!error || error->kind() != BridgeError::Case::selectionChanged || selection.lastWrite().route)
        return false;
    // The guard tells a person who went on to another program apart (movedOn); refused as not in front
    // otherwise, it found this program's window, or none, where the target should have been.
    const QList<QPair<QString, std::int64_t>> trace = ReplacementGuardTrace::shared().snapshot();
    return !trace.isEmpty() &&
           trace.first().second == std::int64_t(ReplacementGuardTrace::Reason::notFrontmost);
}

bool AppDelegate::ownWindowInFront() const {
    if (!services_.workspace) return false;
    const std::optional<std::int32_t> front = services_.workspace->frontmostProcess();
    return front && *front == services_.processIdentifier;
}

void AppDelegate::writeBackAgain(RewriteMode mode, const QString& text,
                                 std::shared_ptr<AppSelectionSession> selection, double started,
                                 FocusWait wait, double behindOursSince) {
    scheduler().after(
        ownWindowInFront() ? kOwnWindowStep : kReleaseStep, this,
        [this, mode, text, selection, started, wait, behindOursSince] {
            // While a window of ours holds the front (the notice, a window the person opened
            // meanwhile), what the person types goes to it, not to the document: the write
            // waits, and the target is raised again only once that window has gone. A person
            // who stays at work in it as long as a paste may wait for its program has moved on:
            // the road ends, and the shortcut is theirs again.
            if (ownWindowInFront()) {
                if (clock().now() - behindOursSince + kTimeSlack >= ClipboardHold::longestHold()) {
                    selection->personMovedOn();
                    // Refused at once, touching nothing: the write's record says so.
                    (void)selection->replaceIfCurrent(text);
                    rewriteEnded(mode, text, false, *selection, started, kOurWindowStayed);
                    return;
                }
                writeBackAgain(mode, text, selection, started, {}, behindOursSince);
                return;
            }
            FocusWait next = wait;
            const std::optional<bool> movedOn = lookForTarget(next, *selection);
            if (!movedOn) {
                writeBackAgain(mode, text, selection, started, next, behindOursSince);
                return;
            }
            if (*movedOn) selection->personMovedOn();
            // The keys since the choice went to our windows (the shortcut, the notice's
            // answer), none of them into the document.
            selection->markSubmitted();
            // The guard raises, reads and pastes with waits of its own: not on this thread.
            QThreadPool::globalInstance()->start(
                [selection, text,
                 done =
                     deliverOn(this, [this, mode, text, selection, started, behindOursSince](bool written) {
                         // Refused once more for a window of ours: only one the person brought up
                         // again is waited for, so that nothing else keeps the road going round.
                         if (!written && refusedForOurWindow(*selection) && ownWindowInFront()) {
                             writeBackAgain(mode, text, selection, started, {}, behindOursSince);
                             return;
                         }
                         rewriteEnded(mode, text, written, *selection, started);
                     })]() mutable { done(selection->replaceIfCurrentOnceAnswering(text).has_value()); });
        });
}

void AppDelegate::rewriteEnded(RewriteMode mode, const QString& text, bool written,
                               AppSelectionSession& selection, double started,
                               const std::optional<QString>& unwrittenReason) {
    endRewriteRequest();
    // Every rewrite's line says which it was: applied, unapplied (offered) or unverified.
    const ReplacementWrite& write = selection.lastWrite();
    const qint64 ms = qint64(std::floor((clock().now() - started) * 1000));
    if (written && !isUnverified(write.check)) {
        DiagnosticLog::record(QStringLiteral("rewrite.applied"),
                              {{QStringLiteral("route"), routeCode(write.route)},
                               {QStringLiteral("readback"), write.readBack() ? 1 : 0},
                               {QStringLiteral("ms"), ms}});
        return;
    }
    if (written) {
        DiagnosticLog::record(QStringLiteral("rewrite.unverified"),
                              {{QStringLiteral("route"), routeCode(write.route)},
                               {QStringLiteral("check"), qint64(write.check)},
                               {QStringLiteral("ms"), ms}});
        const quint64 notice = showUnverifiedRewrite(mode, text, write);
        // A paste not seen yet may still land while the clipboard keeps it: what became of it is told when
        // known, in its own notice while that shows, else as a notification.
        selection.whenLatePasteOutcome(deliverOn(this, [this, notice](LatePaste outcome) {
            const QString late = latePasteSentence(outcome);
            // Found in the document, the sentence says where; else the person looks, the rewrite at hand.
            if (panel().updateNotice(notice, foundInDocument(outcome) ? late : late + kLookAtDocument))
                return;
            if (services_.notifications && services_.notifications->isAvailable()) {
                services_.notifications->add(
                    {QStringLiteral("rewrite.late-paste"), QStringLiteral("Rewrite"), late, {}}, [](bool) {});
            }
        }));
        return;
    }
    DiagnosticLog::Fields fields = logFields(ReplacementGuardTrace::shared().snapshot());
    fields.append({QStringLiteral("route"), routeCode(write.route)});
    fields.append({QStringLiteral("written"), write.route ? 1 : 0});
    fields.append({QStringLiteral("check"), qint64(write.check)});
    fields.append({QStringLiteral("code"), selection.lastError() ? selection.lastError()->code() : 0});
    DiagnosticLog::record(QStringLiteral("rewrite.unapplied"), fields);
    // A person at work in another program keeps the keyboard there.
    const bool movedOn = selection.lastError() && selection.lastError()->kind() == BridgeError::Case::movedOn;
    offerRewrite(mode, text,
                 unwrittenReason ? AssistWindowTexts::unwrittenStatus(*unwrittenReason)
                                 : WriteBackTexts::offeredStatus(write, selection.lastError()),
                 movedOn);
}

void AppDelegate::offerRewrite(RewriteMode mode, const QString& text, const QString& status,
                               bool inBackground) {
    const int conversation =
        conversations_->conversationForSelectionWork().value_or(conversations_->active());
    conversations_->showUnappliedRewrite(conversation, text, title(mode), status, inBackground);
    conversations_->opened(conversation);
}

quint64 AppDelegate::showUnverifiedRewrite(RewriteMode mode, const QString& text,
                                           const ReplacementWrite& write) {
    // Written, but not seen in place: the panel says so and keeps the rewrite a click away.
    const QString message = writeSentence(write.check) + kLookAtDocument;
    QPointer<AppDelegate> self(this);
    return panel().showUnverified(
        message,
        [self, text] {
            if (self && self->services_.copyToClipboard) self->services_.copyToClipboard(text);
        },
        [self, mode, text, check = write.check] {
            if (self)
                self->offerRewrite(mode, text, AssistWindowTexts::uncheckedStatus(writeSentence(check)));
        });
}

}  // namespace quenmar

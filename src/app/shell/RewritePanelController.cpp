/*
 * Decides what the panel shows and where a click, a shortcut or Escape goes. The show methods set
 * the state, fill in content_ and hand it to the view, which reports input back through the
 * callbacks set in the constructor. A chosen action reaches the handler in the actions state
 * alone; in the error and notice states it ends in sayWhyNot(). content_ persists from one display
 * to the next, so whatever a method does not set stays as it was.
 */
#include "app/shell/RewritePanelController.h"

#include <QLocale>

#include <algorithm>

namespace quenmar {

RewritePanelController::RewritePanelController(std::unique_ptr<RewritePanelView> view)
    : view_(std::move(view)) {
    const int count = int(PanelAction::allCases().size());
    // Sized once here, so that show() can write by position without resizing.
    content_.enabledActions = QList<bool>(count, true);
    content_.contentSize = QSize(width, height);
    if (!view_) return;
    view_->onAction = [this](int position) { selectAction(position); };
    view_->onEscape = [this] { escape(); };
    view_->onCopyRewrite = [this] { copyRewrite(); };
    view_->onShowRewrite = [this] { showRewrite(); };
    view_->setContent(content_);
}

void RewritePanelController::show(const PanelContext& context,
                                  std::function<void(PanelAction)> onActionSelected) {
    state_ = PresentationState::actions;
    content_.previewLine =
        context.selectionUnreadable ? QStringLiteral("Could not read the selection from this program")
        : context.preview.isEmpty() ? QStringLiteral("No text selected")
                                    : QStringLiteral("“") + context.preview + QStringLiteral("”");
    // One character gets the singular; larger counts get the locale's digit grouping, so 1234
    // reads "1,234 characters selected" in US English.
    if (context.characterCount == 1) {
        content_.countLine = QStringLiteral("1 character selected");
    } else if (context.hasSelection) {
        content_.countLine =
            QLocale().toString(qlonglong(context.characterCount)) + QStringLiteral(" characters selected");
    } else {
        content_.countLine.clear();
    }
    content_.footer = context.footerSummary();
    content_.footerInCaution = context.usesClipboardFallback;
    selectionUnreadable_ = context.selectionUnreadable;
    const QList<PanelAction>& actions = PanelAction::allCases();
    for (int i = 0; i < actions.size(); ++i) {
        // Explain stays enabled without a selection; the other actions need one.
        content_.enabledActions[i] =
            context.hasSelection || actions[i] == PanelAction::assist(AssistTask::explain);
    }
    handler_ = std::move(onActionSelected);
    // Callbacks of an earlier notice must not outlive it, or its Copy and Show would act on the
    // wrong rewrite.
    copy_ = nullptr;
    show_ = nullptr;
    content_.offersRewrite = false;
    content_.status.clear();
    content_.statusToolTip.clear();
    content_.statusIsError = false;
    content_.statusHeight = 0;
    // The one-line footer goes with 260 of height; the clipboard fallback or a missing selection
    // asks for 278.
    const bool oneLineFooter = context.hasSelection && !context.usesClipboardFallback;
    content_.contentSize = QSize(width, oneLineFooter ? height : heightWithTwoLineFooter);
    if (!view_) return;
    view_->setContent(content_);
    view_->present();
}

void RewritePanelController::showError(const QString& message) {
    copy_ = nullptr;
    show_ = nullptr;
    showStatus(PresentationState::error, message);
}

void RewritePanelController::showCaptureError(const QString& message, const QString& modelSummary,
                                              bool readingAgainHelps) {
    content_.previewLine = QStringLiteral("No selection was read");
    content_.countLine.clear();
    content_.footer = modelSummary;
    content_.footerInCaution = false;
    copy_ = nullptr;
    show_ = nullptr;
    showStatus(PresentationState::error, message, false);
    // Set after showStatus(), which puts it back to true.
    readingAgainHelps_ = readingAgainHelps;
}

quint64 RewritePanelController::showUnverified(const QString& message, std::function<void()> onCopy,
                                               std::function<void()> onShow) {
    copy_ = std::move(onCopy);
    show_ = std::move(onShow);
    showStatus(PresentationState::notice, message);
    // Numbers start at 1 and are not reused: once notice 2 is shown, an update for notice 1 is
    // refused.
    return ++notice_;
}

// The number alone is not enough: dismiss() and the errors leave notice_ unchanged, so the state
// must be checked too.
bool RewritePanelController::updateNotice(quint64 notice, const QString& message) {
    // A later rewrite's notice speaks of its own write: an earlier one's outcome does not replace it.
    if (state_ != PresentationState::notice || notice != notice_) return false;
    // Replaces the whole line, including a reason sayWhyNot() may have added; statusMessage_
    // follows, so that the next reason is added to the new text.
    content_.status = message.trimmed();
    content_.statusToolTip = message;
    statusMessage_ = message;
    // Where it stands: the person may be at work in another window.
    if (view_) view_->setContent(content_);
    return true;
}

void RewritePanelController::showStatus(PresentationState state, const QString& message,
                                        bool actionsEnabled) {
    state_ = state;
    readingAgainHelps_ = true;
    std::fill(content_.enabledActions.begin(), content_.enabledActions.end(), actionsEnabled);
    // With no handler and another state than actions, even an enabled button leads to sayWhyNot().
    handler_ = nullptr;
    const bool notice = state == PresentationState::notice;
    content_.offersRewrite = notice;
    content_.status = message.trimmed();
    content_.statusToolTip = message;
    statusMessage_ = message;
    content_.statusIsError = !notice;
    content_.statusHeight = statusAreaHeight;
    content_.contentSize = QSize(width, notice ? heightWithOffer : heightWithError);
    if (!view_) return;
    view_->setContent(content_);
    if (notice)
        view_->presentBesideKeyboard();
    else
        view_->present();
}

void RewritePanelController::copyRewrite() {
    if (state_ == PresentationState::notice && copy_) copy_();
}

void RewritePanelController::showRewrite() {
    if (state_ != PresentationState::notice || !show_) return;
    // A copy, because dismiss() clears show_; the panel is hidden before the rewrite is shown.
    const auto show = show_;
    dismiss();
    show();
}

// Drops the callbacks but does not call onEscaped, so hiding the panel from code does not count as
// the person's Escape.
void RewritePanelController::dismiss() {
    if (view_) view_->orderOut();
    state_ = PresentationState::hidden;
    handler_ = nullptr;
    copy_ = nullptr;
    show_ = nullptr;
}

void RewritePanelController::escape() {
    dismiss();
    if (onEscaped) onEscaped();
}

void RewritePanelController::selectAction(int position) {
    const std::optional<PanelAction> action = PanelAction::at(position);
    if (!action || state_ == PresentationState::hidden) return;
    // value() gives false for a position outside the list, so such a position gets the reason
    // instead of the handler.
    if (state_ == PresentationState::actions && handler_ && content_.enabledActions.value(position)) {
        // A copy: the handler may replace or clear itself.
        const auto handler = handler_;
        handler(*action);
        return;
    }
    sayWhyNot();
}

void RewritePanelController::sayWhyNot() {
    if (state_ == PresentationState::actions) {
        // Only Explain / Ask acts without a selection: the reason goes under the actions, which stay as they
        // are, in the secondary colour (nothing went wrong).
        const QString reason =
            selectionUnreadable_
                ? QStringLiteral(
                      "Nothing was copied from this program, so only Explain / Ask can act. Select "
                      "the text again and press the hot key.")
            : handler_ ? QStringLiteral(
                             "No text is selected, so only Explain / Ask can act. Select text and "
                             "press the hot key again.")
                       : QStringLiteral("This panel can no longer act. Press the hot key again.");
        // The same key pressed again changes nothing.
        if (content_.status == reason) return;
        // The footer's size is read back from the height, which works because the return above
        // lets this run once per show(): the height is then still 260 or 278, and becomes 368 or
        // 386.
        const bool oneLineFooter = content_.contentSize.height() == height;
        content_.status = reason;
        content_.statusToolTip = reason;
        content_.statusIsError = false;
        content_.statusHeight = statusAreaHeight;
        content_.contentSize =
            QSize(width, (oneLineFooter ? height : heightWithTwoLineFooter) + statusAreaHeight);
    } else {
        // An error or a notice: what it says stays, and why the actions no longer act follows it. Where no
        // new read in this program can get the selection, the message above already says what works.
        const QString reason =
            readingAgainHelps_
                ? QStringLiteral(
                      "The actions need your selection read again: select the text and press the hot key.")
                : QStringLiteral("No selection was read, so the actions have nothing to act on.");
        // Built from statusMessage_ and not from the status shown, so repeated presses do not pile
        // up reasons.
        const QString message = statusMessage_.trimmed() + QStringLiteral("\n\n") + reason;
        if (content_.status == message) return;
        content_.status = message;
        content_.statusToolTip = statusMessage_ + QStringLiteral("\n\n") + reason;
    }
    // Updates in place, without present(), so the keyboard focus is not asked for again.
    if (view_) view_->setContent(content_);
}

// The order of the clamps decides which edge wins: right after left, top after bottom. For a 306
// by 260 panel on a 1920 by 1080 area at 0,0, a pointer at 1900,1000 gives 1912,1012, pushed back
// to 1614,820. The far edges are left plus width and top plus height, since QRect::right() and
// bottom() fall one short of them.
QPoint panelOrigin(const QPoint& pointer, const QSize& size, const QRect& available) {
    int x = pointer.x() + 12;
    x = std::max(x, available.left());
    x = std::min(x, available.left() + available.width() - size.width());
    int y = pointer.y() + 12;
    y = std::min(y, available.top() + available.height() - size.height());
    y = std::max(y, available.top());
    return {x, y};
}

// Asked 404 and needed 380 with 390 available gives 390; needed 420 gives 420, taller than the
// area, as the content comes first.
int panelHeight(int asked, int needed, int available) {
    return std::max(needed, std::min(asked, available));
}

}  // namespace quenmar

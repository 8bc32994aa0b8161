#include "app/shell/AssistWindowStandIn.h"

namespace quenmar {
namespace {

const QString kRedactedCopy = QStringLiteral("Redacted copy");

}  // namespace

AssistWindowStandIn::AssistWindowStandIn(std::unique_ptr<AssistWindowStandInView> view)
    : view_(std::move(view)) {
    if (view_) view_->onCancel = [this] { cancel(); };
}

void AssistWindowStandIn::showRedacting(std::function<void()> onCancel) {
    onCancel_ = std::move(onCancel);
    state_ = {kRedactedCopy,
              kRedactedCopy,
              QString(),
              QStringLiteral("Redacting the selection…"),
              AssistWindowStandInState::Tone::normal,
              true,
              false};
    update();
}

void AssistWindowStandIn::showSanitized(const QString& text, const QStringList& placeholders) {
    onCancel_ = nullptr;
    state_ = {kRedactedCopy,
              kRedactedCopy,
              text,
              sanitizedStatus(placeholders),
              AssistWindowStandInState::Tone::normal,
              false,
              true};
    update();
}

void AssistWindowStandIn::showUnappliedRewrite(const QString& text, const QString& modeName) {
    onCancel_ = nullptr;
    state_ = {QStringLiteral("Rewrite ready"),
              modeName + QStringLiteral(" rewrite ready"),
              text,
              QStringLiteral("The original selection changed, so your document was left untouched. Copy the "
                             "completed result if you still want it."),
              AssistWindowStandInState::Tone::caution,
              false,
              true};
    update();
}

void AssistWindowStandIn::showError(const QString& message) {
    onCancel_ = nullptr;
    state_.status = message;
    state_.tone = AssistWindowStandInState::Tone::error;
    state_.busy = false;
    update();
}

void AssistWindowStandIn::cancel() {
    if (!state_.busy || !onCancel_) return;
    // A copy: the handler may end the work, and with it this handler, at once.
    const auto handler = onCancel_;
    handler();
}

QString AssistWindowStandIn::sanitizedStatus(const QStringList& placeholders) {
    const QString unchanged = QStringLiteral(" Your document and clipboard are unchanged.");
    if (placeholders.isEmpty())
        return QStringLiteral("Nothing in the selection needed redacting.") + unchanged;
    const QString values = placeholders.size() == 1 ? QStringLiteral(" value") : QStringLiteral(" values");
    return QStringLiteral("Replaced ") + QString::number(placeholders.size()) + values +
           QStringLiteral(": ") + placeholders.join(QStringLiteral(", ")) + QStringLiteral(".") + unchanged;
}

void AssistWindowStandIn::update() {
    if (!view_) return;
    view_->setState(state_);
    view_->present();
}

}  // namespace quenmar

/*
 * Works out how the web-search globe looks and hands the result to a callback. Change signals,
 * refresh() and the engine's reply all end in push(), which computes state() anew. That method is
 * a ladder of early returns, so the order of its checks decides which reason the user reads.
 */
#include "app/assistwindow/core/AssistWebToggleModel.h"

#include "app/config/PlainAgentWebSettings.h"
#include "common/DeliverOn.h"

namespace quenmar {

namespace {

const QString kNotAvailable = QStringLiteral("Web search is not available.");

}  // namespace

AssistWebToggleModel::AssistWebToggleModel(const platform::Preferences& defaults, Show show,
                                           std::function<bool()> conversationOff, EngineQuery queryEngine,
                                           QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      show_(std::move(show)),
      conversationOff_(std::move(conversationOff)),
      queryEngine_(std::move(queryEngine)) {
    // Both may be emitted on a writing thread; the state is only ever computed and shown on this one.
    connect(&defaults_, &platform::Preferences::changed, this, &AssistWebToggleModel::push,
            Qt::QueuedConnection);
    connect(&PlainAgentWebSettings::center(), &PlainAgentWebSettings::changed, this,
            &AssistWebToggleModel::push, Qt::QueuedConnection);
}

AssistWebToggleState AssistWebToggleModel::state() const {
    const bool switchOn = PlainAgentWebSettings::isEnabled(defaults_);
    if (defaults_.objectIsForced(PlainAgentWebSettings::enabledKey) && !switchOn) {
        return {false, false, QStringLiteral("Your administrator has turned web search off.")};
    }
    // These two refusals outrank the Settings switch; any other engine reason is reported only
    // once the switch is on. With the switch off, "policy" therefore shows the engine's message,
    // while another reason shows the Settings hint.
    if (engine_ && !engine_->available &&
        (engine_->reason == QStringLiteral("policy") || engine_->reason == QStringLiteral("source"))) {
        return {false, false, engine_->message.value_or(kNotAvailable)};
    }
    if (!switchOn) return {false, false, QStringLiteral("Web search is turned off in Settings.")};
    // Until the engine has answered, web search counts as available, so the globe is clickable
    // from the first push.
    if (!engine_ || engine_->available) {
        const bool on = !conversationOff_();
        return {on, true,
                on ? QStringLiteral("Web search is on for this conversation. Click to turn it off.")
                   : QStringLiteral("Web search is off for this conversation. Click to turn it on.")};
    }
    return {false, false, engine_->message.value_or(kNotAvailable)};
}

void AssistWebToggleModel::refresh() {
    push();
    queryEngine_(deliverOn(this, [this](std::optional<PlainWebStatus> status) {
        // The reply replaces the old one whole: a failed request stores nothing, which clears an
        // earlier refusal too.
        engine_ = std::move(status);
        push();
    }));
}

void AssistWebToggleModel::push() {
    if (show_) show_(state());
}

}  // namespace quenmar

// The rules every request outside the Assist conversations shares (the rewrite road, the document
// summary): one at a time, beside the conversations' own limit, and only with the user's consent to send
// text to the configured endpoint.

#include "app/shell/AppDelegate.h"
#include "app/ui/Dialogs.h"

namespace quenmar {

bool AppDelegate::mayStartOutsideTab() const {
    if (requestInProgress) return false;
    if (runner_ && runner_->isRunning()) return false;
    return !conversations_ || conversations_->startCheck(0).kind == AssistStartCheck::Kind::mayStart;
}

bool AppDelegate::mayStartInTab() {
    const bool outsideRunning = requestInProgress || (runner_ && runner_->isRunning());
    if (conversations_->startCheck(outsideRunning ? 1 : 0).kind == AssistStartCheck::Kind::mayStart)
        return true;
    showRequestInProgressNotice();
    return false;
}

void AppDelegate::showRequestInProgressNotice() {
    if (!services_.dialogs) return;
    ui::Alert alert;
    alert.title = QStringLiteral("Another Quenmar request is in progress");
    alert.text = QStringLiteral(
        "Please wait for it to finish before starting another request. The current request will continue.");
    alert.buttons = {{QStringLiteral("OK")}};
    alert.style = ui::AlertStyle::informational;
    services_.dialogs->runAlert(alert);
}

bool AppDelegate::ensureEndpointConsent() {
    if (configuration_.hasCurrentEndpointConsent()) return true;
    if (!services_.dialogs) return false;
    const QString& endpoint = configuration_.ollamaURL;
    const AppConfiguration::EndpointExposure exposure = AppConfiguration::exposure(endpoint);
    ui::Alert alert;
    alert.title = exposure.kind == AppConfiguration::EndpointExposure::Kind::publicAddress
                      ? QStringLiteral("Selected text will leave your private environment")
                      : QStringLiteral("Confirm where your selected text is sent");
    alert.text =
        AppConfiguration::notice(exposure, configuration_.provider, endpoint) +
        QStringLiteral(
            "\n\nDo not send secrets, regulated data, customer data, or other sensitive content unless "
            "your organization explicitly permits it for this endpoint. Quenmar sends only the active "
            "selection, bounded context, and rewrite instructions; it does not send the entire "
            "document or silently switch providers.");
    alert.buttons = {{QStringLiteral("I Understand and Use This Endpoint")}, {QStringLiteral("Cancel")}};
    alert.style = ui::AlertStyle::warning;
    if (services_.dialogs->runAlert(alert) != 0) return false;

    AppConfiguration consented = configuration_;
    consented.cloudConsentProvider = configuration_.provider;
    consented.cloudConsentEndpoint = AppConfiguration::consentAddress(endpoint);
    // Only the agreement is stored: the configuration in force also holds the environment's values and
    // the defaults of values launch set aside, which are not the person's stored choices.
    configurationStore_->saveConsent(consented);
    configuration_ = consented;
    updateRunners(consented);
    return true;
}

}  // namespace quenmar

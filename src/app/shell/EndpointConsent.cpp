/*
 * Builds the warning about sending text to the configured endpoint and records the user's
 * agreement. Both steps work from the same provider and URL, so the consent stored is for exactly
 * what the alert described.
 */
#include "app/shell/EndpointConsent.h"

namespace quenmar {

ui::Alert EndpointConsent::alert(const AppConfiguration& configuration) {
    const AppConfiguration::EndpointExposure exposure = AppConfiguration::exposure(configuration.ollamaURL);
    ui::Alert alert;
    alert.style = ui::AlertStyle::warning;
    alert.title = exposure.kind == AppConfiguration::EndpointExposure::Kind::publicAddress
                      ? QStringLiteral("Selected text will leave your private environment")
                      : QStringLiteral("Confirm where your selected text is sent");
    alert.text =
        AppConfiguration::notice(exposure, configuration.provider, configuration.ollamaURL) +
        QStringLiteral(
            "\n\nDo not send secrets, regulated data, customer data, or other sensitive content unless "
            "your organization explicitly permits it for this endpoint. Quenmar sends only the active "
            "selection, bounded context, and rewrite instructions; it does not send the entire document "
            "or silently switch providers.");
    // The order matters: the answer is the button's index, and `agreed` is 0, so the agreeing
    // button has to stay first.
    alert.buttons = {{QStringLiteral("I Understand and Use This Endpoint")}, {QStringLiteral("Cancel")}};
    return alert;
}

AppConfiguration EndpointConsent::granted(const AppConfiguration& configuration) {
    // The caller's configuration stays as it was; only the returned copy carries the consent.
    AppConfiguration copy = configuration;
    copy.cloudConsentProvider = configuration.provider;
    copy.cloudConsentEndpoint = configuration.ollamaURL;
    return copy;
}

}  // namespace quenmar

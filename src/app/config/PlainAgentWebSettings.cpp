/*
 * Reads and stores the web search preferences of the Assist chat. The readers supply a default
 * when the key gives no boolean, while save checks the address before it writes, so a refused one
 * leaves every key untouched. A successful save ends with changed() from the shared object that
 * center() returns, so listeners connect to that object.
 */
#include "app/config/PlainAgentWebSettings.h"

#include <QUrl>

namespace quenmar {

PlainAgentWebSettings::PlainAgentWebSettings() {
    setObjectName(changedNotification);
}

PlainAgentWebSettings& PlainAgentWebSettings::center() {
    static PlainAgentWebSettings instance;
    return instance;
}

QString PlainAgentWebSettings::urlHelp() {
    return QStringLiteral("Address of your self-hosted SearXNG search service. Leave blank for ") +
           defaultURL + QLatin1Char('.');
}

bool PlainAgentWebSettings::isEnabled(const platform::Preferences& defaults) {
    return defaults.boolValue(enabledKey).value_or(false);
}

bool PlainAgentWebSettings::isApprovalOn(const platform::Preferences& defaults) {
    return defaults.boolValue(approvalKey).value_or(true);
}

bool PlainAgentWebSettings::save(bool enabled, std::optional<bool> approval, const QString& url,
                                 platform::Preferences& to, const ManagedTest& managed) {
    // A forced address is neither checked nor written, so a bad text in the field cannot stop the
    // switches from being saved.
    if (!managed(to, urlKey)) {
        const QString trimmed = url.trimmed();
        if (trimmed.isEmpty()) {
            to.remove(urlKey);
        } else {
            const QUrl parsed(trimmed, QUrl::StrictMode);
            const QString scheme = parsed.scheme().toLower();
            // "localhost:8888" is refused here: QUrl reads "localhost" as its scheme.
            if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
                parsed.host().isEmpty()) {
                return false;
            }
            to.setValue(urlKey, trimmed);
        }
    }
    if (!managed(to, enabledKey)) to.setValue(enabledKey, enabled);
    if (approval && !managed(to, approvalKey)) to.setValue(approvalKey, *approval);
    emit center().changed();
    return true;
}

}  // namespace quenmar

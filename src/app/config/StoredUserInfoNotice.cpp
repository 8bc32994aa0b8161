/*
 * Looks through the person's stored endpoints for a user name or password and builds one notice
 * that covers those found. pending only reads, so the notice keeps coming back until markShown is
 * called or the endpoints are changed.
 */
#include "app/config/StoredUserInfoNotice.h"

#include "app/config/UrlUserInfo.h"

#include <QStringList>

namespace quenmar {

std::optional<StoredUserInfoNotice> StoredUserInfoNotice::pending(const AppConfigurationStore& store) {
    const platform::Preferences& preferences = store.defaults();
    // Either the note or the older boolean preference is enough to keep the notice quiet.
    if (preferences.note(shownKey) == QJsonValue(true) || preferences.boolValue(shownKey).value_or(false))
        return std::nullopt;
    const auto stored = [&](const QString& key) {
        // A forced value is passed over before it is read, since the person could not follow the
        // advice.
        if (preferences.objectIsForced(key)) return false;
        const std::optional<QString> value = preferences.stringValue(key);
        return value && urlCarriesUserInfo(*value);
    };
    QStringList lines;
    if (stored(QStringLiteral("ollamaURL"))) {
        lines << QStringLiteral(
            "The endpoint in Settings holds a user name or password. Put the key in the API key field and "
            "take the user name and password out of the endpoint.");
    }
    if (stored(QStringLiteral("metricEmbeddingURL"))) {
        lines << QStringLiteral(
            "The embedding endpoint of the semantic index on the Prometheus page holds a user name or "
            "password. Put the key in the Embedding key field and take the user name and password out of "
            "the endpoint.");
    }
    if (lines.isEmpty()) return std::nullopt;
    // Added only after the empty check, as this paragraph alone would otherwise make a notice.
    lines << QStringLiteral(
        "Until you change it, Quenmar keeps using the endpoint as it is, password included. A user name or "
        "password typed into an endpoint is refused from now on.");
    return StoredUserInfoNotice{QStringLiteral("Move the password out of the endpoint"),
                                lines.join(QStringLiteral("\n\n"))};
}

void StoredUserInfoNotice::markShown(platform::Preferences& preferences) {
    preferences.setNote(shownKey, true);
}

}  // namespace quenmar

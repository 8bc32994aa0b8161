#pragma once

// The directory login of a Splunk deployment: connection name, user name and the management URL as typed
// when the login was saved. Kept in the keychain beside its password.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quenmar {

struct SplunkLogin {
    QString connection;
    QString username;
    QString url;

    friend bool operator==(const SplunkLogin&, const SplunkLogin&) = default;

    // Every key is required and must hold text.
    static std::optional<SplunkLogin> fromJson(const QJsonValue& json);
    QJsonObject toJson() const;

    // The form in which two URLs are compared: spaces and tabs trimmed from both ends, lower case, every
    // trailing slash removed.
    static QString normalized(const QString& url);
};

}  // namespace quenmar

#pragma once

// A model-list request as it is sent: where to, with which headers, and how long the transfer may take.
// Plain data of our own, handed as JSON to the program that sends it (see ModelDiscoveryFetch).

#include "common/RecordJson.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <optional>

namespace quenmar {

struct ModelDiscoveryRequest {
    struct Header {
        QByteArray name;
        // UTF-8 text, as the settings give it.
        QByteArray value;

        QJsonObject toJson() const;
        static std::optional<Header> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
        friend bool operator==(const Header&, const Header&) = default;
    };

    // The time-out of a configuration that gives none, in milliseconds.
    static constexpr int kDefaultTransferTimeout = 30000;

    QUrl url;
    // In the order they are sent.
    QList<Header> headers;
    // Milliseconds a silent server is waited for, and also the deadline of the whole transfer.
    int transferTimeout = kDefaultTransferTimeout;

    QJsonObject toJson() const;
    // Refuses an address that is not a valid URL and a time-out below 1.
    static std::optional<ModelDiscoveryRequest> fromJson(const QJsonValue& value,
                                                         JsonDecodeError* error = nullptr);
    friend bool operator==(const ModelDiscoveryRequest&, const ModelDiscoveryRequest&) = default;
};

}  // namespace quenmar

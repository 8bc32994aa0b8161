#pragma once

// The engine's answer to "can the configured endpoint be reached from your side?".

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quenmar {

struct EndpointReachability {
    bool reachable = false;
    std::optional<qint64> status;        // what the endpoint answered with, when it answered
    std::optional<QString> reason;       // short reason when not reachable
    std::optional<QString> explanation;  // longer explanation for the user

    friend bool operator==(const EndpointReachability&, const EndpointReachability&) = default;

    // The engine's whole standard output. Nothing for empty output, output that is not one JSON object, a
    // missing "reachable", or a known key of the wrong type; other keys are ignored.
    static std::optional<EndpointReachability> parse(const QByteArray& data);
    static std::optional<EndpointReachability> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;

    // Not reachable although the engine explained why: typically a certificate the system trusts and the
    // engine does not.
    bool isTrustFailure() const;
};

}  // namespace quenmar

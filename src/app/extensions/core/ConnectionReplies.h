#pragma once

// The reply envelopes the connection families share: the list of a family's connections, and a test reply
// that carries only the server the test reached. Decoded only.

#include "common/RecordJson.h"

#include <QJsonValue>
#include <QList>

#include <optional>

namespace quenmar {

// {"connections": [...]}, required.
template <class Connection>
struct ConnectionListReply {
    QList<Connection> connections;

    bool operator==(const ConnectionListReply&) const = default;

    static std::optional<ConnectionListReply> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr) {
        JsonObjectReader reader(value, error);
        ConnectionListReply reply;
        reply.connections = reader.records<Connection>(QStringLiteral("connections"));
        if (!reader.ok()) return std::nullopt;
        return reply;
    }
};

// {"server": {...}}, required; other keys are ignored.
template <class Server>
struct ServerTestReply {
    Server server;

    bool operator==(const ServerTestReply&) const = default;

    static std::optional<ServerTestReply> fromJson(const QJsonValue& value,
                                                   JsonDecodeError* error = nullptr) {
        JsonObjectReader reader(value, error);
        ServerTestReply reply;
        reply.server = reader.record<Server>(QStringLiteral("server"));
        if (!reader.ok()) return std::nullopt;
        return reply;
    }
};

}  // namespace quenmar

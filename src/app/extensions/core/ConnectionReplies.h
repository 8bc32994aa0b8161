#pragma once

// The reply envelopes the connection families share: the list of a family's connections, and a test reply
// that carries only the server the test reached. Decoded only.

#include "common/RecordJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <optional>

namespace quenmar {

// {"connections": [...]}, required. One entry that is not a connection (a port of 2^63, a missing user)
// does not hide the others: it is kept apart as unusable, by its name when it has a text one.
template <class Connection>
struct ConnectionListReply {
    QList<Connection> connections;
    QStringList unusable;  // the names of the entries that could not be read ("" for none)

    bool operator==(const ConnectionListReply&) const = default;

    static std::optional<ConnectionListReply> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr) {
        const QJsonValue entries = value.isObject() ? value.toObject().value(QStringLiteral("connections"))
                                                    : QJsonValue(QJsonValue::Undefined);
        if (!entries.isArray()) {
            // Read by the record rules for their error.
            JsonObjectReader reader(value, error);
            reader.records<Connection>(QStringLiteral("connections"));
            return std::nullopt;
        }
        ConnectionListReply reply;
        for (const QJsonValue& entry : entries.toArray()) {
            if (std::optional<Connection> connection = Connection::fromJson(entry)) {
                reply.connections.append(std::move(*connection));
            } else {
                reply.unusable.append(entry.toObject().value(QStringLiteral("name")).toString());
            }
        }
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

#pragma once

// The fields the connection records reached by host and port share, read and written one way: name, host,
// port and user (all required), and the TLS files (sslMode, sslCa, sslCert, sslKey, and the older ssl and
// the typed key passphrase where a record has them). A record reads and writes its own fields around them.

#include "app/extensions/core/ConnectionArguments.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace quenmar::connection_fields {

template <class Connection>
void readAddress(JsonObjectReader& reader, Connection& c) {
    c.name = reader.text(QStringLiteral("name"));
    c.host = reader.text(QStringLiteral("host"));
    c.port = reader.integer(QStringLiteral("port"));
    c.user = reader.text(QStringLiteral("user"));
}

template <class Connection>
QJsonObject address(const Connection& c) {
    return {{QStringLiteral("name"), c.name},
            {QStringLiteral("host"), c.host},
            {QStringLiteral("port"), c.port},
            {QStringLiteral("user"), c.user}};
}

template <class Connection>
void readTLS(JsonObjectReader& reader, Connection& c) {
    if constexpr (requires { c.ssl; }) c.ssl = reader.optionalText(QStringLiteral("ssl"));
    c.sslMode = reader.optionalText(QStringLiteral("sslMode"));
    c.sslCa = reader.optionalText(QStringLiteral("sslCa"));
    c.sslCert = reader.optionalText(QStringLiteral("sslCert"));
    c.sslKey = reader.optionalText(QStringLiteral("sslKey"));
    if constexpr (requires { c.sslKeyPassphrase; })
        c.sslKeyPassphrase = reader.optionalText(QStringLiteral("sslKeyPassphrase"));
}

template <class Connection>
void writeTLS(const Connection& c, QJsonObject& o) {
    using recordjson::insertIfPresent;
    if constexpr (requires { c.ssl; }) insertIfPresent(o, QStringLiteral("ssl"), c.ssl);
    insertIfPresent(o, QStringLiteral("sslMode"), c.sslMode);
    insertIfPresent(o, QStringLiteral("sslCa"), c.sslCa);
    insertIfPresent(o, QStringLiteral("sslCert"), c.sslCert);
    insertIfPresent(o, QStringLiteral("sslKey"), c.sslKey);
    if constexpr (requires { c.sslKeyPassphrase; })
        insertIfPresent(o, QStringLiteral("sslKeyPassphrase"), c.sslKeyPassphrase);
}

// "--ssl-mode", "--ssl-ca", "--ssl-cert", "--ssl-key", each only with a non-empty value (PostgreSQL, MySQL
// and Redis name their TLS flags alike).
template <class Connection>
QStringList tlsArguments(const Connection& c) {
    QStringList arguments;
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-mode"), c.sslMode);
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-ca"), c.sslCa);
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-cert"), c.sslCert);
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-key"), c.sslKey);
    return arguments;
}

}  // namespace quenmar::connection_fields

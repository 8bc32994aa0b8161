#pragma once

// The parts of a member's form rules that every member with them reads and fills alike. Records and forms
// name these parts the same way (name, host, port, user; sslMode with the older ssl, sslCa, sslCert,
// sslKey, sslKeyPassphrase on the record; tlsMode and the same paths on the form).

#include "app/config/TypedValues.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/TLSModes.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar::family_forms {

// A popup's entries as pairs of the word a record keeps and the title shown, read and chosen by the rules
// of TLSModes' tables: the first entry for no selection, the first for a word the table lacks.
using Choices = QList<TLSMode>;

// What the members reached by URL (Elasticsearch, InfluxDB) leave usable for an address and an
// authentication kind, and the warning beside the URL.
struct WebControls {
    bool userEnabled = false;
    bool secretEnabled = true;
    bool certificatesEnabled = true;  // the CA and whatever else checks the server's certificate
    QString warning;                  // orange; empty and hidden when none

    bool operator==(const WebControls&) const = default;
};

// The warning for a secret that goes to a plain http:// address; none for any other.
inline std::optional<QString> plainHttpWarning(const QString& url) {
    if (!url.trimmed().startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) return std::nullopt;
    return QStringLiteral(
        "Not encrypted: the secret and every answer cross the network in plain text. Use https:// if the "
        "server offers it.");
}

inline QString text(const std::optional<QString>& value) {
    return value.value_or(QString());
}

// Seconds in decimal, or an empty field for none.
inline QString seconds(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QString();
}

// Name, host, port and user of a listed connection in the form.
template <class Form, class Connection>
void fillAddress(Form& form, const Connection& connection) {
    form.name = connection.name;
    form.host = connection.host;
    form.port = QString::number(connection.port);
    form.user = connection.user;
}

// The mode a listed connection with an older "ssl" setting stands for: its mode, else the one the older
// setting stands for, else none.
template <class Connection>
std::optional<QString> storedTLSMode(const Connection& connection) {
    if (connection.sslMode) return connection.sslMode;
    if (connection.ssl) return TLSModes::legacyMode(connection.ssl);
    return std::nullopt;
}

// The TLS section of a listed connection: its mode by TLSModes::loadedMode over `table`; the paths. The
// passphrase stays empty, as every secret does.
template <class Form, class Connection>
void fillTLSFiles(Form& form, const Connection& connection, const QList<TLSMode>& table) {
    form.tlsMode = TLSModes::loadedMode(table, storedTLSMode(connection));
    form.sslCa = text(connection.sslCa);
    form.sslCert = text(connection.sslCert);
    form.sslKey = text(connection.sslKey);
}

// The TLS section into the record: the selected mode, the paths trimmed by the member's rule, the passphrase
// as typed; never the older setting. The refusal of a path, or none.
template <class Connection, class Form, class Trim>
std::optional<QString> readTLSFiles(Connection& connection, const Form& form, Trim trim) {
    connection.sslMode = form.tlsMode;
    connection.sslCa = trim(form.sslCa);
    connection.sslCert = trim(form.sslCert);
    connection.sslKey = trim(form.sslKey);
    connection.sslKeyPassphrase = form.sslKeyPassphrase;
    return pathRefusal({{QStringLiteral("CA file"), connection.sslCa},
                        {QStringLiteral("certificate file"), connection.sslCert},
                        {QStringLiteral("key file"), connection.sslKey}});
}

// The first reads of a member reached by URL, in order: the name and the URL (trimmed by the member's rule,
// not empty, an http or https address like `example` without a user name or password) and the request
// timeout; then the authentication kind, the user (trimmed) only for "basic" and the secret as typed unless
// "none". The refusal, or none when the record got them.
template <class Connection, class Form, class Trim>
std::optional<QString> readUrlAccess(Connection& connection, const Form& form, Trim trim,
                                     const QString& missingName, const QString& example) {
    if (std::optional<QString> refusal = readName(connection.name, form.name, trim, missingName))
        return refusal;
    connection.url = trim(form.url);
    if (connection.url.isEmpty()) return QStringLiteral("A connection needs a URL.");
    // It goes on the engine's command line: a password there is readable by every local user, and text
    // that is no address ("--help") would be read as something else.
    if (std::optional<QString> refusal =
            typed_values::webAddressProblem(QStringLiteral("The URL"), connection.url,
                                            QStringLiteral("the user and password fields"), example))
        return refusal;
    const Result<std::optional<qint64>, QString> timeout =
        readQueryTimeout(form.queryTimeout, QStringLiteral("request timeout"));
    if (!timeout) return timeout.error();
    connection.queryTimeoutSeconds = timeout.value();
    connection.auth = form.auth;
    if (connection.auth == QLatin1String("basic")) connection.user = trim(form.user);
    if (connection.auth != QLatin1String("none")) connection.secret = form.secret;
    return std::nullopt;
}

}  // namespace quenmar::family_forms

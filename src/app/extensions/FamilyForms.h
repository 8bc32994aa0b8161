#pragma once

// The parts of a member's form rules that every member with them reads and fills alike. Records and forms
// name these parts the same way (name, host, port, user; sslMode with the older ssl, sslCa, sslCert,
// sslKey, sslKeyPassphrase on the record; tlsMode and the same paths on the form).

#include "app/extensions/TLSModes.h"

#include <QString>

#include <optional>

namespace quenmar::family_forms {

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

// The TLS section of a listed connection: its mode, else the one its older setting stands for; the paths.
// The passphrase stays empty, as every secret does.
template <class Form, class Connection>
void fillTLSFiles(Form& form, const Connection& connection) {
    form.tlsMode = connection.sslMode ? *connection.sslMode : TLSModes::legacyMode(connection.ssl);
    form.sslCa = text(connection.sslCa);
    form.sslCert = text(connection.sslCert);
    form.sslKey = text(connection.sslKey);
}

// The TLS section into the record: the selected mode, the paths trimmed by the member's rule, the passphrase
// as typed; never the older setting.
template <class Connection, class Form, class Trim>
void readTLSFiles(Connection& connection, const Form& form, Trim trim) {
    connection.sslMode = form.tlsMode;
    connection.sslCa = trim(form.sslCa);
    connection.sslCert = trim(form.sslCert);
    connection.sslKey = trim(form.sslKey);
    connection.sslKeyPassphrase = form.sslKeyPassphrase;
}

}  // namespace quenmar::family_forms

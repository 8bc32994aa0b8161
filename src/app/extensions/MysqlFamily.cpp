/*
 * Does for MySQL what the family needs between pane and engine: it checks a typed form, builds the
 * add, test and remove commands, and words the results. The form becomes a connection in record,
 * and the connection becomes arguments plus up to two secrets, the password and the client key's
 * passphrase, each under its own account. A secret that is handed over may also need a flag
 * announcing it, so the order of handing and appending matters in the builders. The mode table is
 * shared by the form and the selection note, which keeps the two in agreement.
 */
#include "app/extensions/MysqlFamily.h"

#include "app/extensions/FamilyForms.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/core/ConnectionArguments.h"
#include "common/TrimBlanks.h"

namespace quenmar {

const QList<TLSMode>& MysqlFamily::tlsModes() {
    // Built once on first use and then only read, so the returned reference stays valid for
    // callers.
    static const QList<TLSMode> table{
        {TLSModes::prefer, QStringLiteral("Preferred: encrypt when the server offers it")},
        {TLSModes::require, QStringLiteral("Required: encrypt, don't check the certificate")},
        {TLSModes::verifyCa, QStringLiteral("Verify CA: certificate signed by a trusted CA")},
        {TLSModes::verifyFull, QStringLiteral("Verify identity: trusted CA and matching host name")},
        {TLSModes::disable, QStringLiteral("Disabled: never encrypt")},
    };
    return table;
}

QString MysqlFamily::introduction() {
    return QStringLiteral(
        "Quenmar reads performance_schema, sys and status, and never writes. It refuses an account that can "
        "change or administer anything, runs every statement read-only and time-limited, and plans each one "
        "before running it. Use a monitoring account with PROCESS, REPLICATION CLIENT and reads on "
        "performance_schema and sys.");
}

Result<ConnectionCommand, ExtensionRunError> MysqlFamily::saveCommand(const MysqlConnection& c,
                                                                      const MysqlConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("add"),    c.name,
                         QStringLiteral("--host"), c.host,
                         QStringLiteral("--port"), QString::number(c.port),
                         QStringLiteral("--user"), c.user};
    appendIfNonEmpty(command.arguments, QStringLiteral("--database"), c.database);
    // The older setting is sent only when no mode is set, so the two cannot contradict each other:
    // with a mode of "require" a stored ssl value is dropped. The first test also guards the
    // dereference.
    if (isNonEmpty(c.ssl) && !isNonEmpty(c.sslMode)) command.arguments << QStringLiteral("--ssl") << *c.ssl;
    command.arguments << c.tlsArguments();
    command.handAndKeep(passwordAccount(c.name), c.password);
    // The key file is passed along because the passphrase is of use only with a key. The flag is
    // added only when the call reports true; otherwise it would announce a secret that was not
    // handed over.
    if (keepKeyPassphrase(command, passphraseAccount(c.name), c.sslKeyPassphrase, c.sslKey)) {
        command.arguments << QStringLiteral("--ssl-key-passphrase-handed");
    }
    command.arguments << c.queryTimeoutArguments();
    return command;
}

ConnectionCommand MysqlFamily::removeCommand(const QString& name) {
    // Both accounts are listed even if the connection never had a key passphrase. For "prod" they
    // are "mysql/prod" and "mysqlkey/prod", the same names saveCommand uses.
    return ConnectionCommand::removal(name, {passwordAccount(name), passphraseAccount(name)});
}

Result<ConnectionCommand, ExtensionRunError> MysqlFamily::testCommand(const MysqlConnection& c,
                                                                      const MysqlConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("test"), c.name};
    // A client certificate can sign in without a password, so either one is enough to test the
    // form. With neither, the command ends here and the form's other values are not sent.
    if (!isNonEmpty(c.password) && !isNonEmpty(c.sslCert)) return command;
    command.arguments << c.tlsArguments() << QStringList{QStringLiteral("--host"), c.host,
                                                         QStringLiteral("--port"), QString::number(c.port),
                                                         QStringLiteral("--user"), c.user};
    // This point can be reached with a certificate alone, so the flag depends on what hand
    // returns. In that case the arguments go straight from the user to the schema.
    if (command.hand(passwordAccount(c.name), c.password))
        command.arguments << QStringLiteral("--password-handed");
    appendIfNonEmpty(command.arguments, QStringLiteral("--database"), c.database);
    if (command.hand(passphraseAccount(c.name), c.sslKeyPassphrase)) {
        command.arguments << QStringLiteral("--ssl-key-passphrase-handed");
    }
    return command;
}

QString MysqlFamily::trimmed(const QString& text) {
    // Also passed as a function to readNameAndPort and readTLSFiles, so a change here alters how
    // the name, port and TLS fields are read too.
    return trimSpaceSeparators(text);
}

Result<MysqlConnection, QString> MysqlFamily::record(const MysqlForm& form) {
    // The first refusal ends the reading, and the later fields are not looked at: a missing name
    // hides a bad timeout.
    const Result<NameAndPort, QString> named =
        readNameAndPort(form.name, form.port, defaultPort, trimmed, missingName());
    if (!named) return named.error();
    const Result<std::optional<qint64>, QString> timeout =
        readQueryTimeout(form.queryTimeout, QStringLiteral("query timeout"));
    if (!timeout) return timeout.error();
    MysqlConnection c;
    c.name = named->name;
    c.port = named->port;
    c.host = trimmed(form.host);
    c.database = trimmed(form.database);
    c.user = trimmed(form.user);
    // Runs before the TLS fields are read, so a bad host is reported ahead of a bad certificate
    // path.
    if (std::optional<QString> refusal = wordRefusal({{QStringLiteral("host"), c.host},
                                                      {QStringLiteral("database"), c.database},
                                                      {QStringLiteral("user"), c.user}})) {
        return *refusal;
    }
    c.password = form.password;
    // The only step that fills the connection's TLS fields, besides checking them. Skipping it
    // would save a connection without its mode and files.
    if (std::optional<QString> refusal = family_forms::readTLSFiles(c, form, trimmed)) return *refusal;
    c.queryTimeoutSeconds = timeout.value();
    return c;
}

MysqlForm MysqlFamily::form(const MysqlConnection& c) {
    MysqlForm form;
    family_forms::fillAddress(form, c);
    form.database = family_forms::text(c.database);
    // Takes this family's own table, so the mode is matched against the words the MySQL form
    // offers.
    family_forms::fillTLSFiles(form, c, tlsModes());
    form.queryTimeout = family_forms::seconds(c.queryTimeoutSeconds);
    return form;
}

MysqlForm MysqlFamily::newForm() {
    MysqlForm form;
    form.tlsMode = QStringLiteral("verify-full");
    return form;
}

QString MysqlFamily::rowText(const MysqlConnection& c) {
    return c.name + QStringLiteral("   ") + c.summary();
}

std::optional<QString> MysqlFamily::testRefusal(const MysqlConnection& c, const MysqlConnection* saved) {
    // Any one of the three will do: a saved connection is testable by name, and a password or
    // certificate lets testCommand send the form. This condition must stay in step with the one
    // there, or a test could start with nothing to sign in with.
    if (saved || isNonEmpty(c.password) || isNonEmpty(c.sslCert)) return std::nullopt;
    return passwordNeeded();
}

ui::StatusText MysqlFamily::testReport(const MysqlServer& server, const MysqlConnection&,
                                       const MysqlConnection* saved) {
    // With version "8.0.36", role "replica", 12 sessions and a maximum of 151, the line ends
    // "8.0.36 — replica — 12 of 151 connections."
    QString text = QStringLiteral("Connected. ") + server.product() + QLatin1Char(' ') + server.version +
                   QStringLiteral(" \u2014 ") + server.role + QStringLiteral(" \u2014 ") +
                   QString::number(server.sessions) + QStringLiteral(" of ") +
                   QString::number(server.maxConnections) + QStringLiteral(" connections.");
    if (server.tls) text += QStringLiteral(" TLS: ") + *server.tls + QLatin1Char('.');
    text += QStringLiteral("\nThe account cannot write or administer; every statement runs read-only.");
    if (server.supported == false)
        text += QStringLiteral(" This version is older than Quenmar supports (8.0 and later).");
    if (server.testedNote) text += QLatin1Char(' ') + *server.testedNote;
    // The closing words depend on whether the tested connection is already saved.
    text += closingLine(saved != nullptr);
    return {text, ui::Tone::secondary};
}

std::optional<QString> MysqlFamily::selectionNote(const MysqlConnection& c) {
    // Asks for the stored mode through storedTLSMode rather than reading the field, so the older
    // ssl setting counts when there is no mode.
    return TLSModes::loadNote(tlsModes(), family_forms::storedTLSMode(c));
}

}  // namespace quenmar

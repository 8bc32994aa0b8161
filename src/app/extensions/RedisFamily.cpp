/*
 * Turns the Redis pane's typed form into a checked connection record, and that record into the
 * engine's argument lists for saving, removing and testing. `record()` comes first and yields
 * either a connection or the first refusal text; the command builders work from the record, and
 * `form()` goes the other way for a listed connection. The password is not placed among the
 * arguments here: it is handed over separately under the account made from the connection's name.
 * Nothing is kept between calls except the constant mode table, so the same input gives the same
 * command.
 */
#include "app/extensions/RedisFamily.h"

#include "app/extensions/FamilyForms.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/core/ConnectionArguments.h"
#include "common/TrimBlanks.h"

namespace quenmar {

// Built once on the first call, so the returned reference stays valid while the program runs.
// `form()` and `selectionNote()` both judge a stored mode against this table; a mode added here
// changes both.
const QList<TLSMode>& RedisFamily::tlsModes() {
    static const QList<TLSMode> table{
        {TLSModes::disable, QStringLiteral("Disable: a plain port")},
        {TLSModes::require, QStringLiteral("Require: encrypt, don't check the certificate")},
        {TLSModes::verifyCa, QStringLiteral("Verify CA: certificate signed by a trusted CA")},
        {TLSModes::verifyFull, QStringLiteral("Verify full: trusted CA and matching host name")},
    };
    return table;
}

QString RedisFamily::introduction() {
    return QStringLiteral(
        "Quenmar sends only server-level read commands (INFO, SLOWLOG, LATENCY, CLIENT LIST, CONFIG GET), "
        "never reads a key or value, and refuses a user that can administer the server. Use a monitoring ACL "
        "user; leave User empty to sign in with the password alone.");
}

// The saved connection is not consulted: the command spells out the whole address, port included
// even when it is the default 6379, whatever was stored before.
Result<ConnectionCommand, ExtensionRunError> RedisFamily::saveCommand(const RedisConnection& c,
                                                                      const RedisConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("add"),    c.name,
                         QStringLiteral("--host"), c.host,
                         QStringLiteral("--port"), QString::number(c.port)};
    // An empty user adds no flag at all, which is how signing in with the password alone is
    // expressed.
    if (!c.user.isEmpty()) command.arguments << QStringLiteral("--user") << c.user;
    command.arguments << c.tlsArguments();
    if (c.keySample == true) command.arguments << QStringLiteral("--key-sample");
    command.arguments << c.queryTimeoutArguments();
    command.handAndKeep(passwordAccount(c.name), c.password);
    return command;
}

ConnectionCommand RedisFamily::removeCommand(const QString& name) {
    return ConnectionCommand::removal(name, {passwordAccount(name)});
}

Result<ConnectionCommand, ExtensionRunError> RedisFamily::testCommand(const RedisConnection& c,
                                                                      const RedisConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("test"), c.name};
    // With neither a password nor a client certificate typed, the command stays at "test" and the
    // name, so edits to the host or port in the form play no part in that test. `testRefusal()`
    // turns down this same case when no connection is saved.
    if (!isNonEmpty(c.password) && !isNonEmpty(c.sslCert)) return command;
    command.arguments << c.tlsArguments()
                      << QStringList{QStringLiteral("--host"), c.host, QStringLiteral("--port"),
                                     QString::number(c.port)};
    if (!c.user.isEmpty()) command.arguments << QStringLiteral("--user") << c.user;
    // The flag follows the result of `hand()`, so a test made with a certificate alone does not
    // announce a password that was not handed over.
    if (command.hand(passwordAccount(c.name), c.password))
        command.arguments << QStringLiteral("--password-handed");
    return command;
}

QString RedisFamily::trimmed(const QString& text) {
    return trimSpacesAndTabs(text);
}

// Checks run in a fixed order: name and port, command limit, host and user, then the TLS paths.
// The first failure is returned as the text to show, so a form with several mistakes reports one
// at a time.
Result<RedisConnection, QString> RedisFamily::record(const RedisForm& form) {
    const Result<NameAndPort, QString> named =
        readNameAndPort(form.name, form.port, defaultPort, trimmed, missingName());
    if (!named) return named.error();
    const Result<std::optional<qint64>, QString> timeout =
        readQueryTimeout(form.queryTimeout, QStringLiteral("command timeout"));
    if (!timeout) return timeout.error();
    RedisConnection c;
    c.name = named->name;
    c.port = named->port;
    c.host = trimmed(form.host);
    c.user = trimmed(form.user);
    // Checked after trimming, so the words tested here are exactly the ones the command builders
    // later put on the command line.
    if (std::optional<QString> refusal =
            wordRefusal({{QStringLiteral("host"), c.host}, {QStringLiteral("user"), c.user}})) {
        return *refusal;
    }
    // Copied as typed, unlike the fields around it: a space at either end may belong to the
    // password.
    c.password = form.password;
    c.sslMode = form.tlsMode;
    c.sslCa = trimmed(form.sslCa);
    c.sslCert = trimmed(form.sslCert);
    c.sslKey = trimmed(form.sslKey);
    if (std::optional<QString> refusal = pathRefusal({{QStringLiteral("CA file"), c.sslCa},
                                                      {QStringLiteral("certificate file"), c.sslCert},
                                                      {QStringLiteral("key file"), c.sslKey}})) {
        return *refusal;
    }
    c.keySample = form.keySample;
    c.queryTimeoutSeconds = timeout.value();
    return c;
}

RedisForm RedisFamily::form(const RedisConnection& c) {
    RedisForm form;
    family_forms::fillAddress(form, c);
    form.tlsMode = TLSModes::loadedMode(tlsModes(), c.sslMode);
    form.sslCa = family_forms::text(c.sslCa);
    form.sslCert = family_forms::text(c.sslCert);
    form.sslKey = family_forms::text(c.sslKey);
    form.keySample = c.keySample == true;
    form.queryTimeout = family_forms::seconds(c.queryTimeoutSeconds);
    return form;
}

RedisForm RedisFamily::newForm() {
    RedisForm form;
    form.tlsMode = QStringLiteral("disable");
    return form;
}

QString RedisFamily::rowText(const RedisConnection& c) {
    return c.name + QStringLiteral("   ") + c.summary();
}

// A saved connection can be tested by name alone, so it passes at once. An unsaved one needs a
// password or a client certificate, because without both `testCommand()` would send just a name
// the engine has no record of.
std::optional<QString> RedisFamily::testRefusal(const RedisConnection& c, const RedisConnection* saved) {
    if (saved || isNonEmpty(c.password) || isNonEmpty(c.sslCert)) return std::nullopt;
    return passwordNeeded();
}

// With 12 clients and 340 keys the first line reads "… 12 clients, 340 keys."; the TLS part joins
// that line when the server reported it. The fixed text starts with a line break, so everything
// after it lands on the second line.
ui::StatusText RedisFamily::testReport(const RedisServer& server, const RedisConnection&,
                                       const RedisConnection* saved) {
    QString text = QStringLiteral("Connected. ") + server.product + QStringLiteral(" \u2014 ") +
                   QString::number(server.clients) + QStringLiteral(" clients, ") +
                   QString::number(server.keys) + QStringLiteral(" keys.");
    if (server.tls) text += QStringLiteral(" TLS: ") + *server.tls + QLatin1Char('.');
    text += QStringLiteral(
        "\nThe user cannot administer the server; Quenmar sends only read commands and never "
        "reads keys.");
    // Compared with false explicitly, so the sentence about an old version appears on a definite
    // "no" from the engine.
    if (server.supported == false)
        text += QStringLiteral(" This version is older than Quenmar supports (Redis 6 and later).");
    if (server.testedNote) text += QLatin1Char(' ') + *server.testedNote;
    text += closingLine(saved != nullptr);
    return {text, ui::Tone::secondary};
}

std::optional<QString> RedisFamily::selectionNote(const RedisConnection& c) {
    return TLSModes::loadNote(tlsModes(), c.sslMode);
}

// Gives a text to show and blocks nothing by itself. Since `newForm()` starts on "disable", typing
// a password into a new form without touching the mode is enough to bring it up.
std::optional<QString> RedisFamily::plainTextWarning(const RedisConnection& c) {
    if (!isNonEmpty(c.password) || c.sslMode != QLatin1String("disable")) return std::nullopt;
    return QStringLiteral(
        "Not encrypted: with TLS off the password and every answer cross the network in plain text. Pick a "
        "TLS mode if the server offers it.");
}

}  // namespace quenmar

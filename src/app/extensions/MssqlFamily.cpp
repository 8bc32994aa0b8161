/*
 * Turns a typed SQL Server form into a checked connection, and a connection into the arguments and
 * secrets of the add, test and remove commands. Form text passes through record, which trims it
 * and may refuse it; the connection it gives is the type that saveCommand and testCommand take,
 * while form goes the other way and fills the pane from a stored connection. The password is
 * handed over under an account name built from the connection's name and is not put among the
 * arguments. Nothing here runs a command, and the one object that outlives a call is the constant
 * table of mode words.
 */
#include "app/extensions/MssqlFamily.h"

#include "app/extensions/FamilyForms.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/core/ConnectionArguments.h"
#include "common/TrimBlanks.h"

namespace quenmar {

QString MssqlFamily::introduction() {
    return QStringLiteral(
        "Quenmar reads the system views and msdb's backup and Agent history, and never writes. It refuses a "
        "login that can change or administer anything, plans every statement before running it, and rolls "
        "each "
        "one back. Use a monitoring login with VIEW SERVER STATE, VIEW ANY DEFINITION and SHOWPLAN.");
}

Result<ConnectionCommand, ExtensionRunError> MssqlFamily::saveCommand(const MssqlConnection& c,
                                                                      const MssqlConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("add"),    c.name,
                         QStringLiteral("--host"), c.host,
                         QStringLiteral("--port"), QString::number(c.port),
                         QStringLiteral("--user"), c.user};
    // Instance and database may be empty, and then flag and value are left out together, so no
    // flag ends up taking the next flag as its value.
    appendIfNonEmpty(command.arguments, QStringLiteral("--instance"), c.instance);
    appendIfNonEmpty(command.arguments, QStringLiteral("--database"), c.database);
    command.arguments << c.tlsArguments() << c.queryTimeoutArguments();
    command.handAndKeep(passwordAccount(c.name), c.password);
    return command;
}

ConnectionCommand MssqlFamily::removeCommand(const QString& name) {
    // The account must be spelled as saveCommand spelled it, or the stored password would stay
    // behind: for "prod" both use "mssql/prod".
    return ConnectionCommand::removal(name, {passwordAccount(name)});
}

Result<ConnectionCommand, ExtensionRunError> MssqlFamily::testCommand(const MssqlConnection& c,
                                                                      const MssqlConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("test"), c.name};
    // This check has to come before the form's values are added. Without a typed password the
    // command stays at "test" and the name, so a host or port edited in the form plays no part in
    // that test.
    if (!command.hand(passwordAccount(c.name), c.password)) return command;
    // The query timeout is left out, unlike in saveCommand, so a test does not try out a changed
    // limit.
    command.arguments << c.tlsArguments()
                      << QStringList{QStringLiteral("--host"),           c.host,
                                     QStringLiteral("--port"),           QString::number(c.port),
                                     QStringLiteral("--user"),           c.user,
                                     QStringLiteral("--password-handed")};
    appendIfNonEmpty(command.arguments, QStringLiteral("--instance"), c.instance);
    appendIfNonEmpty(command.arguments, QStringLiteral("--database"), c.database);
    return command;
}

QString MssqlFamily::trimmed(const QString& text) {
    return trimSpacesAndTabs(text);
}

Result<MssqlConnection, QString> MssqlFamily::record(const MssqlForm& form) {
    // Checks stop at the first refusal, in the order name and port, timeout, words, CA path. A
    // form with both a bad port and a bad timeout hears about the port first.
    const Result<NameAndPort, QString> named =
        readNameAndPort(form.name, form.port, defaultPort, trimmed, missingName());
    if (!named) return named.error();
    // Two layers: the result says whether the text was accepted, and the optional inside may still
    // be empty, meaning no limit of the connection's own.
    const Result<std::optional<qint64>, QString> timeout =
        readQueryTimeout(form.queryTimeout, QStringLiteral("query timeout"));
    if (!timeout) return timeout.error();
    MssqlConnection c;
    c.name = named->name;
    c.port = named->port;
    c.host = trimmed(form.host);
    c.instance = trimmed(form.instance);
    c.database = trimmed(form.database);
    c.user = trimmed(form.user);
    // Taken exactly as typed, since blanks at either end may belong to the password.
    c.password = form.password;
    c.sslMode = form.tlsMode;
    c.sslCa = trimmed(form.sslCa);
    c.sslServerName = trimmed(form.sslServerName);
    // The trimmed values are checked, the same ones that later become arguments.
    if (std::optional<QString> refusal = wordRefusal({{QStringLiteral("host"), c.host},
                                                      {QStringLiteral("instance"), c.instance},
                                                      {QStringLiteral("database"), c.database},
                                                      {QStringLiteral("user"), c.user},
                                                      {QStringLiteral("server name"), c.sslServerName}})) {
        return *refusal;
    }
    if (std::optional<QString> refusal = pathRefusal({{QStringLiteral("CA file"), c.sslCa}})) return *refusal;
    c.queryTimeoutSeconds = timeout.value();
    return c;
}

MssqlForm MssqlFamily::form(const MssqlConnection& c) {
    MssqlForm form;
    family_forms::fillAddress(form, c);
    form.instance = family_forms::text(c.instance);
    form.database = family_forms::text(c.database);
    // The lookup uses the full word table, so a stored "strict" is known here although the shared
    // five modes lack it.
    form.tlsMode = TLSModes::loadedMode(sqlServerModes(), c.sslMode);
    form.sslCa = family_forms::text(c.sslCa);
    form.sslServerName = family_forms::text(c.sslServerName);
    form.queryTimeout = family_forms::seconds(c.queryTimeoutSeconds);
    return form;
}

MssqlForm MssqlFamily::newForm() {
    MssqlForm form;
    // Stricter than what form shows for a connection without a stored mode, so the two starting
    // points must not be merged.
    form.tlsMode = QStringLiteral("verify-full");
    return form;
}

QString MssqlFamily::rowText(const MssqlConnection& c) {
    return c.name + QStringLiteral("   ") + c.summary();
}

std::optional<QString> MssqlFamily::testRefusal(const MssqlConnection& c, const MssqlConnection* saved) {
    // A client certificate does not sign in here: only a typed password tests the form.
    if (saved || isNonEmpty(c.password)) return std::nullopt;
    return passwordNeeded();
}

ui::StatusText MssqlFamily::testReport(const MssqlServer& server, const MssqlConnection&,
                                       const MssqlConnection* saved) {
    // The bracket opened here is closed after the optional edition. Version "16.0", edition
    // "Developer" and 3 sessions give "(16.0, Developer) — 3 user sessions."; without an edition
    // it is "(16.0) — 3 user sessions."
    QString text = QStringLiteral("Connected. ") + server.product + QStringLiteral(" (") + server.version;
    if (server.edition) text += QStringLiteral(", ") + *server.edition;
    text +=
        QStringLiteral(") \u2014 ") + QString::number(server.sessions) + QStringLiteral(" user sessions.");
    if (server.tls) text += QStringLiteral(" TLS: ") + *server.tls + QLatin1Char('.');
    text += QStringLiteral(
        "\nThe login cannot write or administer; every statement is planned first and rolled back.");
    // Only an explicit false adds the warning.
    if (server.supported == false) {
        text += QStringLiteral(" This version is older than Quenmar supports (2016 and later).");
    }
    if (server.testedNote) text += QLatin1Char(' ') + *server.testedNote;
    text += closingLine(saved != nullptr);
    return {text, ui::Tone::secondary};
}

std::optional<QString> MssqlFamily::selectionNote(const MssqlConnection& c) {
    return TLSModes::loadNote(sqlServerModes(), c.sslMode);
}

const QList<TLSMode>& MssqlFamily::sqlServerModes() {
    static const QList<TLSMode> words = [] {
        QList<TLSMode> known;
        // Each word fills both fields of its entry, so the list holds no separate descriptions as
        // the MySQL one does.
        for (const char* word : {"prefer", "disable", "require", "verify-ca", "verify-full", "strict"}) {
            known.append({QString::fromLatin1(word), QString::fromLatin1(word)});
        }
        return known;
    }();
    return words;
}

}  // namespace quenmar

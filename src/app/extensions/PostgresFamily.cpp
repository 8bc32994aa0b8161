/*
 * Reads the PostgreSQL form into a connection, turns connections into engine commands, and writes
 * them back as form text. On top of the address and TLS fields it handles a read budget, which may
 * be a fraction, and two limits in whole seconds, each with its own parser here. For these three a
 * blank field means the default and is kept as an unset value, distinct from any number. What form
 * and budgetText write must stay readable by record, because a listed connection is loaded into
 * the form and may be saved again from there.
 */
#include "app/extensions/PostgresFamily.h"

#include "app/extensions/FamilyForms.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/core/ConnectionArguments.h"
#include "common/TrimBlanks.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace quenmar {

namespace {

// The limits' own reading: blank or "default" in any case is the engine's default; otherwise a whole
// number of seconds from 1 to 2147483.
Result<std::optional<qint64>, QString> seconds(const QString& text, const QString& label) {
    // Trimmed before the comparison, so " Default " counts as the default too.
    const QString trimmed = trimSpacesAndTabs(text);
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0) {
        // An empty optional is a success, not a refusal: the text was accepted and no limit is
        // set.
        return std::optional<qint64>();
    }
    const std::optional<qint64> value = readWholeNumber(trimmed);
    // The missing value is tested first, since the comparisons dereference it. "0" and "2147484"
    // are refused, "1" and "2147483" pass, and "1.5" fails as no whole number.
    if (!value || *value < 1 || *value > 2147483) {
        return QStringLiteral("The ") + label +
               QStringLiteral(" is a whole number of seconds, 1 or more, or blank for the default.");
    }
    return value;
}

// A decimal number as typed ("5", "0.25", "1e3"); none for anything else.
std::optional<double> readDecimal(const QString& text) {
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?")));
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Out of range reads as infinite, which the caller refuses.
    if (!ok && !std::isinf(value)) return std::nullopt;
    return value;
}

}  // namespace

QString PostgresFamily::introduction() {
    return QStringLiteral(
        "Quenmar reads statistics and never writes. It refuses to connect as a superuser, opens every "
        "transaction read-only, and checks with the planner what a query would touch before running it. Use "
        "a monitoring role granted pg_monitor, with no rights on your own tables.");
}

Result<ConnectionCommand, ExtensionRunError> PostgresFamily::saveCommand(const PostgresConnection& c,
                                                                         const PostgresConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("add"),        c.name,
                         QStringLiteral("--host"),     c.host,
                         QStringLiteral("--port"),     QString::number(c.port),
                         QStringLiteral("--database"), c.database,
                         QStringLiteral("--user"),     c.user};
    // The older ssl value goes out only when there is no mode, so the engine never gets both from
    // here.
    if (isNonEmpty(c.ssl) && !isNonEmpty(c.sslMode)) command.arguments << QStringLiteral("--ssl") << *c.ssl;
    // The budget and the limits are sent on saving but not in testCommand.
    command.arguments << c.tlsArguments() << c.bloatBudgetArguments() << c.limitArguments();
    command.handAndKeep(passwordAccount(c.name), c.password);
    // The flag tells the engine that a passphrase comes with the command, so it may be added only
    // when this call reports that one was handed over.
    if (keepKeyPassphrase(command, passphraseAccount(c.name), c.sslKeyPassphrase, c.sslKey)) {
        command.arguments << QStringLiteral("--ssl-key-passphrase-handed");
    }
    return command;
}

ConnectionCommand PostgresFamily::removeCommand(const QString& name) {
    // These names must match the ones used on saving, "pg/" and "pgkey/" plus the name, or a
    // secret would be left in the keyring.
    return ConnectionCommand::removal(name, {passwordAccount(name), passphraseAccount(name)});
}

Result<ConnectionCommand, ExtensionRunError> PostgresFamily::testCommand(const PostgresConnection& c,
                                                                         const PostgresConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("test"), c.name};
    // With neither a password nor a client certificate typed, nothing from the form is sent and
    // the stored connection is tested by name.
    if (!isNonEmpty(c.password) && !isNonEmpty(c.sslCert)) return command;
    command.arguments << c.tlsArguments()
                      << QStringList{QStringLiteral("--host"),     c.host,
                                     QStringLiteral("--port"),     QString::number(c.port),
                                     QStringLiteral("--database"), c.database,
                                     QStringLiteral("--user"),     c.user};
    // Either secret may be missing here, as a certificate can stand in for the password and a key
    // may have no passphrase. Each flag therefore follows its own hand call.
    if (command.hand(passwordAccount(c.name), c.password))
        command.arguments << QStringLiteral("--password-handed");
    if (command.hand(passphraseAccount(c.name), c.sslKeyPassphrase)) {
        command.arguments << QStringLiteral("--ssl-key-passphrase-handed");
    }
    return command;
}

QString PostgresFamily::trimmed(const QString& text) {
    return trimSpacesAndTabs(text);
}

Result<PostgresConnection, QString> PostgresFamily::record(const PostgresForm& form) {
    // Each check returns at once, so the user sees one refusal at a time: name and port, budget,
    // query timeout, result wait, words, then the TLS fields.
    const Result<NameAndPort, QString> named =
        readNameAndPort(form.name, form.port, defaultPort, trimmed, missingName());
    if (!named) return named.error();
    PostgresConnection c;
    c.name = named->name;
    c.port = named->port;
    const QString budget = trimmed(form.bloatBudget);
    // A blank budget leaves the field unset, which is not the same as "0": zero is stored as a
    // real budget and means estimates only.
    if (!budget.isEmpty()) {
        const std::optional<double> gigabytes = readDecimal(budget);
        // Text such as "1e400" is a well-formed number but comes back as infinity, so the finite
        // test is needed besides the missing-value test. "-1" is refused, "0.25" is stored as
        // 0.25.
        if (!gigabytes || !std::isfinite(*gigabytes) || *gigabytes < 0) {
            return QStringLiteral(
                "The bloat read budget is a number of GB, 0 or more (0 means estimates only), or blank for "
                "the "
                "default.");
        }
        c.bloatReadBudgetGb = *gigabytes;
    }
    Result<std::optional<qint64>, QString> queryTimeout =
        seconds(form.queryTimeout, QStringLiteral("query timeout"));
    if (!queryTimeout) return queryTimeout.error();
    // The label goes into the refusal, so the same parser can say which of the two fields was
    // wrong.
    Result<std::optional<qint64>, QString> resultWait =
        seconds(form.resultWait, QStringLiteral("result delivery wait"));
    if (!resultWait) return resultWait.error();
    c.queryTimeoutSeconds = queryTimeout.value();
    c.resultWaitSeconds = resultWait.value();
    c.host = trimmed(form.host);
    c.database = trimmed(form.database);
    c.user = trimmed(form.user);
    if (std::optional<QString> refusal = wordRefusal({{QStringLiteral("host"), c.host},
                                                      {QStringLiteral("database"), c.database},
                                                      {QStringLiteral("user"), c.user}})) {
        return *refusal;
    }
    // Not trimmed, unlike the fields above, because a blank can be part of a password.
    c.password = form.password;
    // Fills the TLS fields of the connection as well as checking them, so it has to run before the
    // connection is returned.
    if (std::optional<QString> refusal = family_forms::readTLSFiles(c, form, trimmed)) return *refusal;
    return c;
}

PostgresForm PostgresFamily::form(const PostgresConnection& c) {
    PostgresForm form;
    family_forms::fillAddress(form, c);
    form.database = c.database;
    family_forms::fillTLSFiles(form, c, TLSModes::modes());
    // An unset budget shows as blank and a budget of 0 as "0", so record reads both back
    // unchanged.
    form.bloatBudget = c.bloatReadBudgetGb ? budgetText(*c.bloatReadBudgetGb) : QString();
    // The qualified name matters: this one writes a stored number as text, while the function of
    // the same name above parses text.
    form.queryTimeout = family_forms::seconds(c.queryTimeoutSeconds);
    form.resultWait = family_forms::seconds(c.resultWaitSeconds);
    return form;
}

PostgresForm PostgresFamily::newForm() {
    PostgresForm form;
    form.tlsMode = QStringLiteral("verify-full");
    return form;
}

QString PostgresFamily::rowText(const PostgresConnection& c) {
    // Spelled out here instead of using a summary as the other two families do. Name "prod", user
    // "mon", host "db1", port 5432 and database "app" give "prod   mon@db1:5432/app".
    return c.name + QStringLiteral("   ") + c.user + QLatin1Char('@') + c.host + QLatin1Char(':') +
           QString::number(c.port) + QLatin1Char('/') + c.database;
}

std::optional<QString> PostgresFamily::testRefusal(const PostgresConnection& c,
                                                   const PostgresConnection* saved) {
    // Mirrors the condition in testCommand: a typed password or certificate tests the form, and a
    // saved connection can be tested by name. The two need to change together.
    if (saved || isNonEmpty(c.password) || isNonEmpty(c.sslCert)) return std::nullopt;
    return passwordNeeded();
}

ui::StatusText PostgresFamily::testReport(const PostgresServer& server, const PostgresConnection&,
                                          const PostgresConnection* saved) {
    // A primary of version "16.2" with 7 of 100 sessions reads "Connected. PostgreSQL 16.2 —
    // primary — 7 of 100 sessions."
    QString text = QStringLiteral("Connected. PostgreSQL ") + server.version + QStringLiteral(" \u2014 ") +
                   (server.isReplica ? QStringLiteral("replica") : QStringLiteral("primary")) +
                   QStringLiteral(" \u2014 ") + QString::number(server.sessions) + QStringLiteral(" of ") +
                   QString::number(server.maxConnections) + QStringLiteral(" sessions.");
    if (server.tls) text += QStringLiteral(" TLS: ") + *server.tls + QLatin1Char('.');
    text += QStringLiteral("\nRead-only is enforced per transaction, not merely defaulted.");
    if (server.testedNote) text += QLatin1Char(' ') + *server.testedNote;
    text += closingLine(saved != nullptr);
    return {text, ui::Tone::secondary};
}

QString PostgresFamily::budgetText(double gigabytes) {
    // Whole numbers within the integer range read as integers (5, not 5.0); beyond it and for fractions the
    // shortest text that reads back as the same number.
    if (std::isfinite(gigabytes) && std::trunc(gigabytes) == gigabytes && std::fabs(gigabytes) < 9.2e18) {
        // The size limit above keeps the value inside the 64-bit range; converting a larger double
        // would be undefined behaviour. 5.0 becomes "5".
        return QString::number(static_cast<qint64>(gigabytes));
    }
    // The shortest text of a double has at most 24 characters, so 64 are enough and the error code
    // needs no check.
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, gigabytes);
    // to_chars writes no terminating zero, so the length is taken from the end pointer. 0.25 gives
    // "0.25" and 1e20 gives "1e+20", both of which readDecimal accepts.
    return QString::fromLatin1(buffer, written.ptr - buffer);
}

std::optional<QString> PostgresFamily::selectionNote(const PostgresConnection& c) {
    // Uses the same mode list as form, so the note speaks of the modes the form can show.
    return TLSModes::loadNote(TLSModes::modes(), family_forms::storedTLSMode(c));
}

}  // namespace quenmar

/*
 * Turns what is typed into the InfluxDB form into a connection record, the record into the
 * engine's arguments, and the engine's test answer into a report. record() comes first: it trims
 * and checks the form, and saveCommand(), testCommand() and testRefusal() work from the record it
 * returns. form() goes the other way, from a stored connection to the form, and leaves the secret
 * empty, which testCommand() later reads as "use the stored connection". The functions keep no
 * state between calls; the two choice tables are built once, and their first entries are the
 * defaults of a new form.
 */
#include "app/extensions/InfluxFamily.h"

#include "app/extensions/FormReading.h"
#include "app/extensions/core/ConnectionArguments.h"
#include "common/TrimBlanks.h"

namespace quenmar {

namespace {

const QString kNone = QStringLiteral("none");
const QString kBasic = QStringLiteral("basic");

bool isEncrypted(const QString& url) {
    return trimSpacesAndTabs(url).toLower().startsWith(QLatin1String("https://"));
}

}  // namespace

QString InfluxFamily::introduction() {
    return QStringLiteral(
        "Quenmar reads check results and alert state with SHOW and SELECT only, and checks every statement "
        "before sending it. Use a token that can read the buckets and cannot write (2.x), or a user with "
        "read "
        "access (1.x). A 2.x bucket is readable by InfluxQL only through a database mapping; Test Connection "
        "names the buckets that have none.");
}

// The order matters: newForm() preselects the first entry, here "token". The table is a local
// static, so the returned reference stays valid after the call.
const family_forms::Choices& InfluxFamily::authKinds() {
    static const family_forms::Choices kinds{
        {QStringLiteral("token"), QStringLiteral("API token (2.x)")},
        {kBasic, QStringLiteral("User and password (1.x)")},
        {kNone, QStringLiteral("None (authentication off)")},
    };
    return kinds;
}

// "verify-full" stands first because newForm() takes the first entry; another order would change
// what new connections start with.
const family_forms::Choices& InfluxFamily::tlsModes() {
    static const family_forms::Choices modes{
        {QStringLiteral("verify-full"), QStringLiteral("Full: trusted CA and matching host name")},
        {QStringLiteral("verify-ca"), QStringLiteral("Certificate: trusted CA, any host name")},
        {QStringLiteral("require"), QStringLiteral("Encrypt only: don't check it (a lab)")},
    };
    return modes;
}

// The saved connection is not looked at: a new and an edited connection give the same command. The
// secret is passed to the command apart from the arguments built here.
Result<ConnectionCommand, ExtensionRunError> InfluxFamily::saveCommand(const InfluxConnection& c,
                                                                       const InfluxConnection*) {
    ConnectionCommand command;
    command.arguments =
        QStringList{QStringLiteral("add"), c.name} + c.describingArguments() + c.queryTimeoutArguments();
    keepSecretUnlessUnauthenticated(command, secretAccount(c.name), c.auth, c.secret);
    return command;
}

// The account name must be built as in saveCommand(): the secret of "lab" is under "influx/lab" in
// both.
ConnectionCommand InfluxFamily::removeCommand(const QString& name) {
    return ConnectionCommand::removal(name, {secretAccount(name)});
}

// Three outcomes for a connection "lab". With a typed secret: test, lab, the flags, the timeout,
// --secret-handed. With authentication "none": the same without the last flag. Otherwise just
// "test lab", so edits in the form are not part of that test.
Result<ConnectionCommand, ExtensionRunError> InfluxFamily::testCommand(const InfluxConnection& c,
                                                                       const InfluxConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("test"), c.name};
    if (command.hand(secretAccount(c.name), c.secret)) {
        command.arguments << c.describingArguments() << c.queryTimeoutArguments()
                          << QStringLiteral("--secret-handed");
    } else if (c.auth == kNone) {
        command.arguments << c.describingArguments() << c.queryTimeoutArguments();
    }
    return command;
}

QString InfluxFamily::trimmed(const QString& text) {
    return trimSpacesAndTabs(text);
}

Result<InfluxConnection, QString> InfluxFamily::record(const InfluxForm& form) {
    InfluxConnection c;
    // The first refusal ends the method. c.user is not assigned in this method, so the word check
    // below depends on this call having run before it.
    if (const std::optional<QString> refusal =
            family_forms::readUrlAccess(c, form, trimmed, missingName(), exampleURL())) {
        return *refusal;
    }
    c.org = trimmed(form.org);
    c.database = trimmed(form.database);
    // Checked after trimming, so blanks typed around an organization or database are not held
    // against it.
    if (std::optional<QString> refusal = wordRefusal({{QStringLiteral("organization"), c.org},
                                                      {QStringLiteral("database"), c.database},
                                                      {QStringLiteral("user"), c.user}})) {
        return *refusal;
    }
    c.sslCa = trimmed(form.sslCa);
    if (std::optional<QString> refusal = pathRefusal({{QStringLiteral("CA file"), c.sslCa}})) return *refusal;
    c.sslMode = form.tlsMode;
    return c;
}

InfluxForm InfluxFamily::form(const InfluxConnection& c) {
    using family_forms::text;
    InfluxForm form;
    form.name = c.name;
    form.url = c.url;
    form.auth = c.auth;
    form.user = text(c.user);
    form.org = text(c.org);
    form.database = text(c.database);
    form.sslCa = text(c.sslCa);
    // The stored mode may be missing or a word the popup lacks, so it goes through the table
    // first; selectionNote() gives the user the matching note.
    form.tlsMode = TLSModes::loadedMode(tlsModes(), c.sslMode);
    form.queryTimeout = family_forms::seconds(c.queryTimeoutSeconds);
    return form;
}

InfluxForm InfluxFamily::newForm() {
    InfluxForm form;
    form.auth = authKinds().first().value;
    form.tlsMode = tlsModes().first().value;
    return form;
}

QString InfluxFamily::rowText(const InfluxConnection& c) {
    return c.name + QStringLiteral("   ") + c.summary();
}

// Without a saved connection, a typed secret or authentication "none", testCommand() would send
// only a name, and nothing is saved under it yet.
std::optional<QString> InfluxFamily::testRefusal(const InfluxConnection& c, const InfluxConnection* saved) {
    if (saved || c.auth == kNone || isNonEmpty(c.secret)) return std::nullopt;
    return QStringLiteral("Type the token or password to test a connection that is not saved yet.");
}

ui::StatusText InfluxFamily::testReport(const InfluxTestResult& result, const InfluxConnection&,
                                        const InfluxConnection* saved) {
    using family_forms::text;
    const InfluxServer& server = result.server;
    // Only an explicit false ends the report here, in red and without a count of databases.
    if (server.supported == false) {
        return {QStringLiteral("Connected, but ") +
                    server.unsupportedReason.value_or(QStringLiteral("this version is not supported yet.")),
                ui::Tone::red};
    }
    const bool buckets = server.family == QLatin1String("2.x");
    QStringList unmapped;
    qsizetype counted = 0;
    for (const InfluxDatabase& database : result.databases.value_or(QList<InfluxDatabase>())) {
        // System databases are skipped before counting, so they appear neither in the total nor
        // among the unmapped. With one system database, an unmapped "app" and a mapped "ops" on
        // 2.x, the text reads "2 buckets, 1 with no database mapping and not readable by InfluxQL:
        // app."
        if (database.system == true) continue;
        ++counted;
        if (database.mapped == false) unmapped << database.name;
    }
    QString report = QStringLiteral("Connected. InfluxDB ") + text(server.version) + QLatin1Char(' ') +
                     text(server.build) + QStringLiteral(" (") + text(server.family) + QStringLiteral("): ") +
                     QString::number(counted) + QLatin1Char(' ') +
                     (buckets ? QStringLiteral("bucket") : QStringLiteral("database")) +
                     (counted == 1 ? QString() : QStringLiteral("s"));
    if (!unmapped.isEmpty()) {
        report += QStringLiteral(", ") + QString::number(unmapped.size()) +
                  QStringLiteral(" with no database mapping and not readable by InfluxQL: ") +
                  unmapped.join(QStringLiteral(", "));
    }
    report += QLatin1Char('.');
    if (server.tls) report += QLatin1Char(' ') + *server.tls + QLatin1Char('.');
    report += QStringLiteral("\nReads are SHOW and SELECT only; use a token that cannot write.");
    if (server.testedNote) report += QLatin1Char(' ') + *server.testedNote;
    if (!saved) report += QStringLiteral(" Press Save Connection to keep this connection.");
    return {report, ui::Tone::secondary};
}

family_forms::WebControls InfluxFamily::controls(const QString& auth, const QString& url) {
    family_forms::WebControls controls;
    controls.userEnabled = auth == kBasic;
    controls.secretEnabled = auth != kNone;
    controls.certificatesEnabled = isEncrypted(url);
    if (trimSpacesAndTabs(url).toLower().startsWith(QLatin1String("http://"))) {
        controls.warning = QStringLiteral(
            "Not encrypted: the token or password and every answer cross the network in plain text. Use "
            "https:// if the server offers it.");
    }
    return controls;
}

// Must use the same table and stored word as form(), or the note would not fit the mode the popup
// shows.
std::optional<QString> InfluxFamily::selectionNote(const InfluxConnection& c) {
    return TLSModes::loadNote(tlsModes(), c.sslMode);
}

}  // namespace quenmar

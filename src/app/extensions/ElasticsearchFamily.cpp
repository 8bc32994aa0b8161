/*
 * Turns what a member types about an Elasticsearch connection into a checked record, turns records
 * into commands, and puts a server's answer into words. Data goes from the form through record()
 * to saveCommand() or testCommand(), and form() leads back from a record to the form.
 * testRefusal() judges whether a test has a secret to work with, and testReport() phrases its
 * result. Nothing is kept between calls except two constant choice lists, whose words the other
 * methods compare against and whose first entries are a new form's defaults.
 */
#include "app/extensions/ElasticsearchFamily.h"

#include "app/engine/ExtensionFailure.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/core/ConnectionArguments.h"
#include "common/TrimBlanks.h"

namespace quenmar {

namespace {

// Shared by two lists: it is both an authentication kind and a verification level, so changing the
// word changes both.
const QString kElasticNone = QStringLiteral("none");
const QString kElasticBasic = QStringLiteral("basic");

}  // namespace

QString ElasticsearchFamily::introduction() {
    return QStringLiteral(
        "Quenmar reads the monitoring and metadata APIs and never reads a document. It refuses an account "
        "that "
        "can write or administer, and checks every request against an allowlist before sending it. Use a "
        "role "
        "with cluster monitor, monitor_snapshot, read_ilm and read_slm, and monitor and view_index_metadata "
        "on "
        "the indices. For OpenSearch, use the quenmar_monitor role in the documentation (Prepare your "
        "databases).");
}

// Order matters: newForm() takes the first entry as the default. The list is built on the first
// call and outlives it, so returning a reference is fine.
const family_forms::Choices& ElasticsearchFamily::authKinds() {
    static const family_forms::Choices kinds{
        {QStringLiteral("apikey"), QStringLiteral("API key")},
        {kElasticBasic, QStringLiteral("User and password")},
        {kElasticNone, QStringLiteral("None (security off)")},
    };
    return kinds;
}

const family_forms::Choices& ElasticsearchFamily::verifications() {
    static const family_forms::Choices choices{
        {QStringLiteral("full"), QStringLiteral("Full: trusted CA and matching host name")},
        {QStringLiteral("certificate"), QStringLiteral("Certificate: trusted CA, any host name")},
        {kElasticNone, QStringLiteral("None: don't check it (a lab)")},
    };
    return choices;
}

// The capacity profiles are converted first, so an invalid one ends the call with its message
// before any command is built.
Result<ConnectionCommand, ExtensionRunError> ElasticsearchFamily::saveCommand(
    const ElasticsearchConnection& c, const ElasticsearchConnection*) {
    const Result<QStringList, HardwareCapacityProfile::Invalid> capacity =
        HardwareCapacityProfile::arguments(c.capacityProfiles);
    if (!capacity) return ExtensionRunError(ExtensionFailure::failed(capacity.error().message()));
    ConnectionCommand command;
    command.arguments = {QStringLiteral("add"),    c.name, QStringLiteral("--url"), c.url,
                         QStringLiteral("--auth"), c.auth};
    // A user name still in the record under another kind of authentication is left out of the
    // arguments.
    if (c.auth == kElasticBasic) appendIfNonEmpty(command.arguments, QStringLiteral("--user"), c.user);
    command.arguments << c.certificateArguments() << c.queryTimeoutArguments() << capacity.value();
    // The secret goes with the account that secretAccount() derives from the name, not into the
    // arguments assembled here. removeCommand() derives the account the same way, so the two must
    // stay in step.
    keepSecretUnlessUnauthenticated(command, secretAccount(c.name), c.auth, c.secret);
    return command;
}

ConnectionCommand ElasticsearchFamily::removeCommand(const QString& name) {
    return ConnectionCommand::removal(name, {secretAccount(name)});
}

// The arguments depend on whether hand() accepts a secret. If it does, the address, the user and
// the certificate options go along. Without one, an unauthenticated connection still sends its
// address and certificate options. Otherwise the command is just "test" and the name, so a URL
// edited in the form is not part of it.
Result<ConnectionCommand, ExtensionRunError> ElasticsearchFamily::testCommand(
    const ElasticsearchConnection& c, const ElasticsearchConnection*) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("test"), c.name};
    const QStringList address{QStringLiteral("--url"), c.url, QStringLiteral("--auth"), c.auth};
    if (command.hand(secretAccount(c.name), c.secret)) {
        command.arguments << address << QStringLiteral("--secret-handed");
        if (c.auth == kElasticBasic) appendIfNonEmpty(command.arguments, QStringLiteral("--user"), c.user);
        command.arguments << c.certificateArguments();
    } else if (c.auth == kElasticNone) {
        command.arguments << address << c.certificateArguments();
    }
    return command;
}

QString ElasticsearchFamily::trimmed(const QString& text) {
    return trimSpaceSeparators(text);
}

// Stops at the first refusal, so the order of the checks decides which message is returned when
// several fields are wrong.
Result<ElasticsearchConnection, QString> ElasticsearchFamily::record(const ElasticsearchForm& form) {
    ElasticsearchConnection c;
    // Must run before the checks below: c.user, tested further down, is set nowhere else in this
    // method.
    if (const std::optional<QString> refusal =
            family_forms::readUrlAccess(c, form, trimmed, missingName(), exampleURL())) {
        return *refusal;
    }
    c.ca = trimmed(form.ca);
    c.verification = form.verification;
    // Kept in step with the word above: "full" and "certificate" give true, "none" gives false.
    c.verify = form.verification != kElasticNone;
    QStringList patterns;
    // Empty pieces are dropped: "logs-*,,app-*" gives two patterns, and an empty field gives an
    // empty list rather than an absent one.
    for (const QString& piece : form.logIndices.split(QLatin1Char(','))) {
        const QString pattern = trimmed(piece);
        if (!pattern.isEmpty()) patterns << pattern;
    }
    c.logIndices = patterns;
    for (const QString& pattern : patterns) {
        // Patterns are checked one at a time so that the label can carry the pattern concerned.
        if (auto refusal = wordRefusal({{QStringLiteral("log index pattern ") + pattern, pattern}})) {
            return *refusal;
        }
    }
    if (auto refusal = wordRefusal({{QStringLiteral("user"), c.user}})) return *refusal;
    c.cert = trimmed(form.cert);
    c.key = trimmed(form.key);
    if (auto refusal = pathRefusal({{QStringLiteral("CA file"), c.ca},
                                    {QStringLiteral("certificate file"), c.cert},
                                    {QStringLiteral("key file"), c.key}})) {
        return *refusal;
    }
    c.capacityProfiles = form.capacityProfiles;
    return c;
}

// The reverse of record(), with absent values turned into field defaults. The secret is not copied
// into the form.
ElasticsearchForm ElasticsearchFamily::form(const ElasticsearchConnection& c) {
    using family_forms::text;
    ElasticsearchForm form;
    form.name = c.name;
    form.url = c.url;
    form.auth = c.auth;
    form.user = text(c.user);
    form.ca = text(c.ca);
    // The word wins when present. Without it, only an explicit false in verify gives "none";
    // anything else gives "full".
    form.verification = c.verification.value_or(c.verify == false ? kElasticNone : QStringLiteral("full"));
    // record() splits at the comma and trims each piece, so the blank added here does not end up
    // in a pattern.
    form.logIndices = c.logIndices.value_or(QStringList()).join(QStringLiteral(", "));
    form.cert = text(c.cert);
    form.key = text(c.key);
    form.queryTimeout = family_forms::seconds(c.queryTimeoutSeconds);
    form.capacityProfiles = c.capacityProfiles.value_or(QList<HardwareCapacityProfile>());
    return form;
}

ElasticsearchForm ElasticsearchFamily::newForm() {
    ElasticsearchForm form;
    form.auth = authKinds().first().value;
    form.verification = verifications().first().value;
    return form;
}

QString ElasticsearchFamily::rowText(const ElasticsearchConnection& c) {
    return c.name + QStringLiteral("   ") + c.summary();
}

// Refuses only when three things hold together: the connection is not saved, its authentication
// needs a secret, and none was typed. A saved connection may be tested with the secret left blank.
std::optional<QString> ElasticsearchFamily::testRefusal(const ElasticsearchConnection& c,
                                                        const ElasticsearchConnection* saved) {
    if (saved || c.auth == kElasticNone || isNonEmpty(c.secret)) return std::nullopt;
    return QStringLiteral("Type the API key or password to test a connection that is not saved yet.");
}

ui::StatusText ElasticsearchFamily::testReport(const ElasticsearchServer& s, const ElasticsearchConnection&,
                                               const ElasticsearchConnection* saved) {
    using family_forms::text;
    QString report = QStringLiteral("Connected. ") + s.product.value_or(QStringLiteral("Elasticsearch")) +
                     QLatin1Char(' ') + text(s.version) + QStringLiteral(" \u2014 ") + text(s.clusterName) +
                     QStringLiteral(" \u2014 ");
    // Without a status both counts are left out. With one, a missing count reads as 0: status
    // "green", 3 nodes and no shard count give "green, 3 nodes, 0 active shards".
    if (s.status) {
        report += *s.status + QStringLiteral(", ") + QString::number(s.nodes.value_or(0)) +
                  QStringLiteral(" nodes, ") + QString::number(s.activeShards.value_or(0)) +
                  QStringLiteral(" active shards");
    } else {
        report += QStringLiteral("health unknown");
    }
    report += QLatin1Char('.');
    if (s.tls) report += QLatin1Char(' ') + *s.tls + QLatin1Char('.');
    report += QLatin1Char('\n');
    report += s.security == false
                  ? QStringLiteral("Security is off on this cluster: anyone who can reach it can change it.")
                  : QStringLiteral(
                        "The account cannot write or administer; requests are checked against an "
                        "allowlist.");
    // Each optional sentence brings its own leading blank, so leaving one out does not disturb the
    // spacing.
    if (s.supported == false) report += QStringLiteral(" This version is older than Quenmar supports.");
    if (s.testedNote) report += QLatin1Char(' ') + *s.testedNote;
    if (!saved) report += QStringLiteral(" Press Save Connection to keep this connection.");
    return {report, ui::Tone::secondary};
}

family_forms::WebControls ElasticsearchFamily::controls(const QString& auth, const QString& url) {
    family_forms::WebControls controls;
    controls.userEnabled = auth == kElasticBasic;
    controls.secretEnabled = auth != kElasticNone;
    const bool plain = trimmed(url).toLower().startsWith(QLatin1String("http://"));
    controls.certificatesEnabled = !plain;
    if (plain) {
        controls.warning = QStringLiteral(
            "Not encrypted: the secret and every answer cross the network in plain text. Use https:// if the "
            "cluster offers it.");
    }
    return controls;
}

}  // namespace quenmar

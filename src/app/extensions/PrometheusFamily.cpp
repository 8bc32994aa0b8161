/*
 * Turns what is typed in the Prometheus form into a checked connection record, the record into the
 * engine's arguments, and a saved record back into a form. The path is form, record(), then
 * saveCommand() or testCommand(), each of which builds its argument list first and passes a typed
 * token separately, through the command's changes or hand(). These functions are static and keep
 * no state between calls. The pane's controller at the end does keep some: the name of the
 * connection the metric index works on, which it announces to a handler after each list display
 * and row selection.
 */
#include "app/extensions/PrometheusFamily.h"

#include "app/config/TypedValues.h"

#include "app/engine/ExtensionFailure.h"
#include "app/extensions/FamilyForms.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/core/ConnectionArguments.h"
#include "common/TrimBlanks.h"

#include <algorithm>

namespace quenmar {

namespace {

// The one backend word that is tested for; record(), form() and the texts below treat any other
// word as "prometheus".
const QString kThanos = QStringLiteral("thanos");

}  // namespace

QString PrometheusFamily::introduction() {
    return QStringLiteral(
        "Quenmar reads metrics and never writes. It chooses every endpoint it calls, so reload, delete and "
        "snapshot are not reachable from here whatever a query says. Before running an expression it counts "
        "the series that expression selects and refuses one that is too broad, bounds the time range, and "
        "gives Prometheus a timeout of its own so a query it abandons stops costing.");
}

QStringList PrometheusFamily::saveArguments(const PrometheusConnection& c) {
    QStringList arguments =
        QStringList{QStringLiteral("add"), c.name, QStringLiteral("--url"), c.url} + c.policyArguments();
    // Three states: unset adds no argument, empty sends the word "none", anything else is sent as
    // it stands. record() always sets the field, so a form with a blank Alertmanager sends "none".
    if (c.alertmanagerUrl) {
        arguments << QStringLiteral("--alertmanager-url")
                  << (c.alertmanagerUrl->isEmpty() ? QStringLiteral("none") : *c.alertmanagerUrl);
    }
    return arguments;
}

Result<ConnectionCommand, ExtensionRunError> PrometheusFamily::saveCommand(const PrometheusConnection& c,
                                                                           const PrometheusConnection*) {
    const Result<QStringList, HardwareCapacityProfile::Invalid> capacity =
        HardwareCapacityProfile::arguments(c.capacityProfiles);
    // The profiles are checked before the command is put together, so invalid ones return here
    // with no arguments and no token change.
    if (!capacity) return ExtensionRunError(ExtensionFailure::failed(capacity.error().message()));
    ConnectionCommand command;
    command.arguments = saveArguments(c) + capacity.value();
    // An empty token adds no change, so saving a form whose token field was left blank does not
    // overwrite the stored one.
    if (isNonEmpty(c.token)) command.changes << SecretChange::save(tokenAccount(c.name), *c.token);
    return command;
}

// Passes the same account name that saveCommand() stores the token under, so both must keep using
// tokenAccount().
ConnectionCommand PrometheusFamily::removeCommand(const QString& name) {
    return ConnectionCommand::removal(name, {tokenAccount(name)});
}

QStringList PrometheusFamily::testArguments(const PrometheusConnection& c,
                                            const PrometheusConnection* saved) {
    QStringList arguments = QStringList{QStringLiteral("test"), c.name} + c.policyArguments();
    // A typed token is tested first, so the URL goes along even when it equals the saved one.
    if (isNonEmpty(c.token)) {
        arguments << QStringLiteral("--url") << c.url << QStringLiteral("--token-handed");
    } else if (saved && saved->url == c.url) {
        // The saved connection, with its stored token, at the address it was saved with.
    } else if (!c.url.isEmpty()) {
        arguments << QStringLiteral("--url") << c.url;
    }
    return arguments;
}

Result<ConnectionCommand, ExtensionRunError> PrometheusFamily::testCommand(
    const PrometheusConnection& c, const PrometheusConnection* saved) {
    ConnectionCommand command;
    command.arguments = testArguments(c, saved);
    // The same token that made testArguments() add "--token-handed" is handed over here, under the
    // connection's own account.
    command.hand(tokenAccount(c.name), c.token);
    return command;
}

// Shared by record() and the controller, so a name typed with blanks around it is looked up in the
// same form it is saved in.
QString PrometheusFamily::trimmed(const QString& text) {
    return trimSpaceSeparators(text);
}

// Checks in a fixed order and returns the first refusal: name, query timeout, URL, Alertmanager
// URL. A refusal replaces the record, so no caller receives a half-filled one.
Result<PrometheusConnection, QString> PrometheusFamily::record(const PrometheusForm& form) {
    PrometheusConnection c;
    if (std::optional<QString> refusal = readName(c.name, form.name, trimmed, missingName())) return *refusal;
    const QString timeout = trimmed(form.queryTimeout);
    if (!timeout.isEmpty()) {
        const std::optional<qint64> seconds = readWholeNumber(timeout);
        // Both ends are allowed: "1" and "120" pass, "0", "121" and text that is no whole number
        // are refused. A blank field skips this and leaves the timeout unset.
        if (!seconds || *seconds < 1 || *seconds > 120)
            return QStringLiteral("Query timeout must be 1\u2013120 seconds, or blank for the default.");
        c.queryTimeoutSeconds = seconds;
    }
    c.url = trimmed(form.url);
    // Kept as typed, without trimming. A blank field gives a token that is set but empty, which is
    // why the methods here ask isNonEmpty() and not just whether it is set.
    c.token = form.token;
    c.backend = form.backend == kThanos ? kThanos : QStringLiteral("prometheus");
    c.burstAccuracy = form.burstAccuracy;
    // An unknown word falls back to "p95" instead of being refused; form() applies the same rule
    // the other way.
    c.histogramQuantiles = form.quantiles == QLatin1String("p99") || form.quantiles == QLatin1String("both")
                               ? form.quantiles
                               : QStringLiteral("p95");
    c.alertmanagerUrl = trimmed(form.alertmanager);
    // Either goes on the engine's command line: a password there is readable by every local user, and text
    // that is no address would be read as something else. Both may be left empty.
    const QString tokenField = QStringLiteral("the token field");
    if (auto refusal =
            typed_values::webAddressProblem(QStringLiteral("The URL"), c.url, tokenField, exampleURL()))
        return *refusal;
    if (auto refusal = typed_values::webAddressProblem(QStringLiteral("The Alertmanager URL"),
                                                       c.alertmanagerUrl.value_or(QString()), tokenField,
                                                       exampleAlertmanagerURL()))
        return *refusal;
    c.capacityProfiles = form.capacityProfiles;
    return c;
}

// Fills unset options with the form's defaults, such as burst accuracy off and "p95". The token
// field stays blank, which on the next save means that the stored token is kept.
PrometheusForm PrometheusFamily::form(const PrometheusConnection& c) {
    PrometheusForm form;
    form.name = c.name;
    form.url = c.url;
    form.backend = c.backend == kThanos ? kThanos : QStringLiteral("prometheus");
    form.queryTimeout = family_forms::seconds(c.queryTimeoutSeconds);
    const QString quantiles = family_forms::text(c.histogramQuantiles);
    form.quantiles = quantiles == QLatin1String("p99") || quantiles == QLatin1String("both")
                         ? quantiles
                         : QStringLiteral("p95");
    form.burstAccuracy = c.burstAccuracy.value_or(false);
    form.alertmanager = family_forms::text(c.alertmanagerUrl);
    form.capacityProfiles = c.capacityProfiles.value_or(QList<HardwareCapacityProfile>());
    return form;
}

QString PrometheusFamily::rowText(const PrometheusConnection& c) {
    return c.name + QStringLiteral("   ") + c.url;
}

std::optional<QString> PrometheusFamily::testRefusal(const PrometheusConnection& c,
                                                     const PrometheusConnection* saved) {
    // A saved connection can be tested without a URL, since the engine can find it by name; an
    // unsaved one has no other address to offer.
    if (saved || !c.url.isEmpty()) return std::nullopt;
    return QStringLiteral("Type the URL to test a server that is not saved yet.");
}

ui::StatusText PrometheusFamily::testReport(const PrometheusServer& server, const PrometheusConnection& c,
                                            const PrometheusConnection* saved, const QLocale& locale) {
    // The product name comes from the connection's backend word, not from the server's reply. A
    // series count of 0 is shown as "0 series"; "size unknown" is for a reply without a count.
    QString text = QStringLiteral("Connected. ") +
                   (c.backend == kThanos ? QStringLiteral("Thanos") : QStringLiteral("Prometheus")) +
                   QLatin1Char(' ') + server.version + QStringLiteral(" \u2014 ") +
                   (server.series ? locale.toString(*server.series) + QStringLiteral(" series")
                                  : QStringLiteral("size unknown")) +
                   QStringLiteral(".\nQuenmar chooses every endpoint it calls; none of them writes.\n");
    if (!saved) text += QStringLiteral("Press Save Connection to keep this server.");
    return {text, ui::Tone::secondary};
}

// The first text of each pair is the word kept in the form, the second the title shown. A word
// added here must be known to record() and form() too, or they turn it into "prometheus".
QList<TLSMode> PrometheusFamily::backends() {
    return {{QStringLiteral("prometheus"), QStringLiteral("Prometheus")},
            {kThanos, QStringLiteral("Thanos")}};
}

// The same pairing as in backends(): an unknown first word would become "p95" in record().
QList<TLSMode> PrometheusFamily::quantileChoices() {
    return {{QStringLiteral("p95"), QStringLiteral("p95")},
            {QStringLiteral("p99"), QStringLiteral("p99")},
            {QStringLiteral("both"), QStringLiteral("p95 and p99")}};
}

// The maximum named here is the limit record() enforces; the two have to change together.
QString PrometheusFamily::timeoutPlaceholder(const QString& backend) {
    return backend == kThanos ? QStringLiteral("Default: 30 seconds (maximum 120)")
                              : QStringLiteral("Default: 10 seconds (maximum 120)");
}

QString PrometheusFamily::listStatus(qint64 count) {
    if (count == 0) return QStringLiteral("No servers yet. Fill the form and press Save Connection.");
    // Gives "1 server." for one and "2 servers." for two.
    return QString::number(count) + QStringLiteral(" server") +
           (count == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.');
}

ui::StatusText PrometheusFamily::presentStatus(ui::StatusText status) {
    status.toolTip = status.text;
    return status;
}

PrometheusConnectionsViewController::PrometheusConnectionsViewController(
    std::shared_ptr<ExtensionRuns> runs, platform::Clock& clock, ConnectionsPaneView& view,
    ConnectionFormView<PrometheusForm>& form, QObject* parent)
    : ConnectionsPaneController(std::move(runs), clock, view, form, parent) {}

void PrometheusConnectionsViewController::setIndexConnectionHandler(IndexConnectionHandler handler) {
    indexHandler_ = std::move(handler);
    // An empty handler is allowed and switches announcements off; calling an empty std::function
    // would throw.
    if (indexHandler_) indexHandler_(indexConnection_);
}

void PrometheusConnectionsViewController::showConnections() {
    ConnectionsPaneController::showConnections();
    const QString name = PrometheusFamily::trimmed(form_.read().name);
    // A typed name that is not among the saved connections announces none, so the index does not
    // work on a connection that was never saved.
    announce(savedConnection(name) ? std::optional<QString>(name) : std::nullopt);
}

void PrometheusConnectionsViewController::rowSelected(const PrometheusConnection& connection) {
    announce(connection.name);
}

void PrometheusConnectionsViewController::announce(std::optional<QString> name) {
    // Stored before the handler runs, so a handler that asks indexConnection() gets the new name.
    // The old and new names are not compared: selecting the same row again announces it again.
    indexConnection_ = std::move(name);
    if (indexHandler_) indexHandler_(indexConnection_);
}

std::optional<QString> PrometheusFamily::plainTextWarning(const PrometheusConnection& c) {
    if (!isNonEmpty(c.token)) return std::nullopt;
    return family_forms::plainHttpWarning(c.url);
}

}  // namespace quenmar

#pragma once

// The Prometheus member of the connection family: the engine word "prom", a Prometheus server or Thanos
// endpoint with an optional bearer token ("prom/" + name holds it), its query policy, Alertmanager and
// declared hardware capacity; its pane's form rules and texts. Pure, but for the pane's controller.

#include "app/engine/ExtensionRunError.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/TLSModes.h"
#include "app/extensions/core/PrometheusConnection.h"
#include "common/Result.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

// The Prometheus form as typed: texts untrimmed, choices as words, the capacity editor's profiles.
struct PrometheusForm {
    QString name;
    QString url;
    QString token;
    QString backend = QStringLiteral("prometheus");  // "prometheus" or "thanos"
    QString queryTimeout;
    QString quantiles = QStringLiteral("p95");  // "p95", "p99" or "both"
    bool burstAccuracy = false;
    QString alertmanager;
    QList<HardwareCapacityProfile> capacityProfiles;

    bool operator==(const PrometheusForm&) const = default;
};

struct PrometheusFamily : ConnectionFamilyDefaults {
    using Connection = PrometheusConnection;
    using Form = PrometheusForm;
    using TestReply = PrometheusTestReply;
    using TestResult = PrometheusServer;

    static constexpr int listHeight = 110;

    static QString word() { return QStringLiteral("prom"); }
    static QString title() { return QStringLiteral("Prometheus"); }
    static QString introduction();
    static QString tokenAccount(const QString& name) { return QStringLiteral("prom/") + name; }

    // "add", the name, "--url", the URL, the policy, the Alertmanager ("none" for an emptied one).
    static QStringList saveArguments(const PrometheusConnection& connection);
    // The save arguments and the capacity profiles (refused before any run when they are not valid); the
    // token is not handed, and kept once the engine accepted the save (none typed: the stored one stays).
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const PrometheusConnection& connection,
                                                                    const PrometheusConnection* saved);
    static ConnectionCommand removeCommand(const QString& name);
    // "test", the name, the policy; then the URL with "--token-handed" for a typed token, nothing for a
    // saved connection at the same URL, else the URL when there is one.
    static QStringList testArguments(const PrometheusConnection& connection,
                                     const PrometheusConnection* saved);
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const PrometheusConnection& connection,
                                                                    const PrometheusConnection* saved);
    static PrometheusServer testResult(PrometheusTestReply reply) { return std::move(reply.server); }

    // The pane's form rules.
    static QString trimmed(const QString& text);
    // The form's examples of its two URLs.
    static QString exampleURL() { return QStringLiteral("http://prometheus.example:9090"); }
    static QString exampleAlertmanagerURL() { return QStringLiteral("http://alertmanager.example:9093"); }
    // The record, or the first refusal: the name, the query timeout.
    static Result<PrometheusConnection, QString> record(const PrometheusForm& form);
    static PrometheusForm form(const PrometheusConnection& connection);
    static PrometheusForm newForm() { return {}; }
    static QString rowText(const PrometheusConnection& connection);
    static std::optional<QString> testRefusal(const PrometheusConnection& connection,
                                              const PrometheusConnection* saved);
    // Series are grouped by `locale`.
    static ui::StatusText testReport(const PrometheusServer& server, const PrometheusConnection& connection,
                                     const PrometheusConnection* saved, const QLocale& locale = QLocale());
    // The popups' words and titles, in their order.
    static QList<TLSMode> backends();
    static QList<TLSMode> quantileChoices();
    // The query timeout's placeholder for a backend word.
    static QString timeoutPlaceholder(const QString& backend);

    static QString listStatus(qint64 count);
    static QString missingName() { return QStringLiteral("A server needs a name."); }
    static QString removeNeedsName() { return QStringLiteral("Select a server, or type its name."); }
    // A typed token that goes to a plain http:// server.
    static std::optional<QString> plainTextWarning(const PrometheusConnection& connection);
    // A long message is shown whole in the status line's tooltip too.
    static ui::StatusText presentStatus(ui::StatusText status);
    // A test locks the form (but for the capacity editor), the list and the buttons.
    static PaneControls testDisables() {
        return {PaneControl::testButton, PaneControl::saveButton, PaneControl::removeButton,
                PaneControl::list, PaneControl::form};
    }
};

using PrometheusExtension = ConnectionFamilyCommands<PrometheusFamily>;

// The Prometheus pane's controller: the frame's flows, and the connection the metric index works on.
class PrometheusConnectionsViewController final : public ConnectionsPaneController<PrometheusFamily> {
public:
    PrometheusConnectionsViewController(std::shared_ptr<ExtensionRuns> runs, platform::Clock& clock,
                                        ConnectionsPaneView& view, ConnectionFormView<PrometheusForm>& form,
                                        QObject* parent = nullptr);

    // The saved connection the metric index works on, or none: announced after every applied successful
    // list read (the form's trimmed name when the list holds it) and on every row selection (the row's
    // name). The handler runs on the main thread; setting it announces the current value at once.
    using IndexConnectionHandler = std::function<void(const std::optional<QString>& name)>;
    void setIndexConnectionHandler(IndexConnectionHandler handler);
    const std::optional<QString>& indexConnection() const { return indexConnection_; }

protected:
    void showConnections() override;
    void rowSelected(const PrometheusConnection& connection) override;

private:
    void announce(std::optional<QString> name);

    IndexConnectionHandler indexHandler_;
    std::optional<QString> indexConnection_;
};

}  // namespace quenmar

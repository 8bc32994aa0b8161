#pragma once

// The Kubernetes member of the connection family: the engine word "k8s", a kubeconfig context or an API
// server with a service-account token ("k8s/" + name holds the token), the kubeconfig's contexts read, and
// its pane's form rules and texts. Pure, but for the commands and the pane's controller.

#include "app/engine/ExtensionRunError.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/core/KubernetesConnection.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

// The Kubernetes form as typed: texts untrimmed, choices as words.
struct KubernetesForm {
    QString name;
    QString source = QStringLiteral("kubeconfig");  // "kubeconfig" or "token"
    QString kubeconfig;
    QString context;  // the selected context; empty for the file's current one
    QString server;
    QString ca;
    QString token;
    QString verification = QStringLiteral("full");  // "full", "certificate" or "none"
    QString namespaces;
    bool logs = false;
    QString queryTimeout;

    bool operator==(const KubernetesForm&) const = default;
};

struct KubernetesFamily : ConnectionFamilyDefaults {
    using Connection = KubernetesConnection;
    using Form = KubernetesForm;
    using TestReply = KubernetesTestReply;
    using TestResult = KubernetesCluster;

    static QString word() { return QStringLiteral("k8s"); }
    static QString title() { return QStringLiteral("Kubernetes"); }
    static QString introduction();
    // A test report for an account that may read Secrets runs to six lines.
    static constexpr int listHeight = 120;
    static constexpr int statusLines = 6;
    static QString tokenAccount(const QString& name) { return QStringLiteral("k8s/") + name; }

    // "add", the name, the arguments, "--token-handed" with a typed token (kept once the engine accepted
    // it; without one the stored token stays), the request timeout.
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const KubernetesConnection& connection,
                                                                    const KubernetesConnection* saved);
    static ConnectionCommand removeCommand(const QString& name);
    // "test" and the name. A saved token connection without a typed token goes by its name alone, so that
    // the stored token never reaches an address typed since; otherwise the arguments and a typed token.
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const KubernetesConnection& connection,
                                                                    const KubernetesConnection* saved);
    static KubernetesCluster testResult(KubernetesTestReply reply) { return std::move(reply.cluster); }
    // True when a test of this form record goes by the saved connection's name alone.
    static bool testsByName(const KubernetesConnection& connection, const KubernetesConnection* saved);

    static QString trimmed(const QString& text);
    // The record, or the first refusal: the name, the request timeout.
    static Result<KubernetesConnection, QString> record(const KubernetesForm& form);
    static KubernetesForm form(const KubernetesConnection& connection);
    static KubernetesForm newForm() { return {}; }
    // A typed token that goes to a plain http:// API server.
    static std::optional<QString> plainTextWarning(const KubernetesConnection& connection);
    static QString rowText(const KubernetesConnection& connection);
    static std::optional<QString> testRefusal(const KubernetesConnection& connection,
                                              const KubernetesConnection* saved);
    static ui::StatusText testReport(const KubernetesCluster& cluster, const KubernetesConnection& connection,
                                     const KubernetesConnection* saved);

    static QString listStatus(qint64 count);
    static QString testingText() {
        return QStringLiteral(
            "Connecting\u2026 (a kubeconfig that signs in with a cloud CLI can take a few "
            "seconds)");
    }

    // The contexts read: the context to select after it (the one selected before while it is still listed,
    // else the first current one, else none for "(the current context)"), and its report.
    static QString contextToSelect(const QString& selected, const QList<KubernetesContext>& contexts);
    static QString contextsText(qsizetype count, const QString& path);
};

struct KubernetesExtension : ConnectionFamilyCommands<KubernetesFamily> {
    // "k8s contexts [--kubeconfig <path>] --json": the contexts of a kubeconfig file (the default one for an
    // empty path; the caller trims it), in the engine's order.
    static void contexts(const QString& kubeconfig, const std::shared_ptr<ExtensionRuns>& runner,
                         Completion<QList<KubernetesContext>> completion);
};

// What the Kubernetes pane's controller needs of its form beyond the plain values: the contexts read's
// button, and the contexts it lists.
class KubernetesFormView : public ConnectionFormView<KubernetesForm> {
public:
    virtual void setReadContextsAction(std::function<void()> action) = 0;
    // Replaces the context choices: "(the current context)", then these names; selects `selected` (none:
    // the first).
    virtual void showContexts(const QStringList& names, const QString& selected) = 0;
};

class KubernetesConnectionsViewController final : public ConnectionsPaneController<KubernetesFamily> {
public:
    KubernetesConnectionsViewController(std::shared_ptr<ExtensionRuns> runs, platform::Clock& clock,
                                        ConnectionsPaneView& view, KubernetesFormView& form,
                                        QObject* parent = nullptr);

    // Lists the contexts of the typed kubeconfig; the result always applies.
    void loadContexts();

private:
    KubernetesFormView& kubernetesForm_;
};

}  // namespace quenmar

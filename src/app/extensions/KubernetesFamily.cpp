/*
 * Turns the Kubernetes form into a connection record, the record into the engine's arguments, and
 * the engine's answers into the pane's texts. record() fills the fields of one source only, a
 * kubeconfig context or a server with a token, and usesToken() then steers the commands, the
 * refusal and the warning. testsByName() is shared by testCommand() and testReport(), so that the
 * report describes the test that was really run. Reading a kubeconfig's contexts is a separate
 * path: the form's button calls loadContexts(), which checks the path, runs the engine and puts
 * the names back into the form.
 */
#include "app/extensions/KubernetesFamily.h"

#include "app/config/TypedValues.h"

#include "app/extensions/FamilyForms.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/core/ConnectionArguments.h"
#include "common/TrimBlanks.h"

#include <QRegularExpression>

namespace quenmar {

QString KubernetesFamily::introduction() {
    return QStringLiteral(
        "Quenmar reads the cluster through its API server with get and list only, never reads Secrets or "
        "ConfigMaps, never execs into a pod, and refuses an account that can change the cluster. A "
        "kubeconfig "
        "context uses its own sign-in (aws eks get-token, gke-gcloud-auth-plugin, kubelogin). quenmar k8s "
        "readiness prints a read-only role and account to create.");
}

Result<ConnectionCommand, ExtensionRunError> KubernetesFamily::saveCommand(const KubernetesConnection& c,
                                                                           const KubernetesConnection*) {
    ConnectionCommand command;
    command.arguments = QStringList{QStringLiteral("add"), c.name} + c.arguments();
    // The order of the two conditions matters: for a kubeconfig connection the token is never
    // handed over, even if the record held one. The flag only tells the engine that a token comes
    // with the run; the token is not added to the arguments here.
    if (c.usesToken() && command.handAndKeep(tokenAccount(c.name), c.token))
        command.arguments << QStringLiteral("--token-handed");
    command.arguments << c.queryTimeoutArguments();
    return command;
}

// Names the same account saveCommand() keeps the token under, "k8s/lab" for "lab", so both must go
// on using tokenAccount().
ConnectionCommand KubernetesFamily::removeCommand(const QString& name) {
    return ConnectionCommand::removal(name, {tokenAccount(name)});
}

// All three conditions are needed: an unsaved connection has no stored settings to go by, a
// kubeconfig one needs no token from here, and a typed token is tested together with the form's
// own settings.
bool KubernetesFamily::testsByName(const KubernetesConnection& c, const KubernetesConnection* saved) {
    return saved && c.usesToken() && !isNonEmpty(c.token);
}

Result<ConnectionCommand, ExtensionRunError> KubernetesFamily::testCommand(
    const KubernetesConnection& c, const KubernetesConnection* saved) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("test"), c.name};
    // Must come before the arguments are added. If "lab" is saved with server A and the form now
    // shows server B without a token, the command is just "test lab" and says nothing of B.
    if (testsByName(c, saved)) return command;
    command.arguments << c.arguments();
    // Without a typed token, this point is reached by a kubeconfig connection or by an unsaved
    // token connection, the case testRefusal() has a message for.
    if (c.usesToken() && command.hand(tokenAccount(c.name), c.token))
        command.arguments << QStringLiteral("--token-handed");
    return command;
}

// loadContexts() trims with this too, so the kubeconfig path it reads is the one record() would
// save.
QString KubernetesFamily::trimmed(const QString& text) {
    return trimSpaceSeparators(text);
}

// Refusals come in a fixed order, and the first one ends the method: name, timeout, server
// address, namespaces, context, then the file paths.
Result<KubernetesConnection, QString> KubernetesFamily::record(const KubernetesForm& form) {
    KubernetesConnection c;
    if (std::optional<QString> refusal = readName(c.name, form.name, trimmed, missingName())) return *refusal;
    // Read here so that its refusal comes right after the name's, but stored only at the end.
    const Result<std::optional<qint64>, QString> timeout =
        readQueryTimeout(form.queryTimeout, QStringLiteral("request timeout"));
    if (!timeout) return timeout.error();
    // Commas and spaces separate; a tab does not.
    for (const QString& piece : form.namespaces.split(QRegularExpression(QStringLiteral("[, ]")))) {
        if (!piece.isEmpty()) c.namespaces << piece;
    }
    const QString tokenField = QStringLiteral("the token field");
    // Any other word means kubeconfig. The fields of the source not chosen stay unset, so a token
    // left in the form does not get into a kubeconfig record.
    if (form.source == QLatin1String("token")) {
        c.source = QStringLiteral("token");
        c.server = trimmed(form.server);
        // It goes on the engine's command line: a password there is readable by every local user, and
        // text that is no address would be read as something else.
        if (auto refusal = typed_values::webAddressProblem(
                QStringLiteral("The API server URL"), c.server.value_or(QString()), tokenField,
                QStringLiteral("https://api.cluster.example:6443")))
            return *refusal;
        c.ca = trimmed(form.ca);
        // An empty choice becomes "full", the same default a new form has.
        c.verification = form.verification.isEmpty() ? QStringLiteral("full") : form.verification;
        c.token = form.token;
    } else {
        c.source = QStringLiteral("kubeconfig");
        c.kubeconfig = trimmed(form.kubeconfig);
        // An empty choice leaves the context unset, which stands for the file's current one.
        if (!form.context.isEmpty()) c.context = form.context;
    }
    // Checked one at a time so that the label, such as "namespace prod", tells which of several
    // names was refused.
    for (const QString& name : c.namespaces) {
        if (auto refusal = wordRefusal({{QStringLiteral("namespace ") + name, name}}, tokenField))
            return *refusal;
    }
    if (auto refusal = wordRefusal({{QStringLiteral("context"), c.context}}, tokenField)) return *refusal;
    if (auto refusal =
            pathRefusal({{QStringLiteral("CA file"), c.ca}, {QStringLiteral("kubeconfig"), c.kubeconfig}}))
        return *refusal;
    c.logs = form.logs;
    c.queryTimeoutSeconds = timeout.value();
    return c;
}

// The token is left empty. A saved token connection just loaded into the form is therefore tested
// by its name until a token is typed.
KubernetesForm KubernetesFamily::form(const KubernetesConnection& c) {
    KubernetesForm form;
    form.name = c.name;
    form.source = c.usesToken() ? QStringLiteral("token") : QStringLiteral("kubeconfig");
    form.kubeconfig = family_forms::text(c.kubeconfig);
    form.context = family_forms::text(c.context);
    form.server = family_forms::text(c.server);
    form.ca = family_forms::text(c.ca);
    form.verification = family_forms::text(c.verification);
    // record() splits this text at the comma and the space, so the list survives loading and
    // saving.
    form.namespaces = c.namespaces.join(QStringLiteral(", "));
    form.logs = c.logs;
    form.queryTimeout = family_forms::seconds(c.queryTimeoutSeconds);
    return form;
}

QString KubernetesFamily::rowText(const KubernetesConnection& c) {
    return c.name + QStringLiteral("   ") + c.summary();
}

// A saved connection can be tested by name and a kubeconfig has its own sign-in; only an unsaved
// token connection without a token has nothing to sign in with.
std::optional<QString> KubernetesFamily::testRefusal(const KubernetesConnection& c,
                                                     const KubernetesConnection* saved) {
    if (saved || !c.usesToken() || isNonEmpty(c.token)) return std::nullopt;
    return QStringLiteral("Type the token to test a connection that is not saved yet.");
}

ui::StatusText KubernetesFamily::testReport(const KubernetesCluster& cluster, const KubernetesConnection& c,
                                            const KubernetesConnection* saved) {
    QString text;
    // The engine tested what it holds: say so when the form shows something else.
    if (testsByName(c, saved) && c.arguments() != saved->arguments()) {
        text = QStringLiteral("Tested the saved settings of ") + c.name +
               QStringLiteral(", not the changes in the form.\n");
    }
    text += QStringLiteral("Connected. ") + cluster.description() + QStringLiteral(", as ") +
            cluster.user.value_or(cluster.account.value_or(QStringLiteral("this account")));
    text += QStringLiteral(".\nRead-only: the account cannot exec, change workloads or bind roles. Reads ");
    // Listed namespaces win over cluster-wide rights: an account that may read everything is still
    // reported as reading "prod" if the answer lists only that one.
    if (!cluster.namespaces.isEmpty()) {
        text += cluster.namespaces.join(QStringLiteral(", "));
    } else if (cluster.reads.clusterWide) {
        text += QStringLiteral("the whole cluster");
    } else {
        text += QStringLiteral("limited: the account may not list across the cluster");
    }
    text += QStringLiteral(". Live use: ") +
            (cluster.reads.metrics ? QStringLiteral("yes") : QStringLiteral("no (metrics-server)"));
    text += QStringLiteral(". Logs: ") +
            (cluster.reads.logs ? QStringLiteral("allowed") : QStringLiteral("not allowed")) +
            QLatin1Char('.');
    // A missing list and an empty one are treated alike: no mesh is mentioned.
    if (cluster.meshes && !cluster.meshes->isEmpty())
        text += QStringLiteral(" Mesh: ") + cluster.meshes->join(QStringLiteral(", ")) + QLatin1Char('.');
    if (cluster.testedNote) text += QLatin1Char(' ') + *cluster.testedNote;
    text += QLatin1Char('\n');
    if (cluster.reads.secrets)
        text += QStringLiteral("The account may read Secrets: Quenmar never does, but remove that right. ");
    if (!saved) text += QStringLiteral("Press Save Connection to keep this connection.");
    return {text, ui::Tone::secondary};
}

// Hides the inherited static function rather than overriding it, so the special text for zero
// appears only when the call goes through KubernetesFamily. Other counts keep the shared wording.
QString KubernetesFamily::listStatus(qint64 count) {
    if (count == 0) {
        return QStringLiteral(
            "No connections yet. Choose a context (Read Contexts lists them) and press Save Connection.");
    }
    return ConnectionFamilyDefaults::listStatus(count);
}

// The whole list is searched for the earlier selection before the current context is considered.
// With "prod" (current) and "dev" listed, a selected "dev" stays; a selected "old" that is gone
// gives "prod". An empty selection never matches by name.
QString KubernetesFamily::contextToSelect(const QString& selected, const QList<KubernetesContext>& contexts) {
    for (const KubernetesContext& context : contexts) {
        if (!selected.isEmpty() && context.name == selected) return selected;
    }
    for (const KubernetesContext& context : contexts) {
        if (context.current) return context.name;
    }
    return {};
}

// One context and an empty path give "1 context in the default kubeconfig."; zero takes the
// plural.
QString KubernetesFamily::contextsText(qsizetype count, const QString& path) {
    return QString::number(count) + QStringLiteral(" context") +
           (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" in ") +
           (path.isEmpty() ? QStringLiteral("the default kubeconfig") : path) + QLatin1Char('.');
}

void KubernetesExtension::contexts(const QString& kubeconfig, const std::shared_ptr<ExtensionRuns>& runner,
                                   Completion<QList<KubernetesContext>> completion) {
    QStringList arguments{QStringLiteral("contexts")};
    // For an empty path the option is left out altogether, so the engine chooses the default file
    // instead of being given an empty name.
    if (!kubeconfig.isEmpty()) arguments << QStringLiteral("--kubeconfig") << kubeconfig;
    run(arguments, std::nullopt, {}, runner,
        decodingReply<KubernetesContextsReply>(
            std::move(completion), [](KubernetesContextsReply reply) { return std::move(reply.contexts); }));
}

// The same form goes to the base class and is kept here under its wider type, which the base's
// form_ does not offer. Only a reference is kept, so the form must outlive its use here. The
// action holds a bare this and must not run once the controller is gone.
KubernetesConnectionsViewController::KubernetesConnectionsViewController(std::shared_ptr<ExtensionRuns> runs,
                                                                         platform::Clock& clock,
                                                                         ConnectionsPaneView& view,
                                                                         KubernetesFormView& form,
                                                                         QObject* parent)
    : ConnectionsPaneController(std::move(runs), clock, view, form, parent), kubernetesForm_(form) {
    kubernetesForm_.setReadContextsAction([this] { loadContexts(); });
}

void KubernetesConnectionsViewController::loadContexts() {
    const QString path = KubernetesFamily::trimmed(form_.read().kubeconfig);
    // The path goes on the engine's command line: checked as Save checks it, before anything is sent.
    if (const std::optional<QString> refusal =
            typed_values::pathProblem(QStringLiteral("The kubeconfig"), path)) {
        showError(*refusal);
        return;
    }
    // The path is captured by value, so the report names the file that was read even if the field
    // has changed since.
    KubernetesExtension::contexts(
        path, runs_, deliverOn(this, [this, path](Result<QList<KubernetesContext>, ExtensionRunError> read) {
            // On failure the form's context choices stay as they were; only the message changes.
            if (!read) {
                showError(read.error().message());
                return;
            }
            QStringList names;
            for (const KubernetesContext& context : read.value()) names << context.name;
            // The form is read again when the answer arrives, so a context picked in the meantime
            // counts. The selection is worked out before showContexts() replaces the choices it
            // came from.
            kubernetesForm_.showContexts(
                names, KubernetesFamily::contextToSelect(form_.read().context, read.value()));
            show({KubernetesFamily::contextsText(read->size(), path), ui::Tone::secondary});
        }));
}

// Concerns only a token typed now. A stored token with an empty field gives no warning here, and
// neither does a kubeconfig connection; a missing server is passed on as an empty address.
std::optional<QString> KubernetesFamily::plainTextWarning(const KubernetesConnection& c) {
    if (!c.usesToken() || !isNonEmpty(c.token)) return std::nullopt;
    return family_forms::plainHttpWarning(c.server.value_or(QString()));
}

}  // namespace quenmar

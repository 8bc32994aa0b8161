/*
 * Lays out the Kubernetes form, whose rows switch between two ways to connect: a context from a
 * kubeconfig, or a server with a token. The bound text fields are left to the base class, and
 * read() and fill() add the popups, the context and the log checkbox. showRows() does the
 * switching, after a change of source and at the end of a fill. Reading contexts is a round trip:
 * the button calls readContexts_, and names come in through showContexts(), which rebuilds the
 * context popup.
 */
#include "app/extensions/views/KubernetesConnectionForm.h"

#include "app/extensions/views/PlaceholderNote.h"

#include "app/ui/Fonts.h"
#include "app/ui/SecretKeeping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace quenmar {

namespace {

// The text of entry 0 in the context popup. read() and selectContext() know this entry by its
// position, not by its text, so it has to stay first.
const QString kCurrentContext = QStringLiteral("(the current context)");

// Item data is the word the record keeps.
QComboBox* popup(QWidget* parent, const QString& objectName,
                 const QList<std::pair<QString, QString>>& items) {
    auto* result = new QComboBox(parent);
    result->setObjectName(objectName);
    // The title is what the user sees and the word is what currentData() returns: "A server and a
    // service-account token" reads back as "token".
    for (const auto& [word, title] : items) result->addItem(title, word);
    return result;
}

// findData() gives -1 for a word it does not know, and max() turns that into the first item. For
// verification "none" selects 2, while an unknown or empty word selects 0, "full", the strictest
// choice.
void selectWord(QComboBox* popup, const QString& word) {
    popup->setCurrentIndex(std::max(0, popup->findData(word)));
}

}  // namespace

KubernetesConnectionForm::KubernetesConnectionForm(ui::Dialogs&, QWidget* parent)
    : ConnectionFormWidget(parent) {
    using F = KubernetesForm;
    QList<ui::FormRow> connection = texts_.make(
        this, {{&F::name, "nameField", QStringLiteral("Name"), QStringLiteral("name, e.g. prod")}});
    // The token entry has to stay at position 1, because the change handler below shows the token
    // rows for index 1.
    source_ = popup(this, QStringLiteral("sourcePopup"),
                    {{QStringLiteral("kubeconfig"), QStringLiteral("A context in a kubeconfig")},
                     {QStringLiteral("token"), QStringLiteral("A server and a service-account token")}});
    connection << ui::FormRow{QStringLiteral("Connect with"), source_};
    // The path field shares its row with Read Contexts.
    ui::FormRow kubeconfigRow =
        texts_
            .make(this, {{&F::kubeconfig, "kubeconfigField", QStringLiteral("Kubeconfig"),
                          QStringLiteral("~/.kube/config (the default)")}})
            .first();
    QLineEdit* kubeconfig = texts_.field(&F::kubeconfig);
    kubeconfig->setFixedWidth(ui::scaled(240));
    auto* readContexts = new QPushButton(QStringLiteral("Read Contexts"), this);
    readContexts->setObjectName(QStringLiteral("loadContextsButton"));
    // Inside a dialog a push button is auto-default, and Enter in a field could press it; this
    // keeps Enter from starting a read of the contexts.
    readContexts->setAutoDefault(false);
    // Holds the path field and the button as one control, so showRows() hides or shows them
    // together. It takes the field's place in the row, while texts_ keeps reading and filling the
    // field.
    kubeconfigRow_ = new QWidget(this);
    auto* pathRow = new QHBoxLayout(kubeconfigRow_);
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->setSpacing(ui::scaled(6));
    pathRow->addWidget(kubeconfig);
    pathRow->addWidget(readContexts);
    pathRow->addStretch(1);
    kubeconfigRow.control = kubeconfigRow_;
    context_ = new QComboBox(this);
    context_->setObjectName(QStringLiteral("contextPopup"));
    context_->addItem(kCurrentContext);
    connection << kubeconfigRow << ui::FormRow{QStringLiteral("Context"), context_};
    QList<ui::FormRow> security = texts_.make(
        this, {
                  {&F::server, "serverField", QStringLiteral("Server"),
                   QStringLiteral("https://api.cluster.example:6443")},
                  {&F::ca, "caField", QStringLiteral("CA certificate"),
                   QStringLiteral("the cluster's CA certificate file")},
                  {&F::token, "tokenField", QStringLiteral("Token"), QStringLiteral("service-account token"),
                   ui::SecretKeeping::inKeyring(
                       QStringLiteral("It is never written to a log or included in an error. Make one with: "
                                      "kubectl -n quenmar create token quenmar-reader --duration=8760h")),
                   true},
              });
    // The server closes the connection section; the certificate and the token open the security one.
    connection << security.takeFirst();
    // Kept so that showRows() can name these rows later.
    server_ = texts_.field(&F::server);
    ca_ = texts_.field(&F::ca);
    token_ = texts_.field(&F::token);
    verification_ = popup(this, QStringLiteral("verificationPopup"),
                          {{QStringLiteral("full"), QStringLiteral("Full: the certificate and the name")},
                           {QStringLiteral("certificate"), QStringLiteral("Certificate only")},
                           {QStringLiteral("none"), QStringLiteral("None (a lab only)")}});
    security << ui::FormRow{QStringLiteral("Verification"), verification_};
    QList<ui::FormRow> limits =
        texts_.make(this, {{&F::namespaces, "namespacesField", QStringLiteral("Namespaces"),
                            QStringLiteral("optional: shop, payments (empty reads the whole cluster)")}});
    logs_ = new QCheckBox(QStringLiteral("Read pod logs (masked as they are read)"), this);
    logs_->setObjectName(QStringLiteral("logsCheckbox"));
    logs_->setToolTip(
        QStringLiteral("The last lines of failing containers, to say why they stopped. Off unless turned on; "
                       "credentials in them are masked as they are read."));
    // Its placeholder is longer than the field at a larger font.
    limits.first().control = PlaceholderNote::around(texts_.field(&F::namespaces));
    // The row has no label because the checkbox carries its own text. It is appended after the
    // namespaces field was wrapped, which was done through first().
    limits << ui::FormRow{QString(), logs_};
    limits << texts_.make(
        this,
        {{&F::queryTimeout, "queryTimeoutField", QStringLiteral("Request timeout (s)"),
          QStringLiteral("20 (default)"),
          QStringLiteral("How long one API request may take, in seconds. Blank is the default, 20. An "
                         "organisation limit, if one is set, still applies and is the lower of the two.")}});
    place(
        {
            {QStringLiteral("Connection"), connection},
            {QStringLiteral("Security"), security},
            {QStringLiteral("Limits"), limits},
        },
        {.controlColumnWidth = 360});
    // currentIndexChanged also fires when code changes the index, but not when the index stays the
    // same, so fill() calls showRows() itself.
    connect(source_, &QComboBox::currentIndexChanged, this, [this](int index) { showRows(index == 1); });
    connect(readContexts, &QPushButton::clicked, this, [this] {
        // Without a callback the press does nothing.
        if (readContexts_) readContexts_();
    });
    // A new form starts on the first source, the kubeconfig. The popup got its items before the
    // handler was connected, so no signal has set the rows yet.
    showRows(false);
}

// Visibility plays no part here: a context picked earlier is returned even when the source is now
// a token.
KubernetesForm KubernetesConnectionForm::read() const {
    KubernetesForm form = ConnectionFormWidget::read();
    form.source = source_->currentData().toString();
    // Entry 0, the current context, is kept as an empty text, and so is a popup with no selection.
    // An entry "prod" at index 2 is returned as "prod".
    form.context = context_->currentIndex() > 0 ? context_->currentText() : QString();
    form.verification = verification_->currentData().toString();
    form.logs = logs_->isChecked();
    return form;
}

// The reverse of read(). An unknown source word selects the first source and also makes the
// comparison with "token" false, so popup and rows agree.
void KubernetesConnectionForm::fill(const KubernetesForm& form) {
    ConnectionFormWidget::fill(form);
    selectWord(source_, form.source);
    selectContext(form.context);
    selectWord(verification_, form.verification);
    logs_->setChecked(form.logs);
    showRows(form.source == QLatin1String("token"));
}

// Replaces the whole list, with entry 0 put back first. A `selected` name missing from `names` is
// added again by selectContext(), so a new read does not lose the connection's context.
void KubernetesConnectionForm::showContexts(const QStringList& names, const QString& selected) {
    context_->clear();
    context_->addItem(kCurrentContext);
    context_->addItems(names);
    selectContext(selected);
}

// An empty name means the current context, as in read(). With "dev" and "prod" listed at 1 and 2,
// "prod" selects 2; "old" is not found, is appended at 3 and selected there. A name added this way
// stays until showContexts() clears the popup.
void KubernetesConnectionForm::selectContext(const QString& name) {
    if (name.isEmpty()) {
        context_->setCurrentIndex(0);
        return;
    }
    // A listed connection's context the last read did not list joins the choices.
    int index = -1;
    // Starts at 1 to pass over the current-context entry, and stops at the first match, so of two
    // equal names the earlier one is selected.
    for (int i = 1; i < context_->count() && index < 0; ++i) {
        if (context_->itemText(i) == name) index = i;
    }
    if (index < 0) {
        context_->addItem(name);
        index = context_->count() - 1;
    }
    context_->setCurrentIndex(index);
}

// The kubeconfig and context rows show for one source; the server, certificate, token and
// verification rows show for the other. Name, namespaces, logs and the timeout are left alone, as
// they serve both. Going through the controls held as members, it needs those rows to have been
// placed first.
void KubernetesConnectionForm::showRows(bool token) {
    ui::GroupedForm::setRowVisible(kubeconfigRow_, !token);
    ui::GroupedForm::setRowVisible(context_, !token);
    ui::GroupedForm::setRowVisible(server_, token);
    ui::GroupedForm::setRowVisible(ca_, token, -1);
    ui::GroupedForm::setRowVisible(ca_, token);
    ui::GroupedForm::setRowVisible(token_, token);
    ui::GroupedForm::setRowVisible(verification_, token);
}

}  // namespace quenmar

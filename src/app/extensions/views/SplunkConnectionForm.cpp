#include "app/extensions/views/SplunkConnectionForm.h"

#include "app/ui/LiteralText.h"
#include "app/ui/SecretKeeping.h"

#include <QComboBox>
#include <QLabel>

namespace quenmar {

SplunkConnectionForm::SplunkConnectionForm(ui::Dialogs&, QWidget* parent) : ConnectionFormWidget(parent) {
    using F = SplunkFormFields;
    QList<ui::FormRow> deployment = texts_.make(
        this, {
                  {&F::name, "nameField", QStringLiteral("Name"), QStringLiteral("name, e.g. prod")},
                  {&F::url, "urlField", QStringLiteral("URL"), SplunkFamily::exampleURL()},
                  {&F::app, "appField", QStringLiteral("App"), QStringLiteral("search")},
                  {&F::owner, "ownerField", QStringLiteral("Owner"), QStringLiteral("nobody")},
                  {&F::searchTimeout, "timeoutField", QStringLiteral("Search timeout (s)"),
                   QStringLiteral("Default: 120 seconds (maximum 600)")},
              });
    auth_ = new QComboBox(this);
    auth_->setObjectName(QStringLiteral("authField"));
    auth_->addItems({QStringLiteral("Splunk token"), QStringLiteral("Directory login")});
    deployment << ui::FormRow{QStringLiteral("Authentication"), auth_};
    // The secret's label, placeholder and tool tip follow the authentication (showMode).
    deployment << texts_.make(this, {{&F::username, "usernameField", QStringLiteral("Username"),
                                      QStringLiteral("jane.doe@example.com")},
                                     {&F::secret, "secretField", QStringLiteral("Token"), {}, {}, true}});
    username_ = texts_.field(&F::username);
    secret_ = texts_.field(&F::secret);
    place({{QStringLiteral("Deployment"), deployment}});
    // The user's choice only: a filled form sets its mode itself.
    connect(auth_, &QComboBox::activated, this, [this](int index) { showMode(index == 1); });
    showMode(false);
}

SplunkFormFields SplunkConnectionForm::read() const {
    SplunkFormFields form = ConnectionFormWidget::read();
    form.directoryLogin = auth_->currentIndex() == 1;
    return form;
}

void SplunkConnectionForm::fill(const SplunkFormFields& form) {
    // The name filled in tells the frame whose stored token the placeholder speaks of.
    ConnectionFormWidget::fill(form);
    auth_->setCurrentIndex(form.directoryLogin ? 1 : 0);
    showMode(form.directoryLogin);
}

void SplunkConnectionForm::setSecretPlaceholder(const QString& placeholder) {
    storedToken_ = placeholder;
    showMode(auth_->currentIndex() == 1);
}

void SplunkConnectionForm::showMode(bool directoryLogin) {
    ui::GroupedForm::setRowVisible(username_, directoryLogin);
    if (QLabel* label = ui::GroupedForm::rowLabel(secret_))
        label->setText(directoryLogin ? QStringLiteral("Password") : QStringLiteral("Token"));
    if (directoryLogin) {
        secret_->setPlaceholderText(QStringLiteral("kept in the keyring once Splunk accepts it"));
        secret_->setToolTip(QStringLiteral(
            "Kept in your keyring (the desktop's Secret Service, which stores it encrypted) once Splunk "
            "accepts it, never in Quenmar's files, and used only for this connection's account and address. "
            "Leave blank to keep it."));
    } else {
        // Blank keeps a stored token; with none stored, blank would save none.
        secret_->setPlaceholderText(storedToken_.isEmpty() ? QStringLiteral("Splunk token") : storedToken_);
        // Saving hands the token to the engine, which keeps it with the deployment (it clears it only when
        // told to): the one secret kept outside the keyring.
        secret_->setToolTip(ui::literalToolTip(ui::SecretKeeping::inKeyring(QStringLiteral(
            "Saving also hands it to the engine, which keeps its own copy with this deployment's "
            "settings, in a file only you can read, in plain text. It is never written to a log "
            "or included in an error."))));
    }
}

}  // namespace quenmar

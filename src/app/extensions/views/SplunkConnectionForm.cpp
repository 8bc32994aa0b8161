#include "app/extensions/views/SplunkConnectionForm.h"

#include <QComboBox>
#include <QLabel>

namespace quenmar {

SplunkConnectionForm::SplunkConnectionForm(ui::Dialogs&, QWidget* parent) : ConnectionFormWidget(parent) {
    QLineEdit* name = formField(this, QStringLiteral("nameField"), QStringLiteral("name, e.g. prod"));
    QLineEdit* url = formField(this, QStringLiteral("urlField"), SplunkFamily::exampleURL());
    QLineEdit* app = formField(this, QStringLiteral("appField"), QStringLiteral("search"));
    QLineEdit* owner = formField(this, QStringLiteral("ownerField"), QStringLiteral("nobody"));
    QLineEdit* timeout =
        formField(this, QStringLiteral("timeoutField"), QStringLiteral("Default: 120 seconds (maximum 600)"));
    auth_ = new QComboBox(this);
    auth_->setObjectName(QStringLiteral("authField"));
    auth_->addItems({QStringLiteral("Splunk token"), QStringLiteral("Directory login")});
    username_ = formField(this, QStringLiteral("usernameField"), QStringLiteral("jane.doe@example.com"));
    secret_ = formField(this, QStringLiteral("secretField"), {});
    secret_->setEchoMode(QLineEdit::Password);
    texts_.bind(&SplunkFormFields::name, name)
        .bind(&SplunkFormFields::url, url)
        .bind(&SplunkFormFields::app, app)
        .bind(&SplunkFormFields::owner, owner)
        .bind(&SplunkFormFields::searchTimeout, timeout)
        .bind(&SplunkFormFields::username, username_)
        .bind(&SplunkFormFields::secret, secret_);
    place({{QStringLiteral("Deployment"),
            {{QStringLiteral("Name"), name},
             {QStringLiteral("URL"), url},
             {QStringLiteral("App"), app},
             {QStringLiteral("Owner"), owner},
             {QStringLiteral("Search timeout (s)"), timeout},
             {QStringLiteral("Authentication"), auth_},
             {QStringLiteral("Username"), username_},
             {QStringLiteral("Token"), secret_}}}});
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
    ConnectionFormWidget::fill(form);
    auth_->setCurrentIndex(form.directoryLogin ? 1 : 0);
    showMode(form.directoryLogin);
}

void SplunkConnectionForm::clearSecret() {
    secret_->clear();
}

void SplunkConnectionForm::showMode(bool directoryLogin) {
    ui::GroupedForm::setRowVisible(username_, directoryLogin);
    if (QLabel* label = ui::GroupedForm::rowLabel(secret_))
        label->setText(directoryLogin ? QStringLiteral("Password") : QStringLiteral("Token"));
    if (directoryLogin) {
        secret_->setPlaceholderText(QStringLiteral("kept in the Keychain once Splunk accepts it"));
        secret_->setToolTip(
            QStringLiteral("Stored in the Keychain once Splunk accepts it \u2014 never in Quenmar's files "
                           "\u2014 and used only "
                           "for this connection's account and address. Leave blank to keep it."));
    } else {
        secret_->setPlaceholderText(QStringLiteral("leave blank to keep the stored token"));
        secret_->setToolTip(
            QStringLiteral("Stored in a file only you can read, in plain text. It is never "
                           "written to a log or included in an error."));
    }
}

}  // namespace quenmar

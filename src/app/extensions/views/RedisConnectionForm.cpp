#include "app/extensions/views/RedisConnectionForm.h"

#include "app/extensions/views/TLSOptionsView.h"

#include <QCheckBox>
#include <QComboBox>

namespace quenmar {

RedisConnectionForm::RedisConnectionForm(ui::Dialogs& dialogs, QWidget* parent)
    : ConnectionFormWidget(parent) {
    QLineEdit* name = formField(this, QStringLiteral("nameField"), QStringLiteral("name, e.g. prod"));
    QLineEdit* host = formField(this, QStringLiteral("hostField"), QStringLiteral("host"));
    QLineEdit* port = formField(this, QStringLiteral("portField"), QStringLiteral("6379"));
    QLineEdit* user =
        formField(this, QStringLiteral("userField"), QStringLiteral("optional: quenmar_monitor"));
    QLineEdit* password = passwordField(this);
    password->setToolTip(
        QStringLiteral("Stored in your Keychain, not in a file. It is a monitoring credential with no rights "
                       "on your keys, and "
                       "it is never written to a log or included in an error."));
    keySample_ =
        new QCheckBox(QStringLiteral("Sample key shapes (patterns and sizes, never names or values)"), this);
    keySample_->setObjectName(QStringLiteral("keySampleCheckbox"));
    keySample_->setToolTip(QStringLiteral(
        "For questions about memory: which kinds of keys hold it, and keys of 10 MB or more. Key names are "
        "reduced to patterns before anything is kept, and no value is read. Off unless turned on; the user "
        "also "
        "needs +scan +type +memory|usage +ttl and %R~*."));
    tls_ = new TLSOptionsView(TLSModes::redisModes(), false, dialogs, this);
    tls_->certField->setToolTip(
        QStringLiteral("Redis asks every TLS client for a certificate unless the server sets "
                       "tls-auth-clients no. The key must "
                       "not be protected by a passphrase."));
    tls_->modePopup->setToolTip(
        QStringLiteral("Redis serves TLS on its own port (tls-port): choose Require or stricter for it, "
                       "Disable for the plain "
                       "port."));
    QLineEdit* queryTimeout = formField(
        this, QStringLiteral("queryTimeoutField"), QStringLiteral("10 (default)"),
        QStringLiteral("How long one command may take, in seconds. Blank is the default, 10. An organisation "
                       "limit, if one is set, still applies and is the lower of the two."));
    texts_.bind(&RedisForm::name, name)
        .bind(&RedisForm::host, host)
        .bind(&RedisForm::port, port)
        .bind(&RedisForm::user, user)
        .bind(&RedisForm::password, password)
        .bind(&RedisForm::sslCa, tls_->caField)
        .bind(&RedisForm::sslCert, tls_->certField)
        .bind(&RedisForm::sslKey, tls_->keyField)
        .bind(&RedisForm::queryTimeout, queryTimeout);
    bindControls(
        [this](RedisForm& form) {
            form.tlsMode = tls_->mode();
            form.keySample = keySample_->isChecked();
        },
        [this](const RedisForm& form) {
            tls_->load(form.tlsMode, form.sslCa, form.sslCert, form.sslKey);
            keySample_->setChecked(form.keySample);
        });
    place({
        {QStringLiteral("Connection"),
         {{QStringLiteral("Name"), name},
          {QStringLiteral("Host"), host},
          {QStringLiteral("Port"), port},
          {QStringLiteral("User"), user},
          {QStringLiteral("Password"), password},
          {QString(), keySample_, true}}},
        {QStringLiteral("Security"), tls_->rows()},
        {QStringLiteral("Limits"), {{QStringLiteral("Command timeout (s)"), queryTimeout}}},
    });
}

}  // namespace quenmar

#include "app/extensions/views/MysqlConnectionForm.h"

#include "app/extensions/views/TLSOptionsView.h"

namespace quenmar {

MysqlConnectionForm::MysqlConnectionForm(ui::Dialogs& dialogs, QWidget* parent)
    : ConnectionFormWidget(parent) {
    QLineEdit* name = formField(this, QStringLiteral("nameField"), QStringLiteral("name, e.g. prod"));
    QLineEdit* host = formField(this, QStringLiteral("hostField"), QStringLiteral("host"));
    QLineEdit* port = formField(this, QStringLiteral("portField"), QStringLiteral("3306"));
    QLineEdit* schema = formField(this, QStringLiteral("databaseField"), QStringLiteral("optional"));
    QLineEdit* user = formField(this, QStringLiteral("userField"), QStringLiteral("quenmar_monitor"));
    QLineEdit* password = passwordField(this);
    tls_ = new TLSOptionsView(TLSModes::mysqlModes(), true, dialogs, this);
    QLineEdit* queryTimeout = formField(
        this, QStringLiteral("queryTimeoutField"), QStringLiteral("15 (default)"),
        QStringLiteral(
            "How long one statement may take, in seconds. Blank is the default, 15. An organisation "
            "limit, if one is set, still applies and is the lower of the two."));
    texts_.bind(&MysqlForm::name, name)
        .bind(&MysqlForm::host, host)
        .bind(&MysqlForm::port, port)
        .bind(&MysqlForm::database, schema)
        .bind(&MysqlForm::user, user)
        .bind(&MysqlForm::password, password)
        .bind(&MysqlForm::sslCa, tls_->caField)
        .bind(&MysqlForm::sslCert, tls_->certField)
        .bind(&MysqlForm::sslKey, tls_->keyField)
        .bind(&MysqlForm::sslKeyPassphrase, tls_->passphraseField)
        .bind(&MysqlForm::queryTimeout, queryTimeout);
    bindSection(
        [this] { return tls_->mode(); },
        [this](const MysqlForm& form) { tls_->load(form.tlsMode, form.sslCa, form.sslCert, form.sslKey); });
    place({
        {QStringLiteral("Connection"),
         {{QStringLiteral("Name"), name},
          {QStringLiteral("Host"), host},
          {QStringLiteral("Port"), port},
          {QStringLiteral("Schema"), schema},
          {QStringLiteral("User"), user},
          {QStringLiteral("Password"), password}}},
        {QStringLiteral("Security"), tls_->rows()},
        {QStringLiteral("Limits"), {{QStringLiteral("Query timeout (s)"), queryTimeout}}},
    });
}

}  // namespace quenmar

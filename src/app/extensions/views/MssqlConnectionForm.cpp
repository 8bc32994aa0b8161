#include "app/extensions/views/MssqlConnectionForm.h"

#include "app/extensions/views/TLSOptionsView.h"

namespace quenmar {

MssqlConnectionForm::MssqlConnectionForm(ui::Dialogs& dialogs, QWidget* parent)
    : ConnectionFormWidget(parent) {
    QLineEdit* name = formField(this, QStringLiteral("nameField"), QStringLiteral("name, e.g. prod"));
    QLineEdit* host = formField(this, QStringLiteral("hostField"), QStringLiteral("host"));
    QLineEdit* port = formField(this, QStringLiteral("portField"), QStringLiteral("1433"));
    QLineEdit* instance = formField(this, QStringLiteral("instanceField"),
                                    QStringLiteral("optional: a named instance, instead of the port"));
    QLineEdit* database =
        formField(this, QStringLiteral("databaseField"), QStringLiteral("optional: master"));
    QLineEdit* user = formField(this, QStringLiteral("userField"), QStringLiteral("quenmar_monitor"));
    QLineEdit* password = passwordField(this);
    // The pane gives no mode: the section starts at Mandatory with the server's certificate checked.
    tls_ = new SqlServerTLSOptionsView(dialogs, this);
    QLineEdit* queryTimeout = formField(
        this, QStringLiteral("queryTimeoutField"), QStringLiteral("15 (default)"),
        QStringLiteral(
            "How long one statement may take, in seconds. Blank is the default, 15. An organisation "
            "limit, if one is set, still applies and is the lower of the two."));
    texts_.bind(&MssqlForm::name, name)
        .bind(&MssqlForm::host, host)
        .bind(&MssqlForm::port, port)
        .bind(&MssqlForm::instance, instance)
        .bind(&MssqlForm::database, database)
        .bind(&MssqlForm::user, user)
        .bind(&MssqlForm::password, password)
        .bind(&MssqlForm::sslCa, tls_->caField)
        .bind(&MssqlForm::sslServerName, tls_->hostNameField)
        .bind(&MssqlForm::queryTimeout, queryTimeout);
    bindSection([this] { return tls_->mode(); },
                [this](const MssqlForm& form) { tls_->load(form.tlsMode, form.sslCa, form.sslServerName); });
    place({
        {QStringLiteral("Connection"),
         {{QStringLiteral("Name"), name},
          {QStringLiteral("Host"), host},
          {QStringLiteral("Port"), port},
          {QStringLiteral("Instance"), instance},
          {QStringLiteral("Database"), database},
          {QStringLiteral("User"), user},
          {QStringLiteral("Password"), password}}},
        {QStringLiteral("Security"), tls_->rows()},
        {QStringLiteral("Limits"), {{QStringLiteral("Query timeout (s)"), queryTimeout}}},
    });
}

}  // namespace quenmar

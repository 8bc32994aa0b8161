#include "app/extensions/views/PostgresConnectionForm.h"

#include "app/extensions/views/TLSOptionsView.h"

namespace quenmar {

PostgresConnectionForm::PostgresConnectionForm(ui::Dialogs& dialogs, QWidget* parent)
    : ConnectionFormWidget(parent) {
    QLineEdit* name = formField(this, QStringLiteral("nameField"), QStringLiteral("name, e.g. prod"));
    QLineEdit* host = formField(this, QStringLiteral("hostField"), QStringLiteral("host"));
    QLineEdit* port = formField(this, QStringLiteral("portField"), QStringLiteral("5432"));
    QLineEdit* database = formField(this, QStringLiteral("databaseField"), QStringLiteral("database"));
    QLineEdit* user = formField(this, QStringLiteral("userField"), QStringLiteral("quenmar_monitor"));
    QLineEdit* password = passwordField(this);
    tls_ = new TLSOptionsView(TLSModes::modes(), true, dialogs, this);
    QLineEdit* bloatBudget = formField(
        this, QStringLiteral("bloatBudgetField"), QStringLiteral("5 (default)"),
        QStringLiteral(
            "How much the bloat check may make the database read for one question, in GB. Blank is "
            "the default, 5. 0 means estimates only: no measurement reads. Large values read more of "
            "the table on a busy server."));
    QLineEdit* queryTimeout = formField(
        this, QStringLiteral("queryTimeoutField"), QStringLiteral("15 (default)"),
        QStringLiteral("How long one read may run before PostgreSQL cancels it, in seconds. Blank is the "
                       "default, 15. An organisation limit can lower it; the answer says so when it does."));
    QLineEdit* resultWait = formField(
        this, QStringLiteral("resultWaitField"), QStringLiteral("60 (default)"),
        QStringLiteral(
            "How long PostgreSQL waits, inside Quenmar's read-only transaction, for a large result to "
            "reach Quenmar over a slow link or pooler before it closes the session, in seconds. Blank "
            "is the default, 60. Raise it if a big result ends with the connection closed."));
    texts_.bind(&PostgresForm::name, name)
        .bind(&PostgresForm::host, host)
        .bind(&PostgresForm::port, port)
        .bind(&PostgresForm::database, database)
        .bind(&PostgresForm::user, user)
        .bind(&PostgresForm::password, password)
        .bind(&PostgresForm::sslCa, tls_->caField)
        .bind(&PostgresForm::sslCert, tls_->certField)
        .bind(&PostgresForm::sslKey, tls_->keyField)
        .bind(&PostgresForm::sslKeyPassphrase, tls_->passphraseField)
        .bind(&PostgresForm::bloatBudget, bloatBudget)
        .bind(&PostgresForm::queryTimeout, queryTimeout)
        .bind(&PostgresForm::resultWait, resultWait);

    bindSection([this] { return tls_->mode(); },
                [this](const PostgresForm& form) {
                    tls_->load(form.tlsMode, form.sslCa, form.sslCert, form.sslKey);
                });
    // The PostgreSQL form's own numbers: the grid centred, a cap that leaves the screen less room.
    ui::GroupedForm::Numbers numbers;
    numbers.cap = {450, 200, 350};
    numbers.centred = true;
    place(
        {
            {QStringLiteral("Connection"),
             {{QStringLiteral("Name"), name},
              {QStringLiteral("Host"), host},
              {QStringLiteral("Port"), port},
              {QStringLiteral("Database"), database},
              {QStringLiteral("User"), user},
              {QStringLiteral("Password"), password}}},
            {QStringLiteral("Security"), tls_->rows()},
            {QStringLiteral("Limits"),
             {{QStringLiteral("Bloat read budget (GB)"), bloatBudget},
              {QStringLiteral("Query timeout (seconds)"), queryTimeout},
              // Two lines: the longest label would otherwise push the controls out of the form.
              {QStringLiteral("Result delivery wait\n(seconds)"), resultWait}}},
        },
        numbers, {12, 320});
}

}  // namespace quenmar

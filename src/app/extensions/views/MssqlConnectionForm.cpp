/*
 * Builds the SQL Server form in one constructor. Text rows come from tables that tie a member of
 * MssqlForm to a field; the encryption section makes its own rows and is then tied to the same
 * form by hand. Placing the groups comes last, once the rows and bindings exist.
 */
#include "app/extensions/views/MssqlConnectionForm.h"

#include "app/extensions/views/TLSOptionsView.h"

namespace quenmar {

MssqlConnectionForm::MssqlConnectionForm(ui::Dialogs& dialogs, QWidget* parent)
    : ConnectionFormWidget(parent) {
    using F = MssqlForm;
    const QList<ui::FormRow> connection = texts_.make(
        this,
        {
            {&F::name, "nameField", QStringLiteral("Name"), QStringLiteral("name, e.g. prod")},
            {&F::host, "hostField", QStringLiteral("Host"), QStringLiteral("host")},
            {&F::port, "portField", QStringLiteral("Port"), QStringLiteral("1433")},
            {&F::instance, "instanceField", QStringLiteral("Instance"),
             QStringLiteral("optional: a named instance, instead of the port")},
            {&F::database, "databaseField", QStringLiteral("Database"), QStringLiteral("optional: master")},
            {&F::user, "userField", QStringLiteral("User"), QStringLiteral("quenmar_monitor")},
            {&F::password, "passwordField", QStringLiteral("Password"), QStringLiteral("password"),
             databasePasswordTip(), true},
        });
    // The pane gives no mode: the section starts at Mandatory with the server's certificate checked.
    tls_ = new SqlServerTLSOptionsView(dialogs, this);
    const QList<ui::FormRow> limits = texts_.make(
        this,
        {{&F::queryTimeout, "queryTimeoutField", QStringLiteral("Query timeout (s)"),
          QStringLiteral("15 (default)"),
          QStringLiteral("How long one statement may take, in seconds. Blank is the default, 15. An "
                         "organisation limit, if one is set, still applies and is the lower of the two.")}});
    // The encryption section creates these two fields itself, so they are bound by pointer here
    // and not through a make() table. tls_ must already exist.
    texts_.bind(&F::sslCa, tls_->caField).bind(&F::sslServerName, tls_->hostNameField);
    // The mode is not a text field: the first function reports the section's current mode, the
    // second gives the section the mode, CA and server name together from a form.
    bindSection([this] { return tls_->mode(); },
                [this](const MssqlForm& form) { tls_->load(form.tlsMode, form.sslCa, form.sslServerName); });
    place({
        {QStringLiteral("Connection"), connection},
        {QStringLiteral("Security"), tls_->rows()},
        {QStringLiteral("Limits"), limits},
    });
}

}  // namespace quenmar

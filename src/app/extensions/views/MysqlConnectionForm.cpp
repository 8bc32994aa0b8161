/*
 * Lays out the MySQL form: connection text rows, the TLS section's rows and the timeout row, each
 * tied to MysqlForm before they are placed. The class adds nothing beyond its constructor, so
 * reading and filling are left to the base class.
 */
#include "app/extensions/views/MysqlConnectionForm.h"

#include "app/extensions/MysqlFamily.h"
#include "app/extensions/views/TLSOptionsView.h"

namespace quenmar {

MysqlConnectionForm::MysqlConnectionForm(ui::Dialogs& dialogs, QWidget* parent)
    : ConnectionFormWidget(parent) {
    using F = MysqlForm;
    const QList<ui::FormRow> connection = texts_.make(
        this, {
                  {&F::name, "nameField", QStringLiteral("Name"), QStringLiteral("name, e.g. prod")},
                  {&F::host, "hostField", QStringLiteral("Host"), QStringLiteral("host")},
                  {&F::port, "portField", QStringLiteral("Port"), QStringLiteral("3306")},
                  {&F::database, "databaseField", QStringLiteral("Schema"), QStringLiteral("optional")},
                  {&F::user, "userField", QStringLiteral("User"), QStringLiteral("quenmar_monitor")},
                  {&F::password, "passwordField", QStringLiteral("Password"), QStringLiteral("password"),
                   databasePasswordTip(), true},
              });
    // The mode list comes from MysqlFamily, so the titles shown are MySQL's; the PostgreSQL form
    // passes TLSModes::modes() to the same view.
    tls_ = new TLSOptionsView(MysqlFamily::tlsModes(), true, dialogs, this);
    const QList<ui::FormRow> limits = texts_.make(
        this,
        {{&F::queryTimeout, "queryTimeoutField", QStringLiteral("Query timeout (s)"),
          QStringLiteral("15 (default)"),
          QStringLiteral("How long one statement may take, in seconds. Blank is the default, 15. An "
                         "organisation limit, if one is set, still applies and is the lower of the two.")}});
    // One call ties the TLS section to the form, where the SQL Server form binds fields and mode
    // separately. It dereferences tls_, so the section has to be made first.
    bindTLS(*tls_);
    place({
        {QStringLiteral("Connection"), connection},
        {QStringLiteral("Security"), tls_->rows()},
        {QStringLiteral("Limits"), limits},
    });
}

}  // namespace quenmar

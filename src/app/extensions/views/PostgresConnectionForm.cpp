/*
 * Builds the PostgreSQL form: connection rows, the TLS section and three limits, each tied to
 * PostgresForm. The constructor makes the rows, binds the TLS section and then places the groups;
 * tls() in the header hands that section out afterwards.
 */
#include "app/extensions/views/PostgresConnectionForm.h"

#include "app/extensions/views/TLSOptionsView.h"

namespace quenmar {

PostgresConnectionForm::PostgresConnectionForm(ui::Dialogs& dialogs, QWidget* parent)
    : ConnectionFormWidget(parent) {
    using F = PostgresForm;
    // The password row alone carries a tip and the trailing true; the other rows leave both at
    // their defaults.
    const QList<ui::FormRow> connection = texts_.make(
        this, {
                  {&F::name, "nameField", QStringLiteral("Name"), QStringLiteral("name, e.g. prod")},
                  {&F::host, "hostField", QStringLiteral("Host"), QStringLiteral("host")},
                  {&F::port, "portField", QStringLiteral("Port"), QStringLiteral("5432")},
                  {&F::database, "databaseField", QStringLiteral("Database"), QStringLiteral("database")},
                  {&F::user, "userField", QStringLiteral("User"), QStringLiteral("quenmar_monitor")},
                  {&F::password, "passwordField", QStringLiteral("Password"), QStringLiteral("password"),
                   databasePasswordTip(), true},
              });
    // The modes come from TLSModes itself, not from the family as in the MySQL form.
    tls_ = new TLSOptionsView(TLSModes::modes(), true, dialogs, this);
    // The defaults are placeholders, not text: an untouched field is empty and does not read as 5,
    // 15 or 60. Blank and 0 are different answers for the bloat budget, since blank stands for 5
    // GB and 0 for estimates with no measurement reads, so keep them apart when changing this row.
    const QList<ui::FormRow> limits = texts_.make(
        this,
        {
            {&F::bloatBudget, "bloatBudgetField", QStringLiteral("Bloat read budget (GB)"),
             QStringLiteral("5 (default)"),
             QStringLiteral("How much the bloat check may make the database read for one question, in GB. "
                            "Blank is the default, 5. 0 means estimates only: no measurement reads. Large "
                            "values read more of the table on a busy server.")},
            {&F::queryTimeout, "queryTimeoutField", QStringLiteral("Query timeout (seconds)"),
             QStringLiteral("15 (default)"),
             QStringLiteral(
                 "How long one read may run before PostgreSQL cancels it, in seconds. Blank is the "
                 "default, 15. An organisation limit can lower it; the answer says so when it "
                 "does.")},
            // Two lines: the longest label would otherwise push the controls out of the form.
            {&F::resultWait, "resultWaitField", QStringLiteral("Result delivery wait\n(seconds)"),
             QStringLiteral("60 (default)"),
             QStringLiteral("How long PostgreSQL waits, inside Quenmar's read-only transaction, for a large "
                            "result to reach Quenmar over a slow link or pooler before it closes the "
                            "session, in seconds. Blank is the default, 60. Raise it if a big result ends "
                            "with the connection closed.")},
        });
    // Takes the section by reference, so tls_ must have been created above.
    bindTLS(*tls_);
    place({{QStringLiteral("Connection"), connection},
           {QStringLiteral("Security"), tls_->rows()},
           {QStringLiteral("Limits"), limits}},
          {12, 320});
}

}  // namespace quenmar

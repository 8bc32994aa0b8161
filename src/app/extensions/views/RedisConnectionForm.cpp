/*
 * Builds the whole Redis form in its constructor. Text rows come from tables that pair each box
 * with a member of RedisForm, the TLS controls from a TLSOptionsView, and the key-sample box is
 * made by hand. That box is tied to the form by two lambdas given to bindTLS, and place then lays
 * the rows out in three titled groups. Reading and filling stay with the ConnectionFormWidget
 * base.
 */
#include "app/extensions/views/RedisConnectionForm.h"

#include "app/extensions/RedisFamily.h"
#include "app/extensions/views/TLSOptionsView.h"
#include "app/ui/SecretKeeping.h"

#include <QCheckBox>
#include <QComboBox>

namespace quenmar {

RedisConnectionForm::RedisConnectionForm(ui::Dialogs& dialogs, QWidget* parent)
    : ConnectionFormWidget(parent) {
    using F = RedisForm;
    // Each entry names the RedisForm member its box stands for, so a new text setting needs an
    // entry here and no code of its own for reading or filling.
    QList<ui::FormRow> connection = texts_.make(
        this,
        {
            {&F::name, "nameField", QStringLiteral("Name"), QStringLiteral("name, e.g. prod")},
            {&F::host, "hostField", QStringLiteral("Host"), QStringLiteral("host")},
            {&F::port, "portField", QStringLiteral("Port"), QStringLiteral("6379")},
            {&F::user, "userField", QStringLiteral("User"), QStringLiteral("optional: quenmar_monitor")},
            {&F::password, "passwordField", QStringLiteral("Password"), QStringLiteral("password"),
             ui::SecretKeeping::inKeyring(
                 QStringLiteral("It is a monitoring credential with no rights on your keys, and it is never "
                                "written to a log or included in an error.")),
             true},
        });
    keySample_ =
        new QCheckBox(QStringLiteral("Sample key shapes (patterns and sizes, never names or values)"), this);
    keySample_->setObjectName(QStringLiteral("keySampleCheckbox"));
    keySample_->setToolTip(QStringLiteral(
        "For questions about memory: which kinds of keys hold it, and keys of 10 MB or more. Key names are "
        "reduced to patterns before anything is kept, and no value is read. Off unless turned on; the user "
        "also "
        "needs +scan +type +memory|usage +ttl and %R~*."));
    connection.append({QString(), keySample_, true});
    // The false leaves passphraseField null and its row out of rows(). The TLS view's constructor
    // sets general tool tips on these controls, so the Redis wording has to be set after it.
    tls_ = new TLSOptionsView(RedisFamily::tlsModes(), false, dialogs, this);
    tls_->certField->setToolTip(
        QStringLiteral("Redis asks every TLS client for a certificate unless the server sets "
                       "tls-auth-clients no. The key must "
                       "not be protected by a passphrase."));
    tls_->modePopup->setToolTip(
        QStringLiteral("Redis serves TLS on its own port (tls-port): choose Require or stricter for it, "
                       "Disable for the plain "
                       "port."));
    const QList<ui::FormRow> limits = texts_.make(
        this,
        {{&F::queryTimeout, "queryTimeoutField", QStringLiteral("Command timeout (s)"),
          QStringLiteral("10 (default)"),
          QStringLiteral("How long one command may take, in seconds. Blank is the default, 10. An "
                         "organisation limit, if one is set, still applies and is the lower of the two.")}});
    // The key-sample box is no text field, so the tables do not cover it: the first lambda copies
    // its state into the form, the second sets it from one. Without them the choice would be
    // neither saved nor shown again.
    bindTLS(
        *tls_, [this](RedisForm& form) { form.keySample = keySample_->isChecked(); },
        [this](const RedisForm& form) { keySample_->setChecked(form.keySample); });
    place({
        {QStringLiteral("Connection"), connection},
        {QStringLiteral("Security"), tls_->rows()},
        {QStringLiteral("Limits"), limits},
    });
}

}  // namespace quenmar

/*
 * Lays out the InfluxDB form and fits its controls to the chosen authentication and the typed URL.
 * Text fields are made and bound through texts_, while the two popups are carried over by the pair
 * of functions given to bindControls(). applyRules() asks InfluxFamily which controls apply and
 * passes the answer to controls_, so the decision itself lies outside this class.
 */
#include "app/extensions/views/InfluxConnectionForm.h"

#include "app/extensions/views/PlaceholderNote.h"

#include "app/ui/SecretKeeping.h"
#include "app/ui/views/TonedLabel.h"

#include <QComboBox>

namespace quenmar {

InfluxConnectionForm::InfluxConnectionForm(ui::Dialogs&, QWidget* parent) : ConnectionFormWidget(parent) {
    using Family = InfluxFamily;
    using F = InfluxForm;
    QList<ui::FormRow> connection = texts_.make(
        this, {{&F::name, "nameField", QStringLiteral("Name"), QStringLiteral("name, e.g. monitoring")},
               {&F::url, "urlField", QStringLiteral("URL"), Family::exampleURL()}});
    ui::TonedLabel* warning = WebConnectionControls::makeWarning(this);
    auth_ = choicePopup(this, QStringLiteral("authPopup"), Family::authKinds());
    // Rows appear in the order they are appended: the warning, without a label, comes right under
    // the URL.
    connection << ui::FormRow{QString(), warning} << ui::FormRow{QStringLiteral("Authentication"), auth_};
    connection << texts_.make(
        this, {
                  {&F::user, "userField", QStringLiteral("User"), QStringLiteral("1.x user")},
                  {&F::secret, "secretField", QStringLiteral("Token or password"),
                   QStringLiteral("API token or password"),
                   ui::SecretKeeping::inKeyring(
                       QStringLiteral("It is never written to a log or included in an error.")),
                   true},
                  {&F::org, "orgField", QStringLiteral("Organisation"),
                   QStringLiteral("optional (2.x): organisation name")},
                  {&F::database, "databaseField", QStringLiteral("Default database"),
                   QStringLiteral("optional: the bucket or database a question is about when it names none")},
              });
    QList<ui::FormRow> security = texts_.make(
        this, {{&F::sslCa, "caField", QStringLiteral("CA certificate"),
                QStringLiteral("optional: /path/to/ca.crt for a private certificate authority")}});
    // Both placeholders are longer than their fields at a larger font.
    for (QList<ui::FormRow>* rows : {&connection, &security}) {
        // Only the last row of each list is wrapped, here the default database and the CA
        // certificate. This has to happen before the Verification row joins `security`, or last()
        // would be a combo box and the cast to QLineEdit would be wrong. The wrapper replaces the
        // row's control; texts_ still holds the field itself.
        ui::FormRow& last = rows->last();
        last.control = PlaceholderNote::around(static_cast<QLineEdit*>(last.control));
    }
    tlsMode_ = choicePopup(this, QStringLiteral("tlsPopup"), Family::tlsModes());
    security << ui::FormRow{QStringLiteral("Verification"), tlsMode_};
    const QList<ui::FormRow> limits = texts_.make(
        this,
        {{&F::queryTimeout, "queryTimeoutField", QStringLiteral("Request timeout (s)"),
          QStringLiteral("30 (default)"),
          QStringLiteral("How long one request may take, in seconds. Blank is the default, 30. An "
                         "organisation limit, if one is set, still applies and is the lower of the two.")}});
    url_ = texts_.field(&F::url);
    // The fields can be looked up only after make() has bound them; before that field() returns
    // null. The CA field and the verification popup form one group.
    controls_ = {
        texts_.field(&F::user), texts_.field(&F::secret), {texts_.field(&F::sslCa), tlsMode_}, warning};

    // The first function reads the popups into the form, the second sets them from it. Both go by
    // position in the same InfluxFamily list that filled the popup. The rules run last, once
    // authentication is set.
    bindControls(
        [this](InfluxForm& form) {
            form.auth = TLSModes::valueAt(Family::authKinds(), auth_->currentIndex());
            form.tlsMode = TLSModes::valueAt(Family::tlsModes(), tlsMode_->currentIndex());
        },
        [this](const InfluxForm& form) {
            auth_->setCurrentIndex(TLSModes::indexOf(Family::authKinds(), form.auth));
            tlsMode_->setCurrentIndex(TLSModes::indexOf(Family::tlsModes(), form.tlsMode));
            applyRules();
        });
    // activated and textEdited fire for the user's actions, not for setCurrentIndex() or
    // setText(), so filling the form does not run the rules on half-set controls.
    connect(auth_, &QComboBox::activated, this, [this] { applyRules(); });
    connect(url_, &QLineEdit::textEdited, this, [this] { applyRules(); });

    place({
        {QStringLiteral("Connection"), connection},
        {QStringLiteral("Security"), security},
        {QStringLiteral("Limits"), limits},
    });
    // Gives a form that has not been filled yet a state that matches its first values.
    applyRules();
}

void InfluxConnectionForm::applyRules() {
    controls_.show(InfluxFamily::controls(TLSModes::valueAt(InfluxFamily::authKinds(), auth_->currentIndex()),
                                          url_->text()));
}

}  // namespace quenmar

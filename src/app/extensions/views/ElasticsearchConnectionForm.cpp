/*
 * Builds the Elasticsearch form in one pass: the constructor makes the text rows, the popups, the
 * certificate fields and the capacity editor, binds them to the form's values, and places them in
 * sections last. Text values travel through `texts_`, while the popups and the capacity profiles
 * travel through the two callbacks given to `bindControls`. What the user sees of the credentials,
 * the certificates and the URL warning is settled in `applyRules`, from the chosen authentication
 * and the URL text. It reads `auth_`, `url_` and `controls_`, so all three must be set before it
 * first runs.
 */
#include "app/extensions/views/ElasticsearchConnectionForm.h"

#include "app/extensions/views/HardwareCapacityView.h"
#include "app/extensions/views/TLSOptionsView.h"
#include "app/ui/SecretKeeping.h"
#include "app/ui/views/TonedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

namespace quenmar {

ElasticsearchConnectionForm::ElasticsearchConnectionForm(ui::Dialogs& dialogs, platform::Clock& clock,
                                                         QWidget* parent)
    : ConnectionFormWidget(parent) {
    using Family = ElasticsearchFamily;
    using F = ElasticsearchForm;
    QList<ui::FormRow> connection =
        texts_.make(this, {{&F::name, "nameField", QStringLiteral("Name"), QStringLiteral("name, e.g. prod")},
                           {&F::url, "urlField", QStringLiteral("URL"), Family::exampleURL()}});
    // The warning gets a row without a label, between the URL it speaks about and the
    // authentication popup.
    ui::TonedLabel* warning = WebConnectionControls::makeWarning(this);
    auth_ = choicePopup(this, QStringLiteral("authPopup"), Family::authKinds());
    connection << ui::FormRow{QString(), warning} << ui::FormRow{QStringLiteral("Authentication"), auth_};
    // A second call, so that these rows are appended after the popup; the grid is given the rows
    // in the order of this list.
    connection << texts_.make(
        this, {
                  {&F::user, "userField", QStringLiteral("User"), QStringLiteral("quenmar_monitor")},
                  {&F::secret, "secretField", QStringLiteral("Secret"),
                   QStringLiteral("API key (encoded, or id:key) or password"),
                   ui::SecretKeeping::inKeyring(
                       QStringLiteral("It is never written to a log or included in an error.")),
                   true},
              });

    // Only the section's certificate and key fields and its chooser serve here; its mode controls never show.
    certificates_ = new TLSOptionsView(TLSModes::modes(), false, dialogs, this);
    // A child hidden explicitly stays hidden when Qt shows its parent, so hiding once here is
    // enough.
    certificates_->modePopup->hide();
    certificates_->insecureCheckbox->hide();
    QLineEdit* ca = certificates_->caField;
    ca->setPlaceholderText(QStringLiteral("optional: /path/to/ca.crt for a private certificate authority"));
    ca->setToolTip({});
    verification_ = choicePopup(this, QStringLiteral("verificationPopup"), Family::verifications());
    verification_->setToolTip(
        QStringLiteral("Certificate checks the CA but not the name: for connecting by IP address to a "
                       "certificate issued for "
                       "host names."));
    const QList<ui::FormRow> limits = texts_.make(
        this,
        {
            {&F::logIndices, "logIndicesField", QStringLiteral("Log indices"),
             QStringLiteral("optional: logs-*, winlogbeat-*"),
             QStringLiteral("Whitelisted indices for bounded log-content investigations on this connection. "
                            "Broad issue questions may inspect these indices within the requested time "
                            "range, using observed fields and limited examples. Give the account read on "
                            "these indices only. Empty: cluster operational checks only; log content is not "
                            "examined.")},
            {&F::queryTimeout, "queryTimeoutField", QStringLiteral("Request timeout (s)"),
             QStringLiteral("15 (default)"),
             QStringLiteral("How long one request may take, in seconds. Blank is the default, 15. An "
                            "organisation limit, if one is set, still applies and is the lower of the two.")},
        });
    capacity_ = new HardwareCapacityView(clock, dialogs, this);
    // Its row has no label of its own, only the section's heading.
    capacity_->table()->setAccessibleName(QStringLiteral("Hardware capacity"));

    // The fields exist only since the `make` calls above, so they are looked up by their form
    // member here and not earlier.
    url_ = texts_.field(&F::url);
    // Filled by position: user, secret, the certificate controls, then the warning. A swapped pair
    // of fields would still compile and put the rules on the wrong control.
    controls_ = {texts_.field(&F::user),
                 texts_.field(&F::secret),
                 {ca, certificates_->certField, certificates_->keyField, verification_},
                 warning};
    // Choose… buttons go with their fields.
    QWidget* caChooser = certificates_->chooser(ca);
    QWidget* certChooser = certificates_->chooser(certificates_->certField);
    QWidget* keyChooser = certificates_->chooser(certificates_->keyField);
    // The choosers join the same list as their fields, so a rule on the certificates reaches both.
    // The grid below is given the choosers, not the bare fields.
    controls_.certificates << caChooser << certChooser << keyChooser;

    // Bound by hand because `bindTLS` expects members named `sslCa`, `sslCert` and `sslKey` and
    // reads a mode, whereas this form takes its verification from a popup.
    texts_.bind(&F::ca, ca).bind(&F::cert, certificates_->certField).bind(&F::key, certificates_->keyField);
    bindControls(
        [this](ElasticsearchForm& form) {
            // The popup was made from this same list, so its index is the list's index: choosing
            // the second entry, index 1, stores the value of the list's second kind. Both sides
            // must keep using one list in one order.
            form.auth = TLSModes::valueAt(Family::authKinds(), auth_->currentIndex());
            form.verification = TLSModes::valueAt(Family::verifications(), verification_->currentIndex());
            form.capacityProfiles = capacity_->profiles();
        },
        [this](const ElasticsearchForm& form) {
            // `fill` has already set the text fields when this runs, so the rules below see the
            // new URL as well as the new authentication. Setting an index from code does not emit
            // `activated`, which is why `applyRules` is called explicitly at the end.
            auth_->setCurrentIndex(TLSModes::indexOf(Family::authKinds(), form.auth));
            verification_->setCurrentIndex(TLSModes::indexOf(Family::verifications(), form.verification));
            capacity_->setProfiles(form.capacityProfiles);
            applyRules();
        });
    // `activated` and `textEdited` are emitted for the user's own changes only, so filling the
    // form never runs the rules on a half-filled state.
    connect(auth_, &QComboBox::activated, this, [this] { applyRules(); });
    connect(url_, &QLineEdit::textEdited, this, [this] { applyRules(); });

    // Called once, after every control exists: it creates the container that `setLocked` enables
    // and disables, and installs the widget's layout.
    place({
        {QStringLiteral("Connection"), connection},
        {QStringLiteral("Security"),
         {{QStringLiteral("CA certificate"), caChooser},
          {QStringLiteral("Client certificate"), certChooser},
          {QStringLiteral("Client key"), keyChooser},
          {QStringLiteral("Verification"), verification_}}},
        {QStringLiteral("Limits"), limits},
        {QStringLiteral("Hardware capacity"), {{QString(), capacity_, true}}},
    });
    // Brings the controls in line with the initial popup choice and URL, since a new form may be
    // shown before anything fills it.
    applyRules();
}

void ElasticsearchConnectionForm::applyRules() {
    controls_.show(ElasticsearchFamily::controls(
        TLSModes::valueAt(ElasticsearchFamily::authKinds(), auth_->currentIndex()), url_->text()));
}

}  // namespace quenmar

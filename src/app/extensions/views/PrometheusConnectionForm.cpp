/*
 * Builds the Prometheus form and keeps the controls that are not text fields in step with
 * PrometheusForm. Text rows are tied through texts_; the two pop-ups, the checkbox and the
 * capacity table go through a pair of functions given to bindControls(), one for reading and one
 * for filling. The chosen backend also decides the timeout placeholder, and setLocked() switches a
 * fixed list of controls on or off.
 */
#include "app/extensions/views/PrometheusConnectionForm.h"

#include "app/extensions/views/HardwareCapacityView.h"
#include "app/extensions/views/WebConnectionControls.h"
#include "app/ui/SecretKeeping.h"
#include "app/ui/views/TonedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quenmar {

PrometheusConnectionForm::PrometheusConnectionForm(ui::Dialogs& dialogs, platform::Clock& clock,
                                                   QWidget* parent)
    : ConnectionFormWidget(parent) {
    using Family = PrometheusFamily;
    using F = PrometheusForm;
    // Built up in the order shown, in several make() calls, so that the pop-ups and the checkbox
    // can sit between text rows.
    QList<ui::FormRow> server =
        texts_.make(this, {{&F::name, "nameField", QStringLiteral("Name"), QStringLiteral("name, e.g. prod")},
                           {&F::url, "urlField", QStringLiteral("URL"), Family::exampleURL()}});
    backend_ = choicePopup(this, QStringLiteral("backendPopup"), Family::backends());
    server << ui::FormRow{QStringLiteral("Backend"), backend_};
    // This row starts with the placeholder for an empty backend; the fill function below or a
    // choice in the pop-up replaces it.
    server << texts_.make(
        this,
        {{&F::queryTimeout, "queryTimeoutField", QStringLiteral("Query timeout (s)"),
          Family::timeoutPlaceholder(QString()),
          QStringLiteral("Monitoring request timeout: 1\u2013120 seconds. Leave blank for the backend "
                         "default. Separate from the LLM timeout; the investigation's total limit still "
                         "applies.")}});
    // Kept because its placeholder changes later. The field exists only once make() has run.
    queryTimeout_ = texts_.field(&F::queryTimeout);
    quantiles_ = choicePopup(this, QStringLiteral("quantilesPopup"), Family::quantileChoices());
    quantiles_->setToolTip(QStringLiteral(
        "Which latency quantiles a histogram is read at. p95 by default; both doubles those queries."));
    burstAccuracy_ = new QCheckBox(QStringLiteral("Accurate burst height on 3- and 7-day questions"), this);
    burstAccuracy_->setObjectName(QStringLiteral("burstAccuracyCheckbox"));
    burstAccuracy_->setToolTip(QStringLiteral(
        "Off by default. On long windows a counter's short burst is averaged over the 5\u201310 minute step "
        "and looks smaller than it was. On reads its true height with a subquery, about ten times the work "
        "for the server."));
    server << ui::FormRow{QStringLiteral("Histograms"), quantiles_} << ui::FormRow{QString(), burstAccuracy_};
    server << texts_.make(
        this,
        {
            {&F::token, "tokenField", QStringLiteral("Token"),
             QStringLiteral("bearer token, if one is needed"),
             ui::SecretKeeping::inKeyring(
                 QStringLiteral("It is never written to a log or included in an error.")),
             true},
            {&F::alertmanager, "alertmanagerField", QStringLiteral("Alertmanager URL"),
             QStringLiteral("optional, e.g. ") + Family::exampleAlertmanagerURL(),
             QStringLiteral("Silences live in Alertmanager, a separate server. Fill this in to list silences "
                            "and to show which alerts are silenced or inhibited. Quenmar reads only this "
                            "address; it never contacts an Alertmanager it merely finds.")},
        });
    auto* thanosNote = new ui::NoteLabel(
        QStringLiteral("Thanos requests raw data and rejects partial responses. Missing raw history remains "
                       "unknown. A connection test checks the API, not the health of every backing store."),
        this);
    thanosNote->setObjectName(QStringLiteral("thanosNote"));
    capacity_ = new HardwareCapacityView(clock, dialogs, this);
    // Its row has no label of its own, only the section's heading.
    capacity_->table()->setAccessibleName(QStringLiteral("Hardware capacity"));
    // The controls setLocked() disables, with the capacity table left out so that it stays usable.
    // A new control missing from this list would stay editable while the form is locked.
    lockable_ = {texts_.field(&F::name),
                 texts_.field(&F::url),
                 backend_,
                 queryTimeout_,
                 quantiles_,
                 burstAccuracy_,
                 texts_.field(&F::token),
                 texts_.field(&F::alertmanager)};

    // The first function writes the controls into a form, the second does the reverse. A control
    // handled in one and not the other would lose its value on a round trip.
    bindControls(
        [this](PrometheusForm& form) {
            // The pop-up's index is a position in Family::backends(), the list it was made from,
            // so reading and filling must use that same list: index 0 gives the first backend's
            // value, and indexOf() leads back to 0.
            form.backend = TLSModes::valueAt(Family::backends(), backend_->currentIndex());
            form.quantiles = TLSModes::valueAt(Family::quantileChoices(), quantiles_->currentIndex());
            form.burstAccuracy = burstAccuracy_->isChecked();
            form.capacityProfiles = capacity_->profiles();
        },
        [this](const PrometheusForm& form) {
            backend_->setCurrentIndex(TLSModes::indexOf(Family::backends(), form.backend));
            quantiles_->setCurrentIndex(TLSModes::indexOf(Family::quantileChoices(), form.quantiles));
            burstAccuracy_->setChecked(form.burstAccuracy);
            capacity_->setProfiles(form.capacityProfiles);
            // setCurrentIndex() does not emit activated, so the placeholder is brought up to date
            // by hand, after the backend is set.
            showTimeoutPlaceholder();
        });
    connect(backend_, &QComboBox::activated, this, [this] { showTimeoutPlaceholder(); });

    place({
        {QStringLiteral("Server"), server},
        {QStringLiteral("Hardware capacity"), {{QString(), capacity_, true}}},
    });
    // Under the whole form, whatever the backend.
    static_cast<QVBoxLayout*>(layout())->addWidget(thanosNote);
}

void PrometheusConnectionForm::setLocked(bool locked) {
    for (QWidget* control : lockable_) control->setEnabled(!locked);
}

// Reads the backend from the pop-up, not from a form, so a new choice shows its own timeout hint
// at once.
void PrometheusConnectionForm::showTimeoutPlaceholder() {
    queryTimeout_->setPlaceholderText(PrometheusFamily::timeoutPlaceholder(
        TLSModes::valueAt(PrometheusFamily::backends(), backend_->currentIndex())));
}

}  // namespace quenmar

#include "app/extensions/views/InfluxConnectionForm.h"

#include "app/ui/views/TonedLabel.h"

#include <QComboBox>

namespace quenmar {

InfluxConnectionForm::InfluxConnectionForm(ui::Dialogs&, QWidget* parent) : ConnectionFormWidget(parent) {
    using Family = InfluxFamily;
    QLineEdit* name = formField(this, QStringLiteral("nameField"), QStringLiteral("name, e.g. monitoring"));
    url_ = formField(this, QStringLiteral("urlField"), QStringLiteral("http://influx.example.com:8086"));
    ui::TonedLabel* warning = WebConnectionControls::makeWarning(this);
    auth_ = choicePopup(this, QStringLiteral("authPopup"), Family::authKinds());
    QLineEdit* user = formField(this, QStringLiteral("userField"), QStringLiteral("1.x user"));
    QLineEdit* secret = formField(
        this, QStringLiteral("secretField"), QStringLiteral("API token or password"),
        QStringLiteral(
            "Stored in your Keychain, not in a file. It is never written to a log or included in an "
            "error."));
    secret->setEchoMode(QLineEdit::Password);
    QLineEdit* org =
        formField(this, QStringLiteral("orgField"), QStringLiteral("optional (2.x): organisation name"));
    QLineEdit* database =
        formField(this, QStringLiteral("databaseField"),
                  QStringLiteral("optional: the bucket or database a question is about when it names none"));
    QLineEdit* ca =
        formField(this, QStringLiteral("caField"),
                  QStringLiteral("optional: /path/to/ca.crt for a private certificate authority"));
    tlsMode_ = choicePopup(this, QStringLiteral("tlsPopup"), Family::tlsModes());
    QLineEdit* queryTimeout = formField(
        this, QStringLiteral("queryTimeoutField"), QStringLiteral("30 (default)"),
        QStringLiteral("How long one request may take, in seconds. Blank is the default, 30. An organisation "
                       "limit, if one is set, still applies and is the lower of the two."));
    controls_ = {user, secret, {ca, tlsMode_}, warning};

    texts_.bind(&InfluxForm::name, name)
        .bind(&InfluxForm::url, url_)
        .bind(&InfluxForm::user, user)
        .bind(&InfluxForm::secret, secret)
        .bind(&InfluxForm::org, org)
        .bind(&InfluxForm::database, database)
        .bind(&InfluxForm::sslCa, ca)
        .bind(&InfluxForm::queryTimeout, queryTimeout);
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
    connect(auth_, &QComboBox::activated, this, [this] { applyRules(); });
    connect(url_, &QLineEdit::textEdited, this, [this] { applyRules(); });

    place({
        {QStringLiteral("Connection"),
         {{QStringLiteral("Name"), name},
          {QStringLiteral("URL"), url_},
          {QString(), warning},
          {QStringLiteral("Authentication"), auth_},
          {QStringLiteral("User"), user},
          {QStringLiteral("Token or password"), secret},
          {QStringLiteral("Organisation"), org},
          {QStringLiteral("Default database"), database}}},
        {QStringLiteral("Security"),
         {{QStringLiteral("CA certificate"), ca}, {QStringLiteral("Verification"), tlsMode_}}},
        {QStringLiteral("Limits"), {{QStringLiteral("Request timeout (s)"), queryTimeout}}},
    });
    applyRules();
}

void InfluxConnectionForm::applyRules() {
    controls_.show(InfluxFamily::controls(TLSModes::valueAt(InfluxFamily::authKinds(), auth_->currentIndex()),
                                          url_->text()));
}

}  // namespace quenmar

#pragma once

// The InfluxDB connection form: Connection (name, URL with its warning, authentication, user, token or
// password, organisation, default database), Security (a typed CA path and the verification popup) and
// Limits (request timeout). Authentication and URL rules run on the user's own changes and after the form
// is filled.

#include "app/extensions/InfluxFamily.h"
#include "app/extensions/views/ConnectionFormWidget.h"
#include "app/extensions/views/WebConnectionControls.h"

class QComboBox;

namespace quenmar {

namespace ui {
class Dialogs;
}

class InfluxConnectionForm final : public ConnectionFormWidget<InfluxForm> {
public:
    explicit InfluxConnectionForm(ui::Dialogs& dialogs, QWidget* parent = nullptr);

private:
    void applyRules();

    QLineEdit* url_;
    QComboBox* auth_;
    QComboBox* tlsMode_;
    WebConnectionControls controls_;
};

}  // namespace quenmar

#pragma once

// The Elasticsearch connection form: Connection (name, URL with its warning, authentication, user, secret),
// Security (CA, client certificate and key with Choose… buttons, verification), Limits (log indices,
// request timeout) and Hardware capacity (the capacity table). Authentication and URL rules run on the
// user's own changes and after the form is filled.

#include "app/extensions/ElasticsearchFamily.h"
#include "app/extensions/views/ConnectionFormWidget.h"
#include "app/extensions/views/WebConnectionControls.h"

class QComboBox;

namespace quenmar {

namespace platform {
class Clock;
}
namespace ui {
class Dialogs;
}

class HardwareCapacityView;
class TLSOptionsView;

class ElasticsearchConnectionForm final : public ConnectionFormWidget<ElasticsearchForm> {
public:
    ElasticsearchConnectionForm(ui::Dialogs& dialogs, platform::Clock& clock, QWidget* parent = nullptr);

private:
    void applyRules();

    QLineEdit* url_;
    QComboBox* auth_;
    QComboBox* verification_;
    TLSOptionsView* certificates_;
    HardwareCapacityView* capacity_;
    WebConnectionControls controls_;
};

}  // namespace quenmar

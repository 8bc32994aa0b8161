#pragma once

// The Splunk connection form: name, management URL, app, owner, search timeout, and either a Splunk token
// or a directory login (user name and password); the secret row's label, placeholder and tooltip follow the
// choice.

#include "app/extensions/SplunkFamily.h"
#include "app/extensions/views/ConnectionFormWidget.h"

class QComboBox;

namespace quenmar {

namespace ui {
class Dialogs;
}

class SplunkConnectionForm final : public ConnectionFormWidget<SplunkFormFields> {
public:
    explicit SplunkConnectionForm(ui::Dialogs& dialogs, QWidget* parent = nullptr);

    SplunkFormFields read() const override;
    void fill(const SplunkFormFields& form) override;
    // The frame's word on the stored token of the name in the form: "leave blank to keep the stored token"
    // only while one is.
    void setSecretPlaceholder(const QString& placeholder) override;

private:
    void showMode(bool directoryLogin);

    QComboBox* auth_;
    QLineEdit* username_;
    QLineEdit* secret_;
    QString storedToken_;
};

}  // namespace quenmar

#pragma once

// The Kubernetes connection form: Connection (name, the way to connect, the kubeconfig with Read Contexts,
// the context, the server), Security (CA certificate, token, verification) and Limits (namespaces, logs,
// request timeout). Only the rows of the chosen way are shown.

#include "app/extensions/KubernetesFamily.h"
#include "app/extensions/views/ConnectionFormWidget.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace quenmar {

namespace ui {
class Dialogs;
}

class KubernetesConnectionForm final : public ConnectionFormWidget<KubernetesForm, KubernetesFormView> {
public:
    explicit KubernetesConnectionForm(ui::Dialogs& dialogs, QWidget* parent = nullptr);

    KubernetesForm read() const override;
    void fill(const KubernetesForm& form) override;
    void setReadContextsAction(std::function<void()> action) override { readContexts_ = std::move(action); }
    void showContexts(const QStringList& names, const QString& selected) override;

private:
    void showRows(bool token);
    void selectContext(const QString& name);

    QComboBox* source_;
    QComboBox* context_;
    QComboBox* verification_;
    QCheckBox* logs_;
    QWidget* kubeconfigRow_;
    QLineEdit* server_;
    QLineEdit* ca_;
    QLineEdit* token_;
    std::function<void()> readContexts_;
};

}  // namespace quenmar

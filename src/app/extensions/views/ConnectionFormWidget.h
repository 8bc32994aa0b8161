#pragma once

// What every member's form widget does the same way: its text fields made from the member's table and
// read and filled through bindings, the encryption section's mode read and loaded, the sections placed in
// a grid that a running flow may lock. The grid does not scroll on its own: the pane scrolls as a whole,
// and every member's label column is as wide as every other's. A member's form only declares its fields,
// makes its other controls and places its sections.

#include "app/extensions/ConnectionsPaneView.h"
#include "app/extensions/views/FormFields.h"
#include "app/extensions/views/TLSOptionsView.h"
#include "app/ui/views/GroupedForm.h"

#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

namespace quenmar {

// `View` is the member's form interface when its controller needs more of the form than the values.
template <class Form, class View = ConnectionFormView<Form>>
class ConnectionFormWidget : public QWidget, public View {
public:
    Form read() const override {
        Form form;
        texts_.read(form);
        if (readControls_) readControls_(form);
        return form;
    }
    void fill(const Form& form) override {
        texts_.fill(form);
        if (loadControls_) loadControls_(form);
    }
    Form withTextsTrimmed(Form form) const override {
        texts_.trim(form);
        return form;
    }
    void setLocked(bool locked) override { container_->setEnabled(!locked); }
    void clearSecrets() override { texts_.clearSecrets(); }
    // The field's own placeholder comes back once nothing is stored.
    void setSecretPlaceholder(const QString& placeholder) override {
        QLineEdit* field = texts_.secretField();
        if (!field) return;
        if (!ownSecretPlaceholder_) ownSecretPlaceholder_ = field->placeholderText();
        field->setPlaceholderText(placeholder.isEmpty() ? *ownSecretPlaceholder_ : placeholder);
    }
    void watchName(std::function<void()> changed) override {
        if (QLineEdit* field = texts_.field(&Form::name))
            QObject::connect(field, &QLineEdit::textChanged, this,
                             [changed = std::move(changed)] { changed(); });
    }

protected:
    explicit ConnectionFormWidget(QWidget* parent) : QWidget(parent) {}

    // The encryption section: where the form's mode word comes from, and how a filled form loads it.
    void bindSection(std::function<QString()> readMode, std::function<void(const Form&)> loadSection) {
        bindControls([readMode = std::move(readMode)](Form& form) { form.tlsMode = readMode(); },
                     std::move(loadSection));
    }
    // The TLS section's paths, and its passphrase where it offers one, bound to the form's; its mode read
    // into the form and the section loaded from a filled form, then the member's other controls by `more`.
    void bindTLS(TLSOptionsView& tls, std::function<void(Form&)> readMore = {},
                 std::function<void(const Form&)> loadMore = {}) {
        texts_.bind(&Form::sslCa, tls.caField)
            .bind(&Form::sslCert, tls.certField)
            .bind(&Form::sslKey, tls.keyField);
        if constexpr (requires { &Form::sslKeyPassphrase; }) {
            if (tls.passphraseField) texts_.bind(&Form::sslKeyPassphrase, tls.passphraseField);
        }
        bindControls(
            [&tls, readMore = std::move(readMore)](Form& form) {
                form.tlsMode = tls.mode();
                if (readMore) readMore(form);
            },
            [&tls, loadMore = std::move(loadMore)](const Form& form) {
                tls.load(form.tlsMode, form.sslCa, form.sslCert, form.sslKey);
                if (loadMore) loadMore(form);
            });
    }
    // The controls beyond the text fields (popups, boxes, editors): how they are read into the form, and
    // how a filled form sets them.
    void bindControls(std::function<void(Form&)> readControls,
                      std::function<void(const Form&)> loadControls) {
        readControls_ = std::move(readControls);
        loadControls_ = std::move(loadControls);
    }

    void place(const QList<ui::FormSection>& sections, ui::FormGridStyle style = {}) {
        style.labelColumnWidth = connectionLabelColumnWidth(font());
        container_ = ui::GroupedForm::grid(sections, style);
        container_->setParent(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container_, 0, Qt::AlignLeft | Qt::AlignTop);
    }

    TextBindings<Form> texts_;

private:
    std::function<void(Form&)> readControls_;
    std::function<void(const Form&)> loadControls_;
    QWidget* container_ = nullptr;
    std::optional<QString> ownSecretPlaceholder_;
};

}  // namespace quenmar

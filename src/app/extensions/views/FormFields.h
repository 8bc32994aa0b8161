#pragma once

// The text fields of the connection forms, named for tests and with their placeholder and tooltip, and the
// binding of a member's Form texts to its fields, so that a form reads and fills them in one place.

#include <QLineEdit>
#include <QList>
#include <QString>

namespace quenmar {

inline QLineEdit* formField(QWidget* parent, const QString& objectName, const QString& placeholder,
                            const QString& toolTip = {}) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    if (!toolTip.isEmpty()) field->setToolTip(toolTip);
    return field;
}

// The password field of the database members.
inline QLineEdit* passwordField(QWidget* parent) {
    QLineEdit* field = formField(
        parent, QStringLiteral("passwordField"), QStringLiteral("password"),
        QStringLiteral(
            "Stored in your Keychain, not in a file. It is a monitoring credential with no rights on "
            "your tables, and it is never written to a log or included in an error."));
    field->setEchoMode(QLineEdit::Password);
    return field;
}

template <class Form>
class TextBindings {
public:
    TextBindings& bind(QString Form::*member, QLineEdit* field) {
        bindings_.append({member, field});
        return *this;
    }
    void read(Form& form) const {
        for (const Binding& binding : bindings_) form.*(binding.member) = binding.field->text();
    }
    void fill(const Form& form) const {
        for (const Binding& binding : bindings_) binding.field->setText(form.*(binding.member));
    }

private:
    struct Binding {
        QString Form::*member;
        QLineEdit* field;
    };
    QList<Binding> bindings_;
};

}  // namespace quenmar

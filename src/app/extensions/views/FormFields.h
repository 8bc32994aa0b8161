#pragma once

// The text fields of the connection forms, named for tests and with their placeholder and tooltip, and the
// binding of a member's Form texts to its fields, so that a form reads and fills them in one place. A
// member declares each of its own text fields once, in a table of FormFields.

#include "app/ui/LiteralText.h"
#include "app/ui/SecretKeeping.h"
#include "app/ui/views/GroupedForm.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QList>
#include <QString>

#include <algorithm>
#include <initializer_list>

namespace quenmar {

inline QLineEdit* formField(QWidget* parent, const QString& objectName, const QString& placeholder,
                            const QString& toolTip = {}) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    if (!toolTip.isEmpty()) field->setToolTip(ui::literalToolTip(toolTip));
    return field;
}

// The label column of every connection form (and of the panels under them), at the form's font: as wide
// as the longest label any member has, so that all panes line up alike.
inline int connectionLabelColumnWidth(const QFont& font) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const char* label : {"Result delivery wait", "Host name in certificate", "Bloat read budget (GB)",
                              "Query timeout (seconds)"})
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1String(label)));
    return widest + 4;
}

// The password field's tool tip of the database members.
inline QString databasePasswordTip() {
    return ui::SecretKeeping::inKeyring(
        QStringLiteral("It is a monitoring credential with no rights on your tables, and it is never written "
                       "to a log or included in an error."));
}

// One text field of a member's form: the Form member it reads and fills, the field's object name, its row's
// label, placeholder and tool tip; a secret field hides what is typed.
template <class Form>
struct FormField {
    QString Form::*member;
    const char* objectName;
    QString label;
    QString placeholder;
    QString toolTip = {};
    bool secret = false;
};

template <class Form>
class TextBindings {
public:
    TextBindings& bind(QString Form::*member, QLineEdit* field) {
        bindings_.append({member, field});
        return *this;
    }
    // Makes the table's fields in order, binds them, and gives their rows.
    QList<ui::FormRow> make(QWidget* parent, std::initializer_list<FormField<Form>> table) {
        QList<ui::FormRow> rows;
        for (const FormField<Form>& entry : table) {
            QLineEdit* field =
                formField(parent, QLatin1String(entry.objectName), entry.placeholder, entry.toolTip);
            if (entry.secret) {
                field->setEchoMode(QLineEdit::Password);
                if (!secret_) secret_ = field;
            }
            bind(entry.member, field);
            rows.append({entry.label, field});
        }
        return rows;
    }
    // The field bound to a member, or null.
    QLineEdit* field(QString Form::*member) const {
        for (const Binding& binding : bindings_) {
            if (binding.member == member) return binding.field;
        }
        return nullptr;
    }
    // The table's first secret field (the stored secret a connection keeps), or null.
    QLineEdit* secretField() const { return secret_; }
    void read(Form& form) const {
        for (const Binding& binding : bindings_) form.*(binding.member) = binding.field->text();
    }
    void fill(const Form& form) const {
        for (const Binding& binding : bindings_) binding.field->setText(form.*(binding.member));
    }
    // Leaves out the blanks at both ends of every bound text of `form`.
    void trim(Form& form) const {
        for (const Binding& binding : bindings_) form.*(binding.member) = (form.*(binding.member)).trimmed();
    }
    // Every bound field that hides what is typed: the table's secrets and a bound passphrase.
    void clearSecrets() const {
        for (const Binding& binding : bindings_)
            if (binding.field->echoMode() != QLineEdit::Normal) binding.field->clear();
    }

private:
    struct Binding {
        QString Form::*member;
        QLineEdit* field;
    };
    QList<Binding> bindings_;
    QLineEdit* secret_ = nullptr;
};

}  // namespace quenmar

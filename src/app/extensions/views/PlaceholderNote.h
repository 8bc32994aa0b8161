#pragma once

// A form field whose placeholder may be longer than the field is wide (a larger font, a Choose… button
// beside it): while the field cannot show it whole, the placeholder moves into a small note under the
// field, which a screen reader hears as the field's description, and it comes back into the field once
// the field is wide enough. Set the placeholder before the field is placed here; it is kept here after.
//
//   rows << ui::FormRow{QStringLiteral("Namespaces"), PlaceholderNote::around(namespacesField)};

#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace quenmar {

namespace ui {
class NoteLabel;
}

class PlaceholderNote final : public QObject {
    Q_OBJECT

public:
    // The field in a block of its own, with `beside` (a button) to its right, and the note under both.
    static QWidget* around(QLineEdit* field, QWidget* beside = nullptr);
    // The placeholder a field was given, whether it shows in the field or in its note.
    static QString wholePlaceholder(const QLineEdit& field);
    // The width a field has for its text (and its placeholder), inside its frame and margins.
    static int textRoom(const QLineEdit& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PlaceholderNote(QLineEdit* field, QWidget* block, ui::NoteLabel* note);
    // Whether the placeholder fits the field's text area now.
    bool fits() const;
    void fit();

    QLineEdit* field_;
    QWidget* block_;
    ui::NoteLabel* note_;
    QString placeholder_;
    QString description_;
};

}  // namespace quenmar

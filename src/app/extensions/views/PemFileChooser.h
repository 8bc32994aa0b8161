#pragma once

// The Choose… button beside a certificate or key path field: an open panel for one file, hidden files
// shown (client certificates live in hidden folders), the chosen path put in the field. Cancel leaves the
// field as it was; choosing changes nothing else.

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace quenmar {

namespace ui {
class Dialogs;
}

class PemFileChooser final : public QObject {
    Q_OBJECT

public:
    PemFileChooser(ui::Dialogs& dialogs, QObject* parent = nullptr);

    // The field with its button, 6 apart; the field at least 220 wide. The button's object name is the
    // field's with "Choose" added; a reader hears it by what it chooses: "Choose " + `chosen` + " file"
    // ("Choose CA certificate file"), since every one of them reads "Choose…".
    QWidget* chooser(QLineEdit* field, const QString& chosen);

    // Asks for a file for the field, as its button does.
    void choose(QLineEdit* field);

    // Sets a path with the cursor at its end, so that a long path shows the file's name.
    static void setPath(QLineEdit* field, const QString& path);

private:
    ui::Dialogs& dialogs_;
};

}  // namespace quenmar

#pragma once

// The encryption controls of a connection form: a mode popup, the "Insecure" checkbox that steers it, the
// CA, client certificate and client key paths with a Choose… button each, and the key passphrase where the
// member offers it. Owns its controls and hands the form its rows; the rules are TLSModes'. Rules run on
// the user's own changes (activated, clicked), never on changes made in code, so a load runs each once.

#include "app/extensions/TLSModes.h"
#include "app/ui/views/GroupedForm.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace quenmar {

namespace ui {
class Dialogs;
}

class PemFileChooser;

class TLSOptionsView final : public QObject {
    Q_OBJECT

public:
    // The controls are made as children of `parent`, which the rows are placed in.
    TLSOptionsView(QList<TLSMode> modes, bool offersKeyPassphrase, ui::Dialogs& dialogs, QWidget* parent);

    // Selects the mode (none: "prefer"; an unknown word: the first), sets the three paths (none: empty),
    // leaves the passphrase alone and brings the checkbox in step.
    void load(const std::optional<QString>& mode, const std::optional<QString>& ca,
              const std::optional<QString>& cert, const std::optional<QString>& key);
    // The rows: "TLS" and the popup; the checkbox; "CA certificate", "Client certificate" and "Client key"
    // with their choosers; "Key passphrase" with the bare field where offered.
    QList<ui::FormRow> rows();
    // One of the section's path fields with its Choose… button, named by what it chooses.
    QWidget* chooser(QLineEdit* field);

    // The selected mode's word (the first for no selection).
    QString mode() const;
    const QList<TLSMode>& modes() const { return modes_; }

    QComboBox* modePopup;
    QCheckBox* insecureCheckbox;
    QLineEdit* caField;
    QLineEdit* certField;
    QLineEdit* keyField;
    QLineEdit* passphraseField;  // null unless offered

private:
    void addMode(const TLSMode& mode);
    void select(const QString& mode);
    void modeChanged();
    void insecureChanged();

    QList<TLSMode> modes_;
    PemFileChooser* files_;
};

// SQL Server's encryption controls: the Encrypt popup, the trust checkbox (usable under Mandatory), the CA
// path with its chooser and the host name on the certificate. A new form starts at `initialMode`:
// Mandatory and checked ("verify-full") unless the pane asks otherwise.
class SqlServerTLSOptionsView final : public QObject {
    Q_OBJECT

public:
    SqlServerTLSOptionsView(ui::Dialogs& dialogs, QWidget* parent,
                            const QString& initialMode = QStringLiteral("verify-full"));

    // The controls for a stored mode (none: "require"), the CA path and the host name (none: empty).
    void load(const std::optional<QString>& mode, const std::optional<QString>& ca,
              const std::optional<QString>& hostName);
    // "Encrypt" and the popup; the checkbox; "CA certificate" with its chooser; "Host name in certificate".
    QList<ui::FormRow> rows();
    // The loaded word until the user changes the popup or the box, then the controls' mapping.
    QString mode() const { return encryption_.mode(); }

    QComboBox* encryptPopup;
    QCheckBox* trustCheckbox;
    QLineEdit* caField;
    QLineEdit* hostNameField;

private:
    void show();

    SqlServerEncryption encryption_;
    PemFileChooser* files_;
};

}  // namespace quenmar

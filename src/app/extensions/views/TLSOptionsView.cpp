/*
 * Two sets of encryption controls for connection forms. TLSOptionsView keeps the mode in its popup
 * and asks TLSModes how the "Insecure" box should follow it, or which mode a click on the box
 * leads to. SqlServerTLSOptionsView keeps its state in an SqlServerEncryption instead and redraws
 * both controls from it after each change. In both, handlers listen to activated and clicked,
 * which Qt does not emit for changes made in code, so code that sets a control must bring the
 * others in step itself.
 */
#include "app/extensions/views/TLSOptionsView.h"

#include "app/extensions/views/PlaceholderNote.h"

#include "app/extensions/views/FormFields.h"
#include "app/extensions/views/PemFileChooser.h"
#include "app/ui/SecretKeeping.h"
#include "app/ui/views/ElidingComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace quenmar {

namespace {

const QString kCaPlaceholder = QStringLiteral("optional: CA certificate (.pem) for a private CA");

}  // namespace

// The controls are children of the given parent widget, while this object is only their QObject
// sibling: the form's rows hold the controls directly.
TLSOptionsView::TLSOptionsView(QList<TLSMode> modes, bool offersKeyPassphrase, ui::Dialogs& dialogs,
                               QWidget* parent)
    : QObject(parent), modes_(std::move(modes)), files_(new PemFileChooser(dialogs, this)) {
    // Its longer choices do not fit the default column (less so with a large font): the box then shows the
    // mode's name whole ("Verify full"), the list every choice with what it means.
    modePopup = new ui::ElidingComboBox(parent);
    modePopup->setObjectName(QStringLiteral("tlsModePopup"));
    // Reads modes_, as the parameter of nearly the same name has been moved from. Entries go in
    // table order, so a popup index below modes_.size() is also an index into modes_.
    for (const TLSMode& mode : modes_) addMode(mode);
    modePopup->setToolTip(QStringLiteral(
        "Require encrypts without checking the certificate. Verify full is the strictest: use it with the CA "
        "that signed the server's certificate. Prefer connects unencrypted when the server offers no TLS, so "
        "keep it for a lab."));
    insecureCheckbox =
        new QCheckBox(QStringLiteral("Insecure: don't check the server's certificate"), parent);
    insecureCheckbox->setObjectName(QStringLiteral("insecureCheckbox"));
    // The state until load or a change of mode: the constructor does not run modeChanged.
    insecureCheckbox->setChecked(true);
    caField =
        formField(parent, QStringLiteral("caField"), kCaPlaceholder,
                  QStringLiteral("The certificate of the CA that signed the server's. Added to the ones this "
                                 "computer trusts; a CA every connection should trust can be set once in "
                                 "Extensions."));
    certField = formField(parent, QStringLiteral("certField"),
                          QStringLiteral("optional: client certificate (.pem), if the server asks for one"),
                          QStringLiteral("For certificate (mutual TLS) authentication. The key must not be "
                                         "protected by a passphrase."));
    keyField = formField(parent, QStringLiteral("keyField"),
                         QStringLiteral("the client certificate's key (.key or .pem)"));
    // Null is the sign that no passphrase is offered; rows() tests it, and other users of this
    // public field must too.
    passphraseField = nullptr;
    if (offersKeyPassphrase) {
        passphraseField = formField(
            parent, QStringLiteral("passphraseField"), QStringLiteral("only if the key is protected by one"),
            ui::SecretKeeping::inKeyring(
                QStringLiteral("It opens the key on this computer and is never sent to the server.")));
        passphraseField->setEchoMode(QLineEdit::Password);
    }
    // The user's own changes only: a mode set in code brings the box in step itself.
    connect(modePopup, &QComboBox::activated, this, [this] { modeChanged(); });
    // modeChanged sets this box with setChecked, which does not emit clicked, so the two handlers
    // cannot set each other off.
    connect(insecureCheckbox, &QCheckBox::clicked, this, [this] { insecureChanged(); });
}

// Can be called again on the same controls: an extra entry left by an earlier load is removed
// first. With four modes in the table, an unlisted word sits at index 4, and the next load trims
// the popup back to indexes 0 to 3 before it looks at its own mode.
void TLSOptionsView::load(const std::optional<QString>& mode, const std::optional<QString>& ca,
                          const std::optional<QString>& cert, const std::optional<QString>& key) {
    // A word the table lacks (a newer engine's) is shown as it is, an entry of its own, and sent back
    // unchanged unless another is picked.
    while (modePopup->count() > modes_.size()) modePopup->removeItem(modePopup->count() - 1);
    if (const std::optional<TLSMode> kept = mode ? TLSModes::unlisted(modes_, *mode) : std::nullopt) {
        addMode(*kept);
        modePopup->setCurrentIndex(modePopup->count() - 1);
    } else {
        modePopup->setCurrentIndex(TLSModes::loadedIndex(modes_, mode));
    }
    PemFileChooser::setPath(caField, ca.value_or(QString()));
    PemFileChooser::setPath(certField, cert.value_or(QString()));
    PemFileChooser::setPath(keyField, key.value_or(QString()));
    // setCurrentIndex does not emit activated, so the box would otherwise keep the state of the
    // mode shown before.
    modeChanged();
}

// The word itself is stored as the item's data, which is what mode() returns for an entry beyond
// the table.
void TLSOptionsView::addMode(const TLSMode& mode) {
    modePopup->addItem(mode.title, mode.value);
    // The name before the title's explanation ("Verify full" of "Verify full: trusted CA and …").
    const QString name = mode.title.section(QLatin1Char(':'), 0, 0).trimmed();
    // A title without a colon is its own short name and needs no second text. The entry just added
    // is the last, hence count() - 1.
    if (name != mode.title)
        modePopup->setItemData(modePopup->count() - 1, name, ui::ElidingComboBox::shortTextRole);
}

QList<ui::FormRow> TLSOptionsView::rows() {
    QList<ui::FormRow> rows{
        {QStringLiteral("TLS"), modePopup},
        {QString(), insecureCheckbox},
        {QStringLiteral("CA certificate"), chooser(caField)},
        {QStringLiteral("Client certificate"), chooser(certField)},
        {QStringLiteral("Client key"), chooser(keyField)},
    };
    if (passphraseField) rows.append({QStringLiteral("Key passphrase"), passphraseField});
    return rows;
}

// Compares pointers, and whatever is neither caField nor certField is named as the client key, so
// a further path field would need its own case here.
QWidget* TLSOptionsView::chooser(QLineEdit* field) {
    const QString chosen = field == caField     ? QStringLiteral("CA certificate")
                           : field == certField ? QStringLiteral("client certificate")
                                                : QStringLiteral("client key");
    return files_->chooser(field, chosen);
}

QString TLSOptionsView::mode() const {
    // Only an entry added by load for an unlisted word has an index this high: with four modes,
    // index 4. Its word comes back exactly as loaded. No selection is index -1 and goes on to
    // valueAt.
    if (modePopup->currentIndex() >= modes_.size()) return modePopup->currentData().toString();
    return TLSModes::valueAt(modes_, modePopup->currentIndex());
}

// For a mode chosen in code. It looks only in modes_, so an unlisted word is not found here, even
// while load has an entry for it in the popup.
void TLSOptionsView::select(const QString& mode) {
    modePopup->setCurrentIndex(TLSModes::indexOf(modes_, mode));
    modeChanged();
}

// Reads the mode from the popup, so the popup must be set before this is called.
void TLSOptionsView::modeChanged() {
    const TLSModes::InsecureBox box = TLSModes::insecureBox(mode());
    insecureCheckbox->setEnabled(box.enabled);
    insecureCheckbox->setChecked(box.checked);
}

void TLSOptionsView::insecureChanged() {
    // The click has already flipped the box, while mode() still gives the mode from before it; the
    // rule needs both. The this-> is needed because the new variable hides the method of the same
    // name. An empty result leaves the popup as it is.
    if (const std::optional<QString> mode =
            TLSModes::modeAfterInsecure(insecureCheckbox->isChecked(), this->mode())) {
        // Also runs modeChanged, so the box ends up as the new mode demands, not merely as
        // clicked.
        select(*mode);
    }
}

SqlServerTLSOptionsView::SqlServerTLSOptionsView(ui::Dialogs& dialogs, QWidget* parent,
                                                 const QString& initialMode)
    : QObject(parent), files_(new PemFileChooser(dialogs, this)) {
    encryptPopup = new ui::ElidingComboBox(parent);
    encryptPopup->setObjectName(QStringLiteral("encryptPopup"));
    // chooseEncryption is given the popup's index, so the entries must stay in the order of
    // encryptions().
    for (const TLSMode& entry : SqlServerEncryption::encryptions())
        encryptPopup->addItem(entry.title, entry.value);
    encryptPopup->setToolTip(QStringLiteral(
        "Mandatory with Trust server certificate works with SQL Server's own self-signed certificate. Untick "
        "it, with the CA that signed the server's certificate, to have it checked. Strict always checks "
        "it."));
    trustCheckbox = new QCheckBox(QStringLiteral("Trust server certificate (don't check it)"), parent);
    trustCheckbox->setObjectName(QStringLiteral("trustCheckbox"));
    caField = formField(parent, QStringLiteral("caField"), kCaPlaceholder);
    hostNameField =
        formField(parent, QStringLiteral("hostNameField"),
                  QStringLiteral("optional: the name on the certificate, if not the host above"),
                  QStringLiteral("When you connect by IP address or an alias, the name the server's "
                                 "certificate was issued for."));
    // Both handlers first tell encryption_ what the user did and then call show(), since a choice
    // in one control can change the value or the availability of the other.
    connect(encryptPopup, &QComboBox::activated, this, [this](int index) {
        encryption_.chooseEncryption(index);
        show();
    });
    connect(trustCheckbox, &QCheckBox::clicked, this, [this](bool checked) {
        encryption_.setTrust(checked);
        show();
    });
    // Last, because load writes to all four controls. It also puts encryption_ at the initial mode
    // before the form is first seen.
    load(initialMode, std::nullopt, std::nullopt);
}

void SqlServerTLSOptionsView::load(const std::optional<QString>& mode, const std::optional<QString>& ca,
                                   const std::optional<QString>& hostName) {
    // Must come before show(), which draws from encryption_ and not from the mode passed in.
    encryption_.load(mode);
    PemFileChooser::setPath(caField, ca.value_or(QString()));
    hostNameField->setText(hostName.value_or(QString()));
    show();
}

QList<ui::FormRow> SqlServerTLSOptionsView::rows() {
    return {
        {QStringLiteral("Encrypt"), encryptPopup},
        {QString(), trustCheckbox},
        {QStringLiteral("CA certificate"), files_->chooser(caField, QStringLiteral("CA certificate"))},
        {QStringLiteral("Host name in certificate"), PlaceholderNote::around(hostNameField)},
    };
}

// The one place that writes encryption_ to the popup and the box. It can run from inside their
// handlers without calling them again, as none of these setters emits activated or clicked.
void SqlServerTLSOptionsView::show() {
    encryptPopup->setCurrentIndex(encryption_.encryptionIndex());
    trustCheckbox->setChecked(encryption_.trust());
    trustCheckbox->setEnabled(encryption_.trustEnabled());
}

}  // namespace quenmar

/*
 * Lays out a profile's values as a grid of controls and lets the dialog's owner decide whether
 * they stand. The constructor copies the given Fields into the controls and fields() collects them
 * again as typed, with no parsing or checking on the way. Pressing the accept button runs
 * keepPressed(), which hands those values to the `keep` callback: no reason closes the dialog, a
 * reason goes to the refusal line and leaves it open. `keep` is a public member, so the owner sets
 * it after construction and before the dialog is shown.
 */
#include "app/extensions/views/HardwareCapacityDialog.h"

#include "app/ui/Fonts.h"
#include "app/ui/views/TonedLabel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenmar {

namespace {

constexpr int kFieldWidth = 270;

// A missing selection and a word that is not among the items both end at index -1, which shows the
// popup with nothing chosen. With items A, B, C a selection of B gives 1, while D gives -1 because
// indexOf() does not find it.
QComboBox* menu(const QStringList& items, const std::optional<QString>& selected, const char* name) {
    auto* popup = new QComboBox;
    popup->setObjectName(QLatin1String(name));
    popup->addItems(items);
    popup->setCurrentIndex(selected ? static_cast<int>(items.indexOf(*selected)) : -1);
    return popup;
}

// The way back from menu(): index -1 becomes nullopt rather than an empty text, so "nothing
// chosen" stays distinct from a choice.
std::optional<QString> chosen(const QComboBox* popup) {
    if (popup->currentIndex() < 0) return std::nullopt;
    return popup->currentText();
}

}  // namespace

HardwareCapacityDialog::HardwareCapacityDialog(const HardwareCapacityEditor::Fields& fields, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(HardwareCapacityEditor::editorTitle);
    auto* title = new QLabel(HardwareCapacityEditor::editorTitle);
    title->setFont(ui::systemFont(13, QFont::Bold));
    informative_ = new QLabel(HardwareCapacityEditor::editorText);
    informative_->setObjectName(QStringLiteral("informativeText"));
    informative_->setWordWrap(true);
    informative_->setFont(ui::systemFont(11));

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(ui::scaled(7));
    grid->setHorizontalSpacing(ui::scaled(10));
    auto addRow = [grid](const QString& label, QWidget* control) {
        // An empty QGridLayout already counts one row, so the first control lands in row 1, the
        // second in row 2, and so on down in the order of the calls.
        const int row = grid->rowCount();
        auto* title = new QLabel(label);
        title->setTextFormat(Qt::PlainText);
        title->setBuddy(control);
        control->setAccessibleName(label);
        grid->addWidget(title, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    auto field = [&addRow](const QString& label, const QString& text, const char* name) {
        auto* edit = new QLineEdit(text);
        edit->setObjectName(QLatin1String(name));
        edit->setFixedWidth(ui::scaled(kFieldWidth));
        addRow(label, edit);
        return edit;
    };
    resource_ = field(QStringLiteral("Node / canonical resource ID"), fields.resource, "resourceField");
    disk_ = field(QStringLiteral("Disk / data path (optional)"), fields.disk, "diskField");
    read_ = field(QStringLiteral("Read capacity (MiB/s)"), fields.read, "readField");
    write_ = field(QStringLiteral("Write capacity (MiB/s)"), fields.write, "writeField");
    iops_ = field(QStringLiteral("Provisioned / tested IOPS"), fields.iops, "iopsField");
    network_ = field(QStringLiteral("Interface / path (optional)"), fields.network, "networkField");
    bandwidth_ = field(QStringLiteral("Network capacity (Gbit/s)"), fields.bandwidth, "bandwidthField");
    source_ = field(QStringLiteral("Source of values"), fields.source, "sourceField");
    date_ = field(QStringLiteral("Checked on (UTC)"), fields.date, "dateField");
    storageType_ = menu(HardwareCapacityProfile::storageTypes(), fields.storageType, "storageTypePopup");
    addRow(QStringLiteral("Storage type"), storageType_);
    provenance_ = menu(HardwareCapacityProfile::confidences(), fields.confidence, "provenancePopup");
    addRow(QStringLiteral("Provenance"), provenance_);

    // A refusal is said in red right under the fields, in room kept for it, so that the dialog neither
    // grows nor loses its introduction.
    refusal_ = new ui::StatusLine(this);
    refusal_->setObjectName(QStringLiteral("refusalText"));
    refusal_->setTone(ui::Tone::red);
    // Two text lines at this label's own font, filled or not: a line spacing of 15 pixels keeps
    // 30.
    refusal_->setFixedHeight(2 * refusal_->fontMetrics().lineSpacing());

    auto* buttons = new QDialogButtonBox;
    QPushButton* keepButton =
        buttons->addButton(QStringLiteral("Keep profile"), QDialogButtonBox::AcceptRole);
    keepButton->setObjectName(QStringLiteral("keepButton"));
    // Enter in a text field presses this button.
    keepButton->setDefault(true);
    QPushButton* cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // The click goes to keepPressed() and not straight to accept(), because the owner may still
    // refuse. Cancel needs no answer; its rejected() signal is what an opener can listen to.
    connect(keepButton, &QPushButton::clicked, this, &HardwareCapacityDialog::keepPressed);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The widgets above were made without a parent; adding them and the grid to this layout makes
    // them children of the dialog.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(ui::scaled(8));
    layout->addWidget(title);
    layout->addWidget(informative_);
    layout->addSpacing(ui::scaled(4));
    layout->addLayout(grid);
    layout->addWidget(refusal_);
    layout->addWidget(buttons);
    // Holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The designated initialisers have to follow the order in which Fields declares its members.
HardwareCapacityEditor::Fields HardwareCapacityDialog::fields() const {
    return HardwareCapacityEditor::Fields{
        .resource = resource_->text(),
        .disk = disk_->text(),
        .read = read_->text(),
        .write = write_->text(),
        .iops = iops_->text(),
        .network = network_->text(),
        .bandwidth = bandwidth_->text(),
        .source = source_->text(),
        .date = date_->text(),
        .storageType = chosen(storageType_),
        .confidence = chosen(provenance_),
    };
}

QString HardwareCapacityDialog::informativeText() const {
    return informative_->text();
}

QString HardwareCapacityDialog::refusalText() const {
    return refusal_->text();
}

// The owner's answer is awaited before anything closes, so whatever it stores is in place when
// accept() emits its signals.
void HardwareCapacityDialog::keepPressed() {
    const std::optional<QString> refusal = keep ? keep(fields()) : std::nullopt;
    if (!refusal) {
        accept();
        return;
    }
    // The reason stays until a later refusal replaces it or the dialog closes.
    refusal_->setStatus(*refusal, ui::Tone::red);
}

}  // namespace quenmar

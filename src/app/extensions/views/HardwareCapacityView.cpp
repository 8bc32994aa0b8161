/*
 * Shows a connection's capacity profiles in a table and changes them through editor_, which holds
 * the list; the table is a copy that reload() rebuilds after a change. Adding and editing take the
 * same path: editor_ gives the starting values, openEditor() shows them in a dialog, and the
 * dialog's `keep` callback passes the typed values back to editor_. A rejected dialog ends in
 * editor_.cancel() instead.
 */
#include "app/extensions/views/HardwareCapacityView.h"

#include "app/extensions/views/HardwareCapacityDialog.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/TonedLabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace quenmar {

namespace {

// The button has no parent yet; it gets one when the row's layout is added to the view's own
// layout.
QPushButton* button(const QString& title, const char* name, QHBoxLayout* row) {
    auto* push = new QPushButton(title);
    push->setObjectName(QLatin1String(name));
    row->addWidget(push);
    return push;
}

}  // namespace

HardwareCapacityView::HardwareCapacityView(platform::Clock& clock, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), editor_(clock), dialogs_(dialogs) {
    auto* note = new ui::NoteLabel(HardwareCapacityEditor::note);

    table_ = new QTableWidget(0, 2);
    table_->setObjectName(QStringLiteral("capacityTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Resource"), QStringLiteral("Declared capacity")});
    table_->setColumnWidth(0, 130);
    table_->setColumnWidth(1, 220);
    // The last column takes the width left over, so its 220 is just a starting value.
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(22);
    // Whole rows, one at a time, let selectedRow() stand for the selection. Cells are not editable
    // in place, since such a change would not reach editor_.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setWordWrap(false);
    // Device names run long ("es-data-1 /dev/nvme0n1"): both ends say which one it is.
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setFixedHeight(ui::scaled(76));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui::scaled(6));
    connect(button(QStringLiteral("Add"), "addProfileButton", buttons), &QPushButton::clicked, this,
            &HardwareCapacityView::add);
    connect(button(QStringLiteral("Edit"), "editProfileButton", buttons), &QPushButton::clicked, this,
            &HardwareCapacityView::edit);
    QPushButton* remove = button(QStringLiteral("Remove"), "removeProfileButton", buttons);
    // The pane around it has a Remove of its own, for the connection.
    remove->setAccessibleName(QStringLiteral("Remove capacity profile"));
    connect(remove, &QPushButton::clicked, this, &HardwareCapacityView::remove);
    connect(button(QStringLiteral("Collection guide"), "collectionGuideButton", buttons),
            &QPushButton::clicked, this, [this] {
                dialogs_.beginAlertSheet(HardwareCapacityEditor::collectionGuide(), this,
                                         [](ui::AlertAnswer) {});
            });
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ui::scaled(6));
    layout->addWidget(note);
    layout->addWidget(table_);
    layout->addLayout(buttons);
}

HardwareCapacityDialog* HardwareCapacityView::editorDialog() const {
    return dialog_;
}

// The order matters: reject() emits rejected() at once, and its handler cancels the pending edit
// while editor_ still holds the old list. Only then does the new list come in.
void HardwareCapacityView::setProfiles(QList<HardwareCapacityProfile> profiles) {
    if (dialog_) dialog_->reject();
    editor_.setProfiles(std::move(profiles));
    reload();
}

// clearContents() also drops the selection, so after a reload selectedRow() is -1 until the user
// picks a row again.
void HardwareCapacityView::reload() {
    table_->clearContents();
    table_->setRowCount(editor_.rowCount());
    for (int row = 0; row < editor_.rowCount(); ++row) {
        for (const auto& [column, text] :
             {std::pair{0, editor_.resourceText(row)}, {1, editor_.valuesText(row)}}) {
            auto* item = new QTableWidgetItem(text);
            // The tool tip carries the full text, which the cell may show shortened in the middle.
            item->setToolTip(ui::literalToolTip(text));
            table_->setItem(row, column, item);
        }
    }
}

// Table rows are filled in editor_'s order and never sorted here, so the row doubles as editor_'s
// index. With nothing selected -1 goes to editor_, and edit() and remove() act on its answer.
int HardwareCapacityView::selectedRow() const {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->row();
}

void HardwareCapacityView::add() {
    openEditor(editor_.beginAdd());
}

void HardwareCapacityView::edit() {
    if (const std::optional<HardwareCapacityEditor::Fields> fields = editor_.beginEdit(selectedRow())) {
        openEditor(*fields);
    }
}

void HardwareCapacityView::remove() {
    if (editor_.remove(selectedRow())) reload();
}

void HardwareCapacityView::openEditor(const HardwareCapacityEditor::Fields& fields) {
    // One editor at a time: a second request leaves the open dialog and its typed values alone.
    if (dialog_) return;
    dialog_ = new HardwareCapacityDialog(fields, this);
    // Deleting the closed dialog turns the QPointer dialog_ null, which lets the next one open.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::WindowModal);
    // A refusal's message goes back to the dialog, which stays open. On success the table is
    // reloaded before the dialog closes. Capturing `this` holds because the dialog is the view's
    // child and cannot outlive it.
    dialog_->keep = [this](const HardwareCapacityEditor::Fields& typed) -> std::optional<QString> {
        Result<void, HardwareCapacityProfile::Invalid> kept = editor_.keep(typed);
        if (!kept) return kept.error().message();
        reload();
        return std::nullopt;
    };
    // Cancel, Escape and the reject() in setProfiles() arrive here; an accepted dialog does not
    // emit rejected(), so a kept profile is not cancelled afterwards.
    connect(dialog_, &QDialog::rejected, this, [this] { editor_.cancel(); });
    dialog_->open();
}

}  // namespace quenmar

/*
 * Builds a dialog around a list of paths that grows through a picker callback and shrinks through
 * Remove. The chosen paths are the single source of truth: each add or removal changes them first,
 * then the list widget is rebuilt from them and the buttons are switched to match. The two add
 * buttons derive their panels from the one the caller passed, and the result is read through the
 * answer once the dialog has ended.
 */
#include "app/ui/views/FilesAndFoldersChooser.h"

#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/TonedLabel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quenmar::ui {
namespace {

constexpr int kListWidth = 480;
constexpr int kListHeight = 200;

// In a dialog, push buttons are auto-default, so a focused one would answer Return. Switching that
// off leaves Return to the confirming button.
QPushButton* pushButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

FilesAndFoldersChooser::FilesAndFoldersChooser(const OpenPanel& panel, Picker pick, QWidget* parent)
    : QDialog(parent), panel_(panel), pick_(std::move(pick)) {
    setObjectName(QStringLiteral("filesAndFoldersChooser"));
    setWindowTitle(panel.message);

    auto* message = new QLabel(panel.message, this);
    message->setObjectName(QStringLiteral("chooserMessage"));
    // Plain text keeps a message that contains markup characters from being rendered as rich text.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* note = new NoteLabel(panel.informativeText, this);
    note->setObjectName(QStringLiteral("chooserNote"));
    note->setVisible(!panel.informativeText.isEmpty());

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("chosenList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setMinimumSize(scaled(kListWidth), scaled(kListHeight));
    // Cutting in the middle keeps both the start of a long path and its last component readable;
    // the tool tip carries the whole path.
    list_->setTextElideMode(Qt::ElideMiddle);

    QPushButton* addFolders = pushButton(QStringLiteral("Add Folders\u2026"), "addFoldersButton", this);
    QPushButton* addFiles = pushButton(QStringLiteral("Add Files\u2026"), "addFilesButton", this);
    removeButton_ = pushButton(QStringLiteral("Remove"), "removeButton", this);
    auto* editRow = new QHBoxLayout;
    editRow->setSpacing(scaled(8));
    editRow->addWidget(addFolders);
    editRow->addWidget(addFiles);
    editRow->addWidget(removeButton_);
    editRow->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    promptButton_ =
        buttons->addButton(panel.prompt.isEmpty() ? QStringLiteral("Open") : literalButtonText(panel.prompt),
                           QDialogButtonBox::AcceptRole);
    promptButton_->setObjectName(QStringLiteral("promptButton"));
    promptButton_->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(scaled(20), scaled(16), scaled(20), scaled(16));
    stack->setSpacing(scaled(10));
    stack->addWidget(message);
    stack->addWidget(note);
    stack->addWidget(list_, 1);
    stack->addLayout(editRow);
    stack->addWidget(buttons);

    connect(addFolders, &QPushButton::clicked, this, [this] { add(folderPanel(panel_)); });
    connect(addFiles, &QPushButton::clicked, this, [this] { add(filePanel(panel_)); });
    connect(removeButton_, &QPushButton::clicked, this, &FilesAndFoldersChooser::removeSelected);
    // Remove works on the selection, so it is enabled only while at least one row is selected.
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { removeButton_->setEnabled(!list_->selectedItems().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first call, with nothing chosen yet, sets the starting state of Remove and the
    // confirming button.
    showChosen();
}

// Takes over only the starting directory and the hidden files setting; title, prompt and kind of
// choice are fixed here. The extensions are left out, as they concern files.
OpenPanel FilesAndFoldersChooser::folderPanel(const OpenPanel& panel) {
    OpenPanel folders;
    folders.message = QStringLiteral("Add Folders");
    folders.canChooseFiles = false;
    folders.canChooseDirectories = true;
    folders.allowsMultipleSelection = true;
    folders.directory = panel.directory;
    folders.prompt = QStringLiteral("Add");
    folders.showsHiddenFiles = panel.showsHiddenFiles;
    return folders;
}

// Starts from the folder panel to share its settings, then swaps the kind of choice and adds the
// caller's extensions.
OpenPanel FilesAndFoldersChooser::filePanel(const OpenPanel& panel) {
    OpenPanel files = folderPanel(panel);
    files.message = QStringLiteral("Add Files");
    files.canChooseFiles = true;
    files.canChooseDirectories = false;
    files.allowedExtensions = panel.allowedExtensions;
    return files;
}

// A dialog that has not been accepted reports a result other than Accepted, so asking early also
// gives none. The second test keeps an accepted dialog without a confirmable choice from
// answering.
std::optional<QStringList> FilesAndFoldersChooser::answer() const {
    if (result() != QDialog::Accepted || !chosen_.canConfirm()) return std::nullopt;
    return chosen_.paths();
}

void FilesAndFoldersChooser::add(const OpenPanel& panel) {
    if (!pick_) return;
    const std::optional<QStringList> picked = pick_(panel, this);
    // A cancelled picker leaves the list, its selection and the buttons untouched.
    if (!picked) return;
    chosen_.add(*picked);
    // Only the folder panel sets this flag, so it tells which button the paths came from. They are
    // stored cleaned, for example "/a/b/" as "/a/b", and showChosen looks them up by the spelling
    // that the chosen paths hold, so the two must agree.
    if (panel.canChooseDirectories)
        for (const QString& path : *picked) folders_.insert(QDir::cleanPath(path));
    showChosen();
}

// Row numbers serve as indexes into the chosen paths, which holds because showChosen adds one row
// per path in the same order. All rows are gathered before anything is removed, so every number
// refers to the same unchanged list.
void FilesAndFoldersChooser::removeSelected() {
    QList<int> rows;
    for (const QListWidgetItem* item : list_->selectedItems()) rows.append(list_->row(item));
    chosen_.remove(rows);
    showChosen();
}

void FilesAndFoldersChooser::showChosen() {
    // Clearing deletes the items, so no item pointer may be kept across this call.
    list_->clear();
    for (const QString& path : chosen_.paths()) {
        // Constructing the item with the list as its parent also appends it; no separate add call
        // is needed.
        auto* item = new QListWidgetItem(path, list_);
        item->setToolTip(literalToolTip(path));
        // A folder shows as one, so that the list tells what will be read whole. Known from the button
        // that added it: asking the disk could stall the window on a slow mount.
        item->setIcon(
            style()->standardIcon(folders_.contains(path) ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    }
    // The rebuilt list has no selection, and resetting the view need not send a selection signal,
    // so Remove is switched off here.
    removeButton_->setEnabled(false);
    promptButton_->setEnabled(chosen_.canConfirm());
}

}  // namespace quenmar::ui

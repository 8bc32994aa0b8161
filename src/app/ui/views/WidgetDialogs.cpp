#include "app/ui/views/WidgetDialogs.h"

#include "app/ui/views/AlertBox.h"
#include "app/ui/views/FilesAndFoldersChooser.h"
#include "common/DeliverOn.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace quenmar::ui {

namespace {

QWidget* topLevelOf(QObject* object) {
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window();
    if (auto* window = qobject_cast<QWindow*>(object)) {
        for (QWidget* topLevel : QApplication::topLevelWidgets())
            if (topLevel->windowHandle() == window) return topLevel;
    }
    return nullptr;
}

// The window a sheet can go on: shown, and not showing a sheet already.
QWidget* sheetParent(QObject* object) {
    QWidget* window = topLevelOf(object);
    if (!window || !window->isVisible()) return nullptr;
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return nullptr;
    return window;
}

// Shows `dialog` modal to `parent` (application-modal without one) and calls `done` exactly once: with
// `answer()` when the dialog finishes, with `none` (queued) when it is destroyed before that.
template <typename Answer>
void beginSheet(QDialog* dialog, QWidget* parent, std::function<Answer()> answer, Answer none,
                std::function<void(Answer)> done) {
    auto pending = std::make_shared<std::function<void(Answer)>>(std::move(done));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [pending, answer] {
        if (!*pending) return;
        auto call = std::exchange(*pending, nullptr);
        call(answer());
    });
    QObject::connect(dialog, &QObject::destroyed, qApp, [pending, none] {
        if (!*pending) return;
        deliverOn(qApp, std::exchange(*pending, nullptr))(none);
    });
    dialog->show();
}

// The dialog stays the platform's own where the desktop has one (a portal's or the toolkit's, chosen by
// Qt's platform theme), so nothing here may ask for Qt's widgets. A program started by the desktop has "/"
// as its working folder, Qt's default: a panel without a folder of its own opens at home.
void configure(QFileDialog& dialog, const QStringList& extensions, const QString& typesName,
               const QString& directory, const QString& prompt) {
    if (!prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, prompt);
    if (!extensions.isEmpty()) {
        QStringList patterns;
        for (const QString& extension : extensions) patterns.append(QStringLiteral("*.") + extension);
        const QString filter = patterns.join(QLatin1Char(' '));
        dialog.setNameFilter(
            typesName.isEmpty() ? filter : typesName + QStringLiteral(" (") + filter + QLatin1Char(')'));
    }
    dialog.setDirectory(directory.isEmpty() ? QDir::homePath() : directory);
}

QFileDialog* makeFileDialog(const OpenPanel& panel, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, panel.message);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.canChooseDirectories && !panel.canChooseFiles) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                          : QFileDialog::ExistingFile);
    }
    configure(*dialog, panel.allowedExtensions, panel.allowedTypesName, panel.directory, panel.prompt);
    if (panel.showsHiddenFiles) dialog->setFilter(dialog->filter() | QDir::Hidden);
    // Qt's own dialog lays its parts out in a grid: the explanation goes below them. A desktop's dialog has
    // no room for one.
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    if (!panel.informativeText.isEmpty() && grid) {
        auto* note = new QLabel(panel.informativeText, dialog);
        note->setObjectName(QStringLiteral("panelInformativeText"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

QFileDialog* makeSaveDialog(const SavePanel& panel, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, panel.message);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    configure(*dialog, panel.allowedExtensions, QString(), panel.directory, panel.prompt);
    if (!panel.allowedExtensions.isEmpty()) dialog->setDefaultSuffix(panel.allowedExtensions.first());
    if (!panel.suggestedName.isEmpty()) dialog->selectFile(panel.suggestedName);
    return dialog;
}

std::optional<QStringList> chosenPaths(const QFileDialog& dialog) {
    const QStringList paths = dialog.selectedFiles();
    if (dialog.result() != QDialog::Accepted || paths.isEmpty()) return std::nullopt;
    return paths;
}

// One kind at a time, as the desktop's file dialog chooses: a panel for both is a FilesAndFoldersChooser.
std::optional<QStringList> runFileDialog(const OpenPanel& panel, QWidget* parent);

bool choosesBoth(const OpenPanel& panel) {
    return panel.canChooseFiles && panel.canChooseDirectories;
}

// The open panel's dialog, and how its answer is read.
struct OpenDialog {
    QDialog* dialog;
    std::function<std::optional<QStringList>()> answer;
};

OpenDialog makeOpenDialog(const OpenPanel& panel, QWidget* parent) {
    if (choosesBoth(panel)) {
        auto* chooser = new FilesAndFoldersChooser(panel, runFileDialog, parent);
        return {chooser, [chooser] { return chooser->answer(); }};
    }
    QFileDialog* dialog = makeFileDialog(panel, parent);
    return {dialog, [dialog] { return chosenPaths(*dialog); }};
}

std::optional<QString> chosenPath(const QFileDialog& dialog) {
    const std::optional<QStringList> paths = chosenPaths(dialog);
    return paths ? std::optional<QString>(paths->first()) : std::nullopt;
}

// Runs `dialog` application-modal and deletes it afterwards; `none` when something deleted it meanwhile.
template <typename Dialog, typename Answer>
Answer runModal(Dialog* dialog, std::function<Answer(const Dialog&)> read, Answer none) {
    QPointer<Dialog> guard(dialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
    if (!guard) return none;
    Answer answer = read(*guard);
    delete guard.data();
    return answer;
}

std::optional<QStringList> runFileDialog(const OpenPanel& panel, QWidget* parent) {
    return runModal<QFileDialog, std::optional<QStringList>>(makeFileDialog(panel, parent), chosenPaths,
                                                             std::nullopt);
}

}  // namespace

AlertAnswer WidgetDialogs::runAlert(const Alert& alert) {
    return runModal<AlertBox, AlertAnswer>(
        new AlertBox(alert), [](const AlertBox& box) { return box.answer(); }, noButton);
}

std::optional<QStringList> WidgetDialogs::runOpenPanel(const OpenPanel& panel) {
    const OpenDialog open = makeOpenDialog(panel, nullptr);
    return runModal<QDialog, std::optional<QStringList>>(
        open.dialog, [&open](const QDialog&) { return open.answer(); }, std::nullopt);
}

std::optional<QString> WidgetDialogs::runSavePanel(const SavePanel& panel) {
    return runModal<QFileDialog, std::optional<QString>>(makeSaveDialog(panel, nullptr), chosenPath,
                                                         std::nullopt);
}

void WidgetDialogs::beginAlertSheet(const Alert& alert, QObject* window,
                                    std::function<void(AlertAnswer)> done) {
    QWidget* parent = sheetParent(window);
    auto* box = new AlertBox(alert, parent);
    beginSheet<AlertAnswer>(
        box, parent, [box] { return box->answer(); }, noButton, std::move(done));
}

void WidgetDialogs::beginOpenPanelSheet(const OpenPanel& panel, QObject* window,
                                        std::function<void(std::optional<QStringList>)> done) {
    QWidget* parent = sheetParent(window);
    const OpenDialog open = makeOpenDialog(panel, parent);
    beginSheet<std::optional<QStringList>>(open.dialog, parent, open.answer, std::nullopt, std::move(done));
}

void WidgetDialogs::beginSavePanelSheet(const SavePanel& panel, QObject* window,
                                        std::function<void(std::optional<QString>)> done) {
    QWidget* parent = sheetParent(window);
    QFileDialog* dialog = makeSaveDialog(panel, parent);
    beginSheet<std::optional<QString>>(
        dialog, parent, [dialog] { return chosenPath(*dialog); }, std::nullopt, std::move(done));
}

}  // namespace quenmar::ui

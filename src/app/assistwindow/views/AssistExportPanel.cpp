/*
 * Builds a save dialog for a request, opens it without blocking, and hands the outcome to a
 * callback once the dialog finishes. The returned pointer is valid only until the dialog deletes
 * itself after closing.
 */
#include "app/assistwindow/views/AssistExportPanel.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace quenmar::AssistExportPanel {

QFileDialog* run(QObject* window, const Request& request, std::function<void(std::optional<QString>)> done) {
    auto* widget = qobject_cast<QWidget*>(window);
    // Without a widget there is no dialog, and `done` is not called: the null result is the only
    // sign.
    if (!widget) return nullptr;
    // Our own dialog, so that it can carry the message and is a sheet of its window on every desktop.
    auto* dialog = new QFileDialog(widget->window());
    dialog->setObjectName(QStringLiteral("exportPanel"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.filter);
    dialog->selectFile(request.suggestedName);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (request.message) {
        auto* label = new QLabel(*request.message, dialog);
        label->setObjectName(QStringLiteral("exportMessage"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            // rowCount() is one past the last row, so the message gets a row of its own below the
            // others, across all columns.
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    // A cancel can still leave a name in selectedFiles(), so the result code decides, not the
    // list.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (!done) return;
        if (result == QDialog::Accepted && !chosen.isEmpty()) {
            done(chosen.first());
        } else {
            done(std::nullopt);
        }
    });
    dialog->open();
    return dialog;
}

}  // namespace quenmar::AssistExportPanel

#include "app/knowledge/views/KnowledgeSheetWindow.h"

#include <QCloseEvent>
#include <QEvent>
#include <QVBoxLayout>

namespace quenmar {

KnowledgeSheetWindow::KnowledgeSheetWindow(QWidget* content, const QString& title, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window grows when its content needs more room (a longer message), never below it.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(content);
}

void KnowledgeSheetWindow::present() {
    if (parentWidget()) {
        setWindowModality(Qt::WindowModal);
        show();
        return;
    }
    show();
    raise();
    activateWindow();
}

void KnowledgeSheetWindow::dismiss() {
    dismissing_ = true;
    close();
}

void KnowledgeSheetWindow::reject() {
    if (!dismissing_ && onCloseRequest) onCloseRequest();
}

bool KnowledgeSheetWindow::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

void KnowledgeSheetWindow::fitHeight() {
    // The layout's own minimum leaves wrapping text out of account: at the window's width, the notes and
    // the message need more lines, and without the height for them the form's rows would overlap.
    QLayout* stack = layout();
    if (!stack || !stack->hasHeightForWidth()) return;
    const int needed = stack->totalMinimumHeightForWidth(width());
    if (needed > minimumHeight()) setMinimumHeight(needed);
}

void KnowledgeSheetWindow::closeEvent(QCloseEvent* event) {
    // Not the dialog's own handling, which would reject, that is ask again.
    if (dismissing_) {
        event->accept();
        return;
    }
    event->ignore();
    if (onCloseRequest) onCloseRequest();
}

}  // namespace quenmar

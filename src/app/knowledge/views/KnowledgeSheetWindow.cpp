#include "app/knowledge/views/KnowledgeSheetWindow.h"

#include "app/ui/views/SettingsScrollContent.h"

#include <QCloseEvent>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace quenmar {

KnowledgeSheetWindow::KnowledgeSheetWindow(QWidget* content, const QString& title, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    frame_ = new ui::SettingsScrollContent(content);
    // Tab goes from control to control, each scrolled into sight; the frame is no stop.
    frame_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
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
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) fitHeight();
    return handled;
}

void KnowledgeSheetWindow::fitHeight() {
    // The content's whole height at its width (the notes and the message wrap there), never less, while
    // the screen leaves that much under the window's frame; else what it leaves, the content scrolling and
    // the window wider by the scroll bar.
    QWidget* content = frame_->content();
    if (!content) return;
    const int width = std::max(content->minimumWidth(), content->minimumSizeHint().width());
    const int whole = frame_->heightAt(width);
    const QScreen* shown = screen();
    const int margins = frameGeometry().height() - height();
    const int room = shown ? shown->availableGeometry().height() - margins : whole;
    const bool scrolls = whole > room;
    const int bar = scrolls ? frame_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                           frame_->verticalScrollBar())
                            : 0;
    const int height = std::min(whole, room);
    setMinimumSize(width + bar, height);
    setMaximumHeight(scrolls ? room : QWIDGETSIZE_MAX);
    if (this->height() != height && (scrolls || this->height() < height)) resize(width + bar, height);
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

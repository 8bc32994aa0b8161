#include "app/knowledge/views/KnowledgeSheetWindow.h"

#include "app/ui/Fonts.h"
#include "app/ui/views/SettingsScrollContent.h"
#include "app/ui/views/WindowFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quenmar {

KnowledgeSheetWindow::KnowledgeSheetWindow(QWidget* content, const QString& title, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    // A settings page's frame: it also keeps the answer to a press (the sheet's message) in sight.
    scroll_ = new ui::SettingsScrollContent(content, this);
    scroll_->setObjectName(QStringLiteral("sheetScroll"));
    // The frame around the content is no stop of Tab; the controls in it are.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // Wider than the screen (a very large font on a small one), the content scrolls sideways too.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content asks for more room when it needs it (a longer message).
    content->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_);
    foot_ = new QHBoxLayout;
    foot_->addStretch(1);
    layout->addLayout(foot_);
    // A control Tab reaches is brought into sight whole where it fits, not only its text cursor (which is
    // all a scroll area shows of a report view).
    connect(qApp, &QApplication::focusChanged, scroll_, [scroll = scroll_](QWidget*, QWidget* now) {
        QWidget* inside = scroll->widget();
        if (!now || !inside || !inside->isAncestorOf(now)) return;
        const QRect place(now->mapTo(inside, QPoint(0, 0)), now->size());
        const int margin = ui::scaled(8);
        scroll->ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + margin,
                              place.height() / 2 + margin);
    });
    fit(false);
}

void KnowledgeSheetWindow::present() {
    fit(false);
    // Before showing as well as after: the window manager's frame is known only once it is shown.
    ui::fitIntoScreen(*this, ui::Placement::overParent);
    if (parentWidget()) {
        setWindowModality(Qt::WindowModal);
        show();
    } else {
        show();
        raise();
        activateWindow();
    }
    fit(true);
    ui::fitIntoScreen(*this, ui::Placement::overParent);
}

void KnowledgeSheetWindow::keepAtFoot(QWidget* button) {
    if (!button) return;
    // The content's side margins, and as much below; the content's own bottom margin stands above it.
    const int inset = ui::scaled(20);
    foot_->setContentsMargins(inset, 0, inset, ui::scaled(16));
    foot_->addWidget(button);
    fit(false);
}

void KnowledgeSheetWindow::dismiss() {
    dismissing_ = true;
    close();
    // The keyboard goes back to the window the sheet was on, where the person goes on: a window manager may
    // hand it to none of ours once the sheet has gone (without one it goes back by itself, to the control
    // that had it, and is left there).
    if (QWidget* over = parentWidget() ? parentWidget()->window() : nullptr) {
        QTimer::singleShot(0, over, [over] {
            if (over->isVisible() && !QApplication::activeWindow()) over->activateWindow();
        });
    }
}

void KnowledgeSheetWindow::reject() {
    if (dismissing_) return;
    if (onEscape) {
        onEscape();
    } else if (onCloseRequest) {
        onCloseRequest();
    }
}

bool KnowledgeSheetWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->widget() && event->type() == QEvent::LayoutRequest) fit(true);
    return QDialog::eventFilter(watched, event);
}

QSize KnowledgeSheetWindow::roomForContent() const {
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = over && over->screen() ? over->screen() : this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isNull() && over) frame = over->frameGeometry().size() - over->geometry().size();
    return screen->availableGeometry().size() - frame;
}

void KnowledgeSheetWindow::fit(bool growOnly) {
    QWidget* content = scroll_->widget();
    if (!content) return;
    // As tall as the content is at its width, wrapping notes and message included (the scroll area gives
    // it that height whatever the window's, so a shorter window would scroll without need).
    // A content of fixed width says so by its minimum, not its minimum size hint.
    const int width = std::max(content->minimumWidth(), content->minimumSizeHint().width());
    QLayout* stack = content->layout();
    const bool wraps = stack && stack->hasHeightForWidth();
    const int least = wraps ? stack->totalMinimumHeightForWidth(width) : content->minimumSizeHint().height();
    const QSize room = roomForContent();
    // Where the screen is too narrow (a very large font), the content scrolls sideways under a bar of its
    // own.
    const int sideways = width > room.width() ? scroll_->horizontalScrollBar()->sizeHint().height() : 0;
    // The foot (Close) stands below what scrolls.
    const int foot = foot_->count() > 1 ? foot_->sizeHint().height() : 0;
    const int wanted =
        std::max(least, wraps ? stack->totalHeightForWidth(width) : content->sizeHint().height()) + sideways +
        foot;
    // Where the screen is too short, the content scrolls under a scroll bar of its own.
    const int bar = wanted > room.height() ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    setFixedWidth(std::min(width + bar, room.width()));
    const int fitting = std::min(wanted, room.height());
    setMinimumHeight(fitting);
    // It grows when its content needs more room (a longer message), and does not jump back meanwhile.
    const int height = growOnly ? std::min(std::max(this->height(), fitting), room.height()) : fitting;
    if (height != this->height()) resize(this->width(), height);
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

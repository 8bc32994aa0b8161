#include "app/ui/views/WindowFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quenmar::ui {

void fitIntoScreen(QWidget& window, Placement placement) {
    const QWidget* parent = placement == Placement::overParent && window.parentWidget()
                                ? window.parentWidget()->window()
                                : nullptr;
    // A sheet stands on its parent's screen.
    const QScreen* screen = parent ? parent->screen() : window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize decoration = window.frameGeometry().size() - window.geometry().size();
    window.resize(window.size().boundedTo(area.size() - decoration));
    QRect frame = window.frameGeometry();
    if (placement == Placement::centred || (placement == Placement::overParent && !parent)) {
        frame.moveCenter(area.center());
    } else {
        if (parent) frame.moveCenter(parent->frameGeometry().center());
        frame.moveLeft(
            std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(
            std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    if (frame.topLeft() != window.frameGeometry().topLeft()) window.move(frame.topLeft());
}

namespace {

// Watches a window's moves and resizes, which come when the window manager frames it, and fits the window
// again once the frame it has differs from the one it was last fitted with.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(QStringLiteral("refitWhenFramed"));
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                    event->type() == QEvent::Show)) {
            // After the event: the window is not resized from inside its own resize.
            QMetaObject::invokeMethod(
                this, [this] { refit(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void refit() {
        if (!window_.isVisible()) return;
        const QSize frame = window_.frameGeometry().size() - window_.size();
        if (frame == fittedWith_) return;
        fittedWith_ = frame;
        fitIntoScreen(window_, Placement::kept);
    }

    QWidget& window_;
    QSize fittedWith_;
};

}  // namespace

void refitWhenFramed(QWidget& window) {
    if (window.findChild<QObject*>(QStringLiteral("refitWhenFramed"), Qt::FindDirectChildrenOnly)) return;
    new FrameWatch(window);
}

}  // namespace quenmar::ui

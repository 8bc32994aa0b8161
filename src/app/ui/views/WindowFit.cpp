#include "app/ui/views/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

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
    const QSize room = area.size() - decoration;
    // A least size asked for a screen's whole area leaves no room for the window manager's frame.
    if (window.minimumWidth() > room.width() || window.minimumHeight() > room.height())
        window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.resize(window.size().boundedTo(room));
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

// The shown windows of the program, other than `window`, that keep their place above the others.
QList<QRect> floatingFrames(const QWidget& window) {
    QList<QRect> frames;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && keptWithinScreen(*other) &&
            other->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            frames.append(other->frameGeometry());
    }
    return frames;
}

bool clearOf(const QRect& frame, const QList<QRect>& others) {
    return std::none_of(others.begin(), others.end(),
                        [&](const QRect& other) { return other.intersects(frame); });
}

}  // namespace

bool floatingWindowShown(const QWidget& window) {
    return !floatingFrames(window).isEmpty();
}

void keepClearOfFloatingWindows(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QList<QRect> floating = floatingFrames(window);
    const QRect frame = window.frameGeometry();
    if (clearOf(frame, floating)) return;
    const QRect area = screen->availableGeometry();
    // Beside each floating window, on each of its sides, pushed inside the area along that side.
    std::optional<QRect> best;
    const auto distance = [&](const QRect& place) {
        return (place.topLeft() - frame.topLeft()).manhattanLength();
    };
    for (const QRect& other : floating) {
        const QPoint corners[] = {
            {other.left() - frame.width(), frame.top()},
            {other.right() + 1, frame.top()},
            {frame.left(), other.top() - frame.height()},
            {frame.left(), other.bottom() + 1},
        };
        for (const QPoint& corner : corners) {
            QRect place(corner, frame.size());
            place.moveLeft(std::clamp(place.left(), area.left(),
                                      std::max(area.left(), area.right() - place.width() + 1)));
            place.moveTop(std::clamp(place.top(), area.top(),
                                     std::max(area.top(), area.bottom() - place.height() + 1)));
            if (!area.contains(place) || !clearOf(place, floating)) continue;
            if (!best || distance(place) < distance(*best)) best = place;
        }
    }
    if (best) window.move(best->topLeft());
}

bool keptWithinScreen(const QWidget& widget) {
    if (!widget.isWindow()) return false;
    switch (widget.windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
            return true;
        default:
            // Pop-ups (menus, a box's list), tool tips and splash screens place themselves.
            return false;
    }
}

namespace {

// Watches a window's showing, resizes and moves (the window manager's framing comes as those) and its
// screen's free area, and fits the window again after each, except after a move that left the frame as it
// was fitted with.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(QStringLiteral("refitWhenFramed"));
        window.installEventFilter(this);
        for (QScreen* screen : QGuiApplication::screens()) watch(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) { watch(screen); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) {
            // After the event: the window is not resized from inside its own resize.
            const bool moveOnly = type == QEvent::Move;
            QMetaObject::invokeMethod(
                this, [this, moveOnly] { refit(moveOnly); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void watch(QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { refit(false); });
    }

    void refit(bool moveOnly) {
        if (!window_.isVisible()) return;
        const QSize frame = window_.frameGeometry().size() - window_.size();
        if (moveOnly && frame == fittedWith_) return;
        fittedWith_ = frame;
        fitIntoScreen(window_, Placement::kept);
    }

    QWidget& window_;
    QSize fittedWith_;
};

// Gives every window of the program its watch as it is first shown.
class EveryWindow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (keptWithinScreen(*widget)) {
                refitWhenFramed(*widget);
                // This show comes before the watch: fitted once it has been handled.
                QMetaObject::invokeMethod(
                    widget,
                    [window = QPointer<QWidget>(widget)] {
                        if (window && window->isVisible()) fitIntoScreen(*window, Placement::kept);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }
};

}  // namespace

void refitWhenFramed(QWidget& window) {
    if (window.findChild<QObject*>(QStringLiteral("refitWhenFramed"), Qt::FindDirectChildrenOnly)) return;
    new FrameWatch(window);
}

void keepWindowsWithinScreens() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    static const bool installed = [] {
        QCoreApplication::instance()->installEventFilter(new EveryWindow(QCoreApplication::instance()));
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace quenmar::ui

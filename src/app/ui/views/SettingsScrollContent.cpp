#include "app/ui/views/SettingsScrollContent.h"

#include "app/ui/SettingsContentNotices.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace quenmar::ui {

SettingsScrollContent::SettingsScrollContent(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content's size is ours to set: its height follows what it needs, not the viewport.
    setWidgetResizable(false);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
    content->installEventFilter(this);
    // A vertical scroll bar that comes or goes changes the viewport's width, and with it the wrapping.
    viewport()->installEventFilter(this);
    layOutContent();
    // Whatever takes the focus is scrolled into sight, also when the focus comes from outside the frame
    // (Tab from the tab bar wraps onto the content's first control, which QScrollArea does not follow).
    // The whole control comes into sight, not only a field's text cursor, which is all that
    // ensureWidgetVisible() keeps in view of a line edit; of a box taller than the frame, its cursor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !widget() || !widget()->isAncestorOf(now)) return;
        const QRect control(now->mapTo(widget(), QPoint(0, 0)), now->size());
        const int margin = 8;
        if (control.height() + 2 * margin > viewport()->height()) {
            ensureWidgetVisible(now, 0, margin);
        } else {
            ensureVisible(control.left(), control.center().y(), 0, (control.height() + 1) / 2 + margin);
        }
    });
}

int SettingsScrollContent::contentHeight(int width) const {
    const QWidget* content = widget();
    if (!content) return 0;
    const int minimum = content->minimumSizeHint().height();
    if (content->hasHeightForWidth()) return std::max(content->heightForWidth(width), minimum);
    return std::max(content->sizeHint().height(), minimum);
}

QSize SettingsScrollContent::sizeHint() const {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    // Measured without a scroll bar: the window is to be tall enough not to need one.
    const int width = this->width() > frame ? this->width() - frame : content->sizeHint().width();
    return {content->sizeHint().width() + frame, contentHeight(width) + frame};
}

QSize SettingsScrollContent::minimumSizeHint() const {
    // Any height: the content scrolls.
    const int frame = 2 * frameWidth();
    return {QScrollArea::minimumSizeHint().width(), frame};
}

void SettingsScrollContent::layOutContent() {
    QWidget* content = widget();
    if (!content) return;
    const int frame = 2 * frameWidth();
    const int full = width() - frame;
    if (full <= 0) return;
    // The whole width when the content fits without scrolling there (the scroll bar then goes), else what
    // the scroll bar leaves: a bar once shown must not keep itself by narrowing, and so lengthening, the
    // text.
    int used = full;
    if (contentHeight(full) > height() - frame) {
        used = verticalScrollBar()->isHidden()
                   ? full - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar())
                   : viewport()->width();
    }
    const QSize wanted(std::max(used, 1), contentHeight(std::max(used, 1)));
    if (content->size() != wanted) content->resize(wanted);
}

bool SettingsScrollContent::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget()) {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            layOutContent();
        } else if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size() != resize->oldSize()) SettingsContentNotices::center().postDidResize(this);
        }
    } else if (watched == viewport() && event->type() == QEvent::Resize) {
        layOutContent();
    }
    return QScrollArea::eventFilter(watched, event);
}

void SettingsScrollContent::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layOutContent();
}

}  // namespace quenmar::ui

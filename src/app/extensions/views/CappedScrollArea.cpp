/*
 * A vertical scroll area of fixed width whose height follows its content up to a cap, which the
 * given rule computes from the screen's available height.
 */
#include "app/extensions/views/CappedScrollArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace quenmar {

CappedScrollArea::CappedScrollArea(QWidget* content, CapRule rule, QWidget* parent)
    : QScrollArea(parent), rule_(rule) {
    setObjectName(QStringLiteral("page"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // No background of its own: the window's shows through.
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // Must follow setWidget, which turns the content's background filling on.
    content->setAutoFillBackground(false);
    // The scroll bar's width is added so that the bar does not cut into the content, which could
    // not be scrolled sideways.
    setFixedWidth(content->width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    updateCap();
}

QSize CappedScrollArea::sizeHint() const {
    // A content of fixed size gives no hint of its own.
    const int content = widget() ? widget()->sizeHint().expandedTo(widget()->minimumSize()).height() : 0;
    // Content of 900 under a cap of 600 asks for 600; content of 200 asks for 200.
    return {width(), std::min(content, cap_)};
}

void CappedScrollArea::showEvent(QShowEvent* event) {
    // The window may be on another screen by now, so the cap is worked out again.
    updateCap();
    QScrollArea::showEvent(event);
}

void CappedScrollArea::updateCap() {
    const QScreen* screen = window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
    cap_ = rule_(screen ? std::optional<int>(screen->availableGeometry().height()) : std::nullopt);
    setMaximumHeight(cap_);
    updateGeometry();
}

}  // namespace quenmar

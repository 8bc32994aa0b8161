#include "app/assistwindow/views/AssistTranscriptView.h"

#include "app/rendering/views/AssistMessageView.h"
#include "app/ui/Fonts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quenmar {

AssistTranscriptView::AssistTranscriptView(QWidget* parent)
    : QScrollArea(parent), column_(new QWidget), layout_(new QVBoxLayout(column_)) {
    setObjectName(QStringLiteral("transcript"));
    setAccessibleName(QStringLiteral("Conversation"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The window's background shows through.
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    column_->setObjectName(QStringLiteral("transcriptColumn"));
    column_->setAutoFillBackground(false);
    layout_->setContentsMargins(ui::scaled(2), ui::scaled(4), ui::scaled(2), ui::scaled(4));
    layout_->setSpacing(ui::scaled(kSpacing));
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    // The column is sized here: as wide as the viewport and as high as its views need at that width.
    setWidgetResizable(false);
    setWidget(column_);
    column_->installEventFilter(this);
    viewport()->installEventFilter(this);
    // Before what scrolled into sight is painted.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        keepNearTexts(false);
        keepNearTextsSoon();
    });
}

void AssistTranscriptView::append(AssistTranscriptItem item, QWidget* view, bool block) {
    view->setParent(column_);
    if (block) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, ui::scaled(kBlockInset), 0);
        row->setSpacing(0);
        row->addWidget(view);
        layout_->addLayout(row);
    } else {
        layout_->addWidget(view);
    }
    view->show();
    views_.insert(item, view);
    keepNearTextsSoon();
    // The column is fitted when its layout asks for it, on a later turn: until then it measures as before,
    // so that whether the reader is at the end is judged on what they saw.
}

QList<QWidget*> AssistTranscriptView::keyboardOrder() const {
    QList<QWidget*> order{const_cast<AssistTranscriptView*>(this)};
    for (QWidget* view : views()) {
        QList<QWidget*> controls = view->findChildren<QWidget*>();
        controls.prepend(view);
        controls.removeIf([](const QWidget* control) { return !(control->focusPolicy() & Qt::TabFocus); });
        const auto at = [view](const QWidget* control) {
            const QPoint corner = control->mapTo(view, QPoint(0, 0));
            return std::pair(corner.y(), corner.x());
        };
        std::stable_sort(controls.begin(), controls.end(),
                         [&at](const QWidget* a, const QWidget* b) { return at(a) < at(b); });
        order += controls;
    }
    return order;
}

QWidget* AssistTranscriptView::view(AssistTranscriptItem item) const {
    return views_.value(item);
}

QList<QWidget*> AssistTranscriptView::views() const {
    QList<QWidget*> ordered;
    for (int i = 0; i < layout_->count(); ++i) {
        QLayoutItem* entry = layout_->itemAt(i);
        if (QWidget* widget = entry->widget()) {
            ordered.append(widget);
        } else if (QLayout* row = entry->layout(); row && row->count() > 0 && row->itemAt(0)->widget()) {
            ordered.append(row->itemAt(0)->widget());
        }
    }
    return ordered;
}

void AssistTranscriptView::remove(AssistTranscriptItem item) {
    if (QWidget* view = views_.take(item)) drop(view);
}

void AssistTranscriptView::replace(AssistTranscriptItem item, QWidget* view) {
    QWidget* old = views_.value(item);
    const int index = old ? layout_->indexOf(old) : -1;
    if (index < 0) {
        delete view;
        return;
    }
    const QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == old || old->isAncestorOf(focus));
    view->setParent(column_);
    layout_->insertWidget(index, view);
    view->show();
    views_.insert(item, view);
    drop(old);
    if (hadFocus) view->setFocus(Qt::OtherFocusReason);
}

void AssistTranscriptView::drop(QWidget* view) {
    for (int i = 0; i < layout_->count(); ++i) {
        QLayoutItem* entry = layout_->itemAt(i);
        if (entry->widget() == view || (entry->layout() && entry->layout()->indexOf(view) >= 0)) {
            delete layout_->takeAt(i);
            break;
        }
    }
    // Out of the column at once, so that a pending reveal finds it gone; destroyed when the loop is free.
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

void AssistTranscriptView::clear() {
    const QList<AssistTranscriptItem> items = views_.keys();
    for (AssistTranscriptItem item : items) remove(item);
    while (layout_->count() > 0) delete layout_->takeAt(0);
    verticalScrollBar()->setValue(0);
}

void AssistTranscriptView::reveal(AssistTranscriptItem item) {
    const QPointer<QWidget> target = views_.value(item);
    QTimer::singleShot(0, this, [this, target] {
        fitColumn();
        layout_->activate();
        QTimer::singleShot(0, this, [this, target] {
            if (target) scrollTo(target);
        });
    });
}

void AssistTranscriptView::scrollTo(QWidget* view) {
    if (!view || view->parentWidget() != column_) return;
    const int visible = viewport()->height();
    const int top = std::max(view->y() - kRevealMargin, 0);
    const int bottom = top + std::min(view->height() + kRevealMargin, visible);
    QScrollBar* bar = verticalScrollBar();
    // The least scroll that shows the rectangle; a view taller than the viewport shows its top.
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (bottom > bar->value() + visible) {
        bar->setValue(bottom - visible);
    }
}

bool AssistTranscriptView::isAtEnd() const {
    const int visibleEnd = verticalScrollBar()->value() + viewport()->height();
    return visibleEnd >= column_->height() - kFollowDistance;
}

void AssistTranscriptView::followEnd() {
    // Measured now, before the new content is laid out: a reader who scrolled up stays where they are.
    if (!isAtEnd()) return;
    QTimer::singleShot(0, this, [this] {
        fitColumn();
        layout_->activate();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
}

bool AssistTranscriptView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == column_ && event->type() == QEvent::LayoutRequest) ||
        (watched == viewport() && event->type() == QEvent::Resize)) {
        fitColumn();
        keepNearTextsSoon();
    }
    return QScrollArea::eventFilter(watched, event);
}

void AssistTranscriptView::keepNearTextsSoon() {
    if (nearTextsPending_) return;
    nearTextsPending_ = true;
    QTimer::singleShot(0, this, [this] {
        nearTextsPending_ = false;
        keepNearTexts(true);
    });
}

void AssistTranscriptView::keepNearTexts(bool releaseFar) {
    const int screen = std::max(viewport()->height(), 1);
    const int top = verticalScrollBar()->value();
    const int bottom = top + screen;
    for (QObject* child : column_->children()) {
        auto* bubble = qobject_cast<AssistMessageView*>(child);
        // A bubble not laid out yet has no place to judge by.
        if (!bubble || bubble->geometry().isEmpty()) continue;
        const QRect place = bubble->geometry();
        if (place.bottom() >= top - kRenderedScreens * screen &&
            place.top() <= bottom + kRenderedScreens * screen) {
            bubble->restoreText();
        } else if (releaseFar && (place.bottom() < top - kKeptScreens * screen ||
                                  place.top() > bottom + kKeptScreens * screen)) {
            bubble->releaseText();
        }
    }
}

void AssistTranscriptView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitColumn();
}

void AssistTranscriptView::fitColumn() {
    const int width = viewport()->width();
    const int height = layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(width)
                                                    : layout_->totalSizeHint().height();
    if (column_->size() != QSize(width, height)) column_->resize(width, height);
}

}  // namespace quenmar

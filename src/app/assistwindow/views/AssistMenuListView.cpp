#include "app/assistwindow/views/AssistMenuListView.h"

#include "app/assistwindow/views/AssistDrawing.h"
#include "app/ui/Fonts.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace quenmar {

namespace {

constexpr int kMinimumWidth = 200;
constexpr int kMaximumWidth = 420;
// The text's inset on each side (14) and the room a menu keeps for its marks (12).
constexpr int kTextInsets = 28;
constexpr int kMarkRoom = 12;

// Closes every open popup: the menu holding the list and the menus it was opened from.
void closeMenuChain() {
    // Bounded, in case a popup refuses to close.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        popup->close();
    }
}

}  // namespace

AssistMenuListView::AssistMenuListView(const QStringList& titles, std::function<void(int)> onChoose,
                                       QWidget* parent)
    : QWidget(parent),
      scroller_(new QScrollArea(this)),
      document_(new QWidget),
      onChoose_(std::move(onChoose)),
      pointer_([] { return QCursor::pos(); }) {
    const QFont font = QApplication::font("QMenu");
    qreal widest = -1;
    for (const QString& title : titles)
        widest = std::max(widest, assistviews::fontMetricsMeasurer().lineWidth(title, font));
    const int width = widest < 0 ? ui::scaled(kTextInsets + kMarkRoom)
                                 : static_cast<int>(std::ceil(widest)) + ui::scaled(kTextInsets + kMarkRoom);
    const int shown = std::min<int>(static_cast<int>(titles.size()), kVisibleRows);
    size_ = QSize(std::clamp(width, ui::scaled(kMinimumWidth), ui::scaled(kMaximumWidth)),
                  ui::scaled(kRowHeight) * shown);
    resize(size_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("list"));

    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    document_->setAutoFillBackground(false);
    scroller_->setWidget(document_);
    assistviews::useSlimScrollBar(*scroller_);

    QPointer<AssistMenuListView> self(this);
    for (int i = 0; i < titles.size(); ++i) {
        auto* row = new MenuListRow(titles[i], font, document_);
        row->onChoose = [self, i] {
            if (self) self->choose(i);
        };
        rows_.append(row);
    }
    connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &AssistMenuListView::clipScrolled);
}

AssistMenuListView::~AssistMenuListView() = default;

void AssistMenuListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scroller_->setGeometry(rect());
    const int contentHeight = ui::scaled(kRowHeight) * static_cast<int>(rows_.size());
    const bool scrolls = contentHeight > height();
    const int width =
        std::max(0, this->width() - (scrolls ? scroller_->verticalScrollBar()->sizeHint().width() : 0));
    document_->resize(width, contentHeight);
    const int rowHeight = ui::scaled(kRowHeight);
    for (int i = 0; i < rows_.size(); ++i) rows_[i]->setGeometry(0, rowHeight * i, width, rowHeight);
}

void AssistMenuListView::choose(int index) {
    if (chosen_ || index < 0 || index >= rows_.size()) return;
    chosen_ = true;
    closeMenuChain();
    // After the menus have gone; the list itself may be gone by then, the handler is not.
    QMetaObject::invokeMethod(
        qApp,
        [handler = onChoose_, index] {
            if (handler) handler(index);
        },
        Qt::QueuedConnection);
}

void AssistMenuListView::clipScrolled() {
    const QPoint pointer = pointer_();
    const bool inside = scroller_->rect().contains(scroller_->mapFromGlobal(pointer));
    const QPoint inDocument = document_->mapFromGlobal(pointer);
    for (MenuListRow* row : rows_) row->setHovered(inside && row->geometry().contains(inDocument));
}

MenuListRow::MenuListRow(const QString& title, const QFont& font, QWidget* parent)
    : QWidget(parent), title_(title) {
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(title);
    setMouseTracking(true);
}

void MenuListRow::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    update();
}

void MenuListRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor text = palette().color(QPalette::WindowText);
    if (hovered_) {
        assistviews::paintRoundedFrame(painter, QRectF(rect()).adjusted(5, 0, -5, 0), 4,
                                       palette().color(QPalette::Highlight), QColor());
        text = palette().color(QPalette::HighlightedText);
    }
    const QFontMetricsF metrics(font());
    const qreal available = std::max<qreal>(0, width() - ui::scaled(kTextInsets));
    const QString shown = metrics.elidedText(title_, Qt::ElideRight, available);
    const qreal textHeight = metrics.height();
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(QRectF(14, (height() - textHeight) / 2, available, textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void MenuListRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void MenuListRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void MenuListRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && onChoose) onChoose();
}

void MenuListRow::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onChoose)
        onChoose();
}

}  // namespace quenmar

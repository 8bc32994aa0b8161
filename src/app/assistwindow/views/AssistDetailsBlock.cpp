/*
 * Implements the shared half of a collapsible block: the button's drawing, the lazily made text
 * view and the measuring, while subclasses decide what toggling does and how tall the details
 * become. A click runs the subclass's toggleExpanded, and a new width runs its resizeToContents.
 * Both can build on the protected helpers here. Text takes one of two routes: a reader fills and
 * measures its own view, or a document is cloned into the plain view by showPlain and measured by
 * plainHeight.
 */
#include "app/assistwindow/views/AssistDetailsBlock.h"

#include "app/assistwindow/views/AssistDrawing.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

// The tinted, rounded area the details text sits in.
class DetailsArea final : public QWidget {
public:
    explicit DetailsArea(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor label = ui::ColorRoles(palette()).color(ui::ColorRole::label);
        // The invalid QColor means no border, so only the faint tint is painted.
        assistviews::paintRoundedFrame(painter, rect(), 8, assistviews::withAlpha(label, 0.045), QColor());
    }
};

void prepareTextView(QTextEdit& view) {
    view.setReadOnly(true);
    view.setAcceptRichText(false);
    view.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view.setFrameShape(QFrame::NoFrame);
    // Lets the tint of the DetailsArea behind the text show through.
    view.viewport()->setAutoFillBackground(false);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view.setLineWrapMode(QTextEdit::WidgetWidth);
    // There is no horizontal scroll bar, so a word wider than the view has to break inside itself
    // to stay readable.
    view.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setDetailsInsets(*view.document());
    assistviews::useSlimScrollBar(view);
}

}  // namespace

void setDetailsInsets(QTextDocument& document) {
    // Has to come first: QTextDocument writes its margin onto the root frame, so setting it
    // afterwards would overwrite the insets below.
    document.setDocumentMargin(0);
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setLeftMargin(AssistDetailsBlock::kTextInsetX);
    format.setRightMargin(AssistDetailsBlock::kTextInsetX);
    format.setTopMargin(AssistDetailsBlock::kTextInsetY);
    format.setBottomMargin(AssistDetailsBlock::kTextInsetY);
    document.rootFrame()->setFrameFormat(format);
}

AssistDisclosureButton::AssistDisclosureButton(int height, QWidget* parent) : QAbstractButton(parent) {
    setFixedHeight(height);
    // The width hint is ignored, so a long title is cut by paintEvent and cannot widen the block.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFont(ui::systemFont(11, QFont::Medium));
    // Tab reaches the button, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

void AssistDisclosureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ui::ColorRoles colours(palette());
    const QColor label = colours.color(ui::ColorRole::label);
    assistviews::paintRoundedFrame(painter, QRectF(rect()).adjusted(0, 2, 0, -2), 6,
                                   assistviews::withAlpha(label, hovered_ || isDown() ? 0.09 : 0.05),
                                   QColor());
    if (hasFocus()) assistviews::paintFocusRing(painter, QRectF(rect()).adjusted(0, 2, 0, -2), 6, palette());
    const QFontMetricsF metrics(font());
    // Leaves 8 pixels on each side: a button 200 wide gives the title 184. The floor of 0 covers
    // buttons narrower than 16.
    const qreal available = std::max<qreal>(0, width() - 16);
    painter.setFont(font());
    painter.setPen(colours.color(ui::ColorRole::secondaryLabel));
    painter.drawText(QRectF(8, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, available));
}

void AssistDisclosureButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void AssistDisclosureButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

AssistDetailsBlock::AssistDetailsBlock(int toggleHeight, const QString& toggleToolTip,
                                       std::unique_ptr<AssistDetailsReader> reader, QWidget* parent)
    : QWidget(parent),
      toggle_(new AssistDisclosureButton(toggleHeight, this)),
      details_(new DetailsArea(this)),
      reader_(std::move(reader)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    toggle_->setObjectName(QStringLiteral("disclosure"));
    toggle_->setToolTip(ui::literalToolTip(toggleToolTip));
    connect(toggle_, &QAbstractButton::clicked, this, [this] { toggleExpanded(); });
    pressOnReturn(*toggle_);

    details_->setObjectName(QStringLiteral("details"));
    details_->hide();
    // Matches the initial expanded_ and detailsHeight_, so the block starts out collapsed. The
    // layout below stays empty until documentView puts a view in it.
    details_->setFixedHeight(0);
    auto* detailsLayout = new QVBoxLayout(details_);
    detailsLayout->setContentsMargins(0, 0, 0, 0);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(toggle_);
    stack->addWidget(details_);
}

// Makes the view on the first call, even though it is const; use hasDocumentView to ask without
// making one. The view is kept in shownView_ from then on, so its one-time setup is not repeated.
QTextEdit* AssistDetailsBlock::documentView() const {
    if (shownView_) return shownView_;
    if (reader_) {
        shownView_ = reader_->textView();
        assistviews::useSlimScrollBar(*shownView_);
    } else {
        shownView_ = new QTextEdit(details_);
        prepareTextView(*shownView_);
        shownView_->setObjectName(QStringLiteral("detailsText"));
    }
    shownView_->setAccessibleName(viewName_);
    // Adding the view to the layout makes it a child of the details area, which is how the block
    // comes to own a reader's view.
    details_->layout()->addWidget(shownView_);
    return shownView_;
}

void AssistDetailsBlock::setTitle(const QString& summary) {
    // Reads expanded_, so call setExpanded first when the state changes. The summary "3 steps"
    // gives "▾ 3 steps" when expanded, and the accessible name spells the state out as "3 steps,
    // expanded".
    toggle_->setText((expanded_ ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + summary);
    toggle_->setAccessibleName(summary +
                               (expanded_ ? QStringLiteral(", expanded") : QStringLiteral(", collapsed")));
    viewName_ = summary;
    if (shownView_) shownView_->setAccessibleName(summary);
}

// Changes only the flag and the visibility; the title's arrow and the details height stay as they
// were until the caller updates them.
void AssistDetailsBlock::setExpanded(bool expanded) {
    expanded_ = expanded;
    details_->setVisible(expanded);
}

void AssistDetailsBlock::setDetailsHeight(qreal height) {
    detailsHeight_ = height;
    // Rounded up so that the last line is not clipped: 72.2 becomes 73 pixels, while detailsHeight
    // still returns 72.2.
    details_->setFixedHeight(static_cast<int>(std::ceil(height)));
    updateGeometry();
}

void AssistDetailsBlock::showPlain(const QTextDocument& document) {
    QTextEdit* view = documentView();
    // The caller keeps its document; the view gets a clone that it owns as parent, since
    // setDocument takes no ownership.
    QTextDocument* copy = document.clone(view);
    setDetailsInsets(*copy);
    // The QPointer turns null if the swap itself deletes the old document. Otherwise it is deleted
    // below, but only when the view is its parent; without that, replaced clones would pile up
    // until the view goes.
    QPointer<QTextDocument> old = view->document();
    view->setDocument(copy);
    if (old && old != copy && old->parent() == view) delete old;
}

qreal AssistDetailsBlock::plainHeight(const QTextDocument& document) const {
    // Takes off the side insets and 6 spare pixels: a block 326 wide leaves 300 for the text. If
    // that text is 50 tall, the result is 18 + 50 + 4 = 72. The floor of 1 keeps the width
    // positive before the block is laid out.
    const qreal available = std::max<qreal>(width() - 2 * kTextInsetX - 6, 1);
    const std::unique_ptr<QTextDocument> measured(document.clone());
    measured->setDocumentMargin(0);
    measured->setTextWidth(available);
    return 2 * kTextInsetY + measured->size().height() + 4;
}

qreal AssistDetailsBlock::readerWidth() const {
    // Only the 6 spare pixels come off, because the reader's contentHeight counts its insets
    // itself.
    return std::max<qreal>(width() - 6, 1);
}

void AssistDetailsBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Fitting the details changes the block's height and so brings another resize event. Only a
    // new width goes on, and it is stored before the call, so the block does not measure itself in
    // a loop.
    if (width() == measuredWidth_) return;
    measuredWidth_ = width();
    resizeToContents();
}

void AssistDetailsBlock::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    details_->update();
    paletteChanged();
}

}  // namespace quenmar

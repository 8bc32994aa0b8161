#include "app/extensions/views/ExtensionTile.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/ExtensionGlyph.h"
#include "app/ui/Fonts.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quenmar {

namespace {

constexpr int kGlyphSize = 44;

}  // namespace

ExtensionTile::ExtensionTile(const ExtensionTileLook& look, std::function<void()> action, QWidget* parent)
    : QWidget(parent), command_(look.command), action_(std::move(action)) {
    setFixedSize(150, 104);
    setToolTip(look.toolTip);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(look.title);

    auto* title = new QLabel(look.title, this);
    title->setObjectName(QStringLiteral("tileTitle"));
    title->setFont(ui::systemFont(12, QFont::Medium));
    title->setAlignment(Qt::AlignHCenter);
    title->setTextFormat(Qt::PlainText);
    count_ = new QLabel(look.count, this);
    count_->setObjectName(QStringLiteral("tileCount"));
    count_->setFont(ui::systemFont(10));
    count_->setAlignment(Qt::AlignHCenter);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 0, 8, 0);
    stack->setSpacing(4);
    stack->addStretch(1);
    stack->addSpacing(kGlyphSize);
    stack->addWidget(title);
    stack->addWidget(count_);
    stack->addStretch(1);
    applyColours();
}

void ExtensionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::ColorRoles colours(palette());
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setPen(QPen(colours.color(ui::ColorRole::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
    // The glyph sits where the layout left room for it, above the title.
    const int top = layout()->itemAt(1)->geometry().top();
    const QRectF glyph((width() - kGlyphSize) / 2.0, top, kGlyphSize, kGlyphSize);
    ui::ExtensionGlyph::paint(painter, glyph, command_, palette());
}

void ExtensionTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    if (action_) action_();
}

void ExtensionTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void ExtensionTile::applyColours() {
    QPalette secondary = count_->palette();
    secondary.setColor(QPalette::WindowText, ui::ColorRoles(palette()).color(ui::ColorRole::secondaryLabel));
    count_->setPalette(secondary);
}

}  // namespace quenmar

/*
 * Draws a button for one extension and runs the action it was given. The title and count are child
 * labels, while paintEvent draws the frame, the tint, the focus ring and the glyph in a gap the
 * layout leaves for it. A left press runs the action directly; Space and Return reach it through
 * the clicked signal. Plain arrow keys go out as arrowPressed, for the owner of the grid to move
 * the focus.
 */
#include "app/extensions/views/ExtensionTile.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/ExtensionGlyph.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quenmar {

namespace {

// Unscaled; the layout's gap and the painted glyph both scale this value, so they stay the same
// size.
constexpr int kGlyphSize = 44;

}  // namespace

ExtensionTile::ExtensionTile(const ExtensionTileLook& look, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), command_(look.command), action_(std::move(action)) {
    setFixedSize(ui::scaled(150), ui::scaled(104));
    setToolTip(ui::literalToolTip(look.toolTip));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // The labels below draw the title; the button's own text holds it too, its "&" doubled so that an
    // engine's label never makes a keyboard shortcut.
    setText(QString(look.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    setAccessibleName(look.title);
    // A count of "2" with the tool tip "Hosts" is read as "2. Hosts"; without a tool tip the count
    // stands alone.
    setAccessibleDescription(look.toolTip.isEmpty() ? look.count
                                                    : look.count + QStringLiteral(". ") + look.toolTip);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });

    auto* title = new QLabel(look.title, this);
    title->setObjectName(QStringLiteral("tileTitle"));
    title->setFont(ui::systemFont(12, QFont::Medium));
    title->setAlignment(Qt::AlignHCenter);
    title->setTextFormat(Qt::PlainText);
    count_ = new QLabel(look.count, this);
    count_->setObjectName(QStringLiteral("tileCount"));
    count_->setFont(ui::systemFont(10));
    count_->setAlignment(Qt::AlignHCenter);
    count_->setTextFormat(Qt::PlainText);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(ui::scaled(8), 0, ui::scaled(8), 0);
    stack->setSpacing(ui::scaled(4));
    stack->addStretch(1);
    // This gap must stay the second item, after the stretch: paintEvent finds the glyph's place as
    // itemAt(1).
    stack->addSpacing(ui::scaled(kGlyphSize));
    stack->addWidget(title);
    stack->addWidget(count_);
    stack->addStretch(1);
    applyColours();
}

void ExtensionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::ColorRoles colours(palette());
    const QColor accent = ui::ExtensionGlyph::strokeColour(palette());
    QPainterPath frame;
    // The half-pixel inset centres the one-pixel outline on a row of pixels, so that antialiasing
    // does not smear it over two.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (underMouse() || isDown()) {
        QColor tint = accent;
        tint.setAlphaF(isDown() ? 0.16f : 0.08f);
        painter.fillPath(frame, tint);
    }
    painter.setPen(QPen(colours.color(ui::ColorRole::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
    if (hasFocus()) {
        // The ring sits inside the frame, in the glyph's colour, which keeps 3:1 against the window.
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        painter.setPen(QPen(accent, 2));
        painter.drawPath(ring);
    }
    // The glyph sits where the layout left room for it, above the title.
    const int top = layout()->itemAt(1)->geometry().top();
    const int side = ui::scaled(kGlyphSize);
    // Centred across the tile: at scale 1, (150 - 44) / 2 puts the left edge at 53.
    const QRectF glyph((width() - side) / 2.0, top, side, side);
    ui::ExtensionGlyph::paint(painter, glyph, command_, palette());
}

void ExtensionTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractButton::mousePressEvent(event);
    // A press opens at once, as it always did; the release then has nothing left to do.
    event->accept();
    // Focus comes before the action: ExtensionsPage::embedPane moves the keyboard into the opened
    // pane only if the focus is among the tiles.
    setFocus(Qt::MouseFocusReason);
    if (action_) action_();
}

void ExtensionTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractButton::mouseReleaseEvent(event);
    event->accept();
}

void ExtensionTile::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter on the number pad carries KeypadModifier and still counts as plain; with Ctrl,
            // Shift or the like the key goes to the base class.
            if (event->modifiers() & ~Qt::KeypadModifier) break;
            event->accept();
            click();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (event->modifiers() & ~Qt::KeypadModifier) break;
            event->accept();
            emit arrowPressed(event->key());
            return;
        default:
            break;
    }
    // Space ends up here: the base class holds the button down and clicks when the key is
    // released.
    QAbstractButton::keyPressEvent(event);
}

void ExtensionTile::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void ExtensionTile::applyColours() {
    QPalette secondary = count_->palette();
    // The colour is read from the tile's own palette, so a theme change reaches the label when
    // changeEvent calls this again.
    secondary.setColor(QPalette::WindowText, ui::ColorRoles(palette()).color(ui::ColorRole::secondaryLabel));
    count_->setPalette(secondary);
}

}  // namespace quenmar

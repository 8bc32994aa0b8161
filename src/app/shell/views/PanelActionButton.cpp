/*
 * Shows one PanelAction as a fixed-size button that paints itself. The constructor sets the size,
 * name, tool tip and accessible texts once; icon, fonts and colours are looked up again at each
 * paint. Enter and leave events flip a hover flag and request a repaint, and paintEvent passes
 * that flag and the pressed state to paintFace before drawing icon and text on top. paintFace is
 * static and takes its state as arguments, so other buttons can draw the same face.
 */
#include "app/shell/views/PanelActionButton.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/SymbolIcons.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace quenmar {
namespace {

constexpr int kIconSize = 16;
constexpr int kPadding = 8;

}  // namespace

PanelActionButton::PanelActionButton(const PanelAction& action, int width, QWidget* parent)
    : QAbstractButton(parent), action_(action), width_(width) {
    // RewritePanel reads the position back by dropping the first six characters, so "action3"
    // gives 3; a prefix of another length would break that lookup.
    setObjectName(QStringLiteral("action%1").arg(action.position()));
    setFixedSize(width, buttonHeight());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    QString tip = action.title() + QStringLiteral(": ") + action.detail();
    if (!action.shortcutLabel().isEmpty())
        tip += QStringLiteral(" (") + action.shortcutLabel() + QStringLiteral(")");
    setToolTip(ui::literalToolTip(tip));
    setAccessibleName(action.title());
    setAccessibleDescription(action.detail());
}

int PanelActionButton::buttonHeight() {
    return ui::scaled(kHeight);
}

qreal PanelActionButton::cornerRadius() {
    return ui::scaledF(kCornerRadius);
}

QSize PanelActionButton::sizeHint() const {
    return {width_, buttonHeight()};
}

void PanelActionButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PanelActionButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PanelActionButton::paintFace(QPainter& painter, const QRect& rect, const QPalette& palette, bool hovered,
                                  bool down) {
    const ui::ColorRoles colors(palette);
    QColor fill = colors.color(ui::ColorRole::label);
    fill.setAlphaF(colors.isDark() ? 0.07f : 0.05f);
    if (hovered) fill.setAlphaF(colors.isDark() ? 0.14f : 0.10f);
    // Tested last, so the accent fill replaces the hover fill when a button is both hovered and
    // pressed.
    if (down) {
        fill = colors.color(ui::ColorRole::accent);
        fill.setAlphaF(0.28f);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius(), cornerRadius());
    painter.fillPath(shape, fill);
}

void PanelActionButton::paintEvent(QPaintEvent*) {
    const ui::ColorRoles colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity holds for everything painted below: face, icon and both texts fade together.
    if (!isEnabled()) painter.setOpacity(0.38);

    paintFace(painter, rect(), palette(), isEnabled() && hovered_, isEnabled() && isDown());

    const QColor text = colors.color(ui::ColorRole::label);
    const QIcon icon = ui::symbolIcon(action_.symbolName(), text);
    const int iconSize = ui::scaled(kIconSize);
    const int padding = ui::scaled(kPadding);
    // Integer division: a height of 31 and an icon of 16 leave 7 pixels above and 8 below.
    const QRect iconRect(padding, (height() - iconSize) / 2, iconSize, iconSize);
    icon.paint(&painter, iconRect);

    // The title, then the shortcut label after two spaces, as one line from the icon on.
    const QRect textRect = rect().adjusted(padding + iconSize, 0, -padding, 0);
    const QFont titleFont = ui::systemFont(12, QFont::Medium);
    const QFont labelFont = ui::systemFont(10);
    const QString label =
        action_.shortcutLabel().isEmpty() ? QString() : QStringLiteral("  ") + action_.shortcutLabel();
    // The label is measured first and the title gets what remains, so a long title is elided
    // before it can push the shortcut out.
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(label);
    const QString title = QFontMetrics(titleFont).elidedText(QStringLiteral("  ") + action_.title(),
                                                             Qt::ElideRight, textRect.width() - labelWidth);
    // Both on the title's baseline.
    const QFontMetricsF titleMetrics(titleFont);
    // Centres the title's ascent and descent: with height 31, ascent 11 and descent 3 the baseline
    // is 15.5 + 4 = 19.5, and the text spans 8.5 to 22.5.
    const qreal baseline = height() / 2.0 + (titleMetrics.ascent() - titleMetrics.descent()) / 2.0;
    painter.setFont(titleFont);
    painter.setPen(text);
    painter.drawText(QPointF(textRect.left(), baseline), title);
    if (label.isEmpty()) return;
    painter.setFont(labelFont);
    painter.setPen(colors.color(ui::ColorRole::secondaryLabel));
    painter.drawText(QPointF(textRect.left() + titleMetrics.horizontalAdvance(title), baseline), label);
}

}  // namespace quenmar

/*
 * Builds the small widgets and helpers the window's regions are assembled from. The labels derive
 * what they show from a kept source (full text, tone or role, logo image) and derive it again when
 * a resize, font or palette event makes it stale. The column keeps a spacer beside each view and
 * resizes those spacers on request, so its owner calls update() after adding, showing or hiding
 * views. Window placement works on outer frames and takes the decoration off just before resizing.
 */
#include "app/assistwindow/views/AssistWindowParts.h"

#include "app/assistwindow/AssistWindowGeometry.h"
#include "app/assistwindow/views/AssistDrawing.h"
#include "app/assistwindow/views/AssistLogo.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/Tone.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace quenmar {

namespace {

class ReturnPresses final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // A held key repeats, and without the auto-repeat test it would click again and again. The
        // keypad's Enter carries KeypadModifier, so that one is masked out; Ctrl+Return still
        // passes through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        button->click();
        return true;
    }
};

}  // namespace

void pressOnReturn(QAbstractButton& button) {
    // The button is the filter's parent, so the filter is destroyed with it.
    button.installEventFilter(new ReturnPresses(&button));
}

AssistSymbolButton::AssistSymbolButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    pressOnReturn(*this);
}

void AssistSymbolButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    assistviews::paintFocusRing(painter, QRectF(rect()), std::min(width(), height()) / 4.0, palette());
}

AssistElidingLabel::AssistElidingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void AssistElidingLabel::setFullText(const QString& text) {
    full_ = text;
    elide();
}

QSize AssistElidingLabel::minimumSizeHint() const {
    // A least width of 1 lets a layout squeeze the label below its text's width, which is what
    // makes the cutting happen.
    return {1, QLabel::minimumSizeHint().height()};
}

void AssistElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void AssistElidingLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
}

void AssistElidingLabel::elide() {
    // Cuts from full_, not from the text on show, so a label made wider gets its lost words back.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(width(), 1)));
}

AssistToneLabel::AssistToneLabel(double pixelSize, int maximumLines, QWidget* parent)
    : QLabel(parent), maximumLines_(maximumLines) {
    setFont(ui::systemFont(pixelSize));
    setTextFormat(Qt::PlainText);
    applyTone();
}

void AssistToneLabel::setTone(ui::Tone tone) {
    // The same tone still has work to do while a role is set, because the role overrides it and
    // has to be cleared.
    if (tone == tone_ && !role_) return;
    tone_ = tone;
    role_.reset();
    applyTone();
}

void AssistToneLabel::setColourRole(ui::ColorRole role) {
    role_ = role;
    applyTone();
}

int AssistToneLabel::cap(int height) const {
    // With 2 lines, a line spacing of 18 and margins of 4 and 4 the limit is 44: a height of 62
    // becomes 44, one of 26 stays.
    if (maximumLines_ <= 0) return height;
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    return std::min(height, maximumLines_ * fontMetrics().lineSpacing() + margins);
}

int AssistToneLabel::heightForWidth(int width) const {
    return cap(QLabel::heightForWidth(width));
}

QSize AssistToneLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return {hint.width(), cap(hint.height())};
}

QSize AssistToneLabel::minimumSizeHint() const {
    const QSize hint = QLabel::minimumSizeHint();
    return {hint.width(), cap(hint.height())};
}

AssistLogoLabel::AssistLogoLabel(int side, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFixedSize(side, side);
    setScaledContents(true);
    draw();
}

void AssistLogoLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) draw();
}

void AssistLogoLabel::draw() {
    setPixmap(AssistLogo::image().pixmap(size(), devicePixelRatioF()));
}

void AssistToneLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !applying_) applyTone();
}

void AssistToneLabel::applyTone() {
    // Setting the label's own palette sends a palette change of its own.
    // The colours come from the window's palette: the label's own holds the colour set last.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QPalette();
    // setPalette() delivers its PaletteChange before it returns; without this flag changeEvent()
    // would call back in here endlessly.
    applying_ = true;
    QPalette own = palette();
    const ui::ColorRoles colours(base);
    own.setColor(QPalette::WindowText, role_ ? colours.color(*role_) : ui::toneColor(tone_, colours));
    setPalette(own);
    applying_ = false;
}

AssistColumn::AssistColumn(QVBoxLayout* layout) : layout_(layout) {
    layout_->setSpacing(0);
}

void AssistColumn::add(QWidget* view, int spacingAfter, int stretch, Qt::Alignment alignment) {
    layout_->addWidget(view, stretch, alignment);
    // Spacings are the default font's: they grow with the desktop's font.
    const int spacing = ui::scaled(spacingAfter);
    auto* spacer = new QSpacerItem(0, spacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The layout owns the spacer from here on. It stands at its full height until update() first
    // runs.
    layout_->addItem(spacer);
    entries_.append({view, spacer, spacing});
}

void AssistColumn::update() {
    // The spacing after a view counts when the view and some view after it are shown.
    bool laterShown = false;
    // Runs from the last view up, so laterShown already covers those below. With spacings 8, 12
    // and 6 and the third view hidden, the spacers become 8, 0 and 0.
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        Entry& entry = entries_[i];
        // isHidden() rather than isVisible(): views in a window not yet on screen still count as
        // shown.
        const bool shown = !entry.view->isHidden();
        entry.spacer->changeSize(0, shown && laterShown ? entry.spacing : 0, QSizePolicy::Minimum,
                                 QSizePolicy::Fixed);
        laterShown = laterShown || shown;
    }
    // A spacer's changed size takes effect only once the layout is invalidated.
    layout_->invalidate();
}

void placeWindowFrame(QWidget& window, const QRect& frame, const QSize& decoration) {
    // A window's layout sets its least size once it has run: a page just grown (its sidebar shown) counts.
    if (QLayout* layout = window.layout()) layout->activate();
    // minimumSize() leaves out the decoration: 400 by 300 with a decoration of 2 by 30 needs a
    // frame of 402 by 330.
    QRect placed = AssistWindowGeometry::grownTo(frame, window.minimumSize() + decoration);
    // A frame that was already big enough is used as given, even partly off screen.
    if (placed != frame) {
        const QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (!screen) screen = window.screen();
        if (screen) placed = AssistWindowGeometry::constrained(placed, screen->availableGeometry());
    }
    window.move(placed.topLeft());
    // move() takes the outer corner but resize() the inner size, hence the subtraction here alone.
    window.resize(placed.size() - decoration);
}

}  // namespace quenmar

#include "app/shell/views/RewritePanel.h"

#include "app/shell/views/PanelActionButton.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/TextMeasurer.h"
#include "app/ui/views/AccessibleWindowRole.h"
#include "app/ui/views/AlertBox.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariant>
#include <QWindow>

#include <algorithm>

namespace quenmar {
namespace {

// Sizes at the default font; each grows with the desktop's font (ui::scaled), as the text does.
constexpr qreal kCornerRadius = 14;
constexpr int kSideMargin = 18;
// The ring around the focused button lies in the gap around it (5 points to the next row).
constexpr qreal kFocusRingWidth = 2;
constexpr qreal kFocusRingGap = 1;
// The native window's property by which Qt shows it without asking for the keyboard.
constexpr const char* kShowWithoutActivating = "_q_showWithoutActivating";

int sideMargin() {
    return ui::scaled(kSideMargin);
}

// White over the window colour: a lighter, frosted look in light mode and a faint lift in dark mode.
QColor panelTint(bool dark) {
    return QColor::fromRgbF(1, 1, 1, dark ? 0.09f : 0.62f);
}

QColor cautionColor(bool dark) {
    return dark ? QColor::fromRgbF(1.0f, 0.72f, 0.35f) : QColor::fromRgbF(0.66f, 0.34f, 0.0f);
}

QLabel* makeLabel(qreal pixelSize, QFont::Weight weight, const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(ui::systemFont(pixelSize, weight));
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// The notice's Copy and Show: shaped and filled as the action buttons, so they read as the panel's own,
// with the title alone and centred, so they do not read as one more action.
class OfferButton final : public QAbstractButton {
public:
    OfferButton(const QString& name, const QString& title, const QString& detail, int width, QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(name);
        setText(title);
        setFixedSize(width, PanelActionButton::buttonHeight());
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setToolTip(ui::literalToolTip(title + QStringLiteral(": ") + detail));
        setAccessibleName(title);
        setAccessibleDescription(detail);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ui::ColorRoles colors(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        PanelActionButton::paintFace(painter, rect(), palette(), underMouse(), isDown());
        painter.setFont(ui::systemFont(12, QFont::Medium));
        painter.setPen(colors.color(ui::ColorRole::label));
        painter.drawText(rect(), Qt::AlignCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - ui::scaled(16)));
    }
};

}  // namespace

int RewritePanel::columnWidth() {
    static const int width = actionColumnWidth(ui::FontMetricsMeasurer());
    return width;
}

RewritePanel::RewritePanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // A reader lists the panel as a window and says its title.
    ui::exposeWidgetWindowsAsWindows();
    setObjectName(QStringLiteral("rewritePanel"));
    setWindowTitle(QStringLiteral("Selection actions"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The width the panel asks for, or wider when the action titles measure wider in this font.
    setFixedWidth(std::max(ui::scaled(RewritePanelController::width),
                           actionRowWidth(columnWidth()) + 2 * sideMargin()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sideMargin(), ui::scaled(16), sideMargin(), ui::scaled(14));
    column->setSpacing(ui::scaled(10));
    column->setSizeConstraint(QLayout::SetMinimumSize);

    auto* header = new QHBoxLayout;
    QLabel* title = makeLabel(15, QFont::DemiBold, QStringLiteral("panelTitle"), this);
    title->setText(QStringLiteral("Selection actions"));
    header->addWidget(title);
    header->addStretch(1);
    hint_ = makeLabel(11, QFont::Normal, QStringLiteral("shortcutHint"), this);
    hint_->setText(shortcutHint());
    header->addWidget(hint_);
    column->addLayout(header);

    auto* selection = new QVBoxLayout;
    selection->setSpacing(ui::scaled(1));
    preview_ = makeLabel(11, QFont::Normal, QStringLiteral("selectionPreview"), this);
    preview_->setMinimumWidth(1);
    count_ = makeLabel(10, QFont::Normal, QStringLiteral("selectionCount"), this);
    selection->addWidget(preview_);
    selection->addWidget(count_);
    column->addLayout(selection);

    const auto rewrite = [](RewriteMode mode) { return PanelAction::rewrite(mode); };
    auto* actions = new QVBoxLayout;
    actions->setSpacing(ui::scaled(5));
    actions->addWidget(makeSection(
        QStringLiteral("REFINE"), {},
        {rewrite(RewriteMode::grammar), rewrite(RewriteMode::professional), rewrite(RewriteMode::friendly),
         rewrite(RewriteMode::concise), rewrite(RewriteMode::technical)}));
    actions->addWidget(makeSection(QStringLiteral("EXTRACT"), {},
                                   {rewrite(RewriteMode::summarize), rewrite(RewriteMode::keyPoints)}));
    actions->addWidget(makeSection(
        QStringLiteral("ASK"), QStringLiteral("· answers beside your text"),
        {rewrite(RewriteMode::sanitize), PanelAction::assist(AssistTask::explain),
         PanelAction::assist(AssistTask::draftReply), PanelAction::assist(AssistTask::translate)}));
    column->addLayout(actions);

    footer_ = makeLabel(10, QFont::Normal, QStringLiteral("footer"), this);
    footer_->setWordWrap(true);
    column->addWidget(footer_);

    status_ = new QPlainTextEdit(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setReadOnly(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status_->setFrameShape(QFrame::NoFrame);
    status_->setFont(ui::systemFont(11));
    status_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    status_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    status_->setFocusPolicy(Qt::NoFocus);
    status_->document()->setDocumentMargin(0);
    status_->viewport()->setAutoFillBackground(false);
    status_->setFixedSize(actionRowWidth(columnWidth()), 0);
    // The notice's buttons sit under its message as the action rows sit under each other.
    auto* statusBlock = new QVBoxLayout;
    statusBlock->setSpacing(ui::scaled(5));
    statusBlock->addWidget(status_);
    statusBlock->addWidget(makeOffer());
    column->addLayout(statusBlock);
    column->addStretch(1);

    // Each action's shortcut presses its button; a disabled action's key still reaches the controller, which
    // says why the action cannot act.
    for (PanelActionButton* button : buttons_) {
        const PanelAction action = *PanelAction::at(button->objectName().mid(6).toInt());
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (onAction) onAction(action.position());
        });
        const QString key = action.shortcutKey();
        if (key.isEmpty()) continue;
        auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+") + key.toUpper()), this);
        connect(shortcut, &QShortcut::activated, this, [this, button, action] {
            if (button->isEnabled()) {
                button->click();
            } else if (onAction) {
                onAction(action.position());
            }
        });
    }
    restyle();
    setContent(content_);
}

QWidget* RewritePanel::makeSection(const QString& title, const QString& note,
                                   const QList<PanelAction>& actions) {
    auto* section = new QWidget(this);
    auto* rows = new QVBoxLayout(section);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(ui::scaled(5));
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(ui::scaled(6));
    QLabel* titleLabel = makeLabel(10, QFont::DemiBold, QString(), section);
    titleLabel->setText(title);
    sectionLabels_ << titleLabel;
    titleRow->addWidget(titleLabel, 0, Qt::AlignBaseline);
    if (!note.isEmpty()) {
        QLabel* noteLabel = makeLabel(10, QFont::Normal, QString(), section);
        noteLabel->setText(note);
        sectionLabels_ << noteLabel;
        titleRow->addWidget(noteLabel, 0, Qt::AlignBaseline);
    }
    titleRow->addStretch(1);
    rows->addLayout(titleRow);
    for (int i = 0; i < actions.size(); i += 2) {
        auto* row = new QHBoxLayout;
        row->setSpacing(actionGap());
        for (int j = i; j < i + 2; ++j) {
            if (j < actions.size()) {
                auto* button = new PanelActionButton(actions[j], columnWidth(), section);
                takeKeyboard(button);
                buttons_ << button;
                row->addWidget(button);
            } else {
                auto* empty = new QWidget(section);
                empty->setFixedSize(columnWidth(), 1);
                row->addWidget(empty);
            }
        }
        row->addStretch(1);
        rows->addLayout(row);
    }
    return section;
}

QWidget* RewritePanel::makeOffer() {
    // Made after the actions, so Tab reaches Copy and Show after them.
    offer_ = new QWidget(this);
    offer_->setObjectName(QStringLiteral("rewriteOffer"));
    auto* row = new QHBoxLayout(offer_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(actionGap());
    auto* copy = new OfferButton(QStringLiteral("copyRewrite"), QStringLiteral("Copy"),
                                 QStringLiteral("Put the rewrite on the clipboard"), columnWidth(), offer_);
    auto* show =
        new OfferButton(QStringLiteral("showRewrite"), QStringLiteral("Show"),
                        QStringLiteral("Open the rewrite in the Assist window"), columnWidth(), offer_);
    connect(copy, &QAbstractButton::clicked, this, [this] {
        if (onCopyRewrite) onCopyRewrite();
    });
    connect(show, &QAbstractButton::clicked, this, [this] {
        if (onShowRewrite) onShowRewrite();
    });
    for (QAbstractButton* button : {copy, show}) {
        takeKeyboard(button);
        row->addWidget(button);
    }
    row->addStretch(1);
    return offer_;
}

void RewritePanel::takeKeyboard(QAbstractButton* button) {
    // Reached by Tab, not by a click: the pointer user's focus stays where it was.
    button->setFocusPolicy(Qt::TabFocus);
    // The panel repaints its ring as the focus comes and goes.
    button->installEventFilter(this);
}

void RewritePanel::setContent(const RewritePanelContent& content) {
    content_ = content;
    updatePreviewText();
    count_->setText(content.countLine);
    count_->setVisible(true);
    footer_->setText(content.footer);
    for (PanelActionButton* button : buttons_) {
        const int position = button->objectName().mid(6).toInt();
        button->setEnabled(content.enabledActions.value(position, true));
    }
    status_->setPlainText(content.status);
    status_->setToolTip(ui::literalToolTip(content.statusToolTip));
    // The message as the area's name: a reader says each new one as it appears, the focus staying put.
    status_->setAccessibleName(content.status);
    status_->setFixedHeight(ui::scaled(content.statusHeight));
    status_->setVisible(content.statusHeight > 0);
    status_->verticalScrollBar()->setValue(0);
    offer_->setVisible(content.offersRewrite);
    restyle();
    resizeToContent();
}

void RewritePanel::updatePreviewText() {
    // One line, cut at its end.
    const int width = this->width() - 2 * sideMargin();
    preview_->setText(preview_->fontMetrics().elidedText(content_.previewLine, Qt::ElideRight, width));
    // The selection is outside text: a tool tip that looks like markup is shown as written, never loaded.
    preview_->setToolTip(ui::literalToolTip(content_.previewLine));
}

void RewritePanel::resizeToContent() {
    const QScreen* on = screen();
    fitInto(on ? on->availableGeometry().height() : QWIDGETSIZE_MAX);
}

void RewritePanel::fitInto(int available) {
    // The height the controller asks for, or more when the content needs it: nothing is ever cut off. On a
    // short screen the room below the status line goes first, then the status area's own: its message
    // scrolls there, and Copy and Show under it stay on the screen.
    const int asked = ui::scaled(content_.statusHeight);
    if (content_.statusHeight > 0) status_->setFixedHeight(asked);
    layout()->activate();
    int needed = layout()->minimumSize().height();
    if (content_.statusHeight > 0 && needed > available) {
        const int least = std::min(asked, 2 * status_->fontMetrics().lineSpacing());
        status_->setFixedHeight(std::max(least, asked - (needed - available)));
        layout()->activate();
        needed = layout()->minimumSize().height();
    }
    setFixedHeight(panelHeight(ui::scaled(content_.contentSize.height()), needed, available));
}

void RewritePanel::placeByPointer() {
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Shown on the pointer's screen, which may be shorter than the one it was sized on.
    fitInto(screen->availableGeometry().height());
    move(panelOrigin(pointer, size(), screen->availableGeometry()));
}

void RewritePanel::present() {
    placeByPointer();
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    // A question of ours open meanwhile (Quit's, the second hot key's) stays above the panel.
    ui::AlertBox::raiseShownAlerts();
}

void RewritePanel::presentBesideKeyboard() {
    placeByPointer();
    // The window manager is asked not to give it the focus as it maps it; a click still does. Qt reads the
    // attribute only as it makes the native window (at the panel's first showing, which took the keyboard):
    // the native window's own property counts at every showing.
    if (!isVisible()) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (QWindow* native = windowHandle()) native->setProperty(kShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        if (QWindow* native = windowHandle()) native->setProperty(kShowWithoutActivating, QVariant());
    }
    raise();
    // No button chosen for the person, as when it opens with the keyboard; the focus comes with a click.
    setFocus(Qt::OtherFocusReason);
    ui::AlertBox::raiseShownAlerts();
}

void RewritePanel::orderOut() {
    hide();
}

void RewritePanel::prepareDrawing() {
    // Drawn once off the screen: the icon theme's index, the pictures and the fonts the drawing looks up are
    // then at hand. Under load, looking them up at the first showing held the main thread for up to a
    // second as a slow program's text arrived.
    ensurePolished();
    layout()->activate();
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    render(&image);
}

void RewritePanel::restyle() {
    const ui::ColorRoles colors(palette());
    setTextColor(hint_, colors.color(ui::ColorRole::secondaryLabel));
    setTextColor(preview_, colors.color(ui::ColorRole::secondaryLabel));
    setTextColor(count_, colors.color(ui::ColorRole::tertiaryLabel));
    for (QLabel* label : sectionLabels_) setTextColor(label, colors.color(ui::ColorRole::tertiaryLabel));
    setTextColor(footer_, content_.footerInCaution ? cautionColor(colors.isDark())
                                                   : colors.color(ui::ColorRole::tertiaryLabel));
    setTextColor(status_,
                 content_.statusIsError ? colors.red() : colors.color(ui::ColorRole::secondaryLabel));
    QPalette statusPalette = status_->palette();
    statusPalette.setColor(QPalette::Base, Qt::transparent);
    status_->setPalette(statusPalette);
}

void RewritePanel::paintEvent(QPaintEvent*) {
    const ui::ColorRoles colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ui::scaledF(kCornerRadius),
                         ui::scaledF(kCornerRadius));
    painter.fillPath(shape, colors.color(ui::ColorRole::windowBackground));
    painter.fillPath(shape, panelTint(colors.isDark()));
    // Without a compositor there is no shadow: a hairline keeps the edge visible on any background.
    painter.setPen(QPen(colors.color(ui::ColorRole::separator), 1));
    painter.drawPath(shape);

    // The focused button's ring, drawn here around it so that it is never covered by the button's fill.
    if (const auto* button = qobject_cast<const QAbstractButton*>(focusWidget());
        button && button->hasFocus()) {
        const qreal ringWidth = ui::scaledF(kFocusRingWidth);
        const qreal outset = ui::scaledF(kFocusRingGap) + ringWidth / 2;
        const QRectF around =
            QRectF(button->mapTo(this, QPoint()), button->size()).adjusted(-outset, -outset, outset, outset);
        QPainterPath ring;
        const qreal radius = PanelActionButton::cornerRadius() + outset;
        ring.addRoundedRect(around, radius, radius);
        painter.setPen(QPen(colors.color(ui::ColorRole::accent), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }
}

void RewritePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (onEscape) onEscape();
        event->accept();
        return;
    }
    // A focused button leaves Return to us (it takes only Space); Return presses it as Space does.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool RewritePanel::eventFilter(QObject* watched, QEvent* event) {
    // The ring follows the focus from button to button.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    return QWidget::eventFilter(watched, event);
}

void RewritePanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void RewritePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - pos();
    QWidget::mousePressEvent(event);
}

void RewritePanel::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset_);
    QWidget::mouseMoveEvent(event);
}

}  // namespace quenmar

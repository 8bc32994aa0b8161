#include "app/assistwindow/views/AssistComposer.h"

#include "app/assistwindow/core/AssistChips.h"
#include "app/assistwindow/views/AssistDrawing.h"
#include "app/assistwindow/views/AssistMenuPlacement.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/SymbolIcons.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

constexpr int kPlusSide = 28;
constexpr int kEdge = 8;
// The text's inset inside its area: 6 for the container and 5 of line padding, as the hint is placed.
constexpr int kTextInset = 11;

int storedCount(const platform::Preferences& defaults) {
    const std::optional<double> stored = defaults.numberValue(AssistComposer::askedKey);
    if (!stored || !std::isfinite(*stored)) return 0;
    return static_cast<int>(std::clamp(*stored, -1e9, 1e9));
}

}  // namespace

AssistComposer::AssistComposer(platform::Preferences& defaults, QWidget* parent)
    : QWidget(parent),
      defaults_(defaults),
      textEdit_(new ComposerTextEdit(*this)),
      placeholder_(new QLabel(this)),
      plusButton_(new AssistSymbolButton(this)),
      trailing_(new QWidget(this)),
      trailingLayout_(new QHBoxLayout(trailing_)),
      asked_(storedCount(defaults)) {
    setObjectName(QStringLiteral("composer"));
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(ui::scaled(static_cast<int>(kMinimumHeight)));

    textEdit_->setObjectName(QStringLiteral("composerText"));
    textEdit_->setAccessibleName(QStringLiteral("Question"));
    connect(textEdit_, &QPlainTextEdit::textChanged, this, &AssistComposer::textDidChange);
    // Lines are laid out anew when the width changes, and not always at once: the height follows them.
    connect(textEdit_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &AssistComposer::resizeToText);
    assistviews::useSlimScrollBar(*textEdit_);

    placeholder_->setObjectName(QStringLiteral("composerHint"));
    placeholder_->setFont(ui::systemFont(13));
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setTextFormat(Qt::PlainText);

    plusButton_->setObjectName(QStringLiteral("composerPlus"));
    plusButton_->setIconSize(QSize(ui::scaled(16), ui::scaled(16)));
    plusButton_->setAccessibleName(QStringLiteral("Add"));
    plusButton_->setToolTip(QStringLiteral("Add files, or attach a system or knowledge"));
    connect(plusButton_, &QToolButton::clicked, this, &AssistComposer::showPlusMenu);

    trailingLayout_->setContentsMargins(0, 0, 0, 0);
    trailingLayout_->setSpacing(ui::scaled(4));
    trailingLayout_->setAlignment(Qt::AlignVCenter);
    trailing_->installEventFilter(this);
    textEdit_->installEventFilter(this);

    applyColours();
    updatePlaceholder();
}

bool AssistComposer::eventFilter(QObject* watched, QEvent* event) {
    // The trailing buttons show and hide as the window's state changes: their row is placed again.
    if (watched == trailing_ && event->type() == QEvent::LayoutRequest) placeChildren();
    // The field's frame shows where the keyboard is.
    if (watched == textEdit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void AssistComposer::setTrailing(const QList<QWidget*>& views) {
    while (QLayoutItem* item = trailingLayout_->takeAt(0)) {
        if (QWidget* view = item->widget()) {
            view->hide();
            view->setParent(nullptr);
        }
        delete item;
    }
    for (QWidget* view : views) trailingLayout_->addWidget(view, 0, Qt::AlignVCenter);
    placeChildren();
}

void AssistComposer::setComposerEnabled(bool enabled) {
    enabled_ = enabled;
    textEdit_->setReadOnly(!enabled);
    textEdit_->setTextInteractionFlags(enabled ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    // A read-only edit stops hearing of drags; the text area answers file drags itself, also to refuse them.
    textEdit_->setAcceptDrops(true);
    textEdit_->viewport()->setAcceptDrops(true);
    for (QWidget* faded : {static_cast<QWidget*>(textEdit_), static_cast<QWidget*>(placeholder_),
                           static_cast<QWidget*>(plusButton_)})
        assistviews::setViewOpacity(*faded, enabled ? 1.0 : 0.55);
    plusButton_->setEnabled(enabled);
}

QString AssistComposer::text() const {
    return textEdit_->toPlainText();
}

void AssistComposer::setText(const QString& text, std::optional<int> caret) {
    {
        // Only the user's edits are reported.
        const QSignalBlocker quiet(textEdit_);
        textEdit_->setPlainText(text);
    }
    QTextCursor cursor = textEdit_->textCursor();
    cursor.setPosition(std::clamp(caret.value_or(static_cast<int>(text.size())), 0,
                                  textEdit_->document()->characterCount() - 1));
    textEdit_->setTextCursor(cursor);
    updatePlaceholder();
    resizeToText();
}

void AssistComposer::focusText() {
    textEdit_->setFocus(Qt::OtherFocusReason);
}

void AssistComposer::updatePlaceholder() {
    const QString hint = asked_ < kQuestionsWithHelp ? longHint : shortHint;
    if (hint_ != hint) {
        hint_ = hint;
        placeholder_->setAccessibleName(hint);
        textEdit_->setAccessibleDescription(hint);
        placeChildren();
    }
    placeholder_->setVisible(textEdit_->document()->isEmpty());
}

qreal AssistComposer::heightFor(qreal used) {
    // The field's bounds are the default font's: they grow with the desktop's font, as the text does.
    return std::clamp(used + 2 * ui::scaledF(kVerticalInset), ui::scaledF(kMinimumHeight),
                      ui::scaledF(kMaximumHeight));
}

std::optional<qreal> AssistComposer::nextHeight(qreal current, qreal used) {
    const qreal target = heightFor(used);
    if (std::abs(target - current) <= 0.5) return std::nullopt;
    return target;
}

void AssistComposer::resizeToText() {
    qreal used = textEdit_->usedHeight();
    // An empty field holds its hint's lines, one of them where the text's first line stands.
    if (textEdit_->document()->isEmpty())
        used += (hintLineCount_ - 1) * QFontMetricsF(placeholder_->font()).lineSpacing();
    if (const std::optional<qreal> next = nextHeight(height_, used)) setFieldHeight(*next);
}

void AssistComposer::setFieldHeight(qreal height) {
    height_ = height;
    setFixedHeight(static_cast<int>(std::ceil(height)));
}

void AssistComposer::showPlusMenu() {
    if (!enabled_ || !plusMenuProvider) return;
    QMenu* menu = plusMenuProvider();
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AssistMenuPlacement::popUp(*menu, *plusButton_);
}

void AssistComposer::submit() {
    const QString trimmed = text().trimmed();
    if (trimmed.isEmpty()) return;
    if (asked_ < kQuestionsWithHelp) {
        ++asked_;
        defaults_.setValue(askedKey, asked_);
        updatePlaceholder();
    }
    if (onSubmit) onSubmit(trimmed);
}

bool AssistComposer::handleKey(Command command, bool shift) {
    if (keyInterceptor && keyInterceptor(command, shift)) return true;
    if (command != Command::insertNewline) return false;
    // A disabled field neither sends nor takes a line: it is waiting for an answer.
    if (!enabled_) return true;
    if (shift) {
        textEdit_->textCursor().insertText(QStringLiteral("\n"));
        // The new line may lie below what the field shows once it has stopped growing.
        textEdit_->ensureCursorVisible();
    } else {
        submit();
    }
    return true;
}

void AssistComposer::textDidChange() {
    updatePlaceholder();
    resizeToText();
    if (onTextChanged) onTextChanged(text());
}

void AssistComposer::applyColours() {
    const ui::ColorRoles colours(palette());
    plusButton_->setIcon(
        ui::symbolIcon(QStringLiteral("plus"), colours.color(ui::ColorRole::secondaryLabel)));
    QPalette hint = placeholder_->palette();
    // A role of the window's palette, legible on the field in light and dark (a palette of the desktop's
    // may leave its placeholder colour faint).
    hint.setColor(QPalette::WindowText, colours.color(ui::ColorRole::secondaryLabel));
    placeholder_->setPalette(hint);
    update();
}

void AssistComposer::placeChildren() {
    const int w = width();
    const int h = height();
    const int edge = ui::scaled(kEdge);
    const int plusSide = ui::scaled(kPlusSide);
    plusButton_->setGeometry(edge, h - ui::scaled(9) - plusSide, plusSide, plusSide);
    const QSize trailingSize = trailing_->sizeHint().expandedTo(QSize(0, 0));
    const int trailingLeft = w - edge - trailingSize.width();
    trailing_->setGeometry(trailingLeft, h - edge - trailingSize.height(), trailingSize.width(),
                           trailingSize.height());
    const int textLeft = edge + plusSide;
    const int textRight = trailingLeft - ui::scaled(4);
    textEdit_->setGeometry(textLeft, 0, std::max(0, textRight - textLeft), h);
    const int hintLeft = textLeft + ui::scaled(kTextInset);
    const int hintWidth = std::max(0, textRight - hintLeft);
    // Whole on more lines in a narrow window, rather than cut.
    const QStringList lines = hintLines(hint_, QFontMetricsF(placeholder_->font()), hintWidth);
    placeholder_->setText(lines.join(QLatin1Char('\n')));
    placeholder_->setGeometry(hintLeft, static_cast<int>(ui::scaledF(kVerticalInset)), hintWidth,
                              placeholder_->sizeHint().height());
    if (hintLineCount_ != lines.size()) {
        hintLineCount_ = int(lines.size());
        resizeToText();
    }
}

QStringList AssistComposer::hintLines(const QString& hint, const QFontMetricsF& metrics, qreal width) {
    static const QString gaps[] = {QStringLiteral("   "), QStringLiteral(" \u00b7 ")};
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype at = 0; at < hint.size();) {
        qsizetype after = -1;
        for (const QString& gap : gaps) {
            if (QStringView(hint).sliced(at).startsWith(gap)) after = at + gap.size();
        }
        if (after < 0) {
            ++at;
            continue;
        }
        parts << hint.mid(start, after - start);
        start = at = after;
    }
    parts << hint.mid(start);
    QStringList lines;
    QString line;
    for (const QString& part : std::as_const(parts)) {
        if (!line.isEmpty() && metrics.horizontalAdvance((line + part).trimmed()) > width) {
            lines << line.trimmed();
            line.clear();
        }
        line += part;
    }
    lines << line.trimmed();
    for (QString& each : lines) each = metrics.elidedText(each, Qt::ElideRight, width);
    return lines;
}

void AssistComposer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ui::ColorRoles colours(palette());
    assistviews::paintRoundedFrame(painter, rect(), ui::scaledF(18), palette().color(QPalette::Base),
                                   colours.color(ui::ColorRole::separator));
    // The question box has the keyboard from the moment the window opens: its frame says so.
    if (textEdit_->hasFocus()) assistviews::paintFocusRing(painter, rect(), ui::scaledF(18), palette());
}

void AssistComposer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
    resizeToText();
}

void AssistComposer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    applyColours();
    if (onAppearanceChange) onAppearanceChange();
}

void AssistComposer::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!enabled_) return;
    // A click anywhere on the field places the caret.
    textEdit_->setFocus(Qt::MouseFocusReason);
    const QPoint inText = textEdit_->viewport()->mapFrom(this, event->position().toPoint());
    textEdit_->setTextCursor(textEdit_->cursorForPosition(inText));
}

QList<QUrl> AssistComposer::fileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.append(url);
    return files;
}

bool AssistComposer::answerFileDrag(QDropEvent* event) const {
    if (fileURLs(event->mimeData()).isEmpty()) return false;
    if (enabled_) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    return true;
}

bool AssistComposer::takeFileDrop(QDropEvent* event) {
    const QList<QUrl> files = fileURLs(event->mimeData());
    if (files.isEmpty()) return false;
    if (!enabled_) {
        event->ignore();
        return true;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onFilesDropped) onFilesDropped(files);
    return true;
}

void AssistComposer::dragEnterEvent(QDragEnterEvent* event) {
    if (!answerFileDrag(event)) event->ignore();
}

void AssistComposer::dragMoveEvent(QDragMoveEvent* event) {
    if (!answerFileDrag(event)) event->ignore();
}

void AssistComposer::dropEvent(QDropEvent* event) {
    if (!takeFileDrop(event)) event->ignore();
}

ComposerTextEdit::ComposerTextEdit(AssistComposer& composer)
    : QPlainTextEdit(&composer), composer_(composer) {
    setFont(ui::systemFont(13));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
    document()->setDocumentMargin(0);
    const int inset = static_cast<int>(ui::scaledF(AssistComposer::kVerticalInset));
    setViewportMargins(ui::scaled(kTextInset), inset, ui::scaled(kTextInset), inset);
}

qreal ComposerTextEdit::usedHeight() const {
    // Laid out here as the field lays out its lines, at the width of now: the field itself lays out lines
    // scrolled out of view again only when they are shown.
    const qreal width = std::max(1, viewport()->width());
    const QTextOption option = document()->defaultTextOption();
    qreal used = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), document()->defaultFont());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            used += line.height();
            if (line.leading() < 0) used += std::ceil(line.leading());
        }
        layout.endLayout();
    }
    // The field scrolls unless one pixel more than its lines is free below them.
    return used + 1;
}

void ComposerTextEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    composer_.resizeToText();
}

void ComposerTextEdit::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    std::optional<AssistComposer::Command> command;
    switch (event->key()) {
        case Qt::Key_Up:
            if (plain) command = AssistComposer::Command::moveUp;
            break;
        case Qt::Key_Down:
            if (plain) command = AssistComposer::Command::moveDown;
            break;
        case Qt::Key_Tab:
            if (plain) command = AssistComposer::Command::insertTab;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (plain || modifiers == Qt::ShiftModifier) command = AssistComposer::Command::insertNewline;
            break;
        case Qt::Key_Escape:
            if (plain) command = AssistComposer::Command::cancel;
            break;
        default:
            break;
    }
    if (command && composer_.handleKey(*command, modifiers.testFlag(Qt::ShiftModifier))) {
        event->accept();
        return;
    }
    // Tab and Shift-Tab leave the field as they leave any other control; a question needs no tab character.
    const bool backtab =
        event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && modifiers == Qt::ShiftModifier);
    if ((event->key() == Qt::Key_Tab && plain) || (backtab && (modifiers & ~Qt::ShiftModifier) == 0)) {
        QWidget::focusNextPrevChild(!backtab);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Files dropped on the text area are refused while the composer is disabled, as on its frame: a question
// is running or waiting for a web decision, and a file added then would change the sources it reads.
void ComposerTextEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (!composer_.answerFileDrag(event)) QPlainTextEdit::dragEnterEvent(event);
}

void ComposerTextEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!composer_.answerFileDrag(event)) QPlainTextEdit::dragMoveEvent(event);
}

void ComposerTextEdit::dropEvent(QDropEvent* event) {
    if (!composer_.takeFileDrop(event)) QPlainTextEdit::dropEvent(event);
}

}  // namespace quenmar

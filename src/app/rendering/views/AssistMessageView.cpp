/*
 * Builds one message's bubble from a text view and an optional note, reports its height for a
 * width, and paints the shape behind them. The constructor cuts the text to the installed limits
 * and makes either a reader view or a label; from then on `content()` stands for the one that was
 * made. Measuring and placing both start from `insets()` and `span()`, so a change to either moves
 * the text, the note and the reported height together. The reader factory and the limits are
 * shared by the process and read only while a view is constructed, so they must be set before it.
 */
#include "app/rendering/views/AssistMessageView.h"

#include "app/assistwindow/core/AssistAccent.h"
#include "app/rendering/AssistReader.h"
#include "app/rendering/AssistTextFormatter.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/rendering/views/AssistReaderTextView.h"
#include "app/rendering/views/StyledTextLabel.h"
#include "app/ui/Fonts.h"
#include "app/ui/TextMeasurer.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quenmar {

namespace {

// The reader's view of an answer: accent-tinted, its callouts' bars in the accent's bar colour, fitted to
// the first width it gets.
StyledTextLabel* readerAnswerView(const QString& text) {
    auto* view = new AssistReaderTextView(false);
    // The source runs again whenever the text is converted, so it holds its own copy of the text
    // and makes its measurer inside.
    view->setReaderSource([text] {
        const ui::FontMetricsMeasurer measurer;
        return AssistReader::attributed(text, TextColor(TextColorRole::accentText),
                                        TextColor(TextColorRole::bar), measurer);
    });
    // -1 means not fitted yet: `arrange` skips a width within half a pixel of the last one, and no
    // real width is that near to -1.
    view->setArrangedWidth(-1);
    view->updateGeometry();
    return view;
}

// Returned by reference, so `setReaderFactory` assigns through it; the static is made at the first
// call, with the reader's own view as the default.
AssistMessageView::ReaderFactory& readerFactory() {
    static AssistMessageView::ReaderFactory factory = readerAnswerView;
    return factory;
}

BubbleLimits& limits() {
    static BubbleLimits installed;
    return installed;
}

// Radius and gap are for the default font and are scaled where they are used.
constexpr double kBubbleRadius = 12;
constexpr int kNoteGap = 8;

}  // namespace

void AssistMessageView::setReaderFactory(ReaderFactory factory) {
    // Views that already exist keep the reader view they were made with.
    readerFactory() = factory ? std::move(factory) : ReaderFactory(readerAnswerView);
}

void AssistMessageView::setLimits(const BubbleLimits& bubbleLimits) {
    limits() = bubbleLimits;
}

AssistMessageView::AssistMessageView(Role role, const QString& text, bool reader, QWidget* parent)
    : QWidget(parent), role_(role), rawText_(text) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const bool useReader = reader && bool(readerFactory());
    renderer_ = answerRenderer(useReader, AssistTextFormatter::richAnswersEnabled());
    const ShownText shown = shownText(text, limits());

    // `renderer_` is chosen without looking at the role, so a question or a note can hold `reader`
    // too; the role test keeps those on a label.
    if (role == Role::quenmar && renderer_ == AnswerRenderer::reader) {
        readerView_ = readerFactory()(shown.text);
        readerView_->setParent(this);
        readerView_->setObjectName(QStringLiteral("readerView"));
    } else {
        label_ = new StyledTextLabel(this);
        label_->setObjectName(QStringLiteral("messageLabel"));
        // Captures the cut text and the role by value rather than the view, so a later conversion
        // needs nothing from this object.
        label_->setStyledSource([role, renderer = renderer_, shown = shown.text] {
            const ui::FontMetricsMeasurer measurer;
            return labelText(role, shown, renderer, measurer);
        });
    }
    // Only the shown text is cut: `rawText_` stays whole, and the transcript and copied texts are
    // made from that.
    if (shown.hiddenCharacters > 0) {
        note_ = new StyledTextLabel(this);
        note_->setObjectName(QStringLiteral("continuationNote"));
        note_->setStyledText(StyledText(quenmar::continuationNote(role, shown.hiddenCharacters),
                                        roleStyle(MessageRole::note)));
    }
    connect(&AssistAccentSettings::center(), &AssistAccentSettings::changed, this,
            &AssistMessageView::applyColours);
}

AssistMessageView::~AssistMessageView() = default;

StyledTextLabel* AssistMessageView::label() const {
    if (!label_) {
        // A reader answer's label is never shown: it is made only for whoever asks for it.
        label_ = new StyledTextLabel(const_cast<AssistMessageView*>(this));
        label_->setObjectName(QStringLiteral("messageLabel"));
        label_->hide();
    }
    return label_;
}

void AssistMessageView::releaseText() {
    for (StyledTextLabel* text : {content(), note_})
        if (text) text->release();
}

void AssistMessageView::restoreText() {
    for (StyledTextLabel* text : {content(), note_})
        if (text) text->restore();
}

bool AssistMessageView::isTextReleased() const {
    // Can still be false after `releaseText`, since a text with the focus or a selection is kept.
    return content()->isReleased() && (!note_ || note_->isReleased());
}

std::optional<QString> AssistMessageView::transcriptText() const {
    const ui::FontMetricsMeasurer measurer;
    return quenmar::transcriptText(role_, rawText_, renderer_, measurer);
}

QString AssistMessageView::copiedText() const {
    const ui::FontMetricsMeasurer measurer;
    return quenmar::copiedText(role_, rawText_, measurer);
}

int AssistMessageView::noteHeight(int contentWidth) const {
    return note_ ? ui::scaled(kNoteGap) + note_->heightForWidth(contentWidth) : 0;
}

StyledTextLabel* AssistMessageView::content() const {
    // Not null once the constructor is done, so callers don't check. The reader view comes first
    // because `label()` may have added a hidden label beside it.
    return readerView_ ? readerView_ : label_;
}

BubbleInsets AssistMessageView::insets() const {
    // The rule's insets are the default font's: they grow with the desktop's font, as the text does.
    const BubbleInsets rule = bubbleInsets(role_, readerView_ != nullptr);
    return {ui::scaledF(rule.left), ui::scaledF(rule.top), ui::scaledF(rule.right), ui::scaledF(rule.bottom)};
}

BubbleSpan AssistMessageView::span(int width) const {
    const BubbleInsets in = insets();
    // Only a question's bubble depends on how wide its text is; other roles pass 0.
    return bubbleSpan(role_, width, role_ == Role::you ? content()->naturalWidth() : 0, in);
}

int AssistMessageView::heightForWidth(int width) const {
    const BubbleInsets in = insets();
    const BubbleSpan bubble = span(width);
    // Rounded down so that the text is not measured wider than its room: a bubble of 300.6 with
    // insets of 12 at each side gives 276. At least 1 when the insets leave nothing.
    const int contentWidth = std::max(1, int(std::floor(bubble.width - in.left - in.right)));
    return int(
        std::ceil(content()->heightForWidth(contentWidth) + noteHeight(contentWidth) + in.top + in.bottom));
}

QSize AssistMessageView::sizeHint() const {
    const BubbleInsets in = insets();
    // The cap is on the text alone: a text 900 wide with insets of 12 asks for 560 + 24 = 584.
    double width = std::min<double>(content()->naturalWidth(), 560) + in.left + in.right;
    if (role_ == Role::you) width += kQuestionLeftRoom;
    return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
}

QSize AssistMessageView::minimumSizeHint() const {
    // As narrow as a few words, as low as the unwrapped text: layouts ask for the height at the real width.
    const BubbleInsets in = insets();
    const double extra = role_ == Role::you ? kQuestionLeftRoom : 0;
    const int unwrapped = int(std::ceil(content()->naturalWidth() + in.left + in.right + extra));
    return {int(std::ceil(in.left + in.right + 40 + extra)), heightForWidth(unwrapped)};
}

QRectF AssistMessageView::bubbleRect() const {
    const BubbleSpan bubble = span(width());
    return {bubble.x, 0, bubble.width, double(height())};
}

QRectF AssistMessageView::barRect() const {
    if (role_ != Role::note && role_ != Role::output) return {};
    // Leaves a pixel free above and below, so a view 40 high has a bar from 1 to 39; a view lower
    // than 2 gets an empty bar, not a negative one.
    return {0, 1, 2, std::max(0.0, double(height()) - 2)};
}

void AssistMessageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const BubbleInsets in = insets();
    const QRectF bubble = bubbleRect();
    const int left = int(std::round(bubble.x() + in.left));
    const int right = int(std::round(bubble.right() - in.right));
    const int top = int(std::round(in.top));
    const int width = std::max(1, right - left);
    // The note is placed from the bottom and the content gets the rest. At height 100, with a
    // bottom inset of 10, a gap of 8 and a note of 14, the content ends at 68 and the note runs
    // from 76 to 90.
    const int bottom = int(std::round(height() - in.bottom)) - noteHeight(width);
    content()->setGeometry(left, top, width, std::max(1, bottom - top));
    if (note_) note_->setGeometry(left, bottom + ui::scaled(kNoteGap), width, note_->heightForWidth(width));
}

void AssistMessageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextPalette colours(palette());
    const QRectF bubble = bubbleRect();
    switch (role_) {
        case Role::you: {
            QPainterPath path;
            path.addRoundedRect(bubble, ui::scaledF(kBubbleRadius), ui::scaledF(kBubbleRadius));
            painter.fillPath(path, colours.color(TextColorRole::bubble));
            break;
        }
        case Role::quenmar: {
            // The border is drawn on the half pixel so that its one pixel stays sharp.
            const QRectF edge = bubble.adjusted(0.5, 0.5, -0.5, -0.5);
            QPainterPath path;
            // The radius shrinks by the same half pixel as the edge, which keeps the corners
            // concentric with the bubble's.
            path.addRoundedRect(edge, ui::scaledF(kBubbleRadius) - 0.5, ui::scaledF(kBubbleRadius) - 0.5);
            painter.fillPath(path, colours.color(TextColorRole::textBackground));
            painter.setPen(QPen(colours.color(TextColor(TextColorRole::separator, 0.7)), 1));
            painter.drawPath(path);
            break;
        }
        case Role::note:
        case Role::output: {
            QPainterPath path;
            path.addRoundedRect(barRect(), 1, 1);
            painter.fillPath(path, colours.color(TextColorRole::separator));
            break;
        }
    }
}

void AssistMessageView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The bubble's colours are looked up at each paint, so a repaint is enough for them.
    if (event->type() == QEvent::PaletteChange) update();
}

void AssistMessageView::applyColours() {
    content()->applyColours();
    if (note_) note_->applyColours();
    // Converting sets the texts anew, so the layout is told to ask for the sizes again.
    updateGeometry();
    update();
}

}  // namespace quenmar

#pragma once

// One message of an Assist transcript as a bubble: the user's question (accent-tinted, hugging the right
// edge), a model answer (text background, a hair-line border), a note of the application or output text
// (no bubble, a thin bar at the left). An answer is rendered by the reader (an AssistReaderTextView),
// by the Markdown renderer or by the plain formatter, chosen once at creation.
//
// The view keeps what the transcript record needs: the role and the whole text it was made from; the plain
// rendering's text of a rich answer is made when it is asked for. A text too long to render whole shows
// its first part with a note under it (see MessageContent.h). It lays its bubble out itself (height for
// width) and paints it; colours follow the palette and the accent.
//
// Its texts are rendered from the message whenever they are converted, and keep no rendering of their own:
// a bubble far out of sight lets go of them (`releaseText`, the transcript decides), keeping its size, and
// makes them again when it is painted, focused, pointed at or measured anew (see StyledTextLabel).

#include "app/rendering/MessageContent.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace quenmar {

class StyledTextLabel;

class AssistMessageView : public QWidget {
    Q_OBJECT

public:
    using Role = MessageRole;
    // Makes the reader's view of an answer text; the message view takes ownership.
    using ReaderFactory = std::function<StyledTextLabel*(const QString& text)>;

    // `reader` allows the reader renderer for an answer (callers pass whether reader answers are on).
    AssistMessageView(Role role, const QString& text, bool reader, QWidget* parent = nullptr);
    ~AssistMessageView() override;

    // Tests put in a reader view of their own; null puts back the reader's.
    static void setReaderFactory(ReaderFactory factory);
    // Tests cut texts sooner; the defaults put back the application's limits.
    static void setLimits(const BubbleLimits& limits);

    Role role() const { return role_; }
    const QString& rawText() const { return rawText_; }
    // A rich answer's plain rendering; none for other bubbles. Made on every call.
    std::optional<QString> transcriptText() const;
    // What the transcript keeps of this bubble: its whole text, an answer as its plain rendering.
    QString copiedText() const;
    AnswerRenderer renderer() const { return renderer_; }
    // The text of every bubble but a reader answer's (that one is empty and hidden, made when asked for).
    StyledTextLabel* label() const;
    StyledTextLabel* readerView() const { return readerView_; }
    // The note under a text that was cut; null when the whole text is shown.
    StyledTextLabel* continuationNote() const { return note_; }
    bool isReopenNote() const { return reopenNote_; }
    void setReopenNote(bool reopenNote) { reopenNote_ = reopenNote; }

    // Converts the text again and repaints, for the current palette and accent.
    void applyColours();

    // Lets go of the rendered texts while the bubble is far out of sight; not of a text that has the focus
    // or something selected.
    void releaseText();
    void restoreText();
    bool isTextReleased() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The painted parts, in the view's coordinates, for the current width.
    QRectF bubbleRect() const;
    QRectF barRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    StyledTextLabel* content() const;
    // The height of the note under the content at a content width, with the gap above it; 0 without one.
    int noteHeight(int contentWidth) const;
    BubbleInsets insets() const;
    BubbleSpan span(int width) const;

    const Role role_;
    const QString rawText_;
    AnswerRenderer renderer_ = AnswerRenderer::plain;
    mutable StyledTextLabel* label_ = nullptr;
    StyledTextLabel* readerView_ = nullptr;
    StyledTextLabel* note_ = nullptr;
    bool reopenNote_ = false;
};

}  // namespace quenmar

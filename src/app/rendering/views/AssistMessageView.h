#pragma once

// One message of an Assist transcript as a bubble: the user's question (accent-tinted, hugging the right
// edge), a model answer (text background, a hair-line border), a note of the application or output text
// (no bubble, a thin bar at the left). An answer is rendered by the reader (an AssistReaderTextView),
// by the Markdown renderer or by the plain formatter, chosen once at creation.
//
// The view keeps what the transcript record needs: the role, the text it was made from and, for a rich
// answer, the plain rendering's text. It lays its bubble out itself (height for width) and paints it;
// colours follow the palette and the accent.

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

    Role role() const { return role_; }
    const QString& rawText() const { return rawText_; }
    const std::optional<QString>& transcriptText() const { return transcriptText_; }
    AnswerRenderer renderer() const { return renderer_; }
    // The text of every bubble but a reader answer's (that one stays empty and hidden).
    StyledTextLabel* label() const { return label_; }
    StyledTextLabel* readerView() const { return readerView_; }
    bool isReopenNote() const { return reopenNote_; }
    void setReopenNote(bool reopenNote) { reopenNote_ = reopenNote; }

    // Converts the text again and repaints, for the current palette and accent.
    void applyColours();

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
    BubbleInsets insets() const;
    BubbleSpan span(int width) const;

    const Role role_;
    const QString rawText_;
    AnswerRenderer renderer_ = AnswerRenderer::plain;
    std::optional<QString> transcriptText_;
    StyledTextLabel* label_ = nullptr;
    StyledTextLabel* readerView_ = nullptr;
    bool reopenNote_ = false;
};

}  // namespace quenmar

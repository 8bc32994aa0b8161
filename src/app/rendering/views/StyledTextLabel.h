#pragma once

// The text of a transcript bubble: a fitted text view (as tall as its text at its width, never scrolled)
// showing styled text with its links live. Every activated link goes to `AnswerLinks::open`. It converts its
// styled text again whenever its palette changes and when `applyColours()` is called (the accent changed).
//
// Its text is given made (`setStyledText`, kept for converting it again) or as a source that makes it
// (`setStyledSource`, made again whenever it is needed, so that the label holds no copy of it). A label far
// out of sight may let go of its document (`release`): it keeps its sizes and, for screen readers, its plain
// text, and converts its text again, as it was, as soon as it is painted, focused, pointed at or measured
// at a width it has not been measured at (`restore`).
//
// The reader's text view derives from it.

#include "app/rendering/StyledText.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/ui/views/FittedTextView.h"

#include <functional>

namespace quenmar {

class StyledTextLabel : public ui::FittedTextView {
    Q_OBJECT

public:
    using Source = std::function<StyledText()>;

    explicit StyledTextLabel(QWidget* parent = nullptr);

    void setStyledText(StyledText text);
    void setStyledSource(Source source);

    // Converts the text again for the current palette and accent (a label that let go of its document
    // does so when it makes it again).
    virtual void applyColours();

    // Lets go of the document: not while the label has the focus or something selected (false then).
    bool release();
    // Makes the document again as it was before `release`.
    void restore();
    bool isReleased() const { return released_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool textLetGo() const override { return released_; }
    void withTextBack(const std::function<void()>& measure) const override;
    // Copies leave out the invisible break opportunities (see StyledTextDocument.h).
    QMimeData* createMimeDataFromSelection() const override;
    // Converts the text into a new document and shows that one; answers its reader tables.
    // Sets the text's tables whose cells fit on one line at `rowsWithin` pixels as rows (see
    // StyledTextDocument::fill).
    std::vector<StyledTextDocument::FilledTable> showStyledText(double rowsWithin = 0);
    // Whether the text is made by a source (each conversion renders it afresh).
    bool hasSource() const { return bool(source_); }
    // Shows the text again after `release`, as it was shown before; the default converts it.
    virtual void showTextAgain();
    // Called when the document was let go of, for what a member keeps of it.
    virtual void documentReleased() {}

private:
    StyledText text_;
    Source source_;
    bool released_ = false;
};

}  // namespace quenmar

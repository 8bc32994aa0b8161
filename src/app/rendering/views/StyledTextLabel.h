#pragma once

// The text of a transcript bubble: a fitted text view (as tall as its text at its width, never scrolled)
// showing styled text with its links live. Every activated link goes to `AnswerLinks::open`. It converts its
// styled text again whenever its palette changes and when `applyColours()` is called (the accent changed).
//
// The reader's text view derives from it.

#include "app/rendering/StyledText.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/ui/views/FittedTextView.h"

namespace quenmar {

class StyledTextLabel : public ui::FittedTextView {
    Q_OBJECT

public:
    explicit StyledTextLabel(QWidget* parent = nullptr);

    void setStyledText(StyledText text);
    const StyledText& styledText() const { return text_; }

    // Converts the text again for the current palette and accent.
    virtual void applyColours();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    // Copies leave out the invisible break opportunities (see StyledTextDocument.h).
    QMimeData* createMimeDataFromSelection() const override;
    // Converts the text into a new document and shows that one; answers its reader tables.
    // Sets the text's tables whose cells fit on one line at `rowsWithin` pixels as rows (see
    // StyledTextDocument::fill).
    std::vector<StyledTextDocument::FilledTable> showStyledText(double rowsWithin = 0);

private:
    StyledText text_;
};

}  // namespace quenmar

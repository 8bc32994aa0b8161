#pragma once

// The text of a transcript bubble: a read-only, frameless text view that never scrolls (it is as tall as
// its text at its width: height for width), selects and copies, and keeps links live. Every activated
// link goes to `AnswerLinks::open`. It converts its styled text again whenever its palette changes and
// when `applyColours()` is called (the accent changed).
//
// The reader's text view derives from it.

#include "app/rendering/StyledText.h"
#include "app/rendering/StyledTextDocument.h"

#include <QHash>
#include <QTextBrowser>

namespace quenmar {

class StyledTextLabel : public QTextBrowser {
    Q_OBJECT

public:
    explicit StyledTextLabel(QWidget* parent = nullptr);

    void setStyledText(StyledText text);
    const StyledText& styledText() const { return text_; }

    // Converts the text again for the current palette and accent.
    virtual void applyColours();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The width of the longest line, unwrapped.
    int naturalWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    // The transcript around the bubble scrolls, never the bubble.
    void wheelEvent(QWheelEvent* event) override;
    // Copies leave out the invisible break opportunities (see StyledTextDocument.h).
    QMimeData* createMimeDataFromSelection() const override;
    // Converts the text into a new document and shows that one; answers its reader tables.
    std::vector<StyledTextDocument::FilledTable> showStyledText();
    // Measures the document at another width and puts the view's own width back.
    qreal documentSize(qreal textWidth, bool height) const;
    void forgetMeasures();

private:
    StyledText text_;
    mutable QHash<int, int> heights_;
    mutable int natural_ = -1;
};

}  // namespace quenmar

#pragma once

// A read-only text view as tall as its text at the width it is given (height for width): frameless, never
// scrolled, its wheel turns passed on to whatever holds it, selectable and copyable. Heights are measured
// once per width and kept until the text, its document or the font changes.
//
// Members say only what differs: their text (plain, styled, a reader's rendering), what a click does, their
// size hints and how a height is measured (`measureHeight`).

#include <QHash>
#include <QTextBrowser>

#include <functional>

namespace quenmar::ui {

class FittedTextView : public QTextBrowser {
    Q_OBJECT

public:
    explicit FittedTextView(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The width of the longest line, unwrapped.
    int naturalWidth() const;

protected:
    // The height the text needs at `width`; asked once per width between changes.
    virtual int measureHeight(int width) const;
    // Measures the document at another width (-1: unwrapped) and puts the view's own width back.
    qreal documentSize(qreal textWidth, bool height) const;
    // Forgets every measure (for changes the document's revision does not count, such as its formats).
    void forgetMeasures() const;

    // A member that can let go of its text while nobody looks (StyledTextLabel) keeps its measures over
    // the change of document, and brings the text back for a measure it does not have.
    struct Measures {
        QHash<int, int> heights;
        int natural = -1;
    };
    // The measures taken of the text shown now.
    Measures measures() const;
    // Puts measures back, as taken of the document shown now (the same text in another document).
    void keepMeasures(Measures measures) const;
    // Whether the text is let go of now; `measure` then runs with the text brought back for the moment.
    virtual bool textLetGo() const { return false; }
    virtual void withTextBack(const std::function<void()>& measure) const { measure(); }

    void changeEvent(QEvent* event) override;
    // A view given the width its text was last laid out at keeps that layout: Qt would lay it all out again.
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Measures stay only for the document and revision they were taken of.
    void checkMeasures() const;

    mutable QHash<int, int> heights_;
    mutable int natural_ = -1;
    mutable const void* measuredDocument_ = nullptr;
    mutable int measuredRevision_ = -1;
};

}  // namespace quenmar::ui

#pragma once

// Labels painted in a tone (ui::Tone) instead of a colour value, and the form blocks made of them: the
// small secondary note under a control, the status line of a pane or window, and a form's section
// heading. The tone's colour is resolved from the label's own palette, again on every palette change, so
// a light or dark switch recolours them with nothing for their owners to do.
//
//   auto* status = new ui::StatusLine(this);
//   status->setStatus(state.status);   // a ui::StatusText: text and tone always together

#include "app/ui/StatusText.h"

#include <QLabel>

namespace quenmar::ui {

class TonedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TonedLabel(const QString& text = {}, Tone tone = Tone::label, QWidget* parent = nullptr);

    Tone tone() const { return tone_; }
    void setTone(Tone tone);
    // The colour the text is painted in now.
    QColor toneColour() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();

    Tone tone_;
};

// A note under or beside a control: small, wrapping, plain text, in the secondary tone unless told.
class NoteLabel : public TonedLabel {
    Q_OBJECT

public:
    explicit NoteLabel(const QString& text = {}, QWidget* parent = nullptr);
};

// The one line through which a pane or window reports progress, results and errors, and the one place a
// status is cut: owners hand it the whole text. It shows at most kMaximumCharacters of a text; with a
// maximum number of lines, longer text is cut at a line's end. The maximum counts the lines drawn, or the
// text's own lines, each then shown whole however often it wraps (a pane's own sentences must not lose
// their last line to a larger font or a narrower width; only a text of more lines, such as a traceback, is
// cut). Whenever the text is cut, the tooltip holds all of it (itself bounded), shown literally; a status's
// own tool tip goes there instead. A new text is announced to screen readers; on a settings page that
// waits on the answer to a press, it is scrolled into sight (SettingsScrollContent).
class StatusLine : public TonedLabel {
    Q_OBJECT

public:
    static constexpr qreal kDefaultPixelSize = 11;
    // A status is a sentence or a few; anything longer is an excerpt, whole in the tooltip.
    static constexpr qsizetype kMaximumCharacters = 400;
    static constexpr qsizetype kMaximumToolTipCharacters = 4000;

    explicit StatusLine(QWidget* parent = nullptr, qreal pixelSize = kDefaultPixelSize);

    void setStatus(const QString& text, Tone tone);
    // The text and tone, and the status's tool tip when it has one.
    void setStatus(const StatusText& status);
    enum class LineCount { drawn, ofText };
    void setMaximumLines(int lines, LineCount count = LineCount::drawn);
    int maximumLines() const { return maximumLines_; }
    // The whole text last set, of which text() may be an excerpt.
    const QString& wholeText() const { return wholeText_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyMaximumHeight();
    void setWholeTextTip(const QString& tip);

    // The text as shown: the excerpt, and of a text counted by its own lines, only its first lines.
    QString shownText(const QString& text) const;

    int maximumLines_ = 0;
    LineCount lineCount_ = LineCount::drawn;
    QString wholeText_;
};

// The title of a section of a form: bold, in the label tone unless told.
class SectionHeading : public TonedLabel {
    Q_OBJECT

public:
    static constexpr qreal kDefaultPixelSize = 12;

    explicit SectionHeading(const QString& text, QWidget* parent = nullptr,
                            qreal pixelSize = kDefaultPixelSize, Tone tone = Tone::label);
};

}  // namespace quenmar::ui

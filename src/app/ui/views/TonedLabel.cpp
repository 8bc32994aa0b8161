#include "app/ui/views/TonedLabel.h"

#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/AccessibleAnnouncement.h"
#include "app/ui/views/SettingsScrollContent.h"

#include <QEvent>

namespace quenmar::ui {

namespace {

constexpr qreal kNotePixelSize = 11;

// The text is drawn in a role of its own, so the label's window text stays the palette's and every
// tone is resolved from it afresh (a secondary tone resolved from an already secondary colour would fade
// twice, and an explicitly set window text would no longer follow palette changes).
constexpr QPalette::ColorRole kToneRole = QPalette::BrightText;

}  // namespace

TonedLabel::TonedLabel(const QString& text, Tone tone, QWidget* parent) : QLabel(parent), tone_(tone) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setForegroundRole(kToneRole);
    applyTone();
}

void TonedLabel::setTone(Tone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    applyTone();
}

QColor TonedLabel::toneColour() const {
    return palette().color(kToneRole);
}

void TonedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTone();
}

void TonedLabel::applyTone() {
    // Only the tone's role is the label's own; every other role keeps following the parent and the
    // application. Setting an equal palette is no change, so the palette change this causes ends here.
    QPalette toned = palette();
    const QColor colour = toneColor(tone_, ColorRoles(toned));
    toned.setResolveMask(0);
    toned.setColor(kToneRole, colour);
    setPalette(toned);
}

NoteLabel::NoteLabel(const QString& text, QWidget* parent) : TonedLabel(text, Tone::secondary, parent) {
    setWordWrap(true);
    setFont(systemFont(kNotePixelSize));
}

StatusLine::StatusLine(QWidget* parent, qreal pixelSize) : TonedLabel({}, Tone::secondary, parent) {
    useAnnouncedStatusRole();
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setFont(systemFont(pixelSize));
}

void StatusLine::setStatus(const QString& text, Tone tone) {
    setStatus(StatusText{text, tone});
}

void StatusLine::setStatus(const StatusText& status) {
    // The one place a status is cut: owners hand over the whole text, whatever its length.
    const bool isNew = status.text != wholeText_;
    wholeText_ = status.text;
    const QString shown = shownText(status.text);
    setText(shown);
    setTone(status.tone);
    // Decided afresh for every status, so a short one never keeps the tip of a long one before it.
    const bool partial = maximumLines_ > 0 || shown.size() != status.text.size();
    setWholeTextTip(!status.toolTip.isEmpty() ? status.toolTip : partial ? status.text : QString());
    if (isNew) announceResult(*this);
    // Also a text shown again: the person may have pressed again with the page scrolled elsewhere.
    if (!status.text.isEmpty()) SettingsScrollContent::answerShown(*this);
}

void StatusLine::setMaximumLines(int lines, LineCount count) {
    // The label's own text when it was set past setStatus.
    const bool ownText = shownText(wholeText_) == text();
    maximumLines_ = qMax(0, lines);
    lineCount_ = count;
    if (ownText) setText(shownText(wholeText_));
    const QString whole = ownText ? wholeText_ : text();
    setWholeTextTip(maximumLines_ > 0 || whole != text() ? whole : QString());
    applyMaximumHeight();
}

QString StatusLine::shownText(const QString& text) const {
    QString shown = excerpt(text, kMaximumCharacters);
    if (lineCount_ != LineCount::ofText || maximumLines_ == 0) return shown;
    qsizetype end = -1;
    for (int line = 0; line < maximumLines_; ++line) {
        end = shown.indexOf(QLatin1Char('\n'), end + 1);
        if (end < 0) return shown;
    }
    // Only white space after the last line shown: nothing is cut.
    if (shown.mid(end).trimmed().isEmpty()) return shown;
    shown.truncate(end);
    return shown + QChar(0x2026);
}

void StatusLine::setWholeTextTip(const QString& tip) {
    setToolTip(literalToolTip(excerpt(tip, kMaximumToolTipCharacters)));
}

void StatusLine::changeEvent(QEvent* event) {
    TonedLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) applyMaximumHeight();
}

void StatusLine::applyMaximumHeight() {
    // Lines counted in the text are shown whole: the label is as tall as they wrap.
    if (maximumLines_ == 0 || lineCount_ == LineCount::ofText) {
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const QMargins margins = contentsMargins();
    setMaximumHeight(maximumLines_ * fontMetrics().lineSpacing() + margins.top() + margins.bottom() +
                     2 * margin());
}

SectionHeading::SectionHeading(const QString& text, QWidget* parent, qreal pixelSize, Tone tone)
    : TonedLabel(text, tone, parent) {
    setFont(systemFont(pixelSize, QFont::Bold));
}

}  // namespace quenmar::ui

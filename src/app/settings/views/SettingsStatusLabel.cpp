#include "app/settings/views/SettingsStatusLabel.h"

#include "app/settings/SettingsStatusLine.h"
#include "app/ui/TextMeasurer.h"
#include "app/ui/views/AccessibleAnnouncement.h"

#include <QEvent>

namespace quenmar {

SettingsStatusLabel::SettingsStatusLabel(QWidget* parent) : ui::StatusLine(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Its width is the column's; the text is cut to it, never the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void SettingsStatusLabel::setMessage(const QString& message, ui::Tone tone) {
    setTone(tone);
    if (message == message_) return;
    message_ = message;
    // A screen reader hears the whole message, also where the line shows it cut.
    setAccessibleName(message);
    cut();
    ui::announceResult(*this);
}

void SettingsStatusLabel::cut() {
    const ui::FontMetricsMeasurer measurer;
    const QString shown = SettingsStatusLine::shown(message_, contentsRect().width(), font(), measurer);
    if (shown != text()) {
        setText(shown);
        updateGeometry();
    }
}

QSize SettingsStatusLabel::sizeHint() const {
    const int lines = text().isEmpty() ? 1 : int(text().count(QLatin1Char('\n'))) + 1;
    return {0, lines * fontMetrics().lineSpacing() + contentsMargins().top() + contentsMargins().bottom()};
}

QSize SettingsStatusLabel::minimumSizeHint() const {
    return sizeHint();
}

void SettingsStatusLabel::resizeEvent(QResizeEvent* event) {
    ui::StatusLine::resizeEvent(event);
    cut();
}

void SettingsStatusLabel::changeEvent(QEvent* event) {
    ui::StatusLine::changeEvent(event);
    if (event->type() == QEvent::FontChange) cut();
}

}  // namespace quenmar

#include "app/settings/SettingsStatusLine.h"

#include <QStringList>

#include <algorithm>

namespace quenmar::SettingsStatusLine {
namespace {

const QChar kEllipsis(0x2026);

struct Layout {
    const QFont& font;
    const ui::TextMeasurer& measurer;
    qreal width;

    bool fits(const QString& text) const { return measurer.lineWidth(text, font) <= width; }

    // The longest start of `text` that fits, at least one character (widths grow with the length).
    qsizetype fittingPrefix(const QString& text) const {
        qsizetype fitting = 1;
        qsizetype tooLong = text.size() + 1;
        while (tooLong - fitting > 1) {
            const qsizetype middle = fitting + (tooLong - fitting) / 2;
            if (fits(text.left(middle))) {
                fitting = middle;
            } else {
                tooLong = middle;
            }
        }
        return std::min(fitting, text.size());
    }

    // One paragraph broken into lines at spaces; a word wider than the line is broken where it must be.
    QStringList wrap(const QString& paragraph) const {
        QStringList lines;
        QString rest = paragraph;
        while (!fits(rest)) {
            qsizetype end = fittingPrefix(rest);
            const qsizetype space = rest.left(end + 1).lastIndexOf(QLatin1Char(' '));
            if (space > 0) end = space;
            lines.append(rest.left(end));
            rest = rest.mid(end);
            if (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
        }
        lines.append(rest);
        return lines;
    }

    // The line cut at its end so that it and an ellipsis fit.
    QString truncated(QString line) const {
        line = line.left(fittingPrefix(line + kEllipsis));
        while (!line.isEmpty() && !fits(line + kEllipsis)) line.chop(1);
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
        return line + kEllipsis;
    }
};

}  // namespace

QString shown(const QString& message, qreal width, const QFont& font, const ui::TextMeasurer& measurer) {
    if (message.isEmpty() || width <= 0) return message;
    const Layout layout{font, measurer, width};
    QStringList lines;
    for (const QString& paragraph : message.split(QLatin1Char('\n'))) lines.append(layout.wrap(paragraph));
    if (lines.size() <= kMaximumLines) return lines.join(QLatin1Char('\n'));
    // The second line carries on with what follows it, cut where the line ends.
    QStringList following = lines.mid(kMaximumLines - 1);
    following.removeAll(QString());
    const QString last = following.join(QLatin1Char(' '));
    return lines.first() + QLatin1Char('\n') + layout.truncated(last);
}

}  // namespace quenmar::SettingsStatusLine

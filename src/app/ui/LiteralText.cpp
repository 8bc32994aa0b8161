/*
 * Rewrites outside text for widgets that would otherwise interpret it, and shortens long text
 * without splitting a character's surrogate pair.
 */
#include "app/ui/LiteralText.h"

#include "common/DirectionMarks.h"

#include <QTextDocument>

namespace quenmar::ui {

QString literalToolTip(const QString& text) {
    // The same test QToolTip applies, so text that is already shown as written stays byte for byte.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString literalMenuText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Tested before anything is appended, so a mark vanishes without leaving a space behind.
        if (isDirectionMark(unit)) continue;
        if (unit == u'&')
            shown += QStringLiteral("&&");
        else if (unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == 0x2028 || unit == 0x2029)
            shown += QLatin1Char(' ');
        else
            shown += c;
    }
    return shown;
}

// Shares the menu rules, so a change to them also changes button titles.
QString literalButtonText(const QString& text) {
    return literalMenuText(text);
}

QString excerpt(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype end = qMax<qsizetype>(0, limit - 1);
    // The last kept unit may be the first half of a pair whose second half is cut away, so it goes
    // too.
    if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
    return text.left(end) + QChar(0x2026);
}

}  // namespace quenmar::ui

/*
 * Prepares text for literal display, by escaping or by shortening.
 */
#include "app/ui/views/PlainTextTips.h"

#include <QTextDocument>

namespace quenmar::ui {

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString excerpt(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype end = qMax<qsizetype>(0, limit - 1);
    // With a limit of 5 and a high surrogate at index 3, three units and the ellipsis remain.
    if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
    return text.left(end) + QChar(0x2026);
}

}  // namespace quenmar::ui

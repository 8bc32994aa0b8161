#include "app/ui/LiteralText.h"

#include <QTextDocument>

namespace quenmar::ui {

QString literalToolTip(const QString& text) {
    // The same test QToolTip applies, so text that is already shown as written stays byte for byte.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString excerpt(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype end = qMax<qsizetype>(0, limit - 1);
    if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
    return text.left(end) + QChar(0x2026);
}

}  // namespace quenmar::ui

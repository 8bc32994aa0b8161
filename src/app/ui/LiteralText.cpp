#include "app/ui/LiteralText.h"

#include <QTextDocument>

namespace quenmar::ui {

QString literalToolTip(const QString& text) {
    // The same test QToolTip applies, so text that is already shown as written stays byte for byte.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace quenmar::ui

#include "app/assist/core/AssistFiles.h"

namespace quenmar::AssistFiles {

QString detachQuestion(const QStringList& names) {
    return QStringLiteral("Detach ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" to ask about files?");
}

}  // namespace quenmar::AssistFiles

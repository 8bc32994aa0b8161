#include "app/engine/OperandName.h"

#include <QRegularExpression>

namespace quenmar::OperandName {

bool isValid(const QString& name) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]*")));
    return pattern.match(name).hasMatch();
}

QString rule() {
    return QStringLiteral(
        "A name may contain letters, numbers, dot, dash and underscore, and must start with a letter or "
        "number.");
}

}  // namespace quenmar::OperandName

#include "app/extensions/core/ExtensionsPackaging.h"

#include <QStringList>

namespace quenmar {

bool ExtensionsPackaging::isIncluded(const std::optional<QVariant>& value) {
    if (!value || !value->isValid()) return true;
    switch (value->typeId()) {
        case QMetaType::Bool:
            return value->toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double: {
            const double number = value->toDouble();
            if (number == 0) return false;
            return true;  // 1, and any other number, which is no boolean
        }
        case QMetaType::QString: {
            static const QStringList off{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("0"),
                                         QStringLiteral("off")};
            return !off.contains(value->toString().toLower());
        }
        default:
            return true;
    }
}

}  // namespace quenmar

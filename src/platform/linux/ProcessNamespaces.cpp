#include "platform/linux/ProcessNamespaces.h"

#include <QFile>

namespace quenmar::platform {

QList<std::int32_t> namespacedProcessIds(const QByteArray& statusText) {
    const QByteArray key = "NSpid:";
    for (const QByteArray& line : statusText.split('\n')) {
        if (!line.startsWith(key)) continue;
        QList<std::int32_t> ids;
        for (const QByteArray& field : line.mid(key.size()).simplified().split(' ')) {
            if (field.isEmpty()) continue;
            bool number = false;
            const int id = field.toInt(&number);
            if (!number || id <= 0 || field.startsWith('+')) return {};
            ids.append(std::int32_t(id));
        }
        return ids;
    }
    return {};
}

QList<std::int32_t> processIdsInNamespaces(std::int32_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // Its status is a few kilobytes; a larger one is not a process's.
    if (!status.open(QIODevice::ReadOnly)) return {pid};
    const QList<std::int32_t> ids = namespacedProcessIds(status.read(64 * 1024));
    if (ids.isEmpty() || ids.first() != pid) return {pid};
    return ids;
}

}  // namespace quenmar::platform

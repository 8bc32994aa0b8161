/*
 * Finds process numbers in two ways: by reading the kernel's status text and by asking the X
 * server who made a window. processIdsInNamespaces opens the status file and leaves the parsing to
 * namespacedProcessIds, which touches nothing but the text it is given. clientProcessOfWindow
 * stands apart from both, and its answer can serve as the number to look up.
 */
#include "platform/linux/ProcessNamespaces.h"

#include <QFile>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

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
            // One bad field drops the whole list, since a shortened one would give a wrong
            // innermost number. toInt accepts a leading plus, so that is refused here: fields
            // "4021 7" give {4021, 7}, "4021 +7" gives an empty list.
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

std::optional<std::int32_t> clientProcessOfWindow(_XDisplay* display, unsigned long window) {
    int events = 0, errors = 0, major = 0, minor = 0;
    // The client id request needs version 1.2: a server answering 1.1 is refused, while 1.2 and
    // 2.0 pass.
    if (!XResQueryExtension(display, &events, &errors) || !XResQueryVersion(display, &major, &minor) ||
        (major < 1 || (major == 1 && minor < 2)))
        return std::nullopt;
    XResClientIdSpec spec{Window(window), XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    std::optional<std::int32_t> pid;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) == Success) {
        for (long i = 0; i < count; ++i) {
            if (XResGetClientIdType(&values[i]) != XRES_CLIENT_ID_PID) continue;
            const pid_t p = XResGetClientPid(&values[i]);
            if (p > 0) pid = std::int32_t(p);
        }
        XResClientIdsDestroy(count, values);
    }
    return pid;
}

}  // namespace quenmar::platform

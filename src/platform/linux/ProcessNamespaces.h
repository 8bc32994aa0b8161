#pragma once

// A process's number in each process namespace it runs in. A sandboxed program (one in a pid namespace of
// its own, as container and sandbox tools make) knows itself by its innermost number, and names its windows
// by it (_NET_WM_PID); the X server and this process's /proc know it by the outermost.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

struct _XDisplay;

namespace quenmar::platform {

// The numbers of the NSpid line of a /proc/<pid>/status text, outermost first; empty when the text has no
// such line or it is not a list of positive numbers.
QList<std::int32_t> namespacedProcessIds(const QByteArray& statusText);

// The numbers of process `pid` (as this process numbers it) in each of its namespaces, `pid` first; `pid`
// alone when its status cannot be read or does not number it as `pid` (it ended, or /proc is another
// namespace's).
QList<std::int32_t> processIdsInNamespaces(std::int32_t pid);

// The process of the X client that made `window`, as this process numbers it (X-Resource 1.2, local
// clients only); nothing when the server cannot tell. The caller holds the connection.
std::optional<std::int32_t> clientProcessOfWindow(_XDisplay* display, unsigned long window);

}  // namespace quenmar::platform

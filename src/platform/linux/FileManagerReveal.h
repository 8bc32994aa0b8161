#pragma once

// Shows a file selected in its folder in the desktop's file manager, through the file manager's session-bus
// service (org.freedesktop.FileManager1, ShowItems). The call is asynchronous; when no file manager answers
// (none running, none on the bus, an error), `failed` runs instead, on the calling thread.

#include <QObject>
#include <QString>

#include <functional>

namespace quenmar::platform {

void revealInFileManager(const QString& file, QObject* context, std::function<void()> failed);

}  // namespace quenmar::platform

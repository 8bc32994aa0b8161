/*
 * Flushes the XCB output buffer of the running Qt application's X11 connection, without waiting
 * for replies; with no QGuiApplication it returns at once.
 */
#include "platform/linux/DisplayRequests.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace quenmar::platform {

void sendQueuedDisplayRequests() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return;
    if (auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
    }
}

}  // namespace quenmar::platform

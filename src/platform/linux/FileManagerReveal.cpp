/*
 * Asks the desktop's file manager over the session bus to show a file, and calls `failed` if that
 * cannot be done. The reply arrives through the event loop, so the calling thread must run one.
 */
#include "platform/linux/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>

namespace quenmar::platform {
namespace {

const QString kRevealService = QStringLiteral("org.freedesktop.FileManager1");
const QString kRevealPath = QStringLiteral("/org/freedesktop/FileManager1");
// A file manager started by the call needs a moment; a silent one must not keep the user waiting long.
constexpr int kRevealTimeoutMilliseconds = 5000;

}  // namespace

void revealInFileManager(const QString& file, QObject* context, std::function<void()> failed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Here `failed` runs before this function returns; after a failed call it runs later, from
        // the event loop.
        if (failed) failed();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kRevealService, kRevealPath, kRevealService,
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // The watcher belongs to `context`: if that is destroyed before the reply, the watcher goes
    // with it and `failed` is not called.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealTimeoutMilliseconds), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [failed = std::move(failed)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (finished->isError() && failed) failed();
                     });
}

}  // namespace quenmar::platform

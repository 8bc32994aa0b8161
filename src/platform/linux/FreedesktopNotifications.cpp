/*
 * Sends desktop notifications over the session bus and routes clicks on them back to one response
 * handler. Requests are asynchronous: each goes through whenAnswered, which turns the finished
 * call into a typed reply for a callback. requestAuthorization also settles whether bodies must be
 * escaped as markup, so it has to be answered before add is used. add files the user information
 * under the server's identifier; actionInvoked looks it up there and notificationClosed drops it.
 */
#include "platform/linux/FreedesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quenmar::platform {
namespace {

const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotifyInterface = QStringLiteral("org.freedesktop.Notifications");
// A server that stays silent this long ends the call with an error reply, so `done` still gets its
// false.
constexpr int kCallTimeoutMilliseconds = 5000;

QDBusMessage methodCall(const QString& method) {
    return QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyInterface, method);
}

// Runs `answered` with the reply on the main thread once the call ends.
template <class Reply>
void whenAnswered(QDBusConnection& bus, const QDBusMessage& call, QObject* context,
                  std::function<void(const Reply&)> answered) {
    // `context` is both the watcher's parent and the connection's receiver: once it is destroyed,
    // `answered` no longer runs, which is why the callbacks may capture `this`.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMilliseconds), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answered = std::move(answered)] {
                         // Deletion waits for the event loop because the watcher is still emitting
                         // its signal here, and the next line reads the reply from it.
                         watcher->deleteLater();
                         answered(Reply(*watcher));
                     });
}

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject* parent)
    : QObject(parent), bus_(std::make_unique<QDBusConnection>(QDBusConnection::sessionBus())) {
    // Signals are matched by name and slot signature at run time: the slots' argument types must
    // stay those the service sends.
    bus_->connect(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    bus_->connect(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

bool FreedesktopNotifications::isAvailable() const {
    return bus_->isConnected();
}

QString FreedesktopNotifications::escapedForMarkup(const QString& text) {
    QString escaped = text;
    // The ampersand goes first: replaced last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

void FreedesktopNotifications::requestAuthorization(std::function<void(bool)> done) {
    // Permission is the service answering; its capabilities say whether bodies are read as markup.
    whenAnswered<QDBusPendingReply<QString, QString, QString, QString>>(
        *bus_, methodCall(QStringLiteral("GetServerInformation")), this,
        [this, done = std::move(done)](const QDBusPendingReply<QString, QString, QString, QString>& info) {
            if (info.isError()) {
                done(false);
                return;
            }
            whenAnswered<QDBusPendingReply<QStringList>>(
                *bus_, methodCall(QStringLiteral("GetCapabilities")), this,
                [this, done](const QDBusPendingReply<QStringList>& capabilities) {
                    // Failing to list capabilities does not deny permission; bodies are then sent
                    // as plain text.
                    bodyMarkup_ = !capabilities.isError() &&
                                  capabilities.value().contains(QStringLiteral("body-markup"));
                    done(true);
                });
        });
}

void FreedesktopNotifications::add(const NotificationRequest& request, std::function<void(bool)> done) {
    QDBusMessage call = methodCall(QStringLiteral("Notify"));
    const QString body = bodyMarkup_ ? escapedForMarkup(request.body) : request.body;
    // The casts fix the D-Bus types the service expects. Identifier 0 replaces no earlier
    // notification, the actions are pairs of key and label, and -1 leaves the expiry to the
    // server.
    call << QStringLiteral("Quenmar") << uint(0) << QString() << request.title << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << QVariantMap() << int(-1);
    whenAnswered<QDBusPendingReply<uint>>(
        *bus_, call, this,
        [this, userInfo = request.userInfo, done = std::move(done)](const QDBusPendingReply<uint>& reply) {
            if (reply.isError()) {
                done(false);
                return;
            }
            // The identifier is known only from this reply, so clicks can be matched from here on.
            open_.insert(reply.value(), userInfo);
            done(true);
        });
}

void FreedesktopNotifications::setResponseHandler(std::function<void(const QVariantMap&)> handler) {
    onResponse_ = std::move(handler);
}

void FreedesktopNotifications::actionInvoked(uint id, const QString& action) {
    // Every client hears every click; only ours, and only the notification itself, count.
    const auto found = open_.constFind(id);
    if (found == open_.constEnd() || action != QStringLiteral("default")) return;
    // Copied, since the handler may run code that changes `open_` and invalidates the iterator.
    const QVariantMap userInfo = found.value();
    if (onResponse_) onResponse_(userInfo);
}

void FreedesktopNotifications::notificationClosed(uint id, uint) {
    open_.remove(id);
}

}  // namespace quenmar::platform
